// The "3D Plane selection" preview of the density window's contour mode on the NWChem water
// output: the quad of the region and the arrows "A" and "B" with the molecule, what rebuilds
// them, what they leave alone, and (under xvfb-run -a) the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <array>
#include <cmath>
#include <string>

#include "app/bridge/dialogservice.h"
#include "app/docwindow/densityglpanel.h"
#include "app/docwindow/densityplane.h"
#include "app/docwindow/densitywindow.h"
#include "app/docwindow/planepreview.h"
#include "app/scene3d/glscene.h"
#include "app/scene3d/scenefit.h"
#include "chart_test_util.h"
#include "chem/atoms.h"
#include "density3d/densjob.h"
#include "density3d/document3d.h"
#include "density_window_test_util.h"
#include "scene_picture_test_util.h"
#include "import/nwchemload.h"
#include "orbitals/calculation.h"

using namespace zt;
using namespace zt_test;

namespace {

using P3 = std::array<double, 3>;

// The density window open on the water output (O at (0, 0, 0.1173) A, the hydrogens at
// (0, +-0.7572, -0.4692) A), in the contour mode.
struct PreviewWindow : WaterDensityWindow {
  explicit PreviewWindow(bool openGL = false) {
    if (!OpenWindow(openGL)) return;
    w->pcOutput->setCurrentIndex(static_cast<int>(TDrawingMode::TwoD_Mode));
  }

  TPlanePreview& Preview() const { return *w->PlanePreview(); }
  // Writes the three points (Angstrom) into the fields as a program would (no rebuild by itself).
  void Points(P3 o, P3 a, P3 b) {
    const P3* pts[3] = {&o, &a, &b};
    for (int p = 0; p < 3; ++p)
      for (int k = 0; k < 3; ++k) w->eElem[p][k]->setText(QString::number((*pts[p])[k], 'f', 4));
  }
  // Counts of the scene's objects by kind.
  int Count(TGLObjectKind kind) const {
    int n = 0;
    for (TGLObject* obj : Preview().Scene().Objects().Items()) n += obj->Kind() == kind;
    return n;
  }
};

void ExpectCorner(const TGLQuad& q, float x, float y, float z, P3 expected, const char* what) {
  EXPECT_NEAR(q.Position().X + x, expected[0], 1e-5) << what;
  EXPECT_NEAR(q.Position().Y + y, expected[1], 1e-5) << what;
  EXPECT_NEAR(q.Position().Z + z, expected[2], 1e-5) << what;
}

void ExpectQuad(const TGLQuad& q, P3 c1, P3 c2, P3 c3, P3 c4) {
  ExpectCorner(q, q.X1, q.Y1, q.Z1, c1, "corner 1");
  ExpectCorner(q, q.X2, q.Y2, q.Z2, c2, "corner 2");
  ExpectCorner(q, q.X3, q.Y3, q.Z3, c3, "corner 3");
  ExpectCorner(q, q.X4, q.Y4, q.Z4, c4, "corner 4");
}

void ExpectArrow(const TGLAxis* a, const char* text, P3 from, P3 dir, double height) {
  ASSERT_NE(a, nullptr) << text;
  EXPECT_EQ(a->Text, text);
  EXPECT_NEAR(a->Position().X, from[0], 1e-6) << text;
  EXPECT_NEAR(a->Position().Y, from[1], 1e-6) << text;
  EXPECT_NEAR(a->Position().Z, from[2], 1e-6) << text;
  EXPECT_NEAR(a->FDirection.X, dir[0], 1e-6) << text;
  EXPECT_NEAR(a->FDirection.Y, dir[1], 1e-6) << text;
  EXPECT_NEAR(a->FDirection.Z, dir[2], 1e-6) << text;
  EXPECT_NEAR(a->FDirection.Length(), 1, 1e-6) << text;
  EXPECT_NEAR(a->FHeight, height, 1e-6) << text;
  EXPECT_FLOAT_EQ(a->FBaseRadius, 0.1f);
  EXPECT_FLOAT_EQ(a->FArrowProc, 0.2f);
  EXPECT_EQ(a->FSlices, 32);
  EXPECT_EQ(a->FStacks, 32);
  const TGLColor red{1, 0, 0, 1};
  EXPECT_EQ(a->GLColor(), red) << text;
}

}  // namespace

