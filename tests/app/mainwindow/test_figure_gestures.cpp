// Making a figure with the mouse in the program's own windows: connectors drawn between levels of
// one column, undo by the keys in the spectrum window.
#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <vector>

#include "app/docwindow/eigenvectorwindow.h"
#include "app/docwindow/energyrangedialog.h"
#include "app/docwindow/frchild.h"
#include "app/docwindow/smallwindows.h"
#include "app/mainwindow/toolwindows.h"
#include "app/richtext/richeditors.h"
#include "doc_test_util.h"
#include "document/connectors.h"
#include "document/diagramcontroller.h"
#include "document/document.h"
#include "mainwindow_test_util.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

TfrChild* OneColumn(TfrMain& m, int levels) {
  TfrChild* c = m.CreateChildForm("one column");
  c->Document()->AddToChart1(doctest::SmallUnit(levels, -12), true);
  c->Document()->FileSaved = true;
  c->show();
  QApplication::processEvents();
  c->ShowAll(false, false);
  c->MoChart()->repaint();  // the painter lays the bars out on the screen
  return c;
}

TMoSeries* Bar(TfrChild* c, int k) { return c->Document()->WorkMo->ListOfMoUnit()->Get(0)->ListOfMoSeries()->Get(k); }

QPoint On(const TMoSeries* bar) {
  const TPoint p = bar->GetMiddleScreenPoint();
  return QPoint(p.X, p.Y);
}

// Non-white runs of row y between x1 and x2: their middles.
std::vector<int> Lines(const QImage& img, int y, int x1, int x2) {
  std::vector<int> mids;
  int start = -1;
  for (int x = x1; x <= x2 + 1; ++x) {
    const bool ink = x <= x2 && img.pixelColor(x, y) != QColor(Qt::white);
    if (ink && start < 0) start = x;
    if (!ink && start >= 0) {
      mids.push_back((start + x - 1) / 2);
      start = -1;
    }
  }
  return mids;
}

int LiveConnectors(const TDocument& d) {
  int n = 0;
  for (int i = 0; i < d.MoConnectors->Count(); ++i) n += d.MoConnectors->Get(i)->IsCanBeDrawn();
  return n;
}

}  // namespace

