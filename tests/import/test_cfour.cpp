// CFOUR main outputs: EOM-CCSD states against the numbers the output prints, the orbital
// renumbering, coupled-cluster amplitude tables and density blocks, and the loader's use of "OUT".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/textutil.h"
#include "import/cfour.h"
#include "orbitals/amplitudes.h"
#include "orbitals/ccamplitudes.h"
#include "orbitals/densitymatrix.h"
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

// The numbers after `key` on every line that holds it, in file order.
std::vector<double> Printed(const std::string& text, const std::string& key) {
  std::vector<double> v;
  for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + 1)) {
    const size_t e = text.find('\n', p);
    v.push_back(std::stod(text.substr(p + key.size(), e - p - key.size())));
  }
  return v;
}

TEST(CFOUREOM, StatesAsTheOutputPrintsThem) {
  ZT_REQUIRE_FIXTURES();
  const std::string path = Fixture("cfour/water_eomccsd.c4");
  const std::string text = ReadAll(path);
  const std::vector<double> energies = Printed(text, "Transition energy");  // eV, four decimals
  const std::vector<double> f = Printed(text, "Norm of oscillator strength :");
  ASSERT_EQ(energies.size(), 20u);
  auto sp = CFOURReaderKind().ReadEOMSpectrum(path);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->EOMtype, 0);
  EXPECT_EQ(sp->SpectrShape->ShapeType, TSpectrShape::stGauss);  // properties were computed
  EXPECT_DOUBLE_EQ(sp->AmplitudeNorm, 1.0);
  EXPECT_NEAR(sp->RefEnergy, -76.23852453683972 * kEV, 1e-9);
  ASSERT_EQ(sp->ExcitedStates()->Count(), 20);
  for (int i = 0; i < 20; ++i) {
    const TExcitedState& s = *sp->ExcitedStates()->Get(i);
    EXPECT_NEAR(s.Energy(), energies[static_cast<size_t>(i)], 1e-4) << i;
    EXPECT_DOUBLE_EQ(s.OscillForce, f[static_cast<size_t>(i)]) << i;
  }
  EXPECT_DOUBLE_EQ(sp->ExcitedStates()->Get(0)->TransDipZ, 0.09653637);
  // state 1: "4 0 6 0 0.6812868227 AA" (single, printed numbers kept) and ABAB doubles
  const TExAmplitudesVectors& v = *sp->ExcitedStates()->Get(0)->ExAmplitudesVectors();
  const TExAmplitudesVector* aa = nullptr;
  const TExAmplitudesVector* abab = nullptr;
  for (int i = 0; i < v.Count(); ++i) {
    if (v.Get(i)->Title == "AA") aa = v.Get(i);
    if (v.Get(i)->Title == "ABAB") abab = v.Get(i);
  }
  ASSERT_NE(aa, nullptr);
  ASSERT_NE(abab, nullptr);
  EXPECT_EQ(aa->CommonExLevel, 1);
  EXPECT_EQ(abab->CommonExLevel, 2);
  EXPECT_EQ(aa->Get(0)->FromOrbs->Get(0)->MoNum, 4);
  EXPECT_EQ(aa->Get(0)->ToOrbs->Get(0)->MoNum, 6);
  EXPECT_DOUBLE_EQ(aa->Get(0)->Coef, 0.6812868227);
  EXPECT_EQ(abab->Get(0)->FromOrbs->Count(), 2);
  EXPECT_EQ(abab->Get(0)->FromOrbs->Get(1)->Spin, kSpinBeta);
  EXPECT_DOUBLE_EQ(abab->Get(0)->Coef, -0.0827302251);
}

TEST(CFOUREOM, PermutationOfTheOrbitalEigenvalueTable) {
  ZT_REQUIRE_FIXTURES();
  const auto t = TMoldenText::FromFile(Fixture("cfour/water_eomccsd.c4"));
  int lineNum = 0;
  auto p = TCFOURReader::ReadAndGenPerm(*t, t->FindFrom(1, "ORBITAL EIGENVALUES (ALPHA)"), lineNum);
  ASSERT_NE(p, nullptr);
  // occupied lines in blocks 1 1 3 1 2, the virtual ones numbered after them
  const std::vector<int> expected = {0, 1, 3, 4, 2, 5, 8, 9, 13, 15, 18, 21, 22, 10, 14, 19, 6, 7, 11, 16, 17, 23, 12, 20};
  EXPECT_EQ(p->Items(), expected);
}

