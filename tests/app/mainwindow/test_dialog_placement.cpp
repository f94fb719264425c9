// Where the program's dialogs appear: centred on the main window (whichever window owns them and
// wherever the main window has gone since the last show), below its menu bar, unless the program
// has put the dialog somewhere itself.
#include <QDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>

#include <functional>

#include "app/bridge/progresswindow.h"
#include "core/progress.h"
#include "open_save_test_util.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

// The main window as a user may leave it: smaller than the screen and away from its centre, so
// that "centred on the main window" is not "centred on the screen".
void PutMainWindow(TfrMain& m, const QRect& frame) {
  m.showNormal();
  m.setGeometry(frame);
  SettledFrame(m);
}

struct Shown {
  QRect frame;
  bool visible = false;
};

// Shows a window the way the program does, lets the placement settle (it places a dialog again
// once a window manager has framed it) and hides it.
Shown ShowAndLook(QWidget& w, const std::function<void()>& show = nullptr) {
  if (show)
    show();
  else
    w.show();
  // The placement runs a moment after the show; the frame once it has stopped moving.
  const QRect frame = SettledFrame(w, 600);
  Shown s{frame, w.isVisible()};
  w.hide();
  QApplication::processEvents();
  return s;
}

}  // namespace

TEST(DialogPlacement, DialogsStandCentredOnTheMainWindow) {
  AppSession app;
  TfrMain& m = app.Main();
  const QRect screen = m.screen()->availableGeometry();
  ASSERT_GE(screen.width(), 700);
  ASSERT_GE(screen.height(), 550);
  auto* selector = dynamic_cast<QDialog*>(GetMoldenSelector());
  auto* spartan = dynamic_cast<QDialog*>(GetSpartanQuestion());
  ASSERT_NE(selector, nullptr);
  ASSERT_NE(spartan, nullptr);
  auto* progress = dynamic_cast<TQtProgressHook*>(GetProgressHook());
  ASSERT_NE(progress, nullptr);
  QWidget* structure = m.ToolWidget(ToolWindowId::Structure);
  ASSERT_NE(structure, nullptr);
  // A box of the close question kind, owned by the main window, and one owned by a tool window.
  QMessageBox question(QMessageBox::Question, "Confirm", "Save changes to \"Untitled1\"?",
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &m);
  QMessageBox fromTool(QMessageBox::Warning, "Warning", "A question asked from a tool window", QMessageBox::Ok,
                       structure);

  const struct {
    const char* name;
    QWidget* dialog;
    std::function<void()> show;
  } dialogs[] = {
      {"Molden selector", selector, nullptr},
      {"Spartan question", spartan, nullptr},
      {"close question", &question, nullptr},
      {"box of a tool window", &fromTool, nullptr},
      {"progress window", progress->Window(), [] { ShowProgress("Loading file...", false); }},
  };
  // Two places of the main window: the dialogs follow it (a dialog shown before is centred anew).
  for (const QRect& mainFrame : {QRect(screen.left() + 160, screen.top() + 110, 560, 430),
                                 QRect(screen.left() + 10, screen.top() + 40, 600, 470)}) {
    PutMainWindow(m, mainFrame);
    const QPoint centre = m.frameGeometry().center();
    const QRect menu(m.menuBar()->mapToGlobal(QPoint(0, 0)), m.menuBar()->size());
    for (const auto& d : dialogs) {
      SCOPED_TRACE(std::string(d.name) + " over the main window at " + std::to_string(mainFrame.x()) + "," +
                   std::to_string(mainFrame.y()));
      const Shown s = ShowAndLook(*d.dialog, d.show);
      if (d.dialog == progress->Window()) HideProgress();
      ASSERT_TRUE(s.visible);
      EXPECT_LE((s.frame.center() - centre).manhattanLength(), 4)
          << "at " << s.frame.x() << "," << s.frame.y() << " " << s.frame.width() << "x" << s.frame.height();
      EXPECT_FALSE(s.frame.intersects(menu)) << "over the menu bar";
      EXPECT_TRUE(screen.contains(s.frame));
    }
  }

  // A dialog the program puts somewhere itself keeps that place.
  QDialog placed(&m);
  placed.resize(200, 120);
  placed.move(screen.left() + 30, screen.bottom() - 200);
  const Shown s = ShowAndLook(placed);
  EXPECT_EQ(s.frame.topLeft(), QPoint(screen.left() + 30, screen.bottom() - 200));
}
