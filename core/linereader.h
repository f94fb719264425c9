// Line-by-line reading of program output files, the line finders the readers use, and a fast
// test of whether a whole file contains a text.
//
// The caller owns the reading state: the open file F, the line counter LineNo (the number of
// the line last read, from 1) and the current line S.  A line that is required but missing
// raises EFileEnded ("File corrupted") and leaves LineNo unchanged.  LF, CR LF and a lone CR all
// end a line.  Lines are kept as the file's bytes.
//
// All containment tests ignore letter case.  The scanning finders test the current line first
// (so calling one again without reading on finds the same line), never raise at the end of the
// file, and let the user interface process its events every 10,000 lines.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/progress.h"

namespace zt {

class TStream;

// A text file read sequentially through a large buffer; also over text held in memory, and over
// an open byte stream (AssignStream).
class TTextFile {
 public:
  TTextFile() = default;
  // Opens fileName for reading; EInOutError when it cannot be opened.
  explicit TTextFile(const std::string& fileName);
  ~TTextFile();
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  // A file that reads `content` (tests, text already in memory).
  static std::unique_ptr<TTextFile> FromString(std::string content);

  void Open(const std::string& fileName);
  // Reads the lines of an open stream: Reset puts the stream at 0, and each time the buffer is
  // used up the next bufferSize bytes are read from it (a read of 0 bytes is the end).  The
  // stream is not owned; Close leaves it open and usable.
  void AssignStream(TStream& stream, size_t bufferSize = 128);
  void Close();
  bool IsOpen() const { return fd_ >= 0 || memory_ || stream_; }
  const std::string& FileName() const { return fileName_; }

  // Back to the first byte.
  void Reset();
  // No byte left.
  bool Eof();
  // The next line without its line end; false (s emptied) at the end of the file.
  bool GetLine(std::string& s);
  // Skips blanks, tabs and line ends; then reads an integer token and the rest of its line.
  // EInOutError when no integer stands there.
  int ReadIntAndSkipLine();

 private:
  bool Fill();  // refills the buffer when it is used up; false at the end of the file
  int Peek();   // next byte or -1
  void SkipLineEnd(unsigned char c);
  void Rewind();  // an open file back to the start of what it shows

  int fd_ = -1;
  // A file seen as one of its runs (TFileRunView): where its bytes start and how many remain,
  // and the empty lines that stand for the lines before them.
  int64_t viewBegin_ = 0;
  int64_t viewLength_ = -1;  // -1: the whole file
  int64_t viewLeft_ = -1;
  int64_t blankLines_ = 0, blanksLeft_ = 0;
  bool memory_ = false;
  TStream* stream_ = nullptr;  // not owned
  std::string fileName_;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
};

// ---- a file seen as one of its runs --------------------------------------------------------------
// Some outputs hold several runs one after another (a job with follow-up steps, a restarted run
// appended to its first attempt, outputs joined by a script).  While a TFileRunView lives, every
// open of the file on this thread - TTextFile, TFileSearch, FileContainsText, ReadTextFileLines -
// sees only the bytes [begin, end) of it, after `linesBefore` empty lines that stand for the lines
// before them: a reader meets one run only, and the lines keep their numbers in the file.  The
// file is recognised by its device and inode, so another spelling of its path is the same file;
// other files are seen whole.  Views nest; the innermost one of a file holds.
class TFileRunView {
 public:
  TFileRunView(const std::string& fileName, int64_t begin, int64_t end, int64_t linesBefore);
  ~TFileRunView();
  TFileRunView(const TFileRunView&) = delete;
  TFileRunView& operator=(const TFileRunView&) = delete;

  struct TRange {
    uint64_t Device = 0, Inode = 0;
    int64_t Begin = 0, End = 0, LinesBefore = 0;
  };
  // The view of the open file fd, if one is in force.
  static bool Find(int fd, TRange& range);
  // For readers that hold a whole output in memory: when a view of the open file fd is in force,
  // `text` becomes what TTextFile reads of it (a line end for each line before the run, then the
  // run's bytes) and the answer is true; otherwise nothing changes.  EInOutError when it cannot
  // be read.
  static bool ReadViewText(int fd, std::string& text);

