// Marching cubes on orbital-like lattices of 100^3 and 200^3 points, both signs of the level
// (what an orbital picture builds), serial and on all processors, in cells per second.  Beside
// them, when Debian's python3-vtk9 is there, VTK's flying edges and marching cubes on the same
// array, timed in the same run by a Python child process (best of three, both levels).
//
// BM_IsoSurfaceVsFlyingEdges is the side-by-side figure: ours and VTK's flying edges (normals
// on, both levels) on the 200^3 lattice, each repeated, serial (VTK's sequential back end) and
// on all processors (VTK's default back end, TBB on Debian), as CPU time of the process and as
// elapsed time, min and median of each, and our time over VTK's.  The two take turns build by
// build, so that both meet the same load; on a shared machine the CPU times are the ones to trust.  Run from the build folder, e.g.
//   bench/bench_marching_cubes --benchmark_filter=BM_IsoSurfaceVsFlyingEdges --benchmark_repetitions=3
//   bench/bench_marching_cubes --benchmark_filter='BM_MarchingCubes/' --benchmark_min_time=0.5
// (Debian's Google Benchmark 1.7 takes --benchmark_min_time as a plain number of seconds.)
#include <benchmark/benchmark.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Builds VTK's flying edges surfaces on request: a line "serial" or "all" on standard input
// makes one build (both levels, normals on) with the sequential or the default back end and
// answers "cpu-seconds elapsed-seconds triangles".
const char* kFlyingEdgesScript = R"PY(
import sys, time
import numpy as np
import vtk
from vtk.util import numpy_support
n = int(sys.argv[2]); lo = float(sys.argv[3]); h = float(sys.argv[4]); level = float(sys.argv[5])
vals = np.fromfile(sys.argv[1], dtype=np.float32).reshape(n, n, n)
img = vtk.vtkImageData(); img.SetDimensions(n, n, n); img.SetOrigin(lo, lo, lo); img.SetSpacing(h, h, h)
img.GetPointData().SetScalars(numpy_support.numpy_to_vtk(np.ascontiguousarray(vals.transpose(2, 1, 0)).ravel(), deep=True))
backends = {"serial": "Sequential", "all": vtk.vtkSMPTools.GetBackend()}
def build(mode):
    vtk.vtkSMPTools.SetBackend(backends[mode])
    f = vtk.vtkFlyingEdges3D(); f.SetInputData(img); f.SetNumberOfContours(2); f.SetValue(0, level); f.SetValue(1, -level)
    f.ComputeNormalsOn(); f.ComputeScalarsOff()
    c = time.process_time(); t = time.perf_counter(); f.Update()
    t = time.perf_counter() - t; c = time.process_time() - c
    return c, t, f.GetOutput().GetNumberOfPolys()
build("serial"); build("all")
print("ready", flush=True)
for line in sys.stdin:
    print("%.9f %.9f %d" % build(line.strip()), flush=True)
)PY";

struct TTimes {
  std::vector<double> Cpu, Wall;  // seconds
  void Add(double cpu, double wall) {
    Cpu.push_back(cpu);
    Wall.push_back(wall);
  }
};

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::pair<double, double> MinMedian(std::vector<double> v) {
  if (v.empty()) return {0, 0};
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return {v[0], n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2])};
}

