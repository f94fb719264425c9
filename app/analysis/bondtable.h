// The table of the "Analyze bonds" window, built without any window: interatomic distance,
// Mulliken overlap population and Mayer bond order, for every pair of atoms or for the bonds the
// user keeps with the calculation (two atoms, or two fragments).
//
//   std::optional<std::vector<std::string>> t = bondTable(unit, false, {});   // all pairs
//
// P and B of a pair are the sums of the Mulliken and Mayer matrices over the block of the two
// atoms' functions (for fragments, over every atom of one with every atom of the other); the
// length is the distance in Angstrom.  The matrices are taken from the calculation, which
// computes them on first request and keeps them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/units.h"

namespace zt {

class TMoUnit;
class TAtom;

inline constexpr const char* kBondTableHeading = "  bond     Length(A)  OverlapPop  Bond order";
inline constexpr const char* kNoOverlapTableText = "Cannot calculate overlap matrix";
inline constexpr const char* kBondsFileLine = "  and contains bonding analysis";

// Fixed-point text of `value` rounded to `precision` significant digits and written with
// `digits` decimals (zeros fill what the precision does not give); scientific when the integer
// part has more than `precision` digits.  "." whatever the locale.
std::string fixedSignificant(double value, int precision, int digits);

// Called with the fraction done (0..1); true abandons the table.
using TBondTableYield = std::function<bool(double fraction)>;

// The table, heading first.  "Cannot calculate overlap matrix" alone when the overlap matrix
// cannot be made; the heading alone when the Mulliken or bond-order matrices cannot.  `selected`
// lists the calculation's user bonds (none: the heading alone) instead of every pair.  `yield` is
// asked after each first atom (every pair) or each bond; std::nullopt when it abandoned the table.
std::optional<std::vector<std::string>> bondTable(TMoUnit& unit, bool selected, const TBondTableYield& yield);

// Distance of two atoms in Angstrom.
double bondLength(const TAtom& a, const TAtom& b);

}  // namespace zt
