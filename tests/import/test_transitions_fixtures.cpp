// Transition analysis of real excited states: transition dipoles and oscillator strengths
// recomputed from the amplitudes and our dipole integrals against the numbers the programs
// printed, and natural transition orbitals (orthonormal holes and particles, weights summing to
// 1, the dipole of the NTO pairs equal to the one of the amplitudes).
//
// What the printed amplitudes allow: a CIS state printed in full (GAMESS) gives its printed
// dipole to the printed digits.  Programs print only amplitudes above a threshold (NWChem 0.05,
// Gaussian 0.01 with iop(9/40=2)), and TDDFT (RPA) states need their de-excitation (Y) part,
// printed only in part or not at all; the many small amplitudes left out add up coherently, so a
// dipole recomputed from the printed ones deviates by several per cent (TDA, small basis) to tens
// of per cent (RPA).  The tests list every state's deviation and hold each output to the bound its
// printing allows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basis/dipole.h"
#include "basis/overlap.h"
#include "import/gaussian.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"
#include "orbitals/ntos.h"
#include "orbitals/spectra.h"
#include "orbitals/transitions.h"

namespace zt {
namespace {

std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }

std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> t;
  std::string s;
  while (in >> s) t.push_back(s);
  return t;
}

struct TLoaded {
  std::unique_ptr<TMoUnit> unit, beta;
  ~TLoaded() { TMoUnit::ClearAndFree(std::move(unit), std::move(beta)); }
};

std::unique_ptr<TLoaded> Load(const std::string& path, int fileType) {
  auto l = std::make_unique<TLoaded>();
  l->unit = TMoUnit::CreateEmpty();
  if (!ReadFile(*l->unit, path, nullptr, fileType)) {
    ADD_FAILURE() << "cannot read " << path;
    l->unit.reset();
    return l;
  }
  l->beta = l->unit->ReleaseOwnedTwin();
  return l;
}

