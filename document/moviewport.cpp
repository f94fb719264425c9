/*
 * Keeps the MO diagram's energy axis, the scrollable extent and the scroll position consistent.
 * Every request converges on SetScroll, and SetScroll ends in SetMinMaxAnim. SetScroll computes
 * the extent from the visible levels and marks, sets position_ from where the target window sits
 * inside that extent, and optionally records one undo step. SetMinMaxAnim then walks the left axis
 * to the target, saving mark positions before each step and restoring them after it. Marks, the
 * active series and options are all read from the shared TDocument, so they must be set before any
 * request is made.
 */
#include "document/moviewport.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"
#include "present/colors.h"
#include "present/documentoptions.h"
#include "present/options.h"

namespace zt {

namespace {

// Energies beyond this are the "no level" sentinels of the calculation model (or garbage).
constexpr double kEnergyLimit = 1e9;

// Rejects NaN, infinities and magnitudes of 1e9 or more. This is also how the ±1e11 "no marks"
// values from MarksTop and MarksBottom count as absent.
bool Sane(double v) { return std::isfinite(v) && std::fabs(v) < kEnergyLimit; }

// A scroll position from a real, half to even; positions far outside the bar saturate.
int ScrollRound(double v) {
  // NaN fails both comparisons and gives 0.
  if (!std::isfinite(v)) return v > 0 ? 1000000 : (v < 0 ? -1000000 : 0);
  // Clamping first keeps the integer conversion in range.
  return RoundToInt(std::clamp(v, -1e6, 1e6));
}

}  // namespace

void SetupMoChart(TChartGeometry& geometry, TChartStyle& style) {
  geometry.MarginLeft = 4;
  geometry.MarginRight = 20;
  geometry.MarginTop = 60;
  geometry.Axis(TAxisSide::Left).Visible = true;
  geometry.Axis(TAxisSide::Bottom).Visible = false;
  geometry.Axis(TAxisSide::Top).Visible = false;
  geometry.Axis(TAxisSide::Right).Visible = false;
  style.Color = clWhite;
  TChartAxisStyle& left = style.Axis(TAxisSide::Left);
  left.Title = "Energy (eV)";
  left.LabelFormat = "#,#####0.####  ";
  left.Grid.Visible = false;
  left.MinorGrid.Visible = false;
  left.Ticking.MinorTickCount = 4;
  style.Axis(TAxisSide::Bottom).Grid.Visible = false;
  style.Axis(TAxisSide::Bottom).MinorGrid.Visible = false;
}

MoViewport::MoViewport(TDocument& document, ISleeper* sleeper, IMoViewportWindow* window)
    : document_(document), sleeper_(sleeper), window_(window) {}

TChartGeometry& MoViewport::Geometry() const { return document_.MoGeometry(); }

double MoViewport::AxisMinimum() const { return Geometry().Axis(TAxisSide::Left).Minimum; }
double MoViewport::AxisMaximum() const { return Geometry().Axis(TAxisSide::Left).Maximum; }

void MoViewport::Repaint() {
  if (window_) window_->Repaint();
}

bool MoViewport::ZoomAnimate() const {
  const TDocumentOptions* o = document_.Options();
  return o && o->GeneralOptions && o->GeneralOptions->ZoomAnimate;
}

int MoViewport::ZoomCountAnimSteps() const {
  const TDocumentOptions* o = document_.Options();
  return o && o->GeneralOptions ? std::max(1, static_cast<int>(o->GeneralOptions->ZoomCountAnimSteps)) : 1;
}

// With no marks, both ends return values beyond kEnergyLimit, so callers that test them with Sane
// ignore them.
double MoViewport::MarksTop() const { return document_.MoMarks ? document_.MoMarks->GetMaxVisibleTop() : -1e11; }
double MoViewport::MarksBottom() const { return document_.MoMarks ? document_.MoMarks->GetMinVisibleBottom() : 1e11; }

void MoViewport::SetMinMaxAnim(double min1, double max1, double min2, double max2, int numSteps, bool needRepaint) {
  // A non-finite target does nothing. A non-finite start collapses to the target, so the animation
  // becomes a series of jumps to the same place.
  if (!std::isfinite(min2) || !std::isfinite(max2)) return;
  if (!std::isfinite(min1) || !std::isfinite(max1)) {
    min1 = min2;
    max1 = max2;
  }
  const int n = std::max(1, numSteps);
  const TDocumentOptions* o = document_.Options();
  // Series positions are recalculated per step only when MOAppearence is 0.
  const bool constantSize = o && o->MoOptions && o->MoOptions->MOAppearence == 0;
  for (int i = 1; i <= n; ++i) {
    if (sleeper_) sleeper_->Sleep(kAnimationPause);
    // Mark positions are saved before the axis changes and restored after it, so marks held in MO
    // units stay on their energies. Swapping the order would let them drift with the pixels.
    document_.SaveMarksPositionsDependFromMoUnits();
    // Linear interpolation, for example min1 0, min2 10, n 4 gives 2.5, 5, 7.5, 10. The last step
    // uses the target itself, so rounding cannot leave it short.
    const double lo = i == n ? min2 : min1 + i * (min2 - min1) / n;
    const double hi = i == n ? max2 : max1 + i * (max2 - max1) / n;
    Geometry().SetMinMax(TAxisSide::Left, lo, hi);
    if (constantSize) document_.ReCalcSeriesPositions();
    document_.LoadMarksPositionsDependFromMoUnits();
    if (needRepaint) Repaint();
  }
}

bool MoViewport::Extent(double span, double& bottom, double& top) const {
  const TWorkMo* work = document_.WorkMo.get();
  if (!work) return false;
  const double gMax = work->GlobalMaxVisMoEnergy(), gMin = work->GlobalMinVisMoEnergy();
  const double dE = work->GlobalVisibleDeltaE();
  const double mTop = MarksTop(), mBottom = MarksBottom();
  const bool levels = Sane(gMax) && Sane(gMin) && Sane(dE);
  const bool marks = Sane(mTop) && Sane(mBottom);
  if (!levels && !marks) return false;
  // Example: levels from -15 to 5 with dE 20 and span 4 give widen 0.4, so the extent is [-15.4,
  // 5.4].
  const double widen = 0.1 * std::min(dE, std::fabs(span));
  top = levels ? gMax + (std::isfinite(widen) ? widen : 0) : mTop;
  bottom = levels ? gMin - (std::isfinite(widen) ? widen : 0) : mBottom;
  // Marks can only enlarge the extent, never shrink it.
  if (marks) {
    top = std::max(top, mTop);
    bottom = std::min(bottom, mBottom);
  }
  return true;
}

int MoViewport::ScrollBarPosition() const { return std::clamp(position_, 0, kScrollMax); }

void MoViewport::SetScrollPosition(int position) {
  position_ = position;
  if (window_) window_->ScrollPositionChanged(ScrollBarPosition());
}

void MoViewport::Record(double fMin, double fMax, double lMin, double lMax) {
  if (!document_.UndoRedoActionListMO) return;
  document_.AddUndoRedoActionTo(*document_.UndoRedoActionListMO, false,
                                std::make_unique<TURASetMinMax>(&document_, fMin, fMax, lMin, lMax));
}

int MoViewport::SetScroll(double min1, double max1, double min2, double max2, bool useAnim, int numSteps,
                          bool isUndoRedo) {
  if (!std::isfinite(min2) || !std::isfinite(max2)) return position_;
  const double s = max2 - min2;
  double bottom = 0, top = 0;
  if (!Extent(s, bottom, top)) {
    // Nothing to scroll over: the window is taken as asked.
    if (isUndoRedo && (min1 != min2 || max1 != max2)) Record(min1, max1, min2, max2);
    SetMinMaxAnim(min1, max1, min2, max2, useAnim ? numSteps : 1, useAnim);
    return position_;
  }
  const double e = top - bottom;
  // For a positive span, g is positive exactly when the extent is larger than the span. For
  // example, e 20.8 and s 4 give 104.16 - 4 > 0, while s 25 gives a negative g. A near-zero span
  // uses e - s instead, which avoids dividing by it.
  const double g = std::fabs(s) < 1e-12 ? e - s : e * e / s - s;
  if (g > 0) {
    // Position is the distance from the extent's top to the window's top over the room left to
    // scroll. Example: top 5.4, e 20.8, window [-5, -1]: (5.4 + 1) / 16.8 × 1000 = 381.
    SetScrollPosition(std::fabs(e - s) < 1e-300 ? 0 : ScrollRound((top - max2) / (e - s) * kScrollMax));
    if (isUndoRedo && (min1 != min2 || max1 != max2)) Record(min1, max1, min2, max2);
    SetMinMaxAnim(min1, max1, min2, max2, useAnim ? numSteps : 1, useAnim);
  } else {
    SetScrollPosition(0);
    const double curMin = AxisMinimum(), curMax = AxisMaximum();
    if (isUndoRedo && (curMin != bottom || curMax != top)) Record(curMin, curMax, bottom, top);
    SetMinMaxAnim(curMin, curMax, bottom, top, useAnim ? numSteps : 1, useAnim);
  }
  return position_;
}

// Places a window of span s by a fraction of the room to scroll. Example: extent [-15.4, 5.4], s
// 4, factor 0.5: newTop = 5.4 - 0.5 × 16.8 = -3, newBottom = -7.
int MoViewport::SetScroll(double scrollPosFactor, double zcFactor, bool useAnim, int numSteps, bool isUndoRedo) {
  const double curMin = AxisMinimum(), curMax = AxisMaximum();
  const double s = (curMax - curMin) * zcFactor;
  double bottom = 0, top = 0;
  if (!std::isfinite(s) || !Extent(s, bottom, top)) return position_;
  const double e = top - bottom;
  const double g = std::fabs(s) < 1e-12 ? e - s : e * e / s - s;
  // When the window is not smaller than the extent, the whole extent is shown and position_ is
  // left as it was.
  double newTop = top, newBottom = bottom;
  if (g > 0) {
    SetScrollPosition(ScrollRound(scrollPosFactor * kScrollMax));
    newTop = top - scrollPosFactor * (e - s);
    newBottom = newTop - s;
  }
  if (isUndoRedo && (newBottom != curMin || newTop != curMax)) Record(curMin, curMax, newBottom, newTop);
  // Unlike the other overload, this one repaints even without animation.
  SetMinMaxAnim(curMin, curMax, newBottom, newTop, useAnim ? numSteps : 1, true);
  return position_;
}

int MoViewport::RecalcScroll() {
  const double lo = AxisMinimum(), hi = AxisMaximum();
  // Passing the current limits as both start and target re-derives position_ and re-clamps the
  // window without recording anything.
  return SetScroll(lo, hi, lo, hi, false, 1, false);
}

int MoViewport::MovePage(double part) {
  const double lo = AxisMinimum(), hi = AxisMaximum();
  const double span = hi - lo;
  // Example: span 4 and part 0.125 move both ends up by 0.5 eV.
  double newLo = lo + part * span, newHi = hi + part * span;
  const double docLo = document_.GetMinDocumentEforChart(), docHi = document_.GetMaxDocumentEforChart();
  if (Sane(docLo) && newLo < docLo) {
    newLo = docLo;
    newHi = docLo + span;
  }
  // The upper bound is checked second, so when the window is wider than the document it wins.
  if (Sane(docHi) && newHi > docHi) {
    newHi = docHi;
    newLo = docHi - span;
  }
  if (!std::isfinite(newLo) || !std::isfinite(newHi)) return position_;
  SetMinMaxAnim(lo, hi, newLo, newHi, 1, false);
  // MovePage sets the axis directly, so the scroll position is recomputed afterwards.
  return RecalcScroll();
}

void MoViewport::ShowAll(bool useAnim, bool isUndoRedo) {
  double lo = document_.GetMinDocumentEforChart(), hi = document_.GetMaxDocumentEforChart();
  const double mBottom = MarksBottom(), mTop = MarksTop();
  // Marks widen the document's range and take its place when it is not sane.
  if (Sane(mBottom)) lo = Sane(lo) ? std::min(lo, mBottom) : mBottom;
  if (Sane(mTop)) hi = Sane(hi) ? std::max(hi, mTop) : mTop;
  if (!Sane(lo) || !Sane(hi)) return;
  // Animates only when the caller asks and the zoom-animation option is on.
  const bool anim = useAnim && ZoomAnimate();
  SetScroll(AxisMinimum(), AxisMaximum(), lo, hi, anim, anim ? ZoomCountAnimSteps() : 1, isUndoRedo);
}

void MoViewport::Show55() {
  TMoUnit* unit = document_.ActiveMoUnit();
  if (!unit || !unit->MoList()) return;
  const TMOList& list = *unit->MoList();
  const int count = list.Count();
  if (count <= 0) return;
  // n counts the non-virtual orbitals. The window runs from list entry n - 26 to n + 24, both
  // clamped to the list. Example: 100 orbitals with n 40 give entries 14 and 64.
  const int n = std::max(0, unit->CountOfNonVirtMO());
  const int upper = std::clamp(std::min(count - 1, n + 24), 0, count - 1);
  const int lower = std::clamp(n - 26, 0, count - 1);
  double hi = list.Get(upper)->Energy, lo = list.Get(lower)->Energy;
  double docHi = document_.GetMaxDocumentEforChart(), docLo = document_.GetMinDocumentEforChart();
  const double mTop = MarksTop(), mBottom = MarksBottom();
  // The document bounds, widened by the marks, limit the window so it never reaches past the
  // diagram.
  if (Sane(mTop)) docHi = std::max(docHi, mTop);
  if (Sane(mBottom)) docLo = std::min(docLo, mBottom);
  if (Sane(docHi) && docHi < hi) hi = docHi;
  if (Sane(docLo) && docLo > lo) lo = docLo;
  if (!Sane(lo) || !Sane(hi)) return;
  SetScroll(AxisMinimum(), AxisMaximum(), lo, hi, true, 10, false);
}

void MoViewport::Zoom(double zcFactor) {
  if (!std::isfinite(zcFactor) || zcFactor <= 0) return;
  // The clamped bar position fixes where the zoomed window is placed inside the new extent.
  const double factorPos = ScrollBarPosition() / static_cast<double>(kScrollMax);
  const int steps = ZoomAnimate() ? ZoomCountAnimSteps() : 1;
  const double d = AxisMaximum() - AxisMinimum();
  const double zoomMax = document_.ZoomMax();
  if (std::fabs(d) > 0 && std::isfinite(d)) {
    // The ZoomMax cap is applied first and the 0.1 eV floor last, so the floor wins. Example: span
    // 2 and factor 0.01 would give 0.02, so the factor becomes 0.05.
    if (zoomMax > 0 && d * zcFactor > zoomMax) zcFactor = zoomMax / d;
    if (d * zcFactor < kMinSpan) zcFactor = kMinSpan / d;
  }
  // Recorded for undo. Animation only happens when more than one step is configured.
  SetScroll(factorPos, zcFactor, steps > 1, steps, true);
  if (document_.ActiveSer) DoThatMoVisible(document_.ActiveSer->ParentMo);
}

double MoViewport::CalcZoomCoef() const {
  const double d = AxisMaximum() - AxisMinimum();
  const TWorkMo* work = document_.WorkMo.get();
  if (!work || !(std::fabs(d) > 0)) return 1;
  // Example: levels spanning 20 eV in a 4 eV window give (20 + 0.8) / 4 = 5.2.
  const double r = ((work->GlobalMaxVisMoEnergy() + 0.1 * d) - (work->GlobalMinVisMoEnergy() - 0.1 * d)) / d;
  return Sane(r) && r != 0 ? r : 1;
}

void MoViewport::DoThatMoVisible(const TCustomOrbital* mo) {
  if (mo && Sane(mo->Energy)) {
    const double e = mo->Energy;
    const double lo = AxisMinimum(), hi = AxisMaximum();
    // Example: dE 20 with coefficient 5.2 gives a margin of about 0.15 eV, so the margin shrinks
    // as the view zooms in.
    const double margin = 0.04 * document_.WorkMo->GlobalVisibleDeltaE() / CalcZoomCoef();
    const int steps = document_.OptimAnimSteps();
    // The window shifts just far enough to put the level one margin inside its edge. Its span
    // stays the same.
    if (e < lo) {
      const double shift = lo - e + margin;
      SetScroll(lo, hi, lo - shift, hi - shift, true, steps, false);
    } else if (e > hi) {
      const double shift = e - hi + margin;
      SetScroll(lo, hi, lo + shift, hi + shift, true, steps, false);
    }
  }
  // Runs even when nothing scrolled or mo is null.
  if (window_) window_->UpdateMarkEditorPosition();
}

void MoViewport::ScrollBarEvent(ScrollCode code, int position) {
  switch (code) {
    // Positive parts move toward higher energies, so LineUp and PageUp show higher levels.
    case ScrollCode::LineUp: MovePage(0.125); break;
    case ScrollCode::LineDown: MovePage(-0.125); break;
    case ScrollCode::PageUp: MovePage(0.875); break;
    case ScrollCode::PageDown: MovePage(-0.875); break;
    case ScrollCode::Thumb:
      // A factor of 1.0 keeps the current span, so the thumb only places the window.
      SetScroll(std::clamp(position, 0, kScrollMax) / static_cast<double>(kScrollMax), 1.0, false, 1, false);
      break;
    case ScrollCode::Other: break;
  }
}

void MoViewport::UpdateSer() {
  const TListOfMoUnit* list = document_.WorkMo ? document_.WorkMo->ListOfMoUnit() : nullptr;
  for (int i = 0; list && i < list->Count(); ++i) {
    TMoUnit* u = list->Get(i);
    if (!u->IsCanBeDrawn() || !u->ListOfMoSeries()) continue;
    const int n = u->MoList() ? u->MoList()->Count() : 0;
    TMoSerieses& bars = *u->ListOfMoSeries();
    // Bars beyond the calculation's orbital count are hidden. Bar index k is 0-based, hence k + 1.
    for (int k = 0; k < bars.Count(); ++k) bars.Get(k)->SetVisible(k + 1 <= n);
  }
}

void MoViewport::ReSetActiveSer(TMoSeries* prev, TMoSeries* next) {
  const TDocumentOptions* o = document_.Options();
  if (!o || !o->MoOptions) return;
  // The normal colour is chosen from the series' occupancy.
  if (prev) prev->SetColor(prev->IsOccupied() ? o->MoOptions->OccOrbsColor : o->MoOptions->VirtOrbsColor);
  // Darkens the series' current colour, so activating the same series twice darkens it twice.
  if (next) next->SetColor(DarkenColor(next->Color(), 40));
}

}  // namespace zt
