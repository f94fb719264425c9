// The headless rules of the points table and the line profile: numbers in cells, the paste and
// load readers, the automatic step and the sample count, the file lines and the axis cuts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/analysis/densitypoints_rules.h"

using namespace zt;

namespace {

TEST(DensityPointsRules, CellNumbers) {
  struct TCase {
    const char* text;
    bool fortranD;
    bool ok;
    double value;
  };
  for (const TCase& c : {TCase{"1.5", false, true, 1.5}, TCase{" +2 ", false, true, 2}, TCase{"-1e-3", false, true, -1e-3},
                         TCase{"1d-3", false, false, 0}, TCase{"1d-3", true, true, 1e-3}, TCase{"1D2", true, true, 100},
                         TCase{"1,0", false, false, 0}, TCase{"NAN", true, false, 0}, TCase{"nan", false, false, 0},
                         TCase{"INF", true, false, 0}, TCase{"-inf", false, false, 0}, TCase{"1E999", true, false, 0},
                         TCase{"1E999", false, false, 0}, TCase{"", false, false, 0}, TCase{"+", false, false, 0},
                         TCase{"0x10", false, false, 0}, TCase{"1.5x", false, false, 0}}) {
    SCOPED_TRACE(c.text);
    double v = -7;
    EXPECT_EQ(CellNumber(c.text, c.fortranD, v), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
}

TEST(DensityPointsRules, TextForms) {
  EXPECT_EQ(PointValueText(0.25), "     0.2500000000");
  EXPECT_EQ(PointFileLine(1, -2, 0.5, 3.25), "      1.0000000     -2.0000000      0.5000000       3.2500000000");
  // Eight significant digits, then six decimals.
  EXPECT_EQ(QuickPointValueText(10.345678912), "10.345679");
  EXPECT_EQ(QuickPointValueText(123.456789), "123.456790");
  EXPECT_EQ(QuickPointValueText(0.001234567891), "0.001235");
  EXPECT_EQ(QuickPointValueText(-0.2877212), "-0.287721");
  EXPECT_EQ(QuickPointValueText(-1e-12), "0.000000");
}

TEST(DensityPointsRules, PasteSeparatorsAndFields) {
  auto rows = PastedPoints("0 0 0\n0 0 1\n1,0 0 0");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][2], "1");
  // CR LF: CRs are not outnumbered, so CR separates and the LF after it is dropped.
  auto crlf = PastedPoints("0 0 0\r\n0 0 1\r\n1,0 0 0\r\n");
  ASSERT_EQ(crlf.size(), 2u);
  EXPECT_EQ(crlf[1], rows[1]);
  // Tabs and blank runs alike; upper case and D as E; further fields ignored.
  auto tabs = PastedPoints("  1.5\t2d0   -3e1  9\n");
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0][0], "1.5");
  EXPECT_EQ(tabs[0][1], "2E0");
  EXPECT_EQ(tabs[0][2], "-3E1");
  // Bad numbers and short lines use no row.
  EXPECT_TRUE(PastedPoints("NAN 0 0\n0 INF 0\n0 0 1E999\n1 2\n").empty());
  EXPECT_TRUE(PastedPoints("").empty());
}

TEST(DensityPointsRules, LoadReadsSavedLinesOnly) {
  const std::string text = " Function: 1.00*Rho(water)\n\n" + PointFileLine(1, 2, 3, 0.5) + "\n" +
                           PointFileLine(-1, 0, 0.25, 7) + "\nO 0 0 0\nNAN 1 2\n1 2\n1 1E999 2\n4\t5\t6 extra\n";
  const TPointsFile read = ReadPointsFile(text);
  const auto& pts = read.Points;
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts[0][0], "1.0000000");
  EXPECT_EQ(pts[1][2], "0.2500000");
  EXPECT_EQ(pts[2], (std::array<std::string, 3>{"0", "0", "0"}));  // "El x y z"
  EXPECT_EQ(pts[3][2], "6");
  // The saved heading and blank lines are no loss; the other lines are said.
  EXPECT_EQ(read.Skipped, (std::vector<int>{6, 7, 8}));
  EXPECT_EQ(LoadedPoints(text), pts);
  EXPECT_TRUE(LoadedPoints("\x01\x02\x03 garbage").empty());
  EXPECT_TRUE(LooksBinary(std::string("ab\0cd", 5)));
  EXPECT_FALSE(LooksBinary("1 2 3\n"));
}

