// The highlight shapes, pens, dashes, arrow heads and Bezier chains of the chart canvas, probed
// pixel by pixel on offscreen images.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPicture>

#include <cmath>
#include <limits>
#include <vector>

#include "app/chart/chartfonts.h"
#include "app/chart/painthelpers.h"
#include "chart_test_util.h"

using namespace zt;
using namespace zt_test;

namespace {
const QColor kFrame = Q(kHighlightFrameColor);  // $00F0CAA6
const QColor kBlue = Q(kLevelLabelPenColor);    // $00FF0000
const QColor kLabelBack = Q(kLevelLabelBackColor);
}  // namespace

TEST(ChartPaintHelpers, LevelCrossIsAThreePixelPlus) {
  const QImage img = DrawOnCanvas(20, 20, [](TChartCanvas& c) { DrawLevelCross(TPoint{10, 10}, c); });
  for (auto [x, y] : {std::pair{9, 10}, {10, 10}, {11, 10}, {10, 9}, {10, 11}}) EXPECT_EQ(Px(img, x, y), kBlue) << x << "," << y;
  for (auto [x, y] : {std::pair{8, 10}, {12, 10}, {10, 8}, {10, 12}, {9, 9}, {11, 11}}) EXPECT_TRUE(IsWhite(img, x, y)) << x << "," << y;
}

TEST(ChartPaintHelpers, LevelFrameWithoutTextIsOnlyTheThreePixelFrame) {
  // bar from (20.4, 30) to (59.6, 30): rounded to 20 and 60; frame from (20, 24) to (60, 36)
  const QImage img = DrawOnCanvas(120, 60, [](TChartCanvas& c) { DrawLevelFrame(c, QString(), 20.4, 30, 59.6, 30); });
  // the outline runs through columns 20 and 59 and rows 24 and 35, three pixels wide
  for (int x : {19, 20, 21, 58, 59, 60}) EXPECT_EQ(Px(img, x, 30), kFrame) << x;
  for (int x : {18, 22, 40, 57, 61}) EXPECT_TRUE(IsWhite(img, x, 30)) << x;
  for (int y : {23, 24, 25, 34, 35, 36}) EXPECT_EQ(Px(img, 40, y), kFrame) << y;
  for (int y : {22, 26, 33, 37}) EXPECT_TRUE(IsWhite(img, 40, y)) << y;
  // no label box anywhere right of the frame
  for (int x = 62; x < 120; ++x)
    for (int y = 0; y < 60; ++y) ASSERT_TRUE(IsWhite(img, x, y)) << x << "," << y;
}

TEST(ChartPaintHelpers, LevelFrameWithTextAddsTheLabelBox) {
  int textW = 0, textH = 0;
  const QImage img = DrawOnCanvas(160, 60, [&](TChartCanvas& c) {
    c.SetFont(TFont());
    textW = c.TextWidth("MO 12");
    textH = c.TextHeight("MO 12");
    DrawLevelFrame(c, "MO 12", 20, 30, 60, 30);
  });
  ASSERT_GT(textW, 10);
  // box from (62, 22) to (69 + w, 26 + h), right and bottom exclusive, 1-px blue border
  const int right = 69 + textW - 1, bottom = 26 + textH - 1;
  EXPECT_EQ(Px(img, 62, 22), kBlue);
  EXPECT_EQ(Px(img, right, bottom), kBlue);
  EXPECT_EQ(Px(img, right, 22), kBlue);
  EXPECT_TRUE(IsWhite(img, right + 1, 30));
  EXPECT_TRUE(IsWhite(img, 80, bottom + 1));
  EXPECT_EQ(Px(img, right - 1, bottom - 1), kLabelBack);  // inside, right of the text
  // the text is written inside the box
  int ink = 0;
  for (int x = 63; x < right; ++x)
    for (int y = 23; y < bottom; ++y) ink += Px(img, x, y).lightnessF() < 0.5;
  EXPECT_GT(ink, 20);
}