double Norm(const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// <a|S|b>
double SProduct(const TRealArray& a, const TRealArray& b, const TQMatrix& s) {
  double sum = 0;
  for (int i = 0; i < s.Size(); ++i)
    for (int j = 0; j < s.Size(); ++j) sum += a[static_cast<size_t>(i)] * s.GetItem(i, j) * b[static_cast<size_t>(j)];
  return sum;
}

// GAMESS "SUMMARY OF TDDFT RESULTS": per state the transition dipole x, y, z and f.
struct TGamessState {
  std::array<double, 3> mu;
  double f;
};
std::vector<TGamessState> GamessSummary(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<TGamessState> r;
  bool on = false;
  while (std::getline(in, line)) {
    if (line.find("SUMMARY OF TDDFT RESULTS") != std::string::npos) {
      on = true;
      continue;
    }
    if (!on) continue;
    const std::vector<std::string> t = Tokens(line);
    if (t.size() == 8 && t[0] != "0") {
      r.push_back({{std::stod(t[4]), std::stod(t[5]), std::stod(t[6])}, std::stod(t[7])});
    } else if (!r.empty() && t.empty()) {
      break;
    }
  }
  return r;
}


// Gaussian's "Ground to excited state transition electric dipole moments (Au)" table.
std::vector<TGamessState> GaussianDipoles(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<TGamessState> r;
  bool on = false;
  while (std::getline(in, line)) {
    if (line.find("Ground to excited state transition electric dipole moments") != std::string::npos) {
      on = true;
      std::getline(in, line);
      continue;
    }
    if (!on) continue;
    const std::vector<std::string> t = Tokens(line);
    if (t.size() != 6) break;
    r.push_back({{std::stod(t[1]), std::stod(t[2]), std::stod(t[3])}, std::stod(t[5])});
  }
  return r;
}

// Deviation of a recomputed from a printed dipole, relative to the printed magnitude (signs of
// states are arbitrary).
double DipoleDeviation(const std::array<double, 3>& mu, const std::array<double, 3>& printed) {
  double plus = 0, minus = 0;
  for (int k = 0; k < 3; ++k) {
    plus += (mu[k] - printed[k]) * (mu[k] - printed[k]);
    minus += (mu[k] + printed[k]) * (mu[k] + printed[k]);
  }
  return std::sqrt(std::min(plus, minus)) / std::max(Norm(printed), 1e-12);
}

// NTOs of every state: holes and particles orthonormal in S, weights summing to the state's
// normalised sum of squared excitation amplitudes, the dipole of the pairs equal to that of the
// excitation amplitudes.  Returns the largest deviation of a weight sum from 1.
double CheckNTOs(TCalculatedSpectr& sp, const TMOsSet& set, const TQMatrix& s, const TDipoleInts& d, const char* tag) {
  double worstSum = 0;
  for (int k = 0; k < sp.CountPeaks(); ++k) {
    TExcitedState* st = sp.ExcitedStates()->Get(k);
    TNTOs* ntos = st->WaveFunction->CalcNTOs(set, sp.AmplitudeNorm);
    if (!ntos) {
      ADD_FAILURE() << tag << " state " << k + 1 << ": no NTOs";
      continue;
    }
    const int n = ntos->NTOPairs->Count();
    double sum = 0;
    for (int a = 0; a < n; ++a) {
      const TNTOPair* p = ntos->NTOPairs->Get(a);
      sum += p->Amplitude;
      for (int b = a; b < n && b < a + 4; ++b) {
        const TNTOPair* q = ntos->NTOPairs->Get(b);
        EXPECT_NEAR(SProduct(p->FromOrb->OccList, q->FromOrb->OccList, s), a == b ? 1.0 : 0.0, 1e-4) << tag << k;
        EXPECT_NEAR(SProduct(p->ToOrb->OccList, q->ToOrb->OccList, s), a == b ? 1.0 : 0.0, 1e-4) << tag << k;
      }
    }
    const bool closed = !set.IsUHF && !set.IsROHF();
    const auto fromPairs = NTOTransitionDipole(*ntos, d, closed, IsTripletLabel(st->SpinSymm()));
    const auto fromAmplitudes = st->WaveFunction->CalcTransDipole(d, set, sp.AmplitudeNorm, false);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(fromPairs[c], fromAmplitudes[c], 1e-8) << tag << " state " << k + 1;
    worstSum = std::max(worstSum, std::fabs(sum - 1));
  }
  return worstSum;
}

// GAMESS CIS, every amplitude printed: the printed dipoles and strengths to their digits.
TEST(TransitionFixtures, GamessCisMatchesPrintedDipoles) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  const std::string path = Fixture("gamess/water_cis_saps.out");
  auto l = Load(path, 1);
  ASSERT_TRUE(l->unit);
  TMoUnit& u = *l->unit;
  TCalculatedSpectr* sp = u.WorkExS()->CalculatedSpectrs->Get(0);
  std::vector<std::array<double, 3>> printed;
  {
    std::ifstream in(path);
    std::string line;
    bool fromGround = false;
    while (std::getline(in, line))
      if (line.find("TRANSITION FROM THE GROUND STATE") != std::string::npos) {
        fromGround = true;
      } else if (fromGround && line.find("TRANSITION DIPOLE =") != std::string::npos &&
                 line.find("E*BOHR") != std::string::npos) {
        fromGround = false;
        const std::vector<std::string> t = Tokens(line.substr(line.find('=') + 1));
        printed.push_back({std::stod(t[0]), std::stod(t[1]), std::stod(t[2])});
      }
  }
  ASSERT_EQ(static_cast<int>(printed.size()), sp->CountPeaks());
  for (int k = 0; k < sp->CountPeaks(); ++k) {
    const TExcitedState* st = sp->ExcitedStates()->Get(k);
    std::array<double, 3> mu{};
    ASSERT_TRUE(StateTransitionDipole(u, *sp, *st, mu));
    const double f = OscillatorStrength(st->Energy(), mu);
    std::printf("GAMESS CIS state %d: |mu| %.5f printed %.5f, f %.5f printed %.5f\n", k + 1, Norm(mu),
                Norm(printed[static_cast<size_t>(k)]), f, st->OscillForce);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(std::fabs(mu[c]), std::fabs(printed[static_cast<size_t>(k)][c]), 0.012);
    EXPECT_NEAR(f, st->OscillForce, 0.015 * std::max(st->OscillForce, 0.01));
  }
  EXPECT_LT(CheckNTOs(*sp, *u.MOsSet(), *CalcOverlap(*u.Basis()), *u.DipoleInts(), "GAMESS CIS"), 0.005);  // small SAP coefficients are not printed
}