// Two connectors between levels of one column, drawn as a user draws them: click a level, move
// towards another (the line being drawn follows), click it.  The finished line runs where the
// line being drawn ran, two connectors sharing a stretch stand apart, and one undo takes one away.
TEST(FigureGestures, ConnectorsInsideOneColumn) {
  AppSession app;
  TfrMain& m = app.Main();
  TfrChild* c = OneColumn(m, 9);
  TDocument& d = *c->Document();
  QWidget* chart = c->MoChart();
  m.SetAct(DRAW_CONNECTOR);
  const TMoSeries* b2 = Bar(c, 2);
  const TMoSeries* b3 = Bar(c, 3);
  const TMoSeries* b4 = Bar(c, 4);
  const TMoSeries* b5 = Bar(c, 5);
  const TMoSeries* b6 = Bar(c, 6);
  const int x1 = b3->GetFirstScreenPoint().X + 1, x2 = b3->GetLastScreenPoint().X - 1;
  ASSERT_GT(x2 - x1, 40);
  ASSERT_EQ(b2->GetFirstScreenPoint().X, b3->GetFirstScreenPoint().X);  // one column
  ASSERT_LT(b5->GetFirstScreenPoint().Y + 20, b4->GetFirstScreenPoint().Y);

  // Level 3 to level 6.  Before the second click the line being drawn runs from level 3 to the
  // cursor, which is over the column, between the two levels (rows between levels 4 and 5 are
  // looked at: no level bar and no hover frame there).
  QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, On(b3));
  const int between = (b4->GetFirstScreenPoint().Y + b5->GetFirstScreenPoint().Y) / 2;
  const QPoint free(On(b3).x() + 7, between - 4);
  QTest::mouseMove(chart, free);
  const QImage drawing = chart->grab().toImage();
  drawing.save(QString::fromStdString(OutputDir() + "/connector_in_column_drawing.png"));
  const std::vector<int> preview = Lines(drawing, between + 3, x1, x2);
  ASSERT_EQ(preview.size(), 1u) << testing::PrintToString(preview) << " " << x1 << ".." << x2;
  // Over the second level the line being drawn is the connector to be made.
  QTest::mouseMove(chart, On(b6));
  const QImage over = chart->grab().toImage();
  const std::vector<int> candidate = Lines(over, between, x1, x2);
  ASSERT_EQ(candidate.size(), 1u);
  QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, On(b6));
  ASSERT_EQ(LiveConnectors(d), 1);
  const QImage one = chart->grab().toImage();
  const std::vector<int> drawn = Lines(one, between, x1, x2);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR(drawn[0], preview[0], 1);
  EXPECT_NEAR(drawn[0], candidate[0], 1);
  // Not on the column's edge: inside the level's stretch, well away from its ends.
  EXPECT_GT(drawn[0], x1 + 10);
  EXPECT_LT(drawn[0], x2 - 10);

  // Level 2 to level 6 shares the stretch between levels 3 and 6: a second line beside the first.
  QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, On(b2));
  QTest::mouseMove(chart, free);  // the mouse travels up the column
  QTest::mouseMove(chart, On(b6));
  const QImage over2 = chart->grab().toImage();
  over2.save(QString::fromStdString(OutputDir() + "/connector_in_column_second.png"));
  const std::vector<int> candidate2 = Lines(over2, between, x1, x2);
  ASSERT_EQ(candidate2.size(), 2u);  // the first connector and the one being drawn
  QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, On(b6));
  ASSERT_EQ(LiveConnectors(d), 2);
  const QImage two = chart->grab().toImage();
  two.save(QString::fromStdString(OutputDir() + "/connector_in_column_two.png"));
  const std::vector<int> both = Lines(two, between, x1, x2);
  ASSERT_EQ(both.size(), 2u) << "the two connectors overlap";
  EXPECT_GE(std::abs(both[1] - both[0]), 5);
  EXPECT_TRUE(std::find(both.begin(), both.end(), drawn[0]) != both.end());  // the first one stayed
  const int second = both[0] == drawn[0] ? both[1] : both[0];
  EXPECT_TRUE(std::find(candidate2.begin(), candidate2.end(), second) != candidate2.end());
  // Prepared again, each keeps its place (the places follow the list's order, which is stored).
  d.MoConnectors->UpdateMoConnectors();
  const TPoint firstAt = d.MoConnectors->Get(0)->FirstScreenPoint();
  const TPoint secondAt = d.MoConnectors->Get(1)->FirstScreenPoint();
  EXPECT_EQ(firstAt.X, drawn[0]);
  EXPECT_EQ(secondAt.X, second);

  // One undo takes the second connector away and leaves the first where it was.
  m.SetAct(SIMPLE_SELECTION);
  QAction* undo = m.Action("EditUndo1");
  m.Actions().UpdateAll();  // what the program's timer does
  ASSERT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(LiveConnectors(d), 1);
  const QImage undone = chart->grab().toImage();
  EXPECT_EQ(Lines(undone, between, x1, x2), drawn);
  m.Action("EditRedo1")->trigger();
  EXPECT_EQ(LiveConnectors(d), 2);
  d.FileSaved = true;
}

// A shown foot with no text still has its band (one rendered line) under the plot: a double click
// there opens the foot editor, a right click there offers "Edit foot" and the command opens it.
TEST(FigureGestures, AnEmptyFootCanBeFoundAndEdited) {
  AppSession app;
  TfrMain& m = app.Main();
  TfrChild* c = OneColumn(m, 4);
  TDocument& d = *c->Document();
  ASSERT_TRUE(d.Foot->GetVisible());
  struct TCase {
    const char* name;
    std::string rtf;
  };
  const TCase cases[] = {{"the new document's foot", d.Foot->Rtf()}, {"no text at all", ""}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.name);
    d.Foot->SetRtf(k.rtf);
    d.Foot->Render();
    d.Foot->Update();
    c->MoChart()->repaint();
    const int x = c->MoChart()->width() / 2;
    ASSERT_GT(d.Foot->Height(), 0);  // an empty text still renders one line
    const int y = d.Foot->Top() + d.Foot->Height() / 2;
    ASSERT_LT(y, c->MoChart()->height());
    QTest::mouseDClick(c->MoChart(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    ASSERT_NE(c->TextEditControl(), nullptr);
    EXPECT_EQ(c->TextEditControl()->EditingChartText(), d.Foot.get());
    c->StopEditChartText();
    m.SetAct(SIMPLE_SELECTION);
    c->ActFootEdit()->setVisible(false);
    c->Controller().MouseDown(TMouseButton::Right, 0, x, y);
    EXPECT_TRUE(c->ActFootEdit()->isVisible());
    c->Controller().MouseUp(TMouseButton::Right, 0, x, y);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMenu*>(w) && w->isVisible()) w->close();
    // The command opens the editor on the foot.
    c->ActFootEdit()->trigger();
    EXPECT_EQ(c->TextEditControl()->EditingChartText(), d.Foot.get());
    c->StopEditChartText();
  }
  // A hidden foot has no band.
  d.Foot->SetVisible(false);
  d.Foot->Update();
  const int y = d.Foot->Top() + d.Foot->Height() / 2;
  QTest::mouseDClick(c->MoChart(), Qt::LeftButton, Qt::NoModifier, QPoint(c->MoChart()->width() / 2, y));
  EXPECT_EQ(c->TextEditControl()->EditingChartText(), nullptr);
  d.FileSaved = true;
}

