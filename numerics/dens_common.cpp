#include "numerics/dens_common.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/format.h"
#include "core/progress.h"

namespace zt {

int TypeElSize(TTypeEl t) {
  switch (t) {
    case TTypeEl::teByte: return 1;
    case TTypeEl::tePointer: return 4;
    case TTypeEl::teInteger: return 4;
    case TTypeEl::teDouble: return 8;
    case TTypeEl::teComplex: return 16;
    case TTypeEl::teString: return 4;
    default: return 0;
  }
}

namespace {

// A small cursor over the text being parsed.  Positions are byte offsets into UTF-8.
struct Cursor {
  const std::string& s;
  size_t p = 0;

  bool End() const { return p >= s.size(); }
  static bool IsBlankChar(unsigned char c) { return c >= 1 && c <= 32; }
  void SkipBlanks() {
    while (!End() && IsBlankChar(static_cast<unsigned char>(s[p]))) ++p;
  }
  bool BlanksToEnd() {
    size_t q = p;
    while (q < s.size() && IsBlankChar(static_cast<unsigned char>(s[q]))) ++q;
    if (q < s.size()) return false;
    p = q;
    return true;
  }
  bool Digits() {
    size_t q = p;
    while (q < s.size() && s[q] >= '0' && s[q] <= '9') ++q;
    if (q == p) return false;
    p = q;
    return true;
  }
  bool SignedDigits() {
    if (End() || (s[p] != '+' && s[p] != '-')) return false;
    const size_t save = p;
    ++p;
    if (Digits()) return true;
    p = save;
    return false;
  }
  bool Fraction() {
    if (End() || s[p] != '.') return false;
    const size_t save = p;
    ++p;
    if (Digits()) return true;
    p = save;
    return false;
  }
  // "E", "e", U+00C5 or U+00E5 (two bytes in UTF-8), then an optional sign and digits.
  bool Exponent() {
    const size_t save = p;
    if (End()) return false;
    if (s[p] == 'E' || s[p] == 'e') {
      ++p;
    } else if (p + 1 < s.size() && static_cast<unsigned char>(s[p]) == 0xC3 &&
               (static_cast<unsigned char>(s[p + 1]) == 0x85 || static_cast<unsigned char>(s[p + 1]) == 0xA5)) {
      p += 2;
    } else {
      return false;
    }
    if (!End() && (s[p] == '+' || s[p] == '-')) ++p;
    if (Digits()) return true;
    p = save;
    return false;
  }
};

// Converts the text of a real number read by the grammar (the exponent letter may be one of
// the two accented forms) to a double.
double RealValue(const std::string& s, size_t from, size_t to) {
  std::string t;
  t.reserve(to - from);
  for (size_t i = from; i < to; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0xC3 && i + 1 < to) {
      t.push_back('E');
      ++i;
    } else if (c == '+' && t.empty()) {
      // from_chars takes no leading "+"
    } else if (c > 32) {
      t.push_back(static_cast<char>(c));
    }
  }
  double v = 0.0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // the platform conversion gives +-inf for overflow and 0 for underflow
    const bool neg = !t.empty() && t[0] == '-';
    const size_t e = t.find_first_of("Ee");
    const bool bigExp = e != std::string::npos && t.find('-', e) == std::string::npos;
    v = bigExp ? (neg ? -HUGE_VAL : HUGE_VAL) : (neg ? -0.0 : 0.0);
  } else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
    throw EConvertError("'" + s.substr(from, to - from) + "' is not a valid floating point value");
  }
  return v;
}

