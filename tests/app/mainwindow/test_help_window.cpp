// The help window asked for while modal windows are up: it belongs to the modal window that is up
// (so that window does not block it: the user can read, scroll and close it) and, once that
// closes, to the modal window below it or to the main window again; opened anew it stands centred
// on the window it was asked from.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QTimer>

#include <functional>

#include "app/bridge/dialogservice.h"
#include "app/mainwindow/helpwindow.h"
#include "mainwindow_test_util.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

// Whether a window is blocked by a modal one, as Qt tells the window.
class BlockedWatch : public QObject {
 public:
  explicit BlockedWatch(QWidget* w) { w->installEventFilter(this); }
  bool blocked = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) blocked = true;
    if (event->type() == QEvent::WindowUnblocked) blocked = false;
    return QObject::eventFilter(watched, event);
  }
};

// Runs `dialog` modally; `whileUp` runs once it is up, and should close it.
void RunModal(QDialog& dialog, const std::function<void()>& whileUp) {
  QTimer::singleShot(0, &dialog, whileUp);
  dialog.exec();
}

void Pump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

TEST(HelpWindow, AskedFromModalWindowsItIsTheirsWhileTheyAreUp) {
  AppSession app;
  TfrMain& m = app.Main();
  HelpWindow* help = m.HelpViewer();
  ASSERT_NE(help, nullptr);
  help->SetFolders({QString::fromUtf8(ZT_SOURCE_DIR) + "/help"});
  BlockedWatch watch(help);

  // The density window and a question it asks in its turn, both modal.
  QDialog outer(&m), inner(&outer);
  outer.resize(500, 400);
  inner.resize(300, 200);
  bool checkedInner = false, checkedOuter = false;
  RunModal(outer, [&] {
    RunModal(inner, [&] {
      Help().ShowContext(220);
      Pump();
      EXPECT_TRUE(help->isVisible());
      EXPECT_FALSE(watch.blocked) << "the modal window it was asked from blocks it";
      EXPECT_EQ(help->StandsAbove(), &inner);
      // Opened anew: centred on the window it was asked from.
      EXPECT_LE((help->frameGeometry().center() - inner.frameGeometry().center()).manhattanLength(), 40)
          << "help centre " << help->frameGeometry().center().x() << "," << help->frameGeometry().center().y();
      checkedInner = true;
      inner.reject();
    });
    // The inner one closed: the help window belongs to the one below it, which does not block it.
    Pump();
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(watch.blocked);
    EXPECT_EQ(help->StandsAbove(), &outer);
    checkedOuter = true;
    outer.reject();
  });
  Pump();
  EXPECT_TRUE(checkedInner);
  EXPECT_TRUE(checkedOuter);
  // Both closed: it belongs to the main window again, and stays open.
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(watch.blocked);
  EXPECT_EQ(help->StandsAbove(), &m);
  EXPECT_TRUE(app.Dialogs.Calls().empty());
  help->close();
}
