/*
 * Reads and writes little-endian 32-bit counts and length-prefixed UTF-16 strings on a TStream,
 * and supplies the element loops used by the dense vector and matrix classes. These loops cover
 * sums, norms and dot products over plain arrays or down one column of a block matrix, in-place
 * scalar and vector updates, plane rotations and complex arithmetic. The column kernels take a
 * TDblBlocks or TIntBlocks, index it as a[row-1][col-1], and walk n consecutive rows from r0. The
 * functions keep no state, so each result depends only on the arguments.
 */
#include "numerics/dens_kernels.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/codepage.h"
#include "core/errors.h"
#include "core/format.h"

namespace zt {

// Bytes go out lowest first whatever the host order, so 0x01020304 is written as 04 03 02 01.
void WriteInt32(TStream& s, int32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF),
                  static_cast<uint8_t>((v >> 16) & 0xFF), static_cast<uint8_t>((v >> 24) & 0xFF)};
  s.Write(b, 4);
}

// The bytes are reassembled in uint32_t so the top byte is never shifted into a signed value, and
// ReadInt32 gives back what WriteInt32 wrote for every int32_t.
int32_t ReadInt32(TStream& s) {
  uint8_t b[4];
  s.ReadBuffer(b, 4);
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

// The count written is w.size(), the number of 16-bit units rather than UTF-8 bytes, and each unit
// follows low byte first; an empty string writes only the zero count.
void WriteLAStr(TStream& s, const std::string& str) {
  const std::u16string w = Utf8ToUtf16(str);
  WriteInt32(s, static_cast<int32_t>(w.size()));
  std::string bytes(w.size() * 2, '\0');
  for (size_t i = 0; i < w.size(); ++i) {
    bytes[2 * i] = static_cast<char>(w[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(w[i] >> 8);
  }
  if (!bytes.empty()) s.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void ReadLAStr(TStream& s, std::string& str) {
  const int32_t l = ReadInt32(s);
  // The count is checked against the bytes left before anything is allocated: l = 3 needs 6
  // remaining bytes. A negative or oversized count raises EReadError instead of causing a large
  // allocation.
  if (l < 0 || static_cast<int64_t>(l) * 2 > s.Remaining()) throw EReadError();
  std::string bytes(static_cast<size_t>(l) * 2, '\0');
  if (l > 0) s.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  std::u16string w(static_cast<size_t>(l), u'\0');
  for (int32_t i = 0; i < l; ++i)
    w[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  str = Utf16ToUtf8(w);
}

void SwapInt(int32_t& a, int32_t& b) { std::swap(a, b); }
// Indices are 1-based, so SwapPtr(a, 1, 3) exchanges a[0] and a[2].
void SwapPtr(int32_t* a, int i, int j) { std::swap(a[i - 1], a[j - 1]); }
void SwapPtr(void** a, int i, int j) { std::swap(a[i - 1], a[j - 1]); }
void SwapDbl(double* x, int i, int j) { std::swap(x[i - 1], x[j - 1]); }

// Each term is widened to long double before it is added, which keeps more low bits over long
// sums; n <= 0 returns 0.
long double SumAbs(const double* x, int n) {
  long double s = 0;
  for (int k = 0; k < n; ++k) s += std::fabs(x[k]);
  return s;
}

long double SumSqr(const double* x, int n) {
  long double s = 0;
  for (int k = 0; k < n; ++k) s += static_cast<long double>(x[k]) * x[k];
  return s;
}

// Takes the root of the extended-precision sum of squares, and the squares themselves are formed
// in long double.
long double Norm2Dbl(const double* x, int n) { return std::sqrt(SumSqr(x, n)); }

double MaxAbs(const double* x, int n, int& k) {
  double m = 0.0;
  k = 0;
  for (int i = 0; i < n; ++i) {
    const double a = std::fabs(x[i]);
    // The k == 0 test takes the first element unconditionally, so k is 1 whenever n >= 1, even if
    // every entry is zero. The strict > keeps the earliest of equal maxima: {-3, 3, 1} gives 3
    // with k = 1.
    if (k == 0 || a > m) {
      m = a;
      k = i + 1;
    }
  }
  return m;
}

// Reads column c of rows r0..r0+n-1, so r0 = 2, n = 3, c = 4 touches a[1][3], a[2][3] and a[3][3].
long double ColSumAbs(TDblBlocks a, int r0, int n, int c) {
  long double s = 0;
  for (int k = 0; k < n; ++k) s += std::fabs(a[r0 - 1 + k][c - 1]);
  return s;
}

long double ColSumSqr(TDblBlocks a, int r0, int n, int c) {
  long double s = 0;
  for (int k = 0; k < n; ++k) {
    const double v = a[r0 - 1 + k][c - 1];
    s += static_cast<long double>(v) * v;
  }
  return s;
}

// Uses the same selection rule as MaxAbs; k counts from r0, so the absolute row is r0 + k - 1.
double ColMaxAbs(TDblBlocks a, int r0, int n, int& k, int c) {
  double m = 0.0;
  k = 0;
  for (int i = 0; i < n; ++i) {
    const double v = std::fabs(a[r0 - 1 + i][c - 1]);
    if (k == 0 || v > m) {
      m = v;
      k = i + 1;
    }
  }
  return m;
}

long double DotDbl(const double* x, const double* y, int n) {
  long double s = 0;
  for (int k = 0; k < n; ++k) s += static_cast<long double>(x[k]) * y[k];
  return s;
}

void DotDbl4(const double* x, const double* y0, const double* y1, const double* y2, const double* y3, int n,
             long double out[4]) {
  long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (int k = 0; k < n; ++k) {
    const long double xk = x[k];
    s0 += xk * y0[k];
    s1 += xk * y1[k];
    s2 += xk * y2[k];
    s3 += xk * y3[k];
  }
  out[0] = s0;
  out[1] = s1;
  out[2] = s2;
  out[3] = s3;
}

long double DotInt(const int32_t* x, const int32_t* y, int n) {
  long double s = 0;
  for (int k = 0; k < n; ++k) s += static_cast<long double>(x[k]) * y[k];
  return s;
}

long double DotIntDbl(const int32_t* x, const double* y, int n) {
  long double s = 0;
  for (int k = 0; k < n; ++k) s += static_cast<long double>(x[k]) * y[k];
  return s;
}

// The matrix entry is converted to long double before the multiply, so an int32 by int32 product
// cannot overflow.
long double ColDotIntInt(TIntBlocks a, const int32_t* v, int n, int c, int r0) {
  long double s = 0;
  for (int k = 0; k < n; ++k) s += static_cast<long double>(a[r0 - 1 + k][c - 1]) * v[k];
  return s;
}

long double ColDotIntDbl(TIntBlocks a, const double* v, int n, int c, int r0) {
  long double s = 0;
  for (int k = 0; k < n; ++k) s += static_cast<long double>(a[r0 - 1 + k][c - 1]) * v[k];
  return s;
}

long double ColDotDblInt(TDblBlocks a, const int32_t* v, int n, int c, int r0) {
  long double s = 0;
  for (int k = 0; k < n; ++k) s += static_cast<long double>(a[r0 - 1 + k][c - 1]) * v[k];
  return s;
}

long double ColDot(TDblBlocks a, const double* v, int n, int c, int r0) {
  long double s = 0;
  for (int k = 0; k < n; ++k) s += static_cast<long double>(a[r0 - 1 + k][c - 1]) * v[k];
  return s;
}

long double ColColDot(TDblBlocks a, int c1, int c2, int n, int r1, int r2) {
  long double s = 0;
  for (int k = 0; k < n; ++k) s += static_cast<long double>(a[r1 - 1 + k][c1 - 1]) * a[r2 - 1 + k][c2 - 1];
  return s;
}

// row points at element e0 of block i, and column c is read from row r0 onward, so both ranges
// must hold n entries.
long double RowColDot(TDblBlocks a, int i, int c, int n, int r0, int e0) {
  long double s = 0;
  const double* row = a[i - 1] + (e0 - 1);
  for (int k = 0; k < n; ++k) s += static_cast<long double>(row[k]) * a[r0 - 1 + k][c - 1];
  return s;
}

// The n > 0 test keeps a negative count from turning into a huge size_t, and memmove copes with
// overlapping ranges.
void MoveInt(const int32_t* src, int32_t* dst, int n) {
  if (n > 0) std::memmove(dst, src, static_cast<size_t>(n) * sizeof(int32_t));
}
void MoveDbl(const double* src, double* dst, int n) {
  if (n > 0) std::memmove(dst, src, static_cast<size_t>(n) * sizeof(double));
}
void FillInt(int32_t* x, int32_t v, int n) {
  for (int k = 0; k < n; ++k) x[k] = v;
}
void FillDbl(double* x, double v, int n) {
  for (int k = 0; k < n; ++k) x[k] = v;
}
void ZeroInt(int32_t* x, int n) { FillInt(x, 0, n); }
void ZeroDbl(double* x, int n) { FillDbl(x, 0.0, n); }

void AddScalarInt(int32_t* x, double v, int n) {
  for (int k = 0; k < n; ++k) x[k] = RoundToInt(x[k] + v);
}
void AddScalarDbl(double* x, double v, int n) {
  for (int k = 0; k < n; ++k) x[k] += v;
}
void MulScalarInt(int32_t* x, double v, int n) {
  for (int k = 0; k < n; ++k) x[k] = RoundToInt(x[k] * v);
}
void MulScalarDbl(double* x, double v, int n) {
  for (int k = 0; k < n; ++k) x[k] *= v;
}
void DivScalarInt(int32_t* x, double v, int n) {
  for (int k = 0; k < n; ++k) x[k] = RoundToInt(x[k] / v);
}
void DivScalarDbl(double* x, double v, int n) {
  for (int k = 0; k < n; ++k) x[k] /= v;
}
void ColMulScalar(TDblBlocks a, double v, int n, int c, int r0) {
  for (int k = 0; k < n; ++k) a[r0 - 1 + k][c - 1] *= v;
}
void AddVecInt(int32_t* x, const int32_t* y, int n) {
  for (int k = 0; k < n; ++k) x[k] += y[k];
}
void AddVecDbl(double* x, const double* y, int n) {
  for (int k = 0; k < n; ++k) x[k] += y[k];
}
void SubVecInt(int32_t* x, const int32_t* y, int n) {
  for (int k = 0; k < n; ++k) x[k] -= y[k];
}
void SubVecDbl(double* x, const double* y, int n) {
  for (int k = 0; k < n; ++k) x[k] -= y[k];
}
void AxpyInt(int32_t* x, const int32_t* y, double s, int n) {
  for (int k = 0; k < n; ++k) x[k] = RoundToInt(x[k] + s * y[k]);
}
void AxpyDbl(double* x, const double* y, double s, int n) {
  for (int k = 0; k < n; ++k) x[k] += s * y[k];
}

// hypot forms the length without squaring f and g directly. Example: f = 3, g = 4 gives r = 5, c =
// 0.6, s = 0.8.
void RotParams(double& c, double& s, double& r, double f, double g) {
  r = std::hypot(f, g);
  if (r == 0.0) {
    c = 1.0;
    s = 1.0;
    return;
  }
  c = f / r;
  s = g / r;
}

// With c = 0.6 and s = 0.8 from RotParams(3, 4), the pair (3, 4) becomes (5, 0), so the whole
// length moves into x.
void Rotate(double c, double s, double& x, double& y) {
  // Both inputs are copied first because x is overwritten before y is computed.
  const double x0 = x;
  const double y0 = y;
  x = x0 * c + y0 * s;
  y = y0 * c - x0 * s;
}

void CplxAdd(TComplex& z, const TComplex& a, const TComplex& b) {
  z.Re = a.Re + b.Re;
  z.Im = a.Im + b.Im;
}

// The results go through temporaries so z may be the same object as a or b.
void CplxMul(TComplex& z, const TComplex& a, const TComplex& b) {
  const double re = a.Re * b.Re - a.Im * b.Im;
  const double im = a.Re * b.Im + a.Im * b.Re;
  z.Re = re;
  z.Im = im;
}

// Dividing by the larger-magnitude part keeps t within [-1, 1]. Example: a = 5 and d = 2 + i take
// the first branch with t = 0.5 and w = 0.4, which yields 2 - i.
void CplxDiv(TComplex& z, const TComplex& a, const TComplex& d) {
  // A purely real divisor divides each part; if d.Re is also zero, nothing is written.
  if (d.Im == 0.0) {
    if (d.Re != 0.0) z = TComplex{a.Re / d.Re, a.Im / d.Re};
    return;
  }
  // A purely imaginary divisor uses (a.Re + i a.Im) / (i d.Im) = (a.Im - i a.Re) / d.Im.
  if (d.Re == 0.0) {
    z = TComplex{a.Im / d.Im, -a.Re / d.Im};
    return;
  }
  if (std::fabs(d.Im) <= std::fabs(d.Re)) {
    const double t = d.Im / d.Re;
    const double w = 1.0 / (d.Re + d.Im * t);
    z = TComplex{w * (a.Re + t * a.Im), w * (a.Im - t * a.Re)};
  } else {
    const double t = d.Re / d.Im;
    const double w = 1.0 / (d.Im + d.Re * t);
    z = TComplex{w * (a.Im + t * a.Re), w * (t * a.Im - a.Re)};
  }
}

double CplxAbs(const TComplex& z) {
  const double a = std::fabs(z.Re);
  const double b = std::fabs(z.Im);
  // A zero part returns the other magnitude directly and skips the division by big.
  if (b == 0.0) return a;
  if (a == 0.0) return b;
  // Scaled by the larger part: the ratio is at most 1 and its square cannot overflow.
  const double big = a > b ? a : b;
  const double small = a > b ? b : a;
  const double q = small / big;
  return big * std::sqrt(1.0 + q * q);
}

}  // namespace zt
