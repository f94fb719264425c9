/*
 * Implements the out-of-line helpers declared in the header for reading fixed-column output text.
 * FindCI is the case-blind search behind ContainsCI. TryParseNumber is the parser behind
 * ParseNumber: it tries an exact fixed-point path first, then rewrites exponents for from_chars.
 * TryParseInt is the parser behind TryIntAfter. FirstLineContaining reaches a mapped file's bytes
 * through a subclass of the core file search and widens the hit to its whole line.
 */
#include "import/gamesstext.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/linereader.h"
#include "core/textutil.h"

namespace zt::gamesstext {

namespace {
// ASCII-only lower-casing; every other byte, including non-ASCII ones, compares as it is.
inline unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
}  // namespace

std::string_view FirstToken(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  size_t e = b;
  while (e < s.size() && s[e] != ' ' && s[e] != '\t') ++e;
  return s.substr(b, e - b);
}

size_t FindCI(std::string_view s, std::string_view pattern, size_t from) {
  const size_t m = pattern.size();
  // An empty pattern matches at `from` itself, as std::string_view::find does.
  if (m == 0) return from <= s.size() ? from : std::string_view::npos;
  // The size test comes first so that `s.size() - m` cannot wrap; beyond that start no room is
  // left for m characters.
  if (s.size() < m || from > s.size() - m) return std::string_view::npos;
  const unsigned char p0 = Fold(static_cast<unsigned char>(pattern[0]));
  // Both cases of the first character are scanned with memchr; for a non-letter up0 equals p0, and
  // the second scan is skipped.
  const unsigned char up0 = (p0 >= 'a' && p0 <= 'z') ? static_cast<unsigned char>(p0 - 32) : p0;
  const char* base = s.data();
  const char* end = base + (s.size() - m) + 1;  // one past the last start position
  const char* p = base + from;
  while (p < end) {
    // the next place where the first character stands in either case
    const void* a = std::memchr(p, p0, static_cast<size_t>(end - p));
    const void* b = up0 != p0 ? std::memchr(p, up0, static_cast<size_t>(end - p)) : nullptr;
    const char* c = static_cast<const char*>(a);
    // Takes the nearer hit so that no earlier match is passed over. For s "xAbab" and pattern
    // "ab", the hits are 1 (upper) and 2 (lower), and 1 matches.
    if (b && (!c || static_cast<const char*>(b) < c)) c = static_cast<const char*>(b);
    if (!c) return std::string_view::npos;
    size_t k = 1;
    while (k < m && Fold(static_cast<unsigned char>(c[k])) == Fold(static_cast<unsigned char>(pattern[k]))) ++k;
    if (k == m) return static_cast<size_t>(c - base);
    // Resumes one past the candidate, so overlapping matches are still found.
    p = c + 1;
  }
  return std::string_view::npos;
}

bool ContainsCI(std::string_view s, std::string_view pattern) { return FindCI(s, pattern) != std::string_view::npos; }

bool IsAllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsOverflowField(std::string_view s) {
  s = TrimSV(s);
  if (s.empty()) return false;
  for (char c : s)
    if (c != '*') return false;
  return true;
}

namespace {
// Powers of ten that doubles hold exactly.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common fixed-point form ("-0.123456"): at most 15 digits, so that the digits are an exact
// integer m and m / 10^k is the correctly rounded value, as from_chars gives it.  False for
// anything else, which then takes the general road.
inline bool TryFixedPoint(std::string_view s, double& v) {
  size_t i = 0;
  const size_t n = s.size();
  bool neg = false;
  if (n > 0 && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    i = 1;
  }
  int64_t m = 0;
  int digits = 0, frac = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      m = m * 10 + (c - '0');
      // At most 15 digits keep m below 2^53, so it is exact in a double. Leading zeros count as
      // digits, so long zero-padded text takes the general path.
      if (++digits > 15) return false;
      if (point) ++frac;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // "", "-" and "." hold no digit and fail.
  if (digits == 0) return false;
  // Example "-0.125": m = 125, frac = 3, r = 125 / 1e3 = 0.125, and v = -0.125.
  const double r = static_cast<double>(m) / kPow10[frac];
  v = neg ? -r : r;
  return true;
}
}  // namespace

bool TryParseNumber(std::string_view s, double& v) {
  s = TrimSV(s);
  if (TryFixedPoint(s, v)) return true;
  // Empty text fails; text over 64 characters cannot fit buf and goes through ParseFloat instead.
  if (s.empty() || s.size() > 64) {
    if (s.size() <= 64) return false;
    // long texts take the general road
    try {
      v = ParseFloat(s);
    } catch (const Exception&) {
      return false;
    }
    return std::isfinite(v);
  }
  char buf[64];
  size_t n = 0;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  // A lone sign or a second sign such as "+-1" fails.
  if (i >= s.size() || s[i] == '+' || s[i] == '-') return false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-') {
      buf[n++] = c;
    } else if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
      // Fortran "D" and lower-case exponents become "E", so "1.5D-03" reads as 1.5E-03.
      buf[n++] = 'E';
    } else {
      return false;
    }
  }
  double r = 0;
  const auto res = std::from_chars(buf, buf + n, r, std::chars_format::general);
  if (res.ptr != buf + n) return false;
  if (res.ec == std::errc::result_out_of_range) {
    // underflow reads as 0; overflow is no number
    const char* e = static_cast<const char*>(std::memchr(buf, 'E', n));
    // Only a negative exponent means underflow. For example, "1D-400" gives 0, while "1D400"
    // fails.
    if (!e || e + 1 >= buf + n || e[1] != '-') return false;
    r = 0;
  } else if (res.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(r)) return false;
  v = neg ? -r : r;
  return true;
}