TEST(PlanePreview, QuadOfTheRegionAndArrowsFromTheTypedOrigin) {
  PreviewWindow h;
  NEED_WATER(h);
  h.w->cbAutomaticPlane->setChecked(false);
  h.w->seAdditionalSpace->setValue(0);

  // The molecular plane x = 0: a = y, b1 = z, a 2 A square from the origin.
  h.Points({0, -1, -1}, {0, 1, -1}, {0, -1, 1});
  h.Preview().UpdatePlaneSelection();
  ASSERT_NE(h.Preview().Quad(), nullptr);
  ExpectQuad(*h.Preview().Quad(), {0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1});
  ExpectArrow(h.Preview().ArrowA(), "A", {0, -1, -1}, {0, 1, 0}, 2);
  ExpectArrow(h.Preview().ArrowB(), "B", {0, -1, -1}, {0, 0, 1}, 2);
  // One quad, two arrows and the molecule: three atoms, two bonds of two half cylinders and two
  // half lines each.
  EXPECT_EQ(h.Count(TGLObjectKind::Quad), 1);
  EXPECT_EQ(h.Count(TGLObjectKind::Axis), 2);
  EXPECT_EQ(h.Count(TGLObjectKind::Sphere), 3);
  EXPECT_EQ(h.Count(TGLObjectKind::Cylinder), 4);
  EXPECT_EQ(h.Count(TGLObjectKind::Line), 4);
  // The view is centred on the contents: the square's centre (0, 0, 0) at the picture's centre.
  {
    TGLScene& s = h.Preview().Scene();
    const TGLVector c = s.OGLPanelPos(TGLVector(0, 0, 0));
    EXPECT_NEAR(c.X, s.Width() / 2.0, 1e-3);
    EXPECT_NEAR(c.Y, s.Height() / 2.0, 1e-3);
  }

  // B behind the origin along OA: the region starts at B's projection and grows to 3 A, while
  // the arrows still start at the typed origin and end at the typed points.
  h.Points({0, 0, 0}, {2, 0, 0}, {-1, 1, 0});
  h.Preview().UpdatePlaneSelection();
  ASSERT_NE(h.Preview().Quad(), nullptr);
  ExpectQuad(*h.Preview().Quad(), {-1, -1, 0}, {2, -1, 0}, {2, 2, 0}, {-1, 2, 0});
  ExpectArrow(h.Preview().ArrowA(), "A", {0, 0, 0}, {1, 0, 0}, 2);
  ExpectArrow(h.Preview().ArrowB(), "B", {0, 0, 0}, {-std::sqrt(0.5), std::sqrt(0.5), 0}, std::sqrt(2.0));
  EXPECT_EQ(h.Count(TGLObjectKind::Quad), 1);
  EXPECT_EQ(h.Count(TGLObjectKind::Axis), 2);
  EXPECT_EQ(h.Count(TGLObjectKind::Sphere), 3);

  // The automatic region and the extra space take the job's atoms, exactly as the map would.
  h.Points({0, -1, -1}, {0, 1, -1}, {0, -1, 1});
  h.w->cbAutomaticPlane->setChecked(true);
  h.w->seAdditionalSpace->setValue(1.5);
  std::unique_ptr<TDensJob> job = h.w->GetDensJob(false);
  ASSERT_TRUE(job);
  std::unique_ptr<TAtoms> atoms = job->GetAtoms();
  TPlaneFrame f;
  ASSERT_TRUE(Calc2DPlane({0, -1, -1}, {0, 1, -1}, {0, -1, 1}, true, 1.5, atoms.get(), f));
  auto at = [&f](double s, double t) {
    const TCoords c = f.Point(s, t);
    return P3{c.X * kPlaneBohr, c.Y * kPlaneBohr, c.Z * kPlaneBohr};
  };
  ASSERT_NE(h.Preview().Quad(), nullptr);
  ExpectQuad(*h.Preview().Quad(), at(0, 0), at(f.Leng1, 0), at(f.Leng1, f.Leng2), at(0, f.Leng2));
  EXPECT_GT(f.Leng1 * kPlaneBohr, 4.5);  // the hydrogens' 1.51 A plus 1.5 A on each side
}

