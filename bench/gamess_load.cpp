// Full load of GAMESS outputs through the GAMESS loader (atoms, orbitals, basis, energy, excited
// states), in MB/s of the file, beside cclib's time on the same files.
//
// Files: the largest real fixture, CdtetraM1B3LYP.log (ZT_FIXTURES_DIR or
// /work/shared/fixtures), and the synthetic 1050-function output written by
// tools/gen_gamess_synthetic.py (ZT_GAMESS_SYNTHETIC, else
// $XDG_CACHE_HOME/zentoralis/gamess_synthetic.out).  A missing file skips its benchmark.
// cclib's figures (best of three ccread calls, measured by that script on the same machine) are
// read from tests/data/import/gamess/cclib_timing.txt (ZT_GAMESS_CCLIB_TIMING to override) and
// shown as the counters cclib_MBps and speedup.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_gamess_load --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/messages.h"
#include "load_bench_util.h"
#include "import/gamess.h"
#include "import/gamessload.h"
#include "orbitals/calculation.h"

namespace {

using namespace zt;
using namespace zt_bench;

std::string CdPath() {
  return Env("ZT_FIXTURES_DIR", "/work/shared/fixtures") + "/gamess/CdtetraM1B3LYP.log";
}

std::string SyntheticPath() { return Env("ZT_GAMESS_SYNTHETIC", CachePath("gamess_synthetic.out")); }

// cclib's MB/s per file name, from the committed timing file.
std::map<std::string, double> CclibMBps() {
  return ReadCclibMBps(Env("ZT_GAMESS_CCLIB_TIMING", TestDataDir() + "/import/gamess/cclib_timing.txt"));
}

void LoadBench(benchmark::State& state, const std::string& path) {
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("missing " + path).c_str());
    return;
  }
  TQuietMessages quiet;
  IMessageHook* prev = SetMessageHook(&quiet);
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    auto unit = TMoUnit::CreateEmpty();
    const bool ok = ReadGamessFile(*unit, path, nullptr).IsOk();
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(unit->MoList()->FAlphaOrbitals);
  }
  SetMessageHook(prev);
  state.SetBytesProcessed(state.iterations() * bytes);
  const auto cclib = CclibMBps();
  const auto it = cclib.find(std::filesystem::path(path).filename().string());
  if (it != cclib.end()) {
    state.counters["cclib_MBps"] = it->second;
    // cclib's seconds per file over ours: a rate of cclib-seconds per elapsed second
    const double cclibSecs = static_cast<double>(bytes) / 1e6 / it->second;
    state.counters["speedup"] =
        benchmark::Counter(cclibSecs * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
}

void BM_GamessLoadCdtetra(benchmark::State& state) { LoadBench(state, CdPath()); }
void BM_GamessLoadSynthetic1050(benchmark::State& state) { LoadBench(state, SyntheticPath()); }

BENCHMARK(BM_GamessLoadCdtetra)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GamessLoadSynthetic1050)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
