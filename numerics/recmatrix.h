// Rectangular and four-index real matrices, and the dot product of two arrays.
//
// TRecMatrix is row-major (element (I, J) is value J + I*ColsN), 0-based, never stored, with
// its dimensions fixed at construction.  Products answer null for a missing operand or a shape
// that does not fit; every returned matrix belongs to the caller; operations named ...AndFree
// take their operands and free them.
#pragma once

#include <memory>

#include "core/records.h"
#include "core/saving.h"

namespace zt {

class TQMatrix;

// Sum over i < a.size() of a[i]*b[i]; b must be at least as long as a.
double DotProduct(const TRealArray& a, const TRealArray& b);

class TRecMatrix {
 public:
  // ARows x ACols zeros (negative counts as 0).
  TRecMatrix(int aRows, int aCols);
  // Copy of the top-left aRows x aCols block of a square matrix.
  TRecMatrix(const TQMatrix& a, int aRows, int aCols);

  int RowsN() const { return FRowsN; }
  int ColsN() const { return FColsN; }
  double GetItem(int i, int j) const { return FMatrix1[static_cast<size_t>(j) + static_cast<size_t>(i) * FColsN]; }
  void SetItem(int i, int j, double v) { FMatrix1[static_cast<size_t>(j) + static_cast<size_t>(i) * FColsN] = v; }
  double operator()(int i, int j) const { return GetItem(i, j); }
  double& operator()(int i, int j) { return FMatrix1[static_cast<size_t>(j) + static_cast<size_t>(i) * FColsN]; }
  // The row-major values.
  const TRealArray& Data() const { return FMatrix1; }
  TRealArray& Data() { return FMatrix1; }

  std::unique_ptr<TRecMatrix> GetCopy() const;
  std::unique_ptr<TRecMatrix> GetTransponented() const;
  // Square matrix of size max(RowsN, ColsN) holding this one top-left, zeros elsewhere.
  std::unique_ptr<TQMatrix> GetQMatrix() const;
  // Multiplies every element by a in place; returns this matrix.
  TRecMatrix* MultSelfByConst(double a);

  // A*B as a plain loop; null for a missing operand or A.ColsN != B.RowsN.
  static std::unique_ptr<TRecMatrix> MultRecAB(const TRecMatrix* a, const TRecMatrix* b);
  static std::unique_ptr<TRecMatrix> MultRecABt(const TRecMatrix* a, const TRecMatrix* b);
  static std::unique_ptr<TRecMatrix> MultRecAtB(const TRecMatrix* a, const TRecMatrix* b);
  // A*B through the linear-algebra library's blocked product; null on a shape mismatch.
  static std::unique_ptr<TRecMatrix> MultRecAB_alg(const TRecMatrix& a, const TRecMatrix& b);
  // A*B through the optional BLAS library; EBlasError "lib not found" without it.
  static std::unique_ptr<TRecMatrix> MultRecAB_MKL(const TRecMatrix& a, const TRecMatrix& b);

  // (A's top-left dimI x dimN block) * (B's top-left dimN x dimJ block).
  static std::unique_ptr<TRecMatrix> MultAB(const TQMatrix& a, const TQMatrix& b, int dimI, int dimN, int dimJ);
  // MultAB of A and B^T: (A dimI x dimN) * (B dimJ x dimN)^T.
  static std::unique_ptr<TRecMatrix> MultABt(const TQMatrix& a, const TQMatrix& b, int dimI, int dimN, int dimJ);
  // A*B*C^T over A dimI x dimN, B dimN x dimN, C dimJ x dimN.
  static std::unique_ptr<TRecMatrix> MultABC(const TQMatrix& a, const TQMatrix& b, const TQMatrix& c, int dimI,
                                             int dimN, int dimJ);
  // A*B*C^T over A dimI x B.RowsN, B whole, C dimJ x B.ColsN.
  static std::unique_ptr<TRecMatrix> MultABCt1(const TQMatrix& a, const TRecMatrix& b, const TQMatrix& c, int dimI,
                                               int dimJ);
  // A*B*C^T over A dimI x n, B n x n, C dimJ x n, n = B.Size.
  static std::unique_ptr<TRecMatrix> MultABCt1(const TQMatrix& a, const TQMatrix& b, const TQMatrix& c, int dimI,
                                               int dimJ);

