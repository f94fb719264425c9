/*
 * Fits Gaussian expansions to radial curves and to other contractions, and searches for the
 * exponents that make those fits best. For fixed exponents, coefficients solve a linear
 * least-squares system: grid curves use trapezoid sums, curves on top of existing functions use
 * plain point sums (TExistingFit), and contraction fits use analytic overlaps. An objective F
 * scores an exponent set by fitting and returning the dispersion. SearchEvenTempered scans
 * even-tempered sets over a shrinking window, several threads per pass, and RefineExponents then
 * moves single exponents by damped Newton steps; both stop with EInterrupted when SetProgress
 * returns false.
 */
#include "basis/gaussfit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "basis/basis.h"
#include "basis/intmatrices.h"
#include "chem/polyints.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/progress.h"
#include "numerics/qmatrix.h"
#include "numerics/qmatrix_linalg.h"

namespace zt {

namespace {

// Returned by objectives when a coefficient solve fails, so a search ranks such a set as poor
// instead of stopping.
constexpr double kFailedFit = 100.0;     // dispersion of a set whose fit fails
// Returned by CurveDispersion when the analytic tail T comes out below zero, so such a set cannot
// win through a negative term.
constexpr double kNegativeTail = 2e7;    // dispersion when the tail integral comes out negative
// MakeGrid marks a point as taking part only when 0 ≤ r < 1500; other points add nothing to
// trapezoid sums.
constexpr double kMaxGridRadius = 1500;  // grid points at or beyond this take no part
// RefineExponents moves on to the next exponent after this many steps on one exponent, even if it
// is still moving.
constexpr int kMaxRepeatsPerExponent = 1000;

// Shared by every search in the process; 0 selects the hardware-based count in ThreadCount.
std::atomic<int> gSearchThreads{0};

// S3(a) is the integral of exp(−a r²) over all space, so S3(α + β) is the overlap of two plain s
// Gaussians on one centre; S3(π) = 1. S1 is the one-dimensional counterpart sqrt(π/a).
double S3(double a) { return std::pow(M_PI / a, 1.5); }
double S1(double a) { return std::sqrt(M_PI / a); }

std::vector<double> Vec(const TDoubleList& l) { return l.Items(); }

// Solves M x = b; nullptr when the solver raises (a singular system) or the solution is not
// finite (data that hold NaN or infinities give no fit either).
std::unique_ptr<TDoubleList> Solve(const TQMatrix& M, const TRealArray& b) {
  std::unique_ptr<TDoubleList> x;
  // Any exception from SolveLinear, not only a singular-matrix error, gives nullptr.
  try {
    x = SolveLinear(M, b);
  } catch (...) {
    return nullptr;
  }
  for (double v : x->Items())
    if (!std::isfinite(v)) return nullptr;
  return x;
}

// ---- grid tables ----------------------------------------------------------------------------

// The points of a grid curve fit with their powers r^Lplus1, computed once per search.
struct TGrid {
  std::vector<double> r;
  std::vector<char> in;   // 0 ≤ r < 1500
  std::vector<double> rl; // r^Lplus1
  int last = -1;          // the last point that takes part
};

// rl is filled for every point, taking part or not, because Trapezoid evaluates the integrand at
// the lower end of each interval as well.
TGrid MakeGrid(const TDoubleList& Points, int Lplus1) {
  TGrid g;
  const int n = Points.Count();
  g.r = Points.Items();
  g.in.resize(static_cast<size_t>(n));
  g.rl.resize(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    const double r = g.r[static_cast<size_t>(j)];
    g.in[static_cast<size_t>(j)] = r >= 0 && r < kMaxGridRadius;
    g.rl[static_cast<size_t>(j)] = std::pow(r, Lplus1);
    if (g.in[static_cast<size_t>(j)]) g.last = j;
  }
  return g;
}

// exp(−α_i r_j²), row i.
std::vector<double> ExpTable(const TGrid& g, const std::vector<double>& exps) {
  const size_t np = g.r.size();
  std::vector<double> t(exps.size() * np);
  for (size_t i = 0; i < exps.size(); ++i)
    for (size_t j = 0; j < np; ++j) t[i * np + j] = std::exp(-exps[i] * g.r[j] * g.r[j]);
  return t;
}

// Trapezoid sum over the intervals whose upper point takes part; f(j) gives the integrand,
// w(j) the weight of the interval ending at j.
template <typename Fn, typename Wt>
double Trapezoid(const TGrid& g, size_t np, Fn f, Wt w) {
  // An interval [r_{j−1}, r_j] counts only when point j takes part, yet f is evaluated at every
  // point so the lower end is at hand. With r = 0, 1, 2, f = 0, 2, 2 and weight 1 the sum is
  // (0+2)/2 + (2+2)/2 = 3; fewer than two points give 0.
  double s = 0;
  if (np == 0) return 0;
  double prev = f(0);
  for (size_t j = 1; j < np; ++j) {
    const double cur = f(j);
    if (g.in[j]) s += w(j) * (g.r[j] - g.r[j - 1]) * (prev + cur) / 2;
    prev = cur;
  }
  return s;
}

// Normal equations of values ≈ r^Lplus1 Σ c_k exp(−α_k r²): b_i is the trapezoid sum of
// value·exp(−α_i r²)·r^Lplus1 over the grid, while M(i, k) is analytic, RadialGaussIntegralInf of
// power 2·Lplus1 at α_i + α_k, so only the data side depends on the grid.
std::unique_ptr<TDoubleList> FitCurve(const TGrid& g, const std::vector<double>& et, const std::vector<double>& exps,
                                      const TDoubleList& values, int Lplus1) {
  const int n = static_cast<int>(exps.size());
  // Points beyond the end of values, or values beyond the grid, are left out; the exponent table
  // keeps the full grid size as its stride.
  const size_t np = std::min(g.r.size(), static_cast<size_t>(values.Count()));
  const size_t stride = g.r.size();
  TQMatrix M(n);
  TRealArray b(static_cast<size_t>(n));
  const std::vector<double>& v = values.Items();
  for (int i = 0; i < n; ++i) {
    const double* e = et.data() + static_cast<size_t>(i) * stride;
    b[static_cast<size_t>(i)] = Trapezoid(g, np, [&](size_t j) { return v[j] * e[j] * g.rl[j]; }, [](size_t) { return 1.0; });
    for (int k = 0; k < n; ++k)
      M(i, k) = RadialGaussIntegralInf(2 * Lplus1, exps[static_cast<size_t>(i)] + exps[static_cast<size_t>(k)]);
  }
  return Solve(M, b);
}

// Returns the trapezoid sum of the squared residual, intervals ending below CoreRadius weighted by
// CoreFactor, plus T, the fitted function's own tail taken analytically with
// RadialGaussIntegralFrom from the last taking-part point R. A null coefs gives 0.
double CurveDispersion(const TGrid& g, const std::vector<double>& et, const std::vector<double>& exps,
                       const TDoubleList& values, const TDoubleList* coefs, int Lplus1, double CoreRadius,
                       double CoreFactor) {
  if (!coefs) return 0;
  const size_t n = std::min(exps.size(), static_cast<size_t>(coefs->Count()));
  const size_t np = std::min(g.r.size(), static_cast<size_t>(values.Count()));
  const size_t stride = g.r.size();
  const std::vector<double>& c = coefs->Items();
  const std::vector<double>& v = values.Items();
  auto resid2 = [&](size_t j) {
    double gv = 0;
    for (size_t k = 0; k < n; ++k) gv += c[k] * et[k * stride + j];
    const double e = v[j] - g.rl[j] * gv;
    return e * e;
  };
  const double sum =
      Trapezoid(g, np, resid2, [&](size_t j) { return g.r[j] < CoreRadius ? CoreFactor : 1.0; });
  // Searched again within np rather than taken from g.last, since values may end before the grid
  // does.
  int last = -1;
  for (size_t j = 0; j < np; ++j)
    if (g.in[j]) last = static_cast<int>(j);
  // With no point taking part, R = 0 and the tail covers the whole fitted function.
  const double R = last >= 0 ? g.r[static_cast<size_t>(last)] : 0.0;
  double T = 0;
  for (size_t k = 0; k < n; ++k)
    for (size_t l = 0; l < n; ++l) T += c[k] * c[l] * RadialGaussIntegralFrom(2 * Lplus1, exps[k] + exps[l], R);
  if (T < 0) return kNegativeTail;
  return sum + T;
}

// Curves past index 1000 get 0.1; otherwise the curve's natural occupation when the list reaches
// that far, else 1. With a two-entry list, curve 3 gets 1.0.
double Weight(const TDoubleList* NatOccList, int i) {
  if (i > 1000) return 0.1;
  if (NatOccList && i < NatOccList->Count()) return NatOccList->GetItems(i);
  return 1.0;
}

// ---- existing functions ----------------------------------------------------------------------

// φ_i(r_j) of the existing functions (row i), then exp(−α r²) of the new exponents.
std::vector<double> ExistingTable(const TGeneralBasisFunctions& ExistBas, const std::vector<double>& r,
                                  const std::vector<double>& exps) {
  const size_t np = r.size();
  const size_t ne = static_cast<size_t>(ExistBas.Count());
  std::vector<double> t((ne + exps.size()) * np, 0.0);
  for (size_t i = 0; i < ne; ++i) {
    const TGeneralBasisFunction* f = ExistBas.Get(static_cast<int>(i));
    const int m = f->GeneralExps ? std::min(f->GeneralExps->Count(), f->GeneralCoefs->Count()) : 0;
    for (size_t j = 0; j < np; ++j) {
      double s = 0;
      for (int k = 0; k < m; ++k) s += f->GeneralCoefs->GetItems(k) * std::exp(-f->GeneralExps->GetItems(k) * r[j] * r[j]);
      t[i * np + j] = s;
    }
  }
  for (size_t i = 0; i < exps.size(); ++i)
    for (size_t j = 0; j < np; ++j) t[(ne + i) * np + j] = std::exp(-exps[i] * r[j] * r[j]);
  return t;
}

// The points that take part: all, or those with r ≤ maxR.
std::vector<double> SelectPoints(const TDoubleList& Points, double maxR, bool limit) {
  std::vector<double> r;
  for (double x : Points.Items())
    if (!limit || x <= maxR) r.push_back(x);
  return r;
}

// Normal equations of values ≈ r^Lplus1 Σ c_i φ_i by plain sums over the selected points, with no
// trapezoid weights: M(i, k) = Σ φ_i φ_k r^(2·Lplus1), b_i = Σ v φ_i r^Lplus1. A point whose index
// lies past the end of values contributes the value 0.
std::unique_ptr<TDoubleList> FitExisting(const std::vector<double>& table, size_t nf, const std::vector<double>& r,
                                         const std::vector<size_t>& idx, const TDoubleList& values, int Lplus1) {
  const size_t np = r.size();
  TQMatrix M(static_cast<int>(nf));
  TRealArray b(nf, 0.0);
  std::vector<double> rl(np), rl2(np);
  for (size_t j = 0; j < np; ++j) {
    rl[j] = std::pow(r[j], Lplus1);
    rl2[j] = std::pow(r[j], 2 * Lplus1);
  }
  for (size_t i = 0; i < nf; ++i) {
    const double* pi = table.data() + i * np;
    double s = 0;
    for (size_t j = 0; j < np; ++j) {
      const size_t src = idx[j];
      const double v = src < static_cast<size_t>(values.Count()) ? values.Items()[src] : 0.0;
      s += v * pi[j] * rl[j];
    }
    b[i] = s;
    for (size_t k = 0; k < nf; ++k) {
      const double* pk = table.data() + k * np;
      double m = 0;
      for (size_t j = 0; j < np; ++j) m += pi[j] * pk[j] * rl2[j];
      M(static_cast<int>(i), static_cast<int>(k)) = m;
    }
  }
  return Solve(M, b);
}

// Plain unweighted sum of squared residuals at the selected points. With fewer coefficients than
// table rows only the first rows are used; a null coefs gives 0.
double DispersionExisting(const std::vector<double>& table, size_t nf, const std::vector<double>& r,
                          const std::vector<size_t>& idx, const TDoubleList& values, const TDoubleList* coefs,
                          int Lplus1) {
  if (!coefs) return 0;
  const size_t np = r.size();
  const size_t n = std::min(nf, static_cast<size_t>(coefs->Count()));
  double s = 0;
  for (size_t j = 0; j < np; ++j) {
    double g = 0;
    for (size_t i = 0; i < n; ++i) g += coefs->Items()[i] * table[i * np + j];
    const size_t src = idx[j];
    const double v = src < static_cast<size_t>(values.Count()) ? values.Items()[src] : 0.0;
    const double e = v - std::pow(r[j], Lplus1) * g;
    s += e * e;
  }
  return s;
}

// Positions in the full list of the selected points.
std::vector<size_t> SelectIndices(const TDoubleList& Points, double maxR, bool limit) {
  std::vector<size_t> idx;
  for (int j = 0; j < Points.Count(); ++j)
    if (!limit || Points.GetItems(j) <= maxR) idx.push_back(static_cast<size_t>(j));
  return idx;
}

// Fit and dispersion of a set of curves on top of existing functions.
struct TExistingFit {
  const TGeneralBasisFunctions& exist;
  std::vector<double> r;
  std::vector<size_t> idx;

