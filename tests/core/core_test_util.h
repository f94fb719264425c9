// Small helpers shared by the core tests.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/streams.h"

namespace zt_test {

inline std::vector<uint8_t> Bytes(const zt::TMemoryStream& ms) { return ms.Bytes(); }

inline std::vector<uint8_t> Hex(std::initializer_list<int> b) {
  std::vector<uint8_t> v;
  for (int x : b) v.push_back(static_cast<uint8_t>(x));
  return v;
}

inline zt::TMemoryStream StreamOf(std::vector<uint8_t> bytes) { return zt::TMemoryStream(std::move(bytes)); }

// Deterministic, moderately compressible bytes (text-like with noise), so that deflate has
// real work to do and the output is not trivially small.
inline std::vector<uint8_t> SampleBytes(size_t n, uint32_t seed = 12345) {
  static const char* words[] = {"orbital ", "energy ", "-0.125 ", "basis ", "1.5D-03 ", "\n", "atom ",
                                "alpha ",   "beta ",   "0.000 ",  "C ",     "H ",       "O ",  "  "};
  std::vector<uint8_t> v;
  v.reserve(n);
  uint32_t x = seed;
  while (v.size() < n) {
    x = x * 1664525u + 1013904223u;
    if ((x >> 28) == 0) {
      v.push_back(static_cast<uint8_t>(x >> 16));  // some noise
      continue;
    }
    for (const char* p = words[(x >> 8) % 14]; *p && v.size() < n; ++p) v.push_back(static_cast<uint8_t>(*p));
  }
  return v;
}

// A file in the temporary folder holding `content`, removed when the object goes.  The process id
// in its name keeps parallel test runs apart.
class TTempFile {
 public:
  explicit TTempFile(const std::string& content, const std::string& name = "zt_temp.txt")
      : path_((std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string()) {
    Write(content);
  }
  ~TTempFile() { std::remove(path_.c_str()); }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  const std::string& path() const { return path_; }
  // Replaces the content.
  void Write(const std::string& content) const {
    std::ofstream f(path_, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  // The content as it is now (empty when the file is gone).
  std::string Read() const {
    std::ifstream f(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

}  // namespace zt_test
