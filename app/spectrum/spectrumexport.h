// What the spectrum window exports: the chart as a bitmap or SVG file or on the clipboard, and
// the calculated peaks and shapes as text files.
//
// Pictures are painted for export (no interactive overlays).  A bitmap file is opaque and of the
// chart's size; the clipboard gets a PNG and an SVG, or the PNG alone when the chart carries a
// rotated mark.  Text files are plain ASCII with CR LF line ends, written through a temporary
// file that replaces the target only when everything was written, so a failed export leaves no
// partial file and an older file intact.  Failures are shown in the standard error box naming
// the file.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "app/chart/chartexport.h"

class QWidget;

namespace zt {

class SpectrumViewport;
class TChartWidget;

enum class SpectrumPictureKind { Bitmap = 0, Svg = 1, Png = 2 };

// The rows of the picture export dialog: PNG first, then the bitmap and SVG rows; and the kind a
// 1-based row writes (rows outside give Png).
QStringList SpectrumPictureRows();
SpectrumPictureKind SpectrumPictureKindOfRow(int row);
inline constexpr const char* kSpectrumTextFilter = "Text file (*.txt)";

// The chosen name with ".png", ".bmp", ".svg" or ".txt" appended unless it already ends so (any
// case).
QString SpectrumPictureFileName(const QString& chosen, SpectrumPictureKind kind);
QString SpectrumTextFileName(const QString& chosen);

// Writes the lines, each ended by CR LF, as ASCII bytes (anything else becomes "?").  Raises
// EInOutError "Cannot create file \"name\": <reason>" when the file cannot be written; the target is then
// left as it was.
void SaveSpectrumText(const QString& fileName, const std::vector<std::string>& lines);
// Paints the picture (for export) into a PNG or bitmap of `size` (opaque, white ground) or an SVG
// document and writes it the same safe way.
void SaveSpectrumPicture(const QString& fileName, SpectrumPictureKind kind, QSize size, const TChartExportPaint& paint);
// PNG and SVG on the clipboard; the PNG alone when `bitmapOnly`.
void CopySpectrumPicture(QSize size, const TChartExportPaint& paint, bool bitmapOnly);

// The export commands of the spectrum window over its chart widget.  The "...To" forms take the
// file name the dialog returned, append the extension, write, and show the error box on failure
// (false then); the dialog forms ask for a name first ("save as", confirming an overwrite,
// starting with an empty name) and do nothing when the user cancels.
class SpectrumExports {
 public:
  SpectrumExports(SpectrumViewport& viewport, TChartWidget& chart) : viewport_(viewport), chart_(chart) {}

  void CopyToClipboard();
  bool ExportImageTo(const QString& chosen, SpectrumPictureKind kind);
  bool ExportPeaksTo(const QString& chosen);
  bool ExportShapesTo(const QString& chosen);

  void ExportImage(QWidget* parent);
  void ExportPeaks(QWidget* parent);
  void ExportShapes(QWidget* parent);

  // The lines of the two text exports, from the model on the current visible range.
  std::vector<std::string> PeaksLines() const;
  std::vector<std::string> ShapesLines() const;

 private:
  TChartExportPaint Paint();
  QSize ChartSize() const;

  SpectrumViewport& viewport_;
  TChartWidget& chart_;
};

}  // namespace zt
