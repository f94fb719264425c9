#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "chem/aocodes.h"
#include "chem/polyints.h"
#include "chem/primints.h"

using namespace zt;

namespace {

constexpr double kPi = std::numbers::pi;

// An independent evaluation for cartesian codes: each 1D factor is expanded about the product
// centre with binomials, and the moments of exp(-p x^2) are taken directly.
double Moment1D(int n, double p) {
  if (n & 1) return 0.0;
  double f = 1;
  for (int k = n - 1; k > 1; k -= 2) f *= k;
  return f / std::pow(2 * p, n / 2.0) * std::sqrt(kPi / p);
}
double Binom(int n, int k) {
  double r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}
// Integral of (x-A)^a (x-O)^k (x-B)^b exp(-al (x-A)^2 - be (x-B)^2) dx, without the prefactor.
double I1(int a, int b, int k, double al, double A, double be, double B, double O) {
  if (a < 0 || b < 0) return 0.0;
  const double p = al + be, P = (al * A + be * B) / p;
  double s = 0;
  for (int i = 0; i <= a; ++i)
    for (int j = 0; j <= b; ++j)
      for (int m = 0; m <= k; ++m)
        s += Binom(a, i) * Binom(b, j) * Binom(k, m) * std::pow(P - A, a - i) * std::pow(P - B, b - j) *
             std::pow(P - O, k - m) * Moment1D(i + j + m, p);
  return s;
}
// Same with the ket differentiated `d` times (0, 1, 2).
double D1(int a, int b, int k, int d, double al, double A, double be, double B, double O) {
  if (d == 0) return I1(a, b, k, al, A, be, B, O);
  if (d == 1) return b * I1(a, b - 1, k, al, A, be, B, O) - 2 * be * I1(a, b + 1, k, al, A, be, B, O);
  return b * (b - 1) * I1(a, b - 2, k, al, A, be, B, O) - 2 * be * (2 * b + 1) * I1(a, b, k, al, A, be, B, O) +
         4 * be * be * I1(a, b + 2, k, al, A, be, B, O);
}

struct Prim {
  int code;
  double alpha, x, y, z;
};

double Pref(const Prim& f, const Prim& g) {
  const double dx = f.x - g.x, dy = f.y - g.y, dz = f.z - g.z;
  return std::exp(-f.alpha * g.alpha / (f.alpha + g.alpha) * (dx * dx + dy * dy + dz * dz));
}

// Product over x, y, z of 1D factors (operator powers k, derivative orders d).
double Cart3(const Prim& f, const Prim& g, const int k[3], const int d[3], const double O[3]) {
  int a[3], b[3];
  GetCartPowers(a[0], a[1], a[2], f.code);
  GetCartPowers(b[0], b[1], b[2], g.code);
  const double A[3] = {f.x, f.y, f.z}, B[3] = {g.x, g.y, g.z};
  double r = Pref(f, g);
  for (int c = 0; c < 3; ++c) r *= D1(a[c], b[c], k[c], d[c], f.alpha, A[c], g.alpha, B[c], O[c]);
  return r;
}

const Prim kPrims[] = {
    {1, 0.8, 0.0, 0.0, 0.0},   {2, 1.3, 0.5, -0.2, 0.1},  {4, 0.4, -0.3, 0.7, 1.2}, {10, 2.1, 0.0, 0.0, 0.0},
    {9, 0.6, 1.0, 1.0, -0.5},  {17, 0.9, -0.8, 0.3, 0.2}, {22, 0.35, 0.2, 0.1, 0.9}, {39, 1.7, 0.4, -0.6, 0.0},
    {107, 0.5, -0.2, 0.3, 0.6},
};

double Overlap(const Prim& f, const Prim& g) {
  return CalcPrimitiveOverlap(f.code, g.code, f.alpha, f.x, f.y, f.z, g.alpha, g.x, g.y, g.z);
}

}  // namespace

TEST(PrimInts, OverlapOfTwoSGaussians) {
  EXPECT_NEAR(CalcPrimitiveOverlap(1, 1, 0.5, 0, 0, 0, 0.5, 0, 0, 0), 5.568327996831708, 1e-14);
  EXPECT_NEAR(CalcPrimitiveOverlap(1, 1, 0.5, 0, 0, 0, 0.5, 1, 0, 0), 4.336618204330962, 1e-14);
  // pz on A, s on B above it: positive.
  EXPECT_GT(CalcPrimitiveOverlap(4, 1, 1.0, 0, 0, 0, 0.7, 0, 0, 1.5), 0.0);
  EXPECT_LT(CalcPrimitiveOverlap(4, 1, 1.0, 0, 0, 0, 0.7, 0, 0, -1.5), 0.0);
}

