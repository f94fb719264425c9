// Marching cubes on orbital-like lattices of 100^3 and 200^3 points, both signs of the level
// (what an orbital picture builds), serial and on all processors, in cells per second.  Beside
// them, when Debian's python3-vtk9 is there, VTK's flying edges and marching cubes on the same
// array, timed in the same run by a Python child process (best of three, both levels).
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_marching_cubes --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "density3d/marchingcubes.h"
#include "density3d/sceneobjects.h"

namespace {

using zt::TGridPoint;

// A 2p-like pair of lobes plus a d-like part, in a box of +-6 Angstrom.
double Orbital(double x, double y, double z) {
  const double r2 = x * x + y * y + z * z;
  return x * std::exp(-0.5 * r2) - 0.6 * y * z * std::exp(-0.35 * r2);
}

struct TLattice {
  std::vector<TGridPoint> pts;
  int n = 0;
  float lo = -6, h = 0;
};

const TLattice& Lattice(int n) {
  static std::map<int, TLattice> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return it->second;
  TLattice& L = cache[n];
  L.n = n;
  L.h = 12.0f / float(n - 1);
  L.pts.resize(size_t(n) * n * n);
  auto at = [&](int i, int j, int k) -> TGridPoint& { return L.pts[(size_t(i) * n + j) * n + k]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        TGridPoint& p = at(i, j, k);
        p.P = {L.lo + i * L.h, L.lo + j * L.h, L.lo + k * L.h};
        p.Value = float(Orbital(p.P[0], p.P[1], p.P[2]));
      }
  for (int i = 1; i + 1 < n; ++i)
    for (int j = 1; j + 1 < n; ++j)
      for (int k = 1; k + 1 < n; ++k)
        at(i, j, k).Normal = {at(i - 1, j, k).Value - at(i + 1, j, k).Value,
                              at(i, j - 1, k).Value - at(i, j + 1, k).Value,
                              at(i, j, k - 1).Value - at(i, j, k + 1).Value};
  return L;
}

constexpr double kLevel = 0.02;

// Both signs from one pass over the lattice, as a surface object builds them.
void BM_MarchingCubes(benchmark::State& state) {
  const TLattice& L = Lattice(int(state.range(0)));
  const int threads = int(state.range(1));
  const zt::TIsoLattice view{L.pts.data(), L.n, L.n, L.n};
  size_t tris = 0;
  for (auto _ : state) {
    zt::TTriangleMesh mesh;
    zt::AppendIsoSurfacePair(view, kLevel, mesh, threads);
    tris = mesh.TriangleCount();
    benchmark::DoNotOptimize(mesh.Vertices.data());
  }
  const double cells = double(view.CellCount()) * 2;  // two levels
  state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["triangles"] = double(tris);
}
BENCHMARK(BM_MarchingCubes)->Args({100, 1})->Args({200, 1})->Args({100, 0})->Args({200, 0})->UseRealTime()->Unit(benchmark::kMillisecond);

// The same two surfaces as two separate builds, each reading the whole lattice.
void BM_MarchingCubesTwoPasses(benchmark::State& state) {
  const TLattice& L = Lattice(int(state.range(0)));
  const int threads = int(state.range(1));
  const zt::TIsoLattice view{L.pts.data(), L.n, L.n, L.n};
  for (auto _ : state) {
    zt::TTriangleMesh mesh;
    zt::AppendIsoSurface(view, kLevel, mesh, threads);
    zt::AppendIsoSurface(view, -kLevel, mesh, threads);
    benchmark::DoNotOptimize(mesh.Vertices.data());
  }
  const double cells = double(view.CellCount()) * 2;
  state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MarchingCubesTwoPasses)->Args({100, 1})->Args({100, 0})->UseRealTime()->Unit(benchmark::kMillisecond);

const char* kVtkScript = R"PY(
import sys, time
import numpy as np
import vtk
from vtk.util import numpy_support
n = int(sys.argv[2]); lo = float(sys.argv[3]); h = float(sys.argv[4]); level = float(sys.argv[5])
vals = np.fromfile(sys.argv[1], dtype=np.float32).reshape(n, n, n)
img = vtk.vtkImageData(); img.SetDimensions(n, n, n); img.SetOrigin(lo, lo, lo); img.SetSpacing(h, h, h)
img.GetPointData().SetScalars(numpy_support.numpy_to_vtk(np.ascontiguousarray(vals.transpose(2, 1, 0)).ravel(), deep=True))
for name, cls in (("flyingedges", vtk.vtkFlyingEdges3D), ("marchingcubes", vtk.vtkMarchingCubes)):
    best = 1e9; tris = 0
    for rep in range(3):
        f = cls(); f.SetInputData(img); f.SetNumberOfContours(2); f.SetValue(0, level); f.SetValue(1, -level)
        f.ComputeNormalsOn(); f.ComputeScalarsOff()
        t = time.perf_counter(); f.Update(); best = min(best, time.perf_counter() - t)
        tris = f.GetOutput().GetNumberOfPolys()
    print(name, best, tris)
)PY";

