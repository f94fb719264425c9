// How a chart looks, as plain data: per axis its title, fonts, label mask, line, ticks, grid and
// tick rule; for the chart its background (plain or gradient) and the frame of its back wall.
// The window layer paints from it; the document fills it from its stored options.
#pragma once

#include <array>
#include <string>

#include "core/records.h"
#include "present/chartgeometry.h"
#include "present/colors.h"

namespace zt {

class TAxisOptions;
class TPanelOptions;

// A pen of the chart: colour, width in pixels and dash style (TDash; 0 solid).
struct TChartPen {
  bool Visible = true;
  TColor Color = clBlack;
  double Width = 1;
  int Style = 0;
};

struct TChartAxisStyle {
  std::string Title;
  // Degrees, counter-clockwise as text reads (90: bottom to top).  Default per side: left 90,
  // right 270, top and bottom 0 (set by TChartStyle's constructor).
  int TitleAngle = 0;
  TFont TitleFont;
  TFont LabelsFont;
  bool LabelsVisible = true;
  std::string LabelFormat = "#,##0.###";  // FormatFloatMask
  TChartPen Line;                          // the axis line along the plot
  int TickLength = 4;                      // outside the plot; 0: no major ticks
  TChartPen Ticks{true, 0x00808080, 1, 0};
  int MinorTickLength = 2;
  TChartPen MinorTicks{true, 0x00808080, 1, 0};
  TChartPen Grid{true, 0x00808080, 1, 2};        // lines across the plot at the labels
  TChartPen MinorGrid{false, 0x00C0C0C0, 1, 1};  // lines at the minor ticks
  TTickRule Ticking;
};

struct TChartStyle {
  TChartStyle();

  std::array<TChartAxisStyle, kAxisSideCount> Axes;
  TColor Color = clWhite;  // the background of the whole chart
  bool Gradient = false;   // a vertical gradient from GradientStart (top) to GradientEnd (bottom)
  TColor GradientStart = clWhite;
  TColor GradientEnd = clWhite;
  bool BackWallFrame = true;  // a frame around the plot
  TChartPen BackWallPen;

  TChartAxisStyle& Axis(TAxisSide side) { return Axes[static_cast<int>(side)]; }
  const TChartAxisStyle& Axis(TAxisSide side) const { return Axes[static_cast<int>(side)]; }
};

// Copies the stored look of an axis: title and angle, fonts, line width and colour, major and
// minor ticks onto the style, and Inverted and Visible onto the range.
void ApplyAxisOptions(const TAxisOptions& options, TChartAxisStyle& style, TAxisRange& range);
// Background colour, gradient (kind 1) and back-wall frame (UseBorder).
void ApplyPanelOptions(const TPanelOptions& options, TChartStyle& style);

}  // namespace zt
