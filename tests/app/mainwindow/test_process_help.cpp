// The help window, asked for as a user asks for it: the real program on a private screen of
// 1600x1000 and of 1280x800 under openbox, with an output that has excited states (the spectrum
// window docked at the right, staying on top), driven with the keyboard; the windows found with
// xdotool, their places read with xwininfo and xprop, the stacking from the window manager, and
// screenshots kept in the build tree.
// - F1 in the modal density window, and its Help menu (Alt+H), open the help window in front of
//   it, active and whole on the screen; it stays in front of the main window after the density
//   window closes, and F1 in the main window later brings it to the front, active.
// - F1 in the main window opens it in front of the docked spectrum window and the palettes,
//   active and whole; once the user turns back to the main window, the palettes are in front of
//   it again.
#include <QRect>
#include <QSize>
#include <QStandardPaths>

#include <algorithm>
#include <string>
#include <vector>

#include "mainwindow_test_util.h"
#include "process_test_util.h"

using namespace zt::mwtest;
using namespace zt::proctest;

namespace {

QString Describe(const QRect& r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// A window's frame as the window manager draws it: its client area grown by the frame's extents
// (title bar and borders); empty while the window manager has not framed it.
QRect FrameOf(const QString& id) {
  const QString extents = RunTool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
  const int equals = static_cast<int>(extents.indexOf('='));
  if (equals < 0) return {};
  const QStringList parts = extents.mid(equals + 1).split(',', Qt::SkipEmptyParts);
  if (parts.size() != 4) return {};
  const int left = parts[0].trimmed().toInt(), right = parts[1].trimmed().toInt();
  const int top = parts[2].trimmed().toInt(), bottom = parts[3].trimmed().toInt();
  return GeometryOf(id).adjusted(-left, -top, right, bottom);
}

// Where a window stands in the window manager's stacking (higher is more in front); -1 when it is
// not there.
long StackLevel(const std::vector<qulonglong>& stack, const QString& id) {
  const auto at = std::find(stack.begin(), stack.end(), id.toULongLong());
  return at == stack.end() ? -1 : static_cast<long>(at - stack.begin());
}

// The stacking, bottom to top, with each window's name and state, for a failure's message.
std::string DescribeStacking() {
  std::string text = "stack, bottom to top:";
  for (qulonglong w : Stacking())
    text += "\n  " + std::to_string(w) + " '" + WindowName(QString::number(w)).toStdString() + "' " +
            RunTool("xprop", {"-id", QString::number(w), "_NET_WM_STATE", "WM_TRANSIENT_FOR"}).toStdString();
  return text;
}

// Waits until `upper` stands above `lower` in the window manager's stacking (both there); what
// the stacking was when it did not come.
std::string WaitUntilAbove(const QString& upper, const QString& lower) {
  const bool above = WaitUntil([&] {
    const std::vector<qulonglong> stack = Stacking();
    return StackLevel(stack, upper) > StackLevel(stack, lower) && StackLevel(stack, lower) >= 0;
  });
  return above ? std::string() : DescribeStacking();
}

// Waits until the help window is what a user who has just asked for it expects: the active
// window, in front of every window of the program (the top of the stacking: only the program runs
// on the private screen), framed and whole inside the screen.  A screenshot goes to `shot`.
void ExpectHelpInFrontActiveAndWhole(const QString& help, const QSize& screen, const std::string& shot) {
  ASSERT_FALSE(help.isEmpty()) << "no help window; see " << Shot(shot).toStdString();
  const bool inFront = WaitUntil([&] {
    const std::vector<qulonglong> stack = Stacking();
    return ActiveWindow() == help && !stack.empty() && StackLevel(stack, help) == static_cast<long>(stack.size()) - 1;
  });
  const QRect frame = FrameOf(help);
  const QRect client = SettledGeometry(help);
  Shot(shot);
  EXPECT_TRUE(inFront) << "active " << ActiveWindow().toStdString() << ", help " << help.toStdString() << "; "
                       << DescribeStacking() << "\nsee " << shot;
  EXPECT_FALSE(frame.isEmpty()) << "the help window was not framed";
  EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(frame))
      << "frame " << Describe(frame).toStdString() << ", client " << Describe(client).toStdString() << "; see " << shot;
}

// Closes the help window as a user does with the window manager's Alt+F4.
bool CloseHelp(const QString& help) {
  if (!FocusAndWait(help)) return false;
  Keys({"alt+F4"});
  return WaitForNoWindow("^Zentoralis Help$");
}

}  // namespace