double ParseNumber(std::string_view s) {
  double v;
  if (!TryParseNumber(s, v)) throw EConvertError("'" + std::string(TrimSV(s)) + "' is not a valid floating point value");
  return v;
}

bool TryParseInt(std::string_view s, int& v) {
  s = TrimSV(s);
  // from_chars takes no plus sign, so one is stripped; a second one ("++1") fails on the next
  // line.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return false;
  int r = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), r);
  // Trailing text or a value outside int range fails and leaves v untouched.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  v = r;
  return true;
}

namespace {
// The file search with access to the mapped bytes.
class TMappedSearch : public TFileSearch {
 public:
  // Exposes the mapped bytes and their length, which the base search keeps.
  const uint8_t* Data() const { return fStart; }
  int64_t Length() const { return fDataLength; }
};
}  // namespace

TFileScan FirstLineContaining(const std::string& fileName, std::string_view text, std::string& line) {
  if (fileName.empty()) return TFileScan::Unavailable;
  TMappedSearch search;
  search.SetFilename(fileName);
  // A file that cannot be mapped or is empty gives Unavailable, so the caller reads it line by
  // line.
  if (!search.Data() || search.Length() <= 0) return TFileScan::Unavailable;
  search.SetCaseSensitive(false);
  search.SetPattern(text);
  const int64_t at = search.FindFirst();
  if (at < 0) return TFileScan::Absent;
  const char* data = reinterpret_cast<const char*>(search.Data());
  // Widens the hit back to just after the previous CR or LF and forward to the next one, so the
  // line holds no line-end characters.
  int64_t b = at, e = at;
  while (b > 0 && data[b - 1] != '\n' && data[b - 1] != '\r') --b;
  while (e < search.Length() && data[e] != '\n' && data[e] != '\r') ++e;
  line.assign(data + b, data + e);
  return TFileScan::Found;
}

bool TryIntAfter(std::string_view s, std::string_view marker, int& v) {
  const size_t p = s.find(marker);
  if (p == std::string_view::npos) return false;
  // Only the first marker counts. The token after it must be a whole integer: for "NBasis= 25 x"
  // with the marker "NBasis=", the result is 25.
  return TryParseInt(FirstToken(s.substr(p + marker.size())), v);
}

}  // namespace zt::gamesstext
