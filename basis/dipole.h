// The three first-moment matrices <phi_i|x - Ox|phi_j>, <phi_i|y - Oy|phi_j>,
// <phi_i|z - Oz|phi_j> of a basis about an origin, over normalised functions, and the squared
// transition dipole between two orbitals.  Built once in the constructor, all three in one pass
// (under the caller's progress window, which runs once from 0 to 1; the stage range is left at
// 2/3..1 afterwards); never stored.
#pragma once

#include <memory>

#include "basis/basis.h"
#include "basis/intcontainers.h"
#include "core/records.h"

namespace zt {

class TDipoleInts : public TSavingObj {
 public:
  // No basis and no matrices (the saved-object factory's form).
  TDipoleInts() = default;
  // The construction cannot be cancelled; a failure inside it passes to the caller.
  TDipoleInts(const TBasis* ABasis, double Ox, double Oy, double Oz);
  ZT_SAVING_CLASS(TDipoleInts)

  const TBasis* FBasis = nullptr;  // not owned
  std::unique_ptr<TOneElectronIntegrals> X, Y, Z;

  // dx^2 + dy^2 + dz^2 with d = <o1|r|o2> (coefficient vectors in basis order).
  double CalculateCalcSqrMOInt(const TRealArray& o1, const TRealArray& o2) const;
};

}  // namespace zt
