// Transition analysis of real excited states: transition dipoles and oscillator strengths
// recomputed from the amplitudes and our dipole integrals against the numbers the programs
// printed, and natural transition orbitals (orthonormal holes and particles, weights summing to
// 1, the dipole of the NTO pairs equal to the one of the amplitudes).
//
// What the printed amplitudes allow: a CIS state printed in full (GAMESS) gives its printed
// dipole to the printed digits, and so does a TDDFT (RPA) state given all its amplitudes (NWChem's
// "civecs" file).  Programs print only amplitudes above a threshold (NWChem 0.05, Gaussian 0.01
// with iop(9/40=2)); the many small amplitudes left out add up coherently, so a dipole recomputed
// from the printed ones deviates by several per cent (TDA, small basis) to tens of per cent (RPA).
// GAMESS's TDDFT output is checked with the complete amplitudes of an NWChem replica of its run.
// The tests list every state's deviation and hold each output to the bound its printing allows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "basis/dipole.h"
#include "basis/overlap.h"
#include "import/gaussian.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/ntos.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/pointvalues.h"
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


// Complete TDDFT amplitudes written by tools/run_nwchem_civecs.sh: per root its energy
// (hartree) and every pair (i, a, X, Y).
struct TFullRoot {
  double energy = 0;
  std::vector<std::tuple<int, int, double, double>> pairs;
};
std::vector<TFullRoot> FullAmplitudes(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<TFullRoot> roots;
  while (std::getline(in, line)) {
    const std::vector<std::string> t = Tokens(line);
    if (t.empty() || t[0][0] == '#') continue;
    if (t[0] == "root") {
      roots.push_back({std::stod(t[2]), {}});
    } else if (t.size() == 4 && !roots.empty()) {
      roots.back().pairs.emplace_back(std::stoi(t[0]), std::stoi(t[1]), std::stod(t[2]), std::stod(t[3]));
    }
  }
  return roots;
}

// A state's wave function with every amplitude, stored as the readers store TDDFT states: X from
// the occupied to the virtual orbital, Y from the virtual back to the occupied one.  t maps the
// orbitals' phases (t[k] = -1 flips orbital k + 1) when the vectors come from another program.
std::unique_ptr<TCISWaveFunction> CompleteWaveFunction(const TFullRoot& root, const std::vector<int>& t = {}) {
  auto wf = NewObj<TCISWaveFunction>();
  wf->SetSpinSymm("Singlet");
  TExAmplitudesVector* v = wf->ExAmplitudesVectors->GetOrAddInNilWithTitle(1, "XX");
  for (const auto& [i, a, x, y] : root.pairs) {
    const double phase = t.empty() ? 1.0 : t[static_cast<size_t>(i - 1)] * t[static_cast<size_t>(a - 1)];
    v->Add({i}, {a}, {kSpinRestricted}, {kSpinRestricted}, phase * x);
    v->Add({a}, {i}, {kSpinRestricted}, {kSpinRestricted}, phase * y);
  }
  return wf;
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

// GAMESS TDDFT (dvb, B3LYP / 3-21G, 110 cartesian functions): NTOs of every state; the dipoles
// recomputed from the printed amplitudes listed (they miss the small amplitudes and carry the
// phase fault shown by GamessTddftWithTheReplicaAmplitudes).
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
    if (Norm(printed[k].mu) < 1e-3) {
      EXPECT_LT(Norm(mu), 1e-6);
    }
  }
  // printed amplitudes hold nearly all of each state (GAMESS prints X and Y of the larger pairs)
  EXPECT_LT(CheckNTOs(*sp, *set, *CalcOverlap(*u.Basis()), *u.DipoleInts(), "GAMESS TDDFT"), 0.02);
}

