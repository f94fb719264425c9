// The spectrum chart painted offscreen: sticks, continued peaks, envelopes, experimental
// overlays, legend, the active-state arrow and the dragged range, on the screen and in the
// exports (1x and 4x bitmaps, SVG).  Every test leaves its pictures in the build tree.
#include <gtest/gtest.h>

#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextDocument>

#include <cmath>
#include <limits>
#include <vector>

#include "app/richtext/richdocument.h"
#include "app/chart/chartfonts.h"
#include "core/energy.h"
#include "core/format.h"
#include "present/colors.h"
#include "spectrum_chart_test_util.h"

using namespace zt;
using namespace zt_test;

namespace {

constexpr TColor kRed = 0x000000FF;
constexpr TColor kBlue = 0x00FF0000;
constexpr TColor kGreen = 0x00008000;

bool IsRed(const QImage& img, int x, int y) { return img.pixelColor(x, y) == QColor(255, 0, 0); }
bool IsReddish(const QImage& img, int x, int y) {
  const QColor c = img.pixelColor(x, y);
  return c.red() > 150 && c.green() < 120 && c.blue() < 120;
}
bool IsBluish(const QImage& img, int x, int y) {
  const QColor c = img.pixelColor(x, y);
  return c.blue() > 150 && c.red() < 200 && c.blue() - c.red() > 60;
}

std::vector<SpectrumPainter::CurveRecord> Record(TSpectrumChart& chart) {
  std::vector<SpectrumPainter::CurveRecord> records;
  chart.painter.OnCurve = [&](const SpectrumPainter::CurveRecord& r) { records.push_back(r); };
  chart.Export(1);
  chart.painter.OnCurve = nullptr;
  return records;
}

}  // namespace

// dvb_td.out in eV and nm: red sticks, a blue envelope, the legend, the arrow at the active state.
class SpectrumFixturePicture : public ::testing::TestWithParam<int> {};

