// The 3D tab of the density window, offscreen with the stand-in panel: grids and isosurfaces on
// the water RHF/cc-pVDZ output of NWChem, through the document's isosurface cache, with the
// memory and the progress of the sampling injected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImageReader>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/analysis/densitygrids_rules.h"
#include "app/docwindow/densityglpanel.h"
#include "app/docwindow/densitygrids.h"
#include "app/docwindow/densitywindow.h"
#include "app/scene3d/glscene.h"
#include "app/scene3d/scenefit.h"
#include "core/progress.h"
#include "density3d/cubedata.h"
#include "density3d/densjob.h"
#include "density3d/document3d.h"
#include "density3d/isocache.h"
#include "density3d/sceneviews.h"
#include "chart_test_util.h"
#include "density_window_test_util.h"
#include "scene_picture_test_util.h"
#include "import/nwchemload.h"
#include "orbitals/calculation.h"

using namespace zt;
using namespace zt_test;

namespace {

// What the progress protocol was asked to do, in order.
struct TRecordingProgress : IProgressHook {
  std::vector<std::string> calls;
  void ShowWindow(const std::string& text, bool canCancel) override {
    calls.push_back("show:" + text + (canCancel ? ":cancel" : ""));
  }
  void HideWindow() override { calls.push_back("hide"); }
};

// The density window open on the NWChem water output, in the 3D mode.
struct Water : WaterDensityWindow {
  TDensityGrids* g = nullptr;
  int64_t available = 500;
  std::vector<QString> errors;

  explicit Water(bool openGL = false) {
    if (!OpenWindow(openGL)) return;
    g = w->Grids();
    g->AvailableMemoryMB = [this] { return available; };
    g->ShowError = [this](const QString& text) { errors.push_back(text); };
    w->pcOutput->setCurrentIndex(static_cast<int>(TDrawingMode::ThreeD_Mode));
  }
  ~Water() {
    // The window goes before the hooks above that it calls.
    w.reset();
  }
  TDensityViews& Cache() { return *d.doc->Document3D().DocumentView->DensityViews; }
  TDensityView* Shown() {
    for (int i = 0; i < g->F3DObjects().Count(); ++i)
      if (auto* v = dynamic_cast<TDensityView*>(g->F3DObjects().Get(i))) return v;
    return nullptr;
  }
  void Grid(int index, int custom = -1) {
    w->cbGridSize->setCurrentIndex(index);
    if (custom >= 0) w->seGrid3DStep->setValue(custom);
  }
};

const QString kOutOfMemory = QString::fromUtf8("Out of memory.\n Please use fewer points per \u00c5 (a coarser grid).");

}  // namespace

// ---- controls -------------------------------------------------------------------------------

TEST(DensityGrids, GridChoiceWritesItsStepAndCustomBelowOneBecomesOne) {
  Water h;
  NEED_WATER(h);
  EXPECT_EQ(h.w->cbGridSize->currentIndex(), 1);
  EXPECT_EQ(h.w->cbGridSize->itemText(0), QStringLiteral("Preview"));
  EXPECT_EQ(h.w->seGrid3DStep->value(), 3);
  EXPECT_FALSE(h.w->seGrid3DStep->isEnabled());
  const int expected[] = {1, 3, 6, 10};
  for (int i = 0; i < 4; ++i) {
    h.Grid(i);
    EXPECT_EQ(h.w->seGrid3DStep->value(), expected[i]) << i;
    EXPECT_EQ(h.g->PointsPerAng(), expected[i]) << i;
    EXPECT_FALSE(h.w->seGrid3DStep->isEnabled());
  }
  h.Grid(4, 17);
  EXPECT_TRUE(h.w->seGrid3DStep->isEnabled());
  EXPECT_EQ(h.g->PointsPerAng(), 17);
  h.Grid(4, 0);
  EXPECT_EQ(h.g->PointsPerAng(), 1);
  EXPECT_EQ(h.w->seGrid3DStep->text(), QStringLiteral("1"));
}

