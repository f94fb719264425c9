// What a DIRAC output states beside its spinors: the SCF's total energy, and the number of
// electrons, which a closed-shell output prints several times (the SCF's "* Closed shell SCF
// calculation with N electrons", the automatic occupation's "i.e. no. of electrons =", the
// nuclear charges with the molecule's charge); a correlated step's "Number of electrons :" counts
// only the electrons it correlates and is no total.  Checked against the numbers the real outputs
// print, on the outputs as they are and on copies made here with one of those lines deleted or
// changed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/linereader.h"
#include "test_dirac_util.h"

namespace {

using namespace zt;
using namespace zt_test;

#define NEED_FIXTURES() \
  if (!FixturesPresent()) GTEST_SKIP() << "no fixtures at " << ZT_FIXTURES_DIR

// The text without its first line that contains `marker` (which must be there).
std::string WithoutLine(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  if (at == std::string::npos) return text;
  const size_t b = text.rfind('\n', at);
  const size_t e = text.find('\n', at);
  const size_t from = b == std::string::npos ? 0 : b + 1;
  return text.substr(0, from) + (e == std::string::npos ? "" : text.substr(e + 1));
}

// The text with the first `from` (which must be there) replaced by `to`.
std::string Replaced(const std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

struct TFixture {
  const char* Output;
  const char* Basis;  // "" where no basis file of the run is at hand (the output cannot be loaded)
  double Energy;      // "Total energy :" as the output prints it
  int Electrons;      // as the output states it
  bool OtherTotals;   // the output also prints "no. of electrons =" and the nuclear charges
};

// Every DIRAC fixture; the energies and counts are copied from the outputs.
const std::vector<TFixture>& Fixtures() {
  static const std::vector<TFixture> all = {
      {"dirac23_scheme6_N2.out", "N_sto3g_uncontracted.basis.L", -107.72315554346288, 14, true},
      {"methane.whitespace_mol.out", "CH4_sto3g_uncontracted.basis.L", -37.460336926707029, 10, true},
      {"CO_CO.out", "CO_631g_uncontracted.basis.L", -112.69196608861731, 14, true},
      {"F2_F2.out", "F_631g.basis.L", -198.51536583923647, 18, true},
      {"dirac19_N2_N2.out", "", -108.77168398458645, 14, true},
      {"x2c_uo2_238.out", "", -28188.131635077800, 106, true},
      // FO-: the SCF's line is the only total; the correlated step freezes two core pairs
      {"fo_anion_x2c_relcc_frozen_core.out", "FO_321g_uncontracted.basis.L", -173.30048523294320, 18, false},
  };
  return all;
}

std::unique_ptr<TDiracLoad> LoadText(TTempDir& dir, const TFixture& f, const std::string& text) {
  dir.Write("basis.L", ReadFileText(DiracData(f.Basis)));
  return LoadDirac(dir.Write("run.out", text));
}

std::string FirstOr(const std::vector<std::string>& v) { return v.empty() ? "" : v[0]; }

// ---- the total energy ----------------------------------------------------------------------------

TEST(DiracEnergy, TheLoadHoldsTheTotalEnergyTheOutputPrints) {
  NEED_FIXTURES();
  for (const TFixture& f : Fixtures()) {
    SCOPED_TRACE(f.Output);
    double e = 0;
    int line = 0;
    ASSERT_TRUE(TDiracReader::TotalEnergy(DiracFixture(f.Output), e, line));
    EXPECT_GT(line, 0);
    EXPECT_NEAR(e, f.Energy, 1e-12 * std::fabs(f.Energy));
    if (*f.Basis == 0) continue;
    TTempDir dir("zt_dirac_energy");
    auto l = LoadText(dir, f, ReadFileText(DiracFixture(f.Output)));
    ASSERT_TRUE(l->Ok) << FirstOr(l->Errors);
    EXPECT_NEAR(l->Unit->MolEnergy, f.Energy, 1e-12 * std::fabs(f.Energy));
  }
}

TEST(DiracEnergy, WithoutAReadableTotalEnergyNoneIsKnown) {
  NEED_FIXTURES();
  const TFixture& co = Fixtures()[2];
  const std::string text = ReadFileText(DiracFixture(co.Output));
  const std::string printed = "-112.69196608861731";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"line deleted", WithoutLine(text, "   Total energy                             :")},
      {"number damaged", Replaced(text, printed, "-112.6919660886X731")},
      {"overflow field", Replaced(text, printed, "*******************")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir dir("zt_dirac_energy");
    const std::string path = dir.Write("x.out", c.text);
    double e = 1;
    int line = 7;
    EXPECT_FALSE(TDiracReader::TotalEnergy(path, e, line));
    EXPECT_EQ(line, 0);
    auto l = LoadText(dir, co, c.text);
    ASSERT_TRUE(l->Ok) << FirstOr(l->Errors);
    EXPECT_EQ(l->Unit->MolEnergy, 0.0);  // none read: the summary says it is not available
  }
  // The restart's "REACMO: ... - Total energy:" line gives the start vectors' energy, not this
  // SCF's: the output whose SCF energy line is gone has none.
  TTempDir dir("zt_dirac_energy");
  const std::string reacmo = "* REACMO: Coefficients read from file DFCOEF - Total energy: -112.5\n";
  const std::string path =
      dir.Write("r.out", Replaced(WithoutLine(text, "   Total energy                             :"),
                                  "                                   TOTAL ENERGY", reacmo + "   TOTAL ENERGY"));
  double e = 0;
  int line = 0;
  EXPECT_FALSE(TDiracReader::TotalEnergy(path, e, line));
}

// ---- the number of electrons ---------------------------------------------------------------------

TEST(DiracElectrons, EveryFixtureStatesItsCountInSeveralLines) {
  NEED_FIXTURES();
  for (const TFixture& f : Fixtures()) {
    if (!f.OtherTotals) continue;
    SCOPED_TRACE(f.Output);
    const std::string text = ReadFileText(DiracFixture(f.Output));
    TTempDir dir("zt_dirac_count");
    const auto whole = TDiracReader::ElectronCounts(DiracFixture(f.Output));
    EXPECT_EQ(whole.ClosedShell.Electrons, f.Electrons);
    EXPECT_FALSE(whole.OpenShell);
    // Without the SCF's line the others still give the count, each where the output prints it.
    const std::string damaged = dir.Write("d.out", WithoutLine(text, "Closed shell SCF calculation with"));
    const auto c = TDiracReader::ElectronCounts(damaged);
    EXPECT_EQ(c.ClosedShell.Electrons, -1);
    EXPECT_EQ(c.ClosedShell.Line, 0);
    EXPECT_EQ(c.Automatic.Electrons, f.Electrons);
    EXPECT_EQ(c.Nuclear.Electrons, f.Electrons);  // x2c_uo2: 108 less the charge 2
    const std::vector<TDiracReader::TElectronCount> others = c.Others();
    ASSERT_GE(others.size(), 2u);
    const std::vector<std::string> lines = ReadTextFileLines(damaged);
    for (const auto& o : others) {
      EXPECT_EQ(o.Electrons, f.Electrons) << o.What;
      // The line named is the one that says it: a quoted marker, or the nuclear charges' line.
      const std::string marker = o.What[0] == '"' ? o.What.substr(1, o.What.size() - 2) : "Total charge of atoms";
      ASSERT_GE(o.Line, 1);
      EXPECT_NE(lines.at(static_cast<size_t>(o.Line - 1)).find(marker), std::string::npos) << o.What << " in line " << o.Line;
    }
  }
}

// One line deleted from each output that can be loaded: the occupations are those of the
// undamaged output, which the output's other counts give, and as they agree nothing is said.
TEST(DiracElectrons, WithoutTheClosedShellLineTheOtherCountsHoldTheOccupations) {
  NEED_FIXTURES();
  for (const TFixture& f : Fixtures()) {
    if (*f.Basis == 0 || !f.OtherTotals) continue;
    SCOPED_TRACE(f.Output);
    const std::string text = ReadFileText(DiracFixture(f.Output));
    TTempDir dir("zt_dirac_count");
    auto whole = LoadText(dir, f, text);
    ASSERT_TRUE(whole->Ok) << FirstOr(whole->Errors);
    TTempDir dir2("zt_dirac_count");
    auto l = LoadText(dir2, f, WithoutLine(text, "Closed shell SCF calculation with"));
    ASSERT_TRUE(l->Ok) << FirstOr(l->Errors);
    const TMOList& mo = *l->Unit->MoList();
    EXPECT_EQ(mo.TotalNumberOfElectrons, f.Electrons);
    EXPECT_EQ(mo.NumberOfAlphaOccOrbitals, f.Electrons / 2);
    EXPECT_EQ(mo.NumberOfBetaOccOrbitals, f.Electrons / 2);
    EXPECT_EQ(l->Unit->ListingFacts.StatedElectrons, f.Electrons);
    const TBiSpinorMOs& a = *l->Unit->MOsSet4c->SpinorMOs();
    const TBiSpinorMOs& b = *whole->Unit->MOsSet4c->SpinorMOs();
    ASSERT_EQ(a.Count(), b.Count());
    for (int j = 0; j < a.Count(); ++j) {
      EXPECT_EQ(a.Get(j)->Energy, b.Get(j)->Energy) << j;
      EXPECT_EQ(a.Get(j)->OccupationNum, b.Get(j)->OccupationNum) << j;
      EXPECT_EQ(l->Unit->MoList()->FAlphaOrbitals->Get(j)->OccupationNum,
                whole->Unit->MoList()->FAlphaOrbitals->Get(j)->OccupationNum)
          << j;
    }
    // The counts agree: nothing more is said than of the undamaged output.
    EXPECT_EQ(l->Warnings, whole->Warnings);
  }
}

TEST(DiracElectrons, CountsThatDisagreeAreRefusedOrSaid) {
  NEED_FIXTURES();
  const TFixture& co = Fixtures()[2];  // CO: lines 641 "Total charge of atoms =  14", 642 the charge, 643 the count
  const std::string text = ReadFileText(DiracFixture(co.Output));
  const std::string closed = "Closed shell SCF calculation with";
  const std::string automatic = "i.e. no. of electrons =  14";
  const std::string atoms = "Total charge of atoms =  14";
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::vector<std::string> said;  // in the message (refused) or the one warning (loaded)
  } cases[] = {
      // Without the SCF's line the others must agree: nothing else tells which is right.
      {"no SCF line, the automatic count changed", Replaced(WithoutLine(text, closed), automatic, "i.e. no. of electrons =  16"),
       false, {"disagree", "16 electrons in line 643", "14 electrons in line 641 (the nuclear charges 14 less the charge 0)"}},
      {"no SCF line, the nuclear charges changed", Replaced(WithoutLine(text, closed), atoms, "Total charge of atoms =  15"),
       false, {"disagree", "14 electrons in line 643", "15 electrons in line 641"}},
      // With it, the occupations follow it and the contradiction is said.
      {"the automatic count changed", Replaced(text, automatic, "i.e. no. of electrons =  16"), true,
       {"14 electrons in line 648 (\"Closed shell SCF calculation with\")", "16 electrons in line 643",
        "the occupations follow line 648"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir dir("zt_dirac_count");
    auto l = LoadText(dir, co, c.text);
    EXPECT_EQ(l->Ok, c.ok) << FirstOr(l->Errors);
    const std::vector<std::string>& messages = c.ok ? l->Warnings : l->Errors;
    ASSERT_EQ(messages.size(), 1u);
    for (const std::string& s : c.said) EXPECT_NE(messages[0].find(s), std::string::npos) << s << " in: " << messages[0];
    if (c.ok) {
      EXPECT_EQ(l->Unit->MoList()->TotalNumberOfElectrons, 14);
    } else {
      EXPECT_NE(messages[0].find("Cannot read file"), std::string::npos) << messages[0];
    }
  }
  // A count that cannot be read states nothing; the others agree, and nothing is said.
  {
    TTempDir dir("zt_dirac_count");
    auto l = LoadText(dir, co, Replaced(WithoutLine(text, closed), automatic, "i.e. no. of electrons =  1x"));
    ASSERT_TRUE(l->Ok) << FirstOr(l->Errors);
    EXPECT_TRUE(l->Warnings.empty()) << FirstOr(l->Warnings);
    EXPECT_EQ(l->Unit->MoList()->TotalNumberOfElectrons, 14);
  }
  // Every line that states the count gone: the spinors load, and that none is occupied is said
  // (a run without electrons is no result a closed-shell output gives).
  std::string bare = WithoutLine(text, closed);
  for (const char* m : {"no. of electrons =", "Total charge of atoms ="}) bare = WithoutLine(bare, m);
  TTempDir dir("zt_dirac_count");
  auto l = LoadText(dir, co, bare);
  ASSERT_TRUE(l->Ok) << FirstOr(l->Errors);
  ASSERT_EQ(l->Warnings.size(), 1u);
  EXPECT_NE(l->Warnings[0].find("The number of electrons was not found"), std::string::npos) << l->Warnings[0];
  EXPECT_EQ(l->Unit->MoList()->TotalNumberOfElectrons, 0);
}

// A correlated step counts only the electrons it correlates: with a frozen core its "Number of
// electrons :" is below the SCF's total, and the file does not contradict itself.
TEST(DiracElectrons, ACorrelatedStepsCountIsNoTotal) {
  NEED_FIXTURES();
  // The FO- output as DIRAC wrote it: 18 electrons in the SCF, 14 correlated.
  const TFixture& fo = Fixtures()[6];
  const std::string foText = ReadFileText(DiracFixture(fo.Output));
  {
    TTempDir dir("zt_dirac_count");
    auto l = LoadText(dir, fo, foText);
    ASSERT_TRUE(l->Ok) << FirstOr(l->Errors);
    EXPECT_TRUE(l->Warnings.empty()) << FirstOr(l->Warnings);
    EXPECT_EQ(l->Unit->MoList()->TotalNumberOfElectrons, 18);
    EXPECT_EQ(l->Unit->MoList()->NumberOfAlphaOccOrbitals, 9);
    EXPECT_EQ(l->Unit->ListingFacts.StatedElectrons, 18);
    EXPECT_NEAR(l->Unit->MolEnergy, fo.Energy, 1e-12 * std::fabs(fo.Energy));
  }
  // Copies of the correlated runs among the other outputs with one core pair (and two) frozen:
  // the same load and the same words as the output as written, with and without the SCF's line.
  for (const TFixture& f : Fixtures()) {
    if (*f.Basis == 0 || !f.OtherTotals) continue;
    const std::string text = ReadFileText(DiracFixture(f.Output));
    const std::string stated = "Number of electrons :                    " + std::to_string(f.Electrons);
    if (text.find(stated) == std::string::npos) continue;
    SCOPED_TRACE(f.Output);
    TTempDir dir0("zt_dirac_count");
    auto whole = LoadText(dir0, f, text);
    ASSERT_TRUE(whole->Ok) << FirstOr(whole->Errors);
    for (int frozen : {2, 4}) {
      const std::string lowered = Replaced(text, stated, "Number of electrons :                    " +
                                                             std::to_string(f.Electrons - frozen));
      for (bool withScfLine : {true, false}) {
        SCOPED_TRACE(std::to_string(frozen) + " frozen" + (withScfLine ? "" : ", without the SCF's line"));
        TTempDir dir("zt_dirac_count");
        auto l = LoadText(dir, f, withScfLine ? lowered : WithoutLine(lowered, "Closed shell SCF calculation with"));
        ASSERT_TRUE(l->Ok) << FirstOr(l->Errors);
        EXPECT_EQ(l->Warnings, whole->Warnings);
        EXPECT_EQ(l->Unit->MoList()->TotalNumberOfElectrons, f.Electrons);
      }
    }
  }
  // The FO- output without its SCF line states no total: its 14 correlated electrons are not
  // taken for one, and that the count was not found is said.
  TTempDir dir("zt_dirac_count");
  auto l = LoadText(dir, fo, WithoutLine(foText, "Closed shell SCF calculation with"));
  ASSERT_TRUE(l->Ok) << FirstOr(l->Errors);
  ASSERT_EQ(l->Warnings.size(), 1u) << FirstOr(l->Warnings);
  EXPECT_NE(l->Warnings[0].find("The number of electrons was not found"), std::string::npos) << l->Warnings[0];
  EXPECT_EQ(l->Unit->MoList()->TotalNumberOfElectrons, 0);
  EXPECT_EQ(l->Unit->ListingFacts.StatedElectrons, -1);
}

}  // namespace
