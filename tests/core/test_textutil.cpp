// Text and number helpers: number parsing with "." whatever the locale, token readers, pieces
// of text, containment tests, padding, and the seeded random colour.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "core/errors.h"
#include "core/format.h"
#include "core/random.h"
#include "core/textutil.h"

using namespace zt;

// Fortran D/d exponents, surrounding blanks or tabs, a lone sign and a bare trailing point are all
// accepted. Underflow such as 1e-400 reads as 0 rather than failing. Whenever parsing succeeds,
// ParseFloatDef returns the parsed value and ignores the default 7.
TEST(ParseFloat, AcceptsPointAndFortranExponents) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {" 1.5D-03 ", 1.5e-3}, {"2.0d+02", 200},      {"1.5E+03", 1500},    {"1.5e3", 1500},
      {"-.5", -0.5},         {"+3", 3},             {"1.", 1},            {"\t-7.25\t", -7.25},
      {"0.1D0", 0.1},        {"-0", 0},             {"1e-400", 0},        {"6.02214076D+23", 6.02214076e23},
      {"1d-99999999999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Exact double equality holds because each text parses to the same nearest double as the
    // matching literal.
    EXPECT_EQ(ParseFloat(c.text), c.value);
    EXPECT_EQ(ParseFloatDef(c.text, 7), c.value);
  }
}

// Decimal commas, inner blanks, hex, exponents without digits or without a letter, doubled signs
// and trailing junk are all rejected. Overflow such as 1e400 is rejected, unlike underflow. Each
// case must both throw and make ParseFloatDef fall back to 7.
TEST(ParseFloat, RejectsWhatIsNotANumber) {
  for (const char* t : {"1,5", "abc", "", "  ", "1.5.5", "1 5", "0x10", "1e", "1e400", "1D99999999999", "+-5",
                        "--5", "1.5-03", "D5", "1..", "5%"}) {
    SCOPED_TRACE(t);
    EXPECT_THROW(ParseFloat(t), EConvertError);
    EXPECT_EQ(ParseFloatDef(t, 7), 7);
  }
}

TEST(ParseFloat, PointFloatTests) {
  EXPECT_TRUE(IsPointFloat("1.5"));
  EXPECT_TRUE(IsPointFloat(" -1.5e-3 "));
  EXPECT_FALSE(IsPointFloat("1,5"));
  EXPECT_FALSE(IsPointFloat("1.5D0"));  // no Fortran exponents here: that is ParseFloat's cleaning
  EXPECT_TRUE(IsFloat("2.25"));
  EXPECT_FALSE(IsFloat("x"));
  EXPECT_EQ(GetEditFloat(" 2.5 "), 2.5);
  // GetEditFloat yields 0 on a comma number instead of throwing.
  EXPECT_EQ(GetEditFloat("2,5"), 0);
  EXPECT_TRUE(IsEditFloat("3"));
  EXPECT_FALSE(IsEditFloat(""));
}

TEST(ParseFloat, IgnoresADecimalCommaLocale) {
  // The name is copied because the pointer setlocale returns may be overwritten by the next
  // setlocale call.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  // prove that the C library now uses a decimal comma
  char buf[32];
  // Proves the C library now writes a comma, so the point-only checks below are not passing by
  // accident.
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  const std::string cFormatted = buf;

  // Results are gathered while the comma locale is active and asserted only after the saved locale
  // is restored, so later tests run under the original locale.
  const double point = ParseFloatDef("1.5", -1);
  const bool commaRejected = ParseFloatDef("1,5", -1) == -1;
  bool threw = false;
  try {
    ParseFloat("1,5");
  } catch (const EConvertError&) {
    threw = true;
  }
  const double fortran = ParseFloatDef(" 2.0d+02 ", -1);
  // The exponent comes out as uppercase E with three digits, e.g. 1.5 becomes 1.50E+000.
  const std::string fixed = Format("%8.3f|%.3e|%g", {1.5, 1.5, 0.25});
  const std::string general = FloatToStr(0.1);
  const bool pointFloat = IsPointFloat("3.25");
  std::setlocale(LC_ALL, saved.c_str());

  EXPECT_EQ(cFormatted, "1,5");
  EXPECT_EQ(point, 1.5);
  EXPECT_TRUE(commaRejected);
  EXPECT_TRUE(threw);
  EXPECT_EQ(fortran, 200);
  EXPECT_EQ(fixed, "   1.500|1.50E+000|0.25");
  EXPECT_EQ(general, "0.1");
  EXPECT_TRUE(pointFloat);
}

