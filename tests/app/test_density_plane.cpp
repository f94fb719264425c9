// Plane maps of the density window: the region built from three points, the counts and the
// automatic step, the memory refusal and the flat-map message, and the sampling of the water
// RHF/cc-pVDZ density (NWChem) against the values NWChem's dplot wrote on its cube lattice.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include <cmath>
#include <fstream>
#include <sstream>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QProgressBar>
#include <QSlider>

#include "app/analysis/densitypoints_rules.h"
#include "app/bridge/dialogservice.h"
#include "app/chart/chartwidget.h"
#include "app/chart/contourseries.h"
#include "app/docwindow/densityplane.h"
#include "app/docwindow/densitywindow.h"
#include "chart_test_util.h"
#include "chem/atoms.h"
#include "core/format.h"
#include "density3d/densjob.h"
#include "density_window_test_util.h"
#include "import/nwchemload.h"
#include "orbitals/calculation.h"
#include "present/densityoptions.h"
#include "present/documentoptions.h"

using namespace zt;
using namespace zt_test;

namespace {

void ExpectCoords(const TCoords& bohr, double x, double y, double z, const char* what) {
  EXPECT_NEAR(bohr.X * kPlaneBohr, x, 1e-12) << what;
  EXPECT_NEAR(bohr.Y * kPlaneBohr, y, 1e-12) << what;
  EXPECT_NEAR(bohr.Z * kPlaneBohr, z, 1e-12) << what;
}

}  // namespace

