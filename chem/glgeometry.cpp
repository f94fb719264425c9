/*
 * Implements the arithmetic of the scene's float vectors: each product, sum of squares and square
 * root is worked in double and rounded back to float once, and every zero or equality test goes
 * through GLSameValue's 1e-5 tolerance.
 */
#include "chem/glgeometry.h"

#include <cmath>

namespace zt {

bool GLSameValue(double a, double b) {
  // Both values are widened to long double before subtracting, so the difference is not rounded;
  // 1.000001 and 1.0 differ by 1e-6 and count as the same.
  return std::fabs(static_cast<long double>(a) - static_cast<long double>(b)) < 1e-5L;
}

namespace {
bool IsZeroValue(double a) { return GLSameValue(a, 0.0); }
}  // namespace

TGLVector TGLVector::CrossProduct(const TGLVector& v) const {
  const double x = X, y = Y, z = Z;
  return TGLVector(static_cast<float>(y * v.Z - z * v.Y), static_cast<float>(z * v.X - x * v.Z),
                   static_cast<float>(x * v.Y - y * v.X));
}

std::optional<TGLVector> TGLVector::GetNormalTo() const {
  const double x = X, y = Y, z = Z;
  // The result dotted with self gives x*(-(y+z)/x) + y + z = 0; for (2, 1, 1) it returns (-1, 1,
  // 1), and -2 + 1 + 1 = 0.
  if (!IsZeroValue(x)) return TGLVector(static_cast<float>(-(y + z) / x), 1.0f, 1.0f);
  if (!IsZeroValue(y)) return TGLVector(1.0f, static_cast<float>(-(z + x) / y), 1.0f);
  if (!IsZeroValue(z)) return TGLVector(1.0f, 1.0f, static_cast<float>(-(x + y) / z));
  return std::nullopt;
}

float TGLVector::Length() const {
  const double x = X, y = Y, z = Z;
  return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

void TGLVector::Normalize() {
  const float len = Length();
  // A length that counts as zero leaves the vector unchanged instead of dividing by it.
  if (IsZeroValue(len)) return;
  X /= len;
  Y /= len;
  Z /= len;
}

float TGLVector::DotProduct(const TGLVector& v) const {
  return static_cast<float>(static_cast<double>(X) * v.X + static_cast<double>(Y) * v.Y +
                            static_cast<double>(Z) * v.Z);
}

bool TGLVector::IsZero() const { return IsZeroValue(X) && IsZeroValue(Y) && IsZeroValue(Z); }

void TGLVector::MultByConst(float alpha) {
  X *= alpha;
  Y *= alpha;
  Z *= alpha;
}

void TGLVector::Add(const TGLVector& v) {
  X += v.X;
  Y += v.Y;
  Z += v.Z;
}

void TGLVector::Subtract(const TGLVector& v) {
  X -= v.X;
  Y -= v.Y;
  Z -= v.Z;
}

void TGL4DVector::ToArray(float* arr) const {
  arr[0] = X;
  arr[1] = Y;
  arr[2] = Z;
  arr[3] = W;
}

TGL4DVector MakeGL4DVector(float x, float y, float z) { return TGL4DVector(x, y, z, 1.0f); }

TCoords GLVectorToCoords(const TGLVector& v) { return MakeCoords(v.X, v.Y, v.Z); }

TGLVector CoordsToGLVector(const TCoords& c) {
  return TGLVector(static_cast<float>(c.X), static_cast<float>(c.Y), static_cast<float>(c.Z));
}

}  // namespace zt