  TExistingFit(const TGeneralBasisFunctions& e, const TDoubleList& Points, double maxR, bool limit)
      : exist(e), r(SelectPoints(Points, maxR, limit)), idx(SelectIndices(Points, maxR, limit)) {}

  // The table is rebuilt on each call. One curve whose system cannot be solved makes the whole
  // result nullptr, dropping the curves fitted before it.
  std::unique_ptr<TDoubleLists> Fit(const TDoubleLists& curves, const std::vector<double>& exps, int Lplus1) const {
    const std::vector<double> t = ExistingTable(exist, r, exps);
    const size_t nf = static_cast<size_t>(exist.Count()) + exps.size();
    auto out = std::make_unique<TDoubleLists>();
    for (int c = 0; c < curves.Count(); ++c) {
      auto co = FitExisting(t, nf, r, idx, *curves.Get(c), Lplus1);
      if (!co) return nullptr;
      out->Add(std::move(co));
    }
    return out;
  }
  std::unique_ptr<TDoubleList> Fit(const TDoubleList& values, const std::vector<double>& exps, int Lplus1) const {
    const std::vector<double> t = ExistingTable(exist, r, exps);
    return FitExisting(t, static_cast<size_t>(exist.Count()) + exps.size(), r, idx, values, Lplus1);
  }
  double Dispersion(const TDoubleList& values, const std::vector<double>& exps, const TDoubleList* coefs,
                    int Lplus1) const {
    const std::vector<double> t = ExistingTable(exist, r, exps);
    return DispersionExisting(t, static_cast<size_t>(exist.Count()) + exps.size(), r, idx, values, coefs, Lplus1);
  }
  // Curves are summed without occupation weights; a curve with no matching entry in coefs, or with
  // coefs null, adds 0.
  double DispersionW(const TDoubleLists& curves, const std::vector<double>& exps, const TDoubleLists* coefs,
                     int Lplus1) const {
    const std::vector<double> t = ExistingTable(exist, r, exps);
    const size_t nf = static_cast<size_t>(exist.Count()) + exps.size();
    double s = 0;
    for (int c = 0; c < curves.Count(); ++c)
      s += DispersionExisting(t, nf, r, idx, *curves.Get(c), coefs && c < coefs->Count() ? coefs->Get(c) : nullptr,
                              Lplus1);
    return s;
  }
  // F of a search: the dispersion of the best coefficients, 100 when the fit fails.
  double Objective(const TDoubleLists& curves, const std::vector<double>& exps, int Lplus1) const {
    // The table is built once here and shared by every curve's fit and dispersion.
    const std::vector<double> t = ExistingTable(exist, r, exps);
    const size_t nf = static_cast<size_t>(exist.Count()) + exps.size();
    double s = 0;
    for (int c = 0; c < curves.Count(); ++c) {
      auto co = FitExisting(t, nf, r, idx, *curves.Get(c), Lplus1);
      if (!co) return kFailedFit;
      s += DispersionExisting(t, nf, r, idx, *curves.Get(c), co.get(), Lplus1);
    }
    return s;
  }
};

// ---- parallel evaluation of the grid passes ---------------------------------------------------

int ThreadCount() {
  // Without a set count, the hardware thread count clamped to 1..8; hardware_concurrency may
  // report 0, which gives 1.
  const int n = gSearchThreads.load();
  if (n > 0) return n;
  return static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
}

// values[i] = F(sets[i]); this thread reports progress and answers the cancel, the workers only
// compute.  Every worker is stopped and joined however this thread leaves.
std::vector<double> EvaluateAll(const std::vector<std::vector<double>>& sets, const TExpsObjective& F, double p0,
                                double p1) {
  const int n = static_cast<int>(sets.size());
  std::vector<double> values(static_cast<size_t>(n));
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  // Any exception from F, of whatever type, scores the set as kFailedFit, so one failing set never
  // stops a pass.
  auto eval = [&](int i) {
    double v;
    try {
      v = F(sets[static_cast<size_t>(i)]);
    } catch (...) {
      v = kFailedFit;
    }
    values[static_cast<size_t>(i)] = v;
  };
  auto worker = [&] {
    // Indices come from the shared counter, so each set is evaluated at most once; a worker stops
    // early once stop is set.
    for (int i = next.fetch_add(1); i < n && !stop.load(); i = next.fetch_add(1)) eval(i);
  };
  // One thread per 16 sets, capped by ThreadCount: 100 sets give min(ThreadCount, 6) threads, this
  // one included; fewer than 32 sets run on this thread alone.
  const int threads = std::min(ThreadCount(), std::max(1, n / 16));
  std::vector<std::thread> pool;
  // Declared after pool, so it is destroyed first: when EInterrupted leaves the function it sets
  // stop and joins every worker, since destroying a joinable std::thread calls std::terminate.
  struct TJoinAll {
    std::vector<std::thread>& pool;
    std::atomic<bool>& stop;
    ~TJoinAll() {
      stop.store(true);
      for (auto& t : pool)
        if (t.joinable()) t.join();
    }
  } joinAll{pool, stop};
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  int done = 0;
  for (int i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
    eval(i);
    // Only this thread reports, after every 16th set it evaluates, at the fraction its current
    // index gives.
    if ((++done & 15) == 0 && !SetProgress(p0 + (p1 - p0) * static_cast<double>(i) / n)) throw EInterrupted();
  }
  // On the normal path every worker is joined before values is returned, so all its slots are
  // written.
  for (auto& t : pool)
    if (t.joinable()) t.join();
  if (!SetProgress(p1)) throw EInterrupted();
  return values;
}

// first·ratio^k for k = 0..n−1: n = 3, first 0.1, ratio 2 give 0.1, 0.2, 0.4; n ≤ 0 gives an empty
// set.
std::vector<double> EvenTemperedSet(int n, double first, double ratio) {
  std::vector<double> e(static_cast<size_t>(std::max(n, 0)));
  for (int k = 0; k < n; ++k) e[static_cast<size_t>(k)] = first * std::pow(ratio, k);
  return e;
}

// A function that owns its exponent set.
std::unique_ptr<TGeneralBasisFunction> NewFunction(const std::vector<double>& exps, int L,
                                                   std::unique_ptr<TDoubleList> coefs) {
  // The new function owns a fresh exponent set holding exps; with coefs null its GeneralCoefs
  // stays as the constructor left it.
  auto f = std::make_unique<TGeneralBasisFunction>();
  auto set = std::make_unique<TGeneralExps>(0, L);
  for (double e : exps) set->lst->Add(e);
  f->SetOwnGeneralExps(std::move(set));
  f->L = L;
  if (coefs) f->GeneralCoefs = std::move(coefs);
  return f;
}

// Arguments are positional, in the field order assigned below; the flags and MinStep keep their
// defaults.
TExponentRefinement Refinement(int p0, int p1, int limit, double damping, double lower, double ratio, double upper,
                               double curv, double conv) {
  TExponentRefinement r;
  r.pFirst = p0;
  r.pLast = p1;
  r.SweepLimit = limit;
  r.Damping = damping;
  r.LowerBound = lower;
  r.RatioLimit = ratio;
  r.UpperBound = upper;
  r.CurvatureThreshold = curv;
  r.Convergence = conv;
  return r;
}

}  // namespace

// ---- search engine -------------------------------------------------------------------------------

std::vector<double> SearchEvenTempered(const TEvenTemperedSearch& s, const TExpsObjective& F, double p0, double p1) {
  double bestE = s.First0, bestQ = s.Ratio0;
  // The starting set is scored on this thread outside EvaluateAll, so an exception from F here
  // reaches the caller.
  double best = F(EvenTemperedSet(s.n, bestE, bestQ));
  double Elo = s.Elo, Ehi = s.Ehi, Qlo = s.Qlo, Qhi = s.Qhi;
  int nE = s.nE, nQ = s.nQ;
  for (int pass = 0; pass < s.Passes; ++pass) {
    std::vector<std::vector<double>> sets;
    std::vector<std::pair<double, double>> at;
    // Both window ends are included: nE + 1 first exponents by nQ + 1 ratios, one value when a
    // count is 0 or less. GenBest's first pass gives 201 × 38 = 7638 sets.
    for (int e = 0; e <= std::max(nE, 0); ++e) {
      const double first = nE > 0 ? Elo + e * (Ehi - Elo) / nE : Elo;
      for (int q = 0; q <= std::max(nQ, 0); ++q) {
        const double ratio = nQ > 0 ? Qlo + q * (Qhi - Qlo) / nQ : Qlo;
        sets.push_back(EvenTemperedSet(s.n, first, ratio));
        at.emplace_back(first, ratio);
      }
    }
    // Each pass gets an equal share of the progress range p0..p1.
    const double a = p0 + (p1 - p0) * pass / s.Passes, b = p0 + (p1 - p0) * (pass + 1) / s.Passes;
    const std::vector<double> v = EvaluateAll(sets, F, a, b);
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] < best || std::isnan(v[i]) || std::isnan(best)) {
        best = v[i];
        bestE = at[i].first;
        bestQ = at[i].second;
      }
    // The next window runs from 0.7 to 1.25 times the best values, lower ends held at Emin and
    // Qmin; upper ends are not held, so later passes may go past the first window. bestE = 0.4
    // gives 0.28..0.5.
    Elo = std::max(0.7 * bestE, s.Emin);
    Ehi = 1.25 * bestE;
    Qlo = std::max(0.7 * bestQ, s.Qmin);
    Qhi = 1.25 * bestQ;
    // Later passes cover the narrowed window in LaterE and LaterQ steps.
    nE = s.LaterE;
    nQ = s.LaterQ;
  }
  return EvenTemperedSet(s.n, bestE, bestQ);
}

