// Speed of the even-tempered search: GenBest fitting seven primitives to a seven-function
// even-tempered contraction, on one thread and on the processor's threads (argument 0).
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_gaussfit --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cmath>

#include "basis/gaussfit.h"

namespace {

void BM_GenBest(benchmark::State& state) {
  zt::TDoubleList e, c;
  for (int k = 0; k < 7; ++k) {
    e.Add(0.04 * std::pow(2.7, k));
    c.Add(1.0 / (1 + k));
  }
  const int before = zt::TBasisGenerator::GetSearchThreads();
  zt::TBasisGenerator::SetSearchThreads(static_cast<int>(state.range(0)));
  double d = 0;
  for (auto _ : state) {
    auto f = zt::TBasisGenerator::GenBest(e, c, 0, 0, 1e7);
    d = f->Dispers;
    benchmark::DoNotOptimize(f);
  }
  zt::TBasisGenerator::SetSearchThreads(before);
  state.counters["dispersion"] = d;
}
BENCHMARK(BM_GenBest)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
