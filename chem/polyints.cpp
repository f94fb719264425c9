/*
 * Turns AO type codes into polynomials, re-expresses products of them about a common centre, and
 * integrates the products with closed-form Gaussian moments. A table of the polynomials of codes 0
 * to kLastContaminantCode is built once, on first use. Every product builder copies entries from
 * that table, shifts each factor from its own centre to the common one, and multiplies. Derivative
 * products differentiate the ket's polynomial and Gaussian before the shift. Moments are split in
 * spherical coordinates into a radial integral and two angular ones, each reduced by recurrence.
 */
#include "chem/polyints.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "chem/aocodes.h"
#include "chem/solidharmonics.h"
#include "numerics/specialfn.h"

namespace zt {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSqrtPi = 1.7724538509055160272981674833411;
constexpr double kTwoPiPow1p5 = 15.749609945722419742;  // (2 pi)^(3/2)
constexpr int kLastContaminantCode = 1083;

double DoubleFactorialOdd(int n) {  // (n)!! over odd numbers, 1 for n < 1
  return static_cast<double>(OddDoubleFactorial(n));
}

TPoly BuildAOPoly(int code) {
  TPoly p;
  int lx, ly, lz;
  // A cartesian code yields lx >= 0 and becomes a single monomial; any other code falls through to
  // the harmonic branch.
  GetCartPowers(lx, ly, lz, code);
  if (lx >= 0) {
    p.Add(MakePItem(lx, ly, lz, 1.0));
    return p;
  }
  const int L = GetLOfAO(code);
  // For a pure code l stays L, so the harmonic has full degree; a contaminant code overwrites l
  // and m with its lower component. A failed lookup returns the empty polynomial.
  int l = L, m = 0;
  if (L < 0 || !(IsContaminantAO(code) ? GetContaminantComponent(code, l, m) : GetPureM(code, m))) return p;
  for (const auto& [e, c] : ExactShellHarmonic(L, l, m))
    p.AddNotZero(MakePItem(e[0], e[1], e[2], static_cast<double>(c)));
  p.Simplify();
  return p;
}

const std::vector<TPoly>& AOPolyTable() {
  // Filled once, on the first call, by a lambda; every code in range gets an entry, and codes that
  // match nothing hold an empty polynomial.
  static const std::vector<TPoly> table = [] {
    std::vector<TPoly> t(static_cast<size_t>(kLastContaminantCode + 1));
    for (int code = 0; code <= kLastContaminantCode; ++code) t[static_cast<size_t>(code)] = BuildAOPoly(code);
    return t;
  }();
  return table;
}

// The table's polynomials are simplified when they are built.
std::unique_ptr<TPoly> ShiftedAOPoly(int code, double dx, double dy, double dz) {
  // AOToPoly copies the table entry, so the shifts below never alter the shared table.
  auto p = AOToPoly(code);
  p->ShiftX(dx);
  p->ShiftY(dy);
  p->ShiftZ(dz);
  return p;
}

// d/dx_axis [Q exp(-alpha r^2)] = (dQ/dx - 2 alpha x Q) exp(-alpha r^2)
std::unique_ptr<TPoly> DerivKet(const TPoly& q, int axis, double alpha) {
  std::unique_ptr<TPoly> d, x;
  // Any axis other than 0 or 1 is treated as z.
  switch (axis) {
    case 0:
      d = q.GetDx();
      x = q.GetMultX();
      break;
    case 1:
      d = q.GetDy();
      x = q.GetMultY();
      break;
    default:
      d = q.GetDz();
      x = q.GetMultZ();
      break;
  }
  // The product with the coordinate is scaled by -2 alpha and added to dQ/dx, giving the bracket
  // of the formula above.
  x->MultSelfByConst(-2 * alpha);
  d->AddAndFree(std::move(x));
  return d;
}

// Bra shifted by P - A times a derivative of the ket (axes applied in order: `first`, then
// `second` when it is not negative), built about B and shifted by P - B.
std::unique_ptr<TPoly> DerivProduct(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2,
                                    double X2, double Y2, double Z2, int first, int second) {
  const double p = Alpha1 + Alpha2;
  const double bx = X2 - X1, by = Y2 - Y1, bz = Z2 - Z1;
  // The bra is moved by P - A = Alpha2 (B - A)/p. With Alpha1 = 1 at x = 0 and Alpha2 = 3 at x =
  // 2, p = 4 and P = 1.5, so the bra shift is 1.5.
  auto bra = ShiftedAOPoly(AO1, Alpha2 * bx / p, Alpha2 * by / p, Alpha2 * bz / p);
  auto d = DerivKet(GetAOPoly(AO2), first, Alpha2);
  if (second >= 0) {
    // Merging equal powers before the second differentiation keeps the polynomial it works on
    // smaller.
    d->Simplify();
    d = DerivKet(*d, second, Alpha2);
  }
  // The ket is shifted only after differentiation, because DerivKet works in coordinates about B;
  // P - B = -Alpha1 (B - A)/p, which is -0.5 in the example above.
  d->ShiftX(-Alpha1 * bx / p);
  d->ShiftY(-Alpha1 * by / p);
  d->ShiftZ(-Alpha1 * bz / p);
  return TPoly::MultByAndFree(std::move(bra), std::move(d));
}

}  // namespace

