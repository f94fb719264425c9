// The GAMESS / Firefly reader and loader against the real outputs (checked with the numbers the
// outputs print and with cclib's reading of them, tools/gen_gamess_refs.py) and against small
// hand-made files that show single rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basis/basis.h"
#include "basis/overlap.h"
#include "chem/aocodes.h"
#include "chem/aolabels.h"
#include "core/errors.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "gamess_test_util.h"
#include "import/gamess.h"
#include "import/loadcheck.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "import/moUnitRead.h"
#include "import/gamesstext.h"
#include <charconv>
#include <random>

namespace {

using namespace zt;
using namespace zt_test;

// Hartree-to-eV factor the tests multiply printed hartree values by, so they can be compared with
// the orbital and state energies the reader stores in eV. The tight tolerances (1e-7 and below)
// only hold if it is the same factor the program converts with.
constexpr double kH2eV = 27.211386245988;
// cclib converts with its own factor; its eV values go back to what GAMESS printed with it
constexpr double kCclibH2eV = 27.21138505;

// The macro expands to a bare if statement, so it must stand as a whole statement at the top of a
// test body. GTEST_SKIP returns from the test, so nothing after it runs when the fixture directory
// is absent.
#define NEED_FIXTURES() \
  if (!FixturesPresent()) GTEST_SKIP() << "no fixtures at " << ZT_FIXTURES_DIR

// Every cclib comparison looks values up here by fixture file name and key, e.g. "natom" or
// "mocoeffs.<spin>.<orbital>".
const TCclibRefs& Refs() { return TCclibRefs::Get(); }

// Records message boxes instead of showing them.
class TMessageRecorder : public IMessageHook {
 public:
  // Installs this recorder as the message hook and keeps the one it replaced; the destructor puts
  // that one back. A recorder declared later in the same scope therefore takes the messages until
  // it is destroyed, which is how the second load in the spectrum-failure test gets its own count.
  TMessageRecorder() { prev_ = SetMessageHook(this); }
  ~TMessageRecorder() override { SetMessageHook(prev_); }
  // Unlike the DIRAC hook, the kind is ignored and every message lands in one list as "caption:
  // text". The exact-string expectations such as "Error: Cannot read file ..." depend on that
  // joining.
  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind) override {
    texts.push_back(caption + ": " + text);
  }
  std::vector<std::string> texts;

 private:
  IMessageHook* prev_ = nullptr;
};

// Wraps a string as an in-memory text file, so the gamess:: readers run on edited copies of the
// hand-made output without touching disk.
std::unique_ptr<TTextFile> TextOf(const std::string& content) { return TTextFile::FromString(content); }

// Binary mode keeps the bytes as stored, including any carriage returns. A path that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces only the first occurrence. A pattern that is not found is recorded as a non-fatal
// failure and the text is returned unchanged, so an edit that no longer matches shows up as a
// failure instead of silently testing the unedited file.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const size_t p = s.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

// ---- the files of the fixture set, checked against cclib ---------------------------------------

struct TFileCase {
  // Name under the fixture directory; it is also the key into the cclib references.
  const char* file;
  bool uhf;
  // Basis function count, checked against cclib's nbasis, the reader's count and the number of AOs
  // across all atoms.
  int nbf;
  int nmo;  // orbitals per spin loaded
  // Occupied orbitals per spin after any ECP lowering. The restricted rows give the same number
  // twice.
  int occA, occB;
};

// In the C_bigbasis.out row, 109 orbitals of 139 coefficients each: fewer orbitals than basis
// functions, which a later test checks on its own.
const TFileCase kFiles[] = {
    {"dvb_sp.out", false, 60, 60, 35, 35},
    {"dvb_un_sp.out", true, 60, 60, 35, 34},
    {"firefly_dvb_un_sp.out", true, 60, 60, 35, 34},
    {"dvb_td.out", false, 110, 110, 35, 35},
    {"firefly_dvb_td.out", false, 60, 60, 35, 35},
    {"water_cis_saps.out", false, 7, 7, 5, 5},
    {"water_mp2.out", false, 7, 7, 5, 5},
    {"MoOCl4-sp.out", false, 71, 71, 26, 26},
    {"C_bigbasis.out", false, 139, 109, 3, 3},
    {"CdtetraM1B3LYP.log", true, 266, 266, 69, 69},
};

// Each row of kFiles becomes one instance of the parameterised test below.
class GamessFiles : public ::testing::TestWithParam<TFileCase> {};

TEST_P(GamessFiles, AtomsCountsEnergiesAndCoefficientsAgreeWithCclib) {
  NEED_FIXTURES();
  const TFileCase& c = GetParam();
  const std::string file = c.file;
  // Declared before the load, so any message box raised while loading is recorded rather than
  // shown.
  TMessageRecorder messages;
  auto calc = LoadGamess(GamessFixture(file));
  ASSERT_TRUE(calc.Ok);
  TMoUnit& u = *calc.Unit;
  // The streamed front() is evaluated only when the expectation fails, that is when texts is not
  // empty, so it never reads from an empty vector.
  EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
  EXPECT_EQ(u.SoftWareName, "Gamess");
  EXPECT_EQ(u.GetAOsOrdering(), 1);

  // atoms: bohr as printed, nuclear charges, 1-based numbers
  const TAtoms& atoms = *u.LstOfAtoms();
  // ASSERT rather than EXPECT, because the loop below indexes the reference coordinates by atom; a
  // short list would be read past its end.
  ASSERT_EQ(atoms.Count(), Refs().Int(file, "natom"));
  const auto coords = Refs().Numbers(file, "coords_bohr");
  const auto& nos = Refs().Tokens(file, "atomnos");
  for (int i = 0; i < atoms.Count(); ++i) {
    const TAtom& a = *atoms.Get(i);
    // Atom numbers are 1-based, in the order of the coordinate listing.
    EXPECT_EQ(a.Number, i + 1);
    // cclib takes its first geometry from the Angstrom listing of some outputs
    EXPECT_NEAR(a.X, coords[3 * i], 2e-6);
    EXPECT_NEAR(a.Y, coords[3 * i + 1], 2e-6);
    EXPECT_NEAR(a.Z, coords[3 * i + 2], 2e-6);
    if (file != "MoOCl4-sp.out" && file != "CdtetraM1B3LYP.log") {  // ECP atoms print the reduced charge
      EXPECT_EQ(a.Charge, std::stoi(nos[static_cast<size_t>(i)])) << i;
    }
  }

  // counts
  EXPECT_EQ(Refs().Int(file, "nbasis"), c.nbf);
  EXPECT_EQ(u.IsUHF, c.uhf);
  const TMOList& mo = *u.MoList();
  EXPECT_EQ(mo.NumberOfBasisFunctions, c.nbf);
  EXPECT_EQ(mo.NumberOfAlphaOccOrbitals, c.occA);
  EXPECT_EQ(mo.NumberOfBetaOccOrbitals, c.occB);
  // cclib counts all electrons; the unit keeps only those left after the ECP core electrons are
  // removed.
  EXPECT_EQ(mo.TotalNumberOfElectrons, Refs().Int(file, "nelectrons") - Refs().Int(file, "coreelectrons"));
  ASSERT_TRUE(mo.FAlphaOrbitals);
  EXPECT_EQ(mo.FAlphaOrbitals->Count(), c.nmo);
  // One AO per basis function summed over all atoms: the row labels of the vector listing produced
  // exactly nbf AOs.
  EXPECT_EQ(u.LstOfAtoms()->TotalAOCount(), c.nbf);
  // An unrestricted load puts the beta orbitals in a separate twin unit. The two units point at
  // each other through OtherSpinMoUnit, and the twin reports KindActiveOrb 2.
  if (c.uhf) {
    ASSERT_TRUE(mo.FBetaOrbitals);
    EXPECT_EQ(mo.FBetaOrbitals->Count(), c.nmo);
    ASSERT_TRUE(calc.Beta);
    EXPECT_EQ(calc.Beta->KindActiveOrb(), 2);
    EXPECT_EQ(calc.Beta->OtherSpinMoUnit, &u);
    EXPECT_EQ(u.OtherSpinMoUnit, calc.Beta);
  }
  // the basis matches the coefficients (every file has only s-g shells)
  EXPECT_EQ(u.Basis()->Size(), c.nbf);

  // Returns before the energy and coefficient comparisons, since for such a file cclib's values
  // come from a different block than the one the reader loads.
  if (Refs().Has(file, "last_block_orbitals")) {
    // cclib keeps the last, partial block; the reader the first complete one
    EXPECT_LT(Refs().Int(file, "last_block_orbitals"), c.nmo);
    return;
  }
  EXPECT_EQ(Refs().Int(file, "nmo"), c.nmo);
  // One pass for restricted files, two for unrestricted; the reference keys carry the spin index 0
  // or 1 as a suffix.
  for (int spin = 0; spin < (c.uhf ? 2 : 1); ++spin) {
    const TCustomOrbitals& orbs = spin == 0 ? *mo.FAlphaOrbitals : *mo.FBetaOrbitals;
    const auto energies = Refs().Numbers(file, "moenergies_hartree." + std::to_string(spin));
    const auto& syms = Refs().Tokens(file, "mosyms." + std::to_string(spin));
    ASSERT_EQ(static_cast<int>(energies.size()), orbs.Count());
    for (int i = 0; i < orbs.Count(); ++i) {
      // the same printed hartree value, converted with the program's factor
      EXPECT_NEAR(orbs.Get(i)->Energy, energies[static_cast<size_t>(i)] * kH2eV, 1e-7) << i;
      EXPECT_TRUE(SameText(orbs.Get(i)->Symmetry(), syms[static_cast<size_t>(i)]))
          << orbs.Get(i)->Symmetry() << " vs " << syms[static_cast<size_t>(i)];
      // OrbitalID is the 1-based position in the loaded list.
      EXPECT_EQ(orbs.Get(i)->OrbitalID, i + 1);
    }
    // References may hold coefficients for only some orbitals; orbitals without a key are skipped
    // by the continue.
    for (int i = 0; i < orbs.Count(); ++i) {
      const std::string key = "mocoeffs." + std::to_string(spin) + "." + std::to_string(i);
      if (!Refs().Has(file, key)) continue;
      const auto ref = Refs().Numbers(file, key);
      ASSERT_EQ(static_cast<int>(ref.size()), orbs.Get(i)->Size());
      // Exact equality, because both sides parse the same printed decimal text; any difference in
      // number reading shows up here as a bitwise mismatch.
      for (size_t k = 0; k < ref.size(); ++k) EXPECT_EQ(orbs.Get(i)->OccList[k], ref[k]) << key << " " << k;
    }
  }
}

