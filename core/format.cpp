#include "core/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/errors.h"

namespace zt {
namespace {

// The decimal expansion of |v| rounded to `digits` significant digits (digits <= 18):
// digit string d1 d2 ... and the decimal exponent e such that |v| = 0.d1d2... x 10^(e+1),
// i.e. d1 stands for 10^e.  Rounding is half away from zero on an 18-digit expansion.
struct Decimal {
  std::string digits;  // no leading zeros unless the value is zero ("0")
  int exp10 = 0;
};

Decimal Expand18(double v) {
  Decimal d;
  v = std::fabs(v);
  if (v == 0) {
    d.digits = std::string(18, '0');
    d.exp10 = 0;
    return d;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 17);
  std::string s(buf, r.ptr);
  const auto epos = s.find('e');
  d.digits = s.substr(0, 1) + s.substr(2, epos - 2);
  d.exp10 = std::atoi(s.c_str() + epos + 1);
  return d;
}

// Keeps the first n digits (n may be <= 0), rounding half away from zero.
Decimal RoundTo(Decimal d, int n) {
  if (n >= static_cast<int>(d.digits.size())) {
    d.digits.append(n - d.digits.size(), '0');
    return d;
  }
  if (n < 0) {
    d.digits = "0";
    return d;
  }
  const bool up = d.digits[n] >= '5';
  d.digits.resize(n);
  if (up) {
    int i = n - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      d.digits.pop_back();
      ++d.exp10;
      if (n == 0) d.digits = "1";
    }
  }
  return d;
}

bool AllZero(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

std::string FixedText(double v, int decimals, bool thousands = false) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  Decimal d = Expand18(v);
  // Number of digits to keep: those left of the point plus `decimals`.
  const int keep = d.exp10 + 1 + decimals;
  std::string intPart, fracPart;
  if (keep <= 0) {
    // Everything is below the last decimal; it may still round up to one unit of it.
    Decimal r = RoundTo(d, 0);
    if (keep == 0 && r.digits == "1") {
      // rounded to 10^(exp10+1) = 10^-decimals
      intPart = decimals == 0 ? "1" : "0";
      fracPart = decimals == 0 ? "" : std::string(decimals - 1, '0') + "1";
    } else {
      intPart = "0";
      fracPart = std::string(decimals, '0');
    }
  } else {
    Decimal r = RoundTo(d, keep);
    if (r.exp10 != d.exp10) r.digits.push_back('0');  // carry made one more integer digit
    // digits beyond the 18 significant ones are zeros (RoundTo pads them)
    const int intDigits = r.exp10 + 1;
    if (intDigits <= 0) {
      intPart = "0";
      fracPart = std::string(-intDigits, '0') + r.digits;
    } else {
      intPart = r.digits.substr(0, intDigits);
      fracPart = r.digits.substr(intDigits);
    }
    fracPart.resize(decimals, '0');
  }
  if (thousands) {
    std::string grouped;
    const int n = static_cast<int>(intPart.size());
    for (int i = 0; i < n; ++i) {
      grouped += intPart[i];
      if ((n - 1 - i) % 3 == 0 && i != n - 1) grouped += ',';
    }
    intPart = grouped;
  }
  std::string out = intPart;
  if (decimals > 0) out += "." + fracPart;
  const bool zero = AllZero(intPart + fracPart);
  if (std::signbit(v) && !zero) out.insert(out.begin(), '-');
  return out;
}

std::string ExpText(double v, int precision) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (precision < 1) precision = 1;
  Decimal r = RoundTo(Expand18(v), std::min(precision, 18));
  r.digits.resize(precision, '0');
  int e = v == 0 ? 0 : r.exp10;
  std::string out;
  if (v < 0) out += '-';
  out += r.digits[0];
  if (precision > 1) out += "." + r.digits.substr(1);
  out += 'E';
  out += e < 0 ? '-' : '+';
  std::string ed = std::to_string(std::abs(e));
  if (ed.size() < 3) ed.insert(0, 3 - ed.size(), '0');
  return out + ed;
}

std::string GeneralText(double v, int precision) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  if (precision < 1 || precision > 18) precision = 15;
  Decimal r = RoundTo(Expand18(v), precision);
  std::string digits = r.digits;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int e = r.exp10;
  std::string out = v < 0 ? "-" : "";
  if (e >= precision || e < -5) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(e);
    return out;
  }
  if (e < 0) {
    out += "0." + std::string(-e - 1, '0') + digits;
  } else if (static_cast<int>(digits.size()) <= e + 1) {
    out += digits + std::string(e + 1 - digits.size(), '0');
  } else {
    out += digits.substr(0, e + 1) + "." + digits.substr(e + 1);
  }
  return out;
}

