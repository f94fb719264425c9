#include "core/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <mutex>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"

namespace zt {

namespace {

std::atomic<int64_t> g_failAfter{-1};
std::atomic<unsigned> g_tempCounter{0};

[[noreturn]] void Fail(const std::string& path, int err) {
  throw EInOutError("Cannot save file '" + path + "': " + std::strerror(err));
}

// The folder part of a path ("." for a bare name) and the name part.
void SplitPath(const std::string& path, std::string& dir, std::string& name) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// The file a path finally names: a symbolic link is replaced by what it points to, so that saving
// through a link updates the linked file and keeps the link.
std::string ResolveTarget(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;  // a dangling link: the rename replaces the link itself
  std::string r(real);
  std::free(real);
  return r;
}

}  // namespace

int64_t SetAtomicWriteFailAfter(int64_t bytes) { return g_failAfter.exchange(bytes); }

void IgnoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

void AtomicWriteFile(const std::string& path, const std::string& bytes) {
  AtomicWriteFile(path, {TByteSpan{bytes.data(), bytes.size()}});
}

void AtomicWriteFile(const std::string& path, const std::vector<TByteSpan>& parts) {
  IgnoreFileSizeSignal();
  if (path.empty()) Fail(path, ENOENT);
  const std::string target = ResolveTarget(path);
  std::string dir, name;
  SplitPath(target, dir, name);
  if (name.empty()) Fail(path, EISDIR);

  // A new file beside the target, never one that exists already.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = (dir == "/" ? std::string("/") : dir + "/") + "." + name + ".saving-" + std::to_string(getpid()) + "-" +
           std::to_string(g_tempCounter.fetch_add(1));
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) Fail(path, errno);
  }
  if (fd < 0) Fail(path, EEXIST);

  // From here on every failure removes the new file.
  auto failAndClean = [&](int err) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    Fail(path, err);
  };

  struct stat old{};
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);

  const int64_t failAfter = g_failAfter.load();
  int64_t written = 0;
  for (const TByteSpan& part : parts) {
    const char* p = static_cast<const char*>(part.Data);
    size_t left = part.Size;
    while (left > 0) {
      size_t chunk = left < (size_t(1) << 30) ? left : (size_t(1) << 30);
      if (failAfter >= 0) {
        if (written >= failAfter) failAndClean(EIO);
        chunk = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk), failAfter - written));
      }
      const ssize_t k = write(fd, p, chunk);
      if (k < 0) {
        if (errno == EINTR) continue;
        failAndClean(errno);
      }
      if (k == 0) failAndClean(EIO);
      p += k;
      left -= static_cast<size_t>(k);
      written += k;
    }
  }
  if (fsync(fd) != 0) failAndClean(errno);
  const int fdClosed = fd;
  fd = -1;
  if (close(fdClosed) != 0) failAndClean(errno);
  if (rename(temp.c_str(), target.c_str()) != 0) failAndClean(errno);

  // Make the rename itself durable; a folder that cannot be flushed changes nothing of the result.
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
}

}  // namespace zt
