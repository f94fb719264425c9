// Four-component spinors: part arrays, rotations and linear combinations, coefficient matrices,
// AO contributions, and the cartesian, pure and projected copies of a spinor set (checked against
// the pure-set generator of ordinary orbital sets).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "basis/shellbasis.h"
#include "chem/aocodes.h"
#include "chem/shells.h"
#include "orbitals/puresets.h"
#include "orbitals/spinors.h"

namespace {

using namespace zt;

// A spinor with nL large and nS small functions; coefficient k of part p is base + 10 p + k.
std::unique_ptr<TBiSpinorMO> MakeSpinor(int nL, int nS, double base) {
  auto s = std::make_unique<TBiSpinorMO>(nL, nS);
  auto fill = [&](TComplexArray& a, double off) {
    for (size_t k = 0; k < a.size(); ++k) a[k] = {base + off + static_cast<double>(k), -(base + off + static_cast<double>(k)) / 2};
  };
  fill(s->OccListB.Large.Alpha, 0);
  fill(s->OccListB.Large.Beta, 10);
  fill(s->OccListB.Small.Alpha, 20);
  fill(s->OccListB.Small.Beta, 30);
  return s;
}

std::unique_ptr<TBiSpinorMOs> MakeList(int count, int nL, int nS) {
  auto l = std::make_unique<TBiSpinorMOs>();
  for (int i = 0; i < count; ++i) l->AddOrb(MakeSpinor(nL, nS, 100.0 * (i + 1)));
  return l;
}

TEST(Spinors, ConstructionSizesAndPartArrays) {
  TBiSpinorMO s(3, 0);
  EXPECT_EQ(s.SizeL(), 3);
  EXPECT_EQ(s.SizeS(), 0);
  EXPECT_TRUE(s.OccListB.Small.Beta.empty());
  EXPECT_FALSE(s.HaveOccLst());

  auto t = MakeSpinor(2, 3, 1);
  t->FillOccLists();
  EXPECT_EQ(t->OccListLbRe, (TRealArray{11, 12}));
  EXPECT_EQ(t->OccListSbIm, (TRealArray{-15.5, -16, -16.5}));
  t->OccListLaRe[1] = 7;
  t->FillOccListFromOccLists();
  EXPECT_EQ(t->OccListB.Large.Alpha[1].Re, 7);
  EXPECT_EQ(t->OccListB.Small.Beta[2].Im, -16.5);

  t->MultSelfByI();  // (re, im) -> (-im, re)
  EXPECT_EQ(t->OccListB.Large.Alpha[0].Re, 0.5);
  EXPECT_EQ(t->OccListB.Large.Alpha[0].Im, 1);

  // Only the real parts of the large alpha coefficients count as "having coefficients".
  TBiSpinorMO u(2, 2);
  u.OccListB.Large.Alpha[0].Im = 1;
  u.OccListB.Large.Beta[0].Re = 1;
  u.OccListB.Small.Alpha[0].Re = 1;
  EXPECT_FALSE(u.HaveOccLst());
  u.OccListB.Large.Alpha[1].Re = -1e-12;
  EXPECT_TRUE(u.HaveOccLst());
}

TEST(Spinors, ListSizesAndCoefficientMatrices) {
  TBiSpinorMOs empty;
  EXPECT_EQ(empty.SizeL(), 0);
  EXPECT_EQ(empty.Size(), 0);
  EXPECT_EQ(empty.GetLCAOMatrixL_aRe()->Size(), 0);
  EXPECT_EQ(empty.GetLCAOMatrixS_bIm()->Size(), 0);

  auto l = MakeList(2, 3, 4);
  EXPECT_EQ(l->Size(), 7);
  const TQMatrix* m = l->GetLCAOMatrixL_bIm();
  ASSERT_EQ(m->Size(), 3);  // max(2 spinors, 3 functions)
  EXPECT_EQ(m->GetItem(1, 2), -(200 + 10 + 2) / 2.0);
  EXPECT_EQ(m->GetItem(2, 0), 0.0);  // no third spinor
  EXPECT_EQ(l->GetLCAOMatrixL_bIm(), m);  // cached
  const TQMatrix* s = l->GetLCAOMatrixS_aRe();
  ASSERT_EQ(s->Size(), 4);
  EXPECT_EQ(s->GetItem(0, 3), 100 + 20 + 3);
  EXPECT_EQ(l->GetLCAOMatrixL_bRe()->GetItem(0, 1), 111);
  EXPECT_EQ(l->GetLCAOMatrixL_aIm()->GetItem(1, 0), -100);
}

TEST(Spinors, RotateWithSignZeroOnlyScales) {
  auto l = MakeList(2, 2, 1);
  l->Rotate(0, 1, 0.5, 0);
  EXPECT_EQ(l->Get(0)->OccListB.Large.Alpha[1].Re, 0.5 * 101);
  EXPECT_EQ(l->Get(1)->OccListB.Small.Beta[0].Im, 0.5 * -(230.0 / 2));
}

TEST(Spinors, RotateMixesBothFromTheOldValues) {
  auto l = MakeList(2, 1, 0);
  l->Rotate(0, 1, 0.6, -1);  // s = -0.8
  const double a = 100, b = 200;
  EXPECT_NEAR(l->Get(0)->OccListB.Large.Alpha[0].Re, 0.6 * a - 0.8 * b, 1e-12);
  EXPECT_NEAR(l->Get(1)->OccListB.Large.Alpha[0].Re, 0.8 * a + 0.6 * b, 1e-12);
  EXPECT_THROW(l->Rotate(0, 2, 0.6, 1), EListError);
}

TEST(Spinors, LinearCombinationsAndSaveToFirst) {
  auto l = MakeList(3, 2, 1);
  auto lc = l->GetLC({1, 0, 2});
  EXPECT_EQ(lc->SizeL(), 2);
  EXPECT_EQ(lc->OccListB.Large.Beta[1].Re, 111 + 2 * 311);
  // Spinor 0 is overwritten although it is not among the terms.
  l->GetLCAndSaveToFirst({1, 2}, {1, -1});
  EXPECT_EQ(l->Get(0)->OccListB.Large.Alpha[0].Re, 200 - 300);
  EXPECT_EQ(l->Get(0)->OccListB.Small.Alpha[0].Im, -(220 - 320) / 2.0);
  EXPECT_EQ(l->Get(1)->OccListB.Large.Alpha[0].Re, 200);  // the terms stay
  // Spinor 0 among the terms: the sum is formed before it is replaced.
  l->GetLCAndSaveToFirst({0, 0}, {1, 1});
  EXPECT_EQ(l->Get(0)->OccListB.Large.Alpha[0].Re, -200);
  EXPECT_THROW(l->GetLCAndSaveToFirst({3}, {1}), EListError);
}

TEST(Spinors, AOContributions) {
  TBiSpinorMO s(2, 2);
  s.OccListB.Large.Alpha = {{1, 1}, {0, 0}};
  s.OccListB.Large.Beta = {{0, 0}, {0, 2}};
  s.OccListB.Small.Alpha = {{5, 6}, {7, 8}};
  s.OccListB.Small.Beta = {{9, 10}, {11, 12}};
  // fractions: T = 2 + 4
  auto f0 = s.GetAOsContributionList(nullptr, nullptr, 0, 0);
  ASSERT_EQ(f0->Count(), 2);
  EXPECT_NEAR(f0->GetItems(0), 2.0 / 6, 1e-15);
  EXPECT_EQ(f0->GetItems(1), 0.0);
  auto f2 = s.GetAOsContributionList(nullptr, nullptr, 0, 3);
  EXPECT_NEAR(f2->GetItems(1), 4.0 / 6, 1e-15);
  EXPECT_EQ(s.GetAOsContributionList(nullptr, nullptr, 0, 4)->GetItems(0), 0.0);  // outside the mode

  // gross: sum_j S(i, j) (Re a_i Re a_j + Im a_i Im a_j)
  TQMatrix ov(2);
  ov.SetItem(0, 0, 1);
  ov.SetItem(1, 1, 1);
  ov.SetItem(0, 1, 0.5);
  ov.SetItem(1, 0, 0.5);
  s.OccListB.Large.Alpha = {{1, 1}, {2, -1}};
  auto g = s.GetAOsContributionList(&ov, nullptr, 1, 1);
  EXPECT_NEAR(g->GetItems(0), 1 * 2 + 0.5 * (2 - 1), 1e-15);
  EXPECT_NEAR(g->GetItems(1), 0.5 * (2 - 1) + 1 * 5, 1e-15);
  EXPECT_EQ(s.GetAOsContributionList(nullptr, nullptr, 1, 0)->GetItems(0), 0.0);

  // raw coefficients
  const double want[8] = {2, -1, 0, 2, 7, 8, 11, 12};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(s.GetAOsContributionList(nullptr, nullptr, 2, c)->GetItems(1), want[c]) << c;
  EXPECT_EQ(s.GetAOsContributionList(nullptr, nullptr, 3, 8)->GetItems(1), 0.0);

  // A zero large component: every fraction is 0.
  TBiSpinorMO z(3, 1);
  z.OccListB.Small.Alpha[0] = {1, 1};
  auto fz = z.GetAOsContributionList(nullptr, nullptr, 0, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fz->GetItems(i), 0.0);
}

// ---- sets -------------------------------------------------------------------------------------

// One atom with an s and a cartesian d shell in DIRAC order (code 10).
struct TSpinorSetFixture {
  TAtoms atoms;
  std::unique_ptr<TBasis> basis;
  TSpinorSetFixture() {
    atoms.Add(std::make_unique<TAtom>(0.1, -0.2, 0.3, "C"));
    TShellBasis sb(&atoms, true);
    sb.Add(0, std::vector<std::array<double, 2>>{{1.3, 1.0}}, atoms.Get(0), false);
    sb.Add(2, std::vector<std::array<double, 2>>{{0.8, 1.0}}, atoms.Get(0), false);
    basis = sb.GetBasisForAtoms(&atoms, true, false, kOrderDirac, true);
  }
  // A set of two spinors over the basis (not owned by the set).
  std::unique_ptr<TBiSpinorMOsSet> MakeSet() {
    auto set = NewObj<TBiSpinorMOsSet>();
    set->AOsOrdering = kOrderDirac;
    set->Name = "S";
    set->SetAtomsL(&atoms);
    set->BasisL = basis.get();
    auto list = set->CreateChildOrbs();
    for (int i = 0; i < 2; ++i) {
      auto s = std::make_unique<TBiSpinorMO>(7, 0);
      for (int k = 0; k < 7; ++k) {
        s->OccListB.Large.Alpha[static_cast<size_t>(k)] = {0.1 * (k + 1) + i, -0.05 * k};
        s->OccListB.Large.Beta[static_cast<size_t>(k)] = {0.02 * k, 0.3 - 0.01 * k * i};
      }
      s->Energy = -1.0 + i;
      s->OccupationNum = 2 - 2 * i;
      s->SetSymmetry("e1");
      list->AddOrb(std::move(s));
    }
    TCustomOrbitals* l = list.release();
    set->SetLists(l, l);
    return set;
  }
  // The same real parts as an ordinary MO set (one part of every spinor).
  std::unique_ptr<TMOsSet> PartSet(const TBiSpinorMOsSet& set, int part) {
    auto mo = NewObj<TMOsSet>();
    mo->AOsOrdering = kOrderDirac;
    mo->Atoms = &atoms;
    mo->Basis = basis.get();
    auto list = mo->CreateChildOrbs();
    for (int i = 0; i < set.SpinorMOs()->Count(); ++i) {
      TBiSpinorMO* s = set.SpinorMOs()->Get(i);
      s->FillOccLists();
      auto o = std::make_unique<TMO>();
      o->OccList = part == 0 ? s->OccListLaRe : part == 1 ? s->OccListLaIm : part == 2 ? s->OccListLbRe : s->OccListLbIm;
      list->AddOrb(std::move(o));
    }
    TCustomOrbitals* l = list.release();
    mo->SetLists(l, l);
    return mo;
  }
};

TEST(SpinorSets, PureAndCartesianCopiesMatchTheOrdinaryConversion) {
  TSpinorSetFixture fx;
  auto set = fx.MakeSet();
  auto pure = set->GenPureMOsSet(true);
  ASSERT_NE(pure, nullptr);
  EXPECT_EQ(pure->Name, "S- Pure");
  EXPECT_EQ(pure->AOsOrdering, kOrderDefault);
  auto* ps = dynamic_cast<TBiSpinorMOsSet*>(pure.get());
  ASSERT_NE(ps, nullptr);
  for (int part = 0; part < 4; ++part) {
    auto ref = GenPureMOsSet(*fx.PartSet(*set, part), true);
    ASSERT_NE(ref, nullptr);
    for (int i = 0; i < 2; ++i) {
      TBiSpinorMO* s = ps->SpinorMOs()->Get(i);
      s->FillOccLists();
      const TRealArray& got = part == 0 ? s->OccListLaRe : part == 1 ? s->OccListLaIm : part == 2 ? s->OccListLbRe : s->OccListLbIm;
      const TRealArray& want = ref->FAlphaOrbitals->Get(i)->OccList;
      ASSERT_EQ(got.size(), 6u);  // s + five pure d
      ASSERT_EQ(want.size(), got.size());
      for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-14) << part << " " << i << " " << k;
      EXPECT_TRUE(s->OccListB.Small.Alpha.empty());
    }
  }
  EXPECT_EQ(ps->SpinorMOs()->Get(1)->Energy, 0.0);
  EXPECT_EQ(ps->SpinorMOs()->Get(0)->OccupationNum, 2.0);
  ASSERT_NE(ps->BasisL, nullptr);
  EXPECT_EQ(ps->BasisL->Size(), 6);