const TPoly& GetAOPoly(int Code) {
  static const TPoly empty;
  // Codes outside the table return a shared empty polynomial instead of indexing past its end.
  if (Code < 0 || Code > kLastContaminantCode) return empty;
  return AOPolyTable()[static_cast<size_t>(Code)];
}

std::unique_ptr<TPoly> AOToPoly(int Code) { return std::make_unique<TPoly>(GetAOPoly(Code)); }

int64_t GetPolyDoubleFactorialSum(const TPoly& P) {
  int64_t s = 0;
  for (const TPItem& t : P.Items())
    s += OddDoubleFactorial(2 * t.l - 1) * OddDoubleFactorial(2 * t.m - 1) * OddDoubleFactorial(2 * t.n - 1);
  return s;
}

std::unique_ptr<TPoly> GetPairProductPoly(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                          double Alpha2, double X2, double Y2, double Z2) {
  const double p = Alpha1 + Alpha2;
  const double bx = X2 - X1, by = Y2 - Y1, bz = Z2 - Z1;
  auto p1 = ShiftedAOPoly(AO1, Alpha2 * bx / p, Alpha2 * by / p, Alpha2 * bz / p);
  auto p2 = ShiftedAOPoly(AO2, -Alpha1 * bx / p, -Alpha1 * by / p, -Alpha1 * bz / p);
  return TPoly::MultByAndFree(std::move(p1), std::move(p2));
}

std::unique_ptr<TPoly> GetTripleProductPoly(int AO1, int AO2, int AO3, double X1, double Y1, double Z1, double X2,
                                            double Y2, double Z2, double X3, double Y3, double Z3, double Qx,
                                            double Qy, double Qz) {
  // Each factor is shifted by Q - its own centre, so all of them become polynomials in r - Q; no
  // Gaussian factors are included.
  auto p12 = TPoly::MultByAndFree(ShiftedAOPoly(AO1, Qx - X1, Qy - Y1, Qz - Z1),
                                  ShiftedAOPoly(AO2, Qx - X2, Qy - Y2, Qz - Z2));
  return TPoly::MultByAndFree(std::move(p12), ShiftedAOPoly(AO3, Qx - X3, Qy - Y3, Qz - Z3));
}

std::unique_ptr<TPoly> GetQuadProductPoly(int AO1, int AO2, int AO3, int AO4, double X1, double Y1, double Z1,
                                          double X2, double Y2, double Z2, double X3, double Y3, double Z3, double X4,
                                          double Y4, double Z4, double Qx, double Qy, double Qz) {
  auto p12 = TPoly::MultByAndFree(ShiftedAOPoly(AO1, Qx - X1, Qy - Y1, Qz - Z1),
                                  ShiftedAOPoly(AO2, Qx - X2, Qy - Y2, Qz - Z2));
  auto p34 = TPoly::MultByAndFree(ShiftedAOPoly(AO3, Qx - X3, Qy - Y3, Qz - Z3),
                                  ShiftedAOPoly(AO4, Qx - X4, Qy - Y4, Qz - Z4));
  return TPoly::MultByAndFree(std::move(p12), std::move(p34));
}

