#include "chem/solidharmonics.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace zt {

namespace {

long double Factorial(int n) {
  long double f = 1;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

long double Binomial(int n, int k) {
  if (k < 0 || k > n) return 0;
  return Factorial(n) / (Factorial(k) * Factorial(n - k));
}

// (x² + y² + z²)^t
TExactPoly RSquaredPower(int t) {
  TExactPoly r;
  for (int i = 0; i <= t; ++i)
    for (int k = 0; k <= t - i; ++k) {
      int n = t - i - k;
      r[{2 * i, 2 * k, 2 * n}] += Factorial(t) / (Factorial(i) * Factorial(k) * Factorial(n));
    }
  return r;
}

}  // namespace

TExactPoly MultiplyExactPolys(const TExactPoly& a, const TExactPoly& b) {
  TExactPoly r;
  for (const auto& [ea, ca] : a)
    for (const auto& [eb, cb] : b) r[{ea[0] + eb[0], ea[1] + eb[1], ea[2] + eb[2]}] += ca * cb;
  return r;
}

// C_l0 = r^l P_l(cos θ),  C_l±m = sqrt(2 (l−m)!/(l+m)!) r^l P_l^m(cos θ) {cos, sin}(mφ),
// with P_l^m(w) = (1 − w²)^(m/2) d^m P_l/dw^m (no (−1)^m).  r^l P_l^m(z/r) cos/sin(mφ) is
// Re/Im (x + iy)^m times r^(l−m) (d^m P_l/dw^m)(z/r), a polynomial in z and r².
TExactPoly ExactSolidHarmonic(int l, int m) {
  const int am = std::abs(m);
  if (l < 0 || am > l) return {};
  std::vector<long double> p(l + 1, 0.0L);  // Legendre P_l: coefficient of w^j
  for (int k = 0; 2 * k <= l; ++k)
    p[l - 2 * k] += ((k % 2) ? -1.0L : 1.0L) * Binomial(l, k) * Binomial(2 * l - 2 * k, l) / std::pow(2.0L, l);
  TExactPoly zpart;
  for (int j = am; j <= l; ++j) {
    long double q = p[j] * Factorial(j) / Factorial(j - am);
    if (q == 0) continue;
    int rest = l - am - (j - am);  // power of r left, always even here
    TExactPoly term = RSquaredPower(rest / 2);
    for (auto& [e, c] : term) zpart[{e[0], e[1], e[2] + (j - am)}] += q * c;
  }
  TExactPoly xy;
  if (am == 0) {
    xy[{0, 0, 0}] = 1;
  } else {
    for (int k = 0; k <= am; ++k) {
      bool wanted = (m > 0) ? (k % 2 == 0) : (k % 2 == 1);
      if (!wanted) continue;
      int half = (m > 0) ? k / 2 : (k - 1) / 2;
      long double sign = (half % 2) ? -1.0L : 1.0L;
      xy[{am - k, k, 0}] += sign * Binomial(am, k);
    }
  }
  TExactPoly r = MultiplyExactPolys(zpart, xy);
  if (am != 0) {
    long double f = std::sqrt(2.0L * Factorial(l - am) / Factorial(l + am));
    for (auto& [e, c] : r) c *= f;
  }
  return r;
}

TExactPoly ExactShellHarmonic(int L, int l, int m) {
  TExactPoly c = ExactSolidHarmonic(l, m);
  if (L == l) return c;
  if (L < l || (L - l) % 2) return {};
  c = MultiplyExactPolys(c, RSquaredPower((L - l) / 2));
  const long double f = std::sqrt(static_cast<long double>(2 * l + 1) / (2 * L + 1));
  for (auto& [e, v] : c) v *= f;
  return c;
}

}  // namespace zt
