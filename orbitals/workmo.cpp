/*
 * Keeps the list of calculations (TMoUnit) that a TWorkMo holds, and answers questions about them
 * as a whole. The list owns its units and frees each alpha/beta twin pair together, while filtered
 * views share the units without owning them. Counting and indexing skip deleted units, and some
 * variants also count a linked pair only once. TWorkMo builds its document-wide answers on these:
 * spectrum and MO-diagram ranges, the nearest bar or band to a screen point, and absolute
 * numbering of bars and bands. Reading a stored document appends the units, re-links the twin
 * pairs by their stored numbers, rebuilds every unit and checks each one, then warns once if
 * anything was damaged or disagreed.
 */
#include "orbitals/workmo.h"

#include <algorithm>
#include <cmath>

#include "basis/basis.h"
#include "core/energy.h"
#include "core/format.h"
#include "core/messages.h"
#include "orbitals/bands.h"
#include "orbitals/completeness.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"

namespace zt {

namespace {
// The smallest value GlobalVisibleDeltaE returns, so a diagram whose orbitals all sit close
// together, or one with nothing drawable, still gets a non-zero span.
constexpr double kMinVisibleDeltaE = 0.1;  // eV
// Start value for the minimum and maximum searches; with no drawable unit GlobalMinVisMoEnergy
// returns 1e10 and GlobalMaxVisMoEnergy returns -1e10.
constexpr double kNoEnergy = 1e10;

// Number of active orbitals of a unit, which is also its number of bars; 0 for a null unit or one
// without an MO list.
int ActiveCount(const TMoUnit* u) { return u && u->MoList() ? u->MoList()->Count() : 0; }

// The unit must be non-null; a unit with no WorkExS has no spectrum of either kind.
bool HasVisibleSpectrOrExp(const TMoUnit* u) {
  const TWorkExS* w = u->WorkExS();
  return w && (w->IsHaveVisibleCalcSpectrum() || w->IsHaveVisibleExpSpectrum());
}

bool HasVisibleSpectr(const TMoUnit* u) { return u->WorkExS() && u->WorkExS()->IsHaveVisibleCalcSpectrum(); }

// The twin of a linked pair (both units name each other), else nullptr.
TMoUnit* LinkedTwin(const TMoUnit* u) {
  // A one-sided link gives nullptr: for example, u points to t but t points to a third unit.
  TMoUnit* t = u->OtherSpinMoUnit;
  return t && t->OtherSpinMoUnit == u ? t : nullptr;
}

// Reads one stored calculation from its block, as the framework reads any object, but tells
// whether the record was read to its end.  A record of a newer layout is left unread (the
// framework's rule), which is no damage.
bool ReadUnitRecord(TMoUnit& unit, TMemoryStream& block) {
  // The header is read from the start of the block, whatever was read from it before.
  block.SetPosition(0);
  // Two doubles (version and minimum compatible version) take 16 bytes; anything shorter cannot be
  // a record.
  if (block.Remaining() < 16) return false;
  TIOStream sw(block);
  double v = 0, m = 0;
  sw.Read(v);
  sw.Read(m);
  unit.ReadVers = v;
  // The body is read only when the unit's minimum compatible version is at least the stored one
  // (within 1e-4), or either value is NaN. Example: unit minimum 2.0, stored 3.0 gives 2.0 >=
  // 2.9999, which is false, so the unit stays empty and the result is still true.
  if (!(unit.MinCompatableVersion() >= m - 0.0001 || std::isnan(unit.MinCompatableVersion()) || std::isnan(m)))
    return true;
  try {
    unit.ReadParams(block, sw);
  } catch (...) {
    return false;
  }
  return true;
}

// Int64 length, then that many bytes; a block that runs past the end is taken as far as it
// goes (`cut` set).  False when not even the length is there.
bool ReadBlock(TIOStream& sw, TMemoryStream& block, bool& cut) {
  // Cleared first, so a failed read leaves an empty block.
  block.Clear();
  cut = false;
  int64_t n = 0;
  if (sw.ReadRaw(&n, 8) != 8 || n < 0) return false;
  const int64_t left = sw.Stream().Remaining();
  // Example: length 100 with 60 bytes left gives a block of 60 bytes and cut set.
  if (n > left) {
    cut = true;
    n = left;
  }
  block.ShareFrom(sw.Stream(), n);
  return true;
}
}  // namespace

// ---- TListOfMoUnit -----------------------------------------------------------------------------

TListOfMoUnit::TListOfMoUnit(TWorkMo* workMo) : TTypedSavingList<TMoUnit>(true), WorkMo(workMo) {
  FVersion = TWorkMo::kVersion;
  FMinCompatableVersion = TWorkMo::kMinCompatibleVersion;
}

TListOfMoUnit::~TListOfMoUnit() {
  // A view made by NewView has owns_ false and must not free the calculations it only shows.
  if (owns_) ClearAndFreeUnits();
}

void TListOfMoUnit::ClearAndFreeUnits() {
  // Units are taken from the end of the list; a twin taken out earlier is no longer there when the
  // loop reaches its position.
  while (!FItems.empty()) {
    std::unique_ptr<TMoUnit> unit = Extract(Count() - 1);
    std::unique_ptr<TMoUnit> twin;
    if (unit->IsUHF) {
      // The twin leaves the list before the pair is freed, so it is never freed twice.
      if (TMoUnit* t = LinkedTwin(unit.get())) {
        const int i = IndexOf(t);
        if (i >= 0) twin = Extract(i);
      }
    }
    // Both halves go together so the pair's shared objects are released in one place.
    TMoUnit::ClearAndFree(std::move(unit), std::move(twin));
  }
}

int TListOfMoUnit::Add(TSavingObj* item) {
  // Each unit added this way is bound to the list's TWorkMo; Filter uses the base Add so that
  // views leave this binding alone.
  if (auto* unit = dynamic_cast<TMoUnit*>(item)) unit->SetWorkMo(WorkMo);
  return TTypedSavingList<TMoUnit>::Add(item);
}

int TListOfMoUnit::AddWithTwin(std::unique_ptr<TMoUnit> unit) {
  // The twin is taken out of the unit and added right after it as a separate list item; the return
  // value is the index of the unit itself.
  std::unique_ptr<TMoUnit> twin = unit ? unit->ReleaseOwnedTwin() : nullptr;
  const int i = Add(std::move(unit));
  if (twin) Add(std::move(twin));
  return i;
}

bool TListOfMoUnit::IsNeedToSave(const TSavingObj* item) const {
  auto* unit = static_cast<const TMoUnit*>(item);
  // Deleted units are not written, so stored positions count only the units that were not deleted.
  return !unit->Deleted();
}

std::unique_ptr<TSavingObj> TListOfMoUnit::CreateChild() const { return TMoUnit::CreateEmpty(WorkMo); }

// Stored layout: an int32 count, then that many blocks, each an int64 length followed by one unit
// record.
void TListOfMoUnit::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  ReadDamaged = false;
  int32_t k = 0;
  // A missing or negative count leaves the list as it was and marks it damaged.
  if (sw.ReadRaw(&k, 4) != 4 || k < 0) {
    ReadDamaged = true;
    return;
  }
  // The count is not trusted for any allocation: the blocks themselves end the list.
  TMemoryStream block;
  for (int32_t i = 0; i < k; ++i) {
    bool cut = false;
    if (!ReadBlock(sw, block, cut)) {
      ReadDamaged = true;  // fewer calculations than the count said
      return;
    }
    if (block.Size() < 16) {  // not even the header: nothing to keep
      ReadDamaged = true;
      return;
    }
    std::unique_ptr<TMoUnit> unit = TMoUnit::CreateEmpty(WorkMo);
    // A unit that was cut short or failed to read is still added, with the whole read flagged as
    // damaged.
    if (!ReadUnitRecord(*unit, block) || cut) ReadDamaged = true;
    Add(std::move(unit));
    // A cut block used up the stream, so no later block can follow.
    if (cut) return;
  }
}

