// Character-position reading of text files, for listings whose layout is given by character
// counts and whose numbers run on across line ends.
//
// The line readers of core/linereader.h take a file one whole line at a time.  Some program
// outputs (MO listings printed block by block, symmetry by symmetry) are easier to read the way
// they were written: pass over so many characters of the current line, take a fixed-width field,
// then read so many numbers wherever they stand, on this line or on the following ones, and move
// on to the next line.  TPascalText keeps one position in the file and offers exactly these
// moves:
//
//   * character moves (SkipChars, ReadChars, ReadRest) stay inside the current line: they never
//     pass its line end, so a short line cannot make a field swallow the next line;
//   * number reads (ReadInt, ReadFloat) skip blanks, tabs and line ends, then take one token up
//     to the next blank, tab or line end and convert it; the position stays right behind the
//     token, so the next read goes on from there;
//   * line moves (SkipLine, ReadLine) go to the start of the next line.
//
// LF, CR LF and a lone CR all end a line.  Bytes are kept as they are in the file (the
// single-byte code page of program outputs).  LineNo() is the 1-based number of the line that
// holds the current position; messages quote it.
//
// Failures: a token that is not a number raises EInOutError ("Invalid numeric input ...");
// a number or a line that is required after the end of the file raises EFileEnded ("File
// corrupted").  Fortran "D" exponents are accepted; overflow fields ("*******"), NaN and
// infinities are not numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"

namespace zt {

class TPascalText {
 public:
  // Opens fileName for reading; EInOutError when it cannot be opened.
  explicit TPascalText(const std::string& fileName);
  // Reads an open stream from its start; the stream is not owned and must outlive the reader.
  explicit TPascalText(TStream& stream);
  ~TPascalText();
  TPascalText(const TPascalText&) = delete;
  TPascalText& operator=(const TPascalText&) = delete;

  // A reader of text held in memory (tests, text already loaded).
  static std::unique_ptr<TPascalText> FromString(std::string content);

  const std::string& FileName() const { return fileName_; }

  // Back to the first byte of the file, line 1.
  void Reset();
  // No byte left.
  bool Eof();
  // At a line end or at the end of the file.
  bool Eoln();
  // Skips blanks, tabs and line ends; true when nothing else is left.
  bool SeekEof();
  // Skips blanks and tabs; true at a line end or at the end of the file.
  bool SeekEoln();
  // The line that holds the current position, from 1.
  int LineNo() const { return lineNo_; }

  // ---- inside the current line ----
  // Passes over up to n characters, stopping at the line end.
  void SkipChars(int n);
  // Up to n characters, stopping at the line end.
  std::string ReadChars(int n);
  // The rest of the current line; the position stays at its line end.
  std::string ReadRest();

  // ---- lines ----
  // Passes over the rest of the current line and its line end.  EFileEnded at the end of the
  // file.
  void SkipLine();
  // The rest of the current line, then on to the next line.  EFileEnded at the end of the file.
  std::string ReadLine();
  // Reads whole lines until one contains text (letter case ignored); true with that line in s
  // and the position at the start of the following line, false (s the last line read) at the
  // end of the file.  Lets the user interface process its events every 10,000 lines.
  bool FindLine(std::string_view text, std::string& s);

  // ---- numbers ----
  // The next token as an integer.
  int ReadInt();
  // The next token as a finite number.
  double ReadFloat();
  // The next token as it stands (empty at the end of the file).
  std::string ReadToken();

 private:
  TPascalText();
  bool Fill();  // false at the end of the file
  int Peek();   // next byte or -1
  void Advance();  // passes over the byte at the position (a line end counts its line)
  bool AtLineEnd();
  void SkipBlanks(bool lineEnds);
  std::string NextNumberToken();

  std::unique_ptr<TStream> owned_;
  TStream* stream_ = nullptr;
  std::string fileName_;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
  int lineNo_ = 1;
};

}  // namespace zt
