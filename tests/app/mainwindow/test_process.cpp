// The program itself under Xvfb (run by xvfb-run -a -s "-screen 0 1600x1000x24"): a document as
// argument is shown, Alt+F4 ends the program with status 0; an output as argument gives the
// reader's box and no document; a missing path gives nothing; only the first argument counts.
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "document/document.h"
#include "import/moUnitRead.h"
#include "mainwindow_test_util.h"
#include "orbitals/calculation.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

#ifdef ZT_PROGRAM
const char* kProgram = ZT_PROGRAM;
#else
const char* kProgram = nullptr;
#endif

bool HaveTools(std::string& missing) {
  for (const char* t : {"xdotool", "import"})
    if (QStandardPaths::findExecutable(t).isEmpty()) missing += std::string(t) + " ";
  return missing.empty();
}

QString RunTool(const QString& tool, const QStringList& args, int timeoutMs = 10000) {
  QProcess p;
  p.start(tool, args);
  p.waitForFinished(timeoutMs);
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The X window id of the first visible window whose name matches, within the time given.
QString WaitForWindow(const QString& namePattern, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeoutMs) {
    const QString ids = RunTool("xdotool", {"search", "--onlyvisible", "--name", namePattern});
    if (!ids.isEmpty()) return ids.split('\n').first();
    QThread::msleep(200);
  }
  return {};
}

class ProgramRun {
 public:
  explicit ProgramRun(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(kProgram), args);
    process.waitForStarted(10000);
  }
  ~ProgramRun() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
  // Focuses the main window and types Alt+F4; the exit status (-1 when it did not end).
  int CloseWithAltF4(const QString& mainId) {
    RunTool("xdotool", {"windowfocus", "--sync", mainId});
    RunTool("xdotool", {"key", "alt+F4"});
    if (!process.waitForFinished(15000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }
  QProcess process;
};

// A document written by the document layer from a fixture.
std::string WriteDocument() {
  std::unique_ptr<TMoUnit> unit = TMoUnit::CreateEmpty();
  if (!ReadFile(*unit, Fixture("gaussian/dvb_sp.out"), nullptr, kFileTypeGaussian)) return {};
  TDocument doc;
  doc.AddCalculation(std::move(unit));
  doc.ApplyOptions();
  doc.ShowAll(false);
  const std::string path = OutputDir() + "/process_dvb_sp.orbs";
  doc.SaveToOrbsFile(path);
  return path;
}

#define REQUIRE_PROCESS_TOOLS()                                                          \
  do {                                                                                   \
    if (!kProgram) GTEST_SKIP() << "the program is not built";                           \
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs xvfb-run"; \
    std::string missing;                                                                 \
    if (!HaveTools(missing)) GTEST_SKIP() << "missing tools: " << missing;               \
  } while (0)

}  // namespace

TEST(Process, DocumentArgumentIsShownAndAltF4Ends) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  const std::string doc = WriteDocument();
  ASSERT_FALSE(doc.empty());
  ProgramRun run({QString::fromStdString(doc)});
  const QString main = WaitForWindow("^Zentoralis$", 20000);
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  QThread::msleep(1500);  // let the document window paint
  const QString shot = QString::fromStdString(OutputDir() + "/process_document.png");
  RunTool("import", {"-window", "root", shot}, 20000);
  QImage img(shot);
  ASSERT_FALSE(img.isNull());
  // A white diagram area about as large as a new document window: a third of the main window
  // wide (at least 125) and its height less min(half, 150), less the window's scroll bar, caption
  // and calculation headers.  The bounding box of pure white pixels between the toolbars and the
  // status bar is the chart's background.
  int left = img.width(), right = -1, top = img.height(), bottom = -1;
  for (int y = 60; y < img.height() - 60; ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == Qt::white) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  const int childW = std::max(img.width() / 3, 125), childH = img.height() - std::min(img.height() / 2, 150);
  EXPECT_GE(right - left + 1, childW - 60) << left << ".." << right;
  EXPECT_GE(bottom - top + 1, childH - 140) << top << ".." << bottom;
  // Level bars inside it.
  int coloured = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.saturation() > 100) ++coloured;
    }
  EXPECT_GT(coloured, 200);
  EXPECT_EQ(run.CloseWithAltF4(main), 0);  // no question: the document was not changed
}

TEST(Process, AnOutputAsArgumentGivesTheReadersBox) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  ProgramRun run({QString::fromStdString(Fixture("gaussian/dvb_sp.out"))});
  const QString box = WaitForWindow("^Error", 20000);
  ASSERT_FALSE(box.isEmpty());
  RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/process_cannot_read.png")}, 20000);
  RunTool("xdotool", {"windowfocus", "--sync", box});
  RunTool("xdotool", {"key", "Return"});
  const QString main = WaitForWindow("^Zentoralis$", 10000);
  ASSERT_FALSE(main.isEmpty());
  EXPECT_EQ(run.CloseWithAltF4(main), 0);
}

TEST(Process, MissingPathAndSecondArgumentAreIgnored) {
  REQUIRE_PROCESS_TOOLS();
  QStringList args = {"/nonexistent/zentoralis/file.orbs"};
  if (HaveFixture("gaussian/dvb_sp.out")) args << QString::fromStdString(Fixture("gaussian/dvb_sp.out"));
  ProgramRun run(args);
  const QString main = WaitForWindow("^Zentoralis$", 20000);
  ASSERT_FALSE(main.isEmpty());
  EXPECT_TRUE(WaitForWindow("^Error", 2000).isEmpty());
  EXPECT_EQ(run.CloseWithAltF4(main), 0);
}
