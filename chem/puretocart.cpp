#include "chem/puretocart.h"

#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "chem/aocodes.h"
#include "chem/shells.h"
#include "core/errors.h"

namespace zt {

namespace {

using TPowers = std::tuple<int, int, int>;
using TPolynomial = std::map<TPowers, long double>;  // monomial x^a y^b z^c -> coefficient

long double Binomial(int n, int k) {
  if (k < 0 || k > n) return 0;
  long double r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

// The real solid harmonic S(l, m) without the Condon-Shortley phase, unnormalised:
//   sum over t = 0..[(l-|m|)/2], u = 0..t, v = vm, vm+1, .. [|m|/2 - vm] + vm of
//   (-1)^(t+v-vm) 4^-t C(l,t) C(l-t,|m|+t) C(t,u) C(|m|,2v) x^(2t+|m|-2(u+v)) y^(2(u+v)) z^(l-2t-|m|)
// with vm = 0 for m >= 0 and 1/2 for m < 0.  Here w = v - vm runs over integers and 2v = 2w + 2vm.
TPolynomial SolidHarmonic(int l, int m) {
  TPolynomial p;
  const int am = m < 0 ? -m : m;
  const int twoVm = m < 0 ? 1 : 0;
  const int wMax = m < 0 ? (am - 1) / 2 : am / 2;
  for (int t = 0; t <= (l - am) / 2; ++t)
    for (int u = 0; u <= t; ++u)
      for (int w = 0; w <= wMax; ++w) {
        const int twoV = 2 * w + twoVm;
        const long double sign = (t + w) % 2 == 0 ? 1.0L : -1.0L;
        const long double c = sign * std::pow(4.0L, -t) * Binomial(l, t) * Binomial(l - t, am + t) *
                              Binomial(t, u) * Binomial(am, twoV);
        if (c == 0) continue;
        const int py = 2 * u + twoV;
        const int px = 2 * t + am - 2 * u - twoV;
        const int pz = l - 2 * t - am;
        p[{px, py, pz}] += c;
      }
  return p;
}

TPolynomial Multiply(const TPolynomial& a, const TPolynomial& b) {
  TPolynomial r;
  for (const auto& [pa, ca] : a)
    for (const auto& [pb, cb] : b)
      r[{std::get<0>(pa) + std::get<0>(pb), std::get<1>(pa) + std::get<1>(pb), std::get<2>(pa) + std::get<2>(pb)}] += ca * cb;
  return r;
}

// (2a-1)!! (2b-1)!! (2c-1)!! of x^a y^b z^c.
long double PowerFactor(const TPowers& p) {
  return OddDoubleFactorialL(2 * std::get<0>(p) - 1) * OddDoubleFactorialL(2 * std::get<1>(p) - 1) *
         OddDoubleFactorialL(2 * std::get<2>(p) - 1);
}

// Overlap of two individually normalised cartesians of one exponent.
long double CartMetric(const TPowers& a, const TPowers& b) {
  const TPowers s = {std::get<0>(a) + std::get<0>(b), std::get<1>(a) + std::get<1>(b), std::get<2>(a) + std::get<2>(b)};
  if (std::get<0>(s) % 2 || std::get<1>(s) % 2 || std::get<2>(s) % 2) return 0;
  const long double num = OddDoubleFactorialL(std::get<0>(s) - 1) * OddDoubleFactorialL(std::get<1>(s) - 1) *
                          OddDoubleFactorialL(std::get<2>(s) - 1);
  return num / std::sqrt(PowerFactor(a) * PowerFactor(b));
}

struct TPair {
  TShellTransform T, U;
};

TPair Build(int L) {
  // cartesian rows in the default (z-first) order
  std::vector<TPowers> cart;
  for (int lx = 0; lx <= L; ++lx)
    for (int ly = 0; ly <= L - lx; ++ly) cart.emplace_back(lx, ly, L - lx - ly);
  const int n = static_cast<int>(cart.size());

  // columns: (l, m) of the pure functions, then of the contaminants, each block m-paired
  std::vector<std::pair<int, int>> cols;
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

  const TPolynomial r2 = {{{2, 0, 0}, 1.0L}, {{0, 2, 0}, 1.0L}, {{0, 0, 2}, 1.0L}};
  std::vector<long double> T(static_cast<size_t>(n) * n, 0.0L);
  for (int k = 0; k < n; ++k) {
    const auto [l, m] = cols[k];
    TPolynomial p = SolidHarmonic(l, m);
    for (int e = l; e < L; e += 2) p = Multiply(p, r2);
    // monomial coefficient -> coefficient on the normalised cartesian
    std::vector<long double> c(n, 0.0L);
    for (int j = 0; j < n; ++j) {
      auto it = p.find(cart[j]);
      if (it == p.end()) continue;
      c[j] = it->second / std::sqrt(OddDoubleFactorialL(2 * L - 1) / PowerFactor(cart[j]));
    }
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
      for (int i = 0; i < n; ++i) s += T[static_cast<size_t>(i) * n + k] * G[static_cast<size_t>(i) * n + j];
      r.U.a[static_cast<size_t>(k) * n + j] = static_cast<double>(s);
    }
  return r;
}

const std::array<TPair, kMaxTransformL + 1>& Pairs() {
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
    const int nIn = SPDel ? 2 * L + 1 : nCart;  // equal for L 0 and 1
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
  const int n = IsPure ? 2 * L + 1 : (L + 1) * (L + 2) / 2;
  return L == -1 || n <= 0 ? 1 : n;
}

int GetShellSizeByKind(int L, int Kind) {
  if (L == -1 || (Kind != kShellKindCart && Kind != kShellKindPure)) return 1;
  const int n = Kind == kShellKindCart ? (L + 1) * (L + 2) / 2 : 2 * L + 1;
  return n > 0 ? n : 1;  // never a shell of no items: the cutting loop must advance
}

}  // namespace zt
