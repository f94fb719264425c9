/*
 * Text helpers: trimming and ASCII case changes, 1-based positions and copies, integer and
 * floating-point parsing, tokens split by blanks or tabs, marker-based extraction, padding,
 * containment tests and a few fixed symbols. Every float parse goes through ConvertPoint, which
 * takes only "." as decimal separator and needs the whole cleaned text to be the number;
 * ParseFloat raises EConvertError while the Def and edit forms fall back to a value. Token readers
 * move the caller's 1-based position past what they read, so repeated calls walk along a line.
 */
#include "core/textutil.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/random.h"

namespace zt {
namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII only; bytes outside A to Z pass unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Converts a cleaned text with "." as decimal separator; false when it is not a whole number.
bool ConvertPoint(std::string_view t, double& v) {
  if (t.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    i = 1;
  }
  std::string_view body = t.substr(i);
  // One sign at most, so "+-5" and "--5" fail here; the sign is applied after parsing, and
  // from_chars, which rejects a leading '+', sees an unsigned body.
  if (body.empty() || body[0] == '+' || body[0] == '-') return false;
  std::string up;
  for (char c : body) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Matched whole after uppercasing, so "inf", "Inf" and "-INF" are accepted; "infinity" is not,
  // and fails the character filter below.
  if (up == "INF") {
    v = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (up == "NAN") {
    v = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  // Only digits, one point and an exponent: no hex, no "inf"/"nan" spelled otherwise.
  for (char c : body)
    if (!(IsDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
  double r = 0;
  auto res = std::from_chars(body.data(), body.data() + body.size(), r, std::chars_format::general);
  // Out of range with the whole text used: a positive exponent, or none at all, means overflow and
  // fails, while a negative one means underflow and gives 0; e.g. "1e400" fails, "1e-400" gives 0,
  // and 400 digits without exponent fail.
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow reads as 0, overflow as an error (as the historic conversion).
    if (res.ptr != body.data() + body.size()) return false;
    bool big = false;
    auto e = body.find_first_of("eE");
    if (e != std::string_view::npos) {
      int ex = 0;
      auto s = body.substr(e + 1);
      if (!s.empty() && s[0] == '+') s.remove_prefix(1);
      const bool negExp = !s.empty() && s[0] == '-';
      // an exponent too long for an int still says by its sign which way the value ran out
      big = std::from_chars(s.data(), s.data() + s.size(), ex).ec == std::errc() ? ex > 0 : !negExp;
    } else {
      big = true;
    }
    if (big) return false;
    r = 0;
  } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
    return false;
  }
  v = neg ? -r : r;
  return true;
}

std::string CleanFloatText(std::string_view s) {
  // The D-to-E swap turns an exponent written as "1.5D3" into "1.5E3", read as 1500; IsPointFloat
  // and GetEditFloat skip this step and reject such text.
  std::string t = UpperCase(Trim(s));
  for (auto& c : t)
    if (c == 'D') c = 'E';
  return t;
}

[[noreturn]] void ThrowNotFloat(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
}

size_t FindCI(std::string_view s, std::string_view sub) {
  // An empty sub is found at 0, so ContainsText(s, "") is true.
  if (sub.empty()) return 0;
  if (sub.size() > s.size()) return std::string_view::npos;
  for (size_t i = 0; i + sub.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < sub.size() && Lower(s[i + k]) == Lower(sub[k])) ++k;
    if (k == sub.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}
std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  return std::string(s.substr(b));
}
std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(0, e));
}
std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}
std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = Lower(c);
  return r;
}
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}
int Pos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  auto p = s.find(sub);
  // 1-based: Pos("c", "abc") is 3, and 0 means not found or an empty sub.
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}
std::string Copy(std::string_view s, int from, int count) {
  // A start below 1 moves to 1 without shortening count, and a count past the end stops there:
  // Copy("abcdef", 3, 2) is "cd", Copy("abc", 2, 9) is "bc".
  if (from < 1) from = 1;
  if (count <= 0 || from > static_cast<int>(s.size())) return {};
  return std::string(s.substr(from - 1, count));
}