TEST(DensityGrids, IsovalueArrowsStepByATenthOfTheDecade) {
  Water h;
  NEED_WATER(h);
  QDoubleSpinBox* iso = h.w->seIsovalue3D;
  EXPECT_DOUBLE_EQ(iso->value(), 0.02);
  struct Case {
    double from;
    int step;
    std::vector<double> then;
  };
  const Case cases[] = {{0.02, -1, {0.01, 0.009, 0.008}}, {0.09, +1, {0.1, 0.2}}, {2, +1, {2.1}},
                        {10, +1, {11}},                    {0.1, -1, {0.09}},     {0.00001, -1, {0.00001}}};
  for (const Case& c : cases) {
    iso->setValue(c.from);
    for (double v : c.then) {
      iso->stepBy(c.step);
      EXPECT_NEAR(iso->value(), v, 1e-12) << c.from << " step " << c.step;
    }
  }
}

// ---- the box and the memory rule ------------------------------------------------------------

TEST(DensityGrids, WaterBoxIsTheAtomCentresWidenedBy3Point5) {
  Water h;
  NEED_WATER(h);
  auto job = h.w->GetDensJob(false);
  ASSERT_TRUE(job);
  double box[6];
  ASSERT_TRUE(h.g->GridBox(*job, box));
  EXPECT_NEAR(box[3] - box[0], 7.0, 1e-3);
  EXPECT_NEAR(box[4] - box[1], 8.5144, 1e-3);
  EXPECT_NEAR(box[5] - box[2], 7.5865, 1e-3);
  const double points = TCubeData::GetPointsCount(box[0], box[1], box[2], box[3], box[4], box[5], 10);
  EXPECT_NEAR(points, 452161, 452161 * 0.01);
  EXPECT_EQ(EstimateIsoSurfaceMB(box[0], box[1], box[2], box[3], box[4], box[5], 10), 26);
  EXPECT_EQ(EstimateIsoSurfaceMB(box[0], box[1], box[2], box[3], box[4], box[5], 30), 699);
}

TEST(DensityGrids, FineIsRefusedAtItsNeedAndBuiltJustAbove) {
  Water h;
  NEED_WATER(h);
  h.Grid(3);
  h.available = 26;
  h.w->Go();
  ASSERT_EQ(h.errors.size(), 1u);
  EXPECT_EQ(h.errors[0], kOutOfMemory);
  EXPECT_EQ(h.Cache().Count(), 0);
  EXPECT_EQ(h.g->F3DObjects().Count(), 0);

  h.available = 27;
  h.w->Go();
  EXPECT_EQ(h.errors.size(), 1u);
  ASSERT_EQ(h.Cache().Count(), 1);
  TDensityView* v = h.Shown();
  ASSERT_EQ(v, h.Cache().Get(0));
  EXPECT_NEAR(v->IsoValue(), 0.02, 1e-12);
  EXPECT_TRUE(v->GetVisible());
  // The surface and the molecule, whose own flag is cleared (the surface view draws it).
  ASSERT_EQ(h.g->F3DObjects().Count(), 2);
  auto* mol = dynamic_cast<TMoleculeView*>(h.g->F3DObjects().Get(1));
  ASSERT_NE(mol, nullptr);
  EXPECT_FALSE(mol->GetVisible());
  EXPECT_GT(h.g->Scene().Objects().Count(), 0);
}

TEST(DensityGrids, OverTheBudgetCleansTheCacheEvenWhenThenRefused) {
  Water h;
  NEED_WATER(h);
  h.w->Go();  // "Coarse"
  ASSERT_EQ(h.Cache().Count(), 1);
  EXPECT_EQ(h.g->SamplingCount, 1);
  h.Grid(4, 30);  // 699 MB
  h.w->Go();
  EXPECT_EQ(h.Cache().Count(), 0);
  EXPECT_EQ(h.Cache().GetMemoryMB(), 1);
  EXPECT_EQ(h.g->F3DObjects().Count(), 0);
  EXPECT_EQ(h.g->Scene().Objects().Count(), 0);
  ASSERT_EQ(h.errors.size(), 1u);
  EXPECT_EQ(h.errors[0], kOutOfMemory);
  EXPECT_EQ(h.g->SamplingCount, 1);  // refused before sampling
}

// ---- reuse, cancel, out of memory -------------------------------------------------------------

