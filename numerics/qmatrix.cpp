/*
 * Implements the shared-row square matrix: construction and resizing, copies and index-driven
 * extracts, reductions, in-place arithmetic, operations that return new matrices, and the stored
 * form. All state is FSize and FMatrix, a shared table of shared rows. Writes through RowData,
 * operator() or SetItem reach every matrix that holds the same table or row. Full square products,
 * triangular solves and orthogonal transforms copy into ALGLIB arrays and back. The leading-block
 * products run a local i-k-j loop instead. Nothing here checks indices, so callers keep every
 * index below Size.
 */
#include "numerics/qmatrix.h"

#include <libalglib/linalg.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/progress.h"
#include "numerics/alglibutil.h"

namespace zt {

namespace {

// Each row is a fresh array of n zeros, so the new table shares nothing with any existing matrix;
// the size constructor and SetSize rely on this to give a matrix storage of its own.
TQMatrix::TSharedRows NewTable(int n) {
  auto table = std::make_shared<TQMatrix::TRowTable>();
  table->reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) table->push_back(std::make_shared<TRealArray>(static_cast<size_t>(n), 0.0));
  return table;
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

TQMatrix::TQMatrix() : FMatrix(std::make_shared<TRowTable>()) {
  // The other constructors delegate here, so every TQMatrix carries these stored-form versions and
  // starts with an empty, non-null table.
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
}

TQMatrix::TQMatrix(int aSize) : TQMatrix() {
  // Clamping means TQMatrix(-3) is a valid 0 x 0 matrix, not an error.
  FSize = std::max(aSize, 0);
  FMatrix = NewTable(FSize);
}

TQMatrix::TQMatrix(TSharedRows rows) : TQMatrix() {
  // A null table keeps the empty one from the delegated constructor, giving Size 0; a non-null one
  // is adopted as is, and the column count of its rows is not checked.
  if (rows) FMatrix = std::move(rows);
  FSize = static_cast<int>(FMatrix->size());
}

TQMatrix::TQMatrix(TTwoDRealArray rows) : TQMatrix() {
  FSize = static_cast<int>(rows.size());
  FMatrix->reserve(rows.size());
  // Each row is moved into its own shared array, so the caller's rows are left moved-from and
  // nothing stays shared with them.
  for (auto& r : rows) FMatrix->push_back(std::make_shared<TRealArray>(std::move(r)));
}

std::unique_ptr<TQMatrix> TQMatrix::CreateIdenty(int aSize) {
  auto m = std::make_unique<TQMatrix>(aSize);
  // The size constructor already zeroed every cell, so only the diagonal needs writing.
  for (int i = 0; i < m->Size(); ++i) m->SetItem(i, i, 1.0);
  return m;
}

std::unique_ptr<TQMatrix> TQMatrix::FromRowMajor(int n, const double* values) {
  auto m = std::make_unique<TQMatrix>(n);
  for (int i = 0; i < m->Size(); ++i)
    std::memcpy(m->RowData(i), values + static_cast<size_t>(i) * n, sizeof(double) * static_cast<size_t>(n));
  return m;
}

void TQMatrix::SetSize(int aSize) {
  aSize = std::max(aSize, 0);
  // An equal size keeps the current storage, so GetCopyP siblings stay linked. Any other size
  // detaches: 3 -> 2 keeps the 2 x 2 top-left block, and 2 -> 3 puts the old 2 x 2 block into a
  // zero 3 x 3 matrix.
  if (aSize == FSize) return;
  TSharedRows table = NewTable(aSize);
  const int common = std::min(aSize, FSize);
  for (int i = 0; i < common; ++i)
    std::memcpy((*table)[i]->data(), RowData(i), sizeof(double) * static_cast<size_t>(common));
  FMatrix = std::move(table);
  FSize = aSize;
}

TRealArray TQMatrix::GetRow(int i) const {
  TRealArray col(static_cast<size_t>(FSize));
  // The element is (k, i), so the returned array is column i, not row i.
  for (int k = 0; k < FSize; ++k) col[k] = GetItem(k, i);
  return col;
}

// ---- copies and parts -----------------------------------------------------------------------

std::unique_ptr<TQMatrix> TQMatrix::GetCopy() const {
  auto r = std::make_unique<TQMatrix>(FSize);
  // Row contents are copied into the fresh rows of r, so r shares nothing with this matrix;
  // LinearDep keeps r's default.
  for (int i = 0; i < FSize; ++i) *(*r->FMatrix)[i] = *(*FMatrix)[i];
  return r;
}

std::unique_ptr<TQMatrix> TQMatrix::GetCopyP() const {
  auto r = std::make_unique<TQMatrix>(FMatrix);
  r->FSize = FSize;
  r->LinearDep = LinearDep;
  return r;
}

std::unique_ptr<TQMatrix> TQMatrix::GetTransponented() const {
  auto r = std::make_unique<TQMatrix>(FSize);
  for (int i = 0; i < FSize; ++i) {
    const double* row = RowData(i);
    for (int j = 0; j < FSize; ++j) r->SetItem(j, i, row[j]);
  }
  return r;
}

std::unique_ptr<TQMatrix> TQMatrix::GetSubMatrix(int aSize) const {
  assert(aSize <= FSize);
  // The assert acts only in debug builds; in release builds an oversize request is clamped to the
  // whole matrix.
  aSize = std::clamp(aSize, 0, FSize);
  auto r = std::make_unique<TQMatrix>(aSize);
  for (int i = 0; i < aSize; ++i) std::memcpy(r->RowData(i), RowData(i), sizeof(double) * static_cast<size_t>(aSize));
  return r;
}

std::unique_ptr<TQMatrix> TQMatrix::GetSubMatrix(const TIntegerList& ilRow, const TIntegerList& ilCol) const {
  const int nr = ilRow.Count(), nc = ilCol.Count();
  // The result must be square, so it takes the larger count and leaves the rest zero: 2 row
  // indices and 3 column indices give a 3 x 3 matrix whose last row is 0.
  auto r = std::make_unique<TQMatrix>(std::max(nr, nc));
  for (int i = 0; i < nr; ++i)
    for (int j = 0; j < nc; ++j) r->SetItem(i, j, GetItem(ilRow.Items()[i], ilCol.Items()[j]));
  return r;
}

std::unique_ptr<TQMatrix> TQMatrix::GetPartMatrix(const TIntegerList& il) const {
  const int n = il.Count();
  auto r = std::make_unique<TQMatrix>(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) r->SetItem(i, j, GetItem(il.Items()[i], il.Items()[j]));
  return r;
}

std::unique_ptr<TQMatrix> TQMatrix::GetPartMatrixMN(const TIntegerList& il) const {
  auto r = std::make_unique<TQMatrix>(FSize);
  // The count is capped at this Size, so extra indices are ignored and columns from il.Count
  // onward stay 0.
  const int n = std::min(il.Count(), FSize);
  for (int i = 0; i < FSize; ++i)
    for (int j = 0; j < n; ++j) r->SetItem(i, j, GetItem(i, il.Items()[j]));
  return r;
}

std::unique_ptr<TQMatrix> TQMatrix::GetPartMatrixNM(const TIntegerList& il) const {
  auto r = std::make_unique<TQMatrix>(FSize);
  const int n = std::min(il.Count(), FSize);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < FSize; ++j) r->SetItem(i, j, GetItem(il.Items()[i], j));
  return r;
}

// ---- reductions -----------------------------------------------------------------------------

double TQMatrix::Trace() const {
  double s = 0;
  for (int i = 0; i < FSize; ++i) s += GetItem(i, i);
  return s;
}

double TQMatrix::GetMax() const {
  // Starting from (0, 0) rather than 0 lets an all-negative matrix report its true maximum.
  if (FSize == 0) return 0;
  double m = GetItem(0, 0);
  for (int i = 0; i < FSize; ++i)
    for (int j = 0; j < FSize; ++j) m = std::max(m, GetItem(i, j));
  return m;
}

double TQMatrix::GetMin() const {
  if (FSize == 0) return 0;
  double m = GetItem(0, 0);
  for (int i = 0; i < FSize; ++i)
    for (int j = 0; j < FSize; ++j) m = std::min(m, GetItem(i, j));
  return m;
}

// The extremes bound every magnitude: max 2 and min -5 give 5.
double TQMatrix::GetMaxByMod() const { return std::max(std::fabs(GetMax()), std::fabs(GetMin())); }

double TQMatrix::GetMaxElement() const {
  // Starting at 0 makes the empty result 0, and the value can never be negative.
  double m = 0;
  for (int i = 0; i < FSize; ++i)
    for (int j = 0; j < FSize; ++j) m = std::max(m, std::fabs(GetItem(i, j)));
  return m;
}

// ---- in place -------------------------------------------------------------------------------

void TQMatrix::ExchangeCols(int ind1, int ind2) {
  if (ind1 == ind2) return;
  // Swapping through the shared rows means any matrix sharing those rows sees the exchange too.
  for (int i = 0; i < FSize; ++i) std::swap((*this)(i, ind1), (*this)(i, ind2));
}

TQMatrix* TQMatrix::MultByConst(double d) {
  for (int i = 0; i < FSize; ++i) {
    double* row = RowData(i);
    for (int j = 0; j < FSize; ++j) row[j] *= d;
  }
  return this;
}

void TQMatrix::AddMatrix(const TQMatrix* m) {
  // A null or differently sized operand leaves this matrix unchanged and reports nothing.
  if (!m || m->FSize != FSize) return;
  for (int i = 0; i < FSize; ++i) {
    double* row = RowData(i);
    const double* src = m->RowData(i);
    for (int j = 0; j < FSize; ++j) row[j] += src[j];
  }
}

// m is released when the call returns, including when AddMatrix ignored it for its size.
void TQMatrix::AddMatrixAndFree(std::unique_ptr<TQMatrix> m) { AddMatrix(m.get()); }

void TQMatrix::AddMatrixIgnoreSize(const TQMatrix* m) {
  if (!m) return;
  // Only the top-left min(Size, m.Size) block is touched: adding a 3 x 3 to a 5 x 5 changes rows
  // and columns 0..2.
  const int n = std::min(FSize, m->FSize);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) (*this)(i, j) += m->GetItem(i, j);
}