// Surrounding blanks and one sign are allowed, and the full int range is accepted down to INT_MIN.
// The value 2147483648, one past INT_MAX, fails. On failure TryStrToInt returns false and leaves
// the output untouched at 99.
TEST(ParseInt, StrictIntegers) {
  EXPECT_EQ(StrToInt(" 12 "), 12);
  EXPECT_EQ(StrToInt("+7"), 7);
  EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<int>::min());
  for (const char* t : {"", "+-5", "-+5", "1.0", "12a", "2147483648", "0x10", "1 2"}) {
    SCOPED_TRACE(t);
    EXPECT_THROW(StrToInt(t), EConvertError);
    int v = 99;
    EXPECT_FALSE(TryStrToInt(t, v));
    EXPECT_EQ(v, 99);
  }
  // The start position is 1-based: positions 4 to 8 of "abc  42 xyz" are "  42 ", which converts
  // to 42.
  EXPECT_EQ(CopyToInt("abc  42 xyz", 4, 5), 42);
  // Positions 3 to 11 are " -1.5D+00", which reads as -1.5 with the Fortran exponent.
  EXPECT_EQ(CopyToFloat("E= -1.5D+00 au", 3, 9), -1.5);
  EXPECT_THROW(CopyToInt("abc", 1, 3), EConvertError);
}

// Positions are 1-based and tabs separate tokens like blanks do. After "ab" the position rests on
// the tab at 5, and a read with nothing left gives an empty token.
TEST(Tokens, ReadTokenAndPositions) {
  const std::string s = "  ab\tcd  ";
  int pos = 1;
  std::string t;
  ReadToken(s, pos, t);
  EXPECT_EQ(t, "ab");
  EXPECT_EQ(pos, 5);  // on the character after the token
  ReadToken(s, pos, t);
  EXPECT_EQ(t, "cd");
  EXPECT_EQ(pos, 8);
  ReadToken(s, pos, t);
  EXPECT_EQ(t, "");
  // GetTokenAt reads from the given position even inside a token: position 4 is the 'b' of "ab".
  EXPECT_EQ(GetTokenAt(s, 4), "b");

  EXPECT_EQ(CountTokens(""), 0);
  EXPECT_EQ(CountTokens(" \t "), 0);
  EXPECT_EQ(CountTokens(" a\tb  c "), 3);
  // GetToken counts tokens from 1; index 0 or an index past the last token gives "".
  EXPECT_EQ(GetToken("a\tb  c", 3), "c");
  EXPECT_EQ(GetToken("a\tb  c", 4), "");
  EXPECT_EQ(GetToken("a\tb  c", 0), "");
}

TEST(Tokens, NumbersFromTokens) {
  int pos = 2;
  // Reading starts at the blank at position 2 and the token "1.5D0" ends at 7, so the position
  // lands on 8. The next token "y" fails to convert, and so does starting past the end at 10.
  EXPECT_EQ(ReadFloatToken("x 1.5D0 y", pos), 1.5);
  EXPECT_EQ(pos, 8);
  EXPECT_THROW(ReadFloatToken("x 1.5D0 y", pos), EConvertError);
  pos = 10;
  EXPECT_THROW(ReadFloatToken("x 1.5D0 y", pos), EConvertError);  // nothing left

  pos = 1;
  EXPECT_EQ(ReadIntToken(" 12 x", pos), 12);
  EXPECT_THROW(ReadIntToken(" 12 x", pos), EConvertError);

  // The text after the first "=" is read as a number with a Fortran exponent.
  EXPECT_EQ(GetFloatAfter("Energy = -1.25D+01 au", "="), -12.5);
  EXPECT_THROW(GetFloatAfter("Energy = n/a", "="), EConvertError);
}

