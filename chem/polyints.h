// Building blocks of every integral over Gaussian functions.
//
// A primitive is Coef * P(r - centre) * exp(-Alpha |r - centre|^2), where P is the polynomial of
// its AO type code.  Integrals are evaluated one way throughout: the polynomials of the functions
// involved are re-expressed about one common centre (the centre of the Gaussian product),
// multiplied, and the product is integrated term by term with the closed-form moments of a
// single spherical Gaussian.  This file holds the polynomials, the re-centred products, the
// moments and the one-dimensional integrals they are made of; the kernels over primitive pairs
// are in chem/primints.h.
//
// Every polynomial returned here is new and belongs to the caller.  Polynomials are simplified
// (equal powers merged, |Coef| < 1e-12 dropped) after they are built and after each product;
// this limits the agreement with other integral codes to about 1e-12 relative.
#pragma once

#include <cstdint>
#include <memory>

#include "core/errors.h"
#include "numerics/poly.h"

namespace zt {

// Raised for a negative argument of the angular integrals.
class EAngularIntegralError : public Exception {
 public:
  EAngularIntegralError() : Exception("Negative argument of an angular integral") {}
};

// ---- polynomials of functions ---------------------------------------------------------------

// The polynomial of one AO type code:
//   - a cartesian code (6, 7 and 9 included) gives its bare monomial with coefficient 1;
//   - a pure code of L gives the real solid harmonic with the normalisation of x^L
//     (d3z2-r2: z^2 - x^2/2 - y^2/2, dx2-y2: (sqrt3/2)(x^2 - y^2), f-2: sqrt15 xyz);
//   - a lower-l (contaminant) code held by a cartesian shell of L gives
//     sqrt((2l+1)/(2L+1)) r^(L-l) C_lm, the polynomial that the values at points use, so that a
//     basis with such functions has finite overlaps;
//   - every other integer (0 included) gives the empty polynomial.
// Every non-empty result is homogeneous of degree GetLOfAO(code).
//
// Note on codes 5 and 8: their polynomial already has the normalisation of x^L and their
// contraction coefficients carry GetRelativeAONorm (1/2, sqrt3/2) as well, so the raw
// self-overlap of such a basis function is 1/4 or 3/4, not 1.  Every matrix builder divides by
// the square root of the computed self-overlaps, so normalised results are right; raw
// contracted integrals of these two codes are off by that factor.
std::unique_ptr<TPoly> AOToPoly(int Code);
// The same polynomial without a copy (kept in a table built once).
const TPoly& GetAOPoly(int Code);

// Sum over the terms of (2l-1)!! (2m-1)!! (2n-1)!!; the coefficients are not used.
int64_t GetPolyDoubleFactorialSum(const TPoly& P);

// ---- re-centred products --------------------------------------------------------------------

// AO1 at A with Alpha1 times AO2 at B with Alpha2, as a polynomial about the product centre
// P = (Alpha1 A + Alpha2 B)/(Alpha1 + Alpha2).  The Gaussian prefactor is not included.
std::unique_ptr<TPoly> GetPairProductPoly(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                          double Alpha2, double X2, double Y2, double Z2);
// Three (four) functions, each shifted to the point Q, multiplied.
std::unique_ptr<TPoly> GetTripleProductPoly(int AO1, int AO2, int AO3, double X1, double Y1, double Z1, double X2,
                                            double Y2, double Z2, double X3, double Y3, double Z3, double Qx,
                                            double Qy, double Qz);
std::unique_ptr<TPoly> GetQuadProductPoly(int AO1, int AO2, int AO3, int AO4, double X1, double Y1, double Z1,
                                          double X2, double Y2, double Z2, double X3, double Y3, double Z3, double X4,
                                          double Y4, double Z4, double Qx, double Qy, double Qz);
// With A' and B' the centres relative to some point C: the product as a polynomial in
// coordinates relative to C.
std::unique_ptr<TPoly> GetPairPolyAbout(int AO1, int AO2, double AX, double AY, double AZ, double BX, double BY,
                                        double BZ);

// Bra polynomial times a derivative of the ket (the ket's Gaussian differentiated too), about
// the product centre, with the arguments of GetPairProductPoly.  For the mixed second
// derivatives the second-named variable is taken first.
std::unique_ptr<TPoly> GetProductPolyDx(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                        double Alpha2, double X2, double Y2, double Z2);
std::unique_ptr<TPoly> GetProductPolyDy(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                        double Alpha2, double X2, double Y2, double Z2);
std::unique_ptr<TPoly> GetProductPolyDz(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                        double Alpha2, double X2, double Y2, double Z2);
std::unique_ptr<TPoly> GetProductPolyDxx(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                         double Alpha2, double X2, double Y2, double Z2);
std::unique_ptr<TPoly> GetProductPolyDyy(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                         double Alpha2, double X2, double Y2, double Z2);
std::unique_ptr<TPoly> GetProductPolyDzz(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                         double Alpha2, double X2, double Y2, double Z2);
std::unique_ptr<TPoly> GetProductPolyDxy(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                         double Alpha2, double X2, double Y2, double Z2);
std::unique_ptr<TPoly> GetProductPolyDxz(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                         double Alpha2, double X2, double Y2, double Z2);
std::unique_ptr<TPoly> GetProductPolyDyz(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                         double Alpha2, double X2, double Y2, double Z2);
std::unique_ptr<TPoly> GetProductPolyLaplace(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1,
                                             double Alpha2, double X2, double Y2, double Z2);

// ---- moments of exp(-p r^2) about the origin ------------------------------------------------

// Integral of x^l y^m z^n exp(-p r^2) over all space; 0 when a power is odd.
double GaussMoment(int l, int m, int n, double p);
// Integral of x^l y^m z^n r^k exp(-p r^2) over all space (k may be negative).
double GaussMomentRk(int l, int m, int n, int k, double p);
// The same integral over the sphere r <= Rc.
double SphereMoment(int l, int m, int n, int k, double Rc, double p);

// ---- one-dimensional integrals ----------------------------------------------------------------

// Integral from 0 to infinity of r^N exp(-Alpha r^2); 0 for N < 0.
double RadialGaussIntegralInf(int N, double Alpha);
// From R1 to R2; 0 for N < 0.
double RadialGaussIntegral(int N, double Alpha, double R1, double R2);
// From R to infinity; 0 for N < 0.
double RadialGaussIntegralFrom(int N, double Alpha, double R);
// Integral from 0 to 2pi of cos^a(phi) sin^b(phi).  EAngularIntegralError for negative a or b.
double AzimuthalIntegral(int a, int b);
// Integral from 0 to pi of cos^a(theta) sin^b(theta).  EAngularIntegralError for negative a or b.
double PolarIntegral(int a, int b);

}  // namespace zt
