#include "basis/angular.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

#include "chem/aocodes.h"

namespace zt {

namespace {

using TExactPoly = std::map<std::array<int, 3>, long double>;

long double Factorial(int n) {
  long double f = 1;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

long double Binomial(int n, int k) {
  if (k < 0 || k > n) return 0;
  return Factorial(n) / (Factorial(k) * Factorial(n - k));
}

TExactPoly Multiply(const TExactPoly& a, const TExactPoly& b) {
  TExactPoly r;
  for (const auto& [ea, ca] : a)
    for (const auto& [eb, cb] : b) r[{ea[0] + eb[0], ea[1] + eb[1], ea[2] + eb[2]}] += ca * cb;
  return r;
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

// C_lm as an exact polynomial:
//   C_l0 = r^l P_l(cos θ),  C_l±m = sqrt(2 (l−m)!/(l+m)!) r^l P_l^m(cos θ) {cos, sin}(mφ),
// with P_l^m(w) = (1 − w²)^(m/2) d^m P_l/dw^m (no (−1)^m).  r^l P_l^m(z/r) cos/sin(mφ) is
// Re/Im (x + iy)^m times r^(l−m) (d^m P_l/dw^m)(z/r), a polynomial in z and r².
TExactPoly ExactSolidHarmonic(int l, int m) {
  const int am = std::abs(m);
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
  TExactPoly r = Multiply(zpart, xy);
  if (am != 0) {
    long double f = std::sqrt(2.0L * Factorial(l - am) / Factorial(l + am));
    for (auto& [e, c] : r) c *= f;
  }
  return r;
}

TAngularPoly ToPoly(const TExactPoly& p) {
  TAngularPoly r;
  for (const auto& [e, c] : p) {
    if (std::fabs(static_cast<double>(c)) < 1e-300) continue;
    TMonomial t;
    t.Coef = static_cast<double>(c);
    t.Px = static_cast<int8_t>(e[0]);
    t.Py = static_cast<int8_t>(e[1]);
    t.Pz = static_cast<int8_t>(e[2]);
    r.push_back(t);
  }
  return r;
}

constexpr int kMaxCode = 1083;

struct TAngularTable {
  std::vector<TAngularPoly> Polys;
  std::vector<int> Degree;
  std::vector<double> Bound;
  TAngularTable() : Polys(kMaxCode + 1), Degree(kMaxCode + 1, -1), Bound(kMaxCode + 1, 0.0) {
    for (int code = 1; code <= kMaxCode; ++code) {
      int lx = -1, ly = -1, lz = -1;
      GetCartPowers(lx, ly, lz, code);
      int shellL = -1, l = -1, m = 0;
      if (lx >= 0 && ly >= 0 && lz >= 0) {
        int L = lx + ly + lz;
        TMonomial t;
        t.Coef = static_cast<double>(std::sqrt(OddDoubleFactorialL(2 * L - 1) / (OddDoubleFactorialL(2 * lx - 1) * OddDoubleFactorialL(2 * ly - 1) * OddDoubleFactorialL(2 * lz - 1))));
        t.Px = static_cast<int8_t>(lx);
        t.Py = static_cast<int8_t>(ly);
        t.Pz = static_cast<int8_t>(lz);
        Polys[code] = {t};
        Degree[code] = L;
      } else if (GetPureCodeLM(code, shellL, l, m)) {
        TExactPoly c = ExactSolidHarmonic(l, m);
        if (shellL != l) {
          c = Multiply(c, RSquaredPower((shellL - l) / 2));
          long double f = std::sqrt(static_cast<long double>(2 * l + 1) / (2 * shellL + 1));
          for (auto& [e, v] : c) v *= f;
        }
        Polys[code] = ToPoly(c);
        Degree[code] = shellL;
      }
      double b = 0;
      for (const auto& t : Polys[code]) b += std::fabs(t.Coef);
      Bound[code] = b;
    }
  }
};

const TAngularTable& Table() {
  static const TAngularTable table;
  return table;
}

const TAngularPoly kEmptyPoly;

}  // namespace

bool GetPureCodeLM(int code, int& shellL, int& l, int& m) {
  static const int kD[5] = {0, 1, -1, 2, -2};
  static const int kF[7] = {0, 1, -1, 2, -2, 3, -3};
  if (code >= 5 && code <= 9) {
    shellL = l = 2;
    m = kD[code - 5];
    return true;
  }
  if (code >= 23 && code <= 29) {
    shellL = l = 3;
    m = kF[code - 23];
    return true;
  }
  if (code >= 45 && code <= 53) {
    shellL = l = 4;
    m = 4 - (code - 45);
    return true;
  }
  static const int kBase[4] = {100, 150, 200, 300};
  for (int i = 0; i < 4; ++i) {
    int L = 5 + i;
    int first = kBase[i] + (L + 1) * (L + 2) / 2;
    if (code >= first && code <= first + 2 * L) {
      shellL = l = L;
      m = L - (code - first);
      return true;
    }
  }
  if (code >= 1000 && code <= 1083) {
    // lower-l functions grouped by the shell that holds them (L 2 to 8), l ascending inside a
    // shell, each group from m = +l down to m = −l
    int next = 1000;
    for (int L = 2; L <= kMaxAngularL; ++L)
      for (int ll = L % 2; ll <= L - 2; ll += 2) {
        if (code < next + 2 * ll + 1) {
          shellL = L;
          l = ll;
          m = ll - (code - next);
          return true;
        }
        next += 2 * ll + 1;
      }
  }
  return false;
}

TAngularPoly SolidHarmonicPoly(int l, int m) {
  if (l < 0 || std::abs(m) > l) return {};
  return ToPoly(ExactSolidHarmonic(l, m));
}

const TAngularPoly& GetAngularPoly(int code) {
  if (code < 0 || code > kMaxCode) return kEmptyPoly;
  return Table().Polys[code];
}

int GetAngularDegree(int code) {
  if (code < 0 || code > kMaxCode) return -1;
  return Table().Degree[code];
}

double GetAngularBound(int code) {
  if (code < 0 || code > kMaxCode) return 0;
  return Table().Bound[code];
}

double CalcAngularValue(int code, double x, double y, double z) {
  const TAngularPoly& p = GetAngularPoly(code);
  if (p.empty()) return 0;
  double px[kMaxAngularL + 1], py[kMaxAngularL + 1], pz[kMaxAngularL + 1];
  px[0] = py[0] = pz[0] = 1;
  for (int i = 1; i <= kMaxAngularL; ++i) {
    px[i] = px[i - 1] * x;
    py[i] = py[i - 1] * y;
    pz[i] = pz[i - 1] * z;
  }
  double s = 0;
  for (const auto& t : p) s += t.Coef * px[t.Px] * py[t.Py] * pz[t.Pz];
  return s;
}

double CalcBareAngularValue(int code, double x, double y, double z) {
  if (code < 1 || code > 53) return 0;
  double f = GetRelativeAONorm(code);
  if (f == 0) return 0;
  return CalcAngularValue(code, x, y, z) / f;
}

double SphereMonomialMean(int a, int b, int c) {
  if (a < 0 || b < 0 || c < 0 || a % 2 || b % 2 || c % 2) return 0;
  return static_cast<double>(OddDoubleFactorialL(a - 1) * OddDoubleFactorialL(b - 1) * OddDoubleFactorialL(c - 1) / OddDoubleFactorialL(a + b + c + 1));
}

double SphereMeanSquare(const TAngularPoly& poly) {
  long double s = 0;
  for (const auto& u : poly)
    for (const auto& v : poly) s += static_cast<long double>(u.Coef) * v.Coef * SphereMonomialMean(u.Px + v.Px, u.Py + v.Py, u.Pz + v.Pz);
  return static_cast<double>(s);
}

}  // namespace zt
