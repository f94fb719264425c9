// Pieces shared by the Q-Chem and Spartan readers (Spartan's verbose output is Q-Chem's): the
// reading state of one pass over an output, fixed-column number fields, and the repair of
// orbital energies that were printed as asterisks.  Not for other readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/linereader.h"

namespace zt {
class TCustomOrbitals;
}

namespace zt::qchemtext {

inline constexpr const char* kCR = "\r";

// One open output with the state of one operation: the line reader, the current line and the
// caller's line counter.  The file is closed by the destructor, also on failure.
class TOutFile {
 public:
  // EInOutError when the file cannot be opened.
  TOutFile(const std::string& fileName, int& lineNum);

  // To the first line (counter 1); EFileEnded for an empty file.
  void Rewind();
  // The next line; EFileEnded at the end of the file.
  void Next();
  void Skip(int n) {
    for (int i = 0; i < n; ++i) Next();
  }
  // The next line when there is one; false (nothing read) at the end of the file.
  bool TryNext();
  bool Eof() { return f_.Eof(); }

  // The scanning finders of core: the current line is tested first.
  bool Find(std::string_view text) { return FindLine(lineNum_, f_, s_, text); }
  bool FindAll(std::string_view a, std::string_view b, std::string_view c) {
    return FindLineWithAll(lineNum_, f_, s_, a, b, c);
  }
  // Whether the file holds the text anywhere (letter case ignored), by a byte search that reads
  // no lines; used to skip a whole-file line scan for a section that is not there.  True when
  // the file cannot be searched that way, so that the line scan decides.
  bool MayContain(std::string_view text) const;

  const std::string& S() const { return s_; }
  std::string& S() { return s_; }
  int& LineNum() { return lineNum_; }
  const std::string& FileName() const { return fileName_; }
  // The size of the file in bytes (0 when it cannot be told).
  int64_t FileSize() const { return fileSize_; }

 private:
  std::string fileName_;
  int& lineNum_;
  TTextFile f_;
  std::string s_;
  int64_t fileSize_ = 0;
};

// Characters from..from+count-1 (1-based) of s, clipped to s; empty past its end.
std::string_view Col(std::string_view s, int from, int count);
// The rest of s from 1-based position `from`; empty past its end.
std::string_view ColFrom(std::string_view s, int from);
std::string_view TrimSV(std::string_view s);
// 0-based position of `pattern` in s, letter case ignored; npos when absent.
size_t FindCI(std::string_view s, std::string_view pattern);
bool ContainsCI(std::string_view s, std::string_view pattern);
// Every character is a blank or a decimal digit (true for an empty text).
bool DigitsAndBlanksOnly(std::string_view s);
int TokenCount(std::string_view s);
// A field that holds asterisks: the program's mark of a number too wide for its field.
inline bool IsOverflowField(std::string_view s) { return s.find("**") != std::string_view::npos; }

// A number field: blanks around it, "." as the decimal point, Fortran "D" exponents and a leading
// "+" accepted.  False for an empty field, text that is not a number and values that are not
// finite.  Allocates nothing.
bool TryNumber(std::string_view field, double& value);
// An integer field (blanks around it, optional sign).
bool TryInt(std::string_view field, int& value);

// A coefficient field of ten characters as Q-Chem prints it ("  -0.69897": blanks, an optional
// minus, integer digits, the point in the fifth place and five decimals).  The value is the
// exact integer over 1e5, which is the correctly rounded value (what from_chars gives).  False
// for any other text, which then takes the general path.
inline bool TryQchemCoefficient(const char* p, double& value) {
  if (p[4] != '.') return false;
  unsigned frac = 0;
  for (int i = 5; i < 10; ++i) {
    const unsigned d = static_cast<unsigned>(p[i] - '0');
    if (d > 9u) return false;
    frac = frac * 10u + d;
  }
  unsigned ip = 0;
  int digits = 0;
  bool neg = false;
  for (int i = 0; i < 4; ++i) {
    const char c = p[i];
    const unsigned d = static_cast<unsigned>(c - '0');
    if (d <= 9u) {
      ip = ip * 10u + d;
      ++digits;
    } else if (c == '-' && digits == 0 && !neg) {
      neg = true;
    } else if (c != ' ' || digits > 0 || neg) {
      return false;
    }
  }
  if (digits == 0) return false;
  const double m = static_cast<double>(ip * 100000u + frac) / 1e5;
  value = neg ? -m : m;
  return true;
}

// Reading a number field of a fixed layout: the fast form first, then the general one.
bool TryCoefficientField(std::string_view field, double& value);

}  // namespace zt::qchemtext
