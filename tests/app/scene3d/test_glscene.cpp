/*
 * Draws TGLScene objects into images and checks their pixels against the background colour. The
 * scene tests run in GLContextTest's offscreen context, and the panel tests drive a TGLPanel1 with
 * wheel, mouse, save and reparent calls, skipping when DISPLAY is unset. SetUpScene places the
 * camera and lights as the panel does, and ImagePos turns model points into the image pixels that
 * the checks sample. The objects are locals handed to the scene by pointer, so they must outlive
 * every GetBitMap call that draws them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <QTest>

#include <cmath>
#include <functional>
#include <vector>

#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"
#include "density3d/marchingcubes.h"
#include "scene3d_test_util.h"

namespace zt {
namespace {

using test::DarkPixels;
using test::GLContextTest;
using test::SameRgb;
using test::SavePicture;

// The colour every test treats as background; the checks compare against it with SameRgb's
// tolerance of 2 per channel, or exactly where 0 is passed.
const QRgb kBackground = qRgb(0xA6, 0xCA, 0xF0);  // $00F0CAA6

// A scene as the panel makes it: lighting on, the two panel lights, the camera on the z axis
// looking at the origin with the given view angle.
void SetUpScene(TGLScene& s, int w, int h, double zoom = 30) {
  // Lighting is switched on before the two lights are added, as the panel does, so the sphere
  // tests see lit and shaded sides.
  s.EnableLighting();
  s.AddLightSource(std::make_unique<TGLLightSource>(TGL4DVector(700, 550, 1000, 1)));
  s.AddLightSource(std::make_unique<TGLLightSource>(TGL4DVector(-800, 800, 1000, 1)));
  s.Resize(w, h);
  // Camera at z = 80 looking at the origin with y up; the zoom is the vertical view angle in
  // degrees, so 30 gives 80·tan 15° ≈ ±21.4 units at the origin.
  s.PositionCamera(TGLVector(0, 0, 80), TGLVector(0, 0, 0), TGLVector(0, 1, 0), TGLVector(0, 0, 0));
  s.SetZoomFactor(zoom);
}

// Image position (x from the left, y from the top) of a model point.
QPoint ImagePos(const TGLScene& s, const TGLVector& p) {
  // OGLPanelPos returns window coordinates with y counted from the bottom, so y is flipped against
  // Height(); with Height 200 and w.Y = 150 the image row is 50.
  const TGLVector w = s.OGLPanelPos(p);
  return QPoint(int(std::lround(w.X)), s.Height() - int(std::lround(w.Y)));
}

// Counts pixels more than 2 away from `bg` in some channel; 0 means the picture is pure
// background.
int CountDiffering(const QImage& img, QRgb bg) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += !SameRgb(img.pixel(x, y), bg);
  return n;
}

using GLScene = GLContextTest;

TEST_F(GLScene, ReadBackHasTheClientSizeTheTopRowOnTopAndNoTransparency) {
  TGLScene s;
  SetUpScene(s, 100, 50);
  // a quad over the upper half of the view only (the view is +-21.4 high at the origin)
  TGLQuad quad(-60, 2, 0, 60, 2, 0, 60, 40, 0, -60, 40, 0);
  s.AddObject(&quad);
  const QImage img = s.GetBitMap();
  SavePicture(img, "readback_upper_quad");
  ASSERT_EQ(img.width(), 100);
  ASSERT_EQ(img.height(), 50);
  EXPECT_FALSE(SameRgb(img.pixel(50, 1), kBackground));  // top row: the quad
  EXPECT_TRUE(SameRgb(img.pixel(50, 48), kBackground));  // bottom row: background
  EXPECT_TRUE(SameRgb(img.pixel(0, 49), kBackground, 0));
  EXPECT_TRUE(SameRgb(img.pixel(99, 49), kBackground, 0));
  // the quad is white at alpha 0.5 over the background
  const QRgb q = img.pixel(50, 5);
  // White at half alpha over background: (255 + 0xA6)/2 = 210 in red, with 3 of slack for
  // rounding.
  EXPECT_NEAR(qRed(q), (255 + 0xA6) / 2, 3);
  EXPECT_NEAR(qBlue(q), (255 + 0xF0) / 2, 3);
  // Every pixel must be opaque even though the quad is translucent; the read-back drops the
  // blended alpha.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ASSERT_EQ(qAlpha(img.pixel(x, y)), 255);
  EXPECT_EQ(img.format(), QImage::Format_RGB32);
}

TEST_F(GLScene, ALoneRedSphereIsRedAndLitAtItsCentre) {
  TGLScene s;
  SetUpScene(s, 200, 200);
  TGLSphere ball(0, 0, 0, 8, 32, 32);
  // The colour value that the checks below expect to come out red.
  ball.SetColor(0x000000FF);
  s.AddObject(&ball);
  const QImage img = s.GetBitMap();
  SavePicture(img, "red_sphere");
  const QRgb c = img.pixel(100, 100);
  EXPECT_GT(qRed(c), 150);
  EXPECT_GT(qRed(c), qGreen(c) + 80);
  EXPECT_GT(qRed(c), qBlue(c) + 80);
  // the lights are up and to the right: the lower left limb is darker than the centre
  const QPoint limb = ImagePos(s, TGLVector(-5.5f, -5.5f, 2.8f));
  const QRgb l = img.pixel(limb);
  EXPECT_LT(qRed(l) + 30, qRed(c));
  EXPECT_TRUE(SameRgb(img.pixel(2, 2), kBackground));
}

// Counts the pixels for which `pred` holds.
int CountWhere(const QImage& img, const std::function<bool(QRgb)>& pred) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += pred(img.pixel(x, y));
  return n;
}

TEST_F(GLScene, AxesAreDrawnOnlyWhenTheOptionsShowThem) {
  TGLScene s;
  // Zoom 10 narrows the view to about ±7 units, so the axes fill much of the picture.
  SetUpScene(s, 200, 200, 10);
  const QImage none = s.GetBitMap();
  SavePicture(none, "axes_hidden");
  // With the default options no axes are drawn, so nothing but background is left.
  EXPECT_EQ(CountDiffering(none, kBackground), 0);

  auto o = NewOptScene3D();
  o->OptScene3DAxis->Visible = true;
  s.SetOptions(*o);
  const QImage shown = s.GetBitMap();
  SavePicture(shown, "axes_shown");
  EXPECT_GT(CountDiffering(shown, kBackground), 100);
  // the x axis in red, the y axis in green
  EXPECT_GT(CountWhere(shown, [](QRgb p) { return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60; }), 50);
  EXPECT_GT(CountWhere(shown, [](QRgb p) { return qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 40; }), 50);

  o->OptScene3DAxis->Style = 1;  // lines
  s.SetOptions(*o);
  const QImage lines = s.GetBitMap();
  SavePicture(lines, "axes_lines");
  // The line style must cover fewer pixels than the default style and still draw something.
  EXPECT_LT(CountDiffering(lines, kBackground), CountDiffering(shown, kBackground));
  EXPECT_GT(CountDiffering(lines, kBackground), 10);
}

TEST_F(GLScene, ASurfaceInMeshStyleShowsLinesOnly) {
  // exp(-r^2) at 0.5: a sphere of radius 0.83 filling most of a narrow view
  std::vector<TGridPoint> pts;
  const int n = 25;
  const float h = 0.125f;
  // A 25³ lattice with step 0.125 spans -1.5…1.5 on each axis; it is indexed as i·n² + j·n + k.
  pts.resize(size_t(n) * n * n);
  auto at = [&](int i, int j, int k) -> TGridPoint& { return pts[(size_t(i) * n + j) * n + k]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        TGridPoint& p = at(i, j, k);
        p.P = {-1.5f + i * h, -1.5f + j * h, -1.5f + k * h};
        p.Value = float(std::exp(-(p.P[0] * p.P[0] + p.P[1] * p.P[1] + p.P[2] * p.P[2])));
      }
  // Normals are central differences of the values and point outward where the values fall; points
  // on the border keep their default normal.
  for (int i = 1; i + 1 < n; ++i)
    for (int j = 1; j + 1 < n; ++j)
      for (int k = 1; k + 1 < n; ++k)
        at(i, j, k).Normal = {at(i - 1, j, k).Value - at(i + 1, j, k).Value,
                              at(i, j - 1, k).Value - at(i, j + 1, k).Value,
                              at(i, j, k - 1).Value - at(i, j, k + 1).Value};
  TGlSurface surface(TIsoLattice{pts.data(), n, n, n}, 0.5, -1.5, 1.5, -1.5, 1.5, -1.5, 1.5);
  TGLScene s;
  // Zoom 2 gives a view of 80·tan 1° ≈ ±1.40, about 71 pixels per unit in 200 pixels.
  SetUpScene(s, 200, 200, 2.0);
  s.AddObject(&surface);
  const QImage solid = s.GetBitMap();
  SavePicture(solid, "surface_solid");
  auto o = NewOptScene3D();
  o->OptScene3DSurface->Style = 1;
  s.SetOptions(*o);
  const QImage mesh = s.GetBitMap();
  SavePicture(mesh, "surface_mesh");
  // inside the silhouette (radius ~0.83 of a view of +-1.40): solid covers everything, the mesh
  // leaves background between its lines
  int solidCovered = 0, meshCovered = 0, total = 0;
  // The 61 × 61 box lies 30 pixels, about 0.42 units, from the centre, well inside the 0.83
  // silhouette, so a solid surface must cover all 3721 pixels.
  for (int y = 70; y <= 130; ++y)
    for (int x = 70; x <= 130; ++x) {
      ++total;
      solidCovered += !SameRgb(solid.pixel(x, y), kBackground);
      meshCovered += !SameRgb(mesh.pixel(x, y), kBackground);
    }
  EXPECT_EQ(solidCovered, total);
  // The mesh must cover more than 186 and fewer than 2790 of them: lines, with background between.
  EXPECT_GT(meshCovered, total / 20);
  EXPECT_LT(meshCovered, total * 3 / 4);
  // the positive colour (red) shows through
  const QRgb c = solid.pixel(100, 100);
  EXPECT_GT(qRed(c), qBlue(c));
  // a surface whose options ask for points only keeps some background too
  o->OptScene3DSurface->Style = 2;
  s.SetOptions(*o);
  SavePicture(s.GetBitMap(), "surface_points");
}

TEST_F(GLScene, WaterLabelsAreInFrontOfEachAtom) {
  TGLScene s;
  SetUpScene(s, 400, 400, 3.0);
  struct A {
    float x, y, z, r;
    TColor color;
    const char* label;
  } atoms[] = {{0, -0.3f, 0, 0.30f, 0x000000FF, "O1"},
               {0.757f, 0.286f, 0, 0.24f, 0x00FFFFFF, "H2"},
               {-0.757f, 0.286f, 0, 0.24f, 0x00FFFFFF, "H3"}};
  std::vector<std::unique_ptr<TGLSphere>> spheres;
  for (const A& a : atoms) {
    auto sp = std::make_unique<TGLSphere>(a.x, a.y, a.z, a.r, 24, 24);
    sp->SetColor(a.color);
    sp->Text = a.label;
    s.AddObject(sp.get());
    spheres.push_back(std::move(sp));
  }
  // the picture turned a little, so that "in front" is not simply "along z"
  s.RotateStart(200, 200);
  s.RotateMove(230, 215);
  s.RotateStop();
  const QImage labelled = s.GetBitMap();
  SavePicture(labelled, "water_labels");
  // Clearing FShow3DText removes the labels; the same boxes must then hold no dark pixels, which
  // shows the dark pixels were the labels.
  s.FShow3DText = false;
  const QImage bare = s.GetBitMap();
  SavePicture(bare, "water_no_labels");
  for (const A& a : atoms) {
    SCOPED_TRACE(a.label);
    const QPoint p = ImagePos(s, TGLVector(a.x, a.y, a.z));
    // The label must put at least 16 dark pixels in the 25 × 25 box round each atom's image
    // position.
    EXPECT_GT(DarkPixels(labelled, p.x(), p.y(), 12), 15);
    EXPECT_EQ(DarkPixels(bare, p.x(), p.y(), 12), 0);
  }
}

TEST_F(GLScene, RadiusZeroSphereShowsItsLabelAndAnInvisibleOneNothing) {
  TGLScene s;
  SetUpScene(s, 200, 200, 3.0);
  TGLSphere dot(0, 0, 0, 0, 16, 16);
  dot.Text = "X";
  s.AddObject(&dot);
  // The text size is set through the scene's options after the object is added and takes effect at
  // the next draw.
  s.OptScene3D().OptScene3DAtoms->TextSize = 30;
  const QImage label = s.GetBitMap();
  SavePicture(label, "radius_zero_label");
  EXPECT_GT(DarkPixels(label, 100, 100, 20), 10);
  // An invisible sphere draws neither its body nor its label, so the picture is pure background.
  dot.SetVisible(false);
  const QImage none = s.GetBitMap();
  EXPECT_EQ(CountDiffering(none, kBackground), 0);
}

TEST_F(GLScene, AZeroSizeClientDoesNotBreakTheDrawing) {
  TGLScene s;
  // A client height of 0 is drawn at height 1, so GetBitMap still returns a one-row image.
  SetUpScene(s, 100, 0);
  TGLSphere ball(0, 0, 0, 8, 16, 16);
  s.AddObject(&ball);
  const QImage img = s.GetBitMap();  // drawn at height 1
  EXPECT_EQ(img.height(), 1);
  s.Resize(100, 100);
  // 180 is kept as given but drawn just below it; the drawing must still produce an image of the
  // client width.
  s.SetZoomFactor(180);  // stored 180, drawn 179.9
  const QImage wide = s.GetBitMap();
  EXPECT_EQ(wide.width(), 100);
}

// ---- the panel ------------------------------------------------------------------------------

bool HasDisplay() { return std::getenv("DISPLAY") != nullptr; }

TEST(GLPanel, ZoomsByWheelAndZoomInOut) {
  if (!HasDisplay()) GTEST_SKIP() << "needs a display (xvfb-run -a)";
  TGLPanel1 panel;
  panel.resize(120, 90);
  EXPECT_FLOAT_EQ(panel.GLScene()->ZoomFactor(), 30);
  // One notch of wheel up (delta 120) divides the zoom by 1.02, so 30 becomes about 29.41.
  QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(&panel, &up);
  EXPECT_NEAR(panel.GLScene()->ZoomFactor(), 30 / 1.02, 1e-4);
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  // Two notches down from 30/1.02 leave 30·1.02: each notch down multiplies by 1.02.
  QApplication::sendEvent(&panel, &down);
  QApplication::sendEvent(&panel, &down);
  EXPECT_NEAR(panel.GLScene()->ZoomFactor(), 30 * 1.02, 1e-4);
  panel.GLScene()->SetZoomFactor(30);
  // A step of 2 is expected to divide by 2.04 and ZoomOut(2) to multiply by it; the zoom is reset
  // to 30 before each call.
  panel.ZoomIn(2);
  EXPECT_NEAR(panel.GLScene()->ZoomFactor(), 30 / 2.04, 1e-4);
  panel.GLScene()->SetZoomFactor(30);
  panel.ZoomOut(2);
  EXPECT_NEAR(panel.GLScene()->ZoomFactor(), 30 * 2.04, 1e-4);
  // moving the mouse with no button held does not turn the model
  const TMat4 before = panel.GLScene()->Camera.CameraMatrix;
  QTest::mouseMove(&panel, QPoint(40, 40));
  QTest::mouseMove(&panel, QPoint(80, 60));
  EXPECT_EQ(panel.GLScene()->Camera.CameraMatrix, before);
  // a left-button drag does
  QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
  // The move event carries LeftButton in its held buttons, which marks a drag; the moves above had
  // none and left the camera matrix unchanged.
  QMouseEvent move(QEvent::MouseMove, QPointF(70, 50), QPointF(70, 50), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&panel, &move);
  QTest::mouseRelease(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(70, 50));
  EXPECT_NE(panel.GLScene()->Camera.CameraMatrix, before);
}

TEST(GLPanel, SavedPictureHasTheClientSizeAndIsOpaque) {
  if (!HasDisplay()) GTEST_SKIP() << "needs a display (xvfb-run -a)";
  TGLPanel1 panel;
  panel.resize(160, 120);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  TGLSphere ball(0, 0, 0, 6, 24, 24);
  ball.SetColor(0x000000FF);
  panel.GLScene()->PositionCamera(TGLVector(0, 0, 80), TGLVector(0, 0, 0), TGLVector(0, 1, 0), TGLVector(0, 0, 0));
  panel.GLScene()->AddObject(&ball);
  const QString file = QStringLiteral(ZT_TEST_OUTPUT_DIR) + QStringLiteral("/scene3d/panel_saved.bmp");
  QDir().mkpath(QStringLiteral(ZT_TEST_OUTPUT_DIR) + QStringLiteral("/scene3d"));
  // The saved file must match the widget size times the device pixel ratio, so at ratio 2 a 160 ×
  // 120 panel gives 320 × 240.
  ASSERT_TRUE(panel.SaveToFile(file));
  QImage back(file);
  ASSERT_FALSE(back.isNull());
  const qreal dpr = panel.devicePixelRatioF();
  EXPECT_EQ(back.width(), int(160 * dpr));
  EXPECT_EQ(back.height(), int(120 * dpr));
  // The file is converted to ARGB32 so that qAlpha reports the real alpha of every pixel.
  back = back.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < back.height(); ++y)
    for (int x = 0; x < back.width(); ++x) ASSERT_EQ(qAlpha(back.pixel(x, y)), 255);
  EXPECT_TRUE(SameRgb(back.pixel(2, 2), kBackground));
  const QRgb c = back.pixel(back.width() / 2, back.height() / 2);
  EXPECT_GT(qRed(c), qBlue(c) + 80);
  SavePicture(back, "panel_saved");
  // The ball is a local, so it is taken out of the scene before the panel that draws it is
  // destroyed.
  panel.GLScene()->RemoveObject(&ball);
}

TEST(GLPanel, ARecreatedContextKeepsDrawing) {
  if (!HasDisplay()) GTEST_SKIP() << "needs a display (xvfb-run -a)";
  QWidget first, second;
  first.resize(220, 180);
  second.resize(220, 180);
  auto* panel = new TGLPanel1(&first);
  panel->resize(200, 160);
  first.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
  TGLSphere ball(0, 0, 0, 5, 24, 24);
  ball.SetColor(0x000000FF);
  ball.Text = "O1";
  panel->GLScene()->PositionCamera(TGLVector(0, 0, 80), TGLVector(0, 0, 0), TGLVector(0, 1, 0), TGLVector(0, 0, 0));
  panel->GLScene()->AddObject(&ball);
  panel->GLScene()->OptScene3D().OptScene3DAtoms->TextSize = 200;  // big enough to see
  const QImage before = panel->Picture();
  SavePicture(before, "panel_before_reparent");
  const int inits = panel->InitCount();
  EXPECT_GE(inits, 1);

  // Moving the panel to a new window gives it a new GL context, and InitCount must grow.
  panel->setParent(&second);
  panel->show();
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
  first.hide();
  const QImage after = panel->Picture();
  SavePicture(after, "panel_after_reparent");
  EXPECT_GT(panel->InitCount(), inits);
  ASSERT_EQ(after.size(), before.size());
  const QPoint c(after.width() / 2, after.height() / 2);
  auto red = [](QRgb p) { return qRed(p) > qBlue(p) + 80 && qRed(p) > qGreen(p) + 80; };
  EXPECT_GT(CountWhere(after, red), 300);
  // The red sphere must cover at least 300 pixels afterwards, within 60 of its count before the
  // move.
  EXPECT_NEAR(CountWhere(after, red), CountWhere(before, red), 60);
  // the label is drawn again (its glyphs rebuilt in the new context)
  EXPECT_GT(DarkPixels(before, c.x(), c.y(), 20), 15);
  // The label's glyphs must be built again in the new context, so dark pixels stay at the centre.
  EXPECT_GT(DarkPixels(after, c.x(), c.y(), 20), 15);
  panel->GLScene()->RemoveObject(&ball);
}

}  // namespace
}  // namespace zt