// GAMESS TDDFT (dvb, 3-21G with cartesian d): NTOs of every state; the recomputed dipoles listed.
TEST(TransitionFixtures, GamessTddft) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  const std::string path = Fixture("gamess/dvb_td.out");
  auto l = Load(path, 1);
  ASSERT_TRUE(l->unit);
  TMoUnit& u = *l->unit;
  ASSERT_TRUE(u.CalcDipole());
  TMOsSet* set = u.MOsSet();
  ASSERT_NE(set, nullptr);
  TCalculatedSpectr* sp = u.WorkExS()->CalculatedSpectrs->Get(0);
  const std::vector<TGamessState> printed = GamessSummary(path);
  ASSERT_EQ(static_cast<int>(printed.size()), sp->CountPeaks());
  for (int k = 0; k < sp->CountPeaks(); ++k) {
    const TExcitedState* st = sp->ExcitedStates()->Get(k);
    const auto mu = st->WaveFunction->CalcTransDipole(*u.DipoleInts(), *set, sp->AmplitudeNorm);
    std::printf("GAMESS TDDFT state %d: mu (%.4f, %.4f, %.4f) printed (%.4f, %.4f, %.4f), deviation %.0f%%; "
                "f %.4f printed %.4f\n",
                k + 1, mu[0], mu[1], mu[2], printed[k].mu[0], printed[k].mu[1], printed[k].mu[2],
                100 * DipoleDeviation(mu, printed[k].mu), OscillatorStrength(st->Energy(), mu), st->OscillForce);
    // the states the printed summary calls dark are dark here too (symmetry)
    if (Norm(printed[k].mu) < 1e-3) EXPECT_LT(Norm(mu), 1e-6);
  }
  // printed amplitudes hold nearly all of each state (GAMESS prints X and Y of the larger pairs)
  EXPECT_LT(CheckNTOs(*sp, *set, *CalcOverlap(*u.Basis()), *u.DipoleInts(), "GAMESS TDDFT"), 0.02);
}

// Gaussian restricted TD (sum c^2 = 1/2): the vectors of the checkpoint on the basis of the
// single point at the same geometry, the states of the TD output.
TEST(TransitionFixtures, GaussianRestrictedTd) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  auto l = Load(Fixture("gaussian/dvb_sp.out"), 2);
  ASSERT_TRUE(l->unit);
  TMoUnit& u = *l->unit;
  ASSERT_TRUE(u.CalcDipole());
  std::unique_ptr<TMOsSet> set = TGaussianReader::LoadFromGaussianFormatCheckFile(
      Fixture("gaussian/dvb_td.fchk"), u.MoList()->NumberOfBasisFunctions, *u.LstOfAtoms(), u.Basis(),
      u.GetAOsOrdering());
  ASSERT_NE(set, nullptr);
  set->Basis = u.Basis();
  int lineNum = 0;
  std::unique_ptr<TCISCalculatedSpectr> sp = TGaussianReader::ReadCISSpectrum(Fixture("gaussian/dvb_td.out"), lineNum);
  ASSERT_NE(sp, nullptr);
  EXPECT_DOUBLE_EQ(sp->AmplitudeNorm, 0.5);
  const std::vector<TGamessState> printed = GaussianDipoles(Fixture("gaussian/dvb_td.out"));
  ASSERT_EQ(static_cast<int>(printed.size()), sp->CountPeaks());
  for (int k = 0; k < sp->CountPeaks(); ++k) {
    const TExcitedState* st = sp->ExcitedStates()->Get(k);
    const auto mu = st->WaveFunction->CalcTransDipole(*u.DipoleInts(), *set, sp->AmplitudeNorm);
    const double f = OscillatorStrength(st->Energy(), mu);
    std::printf("Gaussian TD state %d: mu (%.4f, %.4f, %.4f) printed (%.4f, %.4f, %.4f), deviation %.0f%%; "
                "f %.4f printed %.4f\n",
                k + 1, mu[0], mu[1], mu[2], printed[k].mu[0], printed[k].mu[1], printed[k].mu[2],
                100 * DipoleDeviation(mu, printed[k].mu), f, st->OscillForce);
    if (Norm(printed[k].mu) < 1e-3) {
      EXPECT_LT(Norm(mu), 1e-6);
    } else {
      // X + Y from amplitudes printed down to 0.01: the bright states within 25 %
      EXPECT_LT(DipoleDeviation(mu, printed[k].mu), 0.25) << "state " << k + 1;
    }
  }
  // the weights of the norm-1/2 amplitudes sum to 1
  auto s = CalcOverlap(*u.Basis());
  EXPECT_LT(CheckNTOs(*sp, *set, *s, *u.DipoleInts(), "Gaussian TD"), 0.02);
  // the NTO set refers to the atoms of the checkpoint's set; free the states' NTOs before it
  sp.reset();
}

