#include "app/chart/pieseries.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/chart/chartcanvas.h"
#include "app/chart/chartwidget.h"
#include "present/colors.h"

namespace zt {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// Rim points are taken at least every this many degrees.
constexpr double kArcStep = 1.0;

// Points of the rim from angle a to angle b (b >= a), both ends included, shifted down by dy.
void AppendArc(std::vector<QPointF>& pts, const TPieSeries::TPieLayout& l, double a, double b, double dy) {
  const int steps = std::max(1, static_cast<int>(std::ceil((b - a) / kArcStep)));
  for (int i = 0; i <= steps; ++i) {
    QPointF p = TPieSeries::RimPoint(l, a + (b - a) * i / steps);
    p.ry() += dy;
    pts.push_back(p);
  }
}

// The parts of [a, b] (degrees, b >= a, b - a <= 360) on the front half of the pie, where the
// rim is below the centre: angles in (180, 360) modulo 360.
std::vector<std::pair<double, double>> FrontParts(double a, double b) {
  std::vector<std::pair<double, double>> parts;
  const double base = std::floor(a / 360.0) * 360.0;
  for (double k = base; k < b + 360.0; k += 360.0) {
    const double lo = std::max(a, k + 180.0), hi = std::min(b, k + 360.0);
    if (hi > lo) parts.emplace_back(lo, hi);
  }
  return parts;
}

}  // namespace

TPieSeries::TPieSeries() {
  MarksFont.Name = "Arial Narrow";
  MarksFont.SetSize(8);
  MarksFont.Color = 0;
}

double TPieSeries::Total() const {
  double t = 0;
  for (const TSlice& s : Slices)
    if (std::isfinite(s.Value)) t += std::fabs(s.Value);
  return t;
}

TPieSeries::TPieLayout TPieSeries::Layout(int clientWidth, int clientHeight) const {
  TPieLayout l;
  const double zoom = ZoomPercent / 100.0;
  l.RadiusX = CustomXRadius * zoom;
  l.RadiusY = CustomYRadius * zoom;
  // The side grows as the view leaves the top: at 45 degrees above the pie it is the 3D depth
  // share of the pie's height.
  const double tilt = std::fabs(std::sin((360.0 - Elevation) * kDegree) / std::sin(45.0 * kDegree));
  l.Depth = std::round(Depth3DPercent / 100.0 * 2 * l.RadiusY * tilt);
  l.Centre = QPointF(clientWidth / 2.0, (clientHeight - l.Depth) / 2.0);
  return l;
}

std::vector<TPieSeries::TSliceAngles> TPieSeries::Angles() const {
  std::vector<TSliceAngles> r;
  const double total = Total();
  double at = std::fmod(Rotation, 360.0);
  for (const TSlice& s : Slices) {
    const double sweep = total > 0 && std::isfinite(s.Value) ? 360.0 * std::fabs(s.Value) / total : 0.0;
    r.push_back({at, sweep});
    at += sweep;
  }
  return r;
}

QPointF TPieSeries::RimPoint(const TPieLayout& l, double angle) {
  return QPointF(l.Centre.x() + l.RadiusX * std::cos(angle * kDegree), l.Centre.y() - l.RadiusY * std::sin(angle * kDegree));
}

TColor TPieSeries::SideColor(TColor c) {
  const int r = GetRValue(c) * 3 / 4, g = GetGValue(c) * 3 / 4, b = GetBValue(c) * 3 / 4;
  return RGBToColor(r, g, b);
}

