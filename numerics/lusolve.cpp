/*
 * Solves dense linear systems by LU decomposition with partial pivoting and a condition estimate,
 * and solves the real symmetric eigenproblem by Householder tridiagonalisation followed by
 * implicit QL. DecompSolve renumbers the arrays to start at 1, runs LUDecomp, then LUSolve with
 * the pivots LUDecomp recorded. LUDecomp leaves U and the negated multipliers in A's columns.
 * EigenSym feeds HouseholderTridiag's d, e and accumulated transform in A into TridiagQL, which
 * rotates A's columns into eigenvectors. SortEigen then reorders the values together with those
 * columns.
 */
#include "numerics/lusolve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/format.h"
#include "numerics/blas.h"

namespace zt {

namespace {

// Renumbers a matrix and a vector to start at 1 and gives them their bounds back on request.
struct TRenumber {
  TFArr2D& a;
  TFArr1D& b;
  // These fields hold the original lower bounds for Restore. Nothing restores them automatically,
  // so a throw between construction and Restore leaves both arrays starting at 1.
  int lo1, lo2, blo;
  TRenumber(TFArr2D& aa, TFArr1D& bb) : a(aa), b(bb), lo1(aa.GetLo1()), lo2(aa.GetLo2()), blo(bb.GetLo1()) {
    a.SetLo1(1);
    a.SetLo2(1);
    b.SetLo1(1);
  }
  void Restore() {
    a.SetLo1(lo1);
    a.SetLo2(lo2);
    b.SetLo1(blo);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// DECOMP / SOLVE

void DecompSolve(TFArr2D& a, TFArr1D& b, double& cond) {
  if (a.GetDim1() != a.GetDim2()) throw ENonSquareMatrix("In DecompSolve");
  if (b.GetLo1() != a.GetLo1() || b.GetHi1() != a.GetHi1()) throw ELimMismatch("In DecompSolve");
  const int n = a.GetDim1();
  if (n <= 0) {
    cond = 1.0;  // the empty system has the empty solution
    return;
  }
  // LUDecomp and LUSolve index from 1 through Column and Data, hence the renumbering before them.
  TRenumber rn(a, b);
  TIArr1D pivots(1, n);
  LUDecomp(a, cond, pivots);
  if (cond >= SingularCond) throw ESingularMatrix("In DecompSolve");  // ranges stay at 1
  LUSolve(a, b, pivots);
  rn.Restore();
}

void LUDecomp(TFArr2D& a, double& cond, TIArr1D& pivots) {
  const int n = a.GetDim1();
  if (n <= 0) {
    cond = 1.0;
    return;
  }
  int32_t* ip = pivots.Data();  // ip[k-1] = pivots(k)
  // ip[n-1] is never a pivot slot, because step k writes ip[k-1] only up to k = n-1. It starts at
  // +1 and changes sign on each row exchange, so two exchanges leave it at +1.
  ip[n - 1] = 1;
  auto col = [&a](int j) { return a.Column(j) - 1; };  // col(j)[i] = A(i, j)
  if (n == 1) {
    // A 1x1 system is singular exactly when its entry is zero; otherwise its condition is 1.
    cond = col(1)[1] != 0.0 ? 1.0 : SingularCond;
    return;
  }
  // 1-norm of A
  double anorm = 0.0;
  for (int j = 1; j <= n; ++j) {
    const double* cj = col(j);
    double t = 0.0;
    for (int i = 1; i <= n; ++i) t += std::fabs(cj[i]);
    if (t > anorm) anorm = t;
  }
  // Gaussian elimination with partial pivoting
  for (int k = 1; k <= n - 1; ++k) {
    double* ck = col(k);
    int m = k;
    for (int i = k + 1; i <= n; ++i)
      if (std::fabs(ck[i]) > std::fabs(ck[m])) m = i;
    ip[k - 1] = m;
    if (m != k) ip[n - 1] = -ip[n - 1];
    const double t = ck[m];
    ck[m] = ck[k];
    ck[k] = t;
    if (t == 0.0) continue;  // a zero pivot skips the step
    // The multipliers are stored negated below the diagonal, so both this elimination and LUSolve
    // add rather than subtract.
    for (int i = k + 1; i <= n; ++i) ck[i] = -ck[i] / t;
    // Every later column gets the same row exchange, then adds its pivot-row entry times the
    // multipliers. A zero entry leaves the column unchanged, so its loop is skipped.
    for (int j = k + 1; j <= n; ++j) {
      double* cj = col(j);
      const double tj = cj[m];
      cj[m] = cj[k];
      cj[k] = tj;
      if (tj != 0.0)
        for (int i = k + 1; i <= n; ++i) cj[i] += ck[i] * tj;
    }
  }
  // Condition estimate: one step of inverse iteration, solving A^T y = e with e(k) = +-1
  // chosen to make y grow.
  std::vector<double> workv(static_cast<size_t>(n) + 1, 0.0);
  double* work = workv.data();
  // A zero diagonal of U, including one left by a skipped step, means the matrix is singular.
  // Returning here avoids dividing by it in the estimate below.
  for (int k = 1; k <= n; ++k)
    if (col(k)[k] == 0.0) {
      cond = SingularCond;
      return;
    }
  for (int k = 1; k <= n; ++k) {
    const double* ck = col(k);
    double t = 0.0;
    for (int i = 1; i < k; ++i) t += ck[i] * work[i];
    // The sign of e(k) follows t, so |e(k) + t| = |t| + 1 and y grows. For example, t = -0.3 gives
    // e(k) = -1 and work[k] = 1.3 / U(k,k).
    const double ek = t < 0.0 ? -1.0 : 1.0;
    work[k] = -(ek + t) / ck[k];
  }
  // This applies the transposed L factor and undoes the row exchanges in reverse order, completing
  // y.
  for (int k = n - 1; k >= 1; --k) {
    const double* ck = col(k);
    double t = 0.0;
    for (int i = k + 1; i <= n; ++i) t += ck[i] * work[i];
    work[k] += t;
    const int m = ip[k - 1];
    if (m != k) std::swap(work[m], work[k]);
  }
  double ynorm = 0.0;
  for (int i = 1; i <= n; ++i) ynorm += std::fabs(work[i]);
  TFArr1D z(1, n);
  for (int i = 1; i <= n; ++i) z.Data()[i - 1] = work[i];
  LUSolve(a, z, pivots);
  double znorm = 0.0;
  for (int i = 0; i < n; ++i) znorm += std::fabs(z.Data()[i]);
  // Since ||z||_1 / ||y||_1 is at most ||A^-1||_1 when A z = y, this estimates ||A||_1 ||A^-1||_1.
  cond = anorm * znorm / ynorm;
  // This clamps the estimate below at 1. The negated comparison also replaces a NaN estimate by 1.
  if (!(cond >= 1.0)) cond = 1.0;
}

void LUSolve(const TFArr2D& a, TFArr1D& bv, const TIArr1D& pivots) {
  const int n = a.GetDim1();
  if (n <= 0) return;
  // The pointer is shifted so b[i] is element i with 1-based i, whatever bv's lower bound.
  double* b = bv.Data() - 1;
  auto col = [&a](int j) { return a.Column(j) - 1; };
  auto piv = [&pivots](int k) { return pivots.GetValue(k); };
  // This replays each row exchange and adds the stored negated multipliers, which applies the
  // inverse of L to the permuted b.
  for (int k = 1; k <= n - 1; ++k) {
    const int m = piv(k);
    const double t = b[m];
    b[m] = b[k];
    b[k] = t;
    const double* ck = col(k);
    for (int i = k + 1; i <= n; ++i) b[i] += ck[i] * t;
  }
  // Back substitution runs column by column: it divides by U's diagonal, then subtracts that
  // column's multiple from the rows above.
  for (int k = n; k >= 2; --k) {
    const double* ck = col(k);
    b[k] = b[k] / ck[k];
    const double t = -b[k];
    for (int i = 1; i < k; ++i) b[i] += ck[i] * t;
  }
  b[1] = b[1] / col(1)[1];
}

// ---------------------------------------------------------------------------------------------
// Symmetric eigenproblem

void HouseholderTridiag(TFArr2D& A, TFArr1D& D, TFArr1D& E, double tol, bool wantVectors) {
  const int n = A.GetDim1();
  if (n <= 0) return;
  const int lo = A.GetLo1();
  // Work on a row-major copy whose upper triangle mirrors the lower one: every sum and update
  // of the reduction then runs along contiguous rows, with the same operations in the same
  // order as the classic lower-triangle loops.
  const size_t nn = static_cast<size_t>(n);
  std::vector<double> buf(nn * nn);
  auto a = [&buf, nn](int i, int j) -> double& { return buf[static_cast<size_t>(i) * nn + static_cast<size_t>(j)]; };
  for (int j = 0; j < n; ++j) {
    const double* cj = A.Column(lo + j);
    for (int i = j; i < n; ++i) {
      a(i, j) = cj[i];
      a(j, i) = cj[i];
    }
  }
  // d and e are addressed by A's row index, so d[i] is element lo + i of D whatever D's own lower
  // bound.
  double* d = D.Data() + (lo - D.GetLo1());
  double* e = E.Data() + (lo - E.GetLo1());

  // Rows are reduced from the bottom up. h ends as the transform's scalar and is parked in d[i]
  // for the accumulation loop.
  for (int i = n - 1; i >= 1; --i) {
    const int l = i - 1;
    double h = 0.0;
    double* ai = &a(i, 0);
    if (l > 0) {
      double scale = 0.0;
      for (int k = 0; k <= l; ++k) scale += std::fabs(ai[k]);
      // A row whose scaled norm is below tol, or NaN, gets no transform. h stays 0, so
      // accumulation later skips that row.
      if (scale < tol || std::isnan(scale)) {
        e[i] = ai[l];
      } else {
        for (int k = 0; k <= l; ++k) {
          ai[k] /= scale;
          h += ai[k] * ai[k];
        }
        double f = ai[l];
        double g = -TransferSign(std::sqrt(h), f);
        e[i] = scale * g;
        // Here h becomes h - f*g. For example, f = 3, h = 25 and g = -5 give h = 40 and ai[l] = 8.
        h -= f * g;
        ai[l] = f - g;
        f = 0.0;
        for (int j = 0; j <= l; ++j) {
          // The upper-triangle slot a(j,i) is no longer read by the row sums, so it stores u/h for
          // the accumulation.
          if (wantVectors) a(j, i) = ai[j] / h;
          const double* aj = &a(j, 0);
          g = 0.0;
          for (int k = 0; k <= l; ++k) g += aj[k] * ai[k];
          e[j] = g / h;
          f += e[j] * ai[j];
        }
        // e[0..l] holds p = A u / h. Subtracting hh times u gives the q used in the symmetric
        // rank-two update A -= u q^T + q u^T.
        const double hh = f / (h + h);
        for (int j = 0; j <= l; ++j) e[j] -= hh * ai[j];
        // Whole rows are updated, so both triangles of the mirrored copy stay equal for later row
        // sums.
        for (int j = 0; j <= l; ++j) {
          const double fj = ai[j];
          const double gj = e[j];
          double* aj = &a(j, 0);
          for (int k = 0; k <= l; ++k) aj[k] -= (fj * e[k] + gj * ai[k]);
        }
      }
    } else {
      e[i] = ai[l];
    }
    d[i] = h;
  }
  // e[0] has no coupling partner, and d[0] = 0 leaves row 0 without a transform to accumulate.
  d[0] = 0.0;
  e[0] = 0.0;
  std::vector<double> gv(nn);
  for (int i = 0; i < n; ++i) {
    // Only rows that got a transform, with h nonzero, take part in the accumulation.
    if (wantVectors && std::fabs(d[i]) > std::numeric_limits<double>::denorm_min()) {
      // g(j) = sum_k a(i,k) a(k,j); a(k,j) -= g(j) a(k,i), for j, k < i
      std::fill(gv.begin(), gv.begin() + i, 0.0);
      const double* ai = &a(i, 0);
      for (int k = 0; k < i; ++k) {
        const double aik = ai[k];
        const double* ak = &a(k, 0);
        for (int j = 0; j < i; ++j) gv[j] += aik * ak[j];
      }
      for (int k = 0; k < i; ++k) {
        const double aki = a(k, i);
        double* ak = &a(k, 0);
        for (int j = 0; j < i; ++j) ak[j] -= gv[j] * aki;
      }
    }
    // After the update, d[i] switches from the transform scalar to the tridiagonal's diagonal
    // element.
    d[i] = a(i, i);
    if (wantVectors) {
      a(i, i) = 1.0;
      for (int j = 0; j < i; ++j) a(j, i) = a(i, j) = 0.0;
    }
  }
  // The whole buffer is copied back: Q when wantVectors is set, otherwise the partly reduced
  // matrix.
  for (int j = 0; j < n; ++j) {
    double* cj = A.Column(lo + j);
    for (int i = 0; i < n; ++i) cj[i] = a(i, j);
  }
}

void TridiagQL(TFArr1D& D, TFArr1D& E, TFArr2D& Z, int maxIter, bool wantVectors, int& iter) {
  // Indices run 0..n-1 here; element i belongs to index lo + i of the arrays (d, e and the
  // columns of Z share one range).
  iter = 0;
  const int lo = D.GetLo1();
  const int n = D.GetDim1();
  if (n <= 0) return;
  const int hi = n - 1;
  double* d = D.Data();
  double* e = E.Data();
  const int zrows = Z.GetDim1();
  // This shifts the subdiagonal down, so e[i] couples d[i] and d[i+1]; HouseholderTridiag stored
  // it one index higher.
  for (int i = 1; i <= hi; ++i) e[i - 1] = e[i];
  e[hi] = 0.0;
  for (int l = 0; l <= hi; ++l) {
    int its = 0;
    int m;
    do {
      for (m = l; m < hi; ++m) {  // m = hi is tested first, so d(hi + 1) is never read
        const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        // A subdiagonal that vanishes in double precision beside its neighbours splits the matrix.
        // m == l means d[l] has converged.
        if (std::fabs(e[m]) + dd == dd) break;
      }
      if (m != l) {
        // Giving up sets iter to maxIter and leaves d and Z partly rotated; EigenSym turns that
        // into an exception.
        if (its == maxIter) {
          iter = maxIter;
          return;
        }
        ++its;
        double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
        double r = std::sqrt(g * g + 1.0);
        g = d[m] - d[l] + e[l] / (g + TransferSign(r, g));
        double s = 1.0, c = 1.0, p = 0.0;
        for (int i = m - 1; i >= l; --i) {
          double f = s * e[i];
          const double b = c * e[i];
          // The rotation is built from the larger of f and g, so the ratio stays at most 1 and its
          // square cannot overflow.
          if (std::fabs(f) >= std::fabs(g)) {
            c = g / f;
            r = std::sqrt(c * c + 1.0);
            e[i + 1] = f * r;
            s = 1.0 / r;
            c *= s;
          } else {
            s = f / g;
            r = std::sqrt(s * s + 1.0);
            e[i + 1] = g * r;
            c = 1.0 / r;
            s *= c;
          }
          g = d[i + 1] - p;
          r = (d[i] - g) * s + 2.0 * c * b;
          p = s * r;
          d[i + 1] = g + p;
          g = c * r - b;
          // Each rotation mixes columns i and i+1 of Z, which never overlap, so the pointers are
          // __restrict.
          if (wantVectors) {
            double* __restrict zi = Z.Column(lo + i);
            double* __restrict zi1 = Z.Column(lo + i + 1);
            for (int k = 0; k < zrows; ++k) {
              const double fz = zi1[k];
              zi1[k] = s * zi[k] + c * fz;
              zi[k] = c * zi[k] - s * fz;
            }
          }
        }
        d[l] -= p;
        e[l] = g;
        // Setting e[m] to zero keeps the split found by the scan.
        e[m] = 0.0;
      }
    } while (m != l);
  }
}

void EigenSym(TFArr2D& a, TFArr1D& d, bool sort, bool wantVectors, bool ascending, double tol, int maxIter) {
  if (!IsSquareArr(a)) throw ERangeError("Matrix is not square");
  if (d.GetLo1() != a.GetLo1() || d.GetHi1() != a.GetHi1()) throw ERangeError("Lim Mismatch");
  const int lo = a.GetLo1();
  const int n = a.GetDim1();
  if (n <= 0) return;
  // A 1x1 matrix is its own eigenvalue, with eigenvector 1.
  if (n == 1) {
    d.Data()[0] = a.GetValue(lo, lo);
    a.SetValue(lo, lo, 1.0);
    return;
  }
  // e shares d's range, so both routines index d and e alike.
  TFArr1D e(d.GetLo1(), d.GetHi1());
  HouseholderTridiag(a, d, e, tol, wantVectors);
  int iter = 0;
  TridiagQL(d, e, a, maxIter, wantVectors, iter);
  if (iter != 0) throw ERangeError(Format("No convergion after %d iterations", {maxIter}));
  if (sort) SortEigen(d, a, wantVectors, ascending);
}

// ---------------------------------------------------------------------------------------------
// Sorting

namespace {

// base[i - lo0] is element i of the array.
template <class OnSwap>
void QuickSort(double* base, int lo0, int lo, int hi, bool ascending, OnSwap onSwap) {
  auto v = [base, lo0](int i) -> double& { return base[i - lo0]; };
  while (true) {
    int i = lo;
    int j = hi;
    // This is a Hoare partition around the middle element. Each swap is reported to onSwap, so a
    // companion matrix can swap the same pair of slices.
    const double pivot = v((lo + hi) / 2);
    do {
      if (ascending) {
        while (v(i) < pivot) ++i;
        while (v(j) > pivot) --j;
      } else {
        while (v(i) > pivot) ++i;
        while (v(j) < pivot) --j;
      }
      if (i <= j) {
        std::swap(v(i), v(j));
        onSwap(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) QuickSort(base, lo0, lo, j, ascending, onSwap);
    if (i < hi) {
      lo = i;  // the second half without another level of recursion
      continue;
    }
    break;
  }
}

}  // namespace

void SortFArr(TFArr1D& a, bool ascending) {
  // Arrays of zero or one element are already in order.
  if (a.GetHi1() <= a.GetLo1()) return;
  QuickSort(a.Data(), a.GetLo1(), a.GetLo1(), a.GetHi1(), ascending, [](int, int) {});
}

void SortFArrWith(TFArr1D& a, TFArr2D& m, bool ascending, TSliceType slice) {
  if (a.GetHi1() <= a.GetLo1()) return;
  QuickSort(a.Data(), a.GetLo1(), a.GetLo1(), a.GetHi1(), ascending,
            [&m, slice](int i, int j) { m.Swap(i, j, slice); });
}

void SortEigen(TFArr1D& d, TFArr2D& z, bool wantVectors, bool ascending) {
  if (wantVectors) {
    // Eigenvector columns move together with their eigenvalues.
    SortFArrWith(d, z, ascending, TSliceType::Col);
  } else {
    SortFArr(d, ascending);
  }
}

}  // namespace zt
