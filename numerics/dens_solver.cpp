#include "numerics/dens_solver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "numerics/dens_kernels.h"
#include "numerics/dens_messages.h"

namespace zt {

namespace {

// Forward substitution on raw storage: y(i) = (b(i) - sum_{k<i} A(i,k) y(k)) / A(i,i).
// b(i) = 0 for every i < from: those y(i) are 0 / A(i,i) without summing (the sums would be
// sums of zero products), which is what the full loop gives, signed zeros included.
void ForwardRaw(const TSqDensMatrix& a, double* y, const double* b, int from = 1) {
  const int n = a.Dim();
  const bool rowStore = a.ElemOrd() == TElemOrd::eoRow;
  double* const* blk = a.DblBlocks();
  for (int i = 1; i < from; ++i) y[i - 1] = 0.0 / a.D(i, i);
  for (int i = from; i <= n; ++i) {
    const long double s = rowStore ? DotDbl(blk[i - 1], y, i - 1) : ColDot(blk, y, i - 1, i, 1);
    y[i - 1] = static_cast<double>((b[i - 1] - s) / a.D(i, i));
  }
}

// Where the 1 of the unit vector e_i lands after the row exchanges of the decomposition.
int PermutedPosition(const int32_t* perm, int n, int i) {
  int pos = i;
  for (int k = 1; k <= n; ++k) {
    const int p = perm[k - 1];
    if (pos == k) {
      pos = p;
    } else if (pos == p) {
      pos = k;
    }
  }
  return pos;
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

// e := the unit vector e_i, its entries exchanged as the decomposition exchanged the rows.
void PermutedUnit(const int32_t* perm, int n, int i, double* e) {
  std::fill(e, e + n, 0.0);
  e[i - 1] = 1.0;
  for (int k = 1; k <= n; ++k) {
    const int p = perm[k - 1];
    if (p != k) std::swap(e[k - 1], e[p - 1]);
  }
}

// Column i of the inverse from a decomposed matrix: the permuted unit vector through both
// substitutions.
void InverseColumn(const TSqDensMatrix& a, const int32_t* perm, int i, double* e, double* x) {
  const int n = a.Dim();
  PermutedUnit(perm, n, i, e);
  ForwardRaw(a, x, e, PermutedPosition(perm, n, i));
  BackRaw(a, x);
}

// Four columns i..i+3 of the inverse at once from a row-stored decomposition: each row of the
// factors is read once for the four solves.  Every value is the same as InverseColumn's.
void InverseColumns4(const TSqDensMatrix& a, const int32_t* perm, int i, double* e, double* x) {
  const int n = a.Dim();
  double* const* blk = a.DblBlocks();
  double* ev[4];
  double* xv[4];
  for (int q = 0; q < 4; ++q) {
    ev[q] = e + static_cast<size_t>(q) * n;
    xv[q] = x + static_cast<size_t>(q) * n;
    PermutedUnit(perm, n, i + q, ev[q]);
  }
  int from = n;
  for (int q = 0; q < 4; ++q) from = std::min(from, PermutedPosition(perm, n, i + q));
  for (int r = 1; r < from; ++r) {
    const double z = 0.0 / blk[r - 1][r - 1];
    for (int q = 0; q < 4; ++q) xv[q][r - 1] = z;
  }
  long double s[4];
  for (int r = from; r <= n; ++r) {
    DotDbl4(blk[r - 1], xv[0], xv[1], xv[2], xv[3], r - 1, s);
    const double d = blk[r - 1][r - 1];
    for (int q = 0; q < 4; ++q) xv[q][r - 1] = static_cast<double>((ev[q][r - 1] - s[q]) / d);
  }
  for (int r = n - 1; r >= 1; --r) {
    DotDbl4(blk[r - 1] + r, xv[0] + r, xv[1] + r, xv[2] + r, xv[3] + r, n - r, s);
    for (int q = 0; q < 4; ++q) xv[q][r - 1] = static_cast<double>(xv[q][r - 1] - s[q]);
  }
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
  // them out, four at a time, between worker threads and this one; every column is computed
  // exactly as a single solve would, and the message pump runs on this thread only: once the
  // workers are started and after each of its groups.
  const int32_t* pv = perm.Int();
  const bool rowStore = m.ElemOrd() == TElemOrd::eoRow;
  const unsigned hw = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  const int threads = n >= 128 ? static_cast<int>(hw) : 1;
  const int groups = n >= 2 ? (n - 2) / 4 + 1 : 0;  // columns 2..n in groups of four
  std::vector<double> cols(static_cast<size_t>(n) * n);
  std::vector<double> work(static_cast<size_t>(threads) * 4 * n);
  std::atomic<int> next{0};
  auto job = [&](int t, bool pump) {
    double* ew = work.data() + static_cast<size_t>(t) * 4 * n;
    if (pump) KitProcessMessages();  // also when the workers leave no group to this thread
    for (int gi = next.fetch_add(1); gi < groups; gi = next.fetch_add(1)) {
      const int g = 2 + 4 * gi;
      const int last = std::min(n, g + 3);
      double* out = cols.data() + static_cast<size_t>(g - 1) * n;
      if (rowStore && last == g + 3) {
        InverseColumns4(m, pv, g, ew, out);
      } else {
        for (int i = g; i <= last; ++i) InverseColumn(m, pv, i, ew, out + static_cast<size_t>(i - g) * n);
      }
      if (pump) KitProcessMessages();
    }
  };
  {
    std::vector<std::thread> pool;
    // However this thread leaves (an error from the message pump, a thread that cannot be
    // started), the workers are told to stop and joined: a thread left running when the pool
    // is destroyed would end the program.
    struct TJoinAll {
      std::vector<std::thread>& pool;
      std::atomic<int>& next;
      int groups;
      ~TJoinAll() {
        next.store(groups);
        for (auto& th : pool)
          if (th.joinable()) th.join();
      }
    } joinAll{pool, next, groups};
    for (int t = 1; t < threads; ++t) pool.emplace_back(job, t, false);
    job(0, true);
  }
  for (int i = 2; i <= n; ++i) {
    const double* x = cols.data() + static_cast<size_t>(i - 1) * n;
    for (int r = 1; r <= n; ++r) inv->D(r, i) = x[r - 1];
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