TEST(DensityGrids, SecondGoReusesTheCachedViewAtTheCurrentIsovalue) {
  Water h;
  NEED_WATER(h);
  TRecordingProgress progress;
  IProgressHook* before = SetProgressHook(&progress);
  h.w->Go();
  ASSERT_EQ(h.Cache().Count(), 1);
  TDensityView* first = h.Shown();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(h.g->SamplingCount, 1);
  ASSERT_TRUE(first->GlSurface);
  const size_t trianglesAt002 = first->GlSurface->PlusTriangleCount();
  EXPECT_GT(trianglesAt002, 0u);

  h.w->seIsovalue3D->setValue(0.05);
  EXPECT_NEAR(first->IsoValue(), 0.05, 1e-12);
  progress.calls.clear();
  h.w->Go();
  SetProgressHook(before);
  EXPECT_EQ(h.g->SamplingCount, 1);  // nothing evaluated
  EXPECT_EQ(h.Cache().Count(), 1);
  EXPECT_EQ(h.Shown(), first);
  EXPECT_NEAR(h.Shown()->IsoValue(), 0.05, 1e-12);
  // The denser isovalue lies closer to the nuclei: a smaller surface.
  EXPECT_LT(first->GlSurface->PlusTriangleCount(), trianglesAt002);
  EXPECT_EQ(first->GlSurface->MinusTriangleCount(), 0u);  // a density has no negative part
  // The progress window is shown before the look-up and hidden at the end, also for a hit.
  ASSERT_FALSE(progress.calls.empty());
  EXPECT_EQ(progress.calls.front(), "show:Calculating, please wait...:cancel");
  EXPECT_EQ(progress.calls.back(), "hide");
}

TEST(DensityGrids, CancelOnTheFirstReportKeepsNothing) {
  Water h;
  NEED_WATER(h);
  h.w->Go();  // one view cached already
  ASSERT_EQ(h.Cache().Count(), 1);
  const int64_t mb = h.Cache().GetMemoryMB();
  h.Grid(2);
  h.g->Sampling.Progress = [](double) {
    CancelProgress();
    return false;
  };
  h.w->Go();
  EXPECT_EQ(h.Cache().Count(), 1);
  EXPECT_EQ(h.Cache().GetMemoryMB(), mb);
  EXPECT_EQ(h.g->F3DObjects().Count(), 0);
  EXPECT_EQ(h.g->Scene().Objects().Count(), 0);
  EXPECT_TRUE(h.errors.empty());  // a cancel says nothing
}

// Go brings what it shows into view: the surface's triangles (not the wider sampled box) fill
// most of the picture with the camera's turn kept; a Go that shows nothing leaves the view alone.
TEST(DensityGrids, GoFitsTheViewToTheSurfaceItShows) {
  Water h;
  NEED_WATER(h);
  TGLScene& scene = h.g->Scene();
  scene.Resize(400, 300);
  scene.Camera.TurnAbout(TGLVector(1, 1, 0), 0.5);
  const TMat4 turned = scene.Camera.CameraMatrix;
  h.w->Go();
  EXPECT_FALSE(h.g->FitPending());
  const TGlSurface* surface = nullptr;
  for (TGLObject* obj : scene.Objects().Items())
    if (obj->Kind() == TGLObjectKind::Surface) surface = static_cast<const TGlSurface*>(obj);
  ASSERT_NE(surface, nullptr);
  ASSERT_FALSE(surface->Mesh().Empty());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(scene.Camera.CameraMatrix[i], turned[i]);
  // The widest reach of the triangles across the picture, -1..1 from its centre.
  const auto reach = [&scene, surface] {
    const TMat4 mv = scene.Camera.ModelViewMatrix(), pr = scene.Camera.ProjectionMatrix();
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    const auto& v = surface->Mesh().Vertices;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
      TGLVector win;
      if (!ProjectPoint(mv, pr, scene.Width(), scene.Height(), TGLVector(v[i], v[i + 1], v[i + 2]), win)) continue;
      const double n[2] = {2.0 * win.X / scene.Width() - 1, 2.0 * win.Y / scene.Height() - 1};
      for (int k = 0; k < 2; ++k) {
        lo[k] = std::min(lo[k], n[k]);
        hi[k] = std::max(hi[k], n[k]);
      }
    }
    return std::array<double, 4>{lo[0], hi[0], lo[1], hi[1]};
  };
  const std::array<double, 4> r = reach();
  const double widest = std::max({-r[0], r[1], -r[2], r[3]});
  EXPECT_GT(widest, 0.65);
  EXPECT_LE(widest, 0.8 + 1e-3);
  // About centred (the box around the triangles is, not their turned outline): every side of
  // the picture is reached well beyond its middle (400 x 300: less so across).
  for (double side : {-r[0], r[1], -r[2], r[3]}) EXPECT_GT(side, 0.3);
  // Dragging turns the contents about their centre: it stays in the middle of the picture.
  TGLVector centre;
  ASSERT_TRUE(SceneContentsCentre(scene, centre));
  const TGLVector before = scene.OGLPanelPos(centre);
  EXPECT_NEAR(before.X, scene.Width() / 2.0, 0.5);
  EXPECT_NEAR(before.Y, scene.Height() / 2.0, 0.5);
  scene.RotateStart(100, 100);
  ASSERT_TRUE(scene.RotateMove(160, 130));
  scene.RotateStop();
  const TGLVector after = scene.OGLPanelPos(centre);
  EXPECT_NEAR(after.X, before.X, 0.5);
  EXPECT_NEAR(after.Y, before.Y, 0.5);
  // Showing the window again reloads the molecule (which puts the model at its centre of mass);
  // the fitted place stays.
  h.g->Render3DScene();
  const TGLVector reloaded = scene.OGLPanelPos(centre);
  EXPECT_NEAR(reloaded.X, before.X, 0.5);
  EXPECT_NEAR(reloaded.Y, before.Y, 0.5);

  // A cancelled Go shows nothing new and leaves the zoom the user chose.
  scene.SetZoomFactor(12);
  h.Grid(2);
  h.g->Sampling.Progress = [](double) {
    CancelProgress();
    return false;
  };
  h.w->Go();
  EXPECT_FALSE(h.g->FitPending());
  EXPECT_FLOAT_EQ(scene.ZoomFactor(), 12);
}

