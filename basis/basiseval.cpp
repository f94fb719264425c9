#include "basis/basiseval.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

#include "basis/angular.h"
#include "chem/aocodes.h"

namespace zt {

// e^x for −746 <= x <= 0, within a few ulp of the correctly rounded value, subnormal results
// included.  Branch-free, so that loops over it vectorise: x = k ln2 + r with |r| <= ln2/2
// (Cody–Waite), e^r by its Taylor series to r^13 (Estrin's scheme, truncation below 1e-17
// relative), 2^k applied in two factors to reach the subnormal range.
double ExpOfNonPositive(double x) {
  constexpr double kLog2e = 1.4426950408889634074;
  constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 32 significant bits: k·kLn2Hi is exact
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kShifter = 6755399441055744.0;  // 1.5·2^52: adding it rounds to an integer
  double kd = x * kLog2e + kShifter;
  const int64_t k = std::bit_cast<int64_t>(kd) - std::bit_cast<int64_t>(kShifter);
  kd -= kShifter;
  const double r = (x - kd * kLn2Hi) - kd * kLn2Lo;
  const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
  const double p01 = 1.0 + r;
  const double p23 = 1.0 / 2 + r * (1.0 / 6);
  const double p45 = 1.0 / 24 + r * (1.0 / 120);
  const double p67 = 1.0 / 720 + r * (1.0 / 5040);
  const double p89 = 1.0 / 40320 + r * (1.0 / 362880);
  const double p1011 = 1.0 / 3628800 + r * (1.0 / 39916800);
  const double p1213 = 1.0 / 479001600 + r * (1.0 / 6227020800.0);
  const double q0 = p01 + r2 * p23, q1 = p45 + r2 * p67, q2 = p89 + r2 * p1011;
  const double p = (q0 + r4 * q1) + r8 * (q2 + r4 * p1213);
  const int64_t k1 = k >> 1, k2 = k - k1;
  return p * std::bit_cast<double>((k1 + 1023) << 52) * std::bit_cast<double>((k2 + 1023) << 52);
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// y[i] = e^x[i] for arguments already limited to [−746, 0].  On x86-64 a second copy for AVX2
// is chosen at load time when the processor has it (the same operations, four at a time, so the
// results do not depend on the copy).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void ExpBatch(const double* __restrict x, double* __restrict y, int n) {
  for (int i = 0; i < n; ++i) y[i] = ExpOfNonPositive(x[i]);
}

// out[i] = rad[g[i]] · (c[i] · mono[m[i]]): the values of functions with one-monomial
// polynomials.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void CombineValues(const double* __restrict rad, const double* __restrict mono, const int* __restrict g,
                   const int* __restrict m, const double* __restrict c, double* __restrict out, int n) {
  for (int i = 0; i < n; ++i) out[i] = rad[g[i]] * (c[i] * mono[m[i]]);
}

// Smallest r² from which B · r^L · exp(−α r²) stays below `tol`; 0 when it is below `tol`
// everywhere.
double CutRadiusSquared(double B, int L, double alpha, double tol) {
  if (!(B > 0) || !(alpha > 0)) return B > 0 ? kInf : 0.0;
  const double lnB = std::log(B), lnTol = std::log(tol);
  auto f = [&](double t) { return lnB + 0.5 * L * std::log(t) - alpha * t - lnTol; };
  if (L == 0) {
    double t = (lnB - lnTol) / alpha;
    return t > 0 ? t * (1 + 1e-9) : 0.0;
  }
  double t0 = L / (2 * alpha);  // the bound decreases beyond its maximum at t0
  if (f(t0) < 0) return 0.0;
  double hi = 2 * t0 + 1;
  while (f(hi) >= 0) hi *= 2;
  double lo = t0;
  for (int it = 0; it < 200 && hi - lo > 1e-12 * hi; ++it) {
    double mid = 0.5 * (lo + hi);
    (f(mid) >= 0 ? lo : hi) = mid;
  }
  return hi * (1 + 1e-9);
}

