// The Gaussian reader over the real outputs of the shared fixtures, checked against the numbers
// the outputs print and against cclib (tools/gen_gaussian_refs.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "basis/overlap.h"
#include "core/textutil.h"
#include "gaussian_test_util.h"
#include "orbitals/spectra.h"

namespace {

using namespace zt;
using namespace zt_test_gaussian;

constexpr double kHartreeEV = 27.211386245988;
constexpr double kBohrA = 0.529177210818;

TEST(GaussianFixtures, DvbSpAtomsBasisOrbitalsAndEnergy) {
  ZT_NEED_FIXTURES();
  TMessageRecorder messages;
  auto calc = LoadGaussian(GaussianFixture("dvb_sp.out"));
  ASSERT_TRUE(calc->ok);
  EXPECT_TRUE(messages.texts.empty());
  TMoUnit& u = *calc->unit;
  const auto& refs = TGaussianRefs::Get();
  const std::string f = "dvb_sp.out";
  ASSERT_EQ(u.LstOfAtoms()->Count(), 20);
  EXPECT_EQ(u.Basis()->Size(), 60);
  ASSERT_EQ(u.MoList()->Count(), 60);
  EXPECT_EQ(u.SoftWareName, "Gaussian");
  EXPECT_EQ(u.GetAOsOrdering(), 2);
  EXPECT_FALSE(u.IsUHF);
  EXPECT_EQ(u.KindActiveOrb(), 0);

  // Energies: the printed eigenvalue (cclib's eV back to hartree) times our factor.
  const double cclibFactor = refs.Number("cclib", "hartree_to_ev");
  const std::vector<double> e = refs.Numbers(f, "moenergies0");
  for (int i = 0; i < 60; ++i) {
    const double printed = e[i] / cclibFactor;
    EXPECT_NEAR(u.MoList()->Get(i)->Energy, printed * kHartreeEV, 1e-9 * std::fabs(printed * kHartreeEV)) << i;
  }
  // Occupations 2 for orbitals 1-35.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(u.MoList()->Get(i)->OccupationNum, i < 35 ? 2.0 : 0.0) << i;
  EXPECT_EQ(u.MoList()->NumberOfAlphaOccOrbitals, 35);
  EXPECT_EQ(u.MoList()->NumberOfBetaOccOrbitals, 35);
  EXPECT_EQ(u.MoList()->TotalNumberOfElectrons, 70);
  EXPECT_EQ(u.MoList()->NumberOfBasisFunctions, 60);

  // Atoms: charges and the last orientation table in bohr; AO ranges 0-based.
  const std::vector<double> z = refs.Numbers(f, "atomnos");
  const std::vector<double> xyz = refs.Numbers(f, "coords_last");
  int next = 0;
  for (int a = 0; a < 20; ++a) {
    const TAtom& atom = *u.LstOfAtoms()->Get(a);
    EXPECT_EQ(atom.Number, a + 1);
    EXPECT_EQ(atom.Charge, static_cast<int>(z[a]));
    EXPECT_EQ(atom.Name, z[a] == 6 ? "C" : "H");
    EXPECT_NEAR(atom.X, xyz[3 * a] / kBohrA, 1e-9);
    EXPECT_NEAR(atom.Y, xyz[3 * a + 1] / kBohrA, 1e-9);
    EXPECT_NEAR(atom.Z, xyz[3 * a + 2] / kBohrA, 1e-9);
    EXPECT_EQ(atom.FirstPosInOccLst, next);
    EXPECT_EQ(atom.LastPosInOccLst, next + (z[a] == 6 ? 4 : 0));
    next = atom.LastPosInOccLst + 1;
  }
  EXPECT_EQ(next, 60);
  EXPECT_EQ(u.LstOfAtoms()->Get(0)->AOs.Get(2)->CustomName, "2PX");
  // MolEnergy: the last "SCF Done" value, hartree.
  EXPECT_NEAR(u.MolEnergy, -382.308266602, 1e-12);
  // Symmetry labels and coefficients as cclib reads them.
  const std::vector<std::string>& syms = refs.Texts(f, "mosyms0");
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(u.MoList()->Get(i)->Symmetry(), LowerCase(syms[i])) << i;
    const std::vector<double> c = refs.Numbers(f, "mocoeffs0_" + std::to_string(i));
    ASSERT_EQ(u.MoList()->Get(i)->Size(), 60);
    for (int k = 0; k < 60; ++k) EXPECT_EQ(u.MoList()->Get(i)->OccList[k], c[k]) << i << " " << k;
  }
}

