// Inversion, the overlap matrix recovered from MO coefficients, S^-1/2, eigenproblems, singular
// value decompositions and linear solves of the square matrix TQMatrix.
//
// Three engines serve them: the dense matrix kit (inverse, pseudo-inverse, SVD1), the
// linear-algebra dependency or, when the optional BLAS library carries LAPACK, LAPACK itself
// (Eigen1Symm, the symmetric eigenproblem of GetSm12, SVD), and the index-ranged arrays with
// their LU solver and QL eigensolver (SolveLinear, EigenSymmetric).
//
// Eigenvectors and singular vectors come back as matrices whose column k is vector k; values as
// TOneDList, value k belonging to column k.  Everything returned belongs to the caller; the
// output arguments are always assigned, also when the result reports a failure.  The matrix
// itself is never changed apart from its LinearDep flag.
#pragma once

#include <memory>

#include "core/numlists.h"
#include "core/records.h"
#include "numerics/onedlist.h"
#include "numerics/qmatrix.h"

namespace zt {

// The three lines shown when an inversion finds a matrix of MO coefficients singular.
extern const char* const kLinearDependenceMessage;

// M^-1, or nullptr when M is singular: LinearDep is then set and, with showErrMessage, the
// linear-dependence message is shown.  Once LinearDep is set, nullptr at once.
std::unique_ptr<TQMatrix> GetInverted(TQMatrix& m, bool showErrMessage);
// The Moore-Penrose pseudo-inverse by the kit's SVD; the same LinearDep rules.
std::unique_ptr<TQMatrix> GetPseudoInverted(TQMatrix& m, bool showErrMessage);
// For M holding one orbital per row over normalised basis functions: the overlap matrix
// S = M^-1 (M^-1)^T with a unit diagonal, or nullptr (LinearDep set, no message) when M is
// singular.  Reports progress; cannot be cancelled.  From kOverlapLapackFrom functions on, and
// when the BLAS library carries LAPACK, the inverse and the product go through LAPACK and BLAS
// (results within rounding of the extended-precision path, about 1e-13 for sound bases).
inline constexpr int kOverlapLapackFrom = 128;
std::unique_ptr<TQMatrix> GetOverlapMatrix(TQMatrix& m);
// C * M * C^-1; nullptr when C is singular (C's LinearDep is then set) or smaller than M.  A C
// larger than M takes part with its columns below M's size only: (i, j) = sum over k, l < Size
// of C(i, k) M(k, l) C^-1(l, j).
std::unique_ptr<TQMatrix> GetEqivalentTransformed(const TQMatrix& m, TQMatrix& c);
// S^-1/2 from the eigen-decomposition of S; nullptr when S is null or the transform fails.
std::unique_ptr<TQMatrix> GetSm12(const TQMatrix* s);

// x with M x = b (the first Size values of b) by LU decomposition with partial pivoting.
// Raises ENonSquareMatrix, ELimMismatch (b shorter than Size) or ESingularMatrix, each with
// "In DecompSolve".
std::unique_ptr<TDoubleList> SolveLinear(const TQMatrix& m, const TRealArray& b);
// The same; an empty array on any failure.
TRealArray SolveLinear2(const TQMatrix& m, const TRealArray& b);

// General real M: right eigenvectors; values are the real parts, or the imaginary parts with
// returnComplexValues; the dependency's order.  The dependency's success flag.
bool Eigen1(const TQMatrix& m, std::unique_ptr<TQMatrix>& eigenVectors, std::unique_ptr<TOneDList>& eigenValues,
            bool returnComplexValues);
// Symmetric M (upper triangle read): ascending values.
bool Eigen1Symm(const TQMatrix& m, std::unique_ptr<TQMatrix>& eigenVectors, std::unique_ptr<TOneDList>& eigenValues);
// The metric s plays no part: exactly Eigen1 of M.  No caller solves M x = l S x with it.
bool EigenGeneralized(const TQMatrix& m, std::unique_ptr<TQMatrix>& eigenVectors,
                      std::unique_ptr<TOneDList>& eigenValues, const TQMatrix* s, bool returnComplexValues);
// Symmetric M (lower triangle read) by Householder reduction and QL: values descending.
// Always true; ERangeError ("No convergion after 999 iterations") when QL does not converge.
bool EigenSymmetric(const TQMatrix& m, std::unique_ptr<TQMatrix>& eigenVectors,
                    std::unique_ptr<TOneDList>& eigenValues, bool returnComplexValues);
// M = U diag(W) V^T with W descending; the columns of V are the right singular vectors.
bool SVD(const TQMatrix& m, std::unique_ptr<TQMatrix>& u, std::unique_ptr<TQMatrix>& v,
         std::unique_ptr<TOneDList>& w);
// The same decomposition by the dense kit; values unsorted; true when it converged.
bool SVD1(const TQMatrix& m, std::unique_ptr<TQMatrix>& u, std::unique_ptr<TQMatrix>& v,
          std::unique_ptr<TOneDList>& w);

}  // namespace zt