TEST(PrimInts, CartesianKernelsAgreeWithAnIndependentExpansion) {
  const double O[3] = {0.3, -0.4, 0.25};
  const int none[3] = {0, 0, 0};
  for (const Prim& f : kPrims)
    for (const Prim& g : kPrims) {
      const double s = Cart3(f, g, none, none, O);
      const double scale = std::sqrt(std::fabs(Cart3(f, f, none, none, O) * Cart3(g, g, none, none, O)));
      EXPECT_NEAR(Overlap(f, g), s, 1e-12 * scale) << f.code << " " << g.code;
      // Multipoles about O.
      const int kx[3] = {1, 0, 2};
      EXPECT_NEAR(CalcPrimitiveMultipole(f.code, g.code, f.alpha, f.x, f.y, f.z, g.alpha, g.x, g.y, g.z, 1, 0, 2,
                                         O[0], O[1], O[2]),
                  Cart3(f, g, kx, none, O), 1e-12 * scale);
      // Lz = x' dy - y' dx
      const int k1[3] = {1, 0, 0}, d1[3] = {0, 1, 0}, k2[3] = {0, 1, 0}, d2[3] = {1, 0, 0};
      const double lz = Cart3(f, g, k1, d1, O) - Cart3(f, g, k2, d2, O);
      EXPECT_NEAR(CalcPrimitiveLz(f.code, g.code, f.alpha, f.x, f.y, f.z, g.alpha, g.x, g.y, g.z, O[0], O[1], O[2]),
                  lz, 1e-12 * scale * 10);
      // Lx = y' dz - z' dy
      const int k3[3] = {0, 1, 0}, d3[3] = {0, 0, 1}, k4[3] = {0, 0, 1}, d4[3] = {0, 1, 0};
      EXPECT_NEAR(CalcPrimitiveLx(f.code, g.code, f.alpha, f.x, f.y, f.z, g.alpha, g.x, g.y, g.z, O[0], O[1], O[2]),
                  Cart3(f, g, k3, d3, O) - Cart3(f, g, k4, d4, O), 1e-12 * scale * 10);
      // Ly = z' dx - x' dz
      const int k5[3] = {0, 0, 1}, d5[3] = {1, 0, 0}, k6[3] = {1, 0, 0}, d6[3] = {0, 0, 1};
      EXPECT_NEAR(CalcPrimitiveLy(f.code, g.code, f.alpha, f.x, f.y, f.z, g.alpha, g.x, g.y, g.z, O[0], O[1], O[2]),
                  Cart3(f, g, k5, d5, O) - Cart3(f, g, k6, d6, O), 1e-12 * scale * 10);
      // Laplacian
      const int dxx[3] = {2, 0, 0}, dyy[3] = {0, 2, 0}, dzz[3] = {0, 0, 2};
      const double lap = Cart3(f, g, none, dxx, O) + Cart3(f, g, none, dyy, O) + Cart3(f, g, none, dzz, O);
      EXPECT_NEAR(CalcPrimitiveLaplace(f.code, g.code, f.alpha, f.x, f.y, f.z, g.alpha, g.x, g.y, g.z), lap,
                  1e-12 * scale * 10);
      // L^2 = -sum_k Lk^2 in the real form: check it through its nine terms.
      double l2 = 0;
      const int sq[3][2] = {{1, 2}, {0, 2}, {0, 1}};  // coordinates squared in front of d_c^2
      for (int c = 0; c < 3; ++c) {
        int dd[3] = {0, 0, 0};
        dd[c] = 2;
        for (int e : sq[c]) {
          int kk[3] = {0, 0, 0};
          kk[e] = 2;
          l2 -= Cart3(f, g, kk, dd, O);
        }
        int kk[3] = {0, 0, 0}, d[3] = {0, 0, 0};
        kk[c] = 1;
        d[c] = 1;
        l2 += 2 * Cart3(f, g, kk, d, O);
      }
      const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
      for (const auto& pr : pairs) {
        int kk[3] = {0, 0, 0}, d[3] = {0, 0, 0};
        kk[pr[0]] = kk[pr[1]] = 1;
        d[pr[0]] = d[pr[1]] = 1;
        l2 += 2 * Cart3(f, g, kk, d, O);
      }
      EXPECT_NEAR(CalcPrimitiveL2(f.code, g.code, f.alpha, f.x, f.y, f.z, g.alpha, g.x, g.y, g.z, O[0], O[1], O[2]),
                  l2, 1e-12 * scale * 100);
    }
}

