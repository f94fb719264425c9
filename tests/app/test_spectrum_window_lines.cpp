// The texts and choices of the spectrum window without a window: list lines, details with the
// amplitude factor, total energy, picking states, pasted experiments, the typed energy shift and
// the clamping of dragged marks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/spectrumwindow/statelist.h"
#include "core/energy.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "spectrum_test_host.h"

using namespace zt;

namespace {

// A state with one vector of the given title and amplitudes (from 35 + i to 36 + i).
std::unique_ptr<TCISExcitedState> StateWith(const std::vector<std::pair<std::string, std::vector<double>>>& vectors) {
  auto s = NewObj<TCISExcitedState>();
  for (const auto& [title, coefs] : vectors) {
    TExAmplitudesVector* v = s->ExAmplitudesVectors()->Add(1);
    v->Title = title;
    int i = 0;
    for (double c : coefs) {
      v->Add({35 - i}, {36 + i}, {0}, {0}, c);
      ++i;
    }
  }
  return s;
}

}  // namespace

TEST(SpectrumWindowLines, StateLineFormatsByUnit) {
  // State 3 at 4.0 eV with f 0.0123 and the title "T".
  EXPECT_EQ(ExcitedStateLine(3, 4.0, 0.0123, euNm, u"T"), " 3  309.962   0.012  T");
  EXPECT_EQ(ExcitedStateLine(3, 4.0, 0.0123, euCm, u"T"), " 3    32262   0.012  T");
  EXPECT_EQ(ExcitedStateLine(3, 4.0, 0.0123, euEV, u"T"), " 3    4.000   0.012  T");
  EXPECT_EQ(ExcitedStateLine(12, 4.0, 1.5, euHartree, u""), "12    0.147   1.500  ");
  // An unknown unit code shows nm; a Greek title comes through as UTF-8.
  EXPECT_EQ(ExcitedStateLine(1, 4.0, 0, 7, u"\u03C0\u03C0*"), " 1  309.962   0.000  \xCF\x80\xCF\x80*");
}

TEST(SpectrumWindowLines, StateLinesAddTheSpectrumShift) {
  zt_test::TSpectrumTestHost host;
  TCalculatedSpectr* s = zt_test::TSpectrumTestHost::AddSpectrum(host.AddUnit(), {{3.0, 0.1}, {4.0, 0.2}});
  s->SetEnergyShift(1.0);
  const std::vector<std::string> lines = ExcitedStateLines(*s, euEV);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " 1    4.000   0.100  ");
  EXPECT_EQ(lines[1], " 2    5.000   0.200  ");
}

TEST(SpectrumWindowLines, AmplitudeFactorComesFromTheNorm) {
  zt_test::TSpectrumTestHost host;
  TCalculatedSpectr* s = zt_test::TSpectrumTestHost::AddSpectrum(host.AddUnit(), {{3.0, 0.1}});
  s->AmplitudeNorm = 0.5;  // Gaussian, restricted
  EXPECT_DOUBLE_EQ(AmplitudeFactor(*s), 2);
  s->AmplitudeNorm = 1;  // GAMESS, Q-Chem, open shells
  EXPECT_DOUBLE_EQ(AmplitudeFactor(*s), 1);
  for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) {
    s->AmplitudeNorm = bad;
    EXPECT_DOUBLE_EQ(AmplitudeFactor(*s), 1) << bad;
  }
}

TEST(SpectrumWindowLines, DetailsOfAClosedShellGaussianState) {
  // Factor 2: 0.70 reads 0.99 (98 %), 0.02 (0.04 weighted) is left out.
  auto st = StateWith({{"", {0.70, 0.02}}});
  std::vector<std::string> d = ExcitedStateDetails(*st, nullptr, false, false, 2);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0], "amplitudes:");
  EXPECT_EQ(d[1], "35 -> 36   0.99");
  EXPECT_EQ(d[2], "");
  d = ExcitedStateDetails(*st, nullptr, true, false, 2);
  EXPECT_EQ(d[1], "35 -> 36   0.99 (98%)");
}

TEST(SpectrumWindowLines, DetailsOfAnOpenShellStateUseFactorOne) {
  auto st = StateWith({{"AA", {0.04, 0.06, -0.7}}});
  const std::vector<std::string> d = ExcitedStateDetails(*st, nullptr, true, false, 1);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0], "alpha-alpha amplitudes:");
  EXPECT_EQ(d[1], "34 -> 37   0.06 ( 0%)");
  EXPECT_EQ(d[2], "33 -> 38  -0.70 (49%)");
  EXPECT_EQ(d[3], "");
}