// Firefly prints, for its first TDDFT state, the natural occupations and the Mulliken atomic
// populations of the unrelaxed excited-state density.  The density made from the printed
// amplitudes (X and Y of magnitude 0.05 and more, 99.6 % of the state's weight) and the printed
// vectors gives the ground-state populations to the printed digits and the excited ones within
// 0.015 e, where the excitation moves up to 0.11 e between atoms; the natural occupations of the
// two open pairs (0.29 / 0.71 here, 0.31 / 0.69 printed) are as close as the printed amplitudes
// allow: their split follows the ratio of the dominant amplitudes, which the unprinted ones shift.
std::vector<double> FireflyNumbersAfter(const std::string& path, const std::string& marker, int skip, int column,
                                        int count) {
  std::ifstream in(path);
  std::string line;
  std::vector<double> r;
  int seen = 0;
  while (std::getline(in, line) && static_cast<int>(r.size()) < count) {
    if (seen == 0) {
      if (line.find(marker) != std::string::npos) seen = 1;
      continue;
    }
    if (seen++ <= skip) continue;
    const std::vector<std::string> t = Tokens(line);
    if (column < 0) {
      for (const std::string& x : t) r.push_back(std::stod(x));
    } else if (static_cast<int>(t.size()) > column) {
      r.push_back(std::stod(t[static_cast<size_t>(column)]));
    }
  }
  return r;
}

TEST(TransitionFixtures, FireflyUnrelaxedExcitedDensity) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  const std::string path = Fixture("gamess/firefly_dvb_td.out");
  auto l = Load(path, 1);
  ASSERT_TRUE(l->unit);
  TMoUnit& u = *l->unit;
  const std::unique_ptr<TQMatrix> s = CalcOverlap(*u.Basis());
  const std::unique_ptr<TQMatrix> p = u.CalcExDensity(0);
  const std::unique_ptr<TQMatrix> dp = ExcitedStateDensityOf(u, 0, true);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(dp, nullptr);
  const int nb = s->Size();
  ASSERT_EQ(p->Size(), nb);

  // Mulliken populations per atom: sum over the atom's functions of (P S)_mm
  const std::vector<double> printedGround =
      FireflyNumbersAfter(path, "TOTAL MULLIKEN AND LOWDIN ATOMIC POPULATIONS", 1, 2, 20);
  std::vector<double> printedExcited;
  {
    // the second such table belongs to the excited state
    std::ifstream in(path);
    std::string line;
    int tables = 0;
    while (std::getline(in, line)) {
      if (line.find("TOTAL MULLIKEN AND LOWDIN ATOMIC POPULATIONS") == std::string::npos) continue;
      if (++tables < 2) continue;
      std::getline(in, line);
      for (int a = 0; a < 20 && std::getline(in, line); ++a) printedExcited.push_back(std::stod(Tokens(line)[2]));
      break;
    }
  }
  ASSERT_EQ(printedGround.size(), 20u);
  ASSERT_EQ(printedExcited.size(), 20u);
  const TAtoms& atoms = *u.LstOfAtoms();
  ASSERT_EQ(atoms.Count(), 20);
  std::vector<double> popExcited(20, 0.0), popGround(20, 0.0);
  double trace = 0, traceDiff = 0;
  for (int m = 0; m < nb; ++m) {
    double ps = 0, dps = 0;
    for (int k = 0; k < nb; ++k) {
      ps += p->GetItem(m, k) * s->GetItem(k, m);
      dps += dp->GetItem(m, k) * s->GetItem(k, m);
    }
    trace += ps;
    traceDiff += dps;
    const TAtom* at = u.Basis()->Get(m)->ParentAtom();
    int a = 0;
    while (a < atoms.Count() && atoms.Get(a) != at) ++a;
    ASSERT_LT(a, 20);
    popExcited[static_cast<size_t>(a)] += ps;
    popGround[static_cast<size_t>(a)] += ps - dps;
  }
  // the vectors are printed with 6 decimals
  EXPECT_NEAR(trace, 70.0, 1e-4);
  EXPECT_NEAR(traceDiff, 0.0, 1e-6);
  double worst = 0;
  for (size_t a = 0; a < 20; ++a) {
    EXPECT_NEAR(popGround[a], printedGround[a], 2e-4) << "atom " << a + 1;
    EXPECT_NEAR(popExcited[a], printedExcited[a], 0.02) << "atom " << a + 1;
    worst = std::max(worst, std::fabs(popExcited[a] - printedExcited[a]));
  }
  std::printf("Firefly TDDFT state 1: Mulliken populations of the unrelaxed density within %.4f\n", worst);

  // natural occupations: the eigenvalues of C^T S P S C (C orthonormal in S)
  const TCustomOrbitals& orbs = *u.MOsSet()->FAlphaOrbitals;
  const int n = orbs.Count();
  std::vector<double> sc(static_cast<size_t>(nb) * n, 0.0);  // (S C)[m][r]
  for (int m = 0; m < nb; ++m)
    for (int r = 0; r < n; ++r) {
      double v = 0;
      for (int k = 0; k < nb; ++k) v += s->GetItem(m, k) * orbs.Get(r)->OccList[static_cast<size_t>(k)];
      sc[static_cast<size_t>(m) * n + r] = v;
    }
  TQMatrix d(n);
  for (int r = 0; r < n; ++r)
    for (int q = 0; q < n; ++q) {
      double v = 0;
      for (int m = 0; m < nb; ++m)
        for (int k = 0; k < nb; ++k)
          v += sc[static_cast<size_t>(m) * n + r] * p->GetItem(m, k) * sc[static_cast<size_t>(k) * n + q];
      d.SetItem(r, q, v);
    }
  std::unique_ptr<TQMatrix> vectors;
  std::unique_ptr<TOneDList> values;
  ASSERT_TRUE(EigenSymmetric(d, vectors, values, false));
  const std::vector<double> printedOcc =
      FireflyNumbersAfter(path, "TDDFT NATURAL ORBITAL OCCUPATION NUMBERS FOR EXCITED STATE    1", 0, -1, 60);
  ASSERT_EQ(printedOcc.size(), 60u);
  ASSERT_EQ(n, 60);
  for (int k = 0; k < n; ++k) EXPECT_NEAR((*values)[k], printedOcc[static_cast<size_t>(k)], 0.03) << "occupation " << k;
  std::printf("Firefly TDDFT state 1: natural occupations %.4f %.4f %.4f %.4f (printed %.4f %.4f %.4f %.4f)\n",
              (*values)[33], (*values)[34], (*values)[35], (*values)[36], printedOcc[33], printedOcc[34],
              printedOcc[35], printedOcc[36]);
}

