// The MO composition report of a large synthetic closed shell: N = 1000 basis functions on 100
// atoms of 10 functions (s, s, p, p, s, s), a natural-orbital set of N orbitals (no energies,
// so no orbital cut: every orbital is reported), Mulliken shares per AO, threshold 0.05.
//
//   BM_CompositionReport_Mulliken   the whole report (one S·C product, then per orbital the
//                                   shares, the named rows, the sort and the formatting)
//   BM_CompositionReport_Simple     the same with simple shares (no product)
//   BM_SC_Product                   one S·C product of the same size through the BLAS binding
// Counters: blas (1 when the library was found), items (items printed in one report).
// For the 2-core figures: OPENBLAS_NUM_THREADS=2 taskset -c 0,1 bench_composition_report
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_composition_report --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/analysis/compositionreport.h"
#include "numerics/blas.h"
#include "numerics/qmatrix.h"
#include "orbitals/aofilter.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

namespace {

using namespace zt;

constexpr int kAtoms = 100;
constexpr int kPer = 10;
constexpr int kN = kAtoms * kPer;

struct TSynthetic {
  std::unique_ptr<TMoUnit> unit;
  TCustomOrbitalsSet* set = nullptr;
};

TSynthetic Synthetic() {
  TSynthetic s;
  s.unit = TMoUnit::CreateEmpty();
  TMoUnit& u = *s.unit;
  u.SetName("synthetic");
  const int codes[kPer] = {1, 1, 2, 3, 4, 2, 3, 4, 1, 1};
  for (int a = 0; a < kAtoms; ++a) {
    auto atom = std::make_unique<TAtom>(1.5 * a, 0.0, 0.0, "C");
    atom->Charge = 6;
    atom->Number = a + 1;
    for (int c : codes) atom->AOs.Add(1, c);
    atom->FirstPosInOccLst = a * kPer;
    atom->LastPosInOccLst = a * kPer + kPer - 1;
    atom->SetSelfAsParentToAOs();
    u.LstOfAtoms()->Add(std::move(atom));
  }
  u.LstOfAtoms()->SetSelfAsParentToAtoms();
  // A banded overlap with a unit diagonal (positive definite: strictly diagonally dominant).
  auto sm = std::make_unique<TQMatrix>(kN);
  for (int i = 0; i < kN; ++i)
    for (int j = std::max(0, i - 20); j < std::min(kN, i + 21); ++j)
      sm->RowData(i)[j] = i == j ? 1.0 : 0.02 * std::cos(0.3 * (i - j));
  u.SetOverlapMatrix(std::move(sm));
  // Dense orbitals: smooth functions of the position, different per orbital.
  auto set = NewObj<TNaturalOrbitalsSet>();
  set->Name = "Natural orbitals";
  set->Atoms = u.LstOfAtoms();
  for (int k = 0; k < kN; ++k) {
    auto orb = set->CreateChildOrb(kN);
    double norm = 0;
    for (int i = 0; i < kN; ++i) {
      const double c = (0.5 + std::sin(0.013 * (k + 1) * (i + 1))) * (std::exp(-std::fabs(i - k) / 4.0) + 0.01);
      orb->OccList[static_cast<size_t>(i)] = c;
      norm += c * c;
    }
    for (double& c : orb->OccList) c /= std::sqrt(norm);
    orb->OccupationNum = 2.0 * (kN - k) / kN;
    set->AddOrb(std::move(orb), 1);
  }
  s.set = set.get();
  u.CustomOrbitalsSets()->Add(std::move(set));
  return s;
}

void Run(benchmark::State& state, int type) {
  TSynthetic s = Synthetic();
  TAOFilter filter;
  TCompositionCuts cuts;  // threshold "0.05"; the set has no energies, so no orbital cut
  long long items = 0;
  for (auto _ : state) {
    auto lines = compositionReport(*s.unit, s.set, 1, type, 0, filter, cuts, [](int, int) { return false; });
    if (!lines) state.SkipWithError("stopped");
    items = 0;
    for (const std::string& l : *lines)
      for (size_t p = l.find(" ("); p != std::string::npos; p = l.find(" (", p + 1)) ++items;
    benchmark::DoNotOptimize(lines);
  }
  state.counters["blas"] = EnsureBlasLibrary() ? 1 : 0;
  state.counters["items"] = static_cast<double>(items);
  state.counters["N"] = kN;
}

void BM_CompositionReport_Mulliken(benchmark::State& state) { Run(state, 1); }
BENCHMARK(BM_CompositionReport_Mulliken)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompositionReport_Simple(benchmark::State& state) { Run(state, 0); }
BENCHMARK(BM_CompositionReport_Simple)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SC_Product(benchmark::State& state) {
  std::vector<double> a(static_cast<size_t>(kN) * kN), b(a.size()), c(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = std::cos(0.001 * static_cast<double>(i));
    b[i] = std::sin(0.002 * static_cast<double>(i));
  }
  if (!EnsureBlasLibrary()) {
    state.SkipWithError("no BLAS library");
    return;
  }
  for (auto _ : state) {
    RowMajorDgemm(a.data(), b.data(), c.data(), kN, kN, kN);
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["N"] = kN;
}
BENCHMARK(BM_SC_Product)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