void TPieSeries::Draw(TChartCanvas& canvas) const {
  markRects_.clear();
  const double total = Total();
  if (!(total > 0) || !std::isfinite(total)) return;
  const TChartGeometry& g = canvas.Geometry();
  const TPieLayout l = Layout(g.ClientWidth, g.ClientHeight);
  const std::vector<TSliceAngles> angles = Angles();
  canvas.SetAntialias(true);

  // The side: the front half of the rim of every slice, extruded downwards.
  for (size_t i = 0; i < Slices.size(); ++i) {
    const TSliceAngles& a = angles[i];
    if (a.Sweep <= 0) continue;
    for (const auto& [lo, hi] : FrontParts(a.Start, a.Start + a.Sweep)) {
      std::vector<QPointF> pts;
      AppendArc(pts, l, lo, hi, 0);
      std::vector<QPointF> bottom;
      AppendArc(bottom, l, lo, hi, l.Depth);
      pts.insert(pts.end(), bottom.rbegin(), bottom.rend());
      canvas.SetPen(SideColor(Slices[i].Color), 1);
      canvas.SetBrush(SideColor(Slices[i].Color));
      canvas.DrawPolygon(pts);
    }
  }
  // The outline of the side: its two ends and the lower rim.
  canvas.SetPen(PenColor, 1);
  canvas.DrawLine(RimPoint(l, 180), RimPoint(l, 180) + QPointF(0, l.Depth));
  canvas.DrawLine(RimPoint(l, 360), RimPoint(l, 360) + QPointF(0, l.Depth));
  {
    std::vector<QPointF> lower;
    AppendArc(lower, l, 180, 360, l.Depth);
    canvas.DrawPolyline(lower);
  }

  // The top faces.
  for (size_t i = 0; i < Slices.size(); ++i) {
    const TSliceAngles& a = angles[i];
    if (a.Sweep <= 0) continue;
    std::vector<QPointF> pts;
    if (a.Sweep < 360) pts.push_back(l.Centre);
    AppendArc(pts, l, a.Start, a.Start + a.Sweep, 0);
    canvas.SetPen(PenColor, 1);
    canvas.SetBrush(Slices[i].Color);
    canvas.DrawPolygon(pts);
  }

  if (!MarksVisible) return;
  // Marks: an arrow from the middle of the slice's rim outwards, the label box at its end.
  canvas.SetFont(MarksFont);
  const double w = g.ClientWidth, h = g.ClientHeight;
  for (size_t i = 0; i < Slices.size(); ++i) {
    const double mid = angles[i].Start + angles[i].Sweep / 2;
    const double cs = std::cos(mid * kDegree), sn = std::sin(mid * kDegree);
    QPointF rim = RimPoint(l, mid);
    if (sn < 0) rim.ry() += l.Depth;  // the front of the pie: from its lower rim
    QPointF dir(l.RadiusX * cs, -l.RadiusY * sn);
    const double len = std::hypot(dir.x(), dir.y());
    dir = len > 0 ? dir / len : QPointF(1, 0);
    const QPointF end = rim + dir * ArrowLength;

    const QString& text = Slices[i].Label;
    const double bw = canvas.TextWidth(text) + 4, bh = canvas.TextHeight(text) + 2;
    double left = std::fabs(cs) < 0.25 ? end.x() - bw / 2 : (cs > 0 ? end.x() : end.x() - bw);
    double top = std::fabs(sn) < 0.25 ? end.y() - bh / 2 : (sn > 0 ? end.y() - bh : end.y());
    QRectF box(left, top, bw, bh);
    // Away from the marks already placed: first in the direction the slice points, then the
    // other way when that leaves the chart.
    auto clash = [this](const QRectF& b) -> const QRectF* {
      for (const QRectF& other : markRects_)
        if (b.intersects(other)) return &other;
      return nullptr;
    };
    auto slide = [&](QRectF b, bool up) {
      for (size_t k = 0; k <= markRects_.size(); ++k) {
        const QRectF* other = clash(b);
        if (!other) break;
        b.moveTop(up ? other->top() - b.height() - 1 : other->bottom() + 1);
      }
      return b;
    };
    auto fits = [&](const QRectF& b) { return b.top() >= 0 && b.bottom() <= h - 1 && !clash(b); };
    const QRectF first = slide(box, sn > 0), second = slide(box, sn <= 0);
    box = fits(first) ? first : (fits(second) ? second : first);
    box.moveLeft(std::clamp(box.left(), 0.0, std::max(0.0, w - bw - 1)));
    box.moveTop(std::clamp(box.top(), 0.0, std::max(0.0, h - bh - 1)));
    markRects_.push_back(box);

    canvas.SetPen(ArrowColor, 1);
    const QPointF boxEdge(std::clamp(end.x(), box.left(), box.right()), std::clamp(end.y(), box.top(), box.bottom()));
    canvas.DrawLine(rim, boxEdge);
    canvas.SetPen(MarksFrameColor, 1);
    canvas.SetBrush(MarksBackColor);
    const int bl = static_cast<int>(std::floor(box.left())), bt = static_cast<int>(std::floor(box.top()));
    canvas.Rectangle(bl, bt, bl + static_cast<int>(std::ceil(bw)), bt + static_cast<int>(std::ceil(bh)));
    canvas.TextOut(bl + 2, bt + 1, text);
  }
}

void InstallPieSeries(TChartWidget& chart, std::function<const TPieSeries*()> series) {
  TChartStyle& style = chart.Style();
  for (TChartAxisStyle& axis : style.Axes) {
    axis.LabelsVisible = false;
    axis.Line.Visible = false;
    axis.TickLength = 0;
    axis.MinorTickLength = 0;
    axis.Ticks.Visible = false;
    axis.MinorTicks.Visible = false;
    axis.Grid.Visible = false;
    axis.MinorGrid.Visible = false;
    axis.Title.clear();
  }
  style.Color = clWhite;
  style.Gradient = false;
  style.BackWallFrame = false;
  TChartGeometry& g = chart.Geometry();
  for (TAxisRange& range : g.Axes) range.Visible = false;
  g.MarginLeft = g.MarginTop = g.MarginRight = g.MarginBottom = 0;
  chart.Hooks().BeforeDrawSeries = [series = std::move(series)](TChartCanvas& canvas) {
    if (const TPieSeries* s = series ? series() : nullptr) s->Draw(canvas);
  };
}

}  // namespace zt