double ParseFloat(std::string_view s) {
  double v = 0;
  // The message quotes the text as given, not the cleaned form.
  if (!ConvertPoint(CleanFloatText(s), v)) ThrowNotFloat(s);
  return v;
}
double ParseFloatDef(std::string_view s, double def) {
  double v = 0;
  return ConvertPoint(CleanFloatText(s), v) ? v : def;
}
bool IsPointFloat(std::string_view s) {
  double v;
  // Trims but neither uppercases nor swaps D for E, so "1.5D3" fails here while ParseFloat reads
  // it.
  return ConvertPoint(Trim(s), v);
}
bool IsFloat(std::string_view s) { return IsPointFloat(s); }

bool TryStrToInt(std::string_view s, int& value) {
  std::string t = Trim(s);
  std::string_view b = t;
  // from_chars for int accepts '-' but not '+', so one leading '+' is taken off here; "++5" fails
  // too, as does any value outside int range.
  if (!b.empty() && b[0] == '+') {
    b.remove_prefix(1);
    if (!b.empty() && b[0] == '-') return false;  // one sign only: "+-5" is not a number
  }
  if (b.empty() || b[0] == '+') return false;
  int v = 0;
  auto r = std::from_chars(b.data(), b.data() + b.size(), v);
  if (r.ec != std::errc() || r.ptr != b.data() + b.size()) return false;
  value = v;
  return true;
}
int StrToInt(std::string_view s) {
  int v = 0;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}
int CopyToInt(std::string_view s, int from, int count) { return StrToInt(Trim(Copy(s, from, count))); }
double CopyToFloat(std::string_view s, int from, int count) { return ParseFloat(Trim(Copy(s, from, count))); }
double GetEditFloat(std::string_view text) {
  double v = 0;
  // Invalid text gives 0.0 without raising, the same result as a typed 0.
  return ConvertPoint(Trim(text), v) ? v : 0.0;
}
bool IsEditFloat(std::string_view text) { return IsPointFloat(text); }

void ReadToken(std::string_view s, int& pos, std::string& token) {
  const int n = static_cast<int>(s.size());
  if (pos < 1) pos = 1;
  while (pos <= n && IsBlankOrTab(s[pos - 1])) ++pos;
  const int start = pos;
  while (pos <= n && !IsBlankOrTab(s[pos - 1])) ++pos;
  // pos is left on the first blank after the token or past the end: with s = "  12 ab" and pos 1
  // the token is "12" and pos becomes 5, the next call gives "ab" and 8, and a third gives "" with
  // pos staying 8.
  token = start <= n ? std::string(s.substr(start - 1, pos - start)) : std::string();
}
std::string GetTokenAt(std::string_view s, int pos) {
  std::string t;
  ReadToken(s, pos, t);
  return t;
}
double ReadFloatToken(std::string_view s, int& pos) {
  std::string t;
  ReadToken(s, pos, t);
  return ParseFloat(t);
}
double ReadFloatTokenToMinus(std::string_view s, int& pos) {
  const int n = static_cast<int>(s.size());
  if (pos < 1) pos = 1;
  while (pos <= n && IsBlankOrTab(s[pos - 1])) ++pos;
  const int start = pos;
  while (pos <= n && !IsBlankOrTab(s[pos - 1]) && !(s[pos - 1] == '-' && pos > start)) ++pos;
  return ParseFloat(start <= n ? s.substr(start - 1, pos - start) : std::string_view());
}
int ReadIntToken(std::string_view s, int& pos) {
  std::string t;
  ReadToken(s, pos, t);
  return StrToInt(t);
}
int ReadInt(std::string_view s, int& pos) {
  const int n = static_cast<int>(s.size());
  if (pos < 1) pos = 1;
  // Past the end returns 0 with pos unchanged; only spaces are skipped, not tabs, and no sign is
  // read.
  if (pos > n) return 0;
  while (pos <= n && s[pos - 1] == ' ') ++pos;
  long long v = 0;
  bool any = false;
  while (pos <= n && IsDigit(s[pos - 1])) {
    // Digits after the value reaches 10^12 are consumed but not added, which keeps v within long
    // long, and anything above INT32_MAX then clamps to it; "  42x" from pos 1 gives 42 with pos
    // 5, and no digit gives 0 with pos after the spaces.
    if (v < 1000000000000LL) v = v * 10 + (s[pos - 1] - '0');
    any = true;
    ++pos;
  }
  if (!any) return 0;
  return static_cast<int>(v > INT32_MAX ? INT32_MAX : v);
}
int ReadDigits(std::string_view s, int& pos) { return s.empty() ? 0 : ReadInt(s, pos); }
int GetIntAt(std::string_view s, int pos) { return ReadInt(s, pos); }
double GetFloatAfter(std::string_view s, std::string_view marker) {
  // Reading starts on the character after the first occurrence of marker: "x= 2.5 m" with marker
  // "=" starts at 3 and gives 2.5.
  int p = Pos(marker, s) + static_cast<int>(marker.size());
  return ReadFloatToken(s, p);
}
int CountTokens(std::string_view s) {
  int count = 0, pos = 1;
  std::string t;
  for (;;) {
    ReadToken(s, pos, t);
    // An empty token means the line is used up, as ReadToken returns an empty token only then.
    if (t.empty()) return count;
    ++count;
  }
}
std::string GetToken(std::string_view s, int n) {
  int pos = 1;
  std::string t;
  for (int i = 1; i <= n; ++i) {
    ReadToken(s, pos, t);
    if (t.empty()) return {};
  }
  // n is 1-based; n below 1, or more than the tokens in s, gives "".
  return n >= 1 ? t : std::string();
}

