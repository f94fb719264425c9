/*
 * Implements the index-ranged integer and real vectors and the column-stored real two-dimensional
 * arrays. Storage is sized from the Lo..Hi limits, and every access subtracts the low bound to
 * reach a zero-based slot. Assign copies by index and needs the source range to lie inside the
 * target's, while Dot and SetSlice need identical ranges; a mismatch raises ERangeError "Lim
 * Mismatch". A real vector either owns its storage or writes through a caller's vector, and
 * BlankIndex picks a whole row or column for slices and norms.
 */
#include "numerics/rangedarray.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"

namespace zt {

namespace {
// The difference is taken in 64 bits so that extreme limits cannot overflow int. For example, lo =
// -2 and hi = 3 give 6 slots, and hi < lo gives an empty array.
inline size_t DimOf(int lo, int hi) { return hi >= lo ? static_cast<size_t>(static_cast<int64_t>(hi) - lo + 1) : 0; }
[[noreturn]] void LimMismatch() { throw ERangeError("Lim Mismatch"); }
// An assignment copies by index: the source range must lie inside the target's.
void CheckInside(const TLim1D& src, const TLim1D& dst) {
  // An empty source passes whatever its limits are. For example, 2..4 copied into 1..5 passes, but
  // 0..3 into 1..5 throws.
  if (src.GetDim1() > 0 && (src.GetLo1() < dst.GetLo1() || src.GetHi1() > dst.GetHi1())) LimMismatch();
}
}  // namespace

// ---- TIArr1D ----

TIArr1D::TIArr1D(int aLo1, int aHi1) : TLim1D(aLo1, aHi1), fValue(DimOf(aLo1, aHi1), 0) {}

// Storage is first allocated zeroed to the source's size; with copyData the vector assignment then
// replaces it with the source's values.
TIArr1D::TIArr1D(const TIArr1D& a, bool copyData) : TLim1D(a.fLo1, a.fHi1), fValue(DimOf(a.fLo1, a.fHi1), 0) {
  if (copyData) fValue = a.fValue;
}

void TIArr1D::Fill(int32_t c) { std::fill(fValue.begin(), fValue.end(), c); }

void TIArr1D::Assign(const TIArr1D& a) {
  CheckInside(a, *this);
  // Source element i lands at the target's index i and not at the target's start, so the target's
  // other slots keep their values.
  for (int i = a.GetLo1(); i <= a.GetHi1(); ++i) SetValue(i, a.GetValue(i));
}

void TIArr1D::Swap(int i, int j) { std::swap(fValue[static_cast<size_t>(i - fLo1)], fValue[static_cast<size_t>(j - fLo1)]); }

// ---- TFArr1D ----

TFArr1D::TFArr1D(int aLo1, int aHi1)
    : TLim1D(aLo1, aHi1), fInternalValue(true), fOwn(DimOf(aLo1, aHi1), 0.0), fValue(&fOwn) {}

TFArr1D::TFArr1D(const TFArr1D& a, bool copyData)
    : TLim1D(a.fLo1, a.fHi1), fInternalValue(true), fOwn(DimOf(a.fLo1, a.fHi1), 0.0), fValue(&fOwn) {
  // Copies through the source's storage pointer, so copying a vector that writes into a caller's
  // storage gives an owning copy.
  if (copyData) fOwn = *a.fValue;
}

// fOwn stays empty here. With aHi1 = BlankIndex, a 4-element vector and aLo1 = 0 give the range
// 0..3.
TFArr1D::TFArr1D(int aLo1, int aHi1, std::vector<double>& a)
    : TLim1D(aLo1, aHi1 == BlankIndex ? aLo1 + static_cast<int>(a.size()) - 1 : aHi1),
      fInternalValue(false),
      fValue(&a) {
  if (aHi1 != BlankIndex) a.resize(DimOf(aLo1, aHi1));
}

void TFArr1D::SetValue(int i, double v) {
  // Unlike GetValue, this checks the index against the limits before writing.
  if (i < fLo1 || i > fHi1) throw ERangeError(Format("%s index = %d : out of range [%d, %d]", {"", i, fLo1, fHi1}));
  (*fValue)[static_cast<size_t>(i - fLo1)] = v;
}

void TFArr1D::Fill(double c) { std::fill(fValue->begin(), fValue->end(), c); }

void TFArr1D::Times(double c) {
  for (double& x : *fValue) x *= c;
}

void TFArr1D::Assign(const TFArr1D& a) {
  CheckInside(a, *this);
  // Writes the storage directly rather than through the virtual SetValue, so an override of
  // SetValue is not called here.
  for (int i = a.GetLo1(); i <= a.GetHi1(); ++i) (*fValue)[static_cast<size_t>(i - fLo1)] = a.GetValue(i);
}

double TFArr1D::Norm2() const {
  double s = 0.0;
  for (double x : *fValue) s += x * x;
  return s;
}

double TFArr1D::Norm(bool normalize) {
  const double n = std::sqrt(Norm2());
  if (normalize) {
    // The negated comparison also rejects a NaN norm.
    if (!(n > 1.3e-154)) throw EMathError("Cannot Normalize: Zero Vector");
    for (double& x : *fValue) x /= n;
  }
  return n;
}

double TFArr1D::MaxAbs() const {
  double m = 0.0;
  for (double x : *fValue) m = std::max(m, std::fabs(x));
  return m;
}

double TFArr1D::Dot(const TFArr1D& a) const {
  // Equal lengths are not enough: 1..3 against 0..2 throws.
  if (a.GetLo1() != GetLo1() || a.GetHi1() != GetHi1()) LimMismatch();
  double s = 0.0;
  for (int i = a.GetLo1(); i <= a.GetHi1(); ++i) s += GetValue(i) * a.GetValue(i);
  return s;
}

void TFArr1D::Swap(int i, int j) { std::swap((*fValue)[static_cast<size_t>(i - fLo1)], (*fValue)[static_cast<size_t>(j - fLo1)]); }

// ---- TFArr2D ----

TFArr2D::TFArr2D(int aLo1, int aHi1, int aLo2, int aHi2)
    : TLim2D(aLo1, aHi1, aLo2, aHi2), fValue(DimOf(aLo2, aHi2), std::vector<double>(DimOf(aLo1, aHi1), 0.0)) {}

TFArr2D::TFArr2D(const TFArr2D& a, bool copyData)
    : TLim2D(a.fLo1, a.fHi1, a.fLo2, a.fHi2),
      fValue(DimOf(a.fLo2, a.fHi2), std::vector<double>(DimOf(a.fLo1, a.fHi1), 0.0)) {
  if (copyData) fValue = a.fValue;
}

namespace {
void CheckOneBlank(int i1, int i2) {
  if (i1 != BlankIndex && i2 != BlankIndex) throw ERangeError("One index must be blank");
  if (i1 == BlankIndex && i2 == BlankIndex) throw ERangeError("Two Blnk Indices: [_,_] are Illegal");
}
}  // namespace

IFArr1D TFArr2D::GetSlice(int i1, int i2) const {
  CheckOneBlank(i1, i2);
  if (i1 == BlankIndex) {
    auto v = std::make_shared<TFArr1D>(fLo1, fHi1);
    // Fills the new vector's storage directly. Its range equals this array's first-index range,
    // and it does not share storage with this array.
    for (int i = fLo1; i <= fHi1; ++i) v->Data()[i - fLo1] = GetValue(i, i2);
    return v;
  }
  auto v = std::make_shared<TFArr1D>(fLo2, fHi2);
  for (int j = fLo2; j <= fHi2; ++j) v->Data()[j - fLo2] = GetValue(i1, j);
  return v;
}

void TFArr2D::SetSlice(int i1, int i2, const TFArr1D& a) {
  CheckOneBlank(i1, i2);
  if (i1 == BlankIndex) {
    if (a.GetLo1() != fLo1 || a.GetHi1() != fHi1) LimMismatch();
    for (int i = fLo1; i <= fHi1; ++i) SetValue(i, i2, a.GetValue(i));
  } else {
    if (a.GetLo1() != fLo2 || a.GetHi1() != fHi2) LimMismatch();
    for (int j = fLo2; j <= fHi2; ++j) SetValue(i1, j, a.GetValue(j));
  }
}

void TFArr2D::Fill(double c) {
  for (auto& col : fValue) std::fill(col.begin(), col.end(), c);
}

void TFArr2D::Times(double c) {
  for (auto& col : fValue)
    for (double& x : col) x *= c;
}

void TFArr2D::Assign(const TFArr2D& a) {
  CheckInside(a, *this);
  // The second limits are checked like the first, and the copy then walks column by column to
  // follow the storage order.
  if (a.GetDim2() > 0 && (a.GetLo2() < GetLo2() || a.GetHi2() > GetHi2())) LimMismatch();
  for (int j = a.GetLo2(); j <= a.GetHi2(); ++j)
    for (int i = a.GetLo1(); i <= a.GetHi1(); ++i) SetValue(i, j, a.GetValue(i, j));
}

// Giving both indices throws, because a single element has no slice.
double TFArr2D::Norm2(int i1, int i2) const {
  double s = 0.0;
  if (i1 == BlankIndex && i2 == BlankIndex) {
    for (int j = fLo2; j <= fHi2; ++j)
      for (int i = fLo1; i <= fHi1; ++i) s += GetValue(i, j) * GetValue(i, j);
  } else if (i1 == BlankIndex) {
    for (int i = fLo1; i <= fHi1; ++i) s += GetValue(i, i2) * GetValue(i, i2);
  } else if (i2 == BlankIndex) {
    for (int j = fLo2; j <= fHi2; ++j) s += GetValue(i1, j) * GetValue(i1, j);
  } else {
    throw ERangeError("One index must be blank");
  }
  return s;
}

double TFArr2D::Norm(int i1, int i2) const { return std::sqrt(Norm2(i1, i2)); }

void TFArr2D::Swap(int i, int j, TSliceType st) {
  if (st == TSliceType::Col) {
    // A column swap exchanges whole column vectors, while a row swap visits every column.
    std::swap(fValue[static_cast<size_t>(i - fLo2)], fValue[static_cast<size_t>(j - fLo2)]);
  } else {
    for (auto& col : fValue) std::swap(col[static_cast<size_t>(i - fLo1)], col[static_cast<size_t>(j - fLo1)]);
  }
}

// Compares the limits, not only the sizes: 1..3 by 0..2 is not square.
bool IsSquareArr(const TFArr2D& a) { return a.GetLo1() == a.GetLo2() && a.GetHi1() == a.GetHi2(); }

}  // namespace zt
