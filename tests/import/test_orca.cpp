// Excited states of ORCA main outputs: ORCA 5 (with and without symmetry), ORCA 6's absorption
// table, simplified TD-DFT tables, and the ORCA loader that reads them beside a Molden file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "import/dialogs.h"
#include "import/filetype.h"
#include "import/orca.h"
#include "orbitals/amplitudes.h"
#include "orbitals/spectra.h"
#include "test_molden_util.h"

namespace {

using namespace zt;
using namespace zt_test;
using namespace zt_test_molden;

constexpr double kEV = 27.211386245988;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// Drops every line containing `text`.
std::string DropLines(const std::string& s, const std::string& text) {
  std::string out;
  size_t b = 0;
  while (b < s.size()) {
    size_t e = s.find('\n', b);
    e = e == std::string::npos ? s.size() : e + 1;
    const std::string line = s.substr(b, e - b);
    if (line.find(text) == std::string::npos) out += line;
    b = e;
  }
  return out;
}

// The ORCA 5 dvb states: E= in hartree and the oscillator strengths of the absorption table.
const double kOrca5E[] = {0.196682, 0.210641, 0.228790, 0.261652, 0.272542,
                          0.115007, 0.155775, 0.172978, 0.182144, 0.194703};
const double kOrca5F[] = {0.005267213, 1.171011871, 0.0, 0.218288556, 0.000000005, 0, 0, 0, 0, 0};

void ExpectOrca5States(const TCISCalculatedSpectr& sp) {
  ASSERT_EQ(sp.ExcitedStates()->Count(), 10);
  EXPECT_DOUBLE_EQ(sp.AmplitudeNorm, 1.0);
  for (int i = 0; i < 10; ++i) {
    const TExcitedState& s = *sp.ExcitedStates()->Get(i);
    EXPECT_NEAR(s.Energy(), kOrca5E[i] * kEV, 1e-9) << i;
    EXPECT_NEAR(s.OscillForce, kOrca5F[i], 1e-12) << i;
    EXPECT_EQ(s.Symm(), "?");
  }
  // state 1: "33a ->  35a  : 0.563022 (c=  0.75034767)" and "34a ->  36a ... (c= -0.65350693)"
  const TExAmplitudesVectors& v = *sp.ExcitedStates()->Get(0)->ExAmplitudesVectors();
  ASSERT_EQ(v.Count(), 2);
  EXPECT_EQ(v.Get(0)->Title, "");
  EXPECT_EQ(v.Get(0)->Count(), 0);
  const TExAmplitudesVector& aa = *v.Get(1);
  EXPECT_EQ(aa.Title, "AA");
  EXPECT_EQ(aa.CommonExLevel, 1);
  ASSERT_EQ(aa.Count(), 2);
  EXPECT_EQ(aa.Get(0)->FromOrbs->Get(0)->MoNum, 34);
  EXPECT_EQ(aa.Get(0)->FromOrbs->Get(0)->Spin, kSpinAlpha);
  EXPECT_EQ(aa.Get(0)->ToOrbs->Get(0)->MoNum, 36);
  EXPECT_DOUBLE_EQ(aa.Get(0)->Coef, 0.75034767);
  EXPECT_DOUBLE_EQ(aa.Get(1)->Coef, -0.65350693);
  // the fourth triplet has seven excitations, the largest first
  const TExAmplitudesVector& t4 = *sp.ExcitedStates()->Get(8)->ExAmplitudesVectors()->Get(1);
  ASSERT_EQ(t4.Count(), 7);
  EXPECT_DOUBLE_EQ(t4.Get(0)->Coef, -0.87191671);
}

TEST(ORCASpectra, Orca5ReadsEveryStateOfBothListings) {
  ZT_REQUIRE_FIXTURES();
  int lineNum = 0;
  auto sp = TORCAReader::ReadCISSpectrum(Fixture("orca/orca5_dvb_td.out"), lineNum);
  ASSERT_NE(sp, nullptr);
  ExpectOrca5States(*sp);
}

TEST(ORCASpectra, Orca5WithoutSymmetryGivesTheSameStates) {
  int lineNum = 0;
  auto sp = TORCAReader::ReadCISSpectrum(ImportDataPath("orca/orca5_dvb_td_nosym.out"), lineNum);
  ASSERT_NE(sp, nullptr);
  ExpectOrca5States(*sp);
}

TEST(ORCASpectra, Orca6RowsAreMatchedToTheirStates) {
  ZT_REQUIRE_FIXTURES();
  const double e[] = {0.196688, 0.210622, 0.228756, 0.261612, 0.272503,
                      0.114999, 0.155762, 0.172971, 0.182145, 0.194703};
  // rows "0-1Ag -> 1-1Bu" etc., sorted by energy in the table
  const double f[] = {0.005038390, 1.170940055, 0.0, 0.218077849, 0.000000006, 0, 0, 0, 0, 0};
  const std::string text = ReadAll(Fixture("orca/orca6_dvb_td.out"));
  // with the irreps on the state lines, and without them (matched by energy)
  for (const std::string& t : {text, Replace(Replace(text, " Sym: Bu Mult", " Mult"), " Sym: Ag Mult", " Mult")}) {
    int lineNum = 0;
    auto sp = TORCAReader::ReadCISSpectrum(*TMoldenText::FromString(t), lineNum);
    ASSERT_NE(sp, nullptr);
    ASSERT_EQ(sp->ExcitedStates()->Count(), 10);
    for (int i = 0; i < 10; ++i) {
      EXPECT_NEAR(sp->ExcitedStates()->Get(i)->Energy(), e[i] * kEV, 1e-9) << i;
      EXPECT_NEAR(sp->ExcitedStates()->Get(i)->OscillForce, f[i], 1e-12) << i;
      EXPECT_EQ(sp->ExcitedStates()->Get(i)->Number, i + 1);
    }
  }
}

TEST(ORCASpectra, MoreTableRowsThanStatesAreIgnored) {
  // the triplet listing cut away: five states, ten rows
  std::string t = ReadAll(ImportDataPath("orca/orca5_dvb_td_nosym.out"));
  const size_t from = t.find("TD-DFT/TDA EXCITED STATES (TRIPLETS)");
  const size_t to = t.find("ABSORPTION SPECTRUM");
  ASSERT_NE(from, std::string::npos);
  t.erase(from, t.rfind("\n", to) - from);
  int lineNum = 0;
  auto sp = TORCAReader::ReadCISSpectrum(*TMoldenText::FromString(t), lineNum);
  ASSERT_NE(sp, nullptr);
  ASSERT_EQ(sp->ExcitedStates()->Count(), 5);
  EXPECT_DOUBLE_EQ(sp->ExcitedStates()->Get(1)->OscillForce, 1.171011871);
}

TEST(ORCASpectra, AmplitudeLinesAndLabels) {
  const std::string text =
      "CIS-EXCITED STATES (SINGLETS)\n\n"
      "STATE  1:  E=   0.100000 au      2.721 eV\n"
      "    45a ->  48a  :     0.250000 (c= -0.50000000)\n"
      "     3b ->   7b  :     0.040000 (c=  0.20000000)\n"
      "     3  ->   7   :     0.010000 (c=  0.10000000)\n"
      "     4a ->   9a  :     0.010000\n"
      "     5a ->  10a  :     0.010000 (c= n/a)\n"
      "\n";
  int lineNum = 0;
  auto sp = TORCAReader::ReadCISSpectrum(*TMoldenText::FromString(text), lineNum);
  ASSERT_NE(sp, nullptr);
  ASSERT_EQ(sp->ExcitedStates()->Count(), 1);
  const TExcitedState& s = *sp->ExcitedStates()->Get(0);
  EXPECT_NEAR(s.Energy(), 0.1 * kEV, 1e-12);
  EXPECT_DOUBLE_EQ(s.OscillForce, 0);  // no absorption table
  const TExAmplitudesVectors& v = *s.ExAmplitudesVectors();
  ASSERT_EQ(v.Count(), 4);  // the untitled one, AA, BB, XX
  const TExAmplitudesVector* aa = v.Get(1);
  EXPECT_EQ(aa->Title, "AA");
  ASSERT_EQ(aa->Count(), 3);
  EXPECT_EQ(aa->Get(0)->FromOrbs->Get(0)->MoNum, 46);
  EXPECT_EQ(aa->Get(0)->ToOrbs->Get(0)->MoNum, 49);
  EXPECT_DOUBLE_EQ(aa->Get(0)->Coef, -0.5);
  EXPECT_DOUBLE_EQ(aa->Get(1)->Coef, 0);  // no parentheses
  EXPECT_DOUBLE_EQ(aa->Get(2)->Coef, 0);  // not a number after "="
  EXPECT_EQ(v.Get(2)->Title, "BB");
  EXPECT_EQ(v.Get(2)->Get(0)->FromOrbs->Get(0)->Spin, kSpinBeta);
  EXPECT_EQ(v.Get(3)->Title, "XX");
  EXPECT_EQ(v.Get(3)->Get(0)->ToOrbs->Get(0)->Spin, kSpinRestricted);

  EXPECT_EQ(TORCAReader::LabelSpin("12B"), kSpinBeta);
  EXPECT_EQ(TORCAReader::LabelOrbital("  0a"), 1);
  EXPECT_THROW(TORCAReader::LabelOrbital("ab"), EConvertError);
  EXPECT_THROW(TORCAReader::LabelOrbital("123456789012a"), EConvertError);
  EXPECT_EQ(TORCAReader::ReadCISSpectrum(*TMoldenText::FromString("no states here\n"), lineNum), nullptr);
}

TEST(ORCASpectra, BadListingsRaise) {
  int lineNum = 0;
  const std::string bad[] = {
      "TD-DFT EXCITED STATES\nSTATE  1:  E=   zero au\n",
      "TD-DFT EXCITED STATES\nSTATE  1:  E=   0.1 au\n    xa ->  ya  : 0.1 (c= 0.1)\n",
      "TD-DFT EXCITED STATES\nSTATE  1:  E=   0.1 au\n\n ABSORPTION SPECTRUM VIA TRANSITION ELECTRIC DIPOLE MOMENTS\n-\nh\nh\n-\n"
      "   x   1.0  2.0  0.1\n",
  };
  for (const std::string& t : bad) EXPECT_ANY_THROW(TORCAReader::ReadCISSpectrum(*TMoldenText::FromString(t), lineNum)) << t;
}

const char* kSTDA =
    "  sTDA\n"
    "  occ. MOs in ...    5\n"
    "\n"
    "    state   eV        nm        fL         fV        Rl        RV\n"
    "    1    4.402    281.6     0.0100     0.0110     0.0000     0.0000   0.98(   3a ->   5a)  0.10 (   2a ->   6a)\n"
    "    2    5.100    243.1     0.2000     0.2100     0.0000     0.0000   -0.95(   4a ->   5a) x(  1a -> 7a)\n"
    "\n";

TEST(ORCASpectra, SimplifiedTDDFTTableWithOffsets) {
  int lineNum = 0;
  auto sp = TORCAReader::ReadCISSpectrum2(*TMoldenText::FromString(kSTDA), lineNum, 7, 7);
  ASSERT_NE(sp, nullptr);
  ASSERT_EQ(sp->ExcitedStates()->Count(), 2);
  const TExcitedState& s1 = *sp->ExcitedStates()->Get(0);
  EXPECT_DOUBLE_EQ(s1.Energy(), 4.402);  // eV as printed
  const TExAmplitudesVector& v = *s1.ExAmplitudesVectors()->Get(1);
  ASSERT_EQ(v.Count(), 2);
  EXPECT_EQ(v.Get(0)->FromOrbs->Get(0)->MoNum, 3 + 1 + 2);  // 7 occupied, 5 in the table
  EXPECT_EQ(v.Get(0)->ToOrbs->Get(0)->MoNum, 5 + 1 + 2);
  EXPECT_DOUBLE_EQ(v.Get(0)->Coef, 0.98);
  EXPECT_DOUBLE_EQ(v.Get(1)->Coef, 0.10);
  const TExAmplitudesVector& v2 = *sp->ExcitedStates()->Get(1)->ExAmplitudesVectors()->Get(1);
  EXPECT_DOUBLE_EQ(v2.Get(0)->Coef, -0.95);
  EXPECT_DOUBLE_EQ(v2.Get(1)->Coef, 0);
  // without "occ. MOs in" the numbers are used as printed
  const std::string noOffset = DropLines(kSTDA, "occ. MOs");
  auto sp2 = TORCAReader::ReadCISSpectrum2(*TMoldenText::FromString(noOffset), lineNum, 7, 7);
  EXPECT_EQ(sp2->ExcitedStates()->Get(0)->ExAmplitudesVectors()->Get(1)->Get(0)->FromOrbs->Get(0)->MoNum, 4);
  // separate alpha and beta offsets
  const std::string ab = Replace(Replace(kSTDA, "occ. MOs in ...    5", "(alpha,beta) occ. MOs in ...  5  4"),
                                 "0.10 (   2a ->   6a)", "0.10 (   2b ->   6b)");
  auto sp3 = TORCAReader::ReadCISSpectrum2(*TMoldenText::FromString(ab), lineNum, 7, 6);
  const TExAmplitudesVector& bb = *sp3->ExcitedStates()->Get(0)->ExAmplitudesVectors()->Get(2);
  EXPECT_EQ(bb.Title, "BB");
  EXPECT_EQ(bb.Get(0)->FromOrbs->Get(0)->MoNum, 2 + 1 + 2);
  EXPECT_EQ(TORCAReader::ReadCISSpectrum2(*TMoldenText::FromString("nothing\n"), lineNum, 7, 7), nullptr);
}

// ---- the loader ---------------------------------------------------------------------------------

// A Molden file of dvb written in ORCA's conventions at the geometry of orca/orca5_dvb_td.out
// (tools/gen_orca_dvb_molden.py), with an output beside it named in the selector.
struct TOrcaRun {
  TScriptedMoldenSelector Selector;
  TMoldenSelectorScope Scope{&Selector};
  TTempDir Dir;
  std::string Molden, Output;
  TOrcaRun(const std::string& outputText, bool load, const std::string& moldenPath = ImportDataPath("orca/dvb_sto3g_orca.molden")) {
    Molden = Dir.Write("dvb.molden.input", ReadAll(moldenPath));
    Output = Dir.Write("dvb.out", outputText);
    Selector.Item = kMoldenORCA;
    Selector.OverrideOutput = true;
    Selector.ScriptedLoadOutput = load;
    Selector.ScriptedOutputFileName = Output;
    Selector.Show(ProposedOrcaOutputName(Molden));
  }
};

// The number of the line where `text` first stands.
int LineOf(const std::string& s, const std::string& text) {
  return 1 + static_cast<int>(std::count(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(s.find(text)), '\n'));
}

// The output with `text` put before its last line ("ORCA TERMINATED NORMALLY" and what follows).
std::string InsertBeforeEnd(const std::string& output, const std::string& text) {
  const size_t end = output.rfind("****ORCA TERMINATED NORMALLY****");
  const size_t line = output.rfind('\n', end);
  return output.substr(0, line + 1) + text + output.substr(line + 1);
}

TEST(ORCALoader, SpectraOfTheMainOutputNamedInTheSelector) {
  ZT_REQUIRE_FIXTURES();
  const std::string td = ReadAll(Fixture("orca/orca5_dvb_td.out"));
  struct TCase {
    std::string Output;
    bool Load;
    int Spectra;
  } cases[] = {{td, true, 1}, {InsertBeforeEnd(td, kSTDA), true, 2}, {td, false, 0}};
  for (const TCase& c : cases) {
    TOrcaRun run(c.Output, c.Load);
    TMessageLog log;
    TLoaded l = Load(run.Molden, 13);
    ASSERT_TRUE(l.Ok) << log.All();
    EXPECT_TRUE(log.Entries.empty()) << log.All();
    ASSERT_EQ(l->WorkExS()->CalculatedSpectrs->Count(), c.Spectra);
    EXPECT_EQ(l->MoList()->FAlphaOrbitals->Count(), 60);
    // the states with the energies and oscillator strengths the output prints
    if (c.Spectra > 0) {
      const auto* cis = dynamic_cast<const TCISCalculatedSpectr*>(l->WorkExS()->CalculatedSpectrs->Get(0));
      ASSERT_NE(cis, nullptr);
      ExpectOrca5States(*cis);
    }
  }
  // ORCA 6 of the same run
  {
    TOrcaRun run(ReadAll(Fixture("orca/orca6_dvb_td.out")), true);
    TMessageLog log;
    TLoaded l = Load(run.Molden, 13);
    ASSERT_TRUE(l.Ok);
    EXPECT_TRUE(log.Entries.empty()) << log.All();
    ASSERT_EQ(l->WorkExS()->CalculatedSpectrs->Count(), 1);
    EXPECT_EQ(l->WorkExS()->CalculatedSpectrs->Get(0)->CountPeaks(), 10);
  }
  // a missing output file (a name typed wrong, or the file moved since): the Molden file loads,
  // and one warning names the output, so that the missing states do not pass unnoticed
  TOrcaRun missing(td, true);
  std::remove(missing.Output.c_str());
  TMessageLog log;
  TLoaded l = Load(missing.Molden, 13);
  ASSERT_TRUE(l.Ok);
  EXPECT_EQ(l->WorkExS()->CalculatedSpectrs->Count(), 0);
  EXPECT_EQ(l->MoList()->FAlphaOrbitals->Count(), 60);
  ASSERT_EQ(log.Entries.size(), 1u) << log.All();
  EXPECT_EQ(log.Entries[0].Text, "The ORCA main output '" + missing.Output + "' was not found: no excited states were added to '" +
                                     missing.Molden + "'.");
}

// An output that is not of the run that wrote the Molden file is refused with one message naming
// the reason; the Molden file itself is loaded, without states.
TEST(ORCALoader, AnOutputOfAnotherRunIsRefused) {
  ZT_REQUIRE_FIXTURES();
  const std::string td = ReadAll(Fixture("orca/orca5_dvb_td.out"));
  const std::string dvb = ImportDataPath("orca/dvb_sto3g_orca.molden");
  struct TCase {
    const char* What;
    std::string Output, Molden, Reason;
  } cases[] = {
      {"another molecule", td, Fixture("molden/orca/nh3_orca.molden"), "atom 1 is C there and N in the Molden file."},
      {"cut in the states", td.substr(0, td.find("STATE  5:")), dvb, "does not end with"},
      {"cut before the states", td.substr(0, td.size() / 3), dvb, "does not end with"},
      // a run that failed after its states: said as such, not as a cut
      {"ended abnormally", td.substr(0, td.find("STATE  5:")) + "ORCA finished by error termination in CIS\n", dvb,
       "the run ended abnormally: line " + std::to_string(LineOf(td, "STATE  5:")) +
           " reads \"ORCA finished by error termination in CIS\"."},
      {"another program's output", ReadAll(Fixture("gamess/dvb_sp.out")), dvb, "it is not an output of ORCA."},
      {"an atom moved by 1e-5 A",
       Replace(td, "  C     -1.415253    0.230222    0.000000", "  C     -1.415263    0.230222    0.000000"), dvb,
       "atom 1 (C) stands elsewhere"},
      {"atoms swapped", Replace(td, "  H      4.931645    0.071105    0.000000\n  H     -4.931645   -0.071105",
                                "  H     -4.931645   -0.071105    0.000000\n  H      4.931645    0.071105"),
       dvb, "atom 19 (H) stands elsewhere"},
      {"another element", Replace(td, "  C      3.880043    0.382254", "  N      3.880043    0.382254"), dvb,
       "atom 15 is N there and C in the Molden file."},
      {"another basis", Replace(td, "Number of basis functions         ...    60", "Number of basis functions         ...    62"),
       dvb, "it has 62 basis functions, the Molden file 60."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TOrcaRun run(c.Output, true, c.Molden);
    TMessageLog log;
    TLoaded l = Load(run.Molden, 13);
    ASSERT_TRUE(l.Ok) << log.All();
    EXPECT_EQ(l->WorkExS()->CalculatedSpectrs->Count(), 0);
    ASSERT_EQ(log.Entries.size(), 1u) << log.All();
    EXPECT_NE(log.Entries[0].Text.find("does not belong to this Molden file"), std::string::npos) << log.All();
    EXPECT_NE(log.Entries[0].Text.find(c.Reason), std::string::npos) << log.All();
  }
  // an ORCA output of the same atoms without excited states: said, nothing added
  TOrcaRun none(DropLines(DropLines(td, "EXCITED STATES"), "ABSORPTION"), true);
  TMessageLog log;
  TLoaded l = Load(none.Molden, 13);
  ASSERT_TRUE(l.Ok);
  EXPECT_EQ(l->WorkExS()->CalculatedSpectrs->Count(), 0);
  ASSERT_EQ(log.Entries.size(), 1u) << log.All();
  EXPECT_NE(log.Entries[0].Text.find("holds no CIS or TD-DFT excited states"), std::string::npos) << log.All();
}

TEST(ORCALoader, ASpectrumThatCannotBeReadIsReportedAndLeftOut) {
  ZT_REQUIRE_FIXTURES();
  const std::string td = ReadAll(Fixture("orca/orca5_dvb_td.out"));
  // a broken energy, and an amplitude naming orbital 91 of a calculation of 60
  for (const std::string& out : {Replace(td, "E=   0.210641", "E=   nonsense"), Replace(td, "34a ->  35a", "90a ->  35a")}) {
    TOrcaRun run(out, true);
    TMessageLog log;
    TLoaded l = Load(run.Molden, 13);
    ASSERT_TRUE(l.Ok);
    EXPECT_EQ(l->WorkExS()->CalculatedSpectrs->Count(), 0);
    ASSERT_EQ(log.Entries.size(), 1u) << log.All();
    EXPECT_EQ(log.Entries[0].Text.rfind("Error reading spectrum.\rCheck line #", 0), 0u) << log.All();
  }
}

}  // namespace