// The index counts only units that are not deleted. Example: for [A, B deleted, C], index 1 gives
// C.
TMoUnit* TListOfMoUnit::GetNotDeleted(int index) const {
  if (index < 0) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TMoUnit* u = Get(i);
    if (u->Deleted()) continue;
    if (index-- == 0) return u;
  }
  return nullptr;
}

int TListOfMoUnit::GetNotDeletedIndex(const TMoUnit* unit) const {
  // Inverse of GetNotDeleted: -1 for a null, deleted or absent unit.
  if (!unit || unit->Deleted()) return -1;
  int k = 0;
  for (int i = 0; i < Count(); ++i) {
    const TMoUnit* u = Get(i);
    if (u == unit) return k;
    if (!u->Deleted()) ++k;
  }
  return -1;
}

int TListOfMoUnit::GetNotDeletedCount() const {
  return CountIf([](const TMoUnit* u) { return !u->Deleted(); });
}

bool TListOfMoUnit::IsWasNotDeletedOtherMoUnitBefore(int index) const {
  // Only the first earlier unit that points to this one decides the answer; that partner must not
  // be deleted.
  if (index < 0 || index >= Count()) return false;
  const TMoUnit* target = Get(index);
  for (int i = 0; i < index; ++i) {
    const TMoUnit* u = Get(i);
    if (u->OtherSpinMoUnit == target) return !u->Deleted();
  }
  return false;
}

