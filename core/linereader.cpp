/*
 * Reads text line by line and searches files for byte patterns, with and without case. TTextFile
 * buffers bytes from a file descriptor, a TStream or an in-memory string, and the free ReadLine,
 * GoToLine and FindLine helpers move a caller-held line counter over it. A live TFileRunView
 * registers, for the current thread, a byte range of one file, matched by device and inode. While
 * it lives, TTextFile::Open, TFileSearch::SetFilename and FileContainsText on that file see only
 * that range. The two readers, TTextFile and ReadViewText, put LinesBefore empty lines in front so
 * line numbers stay those of the whole file. TBaseSearch finds non-overlapping matches with a
 * folded Horspool loop or a vector filter on the pattern's first and last bytes; TFileSearch feeds
 * it a mapped file.
 */
#include "core/linereader.h"

#include "core/atomicfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/codepage.h"
#include "core/streams.h"
#include "core/textutil.h"

namespace zt {

namespace {

constexpr size_t kBufferSize = 1 << 20;

// The first CR or LF in [b, e), or e.  Outputs are read line by line in every reader, so this
// scan is the innermost loop of an import: sixteen bytes at a time where SSE2 is there.
const char* FindLineEnd(const char* b, const char* e) {
#if defined(__x86_64__) && defined(__GNUC__)
  // Each compare sets a byte lane to 0xFF where the byte is LF or CR. The movemask packs those
  // lanes into 16 bits, so the lowest set bit is the first line end in the block. The scalar loop
  // then finishes the last 0 to 15 bytes.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (e - b >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (mask != 0) return b + __builtin_ctz(static_cast<unsigned>(mask));
    b += 16;
  }
#endif
  while (b < e && *b != '\n' && *b != '\r') ++b;
  return b;
}

[[noreturn]] void RaiseIo(const std::string& what, const std::string& fileName) {
  // Reads errno here, so it must be called right after the failing system call, before anything
  // else can change it.
  throw EInOutError(what + " '" + fileName + "': " + std::strerror(errno));
}

// Opens a regular file that the byte searches can take (0 < size < 2 GiB) for reading and gives
// its size; -1 when the file is missing, unreadable, empty, too large or not a regular file.
int OpenSearchableFile(const std::string& fileName, int64_t& size) {
  if (fileName.empty()) return -1;
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  constexpr int64_t kTwoGiB = int64_t{1} << 31;
  // A size of 0 is refused along with the rest, so callers never map or search an empty file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size >= kTwoGiB) {
    ::close(fd);
    return -1;
  }
  size = st.st_size;
  return fd;
}

// The views in force on this thread, innermost last.
std::vector<const TFileRunView::TRange*>& RunViews() {
  // A stack of pointers into live TFileRunView objects. Each view erases itself on destruction, so
  // no pointer outlives its object. Views on other threads are never seen.
  thread_local std::vector<const TFileRunView::TRange*> views;
  return views;
}

}  // namespace

// ---- TFileRunView ---------------------------------------------------------------------------

TFileRunView::TFileRunView(const std::string& fileName, int64_t begin, int64_t end, int64_t linesBefore) {
  struct stat st {};
  // On failure active_ stays false, so the destructor does nothing and this view never registers.
  if (::stat(fileName.c_str(), &st) != 0) return;  // nothing to look at: every open fails anyway
  range_.Device = static_cast<uint64_t>(st.st_dev);
  range_.Inode = static_cast<uint64_t>(st.st_ino);
  // For example, begin -5, end 900 and a 500-byte file give Begin 0 and End 500. An end below
  // begin gives an empty range at Begin.
  range_.Begin = std::clamp<int64_t>(begin, 0, st.st_size);
  range_.End = std::clamp<int64_t>(end, range_.Begin, st.st_size);
  range_.LinesBefore = std::max<int64_t>(linesBefore, 0);
  RunViews().push_back(&range_);
  active_ = true;
}

TFileRunView::~TFileRunView() {
  if (!active_) return;
  auto& views = RunViews();
  // Erases by address rather than popping, so views destroyed out of order still leave the others
  // registered.
  views.erase(std::remove(views.begin(), views.end(), &range_), views.end());
}

