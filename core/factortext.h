// The text of a weight in a formula ("1.00*Rho(water)"): at most three significant digits shown
// with two decimals, and scientific notation once the weight has more than three integer digits.
#pragma once

#include <string>

namespace zt {

// Rounded to three significant digits (and at most two decimals, halves away from zero) and
// shown with two decimals: 1 -> "1.00", -1 -> "-1.00", 0.5 -> "0.50", 12.345 -> "12.30",
// 123.4 -> "123.00".  A value of four or more integer digits after that rounding is written
// with three significant digits, "E", its sign and three exponent digits: 1000 -> "1.00E+003",
// -12345 -> "-1.23E+004".  A value that rounds to zero is "0.00"; NaN and infinities are "NAN",
// "INF" and "-INF".  "." is the decimal separator whatever the locale.
std::string FactorText(double value);

}  // namespace zt
