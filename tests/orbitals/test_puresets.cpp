// Pure, cartesian and projected orbital sets, the actually-pure test, coefficient deletion and
// C2v labels.  The conversions are checked independently of their own arithmetic: orbitals are
// evaluated at points with each set's own basis, and a pure set must give the values of the
// cartesian set it came from.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "chem/aocodes.h"
#include "chem/shells.h"
#include "calc_test_util.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/puresets.h"

using namespace zt;
using namespace zt::calctest;

namespace {

const double kPoints[][3] = {{0.3, -0.2, 0.5}, {-0.7, 0.4, 0.1}, {0.05, 0.9, -0.6}, {1.1, 0.2, 0.3}, {0.0, 0.0, 0.0}};

void ExpectSameValues(TBasis& basisA, int orderA, const TCustomOrbitals& a, TBasis& basisB, int orderB,
                      const TCustomOrbitals& b, double tol) {
  ASSERT_EQ(a.Count(), b.Count());
  for (const auto& p : kPoints) {
    auto va = OrbitalValues(basisA, orderA, a, p[0], p[1], p[2]);
    auto vb = OrbitalValues(basisB, orderB, b, p[0], p[1], p[2]);
    for (size_t k = 0; k < va.size(); ++k) EXPECT_NEAR(va[k], vb[k], tol) << "orbital " << k << " at " << p[0];
  }
}

// One carbon atom with one cartesian d shell in Gaussian order; the five orbitals are the five
// pure d functions.
struct TOneD {
  TAtoms atoms{true};
  std::unique_ptr<TBasis> basis;
  std::unique_ptr<TMOsSet> set;

  explicit TOneD(double sComponentOfLast = 0) {
    AddAtom(atoms, "C", 6, 0.1, -0.2, 0.3);
    basis = OneDShellBasis(atoms, kOrderGaussian);
    std::vector<TRealArray> coefs;
    for (int k = 0; k < 5; ++k) {
      TRealArray pure(6, 0.0);
      pure[static_cast<size_t>(k)] = 1.0;
      if (k == 4) pure[5] = sComponentOfLast;  // the s-like function of the shell
      coefs.push_back(PureToOrderedCart(atoms, kOrderGaussian, pure));
    }
    set = MakeSet(&atoms, basis.get(), kOrderGaussian, MakeMOs(coefs, {2, 2, 0, 0, 0}));
  }
};

}  // namespace

TEST(PureSets, OneCartesianDShellIsActuallyPure) {
  TOneD d;
  EXPECT_EQ(d.atoms.Get(0)->AOs.Count(), 6);
  EXPECT_TRUE(IsCart(*d.set));
  EXPECT_EQ(d.set->FIsCart, 1);
  EXPECT_TRUE(IsActuallyPure(*d.set));

  // 2e-5 of the s-like function in a virtual orbital is enough to make it not pure.
  TOneD impure(2e-5);
  EXPECT_TRUE(IsCart(*impure.set));
  EXPECT_FALSE(IsActuallyPure(*impure.set));
  // Below the tolerance it stays pure.
  TOneD almost(0.9e-5);
  EXPECT_TRUE(IsActuallyPure(*almost.set));
}

