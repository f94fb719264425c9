/*
 * Column-major 4x4 matrix arithmetic and the scene camera built on it. The free functions build
 * products, translations, axis-angle rotations, look-at and perspective matrices, and project a
 * model point through model-view, projection and viewport to window coordinates. TSceneCamera
 * keeps CameraMatrix and the eye, view and rotation points in step: PositionCamera sets them all,
 * and TurnAbout rotates the matrix about the rotation point while turning the stored points the
 * opposite way. A mouse drag is RotateStart, then RotateMove for each new position, which turns
 * pixel offsets into angles through DragAngle, then RotateStop.
 */
#include "density3d/camera.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Row r, column c lives at index c*4 + r; for example row 0, column 3 is m[12], which is why
// Mat4Translate writes the translation to 12..14.
inline float& At(TMat4& m, int r, int c) { return m[c * 4 + r]; }
inline float At(const TMat4& m, int r, int c) { return m[c * 4 + r]; }
}  // namespace

TMat4 Mat4Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

TMat4 Mat4Mul(const TMat4& a, const TMat4& b) {
  TMat4 r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      // Sums in double and rounds each element to float once.
      for (int k = 0; k < 4; ++k) s += double(At(a, row, k)) * At(b, k, c);
      At(r, row, c) = float(s);
    }
  return r;
}

TMat4 Mat4Translate(float x, float y, float z) {
  TMat4 m = Mat4Identity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

TMat4 Mat4Rotate(float angleDeg, float x, float y, float z) {
  const double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  // A zero, NaN or infinite axis length has no direction to normalise, so no rotation is made.
  if (!(len > 0) || !std::isfinite(len)) return Mat4Identity();
  const double ux = x / len, uy = y / len, uz = z / len;
  // Example: axis (0, 0, 1) at 90 degrees gives c = 0 and s = 1, so the point (1, 0, 0) maps to
  // (0, 1, 0).
  const double a = angleDeg * kPi / 180.0;
  const double c = std::cos(a), s = std::sin(a), t = 1 - c;
  TMat4 m = Mat4Identity();
  At(m, 0, 0) = float(ux * ux * t + c);
  At(m, 0, 1) = float(ux * uy * t - uz * s);
  At(m, 0, 2) = float(ux * uz * t + uy * s);
  At(m, 1, 0) = float(uy * ux * t + uz * s);
  At(m, 1, 1) = float(uy * uy * t + c);
  At(m, 1, 2) = float(uy * uz * t - ux * s);
  At(m, 2, 0) = float(uz * ux * t - uy * s);
  At(m, 2, 1) = float(uz * uy * t + ux * s);
  At(m, 2, 2) = float(uz * uz * t + c);
  return m;
}

TMat4 Mat4LookAt(const TGLVector& eye, const TGLVector& center, const TGLVector& up) {
  TGLVector f(center.X - eye.X, center.Y - eye.Y, center.Z - eye.Z);
  f.Normalize();
  TGLVector u = up;
  u.Normalize();
  TGLVector s = f.CrossProduct(u);
  s.Normalize();
  // Rebuilding up as s x f makes the three rows orthonormal even when the given up is not
  // perpendicular to the view direction.
  u = s.CrossProduct(f);
  TMat4 m = Mat4Identity();
  At(m, 0, 0) = s.X;
  At(m, 0, 1) = s.Y;
  At(m, 0, 2) = s.Z;
  At(m, 1, 0) = u.X;
  At(m, 1, 1) = u.Y;
  At(m, 1, 2) = u.Z;
  At(m, 2, 0) = -f.X;
  At(m, 2, 1) = -f.Y;
  At(m, 2, 2) = -f.Z;
  // The eye is moved to the origin first, and the rotation is applied after that.
  return Mat4Mul(m, Mat4Translate(-eye.X, -eye.Y, -eye.Z));
}

TMat4 Mat4Perspective(double fovyDeg, double aspect, double zNear, double zFar) {
  // Half the view angle in radians; 90 degrees gives f = 1, and 180 degrees gives an infinite
  // tangent.
  const double f = 1.0 / std::tan(fovyDeg * kPi / 360.0);
  TMat4 m{};
  At(m, 0, 0) = float(f / aspect);
  At(m, 1, 1) = float(f);
  // Maps eye depth -zNear to -1 and -zFar to +1 after the divide by w; row 3 makes w = -z of the
  // eye point.
  At(m, 2, 2) = float((zFar + zNear) / (zNear - zFar));
  At(m, 2, 3) = float(2 * zFar * zNear / (zNear - zFar));
  At(m, 3, 2) = -1;
  return m;
}

// The transpose is the inverse only when the upper 3x3 is orthonormal.
TMat4 Mat4InverseRotation(const TMat4& m) {
  TMat4 r = Mat4Identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) At(r, i, j) = At(m, j, i);
  return r;
}

