/*
 * Rotates plane points about a centre, either plainly, rounded to integers, or with the y axis
 * stretched. It also does component-wise arithmetic, lengths and angles on points and vectors of
 * three doubles. The rounded rotation builds on RotatePoint, and the length and angle helpers
 * build on VectorDotProduct.
 */
#include "numerics/vector3d.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"

namespace zt {

void RotatePoint(double x, double y, double cx, double cy, double angle, double& newX, double& newY) {
  const double c = std::cos(angle), s = std::sin(angle);
  newX = cx + c * (x - cx) + s * (y - cy);
  newY = cy - s * (x - cx) + c * (y - cy);
}

void RotatePointRound(double x, double y, double cx, double cy, double angle, int& newX, int& newY) {
  double rx = 0, ry = 0;
  RotatePoint(x, y, cx, cy, angle, rx, ry);
  newX = RoundToInt(rx);
  newY = RoundToInt(ry);
}

void RotatePointScaled(double x, double y, double cx, double cy, double angle, double k, double& newX,
                       double& newY) {
  // k divides the sine term of x, so it must not be zero. Example: with k = 2 and angle pi/2, (0,
  // 1) about the origin goes to (0.5, 0).
  if (!(std::fabs(k) >= 1e-12)) k = 0.001;  // also catches NaN
  const double c = std::cos(angle), s = std::sin(angle);
  newX = cx + c * (x - cx) + s * (y - cy) / k;
  newY = cy - k * s * (x - cx) + c * (y - cy);
}

void SetVector(T3DVector& v, double x, double y, double z) { v = {x, y, z}; }
T3DVector Make3DVector(double vx, double vy, double vz) { return {vx, vy, vz}; }
TCoords MakeCoords(double x, double y, double z) { return {x, y, z}; }

double GetCoordsDistance(const TCoords& a, const TCoords& b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y, dz = a.Z - b.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

T3DVector VectorFromTo(const TCoords& a, const TCoords& b) { return {b.X - a.X, b.Y - a.Y, b.Z - a.Z}; }

void AddVectors(const T3DVector& a, const T3DVector& b, T3DVector& r) { r = {a.vx + b.vx, a.vy + b.vy, a.vz + b.vz}; }

void SubtractVectors(const T3DVector& a, const T3DVector& b, T3DVector& r) {
  r = {a.vx - b.vx, a.vy - b.vy, a.vz - b.vz};
}

void ScaleVector(const T3DVector& a, T3DVector& r, double k) { r = {k * a.vx, k * a.vy, k * a.vz}; }

void CrossProduct(const T3DVector& a, const T3DVector& b, T3DVector& r) {
  // Through a temporary, so that r may be a or b.
  const T3DVector t{a.vy * b.vz - a.vz * b.vy, a.vz * b.vx - a.vx * b.vz, a.vx * b.vy - a.vy * b.vx};
  r = t;
}

double VectorDotProduct(const T3DVector& a, const T3DVector& b) { return a.vx * b.vx + a.vy * b.vy + a.vz * b.vz; }
double VectorSqrNorm(const T3DVector& a) { return VectorDotProduct(a, a); }
double VectorLength(const T3DVector& a) { return std::sqrt(VectorSqrNorm(a)); }

void NormalizeVector(T3DVector& a) {
  // A zero vector makes l zero and every component non-finite, hence the caller's non-zero
  // precondition.
  const double l = VectorLength(a);
  a = {a.vx / l, a.vy / l, a.vz / l};
}

double AngleBetweenVectors(const T3DVector& a, const T3DVector& b) {
  const double d = std::sqrt(VectorSqrNorm(a) * VectorSqrNorm(b));
  // A near-zero length of either vector yields 0 instead of dividing by a tiny d.
  if (d <= 1e-4) return 0;
  // Rounding can push the cosine a hair beyond +-1 for parallel vectors; acos would give NaN.
  return std::acos(std::clamp(VectorDotProduct(a, b) / d, -1.0, 1.0));
}

}  // namespace zt
