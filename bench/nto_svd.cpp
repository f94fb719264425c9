// Natural transition orbitals of one state with 100 occupied x 900 virtual orbitals (1000 basis
// functions, every amplitude set): the decomposition of the amplitude matrix plus the two
// transforms to basis functions, beside LAPACK's bare dgesdd of the same 100 x 900 matrix.
// Both skip when the BLAS library carries no LAPACK.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_nto_svd --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "numerics/lapack.h"
#include "orbitals/amplitudes.h"
#include "orbitals/ntos.h"
#include "orbitals/orbitalsets.h"

namespace {

constexpr int kOcc = 100, kVirt = 900, kBasis = 1000;

double Next(unsigned& x) {
  x = x * 1664525u + 1013904223u;
  return ((x >> 8) % 20001) / 10000.0 - 1.0;
}

struct TCase {
  std::unique_ptr<zt::TMOsSet> set;
  std::unique_ptr<zt::TCISWaveFunction> wf;
  std::vector<double> t;  // the 100 x 900 amplitude block, row-major
};

TCase& Case() {
  static TCase c = [] {
    TCase r;
    unsigned x = 7;
    auto mos = std::make_unique<zt::TMOs>();
    for (int k = 0; k < kOcc + kVirt; ++k) {
      auto mo = std::make_unique<zt::TMO>(kBasis);
      for (double& v : mo->OccList) v = Next(x);
      mo->OccupationNum = k < kOcc ? 2.0 : 0.0;
      mos->AddOrb(std::move(mo));
    }
    r.set = std::make_unique<zt::TMOsSet>();
    zt::TCustomOrbitals* l = mos.release();
    r.set->SetLists(l, l);
    r.wf = zt::NewObj<zt::TCISWaveFunction>();
    zt::TExAmplitudesVector* v = r.wf->ExAmplitudesVectors->GetOrAddInNilWithTitle(1, "XX");
    r.t.resize(static_cast<size_t>(kOcc) * kVirt);
    for (int i = 0; i < kOcc; ++i)
      for (int a = 0; a < kVirt; ++a) {
        const double c = Next(x) / 300.0;
        r.t[static_cast<size_t>(i) * kVirt + a] = c;
        v->Add({i + 1}, {kOcc + a + 1}, {0}, {0}, c);
      }
    return r;
  }();
  return c;
}

void BM_NTOs(benchmark::State& state) {
  if (!zt::LapackEntries().dgesdd) {
    state.SkipWithError("no LAPACK in the BLAS library");
    return;
  }
  TCase& c = Case();
  for (auto _ : state) {
    c.wf->FNTOs.reset();
    c.wf->TriedToCalcNTOs = false;
    benchmark::DoNotOptimize(c.wf->CalcNTOs(*c.set, 1.0));
  }
}
BENCHMARK(BM_NTOs)->Unit(benchmark::kMillisecond);

void BM_BareDgesdd(benchmark::State& state) {
  const zt::TDgesddFn gesdd = zt::LapackEntries().dgesdd;
  if (!gesdd) {
    state.SkipWithError("no LAPACK in the BLAS library");
    return;
  }
  TCase& c = Case();
  const int m = kVirt, n = kOcc, k = kOcc;  // column-major 900 x 100: the transpose of the block
  std::vector<double> a, s(k), u(static_cast<size_t>(m) * k), vt(static_cast<size_t>(k) * n);
  std::vector<int> iwork(static_cast<size_t>(8) * k);
  const char jobz = 'S';
  int info = 0, lwork = -1;
  double query = 0;
  a = c.t;
  gesdd(&jobz, &m, &n, a.data(), &m, s.data(), u.data(), &m, vt.data(), &k, &query, &lwork, iwork.data(), &info, 1);
  lwork = static_cast<int>(query);
  std::vector<double> work(static_cast<size_t>(lwork));
  for (auto _ : state) {
    a = c.t;
    gesdd(&jobz, &m, &n, a.data(), &m, s.data(), u.data(), &m, vt.data(), &k, work.data(), &lwork, iwork.data(), &info,
          1);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_BareDgesdd)->Unit(benchmark::kMillisecond);

}  // namespace
