// Angular polynomials of basis functions.
//
// A basis function of AO type code m centred at A has the value
//     value(P) = Rad(r²) × A_m(dx, dy, dz),     (dx, dy, dz) = P − A,
// where Rad is the radial sum of its shell (coefficients normalised for x^L) and A_m is a fixed
// homogeneous polynomial of degree L (the L of the shell) that carries the component factor of
// the code back in:
//   - cartesian x^a y^b z^c:  sqrt((2L−1)!! / ((2a−1)!! (2b−1)!! (2c−1)!!)) · x^a y^b z^c;
//   - pure (l, m):            the real solid harmonic C_lm without Condon–Shortley phase, scaled so
//                             that its mean square over a sphere equals that of x^l;
//   - lower-l function (l, m) of a cartesian shell of L:
//                             sqrt((2l+1)/(2L+1)) · r^(L−l) · C_lm.
// Every code's polynomial thus has the mean square of x^L of its shell, which lets one radial
// sum serve all functions of a shell.  Codes without a function give the empty polynomial.
//
// The table of these polynomials is built once from the code polynomials of the integrals
// (GetAOPoly, chem/polyints.h): the same polynomials, with the component factor of a cartesian
// code put back into its bare monomial.
#pragma once

#include <cstdint>
#include <vector>

namespace zt {

struct TMonomial {
  double Coef = 0;
  int8_t Px = 0, Py = 0, Pz = 0;
};
using TAngularPoly = std::vector<TMonomial>;

// Highest angular momentum that has AO type codes.
constexpr int kMaxAngularL = 8;

// The polynomial A_code; the empty polynomial for every integer that names no function.
const TAngularPoly& GetAngularPoly(int code);

// Degree of A_code (the L of the shell that holds the function); -1 when it has none.
int GetAngularDegree(int code);

// Sum of |coefficients| of A_code: a bound of |A_code| on the unit sphere.
double GetAngularBound(int code);

// A_code at (x, y, z); 0 for codes without a polynomial.
double CalcAngularValue(int code, double x, double y, double z);

// The bare polynomial that the per-function evaluators use: A_code divided by the component
// factor of the code, for the codes 1 to 53 (s to g) only; 0 for every other code.
double CalcBareAngularValue(int code, double x, double y, double z);

// The real solid harmonic C_lm (m from −l to l), normalised as above.
TAngularPoly SolidHarmonicPoly(int l, int m);

// (shell L, l, m) of a pure or lower-l code.  Pure codes have shellL = l.  False for cartesian
// codes and for integers that are not codes.
bool GetPureCodeLM(int code, int& shellL, int& l, int& m);

// Mean of x^a y^b z^c over the unit sphere: (a−1)!!(b−1)!!(c−1)!!/(a+b+c+1)!! when a, b and c
// are even, 0 otherwise.
double SphereMonomialMean(int a, int b, int c);

// Mean square of a polynomial over the unit sphere.
double SphereMeanSquare(const TAngularPoly& poly);

}  // namespace zt
