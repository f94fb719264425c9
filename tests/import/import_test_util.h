// Small helpers shared by the import tests.
#pragma once

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/linereader.h"

namespace zt_test {

inline std::string ImportDataPath(const std::string& name) {
  return std::string(ZT_TEST_DATA_DIR) + "/import/" + name;
}

inline bool FixturesPresent() { return std::filesystem::is_directory(ZT_FIXTURES_DIR); }

// A fresh folder under the temporary folder, removed with everything in it when the object goes.
class TTempDir {
 public:
  explicit TTempDir(const std::string& tag = "zt_import") {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            (tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  std::string path() const { return path_.string(); }
  // Writes a file of the folder and answers its path.
  std::string Write(const std::string& name, const std::string& content) const {
    const auto p = path_ / name;
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    return p.string();
  }
  // Writes the lines of a file, each with its line end, and answers its path.
  std::string WriteLines(const std::string& name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return Write(name, text);
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

// Reference numbers written by the scripts in tools/, one per line: "<file> <key> <count> <values>",
// lines starting with "#" are comments.
class TKeyedRefs {
 public:
  explicit TKeyedRefs(const std::string& path) {
    for (const std::string& line : zt::ReadTextFileLines(path)) {
      std::vector<std::string> tokens;
      size_t i = 0;
      while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t b = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > b) tokens.push_back(line.substr(b, i - b));
      }
      if (tokens.size() < 3 || tokens[0][0] == '#') continue;
      data_[tokens[0]][tokens[1]] = std::vector<std::string>(tokens.begin() + 3, tokens.end());
    }
  }
  bool Has(const std::string& file, const std::string& key) const {
    auto f = data_.find(file);
    return f != data_.end() && f->second.count(key) > 0;
  }
  const std::vector<std::string>& Texts(const std::string& file, const std::string& key) const {
    return data_.at(file).at(key);
  }
  std::vector<double> Numbers(const std::string& file, const std::string& key) const {
    std::vector<double> v;
    for (const std::string& t : Texts(file, key)) {
      double x = 0;
      std::from_chars(t.data(), t.data() + t.size(), x);
      v.push_back(x);
    }
    return v;
  }
  double Number(const std::string& file, const std::string& key) const { return Numbers(file, key).at(0); }

 private:
  std::map<std::string, std::map<std::string, std::vector<std::string>>> data_;
};

// A reference file of sections: "[file]" heads, then "key value value ..." lines ("#" comments).
using TSectionedRefs = std::map<std::string, std::map<std::string, std::vector<std::string>>>;
inline TSectionedRefs ReadSectionedRefs(const std::string& path) {
  TSectionedRefs out;
  std::ifstream in(path);
  std::string line, file;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      file = line.substr(1, line.size() - 2);
      continue;
    }
    std::istringstream ls(line);
    std::string key, token;
    ls >> key;
    auto& tokens = out[file][key];
    while (ls >> token) tokens.push_back(token);
  }
  return out;
}

// Lines 1..n of a text (each with its line end): the output of a job killed there.
inline std::string FirstLines(const std::string& text, int n) {
  size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? text : text.substr(0, at);
}

}  // namespace zt_test
