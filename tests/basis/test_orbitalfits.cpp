// Gaussian bases from numerical orbitals: hydrogen orbitals fitted on the default grid, the
// segmented variant, fits on given sets and curve combinations.
#include <gtest/gtest.h>

#include <cmath>

#include "basis/gaussfit.h"
#include "basis/gaussnorm.h"
#include "basis/radialorbitals.h"
#include "core/linereader.h"

namespace zt {
namespace {

double P1s(double r) { return 2 * r * std::exp(-r); }
double P2s(double r) { return r * (2 - r) * std::exp(-r / 2) / (2 * std::sqrt(2.0)); }
double P2p(double r) { return r * r * std::exp(-r / 2) / (2 * std::sqrt(6.0)); }
double P3s(double r) {
  return 2 * r * (27 - 18 * r + 2 * r * r) * std::exp(-r / 3) / (81 * std::sqrt(3.0));
}

// The same values to the sixteen digits of the record file.
bool SameCurve(const TDoubleList& a, const TDoubleList& b) {
  if (a.Count() != b.Count()) return false;
  for (int j = 0; j < a.Count(); ++j)
    if (std::fabs(a[j] - b[j]) > 1e-15 * std::fabs(a[j])) return false;
  return true;
}

struct Orbital {
  const char* title;
  int n, L;
  double (*P)(double);
  double occ;
};

// A set on the default grid with the given orbitals (records 4 on).
std::unique_ptr<THFJ> HydrogenSet(std::initializer_list<Orbital> orbitals) {
  auto h = THFJ::CreateEmpty(nullptr);
  const TDoubleList& g = h->GetPoints();
  for (const Orbital& o : orbitals) {
    auto r = std::make_unique<THFJRec>(g.Count());
    for (int j = 0; j < g.Count(); ++j) r->HFJOrb1->SetItems(j, o.P ? o.P(g[j]) : 0.0);
    r->L = o.L;
    r->n = o.n;
    r->J2p1 = o.L == 0 ? 2 : 2 * o.L;
    r->Title = o.title;
    r->Occ = o.occ;
    h->HFJRecs->Add(std::move(r));
  }
  return h;
}

// Overlap of a normalised general function (coefficients of normalised primitives) with an
// analytic orbital P(r), by a fine Simpson rule independent of the fitting grid.
double Overlap(double (*P)(double), const TGeneralBasisFunction& f) {
  const int L = f.L;
  const int N = 200000;
  const double R = 80, h = R / N;
  double s = 0, ff = 0, pp = 0;
  for (int j = 0; j <= N; ++j) {
    const double r = j * h;
    double g = 0;
    for (int k = 0; k < f.GeneralExps->Count(); ++k)
      g += f.GeneralCoefs->GetItems(k) * GetGaussNorm(L, f.GeneralExps->GetItems(k)) *
           std::exp(-f.GeneralExps->GetItems(k) * r * r);
    const double pf = std::pow(r, L + 1) * g;
    const double w = (j == 0 || j == N) ? 1 : (j % 2 ? 4 : 2);
    s += w * pf * P(r);
    ff += w * pf * pf;
    pp += w * P(r) * P(r);
  }
  return s / std::sqrt(ff * pp);
}

TEST(OrbitalFits, HydrogenOrbitalsFromOneSharedSetPerL) {
  auto h = HydrogenSet({{"1S", 1, 0, P1s, 1}, {"2S", 2, 0, P2s, 1}, {"2P", 2, 1, P2p, 1}});
  const TGeneratedAtomicBasis b = h->ApproximateByGauss(7, 4, 0, 0, 0, true, 0, 0, 1, 0.01, 1.0, 1.3, 3.0, false);
  const TGeneralAtomicBasis& ab = *b.Basis;
  EXPECT_EQ(ab.ParentAtom, b.Atom.get());
  ASSERT_EQ(ab.GeneralBasisFunctions.Count(), 3);
  ASSERT_EQ(ab.GeneralExpses.Count(), 2);
  EXPECT_EQ(ab.GeneralExpses.GetWithL(0)->Count(), 7);
  EXPECT_EQ(ab.GeneralExpses.GetWithL(1)->Count(), 4);
  // Figures (7 s and 4 p exponents): overlaps 0.9999969 (1s), 0.9999973 (2s), 0.9999855 (2p).
  double (*P[3])(double) = {P1s, P2s, P2p};
  for (int i = 0; i < 3; ++i) {
    const TGeneralBasisFunction& f = *ab.GeneralBasisFunctions.Get(i);
    EXPECT_EQ(f.GeneralExps, ab.GeneralExpses.GetWithL(f.L)) << i;  // the atom's shared set
    EXPECT_EQ(f.ParentAtom, b.Atom.get());
    EXPECT_GE(std::fabs(Overlap(P[i], f)), 0.999) << i;
  }
  EXPECT_EQ(ab.GeneralBasisFunctions.Get(0)->L, 0);
  EXPECT_EQ(ab.GeneralBasisFunctions.Get(2)->L, 1);
}

TEST(OrbitalFits, OneSelectedRecord) {
  auto h = HydrogenSet({{"1S", 1, 0, P1s, 1}, {"2P", 2, 1, P2p, 1}, {"2S", 2, 0, P2s, 1}});
  // Record 5 is the 2p: only L 1 contributes.
  const TGeneratedAtomicBasis b = h->ApproximateByGauss(4, 3, 0, 0, 0, false, 5, 0, 1, 0.01, 1.0, 1.3, 3.0, true);
  ASSERT_EQ(b.Basis->GeneralBasisFunctions.Count(), 1);
  const TGeneralBasisFunction& f = *b.Basis->GeneralBasisFunctions.Get(0);
  EXPECT_EQ(f.L, 1);
  EXPECT_EQ(f.NaturalOcc, 1.0);
  EXPECT_EQ(b.Basis->GeneralExpses.GetWithL(0), nullptr);
  EXPECT_GE(std::fabs(Overlap(P2p, f)), 0.99);
}

TEST(OrbitalFits, SegmentedBasis) {
  auto h = HydrogenSet({{"1S", 1, 0, P1s, 1}, {"2S", 2, 0, P2s, 1}, {"3S", 3, 0, P3s, 1}});
  for (bool uncontract : {false, true}) {
    std::vector<std::string> rep;
    const TGeneratedAtomicBasis b = h->ApproximateByGaussSegment(3, 0, 0, 0, 0, false, 0, 1, uncontract, 1.0, rep);
    const TGeneralAtomicBasis& ab = *b.Basis;
    // The first segment (1s) takes three exponents; each later curve is fitted alone on top of
    // what came before, with one exponent here (SegAccuracy 1 is met at once), and each of its
    // exponents becomes a function of its own.
    const int first = uncontract ? 3 : 1;
    ASSERT_EQ(ab.GeneralBasisFunctions.Count(), first + 2) << uncontract;
    ASSERT_NE(ab.GeneralExpses.GetWithL(0), nullptr);
    EXPECT_EQ(ab.GeneralExpses.GetWithL(0)->Count(), 3 + 1 + 1);
    if (uncontract) {
      // Single primitives: after normalisation their one coefficient is 1.
      for (int i = 0; i < 3; ++i) {
        const TGeneralBasisFunction& f = *ab.GeneralBasisFunctions.Get(i);
        int nonZero = 0;
        for (double c : f.GeneralCoefs->Items())
          if (c != 0) {
            ++nonZero;
            EXPECT_NEAR(c, 1.0, 1e-12);
          }
        EXPECT_EQ(nonZero, 1);
      }
    } else {
      EXPECT_GE(std::fabs(Overlap(P1s, *ab.GeneralBasisFunctions.Get(0))), 0.99);
    }
    ASSERT_GE(rep.size(), 10u);
    EXPECT_EQ(rep[0], "Final NewExps");
    EXPECT_EQ(rep[1], "Count = 5");
    EXPECT_EQ(rep[7], "SetOfNewCoefs.Count = 3");
    EXPECT_EQ(rep[8], "");
    EXPECT_EQ(rep[9], "Dispers");
    EXPECT_EQ(rep.size(), 13u);
  }
}

TEST(OrbitalFits, CoefficientsOnGivenSets) {
  auto h = HydrogenSet({{"1S", 1, 0, P1s, 1}, {"2P", 2, 1, P2p, 1}, {"4F", 4, 3, nullptr, 0}});
  TGeneralExpses sets;
  for (int L : {0, 1}) {
    auto e = std::make_unique<TGeneralExps>(0, L);
    for (int k = 0; k < 8; ++k) e->lst->Add(0.03 * std::pow(2.8, k));
    sets.Add(std::move(e));
  }
  TAtom atom;
  auto ab = h->GenGenGeneralAtomicBasis(sets, &atom);
  // Only the 2p: s orbitals are not fitted, and the f orbital's L has no set.
  ASSERT_EQ(ab->GeneralBasisFunctions.Count(), 1);
  const TGeneralBasisFunction& p = *ab->GeneralBasisFunctions.Get(0);
  EXPECT_EQ(p.Comment, "2P    1");
  EXPECT_EQ(p.GeneralExps, ab->GeneralExpses.GetWithL(1));
  EXPECT_NE(ab->GeneralExpses.GetWithL(1), sets.GetWithL(1));  // a copy of the sets
  EXPECT_NE(ab->GeneralExpses.GetWithL(0), nullptr);           // every set is copied
  EXPECT_EQ(p.ParentAtom, &atom);
  EXPECT_GE(std::fabs(Overlap(P2p, p)), 0.995);  // 0.9983: the set is a little tight for the 2p
  EXPECT_LT(p.Dispers, 1e-2);                     // 3.5e-3 for the same reason
}

TEST(OrbitalFits, CurveAsCombinationOfTheSOrbitals) {
  auto h = HydrogenSet({{"1S", 1, 0, P1s, 1}, {"2P", 2, 1, P2p, 1}, {"2S", 2, 0, P2s, 1}});
  const TDoubleList& g = h->GetPoints();
  TDoubleList curve;
  for (int j = 0; j < g.Count(); ++j) curve.Add(0.3 * P1s(g[j]) - 0.5 * P2s(g[j]));
  h->ApproxCurveByHFJRecs(curve, 512);
  ASSERT_EQ(h->HFJRecs->Count(), 4 + 3 + 3);
  h->ApproxCurveByHFJRecs(curve, 512);  // the second run updates the three records
  ASSERT_EQ(h->HFJRecs->Count(), 4 + 3 + 3);
  const THFJRec* src = h->HFJRecs->GetByTitle("Source curve");
  const THFJRec* fit = h->HFJRecs->GetByTitle("New curve");
  const THFJRec* diff = h->HFJRecs->GetByTitle("Diff curve * 100");
  ASSERT_TRUE(src && fit && diff);
  EXPECT_EQ(diff->Factor1, 100.0);
  EXPECT_EQ(src->HFJOrb1->Items(), curve.Items());
  for (int j = 0; j < g.Count(); ++j) {
    EXPECT_NEAR(fit->HFJOrb1->GetItems(j), curve[j], 1e-10);
    EXPECT_NEAR(diff->HFJOrb1->GetItems(j), fit->HFJOrb1->GetItems(j) - curve[j], 1e-15);
  }
}

TEST(OrbitalFits, GreedyChoiceOfTheOrbitalsUsed) {
  // Eight records: four header records and four orbitals, three of them s.
  auto h = HydrogenSet({{"1S", 1, 0, P1s, 1}, {"2S", 2, 0, P2s, 1}, {"2P", 2, 1, P2p, 1}, {"3S", 3, 0, P3s, 1}});
  const TDoubleList& g = h->GetPoints();
  TDoubleList curve;
  for (int j = 0; j < g.Count(); ++j) curve.Add(0.3 * P1s(g[j]) + 0.2 * P3s(g[j]));
  const std::string file = ::testing::TempDir() + "zt_reduced.dat";
  h->ApproxCurveByHFJRecsOpt(curve, 512, file);
  // The reduced set: header records and the three s orbitals it started from.
  auto reduced = THFJ::LoadFromFile(file, "");
  ASSERT_EQ(reduced->HFJRecs->Count(), 4 + 3);
  EXPECT_TRUE(SameCurve(*reduced->HFJRecs->Get(6)->HFJOrb1, *h->HFJRecs->Get(7)->HFJOrb1));
  const THFJRec* fit = h->HFJRecs->GetByTitle("New curve");
  ASSERT_TRUE(fit);
  for (int j = 0; j < g.Count(); j += 7) EXPECT_NEAR(fit->HFJOrb1->GetItems(j), curve[j], 1e-9);

  // Orbitals beyond position 14 are chosen one by one: with eleven p records first, the s
  // orbitals stand at 15 on.
  auto many = HydrogenSet({{"2P", 2, 1, P2p, 1}, {"2P", 2, 1, P2p, 1}, {"2P", 2, 1, P2p, 1}, {"2P", 2, 1, P2p, 1},
                           {"2P", 2, 1, P2p, 1}, {"2P", 2, 1, P2p, 1}, {"2P", 2, 1, P2p, 1}, {"2P", 2, 1, P2p, 1},
                           {"2P", 2, 1, P2p, 1}, {"2P", 2, 1, P2p, 1}, {"2P", 2, 1, P2p, 1}, {"1S", 1, 0, P1s, 1},
                           {"2S", 2, 0, P2s, 1}, {"3S", 3, 0, P3s, 1}});
  many->ApproxCurveByHFJRecsOpt(curve, 512, file);
  auto chosen = THFJ::LoadFromFile(file, "");
  ASSERT_GE(chosen->HFJRecs->Count(), 4 + 2);
  // The 1s and 3s make the curve; the first chosen is the one that alone fits it best.
  bool has1s = false, has3s = false;
  for (int i = 4; i < chosen->HFJRecs->Count(); ++i) {
    has1s |= SameCurve(*chosen->HFJRecs->Get(i)->HFJOrb1, *many->HFJRecs->Get(15)->HFJOrb1);
    has3s |= SameCurve(*chosen->HFJRecs->Get(i)->HFJOrb1, *many->HFJRecs->Get(17)->HFJOrb1);
  }
  EXPECT_TRUE(has1s);
  EXPECT_TRUE(has3s);
}

}  // namespace
}  // namespace zt
