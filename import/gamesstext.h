// Small allocation-free helpers for the column-oriented readers of GAMESS outputs and
// symmetry-blocked listings: 1-based column cuts, trimming, case-blind containment and number
// fields parsed without going through temporary strings.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zt::gamesstext {

// The text from 1-based column `from`, `count` characters, clipped to the line.
inline std::string_view Col(std::string_view s, int from, int count) {
  if (from < 1) {
    count += from - 1;
    from = 1;
  }
  if (count <= 0 || from > static_cast<int>(s.size())) return {};
  return s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(count));
}

inline std::string_view TrimSV(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

inline std::string_view TrimRightSV(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(0, e);
}

// The first blank- or tab-delimited token.
std::string_view FirstToken(std::string_view s);

// s contains pattern, ASCII letter case ignored.
bool ContainsCI(std::string_view s, std::string_view pattern);
// 0-based position of pattern in s (letter case ignored) at or after `from`; npos when absent.
size_t FindCI(std::string_view s, std::string_view pattern, size_t from = 0);

// Not empty and only decimal digits.
bool IsAllDigits(std::string_view s);
// A field printed for a number too wide for it: not empty and only asterisks (after trimming).
bool IsOverflowField(std::string_view s);

// A number field (blanks around it allowed; "." decimal point; Fortran "D" exponents; a leading
// "+"); false for anything else, for overflow fields and for values that are not finite.
bool TryParseNumber(std::string_view s, double& v);
// An 11-character field as Fortran's F11.6 writes it (the form of MO coefficients): blanks, an
// optional minus, 1 to 4 integer digits, the point in the fifth place and six decimals.  Gives
// the value times 10^6, an exact integer held in a double (with the sign, so "-0.000000" gives
// -0.0); dividing it by 1e6 rounds once and so gives exactly what TryParseNumber gives.  False
// for any other text.  Callers divide a whole row at once, which the compiler can vectorise.
inline bool TryParseF11_6Scaled(const char* s, double& scaled) {
  if (s[4] != '.') return false;
  uint64_t chunk;
  std::memcpy(&chunk, s + 3, 8);                            // little-endian: s3 '.' d1 .. d6
  chunk = (chunk & 0xFFFFFFFFFFFF0000ULL) | 0x3030ULL;      // "00" d1 .. d6
  uint64_t val = chunk - 0x3030303030303030ULL;
  if (((val + 0x7676767676767676ULL) | val) & 0x8080808080808080ULL) return false;  // a non-digit
  val = (val * 10) + (val >> 8);
  val = (((val & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((val >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
  uint64_t ip = 0;
  int neg = 0, digits = 0;
  unsigned bad = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const unsigned d = c - '0';
    const int isDigit = d < 10;
    const int isMinus = c == '-';
    const int isBlank = c == ' ';
    const unsigned other = (isDigit | isMinus | isBlank) == 0;
    bad |= other | (isMinus & (neg | (digits > 0))) | (isBlank & ((digits > 0) | neg));
    neg |= isMinus;
    ip = isDigit ? ip * 10 + d : ip;
    digits += isDigit;
  }
  if (bad | (digits == 0)) return false;
  const double m = static_cast<double>(ip * 1000000 + val);
  scaled = neg ? -m : m;
  return true;
}

// The same, raising EConvertError with the field's text on failure.
double ParseNumber(std::string_view s);
// How a search of a whole file went.
enum class TFileScan { Found, Absent, Unavailable };
// The first line of the file that contains `text` (letter case ignored), found by a byte search
// of the mapped file (core's file search) rather than line by line.  Unavailable when the file
// cannot be mapped (no name, missing, empty, too large): the caller then reads it line by line.
TFileScan FirstLineContaining(const std::string& fileName, std::string_view text, std::string& line);

// An integer field (blanks around it, optional sign).
bool TryParseInt(std::string_view s, int& v);
// The integer token right after the first `marker`.
bool TryIntAfter(std::string_view s, std::string_view marker, int& v);

}  // namespace zt::gamesstext
