#include "orbitals/levels.h"

#include <algorithm>
#include <cmath>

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

void TOptimizedMOList::AddOrbital(TCustomOrbital* orb, double tolerance) {
  const double e = orb->Energy;
  for (auto& level : FLevels)
    if (std::fabs(e - level->GroupEnergy()) <= tolerance) {
      level->Add(orb);
      return;
    }
  FLevels.push_back(std::make_unique<TSameEnergyMoList>());
  FLevels.back()->Add(orb);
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
  for (int i = 0; i < orbs->Count(); ++i) AddOrbital(orbs->Get(i), tolerance);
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
