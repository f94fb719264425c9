// The contour series: levels and their colours, isolines of analytic fields, saddle cells,
// joining of segments, band colours at pixels, non-finite samples, very many levels and the
// pictures of a map on the screen, at 4x and in SVG.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>

#include <cmath>
#include <functional>
#include <limits>

#include "app/chart/chartcanvas.h"
#include "app/chart/chartexport.h"
#include "app/chart/contourseries.h"
#include "chart_test_util.h"
#include "present/chartgeometry.h"
#include "present/colors.h"

using namespace zt;

namespace {

// A lattice of f(x, y) from (x0, y0) with step h, nx x ny nodes.
TContourSeries Lattice(double x0, double y0, double h, int nx, int ny, const std::function<double(double, double)>& f) {
  TContourSeries s;
  std::vector<double> v(static_cast<size_t>(nx) * ny);
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) v[static_cast<size_t>(i) * ny + j] = f(x0 + i * h, y0 + j * h);
  s.SetData(x0, y0, h, nx, ny, std::move(v));
  return s;
}

void SetLevels(TContourSeries& s, const std::vector<double>& values) {
  s.Levels.clear();
  for (double v : values) s.Levels.push_back({v, 0, false});
}

// A chart geometry of w x h pixels with both axes over [lo, hi].
TChartGeometry Geometry(int w, int h, double lo, double hi) {
  TChartGeometry g;
  g.SetClientSize(w, h);
  g.MarginLeft = g.MarginTop = g.MarginRight = g.MarginBottom = 0;
  g.SetMinMax(TAxisSide::Bottom, lo, hi);
  g.SetMinMax(TAxisSide::Left, lo, hi);
  return g;
}

// The palette of the density options' defaults.
TContourPalette DensityPalette() { return {0x00FF0000, 0x0080FF80, 0x000000FF}; }

}  // namespace

TEST(ContourColors, LevelColorsOfThePaletteAndRoundingHalvesToEven) {
  TContourPalette p = DensityPalette();
  EXPECT_EQ(LevelColor(p, -0.8, -1, 1), 0x001A33E6);
  EXPECT_EQ(LevelColor(p, 0, -1, 1), 0x0080FF80);
  EXPECT_EQ(LevelColor(p, 1, -1, 1), 0x00FF0000);
  EXPECT_EQ(LevelColor(p, -1, -1, 1), 0x000000FF);
  EXPECT_EQ(LevelColor(p, -2, -1, 1), p.End);    // below: end colour
  EXPECT_EQ(LevelColor(p, 2, -1, 1), p.Start);   // above: start colour
  EXPECT_EQ(LevelColor(p, 0.5, 1, 1), p.End);    // degenerate range: k = 0
  TContourPalette grey{0x00020202, clNone, 0};
  // 0.25 * 2 = 0.5 rounds to 0 (half to even); halves away would give 1.
  EXPECT_EQ(LevelColor(grey, 0.25, 0, 1), 0x00000000);
  EXPECT_EQ(LevelColor(grey, 0.75, 0, 1), 0x00020202);  // 1.5 -> 2
  EXPECT_EQ(MixLevelColors(grey, 0.5), 0x00010101);
}

TEST(ContourSeries, AutomaticLevelsSpanTheFiniteDataRange) {
  TContourSeries s = Lattice(0, 0, 1, 5, 2, [](double x, double) { return x - 1; });
  s.Values[3] = std::numeric_limits<double>::quiet_NaN();
  s.SetData(s.X0, s.Y0, s.Step, s.NX, s.NY, s.Values);
  EXPECT_DOUBLE_EQ(s.DataMin(), -1);
  EXPECT_DOUBLE_EQ(s.DataMax(), 3);
  s.NumLevels = 5;
  s.Palette = DensityPalette();
  s.CreateAutoLevels();
  ASSERT_EQ(s.Levels.size(), 5u);
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(s.Levels[k].UpToValue, k - 1.0);
  EXPECT_EQ(s.Levels.front().Color, s.Palette.End);
  EXPECT_EQ(s.Levels[2].Color, s.Palette.Middle);
  EXPECT_EQ(s.Levels.back().Color, s.Palette.Start);
}

TEST(ContourSeries, LinearFieldGivesStraightOpenLinesAtTheLevel) {
  TContourSeries s = Lattice(0, 0, 0.5, 11, 5, [](double x, double y) { return x + 0 * y; });
  SetLevels(s, {2.3, 4.75});
  for (int k = 0; k < 2; ++k) {
    auto lines = s.Isolines(k);
    ASSERT_EQ(lines.size(), 1u) << k;
    EXPECT_FALSE(lines[0].Closed);
    ASSERT_EQ(lines[0].Points.size(), 5u);  // one crossing per horizontal row of edges
    for (const TRealPoint& p : lines[0].Points) EXPECT_NEAR(p.X, s.Levels[k].UpToValue, 1e-12);
    double y0 = lines[0].Points.front().Y, y1 = lines[0].Points.back().Y;
    EXPECT_DOUBLE_EQ(std::min(y0, y1), 0);
    EXPECT_DOUBLE_EQ(std::max(y0, y1), 2);
  }
  // A level outside the data has no line.
  SetLevels(s, {-1, 6});
  EXPECT_TRUE(s.Isolines(0).empty());
  EXPECT_TRUE(s.Isolines(1).empty());
}

