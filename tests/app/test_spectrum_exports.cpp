// The spectrum window's exports: text files (bytes, names, failures), picture files and the
// clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "app/bridge/dialogservice.h"
#include "app/spectrum/spectrumexport.h"
#include "core/messages.h"
#include "spectrum_chart_test_util.h"

using namespace zt;
using namespace zt_test;

namespace {

// Counts the error boxes shown while it is installed.
class TBoxes : public IMessageHook {
 public:
  TBoxes() { previous_ = SetMessageHook(this); }
  ~TBoxes() override { SetMessageHook(previous_); }
  void ShowMessageBox(const std::string& text, const std::string&, TMessageKind) override {
    ++count;
    last = text;
  }
  int count = 0;
  std::string last;

 private:
  IMessageHook* previous_ = nullptr;
};

QByteArray ReadAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A chart with two calculated spectra, the second hidden, in eV.
struct ExportFixture : ::testing::Test {
  TSpectrumChart chart;
  SpectrumExports exports{chart.view, chart.widget};
  QTemporaryDir dir;
  TCalculatedSpectr* second = nullptr;

  void SetUp() override {
    TMoUnit* u = chart.host.AddUnit();
    TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.25}, {4.5, 0.125}});
    second = TSpectrumTestHost::AddSpectrum(u, {{3.5, 0.5}});
    second->Visible = false;
    chart.host.SetUnit(euEV);
    chart.Show(2, 6);
  }
  QString Path(const QString& name) const { return dir.path() + "/" + name; }
};

}  // namespace

TEST_F(ExportFixture, PeaksFileBytes) {
  ASSERT_TRUE(exports.ExportPeaksTo(Path("peaks.dat")));
  EXPECT_FALSE(QFile::exists(Path("peaks.dat")));
  EXPECT_EQ(ReadAll(Path("peaks.dat.txt")),
            QByteArray("    Energy[eV]       Value\r\n"
                       "\r\n"
                       "    3.0000000000     0.2500000000 \r\n"
                       "    4.5000000000     0.1250000000 \r\n"
                       "\r\n"));
  ASSERT_TRUE(exports.ExportPeaksTo(Path("a.TXT")));
  EXPECT_TRUE(QFile::exists(Path("a.TXT")));
  EXPECT_FALSE(QFile::exists(Path("a.TXT.txt")));
  EXPECT_EQ(SpectrumTextFileName("x.Txt"), "x.Txt");
  EXPECT_EQ(SpectrumTextFileName("x"), "x.txt");
  EXPECT_EQ(SpectrumPictureFileName("p.BMP", SpectrumPictureKind::Bitmap), "p.BMP");
  EXPECT_EQ(SpectrumPictureFileName("p.bmp", SpectrumPictureKind::Svg), "p.bmp.svg");
  EXPECT_EQ(SpectrumPictureFileName("p.Svg", SpectrumPictureKind::Svg), "p.Svg");
}

// The shapes file holds the visible envelopes on the current visible range, 800 lines each.
TEST_F(ExportFixture, ShapesFileOnTheVisibleGrid) {
  chart.view.SetMinMaxAnim(0, 0, 2, 5.5, 1, false);
  ASSERT_TRUE(exports.ExportShapesTo(Path("shapes")));
  QByteArray bytes = ReadAll(Path("shapes.txt"));
  EXPECT_EQ(bytes.count("\r\n"), 801);
  EXPECT_EQ(bytes.count('\n'), 801);
  EXPECT_TRUE(bytes.startsWith("    Energy[eV]       Value\r\n    2.0000000000 "));
  second->Visible = true;
  chart.view.SetMinMaxAnim(2, 5.5, 3, 5, 1, false);
  ASSERT_TRUE(exports.ExportShapesTo(Path("shapes.txt")));
  bytes = ReadAll(Path("shapes.txt"));
  EXPECT_EQ(bytes.count("\r\n"), 1601);
  EXPECT_TRUE(bytes.startsWith("    Energy[eV]       Value\r\n    3.0000000000 "));
  const QList<QByteArray> lines = bytes.split('\n');
  EXPECT_TRUE(lines[800].startsWith("    4.9975000000 "));
  EXPECT_TRUE(lines[801].startsWith("    3.0000000000 "));
}