// Counts a linked pair once, because the later half is skipped while its earlier partner is alive.
// Example: [A, B] with A pointing to B gives 1.
int TListOfMoUnit::GetNotDeletedCount_OnlyOneMoUnitPerUHF() const {
  int k = 0;
  for (int i = 0; i < Count(); ++i)
    if (!Get(i)->Deleted() && !IsWasNotDeletedOtherMoUnitBefore(i)) ++k;
  return k;
}

TMoUnit* TListOfMoUnit::GetNotDeleted_OnlyOneMoUnitPerUHF(int index) const {
  if (index < 0) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    if (Get(i)->Deleted() || IsWasNotDeletedOtherMoUnitBefore(i)) continue;
    if (index-- == 0) return Get(i);
  }
  return nullptr;
}

// Works as pos minus the skipped units up to and including pos. Example: for [A, B] with A
// pointing to B, B gives 1 - 1 = 0, so the later half maps to its partner's position, and A gives
// 0.
int TListOfMoUnit::GetNotDeletedIndex_OnlyOneMoUnitPerUHF(const TMoUnit* unit) const {
  if (!unit || unit->Deleted()) return -1;
  const int pos = IndexOf(unit);
  if (pos < 0) return -1;
  int skipped = 0;
  for (int i = 0; i <= pos; ++i)
    if (Get(i)->Deleted() || IsWasNotDeletedOtherMoUnitBefore(i)) ++skipped;
  return pos - skipped;
}

std::unique_ptr<TListOfMoUnit> TListOfMoUnit::NewView() const {
  // The view shares WorkMo but not ownership, so its destructor frees nothing.
  auto view = std::make_unique<TListOfMoUnit>(WorkMo);
  view->owns_ = false;
  return view;
}

template <class Pred>
std::unique_ptr<TListOfMoUnit> TListOfMoUnit::Filter(Pred pred) const {
  auto view = NewView();
  // The plain append: a view does not touch its calculations.
  for (int i = 0; i < Count(); ++i)
    if (pred(Get(i))) view->TTypedSavingList<TMoUnit>::Add(Get(i));
  return view;
}

template <class Pred>
int TListOfMoUnit::CountIf(Pred pred) const {
  int k = 0;
  for (int i = 0; i < Count(); ++i)
    if (pred(Get(i))) ++k;
  return k;
}

namespace {
bool IsDrawable(const TMoUnit* u) { return u->IsCanBeDrawn(); }
bool IsNotDeleted(const TMoUnit* u) { return !u->Deleted(); }
bool IsNotDeletedAlphaComm(const TMoUnit* u) { return !u->Deleted() && u->IsAlphaOrComm(); }
// A basis counts only when present and non-empty.
bool HasBasis(const TMoUnit* u) { return IsNotDeletedAlphaComm(u) && u->Basis() && !u->Basis()->IsEmpty(); }
// Only alpha/common halves are tested, so a UHF pair is counted once.
bool HasSpectr(const TMoUnit* u) { return IsNotDeletedAlphaComm(u) && u->IsHaveSpectr(); }
bool HasVisibleSpectrum(const TMoUnit* u) { return HasSpectr(u) && HasVisibleSpectr(u); }
bool HasVisibleSpectrumOrExp(const TMoUnit* u) { return HasSpectr(u) && HasVisibleSpectrOrExp(u); }
}  // namespace

std::unique_ptr<TListOfMoUnit> TListOfMoUnit::GetIsCanBeDrawnList() const { return Filter(IsDrawable); }

int TListOfMoUnit::VisibleCount(const TMoUnit* withoutMoUnit) const {
  // withoutMoUnit is left out of the count; nullptr leaves out nothing.
  return CountIf([withoutMoUnit](const TMoUnit* u) { return u != withoutMoUnit && u->IsCanBeDrawn(); });
}