// GAMESS TDDFT against the complete amplitudes of the same calculation solved again by NWChem
// (tools/run_nwchem_civecs.sh: same geometry, basis and functional; the two programs' printed
// energies and strengths agree to 4 digits).  The replica's amplitudes, carried over to GAMESS's
// printed vectors by the signs of the orbitals' overlaps, give GAMESS's printed oscillator
// strengths and transition dipoles from our reading of GAMESS's basis and vectors.
//
// GAMESS's printed amplitudes alone cannot: besides the small amplitudes left out (as for
// NWChem above, they screen each bright transition by 15 - 40 %), the signs GAMESS prints for the
// pairs of some orbitals (32 and 34 against 35 here) belong to the opposite phase of those
// orbitals than the printed vectors have, so that mixed states come out wrong altogether
// (state 2: f 0.84 for a printed 0.036).  The magnitudes agree with the replica's.
TEST(TransitionFixtures, GamessTddftWithTheReplicaAmplitudes) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  const std::string path = Fixture("gamess/dvb_td.out");
  auto g = Load(path, 1);
  ASSERT_TRUE(g->unit);
  TMoUnit& u = *g->unit;
  ASSERT_TRUE(u.CalcDipole());
  auto r = Load(zt_test::ImportDataPath("nwchem/dvb_td_replica.out"), 9);
  ASSERT_TRUE(r->unit);
  const TCustomOrbitals& og = *u.MOsSet()->FAlphaOrbitals;
  const TCustomOrbitals& on = *r->unit->MOsSet()->FAlphaOrbitals;
  ASSERT_EQ(og.Count(), on.Count());
  const std::unique_ptr<TQMatrix> s = CalcOverlap(*u.Basis());
  // both programs order the cartesian 3-21G functions alike (s, s, p, s, p per carbon)
  std::vector<int> t(static_cast<size_t>(og.Count()), 1);
  std::vector<double> match(static_cast<size_t>(og.Count()), 0.0);
  for (int k = 0; k < og.Count(); ++k) {
    const double o = SProduct(og.Get(k)->OccList, on.Get(k)->OccList, *s);
    t[static_cast<size_t>(k)] = o < 0 ? -1 : 1;
    match[static_cast<size_t>(k)] = std::fabs(o);
  }
  for (int k = 0; k < 60; ++k) EXPECT_GT(match[static_cast<size_t>(k)], 0.999) << "orbital " << k + 1;

  TCalculatedSpectr* sp = u.WorkExS()->CalculatedSpectrs->Get(0);
  const std::vector<TGamessState> printed = GamessSummary(path);
  const std::vector<TFullRoot> full = FullAmplitudes(zt_test::ImportDataPath("nwchem/dvb_td_replica.txt"));
  ASSERT_EQ(static_cast<int>(printed.size()), sp->CountPeaks());
  int bright = 0;
  for (int k = 0; k < sp->CountPeaks(); ++k) {
    const TExcitedState* st = sp->ExcitedStates()->Get(k);
    // the replica's root of the same energy (each program finds one state the other does not)
    const TFullRoot* root = nullptr;
    for (const TFullRoot& rt : full)
      if (std::fabs(rt.energy * 27.211386245988 - st->Energy()) < 2e-3) root = &rt;
    std::array<double, 3> muPrinted{};
    ASSERT_TRUE(StateTransitionDipole(u, *sp, *st, muPrinted));
    const double fPrintedAmps = OscillatorStrength(st->Energy(), muPrinted);
    if (!root) {
      std::printf("GAMESS TDDFT state %d (%.3f eV): no replica root; f %.4f from the printed amplitudes, printed %.4f\n",
                  k + 1, st->Energy(), fPrintedAmps, st->OscillForce);
      EXPECT_LT(st->OscillForce, 0.1) << "state " << k + 1;
      continue;
    }
    const auto mu = CompleteWaveFunction(*root, t)->CalcTransDipole(*u.DipoleInts(), *u.MOsSet(), 1.0);
    const double f = OscillatorStrength(st->Energy(), mu);
    const double dev = DipoleDeviation(mu, printed[static_cast<size_t>(k)].mu);
    std::printf("GAMESS TDDFT state %d: printed f %.4f; from the replica's amplitudes %.4f (%+.1f%%), dipole off %.1f%%; "
                "from the printed amplitudes %.4f\n",
                k + 1, st->OscillForce, f, st->OscillForce > 0 ? 100 * (f - st->OscillForce) / st->OscillForce : 0.0,
                100 * dev, fPrintedAmps);
    if (st->OscillForce > 0.01) {
      if (st->OscillForce > 0.1) ++bright;
      EXPECT_NEAR(f, st->OscillForce, 0.05 * st->OscillForce) << "state " << k + 1;
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(std::fabs(mu[c]), std::fabs(printed[static_cast<size_t>(k)].mu[c]),
                    0.05 * Norm(printed[static_cast<size_t>(k)].mu))
            << "state " << k + 1;
    } else {
      EXPECT_LT(f, 1e-4) << "state " << k + 1;
    }
    // every printed amplitude has the replica's magnitude; the pairs whose printed sign disagrees
    // with the replica's (carried over to GAMESS's vectors, up to the sign of the whole state)
    // are listed, with the strength of the printed magnitudes under the replica's signs
    const TExAmplitudesVector* v = st->ExAmplitudesVectors()->Get(0);
    auto resigned = NewObj<TCISWaveFunction>();
    resigned->SetSpinSymm("Singlet");
    TExAmplitudesVector* rv = resigned->ExAmplitudesVectors->GetOrAddInNilWithTitle(1, "XX");
    double overlap = 0;
    std::vector<std::pair<int, double>> signs;  // (index, product of printed and replica signs)
    for (int a = 0; a < v->Count(); ++a) {
      const int from = v->Get(a)->FromOrbs->Get(0)->MoNum, to = v->Get(a)->ToOrbs->Get(0)->MoNum;
      double want = 0;
      for (const auto& [i, aa, x, y] : root->pairs) {
        const double phase = t[static_cast<size_t>(i - 1)] * t[static_cast<size_t>(aa - 1)];
        if (i == from && aa == to) want = phase * x;
        if (i == to && aa == from) want = phase * y;
      }
      EXPECT_NEAR(std::fabs(v->Get(a)->Coef), std::fabs(want), 2e-3) << "state " << k + 1 << " " << from << "->" << to;
      rv->Add({from}, {to}, {kSpinRestricted}, {kSpinRestricted}, std::copysign(v->Get(a)->Coef, want));
      overlap += v->Get(a)->Coef * want;
      if (std::fabs(v->Get(a)->Coef) >= 0.03) signs.emplace_back(a, v->Get(a)->Coef * want);
    }
    std::string flipped;
    for (const auto& [a, prod] : signs)
      if ((prod < 0) != (overlap < 0))
        flipped += " " + std::to_string(v->Get(a)->FromOrbs->Get(0)->MoNum) + "->" +
                   std::to_string(v->Get(a)->ToOrbs->Get(0)->MoNum);
    const double fResigned =
        OscillatorStrength(st->Energy(), resigned->CalcTransDipole(*u.DipoleInts(), *u.MOsSet(), 1.0));
    std::printf("    printed magnitudes with the replica's signs: f %.4f; printed signs off for%s\n", fResigned,
                flipped.empty() ? " none" : flipped.c_str());
  }
  EXPECT_EQ(bright, 3);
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