TEST(SpectrumWindowLines, HeadingsAndEmptyVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"CC", "amplitudes:"},           {"XX", "amplitudes:"},          {"", "amplitudes:"},
      {"AA", "alpha-alpha amplitudes:"}, {"BB", "beta-beta amplitudes:"}, {"AB", "alpha-beta amplitudes:"},
      {"BA", "beta-alpha amplitudes:"}, {"Y", "Y"}};
  for (const auto& [title, heading] : cases) EXPECT_EQ(AmplitudesHeading(title), heading) << title;
  // An empty vector gives an empty line only; a vector below the threshold its heading and an
  // empty line; no vector, nothing.
  auto st = StateWith({{"AA", {}}, {"BB", {0.01}}});
  const std::vector<std::string> d = ExcitedStateDetails(*st, nullptr, false, false, 1);
  EXPECT_EQ(d, (std::vector<std::string>{"", "beta-beta amplitudes:", ""}));
  auto none = StateWith({});
  EXPECT_TRUE(ExcitedStateDetails(*none, nullptr, false, false, 1).empty());
}

TEST(SpectrumWindowLines, TotalEnergyInHartree) {
  // A 1 Ha state over a reference of -100 Ha.
  EXPECT_EQ(TotalEnergyText(-100 * kEVPerHartree, kEVPerHartree), "-99");
  EXPECT_EQ(TotalEnergyText(0, kEVPerHartree / 4), "0.25");
}

TEST(SpectrumWindowLines, ClickPicksTheStrictlyCloserStateAndTheLaterCalculation) {
  zt_test::TSpectrumTestHost host;
  TMoUnit* a = host.AddUnit("a");
  TMoUnit* b = host.AddUnit("b");
  TCalculatedSpectr* sa = zt_test::TSpectrumTestHost::AddSpectrum(a, {{2.0, 0.1}, {3.9, 0.1}});
  TCalculatedSpectr* sb = zt_test::TSpectrumTestHost::AddSpectrum(b, {{3.95, 0.1}, {5.0, 0.1}});
  const std::vector<TMoUnit*> units{a, b};
  TMoUnit* active = a;
  sa->SetActiveExcitedStateIndex(0);
  // Between the two: a's state 2 is 0.06 away, b's state 1 0.01: b wins, a keeps its nearest.
  PickStatesAtEnergy(units, active, 3.96);
  EXPECT_EQ(active, b);
  EXPECT_EQ(sa->ActiveExcitedStateIndex(), 1);
  EXPECT_EQ(sb->ActiveExcitedStateIndex(), 0);
  // Equally near: not strictly closer, the active calculation stays.
  active = a;
  PickStatesAtEnergy(units, active, 3.925);
  EXPECT_EQ(active, a);
  // Without an active calculation every visible spectrum counts; the later one wins.
  active = nullptr;
  PickStatesAtEnergy(units, active, 3.0);
  EXPECT_EQ(active, b);
}

TEST(SpectrumWindowLines, ArrowKeysWrapAndFollowTheAxisDirection) {
  zt_test::TSpectrumTestHost host;
  TCalculatedSpectr* s = zt_test::TSpectrumTestHost::AddSpectrum(host.AddUnit(), {{1, 0.1}, {2, 0.1}, {3, 0.1}});
  TExcitedStates* st = s->ExcitedStates();
  EXPECT_EQ(StateForKey(*s, st->Get(0), StateKey::Down, false), st->Get(1));
  EXPECT_EQ(StateForKey(*s, st->Get(2), StateKey::Left, false), st->Get(0));
  EXPECT_EQ(StateForKey(*s, st->Get(0), StateKey::Right, false), st->Get(2));
  EXPECT_EQ(StateForKey(*s, st->Get(1), StateKey::Up, false), st->Get(0));
  EXPECT_EQ(StateForKey(*s, st->Get(0), StateKey::Left, true), st->Get(2));
  EXPECT_EQ(StateForKey(*s, st->Get(0), StateKey::Right, true), st->Get(1));
}

TEST(SpectrumWindowLines, PastedPointsKeepOnlyFiniteNumberPairs) {
  const std::string text =
      "450.5 0.12\n300\t1.1e-2 x\r\n450,5 0,12\n# header\n1.0\nnan 0.5\ninf 1\n1e999 2\n\n  0.5 NAN\n";
  auto s = ParseExperimentalPoints(text, euNm);
  ASSERT_EQ(s->ExperimentalPoints->Count(), 2);
  EXPECT_NEAR(s->ExperimentalPoints->Get(0)->AbsobtionWave(), kNmTimesEV / 450.5, 1e-12);
  EXPECT_DOUBLE_EQ(s->ExperimentalPoints->Get(0)->OscillForce, 0.12);
  EXPECT_NEAR(s->ExperimentalPoints->Get(1)->AbsobtionWave(), kNmTimesEV / 300, 1e-12);
  EXPECT_DOUBLE_EQ(s->ExperimentalPoints->Get(1)->OscillForce, 0.011);
  // nm 400 is 3.0996218 eV and reads "400.000" again.
  auto one = ParseExperimentalPoints("400 1", euNm);
  ASSERT_EQ(one->ExperimentalPoints->Count(), 1);
  EXPECT_NEAR(one->ExperimentalPoints->Get(0)->AbsobtionWave(), 3.0996218, 1e-7);
  EXPECT_EQ(WizardNumberText(ConvertEnergy(euEV, euNm, one->ExperimentalPoints->Get(0)->AbsobtionWave())), "400.000");
  EXPECT_EQ(ParseExperimentalPoints("a b\n\n", euEV)->ExperimentalPoints->Count(), 0);
}