TEST(DensityPlane, RegionOfThreePointsIsASquare) {
  TPlaneFrame f;
  // B above the first side: a = x, b1 = y, sides 2 A, widened downwards and upwards by 0.5 A.
  ASSERT_TRUE(Calc2DPlane({0, 0, 0}, {2, 0, 0}, {1, 1, 0}, false, 0, nullptr, f));
  EXPECT_NEAR(f.A.vx, 1, 1e-15);
  EXPECT_NEAR(f.B1.vy, 1, 1e-15);
  EXPECT_NEAR(f.C.vz, 1, 1e-15);
  EXPECT_NEAR(f.Leng1 * kPlaneBohr, 2, 1e-12);
  EXPECT_NEAR(f.Leng2 * kPlaneBohr, 2, 1e-12);
  ExpectCoords(f.O, 0, -0.5, 0, "O");
  // Squaring moves the origin and the far corner of the short side only (X2 is not read again).
  ExpectCoords(f.X2, 2, 0, 0, "X2");
  ExpectCoords(f.X3, 0, 1.5, 0, "X3");
  // B behind the origin along OA: the region starts at B's projection.
  ASSERT_TRUE(Calc2DPlane({0, 0, 0}, {2, 0, 0}, {-1, 1, 0}, false, 0, nullptr, f));
  ExpectCoords(f.O, -1, -1, 0, "O behind");
  EXPECT_NEAR(f.Leng1 * kPlaneBohr, 3, 1e-12);
  EXPECT_NEAR(f.Leng2 * kPlaneBohr, 3, 1e-12);
  // Extra space widens every side.
  ASSERT_TRUE(Calc2DPlane({0, 0, 0}, {2, 0, 0}, {1, 2, 0}, false, 0.5, nullptr, f));
  EXPECT_NEAR(f.Leng1 * kPlaneBohr, 3, 1e-12);
  ExpectCoords(f.O, -0.5, -0.5, 0, "O extra");
  // Points on one line, or two equal points, give no plane and leave the frame alone.
  f.Leng1 = 42;
  EXPECT_FALSE(Calc2DPlane({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, false, 0, nullptr, f));
  EXPECT_FALSE(Calc2DPlane({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, false, 0, nullptr, f));
  EXPECT_FALSE(Calc2DPlane({1, 2, 3}, {1, 2, 3}, {0, 5, 0}, false, 0, nullptr, f));
  EXPECT_EQ(f.Leng1, 42);
  EXPECT_STREQ(kCollinearPointsMessage,
               "Vectors are collinear and can not determine plane!\nPlease check coordinates of the reference points.");
}

TEST(DensityPlane, AutomaticRegionCoversTheAtomsProjections) {
  TAtoms atoms;
  atoms.Add(std::make_unique<TAtom>(-3 / kPlaneBohr, 0.0, 1.0, "H"));
  atoms.Add(std::make_unique<TAtom>(1 / kPlaneBohr, 4 / kPlaneBohr, -2.0, "O"));
  atoms.Add(std::make_unique<TAtom>(1 / kPlaneBohr, 4 / kPlaneBohr, -2.0, "O"));  // repeats kept
  TPlaneFrame f;
  ASSERT_TRUE(Calc2DPlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true, 0, &atoms, f));
  // Along a: -3 .. max(1, 1) = 4 A wide; along b1: 0 .. 4 = 4 A; square 4 A.
  EXPECT_NEAR(f.Leng1 * kPlaneBohr, 4, 1e-12);
  EXPECT_NEAR(f.Leng2 * kPlaneBohr, 4, 1e-12);
  ExpectCoords(f.O, -3, 0, 0, "O");
  // An atom behind the plane has a negative depth.
  EXPECT_LT(f.Depth({0, 0, -2}), 0);
}

TEST(DensityPlane, CountsStepAndMemory) {
  const double h = 0.3;
  EXPECT_EQ(PlaneNodeCount(7.3 * h, h), 9);
  EXPECT_EQ(PlaneNodeCount(0, h), 2);
  struct {
    int64_t elapsed;
    int n;
  } table[] = {{0, 20000}, {1, 20000}, {8, 18750}, {7, 20000}, {300, 500}, {400, 500}, {150, 1000}};
  for (const auto& c : table) EXPECT_EQ(AutoPlanePointCount(c.elapsed), c.n) << c.elapsed;
  // Elapsed 1 on a 5 A square: the step would be 0.035 A, the field keeps 0.050.
  const double l = 5 / kPlaneBohr;
  EXPECT_DOUBLE_EQ(AutoPlaneStepAngstrom(l, l, AutoPlanePointCount(1)), 0.05);
  EXPECT_DOUBLE_EQ(AutoPlaneStepAngstrom(l, l, 500), 0.224);
  EXPECT_DOUBLE_EQ(StepFieldValue(0.0002), 0.001);
  // Step 0.001 A on a 20 A square: 20002^2 points, refused.
  int ns = PlaneNodeCount(20 / kPlaneBohr, 0.001 / kPlaneBohr);
  EXPECT_EQ(ns, 20002);
  EXPECT_FALSE(PlaneMemoryFits(ns, ns, 8000));
  EXPECT_TRUE(PlaneMemoryFits(100, 100, 1));
  EXPECT_EQ(TooManyPlanePointsMessage(400080004), "Too many points (400080004).\nPlease, increase the step.");
  EXPECT_EQ(FlatPlaneMessage(0, 0),
            "Unable to built contour map for this plane because the dispersion of values is too small:\n"
            "Min value = 0\nMax value = 0\nPlease select another plane.");
  EXPECT_TRUE(IsFlatPlaneRange(0, 0.0009));
  EXPECT_TRUE(IsFlatPlaneRange(1e-7, 3e-7));  // small-valued maps are refused too
  EXPECT_FALSE(IsFlatPlaneRange(0, 0.002));
}

TEST(DensityPlane, SamplingStopsAfterARowAndKeepsTheRows) {
  TPlaneFrame f;
  ASSERT_TRUE(Calc2DPlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, 0, nullptr, f));
  const double h = f.Leng1 / 4.5;
  std::vector<int> percents;
  auto value = [](const TCoords& p) { return p.X > 1 ? std::nan("") : p.X + 2 * p.Y; };
  TPlaneSamples all = SamplePlane(f, h, value, [&](int, int pc) {
    percents.push_back(pc);
    return true;
  });
  EXPECT_EQ(all.NS, 6);
  EXPECT_EQ(all.NT, 6);
  EXPECT_FALSE(all.Stopped);
  EXPECT_EQ(percents.back(), 100);  // clamped: the last row lies beyond the side
  EXPECT_EQ(percents.front(), 22);
  EXPECT_DOUBLE_EQ(all.Min, 0);
  EXPECT_NEAR(all.Max, 2 * h + 2 * 5 * h, 1e-12);  // NaN samples (x > 1 bohr: rows 3..5) are left out
  TPlaneSamples part = SamplePlane(f, h, value, [](int row, int) { return row < 2; });
  EXPECT_TRUE(part.Stopped);
  EXPECT_EQ(part.NS, 3);
  EXPECT_EQ(part.Values.size(), 18u);
}

