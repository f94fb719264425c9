// Small single-precision vectors of the 3D scene's geometry (the form the graphics library
// takes for positions, normals and colours) and their conversions to and from TCoords.
#pragma once

#include <optional>

#include "core/records.h"
#include "numerics/vector3d.h"

namespace zt {

// |a - b| < 1e-5: what the scene's geometry counts as equal (and, against 0, as zero).
bool GLSameValue(double a, double b);

class TGLVector {
 public:
  TGLVector() = default;
  TGLVector(float x, float y, float z) : X(x), Y(y), Z(z) {}

  float X = 0, Y = 0, Z = 0;

  // self x v
  TGLVector CrossProduct(const TGLVector& v) const;
  // A vector perpendicular to self: (-(Y+Z)/X, 1, 1) when X is not zero, else
  // (1, -(Z+X)/Y, 1) when Y is not, else (1, 1, -(X+Y)/Z) when Z is not; nothing for the zero
  // vector.  "Zero" is GLSameValue(., 0), so a component of 1e-6 counts as zero.
  std::optional<TGLVector> GetNormalTo() const;
  float Length() const;
  // Divides by the length unless the length counts as zero.
  void Normalize();
  float DotProduct(const TGLVector& v) const;
  // All three components count as zero.
  bool IsZero() const;
  void MultByConst(float alpha);
  void Add(const TGLVector& v);
  void Subtract(const TGLVector& v);
};

class TGL4DVector {
 public:
  TGL4DVector() = default;
  TGL4DVector(float x, float y, float z, float w) : X(x), Y(y), Z(z), W(w) {}

  float X = 0, Y = 0, Z = 0, W = 0;

  // Writes X, Y, Z, W into the caller's four floats.
  void ToArray(float* arr) const;
  void ToArray(TSingle4& arr) const { ToArray(arr.data()); }
};

// (x, y, z, 1): a position in homogeneous form.
TGL4DVector MakeGL4DVector(float x, float y, float z);
TCoords GLVectorToCoords(const TGLVector& v);
TGLVector CoordsToGLVector(const TCoords& c);

}  // namespace zt
