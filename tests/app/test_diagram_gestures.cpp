// Editing the MO diagram of a document window with real Qt events (offscreen), on the
// divinylbenzene diagram (Gaussian dvb_sp.out): a mark typed in place, a mark dragged, a
// connector drawn, the connector cursors, the wheel, "." opening "Set MO Text", the context
// menu's dialogs and the double click on the energy axis.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QWheelEvent>

#include <filesystem>
#include <vector>

#include "app/docwindow/frchild.h"
#include "app/docwindow/setmotext.h"
#include "app/richtext/richdocument.h"
#include "app/richtext/richeditors.h"
#include "app/toolwnd/balloontip.h"
#include "chart_test_util.h"
#include "document_test_util.h"
#include "orbitals/levelbars.h"
#include "orbitals/workmo.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#endif

using namespace zt;
using namespace zt::doctest;

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT

namespace {

struct TNoSleep : ISleeper {};

struct TGestureHooks : TChildAppHooks {
  std::string symbol = "\xCF\x83";
  int zoomIn = 0, asked = 0;
  Answer answer = Answer::No;
  Answer AskSaveChanges(const std::string&) override {
    ++asked;
    return answer;
  }
  void ZoomIn() override { ++zoomIn; }
  std::string SymbolText() const override { return symbol; }
};

std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }

// A shown 800 x 600 document window on divinylbenzene, the energy window [-12, 6].
struct TWindow {
  TNoSleep sleeper;
  TGestureHooks hooks;
  ToolState tools;
  std::unique_ptr<TfrChild> w;
  TMoUnit* unit = nullptr;

  bool Load() {
    if (!std::filesystem::exists(Fixture("gaussian/dvb_sp.out"))) return false;
    RegisterGaussianLoader();
    auto u = TMoUnit::CreateEmpty();
    if (!ReadFile(Loaders(), *u, Fixture("gaussian/dvb_sp.out"), nullptr, 2)) return false;
    w = std::make_unique<TfrChild>(&hooks, &tools, &sleeper);
    w->resize(840, 660);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return false;
    unit = w->Document()->AddCalculation(std::move(u));
    w->Document()->ApplyOptions();
    w->SetScroll(*w->Document(), w->Viewport().AxisMinimum(), w->Viewport().AxisMaximum(), -12, 6, false, 1, false);
    w->MoChart()->repaint();  // the painter measures the axis and sets the bottom axis
    return true;
  }
  ~TWindow() {
    if (w) w->Document()->FileSaved = true;
  }
  QWidget* Chart() const { return w->MoChart(); }
  TChartWidget* MoChart() const { return w->MoChart(); }
  TDocument& Doc() const { return *w->Document(); }
  TChartGeometry& G() const { return w->MoChart()->Geometry(); }
  QPoint Mid(int mo) const {
    const TPoint p = unit->ListOfMoSeries()->Get(mo - 1)->GetMiddleScreenPoint();
    return QPoint(p.X, p.Y);
  }
  int Steps() const { return Doc().UndoRedoActionListMO->StateNumber; }
};

std::string PlainText(const TMemoryStream& rtf) {
  QTextDocument doc;
  LoadRtf(doc, RichTextBytes(rtf));
  return doc.toPlainText().toStdString();
}

}  // namespace

