#include "chem/shellints.h"

#include <algorithm>
#include <array>
#include <cmath>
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

struct Scratch {
  std::vector<double> S;     // (La+1) x (bmax+1) overlap table of one axis
  std::vector<double> F[3];  // per axis: kinds x (La+1) x (Lb+1)
  std::vector<double> acc;   // ncartA x ncartB
  std::vector<double> tmp;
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
    sh.coefs = f0.Coefs;
    sh.L = GetLOfAO(f0.Code);
    const bool hasPoly = sh.L >= 0 && GetAOPoly(f0.Code).Count() > 0;
    if (!hasPoly) sh.L = 0;
    // Reference coefficient of largest magnitude, for the factors of the other functions.
    size_t kref = 0;
    double cmax = 0;
    for (size_t k = 0; k < sh.coefs.size(); ++k)
      if (std::fabs(sh.coefs[k]) > cmax) {
        cmax = std::fabs(sh.coefs[k]);
        kref = k;
      }
    std::vector<double> factors = {1.0};
    int j = i + 1;
    if (hasPoly && cmax > 0) {
      for (; j < n; ++j) {
        const TGaussFunctionData& f = functions_[static_cast<size_t>(j)];
        if (f.X != sh.X || f.Y != sh.Y || f.Z != sh.Z || GetLOfAO(f.Code) != sh.L || GetAOPoly(f.Code).Count() == 0 ||
            f.Alphas != sh.alphas || f.Coefs.size() != sh.coefs.size())
          break;
        const double s = f.Coefs[kref] / sh.coefs[kref];
        double fmax = 0;
        for (double c : f.Coefs) fmax = std::max(fmax, std::fabs(c));
        bool proportional = true;
        for (size_t k = 0; k < sh.coefs.size() && proportional; ++k)
          proportional = std::fabs(f.Coefs[k] - s * sh.coefs[k]) <= 1e-13 * fmax;
        if (!proportional) break;
        factors.push_back(s);
      }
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
    shells_.push_back(std::move(sh));
    i = j;
  }
}

void TShellIntegrals::ShellPair(int sa, const TShellIntegrals& other, int sb, const TOneElectronOperator& op,
                                double* out) const {
  const Shell& A = shells_[static_cast<size_t>(sa)];
  const Shell& B = other.shells_[static_cast<size_t>(sb)];
  const int La = A.L, Lb = B.L;
  const int nca = CartCount(La), ncb = CartCount(Lb);
  const Plan plan = MakePlan(op, Lb);
  thread_local Scratch sc;
  sc.acc.assign(static_cast<size_t>(nca * ncb), 0.0);

  const double Ac[3] = {A.X, A.Y, A.Z}, Bc[3] = {B.X, B.Y, B.Z}, Oc[3] = {op.Ox, op.Oy, op.Oz};
  double R2 = 0;
  for (int ax = 0; ax < 3; ++ax) R2 += (Ac[ax] - Bc[ax]) * (Ac[ax] - Bc[ax]);
  const auto& ca = Carts(La).p;
  const auto& cb = Carts(Lb).p;
  const int na = La + 1, nb = Lb + 1;
  const bool single = plan.terms.size() == 1;

  for (size_t i = 0; i < A.alphas.size(); ++i) {
    const double a = A.alphas[i];
    for (size_t j = 0; j < B.alphas.size(); ++j) {
      const double b = B.alphas[j];
      const double p = a + b, mu = a * b / p;
      if (mu * R2 > kMaxExponent) continue;
      const double cc = A.coefs[i] * B.coefs[j];
      if (cc == 0) continue;
      const double inv2p = 0.5 / p;
      for (int ax = 0; ax < 3; ++ax) {
        const double P = (a * Ac[ax] + b * Bc[ax]) / p;
        const double XPA = P - Ac[ax], XPB = P - Bc[ax], XAB = Ac[ax] - Bc[ax];
        const int bm = plan.bmax[static_cast<size_t>(ax)];
        const int ldS = bm + 1;
        sc.S.assign(static_cast<size_t>(na * ldS), 0.0);
        double* S = sc.S.data();
        // Obara-Saika: S(a+1,0) from S(a,0); then S(a,b) = XPB S(a,b-1) + (a S(a-1,b-1) + (b-1) S(a,b-2))/2p.
        S[0] = std::sqrt(std::numbers::pi / p) * std::exp(-mu * XAB * XAB);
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
        std::vector<double>& F = sc.F[ax];
        F.assign(kinds.size() * static_cast<size_t>(na * nb), 0.0);
        const double BO = Bc[ax] - Oc[ax];
        for (size_t kk = 0; kk < kinds.size(); ++kk) {
          const int k = kinds[kk][0], d = kinds[kk][1];
          double* Fk = F.data() + kk * static_cast<size_t>(na * nb);
          for (int t = 0; t <= k; ++t) {
            const double w = Binomial(k, t) * std::pow(BO, k - t);
            if (w == 0) continue;
            for (int ia = 0; ia < na; ++ia)
              for (int ib = 0; ib < nb; ++ib) {
                const double* Sr = S + ia * ldS;
                double v;
                if (d == 0) {
                  v = Sr[ib + t];
                } else if (d == 1) {
                  v = -2 * b * Sr[ib + 1 + t];
                  if (ib + t >= 1 && ib > 0) v += ib * Sr[ib - 1 + t];
                } else {
                  v = -2 * b * (2 * ib + 1) * Sr[ib + t] + 4 * b * b * Sr[ib + 2 + t];
                  if (ib > 1) v += ib * (ib - 1) * Sr[ib - 2 + t];
                }
                Fk[ia * nb + ib] += w * v;
              }
          }
        }
      }
      // Cartesian pairs.
      double* acc = sc.acc.data();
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
            row[v] += cc * fx[pb[0]] * fy[pb[1]] * fz[pb[2]];
          }
        }
      } else {
        const size_t blk = static_cast<size_t>(na * nb);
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
            acc[u * ncb + v] += cc * s;
          }
        }
      }
    }
  }
  // Functions: out = Ta^T acc Tb.
  const int nfa = A.count, nfb = B.count;
  sc.tmp.assign(static_cast<size_t>(nfa * ncb), 0.0);
  for (int u = 0; u < nca; ++u)
    for (int f = 0; f < nfa; ++f) {
      const double t = A.T[static_cast<size_t>(u * nfa + f)];
      if (t == 0) continue;
      const double* arow = sc.acc.data() + u * ncb;
      double* trow = sc.tmp.data() + f * ncb;
      for (int v = 0; v < ncb; ++v) trow[v] += t * arow[v];
    }
  for (int f = 0; f < nfa; ++f)
    for (int g = 0; g < nfb; ++g) out[f * nfb + g] = 0;
  for (int v = 0; v < ncb; ++v)
    for (int g = 0; g < nfb; ++g) {
      const double t = B.T[static_cast<size_t>(v * nfb + g)];
      if (t == 0) continue;
      for (int f = 0; f < nfa; ++f) out[f * nfb + g] += sc.tmp[static_cast<size_t>(f * ncb + v)] * t;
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