// A made-up output: a table with blocks (1), (1), (3), (2) of occupied orbitals and two virtual
// ones, and EOM states in CFOUR's layout.
std::string Table() {
  return "  ORBITAL EIGENVALUES (ALPHA)  (1H = 27.2113834 eV)\n\n"
         "       MO #        E(hartree)               E(eV)           FULLSYM    COMPSYM\n"
         "       ----   --------------------   --------------------   -------   ---------\n"
         "    1     1         -20.0   -500.0      A1        A1 (1)\n"
         "    2     2          -1.3    -35.0      A1        A1 (1)\n"
         "    3     9          -0.6    -18.0      B2        B2 (3)\n"
         "    4     7          -0.5    -15.0      B1        B1 (2)\n"
         "  +++++++++++++++++++++++++++++++++++++++++++++++++++++\n"
         "    5     3           0.1      4.8      A1        A1 (1)\n"
         "    6    10           0.2      6.8      B2        B2 (3)\n"
         "\n";
}

std::string Amplitude(int i1, int i2, int a1, int a2, double c, const std::string& label) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%5d%5d%5d%5d%15.10f %s\n", i1, i2, a1, a2, c, label.c_str());
  return buf;
}

std::string State(double e, bool scfOrdering, const std::string& amplitudes) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "   Total EOMEE-CCSD electronic energy      %.12f a.u.\n", e);
  return std::string(buf) + "  Converged eigenvector \n" +
         (scfOrdering ? "  SCF eigenvalue ordering used in list below. \n" : "  Eigenvector in symmetry order. \n") +
         "-----\n    I    j    A    b\n-----\n" + amplitudes + "--------------------------------\n\n";
}

TEST(CFOUREOM, RenumberingSpinColumnsAndTheSCFOrderingSwitch) {
  const std::string text = Table() + "      The total energy is           -76.0 a.u.\n" +
                           State(-75.5, false, Amplitude(3, 0, 5, 0, 0.9, "AA") + Amplitude(0, 4, 0, 6, -0.3, "BB") +
                                                   Amplitude(3, 4, 5, 6, 0.1, "ABAB")) +
                           State(-75.4, true, Amplitude(3, 0, 5, 0, 0.8, "AA")) +
                           State(-75.3, false, Amplitude(3, 0, 5, 0, 0.7, "AA"));
  int lineNum = 0;
  auto sp = TCFOURReader::ReadEOMSpectrum(*TMoldenText::FromString(text), lineNum);
  ASSERT_NE(sp, nullptr);
  ASSERT_EQ(sp->ExcitedStates()->Count(), 3);
  EXPECT_NEAR(sp->ExcitedStates()->Get(0)->Energy(), 0.5 * kEV, 1e-9);
  // no properties: f stays 1 and the spectrum keeps its default shape
  EXPECT_DOUBLE_EQ(sp->ExcitedStates()->Get(0)->OscillForce, 1);
  EXPECT_EQ(sp->SpectrShape->ShapeType, TSpectrShape::stNone);
  // symmetry-blocked numbers: occupied 3 is the fourth line (block 2), virtual 5 the first virtual
  const TExAmplitudesVectors& v = *sp->ExcitedStates()->Get(0)->ExAmplitudesVectors();
  ASSERT_EQ(v.Count(), 3);
  EXPECT_EQ(v.Get(0)->Get(0)->FromOrbs->Get(0)->MoNum, 4);
  EXPECT_EQ(v.Get(0)->Get(0)->ToOrbs->Get(0)->MoNum, 5);
  // BB takes its indices from columns 6-10 and 16-20
  EXPECT_EQ(v.Get(1)->Title, "BB");
  EXPECT_EQ(v.Get(1)->Get(0)->FromOrbs->Get(0)->MoNum, 3);  // block-blocked 4 -> line 3
  EXPECT_EQ(v.Get(1)->Get(0)->ToOrbs->Get(0)->MoNum, 6);
  EXPECT_EQ(v.Get(1)->Get(0)->FromOrbs->Get(0)->Spin, kSpinBeta);
  EXPECT_EQ(v.Get(2)->Get(0)->FromOrbs->Count(), 2);
  // from the second state on the printed numbers are the SCF ordering, for all later states
  EXPECT_EQ(sp->ExcitedStates()->Get(1)->ExAmplitudesVectors()->Get(0)->Get(0)->FromOrbs->Get(0)->MoNum, 3);
  EXPECT_EQ(sp->ExcitedStates()->Get(2)->ExAmplitudesVectors()->Get(0)->Get(0)->FromOrbs->Get(0)->MoNum, 3);

  // without a table the numbers cannot be translated
  const std::string noTable = text.substr(Table().size());
  EXPECT_THROW(TCFOURReader::ReadEOMSpectrum(*TMoldenText::FromString(noTable), lineNum), EMoldenReadError);
  // without a reference energy the total energies are taken
  const std::string noRef = State(-75.5, true, Amplitude(3, 0, 5, 0, 0.9, "AA"));
  auto total = TCFOURReader::ReadEOMSpectrum(*TMoldenText::FromString(noRef), lineNum);
  EXPECT_NEAR(total->ExcitedStates()->Get(0)->Energy(), -75.5 * kEV, 1e-8);
  EXPECT_EQ(TCFOURReader::ReadEOMSpectrum(*TMoldenText::FromString("nothing\n"), lineNum), nullptr);
}