TEST(DiagramGestures, TypedMarkDraggedMarkAndConnector) {
  TWindow t;
  if (!t.Load()) GTEST_SKIP() << "fixture, importer or window missing";
  const TRect plot = t.G().PlotRect();
  const QPoint empty(plot.Left + 40, t.G().YValueToPixel(-1.5));

  // The text tool opens the mark editor on the empty plot; typed text becomes one creation.
  t.tools.SetAct(DRAW_TEXT);
  QTest::mouseClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, empty);
  TMoMarkEditControl* editor = t.w->MoMarkEditControl();
  ASSERT_NE(editor->EditingMoMark(), nullptr);
  ASSERT_TRUE(editor->Editor()->isVisible());
  QTest::keyClicks(editor->Editor(), "HOMO");
  t.w->StopAddingMoMark();
  EXPECT_EQ(editor->EditingMoMark(), nullptr);
  ASSERT_EQ(t.Steps(), 1);
  ASSERT_EQ(t.Doc().MoMarks->Count(), 1);
  TMoMark* mark = t.Doc().MoMarks->Get(0);
  EXPECT_EQ(PlainText(mark->TextData), "HOMO");
  EXPECT_TRUE(mark->IsCanBeDrawn());
  EXPECT_GT(mark->Width(), 20);

  // Dragged with the move tool by (30, 20): one step, undone exactly.
  t.tools.SetAct(MOVE_TEXT);
  const QPoint c(mark->ScreenLeft() + mark->Width() / 2, mark->ScreenMiddleY());
  const double left0 = mark->FLeft, mid0 = mark->MiddleY();
  const int sx = mark->ScreenLeft(), sy = mark->ScreenMiddleY();
  QTest::mousePress(t.Chart(), Qt::LeftButton, Qt::NoModifier, c);
  EXPECT_TRUE(t.w->Painter().Gesture.StartMove);
  EXPECT_EQ(t.Chart()->cursor().shape(), Qt::BlankCursor);
  QTest::mouseMove(t.Chart(), QPoint(c.x() + 15, c.y() + 10));
  QTest::mouseMove(t.Chart(), QPoint(c.x() + 30, c.y() + 20));
  QTest::mouseRelease(t.Chart(), Qt::LeftButton, Qt::NoModifier, QPoint(c.x() + 30, c.y() + 20));
  EXPECT_FALSE(t.w->Painter().Gesture.StartMove);
  EXPECT_EQ(t.Steps(), 2);
  EXPECT_EQ(mark->ScreenLeft(), sx + 30);
  EXPECT_EQ(mark->ScreenMiddleY(), sy + 20);
  t.Doc().Undo();
  EXPECT_EQ(mark->FLeft, left0);
  EXPECT_EQ(mark->MiddleY(), mid0);

  // A connector by two clicks, with the connector cursors on the way.
  t.tools.SetAct(DRAW_CONNECTOR);
  QTest::mouseMove(t.Chart(), t.Mid(35) + QPoint(0, -30));
  EXPECT_EQ(t.Chart()->cursor().shape(), Qt::BitmapCursor);
  const QPixmap noEnd = t.Chart()->cursor().pixmap();
  QTest::mouseClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, t.Mid(35));
  QTest::mouseMove(t.Chart(), t.Mid(36) + QPoint(0, -30));
  EXPECT_EQ(t.w->Painter().Gesture.FirstGraphicMoComp, t.unit->ListOfMoSeries()->Get(34));
  EXPECT_NE(t.Chart()->cursor().pixmap().toImage(), noEnd.toImage());
  QTest::mouseClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, t.Mid(36));
  ASSERT_EQ(t.Doc().MoConnectors->Count(), 1);
  EXPECT_EQ(t.Doc().MoConnectors->Get(0)->SecondGrMoComp(), t.unit->ListOfMoSeries()->Get(35));
  EXPECT_EQ(t.w->Painter().Gesture.FirstGraphicMoComp, nullptr);
  EXPECT_EQ(t.Steps(), 2);

  // 10 000 characters typed into a new mark: one more creation, the diagram still paints.
  t.tools.SetAct(DRAW_TEXT);
  QTest::mouseClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, QPoint(plot.Left + 40, t.G().YValueToPixel(-3.0)));
  ASSERT_NE(editor->EditingMoMark(), nullptr);
  editor->Editor()->insertPlainText(QString(10000, QChar('x')));
  t.w->StopAddingMoMark();
  EXPECT_EQ(t.Steps(), 3);
  ASSERT_EQ(t.Doc().MoMarks->Count(), 2);
  EXPECT_EQ(PlainText(t.Doc().MoMarks->Get(1)->TextData).size(), 10000u);
  (void)t.w->Painter().RenderImage(1, false);
  t.Doc().Undo();

  // The drawing shows the mark and the connector.
  const QImage img = t.w->Painter().RenderImage(1, false);
  img.save(zt_test::OutputDir() + "/gestures_dvb.png");
  int ink = 0;
  for (int x = mark->ScreenLeft(); x < mark->ScreenLeft() + mark->Width(); ++x)
    for (int y = mark->ScreenTop(); y < mark->ScreenTop() + mark->Height(); ++y) ink += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(ink, 10);
}

