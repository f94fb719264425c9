// The unrelaxed density of an excited state from its amplitudes: electron count and zero-trace
// difference, the orbital picture of a one-pair state, X X^T + Y Y^T for TDDFT states, each spin
// of an unrestricted state over its own orbitals, and the calculation's entry by state index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "numerics/qmatrix.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/ntos.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/pointvalues.h"
#include "orbitals/spectra.h"
#include "orbitals/transitions.h"
#include "transition_test_util.h"

namespace zt {
namespace {

using trtest::TAmpRow;

double TraceWith(const TQMatrix& p, const TQMatrix& s) {
  double t = 0;
  for (int i = 0; i < p.Size(); ++i)
    for (int j = 0; j < p.Size(); ++j) t += p.GetItem(i, j) * s.GetItem(j, i);
  return t;
}

// C^T S P S C: the density in the orbitals of the list (orthonormal in S).
poptest::TDense InOrbitals(const TQMatrix& p, const TQMatrix& s, const TCustomOrbitals& l) {
  const poptest::TDense sps = poptest::Mult(poptest::Mult(poptest::Dense(s), poptest::Dense(p)), poptest::Dense(s));
  const int n = l.Count(), nb = s.Size();
  poptest::TDense r(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
  std::vector<std::vector<double>> half(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(nb), 0.0));
  for (int a = 0; a < n; ++a)
    for (int q = 0; q < nb; ++q)
      for (int p2 = 0; p2 < nb; ++p2) half[a][q] += l.Get(a)->OccList[p2] * sps[p2][q];
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      for (int q = 0; q < nb; ++q) r[a][b] += half[a][q] * l.Get(b)->OccList[q];
  return r;
}

TEST(ExcitedDensity, CountsTheElectronsAndTheDifferenceIntegratesToZero) {
  auto c = trtest::MakeWaterCase();
  const TQMatrix& s = *c.w.s;
  for (const double norm : {1.0, 0.5}) {
    std::vector<TAmpRow> rows = trtest::MixedRows();
    for (auto& r : rows) std::get<2>(r) *= std::sqrt(norm);
    auto wf = trtest::MakeWF("XX", 0, rows);
    auto p = ExcitedStateDensity(*wf, *c.set, norm);
    auto dp = ExcitedStateDensity(*wf, *c.set, norm, true);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(dp, nullptr);
    EXPECT_NEAR(TraceWith(*p, s), 10.0, 1e-9) << norm;
    EXPECT_NEAR(TraceWith(*dp, s), 0.0, 1e-9) << norm;
    // the closed-shell CIS density built pair by pair gives the same matrix
    auto cis = wf->CalcExDensity(*c.set, norm);
    ASSERT_NE(cis, nullptr);
    EXPECT_LT(poptest::MaxDiff(*cis->AlphaMatrix(), poptest::Dense(*p)), 1e-12) << norm;
  }
  // a triplet moves the electrons the same way
  auto t = ExcitedStateDensity(*trtest::MakeWF("XX", 0, trtest::MixedRows(), "Triplet"), *c.set, 1.0);
  auto sgl = ExcitedStateDensity(*trtest::MakeWF("XX", 0, trtest::MixedRows()), *c.set, 1.0);
  EXPECT_LT(poptest::MaxDiff(*t, poptest::Dense(*sgl)), 1e-14);
}

TEST(ExcitedDensity, OrbitalPictureOfSimpleStates) {
  auto c = trtest::MakeWaterCase();
  const TQMatrix& s = *c.w.s;
  const TCustomOrbitals& l = *c.set->FAlphaOrbitals;
  // one pair 5 -> 6: orbital 5 keeps one electron, orbital 6 gains one
  {
    auto d = InOrbitals(*ExcitedStateDensity(*trtest::MakeWF("XX", 0, {{5, 6, 1.0}}), *c.set, 1.0), s, l);
    for (int a = 0; a < 19; ++a)
      for (int b = 0; b < 19; ++b) {
        const double want = a != b ? 0.0 : a < 4 ? 2.0 : a == 4 || a == 5 ? 1.0 : 0.0;
        EXPECT_NEAR(d[a][b], want, 1e-9) << a << "," << b;
      }
  }
  // two pairs from one hole: the particle is their combination, 4 <-> 5 untouched
  {
    const double x = 0.6, y = 0.8;
    auto d = InOrbitals(*ExcitedStateDensity(*trtest::MakeWF("XX", 0, {{5, 6, x}, {5, 7, y}}), *c.set, 1.0, true),
                        s, l);
    EXPECT_NEAR(d[4][4], -1.0, 1e-9);
    EXPECT_NEAR(d[5][5], x * x, 1e-9);
    EXPECT_NEAR(d[6][6], y * y, 1e-9);
    EXPECT_NEAR(d[5][6], x * y, 1e-9);
    EXPECT_NEAR(d[3][3], 0.0, 1e-9);
  }
  // TDDFT: X(5 -> 6) and Y stored as 6 -> 5 (X^2 - Y^2 = 1): both move weight from 5 to 6, no
  // cross term; the pairwise CIS density agrees once the de-excitation is turned round
  {
    const double x = 1.05, y = -std::sqrt(1.05 * 1.05 - 1.0);
    auto wf = trtest::MakeWF("XX", 0, {{5, 6, x}, {6, 5, y}, {4, 7, 0.0}});
    auto p = ExcitedStateDensity(*wf, *c.set, 1.0);
    auto d = InOrbitals(*p, s, l);
    EXPECT_NEAR(d[4][4], 2.0 - (x * x + y * y), 1e-9);
    EXPECT_NEAR(d[5][5], x * x + y * y, 1e-9);
    EXPECT_NEAR(d[4][5], 0.0, 1e-9);
    EXPECT_NEAR(TraceWith(*p, s), 10.0, 1e-9);
    auto cis = wf->CalcExDensity(*c.set, 1.0);
    EXPECT_LT(poptest::MaxDiff(*cis->AlphaMatrix(), poptest::Dense(*p)), 1e-12);
  }
}

// The particle and hole parts of the difference density are the NTO pairs: its eigenvalues in
// the orbital basis are +w_k and -w_k, w_k the pair weights of the same state.
TEST(ExcitedDensity, EigenvaluesAreTheNTOWeights) {
  auto c = trtest::MakeWaterCase();
  auto wf = trtest::MakeWF("XX", 0, trtest::MixedRows());
  const poptest::TDense d =
      InOrbitals(*ExcitedStateDensity(*wf, *c.set, 1.0, true), *c.w.s, *c.set->FAlphaOrbitals);
  TQMatrix m(19);
  for (int a = 0; a < 19; ++a)
    for (int b = 0; b < 19; ++b) m.SetItem(a, b, d[a][b]);
  std::unique_ptr<TQMatrix> vectors;
  std::unique_ptr<TOneDList> values;
  ASSERT_TRUE(EigenSymmetric(m, vectors, values, false));
  std::vector<double> positive, negative;
  for (int k = 0; k < 19; ++k) {
    if ((*values)[k] > 1e-9) positive.push_back((*values)[k]);
    if ((*values)[k] < -1e-9) negative.push_back(-(*values)[k]);
  }
  TNTOs* ntos = wf->CalcNTOs(*c.set, 1.0);
  ASSERT_NE(ntos, nullptr);
  std::vector<double> weights;
  for (int k = 0; k < ntos->NTOPairs->Count(); ++k) weights.push_back(ntos->NTOPairs->Get(k)->Amplitude);
  std::sort(positive.rbegin(), positive.rend());
  std::sort(negative.rbegin(), negative.rend());
  std::sort(weights.rbegin(), weights.rend());
  ASSERT_EQ(positive.size(), weights.size());
  ASSERT_EQ(negative.size(), weights.size());
  for (size_t k = 0; k < weights.size(); ++k) {
    EXPECT_NEAR(positive[k], weights[k], 1e-9);
    EXPECT_NEAR(negative[k], weights[k], 1e-9);
  }
}

TEST(ExcitedDensity, UnrestrictedSpinsOverTheirOwnOrbitals) {
  auto c = trtest::MakeWaterCase(poptest::TShell::UHF, 5, 4);
  ASSERT_TRUE(c.set->IsUHF);
  const TQMatrix& s = *c.w.s;
  auto wf = trtest::MakeWF("AA", kSpinAlpha, {{5, 7, 0.8}});
  trtest::AddVector(*wf, "BB", kSpinBeta, {{4, 6, 0.6}});
  auto p = ExcitedStateDensity(*wf, *c.set, 1.0);
  auto dp = ExcitedStateDensity(*wf, *c.set, 1.0, true);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(TraceWith(*p, s), 9.0, 1e-9);
  EXPECT_NEAR(TraceWith(*dp, s), 0.0, 1e-9);
  // dP = 0.64 (a7 a7 - a5 a5) + 0.36 (b6 b6 - b4 b4)
  const TCustomOrbitals& a = *c.set->FAlphaOrbitals;
  const TCustomOrbitals& b = *c.set->FBetaOrbitals;
  poptest::TDense want = poptest::Add(poptest::DensityOf(a, 6, 1, 0.64, 19), poptest::DensityOf(a, 4, 1, -0.64, 19));
  want = poptest::Add(want, poptest::Add(poptest::DensityOf(b, 5, 1, 0.36, 19), poptest::DensityOf(b, 3, 1, -0.36, 19)));
  EXPECT_LT(poptest::MaxDiff(*dp, want), 1e-12);
}

TEST(ExcitedDensity, CalculationEntryByStateIndex) {
  auto c = trtest::MakeWaterCase();
  TMoUnit& u = *c.w.unit;
  EXPECT_EQ(u.CalcExDensity(0), nullptr);  // no spectrum yet
  auto sp = NewObj<TCISCalculatedSpectr>();
  sp->AmplitudeNorm = 0.5;
  for (const double scale : {1.0, 0.5}) {
    auto st = NewObj<TCISExcitedState>();
    st->SetSpinSymm("Singlet");
    st->SetEnergy(8.0);
    TExAmplitudesVector* v = st->ExAmplitudesVectors()->GetOrAddInNilWithTitle(1, "XX");
    v->Add({5}, {6}, {0}, {0}, std::sqrt(0.5) * scale);
    sp->ExcitedStates()->Add(st.release());
  }
  u.WorkExS()->CalculatedSpectrs->Add(sp.release());
  auto p0 = u.CalcExDensity(0);
  auto p1 = u.CalcExDensity(1);
  ASSERT_NE(p0, nullptr);
  ASSERT_NE(p1, nullptr);
  EXPECT_NEAR(TraceWith(*p0, *c.w.s), 10.0, 1e-9);
  EXPECT_NEAR(TraceWith(*p1, *c.w.s), 10.0, 1e-9);
  EXPECT_EQ(u.CalcExDensity(2), nullptr);
  EXPECT_EQ(u.CalcExDensity(-1), nullptr);
  // the amplitudes as read (norm 1/2): orbital 6 holds one electron in the first state, a quarter
  // in the half-weight second one
  const TCustomOrbitals& l = *c.set->FAlphaOrbitals;
  EXPECT_NEAR(InOrbitals(*p0, *c.w.s, l)[5][5], 1.0, 1e-9);
  EXPECT_NEAR(InOrbitals(*p1, *c.w.s, l)[5][5], 0.25, 1e-9);
  auto d0 = ExcitedStateDensityOf(u, 0, true);
  ASSERT_NE(d0, nullptr);
  EXPECT_NEAR(TraceWith(*d0, *c.w.s), 0.0, 1e-9);
}

}  // namespace
}  // namespace zt
