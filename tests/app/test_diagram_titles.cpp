// The title and foot of the MO diagram in its document window: rendered from the document's rich
// text when the window is made, when a document is read and whenever the chart changes its size;
// they stand between the chart's edge and the plot area, which starts below the title.
#include <gtest/gtest.h>

#include <QImage>
#include <QTextDocument>

#include <cmath>

#include "app/richtext/richdocument.h"
#include "app/richtext/richeditors.h"
#include "chart_test_util.h"
#include "document_test_util.h"
#include "dvb_window_test_util.h"
#include "document/orbsfile.h"
#include "present/documentoptions.h"
#include "present/options.h"

using namespace zt;
using namespace zt_test;

namespace {

// The bounding box of the pixels of a colour family within rows [top, bottom).
struct TInk {
  int count = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  double CentreX() const { return (left + right) / 2.0; }
};

template <class Pred>
TInk InkIn(const QImage& img, int top, int bottom, Pred is) {
  TInk ink;
  for (int y = std::max(top, 0); y < std::min(bottom, img.height()); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (is(img.pixelColor(x, y))) {
        ++ink.count;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

// The default title is navy.
bool Navy(const QColor& c) { return c.blue() > c.red() + 50 && c.blue() > c.green() + 50; }
bool Red(const QColor& c) { return c.red() > c.green() + 80 && c.red() > c.blue() + 80; }

int HalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The chart's top margin the title asks for.
int ExpectedTopMargin(const TDocument& d, const TChartGeometry& g) {
  const int ht = d.Title->GetVisible() ? d.Title->Height() : 0;
  const int hf = d.Foot->GetVisible() ? d.Foot->Height() : 0;
  return HalfEven((g.ClientHeight - ht - hf) * d.Options()->GeneralOptions->MarginTop / 100.0) + ht;
}

std::string PlainTitle(const TDocument& d) {
  QTextDocument doc;
  LoadRtf(doc, RichTextBytes(d.Title->TextData));
  return doc.toPlainText().trimmed().toStdString();
}

constexpr const char* kStoredTitle =
    R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Liberation Sans;}}{\colortbl ;\red200\green0\blue0;})"
    R"(\pard\qc\cf1\f0\fs56 Divinylbenzene\par})";

}  // namespace

// A window made and shown has its title and foot rendered: the default title takes its room.
TEST(DiagramTitles, NewWindowRendersTheDefaultTitle) {
  TDvbWindow t;
  ASSERT_TRUE(t.Show());
  TDocument& d = t.Doc();
  ASSERT_TRUE(d.Title->GetVisible());
  ASSERT_NE(d.Title->MetaFile, nullptr);
  ASSERT_NE(d.Foot->MetaFile, nullptr);
  EXPECT_GT(d.Title->Height(), 15);
  EXPECT_EQ(d.Title->MetaFile->Width(), d.Title->Width());
  EXPECT_EQ(PlainTitle(d), "Molecular Orbitals");
  EXPECT_EQ(t.G().MarginTop, ExpectedTopMargin(d, t.G()));
  EXPECT_GE(t.G().PlotRect().Top, d.Title->Bottom());
  // The stored RTF is only read.
  EXPECT_EQ(d.Title->Rtf(), std::string(kDefaultMoTitleRtf));
  const QImage img = t.Screen();
  EXPECT_GT(InkIn(img, d.Title->Top(), d.Title->Bottom(), Navy).count, 100);
}

// dvb_sp.out in a new window: the title's ink lies in the top band, centred across the chart's
// width between its margins, and the plot with its level bars starts below it.
TEST(DiagramTitles, TitleOfANewDiagramStandsAboveThePlot) {
  TDvbWindow t;
  if (!t.Load()) GTEST_SKIP() << "fixture, importer or window missing";
  TDocument& d = t.Doc();
  const QImage img = t.Screen();
  img.save(OutputDir() + "/titles_dvb_default.png");
  const int top = d.Title->Top(), bottom = d.Title->Bottom();
  EXPECT_EQ(top, HalfEven((t.G().ClientHeight - d.Title->Height() - d.Foot->Height()) *
                          d.Options()->GeneralOptions->MarginTop / 100.0));
  const TInk ink = InkIn(img, 0, img.height(), Navy);
  ASSERT_GT(ink.count, 100);
  EXPECT_GE(ink.top, top);
  EXPECT_LT(ink.bottom, bottom);
  EXPECT_NEAR(ink.CentreX(), d.Title->Left() + d.Title->Width() / 2.0, 4);
  const TRect plot = t.G().PlotRect();
  EXPECT_EQ(plot.Top, t.G().MarginTop);
  EXPECT_EQ(t.G().MarginTop, ExpectedTopMargin(d, t.G()));
  EXPECT_GE(plot.Top, bottom);
  // The levels are drawn inside the plot: the highest visible bar is below the title.
  EXPECT_GT(t.Mid(36).y(), bottom);
  // Hidden, the title takes no room and is not drawn.
  d.Options()->TitleFootOptions->Title->Visible = false;
  d.ApplyOptions();
  t.w->MoChart()->repaint();
  EXPECT_EQ(t.G().MarginTop, ExpectedTopMargin(d, t.G()));
  EXPECT_LT(t.G().MarginTop, plot.Top);
  EXPECT_EQ(InkIn(t.Screen(), 0, t.G().MarginTop, Navy).count, 0);
}

