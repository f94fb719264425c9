// The dense matrix kit: the container base with its error class, the dense vector, the
// rectangular dense matrix and the square dense matrix.  Rows, columns and elements count
// from 1.  Elements are 32-bit integers, doubles or complex numbers; a complex matrix is held
// as the real block matrix [[Re, -Im], [Im, Re]] of twice the size.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "core/streams.h"
#include "numerics/dens_common.h"

namespace zt {

// Every misuse of a kit container.  The message is
// ClassName + "(" + Name + "):" + the kit's text.
class ELinAlg : public Exception {
 public:
  using Exception::Exception;
};

enum class TElemOrd : uint8_t { eoRow = 0, eoClmn = 1 };

class TDensMatrix;

class TTemplateMatrix {
 public:
  using TNotifyEvent = std::function<void(TTemplateMatrix&)>;

  TTemplateMatrix(TTypeEl aTypeEl, std::string aName);
  TTemplateMatrix(const TTemplateMatrix&) = delete;
  TTemplateMatrix& operator=(const TTemplateMatrix&) = delete;
  virtual ~TTemplateMatrix() = default;

  // The kit's own class name, used in error messages.
  virtual const char* ClassName() const = 0;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& n) { FName = n; }
  TTypeEl TypeEl() const { return FTypeEl; }
  TElemOrd ElemOrd() const { return FElemOrd; }
  TNotifyEvent OnChange;

  virtual void FreeData() = 0;
  virtual void SetDim(int value) = 0;
  virtual void SetColumns(int value) = 0;
  virtual void SetTypeEl(TTypeEl value) = 0;
  virtual void SetElemOrd(TElemOrd value) = 0;
  // The base reads and writes the header only: type, order, name, rows, columns.
  virtual void Load(TStream& s);
  virtual void Store(TStream& s) const;
  // The base copies type, name and order, releases the own storage and copies the shape.
  virtual void Assign(const TTemplateMatrix& source);
  virtual void Clear() = 0;
  virtual void SetAll(double v) = 0;
  virtual void SetAll(int32_t v) = 0;
  virtual void SetAll(const TComplex& v) = 0;
  virtual void AddSAll(double v) = 0;
  virtual void AddSAll(int32_t v) = 0;
  virtual void AddSAll(const TComplex& v) = 0;
  virtual void MulSAll(double v) = 0;
  virtual void MulSAll(int32_t v) = 0;
  virtual void MulSAll(const TComplex& v) = 0;
  virtual void SetRnd() = 0;

  // Raises ELinAlg with the container's class name and name before the formatted text.
  [[noreturn]] void Error(const char* msg, std::initializer_list<FmtArg> args = {}) const;
  // Passes when 1 <= i <= n.
  void CheckIndex(int i, int n) const;

 protected:
  void Changed();
  // Holds OnChange back during a compound operation; fires once at the end when asked.
  class THoldChange {
   public:
    explicit THoldChange(TTemplateMatrix& m) : m_(m) { ++m_.FHold; }
    ~THoldChange() { --m_.FHold; }

   private:
    TTemplateMatrix& m_;
  };

  TTypeEl FTypeEl;
  std::string FName;
  TElemOrd FElemOrd = TElemOrd::eoRow;
  int FRows = 0;
  int FColumns = 0;
  int FHold = 0;
  // Header fields read by the base Load, for the derived classes.
  void ReadHeader(TStream& s, TTypeEl& t, TElemOrd& o, std::string& name, int32_t& rows, int32_t& cols);
};

// A storage block obtained from calloc (zeroed) and released with free.
struct TKitFree {
  void operator()(void* p) const;
};
using TKitBlock = std::unique_ptr<void, TKitFree>;
TKitBlock KitAlloc(size_t bytes);

class TDensVector : public TTemplateMatrix {
 public:
  TDensVector(int aDim, TTypeEl aTypeEl, const std::string& aName);
  const char* ClassName() const override { return "TDensVector"; }

  int Dim() const { return FRows; }
  // Raw storage: Dim Int32, Dim doubles, or 2*Dim doubles (all real parts, then all
  // imaginary parts).
  void* Data() const { return FData.get(); }
  double* Dbl() const { return static_cast<double*>(FData.get()); }
  int32_t* Int() const { return static_cast<int32_t*>(FData.get()); }

