/*
 * Works out a chart's layout and axis ticks without drawing anything. ComputeAxisTicks picks a
 * label step that leaves room for the labels, then lists the major and minor tick values.
 * TChartGeometry takes the client size, the margins and the room reserved for each axis, and from
 * them gives the plot rectangle. On top of that rectangle it converts between axis values and
 * pixels, and finds which axis band a mouse point lies in. Every query reads the current fields
 * afresh, so no call order is needed beyond setting those fields first.
 */
#include "present/chartgeometry.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"

namespace zt {

// ---- ticks ------------------------------------------------------------------------------------

namespace {

constexpr int kMaxLabels = 1000;

// The least number of the form {1, 2, 5} x 10^k that is at least x (x > 0).
double NiceAtLeast(double x) {
  // p is the power of ten at or below x; for x = 37, p = 10, and the loop returns 50. The 1e-12
  // slack keeps a value a hair above 20 from being bumped to 50.
  const double p = std::pow(10.0, std::floor(std::log10(x)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= x * (1 - 1e-12)) return m * p;
  return 10 * p;
}

}  // namespace

TAxisTicks ComputeAxisTicks(double min, double max, double axisPixels, double labelExtent, const TTickRule& rule) {
  TAxisTicks t;
  // Bad pixel counts give an empty result with Step 0 and no labels.
  if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(axisPixels) || axisPixels <= 0) return t;
  const double lo = std::min(min, max), hi = std::max(min, max);
  const double range = hi - lo;
  // An infinite range, from overflowing finite ends, also lands here; Step stays 0.
  if (!(range > 0) || !std::isfinite(range)) {
    t.Major.push_back(lo);  // a degenerate axis shows its one value
    return t;
  }
  // A missing or nonsensical label size counts as one pixel.
  const double extent = std::isfinite(labelExtent) && labelExtent > 0 ? labelExtent : 1;
  // Example: a 30 px label with 10 % separation needs 33 px per step; negative separation counts
  // as 0.
  const double needPx = extent * (1 + std::max(rule.LabelsSeparation, 0) / 100.0);
  const double pxPerUnit = axisPixels / range;
  double step;
  if (rule.Increment > 0 && std::isfinite(rule.Increment)) {
    step = rule.Increment;
    if (rule.LabelsSeparation > 0) {
      // Too dense for the labels: the least multiple 1, 2, 5, 10, 20, ... of the increment
      // that fits, so that the labels stay on multiples of the increment.
      if (step * pxPerUnit < needPx) step = rule.Increment * NiceAtLeast(needPx / pxPerUnit / rule.Increment);
    }
  } else {
    // With range 0..100 over 500 px, pxPerUnit = 5 and 33 / 5 = 6.6, so the step is 10.
    step = NiceAtLeast(needPx / pxPerUnit);
  }
  // A guard for tiny labels on a long range; the step grows so that the range holds about 1000
  // steps at most.
  if (range / step > kMaxLabels) step = NiceAtLeast(range / kMaxLabels);
  t.Step = step;

  const double eps = 1e-9;
  if (rule.RoundFirstLabel) {
    // The eps slack keeps ends that are multiples of the step but carry rounding error. For 0..100
    // with step 10, k runs from 0 to 10, giving 11 labels. When the range is narrower than a step
    // and holds no multiple, Major stays empty.
    const double k0 = std::ceil(lo / step - eps), k1 = std::floor(hi / step + eps);
    for (double k = k0; k <= k1 && t.Major.size() <= kMaxLabels; k += 1) {
      double v = k * step;
      // Snaps a near-zero product such as 3 x 0.1 - 0.3 to exactly 0.
      if (std::fabs(v) < step * eps) v = 0;
      t.Major.push_back(v);
    }
  } else {
    // Labels start at lo itself, whatever its value; the tolerance keeps hi when accumulated
    // rounding lands just past it.
    for (int k = 0; lo + k * step <= hi + step * eps && k <= kMaxLabels; ++k) t.Major.push_back(lo + k * step);
  }