// Runs VTK on the same values; the seconds of each algorithm, empty when VTK is not there.
std::map<std::string, std::pair<double, double>> RunVtk(const TLattice& L) {
  std::map<std::string, std::pair<double, double>> out;
  const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  const std::string raw = dir + "/zt_mc_bench_" + std::to_string(L.n) + ".f32";
  const std::string py = dir + "/zt_mc_bench.py";
  {
    std::ofstream f(raw, std::ios::binary);
    for (const TGridPoint& p : L.pts) f.write(reinterpret_cast<const char*>(&p.Value), 4);
    std::ofstream s(py);
    s << kVtkScript;
  }
  std::ostringstream cmd;
  cmd.imbue(std::locale::classic());
  cmd << "/usr/bin/python3 " << py << " " << raw << " " << L.n << " " << L.lo << " " << L.h << " " << kLevel
      << " 2>/dev/null";
  if (FILE* p = popen(cmd.str().c_str(), "r")) {
    char name[64];
    double secs = 0, tris = 0;
    while (std::fscanf(p, "%63s %lf %lf", name, &secs, &tris) == 3) out[name] = {secs, tris};
    pclose(p);
  }
  std::remove(raw.c_str());
  return out;
}

void BM_Vtk(benchmark::State& state) {
  const TLattice& L = Lattice(int(state.range(0)));
  std::map<std::string, std::pair<double, double>> r;
  for (auto _ : state) r = RunVtk(L);
  if (r.empty()) {
    state.SkipWithError("VTK for Python (python3-vtk9) is not installed");
    return;
  }
  const double cells = double(L.n - 1) * (L.n - 1) * (L.n - 1) * 2;
  for (auto& [name, v] : r) {
    state.counters[name + "_cells_per_s"] = cells / v.first;
    state.counters[name + "_ms"] = v.first * 1e3;
    state.counters[name + "_triangles"] = v.second;
  }
}
BENCHMARK(BM_Vtk)->Arg(100)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace



namespace {

// The back-to-front order of the triangles of a surface for a new view direction (what every
// frame after a turn of the model pays before drawing).
void BM_DepthSort(benchmark::State& state) {
  const TLattice& L = Lattice(int(state.range(0)));
  zt::TGlSurface s(zt::TIsoLattice{L.pts.data(), L.n, L.n, L.n}, 0.002, -6, 6, -6, 6, -6, 6);
  int frame = 0;
  for (auto _ : state) {
    const float a = 0.01f * float(++frame);
    benchmark::DoNotOptimize(s.DepthOrder(zt::TGLVector(std::sin(a), 0, std::cos(a))).data());
  }
  state.counters["triangles"] = double(s.Mesh().TriangleCount());
}
BENCHMARK(BM_DepthSort)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
