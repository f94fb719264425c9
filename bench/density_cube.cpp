// Density grids as the 3D views build them: TCubeData sampling the total density of naphthalene,
// cc-pVDZ pure (180 functions), 34 doubly occupied orbitals (Loewdin orbitals, as in
// bench_density_grid), over the atoms' box widened by 3.5 Angstrom at 6 points per Angstrom
// (84 x 73 x 43 = 263 676 points), with the progress protocol live (headless).  Side by side:
//   BM_CubeData/threads:N          TCubeData construction (rows on N workers, progress, normals)
//   BM_BareEvaluator/threads:N     the grid evaluator alone on the same points (no lattice, no
//                                  progress, no normals): the floor the grid is measured against
//   BM_Psi4Cubeprop/threads:N      Psi4's cubeprop "density" task, no_com, no_reorient, symmetry
//                                  c1, spacing 0.315 bohr, overage 6.61 bohr (a comparable
//                                  lattice; the time includes writing its four cube files);
//                                  skipped when /usr/bin/python3 cannot import psi4
//   BM_CancelLatency/threads:N     from the progress report that answers "cancel" (in the middle
//                                  of the sweep) to the return of the constructor
//   BM_TenOrbitalGrids/one_sweep:B 10 orbital grids: TCubeDatas::CreateForMosJob (B = 1) against
//                                  ten TCubeData of one-orbital jobs (B = 0), all threads
// Compare on an otherwise idle machine.  The "points/s" counters are rates over the lattice.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_density_cube --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/progress.h"
#include "density3d/cubedata.h"
#include "density3d/densjob.h"
#include "naphthalene_unit.h"
#include "orbitals/calculation.h"
#include "orbitals/pointvalues.h"
#include "psi4_script.h"
#include "orbitals/workmo.h"

namespace {

using namespace zt;

constexpr int kOccupied = 34;
constexpr int kPointsPerAng = 6;

int AllThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

// The document: one calculation in a container, made once.
struct TDoc {
  TWorkMo workMo;
  TMoUnit* unit = nullptr;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};

  TDoc() {
    auto u = bench::NaphthaleneUnit(kOccupied, &workMo);
    const TAtoms& atoms = *u->LstOfAtoms();
    for (int a = 0; a < atoms.Count(); ++a) {
      const double c[3] = {atoms.Get(a)->X * bench::kBohr, atoms.Get(a)->Y * bench::kBohr, atoms.Get(a)->Z * bench::kBohr};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], c[k] - 3.5);
        hi[k] = std::max(hi[k], c[k] + 3.5);
      }
    }
    unit = u.get();
    workMo.ListOfMoUnit()->Add(std::move(u));
  }

  std::unique_ptr<TDensJob> DensityJob() {
    auto job = std::make_unique<TDensJob>(&workMo);
    auto t = std::make_unique<TDensObj>(&workMo);
    t->KindOfDens = TDensObj::kTotalDensity;
    t->ParentMoUnit = unit;
    job->AddTerm(std::move(t));
    return job;
  }
  std::unique_ptr<TCubeData> Grid(std::unique_ptr<TDensJob> job, const TGridSampling& s) {
    return std::make_unique<TCubeData>(std::move(job), lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], kPointsPerAng, false, s);
  }
};

TDoc& Doc() {
  static TDoc doc;
  return doc;
}

