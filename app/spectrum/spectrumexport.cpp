/*
 * Carries out the spectrum exports. File names get their extension through WithExtension, text
 * lines are reduced to 7-bit bytes with CR LF endings, and pictures are rendered by the chart
 * export helpers, then written through WriteFileSafely or WriteImageSafely. SpectrumExports ties
 * these to a viewport and a chart widget: the dialog commands ask for a name through
 * AskSaveTarget, map the chosen filter row to a kind, and pass on to the "...To" methods. Those
 * wrap each write in Reported, which shows any std::exception with ShowErrorMessage and turns it
 * into false.
 */
#include "app/spectrum/spectrumexport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <exception>

#include "app/bridge/dialogservice.h"
#include "app/chart/chartexport.h"
#include "app/chart/chartwidget.h"
#include "core/errors.h"
#include "core/messages.h"
#include "document/spectrumviewport.h"

namespace zt {

namespace {

// Runs an export and shows its failure in the error box.
template <class F>
bool Reported(F&& f) {
  // Only std::exception and its subclasses are caught; anything else propagates.
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

// The save dialog of an export: the typed extension picks the row, else the row's extension is
// added (the dialogs' one rule); an empty name when cancelled.
QString AskFileName(QWidget* parent, const QString& caption, const QStringList& rows, int* row) {
  FileDialogRequest request;
  request.Caption = caption;
  request.Filters = rows;
  // Rows are 1-based, and the dialog opens on the first row.
  request.FilterIndex = 1;
  request.MustExist = false;
  request.OverwritePrompt = true;
  const FileDialogResult r = AskSaveTarget(parent, request);
  if (!r.Accepted || r.Files.isEmpty()) return QString();
  // The row is written only when a name was accepted; otherwise the caller's default stands.
  if (row) *row = r.FilterIndex;
  return r.Files.first();
}

}  // namespace

QStringList SpectrumPictureRows() {
  return {QStringLiteral("Png files (*.png)"), QStringLiteral("Bmp files (*.bmp)"), QStringLiteral("Svg files (*.svg)")};
}

SpectrumPictureKind SpectrumPictureKindOfRow(int row) {
  switch (row) {
    case 2: return SpectrumPictureKind::Bitmap;
    case 3: return SpectrumPictureKind::Svg;
    // Row 1, and any row outside 1..3, gives Png.
    default: return SpectrumPictureKind::Png;
  }
}

QString SpectrumPictureFileName(const QString& chosen, SpectrumPictureKind kind) {
  switch (kind) {
    case SpectrumPictureKind::Svg: return WithExtension(chosen, ".svg");
    case SpectrumPictureKind::Png: return WithExtension(chosen, ".png");
    case SpectrumPictureKind::Bitmap: break;
  }
  // The Bitmap case leaves the switch and lands here.
  return WithExtension(chosen, ".bmp");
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
  if (kind == SpectrumPictureKind::Svg) {
    WriteFileSafely(fileName, RenderChartSvg(size, paint));
    return;
  }
  QImage image = RenderChartImage(size, 1, paint);
  // A null rendering is replaced by a 1x1 white image, so a file is still written.
  if (image.isNull()) {
    image = QImage(1, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  // Dropping alpha makes transparent chart areas opaque in the PNG and BMP files.
  image = image.convertToFormat(QImage::Format_RGB32);  // opaque
  WriteImageSafely(fileName, image, kind == SpectrumPictureKind::Png ? "PNG" : "BMP");
}

void CopySpectrumPicture(QSize size, const TChartExportPaint& paint, bool bitmapOnly) {
  // Qt's clipboard takes ownership of the mime data passed to setMimeData.
  auto* mime = new QMimeData;
  const QImage image = RenderChartImage(size, 1, paint);
  // A null image is left out, so the clipboard may get the SVG alone.
  if (!image.isNull()) mime->setImageData(image);
  if (!bitmapOnly) mime->setData("image/svg+xml", RenderChartSvg(size, paint));
  QGuiApplication::clipboard()->setMimeData(mime);
}

// ---- SpectrumExports ----------------------------------------------------------------------------

TChartExportPaint SpectrumExports::Paint() {
  // The returned paint keeps this object's address and must not outlive it.
  return [this](QPainter& painter, double scale) { chart_.PaintTo(painter, true, scale); };
}

QSize SpectrumExports::ChartSize() const { return chart_.size(); }

std::vector<std::string> SpectrumExports::PeaksLines() const { return viewport_.Model().PeaksLines(); }

std::vector<std::string> SpectrumExports::ShapesLines() const {
  return viewport_.Model().ShapesLines(viewport_.AxisMinimum(), viewport_.AxisMaximum());
}

void SpectrumExports::CopyToClipboard() {
  // Without a document, nothing is copied and no error is shown.
  if (!viewport_.Host().HasDocument()) return;
  // When the host reports IsHaveRatatedMarks, the clipboard gets the PNG alone.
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
  // Stays 1 (PNG) unless the dialog returns a row.
  int row = 1;
  const QString name = AskFileName(parent, QStringLiteral("Export image"), SpectrumPictureRows(), &row);
  if (!name.isEmpty()) ExportImageTo(name, SpectrumPictureKindOfRow(row));
}

void SpectrumExports::ExportPeaks(QWidget* parent) {
  // With a single filter row, no row is asked for, and the name always gets ".txt".
  const QString name = AskFileName(parent, QStringLiteral("Save calculated peaks"), {QString::fromLatin1(kSpectrumTextFilter)}, nullptr);
  if (!name.isEmpty()) ExportPeaksTo(name);
}

void SpectrumExports::ExportShapes(QWidget* parent) {
  const QString name = AskFileName(parent, QStringLiteral("Save calculated shape"), {QString::fromLatin1(kSpectrumTextFilter)}, nullptr);
  if (!name.isEmpty()) ExportShapesTo(name);
}

}  // namespace zt