TEST(DensityPlane, RowsSideBySideGiveTheSameMapAndStopWhereAsked) {
  TPlaneFrame f;
  ASSERT_TRUE(Calc2DPlane({0, 0, 0}, {3, 0, 0}, {0, 2, 0}, false, 0, nullptr, f));
  const double h = f.Leng1 / 30.3;
  std::atomic<int> calls{0};
  const TPlaneRowFunction rowOf = [&](const TCoords* p, size_t n, double* v) {
    ++calls;
    for (size_t k = 0; k < n; ++k) v[k] = std::sin(p[k].X) * std::cos(2 * p[k].Y) + (k == 7 ? NAN : 0);
  };
  const TPlaneSamples one = SamplePlaneRows(f, h, rowOf, {}, 1);
  for (int threads : {2, 3, 8, 64}) {
    SCOPED_TRACE(threads);
    std::vector<int> rows;
    const TPlaneSamples many = SamplePlaneRows(f, h, rowOf, [&](int row, int) {
      rows.push_back(row);
      return true;
    }, threads);
    EXPECT_EQ(many.NS, one.NS);
    EXPECT_EQ(many.NT, one.NT);
    ASSERT_EQ(many.Values.size(), one.Values.size());
    for (size_t k = 0; k < one.Values.size(); ++k)
      if (!std::isnan(one.Values[k])) {
        ASSERT_EQ(many.Values[k], one.Values[k]) << k;
      }
    EXPECT_EQ(many.Min, one.Min);
    EXPECT_EQ(many.Max, one.Max);
    // Every row reported once, in order, on the calling thread.
    ASSERT_EQ(static_cast<int>(rows.size()), one.NS);
    for (int r = 0; r < one.NS; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)], r);
    // A stop inside a batch keeps the rows up to it and drops the ones evaluated beyond.
    const TPlaneSamples part = SamplePlaneRows(f, h, rowOf, [](int row, int) { return row < 4; }, threads);
    EXPECT_TRUE(part.Stopped);
    EXPECT_EQ(part.NS, 5);
    EXPECT_EQ(part.Values.size(), static_cast<size_t>(5 * one.NT));
  }
  // A row function that raises: the error reaches the caller, the workers are stopped.
  EXPECT_THROW(SamplePlaneRows(
                   f, h,
                   [](const TCoords* p, size_t, double*) {
                     if (p[0].X > 1) throw std::runtime_error("evaluation failed");
                   },
                   {}, 4),
               std::runtime_error);
}

// ---- the water density against NWChem's cube --------------------------------------------------