TEST(DiagramGestures, WheelKeysMenuAndDialogs) {
  TWindow t;
  if (!t.Load()) GTEST_SKIP() << "fixture, importer or window missing";
  int ranges = 0, optionsPage = -100;
  t.w->OnSetEnergyRange = [&] { ++ranges; };
  t.w->OnEditChartOptions = [&](int page) { optionsPage = page; };

  // The wheel pans by a sixteenth of the span per notch.
  QWheelEvent wheel(QPointF(300, 300), t.Chart()->mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(t.Chart(), &wheel);
  EXPECT_NEAR(t.w->Viewport().AxisMinimum(), -12 + 18.0 / 16, 1e-9);
  EXPECT_NEAR(t.w->Viewport().AxisMaximum(), 6 + 18.0 / 16, 1e-9);

  // Keypad plus zooms through the main window; arrows move the active level.
  t.tools.SetAct(SIMPLE_SELECTION);
  QTest::mouseClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, t.Mid(35));
  EXPECT_EQ(t.Doc().ActiveSer, t.unit->ListOfMoSeries()->Get(34));
  QTest::keyClick(t.Chart(), Qt::Key_Up);
  EXPECT_EQ(t.Doc().ActiveSer, t.unit->ListOfMoSeries()->Get(35));
  QTest::keyClick(t.Chart(), Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(t.hooks.zoomIn, 1);
  QTest::keyClick(t.Chart(), Qt::Key_Plus);  // the plus of the main keyboard is not the zoom
  EXPECT_EQ(t.hooks.zoomIn, 1);

  // "." shows "Set MO Text" with its editor focused, under the selection tool only.
  TfrToolMOData moText(&t.hooks);
  t.tools.SetAct(MOVE_TEXT);
  QTest::keyClick(t.Chart(), Qt::Key_Period);
  EXPECT_FALSE(moText.isVisible());
  t.tools.SetAct(SIMPLE_SELECTION);
  t.w->activateWindow();
  t.Chart()->setFocus();
  QTest::keyClick(t.Chart(), Qt::Key_Period);
  EXPECT_TRUE(moText.isVisible());
  EXPECT_EQ(moText.Document(), &t.Doc());
  EXPECT_EQ(moText.focusWidget(), moText.reMOText());
  moText.hide();

  // The context menu's dialogs are enabled; a double click on the axis strip opens "Panel".
  EXPECT_TRUE(t.w->ActSetEnergyRange()->isEnabled());
  EXPECT_TRUE(t.w->ActEditChartOptions()->isEnabled());
  t.w->ActSetEnergyRange()->trigger();
  t.w->ActEditChartOptions()->trigger();
  EXPECT_EQ(ranges, 1);
  EXPECT_EQ(optionsPage, -1);
  const TRect band = t.G().AxisBand(TAxisSide::Left);
  QTest::mouseDClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, QPoint((band.Left + band.Right) / 2, 300));
  EXPECT_EQ(optionsPage, 2);
  EXPECT_FALSE(t.w->Painter().Gesture.CreatingNewEnergyRange);
  EXPECT_EQ(t.Steps(), 0);
}

