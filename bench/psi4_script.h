// Runs a Psi4 reference script beside our own benchmarks: the script prints "POINTS n" and
// "BEST seconds"; the best time becomes the iteration's manual time.  Debian's Psi4 lives in
// /usr/bin/python3; without it the benchmark is skipped, not failed.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

inline void RunPsi4Script(benchmark::State& state, const char* script, const std::string& tag) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zt_psi4_" + tag + "_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  { std::ofstream(dir / "run.py") << script; }
  double best = -1, points = 0;
  for (auto _ : state) {
    const std::string cmd = "cd '" + dir.string() + "' && /usr/bin/python3 run.py > out.txt 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) break;
    std::ifstream in(dir / "out.txt");
    std::string key;
    double v = 0;
    while (in >> key >> v) {
      if (key == "BEST") best = v;
      if (key == "POINTS") points = v;
    }
    state.SetIterationTime(best > 0 ? best : 0);
  }
  fs::remove_all(dir);
  if (best < 0) {
    state.SkipWithError("psi4 is not available to /usr/bin/python3");
    return;
  }
  state.counters["points"] = points;
  state.counters["threads"] = 2;
}

}  // namespace bench