// Monomials x^a y^b z^c of degree 0 to 8, by degree, each degree in the order lx = 0..l (outer),
// ly = 0..l−lx (inner).  Each monomial of degree l > 0 is its parent of degree l − 1 times x, y
// or z.
struct TMonomialTable {
  static constexpr int kCount = 165;  // monomials of degree <= 8
  int Parent[kCount];
  int Var[kCount];
  TMonomialTable() {
    Parent[0] = -1;
    Var[0] = -1;
    for (int l = 1; l <= kMaxAngularL; ++l)
      for (int a = 0; a <= l; ++a)
        for (int b = 0; b <= l - a; ++b) {
          const int c = l - a - b;
          const int i = Index(a, b, c);
          if (a > 0) {
            Parent[i] = Index(a - 1, b, c);
            Var[i] = 0;
          } else if (b > 0) {
            Parent[i] = Index(a, b - 1, c);
            Var[i] = 1;
          } else {
            Parent[i] = Index(a, b, c - 1);
            Var[i] = 2;
          }
        }
  }
  static int Index(int a, int b, int c) {
    const int l = a + b + c;
    return l * (l + 1) * (l + 2) / 6 + a * (l + 1) - a * (a - 1) / 2 + b;
  }
  static int CountUpTo(int degree) { return (degree + 1) * (degree + 2) * (degree + 3) / 6; }
};

const TMonomialTable& Monomials() {
  static const TMonomialTable table;
  return table;
}

}  // namespace

void TBasisEvaluator::Clear() {
  built_ = false;
  centres_.clear();
  groups_.clear();
  primCoef_.clear();
  primExp_.clear();
  aliveCount_.clear();
  expAlpha_.clear();
  expCut_.clear();
  monoCount_ = 0;
  funcGroup_.clear();
  funcMono_.clear();
  funcCoef_.clear();
  multi_.clear();
  termCoef_.clear();
  termMono_.clear();
}

int TBasisEvaluator::GroupOf(int i) const {
  if (i < 0 || i >= Size()) return -1;
  if (funcGroup_[i] != static_cast<int>(groups_.size())) return funcGroup_[i];
  for (const TMultiTerm& m : multi_)
    if (m.Func == i) return m.Group;
  return -1;
}