// NWChem's transition moments: "Root n singlet ..." then "Transition Moments    X ... Y ... Z ...".
std::vector<std::array<double, 3>> NWChemMoments(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<std::array<double, 3>> r;
  while (std::getline(in, line)) {
    if (line.find("  Root ") == 0 || line.find("  Root ") != std::string::npos) {
      if (line.find(" a.u.") != std::string::npos) r.push_back({0, 0, 0});
    } else if (line.find("Transition Moments    X") != std::string::npos && !r.empty()) {
      const std::vector<std::string> t = Tokens(line);
      r.back() = {std::stod(t[3]), std::stod(t[5]), std::stod(t[7])};
    }
  }
  return r;
}

// NWChem TDA (tools/run_nwchem_transitions.sh): singlets and triplets over the printed vectors.
TEST(TransitionFixtures, NWChemTda) {
  const std::string path = zt_test::ImportDataPath("nwchem/h2co_tda.out");
  auto l = Load(path, 9);
  ASSERT_TRUE(l->unit);
  TMoUnit& u = *l->unit;
  TCalculatedSpectr* sp = u.WorkExS()->CalculatedSpectrs->Get(0);
  const std::vector<std::array<double, 3>> printed = NWChemMoments(path);
  ASSERT_EQ(static_cast<int>(printed.size()), sp->CountPeaks());
  int singlets = 0, triplets = 0, bright = 0;
  for (int k = 0; k < sp->CountPeaks(); ++k) {
    const TExcitedState* st = sp->ExcitedStates()->Get(k);
    std::array<double, 3> mu{};
    ASSERT_TRUE(StateTransitionDipole(u, *sp, *st, mu));
    const double f = OscillatorStrength(st->Energy(), mu);
    const double dev = DipoleDeviation(mu, printed[static_cast<size_t>(k)]);
    std::printf("NWChem TDA state %d (%s): |mu| %.4f printed %.4f, deviation %.1f%%; f %.4f printed %.4f (%.1f%%)\n",
                k + 1, st->SpinSymm().c_str(), Norm(mu), Norm(printed[static_cast<size_t>(k)]), 100 * dev, f,
                st->OscillForce, st->OscillForce > 0 ? 100 * (f - st->OscillForce) / st->OscillForce : 0.0);
    if (IsTripletLabel(st->SpinSymm())) {
      ++triplets;
      EXPECT_EQ(Norm(mu), 0.0);
    } else {
      ++singlets;
      if (st->OscillForce > 0.05) {
        ++bright;
        // the amplitudes below 0.05 that NWChem leaves out weigh up to 6 % of the dipole here
        EXPECT_LT(dev, 0.07) << "state " << k + 1;
        EXPECT_NEAR(f, st->OscillForce, 0.15 * st->OscillForce) << "state " << k + 1;
      } else if (st->OscillForce < 1e-6) {
        EXPECT_LT(Norm(mu), 1e-6);
      }
    }
  }
  EXPECT_EQ(singlets, 6);
  EXPECT_EQ(triplets, 6);
  EXPECT_GE(bright, 2);
  EXPECT_LT(CheckNTOs(*sp, *u.MOsSet(), *CalcOverlap(*u.Basis()), *u.DipoleInts(), "NWChem TDA"), 0.01);
}

// NWChem RPA (X and the larger Y printed): the deviations listed; dark states stay dark.
TEST(TransitionFixtures, NWChemRpaListed) {
  const std::string path = zt_test::ImportDataPath("nwchem/h2co_tddft.out");
  auto l = Load(path, 9);
  ASSERT_TRUE(l->unit);
  TMoUnit& u = *l->unit;
  TCalculatedSpectr* sp = u.WorkExS()->CalculatedSpectrs->Get(0);
  const std::vector<std::array<double, 3>> printed = NWChemMoments(path);
  ASSERT_EQ(static_cast<int>(printed.size()), sp->CountPeaks());
  for (int k = 0; k < sp->CountPeaks(); ++k) {
    const TExcitedState* st = sp->ExcitedStates()->Get(k);
    std::array<double, 3> mu{};
    ASSERT_TRUE(StateTransitionDipole(u, *sp, *st, mu));
    std::printf("NWChem RPA state %d (%s): |mu| %.4f printed %.4f, deviation %.0f%%; f %.4f printed %.4f\n", k + 1,
                st->SpinSymm().c_str(), Norm(mu), Norm(printed[static_cast<size_t>(k)]),
                100 * DipoleDeviation(mu, printed[static_cast<size_t>(k)]), OscillatorStrength(st->Energy(), mu),
                st->OscillForce);
    if (Norm(printed[static_cast<size_t>(k)]) < 1e-4) EXPECT_LT(Norm(mu), 1e-6);
  }
}

}  // namespace
}  // namespace zt
