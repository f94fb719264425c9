#include "basis/dipole.h"

#include "basis/intmatrices.h"
#include "core/progress.h"

namespace zt {

TDipoleInts::TDipoleInts(const TBasis* ABasis, double Ox, double Oy, double Oz) : FBasis(ABasis) {
  SetProgressRange(0.0, 1.0 / 3);
  X = TBasisCalculator::CalcGaussMultipole(*ABasis, 1, 0, 0, Ox, Oy, Oz);
  SetProgressRange(1.0 / 3, 2.0 / 3);
  Y = TBasisCalculator::CalcGaussMultipole(*ABasis, 0, 1, 0, Ox, Oy, Oz);
  SetProgressRange(2.0 / 3, 1.0);
  Z = TBasisCalculator::CalcGaussMultipole(*ABasis, 0, 0, 1, Ox, Oy, Oz);
}

double TDipoleInts::CalculateCalcSqrMOInt(const TRealArray& o1, const TRealArray& o2) const {
  const double dx = X ? X->CalculateMOInt(o1, o2) : 0.0;
  const double dy = Y ? Y->CalculateMOInt(o1, o2) : 0.0;
  const double dz = Z ? Z->CalculateMOInt(o1, o2) : 0.0;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace zt