TEST(PureSets, PureSetOfOneDShellWithAndWithoutTheSLikeFunction) {
  TOneD d;
  auto pure = GenPureMOsSet(*d.set, true);
  ASSERT_NE(pure, nullptr);
  EXPECT_EQ(pure->Name, "Main molecular orbitals- Pure");
  EXPECT_EQ(pure->AOsOrdering, kOrderDefault);
  EXPECT_TRUE(pure->OwnAtoms);
  EXPECT_TRUE(pure->OwnBasis);
  EXPECT_FALSE(pure->IsUHF);
  EXPECT_TRUE(pure->HasEnergy());
  EXPECT_NE(dynamic_cast<TMOsSet*>(pure.get()), nullptr);
  ASSERT_EQ(pure->GetOrbCount(kSpinAlpha), 5);
  EXPECT_EQ(pure->Basis->Size(), 5);
  for (int k = 0; k < 5; ++k) {
    const TCustomOrbital* o = pure->GetOrb(k, kSpinAlpha);
    ASSERT_EQ(o->Size(), 5);
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(o->OccList[j], j == k ? 1.0 : 0.0, 1e-12) << k << "," << j;
    EXPECT_EQ(o->OrbitalID, k + 1);
    EXPECT_EQ(o->Energy, -10.0 + k);
    EXPECT_EQ(o->OccupationNum, k < 2 ? 2.0 : 0.0);
  }
  EXPECT_FALSE(IsCart(*pure));
  EXPECT_EQ(GenPureMOsSet(*pure, true), nullptr);  // not cartesian any more
  // The set's own operation is the same conversion.
  auto viaSet = d.set->GenPureMOsSet(true);
  ASSERT_NE(viaSet, nullptr);
  ASSERT_EQ(viaSet->GetOrbCount(kSpinAlpha), 5);
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(viaSet->GetOrb(k, kSpinAlpha)->OccList, pure->GetOrb(k, kSpinAlpha)->OccList) << k;
  EXPECT_TRUE(IsActuallyPure(*pure));

  // Keeping the s-like function: 6 coefficients, the five d functions first.
  auto pure6 = GenPureMOsSet(*d.set, false);
  ASSERT_NE(pure6, nullptr);
  EXPECT_EQ(pure6->Basis->Size(), 6);
  ASSERT_EQ(pure6->AOs()->Count(), 6);
  for (int j = 0; j < 5; ++j) EXPECT_LT(pure6->AOs()->Get(j)->Symmetry, 1000);
  EXPECT_GT(pure6->AOs()->Get(5)->Symmetry, 999);
  for (int k = 0; k < 5; ++k) {
    const TCustomOrbital* o = pure6->GetOrb(k, kSpinAlpha);
    ASSERT_EQ(o->Size(), 6);
    EXPECT_NEAR(o->OccList[k], 1.0, 1e-12);
    EXPECT_NEAR(o->OccList[5], 0.0, 1e-12);
  }
  // Evaluated at points, each pure set gives the values of the cartesian orbitals.
  ExpectSameValues(*d.basis, kOrderGaussian, *d.set->FAlphaOrbitals, *pure->Basis, kOrderDefault,
                   *pure->FAlphaOrbitals, 1e-10);
  ExpectSameValues(*d.basis, kOrderGaussian, *d.set->FAlphaOrbitals, *pure6->Basis, kOrderDefault,
                   *pure6->FAlphaOrbitals, 1e-10);

  // The impure set carries its s-like component there.
  TOneD impure(2e-5);
  auto p6 = GenPureMOsSet(*impure.set, false);
  EXPECT_NEAR(p6->GetOrb(4, kSpinAlpha)->OccList[5], 2e-5, 1e-12);
}

TEST(PureSets, PureOrbitalsHaveTheValuesOfTheCartesianOnes) {
  // Water with a cartesian cc-pVDZ basis in Gaussian order: s, p and 6-function d shells.
  TAtoms atoms(true);
  AddWater(atoms);
  auto basis = LibraryBasis(atoms, "cc-pvdz.gbs", false, kOrderGaussian);
  ASSERT_EQ(basis->Size(), 25);
  std::vector<TRealArray> coefs;
  for (const auto& v : RandomPureVectors(atoms, kOrderGaussian, 24, 7)) coefs.push_back(PureToOrderedCart(atoms, kOrderGaussian, v));
  auto set = MakeSet(&atoms, basis.get(), kOrderGaussian, MakeMOs(coefs, std::vector<double>(5, 2.0)));

  EXPECT_TRUE(IsActuallyPure(*set));
  for (bool spDel : {true, false}) {
    auto pure = GenPureMOsSet(*set, spDel);
    ASSERT_NE(pure, nullptr);
    EXPECT_EQ(pure->GetNumberOfBasisFunctions(), spDel ? 24 : 25);
    ExpectSameValues(*basis, kOrderGaussian, *set->FAlphaOrbitals, *pure->Basis, kOrderDefault, *pure->FAlphaOrbitals,
                     1e-10);

    // And back to cartesian functions in the own order: the same values again.
    auto cart = GenCartesianMOsSet(*pure, spDel);
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->Name, "Main molecular orbitals- Pure- Cartesian");
    EXPECT_EQ(cart->GetNumberOfBasisFunctions(), 25);
    ASSERT_NE(cart->Basis, nullptr);
    ExpectSameValues(*basis, kOrderGaussian, *set->FAlphaOrbitals, *cart->Basis, kOrderDefault, *cart->FAlphaOrbitals,
                     1e-10);
  }
  EXPECT_EQ(GenCartesianMOsSet(*set, true), nullptr);  // already cartesian

  // Reordering only: the own cartesian order, same values.
  auto reordered = GenCartesianMOsSetInDefauldOrderingFromCart(*set);
  ASSERT_NE(reordered, nullptr);
  EXPECT_EQ(reordered->Name, "Main molecular orbitals- Cartesian");
  ExpectSameValues(*basis, kOrderGaussian, *set->FAlphaOrbitals, *reordered->Basis, kOrderDefault,
                   *reordered->FAlphaOrbitals, 1e-10);
}