TEST(ChartPaintHelpers, BandFrame) {
  // a stick from (50, 80) at the foot to (50, 20) at its top
  const QImage img = DrawOnCanvas(100, 100, [](TChartCanvas& c) { DrawBandFrame(c, 50, 80, 50.4, 20); });
  // rectangle (44, 20)-(56, 80): outline on columns 44 and 55, rows 20 and 79
  for (int x : {43, 44, 45, 54, 55, 56}) EXPECT_EQ(Px(img, x, 50), kFrame) << x;
  for (int x : {42, 46, 53, 57}) EXPECT_TRUE(IsWhite(img, x, 50)) << x;
  EXPECT_EQ(Px(img, 50, 19), kFrame);
  EXPECT_EQ(Px(img, 50, 80), kFrame);
  EXPECT_TRUE(IsWhite(img, 50, 82));
}

TEST(ChartPaintHelpers, ConnectorSelectionFramesTheMiddleHalf) {
  // a 40-pixel connector from (20, 50) to (60, 50): the frame stands around (30..50, 44..56)
  const QImage img = DrawOnCanvas(100, 100, [](TChartCanvas& c) { DrawConnectorSelection(20, 50, 60, 50, c, 0x000000FF); });
  const QColor red(255, 0, 0);
  for (int x = 29; x <= 51; ++x) EXPECT_EQ(Px(img, x, 44), red) << x;  // top side, 3 px wide pen
  EXPECT_TRUE(IsWhite(img, 27, 44));
  EXPECT_TRUE(IsWhite(img, 53, 44));
  EXPECT_TRUE(IsWhite(img, 20, 50));  // the connector's own ends are outside the frame
  EXPECT_TRUE(IsWhite(img, 60, 50));
  EXPECT_EQ(Px(img, 30, 50), red);  // the two short sides
  EXPECT_EQ(Px(img, 50, 50), red);
  EXPECT_TRUE(IsWhite(img, 40, 50));  // no fill
  EXPECT_EQ(Px(img, 40, 56), red);
  EXPECT_TRUE(IsWhite(img, 40, 58));
}

TEST(ChartPaintHelpers, ConnectorHighlightIsDashed) {
  const QImage img = DrawOnCanvas(120, 60, [](TChartCanvas& c) { DrawConnectorHighlight(10, 30, 110, 30, c, 0); });
  // the top side (row 24) alternates 5 on, 5 off along its length
  int on = 0, changes = 0;
  bool last = false;
  for (int x = 12; x < 108; ++x) {
    const bool ink = Ink(img, x, 24) > 0.5;
    on += ink;
    if (x > 12 && ink != last) ++changes;
    last = ink;
  }
  EXPECT_NEAR(on, 48, 6);
  EXPECT_GE(changes, 16);
  EXPECT_TRUE(IsWhite(img, 60, 30));
}

TEST(ChartCanvas, DashPatternsInPenWidths) {
  auto row = [](int style) {
    const QImage img = DrawOnCanvas(80, 20, [style](TChartCanvas& c) {
      c.SetPen(clBlack, 1, style);
      c.DrawLine(QPointF(10, 10), QPointF(70, 10));
    });
    std::string s;
    for (int x = 10; x < 40; ++x) s += Ink(img, x, 10) > 0.5 ? '#' : '.';
    EXPECT_TRUE(IsWhite(img, 20, 9));
    EXPECT_TRUE(IsWhite(img, 20, 11));
    return s;
  };
  EXPECT_EQ(row(0), std::string(30, '#'));
  EXPECT_EQ(row(1), "#####.....#####.....#####.....");
  EXPECT_EQ(row(2), "#....#....#....#....#....#....");
  EXPECT_EQ(row(3), "#####....#....#####....#....##");
  EXPECT_EQ(row(7), std::string(30, '#'));  // an unknown style draws solid

  // a 2-px pen stretches the pattern: 10 on, 10 off
  const QImage wide = DrawOnCanvas(80, 20, [](TChartCanvas& c) {
    c.SetPen(clBlack, 2, 1);
    c.DrawLine(QPointF(10, 10), QPointF(70, 10));
  });
  std::string s;
  for (int x = 10; x < 40; ++x) s += Ink(wide, x, 10) > 0.5 ? '#' : '.';
  EXPECT_EQ(s, "##########..........##########");
}