TEST(PrimInts, AngularMomentumOnOneCentre) {
  const double a = 0.9;
  // Lz(px, py) = -Lz(py, px), not zero.
  const double lz = CalcPrimitiveLz(2, 3, a, 0, 0, 0, a, 0, 0, 0, 0, 0, 0);
  EXPECT_GT(std::fabs(lz), 0.1);
  EXPECT_NEAR(CalcPrimitiveLz(3, 2, a, 0, 0, 0, a, 0, 0, 0, 0, 0, 0), -lz, 1e-14);
  for (int code : {1, 2, 5, 24, 49}) EXPECT_NEAR(CalcPrimitiveLz(1, code, a, 1, 2, 3, 0.4, 1, 2, 3, 1, 2, 3), 0, 1e-14);
  // L^2 on one centre about it: L(L+1) times the overlap for p and for pure functions.
  for (int code : {2, 3, 4}) {
    const double s = CalcPrimitiveOverlap(code, code, a, 0, 0, 0, 1.4, 0, 0, 0);
    EXPECT_NEAR(CalcPrimitiveL2(code, code, a, 0, 0, 0, 1.4, 0, 0, 0, 0, 0, 0), 2 * s, 1e-12 * s);
  }
  for (int code : {5, 6, 8, 9})
    for (int other : {5, 6, 7, 8, 9}) {
      // pure d: 6 S for the pure codes 5 and 8; 6, 7, 9 are bare monomials xz, yz, xy, which are
      // pure d functions too.
      const double s = CalcPrimitiveOverlap(code, other, a, 1, 0, 0, 0.6, 1, 0, 0);
      EXPECT_NEAR(CalcPrimitiveL2(code, other, a, 1, 0, 0, 0.6, 1, 0, 0, 1, 0, 0), 6 * s, 1e-12) << code << other;
    }
  for (int code = 23; code <= 29; ++code) {
    const double s = CalcPrimitiveOverlap(code, code, a, 0, 0, 0, a, 0, 0, 0);
    EXPECT_NEAR(CalcPrimitiveL2(code, code, a, 0, 0, 0, a, 0, 0, 0, 0, 0, 0), 12 * s, 1e-11 * s);
  }
  // A cartesian d shell holds an s part: dxx is not an eigenfunction of L^2.
  const double sxx = CalcPrimitiveOverlap(10, 10, a, 0, 0, 0, a, 0, 0, 0);
  EXPECT_GT(std::fabs(CalcPrimitiveL2(10, 10, a, 0, 0, 0, a, 0, 0, 0, 0, 0, 0) - 6 * sxx), 0.1 * sxx);
}

TEST(PrimInts, LaplaceOfSGaussians) {
  // Integral of exp(-a r^2) nabla^2 exp(-b r^2) = -6ab/p (pi/p)^1.5; no factor -1/2.
  const double a = 0.6, b = 1.1, p = a + b;
  EXPECT_NEAR(CalcPrimitiveLaplace(1, 1, a, 0, 0, 0, b, 0, 0, 0), -6 * a * b / p * std::pow(kPi / p, 1.5), 1e-13);
}

TEST(PrimInts, ZeroMultipoleIsTheOverlap) {
  for (const Prim& f : kPrims)
    for (int code : {5, 8, 23, 45, 1000, 1007}) {
      const double s = CalcPrimitiveOverlap(f.code, code, f.alpha, f.x, f.y, f.z, 0.7, 0.1, 0.3, -0.2);
      EXPECT_NEAR(CalcPrimitiveMultipole(f.code, code, f.alpha, f.x, f.y, f.z, 0.7, 0.1, 0.3, -0.2, 0, 0, 0, 5, 5, 5),
                  s, 1e-13);
    }
}

