/*
 * Evaluates integrals over pairs, triples and quadruples of primitive Gaussians. Each integral is
 * reduced to a polynomial in the coordinates times one Gaussian, and the polynomial is then summed
 * term by term with closed-form moments (GaussMoment, GaussMomentRk, SphereMoment). Pair gives the
 * exponent sum, prefactor and product centre, and the multi-centre kernels chain it to fold
 * Gaussians together. Operator parts such as derivative products and multipole monomials enter as
 * extra polynomials, multiplied in before the sum. When centres coincide exactly and the codes are
 * cartesian, kernels skip the polynomials and take one moment of the summed powers.
 */
#include "chem/primints.h"

#include <cmath>
#include <memory>

#include "chem/aocodes.h"
#include "chem/polyints.h"
#include "numerics/poly.h"

namespace zt {

namespace {

// Cartesian powers of one code as filled by GetCartPowers; read only after CartPair, or after a
// check of x >= 0, has shown the code is cartesian.
struct Powers {
  int x, y, z;
};

// Powers of two cartesian codes; false when either is not cartesian.
bool CartPair(int AO1, int AO2, Powers& a, Powers& b) {
  GetCartPowers(a.x, a.y, a.z, AO1);
  GetCartPowers(b.x, b.y, b.z, AO2);
  // Only the x powers are tested: a negative x power marks a code that is not cartesian, and the
  // callers then take the polynomial path.
  return a.x >= 0 && b.x >= 0;
}

template <typename F>
double SumTerms(const TPoly& poly, F moment) {
  double s = 0.0;
  // Each item is a monomial x^l y^m z^n with coefficient Coef; the moment functor supplies its
  // integral, so one summation serves every weight and region.
  for (const TPItem& t : poly.Items()) s += t.Coef * moment(t.l, t.m, t.n);
  return s;
}

// x^mX y^mY z^mZ about the point O, as a polynomial about the point P.
std::unique_ptr<TPoly> ShiftedMonomial(int mX, int mY, int mZ, double dx, double dy, double dz) {
  auto m = std::make_unique<TPoly>();
  m->Add(MakePItem(mX, mY, mZ, 1.0));
  // Callers pass d = P - O, so the result is in the same variables as the pair product polynomial
  // and the two can be multiplied directly.
  m->ShiftX(dx);
  m->ShiftY(dy);
  m->ShiftZ(dz);
  return m;
}

// Product of the two code polynomials on one centre.
std::unique_ptr<TPoly> OneCentreProduct(int AO1, int AO2) { return TPoly::MultByAndFree(AOToPoly(AO1), AOToPoly(AO2)); }

struct PairGeometry {
  double p, E, Px, Py, Pz;
};

// Gaussian product rule: the product of the Gaussians on A and B is E times exp(-p |r - P|^2).
// Example: Alpha1 = 1 at the origin and Alpha2 = 3 at (1,0,0) give p = 4, P = (0.75,0,0) and E =
// exp(-0.75).
PairGeometry Pair(double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2, double Y2, double Z2) {
  PairGeometry g;
  g.p = Alpha1 + Alpha2;
  const double dx = X1 - X2, dy = Y1 - Y2, dz = Z1 - Z2;
  g.E = std::exp(-Alpha1 * Alpha2 / g.p * (dx * dx + dy * dy + dz * dz));
  g.Px = (Alpha1 * X1 + Alpha2 * X2) / g.p;
  g.Py = (Alpha1 * Y1 + Alpha2 * Y2) / g.p;
  g.Pz = (Alpha1 * Z1 + Alpha2 * Z2) / g.p;
  return g;
}

double SumGauss(const TPoly& poly, double p) {
  // Moments of exp(-p r^2) over all space, that is, the pair Gaussian with its prefactor E taken
  // out; every caller multiplies by E itself.
  return SumTerms(poly, [p](int l, int m, int n) { return GaussMoment(l, m, n, p); });
}

using ProductFn = std::unique_ptr<TPoly> (*)(int, int, double, double, double, double, double, double, double,
                                             double);

// Adds coef * (derivative product) * (monomial about O) to `sum`.
void AddDerivTerm(TPoly& sum, ProductFn product, double coef, int mX, int mY, int mZ, int AO1, int AO2,
                  double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2, double Y2, double Z2,
                  const PairGeometry& g, double Ox, double Oy, double Oz) {
  // The derivative product comes from the caller's function, and the monomial is shifted to P so
  // both use the same variables; both are moved into MultByAndFree, and the product is moved into
  // sum.
  auto d = product(AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2);
  auto mono = ShiftedMonomial(mX, mY, mZ, g.Px - Ox, g.Py - Oy, g.Pz - Oz);
  mono->MultSelfByConst(coef);
  sum.AddAndFree(TPoly::MultByAndFree(std::move(d), std::move(mono)));
}

// The three kernels about an operator centre C (see the header): exponent `extra` of an
// additional Gaussian on C (0 for HFS and MQM), r^k weight and operator powers.
double OperatorCentreKernel(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2,
                            double X2, double Y2, double Z2, double Cx, double Cy, double Cz, double extra, int mX,
                            int mY, int mZ, int k) {
  // All centres are taken relative to C, so the polynomial and the moments below are about C.
  const double ax = X1 - Cx, ay = Y1 - Cy, az = Z1 - Cz;
  const double bx = X2 - Cx, by = Y2 - Cy, bz = Z2 - Cz;
  const double p = Alpha1 + Alpha2;
  // q is the exponent of the whole integrand's Gaussian: the pair exponent plus the one on C, so q
  // equals p for HFS and MQM.
  const double q = p + extra;
  Powers a, b;
  // Both functions on C and both codes cartesian: the integrand is one monomial about C times
  // exp(-q r^2), so a single r^k-weighted moment of the summed powers gives the value.
  if (ax == 0 && ay == 0 && az == 0 && bx == 0 && by == 0 && bz == 0 && CartPair(AO1, AO2, a, b))
    return GaussMomentRk(a.x + b.x + mX, a.y + b.y + mY, a.z + b.z + mZ, k, q);
  const double dx = ax - bx, dy = ay - by, dz = az - bz;
  double pref = std::exp(-Alpha1 * Alpha2 / p * (dx * dx + dy * dy + dz * dz));
  // Product centre relative to C.
  const double px = (Alpha1 * ax + Alpha2 * bx) / p, py = (Alpha1 * ay + Alpha2 * by) / p,
               pz = (Alpha1 * az + Alpha2 * bz) / p;
  // Joining the pair Gaussian at P' with exp(-extra r^2) on C is a second product-rule step, which
  // brings its own prefactor.
  if (extra != 0) pref *= std::exp(-p * extra / q * (px * px + py * py + pz * pz));
  // Below 1e-20 the value is taken as zero without building any polynomial.
  if (pref <= 1e-20) return 0.0;
  // The Gaussian centre of the product (p P' / q relative to C) must lie on C.
  const double s = p / q;
  // With extra = 0, s is 1 and P' itself must lie on C; a product centre off C returns 0, because
  // the moments below are of a Gaussian centred on C.
  if (std::sqrt(px * px + py * py + pz * pz) * s > kOnCentreTolerance) return 0.0;
  // The pair polynomial is expressed about C through the offsets a and b; each monomial is then
  // raised by the operator powers and weighted by r^k.
  auto poly = GetPairPolyAbout(AO1, AO2, ax, ay, az, bx, by, bz);
  return pref * SumTerms(*poly, [&](int l, int m, int n) { return GaussMomentRk(l + mX, m + mY, n + mZ, k, q); });
}

}  // namespace

double CalcPrimitiveOverlap(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2,
                            double X2, double Y2, double Z2) {
  Powers a, b;
  // Equal centres and two cartesian codes: E is 1 and the product is one monomial, so one moment
  // replaces the polynomial. Only exact equality takes this path.
  if (X1 == X2 && Y1 == Y2 && Z1 == Z2 && CartPair(AO1, AO2, a, b))
    return GaussMoment(a.x + b.x, a.y + b.y, a.z + b.z, Alpha1 + Alpha2);
  const PairGeometry g = Pair(Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2);
  auto poly = GetPairProductPoly(AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2);
  return g.E * SumGauss(*poly, g.p);
}

double CalcPrimitiveMultipole(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2,
                              double X2, double Y2, double Z2, int mX, int mY, int mZ, double Ox, double Oy,
                              double Oz) {
  const PairGeometry g = Pair(Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2);
  // The monomial about O, shifted to P, is multiplied by the pair product about P, so the operator
  // powers become part of the summed polynomial.
  auto poly = TPoly::MultByAndFree(ShiftedMonomial(mX, mY, mZ, g.Px - Ox, g.Py - Oy, g.Pz - Oz),
                                   GetPairProductPoly(AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2));
  return g.E * SumGauss(*poly, g.p);
}

double CalcPrimitiveLaplace(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2,
                            double X2, double Y2, double Z2) {
  const PairGeometry g = Pair(Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2);
  // GetProductPolyLaplace supplies the polynomial about P, while the Gaussian part, with the same
  // E and p as the overlap, is applied here.
  auto poly = GetProductPolyLaplace(AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2);
  return g.E * SumGauss(*poly, g.p);
}

// Generates one angular-momentum component as plusProduct times the monomial (pX,pY,pZ) minus
// minusProduct times (mX_,mY_,mZ_), both about O. For example, Lx adds the d/dz product times y'
// and subtracts the d/dy product times z'.
#define ZT_ANGULAR_KERNEL(Name, plusProduct, pX, pY, pZ, minusProduct, mX_, mY_, mZ_)                        \
  double Name(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,       \
              double Y2, double Z2, double Ox, double Oy, double Oz) {                                          \
    const PairGeometry g = Pair(Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2);                                        \
    TPoly sum;                                                                                                  \
    AddDerivTerm(sum, plusProduct, 1.0, pX, pY, pZ, AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2, g, Ox, Oy, \
                 Oz);                                                                                           \
    AddDerivTerm(sum, minusProduct, -1.0, mX_, mY_, mZ_, AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2, g,  \
                 Ox, Oy, Oz);                                                                                   \
    return g.E * SumGauss(sum, g.p);                                                                            \
  }
// Lx = y' dz - z' dy;  Ly = z' dx - x' dz;  Lz = x' dy - y' dx
ZT_ANGULAR_KERNEL(CalcPrimitiveLx, GetProductPolyDz, 0, 1, 0, GetProductPolyDy, 0, 0, 1)
ZT_ANGULAR_KERNEL(CalcPrimitiveLy, GetProductPolyDx, 0, 0, 1, GetProductPolyDz, 1, 0, 0)
ZT_ANGULAR_KERNEL(CalcPrimitiveLz, GetProductPolyDy, 1, 0, 0, GetProductPolyDx, 0, 1, 0)
#undef ZT_ANGULAR_KERNEL

double CalcPrimitiveL2(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,
                       double Y2, double Z2, double Ox, double Oy, double Oz) {
  const PairGeometry g = Pair(Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2);
  TPoly sum;
  // Each call adds one term of the L^2 expansion: a derivative product times its coefficient and a
  // monomial about O.
  auto add = [&](ProductFn product, double coef, int mX, int mY, int mZ) {
    AddDerivTerm(sum, product, coef, mX, mY, mZ, AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2, g, Ox, Oy, Oz);
  };
  // The six -1 terms are the squared-coordinate parts of the three second derivatives, e.g. -(y'^2
  // + z'^2) dxx as two entries; the six coefficient-2 terms are the mixed and first-derivative
  // parts.
  add(GetProductPolyDxx, -1, 0, 2, 0);
  add(GetProductPolyDxx, -1, 0, 0, 2);
  add(GetProductPolyDyy, -1, 2, 0, 0);
  add(GetProductPolyDyy, -1, 0, 0, 2);
  add(GetProductPolyDzz, -1, 2, 0, 0);
  add(GetProductPolyDzz, -1, 0, 2, 0);
  add(GetProductPolyDxy, 2, 1, 1, 0);
  add(GetProductPolyDxz, 2, 1, 0, 1);
  add(GetProductPolyDyz, 2, 0, 1, 1);
  add(GetProductPolyDx, 2, 1, 0, 0);
  add(GetProductPolyDy, 2, 0, 1, 0);
  add(GetProductPolyDz, 2, 0, 0, 1);
  return g.E * SumGauss(sum, g.p);
}

double CalcPrimitiveThreeOverlap(int AO1, int AO2, int AO3, double Alpha1, double X1, double Y1, double Z1,
                                 double Alpha2, double X2, double Y2, double Z2, double Alpha3, double X3, double Y3,
                                 double Z3) {
  // Functions 1 and 2 are folded into one Gaussian (exponent g.p, centre g.P), which is then
  // paired with function 3; the total prefactor is the product of both steps' E.
  const PairGeometry g = Pair(Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2);
  const PairGeometry h = Pair(g.p, g.Px, g.Py, g.Pz, Alpha3, X3, Y3, Z3);
  // Only centres are passed; the exponents enter through the final centre h.P, about which the
  // polynomial is expanded.
  auto poly = GetTripleProductPoly(AO1, AO2, AO3, X1, Y1, Z1, X2, Y2, Z2, X3, Y3, Z3, h.Px, h.Py, h.Pz);
  return h.E * g.E * SumGauss(*poly, h.p);
}

double CalcPrimitiveSuperOverlap(int AO1, int AO2, int AO3, int AO4, double Alpha1, double Alpha2, double Alpha3,
                                 double Alpha4, double X1, double Y1, double Z1, double X2, double Y2, double Z2,
                                 double X3, double Y3, double Z3, double X4, double Y4, double Z4) {
  const PairGeometry g12 = Pair(Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2);
  const PairGeometry g34 = Pair(Alpha3, X3, Y3, Z3, Alpha4, X4, Y4, Z4);
  // The two pair Gaussians are joined once more, so three prefactors multiply, and the moments use
  // the total exponent Alpha1 + Alpha2 + Alpha3 + Alpha4.
  const PairGeometry g = Pair(g12.p, g12.Px, g12.Py, g12.Pz, g34.p, g34.Px, g34.Py, g34.Pz);
  auto poly = GetQuadProductPoly(AO1, AO2, AO3, AO4, X1, Y1, Z1, X2, Y2, Z2, X3, Y3, Z3, X4, Y4, Z4, g.Px, g.Py, g.Pz);
  return g.E * g34.E * g12.E * SumGauss(*poly, g.p);
}

double CalcPrimitiveOverlapRc(int AO1, int AO2, int Prec, double Alpha1, double X1, double Y1, double Z1,
                              double Alpha2, double X2, double Y2, double Z2, double Rc) {
  // Different centres give 0 without evaluation; equal centres reduce to the one-centre sphere
  // integral with r^0.
  if (!(X1 == X2 && Y1 == Y2 && Z1 == Z2)) return 0.0;
  return CalcOneCenterOverlapRc(AO1, AO2, 0, Alpha1, Alpha2, Rc);
}

double ReexpFun(int AO1, int AO2, int Prec, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,
                double Y2, double Z2, double Rc) {
  Powers a, b;
  // Only equal centres with two cartesian codes give a value, one sphere moment with weight r^0;
  // every other case returns 0.
  if (X1 == X2 && Y1 == Y2 && Z1 == Z2 && CartPair(AO1, AO2, a, b))
    return SphereMoment(a.x + b.x, a.y + b.y, a.z + b.z, 0, Rc, Alpha1 + Alpha2);
  return 0.0;
}

double CalcOneCenterOverlapRc(int AO1, int AO2, int N, double Alpha1, double Alpha2, double Rc) {
  return CalcPrimitiveRLMultipoleRc(AO1, AO2, 0, 0, 0, N, Rc, Alpha1, Alpha2);
}

double CalcPrimitiveRLMultipoleRc(int AO1, int AO2, int mX, int mY, int mZ, int Rdeg, double Rc, double Alpha1,
                                  double Alpha2) {
  const double p = Alpha1 + Alpha2;
  Powers a, b;
  // Cartesian pair: one SphereMoment of the summed powers. Otherwise the product of the two code
  // polynomials, each term raised by the operator powers, is summed with sphere moments up to Rc.
  if (CartPair(AO1, AO2, a, b)) return SphereMoment(a.x + b.x + mX, a.y + b.y + mY, a.z + b.z + mZ, Rdeg, Rc, p);
  auto poly = OneCentreProduct(AO1, AO2);
  return SumTerms(*poly, [&](int l, int m, int n) { return SphereMoment(l + mX, m + mY, n + mZ, Rdeg, Rc, p); });
}

double CalcPrimitiveRL(int AO1, int AO2, int Rdeg, double Alpha1, double Alpha2) {
  return CalcPrimitiveRLMultipole(AO1, AO2, 0, 0, 0, Rdeg, Alpha1, Alpha2);
}

double CalcPrimitiveRLMultipole(int AO1, int AO2, int mX, int mY, int mZ, int Rdeg, double Alpha1, double Alpha2) {
  const double p = Alpha1 + Alpha2;
  Powers a, b;
  // The same scheme as the sphere version, but with all-space moments weighted by r^Rdeg.
  if (CartPair(AO1, AO2, a, b)) return GaussMomentRk(a.x + b.x + mX, a.y + b.y + mY, a.z + b.z + mZ, Rdeg, p);
  auto poly = OneCentreProduct(AO1, AO2);
  return SumTerms(*poly, [&](int l, int m, int n) { return GaussMomentRk(l + mX, m + mY, n + mZ, Rdeg, p); });
}

double CalcPrimitiveSuperMultipole(int AO1, int AO2, int AO3, int Rdeg, int mX, int mY, int mZ, double Alpha1,
                                   double Alpha2, double Alpha3) {
  const double q = Alpha1 + Alpha2 + Alpha3;
  Powers a, b, c;
  // The shortcut needs all three codes cartesian; when only the third is not, the polynomial path
  // below is still taken.
  if (CartPair(AO1, AO2, a, b)) {
    GetCartPowers(c.x, c.y, c.z, AO3);
    if (c.x >= 0)
      return GaussMomentRk(a.x + b.x + c.x + mX, a.y + b.y + c.y + mY, a.z + b.z + c.z + mZ, Rdeg, q);
  }
  // Product of the three code polynomials about the shared centre, summed with the total exponent
  // q.
  auto poly = TPoly::MultByAndFree(OneCentreProduct(AO1, AO2), AOToPoly(AO3));
  return SumTerms(*poly, [&](int l, int m, int n) { return GaussMomentRk(l + mX, m + mY, n + mZ, Rdeg, q); });
}

double CalcPrimitiveHFSInt(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,
                           double Y2, double Z2, double Cx, double Cy, double Cz, int mX, int mY, int mZ, int Prec) {
  // Weight r^-3 and no extra Gaussian; the MQM kernel below differs only by r^-5.
  return OperatorCentreKernel(AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2, Cx, Cy, Cz, 0.0, mX, mY, mZ, -3);
}

double CalcPrimitiveMQMInt(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,
                           double Y2, double Z2, double Cx, double Cy, double Cz, int mX, int mY, int mZ, int Prec) {
  return OperatorCentreKernel(AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2, Cx, Cy, Cz, 0.0, mX, mY, mZ, -5);
}

double CalcPrimitiveSuperMultipoleZ(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2,
                                    double X2, double Y2, double Z2, double Cx, double Cy, double Cz, double Alpha,
                                    int aa, int bb, int cc, int Prec) {
  // Adds a Gaussian of exponent Alpha on C and a weight r^-(aa+bb+cc), so that together with the
  // powers aa, bb, cc the angular factor has degree zero; aa = 1 alone gives x/r.
  return OperatorCentreKernel(AO1, AO2, Alpha1, X1, Y1, Z1, Alpha2, X2, Y2, Z2, Cx, Cy, Cz, Alpha, aa, bb, cc,
                              -(aa + bb + cc));
}

}  // namespace zt
