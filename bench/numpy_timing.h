// numpy timed beside a benchmark, in the same run: the square matrix goes to a raw file of
// doubles in $TMPDIR (else /tmp), a child /usr/bin/python3 (Debian's numpy on the system BLAS)
// loads it as `m`, runs the given lines the given number of times and prints the best wall time,
// which becomes the counter numpy_ms.  Without numpy the benchmark is skipped.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zt_bench {

// `row(i)` gives the n doubles of row i.  `setup` runs once after loading (lines without
// indentation), `body` is timed (lines without indentation; they are put into the loop here).
// Neither may hold a double quote: the script is passed to the shell inside them.
template <class RowFn>
void TimeNumpy(benchmark::State& state, const std::string& tag, int n, RowFn row, const std::vector<std::string>& setup,
               const std::vector<std::string>& body, int runs) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string raw = std::string(tmp && *tmp ? tmp : "/tmp") + "/zt_" + tag + "_bench_" + std::to_string(getpid()) + ".f64";
  {
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    if (!f) {
      state.SkipWithError("cannot write the matrix for numpy");
      return;
    }
    for (int i = 0; i < n; ++i) std::fwrite(row(i), 8, static_cast<size_t>(n), f);
    std::fclose(f);
  }
  std::string script = "import time\nimport numpy as np\nn=" + std::to_string(n) + "\nm=np.fromfile('" + raw +
                       "').reshape(n, n)\n";
  for (const std::string& line : setup) script += line + "\n";
  script += "best=1e9\nfor r in range(" + std::to_string(runs) + "):\n t=time.perf_counter()\n";
  for (const std::string& line : body) script += " " + line + "\n";
  script += " best=min(best, time.perf_counter()-t)\nprint(best)";
  const std::string cmd = "/usr/bin/python3 -c \"" + script + "\" 2>/dev/null";
  double secs = -1;
  for (auto _ : state) {
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
      if (std::fscanf(p, "%lf", &secs) != 1) secs = -1;
      pclose(p);
    }
  }
  std::remove(raw.c_str());
  if (secs < 0) {
    state.SkipWithError("numpy is not available to /usr/bin/python3");
    return;
  }
  state.counters["numpy_ms"] = secs * 1e3;
}

}  // namespace zt_bench
