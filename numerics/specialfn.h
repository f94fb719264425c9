// The error function and the Gamma function used by the Gaussian integral code.
#pragma once

namespace zt {

// Rational approximations in three bands of |x|; exactly +-1 from |x| = 5.8 on.
double Erf(double x);

// Gamma function: integers exactly, other arguments through the power series of 1/Gamma
// (Abramowitz & Stegun 6.1.34) after reduction to (0, 1), negative ones by reflection.
// The poles 0, -1, -2, ... give 1.7e308.
double GammaFn(double x);

}  // namespace zt
