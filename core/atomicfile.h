// Writing a whole file so that it is either replaced completely or not at all.
//
// The bytes go to a new file in the same folder (so that the final rename stays on one file
// system), are flushed to the disk, and the new file is then renamed over the old one.  Any
// failure (creating, writing, flushing, closing, renaming) removes the new file and raises an
// EFileWriteFailed (an EInOutError) whose message names the file and the system's reason; the old
// file is then left exactly as it was.  A symbolic link is followed: the file it points to is
// replaced, the link stays.  The new file takes the permission bits of the file it replaces.
//
// Every file the program writes goes through here (documents, pictures, text exports, matrices,
// points files).  A process limited in file size (ulimit -f) would be killed by SIGXFSZ in the
// middle of a write; the first write sets that signal to be ignored, so the write fails with
// EFBIG and the save reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.h"

namespace zt {

// Why a file could not be written: what() is "Cannot save file '<path>': <reason>", Reason() the
// system's text alone ("No space left on device", "File too large"), for windows that word the
// message their own way.
class EFileWriteFailed : public EInOutError {
 public:
  EFileWriteFailed(const std::string& path, const std::string& reason);
  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string path_, reason_;
};

// The writer behind AtomicWriteFile, for bytes made as they go (a picture encoded straight into
// the file, never whole in memory): the constructor creates the new file, Write appends, Commit
// makes it the file.  Destroyed without Commit (or after a failure) it removes the new file and
// the old one stays.  Every failure raises EFileWriteFailed.  A target that exists and is not a
// regular file (a device such as /dev/null, a pipe) is written directly and never replaced.
class TAtomicFileWriter {
 public:
  explicit TAtomicFileWriter(const std::string& path);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  void Write(const void* data, size_t size);
  void Commit();

 private:
  [[noreturn]] void FailAndClean(int err);
  std::string path_;    // as given (named in messages)
  std::string target_;  // the file finally replaced
  std::string temp_;    // the new file; empty when writing directly
  std::string dir_;
  int fd_ = -1;
  int64_t written_ = 0;
};

struct TByteSpan {
  const void* Data;
  size_t Size;
};

// Writes the spans one after the other as the new content of `path`.
void AtomicWriteFile(const std::string& path, const std::vector<TByteSpan>& parts);
// The same for one block of bytes.
void AtomicWriteFile(const std::string& path, const std::string& bytes);

// Sets SIGXFSZ to be ignored (once per process; later calls do nothing).
void IgnoreFileSizeSignal();

// Tests: the next writes fail with an input/output error once this many bytes of a file have been
// written (-1: never).  Returns the previous setting.
int64_t SetAtomicWriteFailAfter(int64_t bytes);

}  // namespace zt
