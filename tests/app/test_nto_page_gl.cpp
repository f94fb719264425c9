// The NTO page with real OpenGL panels: run under an X server (xvfb-run -a, platform xcb) with
// --gtest_filter=GL*; on the offscreen platform these tests skip.  State 1 of the GAMESS TD-DFT
// output of divinylbenzene at "Coarse": each panel shows red and blue lobes over the molecule,
// brought into view at the first paint, and "Export..." writes an opaque picture of the panel's
// size.  Pictures go into the build tree.  The fit of the bare scenes (no OpenGL) is checked on
// the offscreen platform as well.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "app/bridge/dialogservice.h"
#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"
#include "app/scene3d/scenefit.h"
#include "app/spectrumwindow/ntopage.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "chart_test_util.h"
#include "scene_picture_test_util.h"
#include "density3d/document3d.h"
#include "density3d/isocache.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "nto_page_test_util.h"

using namespace zt;
using zt_test::ExpectFitted;
using zt_test::HaveDisplay;
using zt_test::TNtoWin;

namespace {

struct TLobes {
  int Red = 0, Blue = 0;
};

TLobes CountLobes(const QImage& image) {
  TLobes n;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 120 && c.red() > 2 * c.green() && c.red() > 2 * c.blue()) ++n.Red;
      if (c.blue() > 120 && c.blue() > 2 * c.green() && c.blue() > 2 * c.red()) ++n.Blue;
    }
  return n;
}

// Both scenes show through one camera placement: same translation, turning point and matrix.
void ExpectSamePlacement(TGLScene& a, TGLScene& b) {
  EXPECT_FLOAT_EQ(a.Camera.FPointofOrgin.X, b.Camera.FPointofOrgin.X);
  EXPECT_FLOAT_EQ(a.Camera.FPointofOrgin.Y, b.Camera.FPointofOrgin.Y);
  EXPECT_FLOAT_EQ(a.Camera.FPointofOrgin.Z, b.Camera.FPointofOrgin.Z);
  EXPECT_FLOAT_EQ(a.Camera.FPointofRotation.X, b.Camera.FPointofRotation.X);
  EXPECT_FLOAT_EQ(a.Camera.FPointofRotation.Y, b.Camera.FPointofRotation.Y);
  EXPECT_FLOAT_EQ(a.Camera.FPointofRotation.Z, b.Camera.FPointofRotation.Z);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a.Camera.CameraMatrix[i], b.Camera.CameraMatrix[i]) << i;
}

}  // namespace

