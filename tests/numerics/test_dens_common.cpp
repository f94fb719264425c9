// Element types, constants, element text and the low-level kernels of the dense matrix kit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "numerics/dens_common.h"
#include "numerics/dens_kernels.h"

using namespace zt;

// MachEps is 2^-53, and TolEps is a hundred times that, about 1.1e-14. SafeMin is 2^-969. Each is
// built from an exact power of two, so exact equality is the right test.
TEST(DensCommon, ConstantsAreExactPowersOfTwo) {
  EXPECT_EQ(MachEps, std::ldexp(1.0, -53));
  EXPECT_EQ(TolEps, 100.0 * std::ldexp(1.0, -53));
  EXPECT_EQ(SafeMin, std::ldexp(1.0, -969));
}

// The tolerance lies between the cases: a 1e-15 offset from 1 is accepted and a 1e-13 offset is
// refused. NaN and -1 are never one.
TEST(DensCommon, IsOne) {
  EXPECT_TRUE(IsOne(1.0));
  EXPECT_TRUE(IsOne(1 + 1e-15));
  EXPECT_TRUE(IsOne(1 - 1e-15));
  EXPECT_FALSE(IsOne(1 + 1e-13));
  EXPECT_FALSE(IsOne(-1.0));
  EXPECT_FALSE(IsOne(std::numeric_limits<double>::quiet_NaN()));
}