  auto cart = set->GetCartTMOsSetInDefaultOrdering();
  ASSERT_NE(cart, nullptr);
  EXPECT_EQ(cart->Name, "S- Cart");
  auto* cs = cart->Spinors();
  ASSERT_EQ(cs->SizeL(), 7);
  // DIRAC's d order is x first, the program's own z first: dzz (DIRAC position 6) comes first.
  EXPECT_EQ(cs->Get(0)->OccListB.Large.Alpha[1].Re, set->Spinors()->Get(0)->OccListB.Large.Alpha[6].Re);

  // Without a large basis there is nothing to convert.
  set->BasisL = nullptr;
  EXPECT_EQ(set->GenPureMOsSet(false), nullptr);
  EXPECT_EQ(set->GetCartTMOsSetInDefaultOrdering(), nullptr);
  EXPECT_EQ(set->GetProjectedMOs(FullCopy(*fx.basis)), nullptr);
}

TEST(SpinorSets, ProjectionOntoTheSameBasisKeepsTheCoefficients) {
  TSpinorSetFixture fx;
  auto set = fx.MakeSet();
  auto proj = set->GetProjectedMOs(FullCopy(*fx.basis));
  ASSERT_NE(proj, nullptr);
  EXPECT_EQ(proj->Name, "New");
  ASSERT_EQ(proj->Spinors()->Count(), 2);
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 7; ++k) {
      const TComplex a = proj->Spinors()->Get(i)->OccListB.Large.Alpha[static_cast<size_t>(k)];
      const TComplex b = set->Spinors()->Get(i)->OccListB.Large.Beta[static_cast<size_t>(k)];
      EXPECT_NEAR(a.Re, set->Spinors()->Get(i)->OccListB.Large.Alpha[static_cast<size_t>(k)].Re, 1e-10);
      EXPECT_NEAR(proj->Spinors()->Get(i)->OccListB.Large.Beta[static_cast<size_t>(k)].Im, b.Im, 1e-10);
    }
  EXPECT_EQ(proj->Spinors()->Get(0)->Energy, 0.0);  // not carried over
}

TEST(SpinorSets, OverlapsOfBothBases) {
  TSpinorSetFixture fx;
  auto set = fx.MakeSet();
  set->TakeBasisS(FullCopy(*fx.basis));
  EXPECT_TRUE(set->CalcOverlapMatrix(false));
  ASSERT_NE(set->OverlapMatrix(), nullptr);
  ASSERT_NE(set->OverlapMatrixSS(), nullptr);
  EXPECT_EQ(set->OverlapMatrixSS()->Size(), 7);
  EXPECT_NEAR(set->OverlapMatrix()->GetItem(0, 0), 1.0, 1e-12);
  // a set without bases has nothing to compute and nothing missing
  auto bare = NewObj<TBiSpinorMOsSet>();
  EXPECT_TRUE(bare->CalcOverlapMatrix(true));
  EXPECT_EQ(bare->OverlapMatrix(), nullptr);
}

}  // namespace
