#include "app/chart/chartexport.h"

#include <QBuffer>
#include <QClipboard>
#include <QSaveFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include "core/errors.h"

namespace zt {
namespace {

[[noreturn]] void CannotCreate(const QString& fileName) {
  throw EInOutError("Cannot create file \"" + fileName.toStdString() + "\"");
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
  // Unbuffered: a buffered device flushes inside commit() and does not notice there when the
  // system took only part of the bytes (a full disk, a size limit), so a cut file would replace
  // the old one as if all were well.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) CannotCreate(fileName);
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    CannotCreate(fileName);
  }
  if (!file.commit()) CannotCreate(fileName);
}

void WriteImageSafely(const QString& fileName, const QImage& image, const char* format) {
  // Unbuffered, as above: every write goes to the system at once, and a short one fails the
  // encoder's write and marks the file, so commit() refuses it.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) CannotCreate(fileName);
  if (!image.save(&file, format)) {
    file.cancelWriting();
    CannotCreate(fileName);
  }
  if (!file.commit()) CannotCreate(fileName);
}

void SaveChartImage(const QString& fileName, QSize size, int k, const TChartExportPaint& paint) {
  QImage image = RenderChartImage(size, k, paint);
  if (image.isNull()) {
    image = QImage(1, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  // Bitmaps have no alpha channel worth keeping; the ground is white anyway.
  const bool bmp = fileName.endsWith(".bmp", Qt::CaseInsensitive);
  if (bmp) image = image.convertToFormat(QImage::Format_RGB32);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, bmp ? "BMP" : nullptr)) {
    // a name without a known image extension is written as PNG
    bytes.clear();
    buffer.seek(0);
    if (!image.save(&buffer, "PNG")) CannotCreate(fileName);
  }
  WriteFileSafely(fileName, bytes);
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
