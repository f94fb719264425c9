/*
 * Dense real-matrix arithmetic on row-major TRecMatrix objects, plus a resizable four-index array.
 * Every product comes down to MultRecAB, a plain loop. The transposed forms and the TQMatrix-based
 * forms first build temporary TRecMatrix blocks or transposes, then call it. The congruence and
 * complex similarity transforms chain two such products and merge the partial results through the
 * Combine helpers. The library-backed products either copy data into the linear-algebra library's
 * arrays or hand the row-major storage to a BLAS dgemm.
 */
#include "numerics/recmatrix.h"

#include <libalglib/linalg.h>

#include <algorithm>

#include "numerics/alglibutil.h"
#include "numerics/blas.h"
#include "numerics/qmatrix.h"

namespace zt {

// The length comes from a, so b must hold at least a.size() values; two empty arrays give 0.
double DotProduct(const TRealArray& a, const TRealArray& b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// ---- TRecMatrix -----------------------------------------------------------------------------

TRecMatrix::TRecMatrix(int aRows, int aCols)
    : FRowsN(std::max(aRows, 0)),
      FColsN(std::max(aCols, 0)),
      FMatrix1(static_cast<size_t>(FRowsN) * static_cast<size_t>(FColsN), 0.0) {}

// Delegates to the zero-filling constructor for the clamped sizes, then copies the first aCols
// values of each of a's first aRows rows; a must be at least that large.
TRecMatrix::TRecMatrix(const TQMatrix& a, int aRows, int aCols) : TRecMatrix(aRows, aCols) {
  for (int i = 0; i < FRowsN; ++i) {
    const double* row = a.RowData(i);
    std::copy(row, row + FColsN, FMatrix1.begin() + static_cast<ptrdiff_t>(i) * FColsN);
  }
}

std::unique_ptr<TRecMatrix> TRecMatrix::GetCopy() const { return std::make_unique<TRecMatrix>(*this); }

// The result has the swapped shape, ColsN x RowsN, so element (i, j) lands at (j, i).
std::unique_ptr<TRecMatrix> TRecMatrix::GetTransponented() const {
  auto r = std::make_unique<TRecMatrix>(FColsN, FRowsN);
  for (int i = 0; i < FRowsN; ++i)
    for (int j = 0; j < FColsN; ++j) r->SetItem(j, i, GetItem(i, j));
  return r;
}

// Square padding lets a rectangular result feed the TQMatrix-based products; MultABC relies on it.
std::unique_ptr<TQMatrix> TRecMatrix::GetQMatrix() const {
  auto r = std::make_unique<TQMatrix>(std::max(FRowsN, FColsN));
  for (int i = 0; i < FRowsN; ++i)
    for (int j = 0; j < FColsN; ++j) r->SetItem(i, j, GetItem(i, j));
  return r;
}

TRecMatrix* TRecMatrix::MultSelfByConst(double a) {
  for (double& v : FMatrix1) v *= a;
  return this;
}

// Each output row rr accumulates aik times row k of b, reading both operands contiguously; the +=
// relies on r starting zero-filled from its constructor. Example: a 2x3 and b 3x4 give m = 2, n =
// 4, kn = 3 and a 2x4 result.
std::unique_ptr<TRecMatrix> TRecMatrix::MultRecAB(const TRecMatrix* a, const TRecMatrix* b) {
  if (!a || !b || a->FColsN != b->FRowsN) return nullptr;
  const int m = a->FRowsN, n = b->FColsN, kn = b->FRowsN;
  auto r = std::make_unique<TRecMatrix>(m, n);
  // i-k-j order: each element still accumulates over k in ascending order.
  for (int i = 0; i < m; ++i) {
    double* rr = r->FMatrix1.data() + static_cast<size_t>(i) * n;
    const double* ra = a->FMatrix1.data() + static_cast<size_t>(i) * a->FColsN;
    for (int k = 0; k < kn; ++k) {
      const double aik = ra[k];
      const double* rb = b->FMatrix1.data() + static_cast<size_t>(k) * n;
      for (int j = 0; j < n; ++j) rr[j] += aik * rb[j];
    }
  }
  return r;
}

// Transposes b into a temporary that lives until the product returns, so a.ColsN must equal
// b.ColsN; a mismatch gives null from MultRecAB.
std::unique_ptr<TRecMatrix> TRecMatrix::MultRecABt(const TRecMatrix* a, const TRecMatrix* b) {
  if (!a || !b) return nullptr;
  return MultRecAB(a, b->GetTransponented().get());
}

// Here a.RowsN must equal b.RowsN, since A^T has a.RowsN columns.
std::unique_ptr<TRecMatrix> TRecMatrix::MultRecAtB(const TRecMatrix* a, const TRecMatrix* b) {
  if (!a || !b) return nullptr;
  return MultRecAB(a->GetTransponented().get(), b);
}

std::unique_ptr<TRecMatrix> TRecMatrix::MultRecAB_alg(const TRecMatrix& a, const TRecMatrix& b) {
  if (a.FColsN != b.FRowsN) return nullptr;
  const int m = a.FRowsN, n = b.FColsN, k = a.FColsN;
  auto r = std::make_unique<TRecMatrix>(m, n);
  // An empty shape skips the library: the zero-filled m x n result already is the product, also
  // when k is 0.
  if (m == 0 || n == 0 || k == 0) return r;
  // Operands are copied into the library's own arrays and cc is copied back, so FMatrix1 is never
  // handed to the library directly.
  alglib::real_2d_array aa = AlglibFromRowMajor(a.FMatrix1.data(), m, k);
  alglib::real_2d_array bb = AlglibFromRowMajor(b.FMatrix1.data(), k, n);
  alglib::real_2d_array cc = AlglibMatrix(m, n);
  // rmatrixgemm with alpha 1 and beta 0 gives cc = aa*bb with no transposition; the zero offsets
  // use the whole arrays.
  AlglibCall([&] { alglib::rmatrixgemm(m, n, k, 1.0, aa, 0, 0, 0, bb, 0, 0, 0, 0.0, cc, 0, 0); });
  AlglibToRowMajor(cc, r->FMatrix1.data(), m, n);
  return r;
}

std::unique_ptr<TRecMatrix> TRecMatrix::MultRecAB_MKL(const TRecMatrix& a, const TRecMatrix& b) {
  // The library check runs before the shape check, so a missing library raises even for operands
  // that would not fit.
  CheckBlasLibrary();
  if (a.FColsN != b.FRowsN) return nullptr;
  auto r = std::make_unique<TRecMatrix>(a.FRowsN, b.FColsN);
  RowMajorDgemm(a.FMatrix1.data(), b.FMatrix1.data(), r->FMatrix1.data(), a.FRowsN, b.FColsN, a.FColsN);
  return r;
}

std::unique_ptr<TRecMatrix> TRecMatrix::MultAB(const TQMatrix& a, const TQMatrix& b, int dimI, int dimN, int dimJ) {
  // Both blocks are copied into local temporaries, which go away when the product returns.
  TRecMatrix ra(a, dimI, dimN), rb(b, dimN, dimJ);
  return MultRecAB(&ra, &rb);
}

std::unique_ptr<TRecMatrix> TRecMatrix::MultABt(const TQMatrix& a, const TQMatrix& b, int dimI, int dimN, int dimJ) {
  // B's block is dimJ x dimN, so after MultRecABt transposes it the inner sizes meet at dimN.
  TRecMatrix ra(a, dimI, dimN), rb(b, dimJ, dimN);
  return MultRecABt(&ra, &rb);
}

std::unique_ptr<TRecMatrix> TRecMatrix::MultABC(const TQMatrix& a, const TQMatrix& b, const TQMatrix& c, int dimI,
                                                int dimN, int dimJ) {
  // ab is dimI x dimN; GetQMatrix pads it square so MultABt can take its top-left dimI x dimN
  // block back. Example: dimI = 2, dimN = 3 gives a 3x3 square whose zero third row that block
  // leaves out.
  auto ab = MultAB(a, b, dimI, dimN, dimN);
  auto sq = ab->GetQMatrix();
  return MultABt(*sq, c, dimI, dimN, dimJ);
}

std::unique_ptr<TRecMatrix> TRecMatrix::MultABCt1(const TQMatrix& a, const TRecMatrix& b, const TQMatrix& c, int dimI,
                                                  int dimJ) {
  // Block sizes come from b: a's block gets b.RowsN columns and c's block b.ColsN columns, so the
  // result is dimI x dimJ.
  TRecMatrix ra(a, dimI, b.FRowsN), rc(c, dimJ, b.FColsN);
  auto ab = MultRecAB(&ra, &b);
  return MultRecABt(ab.get(), &rc);
}

std::unique_ptr<TRecMatrix> TRecMatrix::MultABCt1(const TQMatrix& a, const TQMatrix& b, const TQMatrix& c, int dimI,
                                                  int dimJ) {
  // Wraps the whole square b and forwards to the TRecMatrix overload.
  const int n = b.Size();
  TRecMatrix rb(b, n, n);
  return MultABCt1(a, rb, c, dimI, dimJ);
}

std::unique_ptr<TRecMatrix> TRecMatrix::GetOrtogTransformed1(const TRecMatrix& c) const {
  // C M first, then (C M) C^T; both products fit only when M is square of size C.ColsN.
  auto cm = MultRecAB(&c, this);
  return MultRecABt(cm.get(), &c);
}

std::unique_ptr<TRecMatrix> TRecMatrix::GetOrtogTransformed2(const TRecMatrix& c) const {
  // C^T M needs M.RowsN = C.RowsN, and the product with C then needs M.ColsN = C.ColsN.
  auto ctm = MultRecAtB(&c, this);
  return MultRecAB(ctm.get(), &c);
}

std::unique_ptr<TRecMatrix> TRecMatrix::GetOrtogLikeTransformed1(const TRecMatrix& c1, const TRecMatrix& c2) const {
  auto cm = MultRecAB(&c1, this);
  return MultRecABt(cm.get(), &c2);
}

std::unique_ptr<TRecMatrix> TRecMatrix::GetOrtogLikeTransformed2(const TRecMatrix& c1, const TRecMatrix& c2) const {
  auto ctm = MultRecAtB(&c1, this);
  return MultRecAB(ctm.get(), &c2);
}

std::unique_ptr<TRecMatrix> TRecMatrix::GetSimTransform1_Re(const TRecMatrix& cre, const TRecMatrix& cim) const {
  // With C = Cre + i Cim the real part is Cre M Cre^T + Cim M Cim^T; a null part counts as zero in
  // SumAndFree.
  return SumAndFree(GetOrtogLikeTransformed1(cre, cre), GetOrtogLikeTransformed1(cim, cim));
}

std::unique_ptr<TRecMatrix> TRecMatrix::GetSimTransform1_Im(const TRecMatrix& cre, const TRecMatrix& cim) const {
  // The imaginary part is Cre M Cim^T - Cim M Cre^T.
  return DiffAndFree(GetOrtogLikeTransformed1(cre, cim), GetOrtogLikeTransformed1(cim, cre));
}

std::unique_ptr<TRecMatrix> TRecMatrix::GetSimTransform2_Re(const TRecMatrix& cre, const TRecMatrix& cim) const {
  // The real part of C^H M C is Cre^T M Cre + Cim^T M Cim.
  return SumAndFree(GetOrtogLikeTransformed2(cre, cre), GetOrtogLikeTransformed2(cim, cim));
}

std::unique_ptr<TRecMatrix> TRecMatrix::GetSimTransform2_Im(const TRecMatrix& cre, const TRecMatrix& cim) const {
  // The imaginary part is Cre^T M Cim - Cim^T M Cre.
  return DiffAndFree(GetOrtogLikeTransformed2(cre, cim), GetOrtogLikeTransformed2(cim, cre));
}

namespace {

bool SameShape(const TRecMatrix& a, const TRecMatrix& b) { return a.RowsN() == b.RowsN() && a.ColsN() == b.ColsN(); }

// a + coeff*b, with a null operand counting as zero.
std::unique_ptr<TRecMatrix> Combine(std::unique_ptr<TRecMatrix> a, std::unique_ptr<TRecMatrix> b, double coeff) {
  if (!a && !b) return nullptr;
  if (!b) return a;
  // With only b present, the result is coeff*b made in place, so DiffAndFree(null, B) gives -B.
  if (!a) {
    b->MultSelfByConst(coeff);
    return b;
  }
  // A shape mismatch gives null, and both operands are freed on return.
  if (!SameShape(*a, *b)) return nullptr;
  TRealArray& ra = a->Data();
  const TRealArray& rb = b->Data();
  // Sums into a's storage, which becomes the result. Example with coeff -1: a = [3, 4] and b = [1,
  // 1] give [2, 3].
  for (size_t i = 0; i < ra.size(); ++i) ra[i] += coeff * rb[i];
  return a;
}

std::unique_ptr<TRecMatrix> Combine4(std::unique_ptr<TRecMatrix> a, std::unique_ptr<TRecMatrix> b,
                                     std::unique_ptr<TRecMatrix> c, std::unique_ptr<TRecMatrix> d, double sign) {
  // Unlike Combine, any null operand makes the result null.
  if (!a || !b || !c || !d) return nullptr;
  if (!SameShape(*a, *b) || !SameShape(*a, *c) || !SameShape(*a, *d)) return nullptr;
  TRealArray& r = a->Data();
  const TRealArray &rb = b->Data(), &rc = c->Data(), &rd = d->Data();
  // sign applies to b and d only: -1 gives a - b + c - d, and 1 gives the plain four-way sum.
  for (size_t i = 0; i < r.size(); ++i) r[i] = r[i] + sign * rb[i] + rc[i] + sign * rd[i];
  return a;
}

}  // namespace

std::unique_ptr<TRecMatrix> TRecMatrix::SumAndFree(std::unique_ptr<TRecMatrix> a, std::unique_ptr<TRecMatrix> b) {
  return Combine(std::move(a), std::move(b), 1.0);
}

std::unique_ptr<TRecMatrix> TRecMatrix::DiffAndFree(std::unique_ptr<TRecMatrix> a, std::unique_ptr<TRecMatrix> b) {
  return Combine(std::move(a), std::move(b), -1.0);
}

std::unique_ptr<TRecMatrix> TRecMatrix::SumWithCoeffAndFree(std::unique_ptr<TRecMatrix> a,
                                                            std::unique_ptr<TRecMatrix> b, int coeff) {
  return Combine(std::move(a), std::move(b), static_cast<double>(coeff));
}

std::unique_ptr<TRecMatrix> TRecMatrix::SumAndFree(std::unique_ptr<TRecMatrix> a, std::unique_ptr<TRecMatrix> b,
                                                   std::unique_ptr<TRecMatrix> c, std::unique_ptr<TRecMatrix> d) {
  return Combine4(std::move(a), std::move(b), std::move(c), std::move(d), 1.0);
}

std::unique_ptr<TRecMatrix> TRecMatrix::SumAndFreePMPM(std::unique_ptr<TRecMatrix> a, std::unique_ptr<TRecMatrix> b,
                                                       std::unique_ptr<TRecMatrix> c, std::unique_ptr<TRecMatrix> d) {
  return Combine4(std::move(a), std::move(b), std::move(c), std::move(d), -1.0);
}

// ---- TFourDMatrix ---------------------------------------------------------------------------

TFourDMatrix::TFourDMatrix() {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
}

TFourDMatrix::TFourDMatrix(int aSize) : TFourDMatrix() { SetSize(aSize); }

// Clamps to 0; an unchanged size returns early and keeps the data.
void TFourDMatrix::SetSize(int aSize) {
  aSize = std::max(aSize, 0);
  if (aSize == FSize) return;
  const size_t n = static_cast<size_t>(aSize);
  TRealArray fresh(n * n * n * n, 0.0);
  // Only the leading c^4 block the two sizes share is copied; growing leaves zeros outside it and
  // shrinking drops the rest. Example: going from size 2 to 3 moves (1, 0, 1, 1) from flat index
  // 11 to 31.
  const int c = std::min(aSize, FSize);
  for (int i = 0; i < c; ++i)
    for (int j = 0; j < c; ++j)
      for (int k = 0; k < c; ++k)
        for (int l = 0; l < c; ++l) fresh[((i * n + j) * n + k) * n + l] = (*this)(i, j, k, l);
  FMatrix = std::move(fresh);
  // FSize changes only after the copy, since operator() above indexed the old data with the old
  // size.
  FSize = aSize;
}

}  // namespace zt