  void FreeData() override;
  void SetDim(int value) override;
  void SetColumns(int) override {}
  void SetTypeEl(TTypeEl value) override;
  void SetElemOrd(TElemOrd) override {}
  void Load(TStream& s) override;
  void Store(TStream& s) const override;
  void Assign(const TTemplateMatrix& source) override;
  void Clear() override;
  void SetAll(double v) override;
  void SetAll(int32_t v) override;
  void SetAll(const TComplex& v) override;
  void AddSAll(double v) override;
  void AddSAll(int32_t v) override;
  void AddSAll(const TComplex& v) override;
  void MulSAll(double v) override;
  void MulSAll(int32_t v) override;
  void MulSAll(const TComplex& v) override;
  void SetRnd() override;

  void DivSAll(double v);
  void DivSAll(int32_t v);
  void DivSAll(const TComplex& v);

  // No index checks.
  void Put(double v, int index);
  void Put(int32_t v, int index);
  void Put(const TComplex& v, int index);
  void Get(double& v, int index) const;
  void Get(int32_t& v, int index) const;
  void Get(TComplex& v, int index) const;
  std::string GetAsString(int index) const;
  void SetAsString(int index, const std::string& s);

  void Permutation(int i, int j);
  void Insert(int index, int count, bool zeroFilling);
  void Delete(int index, int count);

  void AddVect(const TDensVector& v);
  void SubVect(const TDensVector& v);
  void AddSVect(const TDensVector& v, int32_t s);
  void AddSVect(const TDensVector& v, double s);
  void AddSVect(const TDensVector& v, const TComplex& s);
  double SclarMult(const TDensVector& v) const;
  double N1() const;
  double N2() const;
  double N3() const;

  // self := m * v (self may be v).
  void MultMatrixToVec(const TDensMatrix& m, const TDensVector& v);
  // Applies the orthogonal factor stored by a QR decomposition: self := Q^T * self.
  void MultQ(const TDensMatrix& q, const TDensVector& vp, const TDensVector& vh);

 private:
  int StoredCount() const;     // number of stored values (2*Dim for complex)
  size_t StoredBytes() const;  // their size in bytes
  void Realloc(TTypeEl t, int dim);
  void CheckSameVector(const TDensVector& v) const;
  TKitBlock FData;
};

class TDensMatrix : public TTemplateMatrix {
 public:
  TDensMatrix(int aRow, int aClmn, TElemOrd aElemOrd, TTypeEl aTypeEl, const std::string& aName);
  ~TDensMatrix() override { FreeData(); }
  const char* ClassName() const override { return "TDensMatrix"; }

  int Rows() const { return FRows; }
  int Columns() const { return FColumns; }
  int Am() const { return FAm; }
  int An() const { return FAn; }
  int SizeRC() const { return FSizeRC; }
  int Rang() const { return FAm < FAn ? FAm : FAn; }
  // The block pointers (Am of them); real blocks as doubles, integer blocks as Int32.
  double* const* DblBlocks() const { return FBlocks.data(); }
  int32_t* IntBlock(int b) const { return reinterpret_cast<int32_t*>(FBlocks[b - 1]); }
  double* DblBlock(int b) const { return FBlocks[b - 1]; }

  void FreeData() override;
  void SetDim(int value) override;
  void SetColumns(int value) override;
  void SetTypeEl(TTypeEl value) override;
  void SetElemOrd(TElemOrd value) override;
  void Load(TStream& s) override;
  void Store(TStream& s) const override;
  void Assign(const TTemplateMatrix& source) override;
  void Clear() override;
  void SetAll(double v) override;
  void SetAll(int32_t v) override;
  void SetAll(const TComplex& v) override;
  void AddSAll(double v) override;
  void AddSAll(int32_t v) override;
  void AddSAll(const TComplex& v) override;
  void MulSAll(double v) override;
  void MulSAll(int32_t v) override;
  void MulSAll(const TComplex& v) override;
  void SetRnd() override;