void TQMatrix::AddSubBatrix(const TQMatrix& m, int iShift, int jShift) {
  // No bounds are checked: the caller keeps iShift + m.Size and jShift + m.Size within this Size.
  for (int i = iShift; i < iShift + m.FSize; ++i)
    for (int j = jShift; j < jShift + m.FSize; ++j) (*this)(i, j) += m.GetItem(i - iShift, j - jShift);
}

// ---- new matrices ---------------------------------------------------------------------------

std::unique_ptr<TQMatrix> TQMatrix::Subtract(const TQMatrix* a, const TQMatrix* b) {
  return Sum(a, b, 1.0, -1.0);
}

std::unique_ptr<TQMatrix> TQMatrix::Sum(const TQMatrix* a, const TQMatrix* b, double secondCoef) {
  return Sum(a, b, 1.0, secondCoef);
}

std::unique_ptr<TQMatrix> TQMatrix::Sum(const TQMatrix* a, const TQMatrix* b, double al, double beta) {
  // A missing operand or a size mismatch yields nullptr, not a partial result.
  if (!a || !b || a->FSize != b->FSize) return nullptr;
  const int n = a->FSize;
  auto r = std::make_unique<TQMatrix>(n);
  for (int i = 0; i < n; ++i) {
    const double* ra = a->RowData(i);
    const double* rb = b->RowData(i);
    double* rr = r->RowData(i);
    for (int j = 0; j < n; ++j) rr[j] = al * ra[j] + beta * rb[j];
  }
  return r;
}