TEST(CFOUREOM, ElectronAttachmentReplacesTheExcitations) {
  std::string ea;
  for (double e : {-75.9, -75.7}) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "  Total EOMEA-CCSD electronic energy     %.12f a.u.\n", e);
    char amp[64];
    std::snprintf(amp, sizeof amp, "%10s%5d%5d%5s%15.10f\n", "", 0, 5, "", 0.95);
    ea += std::string(buf) + "x\nx\nx\n" + amp + "\n";
  }
  const std::string text = Table() + "      The total energy is           -76.0 a.u.\n" +
                           State(-75.5, true, Amplitude(3, 0, 5, 0, 0.9, "AA")) + ea;
  int lineNum = 0;
  auto sp = TCFOURReader::ReadEOMSpectrum(*TMoldenText::FromString(text), lineNum);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->EOMtype, 1);
  ASSERT_EQ(sp->ExcitedStates()->Count(), 2);
  EXPECT_DOUBLE_EQ(sp->ExcitedStates()->Get(0)->Energy(), 0);
  EXPECT_NEAR(sp->ExcitedStates()->Get(1)->Energy(), 0.2 * kEV, 1e-8);
  const TExAmplitude& a = *sp->ExcitedStates()->Get(0)->ExAmplitudesVectors()->Get(0)->Get(0);
  EXPECT_EQ(a.ToOrbs->Get(0)->MoNum, 5);  // virtual 5 of the blocks: the table's fifth line
  EXPECT_DOUBLE_EQ(a.Coef, 0.95);
}

// ---- coupled-cluster amplitude tables -----------------------------------------------------------

TEST(CFOURAmplitudes, LargestAmplitudesOfTheWaterOutput) {
  ZT_REQUIRE_FIXTURES();
  TCorrelatedWaveFunction wf;
  ReadFromCfourOUT(wf, Fixture("cfour/water_ccsd.c4"));
  const TExAmplitudesVectors& v = *wf.ExAmplitudesVectors;
  ASSERT_EQ(v.Count(), 2);
  const TExAmplitudesVector& t1 = *v.Get(0);
  EXPECT_EQ(t1.Title, "Largest T1 amplitudes for spin case AA");
  EXPECT_EQ(t1.CommonExLevel, 1);
  EXPECT_EQ(t1.Count(), 15);  // five lines of three
  EXPECT_DOUBLE_EQ(t1.Norm, 0.0157525758);
  EXPECT_EQ(t1.Get(0)->FromOrbs->Get(0)->MoNum, 2);  // printed 3
  EXPECT_EQ(t1.Get(0)->ToOrbs->Get(0)->MoNum, 5);    // printed 6
  EXPECT_DOUBLE_EQ(t1.Get(0)->Coef, 0.01544);
  EXPECT_DOUBLE_EQ(t1.Get(1)->Coef, -0.00310);
  // the table after the MP2 guess: the last one printed
  const TExAmplitudesVector& t2 = *v.Get(1);
  EXPECT_EQ(t2.Title, "Largest T2 amplitudes for spin case AB");
  EXPECT_EQ(t2.CommonExLevel, 2);
  EXPECT_DOUBLE_EQ(t2.Norm, 0.1724686641);
  EXPECT_DOUBLE_EQ(t2.Get(0)->Coef, -0.08179);
  const TExAmplitude& a = *t2.Get(0);
  EXPECT_EQ(a.FromOrbs->Get(0)->MoNum, 4);
  EXPECT_EQ(a.FromOrbs->Get(1)->Spin, kSpinBeta);
  EXPECT_EQ(a.ToOrbs->Get(0)->Spin, kSpinAlpha);
  EXPECT_EQ(a.ToOrbs->Get(1)->MoNum, 6);
  // reading again appends
  ReadFromCfourOUT(wf, Fixture("cfour/water_ccsd.c4"));
  EXPECT_EQ(v.Count(), 4);
}

