// Square products through the linear-algebra library, the optional BLAS binding and plain
// loops, beside OpenBLAS called directly; and the congruence transform C^T M C.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_matrix_mult --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <random>

#include "numerics/blas.h"
#include "numerics/qmatrix.h"
#include "numerics/recmatrix.h"
#include "tests/numerics/numerics_test_util.h"

namespace {

using namespace zt;

std::unique_ptr<TQMatrix> RandomMatrix(int n, unsigned seed) { return zt_test::RandomQMatrix<std::mt19937>(n, seed); }

void SetFlops(benchmark::State& state, int n) {
  state.counters["GFLOPS"] =
      benchmark::Counter(2.0 * n * n * n * static_cast<double>(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}

// TQMatrix::Mult: copies into the library's arrays, rmatrixgemm, copies back.
void BM_Mult_Alglib(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto a = RandomMatrix(n, 1), b = RandomMatrix(n, 2);
  for (auto _ : state) benchmark::DoNotOptimize(TQMatrix::Mult(a.get(), b.get()));
  SetFlops(state, n);
}

// TRecMatrix::MultRecAB_MKL: the run-time BLAS binding (row-major dgemm).
void BM_Mult_BlasBinding(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  if (!EnsureBlasLibrary()) {
    state.SkipWithError("no BLAS library");
    return;
  }
  auto qa = RandomMatrix(n, 1), qb = RandomMatrix(n, 2);
  TRecMatrix a(*qa, n, n), b(*qb, n, n);
  for (auto _ : state) benchmark::DoNotOptimize(TRecMatrix::MultRecAB_MKL(a, b));
  SetFlops(state, n);
}

// OpenBLAS's own cblas_dgemm, called directly on the same row-major arrays.
void BM_Mult_OpenBlasDirect(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  using Fn = void (*)(int, int, int, int, int, int, double, const double*, int, const double*, int, double, double*,
                      int);
  static void* lib = dlopen("libopenblas.so.0", RTLD_NOW | RTLD_LOCAL);
  Fn gemm = lib ? reinterpret_cast<Fn>(dlsym(lib, "cblas_dgemm")) : nullptr;
  if (!gemm) {
    state.SkipWithError("libopenblas.so.0 not found");
    return;
  }
  auto qa = RandomMatrix(n, 1), qb = RandomMatrix(n, 2);
  TRecMatrix a(*qa, n, n), b(*qb, n, n);
  for (auto _ : state) {
    TRealArray c(static_cast<size_t>(n) * n);  // the binding allocates its result too
    gemm(101, 111, 111, n, n, n, 1.0, a.Data().data(), n, b.Data().data(), n, 0.0, c.data(), n);
    benchmark::DoNotOptimize(c.data());
  }
  SetFlops(state, n);
}

// The plain loop of the program (MultDifSize: i-k-j order over the shared rows).
void BM_Mult_PlainLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto a = RandomMatrix(n, 1), b = RandomMatrix(n, 2);
  for (auto _ : state) benchmark::DoNotOptimize(TQMatrix::MultDifSize(*a, *b));
  SetFlops(state, n);
}

// The textbook i-j-k triple loop with an inner dot product.
void BM_Mult_NaiveIJK(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto a = RandomMatrix(n, 1), b = RandomMatrix(n, 2);
  for (auto _ : state) {
    TQMatrix c(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0;
        for (int k = 0; k < n; ++k) s += a->GetItem(i, k) * b->GetItem(k, j);
        c.SetItem(i, j, s);
      }
    benchmark::DoNotOptimize(c.RowData(0));
  }
  SetFlops(state, n);
}

void BM_GetOrtogTransformed(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto m = RandomMatrix(n, 3), c = RandomMatrix(n, 4);
  for (auto _ : state) benchmark::DoNotOptimize(m->GetOrtogTransformed(*c));
  state.counters["GFLOPS"] = benchmark::Counter(4.0 * n * n * n * static_cast<double>(state.iterations()) / 1e9,
                                                benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Mult_Alglib)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mult_BlasBinding)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mult_OpenBlasDirect)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mult_PlainLoop)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mult_NaiveIJK)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetOrtogTransformed)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
