// The floating tool windows as a user meets them: every command on their bars can be reached at
// the size they start with (on the bar or in its overflow menu "»", which opens by its button,
// not against the screen's edge); a spectrum loaded from the structure window is shown; the
// spectrum window docks beside the tools at the right instead of standing over the documents, and
// the MO composition window grown to its 3D size goes beside the window it would cover.  The last
// two need an X screen and run with the Process tests (xvfb-run).
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "../hand_made_calculation.h"
#include "app/docwindow/compositiontoolwindow.h"
#include "app/docwindow/frchild.h"
#include "app/docwindow/structureloads.h"
#include "app/docwindow/structurewindow.h"
#include "app/mainwindow/toolwindows.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "app/toolwnd/toolbarmenus.h"
#include "app/toolwnd/toolwindow.h"
#include "document/document.h"
#include "mainwindow_test_util.h"
#include "orbitals/spectra.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

// Runs `check` with the window as it is, then with each tab of each of its tab bars chosen in
// turn (as a click on it would), naming the tab; the tabs are chosen back afterwards.
void AtEveryPage(QWidget& window, const std::function<void(const QString&)>& check) {
  check(QStringLiteral("as it starts"));
  for (QTabBar* tabs : window.findChildren<QTabBar*>()) {
    const int was = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QApplication::processEvents();
      check(tabs->tabText(i));
    }
    tabs->setCurrentIndex(was);
    QApplication::processEvents();
  }
}

// The pop-up menu open now: its geometry and the texts of its entries; it is closed.
struct TShownMenu {
  QRect Frame;
  QStringList Entries;
};

// Clicks `button` (which opens a menu and waits in it) and reads the menu from a timer.
TShownMenu ClickAndReadMenu(QToolButton* button) {
  TShownMenu shown;
  QTimer::singleShot(200, [&shown] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      shown.Frame = menu->geometry();
      for (QAction* a : menu->actions()) shown.Entries << a->text();
      menu->close();
    }
  });
  QTest::mouseClick(button, Qt::LeftButton);
  QApplication::processEvents();
  return shown;
}

