// Helpers of the chart tests: offscreen canvases and pixel probes.
#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

#include <functional>
#include <memory>

#include "app/chart/chartcanvas.h"
#include "app/bridge/qtmap.h"
#include "present/colors.h"
#include "present/chartgeometry.h"

namespace zt_test {

// A white image of w x h pixels on which `draw` paints through a chart canvas (geometry of the
// same size, anti-aliasing as given).
inline QImage DrawOnCanvas(int w, int h, const std::function<void(zt::TChartCanvas&)>& draw, bool antialias = false) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::white);
  zt::TChartGeometry g;
  g.SetClientSize(w, h);
  QPainter painter(&img);
  zt::TChartCanvas canvas(painter, g, false);
  canvas.SetAntialias(antialias);
  draw(canvas);
  painter.end();
  return img;
}

inline QColor Px(const QImage& img, int x, int y) { return img.pixelColor(x, y); }
inline bool IsWhite(const QImage& img, int x, int y) { return img.pixelColor(x, y) == QColor(Qt::white); }
inline QColor Q(zt::TColor c) { return zt::ToQColor(c); }

// Darkness 0 (white) .. 1 (black) of a grey pixel.
inline double Ink(const QImage& img, int x, int y) { return 1.0 - img.pixelColor(x, y).lightnessF(); }

// Where the tests leave their pictures (in the build tree); created on first use.
inline QString OutputDir() {
#ifdef ZT_TEST_OUTPUT_DIR
  const QString dir = QStringLiteral(ZT_TEST_OUTPUT_DIR);
#else
  const QString dir = QDir::tempPath() + "/zt_chart_pictures";
#endif
  QDir().mkpath(dir);
  return dir;
}

}  // namespace zt_test
