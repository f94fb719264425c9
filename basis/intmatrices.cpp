/*
 * Turns primitive Gaussian kernels into integrals between contracted basis functions and into
 * whole TOneElectronIntegrals matrices. Each function integral passes a lambda to Contract, which
 * supplies each pair of primitives' exponents and centres. Matrices come from two paths: the shell
 * engine (MakeShellIntegrals, EngineNorms, FillIntegralMatrix) for overlap, multipole, angular
 * momentum and Laplacian, and plain element loops (MirroredMatrix for one basis, PairMatrix for
 * two) that scale each element by GetNormList values. Progress goes through SetProgress; only the
 * angular builders turn a false answer into EInterrupted, and they catch it to return nullptr.
 */
#include "basis/intmatrices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "basis/basisshells.h"
#include "basis/contract.h"
#include "basis/overlap.h"
#include "chem/primints.h"
#include "core/errors.h"
#include "core/progress.h"

namespace zt {

namespace {

using detail::Centre;
using detail::CentreOf;
using detail::Contract;

// Whether the function's atom stands at `index` of its atom list.
bool AtomAtIndex(const TBasisFunction& f, int index) {
  // A null atom list, a function without a parent atom, or an index outside [0, Count()) gives
  // false rather than indexing. The test compares pointers, so the function's own atom object must
  // sit at that slot; an equal copy elsewhere does not count. With an empty list, index 0 fails
  // because 0 >= Count().
  const TAtoms* atoms = f.ParentAtoms;
  if (!atoms || !f.ParentAtom() || index < 0 || index >= atoms->Count()) return false;
  return atoms->Get(index) == f.ParentAtom();
}

// Reports i/n after row i, so n = 4 reports 0, 0.25, 0.5 and 0.75, never 1. SetProgress's answer
// is dropped, so these callers cannot be cancelled.
void ReportRow(int i, int n) { SetProgress(static_cast<double>(i) / n); }  // not cancellable

// A matrix over one basis from the engine: lower triangle mirrored or every element.
std::unique_ptr<TOneElectronIntegrals> EngineMatrix(const TBasis& ABasis, const TOneElectronOperator& op, bool mirrored,
                                                    bool progress, bool cancellable) {
  // One engine and one norm list serve both sides, since rows and columns come from the same
  // basis.
  const int n = ABasis.Size();
  auto r = std::make_unique<TOneElectronIntegrals>(n);
  const TShellIntegrals e = MakeShellIntegrals(ABasis);
  const std::vector<double> norm = EngineNorms(e);
  // Left empty when progress is off; otherwise called after each row i.
  std::function<void(int)> after;
  if (progress)
    after = [n, cancellable](int i) {
      // A false answer from SetProgress throws only when cancellable is set; otherwise the build
      // runs to the end.
      if (!SetProgress(static_cast<double>(i) / n) && cancellable) throw EInterrupted();
    };
  FillIntegralMatrix(e, e, op, mirrored, norm, norm, 1.0, *r->FMatrix, nullptr, after);
  return r;
}

// The angular-momentum builders: any failure, the cancel included, gives no matrix.
std::unique_ptr<TOneElectronIntegrals> AngularMatrix(const TBasis& ABasis, TOneElectronOperator::EKind kind, double Ox,
                                                     double Oy, double Oz) {
  try {
    // The false passed as the mirrored argument makes the engine evaluate every (i, j) instead of
    // mirroring the lower triangle.
    return EngineMatrix(ABasis, TOneElectronOperator::MakeAngular(kind, Ox, Oy, Oz), false, true, true);
  } catch (...) {
    return nullptr;
  }
}

// A matrix over one basis from an element function, lower triangle mirrored.
template <typename Element>
std::unique_ptr<TOneElectronIntegrals> MirroredMatrix(const TBasis& ABasis, Element element) {
  const int n = ABasis.Size();
  auto r = std::make_unique<TOneElectronIntegrals>(n);
  const TDoubleArray norm = TBasisCalculator::GetNormList(ABasis);
  // j runs to i inclusive, so element is called n(n+1)/2 times (6 for n = 3), and each value is
  // written to both (i, j) and (j, i). This is only right when element is symmetric in its two
  // functions.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const double v = element(*ABasis.Get(i), *ABasis.Get(j)) * norm[static_cast<size_t>(i)] * norm[static_cast<size_t>(j)];
      (*r->FMatrix)(i, j) = v;
      (*r->FMatrix)(j, i) = v;
    }
  return r;
}

// A matrix between two bases from an element function: every (i, j), progress per row.
template <typename Element>
std::unique_ptr<TOneElectronIntegrals> PairMatrix(const TBasis& B1, const TBasis& B2, double factor, Element element) {
  const int n1 = B1.Size(), n2 = B2.Size();
  // Square of size max(n1, n2): with n1 = 2 and n2 = 5 the matrix is 5 x 5, and rows 2 to 4 and
  // the unused columns keep the zeros from construction.
  auto r = std::make_unique<TOneElectronIntegrals>(std::max(n1, n2));
  const TDoubleArray norm1 = TBasisCalculator::GetNormList(B1), norm2 = TBasisCalculator::GetNormList(B2);
  for (int i = 0; i < n1; ++i) {
    // Writes through the row pointer, so only columns 0 to n2 - 1 of rows 0 to n1 - 1 are touched.
    double* row = r->FMatrix->RowData(i);
    for (int j = 0; j < n2; ++j)
      row[j] = element(*B1.Get(i), *B2.Get(j)) * norm1[static_cast<size_t>(i)] * norm2[static_cast<size_t>(j)] * factor;
    ReportRow(i, n1);
  }
  return r;
}

// (Alpha/pi)^(3/2) makes exp(-Alpha r^2) integrate to 1 over space; for Alpha = pi the factor is
// 1.
double GaussianUnitFactor(double Alpha) { return std::pow(Alpha / std::numbers::pi, 1.5); }

}  // namespace