TEST(DensityPlane, WaterPlaneMatchesTheDensityCube) {
  DensityDoc d;
  RegisterNWChemLoader();
  auto u = TMoUnit::CreateEmpty();
  ASSERT_TRUE(ReadFile(Loaders(), *u, std::string(ZT_TEST_DATA_DIR) + "/density3d/water_ccpvdz.out", nullptr, 9));
  TMoUnit* unit = d.doc->AddCalculation(std::move(u));
  TDensJob job(d.doc->WorkMo.get());
  auto term = std::make_unique<TDensObj>(d.doc->WorkMo.get());
  term->ParentMoUnit = unit;
  job.AddTerm(std::move(term));

  TPlaneFrame f;
  ASSERT_TRUE(Calc2DPlane({0, -1, -1}, {0, 1, -1}, {0, -1, 1}, false, 0, nullptr, f));
  const double h = 0.2 / kPlaneBohr;
  TPlaneSamples s = SamplePlane(f, h, [&](const TCoords& p) { return job.CalcDensInPoint(p); });
  ASSERT_GE(s.NS, 11);
  ASSERT_GE(s.NT, 11);

  // Lattice node (i, j) lies at (0, -1 + 0.2 i, -1 + 0.2 j) A.
  std::ifstream in(std::string(ZT_TEST_DATA_DIR) + "/app/density_points_refs.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string kind;
    int ci, cj, ck;
    double x, y, z, rho, homo;
    ls >> kind >> ci >> cj >> ck >> x >> y >> z >> rho >> homo;
    if (x != 0 || std::fabs(y) > 1 + 1e-9 || std::fabs(z) > 1 + 1e-9) continue;
    int i = static_cast<int>(std::lround((y + 1) / 0.2)), j = static_cast<int>(std::lround((z + 1) / 0.2));
    double ours = s.Values[static_cast<size_t>(i) * s.NT + j];
    EXPECT_LE(std::fabs(ours - rho), std::max(2e-4 * std::fabs(rho), 1e-5)) << y << " " << z << " " << ours;
    ++compared;
  }
  EXPECT_GE(compared, 14);

  // The map of it: bands and lines through the series, written for a look.
  TContourSeries series;
  series.SetData(0, 0, h * kPlaneBohr, s.NS, s.NT, s.Values);
  series.NumLevels = 11;
  series.CreateAutoLevels();
  for (int k = 0; k < 11; ++k) series.Levels[k].UpToValue = 0.05 * (k + 1) * (k + 1) / 4;
  EXPECT_FALSE(IsFlatPlaneRange(series.DataMin(), series.DataMax()));
  EXPECT_FALSE(series.Isolines(0).empty());
}

// ---- the window: Go in the contour mode ----------------------------------------------------------

namespace {

// With a factor other than 1, a job of one term of that factor opens first.
struct WaterWindow : WaterDensityWindow {
  explicit WaterWindow(double factor = 1) {
    if (!unit) return;
    if (factor != 1) AddJob(factor);
    OpenWindow();
  }
  // The plane through three points (Angstrom), a custom step, no automatic region, no extra.
  void Plane(std::array<double, 3> o, std::array<double, 3> a, std::array<double, 3> b, double step) {
    w->pcOutput->setCurrentIndex(static_cast<int>(TDrawingMode::TwoD_Mode));
    const std::array<double, 3>* pts[3] = {&o, &a, &b};
    for (int p = 0; p < 3; ++p)
      for (int k = 0; k < 3; ++k) w->eElem[p][k]->setText(QString::number((*pts[p])[k], 'f', 4));
    w->cbAutomaticPlane->setChecked(false);
    w->seAdditionalSpace->setValue(0);
    w->cbCustomSteps->setChecked(step > 0);
    if (step > 0) w->seSteps->setValue(step);
  }
};

}  // namespace