std::string Pad(std::string s, int width, bool left) {
  if (width > 0 && static_cast<int>(s.size()) < width) {
    if (left)
      s.append(width - s.size(), ' ');
    else
      s.insert(0, width - s.size(), ' ');
  }
  return s;
}

[[noreturn]] void BadFormat(std::string_view fmt) {
  throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

double AsDouble(const FmtArg& a) {
  if (auto p = std::get_if<double>(&a.value())) return *p;
  if (auto p = std::get_if<int64_t>(&a.value())) return static_cast<double>(*p);
  throw EConvertError("Format: invalid argument for a number");
}

}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<FmtArg> args) {
  std::string out;
  auto it = args.begin();
  size_t i = 0;
  while (i < fmt.size()) {
    const char c = fmt[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    bool left = false;
    if (i < fmt.size() && fmt[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0, prec = -1;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') width = width * 10 + (fmt[i++] - '0');
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      prec = 0;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') prec = prec * 10 + (fmt[i++] - '0');
    }
    if (i >= fmt.size()) BadFormat(fmt);
    const char conv = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i++])));
    if (it == args.end()) BadFormat(fmt);
    const FmtArg& a = *it++;
    std::string piece;
    switch (conv) {
      case 'd': {
        auto p = std::get_if<int64_t>(&a.value());
        if (!p) BadFormat(fmt);
        // magnitude in unsigned arithmetic: negating INT64_MIN as a signed value overflows
        const uint64_t mag = *p < 0 ? 0 - static_cast<uint64_t>(*p) : static_cast<uint64_t>(*p);
        std::string digits = std::to_string(mag);
        if (prec > 0 && static_cast<int>(digits.size()) < prec) digits.insert(0, prec - digits.size(), '0');
        piece = (*p < 0 ? "-" : "") + digits;
        break;
      }
      case 'x': {
        auto p = std::get_if<int64_t>(&a.value());
        if (!p) BadFormat(fmt);
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(static_cast<uint32_t>(*p)), 16);
        piece.assign(buf, r.ptr);
        for (auto& ch : piece) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (prec > 0 && static_cast<int>(piece.size()) < prec) piece.insert(0, prec - piece.size(), '0');
        break;
      }
      case 'f':
        piece = FixedText(AsDouble(a), prec < 0 ? 2 : prec);
        break;
      case 'n':
        piece = FixedText(AsDouble(a), prec < 0 ? 2 : prec, true);
        break;
      case 'e':
        piece = ExpText(AsDouble(a), prec < 0 ? 15 : prec);
        break;
      case 'g':
        piece = GeneralText(AsDouble(a), prec < 0 ? 15 : prec);
        break;
      case 's': {
        auto p = std::get_if<std::string>(&a.value());
        if (!p) BadFormat(fmt);
        piece = prec >= 0 && static_cast<int>(p->size()) > prec ? p->substr(0, prec) : *p;
        break;
      }
      default:
        BadFormat(fmt);
    }
    out += Pad(piece, width, left);
  }
  return out;
}

std::string FloatToStr(double v, int precision) { return GeneralText(v, precision); }

std::string FloatToStrFixed(double v, int decimals) { return FixedText(v, decimals); }

std::string IntToStr(long long v) { return std::to_string(v); }

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long num = static_cast<long long>(a) * b;
  long long q = num / c, rem = num % c;
  // round halves away from zero
  if (2 * std::llabs(rem) >= std::llabs(static_cast<long long>(c))) q += ((num < 0) != (c < 0)) ? -1 : 1;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

namespace {
// Ties-to-even rounding clamped to [lo, hi]: converting a NaN or an out-of-range double to an
// integer type is undefined, and on x86 it yields the most negative value even for huge positive
// inputs.
template <class Int>
Int RoundClamped(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  // 2^63 and 2^31 are exact doubles; the largest values of the types are not (for long long).
  constexpr double kTop = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
  if (r >= kTop) return std::numeric_limits<Int>::max();
  if (r < -kTop) return std::numeric_limits<Int>::min();
  return static_cast<Int>(r);
}
}  // namespace

long long RoundHalfEven(double v) { return RoundClamped<long long>(v); }

int RoundToInt(double v) { return RoundClamped<int>(v); }

}  // namespace zt