std::unique_ptr<TQMatrix> TQMatrix::Sum(const std::vector<const TQMatrix*>& matrs) {
  if (matrs.empty()) return nullptr;
  // Every operand is checked before any work starts, so a bad later element gives null without
  // wasted copying.
  for (const TQMatrix* m : matrs)
    if (!m || m->FSize != matrs[0]->FSize) return nullptr;
  // The first operand is deep-copied, so none of the inputs is modified by the accumulation.
  auto r = matrs[0]->GetCopy();
  for (size_t k = 1; k < matrs.size(); ++k) r->AddMatrix(matrs[k]);
  return r;
}

std::unique_ptr<TQMatrix> TQMatrix::DirectSum(const TQMatrix& m1, const TQMatrix& m2) {
  const int n1 = m1.FSize;
  // The result is block diagonal: m1 sizes 2 and m2 sizes 3 give a 5 x 5 matrix with m2 placed at
  // (2, 2) and zero off-diagonal blocks.
  auto r = std::make_unique<TQMatrix>(n1 + m2.FSize);
  for (int i = 0; i < n1; ++i)
    for (int j = 0; j < n1; ++j) r->SetItem(i, j, m1.GetItem(i, j));
  for (int i = 0; i < m2.FSize; ++i)
    for (int j = 0; j < m2.FSize; ++j) r->SetItem(n1 + i, n1 + j, m2.GetItem(i, j));
  return r;
}

