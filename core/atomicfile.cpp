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

EFileWriteFailed::EFileWriteFailed(const std::string& path, const std::string& reason)
    : EInOutError("Cannot save file '" + path + "': " + reason), path_(path), reason_(reason) {}

int64_t SetAtomicWriteFailAfter(int64_t bytes) { return g_failAfter.exchange(bytes); }

void IgnoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

TAtomicFileWriter::TAtomicFileWriter(const std::string& path) : path_(path) {
  IgnoreFileSizeSignal();
  if (path.empty()) throw EFileWriteFailed(path, std::strerror(ENOENT));
  target_ = ResolveTarget(path);
  std::string name;
  SplitPath(target_, dir_, name);
  if (name.empty()) throw EFileWriteFailed(path, std::strerror(EISDIR));

  // A device or a pipe cannot be replaced by a file (nor should it be): its bytes go straight to it.
  struct stat old{};
  const bool exists = stat(target_.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) throw EFileWriteFailed(path, std::strerror(EISDIR));
  if (exists && !S_ISREG(old.st_mode)) {
    fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw EFileWriteFailed(path, std::strerror(errno));
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return;
  }

  // A new file beside the target, never one that exists already.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = (dir_ == "/" ? std::string("/") : dir_ + "/") + "." + name + ".saving-" + std::to_string(getpid()) + "-" +
            std::to_string(g_tempCounter.fetch_add(1));
    fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) {
      const int err = errno;
      temp_.clear();
      throw EFileWriteFailed(path, std::strerror(err));
    }
  }
  if (fd_ < 0) {
    temp_.clear();
    throw EFileWriteFailed(path, std::strerror(EEXIST));
  }
  if (exists) fchmod(fd_, old.st_mode & 07777);
}

TAtomicFileWriter::~TAtomicFileWriter() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
}

void TAtomicFileWriter::FailAndClean(int err) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  throw EFileWriteFailed(path_, std::strerror(err));
}

void TAtomicFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0) FailAndClean(EBADF);  // a writer that failed before writes nothing more
  const int64_t failAfter = g_failAfter.load();
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    size_t chunk = left < (size_t(1) << 30) ? left : (size_t(1) << 30);
    if (failAfter >= 0) {
      if (written_ >= failAfter) FailAndClean(EIO);
      chunk = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk), failAfter - written_));
    }
    const ssize_t k = write(fd_, p, chunk);
    if (k < 0) {
      if (errno == EINTR) continue;
      FailAndClean(errno);
    }
    if (k == 0) FailAndClean(EIO);
    p += k;
    left -= static_cast<size_t>(k);
    written_ += k;
  }
}

void TAtomicFileWriter::Commit() {
  if (fd_ < 0) FailAndClean(EBADF);
  if (temp_.empty()) {  // written directly into a device or a pipe
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) throw EFileWriteFailed(path_, std::strerror(errno));
    return;
  }
  if (fsync(fd_) != 0) FailAndClean(errno);
  const int fdClosed = fd_;
  fd_ = -1;
  if (close(fdClosed) != 0) FailAndClean(errno);
  if (rename(temp_.c_str(), target_.c_str()) != 0) FailAndClean(errno);
  temp_.clear();

  // Make the rename itself durable; a folder that cannot be flushed changes nothing of the result.
  const int dfd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
}

void AtomicWriteFile(const std::string& path, const std::string& bytes) {
  AtomicWriteFile(path, {TByteSpan{bytes.data(), bytes.size()}});
}

void AtomicWriteFile(const std::string& path, const std::vector<TByteSpan>& parts) {
  TAtomicFileWriter writer(path);
  for (const TByteSpan& part : parts) writer.Write(part.Data, part.Size);
  writer.Commit();
}

}  // namespace zt