bool TFileRunView::Find(int fd, TRange& range) {
  const auto& views = RunViews();
  if (views.empty() || fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  // Searches innermost first: when two live views name the same file, the newer one wins.
  for (auto it = views.rbegin(); it != views.rend(); ++it)
    if ((*it)->Device == static_cast<uint64_t>(st.st_dev) && (*it)->Inode == static_cast<uint64_t>(st.st_ino)) {
      range = **it;
      return true;
    }
  return false;
}

bool TFileRunView::ReadViewText(int fd, std::string& text) {
  TRange range;
  if (!Find(fd, range)) return false;
  std::string out(static_cast<size_t>(range.LinesBefore), '\n');
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(range.End - range.Begin));
  size_t got = 0;
  while (got < out.size() - at) {
    const ssize_t r = ::pread(fd, out.data() + at + got, out.size() - at - got, range.Begin + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw EInOutError(std::string("Cannot read file: ") + std::strerror(errno));
    if (r == 0) break;  // the file has shrunk since the view was made
    got += static_cast<size_t>(r);
  }
  // Trims to the bytes actually read, so a short read still returns the text up to the new end of
  // the file.
  out.resize(at + got);
  text = std::move(out);
  return true;
}

// ---- TTextFile ------------------------------------------------------------------------------

TTextFile::TTextFile(const std::string& fileName) { Open(fileName); }

TTextFile::~TTextFile() { Close(); }

std::unique_ptr<TTextFile> TTextFile::FromString(std::string content) {
  auto f = std::make_unique<TTextFile>();
  // The whole content is one already-filled buffer: Fill never refills it, and Reset only moves
  // pos_ back.
  f->memory_ = true;
  f->buf_.assign(content.begin(), content.end());
  f->len_ = f->buf_.size();
  return f;
}

void TTextFile::Open(const std::string& fileName) {
  Close();
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseIo("Cannot open file", fileName);
  fd_ = fd;
  fileName_ = fileName;
  // A small file gets a buffer of its own size: readers open several files per load and the
  // mutation tests thousands, and each fresh buffer is zero-filled.
  size_t size = kBufferSize;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
    size = std::clamp<size_t>(static_cast<size_t>(st.st_size) + 1, 4096, kBufferSize);
  buf_.resize(size);
  pos_ = len_ = 0;
  TFileRunView::TRange view;
  // With a view, the descriptor is moved to view.Begin and the counters that Fill consumes are
  // armed before the first read.
  if (TFileRunView::Find(fd, view)) {
    viewBegin_ = view.Begin;
    viewLength_ = view.End - view.Begin;
    blankLines_ = view.LinesBefore;
    Rewind();
  }
}

void TTextFile::AssignStream(TStream& stream, size_t bufferSize) {
  Close();
  stream_ = &stream;
  // Never zero bytes: a zero-sized buffer would make every stream Read return 0, which Fill takes
  // as the end.
  buf_.resize(bufferSize > 0 ? bufferSize : 1);
  pos_ = len_ = 0;
}

void TTextFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  viewBegin_ = 0;
  // A length of -1 marks "no view", so Fill reads the file to its real end; Rewind copies it into
  // viewLeft_.
  viewLength_ = viewLeft_ = -1;
  blankLines_ = blanksLeft_ = 0;
  memory_ = false;
  stream_ = nullptr;
  buf_.clear();
  pos_ = len_ = 0;
}

void TTextFile::Reset() {
  if (memory_) {
    pos_ = 0;
    return;
  }
  if (stream_) {
    // A stream rewinds to position 0 rather than to any view; the buffered bytes are dropped by
    // zeroing pos_ and len_.
    stream_->SetPosition(0);
    pos_ = len_ = 0;
    return;
  }
  if (fd_ < 0) throw EInOutError("File not open");
  Rewind();
}

void TTextFile::Rewind() {
  // Restores all three counters as well as the file offset, so a view's leading empty lines are
  // produced again after each Reset.
  if (::lseek(fd_, viewBegin_, SEEK_SET) < 0) RaiseIo("Cannot rewind file", fileName_);
  viewLeft_ = viewLength_;
  blanksLeft_ = blankLines_;
  pos_ = len_ = 0;
}

