#include "numerics/dens_solver.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "numerics/dens_kernels.h"
#include "numerics/dens_messages.h"

namespace zt {

namespace {

// Forward substitution on raw storage: y(i) = (b(i) - sum_{k<i} A(i,k) y(k)) / A(i,i).
void ForwardRaw(const TSqDensMatrix& a, double* y, const double* b) {
  const int n = a.Dim();
  const bool rowStore = a.ElemOrd() == TElemOrd::eoRow;
  double* const* blk = a.DblBlocks();
  for (int i = 1; i <= n; ++i) {
    const long double s = rowStore ? DotDbl(blk[i - 1], y, i - 1) : ColDot(blk, y, i - 1, i, 1);
    y[i - 1] = static_cast<double>((b[i - 1] - s) / a.D(i, i));
  }
}

// Back substitution with U's unit diagonal: x(i) -= sum_{k>i} A(i,k) x(k).
void BackRaw(const TSqDensMatrix& a, double* x) {
  const int n = a.Dim();
  const bool rowStore = a.ElemOrd() == TElemOrd::eoRow;
  double* const* blk = a.DblBlocks();
  for (int i = n - 1; i >= 1; --i) {
    const long double s = rowStore ? DotDbl(blk[i - 1] + i, x + i, n - i) : ColDot(blk + i, x + i, n - i, i, 1);
    x[i - 1] = static_cast<double>(x[i - 1] - s);
  }
}

// Column i of the inverse from a decomposed matrix: the unit vector e_i, permuted as the
// decomposition exchanged the rows, through both substitutions.
void InverseColumn(const TSqDensMatrix& a, const int32_t* perm, int i, double* e, double* x) {
  const int n = a.Dim();
  std::fill(e, e + n, 0.0);
  e[i - 1] = 1.0;
  for (int k = 1; k <= n; ++k) {
    const int p = perm[k - 1];
    if (p != k) std::swap(e[k - 1], e[p - 1]);
  }
  ForwardRaw(a, x, e);
  BackRaw(a, x);
}

}  // namespace

void ForwardSubstitution(const TSqDensMatrix& a, TDensVector& y, const TDensVector& b) {
  ForwardRaw(a, y.Dbl(), b.Dbl());
}

void BackSubstitution(const TSqDensMatrix& a, TDensVector& x) { BackRaw(a, x.Dbl()); }

void SolveLinSystem(TSqDensMatrix& a, TDensVector& x, TDensVector& b, bool decompose, TDensVector& vPerm) {
  if (a.TypeEl() == TTypeEl::teInteger) a.Error(kitmsg::SolveInteger);
  if (x.TypeEl() != a.TypeEl() || b.TypeEl() != a.TypeEl()) a.Error(kitmsg::SolveTypes);
  if (a.TypeEl() != TTypeEl::teDouble) a.Error(kitmsg::OperationTypes);
  const int n = a.Dim();
  if (n >= 1 && vPerm.Dim() != n) vPerm.SetDim(n);
  if (x.Dim() != n || b.Dim() != n) a.Error(kitmsg::SolveDims, {n, x.Dim()});
  if (decompose) a.LU_Decomposition(vPerm);
  if (vPerm.TypeEl() != TTypeEl::teInteger) a.Error(kitmsg::PermNotInteger, {vPerm.Name()});
  const int32_t* perm = vPerm.Int();
  double* bb = b.Dbl();
  for (int i = 1; i <= n; ++i) {
    const int p = perm[i - 1];
    if (p != i) std::swap(bb[i - 1], bb[p - 1]);
  }
  ForwardSubstitution(a, x, b);
  BackSubstitution(a, x);
}

void GetInverse(std::unique_ptr<TSqDensMatrix>& a) {
  TSqDensMatrix& m = *a;
  const int n = m.Dim();
  TDensVector e(n, m.TypeEl(), "e_i");
  auto inv = std::make_unique<TSqDensMatrix>(n, m.Symmetry(), m.ElemOrd(), m.TypeEl(), "InvA");
  TDensVector hlp(n, m.TypeEl(), "HlpV");
  TDensVector perm(n, TTypeEl::teInteger, "V permutation");
  if (n >= 1) e.Put(1.0, 1);
  SolveLinSystem(m, hlp, e, true, perm);  // decomposes; errors leave the caller's matrix in place
  for (int r = 1; r <= n; ++r) inv->D(r, 1) = hlp.Dbl()[r - 1];

  // The remaining columns are independent solves with the same factors.  Large matrices share
  // them out between worker threads; every column is computed exactly as a serial solve would,
  // and the message pump runs on this thread between rounds.
  const int32_t* pv = perm.Int();
  const unsigned hw = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  const int threads = n >= 128 ? static_cast<int>(hw) : 1;
  const int round = threads * 16;
  std::vector<double> cols(static_cast<size_t>(round) * n);
  std::vector<double> work(static_cast<size_t>(threads) * n);
  for (int first = 2; first <= n; first += round) {
    const int last = std::min(n, first + round - 1);
    auto job = [&](int t) {
      double* ew = work.data() + static_cast<size_t>(t) * n;
      for (int i = first + t; i <= last; i += threads)
        InverseColumn(m, pv, i, ew, cols.data() + static_cast<size_t>(i - first) * n);
    };
    if (threads == 1 || last - first < threads) {
      for (int t = 0; t < threads; ++t) job(t);
    } else {
      std::vector<std::thread> pool;
      for (int t = 1; t < threads; ++t) pool.emplace_back(job, t);
      job(0);
      for (auto& th : pool) th.join();
    }
    for (int i = first; i <= last; ++i) {
      const double* x = cols.data() + static_cast<size_t>(i - first) * n;
      for (int r = 1; r <= n; ++r) inv->D(r, i) = x[r - 1];
    }
    KitProcessMessages();
  }
  a = std::move(inv);
}

int GetPseudoInverse(TSqDensMatrix& a) {
  if (a.TypeEl() != TTypeEl::teDouble) a.Error(kitmsg::PseudoOnlyReal);
  const int m = a.Rows();
  const int n = a.Columns();
  TDensVector s(std::max(n, 1), TTypeEl::teDouble, "S");
  TDensMatrix v(n, n, TElemOrd::eoRow, TTypeEl::teDouble, "V");
  TDensMatrix t(n, m, TElemOrd::eoRow, TTypeEl::teDouble, "TmpM");
  int err = 0;
  a.SVD_Decomposition(v, s, err);  // a now holds U
  const double* sv = s.Dbl();
  for (int p = 1; p <= n; ++p)
    for (int c = 1; c <= n; ++c) {
      const double sc = sv[c - 1];
      if (std::fabs(sc) > TolEps * (1.0 + std::fabs(sc))) {
        v.D(p, c) = v.D(p, c) / sc;
      } else {
        v.D(p, c) = 0.0;
      }
    }
  // T = V S+ U^T
  for (int p = 1; p <= n; ++p)
    for (int r = 1; r <= m; ++r) {
      long double sum = 0;
      for (int c = 1; c <= n; ++c) sum += static_cast<long double>(a.D(r, c)) * v.D(p, c);
      t.D(p, r) = static_cast<double>(sum);
    }
  const std::string name = a.Name();
  a.Assign(t);
  a.SetName(name);
  return err;
}

}  // namespace zt
