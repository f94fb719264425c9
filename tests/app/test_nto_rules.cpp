// The headless rules of the NTO page and the NTO batch: list lines, the de-excitation warning,
// the isovalue step, grid resolutions, memory estimates, layout arithmetic and state lines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/spectrumwindow/ntorules.h"
#include "density3d/cubedata.h"
#include "density3d/isocache.h"
#include "orbitals/ntos.h"

using namespace zt;

namespace {

// Builds a pair list whose weights keep the given order, so indices in the expected vectors are
// positions in the weight list; orbitals and the other pointers stay null and every label is
// "alpha->alpha".
std::unique_ptr<TNTOPairs> Pairs(const std::vector<double>& weights) {
  auto p = std::make_unique<TNTOPairs>();
  for (double w : weights) p->Add(std::make_unique<TNTOPair>(nullptr, nullptr, w, nullptr, "alpha->alpha"));
  return p;
}

// The field rounds to five decimals after every step.
double Field(double v) { return std::nearbyint(v * 1e5) / 1e5; }

}  // namespace

// NtoListedPairs keeps indices with weight at least 0.05. NtoPairLine right-aligns the percent in
// three characters, so 0.06 prints as "  6%" and 1.0 as "100%".
TEST(NtoRules, PairLinesListOnlyWeightsFromFivePercent) {
  auto pairs = Pairs({0.91, 0.06, 0.02});
  EXPECT_EQ(NtoListedPairs(*pairs), (std::vector<int>{0, 1}));
  EXPECT_EQ(NtoPairLine(0.91, "alpha->alpha"), " 91%  alpha->alpha");
  EXPECT_EQ(NtoPairLine(0.06, "beta->beta"), "  6%  beta->beta");
  EXPECT_EQ(NtoPairLine(1.0, "x"), "100%  x");
  // Exactly 5 % is listed.
  EXPECT_EQ(NtoListedPairs(*Pairs({0.5, 0.05, 0.0499})), (std::vector<int>{0, 1}));
}

// The warning appears only when the magnitude exceeds 0.2: -0.25 triggers it and keeps its sign in
// the text, while exactly 0.2 gives an empty string.
TEST(NtoRules, DeexcitationWarningAboveOneFifth) {
  EXPECT_EQ(NtoDeexcitationWarning(0.25), "Warning! Large de-excitation amplitudes (max = 0.25)");
  EXPECT_EQ(NtoDeexcitationWarning(-0.25), "Warning! Large de-excitation amplitudes (max = -0.25)");
  EXPECT_EQ(NtoDeexcitationWarning(0.15), "");
  EXPECT_EQ(NtoDeexcitationWarning(0.2), "");
  EXPECT_EQ(NtoDeexcitationWarning(0.0), "");
}

TEST(NtoRules, IsoValueStepsLogarithmically) {
  struct Case {
    double from;
    int n;
    double to;
  };
  const Case cases[] = {{0.02, -1, 0.01}, {0.01, -1, 0.009}, {0.009, -1, 0.008}, {0.5, 1, 0.6},
                        {5, 1, 5.1},      {50, 1, 51},       {0.02, 1, 0.03},   {1, -1, 0.9}};
  // Each case is one step of n from `from`. Field rounding to five decimals removes floating
  // residue before the exact comparison, matching what the spin field shows.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Field(NtoIsoValueStep(c.from, c.n)), c.to) << c.from << " " << c.n;
  // The smallest value steps below the field's minimum (the field keeps its minimum).
  EXPECT_LT(NtoIsoValueStep(1e-05, -1), 1e-05);
  EXPECT_GT(NtoIsoValueStep(1e-05, -1), 0);
}

// Indices 0 to 3 pick the fixed resolutions 1, 3, 6 and 10. Index 4 takes the custom value, or 1
// when that is 0. Out-of-range indices such as -1 or 9 fall back to 3.
TEST(NtoRules, GridResolutions) {
  EXPECT_EQ(NtoGridResolution(0, 7), 1);
  EXPECT_EQ(NtoGridResolution(1, 7), 3);
  EXPECT_EQ(NtoGridResolution(2, 7), 6);
  EXPECT_EQ(NtoGridResolution(3, 7), 10);
  EXPECT_EQ(NtoGridResolution(4, 7), 7);
  EXPECT_EQ(NtoGridResolution(4, 0), 1);
  EXPECT_EQ(NtoGridResolution(-1, 7), 3);
  EXPECT_EQ(NtoGridResolution(9, 7), 3);
}

