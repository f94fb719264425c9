// Every writer of reports, structure exports and pictures, where the file cannot be written whole:
// under a file-size limit (SIGXFSZ ignored, as the program does; what `ulimit -f` or a quota
// gives) and on a full disk (/dev/full).  Each must tell the user the file and the system's
// reason, never succeed, and under the limit leave the old file as it was with nothing beside it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "app/bridge/dialogservice.h"
#include "app/chart/chartexport.h"
#include "app/docwindow/densitypoints.h"
#include "app/docwindow/reportwindowparts.h"
#include "app/docwindow/structurewindow.h"
#include "app/spectrum/spectrumexport.h"

namespace {

using namespace zt;

constexpr rlim_t kLimit = 4096;

// A picture that no encoder packs below the limit: cells of scattered colours.
void Noise(QPainter& p, double) {
  uint32_t x = 12345;
  for (int row = 0; row < 100; ++row)
    for (int col = 0; col < 150; ++col) {
      x = x * 1664525u + 1013904223u;
      p.fillRect(col * 2, row * 2, 2, 2, QColor::fromRgb(x >> 8));
    }
}
const QSize kPicture(300, 200);

// What the user is told when `f` raises ("" when it does not).
std::string Thrown(const std::function<void()>& f) {
  try {
    f();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

// What the boxes shown while `f` runs say ("" when it succeeds without one).
std::string Boxed(const std::function<bool()>& f) {
  ScriptedDialogService script;
  const bool ok = f();
  const QStringList texts = script.MessageTexts();
  if (ok && texts.isEmpty()) return {};
  return texts.isEmpty() ? std::string("failed without a message") : texts.join(QStringLiteral(" | ")).toStdString();
}

struct TFileWriterCase {
  const char* name;
  std::function<std::string(const QString& path)> write;  // writes well over the limit
};

std::vector<TFileWriterCase> Writers() {
  const std::string text(20000, 'r');
  return {
      {"report", [text](const QString& p) { return Boxed([&] { return WriteReportFile(nullptr, p, text); }); }},
      {"structure export", [text](const QString& p) { return Boxed([&] { return WriteExportFile(nullptr, p, text); }); }},
      {"chart picture (PNG)", [](const QString& p) { return Thrown([&] { SaveChartImage(p, kPicture, 1, Noise); }); }},
      {"chart SVG", [](const QString& p) { return Thrown([&] { SaveChartSvg(p, kPicture, Noise); }); }},
      {"diagram bitmap (BMP, encoded into the file)",
       [](const QString& p) {
         QImage image(kPicture, QImage::Format_RGB32);
         QPainter painter(&image);
         Noise(painter, 1);
         painter.end();
         return Thrown([&] { WriteImageSafely(p, image, "BMP"); });
       }},
      {"diagram SVG bytes", [text](const QString& p) { return Thrown([&] { WriteFileSafely(p, QByteArray::fromStdString(text)); }); }},
      {"spectrum text",
       [](const QString& p) {
         return Thrown([&] { SaveSpectrumText(p, std::vector<std::string>(1000, "  1.2345  0.6789  0.0123")); });
       }},
      {"spectrum PNG", [](const QString& p) { return Thrown([&] { SaveSpectrumPicture(p, SpectrumPictureKind::Png, kPicture, Noise); }); }},
      {"spectrum BMP",
       [](const QString& p) { return Thrown([&] { SaveSpectrumPicture(p, SpectrumPictureKind::Bitmap, kPicture, Noise); }); }},
      {"spectrum SVG", [](const QString& p) { return Thrown([&] { SaveSpectrumPicture(p, SpectrumPictureKind::Svg, kPicture, Noise); }); }},
  };
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `f` limited to kLimit bytes per file; SIGXFSZ is ignored meanwhile.
std::string UnderLimit(const std::function<std::string()>& f) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = kLimit;
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string said = f();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  return said;
}

bool IsCharacterDevice(const char* path) {
  struct stat st{};
  return stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

TEST(WriteFailures, UnderAFileSizeLimitTheSystemsReasonIsNamedAndTheOldFileStays) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray old("the file as it was\n");
  for (const TFileWriterCase& w : Writers()) {
    SCOPED_TRACE(w.name);
    const QString target = dir.filePath(QStringLiteral("target"));
    // Without the limit the writer writes more than the limit lets through.
    QFile::remove(target);
    ASSERT_EQ(w.write(target), "");
    ASSERT_GT(QFileInfo(target).size(), static_cast<qint64>(kLimit));
    {
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(old);
    }
    const std::string said = UnderLimit([&] { return w.write(target); });
    EXPECT_NE(said.find(target.toStdString()), std::string::npos) << said;
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"target"});
  }
}

// A device is written into, never replaced by a file of the same name.
TEST(WriteFailures, OnAFullDiskTheSystemsReasonIsNamed) {
  if (!IsCharacterDevice("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const TFileWriterCase& w : Writers()) {
    SCOPED_TRACE(w.name);
    const std::string said = w.write(QStringLiteral("/dev/full"));
    EXPECT_NE(said.find("/dev/full"), std::string::npos) << said;
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    ASSERT_TRUE(IsCharacterDevice("/dev/full"));
  }
}

// The profile of the density window is written as a side effect; when it cannot be, the status
// line says why.
TEST(WriteFailures, TheProfileStatusNamesTheReason) {
  EXPECT_EQ(ProfileFileStatus(QString(), QStringLiteral("/x/OneDdata.txt"), QStringLiteral("File too large")).toStdString(),
            "The profile could not be written to /x/OneDdata.txt: File too large");
  EXPECT_EQ(ProfileFileStatus(QStringLiteral("/x/OneDdata.txt"), QStringLiteral("/x/OneDdata.txt")).toStdString(),
            "Profile written to /x/OneDdata.txt");
}
