// A scene keeps each surface's mesh, colours and triangle order in GL buffers between frames.
// Whatever changes in between (the isovalue, the colours, the view, the surface object itself,
// even a new one at the same address), the picture must be the one a scene drawing everything
// afresh makes.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "app/scene3d/glscene.h"
#include "density3d/marchingcubes.h"
#include "scene3d_test_util.h"

namespace zt {
namespace {

using test::GLContextTest;
using test::SavePicture;

// exp(-r^2 / s^2) on 25^3 points over +-1.5, normals minus the central differences.
std::vector<TGridPoint> Blob(double s, double shift = 0) {
  const int n = 25;
  const float h = 0.125f;
  std::vector<TGridPoint> pts(size_t(n) * n * n);
  auto at = [&](int i, int j, int k) -> TGridPoint& { return pts[(size_t(i) * n + j) * n + k]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        TGridPoint& p = at(i, j, k);
        p.P = {-1.5f + i * h, -1.5f + j * h, -1.5f + k * h};
        const double x = p.P[0] - shift, y = p.P[1], z = p.P[2];
        p.Value = float(std::exp(-(x * x + y * y + z * z) / (s * s)) - 0.6 * x * std::exp(-(x * x + y * y + z * z)));
      }
  for (int i = 1; i + 1 < n; ++i)
    for (int j = 1; j + 1 < n; ++j)
      for (int k = 1; k + 1 < n; ++k)
        at(i, j, k).Normal = {at(i - 1, j, k).Value - at(i + 1, j, k).Value,
                              at(i, j - 1, k).Value - at(i, j + 1, k).Value,
                              at(i, j, k - 1).Value - at(i, j, k + 1).Value};
  return pts;
}

void SetUpScene(TGLScene& s) {
  s.EnableLighting();
  s.AddLightSource(std::make_unique<TGLLightSource>(TGL4DVector(700, 550, 1000, 1)));
  s.AddLightSource(std::make_unique<TGLLightSource>(TGL4DVector(-800, 800, 1000, 1)));
  s.Resize(160, 160);
  s.PositionCamera(TGLVector(0, 0, 80), TGLVector(0, 0, 0), TGLVector(0, 1, 0), TGLVector(0, 0, 0));
  s.SetZoomFactor(2.2);
}

// The picture of `surface` drawn by a new scene with the same options and camera.
QImage Fresh(const TGLScene& like, TGlSurface& surface) {
  TGLScene s;
  SetUpScene(s);
  s.SetOptions(const_cast<TGLScene&>(like).OptScene3D());
  s.Camera = like.Camera;
  s.AddObject(&surface);
  return s.GetBitMap();
}

int Differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

using GLSurfaceBuffers = GLContextTest;

TEST_F(GLSurfaceBuffers, KeptBuffersFollowEveryChange) {
  const std::vector<TGridPoint> a = Blob(1.0), b = Blob(0.7, 0.3);
  const TIsoLattice la{a.data(), 25, 25, 25}, lb{b.data(), 25, 25, 25};
  std::optional<TGlSurface> surface;
  surface.emplace(la, 0.5, -1.5, 1.5, -1.5, 1.5, -1.5, 1.5);
  TGLScene kept;
  SetUpScene(kept);
  kept.AddObject(&*surface);
  const QImage first = kept.GetBitMap();
  SavePicture(first, "buffers_first");
  EXPECT_EQ(Differing(first, Fresh(kept, *surface)), 0);

  // a new isovalue: a new mesh
  surface->SetIsovalue(0.3);
  const QImage bigger = kept.GetBitMap();
  SavePicture(bigger, "buffers_isovalue");
  EXPECT_GT(Differing(bigger, first), 100);
  EXPECT_EQ(Differing(bigger, Fresh(kept, *surface)), 0);

  // new colours and transparency
  auto o = NewOptScene3D();
  o->OptScene3DSurface->PlusColor = 0x0000C000;
  o->OptScene3DSurface->MinusColor = 0x00FF00FF;
  o->OptScene3DSurface->Transparency = 0.8;
  kept.SetOptions(*o);
  const QImage recoloured = kept.GetBitMap();
  SavePicture(recoloured, "buffers_colours");
  EXPECT_GT(Differing(recoloured, bigger), 100);
  EXPECT_EQ(Differing(recoloured, Fresh(kept, *surface)), 0);

  // a turn of the model: a new back-to-front order
  kept.RotateStart(80, 80);
  ASSERT_TRUE(kept.RotateMove(110, 60));
  kept.RotateStop();
  const QImage turned = kept.GetBitMap();
  SavePicture(turned, "buffers_turned");
  EXPECT_GT(Differing(turned, recoloured), 100);
  EXPECT_EQ(Differing(turned, Fresh(kept, *surface)), 0);

  // the surface replaced by another one in the same place in memory
  kept.RemoveObject(&*surface);
  surface.reset();
  surface.emplace(lb, 0.5, -1.5, 1.5, -1.5, 1.5, -1.5, 1.5);
  kept.AddObject(&*surface);
  const QImage replaced = kept.GetBitMap();
  SavePicture(replaced, "buffers_replaced");
  EXPECT_GT(Differing(replaced, turned), 100);
  EXPECT_EQ(Differing(replaced, Fresh(kept, *surface)), 0);

  // gone from the scene: nothing of it is drawn
  kept.RemoveObject(&*surface);
  const QImage empty = kept.GetBitMap();
  for (int y = 0; y < empty.height(); y += 7)
    for (int x = 0; x < empty.width(); x += 7) ASSERT_EQ(empty.pixel(x, y), empty.pixel(0, 0));
  kept.ReleaseGL();
}

}  // namespace
}  // namespace zt