TEST(PureSets, UnrestrictedSetsConvertBothSpins) {
  TAtoms atoms(true);
  AddWater(atoms);
  auto basis = LibraryBasis(atoms, "cc-pvdz.gbs", false, kOrderGaussian);
  std::vector<TRealArray> ca, cb;
  for (const auto& v : RandomPureVectors(atoms, kOrderGaussian, 6, 11)) ca.push_back(PureToOrderedCart(atoms, kOrderGaussian, v));
  for (const auto& v : RandomPureVectors(atoms, kOrderGaussian, 4, 12)) cb.push_back(PureToOrderedCart(atoms, kOrderGaussian, v));
  auto set = std::make_unique<TMOsSet>();
  set->Atoms = &atoms;
  set->Basis = basis.get();
  set->AOsOrdering = kOrderGaussian;
  set->IsUHF = true;
  set->Name = "uhf";
  set->SetLists(MakeMOs(ca), MakeMOs(cb));

  EXPECT_TRUE(IsActuallyPure(*set));
  auto pure = GenPureMOsSet(*set, true);
  ASSERT_NE(pure, nullptr);
  EXPECT_TRUE(pure->IsUHF);
  ASSERT_NE(pure->OwnBetaList(), nullptr);
  EXPECT_EQ(pure->GetOrbCount(kSpinBeta), 4);
  ExpectSameValues(*basis, kOrderGaussian, *set->OwnBetaList(), *pure->Basis, kOrderDefault, *pure->OwnBetaList(), 1e-10);

  // A lower-L component in a beta orbital alone makes the set impure.
  TRealArray v = RandomPureVectors(atoms, kOrderGaussian, 1, 13)[0];
  v[static_cast<size_t>(LowerLPositions(atoms, kOrderGaussian)[0])] = 3e-5;
  set->OwnBetaList()->Get(3)->OccList = PureToOrderedCart(atoms, kOrderGaussian, v);
  EXPECT_FALSE(IsActuallyPure(*set));
}

TEST(PureSets, MoreOrbitalsThanFunctionsIsNotActuallyPure) {
  TOneD d;
  d.set->FAlphaOrbitals->AddOrb(std::make_unique<TMO>(6));
  d.set->FAlphaOrbitals->AddOrb(std::make_unique<TMO>(6));
  EXPECT_EQ(d.set->FAlphaOrbitals->Count(), 7);
  EXPECT_FALSE(IsActuallyPure(*d.set));
}

TEST(PureSets, UnknownAOOrderGivesNoDerivedSet) {
  TOneD d;
  d.set->AOsOrdering = 0;  // a program whose AO order is not known
  EXPECT_TRUE(IsCart(*d.set));
  EXPECT_EQ(GenPureMOsSet(*d.set, true), nullptr);
  EXPECT_EQ(GenCartesianMOsSetInDefauldOrderingFromCart(*d.set), nullptr);
  EXPECT_TRUE(IsActuallyPure(*d.set));  // no pure form to find lower-L components in
  EXPECT_FALSE(HasShellOrdering(0));
  EXPECT_TRUE(HasShellOrdering(kOrderGaussian));
}