bool RefineExponents(std::vector<double>& a, const TExpsObjective& F, const TExponentRefinement& r, double p0,
                     double p1) {
  const int n = static_cast<int>(a.size());
  // An empty set returns at once without calling F.
  if (n == 0) return true;
  // HasDPrevStart lets a caller give a large starting value so the first sweep cannot count as
  // converged.
  double Dprev = r.HasDPrevStart ? r.DPrevStart : F(a);
  std::vector<double> divisors;
  // One pass per step divisor: FixedStep100 gives 100 alone, otherwise 10^pFirst..10^pLast, so
  // Refinement(0, 5, …) gives 1, 10, …, 1e5 and steps from the whole exponent down to a
  // hundred-thousandth of it. pFirst > pLast gives no pass.
  if (r.FixedStep100) {
    divisors.push_back(100.0);
  } else {
    for (int p = r.pFirst; p <= r.pLast; ++p) divisors.push_back(std::pow(10.0, p));
  }
  for (size_t pass = 0; pass < divisors.size(); ++pass) {
    // Progress stays at the start fraction of the pass while the pass runs.
    const double frac = p0 + (p1 - p0) * static_cast<double>(pass) / static_cast<double>(divisors.size());
    for (int sweep = 0; sweep < r.SweepLimit;) {
      int repeats = 0;
      // Exponents are treated from the last to the first; s moves down only when the current
      // exponent counts as settled.
      for (int s = n - 1; s >= 0;) {
        if (!SetProgress(frac)) throw EInterrupted();
        const double old = a[static_cast<size_t>(s)];
        double delta = old / divisors[pass];
        // The step is relative to the exponent, with MinStep as a floor.
        if (delta < r.MinStep) delta = r.MinStep;
        double nw = old;
        try {
          const double D0 = F(a);
          a[static_cast<size_t>(s)] = old + delta;
          const double D1 = F(a);
          a[static_cast<size_t>(s)] = old + 2 * delta;
          const double D2 = F(a);
          a[static_cast<size_t>(s)] = old;
          // Forward differences: gradient (D1 − D0)/δ and curvature v/δ² make the Newton step −(D1
          // − D0)δ/v, damped below. With D0 = 1, D1 = 0.9, D2 = 0.84 and damping 0.6, v = 0.04 and
          // the exponent moves by +1.5δ.
          const double v = D2 - 2 * D1 + D0;
          // A curvature smaller in size than CurvatureThreshold gives no step.
          if (std::fabs(v) >= r.CurvatureThreshold) {
            nw = old - r.Damping * (D1 - D0) / v * delta;
            // A step is refused when it is not finite, lies outside LowerBound..UpperBound, or
            // brings the ratio to the next exponent (a[s+1]/nw) or from the previous one
            // (nw/a[s−1]) below RatioLimit; the ratio tests keep an ascending set spaced.
            const bool refused = !std::isfinite(nw) || nw < r.LowerBound ||
                                 (s + 1 < n && a[static_cast<size_t>(s + 1)] / nw < r.RatioLimit) ||
                                 (s > 0 && nw / a[static_cast<size_t>(s - 1)] < r.RatioLimit) || nw > r.UpperBound;
            if (refused) nw = old;
          }
          a[static_cast<size_t>(s)] = nw;
          // A step that makes things worse is undone, and the exponent counts as settled:
          // treating it again would compute the same step for ever.
          if (F(a) > D0) {
            a[static_cast<size_t>(s)] = old;
            nw = old;
          }
        } catch (const EInterrupted&) {
          throw;
        } catch (...) {
          a[static_cast<size_t>(s)] = old;
          if (r.ErrorEnds) return false;
          nw = old;
        }
        // A move smaller than δ settles the exponent; a larger move is followed by another step on
        // the same exponent, up to kMaxRepeatsPerExponent.
        if (std::fabs(nw - old) < delta || ++repeats >= kMaxRepeatsPerExponent) {
          --s;
          repeats = 0;
        }
      }
      // Convergence compares whole sweeps: exact equality with ExactConvergence, else a change
      // below Convergence. Dprev carries over into the next pass, and SweepLimit caps the sweeps
      // of each pass.
      const double D = F(a);
      ++sweep;
      const bool converged = r.ExactConvergence ? D == Dprev : std::fabs(D - Dprev) < r.Convergence;
      if (converged) break;
      Dprev = D;
    }
  }
  return true;
}