TEST(SpectrumWindowLines, WizardNumbersAndTexts) {
  EXPECT_EQ(WizardNumberText(0.12), "0.120");
  EXPECT_EQ(WizardNumberText(0.011), "0.011");
  EXPECT_EQ(WizardNumberText(1234.5678), "1234.600");
  EXPECT_EQ(WizardNumberText(32262.4), "32262.000");
  EXPECT_EQ(WizardNumberText(450.5), "450.500");
  EXPECT_EQ(WizardPositionHeader(euNm), "AbsobtionWave[nm]");
  EXPECT_EQ(WizardPositionHeader(euEV), "AbsobtionWave[eV]");
  EXPECT_EQ(WizardPositionHeader(euCm), "AbsobtionWave[cm-1]");
  EXPECT_EQ(WizardPositionHeader(euHartree), "AbsobtionWave[a.u.]");
  EXPECT_EQ(NewExperimentTitle(2), "Expr3");
  EXPECT_EQ(RemoveExperimentQuestion(u"Expr1"), "Are you sure you want to remove experimental spectrum \"Expr1\" ?");
}

// A new experiment is drawn in a colour of its own: never the calculated spectrum's (nor one close
// to it), nor another experiment's while a free one is left.
TEST(SpectrumWindowLines, NewExperimentColourDiffersFromTheCalculatedOne) {
  const struct {
    uint32_t calculated;
    std::vector<uint32_t> taken;
    uint32_t expected;
  } rows[] = {
      {0x000000FF, {}, 0x00000000},                        // red sticks: black
      {0x00000000, {}, 0x00008000},                        // black sticks: dark green
      {0x00101010, {}, 0x00008000},                        // nearly black counts as black
      {0x000000FF, {0x00000000}, 0x00008000},              // black taken by Expr1
      {0x00008000, {0x00000000}, 0x00800080},              // dark green is the calculated one
      {0x0F000000, {}, 0x00008000},                        // the high byte is no colour
      {0x000000FF, {0x00000000, 0x00008000, 0x00800080, 0x000080FF, 0x00808000}, 0x00000000},  // all used
  };
  for (const auto& r : rows)
    EXPECT_EQ(NewExperimentColor(r.calculated, r.taken), r.expected) << std::hex << r.calculated;
}

TEST(SpectrumWindowLines, EnergyShiftTypedInHartree) {
  EXPECT_NEAR(EnergyShiftFromHartreeText("1.0D-2"), 0.01 * kEVPerHartree, 1e-12);
  EXPECT_NEAR(EnergyShiftFromHartreeText(" 1.0d-2 "), 0.01 * kEVPerHartree, 1e-12);
  for (const char* bad : {"abc", "nan", "NAN", "inf", "-INF", "1e999", "", "1,5"})
    EXPECT_EQ(EnergyShiftFromHartreeText(bad), 0) << bad;
  // The spectrum clamps it: 10 Ha with states at 2 and 4 eV stops at 46 eV.
  zt_test::TSpectrumTestHost host;
  TCalculatedSpectr* s = zt_test::TSpectrumTestHost::AddSpectrum(host.AddUnit(), {{2, 0.1}, {4, 0.1}});
  s->SetEnergyShift(EnergyShiftFromHartreeText("10"));
  EXPECT_DOUBLE_EQ(s->EnergyShift(), 46);
  EXPECT_EQ(EnergyShiftHartreeText(0.01 * kEVPerHartree), "0.01");
}

TEST(SpectrumWindowLines, DraggedMarksStopAtTheAxisEnds) {
  // Axis from column 50 to 750, group 100 wide.
  EXPECT_EQ(ClampDraggedLeft(30, 100, 50, 750), 50);
  EXPECT_EQ(ClampDraggedLeft(700, 100, 50, 750), 650);
  EXPECT_EQ(ClampDraggedLeft(300, 100, 50, 750), 300);
  // A group wider than the axis overflows both ends: nothing is clamped.
  EXPECT_EQ(ClampDraggedLeft(30, 800, 50, 750), 30);
  EXPECT_EQ(ClampDraggedLeft(30, 750, 50, 750), 30);
}

TEST(SpectrumWindowLines, DefaultFactorOfAnExperiment) {
  zt_test::TSpectrumTestHost host;
  TMoUnit* u = host.AddUnit();
  zt_test::TSpectrumTestHost::AddSpectrum(u, {{2, 0.8}});
  TExperimentalSpectr* e = zt_test::TSpectrumTestHost::AddExperiment(u, {{2, 200}, {3, 100}});
  EXPECT_DOUBLE_EQ(ExperimentDefaultFactor(*u, *e), 0.004);
  u->WorkExS()->CalculatedSpectrs->Get(0)->Visible = false;
  EXPECT_DOUBLE_EQ(ExperimentDefaultFactor(*u, *e), 1);
}
