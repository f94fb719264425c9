#include "chem/shellints.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "chem/aocodes.h"
#include "chem/polyints.h"

namespace zt {

namespace {

// Primitive pairs whose Gaussian prefactor exp(-mu R^2) is below e^-50 (2e-22) contribute
// nothing that a double can show next to the rest of the integral.
constexpr double kMaxExponent = 50.0;

int CartCount(int L) { return (L + 1) * (L + 2) / 2; }
int ZFirstIndex(int L, int lx, int ly) { return lx * (L + 1) - lx * (lx - 1) / 2 + ly; }

// Cartesian powers of a degree-L shell in z-first order.
struct CartList {
  std::vector<std::array<int, 3>> p;
};
const CartList& Carts(int L) {
  static const std::vector<CartList> lists = [] {
    std::vector<CartList> v(kMaxAOL + 1);
    for (int L = 0; L <= kMaxAOL; ++L)
      for (int lx = 0; lx <= L; ++lx)
        for (int ly = 0; ly <= L - lx; ++ly) v[static_cast<size_t>(L)].p.push_back({lx, ly, L - lx - ly});
    return v;
  }();
  return lists[static_cast<size_t>(L)];
}

// One term of an operator: coef * prod over the three axes of (x - O)^k d^d/dx^d (the
// derivative acting on the ket).
struct OpTerm {
  double coef;
  int k[3];
  int d[3];
};

std::vector<OpTerm> OperatorTerms(const TOneElectronOperator& op) {
  using K = TOneElectronOperator;
  switch (op.Kind) {
    case K::Overlap:
      return {{1, {0, 0, 0}, {0, 0, 0}}};
    case K::Multipole:
      return {{1, {op.mX, op.mY, op.mZ}, {0, 0, 0}}};
    case K::Lx:  // y' dz - z' dy
      return {{1, {0, 1, 0}, {0, 0, 1}}, {-1, {0, 0, 1}, {0, 1, 0}}};
    case K::Ly:  // z' dx - x' dz
      return {{1, {0, 0, 1}, {1, 0, 0}}, {-1, {1, 0, 0}, {0, 0, 1}}};
    case K::Lz:  // x' dy - y' dx
      return {{1, {1, 0, 0}, {0, 1, 0}}, {-1, {0, 1, 0}, {1, 0, 0}}};
    case K::Laplace:
      return {{1, {0, 0, 0}, {2, 0, 0}}, {1, {0, 0, 0}, {0, 2, 0}}, {1, {0, 0, 0}, {0, 0, 2}}};
    case K::L2:
      return {{-1, {0, 2, 0}, {2, 0, 0}}, {-1, {0, 0, 2}, {2, 0, 0}}, {-1, {2, 0, 0}, {0, 2, 0}},
              {-1, {0, 0, 2}, {0, 2, 0}}, {-1, {2, 0, 0}, {0, 0, 2}}, {-1, {0, 2, 0}, {0, 0, 2}},
              {2, {1, 1, 0}, {1, 1, 0}},  {2, {1, 0, 1}, {1, 0, 1}},  {2, {0, 1, 1}, {0, 1, 1}},
              {2, {1, 0, 0}, {1, 0, 0}},  {2, {0, 1, 0}, {0, 1, 0}},  {2, {0, 0, 1}, {0, 0, 1}}};
  }
  return {};
}

double Binomial(int n, int k) {
  double r = 1.0;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

// Everything that depends only on the operator and the two angular momenta.
struct Plan {
  std::vector<OpTerm> terms;
  // Per axis: the distinct (k, d) factors and, per term, the index of its factor.
  std::array<std::vector<std::array<int, 2>>, 3> kinds;
  std::vector<std::array<int, 3>> termKind;
  std::array<int, 3> bmax{};  // highest ket power needed in the overlap table
};

Plan MakePlan(const TOneElectronOperator& op, int Lb) {
  Plan plan;
  plan.terms = OperatorTerms(op);
  for (const OpTerm& t : plan.terms) {
    std::array<int, 3> idx{};
    for (int ax = 0; ax < 3; ++ax) {
      auto& ks = plan.kinds[static_cast<size_t>(ax)];
      const std::array<int, 2> kd = {t.k[ax], t.d[ax]};
      auto it = std::find(ks.begin(), ks.end(), kd);
      if (it == ks.end()) {
        ks.push_back(kd);
        it = ks.end() - 1;
      }
      idx[static_cast<size_t>(ax)] = static_cast<int>(it - ks.begin());
      plan.bmax[static_cast<size_t>(ax)] = std::max(plan.bmax[static_cast<size_t>(ax)], Lb + t.k[ax] + t.d[ax]);
    }
    plan.termKind.push_back(idx);
  }
  return plan;
}

// The plan of an operator for a ket of angular momentum Lb, kept between calls (the builders
// call ShellPair with one operator many times).
const Plan& GetPlan(const TOneElectronOperator& op, int Lb) {
  thread_local TOneElectronOperator cachedOp;
  thread_local std::vector<std::unique_ptr<Plan>> plans;
  thread_local bool valid = false;
  const bool same = valid && op.Kind == cachedOp.Kind && op.mX == cachedOp.mX && op.mY == cachedOp.mY &&
                    op.mZ == cachedOp.mZ;
  if (!same) {
    plans.clear();
    cachedOp = op;
    valid = true;
  }
  if (static_cast<size_t>(Lb) >= plans.size()) plans.resize(static_cast<size_t>(Lb) + 1);
  auto& slot = plans[static_cast<size_t>(Lb)];
  if (!slot) slot = std::make_unique<Plan>(MakePlan(op, Lb));
  return *slot;
}

struct Scratch {
  std::vector<double> S[3];  // per axis: (La+1) x (bmax+1) overlap table
  std::vector<double> F[3];  // per axis: kinds x (La+1) x (Lb+1)
  std::vector<double> acc;   // contractions A x contractions B x ncartA x ncartB
  std::vector<double> prim;  // ncartA x ncartB of one primitive pair
  std::vector<double> tmp;
  // Per axis and kind: the weights C(k,t) (B-O)^(k-t) of the binomial shift of (x-O)^k.
  std::vector<std::vector<std::vector<double>>> w;
};

}  // namespace

TShellIntegrals::TShellIntegrals(std::vector<TGaussFunctionData> functions) : functions_(std::move(functions)) {
  const int n = FunctionCount();
  int i = 0;
  while (i < n) {
    const TGaussFunctionData& f0 = functions_[static_cast<size_t>(i)];
    Shell sh;
    sh.first = i;
    sh.X = f0.X;
    sh.Y = f0.Y;
    sh.Z = f0.Z;
    sh.alphas = f0.Alphas;
    sh.L = GetLOfAO(f0.Code);
    const bool hasPoly = sh.L >= 0 && GetAOPoly(f0.Code).Count() > 0;
    if (!hasPoly) sh.L = 0;
    std::vector<double> factors;
    int j = i;
    for (; j < n; ++j) {
      const TGaussFunctionData& f = functions_[static_cast<size_t>(j)];
      if (j > i && (!hasPoly || f.X != sh.X || f.Y != sh.Y || f.Z != sh.Z || GetLOfAO(f.Code) != sh.L ||
                    GetAOPoly(f.Code).Count() == 0 || f.Alphas != sh.alphas || f.Coefs.size() != sh.alphas.size()))
        break;
      // The function's contraction: an existing one that its coefficients are proportional to,
      // or a new one.
      double fmax = 0;
      size_t kref = 0;
      for (size_t k = 0; k < f.Coefs.size(); ++k)
        if (std::fabs(f.Coefs[k]) > fmax) {
          fmax = std::fabs(f.Coefs[k]);
          kref = k;
        }
      int found = -1;
      double factor = 1.0;
      for (size_t c = 0; c < sh.contr.size() && found < 0 && fmax > 0; ++c) {
        const std::vector<double>& ref = sh.contr[c];
        if (ref.size() != f.Coefs.size() || ref[kref] == 0) continue;
        const double s = f.Coefs[kref] / ref[kref];
        bool proportional = true;
        for (size_t k = 0; k < ref.size() && proportional; ++k)
          proportional = std::fabs(f.Coefs[k] - s * ref[k]) <= 1e-13 * fmax;
        if (proportional) {
          found = static_cast<int>(c);
          factor = s;
        }
      }
      if (found < 0) {
        found = static_cast<int>(sh.contr.size());
        sh.contr.push_back(f.Coefs);
      }
      sh.fcontr.push_back(found);
      factors.push_back(factor);
    }
    sh.count = j - i;
    const int nc = CartCount(sh.L);
    sh.T.assign(static_cast<size_t>(nc * sh.count), 0.0);
    if (hasPoly) {
      for (int fi = 0; fi < sh.count; ++fi) {
        for (const TPItem& t : GetAOPoly(functions_[static_cast<size_t>(i + fi)].Code).Items()) {
          if (t.l + t.m + t.n != sh.L) continue;  // every code polynomial is homogeneous
          sh.T[static_cast<size_t>(ZFirstIndex(sh.L, t.l, t.m) * sh.count + fi)] += factors[static_cast<size_t>(fi)] * t.Coef;
        }
      }
    }
    sh.tStart.push_back(0);
    for (int fi = 0; fi < sh.count; ++fi) {
      for (int u = 0; u < nc; ++u) {
        const double t = sh.T[static_cast<size_t>(u * sh.count + fi)];
        if (t == 0) continue;
        sh.tCart.push_back(u);
        sh.tCoef.push_back(t);
      }
      sh.tStart.push_back(static_cast<int>(sh.tCart.size()));
    }
    shells_.push_back(std::move(sh));
    i = j;
  }
}

namespace {

// Leading dimension of the one-dimensional tables: ket powers up to kMaxAOL + 1.
constexpr int kLd = kMaxAOL + 2;

// For every cartesian pair (u, v) of a bra of degree La and a ket of degree Lb (z-first
// order, u major): the offsets of the pair's factor in the x, y and z tables.
struct CartPairs {
  std::vector<int> x, y, z;
};
const CartPairs& PairOffsets(int La, int Lb) {
  static const std::vector<CartPairs> table = [] {
    std::vector<CartPairs> t(static_cast<size_t>((kMaxAOL + 1) * (kMaxAOL + 1)));
    for (int la = 0; la <= kMaxAOL; ++la)
      for (int lb = 0; lb <= kMaxAOL; ++lb) {
        CartPairs& c = t[static_cast<size_t>(la * (kMaxAOL + 1) + lb)];
        for (const auto& pa : Carts(la).p)
          for (const auto& pb : Carts(lb).p) {
            c.x.push_back(pa[0] * kLd + pb[0]);
            c.y.push_back(pa[1] * kLd + pb[1]);
            c.z.push_back(pa[2] * kLd + pb[2]);
          }
      }
    return t;
  }();
  return table[static_cast<size_t>(La * (kMaxAOL + 1) + Lb)];
}

// One-dimensional overlap table S(ia, ib) = integral of (x-A)^ia (x-B)^ib exp(-p (x-P)^2)
// relative to its ib = ia = 0 value, for ia <= La and ib <= Lb (Obara-Saika recurrence).
inline void OverlapTable(double* S, int La, int Lb, double XPA, double XPB, double inv2p) {
  S[0] = 1.0;
  if (La > 0) S[kLd] = XPA;
  for (int ia = 2; ia <= La; ++ia) S[ia * kLd] = XPA * S[(ia - 1) * kLd] + (ia - 1) * inv2p * S[(ia - 2) * kLd];
  for (int ib = 1; ib <= Lb; ++ib) {
    const double bterm = (ib - 1) * inv2p;
    for (int ia = 0; ia <= La; ++ia) {
      double v = XPB * S[ia * kLd + ib - 1];
      if (ia > 0) v += ia * inv2p * S[(ia - 1) * kLd + ib - 1];
      if (ib > 1) v += bterm * S[ia * kLd + ib - 2];
      S[ia * kLd + ib] = v;
    }
  }
}

// The products of the axis factors of every cartesian pair, times w: the overlap into
// dst[0, ncc) and, with NC = 4, the x, y and z moments into the next three blocks (M holds the
// moment tables (x-O) of the three axes).  kAdd adds to dst instead of storing.
template <int NC, bool kAdd>
inline void CartesianPairs(double* dst, size_t ncc, double w, const int* ox, const int* oy, const int* oz,
                           const double (*S)[(kMaxAOL + 1) * kLd], const double (*M)[(kMaxAOL + 1) * kLd]) {
  const double *Sx = S[0], *Sy = S[1], *Sz = S[2];
  auto put = [](double& d, double v) {
    if constexpr (kAdd)
      d += v;
    else
      d = v;
  };
  if constexpr (NC == 4) {
    const double *Mx = M[0], *My = M[1], *Mz = M[2];
    double *d0 = dst, *d1 = dst + ncc, *d2 = dst + 2 * ncc, *d3 = dst + 3 * ncc;
    for (size_t c = 0; c < ncc; ++c) {
      const double sx = Sx[ox[c]], sy = Sy[oy[c]], sz = Sz[oz[c]];
      const double wyz = w * (sy * sz), wx = w * sx;
      put(d0[c], wyz * sx);
      put(d1[c], wyz * Mx[ox[c]]);
      put(d2[c], wx * (My[oy[c]] * sz));
      put(d3[c], wx * (sy * Mz[oz[c]]));
    }
  } else {
    for (size_t c = 0; c < ncc; ++c) put(dst[c], w * (Sy[oy[c]] * Sz[oz[c]]) * Sx[ox[c]]);
  }
}

}  // namespace

// Whether primitive i of A and primitive j of B take part in any contraction pair.
bool TShellIntegrals::AnyNonzero(const Shell& A, size_t i, const Shell& B, size_t j) {
  for (const auto& ca : A.contr)
    for (const auto& cb : B.contr)
      if (ca[i] * cb[j] != 0) return true;
  return false;
}

template <int NC>
void TShellIntegrals::MomentBlocks(const Shell& A, const Shell& B, const double* O, double* const* out) {
  static_assert(NC == 1 || NC == 4);
  constexpr bool kMoments = NC == 4;
  const int La = A.L, Lb = B.L;
  const int nca = CartCount(La), ncb = CartCount(Lb);
  const size_t ncc = static_cast<size_t>(nca) * static_cast<size_t>(ncb);
  const size_t KA = A.contr.size(), KB = B.contr.size();
  const size_t nk = KA * KB;
  const CartPairs& cp = PairOffsets(La, Lb);
  const int* ox = cp.x.data();
  const int* oy = cp.y.data();
  const int* oz = cp.z.data();

  // acc: per contraction pair, NC blocks of ncc cartesian integrals; prim: one primitive pair's
  // unweighted blocks when there is more than one contraction pair.
  thread_local std::vector<double> accBuf, primBuf;
  if (nk > 1) {
    accBuf.assign(nk * NC * ncc, 0.0);
    primBuf.resize(NC * ncc);
  } else if (accBuf.size() < NC * ncc) {
    accBuf.resize(NC * ncc);
  }
  double* acc = accBuf.data();
  bool fresh = true;  // nothing stored in acc yet (one contraction pair)

  const double Ac[3] = {A.X, A.Y, A.Z}, Bc[3] = {B.X, B.Y, B.Z};
  double BO[3] = {0, 0, 0};
  if (kMoments)
    for (int ax = 0; ax < 3; ++ax) BO[ax] = Bc[ax] - O[ax];
  double R2 = 0;
  for (int ax = 0; ax < 3; ++ax) R2 += (Ac[ax] - Bc[ax]) * (Ac[ax] - Bc[ax]);
  // With the moments the tables go one ket power higher: (x-O) = (x-B) + (B-O).
  const int LbTable = Lb + (kMoments ? 1 : 0);
  alignas(64) double S[3][(kMaxAOL + 1) * kLd];
  alignas(64) double M[3][(kMaxAOL + 1) * kLd];  // the moment tables, with NC = 4 only

  const size_t nA = A.alphas.size(), nB = B.alphas.size();
  for (size_t i = 0; i < nA; ++i) {
    const double a = A.alphas[i];
    for (size_t j = 0; j < nB; ++j) {
      const double b = B.alphas[j];
      const double p = a + b, mu = a * b / p;
      if (mu * R2 > kMaxExponent) continue;
      const double c1 = nk == 1 ? A.contr[0][i] * B.contr[0][j] : 0.0;
      if (nk == 1 ? c1 == 0 : !AnyNonzero(A, i, B, j)) continue;
      const double invp = 1 / p;
      const double base = std::exp(-mu * R2) * (std::numbers::pi * invp) * std::sqrt(std::numbers::pi * invp);
      const double inv2p = 0.5 * invp;
      for (int ax = 0; ax < 3; ++ax) {
        const double P = (a * Ac[ax] + b * Bc[ax]) * invp;
        double* Sa = S[ax];
        OverlapTable(Sa, La, LbTable, P - Ac[ax], P - Bc[ax], inv2p);
        if constexpr (kMoments) {
          double* Ma = M[ax];
          const double d = BO[ax];
          for (int ia = 0; ia <= La; ++ia)
            for (int ib = 0; ib <= Lb; ++ib) Ma[ia * kLd + ib] = Sa[ia * kLd + ib + 1] + d * Sa[ia * kLd + ib];
        }
      }
      // The cartesian pairs: into the one contraction pair's accumulators directly (the first
      // primitive pair stores, the others add), or into the primitive block that the
      // contraction pairs then take with their weights.
      if (nk == 1) {
        const double w = base * c1;
        if (fresh)
          CartesianPairs<NC, false>(acc, ncc, w, ox, oy, oz, S, M);
        else
          CartesianPairs<NC, true>(acc, ncc, w, ox, oy, oz, S, M);
        fresh = false;
      } else {
        CartesianPairs<NC, false>(primBuf.data(), ncc, 1.0, ox, oy, oz, S, M);
      }
      if (nk > 1)
        for (size_t kA = 0; kA < KA; ++kA)
          for (size_t kB = 0; kB < KB; ++kB) {
            const double wk = base * A.contr[kA][i] * B.contr[kB][j];
            if (wk == 0) continue;
            double* to = acc + (kA * KB + kB) * NC * ncc;
            const double* from = primBuf.data();
            for (size_t c = 0; c < NC * ncc; ++c) to[c] += wk * from[c];
          }
    }
  }
  if (nk == 1 && fresh) std::fill_n(acc, NC * ncc, 0.0);  // every primitive pair screened out
  // Functions: out[f][g] = sum over the nonzero Ta[u][f] and Tb[v][g] of Ta Tb acc[u][v].
  const int nfa = A.count, nfb = B.count;
  for (int f = 0; f < nfa; ++f) {
    const size_t kA = static_cast<size_t>(A.fcontr[static_cast<size_t>(f)]);
    const int fa0 = A.tStart[static_cast<size_t>(f)], fa1 = A.tStart[static_cast<size_t>(f) + 1];
    for (int g = 0; g < nfb; ++g) {
      const size_t kB = static_cast<size_t>(B.fcontr[static_cast<size_t>(g)]);
      const int gb0 = B.tStart[static_cast<size_t>(g)], gb1 = B.tStart[static_cast<size_t>(g) + 1];
      const double* blk = acc + (kA * KB + kB) * NC * ncc;
      double s[NC] = {};
      for (int ta = fa0; ta < fa1; ++ta) {
        const double* row = blk + static_cast<size_t>(A.tCart[static_cast<size_t>(ta)]) * static_cast<size_t>(ncb);
        double r[NC] = {};
        for (int tb = gb0; tb < gb1; ++tb) {
          const size_t v = static_cast<size_t>(B.tCart[static_cast<size_t>(tb)]);
          const double cb = B.tCoef[static_cast<size_t>(tb)];
          for (int c = 0; c < NC; ++c) r[c] += cb * row[c * ncc + v];
        }
        const double ca = A.tCoef[static_cast<size_t>(ta)];
        for (int c = 0; c < NC; ++c) s[c] += ca * r[c];
      }
      for (int c = 0; c < NC; ++c) out[c][f * nfb + g] = s[c];
    }
  }
}

void TShellIntegrals::ShellPairMoments(int sa, const TShellIntegrals& other, int sb, double Ox, double Oy, double Oz,
                                       double* const out[4]) const {
  const double O[3] = {Ox, Oy, Oz};
  MomentBlocks<4>(shells_[static_cast<size_t>(sa)], other.shells_[static_cast<size_t>(sb)], O, out);
}

void TShellIntegrals::ShellPair(int sa, const TShellIntegrals& other, int sb, const TOneElectronOperator& op,
                                double* out) const {
  const Shell& A = shells_[static_cast<size_t>(sa)];
  const Shell& B = other.shells_[static_cast<size_t>(sb)];
  if (op.Kind == TOneElectronOperator::Overlap ||
      (op.Kind == TOneElectronOperator::Multipole && op.mX == 0 && op.mY == 0 && op.mZ == 0)) {
    MomentBlocks<1>(A, B, nullptr, &out);
    return;
  }
  const int La = A.L, Lb = B.L;
  const int nca = CartCount(La), ncb = CartCount(Lb);
  const Plan& plan = GetPlan(op, Lb);
  thread_local Scratch sc;
  const size_t KA = A.contr.size(), KB = B.contr.size();
  const size_t ncc = static_cast<size_t>(nca * ncb);
  sc.acc.assign(KA * KB * ncc, 0.0);
  const bool oneContraction = KA == 1 && KB == 1;
  if (!oneContraction) sc.prim.resize(ncc);

  const double Ac[3] = {A.X, A.Y, A.Z}, Bc[3] = {B.X, B.Y, B.Z}, Oc[3] = {op.Ox, op.Oy, op.Oz};
  double R2 = 0;
  for (int ax = 0; ax < 3; ++ax) R2 += (Ac[ax] - Bc[ax]) * (Ac[ax] - Bc[ax]);
  const auto& ca = Carts(La).p;
  const auto& cb = Carts(Lb).p;
  const int na = La + 1, nb = Lb + 1;
  const size_t blk = static_cast<size_t>(na * nb);
  const bool single = plan.terms.size() == 1;

  // Binomial weights of the operator powers, fixed for the shell pair.
  sc.w.resize(3);
  for (int ax = 0; ax < 3; ++ax) {
    const auto& kinds = plan.kinds[static_cast<size_t>(ax)];
    auto& wa = sc.w[static_cast<size_t>(ax)];
    wa.resize(kinds.size());
    const double BO = Bc[ax] - Oc[ax];
    for (size_t kk = 0; kk < kinds.size(); ++kk) {
      const int k = kinds[kk][0];
      wa[kk].resize(static_cast<size_t>(k) + 1);
      for (int t = 0; t <= k; ++t) wa[kk][static_cast<size_t>(t)] = t == k ? 1.0 : Binomial(k, t) * std::pow(BO, k - t);
    }
    sc.S[ax].resize(static_cast<size_t>(na * (plan.bmax[static_cast<size_t>(ax)] + 1)));
    sc.F[ax].resize(kinds.size() * blk);
  }

  for (size_t i = 0; i < A.alphas.size(); ++i) {
    const double a = A.alphas[i];
    for (size_t j = 0; j < B.alphas.size(); ++j) {
      const double b = B.alphas[j];
      const double p = a + b, mu = a * b / p;
      if (mu * R2 > kMaxExponent) continue;
      double cmax = 0;
      for (size_t kA = 0; kA < KA; ++kA)
        for (size_t kB = 0; kB < KB; ++kB) cmax = std::max(cmax, std::fabs(A.contr[kA][i] * B.contr[kB][j]));
      if (cmax == 0) continue;
      // The whole Gaussian prefactor goes into one factor; the axis tables start from 1.
      const double base = std::exp(-mu * R2) * (std::numbers::pi / p) * std::sqrt(std::numbers::pi / p);
      const double pref = oneContraction ? base * A.contr[0][i] * B.contr[0][j] : base;
      const double inv2p = 0.5 / p;
      for (int ax = 0; ax < 3; ++ax) {
        const double P = (a * Ac[ax] + b * Bc[ax]) / p;
        const double XPA = P - Ac[ax], XPB = P - Bc[ax];
        const int bm = plan.bmax[static_cast<size_t>(ax)];
        const int ldS = bm + 1;
        double* S = sc.S[ax].data();
        // Obara-Saika: S(a+1,0) from S(a,0); then S(a,b) = XPB S(a,b-1) + (a S(a-1,b-1) + (b-1) S(a,b-2))/2p.
        S[0] = 1.0;
        for (int ia = 1; ia < na; ++ia)
          S[ia * ldS] = XPA * S[(ia - 1) * ldS] + (ia > 1 ? (ia - 1) * inv2p * S[(ia - 2) * ldS] : 0.0);
        for (int ib = 1; ib <= bm; ++ib)
          for (int ia = 0; ia < na; ++ia) {
            double v = XPB * S[ia * ldS + ib - 1];
            if (ia > 0) v += ia * inv2p * S[(ia - 1) * ldS + ib - 1];
            if (ib > 1) v += (ib - 1) * inv2p * S[ia * ldS + ib - 2];
            S[ia * ldS + ib] = v;
          }
        // Factor tables (x-O)^k d^d of this axis.
        const auto& kinds = plan.kinds[static_cast<size_t>(ax)];
        const auto& wa = sc.w[static_cast<size_t>(ax)];
        for (size_t kk = 0; kk < kinds.size(); ++kk) {
          const int k = kinds[kk][0], d = kinds[kk][1];
          const double* w = wa[kk].data();
          double* Fk = sc.F[ax].data() + kk * blk;
          if (k == 0 && d == 0) {
            for (int ia = 0; ia < na; ++ia)
              for (int ib = 0; ib < nb; ++ib) Fk[ia * nb + ib] = S[ia * ldS + ib];
            continue;
          }
          for (int ia = 0; ia < na; ++ia) {
            const double* Sr = S + ia * ldS;
            for (int ib = 0; ib < nb; ++ib) {
              double sum = 0;
              for (int t = 0; t <= k; ++t) {
                if (w[t] == 0) continue;
                double v;
                if (d == 0) {
                  v = Sr[ib + t];
                } else if (d == 1) {
                  v = -2 * b * Sr[ib + 1 + t];
                  if (ib > 0) v += ib * Sr[ib - 1 + t];
                } else {
                  v = -2 * b * (2 * ib + 1) * Sr[ib + t] + 4 * b * b * Sr[ib + 2 + t];
                  if (ib > 1) v += ib * (ib - 1) * Sr[ib - 2 + t];
                }
                sum += w[t] * v;
              }
              Fk[ia * nb + ib] = sum;
            }
          }
        }
      }
      // Cartesian pairs, into the accumulator of the one contraction pair or into the block of
      // this primitive pair.
      double* acc = oneContraction ? sc.acc.data() : sc.prim.data();
      if (!oneContraction) std::fill(sc.prim.begin(), sc.prim.end(), 0.0);
      if (single) {
        const double* Fx = sc.F[0].data();
        const double* Fy = sc.F[1].data();
        const double* Fz = sc.F[2].data();
        for (int u = 0; u < nca; ++u) {
          const auto& pa = ca[static_cast<size_t>(u)];
          const double* fx = Fx + pa[0] * nb;
          const double* fy = Fy + pa[1] * nb;
          const double* fz = Fz + pa[2] * nb;
          double* row = acc + u * ncb;
          for (int v = 0; v < ncb; ++v) {
            const auto& pb = cb[static_cast<size_t>(v)];
            row[v] += pref * fx[pb[0]] * fy[pb[1]] * fz[pb[2]];
          }
        }
      } else {
        for (int u = 0; u < nca; ++u) {
          const auto& pa = ca[static_cast<size_t>(u)];
          for (int v = 0; v < ncb; ++v) {
            const auto& pb = cb[static_cast<size_t>(v)];
            double s = 0;
            for (size_t t = 0; t < plan.terms.size(); ++t) {
              const auto& kind = plan.termKind[t];
              s += plan.terms[t].coef * sc.F[0][kind[0] * blk + static_cast<size_t>(pa[0] * nb + pb[0])] *
                   sc.F[1][kind[1] * blk + static_cast<size_t>(pa[1] * nb + pb[1])] *
                   sc.F[2][kind[2] * blk + static_cast<size_t>(pa[2] * nb + pb[2])];
            }
            acc[u * ncb + v] += pref * s;
          }
        }
      }
      if (!oneContraction)
        for (size_t kA = 0; kA < KA; ++kA)
          for (size_t kB = 0; kB < KB; ++kB) {
            const double w = A.contr[kA][i] * B.contr[kB][j];
            if (w == 0) continue;
            double* dst = sc.acc.data() + (kA * KB + kB) * ncc;
            for (size_t c = 0; c < ncc; ++c) dst[c] += w * sc.prim[c];
          }
    }
  }
  // Functions: out[f][g] = sum_uv Ta[u][f] acc[kA(f)][kB(g)][u][v] Tb[v][g].
  const int nfa = A.count, nfb = B.count;
  sc.tmp.assign(static_cast<size_t>(nfa) * KB * static_cast<size_t>(ncb), 0.0);
  for (int f = 0; f < nfa; ++f) {
    const size_t kA = static_cast<size_t>(A.fcontr[static_cast<size_t>(f)]);
    for (size_t kB = 0; kB < KB; ++kB) {
      const double* accK = sc.acc.data() + (kA * KB + kB) * ncc;
      double* trow = sc.tmp.data() + (static_cast<size_t>(f) * KB + kB) * static_cast<size_t>(ncb);
      for (int u = 0; u < nca; ++u) {
        const double t = A.T[static_cast<size_t>(u * nfa + f)];
        if (t == 0) continue;
        const double* arow = accK + u * ncb;
        for (int v = 0; v < ncb; ++v) trow[v] += t * arow[v];
      }
    }
  }
  for (int f = 0; f < nfa; ++f)
    for (int g = 0; g < nfb; ++g) {
      const size_t kB = static_cast<size_t>(B.fcontr[static_cast<size_t>(g)]);
      const double* trow = sc.tmp.data() + (static_cast<size_t>(f) * KB + kB) * static_cast<size_t>(ncb);
      double s = 0;
      for (int v = 0; v < ncb; ++v) s += trow[v] * B.T[static_cast<size_t>(v * nfb + g)];
      out[f * nfb + g] = s;
    }
}

std::vector<double> TShellIntegrals::SelfOverlaps() const {
  std::vector<double> r(static_cast<size_t>(FunctionCount()), 0.0);
  std::vector<double> blk;
  const TOneElectronOperator op = TOneElectronOperator::MakeOverlap();
  for (int s = 0; s < ShellCount(); ++s) {
    const int n = ShellSize(s);
    blk.assign(static_cast<size_t>(n * n), 0.0);
    ShellPair(s, *this, s, op, blk.data());
    for (int f = 0; f < n; ++f) r[static_cast<size_t>(ShellFirst(s) + f)] = blk[static_cast<size_t>(f * n + f)];
  }
  return r;
}

}  // namespace zt