TEST(PlanePreview, CollinearPointsShowTheMoleculeOnly) {
  PreviewWindow h;
  NEED_WATER(h);
  ScriptedDialogService dialogs;
  h.Points({0, -1, -1}, {0, 1, -1}, {0, -1, 1});
  h.Preview().UpdatePlaneSelection();
  ASSERT_NE(h.Preview().Quad(), nullptr);
  for (const auto& [a, b] : {std::pair<P3, P3>{{1, 1, 1}, {2, 2, 2}}, {{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}}) {
    h.Points({0, 0, 0}, a, b);
    h.Preview().UpdatePlaneSelection();
    EXPECT_EQ(h.Preview().Quad(), nullptr);
    EXPECT_EQ(h.Preview().ArrowA(), nullptr);
    EXPECT_EQ(h.Preview().ArrowB(), nullptr);
    EXPECT_EQ(h.Count(TGLObjectKind::Quad), 0);
    EXPECT_EQ(h.Count(TGLObjectKind::Axis), 0);
    EXPECT_EQ(h.Count(TGLObjectKind::Sphere), 3);
  }
  // No message: the preview is silent about points that define no plane.
  EXPECT_TRUE(dialogs.MessageTexts().empty());
}

TEST(PlanePreview, LeavesTheWindowFieldsAndTheMapFrameAlone) {
  PreviewWindow h;
  NEED_WATER(h);
  ScriptedDialogService dialogs;
  h.w->cbAutomaticPlane->setChecked(false);
  h.w->seAdditionalSpace->setValue(0);
  h.Points({0, -1, -1}, {0, 1, -1}, {0, -1, 1});
  h.w->cbCustomSteps->setChecked(true);
  h.w->seSteps->setValue(0.25);
  h.w->Go();
  ASSERT_TRUE(h.w->Is2DImageBuilded());
  const TPlaneFrame before = h.w->Plane()->Frame();
  const int samples = static_cast<int>(h.w->Plane()->LastSampleCount());

  // A new origin typed into the field: the preview follows, the map's frame and the fields not.
  h.w->eElem[0][0]->selectAll();
  QTest::keyClicks(h.w->eElem[0][0], "0.5");
  ASSERT_NE(h.Preview().Quad(), nullptr);
  ExpectArrow(h.Preview().ArrowA(), "A", {0.5, -1, -1}, {-0.5 / std::sqrt(4.25), 2 / std::sqrt(4.25), 0},
              std::sqrt(4.25));
  h.w->seAdditionalSpace->setValue(2);
  h.w->cbAutomaticPlane->setChecked(true);
  const TPlaneFrame& after = h.w->Plane()->Frame();
  EXPECT_EQ(after.O.X, before.O.X);
  EXPECT_EQ(after.O.Y, before.O.Y);
  EXPECT_EQ(after.O.Z, before.O.Z);
  EXPECT_EQ(after.Leng1, before.Leng1);
  EXPECT_EQ(after.Leng2, before.Leng2);
  EXPECT_EQ(after.B1.vz, before.B1.vz);
  EXPECT_EQ(h.w->Plane()->LastSampleCount(), samples);
  EXPECT_TRUE(h.w->Is2DImageBuilded());
  EXPECT_EQ(h.w->eElem[0][0]->text(), QStringLiteral("0.5"));
  EXPECT_EQ(h.w->eElem[1][1]->text(), QStringLiteral("1.0000"));
  EXPECT_DOUBLE_EQ(h.w->seSteps->value(), 0.25);
  EXPECT_TRUE(dialogs.MessageTexts().empty());
}

TEST(PlanePreview, RebuiltByWhatDefinesThePlaneAndOnlyInTheContourMode) {
  PreviewWindow h;
  NEED_WATER(h);
  TPlanePreview& p = h.Preview();
  int n = p.UpdateCount();
  // Typing: every text the field accepts as a number rebuilds; an unfinished one does not.
  h.w->eElem[1][0]->clear();
  QTest::keyClicks(h.w->eElem[1][0], "-");
  EXPECT_EQ(p.UpdateCount(), n);
  QTest::keyClicks(h.w->eElem[1][0], "1");
  EXPECT_EQ(p.UpdateCount(), n + 1);
  n = p.UpdateCount();
  h.w->seAdditionalSpace->setValue(h.w->seAdditionalSpace->value() + 1);
  EXPECT_EQ(p.UpdateCount(), n + 1);
  h.w->cbAutomaticPlane->toggle();
  EXPECT_EQ(p.UpdateCount(), n + 2);
  // An atom chosen in the origin's list.
  h.w->PickAtom(0, 1);
  EXPECT_EQ(p.UpdateCount(), n + 3);
  // Another calculation (here the same one again) and a change of mode.
  h.w->SetMoUnit(h.unit);
  EXPECT_EQ(p.UpdateCount(), n + 4);

  // Repeated rebuilds do not pile up copies of the molecule.
  h.Points({0, -1, -1}, {0, 1, -1}, {0, -1, 1});
  for (int i = 0; i < 3; ++i) p.UpdatePlaneSelection();
  EXPECT_EQ(h.Count(TGLObjectKind::Sphere), 3);
  EXPECT_EQ(p.Scene().Objects().Count(), 3 + 4 + 4 + 1 + 2);

  // Out of the contour mode: nothing.
  h.w->pcOutput->setCurrentIndex(static_cast<int>(TDrawingMode::OneD_Mode));
  EXPECT_EQ(p.Scene().Objects().Count(), 0);
  EXPECT_EQ(p.Quad(), nullptr);
  h.w->pcOutput->setCurrentIndex(static_cast<int>(TDrawingMode::TwoD_Mode));
  EXPECT_EQ(h.Count(TGLObjectKind::Quad), 1);

  // Without a job (the "Advanced " page with no jobs): nothing.
  h.w->pcObject->setCurrentIndex(1);
  p.UpdatePlaneSelection();
  EXPECT_EQ(p.Scene().Objects().Count(), 0);
  h.w->pcObject->setCurrentIndex(0);
  p.UpdatePlaneSelection();
  EXPECT_EQ(h.Count(TGLObjectKind::Quad), 1);

  // The calculation leaves the document: its molecule leaves the scene before its view is freed.
  h.unit->SetDeleted(true);
  h.d.doc->Document3D();
  EXPECT_EQ(h.Count(TGLObjectKind::Sphere), 0);
  EXPECT_EQ(h.Count(TGLObjectKind::Quad), 1);
  h.unit->SetDeleted(false);
  h.d.doc->Document3D();
  p.UpdatePlaneSelection();
  EXPECT_EQ(h.Count(TGLObjectKind::Sphere), 3);

  // Closing the window: everything goes; with no document a rebuild shows nothing.
  h.w->reject();
  EXPECT_EQ(p.Scene().Objects().Count(), 0);
  EXPECT_EQ(p.Quad(), nullptr);
  p.UpdatePlaneSelection();
  EXPECT_EQ(p.Scene().Objects().Count(), 0);
}

TEST(PlanePreview, ViewFitsTheContentsAndKeepsTheUsersZoom) {
  // A lone sphere 10 A to the right of the centre, radius 1: at the fitted angle its outline
  // reaches 0.8 of the half-width.
  TGLScene scene;
  TGLSphere sphere(10, 0, 0, 1, 8, 8);
  scene.AddObject(&sphere);
  const double angle = FitSceneViewAngle(scene, 400, 400);
  ASSERT_GT(angle, 1);
  scene.SetZoomFactor(angle);
  scene.Resize(400, 400);
  const TGLVector right = scene.OGLPanelPos(TGLVector(11, 0, 0));
  EXPECT_NEAR((right.X - 200) / 200, 0.8, 1e-3);
  // The answer does not depend on the angle the scene had.
  scene.SetZoomFactor(60);
  EXPECT_NEAR(FitSceneViewAngle(scene, 400, 400), angle, 1e-4);
  // A tall viewport: the width is what limits.
  EXPECT_GT(FitSceneViewAngle(scene, 200, 400), angle * 1.5);
  // Nothing to fit.
  TGLScene empty;
  EXPECT_EQ(FitSceneViewAngle(empty, 400, 400), 0);

  PreviewWindow h;
  NEED_WATER(h);
  h.w->cbAutomaticPlane->setChecked(false);
  h.w->seAdditionalSpace->setValue(0);
  h.Points({0, -1, -1}, {0, 1, -1}, {0, -1, 1});
  h.Preview().UpdatePlaneSelection();
  TGLScene& s = h.Preview().Scene();
  const double fitted = s.ZoomFactor();
  // The 2 A square seen from 80 A fills far less than the default 30 degrees.
  EXPECT_LT(fitted, 10);
  EXPECT_NEAR(fitted, FitSceneViewAngle(s, s.Width(), s.Height()), 1e-4);
  // Zoomed in twice as far by the user, then rebuilt: the user's zoom stays.
  s.Zoom(2);
  h.Preview().UpdatePlaneSelection();
  EXPECT_NEAR(s.ZoomFactor(), fitted / 2, 1e-4);
}

// ---- the picture (run under xvfb-run -a; skipped offscreen) ---------------------------------------

namespace {

// The pixels for which `is(colour, background)` holds; the background is taken at the corner.
template <class Is>
int CountPixels(const QImage& img, Is is) {
  const QColor bg = img.pixelColor(2, 2);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += is(img.pixelColor(x, y), bg);
  return n;
}

int CountRed(const QImage& img) {
  return CountPixels(img, [](const QColor& c, const QColor&) {
    return c.red() > 90 && c.red() - c.green() > 60 && c.red() - c.blue() > 60;
  });
}

// Pixels that differ clearly from the background.
int CountNonBackground(const QImage& img) {
  return CountPixels(img, [](const QColor& c, const QColor& bg) {
    return std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue()) > 30;
  });
}

// Background pixels brightened by the translucent white quad.
int CountQuad(const QImage& img) {
  return CountPixels(img, [](const QColor& c, const QColor& bg) {
    return c.red() > bg.red() + 20 && c.green() > bg.green() + 10 && c.blue() >= bg.blue() - 2 &&
           std::abs((c.red() - bg.red()) - (255 - bg.red()) / 2) < 25;
  });
}

}  // namespace

