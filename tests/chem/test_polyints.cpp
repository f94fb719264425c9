#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "chem/polyints.h"
#include "chem/puretocart.h"
#include "chem/shells.h"

using namespace zt;

namespace {

constexpr double kPi = std::numbers::pi;

// Coefficient of x^l y^m z^n after merging.
double Coef(const TPoly& p, int l, int m, int n) { return p.GetCoefAt(l, m, n); }

// Integral of P(r)^2 exp(-2 a r^2): the Gaussian norm of a polynomial.
double GaussNorm2(const TPoly& p, double a) {
  auto sq = TPoly::MultByAndFree(p.GetCopy(), p.GetCopy());
  double s = 0;
  for (const TPItem& t : sq->Items()) s += t.Coef * GaussMoment(t.l, t.m, t.n, 2 * a);
  return s;
}

}  // namespace

TEST(PolyInts, AOToPolyCartesianCodesAreBareMonomials) {
  for (int code : {1, 2, 3, 4, 6, 7, 9, 10, 22, 39, 100, 107, 177, 344}) {
    int lx, ly, lz;
    GetCartPowers(lx, ly, lz, code);
    auto p = AOToPoly(code);
    ASSERT_EQ(p->Count(), 1) << code;
    EXPECT_EQ((*p)[0].l, lx);
    EXPECT_EQ((*p)[0].m, ly);
    EXPECT_EQ((*p)[0].n, lz);
    EXPECT_EQ((*p)[0].Coef, 1.0) << code;  // no sqrt3 for 6, 7, 9: the coefficient carries it
  }
  EXPECT_EQ(AOToPoly(0)->Count(), 0);
  EXPECT_EQ(AOToPoly(54)->Count(), 0);
  EXPECT_EQ(AOToPoly(-1)->Count(), 0);
  EXPECT_EQ(AOToPoly(1084)->Count(), 0);
}

TEST(PolyInts, AOToPolyPureCodesMatchTheSolidHarmonics) {
  const double s3 = std::sqrt(3.0), s6 = std::sqrt(6.0), s10 = std::sqrt(10.0), s15 = std::sqrt(15.0);
  struct Row {
    int code, l, m, n;
    double c;
  };
  const Row rows[] = {
      {5, 0, 0, 2, 1},      {5, 2, 0, 0, -0.5},    {5, 0, 2, 0, -0.5},    {8, 2, 0, 0, s3 / 2},
      {8, 0, 2, 0, -s3 / 2}, {23, 0, 0, 3, 1},     {23, 2, 0, 1, -1.5},   {23, 0, 2, 1, -1.5},
      {24, 1, 0, 2, s6},    {24, 3, 0, 0, -s6 / 4}, {24, 1, 2, 0, -s6 / 4}, {25, 0, 1, 2, s6},
      {26, 2, 0, 1, s15 / 2}, {26, 0, 2, 1, -s15 / 2}, {27, 1, 1, 1, s15}, {28, 3, 0, 0, s10 / 4},
      {28, 1, 2, 0, -3 * s10 / 4}, {29, 2, 1, 0, 3 * s10 / 4}, {29, 0, 3, 0, -s10 / 4},
      {45, 4, 0, 0, std::sqrt(35.0) / 8}, {45, 2, 2, 0, -6 * std::sqrt(35.0) / 8},
      {49, 0, 0, 4, 1}, {49, 4, 0, 0, 3.0 / 8}, {49, 2, 0, 2, -3}, {49, 2, 2, 0, 6.0 / 8},
      {53, 3, 1, 0, std::sqrt(35.0) / 2}, {53, 1, 3, 0, -std::sqrt(35.0) / 2},
      {48, 1, 0, 3, std::sqrt(10.0)},  // (sqrt10/4) xz (7z^2 - 3r^2): xz^3 coefficient 4 sqrt10/4
  };
  for (const Row& r : rows) EXPECT_NEAR(Coef(*AOToPoly(r.code), r.l, r.m, r.n), r.c, 1e-14) << r.code;
  EXPECT_EQ(AOToPoly(5)->Count(), 3);
  EXPECT_EQ(AOToPoly(27)->Count(), 1);
}

