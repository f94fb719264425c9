/*
 * Implements the byte streams: TStream builds exact reads and copies on each subclass's Read and
 * Write, TMemoryStream reads either its own vector or a view of bytes kept alive by a shared
 * holder, and TFileStream wraps a stdio FILE. A view is copied into the own buffer (Own) before
 * any change, and ShareFrom turns a source's own buffer into such a holder so both streams read
 * one copy. Buffers that grow past 2 MiB are reserved with huge-page advice.
 */
#include "core/streams.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/atomicfile.h"
#include "core/bigbuffer.h"
#include "core/errors.h"

namespace zt {

namespace {
constexpr int64_t kChunk = 1 << 20;  // 1 MiB
}

// Advises only the whole 2 MiB pages inside the region, with the start rounded up and the end
// rounded down; e.g. p = 0x301000 and n = 5 MiB give b = 0x400000 and e = 0x800000, two huge
// pages. Regions under 4 MiB are skipped because they may hold none, and the madvise result is
// ignored as it is only a hint.
void AdviseHugePages(const void* p, size_t n) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t{1} << 21;
  if (!p || n < 2 * kHuge) return;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t b = (start + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t e = (start + n) & ~(kHuge - 1);
  if (e > b) madvise(reinterpret_cast<void*>(b), e - b, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

void ReserveLarge(std::vector<uint8_t>& v, size_t n) {
  v.reserve(n);
  // The advice covers the reserved capacity before any byte is written, so the pages are first
  // touched after it.
  AdviseHugePages(v.data(), v.capacity());
}

void TStream::ReadBuffer(void* buffer, int64_t n) {
  if (n < 0 || Read(buffer, n) != n) throw EReadError();
}

void TStream::CopyFrom(TStream& src, int64_t n) {
  // Checked before anything is written, so a short source raises with the destination untouched.
  if (n < 0 || src.Remaining() < n) throw EReadError();
  if (auto* mem = dynamic_cast<TMemoryStream*>(&src)) {
    // straight from the source buffer: no intermediate copy
    Write(mem->Memory() + mem->Position(), n);
    mem->SetPosition(mem->Position() + n);
    return;
  }
  // The buffer holds at most 1 MiB; 3.5 MiB, for example, goes in rounds of 1, 1, 1 and 0.5 MiB.
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(n, kChunk)));
  while (n > 0) {
    const int64_t k = std::min(n, kChunk);
    src.ReadBuffer(buf.data(), k);
    Write(buf.data(), k);
    n -= k;
  }
}

std::unique_ptr<TMemoryStream> TMemoryStream::View(std::shared_ptr<const void> keep, const uint8_t* bytes, int64_t n) {
  auto ms = std::make_unique<TMemoryStream>();
  // Zero length or null bytes give an empty stream with its own buffer, and `keep` is let go.
  if (n > 0 && bytes) {
    ms->keep_ = std::move(keep);
    ms->view_ = bytes;
    ms->viewSize_ = n;
  }
  return ms;
}

TMemoryStream& TMemoryStream::operator=(TMemoryStream&& other) noexcept {
  if (this == &other) return *this;
  data_ = std::move(other.data_);
  keep_ = std::move(other.keep_);
  view_ = other.view_;
  viewSize_ = other.viewSize_;
  pos_ = other.pos_;
  other.data_ = {};
  other.DropView();
  other.pos_ = 0;
  return *this;
}

void TMemoryStream::Own() const {
  if (!view_) return;
  // The copy is made before DropView because releasing keep_ may free the very bytes being copied.
  std::vector<uint8_t> own(view_, view_ + viewSize_);
  DropView();
  data_.swap(own);
}

void TMemoryStream::ShareFrom(TStream& src, int64_t n) {
  if (n < 0 || src.Remaining() < n) throw EReadError();
  auto* mem = dynamic_cast<TMemoryStream*>(&src);
  // From a non-memory stream or from itself the bytes go into a temporary that is then moved in;
  // the move keeps the temporary's position n, hence the reset to 0.
  if (!mem || mem == this) {
    TMemoryStream copy;
    copy.CopyFrom(src, n);
    *this = std::move(copy);
    pos_ = 0;
    return;
  }
  const int64_t at = mem->Position();
  // Moving the vector keeps its heap block, so mem's bytes and position stay as they were and only
  // their owner changes.
  if (!mem->view_ && n > 0) {
    // The source's buffer moves, without a copy, into a shared holder that both streams read.
    auto holder = std::make_shared<const std::vector<uint8_t>>(std::move(mem->data_));
    mem->data_ = {};
    mem->view_ = holder->data();
    mem->viewSize_ = static_cast<int64_t>(holder->size());
    mem->keep_ = std::move(holder);
  }
  // Any view this stream had is dropped before it takes mem's holder; with n == 0 it ends up
  // empty.
  DropView();
  data_ = {};
  if (n > 0) {
    keep_ = mem->keep_;
    view_ = mem->view_ + at;
    viewSize_ = n;
  }
  pos_ = 0;
  mem->SetPosition(at + n);
}

int64_t TMemoryStream::Read(void* buffer, int64_t n) {
  if (n <= 0 || pos_ >= Size()) return 0;
  const int64_t k = std::min(n, Size() - pos_);
  std::memcpy(buffer, Memory() + pos_, static_cast<size_t>(k));
  pos_ += k;
  return k;
}

void TMemoryStream::Write(const void* buffer, int64_t n) {
  if (n <= 0) return;
  // A view is made own first, so shared bytes are never written.
  Own();
  const auto* p = static_cast<const uint8_t*>(buffer);
  if (pos_ > Size()) data_.resize(static_cast<size_t>(pos_));  // a gap after the end reads as zeros
  // Overwrite what is there, append the rest: appending grows the buffer geometrically and
  // copies the bytes once, where growing by resize would first zero-fill them.
  const int64_t inside = std::min(n, Size() - pos_);
  if (inside > 0) std::memcpy(data_.data() + pos_, p, static_cast<size_t>(inside));
  if (inside < n) {
    const size_t need = static_cast<size_t>(pos_ + n);
    // Taken only when the buffer must grow and reaches 2 MiB; e.g. capacity 3 MiB and need 3.5 MiB
    // reserve 6 MiB.
    if (need > data_.capacity() && need >= static_cast<size_t>(2 * kChunk)) {
      // A large stream moves to a buffer twice the size whose pages come as huge pages.
      std::vector<uint8_t> bigger;
      ReserveLarge(bigger, std::max(need, 2 * data_.capacity()));
      bigger.insert(bigger.end(), data_.begin(), data_.end());
      data_.swap(bigger);
    }
    data_.insert(data_.end(), p + inside, p + n);
  }
  pos_ += n;
}

// Negative positions clamp to 0; a position past the end is kept, and the next Write fills the gap
// with zeros.
void TMemoryStream::SetPosition(int64_t pos) { pos_ = std::max<int64_t>(0, pos); }

void TMemoryStream::SetSize(int64_t n) {
  Own();
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, n)));
  // Growing zero-fills the new bytes; shrinking below the position pulls it back to the new end.
  if (pos_ > Size()) pos_ = Size();
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, TFileStream::Mode::Read);
  DropView();
  data_.resize(static_cast<size_t>(f.Size()));
  f.ReadBuffer(data_.data(), f.Size());
  pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  // Whole or not at all: a full disk leaves the previous file as it was.
  AtomicWriteFile(fileName, {TByteSpan{data_.data(), data_.size()}});
}

