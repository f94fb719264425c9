#include "numerics/specialfn.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace zt {

namespace {

// Coefficients c_1..c_26 of 1/Gamma(z) = sum c_k z^k (Abramowitz & Stegun, table 6.1.34, as
// printed there; the last two entries of the table are rounded values, not the exact series).
constexpr double kInvGammaSeries[26] = {
    1.0000000000000000,  0.5772156649015329,  -0.6558780715202538, -0.0420026350340952,
    0.1665386113822915,  -0.0421977345555443, -0.0096219715278770, 0.0072189432466630,
    -0.0011651675918591, -0.0002152416741149, 0.0001280502823882,  -0.0000201348547807,
    -0.0000012504934821, 0.0000011330272320,  -0.0000002056338417, 0.0000000061160950,
    0.0000000050020075,  -0.0000000011812746, 0.0000000001043427,  0.0000000000077823,
    -0.0000000000036968, 0.0000000000005100,  -0.0000000000000206, -0.0000000000000054,
    0.0000000000000014,  0.0000000000000001};

constexpr double kPole = 1.7e308;

}  // namespace

double Erf(double x) {
  const double a = std::fabs(x);
  const double c = x * x;
  if (!(a > 0.5)) {  // NaN falls in here as well
    const double n = 1 + 0.128379167095513 +
                     c * (0.0479137145607681 +
                          c * (0.0323076579225834 + c * (-0.00133733772997339 + c * 0.000077105849500132)));
    const double d = 1 + c * (0.375795757275549 + c * (0.0538971687740286 + c * 0.00301048631703895));
    return x * n / d;
  }
  double r;
  if (a <= 4) {
    const double p =
        ((((((-1.36864857382717e-7 * a + 0.564195517478974) * a + 7.21175825088309) * a + 43.1622272220567) * a +
           152.98928504694) * a + 339.320816734344) * a + 451.918953711873) * a + 300.459261020162;
    const double q =
        ((((((a + 12.7827273196294) * a + 77.0001529352295) * a + 277.585444743988) * a + 638.980264465631) * a +
          931.35409485061) * a + 790.950925327898) * a + 300.459260956983;
    r = (0.5 - std::exp(-c) * p / q) + 0.5;
  } else if (a < 5.8) {
    const double u = 1 / c;
    const double rr = (((2.10144126479064 * u + 26.2370141675169) * u + 21.3688200555087) * u + 4.6580782871847) * u +
                      0.282094791773523;
    const double s = (((94.153775055546 * u + 187.11481179959) * u + 99.0191814623914) * u + 18.0124575948747) * u + 1;
    const double t = (0.564189583547756 - rr / (c * s)) / a;
    r = (0.5 - std::exp(-c) * t) + 0.5;
  } else {
    return x >= 0 ? 1.0 : -1.0;
  }
  return x < 0 ? -r : r;
}

double GammaFn(double x) {
  const double X = x;
  if (std::fabs(x - std::trunc(x)) <= std::fabs(4 * std::numeric_limits<double>::epsilon() * x)) {
    if (x <= 0) return kPole;
    // Integers within rounding: (n - 1)!.  The product stops growing once it overflows, so a
    // huge argument cannot keep the loop running.
    const double n = std::nearbyint(x);
    double f = 1.0;
    for (double k = 2; k < n && !std::isinf(f); k += 1) f *= k;
    return f;
  }
  const double a = std::fabs(x);
  double f = 1.0;
  if (a > 1) {
    x = a;
    const double steps = std::trunc(a);
    for (double k = 0; k < steps; k += 1) {
      x -= 1;
      f *= x;
      if (std::isinf(f)) {  // Gamma(a) overflows; skip the rest of the reduction
        x = a - steps;
        break;
      }
    }
  }
  double g = kInvGammaSeries[25];
  for (int k = 24; k >= 0; --k) g = g * x + kInvGammaSeries[k];
  const double gx = 1 / (x * g);
  if (a <= 1) return gx;
  const double ga = gx * f;
  if (X >= 0) return ga;
  return -std::numbers::pi / (std::sin(std::numbers::pi * X) * X * ga);
}

}  // namespace zt