// ---- TPointAppraximator --------------------------------------------------------------------------

void TPointAppraximator::Init() {
  MaxR = 3.5;
  Points = nullptr;
  ApproximateNonProgression = true;
  ExistBas = nullptr;
  eNum = 0;
  MinE = 0.01;
  MaxE = 1.0;
  MinQ = 1.3;
  MaxQ = 3.0;
  // RoundHalfEven absorbs the rounding of the quotients: the defaults give 99 steps of 0.01 and 17
  // of 0.1, so the first pass scores 100 × 18 sets.
  nCoarseIterE = static_cast<int>(RoundHalfEven((MaxE - MinE) / 0.01));
  nCoarseIterQ = static_cast<int>(RoundHalfEven((MaxQ - MinQ) / 0.1));
}

namespace {
const TGeneralBasisFunctions& NoFunctions() {
  // A function-local static built once, so a TExistingFit can keep a reference to it when ExistBas
  // or Points is null.
  static const TGeneralBasisFunctions none(false);
  return none;
}
const TDoubleList& NoPoints() {
  static const TDoubleList none;
  return none;
}
}  // namespace

std::unique_ptr<TDoubleList> TPointAppraximator::ApproxByCoefsAccountingExistingBasis(const TDoubleList& Values,
                                                                                      const TDoubleList& Exps,
                                                                                      int Lplus1) const {
  // Only points with r ≤ MaxR take part here, unlike the TBasisGenerator forms, which use every
  // point.
  const TExistingFit fit(ExistBas ? *ExistBas : NoFunctions(), Points ? *Points : NoPoints(), MaxR, true);
  return fit.Fit(Values, Vec(Exps), Lplus1);
}

std::unique_ptr<TDoubleLists> TPointAppraximator::ApproxByCoefsAccountingExistingBasis(const TDoubleLists& ValuesList,
                                                                                       const TDoubleList& Exps,
                                                                                       int Lplus1) const {
  const TExistingFit fit(ExistBas ? *ExistBas : NoFunctions(), Points ? *Points : NoPoints(), MaxR, true);
  return fit.Fit(ValuesList, Vec(Exps), Lplus1);
}

double TPointAppraximator::GetDispersionAccountingExistingBasis(const TDoubleList& Values, const TDoubleList& Exps,
                                                                const TDoubleList* Coefs, int Lplus1) const {
  const TExistingFit fit(ExistBas ? *ExistBas : NoFunctions(), Points ? *Points : NoPoints(), MaxR, true);
  return fit.Dispersion(Values, Vec(Exps), Coefs, Lplus1);
}

double TPointAppraximator::GetDispersionWAccountingExistingBasis(const TDoubleLists& ValuesList,
                                                                 const TDoubleList& Exps,
                                                                 const TDoubleLists* CoefsList, int Lplus1) const {
  const TExistingFit fit(ExistBas ? *ExistBas : NoFunctions(), Points ? *Points : NoPoints(), MaxR, true);
  return fit.DispersionW(ValuesList, Vec(Exps), CoefsList, Lplus1);
}

