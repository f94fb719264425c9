// AO type codes: the integer that names one atomic-orbital function everywhere in the program
// (an atom's AO list, a basis function, a row of orbital coefficients).  The numbering is stored
// in documents as plain Int32 values and therefore never changes.
//
//   0            no function (a label that was not recognised)            L -1
//   1            s                                                         L 0
//   2..4         px, py, pz                                                L 1
//   5..9         pure d: m = 0, +1, -1, +2, -2 (d3z2-r2 dxz dyz dx2-y2 dxy)  L 2
//   10..12       cartesian dxx dyy dzz; a cartesian d shell also uses 6 (xz), 7 (yz), 9 (xy)
//   13..22       cartesian f;   23..29 pure f (m = 0, +1, -1, +2, -2, +3, -3)
//   30..44       cartesian g;   45..53 pure g (m = +4, +3, ..., -4)
//   B..B+Nc-1    cartesian functions of L 5..8, B = 100 (h), 150 (i), 200 (j), 300 (k),
//                Nc = (L+1)(L+2)/2, lx = 0..L outer, ly = 0..L-lx inner (z^L first, x^L last)
//   B+Nc+(L-m)   pure function of magnitude quantum number m (m = +L first)
//   1000..1083   "contaminants": r^2k * S(L-2k, m) held by a cartesian shell of L 2..8
//
// All functions are free, keep no state and raise no errors.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zt {

constexpr int kMaxAOL = 8;  // the highest angular momentum that has AO codes

// L of a code; a contaminant gives the L of the shell that holds it (1000 -> 2); -1 for 0 and
// every integer that is not a code.
int GetLOfAO(int code);

// Powers of a cartesian code (6, 7, 9 included); (-1, -1, -1) for pure, contaminant and
// non-codes.
void GetCartPowers(int& lx, int& ly, int& lz, int code);

// The first code whose cartesian powers are (lx, ly, lz); 0 when there is none.
int GetCartSymmetry(int lx, int ly, int lz);

// One representative code per L (the m = 0 function; pz for L 1); 0 for L outside 0..8.
int GetZeroMSymmetry(int L);

// Canonical display name; "none" for 0 and for every integer that is not a code.  Several names
// are kept exactly as the program has always shown them ("I+0 " ends in a blank,
// "f_m1(J)" ...).
std::string SymmetryToStr(int code);

// code > 999.
bool IsContaminantAO(int code);

// C2v class with z as the two-fold axis: 1 A1, 2 B1, 3 B2, 4 A2; -1 outside the codes of
// L 0..5 (0 and contaminants included).
int GetC2vSymmOfAO(int code);
std::string C2vSymmToStr(int index);
// Number of pure functions of L (0..4) in a class; 0 otherwise.
int GetPureNumberWithC2VSymm(int L, int index);

// Sort keys that group s, p, d, f, g functions by C2v class (cartesian and pure sets);
// 1000 for code 0, -1 for codes without a key.
int GetCartC2vSortKey(int code);
int GetPureC2vSortKey(int code);

// Factor that turns contraction coefficients normalised for x^L into those of this function.
double GetRelativeAONorm(int code);
// 1/sqrt(prod (2li-1)!!) for cartesian codes, fixed constants for pure d, f, g; 0 for code 0,
// 1 for everything else.
double GetInverseAONorm(int code);
// Sign of the Columbus orbital convention relative to ours: -1, 0 (code 0) or +1.
double GetColumbusAOSign(int code);

// Product of the odd integers 1..N; 1 for N < 1.  (2n-1)!! is OddDoubleFactorial(2n).
// Exact up to N = 33; larger N saturate at INT64_MAX instead of overflowing.
int64_t OddDoubleFactorial(int N);
// The same product in extended precision, without saturation: the form the normalisation and
// transformation code builds its factors from.
long double OddDoubleFactorialL(int N);

int GetPureShellSize(int L);  // 2L+1
int GetCartShellSize(int L);  // (L+1)(L+2)/2

// Shell letters S P D F G H I J K L M N O for 0..12, "?" otherwise; StrToL compares the
// thirteen capitals exactly and gives 0 for anything else.
std::string LToStr(int L);
int StrToL(std::string_view s);

// L of an effective-core-potential shell type: -4 -> 1, -3 -> 0, other negatives -> -1,
// others unchanged.
int ShellTypeToL(int t);

bool IsIntInArray(std::span<const int> values, int v);
inline bool IsIntInArray(std::initializer_list<int> values, int v) {
  return IsIntInArray(std::span<const int>(values.begin(), values.size()), v);
}

// ---- helpers beyond the historic set, used by the shell orders and the transformations ----

// True for the codes of cartesian functions (s and p included, 6, 7 and 9 included).
bool IsCartesianAO(int code);
// True for the codes of pure functions of L >= 2 (6, 7 and 9 included).
bool IsPureAO(int code);
// Magnitude quantum number of a pure code of L >= 2, or of a p code (pz 0, px +1, py -1),
// s gives 0; false for other codes.
bool GetPureM(int code, int& m);
// Code of the pure function (L, m), L 0..8, |m| <= L; p gives pz/px/py for m 0/+1/-1; s for L 0.
// 0 when there is none.
int GetPureSymmetry(int L, int m);
// The lower-l component a contaminant code stands for: it is r^(L-l) * S(l, m) held by a
// shell of L = GetLOfAO(code).  False for codes that are not contaminants.
bool GetContaminantComponent(int code, int& l, int& m);
// Contaminant code of r^(L-l) * S(l, m) held by a cartesian shell of L; 0 when there is none.
int GetContaminantSymmetry(int L, int l, int m);

}  // namespace zt
