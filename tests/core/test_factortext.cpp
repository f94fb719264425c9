// The text of a weight in a density formula.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/factortext.h"

namespace zt {
namespace {

TEST(FactorText, Table) {
  struct TCase {
    double value;
    const char* text;
  };
  // Below 1000 the text has two decimals but only three significant digits: 12.345 gives 12.30,
  // and 123.4 gives 123.00. Once rounding reaches 1000, as 999.6 does, it turns to E form with
  // three exponent digits. -0.001 loses its sign.
  const TCase cases[] = {
      {1, "1.00"},          {-1, "-1.00"},        {0.5, "0.50"},         {12.345, "12.30"},
      {1000, "1.00E+003"},  {-1000, "-1.00E+003"}, {12345, "1.23E+004"}, {123.4, "123.00"},
      {999.4, "999.00"},    {999.6, "1.00E+003"},  {99.96, "100.00"},    {9.996, "10.00"},
      {0, "0.00"},          {-0.001, "0.00"},      {0.125, "0.13"},      {0.0123, "0.01"},
      {-0.5, "-0.50"},      {2.5e-7, "0.00"},      {1.5e20, "1.50E+020"}, {0.996, "1.00"},
  };
  for (const TCase& c : cases) EXPECT_EQ(FactorText(c.value), c.text) << c.value;
  // Non-finite values come out as upper-case words.
  EXPECT_EQ(FactorText(std::nan("")), "NAN");
  EXPECT_EQ(FactorText(INFINITY), "INF");
  EXPECT_EQ(FactorText(-INFINITY), "-INF");
}

}  // namespace
}  // namespace zt
