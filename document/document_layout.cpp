// The document's calculation columns, their level bars, the marks that follow them, visibility,
// deletion and order of the calculations, and applying the presentation options.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "core/energy.h"
#include "core/format.h"
#include "document/document.h"
#include "orbitals/bands.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/levels.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/spectrumoptions.h"

namespace zt {

namespace {

// A real layout value to an integer: half to even, saturating; a value that is not finite gives 0.
int LayoutRound(double v) { return std::isfinite(v) ? RoundToInt(v) : 0; }

// Gives 1 or 0 so it can be used as a multiplier: a null, hidden or deleted column adds nothing to
// widths and offsets.
int Drawable(const TMoUnit* u) { return u && u->IsCanBeDrawn() ? 1 : 0; }

// The largest share of the bottom axis the gaps may take (the options dialog's limit).
constexpr double kMaxGapShare = 0.99;

}  // namespace

// ---- sizes and positions ----------------------------------------------------------------------

int TDocument::IndexOf(const TMoUnit* unit) const { return unit ? WorkMo->ListOfMoUnit()->IndexOf(unit) : -1; }

// Width of one column on the bottom axis. A null or deleted unit takes 0. Any appearance other
// than 0 takes a fixed 1000. Appearance 0 takes 300 per level of the largest degenerate group,
// less 100. For example, degeneracy 3 gives 800, which is three 200-wide bars at a pitch of 300.
int TDocument::GetSize(const TMoUnit* unit) const {
  if (!unit || unit->GetDeleted()) return 0;
  if (unit->Appear != 0) return 1000;
  const int degree = unit->OptMoLst() ? unit->OptMoLst()->GetMaxDegeneracyDegree() : 0;
  return degree * 300 - 100;
}

// Sum of the drawable column widths without any gaps. CalcDistanceBetweenMoUnits shares the gap
// space out against this.
int TDocument::GetOnlyMoUnitsSize() const {
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  int s = 0;
  for (int i = 0; i < list.Count(); ++i) s += Drawable(list.Get(i)) * GetSize(list.Get(i));
  return s;
}

// Each drawable column counts with one gap after it. The result is the right end of the bottom
// axis, as set in ApplyOptions and ReCalcSeriesPositions.
int TDocument::GetSumSize() const {
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  int s = 0;
  for (int i = 0; i < list.Count(); ++i) s += Drawable(list.Get(i)) * (GetSize(list.Get(i)) + DistanceBetweenMoUnits);
  return s;
}

// Centre x of column n: the widths and gaps of all columns before it, plus half its own width.
// Example: two drawable 1000-wide columns with a gap of 100 give n=1 → 1100 + 500 = 1600. If n is
// past the end, only the sum of the earlier columns is returned.
int TDocument::GetNewX0(int n) const {
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  if (list.Count() == 0) return 0;
  int x = 0;
  for (int i = 0; i < n && i < list.Count(); ++i)
    x += Drawable(list.Get(i)) * (GetSize(list.Get(i)) + DistanceBetweenMoUnits);
  if (n >= 0 && n < list.Count()) x += Drawable(list.Get(n)) * (GetSize(list.Get(n)) / 2);
  return x;
}

// Same left edge as GetNewX0 with Right = Left + width. Top and Bottom keep their default values.
// An index that is out of range, or a column that is not drawable, gives a zero-width rect.
TRealRect TDocument::GetMoUnitRect(int index) const {
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  TRealRect r;
  int left = 0;
  for (int i = 0; i < index && i < list.Count(); ++i)
    left += Drawable(list.Get(i)) * (GetSize(list.Get(i)) + DistanceBetweenMoUnits);
  r.Left = left;
  r.Right = left;
  if (index >= 0 && index < list.Count()) r.Right = left + Drawable(list.Get(index)) * GetSize(list.Get(index));
  return r;
}

// IndexOf gives -1 for a null or unknown unit, which gives a zero-width rect at 0.
TRealRect TDocument::GetMoUnitRect(const TMoUnit* unit) const { return GetMoUnitRect(IndexOf(unit)); }

// Converts the column rect to pixels. Without a chart, a default TRect is returned.
TRect TDocument::GetScreenMoUnitRect(const TMoUnit* unit) const {
  const TRealRect r = GetMoUnitRect(unit);
  TRect s;
  if (!MoChart) return s;
  s.Left = MoChart->XValueToPixel(r.Left);
  s.Right = MoChart->XValueToPixel(r.Right);
  s.Top = MoChart->YValueToPixel(r.Top);
  s.Bottom = MoChart->YValueToPixel(r.Bottom);
  return s;
}

// The gaps take a share s of the bottom axis, so total gap G = W·s/(1-s), where W is the width of
// the columns alone. G is split over n+1 gaps: one before the first column and one after each
// column. Example: W=2000, s=0.2, n=2 → 2000·0.25/3 ≈ 166.7 → 167. Capping s at 0.99 keeps 1-s
// away from zero.
void TDocument::CalcDistanceBetweenMoUnits() {
  double s = FOptions->PanelOptions->SumDistanceBetweenMoUnits;
  if (!(s >= 0)) s = 0;  // NaN and negative shares
  if (s > kMaxGapShare) s = kMaxGapShare;
  const int n = WorkMo->ListOfMoUnit()->VisibleCount();
  DistanceBetweenMoUnits = LayoutRound(GetOnlyMoUnitsSize() * s / (1 - s) / (n + 1));
}

// Recomputes the gap first. Taking the difference of two pixel positions cancels the chart's own
// offset.
int TDocument::GetDistanceBetweenMoUnitsScreen() {
  CalcDistanceBetweenMoUnits();
  if (!MoChart) return 0;
  return MoChart->XValueToPixel(DistanceBetweenMoUnits) - MoChart->XValueToPixel(0);
}

// ---- level bars -------------------------------------------------------------------------------

namespace {

// Places the bars of a calculation's levels around the column centre x0: appearance 0 puts the
// levels of a degenerate group side by side (200 wide at a pitch of 300), any other appearance
// shares a 1000-wide column among them.
void PlaceBars(TMoUnit& unit, int x0, int appear) {
  // Without levels or bars there is nothing to place.
  const TOptimizedMOList* levels = unit.OptMoLst();
  TMoSerieses* bars = unit.ListOfMoSeries();
  if (!levels || !bars) return;
  // Bars by their orbital, sorted by address (one allocation, where a hash map made one per bar
  // each time the layout runs); the stable sort keeps the first bar of an orbital first.
  using TBarOf = std::pair<const TCustomOrbital*, TMoSeries*>;
  // One (orbital, bar) pair per bar, so that each orbital's bar can be found by binary search.
  std::vector<TBarOf> barOf;
  barOf.reserve(static_cast<size_t>(bars->Count()));
  for (int i = 0; i < bars->Count(); ++i) {
    TMoSeries* bar = bars->Get(i);
    barOf.emplace_back(bar->ParentMo, bar);
  }
  // std::less<> gives a total order even on pointers into unrelated objects, which lower_bound
  // needs.
  std::stable_sort(barOf.begin(), barOf.end(), [](const TBarOf& a, const TBarOf& b) { return std::less<>()(a.first, b.first); });
  // Returns the first bar whose orbital is orb, or nullptr when that orbital has no bar.
  const auto find = [&barOf](const TCustomOrbital* orb) -> TMoSeries* {
    const auto it = std::lower_bound(barOf.begin(), barOf.end(), orb,
                                     [](const TBarOf& a, const TCustomOrbital* o) { return std::less<>()(a.first, o); });
    return it != barOf.end() && it->first == orb ? it->second : nullptr;
  };
  // Each group is one energy level. All its bars are drawn at the group's energy e.
  for (int g = 0; g < levels->Count(); ++g) {
    const TSameEnergyMoList* group = levels->Get(g);
    const int n = group->Count();
    const double e = group->GroupEnergy();
    // Appearance 0 uses a fixed width of 200. Otherwise n bars and n-1 spaces of 100 fill 1000.
    // For n=3: (1000-200)/3 = 266.67 → 267.
    const int w = appear == 0 ? 200 : LayoutRound((1000.0 - (n - 1) * 100.0) / n);
    for (int k = 0; k < n; ++k) {
      TMoSeries* bar = find(group->Get(k));
      // An orbital with no bar is skipped, but it still keeps its slot k.
      if (!bar) continue;
      // Appearance 0 centres the group on x0. With n=2 and x0=1000: k=0 → 750 and k=1 → 1050, so
      // the bars span 750..1250. Otherwise the bars run from x0-500. With n=3 and w=267 they start
      // at 500, 867 and 1234, and rounding carries the last end to 1501.
      const int x = appear == 0 ? LayoutRound((k - n / 2.0) * 300 + x0 + 50) : x0 - 500 + k * (w + 100);
      // The bar is a horizontal segment from x to x+w at height e.
      bar->SetAbsoluteFirstPoint(x, e);
      bar->SetAbsoluteLastPoint(static_cast<double>(x) + w, e);
    }
  }
}

}  // namespace

// Rebuilds the bars from scratch, one per orbital of MoList, each tied to the MO chart. Positions
// are left to PlaceBars, through AddChartMO or ReCalcSeriesPositions.
void TDocument::CreateLevelBars(TMoUnit* unit) {
  TMoSerieses* bars = unit->ListOfMoSeries();
  if (!bars || !unit->MoList()) return;
  // Emptying the list first means a repeated call does not double the bars.
  bars->ClearAndFreeItems();
  for (int k = 0; k < unit->MoList()->Count(); ++k) {
    auto bar = std::make_unique<TMoSeries>(bars, unit);
    bar->ParentMo = unit->MoList()->Get(k);
    bar->SetParentChart(MoChart);
    bars->Add(std::move(bar));
  }
}

// Places and attaches the unit's bars. Setting the bottom minimum to -gap keeps the gap before the
// first column visible.
void TDocument::AddChartMO(int x0, TMoUnit* unit, int moAppear) {
  if (!unit) return;
  PlaceBars(*unit, x0, moAppear);
  if (unit->ListOfMoSeries()) unit->ListOfMoSeries()->AssignToChart(MoChart);
  MoGeometry().Axis(TAxisSide::Bottom).Minimum = -DistanceBetweenMoUnits;
  Win().UpdateMarkEditorPosition(*this);
  UpdateMinMaxSpectrumWaveLength();
}

// The axis is widened to take in marks lying outside the columns. Then each drawable column's bars
// are placed at its centre, using that unit's own appearance.
void TDocument::ReCalcSeriesPositions() {
  CalcDistanceBetweenMoUnits();
  const double lo = std::min(MoMarks->GetMinVisibleLeft(), static_cast<double>(-DistanceBetweenMoUnits));
  const double hi = std::max(MoMarks->GetMaxVisibleRight(), static_cast<double>(GetSumSize()));
  MoGeometry().SetMinMax(TAxisSide::Bottom, lo, hi);
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    if (u->IsCanBeDrawn()) PlaceBars(*u, GetNewX0(i), u->Appear);
  }
}

