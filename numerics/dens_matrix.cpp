/*
 * Implements the dense containers. TTemplateMatrix holds the element type, element order, name and
 * dimensions, and reads and writes them as a header. TDensVector keeps its elements in one zeroed
 * allocation, with complex values stored as all real parts followed by all imaginary parts.
 * TDensMatrix keeps one calloc'ed block per stored row or column and holds a complex element as
 * the real 2x2 pattern [Re -Im; Im Re] inside a doubled real matrix; TSqDensMatrix adds a symmetry
 * flag. Reshaping operations build fresh zeroed storage and copy elements across, and column
 * operations reuse the row code by transposing the matrix temporarily.
 */
#include "numerics/dens_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/random.h"
#include "numerics/dens_kernels.h"
#include "numerics/dens_messages.h"

namespace zt {

// ---------------------------------------------------------------------------------------------
// storage helpers

void TKitFree::operator()(void* p) const { std::free(p); }

// Requests at least one byte so a zero-size vector still owns a non-null block; calloc zeroes the
// memory, and inserted and retyped elements rely on that.
TKitBlock KitAlloc(size_t bytes) {
  void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (!p) throw std::bad_alloc();
  return TKitBlock(p);
}

namespace {

// This absolute tolerance decides when a scalar is skipped or clears the data: 1e-13 counts as
// zero, 1e-11 does not.
inline bool IsZeroD(double v) { return std::fabs(v) <= 1e-12; }
// nearbyint rounds in the current rounding mode before the narrowing cast.
inline int32_t RoundInt(double v) { return static_cast<int32_t>(std::nearbyint(v)); }
// Maps a draw r to 2r/65536 - 1, so r = 0 gives -1 and r = 32768 gives 0.
inline double RandomPart() { return 2.0 * RandomInt(65536) / 65536.0 - 1.0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TTemplateMatrix

TTemplateMatrix::TTemplateMatrix(TTypeEl aTypeEl, std::string aName) : FTypeEl(aTypeEl), FName(std::move(aName)) {}

// The message is the class name, then the matrix name in parentheses, a colon and the formatted
// text, raised as ELinAlg.
void TTemplateMatrix::Error(const char* msg, std::initializer_list<FmtArg> args) const {
  throw ELinAlg(std::string(ClassName()) + "(" + FName + "):" + Format(msg, args));
}

void TTemplateMatrix::CheckIndex(int i, int n) const {
  if (i < 1 || i > n) Error(kitmsg::IndexRange, {i, n});
}

// OnChange runs only while FHold is zero. InsertClns, DeleteClns and the square SetDim wrap their
// steps in THoldChange and call Changed once afterwards.
void TTemplateMatrix::Changed() {
  if (FHold == 0 && OnChange) OnChange(*this);
}

// Both bytes, the name and the two counts are read before the type and order bytes are validated.
// Any order byte other than 0 maps to eoClmn, but values above 1 are then rejected.
void TTemplateMatrix::ReadHeader(TStream& s, TTypeEl& t, TElemOrd& o, std::string& name, int32_t& rows,
                                 int32_t& cols) {
  uint8_t tb = 0, ob = 0;
  s.ReadBuffer(&tb, 1);
  s.ReadBuffer(&ob, 1);
  ReadLAStr(s, name);
  rows = ReadInt32(s);
  cols = ReadInt32(s);
  t = static_cast<TTypeEl>(tb);
  o = ob == 0 ? TElemOrd::eoRow : TElemOrd::eoClmn;
  if (tb > static_cast<uint8_t>(TTypeEl::teString) || ob > 1) throw EReadError();
}

// Takes the header only: rows and columns are not checked for sign here, and no element data is
// read.
void TTemplateMatrix::Load(TStream& s) {
  TTypeEl t;
  TElemOrd o;
  std::string name;
  int32_t rows, cols;
  ReadHeader(s, t, o, name, rows, cols);
  FTypeEl = t;
  FElemOrd = o;
  FName = name;
  FRows = rows;
  FColumns = cols;
}

// The field order matches ReadHeader: type byte, order byte, name, rows, columns.
void TTemplateMatrix::Store(TStream& s) const {
  const uint8_t tb = static_cast<uint8_t>(FTypeEl);
  const uint8_t ob = static_cast<uint8_t>(FElemOrd);
  s.Write(&tb, 1);
  s.Write(&ob, 1);
  WriteLAStr(s, FName);
  WriteInt32(s, FRows);
  WriteInt32(s, FColumns);
}

// FreeData runs before the new dimensions are set, which leaves this object without storage; the
// derived Assign methods allocate afterwards.
void TTemplateMatrix::Assign(const TTemplateMatrix& source) {
  FTypeEl = source.FTypeEl;
  FName = source.FName;
  FElemOrd = source.FElemOrd;
  FreeData();
  FRows = source.FRows;
  FColumns = source.FColumns;
}

// ---------------------------------------------------------------------------------------------
// TDensVector

TDensVector::TDensVector(int aDim, TTypeEl aTypeEl, const std::string& aName) : TTemplateMatrix(aTypeEl, aName) {
  if (!IsContainerType(aTypeEl)) Error(kitmsg::CreateType);
  FColumns = 1;
  Realloc(aTypeEl, std::max(aDim, 0));
}

// A complex vector keeps FRows real parts followed by FRows imaginary parts, so scalar loops that
// treat both halves alike run over 2 * FRows doubles.
int TDensVector::StoredCount() const { return FTypeEl == TTypeEl::teComplex ? 2 * FRows : FRows; }

size_t TDensVector::StoredBytes() const { return static_cast<size_t>(FRows) * TypeElSize(FTypeEl); }

// Replaces FData with a fresh zeroed block and sets the dimensions. Callers that need the old
// values move FData out first, as SetDim, SetTypeEl, Insert and Delete do.
void TDensVector::Realloc(TTypeEl t, int dim) {
  const size_t bytes = static_cast<size_t>(dim) * TypeElSize(t);
  FData = KitAlloc(bytes);
  FTypeEl = t;
  FRows = dim;
  FColumns = 1;
}

void TDensVector::FreeData() { FData.reset(); }

void TDensVector::SetDim(int value) {
  if (value < 1) Error(kitmsg::RowsAtLeastOne);
  // Setting the same dimension while storage exists is a no-op and sends no notification.
  if (value == FRows && FData) return;
  const int old = FRows;
  TKitBlock oldData = std::move(FData);
  const TTypeEl t = FTypeEl;
  Realloc(t, value);
  // Only the leading min(old, value) elements survive. For a complex vector growing from 3 to 5,
  // real parts old[0..2] go to new[0..2] and imaginary parts old[3..5] go to new[5..7].
  const int keep = std::min(old, value);
  if (oldData && keep > 0) {
    if (t == TTypeEl::teInteger) {
      MoveInt(static_cast<int32_t*>(oldData.get()), Int(), keep);
    } else if (t == TTypeEl::teDouble) {
      MoveDbl(static_cast<double*>(oldData.get()), Dbl(), keep);
    } else {
      const double* o = static_cast<double*>(oldData.get());
      MoveDbl(o, Dbl(), keep);
      MoveDbl(o + old, Dbl() + value, keep);
    }
  }
  Changed();
}

// Even setting the same type notifies. Converting to integer leaves the new block zeroed, and
// integer to real or complex converts each value. Real to complex keeps the real parts with zero
// imaginary parts, and complex to real keeps only the first FRows doubles, which are the real
// parts.
void TDensVector::SetTypeEl(TTypeEl value) {
  if (!IsContainerType(value)) Error(kitmsg::ModifyType);
  if (value == FTypeEl) {
    Changed();
    return;
  }
  const TTypeEl old = FTypeEl;
  TKitBlock oldData = std::move(FData);
  const int n = FRows;
  Realloc(value, n);
  if (value == TTypeEl::teInteger) {
    // real or complex to integer: cleared
  } else if (old == TTypeEl::teInteger) {
    const int32_t* o = static_cast<int32_t*>(oldData.get());
    for (int i = 0; i < n; ++i) Dbl()[i] = o[i];
  } else {
    // real <-> complex: the real parts are kept, new imaginary parts are 0
    MoveDbl(static_cast<double*>(oldData.get()), Dbl(), n);
  }
  Changed();
}

// Zeroes StoredBytes bytes in place, without reallocating and without calling Changed.
void TDensVector::Clear() {
  std::memset(FData.get(), 0, StoredBytes());
}

// Writing a real into an integer vector first widens it to teDouble; writing into a complex vector
// sets the imaginary part to zero. index is not range-checked.
void TDensVector::Put(double v, int index) {
  if (FTypeEl == TTypeEl::teInteger) SetTypeEl(TTypeEl::teDouble);
  Dbl()[index - 1] = v;
  if (FTypeEl == TTypeEl::teComplex) Dbl()[FRows + index - 1] = 0.0;
}

void TDensVector::Put(int32_t v, int index) {
  if (FTypeEl == TTypeEl::teInteger) {
    Int()[index - 1] = v;
  } else {
    Put(static_cast<double>(v), index);
  }
}

void TDensVector::Put(const TComplex& v, int index) {
  if (FTypeEl != TTypeEl::teComplex) SetTypeEl(TTypeEl::teComplex);
  Dbl()[index - 1] = v.Re;
  Dbl()[FRows + index - 1] = v.Im;
}

void TDensVector::Get(double& v, int index) const {
  if (FTypeEl == TTypeEl::teInteger) {
    v = Int()[index - 1];
  } else if (FTypeEl == TTypeEl::teDouble) {
    v = Dbl()[index - 1];
  } else {
    Error(kitmsg::GetComplexAsReal);
  }
}

// Only integer vectors are read this way, and any other type raises an error.
void TDensVector::Get(int32_t& v, int index) const {
  if (FTypeEl != TTypeEl::teInteger) Error(kitmsg::GetComplexAsReal);
  v = Int()[index - 1];
}

void TDensVector::Get(TComplex& v, int index) const {
  if (FTypeEl == TTypeEl::teInteger) {
    v = TComplex{static_cast<double>(Int()[index - 1]), 0.0};
  } else if (FTypeEl == TTypeEl::teDouble) {
    v = TComplex{Dbl()[index - 1], 0.0};
  } else {
    v = TComplex{Dbl()[index - 1], Dbl()[FRows + index - 1]};
  }
}

std::string TDensVector::GetAsString(int index) const {
  TElementValue v;
  if (FTypeEl == TTypeEl::teInteger) {
    v.I = Int()[index - 1];
  } else if (FTypeEl == TTypeEl::teDouble) {
    v.D = Dbl()[index - 1];
  } else {
    Get(v.C, index);
  }
  return ElementToStr(FTypeEl, v);
}

// The parsed kind must fit the vector. An integer vector ignores real or complex text, a real
// vector ignores complex text, and a complex vector takes any kind; unfitting text writes nothing.
void TDensVector::SetAsString(int index, const std::string& s) {
  TElementValue v;
  const TTypeEl t = StrToElement(s, v);
  switch (FTypeEl) {
    case TTypeEl::teInteger:
      if (t == TTypeEl::teInteger) Int()[index - 1] = v.I;
      break;
    case TTypeEl::teDouble:
      if (t == TTypeEl::teInteger) Dbl()[index - 1] = v.I;
      if (t == TTypeEl::teDouble) Dbl()[index - 1] = v.D;
      break;
    default:
      if (t == TTypeEl::teInteger) Put(TComplex{static_cast<double>(v.I), 0.0}, index);
      if (t == TTypeEl::teDouble) Put(TComplex{v.D, 0.0}, index);
      if (t == TTypeEl::teComplex) Put(v.C, index);
      break;
  }
}

// In a complex vector both halves are swapped, so each real part stays paired with its imaginary
// part.
void TDensVector::Permutation(int i, int j) {
  if (i == j) return;
  if (FTypeEl == TTypeEl::teInteger) {
    SwapPtr(Int(), i, j);
  } else {
    SwapDbl(Dbl(), i, j);
    if (FTypeEl == TTypeEl::teComplex) SwapDbl(Dbl() + FRows, i, j);
  }
}

void TDensVector::Insert(int index, int count, bool zeroFilling) {
  if (count <= 0) return;
  // index may be FRows + 1 to append; otherwise it must lie in 1..FRows.
  if (index != FRows + 1) CheckIndex(index, FRows);
  const int old = FRows;
  const TTypeEl t = FTypeEl;
  TKitBlock oldData = std::move(FData);
  Realloc(t, old + count);  // zero-filled, whatever zeroFilling says
  // Example: old = 4, index = 2, count = 3 give before = 1 and after = 3. old[0] stays, old[1..3]
  // move to new[4..6], and new[1..3] are the zeroed insert.
  const int before = index - 1;
  const int after = old - before;
  if (t == TTypeEl::teInteger) {
    const int32_t* o = static_cast<int32_t*>(oldData.get());
    MoveInt(o, Int(), before);
    MoveInt(o + before, Int() + before + count, after);
  } else {
    const double* o = static_cast<double*>(oldData.get());
    MoveDbl(o, Dbl(), before);
    MoveDbl(o + before, Dbl() + before + count, after);
    if (t == TTypeEl::teComplex) {
      // The imaginary half starts at old in the old block and at FRows, now the new length, in the
      // new one.
      MoveDbl(o + old, Dbl() + FRows, before);
      MoveDbl(o + old + before, Dbl() + FRows + before + count, after);
    }
  }
  (void)zeroFilling;
  Changed();
}

void TDensVector::Delete(int index, int count) {
  CheckIndex(index, FRows);
  if (count <= 0) return;
  // count is clipped to the tail: FRows = 5, index = 4, count = 9 keeps count = 2.
  count = std::min(count, FRows - index + 1);
  // A vector keeps at least one element: removing every element is refused.
  if (count >= FRows) return;
  const int old = FRows;
  const TTypeEl t = FTypeEl;
  TKitBlock oldData = std::move(FData);
  Realloc(t, old - count);
  const int before = index - 1;
  // after counts the elements behind the removed run, and they shift down by count.
  const int after = old - before - count;
  if (t == TTypeEl::teInteger) {
    const int32_t* o = static_cast<int32_t*>(oldData.get());
    MoveInt(o, Int(), before);
    MoveInt(o + before + count, Int() + before, after);
  } else {
    const double* o = static_cast<double*>(oldData.get());
    MoveDbl(o, Dbl(), before);
    MoveDbl(o + before + count, Dbl() + before, after);
    if (t == TTypeEl::teComplex) {
      MoveDbl(o + old, Dbl() + FRows, before);
      MoveDbl(o + old + before + count, Dbl() + FRows + before, after);
    }
  }
  Changed();
}

// Integer vectors are left unchanged; complex vectors get v as the real part and zero imaginary
// parts.
void TDensVector::SetAll(double v) {
  if (FTypeEl == TTypeEl::teInteger) return;
  FillDbl(Dbl(), v, FRows);
  if (FTypeEl == TTypeEl::teComplex) ZeroDbl(Dbl() + FRows, FRows);
}

void TDensVector::SetAll(int32_t v) {
  if (FTypeEl == TTypeEl::teInteger) {
    FillInt(Int(), v, FRows);
  } else {
    SetAll(static_cast<double>(v));
  }
}

void TDensVector::SetAll(const TComplex& v) {
  if (FTypeEl != TTypeEl::teComplex) return;
  FillDbl(Dbl(), v.Re, FRows);
  FillDbl(Dbl() + FRows, v.Im, FRows);
}

// Addends within the IsZeroD tolerance are skipped, and integer vectors ignore real addends.
void TDensVector::AddSAll(double v) {
  if (IsZeroD(v) || FTypeEl == TTypeEl::teInteger) return;
  AddScalarDbl(Dbl(), v, FRows);
}

void TDensVector::AddSAll(int32_t v) {
  if (v == 0) return;
  if (FTypeEl == TTypeEl::teInteger) {
    for (int i = 0; i < FRows; ++i) Int()[i] += v;
  } else {
    AddSAll(static_cast<double>(v));
  }
}

void TDensVector::AddSAll(const TComplex& v) {
  if (FTypeEl != TTypeEl::teComplex) return;
  if (!IsZeroD(v.Re)) AddScalarDbl(Dbl(), v.Re, FRows);
  if (!IsZeroD(v.Im)) AddScalarDbl(Dbl() + FRows, v.Im, FRows);
}

// A zero factor clears every type, integer included, because that branch comes before the integer
// check; other factors raise an error on an integer vector.
void TDensVector::MulSAll(double v) {
  if (IsOne(v)) return;
  if (IsZeroD(v)) {
    Clear();
    return;
  }
  if (FTypeEl == TTypeEl::teInteger) Error(kitmsg::MulIntByReal);
  MulScalarDbl(Dbl(), v, StoredCount());
}

void TDensVector::MulSAll(int32_t v) {
  if (IsOne(v)) return;
  if (FTypeEl == TTypeEl::teInteger) {
    if (v == 0) {
      Clear();
      return;
    }
    for (int i = 0; i < FRows; ++i) Int()[i] *= v;
  } else {
    MulSAll(static_cast<double>(v));
  }
}

// Each element is multiplied as a complex number, so the real and imaginary halves mix.
void TDensVector::MulSAll(const TComplex& v) {
  if (FTypeEl != TTypeEl::teComplex) Error(kitmsg::ComplexScalar);
  double* re = Dbl();
  double* im = Dbl() + FRows;
  for (int i = 0; i < FRows; ++i) {
    TComplex z;
    CplxMul(z, TComplex{re[i], im[i]}, v);
    re[i] = z.Re;
    im[i] = z.Im;
  }
}

void TDensVector::DivSAll(double v) {
  if (IsOne(v)) return;
  // Only an exact zero is refused here; a tiny nonzero divisor passes.
  if (v == 0.0) Error(kitmsg::DivByZero);
  if (FTypeEl == TTypeEl::teInteger) Error(kitmsg::DivIntByReal);
  DivScalarDbl(Dbl(), v, StoredCount());
}

void TDensVector::DivSAll(int32_t v) {
  if (IsOne(v)) return;
  if (v == 0) Error(kitmsg::DivByZero);
  if (FTypeEl == TTypeEl::teInteger) {
    // Each quotient is rounded, so 7 divided by 2 gives 3.5, stored as 4.
    DivScalarInt(Int(), static_cast<double>(v), FRows);
  } else {
    DivSAll(static_cast<double>(v));
  }
}

void TDensVector::DivSAll(const TComplex& v) {
  if (FTypeEl != TTypeEl::teComplex) Error(kitmsg::ComplexScalar);
  // A divisor whose modulus is below SafeMin is refused before any element changes.
  if (CplxAbs(v) < SafeMin) Error(kitmsg::ComplexDivisorTooSmall, {SafeMin});
  double* re = Dbl();
  double* im = Dbl() + FRows;
  for (int i = 0; i < FRows; ++i) {
    TComplex z;
    CplxDiv(z, TComplex{re[i], im[i]}, v);
    re[i] = z.Re;
    im[i] = z.Im;
  }
}

// The type and the length must both match, and the message tells which check failed.
void TDensVector::CheckSameVector(const TDensVector& v) const {
  if (v.FTypeEl != FTypeEl) Error(kitmsg::VectorTypesDiffer);
  if (v.FRows != FRows) Error(kitmsg::VectorDimsDiffer);
}

void TDensVector::AddVect(const TDensVector& v) {
  CheckSameVector(v);
  if (FTypeEl == TTypeEl::teInteger) {
    AddVecInt(Int(), v.Int(), FRows);
  } else {
    AddVecDbl(Dbl(), v.Dbl(), StoredCount());
  }
}

void TDensVector::SubVect(const TDensVector& v) {
  CheckSameVector(v);
  if (FTypeEl == TTypeEl::teInteger) {
    SubVecInt(Int(), v.Int(), FRows);
  } else {
    SubVecDbl(Dbl(), v.Dbl(), StoredCount());
  }
}

// An integer vector gets the product rounded per element by AxpyInt; any other type uses the
// integer factor as a double.
void TDensVector::AddSVect(const TDensVector& v, int32_t s) {
  CheckSameVector(v);
  if (FTypeEl == TTypeEl::teInteger) {
    AxpyInt(Int(), v.Int(), s, FRows);
  } else {
    AxpyDbl(Dbl(), v.Dbl(), s, StoredCount());
  }
}

void TDensVector::AddSVect(const TDensVector& v, double s) {
  CheckSameVector(v);
  if (FTypeEl == TTypeEl::teInteger) Error(kitmsg::OperationTypes);
  AxpyDbl(Dbl(), v.Dbl(), s, StoredCount());
}

void TDensVector::AddSVect(const TDensVector& v, const TComplex& s) {
  CheckSameVector(v);
  if (FTypeEl != TTypeEl::teComplex) Error(kitmsg::OperationTypes);
  double* re = Dbl();
  double* im = Dbl() + FRows;
  const double* vr = v.Dbl();
  const double* vi = v.Dbl() + FRows;
  for (int i = 0; i < FRows; ++i) {
    TComplex z;
    CplxMul(z, s, TComplex{vr[i], vi[i]});
    re[i] += z.Re;
    im[i] += z.Im;
  }
}

// A complex vector is summed over all 2n stored doubles, giving the sum of re*re' + im*im' with no
// conjugation.
double TDensVector::SclarMult(const TDensVector& v) const {
  if (v.FTypeEl != FTypeEl || v.FRows != FRows) Error(kitmsg::VectorDimsDiffer);
  if (FTypeEl == TTypeEl::teInteger) return static_cast<double>(DotInt(Int(), v.Int(), FRows));
  return static_cast<double>(DotDbl(Dbl(), v.Dbl(), StoredCount()));
}

// For a complex vector this sums |Re| and |Im| over every part, not the moduli.
double TDensVector::N1() const {
  if (FTypeEl == TTypeEl::teInteger) {
    long double s = 0;
    for (int i = 0; i < FRows; ++i) s += std::fabs(static_cast<double>(Int()[i]));
    return static_cast<double>(s);
  }
  return static_cast<double>(SumAbs(Dbl(), StoredCount()));
}

double TDensVector::N2() const {
  if (FTypeEl == TTypeEl::teInteger) return std::sqrt(static_cast<double>(DotInt(Int(), Int(), FRows)));
  return static_cast<double>(Norm2Dbl(Dbl(), StoredCount()));
}

// For a complex vector the maximum runs over the separate parts, so 3 + 4i contributes 4, not 5.
double TDensVector::N3() const {
  if (FTypeEl == TTypeEl::teInteger) {
    double m = 0;
    for (int i = 0; i < FRows; ++i) m = std::max(m, std::fabs(static_cast<double>(Int()[i])));
    return m;
  }
  int k;
  return MaxAbs(Dbl(), StoredCount(), k);
}

void TDensVector::SetRnd() {
  if (FTypeEl == TTypeEl::teInteger) {
    for (int i = 0; i < FRows; ++i) Int()[i] = RandomInt(65536);
  } else {
    for (int i = 0; i < StoredCount(); ++i) Dbl()[i] = RandomPart();
  }
}

void TDensVector::Load(TStream& s) {
  TTypeEl t;
  TElemOrd o;
  std::string name;
  int32_t rows, cols;
  ReadHeader(s, t, o, name, rows, cols);
  // A vector record must have exactly one column, and this is checked before the type and size.
  if (cols != 1) Error(kitmsg::LoadColumns, {cols});
  if (!IsContainerType(t) || rows < 0) throw EReadError();
  const int64_t bytes = static_cast<int64_t>(rows) * TypeElSize(t);
  // The payload size is checked against the remaining stream before allocating, and the fields
  // change only after the whole payload has been read.
  if (bytes > s.Remaining()) throw EReadError();
  TKitBlock data = KitAlloc(static_cast<size_t>(bytes));
  if (bytes > 0) s.ReadBuffer(data.get(), bytes);
  FName = name;
  FElemOrd = TElemOrd::eoRow;
  FTypeEl = t;
  FRows = rows;
  FColumns = 1;
  FData = std::move(data);
  Changed();
}

// The payload is the raw block of StoredBytes bytes, with complex halves in stored order, and Load
// reads it back the same way.
void TDensVector::Store(TStream& s) const {
  TTemplateMatrix::Store(s);
  const int64_t bytes = static_cast<int64_t>(StoredBytes());
  if (bytes > 0) s.Write(FData.get(), bytes);
}

void TDensVector::Assign(const TTemplateMatrix& source) {
  const auto* src = dynamic_cast<const TDensVector*>(&source);
  if (!src) Error(kitmsg::AssignNotVector, {source.Name()});
  // Self-assignment returns early because the base Assign frees the storage, which here would also
  // free the source.
  if (src == this) return;
  TTemplateMatrix::Assign(source);
  Realloc(src->FTypeEl, src->FRows);
  const size_t bytes = StoredBytes();
  if (bytes > 0) std::memcpy(FData.get(), src->FData.get(), bytes);
  Changed();
}

// ---------------------------------------------------------------------------------------------
// TDensMatrix

TDensMatrix::TDensMatrix(int aRow, int aClmn, TElemOrd aElemOrd, TTypeEl aTypeEl, const std::string& aName)
    : TTemplateMatrix(aTypeEl, aName) {
  if (!IsContainerType(aTypeEl)) Error(kitmsg::CreateType);
  Allocate(aTypeEl, aElemOrd, std::max(aRow, 0), std::max(aClmn, 0));
}

void TDensMatrix::FreeData() {
  for (double* b : FBlocks) std::free(b);
  FBlocks.clear();
}

// FAm is the number of stored blocks and FAn the entries per block, both doubled for complex, and
// FSizeRC is a block's byte size. A complex 2 x 3 row-ordered matrix has FAm = 4 blocks of FAn =
// 6.
void TDensMatrix::ComputeLayout() {
  if (FElemOrd == TElemOrd::eoRow) {
    FAm = FRows;
    FAn = FColumns;
  } else {
    FAm = FColumns;
    FAn = FRows;
  }
  if (FTypeEl == TTypeEl::teComplex) {
    FAm *= 2;
    FAn *= 2;
  }
  FSizeRC = FAn * TypeElSize(FTypeEl);
}

// If an allocation fails, the blocks already made are released and the list emptied before
// bad_alloc propagates; a zero-byte size still requests one byte.
void TDensMatrix::AllocBlocks() {
  FBlocks.assign(static_cast<size_t>(FAm), nullptr);
  for (auto& b : FBlocks) {
    void* p = std::calloc(FSizeRC == 0 ? 1 : static_cast<size_t>(FSizeRC), 1);
    if (!p) {
      FreeData();
      throw std::bad_alloc();
    }
    b = static_cast<double*>(p);
  }
}

void TDensMatrix::Allocate(TTypeEl t, TElemOrd o, int rows, int cols) {
  FreeData();
  FTypeEl = t;
  FElemOrd = o;
  FRows = rows;
  FColumns = cols;
  ComputeLayout();
  AllocBlocks();
}

void TDensMatrix::Put(double v, int r, int c) {
  switch (FTypeEl) {
    case TTypeEl::teDouble: D(r, c) = v; break;
    case TTypeEl::teComplex: Put(TComplex{v, 0.0}, r, c); break;
    default: break;  // integer matrices ignore reals
  }
}

void TDensMatrix::Put(int32_t v, int r, int c) {
  if (FTypeEl == TTypeEl::teInteger) {
    I(r, c) = v;
  } else {
    Put(static_cast<double>(v), r, c);
  }
}

// A complex element occupies four real entries in the pattern [Re -Im; Im Re], offset by FRows and
// FColumns, so the doubled real matrix multiplies like the complex one.
void TDensMatrix::Put(const TComplex& v, int r, int c) {
  if (FTypeEl != TTypeEl::teComplex) return;
  D(r, c) = v.Re;
  D(r + FRows, c + FColumns) = v.Re;
  D(r + FRows, c) = v.Im;
  D(r, c + FColumns) = -v.Im;
}

// For a complex matrix v is not written.
void TDensMatrix::Get(double& v, int r, int c) const {
  if (FTypeEl == TTypeEl::teDouble) {
    v = D(r, c);
  } else if (FTypeEl == TTypeEl::teInteger) {
    v = I(r, c);
  }
}

void TDensMatrix::Get(int32_t& v, int r, int c) const {
  if (FTypeEl == TTypeEl::teInteger) v = I(r, c);
}

void TDensMatrix::Get(TComplex& v, int r, int c) const {
  switch (FTypeEl) {
    case TTypeEl::teInteger: v = TComplex{static_cast<double>(I(r, c)), 0.0}; break;
    case TTypeEl::teDouble: v = TComplex{D(r, c), 0.0}; break;
    // The imaginary part is read from the upper-right entry, which Put stored negated.
    default: v = TComplex{D(r, c), -D(r, c + FColumns)}; break;
  }
}

std::string TDensMatrix::GetAsString(int r, int c) const {
  CheckIndex(r, FRows);
  CheckIndex(c, FColumns);
  TElementValue v;
  if (FTypeEl == TTypeEl::teInteger) {
    v.I = I(r, c);
  } else if (FTypeEl == TTypeEl::teDouble) {
    v.D = D(r, c);
  } else {
    Get(v.C, r, c);
  }
  return ElementToStr(FTypeEl, v);
}

void TDensMatrix::SetAsString(int r, int c, const std::string& s) {
  CheckIndex(r, FRows);
  CheckIndex(c, FColumns);
  TElementValue v;
  switch (StrToElement(s, v)) {
    case TTypeEl::teInteger: Put(v.I, r, c); break;
    case TTypeEl::teDouble: Put(v.D, r, c); break;
    case TTypeEl::teComplex: Put(v.C, r, c); break;
    default: break;
  }
}

// Copies logical element (r, c) of src to (r2, c2) here. For complex, each side's own FRows and
// FColumns locate its four entries, so the sizes may differ but the types must match.
void TDensMatrix::CopyElementFrom(const TDensMatrix& src, int r, int c, int r2, int c2) {
  switch (FTypeEl) {
    case TTypeEl::teInteger: I(r2, c2) = src.I(r, c); break;
    case TTypeEl::teDouble: D(r2, c2) = src.D(r, c); break;
    default:
      D(r2, c2) = src.D(r, c);
      D(r2 + FRows, c2 + FColumns) = src.D(r + src.FRows, c + src.FColumns);
      D(r2 + FRows, c2) = src.D(r + src.FRows, c);
      D(r2, c2 + FColumns) = src.D(r, c + src.FColumns);
      break;
  }
}

// The blocks move to old together with the dimensions, and this matrix takes old's empty block
// list. ComputeLayout then fits old's layout to the blocks it now holds, so old must share this
// matrix's type and order.
void TDensMatrix::HandStorageTo(TDensMatrix& old) {
  std::swap(old.FBlocks, FBlocks);
  old.FRows = FRows;
  old.FColumns = FColumns;
  old.ComputeLayout();
}

void TDensMatrix::InsertRowsNoNotify(int index, int count) {
  TDensMatrix old(0, 0, FElemOrd, FTypeEl, FName);
  HandStorageTo(old);
  FRows += count;
  ComputeLayout();
  AllocBlocks();
  for (int r = 1; r <= old.FRows; ++r) {
    // Rows before index keep their number and the rest shift by count, so rows
    // index..index+count-1 stay zero from AllocBlocks; with index = 2 and count = 1, row 2 becomes
    // row 3.
    const int r2 = r < index ? r : r + count;
    for (int c = 1; c <= FColumns; ++c) CopyElementFrom(old, r, c, r2, c);
  }
}

void TDensMatrix::DeleteRowsNoNotify(int index, int count) {
  TDensMatrix old(0, 0, FElemOrd, FTypeEl, FName);
  HandStorageTo(old);
  FRows -= count;
  ComputeLayout();
  AllocBlocks();
  for (int r = 1; r <= old.FRows; ++r) {
    // Rows in the deleted run are skipped, and later rows move up by count.
    if (r >= index && r < index + count) continue;
    const int r2 = r < index ? r : r - count;
    for (int c = 1; c <= FColumns; ++c) CopyElementFrom(old, r, c, r2, c);
  }
}

void TDensMatrix::InsertRows(int index, int count, bool zeroFilling) {
  if (count <= 0) return;
  // index may be FRows + 1 to append; otherwise it must lie in 1..FRows.
  if (index != FRows + 1) CheckIndex(index, FRows);
  InsertRowsNoNotify(index, count);  // new elements are always zero
  (void)zeroFilling;
  Changed();
}

void TDensMatrix::DeleteRows(int index, int count) {
  if (count < 1) return;
  count = std::min(count, FRows - index + 1);
  // With index = 1 and count >= FRows, rows 1..FRows-1 go and the last row stays. With index past
  // FRows the clipped count is non-positive, so the call returns before CheckIndex.
  if (count >= FRows) count = FRows - 1;  // a matrix keeps at least one row
  if (count <= 0) return;
  CheckIndex(index, FRows);
  DeleteRowsNoNotify(index, count);
  Changed();
}

// Only the order flag and dimensions change; the blocks are read the other way round, so a
// row-ordered 2 x 3 becomes a column-ordered 3 x 2 over the same 2 blocks.
void TDensMatrix::Transposition() {
  FElemOrd = FElemOrd == TElemOrd::eoRow ? TElemOrd::eoClmn : TElemOrd::eoRow;
  std::swap(FRows, FColumns);
  ComputeLayout();
}

namespace {
// Keeps a matrix transposed while it lives (also when an exception leaves): a column operation
// runs as the row operation.
class TTransposed {
 public:
  explicit TTransposed(TDensMatrix& m) : m_(m) { m_.Transposition(); }
  ~TTransposed() { m_.Transposition(); }
  TTransposed(const TTransposed&) = delete;
  TTransposed& operator=(const TTransposed&) = delete;

 private:
  TDensMatrix& m_;
};
}  // namespace

void TDensMatrix::InsertClns(int index, int count, bool zeroFilling) {
  {
    // hold is declared first so it outlives flipped; the transposition is undone before hold ends,
    // and the single Changed below sees the matrix in its own orientation.
    THoldChange hold(*this);
    TTransposed flipped(*this);
    TDensMatrix::InsertRows(index, count, zeroFilling);
  }
  Changed();
}

void TDensMatrix::DeleteClns(int index, int count) {
  {
    THoldChange hold(*this);
    TTransposed flipped(*this);
    TDensMatrix::DeleteRows(index, count);
  }
  Changed();
}

void TDensMatrix::SetDim(int value) {
  if (value == FRows) return;
  if (value < 1) Error(kitmsg::RowsAtLeastOne);
  if (value > FRows) {
    // Rows are appended or removed at the end, and the helpers send no notification of their own.
    InsertRowsNoNotify(FRows + 1, value - FRows);
  } else {
    DeleteRowsNoNotify(value + 1, FRows - value);
  }
  Changed();
}

void TDensMatrix::SetColumns(int value) {
  if (value == FColumns) return;
  if (value < 1) Error(kitmsg::ColumnsAtLeastOne);
  {
    TTransposed flipped(*this);
    // Inside the flip FRows is the old column count, so columns are appended or removed at the
    // right edge.
    if (value > FRows) {
      InsertRowsNoNotify(FRows + 1, value - FRows);
    } else {
      DeleteRowsNoNotify(value + 1, FRows - value);
    }
  }
  Changed();
}

void TDensMatrix::SetTypeEl(TTypeEl value) {
  if (!IsContainerType(value)) Error(kitmsg::ModifyType);
  if (value == FTypeEl) return;
  // Widening means a larger enum value. Narrowing copies nothing, so the new blocks stay zero.
  const bool widening = static_cast<uint8_t>(value) > static_cast<uint8_t>(FTypeEl);
  TDensMatrix old(0, 0, FElemOrd, FTypeEl, FName);
  HandStorageTo(old);
  FTypeEl = value;
  ComputeLayout();
  AllocBlocks();
  if (widening) {
    for (int r = 1; r <= FRows; ++r)
      for (int c = 1; c <= FColumns; ++c) {
        // Integer to real copies directly; every other widening goes through Get and Put of a
        // TComplex, which writes the four-entry pattern.
        if (old.FTypeEl == TTypeEl::teInteger && value == TTypeEl::teDouble) {
          D(r, c) = old.I(r, c);
        } else {
          TComplex z;
          old.Get(z, r, c);
          Put(z, r, c);
        }
      }
  }
  Changed();
}

void TDensMatrix::SetElemOrd(TElemOrd value) {
  if (value == FElemOrd) return;
  // Builds a copy in the new order element by element, then takes its blocks through the
  // non-virtual TDensMatrix::Assign, which notifies.
  TDensMatrix tmp(FRows, FColumns, value, FTypeEl, FName);
  for (int r = 1; r <= FRows; ++r)
    for (int c = 1; c <= FColumns; ++c) tmp.CopyElementFrom(*this, r, c, r, c);
  TDensMatrix::Assign(tmp);
}

// The base Assign frees this matrix's blocks and copies type, order and dimensions, so the layout
// and blocks are rebuilt to match src before the per-block copy; src must not be this matrix.
void TDensMatrix::AssignMatrixData(const TDensMatrix& src) {
  TTemplateMatrix::Assign(src);
  ComputeLayout();
  AllocBlocks();
  for (int b = 0; b < FAm; ++b)
    if (FSizeRC > 0) std::memcpy(FBlocks[b], src.FBlocks[b], static_cast<size_t>(FSizeRC));
}

void TDensMatrix::Assign(const TTemplateMatrix& source) {
  const auto* src = dynamic_cast<const TDensMatrix*>(&source);
  if (!src) Error(kitmsg::AssignNotMatrix, {source.Name()});
  if (src == this) return;
  AssignMatrixData(*src);
  Changed();
}

void TDensMatrix::Clear() {
  // Clears each block in place and, unlike the vector's Clear, notifies.
  for (double* b : FBlocks) std::memset(b, 0, static_cast<size_t>(FSizeRC));
  Changed();
}

// Real matrices fill every block; complex ones go through Put to keep the pattern; integer
// matrices are left unchanged.
void TDensMatrix::SetAll(double v) {
  if (FTypeEl == TTypeEl::teDouble) {
    for (double* b : FBlocks) FillDbl(b, v, FAn);
  } else if (FTypeEl == TTypeEl::teComplex) {
    for (int r = 1; r <= FRows; ++r)
      for (int c = 1; c <= FColumns; ++c) Put(TComplex{v, 0.0}, r, c);
  }
}

void TDensMatrix::SetAll(int32_t v) {
  if (FTypeEl == TTypeEl::teInteger) {
    for (int b = 1; b <= FAm; ++b) FillInt(IntBlock(b), v, FAn);
  } else {
    SetAll(static_cast<double>(v));
  }
}

void TDensMatrix::SetAll(const TComplex& v) {
  if (FTypeEl != TTypeEl::teComplex) return;
  for (int r = 1; r <= FRows; ++r)
    for (int c = 1; c <= FColumns; ++c) Put(v, r, c);
}

// For complex, v is added to both diagonal copies of the real part so the pattern stays
// consistent.
void TDensMatrix::AddSAll(double v) {
  if (IsZeroD(v)) return;
  if (FTypeEl == TTypeEl::teDouble) {
    for (double* b : FBlocks) AddScalarDbl(b, v, FAn);
  } else if (FTypeEl == TTypeEl::teComplex) {
    for (int r = 1; r <= FRows; ++r)
      for (int c = 1; c <= FColumns; ++c) {
        D(r, c) += v;
        D(r + FRows, c + FColumns) += v;
      }
  }
}

void TDensMatrix::AddSAll(int32_t v) {
  if (FTypeEl == TTypeEl::teInteger) {
    for (int b = 1; b <= FAm; ++b) {
      int32_t* x = IntBlock(b);
      for (int k = 0; k < FAn; ++k) x[k] += v;
    }
  } else {
    AddSAll(static_cast<double>(v));
  }
}

void TDensMatrix::AddSAll(const TComplex& v) {
  if (FTypeEl != TTypeEl::teComplex) return;
  for (int r = 1; r <= FRows; ++r)
    for (int c = 1; c <= FColumns; ++c) {
      TComplex z;
      Get(z, r, c);
      Put(TComplex{z.Re + v.Re, z.Im + v.Im}, r, c);
    }
}

// A factor within tolerance of zero clears and notifies through Clear. Scaling every entry of a
// complex matrix scales both parts alike.
void TDensMatrix::MulSAll(double v) {
  if (FTypeEl == TTypeEl::teInteger || IsOne(v)) return;
  if (IsZeroD(v)) {
    Clear();
    return;
  }
  for (double* b : FBlocks) MulScalarDbl(b, v, FAn);
}

void TDensMatrix::MulSAll(int32_t v) {
  if (FTypeEl == TTypeEl::teInteger) {
    for (int b = 1; b <= FAm; ++b) {
      int32_t* x = IntBlock(b);
      for (int k = 0; k < FAn; ++k) x[k] *= v;
    }
  } else {
    MulSAll(static_cast<double>(v));
  }
}

void TDensMatrix::MulSAll(const TComplex& v) {
  if (FTypeEl != TTypeEl::teComplex) return;
  for (int r = 1; r <= FRows; ++r)
    for (int c = 1; c <= FColumns; ++c) {
      TComplex z, p;
      Get(z, r, c);
      CplxMul(p, z, v);
      Put(p, r, c);
    }
}

void TDensMatrix::SetRnd() {
  if (FTypeEl == TTypeEl::teInteger) {
    for (int b = 1; b <= FAm; ++b) {
      int32_t* x = IntBlock(b);
      for (int k = 0; k < FAn; ++k) x[k] = RandomInt(65536);
    }
  } else if (FTypeEl == TTypeEl::teDouble) {
    for (double* b : FBlocks)
      for (int k = 0; k < FAn; ++k) b[k] = RandomPart();
  } else {
    for (int r = 1; r <= FRows; ++r)
      for (int c = 1; c <= FColumns; ++c) {
        const double re = RandomPart();
        const double im = RandomPart();
        Put(TComplex{re, im}, r, c);
      }
  }
}

namespace {
// Gives the magnitude of logical element (r, c), using the modulus for complex elements.
double ElementAbs(const TDensMatrix& m, int r, int c) {
  if (m.TypeEl() == TTypeEl::teInteger) return std::fabs(static_cast<double>(m.I(r, c)));
  if (m.TypeEl() == TTypeEl::teDouble) return std::fabs(m.D(r, c));
  TComplex z;
  m.Get(z, r, c);
  return CplxAbs(z);
}
}  // namespace

// Returns the largest column sum of moduli, and 0 when there are no columns.
double TDensMatrix::N1() const {
  double best = 0.0;
  for (int c = 1; c <= FColumns; ++c) {
    long double s = 0;
    for (int r = 1; r <= FRows; ++r) s += ElementAbs(*this, r, c);
    best = std::max(best, static_cast<double>(s));
  }
  return best;
}

// Returns the largest row sum of moduli.
double TDensMatrix::N3() const {
  double best = 0.0;
  for (int r = 1; r <= FRows; ++r) {
    long double s = 0;
    for (int c = 1; c <= FColumns; ++c) s += ElementAbs(*this, r, c);
    best = std::max(best, static_cast<double>(s));
  }
  return best;
}

double TDensMatrix::NF() const {
  long double s = 0;
  for (int r = 1; r <= FRows; ++r)
    for (int c = 1; c <= FColumns; ++c) {
      const double a = ElementAbs(*this, r, c);
      s += static_cast<long double>(a) * a;
    }
  return static_cast<double>(std::sqrt(s));
}

double TDensMatrix::N2() const {
  TDensMatrix u(1, 1, TElemOrd::eoRow, TTypeEl::teDouble, FName);
  // Through Assign, u takes this matrix's type, order, name and data, replacing what its
  // constructor set.
  u.Assign(*this);
  TDensMatrix v(1, 1, TElemOrd::eoRow, TTypeEl::teDouble, "V");
  TDensVector s(1, TTypeEl::teDouble, "S");
  int err = 0;
  u.SVD_Decomposition(v, s, err);
  // When SVD_Decomposition reports err, only values 1..err-1 are examined.
  const int last = err == 0 ? s.Dim() : err - 1;
  double best = 0.0;
  for (int i = 1; i <= last; ++i) best = std::max(best, std::fabs(s.Dbl()[i - 1]));
  return best;
}

void TDensMatrix::Load(TStream& s) {
  TTypeEl t;
  TElemOrd o;
  std::string name;
  int32_t rows, cols;
  ReadHeader(s, t, o, name, rows, cols);
  if (!IsContainerType(t) || rows < 0 || cols < 0) throw EReadError();
  TDensMatrix tmp(0, 0, o, t, name);
  tmp.FRows = rows;
  tmp.FColumns = cols;
  tmp.ComputeLayout();
  // The FAm blocks of FSizeRC bytes are checked against the remaining stream before allocating.
  // This matrix changes only through AssignMatrixData, after every block has been read into tmp.
  if (static_cast<int64_t>(tmp.FAm) * tmp.FSizeRC > s.Remaining()) throw EReadError();
  tmp.AllocBlocks();
  for (double* b : tmp.FBlocks)
    if (tmp.FSizeRC > 0) s.ReadBuffer(b, tmp.FSizeRC);
  AssignMatrixData(tmp);
  Changed();
}

// After the header the payload is each block in stored order, FSizeRC bytes apiece.
void TDensMatrix::Store(TStream& s) const {
  TTemplateMatrix::Store(s);
  for (double* b : FBlocks)
    if (FSizeRC > 0) s.Write(b, FSizeRC);
}

// ---------------------------------------------------------------------------------------------
// TSqDensMatrix

TSqDensMatrix::TSqDensMatrix(int aDim, bool aSymmetry, TElemOrd aElemOrd, TTypeEl aTypeEl, const std::string& aName)
    : TDensMatrix(0, 0, aElemOrd, IsContainerType(aTypeEl) ? aTypeEl : TTypeEl::teDouble, aName) {
  // The base was built with a valid type so that this check reports an invalid one; symmetry is
  // allowed only for real matrices.
  if (!IsContainerType(aTypeEl)) Error(kitmsg::CreateType);
  if (aSymmetry && aTypeEl != TTypeEl::teDouble) Error(kitmsg::SymmetricOnlyDouble);
  FSymmetry = aSymmetry;
  Allocate(aTypeEl, aElemOrd, std::max(aDim, 0), std::max(aDim, 0));
}

void TSqDensMatrix::SetDim(int value) {
  if (value == FRows && value == FColumns) return;
  if (value < 1) Error(kitmsg::RowsAtLeastOne);
  {
    // hold covers both base resizes, rows then columns, and one Changed follows.
    THoldChange hold(*this);
    TDensMatrix::SetDim(value);
    TDensMatrix::SetColumns(value);
  }
  Changed();
}

// A square matrix has one size, so setting the columns resizes both dimensions.
void TSqDensMatrix::SetColumns(int value) { SetDim(value); }

void TSqDensMatrix::SetTypeEl(TTypeEl value) {
  if (FSymmetry && value != TTypeEl::teDouble) Error(kitmsg::SymmetricOnlyDouble);
  TDensMatrix::SetTypeEl(value);
}

void TSqDensMatrix::SetElemOrd(TElemOrd value) {
  const bool sym = FSymmetry;
  // The symmetry flag is carried across the base call unchanged.
  TDensMatrix::SetElemOrd(value);
  FSymmetry = sym;
}

void TSqDensMatrix::SetAsString(int r, int c, const std::string& s) {
  TDensMatrix::SetAsString(r, c, s);
  // In a symmetric matrix an off-diagonal write is mirrored to (c, r).
  if (FSymmetry && r != c) TDensMatrix::SetAsString(c, r, s);
}

void TSqDensMatrix::SetRnd() {
  TDensMatrix::SetRnd();
  // Copies the lower triangle upward, D(c, r) = D(r, c) for c < r, so the random values become
  // symmetric.
  if (FSymmetry)
    for (int r = 2; r <= FRows; ++r)
      for (int c = 1; c < r; ++c) D(c, r) = D(r, c);
}

// A square source also gives its flag. A general dense source must be square and clears the flag,
// and anything else raises an error.
void TSqDensMatrix::Assign(const TTemplateMatrix& source) {
  if (const auto* sq = dynamic_cast<const TSqDensMatrix*>(&source)) {
    if (sq == this) return;
    AssignMatrixData(*sq);
    FSymmetry = sq->FSymmetry;
    Changed();
    return;
  }
  const auto* dm = dynamic_cast<const TDensMatrix*>(&source);
  if (!dm || dm->Rows() != dm->Columns()) Error(kitmsg::SquareAssign);
  AssignMatrixData(*dm);
  FSymmetry = false;
  Changed();
}

void TSqDensMatrix::Load(TStream& s) {
  uint8_t sym = 0;
  // The symmetry byte comes before the dense record, as Store writes it, and the record is read
  // into tmp so a rejected blob leaves this matrix unchanged.
  s.ReadBuffer(&sym, 1);
  TDensMatrix tmp(0, 0, TElemOrd::eoRow, TTypeEl::teDouble, FName);
  tmp.Load(s);
  // A square matrix never takes a non-square or a non-real symmetric blob.
  if (tmp.Rows() != tmp.Columns() || (sym != 0 && tmp.TypeEl() != TTypeEl::teDouble)) throw EReadError();
  AssignMatrixData(tmp);
  FSymmetry = sym != 0;
  Changed();
}

void TSqDensMatrix::Store(TStream& s) const {
  const uint8_t sym = FSymmetry ? 1 : 0;
  s.Write(&sym, 1);
  TDensMatrix::Store(s);
}

// Inserts rows and then columns at the same position so the matrix stays square, and each half
// notifies separately.
void TSqDensMatrix::InsertRowsClns(int index, int count, bool zeroFilling) {
  InsertRows(index, count, zeroFilling);
  InsertClns(index, count, zeroFilling);
}

void TSqDensMatrix::DeleteRowsClns(int index, int count) {
  DeleteRows(index, count);
  DeleteClns(index, count);
}

}  // namespace zt
