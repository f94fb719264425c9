/*
 * Keeps the energy axis of the spectrum chart and the scroll bar in step with each other and with
 * the document's span. Every navigation command (zoom, scroll bar, wheel, dragging a range,
 * jumping to a state, showing all) works out a target range in the display unit. The command then
 * goes through SetEnergyRange or ScrollRange, which set scroll_, optionally record an undo step
 * through the host, and hand the range to SetMinMaxAnim. SetMinMaxAnim stores the target in the
 * document's options first and then steps the axis toward it. scroll_ maps the window's place in
 * the document span onto 0..10000. BeforeDraw and SetBasicChartData copy the options into the
 * style and geometry before each paint; SetBasicChartData also re-applies the stored range and
 * recomputes the margins.
 */
#include "document/spectrumviewport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/energy.h"
#include "core/format.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "present/chartitems.h"
#include "present/colors.h"
#include "present/paintmath.h"
#include "present/spectrumoptions.h"

namespace zt {

namespace {

// The two factors are reciprocal, so a zoom in followed by a zoom out restores the width, unless a
// clamp in ZoomBy intervened.
constexpr double kZoomInFactor = 0.7692307692307693;  // 1 / 1.3
constexpr double kZoomOutFactor = 1.3;
// The scroll bar's full range when zoomed in; Position / Max is the fraction that ScrollRange
// uses.
constexpr int kScrollMax = 10000;
constexpr TColor kSilver = 0x00C0C0C0;

bool Finite(double v) { return std::isfinite(v); }

// Null when there is no active calculation or it has no excited-state data.
TExcitedState* ActiveState(SpectrumHost& host) {
  TMoUnit* u = host.ActiveMoUnit();
  return u && u->WorkExS() ? u->WorkExS()->ActiveExcitedState() : nullptr;
}

// A missing or hidden text takes no space, and a negative height counts as 0.
int TextHeight(const TSimpleChartText* text) { return text && text->GetVisible() ? std::max(text->Height(), 0) : 0; }

}  // namespace

// The chart's defaults before any document is bound: only the left and bottom axes are shown, and
// the left axis runs 0..1.
void SetupSpectrumChart(TChartGeometry& geometry, TChartStyle& style) {
  geometry.MarginLeft = 4;
  geometry.MarginRight = 20;
  geometry.MarginTop = 70;
  geometry.MarginBottom = 4;
  geometry.Axis(TAxisSide::Top).Visible = false;
  geometry.Axis(TAxisSide::Right).Visible = false;
  geometry.Axis(TAxisSide::Left).Visible = true;
  geometry.Axis(TAxisSide::Bottom).Visible = true;
  geometry.SetMinMax(TAxisSide::Left, 0, 1);

  style.Color = clWhite;
  style.Gradient = false;
  TChartAxisStyle& left = style.Axis(TAxisSide::Left);
  left.LabelFormat = "#,##0.######";
  left.MinorGrid = TChartPen{false, kSilver, 1, 1};  // dashed; shown with the horizontal grid
  left.Ticking.MinorTickCount = 4;
  TChartAxisStyle& right = style.Axis(TAxisSide::Right);
  right.LabelFormat = "#,##0.0###";
  right.Grid.Visible = false;
  right.MinorGrid.Visible = false;
}

SpectrumViewport::SpectrumViewport(SpectrumHost& host, TChartGeometry& geometry, TChartStyle& style)
    : host_(host), geometry_(geometry), style_(style), model_(host) {}

// Null whenever no document is bound, whatever the host would return for the options.
TSpectrumDiagramOptions* SpectrumViewport::Options() const { return host_.HasDocument() ? host_.SpectrumOptions() : nullptr; }

// ---- coordinates --------------------------------------------------------------------------------

int SpectrumViewport::EnergyToScreenX(double energyEV) const {
  return geometry_.ValueToPixel(TAxisSide::Bottom, ConvertEnergy(euEV, Unit(), energyEV));
}

int SpectrumViewport::ValueToScreenY(double value) const { return geometry_.ValueToPixel(TAxisSide::Left, value); }

double SpectrumViewport::ScreenXToEnergy(int x) const {
  return ConvertEnergy(Unit(), euEV, geometry_.PixelToValue(TAxisSide::Bottom, x));
}

double SpectrumViewport::ScreenYToValue(int y) const { return geometry_.PixelToValue(TAxisSide::Left, y); }

// ---- the range ----------------------------------------------------------------------------------

double SpectrumViewport::AxisMinimum() const { return geometry_.Axis(TAxisSide::Bottom).Minimum; }
double SpectrumViewport::AxisMaximum() const { return geometry_.Axis(TAxisSide::Bottom).Maximum; }

// The document's setting takes precedence; the geometry's flag applies only without options.
bool SpectrumViewport::Inverted() const {
  const TSpectrumDiagramOptions* o = Options();
  return o ? o->BottomAxis->Inverted : geometry_.Axis(TAxisSide::Bottom).Inverted;
}

// Falls back to 1 nm, or to the width of 0.1 eV in the other units, when the host's width is not a
// positive finite number.
double SpectrumViewport::MinVisibleWidth() const {
  const double w = host_.MinVisibleWidth();
  if (Finite(w) && w > 0) return w;
  return Unit() == euNm ? 1.0 : ConvertEnergy(euEV, Unit(), 0.1);
}

// The span comes from the host first. If that is not finite, the stored range of the options is
// used when finite and of non-zero width, and otherwise 1..10 eV converted to the display unit.
void SpectrumViewport::DocSpan(double& lo, double& hi) const {
  lo = host_.DocumentMinWaveLength();
  hi = host_.DocumentMaxWaveLength();
  if (!Finite(lo) || !Finite(hi)) {
    const TSpectrumDiagramOptions* o = Options();
    if (o && Finite(o->MinWaveLeng) && Finite(o->MaxWaveLeng) && o->MinWaveLeng != o->MaxWaveLeng) {
      lo = o->MinWaveLeng;
      hi = o->MaxWaveLeng;
    } else {
      lo = ConvertEnergy(euEV, Unit(), 1.0);
      hi = ConvertEnergy(euEV, Unit(), 10.0);
    }
  }
  // Needed after the 1..10 eV fallback in nm, where the 1 eV end is the longer wavelength.
  if (lo > hi) std::swap(lo, hi);
  // A span narrower than the least visible width (a single state, say) is widened about its
  // middle: navigation would otherwise set an axis without width.
  const double minW = MinVisibleWidth();
  if (hi - lo < minW) {
    // In nm, a span of 300..300 with a least width of 1 becomes 299.5..300.5. A span at 0.2 would
    // reach -0.3, so it is moved to 0..1 instead.
    const double mid = lo / 2 + hi / 2;
    lo = mid - minW / 2;
    hi = mid + minW / 2;
    if (Unit() == euNm && lo < 0) {
      lo = 0;
      hi = minW;
    }
  }
}

// DocLo and DocHi each recompute the whole span. Callers that need both use DocSpan once.
double SpectrumViewport::DocLo() const {
  double lo, hi;
  DocSpan(lo, hi);
  return lo;
}

double SpectrumViewport::DocHi() const {
  double lo, hi;
  DocSpan(lo, hi);
  return hi;
}

void SpectrumViewport::SetScrollChanges(double w, double docW) {
  // A window covering 35 % of the span gives a small change of Round(500) = 500 and a large change
  // of Round(1166.7) = 1167.
  scroll_.SmallChange = RoundToInt(w / docW * kScrollMax / 7);
  scroll_.LargeChange = RoundToInt(w / docW * kScrollMax / 3);
}

// A range that has not changed is not recorded, so no empty undo steps arise.
void SpectrumViewport::Record(double oldMin, double oldMax, double newMin, double newMax) {
  if (oldMin != newMin || oldMax != newMax) host_.RecordRangeChange(oldMin, oldMax, newMin, newMax);
}

// The options receive the target before the first step, so the stored range is already final while
// the animation runs.
void SpectrumViewport::SetMinMaxAnim(double min1, double max1, double min2, double max2, int numSteps, bool needRepaint) {
  if (TSpectrumDiagramOptions* o = Options()) {
    o->MinWaveLeng = min2;
    o->MaxWaveLeng = max2;
  }
  // A step count of 0 or less still sets the range once.
  const int n = std::max(numSteps, 1);
  for (int i = 1; i <= n; ++i) {
    // The pause comes before every step, the first one included.
    host_.Sleep(kAnimationPause);
    style_.Axis(TAxisSide::Bottom).Ticking.RoundFirstLabel = true;
    // The last step sets the target itself rather than the interpolated value, so rounding cannot
    // leave the axis a little off. From 100..400 to 200..300 in 3 steps, the axis goes through
    // 133.3..366.7, then 166.7..333.3, then exactly 200..300.
    if (i == n)
      geometry_.SetMinMax(TAxisSide::Bottom, min2, max2);
    else
      geometry_.SetMinMax(TAxisSide::Bottom, min1 + i * (min2 - min1) / n, max1 + i * (max2 - max1) / n);
    if (needRepaint) host_.Repaint();
  }
  // Without repaints the range is set in a single step and the chart is only marked for painting.
  if (!needRepaint) host_.InvalidateChart();
}

// Does nothing without a document, and does nothing when neither the requested range nor the
// global span has two distinct finite ends.
void SpectrumViewport::SetEnergyRange(bool useAnim, int numSteps, bool addUndo, double oldMin, double oldMax,
                                      double newMin, double newMax) {
  if (!host_.HasDocument()) return;
  // Equal ends (or a damaged stored range) mean the span of the visible spectra.
  if (newMin == newMax || !Finite(newMin) || !Finite(newMax)) {
    const TWorkMo* wm = host_.WorkMo();
    if (!wm) return;
    newMin = wm->GlobalMinWaveLength(Unit());
    newMax = wm->GlobalMaxWaveLength(Unit());
    if (newMin == newMax || !Finite(newMin) || !Finite(newMax)) return;
  }
  if (newMin > newMax) std::swap(newMin, newMax);
  double docLo, docHi;
  DocSpan(docLo, docHi);
  const double docW = docHi - docLo;
  const double w = newMax - newMin;
  // A range as wide as the span or wider shows the whole span. The undo step then starts from the
  // current axis, not from oldMin/oldMax.
  if (w >= docW) {
    scroll_.Max = 0;
    scroll_.Position = 0;
    if (addUndo) Record(AxisMinimum(), AxisMaximum(), docLo, docHi);
    SetMinMaxAnim(AxisMinimum(), AxisMaximum(), docLo, docHi, useAnim ? numSteps : 1, true);
    return;
  }
  scroll_.Max = kScrollMax;
  // c is the share of the free room that lies above newMax. For the span 100..500 and a new range
  // of 300..400: docW = 400, w = 100, c = (500 - 400) / 300 = 1/3, so the position is Round(10000
  // * 2/3) = 6667 on a normal axis.
  const double c = (docHi - newMax) / (docW - w);
  scroll_.Position = std::clamp(RoundToInt(kScrollMax * (Inverted() ? c : 1 - c)), 0, kScrollMax);
  SetScrollChanges(w, docW);
  if (addUndo) Record(oldMin, oldMax, newMin, newMax);
  if (useAnim)
    SetMinMaxAnim(oldMin, oldMax, newMin, newMax, numSteps, true);
  else
    SetMinMaxAnim(oldMin, oldMax, newMin, newMax, 1, false);
}

// position is a fraction of the scroll bar, clamped to 0..1, and factor scales the current width.
// A width that is not positive or not finite becomes the least visible width.
void SpectrumViewport::ScrollRange(bool useAnim, int numSteps, bool addUndo, double factor, double position) {
  if (!host_.HasDocument()) return;
  const double curMin = AxisMinimum(), curMax = AxisMaximum();
  double w = (curMax - curMin) * factor;
  if (!Finite(w) || w <= 0) w = MinVisibleWidth();
  if (!Finite(position)) position = 0;
  position = std::clamp(position, 0.0, 1.0);
  // On a normal axis, position 0 shows the low end of the span and position 1 the high end. The
  // inverted axis swaps these.
  const double t = Inverted() ? position : 1 - position;
  double docLo, docHi;
  DocSpan(docLo, docHi);
  const double docW = docHi - docLo;
  double targetMin, targetMax;
  // A factor of docW / w can miss docW by a rounding error: that is still the whole span.
  if (w >= docW - 1e-12 * std::fabs(docW)) {
    scroll_.Max = 0;
    scroll_.Position = 0;
    targetMin = docLo;
    targetMax = docHi;
  } else {
    scroll_.Max = kScrollMax;
    scroll_.Position = RoundToInt(kScrollMax * position);
    SetScrollChanges(w, docW);
    // For the span 100..500, w = 100 and position 0.25 on a normal axis: t = 0.75, targetMax = 500
    // - 300 * 0.75 = 275, targetMin = 175.
    targetMax = docHi - (docW - w) * t;
    targetMin = targetMax - w;
  }
  if (addUndo) Record(curMin, curMax, targetMin, targetMax);
  SetMinMaxAnim(curMin, curMax, targetMin, targetMax, useAnim ? numSteps : 1, true);
}

// Re-applies the current range without animation or undo, which brings scroll_ back in line with
// the axis.
void SpectrumViewport::RecalcScroll() {
  const double mn = AxisMinimum(), mx = AxisMaximum();
  SetEnergyRange(false, 1, false, mn, mx, mn, mx);
}

void SpectrumViewport::ShowAll(bool useAnim, bool isUndoRedo) {
  const int steps = useAnim && host_.ZoomAnimate() ? host_.ZoomCountAnimSteps() : 1;
  double docLo, docHi;
  DocSpan(docLo, docHi);
  // The flag is passed on as the decision whether to record an undo step.
  SetEnergyRange(useAnim, steps, isUndoRedo, AxisMinimum(), AxisMaximum(), docLo, docHi);
}

// Keeps the scroll fraction, so the window stays at the same relative place in the span. The
// factor is limited so the new width stays between the least visible width and the span width. For
// example, w = 350 in a span of 400 with factor 1.3 becomes factor 400/350.
void SpectrumViewport::ZoomBy(double factor) {
  if (!host_.HasDocument()) return;
  const double position = scroll_.Max != 0 ? static_cast<double>(scroll_.Position) / scroll_.Max : 0;
  const int steps = host_.ZoomAnimate() ? host_.ZoomCountAnimSteps() : 1;
  const double w = AxisMaximum() - AxisMinimum();
  double docLo, docHi;
  DocSpan(docLo, docHi);
  const double docW = docHi - docLo;
  const double minW = MinVisibleWidth();
  if (Finite(w) && w > 0) {
    if (w * factor > docW) factor = docW / w;
    if (w * factor < minW) factor = minW / w;
  }
  ScrollRange(true, steps, true, factor, position);
}

void SpectrumViewport::ZoomIn() {
  ZoomBy(kZoomInFactor);
  // After zooming, the range is moved so that the active state is in view, if it left the window.
  if (host_.ActiveMoUnit()) ScrollToExcitedState(ActiveState(host_));
}

void SpectrumViewport::ZoomOut() {
  ZoomBy(kZoomOutFactor);
  if (host_.ActiveMoUnit()) ScrollToExcitedState(ActiveState(host_));
}

std::string SpectrumViewport::SetEnergyRangeCaption() const {
  switch (Unit()) {
    case euEV: return "Set energy range (eV)";
    case euCm: return "Set energy range (cm-1)";
    case euHartree: return "Set energy range (a.u.)";
    default: return "Set energy range (nm)";
  }
}

void SpectrumViewport::ApplyChosenEnergyRange(double chosenMin, double chosenMax) {
  // From 200..400 the range becomes 199.8..400.4, and a negative end of -5 becomes -5.005.
  if (chosenMin > chosenMax) std::swap(chosenMin, chosenMax);
  // Outwards by a thousandth of each end's magnitude, whatever the sign of the end.
  const double newMin = chosenMin - 0.001 * std::fabs(chosenMin);
  const double newMax = chosenMax + 0.001 * std::fabs(chosenMax);
  SetEnergyRange(true, host_.OptimAnimSteps(), true, AxisMinimum(), AxisMaximum(), newMin, newMax);
}

void SpectrumViewport::ScrollBarChanged(int position) {
  const double fraction = scroll_.Max != 0 ? static_cast<double>(position) / scroll_.Max : 0;
  // Factor 1 keeps the width, and the move is neither animated nor recorded for undo.
  ScrollRange(false, 1, false, 1, fraction);
}

void SpectrumViewport::Wheel(int delta) {
  if (!host_.HasDocument()) return;
  const double curMin = AxisMinimum(), curMax = AxisMaximum();
  const double w = curMax - curMin;
  double docLo, docHi;
  DocSpan(docLo, docHi);
  if (!Finite(w) || w >= docHi - docLo) return;  // nothing to pan: the whole span shows
  // One wheel notch (delta 120) moves the window by an eighth of its width, keeping the width.
  const double step = w * delta / 120 / 8;
  double newMin = curMin + step, newMax = curMax + step;
  // Both checks keep the window inside the document span. If the high end would pass docHi, the
  // window is pinned to it.
  if (newMin < docLo) {
    newMin = docLo;
    newMax = docLo + w;
  }
  if (curMax + step > docHi) {
    newMin = docHi - w;
    newMax = docHi;
  }
  // A wheel move is not recorded for undo; RecalcScroll then brings the scroll bar in line with
  // the new range.
  SetMinMaxAnim(curMin, curMax, newMin, newMax, 1, false);
  RecalcScroll();
}

double SpectrumViewport::ZoomRatio() const {
  const double w = AxisMaximum() - AxisMinimum();
  const TWorkMo* wm = host_.WorkMo();
  const double span = wm ? wm->GlobalMaxWaveLength(Unit()) - wm->GlobalMinWaveLength(Unit()) : 0;
  // For a global span of 400 and a window of 100, the ratio is (400 + 160) / 100 = 5.6. The margin
  // in ScrollToExcitedState shrinks as the window narrows relative to the span.
  return std::fabs((span + 1.6 * w) / w);
}

// The range moves only when the state's shifted energy lies outside the window. The width is kept,
// and a margin of 4 % of the global span divided by ZoomRatio is added on the state's side. For a
// window of 200..300, a state at 320 and a margin of 2, d = 22 gives 222..322. The host is told in
// every case, also for a null state.
void SpectrumViewport::ScrollToExcitedState(const TExcitedState* state) {
  if (state && host_.HasDocument()) {
    double shift = 0;
    if (TMoUnit* u = host_.ActiveMoUnit(); u && u->WorkExS())
      if (const TCalculatedSpectr* s = u->WorkExS()->ActiveCalculatedSpectr()) shift = s->EnergyShift();
    const double x = ConvertEnergy(euEV, Unit(), state->Energy() + shift);
    const TWorkMo* wm = host_.WorkMo();
    double margin = wm ? wm->GlobalDeltaWaveLength(Unit()) * 0.04 / ZoomRatio() : 0;
    if (!Finite(margin)) margin = 0;
    const double mn = AxisMinimum(), mx = AxisMaximum();
    if (Finite(x)) {
      if (x < mn) {
        const double d = x - mn - margin;
        SetEnergyRange(true, host_.OptimAnimSteps(), false, mn, mx, mn + d, mx + d);
      } else if (x > mx) {
        const double d = x - mx + margin;
        SetEnergyRange(true, host_.OptimAnimSteps(), false, mn, mx, mn + d, mx + d);
      }
    }
  }
  host_.ActiveStateShown();
}

// ---- dragging a range ---------------------------------------------------------------------------

bool SpectrumViewport::IsOverEnergyAxis(int x, int y) const { return geometry_.IsOnAxis(TAxisSide::Bottom, x, y); }

// Only a left press without the right button, over the energy axis and with a document bound,
// starts a drag. The return value tells the window whether the press was taken.
bool SpectrumViewport::MouseDown(int x, int y, bool leftButton, bool rightButton) {
  dragging_ = false;
  if (!leftButton || rightButton || !host_.HasDocument() || !IsOverEnergyAxis(x, y)) return false;
  dragging_ = true;
  // Both ends are kept in eV and are converted to the display unit only when the drag ends.
  firstEnergy_ = secondEnergy_ = ScreenXToEnergy(x);
  return true;
}

bool SpectrumViewport::MouseMove(int x, int y) {
  if (!dragging_) return false;
  secondEnergy_ = ScreenXToEnergy(x);
  host_.InvalidateChart();
  return true;
}

void SpectrumViewport::MouseUp(int x, int y) {
  if (!dragging_) return;
  dragging_ = false;
  secondEnergy_ = ScreenXToEnergy(x);
  double a = ConvertEnergy(euEV, Unit(), firstEnergy_), b = ConvertEnergy(euEV, Unit(), secondEnergy_);
  if (a > b) std::swap(a, b);
  // A drag narrower than the least visible width, or with a non-finite end, only repaints the
  // chart to remove the drag band.
  if (Finite(a) && Finite(b) && b - a >= MinVisibleWidth())
    SetEnergyRange(true, host_.OptimAnimSteps(), true, AxisMinimum(), AxisMaximum(), a, b);
  else
    host_.InvalidateChart();
}

// The band spans the drag horizontally and reaches from 4 px below the plot's top to 4 px above
// the window's bottom.
TRect SpectrumViewport::RangeDragRect() const {
  const int x1 = EnergyToScreenX(firstEnergy_), x2 = EnergyToScreenX(secondEnergy_);
  TRect r;
  r.Left = std::min(x1, x2);
  r.Right = std::max(x1, x2);
  r.Top = geometry_.PlotRect().Top + 4;
  r.Bottom = geometry_.ClientHeight - 4;
  return r;
}

// ---- painting support ---------------------------------------------------------------------------

void SpectrumViewport::BeforeDraw() {
  TChartAxisStyle& left = style_.Axis(TAxisSide::Left);
  TChartAxisStyle& bottom = style_.Axis(TAxisSide::Bottom);
  TChartAxisStyle& right = style_.Axis(TAxisSide::Right);
  const TSpectrumDiagramOptions* o = Options();
  // Without options, or while loading, fixed titles and a plain white background are used, and the
  // document's settings are not read.
  if (!o || host_.IsLoading()) {
    bottom.Grid.Visible = true;
    style_.Color = clWhite;
    style_.Gradient = false;
    left.Title = "Oscillator strength";
    bottom.Title = "Wavelength, nm";
    right.Title = "Experiment";
    return;
  }
  bottom.Grid.Visible = o->ShowVerticalGrid;
  left.Grid.Visible = o->ShowHorizontalGrid;
  left.MinorGrid.Visible = o->ShowHorizontalGrid;  // the minor lines are horizontal grid lines too
  style_.Color = o->ClearColor;
  style_.Gradient = o->KindOfPanelColor == 1;
  style_.GradientStart = o->GradientStartColor;
  style_.GradientEnd = o->GradientEndColor;
  const std::pair<TChartAxisStyle*, const TAxisOptions*> axes[] = {
      {&left, o->LeftAxis.get()}, {&bottom, o->BottomAxis.get()}, {&right, o->RightAxis.get()}};
  for (const auto& [style, options] : axes) {
    style->Title = options->TitleText;
    CopyFontToTeeFont(options->TitleFont, style->TitleFont);
    CopyFontToTeeFont(options->LabelsFont, style->LabelsFont);
  }
  geometry_.Axis(TAxisSide::Bottom).Inverted = o->BottomAxis->Inverted;

  // Each display unit has its own pair of increment settings; the nm pair also serves any unknown
  // unit.
  bool autoIncrement = o->EnergyAxisAutoIncrementNM;
  double increment = o->EnergyAxisIncrementNM;
  switch (Unit()) {
    case euEV:
      autoIncrement = o->EnergyAxisAutoIncrementEV;
      increment = o->EnergyAxisIncrementEV;
      break;
    case euCm:
      autoIncrement = o->EnergyAxisAutoIncrementCM;
      increment = o->EnergyAxisIncrementCM;
      break;
    case euHartree:
      autoIncrement = o->EnergyAxisAutoIncrementAU;
      increment = o->EnergyAxisIncrementAU;
      break;
    default: break;
  }
  // An increment of 0 leaves the tick spacing to the chart. With a fixed increment, ShowAllLabels
  // sets the label separation to 0.
  if (autoIncrement) {
    bottom.Ticking.Increment = 0;
    bottom.Ticking.LabelsSeparation = 1;
  } else {
    bottom.Ticking.Increment = increment;
    bottom.Ticking.LabelsSeparation = o->BottomAxis->ShowAllLabels ? 0 : 1;
  }
}

// The range and the margins are recomputed only while not loading and when some calculation shows
// a calculated spectrum. Otherwise the previous axis and margins stay as they were.
SpectrumChartState SpectrumViewport::SetBasicChartData() {
  SpectrumChartState state;
  TSpectrumDiagramOptions* o = Options();
  if (!o) {
    geometry_.Axis(TAxisSide::Right).Visible = false;
    chartVisible_ = false;
    state.Message = kNoDataMessage;
    return state;
  }
  state.AutoSize = o->AutoSize;
  state.PanelWidth = o->Width;
  state.PanelHeight = o->Height;
  geometry_.Axis(TAxisSide::Bottom).Inverted = o->BottomAxis->Inverted;

  if (!host_.IsLoading()) {
    double docLo, docHi;
    DocSpan(docLo, docHi);
    const SpectrumVerticalRange range = model_.VerticalRange(docLo, docHi);
    if (range.VisibleCalculated > 0) {
      // Re-applies the stored range from the options, which also updates the scroll bar. Equal
      // stored ends fall back to the global span.
      SetEnergyRange(false, 1, false, AxisMinimum(), AxisMaximum(), o->MinWaveLeng, o->MaxWaveLeng);
      const double leftMax = range.LeftMax();
      if (Finite(leftMax) && leftMax > 0) geometry_.SetMinMax(TAxisSide::Left, 0, leftMax);
      const int cw = geometry_.ClientWidth, ch = geometry_.ClientHeight;
      const int tH = TextHeight(host_.SpectrumTitle()), fH = TextHeight(host_.SpectrumFoot());
      geometry_.MarginLeft = RoundToInt(cw * o->MarginLeft / 100);
      // Margins are percentages of the client size left after the title and foot. For a height of
      // 500, a title of 30, a foot of 20, MarginTop 10 and AdditionFreeSpace 5: 45 + 5 + 30 = 80.
      geometry_.MarginTop = RoundToInt((ch - tH - fH) * o->MarginTop / 100) + o->AdditionFreeSpace + tH;
      geometry_.MarginBottom = RoundToInt((ch - tH - fH) * o->MarginBottom / 100) + fH;
      geometry_.MarginRight = model_.LegendWidth(measure_) + RoundToInt(cw * o->MarginRight / 100);
    }
  }

  bool visible = false, anyVisibleExp = false;
  const std::vector<TMoUnit*> units = host_.AvailableCalculations();
  for (TMoUnit* u : units) {
    if (!u || !u->WorkExS()) continue;
    if (u->WorkExS()->IsHaveVisibleCalcSpectrum()) visible = true;
    if (u->WorkExS()->IsHaveVisibleExpSpectrum()) visible = anyVisibleExp = true;
  }
  // A repaint is requested only when the visibility changes.
  if (visible != chartVisible_) host_.InvalidateChart();
  chartVisible_ = visible;
  state.ChartVisible = visible;
  // Since a visible experimental spectrum makes visible true, this choice depends only on whether
  // any calculation is listed: none listed gives the no-data message, otherwise the
  // no-visible-data message.
  if (!visible) state.Message = units.empty() && !anyVisibleExp ? kNoDataMessage : kNoVisibleDataMessage;
  return state;
}

}  // namespace zt
