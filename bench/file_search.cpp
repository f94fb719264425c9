// Whole-file text search over a 200 MB output-like file (the file is written once, in the
// system's temporary folder, and removed at the end).
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_file_search --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/linereader.h"

namespace {

using namespace zt;

class TBigFile {
 public:
  TBigFile() {
    path_ = (std::filesystem::temp_directory_path() / ("zt_bench_search_" + std::to_string(::getpid()) + ".out"))
                .string();
    const std::string lines =
        "     1  C    1  S      0.12345678  -0.23456789   0.34567890   0.45678901  -0.56789012\n"
        "          SCF energy iteration     -76.0266327341       0.000012345     0.00000123\n"
        "  Alpha MOs: occupied orbital energies (a.u.)  -20.55  -1.33  -0.69  -0.56  -0.49\n";
    std::ofstream f(path_, std::ios::binary);
    while (size_ < kSize) {
      f.write(lines.data(), static_cast<std::streamsize>(lines.size()));
      size_ += lines.size();
    }
  }
  ~TBigFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kSize = 200u << 20;
  std::string path_;
  size_t size_ = 0;
};

TBigFile& BigFile() {
  static TBigFile file;
  return file;
}

// A text that is absent: the whole file is scanned.
void BM_FileContainsText(benchmark::State& state, const char* text) {
  TBigFile& f = BigFile();
  for (auto _ : state) benchmark::DoNotOptimize(FileContainsText(f.path(), text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size()));
}

// The search alone, the file already mapped.
void BM_SearchMapped(benchmark::State& state, const char* text) {
  TBigFile& f = BigFile();
  TFileSearch s;
  s.SetFilename(f.path());
  s.SetPattern(text);
  for (auto _ : state) benchmark::DoNotOptimize(s.FindFrom(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size()));
}

// The plain skip-table loop alone, for comparison with the vector filter.
void BM_SearchMappedHorspool(benchmark::State& state, const char* text) {
  TBaseSearch::UseVectorFilter(false);
  BM_SearchMapped(state, text);
  TBaseSearch::UseVectorFilter(true);
}

}  // namespace

BENCHMARK_CAPTURE(BM_FileContainsText, marker, "TOTAL ENERGY =")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FileContainsText, short3, "xyz")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchMapped, marker, "TOTAL ENERGY =")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchMapped, short3, "xyz")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchMappedHorspool, marker, "TOTAL ENERGY =")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchMappedHorspool, short3, "xyz")->Unit(benchmark::kMillisecond)->UseRealTime();
