// File-type detection of a 1 GiB output: the cost is one read of at most 1 MiB, plus one search
// of the whole file only for a Molden file whose writer the first MiB does not name.
//
// The big files are made sparse in a temporary folder at start-up (a header, then a hole up to
// 1 GiB), so they cost no disk space; the search of the whole file reads the hole as zeros.
// The counter "read_bytes" is the number of bytes the process read per detection (rchar of
// /proc/self/io), which shows the bound directly.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_filetype_detect --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "import/dialogs.h"
#include "import/filetype.h"

namespace {

constexpr int64_t kGiB = int64_t{1} << 30;

int64_t ReadChars() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

class TBigFiles {
 public:
  TBigFiles() {
    dir_ = std::filesystem::temp_directory_path() / ("zt_bench_detect_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    gaussian = Make("gaussian.log", " Entering Gaussian System\n Copyright (c) 1988-2017, Gaussian, Inc.\n");
    unknown = Make("unknown.txt", "nothing to see here\n");
    moldenUndecided = Make("undecided.molden", "[Molden Format]\n[Atoms] AU\n");
    moldenMolpro = Make("molpro.molden", "[Molden Format]\n[Title]\n Molpro\n");
  }
  ~TBigFiles() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string gaussian, unknown, moldenUndecided, moldenMolpro;

 private:
  std::string Make(const std::string& name, const std::string& head) {
    const std::string path = (dir_ / name).string();
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    const bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                    ::ftruncate(fd, kGiB) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path);
    return path;
  }
  std::filesystem::path dir_;
};

TBigFiles& Files() {
  static TBigFiles files;
  return files;
}

void Detect(benchmark::State& state, const std::string& path, int expected) {
  zt::TScriptedMoldenSelector selector;
  selector.Result = zt::kModalClosed;  // the user closes the question: the worst case
  int64_t bytes = 0;
  for (auto _ : state) {
    const int64_t before = ReadChars();
    const int code = zt::GetFileType(path, &selector);
    bytes += ReadChars() - before;
    if (code != expected) state.SkipWithError("unexpected file type");
    benchmark::DoNotOptimize(code);
  }
  state.counters["read_bytes"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations());
}

void BM_Detect1GiB_Gaussian(benchmark::State& state) { Detect(state, Files().gaussian, zt::kFileTypeGaussian); }
void BM_Detect1GiB_Unknown(benchmark::State& state) { Detect(state, Files().unknown, zt::kFileTypeUnknown); }
void BM_Detect1GiB_MoldenMolproInHeader(benchmark::State& state) {
  Detect(state, Files().moldenMolpro, zt::kFileTypeMolpro);
}
void BM_Detect1GiB_MoldenWholeFileSearch(benchmark::State& state) {
  Detect(state, Files().moldenUndecided, zt::kFileTypeUnknown);
}

BENCHMARK(BM_Detect1GiB_Gaussian)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Detect1GiB_Unknown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Detect1GiB_MoldenMolproInHeader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Detect1GiB_MoldenWholeFileSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