// ---- adding calculations ----------------------------------------------------------------------

TMoUnit* TDocument::AddNewMoUnit(std::unique_ptr<TMoUnit> owned) {
  // The name is the part after the last '/'. For example, "a/b/c.out" gives "c.out".
  if (!owned) return nullptr;
  TMoUnit* unit = owned.get();
  const size_t slash = unit->FileName.find_last_of('/');
  unit->SetName(slash == std::string::npos ? unit->FileName : unit->FileName.substr(slash + 1));
  if (unit->KindActiveOrb() == 1 || unit->KindActiveOrb() == 2) unit->SetName(unit->Name());
  // Bars and spectrum bands are built before the unit enters the list. After the move, the list
  // owns the unit and the raw pointer stays in use.
  CreateLevelBars(unit);
  unit->SpectrChart = SpectrChart;
  unit->BuildSpectrBands();
  WorkMo->ListOfMoUnit()->Add(std::move(owned));
  // The new unit becomes active, and any selected bar is dropped.
  SetActiveMoUnit(unit);
  ActiveSer = nullptr;
  return unit;
}

// Centres the unit on the last column (Count()-1), so the unit is expected to be the last entry.
// The contribution type falls back to 0 first.
void TDocument::AddToChart1(TMoUnit* unit, bool updateAfterAdd) {
  if (!unit) return;
  SetContributionType(0);
  AddChartMO(GetNewX0(WorkMo->ListOfMoUnit()->Count() - 1), unit, FOptions->MoOptions->MOAppearence);
  if (updateAfterAdd) {
    Win().RecalcScroll(*this);
    Win().UpdateSer(*this);
  }
  if (Host) Host->UpdateToolWinds(*this, true);
}