TEST_P(SpectrumFixturePicture, SticksEnvelopeLegendArrow) {
  const int unit = GetParam();
  TSpectrumChart chart;
  TCalculatedSpectr* s = AddDvbSpectrum(chart.host);
  if (!s) GTEST_SKIP() << "fixture or importer missing";
  s->SpectrBandsLineType->PenColor = kRed;
  s->SpectrBandsLineType->Width = 1;
  s->SpectrShape->ShapeLineType->PenColor = kBlue;
  s->SpectrShape->ShapeLineType->Width = 1.5;
  s->SpectrShape->ShapeLineType->LineStyle = 0;
  chart.host.active = chart.host.workMo->ListOfMoUnit()->Get(0);
  s->SetActiveExcitedStateIndex(3);  // 6.7732 eV
  chart.host.SetUnit(unit);
  if (unit == euEV)
    chart.Show(4, 9);
  else
    chart.Show(150, 300);
  const QString name = unit == euEV ? "spectrum_dvb_ev" : "spectrum_dvb_nm";
  chart.SavePictures(name);

  const SpectrumViewport& v = chart.view;
  const TRect plot = chart.widget.Geometry().PlotRect();
  const QImage screen = chart.Screen();
  const QImage file = chart.Export(1);
  const int zero = v.ValueToScreenY(0);

  // the stick of state 2 fills its column from its strength to 2 px above the zero row
  const int x2 = v.EnergyToScreenX(5.3746), top2 = v.ValueToScreenY(0.6779);
  for (int y = top2; y <= zero - 2; ++y) ASSERT_TRUE(IsRed(file, x2, y)) << y;
  EXPECT_FALSE(IsReddish(file, x2, zero - 1));
  EXPECT_FALSE(IsRed(file, x2 - 1, (top2 + zero) / 2));
  EXPECT_FALSE(IsRed(file, x2 + 1, (top2 + zero) / 2));

  // dark states: no red pixel, only the lighter continued-peak line
  const QColor light = ToQColor(LightenColor(kRed, 60));
  for (double e : {6.2152, 7.4124}) {
    const int x = v.EnergyToScreenX(e);
    int lightPixels = 0;
    for (int y = plot.Top; y <= plot.Bottom; ++y) {
      EXPECT_FALSE(IsRed(file, x, y)) << e << " " << y;
      if (file.pixelColor(x, y) == light) ++lightPixels;
    }
    EXPECT_GT(lightPixels, (plot.Bottom - plot.Top) / 2) << e;
  }

  // the envelope passes within a pixel of its value 0.8469 at 5.375 eV
  const int xe = v.EnergyToScreenX(5.375), ye = v.ValueToScreenY(0.8469);
  int nearest = 1000;
  for (int y = plot.Top; y <= plot.Bottom; ++y)
    if (IsBluish(file, xe, y)) nearest = std::min(nearest, std::abs(y - ye));
  EXPECT_LE(nearest, 1);

  // the legend swatch is red, right of the plot
  const int legendX = chart.widget.Geometry().ClientWidth - chart.widget.Geometry().MarginRight + 32;
  EXPECT_TRUE(IsRed(file, legendX - 16, plot.Top + 5));
  EXPECT_GT(legendX - 28, plot.Right);

  // the active-state arrow above the plot on the screen, never in a file
  const int xa = v.EnergyToScreenX(6.7732);
  int arrowScreen = 0, arrowFile = 0;
  for (int y = plot.Top - 16; y <= plot.Top - 1; ++y)
    for (int x = xa - 3; x <= xa + 3; ++x) {
      arrowScreen += IsReddish(screen, x, y);
      arrowFile += IsReddish(file, x, y);
    }
  EXPECT_GT(arrowScreen, 8);
  EXPECT_EQ(arrowFile, 0);

  // 4x: the same drawing four times larger, the stick on four times its column
  const QImage big = chart.Export(4);
  ASSERT_EQ(big.size(), QSize(3200, 1600));
  const int mid = (top2 + zero) / 2;
  for (int dx = 0; dx < 4; ++dx) EXPECT_TRUE(IsRed(big, 4 * x2 + dx, 4 * mid + 1)) << dx;
  EXPECT_FALSE(IsReddish(big, 4 * x2 - 2, 4 * mid + 1));
  EXPECT_FALSE(IsReddish(big, 4 * x2 + 5, 4 * mid + 1));

  // the SVG reads back at the chart's size
  QSvgRenderer renderer(chart.Svg());
  EXPECT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.defaultSize(), QSize(800, 400));
}

INSTANTIATE_TEST_SUITE_P(SpectrumUnits, SpectrumFixturePicture, ::testing::Values(euEV, euNm),
                         [](const auto& info) { return info.param == euEV ? std::string("eV") : std::string("nm"); });

