// Angular polynomials of basis functions: the rule, the printed rows, and agreement with the
// pure/cartesian transformation that the orbital sets use.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "basis/angular.h"
#include "chem/aocodes.h"
#include "chem/puretocart.h"
#include "chem/shells.h"

namespace zt {
namespace {

// √3 appears in the d rows (codes 6 to 9) and in the expected values of UnitOffsets.
const double s3 = std::sqrt(3.0);

// Checks CalcAngularValue for a sample of codes against the polynomial written out by hand, to
// 1e-13, at a few fixed points.
TEST(AngularPoly, PrintedRowsAtRandomPoints) {
  // Pairs a code with the expected polynomial, as a lambda of (x, y, z).
  struct Row {
    int code;
    std::function<double(double, double, double)> f;
  };
  const std::vector<Row> rows = {
      {1, [](double, double, double) { return 1.0; }},
      {2, [](double x, double, double) { return x; }},
      {5, [](double x, double y, double z) { return z * z - 0.5 * x * x - 0.5 * y * y; }},
      {6, [](double x, double, double z) { return s3 * x * z; }},
      {7, [](double, double y, double z) { return s3 * y * z; }},
      {8, [](double x, double y, double) { return s3 / 2 * (x * x - y * y); }},
      {9, [](double x, double y, double) { return s3 * x * y; }},
      {10, [](double x, double, double) { return x * x; }},
      {16, [](double x, double y, double) { return std::sqrt(5.0) * x * x * y; }},
      {22, [](double x, double y, double z) { return std::sqrt(15.0) * x * y * z; }},
      {23, [](double x, double y, double z) { return z * z * z - 1.5 * x * x * z - 1.5 * y * y * z; }},
      {24, [](double x, double y, double z) { return std::sqrt(6.0) / 4 * x * (4 * z * z - x * x - y * y); }},
      {25, [](double x, double y, double z) { return std::sqrt(6.0) / 4 * y * (4 * z * z - x * x - y * y); }},
      {26, [](double x, double y, double z) { return std::sqrt(15.0) / 2 * z * (x * x - y * y); }},
      {27, [](double x, double y, double z) { return std::sqrt(15.0) * x * y * z; }},
      {28, [](double x, double y, double) { return std::sqrt(10.0) / 4 * (x * x * x - 3 * x * y * y); }},
      {29, [](double x, double y, double) { return std::sqrt(10.0) / 4 * (3 * x * x * y - y * y * y); }},
      {39, [](double x, double y, double) { return std::sqrt(35.0 / 3) * x * x * y * y; }},
      {45, [](double x, double y, double) { return std::sqrt(35.0) / 8 * (x * x * x * x - 6 * x * x * y * y + y * y * y * y); }},
      {46, [](double x, double y, double z) { return std::sqrt(70.0) / 4 * x * z * (x * x - 3 * y * y); }},
      {47, [](double x, double y, double z) {
         // r² written out so that the g rows keep the familiar r² form; only the values at the
         // points are compared, so any algebraically equal form passes.
         double r2 = x * x + y * y + z * z;
         return std::sqrt(5.0) / 4 * (x * x - y * y) * (7 * z * z - r2);
       }},
      {48, [](double x, double y, double z) {
         double r2 = x * x + y * y + z * z;
         return std::sqrt(10.0) / 4 * x * z * (7 * z * z - 3 * r2);
       }},
      {49, [](double x, double y, double z) {
         double r2 = x * x + y * y + z * z;
         return (35 * z * z * z * z - 30 * z * z * r2 + 3 * r2 * r2) / 8;
       }},
      {53, [](double x, double y, double) { return std::sqrt(35.0) / 2 * x * y * (x * x - y * y); }},
      {1000, [](double x, double y, double z) { return (x * x + y * y + z * z) / std::sqrt(5.0); }},
      {1002, [](double x, double y, double z) { return std::sqrt(3.0 / 7) * z * (x * x + y * y + z * z); }},
      {1007, [](double x, double y, double z) {
         return std::sqrt(5.0 / 9) * (z * z - 0.5 * x * x - 0.5 * y * y) * (x * x + y * y + z * z);
       }},
  };
  // Every coordinate is nonzero and of a different size, so terms such as xy or x² − y² cannot
  // vanish by accident; e.g. code 8 at the first point is √3/2·(0.09 − 1.44) ≈ −1.169.
  const double pts[][3] = {{0.3, -1.2, 0.7}, {1.1, 0.4, -0.9}, {-0.6, -0.2, 1.5}};
  for (const auto& r : rows) {
    for (const auto& p : pts)
      EXPECT_NEAR(CalcAngularValue(r.code, p[0], p[1], p[2]), r.f(p[0], p[1], p[2]), 1e-13) << "code " << r.code;
  }
  // a cartesian h function: hxyyyy (lx 1, ly 4) = 3 x y^4
  int code = GetCartSymmetry(1, 4, 0);
  // With x = 0.7 and y = −1.1 the expected value is 3·0.7·1.4641 ≈ 3.0746.
  EXPECT_NEAR(CalcAngularValue(code, 0.7, -1.1, 0.4), 3 * 0.7 * std::pow(-1.1, 4), 1e-12);
}

// On unit vectors each polynomial reduces to a single coefficient; e.g. code 5 at (1, 0, 0) is 0 −
// 0.5·1 − 0 = −0.5.
TEST(AngularPoly, UnitOffsets) {
  EXPECT_DOUBLE_EQ(CalcAngularValue(5, 0, 0, 1), 1.0);
  EXPECT_DOUBLE_EQ(CalcAngularValue(5, 1, 0, 0), -0.5);
  EXPECT_NEAR(CalcAngularValue(8, 1, 0, 0), s3 / 2, 1e-15);
  EXPECT_NEAR(CalcAngularValue(9, 1, 1, 0), s3, 1e-15);
  EXPECT_NEAR(CalcAngularValue(22, 1, 1, 1), std::sqrt(15.0), 1e-14);
  // Code 1000 is r²/√5 (see its row above), so at r = 1 it gives 1/√5.
  EXPECT_NEAR(CalcAngularValue(1000, 1, 0, 0), 1 / std::sqrt(5.0), 1e-15);
  // Codes 1036 and 1037 are √(3/15) along their own axis (z and y respectively) and exactly 0
  // along the other.
  EXPECT_NEAR(CalcAngularValue(1036, 0, 0, 1), std::sqrt(3.0 / 15), 1e-15);
  EXPECT_EQ(CalcAngularValue(1036, 0, 1, 0), 0.0);
  EXPECT_NEAR(CalcAngularValue(1037, 0, 1, 0), std::sqrt(3.0 / 15), 1e-15);
  EXPECT_EQ(CalcAngularValue(1037, 0, 0, 1), 0.0);
}

// Covers zero, negative codes, gaps inside the range, 1084 just past the last code counted below,
// and a far code; each must have an empty polynomial, value exactly 0 and degree −1.
TEST(AngularPoly, CodesWithoutFunctionGiveZero) {
  for (int code : {0, -1, 54, 99, 132, 149, 191, 251, 362, 999, 1084, 5000}) {
    EXPECT_TRUE(GetAngularPoly(code).empty()) << code;
    EXPECT_EQ(CalcAngularValue(code, 1, 2, 3), 0.0) << code;
    EXPECT_EQ(GetAngularDegree(code), -1) << code;
  }
}

// Every code's polynomial has the mean square of x^L over a sphere (1/(2L+1)), so one radial
// sum per shell serves all its functions; its degree is the L of the shell.
TEST(AngularPoly, EveryCodeHasTheMeanSquareOfXToTheL) {
  int counted = 0;
  for (int code = 1; code <= 1083; ++code) {
    const int L = GetLOfAO(code);
    // A negative L marks a code outside any shell; such codes are handled by
    // CodesWithoutFunctionGiveZero.
    if (L < 0) continue;
    ++counted;
    ASSERT_FALSE(GetAngularPoly(code).empty()) << code;
    EXPECT_EQ(GetAngularDegree(code), L) << code;
    // Every monomial has total power L, so the polynomial is homogeneous of degree L.
    for (const auto& t : GetAngularPoly(code)) EXPECT_EQ(t.Px + t.Py + t.Pz, L) << code;
    // For L = 2 the target is 1/5; for the s function (L = 0) it is 1.
    EXPECT_NEAR(SphereMeanSquare(GetAngularPoly(code)), 1.0 / (2 * L + 1), 1e-14) << code;
  }
  // The sum is 323; a code that gains or loses a valid L changes the count and fails here.
  EXPECT_EQ(counted, 53 + (21 + 11) + (28 + 13) + (36 + 15) + (45 + 17) + 84);
}

TEST(AngularPoly, SolidHarmonicSignsAndOrthogonality) {
  for (int l = 0; l <= kMaxAngularL; ++l)
    for (int m = -l; m <= l; ++m) {
      TAngularPoly p = SolidHarmonicPoly(l, m);
      const int am = std::abs(m);
      // positive coefficient on x^m z^(l−m) (m > 0), on x^(m−1) y z^(l−m) (m < 0), on z^l (m = 0)
      int ex = m >= 0 ? am : am - 1, ey = m >= 0 ? 0 : 1, ez = l - am;
      double c = 0;
      for (const auto& t : p)
        if (t.Px == ex && t.Py == ey && t.Pz == ez) c = t.Coef;
      EXPECT_GT(c, 0) << l << " " << m;
      // Code 49's row has the same z⁴ coefficient: (35 − 30 + 3)/8 = 1.
      if (m == 0) {
        EXPECT_DOUBLE_EQ(c, 1.0) << l;
      }
      // Only m2 < m, so each pair is checked once.
      for (int m2 = -l; m2 < m; ++m2) {
        // sum is p − q, built by appending q's terms with their signs flipped. Its mean square is
        // |p|² + |q|² − 2⟨p, q⟩, so 2/(2l+1) holds only when both norms are 1/(2l+1) and ⟨p, q⟩ =
        // 0.
        TAngularPoly q = SolidHarmonicPoly(l, m2), sum = p;
        for (auto t : q) {
          t.Coef = -t.Coef;
          sum.push_back(t);
        }
        // orthogonal functions of equal norm: |p − q|² = |p|² + |q|²
        EXPECT_NEAR(SphereMeanSquare(sum), 2.0 / (2 * l + 1), 1e-13) << l << " " << m << " " << m2;
      }
    }
}

// The polynomial of every pure and lower-l code is the combination of the cartesian polynomials
// that the pure/cartesian transformation T(L) gives for that function.
TEST(AngularPoly, AgreesWithThePureToCartesianTransformation) {
  const double pts[][3] = {{0.3, -1.2, 0.7}, {1.1, 0.4, -0.9}, {-0.6, -0.25, 1.5}, {0.9, 1.3, 0.2}};
  for (int L = 0; L <= kMaxAngularL; ++L) {
    const TShellTransform& T = GetPureToCartMatrix(L);
    // cart gives the row order j of T and pure gives the column order k: the m-paired codes
    // followed by the lower-l contaminant codes. Both lists must have T.n entries.
    std::vector<int> cart = GetZFirstCodes(L);
    std::vector<int> pure = GetMPairedCodes(L);
    // For L = 0 the only function is code 1, the constant.
    if (L == 0) pure = {1};
    std::vector<int> cont = GetDefaultContaminantCodes(L);
    pure.insert(pure.end(), cont.begin(), cont.end());
    ASSERT_EQ(static_cast<int>(pure.size()), T.n) << L;
    ASSERT_EQ(static_cast<int>(cart.size()), T.n) << L;
    for (int k = 0; k < T.n; ++k)
      for (const auto& p : pts) {
        double expected = 0;
        // The expected value is Σ_j T(j, k)·(cartesian polynomial j at p).
        for (int j = 0; j < T.n; ++j) expected += T(j, k) * CalcAngularValue(cart[j], p[0], p[1], p[2]);
        // The tolerance is relative, scaled by 1 + |expected|, since the higher-L values grow
        // large.
        EXPECT_NEAR(CalcAngularValue(pure[k], p[0], p[1], p[2]), expected, 1e-11 * (1 + std::fabs(expected)))
            << "L " << L << " code " << pure[k];
      }
  }
}

// CalcBareAngularValue drops the normalisation factors: code 5 is 2z² − x² − y², twice its
// normalised row, and code 8 loses √3/2. For codes 27 and 49 the bare and normalised values agree.
TEST(AngularPoly, BarePolynomialsOfThePerFunctionEvaluators) {
  const double x = 0.4, y = -0.7, z = 1.3;
  EXPECT_DOUBLE_EQ(CalcBareAngularValue(1, x, y, z), 1.0);
  EXPECT_NEAR(CalcBareAngularValue(9, x, y, z), x * y, 1e-15);            // bare monomial
  EXPECT_NEAR(CalcBareAngularValue(40, x, y, z), x * x * z * z, 1e-15);   // gxxzz
  EXPECT_NEAR(CalcBareAngularValue(5, x, y, z), 2 * z * z - x * x - y * y, 1e-14);
  EXPECT_NEAR(CalcBareAngularValue(8, x, y, z), x * x - y * y, 1e-15);
  EXPECT_NEAR(CalcBareAngularValue(27, x, y, z), CalcAngularValue(27, x, y, z), 1e-15);
  EXPECT_NEAR(CalcBareAngularValue(49, x, y, z), CalcAngularValue(49, x, y, z), 1e-15);
  // Codes without a bare polynomial give 0; this includes 1000, even though it has a normalised
  // polynomial.
  for (int code : {0, 54, 100, 121, 1000}) EXPECT_EQ(CalcBareAngularValue(code, x, y, z), 0.0) << code;
}

}  // namespace
}  // namespace zt
