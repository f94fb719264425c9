// Points and vectors of three doubles, and the rotation of points of the drawing plane.
// Angles are in radians.
#pragma once

namespace zt {

struct TCoords {
  double X = 0, Y = 0, Z = 0;
};

struct T3DVector {
  double vx = 0, vy = 0, vz = 0;
};

// Rotation of (x, y) about (cx, cy): clockwise when y points up, so (1, 0) by pi/2 gives
// (0, -1); counter-clockwise on a screen whose y axis points down.
void RotatePoint(double x, double y, double cx, double cy, double angle, double& newX, double& newY);
// The same, each coordinate rounded to the nearest integer (halves to even).
void RotatePointRound(double x, double y, double cx, double cy, double angle, int& newX, int& newY);
// Rotation in a plane whose y axis is stretched by k; |k| < 1e-12 (or NaN) counts as 0.001.
void RotatePointScaled(double x, double y, double cx, double cy, double angle, double k, double& newX,
                       double& newY);

void SetVector(T3DVector& v, double x, double y, double z);
T3DVector Make3DVector(double vx, double vy, double vz);
TCoords MakeCoords(double x, double y, double z);
double GetCoordsDistance(const TCoords& a, const TCoords& b);
// b - a
T3DVector VectorFromTo(const TCoords& a, const TCoords& b);
void AddVectors(const T3DVector& a, const T3DVector& b, T3DVector& r);
void SubtractVectors(const T3DVector& a, const T3DVector& b, T3DVector& r);
void ScaleVector(const T3DVector& a, T3DVector& r, double k);
void CrossProduct(const T3DVector& a, const T3DVector& b, T3DVector& r);
double VectorDotProduct(const T3DVector& a, const T3DVector& b);
double VectorSqrNorm(const T3DVector& a);
double VectorLength(const T3DVector& a);
// Divides by the length; the caller passes a non-zero vector.
void NormalizeVector(T3DVector& a);
// 0 when sqrt(|a|^2 |b|^2) <= 1e-4, else acos(a.b / that).
double AngleBetweenVectors(const T3DVector& a, const T3DVector& b);

}  // namespace zt