TEST(CFOURAmplitudes, LayoutRulesAndFaults) {
  const std::string header = "   Largest T1 amplitudes for spin case AA:\n   i       a\n-------\n";
  const std::string line = "[  3      12    ] 0.01544 [  5       7    ]-0.00310 [  2       6    ] 0.00028\n";
  const std::string norm = "-------\n   Norm of T1AA vector (  4 symmetry allowed elements):  0.0123456\n";
  TTempDir dir;
  TCorrelatedWaveFunction wf;
  ReadFromCfourOUT(wf, dir.Write("ok", "old\n" + header + " 9 9\n" + norm + header + line + norm));
  ASSERT_EQ(wf.ExAmplitudesVectors->Count(), 1);
  const TExAmplitudesVector& t1 = *wf.ExAmplitudesVectors->Get(0);
  EXPECT_DOUBLE_EQ(t1.Norm, 0.012345);  // the last character is not part of the number
  ASSERT_EQ(t1.Count(), 3);
  EXPECT_EQ(t1.Get(0)->FromOrbs->Get(0)->MoNum, 2);
  EXPECT_EQ(t1.Get(0)->ToOrbs->Get(0)->MoNum, 11);

  TCorrelatedWaveFunction bad;
  EXPECT_THROW(ReadFromCfourOUT(bad, dir.Write("short", header + "[  3      12    ] 0.01544\n" + norm)), EConvertError);
  EXPECT_THROW(ReadFromCfourOUT(bad, dir.Write("cut", header + line)), EFileEnded);
  std::string letters = line;
  letters[3] = 'x';
  EXPECT_THROW(ReadFromCfourOUT(bad, dir.Write("letters", header + letters + norm)), EConvertError);
  EXPECT_EQ(bad.ExAmplitudesVectors->Count(), 0);
  EXPECT_THROW(ReadFromCfourOUT(bad, dir.path() + "/missing"), EInOutError);
}

// ---- density blocks ------------------------------------------------------------------------------

TEST(CFOURDensities, BlocksIntoTheOrbitalsOfTheSet) {
  TTempDir dir;
  dir.Write("OUT", Table());
  auto line = [](double v, int i, int j) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%28.12f%4d%4d\n", v, i, j);
    return std::string(buf);
  };
  const std::string dens = " D(I,J)\n 2\n" + line(1.5, 3, 3) + line(0.25, 1, 3) + " D(A,B)\n 1\n" + line(0.125, 5, 6) +
                           " D(A,I)\n 0\n";
  const std::string path = dir.Write("CCDENS", dens);
  auto set = NewObj<TMOsSet>();
  for (int i = 0; i < 6; ++i) set->AddOrb(set->CreateChildOrb(6), kSpinAlpha);
  auto d = TCFOURReader::ReadCCDENSITIES(path, *set);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Name, "CCDENS");
  ASSERT_EQ(d->AlphaMatrix()->Size(), 6);
  // occupied 3 (block-numbered) is the table's fourth line; virtual 5 and 6 the fifth and sixth
  EXPECT_DOUBLE_EQ((*d->AlphaMatrix())(3, 3), 1.5);
  EXPECT_DOUBLE_EQ((*d->AlphaMatrix())(0, 3), 0.25);
  EXPECT_DOUBLE_EQ((*d->AlphaMatrix())(3, 0), 0.25);
  EXPECT_DOUBLE_EQ((*d->AlphaMatrix())(4, 5), 0.125);
  EXPECT_EQ(d->Data->BasisOrbitalsA, set->FAlphaOrbitals);
  EXPECT_EQ(d->Data->BasisOrbitalsSet, set.get());

  // an index beyond the table, and no "OUT"
  EXPECT_THROW(TCFOURReader::ReadCCDENSITIES(dir.Write("bad", " D(I,J)\n 1\n" + line(1, 9, 1)), *set), EMoldenReadError);
  TTempDir empty;
  EXPECT_THROW(TCFOURReader::ReadCCDENSITIES(empty.Write("CCDENS", dens), *set), EInOutError);
}

// ---- the loader and its main output -------------------------------------------------------------