// A unit already in the list is owned by the list, so the unique_ptr lets go without deleting it.
// Any other unit is added as a new one.
TMoUnit* TDocument::AddToChart1(std::unique_ptr<TMoUnit> unit, bool updateAfterAdd) {
  if (!unit) return nullptr;
  SetContributionType(0);
  TMoUnit* u = IndexOf(unit.get()) >= 0 ? unit.release() : AddNewMoUnit(std::move(unit));
  AddToChart1(u, updateAfterAdd);
  return u;
}

// The twin is taken out of the unit before adding. It is added afterwards, so it takes the next
// column. Only the first unit is returned.
TMoUnit* TDocument::AddCalculation(std::unique_ptr<TMoUnit> unit, bool updateAfterAdd) {
  if (!unit) return nullptr;
  std::unique_ptr<TMoUnit> twin = unit->ReleaseOwnedTwin();
  TMoUnit* first = AddToChart1(std::move(unit), updateAfterAdd);
  if (twin) AddToChart1(std::move(twin), updateAfterAdd);
  return first;
}

// ---- marks following their columns ------------------------------------------------------------

void TDocument::UpdateAttractedGraphicMoComponents(TMoUnit* unit) {
  // Only a drawable column takes marks. Pictures found in its list stay attached.
  if (!unit || !unit->IsCanBeDrawn()) return;
  TListOfGraphicMoComponents* attached = unit->AttractedGraphicMoComponents();
  if (!attached) return;
  // Marks leave the list; pictures keep the attachment they were stored with.
  for (int i = attached->Count() - 1; i >= 0; --i)
    if (auto* m = dynamic_cast<TMoMark*>(attached->Get(i))) m->AttachToMoUnit(nullptr);
  // Each column reaches h into the gaps on both sides. Example: column 100..1100 with gap 100
  // gives h=49, so a mark counts as inside when 52 ≤ middle ≤ 1149.
  const double h = DistanceBetweenMoUnits / 2.0 - 1;
  const TRealRect col = GetMoUnitRect(unit);
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  // The first not-deleted column also takes every mark to its left. The last list entry also takes
  // every mark to its right.
  const bool first = list.GetNotDeleted(0) == unit;
  const bool last = list.Count() > 0 && list.Last() == unit;
  for (int i = 0; i < MoMarks->Count(); ++i) {
    TMoMark* mark = MoMarks->Get(i);
    if (!mark->IsCanBeDrawn()) continue;
    const double m = mark->MiddleX();
    const bool inside = col.Left - h + 1 <= m && m <= col.Right + h;
    if (inside || (first && m <= col.Right + h) || (last && m >= col.Left - h + 1)) {
      // Attaching also stores the mark's fraction of this column's width, so it can follow later
      // layout changes.
      mark->AttachToMoUnit(unit);
      mark->SavePercentOfMoUnitParentWidth(col);
    }
  }
}

