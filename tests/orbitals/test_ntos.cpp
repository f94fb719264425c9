// Natural transition orbitals: the pair list of a set, and the orbitals the transition analysis
// makes (one-pair states, weights, orthonormality, the dipole of the pairs, both SVD paths).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "numerics/lapack.h"
#include "orbitals/ntos.h"
#include "orbitals/spectra.h"
#include "orbitals/transitions.h"
#include "transition_test_util.h"

namespace zt {
namespace {

using trtest::TAmpRow;

// ---- pairs of a set ---------------------------------------------------------------------------

void AddNTO(TNaturalTransitionOrbitalsSet& set, int spin, double occ) {
  auto o = std::make_unique<TNaturalTransitionOrbital>(2);
  o->OccupationNum = occ;
  set.AddOrb(std::move(o), spin);
}

TEST(NTOPairs, BuiltFromTheListsAndSorted) {
  TNTOs empty;
  EXPECT_EQ(empty.NTOSet, nullptr);
  EXPECT_EQ(empty.NTOPairs->Count(), 0);
  EXPECT_EQ(TNTOs(NewObj<TNaturalTransitionOrbitalsSet>()).NTOPairs->Count(), 0);
  EXPECT_TRUE(TNaturalTransitionOrbital().IsHole);

  auto set = NewObj<TNaturalTransitionOrbitalsSet>();
  set->IsUHF = true;
  for (double occ : {0.2, 0.2, 0.6, 0.6}) AddNTO(*set, 1, occ);
  for (double occ : {-0.7, -0.7}) AddNTO(*set, 2, occ);
  TNaturalTransitionOrbitalsSet* raw = set.get();
  TNTOs ntos(std::move(set));
  ASSERT_EQ(ntos.NTOPairs->Count(), 3);
  // a beta pair of negative weight sorts by magnitude among the alpha pairs
  EXPECT_DOUBLE_EQ(ntos.NTOPairs->Get(0)->Amplitude, -0.7);
  EXPECT_EQ(ntos.NTOPairs->Get(0)->Text, "beta->beta");
  EXPECT_DOUBLE_EQ(ntos.NTOPairs->Get(1)->Amplitude, 0.6);
  EXPECT_EQ(ntos.NTOPairs->Get(1)->Text, "alpha->alpha");
  EXPECT_EQ(ntos.NTOPairs->Get(1)->FromOrb, raw->FAlphaOrbitals->Get(2));
  EXPECT_EQ(ntos.NTOPairs->Get(1)->ToOrb, raw->FAlphaOrbitals->Get(3));
  EXPECT_EQ(ntos.NTOPairs->Get(1)->ParentNTOSet, raw);
  EXPECT_DOUBLE_EQ(ntos.NTOPairs->Get(2)->Amplitude, 0.2);
  EXPECT_EQ(raw->GetSavingClassName(), "TNaturalTransitionOrbitalsSet");

  // a list of odd length gives no pairs
  auto odd = NewObj<TNaturalTransitionOrbitalsSet>();
  for (double occ : {0.5, 0.5, 0.1}) AddNTO(*odd, 1, occ);
  EXPECT_EQ(TNTOs(std::move(odd)).NTOPairs->Count(), 0);
}

// ---- NTOs of a state --------------------------------------------------------------------------

// The orbitals a and b are equal or opposite.
double SignedDiff(const TRealArray& a, const TRealArray& b) {
  double plus = 0, minus = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    plus = std::max(plus, std::fabs(a[k] - b[k]));
    minus = std::max(minus, std::fabs(a[k] + b[k]));
  }
  return std::min(plus, minus);
}

TEST(NTOs, OnePairStateUnderEachProgramNorm) {
  auto c = trtest::MakeWaterCase();
  const TCustomOrbitals& l = *c.set->FAlphaOrbitals;
  struct TCase {
    double norm, expectedWeight;
    const char* hole;
    const char* part;
  };
  // Gaussian (sum c^2 = 1/2) and NWChem (1) print 0.7 for different states
  for (const TCase& k : {TCase{0.5, 0.98, "hole(1, 1.0)", "part(1, 1.0)"}, TCase{1.0, 0.49, "hole(1, 0.5)", "part(1, 0.5)"}}) {
    auto wf = trtest::MakeWF("", 0, {{2, 7, 0.7}});
    TNTOs* ntos = wf->CalcNTOs(*c.set, k.norm);
    ASSERT_NE(ntos, nullptr);
    ASSERT_EQ(ntos->NTOPairs->Count(), 1);
    const TNTOPair* p = ntos->NTOPairs->Get(0);
    EXPECT_NEAR(p->Amplitude, k.expectedWeight, 1e-12);
    EXPECT_EQ(p->Text, "alpha->alpha");
    EXPECT_EQ(p->FromOrb->GetTextIfHave(), k.hole);
    EXPECT_EQ(p->ToOrb->GetTextIfHave(), k.part);
    EXPECT_NEAR(p->FromOrb->OccupationNum, k.expectedWeight, 1e-12);
    EXPECT_TRUE(static_cast<TNaturalTransitionOrbital*>(p->FromOrb)->IsHole);
    EXPECT_FALSE(static_cast<TNaturalTransitionOrbital*>(p->ToOrb)->IsHole);
    EXPECT_LT(SignedDiff(p->FromOrb->OccList, l.Get(1)->OccList), 1e-12);
    EXPECT_LT(SignedDiff(p->ToOrb->OccList, l.Get(6)->OccList), 1e-12);
    // hole 1 then particle 1, numbered 1 and 2; the set refers to the calculation's basis
    EXPECT_EQ(p->FromOrb->OrbitalID, 1);
    EXPECT_EQ(p->ToOrb->OrbitalID, 2);
    EXPECT_EQ(ntos->NTOSet->Basis, c.set->Basis);
    EXPECT_FALSE(ntos->NTOSet->IsUHF);
    EXPECT_EQ(ntos->NTOSet->FBetaOrbitals, nullptr);
    // made once
    EXPECT_EQ(wf->CalcNTOs(*c.set, k.norm), ntos);
  }
}

TEST(NTOs, NoSingleExcitationsAndFailedAttempts) {
  auto c = trtest::MakeWaterCase();
  // only occupied -> occupied amplitudes: an empty set and no pairs
  auto wf = trtest::MakeWF("XX", 0, {{3, 4, 0.9}});
  TNTOs* ntos = wf->CalcNTOs(*c.set, 1.0);
  ASSERT_NE(ntos, nullptr);
  EXPECT_EQ(ntos->NTOPairs->Count(), 0);
  EXPECT_EQ(ntos->NTOSet->FAlphaOrbitals->Count(), 0);
  // an attempt that failed is not repeated
  auto tried = trtest::MakeWF("XX", 0, {{5, 6, 1.0}});
  tried->TriedToCalcNTOs = true;
  EXPECT_EQ(tried->CalcNTOs(*c.set, 1.0), nullptr);
  EXPECT_EQ(tried->NTOs(), nullptr);
}

// Weights of a normalised state sum to 1; holes and particles are orthonormal in S; the dipole
// of the pairs is that of the amplitudes.  Through LAPACK's dgesdd (when the BLAS library has it)
// and through the square decomposition, with the same weights.
TEST(NTOs, ClosedShellMixedStateBothPaths) {
  auto c = trtest::MakeWaterCase();
  std::vector<double> weightsOfPath[2];
  for (int path = 0; path < 2; ++path) {
    if (path == 1) SetLapackEntries(TLapackEntries{});
    auto wf = trtest::MakeWF("XX", 0, trtest::MixedRows());
    TNTOs* ntos = wf->CalcNTOs(*c.set, 1.0);
    SetLapackEntries(std::nullopt);
    ASSERT_NE(ntos, nullptr);
    const int n = ntos->NTOPairs->Count();
    ASSERT_GE(n, 3);
    double sum = 0;
    for (int k = 0; k < n; ++k) {
      const TNTOPair* p = ntos->NTOPairs->Get(k);
      sum += p->Amplitude;
      weightsOfPath[path].push_back(p->Amplitude);
      if (k > 0) {
        EXPECT_LE(p->Amplitude, ntos->NTOPairs->Get(k - 1)->Amplitude);
      }
      for (int q = 0; q < n; ++q) {
        const TNTOPair* r = ntos->NTOPairs->Get(q);
        double hh = 0, pp = 0, hp = 0;
        for (int i = 0; i < c.w.s->Size(); ++i)
          for (int j = 0; j < c.w.s->Size(); ++j) {
            const double s = c.w.s->GetItem(i, j);
            hh += p->FromOrb->OccList[i] * s * r->FromOrb->OccList[j];
            pp += p->ToOrb->OccList[i] * s * r->ToOrb->OccList[j];
            hp += p->FromOrb->OccList[i] * s * r->ToOrb->OccList[j];
          }
        EXPECT_NEAR(hh, k == q ? 1.0 : 0.0, 1e-10);
        EXPECT_NEAR(pp, k == q ? 1.0 : 0.0, 1e-10);
        EXPECT_NEAR(hp, 0.0, 1e-10);
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    const auto fromAmplitudes = wf->CalcTransDipole(*c.d, *c.set, 1.0, false);
    EXPECT_LT(trtest::MaxDiff(NTOTransitionDipole(*ntos, *c.d, true, false), fromAmplitudes), 1e-10);
  }
  ASSERT_EQ(weightsOfPath[0].size(), weightsOfPath[1].size());
  for (size_t k = 0; k < weightsOfPath[0].size(); ++k) EXPECT_NEAR(weightsOfPath[0][k], weightsOfPath[1][k], 1e-12);
}

TEST(NTOs, UnrestrictedStateHasAlphaAndBetaPairs) {
  auto c = trtest::MakeWaterCase(poptest::TShell::UHF, 5, 4);
  std::vector<TAmpRow> alpha{{5, 6, 0.7}, {4, 8, 0.3}}, beta{{4, 5, 0.6}, {3, 7, -0.2}};
  double s = 0;
  for (const auto* rows : {&alpha, &beta})
    for (const auto& r : *rows) s += std::get<2>(r) * std::get<2>(r);
  for (auto* rows : {&alpha, &beta})
    for (auto& r : *rows) std::get<2>(r) /= std::sqrt(s);
  auto wf = NewObj<TCISWaveFunction>();
  trtest::AddVector(*wf, "AA", 1, alpha);
  trtest::AddVector(*wf, "BB", 2, beta);
  TNTOs* ntos = wf->CalcNTOs(*c.set, 1.0);
  ASSERT_NE(ntos, nullptr);
  EXPECT_TRUE(ntos->NTOSet->IsUHF);
  ASSERT_EQ(ntos->NTOPairs->Count(), 4);
  double sum = 0;
  int betaPairs = 0;
  for (int k = 0; k < 4; ++k) {
    sum += ntos->NTOPairs->Get(k)->Amplitude;
    betaPairs += ntos->NTOPairs->Get(k)->Text == "beta->beta";
  }
  EXPECT_EQ(betaPairs, 2);
  EXPECT_NEAR(sum, 1.0, 1e-12);
  EXPECT_EQ(ntos->NTOSet->FBetaOrbitals->Count(), 4);
  EXPECT_LT(trtest::MaxDiff(NTOTransitionDipole(*ntos, *c.d, false, false), wf->CalcTransDipole(*c.d, *c.set, 1.0)),
            1e-10);
}

// The excited state owns its NTOs; a calculation that shows the set among its orbital sets only
// refers to it and lets go of it when it is freed.
TEST(NTOs, SetShownByTheCalculationIsFreedOnce) {
  auto w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  auto spectrum = NewObj<TCISCalculatedSpectr>();
  auto state = NewObj<TCISExcitedState>();
  trtest::AddVector(*state->WaveFunction, "XX", 0, trtest::MixedRows());
  TExcitedState* st = state.get();
  spectrum->ExcitedStates()->Add(state.release());
  w.unit->WorkExS()->CalculatedSpectrs->Add(spectrum.release());
  TNTOs* ntos = st->WaveFunction->CalcNTOs(*w.unit->MOsSet(), 1.0);
  ASSERT_NE(ntos, nullptr);
  ntos->NTOSet->Name = "NTOs for state 1";
  w.unit->CustomOrbitalsSets()->Add(ntos->NTOSet.get());
  TMoUnit::ClearAndFree(std::move(w.unit));
}

}  // namespace
}  // namespace zt