// An imaginary part from the cursor's position to the end of the text: optional blanks, an
// optional sign, one of i/j/I/J, digits, and then the end, a fraction or an exponent.
bool ImaginaryPart(Cursor& c, double& im) {
  const size_t save = c.p;
  c.SkipBlanks();
  bool neg = false;
  if (!c.End() && (c.s[c.p] == '+' || c.s[c.p] == '-')) {
    neg = c.s[c.p] == '-';
    ++c.p;
  }
  if (c.End() || (c.s[c.p] != 'i' && c.s[c.p] != 'j' && c.s[c.p] != 'I' && c.s[c.p] != 'J')) {
    c.p = save;
    return false;
  }
  ++c.p;
  const size_t numStart = c.p;
  if (!c.Digits()) {
    c.p = save;
    return false;
  }
  size_t numEnd = c.p;
  bool ok = false;
  if (c.BlanksToEnd()) {
    ok = true;
  } else if (c.Fraction()) {
    numEnd = c.p;
    ok = c.BlanksToEnd();
  } else if (c.Exponent()) {
    numEnd = c.p;
    ok = c.BlanksToEnd();
  }
  if (!ok) {
    c.p = save;
    return false;
  }
  im = RealValue(c.s, numStart, numEnd);
  if (neg) im = -im;
  return true;
}

}  // namespace

TTypeEl StrToElement(const std::string& s, TElementValue& v) {
  v = TElementValue();
  // 1. the whole text is an imaginary number
  {
    Cursor c{s};
    double im = 0.0;
    if (ImaginaryPart(c, im)) {
      v.C = TComplex{0.0, im};
      return TTypeEl::teComplex;
    }
  }
  // 2. a real or integer number
  Cursor c{s};
  c.SkipBlanks();
  if (c.End()) return TTypeEl::teNone;
  const size_t numStart = c.p;
  size_t stop = c.p;  // where the reading of a real number stopped
  if (c.SignedDigits() || c.Digits()) {
    const size_t digitsEnd = c.p;
    stop = c.p;
    if (c.BlanksToEnd()) {
      const std::string digits = s.substr(numStart, digitsEnd - numStart);
      long long iv = 0;
      const char* b = digits.data();
      if (*b == '+') ++b;
      const auto r = std::from_chars(b, digits.data() + digits.size(), iv);
      if (r.ec != std::errc() || iv < std::numeric_limits<int32_t>::min() ||
          iv > std::numeric_limits<int32_t>::max())
        throw EConvertError("'" + digits + "' is not a valid integer value");
      v.I = static_cast<int32_t>(iv);
      return TTypeEl::teInteger;
    }
    if (c.Fraction()) stop = c.p;
    size_t numEnd = c.p;
    bool ok = false;
    if (c.BlanksToEnd()) {
      ok = true;
    } else {
      c.SkipBlanks();
      if (c.Exponent()) {
        numEnd = c.p;
        stop = c.p;
        ok = c.BlanksToEnd();
      }
    }
    if (ok) {
      v.D = RealValue(s, numStart, numEnd);
      return TTypeEl::teDouble;
    }
  }
  // 3. a real part followed by an imaginary part
  {
    Cursor ci{s, stop};
    double im = 0.0;
    if (ImaginaryPart(ci, im)) {
      v.C.Re = stop > numStart ? RealValue(s, numStart, stop) : 0.0;
      v.C.Im = im;
      return TTypeEl::teComplex;
    }
  }
  // 4. text
  v.S = s;
  return TTypeEl::teString;
}

std::string ComplexToStr(double re, double im) {
  if (im >= 0) return FloatToStr(re) + "+j" + FloatToStr(im);
  return FloatToStr(re) + "-j" + FloatToStr(std::fabs(im));
}

std::string ElementToStr(TTypeEl t, const TElementValue& v) {
  switch (t) {
    case TTypeEl::teInteger: return IntToStr(v.I);
    case TTypeEl::teDouble: return FloatToStr(v.D);
    case TTypeEl::teComplex: return ComplexToStr(v.C.Re, v.C.Im);
    case TTypeEl::teString: return v.S;
    default: return std::string();
  }
}

}  // namespace zt

namespace zt {

namespace {
std::chrono::steady_clock::time_point g_lastPump{};
}

void KitProcessMessages() {
  // The message pump is costly compared with one column of a decomposition: run it at most
  // every 20 ms.
  const auto now = std::chrono::steady_clock::now();
  if (now - g_lastPump < std::chrono::milliseconds(20)) return;
  g_lastPump = now;
  ProcessAppMessages();
}

}  // namespace zt