// The basis built from the GFINPUT listing gives the overlap matrix the output prints, and the
// printed coefficients are orthonormal in it.
TEST(GaussianFixtures, DvbSpOverlapFromBasisAndOrthonormalOrbitals) {
  ZT_NEED_FIXTURES();
  TMessageRecorder messages;
  auto calc = LoadGaussian(GaussianFixture("dvb_sp.out"));
  ASSERT_TRUE(calc->ok);
  TMoUnit& u = *calc->unit;
  std::unique_ptr<TQMatrix> s = CalcOverlap(*u.Basis());
  ASSERT_EQ(s->Size(), 60);
  auto printed = TGaussianReader::ReadOneElectronIntegrals(GaussianFixture("dvb_sp.out"), "*** Overlap ***", 60);
  ASSERT_TRUE(printed);
  EXPECT_EQ(printed->AOsOrdering, 2);
  ASSERT_EQ(printed->FMatrix->Size(), 60);
  double worst = 0;
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 60; ++j) worst = std::max(worst, std::fabs((*s)(i, j) - (*printed->FMatrix)(i, j)));
  EXPECT_LT(worst, 1e-6);
  // C S C^T = I within the 5 printed decimals of the coefficients.
  worst = 0;
  for (int a = 0; a < 60; ++a)
    for (int b = 0; b < 60; ++b) {
      const TRealArray& ca = u.MoList()->Get(a)->OccList;
      const TRealArray& cb = u.MoList()->Get(b)->OccList;
      double sum = 0;
      for (int k = 0; k < 60; ++k)
        for (int l = 0; l < 60; ++l) sum += ca[k] * (*s)(k, l) * cb[l];
      worst = std::max(worst, std::fabs(sum - (a == b ? 1.0 : 0.0)));
    }
  EXPECT_LT(worst, 5e-4);
  // The pure flags of "(5D, 7F)".
  EXPECT_FALSE(u.Basis()->Is6D);
  EXPECT_FALSE(u.Basis()->Is10F);
}

TEST(GaussianFixtures, DvbUnrestrictedPairWithoutBasisListing) {
  ZT_NEED_FIXTURES();
  TMessageRecorder messages;
  auto calc = LoadGaussian(GaussianFixture("dvb_un_sp.log"));
  ASSERT_TRUE(calc->ok);
  EXPECT_TRUE(messages.texts.empty());
  TMoUnit& a = *calc->unit;
  ASSERT_TRUE(calc->beta);
  TMoUnit& b = *calc->beta;
  EXPECT_TRUE(a.IsUHF);
  EXPECT_EQ(a.KindActiveOrb(), 1);
  EXPECT_EQ(b.KindActiveOrb(), 2);
  EXPECT_EQ(a.OtherSpinMoUnit, &b);
  EXPECT_EQ(b.OtherSpinMoUnit, &a);
  EXPECT_EQ(a.MoList()->NumberOfAlphaOccOrbitals, 35);
  EXPECT_EQ(a.MoList()->NumberOfBetaOccOrbitals, 34);
  EXPECT_EQ(a.MoList()->TotalNumberOfElectrons, 69);
  EXPECT_TRUE(a.Basis()->IsEmpty());
  EXPECT_EQ(a.LstOfAtoms(), b.LstOfAtoms());
  EXPECT_EQ(a.Basis(), b.Basis());
  EXPECT_EQ(a.WorkExS(), b.WorkExS());
  ASSERT_EQ(a.LstOfAtoms()->Count(), 20);
  EXPECT_EQ(a.MoList()->NumberOfBasisFunctions, 60);
  const auto& refs = TGaussianRefs::Get();
  const std::string f = "dvb_un_sp.log";
  const double cclibFactor = refs.Number("cclib", "hartree_to_ev");
  for (int spin = 0; spin < 2; ++spin) {
    TMoUnit& u = spin == 0 ? a : b;
    ASSERT_EQ(u.MoList()->Count(), 60);
    const std::vector<double> e = refs.Numbers(f, "moenergies" + std::to_string(spin));
    for (int i = 0; i < 60; ++i) {
      EXPECT_NEAR(u.MoList()->Get(i)->Energy, e[i] / cclibFactor * kHartreeEV, 1e-9 * std::fabs(e[i])) << i;
      EXPECT_EQ(u.MoList()->Get(i)->OccupationNum, i < (spin == 0 ? 35 : 34) ? 1.0 : 0.0);
      const std::vector<double> c = refs.Numbers(f, "mocoeffs" + std::to_string(spin) + "_" + std::to_string(i));
      for (int k = 0; k < 60; ++k) ASSERT_EQ(u.MoList()->Get(i)->OccList[k], c[k]) << spin << " " << i << " " << k;
    }
  }
  // Printed with "nosym": the labels are the bare O / V marks.
  EXPECT_EQ(a.MoList()->Get(0)->Symmetry(), "?");
  // What needs the basis says so rather than failing: no overlap from an empty basis.
  EXPECT_FALSE(a.MOsSet()->CalcOverlapMatrix(true));
  EXPECT_DOUBLE_EQ(a.MolEnergy, -382.081392720);
}