TEST(DensityGrids, OutOfMemoryWhileSamplingOrBuildingKeepsNothingAndSaysSo) {
  Water h;
  NEED_WATER(h);
  h.g->Sampling.Progress = [](double) -> bool { throw std::bad_alloc(); };
  h.w->Go();
  EXPECT_EQ(h.Cache().Count(), 0);
  EXPECT_EQ(h.g->F3DObjects().Count(), 0);
  ASSERT_EQ(h.errors.size(), 1u);
  EXPECT_EQ(h.errors[0], kOutOfMemory);

  h.g->Sampling.Progress = nullptr;
  TDensityView::SetBuildProbe([](int64_t) { throw std::bad_alloc(); });
  h.w->Go();
  TDensityView::SetBuildProbe(nullptr);
  EXPECT_EQ(h.Cache().Count(), 0);
  EXPECT_EQ(h.g->F3DObjects().Count(), 0);
  ASSERT_EQ(h.errors.size(), 2u);
  EXPECT_EQ(h.errors[1], kOutOfMemory);
}

// ---- views other windows share ----------------------------------------------------------------

TEST(DensityGrids, HiddenCachedViewIsShownAtItsOwnIsovalueAndLaterChangesSkipIt) {
  Water h;
  NEED_WATER(h);
  h.w->Go();
  ASSERT_EQ(h.Cache().Count(), 1);
  TDensityView* hidden = h.Cache().Get(0);
  hidden->SetVisible(false);  // another window cleared its flag
  hidden->SetIsoValue(0.03);
  h.Grid(0);
  h.w->Go();  // a second, visible view
  ASSERT_EQ(h.Cache().Count(), 2);
  TDensityView* visible = h.Cache().Get(1);

  h.Grid(1);
  h.w->Go();  // finds the hidden one
  EXPECT_EQ(h.g->SamplingCount, 2);
  EXPECT_EQ(h.Shown(), hidden);
  EXPECT_FALSE(hidden->GetVisible());
  EXPECT_NEAR(hidden->IsoValue(), 0.03, 1e-12);

  h.w->seIsovalue3D->setValue(0.07);
  EXPECT_NEAR(hidden->IsoValue(), 0.03, 1e-12);
  EXPECT_NEAR(visible->IsoValue(), 0.07, 1e-12);

  // Outside the 3D mode nothing changes.
  h.w->pcOutput->setCurrentIndex(static_cast<int>(TDrawingMode::OneD_Mode));
  h.w->seIsovalue3D->setValue(0.08);
  EXPECT_NEAR(visible->IsoValue(), 0.07, 1e-12);
}