TEST(DensityPlaneWindow, GoBuildsTheMapOfTheWaterDensity) {
  WaterWindow h;
  ASSERT_TRUE(h.unit);
  ScriptedDialogService dialogs;
  h.Plane({0, -1, -1}, {0, 1, -1}, {0, -1, 1}, 0.2);
  h.w->Go();
  EXPECT_TRUE(dialogs.MessageTexts().empty());
  ASSERT_TRUE(h.w->Is2DImageBuilded());
  const TContourSeries& s = h.w->Plane()->Series();
  EXPECT_EQ(s.NX, PlaneNodeCount(h.w->Plane()->Frame().Leng1, 0.2 / kPlaneBohr));
  // Levels: cuts -1 and 1 are checked at the start: level 0 is -1, the others up to 1.
  ASSERT_EQ(s.Levels.size(), 11u);
  EXPECT_DOUBLE_EQ(s.Levels.front().UpToValue, -1);
  // The upper cut lies below the data maximum: the last level keeps the maximum in UpperColor and
  // the others share the range over N - 2 steps.
  EXPECT_DOUBLE_EQ(s.Levels.back().UpToValue, s.DataMax());
  EXPECT_EQ(s.Levels.back().Color, 0x00000000);
  EXPECT_DOUBLE_EQ(s.Levels[9].UpToValue, 1);
  EXPECT_NEAR(s.Levels[1].UpToValue, -1 + 2.0 / 9, 1e-15);
  // With the upper colour empty all N - 1 steps spread over the cuts.
  h.d.doc->Options()->DensityOptions->UpperColorEmpty = true;
  h.w->Plane()->ResetIsolines();
  EXPECT_DOUBLE_EQ(s.Levels.back().UpToValue, 1);
  EXPECT_NEAR(s.Levels[1].UpToValue, -0.8, 1e-15);
  EXPECT_EQ(s.Levels[1].Color, 0x001A33E6);
  EXPECT_EQ(s.Levels[5].Color, 0x0080FF80);
  EXPECT_EQ(s.Levels[10].Color, 0x00FF0000);
  // Both cuts off: the automatic levels over the data range stay.
  h.w->cbMinValueCut->setChecked(false);
  h.w->cbMaxValueCut->setChecked(false);
  h.w->Plane()->ResetIsolines();
  EXPECT_DOUBLE_EQ(s.Levels.front().UpToValue, s.DataMin());
  EXPECT_DOUBLE_EQ(s.Levels.back().UpToValue, s.DataMax());
  h.w->cbMinValueCut->setChecked(true);
  h.w->cbMaxValueCut->setChecked(true);
  h.w->Plane()->ResetIsolines();
  // A node equals a direct evaluation at the mapped point.
  TDensJob job(h.d.doc->WorkMo.get());
  auto term = std::make_unique<TDensObj>(h.d.doc->WorkMo.get());
  term->ParentMoUnit = h.unit;
  job.AddTerm(std::move(term));
  const TPlaneFrame& f = h.w->Plane()->Frame();
  const double step = 0.2 / kPlaneBohr;
  EXPECT_DOUBLE_EQ(s.Value(3, 7), job.CalcDensInPoint(f.Point(3 * step, 7 * step)));
  // The read-out at a pixel: a direct evaluation at the mapped point, 7 decimals.
  {
    const TChartGeometry& g = h.w->Chart()->Geometry();
    const double px = g.ValueToPixel(TAxisSide::Bottom, 0.9), py = g.ValueToPixel(TAxisSide::Left, 1.3);
    ASSERT_TRUE(h.w->Plane()->ReadOut(px, py));
    const double direct = job.CalcDensInPoint(
        f.Point(g.PixelToValue(TAxisSide::Bottom, px) / kPlaneBohr, g.PixelToValue(TAxisSide::Left, py) / kPlaneBohr));
    EXPECT_EQ(h.w->statusValue->text().toStdString(), "Value = " + FloatToStrFixed(direct, 7));
  }
  // An isoline added with the mouse sits in order; the next rebuild drops it.
  h.w->Plane()->AddIsolineAt(0.5);
  ASSERT_EQ(s.Levels.size(), 12u);
  EXPECT_DOUBLE_EQ(s.Levels[8].UpToValue, 0.5);
  for (size_t k = 1; k < s.Levels.size(); ++k) EXPECT_LE(s.Levels[k - 1].UpToValue, s.Levels[k].UpToValue);
  h.w->Plane()->ResetIsolines();
  EXPECT_EQ(s.Levels.size(), 11u);
  // The same through the chart: Shift + left press adds the level under the cursor.
  {
    const TChartGeometry& g = h.w->Chart()->Geometry();
    const QPoint at(g.ValueToPixel(TAxisSide::Bottom, 1.0), g.ValueToPixel(TAxisSide::Left, 1.55));
    QTest::mousePress(h.w->Chart(), Qt::LeftButton, Qt::ShiftModifier, at);
    EXPECT_EQ(s.Levels.size(), 12u);
    EXPECT_TRUE(h.w->statusValue->text().startsWith("Value = "));
    QTest::mouseRelease(h.w->Chart(), Qt::LeftButton, Qt::ShiftModifier, at);
    h.w->Plane()->ResetIsolines();
    EXPECT_EQ(s.Levels.size(), 11u);
  }
  // The picture of the map.
  h.w->cbFillIsolines->setChecked(true);
  h.d.doc->Options()->DensityOptions->TwoDTransparency = 0;
  QImage img = h.w->Chart()->RenderImage(1);
  img.save(zt_test::OutputDir() + "/density_plane_water.png");
  // A pixel of the plot far from the molecule has a value in (0, 0.2]: the colour of the level
  // 0.2, LevelColor(0.2) on [-1, 1] (transparency 0, so no blending).
  const TChartGeometry& g = h.w->Chart()->Geometry();
  const int px = g.ValueToPixel(TAxisSide::Bottom, 0.03), py = g.ValueToPixel(TAxisSide::Left, 0.03);
  const double v = s.ValueAt(g.PixelToValue(TAxisSide::Bottom, px), g.PixelToValue(TAxisSide::Left, py));
  ASSERT_GT(v, 0);
  ASSERT_LE(v, 0.2);
  EXPECT_NEAR(s.Levels[6].UpToValue, 0.2, 1e-15);
  EXPECT_EQ(s.Levels[6].Color, RGBToColor(102, 204, 153));
  EXPECT_EQ(img.pixelColor(px, py), zt_test::Q(s.Levels[6].Color));
}