void SetRate(benchmark::State& state, double points) {
  state.counters["points"] = points;
  state.counters["points/s"] = benchmark::Counter(points * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

int ThreadsArg(benchmark::State& state) {
  const int t = static_cast<int>(state.range(0));
  return t > 0 ? t : AllThreads();
}

void BM_CubeData(benchmark::State& state) {
  TDoc& d = Doc();
  const int threads = ThreadsArg(state);
  double points = 0;
  for (auto _ : state) {
    auto grid = d.Grid(d.DensityJob(), TGridSampling{threads, {}});
    if (!grid->IsComplete()) state.SkipWithError("cancelled");
    points = static_cast<double>(grid->GetGrid().Count());
    benchmark::DoNotOptimize(grid->GetGrid().Points());
  }
  SetRate(state, points);
  state.counters["threads"] = threads;
}

void BM_BareEvaluator(benchmark::State& state) {
  TDoc& d = Doc();
  const int threads = ThreadsArg(state);
  // The lattice of the grid, in bohr.
  TPointGrid g;
  const double h = static_cast<double>(static_cast<float>(1.0 / kPointsPerAng)) / bench::kBohr;
  g.Origin = TCoords{d.lo[0] / bench::kBohr, d.lo[1] / bench::kBohr, d.lo[2] / bench::kBohr};
  g.StepI = TCoords{h, 0, 0};
  g.StepJ = TCoords{0, h, 0};
  g.StepK = TCoords{0, 0, h};
  g.NI = static_cast<int>(std::ceil((d.hi[0] - d.lo[0]) * kPointsPerAng)) + 1;
  g.NJ = static_cast<int>(std::ceil((d.hi[1] - d.lo[1]) * kPointsPerAng)) + 1;
  g.NK = static_cast<int>(std::ceil((d.hi[2] - d.lo[2]) * kPointsPerAng)) + 1;
  std::vector<double> rho(g.Count());
  for (auto _ : state) {
    auto ev = TOrbitalPointEvaluator::Density(*d.unit);
    ev->EvaluateGrid(g, rho.data(), threads);
    benchmark::DoNotOptimize(rho.data());
  }
  SetRate(state, static_cast<double>(g.Count()));
  state.counters["threads"] = threads;
}

void BM_CancelLatency(benchmark::State& state) {
  TDoc& d = Doc();
  const int threads = ThreadsArg(state);
  double worst = 0;
  for (auto _ : state) {
    std::chrono::steady_clock::time_point cancelAt;
    int reports = 0;
    TGridSampling s;
    s.Threads = threads;
    s.Progress = [&](double f) {
      if (f < 0.5 || reports++ > 0) return SetProgress(f);
      cancelAt = std::chrono::steady_clock::now();
      return false;
    };
    auto grid = d.Grid(d.DensityJob(), s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelAt).count();
    if (grid->IsComplete()) state.SkipWithError("not cancelled");
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["worst_ms"] = worst * 1e3;
  state.counters["threads"] = threads;
}

void BM_TenOrbitalGrids(benchmark::State& state) {
  TDoc& d = Doc();
  const bool oneSweep = state.range(0) != 0;
  auto term = std::make_unique<TDensObj>(&d.workMo);
  term->KindOfDens = TDensObj::kMolecularOrbitals;
  term->ParentMoUnit = d.unit;
  term->SquareOrbs = false;
  for (int k = kOccupied - 5; k < kOccupied + 5; ++k) term->ParentMOs->Add(d.unit->AlphaOrbitals()->Get(k));
  double points = 0;
  for (auto _ : state) {
    points = 0;
    if (oneSweep) {
      auto grids = TCubeDatas::CreateForMosJob(*term, d.lo[0], d.lo[1], d.lo[2], d.hi[0], d.hi[1], d.hi[2],
                                               kPointsPerAng, TGridSampling{AllThreads(), {}});
      for (int m = 0; m < grids->Count(); ++m) points += static_cast<double>(grids->Get(m)->GetGrid().Count());
      benchmark::DoNotOptimize(grids.get());
    } else {
      for (int m = 0; m < 10; ++m) {
        auto grid = d.Grid(TDensJob::CreateMoJob(&d.workMo, d.unit, term->ParentMOs->Get(m)),
                           TGridSampling{AllThreads(), {}});
        points += static_cast<double>(grid->GetGrid().Count());
        benchmark::DoNotOptimize(grid->GetGrid().Points());
      }
    }
  }
  SetRate(state, points);
  state.counters["threads"] = AllThreads();
}

// ---- Psi4 ---------------------------------------------------------------------------------------

// The naphthalene SCF of the other references, then cubeprop at every thread count named on the
// command line.
const std::string kPsi4Script = std::string(bench::kPsi4NaphthaleneScf) + R"(
psi4.set_options({"cubeprop_tasks": ["density"], "cubic_grid_spacing": [0.315, 0.315, 0.315],
                  "cubic_grid_overage": [6.61, 6.61, 6.61]})
for threads in sys.argv[1:]:
    psi4.set_num_threads(int(threads))
    best = 1e9
    for _ in range(3):
        t0 = time.perf_counter()
        psi4.cubeprop(wfn)
        best = min(best, time.perf_counter() - t0)
    with open("Dt.cube") as f:
        lines = [next(f) for _ in range(6)]
    print("POINTS", int(lines[3].split()[0]) * int(lines[4].split()[0]) * int(lines[5].split()[0]))
    print("BEST", threads, best)
)";

// Best seconds per thread count and the lattice size, from one Psi4 run (its SCF is not timed).
struct TPsi4Results {
  bool ok = false;
  double points = 0;
  std::map<int, double> best;
};

const TPsi4Results& Psi4Results() {
  static const TPsi4Results results = [] {
    namespace fs = std::filesystem;
    TPsi4Results r;
    const fs::path dir = fs::temp_directory_path() / ("zt_psi4_cube_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    { std::ofstream(dir / "cube.py") << kPsi4Script; }
    std::ostringstream args;
    for (int t : {1, 2, AllThreads()}) args << ' ' << t;
    const std::string cmd = "cd '" + dir.string() + "' && /usr/bin/python3 cube.py" + args.str() + " > out.txt 2>/dev/null";
    if (std::system(cmd.c_str()) == 0) {
      std::ifstream in(dir / "out.txt");
      std::string key;
      while (in >> key) {
        if (key == "POINTS") {
          in >> r.points;
        } else if (key == "BEST") {
          int t = 0;
          double s = 0;
          in >> t >> s;
          r.best[t] = s;
          r.ok = true;
        }
      }
    }
    fs::remove_all(dir);
    return r;
  }();
  return results;
}

void BM_Psi4Cubeprop(benchmark::State& state) {
  const int threads = ThreadsArg(state);
  const TPsi4Results& r = Psi4Results();
  if (!r.ok || !r.best.count(threads)) {
    state.SkipWithError("psi4 is not available to /usr/bin/python3");
    return;
  }
  for (auto _ : state) state.SetIterationTime(r.best.at(threads));
  SetRate(state, r.points);
  state.counters["threads"] = threads;
}

// 0: all the processors.
BENCHMARK(BM_CubeData)->Arg(1)->Arg(2)->Arg(0)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareEvaluator)->Arg(1)->Arg(2)->Arg(0)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Psi4Cubeprop)->Arg(1)->Arg(2)->Arg(0)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_CancelLatency)->Arg(1)->Arg(2)->Arg(0)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_TenOrbitalGrids)->Arg(1)->Arg(0)->ArgNames({"one_sweep"})->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