std::unique_ptr<TQMatrix> TQMatrix::DirectProductOneByX(int oneSize, const TQMatrix& m) {
  const int n = m.FSize;
  // The result holds oneSize copies of m down the diagonal; a negative oneSize gives an empty
  // matrix, and the loop then does not run.
  auto r = std::make_unique<TQMatrix>(std::max(oneSize, 0) * n);
  for (int b = 0; b < oneSize; ++b)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) r->SetItem(b * n + i, b * n + j, m.GetItem(i, j));
  return r;
}

std::unique_ptr<TQMatrix> TQMatrix::MultElementByElement(const TQMatrix& a, const TQMatrix& b) {
  if (a.FSize != b.FSize) return nullptr;
  auto r = std::make_unique<TQMatrix>(a.FSize);
  for (int i = 0; i < a.FSize; ++i)
    for (int j = 0; j < a.FSize; ++j) r->SetItem(i, j, a.GetItem(i, j) * b.GetItem(i, j));
  return r;
}

double TQMatrix::MultElementByElementAndSum(const TQMatrix& a, const TQMatrix& b) {
  if (a.FSize != b.FSize) return 0;
  double s = 0;
  for (int i = 0; i < a.FSize; ++i) {
    const double* ra = a.RowData(i);
    const double* rb = b.RowData(i);
    for (int j = 0; j < a.FSize; ++j) s += ra[j] * rb[j];
  }
  return s;
}

double TQMatrix::MultElementByElementAndSum(const TQMatrix& a, const TQMatrix& b, int iMin, int iMax, int jMin,
                                            int jMax) {
  // The j range is not checked in the same way; a jMax below jMin simply adds nothing.
  if (a.FSize != b.FSize || iMax < iMin) return 0;
  double s = 0;
  for (int i = iMin; i <= iMax; ++i)
    for (int j = jMin; j <= jMax; ++j) s += a.GetItem(i, j) * b.GetItem(i, j);
  return s;
}

std::unique_ptr<TQMatrix> TQMatrix::Mult(const TQMatrix* a, const TQMatrix* b) {
  if (!a || !b || a->FSize != b->FSize) return nullptr;
  const int n = a->FSize;
  // Size 0 returns at once, without building ALGLIB arrays.
  if (n == 0) return std::make_unique<TQMatrix>();
  alglib::real_2d_array aa = AlglibFromQMatrix(*a), bb = AlglibFromQMatrix(*b), cc = AlglibMatrix(n, n);
  // The gemm call computes cc = 1*aa*bb + 0*cc with neither operand transposed, over the full n x
  // n x n extent.
  AlglibCall([&] { alglib::rmatrixgemm(n, n, n, 1.0, aa, 0, 0, 0, bb, 0, 0, 0, 0.0, cc, 0, 0); });
  return QMatrixFromAlglib(cc, n);
}