bool TTextFile::Fill() {
  // The order below sets precedence: stream source, then memory or closed file (nothing more),
  // then pending view blanks, then file bytes.
  if (pos_ < len_) return true;
  if (stream_) {
    const int64_t n = stream_->Read(buf_.data(), static_cast<int64_t>(buf_.size()));
    pos_ = 0;
    len_ = n > 0 ? static_cast<size_t>(n) : 0;
    return len_ > 0;
  }
  if (memory_ || fd_ < 0) return false;
  if (blanksLeft_ > 0) {  // the lines before the run of a view read as empty lines
    // For example, 3 000 000 pending blanks with a 1 MiB buffer come as three full buffers of LF
    // and then the rest.
    const size_t n = static_cast<size_t>(std::min<int64_t>(blanksLeft_, static_cast<int64_t>(buf_.size())));
    std::fill_n(buf_.begin(), n, '\n');
    blanksLeft_ -= static_cast<int64_t>(n);
    pos_ = 0;
    len_ = n;
    return true;
  }
  size_t want = buf_.size();
  // Caps the read at what is left of the view. Once viewLeft_ reaches 0, want is 0, no read is
  // made and n stays 0, which reports the end.
  if (viewLeft_ >= 0) want = static_cast<size_t>(std::min<int64_t>(viewLeft_, static_cast<int64_t>(want)));
  ssize_t n = 0;
  if (want > 0) do {
      n = ::read(fd_, buf_.data(), want);
    } while (n < 0 && errno == EINTR);
  if (n < 0) RaiseIo("Cannot read file", fileName_);
  if (viewLeft_ >= 0) viewLeft_ -= n;
  pos_ = 0;
  len_ = static_cast<size_t>(n);
  return len_ > 0;
}

bool TTextFile::Eof() { return !Fill(); }

int TTextFile::Peek() {
  if (!Fill()) return -1;
  return static_cast<unsigned char>(buf_[pos_]);
}

void TTextFile::SkipLineEnd(unsigned char c) {
  // CR LF is one line end, also when the buffer ends between the two bytes.
  if (c == '\r' && Peek() == '\n') ++pos_;
}

// Returns false only when nothing at all is left. A final line without a line end is still
// returned. For example, "ab\r\ncd" yields "ab", then "cd", then false.
bool TTextFile::GetLine(std::string& s) {
  s.clear();
  if (!Fill()) return false;
  for (;;) {
    if (!Fill()) return true;  // the last line has no line end
    const char* b = buf_.data() + pos_;
    const char* e = buf_.data() + len_;
    const char* q = FindLineEnd(b, e);
    s.append(b, q);
    if (q < e) {
      const unsigned char c = static_cast<unsigned char>(*q);
      pos_ = static_cast<size_t>(q - buf_.data()) + 1;
      SkipLineEnd(c);
      return true;
    }
    // No line end in this buffer: all of it has been appended, so marking it consumed forces the
    // next Fill to read more.
    pos_ = len_;
  }
}

int TTextFile::ReadIntAndSkipLine() {
  int c;
  while ((c = Peek()) >= 0 && c <= ' ') ++pos_;
  std::string token;
  while ((c = Peek()) > ' ') {
    token.push_back(static_cast<char>(c));
    ++pos_;
  }
  int value = 0;
  // The token runs to the next byte at or below space. An empty token at end of input or text
  // TryStrToInt refuses both raise EInOutError.
  if (token.empty() || !TryStrToInt(token, value)) throw EInOutError("Invalid numeric input");
  // Throws away the rest of the line after the number, up to and including its line end; CR LF
  // counts as one.
  while ((c = Peek()) >= 0) {
    ++pos_;
    if (c == '\n' || c == '\r') {
      SkipLineEnd(static_cast<unsigned char>(c));
      break;
    }
  }
  return value;
}

// ---- line readers ---------------------------------------------------------------------------

void ReadLine(int& lineNo, TTextFile& f, std::string& s) {
  // Checks first and throws EFileEnded, so lineNo only counts lines that were really read.
  if (f.Eof()) throw EFileEnded();
  f.GetLine(s);
  ++lineNo;
}

void SkipLine(int& lineNo, TTextFile& f) {
  std::string s;
  ReadLine(lineNo, f, s);
}

