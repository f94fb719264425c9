// Keyboard and wheel rules: the main window's shortcuts typed in a floating tool window, the wheel
// over widgets without the focus (consumed) and over OpenGL panels (zoom).  The wheel tests need
// OpenGL and window activation: they run under Xvfb with the process tests.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/mainwindow/inputfilter.h"
#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"
#include "doc_test_util.h"
#include "mainwindow_test_util.h"

using namespace zt;
using namespace zt::mwtest;

TEST(Input, MainShortcutTypedInTheDrawToolsRunsTheCommand) {
  AppSession app;
  TfrMain& m = app.Main();
  QWidget* palette = m.ToolWidget(ToolWindowId::DrawTools);
  if (!palette) GTEST_SKIP() << "the draw tools window is not built";
  ASSERT_TRUE(palette->isVisible());
  TfrChild* c = m.CreateChildForm("keys");
  c->Document()->AddToChart1(doctest::SmallUnit(8, -20, 2), true);
  c->Document()->FileSaved = true;
  c->ShowAll(false, false);
  const auto& axis = c->Document()->MoGeometry().Axis(TAxisSide::Left);
  const double fullMin = axis.Minimum, fullMax = axis.Maximum;
  m.ViewZoomIn1Execute();
  ASSERT_LT(axis.Maximum - axis.Minimum, fullMax - fullMin - 1e-6);
  QTest::keyClick(palette, Qt::Key_F7);  // "Show All"
  EXPECT_NEAR(axis.Minimum, fullMin, 1e-9);
  EXPECT_NEAR(axis.Maximum, fullMax, 1e-9);
  // A shortcut of the tool window itself wins over the main window's.
  m.ViewZoomIn1Execute();
  const double zoomedOnce = axis.Maximum - axis.Minimum;
  int own = 0;
  auto* ownAction = new QAction(palette);
  ownAction->setShortcut(QKeySequence(Qt::Key_F7));
  ownAction->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(ownAction, &QAction::triggered, [&own] { ++own; });
  palette->addAction(ownAction);
  palette->activateWindow();
  QApplication::processEvents();
  QTest::keyClick(palette, Qt::Key_F7);
  EXPECT_EQ(own, 1);
  EXPECT_NEAR(axis.Maximum - axis.Minimum, zoomedOnce, 1e-9);
  delete ownAction;
  c->ShowAll(false, false);
  // A floating window the main window does not own gets the same keys (forwarded by the filter).
  {
    QWidget floating(nullptr, Qt::Tool);
    floating.resize(80, 80);
    floating.show();
    floating.activateWindow();
    QApplication::processEvents();
    const double before = axis.Maximum - axis.Minimum;
    QTest::keyClick(&floating, Qt::Key_F6);  // "Zoom In"
    EXPECT_LT(axis.Maximum - axis.Minimum, before - 1e-6);
  }
  c->ShowAll(false, false);
  // Nothing is forwarded while a modal window is open.
  m.ViewZoomIn1Execute();
  const double zoomed = axis.Maximum - axis.Minimum;
  QDialog modal(&m);
  modal.setModal(true);
  modal.show();
  if (QApplication::activeModalWidget() == &modal) {
    QTest::keyClick(palette, Qt::Key_F7);
    EXPECT_NEAR(axis.Maximum - axis.Minimum, zoomed, 1e-9);
  }
  modal.hide();
}

namespace {

// A window that adopts the wheel rule: a focused edit, an OpenGL panel and a long list.
struct WheelWindow {
  QWidget window;
  QLineEdit* edit;
  TGLPanel1* panel;
  QListWidget* list;
  WheelWindow() {
    window.setProperty(kAdoptsWheelRuleProperty, true);
    auto* l = new QVBoxLayout(&window);
    edit = new QLineEdit(&window);
    panel = new TGLPanel1(&window);
    panel->setMinimumSize(200, 150);
    list = new QListWidget(&window);
    for (int i = 0; i < 200; ++i) list->addItem(QString("row %1").arg(i));
    l->addWidget(edit);
    l->addWidget(panel);
    l->addWidget(list);
    window.resize(300, 500);
  }
};

void Wheel(QWidget* target, int delta) {
  const QPoint local(target->width() / 2, target->height() / 2);
  QWheelEvent e(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &e);
}

}  // namespace

TEST(ProcessInput, WheelOverAGLPanelZoomsAndOverAListNothingScrolls) {
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs an X server (xvfb-run)";
  AppSession app;
  WheelWindow w;
  w.window.show();
  w.window.activateWindow();
  w.edit->setFocus();
  if (!QTest::qWaitForWindowActive(&w.window)) GTEST_SKIP() << "the window could not be activated";
  TGLScene* scene = w.panel->GLScene();
  ASSERT_NE(scene, nullptr);
  scene->SetZoomFactor(30);
  Wheel(w.panel, 120);
  EXPECT_NEAR(scene->ZoomFactor(), 30 / 1.02, 1e-4);
  scene->SetZoomFactor(30);
  Wheel(w.panel, -120);
  EXPECT_NEAR(scene->ZoomFactor(), 30 * 1.02, 1e-3);

  const int before = w.list->verticalScrollBar()->value();
  Wheel(w.list->viewport(), -120);
  EXPECT_EQ(w.list->verticalScrollBar()->value(), before);
  // The focused widget keeps its own wheel: the list scrolls once it has the focus.
  w.list->setFocus();
  QApplication::processEvents();
  Wheel(w.list->viewport(), -120);
  EXPECT_GT(w.list->verticalScrollBar()->value(), before);
}