std::unique_ptr<TListOfMoUnit> TListOfMoUnit::GetNotDeletedList() const { return Filter(IsNotDeleted); }
std::unique_ptr<TListOfMoUnit> TListOfMoUnit::GetNotDeletedListAlphaComm() const {
  return Filter(IsNotDeletedAlphaComm);
}
std::unique_ptr<TListOfMoUnit> TListOfMoUnit::GetNotDeletedListWithBasis() const { return Filter(HasBasis); }
int TListOfMoUnit::GetNotDeletedListWithBasisCount() const { return CountIf(HasBasis); }
std::unique_ptr<TListOfMoUnit> TListOfMoUnit::GetNotDeletedListWithSpectr() const { return Filter(HasSpectr); }
int TListOfMoUnit::GetNotDeletedListWithSpectrCount() const { return CountIf(HasSpectr); }
std::unique_ptr<TListOfMoUnit> TListOfMoUnit::GetNotDeletedListWithVisibleSpectr() const {
  return Filter(HasVisibleSpectrum);
}
int TListOfMoUnit::GetNotDeletedListWithVisibleSpectrCount() const { return CountIf(HasVisibleSpectrum); }
std::unique_ptr<TListOfMoUnit> TListOfMoUnit::GetNotDeletedListWithVisibleSpectrOrExp() const {
  return Filter(HasVisibleSpectrumOrExp);
}
int TListOfMoUnit::GetNotDeletedListWithVisibleSpectrOrExpCount() const { return CountIf(HasVisibleSpectrumOrExp); }

// ---- TWorkMo -----------------------------------------------------------------------------------

TWorkMo::TWorkMo() {
  FVersion = kVersion;
  FMinCompatableVersion = kMinCompatibleVersion;
  // The list is created pointing back at this TWorkMo, which binds each unit added to it.
  FListOfMoUnit = std::make_unique<TListOfMoUnit>(this);
}

TWorkMo::~TWorkMo() {
  // Cleared first so nothing refers to a unit while the list is being freed.
  FActiveMoUnit = nullptr;
  // The transformers refer to the calculations' orbital lists: they go first.
  FAllBasisTransformers.reset();
  FListOfMoUnit.reset();
}

TMoUnit* TWorkMo::GetActiveMoUnit() const {
  if (FActiveMoUnit) return FActiveMoUnit;
  // With no explicit choice this falls to the first drawable unit, because IndexOf(nullptr) is
  // negative; nullptr when nothing is drawable.
  return GetNextVisibleMoUnit(nullptr);
}

void TWorkMo::SetParentDocOption(TDocumentOptions* options) {
  FParentDocOption = options;
  // The new options reach every unit's spectrum part, not only the visible ones.
  for (int i = 0; i < FListOfMoUnit->Count(); ++i)
    if (TWorkExS* w = FListOfMoUnit->Get(i)->WorkExS()) w->ParentDocOption = options;
}

// ---- lookups ----

TMoUnit* TWorkMo::GetMoUnit(const TCustomOrbital* mo) const {
  // Only the active orbitals of each unit are searched; the first unit holding the orbital wins.
  if (!mo) return nullptr;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    TMoUnit* u = FListOfMoUnit->Get(i);
    const TCustomOrbitals* orbs = u->MoList() ? u->MoList()->ActiveOrbitals() : nullptr;
    if (orbs && orbs->IndexOf(mo) >= 0) return u;
  }
  return nullptr;
}

TMoUnit* TWorkMo::GetMoUnit(const TCustomOrbitalsSet* set) const {
  if (!set) return nullptr;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    TMoUnit* u = FListOfMoUnit->Get(i);
    if (u->MOsSet() == set) return u;
  }
  return nullptr;
}

TMoSeries* TWorkMo::GetMoSeriesFromMo(const TCustomOrbital* mo) const {
  if (!mo) return nullptr;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoSerieses* bars = FListOfMoUnit->Get(i)->ListOfMoSeries();
    if (TMoSeries* bar = bars ? bars->GetWithParentMO(mo) : nullptr) return bar;
  }
  return nullptr;
}

TBasisTransformersBase* TWorkMo::AllBasisTransformers() {
  if (!FAllBasisTransformers) {
    // Built on first request; with no factory it stays null and is tried again on the next call.
    if (const auto& factory = GetBasisTransformersFactory()) FAllBasisTransformers = factory();
  }
  return FAllBasisTransformers.get();
}