TGLVector Mat4TransformPoint(const TMat4& m, const TGLVector& p) {
  double v[3];
  for (int r = 0; r < 3; ++r) v[r] = double(At(m, r, 0)) * p.X + double(At(m, r, 1)) * p.Y + double(At(m, r, 2)) * p.Z + At(m, r, 3);
  return TGLVector(float(v[0]), float(v[1]), float(v[2]));
}

bool ProjectPoint(const TMat4& modelView, const TMat4& projection, int width, int height, const TGLVector& p,
                  TGLVector& window) {
  double in[4] = {p.X, p.Y, p.Z, 1.0}, eye[4], clip[4];
  for (int r = 0; r < 4; ++r) {
    eye[r] = 0;
    for (int c = 0; c < 4; ++c) eye[r] += double(At(modelView, r, c)) * in[c];
  }
  for (int r = 0; r < 4; ++r) {
    clip[r] = 0;
    for (int c = 0; c < 4; ++c) clip[r] += double(At(projection, r, c)) * eye[c];
  }
  // A point in the eye's plane has w = 0 and has no window position.
  if (clip[3] == 0.0) return false;
  const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
  // Maps -1..1 to 0..width; for example nx = 0 with width 800 gives x = 400.
  window = TGLVector(float((nx * 0.5 + 0.5) * width), float((ny * 0.5 + 0.5) * height), float(nz * 0.5 + 0.5));
  return true;
}

// ---- TSceneCamera -----------------------------------------------------------------------------

TSceneCamera::TSceneCamera() {
  PositionCamera(TGLVector(0, 0, 80), TGLVector(0, 1, 0), TGLVector(0, 1, 0), TGLVector(0, 0, 0));
}

void TSceneCamera::SetZoomFactor(double value) {
  // NaN would pass through std::clamp unchanged, so it is rejected here.
  if (std::isnan(value)) return;
  FZoom = float(std::clamp(value, 1.0, 180.0));
}

// Example: Zoom(2) at 30 degrees stores 15.
void TSceneCamera::Zoom(double factor) { SetZoomFactor(double(FZoom) / factor); }

void TSceneCamera::SetSize(int width, int height) {
  FWidth = width;
  FHeight = height;
}

double TSceneCamera::Aspect() const { return double(FWidth) / double(FHeight > 0 ? FHeight : 1); }

double TSceneCamera::DrawnZoom() const { return std::min(double(FZoom), kMaxDrawnZoom); }

TMat4 TSceneCamera::ProjectionMatrix() const { return Mat4Perspective(DrawnZoom(), Aspect(), kSceneZNear, kSceneZFar); }

TMat4 TSceneCamera::ModelViewMatrix() const {
  // Objects get the origin translation first, then the camera transform.
  return Mat4Mul(CameraMatrix, Mat4Translate(FPointofOrgin.X, FPointofOrgin.Y, FPointofOrgin.Z));
}

void TSceneCamera::PositionCamera(const TGLVector& camera, const TGLVector& center, const TGLVector& up,
                                  const TGLVector& pointOfRotation) {
  CameraMatrix = Mat4LookAt(camera, center, up);
  FPointofCamera = camera;
  FPointofView = center;
  FPointofRotation = pointOfRotation;
  FPointofOrgin = TGLVector(0, 0, 0);
}