// A minus after the first character ends the token, and the position is left on that minus so the
// next call reads it as the sign. Here position 6 is the '-', s[pos - 1] converts to 0-based, and
// the second read ends at 12, one past the end.
TEST(Tokens, FloatTokensSplitBeforeAMinus) {
  const std::string s = "0.125-0.250";
  int pos = 1;
  EXPECT_EQ(ReadFloatTokenToMinus(s, pos), 0.125);
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(s[pos - 1], '-');
  EXPECT_EQ(ReadFloatTokenToMinus(s, pos), -0.25);
  EXPECT_EQ(pos, 12);

  // Blank and tab separators still work alongside the minus splits, and a leading minus stays part
  // of its token.
  const std::string t = "  -1.5-2.5 3\t-4";
  pos = 1;
  EXPECT_EQ(ReadFloatTokenToMinus(t, pos), -1.5);
  EXPECT_EQ(ReadFloatTokenToMinus(t, pos), -2.5);
  EXPECT_EQ(ReadFloatTokenToMinus(t, pos), 3);
  EXPECT_EQ(ReadFloatTokenToMinus(t, pos), -4);
  EXPECT_THROW(ReadFloatTokenToMinus(t, pos), EConvertError);

  // exponent forms split too: by design they are not read this way
  pos = 1;
  EXPECT_THROW(ReadFloatTokenToMinus("1.5E-03", pos), EConvertError);
}

// ReadInt skips spaces but not tabs. With no digits it returns 0 and leaves the position where the
// digits would start: "   " moves it to 4, while "\t5" leaves it at 1.
TEST(Tokens, ReadIntSkipsBlanksOnly) {
  struct Case {
    const char* text;
    int startPos;
    int value;
    int endPos;
  } cases[] = {
      {"  42abc", 1, 42, 5},
      {"abc", 1, 0, 1},
      {"12", 5, 0, 5},       // past the end
      {"\t5", 1, 0, 1},      // a tab is not skipped
      {"x  7 8", 2, 7, 5},
      {"   ", 1, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int pos = c.startPos;
    EXPECT_EQ(ReadInt(c.text, pos), c.value);
    EXPECT_EQ(pos, c.endPos);
  }
  int pos = 1;
  // On empty text ReadDigits returns 0 without moving pos, so the next call still starts at 1.
  EXPECT_EQ(ReadDigits("", pos), 0);
  EXPECT_EQ(ReadDigits("31", pos), 31);
  // Reading starts at the blank at position 3, which is skipped before 17 is read.
  EXPECT_EQ(GetIntAt("ab 17", 3), 17);
}

TEST(TextPieces, Markers) {
  // GetTextBefore and GetTextAfter split at the first marker and give "" when the marker is
  // absent.
  EXPECT_EQ(GetTextBefore("key=value=x", "="), "key");
  EXPECT_EQ(GetTextBefore("key", "="), "");
  EXPECT_EQ(GetTextAfter("key=value=x", "="), "value=x");
  EXPECT_EQ(GetTextAfter("key", "="), "");
  EXPECT_EQ(GetTextBetween("a(b)c(d)", "(", ")"), "b");
  // A closing marker counts only after the opening one, so the ')' before '(' is passed over.
  EXPECT_EQ(GetTextBetween("x) (y)", "(", ")"), "y");
  EXPECT_EQ(GetTextBetween("abc", "(", ")"), "");
  EXPECT_EQ(GetTextFrom("abcdef", 3), "cdef");
  EXPECT_EQ(GetTextFrom("abcdef", 10), "");
  // Returns the last non-blank character before the marker, or "" when only blanks precede it.
  EXPECT_EQ(GetLastCharBefore("  abc  :x", ":"), "c");
  EXPECT_EQ(GetLastCharBefore("   :x", ":"), "");
  EXPECT_EQ(GetTextInBrackets("E(RHF) = 1"), "RHF");
  // Without a '(' followed by a ')', the whole text comes back unchanged.
  EXPECT_EQ(GetTextInBrackets("a)b(c"), "a)b(c");
  EXPECT_EQ(GetTextInBrackets("none"), "none");
}

TEST(TextPieces, DigitsBlanksAndPadding) {
  EXPECT_EQ(GetFirstDigits("ab12c34"), "12");
  EXPECT_EQ(GetFirstDigits("abc"), "");
  EXPECT_EQ(GetTextBeforeNumber("Cl12"), "Cl");
  // The letter prefix stops at a digit, a comma or a point.
  EXPECT_EQ(GetTextBeforeNumber("abc,1"), "abc");
  EXPECT_EQ(GetTextBeforeNumber("x.5"), "x");
  EXPECT_EQ(RemoveLeadingNumber("  12abc"), "abc");
  EXPECT_EQ(RemoveLeadingNumber("abc"), "abc");
  // Leading blanks and digits are removed, but a blank after the number is kept.
  EXPECT_EQ(RemoveLeadingNumber("  12 abc"), " abc");
  // Both digits and blanks are removed.
  EXPECT_EQ(RemoveDigits(" a1b2 "), "ab");
  // Only spaces are removed; tabs stay.
  EXPECT_EQ(RemoveBlanks("a b\tc "), "ab\tc");
  // Each run of spaces becomes one tab. An existing tab is kept, so "\t " becomes two tabs.
  EXPECT_EQ(BlanksToTab(" a  b"), "\ta\tb");
  EXPECT_EQ(BlanksToTab("a\t b"), "a\t\tb");
  EXPECT_EQ(TruncStr("abcdef", 3), "abc");
  EXPECT_EQ(TruncStr("abcdef", 10), "abcdef");
  // A negative length gives "" rather than failing.
  EXPECT_EQ(TruncStr("abc", -1), "");
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadLeft("ab", 5), "   ab");
  EXPECT_EQ(PadLeft("abcdef", 3), "abcdef");
  EXPECT_EQ(PadCenter("ab", 7), "  ab");  // (7 - 2) div 2 blanks before, none after
  // (5 - 2) div 2 = 1 blank before.
  EXPECT_EQ(PadCenter("ab", 5), " ab");
  EXPECT_EQ(PadCenter("abcdef", 3), "abcdef");
}