TEST(CFOURLoader, MainOutputBesideTheMoldenFile) {
  ZT_REQUIRE_FIXTURES();
  const std::string molden = ReadAll(Fixture("molden/cfour/h2o_ccpvdz_cfour.molden"));
  // an output whose states name orbitals the file holds (made from the fixture's first state)
  const std::string out = "      The total energy is           -76.0 a.u.\n" +
                          State(-75.6, true, Amplitude(4, 0, 6, 0, 0.9, "AA") + Amplitude(4, 4, 6, 6, 0.1, "ABAB"));
  {
    TTempDir dir;
    const std::string path = dir.Write("h2o.molden", molden);
    dir.Write("out", out);  // found without regard to letter case
    TMessageLog log;
    TLoaded l = Load(path, 8);
    ASSERT_TRUE(l.Ok) << log.All();
    EXPECT_TRUE(log.Entries.empty()) << log.All();
    ASSERT_EQ(l->WorkExS()->CalculatedSpectrs->Count(), 1);
    EXPECT_NEAR(l->WorkExS()->CalculatedSpectrs->Get(0)->ExcitedStates()->Get(0)->Energy(), 0.4 * kEV, 1e-8);
  }
  // an output naming orbitals the file does not have, or one that cannot be read: the
  // calculation loads without a spectrum and without a word
  for (const std::string& bad : {State(-75.6, true, Amplitude(4, 0, 60, 0, 0.9, "AA")),
                                 State(-75.6, true, "    4    0    x    0   0.9 AA\n"), std::string("\x01\x02", 2)}) {
    TTempDir dir;
    const std::string path = dir.Write("h2o.molden", molden);
    dir.Write("OUT", bad);
    TMessageLog log;
    TLoaded l = Load(path, 8);
    ASSERT_TRUE(l.Ok);
    EXPECT_TRUE(log.Entries.empty()) << log.All();
    EXPECT_EQ(l->WorkExS()->CalculatedSpectrs->Count(), 0);
  }
}

// CFOUR writes a restricted listing as "Spin= Alpha" orbitals with 1.0 per occupied orbital, as
// it writes the alpha half of an unrestricted one: a closed-shell ion, whose occupations hold
// other electrons than its nuclear charges, loads without a word; a file cut after its alpha set
// is said where the counts show it, that is where the main output beside it states different
// alpha and beta populations.  (tests/data/import/cfour: Li+ and the Li atom in two uncontracted
// s functions of exponents 1 and 0.2; the second orbital is the second function made orthogonal
// to the first, coefficients -S/sqrt(1-S^2) and 1/sqrt(1-S^2) with S = (2 sqrt(0.2)/1.2)^1.5.)
TEST(CFOURLoader, OtherSpinSaidCutOnlyWhereTheCountsShowIt) {
  const std::string cation = ReadAll(ImportDataPath("cfour/li_cation_cfour.molden"));
  const std::string uhf = ReadAll(ImportDataPath("cfour/li_uhf_cfour.molden"));
  const std::string alphaHalf = uhf.substr(0, uhf.rfind(" Sym=", uhf.find("Spin= Beta")));
  const auto populations = [](int alpha, int beta) {
    return "          Alpha population by irrep:   " + std::to_string(alpha) + "\n" +
           "           Beta population by irrep:   " + std::to_string(beta) + "\n";
  };
  struct TCase {
    const char* what;
    std::string molden;
    std::string out;  // "" for none
    bool uhf;
    int electrons;
    bool cut;  // the load says the other spin may have been cut
  };
  const TCase cases[] = {
      {"a closed-shell cation", cation, "", false, 2, false},
      {"a closed-shell cation with its output", cation, populations(1, 1), false, 2, false},
      {"an unrestricted file", uhf, populations(2, 1), true, 3, false},
      {"an unrestricted file cut after its alpha set, without its output", alphaHalf, "", false, 4, false},
      {"an unrestricted file cut after its alpha set", alphaHalf, populations(2, 1), false, 4, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir dir;
    const std::string path = dir.Write("li.molden", c.molden);
    const std::string out = c.out.empty() ? std::string() : dir.Write("OUT", c.out);
    TMessageLog log;
    TLoaded l = Load(path, 8);
    ASSERT_TRUE(l.Ok) << log.All();
    EXPECT_EQ(l->IsUHF, c.uhf);
    EXPECT_EQ(l->MoList()->TotalNumberOfElectrons, c.electrons);
    EXPECT_EQ(l->MoList()->FAlphaOrbitals->Count(), 2);
    EXPECT_LT(Deviation(l), 1e-9);
    if (!c.cut) {
      EXPECT_TRUE(log.Entries.empty()) << log.All();
    } else {
      ASSERT_EQ(log.Entries.size(), 1u) << log.All();
      EXPECT_EQ(log.Entries[0].Kind, TMessageKind::Warning);
      EXPECT_EQ(log.Entries[0].Text,
                "The file lists 2 orbitals of one spin, whose occupations hold 4 electrons; its main output '" + out +
                    "' states 2 alpha and 1 beta electrons: the orbitals of the other spin may have been cut (the "
                    "listing ended in line " + std::to_string(std::count(alphaHalf.begin(), alphaHalf.end(), '\n')) +
                    ").");
    }
  }
}

}  // namespace
