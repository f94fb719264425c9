// Values of all basis functions on a density grid, then one orbital as a dot product: the case
// that orbital pictures and isosurfaces use.
//
// Naphthalene, cc-pVDZ pure (180 functions), 80 x 80 x 80 points spaced 0.26 bohr (corners at
// ±10.27 bohr).  tools/psi4_cubeprop_bench.py times Psi4's cubeprop on the same grid.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_basis_values --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/basislibrary.h"
#include "basis/shellbasis.h"
#include "chem/atoms.h"
#include "chem/shells.h"
#include "naphthalene.h"

namespace {

using namespace zt;

constexpr int kN = 80;
constexpr double kStep = 0.26;
constexpr double kCorner = -10.27;

struct TCase {
  bench::Molecule molecule;
  TBasis* basis = nullptr;
  std::vector<double> orbital;
};

TCase MakeNaphthalene(bool screening) {
  TCase c;
  c.molecule = bench::Naphthalene(bench::kCcPvdz);
  c.basis = c.molecule.basis.get();
  c.basis->SetScreening(screening);
  c.basis->PrepareToCals(kOrderDefault);
  // a fixed orbital-like coefficient vector
  c.orbital.resize(c.basis->Size());
  for (size_t i = 0; i < c.orbital.size(); ++i) c.orbital[i] = std::sin(0.7 * i + 0.3) * 0.4;
  return c;
}

// One orbital on the whole grid.
void OrbitalOnGrid(TCase& c, std::vector<double>& grid) {
  grid.resize(static_cast<size_t>(kN) * kN * kN);
  TDoubleArray values(c.basis->Size());
  const double* coef = c.orbital.data();
  const int n = c.basis->Size();
  size_t g = 0;
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j)
      for (int k = 0; k < kN; ++k) {
        const TCoords p{kCorner + i * kStep, kCorner + j * kStep, kCorner + k * kStep};
        c.basis->CalcBasisValuesVector(p, nullptr, values);
        grid[g++] = DotProduct(coef, values.data(), n);
      }
}

void BM_OrbitalOnGrid(benchmark::State& state) {
  const bool screening = state.range(0) != 0;
  TCase c = MakeNaphthalene(screening);
  if (c.basis->Size() != 180) state.SkipWithError("naphthalene cc-pVDZ should have 180 functions");
  std::vector<double> grid;
  for (auto _ : state) {
    OrbitalOnGrid(c, grid);
    benchmark::DoNotOptimize(grid.data());
  }
  state.counters["functions"] = c.basis->Size();
  state.counters["exponents"] = c.basis->Evaluator().NumExponents();
}
BENCHMARK(BM_OrbitalOnGrid)->Arg(1)->Arg(0)->ArgNames({"screening"})->Unit(benchmark::kMillisecond)->Iterations(5);

// The screened grid against the full evaluation: the largest difference of the orbital values.
void BM_ScreenedAgainstFull(benchmark::State& state) {
  TCase screened = MakeNaphthalene(true);
  TCase full = MakeNaphthalene(false);
  double worst = 0, largest = 0;
  for (auto _ : state) {
    std::vector<double> a, b;
    OrbitalOnGrid(screened, a);
    OrbitalOnGrid(full, b);
    for (size_t i = 0; i < a.size(); ++i) {
      worst = std::max(worst, std::fabs(a[i] - b[i]));
      largest = std::max(largest, std::fabs(b[i]));
    }
  }
  state.counters["max_abs_diff"] = worst;
  state.counters["max_abs_value"] = largest;
}
BENCHMARK(BM_ScreenedAgainstFull)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
