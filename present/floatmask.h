// Numbers written through a picture mask, as chart axes label their ticks ("#,##0.0###").
//
// Mask characters:
//   0      a digit that is always written (leading or trailing zeros included)
//   #      a digit written only when significant
//   .      the decimal point; the first one counts, it is written as "."
//   ,      anywhere in the integer part: group the integer digits by three with ","
//   E+ E- e+ e-  followed by 0s: scientific notation, the 0s giving the least exponent digits
//          ("E+" writes the sign always, "E-" only for negative exponents)
//   'x' "x"  quoted text, written as it stands
//   ;      separates sections: positive;negative;zero.  With a negative section the value's
//          sign is not written (the section says it); a missing or empty section falls back to
//          the first one.
// Every other character is written as it stands, before or after the number as it stands in
// the mask.  "." and "," are the mask's own characters whatever the locale.  Digits come from
// an 18-digit decimal expansion rounded half away from zero; a value that rounds to zero is
// written without a minus sign.  Values of 1e18 and more, and NaN and infinities, are written
// in the general form (FloatToStr).
#pragma once

#include <string>
#include <string_view>

namespace zt {

std::string FormatFloatMask(std::string_view mask, double value);

}  // namespace zt
