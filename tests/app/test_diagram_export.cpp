// Pictures of the MO diagram of a document window (divinylbenzene, offscreen): the save-as rows
// write SVG and bitmaps at 1 to 7 times the chart's size, the highlight of the active level is
// left out of files and given back afterwards, the clipboard gets PNG and SVG with the highlight,
// and failed writes and pictures too large to allocate leave no file and report an error.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

#include "app/docwindow/diagramexport.h"
#include "chart_test_util.h"
#include "core/errors.h"
#include "dvb_window_test_util.h"
#include "present/documentoptions.h"
#include "present/options.h"

using namespace zt;
using namespace zt_test;

namespace {

const QColor kOccupied(136, 233, 122);
const QColor kHighlighted(82, 140, 73);

QByteArray Bytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pixels of a colour on one row.
int CountOnRow(const QImage& img, int y, const QColor& c) {
  int n = 0;
  for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == c;
  return n;
}

// A window on divinylbenzene whose HOMO (MO 35) is the active level; bars 3 pixels thick, so that
// the rows beside the screen's black marker show the highlight.
struct TActiveHomo : TDvbWindow {
  bool Start() {
    if (!Load()) return false;
    Doc().Options()->MoOptions->Width = 3;
    Doc().ApplyOptions();
    w->SetScroll(Doc(), w->Viewport().AxisMinimum(), w->Viewport().AxisMaximum(), -12, 6, false, 1, false);
    Doc().ActiveSer = Bar(35);
    w->SetActiveSer(Bar(35));
    w->MoChart()->repaint();
    return true;
  }
};

struct TAllocatorReset {
  ~TAllocatorReset() { SetDiagramImageAllocator(nullptr); }
};

}  // namespace

TEST(DiagramExport, RowsWriteSvgAndScaledBitmaps) {
  TDvbWindow t;
  if (!t.Load()) GTEST_SKIP() << "fixture, importer or window missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QSize size = DiagramSize(*t.w);
  ASSERT_EQ(size, t.w->MoChart()->size());

  // Bitmaps: k times as wide and as high as the chart.
  const std::pair<int, int> scales[] = {{4, 1}, {5, 2}, {7, 4}, {9, 7}};
  for (auto [row, k] : scales) {
    const QString name = dir.filePath(QStringLiteral("k%1").arg(k));
    const QString written = ExportDiagram(*t.w, name, row);
    EXPECT_EQ(written, name + ".bmp");
    QImageReader reader(written);
    EXPECT_EQ(reader.format(), "bmp") << row;
    EXPECT_EQ(reader.size(), size * k) << row;
  }
  // The picture is the vector drawing painted k times larger: the HOMO bar is on its row, scaled.
  const QImage k4(dir.filePath("k4.bmp"));
  const QPoint homo = t.Mid(35);
  int greenRows = 0;
  for (int dy = 0; dy < 4; ++dy) greenRows += CountOnRow(k4, homo.y() * 4 + dy, kOccupied) > 100;
  EXPECT_GE(greenRows, 2);
  k4.save(OutputDir() + "/export_dvb_k4.png");

  // ".png" typed with the bitmap row selected: the PNG row, no doubled extension.
  const QString png = ExportDiagram(*t.w, dir.filePath("d.png"), 4);
  EXPECT_EQ(png, dir.filePath("d.png"));
  EXPECT_EQ(QImageReader(png).format(), "png");
  EXPECT_EQ(QImageReader(png).size(), size);
  EXPECT_FALSE(QFile::exists(dir.filePath("d.png.bmp")));

  // SVG at the chart's size with the marks as vectors; rendered back, the levels are on their rows.
  const QString svg = ExportDiagram(*t.w, dir.filePath("d"), 2);
  EXPECT_EQ(svg, dir.filePath("d.svg"));
  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.defaultSize(), size);
  EXPECT_FALSE(Bytes(svg).contains("<image"));
  QImage back(size, QImage::Format_RGB32);
  back.fill(Qt::white);
  {
    QPainter p(&back);
    renderer.render(&p);
  }
  back.save(OutputDir() + "/export_dvb_svg.png");
  for (int mo : {35, 36}) {
    const QPoint m = t.Mid(mo);
    int near = 0;
    for (int dy = -1; dy <= 1; ++dy) near += Ink(back, m.x(), m.y() + dy) > 0.1;
    EXPECT_GE(near, 1) << mo;
  }
  // Only the files asked for: no temporary file is left beside them.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 6);
  // Rows that are not pictures write nothing.
  EXPECT_TRUE(ExportDiagram(*t.w, dir.filePath("doc"), 1).isEmpty());
  EXPECT_TRUE(ExportDiagram(*t.w, dir.filePath("doc"), 10).isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 6);
}

// The 49x bitmap is painted into memory of its own and encoded straight into the file; the file
// is byte for byte what painting into a plain QImage and encoding it in memory gave, and its
// header states its own size and the picture's.
TEST(DiagramExport, LargeBitmapWrittenStraightIsTheSameFile) {
  TDvbWindow t;
  if (!t.Load()) GTEST_SKIP() << "fixture, importer or window missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray before;
  {
    TAllocatorReset reset;
    SetDiagramImageAllocator([](QSize s) { return QImage(s, QImage::Format_RGB32); });
    const QImage plain = DiagramImage(*t.w, 7);
    QBuffer buffer(&before);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(plain.save(&buffer, "BMP"));
  }
  const QString written = ExportDiagram(*t.w, dir.filePath("big"), 9);
  const QByteArray after = Bytes(written);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(after == before);
  ASSERT_GE(after.size(), 26);
  const auto u32 = [&after](int at) {
    quint32 v = 0;
    std::memcpy(&v, after.constData() + at, 4);
    return v;
  };
  EXPECT_EQ(u32(2), static_cast<quint32>(after.size()));
  const QSize size = DiagramSize(*t.w) * 7;
  EXPECT_EQ(static_cast<int>(u32(18)), size.width());
  EXPECT_EQ(static_cast<int>(u32(22)), size.height());
}