// A folder that cannot be written: the error box names the file, nothing partial is left and an
// older file keeps its content.
TEST_F(ExportFixture, FailedExportLeavesOlderFileIntact) {
  const QString folder = Path("locked");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString target = folder + "/peaks.txt";
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older content\r\n");
  }
  TBoxes boxes;
  if (geteuid() != 0) {
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(exports.ExportPeaksTo(folder + "/peaks"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  } else {
    // Permissions do not stop root: a file-size limit makes the write itself fail instead.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = exports.ExportPeaksTo(folder + "/peaks");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
  }
  EXPECT_EQ(boxes.count, 1);
  // The system's reason follows the name.
  EXPECT_EQ(boxes.last, "Cannot create file \"" + target.toStdString() + "\": " +
                            (geteuid() != 0 ? "Permission denied" : "File too large"));
  EXPECT_EQ(ReadAll(target), QByteArray("older content\r\n"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"peaks.txt"});
  // a folder that does not exist
  EXPECT_FALSE(exports.ExportImageTo(Path("missing/picture"), SpectrumPictureKind::Bitmap));
  EXPECT_EQ(boxes.last, "Cannot create file \"" + Path("missing/picture.bmp").toStdString() + "\": No such file or directory");
}

// Pictures: an opaque bitmap of the chart's size and an SVG of the same size.
TEST_F(ExportFixture, PictureFiles) {
  ASSERT_TRUE(exports.ExportImageTo(Path("chart"), SpectrumPictureKind::Bitmap));
  QImage bmp(Path("chart.bmp"), "BMP");
  ASSERT_FALSE(bmp.isNull());
  EXPECT_EQ(bmp.size(), QSize(800, 400));
  EXPECT_FALSE(bmp.hasAlphaChannel());
  ASSERT_TRUE(exports.ExportImageTo(Path("chart"), SpectrumPictureKind::Svg));
  QSvgRenderer svg(Path("chart.svg"));
  EXPECT_TRUE(svg.isValid());
  EXPECT_EQ(svg.defaultSize(), QSize(800, 400));
  ASSERT_TRUE(exports.ExportImageTo(Path("chart"), SpectrumPictureKind::Png));
  QImageReader png(Path("chart.png"));
  EXPECT_EQ(png.format(), "png");
  EXPECT_EQ(png.size(), QSize(800, 400));
}

// "Export image...": PNG is the first row; the typed extension picks the row and is not doubled.
TEST_F(ExportFixture, ExportDialogTakesTheTypeFromTheTypedName) {
  ScriptedDialogService script;
  script.PushSaveAnswer(Path("a"), 1);
  script.PushSaveAnswer(Path("b.svg"), 1);
  script.PushSaveAnswer(Path("c.png"), 2);
  script.PushSaveAnswer(Path("d"), 2);
  for (int i = 0; i < 4; ++i) exports.ExportImage(nullptr);
  const auto saves = script.CallsOf(ScriptedDialogService::Kind::Save);
  ASSERT_EQ(saves.size(), 4u);
  EXPECT_EQ(saves[0].File.Filters, (QStringList{"Png files (*.png)", "Bmp files (*.bmp)", "Svg files (*.svg)"}));
  EXPECT_EQ(saves[0].File.FilterIndex, 1);
  EXPECT_EQ(QImageReader(Path("a.png")).format(), "png");
  EXPECT_TRUE(QSvgRenderer(Path("b.svg")).isValid());
  EXPECT_FALSE(QFile::exists(Path("b.svg.png")));
  EXPECT_EQ(QImageReader(Path("c.png")).format(), "png");
  EXPECT_FALSE(QFile::exists(Path("c.png.bmp")));
  EXPECT_EQ(QImageReader(Path("d.bmp")).format(), "bmp");
  EXPECT_TRUE(script.MessageTexts().isEmpty());
  // The text exports go through the same dialog service.
  script.PushSaveAnswer(Path("peaks"), 1);
  exports.ExportPeaks(nullptr);
  EXPECT_TRUE(QFile::exists(Path("peaks.txt")));
}

// The clipboard gets PNG and SVG; with a rotated mark the PNG alone.
TEST_F(ExportFixture, Clipboard) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  exports.CopyToClipboard();
  const QMimeData* mime = clipboard->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasImage());
  EXPECT_TRUE(mime->hasFormat("image/svg+xml"));
  chart.host.rotatedMarks = true;
  exports.CopyToClipboard();
  mime = clipboard->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasImage());
  EXPECT_FALSE(mime->hasFormat("image/svg+xml"));
}