std::vector<TBasisTransformerSemiSimp*> TWorkMo::GetBasisTransformers(const TMoUnit* unit, bool doNotReturnIdenty) {
  std::vector<TBasisTransformerSemiSimp*> out;
  // Empty result when the unit has no MO list or no transformers exist.
  const TCustomOrbitals* target = unit && unit->MoList() ? unit->MoList()->ActiveOrbitals() : nullptr;
  if (TBasisTransformersBase* all = AllBasisTransformers(); all && target)
    all->CollectSemiSimp(target, doNotReturnIdenty, false, out);
  return out;
}

bool TWorkMo::HasAnyGroupOfAtoms() const {
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    if (u->IsCanBeDrawn() && u->AtomsGroups() && u->AtomsGroups()->Count() > 0) return true;
  }
  return false;
}

bool TWorkMo::IsCalculatedOverlapMatrix() const {
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    // Deleted and beta units are ignored, so an empty list counts as calculated.
    if (IsNotDeletedAlphaComm(u) && !u->OverlapMatrix()) return false;
  }
  return true;
}

bool TWorkMo::CalcOverlapMatrix() {
  // Every alpha/common calculation not deleted, in list order; stops at the first that still has
  // no overlap matrix afterwards.
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    TMoUnit* u = FListOfMoUnit->Get(i);
    if (u->Deleted() || !u->IsAlphaOrComm()) continue;
    if (!u->CalcOverlapMatrix()) return false;
  }
  return true;
}

// ---- spectra ----

bool TWorkMo::IsHaveSpectrum() const { return FListOfMoUnit->GetNotDeletedListWithSpectrCount() > 0; }

bool TWorkMo::IsHaveVisibleExpSpectrum() const {
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    if (HasSpectr(u) && u->WorkExS()->IsHaveVisibleExpSpectrum()) return true;
  }
  return false;
}

bool TWorkMo::IsHaveVisibleSpectrum() const {
  return FListOfMoUnit->GetNotDeletedListWithVisibleSpectrOrExpCount() > 0;
}

double TWorkMo::CalcMaxOscillForce() const {
  // -1 means no visible spectrum, which a real maximum of 0 can be told apart from.
  double r = -1;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    TMoUnit* u = FListOfMoUnit->Get(i);
    if (HasVisibleSpectrumOrExp(u)) r = std::max(r, u->WorkExS()->GetMaxOscillForce(false));
  }
  return r;
}

double TWorkMo::CalcMaxOscillShift() const {
  double r = 0;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    TMoUnit* u = FListOfMoUnit->Get(i);
    if (HasVisibleSpectrumOrExp(u)) r = std::max(r, u->WorkExS()->GetMaxOscillShift());
  }
  return r;
}

double TWorkMo::CalcExpMaxOscillForce() const {
  double r = 0;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    TMoUnit* u = FListOfMoUnit->Get(i);
    // Counts spectra that are not visible, unlike the two maxima above.
    if (HasSpectr(u)) r = std::max(r, u->WorkExS()->ExpMaxOscillForce());
  }
  return r;
}

namespace {
// The span of the visible spectra in eV: the first calculation sets both ends, a later one lowers
// the minimum when its own is smaller or equal and raises the maximum when its own is larger.
void SpectrumSpanEV(const TListOfMoUnit& list, double& lo, double& hi) {
  // Returned unchanged (1e6 and 0) when no visible spectrum exists.
  lo = 1e6;
  hi = 0;
  bool first = true;
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    if (!HasVisibleSpectrumOrExp(u)) continue;
    const double mn = u->WorkExS()->GetMinWaveLength();
    const double mx = u->WorkExS()->GetMaxWaveLength();
    if (first) {
      lo = mn;
      hi = mx;
      first = false;
      continue;
    }
    if (mn <= lo) lo = mn;
    if (mx > hi) hi = mx;
  }
}

void SpectrumSpan(const TListOfMoUnit& list, int energyUnit, double& lo, double& hi) {
  double a = 0, b = 0;
  SpectrumSpanEV(list, a, b);
  // The conversion can reverse the order of the two ends, so they are sorted again after it.
  a = ConvertEnergy(TWorkMo::DefEnergyUnit(), energyUnit, a);
  b = ConvertEnergy(TWorkMo::DefEnergyUnit(), energyUnit, b);
  lo = std::min(a, b);
  hi = std::max(a, b);
}
}  // namespace

