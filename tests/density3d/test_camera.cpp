#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "density3d/camera.h"

namespace zt {
namespace {

void ExpectVec(const TGLVector& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.X, x, tol);
  EXPECT_NEAR(v.Y, y, tol);
  EXPECT_NEAR(v.Z, z, tol);
}

TEST(Mat4, ProductsAreColumnMajorAndApplyRightToLeft) {
  // T(1,2,3) x Rot(90, z): rotate first, then translate.
  const TMat4 tr = Mat4Mul(Mat4Translate(1, 2, 3), Mat4Rotate(90, 0, 0, 1));
  ExpectVec(Mat4TransformPoint(tr, TGLVector(1, 0, 0)), 1, 3, 3);
  // Rot(90, z) x T(1,2,3): translate first.
  const TMat4 rt = Mat4Mul(Mat4Rotate(90, 0, 0, 1), Mat4Translate(1, 2, 3));
  ExpectVec(Mat4TransformPoint(rt, TGLVector(1, 0, 0)), -2, 2, 3);
  // the translation sits in elements 12..14
  const TMat4 t = Mat4Translate(4, 5, 6);
  EXPECT_EQ(t[12], 4);
  EXPECT_EQ(t[13], 5);
  EXPECT_EQ(t[14], 6);
  // rotation about x by 90 degrees takes y to z; a zero axis gives the identity
  ExpectVec(Mat4TransformPoint(Mat4Rotate(90, 1, 0, 0), TGLVector(0, 1, 0)), 0, 0, 1);
  EXPECT_EQ(Mat4Rotate(30, 0, 0, 0), Mat4Identity());
}

TEST(Mat4, LookAtAndProjectionMatchTheClassicFormulas) {
  const TMat4 m = Mat4LookAt(TGLVector(0, 0, 80), TGLVector(0, 1, 0), TGLVector(0, 1, 0));
  ExpectVec(Mat4TransformPoint(m, TGLVector(0, 0, 80)), 0, 0, 0, 1e-4f);
  const TGLVector c = Mat4TransformPoint(m, TGLVector(0, 1, 0));
  EXPECT_NEAR(c.X, 0, 1e-5);
  EXPECT_NEAR(c.Y, 0, 1e-4);
  EXPECT_NEAR(c.Z, -std::sqrt(80.0 * 80 + 1), 1e-3);
  // a point on the view axis projects to the window centre; the near plane to depth 0
  TGLVector w;
  const TMat4 p = Mat4Perspective(30, 2, 20, 150);
  ASSERT_TRUE(ProjectPoint(Mat4Identity(), p, 200, 100, TGLVector(0, 0, -20), w));
  ExpectVec(w, 100, 50, 0, 1e-3f);
  ASSERT_TRUE(ProjectPoint(Mat4Identity(), p, 200, 100, TGLVector(0, 0, -150), w));
  EXPECT_NEAR(w.Z, 1, 1e-5);
  // the top edge of the view at distance d is d tan(15 deg)
  const double top = 50 * std::tan(15 * M_PI / 180);
  ASSERT_TRUE(ProjectPoint(Mat4Identity(), p, 200, 100, TGLVector(0, float(top), -50), w));
  EXPECT_NEAR(w.Y, 100, 1e-2);
}

TEST(SceneCamera, StartsAsTheSceneIsCreated) {
  TSceneCamera c;
  EXPECT_EQ(c.ZoomFactor(), 30);
  EXPECT_EQ(c.FSpeedRot, 50);
  ExpectVec(c.FPointofCamera, 0, 0, 80);
  ExpectVec(c.FPointofView, 0, 1, 0);
  ExpectVec(c.FPointofRotation, 0, 0, 0);
  ExpectVec(c.FPointofOrgin, 0, 0, 0);
  EXPECT_FALSE(c.EnableRotion);
}

TEST(SceneCamera, ZoomIsClampedTo1To180) {
  struct Case {
    double start, factor, expect;
  } cases[] = {{100, 0.5, 180}, {179, 0.5, 180}, {30, 100, 1}, {30, 1.02, 30 / 1.02},
               {30, 1 / 1.02, 30 * 1.02}, {30, 1.02 * 2, 30 / 2.04}, {30, 1 / (1.02 * 2), 30 * 2.04}};
  for (const auto& k : cases) {
    TSceneCamera c;
    c.SetZoomFactor(k.start);
    c.Zoom(k.factor);
    EXPECT_NEAR(c.ZoomFactor(), k.expect, 1e-4) << k.start << " / " << k.factor;
  }
  TSceneCamera c;
  c.Zoom(0);  // infinite angle: the widest one
  EXPECT_EQ(c.ZoomFactor(), 180);
  c.SetZoomFactor(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(c.ZoomFactor(), 180);
  EXPECT_NEAR(c.DrawnZoom(), 179.9, 1e-9);  // an angle of 180 is drawn as 179.9
}

TEST(SceneCamera, AZeroHeightClientUsesHeightOne) {
  TSceneCamera c;
  c.SetSize(300, 0);
  EXPECT_EQ(c.Aspect(), 300);
  for (float v : c.ProjectionMatrix()) EXPECT_TRUE(std::isfinite(v));
}

TEST(SceneCamera, RotateMoveNeedsADragAndANonOriginPoint) {
  TSceneCamera c;
  c.SetSize(400, 300);
  const TMat4 before = c.CameraMatrix;
  EXPECT_FALSE(c.RotateMove(10, 10));  // no RotateStart
  c.RotateStart(50, 50);
  EXPECT_FALSE(c.RotateMove(0, 0));  // the window point (0, 0)
  EXPECT_EQ(c.CameraMatrix, before);
  EXPECT_TRUE(c.RotateMove(50, 50));  // 0 pixels: true, turns by zero
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(c.CameraMatrix[i], before[i], 1e-6) << i;
  c.RotateStop();
  EXPECT_FALSE(c.RotateMove(60, 60));
}

TEST(SceneCamera, ADragTurnsAboutTheRotationPointAndKeepsTheEye) {
  TSceneCamera c;
  c.SetSize(400, 300);
  c.FPointofRotation = TGLVector(1, 2, 3);
  const TGLVector rEye = Mat4TransformPoint(c.CameraMatrix, c.FPointofRotation);
  c.RotateStart(200, 150);
  ASSERT_TRUE(c.RotateMove(230, 140));
  EXPECT_NE(c.CameraMatrix, Mat4LookAt(TGLVector(0, 0, 80), TGLVector(0, 1, 0), TGLVector(0, 1, 0)));
  // the rotation point stays where the viewer saw it, and the eye stays at the eye
  const TGLVector r2 = Mat4TransformPoint(c.CameraMatrix, c.FPointofRotation);
  ExpectVec(r2, rEye.X, rEye.Y, rEye.Z, 1e-3f);
  ExpectVec(Mat4TransformPoint(c.CameraMatrix, c.FPointofCamera), 0, 0, 0, 1e-3f);
  // the rotation part stays orthonormal
  const TGLVector x = c.GetXVectors(), y = c.GetYVectors();
  EXPECT_NEAR(x.Length(), 1, 1e-5);
  EXPECT_NEAR(y.Length(), 1, 1e-5);
  EXPECT_NEAR(x.DotProduct(y), 0, 1e-5);
}

TEST(SceneCamera, TheAngleOfADragFollowsTheArcsinRule) {
  TSceneCamera c;
  c.SetSize(400, 300);
  // one model unit along the screen's x axis spans s pixels at the rotation point
  const TGLVector p0 = c.OGLPanelPos(TGLVector(0, 0, 0)), p1 = c.OGLPanelPos(c.GetXVectors());
  const double s = std::hypot(p1.X - p0.X, p1.Y - p0.Y);
  const double d = 80;
  EXPECT_NEAR(c.DragAngle(10), 50 * std::asin(10 / s / 2 / d), 1e-6);
  EXPECT_NEAR(c.DragAngle(-10), -c.DragAngle(10), 1e-9);
  // beyond the arcsin's domain the argument is clamped
  EXPECT_NEAR(c.DragAngle(1e9), 50 * M_PI / 2, 1e-6);
}

TEST(SceneCamera, ADragAtTheWidestAngleLeavesTheCameraFinite) {
  TSceneCamera c;
  c.SetSize(400, 300);
  c.SetZoomFactor(180);
  c.RotateStart(10, 10);
  EXPECT_TRUE(c.RotateMove(390, 290));
  EXPECT_TRUE(c.RotateMove(1, 1));
  for (float v : c.CameraMatrix) ASSERT_TRUE(std::isfinite(v));
  for (float v : {c.FPointofCamera.X, c.FPointofCamera.Y, c.FPointofCamera.Z}) ASSERT_TRUE(std::isfinite(v));
  // a rotation point at the eye gives d = 0: the clamped arcsin keeps the matrix finite
  c.FPointofRotation = c.FPointofCamera;
  EXPECT_TRUE(c.RotateMove(200, 100));
  for (float v : c.CameraMatrix) ASSERT_TRUE(std::isfinite(v));
  // a NaN angle is ignored
  const TMat4 keep = c.CameraMatrix;
  c.TurnAbout(TGLVector(0, 1, 0), std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(c.CameraMatrix, keep);
}

TEST(SceneCamera, PositionCameraResetsTheOrigin) {
  TSceneCamera c;
  c.FPointofOrgin = TGLVector(1, 1, 1);
  c.PositionCamera(TGLVector(0, 0, 50), TGLVector(0, 0, 0), TGLVector(0, 1, 0), TGLVector(0, 0, 1));
  ExpectVec(c.FPointofOrgin, 0, 0, 0);
  ExpectVec(c.FPointofCamera, 0, 0, 50);
  ExpectVec(c.FPointofRotation, 0, 0, 1);
  ExpectVec(c.GetZVectors(), 0, 0, 1);
  ExpectVec(c.GetXVectors(), 1, 0, 0);
}

}  // namespace
}  // namespace zt