// Marks of a document read from its file are rendered by the window's mark editor, as typed.
TEST(DiagramGestures, MarksOfASavedDocumentAreRenderedWhenRead) {
  TWindow t;
  if (!t.Load()) GTEST_SKIP() << "fixture, importer or window missing";
  t.tools.SetAct(DRAW_TEXT);
  const TRect plot = t.G().PlotRect();
  QTest::mouseClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, QPoint(plot.Left + 40, t.G().YValueToPixel(-1.5)));
  QTest::keyClicks(t.w->MoMarkEditControl()->Editor(), "LUMO+1");
  t.w->StopAddingMoMark();
  ASSERT_EQ(t.Doc().MoMarks->Count(), 1);
  const int width = t.Doc().MoMarks->Get(0)->Width(), height = t.Doc().MoMarks->Get(0)->Height();
  TTempDir dir;
  const std::string file = dir.File("marks.orbs");
  t.Doc().SaveToOrbsFile(file);

  EXPECT_TRUE(t.Doc().FileSaved);

  // A mark being typed when the saved document is closed: the question is asked.
  QTest::mouseClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, QPoint(plot.Left + 40, t.G().YValueToPixel(-3.5)));
  QTest::keyClicks(t.w->MoMarkEditControl()->Editor(), "new");
  t.hooks.answer = TChildAppHooks::Answer::Cancel;
  QCloseEvent close;
  QCoreApplication::sendEvent(t.w.get(), &close);
  EXPECT_FALSE(close.isAccepted());
  EXPECT_EQ(t.hooks.asked, 1);
  EXPECT_EQ(t.Doc().MoMarks->Count(), 2);

  TNoSleep sleeper;
  TfrChild again(nullptr, nullptr, &sleeper);
  ASSERT_TRUE(again.Document()->LoadFromOrbsFile(file));
  ASSERT_EQ(again.Document()->MoMarks->Count(), 1);
  EXPECT_EQ(again.Document()->MoMarks->Get(0)->Width(), width);
  EXPECT_EQ(again.Document()->MoMarks->Get(0)->Height(), height);
  again.Document()->FileSaved = true;
}

TEST(DiagramGestures, TitleBandHintMenuAndEditing) {
  TWindow t;
  if (!t.Load()) GTEST_SKIP() << "fixture, importer or window missing";
  t.Doc().Title->SetVisible(true);
  t.w->EditTitle();
  QTest::keyClicks(t.w->TextEditControl()->Editor(), "Divinylbenzene");
  t.w->StopEditChartText();
  ASSERT_EQ(t.Steps(), 1);
  t.MoChart()->repaint();
  const int top = t.Doc().Title->Top(), h = t.Doc().Title->Height();
  ASSERT_GT(h, 0);
  const QPoint inTitle(300, top + h / 2);

  // Hovering the title band shows the hint; leaving it takes the hint away.
  QTest::mouseMove(t.Chart(), inTitle);
  EXPECT_EQ(BalloonTip::LastShown().text.toStdString(), "Double click here to edit title text");
  EXPECT_NE(BalloonTip::Current(), nullptr);
  QTest::mouseMove(t.Chart(), t.Mid(35) + QPoint(0, -40));
  EXPECT_EQ(BalloonTip::Current(), nullptr);

  // A right click there with nothing active or selected: the menu with "Edit title" only.
  QTest::mouseClick(t.Chart(), Qt::RightButton, Qt::NoModifier, inTitle);
  EXPECT_TRUE(t.w->ContextMenu()->isVisible());
  EXPECT_TRUE(t.w->ActTitleEdit()->isVisible());
  EXPECT_FALSE(t.w->ActFootEdit()->isVisible());
  t.w->ContextMenu()->hide();

  // A double click on the title opens its editor; a press in the plot closes it, unchanged: no
  // step.
  QTest::mouseDClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, inTitle);
  EXPECT_EQ(t.w->TextEditControl()->EditingChartText(), t.Doc().Title.get());
  QTest::mouseClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, t.Mid(35) + QPoint(0, -40));
  EXPECT_EQ(t.w->TextEditControl()->EditingChartText(), nullptr);
  EXPECT_EQ(t.Steps(), 1);
}

