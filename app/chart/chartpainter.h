// Paints a chart through any QPainter: background (plain or gradient), grid, back-wall frame,
// axes with ticks, labels and titles, and the drawing hooks of its owner.  The screen, bitmaps
// k times larger and SVG files all go through PaintChart; whether the paint is for an export is
// a flag of the call.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <vector>

#include "app/chart/chartcanvas.h"
#include "present/chartgeometry.h"
#include "present/chartstyle.h"

class QPainter;

namespace zt {

// The drawing hooks of a chart's owner, in the order they run.
struct TChartHooks {
  // Before anything is drawn; may restyle the chart, set margins and ranges.
  std::function<void(TChartCanvas&)> BeforeDraw;
  // After the background, grid, frame and axes; the place for curves and maps.
  std::function<void(TChartCanvas&)> BeforeDrawSeries;
  // Last: annotations and overlays.
  std::function<void(TChartCanvas&)> AfterDraw;
};

// What the layout measured, per axis side.
struct TAxisLayout {
  TAxisTicks Ticks;
  std::vector<QString> Labels;  // one per major tick
  int LabelsExtent = 0;         // pixels the labels take away from the plot
  int TitleExtent = 0;          // pixels the title takes away from the plot
};
struct TChartLayout {
  std::array<TAxisLayout, kAxisSideCount> Axes;
};

// The axis line stands one pixel outside the plot; ticks, labels and title follow outwards
// with this gap between them.
constexpr int kAxisLabelGap = 2;

// Measures the visible axes, writes the room they take into geometry.AxisSpace and returns
// the ticks and labels.  Horizontal axes are measured first (their depth does not depend on
// their ticks), then the vertical ones over the height that remains, then the horizontal ones'
// ticks over the width that remains.
TChartLayout LayoutChart(TChartGeometry& geometry, const TChartStyle& style);

// The label of a tick value through the axis' mask.
QString AxisLabelText(const TChartAxisStyle& axis, double value);

// The whole paint: BeforeDraw, layout, background, grid, back wall, axes, BeforeDrawSeries,
// AfterDraw.  Nothing at all for a client area without width or height; only the background
// and the BeforeDraw hook when the plot has no room.  `scale` is the factor the painter has
// been scaled by (k of an export).  Returns the layout it drew with.
TChartLayout PaintChart(QPainter& painter, TChartGeometry& geometry, const TChartStyle& style, const TChartHooks& hooks,
                bool forExport, double scale = 1);

// The parts, for owners that paint in their own order.
void DrawChartBackground(TChartCanvas& canvas, const TChartStyle& style);
void DrawChartGrid(TChartCanvas& canvas, const TChartStyle& style, const TChartLayout& layout);
void DrawChartBackWall(TChartCanvas& canvas, const TChartStyle& style);
void DrawChartAxes(TChartCanvas& canvas, const TChartStyle& style, const TChartLayout& layout);

}  // namespace zt