TEST(ChartCanvas, FilledArrowHeadsFillAndOutlineHeadsDoNot) {
  // pen 4 along row 30 to (110, 30); probe 4.5 px beside the line, 18 px before the tip
  auto probe = [](int style, double inset = 0) {
    return DrawOnCanvas(130, 60, [=](TChartCanvas& c) {
      c.SetPen(clBlack, 4, 0);
      c.DrawLine(QPointF(10, 30), QPointF(110, 30), TArrow::GetArrow(0), TArrow::GetArrow(style), inset);
    });
  };
  // Pairs of heads of one size, filled and outlined, probed inside the head just before its
  // base, clear of the line and of the head's sides.
  struct Pair {
    int filled, outline, x, y;
  };
  for (const Pair& p : {Pair{2, 5, 91, 36}, Pair{3, 6, 83, 37}}) {
    ASSERT_EQ(TArrow::GetArrow(p.filled).Height, TArrow::GetArrow(p.outline).Height);
    const QImage filled = probe(p.filled), outline = probe(p.outline);
    EXPECT_GT(Ink(filled, p.x, p.y), 0.9) << p.filled;
    EXPECT_TRUE(IsWhite(outline, p.x, p.y)) << p.outline;
    EXPECT_GT(Ink(outline, 60, 30), 0.9);  // the line itself
    EXPECT_TRUE(IsWhite(filled, 60, 36));
    // the outline's sides are drawn: a pixel on the side from the base corner to the tip
    int sidePixels = 0;
    for (int y = 31; y < 60; ++y) sidePixels += Ink(outline, 100, y) > 0.5;
    EXPECT_GE(sidePixels, 4);
  }
  // the tip reaches the line's end
  EXPECT_GT(Ink(probe(3), 109, 30), 0.5);
  EXPECT_TRUE(IsWhite(probe(3), 113, 30));

  // a middle inset cuts a notch into the base of a filled head
  const TArrowCap big{true, 10, 10, true};
  auto notched = [&](double inset) {
    return DrawOnCanvas(130, 60, [=](TChartCanvas& c) {
      c.SetPen(clBlack, 2, 0);
      c.DrawLine(QPointF(10, 30), QPointF(110, 30), TArrowCap{}, big, inset);
    });
  };
  EXPECT_GT(Ink(notched(0), 93, 34), 0.9);
  EXPECT_TRUE(IsWhite(notched(5), 93, 34));
  EXPECT_GT(Ink(notched(5), 93, 30), 0.9);  // the line runs on into the notch
}

TEST(ChartCanvas, BezierChainsAndPolylines) {
  std::vector<QPointF> pts;
  for (int i = 0; i < 800; ++i) pts.emplace_back(i * 0.1, 20 + 10 * std::sin(i * 0.01));
  for (auto [n, ok] : {std::pair<size_t, bool>{1, false}, {4, true}, {6, false}, {799, true}, {800, false}}) {
    bool drawn = false;
    const std::vector<QPointF> chain(pts.begin(), pts.begin() + n);
    const QImage img = DrawOnCanvas(100, 50, [&](TChartCanvas& c) { drawn = c.DrawBeziers(chain); });
    EXPECT_EQ(drawn, ok) << n;
    if (!ok) {
      bool blank = true;
      for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 50; ++y) blank = blank && IsWhite(img, x, y);
      EXPECT_TRUE(blank) << n;
    }
  }
  // a smooth curve through its knots
  const QImage img = DrawOnCanvas(100, 50, [](TChartCanvas& c) {
    c.SetPen(clBlack, 1, 0);
    c.DrawBeziers({{10, 40}, {30, 40}, {50, 10}, {70, 10}});
  });
  EXPECT_GT(Ink(img, 10, 40), 0.5);
  EXPECT_GT(Ink(img, 69, 10), 0.5);  // flat ends: the last pixel before the end point

  // non-finite points are refused by a chain and break a polyline
  const double nan = std::numeric_limits<double>::quiet_NaN();
  bool drawn = true;
  const QImage broken = DrawOnCanvas(100, 50, [&](TChartCanvas& c) {
    drawn = c.DrawBeziers({{10, 40}, {nan, 40}, {50, 10}, {70, 10}});
    c.DrawPolyline({{10, 10}, {40, 10}, {nan, 10}, {50, 30}, {90, 30}, {std::numeric_limits<double>::infinity(), 0}});
    c.DrawPolyline({});
    c.DrawPolyline({{5, 5}});
  });
  EXPECT_FALSE(drawn);
  EXPECT_GT(Ink(broken, 25, 10), 0.5);
  EXPECT_GT(Ink(broken, 70, 30), 0.5);
  EXPECT_TRUE(IsWhite(broken, 45, 20));  // no segment across the gap
}