// "Show All" after zooming brings back the whole map as Go placed it, not a square of 0-1 Å.
TEST(DensityPlaneWindow, ShowAllShowsTheWholeMap) {
  WaterWindow h;
  ASSERT_TRUE(h.unit);
  ScriptedDialogService dialogs;
  h.Plane({0, -1, -1}, {0, 1, -1}, {0, -1, 1}, 0.2);
  h.w->Go();
  ASSERT_TRUE(h.w->Is2DImageBuilded());
  TChartGeometry& g = h.w->Chart()->Geometry();
  const double side = h.w->Plane()->MapSide();
  ASSERT_GT(side, 1.5);
  EXPECT_DOUBLE_EQ(g.Axis(TAxisSide::Bottom).Maximum, side);
  const QImage afterGo = h.w->Chart()->RenderImage(1);
  h.w->ZoomIn();
  h.w->ZoomIn();
  EXPECT_LT(g.Axis(TAxisSide::Bottom).Maximum, side);
  h.w->ShowAll();
  for (TAxisSide a : {TAxisSide::Bottom, TAxisSide::Left}) {
    EXPECT_DOUBLE_EQ(g.Axis(a).Minimum, 0);
    EXPECT_DOUBLE_EQ(g.Axis(a).Maximum, side);
  }
  const QImage shown = h.w->Chart()->RenderImage(1);
  shown.save(zt_test::OutputDir() + "/density_plane_show_all.png");
  EXPECT_TRUE(shown == afterGo);
  // Without a map (Clear plot) the axes go back to 0-1.
  h.w->Clear();
  h.w->ShowAll();
  EXPECT_DOUBLE_EQ(g.Axis(TAxisSide::Bottom).Maximum, 1);
  EXPECT_EQ(h.w->Plane()->MapSide(), 0);
}

TEST(DensityPlaneWindow, CollinearPointsFlatMapsAndTooManyPointsAreRefused) {
  {
    WaterWindow h;
    ASSERT_TRUE(h.unit);
    ScriptedDialogService dialogs;
    h.Plane({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 0.2);
    h.w->Go();
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_EQ(dialogs.MessageTexts()[0].toStdString(), kCollinearPointsMessage);
    EXPECT_EQ(dialogs.Calls()[0].Caption, "Error");
    EXPECT_FALSE(h.w->Is2DImageBuilded());
  }
  {
    WaterWindow h(0);  // a job of factor 0
    ASSERT_TRUE(h.unit);
    ScriptedDialogService dialogs;
    h.Plane({0, -1, -1}, {0, 1, -1}, {0, -1, 1}, 0.2);
    h.w->pcObject->setCurrentIndex(1);
    h.w->Go();
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts()[0].contains("Min value = 0\nMax value = 0")) << dialogs.MessageTexts()[0].toStdString();
    EXPECT_EQ(dialogs.Calls()[0].Caption, "Information");
    EXPECT_EQ(dialogs.Calls()[0].Icon, QMessageBox::Warning);
    EXPECT_FALSE(h.w->Is2DImageBuilded());
    EXPECT_TRUE(h.w->Plane()->Series().IsEmpty());
  }
  {
    WaterWindow h;
    ASSERT_TRUE(h.unit);
    ScriptedDialogService dialogs;
    h.Plane({0, -10, -10}, {0, 10, -10}, {0, -10, 10}, 0.001);
    int evaluations = 0;
    h.w->Plane()->AvailableMemoryMB = [&] { return int64_t{4000}; };
    h.w->Go();
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith("Too many points ("));
    EXPECT_EQ(h.w->Plane()->LastSampleCount(), evaluations);
    EXPECT_FALSE(h.w->Is2DImageBuilded());
  }
}

