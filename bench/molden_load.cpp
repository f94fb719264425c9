// Full load of a large Molden file: atoms, basis, every orbital, the orthonormality check.
//
// The file is made on this machine by `tools/gen_molden_bench.py DIR` (Psi4: naphthalene in
// aug-cc-pVQZ, 1168 pure functions and 1167 orbitals, about 40 MB); it is not committed.  Its
// path is taken from ZT_BENCH_MOLDEN, else /tmp/zt_bench/naphthalene_aqz.molden; without the file
// the benchmarks are skipped.  Psi4 writes pure shells with "[5D]" lines, which the ORCA loader
// reads (Psi4's contraction coefficients do not follow ORCA's normalisation, so the check warns;
// the warning goes to the silent message hook and costs nothing).  bytes_per_second is over the
// whole file, in wall time.
//
// cclib (Debian's 1.6) reads no Molden file, so there is no figure of it to set beside these.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_molden_load --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "basis/basis.h"
#include "core/messages.h"
#include "import/molden.h"
#include "import/moldenload.h"
#include "orbitals/calculation.h"

namespace {

std::string BenchFile() {
  const char* env = std::getenv("ZT_BENCH_MOLDEN");
  return env ? env : "/tmp/zt_bench/naphthalene_aqz.molden";
}

bool Available(benchmark::State& state, const std::string& path) {
  if (std::filesystem::exists(path)) return true;
  state.SkipWithError(("no benchmark file " + path + " (tools/gen_molden_bench.py DIR)").c_str());
  return false;
}

class TSilent : public zt::IMessageHook {
 public:
  TSilent() { prev_ = zt::SetMessageHook(this); }
  ~TSilent() override { zt::SetMessageHook(prev_); }

 private:
  zt::IMessageHook* prev_ = nullptr;
};

// What the import does: the loader (orthonormality check included), then occupations and main set.
void BM_MoldenFullLoad(benchmark::State& state) {
  const std::string path = BenchFile();
  if (!Available(state, path)) return;
  TSilent silent;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  int orbitals = 0, functions = 0;
  for (auto _ : state) {
    auto unit = zt::TMoUnit::CreateEmpty();
    if (!zt::ReadORCAFile(*unit, path, nullptr).IsOk()) {
      state.SkipWithError("the benchmark file did not load");
      return;
    }
    unit->SetKindActiveOrb(0);
    unit->BuildAfterKindSet();
    orbitals = unit->MoList()->FAlphaOrbitals->Count();
    functions = unit->Basis()->Size();
    zt::TMoUnit::ClearAndFree(std::move(unit));
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["orbitals"] = orbitals;
  state.counters["functions"] = functions;
}
BENCHMARK(BM_MoldenFullLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The reading alone: text, atoms, basis and orbitals, without the check.
void BM_MoldenRead(benchmark::State& state) {
  const std::string path = BenchFile();
  if (!Available(state, path)) return;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    const auto t = zt::TMoldenText::FromFile(path);
    zt::TAtoms atoms;
    int lineNum = 0;
    zt::TMolproReader::ReadAtoms(*t, atoms, lineNum);
    auto basis = zt::TMolproReader::ReadBasisORCAnorm(*t, atoms, lineNum);
    auto set = zt::molden::LoadMOSet(*t, atoms, basis.get(), lineNum, zt::TMoldenCoefficients::AsPrinted);
    benchmark::DoNotOptimize(set->Count());
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_MoldenRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The file and its line table (the floor of the load).
void BM_MoldenText(benchmark::State& state) {
  const std::string path = BenchFile();
  if (!Available(state, path)) return;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    const auto t = zt::TMoldenText::FromFile(path);
    benchmark::DoNotOptimize(t->LineCount());
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_MoldenText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
