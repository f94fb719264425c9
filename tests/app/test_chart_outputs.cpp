// A whole chart through its one paint path: the widget, bitmaps k times larger and SVG.  The
// pictures are written into the build tree (tests/app/pictures) for anyone to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPicture>
#include <QSvgRenderer>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <vector>

#include "app/chart/chartexport.h"
#include "app/chart/chartwidget.h"
#include "app/chart/painthelpers.h"
#include "chart_test_util.h"
#include "core/errors.h"
#include "present/options.h"

using namespace zt;
using namespace zt_test;

namespace {

constexpr int kW = 480, kH = 360;
constexpr double kFractionalX = 440.3;  // a vertical line at a non-integer column

// The demo: an energy axis from -20 to 5 eV with its title and grid, a gradient ground, level
// bars, dashed connectors with arrow heads, a smooth curve, a level frame and a connector
// selection.  Hooks record whether they were called for an export.
struct TDemoChart {
  TChartWidget widget;
  std::vector<bool> exportFlags;

  TDemoChart() {
    widget.resize(kW, kH);
    TChartGeometry& g = widget.Geometry();
    g.MarginLeft = 4;
    g.MarginTop = 40;
    g.MarginRight = 20;
    g.MarginBottom = 8;
    g.SetMinMax(TAxisSide::Left, -20, 5);
    g.SetMinMax(TAxisSide::Bottom, 0, 10);
    g.Axis(TAxisSide::Top).Visible = false;
    g.Axis(TAxisSide::Right).Visible = false;
    TChartStyle& s = widget.Style();
    TChartAxisStyle& left = s.Axis(TAxisSide::Left);
    left.Title = "Energy (eV)";
    left.TitleFont = MakeFont("Arial", 11, 0x00800000);
    left.LabelsFont = MakeFont("Arial", 9);
    left.LabelFormat = "#,#####0.####  ";
    left.Grid = TChartPen{true, 0x00C0C0C0, 1, 2};
    TChartAxisStyle& bottom = s.Axis(TAxisSide::Bottom);
    bottom.Title = "Calculations";
    bottom.LabelFormat = "#,##0.0###";
    bottom.Grid.Visible = false;
    s.Gradient = true;
    s.GradientStart = 0x00FFF8F0;
    s.GradientEnd = 0x00E0D0C0;
    widget.Hooks().AfterDraw = [this](TChartCanvas& c) { Draw(c); };
  }

