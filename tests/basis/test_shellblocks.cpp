// Shell-block overlaps against the element-by-element overlaps, rotations, cartesian expansions
// and the exponent-pair cache.
#include <gtest/gtest.h>

#include <cmath>

#include "basis/overlap.h"
#include "basis/shellblocks.h"
#include "basis_test_util.h"
#include "chem/aocodes.h"
#include "chem/shells.h"
#include "core/errors.h"
#include "core/progress.h"

namespace zt {
namespace {

// Oxygen and hydrogen on the z axis (the first below the second: a pair along −z), a hydrogen
// off every axis and an oxygen elsewhere, so that every kind of direction occurs.
std::unique_ptr<TAtoms> MakeSpread() {
  return test::MakeAtoms({{"O", 0.0, 0.0, -1.0}, {"H", 0.0, 0.0, 0.5}, {"H", 0.7, -0.4, 1.1}, {"O", 0.3, 0.9, -0.2}});
}

double MaxDiff(const TQMatrix& a, const TQMatrix& b) {
  EXPECT_EQ(a.Size(), b.Size());
  double w = 0;
  for (int i = 0; i < std::min(a.Size(), b.Size()); ++i)
    for (int j = 0; j < std::min(a.Size(), b.Size()); ++j) w = std::max(w, std::fabs(a(i, j) - b(i, j)));
  return w;
}

struct BasisPair {
  std::unique_ptr<TAtoms> atoms1, atoms2;
  std::unique_ptr<TBasis> b1, b2;
};

BasisPair MakePair(bool pure1, int ord1, bool pure2, int ord2) {
  BasisPair p;
  p.atoms1 = MakeSpread();
  p.atoms2 = MakeSpread();
  p.b1 = test::LibraryBasis(*p.atoms1, "cc-pvdz.gbs", pure1, ord1);
  p.b2 = test::LibraryBasis(*p.atoms2, "6-31gs.gbs", pure2, ord2);
  return p;
}

TEST(ShellBlocks, FullSpaceEqualsElementOverlaps) {
  struct Case {
    bool pure1, pure2;
  } cases[] = {{false, false}, {true, true}, {true, false}, {false, true}};
  for (const Case& c : cases) {
    BasisPair p = MakePair(c.pure1, kOrderDefault, c.pure2, kOrderDefault);
    auto ref = CalcOverlapWith(*p.b1, *p.b2);
    ASSERT_TRUE(ref);
    auto s = CalcOverlapWithGenContracted(*p.b1, *p.b2, c.pure1, c.pure2);
    ASSERT_TRUE(s) << c.pure1 << c.pure2;
    EXPECT_LT(MaxDiff(*s, *ref), 1e-12) << c.pure1 << c.pure2;
    // The rotated frame, every direction of the set included (−z, +z and general ones).
    auto r = CalcOverlapWithGenContracted_TestRot(*p.b1, *p.b2, c.pure1, c.pure2, kOrderDefault, kOrderDefault);
    ASSERT_TRUE(r);
    EXPECT_LT(MaxDiff(*r, *ref), 1e-12) << c.pure1 << c.pure2;
  }
}

TEST(ShellBlocks, PureFlagExpandsCartesianFunctionsToo) {
  // A cartesian basis taken with the pure flag: its codes expand to unit vectors.
  BasisPair p = MakePair(false, kOrderDefault, false, kOrderDefault);
  auto s = CalcOverlapWithGenContracted(*p.b1, *p.b2, true, true);
  ASSERT_TRUE(s);
  EXPECT_LT(MaxDiff(*s, *CalcOverlapWith(*p.b1, *p.b2)), 1e-12);
  // A pure basis taken as cartesian does not fit its shells: no result.
  BasisPair q = MakePair(true, kOrderDefault, false, kOrderDefault);
  EXPECT_FALSE(CalcOverlapWithGenContracted(*q.b1, *q.b2, false, false));
}

TEST(ShellBlocks, RotatedFrameInOtherProgramOrders) {
  // Cartesian d in Gaussian's order and NWChem's, cut with those ordering codes.
  for (int ord : {kOrderGaussian, kOrderNWChem}) {
    BasisPair p = MakePair(false, ord, true, kOrderDefault);
    auto r = CalcOverlapWithGenContracted_TestRot(*p.b1, *p.b2, false, true, ord, kOrderDefault);
    ASSERT_TRUE(r) << ord;
    EXPECT_LT(MaxDiff(*r, *CalcOverlapWith(*p.b1, *p.b2)), 1e-12) << ord;
  }
}

TEST(ShellBlocks, PairsAlongNegativeZ) {
  // Two centres only, the first below the second: without the half turn the rotated frame would
  // put the first centre above and every odd product would change sign.
  auto a1 = test::MakeAtoms({{"O", 0.0, 0.0, -0.8}});
  auto a2 = test::MakeAtoms({{"O", 0.0, 0.0, 0.9}});
  auto b1 = test::LibraryBasis(*a1, "cc-pvdz.gbs", true, kOrderDefault);
  auto b2 = test::LibraryBasis(*a2, "cc-pvdz.gbs", false, kOrderDefault);
  auto ref = CalcOverlapWith(*b1, *b2);
  auto r = CalcOverlapWithGenContracted_TestRot(*b1, *b2, true, false, kOrderDefault, kOrderDefault);
  ASSERT_TRUE(r);
  EXPECT_LT(MaxDiff(*r, *ref), 1e-12);
  // And the other way round (+z).
  auto ref2 = CalcOverlapWith(*b2, *b1);
  auto r2 = CalcOverlapWithGenContracted_TestRot(*b2, *b1, false, true, kOrderDefault, kOrderDefault);
  ASSERT_TRUE(r2);
  EXPECT_LT(MaxDiff(*r2, *ref2), 1e-12);
  // Some p-p element is not small, so the sign is really tested.
  EXPECT_GT(ref->GetMaxElement(), 0.1);
}

TEST(ShellBlocks, SphereLimitedVariantsEqualTheElementForms) {
  const double Rc = 1.7;
  for (bool n1 : {false, true})
    for (bool n2 : {false, true}) {
      // This basis pure, the other cartesian: what CalcOverlapWithGenContractedRc takes them as.
      BasisPair p = MakePair(true, kOrderDefault, false, kOrderDefault);
      auto ref = CalcOverlapWithRcTmp(*p.b1, *p.b2, Rc, false, n1, n2, 0);
      auto s = CalcOverlapWithGenContractedRc(*p.b1, *p.b2, Rc, false, n1, n2, 0);
      EXPECT_LT(MaxDiff(*s, *ref), 1e-12) << n1 << n2;
      auto r = CalcOverlapWithGenContractedRc_WithRot(*p.b1, *p.b2, Rc, false, n1, n2, 0, true, false, kOrderDefault,
                                                      kOrderDefault);
      EXPECT_LT(MaxDiff(*r, *ref), 1e-12) << n1 << n2;
      // Re-expansion blocks: over pure functions through their cartesian expansions, so they
      // equal the sphere overlaps of the pure functions themselves ...
      auto d = CalcOverlapWithGenContractedRcDLL_WithRot(*p.b1, *p.b2, Rc, false, n1, n2, 0, true, false, kOrderDefault,
                                                         kOrderDefault);
      EXPECT_LT(MaxDiff(*d, *ref), 1e-12) << n1 << n2;
      // ... and over cartesian functions the element form of the re-expansion.
      BasisPair c = MakePair(false, kOrderDefault, false, kOrderDefault);
      auto dref = CalcOverlapWithRcOneCentReexpDLL(*c.b1, *c.b2, Rc, false, n1, n2, 0);
      auto dc = CalcOverlapWithGenContractedRcDLL_WithRot(*c.b1, *c.b2, Rc, false, n1, n2, 0, false, false,
                                                          kOrderDefault, kOrderDefault);
      EXPECT_LT(MaxDiff(*dc, *dref), 1e-12) << n1 << n2;
      // Only the norms: the full-space overlap over the chosen factors.
      auto on = CalcOverlapWithGenContractedRc(*p.b1, *p.b2, Rc, true, n1, n2, 0);
      EXPECT_LT(MaxDiff(*on, *CalcOverlapWithRcTmp(*p.b1, *p.b2, Rc, true, n1, n2, 0)), 1e-12);
    }
  // The sphere limit shows: some one-centre element differs from its full-space value.
  BasisPair p = MakePair(true, kOrderDefault, false, kOrderDefault);
  auto s = CalcOverlapWithGenContractedRc(*p.b1, *p.b2, Rc, false, false, false, 0);
  EXPECT_GT(MaxDiff(*s, *CalcOverlapWith(*p.b1, *p.b2)), 1e-3);
}

TEST(ShellBlocks, LowerLFunctionsOfCartesianShells) {
  // A cartesian set turned pure with the contaminants kept: their expansions are exact too.
  auto atoms = MakeSpread();
  auto cart = test::LibraryBasis(*atoms, "cc-pvdz.gbs", false, kOrderGaussian);
  auto rich = cart->ConvertToPure(kOrderGaussian, kOrderDefault, false);
  bool hasContaminant = false;
  for (int i = 0; i < rich->Size(); ++i) hasContaminant |= IsContaminantAO(rich->Get(i)->m);
  ASSERT_TRUE(hasContaminant);
  auto s = CalcOverlapWithGenContracted(*rich, *rich, true, true);
  ASSERT_TRUE(s);
  EXPECT_LT(MaxDiff(*s, *CalcOverlapWith(*rich, *rich)), 1e-12);
}

TEST(ShellBlocks, RotationToAxis) {
  auto expectMatrix = [](const TQMatrix& m, std::initializer_list<double> v) {
    int k = 0;
    for (double x : v) {
      EXPECT_NEAR(m(k / 3, k % 3), x, 1e-15) << k;
      ++k;
    }
  };
  expectMatrix(*GetRotationToAxis(0, 0, 1), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  expectMatrix(*GetRotationToAxis(0, 0, 0), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  expectMatrix(*GetRotationToAxis(0, 0, -2), {1, 0, 0, 0, -1, 0, 0, 0, -1});
  // (1, 0, 0): z goes to x and x to −z.
  expectMatrix(*GetRotationToAxis(1, 0, 0), {0, 0, 1, 0, 1, 0, -1, 0, 0});
  // A general direction: orthogonal, determinant 1, third column the direction.
  auto R = GetRotationToAxis(0.3, -1.2, 0.7);
  const double n = std::sqrt(0.09 + 1.44 + 0.49);
  EXPECT_NEAR((*R)(0, 2), 0.3 / n, 1e-15);
  EXPECT_NEAR((*R)(1, 2), -1.2 / n, 1e-15);
  EXPECT_NEAR((*R)(2, 2), 0.7 / n, 1e-15);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double dot = 0;
      for (int k = 0; k < 3; ++k) dot += (*R)(k, i) * (*R)(k, j);
      EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-14);
    }
}

TEST(ShellBlocks, CartesianRotations) {
  auto I = GetCartAORotation(1, 0, 0, 1);
  ASSERT_EQ(I->Size(), 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ((*I)(i, j), i == j ? 1.0 : 0.0);
  auto s = GetCartAORotation(0, 0.4, 0.1, -0.3);
  ASSERT_EQ(s->Size(), 1);
  EXPECT_EQ((*s)(0, 0), 1.0);
  // p components (pz, py, px) with R for the x direction: z' = −x and x' = z.
  auto P = GetCartAORotation(1, 1, 0, 0);
  const std::vector<int> p = GetShellAOCodes(1, false, kOrderDefault, false).value();
  ASSERT_EQ(p, (std::vector<int>{4, 3, 2}));
  // Row of a component: its rotated polynomial on the components.
  EXPECT_NEAR((*P)(0, 2), -1, 1e-15);  // row pz: −1 on px
  EXPECT_NEAR((*P)(2, 0), 1, 1e-15);   // row px: 1 on pz
  // d: the sum of squares x²+y²+z² is invariant.
  auto D = GetCartAORotation(2, 0.3, -1.2, 0.7);
  const std::vector<int> d = GetShellAOCodes(2, false, kOrderDefault, false).value();
  std::vector<double> r2(6, 0);
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 6; ++i)
      if (d[static_cast<size_t>(i)] == 10 || d[static_cast<size_t>(i)] == 11 || d[static_cast<size_t>(i)] == 12)
        r2[static_cast<size_t>(j)] += (*D)(i, j);
  for (int j = 0; j < 6; ++j) {
    const int c = d[static_cast<size_t>(j)];
    EXPECT_NEAR(r2[static_cast<size_t>(j)], (c == 10 || c == 11 || c == 12) ? 1.0 : 0.0, 1e-14) << c;
  }
}

TEST(ShellBlocks, CartesianExpansions) {
  const std::vector<int> d = GetShellAOCodes(2, false, kOrderDefault, false).value();
  // Cartesian: unit vector.
  TRealArray e = GetCartExpansionOfAO(6);  // xz, also the pure d+1
  ASSERT_EQ(e.size(), 6u);
  for (size_t t = 0; t < 6; ++t) EXPECT_EQ(e[t], d[t] == 6 ? 1.0 : 0.0);
  // Pure d0: only xx, yy, zz, as z² − x²/2 − y²/2.
  e = GetCartExpansionOfAO(5);
  for (size_t t = 0; t < 6; ++t) {
    const double want = d[t] == 12 ? 1.0 : (d[t] == 10 || d[t] == 11) ? -0.5 : 0.0;
    EXPECT_NEAR(e[t], want, 1e-14) << d[t];
  }
  EXPECT_TRUE(GetCartExpansionOfAO(0).empty());
  EXPECT_EQ(GetCartExpansionOfAO(1), TRealArray{1.0});
}

TEST(ShellBlocks, ShellCoefficientMatrix) {
  auto atoms = test::MakeAtoms({{"O", 0, 0, 0}});
  auto b = test::LibraryBasis(*atoms, "cc-pvdz.gbs", true, kOrderDefault);
  // The first p shell of oxygen: three rows, 3·P columns.
  int first = -1;
  for (int i = 0; i < b->Size(); ++i)
    if (GetLOfAO(b->Get(i)->m) == 1) {
      first = i;
      break;
    }
  ASSERT_GE(first, 0);
  auto M = GetShellCoefMatrix(*b, first, true, nullptr);
  const int P = b->Get(first)->ContractedGaussFunctionTerm->Count();
  ASSERT_EQ(M->RowsN(), 3);
  ASSERT_EQ(M->ColsN(), 3 * P);
  // Row 0 is pz (code 4), component 0 of each primitive.
  EXPECT_EQ(b->Get(first)->m, 4);
  for (int q = 0; q < P; ++q) {
    EXPECT_EQ((*M)(0, 3 * q), b->Get(first)->ContractedGaussFunctionTerm->Get(q)->ContractedFactor);
    EXPECT_EQ((*M)(0, 3 * q + 1), 0.0);
  }
  // A d shell taken as cartesian: its pure codes are not in the list.
  int dfirst = -1;
  for (int i = 0; i < b->Size(); ++i)
    if (GetLOfAO(b->Get(i)->m) == 2) {
      dfirst = i;
      break;
    }
  ASSERT_GE(dfirst, 0);
  EXPECT_THROW(GetShellCoefMatrix(*b, dfirst, false, nullptr), EShellBlockError);
  // A shell running past the end of the basis.
  EXPECT_THROW(GetShellCoefMatrix(*b, b->Size() - 1, true, nullptr), EShellBlockError);
}

TEST(ShellBlocks, ExponentPairCache) {
  TAtom a1, a2;
  const TDoubleList e1(std::vector<double>{3.0, 1.0}), e2(std::vector<double>{0.5});
  TRecMatrix block(2, 1);
  block(0, 0) = 7;
  block(1, 0) = 8;
  TListOfExps1At1 cache;
  cache.Add(e1, e2, &a1, &a2, 1, 0, block);
  cache.Add(e1, e2, &a1, &a2, 1, 0, block);  // the same keys: nothing changes
  ASSERT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.Get(0)->AvailableExps2At2->Count(), 1);