// Outputs without MO coefficients: the calculation is refused with the reader's message; the
// states are read through the spectrum reader.
TEST(GaussianFixtures, TdAndCisOutputsHaveNoOrbitalsButStates) {
  ZT_NEED_FIXTURES();
  const auto& refs = TGaussianRefs::Get();
  const double evToCm = refs.Number("cclib", "ev_to_wavenumber");
  struct TCase {
    const char* file;
    int states;
  };
  for (const TCase& c : {TCase{"dvb_td.out", 5}, TCase{"water_cis.log", 10}}) {
    SCOPED_TRACE(c.file);
    {
      TMessageRecorder messages;
      auto calc = LoadGaussian(GaussianFixture(c.file));
      EXPECT_FALSE(calc->ok);
      ASSERT_EQ(messages.texts.size(), 1u);
      EXPECT_EQ(messages.texts[0], "Cannot read file '" + GaussianFixture(c.file) + "'.\r" + gaussian_text::MosNotFoundText());
      EXPECT_EQ(messages.captions[0], "Error");
    }
    int lineNum = 0;
    auto spectrum = TGaussianReader::ReadCISSpectrum(GaussianFixture(c.file), lineNum);
    ASSERT_TRUE(spectrum);
    EXPECT_GT(lineNum, 0);
    EXPECT_EQ(spectrum->AmplitudeNorm, 0.5);
    const TExcitedStates& states = *spectrum->ExcitedStates();
    ASSERT_EQ(states.Count(), c.states);
    const std::vector<double> e = refs.Numbers(c.file, "etenergies");
    const std::vector<double> osc = refs.Numbers(c.file, "etoscs");
    const std::vector<std::string>& syms = refs.Texts(c.file, "etsyms");
    const std::vector<double> secs = refs.Numbers(c.file, "etsecs_counts");
    for (int i = 0; i < c.states; ++i) {
      const TExcitedState& st = *states.Get(i);
      EXPECT_EQ(st.Number, i + 1);
      EXPECT_NEAR(st.Energy(), e[i] / evToCm, 1e-9);
      EXPECT_EQ(st.OscillForce, osc[i]);
      EXPECT_EQ(st.SpinSymm() + "-" + st.Symm(), syms[i]);
      EXPECT_TRUE(st.SpinSymm() == "Singlet" || st.SpinSymm() == "Triplet");
      ASSERT_EQ(st.ExAmplitudesVectors()->Count(), 1);
      const TExAmplitudesVector& v = *st.ExAmplitudesVectors()->Get(0);
      EXPECT_EQ(v.Title, "XX");
      EXPECT_EQ(v.CommonExLevel, 1);
      int excitations = 0;
      for (int k = 0; k < v.Count(); ++k) {
        EXPECT_GT(std::fabs(v.Get(k)->Coef), 0.001);
        EXPECT_EQ(v.Get(k)->FromOrbs->Get(0)->Spin, 0);
        if (k > 0) {
          EXPECT_GE(std::fabs(v.Get(k - 1)->Coef), std::fabs(v.Get(k)->Coef));
        }
        // cclib keeps the excitations (from an occupied orbital) and drops the de-excitations.
        if (v.Get(k)->FromOrbs->Get(0)->MoNum < v.Get(k)->ToOrbs->Get(0)->MoNum) ++excitations;
      }
      EXPECT_EQ(excitations, static_cast<int>(secs[i])) << i;
    }
  }
  // water: state 1 is "5 -> 6  0.70711"; dvb state 1 has "35 <- 36  0.03731" read as 36 -> 35.
  int lineNum = 0;
  auto water = TGaussianReader::ReadCISSpectrum(GaussianFixture("water_cis.log"), lineNum);
  const TExAmplitude& w = *water->ExcitedStates()->Get(0)->ExAmplitudesVectors()->Get(0)->Get(0);
  EXPECT_EQ(w.FromOrbs->Get(0)->MoNum, 5);
  EXPECT_EQ(w.ToOrbs->Get(0)->MoNum, 6);
  EXPECT_EQ(w.Coef, 0.70711);
  EXPECT_EQ(water->ExcitedStates()->Get(0)->Symm(), "B1");
  auto dvb = TGaussianReader::ReadCISSpectrum(GaussianFixture("dvb_td.out"), lineNum);
  const TExAmplitudesVector& v1 = *dvb->ExcitedStates()->Get(0)->ExAmplitudesVectors()->Get(0);
  bool found = false;
  for (int k = 0; k < v1.Count(); ++k)
    if (v1.Get(k)->Coef == 0.03731) {
      found = true;
      EXPECT_EQ(v1.Get(k)->FromOrbs->Get(0)->MoNum, 36);
      EXPECT_EQ(v1.Get(k)->ToOrbs->Get(0)->MoNum, 35);
    }
  EXPECT_TRUE(found);
  EXPECT_NEAR(dvb->RefEnergy, -382.308266602 * kHartreeEV, 1e-9);
}