TEST(PolyInts, AOToPolyLowerLCodes) {
  const double r5 = 1 / std::sqrt(5.0);
  auto p = AOToPoly(1000);  // r^2 / sqrt5
  EXPECT_NEAR(Coef(*p, 2, 0, 0), r5, 1e-15);
  EXPECT_NEAR(Coef(*p, 0, 2, 0), r5, 1e-15);
  EXPECT_NEAR(Coef(*p, 0, 0, 2), r5, 1e-15);
  p = AOToPoly(1002);  // sqrt(3/7) z r^2
  EXPECT_NEAR(Coef(*p, 0, 0, 3), std::sqrt(3.0 / 7), 1e-15);
  EXPECT_NEAR(Coef(*p, 2, 0, 1), std::sqrt(3.0 / 7), 1e-15);
  p = AOToPoly(1007);  // sqrt(5/9) (z^2 - x^2/2 - y^2/2) r^2
  EXPECT_NEAR(Coef(*p, 0, 0, 4), std::sqrt(5.0 / 9), 1e-15);
  EXPECT_NEAR(Coef(*p, 4, 0, 0), -0.5 * std::sqrt(5.0 / 9), 1e-15);
  p = AOToPoly(1036);  // sqrt(3/15) z r^6
  EXPECT_NEAR(Coef(*p, 0, 0, 7), std::sqrt(0.2), 1e-15);
  EXPECT_EQ(Coef(*p, 0, 7, 0), 0.0);
  EXPECT_NEAR(Coef(*AOToPoly(1037), 0, 7, 0), std::sqrt(0.2), 1e-15);
}

TEST(PolyInts, EveryNonCartesianPolynomialHasTheNormOfXL) {
  // The Gaussian norm of a homogeneous polynomial of degree L is that of x^L exactly when its
  // mean square over a sphere is; this is what makes one radial coefficient serve a shell.
  for (int code = 5; code <= 1083; ++code) {
    const int L = GetLOfAO(code);
    int lx, ly, lz;
    GetCartPowers(lx, ly, lz, code);
    if (L < 0 || lx >= 0) continue;
    auto p = AOToPoly(code);
    ASSERT_GT(p->Count(), 0) << code;
    for (const TPItem& t : p->Items()) ASSERT_EQ(t.l + t.m + t.n, L) << code;
    TPoly xl;
    xl.Add(MakePItem(L, 0, 0, 1));
    EXPECT_NEAR(GaussNorm2(*p, 0.7) / GaussNorm2(xl, 0.7), 1.0, 1e-13) << code;
  }
}

TEST(PolyInts, DoubleFactorialSum) {
  EXPECT_EQ(GetPolyDoubleFactorialSum(*AOToPoly(30)), 105);  // x^4: 7!!
  EXPECT_EQ(GetPolyDoubleFactorialSum(*AOToPoly(39)), 9);    // x^2 y^2: 3!! 3!!
  EXPECT_EQ(GetPolyDoubleFactorialSum(*AOToPoly(5)), 9);     // z^2, x^2, y^2
}

