// Pure and cartesian forms of a basis.
#include "basis/basis.h"
#include "chem/aostructure.h"

namespace zt {

std::unique_ptr<TBasis> TBasis::ConvertToPure(int selfOrdering, int newOrdering, bool spDel) const {
  return ConvertTo(selfOrdering, newOrdering, true, spDel);
}

std::unique_ptr<TBasis> TBasis::ConvertToCart(int selfOrdering, int newOrdering) const {
  return ConvertTo(selfOrdering, newOrdering, false, true);
}

std::unique_ptr<TBasis> TBasis::ConvertTo(int selfOrdering, int newOrdering, bool pure, bool spDel) const {
  auto result = std::make_unique<TBasis>();
  if (!ParentAtoms) return result;
  TAOStructure structure(*ParentAtoms, selfOrdering);
  std::unique_ptr<TAtoms> atoms = pure ? structure.GetPureAtoms(newOrdering, spDel) : structure.GetCartAtoms(newOrdering);
  atoms->SetSelfAsParentToAtoms();
  atoms->SetParentAtomsToAOs();
  result->TakeOwnershipOfAtoms(std::move(atoms));
  if (IsEmpty()) return result;
  TAtoms* newAtoms = result->ParentAtoms;
  for (int i = 0; i < structure.AtomCount(); ++i) {
    const TAtomAOsItem* atomAOs = structure.GetAtomAOs(i);
    for (int s = 0; s < atomAOs->Shells.Count(); ++s) {
      const TShell* shell = atomAOs->Shells.Get(s);
      const int L = shell->L();
      if (L < 0) continue;  // an unrecognised AO: no function in the new form either
      // the shell's first function carries the contraction; Norm(L) takes its component
      // factor off again
      auto copy = Get(shell->GetNumberInFullAOList())->ContractedGaussFunctionTerm->GetCopy();
      copy->ParentAtoms = newAtoms;
      for (int k = 0; k < copy->Count(); ++k) copy->Get(k)->ParentAtoms = newAtoms;
      copy->SetParentAtom(newAtoms->Get(i));
      copy->Norm(L);
      result->BasisFunctions->AddShellFrom(*copy, L, pure, newOrdering, spDel, 0.0);
    }
  }
  return result;
}

}  // namespace zt
