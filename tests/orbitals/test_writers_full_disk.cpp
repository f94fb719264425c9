// Every file writer of the headless libraries, run where the file cannot be written whole: under a
// file-size limit (what `ulimit -f` or a full quota gives) and with a failing disk.  Each must
// report the cause, leave the previous file exactly as it was and leave no temporary file beside
// it; none may kill the process (SIGXFSZ) or report success.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/atomicfile.h"
#include "core/errors.h"
#include "core/linereader.h"
#include "core/numlists.h"
#include "core/streams.h"
#include "numerics/matrixfiles.h"
#include "numerics/qmatrix.h"

namespace {

using namespace zt;

struct TWriter {
  const char* name;
  std::function<void(const std::string& path)> write;  // writes well over 4 KiB
};

std::vector<TWriter> Writers() {
  return {
      {"AtomicWriteFile", [](const std::string& p) { AtomicWriteFile(p, std::string(20000, 'x')); }},
      {"WriteTextFileLines (basis exports, orbital files)",
       [](const std::string& p) { WriteTextFileLines(p, std::vector<std::string>(2000, "0.123456789 0.987654321")); }},
      {"TMemoryStream::SaveToFile",
       [](const std::string& p) {
         TMemoryStream ms;
         const std::string bytes(20000, 'y');
         ms.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
         ms.SaveToFile(p);
       }},
      {"TDoubleList::SaveToFile",
       [](const std::string& p) {
         TDoubleList l;
         for (int i = 0; i < 3000; ++i) l.Add(i * 0.25);
         l.SaveToFile(p);
       }},
      {"matrix as text", [](const std::string& p) {
         TQMatrix m(60);
         for (int i = 0; i < 60; ++i) m.SetItem(i, i, 1.0 / (i + 1));
         SaveToFile(m, p, nullptr, true, true);
       }},
      {"matrix binary", [](const std::string& p) {
         TQMatrix m(60);
         SaveToFileBin(m, p);
       }},
  };
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `write` in a child process limited to `limit` bytes per file (0: no limit, the disk fails
// after 4 KiB instead).  Answers the child's report: "ok", "error: <message>", or how it died.
std::string RunLimited(const TWriter& w, const std::string& path, bool sizeLimit) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string report;
    if (sizeLimit) {
      rlimit r{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &r);
    } else {
      SetAtomicWriteFailAfter(4096);
    }
    try {
      w.write(path);
      report = "ok";
    } catch (const EInOutError& e) {
      report = std::string("error: ") + e.what();
    } catch (const std::exception& e) {
      report = std::string("foreign: ") + e.what();
    }
    (void)!write(fds[1], report.data(), report.size());
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::string report;
  char buf[512];
  for (ssize_t k; (k = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(k));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return report;
}

TEST(WritersOnAFullDisk, TheOldFileStaysAndTheCauseIsReported) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zt_full_disk_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string old = "the file as it was before the save\n";
  for (const bool sizeLimit : {true, false}) {
    for (const TWriter& w : Writers()) {
      SCOPED_TRACE(std::string(w.name) + (sizeLimit ? " under a file-size limit" : " on a failing disk"));
      const std::string path = (dir / "target.txt").string();
      std::ofstream(path, std::ios::binary) << old;
      const std::string report = RunLimited(w, path, sizeLimit);
      ASSERT_EQ(report.rfind("error: ", 0), 0u) << report;
      EXPECT_NE(report.find(path), std::string::npos) << report;
      EXPECT_NE(report.find(sizeLimit ? "File too large" : "Input/output error"), std::string::npos) << report;
      EXPECT_EQ(ReadAll(path), old);
      // Nothing left beside it.
      int files = 0;
      for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
      EXPECT_EQ(files, 1);
      // Without the limit the same writer succeeds.
      w.write(path);
      EXPECT_NE(ReadAll(path), old);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