TGLVector TSceneCamera::GetXVectors() const {
  const TMat4 m = ModelViewMatrix();
  // m[0], m[4] and m[8] are row 0, columns 0..2.
  return TGLVector(m[0], m[4], m[8]);
}
TGLVector TSceneCamera::GetYVectors() const {
  const TMat4 m = ModelViewMatrix();
  return TGLVector(m[1], m[5], m[9]);
}
TGLVector TSceneCamera::GetZVectors() const {
  const TMat4 m = ModelViewMatrix();
  return TGLVector(m[2], m[6], m[10]);
}

TGLVector TSceneCamera::OGLPanelPos(const TGLVector& pos) const {
  TGLVector w;
  if (!ProjectPoint(ModelViewMatrix(), ProjectionMatrix(), FWidth, FHeight > 0 ? FHeight : 1, pos, w))
    return TGLVector(0, 0, 0);
  return w;
}

double TSceneCamera::DragAngle(double pixels) const {
  const TGLVector p0 = OGLPanelPos(TGLVector(0, 0, 0));
  const TGLVector p1 = OGLPanelPos(GetXVectors());
  const double dist = std::hypot(double(p1.X) - p0.X, double(p1.Y) - p0.Y);
  // dist is the window length in pixels of one model unit along screen x. Example: dist 20, a drag
  // of 10 pixels and d 80 give arg 0.003125 and an angle of about 0.156 rad at speed 50.
  const double u = 1.0 / dist;  // model length of one pixel
  TGLVector rc = FPointofCamera;
  rc.Subtract(FPointofRotation);
  const double d = rc.Length();
  double arg = u * pixels / 2.0 / d;
  if (std::isnan(arg)) return 0;  // 0 x infinity, or no distance at all
  arg = std::clamp(arg, -1.0, 1.0);
  const double a = double(FSpeedRot) * std::asin(arg);
  return std::isfinite(a) ? a : 0;
}

void TSceneCamera::TurnAbout(const TGLVector& axis, double angleRad) {
  if (!std::isfinite(angleRad) || axis.IsZero()) return;
  if (!std::isfinite(axis.X) || !std::isfinite(axis.Y) || !std::isfinite(axis.Z)) return;
  const float deg = float(angleRad * 180.0 / kPi);
  const TGLVector& R = FPointofRotation;
  const TMat4 rot = Mat4Rotate(deg, axis.X, axis.Y, axis.Z);
  // Composed on the right, so the rotation acts in model coordinates about R rather than about the
  // eye.
  TMat4 m = Mat4Mul(CameraMatrix, Mat4Translate(R.X, R.Y, R.Z));
  m = Mat4Mul(m, rot);
  m = Mat4Mul(m, Mat4Translate(-R.X, -R.Y, -R.Z));
  // If any element overflowed, the camera keeps its old matrix.
  for (float v : m)
    if (!std::isfinite(v)) return;
  CameraMatrix = m;
  // The eye and the view point turn the other way about R, so they stay where the matrix has
  // them.
  const TMat4 inv = Mat4InverseRotation(rot);
  auto turn = [&](TGLVector& p) {
    TGLVector d = p;
    d.Subtract(R);
    d = Mat4TransformPoint(inv, d);
    d.Add(R);
    p = d;
  };
  turn(FPointofCamera);
  turn(FPointofView);
}

void TSceneCamera::RotateStart(int x, int y) {
  xStart = x;
  yStart = y;
  EnableRotion = true;
}

bool TSceneCamera::RotateMove(int x, int y) {
  // A move reported at (0, 0) is ignored.
  if (!EnableRotion || (x == 0 && y == 0)) return false;
  const int dx = xStart - x, dy = yStart - y;
  // A horizontal drag turns about the screen's vertical axis; the second turn uses the x axis of
  // the matrix as already changed by the first.
  TurnAbout(GetYVectors(), DragAngle(dx));
  TurnAbout(GetXVectors(), DragAngle(dy));
  // Each move is measured from the last position, not from the drag's start.
  xStart = x;
  yStart = y;
  return true;
}

}  // namespace zt
