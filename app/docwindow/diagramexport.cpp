#include "app/docwindow/diagramexport.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "app/chart/chartexport.h"
#include "app/docwindow/frchild.h"
#include "core/bigbuffer.h"
#include "core/errors.h"

namespace zt {

namespace {

TDiagramImageAllocator& Allocator() {
  static TDiagramImageAllocator allocator;
  return allocator;
}

// A large bitmap gets memory of its own, asked for in huge pages before it is first touched: the
// page faults of a fresh 94 MB picture (49 times an 800 x 600 chart) cost more than painting it.
QImage LargeImage(QSize size) {
  constexpr size_t kHuge = size_t{2} << 20;
  const qsizetype bpl = static_cast<qsizetype>(size.width()) * 4;  // RGB32: 4 bytes, rows aligned
  const size_t bytes = static_cast<size_t>(bpl) * static_cast<size_t>(size.height());
  if (bytes < 2 * kHuge) return QImage(size, QImage::Format_RGB32);
  void* memory = std::aligned_alloc(kHuge, (bytes + kHuge - 1) / kHuge * kHuge);
  if (!memory) return QImage();
  AdviseHugePages(memory, bytes);
  QImage image(static_cast<uchar*>(memory), size.width(), size.height(), bpl, QImage::Format_RGB32,
               [](void* p) { std::free(p); }, memory);
  if (image.isNull()) std::free(memory);
  return image;
}

QImage Allocate(QSize size) {
  if (const TDiagramImageAllocator& a = Allocator()) return a(size);
  return LargeImage(size);
}

[[noreturn]] void NoMemoryFor(qint64 width, qint64 height) {
  throw Exception("Not enough memory for a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels");
}

// Drops the active level's highlight for as long as it lives; the highlight comes back however the
// export ends.
class TActiveLevelHidden {
 public:
  explicit TActiveLevelHidden(TfrChild& window) : window_(window) {
    if (TDocument* d = window_.Document()) ser_ = d->ActiveSer;
    if (ser_) window_.UnSetActiveSer(ser_);
  }
  ~TActiveLevelHidden() {
    try {
      if (ser_ && window_.Document() && window_.Document()->ActiveSer == ser_) window_.SetActiveSer(ser_);
      window_.MoChart()->update();
    } catch (...) {
    }
  }
  TActiveLevelHidden(const TActiveLevelHidden&) = delete;
  TActiveLevelHidden& operator=(const TActiveLevelHidden&) = delete;

 private:
  TfrChild& window_;
  TMoSeries* ser_ = nullptr;
};

}  // namespace

TDiagramImageAllocator SetDiagramImageAllocator(TDiagramImageAllocator allocator) {
  TDiagramImageAllocator old = std::move(Allocator());
  Allocator() = std::move(allocator);
  return old;
}

QSize DiagramSize(const TfrChild& window) {
  const TChartGeometry& g = window.MoChart()->Geometry();
  // The geometry follows the widget on every paint and resize; the widget's own size counts when
  // the window has not been laid out yet.
  const int w = g.ClientWidth > 0 ? g.ClientWidth : window.MoChart()->width();
  const int h = g.ClientHeight > 0 ? g.ClientHeight : window.MoChart()->height();
  return QSize(std::max(w, 1), std::max(h, 1));
}

QImage DiagramImage(TfrChild& window, int k, bool forExport) {
  k = std::max(k, 1);
  const QSize size = DiagramSize(window);
  const qint64 w = static_cast<qint64>(size.width()) * k, h = static_cast<qint64>(size.height()) * k;
  // QImage addresses its bytes with int: larger pictures cannot exist at all.
  if (w > std::numeric_limits<int>::max() / 4 || h > std::numeric_limits<int>::max() / 4 ||
      w * h * 4 > std::numeric_limits<int>::max())
    NoMemoryFor(w, h);
  QImage image;
  try {
    image = Allocate(QSize(static_cast<int>(w), static_cast<int>(h)));
  } catch (const std::bad_alloc&) {
    NoMemoryFor(w, h);
  }
  if (image.isNull() || image.width() != w || image.height() != h) NoMemoryFor(w, h);
  image.fill(Qt::white);
  window.renderDiagram(image, k, forExport);
  return image;
}

QByteArray DiagramSvg(TfrChild& window) {
  const QSize size = DiagramSize(window);
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(96);  // chart pixels are 1/96 inch, as on the screen
    window.renderDiagram(generator, 1, true);
  }
  // The generator states the size in millimetres, which readers turn back into pixels at their own
  // resolution; plain pixels keep the picture at the chart's size everywhere.
  const int open = bytes.indexOf("<svg");
  const int close = open < 0 ? -1 : bytes.indexOf('>', open);
  if (open >= 0 && close > open) {
    static const QRegularExpression width(R"re(\bwidth="[^"]*")re"), height(R"re(\bheight="[^"]*")re");
    QString tag = QString::fromLatin1(bytes.mid(open, close - open));
    tag.replace(width, QStringLiteral("width=\"%1\"").arg(size.width()));
    tag.replace(height, QStringLiteral("height=\"%1\"").arg(size.height()));
    bytes.replace(open, close - open, tag.toLatin1());
  }
  return bytes;
}

void ExportDiagram(TfrChild& window, const TSaveAsChoice& choice) {
  if (choice.Kind != TSaveAsKind::Svg && choice.Kind != TSaveAsKind::Bitmap) return;
  if (choice.FileName.isEmpty()) throw EInOutError("Cannot create file \"\"");
  const TActiveLevelHidden hidden(window);
  if (choice.Kind == TSaveAsKind::Svg) {
    WriteFileSafely(choice.FileName, DiagramSvg(window));
  } else {
    // Encoded straight into the file: a 70 MB bitmap is never also held as 70 MB of bytes.
    const QImage image = DiagramImage(window, choice.Scale);
    WriteImageSafely(choice.FileName, image, choice.Format.isEmpty() ? "BMP" : choice.Format.constData());
  }
}

QString ExportDiagram(TfrChild& window, const QString& chosenName, int saveAsRow) {
  const TSaveAsChoice choice = SaveAsChoiceOf(chosenName, saveAsRow);
  if (choice.Kind != TSaveAsKind::Svg && choice.Kind != TSaveAsKind::Bitmap) return {};
  ExportDiagram(window, choice);
  return choice.FileName;
}

void CopyDiagramToClipboard(TfrChild& window) {
  auto mime = std::make_unique<QMimeData>();
  const QImage image = DiagramImage(window, 1);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  mime->setImageData(image);
  mime->setData(QStringLiteral("image/png"), png);
  mime->setData(QStringLiteral("image/svg+xml"), DiagramSvg(window));
  QGuiApplication::clipboard()->setMimeData(mime.release());
}

}  // namespace zt
