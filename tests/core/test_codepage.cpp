// The Windows-1252 code page of stored texts, and UTF-8 <-> UTF-16 for wide texts.
#include <gtest/gtest.h>

#include <string>

#include "core/codepage.h"

using namespace zt;

TEST(Cp1252, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Cp1252ToUtf8(byte);
    EXPECT_FALSE(utf8.empty()) << b;
    EXPECT_EQ(Utf8ToCp1252(utf8), byte) << b;
  }
  // all 256 at once, in one text
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, CharactersOfThePage) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x41, "A"},
      {0x80, "\xE2\x82\xAC"},  // euro sign
      {0x8A, "\xC5\xA0"},      // S caron
      {0x96, "\xE2\x80\x93"},  // en dash
      {0x9F, "\xC5\xB8"},      // Y diaeresis
      {0xA0, "\xC2\xA0"},      // no-break space
      {0xB0, "\xC2\xB0"},      // degree sign
      {0xC5, "\xC3\x85"},      // A ring (Angstrom)
      {0xE9, "\xC3\xA9"},
      {0xFF, "\xC3\xBF"},
      // the five bytes the page leaves undefined read as the C1 controls of the same value
      {0x81, "\xC2\x81"},
      {0x8D, "\xC2\x8D"},
      {0x8F, "\xC2\x8F"},
      {0x90, "\xC2\x90"},
      {0x9D, "\xC2\x9D"},
  };
  for (const auto& c : cases) {
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(Cp1252ToUtf8(byte), c.utf8) << int(c.byte);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), byte) << int(c.byte);
  }
}

TEST(Cp1252, UnrepresentableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1252("\xCF\x83"), "?");              // sigma
  EXPECT_EQ(Utf8ToCp1252("a\xE2\x86\x92" "b"), "a?b");   // arrow
  EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80"), "?");      // outside the BMP: one character, one "?"
  EXPECT_EQ(Utf8ToCp1252("\xC2\x80"), "?");              // U+0080 has no byte (0x80 is the euro sign)
  EXPECT_EQ(Utf8ToCp1252(""), "");
}

TEST(Cp1252, InvalidUtf8NeverBreaksTheText) {
  EXPECT_EQ(Utf8ToCp1252("a\xE9" "b"), "a?b");  // a Latin-1 byte inside UTF-8 text
  EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");         // cut sequence
  EXPECT_EQ(Utf8ToCp1252("\xC1\x81"), "??");    // overlong "A" is not "A"
  EXPECT_EQ(Utf8ToCp1252("\xC0\x80"), "??");    // overlong NUL
  EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80"), "???");  // an encoded surrogate
}

TEST(Utf16, ConversionsBothWays) {
  EXPECT_EQ(Utf8ToUtf16("abc"), u"abc");
  EXPECT_EQ(Utf8ToUtf16("\xCF\x83*"), u"\u03C3*");
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600 \u03B1"), "\xF0\x9F\x98\x80 \xCE\xB1");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // a lone surrogate
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xDC00') + u"a"), "\xEF\xBF\xBD" "a");
  // values past U+10FFFF are not characters and must not become broken surrogate pairs
  EXPECT_EQ(Utf8ToUtf16("\xF7\xBF\xBF\xBF"), u"\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xF4\x8F\xBF\xBF"), u"\U0010FFFF");
  EXPECT_EQ(Utf8ToUtf16("\xE0\x80\xAF"), u"\uFFFD\uFFFD\uFFFD");  // overlong "/"
  for (char16_t c = 1; c < 0xD800; c = static_cast<char16_t>(c + 37)) {
    const std::u16string s(1, c);
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s) << int(c);
  }
}
