// Checks on pictures of 3D views: where the drawing lies against the background.
#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace zt_test {

// OpenGL pictures need a display (xvfb-run -a); the offscreen platform has none.
inline bool HaveDisplay() { return QGuiApplication::platformName() != QStringLiteral("offscreen"); }

// The box of the pixels that differ clearly from the background at the top-left corner.
inline QRect DrawnBox(const QImage& img) {
  const QColor bg = img.pixelColor(2, 2);
  int left = img.width(), right = -1, top = img.height(), bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue()) > 40) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Pixels clearly red (the positive phase of a surface) or clearly blue (the negative one), within
// `within` (the whole picture when none is given).
inline int CountPhase(const QImage& img, bool plus, QRect within = QRect()) {
  within = within.isNull() ? img.rect() : within.intersected(img.rect());
  int n = 0;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (plus ? (c.red() - c.green() > 60 && c.red() - c.blue() > 60)
               : (c.blue() - c.red() > 60 && c.blue() - c.green() > 60))
        ++n;
    }
  return n;
}

// The drawing fills at least half of the picture along the side it is limited by, about in the
// middle, and nothing of it is cut off at the edges.
inline void ExpectFitted(const QImage& pic, const char* what) {
  SCOPED_TRACE(what);
  const QRect drawn = DrawnBox(pic);
  ASSERT_FALSE(drawn.isNull());
  const double across = std::max(double(drawn.width()) / pic.width(), double(drawn.height()) / pic.height());
  EXPECT_GE(across, 0.5) << drawn.width() << "x" << drawn.height() << " in " << pic.width() << "x" << pic.height();
  EXPECT_GT(drawn.left(), 2);
  EXPECT_GT(drawn.top(), 2);
  EXPECT_LT(drawn.right(), pic.width() - 3);
  EXPECT_LT(drawn.bottom(), pic.height() - 3);
  EXPECT_NEAR(drawn.center().x(), pic.width() / 2.0, pic.width() * 0.08);
  EXPECT_NEAR(drawn.center().y(), pic.height() / 2.0, pic.height() * 0.08);
}

}  // namespace zt_test
