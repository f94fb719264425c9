#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "app/bridge/messagebox.h"
#include "app/bridge/progresswindow.h"
#include "app/toolwnd/balloontip.h"
#include "core/errors.h"

using namespace zt;

namespace {

// A main-window stand-in with a text field that has the focus.
struct TFocusWindow {
  QWidget window;
  QLineEdit* edit;
  TFocusWindow() {
    auto* layout = new QVBoxLayout(&window);
    edit = new QLineEdit(&window);
    layout->addWidget(edit);
    window.show();
    window.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
  }
};

void Pump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

TEST(ProgressWindow, ShowsMovesAndHides) {
  TQtProgressHook hook;
  TfrProgress* w = hook.Window();
  EXPECT_EQ(w->windowTitle(), "Progress");
  EXPECT_EQ(w->lInfo->text(), "Calculating, please wait...");
  EXPECT_EQ(w->btnCancel->text(), "Cancel");

  ShowProgress("Calculating overlap...", true);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), w);
  EXPECT_EQ(w->lInfo->text(), "Calculating overlap...");
  EXPECT_TRUE(w->btnCancel->isVisible());
  EXPECT_FALSE(w->pbWaiting->isVisible());
  EXPECT_TRUE(w->ProgressBar1->isVisible());
  EXPECT_EQ(w->ProgressBar1->maximum(), 100);
  EXPECT_EQ(w->ProgressBar1->value(), 0);

  EXPECT_TRUE(SetProgress(0.125));
  EXPECT_EQ(w->ProgressBar1->value(), 12);  // 12.5 rounds to even
  SetProgressRange(0.5, 1);
  EXPECT_TRUE(SetProgress(0.5));
  EXPECT_EQ(w->ProgressBar1->value(), 75);
  SetProgressRange(0, 1);
  EXPECT_TRUE(SetProgress(1.7));  // some callers overshoot: the bar stays full
  EXPECT_EQ(w->ProgressBar1->value(), 100);
  EXPECT_TRUE(SetProgress(-0.2));
  EXPECT_EQ(w->ProgressBar1->value(), 0);

  SetProgressText("Second stage");
  EXPECT_EQ(w->lInfo->text(), "Second stage");
  StartWaiting();
  EXPECT_TRUE(w->pbWaiting->isVisible());
  StopWaiting();
  EXPECT_FALSE(w->pbWaiting->isVisible());

  HideProgress();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  HideProgress();  // hidden already: nothing happens
  EXPECT_FALSE(w->isVisible());

  ShowProgress("No cancel here", false);
  EXPECT_FALSE(w->btnCancel->isVisible());
  HideProgress();
}

TEST(ProgressWindow, ClickOnCancelStopsTheNextSetProgress) {
  TQtProgressHook hook;
  ShowProgress("Long job", true);
  EXPECT_TRUE(SetProgress(0.1));
  // The click arrives as an event; SetProgress processes it and answers false.
  QMetaObject::invokeMethod(hook.Window()->btnCancel, "click", Qt::QueuedConnection);
  EXPECT_FALSE(IsProgressCancelled());
  EXPECT_FALSE(SetProgress(0.2));

  // The protocol's caller then raises EInterrupted and hides the window in every case.
  auto computation = [] {
    TProgressGuard guard;
    if (!SetProgress(0.3)) throw EInterrupted();
  };
  EXPECT_THROW(computation(), EInterrupted);
  EXPECT_FALSE(hook.Window()->isVisible());

  // The next computation starts without the old cancel.
  ShowProgress("Next job", true);
  EXPECT_TRUE(SetProgress(0.5));
  HideProgress();
}

TEST(ProgressWindow, EscapeAndCloseCancelInsteadOfClosing) {
  TQtProgressHook hook;
  ShowProgress("Job", true);
  hook.Window()->reject();
  EXPECT_TRUE(hook.Window()->isVisible());
  EXPECT_FALSE(SetProgress(0.5));
  HideProgress();

  ShowProgress("Job without cancel", false);
  hook.Window()->close();
  EXPECT_TRUE(hook.Window()->isVisible());
  EXPECT_TRUE(SetProgress(0.5));
  HideProgress();
}

TEST(ProgressWindow, FocusReturnsToTheWindowThatHadIt) {
  TQtProgressHook hook;
  TFocusWindow main;
  if (QApplication::focusWidget() != main.edit) GTEST_SKIP() << "the platform gives no keyboard focus";
  ShowProgress("Job", true);
  Pump();
  HideProgress();
  Pump();
  EXPECT_EQ(QApplication::focusWidget(), main.edit);
}

