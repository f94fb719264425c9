// Pure <-> cartesian transformation of coefficient vectors, shell by shell, in the program's own
// AO order (ordering code 100, chem/shells.h), for L 0..8.
//
// Cartesian coefficients refer to individually normalised cartesian Gaussians, z^L first.  Pure
// coefficients refer to unit-normalised real solid harmonics without the Condon-Shortley phase,
// m = 0, +1, -1, ..., +L, -L, followed (when present) by the contaminants r^2 S(L-2, m),
// r^4 S(L-4, m), ... in the same m order.
//
// T(L) is the square matrix whose column k is the k-th pure-or-contaminant function expanded
// over the normalised cartesians; U(L) = T(L)^-1.  Both are computed once from the defining rule
// (the solid-harmonic polynomial, r^2 = x^2 + y^2 + z^2, and the overlap metric of normalised
// cartesians of one exponent).
#pragma once

#include <vector>

#include "chem/aostructure.h"
#include "core/records.h"

namespace zt {

constexpr int kMaxTransformL = 8;

// Row-major square matrix of one L: (L+1)(L+2)/2 rows and columns.
struct TShellTransform {
  int n = 0;
  std::vector<double> a;
  double operator()(int i, int j) const { return a[static_cast<size_t>(i) * n + j]; }
};

// T(L): row j = cartesian function (default order), column k = pure function then contaminants.
// L 0..8; raises ERangeError for other L.
const TShellTransform& GetPureToCartMatrix(int L);
// U(L) = T(L)^-1: row k = pure function then contaminants, column j = cartesian function.
const TShellTransform& GetCartToPureMatrix(int L);

// Coefficients over pure functions (2L+1 per shell when SPDel, (L+1)(L+2)/2 with the
// contaminants otherwise; L 0 and 1 always 1 and 3) to coefficients over cartesians.
// The input must have exactly the length that the shells and SPDel imply (EListError when it
// is too short).  Shells of L -1 are skipped.
TRealArray PureToCartCoefs(const TRealArray& coefs, const TShells& shells, bool SPDel);
// Coefficients over cartesians to pure functions; with SPDel the contaminant part is dropped.
TRealArray CartToPureCoefs(const TRealArray& coefs, const TShells& shells, bool SPDel);

// 2L+1 when IsPure, else (L+1)(L+2)/2; 1 when L is -1 or the formula gives 0 or less.
int GetShellSize(int L, bool IsPure);
// Kind 1 (cartesian) (L+1)(L+2)/2, kind 2 (pure) 2L+1; 1 for any other kind and for L -1.
int GetShellSizeByKind(int L, int Kind);

}  // namespace zt