// ---- function integrals ---------------------------------------------------------------------

double TBasisCalculator::GetOverlap(const TBasisFunction& BF1, const TBasisFunction& BF2) {
  return ContractedOverlap(BF1, BF2);
}

double TBasisCalculator::CalcMultiPoleInt(const TBasisFunction& BF1, const TBasisFunction& BF2, int mX, int mY, int mZ,
                                          double Ox, double Oy, double Oz) {
  // The origin (Ox, Oy, Oz) and the powers mX, mY and mZ go unchanged to every primitive pair;
  // only the exponents and centres vary.
  return Contract(BF1, BF2, [&](double a, const Centre& A, double b, const Centre& B) {
    return CalcPrimitiveMultipole(BF1.m, BF2.m, a, A.X, A.Y, A.Z, b, B.X, B.Y, B.Z, mX, mY, mZ, Ox, Oy, Oz);
  });
}

double TBasisCalculator::CalcLaplaceInt(const TBasisFunction& BF1, const TBasisFunction& BF2) {
  return Contract(BF1, BF2, [&](double a, const Centre& A, double b, const Centre& B) {
    return CalcPrimitiveLaplace(BF1.m, BF2.m, a, A.X, A.Y, A.Z, b, B.X, B.Y, B.Z);
  });
}

// Defines the four angular-momentum function integrals, which share one signature and differ only
// in Kernel. The #undef keeps the macro name local to this file.
#define ZT_ANGULAR_INT(Name, Kernel)                                                                     \
  double TBasisCalculator::Name(const TBasisFunction& BF1, const TBasisFunction& BF2, double Ox, double Oy, \
                                double Oz) {                                                             \
    return Contract(BF1, BF2, [&](double a, const Centre& A, double b, const Centre& B) {                \
      return Kernel(BF1.m, BF2.m, a, A.X, A.Y, A.Z, b, B.X, B.Y, B.Z, Ox, Oy, Oz);                       \
    });                                                                                                  \
  }
ZT_ANGULAR_INT(CalLxInt, CalcPrimitiveLx)
ZT_ANGULAR_INT(CalLyInt, CalcPrimitiveLy)
ZT_ANGULAR_INT(CalLzInt, CalcPrimitiveLz)
ZT_ANGULAR_INT(CalL2Int, CalcPrimitiveL2)
#undef ZT_ANGULAR_INT

