#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/pascaltext.h"
#include "core/streams.h"
#include "core_test_util.h"

namespace {

using namespace zt;

// A block of a symmetry-blocked MO listing: counts after a fixed lead, fixed-width labels, and
// coefficient rows whose numbers are read as tokens.
const char* kListing =
    " Number of symmetries  4\n"
    " MOs per symmetry            :    3   1   0   2\n"
    " (frozen)\n"
    " Basis functions per symmetry  :    3   1   0   2\n"
    " Occupied per symmetry         :    1   0   0   1\n"
    " ENERGY      -20.5D+00  -1.25   0.5\n"
    "  1   O   1s    0.99  -0.01\n"
    "                0.02\n";

TEST(PascalText, FixedFieldsAndNumbersOfAListing) {
  auto t = TPascalText::FromString(kListing);
  std::string s;
  ASSERT_TRUE(t->FindLine("NUMBER OF SYMMETRIES", s));
  EXPECT_EQ(t->LineNo(), 2);
  t->SkipChars(30);
  std::vector<int> mos;
  for (int i = 0; i < 4; ++i) mos.push_back(t->ReadInt());
  EXPECT_EQ(mos, (std::vector<int>{3, 1, 0, 2}));
  t->SkipLine();
  t->SkipLine();
  t->SkipChars(32);
  EXPECT_EQ(t->ReadInt() + t->ReadInt() + t->ReadInt() + t->ReadInt(), 6);
  t->SkipLine();
  t->SkipChars(32);
  EXPECT_EQ(t->ReadInt(), 1);
  t->SkipLine();
  EXPECT_EQ(t->LineNo(), 6);
  t->SkipChars(9);
  EXPECT_DOUBLE_EQ(t->ReadFloat(), -20.5);  // Fortran exponent
  EXPECT_DOUBLE_EQ(t->ReadFloat(), -1.25);
  EXPECT_DOUBLE_EQ(t->ReadFloat(), 0.5);
  t->SkipLine();
  t->SkipChars(6);
  EXPECT_EQ(t->ReadChars(2), "O ");
  t->SkipChars(2);
  EXPECT_EQ(t->ReadChars(4), "1s  ");
  EXPECT_DOUBLE_EQ(t->ReadFloat(), 0.99);
  EXPECT_DOUBLE_EQ(t->ReadFloat(), -0.01);
  // The third coefficient stands on the next line: a number read goes across the line end.
  EXPECT_DOUBLE_EQ(t->ReadFloat(), 0.02);
  EXPECT_EQ(t->LineNo(), 8);
  EXPECT_TRUE(t->Eoln());
  EXPECT_TRUE(t->SeekEof());
}

TEST(PascalText, CharacterMovesStayInsideTheLine) {
  auto t = TPascalText::FromString("abc\nde\r\nf");
  t->SkipChars(10);  // past the end of "abc": stops at its line end
  EXPECT_TRUE(t->Eoln());
  EXPECT_EQ(t->LineNo(), 1);
  EXPECT_EQ(t->ReadChars(5), "");
  t->SkipLine();
  EXPECT_EQ(t->ReadChars(5), "de");
  EXPECT_EQ(t->ReadRest(), "");
  EXPECT_EQ(t->ReadLine(), "");  // the rest of "de" is empty; on to the next line
  EXPECT_EQ(t->LineNo(), 3);
  EXPECT_EQ(t->ReadLine(), "f");  // the last line has no line end
  EXPECT_TRUE(t->Eof());
  EXPECT_THROW(t->ReadLine(), EFileEnded);
  EXPECT_THROW(t->SkipLine(), EFileEnded);
}

TEST(PascalText, EveryKindOfLineEnd) {
  for (const std::string text : {"1 2\n3\n\n4\n", "1 2\r\n3\r\n\r\n4\r\n", "1 2\r3\r\r4\r", "1 2\n3\r\n\r4"}) {
    auto t = TPascalText::FromString(text);
    std::vector<int> v;
    int lineOfLast = 0;
    while (!t->SeekEof()) {
      v.push_back(t->ReadInt());
      lineOfLast = t->LineNo();
    }
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4})) << text;
    EXPECT_EQ(lineOfLast, 4) << text;
    t->Reset();
    EXPECT_EQ(t->LineNo(), 1);
    EXPECT_EQ(t->ReadLine(), "1 2");
    EXPECT_EQ(t->ReadLine(), "3");
    EXPECT_EQ(t->ReadLine(), "");
    EXPECT_EQ(t->ReadLine(), "4");
    EXPECT_TRUE(t->Eof());
  }
}

