// Integral matrices over a basis set, or between two, always over normalised basis functions.
//
// TBasisCalculator turns the primitive kernels (chem/primints.h) into integrals between
// contracted basis functions and into whole matrices.  A function integral is
// sum_p sum_q c_p c_q kernel over the primitives p of BF1 and q of BF2 (BF1's code, exponent
// and centre go first).  A matrix element (i, j) is the function integral times norm[i]
// norm[j], norm = 1/sqrt(self-overlap); matrices between two bases have rows of the first and
// columns of the second and are stored square, of size max(n1, n2), with zeros beyond.
//
// The overlap, multipole, angular-momentum and Laplacian matrices are built shell block by
// shell block by the Obara-Saika engine (chem/shellints.h); they equal the element functions
// below to rounding.  Progress is reported per row (SetProgress(i/n) after row i) where the
// table in the method's comment says so; only the four angular-momentum builders can be
// cancelled, and they answer nullptr on cancel or any other failure.
#pragma once

#include <memory>

#include "basis/basis.h"
#include "basis/intcontainers.h"
#include "core/records.h"

namespace zt {

class TGeneralBasisFunction;

class TBasisCalculator {
 public:
  // ---- integrals between two contracted functions ----
  static double GetOverlap(const TBasisFunction& BF1, const TBasisFunction& BF2);
  static double CalcMultiPoleInt(const TBasisFunction& BF1, const TBasisFunction& BF2, int mX, int mY, int mZ,
                                 double Ox, double Oy, double Oz);
  static double CalcLaplaceInt(const TBasisFunction& BF1, const TBasisFunction& BF2);
  static double CalLxInt(const TBasisFunction& BF1, const TBasisFunction& BF2, double Ox, double Oy, double Oz);
  static double CalLyInt(const TBasisFunction& BF1, const TBasisFunction& BF2, double Ox, double Oy, double Oz);
  static double CalLzInt(const TBasisFunction& BF1, const TBasisFunction& BF2, double Ox, double Oy, double Oz);
  static double CalL2Int(const TBasisFunction& BF1, const TBasisFunction& BF2, double Ox, double Oy, double Oz);
  // With an s Gaussian exp(-Alpha |r - C|^2) at C = (X, Y, Z) as third function.
  static double CalcThreeOverlapInt(const TBasisFunction& BF1, const TBasisFunction& BF2, double Alpha, double X,
                                    double Y, double Z);
  // Integral of phi1 phi2 (z - Z) exp(-Alpha |r - C|^2).
  static double CalcThreeOverlapZInt(const TBasisFunction& BF1, const TBasisFunction& BF2, double Alpha, double X,
                                     double Y, double Z);
  // One centre, all space, r^Rdeg; the centres and Rc take no part.
  static double Get_RL(const TBasisFunction& BF1, const TBasisFunction& BF2, double Rc, int Rdeg);
  static double Get_RL_ReNorm(const TBasisFunction& BF1, const TBasisFunction& BF2, double Rc, int Rdeg);
  // 0 unless both functions' atoms stand at index ParAtom of their atom lists.
  static double Get_RL_Multipole(const TBasisFunction& BF1, const TBasisFunction& BF2, int mX, int mY, int mZ,
                                 int Rdeg, int ParAtom);
  // 0 unless both functions sit on the first atom of their atom lists.
  static double Get_RL_Multipole_Rc(const TBasisFunction& BF1, const TBasisFunction& BF2, int mX, int mY, int mZ,
                                    int Rdeg, double Rc);
  // With an s function of exponent Alpha as third function; 0 unless both sit on the first atom.
  static double GetSuperMultipole(const TBasisFunction& BF1, const TBasisFunction& BF2, double Alpha, int mX, int mY,
                                  int mZ, int Rdeg);
  static double GetSuperMultipole_TmpZ(const TBasisFunction& BF1, const TBasisFunction& BF2, double Xc, double Yc,
                                       double Zc, double Alpha, int aa, int bb, int cc, int Prec);
  static double Get_HFS_TmpZ(const TBasisFunction& BF1, const TBasisFunction& BF2, double Xc, double Yc, double Zc,
                             int mX, int mY, int mZ, int Prec);
  static double Get_MQM_TmpZ(const TBasisFunction& BF1, const TBasisFunction& BF2, double Xc, double Yc, double Zc,
                             int mX, int mY, int mZ, int Prec);

  // 1/sqrt(GetOverlap(BF, BF)); 0 when that is 0 (a code without a polynomial, no primitives).
  static double GetNorm(const TBasisFunction& BF);
  static TDoubleArray GetNormList(const TBasis& ABasis);
  // GetOverlap(BF1, BFop1) * GetOverlap(BFop2, BF2).
  static double GetGaussProjector(const TBasisFunction& BF1, const TBasisFunction& BF2, const TBasisFunction& BFop1,
                                  const TBasisFunction& BFop2);

  // ---- generally contracted functions (basis/generalbasis.h; defined in generalints.cpp) ----
  // sum_i sum_j c1_i c2_j N(L1, e1_i) N(L2, e2_j) times the primitive overlap of the m = 0 codes of
  // L1 and L2 (s, pz, d3z2-r2, ...) on the functions' atoms (the origin without an atom).
  static double GetOverlap(const TGeneralBasisFunction& BF1, const TGeneralBasisFunction& BF2);
  // 1/sqrt of the self-overlap above; 0 when that is not positive.
  static double GetNorm(const TGeneralBasisFunction& BF);
  static double GetOverlapWithReNorm(const TGeneralBasisFunction& BF1, const TGeneralBasisFunction& BF2);

