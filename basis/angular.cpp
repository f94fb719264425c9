/*
 * Builds a table indexed by AO type code the first time it is looked up, holding each code's
 * angular polynomial, its degree and a bound on the unit sphere, and answers the lookups and point
 * evaluations from that table. The table copies the integral polynomials of GetAOPoly, scaling the
 * cartesian codes by their relative norm. CalcBareAngularValue divides that factor back out, and
 * the sphere means check a polynomial's mean square against that of x^L.
 */
#include "basis/angular.h"

#include <array>
#include <cmath>

#include "chem/aocodes.h"
#include "chem/polyints.h"
#include "chem/solidharmonics.h"

namespace zt {

namespace {

TAngularPoly ToPoly(const TExactPoly& p) {
  TAngularPoly r;
  for (const auto& [e, c] : p) {
    // Coefficients below 1e-300 in magnitude are dropped, so exact zeros of the solid harmonic
    // give no monomials.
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

// The polynomials of the integrals (chem/polyints.h), with the component factor of the
// cartesian codes put back into their bare monomials.
struct TAngularTable {
  std::vector<TAngularPoly> Polys;
  std::vector<int> Degree;
  std::vector<double> Bound;
  // Every slot from 0 to kMaxCode exists. Slots of codes without a polynomial keep an empty
  // polynomial, degree -1 and bound 0, and the lookups return those values.
  TAngularTable() : Polys(kMaxCode + 1), Degree(kMaxCode + 1, -1), Bound(kMaxCode + 1, 0.0) {
    for (int code = 1; code <= kMaxCode; ++code) {
      const TPoly& p = GetAOPoly(code);
      if (p.IsEmpty()) continue;
      const double f = IsCartesianAO(code) ? GetRelativeAONorm(code) : 1.0;
      double b = 0;
      for (const TPItem& t : p.Items()) {
        TMonomial u;
        u.Coef = t.Coef * f;
        u.Px = static_cast<int8_t>(t.l);
        u.Py = static_cast<int8_t>(t.m);
        u.Pz = static_cast<int8_t>(t.n);
        Polys[code].push_back(u);
        // On the unit sphere each monomial is at most 1 in magnitude, so the sum of the |Coef|
        // values bounds the polynomial there.
        b += std::fabs(u.Coef);
      }
      Degree[code] = GetLOfAO(code);
      Bound[code] = b;
    }
  }
};

const TAngularTable& Table() {
  // The table is built once, on the first lookup, and every later call returns the same object.
  static const TAngularTable table;
  return table;
}

const TAngularPoly kEmptyPoly;

}  // namespace

bool GetPureCodeLM(int code, int& shellL, int& l, int& m) {
  // Lower-l functions of a cartesian shell report their own l and m, with shellL set to the
  // shell's L. Pure codes return l equal to shellL.
  if (GetContaminantComponent(code, l, m)) {
    shellL = GetLOfAO(code);
    return true;
  }
  if (!IsPureAO(code) || !GetPureM(code, m)) return false;
  shellL = l = GetLOfAO(code);
  return true;
}

TAngularPoly SolidHarmonicPoly(int l, int m) {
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
  // The power tables are indexed by exponent, so each term costs three lookups instead of repeated
  // multiplications.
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
  // A zero component factor returns 0 rather than dividing by it.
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