std::string GetTextBefore(std::string_view s, std::string_view marker) {
  auto p = s.find(marker);
  // First occurrence only; an empty or missing marker gives "".
  return p == std::string_view::npos || marker.empty() ? std::string() : std::string(s.substr(0, p));
}
std::string GetTextAfter(std::string_view s, std::string_view marker) {
  auto p = s.find(marker);
  return p == std::string_view::npos || marker.empty() ? std::string() : std::string(s.substr(p + marker.size()));
}
std::string GetTextBetween(std::string_view s, std::string_view startMarker, std::string_view endMarker) {
  auto p = s.find(startMarker);
  if (p == std::string_view::npos) return {};
  p += startMarker.size();
  // The end marker is searched only after the start marker, so "a[b]c[d]" with "[" and "]" gives
  // "b".
  auto q = s.find(endMarker, p);
  if (q == std::string_view::npos) return {};
  return std::string(s.substr(p, q - p));
}
std::string GetTextFrom(std::string_view s, int from) {
  if (from < 1) from = 1;
  if (from > static_cast<int>(s.size())) return {};
  return std::string(s.substr(from - 1));
}
std::string GetLastCharBefore(std::string_view s, std::string_view marker) {
  std::string before = Trim(GetTextBefore(s, marker));
  return before.empty() ? std::string() : std::string(1, before.back());
}
std::string GetTextInBrackets(std::string_view s) {
  auto a = s.find('('), b = s.find(')');
  // Uses the first '(' and the first ')'; when either is missing or ')' comes first, the whole
  // text comes back.
  if (a == std::string_view::npos || b == std::string_view::npos || b < a) return std::string(s);
  return std::string(s.substr(a + 1, b - a - 1));
}
std::string GetFirstDigits(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && !IsDigit(s[i])) ++i;
  size_t j = i;
  while (j < s.size() && IsDigit(s[j])) ++j;
  // The first run of digits anywhere in s, e.g. "ab12c34" gives "12", and "" when there is none.
  return std::string(s.substr(i, j - i));
}
std::string GetTextBeforeNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && !IsDigit(s[i]) && s[i] != ',' && s[i] != '.') ++i;
  return std::string(s.substr(0, i));
}
std::string RemoveLeadingNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  return std::string(s.substr(i));
}
std::string RemoveDigits(std::string_view s) {
  std::string r;
  for (char c : Trim(s))
    if (!IsDigit(c)) r += c;
  return r;
}
std::string RemoveBlanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}
std::string BlanksToTab(std::string_view s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ' ') {
      r += '\t';
      while (i + 1 < s.size() && s[i + 1] == ' ') ++i;
    } else {
      r += s[i];
    }
  }
  return r;
}
std::string TruncStr(std::string_view s, int maxLen) {
  if (maxLen < 0) maxLen = 0;
  return std::string(s.substr(0, std::min<size_t>(s.size(), static_cast<size_t>(maxLen))));
}
std::string PadRight(std::string_view s, int width) {
  std::string r(s);
  if (static_cast<int>(r.size()) < width) r.append(width - r.size(), ' ');
  return r;
}
std::string PadLeft(std::string_view s, int width) {
  std::string r(s);
  if (static_cast<int>(r.size()) < width) r.insert(0, width - r.size(), ' ');
  return r;
}
std::string PadCenter(std::string_view s, int width) {
  // Only the left side is padded, by half the shortfall rounded down: "ab" in width 7 gives two
  // spaces and "ab".
  const int k = (width - static_cast<int>(s.size())) / 2;
  std::string r(s);
  if (k > 0) r.insert(0, k, ' ');
  return r;
}

