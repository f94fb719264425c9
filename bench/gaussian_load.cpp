// Full load of a large Gaussian output (1800 basis functions, all MO coefficients) through the
// Gaussian loader, and its parts.  The file is made by tools/gen_gaussian_bench.py and named by
// the environment variable ZT_GAUSSIAN_BENCH_FILE:
//
//   python3 tools/gen_gaussian_bench.py 200 > /tmp/zt_gaussian_bench.out
//   ZT_GAUSSIAN_BENCH_FILE=/tmp/zt_gaussian_bench.out build/bench/bench_gaussian_load
//
// cclib on the same file, for comparison:
//   time /usr/bin/python3 -c "import cclib; cclib.io.ccread('/tmp/zt_gaussian_bench.out')"
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_gaussian_load --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "import/gaussian.h"
#include "import/gaussianloader.h"
#include "orbitals/calculation.h"
#include "orbitals/orbitalsets.h"

namespace {

using namespace zt;

const char* BenchFile(benchmark::State& state, int64_t& size) {
  const char* path = std::getenv("ZT_GAUSSIAN_BENCH_FILE");
  struct stat st {};
  if (!path || ::stat(path, &st) != 0) {
    state.SkipWithError("set ZT_GAUSSIAN_BENCH_FILE to a file made by tools/gen_gaussian_bench.py");
    return nullptr;
  }
  size = static_cast<int64_t>(st.st_size);
  return path;
}

// The loader with what the import does after it (occupations, main set), as one read of a file.
void BM_GaussianFullLoad(benchmark::State& state) {
  int64_t size = 0;
  const char* path = BenchFile(state, size);
  if (!path) return;
  for (auto _ : state) {
    std::unique_ptr<TMoUnit> unit = TMoUnit::CreateEmpty();
    const TLoadResult r = ReadGaussianFile(*unit, path, nullptr);
    if (!r.IsOk()) {
      state.SkipWithError("the file did not load");
      break;
    }
    unit->BuildAfterKindSet();
    benchmark::DoNotOptimize(unit->MoList()->Count());
    TMoUnit::ClearAndFree(std::move(unit));
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_GaussianReadAtoms(benchmark::State& state) {
  int64_t size = 0;
  const char* path = BenchFile(state, size);
  if (!path) return;
  for (auto _ : state) {
    TAtoms atoms;
    int lineNum = 0;
    TGaussianReader::ReadAtoms(path, atoms, lineNum);
    benchmark::DoNotOptimize(atoms.Count());
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_GaussianReadBasis(benchmark::State& state) {
  int64_t size = 0;
  const char* path = BenchFile(state, size);
  if (!path) return;
  TAtoms atoms;
  int lineNum = 0;
  TGaussianReader::ReadAtoms(path, atoms, lineNum);
  for (auto _ : state) {
    auto basis = TGaussianReader::ReadBasis(path, atoms, lineNum);
    benchmark::DoNotOptimize(basis->Size());
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_GaussianReadMOs(benchmark::State& state) {
  int64_t size = 0;
  const char* path = BenchFile(state, size);
  if (!path) return;
  TAtoms atoms;
  int lineNum = 0;
  TGaussianReader::ReadAtoms(path, atoms, lineNum);
  for (auto _ : state) {
    auto set = TGaussianReader::ReadMOs(path, &atoms, nullptr, lineNum);
    benchmark::DoNotOptimize(set.get());
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_GaussianSpectraSearch(benchmark::State& state) {
  int64_t size = 0;
  const char* path = BenchFile(state, size);
  if (!path) return;
  for (auto _ : state) {
    int lineNum = 0;
    benchmark::DoNotOptimize(TGaussianReader::ReadCISSpectrum(path, lineNum).get());
    benchmark::DoNotOptimize(TGaussianReader::ReadEOMSpectrum(path).get());
  }
  state.SetBytesProcessed(state.iterations() * size);
}

}  // namespace

BENCHMARK(BM_GaussianFullLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianReadAtoms)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianReadBasis)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianReadMOs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianSpectraSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