// An envelope goes to the canvas as one Bezier chain of its first 799 grid points (a move and 266
// cubics), ending at x(798); smooth experiments as a chain of n or n - 1 points, else a polyline.
TEST(SpectrumPaintTest, RecordedPaths) {
  TSpectrumChart chart;
  TMoUnit* u = chart.host.AddUnit();
  TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.5}, {3.6, 0.3}});
  TExperimentalSpectr* five = TSpectrumTestHost::AddExperiment(u, {{2.6, 1}, {2.8, 3}, {3.0, 5}, {3.2, 2}, {3.4, 1}});
  TExperimentalSpectr* six = TSpectrumTestHost::AddExperiment(u, {{2.6, 1}, {2.8, 3}, {3.0, 5}, {3.2, 2}, {3.4, 1}, {3.6, 0}});
  TExperimentalSpectr* four = TSpectrumTestHost::AddExperiment(u, {{2.6, 1}, {2.8, 3}, {3.0, 5}, {3.2, 2}});
  TSpectrumTestHost::AddExperiment(u, {{2.6, 1}, {2.8, 3}, {3.0, 5}, {3.2, 2}});  // not smooth
  five->IsSmooth = six->IsSmooth = four->IsSmooth = true;
  chart.host.SetUnit(euNm);
  chart.Show(350, 480);
  chart.SavePictures("spectrum_paths");
  const std::vector<SpectrumPainter::CurveRecord> records = Record(chart);
  ASSERT_EQ(records.size(), 5u);

  const SpectrumPainter::CurveRecord& env = records[0];
  EXPECT_TRUE(env.Envelope);
  EXPECT_EQ(env.Form, SpectrumPainter::CurveForm::BezierChain);
  ASSERT_EQ(env.Points.size(), 799u);
  QPainterPath path(env.Points[0]);
  for (size_t i = 1; i + 2 < env.Points.size(); i += 3) path.cubicTo(env.Points[i], env.Points[i + 1], env.Points[i + 2]);
  int moves = 0, cubics = 0;
  for (int i = 0; i < path.elementCount(); ++i) {
    moves += path.elementAt(i).type == QPainterPath::MoveToElement;
    cubics += path.elementAt(i).type == QPainterPath::CurveToElement;
  }
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(cubics, 266);
  const std::vector<double> grid = SpectrumGrid(350, 480);
  EXPECT_EQ(path.currentPosition().x(), chart.view.EnergyToScreenX(ConvertEnergy(euNm, euEV, grid[798])));
  EXPECT_EQ(env.Points[0].x(), chart.view.EnergyToScreenX(ConvertEnergy(euNm, euEV, 350)));

  EXPECT_FALSE(records[1].Envelope);
  EXPECT_EQ(records[1].Form, SpectrumPainter::CurveForm::BezierChain);
  EXPECT_EQ(records[1].Points.size(), 4u);  // 5 points: a chain of the first 4
  EXPECT_EQ(records[2].Form, SpectrumPainter::CurveForm::Polyline);
  EXPECT_EQ(records[2].Points.size(), 6u);
  EXPECT_EQ(records[3].Form, SpectrumPainter::CurveForm::BezierChain);
  EXPECT_EQ(records[3].Points.size(), 4u);
  EXPECT_EQ(records[4].Form, SpectrumPainter::CurveForm::Polyline);  // not smooth
}

// OscillShift 0 and 1: the left axis doubles, the second envelope is lifted by half the plot,
// its sticks stay on the zero line.
TEST(SpectrumPaintTest, VerticalOffsetLiftsTheEnvelopeOnly) {
  TSpectrumChart chart;
  TMoUnit* u = chart.host.AddUnit();
  TCalculatedSpectr* a = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.5}});
  TCalculatedSpectr* b = TSpectrumTestHost::AddSpectrum(u, {{3.5, 0.5}});
  a->SpectrBandsLineType->PenColor = kRed;
  b->SpectrBandsLineType->PenColor = kGreen;
  a->SpectrShape->ShapeLineType->PenColor = kBlue;
  b->SpectrShape->ShapeLineType->PenColor = kBlue;
  b->OscillShift = 1;
  chart.Show(2, 4.5);
  chart.SavePictures("spectrum_offset");
  const TChartGeometry& g = chart.widget.Geometry();
  EXPECT_DOUBLE_EQ(g.Axis(TAxisSide::Left).Maximum, 1.0);  // (1 + 1) * 0.5
  const int T = chart.view.ValueToScreenY(1.0), B = chart.view.ValueToScreenY(0);
  const int d = RoundToInt((T - B) / 2.0);
  const std::vector<SpectrumPainter::CurveRecord> records = Record(chart);
  ASSERT_EQ(records.size(), 2u);
  const std::vector<double> grid = SpectrumGrid(chart.view.AxisMinimum(), chart.view.AxisMaximum());
  const SpectrumBandSum sumA(*a), sumB(*b);
  for (size_t i = 0; i < 799; i += 50) {
    EXPECT_EQ(records[0].Points[i].y(), chart.view.ValueToScreenY(sumA.Value(grid[i])));
    EXPECT_EQ(records[1].Points[i].y(), chart.view.ValueToScreenY(sumB.Value(grid[i])) + d);
  }
  EXPECT_NEAR(d, -(B - T) / 2.0, 0.5);
  const QImage file = chart.Export(1);
  const int xb = chart.view.EnergyToScreenX(3.5), top = chart.view.ValueToScreenY(0.5);
  EXPECT_EQ(file.pixelColor(xb, B - 2), ToQColor(kGreen));
  EXPECT_EQ(file.pixelColor(xb, (top + B) / 2), ToQColor(kGreen));
}