std::unique_ptr<TPoly> GetPairPolyAbout(int AO1, int AO2, double AX, double AY, double AZ, double BX, double BY,
                                        double BZ) {
  // Shifting by -A' and -B' turns each factor into a polynomial in r - C.
  return TPoly::MultByAndFree(ShiftedAOPoly(AO1, -AX, -AY, -AZ), ShiftedAOPoly(AO2, -BX, -BY, -BZ));
}

#define ZT_DERIV_PRODUCT(Name, first, second)                                                                  \
  std::unique_ptr<TPoly> Name(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2, \
                              double X2, double Y2, double Z2) {                                               \
    return DerivProduct(AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2, first, second);                     \
  }
// Arguments are (first, second): -1 means no second derivative, and the mixed forms differentiate
// the later-named axis first.
ZT_DERIV_PRODUCT(GetProductPolyDx, 0, -1)
ZT_DERIV_PRODUCT(GetProductPolyDy, 1, -1)
ZT_DERIV_PRODUCT(GetProductPolyDz, 2, -1)
ZT_DERIV_PRODUCT(GetProductPolyDxx, 0, 0)
ZT_DERIV_PRODUCT(GetProductPolyDyy, 1, 1)
ZT_DERIV_PRODUCT(GetProductPolyDzz, 2, 2)
ZT_DERIV_PRODUCT(GetProductPolyDxy, 1, 0)
ZT_DERIV_PRODUCT(GetProductPolyDxz, 2, 0)
ZT_DERIV_PRODUCT(GetProductPolyDyz, 2, 1)
#undef ZT_DERIV_PRODUCT

std::unique_ptr<TPoly> GetProductPolyLaplace(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                             double Alpha2, double X2, double Y2, double Z2) {
  auto r = GetProductPolyDxx(AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2);
  r->AddAndFree(GetProductPolyDyy(AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2));
  r->AddAndFree(GetProductPolyDzz(AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2));
  // The three sums are added unsimplified and merged once at the end.
  r->Simplify();
  return r;
}

double GaussMoment(int l, int m, int n, double p) {
  // An odd power makes the one-dimensional factor odd, so the integral vanishes.
  if ((l & 1) || (m & 1) || (n & 1)) return 0.0;
  // The integral separates into three one-dimensional integrals, giving (l-1)!!(m-1)!!(n-1)!!
  // (2pi)^(3/2) / (2p)^((l+m+n+3)/2). For l = m = n = 0 and p = 1 this is pi^(3/2).
  return DoubleFactorialOdd(l - 1) * DoubleFactorialOdd(m - 1) * DoubleFactorialOdd(n - 1) * kTwoPiPow1p5 /
         std::sqrt(std::pow(2 * p, l + m + n + 3));
}

double GaussMomentRk(int l, int m, int n, int k, double p) {
  // The integral uses x = r sin(t) cos(f), y = r sin(t) sin(f), z = r cos(t) and volume element
  // r^2 sin(t). The integrand separates into r^(l+m+n+k+2), cos^l(f) sin^m(f) and cos^n(t)
  // sin^(l+m+1)(t).
  return RadialGaussIntegralInf(l + m + n + k + 2, p) * AzimuthalIntegral(l, m) * PolarIntegral(n, l + m + 1);
}

double SphereMoment(int l, int m, int n, int k, double Rc, double p) {
  return RadialGaussIntegral(l + m + n + k + 2, p, 0, Rc) * AzimuthalIntegral(l, m) * PolarIntegral(n, l + m + 1);
}