double TBasisCalculator::CalcThreeOverlapInt(const TBasisFunction& BF1, const TBasisFunction& BF2, double Alpha,
                                             double X, double Y, double Z) {
  return Contract(BF1, BF2, [&](double a, const Centre& A, double b, const Centre& B) {
    // The kernel takes the three codes first, then each function's exponent and centre in the same
    // order. Code 1 with exponent Alpha at (X, Y, Z) is the third function.
    return CalcPrimitiveThreeOverlap(BF1.m, BF2.m, 1, a, A.X, A.Y, A.Z, b, B.X, B.Y, B.Z, Alpha, X, Y, Z);
  });
}

double TBasisCalculator::CalcThreeOverlapZInt(const TBasisFunction& BF1, const TBasisFunction& BF2, double Alpha,
                                              double X, double Y, double Z) {
  // Both lists are rotated together so the third function sits in the middle slot of the codes and
  // of the exponent/centre triples. Moving one list without the other would pair exponents with
  // the wrong codes.
  return Contract(BF1, BF2, [&](double a, const Centre& A, double b, const Centre& B) {
    // BF2's primitive, the pz Gaussian on C, BF1's primitive.
    return CalcPrimitiveThreeOverlap(BF2.m, 4, BF1.m, b, B.X, B.Y, B.Z, Alpha, X, Y, Z, a, A.X, A.Y, A.Z);
  });
}

double TBasisCalculator::Get_RL(const TBasisFunction& BF1, const TBasisFunction& BF2, double Rc, int Rdeg) {
  // The centres are ignored and Rc is never passed on, so only the two codes, both exponents and
  // Rdeg affect the result.
  return Contract(BF1, BF2,
                  [&](double a, const Centre&, double b, const Centre&) { return CalcPrimitiveRL(BF1.m, BF2.m, Rdeg, a, b); });
}

double TBasisCalculator::Get_RL_ReNorm(const TBasisFunction& BF1, const TBasisFunction& BF2, double Rc, int Rdeg) {
  // Each GetNorm runs a full self-overlap contraction, so this costs three contractions per call.
  return Get_RL(BF1, BF2, Rc, Rdeg) * GetNorm(BF1) * GetNorm(BF2);
}

double TBasisCalculator::Get_RL_Multipole(const TBasisFunction& BF1, const TBasisFunction& BF2, int mX, int mY, int mZ,
                                          int Rdeg, int ParAtom) {
  // The atom test runs before any kernel call. A negative or out-of-range ParAtom makes every
  // element 0.
  if (!AtomAtIndex(BF1, ParAtom) || !AtomAtIndex(BF2, ParAtom)) return 0.0;
  return Contract(BF1, BF2, [&](double a, const Centre&, double b, const Centre&) {
    return CalcPrimitiveRLMultipole(BF1.m, BF2.m, mX, mY, mZ, Rdeg, a, b);
  });
}

double TBasisCalculator::Get_RL_Multipole_Rc(const TBasisFunction& BF1, const TBasisFunction& BF2, int mX, int mY,
                                             int mZ, int Rdeg, double Rc) {
  // Index 0 is fixed here, unlike Get_RL_Multipole, and Rc reaches the kernel.
  if (!AtomAtIndex(BF1, 0) || !AtomAtIndex(BF2, 0)) return 0.0;
  return Contract(BF1, BF2, [&](double a, const Centre&, double b, const Centre&) {
    return CalcPrimitiveRLMultipoleRc(BF1.m, BF2.m, mX, mY, mZ, Rdeg, Rc, a, b);
  });
}

double TBasisCalculator::GetSuperMultipole(const TBasisFunction& BF1, const TBasisFunction& BF2, double Alpha, int mX,
                                           int mY, int mZ, int Rdeg) {
  // Same first-atom gate; the literal 1 is the code of the third function, which has exponent
  // Alpha.
  if (!AtomAtIndex(BF1, 0) || !AtomAtIndex(BF2, 0)) return 0.0;
  return Contract(BF1, BF2, [&](double a, const Centre&, double b, const Centre&) {
    return CalcPrimitiveSuperMultipole(BF1.m, BF2.m, 1, Rdeg, mX, mY, mZ, a, b, Alpha);
  });
}

