// Full load of Q-Chem outputs through the Q-Chem loader (counts, orbital energies, atoms,
// coefficients, geometry and basis, excited states), in MB/s of the file, beside cclib's time on
// the same file.
//
// Files: the synthetic 1206-function output written by tools/gen_qchem_refs.py synthetic
// (ZT_QCHEM_SYNTHETIC, else $XDG_CACHE_HOME/zentoralis/qchem_synthetic.out) and the largest real
// fixture, dvb_sp_un.out (ZT_FIXTURES_DIR or /work/shared/fixtures).  A missing file skips its
// benchmark.  cclib's figures (best of three ccread calls on the same machine; cclib 1.6 cannot
// read the real Q-Chem 5.4 fixtures) are read from tests/data/import/qchem/cclib_timing.txt
// (ZT_QCHEM_CCLIB_TIMING to override) and shown as the counters cclib_MBps and speedup.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_qchem_load --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/messages.h"
#include "load_bench_util.h"
#include "import/qchem.h"
#include "orbitals/calculation.h"

namespace {

using namespace zt;
using namespace zt_bench;

std::string SyntheticPath() { return Env("ZT_QCHEM_SYNTHETIC", CachePath("qchem_synthetic.out")); }

std::string FixturePath() { return Env("ZT_FIXTURES_DIR", "/work/shared/fixtures") + "/qchem/dvb_sp_un.out"; }

std::map<std::string, double> CclibMBps() {
  return ReadCclibMBps(Env("ZT_QCHEM_CCLIB_TIMING", TestDataDir() + "/import/qchem/cclib_timing.txt"));
}

void LoadBench(benchmark::State& state, const std::string& path) {
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("missing " + path + " (tools/gen_qchem_refs.py synthetic)").c_str());
    return;
  }
  TQuietMessages quiet;
  IMessageHook* prev = SetMessageHook(&quiet);
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  int orbitals = 0, withCoefficients = 0, functions = 0;
  for (auto _ : state) {
    auto unit = TMoUnit::CreateEmpty();
    const bool ok = ReadQchemFile(*unit, path, nullptr).IsOk();
    if (!ok) state.SkipWithError("the load failed");
    const TCustomOrbitals* list = unit->MoList()->FAlphaOrbitals;
    benchmark::DoNotOptimize(list);
    if (ok && list) {
      orbitals = list->Count();
      withCoefficients = 0;
      for (int i = 0; i < list->Count(); ++i) withCoefficients += list->Get(i)->Size() > 0;
      functions = unit->Basis()->Size();
    }
  }
  // What one load gave: a check that the figure is for a complete read.
  state.counters["orbitals"] = orbitals;
  state.counters["with_coefs"] = withCoefficients;
  state.counters["basis"] = functions;
  SetMessageHook(prev);
  state.SetBytesProcessed(state.iterations() * bytes);
  const auto cclib = CclibMBps();
  const auto it = cclib.find(std::filesystem::path(path).filename().string());
  if (it != cclib.end()) {
    state.counters["cclib_MBps"] = it->second;
    const double cclibSecs = static_cast<double>(bytes) / 1e6 / it->second;
    state.counters["speedup"] =
        benchmark::Counter(cclibSecs * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
}

void BM_QchemLoadSynthetic1206(benchmark::State& state) { LoadBench(state, SyntheticPath()); }
void BM_QchemLoadDvbUnrestricted(benchmark::State& state) { LoadBench(state, FixturePath()); }

BENCHMARK(BM_QchemLoadSynthetic1206)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QchemLoadDvbUnrestricted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