// Does nothing while loading. Otherwise it reattaches marks and stores, for every attached item
// including pictures, its fraction of its column's current rect.
void TDocument::SaveMarksPositionsDependFromMoUnits() {
  if (Loading) return;
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    if (!u->IsCanBeDrawn()) continue;
    UpdateAttractedGraphicMoComponents(u);
    const TRealRect col = GetMoUnitRect(i);
    TListOfGraphicMoComponents* attached = u->AttractedGraphicMoComponents();
    for (int k = 0; attached && k < attached->Count(); ++k) attached->Get(k)->SavePercentOfMoUnitParentWidth(col);
  }
}

namespace {

// The attached objects of a calculation take their positions from their fractions of its column.
// A mark whose position already gives its fraction for this very column stays where it is: the
// round trip fraction -> position -> fraction is not exact in binary, and re-deriving an
// unchanged column would make a saved and re-read document creep in the last bits.
void LoadAttachedPositions(TMoUnit& unit, const TRealRect& col) {
  TListOfGraphicMoComponents* attached = unit.AttractedGraphicMoComponents();
  for (int k = 0; attached && k < attached->Count(); ++k) {
    TGraphicMoComponent* item = attached->Get(k);
    if (auto* mark = dynamic_cast<TMoMark*>(item)) {
      const double w = col.Right - col.Left;
      // A zero-width column gives fraction 0.
      const double f = w != 0 ? (mark->Left() - col.Left) / w : 0;
      // Exact equality is intended: only a mark whose fraction would come out bit for bit the same
      // is left untouched.
      if (f == mark->PercentOfMoUnitParentWidth) continue;
    }
    item->LoadPositionFromPercentOfMoUnitParentWidth(col);
  }
}

}  // namespace

// Does nothing while loading. LoadFromOrbsFile calls it after clearing Loading, once the columns
// exist.
void TDocument::LoadMarksPositionsDependFromMoUnits() {
  if (Loading) return;
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    if (u->IsCanBeDrawn()) LoadAttachedPositions(*u, GetMoUnitRect(i));
  }
}

// ---- visibility, deletion, removal, order -----------------------------------------------------

void TDocument::SetVisible(TMoUnit* unit, bool value, bool createURASetVisibleMoUnit) {
  // An unknown unit gives index -1, which the overload ignores.
  SetVisible(IndexOf(unit), value, createURASetVisibleMoUnit);
}