TEST(GaussianFixtures, EomSpectrumFromRightEigenvectors) {
  ZT_NEED_FIXTURES();
  const std::string path = GaussianFixture("dvb_eomccsd.log");
  auto spectrum = TGaussianReader::ReadEOMSpectrum(path);
  ASSERT_TRUE(spectrum);
  EXPECT_EQ(spectrum->AmplitudeNorm, 1.0);
  // The correlated reference: the last CCSD energy (the last "converged" line is the Lambda step).
  EXPECT_NE(spectrum->RefEnergy, 0.0);
  EXPECT_NEAR(spectrum->RefEnergy, -380.50037233 * kHartreeEV, 1e-9);
  // The wavelengths and f of the state lines of the EOM block, read here independently.
  std::vector<double> nm, f;
  std::vector<std::string> labels;
  bool inEom = false;
  for (const std::string& line : ReadTextFileLines(path)) {
    if (line.find("EOM-CCSD transition properties") != std::string::npos) inEom = true;
    if (!inEom || line.find(" Excited State ") != 0) continue;
    const size_t n = line.find(" nm");
    size_t b = n;
    while (b > 0 && line[b - 1] != ' ') --b;
    nm.push_back(std::stod(line.substr(b, n - b)));
    f.push_back(std::stod(line.substr(line.find("f=") + 2)));
    labels.push_back(GetToken(line, 4));
  }
  const TExcitedStates& states = *spectrum->ExcitedStates();
  ASSERT_EQ(states.Count(), 10);
  ASSERT_EQ(nm.size(), 10u);
  const auto& refs = TGaussianRefs::Get();
  const std::vector<double> cm = refs.Numbers("dvb_eomccsd.log", "etenergies");
  const double evToCm = refs.Number("cclib", "ev_to_wavenumber");
  for (int i = 0; i < 10; ++i) {
    const TExcitedState& st = *states.Get(i);
    EXPECT_DOUBLE_EQ(st.Energy(), 1239.848738 / nm[i]);
    // The printed eV (cclib's numbers: the last ten of the file) agree to the printed precision.
    EXPECT_NEAR(st.Energy(), cm[cm.size() - 10 + i] / evToCm, 2e-3);
    EXPECT_EQ(st.OscillForce, f[i]);
    EXPECT_EQ(st.SpinSymm() + "-" + st.Symm(), labels[i]);
    const TExAmplitudesVectors& vs = *st.ExAmplitudesVectors();
    ASSERT_GE(vs.Count(), 2) << i;
    EXPECT_EQ(vs.Get(0)->Title, "AA");
    EXPECT_EQ(vs.Get(1)->Title, "BB");
    EXPECT_EQ(vs.Get(0)->Get(0)->FromOrbs->Get(0)->Spin, 1);
    EXPECT_EQ(vs.Get(1)->Get(0)->FromOrbs->Get(0)->Spin, 2);
  }
  // State 1: five right-eigenvector amplitudes per spin, sorted; 0.564898 first (not the left 0.547451).
  const TExAmplitudesVector& aa = *states.Get(0)->ExAmplitudesVectors()->Get(0);
  ASSERT_EQ(aa.Count(), 5);
  EXPECT_EQ(aa.Get(0)->Coef, 0.564898);
  EXPECT_EQ(aa.Get(0)->FromOrbs->Get(0)->MoNum, 35);
  EXPECT_EQ(aa.Get(0)->ToOrbs->Get(0)->MoNum, 36);
  // State 8 also has alpha-beta doubles (right eigenvector only).
  const TExAmplitudesVectors& v8 = *states.Get(7)->ExAmplitudesVectors();
  ASSERT_EQ(v8.Count(), 3);
  EXPECT_EQ(v8.Get(2)->Title, "ABAB");
  EXPECT_EQ(v8.Get(2)->CommonExLevel, 2);
  ASSERT_EQ(v8.Get(2)->Count(), 4);
  EXPECT_EQ(v8.Get(2)->Get(0)->FromOrbs->Count(), 2);
  EXPECT_EQ(v8.Get(2)->Get(0)->FromOrbs->Get(1)->Spin, 2);
  EXPECT_EQ(v8.Get(0)->Count(), 4);
  for (int i = 0; i < states.Count(); ++i) {
    const TExAmplitudesVectors& vs = *states.Get(i)->ExAmplitudesVectors();
    ASSERT_LE(vs.Count(), 3);
    if (vs.Count() == 3) {
      EXPECT_EQ(vs.Get(2)->Title, "ABAB");
    }
  }
  // Real oscillator strengths: a Gaussian band shape.
  EXPECT_EQ(spectrum->SpectrShape->ShapeType, TSpectrShape::stGauss);
}


