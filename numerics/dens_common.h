// Common ground of the dense matrix kit: element types, the complex record, the kit's
// floating-point constants, the "equals one" test and the text form of one element.
// The kit counts rows, columns and elements from 1.
#pragma once

#include <cstdint>
#include <string>

namespace zt {

// Element types in the order of widening (teInteger < teDouble < teComplex).
enum class TTypeEl : uint8_t { teNone = 0, teByte, tePointer, teInteger, teDouble, teComplex, teString };

// Storage size of one element, by type.
int TypeElSize(TTypeEl t);
// The kit's containers hold only integers, reals and complex numbers.
inline bool IsContainerType(TTypeEl t) {
  return t == TTypeEl::teInteger || t == TTypeEl::teDouble || t == TTypeEl::teComplex;
}
inline TTypeEl WiderType(TTypeEl a, TTypeEl b) { return static_cast<uint8_t>(a) >= static_cast<uint8_t>(b) ? a : b; }

struct TComplex {
  double Re = 0.0;
  double Im = 0.0;
};

namespace dens_detail {
// Halve until 1 + e no longer rounds above 1: gives the unit round-off 2^-53.
constexpr double ComputeMachEps() {
  double e = 1.0;
  do {
    e *= 0.5;
  } while (1.0 + e > 1.0);
  return e;
}
}  // namespace dens_detail

// 2^-53: the first halving of 1 for which 1 + e rounds to 1.
inline constexpr double MachEps = dens_detail::ComputeMachEps();
// Tolerance of IsOne and of the pseudo-inverse's cut of small singular values.
inline constexpr double TolEps = 100.0 * MachEps;
// Smallest normal double divided by MachEps (2^-969): singularity threshold of LU and LDL
// and the smallest complex divisor.
inline constexpr double SafeMin = 2.2250738585072014e-308 / MachEps;

static_assert(MachEps == 1.1102230246251565e-16);
static_assert(SafeMin == 2.004168360008973e-292);

// True when |X - 1| < TolEps.  Scalar multiplies and divides skip such a factor.
inline bool IsOne(double x) { return (x - 1.0 < TolEps) && (1.0 - x < TolEps); }

// The value the text parser returns beside its type tag.
struct TElementValue {
  int32_t I = 0;
  double D = 0.0;
  TComplex C;
  std::string S;
};

// Parses one element from text (integers, reals with "." and the exponent letters E, e,
// U+00C5, U+00E5, complex numbers written with i, j, I or J).  teNone for a blank text,
// teString for anything that is not a number.  An integer that does not fit 32 bits raises
// EConvertError.
TTypeEl StrToElement(const std::string& s, TElementValue& v);
// Text of one element of type t: integer, general real form (15 digits), complex form.
std::string ElementToStr(TTypeEl t, const TElementValue& v);
// "1.5+j2", "0-j3".
std::string ComplexToStr(double re, double im);

// Lets the user interface breathe during long kit operations (at most every ~20 ms).
void KitProcessMessages();

}  // namespace zt
