// The tool windows at the sides of the document area are its docks: a maximised document window
// lies beside them, not beneath; the main window's own tools stand one below the other inside the
// screen, and one that grows moves beside the one it would cover.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <vector>

#include "app/docwindow/compositiontoolwindow.h"
#include "app/docwindow/frchild.h"
#include "app/mainwindow/toolwindows.h"
#include "app/mainwindow/windowplacement.h"
#include "app/toolwnd/toolwindow.h"
#include "document/document.h"
#include "mainwindow_test_util.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

std::vector<QWidget*> ShownTools() {
  std::vector<QWidget*> tools;
  for (TfrTToolWnd* w : TfrTToolWnd::ToolWindows())
    if (w->isVisible()) tools.push_back(w);
  return tools;
}

// Every shown tool window inside the available area and over none of the others.
void ExpectToolsApartAndInside(const QRect& avail) {
  const std::vector<QWidget*> tools = ShownTools();
  ASSERT_GE(tools.size(), 3u);
  for (size_t i = 0; i < tools.size(); ++i) {
    const QRect a = tools[i]->frameGeometry();
    EXPECT_TRUE(avail.contains(a)) << tools[i]->windowTitle().toStdString() << " at " << a.x() << "," << a.y()
                                   << " " << a.width() << "x" << a.height();
    for (size_t j = i + 1; j < tools.size(); ++j)
      EXPECT_FALSE(a.intersects(tools[j]->frameGeometry()))
          << tools[i]->windowTitle().toStdString() << " over " << tools[j]->windowTitle().toStdString();
  }
}

}  // namespace

// Which tool windows are docks of an area, and how much room they take.
TEST(ToolDocks, DockMarginsOfTheArea) {
  const QRect area(0, 100, 1000, 600);  // x 0..999
  struct TCase {
    const char* name;
    std::vector<QRect> tools;
    QMargins expected;
  };
  const TCase cases[] = {
      {"none", {}, QMargins()},
      {"one 30 pixels from the right side", {QRect(720, 120, 250, 200)}, QMargins(0, 0, 280, 0)},
      {"a column at the right, the widest counts", {QRect(720, 120, 250, 200), QRect(760, 330, 210, 200)},
       QMargins(0, 0, 280, 0)},
      {"one beside a docked one joins the dock", {QRect(720, 120, 250, 200), QRect(500, 330, 219, 100)},
       QMargins(0, 0, 500, 0)},
      {"the draw tools at the left side", {QRect(0, 100, 56, 140)}, QMargins(56, 0, 0, 0)},
      {"both sides", {QRect(0, 100, 56, 140), QRect(720, 120, 250, 200)}, QMargins(56, 0, 280, 0)},
      {"one floating in the middle is no dock", {QRect(300, 300, 200, 200)}, QMargins()},
      {"one away from the docked one is no dock", {QRect(720, 120, 250, 200), QRect(300, 330, 200, 100)},
       QMargins(0, 0, 280, 0)},
      {"one outside the area is no dock", {QRect(1010, 120, 250, 200), QRect(720, 720, 250, 100)}, QMargins()},
      {"the documents keep a third of the width", {QRect(0, 100, 300, 100), QRect(450, 120, 540, 200)},
       QMargins(300, 0, 366, 0)},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.name);
    const QMargins m = TWindowPlacement::DockMargins(area, k.tools);
    EXPECT_EQ(m.left(), k.expected.left());
    EXPECT_EQ(m.right(), k.expected.right());
    EXPECT_EQ(m.top(), 0);
    EXPECT_EQ(m.bottom(), 0);
  }
}

// A maximised document window lies between the docked tools (the draw tools at the left, the
// fragments, MO composition and structure windows at the right): none of them covers it.  Once
// the docks are closed, it takes the whole area again.
TEST(ToolDocks, MaximisedDocumentBesideTheDocks) {
  AppSession app;
  TfrMain& m = app.Main();
  TfrChild* c = m.CreateChildForm("maximised");
  c->Document()->FileSaved = true;
  QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(c->parentWidget());
  ASSERT_NE(sub, nullptr);
  sub->showMaximized();
  SettledFrame(m);  // the main window's fitting after it is framed
  const QRect doc(sub->mapToGlobal(QPoint(0, 0)), sub->size());
  const std::vector<QWidget*> tools = ShownTools();
  ASSERT_GE(tools.size(), 4u);
  for (QWidget* w : tools)
    EXPECT_FALSE(doc.intersects(w->frameGeometry()))
        << w->windowTitle().toStdString() << " " << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
        << w->frameGeometry().width() << "x" << w->frameGeometry().height() << " document " << doc.x() << ","
        << doc.y() << " " << doc.width() << "x" << doc.height() << " viewport "
        << m.MdiArea()->viewport()->mapToGlobal(QPoint(0, 0)).x() << " area " << m.MdiArea()->mapToGlobal(QPoint(0, 0)).x()
        << " sub " << sub->x();
  EXPECT_GE(doc.width(), m.MdiArea()->width() / 3);
  for (QWidget* w : tools) w->hide();
  // The documents take the room the tools leave.
  EXPECT_TRUE(QTest::qWaitFor([&] { return sub->width() == m.MdiArea()->width(); }, 120000))
      << sub->width() << " of " << m.MdiArea()->width();
}

// The fragments, MO composition and structure windows open one below the other inside the screen
// (a small one: the offscreen screen is 800x600); when the MO composition window grows by its
// "Filter >>" and "Options >>" it is put beside the window it would cover, still inside.
TEST(ToolDocks, StackedToolsStayApartWhenOneGrows) {
  AppSession app;
  TfrMain& m = app.Main();
  SettledFrame(m);
  const QRect avail = m.screen()->availableGeometry();
  {
    SCOPED_TRACE("at start");
    ExpectToolsApartAndInside(avail);
  }
  auto* composition = qobject_cast<TfrAOContributions*>(m.ToolWidget(ToolWindowId::AOContributions));
  ASSERT_NE(composition, nullptr);
  const QSize before = composition->size();
  composition->btnMoreLess()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return composition->height() > before.height(); }, 120000));
  SettledFrame(*composition);
  {
    SCOPED_TRACE("grown by the filter");
    ExpectToolsApartAndInside(avail);
  }
  composition->btnShowOptions()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return composition->width() > before.width(); }, 120000));
  SettledFrame(*composition);
  {
    SCOPED_TRACE("grown by the options");
    ExpectToolsApartAndInside(avail);
  }
}