TEST(PrimInts, ThreeAndFourFunctionOverlaps) {
  // With an s function of exponent 0 the three-function overlap is the overlap.
  for (const Prim& f : kPrims)
    for (const Prim& g : kPrims) {
      const double s = Overlap(f, g);
      EXPECT_NEAR(CalcPrimitiveThreeOverlap(f.code, g.code, 1, f.alpha, f.x, f.y, f.z, g.alpha, g.x, g.y, g.z, 0.0, 3,
                                            -2, 1),
                  s, 1e-12 * (1 + std::fabs(s)));
      // Two s functions on one centre are one s function with the summed exponent.
      const double t = CalcPrimitiveThreeOverlap(f.code, g.code, 1, f.alpha, f.x, f.y, f.z, g.alpha, g.x, g.y, g.z,
                                                 0.9, 0.5, -0.5, 0.2);
      EXPECT_NEAR(CalcPrimitiveSuperOverlap(f.code, g.code, 1, 1, f.alpha, g.alpha, 0.4, 0.5, f.x, f.y, f.z, g.x, g.y,
                                            g.z, 0.5, -0.5, 0.2, 0.5, -0.5, 0.2),
                  t, 1e-12 * (1 + std::fabs(t)));
    }
  // Three s Gaussians: the product is one Gaussian.
  const double v = CalcPrimitiveThreeOverlap(1, 1, 1, 0.5, 0, 0, 0, 0.5, 1, 0, 0, 1.0, 0, 1, 0);
  // exponents 0.5, 0.5, 1 at (0,0,0), (1,0,0), (0,1,0): sum of a_i a_j |Ri-Rj|^2 / q.
  const double q = 2.0, e = (0.25 * 1 + 0.5 * 1 + 0.5 * 2) / q;
  EXPECT_NEAR(v, std::pow(kPi / q, 1.5) * std::exp(-e), 1e-14);
  // Four s Gaussians, pairwise.
  const double w = CalcPrimitiveSuperOverlap(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1);
  double e4 = 0;
  const double R[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      double d2 = 0;
      for (int c = 0; c < 3; ++c) d2 += (R[i][c] - R[j][c]) * (R[i][c] - R[j][c]);
      e4 += d2 / 4;
    }
  EXPECT_NEAR(w, std::pow(kPi / 4, 1.5) * std::exp(-e4), 1e-14);
}

TEST(PrimInts, SphereKernels) {
  // Large Rc on one centre: the full overlap; two centres: 0.
  for (int c1 : {1, 4, 5, 10, 23})
    for (int c2 : {1, 4, 5, 12, 26}) {
      const double full = CalcPrimitiveOverlap(c1, c2, 0.8, 1, 2, 3, 1.2, 1, 2, 3);
      EXPECT_NEAR(CalcPrimitiveOverlapRc(c1, c2, 0, 0.8, 1, 2, 3, 1.2, 1, 2, 3, 60.0), full, 1e-14);
      EXPECT_EQ(CalcPrimitiveOverlapRc(c1, c2, 0, 0.8, 1, 2, 3, 1.2, 1, 2, 3.5, 60.0), 0.0);
    }
  // ReexpFun covers only cartesian pairs on one centre.
  EXPECT_EQ(ReexpFun(5, 5, 0, 0.8, 0, 0, 0, 0.8, 0, 0, 0, 2.0), 0.0);
  const double inSphere = CalcPrimitiveOverlapRc(5, 5, 0, 0.8, 0, 0, 0, 0.8, 0, 0, 0, 2.0);
  EXPECT_GT(inSphere, 0.0);
  EXPECT_LT(inSphere, CalcPrimitiveOverlap(5, 5, 0.8, 0, 0, 0, 0.8, 0, 0, 0));
  EXPECT_NEAR(ReexpFun(10, 12, 0, 0.8, 0, 0, 0, 0.8, 0, 0, 0, 2.0), CalcOneCenterOverlapRc(10, 12, 0, 0.8, 0.8, 2.0),
              1e-15);
  EXPECT_EQ(ReexpFun(10, 12, 0, 0.8, 0, 0, 0, 0.8, 0, 0, 1, 2.0), 0.0);
  // r^N weights and multipoles inside a sphere tend to the all-space ones.
  EXPECT_NEAR(CalcOneCenterOverlapRc(5, 5, 2, 0.8, 0.5, 80.0), CalcPrimitiveRL(5, 5, 2, 0.8, 0.5), 1e-13);
  EXPECT_NEAR(CalcPrimitiveRLMultipoleRc(5, 4, 0, 0, 1, -1, 80.0, 0.8, 0.5),
              CalcPrimitiveRLMultipole(5, 4, 0, 0, 1, -1, 0.8, 0.5), 1e-13);
  EXPECT_NEAR(CalcPrimitiveRLMultipole(10, 10, 0, 0, 0, 0, 0.8, 0.5), CalcPrimitiveOverlap(10, 10, 0.8, 0, 0, 0, 0.5, 0, 0, 0),
              1e-14);
  // Super multipole with three s functions: a moment of one Gaussian.
  EXPECT_NEAR(CalcPrimitiveSuperMultipole(1, 1, 1, 0, 0, 0, 0, 0.3, 0.4, 0.5), std::pow(kPi / 1.2, 1.5), 1e-14);
  EXPECT_NEAR(CalcPrimitiveSuperMultipole(5, 1, 5, 0, 0, 0, 0, 0.3, 0.4, 0.5), CalcPrimitiveRL(5, 5, 0, 0.3, 0.9),
              1e-14);
}