// The other columns' marks are attached under the old layout, before the gaps change. After the
// change, every drawable column rebuilds its marks' positions from their fractions.
void TDocument::SetVisible(int index, bool value, bool createURASetVisibleMoUnit) {
  TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  if (index < 0 || index >= list.Count()) return;
  TMoUnit* unit = list.Get(index);
  // 1. The marks of the other columns are attached and keep their fractions.
  for (int i = 0; i < list.Count(); ++i)
    if (i != index && list.Get(i)->IsCanBeDrawn()) UpdateAttractedGraphicMoComponents(list.Get(i));
  // 2.
  const bool wasVisible = unit->GetVisible();
  // 3.
  if (!value && unit->IsCanBeDrawn()) {
    // Hiding drops the selected bar if it belongs to this unit, and moves the active unit to the
    // previous visible one. The unit's own marks are saved before it disappears.
    if (ActiveSer && ActiveSer->ParentMoUnit == unit) ActiveSer = nullptr;
    if (ActiveMoUnit() == unit) SetActiveMoUnit(WorkMo->GetPrevVisibleMoUnit(unit));
    UpdateAttractedGraphicMoComponents(unit);
  }
  // 4., 5.
  unit->SetVisible(value);
  // The undo entry is recorded only on a real change, and only when the caller asks for one.
  if (wasVisible != value && createURASetVisibleMoUnit)
    AddUndoRedoAction(TURASetVisibleMoUnit::CreateFromNowState(unit, this));
  // 6.
  CalcDistanceBetweenMoUnits();
  // 7., 8.
  if (value && !wasVisible && unit->IsCanBeDrawn()) LoadAttachedPositions(*unit, GetMoUnitRect(index));
  // The remaining columns move to the new gap width, keeping their marks' fractions.
  for (int i = 0; i < list.Count(); ++i)
    if (i != index && list.Get(i)->IsCanBeDrawn()) LoadAttachedPositions(*list.Get(i), GetMoUnitRect(i));
  // 9.
  ReCalcSeriesPositions();
  // The bars are placed first, then the scroll range is fitted to the new axis.
  Win().RecalcScroll(*this);
}

// An unknown unit gives index -1, which the overload ignores.
void TDocument::SetDeleted(TMoUnit* unit, bool value, bool doNotCheckForHaveAlphaBetaOrbitals) {
  SetDeleted(IndexOf(unit), value, doNotCheckForHaveAlphaBetaOrbitals);
}

// Follows the same save-change-reload order as SetVisible. Deleting one half of a UHF pair also
// deletes its partner, unless doNotCheckForHaveAlphaBetaOrbitals is true. The partner is handled
// with true, so the recursion stops after one step.
void TDocument::SetDeleted(int index, bool value, bool doNotCheckForHaveAlphaBetaOrbitals) {
  TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  if (index < 0 || index >= list.Count()) return;
  TMoUnit* unit = list.Get(index);
  // 1.
  if (ActiveMoUnit() == unit) {
    ActiveSer = nullptr;
    SetActiveMoUnit(WorkMo->GetPrevVisibleMoUnit(unit));
  }
  // 2.
  for (int i = 0; i < list.Count(); ++i)
    if (i != index && list.Get(i)->IsCanBeDrawn()) UpdateAttractedGraphicMoComponents(list.Get(i));
  // 3.
  const bool wasDeleted = unit->GetDeleted();
  // 4.
  if (value && !wasDeleted) {
    if (ActiveSer && ActiveSer->ParentMoUnit == unit) ActiveSer = nullptr;
    if (ActiveMoUnit() == unit) SetActiveMoUnit(WorkMo->GetPrevVisibleMoUnit(unit));
    UpdateAttractedGraphicMoComponents(unit);
    // An undo entry is made only for deletions marked with true, and never while a delete is being
    // replayed.
    if (doNotCheckForHaveAlphaBetaOrbitals && !FReplayingDelete)
      AddUndoRedoAction(TURADeleteMoUnit::CreateFromExisted(unit, this));
  }
  // 5.
  unit->SetDeleted(value);
  // The gap depends on the visible count, so it is recomputed right after the flag changes.
  CalcDistanceBetweenMoUnits();
  // 6., 7.
  if (!value && wasDeleted && unit->IsCanBeDrawn()) LoadAttachedPositions(*unit, GetMoUnitRect(index));
  // The other columns take their mark positions under the new gaps.
  for (int i = 0; i < list.Count(); ++i)
    if (i != index && list.Get(i)->IsCanBeDrawn()) LoadAttachedPositions(*list.Get(i), GetMoUnitRect(i));
  // 8.
  if (unit->IsUHF && !doNotCheckForHaveAlphaBetaOrbitals && unit->OtherSpinMoUnit &&
      IndexOf(unit->OtherSpinMoUnit) >= 0)
    SetDeleted(unit->OtherSpinMoUnit, value, true);
  // 9.
  ReCalcSeriesPositions();
  // Repaints the whole document without animation.
  Win().ShowAll(*this, true, false);
}