  void Draw(TChartCanvas& c) {
    exportFlags.push_back(c.ForExport());
    const TChartGeometry& g = c.Geometry();
    c.ClipToPlot();
    // level bars, 3 px thick, at a few energies
    const double levels[] = {-18.2, -12.5, -10.1, -7.3, -2.2, 1.4, 3.9};
    for (int i = 0; i < 7; ++i) {
      const int y = g.YValueToPixel(levels[i]);
      const int x1 = g.XValueToPixel(1 + (i % 2) * 5), x2 = g.XValueToPixel(4 + (i % 2) * 5);
      c.SetBrush(i < 4 ? 0x00000080 : 0x00008000);
      c.SetNoPen();
      c.FillRect(x1, y - 1, x2, y + 2);
    }
    // a level reaching past both ends of the plot, and a curve running out of it: cut at the plot
    c.SetBrush(0x00008080);
    c.FillRect(g.XValueToPixel(-3), g.YValueToPixel(2.5) - 1, g.XValueToPixel(13), g.YValueToPixel(2.5) + 2);
    c.SetPen(0x00008080, 2, 1);
    c.DrawPolyline({QPointF(g.XValueToPixel(8), g.YValueToPixel(-1)), QPointF(g.XValueToPixel(12), g.YValueToPixel(-3))});
    // connectors: dashed styles with arrow heads, anti-aliased
    c.SetAntialias(true);
    for (int style = 0; style < 4; ++style) {
      c.SetPen(0x00202020, 1.5, style);
      const QPointF a(g.XValueToPixel(4), g.YValueToPixel(-18.2 + 2.7 * style));
      const QPointF b(g.XValueToPixel(6), g.YValueToPixel(-10.1 + 2.9 * style));
      c.DrawLine(a, b, TArrow::GetArrow(style == 3 ? 5 : 0), TArrow::GetArrow(style + 1));
    }
    // a smooth curve of 799 points
    std::vector<QPointF> curve;
    for (int i = 0; i < 799; ++i) {
      const double x = 10.0 * i / 798, y = -16 + 14 * std::exp(-(x - 5) * (x - 5) / 3);
      curve.emplace_back(g.ValueToPixelF(TAxisSide::Bottom, x), g.ValueToPixelF(TAxisSide::Left, y));
    }
    c.SetPen(0x000000C0, 2, 0);
    EXPECT_TRUE(c.DrawBeziers(curve));
    // a vertical line at a fractional column, for the sharpness measurement
    c.SetPen(clBlack, 1, 0);
    c.DrawLine(QPointF(kFractionalX, 120), QPointF(kFractionalX, 220));
    c.SetAntialias(false);
    // interactive overlays only on the screen
    if (!c.ForExport()) {
      DrawLevelFrame(c, "MO 7", g.XValueToPixel(6), g.YValueToPixel(1.4), g.XValueToPixel(9), g.YValueToPixel(1.4));
      DrawConnectorSelection(g.XValueToPixel(4), g.YValueToPixel(-18.2), g.XValueToPixel(6), g.YValueToPixel(-10.1), c,
                             0x00FF0000);
    }
    c.ResetClip();
  }
};

QImage ScreenGrab(TChartWidget& w) {
  QImage img(w.size(), QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  w.PaintTo(p, false, 1);
  return img;
}

// Pixels of a row [x0, x1] that a dark line covers only in part: the width of its edges.  The
// coverage of a pixel is measured against the ground at x0.
int PartialPixels(const QImage& img, int y, int x0, int x1) {
  const double ground = img.pixelColor(x0, y).valueF();
  int n = 0;
  for (int x = x0; x <= x1; ++x) {
    const double coverage = (ground - img.pixelColor(x, y).valueF()) / ground;
    n += coverage > 0.06 && coverage < 0.94;
  }
  return n;
}

// A row of the 1x picture between `from` and `to` that no grid line crosses at column x.
int RowWithoutGrid(const QImage& img, int x, int from, int to) {
  for (int y = from; y < to; ++y)
    if (img.pixelColor(x, y) == img.pixelColor(x, y + 1) && img.pixelColor(x, y) == img.pixelColor(x, y - 1)) return y;
  return from;
}

}  // namespace

TEST(ChartOutputs, DemoChartToScreenPngAndSvg) {
  TDemoChart demo;
  const QImage screen = ScreenGrab(demo.widget);
  const QImage x1 = demo.widget.RenderImage(1);
  const QImage x4 = demo.widget.RenderImage(4);
  const QByteArray svg = demo.widget.RenderSvg();
  ASSERT_EQ(demo.exportFlags, (std::vector<bool>{false, true, true, true}));

  const QString dir = OutputDir();
  ASSERT_TRUE(screen.save(dir + "/chart_demo_screen.png"));
  ASSERT_TRUE(x1.save(dir + "/chart_demo_1x.png"));
  ASSERT_TRUE(x4.save(dir + "/chart_demo_4x.png"));
  demo.widget.SaveImage(dir + "/chart_demo_1x.bmp", 1);
  demo.widget.SaveSvg(dir + "/chart_demo.svg");

  EXPECT_EQ(x1.size(), QSize(kW, kH));
  EXPECT_EQ(x4.size(), QSize(4 * kW, 4 * kH));
  EXPECT_EQ(QImage(dir + "/chart_demo_1x.bmp").size(), QSize(kW, kH));

  // the SVG parses back at the chart's size
  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.defaultSize(), QSize(kW, kH));
  QSvgRenderer fromFile(dir + "/chart_demo.svg");
  EXPECT_TRUE(fromFile.isValid());
  QImage back(kW, kH, QImage::Format_ARGB32);
  back.fill(Qt::white);
  {
    QPainter p(&back);
    renderer.render(&p);
  }
  back.save(dir + "/chart_demo_svg_rendered.png");

