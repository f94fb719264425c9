// Inversion, symmetric eigenproblems and SVDs of the square matrix, beside LAPACK on OpenBLAS
// called directly: dgetrf+dgetri, dsyevd, dgesvd and dgesdd.
//
// Run with OPENBLAS_NUM_THREADS=1 for single-thread figures (the machine is often shared).
//
// GetInverted and EigenSymmetric run the program's own code (extended-precision LU with
// column solves, Householder + QL).  Eigen1Symm and SVD go through LAPACK when the BLAS
// library carries it ("Lapack") and through the linear-algebra dependency otherwise ("Alglib").
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_dense_linalg --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "bench/numpy_timing.h"
#include "numerics/lapack.h"
#include "numerics/qmatrix.h"
#include "numerics/qmatrix_linalg.h"
#include "tests/numerics/numerics_test_util.h"

namespace {

using namespace zt;

std::unique_ptr<TQMatrix> RandomMatrix(int n, unsigned seed, double diag) {
  return zt_test::RandomQMatrix<std::mt19937>(n, seed, diag);
}

std::unique_ptr<TQMatrix> RandomSymmetric(int n, unsigned seed) {
  auto m = RandomMatrix(n, seed, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) m->SetItem(j, i, m->GetItem(i, j));
  return m;
}

std::vector<double> ColumnMajor(const TQMatrix& m) {
  const int n = m.Size();
  std::vector<double> a(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[static_cast<size_t>(j) * n + i] = m.GetItem(i, j);
  return a;
}

void* OpenBlas() {
  static void* lib = dlopen("libopenblas.so.0", RTLD_NOW | RTLD_LOCAL);
  return lib;
}

template <class Fn>
Fn OpenBlasEntry(const char* name) {
  return OpenBlas() ? reinterpret_cast<Fn>(dlsym(OpenBlas(), name)) : nullptr;
}

// Runs the benchmark with the given LAPACK entries in force (empty: the dependency's path).
struct TPathGuard {
  explicit TPathGuard(std::optional<TLapackEntries> e) { SetLapackEntries(e); }
  ~TPathGuard() { SetLapackEntries(std::nullopt); }
};

std::optional<TLapackEntries> OpenBlasLapack() {
  if (!OpenBlas()) return std::nullopt;
  TLapackEntries e = LapackEntriesFromHandle(OpenBlas());
  if (!e.dsyevd || !e.dgesdd) return std::nullopt;
  return e;
}

// The same; a benchmark without them is skipped.
std::optional<TLapackEntries> OpenBlasLapackOrSkip(benchmark::State& state) {
  std::optional<TLapackEntries> e = OpenBlasLapack();
  if (!e) state.SkipWithError("no LAPACK in the BLAS library");
  return e;
}

// ---- inverse ----

void BM_GetInverted_Kit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto m = RandomMatrix(n, 1, 4.0);
  for (auto _ : state) benchmark::DoNotOptimize(GetInverted(*m, false));
}

// The overlap matrix recovered from MO coefficients: the inverse, then half of Y^T Y.
void BM_GetOverlapMatrix(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto m = RandomMatrix(n, 1, 4.0);
  for (auto _ : state) benchmark::DoNotOptimize(GetOverlapMatrix(*m));
}

// The same on the extended-precision path (what every size took before LAPACK served it, and
// what runs without a BLAS library).
void BM_GetOverlapMatrix_Kit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto m = RandomMatrix(n, 1, 4.0);
  TPathGuard guard(TLapackEntries{});
  for (auto _ : state) benchmark::DoNotOptimize(GetOverlapMatrix(*m));
}