TEST(GaussianFixtures, EcpTableAndPureFlagsOfMoOCl4) {
  ZT_NEED_FIXTURES();
  const std::string path = GaussianFixture("Mo4OCl4-sp.log");
  auto ecp = TGaussianReader::ReadPseudoPetential(path, nullptr);
  ASSERT_TRUE(ecp);
  const TRLPseudoPetentials& list = *ecp->RLPseudoPetentials;
  // One potential per centre row (the "Centers:" lines above the rows are no centres).
  ASSERT_EQ(list.Count(), 6);
  const int z[] = {42, 8, 17, 17, 17, 17};
  const int core[] = {28, 0, 10, 10, 10, 10};
  const int parts[] = {4, 0, 3, 3, 3, 3};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(list.Get(i)->ElementZ, z[i]);
    EXPECT_EQ(list.Get(i)->NumberOfCoreElectrons, core[i]) << i;
    EXPECT_EQ(list.Get(i)->RLItems->Count(), parts[i]) << i;
  }
  const TRLItem& local = *list.Get(0)->RLItems->Get(0);
  EXPECT_TRUE(local.IsLocal);
  EXPECT_EQ(local.ShellType, 3);  // "F and up"
  ASSERT_EQ(local.PseudoItems->Count(), 5);
  EXPECT_EQ(local.PseudoItems->Get(0)->RPowerAREP, 0);
  EXPECT_EQ(local.PseudoItems->Get(0)->ExpAREP, 537.9667807);
  EXPECT_EQ(local.PseudoItems->Get(0)->CoefAREP, -0.04694920);
  EXPECT_EQ(local.PseudoItems->Get(4)->RPowerAREP, 2);
  EXPECT_FALSE(list.Get(0)->RLItems->Get(1)->IsLocal);
  EXPECT_EQ(list.Get(0)->RLItems->Get(1)->ShellType, 0);  // "S - F"
  EXPECT_EQ(list.Get(2)->RLItems->Get(0)->ShellType, 2);  // "D and up"
  EXPECT_TRUE(list.Get(2)->RLItems->Get(0)->IsLocal);

  // Printed back as Gaussian input, every term of the table comes out with its numbers.
  const std::vector<std::string> printed = list.PrintAsGaussian();
  std::vector<std::string> terms;
  for (const std::string& line : ReadTextFileLines(path)) {
    if (line.size() > 60 && IsEmptyStr(line.substr(0, 50)) && CountTokens(line) == 4) terms.push_back(line);
  }
  // The table's terms of Mo (14) and of the first Cl (16): Gaussian prints one block per element.
  ASSERT_GE(terms.size(), 30u);
  int matched = 0;
  for (size_t t = 0; t < 30; ++t) {
    const double e = ParseFloat(GetToken(terms[t], 2));
    const double c = ParseFloat(GetToken(terms[t], 3));
    for (const std::string& p : printed)
      if (CountTokens(p) == 3 && GetToken(p, 1) == GetToken(terms[t], 1) && std::fabs(ParseFloat(GetToken(p, 2)) - e) < 1e-9 &&
          std::fabs(ParseFloat(GetToken(p, 3)) - c) < 1e-9) {
        ++matched;
        break;
      }
  }
  EXPECT_EQ(matched, 30);
  EXPECT_NE(std::find(printed.begin(), printed.end(), "Mo-ECP     3     28"), printed.end());
  EXPECT_NE(std::find(printed.begin(), printed.end(), "Cl-ECP     2     10"), printed.end());

  // The calculation: pure shells from "General basis read from cards:  (5D, 7F)"; the basis
  // fits the 43 coefficients and its overlap is the printed one.
  TMessageRecorder messages;
  auto calc = LoadGaussian(path);
  ASSERT_TRUE(calc->ok);
  EXPECT_TRUE(messages.texts.empty());
  TMoUnit& u = *calc->unit;
  EXPECT_FALSE(u.Basis()->Is6D);
  EXPECT_FALSE(u.Basis()->Is10F);
  EXPECT_EQ(u.Basis()->Size(), static_cast<int>(TGaussianRefs::Get().Number("Mo4OCl4-sp.log", "nbasis")));
  ASSERT_EQ(u.MoList()->Count(), 43);
  std::unique_ptr<TQMatrix> s = CalcOverlap(*u.Basis());
  auto overlap = TGaussianReader::ReadOneElectronIntegrals(path, "*** Overlap ***", 43);
  ASSERT_TRUE(overlap);
  double worst = 0;
  for (int i = 0; i < 43; ++i)
    for (int j = 0; j < 43; ++j) worst = std::max(worst, std::fabs((*s)(i, j) - (*overlap->FMatrix)(i, j)));
  EXPECT_LT(worst, 1e-6);
  EXPECT_EQ(u.MoList()->NumberOfAlphaOccOrbitals, 26);
}

// Pure d, f and g shells (aug-cc-pVQZ): the expanded basis follows the AO order of the listing.
TEST(GaussianFixtures, PureHighShellsOfTheCarbonAtom) {
  ZT_NEED_FIXTURES();
  const std::string path = GaussianFixture("C_bigbasis.out");
  TMessageRecorder messages;
  auto calc = LoadGaussian(path);
  ASSERT_TRUE(calc->ok);
  EXPECT_TRUE(messages.texts.empty());
  TMoUnit& u = *calc->unit;
  ASSERT_EQ(u.Basis()->Size(), 80);
  ASSERT_EQ(u.MoList()->Count(), 80);
  for (int i = 0; i < 80; ++i) EXPECT_EQ(u.Basis()->Get(i)->m, u.LstOfAtoms()->GetAO(i)->Symmetry) << i;
  std::unique_ptr<TQMatrix> s = CalcOverlap(*u.Basis());
  auto overlap = TGaussianReader::ReadOneElectronIntegrals(path, "*** Overlap ***", 80);
  ASSERT_TRUE(overlap);
  double worst = 0;
  for (int i = 0; i < 80; ++i)
    for (int j = 0; j < 80; ++j) worst = std::max(worst, std::fabs((*s)(i, j) - (*overlap->FMatrix)(i, j)));
  EXPECT_LT(worst, 1e-6);
}