void TBasisEvaluator::Build(const std::vector<std::array<double, 3>>& centres, const std::vector<TFunctionInput>& functions) {
  Clear();
  const int nc = static_cast<int>(centres.size());
  const int nf = static_cast<int>(functions.size());

  // 1. radial groups in function order, with the reduced coefficients c_k / factor(code)
  struct TRawGroup {
    int Centre;
    std::vector<double> Alphas, Coefs;
    double Bound = 0;  // largest sum of |polynomial coefficients| among its codes
    int Degree = 0;
  };
  std::vector<TRawGroup> raw;
  std::vector<int> rawOf(nf, -1);
  for (int i = 0; i < nf; ++i) {
    const TFunctionInput& f = functions[i];
    if (f.Centre < 0 || f.Centre >= nc || f.NPrim <= 0 || GetAngularPoly(f.Code).empty()) continue;
    const double factor = GetRelativeAONorm(f.Code);
    if (factor == 0) continue;
    std::vector<double> alphas(f.Alphas, f.Alphas + f.NPrim), coefs(f.NPrim);
    double cmax = 0;
    for (int k = 0; k < f.NPrim; ++k) {
      coefs[k] = f.Coefs[k] / factor;
      cmax = std::max(cmax, std::fabs(coefs[k]));
    }
    bool joined = false;
    if (!raw.empty() && i > 0 && rawOf[i - 1] == static_cast<int>(raw.size()) - 1) {
      TRawGroup& g = raw.back();
      if (g.Centre == f.Centre && g.Alphas == alphas) {
        bool same = true;
        for (int k = 0; k < f.NPrim && same; ++k) same = std::fabs(g.Coefs[k] - coefs[k]) <= 1e-12 * cmax;
        joined = same;
      }
    }
    if (!joined) {
      TRawGroup g;
      g.Centre = f.Centre;
      g.Alphas = std::move(alphas);
      g.Coefs = std::move(coefs);
      raw.push_back(std::move(g));
    }
    TRawGroup& g = raw.back();
    g.Bound = std::max(g.Bound, GetAngularBound(f.Code));
    g.Degree = std::max(g.Degree, GetAngularDegree(f.Code));
    rawOf[i] = static_cast<int>(raw.size()) - 1;
  }

  // 2. per centre: its groups (in function order) with their distinct exponents, its monomials
  std::vector<std::vector<int>> groupsOfCentre(nc);
  for (int g = 0; g < static_cast<int>(raw.size()); ++g) groupsOfCentre[raw[g].Centre].push_back(g);
  std::vector<int> groupIndex(raw.size(), -1);
  centres_.resize(nc);
  for (int c = 0; c < nc; ++c) {
    TCentre& C = centres_[c];
    C.X = centres[c][0];
    C.Y = centres[c][1];
    C.Z = centres[c][2];

    std::vector<double> alphas, cuts;
    for (int g : groupsOfCentre[c]) {
      C.Degree = std::max(C.Degree, raw[g].Degree);
      for (size_t k = 0; k < raw[g].Alphas.size(); ++k) {
        const double a = raw[g].Alphas[k];
        const size_t j = std::find(alphas.begin(), alphas.end(), a) - alphas.begin();
        if (j == alphas.size()) {
          alphas.push_back(a);
          cuts.push_back(screening_ ? 0.0 : kInf);
        }
        if (screening_)
          cuts[j] = std::max(cuts[j], CutRadiusSquared(std::fabs(raw[g].Coefs[k]) * raw[g].Bound, raw[g].Degree, a, kScreenTolerance));
      }
    }
    std::vector<int> order(alphas.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cuts[a] > cuts[b]; });
    std::vector<int> localOf(alphas.size());
    C.ExpBegin = static_cast<int>(expAlpha_.size());
    for (size_t r = 0; r < order.size(); ++r) {
      localOf[order[r]] = static_cast<int>(r);
      expAlpha_.push_back(-alphas[order[r]]);
      expCut_.push_back(cuts[order[r]]);
    }
    C.ExpEnd = static_cast<int>(expAlpha_.size());
    C.MaxCut = C.ExpEnd > C.ExpBegin ? expCut_[C.ExpBegin] : 0.0;

    C.GroupBegin = static_cast<int>(groups_.size());
    for (int g : groupsOfCentre[c]) {
      groupIndex[g] = static_cast<int>(groups_.size());
      TGroup G;
      G.PrimBegin = static_cast<int>(primCoef_.size());
      // primitives by their exponent's place (decreasing cut radius), so that the radial sum can
      // stop at the first exponential skipped at a point
      std::vector<std::pair<int, double>> prims;
      for (size_t k = 0; k < raw[g].Alphas.size(); ++k) {
        const size_t j = std::find(alphas.begin(), alphas.end(), raw[g].Alphas[k]) - alphas.begin();
        prims.push_back({localOf[j], raw[g].Coefs[k]});
      }
      if (screening_)
        std::stable_sort(prims.begin(), prims.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [e, coef] : prims) {
        primCoef_.push_back(coef);
        primExp_.push_back(e);
      }
      G.PrimEnd = static_cast<int>(primCoef_.size());
      // how many of its primitives are alive when the first a exponentials of the centre are
      G.AliveCount = static_cast<int>(aliveCount_.size());
      for (int a = 0; a <= static_cast<int>(alphas.size()); ++a) {
        int cnt = 0;
        while (cnt < static_cast<int>(prims.size()) && prims[cnt].first < a) ++cnt;
        aliveCount_.push_back(screening_ ? cnt : static_cast<int>(prims.size()));
      }
      groups_.push_back(G);
    }
    C.GroupEnd = static_cast<int>(groups_.size());
    C.MonoBegin = monoCount_;
    monoCount_ += C.Degree >= 0 ? TMonomialTable::CountUpTo(C.Degree) : 0;
  }

  // 3. per function: its group and its polynomial over the centre's monomials.  A function
  // with a one-monomial polynomial is value = Rad · coef · monomial; the others (and the
  // functions that are always 0) read the zero entries at the ends of Rad and Mono there, and
  // those with several monomials are completed in a second pass.
  const int zeroGroup = static_cast<int>(groups_.size());
  const int zeroMono = monoCount_;
  funcGroup_.assign(nf, zeroGroup);
  funcMono_.assign(nf, zeroMono);
  funcCoef_.assign(nf, 0.0);
  for (int i = 0; i < nf; ++i) {
    if (rawOf[i] < 0) continue;
    const int g = groupIndex[rawOf[i]];
    const TCentre& C = centres_[functions[i].Centre];
    const TAngularPoly& poly = GetAngularPoly(functions[i].Code);
    if (poly.size() == 1) {
      funcGroup_[i] = g;
      funcMono_[i] = C.MonoBegin + TMonomialTable::Index(poly[0].Px, poly[0].Py, poly[0].Pz);
      funcCoef_[i] = poly[0].Coef;
      continue;
    }
    TMultiTerm m{i, g, static_cast<int>(termCoef_.size()), 0};
    for (const TMonomial& t : poly) {
      termCoef_.push_back(t.Coef);
      termMono_.push_back(C.MonoBegin + TMonomialTable::Index(t.Px, t.Py, t.Pz));
    }
    m.TermEnd = static_cast<int>(termCoef_.size());
    multi_.push_back(m);
  }
  built_ = true;
}

