// Real solid harmonics as exact polynomials: the one construction behind the polynomials of the
// pure and lower-l AO codes (chem/polyints.h, basis/angular.h) and the pure/cartesian
// transformation (chem/puretocart.h).  Built in extended precision and rounded once by the
// callers, so all three agree to the last bit of a double.
#pragma once

#include <array>
#include <map>

namespace zt {

// x^a y^b z^c -> coefficient.  Ordered by (a, b, c), which for a homogeneous polynomial is the
// z-first cartesian order of a shell (lx outer, ly inner).
using TExactPoly = std::map<std::array<int, 3>, long double>;

TExactPoly MultiplyExactPolys(const TExactPoly& a, const TExactPoly& b);

// The real solid harmonic C_lm (m from -l to l) without the Condon-Shortley phase, scaled so that
// its mean square over a sphere equals that of x^l; empty for l < 0 or |m| > l.
TExactPoly ExactSolidHarmonic(int l, int m);

// The function (l, m) of a shell of L (L - l even and not negative):
// sqrt((2l+1)/(2L+1)) r^(L-l) C_lm, with the mean square of x^L; C_lm itself when l = L.
TExactPoly ExactShellHarmonic(int L, int l, int m);

}  // namespace zt