std::string Describe(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

QRect GlobalRect(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

}  // namespace

// Each tool window the program makes, at the size it starts with, on every page: no command of a
// bar is out of reach.  (The structure window's "Load" and "Bas" were widgets on its bar, which
// the overflow menu does not list: at 248 pixels "Load" could not be reached at all.)
TEST(ToolWindowBars, EveryCommandIsReachableAtTheStartUpSize) {
  AppSession app;
  QApplication::processEvents();
  int barsSeen = 0;
  for (TfrTToolWnd* w : TfrTToolWnd::ToolWindows()) {
    const bool wasShown = w->isVisible();
    if (!wasShown) w->show();
    QApplication::processEvents();
    AtEveryPage(*w, [&](const QString& page) {
      for (QToolBar* bar : w->findChildren<QToolBar*>()) {
        if (!bar->isVisible()) continue;
        ++barsSeen;
        for (QAction* a : UnreachableActions(*bar))
          ADD_FAILURE() << w->windowTitle().toStdString() << " (" << page.toStdString() << "): \""
                        << a->text().toStdString() << "\" cannot be reached at " << w->width() << "x" << w->height();
      }
    });
    if (!wasShown) w->hide();
  }
  EXPECT_GE(barsSeen, 4);
}

// The structure window at its start-up size near the screen's right edge: its overflow menu lists
// "Load" with the three loads, and opens under the "»" button, ending at the button's right edge
// rather than at the screen's edge.
TEST(ToolWindowBars, OverflowMenuListsLoadAndOpensByItsButton) {
  AppSession app;
  TfrMain& m = app.Main();
  auto* structure = qobject_cast<TfrStructure*>(m.ToolWidget(ToolWindowId::Structure));
  ASSERT_NE(structure, nullptr);
  structure->show();
  const QRect screen = structure->screen()->availableGeometry();
  structure->move(screen.right() - 10 - structure->width() + 1, screen.top() + 100);
  QApplication::processEvents();
  EXPECT_EQ(structure->width(), TfrStructure::kWidth);
  QToolButton* more = OverflowButton(*structure->ToolBar());
  ASSERT_NE(more, nullptr);
  ASSERT_TRUE(more->isVisible()) << "the bar fits: nothing to test";
  const TShownMenu shown = ClickAndReadMenu(more);
  ASSERT_FALSE(shown.Frame.isNull()) << "no menu opened";
  EXPECT_TRUE(shown.Entries.contains("Load")) << shown.Entries.join(", ").toStdString();
  QAction* load = structure->LoadButton()->defaultAction();
  ASSERT_NE(load->menu(), nullptr);
  EXPECT_EQ(load->menu()->actions().size(), 3);
  const QRect button = GlobalRect(*more);
  EXPECT_EQ(shown.Frame.right(), button.right()) << Describe(shown.Frame) << " button " << Describe(button);
  EXPECT_EQ(shown.Frame.top(), button.bottom() + 1);
}

// "Load EOM-CCSD spectrum from CFOUR" in the structure window: the spectrum window comes up on
// the document, with the new spectrum listed and active (the tree of the structure window shows
// no spectra, so before it the load said nothing).
TEST(ToolWindowBars, CfourSpectrumLoadedFromTheStructureWindowIsShown) {
  if (!HaveFixture("cfour/water_eomccsd.c4")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  auto* structure = qobject_cast<TfrStructure*>(m.ToolWidget(ToolWindowId::Structure));
  auto* spectrum = qobject_cast<TfrToolSpectr*>(m.ToolWidget(ToolWindowId::Spectrum));
  ASSERT_TRUE(structure && spectrum);
  TfrChild* c = m.CreateChildForm("water");
  TMoUnit* water = zt_test::AddCfourWater(*c->Document());
  // The document, for a look in the program itself.
  c->Document()->SaveToOrbsFile(OutputDir() + "/cfour_water_without_spectrum.orbs");
  c->Document()->FileSaved = true;
  m.UpdateToolWinds(c->Document(), true);
  QApplication::processEvents();
  ASSERT_TRUE(structure->isVisible());
  ASSERT_EQ(structure->GetSelectedMoUnit(), water);
  ASSERT_FALSE(spectrum->isVisible());
  QAction* load = structure->Action(QString::fromLatin1(kLoadCfourEomCaption));
  ASSERT_TRUE(load && load->isEnabled());
  app.Dialogs.PushOpenAnswer({QString::fromStdString(Fixture("cfour/water_eomccsd.c4"))});
  load->trigger();
  QApplication::processEvents();
  EXPECT_EQ(app.Dialogs.PendingAnswers(), 0u);
  EXPECT_TRUE(app.Dialogs.MessageTexts().isEmpty()) << app.Dialogs.MessageTexts().join("\n").toStdString();
  ASSERT_EQ(water->WorkExS()->CalculatedSpectrs->Count(), 1);
  EXPECT_TRUE(spectrum->isVisible());
  EXPECT_EQ(spectrum->Document, c->Document());
  EXPECT_EQ(spectrum->AvailableMoUnits(), std::vector<TMoUnit*>{water});
  EXPECT_EQ(spectrum->GetActiveCalculatedSpectr(), water->WorkExS()->CalculatedSpectrs->Get(0));
  EXPECT_GT(spectrum->lbSpectr()->count(), 0);
}

// The spectrum window that a document with a spectrum brings up stands at the right of the
// document area, beside the tool windows there, over none of them and not over the documents:
// neither the one that brought it nor one opened later has its energy axis hidden.
TEST(ProcessToolPlacement, SpectrumWindowDocksBesideTheToolsClearOfTheDocuments) {
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs an X screen (xvfb-run)";
  if (!HaveFixture("gamess/dvb_td.out") || !HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  SettledFrame(m);  // the main window's fitting after it is framed
  auto* spectrum = qobject_cast<TfrToolSpectr*>(m.ToolWidget(ToolWindowId::Spectrum));
  ASSERT_NE(spectrum, nullptr);
  app.Dialogs.PushOpenAnswer({QString::fromStdString(Fixture("gamess/dvb_td.out"))}, kOpenDialogFirstRow);
  m.Action("FileOpen1")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return spectrum->isVisible(); }, 120000));
  SettledFrame(*spectrum);  // docked once shown
  app.Dialogs.PushOpenAnswer({QString::fromStdString(Fixture("gaussian/dvb_sp.out"))}, kOpenDialogFirstRow);
  m.Action("FileOpen1")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m.Children().size() == 2u; }, 120000));
  SettledFrame(*spectrum);

  const QRect frame = spectrum->frameGeometry();
  const QRect avail = spectrum->screen()->availableGeometry();
  const QRect area = GlobalRect(*m.MdiArea());
  const QRect documents = GlobalRect(*m.MdiArea()->viewport());
  EXPECT_TRUE(avail.contains(frame)) << Describe(frame) << " screen " << Describe(avail);
  EXPECT_GE(spectrum->width(), spectrum->minimumWidth());
  EXPECT_EQ(frame.top(), area.top()) << Describe(frame) << " area " << Describe(area);
  EXPECT_FALSE(frame.intersects(documents)) << Describe(frame) << " documents " << Describe(documents);
  // The documents keep about a third of the area.
  EXPECT_GE(documents.width(), area.width() / 3 - 1) << Describe(documents) << " area " << Describe(area);
  for (TfrTToolWnd* w : TfrTToolWnd::ToolWindows()) {
    if (w != spectrum && w->isVisible()) {
      EXPECT_FALSE(frame.intersects(w->frameGeometry()))
          << w->windowTitle().toStdString() << " " << Describe(w->frameGeometry()) << " spectrum " << Describe(frame);
    }
  }
  // What shows of each document window (the area clips one that was wider than the room left to
  // it) lies beside the spectrum window, its left side (the energy axis) included.
  for (TfrChild* c : m.Children()) {
    const QRect doc = GlobalRect(*m.SubWindowOf(c));
    EXPECT_FALSE(frame.intersects(doc.intersected(documents))) << c->windowTitle().toStdString() << " " << Describe(doc);
    EXPECT_TRUE(documents.contains(doc.topLeft())) << c->windowTitle().toStdString() << " " << Describe(doc);
  }
  for (TfrChild* c : m.Children()) c->Document()->FileSaved = true;
}