  // Drawing clipped to the plot stays in the plot in every output, SVG included (Qt's SVG writer
  // cannot clip; the canvas cuts the shapes itself).
  const TRect p = demo.widget.Geometry().PlotRect();
  const int rowOut = demo.widget.Geometry().YValueToPixel(2.5);
  const QColor olive(0x80, 0x80, 0);
  for (const QImage* img : std::initializer_list<const QImage*>{&screen, &x1, &back}) {
    EXPECT_EQ(img->pixelColor(p.Left + 2, rowOut), olive);
    EXPECT_EQ(img->pixelColor(p.Right - 2, rowOut), olive);
    EXPECT_NE(img->pixelColor(p.Right + 5, rowOut), olive);
    EXPECT_NE(img->pixelColor(p.Left - 5, rowOut), olive);
    EXPECT_NE(img->pixelColor(kW - 3, demo.widget.Geometry().YValueToPixel(-2.5)), olive);
  }
  EXPECT_LT(svg.count("<path"), 400);  // whole shapes stay shapes

  // The overlays are on the screen only: the level frame's colour appears there, not in exports.
  const QColor frame = Q(kHighlightFrameColor);
  auto count = [&](const QImage& img, const QColor& c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == c;
    return n;
  };
  EXPECT_GT(count(screen, frame), 100);
  EXPECT_EQ(count(x1, frame), 0);

  // The axis: the plot starts right of the labels; the title stands left of them.
  const TRect plot = demo.widget.Geometry().PlotRect();
  EXPECT_GT(plot.Left, 30);
  EXPECT_LT(plot.Left, 120);
  const TAxisLayout& axis = demo.widget.LastLayout().Axes[static_cast<int>(TAxisSide::Left)];
  ASSERT_FALSE(axis.Labels.empty());
  EXPECT_EQ(axis.Labels.front().toStdString(), "-20  ");
  // the gradient ground: lighter at the top than at the bottom, left of the axis
  EXPECT_GT(x1.pixelColor(2, 2).lightnessF(), x1.pixelColor(2, kH - 3).lightnessF());
  // a grid line at 0 eV, dotted silver
  const int y0 = demo.widget.Geometry().YValueToPixel(0);
  int silver = 0;
  for (int x = plot.Left + 1; x < plot.Left + 60; ++x) silver += x1.pixelColor(x, y0) == QColor(0xC0, 0xC0, 0xC0);
  EXPECT_GE(silver, 8);
  EXPECT_LE(silver, 16);
}

TEST(ChartOutputs, KTimesBitmapKeepsPositionsAndIsSharp) {
  TDemoChart demo;
  const QImage x1 = demo.widget.RenderImage(1);
  const QImage x4 = demo.widget.RenderImage(4);
  const TChartGeometry& g = demo.widget.Geometry();

  // The same pixel positions at k = 4: a level bar at -18.2 eV and x 1..4 lies at 4 times the
  // rows and columns.
  const int y = g.YValueToPixel(-18.2), x = g.XValueToPixel(2);
  EXPECT_EQ(x1.pixelColor(x, y), QColor(0x80, 0, 0));
  for (int dy = -4; dy < 8; ++dy)  // rows y-1 .. y+1 become 4y-4 .. 4y+7
    EXPECT_EQ(x4.pixelColor(4 * x + 1, 4 * y + dy), QColor(0x80, 0, 0)) << dy;
  EXPECT_NE(x4.pixelColor(4 * x + 1, 4 * y - 5), QColor(0x80, 0, 0));
  EXPECT_NE(x4.pixelColor(4 * x + 1, 4 * y + 8), QColor(0x80, 0, 0));

  // Sharpness on the vertical line at column 440.3: its edges take about as many pixels at 4x as
  // at 1x, that is a quarter of the 1x picture enlarged four times.
  const int row = RowWithoutGrid(x1, 430, 135, 170);
  const int edges1 = PartialPixels(x1, row, 434, 446);
  const int edges4 = PartialPixels(x4, 4 * row + 1, 4 * 434, 4 * 446);
  EXPECT_GE(edges1, 1);
  EXPECT_LE(edges1, 2);
  EXPECT_GE(edges4, 1);
  EXPECT_NEAR(static_cast<double>(edges4) / (4 * edges1), 0.25, 0.13);
  // the 4x line is four device pixels wide: its full-ink core is at least 3 pixels
  int core = 0;
  for (int xx = 4 * 434; xx <= 4 * 446; ++xx) core += x4.pixelColor(xx, 4 * row + 1).valueF() < 0.06;
  EXPECT_GE(core, 3);
}