bool IsEmptyStr(std::string_view s) { return Trim(s).empty(); }
bool IsDigitsOnly(std::string_view s) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  for (char c : t)
    if (!IsDigit(c)) return false;
  return true;
}
bool IsDigitsAndBlanks(std::string_view s) {
  // No trim here, so an empty string is true and a tab makes it false.
  for (char c : s)
    if (!(c == ' ' || IsDigit(c))) return false;
  return true;
}
bool IsSameTrimmedText(std::string_view a, std::string_view b) { return SameText(Trim(a), Trim(b)); }
bool ContainsText(std::string_view s, std::string_view sub) { return FindCI(s, sub) != std::string_view::npos; }
bool ContainsTrimmedText(std::string_view s, std::string_view sub) { return ContainsText(Trim(s), Trim(sub)); }
bool ContainsAllTexts(std::string_view s, std::string_view a, std::string_view b) {
  return ContainsText(s, a) && ContainsText(s, b);
}
bool ContainsAllTexts(std::string_view s, std::string_view a, std::string_view b, std::string_view c) {
  return ContainsText(s, a) && ContainsText(s, b) && ContainsText(s, c);
}
bool ContainsAnyText(std::string_view s, std::string_view a, std::string_view b) {
  return ContainsText(s, a) || ContainsText(s, b);
}
bool ContainsAnyText(std::string_view s, std::string_view a, std::string_view b, std::string_view c) {
  return ContainsText(s, a) || ContainsText(s, b) || ContainsText(s, c);
}
int CountSubStr(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  int n = 0;
  size_t p = 0;
  // Counts non-overlapping matches from the left, so "aa" occurs twice in "aaaa", not three times;
  // an empty sub gives 0.
  while ((p = s.find(sub, p)) != std::string_view::npos) {
    ++n;
    p += sub.size();
  }
  return n;
}

std::string SpinLetter(int spin) { return spin == 1 ? "A" : spin == 2 ? "B" : "X"; }

TColor GetRandomColor() {
  const int r = RandomInt(255), g = RandomInt(255), b = RandomInt(255);
  return RGBToColor(r, g, b);
}

// Greek letters as UTF-16 literals; the star forms add an ASCII '*' after the letter.
std::u16string SigmaSymbol() { return u"\u03C3"; }
std::u16string PiSymbol() { return u"\u03C0"; }
std::u16string DeltaSymbol() { return u"\u03B4"; }
std::u16string SigmaStarSymbol() { return u"\u03C3*"; }
std::u16string PiStarSymbol() { return u"\u03C0*"; }
std::u16string DeltaStarSymbol() { return u"\u03B4*"; }
std::u16string AlphaSymbol() { return u"\u03B1"; }
std::u16string BetaSymbol() { return u"\u03B2"; }

// Sets the C numeric locale for the whole process, so C library conversions such as printf and
// strtod use '.'; the from_chars parsing in this file does not depend on locale.
void SetPointDecimalSeparator() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace zt
