// Small helpers shared by the import tests.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
  std::string Read(const std::string& name) const {
    std::ifstream f(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace zt_test
