// TQMatrix: the square real matrix passed around the whole program (overlap, density,
// integral, transformation and MO-coefficient matrices).  Indices are 0-based; element (I, J)
// lies in row I, column J.
//
// Storage is shared on purpose: a matrix holds a reference-counted table of reference-counted
// rows.  A matrix built from a caller's table, a shallow copy (GetCopyP) and a row handed out
// by Stolb all see each other's writes.  Resizing gives the matrix fresh storage of its own.
//
// Size mismatches and missing operands give no result (nullptr), never an exception; indices
// are not checked.  Every returned matrix belongs to the caller.
//
// Inversion, eigenproblems and singular values of a TQMatrix live in their own header.
#pragma once

#include <memory>
#include <vector>

#include "core/numlists.h"
#include "core/records.h"
#include "core/saving.h"

namespace zt {

class TQMatrix : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TQMatrix)

  using TRow = std::shared_ptr<TRealArray>;
  using TRowTable = std::vector<TRow>;
  using TSharedRows = std::shared_ptr<TRowTable>;

  // Empty matrix, Size 0.
  TQMatrix();
  // ASize x ASize zeros (a negative size counts as 0).
  explicit TQMatrix(int aSize);
  // Adopts the caller's row table without copying: writes through either are seen by both.
  // Size is the number of rows; the caller supplies a square table.
  explicit TQMatrix(TSharedRows rows);
  // Takes the rows of a plain two-dimensional array (moved in, not shared afterwards).
  explicit TQMatrix(TTwoDRealArray rows);
  static std::unique_ptr<TQMatrix> CreateIdenty(int aSize);
  // A new Size x Size matrix from a row-major block of n*n values.
  static std::unique_ptr<TQMatrix> FromRowMajor(int n, const double* values);

  // Set when an inversion found the matrix singular; never cleared here, not stored.
  bool LinearDep = false;

  int Size() const { return FSize; }
  // A different size resizes to aSize x aSize, keeping the overlapping top-left block and
  // filling new cells with 0; the matrix gets storage of its own.  The same size does nothing.
  void SetSize(int aSize);

  double GetItem(int i, int j) const { return (*(*FMatrix)[i])[j]; }
  void SetItem(int i, int j, double r) { (*(*FMatrix)[i])[j] = r; }
  double operator()(int i, int j) const { return (*(*FMatrix)[i])[j]; }
  double& operator()(int i, int j) { return (*(*FMatrix)[i])[j]; }

  // Row I itself, shared with the matrix.
  TRow GetStolb(int i) const { return (*FMatrix)[i]; }
  TRow GetRowCorrect(int i) const { return GetStolb(i); }
  // A new array holding column I.
  TRealArray GetRow(int i) const;
  TRealArray GetStolbCorrect(int i) const { return GetRow(i); }
  // Raw access to row I for inner loops.
  double* RowData(int i) { return (*FMatrix)[i]->data(); }
  const double* RowData(int i) const { return (*FMatrix)[i]->data(); }
  // The shared row table.
  const TSharedRows& Rows() const { return FMatrix; }

  // Deep copy of the elements (LinearDep false).
  std::unique_ptr<TQMatrix> GetCopy() const;
  // A new matrix sharing this matrix's storage, with the same Size and LinearDep.
  std::unique_ptr<TQMatrix> GetCopyP() const;
  std::unique_ptr<TQMatrix> GetTransponented() const;
  // Top-left aSize x aSize block.
  std::unique_ptr<TQMatrix> GetSubMatrix(int aSize) const;
  // Size max(rows, cols); (i, j) = M(ilRow[i], ilCol[j]) inside, the rest 0.
  std::unique_ptr<TQMatrix> GetSubMatrix(const TIntegerList& ilRow, const TIntegerList& ilCol) const;
  // il.Count square; (i, j) = M(il[i], il[j]).
  std::unique_ptr<TQMatrix> GetPartMatrix(const TIntegerList& il) const;
  // This size; (i, j) = M(i, il[j]) for j < il.Count, other columns 0.
  std::unique_ptr<TQMatrix> GetPartMatrixMN(const TIntegerList& il) const;
  // This size; (i, j) = M(il[i], j) for i < il.Count, other rows 0.
  std::unique_ptr<TQMatrix> GetPartMatrixNM(const TIntegerList& il) const;

  double Trace() const;
  // Largest / smallest element, 0 on an empty matrix.
  double GetMax() const;
  double GetMin() const;
  double GetMaxByMod() const;
  // Largest absolute value of an element, 0 on an empty matrix.
  double GetMaxElement() const;

  // ---- in place ----
  void ExchangeCols(int ind1, int ind2);
  // Multiplies every element by d; returns this matrix.
  TQMatrix* MultByConst(double d);
  // Element-wise add; nothing when m is null or of another size.
  void AddMatrix(const TQMatrix* m);
  void AddMatrixAndFree(std::unique_ptr<TQMatrix> m);
  // Adds the common top-left block.
  void AddMatrixIgnoreSize(const TQMatrix* m);
  // (i, j) += m(i - iShift, j - jShift) for iShift <= i < iShift + m.Size and
  // jShift <= j < jShift + m.Size: m is added as a whole block placed at (iShift, jShift).
  void AddSubBatrix(const TQMatrix& m, int iShift, int jShift);

  // ---- new matrices ----
  static std::unique_ptr<TQMatrix> Subtract(const TQMatrix* a, const TQMatrix* b);
  // a + secondCoef*b
  static std::unique_ptr<TQMatrix> Sum(const TQMatrix* a, const TQMatrix* b, double secondCoef);
  // al*a + beta*b
  static std::unique_ptr<TQMatrix> Sum(const TQMatrix* a, const TQMatrix* b, double al, double beta);
  // Sum of all; null for an empty list, a null element or a differing size.
  static std::unique_ptr<TQMatrix> Sum(const std::vector<const TQMatrix*>& matrs);
  static std::unique_ptr<TQMatrix> DirectSum(const TQMatrix& m1, const TQMatrix& m2);
  static std::unique_ptr<TQMatrix> DirectProductOneByX(int oneSize, const TQMatrix& m);
  static std::unique_ptr<TQMatrix> MultElementByElement(const TQMatrix& a, const TQMatrix& b);
  // 0 when the sizes differ.
  static double MultElementByElementAndSum(const TQMatrix& a, const TQMatrix& b);
  // Over iMin..iMax, jMin..jMax inclusive; 0 when the sizes differ or iMax < iMin.
  static double MultElementByElementAndSum(const TQMatrix& a, const TQMatrix& b, int iMin, int iMax,
                                           int jMin, int jMax);
  // a*b through the blocked general product; null when a sizes differ or an operand is null.
  static std::unique_ptr<TQMatrix> Mult(const TQMatrix* a, const TQMatrix* b);
  // Product of leading blocks: size max(a.Size, b.Size); (i, j) for i < aRows, j < bCols sums
  // k < min(aCols, bRows).
  static std::unique_ptr<TQMatrix> Mult(const TQMatrix& a, const TQMatrix& b, int aRows, int aCols,
                                        int bRows, int bCols);
  // Product with the smaller matrix padded by zeros; size max(a.Size, b.Size).
  static std::unique_ptr<TQMatrix> MultDifSize(const TQMatrix& a, const TQMatrix& b);
  // The same, reporting progress before each row; raises EInterrupted when cancelled (no
  // partial result survives); any other failure gives null.
  static std::unique_ptr<TQMatrix> MultDifSize1(const TQMatrix& a, const TQMatrix& b);
  // s*p*s; null when the sizes differ or an operand is null.
  static std::unique_ptr<TQMatrix> MultSPS(const TQMatrix* s, const TQMatrix* p);
  // s^-1 * x for an upper-triangular s (non-unit diagonal; only the upper triangle is read).
  static std::unique_ptr<TQMatrix> _rmatrixlefttrsm(const TQMatrix& s, const TQMatrix& x);

  // value i = sum_j M(i, j) * b[j]
  std::unique_ptr<TDoubleList> MultRight(const TRealArray& b) const;
  // C^T * M * C, of size C.Size
  std::unique_ptr<TQMatrix> GetOrtogTransformed(const TQMatrix& c) const;
  // C * M * C^T, of size C.Size
  std::unique_ptr<TQMatrix> GetOrtogTransformed1(const TQMatrix& c) const;

  // Stored form: Int32 N, then N*N doubles row by row.
  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  int FSize = 0;
  TSharedRows FMatrix;
};

}  // namespace zt
