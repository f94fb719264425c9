// Orbital values, electron and spin densities at points, and the parallel grid evaluator.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "basis/shellbasis.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/pointvalues.h"
#include "population_test_util.h"

namespace zt {
namespace {

using poptest::TShell;

std::vector<TCoords> RandomPoints(int n, unsigned seed, double half = 3.0) {
  std::vector<TCoords> r;
  unsigned x = seed;
  auto next = [&] {
    x = x * 1664525u + 1013904223u;
    return ((x >> 8) % 200001) / 100000.0 - 1.0;
  };
  for (int i = 0; i < n; ++i) r.push_back(TCoords{half * next(), half * next(), half * next()});
  return r;
}

double SumSquares(const std::vector<double>& phi, int from, int to) {
  double s = 0;
  for (int k = from; k < to; ++k) s += phi[static_cast<size_t>(k)] * phi[static_cast<size_t>(k)];
  return s;
}

// A closed shell with five occupied orbitals gives a density of 2·Σφ_k² over k = 0..4 and a spin
// density that is exactly zero. The check covers the unit's single-point calls and the grid
// evaluator run with different thread counts.
TEST(PointValues, RestrictedDensityIsTwiceTheOccupiedSquares) {
  auto w = poptest::MakeWater(TShell::Closed, 5, 5);
  TMoUnit& u = *w.unit;
  u.Basis()->PrepareToCals(u.GetAOsOrdering());
  auto ev = TOrbitalPointEvaluator::Density(u);
  auto spin = TOrbitalPointEvaluator::SpinDensity(u);
  const auto points = RandomPoints(100, 3);
  // spinGrid starts at 1.0 instead of 0, so the exact-zero checks below prove that the spin
  // evaluator wrote every entry.
  std::vector<double> grid(points.size()), grid1(points.size()), spinGrid(points.size(), 1.0);
  // The same points are evaluated with 3 and with 1 as the last argument, so the two grids can be
  // compared bit for bit.
  ev->Evaluate(points.data(), points.size(), grid.data(), 3);
  ev->Evaluate(points.data(), points.size(), grid1.data(), 1);
  spin->Evaluate(points.data(), points.size(), spinGrid.data());
  for (size_t p = 0; p < points.size(); ++p) {
    const auto phi = calctest::OrbitalValues(*u.Basis(), u.GetAOsOrdering(), *u.MoList()->ActiveOrbitals(),
                                             points[p].X, points[p].Y, points[p].Z);
    // The factor 2 counts both spins of each doubly occupied orbital.
    const double ref = 2 * SumSquares(phi, 0, 5);
    // The tolerance 1e-12·(1+ref) is absolute near zero density and relative where the density is
    // large. For example, ref = 9 allows an error of 1e-11.
    EXPECT_NEAR(u.CalcDensInPoint(points[p], nullptr), ref, 1e-12 * (1 + ref));
    EXPECT_NEAR(grid[p], ref, 1e-12 * (1 + ref));
    EXPECT_EQ(grid[p], grid1[p]);  // the split over threads changes nothing
    // EXPECT_EQ, not NEAR: a closed shell must give an exact zero, not a rounding residue.
    EXPECT_EQ(u.CalcSpinDensInPoint(points[p], nullptr), 0.0);
    EXPECT_EQ(spinGrid[p], 0.0);
  }
}

// With 3 alpha and 2 beta electrons in one restricted list, orbitals 0 and 1 hold two electrons
// each and orbital 2 holds one. So ρ = 2(φ0²+φ1²) + φ2² and the spin density is φ2².
TEST(PointValues, RestrictedOpenShellSpinIsTheSinglyOccupiedSquare) {
  auto w = poptest::MakeWater(TShell::ROHF, 3, 2);
  TMoUnit& u = *w.unit;
  auto ev = TOrbitalPointEvaluator::Density(u);
  auto spinEv = TOrbitalPointEvaluator::SpinDensity(u);
  for (const TCoords& c : RandomPoints(30, 8)) {
    const auto phi = calctest::OrbitalValues(*u.Basis(), u.GetAOsOrdering(), *u.MoList()->ActiveOrbitals(), c.X, c.Y, c.Z);
    const double somo = phi[2] * phi[2];
    const double rho = 2 * SumSquares(phi, 0, 2) + somo;
    EXPECT_NEAR(u.CalcSpinDensInPoint(c, nullptr), somo, 1e-12 * (1 + somo));
    EXPECT_NEAR(u.CalcDensInPoint(c, nullptr), rho, 1e-12 * (1 + rho));
    double e = 0, s = 0;
    // EvaluateOne is the single-point path of the evaluator; e and s start at 0 and are
    // overwritten.
    ev->EvaluateOne(c, &e);
    spinEv->EvaluateOne(c, &s);
    EXPECT_NEAR(e, rho, 1e-12 * (1 + rho));
    EXPECT_NEAR(s, somo, 1e-12 * (1 + somo));
  }
}

// Unrestricted pair: the alpha unit has its own 3 occupied orbitals and the beta unit its own 2.
// The total density is the sum of both lists, and the spin density is alpha minus beta.
TEST(PointValues, UnrestrictedPairSumsBothLists) {
  auto w = poptest::MakeWater(TShell::UHF, 3, 2);
  TMoUnit& a = *w.unit;
  TMoUnit& b = *w.beta;
  auto ev = TOrbitalPointEvaluator::Density(b);  // either unit gives the pair's density
  // The spin evaluator is built from the alpha unit and the density evaluator from the beta unit,
  // so both directions of finding the partner are exercised.
  auto spinEv = TOrbitalPointEvaluator::SpinDensity(a);
  for (const TCoords& c : RandomPoints(20, 5)) {
    const auto pa = calctest::OrbitalValues(*a.Basis(), 2, *a.MoList()->ActiveOrbitals(), c.X, c.Y, c.Z);
    const auto pb = calctest::OrbitalValues(*a.Basis(), 2, *b.MoList()->ActiveOrbitals(), c.X, c.Y, c.Z);
    const double rho = SumSquares(pa, 0, 3) + SumSquares(pb, 0, 2);
    const double spin = SumSquares(pa, 0, 3) - SumSquares(pb, 0, 2);
    EXPECT_NEAR(a.CalcDensInPoint(c, nullptr), rho, 1e-12 * (1 + rho));
    EXPECT_NEAR(b.CalcDensInPoint(c, nullptr), rho, 1e-12 * (1 + rho));
    // The spin tolerance scales with ρ, not with the spin, because the alpha and beta sums can
    // cancel to nearly zero.
    EXPECT_NEAR(b.CalcSpinDensInPoint(c, nullptr), spin, 1e-12 * (1 + rho));
    double e = 0, s = 0;
    ev->EvaluateOne(c, &e);
    spinEv->EvaluateOne(c, &s);
    EXPECT_NEAR(e, rho, 1e-12 * (1 + rho));
    EXPECT_NEAR(s, spin, 1e-12 * (1 + rho));
  }
}

// With zero occupied orbitals, both paths must give an exact zero. e is preset to 1 so that the
// result proves it was written.
TEST(PointValues, NoOccupiedOrbitalGivesNoDensity) {
  auto w = poptest::MakeWater(TShell::Closed, 0, 0);
  auto ev = TOrbitalPointEvaluator::Density(*w.unit);
  for (const TCoords& c : RandomPoints(5, 1)) {
    EXPECT_EQ(w.unit->CalcDensInPoint(c, nullptr), 0.0);
    double e = 1;
    ev->EvaluateOne(c, &e);
    EXPECT_EQ(e, 0.0);
  }
}

TEST(PointValues, OrbitalListsSignedSquaredAndOneByOne) {
  auto w = poptest::MakeWater(TShell::Closed, 5, 5);
  TMoUnit& u = *w.unit;
  TCustomOrbitals& all = *u.MoList()->ActiveOrbitals();
  // An orbital and its negative cancel when summed with their signs.
  auto pair = all.CreateSameList(true);
  // Adds a copy of orbital 4 and a copy with all 19 coefficients negated. The two cancel in a
  // signed sum and double up in a squared sum.
  for (double sign : {1.0, -1.0}) {
    auto mo = all.Get(4)->CreateSameClass(19);
    for (int i = 0; i < 19; ++i) mo->OccList[i] = sign * all.Get(4)->OccList[i];
    // release() hands the raw pointer to AddOrb, so the unique_ptr no longer deletes the orbital.
    pair->AddOrb(mo.release());
  }
  const TCoords c{0.3, -0.4, 0.5};
  // With the flag false, values are summed with their signs: φ + (−φ) = 0 exactly.
  EXPECT_EQ(u.CalcMOsInPoint(*pair, c, false, nullptr), 0.0);
  const double phi = u.CalcMOInPoint(c, false, all.Get(4), nullptr, u.Basis());
  EXPECT_NE(phi, 0.0);
  // With the flag true, squares are summed: φ² + φ² = 2φ².
  EXPECT_NEAR(u.CalcMOsInPoint(*pair, c, true, nullptr), 2 * phi * phi, 1e-15);
  EXPECT_EQ(u.CalcMOInPoint(c, true, all.Get(4), nullptr, u.Basis()), phi * phi);

  // The array has 21 slots preset to 7. The 19 orbitals fill slots 0..18 and slots 19 and 20 must
  // keep 7, which shows that nothing past the orbital count is written. The call itself returns
  // 0.0.
  TDoubleArray results(21, 7.0);
  EXPECT_EQ(u.CalcMOsInPoint1(all, c, nullptr, results), 0.0);
  const auto ref = calctest::OrbitalValues(*u.Basis(), 2, all, c.X, c.Y, c.Z);
  for (int k = 0; k < 19; ++k) EXPECT_NEAR(results[k], ref[k], 1e-14);
  EXPECT_EQ(results[19], 7.0);
  // An empty list must leave every preset value in place.
  auto none = all.CreateSameList(false);
  TDoubleArray untouched(3, 5.0);
  u.CalcMOsInPoint1(*none, c, nullptr, untouched);
  EXPECT_EQ(untouched, TDoubleArray(3, 5.0));

  // The grid evaluator gives the same values, orbital by orbital.
  std::vector<const TCustomOrbital*> orbs;
  for (int k = 0; k < 19; ++k) orbs.push_back(all.Get(k));
  // EachOrbital yields one value per orbital per point, so there are 19 values per point. They are
  // laid out point by point: out[p*19 + k] is orbital k at point p.
  auto each = TOrbitalPointEvaluator::Orbitals(*u.Basis(), 2, orbs, TOrbitalPointEvaluator::TKind::EachOrbital);
  ASSERT_EQ(each->ValuesPerPoint(), 19);
  const auto points = RandomPoints(9, 4);
  std::vector<double> out(9 * 19);
  each->Evaluate(points.data(), points.size(), out.data(), 2);
  for (size_t p = 0; p < points.size(); ++p) {
    const auto r = calctest::OrbitalValues(*u.Basis(), 2, all, points[p].X, points[p].Y, points[p].Z);
    for (int k = 0; k < 19; ++k) EXPECT_NEAR(out[p * 19 + k], r[k], 1e-13);
  }
  std::vector<const TCustomOrbital*> two{pair->Get(0), pair->Get(1)};
  // SignedSum over the orbital and its negative gives an exact 0; s starts at 1 to show it was
  // written.
  auto signedSum = TOrbitalPointEvaluator::Orbitals(*u.Basis(), 2, two, TOrbitalPointEvaluator::TKind::SignedSum);
  double s = 1;
  signedSum->EvaluateOne(c, &s);
  EXPECT_EQ(s, 0.0);
}

// Restricting to a group of atoms keeps only the basis functions with indices between each atom's
// FirstPosInOccLst and LastPosInOccLst, inclusive. The oxygen part plus the hydrogen part must
// equal the whole value.
TEST(PointValues, GroupOfOneAtomCountsOnlyItsFunctions) {
  auto w = poptest::MakeWater(TShell::Closed, 5, 5);
  TMoUnit& u = *w.unit;
  TAtoms& atoms = *u.LstOfAtoms();
  TGroupOfAtoms oxygen(&atoms, atoms.Get(0));
  TGroupOfAtoms hydrogens(&atoms, TIntegerList(std::vector<int>{1, 2}));
  const TAtom* o = atoms.Get(0);
  const TCustomOrbital* mo = u.MoList()->ActiveOrbitals()->Get(1);
  auto ev = TOrbitalPointEvaluator::Orbitals(*u.Basis(), 2, {mo}, TOrbitalPointEvaluator::TKind::SignedSum, {}, &oxygen);
  auto dens = TOrbitalPointEvaluator::Density(u, &oxygen);
  // A half-width of 2.0 keeps the points within ±2 of the origin on each axis.
  for (const TCoords& c : RandomPoints(10, 6, 2.0)) {
    const TDoubleArray v = u.Basis()->CalcBasisValuesVector(c, nullptr);
    double onO = 0, all = 0;
    for (int i = 0; i < 19; ++i) {
      all += v[i] * mo->OccList[i];
      // The reference sum is built from raw basis values times the LCAO coefficients, split by
      // oxygen's inclusive index range.
      if (i >= o->FirstPosInOccLst && i <= o->LastPosInOccLst) onO += v[i] * mo->OccList[i];
    }
    EXPECT_NEAR(u.CalcMOInPoint(c, false, mo, &oxygen, u.Basis()), onO, 1e-14);
    EXPECT_NEAR(u.CalcMOInPoint(c, false, mo, &hydrogens, u.Basis()), all - onO, 1e-14);
    EXPECT_NEAR(u.CalcMOInPoint(c, false, mo, nullptr, u.Basis()), all, 1e-14);
    double g = 0;
    ev->EvaluateOne(c, &g);
    EXPECT_NEAR(g, onO, 1e-14);
    double d = 0;
    dens->EvaluateOne(c, &d);
    EXPECT_NEAR(d, u.CalcDensInPoint(c, &oxygen), 1e-13);
  }
  const std::vector<char> mask = BasisFunctionsOfGroup(*u.Basis(), &oxygen);
  // The mask holds 1 for each function of the group, so its count is the inclusive range length
  // Last − First + 1.
  EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), o->LastPosInOccLst - o->FirstPosInOccLst + 1);
}