  TDoubleList near(std::vector<double>{3.0 + 1e-15 * 3, 1.0});  // within 1e-14
  const double shifted = 1.0 + 1e-13;
  TDoubleList far(std::vector<double>{3.0, shifted});
  const TRecMatrix* found = cache.Find(near, e2, &a1, &a2, 1, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)(1, 0), 8.0);
  EXPECT_FALSE(cache.Find(far, e2, &a1, &a2, 1, 0));
  // Atoms are compared as objects, L and the second key too.
  TAtom twin;
  EXPECT_FALSE(cache.Find(e1, e2, &twin, &a2, 1, 0));
  EXPECT_FALSE(cache.Find(e1, e2, &a1, &a2, 1, 1));
  EXPECT_FALSE(cache.Find(e1, e1, &a1, &a2, 1, 0));
  // A second block under the same first key goes into its inner list.
  cache.Add(e1, e1, &a1, &a2, 1, 0, block);
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.Get(0)->AvailableExps2At2->Count(), 2);
  // The cache keeps its own copy of the block.
  block(0, 0) = -1;
  EXPECT_EQ((*cache.Find(e1, e2, &a1, &a2, 1, 0))(0, 0), 7.0);
}

// Cancels at the first progress report.
class CancelAtOnce : public IProgressHook {
 public:
  void ProcessMessages() override { CancelProgress(); }
};

TEST(ShellBlocks, CancelRaisesInterrupted) {
  BasisPair p = MakePair(true, kOrderDefault, true, kOrderDefault);
  CancelAtOnce hook;
  IProgressHook* old = SetProgressHook(&hook);
  ShowProgress("test", true);
  EXPECT_THROW(CalcOverlapWithGenContracted(*p.b1, *p.b2, true, true), EInterrupted);
  EXPECT_THROW(CalcOverlapWithGenContracted_TestRot(*p.b1, *p.b2, true, true, kOrderDefault, kOrderDefault),
               EInterrupted);
  HideProgress();
  SetProgressHook(old);
}

}  // namespace
}  // namespace zt
