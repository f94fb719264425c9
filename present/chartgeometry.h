// The geometry of a chart, without any drawing: the client size, the four margins in pixels, the
// room the axes take beside the plot, and per axis the range, direction and visibility.  From
// these it gives the plot rectangle, the conversions between axis values and pixels, the tick
// positions and the bands in which a mouse press counts as a press on an axis.
//
// Pixels: x grows to the right and y downwards; an integer pixel position is the centre of that
// pixel.  The horizontal axes run over [plot left, plot right], the vertical ones over
// [plot top, plot bottom] with their minimum at the bottom (unless inverted).  Positions are
// rounded half to even.
//
// The painter of the window layer measures the axis labels and titles and writes the room they
// need into AxisSpace before it draws; headless users may set it themselves.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "present/chartitems.h"
#include "present/geometry.h"

namespace zt {

enum class TAxisSide : int { Left = 0, Top = 1, Right = 2, Bottom = 3 };
constexpr int kAxisSideCount = 4;
constexpr bool IsHorizontalAxis(TAxisSide side) { return side == TAxisSide::Top || side == TAxisSide::Bottom; }

// The range of one axis.  Minimum may exceed Maximum (the axis then runs the other way); equal
// ends make a degenerate axis on which every value sits at its start.
struct TAxisRange {
  double Minimum = 0;
  double Maximum = 1;
  bool Inverted = false;
  bool Visible = true;
};

// How an axis places its ticks.
struct TTickRule {
  double Increment = 0;      // the least step between labels; 0: chosen from the labels' size
  int LabelsSeparation = 10;  // percent of a label's extent kept free between labels; 0: labels may touch
  bool RoundFirstLabel = true;  // labels at whole multiples of the step; else from the minimum on
  int MinorTickCount = 4;     // minor ticks between two labels
};

struct TAxisTicks {
  double Step = 0;             // between two labels; 0 when the axis has none
  std::vector<double> Major;   // label values, ascending, within the range
  std::vector<double> Minor;   // minor tick values, ascending, within the range
};

// Ticks of a range [min, max] (either order) drawn over `axisPixels` pixels, each label taking
// `labelExtent` pixels along the axis.  Non-finite or degenerate input gives no ticks.  At most
// 1000 labels are made.
TAxisTicks ComputeAxisTicks(double min, double max, double axisPixels, double labelExtent, const TTickRule& rule);

// Whether a chain of n points is a chain of cubic Bezier segments (1 + 3k points, k >= 1).
constexpr bool IsBezierChainAccepted(std::size_t n) { return n >= 4 && (n - 1) % 3 == 0; }

class TChartGeometry : public IChartAxes {
 public:
  // Pixel positions are kept within +-kPixelLimit so that values far off the plot (or
  // infinite) stay drawable; NaN goes to -kPixelLimit, off the chart.
  static constexpr int kPixelLimit = 1000000;
  // An axis band is at least this many pixels deep, so that an axis without labels can still be
  // hit.
  static constexpr int kMinAxisBand = 4;

  // The left and bottom axes are visible, the top and right ones hidden.
  TChartGeometry();

  int ClientWidth = 0;
  int ClientHeight = 0;
  int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
  // Room the axis on each side takes outside the plot (ticks, labels, title), indexed by side.
  std::array<int, kAxisSideCount> AxisSpace{};
  std::array<TAxisRange, kAxisSideCount> Axes;
  bool Visible = true;
  // Called by Repaint (the window layer installs its repaint here).
  std::function<void()> OnRepaint;

  TAxisRange& Axis(TAxisSide side) { return Axes[static_cast<int>(side)]; }
  const TAxisRange& Axis(TAxisSide side) const { return Axes[static_cast<int>(side)]; }
  int& Space(TAxisSide side) { return AxisSpace[static_cast<int>(side)]; }
  int Space(TAxisSide side) const { return AxisSpace[static_cast<int>(side)]; }
  void SetMinMax(TAxisSide side, double min, double max);
  void SetClientSize(int width, int height);

  // The plot: margins and axis room taken off the client area.  Right and Bottom are the last
  // pixel column and row of the plot (the positions of the axes' far ends).  When the client
  // is too small the rectangle collapses onto its left/top edge (Right = Left, Bottom = Top).
  TRect PlotRect() const;
  // True when the plot has no width or no height to draw in.
  bool IsPlotEmpty() const;
  // The pixels an axis runs over, from its start to its end position.
  int AxisPixels(TAxisSide side) const;

  // Value to pixel on an axis: column for horizontal axes, row for vertical ones.
  double ValueToPixelF(TAxisSide side, double value) const;
  int ValueToPixel(TAxisSide side, double value) const;
  // Pixel to value; a degenerate axis gives its minimum.
  double PixelToValue(TAxisSide side, double pixel) const;

  // The band beside the plot in which the axis' ticks and labels stand (outside the plot,
  // along its side); empty for a hidden axis.  Bottom and Right are exclusive.
  TRect AxisBand(TAxisSide side) const;
  bool IsOnAxis(TAxisSide side, int x, int y) const;
  // The first axis (left, top, right, bottom) whose band holds the point, or -1.
  int AxisAt(int x, int y) const;

  // IChartAxes: the bottom axis is x, the left axis is y.
  int XValueToPixel(double value) const override { return ValueToPixel(TAxisSide::Bottom, value); }
  int YValueToPixel(double value) const override { return ValueToPixel(TAxisSide::Left, value); }
  double XPixelToValue(int pixel) const override { return PixelToValue(TAxisSide::Bottom, pixel); }
  double YPixelToValue(int pixel) const override { return PixelToValue(TAxisSide::Left, pixel); }
  bool IsVisible() const override { return Visible; }
  void Repaint() override {
    if (OnRepaint) OnRepaint();
  }

 private:
  // Start and end pixel of an axis, in the direction of growing values (inversion applied).
  void Ends(TAxisSide side, double& start, double& end) const;
};

}  // namespace zt