  const int minors = std::clamp(rule.MinorTickCount, 0, 100);
  // The step must span at least minors + 1 pixels: 4 minors need 5 px per step.
  if (minors > 0 && step * pxPerUnit >= minors + 1) {  // at least a pixel per minor tick
    // Starting one step before the first label also fills the gap between lo and that label.
    // Values outside the range are then dropped below.
    const double first = t.Major.empty() ? lo : t.Major.front() - step;
    const double last = t.Major.empty() ? hi : t.Major.back();
    const double sub = step / (minors + 1);
    for (double base = first; base <= last + step * eps; base += step) {
      for (int j = 1; j <= minors; ++j) {
        const double v = base + j * sub;
        if (v >= lo - step * eps && v <= hi + step * eps) t.Minor.push_back(v);
      }
      // Checked once per step, so the list can end a few values past 100000.
      if (t.Minor.size() > 100000) break;
    }
  }
  return t;
}

// ---- TChartGeometry ---------------------------------------------------------------------------

TChartGeometry::TChartGeometry() {
  // A chart shows its left and bottom axes; the top and right ones only when asked.
  Axis(TAxisSide::Top).Visible = false;
  Axis(TAxisSide::Right).Visible = false;
}

void TChartGeometry::SetMinMax(TAxisSide side, double min, double max) {
  TAxisRange& a = Axis(side);
  // Stored as given, without swapping; a Minimum above Maximum makes the axis run backwards.
  a.Minimum = min;
  a.Maximum = max;
}

void TChartGeometry::SetClientSize(int width, int height) {
  // Only stores the size; nothing is recomputed or repainted here.
  ClientWidth = width;
  ClientHeight = height;
}

TRect TChartGeometry::PlotRect() const {
  // Hidden axes take no room, and negative room counts as 0.
  auto space = [&](TAxisSide s) { return Axis(s).Visible ? std::max(Space(s), 0) : 0; };
  TRect r;
  r.Left = MarginLeft + space(TAxisSide::Left);
  r.Top = MarginTop + space(TAxisSide::Top);
  // the last pixel column/row of the plot
  r.Right = ClientWidth - 1 - MarginRight - space(TAxisSide::Right);
  // Example: width 400, margins 10, left room 50 give Left 60 and Right 389.
  r.Bottom = ClientHeight - 1 - MarginBottom - space(TAxisSide::Bottom);
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

bool TChartGeometry::IsPlotEmpty() const {
  const TRect r = PlotRect();
  // A plot collapsed to a single column or row counts as empty.
  return ClientWidth <= 0 || ClientHeight <= 0 || r.Right <= r.Left || r.Bottom <= r.Top;
}

int TChartGeometry::AxisPixels(TAxisSide side) const {
  const TRect r = PlotRect();
  // A difference of positions, not a pixel count: 60..389 gives 329.
  return IsHorizontalAxis(side) ? r.Right - r.Left : r.Bottom - r.Top;
}

void TChartGeometry::Ends(TAxisSide side, double& start, double& end) const {
  const TRect r = PlotRect();
  if (IsHorizontalAxis(side)) {
    start = r.Left;
    end = r.Right;
  } else {
    start = r.Bottom;  // the minimum of a vertical axis is at the bottom
    end = r.Top;
  }
  // Inversion swaps the ends, so every conversion built on Ends runs the other way.
  if (Axis(side).Inverted) std::swap(start, end);
}

double TChartGeometry::ValueToPixelF(TAxisSide side, double value) const {
  double start, end;
  Ends(side, start, end);
  const TAxisRange& a = Axis(side);
  const double range = a.Maximum - a.Minimum;
  double px;
  // NaN is sent off the chart before the range is even looked at.
  if (std::isnan(value)) return -kPixelLimit;
  if (range == 0 || !std::isfinite(range)) {
    px = start;
  } else if (std::isinf(value)) {
    // +inf lies beyond the maximum, -inf beyond the minimum
    const bool towardsEnd = (value > 0) == (range > 0);
    // On an upright vertical axis end lies above start. There +inf goes to -kPixelLimit, above the
    // plot.
    px = towardsEnd == (end >= start) ? kPixelLimit : -kPixelLimit;
  } else {
    px = start + (value - a.Minimum) / range * (end - start);
    // A huge value on a collapsed plot can give inf x 0; such a value sits at start.
    if (std::isnan(px)) px = start;
  }
  return std::clamp(px, static_cast<double>(-kPixelLimit), static_cast<double>(kPixelLimit));
}

int TChartGeometry::ValueToPixel(TAxisSide side, double value) const { return RoundToInt(ValueToPixelF(side, value)); }

double TChartGeometry::PixelToValue(TAxisSide side, double pixel) const {
  double start, end;
  Ends(side, start, end);
  const TAxisRange& a = Axis(side);
  // A collapsed plot or a NaN pixel yields the minimum. On a 60..389 axis over 0..10, pixel 224.5
  // gives 5.
  if (end == start || std::isnan(pixel)) return a.Minimum;
  return a.Minimum + (pixel - start) / (end - start) * (a.Maximum - a.Minimum);
}

TRect TChartGeometry::AxisBand(TAxisSide side) const {
  if (!Axis(side).Visible) return TRect{};
  const TRect p = PlotRect();
  // Even with no reserved room, the band is kMinAxisBand deep.
  const int depth = std::max(Space(side), kMinAxisBand);
  switch (side) {
    case TAxisSide::Left: return TRect{p.Left - depth, p.Top, p.Left, p.Bottom + 1};
    // Right and Bottom of the plot are inclusive, hence the +1 to make the band's edges exclusive.
    case TAxisSide::Right: return TRect{p.Right + 1, p.Top, p.Right + 1 + depth, p.Bottom + 1};
    case TAxisSide::Top: return TRect{p.Left, p.Top - depth, p.Right + 1, p.Top};
    case TAxisSide::Bottom: return TRect{p.Left, p.Bottom + 1, p.Right + 1, p.Bottom + 1 + depth};
  }
  // Reached only by a side value outside the four enumerators.
  return TRect{};
}

bool TChartGeometry::IsOnAxis(TAxisSide side, int x, int y) const {
  const TRect b = AxisBand(side);
  // Rejects the empty band of a hidden axis before testing the point.
  return b.Right > b.Left && b.Bottom > b.Top && x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
}

int TChartGeometry::AxisAt(int x, int y) const {
  for (int s = 0; s < kAxisSideCount; ++s)
    if (IsOnAxis(static_cast<TAxisSide>(s), x, y)) return s;
  return -1;
}

}  // namespace zt
