#include "numerics/qmatrix_linalg.h"

#include <libalglib/linalg.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/messages.h"
#include "core/progress.h"
#include "numerics/alglibutil.h"
#include "numerics/dens_common.h"
#include "numerics/dens_kernels.h"
#include "numerics/dens_matrix.h"
#include "numerics/dens_solver.h"
#include "numerics/lapack.h"
#include "numerics/lusolve.h"
#include "numerics/rangedarray.h"

namespace zt {

const char* const kLinearDependenceMessage =
    "MOLCAO matrix is linearly dependent!\n"
    "Therefore population analysis (Mulliken populations, bond orders, valences, etc) is impossible.\n"
    "Check that the number of basis functions = number of molecular orbitals.";

namespace {

// The kit matrix "Cij" holding M transposed: kit element (i, p) = M(p-1, i-1).  afterRow(p)
// runs once row p-1 of M is in.
template <class AfterRow>
std::unique_ptr<TSqDensMatrix> KitTransposed(const TQMatrix& m, AfterRow afterRow) {
  const int n = m.Size();
  auto k = std::make_unique<TSqDensMatrix>(n, false, TElemOrd::eoRow, TTypeEl::teDouble, "Cij");
  for (int p = 1; p <= n; ++p) {
    const double* row = m.RowData(p - 1);
    for (int i = 1; i <= n; ++i) k->D(i, p) = row[i - 1];
    afterRow(p);
  }
  return k;
}

std::unique_ptr<TSqDensMatrix> KitTransposed(const TQMatrix& m) {
  return KitTransposed(m, [](int) {});
}

// The result (p-1, i-1) = kit element (i, p): transposed back.
std::unique_ptr<TQMatrix> FromKitTransposed(const TSqDensMatrix& k) {
  const int n = k.Dim();
  auto r = std::make_unique<TQMatrix>(n);
  for (int p = 1; p <= n; ++p) {
    double* row = r->RowData(p - 1);
    for (int i = 1; i <= n; ++i) row[i - 1] = k.D(i, p);
  }
  return r;
}

// M as a ranged array over 0..Size-1 in both indices (stored by columns, as the LU solver and
// the QL eigensolver read it).
TFArr2D RangedCopy(const TQMatrix& m) {
  const int n = m.Size();
  TFArr2D a(0, n - 1, 0, n - 1);
  for (int j = 0; j < n; ++j) {
    double* col = a.Column(j);
    for (int i = 0; i < n; ++i) col[i] = m.GetItem(i, j);
  }
  return a;
}

void LinearDependenceFound(TQMatrix& m, bool showErrMessage) {
  m.LinearDep = true;
  if (showErrMessage) ShowErrorMessage(kLinearDependenceMessage);
}

std::unique_ptr<TOneDList> OneDListFromAlglib(const alglib::real_1d_array& a, int n) {
  auto r = std::make_unique<TOneDList>(n);
  if (a.length() < n) return r;
  for (int i = 0; i < n; ++i) (*r)[i] = a[i];
  return r;
}

// A workspace of at least one element for LAPACK, not cleared: LAPACK writes before it reads.
template <class T>
std::unique_ptr<T[]> LapackWorkspace(int count) {
  return std::make_unique_for_overwrite<T[]>(static_cast<size_t>(std::max(count, 1)));
}

// Row j of r := column j of the column-major n x n block src (r(j, k) = src[k*n + j]), in tiles
// so that the strided reads stay within a few pages at a time.
void TransposeInto(const double* src, int n, TQMatrix& r) {
  constexpr int kTile = 64;
  for (int j0 = 0; j0 < n; j0 += kTile)
    for (int k0 = 0; k0 < n; k0 += kTile) {
      const int j1 = std::min(n, j0 + kTile), k1 = std::min(n, k0 + kTile);
      for (int j = j0; j < j1; ++j) {
        double* row = r.RowData(j);
        for (int k = k0; k < k1; ++k) row[k] = src[static_cast<size_t>(k) * n + j];
      }
    }
}

// Symmetric eigenproblem through LAPACK's dsyevd: M's upper triangle, values ascending.
bool LapackSymmetricEigen(TDsyevdFn dsyevd, const TQMatrix& m, std::unique_ptr<TQMatrix>& vectors,
                          std::unique_ptr<TOneDList>& values) {
  const int n = m.Size();
  vectors = std::make_unique<TQMatrix>(n);
  values = std::make_unique<TOneDList>(n);
  // M row by row is M^T column by column: M's upper triangle is the lower one of that matrix.
  std::vector<double> a(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i) std::copy(m.RowData(i), m.RowData(i) + n, a.begin() + static_cast<ptrdiff_t>(i) * n);
  const char jobz = 'V', uplo = 'L';
  int lwork = -1, liwork = -1, info = 0;
  double wq = 0;
  int iwq = 0;
  dsyevd(&jobz, &uplo, &n, a.data(), &n, values->RawData(), &wq, &lwork, &iwq, &liwork, &info, 1, 1);
  if (info != 0) return false;
  lwork = static_cast<int>(wq);
  liwork = iwq;
  std::unique_ptr<double[]> work = LapackWorkspace<double>(lwork);
  std::unique_ptr<int[]> iwork = LapackWorkspace<int>(liwork);
  dsyevd(&jobz, &uplo, &n, a.data(), &n, values->RawData(), work.get(), &lwork, iwork.get(), &liwork, &info, 1, 1);
  // eigenvector k is column k of the column-major result
  TransposeInto(a.data(), n, *vectors);
  return info == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// inversion

std::unique_ptr<TQMatrix> GetInverted(TQMatrix& m, bool showErrMessage) {
  if (m.LinearDep) return nullptr;
  std::unique_ptr<TSqDensMatrix> k = KitTransposed(m);
  try {
    GetInverse(k);
  } catch (const ELinAlg&) {
    LinearDependenceFound(m, showErrMessage);
    return nullptr;
  }
  return FromKitTransposed(*k);
}

std::unique_ptr<TQMatrix> GetPseudoInverted(TQMatrix& m, bool showErrMessage) {
  if (m.LinearDep) return nullptr;
  std::unique_ptr<TSqDensMatrix> k = KitTransposed(m);
  try {
    GetPseudoInverse(*k);  // its convergence code is not consulted
  } catch (const ELinAlg&) {
    LinearDependenceFound(m, showErrMessage);
    return nullptr;
  }
  return FromKitTransposed(*k);
}

namespace {

// The overlap through LAPACK: Y = (M^T)^-1 by dgetrf + dgetri, then the upper triangle of Y^T Y
// by dsyrk.  The progress reports and the waiting animation are those of the kit's path.  False
// when M is singular (the same test as the kit's: a pivot that is zero or not a number).
bool LapackOverlap(const TLapackEntries& lapack, const TQMatrix& m, TQMatrix& s) {
  const int n = m.Size();
  // M row by row is M^T column by column.
  std::vector<double> a(static_cast<size_t>(n) * n);
  for (int p = 0; p < n; ++p) {
    std::copy(m.RowData(p), m.RowData(p) + n, a.begin() + static_cast<ptrdiff_t>(p) * n);
    SetProgress(0.1 * (p + 1) / n);
  }
  {
    struct TWaiting {
      TWaiting() { StartWaiting(); }
      ~TWaiting() { StopWaiting(); }
    } waiting;
    std::vector<int> ipiv(static_cast<size_t>(n));
    int info = 0;
    lapack.dgetrf(&n, &n, a.data(), &n, ipiv.data(), &info);
    if (info != 0) return false;
    for (int i = 0; i < n; ++i) {
      const double d = std::fabs(a[static_cast<size_t>(i) * n + i]);
      if (!(d >= (d + 1.0) * SafeMin) || !std::isfinite(d)) return false;
    }
    int lwork = -1;
    double wq = 0;
    lapack.dgetri(&n, a.data(), &n, ipiv.data(), &wq, &lwork, &info);
    if (info != 0) return false;
    lwork = std::max(n, static_cast<int>(wq));
    std::unique_ptr<double[]> work = LapackWorkspace<double>(lwork);
    lapack.dgetri(&n, a.data(), &n, ipiv.data(), work.get(), &lwork, &info);
    if (info != 0) return false;
  }
  // C(i, q) = sum_j Y(j, i) Y(j, q) for i <= q, in column q of the column-major result.
  std::vector<double> c(static_cast<size_t>(n) * n);
  const char uplo = 'U', trans = 'T';
  const double one = 1.0, zero = 0.0;
  lapack.dsyrk(&uplo, &trans, &n, &n, &one, a.data(), &n, &zero, c.data(), &n, 1, 1);
  for (int q = 1; q <= n; ++q) {
    const double* cq = c.data() + static_cast<size_t>(q - 1) * n;
    double* sq = s.RowData(q - 1);
    for (int i = 1; i < q; ++i) {
      sq[i - 1] = cq[i - 1];
      s.SetItem(i - 1, q - 1, cq[i - 1]);
    }
    sq[q - 1] = 1.0;  // normalised basis functions
    if (q % 10 == 0) SetProgress(static_cast<double>(q) / n + 0.1);
  }
  return true;
}

}  // namespace

std::unique_ptr<TQMatrix> GetOverlapMatrix(TQMatrix& m) {
  if (m.LinearDep) return nullptr;
  try {
    const int n = m.Size();
    // Large matrices go through LAPACK when the BLAS library carries it (many times faster).
    // Small ones, and every matrix without the library, keep the kit's path: its LU and sums in
    // extended precision give the figures the program has always shown for small molecules.
    const TLapackEntries lapack = n >= kOverlapLapackFrom ? LapackEntries() : TLapackEntries();
    if (lapack.dgetrf && lapack.dgetri && lapack.dsyrk) {
      auto s = std::make_unique<TQMatrix>(n);
      if (LapackOverlap(lapack, m, *s)) return s;
      m.LinearDep = true;
      return nullptr;
    }
    std::unique_ptr<TSqDensMatrix> k = KitTransposed(m, [n](int q) { SetProgress(0.1 * q / n); });
    {
      // the waiting animation goes off whatever the inversion does
      struct TWaiting {
        TWaiting() { StartWaiting(); }
        ~TWaiting() { StopWaiting(); }
      } waiting;
      GetInverse(k);
    }
    // Y = (M^T)^-1.  S(i, q) = sum_j Y(j, q) Y(j, i): the columns of Y, made contiguous.
    std::vector<double> cols(static_cast<size_t>(n) * n);
    for (int j = 1; j <= n; ++j) {
      const double* yrow = k->DblBlock(j);
      for (int q = 1; q <= n; ++q) cols[static_cast<size_t>(q - 1) * n + (j - 1)] = yrow[q - 1];
    }
    auto s = std::make_unique<TQMatrix>(n);
    for (int q = 1; q <= n; ++q) {
      s->SetItem(q - 1, q - 1, 1.0);  // normalised basis functions
      const double* yq = cols.data() + static_cast<size_t>(q - 1) * n;
      auto colOf = [&cols, n](int i) { return cols.data() + static_cast<size_t>(i - 1) * n; };
      int i = q + 1;
      long double four[4];
      for (; i + 3 <= n; i += 4) {
        DotDbl4(yq, colOf(i), colOf(i + 1), colOf(i + 2), colOf(i + 3), n, four);
        for (int t = 0; t < 4; ++t) {
          s->SetItem(i + t - 1, q - 1, static_cast<double>(four[t]));
          s->SetItem(q - 1, i + t - 1, static_cast<double>(four[t]));
        }
      }
      for (; i <= n; ++i) {
        const double v = static_cast<double>(DotDbl(yq, colOf(i), n));
        s->SetItem(i - 1, q - 1, v);
        s->SetItem(q - 1, i - 1, v);
      }
      if (q % 10 == 0) SetProgress(static_cast<double>(q) / n + 0.1);
    }
    return s;
  } catch (const ELinAlg&) {
    m.LinearDep = true;
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<TQMatrix> GetEqivalentTransformed(const TQMatrix& m, TQMatrix& c) {
  const int n = m.Size();
  const int cs = c.Size();
  if (cs < n) return nullptr;  // C must cover M: a size mismatch gives no result
  std::unique_ptr<TQMatrix> cinv = GetInverted(c, false);
  if (!cinv) return nullptr;
  if (cs == n) {
    std::unique_ptr<TQMatrix> cm = TQMatrix::Mult(&c, &m);
    return TQMatrix::Mult(cm.get(), cinv.get());
  }
  // C larger than M: only M's leading block of C takes part (the double sum over k, l < N).
  std::vector<double> t(static_cast<size_t>(cs) * n, 0.0);
  for (int i = 0; i < cs; ++i)
    for (int k = 0; k < n; ++k) {
      const double cik = c.GetItem(i, k);
      const double* mk = m.RowData(k);
      for (int l = 0; l < n; ++l) t[static_cast<size_t>(i) * n + l] += cik * mk[l];
    }
  auto r = std::make_unique<TQMatrix>(cs);
  for (int i = 0; i < cs; ++i) {
    double* ri = r->RowData(i);
    for (int l = 0; l < n; ++l) {
      const double til = t[static_cast<size_t>(i) * n + l];
      const double* cl = cinv->RowData(l);
      for (int j = 0; j < cs; ++j) ri[j] += til * cl[j];
    }
  }
  return r;
}

std::unique_ptr<TQMatrix> GetSm12(const TQMatrix* s) {
  if (!s) return nullptr;
  const int n = s->Size();
  const TLapackEntries lapack = LapackEntries();
  if (lapack.dsyevd && n > 0) {
    // S is symmetric: S^-1/2 = V D V^T with orthonormal eigenvectors V.
    std::unique_ptr<TQMatrix> v;
    std::unique_ptr<TOneDList> w;
    LapackSymmetricEigen(lapack.dsyevd, *s, v, w);
    std::vector<double> root(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) root[k] = std::sqrt((*w)[k]);
    auto vd = std::make_unique<TQMatrix>(n);
    for (int i = 0; i < n; ++i) {
      const double* vi = v->RowData(i);
      double* ri = vd->RowData(i);
      for (int k = 0; k < n; ++k) ri[k] = vi[k] / root[k];
    }
    std::unique_ptr<TQMatrix> vt = v->GetTransponented();
    return TQMatrix::Mult(vd.get(), vt.get());
  }
  std::unique_ptr<TQMatrix> v;
  std::unique_ptr<TOneDList> w;
  Eigen1(*s, v, w, false);
  TQMatrix d(n);
  for (int i = 0; i < n; ++i) d.SetItem(i, i, 1.0 / std::sqrt((*w)[i]));
  return GetEqivalentTransformed(d, *v);
}

// ---------------------------------------------------------------------------------------------
// linear solves

std::unique_ptr<TDoubleList> SolveLinear(const TQMatrix& m, const TRealArray& b) {
  const int n = m.Size();
  if (static_cast<int>(b.size()) < n) throw ELimMismatch("In DecompSolve");
  TFArr2D a = RangedCopy(m);
  TFArr1D x(0, n - 1);
  std::copy(b.begin(), b.begin() + n, x.Data());
  double cond = 0;
  DecompSolve(a, x, cond);
  return std::make_unique<TDoubleList>(std::vector<double>(x.Data(), x.Data() + n));
}

TRealArray SolveLinear2(const TQMatrix& m, const TRealArray& b) {
  try {
    std::unique_ptr<TDoubleList> x = SolveLinear(m, b);
    TRealArray r(static_cast<size_t>(x->Count()));
    for (int i = 0; i < x->Count(); ++i) r[i] = (*x)[i];
    return r;
  } catch (...) {
    return TRealArray();
  }
}

// ---------------------------------------------------------------------------------------------
// eigenproblems

bool Eigen1(const TQMatrix& m, std::unique_ptr<TQMatrix>& eigenVectors, std::unique_ptr<TOneDList>& eigenValues,
            bool returnComplexValues) {
  const int n = m.Size();
  if (n == 0) {
    eigenVectors = std::make_unique<TQMatrix>(0);
    eigenValues = std::make_unique<TOneDList>(0);
    return true;
  }
  alglib::real_2d_array a = AlglibFromQMatrix(m);
  alglib::real_1d_array wr, wi;
  alglib::real_2d_array vl, vr;
  const bool ok = AlglibCall([&] { return alglib::rmatrixevd(a, n, 3, wr, wi, vl, vr); });
  eigenVectors = QMatrixFromAlglib(vr, n);
  eigenValues = OneDListFromAlglib(returnComplexValues ? wi : wr, n);
  return ok;
}

bool Eigen1Symm(const TQMatrix& m, std::unique_ptr<TQMatrix>& eigenVectors,
                std::unique_ptr<TOneDList>& eigenValues) {
  const int n = m.Size();
  if (n == 0) {
    eigenVectors = std::make_unique<TQMatrix>(0);
    eigenValues = std::make_unique<TOneDList>(0);
    return true;
  }
  const TLapackEntries lapack = LapackEntries();
  if (lapack.dsyevd) return LapackSymmetricEigen(lapack.dsyevd, m, eigenVectors, eigenValues);
  alglib::real_2d_array a = AlglibFromQMatrix(m);
  alglib::real_1d_array d;
  alglib::real_2d_array z;
  const bool ok = AlglibCall([&] { return alglib::smatrixevd(a, n, 1, true, d, z); });
  eigenVectors = QMatrixFromAlglib(z, n);
  eigenValues = OneDListFromAlglib(d, n);
  return ok;
}

bool EigenGeneralized(const TQMatrix& m, std::unique_ptr<TQMatrix>& eigenVectors,
                      std::unique_ptr<TOneDList>& eigenValues, const TQMatrix* s, bool returnComplexValues) {
  // The metric is accepted and not used: this is the plain eigenproblem of M, as it has always
  // been.  No caller relies on the generalised form.
  (void)s;
  return Eigen1(m, eigenVectors, eigenValues, returnComplexValues);
}

bool EigenSymmetric(const TQMatrix& m, std::unique_ptr<TQMatrix>& eigenVectors,
                    std::unique_ptr<TOneDList>& eigenValues, bool returnComplexValues) {
  (void)returnComplexValues;
  const int n = m.Size();
  eigenVectors = std::make_unique<TQMatrix>(n);
  eigenValues = std::make_unique<TOneDList>(n);
  if (n == 0) return true;
  TFArr2D a = RangedCopy(m);
  TFArr1D d(0, n - 1);
  EigenSym(a, d, true, true, false, 1.3e-154, 999);
  for (int g = 0; g < n; ++g) {
    double* row = eigenVectors->RowData(g);
    for (int o = 0; o < n; ++o) row[o] = a.Column(o)[g];
    (*eigenValues)[g] = d.Data()[g];
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// singular value decompositions

bool SVD(const TQMatrix& m, std::unique_ptr<TQMatrix>& u, std::unique_ptr<TQMatrix>& v,
         std::unique_ptr<TOneDList>& w) {
  const int n = m.Size();
  u = std::make_unique<TQMatrix>(n);
  v = std::make_unique<TQMatrix>(n);
  w = std::make_unique<TOneDList>(n);
  if (n == 0) return true;
  const TLapackEntries lapack = LapackEntries();
  if (lapack.dgesdd) {
    // M row by row is A = M^T column by column; A = U' S V'^T gives M = V'' S U'^T, so
    // U = (V'^T)^T read from vt and V = U'.
    const size_t nn = static_cast<size_t>(n) * n;
    // the output arrays are cleared: LAPACK may use parts of them as scratch before writing
    std::vector<double> a(nn), uu(nn), vt(nn);
    for (int i = 0; i < n; ++i) std::copy(m.RowData(i), m.RowData(i) + n, a.data() + static_cast<size_t>(i) * n);
    const char jobz = 'A';
    int lwork = -1, info = 0;
    double wq = 0;
    std::vector<int> iwork(static_cast<size_t>(8) * n);
    lapack.dgesdd(&jobz, &n, &n, a.data(), &n, w->RawData(), uu.data(), &n, vt.data(), &n, &wq, &lwork, iwork.data(),
                  &info, 1);
    if (info != 0) return false;
    lwork = static_cast<int>(wq);
    std::unique_ptr<double[]> work = LapackWorkspace<double>(lwork);
    lapack.dgesdd(&jobz, &n, &n, a.data(), &n, w->RawData(), uu.data(), &n, vt.data(), &n, work.get(), &lwork,
                  iwork.data(), &info, 1);
    for (int j = 0; j < n; ++j) std::copy(vt.data() + static_cast<size_t>(j) * n, vt.data() + static_cast<size_t>(j + 1) * n, u->RowData(j));
    TransposeInto(uu.data(), n, *v);
    return info == 0;
  }
  alglib::real_2d_array a = AlglibFromQMatrix(m);
  alglib::real_1d_array ww;
  alglib::real_2d_array au, avt;
  const bool ok = AlglibCall([&] { return alglib::rmatrixsvd(a, n, n, 2, 2, 2, ww, au, avt); });
  u = QMatrixFromAlglib(au, n);
  v = QMatrixFromAlglib(avt, n, true);
  w = OneDListFromAlglib(ww, n);
  return ok;
}

bool SVD1(const TQMatrix& m, std::unique_ptr<TQMatrix>& u, std::unique_ptr<TQMatrix>& v,
          std::unique_ptr<TOneDList>& w) {
  const int n = m.Size();
  TSqDensMatrix aoru(n, false, TElemOrd::eoRow, TTypeEl::teDouble, "AorU");
  for (int p = 1; p <= n; ++p) {
    const double* row = m.RowData(p - 1);
    for (int i = 0; i < n; ++i) aoru.D(p, i + 1) = row[i];
  }
  TSqDensMatrix vk(n, false, TElemOrd::eoRow, TTypeEl::teDouble, "V");
  TDensVector wk(std::max(n, 1), TTypeEl::teDouble, "W");
  int err = 0;
  aoru.SVD_Decomposition(vk, wk, err);
  u = std::make_unique<TQMatrix>(n);
  v = std::make_unique<TQMatrix>(n);
  w = std::make_unique<TOneDList>(n);
  for (int p = 1; p <= n; ++p) {
    (*w)[p - 1] = wk.Dbl()[p - 1];
    double* ur = u->RowData(p - 1);
    double* vr = v->RowData(p - 1);
    for (int i = 0; i < n; ++i) {
      ur[i] = aoru.D(p, i + 1);
      vr[i] = vk.D(p, i + 1);
    }
  }
  return err == 0;
}

}  // namespace zt