TEST(DensityPlaneWindow, StopMidMapKeepsTheRowsSoFar) {
  WaterWindow h;
  ASSERT_TRUE(h.unit);
  ScriptedDialogService dialogs;
  h.Plane({0, -1, -1}, {0, 1, -1}, {0, -1, 1}, 0.1);
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (h.w->Working() && h.w->ProgressBar1->value() >= 30) {
      timer.stop();
      h.w->Go();  // "Stop"
    }
  });
  timer.start();
  h.w->Go();
  EXPECT_TRUE(dialogs.MessageTexts().empty());
  ASSERT_TRUE(h.w->Is2DImageBuilded());
  const TContourSeries& s = h.w->Plane()->Series();
  const int full = PlaneNodeCount(h.w->Plane()->Frame().Leng1, 0.1 / kPlaneBohr);
  EXPECT_GE(s.NX, 2);
  EXPECT_LT(s.NX, full);
  EXPECT_EQ(s.NY, full);
  EXPECT_FALSE(h.w->Working());
}

TEST(DensityPlaneWindow, AtomsOverTheWaterMapAndClearPlot) {
  WaterWindow h;
  ASSERT_TRUE(h.unit);
  ScriptedDialogService dialogs;
  h.Plane({0, -1, -1}, {0, 1, -1}, {0, -1, 1}, 0.05);
  h.w->Go();
  ASSERT_TRUE(h.w->Is2DImageBuilded());
  ASSERT_TRUE(h.w->Plane()->MapAtoms());
  EXPECT_EQ(h.w->Plane()->MapAtoms()->Count(), 3);
  h.d.doc->Options()->DensityOptions->TwoDTransparency = 0;
  h.w->cbFillIsolines->setChecked(true);
  // The structure is shown with every atom at first.
  EXPECT_TRUE(h.w->cbShowAtoms->isChecked());
  EXPECT_EQ(h.w->tbDistToPlane->value(), 100);
  EXPECT_EQ(h.w->tbDistToPlane->minimum(), 1);
  // The oxygen sits at (1, 1.1173) A on the chart; without the structure its pixel is a band.
  const TChartGeometry& g = h.w->Chart()->Geometry();
  h.w->cbShowAtoms->setChecked(false);
  const QImage bare = h.w->Chart()->RenderImage(1);
  h.w->cbShowAtoms->setChecked(true);
  h.d.doc->Options()->DensityOptions->AtomsOptions->CleanAroundAtoms = true;
  const QImage img = h.w->Chart()->RenderImage(1);
  img.save(zt_test::OutputDir() + "/density_plane_water_atoms.png");
  const int ox = g.ValueToPixel(TAxisSide::Bottom, 1.0), oy = g.ValueToPixel(TAxisSide::Left, 1.1173);
  EXPECT_NE(img.pixelColor(ox, oy), bare.pixelColor(ox, oy));
  // A white ring of the cleaning around the oxygen, just outside its sphere (0.4 A from it).
  const int cx = g.ValueToPixel(TAxisSide::Bottom, 1.0 - 0.22), cy = g.ValueToPixel(TAxisSide::Left, 1.1173);
  EXPECT_EQ(img.pixelColor(cx, cy), QColor(255, 255, 255));
  // "Clear plot" empties the map: no series, no frame, no atoms.
  h.w->actClear->trigger();
  EXPECT_FALSE(h.w->Is2DImageBuilded());
  EXPECT_TRUE(h.w->Plane()->Series().IsEmpty());
  EXPECT_EQ(h.w->Plane()->MapAtoms(), nullptr);
  EXPECT_EQ(h.w->Plane()->Frame().Leng1, 0);
  EXPECT_FALSE(h.w->Plane()->ReadOut(10, 10));
}
