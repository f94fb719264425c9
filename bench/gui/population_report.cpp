// The population report and the bond table of a large synthetic open shell, from matrices the
// calculation already holds: N = 2000 basis functions on 300 atoms (100 atoms s, s, p, p and 200
// atoms s, s, p, s), two electrons fewer in beta (restricted open shell), three fragments.
//
//   BM_PopulationReport   AOs + Shells + Atoms + Fragments, four columns (the AO structure built,
//                         every line formatted); the per-function lists are given
//   BM_BondTable_All      "All bonds": 44850 pairs, block sums of the Mulliken and Mayer matrices,
//                         distances, every line formatted
//   BM_MayerSweep         one plain pass over the N x N Mayer matrix (the floor of any table
//                         that reads every element once)
// Counters: lines (lines of one report or table).
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_population_report --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/analysis/bondtable.h"
#include "app/analysis/populationreport.h"
#include "numerics/onedlist.h"
#include "numerics/qmatrix.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

namespace {

using namespace zt;

constexpr int kAtoms = 300;

struct TSynthetic {
  std::unique_ptr<TMoUnit> unit;
  TPopulationLists lists;
  int n = 0;
};

double Noise(int i, int j) { return std::sin(0.37 * i + 1.13 * j) * 0.01; }

std::unique_ptr<TQMatrix> Symmetric(int n, double diagonal) {
  auto m = std::make_unique<TQMatrix>(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) (*m)(i, j) = (*m)(j, i) = i == j ? diagonal : Noise(i, j);
  return m;
}

TSynthetic& Synthetic() {
  static TSynthetic s = [] {
    TSynthetic r;
    r.unit = TMoUnit::CreateEmpty();
    TMoUnit& u = *r.unit;
    u.SoftWareName = "GAMESS";
    TAtoms* atoms = u.LstOfAtoms();
    int pos = 0;
    for (int a = 0; a < kAtoms; ++a) {
      auto atom = std::make_unique<TAtom>(0.9 * (a % 10), 1.1 * ((a / 10) % 10), 1.3 * (a / 100), a % 3 ? "C" : "H");
      atom->Number = a + 1;
      const std::vector<int> codes =
          a < 100 ? std::vector<int>{1, 1, 2, 3, 4, 2, 3, 4} : std::vector<int>{1, 1, 2, 3, 4, 1};
      for (int c : codes) atom->AOs.Add(1, c);
      atom->FirstPosInOccLst = pos;
      atom->LastPosInOccLst = pos + static_cast<int>(codes.size()) - 1;
      pos += static_cast<int>(codes.size());
      atom->SetSelfAsParentToAOs();
      atoms->Add(std::move(atom));
    }
    atoms->SetSelfAsParentToAtoms();
    r.n = pos;
    u.MoList()->NumberOfBasisFunctions = pos;
    u.MoList()->NumberOfAlphaOccOrbitals = 401;
    u.MoList()->NumberOfBetaOccOrbitals = 399;
    u.SetName("synthetic");
    // What the analyses would have left behind.
    u.SetOverlapMatrix(Symmetric(pos, 1.0));
    u.SetMullikenMatrix(Symmetric(pos, 0.4));
    u.SetMayerMatrix(Symmetric(pos, 0.0));
    u.SetInterAtomicDSDS(Symmetric(kAtoms, 0.5));
    auto full = std::make_unique<TOneDList>(pos);
    auto bond = std::make_unique<TOneDList>(pos);
    for (int k = 0; k < pos; ++k) {
      (*full)[k] = 0.8 + Noise(k, 1);
      (*bond)[k] = 0.7 + Noise(k, 2);
    }
    u.SetFullValList(std::move(full));
    u.SetBondValList(std::move(bond));
    for (int g = 0; g < 3; ++g) {
      TIntegerList l;
      for (int a = g * 50; a < g * 50 + 40; ++a) l.Add(a);
      auto group = std::make_unique<TGroupOfAtoms>(atoms, l);
      group->Name = "Frag" + std::to_string(g + 1);
      u.AtomsGroups()->Add(std::move(group));
    }
    r.lists.Alpha.resize(static_cast<size_t>(pos));
    r.lists.Beta.resize(static_cast<size_t>(pos));
    r.lists.Both.resize(static_cast<size_t>(pos));
    r.lists.Spin.resize(static_cast<size_t>(pos));
    for (int k = 0; k < pos; ++k) {
      const size_t i = static_cast<size_t>(k);
      r.lists.Alpha[i] = 0.4 + Noise(k, 3);
      r.lists.Beta[i] = 0.39 + Noise(k, 4);
      r.lists.Both[i] = r.lists.Alpha[i] + r.lists.Beta[i];
      r.lists.Spin[i] = r.lists.Alpha[i] - r.lists.Beta[i];
    }
    return r;
  }();
  return s;
}

void BM_PopulationReport(benchmark::State& state) {
  TSynthetic& s = Synthetic();
  TPopulationOptions o;
  o.AOs = o.Shells = o.Atoms = o.Fragments = true;
  size_t lines = 0;
  for (auto _ : state) {
    TPopulationReport r = populationReport(*s.unit, s.lists, o, {});
    lines = r.Lines.size();
    benchmark::DoNotOptimize(r.Lines.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PopulationReport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BondTable_All(benchmark::State& state) {
  TSynthetic& s = Synthetic();
  size_t lines = 0;
  for (auto _ : state) {
    auto t = bondTable(*s.unit, false, {});
    lines = t ? t->size() : 0;
    benchmark::DoNotOptimize(t);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_BondTable_All)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MayerSweep(benchmark::State& state) {
  TSynthetic& s = Synthetic();
  const TQMatrix& m = *s.unit->MayerMatrix();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < m.Size(); ++i) {
      const double* row = m.RowData(i);
      for (int j = 0; j < m.Size(); ++j) sum += row[j];
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MayerSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
