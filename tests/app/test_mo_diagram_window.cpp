// The document window offscreen: its size from the main window's, the save prompt on close, the
// title edited in place as one undo step, and the calculation headers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "app/bridge/qtmap.h"
#include "app/docwindow/frchild.h"
#include "app/richtext/richeditors.h"
#include "chart_test_util.h"
#include "doc_test_util.h"
#include "orbitals/workmo.h"

using namespace zt;
using namespace zt::doctest;

namespace {

struct TTestHooks : TChildAppHooks {
  Answer answer = Answer::Cancel;
  int asked = 0, saves = 0;
  bool saveSucceeds = false;
  std::string lastText;
  QSize MainWindowSize() const override { return QSize(1200, 900); }
  Answer AskSaveChanges(const std::string& text) override {
    ++asked;
    lastText = text;
    return answer;
  }
  void SaveDocument(TDocument& d) override {
    ++saves;
    if (saveSucceeds) d.FileSaved = true;
  }
};

struct TNoSleep : ISleeper {};

bool TryClose(TfrChild& w) {
  QCloseEvent e;
  QCoreApplication::sendEvent(&w, &e);
  return e.isAccepted();
}

}  // namespace

TEST(MoDiagramWindow, SizeFromTheMainWindowAndSavePrompt) {
  TTestHooks hooks;
  TNoSleep sleeper;
  TfrChild w(&hooks, nullptr, &sleeper);
  EXPECT_EQ(w.size(), QSize(400, 750));
  EXPECT_EQ(w.ScrollBar1()->value(), 1000);
  w.Document()->FileName = "a.orbs";
  w.Document()->FileSaved = false;
  hooks.answer = TChildAppHooks::Answer::Cancel;
  EXPECT_FALSE(TryClose(w));
  EXPECT_EQ(hooks.lastText, "Do you want to save changes in \"a.orbs\"?");
  {
    // The question names what the title shows while the document has no file of its own, and
    // the file once it has one.
    TTestHooks named;
    TfrChild o(&named, nullptr, &sleeper);
    o.setWindowTitle("dvb_sp.out");
    ASSERT_EQ(o.Document()->FileName, "Untitled1");
    o.Document()->FileSaved = false;
    EXPECT_FALSE(TryClose(o));
    EXPECT_EQ(named.lastText, "Do you want to save changes in \"dvb_sp.out\"?");
    o.Document()->FileName = "/data/run/benzene.orbs";
    EXPECT_FALSE(TryClose(o));
    EXPECT_EQ(named.lastText, "Do you want to save changes in \"/data/run/benzene.orbs\"?");
    o.Document()->FileSaved = true;
  }
  hooks.answer = TChildAppHooks::Answer::Yes;
  EXPECT_FALSE(TryClose(w));  // the save did not save
  EXPECT_EQ(hooks.saves, 1);
  hooks.saveSucceeds = true;
  EXPECT_TRUE(TryClose(w));
  // A document that failed to load closes without a prompt.
  TfrChild w2(&hooks, nullptr, &sleeper);
  w2.DoDotShowSaveDialog = true;
  const int asked = hooks.asked;
  EXPECT_TRUE(TryClose(w2));
  EXPECT_EQ(hooks.asked, asked);
}

TEST(MoDiagramWindow, TitleEditIsOneUndoStep) {
  TNoSleep sleeper;
  TfrChild w(nullptr, nullptr, &sleeper);
  w.resize(600, 500);
  w.show();
  const std::string before = w.Document()->Title->Rtf();
  w.ActTitleEdit()->trigger();
  ASSERT_TRUE(w.TextEditControl()->EditingChartText());
  QTest::keyClicks(w.TextEditControl()->Editor(), "Hello");
  w.StopEditChartText();
  EXPECT_EQ(w.Document()->UndoRedoActionListMO->Count(), 1);
  EXPECT_NE(w.Document()->Title->Rtf(), before);
  w.Document()->Undo();
  EXPECT_EQ(w.Document()->Title->Rtf(), before);
  // Closing without editing pushes nothing.
  w.StopEditChartText();
  EXPECT_EQ(w.Document()->UndoRedoActionListMO->Count(), 1);
  w.Document()->FileSaved = true;
}

TEST(MoDiagramWindow, HeadersFollowTheDrawableCalculations) {
  TNoSleep sleeper;
  TfrChild w(nullptr, nullptr, &sleeper);
  w.resize(900, 600);
  TDocument& d = *w.Document();
  TMoUnit* a = d.AddCalculation(SmallUnit(4, -10));
  TMoUnit* b = d.AddCalculation(SmallUnit(4, -9));
  TMoUnit* c = d.AddCalculation(SmallUnit(4, -8));
  TMoUnit* hidden = d.AddCalculation(SmallUnit(4, -7));
  a->SetName("one");
  b->SetName("two");
  c->SetName("three");
  d.SetVisible(hidden, false, false);
  d.ApplyOptions();
  w.UpdateHeaders();
  ASSERT_EQ(w.Headers()->count(), 3);
  w.MoveHeader(0, 2);
  const TListOfMoUnit& list = *d.WorkMo->ListOfMoUnit();
  std::vector<TMoUnit*> order;
  for (int i = 0; i < list.Count(); ++i)
    if (list.Get(i)->IsCanBeDrawn()) order.push_back(list.Get(i));
  EXPECT_EQ(order, (std::vector<TMoUnit*>{b, c, a}));
  w.UpdateHeaders();
  // (The caption shown may be elided to its column; the whole name is its tip.)
  EXPECT_EQ(w.Headers()->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString().toStdString(), b->FullName());
  d.FileSaved = true;
}