TEST(PureSets, PureSetWithoutBasisStillConvertsTheOrbitals) {
  TOneD d;
  d.set->Basis = nullptr;
  auto pure = GenPureMOsSet(*d.set, true);
  ASSERT_NE(pure, nullptr);
  EXPECT_EQ(pure->Basis, nullptr);
  EXPECT_EQ(pure->GetNumberOfBasisFunctions(), 5);
}

TEST(PureSets, ProjectionOntoThePureBasisGivesThePureCoefficients) {
  TOneD d;
  auto target = d.basis->ConvertToPure(kOrderGaussian, kOrderDefault, true);
  ASSERT_TRUE(target->OwnsAtoms());
  const int n = target->Size();
  auto projected = GetProjectedMOs(*d.set, std::move(target), nullptr, TRealArray(static_cast<size_t>(n), 1.0));
  ASSERT_NE(projected, nullptr);
  EXPECT_EQ(projected->Name, "New");
  EXPECT_TRUE(projected->OwnAtoms);
  EXPECT_TRUE(projected->OwnBasis);
  auto pure = GenPureMOsSet(*d.set, true);
  ASSERT_EQ(projected->GetOrbCount(kSpinAlpha), 5);
  for (int k = 0; k < 5; ++k) {
    const TCustomOrbital* a = projected->GetOrb(k, kSpinAlpha);
    const TCustomOrbital* b = pure->GetOrb(k, kSpinAlpha);
    ASSERT_EQ(a->Size(), 5);
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(a->OccList[j], b->OccList[j], 1e-9);
    EXPECT_EQ(a->OrbitalID, k + 1);
    EXPECT_EQ(a->OccupationNum, b->OccupationNum);
  }

  // Renormalisation factors scale the coefficients; too few of them are refused.
  auto target2 = d.basis->ConvertToPure(kOrderGaussian, kOrderDefault, true);
  auto scaled = GetProjectedMOs(*d.set, std::move(target2), nullptr, TRealArray{2, 2, 2, 2, 2});
  EXPECT_NEAR(scaled->GetOrb(0, kSpinAlpha)->OccList[0], 2.0, 1e-9);
  auto target3 = d.basis->ConvertToPure(kOrderGaussian, kOrderDefault, true);
  EXPECT_THROW(GetProjectedMOs(*d.set, std::move(target3), nullptr, TRealArray{1, 1}), ERangeError);
  d.set->Basis = nullptr;
  auto target4 = d.basis->ConvertToPure(kOrderGaussian, kOrderDefault, true);
  EXPECT_THROW(GetProjectedMOs(*d.set, std::move(target4), nullptr, TRealArray(5, 1.0)), Exception);
}

namespace {
// A set over one atom whose AOs are given by code, restricted, without basis.
struct TCodedSet {
  TAtoms atoms{true};
  std::unique_ptr<TMOsSet> set;
  TCodedSet(const std::vector<int>& codes, const std::vector<TRealArray>& coefs, const std::vector<double>& occs) {
    AddAtom(atoms, "C", 6, 0, 0, 0);
    for (int c : codes) atoms.Get(0)->AOs.Add(0, c);
    set = MakeSet(&atoms, nullptr, kOrderDefault, MakeMOs(coefs, occs));
  }
  TCustomOrbital* Orb(int k) const { return set->GetOrb(k, kSpinAlpha); }
};
}  // namespace

