// The document's views in the OpenGL scene: water with one of its orbitals computed through the
// isosurface cache, drawn by the renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "../../density3d/views_test_util.h"
#include "app/scene3d/glscene.h"
#include "app/scene3d/scenelist.h"
#include "density3d/densjob.h"
#include "density3d/document3d.h"
#include "density3d/isocache.h"
#include "orbitals/workmo.h"
#include "scene3d_test_util.h"

namespace zt {
namespace {

using test::GLContextTest;
using test::SameRgb;
using test::SavePicture;

using GLViews = GLContextTest;

QPoint ImagePos(const TGLScene& s, const TGLVector& p) {
  const TGLVector w = s.OGLPanelPos(p);
  return QPoint(int(std::lround(w.X)), s.Height() - int(std::lround(w.Y)));
}

// Pixels of the box around `c` that pass the test.
int Count(const QImage& img, QPoint c, int half, const std::function<bool(QRgb)>& test) {
  int n = 0;
  for (int y = c.y() - half; y <= c.y() + half; ++y)
    for (int x = c.x() - half; x <= c.x() + half; ++x)
      if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) n += test(img.pixel(x, y));
  return n;
}

bool Reddish(QRgb p) { return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 30; }
// Bluer than the light-blue background (whose blue exceeds its red by 74).
bool Bluish(QRgb p) { return qBlue(p) > qRed(p) + 110 && qBlue(p) > qGreen(p) + 60; }

TEST_F(GLViews, WaterWithAnOrbitalFromTheCache) {
  TWorkMo work;
  work.ListOfMoUnit()->Add(test::WaterSto3gUnit());
  TMoUnit* unit = work.ListOfMoUnit()->Get(0);
  TDocument3D doc;
  doc.SynchronizeWithCalculations(*work.ListOfMoUnit(), false);
  ASSERT_EQ(doc.DocumentView->MoleculeViews->Count(), 1);
  const TMoleculeView& mol = *doc.DocumentView->MoleculeViews->Get(0);

  // Orbital 3 (1b2): its two lobes lie in the molecular plane (z = 0), one towards each H.
  TCustomOrbital* mo = unit->MoList()->ActiveOrbitals()->Get(2);
  TIsoSurfaceRequest r;
  r.XMin = -3.0;
  r.YMin = -2.5;
  r.ZMin = -2.5;
  r.XMax = 3.5;
  r.YMax = 3.5;
  r.ZMax = 2.5;
  r.PointsPerAng = 8;
  r.IsoValue = 0.05;
  r.Sampling.Progress = [](double) { return true; };
  const TIsoSurfaceOutcome o =
      GetIsoSurface(*doc.DocumentView->DensityViews, TDensJob::CreateMoJob(&work, unit, mo), r);
  ASSERT_EQ(o.Result, TIsoSurfaceResult::Built);
  ASSERT_GT(o.View->GlSurface->PlusTriangleCount(), 0u);
  ASSERT_GT(o.View->GlSurface->MinusTriangleCount(), 0u);
  // Asked again: the same surface, nothing computed.
  EXPECT_EQ(GetIsoSurface(*doc.DocumentView->DensityViews, TDensJob::CreateMoJob(&work, unit, mo), r).View, o.View);

  TGLScene scene;
  scene.EnableLighting();
  scene.AddLightSource(std::make_unique<TGLLightSource>(TGL4DVector(700, 550, 1000, 1)));
  scene.AddLightSource(std::make_unique<TGLLightSource>(TGL4DVector(-800, 800, 1000, 1)));
  scene.Resize(320, 320);
  scene.PositionCamera(TGLVector(0, 0, 80), TGLVector(0, 0, 0), TGLVector(0, 1, 0), TGLVector(0, 0, 0));
  scene.SetZoomFactor(5);
  TGLSceneList list(scene);
  int refreshes = 0;
  scene.OnRefresh = [&] { ++refreshes; };
  list.ClearSceneObjects();
  doc.LoadObjsToScene(list);
  list.RefreshScene();
  EXPECT_EQ(refreshes, 1);
  ASSERT_EQ(scene.Objects().Count(), 3 + 2 * 4 + 1);
  const QImage img = scene.GetBitMap();
  SavePicture(img, "water_orbital3_views");
  ASSERT_FALSE(img.isNull());

  // The molecule: the oxygen sphere on the nodal plane, where no surface covers it.
  const TAtom3D& O = *mol.FMolecule->Atom(0);
  const TAtom3D& H2 = *mol.FMolecule->Atom(1);
  const TAtom3D& H3 = *mol.FMolecule->Atom(2);
  const QPoint po = ImagePos(scene, CoordsToGLVector(O.Coords));
  EXPECT_GT(Count(img, po, 4, Reddish), 40) << "oxygen";  // its label covers the centre
  // The lobes, beyond each hydrogen along its bond: red (positive) towards H2, blue towards H3.
  auto beyond = [&](const TAtom3D& h) {
    const double k = 1.45 / 0.99;
    return ImagePos(scene, TGLVector(float(O.Coords.X + k * (h.Coords.X - O.Coords.X)),
                                     float(O.Coords.Y + k * (h.Coords.Y - O.Coords.Y)), 0.f));
  };
  const QPoint p2 = beyond(H2), p3 = beyond(H3);
  EXPECT_GT(Count(img, p2, 3, Reddish), 30) << "positive lobe";
  EXPECT_EQ(Count(img, p2, 3, Bluish), 0);
  EXPECT_GT(Count(img, p3, 3, Bluish), 30) << "negative lobe";
  EXPECT_EQ(Count(img, p3, 3, Reddish), 0);
  // Far from the molecule: background.
  EXPECT_TRUE(SameRgb(img.pixel(5, 5), qRgb(0xA6, 0xCA, 0xF0)));

  // The cache is emptied while the scene still lists the surface: the window (a listener)
  // clears its scene first, so the next paint draws the molecule only.
  struct TWindow : IViewsListener {
    TGLSceneList* list;
    void DensityViewsFreeing(TDensityViews&) override {
      list->ClearSceneObjects();
      list->RefreshScene();
    }
  } window;
  window.list = &list;
  doc.DocumentView->DensityViews->AddListener(&window);
  doc.DocumentView->DensityViews->Clean();
  doc.DocumentView->DensityViews->RemoveListener(&window);
  EXPECT_EQ(scene.Objects().Count(), 0);
  doc.LoadObjsToScene(list);
  const QImage after = scene.GetBitMap();
  EXPECT_EQ(Count(after, p3, 3, Bluish), 0);
  EXPECT_GT(Count(after, po, 4, Reddish), 40);
}

}  // namespace
}  // namespace zt
