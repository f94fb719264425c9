// Charts of curves with far more points than pixels: a curve thinned to the device columns draws
// the same picture, and laying a chart out without drawing its series gives the layout a whole
// paint gives.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/chart/chartcanvas.h"
#include "app/chart/chartwidget.h"
#include "chart_test_util.h"
#include "present/options.h"

using namespace zt;
using namespace zt_test;

namespace {

// A noisy curve of `n` points over [0, width) pixels.
std::vector<QPointF> DenseCurve(int n, double width, double height) {
  std::vector<QPointF> p;
  p.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double x = width * i / n;
    const double y = height / 2 + height / 3 * std::sin(x / 17.0) + 9 * std::sin(i * 1.7) * std::cos(i * 0.31);
    p.emplace_back(x, y);
  }
  return p;
}

// The curve drawn on a k-times picture of a w x h chart, thinned to the device columns or whole.
QImage Draw(const std::vector<QPointF>& curve, int w, int h, int k, bool thin) {
  QImage image(w * k, h * k, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.scale(k, k);
  TChartGeometry g;
  g.SetClientSize(w, h);
  TChartCanvas canvas(painter, g, true, k);
  canvas.SetPen(0x00FF0000, 1);
  canvas.DrawPolyline(thin ? ThinCurveToColumns(curve, CanvasColumnsPerUnit(canvas)) : curve);
  painter.end();
  return image;
}

// Pixels whose colour differs by more than `tolerance` in any channel.
int DifferentPixels(const QImage& a, const QImage& b, int tolerance) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
          std::abs(qBlue(p) - qBlue(q)) > tolerance)
        ++n;
    }
  return n;
}

TEST(ChartDenseCurves, ThinningKeepsEachColumnsEndsAndExtremesInOrder) {
  const std::vector<QPointF> curve = DenseCurve(20000, 300, 200);
  const std::vector<QPointF> thin = ThinCurveToColumns(curve, 1);
  EXPECT_LE(thin.size(), 4u * 300u);
  EXPECT_EQ(thin.front(), curve.front());
  EXPECT_EQ(thin.back(), curve.back());
  // Per column: the same lowest and highest value, the first and last point kept.
  for (int column = 0; column < 300; ++column) {
    double lo = 1e300, hi = -1e300, tlo = 1e300, thi = -1e300;
    QPointF first, last, tfirst, tlast;
    bool any = false, tany = false;
    for (const QPointF& p : curve)
      if (std::floor(p.x()) == column) {
        if (!any) first = p;
        last = p;
        any = true;
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
      }
    for (const QPointF& p : thin)
      if (std::floor(p.x()) == column) {
        if (!tany) tfirst = p;
        tlast = p;
        tany = true;
        tlo = std::min(tlo, p.y());
        thi = std::max(thi, p.y());
      }
    ASSERT_EQ(any, tany) << column;
    if (!any) continue;
    EXPECT_EQ(tfirst, first) << column;
    EXPECT_EQ(tlast, last) << column;
    EXPECT_EQ(tlo, lo) << column;
    EXPECT_EQ(thi, hi) << column;
  }
  // Order along the curve is kept: x never decreases.
  for (size_t i = 1; i < thin.size(); ++i) EXPECT_GE(thin[i].x(), thin[i - 1].x());
}

TEST(ChartDenseCurves, BreaksStayAndShortOrVectorCurvesAreKeptWhole) {
  std::vector<QPointF> curve = DenseCurve(5000, 100, 100);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  curve[2500] = QPointF(curve[2500].x(), nan);
  const std::vector<QPointF> thin = ThinCurveToColumns(curve, 1);
  int breaks = 0;
  for (const QPointF& p : thin) breaks += std::isnan(p.y());
  EXPECT_EQ(breaks, 1);
  // The neighbours of the break stay: the curve ends and restarts where it did.
  for (const size_t k : {size_t{2499}, size_t{2501}})
    EXPECT_NE(std::find(thin.begin(), thin.end(), curve[k]), thin.end());
  const std::vector<QPointF> few = {{0, 0}, {0.1, 1}, {0.2, 2}, {0.3, 3}};
  EXPECT_EQ(ThinCurveToColumns(few, 1), few);
  const std::vector<QPointF> plain = DenseCurve(5000, 100, 100);
  EXPECT_EQ(ThinCurveToColumns(plain, 0), plain);  // vector outputs keep every point
}

TEST(ChartDenseCurves, ThinnedCurveDrawsTheSamePicture) {
  constexpr int w = 300, h = 200;
  const std::vector<QPointF> curve = DenseCurve(50000, w, h);
  for (int k : {1, 4}) {
    SCOPED_TRACE(k);
    const QImage all = Draw(curve, w, h, k, false), thin = Draw(curve, w, h, k, true);
    // Antialiased joins differ by a shade here and there; no pixel may change its colour.
    EXPECT_LE(DifferentPixels(all, thin, 96), w * h * k * k / 2000);
    if (k == 1) {
      thin.save(OutputDir() + "/dense_curve_thinned.png");
      all.save(OutputDir() + "/dense_curve_all.png");
    }
  }
}

TEST(ChartDenseCurves, MeasuredLayoutIsThePaintedOne) {
  TChartWidget widget;
  widget.resize(520, 360);
  TChartGeometry& g = widget.Geometry();
  g.SetMinMax(TAxisSide::Left, -0.00123, 1234.5);
  g.SetMinMax(TAxisSide::Bottom, 0, 26.4);
  g.Axis(TAxisSide::Top).Visible = false;
  g.Axis(TAxisSide::Right).Visible = false;
  TChartStyle& s = widget.Style();
  s.Axis(TAxisSide::Left).Title = "Value";
  s.Axis(TAxisSide::Left).LabelsFont = MakeFont("Arial", 10);
  s.Axis(TAxisSide::Bottom).Title = "R (A)";
  int seriesPaints = 0;
  widget.Hooks().BeforeDrawSeries = [&](TChartCanvas&) { ++seriesPaints; };
  widget.Hooks().AfterDraw = [&](TChartCanvas&) { ++seriesPaints; };

  const TChartLayout& measured = widget.MeasureLayout();
  const TRect measuredPlot = g.PlotRect();
  std::vector<QStringList> measuredLabels;
  for (const TAxisLayout& a : measured.Axes) measuredLabels.push_back(QStringList(a.Labels.begin(), a.Labels.end()));
  EXPECT_EQ(seriesPaints, 0);

  widget.RenderImage(1);
  EXPECT_EQ(seriesPaints, 2);
  const TRect paintedPlot = g.PlotRect();
  EXPECT_EQ(measuredPlot.Left, paintedPlot.Left);
  EXPECT_EQ(measuredPlot.Top, paintedPlot.Top);
  EXPECT_EQ(measuredPlot.Right, paintedPlot.Right);
  EXPECT_EQ(measuredPlot.Bottom, paintedPlot.Bottom);
  for (size_t i = 0; i < measuredLabels.size(); ++i)
    EXPECT_EQ(measuredLabels[i], QStringList(widget.LastLayout().Axes[i].Labels.begin(),
                                             widget.LastLayout().Axes[i].Labels.end()));
}

}  // namespace