// The shell-by-shell listing (GFPRINT) of an output without orbitals: the atoms come from the
// orientation tables, the coordinates from the shell lines (bohr).
TEST(GaussianFixtures, ShellByShellListing) {
  ZT_NEED_FIXTURES();
  TAtoms atoms;
  int lineNum = 0;
  auto basis = TGaussianReader::ReadBasis(GaussianFixture("dvb_sp_basis_b_gfprint.log"), atoms, lineNum);
  ASSERT_EQ(atoms.Count(), 20);
  ASSERT_EQ(basis->Size(), 60);
  EXPECT_NEAR(atoms.Get(0)->X, 0.509245180608, 1e-12);
  EXPECT_NEAR(atoms.Get(0)->Y, -2.664678875191, 1e-12);
  EXPECT_EQ(atoms.Get(0)->Charge, 6);
  // The same molecule and basis as dvb_sp.out, printed by an older version in an orientation
  // with y reversed: the same overlap matrix up to the signs of the y components.
  std::unique_ptr<TQMatrix> s = CalcOverlap(*basis);
  auto overlap = TGaussianReader::ReadOneElectronIntegrals(GaussianFixture("dvb_sp.out"), "*** Overlap ***", 60);
  double worst = 0;
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 60; ++j)
      worst = std::max(worst, std::fabs(std::fabs((*s)(i, j)) - std::fabs((*overlap->FMatrix)(i, j))));
  EXPECT_LT(worst, 2e-4);  // the two runs' geometries differ in the last printed digits
  // The contractions equal those of the general-input listing.
  auto calc = LoadGaussian(GaussianFixture("dvb_sp.out"));
  ASSERT_TRUE(calc->ok);
  for (int i = 0; i < 60; ++i) {
    const TBasisFunction& a = *basis->Get(i);
    const TBasisFunction& b = *calc->unit->Basis()->Get(i);
    EXPECT_EQ(a.m, b.m);
    EXPECT_EQ(a.ContractedGaussFunctionTerm->Alphas(), b.ContractedGaussFunctionTerm->Alphas());
    const std::vector<double> ca = a.ContractedGaussFunctionTerm->Coefs(), cb = b.ContractedGaussFunctionTerm->Coefs();
    ASSERT_EQ(ca.size(), cb.size());
    for (size_t k = 0; k < ca.size(); ++k) EXPECT_NEAR(ca[k], cb[k], 1e-12 * std::fabs(cb[k]));
  }
}

TEST(GaussianFixtures, CheckpointVectorsOntoTheCalculation) {
  ZT_NEED_FIXTURES();
  TMessageRecorder messages;
  auto calc = LoadGaussian(GaussianFixture("dvb_sp.out"));
  ASSERT_TRUE(calc->ok);
  TMoUnit& u = *calc->unit;
  for (const char* name : {"dvb_sp.fchk", "dvb_td.fchk"}) {
    SCOPED_TRACE(name);
    auto set = TGaussianReader::LoadFromGaussianFormatCheckFile(GaussianFixture(name), 60, *u.LstOfAtoms(), u.Basis(),
                                                                u.GetAOsOrdering());
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->IsUHF);
    EXPECT_TRUE(set->OwnAtoms);
    EXPECT_NE(set->Atoms, u.LstOfAtoms());
    EXPECT_EQ(set->Basis, u.Basis());
    EXPECT_EQ(set->Name, std::string("Orbitals from ") + name);
    ASSERT_EQ(set->FAlphaOrbitals->Count(), 60);
    double worst = 0;
    for (int i = 0; i < 60; ++i) {
      const TCustomOrbital& c = *set->FAlphaOrbitals->Get(i);
      const TCustomOrbital& o = *u.MoList()->Get(i);
      ASSERT_EQ(c.Size(), 60);
      for (int k = 0; k < 60; ++k) worst = std::max(worst, std::fabs(c.OccList[k] - o.OccList[k]));
      EXPECT_NEAR(c.Energy, o.Energy, 1e-5 * kHartreeEV);
      EXPECT_EQ(c.OccupationNum, i < 35 ? 2.0 : 0.0);
    }
    EXPECT_LT(worst, 1e-5);
  }
  // The unrestricted checkpoint onto the same atoms: alpha and beta vectors.
  auto un = TGaussianReader::LoadFromGaussianFormatCheckFile(GaussianFixture("dvb_un_sp.fchk"), 60, *u.LstOfAtoms(),
                                                             u.Basis(), 2);
  ASSERT_TRUE(un);
  EXPECT_TRUE(un->IsUHF);
  EXPECT_EQ(un->FBetaOrbitals->Count(), 60);
  EXPECT_EQ(un->FBetaOrbitals->Get(33)->OccupationNum, 1.0);
  EXPECT_EQ(un->FBetaOrbitals->Get(34)->OccupationNum, 0.0);
  EXPECT_EQ(un->FAlphaOrbitals->Get(34)->OccupationNum, 1.0);
}

