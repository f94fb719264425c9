#include "orbitals/levels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zt {

// ---- TSameEnergyMoList ------------------------------------------------------------------------

TCustomOrbital* TSameEnergyMoList::Get(int i) const {
  if (FItems.empty()) return nullptr;
  if (i < 0) return FItems.front();
  if (i >= Count()) return FItems.back();
  return FItems[static_cast<size_t>(i)];
}

int TSameEnergyMoList::IndexOf(const TCustomOrbital* orb) const {
  auto it = std::find(FItems.begin(), FItems.end(), orb);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

double TSameEnergyMoList::GroupEnergy() const {
  if (FItems.empty()) return 0;
  long double s = 0;
  for (const auto* orb : FItems) s += orb->Energy;
  return static_cast<double>(s / static_cast<long double>(FItems.size()));
}

// ---- TOptimizedMOList -------------------------------------------------------------------------

void TOptimizedMOList::Clear() {
  while (!FLevels.empty()) FLevels.pop_back();
}

int TOptimizedMOList::CompareLevelsByEnergy(const TSameEnergyMoList& a, const TSameEnergyMoList& b) {
  const double ea = a.GroupEnergy(), eb = b.GroupEnergy();
  return ea < eb ? -1 : (ea > eb ? 1 : 0);
}

void TOptimizedMOList::SortLevels() {
  // Energies once per level; the sort keeps levels of equal energy in creation order.
  std::vector<std::pair<double, std::unique_ptr<TSameEnergyMoList>>> keyed;
  keyed.reserve(FLevels.size());
  for (auto& level : FLevels) {
    const double e = level->GroupEnergy();
    keyed.emplace_back(e, std::move(level));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  FLevels.clear();
  for (auto& k : keyed) FLevels.push_back(std::move(k.second));
}

void TOptimizedMOList::FormFromOrbitals(const TCustomOrbitals* orbs, bool useError, double accuracy) {
  Clear();
  if (!orbs) return;
  const double tolerance = Tolerance(useError, accuracy);
  // Each orbital joins the first level (in creation order) whose running mean lies within the
  // tolerance.  Comparing it with every level made so far, summing each level again, cost as
  // much as reading a large calculation; instead the levels' means are kept here, ordered by
  // value, and only those near the energy are looked at.  The running long-double sums add the
  // same energies in the same order as GroupEnergy, so every mean, and hence every grouping, is
  // bit for bit what comparing with GroupEnergy gives.
  std::vector<long double> sums;
  std::vector<double> means;
  // (mean, level) ascending, finite means only (the others match no energy).  A sorted vector:
  // orbitals mostly come in energy order, so levels are added and moved near its end.
  using TKey = std::pair<double, size_t>;
  std::vector<TKey> byMean;
  for (int i = 0; i < orbs->Count(); ++i) {
    TCustomOrbital* orb = orbs->Get(i);
    const double e = orb->Energy;
    size_t j = means.size();
    if (!std::isfinite(tolerance)) {
      for (j = 0; j < means.size() && !(std::fabs(e - means[j]) <= tolerance);) ++j;
    } else if (std::isfinite(e)) {  // an infinite or NaN energy is within no finite tolerance
      // A margin of a few rounding steps around the window: the exact test below decides.
      const double slack = 4 * std::numeric_limits<double>::epsilon() * (std::fabs(e) + tolerance);
      for (auto it = std::lower_bound(byMean.begin(), byMean.end(), TKey{e - tolerance - slack, 0});
           it != byMean.end() && it->first <= e + tolerance + slack; ++it)
        if (it->second < j && std::fabs(e - it->first) <= tolerance) j = it->second;
    }
    if (j == means.size()) {
      FLevels.push_back(std::make_unique<TSameEnergyMoList>());
      sums.push_back(0);
      means.push_back(0);
    } else if (std::isfinite(means[j])) {
      const auto at = std::lower_bound(byMean.begin(), byMean.end(), TKey{means[j], j});
      if (at != byMean.end() && *at == TKey{means[j], j}) byMean.erase(at);
    }
    TSameEnergyMoList& level = *FLevels[j];
    level.Add(orb);
    sums[j] += e;
    means[j] = static_cast<double>(sums[j] / static_cast<long double>(level.Count()));
    if (std::isfinite(means[j])) {
      const TKey key{means[j], j};
      byMean.insert(std::lower_bound(byMean.begin(), byMean.end(), key), key);
    }
  }
  SortLevels();
}

void TOptimizedMOList::Form(const TMOList* aMOList, bool useError, double accuracy) {
  FormFromOrbitals(aMOList ? aMOList->ActiveOrbitals() : nullptr, useError, accuracy);
  ParentMOList = aMOList;
}

TSameEnergyMoList* TOptimizedMOList::Get(int i) const {
  if (FLevels.empty()) return nullptr;
  if (i < 0) return FLevels.front().get();
  if (i >= Count()) return FLevels.back().get();
  return FLevels[static_cast<size_t>(i)].get();
}

TSameEnergyMoList* TOptimizedMOList::GetSameEnergyMoList(int i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return FLevels[static_cast<size_t>(i)].get();
}

int TOptimizedMOList::GetLevelIndex(const TCustomOrbital* aMO) const {
  if (!aMO) return -1;
  for (int i = 0; i < Count(); ++i)
    if (FLevels[static_cast<size_t>(i)]->IndexOf(aMO) >= 0) return i;
  return -1;
}

TSameEnergyMoList* TOptimizedMOList::GetLevel(const TCustomOrbital* aMO) const {
  return GetSameEnergyMoList(GetLevelIndex(aMO));
}

TSameEnergyMoList* TOptimizedMOList::GetSameEnergyMoListByEnergy(bool useError, double accuracy, double e) const {
  const double tolerance = Tolerance(useError, accuracy);
  for (const auto& level : FLevels)
    if (std::fabs(e - level->GroupEnergy()) <= tolerance) return level.get();
  return nullptr;
}

int TOptimizedMOList::GetMaxDegeneracyDegree() const {
  int m = 0;
  for (const auto& level : FLevels) m = std::max(m, level->Count());
  return m;
}

int TOptimizedMOList::GetMaxDegeneracyDegree(const TCustomOrbital* minMO, const TCustomOrbital* maxMO) const {
  const int a = GetLevelIndex(minMO), b = GetLevelIndex(maxMO);
  if (a < 0 || b < 0) return 0;
  int m = 0;
  for (int i = a; i <= b; ++i) m = std::max(m, FLevels[static_cast<size_t>(i)]->Count());
  return m;
}

int TOptimizedMOList::GetDegeneracyDegree(const TCustomOrbital* aMO) const {
  const TSameEnergyMoList* level = GetLevel(aMO);
  return level ? level->Count() : 0;
}

TCustomOrbital* TOptimizedMOList::GetOrbWithLowerestEnergy() const {
  return FLevels.empty() ? nullptr : FLevels.front()->First();
}

TCustomOrbital* TOptimizedMOList::GetOrbWithHighestEnergy() const {
  return FLevels.empty() ? nullptr : FLevels.back()->Last();
}

TCustomOrbital* TOptimizedMOList::GetNextByEnergy(const TCustomOrbital* aMO) const {
  const int li = GetLevelIndex(aMO);
  if (li < 0) return nullptr;
  const TSameEnergyMoList& level = *FLevels[static_cast<size_t>(li)];
  const int k = level.IndexOf(aMO);
  if (k + 1 < level.Count()) return level.Items()[static_cast<size_t>(k + 1)];
  if (li + 1 < Count()) return FLevels[static_cast<size_t>(li + 1)]->First();
  return nullptr;
}

TCustomOrbital* TOptimizedMOList::GetPrevByEnergy(const TCustomOrbital* aMO) const {
  const int li = GetLevelIndex(aMO);
  if (li < 0) return nullptr;
  const TSameEnergyMoList& level = *FLevels[static_cast<size_t>(li)];
  const int k = level.IndexOf(aMO);
  if (k > 0) return level.Items()[static_cast<size_t>(k - 1)];
  if (li > 0) return FLevels[static_cast<size_t>(li - 1)]->Last();
  return nullptr;
}

TCustomOrbital* TOptimizedMOList::GetMOFromNextByEnergyLevel(const TCustomOrbital* aMO) const {
  const int li = GetLevelIndex(aMO);
  if (li < 0 || li + 1 >= Count()) return nullptr;
  return FLevels[static_cast<size_t>(li + 1)]->First();
}

TCustomOrbital* TOptimizedMOList::GetMOFromPrevByEnergyLevel(const TCustomOrbital* aMO) const {
  const int li = GetLevelIndex(aMO);
  if (li <= 0) return nullptr;
  return FLevels[static_cast<size_t>(li - 1)]->First();
}

}  // namespace zt
