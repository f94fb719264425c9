/*
 * Tests the chart's pure layout and drawing math without any window. SampleGeometry builds one
 * fixed layout, and the geometry, hit-test and axis-band tests derive their expected pixels from
 * it. ComputeAxisTicks, FormatFloatMask, the paint helpers and the option appliers are free
 * functions, tested apart from any geometry. The locale test changes the process-wide C locale and
 * restores it before it checks anything.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "present/chartgeometry.h"
#include "present/chartstyle.h"
#include "present/floatmask.h"
#include "present/options.h"
#include "present/paintmath.h"

using namespace zt;

namespace {

// Non-finite values drive the clamping cases: ValueToPixel must turn them into ±kPixelLimit or an
// axis start, never an undefined pixel.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A 400 x 300 chart with margins 4/60/20/10 and 30 pixels of left-axis room, 20 of bottom room:
// the plot spans columns 34..379 and rows 60..269.
TChartGeometry SampleGeometry() {
  // Plot left = MarginLeft 4 + left room 30 = 34; plot top = MarginTop 60 with no visible top
  // axis; the hidden right axis leaves right = 400 - 1 - MarginRight 20.
  TChartGeometry g;
  g.SetClientSize(400, 300);
  g.MarginLeft = 4;
  g.MarginTop = 60;
  g.MarginRight = 20;
  g.MarginBottom = 10;
  g.Space(TAxisSide::Left) = 30;
  g.Space(TAxisSide::Bottom) = 20;
  g.Axis(TAxisSide::Top).Visible = false;
  g.Axis(TAxisSide::Right).Visible = false;
  g.Space(TAxisSide::Right) = 50;  // a hidden axis takes no room
  g.SetMinMax(TAxisSide::Left, -20, 5);
  g.SetMinMax(TAxisSide::Bottom, 0, 10);
  return g;
}

// A chart item at one point in axis units.
class TDot : public TGraphicMoComponent {
 public:
  ZT_SAVING_CLASS(TDot)
  double X = 5, Y = 0;
  // Answers the pixel distance between (x, y) and the dot's screen position, so it depends on the
  // parent chart's axes as set below.
  double RoToScreenPoint(int x, int y) const override { return std::hypot(ValueToXScreen(X) - x, ValueToYScreen(Y) - y); }
};

}  // namespace

TEST(ChartGeometry, PlotRectangleFromClientSizeMarginsAndAxisRoom) {
  TChartGeometry g = SampleGeometry();
  const TRect r = g.PlotRect();
  EXPECT_EQ(r.Left, 34);
  EXPECT_EQ(r.Top, 60);
  // Bottom row 269 gives AxisPixels 269 - 60 = 209 for the left axis; columns 34..379 give 345 for
  // the bottom axis.
  EXPECT_EQ(r.Right, 379);   // 400 - 1 - 20
  EXPECT_EQ(r.Bottom, 269);  // 300 - 1 - 10 - 20
  EXPECT_FALSE(g.IsPlotEmpty());
  EXPECT_EQ(g.AxisPixels(TAxisSide::Bottom), 345);
  EXPECT_EQ(g.AxisPixels(TAxisSide::Left), 209);

  // The right room of 50 now comes off the plot: 379 - 50 = 329.
  g.Axis(TAxisSide::Right).Visible = true;  // now its 50 pixels count
  EXPECT_EQ(g.PlotRect().Right, 329);
}

// Each case is checked three ways: the rounded pixel, the way back within half a pixel, and the
// unrounded ValueToPixelF position going back exactly.
TEST(ChartGeometry, ValuePixelRoundTripsOnNormalAndInvertedAxes) {
  TChartGeometry g = SampleGeometry();
  struct Case {
    TAxisSide side;
    bool inverted;
    double value;
    int pixel;
  };
  // Left axis -20..5 over rows 269 (bottom) .. 60 (top): 209 px for 25 eV.
  const Case cases[] = {
      {TAxisSide::Left, false, -20, 269}, {TAxisSide::Left, false, 5, 60},   {TAxisSide::Left, false, 0, 102},
      {TAxisSide::Left, true, -20, 60},   {TAxisSide::Left, true, 5, 269},   {TAxisSide::Left, true, 0, 227},
      {TAxisSide::Bottom, false, 0, 34},  {TAxisSide::Bottom, false, 10, 379}, {TAxisSide::Bottom, false, 5, 206},
      {TAxisSide::Bottom, true, 0, 379},  {TAxisSide::Bottom, true, 10, 34}, {TAxisSide::Bottom, true, 5, 206},
  };
  for (const Case& c : cases) {
    g.Axis(c.side).Inverted = c.inverted;
    // Worked case: 0 on the left axis lies 20/25 of the way up, so 269 - 0.8 * 209 = 101.8, which
    // rounds to 102 (227.2 -> 227 when inverted). For the bottom axis, 5 gives 34 + 172.5 = 206.5,
    // and half to even gives 206 both ways.
    EXPECT_EQ(g.ValueToPixel(c.side, c.value), c.pixel) << static_cast<int>(c.side) << " " << c.inverted << " " << c.value;
    // back to the value within half a pixel
    const double perPixel = 1.0 / std::fabs(g.AxisPixels(c.side)) *
                            std::fabs(g.Axis(c.side).Maximum - g.Axis(c.side).Minimum);
    EXPECT_NEAR(g.PixelToValue(c.side, c.pixel), c.value, perPixel / 2 + 1e-12);
    // the unrounded position goes back exactly
    EXPECT_NEAR(g.PixelToValue(c.side, g.ValueToPixelF(c.side, c.value)), c.value, 1e-12);
    // Reset so the next case starts from a normal axis, since cases share one geometry.
    g.Axis(c.side).Inverted = false;
  }
  // Positions are rounded half to even: 0.5 px steps on a 0..345 axis over 345 px.
  g.SetMinMax(TAxisSide::Bottom, 0, 345);
  EXPECT_EQ(g.ValueToPixel(TAxisSide::Bottom, 0.5), 34);  // 34.5 -> 34
  EXPECT_EQ(g.ValueToPixel(TAxisSide::Bottom, 1.5), 36);  // 35.5 -> 36

  // IChartAxes: x is the bottom axis, y the left one.
  const IChartAxes& axes = g;
  // The axis maximum 345 lands on the plot's right column.
  EXPECT_EQ(axes.XValueToPixel(345), 379);
  EXPECT_EQ(axes.YValueToPixel(5), 60);
  EXPECT_DOUBLE_EQ(axes.YPixelToValue(269), -20);
}

// The dot at (5, 0) sits at pixel (206, 102) per the round-trip table: 6 pixels below still counts
// as on it, 7 does not.
TEST(ChartGeometry, ChartItemsHitTestThroughTheGeometry) {
  TChartGeometry g = SampleGeometry();
  int repaints = 0;
  g.OnRepaint = [&] { ++repaints; };
  TDot dot;
  dot.ParentMoChart = &g;
  dot.SetVisible(true);
  EXPECT_TRUE(dot.IsMouseOn(206, 102));
  EXPECT_TRUE(dot.IsMouseOn(206, 108));
  EXPECT_FALSE(dot.IsMouseOn(206, 109));
  // Hiding the chart makes its items undrawable; Update still reaches the chart's OnRepaint
  // callback exactly once.
  g.Visible = false;
  EXPECT_FALSE(dot.IsCanBeDrawn());
  dot.Update();
  EXPECT_EQ(repaints, 1);
}

TEST(ChartGeometry, AxisBands) {
  const TChartGeometry g = SampleGeometry();
  // left band: columns 4..33, rows of the plot
  EXPECT_TRUE(g.IsOnAxis(TAxisSide::Left, 4, 100));
  EXPECT_TRUE(g.IsOnAxis(TAxisSide::Left, 33, 269));
  EXPECT_FALSE(g.IsOnAxis(TAxisSide::Left, 34, 100));
  EXPECT_FALSE(g.IsOnAxis(TAxisSide::Left, 20, 270));
  // bottom band: rows 270..289 under the plot
  EXPECT_TRUE(g.IsOnAxis(TAxisSide::Bottom, 100, 270));
  EXPECT_TRUE(g.IsOnAxis(TAxisSide::Bottom, 379, 289));
  EXPECT_FALSE(g.IsOnAxis(TAxisSide::Bottom, 100, 290));
  EXPECT_EQ(g.AxisAt(100, 280), static_cast<int>(TAxisSide::Bottom));
  EXPECT_EQ(g.AxisAt(10, 150), static_cast<int>(TAxisSide::Left));
  // A point inside the plot belongs to no axis.
  EXPECT_EQ(g.AxisAt(200, 150), -1);
  EXPECT_EQ(g.AxisAt(390, 150), -1);  // the right axis is hidden

  TChartGeometry h = SampleGeometry();
  h.Space(TAxisSide::Bottom) = 0;  // an axis without labels is still hit in a thin band
  // The thin band reaches 4 rows below the plot's bottom row and no further.
  EXPECT_TRUE(h.IsOnAxis(TAxisSide::Bottom, 100, h.PlotRect().Bottom + 4));
  EXPECT_FALSE(h.IsOnAxis(TAxisSide::Bottom, 100, h.PlotRect().Bottom + 5));
}

// Zero, negative and too-small client sizes with 8-pixel margins must still give an ordered, empty
// plot rectangle, pixels inside it and finite values.
TEST(ChartGeometry, BadInputStaysHarmless) {
  TChartGeometry g;
  for (auto [w, h] : {std::pair{0, 0}, std::pair{-10, 50}, std::pair{50, -3}, std::pair{10, 10}}) {
    g.SetClientSize(w, h);
    g.MarginLeft = g.MarginRight = 8;
    g.MarginTop = g.MarginBottom = 8;
    const TRect r = g.PlotRect();
    EXPECT_LE(r.Left, r.Right);
    EXPECT_LE(r.Top, r.Bottom);
    EXPECT_TRUE(g.IsPlotEmpty()) << w << "x" << h;
    for (TAxisSide side : {TAxisSide::Bottom, TAxisSide::Left}) {
      const int px = g.ValueToPixel(side, 0.5);
      // The pixel must stay on the plot rectangle, which here has no area.
      EXPECT_TRUE(IsPointInRect(IsHorizontalAxis(side) ? px : r.Left, IsHorizontalAxis(side) ? r.Top : px, r));
      EXPECT_TRUE(std::isfinite(g.PixelToValue(side, 7)));
    }
  }
  g.SetClientSize(0, 0);  // nothing left of the plot: the axes sit at their start
  // With nothing left of the plot, the bottom axis sits at the left margin, 8.
  EXPECT_EQ(g.ValueToPixel(TAxisSide::Bottom, 0.5), 8);
  EXPECT_DOUBLE_EQ(g.PixelToValue(TAxisSide::Left, 100), 0);

  TChartGeometry s = SampleGeometry();
  s.SetMinMax(TAxisSide::Left, 3, 3);  // min = max: every value at the axis start
  // Row 269 is the start of the left axis, its bottom row.
  EXPECT_EQ(s.ValueToPixel(TAxisSide::Left, 3), 269);
  EXPECT_EQ(s.ValueToPixel(TAxisSide::Left, 100), 269);
  EXPECT_DOUBLE_EQ(s.PixelToValue(TAxisSide::Left, 100), 3);

  s.SetMinMax(TAxisSide::Left, -20, 5);
  // NaN is pushed off the top like +inf; the left axis grows upwards, so large values give
  // negative pixels.
  EXPECT_EQ(s.ValueToPixel(TAxisSide::Left, kNaN), -TChartGeometry::kPixelLimit);
  EXPECT_EQ(s.ValueToPixel(TAxisSide::Left, kInf), -TChartGeometry::kPixelLimit);  // far above
  EXPECT_EQ(s.ValueToPixel(TAxisSide::Left, -kInf), TChartGeometry::kPixelLimit);  // far below
  EXPECT_EQ(s.ValueToPixel(TAxisSide::Bottom, kInf), TChartGeometry::kPixelLimit);
  // A finite but huge value is clamped like infinity rather than overflowing the int pixel.
  EXPECT_EQ(s.ValueToPixel(TAxisSide::Left, 1e300), -TChartGeometry::kPixelLimit);
  // A NaN pixel maps back to the axis minimum.
  EXPECT_DOUBLE_EQ(s.PixelToValue(TAxisSide::Left, kNaN), -20);
  s.SetMinMax(TAxisSide::Left, kNaN, 5);
  // Non-finite axis limits put every value at the axis start.
  EXPECT_EQ(s.ValueToPixel(TAxisSide::Left, 1), 269);
  s.SetMinMax(TAxisSide::Left, -kInf, kInf);
  EXPECT_EQ(s.ValueToPixel(TAxisSide::Left, 1), 269);
}

TEST(ChartGeometry, Ticks) {
  TTickRule rule;  // automatic, 10 % separation, rounded first label, 4 minor ticks
  // -20..5 eV over 209 px with 14-px labels: 16 px needed per label -> 2 eV steps
  TAxisTicks t = ComputeAxisTicks(-20, 5, 209, 14, rule);
  // 25 eV over about 13 fitting labels would be a step of about 1.9; the next round step is 2,
  // which gives -20, -18, ..., 4.
  EXPECT_DOUBLE_EQ(t.Step, 2);
  ASSERT_EQ(t.Major.size(), 13u);
  EXPECT_DOUBLE_EQ(t.Major.front(), -20);
  EXPECT_DOUBLE_EQ(t.Major.back(), 4);
  EXPECT_DOUBLE_EQ(t.Major[10], 0);  // exactly zero, not a rounding residue
  // minor ticks: 4 per step, also after the last label up to 5 eV
  EXPECT_DOUBLE_EQ(t.Minor.front(), -19.6);
  EXPECT_NEAR(t.Minor.back(), 4.8, 1e-12);
  EXPECT_EQ(t.Minor.size(), 12u * 4 + 2);

  // a manual increment that is too dense grows to a 1-2-5 multiple of itself until the labels
  // fit; without separation it stays
  rule.Increment = 0.5;
  // 0.5 -> 1 is still too dense, and 2.5 gives 10 labels of about 21 px each; for 0.3, 1.5 gives
  // about 17 labels of only 12 px, so it grows to 3.
  EXPECT_DOUBLE_EQ(ComputeAxisTicks(-20, 5, 209, 14, rule).Step, 2.5);
  rule.Increment = 0.3;
  EXPECT_DOUBLE_EQ(ComputeAxisTicks(-20, 5, 209, 14, rule).Step, 3);
  rule.Increment = 4;  // wide enough already
  EXPECT_DOUBLE_EQ(ComputeAxisTicks(-20, 5, 209, 14, rule).Step, 4);
  rule.Increment = 0.5;
  rule.LabelsSeparation = 0;
  t = ComputeAxisTicks(-20, 5, 209, 14, rule);
  EXPECT_DOUBLE_EQ(t.Step, 0.5);
  // Without separation the 0.5 step is kept: 25 / 0.5 + 1 = 51 labels, both ends included.
  EXPECT_EQ(t.Major.size(), 51u);

  // first label not rounded: labels from the minimum on
  TTickRule plain;
  plain.RoundFirstLabel = false;
  plain.Increment = 50;
  t = ComputeAxisTicks(312.5, 620, 600, 30, plain);
  ASSERT_GE(t.Major.size(), 2u);
  EXPECT_DOUBLE_EQ(t.Major[0], 312.5);
  EXPECT_DOUBLE_EQ(t.Major[1], 362.5);

  // reversed ends give the same ticks; degenerate and bad input give none or one
  EXPECT_EQ(ComputeAxisTicks(5, -20, 209, 14, TTickRule{}).Major, ComputeAxisTicks(-20, 5, 209, 14, TTickRule{}).Major);
  // A zero-width range gives its single value; NaN, infinite ends or no pixels give no labels.
  EXPECT_EQ(ComputeAxisTicks(3, 3, 200, 14, TTickRule{}).Major, std::vector<double>{3});
  EXPECT_TRUE(ComputeAxisTicks(kNaN, 3, 200, 14, TTickRule{}).Major.empty());
  EXPECT_TRUE(ComputeAxisTicks(0, kInf, 200, 14, TTickRule{}).Major.empty());
  EXPECT_TRUE(ComputeAxisTicks(0, 1, 0, 14, TTickRule{}).Major.empty());
  EXPECT_TRUE(ComputeAxisTicks(0, 1, -5, 14, TTickRule{}).Major.empty());
  // a huge range on many pixels never makes more than 1000 labels
  TTickRule tiny;
  tiny.Increment = 1e-9;
  tiny.LabelsSeparation = 0;
  // The cap holds even with a requested increment of 1e-9 and no separation.
  EXPECT_LE(ComputeAxisTicks(0, 1e6, 1e6, 0, tiny).Major.size(), 1001u);
}

TEST(ChartGeometry, BezierChainAcceptance) {
  // Accepted counts in these cases are 4, 7 and 799, i.e. of the form 3k + 1 between 4 and 799;
  // 800 and counts of other forms are rejected.
  for (auto [n, ok] : {std::pair<size_t, bool>{4, true}, {7, true}, {799, true}, {1, false}, {0, false}, {2, false},
                       {5, false}, {6, false}, {800, false}})
    EXPECT_EQ(IsBezierChainAccepted(n), ok) << n;
}

TEST(FloatMask, AxisLabelMasks) {
  struct Case {
    const char* mask;
    double value;
    const char* text;
  };
  // Cases cover grouping, optional and forced digits, quoted literals, negative and zero sections,
  // exponents, and non-finite values.
  const Case cases[] = {
      {"#,#####0.####  ", -12.5, "-12.5  "},
      {"#,#####0.####  ", 0, "0  "},
      {"#,#####0.####  ", 1234.56789, "1,234.5679  "},
      {"#,#####0.####  ", -0.00001, "0  "},  // rounds to zero: no minus sign
      {"#,##0.######", 1234567.1234567, "1,234,567.123457"},
      {"#,##0.######", 0.1 + 0.2, "0.3"},
      {"#,##0.0###", 2, "2.0"},
      {"#,##0.0###", 1000, "1,000.0"},
      {"#,##0.0###", -0.25, "-0.25"},
      {"#,##0.0###", 0.00005, "0.0001"},  // half away from zero
      {"#,##0.##########", 1.5e-7, "0.00000015"},
      {"#,##0.", 12.5, "13"},
      {"#,##0.000", 2.5, "2.500"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"#.##", 0.5, ".5"},
      {"#", 0, "0"},
      {"000.0", 5, "005.0"},
      {"0.00 'eV'", 1.234, "1.23 eV"},
      {"0.0;(0.0)", -3.25, "(3.3)"},
      {"0.0;(0.0);'zero'", 0, "zero"},
      {"0.0;(0.0)", -0.01, "0.0"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E-00", 0.00012345, "1.23E-04"},
      {"0.0E+0", 0, "0.0E+0"},
      {"#,##0.0", 1e18, "1E18"},
      {"#,##0.0", kNaN, "NAN"},
      {"#,##0.0", -kInf, "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloatMask(c.mask, c.value), c.text) << c.mask << " " << c.value;
}

TEST(FloatMask, SameUnderADecimalCommaLocale) {
  // The current locale is saved so the test can return the process to it afterwards.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  const std::string a = FormatFloatMask("#,#####0.####  ", 1234.56789);
  const std::string b = FormatFloatMask("#,##0.######", 1234567.1234567);
  const std::string c = FormatFloatMask("#,##0.0###", -0.25);
  // Restored before the checks, so a failing expectation cannot leave later tests in the German
  // locale.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(a, "1,234.5679  ");
  EXPECT_EQ(b, "1,234,567.123457");
  EXPECT_EQ(c, "-0.25");
}

// Angles lie in [-pi/2, 3pi/2). A zero-length line gives pi/2, and non-finite or overflowing input
// gives 0.
TEST(PaintMath, CalcLineAngle) {
  const double pi = std::numbers::pi;
  struct Case {
    double x1, y1, x2, y2, angle;
  };
  const Case cases[] = {
      {0, 0, 10, 10, pi / 4},  {0, 0, -10, 0, pi},      {5, 5, 5, 0, -pi / 2},      {5, 5, 5, 5, pi / 2},
      {0, 0, -10, -10, 5 * pi / 4}, {0, 0, 10, -10, -pi / 4}, {0, 0, 0.00005, -3, -pi / 2}, {0, 0, -10, 10, 3 * pi / 4},
      {kNaN, 0, 1, 1, 0},      {0, 0, kInf, kInf, 0},    {0, 0, 0.001, 1e308, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CalcLineAngle(c.x1, c.y1, c.x2, c.y2), c.angle, 1e-15) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  // Sweeps all directions in 0.1 rad steps to check the range holds everywhere.
  for (double a = 0; a < 2 * pi; a += 0.1) {
    const double g = CalcLineAngle(0, 0, std::cos(a), std::sin(a));
    EXPECT_GE(g, -pi / 2);
    EXPECT_LT(g, 3 * pi / 2);
  }
}

TEST(PaintMath, SegmentFramesAndConnectorSelection) {
  // a horizontal segment: corners below-start, above-start, above-end, below-end
  auto c = SegmentFrameCorners(20, 50, 60, 50, 6);
  EXPECT_EQ(c[0].X, 20);
  EXPECT_EQ(c[0].Y, 56);
  EXPECT_EQ(c[1].Y, 44);
  EXPECT_EQ(c[2].X, 60);
  EXPECT_EQ(c[2].Y, 44);
  EXPECT_EQ(c[3].Y, 56);
  // a diagonal one: 6 cos 45 deg = 4.24 -> 4
  c = SegmentFrameCorners(0, 0, 30, 30, 6);
  EXPECT_EQ(c[0].X, -4);
  EXPECT_EQ(c[0].Y, 4);
  EXPECT_EQ(c[1].X, 4);
  EXPECT_EQ(c[1].Y, -4);

  // 40 px long: the middle 20 px
  TPoint a, b;
  // A quarter of the length is cut from each end: 10 of 40 pixels.
  ConnectorSelectionSegment(20, 50, 60, 50, a, b);
  EXPECT_EQ(a.X, 30);
  EXPECT_EQ(b.X, 50);
  EXPECT_EQ(a.Y, 50);
  ConnectorSelectionSegment(100, 100, 100, 60, a, b);  // upwards
  EXPECT_EQ(a.Y, 90);
  EXPECT_EQ(b.Y, 70);
  EXPECT_EQ(a.X, 100);
  ConnectorSelectionSegment(7, 7, 7, 7, a, b);  // a point: nothing cut
  EXPECT_EQ(a.X, 7);
  EXPECT_EQ(b.Y, 7);
}

TEST(PaintMath, FontStylesAndFontCopy) {
  // Only bold, italic, both, underline alone and strike-out alone get codes; underline or
  // strike-out combined with anything gives 0.
  const std::pair<uint8_t, int> cases[] = {
      {0, 0},
      {fsBold, 1},
      {fsItalic, 2},
      {fsBold | fsItalic, 3},
      {fsUnderline, 4},
      {fsStrikeOut, 8},
      {fsBold | fsUnderline, 0},
      {fsItalic | fsStrikeOut, 0},
      {fsBold | fsItalic | fsUnderline | fsStrikeOut, 0},
  };
  for (auto [style, code] : cases) EXPECT_EQ(FontStylesToGPFontStyle(style), code) << int(style);

  TFont f;
  f.Name = "Times New Roman";
  f.SetSize(13);
  f.Color = 0x00800000;
  f.Style = fsItalic;
  f.Pitch = fpFixed;
  f.Charset = 204;
  TFont tee;
  CopyFontToTeeFont(f, tee);
  // Every field set above must survive the copy, since the whole font is compared.
  EXPECT_EQ(tee, f);
}

TEST(ChartStyle, AppliedFromStoredOptions) {
  auto axis = NewObj<TAxisOptions>();
  axis->TitleText = "Energy (eV)";
  axis->TitleAngle = 90;
  axis->TitleFont = MakeFont("Arial", 11, 0x000000FF);
  axis->AxisWidth = 2;
  axis->AxisColor = 0x00FF0000;
  axis->TickLength = 6;
  axis->TickMinorColor = 0x0000FF00;
  // Inverted goes to the axis range, not the style, so it is checked on range.
  axis->Inverted = true;
  TChartStyle style;
  TAxisRange range;
  ApplyAxisOptions(*axis, style.Axis(TAxisSide::Left), range);
  const TChartAxisStyle& s = style.Axis(TAxisSide::Left);
  EXPECT_EQ(s.Title, "Energy (eV)");
  EXPECT_EQ(s.TitleFont, axis->TitleFont);
  EXPECT_EQ(s.Line.Width, 2);
  EXPECT_EQ(s.Line.Color, 0x00FF0000);
  EXPECT_EQ(s.TickLength, 6);
  EXPECT_EQ(s.MinorTicks.Color, 0x0000FF00);
  EXPECT_TRUE(range.Inverted);

  auto panel = NewObj<TPanelOptions>();
  // Panel color kind 1 selects a gradient; UseBorder false clears the back-wall frame.
  panel->KindOfPanelColor = 1;
  panel->GradientStartColor = 0x00FFEEDD;
  panel->UseBorder = false;
  ApplyPanelOptions(*panel, style);
  EXPECT_TRUE(style.Gradient);
  EXPECT_EQ(style.GradientStart, 0x00FFEEDD);
  EXPECT_FALSE(style.BackWallFrame);
}