TBasisEvaluator::TWork TBasisEvaluator::NewWork() const {
  TWork w;
  w.Rad.assign(groups_.size() + 1, 0.0);   // the last entry stays 0
  w.Mono.assign(monoCount_ + 1, 0.0);      // the last entry stays 0
  w.Exps.assign(expAlpha_.size(), 0.0);
  w.Args.assign(expAlpha_.size(), 0.0);
  w.Offset.assign(centres_.size(), 0);
  w.Alive.assign(centres_.size(), 0);
  return w;
}

void TBasisEvaluator::CalcAtXYZ(double x, double y, double z, TWork& work) const {
  if (work.Rad.size() != groups_.size() + 1 || work.Mono.size() != static_cast<size_t>(monoCount_) + 1 ||
      work.Exps.size() != expAlpha_.size() || work.Alive.size() != centres_.size())
    work = NewWork();
  double* rad = work.Rad.data();
  double* mono = work.Mono.data();
  double* ex = work.Exps.data();
  double* args = work.Args.data();
  int* offset = work.Offset.data();
  int* alive = work.Alive.data();
  const double* negAlpha = expAlpha_.data();
  const double* cut = expCut_.data();
  const double* pc = primCoef_.data();
  const int* pe = primExp_.data();
  const int nc = static_cast<int>(centres_.size());

  // 1. the arguments of every exponential needed at the point, then all exponentials at once
  int n = 0;
  for (int c = 0; c < nc; ++c) {
    const TCentre& C = centres_[c];
    const double dx = x - C.X, dy = y - C.Y, dz = z - C.Z;
    const double r2 = dx * dx + dy * dy + dz * dz;
    offset[c] = n;
    int a = 0;
    if (r2 < C.MaxCut) {
      const int ne = C.ExpEnd - C.ExpBegin;
      const double* na = negAlpha + C.ExpBegin;
      const double* ct = cut + C.ExpBegin;
      for (; a < ne && r2 < ct[a]; ++a) args[n + a] = std::max(na[a] * r2, -746.0);
    }
    alive[c] = a;
    n += a;
  }
  ExpBatch(args, ex, n);

  // 2. radial sums and monomials per centre
  const TMonomialTable& mt = Monomials();
  for (int c = 0; c < nc; ++c) {
    const TCentre& C = centres_[c];
    const int a = alive[c];
    double* m = mono + C.MonoBegin;
    const int count = C.Degree >= 0 ? TMonomialTable::CountUpTo(C.Degree) : 0;
    if (a == 0) {
      for (int g = C.GroupBegin; g < C.GroupEnd; ++g) rad[g] = 0;
      for (int i = 0; i < count; ++i) m[i] = 0;
      continue;
    }
    const double* e = ex + offset[c];
    for (int g = C.GroupBegin; g < C.GroupEnd; ++g) {
      const TGroup& G = groups_[g];
      const int end = G.PrimBegin + aliveCount_[G.AliveCount + a];
      double s = 0;
      for (int k = G.PrimBegin; k < end; ++k) s += pc[k] * e[pe[k]];
      rad[g] = s;
    }
    const double dx = x - C.X, dy = y - C.Y, dz = z - C.Z;
    m[0] = 1;
    if (count > 1) {
      m[1] = dz;
      m[2] = dy;
      m[3] = dx;
    }
    if (count > 4) {
      m[4] = dz * dz;
      m[5] = dy * dz;
      m[6] = dy * dy;
      m[7] = dx * dz;
      m[8] = dx * dy;
      m[9] = dx * dx;
    }
    if (count > 10) {
      const double d[3] = {dx, dy, dz};
      for (int i = 10; i < count; ++i) m[i] = m[mt.Parent[i]] * d[mt.Var[i]];
    }
  }
}

void TBasisEvaluator::GetValues(const TWork& work, double* out) const {
  const double* rad = work.Rad.data();
  const double* mono = work.Mono.data();
  CombineValues(rad, mono, funcGroup_.data(), funcMono_.data(), funcCoef_.data(), out, Size());
  for (const TMultiTerm& m : multi_) {
    double a = 0;
    for (int t = m.TermBegin; t < m.TermEnd; ++t) a += termCoef_[t] * mono[termMono_[t]];
    out[m.Func] = rad[m.Group] * a;
  }
}

double DotProduct(const double* a, const double* b, int n) {
  // four partial sums: the additions need not wait for each other
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += a[i] * b[i];
    s1 += a[i + 1] * b[i + 1];
    s2 += a[i + 2] * b[i + 2];
    s3 += a[i + 3] * b[i + 3];
  }
  for (; i < n; ++i) s0 += a[i] * b[i];
  return (s0 + s1) + (s2 + s3);
}

}  // namespace zt