// A solid envelope after a dashed one is solid: fresh pens per spectrum.
TEST(SpectrumPaintTest, SolidAfterDashed) {
  TSpectrumChart chart;
  TMoUnit* u = chart.host.AddUnit();
  TCalculatedSpectr* dashed = TSpectrumTestHost::AddSpectrum(u, {{5.0, 0.3}}, TSpectrShape::stGauss, 1000);
  TCalculatedSpectr* solid = TSpectrumTestHost::AddSpectrum(u, {{8.0, 0.6}}, TSpectrShape::stGauss, 1000);
  TCalculatedSpectr* tall = TSpectrumTestHost::AddSpectrum(u, {{6.0, 0.8}}, TSpectrShape::stNone);  // the axis to 0.8
  for (TCalculatedSpectr* s : {dashed, solid, tall}) {
    s->SpectrShape->HideVerticals = true;
    s->SpectrShape->ShapeLineType->PenColor = clBlack;
    s->SpectrShape->ShapeLineType->Width = 1;
  }
  dashed->SpectrShape->ShapeLineType->LineStyle = 1;
  solid->SpectrShape->ShapeLineType->LineStyle = 0;
  chart.Show(4, 9);
  chart.SavePictures("spectrum_dashes");
  const QImage file = chart.Export(1);
  const TRect plot = chart.widget.Geometry().PlotRect();
  auto gaps = [&](double value) {
    const int y = chart.view.ValueToScreenY(value);
    int n = 0;
    for (int x = plot.Left + 2; x < plot.Right - 40; ++x)
      if (Ink(file, x, y) < 0.3 && Ink(file, x, y - 1) < 0.3 && Ink(file, x, y + 1) < 0.3) ++n;
    return n;
  };
  EXPECT_GT(gaps(0.3), 50);
  EXPECT_EQ(gaps(0.6), 0);
  // hidden sticks: the legend shows a line, not a filled swatch
  const int legendX = chart.widget.Geometry().ClientWidth - chart.widget.Geometry().MarginRight + 32;
  EXPECT_LT(Ink(file, legendX - 16, plot.Top + 4), 0.3);
}

// The dragged range shows on the screen only.
TEST(SpectrumPaintTest, DraggedRangeOnScreenOnly) {
  TSpectrumChart chart;
  TSpectrumTestHost::AddSpectrum(chart.host.AddUnit(), {{2.5, 0.5}, {4.0, 0.3}});
  chart.host.SetUnit(euNm);
  chart.Show(300, 500);
  const TRect plot = chart.widget.Geometry().PlotRect();
  const int x1 = chart.view.EnergyToScreenX(ConvertEnergy(euNm, euEV, 350));
  const int x2 = chart.view.EnergyToScreenX(ConvertEnergy(euNm, euEV, 420));
  ASSERT_TRUE(chart.view.MouseDown(x1, plot.Bottom + 3, true, false));
  chart.view.MouseMove(x2, plot.Bottom + 3);
  const QColor sky = ToQColor(0x00F0CAA6);
  auto count = [&](const QImage& img) {
    int n = 0;
    for (int y = plot.Top; y <= plot.Bottom; ++y) n += img.pixelColor(std::min(x1, x2), y) == sky;
    return n;
  };
  const QImage screen = chart.Screen();
  screen.save(OutputDir() + "/spectrum_drag_screen.png");
  EXPECT_GT(count(screen), (plot.Bottom - plot.Top) / 2);
  EXPECT_EQ(count(chart.Export(1)), 0);
}