TEST(DiagramExport, FilesLeaveOutTheHighlightTheClipboardKeepsIt) {
  TActiveHomo t;
  if (!t.Start()) GTEST_SKIP() << "fixture, importer or window missing";
  const int y = t.Mid(35).y() + 1;  // below the marker's row
  ASSERT_GT(CountOnRow(t.Screen(), y, kHighlighted), 100);
  const TColor active = t.Bar(35)->Color();

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage file(ExportDiagram(*t.w, dir.filePath("e"), 3));
  file.save(OutputDir() + "/export_dvb_active.png");
  EXPECT_EQ(CountOnRow(file, y, kHighlighted), 0);
  EXPECT_GT(CountOnRow(file, y, kOccupied), 100);
  // The window has it back, drawn on screen again.
  EXPECT_EQ(t.Bar(35)->Color(), active);
  EXPECT_GT(CountOnRow(t.Screen(), y, kHighlighted), 100);

  CopyDiagramToClipboard(*t.w);
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasImage());
  EXPECT_TRUE(mime->hasFormat("image/png"));
  EXPECT_TRUE(mime->hasFormat("image/svg+xml"));
  const QImage copied = qvariant_cast<QImage>(mime->imageData()).convertToFormat(QImage::Format_RGB32);
  EXPECT_GT(CountOnRow(copied, y, kHighlighted), 100);
  QImage fromPng;
  ASSERT_TRUE(fromPng.loadFromData(mime->data("image/png"), "PNG"));
  EXPECT_EQ(fromPng.size(), DiagramSize(*t.w));
  EXPECT_TRUE(QSvgRenderer(mime->data("image/svg+xml")).isValid());
  EXPECT_EQ(t.Bar(35)->Color(), active);
  // No interactive mark in the copy either: the black marker of the active level is screen-only.
  const int x0 = t.Bar(35)->GetFirstScreenPoint().X;
  EXPECT_NE(copied.pixelColor(x0 - 5, y - 1), QColor(Qt::black));
  EXPECT_EQ(t.Screen().pixelColor(x0 - 5, y - 1), QColor(Qt::black));
}

TEST(DiagramExport, FailedWriteReportsKeepsTheOldFileAndGivesTheHighlightBack) {
  TActiveHomo t;
  if (!t.Start()) GTEST_SKIP() << "fixture, importer or window missing";
  const TColor active = t.Bar(35)->Color();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  // A folder that cannot exist (its parent is a file).
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  try {
    ExportDiagram(*t.w, dir.filePath("plain/e"), 3);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos);
  }
  EXPECT_EQ(t.Bar(35)->Color(), active);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plain"});

  // A file that is there is replaced only by a complete picture: in a folder that takes no new
  // file it stays byte for byte.
  const QString old = dir.filePath("ro/old.bmp");
  ASSERT_TRUE(QDir(dir.path()).mkdir("ro"));
  {
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old bytes");
  }
  if (geteuid() != 0) {
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_THROW(ExportDiagram(*t.w, old, 3), EInOutError);
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(Bytes(old), QByteArray("old bytes"));
    EXPECT_EQ(QDir(dir.filePath("ro")).entryList(QDir::Files | QDir::Hidden), QStringList{"old.bmp"});
    EXPECT_EQ(t.Bar(35)->Color(), active);
  }
  // A write cut short (the file size limit stands for a full disk): the old file stays as it was
  // and no temporary file is left.
  {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool thrown = false;
    try {
      ExportDiagram(*t.w, old, 3);
    } catch (const EInOutError&) {
      thrown = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(Bytes(old), QByteArray("old bytes"));
    EXPECT_EQ(QDir(dir.filePath("ro")).entryList(QDir::Files | QDir::Hidden), QStringList{"old.bmp"});
    EXPECT_EQ(t.Bar(35)->Color(), active);
  }
  // Writable: the old file is replaced by the picture.
  ExportDiagram(*t.w, old, 3);
  EXPECT_EQ(QImageReader(old).size(), DiagramSize(*t.w));
}

TEST(DiagramExport, BitmapThatCannotBeAllocatedNamesItsSize) {
  TActiveHomo t;
  if (!t.Start()) GTEST_SKIP() << "fixture, importer or window missing";
  const TColor active = t.Bar(35)->Color();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TAllocatorReset reset;
  SetDiagramImageAllocator([](QSize) { return QImage(); });
  const QSize big = DiagramSize(*t.w) * 7;
  try {
    ExportDiagram(*t.w, dir.filePath("huge"), 9);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Not enough memory for a picture of " + std::to_string(big.width()) + " x " +
                                         std::to_string(big.height()) + " pixels");
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_EQ(t.Bar(35)->Color(), active);
  // A bitmap Qt could not address at all is refused before any allocation.
  SetDiagramImageAllocator(nullptr);
  EXPECT_THROW(DiagramImage(*t.w, 100000), Exception);
}
