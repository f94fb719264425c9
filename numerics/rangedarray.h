// Index-ranged dynamic arrays: integer and real vectors and real two-dimensional arrays whose
// indices run over Lo..Hi instead of starting at 0.  Two-dimensional arrays are stored by
// columns.  Arrays are shared through std::shared_ptr (the I... aliases), so that an array
// handed between a solver and its caller stays alive while anyone holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"

namespace zt {

// Passed in place of an index: "the whole range" (a whole row or a whole column).
inline constexpr int BlankIndex = 2147483647;

// The arithmetic error kind of the run-time library.
class EMathError : public Exception {
 public:
  using Exception::Exception;
};
// Raised by the LU solver.
class ELimMismatch : public Exception {
 public:
  using Exception::Exception;
};
class ENonSquareMatrix : public Exception {
 public:
  using Exception::Exception;
};
class ESingularMatrix : public Exception {
 public:
  using Exception::Exception;
};

enum class TSliceType { Col, Row };

class TComment {
 public:
  explicit TComment(std::string aComment = std::string()) : fComment(std::move(aComment)) {}
  virtual ~TComment() = default;
  const std::string& GetComment() const { return fComment; }
  void SetComment(const std::string& c) { fComment = c; }

 private:
  std::string fComment;
};

class TLim1D : public TComment {
 public:
  TLim1D(int aLo1, int aHi1) : fHi1(aHi1), fLo1(aLo1) {}
  explicit TLim1D(int aHi1) : TLim1D(1, aHi1) {}
  int GetHi1() const { return fHi1; }
  int GetLo1() const { return fLo1; }
  int GetDim1() const { return fHi1 - fLo1 + 1; }
  // Renumbers the range without moving data.
  void SetLo1(int lo) {
    const int d = GetDim1();
    fLo1 = lo;
    fHi1 = lo + d - 1;
  }

 protected:
  int fHi1;
  int fLo1;
};

class TLim2D : public TLim1D {
 public:
  TLim2D(int aLo1, int aHi1, int aLo2, int aHi2) : TLim1D(aLo1, aHi1), fHi2(aHi2), fLo2(aLo2) {}
  TLim2D(int aHi1, int aHi2) : TLim2D(1, aHi1, 1, aHi2) {}
  int GetHi2() const { return fHi2; }
  int GetLo2() const { return fLo2; }
  int GetDim2() const { return fHi2 - fLo2 + 1; }
  void SetLo2(int lo) {
    const int d = GetDim2();
    fLo2 = lo;
    fHi2 = lo + d - 1;
  }

 protected:
  int fHi2;
  int fLo2;
};

class TIArr1D;
class TFArr1D;
class TFArr2D;
using IIArr1D = std::shared_ptr<TIArr1D>;
using IFArr1D = std::shared_ptr<TFArr1D>;
using IFArr2D = std::shared_ptr<TFArr2D>;

class TIArr1D : public TLim1D {
 public:
  TIArr1D(int aLo1, int aHi1);
  explicit TIArr1D(int aHi1) : TIArr1D(1, aHi1) {}
  TIArr1D(const TIArr1D& a, bool copyData);

  void Fill(int32_t c);
  void Assign(const TIArr1D& a);
  void Swap(int i, int j);
  int32_t GetValue(int i) const { return fValue[static_cast<size_t>(i - fLo1)]; }
  void SetValue(int i, int32_t v) { fValue[static_cast<size_t>(i - fLo1)] = v; }
  int32_t* Data() { return fValue.data(); }

 private:
  std::vector<int32_t> fValue;
};

class TFArr1D : public TLim1D {
 public:
  TFArr1D(int aLo1, int aHi1);
  explicit TFArr1D(int aHi1) : TFArr1D(1, aHi1) {}
  TFArr1D(const TFArr1D& a, bool copyData);
  // Uses the caller's vector as storage without copying: writes reach the caller's vector.
  // With aHi1 = BlankIndex the range is aLo1..aLo1 + size - 1; otherwise the caller's vector
  // is first resized to aHi1 - aLo1 + 1 entries.  The vector must outlive this object.
  TFArr1D(int aLo1, int aHi1, std::vector<double>& a);
  TFArr1D(const TFArr1D&) = delete;
  TFArr1D& operator=(const TFArr1D&) = delete;

  bool InternalValue() const { return fInternalValue; }
  void Fill(double c);
  void Times(double c);
  void Assign(const TFArr1D& a);
  double Norm2() const;
  // Square root of Norm2; with normalize also divides every element by it (EMathError
  // "Cannot Normalize: Zero Vector" when it is at most 1.3e-154).
  double Norm(bool normalize);
  double MaxAbs() const;
  double Dot(const TFArr1D& a) const;
  void Swap(int i, int j);
  virtual double GetValue(int i) const { return (*fValue)[static_cast<size_t>(i - fLo1)]; }
  // Checks its index (ERangeError).
  virtual void SetValue(int i, double v);
  double* Data() { return fValue->data(); }
  const double* Data() const { return fValue->data(); }

 private:
  bool fInternalValue;
  std::vector<double> fOwn;
  std::vector<double>* fValue;
};

class TFArr2D : public TLim2D {
 public:
  TFArr2D(int aLo1, int aHi1, int aLo2, int aHi2);
  TFArr2D(int aHi1, int aHi2) : TFArr2D(1, aHi1, 1, aHi2) {}
  TFArr2D(const TFArr2D& a, bool copyData);

  // A new vector holding column i2 (i1 blank) or row i1 (i2 blank).
  IFArr1D GetSlice(int i1, int i2) const;
  void SetSlice(int i1, int i2, const TFArr1D& a);
  void Fill(double c);
  void Times(double c);
  void Assign(const TFArr2D& a);
  // Sum of squares over row i1 (i2 blank), column i2 (i1 blank) or everything (both blank).
  double Norm2(int i1, int i2) const;
  double Norm(int i1, int i2) const;
  void Swap(int i, int j, TSliceType st);
  double GetValue(int i1, int i2) const { return fValue[static_cast<size_t>(i2 - fLo2)][static_cast<size_t>(i1 - fLo1)]; }
  void SetValue(int i1, int i2, double v) { fValue[static_cast<size_t>(i2 - fLo2)][static_cast<size_t>(i1 - fLo1)] = v; }
  // Column i2's storage (Dim1 doubles).
  double* Column(int i2) { return fValue[static_cast<size_t>(i2 - fLo2)].data(); }
  const double* Column(int i2) const { return fValue[static_cast<size_t>(i2 - fLo2)].data(); }

 private:
  std::vector<std::vector<double>> fValue;
};

bool IsSquareArr(const TFArr2D& a);

}  // namespace zt