double TWorkMo::GlobalMinWaveLength(int energyUnit) const {
  // Each of the three Global*WaveLength calls recomputes the whole span.
  double lo, hi;
  SpectrumSpan(*FListOfMoUnit, energyUnit, lo, hi);
  return lo;
}

double TWorkMo::GlobalMaxWaveLength(int energyUnit) const {
  double lo, hi;
  SpectrumSpan(*FListOfMoUnit, energyUnit, lo, hi);
  return hi;
}

double TWorkMo::GlobalDeltaWaveLength(int energyUnit) const {
  double lo, hi;
  SpectrumSpan(*FListOfMoUnit, energyUnit, lo, hi);
  return hi - lo;
}

// ---- the MO diagram ----

double TWorkMo::GlobalVisibleDeltaE() const {
  double r = -kNoEnergy;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    if (u->IsCanBeDrawn()) r = std::max(r, u->VisDeltaE());
  }
  // Example: a largest VisDeltaE of 0.05 gives 0.1, and so does a list with nothing drawable.
  return r > kMinVisibleDeltaE ? r : kMinVisibleDeltaE;
}

double TWorkMo::GlobalMinVisMoEnergy() const {
  double r = kNoEnergy;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    if (u->IsCanBeDrawn()) r = std::min(r, u->MinVisMoEnergy());
  }
  return r;
}

double TWorkMo::GlobalMaxVisMoEnergy() const {
  double r = -kNoEnergy;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    if (u->IsCanBeDrawn()) r = std::max(r, u->MaxVisMoEnergy());
  }
  return r;
}

TMoUnit* TWorkMo::GetNextVisibleMoUnit(const TMoUnit* unit) const {
  auto view = FListOfMoUnit->GetIsCanBeDrawnList();
  if (view->Count() == 0) return nullptr;
  const int i = view->IndexOf(unit);
  // Wraps around: the last unit, or one that is not drawable or is null, gives the first drawable
  // unit.
  if (i < 0 || i == view->Count() - 1) return view->Get(0);
  return view->Get(i + 1);
}

TMoUnit* TWorkMo::GetPrevVisibleMoUnit(const TMoUnit* unit) const {
  auto view = FListOfMoUnit->GetIsCanBeDrawnList();
  if (view->Count() == 0) return nullptr;
  const int i = view->IndexOf(unit);
  // The first unit, or one that is not drawable, gives the last drawable unit.
  if (i <= 0) return view->Last();
  return view->Get(i - 1);
}

TMoSeries* TWorkMo::GetNearestMoSeriesToPoint(int x, int y) const {
  TMoSeries* best = nullptr;
  double bestDist = 0;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    if (!u->IsCanBeDrawn() || !u->ListOfMoSeries()) continue;
    // The search runs over bar indexes 0 to ActiveCount - 1 of each drawable unit.
    TMoSeries* bar = u->ListOfMoSeries()->GetNearestMoSeriesToPoint(x, y, 0, ActiveCount(u) - 1);
    if (!bar) continue;
    const double d = bar->RoToScreenPoint(x, y);
    if (!best || d <= bestDist) {  // a later calculation wins ties
      best = bar;
      bestDist = d;
    }
  }
  return best;
}

TSpectrBand* TWorkMo::GetNearestSpectrBandToPoint(int x, int y) const {
  TSpectrBand* best = nullptr;
  // A band further than 1e9 from the point is never chosen.
  double bestDist = 1e9;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    if (!u->IsCanBeDrawn() || !u->WorkExS()) continue;
    const TCalculatedSpectrs* spectra = u->WorkExS()->CalculatedSpectrs.get();
    for (int s = 0; s < spectra->Count(); ++s) {
      const TCalculatedSpectr* sp = spectra->Get(s);
      if (!sp->Visible || !sp->SpectrBands) continue;
      TSpectrBand* band = sp->SpectrBands->GetNearestSpectrBandToPoint(x, y);
      if (!band) continue;
      const double d = band->RoToScreenPoint(x, y);
      if (d < bestDist) {  // the earlier band keeps a tie
        best = band;
        bestDist = d;
      }
    }
  }
  return best;
}

// ---- numbers of bars and bands ----

int TWorkMo::GetCountOfMoBefore(const TMoUnit* unit) const {
  // Deleted units before this one count too; this is the offset of the unit's bars in a numbering
  // over all units.
  const int pos = FListOfMoUnit->IndexOf(unit);
  if (pos < 0) return 0;
  int n = 0;
  for (int i = 0; i < pos; ++i) n += ActiveCount(FListOfMoUnit->Get(i));
  return n;
}