TEST(PureSets, C2vLabels) {
  // s (A1), dxz (B1), px (B1), py (B2), dxy (A2), a g function (L 4, A1 in its own code)
  const std::vector<int> codes = {1, 6, 2, 3, 9, 45};
  TCodedSet cs(codes,
               {{0.7, 0.6, 0, 0, 0, 0},       // mixed within 0.2 of the largest: "??"
                {0.7, 0.3, 0, 0, 0, 0},       // clearly a1; largest outside 0.3
                {0.1, 0.2, -0.9, 0.05, 0, 0}, // b1 (px largest); outside: s 0.1, py 0.05
                {0.1, 0, 0, 0, 0, 0},         // largest below 0.2: every other class is in the window
                {0, 0, 0, 0, 0.8, 0}},
               {});
  cs.Orb(1)->SetText(std::string("note"));
  // An orbital without coefficients is left alone.
  cs.set->FAlphaOrbitals->AddOrb(std::make_unique<TMO>());
  EXPECT_TRUE(SetC2vSymm(*cs.set));
  EXPECT_EQ(cs.Orb(0)->Symmetry(), "??");
  EXPECT_EQ(cs.Orb(1)->Symmetry(), "a1");
  EXPECT_EQ(cs.Orb(1)->GetTextIfHave(), "note SErr=0.3");
  EXPECT_EQ(cs.Orb(2)->Symmetry(), "b1");
  EXPECT_EQ(cs.Orb(2)->GetTextIfHave(), " SErr=0.1");
  EXPECT_EQ(cs.Orb(3)->Symmetry(), "??");
  EXPECT_EQ(cs.Orb(3)->GetTextIfHave(), " SErr=0");
  EXPECT_EQ(cs.Orb(4)->Symmetry(), "a2");
  EXPECT_EQ(cs.Orb(5)->Symmetry(), "none");
  EXPECT_EQ(cs.Orb(5)->GetTextIfHave(), "");
}

TEST(PureSets, C2vMixingNeedsAFunctionBelowG) {
  // px (B1) largest 0.8; a g function of another class at 0.7 does not mix (L 4), it only counts
  // as error; pz (A1) at 0.65 mixes.
  const int gA2 = [] {
    for (int c = 45; c <= 53; ++c)
      if (GetC2vSymmOfAO(c) == 4) return c;
    return 0;
  }();
  ASSERT_NE(gA2, 0);
  TCodedSet cs({2, gA2, 4}, {{0.8, 0.7, 0}, {0.8, 0.7, 0.65}}, {});
  SetC2vSymm(*cs.set);
  EXPECT_EQ(cs.Orb(0)->Symmetry(), "b1");
  EXPECT_EQ(cs.Orb(0)->GetTextIfHave(), " SErr=0.7");
  EXPECT_EQ(cs.Orb(1)->Symmetry(), "??");
}

TEST(PureSets, DeletingCoefficientsByL) {
  // px py pz s: an occupied orbital made only of p functions loses everything and becomes an
  // unoccupied orbital with all coefficients 1; a virtual one keeps its p coefficients.
  TCodedSet cs({2, 3, 4, 1}, {{0.5, 0.5, 0.7, 0}, {0.3, 0.1, 0.2, 0.9}, {0.6, 0.8, 0, 0}, {}}, {2, 2, 0, 0});
  DelOrbsCoeffsWithL(*cs.set, 1);
  EXPECT_EQ(cs.Orb(0)->OccList, (TRealArray{1, 1, 1, 1}));
  EXPECT_EQ(cs.Orb(0)->OccupationNum, 0);
  EXPECT_EQ(cs.Orb(1)->OccList, (TRealArray{0, 0, 0, 0.9}));
  EXPECT_EQ(cs.Orb(1)->OccupationNum, 2);
  EXPECT_EQ(cs.Orb(2)->OccList, (TRealArray{0.6, 0.8, 0, 0}));
  EXPECT_EQ(cs.Orb(3)->OccList, TRealArray{});  // no coefficients to set

  TCodedSet byCode({2, 3, 4, 1}, {{0.5, 0.5, 0.7, 0.1}}, {1});
  DelOrbsCoeffsWithSymms(*byCode.set, {3, 1});
  EXPECT_EQ(byCode.Orb(0)->OccList, (TRealArray{0.5, 0, 0.7, 0}));
}

TEST(PureSets, DeletingSPFunctionsBeyondTheThird) {
  // Five s functions and two p sets: the fourth and fifth s and nothing else go.
  const std::vector<int> codes = {1, 1, 1, 1, 1, 2, 3, 4, 2, 3, 4};
  TRealArray c(codes.size(), 0.5);
  TCodedSet cs(codes, {c, c}, {2, 0});
  DelAllSPExcept5s5p(*cs.set);
  TRealArray want = c;
  want[3] = want[4] = 0;
  EXPECT_EQ(cs.Orb(0)->OccList, want);
  EXPECT_EQ(cs.Orb(1)->OccList, c);  // virtual
}