  // ---- matrices over one basis ----
  // Lower triangle mirrored, no progress.
  static std::unique_ptr<TOneElectronIntegrals> CalcGaussOverlap(const TBasis& ABasis);
  // Lower triangle mirrored, progress per row, not cancellable.
  static std::unique_ptr<TOneElectronIntegrals> CalcGaussMultipole(const TBasis& ABasis, int mX, int mY, int mZ,
                                                                   double Ox, double Oy, double Oz);
  // Element GetGaussProjector(phi_i, phi_j, BFop1, BFop2) GetNorm(BFop1) NormCoef1 GetNorm(BFop2)
  // NormCoef2; lower triangle mirrored, no progress.
  static std::unique_ptr<TOneElectronIntegrals> CalcGaussProjector(const TBasis& ABasis, const TBasisFunction& BFop1,
                                                                   const TBasisFunction& BFop2, double NormCoef1,
                                                                   double NormCoef2);
  static std::unique_ptr<TOneElectronIntegrals> CalcGaussProjector(const TBasis& ABasis, const TBasisFunction& BF,
                                                                   double NormCoef);
  // Every (i, j); progress per row; cancellable: nullptr on cancel or any failure.
  static std::unique_ptr<TOneElectronIntegrals> CalcGaussLx(const TBasis& ABasis, double Ox, double Oy, double Oz);
  static std::unique_ptr<TOneElectronIntegrals> CalcGaussLy(const TBasis& ABasis, double Ox, double Oy, double Oz);
  static std::unique_ptr<TOneElectronIntegrals> CalcGaussLz(const TBasis& ABasis, double Ox, double Oy, double Oz);
  static std::unique_ptr<TOneElectronIntegrals> CalcGaussL2(const TBasis& ABasis, double Ox, double Oy, double Oz);
  // Zeros (no integral is evaluated); progress per row, not cancellable.
  static std::unique_ptr<TOneElectronIntegrals> CalcUehling(const TBasis& ABasis, double Ox, double Oy, double Oz);

  // ---- matrices between two bases: every (i, j), progress per row, not cancellable ----
  static std::unique_ptr<TOneElectronIntegrals> CalcGaussMultipole(const TBasis& ABasis1, const TBasis& ABasis2,
                                                                   int mX, int mY, int mZ, double Ox, double Oy,
                                                                   double Oz);
  static std::unique_ptr<TOneElectronIntegrals> Calc_Laplace(const TBasis& ABasis1, const TBasis& ABasis2);
  static std::unique_ptr<TOneElectronIntegrals> Calc_RL_Multipole(const TBasis& ABasis1, const TBasis& ABasis2,
                                                                  int mX, int mY, int mZ, int Rdeg, int ParAtom);
  static std::unique_ptr<TOneElectronIntegrals> Calc_RL_Multipole_Rc(const TBasis& ABasis1, const TBasis& ABasis2,
                                                                     int mX, int mY, int mZ, int Rdeg, double Rc);
  static std::unique_ptr<TOneElectronIntegrals> Calc_RL_HFSTmpZ(const TBasis& ABasis1, const TBasis& ABasis2,
                                                                double Xc, double Yc, double Zc, int mX, int mY,
                                                                int mZ, int Prec);
  static std::unique_ptr<TOneElectronIntegrals> Calc_RL_MQMTmpZ(const TBasis& ABasis1, const TBasis& ABasis2,
                                                                double Xc, double Yc, double Zc, int mX, int mY,
                                                                int mZ, int Prec);
  // Get_HFS_TmpZ when phi_i lies on the line x = Xc, y = Yc and phi_j has phi_i's x and y;
  // otherwise Get_RL_Multipole(phi_i, phi_j, mX, mY, mZ, -3, ParAtom).
  static std::unique_ptr<TOneElectronIntegrals> Calc_RL_HFSTmpZ_Or_OneCent(const TBasis& ABasis1,
                                                                           const TBasis& ABasis2, double Xc, double Yc,
                                                                           double Zc, int mX, int mY, int mZ, int Prec,
                                                                           int ParAtom);
  // Times (Alpha/pi)^(3/2), the factor that gives the extra Gaussian unit integral.
  static std::unique_ptr<TOneElectronIntegrals> Calc_RL_SuperMultipole(const TBasis& ABasis1, const TBasis& ABasis2,
                                                                       double Alpha, int mX, int mY, int mZ, int Rdeg);
  static std::unique_ptr<TOneElectronIntegrals> Calc_RL_SuperMultipoleTmpZ(const TBasis& ABasis1,
                                                                           const TBasis& ABasis2, double Xc, double Yc,
                                                                           double Zc, double Alpha, int aa, int bb,
                                                                           int cc, int Prec);
  static std::unique_ptr<TOneElectronIntegrals> Calc_ThreeOverlap(const TBasis& ABasis1, const TBasis& ABasis2,
                                                                  double Alpha, double X, double Y, double Z);
  // Times 8 pi Alpha (Alpha/pi)^(3/2): -4 pi times the z-derivative of the normalised Gaussian.
  static std::unique_ptr<TOneElectronIntegrals> Calc_ThreeOverlapZ(const TBasis& ABasis1, const TBasis& ABasis2,
                                                                   double Alpha, double X, double Y, double Z);
};

}  // namespace zt