// What the user does while a task without Cancel runs (a load) is dropped, as a modal window
// drops it: not acted on during the task, nor once it ends.  A question the task asks takes its
// answer, and after the task the same input acts again.
TEST(ProgressWindow, InputDuringATaskWithoutCancelIsDropped) {
  TQtProgressHook hook;
  TFocusWindow main;
  auto* button = new QPushButton("Press", &main.window);
  main.window.layout()->addWidget(button);
  auto* remove = new QAction("Close", &main.window);
  remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  remove->setShortcutContext(Qt::WindowShortcut);
  main.window.addAction(remove);
  int removed = 0, pressed = 0;
  QObject::connect(remove, &QAction::triggered, [&] { ++removed; });
  QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
  if (QApplication::focusWidget() != main.edit) GTEST_SKIP() << "the platform gives no keyboard focus";

  const auto act = [&] {
    QTest::keyClicks(main.edit, "ab");
    QTest::keyClick(main.edit, Qt::Key_F4, Qt::ControlModifier);
    QTest::mouseClick(button, Qt::LeftButton);
  };
  ShowProgress("Loading file...", false);
  act();
  EXPECT_TRUE(SetProgress(0.5));  // the task processes messages
  // A question of the task is answered.
  QDialog question(&main.window);
  question.setModal(true);
  auto* answer = new QLineEdit(&question);
  question.show();
  QTest::keyClicks(answer, "yes");
  EXPECT_EQ(answer->text(), "yes");
  question.hide();
  act();
  HideProgress();
  Pump();
  EXPECT_EQ(main.edit->text(), "");
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(pressed, 0);

  // With the task over, the same input acts.
  act();
  EXPECT_EQ(main.edit->text(), "ab");
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(pressed, 1);

  // A task with Cancel keeps its own modal rule: its window takes the keyboard, Escape cancels.
  ShowProgress("Calculating...", true);
  QTest::keyClick(hook.Window(), Qt::Key_Escape);
  EXPECT_FALSE(SetProgress(0.5));
  HideProgress();
}

// The windows that close themselves still close while a task without Cancel runs: a popup menu
// left open when the task starts (Qt closes it when the progress window shows, and closed it again
// and again while the close was dropped) and a tip whose time is up.
TEST(ProgressWindow, PopupsAndTipsCloseDuringATaskWithoutCancel) {
  TQtProgressHook hook;
  TFocusWindow main;
  QMenu menu;
  menu.addAction("Analyze");
  menu.popup(main.window.mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 5000));
  ShowProgress("Loading file...", false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, 5000));

  QPointer<BalloonTip> tip = BalloonTip::ShowBalloon(main.edit, "Error", "Tip", BalloonTip::Icon::Error, 1);
  ASSERT_FALSE(tip.isNull());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        SetProgress(0.5);
        return tip.isNull() || !tip->isVisible();
      },
      5000));
  HideProgress();
}

TEST(ProgressWindow, StatusTextGoesToThePanelWhileItExists) {
  TQtProgressHook hook;
  ShowStatusText("nowhere yet");  // no main window: nothing happens
  auto* panel = new QLabel;
  hook.SetStatusLabel(panel);
  ShowStatusText("Reading basis...");
  EXPECT_EQ(panel->text(), "Reading basis...");
  ClearStatusText();
  EXPECT_EQ(panel->text(), "");
  delete panel;
  ShowStatusText("after the window went");  // must not touch the freed panel
  EXPECT_FALSE(hook.HasMainWindow());
}

TEST(ProgressWindow, HookIsRemovedWithItsWindow) {
  IProgressHook* before = GetProgressHook();
  {
    TQtProgressHook hook;
    EXPECT_EQ(GetProgressHook(), &hook);
    ShowProgress("Job", true);
  }
  EXPECT_EQ(GetProgressHook(), before);
  // The window's bar is gone; the protocol goes on headless.
  EXPECT_TRUE(SetProgress(0.5));
  HideProgress();
}

TEST(MessageBox, ShowsTheTextWithTheKindsIcon) {
  TQtMessageHook hook;
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
  };
  std::vector<Seen> seen;
  auto closeBoxSoon = [&seen] {
    QTimer::singleShot(0, [&seen] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen.push_back({box->windowTitle(), box->text(), box->icon()});
      box->accept();
    });
  };
  closeBoxSoon();
  ShowErrorMessage("process interrupted");
  closeBoxSoon();
  ShowMessageBox("Nothing to show", "Spectrum", TMessageKind::Information);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "Zentoralis");
  EXPECT_EQ(seen[0].text, "process interrupted");
  EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
  EXPECT_EQ(seen[1].title, "Spectrum");
  EXPECT_EQ(seen[1].icon, QMessageBox::Information);
}