// Returns without change when VisibleCount(unit) is 0.
void TDocument::RemoveMoUnit(int index, bool urDeleteOnly) {
  TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  if (index < 0 || index >= list.Count()) return;
  TMoUnit* unit = list.Get(index);
  // Of the three outcomes below, only the middle one keeps the unit undeleted.
  if (list.VisibleCount(unit) == 0) return;  // the last visible calculation stays
  if (ActiveMoUnit() == unit) {
    ActiveSer = nullptr;
    SetActiveMoUnit(WorkMo->GetPrevVisibleMoUnit(unit));
  }
  // The partner counts only if it is still in the list.
  TMoUnit* other = unit->IsUHF && IndexOf(unit->OtherSpinMoUnit) >= 0 ? unit->OtherSpinMoUnit : nullptr;
  // With no partner, the unit is deleted without the partner check.
  if (!other) {
    SetDeleted(index, true, true);
  } else if (other->GetVisible() && !other->GetDeleted()) {
    SetVisible(index, false, true);
  } else {
    // Here the partner is hidden or deleted. Passing false lets SetDeleted delete it too, so it
    // stops being active first.
    if (ActiveMoUnit() == other) {
      ActiveSer = nullptr;
      SetActiveMoUnit(nullptr);
    }
    SetDeleted(index, true, false);
  }
}

void TDocument::ExchangeMoUnits(TMoUnit* unit1, TMoUnit* unit2) { ExchangeMoUnits(IndexOf(unit1), IndexOf(unit2)); }

// Every mark is detached and then reattached under the old order. The two swapped columns move
// their marks by the shift of their left edges. Every other column reloads its marks from their
// fractions. Out-of-range indexes do nothing.
void TDocument::ExchangeMoUnits(int index1, int index2) {
  TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  if (index1 < 0 || index1 >= list.Count() || index2 < 0 || index2 >= list.Count()) return;
  // 1. Every drawable mark is attached afresh.
  for (int i = 0; i < MoMarks->Count(); ++i)
    if (MoMarks->Get(i)->IsCanBeDrawn()) MoMarks->Get(i)->AttachToMoUnit(nullptr);
  for (int i = 0; i < list.Count(); ++i)
    if (list.Get(i)->IsCanBeDrawn()) UpdateAttractedGraphicMoComponents(list.Get(i));
  // 2.
  TMoUnit* unit1 = list.Get(index1);
  TMoUnit* unit2 = list.Get(index2);
  // Rects taken before and after the exchange give each column's shift. Example: widths 1000 and
  // 600 with gap 100. Before, the lefts are 0 and 1100. After the swap, the 600 column sits at 0
  // and the 1000 column at 700. Its marks move +700, and the other column's marks move -1100.
  const TRealRect old1 = GetMoUnitRect(unit1), old2 = GetMoUnitRect(unit2);
  list.Exchange(index1, index2);
  const TRealRect new1 = GetMoUnitRect(unit1), new2 = GetMoUnitRect(unit2);
  // 3. The marks of the two calculations move with their columns.
  auto move = [](TMoUnit* u, double dx) {
    TListOfGraphicMoComponents* attached = u->AttractedGraphicMoComponents();
    for (int k = 0; attached && k < attached->Count(); ++k)
      if (auto* m = dynamic_cast<TMoMark*>(attached->Get(k))) m->MoveByX(dx);
  };
  move(unit1, new1.Left - old1.Left);
  // Swapping an index with itself must not move the same marks twice.
  if (unit2 != unit1) move(unit2, new2.Left - old2.Left);
  // 4.
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    // Columns other than the two swapped ones take positions from their stored fractions.
    if (u != unit1 && u != unit2 && u->IsCanBeDrawn()) LoadAttachedPositions(*u, GetMoUnitRect(i));
  }
}

// ---- options ----------------------------------------------------------------------------------