TEST(TextPieces, CaseTrimPosCopy) {
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(UpperCase("abc-\xC3\xA9"), "ABC-\xC3\xA9");  // ASCII letters only
  EXPECT_EQ(LowerCase("ABC"), "abc");
  EXPECT_TRUE(SameText("Orbital", "oRBITAL"));
  // Pos takes the needle first and returns a 1-based index. Both "not found" and an empty needle
  // give 0.
  EXPECT_EQ(Pos("lo", "hello"), 4);
  EXPECT_EQ(Pos("x", "hello"), 0);
  EXPECT_EQ(Pos("", "hello"), 0);
  EXPECT_EQ(Copy("hello", 2, 3), "ell");
  // A start of 0 acts like 1. A count past the end is clipped, and a start past the end or a
  // negative count gives "".
  EXPECT_EQ(Copy("hello", 0, 2), "he");
  EXPECT_EQ(Copy("hello", 4, 100), "lo");
  EXPECT_EQ(Copy("hello", 6, 1), "");
  EXPECT_EQ(Copy("hello", 2, -1), "");
}

TEST(TextTests, EmptinessDigitsAndContainment) {
  EXPECT_TRUE(IsEmptyStr(" \t "));
  EXPECT_FALSE(IsEmptyStr(" a "));
  // At least one digit is required, and surrounding blanks are allowed; IsDigitsAndBlanks, by
  // contrast, is true on "" and false once a tab appears.
  EXPECT_TRUE(IsDigitsOnly(" 123 "));
  EXPECT_FALSE(IsDigitsOnly(""));
  EXPECT_FALSE(IsDigitsOnly("12a"));
  EXPECT_TRUE(IsDigitsAndBlanks(""));
  EXPECT_TRUE(IsDigitsAndBlanks(" 1 2 "));
  EXPECT_FALSE(IsDigitsAndBlanks("1\t2"));
  EXPECT_TRUE(IsSameTrimmedText(" Abc ", "aBC"));
  EXPECT_FALSE(IsSameTrimmedText("Abc", "Ab c"));

  // Containment ignores case. ContainsTrimmedText trims the needle first, and the All/Any forms
  // take two or three needles.
  EXPECT_TRUE(ContainsText("Total Energy =", "ENERGY"));
  EXPECT_FALSE(ContainsText("Total", "Totals"));
  EXPECT_TRUE(ContainsTrimmedText("  SCF Done ", " scf "));
  EXPECT_FALSE(ContainsTrimmedText("SCFDone", "scf d"));
  EXPECT_TRUE(ContainsAllTexts("Alpha MO coefficients", "alpha", "COEFF"));
  EXPECT_FALSE(ContainsAllTexts("Alpha MO coefficients", "alpha", "beta"));
  EXPECT_TRUE(ContainsAllTexts("a b c", "A", "B", "C"));
  EXPECT_FALSE(ContainsAllTexts("a b c", "A", "B", "D"));
  EXPECT_TRUE(ContainsAnyText("Beta orbitals", "alpha", "BETA"));
  EXPECT_FALSE(ContainsAnyText("Beta orbitals", "alpha", "gamma"));
  EXPECT_TRUE(ContainsAnyText("xyz", "a", "b", "Z"));
  EXPECT_FALSE(ContainsAnyText("xyz", "a", "b", "c"));

  EXPECT_EQ(CountSubStr("aa", "aaaa"), 2);  // non-overlapping
  EXPECT_EQ(CountSubStr("aa", "aaa"), 1);
  EXPECT_EQ(CountSubStr("A", "aAa"), 1);  // case-sensitive
  EXPECT_EQ(CountSubStr("", "abc"), 0);
}