double RadialGaussIntegralInf(int N, double Alpha) {
  if (N < 0) return 0.0;
  // Above 30 the general form Gamma((N+1)/2) / (2 Alpha^((N+1)/2)) is used. At N = 0 the even
  // branch gives sqrt(pi)/(2 sqrt(Alpha)), and at N = 1 the odd branch gives 1/(2 Alpha).
  if (N <= 30) {
    if ((N & 1) == 0) {
      const int k = N / 2;  // (2k-1)!! sqrt(pi) / (2^(k+1) Alpha^(k+1/2))
      return DoubleFactorialOdd(2 * k - 1) * kSqrtPi / (std::ldexp(1.0, k + 1) * std::pow(Alpha, k + 0.5));
    }
    const int k = (N - 1) / 2;  // k! / (2 Alpha^(k+1))
    double f = 1.0;
    for (int i = 2; i <= k; ++i) f *= i;
    return f / (2 * std::pow(Alpha, k + 1));
  }
  const double h = (N + 1) / 2.0;
  return GammaFn(h) / (2 * std::pow(Alpha, h));
}

double RadialGaussIntegral(int N, double Alpha, double R1, double R2) {
  if (N < 0) return 0.0;
  if (N == 0) return std::sqrt(kPi / Alpha) / 2 * (Erf(std::sqrt(Alpha) * R2) - Erf(std::sqrt(Alpha) * R1));
  const double e1 = std::exp(-Alpha * R1 * R1);
  const double e2 = std::exp(-Alpha * R2 * R2);
  if (N == 1) return (e1 - e2) / (2 * Alpha);
  double p1 = 1.0, p2 = 1.0;
  for (int i = 0; i < N - 1; ++i) {
    p1 *= R1;
    p2 *= R2;
  }
  // Integrating by parts gives the boundary term r^(N-1) e^(-Alpha r^2) / (2 Alpha) plus (N-1)/(2
  // Alpha) times the integral of r^(N-2). N falls by 2 each step until it reaches the erf case at
  // 0 or the exponential case at 1.
  return (p1 * e1 - p2 * e2) / (2 * Alpha) + (N - 1) / (2 * Alpha) * RadialGaussIntegral(N - 2, Alpha, R1, R2);
}

double RadialGaussIntegralFrom(int N, double Alpha, double R) {
  if (N < 0) return 0.0;
  if (N == 0) return kSqrtPi / (2 * std::sqrt(Alpha)) * (1 - Erf(std::sqrt(Alpha) * R));
  const double e = std::exp(-Alpha * R * R);
  if (N == 1) return e / (2 * Alpha);
  double p = 1.0;
  for (int i = 0; i < N - 1; ++i) p *= R;
  // This is the same recurrence with the upper boundary term dropped, since it vanishes at
  // infinity.
  return p * e / (2 * Alpha) + (N - 1) / (2 * Alpha) * RadialGaussIntegralFrom(N - 2, Alpha, R);
}

double AzimuthalIntegral(int a, int b) {
  if (a < 0 || b < 0) throw EAngularIntegralError();
  if ((a & 1) || (b & 1)) return 0.0;
  if (a == 0 && b == 0) return 2 * kPi;
  // With a = 0 and b = 2 this gives (1/2) 2pi = pi, the integral of sin^2 over a full turn.
  if (a == 0) return (b - 1.0) / b * AzimuthalIntegral(0, b - 2);
  if (b == 0) return (a - 1.0) / a * AzimuthalIntegral(a - 2, 0);
  // b is reduced to 0 first, then a through the branch above; for a = b = 2 the result is
  // (1/4)(pi) = pi/4.
  return (b - 1.0) / (a + b) * AzimuthalIntegral(a, b - 2);
}

double PolarIntegral(int a, int b) {
  if (a < 0 || b < 0) throw EAngularIntegralError();
  // Odd a ends here through the b == 0 branch, or at b == 1 below, because cos is odd about pi/2.
  if (a == 1) return 0.0;
  if (a == 0 && b == 0) return kPi;
  if (a == 0 && b == 1) return 2.0;
  if (a == 0) return (b - 1.0) / b * PolarIntegral(0, b - 2);
  if (b == 0) return (a - 1.0) / a * PolarIntegral(a - 2, 0);
  // With u = cos(t) this is the integral of u^a from -1 to 1: 2/(a+1) for even a (2/3 at a = 2)
  // and 0 for odd a.
  if (b == 1) return (1 - ((a + 1) % 2 == 0 ? 1.0 : -1.0)) / (a + 1);
  return (b - 1.0) / (a + b) * PolarIntegral(a, b - 2);
}

}  // namespace zt