void TDocument::ApplyOptions() {
  // Mark fractions are saved before the options change any widths. Levels are then regrouped, the
  // gap and axis are recomputed, and the marks are placed again. While loading, the save and
  // reload of marks are both skipped.
  TDocumentOptions& o = *FOptions;
  // 1.
  FileSaved = false;
  // Applying stays true until the layout work below is done.
  Applying = true;
  if (!Loading) SaveMarksPositionsDependFromMoUnits();
  // 2.
  Win().SetCaption(*this, o.GeneralOptions->Name);
  Win().SetClientSize(*this, o.GeneralOptions->Widt, o.GeneralOptions->Heigh, o.GeneralOptions->ShowHeaders);
  // 3.
  Title->Render();
  Foot->Render();
  Title->SetVisible(o.TitleFootOptions->Title->Visible);
  Foot->SetVisible(o.TitleFootOptions->Foot->Visible);
  // 4. The margins (the same as the texts set).
  Title->Update();
  // 5., 6.
  TMoChartLook& look = MoChartLook;
  look.Color = o.PanelOptions->ClearColor;
  // Kind 1 selects the gradient.
  look.Gradient = o.PanelOptions->KindOfPanelColor == 1;
  look.GradientStart = o.PanelOptions->GradientStartColor;
  look.GradientEnd = o.PanelOptions->GradientEndColor;
  look.BackWallFrame = o.PanelOptions->UseBorder;
  const TAxisOptions& a = *o.AxisOptions;
  look.AxisTitle = a.TitleText;
  look.AxisTitleAngle = a.TitleAngle;
  look.AxisTitleFont = a.TitleFont;
  look.AxisLabelsFont = a.LabelsFont;
  look.AxisWidth = a.AxisWidth;
  look.AxisColor = a.AxisColor;
  look.TickLength = a.TickLength;
  look.TickWidth = a.TickWidth;
  look.TickColor = a.TickColor;
  look.TickMinorLength = a.TickMinorLength;
  look.TickMinorWidth = a.TickMinorWidth;
  look.TickMinorColor = a.TickMinorColor;
  // 7. Levels of every calculation.
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    // Regrouping levels with the new accuracy can change the degeneracy, and so the column widths
    // from GetSize.
    u->Appear = o.MoOptions->MOAppearence;
    u->AccuracyInOptMoList = o.MoOptions->Accuracy;
    u->UseErrorInOptMoList = o.MoOptions->UseAccuracy;
    if (TOptimizedMOList* levels = u->OptMoLst()) {
      levels->Clear();
      levels->Form(u->MoList(), u->UseErrorInOptMoList, u->AccuracyInOptMoList);
    }
  }
  // 8.
  CalcDistanceBetweenMoUnits();
  // The axis is set before the marks are reloaded against it.
  MoGeometry().SetMinMax(TAxisSide::Bottom, -DistanceBetweenMoUnits, GetSumSize());
  // 9.
  if (!Loading) LoadMarksPositionsDependFromMoUnits();
  // 10.
  UpdateMosColor();
  ReCalcSeriesPositions();
  // 11.
  Applying = false;
  if (Host) Host->UpdateToolWinds(*this, true);
  // 12.
  TitleSpectr->Render();
  FootSpectr->Render();
  // 13.
  Win().RepaintChart(*this);
  // 14.
  FZoomMax = LayoutRound(WorkMo->GlobalVisibleDeltaE() / 0.1);
  // 15.
  Win().UpdateHeaders(*this);
}

void TDocument::UpdateMosColor() {
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TMoSerieses* bars = list.Get(i)->ListOfMoSeries();
    for (int k = 0; bars && k < bars->Count(); ++k) {
      TMoSeries* bar = bars->Get(k);
      // Each bar is coloured as occupied or virtual.
      bar->SetColor(bar->IsOccupied() ? FOptions->MoOptions->OccOrbsColor : FOptions->MoOptions->VirtOrbsColor);
    }
  }
}

double TDocument::GetMaxDocumentEforChart() const {
  // Adds a margin of a tenth of the visible span above the highest energy.
  return WorkMo->GlobalMaxVisMoEnergy() + 0.1 * WorkMo->GlobalVisibleDeltaE();
}

double TDocument::GetMinDocumentEforChart() const {
  // Adds a margin of a tenth of the visible span below the lowest energy.
  return WorkMo->GlobalMinVisMoEnergy() - 0.1 * WorkMo->GlobalVisibleDeltaE();
}

namespace {
// The widest range of the spectrum axis in each unit: [-80, 50] eV expressed in it.
double ClampSpectrumLimit(int unit, double v) {
  // Any other unit passes through unchanged. Wavelength in nm is only kept non-negative and
  // bounded.
  switch (unit) {
    case euNm: return std::clamp(v, 0.0, 1e9);
    case euEV: return std::clamp(v, -80.0, 50.0);
    case euCm: return std::clamp(v, -645243.576, 403277.235);
    case euHartree: return std::clamp(v, -2.9399457740523992, 1.8374661087827495);
    default: return v;
  }
}
}  // namespace

double TDocument::GetMaxDocumentWaveLengthforChart() const {
  const int u = SpectrEnergyUnit();
  // Adds a margin of 0.8 of the wavelength span, then clamps.
  return ClampSpectrumLimit(u, WorkMo->GlobalMaxWaveLength(u) + 0.8 * WorkMo->GlobalDeltaWaveLength(u));
}

double TDocument::GetMinDocumentWaveLengthforChart() const {
  const int u = SpectrEnergyUnit();
  return ClampSpectrumLimit(u, WorkMo->GlobalMinWaveLength(u) - 0.8 * WorkMo->GlobalDeltaWaveLength(u));
}

double TDocument::GetSpectrMinDeltaE() const {
  const int u = SpectrEnergyUnit();
  // The smallest span of the spectrum axis: 1 nm, or 0.1 eV expressed in the current unit.
  return u == euNm ? 1.0 : ConvertEnergy(euEV, u, 0.1);
}

void TDocument::UpdateMinMaxSpectrumWaveLength() {
  // Skipped while loading, so the limits read from the file are kept.
  if (Loading) return;
  TSpectrumDiagramOptions& s = *FOptions->SpectrumDiagramOption;
  s.MaxWaveLeng = GetMaxDocumentWaveLengthforChart();
  s.MinWaveLeng = GetMinDocumentWaveLengthforChart();
}