void BM_Inverse_LapackDgetrfDgetri(benchmark::State& state) {
  using Getrf = void (*)(const int*, const int*, double*, const int*, int*, int*);
  using Getri = void (*)(const int*, double*, const int*, const int*, double*, const int*, int*);
  auto getrf = OpenBlasEntry<Getrf>("dgetrf_");
  auto getri = OpenBlasEntry<Getri>("dgetri_");
  if (!getrf || !getri) {
    state.SkipWithError("libopenblas.so.0 not found");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  auto m = RandomMatrix(n, 1, 4.0);
  const std::vector<double> a0 = ColumnMajor(*m);
  std::vector<int> ipiv(n);
  int lwork = 64 * n, info = 0;
  std::vector<double> work(lwork);
  for (auto _ : state) {
    std::vector<double> a = a0;
    getrf(&n, &n, a.data(), &n, ipiv.data(), &info);
    getri(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
    benchmark::DoNotOptimize(a.data());
  }
}

// The overlap as numpy computes it from the same matrix: Y = inv(M^T), S = Y^T Y (numpy's
// matmul sees the transposed pair and calls dsyrk), in /usr/bin/python3 with Debian's numpy on
// the system BLAS.  The best of five runs, reported as a counter; skipped without numpy.  For one
// thread on both sides:
//   OPENBLAS_NUM_THREADS=1 bench_dense_linalg --benchmark_filter='Overlap.*/2000' --benchmark_repetitions=3
void BM_Overlap_Numpy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto m = RandomMatrix(n, 1, 4.0);
  zt_bench::TimeNumpy(state, "overlap", n, [&m](int i) { return m->RowData(i); }, {}, {"y=np.linalg.inv(m.T)", "s=y.T @ y"}, 5);
}

// ---- symmetric eigenproblem ----

void BM_EigenSymmetric_HouseholderQL(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto m = RandomSymmetric(n, 2);
  std::unique_ptr<TQMatrix> v;
  std::unique_ptr<TOneDList> w;
  for (auto _ : state) benchmark::DoNotOptimize(EigenSymmetric(*m, v, w, false));
}

void BM_Eigen1Symm_Lapack(benchmark::State& state) {
  const auto e = OpenBlasLapackOrSkip(state);
  if (!e) return;
  TPathGuard guard(e);
  const int n = static_cast<int>(state.range(0));
  auto m = RandomSymmetric(n, 2);
  std::unique_ptr<TQMatrix> v;
  std::unique_ptr<TOneDList> w;
  for (auto _ : state) benchmark::DoNotOptimize(Eigen1Symm(*m, v, w));
}

void BM_Eigen1Symm_Alglib(benchmark::State& state) {
  TPathGuard guard(TLapackEntries{});
  const int n = static_cast<int>(state.range(0));
  auto m = RandomSymmetric(n, 2);
  std::unique_ptr<TQMatrix> v;
  std::unique_ptr<TOneDList> w;
  for (auto _ : state) benchmark::DoNotOptimize(Eigen1Symm(*m, v, w));
}

void BM_Eigen_LapackDsyevd(benchmark::State& state) {
  const auto e = OpenBlasLapackOrSkip(state);
  if (!e) return;
  const int n = static_cast<int>(state.range(0));
  auto m = RandomSymmetric(n, 2);
  const std::vector<double> a0 = ColumnMajor(*m);
  std::vector<double> w(n);
  int lwork = -1, liwork = -1, info = 0, iwq = 0;
  double wq = 0;
  std::vector<double> a = a0;
  e->dsyevd("V", "U", &n, a.data(), &n, w.data(), &wq, &lwork, &iwq, &liwork, &info, 1, 1);
  lwork = static_cast<int>(wq);
  liwork = iwq;
  std::vector<double> work(lwork);
  std::vector<int> iwork(liwork);
  for (auto _ : state) {
    a = a0;
    e->dsyevd("V", "U", &n, a.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork, &info, 1, 1);
    benchmark::DoNotOptimize(a.data());
  }
}

// ---- SVD ----

void BM_SVD_Lapack(benchmark::State& state) {
  const auto e = OpenBlasLapackOrSkip(state);
  if (!e) return;
  TPathGuard guard(e);
  const int n = static_cast<int>(state.range(0));
  auto m = RandomMatrix(n, 3, 0.0);
  std::unique_ptr<TQMatrix> u, v;
  std::unique_ptr<TOneDList> w;
  for (auto _ : state) benchmark::DoNotOptimize(SVD(*m, u, v, w));
}

void BM_SVD_Alglib(benchmark::State& state) {
  TPathGuard guard(TLapackEntries{});
  const int n = static_cast<int>(state.range(0));
  auto m = RandomMatrix(n, 3, 0.0);
  std::unique_ptr<TQMatrix> u, v;
  std::unique_ptr<TOneDList> w;
  for (auto _ : state) benchmark::DoNotOptimize(SVD(*m, u, v, w));
}

void BM_SVD1_Kit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto m = RandomMatrix(n, 3, 0.0);
  std::unique_ptr<TQMatrix> u, v;
  std::unique_ptr<TOneDList> w;
  for (auto _ : state) benchmark::DoNotOptimize(SVD1(*m, u, v, w));
}