TEST(ContourSeries, RadialFieldGivesOneClosedCircle) {
  const double h = 0.05;
  TContourSeries s = Lattice(-2, -2, h, 81, 81, [](double x, double y) { return x * x + y * y; });
  SetLevels(s, {0.25, 1, 2.25});
  auto all = s.AllIsolines();
  ASSERT_EQ(all.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(all[k].size(), 1u) << k;
    const TContourLine& line = all[k][0];
    EXPECT_TRUE(line.Closed);
    double r = std::sqrt(s.Levels[k].UpToValue);
    // Linear interpolation of x^2 across an edge errs by at most h^2 / 4 in the value.
    for (const TRealPoint& p : line.Points) EXPECT_NEAR(std::hypot(p.X, p.Y), r, h * h / (4 * r) + 1e-12);
    // Consecutive points are neighbours on the circle (joined in order, not scattered).
    for (size_t i = 0; i < line.Points.size(); ++i) {
      const TRealPoint& a = line.Points[i];
      const TRealPoint& b = line.Points[(i + 1) % line.Points.size()];
      EXPECT_LE(std::hypot(a.X - b.X, a.Y - b.Y), h * std::sqrt(2.0) + 1e-9);
    }
  }
}

TEST(ContourSeries, SaddleCellIsDecidedByTheCentreAverage) {
  // Corners (0,0) and (1,1) are 1, (1,0) and (0,1) are 0: the centre average is 0.5.
  TContourSeries s;
  s.SetData(0, 0, 1, 2, 2, {1, 0, 0, 1});  // (0,0) (0,1) (1,0) (1,1)
  struct Case {
    double level;
    // The two segments cut off these corners.
    TRealPoint cut1, cut2;
  };
  // Below the centre the high corners join, so the low corners (1,0) and (0,1) are cut off;
  // above it the high corners are cut off.
  for (const Case& c : {Case{0.4, {1, 0}, {0, 1}}, Case{0.6, {0, 0}, {1, 1}}}) {
    SetLevels(s, {c.level});
    auto lines = s.Isolines(0);
    ASSERT_EQ(lines.size(), 2u) << c.level;
    for (const TContourLine& line : lines) {
      ASSERT_EQ(line.Points.size(), 2u);
      EXPECT_FALSE(line.Closed);
      // Both ends lie at distance 0.4 along the edges from the corner they cut off.
      double mx = (line.Points[0].X + line.Points[1].X) / 2, my = (line.Points[0].Y + line.Points[1].Y) / 2;
      const TRealPoint& corner = std::hypot(mx - c.cut1.X, my - c.cut1.Y) < 0.5 ? c.cut1 : c.cut2;
      for (const TRealPoint& p : line.Points)
        EXPECT_NEAR(std::fabs(p.X - corner.X) + std::fabs(p.Y - corner.Y), 0.4, 1e-12) << c.level;
    }
  }
}

TEST(ContourSeries, SegmentsJoinIntoOneLinePerLobe) {
  // Two Gaussian lobes of opposite sign and one of each sign more: four closed loops at +-0.5.
  auto f = [](double x, double y) {
    auto g = [&](double cx, double cy) { return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy))); };
    return g(-2, -2) + g(2, 2) - g(-2, 2) - g(2, -2);
  };
  TContourSeries s = Lattice(-5, -5, 0.1, 101, 101, f);
  SetLevels(s, {-0.5, 0.5});
  auto all = s.AllIsolines();
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(all[k].size(), 2u) << k;
    for (const TContourLine& l : all[k]) {
      EXPECT_TRUE(l.Closed);
      EXPECT_GT(l.Points.size(), 20u);
    }
  }
  // A level cut by the lattice border gives open lines that end on the border.
  TContourSeries half = Lattice(0, -3, 0.1, 31, 61, [](double x, double y) { return x * x + y * y; });
  SetLevels(half, {4});
  auto lines = half.Isolines(0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].Closed);
  EXPECT_NEAR(lines[0].Points.front().X, 0, 1e-12);
  EXPECT_NEAR(lines[0].Points.back().X, 0, 1e-12);
}