// Water in STO-3G (no function tighter than a uniform grid of 0.1 bohr can integrate).
std::unique_ptr<TMoUnit> Sto3gWater() {
  auto u = TMoUnit::CreateEmpty();
  TAtoms& atoms = *u->LstOfAtoms();
  calctest::AddWater(atoms);
  TShellBasis shells(&atoms);
  using P = std::vector<std::array<double, 2>>;
  // Oxygen gets two contracted shells of kind 0 and one of kind 1, and each hydrogen gets one of
  // kind 0. The size check in the test below asserts these make 7 functions.
  shells.Add(0, P{{130.70932, 0.15432897}, {23.808861, 0.53532814}, {6.4436083, 0.44463454}}, atoms.Get(0), false);
  shells.Add(0, P{{5.0331513, -0.09996723}, {1.1695961, 0.39951283}, {0.380389, 0.70011547}}, atoms.Get(0), false);
  shells.Add(1, P{{5.0331513, 0.15591627}, {1.1695961, 0.60768372}, {0.380389, 0.39195739}}, atoms.Get(0), false);
  for (int h = 1; h <= 2; ++h)
    shells.Add(0, P{{3.42525091, 0.15432897}, {0.62391373, 0.53532814}, {0.1688554, 0.44463454}}, atoms.Get(h), false);
  auto basis = shells.GetBasis(true, false, kOrderGaussian, true);
  basis->SetLastFirstBasisFunctionToParentAtoms();
  u->SetBasis(std::move(basis));
  u->SoftWareName = "Gaussian";
  auto s = CalcOverlap(*u->Basis());
  u->MoList()->NumberOfBasisFunctions = u->Basis()->Size();
  // Five alpha and five beta occupied orbitals make the 10 electrons that the grid integral is
  // checked against.
  u->MoList()->NumberOfAlphaOccOrbitals = u->MoList()->NumberOfBetaOccOrbitals = 5;
  // The orbitals are orthonormal with respect to this basis's own overlap, so the density
  // integrates to the electron count.
  u->MoList()->SetAlphaOrbitals(calctest::MakeMOs(poptest::OrthonormalOrbitals(*s, u->Basis()->Size(), 17)));
  u->SetKindActiveOrb(0);
  u->BuildAfterKindSet();
  return u;
}

