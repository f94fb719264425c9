// Helpers of the reader benchmarks: file locations from the environment and cclib's committed
// speeds.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/messages.h"

namespace zt_bench {

// The environment variable's value, or `fallback` when it is unset or empty.
inline std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// `name` in the program's cache folder ($XDG_CACHE_HOME/zentoralis, else ~/.cache/zentoralis),
// where the generators in tools/ put the large benchmark files.
inline std::string CachePath(const std::string& name) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string cache = xdg && *xdg ? xdg : std::string(home ? home : "/tmp") + "/.cache";
  return cache + "/zentoralis/" + name;
}

// cclib's MB/s per file name, from a committed timing file ("file bytes seconds MB/s" lines).
inline std::map<std::string, double> ReadCclibMBps(const std::string& path) {
  std::map<std::string, double> r;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string file;
    double bytes = 0, secs = 0, mbps = 0;
    if (ls >> file >> bytes >> secs >> mbps) r[file] = mbps;
  }
  return r;
}

// The folder of the benchmark sources' committed test data.
inline std::string TestDataDir() {
  return (std::filesystem::path(__FILE__).parent_path() / ".." / "tests" / "data").string();
}

class TQuietMessages : public zt::IMessageHook {
 public:
  void ShowMessageBox(const std::string&, const std::string&, zt::TMessageKind) override {}
};

}  // namespace zt_bench