TEST(GaussianFixtures, CutOrInconsistentCheckpointIsRefused) {
  ZT_NEED_FIXTURES();
  auto calc = LoadGaussian(GaussianFixture("dvb_sp.out"));
  ASSERT_TRUE(calc->ok);
  TMoUnit& u = *calc->unit;
  const double before = u.MoList()->Get(10)->OccList[7];
  const int atomsBefore = u.LstOfAtoms()->Count();
  TTempDir dir("zt_gauss_fchk");
  std::string text;
  for (const std::string& line : ReadTextFileLines(GaussianFixture("dvb_sp.fchk"))) text += line + "\n";
  const size_t at = text.find("Alpha MO coefficients");
  const std::string cut = dir.Write("cut.fchk", text.substr(0, at + 20000));
  std::string wrongCount = text;
  wrongCount.replace(wrongCount.find("Number of basis functions                  I               60"), 61,
                     "Number of basis functions                  I               59");
  const std::string wrong = dir.Write("wrong.fchk", wrongCount);
  std::string wrongArray = text;
  wrongArray.replace(wrongArray.find("R   N=        3600"), 18, "R   N=        3595");
  const std::string array = dir.Write("array.fchk", wrongArray);
  // O2 in another basis: 60 functions too, but on other atoms.
  for (const std::string& path : {cut, wrong, array}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(TGaussianReader::LoadFromGaussianFormatCheckFile(path, 60, *u.LstOfAtoms(), u.Basis(), 2),
                 EGaussianReadError);
  }
  EXPECT_EQ(u.MoList()->Get(10)->OccList[7], before);
  EXPECT_EQ(u.LstOfAtoms()->Count(), atomsBefore);
  // A checkpoint of another molecule (70 cartesian functions of O2) does not fit dvb's 60.
  EXPECT_THROW(TGaussianReader::LoadFromGaussianFormatCheckFile(GaussianFixture("o2_cc_pvtz_cart.fchk"), 60,
                                                                *u.LstOfAtoms(), u.Basis(), 2),
               EGaussianReadError);
}

// Natural orbitals of a "#P" output: the basis size comes from the basis-functions line.
TEST(GaussianFixtures, NaturalOrbitals) {
  ZT_NEED_FIXTURES();
  TMessageRecorder messages;
  auto calc = LoadGaussian(GaussianFixture("dvb_sp.out"));
  ASSERT_TRUE(calc->ok);
  TMoUnit& u = *calc->unit;
  auto nos = TGaussianReader::ReadNOs(GaussianFixture("dvb_sp_no.out"), u.MoList()->NumberOfBasisFunctions,
                                      *u.LstOfAtoms(), u.Basis(), u.GetAOsOrdering());
  ASSERT_TRUE(nos);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_FALSE(nos->IsUHF);
  EXPECT_EQ(nos->Name, "dvb_sp_no.out - Natural orbitals");
  ASSERT_EQ(nos->FAlphaOrbitals->Count(), 60);
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(nos->FAlphaOrbitals->Get(i)->Size(), 60);
    EXPECT_EQ(nos->FAlphaOrbitals->Get(i)->OccupationNum, i < 35 ? 2.0 : 0.0) << i;
  }
  EXPECT_EQ(nos->FAlphaOrbitals->Get(0)->OccList[0], 0.43320);
  EXPECT_EQ(nos->FAlphaOrbitals->Get(0)->GetTextIfHave(), "NO#1");
  // The MO reader onto a pure copy of the atoms, as the natural-orbital reader works.
  auto mos = TGaussianReader::ReadMOs(GaussianFixture("dvb_sp.out"), 60, *u.LstOfAtoms(), u.Basis(), 2);
  ASSERT_TRUE(mos);
  EXPECT_TRUE(mos->OwnAtoms);
  EXPECT_NE(mos->Atoms, u.LstOfAtoms());
  EXPECT_EQ(mos->Atoms->TotalAOCount(), 60);
  EXPECT_EQ(mos->Basis, nullptr);
  EXPECT_EQ(mos->FAlphaOrbitals->Count(), 60);
  // water: the occupations cclib reads.
  int lineNum = 0;
  TAtoms none;
  auto water = TGaussianReader::ReadNOs(GaussianFixture("water_cis.log"), &none, nullptr, lineNum);
  ASSERT_TRUE(water);
  const std::vector<double> occ = TGaussianRefs::Get().Numbers("water_cis.log", "nooccnos");
  ASSERT_EQ(water->FAlphaOrbitals->Count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(water->FAlphaOrbitals->Get(i)->OccupationNum, occ[i]);
  // An output without natural orbitals says so.
  EXPECT_FALSE(TGaussianReader::ReadNOs(GaussianFixture("dvb_td.out"), &none, nullptr, lineNum));
  ASSERT_FALSE(messages.texts.empty());
  EXPECT_EQ(messages.texts.back(), "No natural orbitals set was found.");
}