TEST(ChartOutputs, FilesClipboardAndExtensions) {
  TDemoChart demo;
  const QString dir = OutputDir();
  demo.widget.SaveImage(dir + "/chart_demo_2x.png", 2);
  EXPECT_EQ(QImage(dir + "/chart_demo_2x.png").size(), QSize(2 * kW, 2 * kH));
  EXPECT_THROW(demo.widget.SaveSvg(dir + "/no/such/folder/x.svg"), EInOutError);
  EXPECT_THROW(demo.widget.SaveImage(dir + "/no/such/folder/x.bmp"), EInOutError);
  EXPECT_THROW(demo.widget.RenderImage(200), Exception);  // a bitmap too large to allocate

  demo.widget.CopyToClipboard();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasImage());
  EXPECT_TRUE(QSvgRenderer(mime->data("image/svg+xml")).isValid());

  EXPECT_EQ(WithExtension("diagram", ".svg"), "diagram.svg");
  EXPECT_EQ(WithExtension("diagram.SVG", ".svg"), "diagram.SVG");
  EXPECT_EQ(WithExtension("diagram.png", ".bmp"), "diagram.png.bmp");
  EXPECT_STREQ(kSvgFilesFilter, "Svg files (*.svg)");
}

// A write the system cuts short (a full disk; here a file-size limit) raises and leaves the
// previous file as it was, with no temporary file beside it.
TEST(ChartOutputs, CutWriteLeavesThePreviousFile) {
  TDemoChart demo;
  const QString dir = OutputDir() + "/cut_write";
  ASSERT_TRUE(QDir().mkpath(dir));
  for (const QString& name : {QString("old.png"), QString("old.svg")}) {
    const QString target = dir + "/" + name;
    {
      QFile old(target);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("older content\r\n");
    }
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    try {
      if (name.endsWith(".png"))
        demo.widget.SaveImage(target, 1);
      else
        demo.widget.SaveSvg(target);
    } catch (const EInOutError&) {
      raised = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(raised) << name.toStdString();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("older content\r\n")) << name.toStdString();
  }
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{"old.png", "old.svg"}));
}

