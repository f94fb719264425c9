// Helpers of the 3D scene tests: an offscreen GL context, pictures written into the build
// tree, and pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <cstdlib>
#include <string>

#include "app/scene3d/glpanel.h"

namespace zt::test {

// Writes the picture as <build>/tests/app/pictures/scene3d/<name>.png so that it can be looked at.
inline void SavePicture(const QImage& image, const std::string& name) {
  const QString dir = QStringLiteral(ZT_TEST_OUTPUT_DIR) + QStringLiteral("/scene3d");
  QDir().mkpath(dir);
  image.save(dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

// A current compatibility-profile context on an offscreen surface.  Without a display (the
// offscreen platform) there is no GL: the test is skipped; with one it must work.
class GLContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_.setFormat(TGLPanel1::PanelFormat());
    if (!ctx_.create()) {
      if (std::getenv("DISPLAY")) FAIL() << "no OpenGL context on this display";
      GTEST_SKIP() << "no OpenGL here (run under xvfb-run -a)";
    }
    surface_.setFormat(ctx_.format());
    surface_.create();
    ASSERT_TRUE(ctx_.makeCurrent(&surface_));
  }
  void TearDown() override {
    if (QOpenGLContext::currentContext() == &ctx_) ctx_.doneCurrent();
  }

  QOpenGLContext ctx_;
  QOffscreenSurface surface_;
};

inline bool SameRgb(QRgb a, QRgb b, int tol = 2) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
         std::abs(qBlue(a) - qBlue(b)) <= tol;
}

// Pixels of the box around (cx, cy) whose colour is dark (all channels below `level`).
inline int DarkPixels(const QImage& img, int cx, int cy, int half, int level = 70) {
  int n = 0;
  for (int y = cy - half; y <= cy + half; ++y)
    for (int x = cx - half; x <= cx + half; ++x) {
      if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
      const QRgb p = img.pixel(x, y);
      if (qRed(p) < level && qGreen(p) < level && qBlue(p) < level) ++n;
    }
  return n;
}

}  // namespace zt::test