TEST(PolyInts, MomentsAndAngularIntegrals) {
  EXPECT_NEAR(GaussMoment(0, 0, 0, 0.8), std::pow(kPi / 0.8, 1.5), 1e-14);
  EXPECT_NEAR(GaussMoment(2, 0, 0, 1), std::pow(kPi, 1.5) / 2, 1e-14);
  EXPECT_EQ(GaussMoment(1, 2, 0, 1), 0.0);
  EXPECT_EQ(GaussMoment(2, 0, 3, 1), 0.0);
  EXPECT_NEAR(PolarIntegral(0, 1), 2.0, 1e-15);
  EXPECT_NEAR(PolarIntegral(2, 1), 2.0 / 3, 1e-15);
  for (int b = 0; b < 6; ++b) EXPECT_EQ(PolarIntegral(1, b), 0.0);
  EXPECT_NEAR(AzimuthalIntegral(2, 0), kPi, 1e-15);
  EXPECT_NEAR(AzimuthalIntegral(2, 2), kPi / 4, 1e-15);
  EXPECT_EQ(AzimuthalIntegral(3, 2), 0.0);
  EXPECT_THROW(PolarIntegral(-1, 2), EAngularIntegralError);
  EXPECT_THROW(AzimuthalIntegral(0, -2), EAngularIntegralError);
  // r^k moments agree with the cartesian moments for k = 0 and k = 2.
  for (int l = 0; l <= 4; l += 2)
    for (int n = 0; n <= 4; n += 2) {
      EXPECT_NEAR(GaussMomentRk(l, 2, n, 0, 1.3) / GaussMoment(l, 2, n, 1.3), 1.0, 1e-13);
      const double r2 = GaussMoment(l + 2, 2, n, 1.3) + GaussMoment(l, 4, n, 1.3) + GaussMoment(l, 2, n + 2, 1.3);
      EXPECT_NEAR(GaussMomentRk(l, 2, n, 2, 1.3) / r2, 1.0, 1e-13);
    }
  // An s product under r^-3 integrates to 0 (a radial integral of negative order is 0).
  EXPECT_EQ(RadialGaussIntegralInf(-1, 2.0), 0.0);
  EXPECT_EQ(GaussMomentRk(0, 0, 0, -3, 2.0), 0.0);
  EXPECT_EQ(RadialGaussIntegral(-2, 1.0, 0.0, 1.0), 0.0);
  EXPECT_EQ(RadialGaussIntegralFrom(-1, 1.0, 0.5), 0.0);
}

TEST(PolyInts, RadialIntegrals) {
  for (int N = 0; N <= 40; ++N) {
    const double a = 0.37;
    const double gamma = std::tgamma((N + 1) / 2.0) / (2 * std::pow(a, (N + 1) / 2.0));
    EXPECT_NEAR(RadialGaussIntegralInf(N, a) / gamma, 1.0, 1e-13) << N;
    const double R = 1.3;
    EXPECT_NEAR((RadialGaussIntegral(N, a, 0, R) + RadialGaussIntegralFrom(N, a, R)) / gamma, 1.0, 1e-12) << N;
    EXPECT_NEAR(RadialGaussIntegral(N, a, 0.4, 2.0), RadialGaussIntegral(N, a, 0, 2.0) - RadialGaussIntegral(N, a, 0, 0.4),
                1e-12 * gamma)
        << N;
  }
  EXPECT_NEAR(RadialGaussIntegralInf(30, 1.0), 94456227930.13572693 * std::sqrt(kPi), 1e-3);
  EXPECT_NEAR(RadialGaussIntegralInf(29, 1.0), 43589145600.0, 1e-3);
  EXPECT_EQ(SphereMoment(2, 0, 2, 1, 0.0, 1.1), 0.0);
  EXPECT_NEAR(SphereMoment(2, 2, 0, 1, 50.0, 1.1) / GaussMomentRk(2, 2, 0, 1, 1.1), 1.0, 1e-14);
}

TEST(PolyInts, PairProducts) {
  // On one centre the product is the plain product.
  auto p = GetPairProductPoly(2, 4, 0.5, 1, 2, 3, 1.5, 1, 2, 3);
  ASSERT_EQ(p->Count(), 1);
  EXPECT_EQ(Coef(*p, 1, 0, 1), 1.0);
  // pz at A times s at B = A + (0,0,d): about P, z_A = z + alpha2 d / p.
  p = GetPairProductPoly(4, 1, 1.0, 0, 0, 0, 3.0, 0, 0, 2.0);
  EXPECT_NEAR(Coef(*p, 0, 0, 1), 1.0, 1e-15);
  EXPECT_NEAR(Coef(*p, 0, 0, 0), 1.5, 1e-15);
  // The same pair about its centre with GetPairPolyAbout: the centres relative to P.
  auto q = GetPairPolyAbout(4, 1, 0, 0, -1.5, 0, 0, 0.5);
  EXPECT_NEAR(Coef(*q, 0, 0, 0), 1.5, 1e-15);
  // Triple product about a point Q.
  auto t = GetTripleProductPoly(2, 2, 1, 0, 0, 0, 1, 0, 0, 5, 5, 5, 0.5, 0, 0);
  EXPECT_NEAR(Coef(*t, 2, 0, 0), 1.0, 1e-15);
  EXPECT_NEAR(Coef(*t, 0, 0, 0), -0.25, 1e-15);  // (x+0.5)(x-0.5)
  auto four = GetQuadProductPoly(2, 3, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0);
  EXPECT_EQ(four->Count(), 1);
  EXPECT_EQ(Coef(*four, 1, 1, 0), 1.0);
}