TEST(ContourSeries, NonFiniteSamplesDrawNothingInTheirCells) {
  TContourSeries s = Lattice(0, 0, 1, 6, 6, [](double x, double) { return x; });
  s.Values[static_cast<size_t>(2) * 6 + 3] = std::numeric_limits<double>::quiet_NaN();
  s.Values[static_cast<size_t>(4) * 6 + 1] = std::numeric_limits<double>::infinity();
  s.SetData(0, 0, 1, 6, 6, s.Values);
  EXPECT_DOUBLE_EQ(s.DataMax(), 5);
  SetLevels(s, {2.5});
  auto lines = s.Isolines(0);
  // The line x = 2.5 is broken by the two cells beside the NaN node.
  ASSERT_EQ(lines.size(), 2u);
  size_t pts = 0;
  for (const auto& l : lines) {
    pts += l.Points.size();
    for (const auto& p : l.Points) EXPECT_DOUBLE_EQ(p.X, 2.5);
  }
  EXPECT_EQ(pts, 5u);  // crossings on rows 0..2 and 4..5: the two cells beside the NaN node are left out
  EXPECT_TRUE(std::isnan(s.ValueAt(2.5, 2.5)));
  EXPECT_DOUBLE_EQ(s.ValueAt(2.5, 0.5), 2.5);
  // Paints without trouble.
  s.Levels[0].Color = 0x000000FF;
  TChartGeometry g = Geometry(60, 60, 0, 5);
  QImage img = zt_test::DrawOnCanvas(60, 60, [&](TChartCanvas& c) {
    c.Geometry() = g;
    s.Draw(c);
  });
  EXPECT_FALSE(img.isNull());
}

TEST(ContourSeries, BandPixelsTakeTheFirstLevelAtOrAboveTheirValue) {
  // f = x on [0, 10]; levels 0, 1, ..., 10 in colours of their own.
  TContourSeries s = Lattice(0, 0, 1, 11, 11, [](double x, double) { return x; });
  for (int k = 0; k <= 10; ++k) s.Levels.push_back({double(k), RGBToColor(20 * k, 255 - 20 * k, 7 * k), false});
  s.LinesVisible = false;
  TChartGeometry g = Geometry(111, 111, 0, 10);  // 11 pixels per unit, x = 0 at pixel 0
  QRectF at;
  QImage band = s.BandImage(g, 1, at);
  ASSERT_FALSE(band.isNull());
  for (int x : {3, 20, 50, 104}) {
    double v = g.PixelToValue(TAxisSide::Bottom, x);
    int k = static_cast<int>(std::ceil(v));
    QImage img = zt_test::DrawOnCanvas(111, 111, [&](TChartCanvas& c) {
      c.Geometry() = g;
      s.Draw(c);
    });
    EXPECT_EQ(img.pixelColor(x, 50), zt_test::Q(s.Levels[k].Color)) << x << " value " << v;
  }
  // A value above every level stays unfilled.
  s.Levels.pop_back();
  s.Levels.pop_back();  // last level 8
  QImage img = zt_test::DrawOnCanvas(111, 111, [&](TChartCanvas& c) {
    c.Geometry() = g;
    s.Draw(c);
  });
  EXPECT_TRUE(zt_test::IsWhite(img, 105, 50));
  EXPECT_FALSE(zt_test::IsWhite(img, 80, 50));
  // Unsorted levels: still the first in list order whose value is at or above.
  s.Levels = {{5, 0x000000FF, false}, {2, 0x0000FF00, false}};
  EXPECT_EQ(s.BandLevel(1), 0);
  EXPECT_EQ(s.BandLevel(5.5), -1);
  QImage img2 = zt_test::DrawOnCanvas(111, 111, [&](TChartCanvas& c) {
    c.Geometry() = g;
    s.Draw(c);
  });
  EXPECT_EQ(img2.pixelColor(11, 50), zt_test::Q(0x000000FF));
}

TEST(ContourSeries, TransparencyBlendsTheBands) {
  TContourSeries s = Lattice(0, 0, 1, 3, 3, [](double, double) { return 1; });
  s.Levels = {{2, 0x00000000, false}};
  s.LinesVisible = false;
  s.TransparencyPercent = 0;
  TChartGeometry g = Geometry(40, 40, 0, 2);
  auto draw = [&] {
    return zt_test::DrawOnCanvas(40, 40, [&](TChartCanvas& c) {
      c.Geometry() = g;
      s.Draw(c);
    });
  };
  EXPECT_EQ(draw().pixelColor(20, 20), QColor(0, 0, 0));
  s.TransparencyPercent = 20;
  QColor c = draw().pixelColor(20, 20);
  EXPECT_NEAR(c.red(), 51, 2);
}

