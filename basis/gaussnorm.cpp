/*
 * Computes the normalisation factor of one Gaussian primitive and the self-overlap of a
 * contraction. The general basis divides stored contraction factors by the first, and uses both to
 * rescale a contraction to unit norm.
 */
#include "basis/gaussnorm.h"

#include <cmath>
#include <numbers>

#include "chem/aocodes.h"

namespace zt {

double GetGaussNorm(int l, double alpha) {
  // K_l = 2^l / √((2l−1)!!)
  static const long double kK[11] = {
      1.0L,
      2.0L,
      4.0L / std::sqrt(3.0L),
      8.0L / std::sqrt(15.0L),
      16.0L / std::sqrt(105.0L),
      32.0L / std::sqrt(945.0L),
      64.0L / std::sqrt(10395.0L),
      128.0L / std::sqrt(135135.0L),
      256.0L / std::sqrt(2027025.0L),
      512.0L / std::sqrt(34459425.0L),
      1024.0L / std::sqrt(654729075.0L),
  };
  const long double a = alpha;
  const long double c = std::pow(2.0L / std::numbers::pi_v<long double>, 0.75L);
  // Any l outside 0 to 10 falls back to the l = 0 factor, so l = 11 gives (2α/π)^(3/4).
  if (l < 0 || l > 10) return static_cast<double>(c * std::pow(a, 0.75L));
  // kK[l]·α^(l/2) equals (4α)^(l/2)/√((2l−1)!!) because 2^l = 4^(l/2).
  return static_cast<double>(c * std::pow(a, 0.75L + 0.5L * l) * kK[l]);
}

double GetContractionSelfOverlap(int l, const std::vector<double>& alphas, const std::vector<double>& coefs) {
  const long double pi32 = std::pow(std::numbers::pi_v<long double>, 1.5L);
  const long double df = OddDoubleFactorialL(2 * l - 1);
  const long double twoL = std::pow(2.0L, static_cast<long double>(l));
  const long double power = (2.0L * l + 3.0L) / 2.0L;
  double s = 0;
  // Only the shorter list's length is used, so surplus exponents or coefficients are ignored.
  const size_t n = alphas.size() < coefs.size() ? alphas.size() : coefs.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      long double term = static_cast<long double>(coefs[i]) * coefs[j] * pi32 * df /
                         (twoL * std::pow(static_cast<long double>(alphas[i]) + alphas[j], power));
      s += static_cast<double>(term);
    }
  return s;
}

}  // namespace zt
