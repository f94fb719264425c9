// The program under Xvfb and openbox: what a user types while an output loads.  The keys pressed
// during the load are dropped, as a modal window drops them (they must not act on the document
// that has just been loaded), and the keyboard is the program's again once the load ends.
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <string>

#include "mainwindow_test_util.h"
#include "process_test_util.h"

using namespace zt;
using namespace zt::mwtest;
using namespace zt::proctest;

namespace {

// The water output with a long run of lines the reader passes over after its first line: read
// like the original, but slowly enough for keys to be pressed while it loads.
std::string WriteLongOutput(const std::string& path) {
  std::ifstream in(Fixture("gamess/water_mp2.out"));
  std::ofstream out(path, std::ios::trunc);
  std::string line;
  if (!std::getline(in, line)) return {};
  out << line << '\n';
  const std::string filler(2, '.');
  for (int i = 0; i < 6000000; ++i) out << ' ' << filler << '\n';
  out << in.rdbuf();
  return out.good() ? path : std::string();
}

}  // namespace

TEST(ProcessLoad, KeysPressedDuringALoadAreDroppedAndTheKeyboardWorksAfterIt) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveWindowManager()) GTEST_SKIP() << "needs openbox and xprop";
  if (!HaveFixture("gamess/water_mp2.out")) GTEST_SKIP() << "fixtures absent";
  const std::string path = WriteLongOutput(OutputDir() + "/process_long_water.out");
  ASSERT_FALSE(path.empty());
  WindowManagerRun wm;
  ASSERT_TRUE(wm.Ok());
  ProgramRun run({});
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty()) << run.Output().toStdString();

  ASSERT_TRUE(OpenThroughTheFileDialog(main, QString::fromStdString(path)));
  ASSERT_FALSE(WaitForWindow("^Progress$").isEmpty()) << "the load shows its progress window";
  // During the load: close the document (Ctrl+F4), delete (Delete) and end the program (Alt+F4,
  // the window manager's close of the main window, which has the keyboard).
  Focus(main);
  Keys({"ctrl+F4", "Delete", "alt+F4"});
  ASSERT_FALSE(Windows("^Progress$").isEmpty()) << "the load ended before the keys were pressed";
  Shot("process_input_during_load.png");
  ASSERT_TRUE(WaitForNoWindow("^Progress$"));

  // After the load: the program runs, and its keyboard opens the summary of the loaded document
  // (a document Ctrl+F4 had closed would have none).
  EXPECT_EQ(run.process.state(), QProcess::Running) << run.Output().toStdString();
  ASSERT_EQ(run.process.state(), QProcess::Running);
  Keys({"ctrl+shift+p"});
  const QString summary = WaitForWindow("^Calculations summary");
  Shot("process_input_after_load.png");
  ASSERT_FALSE(summary.isEmpty()) << "the keyboard does not reach the loaded document";
  Keys({"Escape"});
  ASSERT_TRUE(WaitForNoWindow("^Calculations summary"));

  // The placement rules never asked to activate the progress window, which takes no keyboard:
  // what the program printed, read whole once it has ended.
  run.process.kill();
  ASSERT_TRUE(run.process.waitForFinished(kDeadlineMs));
  const QString output = run.Output();
  EXPECT_FALSE(output.contains("WindowDoesNotAcceptFocus")) << output.toStdString();
  std::filesystem::remove(path);
}

// The hint of a missing companion file, on a plain X server without a compositor: it stands
// beside the question, level with the field, and covers none of its controls; its rounded corners
// show what is behind them, not black.
TEST(ProcessLoad, MissingFileHintStandsBesideTheQuestionWithoutBlackCorners) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveWindowManager()) GTEST_SKIP() << "needs openbox and xprop";
  const std::string dir = OutputDir() + "/process_hint";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/w.out";  // no companions beside it
  std::filesystem::copy_file(std::string(ZT_TEST_DATA_DIR) + "/import/spartan/water_rhf.out", path,
                             std::filesystem::copy_options::overwrite_existing);
  WindowManagerRun wm;
  ASSERT_TRUE(wm.Ok());
  ProgramRun run({});
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty()) << run.Output().toStdString();
  ASSERT_TRUE(OpenThroughTheFileDialog(main, QString::fromStdString(path)));
  const QString question = WaitForWindow("^Would you like");
  ASSERT_FALSE(question.isEmpty());
  const QRect asked = SettledGeometry(question);
  // OK has the keyboard; both companions are missing.
  ASSERT_TRUE(FocusAndWait(question));
  Keys({"Return"});

  // The hint's fill colour on the screen.
  const QRgb fill = qRgb(0xFF, 0xFF, 0xE1);
  QImage shot;
  QRect hint;
  ASSERT_TRUE(WaitUntil([&] {
    shot = QImage(Shot("process_missing_file_hint.png"));
    hint = QRect();
    for (int y = 0; y < shot.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      if (shot.format() != QImage::Format_RGB32 && shot.format() != QImage::Format_ARGB32) return false;
      for (int x = 0; x < shot.width(); ++x)
        if ((line[x] & 0xFFFFFF) == (fill & 0xFFFFFF)) hint |= QRect(x, y, 1, 1);
    }
    return hint.width() > 20 && hint.height() > 20;
  })) << "no hint on the screen";
  SCOPED_TRACE("hint " + std::to_string(hint.x()) + "," + std::to_string(hint.y()) + " " +
               std::to_string(hint.width()) + "x" + std::to_string(hint.height()) + "; question " +
               std::to_string(asked.x()) + "," + std::to_string(asked.y()) + " " + std::to_string(asked.width()) +
               "x" + std::to_string(asked.height()));
  // Beside the question, over none of it, level with its upper half (the voutput field).
  EXPECT_FALSE(hint.intersects(asked));
  EXPECT_TRUE(hint.left() > asked.right() || hint.right() < asked.left());
  EXPECT_LT(hint.top(), asked.center().y());
  EXPECT_GT(hint.bottom(), asked.top());
  // Just outside the fill's corners lie the window's corners, outside the rounded body: what is
  // behind the hint shows there.
  for (const QPoint& corner : {hint.topLeft() + QPoint(-1, -1), hint.topRight() + QPoint(1, -1),
                               hint.bottomLeft() + QPoint(-1, 1), hint.bottomRight() + QPoint(1, 1)}) {
    ASSERT_TRUE(shot.rect().contains(corner));
    EXPECT_NE(shot.pixel(corner) & 0xFFFFFF, 0u) << "black at " << corner.x() << "," << corner.y();
  }
  std::filesystem::remove_all(dir);
}
