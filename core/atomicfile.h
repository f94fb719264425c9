// Writing a whole file so that it is either replaced completely or not at all.
//
// The bytes go to a new file in the same folder (so that the final rename stays on one file
// system), are flushed to the disk, and the new file is then renamed over the old one.  Any
// failure (creating, writing, flushing, closing, renaming) removes the new file and raises an
// EInOutError whose message names the file and the system's reason; the old file is then left
// exactly as it was.  A symbolic link is followed: the file it points to is replaced, the link
// stays.  The new file takes the permission bits of the file it replaces.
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

namespace zt {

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
