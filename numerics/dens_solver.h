// Linear solve, inverse and pseudo-inverse of dense kit matrices, on top of the LU
// decomposition and the SVD.
#pragma once

#include <memory>

#include "numerics/dens_matrix.h"

namespace zt {

// With A holding an LU decomposition: solves L*y = b.
void ForwardSubstitution(const TSqDensMatrix& a, TDensVector& y, const TDensVector& b);
// Solves U*x = y in place (U has a unit diagonal).
void BackSubstitution(const TSqDensMatrix& a, TDensVector& x);
// Solves A*x = b.  With decompose the matrix is LU-decomposed in place first; otherwise A and
// vPerm must already hold a decomposition.  b is permuted in place by the call.
void SolveLinSystem(TSqDensMatrix& a, TDensVector& x, TDensVector& b, bool decompose, TDensVector& vPerm);
// Replaces A by its inverse (a new object).  On failure A still refers to the input object,
// now partly decomposed.
void GetInverse(std::unique_ptr<TSqDensMatrix>& a);
// Replaces A's content by its Moore-Penrose pseudo-inverse; returns the SVD's error code.
int GetPseudoInverse(TSqDensMatrix& a);

}  // namespace zt
