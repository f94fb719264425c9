/*
 * Implements the overlap functions of overlap.h. The full-space matrices CalcOverlap and
 * CalcOverlapWith use the shell-integral engine with its own norms. Single elements, the norm
 * list, the one-centre matrix and the Rc family contract primitive kernels through
 * detail::Contract. The three Rc variants share SphereFamily, which differ only in the pair kernel
 * and in taking the absolute self-overlap. It computes every function's factor before filling the
 * rows. The Rec/Rect forms build the N1 × N2 block from the square result.
 */
#include "basis/overlap.h"

#include <algorithm>
#include <cmath>

#include "basis/basisshells.h"
#include "basis/contract.h"
#include "chem/primints.h"
#include "core/errors.h"
#include "core/progress.h"

namespace zt {

namespace {

using detail::Centre;
using detail::CentreOf;
using detail::Contract;

const TContractedGaussFunctionTerm& Prims(const TBasisFunction& f) { return *f.ContractedGaussFunctionTerm; }

// <phi|phi>_Rc: both functions taken on one centre, inside the sphere of radius Rc.
double SphereSelfOverlap(const TBasisFunction& phi, double Rc) {
  // Centres are ignored: both primitives are taken on one centre with the function's own code.
  return Contract(phi, phi, [&](double a, const Centre&, double b, const Centre&) {
    return CalcOneCenterOverlapRc(phi.m, phi.m, 0, a, b, Rc);
  });
}

// Builds a rows × cols matrix from the square one; the square matrix is released on return.
std::unique_ptr<TRecMatrix> ToRec(std::unique_ptr<TQMatrix> square, int rows, int cols) {
  return std::make_unique<TRecMatrix>(*square, rows, cols);
}

// OneCentre ignores centres. SameXY gives 0 unless both centres agree in x and y within 1e-12.
// Reexp uses ReexpFun.
enum class SphereKind { OneCentre, SameXY, Reexp };

std::unique_ptr<TQMatrix> SphereFamily(const TBasis& B1, const TBasis& B2, double Rc, bool OnlyNorm,
                                       bool NormFirstInSphere, bool NormSecondInSphere, SphereKind kind,
                                       bool absoluteSphereNorm) {
  const int n1 = B1.Size(), n2 = B2.Size();
  auto M = std::make_unique<TQMatrix>(std::max(n1, n2));
  // Each function's factor is 1/sqrt of its Rc self-overlap when inSphere is set, taking the
  // absolute value when absoluteSphereNorm is set. Otherwise it is 1/sqrt of the full-space
  // self-overlap.
  auto factors = [&](const TBasis& b, bool inSphere) {
    std::vector<double> f(static_cast<size_t>(b.Size()));
    for (int i = 0; i < b.Size(); ++i) {
      const TBasisFunction& phi = *b.Get(i);
      if (inSphere) {
        const double s = SphereSelfOverlap(phi, Rc);
        f[static_cast<size_t>(i)] = 1 / std::sqrt(absoluteSphereNorm ? std::fabs(s) : s);
      } else {
        f[static_cast<size_t>(i)] = 1 / std::sqrt(ContractedOverlap(phi, phi));
      }
    }
    return f;
  };
  const std::vector<double> f1 = factors(B1, NormFirstInSphere), f2 = factors(B2, NormSecondInSphere);
  for (int i = 0; i < n1; ++i) {
    // The progress result is ignored, so this loop runs to the end. Progress is i²/n1², e.g. 0.25
    // at i = n1/2.
    SetProgress(static_cast<double>(i) * i / (static_cast<double>(n1) * n1));  // cannot be cancelled
    const TBasisFunction& phi = *B1.Get(i);
    for (int j = 0; j < n2; ++j) {
      const TBasisFunction& psi = *B2.Get(j);
      const double fi = f1[static_cast<size_t>(i)], fj = f2[static_cast<size_t>(j)];
      // Dividing by the factors multiplies by the square roots of the self-overlaps. With fi = fj
      // = 0.5 the stored value is four times the full-space overlap.
      if (OnlyNorm) {
        (*M)(i, j) = ContractedOverlap(phi, psi) / (fi * fj);
        continue;
      }
      double v = 0;
      switch (kind) {
        case SphereKind::OneCentre:
          v = Contract(phi, psi, [&](double a, const Centre&, double b, const Centre&) {
            return CalcOneCenterOverlapRc(phi.m, psi.m, 0, a, b, Rc);
          });
          break;
        case SphereKind::SameXY:
          v = Contract(phi, psi, [&](double a, const Centre& A, double b, const Centre& B) {
            if (std::fabs(A.X - B.X) > 1e-12 || std::fabs(A.Y - B.Y) > 1e-12) return 0.0;
            return CalcPrimitiveOverlapRc(phi.m, psi.m, 0, a, A.X, A.Y, A.Z, b, B.X, B.Y, B.Z, Rc);
          });
          break;
        case SphereKind::Reexp:
          v = Contract(phi, psi, [&](double a, const Centre& A, double b, const Centre& B) {
            return ReexpFun(phi.m, psi.m, 0, a, A.X, A.Y, A.Z, b, B.X, B.Y, B.Z, Rc);
          });
          break;
      }
      (*M)(i, j) = v * fi * fj;
    }
  }
  return M;
}

}  // namespace

double ContractedOverlap(const TBasisFunction& phi, const TBasisFunction& psi) {
  return Contract(phi, psi, [&](double a, const Centre& A, double b, const Centre& B) {
    return CalcPrimitiveOverlap(phi.m, psi.m, a, A.X, A.Y, A.Z, b, B.X, B.Y, B.Z);
  });
}

TDoubleArray CalcNormList(const TBasis& ABasis) {
  TDoubleArray r(static_cast<size_t>(ABasis.Size()));
  // Each entry comes from NormFromSelfOverlap applied to the function's contracted self-overlap.
  for (int i = 0; i < ABasis.Size(); ++i) r[static_cast<size_t>(i)] = NormFromSelfOverlap(ContractedOverlap(*ABasis.Get(i), *ABasis.Get(i)));
  return r;
}

std::unique_ptr<TQMatrix> CalcOverlap(const TBasis& ABasis) {
  const int n = ABasis.Size();
  auto M = std::make_unique<TQMatrix>(n);
  // Built once and used as both sides, with the symmetric flag set.
  const TShellIntegrals e = MakeShellIntegrals(ABasis);
  const std::vector<double> norm = EngineNorms(e);
  // A cancel raises out of here; the matrix is freed with the unique_ptr.
  FillIntegralMatrix(
      e, e, TOneElectronOperator::MakeOverlap(), true, norm, norm, 1.0, *M,
      [n](int j) {
        // The exception leaves FillIntegralMatrix and this function; M is freed by unwinding.
        if (!SetProgress(static_cast<double>(j) * j / (static_cast<double>(n) * n))) throw EInterrupted();
      },
      nullptr);
  return M;
}

std::unique_ptr<TQMatrix> CalcOverlapWith(const TBasis& ABasis, const TBasis& AOtherBasis) {
  const int n1 = ABasis.Size(), n2 = AOtherBasis.Size();
  try {
    auto M = std::make_unique<TQMatrix>(std::max(n1, n2));
    const TShellIntegrals e1 = MakeShellIntegrals(ABasis), e2 = MakeShellIntegrals(AOtherBasis);
    const std::vector<double> norm1 = EngineNorms(e1), norm2 = EngineNorms(e2);
    FillIntegralMatrix(
        e1, e2, TOneElectronOperator::MakeOverlap(), false, norm1, norm2, 1.0, *M,
        [n1](int k) {
          if (!SetProgress(static_cast<double>(k) / n1)) throw EInterrupted();
        },
        nullptr);
    // Unlike CalcOverlap, any failure other than a cancel becomes nullptr.
    return M;
  } catch (const EInterrupted&) {
    throw;
  } catch (...) {
    return nullptr;
  }
}

double CalcOverlapInt(const TBasis& ABasis, int I, int J, const TDoubleArray& NormList) {
  // Uses the primitive kernels, not the shell engine, so NormList should come from CalcNormList
  // for consistent values.
  return ContractedOverlap(*ABasis.Get(I), *ABasis.Get(J)) * NormList[static_cast<size_t>(I)] *
         NormList[static_cast<size_t>(J)];
}

double CalcSuperOverlapInt(const TBasis& ABasis, int A, int B, int C, int D, const TDoubleArray& NormList) {
  const TBasisFunction* f[4] = {ABasis.Get(A), ABasis.Get(B), ABasis.Get(C), ABasis.Get(D)};
  Centre c[4];
  for (int k = 0; k < 4; ++k) c[k] = CentreOf(*f[k]);
  const auto &p0 = Prims(*f[0]), &p1 = Prims(*f[1]), &p2 = Prims(*f[2]), &p3 = Prims(*f[3]);
  double s = 0.0;
  // The cost is the product of the four primitive counts.
  for (int a = 0; a < p0.Count(); ++a)
    for (int b = 0; b < p1.Count(); ++b)
      for (int cc = 0; cc < p2.Count(); ++cc)
        for (int d = 0; d < p3.Count(); ++d) {
          const auto *qa = p0.Get(a), *qb = p1.Get(b), *qc = p2.Get(cc), *qd = p3.Get(d);
          s += qa->ContractedFactor * qb->ContractedFactor * qc->ContractedFactor * qd->ContractedFactor *
               CalcPrimitiveSuperOverlap(f[0]->m, f[1]->m, f[2]->m, f[3]->m, qa->Alpha, qb->Alpha, qc->Alpha,
                                         qd->Alpha, c[0].X, c[0].Y, c[0].Z, c[1].X, c[1].Y, c[1].Z, c[2].X, c[2].Y,
                                         c[2].Z, c[3].X, c[3].Y, c[3].Z);
        }
  return s * NormList[static_cast<size_t>(A)] * NormList[static_cast<size_t>(B)] * NormList[static_cast<size_t>(C)] *
         NormList[static_cast<size_t>(D)];
}

std::unique_ptr<TQMatrix> CalcOverlapOneCenterSpher(const TBasis& ABasis) {
  const int n = ABasis.Size();
  auto M = std::make_unique<TQMatrix>(n);
  const TDoubleArray norm = CalcNormList(ABasis);
  for (int j = 0; j < n; ++j) {
    if (!SetProgress(static_cast<double>(j) * j / (static_cast<double>(n) * n))) throw EInterrupted();
    // Computes only k ≤ j and mirrors, so each pair is computed once. Pairs with different codes
    // stay as constructed, and centres are not compared.
    for (int k = 0; k <= j; ++k) {
      if (ABasis.Get(j)->m != ABasis.Get(k)->m) continue;
      const double s = ContractedOverlap(*ABasis.Get(j), *ABasis.Get(k)) * norm[static_cast<size_t>(j)] *
                       norm[static_cast<size_t>(k)];
      (*M)(j, k) = s;
      (*M)(k, j) = s;
    }
  }
  return M;
}

std::unique_ptr<TQMatrix> CalcNormMatrixRc(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                           bool IsRcOnlyForSecond) {
  const int n1 = ABasis.Size(), n2 = AOtherBasis.Size();
  try {
    auto M = std::make_unique<TQMatrix>(std::max(n1, n2));
    std::vector<double> a(static_cast<size_t>(n1)), b(static_cast<size_t>(n2));
    for (int j = 0; j < n1; ++j) {
      const TBasisFunction& phi = *ABasis.Get(j);
      const double s = ContractedOverlap(phi, phi);
      // With IsRcOnlyForSecond, a is the plain norm factor; otherwise it is the ratio of full to
      // sphere norms, as for b. For example, a = 2 and b = 0.5 give 1.
      a[static_cast<size_t>(j)] = IsRcOnlyForSecond ? 1 / std::sqrt(s) : std::sqrt(s) / std::sqrt(SphereSelfOverlap(phi, Rc));
    }
    for (int k = 0; k < n2; ++k) {
      const TBasisFunction& psi = *AOtherBasis.Get(k);
      b[static_cast<size_t>(k)] = std::sqrt(ContractedOverlap(psi, psi)) / std::sqrt(SphereSelfOverlap(psi, Rc));
    }
    for (int j = 0; j < n1; ++j) {
      // EInterrupted is caught below like any other failure, so a cancel also yields nullptr.
      if (!SetProgress(static_cast<double>(j) * j / (static_cast<double>(n1) * n1))) throw EInterrupted();
      for (int k = 0; k < n2; ++k) (*M)(j, k) = 1 / (a[static_cast<size_t>(j)] * b[static_cast<size_t>(k)]);
    }
    return M;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<TQMatrix> CalcOverlapWithRc(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc, bool OnlyNorm,
                                            bool NormFirstInSphere, bool NormSecondInSphere) {
  return SphereFamily(ABasis, AOtherBasis, Rc, OnlyNorm, NormFirstInSphere, NormSecondInSphere, SphereKind::OneCentre,
                      false);
}

std::unique_ptr<TRecMatrix> CalcOverlapWithRcRec(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                                 bool OnlyNorm, bool NormFirstInSphere, bool NormSecondInSphere) {
  return ToRec(CalcOverlapWithRc(ABasis, AOtherBasis, Rc, OnlyNorm, NormFirstInSphere, NormSecondInSphere),
               ABasis.Size(), AOtherBasis.Size());
}

std::unique_ptr<TQMatrix> CalcOverlapWithRcTmp(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                               bool OnlyNorm, bool NormFirstInSphere, bool NormSecondInSphere,
                                               int Prec) {
  // Prec is not used. This form and the Reexp form take the absolute sphere self-overlap, while
  // CalcOverlapWithRc does not.
  return SphereFamily(ABasis, AOtherBasis, Rc, OnlyNorm, NormFirstInSphere, NormSecondInSphere, SphereKind::SameXY,
                      true);
}

std::unique_ptr<TRecMatrix> CalcOverlapWithRcTmpRect(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                                     bool OnlyNorm, bool NormFirstInSphere, bool NormSecondInSphere,
                                                     int Prec) {
  return ToRec(CalcOverlapWithRcTmp(ABasis, AOtherBasis, Rc, OnlyNorm, NormFirstInSphere, NormSecondInSphere, Prec),
               ABasis.Size(), AOtherBasis.Size());
}

std::unique_ptr<TQMatrix> CalcOverlapWithRcOneCentReexpDLL(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                                           bool OnlyNorm, bool NormFirstInSphere,
                                                           bool NormSecondInSphere, int Prec) {
  return SphereFamily(ABasis, AOtherBasis, Rc, OnlyNorm, NormFirstInSphere, NormSecondInSphere, SphereKind::Reexp,
                      true);
}

std::unique_ptr<TRecMatrix> CalcOverlapWithRcDLLRect(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                                     bool OnlyNorm, bool NormFirstInSphere, bool NormSecondInSphere,
                                                     int Prec) {
  return ToRec(
      CalcOverlapWithRcOneCentReexpDLL(ABasis, AOtherBasis, Rc, OnlyNorm, NormFirstInSphere, NormSecondInSphere, Prec),
      ABasis.Size(), AOtherBasis.Size());
}

}  // namespace zt