namespace {

// The product of the leading blocks (aRows x kn of a, kn x bCols of b) in i-k-j order, each
// element summing over k in ascending order; beforeRow(i) runs before row i is formed.
template <class BeforeRow>
std::unique_ptr<TQMatrix> MultLeading(const TQMatrix& a, const TQMatrix& b, int aRows, int kn, int bCols,
                                      BeforeRow beforeRow) {
  // The result is zero-filled and sized to the larger operand, so += starts from 0 and cells
  // outside aRows x bCols stay 0. The caller keeps aRows <= a.Size, kn <= b.Size and bCols <=
  // b.Size.
  auto r = std::make_unique<TQMatrix>(std::max(a.Size(), b.Size()));
  for (int i = 0; i < aRows; ++i) {
    // The hook runs before any work on row i, so an exception thrown from it abandons the result
    // before that row is formed.
    beforeRow(i);
    double* rr = r->RowData(i);
    const double* ra = a.RowData(i);
    for (int k = 0; k < kn; ++k) {
      const double aik = ra[k];
      const double* rb = b.RowData(k);
      for (int j = 0; j < bCols; ++j) rr[j] += aik * rb[j];
    }
  }
  return r;
}

}  // namespace

std::unique_ptr<TQMatrix> TQMatrix::Mult(const TQMatrix& a, const TQMatrix& b, int aRows, int aCols, int bRows,
                                         int bCols) {
  // The inner dimension is the shorter of a's column count and b's row count, which stands for
  // zero padding of the other.
  return MultLeading(a, b, aRows, std::min(aCols, bRows), bCols, [](int) {});
}

std::unique_ptr<TQMatrix> TQMatrix::MultDifSize(const TQMatrix& a, const TQMatrix& b) {
  // With a of size 2 and b of size 3, rows 0..1 sum over k < 2 into 3 columns and row 2 stays 0,
  // as if a were padded to 3 x 3.
  return Mult(a, b, a.FSize, a.FSize, b.FSize, b.FSize);
}

