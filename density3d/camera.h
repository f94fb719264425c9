// The camera of the 3D scene as plain arithmetic: 4x4 matrices in the graphics library's
// column-major order (element [c*4 + r] is row r, column c), the look-at, perspective and
// projection formulas, and the mouse rotation and zoom of the scene.  Nothing here needs a
// graphics context, so the rotation and zoom rules are tested headless; the renderer loads the
// matrices it computes.
#pragma once

#include <array>

#include "chem/glgeometry.h"

namespace zt {

using TMat4 = std::array<float, 16>;  // column-major

TMat4 Mat4Identity();
// a x b (what multiplying the current matrix a by b gives).
TMat4 Mat4Mul(const TMat4& a, const TMat4& b);
TMat4 Mat4Translate(float x, float y, float z);
// Rotation by `angleDeg` degrees about the axis (x, y, z) (normalised here; a zero axis gives
// the identity), as the fixed-function rotate does.
TMat4 Mat4Rotate(float angleDeg, float x, float y, float z);
// The look-at matrix of eye, centre and up.
TMat4 Mat4LookAt(const TGLVector& eye, const TGLVector& center, const TGLVector& up);
// The perspective projection of a vertical view angle in degrees.
TMat4 Mat4Perspective(double fovyDeg, double aspect, double zNear, double zFar);
// Inverse of a rigid transform's rotation part (the transpose of the upper 3x3), translation 0.
TMat4 Mat4InverseRotation(const TMat4& m);
// m applied to the point (x, y, z, 1).
TGLVector Mat4TransformPoint(const TMat4& m, const TGLVector& p);

// The window position of a model point (x, y from the bottom-left corner, z the depth 0..1)
// under a model-view matrix, a projection and the viewport (0, 0, width, height), as the
// projection utility computes it; false when the point has w = 0.
bool ProjectPoint(const TMat4& modelView, const TMat4& projection, int width, int height, const TGLVector& p,
                  TGLVector& window);

// Near and far planes of the scene's perspective.
inline constexpr double kSceneZNear = 20.0;
inline constexpr double kSceneZFar = 150.0;
// The widest view angle the projection is drawn with: 180 degrees may be stored but would
// give an infinite tangent.
inline constexpr double kMaxDrawnZoom = 179.9;

// The camera of one scene: view angle, the four points and the model-view matrix, and the
// state of a mouse drag.
class TSceneCamera {
 public:
  // Eye (0, 0, 80), centre (0, 1, 0), up (0, 1, 0), rotation point (0, 0, 0), angle 30,
  // rotation speed 50.
  TSceneCamera();

  float FZoom = 30;       // degrees; ZoomFactor
  float FSpeedRot = 50;
  int FWidth = 1, FHeight = 1;  // client size, pixels
  TGLVector FPointofRotation;
  TGLVector FPointofView;
  TGLVector FPointofCamera;
  TGLVector FPointofOrgin;  // translation of the whole model
  TMat4 CameraMatrix = Mat4Identity();
  int xStart = 0, yStart = 0;
  bool EnableRotion = false;

  float ZoomFactor() const { return FZoom; }
  // Clamped to 1..180 degrees; a non-finite value is ignored.
  void SetZoomFactor(double value);
  // ZoomFactor / factor (a factor above 1 enlarges the picture).
  void Zoom(double factor);

  void SetSize(int width, int height);
  // Width / height, with height 1 for a client of no height.
  double Aspect() const;
  // The view angle the projection is drawn with: min(ZoomFactor, 179.9).
  double DrawnZoom() const;
  TMat4 ProjectionMatrix() const;
  // What the model-view holds while objects are drawn: CameraMatrix x T(origin).
  TMat4 ModelViewMatrix() const;

  // CameraMatrix := look-at(camera, center, up); stores camera, centre and rotation point and
  // sets the origin translation to zero.
  void PositionCamera(const TGLVector& camera, const TGLVector& center, const TGLVector& up,
                      const TGLVector& pointOfRotation);

  // Rows 0, 1 and 2 of the model-view (the screen's x, y and z axes in model coordinates).
  TGLVector GetXVectors() const;
  TGLVector GetYVectors() const;
  TGLVector GetZVectors() const;

  // Window position of a model point under the model-view, projection and viewport.
  TGLVector OGLPanelPos(const TGLVector& pos) const;

  // The turning angle (radians) of a drag of `pixels`: FSpeedRot x arcsin(u x p / 2 / d), the
  // arcsin argument clamped to [-1, 1]; 0 when it cannot be computed.
  double DragAngle(double pixels) const;
  // CameraMatrix := CameraMatrix x T(R) x Rot(axis, angle) x T(-R); the camera and view points
  // turn about R by the inverse rotation.  A non-finite angle or a zero axis changes nothing.
  void TurnAbout(const TGLVector& axis, double angleRad);

  void RotateStart(int x, int y);
  // False (nothing turned) without a drag or at the window point (0, 0); otherwise turns about
  // the screen's vertical axis by the angle of (last x - x) and about its horizontal axis by the
  // angle of (last y - y), remembers (x, y) and answers true.
  bool RotateMove(int x, int y);
  void RotateStop() { EnableRotion = false; }
};

}  // namespace zt