// Each case gives the text, the class expected back, and the one value field checked for that
// class. The other numbers are zeros that the loop never reads.
TEST(DensCommon, StrToElementClassifies) {
  struct Case {
    const char* text;
    TTypeEl type;
    int32_t i;
    double d, re, im;
  };
  // Blank or empty text gives teNone. A sign or surrounding blanks still give an integer. A real
  // needs a digit before the point, so ".5" stays a string, and trailing junk like "1.5x" turns
  // the whole text into a string. A complex number has an optional real part, then a sign, a
  // j/J/i/I letter and the imaginary number. So "-j3" gives Re 0 and Im -3, and "2-I0.5" gives 2
  // and -0.5. The two letters marked in the comments act as exponent markers: "2" then 3 gives 2e3
  // = 2000, and "2" then +1 gives 20.
  const Case cases[] = {
      {"  ", TTypeEl::teNone, 0, 0, 0, 0},
      {"", TTypeEl::teNone, 0, 0, 0, 0},
      {"42", TTypeEl::teInteger, 42, 0, 0, 0},
      {" -17  ", TTypeEl::teInteger, -17, 0, 0, 0},
      {"+5", TTypeEl::teInteger, 5, 0, 0, 0},
      {"-4.5e2", TTypeEl::teDouble, 0, -450, 0, 0},
      {"1.25", TTypeEl::teDouble, 0, 1.25, 0, 0},
      {"3E-2", TTypeEl::teDouble, 0, 0.03, 0, 0},
      {"2\xC3\x85" "3", TTypeEl::teDouble, 0, 2000, 0, 0},   // U+00C5 as exponent letter
      {"2\xC3\xA5+1", TTypeEl::teDouble, 0, 20, 0, 0},       // U+00E5
      {"1.5+j2", TTypeEl::teComplex, 0, 0, 1.5, 2},
      {"-j3", TTypeEl::teComplex, 0, 0, 0, -3},
      {"i4", TTypeEl::teComplex, 0, 0, 0, 4},
      {"2-I0.5", TTypeEl::teComplex, 0, 0, 2, -0.5},
      {"1 +J1e1", TTypeEl::teComplex, 0, 0, 1, 10},
      {"1 + J1", TTypeEl::teString, 0, 0, 0, 0},  // no blank between sign and letter
      {"abc", TTypeEl::teString, 0, 0, 0, 0},
      {".5", TTypeEl::teString, 0, 0, 0, 0},
      {"1.5x", TTypeEl::teString, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Names the text of the failing case in gtest's output.
    SCOPED_TRACE(c.text);
    TElementValue v;
    EXPECT_EQ(StrToElement(c.text, v), c.type);
    if (c.type == TTypeEl::teInteger) {
      EXPECT_EQ(v.I, c.i);
    }
    if (c.type == TTypeEl::teDouble) {
      EXPECT_DOUBLE_EQ(v.D, c.d);
    }
    if (c.type == TTypeEl::teComplex) {
      EXPECT_DOUBLE_EQ(v.C.Re, c.re);
      EXPECT_DOUBLE_EQ(v.C.Im, c.im);
    }
    // A string element keeps the input text exactly, blanks included.
    if (c.type == TTypeEl::teString) {
      EXPECT_EQ(v.S, c.text);
    }
  }
}

// 99999999999 is larger than the int32 limit of 2147483647. The parse throws EConvertError rather
// than falling back to a real or a string.
TEST(DensCommon, StrToElementIntegerOverflowIsConvertError) {
  TElementValue v;
  EXPECT_THROW(StrToElement("99999999999", v), EConvertError);
}

TEST(DensCommon, ElementText) {
  // The sign of the imaginary part goes before the j, and a zero real part is still written as
  // "0".
  EXPECT_EQ(ComplexToStr(1.5, 2), "1.5+j2");
  EXPECT_EQ(ComplexToStr(0, -3), "0-j3");
  EXPECT_EQ(ComplexToStr(1, -2), "1-j2");
  TElementValue v;
  v.I = -7;
  EXPECT_EQ(ElementToStr(TTypeEl::teInteger, v), "-7");
  v.D = 0.1;
  EXPECT_EQ(ElementToStr(TTypeEl::teDouble, v), "0.1");
  v.S = "x";
  EXPECT_EQ(ElementToStr(TTypeEl::teString, v), "x");
  // teNone gives empty text whatever the value holds.
  EXPECT_EQ(ElementToStr(TTypeEl::teNone, v), "");
  // the text of a real reads back to the same value
  v.D = 1.0 / 3.0;
  TElementValue back;
  // The text of 1/3 is parsed back as a real. The 1e-15 tolerance allows text shorter than the
  // full 17 significant digits.
  ASSERT_EQ(StrToElement(ElementToStr(TTypeEl::teDouble, v), back), TTypeEl::teDouble);
  EXPECT_NEAR(back.D, v.D, 1e-15);
}

// A count of zero or a negative count makes every kernel a no-op. Sums and dots return 0, MaxAbs
// returns 0 with position 0, and the writers leave both arrays untouched, as checked after the
// loop.
TEST(DensKernels, EmptyCountsDoNothing) {
  double x[3] = {1, 2, 3};
  int32_t ix[3] = {1, 2, 3};
  for (int n : {0, -2}) {
    EXPECT_EQ(SumAbs(x, n), 0);
    EXPECT_EQ(DotDbl(x, x, n), 0);
    EXPECT_EQ(DotInt(ix, ix, n), 0);
    // k starts at 99 so the test can see that MaxAbs writes 0 into it.
    int k = 99;
    EXPECT_EQ(MaxAbs(x, n, k), 0.0);
    EXPECT_EQ(k, 0);
    FillDbl(x, 9, n);
    // With a positive count, these overlapping calls on x itself would change its values.
    AxpyDbl(x, x, 2, n);
    MoveDbl(x, x + 1, n);
    MulScalarInt(ix, 2, n);
  }
  EXPECT_EQ(x[0], 1);
  EXPECT_EQ(x[2], 3);
  EXPECT_EQ(ix[1], 2);
}

// |-3| and |3| tie. Positions are 1-based, and the lowest one, 2, wins.
TEST(DensKernels, MaxAbsTakesLowestPositionAmongEquals) {
  const double x[3] = {1, -3, 3};
  int k = 0;
  EXPECT_EQ(MaxAbs(x, 3, k), 3.0);
  EXPECT_EQ(k, 2);
  // Each row pointer addresses one element, so column 1 over rows 1..3 reads the same three
  // values.
  double* rows[3] = {const_cast<double*>(x), const_cast<double*>(x + 1), const_cast<double*>(x + 2)};
  EXPECT_EQ(ColMaxAbs(rows, 1, 3, k, 1), 3.0);
  EXPECT_EQ(k, 2);
}

TEST(DensKernels, MoveDblOverlapsLikeMemmove) {
  double x[7] = {1, 2, 3, 4, 5, 0, 0};
  // Copies five values from x to x+1, moving forward over itself: {1,2,3,4,5,0,0} becomes
  // {1,1,2,3,4,5,0}.
  MoveDbl(x, x + 1, 5);
  EXPECT_EQ(std::vector<double>(x, x + 7), (std::vector<double>{1, 1, 2, 3, 4, 5, 0}));
  // The reverse overlap copies x[1..5] down to x[0..4], which gives {1,2,3,4,5,5,0}.
  MoveDbl(x + 1, x, 5);
  EXPECT_EQ(std::vector<double>(x, x + 7), (std::vector<double>{1, 2, 3, 4, 5, 5, 0}));
}

TEST(DensKernels, DotAccumulatesInExtendedPrecision) {
  // 1e16 + 1 is exact in 64 mantissa bits but not in 53.
  const double x[3] = {1e16, 1.0, -1e16};
  const double y[3] = {1.0, 1.0, 1.0};
  // With a plain double accumulator, 1e16 + 1 would round to 1e16 and the sum would be 0. A result
  // of exactly 1 shows that the accumulator is wider.
  EXPECT_EQ(static_cast<double>(DotDbl(x, y, 3)), 1.0);
  double* rows[3] = {const_cast<double*>(x), const_cast<double*>(x + 1), const_cast<double*>(x + 2)};
  // ColDot walks column 1 through the one-element rows and must keep the same wide accumulator.
  EXPECT_EQ(static_cast<double>(ColDot(rows, y, 3, 1, 1)), 1.0);
}

TEST(DensKernels, RowColumnKernels) {
  // 2 x 3 row blocks
  double r1[3] = {1, 2, 3}, r2[3] = {4, 5, 6};
  double* a[2] = {r1, r2};
  // Column 3 over rows 1..2 gives |3| + |6| = 9. Column 2 squared gives 2² + 5² = 29. Columns 1
  // and 3 give 1·3 + 4·6 = 27.
  EXPECT_EQ(ColSumAbs(a, 1, 2, 3), 9);
  EXPECT_EQ(ColSumSqr(a, 1, 2, 2), 29);
  EXPECT_EQ(ColColDot(a, 1, 3, 2, 1, 1), 1 * 3 + 4 * 6);
  // row 2, elements 1..2 against column 3, rows 1..2 : 4*3 + 5*6
  EXPECT_EQ(RowColDot(a, 2, 3, 2, 1, 1), 42);
  // Doubles column 1 over rows 1..2, so r1[0] goes from 1 to 2 and r2[0] from 4 to 8.
  ColMulScalar(a, 2, 2, 1, 1);
  EXPECT_EQ(r1[0], 2);
  EXPECT_EQ(r2[0], 8);
}

TEST(DensKernels, IntegerResultsRoundTiesToEven) {
  int32_t x[4] = {1, 3, 5, -5};
  // Each quotient is rounded to nearest with ties to even: 0.5 → 0, 1.5 → 2, 2.5 → 2, -2.5 → -2.
  DivScalarInt(x, 2, 4);
  EXPECT_EQ(std::vector<int32_t>(x, x + 4), (std::vector<int32_t>{0, 2, 2, -2}));
}

TEST(DensKernels, RotParamsZeroKeepsHistoricQuirk) {
  double c = 0, s = 0, r = 9;
  // With both inputs zero, the test pins r = 0 together with c = s = 1.
  RotParams(c, s, r, 0, 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(s, 1);
  // (3, 4) gives r = hypot = 5, c = 3/5 and s = 4/5.
  RotParams(c, s, r, 3, 4);
  EXPECT_DOUBLE_EQ(r, 5);
  EXPECT_DOUBLE_EQ(c, 0.6);
  EXPECT_DOUBLE_EQ(s, 0.8);
  double x = 3, y = 4;
  // The rotation maps (3, 4) onto (5, 0): 0.6·3 + 0.8·4 = 5, and -0.8·3 + 0.6·4 = 0 up to
  // rounding.
  Rotate(c, s, x, y);
  EXPECT_DOUBLE_EQ(x, 5);
  EXPECT_NEAR(y, 0, 1e-15);
}

TEST(DensKernels, ComplexArithmetic) {
  TComplex z{7, 7};
  // The quotient of the last two arguments goes into z: 1/(2i) = -0.5i. Next, 1/(3+4i) = (3-4i)/25
  // = 0.12 - 0.16i.
  CplxDiv(z, {1, 0}, {0, 2});
  EXPECT_DOUBLE_EQ(z.Re, 0);
  EXPECT_DOUBLE_EQ(z.Im, -0.5);
  CplxDiv(z, {1, 0}, {3, 4});
  EXPECT_DOUBLE_EQ(z.Re, 0.12);
  EXPECT_DOUBLE_EQ(z.Im, -0.16);
  CplxDiv(z, {1, 2}, {4, 3});  // |Im| <= |Re| branch: (1+2i)/(4+3i) = (10+5i)/25
  EXPECT_DOUBLE_EQ(z.Re, 0.4);
  EXPECT_DOUBLE_EQ(z.Im, 0.2);
  const TComplex before = z;
  // A zero divisor leaves z as it was instead of writing Inf or NaN.
  CplxDiv(z, {1, 2}, {0, 0});  // zero divisor: unchanged
  EXPECT_EQ(z.Re, before.Re);
  EXPECT_EQ(z.Im, before.Im);
  // (1+2i)(3+4i) = 3 + 4i + 6i - 8 = -5 + 10i.
  CplxMul(z, {1, 2}, {3, 4});
  EXPECT_EQ(z.Re, -5);
  EXPECT_EQ(z.Im, 10);
  CplxAdd(z, {1, 2}, {3, 4});
  EXPECT_EQ(z.Re, 4);
  EXPECT_EQ(z.Im, 6);
  // For a number on an axis, the modulus is exactly the absolute value of its nonzero part.
  EXPECT_EQ(CplxAbs({3, 4}), 5);
  EXPECT_EQ(CplxAbs({0, -2}), 2);
  EXPECT_EQ(CplxAbs({-2, 0}), 2);
  // parts 1e160 apart: the scaled form must not overflow
  EXPECT_DOUBLE_EQ(CplxAbs({1e200, 1e40}), 1e200);
  // Squaring 1e-200 would underflow to 0. The ratio of the parts is 1e-160, and its square
  // vanishes next to 1, so the modulus equals the larger part, 1e-40.
  EXPECT_DOUBLE_EQ(CplxAbs({1e-200, 1e-40}), 1e-40);
}

TEST(DensKernels, LAStrRoundTripsUtf16) {
  TMemoryStream ms;
  // The string is written as a 4-byte count of UTF-16 units followed by the units. Five characters
  // give 4 + 10 bytes, with the count and each unit stored low byte first.
  WriteLAStr(ms, "Cij \xD0\x96");  // "Cij Ж"
  EXPECT_EQ(ms.Size(), 4 + 2 * 5);
  EXPECT_EQ(ms.Bytes()[0], 5);
  EXPECT_EQ(ms.Bytes()[4], 'C');
  EXPECT_EQ(ms.Bytes()[5], 0);
  ms.SetPosition(0);
  std::string s;
  ReadLAStr(ms, s);
  EXPECT_EQ(s, "Cij \xD0\x96");
  // a count that runs past the end of the stream is a read error
  TMemoryStream bad;
  // The count 9 announces 18 bytes of text, but only 2 follow.
  const uint8_t b[6] = {9, 0, 0, 0, 'x', 0};
  bad.Write(b, 6);
  bad.SetPosition(0);
  EXPECT_THROW(ReadLAStr(bad, s), EReadError);
}