// The grid runs from −7 to +7 bohr on each axis: 141 points with 140 steps of 0.1, which is 141³ =
// 2,803,221 values. The sum times h³ is a Riemann estimate of ∫ρ, which must come within 0.1 of
// 10.
TEST(PointValues, DensityOverAGridAroundWaterIntegratesToTheElectronCount) {
  auto u = Sto3gWater();
  ASSERT_EQ(u->Basis()->Size(), 7);
  auto ev = TOrbitalPointEvaluator::Density(*u);
  TPointGrid grid;
  const double h = 0.1;
  grid.Origin = TCoords{-7.0, -7.0, -7.0};
  grid.StepI = TCoords{h, 0, 0};
  grid.StepJ = TCoords{0, h, 0};
  grid.StepK = TCoords{0, 0, h};
  grid.NI = grid.NJ = grid.NK = 141;
  std::vector<double> rho(grid.Count());
  ev->EvaluateGrid(grid, rho.data(), 4);
  // long double accumulation limits rounding across millions of small terms.
  long double sum = 0;
  for (double r : rho) sum += r;
  EXPECT_NEAR(static_cast<double>(sum) * h * h * h, 10.0, 0.1);
  // Values run with k fastest.
  const TCoords p = grid.Point(1 * 141 * 141 + 2 * 141 + 3);
  // −7 + 1·0.1 = −6.9; likewise Y = −7 + 0.2 and Z = −7 + 0.3.
  EXPECT_DOUBLE_EQ(p.X, -6.9);
  EXPECT_DOUBLE_EQ(p.Y, -6.8);
  EXPECT_DOUBLE_EQ(p.Z, -6.7);
  // The grid value at that index must match the unit's own single-point density there.
  EXPECT_NEAR(rho[1 * 141 * 141 + 2 * 141 + 3], u->CalcDensInPoint(p, nullptr), 1e-15);
}

TEST(PointValues, LatticeFieldEstimate) {
  auto u = TMoUnit::CreateEmpty();
  // A bare unit with only two atoms placed, no basis or orbitals.
  calctest::AddAtom(*u->LstOfAtoms(), "H", 1, 0.5, 0.0, 0.0);
  calctest::AddAtom(*u->LstOfAtoms(), "Eu", 63, 0.0, 0.5, 0.0);
  // Hydrogen carries no charge and europium is left out: no field.
  EXPECT_EQ(u->CalcMullikenFieldStrengthInPoint(TCoords{0.1, 0.2, 0.3}, nullptr), 0.0);
  // The same bare unit yields no object for index 0.
  EXPECT_EQ(u->CalcExDensity(0), nullptr);
}

}  // namespace
}  // namespace zt