TFileStream::TFileStream(const std::string& fileName, Mode mode) : name_(fileName) {
  // Create ("wb") creates or truncates the file; ReadWrite ("r+b") opens an existing file without
  // truncating it.
  const char* m = mode == Mode::Read ? "rb" : mode == Mode::Create ? "wb" : "r+b";
  f_ = std::fopen(fileName.c_str(), m);
  if (!f_) throw EInOutError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (f_) std::fclose(f_);
}

int64_t TFileStream::Read(void* buffer, int64_t n) {
  if (n <= 0) return 0;
  return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(n), f_));
}

void TFileStream::Write(const void* buffer, int64_t n) {
  if (n <= 0) return;
  if (std::fwrite(buffer, 1, static_cast<size_t>(n), f_) != static_cast<size_t>(n))
    throw EWriteError("Stream write error: " + name_);
}

int64_t TFileStream::Position() const { return static_cast<int64_t>(std::ftell(f_)); }

void TFileStream::SetPosition(int64_t pos) { std::fseek(f_, static_cast<long>(pos), SEEK_SET); }

// Measured by seeking to the end and back, so the position is the same afterwards.
int64_t TFileStream::Size() const {
  const long cur = std::ftell(f_);
  std::fseek(f_, 0, SEEK_END);
  const long end = std::ftell(f_);
  std::fseek(f_, cur, SEEK_SET);
  return end;
}

}  // namespace zt