// Scores exponent sets by TExistingFit::Objective over all curves, searches, optionally refines,
// then fits each curve once more. With FullDecomposition each existing function is expanded into
// its primitives, ahead of the new exponents. A failed final fit leaves the function with its
// exponents and an empty coefficient list.
std::unique_ptr<TGeneralBasisFunctions> TPointAppraximator::GenBestExpsAccountingExistingBasis(
    const TDoubleLists& SetOfCurves, int AL, bool FullDecomposition) const {
  const TGeneralBasisFunctions& exist = ExistBas ? *ExistBas : NoFunctions();
  const TExistingFit fit(exist, Points ? *Points : NoPoints(), MaxR, true);
  const int Lplus1 = AL + 1;
  // EvaluateAll calls F from several threads at once; F only reads fit and SetOfCurves.
  const TExpsObjective F = [&](const std::vector<double>& e) { return fit.Objective(SetOfCurves, e, Lplus1); };
  TEvenTemperedSearch s;
  s.n = eNum;
  s.First0 = MinE;
  s.Ratio0 = MinQ;
  s.Elo = MinE;
  s.Ehi = MaxE;
  s.nE = nCoarseIterE;
  s.Qlo = MinQ;
  s.Qhi = MaxQ;
  s.nQ = nCoarseIterQ;
  s.Passes = 3;
  s.LaterE = 30;
  s.LaterQ = 30;
  s.Emin = MinE;
  s.Qmin = MinQ;
  // The search takes the whole progress range when no refinement follows, else the first half.
  std::vector<double> exps = SearchEvenTempered(s, F, 0, ApproximateNonProgression ? 0.5 : 1.0);
  if (ApproximateNonProgression)
    RefineExponents(exps, F, Refinement(0, 5, 10000, 0.6, MinE, MinQ, 1e8, 1e-7, 1e-7), 0.5, 1.0);
  auto out = std::make_unique<TGeneralBasisFunctions>(true);
  const int ne = exist.Count();
  for (int c = 0; c < SetOfCurves.Count(); ++c) {
    auto co = fit.Fit(*SetOfCurves.Get(c), exps, Lplus1);
    std::vector<double> allExps;
    auto allCoefs = std::make_unique<TDoubleList>();
    if (co && FullDecomposition) {
      for (int i = 0; i < ne; ++i) {
        const TGeneralBasisFunction* f = exist.Get(i);
        const int m = f->GeneralExps ? std::min(f->GeneralExps->Count(), f->GeneralCoefs->Count()) : 0;
        for (int k = 0; k < m; ++k) {
          allExps.push_back(f->GeneralExps->GetItems(k));
          // co(i) is the fitted weight of existing function i, so each of its primitives enters
          // with its coefficient scaled by it.
          allCoefs->Add(f->GeneralCoefs->GetItems(k) * co->GetItems(i));
        }
      }
    }
    for (size_t k = 0; k < exps.size(); ++k) {
      allExps.push_back(exps[k]);
      // Coefficients of the new exponents follow the ne existing ones in co.
      if (co) allCoefs->Add(co->GetItems(ne + static_cast<int>(k)));
    }
    auto f = NewFunction(allExps, AL, std::move(allCoefs));
    // The dispersion uses the full coefficient vector, existing functions included.
    f->Dispers = fit.Dispersion(*SetOfCurves.Get(c), exps, co.get(), Lplus1);
    out->Add(std::move(f));
  }
  return out;
}

// ---- TBasisGenerator: fits ----------------------------------------------------------------------

void TBasisGenerator::SetSearchThreads(int n) { gSearchThreads.store(std::max(0, n)); }
int TBasisGenerator::GetSearchThreads() { return gSearchThreads.load(); }

// Trapezoid-weighted fit over the whole grid; nullptr when the system cannot be solved.
std::unique_ptr<TDoubleList> TBasisGenerator::ApproxByCoefs(const TDoubleList& Points, const TDoubleList& Values,
                                                            const TDoubleList& Exps, int Lplus1) {
  const TGrid g = MakeGrid(Points, Lplus1);
  const std::vector<double> e = Vec(Exps);
  return FitCurve(g, ExpTable(g, e), e, Values, Lplus1);
}

// The exponent table is built once for all curves; one failing curve makes the result nullptr.
std::unique_ptr<TDoubleLists> TBasisGenerator::ApproxByCoefs(const TDoubleList& Points, const TDoubleLists& ValuesList,
                                                             const TDoubleList& Exps, int Lplus1) {
  const TGrid g = MakeGrid(Points, Lplus1);
  const std::vector<double> e = Vec(Exps);
  const std::vector<double> et = ExpTable(g, e);
  auto out = std::make_unique<TDoubleLists>();
  for (int c = 0; c < ValuesList.Count(); ++c) {
    auto co = FitCurve(g, et, e, *ValuesList.Get(c), Lplus1);
    if (!co) return nullptr;
    out->Add(std::move(co));
  }
  return out;
}

std::unique_ptr<TDoubleList> TBasisGenerator::ApproxByCoefsAccountingExistingBasis(
    const TGeneralBasisFunctions& ExistBas, const TDoubleList& Points, const TDoubleList& Values,
    const TDoubleList& Exps, int Lplus1) {
  // Every point takes part here (limit false), so the 0 passed as maxR has no effect.
  return TExistingFit(ExistBas, Points, 0, false).Fit(Values, Vec(Exps), Lplus1);
}

std::unique_ptr<TDoubleLists> TBasisGenerator::ApproxByCoefsAccountingExistingBasis(
    const TGeneralBasisFunctions& ExistBas, const TDoubleList& Points, const TDoubleLists& ValuesList,
    const TDoubleList& Exps, int Lplus1) {
  return TExistingFit(ExistBas, Points, 0, false).Fit(ValuesList, Vec(Exps), Lplus1);
}

// Discrete least squares of SourceCurve ≈ Σ c_i B_i over the first m points, m the smallest of
// MaxPoint and every list length; plain sums, no weights.
std::unique_ptr<TDoubleList> TBasisGenerator::GetApproxCoefs(const TDoubleList& SourceCurve, const TDoubleList& Points,
                                                             const TDoubleLists& BasisOrbitals, int MaxPoint) {
  int m = std::min(MaxPoint, Points.Count());
  m = std::min(m, SourceCurve.Count());
  for (int i = 0; i < BasisOrbitals.Count(); ++i) m = std::min(m, BasisOrbitals.Get(i)->Count());
  const int n = BasisOrbitals.Count();
  TQMatrix M(n);
  TRealArray b(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    const std::vector<double>& Bi = BasisOrbitals.Get(i)->Items();
    double s = 0;
    for (int j = 0; j < m; ++j) s += SourceCurve.Items()[static_cast<size_t>(j)] * Bi[static_cast<size_t>(j)];
    b[static_cast<size_t>(i)] = s;
    for (int k = 0; k < n; ++k) {
      const std::vector<double>& Bk = BasisOrbitals.Get(k)->Items();
      double t = 0;
      for (int j = 0; j < m; ++j) t += Bi[static_cast<size_t>(j)] * Bk[static_cast<size_t>(j)];
      M(i, k) = t;
    }
  }
  return Solve(M, b);
}

// Normal equations of the three-dimensional least-squares fit of Σ c_l exp(−a_l r²) by the new
// exponents: M(i, k) = S3(β_i + β_k), b_i = Σ c_l S3(β_i + a_l). The two trailing doubles and the
// flag are not used.
std::unique_ptr<TDoubleList> TBasisGenerator::GenBestCoeffs(const TDoubleList& OriExps, const TDoubleList& OriCoefs,
                                                            const TDoubleList& NewExps, double, double, bool) {
  const int n = NewExps.Count();
  const int no = std::min(OriExps.Count(), OriCoefs.Count());
  TQMatrix M(n);
  TRealArray b(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    const double bi = NewExps.GetItems(i);
    for (int k = 0; k < n; ++k) M(i, k) = S3(bi + NewExps.GetItems(k));
    double s = 0;
    for (int l = 0; l < no; ++l) s += OriCoefs.GetItems(l) * S3(bi + OriExps.GetItems(l));
    b[static_cast<size_t>(i)] = s;
  }
  return Solve(M, b);
}

// Same matrix as GenBestCoeffs, but the right side uses RadialGaussIntegral(2, β_i + a_l, 0, Rc)
// in place of S3.
std::unique_ptr<TDoubleList> TBasisGenerator::GenBestCoeffsRc(const TDoubleList& OriExps, const TDoubleList& OriCoefs,
                                                              const TDoubleList& NewExps, double Rc) {
  const int n = NewExps.Count();
  const int no = std::min(OriExps.Count(), OriCoefs.Count());
  TQMatrix M(n);
  TRealArray b(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    const double bi = NewExps.GetItems(i);
    for (int k = 0; k < n; ++k) M(i, k) = S3(bi + NewExps.GetItems(k));
    double s = 0;
    for (int l = 0; l < no; ++l) s += OriCoefs.GetItems(l) * RadialGaussIntegral(2, bi + OriExps.GetItems(l), 0, Rc);
    b[static_cast<size_t>(i)] = s;
  }
  return Solve(M, b);
}