 private:
  TRange range_;
  bool active_ = false;
};

// ---- line readers ---------------------------------------------------------------------------
void ReadLine(int& lineNo, TTextFile& f, std::string& s);
void SkipLine(int& lineNo, TTextFile& f);
// Rewinds, LineNo = 0, then ReadLine.
void ResetAndReadLine(int& lineNo, TTextFile& f, std::string& s);
// One integer (blanks and line ends before it skipped) and the rest of its line; LineNo + 1.
void ReadIntLine(int& lineNo, TTextFile& f, int& value);
// ReadLine until LineNo >= n or the file ends.
void GoToLine(int& lineNo, TTextFile& f, std::string& s, int n);

// ---- scanning finders -----------------------------------------------------------------------
// The scanning loop shared by every finder: tests S, reads on while the test fails and the file
// has lines left; answers the test of the last line held.
template <class Pred>
bool FindLineIf(int& lineNo, TTextFile& f, std::string& s, Pred pred) {
  int sincePump = 0;
  while (!pred(s) && !f.Eof()) {
    ReadLine(lineNo, f, s);
    if (++sincePump == 10000) {
      sincePump = 0;
      ProcessAppMessages();
    }
  }
  return pred(s);
}

bool FindLine(int& lineNo, TTextFile& f, std::string& s, std::string_view text);
bool FindLineWithAll(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b);
bool FindLineWithAll(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b,
                     std::string_view c);
bool FindLineWithAny(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b);
bool FindLineWithAny(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b,
                     std::string_view c);
// A line with a and without notB.
bool FindLineWithout(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view notB);
// A line with a or b, and without notC.
bool FindLineWithAnyWithout(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b,
                            std::string_view notC);

// ---- last-line finders ----------------------------------------------------------------------
// The last matching line of the whole file; LineNo and S are left on it.  When nothing matches
// the result is false with LineNo = 1 (S the first line); an empty file gives false too.
template <class Pred>
bool FindLastLineIf(int& lineNo, TTextFile& f, std::string& s, Pred pred, int maxLineNo = INT_MAX);

bool FindLastLine(int& lineNo, TTextFile& f, std::string& s, std::string_view text);
bool FindLastLineWithAll(int& lineNo, TTextFile& f, std::string& s, std::string_view a, std::string_view b);
// The last line containing text among lines 1..maxLineNo.  Both argument orders are accepted.
bool FindLastLineBefore(int& lineNo, TTextFile& f, std::string& s, int maxLineNo, std::string_view text);
bool FindLastLineBefore(int& lineNo, TTextFile& f, std::string& s, std::string_view text, int maxLineNo);

// ---- byte search ----------------------------------------------------------------------------
struct TFoldedPattern;  // the pattern as the search kernels take it (linereader.cpp)

// Boyer-Moore-Horspool search of a byte pattern in one range of memory.  Offsets are 0-based
// within the range; -1 means not found.  Matches found one after another never overlap.
class TBaseSearch {
 public:
  static constexpr int kTableSize = 1104;  // character codes 0..1103

  TBaseSearch();
  virtual ~TBaseSearch();
  TBaseSearch(const TBaseSearch&) = delete;
  TBaseSearch& operator=(const TBaseSearch&) = delete;

  const std::string& Pattern() const { return fPattern; }
  void SetPattern(std::string_view pattern);
  bool CaseSensitive() const { return fCaseSensitive; }
  void SetCaseSensitive(bool value);

  // The searched range: length bytes from data (none when data is null or length <= 0).
  virtual void SetSearchRange(const uint8_t* data, int64_t length);

  int64_t FindFirst() { return FindFrom(0); }
  // Places the pattern's last byte at offset max(startPos, length - 1) and searches on.
  int64_t FindFrom(int64_t startPos);
  int64_t FindNext();

  // The searches use a vector filter on the first and last byte of the pattern where the
  // processor has one; off, they run the plain skip-table loop.  Same results either way.
  static void UseVectorFilter(bool on);

  // Lower-case form of each character code 0..1103.
  static const std::vector<int>& CaseBlindTable();

 protected:
  void PrepareTables();
  int64_t Search();

  std::string fPattern;
  int fPatLen = 0;
  bool fCaseSensitive = false;
  bool fPatInitialized = false;
  std::vector<int> Shift;  // indexed by folded character code
  int JumpShift = 0;
  const uint8_t* fStart = nullptr;
  int64_t fDataLength = 0;
  const uint8_t* fEnd = nullptr;
  int64_t fPos = 0;  // offset aligned with the pattern's last byte
  uint8_t fold_[256];      // byte -> folded byte (identity when case-sensitive)
  int64_t shift8_[256];    // Shift seen through fold_, for the inner loop

 private:
  std::unique_ptr<TFoldedPattern> folded_;  // built with the tables, once per pattern
};

// The search range is the whole content of one file, mapped read-only.
class TFileSearch : public TBaseSearch {
 public:
  TFileSearch() = default;
  ~TFileSearch() override;
  const std::string& Filename() const { return fFilename; }
  // Releases the previous file; maps the new one when it exists, can be read and holds
  // 0 < size < 2 GiB.  Otherwise the range stays empty and every search answers -1.
  void SetFilename(const std::string& fileName);

 private:
  void Release();
  std::string fFilename;
  void* map_ = nullptr;
  size_t mapLen_ = 0;
};

// Whether the file's bytes contain text (converted to the single-byte code page of the files),
// ignoring case.  False for a missing, empty or unreadable file.  Both search modes give the
// same answer.
bool FileContainsText(const std::string& fileName, std::string_view text, bool useStreamSearch = false);

// ---------------------------------------------------------------------------------------------
template <class Pred>
bool FindLastLineIf(int& lineNo, TTextFile& f, std::string& s, Pred pred, int maxLineNo) {
  // Pass one: the number of the last match.  An empty file has no line to look in.
  f.Reset();
  if (f.Eof()) {
    lineNo = 1;
    s.clear();
    return false;
  }
  ResetAndReadLine(lineNo, f, s);
  int last = 0;
  while (FindLineIf(lineNo, f, s, pred)) {
    if (lineNo > maxLineNo) break;
    last = lineNo;
    if (f.Eof()) break;  // a match on the last line ends the pass
    ReadLine(lineNo, f, s);
  }
  // Pass two: walk to that line, so that reading goes on after it; the text test is not run
  // again on the lines before it.
  ResetAndReadLine(lineNo, f, s);
  if (last == 0) return false;
  return FindLineIf(lineNo, f, s, [&](const std::string&) { return lineNo >= last; });
}

// Every line of a text file (LF, CR LF or CR line ends), without line ends; raises EInOutError
// when the file cannot be opened.
std::vector<std::string> ReadTextFileLines(const std::string& fileName);

// Writes the lines as the new content of the file, each ended by CR LF, atomically
// (AtomicWriteFile): EInOutError naming the file and the reason when it cannot be written, the
// old file then left as it was.
void WriteTextFileLines(const std::string& fileName, const std::vector<std::string>& lines);

}  // namespace zt
