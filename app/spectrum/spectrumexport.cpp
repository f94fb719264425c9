#include "app/spectrum/spectrumexport.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>

#include <exception>

#include "app/chart/chartexport.h"
#include "app/chart/chartwidget.h"
#include "core/errors.h"
#include "core/messages.h"
#include "document/spectrumviewport.h"

namespace zt {

namespace {

[[noreturn]] void CannotCreate(const QString& fileName) {
  throw EInOutError("Cannot create file \"" + fileName.toStdString() + "\"");
}

// Runs an export and shows its failure in the error box.
template <class F>
bool Reported(F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

QString AskFileName(QWidget* parent, const QString& caption, const QString& filter, int* filterIndex) {
  QFileDialog dialog(parent, caption, QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.selectFile(QString());  // an empty name each time
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  if (filterIndex) *filterIndex = std::max<int>(0, dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
  return dialog.selectedFiles().first();
}

}  // namespace

QString SpectrumPictureFileName(const QString& chosen, SpectrumPictureKind kind) {
  return WithExtension(chosen, kind == SpectrumPictureKind::Svg ? ".svg" : ".bmp");
}

QString SpectrumTextFileName(const QString& chosen) { return WithExtension(chosen, ".txt"); }

void SaveSpectrumText(const QString& fileName, const std::vector<std::string>& lines) {
  QByteArray bytes;
  for (const std::string& line : lines) {
    for (char c : line) bytes.append(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    bytes.append("\r\n");
  }
  WriteFileSafely(fileName, bytes);
}

void SaveSpectrumPicture(const QString& fileName, SpectrumPictureKind kind, QSize size, const TChartExportPaint& paint) {
  QByteArray bytes;
  if (kind == SpectrumPictureKind::Svg) {
    bytes = RenderChartSvg(size, paint);
  } else {
    QImage image = RenderChartImage(size, 1, paint);
    if (image.isNull()) {
      image = QImage(1, 1, QImage::Format_RGB32);
      image.fill(Qt::white);
    }
    image = image.convertToFormat(QImage::Format_RGB32);  // opaque
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) CannotCreate(fileName);
  }
  WriteFileSafely(fileName, bytes);
}

void CopySpectrumPicture(QSize size, const TChartExportPaint& paint, bool bitmapOnly) {
  auto* mime = new QMimeData;
  const QImage image = RenderChartImage(size, 1, paint);
  if (!image.isNull()) mime->setImageData(image);
  if (!bitmapOnly) mime->setData("image/svg+xml", RenderChartSvg(size, paint));
  QGuiApplication::clipboard()->setMimeData(mime);
}

// ---- SpectrumExports ----------------------------------------------------------------------------

TChartExportPaint SpectrumExports::Paint() {
  return [this](QPainter& painter, double scale) { chart_.PaintTo(painter, true, scale); };
}

QSize SpectrumExports::ChartSize() const { return chart_.size(); }

std::vector<std::string> SpectrumExports::PeaksLines() const { return viewport_.Model().PeaksLines(); }

std::vector<std::string> SpectrumExports::ShapesLines() const {
  return viewport_.Model().ShapesLines(viewport_.AxisMinimum(), viewport_.AxisMaximum());
}

void SpectrumExports::CopyToClipboard() {
  if (!viewport_.Host().HasDocument()) return;
  Reported([&] { CopySpectrumPicture(ChartSize(), Paint(), viewport_.Host().IsHaveRatatedMarks()); });
}

bool SpectrumExports::ExportImageTo(const QString& chosen, SpectrumPictureKind kind) {
  const QString name = SpectrumPictureFileName(chosen, kind);
  return Reported([&] { SaveSpectrumPicture(name, kind, ChartSize(), Paint()); });
}

bool SpectrumExports::ExportPeaksTo(const QString& chosen) {
  const QString name = SpectrumTextFileName(chosen);
  return Reported([&] { SaveSpectrumText(name, PeaksLines()); });
}

bool SpectrumExports::ExportShapesTo(const QString& chosen) {
  const QString name = SpectrumTextFileName(chosen);
  return Reported([&] { SaveSpectrumText(name, ShapesLines()); });
}

void SpectrumExports::ExportImage(QWidget* parent) {
  int filter = 0;
  const QString name = AskFileName(parent, "Export image", kSpectrumPictureFilter, &filter);
  if (!name.isEmpty()) ExportImageTo(name, filter == 1 ? SpectrumPictureKind::Svg : SpectrumPictureKind::Bitmap);
}

void SpectrumExports::ExportPeaks(QWidget* parent) {
  const QString name = AskFileName(parent, "Save calculated peaks", kSpectrumTextFilter, nullptr);
  if (!name.isEmpty()) ExportPeaksTo(name);
}

void SpectrumExports::ExportShapes(QWidget* parent) {
  const QString name = AskFileName(parent, "Save calculated shape", kSpectrumTextFilter, nullptr);
  if (!name.isEmpty()) ExportShapesTo(name);
}

}  // namespace zt
