/*
 * Checks line splitting, the line counter, the line finders, the byte search and energy conversion
 * against hand-computed results. Every reading function takes a caller-owned line counter and a
 * TTextFile, built either from a temporary file or from FromString. The finders continue from the
 * line already held and move that counter. Byte search runs through TBaseSearch over a memory
 * range, and through TFileSearch or FileContainsText over files, and its matches are compared with
 * a naive left-to-right scan. Tests that switch the process-wide vector filter or progress hook
 * restore them before they finish.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/energy.h"
#include "core/errors.h"
#include "core/linereader.h"
#include "core/progress.h"
#include "core_test_util.h"

namespace {

using namespace zt;

using TempFile = zt_test::TTempFile;

// Reads until Eof. The final check only holds if each ReadLine call raises the counter by exactly
// one, so the counter and the number of collected lines must agree.
std::vector<std::string> AllLines(TTextFile& f) {
  std::vector<std::string> lines;
  int lineNo = 0;
  std::string s;
  while (!f.Eof()) {
    ReadLine(lineNo, f, s);
    lines.push_back(s);
  }
  EXPECT_EQ(lineNo, static_cast<int>(lines.size()));
  return lines;
}

TEST(LineReader, LineEndsOfEveryKind) {
  const std::vector<std::string> expected = {"first", "", "third", "fourth"};
  // The texts use LF only, CR LF only, lone CR with no final line end, and a mix. All four must
  // give the same four lines, including the empty second line, and a missing final line end must
  // not add an empty fifth line.
  for (const std::string text : {"first\n\nthird\nfourth\n", "first\r\n\r\nthird\r\nfourth\r\n", "first\r\rthird\rfourth",
                                 "first\n\r\nthird\rfourth"}) {
    TempFile tf(text);
    TTextFile f(tf.path());
    EXPECT_EQ(AllLines(f), expected) << text;
    // The same text also goes through the in-memory reader, so both sources are held to the same
    // splitting.
    auto mem = TTextFile::FromString(text);
    EXPECT_EQ(AllLines(*mem), expected);
  }
}

TEST(LineReader, CrLfSplitAcrossTheReadBuffer) {
  // The reader fills 1 MiB at a time: put CR as the buffer's last byte and LF as the next one.
  const size_t mib = 1 << 20;
  // With mib - 1 bytes of 'a', the CR sits at offset mib - 1, the last byte of the first fill, and
  // the LF at offset mib, the first byte of the next fill. The pair must still count as one line
  // end, not as an extra empty line.
  std::string text(mib - 1, 'a');
  text += "\r\nsecond\r\n";
  TempFile tf(text, "zt_split.txt");
  TTextFile f(tf.path());
  auto lines = AllLines(f);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), mib - 1);
  EXPECT_EQ(lines[1], "second");
}

TEST(LineReader, RandomLinesOfEveryLengthAndEnding) {
  // Lines of 0..70 characters (the end scan works on 16-byte blocks) with random endings and
  // bytes above 127, against a plain splitter.
  std::mt19937 rng(7);
  const std::vector<std::string> ends = {"\n", "\r\n", "\r"};
  std::string text;
  std::vector<std::string> expected;
  bool prevCr = false;
  for (int i = 0; i < 3000; ++i) {
    // rng() % 71 gives lengths 0 to 70, so every remainder of a 16-byte block is covered several
    // times.
    std::string line(rng() % 71, 'x');
    for (char& c : line) {
      const unsigned r = rng() % 200;
      // r from 0 to 94 maps to 32..126, r from 95 to 189 maps to 0x80..0xDE, and the rest gives
      // 'y'. For example, r = 100 gives 0x80 + 5 = 0x85.
      c = static_cast<char>(r < 95 ? 32 + r : (r < 190 ? 0x80 + r - 95 : 'y'));
    }
    expected.push_back(line);
    text += line;
    // A lone CR, an empty line and LF would read as one CR LF: pick another ending then.
    size_t k = rng() % 3;
    if (k == 0 && line.empty() && prevCr) k = 1;
    // Remembers for the next line whether this one ended in a lone CR (k == 2).
    prevCr = k == 2;
    text += ends[k];
  }
  auto mem = TTextFile::FromString(text);
  const auto lines = AllLines(*mem);
  ASSERT_EQ(lines.size(), expected.size());
  // ASSERT stops at the first differing line, so the failure message names that line instead of
  // flooding the output.
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]) << "line " << i;
}

TEST(LineReader, EndOfFileRaisesAndKeepsTheCounter) {
  auto f = TTextFile::FromString("one\ntwo\n");
  int lineNo = 0;
  std::string s;
  // One ReadLine and one SkipLine consume both lines, and each adds one to the counter.
  ReadLine(lineNo, *f, s);
  SkipLine(lineNo, *f);
  EXPECT_EQ(lineNo, 2);
  try {
    ReadLine(lineNo, *f, s);
    FAIL();
  } catch (const EFileEnded& e) {
    // EFileEnded carries this fixed message text.
    EXPECT_STREQ(e.what(), "File corrupted");
  }
  // A failed read leaves the counter where it was, so callers can still report the last good line
  // number.
  EXPECT_EQ(lineNo, 2);
  EXPECT_THROW(SkipLine(lineNo, *f), EFileEnded);
  int v = 0;
  EXPECT_THROW(ReadIntLine(lineNo, *f, v), EFileEnded);
  EXPECT_EQ(lineNo, 2);

  // ResetAndReadLine rewinds to the start and sets the counter to 1 for the line it reads,
  // whatever the counter held before.
  ResetAndReadLine(lineNo, *f, s);
  EXPECT_EQ(lineNo, 1);
  EXPECT_EQ(s, "one");

  auto empty = TTextFile::FromString("");
  lineNo = 7;
  // On an empty text the rewind finds no first line and raises, and the counter keeps its old
  // value 7.
  EXPECT_THROW(ResetAndReadLine(lineNo, *empty, s), EFileEnded);
  EXPECT_EQ(lineNo, 7);
}

TEST(LineReader, ReadIntLineSkipsBlanksAndLineEnds) {
  auto f = TTextFile::FromString("  \n\n   42  rest of line\r\n-7\nnext\nx1\n");
  int lineNo = 0, v = 0;
  std::string s;
  // The first call passes the blank line and the empty line, reads 42 from the third line and
  // drops the rest of that line, including its CR LF.
  ReadIntLine(lineNo, *f, v);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(lineNo, 1);  // line ends skipped before the number do not count
  ReadIntLine(lineNo, *f, v);
  EXPECT_EQ(v, -7);
  ReadLine(lineNo, *f, s);
  EXPECT_EQ(s, "next");
  // "x1" does not start with a number, so ReadIntLine raises EInOutError, which is a different
  // error from reaching the end.
  EXPECT_THROW(ReadIntLine(lineNo, *f, v), EInOutError);
}

TEST(LineReader, GoToLine) {
  auto f = TTextFile::FromString("a\nb\nc\n");
  int lineNo = 0;
  std::string s;
  // From counter 0, GoToLine reads forward until the counter equals the target, and s holds that
  // line.
  GoToLine(lineNo, *f, s, 2);
  EXPECT_EQ(lineNo, 2);
  EXPECT_EQ(s, "b");
  GoToLine(lineNo, *f, s, 10);  // stops at the end without an error
  // The text has three lines, so the counter stops at 3 and s keeps the last line actually read.
  EXPECT_EQ(lineNo, 3);
  EXPECT_EQ(s, "c");
}

TEST(LineFinders, ScanningFinders) {
  const std::string text =
      "header\n"          // 1
      " Alpha  MOs\n"     // 2
      "beta gamma\n"      // 3
      "alpha beta\n"      // 4
      "ALPHA DELTA\n"     // 5
      "end\n";            // 6
  auto f = TTextFile::FromString(text);
  int lineNo = 0;
  std::string s;
  ResetAndReadLine(lineNo, *f, s);
  EXPECT_TRUE(FindLine(lineNo, *f, s, "alpha"));
  EXPECT_EQ(lineNo, 2);
  EXPECT_TRUE(FindLine(lineNo, *f, s, "ALPHA"));  // the current line is tested first
  EXPECT_EQ(lineNo, 2);
  EXPECT_TRUE(FindLineWithAll(lineNo, *f, s, "alpha", "beta"));
  EXPECT_EQ(lineNo, 4);
  EXPECT_TRUE(FindLineWithAll(lineNo, *f, s, "a", "b", "ALPHA"));
  EXPECT_EQ(lineNo, 4);
  EXPECT_TRUE(FindLineWithout(lineNo, *f, s, "alpha", "beta"));
  EXPECT_EQ(lineNo, 5);

  ResetAndReadLine(lineNo, *f, s);
  EXPECT_TRUE(FindLineWithAny(lineNo, *f, s, "gamma", "delta"));
  EXPECT_EQ(lineNo, 3);
  ReadLine(lineNo, *f, s);
  EXPECT_TRUE(FindLineWithAny(lineNo, *f, s, "x", "y", "delta"));
  EXPECT_EQ(lineNo, 5);
  ResetAndReadLine(lineNo, *f, s);
  EXPECT_TRUE(FindLineWithAnyWithout(lineNo, *f, s, "gamma", "delta", "beta"));
  EXPECT_EQ(lineNo, 5);

  // Not found: no error, the last line is held.
  EXPECT_FALSE(FindLine(lineNo, *f, s, "missing"));
  // A failed forward search runs to the end and leaves the counter and s on the last line.
  EXPECT_EQ(lineNo, 6);
  EXPECT_EQ(s, "end");
}

// Counts the event-pump calls the finders make through the progress hook.
struct TPumpCounter : IProgressHook {
  int pumps = 0;
  void ProcessMessages() override { ++pumps; }
};

TEST(LineFinders, EventPumpEvery10000Lines) {
  std::string text;
  for (int i = 0; i < 25001; ++i) text += "line\n";
  text += "target\n";
  auto f = TTextFile::FromString(text);
  TPumpCounter hook;
  // The previous hook is kept and put back at 196, so the global hook never points at this local
  // counter after the test.
  IProgressHook* prev = SetProgressHook(&hook);
  int lineNo = 0;
  std::string s;
  ResetAndReadLine(lineNo, *f, s);
  EXPECT_TRUE(FindLine(lineNo, *f, s, "target"));
  SetProgressHook(prev);
  EXPECT_EQ(lineNo, 25002);
  EXPECT_EQ(hook.pumps, 2);
}

TEST(LineFinders, LastLineFinders) {
  const std::string text =
      "x MARK\n"    // 1
      "y\n"         // 2
      "mark two\n"  // 3
      "z\n"         // 4
      "MARK both z\n"  // 5
      "w mark";     // 6, the last line, no line end
  auto f = TTextFile::FromString(text);
  int lineNo = 0;
  std::string s;
  EXPECT_TRUE(FindLastLine(lineNo, *f, s, "mark"));
  EXPECT_EQ(lineNo, 6);
  EXPECT_EQ(s, "w mark");
  EXPECT_TRUE(FindLastLineWithAll(lineNo, *f, s, "mark", "z"));
  EXPECT_EQ(lineNo, 5);
  EXPECT_TRUE(FindLastLineBefore(lineNo, *f, s, 4, "mark"));
  EXPECT_EQ(lineNo, 3);
  EXPECT_TRUE(FindLastLineBefore(lineNo, *f, s, "mark", 5));
  EXPECT_EQ(lineNo, 5);
  EXPECT_FALSE(FindLastLineBefore(lineNo, *f, s, 0, "mark"));
  EXPECT_EQ(lineNo, 1);
  EXPECT_FALSE(FindLastLine(lineNo, *f, s, "absent"));
  EXPECT_EQ(lineNo, 1);
  EXPECT_EQ(s, "x MARK");

  // The only match is the last line, which ends with a line end.
  auto g = TTextFile::FromString("a\nb\nthe end\n");
  EXPECT_TRUE(FindLastLine(lineNo, *g, s, "END"));
  EXPECT_EQ(lineNo, 3);
  auto one = TTextFile::FromString("only");
  EXPECT_TRUE(FindLastLine(lineNo, *one, s, "only"));
  EXPECT_EQ(lineNo, 1);
}

TEST(LineFinders, EmptyFileGivesFalseWithoutRaising) {
  TempFile tf("", "zt_empty.txt");
  TTextFile f(tf.path());
  int lineNo = 5;
  std::string s = "old";
  // An empty file gives false without raising, puts the counter at 1 and empties s.
  EXPECT_FALSE(FindLastLine(lineNo, f, s, "x"));
  EXPECT_EQ(lineNo, 1);
  EXPECT_EQ(s, "");
  EXPECT_FALSE(FindLastLineWithAll(lineNo, f, s, "x", "y"));
  EXPECT_FALSE(FindLastLineBefore(lineNo, f, s, 3, "x"));
  // FindLine tests the held line first, so s is set to a known value before the call.
  s = "";
  EXPECT_FALSE(FindLine(lineNo, f, s, "x"));
}

TEST(LineReader, MissingFileIsAnInputError) {
  // Opening a missing path raises EInOutError from the constructor itself.
  EXPECT_THROW(TTextFile("/nonexistent/zt/file.txt"), EInOutError);
}

// ---- byte search ------------------------------------------------------------------------------

std::vector<int64_t> AllMatches(TBaseSearch& s) {
  // Collects FindFirst and then each FindNext until a negative result ends the search.
  std::vector<int64_t> r;
  for (int64_t p = s.FindFirst(); p >= 0; p = s.FindNext()) r.push_back(p);
  return r;
}

// Non-overlapping matches found left to right, the reference for the search.
std::vector<int64_t> NaiveMatches(const std::string& data, const std::string& pat, bool caseSensitive) {
  // In case-blind mode both sides go through the same fold table, so the reference uses the same
  // folding as the search under test.
  auto fold = [&](unsigned char c) {
    return caseSensitive ? c : static_cast<unsigned char>(TBaseSearch::CaseBlindTable()[c]);
  };
  std::vector<int64_t> r;
  // An empty pattern has no matches, which mirrors the search returning -1.
  if (pat.empty()) return r;
  for (size_t i = 0; i + pat.size() <= data.size();) {
    size_t k = 0;
    while (k < pat.size() && fold(data[i + k]) == fold(pat[k])) ++k;
    if (k == pat.size()) {
      r.push_back(static_cast<int64_t>(i));
      // After a match the scan jumps past the whole pattern, so matches never overlap. For
      // example, "aa" in "aaaa" gives 0 and 2.
      i += pat.size();
    } else {
      ++i;
    }
  }
  return r;
}

TEST(ByteSearch, KnownCases) {
  TempFile tf("xxabcxxABC", "zt_search.txt");
  TFileSearch s;
  s.SetFilename(tf.path());
  s.SetPattern("ABC");
  // Case-blind is the default here, so "abc" at 2 and "ABC" at 7 both match.
  EXPECT_EQ(s.FindFirst(), 2);
  EXPECT_EQ(s.FindNext(), 7);
  EXPECT_EQ(s.FindNext(), -1);
  // Once exhausted, FindNext keeps returning -1.
  EXPECT_EQ(s.FindNext(), -1);
  s.SetCaseSensitive(true);
  // In case-sensitive mode only "ABC" at 7 is left.
  EXPECT_EQ(s.FindFrom(0), 7);
  EXPECT_EQ(s.FindFrom(9), 7);   // the pattern's last byte placed at 9 still finds the match ending there
  // With 10 bytes, offset 10 is past the last byte, so no match can end there.
  EXPECT_EQ(s.FindFrom(10), -1);
  s.SetPattern("xxabcxxABCx");
  EXPECT_EQ(s.FindFrom(0), -1);  // longer than the file
  s.SetPattern("");
  // An empty pattern gives -1, not 0.
  EXPECT_EQ(s.FindFrom(0), -1);
  EXPECT_EQ(s.Filename(), tf.path());

  // Non-overlapping: "aaaa" holds two "aa", not three.
  TBaseSearch b;
  const std::string d = "aaaa";
  b.SetSearchRange(reinterpret_cast<const uint8_t*>(d.data()), 4);
  b.SetPattern("AA");
  EXPECT_EQ(AllMatches(b), (std::vector<int64_t>{0, 2}));
  // FindFrom puts the last byte at max(start, m - 1).
  EXPECT_EQ(b.FindFrom(2), 1);
  b.SetSearchRange(nullptr, 10);
  // A null range yields no match even though its length is given as 10.
  EXPECT_EQ(b.FindFirst(), -1);
}

TEST(ByteSearch, AgreesWithANaiveSearchOnRandomData) {
  std::mt19937 gen(12345);
  const std::string alphabet = "aAbBc\xC0\xE0\x8A\x9A";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> plen(1, 6);
  for (int round = 0; round < 300; ++round) {
    // The data grows from 200 to 499 bytes over the rounds, and patterns run 1 to 6 bytes drawn
    // from the same small alphabet, so matches are frequent.
    std::string data(200 + round, ' ');
    for (char& c : data) c = alphabet[pick(gen)];
    std::string pat(static_cast<size_t>(plen(gen)), ' ');
    for (char& c : pat) c = alphabet[pick(gen)];
    // Both references are built once per round and reused for all four engine and case
    // combinations.
    const auto ref = NaiveMatches(data, pat, false), refCs = NaiveMatches(data, pat, true);
    // Both engines: the vector filter and the plain skip-table loop.
    for (bool vec : {true, false}) {
      TBaseSearch::UseVectorFilter(vec);
      for (bool cs : {false, true}) {
        TBaseSearch s;
        s.SetCaseSensitive(cs);
        s.SetPattern(pat);
        s.SetSearchRange(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size()));
        EXPECT_EQ(AllMatches(s), cs ? refCs : ref) << "round " << round << " cs " << cs << " vec " << vec;
      }
    }
    // The vector filter is a process-wide switch, so it is set back on each round and later tests
    // see the default.
    TBaseSearch::UseVectorFilter(true);
  }
  // Latin-1 capitals fold, the other upper half bytes do not.
  EXPECT_EQ(TBaseSearch::CaseBlindTable()[0xC0], 0xE0);
  EXPECT_EQ(TBaseSearch::CaseBlindTable()[0x8A], 0x8A);
  EXPECT_EQ(TBaseSearch::CaseBlindTable()[0x410], 0x430);
}

TEST(ByteSearch, FileMatchAcrossTheMebibyteBoundary) {
  // The file is read 1 MiB at a time: matches that straddle the boundary by every amount.
  const size_t mib = 1 << 20;
  for (size_t before : {1, 4, 10}) {
    // The match starts at mib - before, so 1, 4 or 10 of its 11 bytes lie in the first MiB and the
    // rest in the second.
    std::string text(2 * mib + 5, '.');
    text.replace(mib - before, 11, "Total SCF E");
    TempFile tf(text, "zt_big.txt");
    EXPECT_TRUE(FileContainsText(tf.path(), "total scf e")) << before;
    EXPECT_TRUE(FileContainsText(tf.path(), "TOTAL SCF E", true));
    // Only the last byte differs, so a search that checked just the bytes before the boundary
    // would wrongly succeed here.
    EXPECT_FALSE(FileContainsText(tf.path(), "Total SCF X"));
    // The same boundary cases are checked again with the plain skip-table loop.
    TBaseSearch::UseVectorFilter(false);
    EXPECT_TRUE(FileContainsText(tf.path(), "total scf e")) << before;
    TBaseSearch::UseVectorFilter(true);
  }
  std::string text(2 * mib, '.');
  text.replace(mib - 4, 11, "Total SCF E");
  TempFile tf(text, "zt_big.txt");
  // A match at the very end of the file.
  TempFile tail(std::string(mib + 7, ' ') + "END", "zt_tail.txt");
  EXPECT_TRUE(FileContainsText(tail.path(), "end"));
  TFileSearch s;
  s.SetFilename(tf.path());
  s.SetPattern("scf");
  // "Total SCF E" starts at mib - 4, and "scf" lies 6 bytes further in, at mib - 4 + 6 = mib + 2.
  EXPECT_EQ(s.FindFirst(), static_cast<int64_t>(mib + 2));
}

TEST(ByteSearch, FileContainsTextRejectsMissingAndEmptyFiles) {
  TempFile empty("", "zt_empty2.txt");
  // An empty file, a missing file and an empty path all give false instead of raising.
  EXPECT_FALSE(FileContainsText(empty.path(), "a"));
  EXPECT_FALSE(FileContainsText("/nonexistent/zt/file.txt", "a"));
  EXPECT_FALSE(FileContainsText("", "a"));
  // The text is compared in the files' single-byte code page.
  TempFile latin(std::string("Energie \xC9nergie"), "zt_latin.txt");
  // The pattern is given in UTF-8 and the file holds single-byte text, so a match here means the
  // pattern was converted before the search.
  EXPECT_TRUE(FileContainsText(latin.path(), "\xC3\xA9nergie"));  // "énergie" in UTF-8
  TFileSearch s;
  s.SetFilename(latin.path());
  // Failing to open the new file drops the old one: Filename becomes empty and searches return -1.
  s.SetFilename("/nonexistent/zt/file.txt");  // releases the previous file
  s.SetPattern("E");
  EXPECT_EQ(s.FindFirst(), -1);
  EXPECT_EQ(s.Filename(), "");
}

// ---- energy units ------------------------------------------------------------------------------

TEST(Energy, ConversionsAndClamps) {
  // Each case gives source unit, target unit, input and expected result. The tolerance is 1e-9
  // relative, with an absolute floor of 1e-9 for results below 1.
  struct Case {
    int from, to;
    double value, expected;
  } cases[] = {
      {1, 0, 0, 1e9},
      {1, 0, -2, 1e9},
      {0, 1, 0, 50},
      {3, 1, 1, 27.211386245988},
      {1, 2, 1, 8065.5447},
      {0, 1, 1239.848738, 1},
      {1, 0, 1, 1239.848738},
      {2, 1, 8065.5447, 1},
      {1, 3, 27.211386245988, 1},
      {2, 2, -5, -5},      // same unit: unchanged, even where a conversion would clamp
      {7, 2, 2, 2 * 8065.5447},  // unknown source counts as eV
      {1, 9, 3.5, 3.5},    // unknown target: the input
      {0, 9, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ConvertEnergy(c.from, c.to, c.value), c.expected, 1e-9 * std::max(1.0, std::abs(c.expected)))
        << c.from << "->" << c.to << " " << c.value;
  // Round trip through every unit.
  for (int u = 0; u < 4; ++u) EXPECT_NEAR(ConvertEnergy(u, 1, ConvertEnergy(1, u, 4.2)), 4.2, 1e-12);
}

}  // namespace
