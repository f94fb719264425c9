// Full load of a large NWChem output: atoms, basis, every final vector, energies, spectra.
//
// The output is made on this machine by `tools/run_nwchem_refs.sh --bench DIR` (a C170H342 chain
// in STO-3G: 1022 basis functions, all 1022 vectors printed; about 20 MB); it is not committed.
// Its path is taken from ZT_NWCHEM_BENCH_FILE, else /tmp/alkane_bench.out; without the file the
// benchmarks are skipped.  bytes_per_second is the load speed over the whole file, in wall time
// (the rows of the vectors are read by up to four threads).
//
// cclib's time on the same file, for comparison:
//   /usr/bin/python3 tools/gen_nwchem_refs.py --time /tmp/alkane_bench.out
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_nwchem_load --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "import/nwchem.h"
#include "import/nwchemload.h"
#include "orbitals/calculation.h"

namespace {

std::string BenchFile() {
  const char* env = std::getenv("ZT_NWCHEM_BENCH_FILE");
  return env ? env : "/tmp/alkane_bench.out";
}

bool Available(benchmark::State& state, const std::string& path) {
  if (std::filesystem::exists(path)) return true;
  state.SkipWithError(("no benchmark output " + path + " (tools/run_nwchem_refs.sh --bench DIR)").c_str());
  return false;
}

// What the import does: the loader, then the occupations and the main set.
void BM_NWChemFullLoad(benchmark::State& state) {
  const std::string path = BenchFile();
  if (!Available(state, path)) return;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  int orbitals = 0;
  for (auto _ : state) {
    auto unit = zt::TMoUnit::CreateEmpty();
    if (!zt::ReadNWChemFile(*unit, path, nullptr).IsOk()) {
      state.SkipWithError("the benchmark output did not load");
      return;
    }
    unit->SetKindActiveOrb(0);
    unit->BuildAfterKindSet();
    orbitals = unit->MoList()->FAlphaOrbitals->Count();
    zt::TMoUnit::ClearAndFree(std::move(unit));
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["orbitals"] = orbitals;
}
BENCHMARK(BM_NWChemFullLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The reading of the file and its line table alone (the floor of the load).
void BM_NWChemText(benchmark::State& state) {
  const std::string path = BenchFile();
  if (!Available(state, path)) return;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    auto text = zt::TNWChemText::FromFile(path);
    benchmark::DoNotOptimize(text->LineCount());
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_NWChemText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
