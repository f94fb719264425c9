/*
 * Gives the NTO list and set factories that create TNaturalTransitionOrbital items, and builds the
 * pair view of one state. The TNTOs constructor takes over the set, calls AddPairsOf on its alpha
 * list and, when it is a different list, its beta list, then orders the pairs with SortByAbsAmpl.
 * Pairs keep raw pointers to the set's orbitals and to the set itself.
 */
#include "orbitals/ntos.h"

#include <algorithm>
#include <cmath>

namespace zt {

// ---- orbitals and their set ---------------------------------------------------------------------

std::unique_ptr<TCustomOrbitals> TNaturalTransitionOrbitals::CreateSameList(bool ownsItems) const {
  return std::make_unique<TNaturalTransitionOrbitals>(ownsItems);
}

std::unique_ptr<TCustomOrbital> TNaturalTransitionOrbitals::CreateChildOrb(int n) const {
  return std::make_unique<TNaturalTransitionOrbital>(n);
}

TNaturalTransitionOrbital* TNaturalTransitionOrbitals::GetNTO(int i) const {
  return dynamic_cast<TNaturalTransitionOrbital*>(TCustomOrbitals::Get(i));
}

std::unique_ptr<TCustomOrbitals> TNaturalTransitionOrbitalsSet::NewOrbitals() const {
  return std::make_unique<TNaturalTransitionOrbitals>();
}

std::unique_ptr<TCustomOrbital> TNaturalTransitionOrbitalsSet::NewOrbital(int n) const {
  return std::make_unique<TNaturalTransitionOrbital>(n);
}

// ---- pairs --------------------------------------------------------------------------------------

void TNTOPairs::SortByAbsAmpl() {
  // Items are cast without a check, so the list must hold only TNTOPair objects. stable_sort keeps
  // equal weights, e.g. two pairs of 0.4, in insertion order, alpha before beta.
  std::stable_sort(FItems.begin(), FItems.end(), [](const TSavingObj* a, const TSavingObj* b) {
    return std::fabs(static_cast<const TNTOPair*>(a)->Amplitude) > std::fabs(static_cast<const TNTOPair*>(b)->Amplitude);
  });
}

TNTOs::TNTOs() : NTOPairs(std::make_unique<TNTOPairs>()) {}

TNTOs::TNTOs(std::unique_ptr<TNaturalTransitionOrbitalsSet> aNTOSet)
    : NTOSet(std::move(aNTOSet)), NTOPairs(std::make_unique<TNTOPairs>()) {
  // Without a set, the pair list stays empty but not null.
  if (!NTOSet) return;
  AddPairsOf(NTOSet->FAlphaOrbitals, "alpha->alpha");
  // A restricted set may hold its one list in both slots: its pairs are counted once.
  if (NTOSet->FBetaOrbitals != NTOSet->FAlphaOrbitals) AddPairsOf(NTOSet->FBetaOrbitals, "beta->beta");
  NTOPairs->SortByAbsAmpl();
}

// The pairs refer to the set's orbitals: they go first.
TNTOs::~TNTOs() {
  NTOPairs.reset();
  NTOSet.reset();
}

void TNTOs::AddPairsOf(TCustomOrbitals* list, const char* text) {
  // For example, a list of 4 orbitals gives the pairs (0,1) and (2,3); a list of 3 gives none.
  if (!list || list->Count() % 2 != 0) return;
  for (int k = 0; k < list->Count() / 2; ++k) {
    auto* hole = dynamic_cast<TNaturalOrbital*>(list->Get(2 * k));
    auto* particle = dynamic_cast<TNaturalOrbital*>(list->Get(2 * k + 1));
    // A slot that is not a TNaturalOrbital drops only that pair; the other pairs are still added.
    if (!hole || !particle) continue;
    // The hole's occupation becomes the Amplitude; the particle's occupation is not read.
    NTOPairs->Add(std::make_unique<TNTOPair>(hole, particle, hole->OccupationNum, NTOSet.get(), text));
  }
}

}  // namespace zt