TEST(PolyInts, DerivativeProducts) {
  // s ket on one centre: d/dx exp(-b r^2) = -2 b x exp(-b r^2).
  auto d = GetProductPolyDx(1, 1, 1.0, 0, 0, 0, 2.0, 0, 0, 0);
  ASSERT_EQ(d->Count(), 1);
  EXPECT_EQ(Coef(*d, 1, 0, 0), -4.0);
  // d2/dx2 exp(-b r^2) = (4b^2 x^2 - 2b) exp(-b r^2).
  d = GetProductPolyDxx(1, 1, 1.0, 0, 0, 0, 2.0, 0, 0, 0);
  EXPECT_EQ(Coef(*d, 2, 0, 0), 16.0);
  EXPECT_EQ(Coef(*d, 0, 0, 0), -4.0);
  // d2/dxdy exp(-b r^2) = 4 b^2 xy exp(-b r^2); of y exp(-b r^2): (4b^2 y^2 - 2b) x.
  d = GetProductPolyDxy(1, 1, 1.0, 0, 0, 0, 2.0, 0, 0, 0);
  ASSERT_EQ(d->Count(), 1);
  EXPECT_EQ(Coef(*d, 1, 1, 0), 16.0);
  d = GetProductPolyDxy(1, 3, 1.0, 0, 0, 0, 2.0, 0, 0, 0);
  EXPECT_EQ(Coef(*d, 1, 2, 0), 16.0);
  EXPECT_EQ(Coef(*d, 1, 0, 0), -4.0);
  // Laplacian = Dxx + Dyy + Dzz.
  auto lap = GetProductPolyLaplace(2, 10, 0.7, 0.1, 0.2, 0.3, 1.1, -0.4, 0.5, 0.9);
  auto sum = GetProductPolyDxx(2, 10, 0.7, 0.1, 0.2, 0.3, 1.1, -0.4, 0.5, 0.9);
  sum->AddAndFree(GetProductPolyDyy(2, 10, 0.7, 0.1, 0.2, 0.3, 1.1, -0.4, 0.5, 0.9));
  sum->AddAndFree(GetProductPolyDzz(2, 10, 0.7, 0.1, 0.2, 0.3, 1.1, -0.4, 0.5, 0.9));
  sum->MultSelfByConst(-1);
  sum->AddPoly(*lap);
  sum->Simplify();
  EXPECT_EQ(sum->Count(), 0);
}

TEST(PolyInts, PurePolynomialsFollowThePureToCartesianTransformation) {
  // The construction the polynomials stand for: the column of the code in T(L), each entry
  // times the relative norm of its cartesian function.  Checked for every pure and lower-l code
  // of the default lists (the codes 6, 7 and 9 are bare monomials, see AOToPoly).
  for (int L = 0; L <= 8; ++L) {
    auto pure = TShell::GetAOs(L, true, kOrderDefault, false);
    auto cart = TShell::GetAOs(L, false, kOrderDefault, false);
    const TShellTransform& T = GetPureToCartMatrix(L);
    for (int k = 0; k < pure->Count(); ++k) {
      const int code = pure->Get(k)->Symmetry;
      if (IsCartesianAO(code)) continue;
      const TPoly& p = GetAOPoly(code);
      for (int j = 0; j < cart->Count(); ++j) {
        const int cc = cart->Get(j)->Symmetry;
        int lx, ly, lz;
        GetCartPowers(lx, ly, lz, cc);
        EXPECT_NEAR(p.GetCoefAt(lx, ly, lz), T(j, k) * GetRelativeAONorm(cc), 1e-12) << code << " " << cc;
      }
    }
  }
}
