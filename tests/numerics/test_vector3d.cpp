/*
 * Checks the 2-D rotation helpers and the 3-D vector and coordinate functions against exact
 * values. A positive angle turns a point clockwise, so (1, 0) rotated by pi/2 about the origin
 * lands on (0, -1). The rounded and scaled rotations are compared with the plain one. The vector
 * tests include a CrossProduct whose output is also its input, and AngleBetweenVectors on very
 * short vectors and on cosines rounded past 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "numerics/vector3d.h"

namespace {

using namespace zt;

TEST(Vector3D, RotationsTurnClockwiseWithYUp) {
  double x = 0, y = 0;
  RotatePoint(1, 0, 0, 0, std::numbers::pi / 2, x, y);
  EXPECT_NEAR(x, 0, 1e-15);
  EXPECT_NEAR(y, -1, 1e-15);
  // A half turn about (2, 2) sends (3, 2) to (1, 2).
  RotatePoint(3, 2, 2, 2, std::numbers::pi, x, y);
  EXPECT_NEAR(x, 1, 1e-15);
  EXPECT_NEAR(y, 2, 1e-15);
  int ix = 0, iy = 0;
  // Rotating (10, 0) by pi/6 gives (8.66, -5), and rounding to the nearest integer gives 9.
  RotatePointRound(10, 0, 0, 0, std::numbers::pi / 6, ix, iy);
  EXPECT_EQ(ix, 9);   // 8.66
  EXPECT_EQ(iy, -5);  // -5.0
  double sx = 0, sy = 0;
  // With a scale of 1.0 the result must match RotatePoint exactly.
  RotatePointScaled(1.5, -0.5, 0.2, 0.3, 0.7, 1.0, sx, sy);
  RotatePoint(1.5, -0.5, 0.2, 0.3, 0.7, x, y);
  EXPECT_DOUBLE_EQ(sx, x);
  EXPECT_DOUBLE_EQ(sy, y);
  double zx = 0, zy = 0;
  // Scales of 0, 1e-13 and NaN must give the same point as a scale of 0.001.
  for (double bad : {0.0, 1e-13, std::numeric_limits<double>::quiet_NaN()}) {
    RotatePointScaled(1, 1, 0, 0, 0.3, bad, zx, zy);
    RotatePointScaled(1, 1, 0, 0, 0.3, 0.001, sx, sy);
    EXPECT_EQ(zx, sx);
    EXPECT_EQ(zy, sy);
  }
}

TEST(Vector3D, VectorAlgebra) {
  T3DVector a = Make3DVector(1, 2, 3), b{}, r{};
  SetVector(b, -2, 0, 1);
  AddVectors(a, b, r);
  EXPECT_EQ(r.vx, -1);
  SubtractVectors(a, b, r);
  EXPECT_EQ(r.vz, 2);
  ScaleVector(a, r, 2);
  EXPECT_EQ(r.vy, 4);
  // (1,2,3) x (-2,0,1) = (2*1 - 3*0, 3*(-2) - 1*1, 1*0 - 2*(-2)) = (2, -7, 4).
  CrossProduct(a, b, r);
  EXPECT_EQ(r.vx, 2);
  EXPECT_EQ(r.vy, -7);
  EXPECT_EQ(r.vz, 4);
  CrossProduct(a, b, a);  // the result may alias an operand
  EXPECT_EQ(a.vy, -7);
  a = Make3DVector(1, 2, 3);
  EXPECT_EQ(VectorDotProduct(a, b), 1);
  EXPECT_EQ(VectorSqrNorm(a), 14);
  EXPECT_DOUBLE_EQ(VectorLength(a), std::sqrt(14.0));
  NormalizeVector(a);
  EXPECT_NEAR(VectorLength(a), 1, 1e-15);
  TCoords p = MakeCoords(1, 1, 1), q = MakeCoords(4, 5, 1);
  EXPECT_EQ(GetCoordsDistance(p, q), 5);
  T3DVector d = VectorFromTo(p, q);
  EXPECT_EQ(d.vx, 3);
  EXPECT_EQ(d.vy, 4);
}

TEST(Vector3D, AngleBetweenVectors) {
  // Vectors this short give an angle of 0 rather than pi/2.
  EXPECT_EQ(AngleBetweenVectors(Make3DVector(0.001, 0, 0), Make3DVector(0, 0.05, 0)), 0);
  EXPECT_NEAR(AngleBetweenVectors(Make3DVector(1, 0, 0), Make3DVector(0, 2, 0)), std::numbers::pi / 2, 1e-15);
  EXPECT_NEAR(AngleBetweenVectors(Make3DVector(1, 1, 0), Make3DVector(-2, -2, 0)), std::numbers::pi, 1e-7);
  // Parallel vectors whose rounded cosine exceeds 1 still give 0, not NaN.
  const double angle = AngleBetweenVectors(Make3DVector(0.1, 0.2, 0.3), Make3DVector(0.3, 0.6, 0.9));
  EXPECT_FALSE(std::isnan(angle));
  EXPECT_NEAR(angle, 0, 1e-7);
}

}  // namespace