// Standard XYZ files (count, comment, "El x y z"), the plain three-number form, and what is
// skipped in each.
TEST(DensityPointsRules, PointsFileForms) {
  using P = std::array<std::string, 3>;
  const struct {
    const char* name;
    std::string text;
    std::vector<P> points;
    std::vector<int> skipped;
  } rows[] = {
      {"xyz", "3\nwater, B3LYP 1 2 3\nO 0.0 0.0 0.1173\nH 0.0 0.7572 -0.4692\nH 0.0 -0.7572 -0.4692\n",
       {{"0.0", "0.0", "0.1173"}, {"0.0", "0.7572", "-0.4692"}, {"0.0", "-0.7572", "-0.4692"}}, {}},
      {"xyz CRLF, labels, atomic numbers", "2\r\n\r\nCl1 1 2 3 extra\r\n8 4 5 6\r\n", {{"1", "2", "3"}, {"4", "5", "6"}}, {}},
      {"xyz, second frame skipped", "1\nc\nHe 1 1 1\n1\nc\nHe 2 2 2\n", {{"1", "1", "1"}}, {4, 5, 6}},
      {"xyz, bad atom line", "2\nc\nH x 1 1\nH 1 1 1\n", {{"1", "1", "1"}}, {3}},
      {"plain", "1 2 3\n\n4.5 -6 7e-1\n", {{"1", "2", "3"}, {"4.5", "-6", "7e-1"}}, {}},
      {"plain with text", "# my points\n1 2 3\nNAN 1 2 3\n", {{"1", "2", "3"}}, {1, 3}},
      {"nothing", "hello\n", {}, {1}},
  };
  for (const auto& r : rows) {
    const TPointsFile f = ReadPointsFile(r.text);
    EXPECT_EQ(f.Points, r.points) << r.name;
    EXPECT_EQ(f.Skipped, r.skipped) << r.name;
  }
  EXPECT_EQ(LineRangesText({}), "");
  EXPECT_EQ(LineRangesText({3}), "3");
  EXPECT_EQ(LineRangesText({1, 3, 4, 5, 9, 10}), "1, 3-5, 9-10");
}

TEST(DensityPointsRules, AutomaticCountTable) {
  struct TCase {
    int64_t elapsed;
    double n;
  };
  for (const TCase& c : {TCase{0, 50000}, TCase{1, 50000}, TCase{2, 25000}, TCase{3, 50000.0 / 3},
                         TCase{100, 500}, TCase{99, 50000.0 / 99}, TCase{250, 500}, TCase{100000, 500}}) {
    SCOPED_TRACE(c.elapsed);
    EXPECT_DOUBLE_EQ(AutomaticSampleCount(c.elapsed), c.n);
  }
  EXPECT_NEAR(AutomaticSampleCount(3), 16666.67, 0.01);
}

TEST(DensityPointsRules, StepFieldNeverZero) {
  EXPECT_DOUBLE_EQ(StepFieldValue(0.0002), 0.001);
  EXPECT_DOUBLE_EQ(StepFieldValue(0), 0.001);
  EXPECT_DOUBLE_EQ(StepFieldValue(0.0704), 0.07);
  EXPECT_DOUBLE_EQ(StepFieldValue(0.0706), 0.071);
  EXPECT_DOUBLE_EQ(StepFieldValue(25), 10);
  EXPECT_GT(StepFieldValue(std::nan("")), 0);
  // Elapsed 1 on a 10.01 Angstrom line: the field reads 0.001, not 0.000.
  EXPECT_DOUBLE_EQ(StepFieldValue(10.01 / AutomaticSampleCount(1)), 0.001);
}

