// Low-level kernels of the dense matrix kit: counted sums, dot products, scaled additions,
// fills, moves and swaps over plain blocks, the same along a column of a row-block matrix,
// plane rotations and complex arithmetic.  They check nothing and allocate nothing.
// Positions are 1-based; a count n <= 0 means "no element".  Sums and dot products
// accumulate in extended precision.
#pragma once

#include <cstdint>
#include <string>

#include "core/streams.h"
#include "numerics/dens_common.h"

namespace zt {

// A row-block matrix: an array of pointers to blocks (one per stored row or column).
// Element c of block r is A[r-1][c-1].
using TDblBlocks = double* const*;
using TIntBlocks = int32_t* const*;

// A little-endian Int32, as the kit's stored forms hold counts.
void WriteInt32(TStream& s, int32_t v);
int32_t ReadInt32(TStream& s);
// Int32 character count, then the characters as UTF-16LE code units.
void WriteLAStr(TStream& s, const std::string& str);
void ReadLAStr(TStream& s, std::string& str);

void SwapInt(int32_t& a, int32_t& b);
// Exchanges entries i and j (1-based) of an array of 4-byte values or of block pointers.
void SwapPtr(int32_t* a, int i, int j);
void SwapPtr(void** a, int i, int j);
void SwapDbl(double* x, int i, int j);

long double SumAbs(const double* x, int n);
long double Norm2Dbl(const double* x, int n);
long double SumSqr(const double* x, int n);
// Largest |x_k| and its 1-based position k (the lowest among equal maxima); 0 and k = 0 for n <= 0.
double MaxAbs(const double* x, int n, int& k);

long double ColSumAbs(TDblBlocks a, int r0, int n, int c);
long double ColSumSqr(TDblBlocks a, int r0, int n, int c);
// Largest |A[r][c]| over n rows from r0 and its position k relative to r0 (1-based).
double ColMaxAbs(TDblBlocks a, int r0, int n, int& k, int c);

long double DotDbl(const double* x, const double* y, int n);
long double DotInt(const int32_t* x, const int32_t* y, int n);
long double DotIntDbl(const int32_t* x, const double* y, int n);
// Sum over k = 1..n of A[r0+k-1][c] * v_k.
long double ColDotIntInt(TIntBlocks a, const int32_t* v, int n, int c, int r0);
long double ColDotIntDbl(TIntBlocks a, const double* v, int n, int c, int r0);
long double ColDotDblInt(TDblBlocks a, const int32_t* v, int n, int c, int r0);
long double ColDot(TDblBlocks a, const double* v, int n, int c, int r0);
// Sum over k of A[r1+k-1][c1] * A[r2+k-1][c2].
long double ColColDot(TDblBlocks a, int c1, int c2, int n, int r1, int r2);
// Sum over k of A[i][e0+k-1] * A[r0+k-1][c]: row i against column c (the LU kernel).
long double RowColDot(TDblBlocks a, int i, int c, int n, int r0, int e0);

// Four dot products of x with y0..y3 at once, each summed over k in increasing order in
// extended precision (the same value as DotDbl): the shared x is read once and the four
// independent sums keep the floating-point unit busy.
void DotDbl4(const double* x, const double* y0, const double* y1, const double* y2, const double* y3, int n,
             long double out[4]);

// Copies n elements; correct for overlapping ranges in either direction.
void MoveInt(const int32_t* src, int32_t* dst, int n);
void MoveDbl(const double* src, double* dst, int n);
void FillInt(int32_t* x, int32_t v, int n);
void FillDbl(double* x, double v, int n);
void ZeroInt(int32_t* x, int n);
void ZeroDbl(double* x, int n);
// Integer results are rounded to the nearest integer, ties to even.
void AddScalarInt(int32_t* x, double v, int n);
void AddScalarDbl(double* x, double v, int n);
void MulScalarInt(int32_t* x, double v, int n);
void MulScalarDbl(double* x, double v, int n);
void DivScalarInt(int32_t* x, double v, int n);
void DivScalarDbl(double* x, double v, int n);
void ColMulScalar(TDblBlocks a, double v, int n, int c, int r0);
void AddVecInt(int32_t* x, const int32_t* y, int n);
void AddVecDbl(double* x, const double* y, int n);
void SubVecInt(int32_t* x, const int32_t* y, int n);
void SubVecDbl(double* x, const double* y, int n);
void AxpyInt(int32_t* x, const int32_t* y, double s, int n);
void AxpyDbl(double* x, const double* y, double s, int n);

// r = hypot(f, g), c = f/r, s = g/r.  For r = 0 the historic kernel gives c = 1 and s = 1
// (not s = 0); callers only use it with f = g = 0 then, where the rotation does nothing that
// matters, so the quirk is kept.
void RotParams(double& c, double& s, double& r, double f, double g);
// (x, y) := (x*c + y*s, y*c - x*s)
void Rotate(double c, double s, double& x, double& y);

void CplxAdd(TComplex& z, const TComplex& a, const TComplex& b);
void CplxMul(TComplex& z, const TComplex& a, const TComplex& b);
// Smith's division; a zero divisor leaves z unchanged.
void CplxDiv(TComplex& z, const TComplex& a, const TComplex& d);
double CplxAbs(const TComplex& z);

}  // namespace zt
