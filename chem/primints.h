// Integrals over primitive Gaussian functions whose angular parts are AO type codes.
//
// A primitive is (AO, Alpha, centre): AOToPoly(AO)(r - centre) * exp(-Alpha |r - centre|^2),
// with unit coefficient; contraction coefficients and normalisation are the caller's.
// Coordinates are in bohr.  With p = Alpha1 + Alpha2, the pair prefactor
// E = exp(-Alpha1 Alpha2 / p |A - B|^2) and the product centre P = (Alpha1 A + Alpha2 B) / p, a
// kernel sums a product polynomial about P term by term with the moments of exp(-p r^2).
//
// Kernels that shortcut two cartesian codes do it only when the centres are exactly equal (the
// general path gives the same value otherwise).  Prec, where a kernel takes it, takes no part
// in the value.
#pragma once

namespace zt {

// ---- all space, two centres -----------------------------------------------------------------

double CalcPrimitiveOverlap(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2,
                            double X2, double Y2, double Z2);
// Integral of phi1 (x-Ox)^mX (y-Oy)^mY (z-Oz)^mZ phi2.
double CalcPrimitiveMultipole(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2,
                              double X2, double Y2, double Z2, int mX, int mY, int mZ, double Ox, double Oy,
                              double Oz);
// Integral of phi1 nabla^2 phi2 (no factor -1/2).
double CalcPrimitiveLaplace(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2,
                            double X2, double Y2, double Z2);
// The real angular-momentum integrals about O (i times L in atomic units):
//   Lx: phi1 [(y-Oy) d/dz - (z-Oz) d/dy] phi2,  Ly: [(z-Oz) d/dx - (x-Ox) d/dz],
//   Lz: [(x-Ox) d/dy - (y-Oy) d/dx].
double CalcPrimitiveLx(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,
                       double Y2, double Z2, double Ox, double Oy, double Oz);
double CalcPrimitiveLy(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,
                       double Y2, double Z2, double Ox, double Oy, double Oz);
double CalcPrimitiveLz(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,
                       double Y2, double Z2, double Ox, double Oy, double Oz);
// Integral of phi1 L^2 phi2 about O, with
// L^2 = -(y'^2+z'^2) dxx - (x'^2+z'^2) dyy - (x'^2+y'^2) dzz + 2x'y' dxy + 2x'z' dxz + 2y'z' dyz
//       + 2x' dx + 2y' dy + 2z' dz.
double CalcPrimitiveL2(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,
                       double Y2, double Z2, double Ox, double Oy, double Oz);
// Integral of phi1 phi2 phi3.
double CalcPrimitiveThreeOverlap(int AO1, int AO2, int AO3, double Alpha1, double X1, double Y1, double Z1,
                                 double Alpha2, double X2, double Y2, double Z2, double Alpha3, double X3, double Y3,
                                 double Z3);
// Integral of phi1 phi2 phi3 phi4.
double CalcPrimitiveSuperOverlap(int AO1, int AO2, int AO3, int AO4, double Alpha1, double Alpha2, double Alpha3,
                                 double Alpha4, double X1, double Y1, double Z1, double X2, double Y2, double Z2,
                                 double X3, double Y3, double Z3, double X4, double Y4, double Z4);

// ---- inside a sphere ------------------------------------------------------------------------

// Over |r - B| <= Rc, for A equal to B; 0 for two different centres.
double CalcPrimitiveOverlapRc(int AO1, int AO2, int Prec, double Alpha1, double X1, double Y1, double Z1,
                              double Alpha2, double X2, double Y2, double Z2, double Rc);
// The sphere overlap of two cartesian codes on one centre; 0 for every other pair.
double ReexpFun(int AO1, int AO2, int Prec, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,
                double Y2, double Z2, double Rc);
// One centre: integral over r <= Rc of phi1 phi2 r^N.
double CalcOneCenterOverlapRc(int AO1, int AO2, int N, double Alpha1, double Alpha2, double Rc);
// One centre: integral over r <= Rc of phi1 x^mX y^mY z^mZ r^Rdeg phi2.
double CalcPrimitiveRLMultipoleRc(int AO1, int AO2, int mX, int mY, int mZ, int Rdeg, double Rc, double Alpha1,
                                  double Alpha2);

// ---- one centre, all space (Rdeg may be negative) -------------------------------------------

double CalcPrimitiveRL(int AO1, int AO2, int Rdeg, double Alpha1, double Alpha2);
double CalcPrimitiveRLMultipole(int AO1, int AO2, int mX, int mY, int mZ, int Rdeg, double Alpha1, double Alpha2);
double CalcPrimitiveSuperMultipole(int AO1, int AO2, int AO3, int Rdeg, int mX, int mY, int mZ, double Alpha1,
                                   double Alpha2, double Alpha3);

// ---- about an operator centre C ---------------------------------------------------------------
// Non-zero only when the centre of the Gaussian product lies on C (within kOnCentreTolerance)
// and the pair prefactor exceeds 1e-20.

// Distance (bohr) within which the centre of a Gaussian product counts as lying on C.
constexpr double kOnCentreTolerance = 1e-10;

// Integral of phi1 (x-Cx)^mX (y-Cy)^mY (z-Cz)^mZ |r-C|^-3 phi2 (MQM: |r-C|^-5).
double CalcPrimitiveHFSInt(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,
                           double Y2, double Z2, double Cx, double Cy, double Cz, int mX, int mY, int mZ, int Prec);
double CalcPrimitiveMQMInt(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2, double X2,
                           double Y2, double Z2, double Cx, double Cy, double Cz, int mX, int mY, int mZ, int Prec);
// Integral of phi1 phi2 exp(-Alpha |r-C|^2) (x-Cx)^aa (y-Cy)^bb (z-Cz)^cc |r-C|^-(aa+bb+cc).
double CalcPrimitiveSuperMultipoleZ(int AO1, int AO2, double Alpha1, double X1, double Y1, double Z1, double Alpha2,
                                    double X2, double Y2, double Z2, double Cx, double Cy, double Cz, double Alpha,
                                    int aa, int bb, int cc, int Prec);

}  // namespace zt