void ResetAndReadLine(int& lineNo, TTextFile& f, std::string& s) {
  f.Reset();
  const int keep = lineNo;
  // After success lineNo is 1, the number of the line just read from the top.
  lineNo = 0;
  try {
    ReadLine(lineNo, f, s);
  } catch (const EFileEnded&) {
    lineNo = keep;  // a failed read leaves the counter as it was
    throw;
  }
}

void ReadIntLine(int& lineNo, TTextFile& f, int& value) {
  if (f.Eof()) throw EFileEnded();
  // Counts one line even when ReadIntAndSkipLine has also skipped empty lines before the number.
  ++lineNo;
  value = f.ReadIntAndSkipLine();
}

void GoToLine(int& lineNo, TTextFile& f, std::string& s, int n) {
  while (lineNo < n && !f.Eof()) ReadLine(lineNo, f, s);
}

// ---- finders --------------------------------------------------------------------------------

bool FindLine(int& lineNo, TTextFile& f, std::string& s, std::string_view text) {
  return FindLineIf(lineNo, f, s, [&](const std::string& l) { return ContainsText(l, text); });
}

bool FindLineWithAll(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b) {
  return FindLineIf(lineNo, f, s, [&](const std::string& l) { return ContainsAllTexts(l, a, b); });
}

bool FindLineWithAll(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b,
                     std::string_view c) {
  return FindLineIf(lineNo, f, s, [&](const std::string& l) { return ContainsAllTexts(l, a, b, c); });
}

bool FindLineWithAny(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b) {
  return FindLineIf(lineNo, f, s, [&](const std::string& l) { return ContainsAnyText(l, a, b); });
}

bool FindLineWithAny(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b,
                     std::string_view c) {
  return FindLineIf(lineNo, f, s, [&](const std::string& l) { return ContainsAnyText(l, a, b, c); });
}

bool FindLineWithout(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view notB) {
  // Matches a line that contains a but not notB.
  return FindLineIf(lineNo, f, s,
                    [&](const std::string& l) { return ContainsText(l, a) && !ContainsText(l, notB); });
}

bool FindLineWithAnyWithout(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b,
                            std::string_view notC) {
  return FindLineIf(lineNo, f, s,
                    [&](const std::string& l) { return ContainsAnyText(l, a, b) && !ContainsText(l, notC); });
}

bool FindLastLine(int& lineNo, TTextFile& f, std::string& s, std::string_view text) {
  return FindLastLineIf(lineNo, f, s, [&](const std::string& l) { return ContainsText(l, text); });
}

bool FindLastLineWithAll(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b) {
  return FindLastLineIf(lineNo, f, s, [&](const std::string& l) { return ContainsAllTexts(l, a, b); });
}

bool FindLastLineBefore(int& lineNo, TTextFile& f, std::string& s, int maxLineNo, std::string_view text) {
  return FindLastLineIf(
      lineNo, f, s, [&](const std::string& l) { return ContainsText(l, text); }, maxLineNo);
}

bool FindLastLineBefore(int& lineNo, TTextFile& f, std::string& s, std::string_view text, int maxLineNo) {
  // The same search with the last two arguments in the other order; it forwards to the overload
  // above.
  return FindLastLineBefore(lineNo, f, s, maxLineNo, text);
}

// ---- byte search kernels ---------------------------------------------------------------------

// A pattern folded through a byte table, with what the vector filter needs: for its first and
// last byte, a (mask, value) pair such that every raw byte b folding to that byte satisfies
// (b | mask) == value.  Bytes that pass the filter are checked in full afterwards.
struct TFoldedPattern {
  // The pattern with every byte already passed through fold; MatchAt compares the folded data byte
  // by byte against it.
  std::vector<uint8_t> pat;
  const uint8_t* fold;
  uint8_t firstMask = 0, firstVal = 0, lastMask = 0, lastVal = 0;
  bool filterOk = true;

  TFoldedPattern(std::string_view pattern, const uint8_t* foldTable) : fold(foldTable) {
    pat.resize(pattern.size());
    for (size_t k = 0; k < pattern.size(); ++k) pat[k] = fold[static_cast<uint8_t>(pattern[k])];
    if (!pat.empty()) {
      filterOk = Anchor(pat.front(), firstMask, firstVal) && Anchor(pat.back(), lastMask, lastVal);
    }
  }
  bool CanFilter() const { return filterOk && !pat.empty(); }