TEST(PrimInts, OperatorCentreKernels) {
  // Two s functions on C: the radial integral of order -1 is 0.
  EXPECT_EQ(CalcPrimitiveHFSInt(1, 1, 0.5, 1, 1, 1, 0.7, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0), 0.0);
  // px x r^-3 s on C: (1/(2p)) pi (4/3).
  const double p = 1.2;
  EXPECT_NEAR(CalcPrimitiveHFSInt(2, 1, 0.5, 1, 1, 1, 0.7, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0), 1 / (2 * p) * kPi * 4 / 3,
              1e-14);
  // A pure pair through the general path gives the same as the cartesian pair it equals.
  EXPECT_NEAR(CalcPrimitiveHFSInt(5, 1, 0.5, 0, 0, 0, 0.7, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0),
              CalcPrimitiveHFSInt(12, 1, 0.5, 0, 0, 0, 0.7, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0) -
                  0.5 * CalcPrimitiveHFSInt(10, 1, 0.5, 0, 0, 0, 0.7, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0) -
                  0.5 * CalcPrimitiveHFSInt(11, 1, 0.5, 0, 0, 0, 0.7, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0),
              1e-13);
  // A pair whose product centre falls on C: equal exponents at C + d and C - d.
  const double on = CalcPrimitiveHFSInt(4, 4, 0.6, 0, 0, 0.3, 0.6, 0, 0, -0.3, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_NE(on, 0.0);
  // Within 1e-10 bohr it still counts as on C, further away it does not.
  EXPECT_NEAR(CalcPrimitiveHFSInt(4, 4, 0.6, 0, 0, 0.3 + 1e-11, 0.6, 0, 0, -0.3, 0, 0, 0, 0, 0, 0, 0), on, 1e-9);
  EXPECT_EQ(CalcPrimitiveHFSInt(4, 4, 0.6, 0, 0, 0.3 + 1e-6, 0.6, 0, 0, -0.3, 0, 0, 0, 0, 0, 0, 0), 0.0);
  // A negligible prefactor gives 0 even on C.
  EXPECT_EQ(CalcPrimitiveHFSInt(4, 4, 50, 0, 0, 3, 50, 0, 0, -3, 0, 0, 0, 0, 0, 0, 0), 0.0);
  // MQM: r^-5 with an x^2 operator on a p pair.
  EXPECT_NEAR(CalcPrimitiveMQMInt(2, 2, 0.5, 0, 0, 0, 0.7, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0), GaussMomentRk(4, 0, 0, -5, p),
              1e-14);
  // Super multipole about C: the extra Gaussian adds its exponent.
  EXPECT_NEAR(CalcPrimitiveSuperMultipoleZ(2, 2, 0.5, 0, 0, 0, 0.7, 0, 0, 0, 0, 0, 0, 0.3, 0, 0, 1, 0),
              GaussMomentRk(2, 0, 1, -1, 1.5), 1e-14);
  EXPECT_EQ(CalcPrimitiveSuperMultipoleZ(2, 2, 0.5, 0, 0, 0, 0.7, 0, 0, 1, 0, 0, 0, 0.3, 0, 0, 1, 0), 0.0);
}