// EOM output loaded as a calculation.  It prints only orbitals 31 to 40 (the default population
// print): they keep their printed numbers, so that the occupations (35 doubly occupied) and the
// excitation amplitudes refer to the right orbitals.
TEST(GaussianFixtures, EomOutputAsCalculationWithPartialOrbitalListing) {
  ZT_NEED_FIXTURES();
  TMessageRecorder messages;
  auto calc = LoadGaussian(GaussianFixture("dvb_eomccsd.log"));
  ASSERT_TRUE(calc->ok);
  EXPECT_TRUE(messages.texts.empty());
  TMoUnit& u = *calc->unit;
  ASSERT_EQ(u.MoList()->Count(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(u.MoList()->Get(i)->OrbitalID, 31 + i);
    EXPECT_EQ(u.MoList()->Get(i)->OccupationNum, i < 5 ? 2.0 : 0.0) << i;
  }
  EXPECT_EQ(u.HOMO(), u.MoList()->Get(4));
  ASSERT_EQ(u.WorkExS()->CalculatedSpectrs->Count(), 2);
  EXPECT_NE(dynamic_cast<TCISCalculatedSpectr*>(u.WorkExS()->CalculatedSpectrs->Get(0)), nullptr);
  auto* eom = dynamic_cast<TEOMCalculatedSpectr*>(u.WorkExS()->CalculatedSpectrs->Get(1));
  ASSERT_NE(eom, nullptr);
  // State 1's leading amplitude 35 -> 36 finds its orbitals by number.
  const TExAmplitude& a = *eom->ExcitedStates()->Get(0)->ExAmplitudesVectors()->Get(0)->Get(0);
  EXPECT_EQ(a.FromOrbs->Get(0)->GetParentMO(u.MOsSet()), u.MoList()->Get(4));
  EXPECT_EQ(a.ToOrbs->Get(0)->GetParentMO(u.MOsSet()), u.MoList()->Get(5));
}

// A damaged line among the amplitudes of a CIS state ends the listing as its end does.  The
// states read before it stay, and the load says where the listing stopped: with the states it
// lost when more follow, or with the amplitudes lost when the line stands in the last state.
// (dvb_eomccsd.log: 80 CIS states before the EOM-CCSD ones, each damaged copy loses one line's
// orbital number to letters.)
TEST(GaussianFixtures, ADamagedAmplitudeLineSaysWhereTheStatesStop) {
  ZT_NEED_FIXTURES();
  std::ifstream in(GaussianFixture("dvb_eomccsd.log"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct TCase {
    const char* what;
    const char* state;      // the state line the damaged amplitude follows
    const char* amplitude;  // the amplitude line damaged (its orbital number made letters)
    int states;             // CIS states loaded
    int amplitudesOfLast;   // amplitudes of the last state loaded (-1: not looked at)
    const char* said;       // the warning; {line} the damaged line's number
  };
  const TCase cases[] = {
      {"state 37 of 80", " Excited State  37:", "\n      34", 37, -1,
       "The listing of excited states ended in line {line}: 37 of the 80 excited states the run asks for were read."},
      {"state 1 of 80", " Excited State   1:", "\n      32", 1, -1,
       "The listing of excited states ended in line {line}: 1 of the 80 excited states the run asks for was read."},
      {"the last state", " Excited State  80:", "\n      30 -> 38", 80, 5,
       "The amplitudes of excited state 80 stop early, in line {line}, which cannot be read: the ones after it were "
       "not read."},
  };
  TTempDir dir("zt_gauss_states");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t state = text.find(c.state);
    ASSERT_NE(state, std::string::npos);
    const size_t at = text.find(c.amplitude, state) + 1;
    ASSERT_GT(at, state);
    std::string damaged = text;
    size_t p = at;
    while (damaged[p] == ' ') ++p;
    while (damaged[p] >= '0' && damaged[p] <= '9') damaged[p++] = 'x';
    const int line = 1 + static_cast<int>(std::count(damaged.begin(), damaged.begin() + static_cast<long>(at), '\n'));
    TMessageRecorder messages;
    auto calc = LoadGaussian(dir.Write("damaged.log", damaged));
    ASSERT_TRUE(calc->ok);
    const auto& spectra = *calc->unit->WorkExS()->CalculatedSpectrs;
    ASSERT_EQ(spectra.Count(), 2);
    const auto* cis = dynamic_cast<TCISCalculatedSpectr*>(spectra.Get(0));
    ASSERT_NE(cis, nullptr);
    EXPECT_EQ(cis->ExcitedStates()->Count(), c.states);
    if (c.amplitudesOfLast >= 0)
      EXPECT_EQ(cis->ExcitedStates()->Get(c.states - 1)->ExAmplitudesVectors()->Get(0)->Count(), c.amplitudesOfLast);
    EXPECT_EQ(spectra.Get(1)->ExcitedStates()->Count(), 10);  // the EOM-CCSD states are whole
    std::string said = c.said;
    said.replace(said.find("{line}"), 6, std::to_string(line));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], said);
    EXPECT_EQ(messages.captions[0], "Warning");
  }
}

}  // namespace