TEST(DensityGrids, CleaningTheCacheEmptiesTheDisplayBeforeViewsAreFreed) {
  Water h;
  NEED_WATER(h);
  h.w->Go();
  ASSERT_EQ(h.g->F3DObjects().Count(), 2);
  EXPECT_EQ(h.g->Cache(), &h.Cache());
  // Under ASan a stale reference would show here, when the scene is reloaded after the clean.
  h.Cache().Clean();
  EXPECT_EQ(h.g->F3DObjects().Count(), 0);
  EXPECT_EQ(h.g->Scene().Objects().Count(), 0);
  h.g->Render3DScene();
  EXPECT_EQ(h.g->Scene().Objects().Count(), 0);

  // Closing the window lets go of the cache.
  const int listeners = h.Cache().ListenerCount();
  h.w->reject();
  EXPECT_EQ(h.Cache().ListenerCount(), listeners - 1);
}

TEST(DensityGrids, ApplyingOptionsInTheThreeDModeReloadsTheScene) {
  Water h;
  NEED_WATER(h);
  h.w->Go();
  const int loaded = h.g->Scene().Objects().Count();
  ASSERT_GT(loaded, 0);
  h.g->Scene().Objects().Clear();
  h.w->ApplyDocumentOptions();
  EXPECT_EQ(h.g->Scene().Objects().Count(), loaded);
}

TEST(DensityGrids, ShowTextFollowsTheCheckBox) {
  Water h;
  NEED_WATER(h);
  EXPECT_TRUE(h.w->cbShow3DText->isChecked());
  h.w->cbShow3DText->setChecked(false);
  EXPECT_FALSE(h.g->Scene().FShow3DText);
  h.w->Go();
  EXPECT_FALSE(h.g->Scene().FShow3DText);
  h.w->cbShow3DText->setChecked(true);
  EXPECT_TRUE(h.g->Scene().FShow3DText);
}

// ---- the high-resolution picture --------------------------------------------------------------

TEST(DensityGrids, HighResolutionSizeKeepsTheProportions) {
  struct Case {
    int w, h, W, H;
  };
  const Case cases[] = {{800, 600, 6000, 4500}, {600, 800, 4500, 6000}, {500, 500, 6000, 6000},
                        {2400, 1, 6000, 2},     {0, 0, 6000, 6000},     {1, 2400, 2, 6000}};
  for (const Case& c : cases) {
    const TPictureSize s = HighResolutionSize(c.w, c.h);
    EXPECT_EQ(s.Width, c.W) << c.w << "x" << c.h;
    EXPECT_EQ(s.Height, c.H) << c.w << "x" << c.h;
  }
}

TEST(DensityGrids, HighResolutionExportWritesItsSizeOrNothingWhenTheFramebufferFails) {
  Water h;
  NEED_WATER(h);
  QTemporaryDir folder;
  h.w->Go();
  QWidget* panel = h.w->GLPanel()->Widget();
  panel->resize(400, 300);
  const QString name = QDir(folder.path()).filePath("surface.bmp");
  h.w->ExportTo(name, 3);
  QImageReader reader(name);
  EXPECT_EQ(reader.size(), QSize(6000, 4500));

  const QString failing = QDir(folder.path()).filePath("failing.bmp");
  h.g->FramebufferProbe = [](int, int) { return false; };
  try {
    h.w->ExportTo(failing, 3);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              QString::fromUtf8("Cannot create the high-resolution picture (6000 \u00d7 4500 px)."));
  }
  EXPECT_FALSE(QFile::exists(failing));
  // Rows 1 and 2 are the panel at its own size, as PNG and as BMP.
  const QString plain = QDir(folder.path()).filePath("plain.bmp");
  h.w->ExportTo(plain, 2);
  EXPECT_EQ(QImageReader(plain).size(), QSize(400, 300));
}

// ---- OpenGL pictures (run under xvfb-run -a; skipped offscreen) ----------------------------------

