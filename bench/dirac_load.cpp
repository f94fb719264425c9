// Full load of DIRAC outputs: atoms, the large basis from "basis.L", the kinetically balanced
// small basis, every spinor, the MO list of the large alpha real parts, occupations and main set.
//
//   BM_DiracF2: the fixture F2_F2.out (58 KB) with tests/data/import/dirac/F_631g.basis.L;
//   BM_DiracLarge: the synthetic output of tools/gen_dirac_bench.py (600 spinors over 740
//     functions, about 35 MB) in ZT_DIRAC_BENCH_DIR (default /tmp/zt_bench/dirac).
// bytes_per_second is the load speed over the whole file.  cclib has no DIRAC parser, so there
// is no reference time beside these.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_dirac_load --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "import/dirac.h"
#include "orbitals/calculation.h"

namespace {

namespace fs = std::filesystem;

void LoadLoop(benchmark::State& state, const std::string& path) {
  if (!fs::exists(path) || !fs::exists(fs::path(path).parent_path() / "basis.L")) {
    state.SkipWithError(("no benchmark output " + path).c_str());
    return;
  }
  const auto size = static_cast<int64_t>(fs::file_size(path));
  int spinors = 0;
  for (auto _ : state) {
    auto unit = zt::TMoUnit::CreateEmpty();
    const zt::TLoadResult r = zt::ReadDiracFile(*unit, path, nullptr);
    if (!r.IsOk()) {
      state.SkipWithError(("the benchmark output did not load: " + r.Cause).c_str());
      return;
    }
    unit->SetKindActiveOrb(0);
    unit->BuildAfterKindSet();
    spinors = unit->MoList()->FAlphaOrbitals->Count();
    zt::TMoUnit::ClearAndFree(std::move(unit));
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["spinors"] = spinors;
}

// The source tree: this file's folder's parent; the fixtures lie beside it in ../shared.
fs::path SourceRoot() { return fs::path(__FILE__).parent_path().parent_path(); }

void BM_DiracF2(benchmark::State& state) {
  const char* env = std::getenv("ZT_FIXTURES_DIR");
  const fs::path fixtures = env ? fs::path(env) : SourceRoot().parent_path() / "shared" / "fixtures";
  const fs::path dir = fs::temp_directory_path() / "zt_bench_dirac_f2";
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::copy_file(fixtures / "dirac" / "F2_F2.out", dir / "F2_F2.out", fs::copy_options::overwrite_existing, ec);
  fs::copy_file(SourceRoot() / "tests" / "data" / "import" / "dirac" / "F_631g.basis.L", dir / "basis.L",
                fs::copy_options::overwrite_existing, ec);
  LoadLoop(state, (dir / "F2_F2.out").string());
}

void BM_DiracLarge(benchmark::State& state) {
  const char* env = std::getenv("ZT_DIRAC_BENCH_DIR");
  LoadLoop(state, std::string(env ? env : "/tmp/zt_bench/dirac") + "/dirac_bench.out");
}

}  // namespace

BENCHMARK(BM_DiracF2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiracLarge)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
