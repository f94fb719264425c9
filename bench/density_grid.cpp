// Total electron density on a grid: the inner loop of every density picture, plane and
// isosurface.
//
// Naphthalene, cc-pVDZ pure (180 functions), 34 doubly occupied orbitals (orthonormal in the
// basis's overlap metric: Loewdin orbitals), 80 x 80 x 80 points spaced 0.26 bohr (corners at +-10.27 bohr), the
// set-up of bench_basis_values.  Side by side:
//   BM_DensityGrid/threads:N      the grid evaluator (basis once per point, then dot products)
//   BM_DensityPointByPoint        the calculation's point function, one point after the other
//   BM_Psi4CubepropDensity        Psi4's cubeprop "density" task on the same grid with 2 threads
//                                 (it also writes the alpha, beta, total and spin cube files);
//                                 skipped when /usr/bin/python3 cannot import psi4
// Compare on an otherwise idle machine; pin to two cores with taskset -c 0,1 for the 2-core
// figures.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_density_grid --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "naphthalene_unit.h"
#include "orbitals/calculation.h"
#include "orbitals/pointvalues.h"
#include "psi4_script.h"

namespace {

using namespace zt;

constexpr int kN = 80;
constexpr double kStep = 0.26;
constexpr double kCorner = -10.27;
constexpr int kOccupied = 34;

TPointGrid Grid() {
  TPointGrid g;
  g.Origin = TCoords{kCorner, kCorner, kCorner};
  g.StepI = TCoords{kStep, 0, 0};
  g.StepJ = TCoords{0, kStep, 0};
  g.StepK = TCoords{0, 0, kStep};
  g.NI = g.NJ = g.NK = kN;
  return g;
}

void BM_DensityGrid(benchmark::State& state) {
  auto u = bench::NaphthaleneUnit(kOccupied);
  if (u->Basis()->Size() != 180) state.SkipWithError("naphthalene cc-pVDZ should have 180 functions");
  const int threads = static_cast<int>(state.range(0));
  const TPointGrid grid = Grid();
  std::vector<double> rho(grid.Count());
  for (auto _ : state) {
    auto ev = TOrbitalPointEvaluator::Density(*u);  // the preparation is part of every grid
    ev->EvaluateGrid(grid, rho.data(), threads);
    benchmark::DoNotOptimize(rho.data());
  }
  state.counters["points"] = static_cast<double>(grid.Count());
  state.counters["orbitals"] = kOccupied;
}
BENCHMARK(BM_DensityGrid)->Arg(1)->Arg(2)->Arg(4)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DensityPointByPoint(benchmark::State& state) {
  auto u = bench::NaphthaleneUnit(kOccupied);
  u->Basis()->PrepareToCals(u->GetAOsOrdering());
  const TPointGrid grid = Grid();
  std::vector<double> rho(grid.Count());
  for (auto _ : state) {
    for (size_t p = 0; p < grid.Count(); ++p) rho[p] = u->CalcDensInPoint(grid.Point(p), nullptr);
    benchmark::DoNotOptimize(rho.data());
  }
}
BENCHMARK(BM_DensityPointByPoint)->Unit(benchmark::kMillisecond)->Iterations(1);

// Psi4 on the same molecule, basis and grid.
const std::string kPsi4Script = std::string(bench::kPsi4NaphthaleneScf) + R"(
xyz = mol.geometry().np
over = [10.27 - max(abs(xyz[:, k])) for k in range(3)]
psi4.set_options({"cubeprop_tasks": ["density"], "cubic_grid_spacing": [0.26, 0.26, 0.26],
                  "cubic_grid_overage": over})
)" + bench::kPsi4CubepropBestOfThree;

void BM_Psi4CubepropDensity(benchmark::State& state) { bench::RunPsi4Script(state, kPsi4Script, "density"); }
BENCHMARK(BM_Psi4CubepropDensity)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
