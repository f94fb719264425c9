// The one number-formatting helper: the program's format strings (%e with p significant digits
// and three exponent digits, %f with at most 18 significant digits, %d, %s, the "-" flag),
// halves rounded away from zero on the decimal digits, and the general form.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "core/errors.h"
#include "core/format.h"

using namespace zt;

namespace {
// One table row: a format string, the double it is given, and the exact text expected.
struct Row {
  const char* fmt;
  double value;
  const char* text;
};
}  // namespace

// For %e the precision counts significant digits, not decimals, and the exponent always has a sign
// and at least three digits: %.3e of -0.000123456 keeps 1, 2, 3 and gives -1.23E-004. Rounding
// 9.96 to two digits makes 10, so the mantissa becomes 1.0 and the exponent 001.
TEST(Format, Scientific) {
  const Row rows[] = {
      {"%25.18e", 1.5, " 1.50000000000000000E+000"},
      {"%.18e", 1.5, "1.50000000000000000E+000"},
      {"%e", 1.5, "1.50000000000000E+000"},  // 15 significant digits by default
      {"%.3e", -0.000123456, "-1.23E-004"},
      {"%.3e", 0.0, "0.00E+000"},
      {"%.3e", 1e100, "1.00E+100"},
      {"%.3e", 1.5e-300, "1.50E-300"},
      {"%.3e", 4.9e-324, "4.94E-324"},  // the smallest subnormal
      {"%.2e", 9.96, "1.0E+001"},       // the carry moves the exponent
      {"%12.4e", 12345.678, "  1.235E+004"},
      {"%-12.4e", 12345.678, "1.235E+004  "},
      {"%.2e", 0.125, "1.3E-001"},       // an exact half rounds away from zero
      {"%.2e", -0.125, "-1.3E-001"},
      {"%.1e", 2.5, "3E+000"},           // one digit: no decimal point
      {"%.3e", 1e-5, "1.00E-005"},
      {"%.20e", 0.1, "1.0000000000000000600E-001"},  // 18 digits, then zeros up to p
      {"%15.8E", -6.02214076e23, "-6.0221408E+023"},
  };
  for (const auto& r : rows) EXPECT_EQ(Format(r.fmt, {r.value}), r.text) << r.fmt << " " << r.value;
}

// Halves round away from zero on the decimal digits of the stored double, not of the literal:
// 0.125 is exact and gives 0.13, while 2.675 is stored as 2.67499... and gives 2.67. Past 18
// significant digits zeros follow, and the width is only a minimum.
TEST(Format, Fixed) {
  const Row rows[] = {
      {"%12.6f", 3.14159265, "    3.141593"},
      {"%12.4f", -0.5, "     -0.5000"},
      {"%-12.4f", -0.5, "-0.5000     "},
      {"%f", 2.0, "2.00"},  // 2 decimals by default
      {"%.0f", 2.5, "3"},    // halves away from zero
      {"%.0f", -2.5, "-3"},
      {"%.0f", 0.5, "1"},
      {"%.0f", 1.5, "2"},
      {"%.2f", 0.125, "0.13"},
      {"%.2f", 0.375, "0.38"},
      {"%.1f", 0.05, "0.1"},
      {"%.1f", 0.04, "0.0"},
      {"%.2f", 2.675, "2.67"},  // 2.67499999999999982... in binary
      {"%.2f", 1.005, "1.00"},
      {"%.0f", 0.49999999999999994, "0"},
      {"%.2f", 9.996, "10.00"},
      {"%.2f", 0.0996, "0.10"},
      {"%.3f", 0.0123, "0.012"},
      {"%.3f", 1e20, "100000000000000000000.000"},
      // at most 18 significant digits, then zeros
      {"%.2f", 123456789012345685803008.0, "123456789012345686000000.00"},
      {"%.20f", 0.1, "0.10000000000000000600"},
      {"%8.3f", 0.0, "   0.000"},
      {"%5.1f", 1234567.0, "1234567.0"},  // never cut to the width
  };
  for (const auto& r : rows) EXPECT_EQ(Format(r.fmt, {r.value}), r.text) << r.fmt << " " << r.value;
}

// NaN and infinity print as upper-case words, padded to the width like numbers, and the precision
// plays no part.
TEST(Format, NotANumberAndInfinity) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Format("%8.3f", {nan}), "     NAN");
  EXPECT_EQ(Format("%.3e", {inf}), "INF");
  EXPECT_EQ(Format("%.3f", {-inf}), "-INF");
  EXPECT_EQ(FloatToStr(inf), "INF");
}

// The precision of %d is a minimum digit count after the sign, and that of %s is a maximum length;
// a width never cuts. %x gives upper-case hex, and %n groups thousands with commas: 1234567.891 at
// two decimals becomes 1,234,567.89.
TEST(Format, IntegersAndTexts) {
  EXPECT_EQ(Format("%5d", {42}), "   42");
  EXPECT_EQ(Format("%-5d|", {42}), "42   |");
  EXPECT_EQ(Format("%d", {-7}), "-7");
  EXPECT_EQ(Format("%.3d", {7}), "007");
  EXPECT_EQ(Format("%.3d", {-7}), "-007");
  EXPECT_EQ(Format("%2d", {12345}), "12345");
  EXPECT_EQ(Format("%d", {LLONG_MIN}), "-9223372036854775808");
  EXPECT_EQ(Format("%d", {INT_MIN}), "-2147483648");
  EXPECT_EQ(Format("%x", {255}), "FF");
  EXPECT_EQ(Format("%s", {"abc"}), "abc");
  EXPECT_EQ(Format("%6s", {"abc"}), "   abc");
  EXPECT_EQ(Format("%-6s|", {std::string("abc")}), "abc   |");
  EXPECT_EQ(Format("%.2s", {"abc"}), "ab");
  EXPECT_EQ(Format("%2s", {"abcdef"}), "abcdef");
  EXPECT_EQ(Format("%3d%12.6f  %s%%", {1, -0.5, "C"}), "  1   -0.500000  C%");
  EXPECT_EQ(Format("%10.2n", {1234567.891}), "1,234,567.89");
  EXPECT_EQ(Format("no fields", {}), "no fields");
  // an integer argument is accepted for a floating field
  EXPECT_EQ(Format("%.1f", {3}), "3.0");
}