  // Collects every raw byte that folds to folded. For example, with 'A' (0x41) and 'a' (0x61) both
  // folding to 0x61, the two differ only in bit 0x20. That gives mask 0x20 and value 0x61, and
  // only those two bytes satisfy (b | 0x20) == 0x61. With one variant the mask is 0 and the test
  // is plain equality. Any other set turns the filter off.
  bool Anchor(uint8_t folded, uint8_t& mask, uint8_t& val) const {
    int variants[256], nv = 0;
    for (int b = 0; b < 256; ++b)
      if (fold[b] == folded) variants[nv++] = b;
    if (nv == 1) {
      mask = 0;
      val = static_cast<uint8_t>(variants[0]);
      return true;
    }
    if (nv == 2 && (variants[0] ^ variants[1]) == 0x20) {
      mask = 0x20;
      val = static_cast<uint8_t>(variants[0] | 0x20);
      return true;
    }
    return false;
  }

  bool MatchAt(const uint8_t* d) const {
    for (size_t k = 0; k < pat.size(); ++k)
      if (fold[d[k]] != pat[k]) return false;
    return true;
  }
};

namespace {

// Leftmost start s, from <= s <= n - m, where the pattern matches; -1 when none.  The plain loop
// is the reference and the tail of the vector forms.
int64_t FindFoldedScalar(const TFoldedPattern& fp, const uint8_t* d, int64_t n, int64_t from) {
  const int64_t m = static_cast<int64_t>(fp.pat.size());
  for (int64_t s = std::max<int64_t>(from, 0); s + m <= n; ++s) {
    // The two cheap single-byte filters run before the full MatchAt compare.
    if (static_cast<uint8_t>(d[s] | fp.firstMask) == fp.firstVal &&
        static_cast<uint8_t>(d[s + m - 1] | fp.lastMask) == fp.lastVal && fp.MatchAt(d + s))
      return s;
  }
  return -1;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) int64_t FindFoldedAvx2(const TFoldedPattern& fp, const uint8_t* d, int64_t n,
                                                       int64_t from) {
  const int64_t m = static_cast<int64_t>(fp.pat.size());
  int64_t i = std::max<int64_t>(from, 0);
  const __m256i fm = _mm256_set1_epi8(static_cast<char>(fp.firstMask));
  const __m256i fv = _mm256_set1_epi8(static_cast<char>(fp.firstVal));
  const __m256i lm = _mm256_set1_epi8(static_cast<char>(fp.lastMask));
  const __m256i lv = _mm256_set1_epi8(static_cast<char>(fp.lastVal));
  // Load b starts m - 1 bytes after load a, so bit j of the mask means both the first-byte and
  // last-byte filters passed for a match starting at i + j. The loop bound keeps load b inside n;
  // the scalar loop handles what is left from i.
  for (; i + m - 1 + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + m - 1));
    const __m256i eq = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, fm), fv),
                                        _mm256_cmpeq_epi8(_mm256_or_si256(b, lm), lv));
    uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(eq));
    while (mask) {
      const int64_t s = i + __builtin_ctz(mask);
      if (fp.MatchAt(d + s)) return s;
      // Clears the lowest set bit, so candidates are tried from left to right and the first full
      // match returned is the leftmost.
      mask &= mask - 1;
    }
  }
  return FindFoldedScalar(fp, d, n, i);
}

int64_t FindFoldedSse2(const TFoldedPattern& fp, const uint8_t* d, int64_t n, int64_t from) {
  const int64_t m = static_cast<int64_t>(fp.pat.size());
  int64_t i = std::max<int64_t>(from, 0);
  const __m128i fm = _mm_set1_epi8(static_cast<char>(fp.firstMask));
  const __m128i fv = _mm_set1_epi8(static_cast<char>(fp.firstVal));
  const __m128i lm = _mm_set1_epi8(static_cast<char>(fp.lastMask));
  const __m128i lv = _mm_set1_epi8(static_cast<char>(fp.lastVal));
  for (; i + m - 1 + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + m - 1));
    const __m128i eq =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, fm), fv), _mm_cmpeq_epi8(_mm_or_si128(b, lm), lv));
    uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(eq));
    while (mask) {
      const int64_t s = i + __builtin_ctz(mask);
      if (fp.MatchAt(d + s)) return s;
      mask &= mask - 1;
    }
  }
  return FindFoldedScalar(fp, d, n, i);
}
#endif

