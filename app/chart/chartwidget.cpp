#include "app/chart/chartwidget.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <exception>

#include "core/messages.h"

namespace zt {

TChartWidget::TChartWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  geometry_.SetClientSize(width(), height());
  geometry_.Visible = false;
  geometry_.OnRepaint = [this] {
    if (isVisible() && !painting_) repaint();
  };
}

TChartWidget::~TChartWidget() { geometry_.OnRepaint = nullptr; }

void TChartWidget::PaintTo(QPainter& painter, bool forExport, double scale) {
  PaintWith(painter, forExport, scale, hooks_);
}

const TChartLayout& TChartWidget::MeasureLayout() {
  // The layout reads only the geometry and the style; the picture is thrown away, so one pixel
  // of it is enough.
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&scratch);
  painter.setRenderHint(QPainter::Antialiasing, true);
  TChartHooks hooks;
  hooks.BeforeDraw = hooks_.BeforeDraw;
  PaintWith(painter, true, 1, hooks);
  return layout_;
}

void TChartWidget::PaintWith(QPainter& painter, bool forExport, double scale, TChartHooks hooks) {
  // The hooks may ask for a repaint while the chart paints; that one is dropped.
  const bool wasPainting = painting_;
  painting_ = true;
  struct TReset {
    bool& flag;
    bool value;
    ~TReset() { flag = value; }
  } reset{painting_, wasPainting};
  geometry_.SetClientSize(width(), height());
  // `hooks` is a copy: a hook may replace the chart's hooks while it runs.
  layout_ = PaintChart(painter, geometry_, style_, hooks, forExport, scale);
}

void TChartWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  try {
    PaintTo(painter, false, 1);
    lastError_.clear();
  } catch (const std::exception& e) {
    // No exception may pass through the event loop, and no box may open inside a paint: the
    // error is shown once, after the paint, and not again while the same error repeats.
    const std::string message = e.what();
    if (message != lastError_) {
      lastError_ = message;
      QTimer::singleShot(0, this, [message] { ShowErrorMessage(message); });
    }
  }
}

TChartExportPaint TChartWidget::ExportPaint() {
  return [this](QPainter& painter, double scale) { PaintTo(painter, true, scale); };
}

QImage TChartWidget::RenderImage(int k) { return RenderChartImage(size(), k, ExportPaint()); }
QByteArray TChartWidget::RenderSvg() { return RenderChartSvg(size(), ExportPaint()); }
void TChartWidget::SaveImage(const QString& fileName, int k) { SaveChartImage(fileName, size(), k, ExportPaint()); }
void TChartWidget::SaveSvg(const QString& fileName) { SaveChartSvg(fileName, size(), ExportPaint()); }
void TChartWidget::CopyToClipboard() { CopyChartToClipboard(size(), ExportPaint()); }

void TChartWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  geometry_.SetClientSize(width(), height());
  emit Resized();
}

void TChartWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  geometry_.Visible = true;
}

void TChartWidget::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  geometry_.Visible = false;
}

void TChartWidget::mousePressEvent(QMouseEvent* event) { emit MouseDown(event); }
void TChartWidget::mouseMoveEvent(QMouseEvent* event) { emit MouseMove(event); }
void TChartWidget::mouseReleaseEvent(QMouseEvent* event) { emit MouseUp(event); }
void TChartWidget::mouseDoubleClickEvent(QMouseEvent* event) { emit DoubleClick(event); }
void TChartWidget::wheelEvent(QWheelEvent* event) { emit Wheel(event); }
void TChartWidget::keyPressEvent(QKeyEvent* event) {
  emit KeyDown(event);
  if (!event->isAccepted()) QWidget::keyPressEvent(event);
}

}  // namespace zt