  // No index checks.
  void Put(double v, int r, int c);
  void Put(int32_t v, int r, int c);
  void Put(const TComplex& v, int r, int c);
  void Get(double& v, int r, int c) const;
  void Get(int32_t& v, int r, int c) const;
  void Get(TComplex& v, int r, int c) const;
  virtual std::string GetAsString(int r, int c) const;
  virtual void SetAsString(int r, int c, const std::string& s);

  virtual void InsertRows(int index, int count, bool zeroFilling);
  virtual void InsertClns(int index, int count, bool zeroFilling);
  virtual void DeleteRows(int index, int count);
  virtual void DeleteClns(int index, int count);
  // Flips the storage order and exchanges rows and columns without moving data.
  void Transposition();

  double N1() const;  // largest column sum of magnitudes
  double N2() const;  // largest singular value
  double N3() const;  // largest row sum of magnitudes
  double NF() const;  // Frobenius norm

  // In-place QR with column pivoting (R on and above the diagonal, Householder vectors below).
  void QR_Decomposition(TDensVector& vp, TDensVector& vh);
  // A = U diag(S) V^T for Rows >= Columns; the matrix becomes U.  err = 0 on success,
  // otherwise the position of the value that did not converge.  Values are not sorted.
  void SVD_Decomposition(TDensMatrix& v, TDensVector& s, int& err);

  // Real block-form position (1-based), through the storage order.
  double& D(int r, int c) const {
    return FElemOrd == TElemOrd::eoRow ? FBlocks[r - 1][c - 1] : FBlocks[c - 1][r - 1];
  }
  int32_t& I(int r, int c) const {
    return FElemOrd == TElemOrd::eoRow ? reinterpret_cast<int32_t*>(FBlocks[r - 1])[c - 1]
                                       : reinterpret_cast<int32_t*>(FBlocks[c - 1])[r - 1];
  }

 protected:
  // Sets the shape, type and order and allocates zeroed storage (the old storage is freed).
  void Allocate(TTypeEl t, TElemOrd o, int rows, int cols);
  void AllocBlocks();
  void ComputeLayout();
  // Copies element (r, c) of src into element (r2, c2) of this matrix; same element type.
  void CopyElementFrom(const TDensMatrix& src, int r, int c, int r2, int c2);
  // Gives this matrix's blocks to old (an empty matrix of the same type and order) together
  // with the shape, so that they can be copied back after a reallocation; this matrix is left
  // without blocks.
  void HandStorageTo(TDensMatrix& old);
  void DeleteRowsNoNotify(int index, int count);
  void InsertRowsNoNotify(int index, int count);
  void AssignMatrixData(const TDensMatrix& src);

  int FSizeRC = 0;
  int FAm = 0;
  int FAn = 0;
  std::vector<double*> FBlocks;
};

class TSqDensMatrix : public TDensMatrix {
 public:
  TSqDensMatrix(int aDim, bool aSymmetry, TElemOrd aElemOrd, TTypeEl aTypeEl, const std::string& aName);
  const char* ClassName() const override { return "TSqDensMatrix"; }

  bool Symmetry() const { return FSymmetry; }
  int Dim() const { return FRows; }

  void SetDim(int value) override;
  void SetColumns(int value) override;
  void SetTypeEl(TTypeEl value) override;
  void SetElemOrd(TElemOrd value) override;
  void SetAsString(int r, int c, const std::string& s) override;
  void SetRnd() override;
  void Assign(const TTemplateMatrix& source) override;
  void Load(TStream& s) override;
  void Store(TStream& s) const override;

  void InsertRowsClns(int index, int count, bool zeroFilling);
  void DeleteRowsClns(int index, int count);

  // Crout LU with row pivoting: L on and below the diagonal, U above it (unit diagonal not
  // stored); vPerm(i) is the row exchanged with row i at step i.
  void LU_Decomposition(TDensVector& vPerm);
  // Symmetric real matrices: D on the diagonal, unit L below it, mirrored above it.
  void LDL_Decomposition();

 private:
  void LURowStorage(TDensVector& vPerm);
  bool FSymmetry = false;
};

}  // namespace zt
