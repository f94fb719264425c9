// Linear solve by LU decomposition with a condition estimate (DECOMP/SOLVE of Forsythe,
// Malcolm and Moler), the symmetric eigensolver (Householder tridiagonal reduction, then QL
// with implicit shifts) and quicksorts of index-ranged arrays.
#pragma once

#include "numerics/rangedarray.h"

namespace zt {

// Value of the condition estimate that marks an exactly singular matrix.
inline constexpr double SingularCond = 1.0e32;

// Solves A*x = b: A is overwritten by its LU factors, b by x.  The arrays are renumbered to
// start at 1 while the solver runs and get their lower bounds back afterwards (not when the
// matrix is singular).  ENonSquareMatrix, ELimMismatch, ESingularMatrix: "In DecompSolve".
void DecompSolve(TFArr2D& a, TFArr1D& b, double& cond);
// 1-based arrays.  pivots(k) (k < N) is the row exchanged with row k; pivots(N) is the sign
// of the permutation.
void LUDecomp(TFArr2D& a, double& cond, TIArr1D& pivots);
void LUSolve(const TFArr2D& a, TFArr1D& b, const TIArr1D& pivots);

// Eigenvalues of the symmetric A (lower triangle read) into d; with wantVectors the
// eigenvectors overwrite A, column k belonging to value k.  ERangeError on a non-square A
// ("Matrix is not square"), a mismatched d ("Lim Mismatch") or no convergence ("No convergion
// after %d iterations").
void EigenSym(TFArr2D& a, TFArr1D& d, bool sort, bool wantVectors, bool ascending, double tol, int maxIter);
void HouseholderTridiag(TFArr2D& a, TFArr1D& d, TFArr1D& e, double tol, bool wantVectors);
// iter is 0 on success and maxIter when some value did not converge.
void TridiagQL(TFArr1D& d, TFArr1D& e, TFArr2D& z, int maxIter, bool wantVectors, int& iter);
void SortEigen(TFArr1D& d, TFArr2D& z, bool wantVectors, bool ascending);
void SortFArr(TFArr1D& a, bool ascending);
// Every exchange of elements i and j also exchanges slices i and j of m.
void SortFArrWith(TFArr1D& a, TFArr2D& m, bool ascending, TSliceType slice);

}  // namespace zt