TEST(ContourSeries, DashedLevelsAndHooksAroundTheSeries) {
  TContourSeries s = Lattice(0, 0, 1, 11, 3, [](double x, double) { return x; });
  s.Levels = {{2, 0, true}, {7, 0, false}};
  s.Filled = false;
  std::vector<int> order;
  s.BeforeSeries = [&](TChartCanvas&) { order.push_back(1); };
  s.AfterSeries = [&](TChartCanvas&) { order.push_back(2); };
  TChartGeometry g = Geometry(101, 101, 0, 10);
  QImage img = zt_test::DrawOnCanvas(101, 101, [&](TChartCanvas& c) {
    c.Geometry() = g;
    s.Draw(c);
  });
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // Column of x = 2 has gaps (dashed), column of x = 7 is continuous.
  int px2 = g.ValueToPixel(TAxisSide::Bottom, 2), px7 = g.ValueToPixel(TAxisSide::Bottom, 7);
  int ink2 = 0, ink7 = 0;
  for (int y = 85; y < 100; ++y) {
    ink2 += zt_test::Ink(img, px2, y) > 0.3 || zt_test::Ink(img, px2 + 1, y) > 0.3 ? 1 : 0;
    ink7 += zt_test::Ink(img, px7, y) > 0.3 || zt_test::Ink(img, px7 + 1, y) > 0.3 ? 1 : 0;
  }
  EXPECT_EQ(ink7, 15);
  EXPECT_LT(ink2, 15);
  EXPECT_GT(ink2, 0);
}

TEST(ContourSeries, AMillionLevelsPaintWithoutHanging) {
  TContourSeries s = Lattice(-2, -2, 0.08, 51, 51, [](double x, double y) { return x * x - y * y; });
  s.NumLevels = 1000000;
  s.Palette = DensityPalette();
  s.CreateAutoLevels();
  s.MarksVisible = true;
  TChartGeometry g = Geometry(200, 200, -2, 2);
  QImage img = zt_test::DrawOnCanvas(200, 200, [&](TChartCanvas& c) {
    c.Geometry() = g;
    s.Draw(c);
  });
  EXPECT_FALSE(img.isNull());
  // One level's lines on a lattice with a million levels in the list.
  EXPECT_FALSE(s.Isolines(500000).empty());
}

TEST(ContourSeries, PicturesOnScreenAt4xAndInSvg) {
  auto f = [](double x, double y) {
    auto g = [&](double cx, double cy) { return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 1.5); };
    return g(-1.5, -1) - g(1.5, 1) + 0.5 * g(1.5, -1.5);
  };
  TContourSeries s = Lattice(-4, -4, 0.1, 81, 81, f);
  s.NumLevels = 11;
  s.Palette = DensityPalette();
  s.CreateAutoLevels();
  for (auto& l : s.Levels) l.Dashed = l.UpToValue < 1e-7;
  s.MarksVisible = true;
  s.MarkSpacing = 120;
  const QSize size(300, 300);
  auto paint = [&](QPainter& p, double k) {
    TChartGeometry g = Geometry(size.width(), size.height(), -4, 4);
    TChartCanvas c(p, g, true, k);
    s.Draw(c);
    s.DrawLegend(c, 4, 4);
  };
  QImage one = RenderChartImage(size, 1, paint);
  QImage four = RenderChartImage(size, 4, paint);
  ASSERT_EQ(four.width(), 1200);
  one.save(zt_test::OutputDir() + "/contour_series_1x.png");
  four.save(zt_test::OutputDir() + "/contour_series_4x.png");
  // Marks do not overlap.
  const auto& marks = s.MarkRects();
  EXPECT_FALSE(marks.empty());
  for (size_t i = 0; i < marks.size(); ++i)
    for (size_t j = i + 1; j < marks.size(); ++j) EXPECT_FALSE(marks[i].intersects(marks[j]));
  // The band boundary at 4x is as sharp as at 1x: along a row through a band edge (no line drawn)
  // the colour changes within 2 pixels.
  s.LinesVisible = false;
  s.MarksVisible = false;
  QImage four2 = RenderChartImage(size, 4, [&](QPainter& p, double k) {
    TChartGeometry g = Geometry(size.width(), size.height(), -4, 4);
    TChartCanvas c(p, g, true, k);
    s.Draw(c);
  });
  int row = 4 * 150, changes = 0, lastChange = -10, maxRun = 0, run = 0;
  for (int x = 1; x < four2.width(); ++x) {
    if (four2.pixel(x, row) != four2.pixel(x - 1, row)) {
      ++changes;
      run = x - lastChange == 1 ? run + 1 : 1;
      maxRun = std::max(maxRun, run);
      lastChange = x;
    }
  }
  EXPECT_GT(changes, 2);
  EXPECT_LE(maxRun, 2);
  QByteArray svg = RenderChartSvg(size, paint);
  QXmlStreamReader xml(svg);
  int images = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QStringLiteral("image")) ++images;
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(images, 1);  // the bands; lines and marks stay vectors
}