// With the spectrum window docked beside them, the MO composition window at the right, shown on
// its "3D" page, grows to 500 x 500 over the structure window below it and the spectrum window
// beside it: it goes beside the other tools instead, inside the screen, floating over the
// documents without pushing them aside (it is no dock), and the documents stay clear of the
// spectrum window.
TEST(ProcessToolPlacement, CompositionWindowGrownToItsThreeDSizeCoversNoTool) {
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs an X screen (xvfb-run)";
  if (!HaveFixture("gamess/dvb_td.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  SettledFrame(m);  // the main window's fitting after it is framed
  auto* composition = qobject_cast<TfrAOContributions*>(m.ToolWidget(ToolWindowId::AOContributions));
  auto* spectrum = qobject_cast<TfrToolSpectr*>(m.ToolWidget(ToolWindowId::Spectrum));
  ASSERT_TRUE(composition && spectrum);
  ASSERT_TRUE(composition->isVisible());
  app.Dialogs.PushOpenAnswer({QString::fromStdString(Fixture("gamess/dvb_td.out"))}, kOpenDialogFirstRow);
  m.Action("FileOpen1")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return spectrum->isVisible(); }, 120000));
  SettledFrame(*spectrum);  // docked once shown
  const QRect documentsBefore = GlobalRect(*m.MdiArea()->viewport());
  QTabBar* tabs = nullptr;
  for (QTabBar* t : composition->findChildren<QTabBar*>())
    if (t->count() == 2 && t->tabText(1) == "3D") tabs = t;
  ASSERT_NE(tabs, nullptr);
  const QSize before = composition->size();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return composition->height() > before.height(); }, 120000));
  SettledFrame(*composition);  // grown, then put beside the tools
  const QRect frame = composition->frameGeometry();
  const QRect avail = composition->screen()->availableGeometry();
  EXPECT_TRUE(avail.contains(frame)) << Describe(frame) << " screen " << Describe(avail);
  for (TfrTToolWnd* w : TfrTToolWnd::ToolWindows()) {
    if (w != composition && w->isVisible()) {
      EXPECT_FALSE(frame.intersects(w->frameGeometry()))
          << w->windowTitle().toStdString() << " " << Describe(w->frameGeometry()) << " composition " << Describe(frame);
    }
  }
  const QRect documents = GlobalRect(*m.MdiArea()->viewport());
  EXPECT_EQ(documents, documentsBefore) << Describe(documents) << " before " << Describe(documentsBefore);
  EXPECT_FALSE(documents.intersects(spectrum->frameGeometry()));
  for (TfrChild* c : m.Children()) c->Document()->FileSaved = true;
}