// dgesdd with its input copy, outputs and workspace allocated per call, as any caller that
// returns new matrices must: on a machine where first-touch page faults are costly this is
// the fair reference for the SVD path.
void BM_Svd_LapackDgesddFreshBuffers(benchmark::State& state) {
  const auto e = OpenBlasLapackOrSkip(state);
  if (!e) return;
  const int n = static_cast<int>(state.range(0));
  auto m = RandomMatrix(n, 3, 0.0);
  const std::vector<double> a0 = ColumnMajor(*m);
  for (auto _ : state) {
    const size_t nn = static_cast<size_t>(n) * n;
    std::unique_ptr<double[]> a(new double[nn]), u(new double[nn]), vt(new double[nn]);
    std::copy(a0.begin(), a0.end(), a.get());
    std::vector<double> s(n);
    std::vector<int> iwork(8 * n);
    int lwork = -1, info = 0;
    double wq = 0;
    e->dgesdd("A", &n, &n, a.get(), &n, s.data(), u.get(), &n, vt.get(), &n, &wq, &lwork, iwork.data(), &info, 1);
    lwork = static_cast<int>(wq);
    std::unique_ptr<double[]> work(new double[lwork]);
    e->dgesdd("A", &n, &n, a.get(), &n, s.data(), u.get(), &n, vt.get(), &n, work.get(), &lwork, iwork.data(), &info,
              1);
    benchmark::DoNotOptimize(u.get());
  }
}

template <bool DivideAndConquer>
void BM_Svd_LapackDirect(benchmark::State& state) {
  using Gesvd = void (*)(const char*, const char*, const int*, const int*, double*, const int*, double*, double*,
                         const int*, double*, const int*, double*, const int*, int*, size_t, size_t);
  const auto e = OpenBlasLapack();
  auto gesvd = OpenBlasEntry<Gesvd>("dgesvd_");
  if (!e || !gesvd) {
    state.SkipWithError("no LAPACK in the BLAS library");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  auto m = RandomMatrix(n, 3, 0.0);
  const std::vector<double> a0 = ColumnMajor(*m);
  std::vector<double> a = a0, s(n), u(static_cast<size_t>(n) * n), vt(static_cast<size_t>(n) * n);
  std::vector<int> iwork(8 * n);
  int lwork = -1, info = 0;
  double wq = 0;
  if (DivideAndConquer) {
    e->dgesdd("A", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, &wq, &lwork, iwork.data(), &info, 1);
  } else {
    gesvd("A", "A", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, &wq, &lwork, &info, 1, 1);
  }
  lwork = static_cast<int>(wq);
  std::vector<double> work(lwork);
  for (auto _ : state) {
    a = a0;
    if (DivideAndConquer) {
      e->dgesdd("A", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, work.data(), &lwork, iwork.data(),
                &info, 1);
    } else {
      gesvd("A", "A", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, work.data(), &lwork, &info, 1, 1);
    }
    benchmark::DoNotOptimize(u.data());
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
// The slow fallbacks: 200 and 500 here, 1000 once (registered separately below).
void SizesSlow(benchmark::internal::Benchmark* b) {
  b->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
}
void SizeSlow1000(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_GetInverted_Kit)->Apply(Sizes);
BENCHMARK(BM_Inverse_LapackDgetrfDgetri)->Apply(Sizes);
BENCHMARK(BM_GetOverlapMatrix)->Apply(Sizes)->Arg(2000);
BENCHMARK(BM_GetOverlapMatrix_Kit)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Overlap_Numpy)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenSymmetric_HouseholderQL)->Apply(Sizes);
BENCHMARK(BM_Eigen1Symm_Lapack)->Apply(Sizes);
BENCHMARK(BM_Eigen1Symm_Alglib)->Apply(SizesSlow);
BENCHMARK(BM_Eigen1Symm_Alglib)->Apply(SizeSlow1000);
BENCHMARK(BM_Eigen_LapackDsyevd)->Apply(Sizes);
BENCHMARK(BM_SVD_Lapack)->Apply(Sizes);
BENCHMARK(BM_SVD_Alglib)->Apply(SizesSlow);
BENCHMARK(BM_SVD_Alglib)->Apply(SizeSlow1000);
BENCHMARK(BM_SVD1_Kit)->Apply(SizesSlow);
BENCHMARK(BM_SVD1_Kit)->Apply(SizeSlow1000);
BENCHMARK_TEMPLATE(BM_Svd_LapackDirect, true)->Name("BM_Svd_LapackDgesdd")->Apply(Sizes);
BENCHMARK(BM_Svd_LapackDgesddFreshBuffers)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Svd_LapackDirect, false)->Name("BM_Svd_LapackDgesvd")->Apply(Sizes);