double TBasisCalculator::GetSuperMultipole_TmpZ(const TBasisFunction& BF1, const TBasisFunction& BF2, double Xc,
                                                double Yc, double Zc, double Alpha, int aa, int bb, int cc, int Prec) {
  // Unlike the one-centre variants there is no atom gate; the centres, the point (Xc, Yc, Zc) and
  // Prec all go to the kernel.
  return Contract(BF1, BF2, [&](double a, const Centre& A, double b, const Centre& B) {
    return CalcPrimitiveSuperMultipoleZ(BF1.m, BF2.m, a, A.X, A.Y, A.Z, b, B.X, B.Y, B.Z, Xc, Yc, Zc, Alpha, aa, bb, cc,
                                        Prec);
  });
}

double TBasisCalculator::Get_HFS_TmpZ(const TBasisFunction& BF1, const TBasisFunction& BF2, double Xc, double Yc,
                                      double Zc, int mX, int mY, int mZ, int Prec) {
  // Same shape as Get_MQM_TmpZ below; only the kernel differs.
  return Contract(BF1, BF2, [&](double a, const Centre& A, double b, const Centre& B) {
    return CalcPrimitiveHFSInt(BF1.m, BF2.m, a, A.X, A.Y, A.Z, b, B.X, B.Y, B.Z, Xc, Yc, Zc, mX, mY, mZ, Prec);
  });
}

double TBasisCalculator::Get_MQM_TmpZ(const TBasisFunction& BF1, const TBasisFunction& BF2, double Xc, double Yc,
                                      double Zc, int mX, int mY, int mZ, int Prec) {
  return Contract(BF1, BF2, [&](double a, const Centre& A, double b, const Centre& B) {
    return CalcPrimitiveMQMInt(BF1.m, BF2.m, a, A.X, A.Y, A.Z, b, B.X, B.Y, B.Z, Xc, Yc, Zc, mX, mY, mZ, Prec);
  });
}

// Recomputed on each call; callers in loops hoist it, as CalcGaussProjector does.
double TBasisCalculator::GetNorm(const TBasisFunction& BF) { return NormFromSelfOverlap(GetOverlap(BF, BF)); }

TDoubleArray TBasisCalculator::GetNormList(const TBasis& ABasis) { return CalcNormList(ABasis); }

double TBasisCalculator::GetGaussProjector(const TBasisFunction& BF1, const TBasisFunction& BF2,
                                           const TBasisFunction& BFop1, const TBasisFunction& BFop2) {
  // BF1 is paired with BFop1 and BFop2 with BF2, so swapping BF1 and BF2 gives a different product
  // unless the two operator functions match.
  return GetOverlap(BF1, BFop1) * GetOverlap(BFop2, BF2);
}