int64_t FindFolded(const TFoldedPattern& fp, const uint8_t* d, int64_t n, int64_t from) {
#if defined(__x86_64__) && defined(__GNUC__)
  // Checked once per process on first use; SSE2 is always present on x86-64, so no check is needed
  // for it.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? FindFoldedAvx2(fp, d, n, from) : FindFoldedSse2(fp, d, n, from);
#else
  return FindFoldedScalar(fp, d, n, from);
#endif
}

std::atomic<bool>& VectorFilterFlag() {
  // Process-wide and relaxed: it only picks between two routes to the same answer, so no ordering
  // with other memory is needed.
  static std::atomic<bool> on{true};
  return on;
}
bool VectorFilterOn() { return VectorFilterFlag().load(std::memory_order_relaxed); }

// The Horspool loop itself: p is the offset aligned with the pattern's last byte.
int64_t HorspoolFind(const TFoldedPattern& fp, const uint8_t* d, int64_t n, int64_t p, const int64_t* shift,
                     int jumpShift) {
  const int64_t m = static_cast<int64_t>(fp.pat.size());
  while (p < n) {
    int64_t s;
    // The shift table is 0 only for bytes that fold to the pattern's last byte, so this loop stops
    // exactly at a candidate end. It leaves as soon as p passes the data.
    while ((s = shift[d[p]]) != 0) {
      p += s;
      if (p >= n) return -1;
    }
    const uint8_t* start = d + p - (m - 1);
    int64_t k = 0;
    while (k < m - 1 && fp.fold[start[k]] == fp.pat[k]) ++k;
    if (k == m - 1) return p - m + 1;
    p += jumpShift;
  }
  return -1;
}

}  // namespace

// ---- TBaseSearch ----------------------------------------------------------------------------

void TBaseSearch::UseVectorFilter(bool on) { VectorFilterFlag().store(on); }

const std::vector<int>& TBaseSearch::CaseBlindTable() {
  // A lower-case map built once on first use. Only its first 256 entries are used in this file, as
  // byte fold tables. For example, 'A' maps to 'a', 0xC9 to 0xE9, 0x100 to 0x101 and 0x139 to
  // 0x13A.
  static const std::vector<int> table = [] {
    std::vector<int> t(kTableSize);
    for (int c = 0; c < kTableSize; ++c) {
      int l = c;
      if (c >= 'A' && c <= 'Z') l = c + 32;
      else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) l = c + 32;  // Latin-1 letters
      else if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) l = (c % 2 == 0) ? c + 1 : c;
      else if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) l = (c % 2 == 1) ? c + 1 : c;
      else if (c == 0x178) l = 0xFF;
      else if (c == 0x386) l = 0x3AC;  // Greek
      else if (c >= 0x388 && c <= 0x38A) l = c + 37;
      else if (c == 0x38C) l = 0x3CC;
      else if (c == 0x38E || c == 0x38F) l = c + 63;
      else if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) l = c + 32;
      else if (c >= 0x400 && c <= 0x40F) l = c + 80;  // Cyrillic
      else if (c >= 0x410 && c <= 0x42F) l = c + 32;
      t[c] = l;
    }
    return t;
  }();
  return table;
}

TBaseSearch::TBaseSearch() : Shift(kTableSize, 0) {
  // Builds the shared table up front; the fold table starts as identity until PrepareTables picks
  // one by case mode.
  CaseBlindTable();
  for (int b = 0; b < 256; ++b) fold_[b] = static_cast<uint8_t>(b);
}

TBaseSearch::~TBaseSearch() { SetSearchRange(nullptr, 0); }

void TBaseSearch::SetPattern(std::string_view pattern) {
  // Setting the same pattern keeps the prepared tables; any change only marks them stale, and the
  // next Search rebuilds them.
  if (pattern == fPattern) return;
  fPattern.assign(pattern);
  fPatLen = static_cast<int>(fPattern.size());
  fPatInitialized = false;
}

