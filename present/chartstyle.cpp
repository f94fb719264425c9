/*
 * Sets up a chart's look and copies user options into it. The constructor turns the left and right
 * axis titles; ApplyAxisOptions fills an axis style and its geometry range from axis options;
 * ApplyPanelOptions sets the panel background.
 */
#include "present/chartstyle.h"

#include "present/options.h"
#include "present/paintmath.h"

namespace zt {

TChartStyle::TChartStyle() {
  Axis(TAxisSide::Left).TitleAngle = 90;
  Axis(TAxisSide::Right).TitleAngle = 270;
}

void ApplyAxisOptions(const TAxisOptions& options, TChartAxisStyle& style, TAxisRange& range) {
  style.Title = options.TitleText;
  style.TitleAngle = options.TitleAngle;
  CopyFontToTeeFont(options.TitleFont, style.TitleFont);
  CopyFontToTeeFont(options.LabelsFont, style.LabelsFont);
  style.Line.Width = options.AxisWidth;
  style.Line.Color = options.AxisColor;
  // A width of 0 or less hides the axis line instead of drawing it thin.
  style.Line.Visible = options.AxisWidth > 0;
  style.TickLength = options.TickLength;
  style.Ticks.Width = options.TickWidth;
  style.Ticks.Color = options.TickColor;
  style.MinorTickLength = options.TickMinorLength;
  style.MinorTicks.Width = options.TickMinorWidth;
  style.MinorTicks.Color = options.TickMinorColor;
  // Direction and visibility go to the geometry range, not the style.
  range.Inverted = options.Inverted;
  range.Visible = options.Visible;
}

void ApplyPanelOptions(const TPanelOptions& options, TChartStyle& style) {
  style.Color = options.ClearColor;
  // Only kind 1 selects the gradient; any other kind gives the plain color.
  style.Gradient = options.KindOfPanelColor == 1;
  style.GradientStart = options.GradientStartColor;
  style.GradientEnd = options.GradientEndColor;
  style.BackWallFrame = options.UseBorder;
}

}  // namespace zt