// ---- matrices over one basis ------------------------------------------------------------------

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::CalcGaussOverlap(const TBasis& ABasis) {
  // Mirrored, with neither progress nor cancel.
  return EngineMatrix(ABasis, TOneElectronOperator::MakeOverlap(), true, false, false);
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::CalcGaussMultipole(const TBasis& ABasis, int mX, int mY,
                                                                            int mZ, double Ox, double Oy, double Oz) {
  // Mirrored with progress, but not cancellable, so a false from SetProgress is ignored.
  return EngineMatrix(ABasis, TOneElectronOperator::MakeMultipole(mX, mY, mZ, Ox, Oy, Oz), true, true, false);
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::CalcGaussProjector(const TBasis& ABasis,
                                                                            const TBasisFunction& BFop1,
                                                                            const TBasisFunction& BFop2,
                                                                            double NormCoef1, double NormCoef2) {
  // Computed once outside the element loop because each GetNorm runs a self-overlap.
  // MirroredMatrix then also multiplies by norm[i] norm[j].
  const double k = GetNorm(BFop1) * NormCoef1 * GetNorm(BFop2) * NormCoef2;
  return MirroredMatrix(ABasis, [&](const TBasisFunction& f, const TBasisFunction& g) {
    return GetGaussProjector(f, g, BFop1, BFop2) * k;
  });
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::CalcGaussProjector(const TBasis& ABasis,
                                                                            const TBasisFunction& BF, double NormCoef) {
  // The same function serves both sides, so the scale is GetNorm(BF)^2 NormCoef^2; NormCoef = 2
  // gives 4 GetNorm(BF)^2.
  return CalcGaussProjector(ABasis, BF, BF, NormCoef, NormCoef);
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::CalcGaussLx(const TBasis& ABasis, double Ox, double Oy,
                                                                     double Oz) {
  return AngularMatrix(ABasis, TOneElectronOperator::Lx, Ox, Oy, Oz);
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::CalcGaussLy(const TBasis& ABasis, double Ox, double Oy,
                                                                     double Oz) {
  return AngularMatrix(ABasis, TOneElectronOperator::Ly, Ox, Oy, Oz);
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::CalcGaussLz(const TBasis& ABasis, double Ox, double Oy,
                                                                     double Oz) {
  return AngularMatrix(ABasis, TOneElectronOperator::Lz, Ox, Oy, Oz);
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::CalcGaussL2(const TBasis& ABasis, double Ox, double Oy,
                                                                     double Oz) {
  return AngularMatrix(ABasis, TOneElectronOperator::L2, Ox, Oy, Oz);
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::CalcUehling(const TBasis& ABasis, double Ox, double Oy,
                                                                     double Oz) {
  // The origin arguments are not used. The loop only reports progress, and the n x n matrix stays
  // all zeros; n = 0 skips the loop.
  const int n = ABasis.Size();
  auto r = std::make_unique<TOneElectronIntegrals>(n);
  for (int i = 0; i < n; ++i) ReportRow(i, n);
  return r;
}

// ---- matrices between two bases ----------------------------------------------------------------

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::CalcGaussMultipole(const TBasis& ABasis1,
                                                                            const TBasis& ABasis2, int mX, int mY,
                                                                            int mZ, double Ox, double Oy, double Oz) {
  const int n1 = ABasis1.Size(), n2 = ABasis2.Size();
  auto r = std::make_unique<TOneElectronIntegrals>(std::max(n1, n2));
  // Each basis gets its own engine and norm list: norms of the first scale rows, norms of the
  // second scale columns.
  const TShellIntegrals e1 = MakeShellIntegrals(ABasis1), e2 = MakeShellIntegrals(ABasis2);
  FillIntegralMatrix(e1, e2, TOneElectronOperator::MakeMultipole(mX, mY, mZ, Ox, Oy, Oz), false, EngineNorms(e1),
                     EngineNorms(e2), 1.0, *r->FMatrix, nullptr, [n1](int i) { ReportRow(i, n1); });
  return r;
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::Calc_Laplace(const TBasis& ABasis1, const TBasis& ABasis2) {
  const int n1 = ABasis1.Size(), n2 = ABasis2.Size();
  auto r = std::make_unique<TOneElectronIntegrals>(std::max(n1, n2));
  const TShellIntegrals e1 = MakeShellIntegrals(ABasis1), e2 = MakeShellIntegrals(ABasis2);
  // Built by hand rather than by a factory; only Kind is set, and the other fields keep their
  // defaults.
  TOneElectronOperator op;
  op.Kind = TOneElectronOperator::Laplace;
  FillIntegralMatrix(e1, e2, op, false, EngineNorms(e1), EngineNorms(e2), 1.0, *r->FMatrix, nullptr,
                     [n1](int i) { ReportRow(i, n1); });
  return r;
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::Calc_RL_Multipole(const TBasis& ABasis1,
                                                                           const TBasis& ABasis2, int mX, int mY,
                                                                           int mZ, int Rdeg, int ParAtom) {
  // Factor 1; elements whose functions are not both on atom ParAtom stay 0.
  return PairMatrix(ABasis1, ABasis2, 1.0, [&](const TBasisFunction& f, const TBasisFunction& g) {
    return Get_RL_Multipole(f, g, mX, mY, mZ, Rdeg, ParAtom);
  });
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::Calc_RL_Multipole_Rc(const TBasis& ABasis1,
                                                                              const TBasis& ABasis2, int mX, int mY,
                                                                              int mZ, int Rdeg, double Rc) {
  return PairMatrix(ABasis1, ABasis2, 1.0, [&](const TBasisFunction& f, const TBasisFunction& g) {
    return Get_RL_Multipole_Rc(f, g, mX, mY, mZ, Rdeg, Rc);
  });
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::Calc_RL_HFSTmpZ(const TBasis& ABasis1, const TBasis& ABasis2,
                                                                         double Xc, double Yc, double Zc, int mX,
                                                                         int mY, int mZ, int Prec) {
  return PairMatrix(ABasis1, ABasis2, 1.0, [&](const TBasisFunction& f, const TBasisFunction& g) {
    return Get_HFS_TmpZ(f, g, Xc, Yc, Zc, mX, mY, mZ, Prec);
  });
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::Calc_RL_MQMTmpZ(const TBasis& ABasis1, const TBasis& ABasis2,
                                                                         double Xc, double Yc, double Zc, int mX,
                                                                         int mY, int mZ, int Prec) {
  return PairMatrix(ABasis1, ABasis2, 1.0, [&](const TBasisFunction& f, const TBasisFunction& g) {
    return Get_MQM_TmpZ(f, g, Xc, Yc, Zc, mX, mY, mZ, Prec);
  });
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::Calc_RL_HFSTmpZ_Or_OneCent(const TBasis& ABasis1,
                                                                                    const TBasis& ABasis2, double Xc,
                                                                                    double Yc, double Zc, int mX,
                                                                                    int mY, int mZ, int Prec,
                                                                                    int ParAtom) {
  return PairMatrix(ABasis1, ABasis2, 1.0, [&](const TBasisFunction& f, const TBasisFunction& g) {
    const Centre A = CentreOf(f), B = CentreOf(g);
    // Exact floating-point equality on x and y only; z is never compared. With Xc = Yc = 0, f at
    // (0, 0, 1) and g at (0, 0, -1) take the HFS branch, while g at (0.1, 0, 0) falls through.
    if (A.X == Xc && A.Y == Yc && B.X == A.X && B.Y == A.Y) return Get_HFS_TmpZ(f, g, Xc, Yc, Zc, mX, mY, mZ, Prec);
    // The fallback is fixed at Rdeg = -3 and still gated by ParAtom, so off-axis pairs not both on
    // that atom give 0.
    return Get_RL_Multipole(f, g, mX, mY, mZ, -3, ParAtom);
  });
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::Calc_RL_SuperMultipole(const TBasis& ABasis1,
                                                                                const TBasis& ABasis2, double Alpha,
                                                                                int mX, int mY, int mZ, int Rdeg) {
  // The unit factor for the extra s function scales every element once, after normalisation.
  return PairMatrix(ABasis1, ABasis2, GaussianUnitFactor(Alpha), [&](const TBasisFunction& f, const TBasisFunction& g) {
    return GetSuperMultipole(f, g, Alpha, mX, mY, mZ, Rdeg);
  });
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::Calc_RL_SuperMultipoleTmpZ(const TBasis& ABasis1,
                                                                                    const TBasis& ABasis2, double Xc,
                                                                                    double Yc, double Zc, double Alpha,
                                                                                    int aa, int bb, int cc, int Prec) {
  // Same factor as Calc_RL_SuperMultipole, but the element has no atom gate.
  return PairMatrix(ABasis1, ABasis2, GaussianUnitFactor(Alpha), [&](const TBasisFunction& f, const TBasisFunction& g) {
    return GetSuperMultipole_TmpZ(f, g, Xc, Yc, Zc, Alpha, aa, bb, cc, Prec);
  });
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::Calc_ThreeOverlap(const TBasis& ABasis1,
                                                                           const TBasis& ABasis2, double Alpha,
                                                                           double X, double Y, double Z) {
  // Uses the same (Alpha/pi)^(3/2) scale, so the third Gaussian counts as normalised to unit
  // integral.
  return PairMatrix(ABasis1, ABasis2, GaussianUnitFactor(Alpha), [&](const TBasisFunction& f, const TBasisFunction& g) {
    return CalcThreeOverlapInt(f, g, Alpha, X, Y, Z);
  });
}

std::unique_ptr<TOneElectronIntegrals> TBasisCalculator::Calc_ThreeOverlapZ(const TBasis& ABasis1,
                                                                            const TBasis& ABasis2, double Alpha,
                                                                            double X, double Y, double Z) {
  // For Alpha = pi this is 8 pi^2, since the unit factor is then 1.
  const double factor = 8 * std::numbers::pi * Alpha * GaussianUnitFactor(Alpha);
  return PairMatrix(ABasis1, ABasis2, factor, [&](const TBasisFunction& f, const TBasisFunction& g) {
    return CalcThreeOverlapZInt(f, g, Alpha, X, Y, Z);
  });
}

}  // namespace zt
