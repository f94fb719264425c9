// Energy levels: the active orbitals of one calculation grouped into levels of (nearly) equal
// energy, sorted by energy, with the navigation of the MO diagram's keyboard commands.
//
// Grouping (Form): each orbital, in list order, joins the first level (in creation order) whose
// running mean energy lies within the tolerance of its energy, else starts a new level.
// Tolerance = (Accuracy when UseError, else 0) + 1e-6 eV.  Levels are then sorted by mean energy
// (stable: equal energies keep their creation order).  Within a level orbitals keep list order.
#pragma once

#include <memory>
#include <vector>

#include "orbitals/orbital.h"

namespace zt {

// Added to every grouping tolerance (eV).
constexpr double kLevelEnergyEpsilon = 1e-6;

// One energy level: orbitals of the active list, not owned, in the order Form added them.
class TSameEnergyMoList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  // Clamped: nullptr for an empty level, the last orbital past the end, the first for i < 0.
  TCustomOrbital* Get(int i) const;
  TCustomOrbital* First() const { return FItems.empty() ? nullptr : FItems.front(); }
  TCustomOrbital* Last() const { return FItems.empty() ? nullptr : FItems.back(); }
  int IndexOf(const TCustomOrbital* orb) const;
  void Add(TCustomOrbital* orb) { FItems.push_back(orb); }
  // Mean energy (eV) of the orbitals; 0 for an empty level.
  double GroupEnergy() const;
  const std::vector<TCustomOrbital*>& Items() const { return FItems; }

 private:
  std::vector<TCustomOrbital*> FItems;
};

// The levels of one calculation, owned, ascending by energy after Form.
class TOptimizedMOList {
 public:
  TOptimizedMOList() = default;
  TOptimizedMOList(const TOptimizedMOList&) = delete;
  TOptimizedMOList& operator=(const TOptimizedMOList&) = delete;

  // The orbital list the levels were formed from; not owned.
  const TMOList* ParentMOList = nullptr;

  // Rebuilds the levels from the active orbitals of aMOList (nullptr: no levels).
  void Form(const TMOList* aMOList, bool useError, double accuracy);
  // Rebuilds the levels from a plain orbital list (the same grouping).
  void FormFromOrbitals(const TCustomOrbitals* orbs, bool useError, double accuracy);
  // Frees every level (last to first) and empties the list.
  void Clear();

  int Count() const { return static_cast<int>(FLevels.size()); }
  // Clamped like TSameEnergyMoList::Get.
  TSameEnergyMoList* Get(int i) const;
  // Not clamped: nullptr outside the list.
  TSameEnergyMoList* GetSameEnergyMoList(int i) const;
  // -1 when no level holds the orbital.
  int GetLevelIndex(const TCustomOrbital* aMO) const;
  TSameEnergyMoList* GetLevel(const TCustomOrbital* aMO) const;
  // The first level (current order) whose energy lies within the tolerance of e; nullptr when none.
  TSameEnergyMoList* GetSameEnergyMoListByEnergy(bool useError, double accuracy, double e) const;
  int GetMaxDegeneracyDegree() const;
  // Over the levels from minMO's to maxMO's inclusive; 0 when maxMO's level comes first or
  // either orbital is on no level.
  int GetMaxDegeneracyDegree(const TCustomOrbital* minMO, const TCustomOrbital* maxMO) const;
  int GetDegeneracyDegree(const TCustomOrbital* aMO) const;
  TCustomOrbital* GetOrbWithLowerestEnergy() const;
  TCustomOrbital* GetOrbWithHighestEnergy() const;
  TCustomOrbital* GetNextByEnergy(const TCustomOrbital* aMO) const;
  TCustomOrbital* GetPrevByEnergy(const TCustomOrbital* aMO) const;
  TCustomOrbital* GetMOFromNextByEnergyLevel(const TCustomOrbital* aMO) const;
  TCustomOrbital* GetMOFromPrevByEnergyLevel(const TCustomOrbital* aMO) const;

  // -1, 0 or 1 by level energy.
  static int CompareLevelsByEnergy(const TSameEnergyMoList& a, const TSameEnergyMoList& b);
  static double Tolerance(bool useError, double accuracy) {
    return (useError ? accuracy : 0.0) + kLevelEnergyEpsilon;
  }

 private:
  std::vector<std::unique_ptr<TSameEnergyMoList>> FLevels;
  void SortLevels();
};

}  // namespace zt
