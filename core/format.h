// Number and text formatting for every text file the program writes.
//
// The format strings follow the program's historic conventions, not C's printf:
//   %[-][w][.p]d   integer, right-aligned in w ("-": left-aligned), p = minimum digits
//   %[-][w][.p]f   fixed, p decimals (default 2); at most 18 significant digits, then zeros
//   %[-][w][.p]e   scientific, p significant digits in all (default 15), upper-case E and an
//                  exponent of at least three digits:  %.18e of 1.5 -> 1.50000000000000000E+000
//   %[-][w][.p]g   general: the shorter of fixed and scientific, p significant digits (default 15)
//   %[-][w][.p]n   fixed with thousands separators ","
//   %[-][w]s       text;  %[-][w]x  upper-case hexadecimal;  %% a percent sign
// Decimal digits are rounded half away from zero from an 18-digit decimal expansion, and "."
// is the decimal separator whatever the locale.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace zt {

class FmtArg {
 public:
  FmtArg(int v) : v_(static_cast<int64_t>(v)) {}
  FmtArg(unsigned v) : v_(static_cast<int64_t>(v)) {}
  FmtArg(long v) : v_(static_cast<int64_t>(v)) {}
  FmtArg(long long v) : v_(static_cast<int64_t>(v)) {}
  FmtArg(unsigned long v) : v_(static_cast<int64_t>(v)) {}
  FmtArg(double v) : v_(v) {}
  FmtArg(float v) : v_(static_cast<double>(v)) {}
  FmtArg(long double v) : v_(static_cast<double>(v)) {}
  FmtArg(const char* v) : v_(std::string(v)) {}
  FmtArg(std::string v) : v_(std::move(v)) {}
  FmtArg(std::string_view v) : v_(std::string(v)) {}
  FmtArg(char v) : v_(std::string(1, v)) {}

  const std::variant<int64_t, double, std::string>& value() const { return v_; }

 private:
  std::variant<int64_t, double, std::string> v_;
};

// Formats like the program's format strings (see above).  A mismatched argument kind raises
// EConvertError, as a wrong format call would.
std::string Format(std::string_view fmt, std::initializer_list<FmtArg> args);

// Shortest general form with up to `precision` significant digits ("FloatToStr"):
// 0.1 -> "0.1", 1e20 -> "1E20", 1.5e-6 -> "1.5E-6", 100 -> "100".
std::string FloatToStr(double v, int precision = 15);

// Fixed notation with `decimals` decimals, half away from zero ("FloatToStrF(ffFixed)").
std::string FloatToStrFixed(double v, int decimals);

// Integer as text.
std::string IntToStr(long long v);

// a*b/c rounded to the nearest integer, halves away from zero; -1 when c is 0 or the result
// does not fit (the historic MulDiv).
int MulDiv(int a, int b, int c);

// Round to the nearest integer, ties to even (the program's one rounding rule).  Values beyond
// the range of the result saturate at its ends; NaN gives 0.
long long RoundHalfEven(double v);
// The same rounding into an int (pixel positions, bar positions).
int RoundToInt(double v);

}  // namespace zt
