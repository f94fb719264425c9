/*
 * Reads text in the manner of Pascal text files, from a TStream through a 64 KiB buffer; the
 * stream is either owned (a file or text in memory) or borrowed from the caller. Fill refills the
 * buffer only when it is used up. Advance is the one step that counts lines, taking LF, CR and CR
 * LF each as one line end. Token readers first skip blanks and every control byte, and the number
 * readers turn a failed conversion into EInOutError.
 */
#include "core/pascaltext.h"

#include <cmath>

#include "core/progress.h"
#include "core/textutil.h"

namespace zt {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

bool IsLineEnd(int c) { return c == '\n' || c == '\r'; }
bool IsBlankOrTab(int c) { return c == ' ' || c == '\t'; }
// Separators of number tokens: blanks, tabs, line ends and the other control bytes.
bool IsSeparator(int c) { return c >= 0 && c <= ' '; }

[[noreturn]] void RaiseNotNumber(const std::string& token) {
  throw EInOutError("Invalid numeric input '" + token + "'");
}

}  // namespace

TPascalText::TPascalText() : buf_(kBufferSize) {}

TPascalText::TPascalText(const std::string& fileName) : TPascalText() {
  owned_ = std::make_unique<TFileStream>(fileName, TFileStream::Mode::Read);
  stream_ = owned_.get();
  fileName_ = fileName;
}

TPascalText::TPascalText(TStream& stream) : TPascalText() {
  stream_ = &stream;
  // A borrowed stream is read from its start; the caller still owns it.
  stream_->SetPosition(0);
}

TPascalText::~TPascalText() = default;

std::unique_ptr<TPascalText> TPascalText::FromString(std::string content) {
  std::unique_ptr<TPascalText> t(new TPascalText());
  t->owned_ = std::make_unique<TMemoryStream>(std::vector<uint8_t>(content.begin(), content.end()));
  t->stream_ = t->owned_.get();
  return t;
}

void TPascalText::Reset() {
  stream_->SetPosition(0);
  pos_ = len_ = 0;
  // Dropping the buffered bytes makes the next Peek read again from position 0.
  lineNo_ = 1;
}

bool TPascalText::Fill() {
  if (pos_ < len_) return true;
  const int64_t n = stream_->Read(buf_.data(), static_cast<int64_t>(buf_.size()));
  pos_ = 0;
  // A failed or empty read counts as the end of the file.
  len_ = n > 0 ? static_cast<size_t>(n) : 0;
  return len_ > 0;
}

int TPascalText::Peek() {
  if (!Fill()) return -1;
  return static_cast<unsigned char>(buf_[pos_]);
}

void TPascalText::Advance() {
  const int c = Peek();
  if (c < 0) return;
  ++pos_;
  if (c == '\r') {
    if (Peek() == '\n') ++pos_;  // CR LF is one line end, also across a buffer refill
    ++lineNo_;
  } else if (c == '\n') {
    ++lineNo_;
  }
}

bool TPascalText::AtLineEnd() {
  const int c = Peek();
  return c < 0 || IsLineEnd(c);
}

bool TPascalText::Eof() { return !Fill(); }

bool TPascalText::Eoln() { return AtLineEnd(); }

void TPascalText::SkipBlanks(bool lineEnds) {
  for (;;) {
    const int c = Peek();
    if (c < 0) return;
    if (lineEnds ? IsSeparator(c) : IsBlankOrTab(c))
      Advance();
    else
      return;
  }
}

bool TPascalText::SeekEof() {
  SkipBlanks(true);
  return Eof();
}

bool TPascalText::SeekEoln() {
  SkipBlanks(false);
  return AtLineEnd();
}

void TPascalText::SkipChars(int n) {
  // Stops at a line end without consuming it, so fewer than n bytes may be skipped; no line is
  // counted here.
  for (int i = 0; i < n && !AtLineEnd(); ++i) ++pos_;
}

std::string TPascalText::ReadChars(int n) {
  std::string s;
  for (int i = 0; i < n && !AtLineEnd(); ++i) s.push_back(buf_[pos_++]);
  return s;
}

std::string TPascalText::ReadRest() {
  std::string s;
  while (Fill()) {
    const char* b = buf_.data() + pos_;
    const char* e = buf_.data() + len_;
    const char* q = b;
    while (q < e && *q != '\n' && *q != '\r') ++q;
    s.append(b, q);
    pos_ = static_cast<size_t>(q - buf_.data());
    if (q < e) break;
  }
  return s;
}

void TPascalText::SkipLine() { ReadLine(); }

std::string TPascalText::ReadLine() {
  // A last line without a line end is still read; only a position with no byte left raises.
  if (Eof()) throw EFileEnded();
  std::string s = ReadRest();
  Advance();  // the line end, when there is one
  return s;
}

bool TPascalText::FindLine(std::string_view text, std::string& s) {
  int sincePump = 0;
  // The line held before the call is not tested: the search starts at the next unread line. On
  // false, s holds the file's last line, or is unchanged when nothing was left to read.
  while (!Eof()) {
    s = ReadLine();
    if (ContainsText(s, text)) return true;
    if (++sincePump == 10000) {
      sincePump = 0;
      ProcessAppMessages();
    }
  }
  return false;
}

std::string TPascalText::ReadToken() {
  SkipBlanks(true);
  std::string token;
  for (int c = Peek(); c >= 0 && !IsSeparator(c); c = Peek()) {
    token.push_back(static_cast<char>(c));
    ++pos_;
  }
  return token;
}

std::string TPascalText::NextNumberToken() {
  std::string token = ReadToken();
  // An empty token means only separators were left before the end of the file.
  if (token.empty()) throw EFileEnded();
  return token;
}

int TPascalText::ReadInt() {
  const std::string token = NextNumberToken();
  int v = 0;
  if (!TryStrToInt(token, v)) RaiseNotNumber(token);
  return v;
}

double TPascalText::ReadFloat() {
  const std::string token = NextNumberToken();
  double v = 0;
  try {
    v = ParseFloat(token);
  } catch (const EConvertError&) {
    RaiseNotNumber(token);
  }
  // Infinite and NaN results are rejected like text that does not convert.
  if (!std::isfinite(v)) RaiseNotNumber(token);
  return v;
}

}  // namespace zt
