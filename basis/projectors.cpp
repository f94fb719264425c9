/*
 * Keeps a shell basis limited to projector shells and looks up a projector by atom object and
 * angular momentum, defaulting the renormalisation factor to 1.
 */
#include "basis/projectors.h"

namespace zt {

int TProjFuntions::Add(TSavingObj* item) {
  auto* p = dynamic_cast<TProjFuntion*>(item);
  if (!p) {
    if (OwnsItems()) delete item;  // the set was handed the item; do not leak it
    throw EConvertError("Invalid class typecast");
  }
  return TShellBasis::Add(p);
}

TProjFuntion* TProjFuntions::GeForAtomL(const TAtom* AAtom, int AL) const {
  for (int i = 0; i < Count(); ++i) {
    TProjFuntion* p = Get(i);
    // Atoms are matched by pointer, so an equal atom held as another object is not found.
    if (p->Atom == AAtom && p->L == AL) return p;
  }
  return nullptr;
}

double TProjFuntions::GetRenormFactorForAtomL(const TAtom* AAtom, int AL) const {
  const TProjFuntion* p = GeForAtomL(AAtom, AL);
  return p ? p->RenormFactor : 1.0;
}

}  // namespace zt
