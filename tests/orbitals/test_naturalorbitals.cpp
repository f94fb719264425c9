// Natural orbitals of densities in the overlap metric, and the natural atomic basis.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "basis/generalbasis.h"
#include "basis/overlap.h"
#include "basis/shellbasis.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/naturalorbitals.h"
#include "population_test_util.h"

namespace zt {
namespace {

// ---- natural orbitals -------------------------------------------------------------------------

TEST(NaturalOrbitals, ClosedShellDensityHasOccupationsTwoAndZero) {
  auto w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  auto dm = TDensityMatrix::Create(*w.unit->MOsSet());
  ASSERT_NE(dm, nullptr);
  auto set = CalcNaturalOrbitalsSet(*dm, TDensityMatrix::kTotal);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Name, "Natural orbitals");
  EXPECT_FALSE(set->IsUHF);
  EXPECT_TRUE(set->OwnAtoms);
  EXPECT_NE(set->Atoms, w.unit->LstOfAtoms());
  EXPECT_EQ(set->Basis, w.unit->Basis());
  const TCustomOrbitals& l = *set->FAlphaOrbitals;
  ASSERT_EQ(l.Count(), 19);
  for (int k = 0; k < 19; ++k) {
    EXPECT_NEAR(l.Get(k)->OccupationNum, k < 5 ? 2.0 : 0.0, 1e-9) << k;
    EXPECT_EQ(l.Get(k)->OrbitalID, k + 1);
    EXPECT_NEAR(l.Get(k)->GetSquare(w.s.get()), 1.0, 1e-9);
  }
  // an overlap made here stays with the density
  EXPECT_NE(dm->Data->OverlapMatrix(), nullptr);
  // a closed shell has no spin density; an unknown type counts as alpha
  EXPECT_EQ(CalcNaturalOrbitalsSet(*dm, TDensityMatrix::kSpin), nullptr);
  auto unknown = CalcNaturalOrbitalsSet(*dm, 9);
  ASSERT_NE(unknown, nullptr);
  EXPECT_NEAR(unknown->FAlphaOrbitals->Get(0)->OccupationNum,
              CalcNaturalOrbitalsSet(*dm, TDensityMatrix::kAlpha)->FAlphaOrbitals->Get(0)->OccupationNum, 1e-12);
}

TEST(NaturalOrbitals, SpinDensityOfAnOpenShell) {
  auto w = poptest::MakeWater(poptest::TShell::UHF, 5, 3);
  auto dm = TDensityMatrix::Create(*w.unit->MOsSet());
  ASSERT_NE(dm, nullptr);
  auto set = CalcNaturalOrbitalsSet(*dm, TDensityMatrix::kSpin);
  ASSERT_NE(set, nullptr);
  const TCustomOrbitals& l = *set->FAlphaOrbitals;
  double sum = 0;
  for (int k = 0; k < l.Count(); ++k) {
    sum += l.Get(k)->OccupationNum;
    if (k > 0) {
      EXPECT_LE(l.Get(k)->OccupationNum, l.Get(k - 1)->OccupationNum + 1e-12);
    }
  }
  EXPECT_NEAR(sum, 2.0, 1e-9);
  // negative occupations sort below the positive ones
  EXPECT_LT(l.Get(l.Count() - 1)->OccupationNum, -1e-3);
}

TEST(NaturalOrbitals, DensityOverOrbitalsGivesNothing) {
  TDensityMatrix dm;
  dm.SetAlphaMatrix(std::make_unique<TQMatrix>(2));
  EXPECT_EQ(CalcNaturalOrbitalsSet(dm, 1), nullptr);
  EXPECT_EQ(BuildNaturalBasis(dm), nullptr);
}

// ---- natural atomic basis ---------------------------------------------------------------------

// Atoms with their own shells of (L, exponent) and a density written over them: every function
// of the listed shells gets weight w (the diagonal of D), for a basis whose shells on one atom do
// not overlap each other within a shell type.
struct TAtomCase {
  std::unique_ptr<TAtoms> atoms = std::make_unique<TAtoms>();
  std::unique_ptr<TBasis> basis;
  std::unique_ptr<TDensityMatrix> dm;
};

TAtomCase MakeAtomCase(const std::vector<std::vector<std::array<double, 2>>>& shellsPerAtom, bool pure,
                       double occPerFunction) {
  TAtomCase c;
  for (size_t a = 0; a < shellsPerAtom.size(); ++a) {
    auto atom = std::make_unique<TAtom>(0.0, 0.0, 3.0 * static_cast<double>(a), a == 0 ? "Ne" : "He");
    atom->Charge = a == 0 ? 10 : 2;
    atom->Number = static_cast<int>(a) + 1;
    c.atoms->Add(std::move(atom));
  }
  c.atoms->SetSelfAsParentToAtoms();
  TShellBasis shells(c.atoms.get());
  for (size_t a = 0; a < shellsPerAtom.size(); ++a)
    for (const auto& [l, e] : shellsPerAtom[a])
      shells.Add(static_cast<int>(l), std::vector<std::array<double, 2>>{{e, 1.0}}, c.atoms->Get(static_cast<int>(a)),
                 pure);
  c.basis = shells.GetBasisForAtoms(c.atoms.get(), true, pure, kOrderGaussian, true);
  c.basis->SetLastFirstBasisFunctionToParentAtoms();
  const int n = c.basis->Size();
  auto d = std::make_unique<TQMatrix>(n);
  for (int i = 0; i < n; ++i) d->SetItem(i, i, occPerFunction);
  c.dm = std::make_unique<TDensityMatrix>();
  c.dm->Data->Atoms = c.atoms.get();
  c.dm->Data->Basis = c.basis.get();
  c.dm->Data->AOsOrdering = kOrderGaussian;
  c.dm->Data->SetOverlapMatrix(CalcOverlap(*c.basis));
  c.dm->SetAlphaMatrix(std::move(d));
  return c;
}

TEST(NaturalBasis, FilledShellsSumTheirComponents) {
  // one s and one p shell on a neon atom, one on helium: D = 2 on every function
  auto c = MakeAtomCase({{{0, 1.2}, {1, 0.8}}, {{0, 0.5}}}, true, 2.0);
  auto nb = BuildNaturalBasis(*c.dm);
  ASSERT_NE(nb, nullptr);
  ASSERT_EQ(nb->Count(), 2);
  const TGeneralAtomicBasis* ne = nb->Get(0);
  EXPECT_EQ(ne->ParentAtom, c.atoms->Get(0));
  ASSERT_EQ(ne->GeneralBasisFunctions.Count(), 2);
  // (D S) on the s block is 2 S_ss = 2; the three p components sum to 6
  EXPECT_NEAR(ne->GeneralBasisFunctions.Get(0)->NaturalOcc, 2.0, 1e-9);
  EXPECT_EQ(ne->GeneralBasisFunctions.Get(1)->L, 1);
  EXPECT_NEAR(ne->GeneralBasisFunctions.Get(1)->NaturalOcc, 6.0, 1e-9);
  // each function refers to its atomic basis's own copy of the exponents
  EXPECT_EQ(ne->GeneralBasisFunctions.Get(1)->GeneralExps, ne->GeneralExpses.GetWithL(1));
  EXPECT_NEAR(nb->Get(1)->GeneralBasisFunctions.Get(0)->NaturalOcc, 2.0, 1e-9);
}

TEST(NaturalBasis, FunctionsOfAShellSortByAbsoluteOccupation) {
  // two s shells on one atom; a density with a negative occupation along one combination
  auto c = MakeAtomCase({{{0, 2.0}, {0, 0.3}}}, true, 0.0);
  const TQMatrix& s = *c.dm->Data->OverlapMatrix();
  const double s12 = s.GetItem(0, 1);
  ASSERT_GT(std::fabs(s12), 0.1);
  // D = 0.5 u u^T - 3 v v^T with u, v orthonormal in S: u = phi_1, v = (phi_2 - s12 phi_1) / sqrt(1 - s12^2)
  const double k = 1.0 / std::sqrt(1 - s12 * s12);
  const double u[2] = {1, 0}, v[2] = {-s12 * k, k};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) c.dm->AlphaMatrix()->SetItem(i, j, 0.5 * u[i] * u[j] - 3.0 * v[i] * v[j]);
  auto nb = BuildNaturalBasis(*c.dm);
  ASSERT_NE(nb, nullptr);
  const TGeneralBasisFunctions& f = nb->Get(0)->GeneralBasisFunctions;
  ASSERT_EQ(f.Count(), 2);
  EXPECT_NEAR(f.Get(0)->NaturalOcc, -3.0, 1e-9);
  EXPECT_NEAR(f.Get(1)->NaturalOcc, 0.5, 1e-9);
}

TEST(NaturalBasis, OrthogonalisedTreatsTheFirstAtomOnly) {
  // uncontracted shells: as many functions of each L as exponents
  auto c = MakeAtomCase({{{0, 3.0}, {0, 0.6}, {1, 0.9}}, {{0, 0.5}, {1, 0.7}}}, true, 1.0);
  auto nb = BuildNaturalBasisOrthogonalized(*c.dm);
  ASSERT_NE(nb, nullptr);
  ASSERT_EQ(nb->Count(), 1);
  const TGeneralAtomicBasis* a = nb->Get(0);
  EXPECT_EQ(a->ParentAtom, c.atoms->Get(0));
  EXPECT_EQ(a->GetNumberWithL(0), 2);
  EXPECT_EQ(a->GetNumberWithL(1), 1);
  for (int k = 0; k < a->GeneralBasisFunctions.Count(); ++k)
    EXPECT_GE(a->GeneralBasisFunctions.Get(k)->NaturalOcc, 0.0);
  EXPECT_GE(a->GeneralBasisFunctions.Get(0)->NaturalOcc, a->GeneralBasisFunctions.Get(1)->NaturalOcc);
}

}  // namespace
}  // namespace zt
