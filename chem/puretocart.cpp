/*
 * Builds, once for each L up to kMaxTransformL, the matrix T taking pure-and-contaminant
 * coefficients to normalised-cartesian coefficients, and its inverse U = T' G. The coefficient
 * routines then apply these matrices shell by shell. Build expands each ExactShellHarmonic over
 * the cartesians and normalises it in the cartesian overlap metric G, working in long double and
 * storing doubles. Pairs keeps all L in a static built on first use, and the public getters check
 * L before indexing it.
 */
#include "chem/puretocart.h"

#include <array>
#include <cmath>

#include "chem/aocodes.h"
#include "chem/shells.h"
#include "chem/solidharmonics.h"
#include "core/errors.h"

namespace zt {

namespace {

using TPowers = std::array<int, 3>;  // x^a y^b z^c

// (2a-1)!! (2b-1)!! (2c-1)!! of x^a y^b z^c.
long double PowerFactor(const TPowers& p) {
  return OddDoubleFactorialL(2 * p[0] - 1) * OddDoubleFactorialL(2 * p[1] - 1) * OddDoubleFactorialL(2 * p[2] - 1);
}

// Overlap of two individually normalised cartesians of one exponent.
long double CartMetric(const TPowers& a, const TPowers& b) {
  // Summed powers: any odd power gives an odd one-dimensional moment and zero overlap. Example:
  // x^2 with y^2 gives s = (2,2,0), num = 1 and PowerFactor(x^2) = 3, so 1/3; any cartesian with
  // itself gives 1.
  const TPowers s = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
  if (s[0] % 2 || s[1] % 2 || s[2] % 2) return 0;
  const long double num = OddDoubleFactorialL(s[0] - 1) * OddDoubleFactorialL(s[1] - 1) * OddDoubleFactorialL(s[2] - 1);
  return num / std::sqrt(PowerFactor(a) * PowerFactor(b));
}

struct TPair {
  TShellTransform T, U;
};

TPair Build(int L) {
  // cartesian rows in the default (z-first) order
  std::vector<TPowers> cart;
  // Rows run lx, then ly, in ascending order, with z taking the remaining power, so row 0 is z^L;
  // for L = 1 the order is z, y, x.
  for (int lx = 0; lx <= L; ++lx)
    for (int ly = 0; ly <= L - lx; ++ly) cart.push_back({lx, ly, L - lx - ly});
  const int n = static_cast<int>(cart.size());

  // columns: (l, m) of the pure functions, then of the contaminants, each block m-paired
  std::vector<std::pair<int, int>> cols;
  // For L = 2 the columns are (2,0), (2,1), (2,-1), (2,2), (2,-2), (0,0): six, matching the six
  // cartesians.
  for (int l = L; l >= 0; l -= 2) {
    cols.emplace_back(l, 0);
    for (int m = 1; m <= l; ++m) {
      cols.emplace_back(l, m);
      cols.emplace_back(l, -m);
    }
  }

  // G: the metric of the normalised cartesians
  std::vector<long double> G(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) G[static_cast<size_t>(i) * n + j] = CartMetric(cart[i], cart[j]);

  std::vector<long double> T(static_cast<size_t>(n) * n, 0.0L);
  for (int k = 0; k < n; ++k) {
    const auto [l, m] = cols[k];
    const TExactPoly p = ExactShellHarmonic(L, l, m);
    // monomial coefficient -> coefficient on the normalised cartesian
    std::vector<long double> c(n, 0.0L);
    for (int j = 0; j < n; ++j) {
      auto it = p.find(cart[j]);
      if (it == p.end()) continue;
      // Dividing by this factor makes c refer to normalised cartesians rather than bare monomials;
      // any factor common to the column cancels in the normalisation below.
      c[j] = it->second / std::sqrt(OddDoubleFactorialL(2 * L - 1) / PowerFactor(cart[j]));
    }
    // norm2 = c' G c; scaling by its inverse square root gives each column unit norm in the
    // metric.
    long double norm2 = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) norm2 += c[i] * G[static_cast<size_t>(i) * n + j] * c[j];
    const long double s = 1 / std::sqrt(norm2);
    for (int j = 0; j < n; ++j) T[static_cast<size_t>(j) * n + k] = c[j] * s;
  }