int TWorkMo::GetCountOfMoBeforeND(const TMoUnit* unit) const {
  // The same offset, with deleted units and a deleted target left out (0).
  if (!unit || unit->Deleted()) return 0;
  const int pos = FListOfMoUnit->IndexOf(unit);
  if (pos < 0) return 0;
  int n = 0;
  for (int i = 0; i < pos; ++i)
    if (!FListOfMoUnit->Get(i)->Deleted()) n += ActiveCount(FListOfMoUnit->Get(i));
  return n;
}

int TWorkMo::GetAbsoluteNumFromMoSeriesND(const TMoSeries* bar) const {
  if (!bar) return -1;
  int base = 0;
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    if (u->Deleted() || !u->ListOfMoSeries()) continue;
    const int k = u->ListOfMoSeries()->IndexOf(bar);
    if (k >= 0) return base + k;
    // The base grows by each unit's bar count, deleted units skipped; -1 when no unit holds the
    // bar.
    base += u->ListOfMoSeries()->Count();
  }
  return -1;
}

TMoSeries* TWorkMo::GetMoSeriesFromAbsoluteNum(int num) const {
  if (num < 0) return nullptr;
  int start = 0;
  // Numbering by active orbital count over every unit, deleted ones included. Example: counts 5
  // and 3 with num 6 give the second unit, k = 1; nullptr when k is past that unit's bars.
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    const int n = ActiveCount(u);
    if (num < start + n) {
      const TMoSerieses* bars = u->ListOfMoSeries();
      const int k = num - start;
      return bars && k < bars->Count() ? bars->Get(k) : nullptr;
    }
    start += n;
  }
  return nullptr;
}

int TWorkMo::GetAbsoluteNumFromSpectrBandND(const TSpectrBand* band) const {
  if (!band) return -1;
  int base = 0;
  // One unit per linked pair, deleted units left out; the base grows by each spectrum's band
  // count.
  const int units = FListOfMoUnit->GetNotDeletedCount_OnlyOneMoUnitPerUHF();
  for (int i = 0; i < units; ++i) {
    const TMoUnit* u = FListOfMoUnit->GetNotDeleted_OnlyOneMoUnitPerUHF(i);
    if (!u->WorkExS()) continue;
    const TCalculatedSpectrs* spectra = u->WorkExS()->CalculatedSpectrs.get();
    for (int s = 0; s < spectra->Count(); ++s) {
      const TSpectrBands* bands = spectra->Get(s)->SpectrBands.get();
      if (!bands) continue;
      const int k = bands->IndexOf(band);
      if (k >= 0) return base + k;
      base += bands->Count();
    }
  }
  return -1;
}

TSpectrBand* TWorkMo::GetSpectrBandFromAbsoluteNum(int num) const {
  if (num < 0) return nullptr;
  int start = 0;
  // Counts peaks of alpha/common units that have a spectrum part, deleted ones included.
  for (int i = 0; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    if (!u->IsAlphaOrComm() || !u->WorkExS()) continue;
    const TCalculatedSpectrs* spectra = u->WorkExS()->CalculatedSpectrs.get();
    for (int s = 0; s < spectra->Count(); ++s) {
      const TCalculatedSpectr* sp = spectra->Get(s);
      // Example: two spectra with 4 and 3 peaks, num 5 gives the second spectrum, k = 1; nullptr
      // when k is past its band list.
      const int n = sp->CountPeaks();
      if (num < start + n) {
        const int k = num - start;
        return sp->SpectrBands && k < sp->SpectrBands->Count() ? sp->SpectrBands->Get(k) : nullptr;
      }
      start += n;
    }
  }
  return nullptr;
}

// ---- stored form ----

void TWorkMo::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  // Stored order: the base parameters, the unit list as one child block, then the int32 position
  // of the active unit as GetNotDeletedIndex gives it.
  TSavingObj::WriteParams(stream, sw);
  WriteChild(sw, *FListOfMoUnit);
  sw.Write(static_cast<int32_t>(GetNotDeletedIndex(GetActiveMoUnit())));
}