TEST(ChartCanvas, GdiLinesStopShortOfTheirEnd) {
  const QImage img = DrawOnCanvas(40, 40, [](TChartCanvas& c) {
    c.SetPen(clBlack, 1, 0);
    c.Line(5, 5, 15, 5);    // pixels 5..14
    c.Line(20, 30, 20, 10);  // upwards: rows 30..11
    c.SetPen(clBlack, 3, 0);
    c.Line(5, 20, 10, 20);  // rows 19..21, columns 5..9
  });
  EXPECT_GT(Ink(img, 5, 5), 0.9);
  EXPECT_GT(Ink(img, 14, 5), 0.9);
  EXPECT_TRUE(IsWhite(img, 15, 5));
  EXPECT_TRUE(IsWhite(img, 4, 5));
  EXPECT_GT(Ink(img, 20, 30), 0.9);
  EXPECT_GT(Ink(img, 20, 11), 0.9);
  EXPECT_TRUE(IsWhite(img, 20, 10));
  for (int y : {19, 20, 21}) EXPECT_GT(Ink(img, 9, y), 0.9);
  EXPECT_TRUE(IsWhite(img, 10, 20));
  EXPECT_TRUE(IsWhite(img, 7, 18));
  EXPECT_TRUE(IsWhite(img, 7, 22));
}

TEST(ChartCanvas, PicturesAtAPositionScaledAndRotated) {
  QPicture pic;
  {
    QPainter p(&pic);
    p.fillRect(QRectF(0, 0, 10, 4), Qt::black);
  }
  const QImage img = DrawOnCanvas(80, 80, [&](TChartCanvas& c) {
    c.DrawPicture(pic, QPointF(5, 5));
    c.DrawPicture(pic, QPointF(5, 20), 2);       // 20 x 8
    c.DrawPicture(pic, QPointF(60, 40), 1, 90);  // turned clockwise: 4 wide, 10 down
  });
  EXPECT_GT(Ink(img, 14, 8), 0.9);
  EXPECT_TRUE(IsWhite(img, 15, 5));
  EXPECT_GT(Ink(img, 24, 27), 0.9);
  EXPECT_TRUE(IsWhite(img, 25, 20));
  EXPECT_GT(Ink(img, 57, 48), 0.9);  // x from 56 to 60, y from 40 to 50
  EXPECT_TRUE(IsWhite(img, 61, 45));
  EXPECT_TRUE(IsWhite(img, 58, 51));
}

TEST(ChartFonts, StoredNamesResolveToInstalledFamilies) {
  EXPECT_EQ(FontSubstitutes("Arial").value(0), "Liberation Sans");
  EXPECT_EQ(FontSubstitutes("times new roman").value(0), "Liberation Serif");
  EXPECT_EQ(FontSubstitutes("Tahoma").value(0), "DejaVu Sans");
  EXPECT_EQ(FontSubstitutes("Lucida Console").value(0), "DejaVu Sans Mono");
  EXPECT_TRUE(FontSubstitutes("DejaVu Sans").isEmpty());
  EXPECT_EQ(ResolveFontFamily("Some Font"), "Some Font");

  TFont lucida;
  lucida.Name = "Lucida Console";
  lucida.SetHeight(-12);
  const QFont f = ChartFont(lucida);
  EXPECT_EQ(f.pixelSize(), 12);
  if (!QFontDatabase::hasFamily("DejaVu Sans Mono")) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  EXPECT_EQ(f.family(), "DejaVu Sans Mono");
  // the monospace substitute keeps columns: every character has the same advance
  const QFontMetricsF fm(f);
  EXPECT_DOUBLE_EQ(fm.horizontalAdvance("iiii"), fm.horizontalAdvance("WWWW"));
  if (!QFontDatabase::hasFamily("Liberation Sans")) GTEST_SKIP() << "fonts-liberation2 is not installed";
  TFont arial;
  arial.Name = "Arial";
  EXPECT_EQ(QFontInfo(ChartFont(arial)).family(), "Liberation Sans");
}