int TDocument::SpectrEnergyUnit() const { return FOptions->SpectrumDiagramOption->SpectrEnergyUnit; }

bool TDocument::SpectrAxisRange(double& min, double& max) const {
  // Takes the range host first, then the chart geometry. Returns false if neither exists, and
  // leaves min and max untouched.
  if (SpectrRangeHost) {
    min = SpectrRangeHost->AxisMinimum();
    max = SpectrRangeHost->AxisMaximum();
    return true;
  }
  if (const TChartGeometry* g = SpectrGeometry()) {
    min = g->Axis(TAxisSide::Bottom).Minimum;
    max = g->Axis(TAxisSide::Bottom).Maximum;
    return true;
  }
  return false;
}

void TDocument::SetSpectrEnergyUnit(int unit) {
  // 1.
  const int old = SpectrEnergyUnit();
  // The new unit is stored before the bands are moved into it.
  FOptions->SpectrumDiagramOption->SpectrEnergyUnit = unit;
  // 2.
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TWorkExS* w = list.Get(i)->WorkExS();
    if (!w || !w->CalculatedSpectrs) continue;
    for (int k = 0; k < w->CalculatedSpectrs->Count(); ++k) {
      TSpectrBands* bands = w->CalculatedSpectrs->Get(k)->SpectrBands.get();
      for (int b = 0; bands && b < bands->Count(); ++b) bands->Get(b)->UpdatePosition(unit);
    }
  }
  // 3., 4.
  double a = 0, b = 0;
  // With no axis to read, only the bands change.
  if (!SpectrAxisRange(a, b)) return;
  const double na = ConvertEnergy(old, unit, a), nb = ConvertEnergy(old, unit, b);
  // The converted ends are sorted, because a unit conversion may reverse their order.
  const double lo = std::min(na, nb), hi = std::max(na, nb);
  // The window animates in one step and refits its scroll. Otherwise the range host gets the new
  // range. Otherwise the geometry is set directly.
  if (SpectrWindow) {
    SpectrWindow->SetMinMaxAnim(*this, a, b, lo, hi, 1, false);
    SpectrWindow->RecalcScroll(*this);
  } else if (SpectrRangeHost) {
    SpectrRangeHost->SetMinMaxAnim(a, b, lo, hi, 1, false);
  } else if (TChartGeometry* g = SpectrGeometry()) {
    g->SetMinMax(TAxisSide::Bottom, lo, hi);
  }
}

void TDocument::CheckContributionType() {
  // Only type 1 is checked. It falls back to 0 as soon as any drawable calculation has no overlap
  // matrix.
  if (FContributionType != 1) return;
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    const TMoUnit* u = list.Get(i);
    // A beta calculation answers with the matrix of its alpha calculation.
    if (u->IsCanBeDrawn() && !u->OverlapMatrix()) {
      FContributionType = 0;
      return;
    }
  }
}

int TDocument::ContributionType() {
  // Checks first, so the type returned is always one the current calculations can support.
  CheckContributionType();
  return FContributionType;
}

void TDocument::SetContributionType(int value) {
  // Setting 1 may be turned back to 0 at once.
  FContributionType = value;
  CheckContributionType();
}

void TDocument::SetISEditingSpectr(bool value) {
  // 1.
  const bool effective = value && SpectrWindow && SpectrWindow->IsAdvancedPageActive();
  if (effective == FISEditingSpectr) return;
  if (effective) {
    // 2.
    Win().StopEditing(*this);
    // Turning on ends any edit on the MO chart.
    Win().RepaintChart(*this);
  } else if (SpectrWindow && SpectrWindow->ShowsDocument(*this)) {
    // 3.
    SpectrWindow->StopEditing(*this);
    // Turning off ends the spectrum edit, but only when the spectrum window shows this document.
    SpectrWindow->RepaintChart(*this);
  }
  // 4.
  FISEditingSpectr = effective;
  // The active editing action follows: 1 while spectrum editing, otherwise 0.
  SetActiveEditingAction(effective ? 1 : 0);
  if (Host) Host->UpdateConnectorsBar(*this);
}

void TDocument::SetActiveEditingAction(int value) { FActiveEditingAction = value; }

int TDocument::OptimAnimSteps() const {
  const TGeneralOptions& g = *FOptions->GeneralOptions;
  // One step means no animation. This happens when zoom animation is off or MOApp is not 0.
  if (!g.ZoomAnimate || MOApp != 0) return 1;
  return g.ZoomCountAnimSteps;
}

void TDocument::ShowAll(bool animate) { Win().ShowAll(*this, animate, false); }

}  // namespace zt