void TBaseSearch::SetCaseSensitive(bool value) {
  if (value == fCaseSensitive) return;
  fCaseSensitive = value;
  fPatInitialized = false;
}

void TBaseSearch::SetSearchRange(const uint8_t* data, int64_t length) {
  fStart = nullptr;
  fEnd = nullptr;
  fDataLength = 0;
  fPos = 0;
  // The bytes are not copied: data must stay valid while searches run. Null data or a length of 0
  // or less leaves an empty range, and Search then returns -1.
  if (data && length > 0) {
    fStart = data;
    fDataLength = length;
    fEnd = data + length;
  }
}

void TBaseSearch::PrepareTables() {
  const std::vector<int>& blind = CaseBlindTable();
  for (int b = 0; b < 256; ++b) fold_[b] = static_cast<uint8_t>(fCaseSensitive ? b : blind[b]);
  const int m = fPatLen;
  std::fill(Shift.begin(), Shift.end(), m);
  auto fp = [&](int k) { return fold_[static_cast<uint8_t>(fPattern[k])]; };
  // Horspool shifts are indexed by folded byte. For example, pattern "abca" (m 4) gives a 3, b 2
  // and c 1, and every other byte 4. JumpShift then takes a's 3, and a's entry becomes 0 to mark
  // candidate ends.
  for (int k = 0; k <= m - 2; ++k) Shift[fp(k)] = m - 1 - k;
  JumpShift = Shift[fp(m - 1)];
  Shift[fp(m - 1)] = 0;
  // The inner loop looks the raw byte up directly: fold and shift in one table.
  for (int b = 0; b < 256; ++b) shift8_[b] = Shift[fold_[b]];
  folded_ = std::make_unique<TFoldedPattern>(fPattern, fold_);
  fPatInitialized = true;
}

int64_t TBaseSearch::FindFrom(int64_t startPos) {
  // startPos is where the pattern's last byte may first lie. The floor of m - 1 keeps the first
  // possible start at 0 or later.
  fPos = std::max<int64_t>(startPos, fPatLen - 1);
  return Search();
}

int64_t TBaseSearch::FindNext() { return Search(); }

int64_t TBaseSearch::Search() {
  // An empty pattern, no range, data shorter than the pattern or an exhausted position all end the
  // search and park fPos at the end.
  if (fPatLen == 0 || !fStart || fDataLength < fPatLen || fPos >= fDataLength) {
    fPos = fDataLength;
    return -1;
  }
  if (!fPatInitialized) PrepareTables();
  const TFoldedPattern& fp = *folded_;
  const int64_t m = fPatLen;
  int64_t found;
  if (fp.CanFilter() && VectorFilterOn()) {
    // The leftmost match whose last byte lies at fPos or later: the same answer as the skip
    // loop below, found with a vector filter on the first and last bytes.
    found = FindFolded(fp, fStart, fDataLength, fPos - (m - 1));
  } else {
    found = HorspoolFind(fp, fStart, fDataLength, fPos, shift8_, JumpShift);
  }
  if (found < 0) {
    fPos = fDataLength;
    return -1;
  }
  // fPos holds the last-byte position of the next try. For example, found 5 and m 3 give fPos 10,
  // so the next match starts at 8 or later, just after this one.
  fPos = found + (m - 1) + m;  // the next match cannot overlap this one
  return found;
}

// ---- TFileSearch ----------------------------------------------------------------------------

TFileSearch::~TFileSearch() { Release(); }

void TFileSearch::Release() {
  SetSearchRange(nullptr, 0);
  // The mapping is released here as well as the range, so the TBaseSearch pointers never outlive
  // the mapped bytes.
  if (map_) ::munmap(map_, mapLen_);
  map_ = nullptr;
  mapLen_ = 0;
  fFilename.clear();
}