// NWChem RPA with all amplitudes: the oscillator strengths recomputed from them and our dipole
// integrals over the printed vectors match the printed ones; those of the printed amplitudes
// (|X|, |Y| >= 0.05) overshoot, since the many small amplitudes NWChem leaves out screen the
// transition (they add up coherently against the dominant ones).
TEST(TransitionFixtures, NWChemRpaCompleteAmplitudes) {
  const std::string path = zt_test::ImportDataPath("nwchem/h2co_rpa_civecs.out");
  auto l = Load(path, 9);
  ASSERT_TRUE(l->unit);
  TMoUnit& u = *l->unit;
  ASSERT_TRUE(u.CalcDipole());
  TCalculatedSpectr* sp = u.WorkExS()->CalculatedSpectrs->Get(0);
  const std::vector<TFullRoot> full = FullAmplitudes(zt_test::ImportDataPath("nwchem/h2co_rpa_civecs.txt"));
  const std::vector<std::array<double, 3>> printed = NWChemMoments(path);
  ASSERT_EQ(static_cast<int>(full.size()), sp->CountPeaks());
  ASSERT_EQ(printed.size(), full.size());
  for (int k = 0; k < sp->CountPeaks(); ++k) {
    const TExcitedState* st = sp->ExcitedStates()->Get(k);
    const TFullRoot& root = full[static_cast<size_t>(k)];
    EXPECT_NEAR(root.energy * 27.211386245988, st->Energy(), 1e-3) << "root " << k + 1;
    const auto mu = CompleteWaveFunction(root)->CalcTransDipole(*u.DipoleInts(), *u.MOsSet(), 1.0);
    const double f = OscillatorStrength(st->Energy(), mu);
    std::array<double, 3> muPrinted{};
    ASSERT_TRUE(StateTransitionDipole(u, *sp, *st, muPrinted));
    std::printf("NWChem RPA state %d: f %.5f from all amplitudes, %.5f from the printed ones, printed %.5f\n", k + 1,
                f, OscillatorStrength(st->Energy(), muPrinted), st->OscillForce);
    EXPECT_LT(DipoleDeviation(mu, printed[static_cast<size_t>(k)]), 0.002) << "state " << k + 1;
    EXPECT_NEAR(f, st->OscillForce, 0.002 * st->OscillForce + 1e-6) << "state " << k + 1;
  }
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
    if (Norm(printed[static_cast<size_t>(k)]) < 1e-4) {
      EXPECT_LT(Norm(mu), 1e-6);
    }
  }
}

}  // namespace
}  // namespace zt