TEST(ChartOutputs, BadInputDrawsNothingWrong) {
  // zero and negative client sizes: nothing is painted, nothing raises, no hook runs
  for (auto [w, h] : {std::pair{0, 0}, std::pair{-5, 10}, std::pair{10, -5}}) {
    TChartGeometry g;
    g.SetClientSize(w, h);
    TChartStyle s;
    bool hookRan = false;
    TChartHooks hooks;
    hooks.AfterDraw = [&](TChartCanvas&) { hookRan = true; };
    QImage img(20, 20, QImage::Format_ARGB32);
    img.fill(Qt::green);
    {
      QPainter p(&img);
      EXPECT_NO_THROW(PaintChart(p, g, s, hooks, false));
    }
    EXPECT_FALSE(hookRan);
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::green));
  }
  // a client too small for the plot: the ground only
  {
    TChartGeometry g;
    g.SetClientSize(30, 30);
    g.MarginLeft = 40;
    TChartStyle s;
    s.Color = 0x0000FFFF;
    bool hookRan = false;
    TChartHooks hooks;
    hooks.AfterDraw = [&](TChartCanvas&) { hookRan = true; };
    QImage img(30, 30, QImage::Format_ARGB32);
    img.fill(Qt::black);
    {
      QPainter p(&img);
      PaintChart(p, g, s, hooks, false);
    }
    EXPECT_FALSE(hookRan);
    EXPECT_EQ(img.pixelColor(15, 15), QColor(255, 255, 0));
  }
  // min = max axes, NaN and infinite ranges and values, empty series
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (auto [lo, hi] : {std::pair{3.0, 3.0}, std::pair{nan, 5.0}, std::pair{-inf, inf}, std::pair{0.0, 1e300}}) {
    TDemoChart demo;
    demo.widget.Geometry().SetMinMax(TAxisSide::Left, lo, hi);
    demo.widget.Geometry().SetMinMax(TAxisSide::Bottom, hi, lo);
    demo.widget.Hooks().AfterDraw = [nan, inf](TChartCanvas& c) {
      const TChartGeometry& g = c.Geometry();
      c.SetPen(clBlack, 1, 1);
      c.DrawPolyline({});
      c.DrawPolyline({QPointF(g.ValueToPixelF(TAxisSide::Bottom, nan), g.ValueToPixelF(TAxisSide::Left, inf)),
                      QPointF(g.ValueToPixelF(TAxisSide::Bottom, 1), g.ValueToPixelF(TAxisSide::Left, -inf))});
      c.DrawBeziers({});
      c.DrawLine(QPointF(nan, 0), QPointF(10, 10), TArrow::GetArrow(3), TArrow::GetArrow(3));
      c.DrawLine(QPointF(5, 5), QPointF(5, 5), TArrow::GetArrow(3), TArrow::GetArrow(3));
      DrawLevelFrame(c, "MO 1", nan, 3, 40, inf);
      DrawBandFrame(c, inf, 0, 1, 1);
      DrawConnectorSelection(10, 10, 10, 10, c, 0);
      DrawSegmentFrame(c, 0, 0, 50, 50, nan, 3, 0, 0);
      c.DrawPicture(QPicture(), QPointF(nan, 1), 1, inf);
      c.DrawEllipse(nan, 0, 10, 10);
    };
    QImage img;
    EXPECT_NO_THROW(img = demo.widget.RenderImage(1)) << lo << " " << hi;
    EXPECT_EQ(img.size(), QSize(kW, kH));
    EXPECT_NO_THROW(demo.widget.RenderSvg());
    const TAxisLayout& axis = demo.widget.LastLayout().Axes[static_cast<int>(TAxisSide::Left)];
    EXPECT_LE(axis.Labels.size(), 1001u);
  }
}

TEST(ChartWidget, HostsHooksEventsAndRepaints) {
  TChartWidget w;
  w.resize(200, 150);
  int before = 0, series = 0, after = 0;
  std::vector<int> order;
  w.Hooks().BeforeDraw = [&](TChartCanvas& c) {
    order.push_back(0);
    ++before;
    c.Geometry().MarginTop = 30;  // the hook may set margins before the layout
  };
  w.Hooks().BeforeDrawSeries = [&](TChartCanvas&) {
    order.push_back(1);
    ++series;
  };
  w.Hooks().AfterDraw = [&](TChartCanvas& c) {
    order.push_back(2);
    ++after;
    c.Geometry().Repaint();  // asked for while painting: dropped, no recursion
  };
  w.show();
  QApplication::processEvents();
  w.Geometry().Repaint();  // the geometry's repaint paints the widget at once
  EXPECT_GE(after, 1);
  EXPECT_EQ(before, after);
  EXPECT_EQ(series, after);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(w.Geometry().ClientWidth, 200);
  EXPECT_EQ(w.Geometry().PlotRect().Top, 30 + w.Geometry().Space(TAxisSide::Top));
  EXPECT_TRUE(w.Geometry().IsVisible());

  int downs = 0, resizes = 0;
  QObject::connect(&w, &TChartWidget::MouseDown, [&](QMouseEvent*) { ++downs; });
  QObject::connect(&w, &TChartWidget::Resized, [&] { ++resizes; });
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&w, &press);
  EXPECT_EQ(downs, 1);
  w.resize(300, 200);
  QApplication::processEvents();
  EXPECT_GE(resizes, 1);
  EXPECT_EQ(w.Geometry().ClientWidth, 300);
  w.hide();
  EXPECT_FALSE(w.Geometry().IsVisible());
}

