#include "app/chart/chartexport.h"

#include <QBuffer>
#include <QClipboard>
#include <QImageWriter>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include "core/atomicfile.h"
#include "core/errors.h"

namespace zt {
namespace {

[[noreturn]] void CannotCreate(const QString& fileName, const std::string& reason) {
  throw EInOutError("Cannot create file \"" + fileName.toStdString() + "\": " + reason);
}

}  // namespace

QImage RenderChartImage(QSize size, int k, const TChartExportPaint& paint) {
  if (k < 1) k = 1;
  if (size.width() <= 0 || size.height() <= 0) return QImage();
  const qint64 w = static_cast<qint64>(size.width()) * k, h = static_cast<qint64>(size.height()) * k;
  if (w > 32767 || h > 32767 || w * h > (qint64(1) << 28)) throw Exception("Out of memory");
  QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw Exception("Out of memory");
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.scale(k, k);
  if (paint) paint(painter, k);
  painter.end();
  return image;
}

QByteArray RenderChartSvg(QSize size, const TChartExportPaint& paint, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  const QSize s(std::max(size.width(), 1), std::max(size.height(), 1));
  generator.setSize(s);
  generator.setViewBox(QRect(QPoint(0, 0), s));
  generator.setResolution(96);  // chart pixels are 1/96 inch
  if (!title.isEmpty()) generator.setTitle(title);
  QPainter painter(&generator);
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (paint && size.width() > 0 && size.height() > 0) paint(painter, 1);
  painter.end();
  // The generator gives the size in millimetres, which readers turn back into pixels at their own
  // resolution (90 or 96 per inch); plain pixel units keep the picture at the chart's size.
  const int open = bytes.indexOf("<svg");
  const int close = open < 0 ? -1 : bytes.indexOf('>', open);
  if (open >= 0 && close > open) {
    QByteArray tag = bytes.mid(open, close - open);
    static const QRegularExpression width(R"re(width="[^"]*")re"), height(R"re(height="[^"]*")re");
    QString t = QString::fromLatin1(tag);
    t.replace(width, QString("width=\"%1\"").arg(s.width()));
    t.replace(height, QString("height=\"%1\"").arg(s.height()));
    bytes.replace(open, close - open, t.toLatin1());
  }
  return bytes;
}

void WriteFileSafely(const QString& fileName, const QByteArray& bytes) {
  try {
    AtomicWriteFile(fileName.toStdString(), {TByteSpan{bytes.constData(), static_cast<size_t>(bytes.size())}});
  } catch (const EFileWriteFailed& e) {
    CannotCreate(fileName, e.Reason());
  }
}

void WriteImageSafely(const QString& fileName, const QImage& image, const char* format) {
  // Encoded in memory first: Qt's encoders leak their buffers when the device fails under them
  // (a full disk), and the encoded file is small beside the picture already held.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) CannotCreate(fileName, writer.errorString().toStdString());
  WriteFileSafely(fileName, bytes);
}

void SaveChartImage(const QString& fileName, QSize size, int k, const TChartExportPaint& paint) {
  QImage image = RenderChartImage(size, k, paint);
  if (image.isNull()) {
    image = QImage(1, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  // Bitmaps have no alpha channel worth keeping; the ground is white anyway.  A name without the
  // bitmap extension is written as PNG.
  const bool bmp = fileName.endsWith(".bmp", Qt::CaseInsensitive);
  if (bmp) image = image.convertToFormat(QImage::Format_RGB32);
  WriteImageSafely(fileName, image, bmp ? "BMP" : "PNG");
}

void SaveChartSvg(const QString& fileName, QSize size, const TChartExportPaint& paint) {
  WriteFileSafely(fileName, RenderChartSvg(size, paint));
}

void CopyChartToClipboard(QSize size, const TChartExportPaint& paint) {
  auto* mime = new QMimeData;
  const QImage image = RenderChartImage(size, 1, paint);
  if (!image.isNull()) mime->setImageData(image);
  mime->setData("image/svg+xml", RenderChartSvg(size, paint));
  QGuiApplication::clipboard()->setMimeData(mime);
}

QString WithExtension(const QString& name, const QString& extension) {
  if (name.endsWith(extension, Qt::CaseInsensitive)) return name;
  return name + extension;
}

}  // namespace zt