// Nothing of the spectra is drawn without a document, while loading or with the chart hidden.
TEST(SpectrumPaintTest, NothingWithoutVisibleData) {
  TSpectrumChart chart;
  TCalculatedSpectr* s = TSpectrumTestHost::AddSpectrum(chart.host.AddUnit(), {{3.0, 0.5}});
  s->SpectrBandsLineType->PenColor = kRed;
  chart.Show(2, 4);
  auto reds = [&] {
    const QImage img = chart.Export(1);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += IsRed(img, x, y);
    return n;
  };
  EXPECT_GT(reds(), 50);
  chart.host.loading = true;
  EXPECT_EQ(reds(), 0);
  chart.host.loading = false;
  s->Visible = false;
  chart.view.SetBasicChartData();
  EXPECT_EQ(reds(), 0);
  chart.host.hasDocument = false;
  chart.view.SetBasicChartData();
  EXPECT_EQ(reds(), 0);
}

namespace {

// A chart text with a fixed place, as the document's title of the spectrum chart would be.
class TTestChartText : public TSimpleChartText {
 public:
  ZT_SAVING_CLASS(TTestChartText)
  int top = 0, height = 0;
  int Top() const override { return top; }
  int Bottom() const override { return top + height; }
  int Left() const override { return 0; }
  int Width() const override { return MetaFile ? MetaFile->Width() : 0; }
  int Height() const override { return height; }
};

}  // namespace

// The title's picture is drawn at (left margin, its top) and its height is taken off the plot.
TEST(SpectrumPaintTest, TitlePicture) {
  TSpectrumChart chart;
  TSpectrumTestHost::AddSpectrum(chart.host.AddUnit(), {{3.0, 0.5}, {4.0, 0.2}});
  QTextDocument doc;
  doc.setPlainText("Absorption of the dimer");
  TTestChartText title;
  title.SetVisible(true);
  title.top = 5;
  title.height = 30;
  title.MetaFile = RenderRichText(doc, QSize(300, 30));
  chart.host.title = &title;
  chart.Show(2, 5);
  chart.SavePictures("spectrum_title");
  EXPECT_EQ(chart.widget.Geometry().MarginTop, RoundToInt(370 * 4 / 100.0) + 20 + 30);
  const QImage file = chart.Export(1);
  const int left = chart.widget.Geometry().MarginLeft;
  int ink = 0;
  for (int y = 5; y < 35; ++y)
    for (int x = left; x < left + 300; ++x) ink += Ink(file, x, y) > 0.5;
  EXPECT_GT(ink, 100);
  title.SetVisible(false);
  int none = 0;
  const QImage hidden = chart.Export(1);
  for (int y = 5; y < 35; ++y)
    for (int x = left; x < left + 300; ++x) none += Ink(hidden, x, y) > 0.5;
  EXPECT_EQ(none, 0);
}

// Damaged and degenerate spectra paint without a crash, on the screen and in every export.
TEST(SpectrumPaintTest, BadInputPaints) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<std::pair<double, double>>> cases = {
      {}, {{3.0, 0.2}, {3.0, 0.5}}, {{nan, 0.2}, {3.0, 0.5}}, {{nan, nan}}, {{3.0, inf}, {4.0, 0.5}}, {{-inf, 1}, {inf, 1}}};
  for (int unit : {euNm, euEV}) {
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(i);
      TSpectrumChart chart;
      TMoUnit* u = chart.host.AddUnit();
      TCalculatedSpectr* s = TSpectrumTestHost::AddSpectrum(u, cases[i], TSpectrShape::stLorentz, -0.33);
      s->SpectrShape->CurveScale = i == 4 ? inf : 1;
      TSpectrumTestHost::AddExperiment(u, {{3.0, 1.0}});
      TSpectrumTestHost::AddExperiment(u, {{nan, 1.0}, {3.0, nan}, {3.5, 2}, {4.0, 1}})->IsSmooth = true;
      chart.host.active = u;
      chart.host.SetUnit(unit);
      chart.Show(5, 5);
      chart.Screen();
      EXPECT_FALSE(chart.Export(4).isNull());
      EXPECT_TRUE(QSvgRenderer(chart.Svg()).isValid());
      const TChartGeometry& g = chart.widget.Geometry();
      EXPECT_TRUE(std::isfinite(g.Axis(TAxisSide::Left).Maximum));
      EXPECT_TRUE(std::isfinite(g.Axis(TAxisSide::Bottom).Minimum));
    }
  }
}