#ifdef ZT_SPECTRUM_HAVE_IMPORT
TEST(GLNtoPage, DvbStateOneLobesInBothPanelsAndExport) {
  if (!HaveDisplay()) GTEST_SKIP() << "no OpenGL offscreen";
  TNtoWin w(true, QSize(1000, 760));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.win));
  if (!w.LoadDvb()) GTEST_SKIP() << "fixture missing";
  TNtoPage& p = w.Page();
  ASSERT_NE(p.HolePanel(), nullptr);
  p.cbGridSize()->setCurrentIndex(1);  // "Coarse"
  w.ChooseState(0);
  ASSERT_NE(p.GetActiveNTOPair(), nullptr);
  p.AvailableMemoryMB = [] { return int64_t(400); };
  p.Calculate3D();
  ASSERT_FALSE(p.pNTO3D()->isHidden());
  // Laid out: both panels shown with their room (their pictures are drawn when taken).
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return p.HolePanel()->isVisible() && p.ParticlePanel()->isVisible() && p.HolePanel()->width() > 50 &&
               p.ParticlePanel()->width() > 50;
      },
      60000));
  const QImage hole = p.HolePanel()->Picture();
  const QImage particle = p.ParticlePanel()->Picture();
  hole.save(zt_test::OutputDir() + "/nto_page_hole.png");
  particle.save(zt_test::OutputDir() + "/nto_page_particle.png");
  w.win.grab().save(zt_test::OutputDir() + "/nto_page_window.png");
  ASSERT_FALSE(hole.isNull());
  const TLobes h = CountLobes(hole), q = CountLobes(particle);
  EXPECT_GT(h.Red, 50);
  EXPECT_GT(h.Blue, 50);
  EXPECT_GT(q.Red, 50);
  EXPECT_GT(q.Blue, 50);
  // Brought into view at the first paint: both panels show their surfaces large, and the
  // molecule at the same place and scale in both.
  EXPECT_FALSE(p.FitPending());
  ExpectFitted(hole, "hole");
  ExpectFitted(particle, "particle");
  TGLScene& holeScene = p.HoleScene();
  TGLScene& particleScene = p.ParticleScene();
  ExpectSamePlacement(holeScene, particleScene);
  const float fitted = holeScene.ZoomFactor();
  EXPECT_FLOAT_EQ(particleScene.ZoomFactor(), fitted);
  // The user's zoom and the model's place stay through an isovalue, the same pair shown again
  // (the molecule's reload) and repaints.
  p.WheelOverPanel(0, 120);
  const float zoomed = holeScene.ZoomFactor();
  ASSERT_LT(zoomed, fitted);
  const TGLVector origin = holeScene.Camera.FPointofOrgin;
  p.seIsovalue3D()->setValue(0.03);
  p.Update3D();
  (void)p.HolePanel()->Picture();
  (void)p.ParticlePanel()->Picture();
  EXPECT_FALSE(p.FitPending());
  EXPECT_FLOAT_EQ(holeScene.ZoomFactor(), zoomed);
  EXPECT_FLOAT_EQ(particleScene.ZoomFactor(), zoomed);
  EXPECT_FLOAT_EQ(holeScene.Camera.FPointofOrgin.X, origin.X);
  EXPECT_FLOAT_EQ(holeScene.Camera.FPointofOrgin.Y, origin.Y);
  EXPECT_FLOAT_EQ(holeScene.Camera.FPointofOrgin.Z, origin.Z);
  ExpectSamePlacement(holeScene, particleScene);
  p.seIsovalue3D()->setValue(0.02);
  holeScene.SetZoomFactor(fitted);
  particleScene.SetZoomFactor(fitted);
  // "Export...": ".bmp" appended, an opaque picture of the panel's size.
  ScriptedDialogService dialogs;
  const QString file = zt_test::OutputDir() + "/nto_page_export_hole";
  QFile::remove(file + ".png");
  dialogs.PushSaveAnswer(file);
  p.ExportPanel(0);
  QImage saved(file + ".png");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), p.HolePanel()->size() * p.HolePanel()->devicePixelRatio());
  EXPECT_FALSE(saved.hasAlphaChannel());

  // State 2 shows new surfaces: an export made before the panels painted them is fitted too.
  w.ChooseState(1);
  ASSERT_NE(p.GetActiveNTOPair(), nullptr);
  p.Calculate3D();
  ASSERT_FALSE(p.pNTO3D()->isHidden());
  EXPECT_TRUE(p.FitPending());
  const QString file2 = zt_test::OutputDir() + "/nto_page_export_particle_state2";
  QFile::remove(file2 + ".bmp");
  dialogs.PushSaveAnswer(file2, 2);  // the BMP row
  p.ExportPanel(1);
  EXPECT_FALSE(p.FitPending());
  const QImage saved2(file2 + ".bmp");
  ASSERT_FALSE(saved2.isNull());
  ExpectFitted(saved2, "particle of state 2, exported before a paint");
  ExpectSamePlacement(holeScene, particleScene);
}
#endif

