/*
 * Works out the chart's axis layout, then paints the background, grid, back wall and axes and runs
 * the drawing hooks around them. LayoutChart writes each side's space into the geometry and
 * returns the ticks and labels per side; the grid and axes are drawn from that result, so it must
 * run first. PaintChart sets the order: clip to the client area, BeforeDraw, layout, background,
 * then, only when the plot has room, grid, wall, axes and the two later hooks. Every hook runs
 * inside a saved painter state.
 */
#include "app/chart/chartpainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/bridge/qtmap.h"
#include "app/chart/chartfonts.h"
#include "present/floatmask.h"

namespace zt {
namespace {

// Saves the painter's state and brings it back, also when a hook raises.
class TPainterState {
 public:
  explicit TPainterState(QPainter& p) : p_(p) { p_.save(); }
  ~TPainterState() { p_.restore(); }
  TPainterState(const TPainterState&) = delete;
  TPainterState& operator=(const TPainterState&) = delete;

 private:
  QPainter& p_;
};

// Depth of the longest visible ticks: major 5 and minor 3 give 5; hidden major ticks with minor 3
// give 3, but minor ticks count only when the ticking asks for some. A negative length gives 0.
int TickLength(const TChartAxisStyle& a) {
  int len = a.Ticks.Visible ? a.TickLength : 0;
  if (a.MinorTicks.Visible && a.Ticking.MinorTickCount > 0) len = std::max(len, a.MinorTickLength);
  return std::max(len, 0);
}

int LabelHeight(const TChartAxisStyle& a) { return static_cast<int>(std::ceil(QFontMetricsF(ChartFont(a.LabelsFont)).height())); }

double LabelWidth(const QFontMetricsF& fm, const QString& s) { return std::ceil(fm.horizontalAdvance(s)); }

// Pixels the rotated title takes across its axis.
int TitleExtent(const TChartAxisStyle& a, bool horizontalAxis) {
  if (a.Title.empty()) return 0;
  const QFontMetricsF fm(ChartFont(a.TitleFont));
  const double w = fm.horizontalAdvance(QString::fromStdString(a.Title)), h = fm.height();
  // Across a horizontal axis the title takes w·|sin| + h·|cos|: at 0 degrees its height h, at 90
  // its width w. The 1e-9 keeps a value such as 12.0000000001, left over from cos and sin, from
  // rounding up to 13.
  const double rad = a.TitleAngle * std::numbers::pi / 180;
  const double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
  const double extent = horizontalAxis ? w * s + h * c : w * c + h * s;
  return static_cast<int>(std::ceil(extent - 1e-9));
}

int Space(const TChartAxisStyle& a, const TAxisLayout& l) {
  // Depth of one side: 1 for the axis line, then the ticks, then gap and labels if labels show,
  // then gap and title if there is one.
  int space = 1 + TickLength(a);  // the axis line, then the ticks
  if (a.LabelsVisible) space += kAxisLabelGap + l.LabelsExtent;
  if (l.TitleExtent > 0) space += kAxisLabelGap + l.TitleExtent;
  return space;
}

// Labels come one per major tick at the same index, which DrawChartAxes relies on. Horizontal axes
// pass measureWidth false because their LabelsExtent is the font height, already set.
void MakeLabels(const TChartAxisStyle& a, TAxisLayout& l, const QFontMetricsF& fm, bool measureWidth) {
  l.Labels.clear();
  int widest = 0;
  for (double v : l.Ticks.Major) {
    l.Labels.push_back(AxisLabelText(a, v));
    widest = std::max(widest, static_cast<int>(LabelWidth(fm, l.Labels.back())));
  }
  if (measureWidth) l.LabelsExtent = a.LabelsVisible ? widest : 0;
}

}  // namespace

QString AxisLabelText(const TChartAxisStyle& axis, double value) {
  return QString::fromStdString(FormatFloatMask(axis.LabelFormat, value));
}

TChartLayout LayoutChart(TChartGeometry& geometry, const TChartStyle& style) {
  TChartLayout layout;
  // Zeroed first, so a hidden axis or an empty client area leaves no space on that side.
  for (int s = 0; s < kAxisSideCount; ++s) geometry.AxisSpace[s] = 0;
  if (geometry.ClientWidth <= 0 || geometry.ClientHeight <= 0) return layout;

  constexpr TAxisSide kHorizontal[2] = {TAxisSide::Top, TAxisSide::Bottom};
  constexpr TAxisSide kVertical[2] = {TAxisSide::Left, TAxisSide::Right};

  // 1. The depth of the horizontal axes: one line of labels and the title.
  for (TAxisSide side : kHorizontal) {
    if (!geometry.Axis(side).Visible) continue;
    const TChartAxisStyle& a = style.Axis(side);
    TAxisLayout& l = layout.Axes[static_cast<int>(side)];
    l.LabelsExtent = a.LabelsVisible ? LabelHeight(a) : 0;
    l.TitleExtent = TitleExtent(a, true);
    geometry.Space(side) = Space(a, l);
  }
  // 2. The vertical axes over the height that remains: their labels' widths.
  for (TAxisSide side : kVertical) {
    if (!geometry.Axis(side).Visible) continue;
    const TChartAxisStyle& a = style.Axis(side);
    TAxisLayout& l = layout.Axes[static_cast<int>(side)];
    const TAxisRange& r = geometry.Axis(side);
    const QFontMetricsF fm(ChartFont(a.LabelsFont));
    // Vertical labels stack, so the tick spacing is bounded by one line of the label font.
    l.Ticks = ComputeAxisTicks(r.Minimum, r.Maximum, geometry.AxisPixels(side), std::ceil(fm.height()), a.Ticking);
    MakeLabels(a, l, fm, true);
    l.TitleExtent = TitleExtent(a, false);
    geometry.Space(side) = Space(a, l);
  }
  // 3. The horizontal axes' ticks over the width that remains, spaced by their labels' widths.
  for (TAxisSide side : kHorizontal) {
    if (!geometry.Axis(side).Visible) continue;
    const TChartAxisStyle& a = style.Axis(side);
    TAxisLayout& l = layout.Axes[static_cast<int>(side)];
    const TAxisRange& r = geometry.Axis(side);
    const QFontMetricsF fm(ChartFont(a.LabelsFont));
    // The first guess of a label's width comes from the labels of the range's ends. If the tick
    // labels turn out wider, the ticks are computed once more with that width. The second result
    // is kept even if its labels are wider still.
    double extent = std::max(LabelWidth(fm, AxisLabelText(a, r.Minimum)), LabelWidth(fm, AxisLabelText(a, r.Maximum)));
    for (int pass = 0; pass < 2; ++pass) {
      l.Ticks = ComputeAxisTicks(r.Minimum, r.Maximum, geometry.AxisPixels(side), extent, a.Ticking);
      MakeLabels(a, l, fm, false);
      double widest = 0;
      for (const QString& s : l.Labels) widest = std::max(widest, LabelWidth(fm, s));
      if (widest <= extent) break;
      extent = widest;
    }
  }
  return layout;
}

void DrawChartBackground(TChartCanvas& canvas, const TChartStyle& style) {
  const TChartGeometry& g = canvas.Geometry();
  QPainter& p = canvas.Painter();
  const QRectF all(0, 0, g.ClientWidth, g.ClientHeight);
  if (style.Gradient) {
    // Vertical gradient, start colour at the top and end colour at the bottom. With no gradient
    // and clNone, nothing is painted and the ground stays as it was.
    QLinearGradient gradient(0, 0, 0, g.ClientHeight);
    gradient.setColorAt(0, ToQColor(style.GradientStart));
    gradient.setColorAt(1, ToQColor(style.GradientEnd));
    p.fillRect(all, gradient);
  } else if (style.Color != clNone) {
    p.fillRect(all, ToQColor(style.Color));
  }
}

void DrawChartGrid(TChartCanvas& canvas, const TChartStyle& style, const TChartLayout& layout) {
  const TChartGeometry& g = canvas.Geometry();
  const TRect p = g.PlotRect();
  for (int s = 0; s < kAxisSideCount; ++s) {
    const TAxisSide side = static_cast<TAxisSide>(s);
    if (!g.Axis(side).Visible) continue;
    const TChartAxisStyle& a = style.Axis(side);
    const TAxisLayout& l = layout.Axes[s];
    // Pass 0 is the minor grid, so the major grid is drawn over it.
    for (int pass = 0; pass < 2; ++pass) {
      const TChartPen& pen = pass == 0 ? a.MinorGrid : a.Grid;
      if (!pen.Visible) continue;
      canvas.SetPen(pen.Color, pen.Width, pen.Style);
      for (double v : pass == 0 ? l.Ticks.Minor : l.Ticks.Major) {
        const int px = g.ValueToPixel(side, v);
        if (IsHorizontalAxis(side)) {
          // PlotRect is inclusive and LineTo stops one pixel short, so ending at Bottom + 1 covers
          // the rows Top through Bottom.
          if (px >= p.Left && px <= p.Right) canvas.Line(px, p.Top, px, p.Bottom + 1);
        } else {
          if (px >= p.Top && px <= p.Bottom) canvas.Line(p.Left, px, p.Right + 1, px);
        }
      }
    }
  }
}

void DrawChartBackWall(TChartCanvas& canvas, const TChartStyle& style) {
  if (!style.BackWallFrame || !style.BackWallPen.Visible) return;
  const TRect p = canvas.Geometry().PlotRect();
  canvas.SetPen(style.BackWallPen.Color, style.BackWallPen.Width, style.BackWallPen.Style);
  canvas.SetNoBrush();
  // Right and bottom are exclusive, so the outline runs on columns Left - 1 and Right + 1 and rows
  // Top - 1 and Bottom + 1, one pixel outside the plot.
  canvas.Rectangle(p.Left - 1, p.Top - 1, p.Right + 2, p.Bottom + 2);
}

void DrawChartAxes(TChartCanvas& canvas, const TChartStyle& style, const TChartLayout& layout) {
  const TChartGeometry& g = canvas.Geometry();
  const TRect p = g.PlotRect();
  for (int s = 0; s < kAxisSideCount; ++s) {
    const TAxisSide side = static_cast<TAxisSide>(s);
    if (!g.Axis(side).Visible) continue;
    const TChartAxisStyle& a = style.Axis(side);
    const TAxisLayout& l = layout.Axes[s];
    const bool horizontal = IsHorizontalAxis(side);
    // outward direction and the axis line's position
    const int out = side == TAxisSide::Left || side == TAxisSide::Top ? -1 : 1;
    const int at = side == TAxisSide::Left ? p.Left - 1
                   : side == TAxisSide::Right ? p.Right + 1
                   : side == TAxisSide::Top  ? p.Top - 1
                                             : p.Bottom + 1;
    // A tick starts just outside the axis line. Because LineTo stops short, it covers exactly
    // `length` pixels: from at + out to at + out·length.
    auto tick = [&](int pos, int length) {
      if (length <= 0) return;
      if (horizontal)
        canvas.Line(pos, at + out, pos, at + out + out * length);
      else
        canvas.Line(at + out, pos, at + out + out * length, pos);
    };
    auto inPlot = [&](int pos) { return horizontal ? pos >= p.Left && pos <= p.Right : pos >= p.Top && pos <= p.Bottom; };

    if (a.MinorTicks.Visible && a.MinorTickLength > 0) {
      canvas.SetPen(a.MinorTicks.Color, a.MinorTicks.Width, 0);
      for (double v : l.Ticks.Minor) {
        const int px = g.ValueToPixel(side, v);
        if (inPlot(px)) tick(px, a.MinorTickLength);
      }
    }
    if (a.Ticks.Visible && a.TickLength > 0) {
      canvas.SetPen(a.Ticks.Color, a.Ticks.Width, 0);
      for (double v : l.Ticks.Major) {
        const int px = g.ValueToPixel(side, v);
        if (inPlot(px)) tick(px, a.TickLength);
      }
    }
    if (a.Line.Visible) {
      canvas.SetPen(a.Line.Color, a.Line.Width, a.Line.Style);
      if (horizontal)
        canvas.Line(p.Left - 1, at, p.Right + 2, at);
      else
        canvas.Line(at, p.Top - 1, at, p.Bottom + 2);
    }

    // labels, then the title, outwards from the ticks
    const int tickLen = TickLength(a);
    // offset is counted from the axis line to the near edge of the labels.
    double offset = 1 + tickLen + kAxisLabelGap;  // from the axis line to the labels' near edge
    if (a.LabelsVisible) {
      canvas.SetFont(a.LabelsFont);
      const double h = QFontMetricsF(canvas.Font()).height();
      for (size_t i = 0; i < l.Ticks.Major.size() && i < l.Labels.size(); ++i) {
        const int px = g.ValueToPixel(side, l.Ticks.Major[i]);
        if (!inPlot(px)) continue;
        const QString& text = l.Labels[i];
        const double w = QFontMetricsF(canvas.Font()).horizontalAdvance(text);
        // Pixel px spans px to px + 1 in text coordinates, so px + 0.5 centres the label on the
        // tick.
        const double centre = px + 0.5;
        switch (side) {
          // Left labels are right-aligned so that their right edge sits at at - offset + 1. Top
          // labels end just above that row in the same way.
          case TAxisSide::Left: canvas.TextOut(at - offset + 1 - w, centre - h / 2, text); break;
          case TAxisSide::Right: canvas.TextOut(at + offset, centre - h / 2, text); break;
          case TAxisSide::Top: canvas.TextOut(centre - w / 2, at - offset + 1 - h, text); break;
          case TAxisSide::Bottom: canvas.TextOut(centre - w / 2, at + offset, text); break;
        }
      }
      // The title then starts past the widest label measured in the layout.
      offset += l.LabelsExtent + kAxisLabelGap;
    }
    if (l.TitleExtent > 0) {
      canvas.SetFont(a.TitleFont);
      const QString title = QString::fromStdString(a.Title);
      const double mid = l.TitleExtent / 2.0;
      if (horizontal) {
        // Centred over the plot's columns, Left through Right inclusive. The title's centre sits
        // mid pixels beyond offset, so its rotated box fills TitleExtent.
        const double cx = (p.Left + p.Right + 1) / 2.0;
        const double cy = side == TAxisSide::Bottom ? at + offset + mid : at - offset + 1 - mid;
        canvas.RotatedTextOut(cx, cy, a.TitleAngle, title);
      } else {
        const double cy = (p.Top + p.Bottom + 1) / 2.0;
        const double cx = side == TAxisSide::Right ? at + offset + mid : at - offset + 1 - mid;
        canvas.RotatedTextOut(cx, cy, a.TitleAngle, title);
      }
    }
  }
}

TChartLayout PaintChart(QPainter& painter, TChartGeometry& geometry, const TChartStyle& style, const TChartHooks& hooks,
                        bool forExport, double scale) {
  if (geometry.ClientWidth <= 0 || geometry.ClientHeight <= 0) return {};
  TPainterState whole(painter);
  // Nothing drawn for this chart, hooks included, reaches outside the client area.
  painter.setClipRect(QRectF(0, 0, geometry.ClientWidth, geometry.ClientHeight));
  TChartCanvas canvas(painter, geometry, forExport, scale);
  if (hooks.BeforeDraw) {
    // BeforeDraw may change the geometry, so the size is checked again after it.
    TPainterState s(painter);
    hooks.BeforeDraw(canvas);
  }
  if (geometry.ClientWidth <= 0 || geometry.ClientHeight <= 0) return {};  // the hook may have shrunk it
  const TChartLayout layout = LayoutChart(geometry, style);
  DrawChartBackground(canvas, style);
  // With no room for a plot, only the background is drawn. The later hooks do not run.
  if (geometry.IsPlotEmpty()) return layout;
  DrawChartGrid(canvas, style, layout);
  DrawChartBackWall(canvas, style);
  DrawChartAxes(canvas, style, layout);
  // Each later hook gets a fresh canvas and a saved painter state. The pen, brush and font left by
  // the axes do not carry over, and a hook's changes do not outlive it, even when it raises.
  for (const auto* hook : {&hooks.BeforeDrawSeries, &hooks.AfterDraw}) {
    if (!*hook) continue;
    TPainterState s(painter);
    TChartCanvas hookCanvas(painter, geometry, forExport, scale);
    (*hook)(hookCanvas);
  }
  return layout;
}

}  // namespace zt
