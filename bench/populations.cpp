// Bond orders and valences (CalcBOVAL) of a large synthetic closed shell: N = 2000 basis
// functions on 200 atoms of 10 functions, N orthonormal orbitals (a product of Householder
// reflections, so the overlap is exactly the identity), N/2 of them doubly occupied.
//
//   BM_CalcBOVAL                    density, gross populations, D S, Mayer matrix, inter-atomic
//                                   sums and valences, with the overlap given
//   BM_CalcBOVAL_OverlapFromLCAO    the same, the overlap first recovered from the inverse of the
//                                   LCAO matrix (what a calculation without basis integrals does)
// Counters: blas (1 when the products ran through the BLAS library), peak_extra_N2 (the largest
// growth of the heap during the call, stored results included, in units of N^2 doubles).
//   BM_CalcBOVAL*_Numpy             the same steps in numpy on the same orbitals (numpy_ms)
// For the 2-core figures: OPENBLAS_NUM_THREADS=2 taskset -c 0,1 bench_populations
// For one thread on both sides: OPENBLAS_NUM_THREADS=1 bench_populations --benchmark_repetitions=3
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_populations --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/numpy_timing.h"
#include "numerics/blas.h"
#include "orbitals/calculation.h"

// ---- heap accounting (this program only) ----------------------------------------------------
namespace {
std::atomic<long long> gHeapNow{0}, gHeapPeak{0};
void Account(long long delta) {
  const long long now = gHeapNow.fetch_add(delta) + delta;
  long long peak = gHeapPeak.load();
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  Account(static_cast<long long>(malloc_usable_size(p)));
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  Account(-static_cast<long long>(malloc_usable_size(p)));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace zt;

constexpr int kN = 2000;
constexpr int kAtoms = 200;

std::unique_ptr<TMoUnit> Synthetic(bool withOverlap) {
  auto u = TMoUnit::CreateEmpty();
  const int per = kN / kAtoms;
  for (int a = 0; a < kAtoms; ++a) {
    auto atom = std::make_unique<TAtom>(1.5 * a, 0.0, 0.0, "C");
    atom->Charge = 6;
    atom->Number = a + 1;
    atom->FirstPosInOccLst = a * per;
    atom->LastPosInOccLst = a * per + per - 1;
    u->LstOfAtoms()->Add(std::move(atom));
  }
  u->LstOfAtoms()->SetSelfAsParentToAtoms();
  // C = H3 H2 H1, H = I - 2 v v^T / v^T v: dense and orthogonal.
  std::vector<std::vector<double>> c(kN, std::vector<double>(kN, 0.0));
  for (int i = 0; i < kN; ++i) c[i][i] = 1;
  for (int r = 0; r < 3; ++r) {
    std::vector<double> v(kN);
    double vv = 0;
    for (int i = 0; i < kN; ++i) {
      v[i] = std::sin(0.37 * i * (r + 1) + r) + 0.1 * std::cos(1.7 * i);
      vv += v[i] * v[i];
    }
    for (int k = 0; k < kN; ++k) {  // row k of C := row k of C times H
      double d = 0;
      for (int i = 0; i < kN; ++i) d += c[k][i] * v[i];
      const double f = 2 * d / vv;
      for (int i = 0; i < kN; ++i) c[k][i] -= f * v[i];
    }
  }
  auto mos = std::make_unique<TMOs>();
  for (int k = 0; k < kN; ++k) {
    auto mo = std::make_unique<TMO>();
    mo->OccList = c[k];
    mo->Energy = -20.0 + 0.01 * k;
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfBasisFunctions = kN;
  u->MoList()->NumberOfAlphaOccOrbitals = u->MoList()->NumberOfBetaOccOrbitals = kN / 2;
  u->SetName("synthetic.out");
  u->SetKindActiveOrb(0);
  u->BuildAfterKindSet();
  if (withOverlap) u->SetOverlapMatrix(TQMatrix::CreateIdenty(kN));
  return u;
}

void Run(benchmark::State& state, bool withOverlap) {
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto u = Synthetic(withOverlap);
    const long long base = gHeapNow.load();
    gHeapPeak.store(base);
    state.ResumeTiming();
    if (!u->CalcBOVAL()) state.SkipWithError("CalcBOVAL failed");
    state.PauseTiming();
    peak = std::max(peak, static_cast<double>(gHeapPeak.load() - base) / (8.0 * kN * kN));
    u.reset();
    state.ResumeTiming();
  }
  state.counters["blas"] = EnsureBlasLibrary() ? 1 : 0;
  state.counters["peak_extra_N2"] = peak;
  state.counters["N"] = kN;
}

// numpy on the same orbitals, the same steps: P = 2 C_occ^T C_occ, PS, the Mayer matrix
// PS o (PS)^T, the sums over atom pairs and the valences; with S given, or recovered first as
// Y^T Y with Y = inv(C^T).  The best wall time of three runs (/usr/bin/python3, Debian's numpy on
// the system BLAS) as a counter; skipped without numpy.
void Numpy(benchmark::State& state, bool withOverlap) {
  auto u = Synthetic(withOverlap);
  std::vector<std::string> body;
  if (withOverlap)
    body = {"s=np.identity(n)"};
  else
    body = {"y=np.linalg.inv(c.T)", "s=y.T @ y"};
  for (const char* line : {"o=c[:n//2]", "p=2*(o.T @ o)", "ps=p @ s", "q=np.diag(ps).copy()", "b=ps*ps.T",
                           "pairs=b.reshape(na, n//na, na, n//na).sum(axis=(1, 3))",
                           "intra=b.reshape(na, n//na, na, n//na)[np.arange(na), :, np.arange(na), :].sum(axis=2).ravel()",
                           "val=2*q-intra"})
    body.push_back(line);
  zt_bench::TimeNumpy(
      state, "bonds", kN, [&u](int k) { return u->MoList()->Get(k)->OccList.data(); },
      {"na=" + std::to_string(kAtoms), "c=m"}, body, 3);
}

void BM_CalcBOVAL(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_CalcBOVAL)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CalcBOVAL_OverlapFromLCAO(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_CalcBOVAL_OverlapFromLCAO)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_CalcBOVAL_Numpy(benchmark::State& state) { Numpy(state, true); }
BENCHMARK(BM_CalcBOVAL_Numpy)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CalcBOVAL_OverlapFromLCAO_Numpy(benchmark::State& state) { Numpy(state, false); }
BENCHMARK(BM_CalcBOVAL_OverlapFromLCAO_Numpy)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
