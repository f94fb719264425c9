// The widget that hosts a chart on the screen: it owns the chart's geometry and style, keeps the
// geometry's client size equal to its own, paints through PaintChart with the owner's hooks and
// passes the mouse, wheel, key and resize events on as signals.  The geometry's Repaint repaints
// the widget at once (animations repaint step by step).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <string>

#include "app/chart/chartexport.h"
#include "app/chart/chartpainter.h"

namespace zt {

class TChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TChartWidget(QWidget* parent = nullptr);
  ~TChartWidget() override;

  TChartGeometry& Geometry() { return geometry_; }
  const TChartGeometry& Geometry() const { return geometry_; }
  TChartStyle& Style() { return style_; }
  const TChartStyle& Style() const { return style_; }
  TChartHooks& Hooks() { return hooks_; }
  // The layout of the last paint (ticks and labels of the axes).
  const TChartLayout& LastLayout() const { return layout_; }

  // The one paint path: the screen passes forExport = false, the outputs true.
  void PaintTo(QPainter& painter, bool forExport, double scale = 1);

  // Lays the chart out at its current size as a paint would (the BeforeDraw hook included) without
  // drawing the series: placing the chart by the room its labels take needs only this, and a
  // curve of many points or a map would otherwise be drawn for nothing at every measurement.
  const TChartLayout& MeasureLayout();

  // Outputs at the chart's current size.
  QImage RenderImage(int k = 1);
  QByteArray RenderSvg();
  void SaveImage(const QString& fileName, int k = 1);
  void SaveSvg(const QString& fileName);
  void CopyToClipboard();

 signals:
  void MouseDown(QMouseEvent* event);
  void MouseMove(QMouseEvent* event);
  void MouseUp(QMouseEvent* event);
  void DoubleClick(QMouseEvent* event);
  void Wheel(QWheelEvent* event);
  void KeyDown(QKeyEvent* event);
  void Resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TChartExportPaint ExportPaint();
  void PaintWith(QPainter& painter, bool forExport, double scale, TChartHooks hooks);

  TChartGeometry geometry_;
  TChartStyle style_;
  TChartHooks hooks_;
  TChartLayout layout_;
  bool painting_ = false;
  std::string lastError_;
};

}  // namespace zt
