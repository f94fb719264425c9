// The profile file's in-place number writer against Format, the formatter the file was written
// with before: the bytes must be the same for every value (signs, zeros, ties, carries, huge and
// tiny magnitudes, NaN and infinities).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/analysis/densitypoints_rules.h"
#include "core/format.h"

using namespace zt;

namespace {

std::string Fixed(double v, int decimals, int width) {
  std::string s;
  AppendFixed(s, v, decimals, width);
  return s;
}

std::string Reference(double v, int decimals, int width) {
  return Format("%" + std::to_string(width) + "." + std::to_string(decimals) + "f", {v});
}

// Values where the 18-digit expansion and the rounding meet their edges.
std::vector<double> EdgeValues() {
  std::vector<double> v = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.5,
                           -0.5,
                           0.125,
                           2.5,
                           -2.5,
                           0.00000000005,
                           -0.00000000005,
                           0.00000000004999999,
                           0.000000000049999999999,
                           0.000000000050000001,
                           0.00000000015,
                           0.00000000025,
                           -0.00000000025,
                           1e-11,
                           -1e-11,
                           5e-12,
                           4.9e-11,
                           5.1e-11,
                           9.99999999995,
                           -9.99999999995,
                           9.999999999949999,
                           99999.99999999995,
                           0.99999999999,
                           0.999999999995,
                           -0.999999999995,
                           1.00000000005,
                           1.23456789045,
                           1.23456789055,
                           0.12345678905,
                           123456789.12345678905,
                           1e17,
                           1e18,
                           1.2345678901234567e19,
                           -9.87654321e25,
                           1e300,
                           -1.7976931348623157e308,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           1e-300,
                           0.1,
                           0.2,
                           0.3,
                           1.0 / 3.0,
                           -2.0 / 3.0,
                           12345.6789012345,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  // Every k x 10^-11 + 5 x 10^-12 tie of the tenth decimal over a range, and their neighbours.
  for (int k = -2000; k <= 2000; ++k) {
    const double tie = (k + 0.5) * 1e-10;
    v.push_back(tie);
    v.push_back(std::nextafter(tie, 1.0));
    v.push_back(std::nextafter(tie, -1.0));
    v.push_back(k * 0.0001 + 0.00000000005);
  }
  // Ties of the tenth decimal on large magnitudes, where one unit of the 18-digit expansion is
  // close to the last decimal and the expansion can carry a value just below a tie up to it.
  for (const double base : {1e3, 12345.678, 99999.0, 999999.5, 1234567.0, 9999999.0}) {
    for (int k = -60; k <= 60; ++k) {
      const double tie = base + (k + 0.5) * 1e-10;
      v.push_back(tie);
      v.push_back(std::nextafter(tie, 1e300));
      v.push_back(std::nextafter(tie, -1e300));
      v.push_back(-tie);
    }
  }
  return v;
}

TEST(DensityPointsFormat, SameBytesAsFormatOnEdges) {
  for (const double v : EdgeValues())
    for (const auto& [decimals, width] : {std::pair{10, 15}, std::pair{10, 17}, std::pair{7, 14}, std::pair{0, 5},
                                          std::pair{1, 0}, std::pair{3, 8}, std::pair{18, 0}}) {
      SCOPED_TRACE(testing::Message() << v << " decimals " << decimals << " width " << width);
      ASSERT_EQ(Fixed(v, decimals, width), Reference(v, decimals, width));
    }
}

TEST(DensityPointsFormat, SameBytesAsFormatOnRandomValues) {
  std::mt19937_64 rng(49);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-14, 20);
  std::uniform_int_distribution<uint64_t> bits;
  for (int i = 0; i < 200000; ++i) {
    double v = mantissa(rng) * std::pow(10.0, exponent(rng));
    if (i % 10 == 0) {
      // Any bit pattern: every magnitude the type holds.
      const uint64_t b = bits(rng);
      std::memcpy(&v, &b, sizeof v);
    } else if (i % 10 == 1) {
      // Ten-decimal ties up to representation.
      v = (std::floor(mantissa(rng) * 1e6) + 0.5) * 1e-10;
    }
    SCOPED_TRACE(testing::Message() << std::hexfloat << v);
    ASSERT_EQ(Fixed(v, 10, 15), Reference(v, 10, 15));
  }
}

TEST(DensityPointsFormat, ProfileLineIsTheFormatLine) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> coord(-30.0, 30.0);
  std::uniform_real_distribution<double> exponent(-40.0, 3.0);
  std::string appended;
  std::string joined;
  for (int i = 0; i < 20000; ++i) {
    const TCoords p{coord(rng), coord(rng), i % 97 == 0 ? -0.0 : coord(rng)};
    const double r = i * 0.0018897261254578;
    const double value = (i % 3 == 0 ? -1 : 1) * std::pow(10.0, exponent(rng));
    const std::string old =
        Format("%15.10f   %15.10f   %15.10f   %15.10f    %15.10f", {p.X, p.Y, p.Z, r, value}) + "\n";
    ASSERT_EQ(ProfileFileLine(p, r, value), old);
    AppendProfileFileLine(appended, p, r, value);
    joined += old;
  }
  EXPECT_EQ(appended, joined);
}

}  // namespace