#ifdef ZT_SPECTRUM_HAVE_IMPORT
// Without OpenGL the page's bare scenes are fitted as soon as new surfaces show, both through one
// camera placement at the angle that shows the hole's and the particle's contents together.  The
// user's zoom and the model's place stay through an isovalue and the same pair shown again (the
// molecule's reload would move the model back to its centre of mass); surfaces made anew are
// fitted again with the zoom each panel was given kept.
TEST(NtoPageFit, BareScenesFittedTogetherKeepTheUsersZoom) {
  TNtoWin w;
  if (!w.LoadDvb()) GTEST_SKIP() << "fixture missing";
  TNtoPage& p = w.Page();
  ASSERT_EQ(p.HolePanel(), nullptr);
  w.ChooseState(0);
  ASSERT_NE(p.GetActiveNTOPair(), nullptr);
  TGLScene& hole = p.HoleScene();
  TGLScene& particle = p.ParticleScene();
  hole.Resize(300, 400);
  particle.Resize(300, 400);
  p.AvailableMemoryMB = [] { return int64_t(400); };
  p.Calculate3D();
  ASSERT_FALSE(p.pNTO3D()->isHidden());
  EXPECT_FALSE(p.FitPending());
  ExpectSamePlacement(hole, particle);
  const float fitted = hole.ZoomFactor();
  EXPECT_FLOAT_EQ(particle.ZoomFactor(), fitted);
  // The angle is the one that just shows the wider of the two contents.
  const double need = std::max(FitSceneViewAngle(hole, 300, 400), FitSceneViewAngle(particle, 300, 400));
  EXPECT_NEAR(fitted, need, need * 1e-3);
  EXPECT_LT(FitSceneViewAngle(hole, 300, 400), need * 1.001);
  EXPECT_LT(FitSceneViewAngle(particle, 300, 400), need * 1.001);

  // The user zooms both panels; an isovalue and the same pair again keep the view.
  p.WheelOverPanel(0, 120);
  const float zoomed = hole.ZoomFactor();
  ASSERT_LT(zoomed, fitted);
  const TGLVector origin = hole.Camera.FPointofOrgin;
  p.seIsovalue3D()->setValue(0.05);
  p.Update3D();
  EXPECT_FALSE(p.FitPending());
  EXPECT_FLOAT_EQ(hole.ZoomFactor(), zoomed);
  EXPECT_FLOAT_EQ(particle.ZoomFactor(), zoomed);
  EXPECT_FLOAT_EQ(hole.Camera.FPointofOrgin.X, origin.X);
  EXPECT_FLOAT_EQ(hole.Camera.FPointofOrgin.Y, origin.Y);
  EXPECT_FLOAT_EQ(hole.Camera.FPointofOrgin.Z, origin.Z);
  ExpectSamePlacement(hole, particle);
  p.seIsovalue3D()->setValue(0.02);

  // Unsynchronized, the particle is zoomed on its own; surfaces made anew (after the cache let
  // go of them) are fitted again and each panel keeps the zoom it was given.
  p.cbSynchronize()->setChecked(false);
  p.WheelOverPanel(1, -120);
  const float particleZoomed = particle.ZoomFactor();
  ASSERT_GT(particleZoomed, zoomed);
  w.Cache().Clean();
  p.Calculate3D();
  ASSERT_FALSE(p.pNTO3D()->isHidden());
  EXPECT_FALSE(p.FitPending());
  const double refit = std::max(FitSceneViewAngle(hole, 300, 400), FitSceneViewAngle(particle, 300, 400));
  EXPECT_NEAR(refit, need, need * 1e-3);  // the same contents again
  EXPECT_NEAR(hole.ZoomFactor(), zoomed, zoomed * 1e-3);
  EXPECT_NEAR(particle.ZoomFactor(), particleZoomed, particleZoomed * 1e-3);
  EXPECT_FLOAT_EQ(hole.Camera.FPointofOrgin.X, particle.Camera.FPointofOrgin.X);
  // "Synchronize" again: the particle takes the hole's view.
  p.cbSynchronize()->setChecked(true);
  EXPECT_FLOAT_EQ(particle.ZoomFactor(), hole.ZoomFactor());
  ExpectSamePlacement(hole, particle);
}
#endif