// A Python child process with VTK, fed the lattice's values, that builds on request.
class TFlyingEdges {
 public:
  explicit TFlyingEdges(const TLattice& L) {
    std::signal(SIGPIPE, SIG_IGN);  // a child that has gone ends the comparison, not the run
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    raw_ = dir + "/zt_fe_bench_" + std::to_string(getpid()) + ".f32";
    py_ = dir + "/zt_fe_bench_" + std::to_string(getpid()) + ".py";
    {
      std::ofstream f(raw_, std::ios::binary);
      for (const TGridPoint& p : L.pts) f.write(reinterpret_cast<const char*>(&p.Value), 4);
      std::ofstream s(py_);
      s << kFlyingEdgesScript;
    }
    auto text = [](double v) {
      std::ostringstream o;
      o.imbue(std::locale::classic());
      o.precision(9);
      o << v;
      return o.str();
    };
    const std::vector<std::string> args = {"/usr/bin/python3", py_, raw_, std::to_string(L.n),
                                           text(L.lo), text(L.h), text(kLevel)};
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0) return;
    if (pipe(fromChild) != 0) {
      close(toChild[0]);
      close(toChild[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      close(toChild[0]);
      close(toChild[1]);
      close(fromChild[0]);
      close(fromChild[1]);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    to_ = fdopen(toChild[1], "w");
    from_ = fdopen(fromChild[0], "r");
    char word[16] = {};
    ready_ = pid_ > 0 && to_ && from_ && std::fscanf(from_, "%15s", word) == 1 && std::string(word) == "ready";
  }
  ~TFlyingEdges() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    std::remove(raw_.c_str());
    std::remove(py_.c_str());
  }
  bool Ready() const { return ready_; }
  // One build; false when the child has gone.
  bool Build(const char* mode, double& cpu, double& wall, double& tris) {
    if (!ready_) return false;
    std::fprintf(to_, "%s\n", mode);
    std::fflush(to_);
    ready_ = std::fscanf(from_, "%lf %lf %lf", &cpu, &wall, &tris) == 3;
    return ready_;
  }

 private:
  std::string raw_, py_;
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  bool ready_ = false;
};

// Ours and VTK's flying edges take turns, one build each, so that both meet the same load.
void BM_IsoSurfaceVsFlyingEdges(benchmark::State& state) {
  const TLattice& L = Lattice(int(state.range(0)));
  const int reps = int(state.range(1));
  const zt::TIsoLattice view{L.pts.data(), L.n, L.n, L.n};
  std::map<std::string, TTimes> ours, vtk;
  size_t tris = 0;
  double vtkTris = 0;
  bool haveVtk = false;
  for (auto _ : state) {
    TFlyingEdges fe(L);
    haveVtk = fe.Ready();
    for (const char* mode : {"serial", "all"}) {
      const int threads = std::string(mode) == "serial" ? 1 : 0;
      for (int r = 0; r < reps; ++r) {
        zt::TTriangleMesh mesh;
        const double c = Seconds(CLOCK_PROCESS_CPUTIME_ID), w = Seconds(CLOCK_MONOTONIC);
        zt::AppendIsoSurfacePair(view, kLevel, mesh, threads);
        ours[mode].Add(Seconds(CLOCK_PROCESS_CPUTIME_ID) - c, Seconds(CLOCK_MONOTONIC) - w);
        tris = mesh.TriangleCount();
        benchmark::DoNotOptimize(mesh.Vertices.data());
        double vc = 0, vw = 0;
        if (haveVtk && fe.Build(mode, vc, vw, vtkTris)) vtk[mode].Add(vc, vw);
      }
    }
  }
  state.counters["triangles"] = double(tris);
  if (!haveVtk || vtk["serial"].Cpu.empty()) {
    state.SkipWithError("VTK for Python (python3-vtk9) is not installed");
    return;
  }
  state.counters["vtk_triangles"] = vtkTris;
  for (const char* mode : {"serial", "all"})
    for (const bool cpu : {true, false}) {
      const auto [ourMin, ourMed] = MinMedian(cpu ? ours[mode].Cpu : ours[mode].Wall);
      const auto [vtkMin, vtkMed] = MinMedian(cpu ? vtk[mode].Cpu : vtk[mode].Wall);
      const std::string key = std::string(mode) + (cpu ? "_cpu" : "_wall");
      state.counters[key + "_ours_min_ms"] = ourMin * 1e3;
      state.counters[key + "_ours_med_ms"] = ourMed * 1e3;
      state.counters[key + "_fe_min_ms"] = vtkMin * 1e3;
      state.counters[key + "_fe_med_ms"] = vtkMed * 1e3;
      state.counters[key + "_ratio_min"] = vtkMin > 0 ? ourMin / vtkMin : 0;
      state.counters[key + "_ratio_med"] = vtkMed > 0 ? ourMed / vtkMed : 0;
    }
}
BENCHMARK(BM_IsoSurfaceVsFlyingEdges)->Args({200, 21})->Iterations(1)->Unit(benchmark::kMillisecond);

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