// SpinLetter maps 1 to A and 2 to B; every other value gives X. The symbols are UTF-16 strings.
TEST(SmallConversions, BoolsSpinsAndSymbols) {
  EXPECT_EQ(BoolToInt(true), 1);
  EXPECT_EQ(BoolToInt(false), 0);
  EXPECT_EQ(BoolToText(true), "True");
  EXPECT_EQ(BoolToText(false), "False");
  EXPECT_EQ(BoolToYesNo(true), "Yes");
  EXPECT_EQ(BoolToYesNo(false), "No");
  EXPECT_EQ(SpinLetter(1), "A");
  EXPECT_EQ(SpinLetter(2), "B");
  EXPECT_EQ(SpinLetter(0), "X");
  EXPECT_EQ(SpinLetter(3), "X");
  EXPECT_EQ(SigmaSymbol(), u"\u03C3");
  EXPECT_EQ(PiSymbol(), u"\u03C0");
  EXPECT_EQ(DeltaSymbol(), u"\u03B4");
  EXPECT_EQ(SigmaStarSymbol(), u"\u03C3*");
  EXPECT_EQ(PiStarSymbol(), u"\u03C0*");
  EXPECT_EQ(DeltaStarSymbol(), u"\u03B4*");
  EXPECT_EQ(AlphaSymbol(), u"\u03B1");
  EXPECT_EQ(BetaSymbol(), u"\u03B2");
}

TEST(RandomColor, SeededAndInRange) {
  // Reseeding with the same value replays the same five colours.
  SetRandomSeed(20240601);
  std::vector<TColor> first;
  for (int i = 0; i < 5; ++i) first.push_back(GetRandomColor());
  SetRandomSeed(20240601);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetRandomColor(), first[i]);
  // two calls in a row differ (the historic clock reseed made them equal)
  EXPECT_NE(first[0], first[1]);

  int maxR = 0, maxG = 0, maxB = 0, minAll = 255;
  for (int i = 0; i < 20000; ++i) {
    const TColor c = GetRandomColor();
    // The top byte stays zero; red sits in the low byte, green next, then blue at bit 16.
    ASSERT_EQ(c & 0xFF000000, 0);
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    maxR = std::max(maxR, r);
    maxG = std::max(maxG, g);
    maxB = std::max(maxB, b);
    minAll = std::min({minAll, r, g, b});
  }
  // Over 20000 draws each channel peaks at 254 and some channel reaches 0, so channel values span
  // 0 to 254.
  EXPECT_EQ(maxR, 254);
  EXPECT_EQ(maxG, 254);
  EXPECT_EQ(maxB, 254);
  EXPECT_EQ(minAll, 0);
}