TEST(DensityPointsRules, SamplesAndMemory) {
  constexpr double au = 0.529177210818;
  // 3 Angstrom at 0.070: t < Leng + h gives 44 samples.
  EXPECT_EQ(ProfileSampleCount(3 / au, 0.07 / au), 44);
  EXPECT_EQ(ProfileSampleCount(1.0, 0.25), 5);
  EXPECT_EQ(ProfileSampleCount(1.1, 0.25), 6);
  // The last sample lies at or beyond the end by less than h.
  for (double h : {0.07, 0.1, 0.3}) {
    const int64_t n = ProfileSampleCount(3.0, h);
    const double last = (n - 1) * h;
    EXPECT_GE(last, 3.0 - 1e-12);
    EXPECT_LT(last, 3.0 + h);
  }
  EXPECT_EQ(ProfileProgress(0, 0.1, 1), 10);
  EXPECT_EQ(ProfileProgress(1.05, 0.1, 1), 100);
  EXPECT_EQ(ProfileProgress(0.025, 0.1, 1), 12);  // 12.5 to even
  // 1e6 Angstrom at 0.001: 1e9 samples do not fit; 50 000 do.
  const int64_t huge = ProfileSampleCount(1e6 / au, 0.001 / au);
  EXPECT_GT(huge, 999999999);
  EXPECT_FALSE(ProfileFitsMemory(huge, 500));
  EXPECT_TRUE(ProfileFitsMemory(50000, 500));
  EXPECT_FALSE(ProfileFitsMemory(8192, 1));  // exactly 1 MB is not less than 1 MB
  EXPECT_FALSE(ProfileFitsMemory(10, -5));
  EXPECT_EQ(TooManyPointsMessage(12), "Too many points (12).\nPlease, increase the step.");
}

TEST(DensityPointsRules, LineAndHeader) {
  constexpr double au = 0.529177210818;
  TProfileLine line;
  EXPECT_FALSE(BuildProfileLine({1, 2, 3}, {1, 2, 3}, 0.5 / au, line));
  EXPECT_FALSE(BuildProfileLine({1, 2, 3}, {1, 2, 3}, 0, line));
  ASSERT_TRUE(BuildProfileLine({0, 0, -1 / au}, {0, 0, 1 / au}, 0.5 / au, line));
  EXPECT_NEAR(line.First.Z, -1.5 / au, 1e-12);
  EXPECT_NEAR(line.Last.Z, 1.5 / au, 1e-12);
  EXPECT_NEAR(line.Leng, 3 / au, 1e-12);
  EXPECT_EQ(ProfileFileHeader("1.00*Rho(water)", line, 0.07 / au),
            "1D data for 1.00*Rho(water)\n"
            " First point [a.u.]:     0.0000000000      0.0000000000     -2.8345891874   \n"
            " Last point [a.u.] :     0.0000000000      0.0000000000      2.8345891874   \n"
            " Step [a.u.] :     0.1322808287 \n"
            "\n"
            "      X[a.u.]           Y[a.u.]           Z[a.u.]           R[a.u.]            Value\n");
  EXPECT_EQ(ProfileFileLine({0, 0.5, -1}, 2, 0.125),
            "   0.0000000000      0.5000000000     -1.0000000000      2.0000000000       0.1250000000\n");
}

TEST(DensityPointsRules, CutRange) {
  auto r = CutAxisRange(0, 300, true, -1, true, 1);
  EXPECT_DOUBLE_EQ(r[0], 0);
  EXPECT_DOUBLE_EQ(r[1], 1);
  r = CutAxisRange(-0.5, 0.4, true, -0.2, false, 1);
  EXPECT_DOUBLE_EQ(r[0], -0.2);
  EXPECT_DOUBLE_EQ(r[1], 0.4);
  r = CutAxisRange(-0.5, 0.4, false, -0.2, false, 0.1);
  EXPECT_DOUBLE_EQ(r[0], -0.5);
  EXPECT_DOUBLE_EQ(r[1], 0.4);
}

}  // namespace