TEST(ProcessHelp, HelpOpensInFrontActiveAndWholeFromTheDensityWindowAndBesideTheDockedSpectrum) {
  REQUIRE_FRESH_SCREENS();
  if (!HaveFixture("gamess/dvb_td.out")) GTEST_SKIP() << "fixture absent";
  for (const QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
    const std::string stem = QString("help_%1x%2").arg(size.width()).arg(size.height()).toStdString();
    SCOPED_TRACE(stem);
    VirtualScreen screen(size.width(), size.height());
    ASSERT_TRUE(screen.Ok());
    ProgramRun run({});
    const QString main = WaitForWindow("^Zentoralis$");
    ASSERT_FALSE(main.isEmpty()) << run.Output().toStdString();
    ASSERT_TRUE(OpenThroughTheFileDialog(main, QString::fromStdString(Fixture("gamess/dvb_td.out"))));
    // The load has ended once the spectrum window has come and taken its place in the dock.
    const QString spectrum = WaitForWindow("^Analyze spectrum");
    ASSERT_FALSE(spectrum.isEmpty()) << Shot(stem + "_no_spectrum.png").toStdString();
    ASSERT_FALSE(SettledGeometry(spectrum).isEmpty());

    {
      SCOPED_TRACE("F1 in the density window");
      // Tools > Analyze electronic density: the last of the menu's first five commands.
      ASSERT_TRUE(FocusAndWait(main));
      Keys({"alt+t", "Down", "Down", "Down", "Down", "Return"});
      const QString density = WaitForWindow("^Analyze electronic density");
      ASSERT_FALSE(density.isEmpty()) << Shot(stem + "_no_density.png").toStdString();
      SettledGeometry(density);
      ASSERT_TRUE(FocusAndWait(density));
      Keys({"F1"});
      const QString help = WaitForWindow("^Zentoralis Help$");
      ExpectHelpInFrontActiveAndWhole(help, size, stem + "_density_f1.png");
      ASSERT_TRUE(CloseHelp(help));

      SCOPED_TRACE("Help (Alt+H) in the density window");
      ASSERT_TRUE(FocusAndWait(density));
      Keys({"alt+h"});
      const QString again = WaitForWindow("^Zentoralis Help$");
      ExpectHelpInFrontActiveAndWhole(again, size, stem + "_density_alt_h.png");

      // The density window closed (the user turns to it and presses Escape): the help window
      // stays, in front of the main window.
      ASSERT_TRUE(FocusAndWait(density));
      Keys({"Escape"});
      ASSERT_TRUE(WaitForNoWindow("^Analyze electronic density"));
      const std::string stacking = WaitUntilAbove(again, main);
      EXPECT_EQ(stacking, "") << "see " << Shot(stem + "_density_closed.png").toStdString();

      SCOPED_TRACE("F1 in the main window afterwards");
      ASSERT_TRUE(FocusAndWait(main));
      Keys({"F1"});
      ExpectHelpInFrontActiveAndWhole(again, size, stem + "_main_f1_raised.png");
      ASSERT_TRUE(CloseHelp(again));
    }

    {
      SCOPED_TRACE("F1 in the main window, the spectrum window docked");
      ASSERT_TRUE(FocusAndWait(main));
      Keys({"F1"});
      const QString help = WaitForWindow("^Zentoralis Help$");
      ExpectHelpInFrontActiveAndWhole(help, size, stem + "_main_f1.png");
      // Back to the main window: the spectrum window, which stays on top, is in front of the help
      // window again.
      ASSERT_TRUE(FocusAndWait(main));
      const std::string stacking = WaitUntilAbove(spectrum, help);
      EXPECT_EQ(stacking, "") << "see " << Shot(stem + "_main_back.png").toStdString();
    }
    run.process.kill();
    run.process.waitForFinished(kDeadlineMs);
  }
}