// Each caption stands centred under its calculation's levels from the moment the window opens and
// after every resize, before the chart painted at the new size; a caption wider than its column is
// elided in the middle (the "(Alpha)" end stays) with the whole name in its tip.
TEST(MoDiagramWindow, HeadersLaidOutOnOpenAndResize) {
  TNoSleep sleeper;
  auto centresAgree = [](TfrChild& w, const char* when) {
    // The chart paints, the captions are checked after it, the strip's own layout settles.
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    TDocument& d = *w.Document();
    w.MoChart()->MeasureLayout();
    const TListOfMoUnit& list = *d.WorkMo->ListOfMoUnit();
    QHeaderView* h = w.Headers();
    int s = 0;
    for (int i = 0; i < list.Count(); ++i) {
      TMoUnit* u = list.Get(i);
      if (!u->IsCanBeDrawn()) continue;
      const TRect r = d.GetScreenMoUnitRect(u);
      const int levels = w.MoChart()->mapTo(&w, QPoint((r.Left + r.Right) / 2, 0)).x();
      const int caption = h->mapTo(&w, QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, 0)).x();
      EXPECT_NEAR(caption, levels, 2) << when << ", column " << s;
      ++s;
    }
    EXPECT_EQ(s, h->count()) << when;
  };
  {
    // One calculation: its caption in the middle, not at the left.
    TfrChild w(nullptr, nullptr, &sleeper);
    w.resize(300, 400);
    TMoUnit* u = w.Document()->AddCalculation(SmallUnit(4, -10));
    u->SetName("benzene_rhf_vec.out");
    w.Document()->ApplyOptions();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    centresAgree(w, "opened");
    w.resize(700, 500);
    centresAgree(w, "widened");
    w.resize(260, 500);
    centresAgree(w, "narrowed");
    w.Document()->FileSaved = true;
  }
  {
    TfrChild w(nullptr, nullptr, &sleeper);
    w.resize(640, 480);
    TDocument& d = *w.Document();
    d.AddCalculation(SmallUnit(4, -10))->SetName("benzene_rhf_vec.out");
    d.AddCalculation(SmallUnit(4, -9))->SetName("dvb_un_sp.log (Alpha)");
    d.AddCalculation(SmallUnit(4, -8))->SetName("dvb_un_sp.log (Beta)");
    d.ApplyOptions();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    centresAgree(w, "three opened");
    w.resize(330, 480);
    centresAgree(w, "three narrowed");
    QHeaderView* h = w.Headers();
    EXPECT_EQ(h->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), "dvb_un_sp.log (Alpha)");
    // Narrower than "dvb_un_sp.log (Alpha)": the caption shows its start and its end with an
    // ellipsis between, and fits its column (not cut at both sides).
    const QFontMetrics fm(h->font());
    ASSERT_LT(h->sectionSize(1), fm.horizontalAdvance("dvb_un_sp.log (Alpha)"));
    for (int s = 0; s < 3; ++s) {
      const QString shown = h->model()->headerData(s, Qt::Horizontal).toString();
      EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
      EXPECT_LE(fm.horizontalAdvance(shown), h->sectionSize(s)) << shown.toStdString();
    }
    EXPECT_TRUE(h->model()->headerData(1, Qt::Horizontal).toString().endsWith(")"));
    const QImage strip = w.grab().toImage();
    strip.save(zt_test::OutputDir() + "/mo_diagram_headers_narrow.png");
    d.FileSaved = true;
  }
}

// The window's own paint (paintEvent): the energy interval being dragged is cut at the plot's
// last column, nothing of it in the margin right of the plot.
TEST(MoDiagramWindow, IntervalBandStaysInThePlot) {
  TNoSleep sleeper;
  TfrChild w(nullptr, nullptr, &sleeper);
  w.resize(600, 500);
  w.show();
  TDocument& d = *w.Document();
  d.AddCalculation(SmallUnit(6, -10));
  d.ApplyOptions();
  w.ShowAll(false, false);
  w.Painter().Gesture.CreatingNewEnergyRange = true;
  w.Painter().Gesture.FirstEnergyRange = -8;
  w.Painter().Gesture.SecondEnergyRange = -6;
  const QImage img = w.MoChart()->grab().toImage();
  img.save(QString(ZT_TEST_OUTPUT_DIR) + "/mo_window_interval.png");
  const TChartGeometry& g = w.MoChart()->Geometry();
  const TRect plot = g.PlotRect();
  ASSERT_LT(plot.Right + 1, img.width());
  const int top = g.ValueToPixel(TAxisSide::Left, -6);
  EXPECT_EQ(img.pixelColor(plot.Right, top), ToQColor(MoDiagramPainter::kHoverColor));
  for (int x = plot.Right + 1; x < img.width(); ++x)
    for (int y = plot.Top; y <= plot.Bottom; ++y) ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
  d.FileSaved = true;
}