// ---- dispersions ------------------------------------------------------------------------------------

namespace {
// s11 + s22 − 2·s12, the squared distance between the two sums under pair integrals given as
// functions of the summed exponent; with one metric throughout, identical lists give 0. Each sum
// uses the shorter of its exponent and coefficient lists.
template <typename Metric1, typename Metric12, typename Metric2>
double Dispersion(const TDoubleList& E1, const TDoubleList& C1, const TDoubleList& E2, const TDoubleList& C2,
                  Metric1 m11, Metric12 m12, Metric2 m22) {
  const int n1 = std::min(E1.Count(), C1.Count()), n2 = std::min(E2.Count(), C2.Count());
  double s11 = 0, s22 = 0, s12 = 0;
  for (int i = 0; i < n1; ++i)
    for (int k = 0; k < n1; ++k) s11 += C1.GetItems(i) * C1.GetItems(k) * m11(E1.GetItems(i) + E1.GetItems(k));
  for (int i = 0; i < n2; ++i)
    for (int k = 0; k < n2; ++k) s22 += C2.GetItems(i) * C2.GetItems(k) * m22(E2.GetItems(i) + E2.GetItems(k));
  for (int i = 0; i < n1; ++i)
    for (int k = 0; k < n2; ++k) s12 += C1.GetItems(i) * C2.GetItems(k) * m12(E1.GetItems(i) + E2.GetItems(k));
  return s11 + s22 - 2 * s12;
}
}  // namespace

double TBasisGenerator::GetDispersion(const TDoubleList& Exps1, const TDoubleList& Coefs1, const TDoubleList& Exps2,
                                      const TDoubleList& Coefs2, double, double) {
  // The full three-dimensional squared distance; the two doubles are not used.
  return Dispersion(Exps1, Coefs1, Exps2, Coefs2, S3, S3, S3);
}

double TBasisGenerator::GetDispersionOfDeriv(const TDoubleList& Exps1, const TDoubleList& Coefs1,
                                             const TDoubleList& Exps2, const TDoubleList& Coefs2) {
  // Same form with S1 in all three sums.
  return Dispersion(Exps1, Coefs1, Exps2, Coefs2, S1, S1, S1);
}

double TBasisGenerator::GetDispersionRc(const TDoubleList& Exps1, const TDoubleList& Coefs1, const TDoubleList& Exps2,
                                        const TDoubleList& Coefs2, double Rc) {
  // The own and cross terms of the first sum use the Rc-limited integral, the second sum's own
  // term the full S3.
  auto inner = [Rc](double a) { return RadialGaussIntegral(2, a, 0, Rc); };
  return Dispersion(Exps1, Coefs1, Exps2, Coefs2, inner, inner, S3);
}

// Plain sum of squared differences over the first m points; the last argument is not used.
double TBasisGenerator::GetDispersionNum(const TDoubleList& Curve1, const TDoubleList& Curve2, int MaxPoint,
                                         const TDoubleList&) {
  const int m = std::min({MaxPoint, Curve1.Count(), Curve2.Count()});
  double s = 0;
  for (int j = 0; j < m; ++j) {
    const double d = Curve2.GetItems(j) - Curve1.GetItems(j);
    s += d * d;
  }
  return s;
}

// NSteps + 1 equally spaced points from R1 to R2, both ends included, without interval weights;
// NSteps = 0 uses R1 alone and a negative NSteps gives 0.
double TBasisGenerator::GetDispersionNum(const TDoubleList& Exps1, const TDoubleList& Coefs1, const TDoubleList& Exps2,
                                         const TDoubleList& Coefs2, double R1, double R2, int NSteps) {
  auto g = [](const TDoubleList& E, const TDoubleList& C, double r) {
    double s = 0;
    for (int k = 0; k < std::min(E.Count(), C.Count()); ++k) s += C.GetItems(k) * std::exp(-E.GetItems(k) * r * r);
    return s;
  };
  double s = 0;
  for (int k = 0; k <= NSteps; ++k) {
    const double r = NSteps > 0 ? R1 + k * (R2 - R1) / NSteps : R1;
    const double d = g(Exps2, Coefs2, r) - g(Exps1, Coefs1, r);
    s += d * d;
  }
  return s;
}

double TBasisGenerator::GetDispersion(const TDoubleList& Points, const TDoubleList& Values, const TDoubleList& Exps,
                                      const TDoubleList* Coefs, int Lplus1, double CoreRadius, double CoreFactor) {
  // A null Coefs returns 0 before any grid is built.
  if (!Coefs) return 0;
  const TGrid g = MakeGrid(Points, Lplus1);
  const std::vector<double> e = Vec(Exps);
  return CurveDispersion(g, ExpTable(g, e), e, Values, Coefs, Lplus1, CoreRadius, CoreFactor);
}

// Each curve's grid dispersion times Weight; a curve beyond the end of CoefsList adds 0.
double TBasisGenerator::GetDispersionW(const TDoubleList& Points, const TDoubleLists& ValuesList,
                                       const TDoubleList& Exps, const TDoubleLists& CoefsList, int Lplus1,
                                       double CoreRadius, double CoreFactor, const TDoubleList* NatOccList) {
  const TGrid g = MakeGrid(Points, Lplus1);
  const std::vector<double> e = Vec(Exps);
  const std::vector<double> et = ExpTable(g, e);
  double s = 0;
  for (int i = 0; i < ValuesList.Count(); ++i) {
    const TDoubleList* c = i < CoefsList.Count() ? CoefsList.Get(i) : nullptr;
    s += Weight(NatOccList, i) * CurveDispersion(g, et, e, *ValuesList.Get(i), c, Lplus1, CoreRadius, CoreFactor);
  }
  return s;
}

double TBasisGenerator::GetDispersionAccountingExistingBasis(const TGeneralBasisFunctions& ExistBas,
                                                             const TDoubleList& Points, const TDoubleList& Values,
                                                             const TDoubleList& Exps, const TDoubleList* Coefs,
                                                             int Lplus1) {
  return TExistingFit(ExistBas, Points, 0, false).Dispersion(Values, Vec(Exps), Coefs, Lplus1);
}

double TBasisGenerator::GetDispersionWAccountingExistingBasis(const TGeneralBasisFunctions& ExistBas,
                                                              const TDoubleList& Points,
                                                              const TDoubleLists& ValuesList, const TDoubleList& Exps,
                                                              const TDoubleLists* CoefsList, int Lplus1) {
  return TExistingFit(ExistBas, Points, 0, false).DispersionW(ValuesList, Vec(Exps), CoefsList, Lplus1);
}

// ---- other ----------------------------------------------------------------------------------------

double TBasisGenerator::GetNorm(const TDoubleList& Exps, const TDoubleList& Coefs) {
  const int n = std::min(Exps.Count(), Coefs.Count());
  double s = 0;
  for (int k = 0; k < n; ++k)
    for (int l = 0; l < n; ++l) s += Coefs.GetItems(k) * Coefs.GetItems(l) * S3(Exps.GetItems(k) + Exps.GetItems(l));
  return s;
}

// r^Lplus1 Σ c_k exp(−α_k r²) at each point, the model the grid fits use.
std::unique_ptr<TDoubleList> TBasisGenerator::GetValuesInPoints(const TDoubleList& Points, const TDoubleList& Exps,
                                                                const TDoubleList& Coefs, int Lplus1) {
  auto out = std::make_unique<TDoubleList>();
  const int n = std::min(Exps.Count(), Coefs.Count());
  for (double r : Points.Items()) {
    double g = 0;
    for (int k = 0; k < n; ++k) g += Coefs.GetItems(k) * std::exp(-Exps.GetItems(k) * r * r);
    out->Add(std::pow(r, Lplus1) * g);
  }
  return out;
}