TEST(GLDensityGrids, WaterDensitySurfaceOverTheBackgroundAndItsExports) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (xvfb-run -a)";
  Water h(true);
  NEED_WATER(h);
  auto* gl = dynamic_cast<TDensityGLPanel*>(h.w->GLPanel());
  ASSERT_NE(gl, nullptr);
  h.w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.w.get()));
  h.w->pcOutput->setCurrentIndex(static_cast<int>(TDrawingMode::ThreeD_Mode));
  h.w->Go();
  QApplication::processEvents();
  ASSERT_EQ(h.Cache().Count(), 1);
  TDensityView* v = h.Shown();
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v->IsoValue(), 0.02, 1e-12);

  const QImage pic = gl->Panel()->Picture();
  ASSERT_FALSE(pic.isNull());
  pic.save(OutputDir() + "/density_grids_water.png");
  // The background is $00F0CAA6 (blue F0, green CA, red A6) at the corner.
  const QColor corner = pic.pixelColor(2, 2);
  EXPECT_NEAR(corner.red(), 0xA6, 2);
  EXPECT_NEAR(corner.green(), 0xCA, 2);
  EXPECT_NEAR(corner.blue(), 0xF0, 2);
  const QRect centre(pic.width() / 4, pic.height() / 4, pic.width() / 2, pic.height() / 2);
  EXPECT_GT(CountPhase(pic, true, centre), 100);
  EXPECT_EQ(CountPhase(pic, false, pic.rect()), 0);
  // Go brought the surface into view at the panel's first paint: it fills most of the picture's
  // limiting side, centred, and nothing of it is cut off at the edges.
  EXPECT_FALSE(h.g->FitPending());
  const QRect drawn = DrawnBox(pic);
  ASSERT_FALSE(drawn.isNull());
  const double side = std::min(double(drawn.width()) / pic.width(), double(drawn.height()) / pic.height());
  const double longSide = std::max(double(drawn.width()) / pic.width(), double(drawn.height()) / pic.height());
  EXPECT_GT(longSide, 0.6) << drawn.width() << "x" << drawn.height() << " in " << pic.width() << "x" << pic.height();
  EXPECT_LT(longSide, 0.95);
  EXPECT_GT(side, 0.3);
  EXPECT_GT(drawn.left(), 2);
  EXPECT_GT(drawn.top(), 2);
  EXPECT_LT(drawn.right(), pic.width() - 3);
  EXPECT_LT(drawn.bottom(), pic.height() - 3);
  EXPECT_NEAR(drawn.center().x(), pic.width() / 2.0, pic.width() * 0.05);
  EXPECT_NEAR(drawn.center().y(), pic.height() / 2.0, pic.height() * 0.05);

  // The user's zoom stays: painting again does not fit again, and neither does a second Go
  // throw the zoom away (it is kept relative to the new fit).
  TGLScene& scene = *gl->Panel()->GLScene();
  const float fitted = scene.ZoomFactor();
  gl->Panel()->ZoomIn(1.2);
  const float zoomed = scene.ZoomFactor();
  ASSERT_LT(zoomed, fitted);
  (void)gl->Panel()->Picture();
  EXPECT_FLOAT_EQ(scene.ZoomFactor(), zoomed);

  // Again: the cached view, nothing evaluated; the same contents fitted again keep the zoom.
  h.w->Go();
  EXPECT_EQ(h.g->SamplingCount, 1);
  EXPECT_EQ(h.Shown(), v);
  EXPECT_TRUE(h.g->FitPending());
  (void)gl->Panel()->Picture();
  EXPECT_FALSE(h.g->FitPending());
  EXPECT_NEAR(scene.ZoomFactor(), zoomed, zoomed * 1e-3);
  // Back to the fitted zoom for the exports below.
  scene.SetZoomFactor(fitted);

  // The high-resolution picture: its size, opaque, and the panel's picture when scaled down.
  QTemporaryDir folder;
  const QString big = QDir(folder.path()).filePath("big.bmp");
  h.w->ExportTo(big, 3);
  const TPictureSize size = HighResolutionSize(gl->Panel()->width(), gl->Panel()->height());
  EXPECT_EQ(QImageReader(big).size(), QSize(size.Width, size.Height));
  QImage large(big);
  ASSERT_FALSE(large.isNull());
  EXPECT_FALSE(large.hasAlphaChannel());
  const QImage small = large.scaled(pic.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  small.save(OutputDir() + "/density_grids_water_highres_small.png");
  const QColor a = small.pixelColor(small.width() / 2, small.height() / 2);
  const QColor b = pic.pixelColor(pic.width() / 2, pic.height() / 2);
  EXPECT_NEAR(a.red(), b.red(), 40);
  EXPECT_NEAR(a.green(), b.green(), 40);
  EXPECT_NEAR(a.blue(), b.blue(), 40);
  const QString plain = QDir(folder.path()).filePath("plain.bmp");
  h.w->ExportTo(plain, 2);
  EXPECT_EQ(QImageReader(plain).size(), pic.size());
  const QString png = QDir(folder.path()).filePath("plain");
  h.w->ExportTo(png, 1);
  EXPECT_EQ(QImageReader(png + ".png").format(), "png");
  EXPECT_EQ(QImageReader(png + ".png").size(), pic.size());
}