TEST(GLPlanePreview, QuadAndTwoRedArrowsWithTheWaterMolecule) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (xvfb-run -a)";
  PreviewWindow h(true);
  NEED_WATER(h);
  auto* gl = dynamic_cast<TDensityGLPanel*>(h.w->PlaneSelection());
  ASSERT_NE(gl, nullptr);
  h.w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.w.get()));
  h.w->pcOutput->setCurrentIndex(static_cast<int>(TDrawingMode::TwoD_Mode));
  h.w->pc2D->setCurrentIndex(1);
  QApplication::processEvents();
  h.w->cbAutomaticPlane->setChecked(false);
  h.w->seAdditionalSpace->setValue(0);
  // The molecular plane x = 0, turned towards the viewer.
  h.Points({0, -1, -1}, {0, 1.5, -1}, {0, -1, 1.5});
  TGLScene& scene = *gl->Panel()->GLScene();
  scene.Camera.TurnAbout(TGLVector(0, 1, 0), 1.1);
  h.Preview().UpdatePlaneSelection();
  ASSERT_NE(h.Preview().Quad(), nullptr);
  const QImage pic = gl->Panel()->Picture();
  ASSERT_FALSE(pic.isNull());
  pic.save(OutputDir() + "/plane_preview_water.png");

  // The view was fitted: every corner of the quad inside the picture, the square spanning a good
  // part of it.
  const TGLQuad& q = *h.Preview().Quad();
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const TGLVector& c : {TGLVector(q.X1, q.Y1, q.Z1), TGLVector(q.X2, q.Y2, q.Z2), TGLVector(q.X3, q.Y3, q.Z3),
                             TGLVector(q.X4, q.Y4, q.Z4)}) {
    const TGLVector w = scene.OGLPanelPos(
        TGLVector(q.Position().X + c.X, q.Position().Y + c.Y, q.Position().Z + c.Z));
    x0 = std::min<double>(x0, w.X);
    x1 = std::max<double>(x1, w.X);
    y0 = std::min<double>(y0, w.Y);
    y1 = std::max<double>(y1, w.Y);
  }
  EXPECT_GE(x0, 0);
  EXPECT_LE(x1, scene.Width());
  EXPECT_GE(y0, 0);
  EXPECT_LE(y1, scene.Height());
  EXPECT_GT(std::max((x1 - x0) / scene.Width(), (y1 - y0) / scene.Height()), 0.4);

  // The same view without the quad and the arrows: the molecule alone.
  TGLObject* added[3] = {const_cast<TGLQuad*>(h.Preview().Quad()), const_cast<TGLAxis*>(h.Preview().ArrowA()),
                         const_cast<TGLAxis*>(h.Preview().ArrowB())};
  for (TGLObject* obj : added) scene.RemoveObject(obj);
  const QImage bare = gl->Panel()->Picture();
  for (TGLObject* obj : added) scene.AddObject(obj);
  bare.save(OutputDir() + "/plane_preview_water_bare.png");

  // The molecule is there; the quad brightens the background and the two arrows add red.
  EXPECT_GT(CountNonBackground(bare), 500);
  EXPECT_GT(CountRed(pic), CountRed(bare) + 300);
  EXPECT_GT(CountQuad(pic), CountQuad(bare) + 5000);

  // Points on one line: the molecule only, fitted anew.
  h.Points({0, 0, 0}, {0, 1, 1}, {0, 2, 2});
  h.Preview().UpdatePlaneSelection();
  EXPECT_EQ(h.Preview().Quad(), nullptr);
  const QImage collinear = gl->Panel()->Picture();
  collinear.save(OutputDir() + "/plane_preview_water_collinear.png");
  EXPECT_GT(CountNonBackground(collinear), CountNonBackground(bare));
  EXPECT_LT(CountQuad(collinear), 300);
}