  // The columns are orthonormal in the metric G (functions of different (l, m) are orthogonal
  // over the sphere and share the radial factor), so T^-1 = T' G.
  TPair r;
  r.T.n = r.U.n = n;
  r.T.a.resize(static_cast<size_t>(n) * n);
  r.U.a.resize(static_cast<size_t>(n) * n);
  for (int i = 0; i < n * n; ++i) r.T.a[i] = static_cast<double>(T[i]);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      long double s = 0;
      // U(k, j) = sum over i of T(i, k) G(i, j), that is, T' G, accumulated in long double before
      // the cast.
      for (int i = 0; i < n; ++i) s += T[static_cast<size_t>(i) * n + k] * G[static_cast<size_t>(i) * n + j];
      r.U.a[static_cast<size_t>(k) * n + j] = static_cast<double>(s);
    }
  return r;
}

const std::array<TPair, kMaxTransformL + 1>& Pairs() {
  // The static local runs the lambda once, on the first call, for every L; later calls only return
  // the reference.
  static const std::array<TPair, kMaxTransformL + 1> pairs = [] {
    std::array<TPair, kMaxTransformL + 1> p;
    for (int L = 0; L <= kMaxTransformL; ++L) p[L] = Build(L);
    return p;
  }();
  return pairs;
}

void CheckL(int L) {
  if (L < 0 || L > kMaxTransformL)
    throw ERangeError("No pure/cartesian transformation for L = " + std::to_string(L));
}

}  // namespace

const TShellTransform& GetPureToCartMatrix(int L) {
  CheckL(L);
  return Pairs()[L].T;
}

const TShellTransform& GetCartToPureMatrix(int L) {
  CheckL(L);
  return Pairs()[L].U;
}

TRealArray PureToCartCoefs(const TRealArray& coefs, const TShells& shells, bool SPDel) {
  TRealArray out(static_cast<size_t>(shells.GetCartesianSize()), 0.0);
  size_t in = 0, o = 0;
  for (int s = 0; s < shells.Count(); ++s) {
    const int L = shells.Get(s)->L();
    if (L < 0) continue;
    const TShellTransform& T = GetPureToCartMatrix(L);
    const int nCart = T.n;
    // With SPDel only the first 2L+1 columns of T are used, so the contaminants count as zero; L =
    // 2, for example, reads 5 coefficients and writes 6.
    const int nIn = SPDel ? 2 * L + 1 : nCart;  // equal for L 0 and 1
    // The thrown value is the last index this shell would need.
    if (in + nIn > coefs.size()) throw EListError(static_cast<long long>(in + nIn - 1));
    for (int j = 0; j < nCart; ++j) {
      long double v = 0;
      for (int k = 0; k < nIn; ++k) v += static_cast<long double>(T(j, k)) * coefs[in + k];
      out[o + j] = static_cast<double>(v);
    }
    in += nIn;
    o += nCart;
  }
  return out;
}

TRealArray CartToPureCoefs(const TRealArray& coefs, const TShells& shells, bool SPDel) {
  // With SPDel the output has the pure size, and only the first 2L+1 rows of U are applied, so the
  // contaminant rows are dropped.
  TRealArray out(static_cast<size_t>(SPDel ? shells.GetPureSize() : shells.GetCartesianSize()), 0.0);
  size_t in = 0, o = 0;
  for (int s = 0; s < shells.Count(); ++s) {
    const int L = shells.Get(s)->L();
    if (L < 0) continue;
    const TShellTransform& U = GetCartToPureMatrix(L);
    const int nCart = U.n;
    const int nOut = SPDel ? 2 * L + 1 : nCart;
    if (in + nCart > coefs.size()) throw EListError(static_cast<long long>(in + nCart - 1));
    for (int k = 0; k < nOut; ++k) {
      long double v = 0;
      for (int j = 0; j < nCart; ++j) v += static_cast<long double>(U(k, j)) * coefs[in + j];
      out[o + k] = static_cast<double>(v);
    }
    in += nCart;
    o += nOut;
  }
  return out;
}

int GetShellSize(int L, bool IsPure) {
  // L = 2 gives 5 pure or 6 cartesian; L = -1 would give -1 or 0 and is mapped to 1.
  const int n = IsPure ? 2 * L + 1 : (L + 1) * (L + 2) / 2;
  return L == -1 || n <= 0 ? 1 : n;
}

int GetShellSizeByKind(int L, int Kind) {
  if (L == -1 || (Kind != kShellKindCart && Kind != kShellKindPure)) return 1;
  const int n = Kind == kShellKindCart ? (L + 1) * (L + 2) / 2 : 2 * L + 1;
  return n > 0 ? n : 1;  // never a shell of no items: the cutting loop must advance
}

}  // namespace zt