// A document read from its file shows the title it stored, at the width of the reading window.
TEST(DiagramTitles, DocumentReadFromAFileShowsItsStoredTitle) {
  TDvbWindow t;
  if (!t.Load()) GTEST_SKIP() << "fixture, importer or window missing";
  const int defaultHeight = t.Doc().Title->Height();
  t.Doc().Title->SetRtf(kStoredTitle);
  doctest::TTempDir dir;
  const std::string file = dir.File("title.orbs");
  t.Doc().SaveToOrbsFile(file);

  TDvbWindow again;
  ASSERT_TRUE(again.Show(700, 600));
  ASSERT_TRUE(again.Doc().LoadFromOrbsFile(file));
  again.w->MoChart()->repaint();
  TDocument& d = again.Doc();
  EXPECT_EQ(d.Title->Rtf(), std::string(kStoredTitle));
  EXPECT_EQ(PlainTitle(d), "Divinylbenzene");
  ASSERT_NE(d.Title->MetaFile, nullptr);
  EXPECT_GT(d.Title->Height(), defaultHeight);  // 28 points against 16
  EXPECT_EQ(d.Title->MetaFile->Width(), d.Title->Width());
  EXPECT_EQ(again.G().MarginTop, ExpectedTopMargin(d, again.G()));
  const QImage img = again.Screen();
  img.save(OutputDir() + "/titles_dvb_stored.png");
  const TInk ink = InkIn(img, 0, img.height(), Red);
  ASSERT_GT(ink.count, 200);
  EXPECT_GE(ink.top, d.Title->Top());
  EXPECT_LT(ink.bottom, d.Title->Bottom());
  EXPECT_LE(d.Title->Bottom(), again.G().PlotRect().Top);
  EXPECT_EQ(InkIn(img, 0, img.height(), Navy).count, 0);  // not the default title
}

// A new size of the chart lays the title and foot out again across the new width.
TEST(DiagramTitles, ResizeRendersTheTitleAtTheNewWidth) {
  TDvbWindow t;
  if (!t.Load()) GTEST_SKIP() << "fixture, importer or window missing";
  TDocument& d = t.Doc();
  const int wide = d.Title->Width();
  const double centreWide = InkIn(t.Screen(), 0, d.Title->Bottom(), Navy).CentreX();
  EXPECT_NEAR(centreWide, d.Title->Left() + wide / 2.0, 4);

  t.w->resize(520, 500);
  QApplication::processEvents();
  t.w->MoChart()->repaint();
  const int narrow = d.Title->Width();
  ASSERT_LT(narrow, wide - 200);
  EXPECT_EQ(d.Title->MetaFile->Width(), narrow);
  EXPECT_EQ(d.Foot->MetaFile->Width(), narrow);
  EXPECT_EQ(t.G().MarginTop, ExpectedTopMargin(d, t.G()));
  const QImage img = t.Screen();
  img.save(OutputDir() + "/titles_dvb_narrow.png");
  const TInk ink = InkIn(img, 0, d.Title->Bottom(), Navy);
  ASSERT_GT(ink.count, 100);
  EXPECT_NEAR(ink.CentreX(), d.Title->Left() + narrow / 2.0, 4);
  EXPECT_LT(ink.right, t.G().ClientWidth - t.G().MarginRight);

  // New side margins from the options: the texts are laid out across the new room at once.
  d.Options()->GeneralOptions->MarginLeft = 25;
  d.ApplyOptions();
  t.w->MoChart()->repaint();
  EXPECT_EQ(d.Title->MetaFile->Width(), d.Title->Width());
  EXPECT_LT(d.Title->Width(), narrow - 50);
  EXPECT_NEAR(InkIn(t.Screen(), 0, d.Title->Bottom(), Navy).CentreX(), d.Title->Left() + d.Title->Width() / 2.0, 4);

  // An open title editor is closed by a resize; what was typed is one undo step.
  const int steps = d.UndoRedoActionListMO->StateNumber;
  t.w->EditTitle();
  ASSERT_NE(t.w->TextEditControl()->EditingChartText(), nullptr);
  QTest::keyClicks(t.w->TextEditControl()->Editor(), "New ");
  t.w->resize(640, 520);
  QApplication::processEvents();
  EXPECT_EQ(t.w->TextEditControl()->EditingChartText(), nullptr);
  EXPECT_EQ(d.UndoRedoActionListMO->StateNumber, steps + 1);
  EXPECT_EQ(PlainTitle(d), "New Molecular Orbitals");
  EXPECT_EQ(d.Title->MetaFile->Width(), d.Title->Width());
}