void TWorkMo::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  FLoadWasDamaged = false;
  // Units read below are bound to this TWorkMo.
  FListOfMoUnit->WorkMo = this;
  const int first = FListOfMoUnit->Count();  // a read appends: positions count from here

  TMemoryStream block;
  bool cut = false;
  bool damaged = false;
  if (ReadBlock(sw, block, cut)) {
    // Damage comes from a cut block, a block too short for a header, or damage the list itself
    // reports.
    damaged = cut;
    if (block.Size() >= 16) {
      FListOfMoUnit->GetFromStream(block);
      damaged = damaged || FListOfMoUnit->ReadDamaged;
    } else {
      damaged = true;
    }
  } else {
    damaged = true;
  }

  // The active calculation; a position that names no loaded calculation sets none.
  int32_t active = -1;
  // After a cut the stream is used up, so the active position is not read at all.
  if (!cut && sw.ReadRaw(&active, 4) != 4) {  // the document ends before it
    damaged = true;
    active = -1;
  }
  // The stored position is relative to this read. Example: 2 units already present and a stored 1
  // give the unit at index 3.
  if (!cut && active >= 0 && first + active < FListOfMoUnit->Count())
    FActiveMoUnit = FListOfMoUnit->Get(first + active);
  else
    FActiveMoUnit = nullptr;

  // Positions in the records count among the calculations of this read.
  for (int i = first; i < FListOfMoUnit->Count(); ++i) {
    TMoUnit* u = FListOfMoUnit->Get(i);
    const int r = i - first;
    // A unit naming itself as its other spin has no twin.
    if (u->OtherSpinSavingNum == u->SavingNum) continue;
    const int j = first + u->OtherSpinSavingNum;
    if (u->OtherSpinSavingNum < 0 || j >= FListOfMoUnit->Count() || j == i) continue;
    TMoUnit* other = FListOfMoUnit->Get(j);
    // Only two units that name each other, one beta and one alpha/common, neither linked yet,
    // become a pair: a damaged number must not make a unit share objects it does not own.
    if (other->OtherSpinSavingNum != r || !u->IsBeta() || !other->IsAlphaOrComm()) continue;
    if (u->OtherSpinMoUnit || other->OtherSpinMoUnit) continue;
    // The alpha/common unit comes first in LinkTwins and the beta half takes over its shared
    // objects. Example: record 0 alpha naming 1 and record 1 beta naming 0 link once, at i = 1,
    // because at i = 0 the unit is not beta.
    TMoUnit::LinkTwins(*other, *u);
    u->AdoptSharedObjectsOf(*other);
  }

  for (int i = first; i < FListOfMoUnit->Count(); ++i) {
    try {
      // Runs after all linking, so each unit is built with its pair in place; a throw marks damage
      // and the other units are still built.
      FListOfMoUnit->Get(i)->BuildAfterKindSet();
    } catch (...) {
      damaged = true;
    }
  }

  // A stored count or length that is wrong but still fits leaves orbitals with fewer coefficients
  // than the basis has functions: the check every load of an output passes finds them.
  for (int i = first; i < FListOfMoUnit->Count(); ++i)
    if (!FindCoefficientMismatch(*FListOfMoUnit->Get(i)).empty()) damaged = true;

  // Stored counts that disagree with what the calculation holds: the two numbers are said, not
  // which of them is right.  A pair states its counts on both halves; each line is said once.
  FCountDisagreements.clear();
  for (int i = first; i < FListOfMoUnit->Count(); ++i) {
    const TMoUnit* u = FListOfMoUnit->Get(i);
    // The beta half is named as its alpha half: the calculation the user sees.
    const TMoUnit* seen = u->IsBeta() && u->OtherSpinMoUnit ? u->OtherSpinMoUnit : u;
    const int at = FListOfMoUnit->IndexOf(seen) - first + 1;
    for (const std::string& what : FindStoredCountDisagreements(*u)) {
      const std::string line = "Calculation " + IntToStr(at) + " (" + seen->Name() + "): " + what + ".";
      // Both halves of a pair can report the same disagreement; the check keeps one copy.
      if (std::find(FCountDisagreements.begin(), FCountDisagreements.end(), line) == FCountDisagreements.end())
        FCountDisagreements.push_back(line);
    }
  }

  FLoadWasDamaged = damaged || !FCountDisagreements.empty();
  if (FLoadWasDamaged) {
    // Damage takes the general message even when disagreements exist; the disagreement lines are
    // appended in both cases.
    std::string text = damaged ? kDamagedMessage : kCountsDisagreeMessage;
    for (const std::string& line : FCountDisagreements) text += "\n" + line;
    ShowMessageBox(text, kAppTitle, TMessageKind::Warning);
  }
}

}  // namespace zt
