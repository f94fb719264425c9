/*
 * Builds and keeps basis transformers, the overlaps of the orbitals of a target list with those of
 * a source list, possibly over different basis sets of one molecule. A simple transformer computes
 * its matrix once in Build: it takes the cross overlap of the two bases and multiplies it with
 * both lists' LCAO matrices, reporting progress in three stages. A pair object builds its alpha
 * transformer and then its beta one. The owning list adds simple transformers only for lists over
 * the same molecule, finds them by list identity, drops those tied to removed lists and gathers
 * those with a given target. At start-up a factory is registered so that the program's containers
 * create these lists.
 */
#include "orbitals/transformers.h"

#include <algorithm>

#include "basis/overlap.h"
#include "core/errors.h"
#include "core/progress.h"

namespace zt {

bool TCustomOrbitalsUnite::IsContain(const TCustomOrbitals* orbs) const {
  // Matches by pointer identity, not by content.
  return std::find(FLists.begin(), FLists.end(), orbs) != FLists.end();
}

// ---- general --------------------------------------------------------------------------------

TBasisTransformerGeneral::TBasisTransformerGeneral() = default;
TBasisTransformerGeneral::~TBasisTransformerGeneral() = default;

TCustomOrbitals* TBasisTransformerGeneral::AllSourceOrbs() {
  // Built on the first call only, so a list added to SourceOrbsUnite later does not appear in it.
  if (!FAllSourceOrb) {
    // The list has the first source list's class and is created non-owning, so the orbitals stay
    // owned by their own lists; TMOs serves when there is no usable first list.
    FAllSourceOrb = SourceOrbsUnite.Count() > 0 && SourceOrbsUnite.Get(0)
                        ? SourceOrbsUnite.Get(0)->CreateSameList(false)
                        : std::make_unique<TMOs>(false);
    for (int i = 0; i < SourceOrbsUnite.Count(); ++i) {
      const TCustomOrbitals* l = SourceOrbsUnite.Get(i);
      // Null entries in the group are skipped.
      if (!l) continue;
      for (int k = 0; k < l->Count(); ++k) FAllSourceOrb->Add(static_cast<TSavingObj*>(l->Get(k)));
    }
  }
  return FAllSourceOrb.get();
}

// ---- simple ---------------------------------------------------------------------------------

TBasisTransformerSimp::TBasisTransformerSimp(TCustomOrbitals* sourceOrbs, TCustomOrbitals* targetOrbs,
                                             std::string nameSource, std::string nameTarget, bool alsoBuild) {
  SourceOrbsUnite.Add(sourceOrbs);
  TargetOrbsUnite.Add(targetOrbs);
  NameSource = std::move(nameSource);
  NameTarget = std::move(nameTarget);
  // With alsoBuild false, as Add passes it, nothing is computed until the first Build call.
  if (alsoBuild) Build();
}

namespace {

const TBasis* BasisOf(const TCustomOrbitals* orbs) {
  // nullptr when the list or its parent set is missing.
  return orbs && orbs->ParentOrbitalsSet ? orbs->ParentOrbitalsSet->Basis : nullptr;
}

// Moves the progress bar to the start of stage `stage` (of three) and stops on a cancel.
void EnterStage(int stage) {
  // Stage 1, for example, maps progress 0..1 onto 1/3..2/3 of the caller's range.
  SetProgressRange(stage / 3.0, (stage + 1) / 3.0);
  if (!SetProgress(0)) throw EInterrupted();
}

}  // namespace

void TBasisTransformerSimp::Build() {
  // Only the first successful Build computes; later calls keep the old matrix even if the lists
  // changed.
  if (FMatrix) return;
  TCustomOrbitals* s = SourceOrbs();
  TCustomOrbitals* t = TargetOrbs();
  if (!s || !t) return;
  if (s == t) {
    FMatrix = TQMatrix::CreateIdenty(s->Size());
    return;
  }
  const TBasis* bs = BasisOf(s);
  const TBasis* bt = BasisOf(t);
  if (!bs || !bt) return;
  // The guard restores the caller's progress range on every exit, including early returns and
  // EInterrupted.
  const double rangeStart = GetProgressRangeStart(), rangeEnd = GetProgressRangeEnd();
  struct TRestoreRange {
    double a, b;
    ~TRestoreRange() { SetProgressRange(a, b); }
  } restore{rangeStart, rangeEnd};
  EnterStage(0);
  // The target basis comes first, so rows are target functions and columns source functions.
  auto o = CalcOverlapWith(*bt, *bs);  // item (k, l): target function k with source function l
  if (!o) return;
  EnterStage(1);
  // C_T O gives each target orbital against the source basis functions; a failed product leaves
  // the transformer unbuilt.
  auto p = TQMatrix::MultDifSize1(*t->LCAOMatrix(), *o);
  o.reset();
  if (!p) return;
  EnterStage(2);
  auto cst = s->LCAOMatrix()->GetTransponented();
  // (C_T O) C_S^T makes item (i, j) equal to <target i | source j>.
  auto m = TQMatrix::MultDifSize1(*p, *cst);
  if (!m) return;
  // For example, 10 source and 12 target orbitals keep a 12 x 12 block.
  FMatrix = m->GetSubMatrix(std::max(s->Count(), t->Count()));
}

bool TBasisTransformerSimp::CanDecompose(const TCustomOrbitals* sourceOrbs, const TCustomOrbitals* targetOrbs) {
  const TBasis* bs = BasisOf(sourceOrbs);
  const TBasis* bt = BasisOf(targetOrbs);
  // False when either side lacks a basis or the basis lacks atoms.
  if (!bs || !bt || !bs->ParentAtoms || !bt->ParentAtoms) return false;
  return bs->ParentAtoms->IsEqualToAtoms(*bt->ParentAtoms);
}

void TBasisTransformerAB::Build() {
  if (BasisTransformerA) BasisTransformerA->Build();
  // In the restricted case A and B are one object, so it is built only once.
  if (BasisTransformerB && BasisTransformerB != BasisTransformerA) BasisTransformerB->Build();
}

// ---- lists ----------------------------------------------------------------------------------

TBasisTransformersGeneral::~TBasisTransformersGeneral() = default;

int TBasisTransformersGeneral::Append(std::unique_ptr<TBasisTransformerGeneral> t) {
  FItems.push_back(std::move(t));
  return Count() - 1;
}

int TBasisTransformersGeneral::Add(TCustomOrbitals* sourceOrbs, TCustomOrbitals* targetOrbs,
                                   const std::string& nameSource, const std::string& nameTarget) {
  // Renaming returns -1, the same result as a refusal.
  if (TBasisTransformerSimp* t = GetTransformer(sourceOrbs, targetOrbs)) {
    t->NameSource = nameSource;
    t->NameTarget = nameTarget;
    return -1;
  }
  if (!TBasisTransformerSimp::CanDecompose(sourceOrbs, targetOrbs)) return -1;
  return Append(std::make_unique<TBasisTransformerSimp>(sourceOrbs, targetOrbs, nameSource, nameTarget, false));
}

TBasisTransformerSimp* TBasisTransformersGeneral::GetTransformer(const TCustomOrbitals* sourceOrbs,
                                                                 const TCustomOrbitals* targetOrbs) const {
  for (const auto& item : FItems) {
    auto* t = dynamic_cast<TBasisTransformerSimp*>(item.get());
    if (t && t->SourceOrbs() == sourceOrbs && t->TargetOrbs() == targetOrbs) return t;
  }
  return nullptr;
}

void TBasisTransformersGeneral::RemoveDeleted(const TCustomOrbitals* alphaOrbs, const TCustomOrbitals* betaOrbs) {
  auto refers = [&](const std::unique_ptr<TBasisTransformerGeneral>& item) {
    auto* t = dynamic_cast<TBasisTransformerSimp*>(item.get());
    if (!t) return false;
    // A null list never matches, so a null betaOrbs removes only transformers tied to alphaOrbs.
    auto is = [&](const TCustomOrbitals* l) { return l && (l == alphaOrbs || l == betaOrbs); };
    return is(t->SourceOrbs()) || is(t->TargetOrbs());
  };
  // The list owns its items, so the removed transformers are destroyed.
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), refers), FItems.end());
}

void TBasisTransformersGeneral::CollectSemiSimp(const TCustomOrbitals* targetOrbs, bool doNotReturnIdenty,
                                                bool onlySimple, std::vector<TBasisTransformerSemiSimp*>& out) const {
  for (const auto& item : FItems) {
    auto* semi = dynamic_cast<TBasisTransformerSemiSimp*>(item.get());
    // General transformers are not semi-simple and are never collected.
    if (!semi || semi->TargetOrbs() != targetOrbs) continue;
    auto* simp = dynamic_cast<TBasisTransformerSimp*>(semi);
    if (onlySimple && !simp) continue;
    // A transformer whose source and target are the same list is the identity one.
    if (doNotReturnIdenty && simp && simp->SourceOrbs() == simp->TargetOrbs()) continue;
    out.push_back(semi);
  }
}

void RegisterBasisTransformers() {
  // Once a factory is set, later calls change nothing.
  if (GetBasisTransformersFactory()) return;
  SetBasisTransformersFactory([] { return std::make_unique<TBasisTransformersGeneral>(); });
}

namespace {
// The program's lists are transformer lists from the start.
const bool kRegistered = (RegisterBasisTransformers(), true);
}  // namespace

}  // namespace zt
