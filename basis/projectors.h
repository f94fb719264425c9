// Projector functions: a shell-form basis whose shells are projectors of given angular momentum
// on given atoms, each with its renormalisation factor.
//
// A research tool creates a set on a copy of a calculation's first atom, loads it from a
// basis-library file (TShellBasis::LoadFromFile), expands it with GetBasisForAtoms (pure, the
// orbital set's AO order, intermediate normalisation) and projects the orbitals onto it.  Every
// shell that the shell-basis operations create or load in such a set is a TProjFuntion.
#pragma once

#include <memory>
#include <string>

#include "basis/shellbasis.h"

namespace zt {

// One projector shell: L, Atom, Exps, Coefs, IsPure and RenormFactor of its base.
class TProjFuntion : public TShellBasisFunction {
 public:
  ZT_SAVING_CLASS(TProjFuntion)
};

class TProjFuntions : public TShellBasis {
 public:
  // An empty set on the atom list (not owned).
  explicit TProjFuntions(TAtoms* AAtoms = nullptr, bool ownsItems = true) : TShellBasis(AAtoms, ownsItems) {}
  ZT_SAVING_CLASS(TProjFuntions)
  std::unique_ptr<TSavingObj> CreateChild() const override { return std::make_unique<TProjFuntion>(); }
  // Only projector shells are taken; anything else raises EConvertError ("Invalid class
  // typecast") and, in an owning set, is freed.
  int Add(TSavingObj* item) override;
  using TShellBasis::Add;

  std::string Title;

  TProjFuntion* Get(int I) const { return static_cast<TProjFuntion*>(TShellBasis::Get(I)); }
  // The first shell in list order on this very atom object with this L; nullptr when none.
  TProjFuntion* GeForAtomL(const TAtom* AAtom, int AL) const;
  // RenormFactor of GeForAtomL; 1.0 when there is none.
  double GetRenormFactorForAtomL(const TAtom* AAtom, int AL) const;
};

}  // namespace zt