  // Congruence-like transforms of this matrix M.
  std::unique_ptr<TRecMatrix> GetOrtogTransformed1(const TRecMatrix& c) const;  // C M C^T
  std::unique_ptr<TRecMatrix> GetOrtogTransformed2(const TRecMatrix& c) const;  // C^T M C
  std::unique_ptr<TRecMatrix> GetOrtogLikeTransformed1(const TRecMatrix& c1, const TRecMatrix& c2) const;  // C1 M C2^T
  std::unique_ptr<TRecMatrix> GetOrtogLikeTransformed2(const TRecMatrix& c1, const TRecMatrix& c2) const;  // C1^T M C2
  // Real and imaginary parts of conj(C) M C^T, C = Cre + i Cim.
  std::unique_ptr<TRecMatrix> GetSimTransform1_Re(const TRecMatrix& cre, const TRecMatrix& cim) const;
  std::unique_ptr<TRecMatrix> GetSimTransform1_Im(const TRecMatrix& cre, const TRecMatrix& cim) const;
  // Real and imaginary parts of C^H M C.
  std::unique_ptr<TRecMatrix> GetSimTransform2_Re(const TRecMatrix& cre, const TRecMatrix& cim) const;
  std::unique_ptr<TRecMatrix> GetSimTransform2_Im(const TRecMatrix& cre, const TRecMatrix& cim) const;

  // A null operand counts as zero: (null, B) gives B, -B or coeff*B; (A, null) gives A;
  // (null, null) gives null.  Operands of different shapes give null.  Both are freed.
  static std::unique_ptr<TRecMatrix> SumAndFree(std::unique_ptr<TRecMatrix> a, std::unique_ptr<TRecMatrix> b);
  static std::unique_ptr<TRecMatrix> DiffAndFree(std::unique_ptr<TRecMatrix> a, std::unique_ptr<TRecMatrix> b);
  static std::unique_ptr<TRecMatrix> SumWithCoeffAndFree(std::unique_ptr<TRecMatrix> a, std::unique_ptr<TRecMatrix> b,
                                                         int coeff);
  // A + B + C + D and A - B + C - D; null unless all four are given with one shape.
  static std::unique_ptr<TRecMatrix> SumAndFree(std::unique_ptr<TRecMatrix> a, std::unique_ptr<TRecMatrix> b,
                                                std::unique_ptr<TRecMatrix> c, std::unique_ptr<TRecMatrix> d);
  static std::unique_ptr<TRecMatrix> SumAndFreePMPM(std::unique_ptr<TRecMatrix> a, std::unique_ptr<TRecMatrix> b,
                                                    std::unique_ptr<TRecMatrix> c, std::unique_ptr<TRecMatrix> d);

 private:
  int FRowsN = 0;
  int FColsN = 0;
  TRealArray FMatrix1;
};

// Four-index array of two-electron integrals: element (i, j, k, l), each index below Size.
// Kept as one flat block; stored objects embed it with an empty payload (version 1.4).
class TFourDMatrix : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TFourDMatrix)

  TFourDMatrix();
  explicit TFourDMatrix(int aSize);

  int Size() const { return FSize; }
  // A different size keeps the overlapping values and adds zeros.
  void SetSize(int aSize);

  double& operator()(int i, int j, int k, int l) { return FMatrix[Index(i, j, k, l)]; }
  double operator()(int i, int j, int k, int l) const { return FMatrix[Index(i, j, k, l)]; }
  double GetItem(int i, int j, int k, int l) const { return FMatrix[Index(i, j, k, l)]; }
  void SetItem(int i, int j, int k, int l, double v) { FMatrix[Index(i, j, k, l)] = v; }
  const TRealArray& Data() const { return FMatrix; }
  TRealArray& Data() { return FMatrix; }

 private:
  size_t Index(int i, int j, int k, int l) const {
    const size_t n = static_cast<size_t>(FSize);
    return ((static_cast<size_t>(i) * n + j) * n + k) * n + l;
  }
  int FSize = 0;
  TRealArray FMatrix;
};

}  // namespace zt