// The calculations' caption row under the plot is one row of text high, so that the room under
// the plot belongs to the chart (where the foot is) and not to a tall grey band that offers
// nothing; the foot band lies inside the chart at every window size.
TEST(FigureGestures, CaptionRowLeavesTheBottomToTheChart) {
  AppSession app;
  TfrMain& m = app.Main();
  TfrChild* c = OneColumn(m, 4);
  QHeaderView* header = c->findChild<QHeaderView*>();
  ASSERT_NE(header, nullptr);
  const int row = QFontMetrics(header->font()).height();
  QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(c->parentWidget());
  ASSERT_NE(sub, nullptr);
  for (const QSize size : {QSize(300, 260), QSize(450, 500)}) {
    SCOPED_TRACE(size.height());
    sub->resize(size);
    SettledFrame(*sub, 300);
    EXPECT_LE(header->height(), row + 12);
    EXPECT_GE(header->height(), row);
    const TDocument& d = *c->Document();
    EXPECT_LE(d.Foot->Top() + d.Foot->Height(), c->MoChart()->height());
    EXPECT_GE(c->MoChart()->height(), c->height() - header->height() - 4);
  }
  c->Document()->FileSaved = true;
}

// The eigenvector window has an OK button and closes by Return, Enter and Escape as a dialog does,
// wherever the focus is in it.
TEST(FigureGestures, EigenvectorWindowClosesByItsKeys) {
  AppSession app;
  TfrMain& m = app.Main();
  QWidget* w = m.ToolWidget(ToolWindowId::Decomposition);
  ASSERT_NE(w, nullptr);
  auto* window = qobject_cast<TfrDecomposition*>(w);
  ASSERT_NE(window, nullptr);
  for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    for (QWidget* focus : {static_cast<QWidget*>(window->Memo1()), static_cast<QWidget*>(window->btnOK())}) {
      window->show();
      window->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(window));
      focus->setFocus();
      QTest::keyClick(focus, static_cast<Qt::Key>(key));
      EXPECT_FALSE(window->isVisible());
    }
  }
}

// Tab in the comments moves on to the next control; Ctrl+Tab types a tab.
TEST(FigureGestures, TabInTheDocumentComments) {
  AppSession app;
  TfrMain& m = app.Main();
  auto* p = qobject_cast<TfrDocumentProperties*>(m.ToolWidget(ToolWindowId::DocumentProperties));
  ASSERT_NE(p, nullptr);
  p->show();
  p->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(p));
  QPlainTextEdit* comments = p->CommentsEdit();
  comments->setPlainText("a");
  comments->moveCursor(QTextCursor::End);
  comments->setFocus();
  QTest::keyClick(comments, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(comments->toPlainText(), QString("a\t"));
  EXPECT_TRUE(comments->hasFocus());
  QTest::keyClick(comments, Qt::Key_Tab);
  EXPECT_EQ(comments->toPlainText(), QString("a\t"));
  EXPECT_FALSE(comments->hasFocus());
  p->hide();
}