TEST(NtoRules, MemoryOfTwentyAngstromBox) {
  // A 20 A cube has 60 points per edge at resolution 3 (60^3 = 216000) and 200 at resolution 10
  // (200^3 = 8000000).
  const int64_t coarse = TCubeData::GetPointsCount(0, 0, 0, 20, 20, 20, 3);
  const int64_t fine = TCubeData::GetPointsCount(0, 0, 0, 20, 20, 20, 10);
  EXPECT_EQ(coarse, 216000);
  EXPECT_EQ(fine, 8000000);
  EXPECT_EQ(NtoMemoryNeedMB(coarse), 12);
  EXPECT_EQ(NtoMemoryNeedMB(fine), 458);
  // Even an empty grid needs a minimum of 1 MB.
  EXPECT_EQ(NtoMemoryNeedMB(0), 1);
  EXPECT_EQ(NtoMemoryNeedMB(20000), 1);
  // The same figure as the cache helper's estimate.
  EXPECT_EQ(EstimateIsoSurfaceMB(0, 0, 0, 20, 20, 20, 10), 458);
  // The page's rule: need below available; the batch's: need + held below available.
  EXPECT_FALSE(IsoMemoryRuleAllows(TIsoMemoryRule::NewGrid, 458, 0, 458));
  // Need must be strictly below available: 458 of 458 is refused, while 459 allows it.
  EXPECT_TRUE(IsoMemoryRuleAllows(TIsoMemoryRule::NewGrid, 458, 0, 459));
  // The cache rule adds what is held: 12 + 20 = 32 is not below 32.
  EXPECT_FALSE(IsoMemoryRuleAllows(TIsoMemoryRule::NewGridPlusCache, 12, 20, 32));
  EXPECT_TRUE(IsoMemoryRuleAllows(TIsoMemoryRule::NewGridPlusCache, 12, 20, 33));
}

TEST(NtoRules, LayoutOfThePanels) {
  // (800 - 130 - 107) * 0.5 = 281.5, which rounds to 282; with 801 the product is exactly 282.
  EXPECT_EQ(NtoHolePanelWidth(800, 130, 107, 0.5), 282);  // 281.5 to even
  EXPECT_EQ(NtoHolePanelWidth(801, 130, 107, 0.5), 282);
  EXPECT_DOUBLE_EQ(NtoFromToRelation(300, 800, 130, 107), 300.0 / 563.0);
  // These cases show NtoCalcButtonLeft truncates its half-pixel result rather than rounding it.
  EXPECT_EQ(NtoCalcButtonLeft(800, 107, 130, 120), 328);
  EXPECT_EQ(NtoCalcButtonLeft(801, 107, 130, 120), 329);  // 329.0
  EXPECT_EQ(NtoCalcButtonLeft(800, 107, 130, 121), 328);  // 327.5 truncated
}

TEST(NtoRules, BatchStateLinesInEveryUnit) {
  // Energy plus shift, 4.0 + 0.5 = 4.5, is printed per unit. Unit 1 shows 4.500; unit 0 shows
  // 1239.84 / 4.5 = 275.522; unit 2 shows the rounded wavenumber, 36295.
  EXPECT_EQ(NtoBatchStateLine(1, 4.0, 0.5, 0.0123, "S1", 1), "  1    4.500   0.012  S1");
  EXPECT_EQ(NtoBatchStateLine(1, 4.0, 0.5, 0.0123, "S1", 0), "  1  275.522   0.012  S1");
  EXPECT_EQ(NtoBatchStateLine(1, 4.0, 0.5, 0.0123, "S1", 2), "  1    36295   0.012  S1");
  EXPECT_EQ(NtoBatchStateLine(12, 4.0, 0.0, 1.5, "", 1), " 12    4.000   1.500  ");
}

TEST(NtoRules, BatchPairsAndProgressText) {
  auto pairs = Pairs({0.9, 0.35, 0.1});
  // 0.1 is dropped because only weights strictly above 0.30 are kept.
  EXPECT_EQ(NtoBatchPairs(*pairs, 0.30), (std::vector<int>{0, 1}));
  // Strictly greater than the threshold.
  EXPECT_EQ(NtoBatchPairs(*Pairs({0.3, 0.30000001}), 0.30), (std::vector<int>{1}));
  // The two lines are joined by CRLF, and the text is compared character for character.
  EXPECT_EQ(NtoBatchProgressText(1, 2, 1, 1),
            "Calculating NTO pair surfaces 1 out of 2\r\n for exctited state #1 out of 1, please wait...");
  EXPECT_EQ(NtoSetName(2), "NTOs for state 2");
}
