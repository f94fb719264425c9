// Drawing a large isosurface: about a million translucent triangles of a gyroid-like field,
// with the back-to-front sort redone every frame (the view turns a little each time), into an
// offscreen framebuffer of 800 x 600 with 4 samples (as the panel asks for) or none; and the
// same with an unchanged view, where the mesh, colours and order already sit in GL buffers.
// Needs a GL context: run under xvfb-run -a (Mesa llvmpipe).
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   xvfb-run -a build-rel/app/bench_surface_draw --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <cmath>
#include <vector>

#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"

namespace {

using zt::TGridPoint;

std::vector<TGridPoint> Gyroid(int n, float lo, float hi) {
  std::vector<TGridPoint> pts(size_t(n) * n * n);
  const float h = (hi - lo) / float(n - 1);
  auto at = [&](int i, int j, int k) -> TGridPoint& { return pts[(size_t(i) * n + j) * n + k]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        TGridPoint& p = at(i, j, k);
        p.P = {lo + i * h, lo + j * h, lo + k * h};
        const double x = p.P[0], y = p.P[1], z = p.P[2];
        p.Value = float(std::sin(x) * std::cos(y) + std::sin(y) * std::cos(z) + std::sin(z) * std::cos(x));
      }
  for (int i = 1; i + 1 < n; ++i)
    for (int j = 1; j + 1 < n; ++j)
      for (int k = 1; k + 1 < n; ++k)
        at(i, j, k).Normal = {at(i - 1, j, k).Value - at(i + 1, j, k).Value,
                              at(i, j - 1, k).Value - at(i, j + 1, k).Value,
                              at(i, j, k - 1).Value - at(i, j, k + 1).Value};
  return pts;
}

// turn: a new view direction every frame (a new back-to-front sort); otherwise the same view
// (the order and the GL buffers are reused, only the drawing is paid)
void DrawSurface(benchmark::State& state, bool turn) {
  QOpenGLContext ctx;
  ctx.setFormat(zt::TGLPanel1::PanelFormat());
  QOffscreenSurface surface;
  if (!ctx.create()) {
    state.SkipWithError("no OpenGL context (run under xvfb-run -a)");
    return;
  }
  surface.setFormat(ctx.format());
  surface.create();
  ctx.makeCurrent(&surface);
  const int n = int(state.range(0));
  const std::vector<TGridPoint> pts = Gyroid(n, -12.0f, 12.0f);
  zt::TGlSurface iso(zt::TIsoLattice{pts.data(), n, n, n}, 0.6, -12, 12, -12, 12, -12, 12);
  zt::TGLScene scene;
  scene.EnableLighting();
  scene.AddLightSource(std::make_unique<zt::TGLLightSource>(zt::TGL4DVector(700, 550, 1000, 1)));
  scene.AddLightSource(std::make_unique<zt::TGLLightSource>(zt::TGL4DVector(-800, 800, 1000, 1)));
  scene.PositionCamera(zt::TGLVector(0, 0, 80), zt::TGLVector(0, 0, 0), zt::TGLVector(0, 1, 0),
                       zt::TGLVector(0, 0, 0));
  scene.Resize(800, 600);
  scene.AddObject(&iso);
  QOpenGLFramebufferObjectFormat fmt;
  fmt.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  fmt.setSamples(int(state.range(1)));
  QOpenGLFramebufferObject fbo(800, 600, fmt);
  fbo.bind();
  int frame = 0;
  scene.Paint(false);  // the mesh into GL buffers, once
  glFinish();
  for (auto _ : state) {
    if (turn) {
      scene.RotateStart(400, 300);
      scene.RotateMove(400 + 3 * (1 + frame % 5), 300);  // a new view direction: a new sort
      scene.RotateStop();
    }
    scene.Paint(false);
    glFinish();
    ++frame;
  }
  state.counters["triangles"] = double(iso.Mesh().TriangleCount());
  state.counters["sorts"] = double(iso.SortCount());
  fbo.release();
  ctx.doneCurrent();
}
void BM_DrawSurface(benchmark::State& state) { DrawSurface(state, true); }
void BM_DrawSurfaceSameView(benchmark::State& state) { DrawSurface(state, false); }
BENCHMARK(BM_DrawSurface)->Args({120, 4})->Args({120, 0})->Args({170, 4})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DrawSurfaceSameView)->Args({120, 4})->Args({120, 0})->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
