// Pictures of a chart: a bitmap k times larger than the chart (the same vector drawing painted
// through painter.scale(k, k) with anti-aliasing, not enlarged pixels), an SVG document in place
// of the old metafile, and the clipboard with both a PNG and an SVG.  Every output paints through
// one function with the export flag set.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace zt {

// Paints the chart for export: (painter, scale k).  The painter is already scaled by k.
using TChartExportPaint = std::function<void(QPainter& painter, double scale)>;

// A picture of `size` chart pixels painted k times larger (k >= 1) on a white ground.  Raises
// zt::Exception("Out of memory") when the bitmap cannot be allocated.
QImage RenderChartImage(QSize size, int k, const TChartExportPaint& paint);
// The SVG document of a picture of `size` chart pixels (width, height and view box in pixels).
QByteArray RenderChartSvg(QSize size, const TChartExportPaint& paint, const QString& title = QString());

// Writes the bytes through the program's one file writer (core/atomicfile.h): the target is
// replaced only when all of them were written; otherwise raises EInOutError "Cannot create file
// \"name\": <the system's reason>" and the previous file stays as it was.
void WriteFileSafely(const QString& fileName, const QByteArray& bytes);
// The same for a picture in the given format (Qt's name, "BMP", "PNG", ...), encoded straight
// into the new file: a large bitmap is not first made whole in memory beside the image.  A
// picture that cannot be encoded gives the encoder's reason.
void WriteImageSafely(const QString& fileName, const QImage& image, const char* format);
// Writes a bitmap file: BMP for a ".bmp" name, PNG for any other.  Raises EInOutError with
// "Cannot create file \"name\": <reason>" when it cannot be written.
void SaveChartImage(const QString& fileName, QSize size, int k, const TChartExportPaint& paint);
void SaveChartSvg(const QString& fileName, QSize size, const TChartExportPaint& paint);
// The clipboard gets the picture as an image (PNG) and as "image/svg+xml".
void CopyChartToClipboard(QSize size, const TChartExportPaint& paint);

// `name` with `extension` (".svg") appended unless it already ends in it, in any letter case.
QString WithExtension(const QString& name, const QString& extension);

// The file-dialog rows of chart pictures: the metafile row of old is an SVG row.
inline const char* kPngFilesFilter = "Png files (*.png)";
inline const char* kBitmapFilesFilter = "Bmp files (*.bmp)";
inline const char* kSvgFilesFilter = "Svg files (*.svg)";
// The rows of a picture that is a bitmap only (the 3D panels): PNG first, then BMP.  The format
// written follows the name's extension.
inline QStringList BitmapPictureRows() {
  return {QString::fromLatin1(kPngFilesFilter), QString::fromLatin1(kBitmapFilesFilter)};
}

}  // namespace zt