// The energy-range dialog is wide enough for its caption beside a window manager's buttons; the
// About box has an OK button that closes it.
TEST(FigureGestures, RangeDialogCaptionAndAboutOk) {
  TfrOrbitalsCount range;
  QFont caption = range.font();
  caption.setBold(true);
  EXPECT_GE(range.width(), QFontMetrics(caption).horizontalAdvance(range.windowTitle()) + 100);
  // Its controls stay inside it.
  for (QWidget* child : range.findChildren<QWidget*>())
    if (child->isVisibleTo(&range) && child->parentWidget() == &range)
      EXPECT_TRUE(range.rect().contains(child->geometry())) << child->metaObject()->className();

  TfrAbout about;
  ASSERT_NE(about.OkButton(), nullptr);
  about.show();
  QApplication::processEvents();
  EXPECT_TRUE(about.rect().contains(about.OkButton()->geometry()));
  about.OkButton()->click();
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

// New document windows cascade inside the document area: none runs past its edges.
TEST(FigureGestures, NewDocumentWindowsStayInsideTheArea) {
  AppSession app;
  TfrMain& m = app.Main();
  QMdiArea* area = m.findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  const QRect inside = area->viewport()->rect();
  for (int i = 0; i < 12; ++i) {
    TfrChild* c = m.CreateChildForm(QString("window %1").arg(i));
    c->Document()->FileSaved = true;
    QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(c->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(inside.contains(sub->geometry())) << i << ": " << sub->geometry().x() << "," << sub->geometry().y()
                                                  << " " << sub->width() << "x" << sub->height();
  }
}

// Every window and dialog of the program, shown on this screen, lies inside the screen's
// available area and keeps clear of the main window's menu bar and toolbars (run it on a small
// screen: the offscreen screen is 800x600; xvfb-run -s "-screen 0 1280x800x24").
TEST(FigureGestures, EveryWindowOnASmallScreen) {
  AppSession app;
  TfrMain& m = app.Main();
  TfrChild* c = OneColumn(m, 4);
  QApplication::processEvents();
  QScreen* screen = m.screen();
  ASSERT_NE(screen, nullptr);
  const QRect avail = screen->availableGeometry();
  auto inside = [&](QWidget* w) { return avail.contains(w->frameGeometry()); };
  SettledFrame(m);  // the main window's fitting after it is framed
  EXPECT_TRUE(inside(&m)) << "main window";
  // Tool windows keep clear of the menu bar and the toolbars; dialogs stand over the main window
  // but below its menu bar.
  const QRect bars(m.frameGeometry().topLeft(),
                   QPoint(m.frameGeometry().right(), m.centralWidget()->mapToGlobal(QPoint(0, 0)).y() - 1));
  const QRect menu(m.menuBar()->mapToGlobal(QPoint(0, 0)), m.menuBar()->size());
  for (int id = 0; id < static_cast<int>(ToolWindowId::Count); ++id) {
    QWidget* w = m.ToolWidget(static_cast<ToolWindowId>(id));
    if (!w || !w->isWindow()) continue;
    SCOPED_TRACE(w->windowTitle().toStdString());
    const bool was = w->isVisible();
    w->show();  // modal ones too, without waiting on them
    SettledFrame(*w, 600);
    EXPECT_TRUE(inside(w)) << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
                           << w->frameGeometry().width() << "x" << w->frameGeometry().height();
    EXPECT_FALSE(w->frameGeometry().intersects(menu)) << "over the menu bar";
    if (w->windowType() == Qt::Tool) EXPECT_FALSE(w->frameGeometry().intersects(bars)) << "over the toolbars";
    if (!was) w->hide();
  }
  c->Document()->FileSaved = true;
}

// At start-up the font box shows the default face's name from its start, and the fragments window
// its "load a file first" text from its start.
TEST(FigureGestures, StartUpTextsShowFromTheirStart) {
  AppSession app;
  TfrMain& m = app.Main();
  QApplication::processEvents();
  auto* fonts = m.findChild<QComboBox*>(QStringLiteral("Fonts"));
  ASSERT_NE(fonts, nullptr);
  ASSERT_NE(fonts->lineEdit(), nullptr);
  EXPECT_EQ(fonts->currentText(), QString("Times New Roman"));
  EXPECT_EQ(fonts->lineEdit()->cursorPosition(), 0);
  EXPECT_GE(fonts->lineEdit()->width(), fonts->lineEdit()->fontMetrics().horizontalAdvance(fonts->currentText()));
  QWidget* fragments = m.ToolWidget(ToolWindowId::Contributions);
  ASSERT_NE(fragments, nullptr);
  fragments->show();
  QApplication::processEvents();  // laid out
  bool found = false;
  for (QLabel* l : fragments->findChildren<QLabel*>())
    if (l->text().startsWith("Load molecular orbital") && l->isVisible()) {
      found = true;
      EXPECT_GE(l->x(), 0);
      EXPECT_LE(l->x() + l->width(), l->parentWidget()->width() + l->width() / 2);
    }
  EXPECT_TRUE(found);
}
