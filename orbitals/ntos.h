// Natural transition orbitals (NTOs) of one excited state.
//
// The transition analysis (orbitals/transitions.cpp) decomposes a state's transition matrix and
// fills a TNaturalTransitionOrbitalsSet whose lists hold the orbitals in consecutive pairs: hole
// at index 2k, particle at 2k+1, both carrying the pair's weight (the squared singular value of
// the normalised amplitude matrix) as occupation.  The alpha list holds the alpha->alpha pairs,
// the beta list (open shells only) the beta->beta pairs.  TNTOs wraps the set and lists the pairs
// sorted by weight, largest first.
//
// Ownership: a TNTOs owns its set and its pairs; a pair only refers to its two orbitals and to
// the set.  The excited state's wave function owns its TNTOs; a calculation that shows the set
// among its custom orbital sets only refers to it and takes it out before freeing them.  NTOs
// are never written to documents.
#pragma once

#include <memory>
#include <string>

#include "core/saving.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

namespace zt {

// A hole or particle orbital.  New orbitals are holes.
class TNaturalTransitionOrbital : public TNaturalOrbital {
 public:
  TNaturalTransitionOrbital() = default;
  explicit TNaturalTransitionOrbital(int n) : TNaturalOrbital(n) {}
  ZT_SAVING_CLASS(TNaturalTransitionOrbital)

  bool IsHole = true;  // not stored
};

class TNaturalTransitionOrbitals : public TNaturalOrbitals {
 public:
  explicit TNaturalTransitionOrbitals(bool ownsItems = true) : TNaturalOrbitals(ownsItems) {}
  ZT_SAVING_CLASS(TNaturalTransitionOrbitals)
  std::unique_ptr<TCustomOrbitals> CreateSameList(bool ownsItems = true) const override;
  std::unique_ptr<TCustomOrbital> CreateChildOrb(int n = 0) const override;
  // Item i as an NTO; nullptr when it is another kind of orbital.
  TNaturalTransitionOrbital* GetNTO(int i) const;
};

class TNaturalTransitionOrbitalsSet : public TNaturalOrbitalsSet {
 public:
  TNaturalTransitionOrbitalsSet() = default;
  ZT_SAVING_CLASS(TNaturalTransitionOrbitalsSet)
  std::string GetSavingClassName() const override { return "TNaturalTransitionOrbitalsSet"; }

  std::unique_ptr<TCustomOrbitals> NewOrbitals() const override;
  std::unique_ptr<TCustomOrbital> NewOrbital(int n) const override;
};

// ---------------------------------------------------------------------------------------------
// One hole-particle pair.  Owns nothing.
class TNTOPair : public TSavingObj {
 public:
  TNTOPair() = default;
  TNTOPair(TNaturalOrbital* aFromOrb, TNaturalOrbital* aToOrb, double aAmplitude,
           TNaturalTransitionOrbitalsSet* aParentNTOSet, std::string aText)
      : FromOrb(aFromOrb), ToOrb(aToOrb), Amplitude(aAmplitude), ParentNTOSet(aParentNTOSet), Text(std::move(aText)) {}
  ZT_SAVING_CLASS(TNTOPair)

  TNaturalOrbital* FromOrb = nullptr;  // the hole
  TNaturalOrbital* ToOrb = nullptr;    // the particle
  double Amplitude = 0;                // the pair's weight, 0 to 1
  TNaturalTransitionOrbitalsSet* ParentNTOSet = nullptr;
  std::string Text;                    // "alpha->alpha" or "beta->beta"
};

// The pairs of a state; owns them.
class TNTOPairs : public TTypedSavingList<TNTOPair> {
 public:
  TNTOPairs() : TTypedSavingList<TNTOPair>(true) {}
  ZT_SAVING_CLASS(TNTOPairs)
  std::unique_ptr<TSavingObj> CreateChild() const override { return std::make_unique<TNTOPair>(); }
  using TTypedSavingList<TNTOPair>::Add;
  int Add(std::unique_ptr<TNTOPair> pair) { return TSavingObjs::Add(pair.release()); }
  // By decreasing |Amplitude|; pairs of equal magnitude keep their order.
  void SortByAbsAmpl();
};

// The NTOs of one state: the set and its pairs.
class TNTOs : public TSavingObj {
 public:
  // No set, an empty pair list.
  TNTOs();
  // Takes the set over and pairs its orbitals: for the alpha list, then the beta list, when the
  // list holds an even number of orbitals, orbital 2k (hole) with orbital 2k+1 (particle), the
  // hole's occupation being the pair's weight; a list of odd length gives no pairs.  Then the
  // pairs are sorted by weight.
  explicit TNTOs(std::unique_ptr<TNaturalTransitionOrbitalsSet> aNTOSet);
  ~TNTOs() override;
  ZT_SAVING_CLASS(TNTOs)

  std::unique_ptr<TNaturalTransitionOrbitalsSet> NTOSet;  // nullptr for an empty object
  std::unique_ptr<TNTOPairs> NTOPairs;                    // never null
  std::string Title;

 private:
  void AddPairsOf(TCustomOrbitals* list, const char* text);
};

}  // namespace zt