// 1001 rows, r stepping from R1 to R2 in 1000 equal steps, each with the original value, the new
// value and new minus original.
std::vector<std::string> TBasisGenerator::GetFitComparison(const TDoubleList& OriExps, const TDoubleList& OriCoefs,
                                                           const TDoubleList& NewExps, const TDoubleList& NewCoefs,
                                                           double R1, double R2) {
  std::vector<std::string> lines;
  auto g = [](const TDoubleList& E, const TDoubleList& C, double r) {
    double s = 0;
    for (int k = 0; k < std::min(E.Count(), C.Count()); ++k) s += C.GetItems(k) * std::exp(-E.GetItems(k) * r * r);
    return s;
  };
  for (int k = 0; k <= 1000; ++k) {
    const double r = R1 + k * (R2 - R1) / 1000;
    const double a = g(OriExps, OriCoefs, r), b = g(NewExps, NewCoefs, r);
    lines.push_back(Format("%16.8e %22.14e %22.14e %22.14e", {r, a, b, b - a}));
  }
  return lines;
}

// ---- searches ---------------------------------------------------------------------------------------

std::unique_ptr<TGeneralBasisFunction> TBasisGenerator::GenBest(const TDoubleList& OriExps, const TDoubleList& OriCoefs,
                                                                int AL, double R1, double R2) {
  // A set is scored by solving for its coefficients with GenBestCoeffs and taking the
  // three-dimensional dispersion; a failed solve scores kFailedFit.
  const TExpsObjective F = [&](const std::vector<double>& e) {
    const TDoubleList ne(e);
    auto c = GenBestCoeffs(OriExps, OriCoefs, ne, R1, R2, false);
    if (!c) return kFailedFit;
    return GetDispersion(OriExps, OriCoefs, ne, *c, R1, R2);
  };
  TEvenTemperedSearch s;
  // Seven exponents; the first pass covers 201 first exponents over 0.001..2.0 and 38 ratios over
  // 1.3..5.0 in steps of 0.1.
  s.n = 7;
  s.First0 = 0.001;
  s.Ratio0 = 1.3;
  s.Elo = 0.001;
  s.Ehi = 2.0;
  s.nE = 200;
  s.Qlo = 1.3;
  s.Qhi = 5.0;
  s.nQ = 37;
  s.Passes = 3;
  s.LaterE = 30;
  s.LaterQ = 30;
  s.Emin = 0.001;
  s.Qmin = 1.3;
  std::vector<double> exps = SearchEvenTempered(s, F, 0, 0.5);
  RefineExponents(exps, F, Refinement(0, 5, 10000, 0.6, 0.001, 1.3, 1e8, 1e-7, 1e-7), 0.5, 1.0);
  const TDoubleList ne(exps);
  auto c = GenBestCoeffs(OriExps, OriCoefs, ne, R1, R2, true);
  auto f = std::make_unique<TGeneralBasisFunction>();
  f->L = AL;
  // When the final solve fails the function carries only L and no exponent set, which GetNewBasis
  // reads as failure.
  if (!c) return f;
  const double d = GetDispersion(OriExps, OriCoefs, ne, *c, R1, R2);
  f = NewFunction(exps, AL, std::move(c));
  f->Dispers = d;
  return f;
}

std::unique_ptr<TGeneralBasisFunction> TBasisGenerator::GenBestRc(const TDoubleList& OriExps,
                                                                  const TDoubleList& OriCoefs, int AL, double Rc) {
  // Same scoring as GenBest, with the Rc-limited coefficients and dispersion.
  const TExpsObjective F = [&](const std::vector<double>& e) {
    const TDoubleList ne(e);
    auto c = GenBestCoeffsRc(OriExps, OriCoefs, ne, Rc);
    if (!c) return kFailedFit;
    return GetDispersionRc(OriExps, OriCoefs, ne, *c, Rc);
  };
  TEvenTemperedSearch s;
  // 40 exponents over four passes, the first covering 101 first exponents over 0.001..1.0 and 18
  // ratios over 1.3..3.0.
  s.n = 40;
  s.First0 = 1.0;
  s.Ratio0 = 1.5;
  s.Elo = 0.001;
  s.Ehi = 1.0;
  s.nE = 100;
  s.Qlo = 1.3;
  s.Qhi = 3.0;
  s.nQ = 17;
  s.Passes = 4;
  s.LaterE = 30;
  s.LaterQ = 30;
  s.Emin = 0.001;
  s.Qmin = 1.3;
  std::vector<double> exps = SearchEvenTempered(s, F, 0, 0.5);
  // Step α/100 alone (FixedStep100 overrides pFirst and pLast), stopping when a sweep leaves F
  // exactly unchanged; DPrevStart 1e11 keeps the first sweep from counting as converged, and any
  // failure of F ends with a bare function.
  TExponentRefinement r = Refinement(0, 0, 1000, 0.5, 0.001, 1.3, std::numeric_limits<double>::infinity(), 1e-7, 0);
  r.FixedStep100 = true;
  r.ExactConvergence = true;
  r.HasDPrevStart = true;
  r.DPrevStart = 1e11;
  r.ErrorEnds = true;
  auto f = std::make_unique<TGeneralBasisFunction>();
  f->L = AL;
  if (!RefineExponents(exps, F, r, 0.5, 1.0)) return f;
  const TDoubleList ne(exps);
  auto c = GenBestCoeffsRc(OriExps, OriCoefs, ne, Rc);
  if (!c) return f;
  const double d = GetDispersionRc(OriExps, OriCoefs, ne, *c, Rc);
  f = NewFunction(exps, AL, std::move(c));
  f->Dispers = d;
  return f;
}

// Scores sets by the Weight-weighted CurveDispersion of each curve's own fit. Search steps are
// 0.01 in the first exponent and 0.05 in the ratio, so MinE 0.01 and MaxE 1.0 give 99 steps. After
// the search and any refinement every curve is fitted again; a failed fit returns an empty list.
std::unique_ptr<TGeneralBasisFunctions> TBasisGenerator::GenBestExps(const TDoubleList& Points,
                                                                     const TDoubleLists& SetOfCurves, int AL, int eNum,
                                                                     bool ApproximateNonProgression, double CoreRadius,
                                                                     double CoreFactor, double MinE, double MaxE,
                                                                     double MinQ, double MaxQ,
                                                                     const TDoubleList* NatOccList) {
  const int Lplus1 = AL + 1;
  const TGrid g = MakeGrid(Points, Lplus1);
  const TExpsObjective F = [&](const std::vector<double>& e) {
    const std::vector<double> et = ExpTable(g, e);
    double s = 0;
    for (int i = 0; i < SetOfCurves.Count(); ++i) {
      auto c = FitCurve(g, et, e, *SetOfCurves.Get(i), Lplus1);
      if (!c) return kFailedFit;
      s += Weight(NatOccList, i) * CurveDispersion(g, et, e, *SetOfCurves.Get(i), c.get(), Lplus1, CoreRadius, CoreFactor);
    }
    return s;
  };
  TEvenTemperedSearch s;
  s.n = eNum;
  s.First0 = MinE;
  s.Ratio0 = MinQ;
  s.Elo = MinE;
  s.Ehi = MaxE;
  s.nE = static_cast<int>(RoundHalfEven((MaxE - MinE) / 0.01));
  s.Qlo = MinQ;
  s.Qhi = MaxQ;
  s.nQ = static_cast<int>(RoundHalfEven((MaxQ - MinQ) / 0.05));
  s.Passes = 3;
  s.LaterE = 50;
  s.LaterQ = 50;
  s.Emin = MinE;
  s.Qmin = MinQ;
  std::vector<double> exps = SearchEvenTempered(s, F, 0, ApproximateNonProgression ? 0.5 : 1.0);
  if (ApproximateNonProgression) {
    // Thirteen passes with divisors 10^−2..10^10, the first stepping by 100 times the exponent;
    // MinStep 1e−10 keeps tiny exponents moving.
    TExponentRefinement r = Refinement(-2, 10, 10000, 0.6, 1e-5, 1.2, 1e10, 1e-10, 1e-10);
    r.MinStep = 1e-10;
    RefineExponents(exps, F, r, 0.5, 1.0);
  }
  auto out = std::make_unique<TGeneralBasisFunctions>(true);
  const TDoubleList ne(exps);
  auto coefs = ApproxByCoefs(Points, SetOfCurves, ne, Lplus1);
  if (!coefs) return out;
  const std::vector<double> et = ExpTable(g, exps);
  for (int i = 0; i < SetOfCurves.Count(); ++i) {
    // Each function gets its own copy of the coefficients, since coefs keeps owning its lists.
    auto c = coefs->Get(i)->GetCopyList();
    const double d = CurveDispersion(g, et, exps, *SetOfCurves.Get(i), c.get(), Lplus1, CoreRadius, CoreFactor);
    auto f = NewFunction(exps, AL, std::move(c));
    f->Dispers = d;
    out->Add(std::move(f));
  }
  return out;
}