// Test names may only hold letters, digits and underscores, so every other character becomes '_':
// "dvb_sp.out" is named dvb_sp_out. The unsigned char cast keeps isalnum defined for bytes above
// 127.
INSTANTIATE_TEST_SUITE_P(Fixtures, GamessFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           for (auto& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// C^T S C = I with the basis read: the basis functions, the copies made for symmetry-unique
// atoms and the coefficients all fit together.  Also every function is normalised by its own
// coefficients (the sqrt3, sqrt5, ... factors of the cartesian components).
TEST(GamessBasis, OrbitalsAreOrthonormalInTheBasisRead) {
  NEED_FIXTURES();
  for (const char* file : {"dvb_sp.out", "dvb_un_sp.out", "firefly_dvb_un_sp.out", "dvb_td.out", "water_cis_saps.out",
                           "MoOCl4-sp.out", "C_bigbasis.out"}) {
    // Labels each failure with the file, since one test body loops over several files.
    SCOPED_TRACE(file);
    auto calc = LoadGamess(GamessFixture(file));
    ASSERT_TRUE(calc.Ok);
    const TBasis& basis = *calc.Unit->Basis();
    // Each function's overlap with itself must be 1. An ASSERT inside the loop ends the whole test
    // at the first failing function, so later files go unchecked.
    for (int i = 0; i < basis.Size(); ++i)
      ASSERT_NEAR(ContractedOverlap(*basis.Get(i), *basis.Get(i)), 1.0, 1e-10) << "function " << i << " code "
                                                                                << basis.Get(i)->m;
    // The overlap matrix of the whole basis; if it cannot be built the test stops, since the
    // orthonormality checks need it.
    auto s = CalcOverlap(basis);
    ASSERT_TRUE(s);
    const TMOList& mo = *calc.Unit->MoList();
    // Measures how far C^T S C is from the identity for the alpha orbitals.
    EXPECT_LT(OrthonormalityError(*mo.FAlphaOrbitals, *s), 1e-5);
    // Pointer comparison: the beta list is checked only when it exists and is a list of its own,
    // not the alpha list again.
    if (mo.FBetaOrbitals && mo.FBetaOrbitals != mo.FAlphaOrbitals) {
      EXPECT_LT(OrthonormalityError(*mo.FBetaOrbitals, *s), 1e-5);
    }
  }
}

TEST(GamessBasis, SymmetryUniqueAtomsGiveTheirBasisToEveryAtomOfTheirLabel) {
  NEED_FIXTURES();
  auto calc = LoadGamess(GamessFixture("dvb_sp.out"));
  ASSERT_TRUE(calc.Ok);
  const TBasis& basis = *calc.Unit->Basis();
  const TAtoms& atoms = *calc.Unit->LstOfAtoms();
  // 10 label blocks for 20 atoms: every carbon has 5 functions, every hydrogen 1, in atom order
  int pos = 0;
  // With 20 atoms and a total of 60, the counts force 10 carbons and 10 hydrogens: 10*5 + 10*1 =
  // 60. pos walks through the basis in atom order.
  for (int a = 0; a < atoms.Count(); ++a) {
    const int n = atoms.Get(a)->Name == "C" ? 5 : 1;
    for (int k = 0; k < n; ++k, ++pos) EXPECT_EQ(basis.Get(pos)->ParentAtom(), atoms.Get(a)) << pos;
    // First/LastPosInOccLst form an inclusive 0-based range into the coefficient vector. For the
    // first carbon this is 0..4.
    EXPECT_EQ(atoms.Get(a)->FirstPosInOccLst, pos - n);
    EXPECT_EQ(atoms.Get(a)->LastPosInOccLst, pos - 1);
  }
  EXPECT_EQ(pos, 60);
}

TEST(GamessLoader, ScfEnergyAndEcpCounts) {
  NEED_FIXTURES();
  auto dvb = LoadGamess(GamessFixture("dvb_sp.out"));
  // The energy as printed, so exact equality is expected.
  EXPECT_DOUBLE_EQ(dvb.Unit->MolEnergy, -382.0506353326);
  // "THE ECP RUN REMOVES": both occupied counts lowered by n/2; the electrons left are the ones
  // the output keeps in the calculation
  for (auto [file, kept] : {std::pair{"MoOCl4-sp.out", 52}, std::pair{"CdtetraM1B3LYP.log", 138}}) {
    const std::string text = ReadAll(GamessFixture(file));
    const size_t at = text.find("NUMBER OF ELECTRONS KEPT IN THE CALCULATION IS =");
    ASSERT_NE(at, std::string::npos);
    // The label is 48 characters long, so the count sits in the 6 characters right after it; stoi
    // skips the leading blanks.
    EXPECT_EQ(std::stoi(text.substr(at + 48, 6)), kept);
    auto calc = LoadGamess(GamessFixture(file));
    ASSERT_TRUE(calc.Ok);
    const TMOList& mo = *calc.Unit->MoList();
    EXPECT_EQ(mo.TotalNumberOfElectrons, kept) << file;
    // Sum of occupations over alpha, plus beta when unrestricted. Restricted orbitals carry 2
    // each, so 52 kept electrons mean 26 occupied orbitals, matching occA of MoOCl4-sp.out; the
    // unrestricted file gives 69 + 69 = 138.
    double occ = 0;
    for (int i = 0; i < mo.FAlphaOrbitals->Count(); ++i) occ += mo.FAlphaOrbitals->Get(i)->OccupationNum;
    if (calc.Unit->IsUHF)
      for (int i = 0; i < mo.FBetaOrbitals->Count(); ++i) occ += mo.FBetaOrbitals->Get(i)->OccupationNum;
    EXPECT_DOUBLE_EQ(occ, kept) << file;
  }
}

TEST(GamessLoader, FirstCompleteVectorBlockOfAnOptimisation) {
  NEED_FIXTURES();
  auto calc = LoadGamess(GamessFixture("CdtetraM1B3LYP.log"));
  ASSERT_TRUE(calc.Ok);
  const TMOList& mo = *calc.Unit->MoList();
  // the block after the first SCF: first energies -88.8643 (the last, partial block prints -88.8646)
  EXPECT_NEAR(mo.FAlphaOrbitals->Get(0)->Energy, -88.8643 * kH2eV, 1e-9);
  EXPECT_NEAR(mo.FBetaOrbitals->Get(0)->Energy, -88.8643 * kH2eV, 1e-9);
  // The last of the 266 orbitals holds all 266 coefficients, so the first complete block was read
  // in full.
  EXPECT_EQ(mo.FAlphaOrbitals->Get(265)->Size(), 266);
  EXPECT_EQ(mo.FAlphaOrbitals->Get(0)->Symmetry(), "b");
  // "CD23 XX": the atom label and number share their columns on the last atom
  const TAtom& cd = *calc.Unit->LstOfAtoms()->Get(22);
  EXPECT_EQ(cd.Name, "CD");
  // The last function of the 266 belongs to this last atom.
  EXPECT_EQ(cd.LastPosInOccLst, 265);
}

TEST(GamessLoader, CartesianAOsWithASphericalVariationSpace) {
  NEED_FIXTURES();
  auto calc = LoadGamess(GamessFixture("C_bigbasis.out"));
  ASSERT_TRUE(calc.Ok);
  const TMOList& mo = *calc.Unit->MoList();
  // 109 orbitals, each with the full 139 cartesian coefficients.
  EXPECT_EQ(mo.FAlphaOrbitals->Count(), 109);
  EXPECT_EQ(mo.FAlphaOrbitals->Get(108)->Size(), 139);
  // the four-letter g labels run into the atom number field ("C  1XXXX")
  const TAOs& aos = calc.Unit->LstOfAtoms()->Get(0)->AOs;
  // A single-atom file: all 139 AOs belong to atom 0.
  ASSERT_EQ(aos.Count(), 139);
  // CustomName keeps the label text as printed, and Symmetry is derived from that same label
  // through GamessLabelToSymmetry.
  EXPECT_EQ(aos.Get(124)->CustomName, "XXXX");
  EXPECT_EQ(aos.Get(124)->Symmetry, GamessLabelToSymmetry("XXXX"));
  EXPECT_EQ(aos.Get(138)->CustomName, "ZZXY");
}

// ---- excited states ----------------------------------------------------------------------------

TEST(GamessStates, StatesEnergiesAndStrengthsAsPrinted) {
  NEED_FIXTURES();
  struct TCase {
    const char* file;
    int states;
    bool fromHartree;  // cclib's eV came from the printed hartree (else the printed eV)
    // Expected SpinSymm() text of every state in the file.
    const char* spin;
  };
  for (const TCase& c : {TCase{"dvb_td.out", 10, false, "Singlet"}, TCase{"firefly_dvb_td.out", 5, true, "Singlet"},
                         TCase{"water_cis_saps.out", 5, true, "Singlet"}}) {
    SCOPED_TRACE(c.file);
    TMessageRecorder messages;
    auto calc = LoadGamess(GamessFixture(c.file));
    ASSERT_TRUE(calc.Ok);
    EXPECT_TRUE(messages.texts.empty());
    const TWorkExS& work = *calc.Unit->WorkExS();
    // One load yields exactly one spectrum, whose amplitudes are left unscaled (norm 1).
    ASSERT_EQ(work.CalculatedSpectrs->Count(), 1);
    const TCalculatedSpectr& sp = *work.CalculatedSpectrs->Get(0);
    EXPECT_EQ(sp.AmplitudeNorm, 1.0);
    ASSERT_EQ(sp.CountPeaks(), c.states);
    const auto ev = Refs().Numbers(c.file, "etenergies_ev");
    const auto f = Refs().Numbers(c.file, "etoscs");
    const auto& syms = Refs().Tokens(c.file, "etsyms");
    for (int i = 0; i < c.states; ++i) {
      const TExcitedState& st = *sp.ExcitedStates()->Get(i);
      // the same printed numbers; a hartree value goes through each program's own factor
      const double ref = c.fromHartree ? ev[static_cast<size_t>(i)] / kCclibH2eV * kH2eV : ev[static_cast<size_t>(i)];
      EXPECT_NEAR(st.Energy(), ref, c.fromHartree ? 1e-6 : 1e-12) << i;
      EXPECT_DOUBLE_EQ(st.OscillForce, f[static_cast<size_t>(i)]) << i;
      std::string sym = syms[static_cast<size_t>(i)];
      // Reference symmetries may carry a prefix ending in '-'; only the part after the first '-'
      // is compared with Symm(). A symmetry without '-' is compared whole.
      if (sym.find('-') != std::string::npos) sym = sym.substr(sym.find('-') + 1);
      EXPECT_EQ(st.Symm(), sym);
      EXPECT_EQ(st.SpinSymm(), c.spin);
      // States are numbered from 1 in the order printed.
      EXPECT_EQ(st.Number, i + 1);
    }
  }
}

TEST(GamessStates, LambdaLayoutGivesTwoAmplitudesPerLine) {
  NEED_FIXTURES();
  auto calc = LoadGamess(GamessFixture("dvb_td.out"));
  ASSERT_TRUE(calc.Ok);
  const TExcitedState& st = *calc.Unit->WorkExS()->CalculatedSpectrs->Get(0)->ExcitedStates()->Get(0);
  // state 1 prints four lines: 34->36, 35->36, 34->37, 35->37 with X and Y
  const TExAmplitudesVectors& vs = *st.ExAmplitudesVectors();
  // A restricted run puts all amplitudes of the state in one "XX" vector.
  ASSERT_EQ(vs.Count(), 1);
  const TExAmplitudesVector& v = *vs.Get(0);
  EXPECT_EQ(v.Title, "XX");
  EXPECT_EQ(v.CommonExLevel, 1);
  // Four printed lines, each with an X and a Y value, give 8 amplitudes.
  ASSERT_EQ(v.Count(), 8);
  // sorted by |Coef|: X(35->36) first; the Y(36->35) de-excitation, -0.109449, is fourth
  EXPECT_EQ(v.Get(0)->FromOrbs->Get(0)->MoNum, 35);
  EXPECT_EQ(v.Get(0)->ToOrbs->Get(0)->MoNum, 36);
  EXPECT_DOUBLE_EQ(v.Get(0)->Coef, 0.971166);
  // The Y value is stored as the reversed transition, from 36 back to 35.
  EXPECT_EQ(v.Get(3)->FromOrbs->Get(0)->MoNum, 36);
  EXPECT_EQ(v.Get(3)->ToOrbs->Get(0)->MoNum, 35);
  EXPECT_DOUBLE_EQ(v.Get(3)->Coef, -0.109449);
  // Restricted amplitudes carry spin 0; the unrestricted layout test below uses 1 for alpha and 2
  // for beta.
  EXPECT_EQ(v.Get(0)->FromOrbs->Get(0)->Spin, 0);
  // the reference energy is the SCF energy
  EXPECT_NEAR(calc.Unit->WorkExS()->CalculatedSpectrs->Get(0)->RefEnergy, -384.6644423987 * kH2eV, 1e-6);
}

TEST(GamessStates, FireflyLayoutAmplitudes) {
  NEED_FIXTURES();
  auto calc = LoadGamess(GamessFixture("firefly_dvb_td.out"));
  ASSERT_TRUE(calc.Ok);
  const TExcitedState& st = *calc.Unit->WorkExS()->CalculatedSpectrs->Get(0)->ExcitedStates()->Get(0);
  const TExAmplitudesVectors& vs = *st.ExAmplitudesVectors();
  // the empty vector made with the state, then the amplitudes' own "XX" vector
  ASSERT_EQ(vs.Count(), 2);
  EXPECT_EQ(vs.Get(0)->Count(), 0);
  // Looked up by GetAlphaAlpha rather than by index, since index 0 is the empty vector.
  const TExAmplitudesVector* xx = vs.GetAlphaAlpha();
  ASSERT_TRUE(xx);
  EXPECT_EQ(xx->Title, "XX");
  const auto ref = Refs().Numbers("firefly_dvb_td.out", "etsecs0");
  // The reference holds three numbers per amplitude with the coefficient third, so its length is
  // three times the amplitude count.
  ASSERT_EQ(static_cast<int>(ref.size()), 3 * xx->Count());
  double sumSq = 0;
  for (int a = 0; a < xx->Count(); ++a) sumSq += xx->Get(a)->Coef * xx->Get(a)->Coef;
  double refSq = 0;
  // Starts at the first coefficient and steps by three. Comparing sums of squares makes the check
  // independent of the order and sign the reader gives the amplitudes.
  for (size_t k = 2; k < ref.size(); k += 3) refSq += ref[k] * ref[k];
  EXPECT_NEAR(sumSq, refSq, 1e-12);
  EXPECT_EQ(xx->Get(0)->FromOrbs->Get(0)->MoNum, 34);
  EXPECT_EQ(xx->Get(0)->ToOrbs->Get(0)->MoNum, 36);
  // The first amplitude after sorting by |Coef|.
  EXPECT_DOUBLE_EQ(xx->Get(0)->Coef, 0.73069058);
}

// ---- hand-made files: one rule each -------------------------------------------------------------

std::string HandRhf() { return ReadAll(GamessData("hand_rhf.out")); }

// Reads the atoms first, then the vectors from the same text. The shared line counter lets the
// vector search continue where the atom reading stopped, and it is what the error messages later
// report.
std::unique_ptr<TMOsSet> ReadSet(const std::string& text, TAtoms& atoms) {
  auto f = TextOf(text);
  int line = 0;
  gamess::ReadAtoms(*f, atoms, line);
  return gamess::ReadMOs(*f, atoms, line);
}

TEST(GamessVectors, BlocksOfFiveEnergiesInEVAndOverflowFields) {
  TAtoms atoms;
  auto set = ReadSet(HandRhf(), atoms);
  ASSERT_FALSE(set->IsUHF);
  const TCustomOrbitals& a = *set->FAlphaOrbitals;
  // Seven orbitals arrive as one block of five columns plus a block of two; each has 7
  // coefficients.
  ASSERT_EQ(a.Count(), 7);
  EXPECT_EQ(a.Get(6)->Size(), 7);
  // The printed hartree value is stored in eV.
  EXPECT_DOUBLE_EQ(a.Get(0)->Energy, -20.25 * kH2eV);
  EXPECT_EQ(a.Get(0)->Symmetry(), "a1");
  EXPECT_DOUBLE_EQ(a.Get(6)->OccList[6], 0.808);
  // Orbitals 1-5 are doubly occupied and orbital 6 is the first empty one, so the occupied count
  // is 5.
  EXPECT_DOUBLE_EQ(a.Get(4)->OccupationNum, 2);
  EXPECT_DOUBLE_EQ(a.Get(5)->OccupationNum, 0);
  // AO lists from the row labels
  EXPECT_EQ(atoms.Get(0)->AOs.Count(), 5);
  EXPECT_EQ(atoms.Get(0)->AOs.Get(4)->CustomName, "Z");
  // Third atom (second H) starts at 6: oxygen's 5 plus the first hydrogen's 1.
  EXPECT_EQ(atoms.Get(2)->FirstPosInOccLst, 6);

  // an overflow field in a later block: the energy before it plus 0.1 eV
  TAtoms atoms2;
  auto later = ReadSet(Replace(HandRhf(), "    0.5700     0.7100", "    0.5700***********"), atoms2);
  EXPECT_DOUBLE_EQ(later->FAlphaOrbitals->Get(6)->Energy, 0.57 * kH2eV + 0.1);
  // in the first block: the energy before it
  TAtoms atoms3;
  auto first = ReadSet(Replace(HandRhf(), "   -1.2500    -0.6000", "   -1.2500***********"), atoms3);
  EXPECT_DOUBLE_EQ(first->FAlphaOrbitals->Get(2)->Energy, -1.25 * kH2eV);
  // on the very first orbital it cannot be repaired
  TAtoms atoms4;
  // Unlike the overflow fields above, there is no earlier energy to fall back on.
  EXPECT_THROW(ReadSet(Replace(HandRhf(), "  -20.2500", "***********"), atoms4), ECantReadEnergy);
  TAtoms atoms5;
  // A malformed number that is not an overflow field raises the same error.
  EXPECT_THROW(ReadSet(Replace(HandRhf(), "  -20.2500", "    -20.2x"), atoms5), ECantReadEnergy);
}

// A listing the program prints in part (a window of orbitals asked for in the input) ends with
// the run's "END OF" line and loads; other text after a block is the rest of the file run into
// the listing, and the orbitals before it are not the calculation.
TEST(GamessVectors, AListingEndsOnlyWhereTheProgramEndsIt) {
  // substr(start, length): from the header of the block for orbitals 6 and 7 up to, but not
  // including, the " ...... END OF RHF" line. Removing it leaves a five-orbital listing that the
  // run's END line closes.
  const std::string secondBlock = HandRhf().substr(HandRhf().find("                      6          7"),
                                                   HandRhf().find(" ...... END OF RHF") -
                                                       HandRhf().find("                      6          7"));
  TAtoms atoms;
  auto window = ReadSet(Replace(HandRhf(), secondBlock, ""), atoms);
  EXPECT_EQ(window->FAlphaOrbitals->Count(), 5);
  // Each text is put in place of the second block. The try/catch lets the test check the exact
  // message of EIncompleteLoad; any other exception escapes and fails the test, and no exception
  // reaches ADD_FAILURE.
  for (const char* other : {"        WHERE =COMASS     WHERE =NUCLEI\n", "     NUCLEAR ENERGY =         8.8870072224\n"}) {
    SCOPED_TRACE(other);
    TAtoms atoms2;
    try {
      ReadSet(Replace(HandRhf(), secondBlock, other), atoms2);
      ADD_FAILURE() << "the listing broken off by other text loaded";
    } catch (const EIncompleteLoad& e) {
      EXPECT_EQ(std::string(e.what()),
                "The orbital listing breaks off in line 59 after 5 of 7 orbitals, at a line that does not end a listing.");
    }
  }
}

TEST(GamessVectors, VariationSpaceAndEcpCounts) {
  TAtoms atoms;
  const std::string text =
      Replace(HandRhf(), " FINAL RHF ENERGY", " TOTAL NUMBER OF MOS IN VARIATION SPACE=     6\n FINAL RHF ENERGY");
  auto set = ReadSet(text, atoms);
  EXPECT_EQ(set->FAlphaOrbitals->Count(), 7);  // the second block is read whole
  TAtoms atoms2;
  auto five = ReadSet(Replace(HandRhf(), " FINAL RHF ENERGY",
                              " TOTAL NUMBER OF MOS IN VARIATION SPACE=     5\n FINAL RHF ENERGY"),
                      atoms2);
  // A count of 5 limits the listing to the first block of five orbitals.
  EXPECT_EQ(five->FAlphaOrbitals->Count(), 5);

  TAtoms atoms3;
  // 10 removed core electrons lower the occupied count by 10/2 = 5, leaving 5 - 5 = 0 occupied
  // orbitals.
  auto ecp = ReadSet(Replace(HandRhf(), " FINAL RHF ENERGY",
                             " THE ECP RUN REMOVES   10 CORE ELECTRONS, AND THE SAME NUMBER OF PROTONS.\n FINAL RHF"
                             " ENERGY"),
                     atoms3);
  // 5 occupied lowered by 5: nothing occupied
  EXPECT_DOUBLE_EQ(ecp->FAlphaOrbitals->Get(0)->OccupationNum, 0);
  TAtoms atoms4;
  // 4 removed electrons lower 5 occupied orbitals by 2 to 3, so indexes 0-2 stay at 2 and index 3
  // becomes 0. The line broken off after "CORE" is still read.
  auto ecp2 = ReadSet(Replace(HandRhf(), " FINAL RHF ENERGY", " THE ECP RUN REMOVES    4 CORE\n FINAL RHF ENERGY"),
                      atoms4);
  EXPECT_DOUBLE_EQ(ecp2->FAlphaOrbitals->Get(2)->OccupationNum, 2);
  EXPECT_DOUBLE_EQ(ecp2->FAlphaOrbitals->Get(3)->OccupationNum, 0);
}

TEST(GamessVectors, AlphaSetWithoutBetaSetFillsOnlyTheAlphaList) {
  TAtoms atoms;
  // The inserted "ALPHA SET" header alone makes the set unrestricted; with no beta header, the
  // beta count stays 0.
  auto set = ReadSet(Replace(HandRhf(), "          ------------\n          EIGENVECTORS",
                             "  ----- ALPHA SET ----- \n\n          ------------\n          EIGENVECTORS"),
                     atoms);
  EXPECT_TRUE(set->IsUHF);
  EXPECT_EQ(set->GetOrbCount(kSpinAlpha), 7);
  EXPECT_EQ(set->GetOrbCount(kSpinBeta), 0);
}

TEST(GamessVectors, MissingOrBrokenVectorBlocks) {
  TAtoms atoms;
  // With the vector header renamed, no orbital set is found.
  EXPECT_THROW(ReadSet(Replace(HandRhf(), "    EIGENVECTORS", "    NO VECTORS"), atoms), EMosNotFoundGemess);
  // a file that ends inside a block
  const std::string text = HandRhf();
  TAtoms atoms2;
  // The text is cut just before one of the coefficient rows, so the file ends inside the first
  // block.
  EXPECT_THROW(ReadSet(text.substr(0, text.find("    4  O  1  Y    0.000000   0.000000   0.612")), atoms2),
               EIncompleteLoad);
  // rows that name more atoms than the coordinates list
  TAtoms atoms3;
  // Dropping one hydrogen from the coordinates leaves rows that name an atom the list no longer
  // has.
  EXPECT_THROW(ReadSet(Replace(text, " H           1.0     0.0000000000       -1.4300000000       -0.8800000000\n", ""),
                       atoms3),
               EGamessReadError);
  // a count far beyond what the file holds sizes nothing: the rows run out first
  TAtoms atoms5;
  EXPECT_THROW(ReadSet(Replace(text, "BASIS FUNCTIONS =    7", "BASIS FUNCTIONS = 500000000"), atoms5), Exception);
  // a bad number in a row is the reader's failure with its line
  TAtoms atoms4;
  // The line counter is passed by reference and keeps the reader's position after the throw: here
  // 52, the line of the bad number.
  auto f = TextOf(Replace(text, "0.846000  ", "0.8460x0  "));
  int line = 0;
  gamess::ReadAtoms(*f, atoms4, line);
  EXPECT_THROW(gamess::ReadMOs(*f, atoms4, line), EConvertError);
  EXPECT_EQ(line, 52);
}

// ---- basis ---------------------------------------------------------------------------------------

std::unique_ptr<TBasis> ReadBasisOf(const std::string& text, TAtoms& atoms, TGamessBasisInfo* info = nullptr) {
  auto f = TextOf(text);
  int line = 0;
  gamess::ReadAtoms(*f, atoms, line);
  // info is optional; passing nullptr skips the bookkeeping of label blocks and skipped shell
  // types.
  return gamess::ReadBasis(*f, atoms, line, info);
}

TEST(GamessBasisListing, CopiesForSymmetryUniqueAtomsAndLShells) {
  TAtoms atoms;
  TGamessBasisInfo info;
  auto basis = ReadBasisOf(HandRhf(), atoms, &info);
  // One label block each for O and H; the second hydrogen is served by copying the H block.
  EXPECT_EQ(info.LabelBlocks, 2);
  ASSERT_EQ(basis->Size(), 7);
  // O: s, then the L shell as s + px py pz; each H its own copy of the printed H block
  const int codes[] = {1, 1, 2, 3, 4, 1, 1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(basis->Get(i)->m, codes[i]);
  EXPECT_EQ(basis->Get(5)->ParentAtom(), atoms.Get(1));
  EXPECT_EQ(basis->Get(6)->ParentAtom(), atoms.Get(2));
  // Each hydrogen holds its own contraction object, not one shared between the two atoms.
  EXPECT_NE(basis->Get(5)->ContractedGaussFunctionTerm.get(), basis->Get(6)->ContractedGaussFunctionTerm.get());
  // Every function, including the L-shell parts, is normalised by its own coefficients.
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(ContractedOverlap(*basis->Get(i), *basis->Get(i)), 1.0, 1e-12);
}

TEST(GamessBasisListing, DShellGivesSixFunctionsWithTheSqrt3Factor) {
  // Inserts a single-primitive D shell at the end of oxygen's block. Its six cartesian functions
  // raise the basis from 7 to 13 and occupy positions 5-10, after oxygen's first five.
  const std::string text = Replace(HandRhf(), " H         \n\n      3   S",
                                   "      9   D      13             0.8000000    1.000000000000\n\n H         \n\n      3   S");
  TAtoms atoms;
  auto basis = ReadBasisOf(text, atoms);
  ASSERT_EQ(basis->Size(), 13);
  const int codes[] = {10, 11, 12, 9, 6, 7};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(basis->Get(5 + i)->m, codes[i]);
  // The first D function is the reference. The fourth and sixth carry a factor sqrt(3) larger, the
  // cartesian normalisation the suite checks.
  const double xx = basis->Get(5)->ContractedGaussFunctionTerm->Get(0)->ContractedFactor;
  const double xy = basis->Get(8)->ContractedGaussFunctionTerm->Get(0)->ContractedFactor;
  EXPECT_NEAR(xy / xx, std::sqrt(3.0), 1e-14);
  EXPECT_NEAR(basis->Get(10)->ContractedGaussFunctionTerm->Get(0)->ContractedFactor / xx, std::sqrt(3.0), 1e-14);
}

TEST(GamessBasisListing, HShellMakesTheLoaderWarnAndDropTheBasis) {
  const std::string text = Replace(HandRhf(), " H         \n\n      3   S",
                                   "      9   H      13             0.8000000    1.000000000000\n\n H         \n\n      3   S");
  TAtoms atoms;
  TGamessBasisInfo info;
  auto basis = ReadBasisOf(text, atoms, &info);
  EXPECT_EQ(basis->Size(), 7);  // no functions for the H shell
  // The skipped shell type is reported by name for the loader's message.
  EXPECT_EQ(info.SkippedShellTypes, "H");

  // the loader: the 7 functions read match the 7 coefficients, so the basis is kept silently
  TTempDir dir;
  TMessageRecorder messages;
  // The file lives in the temporary directory until dir goes out of scope at the end of the test.
  auto calc = LoadGamess(dir.Write("h_shell.out", text));
  ASSERT_TRUE(calc.Ok);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(calc.Unit->Basis()->Size(), 7);
}

TEST(GamessBasisListing, CountMismatchWarnsNamingTheShellType) {
  // the H shell takes the place of the hydrogen s shell: 5 functions read for 7 coefficients
  const std::string text = Replace(HandRhf(), "      3   S       7             3.4252509    0.154328967295\n"
                                              "      3   S       8             0.6239137    0.535328142282\n"
                                              "      3   S       9             0.1688554    0.444634542185\n",
                                   "      3   H       7             3.4252509    1.000000000000\n");
  // Replacing the three hydrogen s primitives with one H shell leaves 5 functions against 7
  // coefficients.
  TTempDir dir;
  TMessageRecorder messages;
  auto calc = LoadGamess(dir.Write("h_only.out", text));
  ASSERT_TRUE(calc.Ok);
  ASSERT_EQ(messages.texts.size(), 1u);
  // rfind(prefix, 0) == 0 tests that the message starts with the prefix.
  EXPECT_EQ(messages.texts[0].rfind("Warning: Error reading basis set", 0), 0u) << messages.texts[0];
  EXPECT_NE(messages.texts[0].find("type H"), std::string::npos) << messages.texts[0];
  // On a mismatch the basis is dropped, but the load still succeeds with all 7 orbitals.
  EXPECT_TRUE(calc.Unit->Basis()->IsEmpty());
  EXPECT_EQ(calc.Unit->MoList()->FAlphaOrbitals->Count(), 7);
}

// ---- states layouts without fixtures -------------------------------------------------------------

std::unique_ptr<TCISCalculatedSpectr> StatesOf(const std::string& text, bool uhf) {
  auto f = TextOf(text);
  int line = 0;
  // Returns null when the text holds no states layout it recognises, as the hand-made output
  // shows.
  return gamess::ReadCISSpectrum(*f, uhf, line);
}

TEST(GamessStatesLayouts, PlainLayoutDropsStatesWithoutAmplitudes) {
  // Three states with two header lines after each symmetry line. State 2 has no amplitude lines,
  // so it is dropped; state 3 moves to index 1 but keeps its number.
  const std::string text =
      "          TRIPLET EXCITATIONS\n"
      "\n"
      " STATE #   1  ENERGY =    3.500000 EV\n"
      " OSCILLATOR STRENGTH =    0.000000\n"
      " SYMMETRY OF STATE   =    B1\n"
      "   header one\n"
      "   header two\n"
      "           0.90000000    5 -> 6\n"
      "           -0.3000000    4 -> 7\n"
      "\n"
      " STATE #   2  ENERGY =    4.000000 EV\n"
      " OSCILLATOR STRENGTH =    0.000000\n"
      " SYMMETRY OF STATE   =    A2\n"
      "   header one\n"
      "   header two\n"
      "\n"
      " STATE #   3  ENERGY =    5.250000 EV\n"
      " OSCILLATOR STRENGTH =    0.120000\n"
      " SYMMETRY OF STATE   =    A1\n"
      "   header one\n"
      "   header two\n"
      "           0.70000000   12 -> 13\n"
      "\n";
  // The spin name of every state comes from the "TRIPLET EXCITATIONS" heading.
  auto sp = StatesOf(text, false);
  ASSERT_TRUE(sp);
  ASSERT_EQ(sp->CountPeaks(), 2);
  const TExcitedState& s1 = *sp->ExcitedStates()->Get(0);
  EXPECT_DOUBLE_EQ(s1.Energy(), 3.5);
  EXPECT_EQ(s1.SpinSymm(), "Triplet");
  EXPECT_EQ(s1.Symm(), "B1");
  const TExAmplitudesVector& v = *s1.ExAmplitudesVectors()->Get(0);
  EXPECT_EQ(v.Title, "XX");
  ASSERT_EQ(v.Count(), 2);
  EXPECT_EQ(v.Get(1)->FromOrbs->Get(0)->MoNum, 4);
  EXPECT_EQ(v.Get(1)->ToOrbs->Get(0)->MoNum, 7);
  EXPECT_DOUBLE_EQ(v.Get(1)->Coef, -0.3);
  const TExcitedState& s3 = *sp->ExcitedStates()->Get(1);
  EXPECT_EQ(s3.Number, 3);
  EXPECT_DOUBLE_EQ(s3.OscillForce, 0.12);
  EXPECT_EQ(s3.ExAmplitudesVectors()->Get(0)->Get(0)->FromOrbs->Get(0)->MoNum, 12);
}

TEST(GamessStatesLayouts, ResultsLayoutSplitsSpinsOfAnUnrestrictedRun) {
  // The (A) and (B) tags decide the vector of each amplitude in an unrestricted read. The
  // multiplicity on the heading becomes SpinSymm() as printed, here "2".
  const std::string text =
      " RESULTS FOR EXCITED STATES     SPIN MULTIPLITY  2\n"
      "\n"
      " STATE #   1  ENERGY =    2.000000 EV\n"
      " OSCILLATOR STRENGTH =    0.050000\n"
      "   header\n"
      "   header\n"
      "    (A)             0.8000000    10 -> 12\n"
      "    (B)            -0.5000000     9 -> 11\n"
      "\n"
      " STATE #   2  ENERGY =    2.500000 EV\n"
      " OSCILLATOR STRENGTH =    0.010000\n"
      "   header\n"
      "   header\n"
      "    (B)             0.9000000     9 -> 12\n"
      "\n";
  auto sp = StatesOf(text, true);
  ASSERT_TRUE(sp);
  ASSERT_EQ(sp->CountPeaks(), 2);
  const TExcitedState& s1 = *sp->ExcitedStates()->Get(0);
  EXPECT_EQ(s1.SpinSymm(), "2");
  EXPECT_EQ(s1.Symm(), "A");
  const TExAmplitudesVectors& vs = *s1.ExAmplitudesVectors();
  ASSERT_TRUE(vs.GetAlphaAlpha());
  ASSERT_TRUE(vs.GetBetaBeta());
  EXPECT_EQ(vs.GetAlphaAlpha()->Title, "AA");
  ASSERT_EQ(vs.GetBetaBeta()->Count(), 1);
  const TExAmplitude& b = *vs.GetBetaBeta()->Get(0);
  EXPECT_EQ(b.FromOrbs->Get(0)->MoNum, 9);
  // Beta amplitudes carry spin 2; alpha amplitudes, checked below, carry 1.
  EXPECT_EQ(b.FromOrbs->Get(0)->Spin, 2);
  EXPECT_EQ(b.ToOrbs->Get(0)->MoNum, 11);
  EXPECT_DOUBLE_EQ(b.Coef, -0.5);
  EXPECT_EQ(vs.GetAlphaAlpha()->Get(0)->FromOrbs->Get(0)->Spin, 1);
  // restricted: both into "XX"
  auto r = StatesOf(text, false);
  EXPECT_EQ(r->ExcitedStates()->Get(0)->ExAmplitudesVectors()->GetAlphaAlpha()->Title, "XX");
  EXPECT_EQ(r->ExcitedStates()->Get(0)->ExAmplitudesVectors()->GetAlphaAlpha()->Count(), 2);
}

TEST(GamessStatesLayouts, OpticallyInactiveTransitionsGiveZeroStrength) {
  // Energies come from the HARTREE column (0.1 gives 0.1 * kH2eV), not from the ENERGY= field of
  // the state header. S = 1.0 gives Triplet and S = 0.0 Singlet. State 1 is marked optically
  // inactive and gets strength 0; state 2 takes 0.25 from the following strength line.
  const std::string text =
      " EXCITED STATE   1  ENERGY=       -10.0000000000  S = 1.0  SPACE SYM = A\n"
      "          FROM MO     TO MO\n"
      "          ----------------------------------------------\n"
      "             5          6                   1.00000000\n"
      "          ----------------------------------------------\n"
      " EXCITED STATE   2  ENERGY=       -9.0000000000  S = 0.0  SPACE SYM = B\n"
      "          FROM MO     TO MO\n"
      "          ----------------------------------------------\n"
      "             4          6                   0.90000000\n"
      "          ----------------------------------------------\n"
      "                    CI-SINGLES EXCITATION ENERGIES\n"
      "  STATE       HARTREE        EV      KCAL/MOL       CM-1         NM\n"
      "  ---------------------------------------------------------------------\n"
      "   1A     0.1000000000     2.7211\n"
      "   1B     0.2000000000     5.4423\n"
      "\n"
      " TRANSITION FROM THE GROUND STATE TO EXCITED STATE  1 OPTICALLY INACTIVE\n"
      "\n"
      " TRANSITION FROM THE GROUND STATE TO EXCITED STATE  2\n"
      "\n"
      " STATE MULTIPLICITIES =   1  1\n"
      " STATE ENERGIES =\n"
      " EXCITATION ENERGY =\n"
      "                            X           Y           Z           NORM\n"
      " TRANSITION DIPOLE =\n"
      " TRANSITION DIPOLE =\n"
      " OSCILLATOR STRENGTH =    0.250000\n";
  auto sp = StatesOf(text, false);
  ASSERT_TRUE(sp);
  ASSERT_EQ(sp->CountPeaks(), 2);
  EXPECT_EQ(sp->ExcitedStates()->Get(0)->SpinSymm(), "Triplet");
  EXPECT_DOUBLE_EQ(sp->ExcitedStates()->Get(0)->Energy(), 0.1 * kH2eV);
  EXPECT_DOUBLE_EQ(sp->ExcitedStates()->Get(0)->OscillForce, 0.0);
  EXPECT_EQ(sp->ExcitedStates()->Get(1)->SpinSymm(), "Singlet");
  EXPECT_EQ(sp->ExcitedStates()->Get(1)->Symm(), "B");
  EXPECT_DOUBLE_EQ(sp->ExcitedStates()->Get(1)->OscillForce, 0.25);
}

TEST(GamessStatesLayouts, NoLayoutNoSpectrumAndUnreadableSpectrumIsReported) {
  // The hand-made output has no states section, so no spectrum is made.
  EXPECT_EQ(StatesOf(HandRhf(), false), nullptr);
  // a spectrum that fails is reported and the calculation kept
  const std::string text = HandRhf() +
                           "\n          SINGLET EXCITATIONS\n\n STATE #   1  ENERGY =    4.4876x1 EV\n"
                           " OSCILLATOR STRENGTH =    0.672234\n";
  TTempDir dir;
  TMessageRecorder messages;
  auto calc = LoadGamess(dir.Write("bad_states.out", text));
  ASSERT_TRUE(calc.Ok);
  ASSERT_EQ(messages.texts.size(), 1u);
  // The exact message, with '\r' separating its two parts; the line it names is where the spectrum
  // reading gave up.
  EXPECT_EQ(messages.texts[0], "Error: Error reading spectrum.\rCheck line #75 or next.");
  // The calculation loads (Ok stays true), but the failed spectrum is not kept.
  EXPECT_EQ(calc.Unit->WorkExS()->CalculatedSpectrs->Count(), 0);
  // amplitudes naming orbitals the calculation does not have are refused the same way
  const std::string far = HandRhf() +
                          "\n          SINGLET EXCITATIONS\n\n STATE #   1  ENERGY =    4.000000 EV\n"
                          " OSCILLATOR STRENGTH =    0.100000\n SYMMETRY OF STATE   =    A1\n   h\n   h\n"
                          "      0.9000000    5 -> 60\n\n";
  // Declared after the first recorder, so this one takes the messages of the second load and the
  // first recorder's list stays unchanged.
  TMessageRecorder messages2;
  auto calc2 = LoadGamess(dir.Write("far_states.out", far));
  ASSERT_TRUE(calc2.Ok);
  EXPECT_EQ(messages2.texts.size(), 1u);
  EXPECT_EQ(calc2.Unit->WorkExS()->CalculatedSpectrs->Count(), 0);
}

// ---- punch file ---------------------------------------------------------------------------------

TEST(GamessDat, VecGroupEqualsTheEigenvectorsOfTheOutput) {
  NEED_FIXTURES();
  auto calc = LoadGamess(GamessFixture("dvb_sp.out"));
  ASSERT_TRUE(calc.Ok);
  // Reads the punch file beside the output, handing it the output's atoms. The set still reports
  // owning its own list, with the same 20 atoms.
  auto set = GamessReader().LoadDatFile(GamessFixture("dvb_sp.dat"), *calc.Unit->LstOfAtoms());
  ASSERT_TRUE(set);
  EXPECT_EQ(set->Name, "Gamess orbitals");
  EXPECT_EQ(set->AOsOrdering, 1);
  EXPECT_FALSE(set->IsUHF);
  ASSERT_TRUE(set->OwnAtoms);
  EXPECT_EQ(set->Atoms->Count(), 20);
  const TCustomOrbitals& out = *calc.Unit->MoList()->FAlphaOrbitals;
  ASSERT_EQ(set->Count(), 60);
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(set->FAlphaOrbitals->Get(i)->Size(), 60);
    for (int k = 0; k < 60; ++k)
      EXPECT_NEAR(set->FAlphaOrbitals->Get(i)->OccList[static_cast<size_t>(k)], out.Get(i)->OccList[static_cast<size_t>(k)],
                  1e-6)
          << i << " " << k;
  }
}

TEST(GamessDat, UnrestrictedAndEmptyPunchFiles) {
  // two orbitals of two functions per spin, hand-made
  const std::string dat =
      " $DATA\n $END\n"
      "E(U-B3LYP)=     -1.0000000000, E(NUC)=    0.7000000000,    5 ITERS\n"
      " $VEC   \n"
      " 1  1 5.00000000E-01 5.00000000E-01\n"
      " 2  1 5.00000000E-01-5.00000000E-01\n"
      " 1  1 6.00000000E-01 4.00000000E-01\n"
      " 2  1 4.00000000E-01-6.00000000E-01\n"
      " $END   \n";
  TAtoms atoms;
  auto f = TextOf(dat);
  auto set = gamess::LoadDatFile(*f, atoms);
  EXPECT_TRUE(set->IsUHF);
  ASSERT_EQ(set->GetOrbCount(kSpinAlpha), 2);
  ASSERT_EQ(set->GetOrbCount(kSpinBeta), 2);
  // Alpha orbital index 1, second coefficient, read from the second line.
  EXPECT_DOUBLE_EQ(set->GetOrb(1, kSpinAlpha)->OccList[1], -0.5);
  EXPECT_DOUBLE_EQ(set->GetOrb(0, kSpinBeta)->OccList[0], 0.6);
  // orbital numbers are printed modulo 100: orbital 101 starts with " 1" again, and only the first
  // run of lines of orbital 1 counts the basis functions; with two functions each orbital is one
  // line, and the "$END" line is no orbital
  std::string many = "E(R-SCF)=     -1.0000000000, E(NUC)=    0.7000000000,    5 ITERS\n $VEC\n";
  for (int o = 1; o <= 101; ++o) {
    char line[64];
    // Orbital number modulo 100 in two columns, line number 1, then two 15-wide fields. Orbital
    // 100 prints " 0" and orbital 101 prints " 1" again, yet all 101 must load.
    std::snprintf(line, sizeof line, "%2d%3d%15.8E%15.8E\n", o % 100, 1, o * 0.01, -o * 0.01);
    many += line;
  }
  many += " $END\n";
  auto h = TextOf(many);
  auto set101 = gamess::LoadDatFile(*h, atoms);
  ASSERT_EQ(set101->Count(), 101);
  EXPECT_EQ(set101->FAlphaOrbitals->Get(100)->Size(), 2);
  // Orbital 101's second coefficient is -101 * 0.01.
  EXPECT_DOUBLE_EQ(set101->FAlphaOrbitals->Get(100)->OccList[1], -1.01);
  auto g = TextOf(" $VEC\n 1  1 1.0E+00\n $END\n");
  EXPECT_EQ(gamess::LoadDatFile(*g, atoms)->Count(), -1);  // no E(NUC)= line: nothing read
}

// ---- the reader kind ----------------------------------------------------------------------------

TEST(GamessKind, AnswersItsTypeAndReadsThroughTheInterface) {
  const TQCReader& kind = GamessReader();
  // The reader kind reports file type 1, the same code the dispatch tests read hand-made outputs
  // with.
  EXPECT_EQ(kind.GetFileType(), 1);
  EXPECT_EQ(kind.GetFileTypeAsString(), "Gamess/Firefly");
  EXPECT_EQ(kind.GetIdentificationKeyWord(), "GAMESS");
  // Asking the reader kind for an AO ordering throws; only a loaded unit or set answers it.
  EXPECT_THROW(kind.GetAOsOrdering(), EAbstractError);
  TTempDir dir;
  const std::string path = dir.Write("hand.out", HandRhf() + "\n gamess in lower case\n");
  // An output carrying the appended line is recognised; a Gaussian-style text is not.
  EXPECT_TRUE(kind.IsValidOutput(path));
  EXPECT_FALSE(kind.IsValidOutput(dir.Write("other.out", " Entering Gaussian System\n SCF Done\n")));
  // The final SCF energy of the hand-made output, read straight from the path.
  EXPECT_DOUBLE_EQ(kind.GetScfEnergy(path), -74.96);
  int line = 0;
  TMOsData data = kind.ReadMOsData(path, line);
  ASSERT_TRUE(data.MOsSet);
  // The set points at the same atoms and basis objects returned beside it and owns both.
  EXPECT_EQ(data.MOsSet->Atoms, data.Atoms);
  EXPECT_EQ(data.MOsSet->Basis, data.Basis);
  EXPECT_TRUE(data.MOsSet->OwnAtoms);
  EXPECT_TRUE(data.MOsSet->OwnBasis);
  EXPECT_EQ(data.Basis->Size(), 7);
  EXPECT_EQ(data.Atoms->Count(), 3);
}

TEST(GamessKind, LoaderRowsAreRegistered) {
  RegisterGamessLoaders();
  // Codes 1, 4 and 5 are the ones the dispatch test below reads through ReadFile.
  for (int code : {1, 4, 5}) EXPECT_NE(Loaders().Find(code), nullptr) << code;
}

// ---- saving -------------------------------------------------------------------------------------

// The restricted and the unrestricted load in one container: saved, loaded and saved again, the
// two streams are the same bytes.
TEST(GamessSaving, SaveLoadSaveGivesTheSameStream) {
  NEED_FIXTURES();
  TWorkMo work;
  for (const char* file : {"dvb_sp.out", "dvb_un_sp.out"}) {
    auto calc = LoadGamess(GamessFixture(file));
    ASSERT_TRUE(calc.Ok) << file;
    // AddWithTwin also takes the beta twin of an unrestricted unit, so the two loads make 1 + 2 =
    // 3 units.
    work.ListOfMoUnit()->AddWithTwin(std::move(calc.Unit));
  }
  ASSERT_EQ(work.ListOfMoUnit()->Count(), 3);
  auto first = work.GetInStream();
  TWorkMo back;
  back.GetFromStream(*first);
  ASSERT_EQ(back.ListOfMoUnit()->Count(), 3);
  // The third unit is the beta twin of the unrestricted load; 34 matches occB of dvb_un_sp.out.
  const TMoUnit& beta = *back.ListOfMoUnit()->Get(2);
  EXPECT_EQ(beta.KindActiveOrb(), 2);
  EXPECT_EQ(beta.MoList()->NumberOfBetaOccOrbitals, 34);
  EXPECT_EQ(back.ListOfMoUnit()->Get(0)->Basis()->Size(), 60);
  auto second = back.GetInStream();
  // Byte equality means nothing was lost or reordered in the round trip.
  EXPECT_EQ(first->Bytes(), second->Bytes());
}

// ---- number fields ------------------------------------------------------------------------------

// The quick reading of F11.6 coefficient fields gives exactly what from_chars gives, and takes
// nothing that is not such a field.
TEST(GamessNumbers, FixedFieldsReadExactly) {
  // A fixed seed makes the 20000 cases the same on every run.
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> u(-1, 1);
  char buf[64];
  for (int i = 0; i < 20000; ++i) {
    // Every fifth value is scaled up to three integer digits, the widest that still fits the
    // 11-character field, e.g. "-998.999999".
    const double x = u(rng) * (i % 5 == 0 ? 999.0 : 1.0);
    std::snprintf(buf, sizeof buf, "%11.6f", x);
    double scaled = 0, general = 0;
    ASSERT_TRUE(gamesstext::TryParseF11_6Scaled(buf, scaled)) << buf;
    const char* p = buf;
    while (*p == ' ') ++p;
    std::from_chars(p, buf + 11, general);
    // The quick parser returns the value times 1e6. Dividing back must equal from_chars exactly,
    // hence ASSERT_EQ and not a tolerance.
    ASSERT_EQ(scaled / 1e6, general) << buf;
    double viaText = 0;
    ASSERT_TRUE(gamesstext::TryParseNumber(buf, viaText));
    ASSERT_EQ(viaText, general) << buf;
  }
  double v = 0;
  // Rejected: a letter inside, a blank after the sign, a blank inside, a doubled sign, a digit
  // before a blank, a missing leading zero, an overflow field and an explicit plus sign.
  for (const char* bad : {"   0.17a489", "  - 0.17348", "   0.1734 9", " --0.173489", " 1 0.173489", "   .1734890",
                          "  -.1734890", "***********", "  +0.173489"})
    EXPECT_FALSE(gamesstext::TryParseF11_6Scaled(bad, v)) << bad;
  // Negative zero is accepted and keeps its sign bit.
  ASSERT_TRUE(gamesstext::TryParseF11_6Scaled("  -0.000000", v));
  EXPECT_TRUE(std::signbit(v / 1e6));
  // The general parser accepts a D exponent, an explicit plus sign, surrounding blanks and an
  // exponent that underflows.
  for (const char* text : {"1.5D-03", "-2.5E+02", "+7", "  12  ", "1e-400"}) {
    ASSERT_TRUE(gamesstext::TryParseNumber(text, v)) << text;
  }
  // The comma expression parses first, then yields v for the comparison.
  EXPECT_DOUBLE_EQ((gamesstext::TryParseNumber("1.5D-03", v), v), 1.5e-3);
  // It refuses empty or blank text, two points, a doubled sign, an overflowing exponent, nan and
  // inf, hex, a decimal comma and asterisks.
  for (const char* text : {"", "  ", "1.5.2", "--1", "1e400", "nan", "inf", "0x10", "1,5", "**********"})
    EXPECT_FALSE(gamesstext::TryParseNumber(text, v)) << text;
}

// ---- through the import dispatch ------------------------------------------------------------------

TEST(GamessReadFile, DispatchMakesTheTwinAndReportsFailures) {
  // One recorder serves every block below; each block clears it or relies on it still being empty.
  TMessageRecorder messages;
  TTempDir dir;
  {
    // The inserted "ALPHA SET" header makes the run unrestricted, so the dispatch must create and
    // link a beta twin.
    const std::string path = dir.Write("uhf.out", Replace(HandRhf(), "          ------------\n          EIGENVECTORS",
                                                          "  ----- ALPHA SET ----- \n\n          ------------\n"
                                                          "          EIGENVECTORS"));
    auto unit = TMoUnit::CreateEmpty();
    ASSERT_TRUE(ReadFile(*unit, path, nullptr, 1));
    EXPECT_EQ(unit->KindActiveOrb(), 1);
    ASSERT_TRUE(unit->OtherSpinMoUnit);
    EXPECT_EQ(unit->OtherSpinMoUnit->KindActiveOrb(), 2);
    EXPECT_EQ(unit->OtherSpinMoUnit->OtherSpinMoUnit, unit.get());
    // The twin is released from the unit's ownership first, so that both can be freed together.
    auto twin = unit->ReleaseOwnedTwin();
    TMoUnit::ClearAndFree(std::move(unit), std::move(twin));
  }
  EXPECT_TRUE(messages.texts.empty());
  {
    // no eigenvectors: the message of the import
    const std::string path = dir.Write("novec.out", Replace(HandRhf(), "    EIGENVECTORS", "    NO VECTORS"));
    auto unit = TMoUnit::CreateEmpty();
    EXPECT_FALSE(ReadFile(*unit, path, nullptr, 1));
    // The list was checked empty after the first block, so the single message belongs to this
    // load.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Error: Cannot read file '" + path + "'.\rNo molecular orbitals set was found.");
  }
  {
    // an energy that cannot be read
    messages.texts.clear();
    const std::string path = dir.Write("badenergy.out", Replace(HandRhf(), "  -20.2500", "  -20.2x00"));
    auto unit = TMoUnit::CreateEmpty();
    EXPECT_FALSE(ReadFile(*unit, path, nullptr, 1));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "Error: Cannot read file '" + path + "'\rError in line 49 or next\rcan not read energy");
  }
  {
    // the listings through their codes
    messages.texts.clear();
    auto unit = TMoUnit::CreateEmpty();
    // Codes 5 and 4 read other listing kinds through the same dispatch; neither raises a message.
    EXPECT_TRUE(ReadFile(*unit, GamessData("symm_type5.out"), nullptr, 5));
    EXPECT_EQ(unit->MoList()->Count(), 17);
    auto unit4 = TMoUnit::CreateEmpty();
    EXPECT_TRUE(ReadFile(*unit4, GamessData("symm_type4.out"), nullptr, 4));
    EXPECT_DOUBLE_EQ(unit4->MoList()->Get(4)->OccupationNum, 2.0);
    EXPECT_DOUBLE_EQ(unit4->MoList()->Get(5)->OccupationNum, 0.0);
    EXPECT_TRUE(messages.texts.empty());
  }
}

}  // namespace
