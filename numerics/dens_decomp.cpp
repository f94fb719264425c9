// Decompositions of the dense kit (LU, LDL, QR, SVD) and the two vector operations that need
// a matrix (matrix times vector, application of a QR factor).
#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/blas.h"
#include "numerics/dens_kernels.h"
#include "numerics/dens_matrix.h"
#include "numerics/dens_messages.h"

namespace zt {

namespace {

// A pivot counts as zero when it is below (|p| + 1)·SafeMin.  A pivot that is not a finite
// number counts as zero too: going on would only fill the result with NaN.
inline bool IsSingularPivot(double p) {
  const double m = std::fabs(p);
  return !(m >= (m + 1.0) * SafeMin) || !std::isfinite(m);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TDensVector operations with a matrix

void TDensVector::MultMatrixToVec(const TDensMatrix& m, const TDensVector& v) {
  if (m.Columns() != v.Dim()) Error(kitmsg::MatrixVectorDims);
  const TTypeEl rt = WiderType(m.TypeEl(), v.TypeEl());
  const int rows = m.Rows();
  const int cols = m.Columns();
  TDensVector res(rows, rt, FName);
  if (rt == TTypeEl::teInteger) {
    for (int r = 1; r <= rows; ++r) {
      long double s = 0;
      for (int c = 1; c <= cols; ++c) s += static_cast<long double>(m.I(r, c)) * v.Int()[c - 1];
      res.Int()[r - 1] = static_cast<int32_t>(std::nearbyint(static_cast<double>(s)));
    }
  } else if (rt == TTypeEl::teDouble) {
    // The vector as reals (an integer vector is converted first).
    std::vector<double> x(static_cast<size_t>(cols));
    for (int c = 1; c <= cols; ++c) v.Get(x[c - 1], c);
    if (m.TypeEl() == TTypeEl::teDouble) {
      for (int r = 1; r <= rows; ++r) {
        const long double s = m.ElemOrd() == TElemOrd::eoRow ? DotDbl(m.DblBlock(r), x.data(), cols)
                                                             : ColDot(m.DblBlocks(), x.data(), cols, r, 1);
        res.Dbl()[r - 1] = static_cast<double>(s);
      }
    } else {
      for (int r = 1; r <= rows; ++r) {
        long double s = 0;
        for (int c = 1; c <= cols; ++c) s += static_cast<long double>(m.I(r, c)) * x[c - 1];
        res.Dbl()[r - 1] = static_cast<double>(s);
      }
    }
  } else {
    // Complex: [Re; Im] of the result is the real block form against [Re; Im] of the vector.
    std::vector<double> xr(static_cast<size_t>(cols)), xi(static_cast<size_t>(cols));
    for (int c = 1; c <= cols; ++c) {
      TComplex z;
      v.Get(z, c);
      xr[c - 1] = z.Re;
      xi[c - 1] = z.Im;
    }
    for (int r = 1; r <= rows; ++r) {
      long double sr = 0, si = 0;
      for (int c = 1; c <= cols; ++c) {
        TComplex a;
        m.Get(a, r, c);
        sr += static_cast<long double>(a.Re) * xr[c - 1] - static_cast<long double>(a.Im) * xi[c - 1];
        si += static_cast<long double>(a.Re) * xi[c - 1] + static_cast<long double>(a.Im) * xr[c - 1];
      }
      res.Dbl()[r - 1] = static_cast<double>(sr);
      res.Dbl()[rows + r - 1] = static_cast<double>(si);
    }
  }
  const std::string keepName = FName;
  Assign(res);
  FName = keepName;
}

void TDensVector::MultQ(const TDensMatrix& q, const TDensVector& vp, const TDensVector& vh) {
  (void)vp;  // the column permutation is not part of Q
  if (q.TypeEl() != TTypeEl::teDouble || FTypeEl != TTypeEl::teDouble || vh.TypeEl() != TTypeEl::teDouble)
    Error(kitmsg::OperationTypes);
  const int m = q.Rows();
  const int steps = std::min(q.Am(), q.An());
  double* x = Dbl();
  for (int i = 1; i <= steps; ++i) {
    const double h = vh.Dbl()[i - 1];
    const double beta = q.D(i, i) * h;
    if (beta == 0.0) continue;
    long double s = static_cast<long double>(h) * x[i - 1];
    for (int r = i + 1; r <= m; ++r) s += static_cast<long double>(q.D(r, i)) * x[r - 1];
    const double t = static_cast<double>(s / beta);
    x[i - 1] += h * t;
    for (int r = i + 1; r <= m; ++r) x[r - 1] += t * q.D(r, i);
  }
}

// ---------------------------------------------------------------------------------------------
// LU (Crout, row pivoting)

void TSqDensMatrix::LU_Decomposition(TDensVector& vPerm) {
  if (FTypeEl == TTypeEl::teInteger) Error(kitmsg::DecompInteger);
  if (FTypeEl != TTypeEl::teDouble) Error(kitmsg::OperationTypes);
  if (vPerm.TypeEl() != TTypeEl::teInteger) Error(kitmsg::PermNotInteger, {vPerm.Name()});
  const int n = FRows;
  if (n >= 1) vPerm.SetDim(n);
  int32_t* perm = vPerm.Int();
  for (int i = 1; i <= n; ++i) perm[i - 1] = i;

  const bool rowStore = FElemOrd == TElemOrd::eoRow;
  if (rowStore) {
    LURowStorage(vPerm);
    return;
  }
  // Column storage: the columns are contiguous; each element still sums over k in increasing
  // order, exactly as the row-storage path does.
  std::vector<double> tmp(static_cast<size_t>(n));
  std::vector<long double> acc(static_cast<size_t>(n));
  long double* ac = acc.data();
  for (int i = 1; i <= n; ++i) {
    // 1. column i of L: A(r,i) -= sum_{k<i} A(r,k) A(k,i), for r = i..n
    std::fill(ac + i - 1, ac + n, 0.0L);
    const double* colI = FBlocks[i - 1];
    for (int k = 1; k < i; ++k) {
      const long double aki = colI[k - 1];
      const double* colK = FBlocks[k - 1];
      for (int r = i; r <= n; ++r) ac[r - 1] += static_cast<long double>(colK[r - 1]) * aki;
    }
    double* w = FBlocks[i - 1];
    for (int r = i; r <= n; ++r) w[r - 1] = static_cast<double>(w[r - 1] - ac[r - 1]);
    // 2. pivot: the largest magnitude, the lowest row among equals
    int p = i;
    double best = std::fabs(D(i, i));
    for (int r = i + 1; r <= n; ++r) {
      const double v = std::fabs(D(r, i));
      if (v > best) {
        best = v;
        p = r;
      }
    }
    // 3. singular test
    if (IsSingularPivot(D(p, i))) Error(kitmsg::Singular, {"LU"});
    // 4. whole rows are exchanged
    perm[i - 1] = p;
    if (p != i)
      for (int c = 1; c <= n; ++c) std::swap(D(p, c), D(i, c));
    // 5. row i of U: A(i,c) = (A(i,c) - sum_{k<i} A(i,k) A(k,c)) / A(i,i), for c = i+1..n
    const double piv = D(i, i);
    for (int k = 1; k < i; ++k) tmp[k - 1] = D(i, k);
    for (int c = i + 1; c <= n; ++c) {
      double& a = FBlocks[c - 1][i - 1];
      a = static_cast<double>((a - DotDbl(tmp.data(), FBlocks[c - 1], i - 1)) / piv);
    }
    // 6. let the user interface breathe
    KitProcessMessages();
  }
}

void TSqDensMatrix::LURowStorage(TDensVector& vPerm) {
  const int n = FRows;
  int32_t* perm = vPerm.Int();
  // ut[(c-1)*n + (k-1)] = U(k, c) for the rows k above the current step: the rows of U are
  // final once computed (later exchanges only involve rows below), so both sums of a step run
  // over contiguous memory.
  std::vector<double> ut(static_cast<size_t>(n) * n);
  auto utCol = [&ut, n](int c) { return ut.data() + static_cast<size_t>(c - 1) * n; };
  for (int i = 1; i <= n; ++i) {
    const int m = i - 1;  // length of the sums
    // 1. column i of L: A(r,i) -= sum_{k<i} A(r,k) U(k,i), for r = i..n
    const double* ui = utCol(i);
    auto step1 = [&](int lo, int hi) {
      long double s[4];
      int r = lo;
      for (; r + 3 <= hi; r += 4) {
        DotDbl4(ui, FBlocks[r - 1], FBlocks[r], FBlocks[r + 1], FBlocks[r + 2], m, s);
        for (int q = 0; q < 4; ++q) {
          double& a = FBlocks[r - 1 + q][i - 1];
          a = static_cast<double>(a - s[q]);
        }
      }
      for (; r <= hi; ++r) {
        double& a = FBlocks[r - 1][i - 1];
        a = static_cast<double>(a - DotDbl(FBlocks[r - 1], ui, m));
      }
    };
    step1(i, n);
    // 2. pivot: the largest magnitude, the lowest row among equals
    int p = i;
    double best = std::fabs(FBlocks[i - 1][i - 1]);
    for (int rr = i + 1; rr <= n; ++rr) {
      const double v = std::fabs(FBlocks[rr - 1][i - 1]);
      if (v > best) {
        best = v;
        p = rr;
      }
    }
    // 3. singular test
    if (IsSingularPivot(FBlocks[p - 1][i - 1])) Error(kitmsg::Singular, {"LU"});
    // 4. whole rows are exchanged (the row blocks)
    perm[i - 1] = p;
    if (p != i) std::swap(FBlocks[p - 1], FBlocks[i - 1]);
    // 5. row i of U: A(i,c) = (A(i,c) - sum_{k<i} A(i,k) U(k,c)) / A(i,i), for c = i+1..n
    double* rowI = FBlocks[i - 1];
    const double piv = rowI[i - 1];
    auto step5 = [&](int lo, int hi) {
      long double s[4];
      int c = lo;
      for (; c + 3 <= hi; c += 4) {
        DotDbl4(rowI, utCol(c), utCol(c + 1), utCol(c + 2), utCol(c + 3), m, s);
        for (int q = 0; q < 4; ++q) {
          double& a = rowI[c - 1 + q];
          a = static_cast<double>((a - s[q]) / piv);
          utCol(c + q)[i - 1] = a;
        }
      }
      for (; c <= hi; ++c) {
        double& a = rowI[c - 1];
        a = static_cast<double>((a - DotDbl(rowI, utCol(c), m)) / piv);
        utCol(c)[i - 1] = a;
      }
    };
    step5(i + 1, n);
    // 6. let the user interface breathe
    KitProcessMessages();
  }
}

// ---------------------------------------------------------------------------------------------
// LDL of a symmetric real matrix

void TSqDensMatrix::LDL_Decomposition() {
  if (FTypeEl != TTypeEl::teDouble) Error(kitmsg::LdlOnlyDouble);
  if (!FSymmetry) Error(kitmsg::LdlNotSymmetric, {FName});
  const int n = FRows;
  if (n < 1) return;
  const double d1 = D(1, 1);
  if (IsSingularPivot(d1)) Error(kitmsg::Singular, {"LDL"});
  for (int j = 2; j <= n; ++j) D(1, j) = D(1, j) / d1;
  std::vector<double> w(static_cast<size_t>(n));
  for (int q = 2; q <= n; ++q) {
    w[0] = D(q, 1);
    D(q, 1) = w[0] / d1;
    for (int i = 2; i <= q - 1; ++i) {
      long double s = D(q, i);
      for (int k = 1; k < i; ++k) s -= static_cast<long double>(w[k - 1]) * D(i, k);
      w[i - 1] = static_cast<double>(s);
      D(q, i) = w[i - 1] / D(i, i);
      D(i, q) = D(q, i);
    }
    long double s = D(q, q);
    for (int k = 1; k < q; ++k) s -= static_cast<long double>(w[k - 1]) * D(q, k);
    D(q, q) = static_cast<double>(s);
    if (IsSingularPivot(D(q, q))) Error(kitmsg::Singular, {"LDL"});
  }
}

// ---------------------------------------------------------------------------------------------
// QR with column pivoting

void TDensMatrix::QR_Decomposition(TDensVector& vp, TDensVector& vh) {
  if (FTypeEl == TTypeEl::teInteger || vh.TypeEl() == TTypeEl::teInteger) Error(kitmsg::DecompInteger);
  if (vp.TypeEl() != TTypeEl::teInteger) Error(kitmsg::PermNotInteger, {vp.Name()});
  if (FTypeEl != TTypeEl::teDouble || vh.TypeEl() != TTypeEl::teDouble) Error(kitmsg::OperationTypes);
  const int m = FRows;
  const int n = FColumns;
  if (n >= 1) {
    vp.SetDim(n);
    vh.SetDim(n);
  }
  for (int j = 1; j <= n; ++j) vp.Int()[j - 1] = j;
  double* h = vh.Dbl();
  const int steps = std::min(m, n);
  for (int i = 1; i <= steps; ++i) {
    // 1. the column with the largest remaining sum of squares
    int piv = i;
    long double best = -1;
    for (int j = i; j <= n; ++j) {
      long double s = 0;
      for (int r = i; r <= m; ++r) s += static_cast<long double>(D(r, j)) * D(r, j);
      if (s > best) {
        best = s;
        piv = j;
      }
    }
    if (piv != i) {
      for (int r = 1; r <= m; ++r) std::swap(D(r, piv), D(r, i));
      std::swap(vp.Int()[i - 1], vp.Int()[piv - 1]);
    }
    // 2. the reflection
    double sigma = static_cast<double>(std::sqrt(best));
    if (D(i, i) > 0) sigma = -sigma;
    h[i - 1] = D(i, i) - sigma;
    D(i, i) = sigma;
    const double beta = sigma * h[i - 1];
    if (beta == 0.0) Error(kitmsg::Singular, {"QR"});
    // 3. applied to the remaining columns
    for (int j = i + 1; j <= n; ++j) {
      long double s = static_cast<long double>(h[i - 1]) * D(i, j);
      for (int r = i + 1; r <= m; ++r) s += static_cast<long double>(D(r, i)) * D(r, j);
      const double t = static_cast<double>(s / beta);
      D(i, j) += h[i - 1] * t;
      for (int r = i + 1; r <= m; ++r) D(r, j) += t * D(r, i);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// SVD (Golub-Reinsch, EISPACK form, both singular-vector matrices accumulated)

void TDensMatrix::SVD_Decomposition(TDensMatrix& vm, TDensVector& sv, int& err) {
  if (FElemOrd != TElemOrd::eoRow) throw Exception(kitmsg::SvdRowStorage);
  if (FTypeEl == TTypeEl::teInteger) Error(kitmsg::DecompInteger);
  if (FTypeEl != TTypeEl::teDouble) Error(kitmsg::OperationTypes);
  const int m = FRows;
  const int n = FColumns;
  if (m < n) Error(kitmsg::SvdRowsBelowColumns);
  err = 0;
  vm.Allocate(TTypeEl::teDouble, TElemOrd::eoRow, n, n);
  if (sv.TypeEl() != TTypeEl::teDouble) sv.SetTypeEl(TTypeEl::teDouble);
  if (n >= 1) sv.SetDim(n);
  sv.Clear();
  if (n < 1) return;

  double* const* u = FBlocks.data();
  double* const* v = vm.FBlocks.data();
  auto U = [u](int i, int j) -> double& { return u[i - 1][j - 1]; };
  auto V = [v](int i, int j) -> double& { return v[i - 1][j - 1]; };
  double* w = sv.Dbl() - 1;  // 1-based
  std::vector<double> rv1v(static_cast<size_t>(n) + 1, 0.0);
  double* rv1 = rv1v.data();

  // Householder reduction to bidiagonal form
  double g = 0.0, scale = 0.0, x = 0.0;
  int l = 1;
  for (int i = 1; i <= n; ++i) {
    l = i + 1;
    rv1[i] = scale * g;
    g = 0.0;
    double s = 0.0;
    scale = 0.0;
    if (i <= m) {
      scale = static_cast<double>(ColSumAbs(u, i, m - i + 1, i));
      if (scale != 0.0) {
        long double ss = 0;
        for (int k = i; k <= m; ++k) {
          U(k, i) /= scale;
          ss += static_cast<long double>(U(k, i)) * U(k, i);
        }
        s = static_cast<double>(ss);
        const double f = U(i, i);
        g = -TransferSign(std::sqrt(s), f);
        const double h = f * g - s;
        U(i, i) = f - g;
        if (i != n) {
          for (int j = l; j <= n; ++j) {
            const double sj = static_cast<double>(ColColDot(u, i, j, m - i + 1, i, i));
            const double f2 = sj / h;
            for (int k = i; k <= m; ++k) U(k, j) += f2 * U(k, i);
          }
        }
        for (int k = i; k <= m; ++k) U(k, i) *= scale;
      }
    }
    w[i] = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i <= m && i != n) {
      scale = static_cast<double>(SumAbs(&U(i, l), n - l + 1));
      if (scale != 0.0) {
        long double ss = 0;
        for (int k = l; k <= n; ++k) {
          U(i, k) /= scale;
          ss += static_cast<long double>(U(i, k)) * U(i, k);
        }
        s = static_cast<double>(ss);
        const double f = U(i, l);
        g = -TransferSign(std::sqrt(s), f);
        const double h = f * g - s;
        U(i, l) = f - g;
        for (int k = l; k <= n; ++k) rv1[k] = U(i, k) / h;
        if (i != m) {
          for (int j = l; j <= m; ++j) {
            const double sj = static_cast<double>(DotDbl(&U(j, l), &U(i, l), n - l + 1));
            for (int k = l; k <= n; ++k) U(j, k) += sj * rv1[k];
          }
        }
        for (int k = l; k <= n; ++k) U(i, k) *= scale;
      }
    }
    x = std::max(x, std::fabs(w[i]) + std::fabs(rv1[i]));
  }

  // accumulation of right-hand transformations
  for (int i = n; i >= 1; --i) {
    if (i != n) {
      if (g != 0.0) {
        // double division avoids possible underflow
        for (int j = l; j <= n; ++j) V(j, i) = (U(i, j) / U(i, l)) / g;
        for (int j = l; j <= n; ++j) {
          long double s = 0;
          for (int k = l; k <= n; ++k) s += static_cast<long double>(U(i, k)) * V(k, j);
          const double sd = static_cast<double>(s);
          for (int k = l; k <= n; ++k) V(k, j) += sd * V(k, i);
        }
      }
      for (int j = l; j <= n; ++j) {
        V(i, j) = 0.0;
        V(j, i) = 0.0;
      }
    }
    V(i, i) = 1.0;
    g = rv1[i];
    l = i;
  }

  // accumulation of left-hand transformations
  const int mn = std::min(m, n);
  for (int i = mn; i >= 1; --i) {
    l = i + 1;
    g = w[i];
    if (i != n)
      for (int j = l; j <= n; ++j) U(i, j) = 0.0;
    if (g != 0.0) {
      if (i != mn) {
        for (int j = l; j <= n; ++j) {
          const double s = static_cast<double>(ColColDot(u, i, j, m - l + 1, l, l));
          const double f = (s / U(i, i)) / g;
          for (int k = i; k <= m; ++k) U(k, j) += f * U(k, i);
        }
      }
      for (int j = i; j <= m; ++j) U(j, i) /= g;
    } else {
      for (int j = i; j <= m; ++j) U(j, i) = 0.0;
    }
    U(i, i) += 1.0;
  }

  // diagonalisation of the bidiagonal form
  const double tst1 = x;
  for (int k = n; k >= 1; --k) {
    const int k1 = k - 1;
    int its = 0;
    for (;;) {
      // test for splitting; rv1[1] is always zero, so the loop ends at l = 1 at the latest
      bool cancel = true;
      int l1 = 0;
      for (l = k; l >= 1; --l) {
        l1 = l - 1;
        // (rv1[1] is zero by construction; l = 1 is tested by position so that a NaN in the
        // input cannot walk the search below the first value)
        if (l == 1 || tst1 + std::fabs(rv1[l]) == tst1) {
          cancel = false;
          break;
        }
        if (tst1 + std::fabs(w[l1]) == tst1) break;
      }
      if (cancel) {
        // cancellation of rv1[l], l > 1
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
          const double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (tst1 + std::fabs(f) == tst1) break;
          const double gg = w[i];
          double h;
          RotParams(c, s, h, gg, -f);
          w[i] = h;
          for (int j = 1; j <= m; ++j) Rotate(c, s, U(j, l1), U(j, i));
        }
      }
      // test for convergence
      const double z = w[k];
      if (l == k) {
        if (z < 0.0) {
          w[k] = -z;
          for (int j = 1; j <= n; ++j) V(j, k) = -V(j, k);
        }
        break;
      }
      if (its == 30) {
        err = k;
        return;
      }
      ++its;
      // shift from the bottom 2x2 minor
      double xx = w[l];
      double y = w[k1];
      double gg = rv1[k1];
      double h = rv1[k];
      double f = 0.5 * (((gg + z) / h) * ((gg - z) / y) + y / h - h / y);
      gg = std::hypot(f, 1.0);
      f = xx - (z / xx) * z + (h / xx) * (y / (f + TransferSign(gg, f)) - h);
      // next QR transformation
      double c = 1.0, s = 1.0;
      for (int i1 = l; i1 <= k1; ++i1) {
        const int i = i1 + 1;
        gg = rv1[i];
        y = w[i];
        h = s * gg;
        gg = c * gg;
        double zz;
        RotParams(c, s, zz, f, h);
        rv1[i1] = zz;
        f = xx * c + gg * s;
        gg = -xx * s + gg * c;
        h = y * s;
        y = y * c;
        for (int j = 1; j <= n; ++j) Rotate(c, s, V(j, i1), V(j, i));
        RotParams(c, s, zz, f, h);  // an arbitrary rotation when zz = 0
        w[i1] = zz;
        f = c * gg + s * y;
        xx = -s * gg + c * y;
        for (int j = 1; j <= m; ++j) Rotate(c, s, U(j, i1), U(j, i));
      }
      rv1[l] = 0.0;
      rv1[k] = f;
      w[k] = xx;
    }
  }
}

}  // namespace zt