TEST(PascalText, CrLfSplitAcrossTheBufferCountsOneLine) {
  // The reader fills 64 KiB at a time; CR is the last byte of the first fill.
  std::string text(64 * 1024 - 1, 'x');
  text += "\r\n7\n";
  auto t = TPascalText::FromString(text);
  EXPECT_EQ(t->ReadLine().size(), text.size() - 4);
  EXPECT_EQ(t->LineNo(), 2);
  EXPECT_EQ(t->ReadInt(), 7);
}

TEST(PascalText, BadNumbersAndTheEndOfTheFile) {
  struct Case {
    const char* text;
    bool isInt;
  };
  for (const Case c : {Case{"**********", false}, Case{"1.5x", false}, Case{"NaN", false}, Case{"inf", false},
                       Case{"1e999", false}, Case{"1.5", true}, Case{"99999999999", true}, Case{"+-3", true}}) {
    auto t = TPascalText::FromString(std::string("  ") + c.text + "\n");
    if (c.isInt)
      EXPECT_THROW(t->ReadInt(), EInOutError) << c.text;
    else
      EXPECT_THROW(t->ReadFloat(), EInOutError) << c.text;
  }
  auto t = TPascalText::FromString("  +4  -2.5E-01 \n  \n");
  EXPECT_EQ(t->ReadInt(), 4);
  EXPECT_DOUBLE_EQ(t->ReadFloat(), -0.25);
  EXPECT_THROW(t->ReadFloat(), EFileEnded);  // only blanks and line ends are left
  EXPECT_THROW(t->ReadInt(), EFileEnded);
  auto empty = TPascalText::FromString("");
  EXPECT_TRUE(empty->Eof());
  EXPECT_TRUE(empty->Eoln());
  EXPECT_THROW(empty->ReadInt(), EFileEnded);
  EXPECT_EQ(empty->ReadToken(), "");
}

TEST(PascalText, FindLineStopsAtTheEnd) {
  auto t = TPascalText::FromString("alpha\nSymmetry 1\nbeta");
  std::string s;
  EXPECT_TRUE(t->FindLine("symmetry", s));
  EXPECT_EQ(s, "Symmetry 1");
  EXPECT_EQ(t->LineNo(), 3);
  EXPECT_FALSE(t->FindLine("symmetry", s));
  EXPECT_EQ(s, "beta");
  EXPECT_TRUE(t->Eof());
}

TEST(PascalText, FilesAndStreams) {
  zt_test::TTempFile tf("  12 13\n14\n", "zt_pascaltext.txt");
  TPascalText f(tf.path());
  EXPECT_EQ(f.FileName(), tf.path());
  EXPECT_EQ(f.ReadInt() + f.ReadInt() + f.ReadInt(), 39);
  EXPECT_THROW(TPascalText("/nonexistent/zt_missing.txt"), EInOutError);

  TMemoryStream ms(std::vector<uint8_t>{'5', ' ', '6', '\n'});
  ms.SetPosition(3);
  {
    TPascalText st(ms);  // reads from the stream's start
    EXPECT_EQ(st.ReadInt(), 5);
    EXPECT_EQ(st.ReadInt(), 6);
  }
  ms.SetPosition(0);  // the stream is still usable
  EXPECT_EQ(ms.Size(), 4);
}

// Seeded random text and random moves: every move either works or raises one of the reader's
// two errors, and the reader always reaches the end of the file.
TEST(PascalText, RandomTextAndMoves) {
  std::mt19937 rng(20240607);
  const std::string alphabet = "0123456789 .-+eEdD*\t\r\nxN";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int len = static_cast<int>(rng() % 200);
    for (int i = 0; i < len; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
    auto t = TPascalText::FromString(text);
    for (int step = 0; step < 400 && !t->Eof(); ++step) {
      try {
        switch (rng() % 7) {
          case 0: t->SkipChars(static_cast<int>(rng() % 12)); break;
          case 1: t->ReadChars(static_cast<int>(rng() % 12)); break;
          case 2: t->ReadInt(); break;
          case 3: t->ReadFloat(); break;
          case 4: t->SkipLine(); break;
          case 5: t->ReadLine(); break;
          default: t->SeekEoln(); break;
        }
      } catch (const EInOutError&) {
      } catch (const EFileEnded&) {
      }
      EXPECT_GE(t->LineNo(), 1);
    }
    while (!t->Eof()) t->SkipLine();  // every line can be passed over
  }
}

}  // namespace
