#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numerics/specialfn.h"

using namespace zt;

TEST(SpecialFn, ErfAgainstLibm) {
  EXPECT_EQ(Erf(0), 0.0);
  EXPECT_EQ(Erf(0.5), -Erf(-0.5));
  EXPECT_EQ(Erf(6), 1.0);
  EXPECT_EQ(Erf(5.8), 1.0);
  EXPECT_EQ(Erf(-10), -1.0);
  EXPECT_TRUE(std::isnan(Erf(NAN)));
  // All three bands and their borders.
  double worst = 0;
  for (double x = -6.0; x <= 6.0; x += 0.001) worst = std::max(worst, std::fabs(Erf(x) - std::erf(x)));
  for (double x : {0.5, std::nextafter(0.5, 1.0), 4.0, std::nextafter(4.0, 5.0), std::nextafter(5.8, 0.0)})
    worst = std::max(worst, std::fabs(Erf(x) - std::erf(x)));
  EXPECT_LT(worst, 1e-15);
}

TEST(SpecialFn, GammaIntegersAndPoles) {
  EXPECT_EQ(GammaFn(5), 24.0);
  EXPECT_EQ(GammaFn(1), 1.0);
  EXPECT_EQ(GammaFn(2), 1.0);
  EXPECT_EQ(GammaFn(0), 1.7e308);
  EXPECT_EQ(GammaFn(-3), 1.7e308);
  EXPECT_EQ(GammaFn(21), 2432902008176640000.0);
  // Huge arguments overflow promptly instead of looping.
  EXPECT_TRUE(std::isinf(GammaFn(1e300)));
  EXPECT_TRUE(std::isinf(GammaFn(1e15 + 0.5)));
}

TEST(SpecialFn, GammaAgainstTgamma) {
  const double sqrtPi = std::sqrt(std::numbers::pi);
  EXPECT_NEAR(GammaFn(0.5), sqrtPi, 1e-15);
  EXPECT_NEAR(GammaFn(-0.5), -2 * sqrtPi, 4e-15);
  // The 26 coefficients of the series must all be right for this to hold on (0, 1) and
  // after the reduction of larger arguments.
  double worst = 0;
  for (double x : {0.001, 0.1, 0.25, 0.3, 0.5, 0.75, 0.9, 0.999, 1.5, 2.5, 3.7, 7.25, 10.1, 15.5, 20.5, 30.5,
                   50.5, 101.3, 170.5, -0.25, -0.75, -1.5, -2.5, -3.3, -7.5, -10.25})
    worst = std::max(worst, std::fabs(GammaFn(x) / std::tgamma(x) - 1));
  EXPECT_LT(worst, 5e-14);
  // Near 1 the tail of the series matters most.
  for (double x = 0.05; x < 1.0; x += 0.05) EXPECT_NEAR(GammaFn(x) / std::tgamma(x), 1.0, 2e-15) << x;
}