// A field whose argument has the wrong kind, a missing argument, an unknown conversion letter, a
// lone trailing % or an unfinished field raises EConvertError instead of printing anything.
TEST(Format, WrongArgumentsAreConversionErrors) {
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%s", {5}), EConvertError);
  EXPECT_THROW(Format("%f", {"x"}), EConvertError);
  EXPECT_THROW(Format("%d %d", {1}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
  EXPECT_THROW(Format("abc %", {1}), EConvertError);
  EXPECT_THROW(Format("%12.", {1.0}), EConvertError);
}

// FloatToStr keeps 15 significant digits and stays fixed while the decimal exponent lies from -5
// to 14: 1e15 needs 16 integer digits and becomes 1E15, and 0.0000099 turns to E form. The
// exponent has no plus sign or padding.
TEST(Format, GeneralForm) {
  struct G {
    double value;
    const char* text;
  } rows[] = {
      {0.1, "0.1"},
      {100, "100"},
      {-2.5, "-2.5"},
      {0, "0"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {123456.789, "123456.789"},
      {1e20, "1E20"},
      {1e15, "1E15"},              // more integer digits than the precision
      {999999999999999.0, "999999999999999"},
      {1.5e-6, "1.5E-6"},
      {0.00001, "0.00001"},        // fixed down to 0.00001
      {0.0000099, "9.9E-6"},
      {-1.25e-300, "-1.25E-300"},
      {0.30000000000000004, "0.3"},
  };
  for (const auto& r : rows) EXPECT_EQ(FloatToStr(r.value), r.text) << r.value;
  EXPECT_EQ(FloatToStr(1234.5678, 6), "1234.57");
  EXPECT_EQ(Format("%g", {0.25}), "0.25");
  EXPECT_EQ(Format("%.3g", {1234.5}), "1.23E3");
}

TEST(Format, FixedHelpersAndIntegers) {
  EXPECT_EQ(FloatToStrFixed(2.5, 0), "3");
  EXPECT_EQ(FloatToStrFixed(-1.23456, 3), "-1.235");
  EXPECT_EQ(IntToStr(-42), "-42");
}

// MulDiv forms a*b/c with halves rounded away from zero: 13*96 = 1248, and 1248/72 = 17.33 gives
// 17, while 7/-2 = -3.5 gives -4. A zero divisor or a quotient outside int gives -1, yet
// INT_MAX*INT_MAX/INT_MAX returns INT_MAX, so the product is not cut to int first.
TEST(Rounding, MulDivRoundsHalvesAwayFromZero) {
  struct M {
    int a, b, c, r;
  } rows[] = {
      {13, 96, 72, 17}, {-17, 72, 96, -13}, {1, 1, 2, 1},         {-1, 1, 2, -1},  {1, -1, 2, -1},
      {3, 1, 2, 2},     {5, 1, 0, -1},      {INT_MAX, 2, 1, -1},  {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {7, 1, -2, -4},   {9, 96, 72, 12},
  };
  for (const auto& r : rows) EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.r) << r.a << "*" << r.b << "/" << r.c;
}

// Ties go to the even neighbour, so 0.5 and -0.5 give 0, and 1.5 and 2.5 both give 2.
TEST(Rounding, RoundHalfEvenIsTiesToEven) {
  const std::pair<double, long long> rows[] = {{0.5, 0},  {1.5, 2},  {2.5, 2},   {-0.5, 0},
                                               {-1.5, -2}, {2.4999, 2}, {-2.6, -3}, {3.0, 3}};
  for (auto [v, r] : rows) EXPECT_EQ(RoundHalfEven(v), r) << v;
}

// Values beyond the range of long long clamp to its ends, and NaN gives 0.
TEST(Rounding, OutOfRangeSaturatesAndNaNGivesZero) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(RoundHalfEven(1e30), LLONG_MAX);
  EXPECT_EQ(RoundHalfEven(inf), LLONG_MAX);
  EXPECT_EQ(RoundHalfEven(-1e30), LLONG_MIN);
  EXPECT_EQ(RoundHalfEven(-9223372036854775808.0), LLONG_MIN);
  EXPECT_EQ(RoundHalfEven(nan), 0);
  // RoundToInt also rounds ties to even and clamps to the int range: 2147483647.4 rounds to
  // INT_MAX itself, and 3e9 clamps to it.
  const std::pair<double, int> rows[] = {{2.5, 2},           {-3.5, -4},          {2147483646.5, 2147483646},
                                         {2147483647.4, INT_MAX}, {2147483648.0, INT_MAX}, {3e9, INT_MAX},
                                         {-2147483648.0, INT_MIN}, {-3e9, INT_MIN},  {inf, INT_MAX},
                                         {-inf, INT_MIN},    {nan, 0}};
  for (auto [v, r] : rows) EXPECT_EQ(RoundToInt(v), r) << v;
}