TEST(ChartOutputs, ThreeAxesInvertedAndMinorGrid) {
  // The spectrum chart's set-up: wavelength inverted along the bottom, oscillator strength on the
  // left with a dashed silver minor grid, experiment on the right without grid, three titles.
  TChartWidget w;
  w.resize(520, 340);
  TChartGeometry& g = w.Geometry();
  g.MarginLeft = 4;
  g.MarginTop = 30;
  g.MarginRight = 20;
  g.Axis(TAxisSide::Right).Visible = true;
  g.SetMinMax(TAxisSide::Bottom, 248, 620);
  g.Axis(TAxisSide::Bottom).Inverted = true;
  g.SetMinMax(TAxisSide::Left, 0, 0.8);
  g.SetMinMax(TAxisSide::Right, 0, 200);
  TChartStyle& s = w.Style();
  s.Axis(TAxisSide::Bottom).Title = "Wavelength, nm";
  s.Axis(TAxisSide::Bottom).Ticking.Increment = 50;
  s.Axis(TAxisSide::Left).Title = "Oscillator strength";
  s.Axis(TAxisSide::Left).LabelFormat = "#,##0.######";
  s.Axis(TAxisSide::Left).MinorGrid = TChartPen{true, 0x00C0C0C0, 1, 1};
  s.Axis(TAxisSide::Right).Title = "Experiment";
  s.Axis(TAxisSide::Right).LabelFormat = "#,##0.0###";
  s.Axis(TAxisSide::Right).Grid.Visible = false;
  s.Axis(TAxisSide::Bottom).Grid.Visible = true;
  w.Hooks().AfterDraw = [](TChartCanvas& c) {
    const TChartGeometry& g = c.Geometry();
    c.ClipToPlot();
    c.SetPen(0x00FF0000, 1, 0);
    c.SetBrush(0x00FF0000);
    for (double nm : {300.0, 413.28, 550.0}) {
      const int x = g.XValueToPixel(nm), top = g.YValueToPixel(nm / 1000), foot = g.YValueToPixel(0);
      c.Rectangle(x, top, x + 2, foot - 2);
    }
  };
  const QImage img = w.RenderImage(1);
  img.save(OutputDir() + "/chart_three_axes.png");
  w.RenderImage(3).save(OutputDir() + "/chart_three_axes_3x.png");

  const TChartLayout& l = w.LastLayout();
  const auto& bottom = l.Axes[static_cast<int>(TAxisSide::Bottom)];
  ASSERT_GE(bottom.Ticks.Major.size(), 3u);
  EXPECT_DOUBLE_EQ(bottom.Ticks.Major[0], 250);
  EXPECT_DOUBLE_EQ(bottom.Ticks.Step, 50);
  // inverted: 250 nm stands right of 300 nm
  EXPECT_GT(g.XValueToPixel(250), g.XValueToPixel(300));
  EXPECT_EQ(g.XValueToPixel(620), g.PlotRect().Left);
  const auto& right = l.Axes[static_cast<int>(TAxisSide::Right)];
  ASSERT_FALSE(right.Labels.empty());
  EXPECT_EQ(right.Labels.front().toStdString(), "0.0");
  EXPECT_GT(right.TitleExtent, 8);
  EXPECT_LT(right.TitleExtent, 30);  // turned on its side: as wide as a line is high
  const auto& left = l.Axes[static_cast<int>(TAxisSide::Left)];
  EXPECT_EQ(left.Labels.back().toStdString(), "0.8");
  EXPECT_FALSE(left.Ticks.Minor.empty());
  // the plot leaves room for the right axis; a click on its labels hits it
  EXPECT_LT(g.PlotRect().Right, 520 - 20 - 20);
  EXPECT_EQ(g.AxisAt(g.PlotRect().Right + 8, 150), static_cast<int>(TAxisSide::Right));
  EXPECT_EQ(g.AxisAt(200, g.PlotRect().Bottom + 8), static_cast<int>(TAxisSide::Bottom));
}