// The title and foot hint points at the pointer and so stands under it: the presses land on the
// hint, as on a screen, and are the chart's.  A right press opens the menu with "Edit title" or
// "Edit foot"; a double click opens the editor.
TEST(DiagramGestures, PressesOnTheTitleAndFootHintReachTheChart) {
  TWindow t;
  if (!t.Load()) GTEST_SKIP() << "fixture, importer or window missing";
  t.Doc().Title->SetVisible(true);
  t.Doc().Foot->SetVisible(true);
  t.Doc().Title->Update();
  t.Doc().Foot->Update();
  t.MoChart()->repaint();
  ASSERT_GT(t.Doc().Title->Height(), 0);
  ASSERT_GT(t.Doc().Foot->Height(), 0);
  struct TBand {
    const char* name;
    QPoint at;
    QAction* shown;
    QAction* hidden;
    const TDocumentChartText* text;
  };
  const TBand bands[] = {
      {"title", QPoint(300, t.Doc().Title->Top() + t.Doc().Title->Height() / 2), t.w->ActTitleEdit(),
       t.w->ActFootEdit(), t.Doc().Title.get()},
      {"foot", QPoint(300, t.Doc().Foot->Top() + t.Doc().Foot->Height() / 2), t.w->ActFootEdit(),
       t.w->ActTitleEdit(), t.Doc().Foot.get()},
  };
  const QPoint inPlot = t.Mid(35) + QPoint(0, -40);
  for (const TBand& band : bands) {
    SCOPED_TRACE(band.name);
    QTest::mouseMove(t.Chart(), inPlot);
    QTest::mouseMove(t.Chart(), band.at);
    ASSERT_NE(BalloonTip::Current(), nullptr);
    const QPoint global = t.Chart()->mapToGlobal(band.at);
    // What a press at the pointer lands on: the hint.
    QWidget* under = QApplication::widgetAt(global);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->window(), BalloonTip::Current());
    QTest::mouseClick(under, Qt::RightButton, Qt::NoModifier, under->mapFromGlobal(global));
    EXPECT_TRUE(t.w->ContextMenu()->isVisible());
    EXPECT_TRUE(band.shown->isVisible());
    EXPECT_FALSE(band.hidden->isVisible());
    t.w->ContextMenu()->hide();
    // The hint is still there: a double click on it opens the text's editor.
    ASSERT_NE(BalloonTip::Current(), nullptr);
    QWidget* target = QApplication::widgetAt(global);
    ASSERT_NE(target, nullptr);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFromGlobal(global));
    EXPECT_EQ(t.w->TextEditControl()->EditingChartText(), band.text);
    t.w->StopEditChartText();
  }
}

// The foot sits under the plot, one line high when it is empty; every row from its top down to the
// chart's edge is its band: wherever the hint offers the foot, a double click opens its editor.
// A hidden foot has no band.
TEST(DiagramGestures, FootBandReachesTheChartsEdge) {
  TWindow t;
  if (!t.Load()) GTEST_SKIP() << "fixture, importer or window missing";
  t.Doc().Foot->SetVisible(true);
  t.Doc().Foot->Update();
  t.MoChart()->repaint();
  const int top = t.Doc().Foot->Top(), h = t.Doc().Foot->Height();
  ASSERT_GT(h, 0);
  const int edge = t.Chart()->height() - 1;
  ASSERT_GT(edge - (top + h), 10) << "no margin under the foot";
  const QPoint inPlot = t.Mid(35) + QPoint(0, -40);
  std::vector<int> rows;
  for (int y = top; y < edge; y += 4) rows.push_back(y);
  rows.push_back(edge);
  for (int y : rows) {
    SCOPED_TRACE(y);
    QTest::mouseMove(t.Chart(), inPlot);
    QTest::mouseMove(t.Chart(), QPoint(300, y));
    ASSERT_NE(BalloonTip::Current(), nullptr);
    EXPECT_EQ(BalloonTip::LastShown().text.toStdString(), "Double click here to edit foot text");
    QTest::mouseDClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, QPoint(300, y));
    EXPECT_EQ(t.w->TextEditControl()->EditingChartText(), t.Doc().Foot.get());
    t.w->StopEditChartText();
  }
  // Just above the foot is the plot's axis: no hint there.
  QTest::mouseMove(t.Chart(), QPoint(300, top - 2));
  EXPECT_EQ(BalloonTip::Current(), nullptr);

  t.Doc().Foot->SetVisible(false);
  t.Doc().Foot->Update();
  t.MoChart()->repaint();
  QTest::mouseMove(t.Chart(), inPlot);
  QTest::mouseMove(t.Chart(), QPoint(300, edge - 2));
  EXPECT_EQ(BalloonTip::Current(), nullptr);
  QTest::mouseDClick(t.Chart(), Qt::LeftButton, Qt::NoModifier, QPoint(300, edge - 2));
  EXPECT_EQ(t.w->TextEditControl()->EditingChartText(), nullptr);
  EXPECT_EQ(t.Steps(), 0);
}

#endif  // ZT_MO_DIAGRAM_HAVE_IMPORT