std::unique_ptr<TGeneralBasisFunctions> TBasisGenerator::GenBestExpsAccountingExistingBasis(
    const TGeneralBasisFunctions& ExistBas, const TDoubleList& Points, const TDoubleLists& SetOfCurves, int AL,
    int eNum, bool ApproximateNonProgression) {
  const int Lplus1 = AL + 1;
  // Every point takes part; the window is fixed at 0.1..1.0 in 90 steps for the first exponent and
  // 1.3..3.0 in 17 for the ratio.
  const TExistingFit fit(ExistBas, Points, 0, false);
  const TExpsObjective F = [&](const std::vector<double>& e) { return fit.Objective(SetOfCurves, e, Lplus1); };
  TEvenTemperedSearch s;
  s.n = eNum;
  s.First0 = 0.1;
  s.Ratio0 = 1.3;
  s.Elo = 0.1;
  s.Ehi = 1.0;
  s.nE = 90;
  s.Qlo = 1.3;
  s.Qhi = 3.0;
  s.nQ = 17;
  s.Passes = 3;
  s.LaterE = 30;
  s.LaterQ = 30;
  s.Emin = 0.1;
  s.Qmin = 1.3;
  std::vector<double> exps = SearchEvenTempered(s, F, 0, ApproximateNonProgression ? 0.5 : 1.0);
  if (ApproximateNonProgression)
    RefineExponents(exps, F, Refinement(0, 5, 10000, 0.6, 0.1, 1.3, 1e8, 1e-7, 1e-7), 0.5, 1.0);
  auto out = std::make_unique<TGeneralBasisFunctions>(true);
  const int ne = ExistBas.Count();
  for (int c = 0; c < SetOfCurves.Count(); ++c) {
    auto co = fit.Fit(*SetOfCurves.Get(c), exps, Lplus1);
    auto mine = std::make_unique<TDoubleList>();
    if (co)
      for (size_t k = 0; k < exps.size(); ++k) mine->Add(co->GetItems(ne + static_cast<int>(k)));
    auto f = NewFunction(exps, AL, std::move(mine));
    f->Dispers = fit.Dispersion(*SetOfCurves.Get(c), exps, co.get(), Lplus1);
    out->Add(std::move(f));
  }
  return out;
}

// ---- new bases ----------------------------------------------------------------------------------------

namespace {

// Coefficients of plain Gaussians from coefficients of normalised primitives, and back.
std::unique_ptr<TDoubleList> ScaledByNorm(const TGeneralBasisFunction& f, bool multiply) {
  auto c = std::make_unique<TDoubleList>();
  // The factor is TBasis::GetNorm(L, α) per exponent; the result has as many entries as the
  // shorter list, none when there is no exponent set.
  const int n = f.GeneralExps ? std::min(f.GeneralExps->Count(), f.GeneralCoefs->Count()) : 0;
  for (int k = 0; k < n; ++k) {
    const double N = TBasis::GetNorm(f.L, f.GeneralExps->GetItems(k));
    c->Add(multiply ? f.GeneralCoefs->GetItems(k) * N : f.GeneralCoefs->GetItems(k) / N);
  }
  return c;
}

// Builds a generated basis that owns a full copy of ForAtom and one atomic basis on that copy; fit
// maps each function of the original atom's basis to a new one on the copy, and null results are
// skipped. An atom without a basis in OriBas gives an empty atomic basis.
template <typename Fit>
std::unique_ptr<TGeneratedGeneralBasis> NewBasis(const TGeneralBasis& OriBas, const TAtom& ForAtom, Fit fit) {
  auto nb = std::make_unique<TGeneratedGeneralBasis>();
  auto copy = FullCopy(ForAtom);
  TAtom* atom = copy.get();
  nb->OwnedAtoms->Add(std::move(copy));
  TGeneralAtomicBasis* ab = nb->Add(std::make_unique<TGeneralAtomicBasis>(atom));
  const TGeneralAtomicBasis* src = OriBas.GetForAtom(&ForAtom);
  if (!src) return nb;
  for (int i = 0; i < src->GeneralBasisFunctions.Count(); ++i) {
    const TGeneralBasisFunction& f = *src->GeneralBasisFunctions.Get(i);
    auto g = fit(f, atom);
    if (g) ab->AttachBasisFunction(std::move(g));
  }
  return nb;
}

}  // namespace

// Coefficients are turned into plain-Gaussian ones for GenBest over all space and back into
// normalised-primitive ones afterward; the exponents are cut to the coefficient count so both
// lists pair up.
std::unique_ptr<TGeneratedGeneralBasis> TBasisGenerator::GetNewBasis(const TGeneralBasis& OriBas, const TAtom& ForAtom) {
  return NewBasis(OriBas, ForAtom, [](const TGeneralBasisFunction& f,
                                      TAtom* atom) -> std::unique_ptr<TGeneralBasisFunction> {
    if (!f.GeneralExps) return nullptr;
    auto plain = ScaledByNorm(f, true);
    TDoubleList exps(std::vector<double>(f.GeneralExps->lst->Items().begin(),
                                         f.GeneralExps->lst->Items().begin() + plain->Count()));
    auto g = GenBest(exps, *plain, f.L, 0, 1e7);
    // GenBest leaves the exponent set absent when its final solve fails.
    if (!g->GeneralExps) return nullptr;
    g->ParentAtom = atom;
    g->L = f.L;
    g->GeneralCoefs = ScaledByNorm(*g, false);
    return g;
  });
}

// As GetNewBasis with the Rc-limited fit, only for functions whose NaturalOcc exceeds
// ApproxMinOcc, so a NaN occupation is skipped; the result is normalised, its overlap with the
// original stored, and 1/overlap kept as its Comment text.
std::unique_ptr<TGeneratedGeneralBasis> TBasisGenerator::GetNewBasisRc(const TGeneralBasis& OriBas,
                                                                       const TAtom& ForAtom, double Rc,
                                                                       double ApproxMinOcc) {
  return NewBasis(OriBas, ForAtom, [&](const TGeneralBasisFunction& f,
                                       TAtom* atom) -> std::unique_ptr<TGeneralBasisFunction> {
    if (!(f.NaturalOcc > ApproxMinOcc) || !f.GeneralExps) return nullptr;
    auto plain = ScaledByNorm(f, true);
    TDoubleList exps(std::vector<double>(f.GeneralExps->lst->Items().begin(),
                                         f.GeneralExps->lst->Items().begin() + plain->Count()));
    auto g = GenBestRc(exps, *plain, f.L, Rc);
    if (!g->GeneralExps) return nullptr;
    g->ParentAtom = atom;
    g->L = f.L;
    g->NaturalOcc = f.NaturalOcc;
    g->GeneralCoefs = ScaledByNorm(*g, false);
    g->Norm();
    g->OverlapWithOri = TBasisCalculator::GetOverlapWithReNorm(f, *g);
    g->Comment = FloatToStr(1 / g->OverlapWithOri);
    return g;
  });
}

}  // namespace zt