void TFileSearch::SetFilename(const std::string& fileName) {
  Release();
  int64_t size = 0;
  const int fd = OpenSearchableFile(fileName, size);
  // On any failure the object stays released: no file name and an empty range.
  if (fd < 0) return;
  TFileRunView::TRange view;
  if (!TFileRunView::Find(fd, view)) view.End = size;  // the whole file
  view.End = std::min(view.End, size);  // a file that shrank since the view was made
  view.Begin = std::min(view.Begin, view.End);
  // The whole file is mapped even for a view, and only the view's bytes become the search range.
  // The mapping stays valid after the descriptor is closed.
  void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return;
  ::madvise(p, static_cast<size_t>(size), MADV_SEQUENTIAL);
  map_ = p;
  mapLen_ = static_cast<size_t>(size);
  fFilename = fileName;
  SetSearchRange(static_cast<const uint8_t*>(p) + view.Begin, view.End - view.Begin);
}

bool FileContainsText(const std::string& fileName, std::string_view text, bool useStreamSearch) {
  // Both modes answer the same question: whether the bytes contain the text, ignoring case.
  // The file is read through a 1 MiB window (faster than mapping it, and bounded in memory);
  // the last m - 1 bytes of each window are carried over so that a match across two windows
  // is seen.
  (void)useStreamSearch;
  // The search runs on Windows-1252 bytes, as the files are matched byte by byte. The empty check
  // also keeps m - 1 below from wrapping around.
  const std::string pattern = Utf8ToCp1252(text);
  if (pattern.empty()) return false;
  int64_t size = 0;
  const int fd = OpenSearchableFile(fileName, size);
  if (fd < 0) return false;
  TFileRunView::TRange view;
  int64_t left = size;  // the bytes still to be searched
  if (TFileRunView::Find(fd, view)) {
    left = view.End - view.Begin;
    // A failed seek sets left to 0, so the loop is skipped and the text reads as not found.
    if (::lseek(fd, view.Begin, SEEK_SET) < 0) left = 0;
  }
  uint8_t fold[256];
  const std::vector<int>& table = TBaseSearch::CaseBlindTable();
  // Narrows the case-blind table to a byte fold table, so the search is always case-blind here.
  for (int b = 0; b < 256; ++b) fold[b] = static_cast<uint8_t>(table[b]);
  TFoldedPattern fp(pattern, fold);
  const size_t m = fp.pat.size();
  std::vector<uint8_t> buf(m - 1 + kBufferSize);
  size_t kept = 0;
  bool found = false;
  while (left > 0) {
    ssize_t r;
    do {
      // New bytes land after the kept tail, so a window holds up to m - 1 old bytes plus up to 1
      // MiB new ones, which is the size of buf.
      r = ::read(fd, buf.data() + kept, static_cast<size_t>(std::min<int64_t>(left, kBufferSize)));
    } while (r < 0 && errno == EINTR);
    if (r <= 0) break;  // end of file, or unreadable: not found
    left -= r;
    const int64_t len = static_cast<int64_t>(kept) + r;
    const int64_t pos = fp.CanFilter() && VectorFilterOn() ? FindFolded(fp, buf.data(), len, 0)
                                                          : FindFoldedScalar(fp, buf.data(), len, 0);
    if (pos >= 0) {
      found = true;
      break;
    }
    // Carries the last m - 1 bytes forward. For example, with a 5-byte pattern and a window ending
    // in "hel", the next window starts with 4 old bytes and can still find the match that ends in
    // "lo".
    kept = std::min<size_t>(m - 1, static_cast<size_t>(len));
    std::memmove(buf.data(), buf.data() + len - static_cast<int64_t>(kept), kept);
  }
  ::close(fd);
  return found;
}

std::vector<std::string> ReadTextFileLines(const std::string& fileName) {
  TTextFile f(fileName);
  std::vector<std::string> lines;
  std::string line;
  while (f.GetLine(line)) lines.push_back(line);
  return lines;
}

void WriteTextFileLines(const std::string& fileName, const std::vector<std::string>& lines) {
  // Written whole or not at all: a full disk leaves the previous file as it was.
  size_t size = 0;
  for (const auto& l : lines) size += l.size() + 2;
  std::string bytes;
  bytes.reserve(size);
  // Each line, the last one too, ends in CR LF; the reserve above is the exact final size.
  for (const auto& l : lines) bytes.append(l).append("\r\n");
  AtomicWriteFile(fileName, bytes);
}

}  // namespace zt