std::unique_ptr<TQMatrix> TQMatrix::MultDifSize1(const TQMatrix& a, const TQMatrix& b) {
  try {
    return MultLeading(a, b, a.FSize, std::min(a.FSize, b.FSize), b.FSize, [&a](int i) {
      // The reported fraction is i / a.Size; an empty a never enters the loop, so the division by
      // zero never happens.
      if (!SetProgress(static_cast<double>(i) / a.FSize)) throw EInterrupted();
    });
  } catch (const EInterrupted&) {
    // Cancellation propagates so the caller can abort; any other exception is turned into a null
    // result below.
    throw;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<TQMatrix> TQMatrix::MultSPS(const TQMatrix* s, const TQMatrix* p) {
  if (!s || !p || s->FSize != p->FSize) return nullptr;
  // Both sizes were checked above, so neither product can return null here.
  auto sp = Mult(s, p);
  return Mult(sp.get(), s);
}

std::unique_ptr<TQMatrix> TQMatrix::_rmatrixlefttrsm(const TQMatrix& s, const TQMatrix& x) {
  const int m = s.FSize, n = x.FSize;
  // The solve overwrites the first m rows of x; a triangle larger than x has nothing to act on.
  if (m > n) throw EMatrixError("Triangular solve: the matrix is larger than the right-hand side");
  // An empty triangle or right-hand side leaves x unchanged, so a copy is the answer.
  if (m == 0 || n == 0) return x.GetCopy();
  alglib::real_2d_array ss = AlglibFromQMatrix(s), xx = AlglibFromQMatrix(x);
  // The flags select an upper-triangular s with a non-unit diagonal and no transpose. The solve
  // replaces the first m rows of xx across all n columns, and rows m..n-1 come back as they were.
  AlglibCall([&] { alglib::rmatrixlefttrsm(m, n, ss, 0, 0, true, false, 0, xx, 0, 0); });
  return QMatrixFromAlglib(xx, n);
}

std::unique_ptr<TDoubleList> TQMatrix::MultRight(const TRealArray& b) const {
  // A shorter b gives null; entries past Size are ignored.
  if (static_cast<int>(b.size()) < FSize) return nullptr;
  auto r = std::make_unique<TDoubleList>(FSize);
  for (int i = 0; i < FSize; ++i) {
    const double* row = RowData(i);
    double s = 0;
    for (int j = 0; j < FSize; ++j) s += row[j] * b[j];
    r->SetItems(i, s);
  }
  return r;
}

// Both transforms are formed as two products: the same values as the element-wise double sum up
// to rounding, at n^3 instead of n^4 work.
std::unique_ptr<TQMatrix> TQMatrix::GetOrtogTransformed(const TQMatrix& c) const {
  const int N = FSize, n = c.FSize;
  // A C smaller than M gives null; an empty M or C gives an n x n zero matrix.
  if (n < N) return nullptr;
  if (N == 0 || n == 0) return std::make_unique<TQMatrix>(n);
  alglib::real_2d_array mm = AlglibFromQMatrix(*this), cc = AlglibFromQMatrix(c);
  alglib::real_2d_array t = AlglibMatrix(N, n), r = AlglibMatrix(n, n);
  AlglibCall([&] {
    // Only the first N rows of C take part in both products, so for n > N the result is C[0..N-1,
    // :]^T M C[0..N-1, :].
    alglib::rmatrixgemm(N, n, N, 1.0, mm, 0, 0, 0, cc, 0, 0, 0, 0.0, t, 0, 0);  // T = M C
    alglib::rmatrixgemm(n, n, N, 1.0, cc, 0, 0, 1, t, 0, 0, 0, 0.0, r, 0, 0);   // C^T T
  });
  return QMatrixFromAlglib(r, n);
}

std::unique_ptr<TQMatrix> TQMatrix::GetOrtogTransformed1(const TQMatrix& c) const {
  const int N = FSize, n = c.FSize;
  if (n < N) return nullptr;
  if (N == 0 || n == 0) return std::make_unique<TQMatrix>(n);
  alglib::real_2d_array mm = AlglibFromQMatrix(*this), cc = AlglibFromQMatrix(c);
  alglib::real_2d_array t = AlglibMatrix(N, n), r = AlglibMatrix(n, n);
  AlglibCall([&] {
    // Here only the first N columns of C take part: the result is C[:, 0..N-1] M C[:, 0..N-1]^T.
    alglib::rmatrixgemm(N, n, N, 1.0, mm, 0, 0, 0, cc, 0, 0, 1, 0.0, t, 0, 0);  // T = M C^T
    alglib::rmatrixgemm(n, n, N, 1.0, cc, 0, 0, 0, t, 0, 0, 0, 0.0, r, 0, 0);   // C T
  });
  return QMatrixFromAlglib(r, n);
}

// ---- stored form ----------------------------------------------------------------------------

void TQMatrix::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  // The count is written before the elements, so ReadParams can size and check the matrix before
  // reading them.
  sw.Write(static_cast<int32_t>(FSize));
  for (int i = 0; i < FSize; ++i) {
    // On a little-endian host each row goes out as raw bytes in one call; otherwise every element
    // goes through sw.Write one at a time.
    if constexpr (std::endian::native == std::endian::little) {
      sw.WriteRaw(RowData(i), static_cast<int64_t>(sizeof(double)) * FSize);
    } else {
      for (int j = 0; j < FSize; ++j) sw.Write(GetItem(i, j));
    }
  }
}

void TQMatrix::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  // The base fields come first, mirroring the order that WriteParams wrote them in.
  TSavingObj::ReadParams(stream, sw);
  int32_t n = 0;
  sw.Read(n);
  // A damaged count must not make us allocate more than the blob can hold.
  const int64_t left = sw.Stream().Remaining();
  // A 1000 x 1000 matrix needs 8,000,000 bytes; if fewer remain, the read fails before any
  // allocation. The product is taken in 64 bits so it cannot overflow.
  if (n < 0 || (n > 0 && static_cast<int64_t>(n) * n > left / static_cast<int64_t>(sizeof(double))))
    throw EReadError();
  // When the stored size equals the current one, the storage is kept and overwritten, so any
  // matrix sharing it sees the values being read.
  SetSize(n);
  for (int i = 0; i < n; ++i) {
    if constexpr (std::endian::native == std::endian::little) {
      const int64_t bytes = static_cast<int64_t>(sizeof(double)) * n;
      // A short read throws and leaves the rows read so far in place.
      if (sw.ReadRaw(RowData(i), bytes) != bytes) throw EReadError();
    } else {
      for (int j = 0; j < n; ++j) sw.Read((*this)(i, j));
    }
  }
}

}  // namespace zt
