// The MO-composition tool window: its text lines, header and layout, "Display as pure", the
// decomposition-basis path (with a transformer made here), the messages, the 3D page's memory
// rule, neighbours and cache, the isovalue arrows, zoom, and the diagram's view of the window.
// The windowless helpers (app/analysis/compositiontool.h) are checked first on hand-made items.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/analysis/compositiontool.h"
#include "app/bridge/dialogservice.h"
#include "app/chart/chartwidget.h"
#include "app/docwindow/aofilterframe.h"
#include "app/docwindow/compositiontoolwindow.h"
#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"
#include "app/scene3d/scenefit.h"
#include "chart_test_util.h"
#include "report_window_test_util.h"
#include "scene_picture_test_util.h"
#include "core/errors.h"
#include "core/numlists.h"
#include "core/progress.h"
#include "density3d/cubedata.h"
#include "density3d/densjob.h"
#include "density3d/document3d.h"
#include "density3d/isocache.h"
#include "density3d/sceneviews.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "core/format.h"
#include "core/textutil.h"
#include "orbitals/aofilter.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/transformers.h"
#include "orbitals/workmo.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gamessload.h"
#include "import/moUnitRead.h"
#endif

using namespace zt;
using zt_test::CountPhase;
using zt_test::DrawnBox;
using zt_test::ExpectFitted;
using zt_test::HaveDisplay;

namespace {

// ---- windowless helpers ------------------------------------------------------------------------

std::unique_ptr<TRealPlusNameList> Items(const std::vector<std::pair<std::string, double>>& rows) {
  // Each row becomes an item with its name and value. The two other text fields are empty, so the
  // filter tests do not depend on them.
  auto l = std::make_unique<TRealPlusNameList>();
  for (const auto& [name, v] : rows) l->Add(std::make_unique<TRealPlusNameItem>(name, "", "", v));
  return l;
}

TEST(CompositionTool, HeaderByGrouping) {
  // With the second argument false, the header ends in "coefficient" whatever the grouping. With
  // true it ends in "value", and the grouping chooses the columns in front.
  EXPECT_EQ(compositionToolHeader(0, false), "At #  \"n\"  m      coefficient");
  EXPECT_EQ(compositionToolHeader(3, false), "At #  \"n\"  m      coefficient");
  EXPECT_EQ(compositionToolHeader(0, true), "At #  \"n\"  m      value");
  EXPECT_EQ(compositionToolHeader(1, true), "At #  \"n\"  l      value");
  EXPECT_EQ(compositionToolHeader(2, true), "At #  \"n\"  l      value");
  EXPECT_EQ(compositionToolHeader(3, true), "At #   value");
  EXPECT_EQ(compositionToolHeader(4, true), "Frag. name  value");
}

TEST(CompositionTool, ValueTextIsFixedAndPadded) {
  // The value is right-aligned to digits + 5 characters: 7 at 2 digits, 11 at 6, 5 at 0. A longer
  // number such as 12345.500 at 3 digits takes 9 characters and is not cut.
  EXPECT_EQ(compositionToolValueText(0.4, 2), "   0.40");
  EXPECT_EQ(compositionToolValueText(-0.4, 2), "  -0.40");
  EXPECT_EQ(compositionToolValueText(0.123456789, 6), "   0.123457");
  EXPECT_EQ(compositionToolValueText(1.5, 0), "    2");  // half to even
  EXPECT_EQ(compositionToolValueText(12345.5, 3), "12345.500");
}

// The threshold at 2 digits is the single-precision 0.01f, which is slightly below 0.01. So
// 0.0099999997 falls under it and is hidden, while 0.0099999998 and 0.01 lie above it and stay.
// Absolute values are compared, so −0.011 stays as well.
TEST(CompositionTool, HideZerosComparesWithASinglePrecisionThreshold) {
  TAOFilter none;
  const std::vector<std::pair<std::string, double>> rows = {
      {"a", 0.004}, {"b", 0.0099999997}, {"c", 0.0}, {"d", 0.011}, {"e", -0.011}, {"f", 0.01}, {"g", 0.0099999998}};
  auto items = Items(rows);
  auto shown = compositionToolLines(*items, 2, false, true, none, true);
  std::vector<std::string> names;
  // Each line starts with the item's name, so its first character identifies the row.
  for (const auto& l : shown) names.push_back(l.substr(0, 1));
  EXPECT_EQ(names, (std::vector<std::string>{"d", "e", "f", "g"}));
  EXPECT_EQ(compositionToolLines(*items, 2, false, false, none, true).size(), 7u);
  EXPECT_EQ(compositionHideZerosThreshold(2), static_cast<double>(0.01f));

  auto whole = Items({{"x", 1.0}, {"y", 1.5}});
  // At 0 digits, 1.0 is hidden and only 1.5 remains.
  const auto d0 = compositionToolLines(*whole, 0, false, true, none, true);
  ASSERT_EQ(d0.size(), 1u);
  EXPECT_EQ(d0[0][0], 'y');
}

TEST(CompositionTool, SortByMagnitudeKeepsTiesInOrderAndFilterActs) {
  auto items = std::make_unique<TRealPlusNameList>();
  items->Add(std::make_unique<TRealPlusNameItem>("C 1 s ", "s", "C 1", 0.2));
  items->Add(std::make_unique<TRealPlusNameItem>("C 1 px", "px", "C 1", -0.5));
  items->Add(std::make_unique<TRealPlusNameItem>("H 2 s ", "s", "H 2", 0.2));
  items->Add(std::make_unique<TRealPlusNameItem>("H 2 s2", "s", "H 2", -0.2));
  TAOFilter none;
  // Sorted by magnitude, largest first. The three entries of magnitude 0.2 keep their order of
  // insertion, with −0.2 last.
  const auto sorted = compositionToolLines(*items, 1, true, false, none, true);
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(sorted[0], "C 1 px  -0.5");
  EXPECT_EQ(sorted[1], "C 1 s    0.2");
  EXPECT_EQ(sorted[2], "H 2 s    0.2");
  EXPECT_EQ(sorted[3], "H 2 s2  -0.2");
  TAOFilter f;
  // Atoms "H" and AOs "s" leave the two H 2 entries, whose AO field is "s".
  f.SetFilterOptions("H", "s");
  const auto filtered = compositionToolLines(*items, 1, true, false, f, true);
  EXPECT_EQ(filtered.size(), 2u);
}

TEST(CompositionTool, IsoValueArrows) {
  struct Case {
    double from;
    int step;
    double to;
  };
  // Raw steps; the field then rounds to 5 decimals.
  const Case cases[] = {{0.02, 1, 0.03},  {0.02, -1, 0.01}, {0.01, -1, 0.009}, {0.09, 1, 0.1},
                        {0.1, 1, 0.2},    {2, 1, 2.1},      {2, -1, 1.9},      {10, 1, 11},
                        {10, -1, 9},      {0.00001, -1, 0.000009}};
  // Each step is relative to the value's size: 0.02 moves by 0.01, 2 by 0.1, 10 by 1. From 0.01,
  // stepping down gives 0.009, and from 0.09, stepping up gives 0.1.
  for (const Case& c : cases) EXPECT_NEAR(compositionIsoValueStep(c.from, c.step), c.to, 1e-8) << c.from << " " << c.step;
  // Powers of ten in single precision: 0.09 + 0.01f is not 0.1 before the field rounds it.
  EXPECT_NE(compositionIsoValueStep(0.09, 1), 0.1);
}

TEST(CompositionTool, PointsNeighboursAndMemoryPlan) {
  // Grid choices 0–3 give 1, 3, 6 and 10 points per Å. Choice 4 takes the second argument, and
  // values below 1 become 1.
  EXPECT_EQ(compositionPointsPerAng(0, 7), 1);
  EXPECT_EQ(compositionPointsPerAng(1, 7), 3);
  EXPECT_EQ(compositionPointsPerAng(2, 7), 6);
  EXPECT_EQ(compositionPointsPerAng(3, 7), 10);
  EXPECT_EQ(compositionPointsPerAng(4, 7), 7);
  EXPECT_EQ(compositionPointsPerAng(4, 0), 1);
  EXPECT_EQ(compositionPointsPerAng(4, -3), 1);

  // Indices are zero-based. Around 34 of 60, the six above come first (35–40), then the six below
  // (33–28). Around 1 of 4, there is room for only 2 and 3 above and 0 below. The predicate drops
  // indices, so 35–40 are skipped and only the six above 41 remain.
  EXPECT_EQ(compositionNeighbours(34, 60, {}), (std::vector<int>{35, 36, 37, 38, 39, 40, 33, 32, 31, 30, 29, 28}));
  EXPECT_EQ(compositionNeighbours(1, 4, {}), (std::vector<int>{2, 3, 0}));
  EXPECT_EQ(compositionNeighbours(41, 60, [](int k) { return k >= 35 && k <= 40; }),
            (std::vector<int>{42, 43, 44, 45, 46, 47}));

  struct Row {
    int64_t available;
    bool build, neighbours;
    long long fits;
  };
  for (const Row& r : {Row{2, false, false, 1}, Row{3, true, false, 2}, Row{25, true, false, 12},
                       Row{26, true, true, 13}, Row{-5, false, false, -2}}) {
    // With 2 MB per view, 2 MB builds nothing and 3 MB builds the orbital itself. Neighbours need
    // room for 13 views, the orbital plus the twelve `compositionNeighbours` gives: 26 MB allows
    // 13 views, 25 MB only 12. A negative amount builds nothing.
    const auto p = compositionMemoryPlan(2, r.available);
    EXPECT_EQ(p.Build, r.build) << r.available;
    EXPECT_EQ(p.WithNeighbours, r.neighbours) << r.available;
    EXPECT_EQ(p.Fits, r.fits) << r.available;
  }
}

TEST(CompositionTool, SourceItemNamesAndOccupation) {
  // The number is right-aligned to four characters, and a non-empty label follows in quotes.
  EXPECT_EQ(compositionSourceItemName(1, ""), "   1");
  EXPECT_EQ(compositionSourceItemName(12, "pi"), "  12 \"pi\"");
  // Occupation is shown with four decimals, rounded.
  EXPECT_EQ(compositionOccupationText(1.5), "1.5000");
  EXPECT_EQ(compositionOccupationText(0.123456), "0.1235");
}

// ---- the window on hand-made calculations -----------------------------------------------------

// Two carbon atoms (s, px, pz each) and four orbitals, no basis.
std::unique_ptr<TMoUnit> TwoAtomUnit(const std::vector<TRealArray>& coefs) {
  auto u = TMoUnit::CreateEmpty();
  TAtoms* atoms = u->LstOfAtoms();
  int pos = 0;
  for (int i = 0; i < 2; ++i) {
    // Atom i sits at z = 2.5·i, with three AOs. Its coefficient range is inclusive, so atom 1
    // covers 0–2 and atom 2 covers 3–5, six in all.
    auto a = std::make_unique<TAtom>(0.0, 0.0, 2.5 * i, "C");
    a->Number = i + 1;
    for (int code : {1, 2, 4}) a->AOs.Add(1, code);
    a->FirstPosInOccLst = pos;
    a->LastPosInOccLst = pos + 2;
    pos += 3;
    a->SetSelfAsParentToAOs();
    atoms->Add(std::move(a));
  }
  atoms->SetSelfAsParentToAtoms();
  auto mos = std::make_unique<TMOs>();
  for (size_t k = 0; k < coefs.size(); ++k) {
    auto mo = std::make_unique<TMO>(6);
    mo->OccList = coefs[k];
    // Energies −15, −12, … rise by 3. The first two orbitals hold 2 electrons, and orbital IDs
    // start at 1.
    mo->Energy = -15 + 3.0 * static_cast<double>(k);
    mo->OccupationNum = k < 2 ? 2 : 0;
    mo->SetOrbitalID(static_cast<int>(k) + 1);
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = 2;
  u->MoList()->NumberOfBetaOccOrbitals = 2;
  u->SetKindActiveOrb(0);
  u->SetName("two");
  return u;
}

// The report tests' document, marked saved when it goes.
struct TDoc : zt_report_test::TDoc {
  // `mo` counts from 1, while the series list counts from 0.
  void Activate(int mo) { doc->ActiveSer = unit->ListOfMoSeries()->Get(mo - 1); }
  // `doc` can already be empty here, because a test may reset it (1547).
  ~TDoc() {
    if (doc) doc->FileSaved = true;
  }
};

struct TWin {
  std::unique_ptr<TfrAOContributions> w;
  explicit TWin(bool show = true) {
    // Turned off before construction, so the window gets the panel without OpenGL.
    TfrAOContributions::SetUseGLPanel(false);
    w = std::make_unique<TfrAOContributions>();
    if (show) {
      w->show();
      (void)QTest::qWaitForWindowExposed(w.get());
    }
  }
  ~TWin() {
    // The document is detached before the window is destroyed, while the document still exists.
    if (w) w->SetDocument(nullptr);
  }
  QStringList Lines() const { return w->Memo1()->toPlainText().split(QLatin1Char('\n')); }
};

TEST(CompositionToolWindow, CreationDefaults) {
  TWin t(false);
  TfrAOContributions& w = *t.w;
  EXPECT_EQ(w.caption(), QStringLiteral("MO composition"));
  EXPECT_EQ(w.seDigits()->value(), 2);
  EXPECT_TRUE(w.TypeButton(2)->isChecked());
  EXPECT_FALSE(w.rbGroupBy()->isEnabled());
  EXPECT_TRUE(w.cbSort()->isChecked());
  EXPECT_TRUE(w.cbDisplayAsPure()->isChecked());
  EXPECT_TRUE(w.cbHideZeros()->isChecked());
  EXPECT_TRUE(w.cbShow3DText()->isChecked());
  EXPECT_DOUBLE_EQ(w.seIsovalue3D()->value(), 0.02);
  EXPECT_EQ(w.cbGridSize()->currentText(), QStringLiteral("Coarse"));
  EXPECT_FALSE(w.seGrid3DStep()->isEnabled());
  EXPECT_EQ(w.seGrid3DStep()->value(), 3);
  // "Coarse" is grid choice 1, which gives 3 points per Å.
  EXPECT_EQ(w.PointsPerAng(), 3);
  EXPECT_EQ(w.Width3D, 500);
  EXPECT_EQ(w.Height3D, 500);
  // The height remembered for the text page is 188 more than the filter frame's height.
  EXPECT_EQ(w.RootHeight, w.FrameHeight() + 188);
  EXPECT_FLOAT_EQ(w.Scene().ZoomFactor(), 15.0f);
  EXPECT_EQ(w.TabBar()->currentIndex(), 0);
  EXPECT_EQ(w.lb1()->text(), QStringLiteral("At #  \"n\"  m      coefficient"));
  EXPECT_EQ(w.btnMoreLess()->text(), QStringLiteral("Filter >>"));
  EXPECT_EQ(w.btnShowOptions()->text(), QStringLiteral("Options >>"));
  EXPECT_FALSE(w.cbBasises()->isVisible());
  EXPECT_EQ(w.ActZoomIn()->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(w.ActZoomOut()->shortcut(), QKeySequence(Qt::Key_F6));
  EXPECT_EQ(w.ActConfigureFragmentation()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
}

TEST(CompositionToolWindow, HandBuiltLinesHideZerosAndGroupings) {
  TDoc d;
  // Orbital 1 holds 0.7, 0.004, 0.0099999997, 0.011, −0.011 and 0.01. Hiding at 2 digits drops
  // 0.004 and 0.0099999997, leaving four lines.
  d.Add(TwoAtomUnit({{0.7, 0.004, 0.0099999997, 0.011, -0.011, 0.01}, {0.5, 0.5, 0.5, 0.5, 0, 0}, {1, 0, 0, 0, 0, 0},
                     {0, 0, 0, 0, 0, 1}}));
  d.Activate(1);
  TWin t;
  TfrAOContributions& w = *t.w;
  w.SetDocument(d.doc.get());
  EXPECT_EQ(w.caption(), QStringLiteral("MO composition - 1"));
  QStringList lines = t.Lines();
  ASSERT_EQ(lines.size(), 4) << w.Memo1()->toPlainText().toStdString();
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("   0.70")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("   0.01")));   // 0.011 first (AO order among ties)
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral("  -0.01")));
  EXPECT_TRUE(lines[3].endsWith(QStringLiteral("   0.01")));
  // With nothing hidden, all six AOs are listed.
  w.cbHideZeros()->setChecked(false);
  EXPECT_EQ(t.Lines().size(), 6);
  // Unsorted lines follow AO order, beginning with atom 1's s.
  w.cbSort()->setChecked(false);
  lines = t.Lines();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("C  1   1   s")));
  // Mulliken without an overlap: "Simple"; the grouping opens.
  w.TypeButton(0)->click();
  EXPECT_EQ(w.ContributionType, 0);
  EXPECT_TRUE(w.rbGroupBy()->isEnabled());
  EXPECT_FALSE(w.cbDisplayAsPure()->isEnabled());
  EXPECT_FALSE(w.cbDisplayAsPure()->isChecked());
  // Grouping by atoms gives one line per atom, here two.
  w.GroupButton(3)->click();
  EXPECT_EQ(w.lb1()->text(), QStringLiteral("At #   value"));
  lines = t.Lines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("C  1  ")));
  w.GroupButton(4)->click();
  EXPECT_EQ(w.lb1()->text(), QStringLiteral("Frag. name  value"));
  // Back to LCAO-MO: the grouping returns to AOs and closes.
  w.TypeButton(2)->click();
  EXPECT_TRUE(w.GroupButton(0)->isChecked());
  EXPECT_FALSE(w.rbGroupBy()->isEnabled());
  // The filter frame's atoms edit.
  w.frmfltr1()->eAtomsFilter()->setText(QStringLiteral("C2"));
  lines = t.Lines();
  ASSERT_EQ(lines.size(), 3);
  for (const QString& l : lines) EXPECT_TRUE(l.startsWith(QStringLiteral("C  2  "))) << l.toStdString();
}

TEST(CompositionToolWindow, MessagesWithoutOrbitalBasisOrCoefficients) {
  TDoc d;
  d.Add(TwoAtomUnit({{0.7, 0.1, 0, 0, 0, 0}, {0.5, 0.5, 0.5, 0.5, 0, 0}}));
  TWin t;
  TfrAOContributions& w = *t.w;
  w.SetDocument(d.doc.get());
  // No series is active yet, so both pages ask for an orbital and the caption has no number.
  EXPECT_EQ(w.Memo1()->toPlainText(), QStringLiteral("Please select orbital"));
  EXPECT_EQ(w.caption(), QStringLiteral("MO composition"));
  w.TabBar()->setCurrentIndex(1);
  EXPECT_EQ(w.lInfo()->text(), QStringLiteral("Please select orbital"));
  EXPECT_TRUE(w.lInfo()->isVisible());
  EXPECT_FALSE(w.btnCalculate3D()->isVisible());
  // A calculation without a basis: the basis message, no button.
  d.Activate(1);
  w.SetDocument(d.doc.get());
  // With a series active but no basis, the 3D page shows this text and neither the button nor the
  // panel.
  EXPECT_EQ(w.lInfo()->text(), QStringLiteral("Basis set infomation is not available.\nCan not render density."));
  EXPECT_FALSE(w.btnCalculate3D()->isVisible());
  EXPECT_FALSE(w.PanelWidget()->isVisible());
  // An orbital without coefficients on the text page.
  d.unit->MoList()->ActiveOrbitals()->Get(0)->OccList.clear();
  w.TabBar()->setCurrentIndex(0);
  EXPECT_EQ(w.Memo1()->toPlainText(), QStringLiteral("No data available for\nthis molecular orbital"));
  // The document goes: an empty window.
  w.SetDocument(nullptr);
  EXPECT_EQ(w.Memo1()->toPlainText(), QString());
  EXPECT_EQ(w.caption(), QStringLiteral("MO composition"));
  EXPECT_FALSE(w.lInfo()->isVisible());
}

TEST(CompositionToolWindow, LayoutFollowsDigitsPagesAndFilter) {
  TWin t;
  TfrAOContributions& w = *t.w;
  const int min2 = w.minimumWidth();
  w.seDigits()->setValue(4);
  // Each two digits more widen the minimum width by the width of "ww".
  const int ww = w.Memo1()->fontMetrics().horizontalAdvance(QStringLiteral("ww"));
  EXPECT_EQ(w.minimumWidth() - min2, ww);
  EXPECT_EQ(w.minimumWidth(), w.TextWidth());
  // Bad input: 11 digits are 10.
  w.seDigits()->setValue(11);
  EXPECT_EQ(w.seDigits()->value(), 10);

  const int root = w.RootHeight;
  // With the filter folded, the height is the remembered height less the filter frame. Unfolding
  // adds the frame back.
  EXPECT_EQ(w.height(), root - w.FrameHeight());
  w.btnMoreLess()->click();
  EXPECT_EQ(w.btnMoreLess()->text(), QStringLiteral("Filter <<"));
  EXPECT_EQ(w.height(), root);
  EXPECT_TRUE(!w.frmfltr1()->isHidden());
  w.btnShowOptions()->click();
  EXPECT_EQ(w.btnShowOptions()->text(), QStringLiteral("Options <<"));
  EXPECT_TRUE(!w.pOptions()->isHidden());
  // Open options widen the minimum by the options panel's width.
  EXPECT_EQ(w.minimumWidth(), w.TextWidth() + w.pOptions()->width());
  w.btnShowOptions()->click();
  EXPECT_TRUE(w.pOptions()->isHidden());
  EXPECT_EQ(w.btnMoreLess()->text(), QStringLiteral("Filter <<"));

  w.TabBar()->setCurrentIndex(1);
  // The 3D page takes the fixed 3D size, 500 × 500, and leaves the remembered text-page height as
  // it was.
  EXPECT_EQ(w.size(), QSize(500, 500));
  EXPECT_EQ(w.RootHeight, root);
  w.TabBar()->setCurrentIndex(0);
  EXPECT_EQ(w.height(), root);
  // A user resize on the text page is remembered.
  w.resize(w.width(), root + 40);
  EXPECT_EQ(w.RootHeight, root + 40);
  // Rolled up and down: the filter frame follows FullStyle, the height RootHeight.
  w.RollUp();
  EXPECT_TRUE(w.IsRolledUp());
  EXPECT_EQ(w.RootHeight, root + 40);
  w.RollDown();
  EXPECT_FALSE(w.frmfltr1()->isHidden());
  EXPECT_EQ(w.height(), root + 40);
}

TEST(CompositionToolWindow, FragmentationCommandOpensTheDialogThenRefreshes) {
  TDoc d;
  d.Add(TwoAtomUnit({{0.7, 0.1, 0, 0, 0, 0}, {0.5, 0.5, 0.5, 0.5, 0, 0}}));
  d.Activate(1);
  TWin t;
  TfrAOContributions& w = *t.w;
  int opened = 0;
  w.ConfigureFragmentation = [&](TDocument* doc, TMoUnit* unit, QWidget*) {
    ++opened;
    EXPECT_EQ(doc, d.doc.get());
    EXPECT_EQ(unit, d.unit);
    // Changes a coefficient, so a refreshed text shows that the command rebuilt the lines.
    unit->MoList()->ActiveOrbitals()->Get(0)->OccList[0] = 0.9;
  };
  w.ActConfigureFragmentation()->trigger();
  // Without a document the callback is not called.
  EXPECT_EQ(opened, 0);  // no document yet
  w.SetDocument(d.doc.get());
  EXPECT_TRUE(w.ActConfigureFragmentation()->isEnabled());
  w.ActConfigureFragmentation()->trigger();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(t.Lines()[0].endsWith(QStringLiteral("0.90")));
}

TEST(CompositionToolWindow, DiagramInterfaceAndCorrelationRepaint) {
  TWin t(false);
  TfrAOContributions& w = *t.w;
  const ICompositionViewState& view = w;
  EXPECT_FALSE(view.Visible());
  // −1 without a document.
  EXPECT_EQ(view.BasisIndex(), -1);
  EXPECT_FALSE(view.ShowCorrelations());
  const int before = w.DiagramRepaints;
  w.cbShowCorrelationDiagram()->setVisible(true);
  // A click repaints the diagram once and turns correlations on.
  w.cbShowCorrelationDiagram()->click();
  EXPECT_EQ(w.DiagramRepaints, before + 1);
  EXPECT_TRUE(view.ShowCorrelations());
  w.show();
  EXPECT_TRUE(view.Visible());
}

TEST(CompositionToolWindow, ZoomKeysAndOneWheelNotch) {
  TWin t;
  TfrAOContributions& w = *t.w;
  EXPECT_FLOAT_EQ(w.Scene().ZoomFactor(), 15.0f);
  w.ActZoomIn()->trigger();
  // Zooming in divides the factor by 1.02, zooming out multiplies it. In once and out twice leaves
  // 15·1.02.
  EXPECT_FLOAT_EQ(w.Scene().ZoomFactor(), static_cast<float>(15 / 1.02));
  w.ActZoomOut()->trigger();
  w.ActZoomOut()->trigger();
  EXPECT_NEAR(w.Scene().ZoomFactor(), 15 * 1.02, 1e-4);
  w.Scene().SetZoomFactor(15);
  // One wheel notch forward (120) acts as zoom in.
  QWheelEvent fwd(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.PanelWidget(), &fwd);
  EXPECT_FLOAT_EQ(w.Scene().ZoomFactor(), static_cast<float>(15 / 1.02));
  w.Scene().SetZoomFactor(15);
  QWheelEvent back(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.PanelWidget(), &back);
  // A notch back divides by the single-precision 1/1.02, which comes close to multiplying by 1.02.
  EXPECT_FLOAT_EQ(w.Scene().ZoomFactor(), static_cast<float>(15 / static_cast<double>(1.0f / 1.02f)));
}

TEST(CompositionToolWindow, IsoValueFieldSteps) {
  TWin t(false);
  TIsoValueSpinBox& s = *t.w->seIsovalue3D();
  struct Case {
    double from;
    int step;
    double to;
  };
  for (const Case& c : {Case{0.02, 1, 0.03}, Case{0.02, -1, 0.01}, Case{0.01, -1, 0.009}, Case{0.09, 1, 0.1},
                        Case{0.1, 1, 0.2}, Case{2, 1, 2.1}, Case{2, -1, 1.9}, Case{10, 1, 11}, Case{10, -1, 9},
                        Case{0.00001, -1, 0.00001}}) {
    s.setValue(c.from);
    s.stepBy(c.step);
    EXPECT_DOUBLE_EQ(s.value(), c.to) << c.from << " " << c.step;
  }
  s.setValue(0.09);
  // Two steps from 0.09: 0.1, then 0.2.
  s.stepBy(2);
  EXPECT_DOUBLE_EQ(s.value(), 0.2);
  // C locale whatever the program's.
  EXPECT_EQ(s.textFromValue(0.5), QStringLiteral("0.50000"));
}

TEST(CompositionToolWindow, CustomGridStep) {
  TWin t(false);
  TfrAOContributions& w = *t.w;
  // Choice 4 is the custom step. `cbGridSizeItemClick` is called after each change to apply the
  // choice.
  w.cbGridSize()->setCurrentIndex(4);
  w.cbGridSizeItemClick();
  EXPECT_TRUE(w.seGrid3DStep()->isEnabled());
  EXPECT_TRUE(w.lbStep()->isEnabled());
  // A step of 0 shows as 1 and gives 1 point per Å.
  w.seGrid3DStep()->setValue(0);
  EXPECT_EQ(w.seGrid3DStep()->text(), QStringLiteral("1"));
  EXPECT_EQ(w.PointsPerAng(), 1);
  w.cbGridSize()->setCurrentIndex(3);
  w.cbGridSizeItemClick();
  // Choice 3 gives 10 points and disables the step field.
  EXPECT_EQ(w.seGrid3DStep()->text(), QStringLiteral("10"));
  EXPECT_FALSE(w.seGrid3DStep()->isEnabled());
}

// A decomposition basis made by the test: three labelled source orbitals; its build gives a
// fixed matrix, fails or is cancelled.
class TTestTransformer : public TBasisTransformerSimp {
 public:
  // "Fragment MOs" is the name the basis list shows (1145).
  TTestTransformer(TCustomOrbitals* src, TCustomOrbitals* tgt) : TBasisTransformerSimp(src, tgt, "Fragment MOs", "Main", false) {}
  enum class Mode { Build, Cancel, Fail } mode = Mode::Build;
  int builds = 0;
  // Each build is counted. Cancel throws `EInterrupted` and Fail throws `Exception`. Otherwise
  // entry (i, j) is 0.1·(i+1) + 0.01·j, with (0, 0) set to 0.9. Row 0 is what orbital 1 shows:
  // 0.9, then (0, 1) = 0.11 and (0, 2) = 0.12.
  void Build() override {
    ++builds;
    if (mode == Mode::Cancel) throw EInterrupted();
    if (mode == Mode::Fail) throw Exception("no");
    auto m = std::make_unique<TQMatrix>(4);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) m->SetItem(i, j, 0.1 * (i + 1) + 0.01 * j);
    m->SetItem(0, 0, 0.9);
    FMatrix = std::move(m);
  }
};

struct TTransformerSetup {
  TDoc d;
  std::unique_ptr<TMOs> sources = std::make_unique<TMOs>();
  std::unique_ptr<TTestTransformer> tr;
  TTransformerSetup() {
    d.Add(TwoAtomUnit({{0.7, 0.1, 0, 0, 0, 0}, {0.5, 0.5, 0.5, 0.5, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1}}));
    // The second source orbital has no label, so its line shows only its number. "sigma*" is
    // empty, with 0 electrons.
    const char* labels[] = {"pi", "", "sigma*"};
    const double occ[] = {2, 2, 0};
    for (int k = 0; k < 3; ++k) {
      auto mo = std::make_unique<TMO>(6);
      mo->OccupationNum = occ[k];
      if (*labels[k]) mo->SetText(std::string_view(labels[k]));
      sources->AddOrb(std::move(mo));
    }
    // Transforms from the three source orbitals to the unit's active orbitals.
    tr = std::make_unique<TTestTransformer>(sources.get(), d.unit->MoList()->ActiveOrbitals());
    d.Activate(1);
    // Basis 1 is this transformer. 0 is the unit's own basis.
    d.unit->MOsSet()->ActiveBasisNum = 1;
  }
};

TEST(CompositionToolWindow, DecompositionBasisListsSourceOrbitals) {
  TTransformerSetup s;
  TWin t;
  TfrAOContributions& w = *t.w;
  // Supplies the decomposition bases for a document and unit. Here the list always holds the one
  // test transformer.
  w.BasisTransformersSource = [&](TDocument*, TMoUnit*) {
    return std::vector<TBasisTransformerSemiSimp*>{s.tr.get()};
  };
  int reentries = 0;
  // Runs while the transformer builds, with `DontUpdate` set. A `SetDocument(nullptr)` arriving
  // then is ignored: document and caption stay as they were.
  w.OnTransformerBuilding = [&] {
    EXPECT_TRUE(w.DontUpdate);
    const QString before = w.caption();
    w.SetDocument(nullptr);  // the main window's refresh while building: ignored
    ++reentries;
    EXPECT_EQ(w.FDocument, s.d.doc.get());
    EXPECT_EQ(w.caption(), before);
  };
  w.SetDocument(s.d.doc.get());
  EXPECT_EQ(reentries, 1);
  EXPECT_FALSE(w.DontUpdate);
  ASSERT_EQ(w.cbBasises()->count(), 2);
  EXPECT_EQ(w.cbBasises()->itemText(1), QStringLiteral("Fragment MOs"));
  EXPECT_EQ(w.BasisIndex(), 1);
  w.cbSort()->setChecked(false);
  w.cbHideZeros()->setChecked(false);
  const QStringList lines = t.Lines();
  ASSERT_EQ(lines.size(), 3) << w.Memo1()->toPlainText().toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("   1 \"pi\"   0.90"));
  EXPECT_EQ(lines[1], QStringLiteral("   2   0.11"));
  EXPECT_EQ(lines[2], QStringLiteral("   3 \"sigma*\"   0.12"));
  // Occupation is each value squared times its source's electrons: 0.81·2 + 0.0121·2 + 0.0144·0 =
  // 1.6442.
  const double occ = 0.9 * 0.9 * 2 + 0.11 * 0.11 * 2;
  EXPECT_EQ(w.eOcc()->text().toStdString(), Trim(Format("%7.4f", {occ})));
  EXPECT_TRUE(!w.pOcc()->isHidden());
  EXPECT_TRUE(!w.cbShowCorrelationDiagram()->isHidden());
  // With a decomposition basis, the type, grouping, fragmentation button and "Display as pure" are
  // hidden. The occupation line and the correlation box are shown.
  EXPECT_FALSE(!w.rgContributionType()->isHidden());
  EXPECT_FALSE(!w.rbGroupBy()->isHidden());
  EXPECT_FALSE(!w.tbSetFagmentation()->isHidden());
  EXPECT_FALSE(!w.cbDisplayAsPure()->isHidden());
  // Built once, although the hook re-entered `SetDocument`.
  EXPECT_EQ(s.tr->builds, 1);
}

TEST(CompositionToolWindow, CancelledOrFailedBuildSelectsTheMainBasis) {
  // Either failure falls back to basis 0 in both the window and the unit. The memo is empty, the
  // basis-only panel is hidden, the diagram repaints and no progress is left showing.
  for (auto mode : {TTestTransformer::Mode::Cancel, TTestTransformer::Mode::Fail}) {
    TTransformerSetup s;
    s.tr->mode = mode;
    TWin t;
    TfrAOContributions& w = *t.w;
    w.BasisTransformersSource = [&](TDocument*, TMoUnit*) {
      return std::vector<TBasisTransformerSemiSimp*>{s.tr.get()};
    };
    const int repaints = w.DiagramRepaints;
    w.SetDocument(s.d.doc.get());
    EXPECT_EQ(w.BasisIndex(), 0);
    EXPECT_EQ(s.d.unit->MOsSet()->ActiveBasisNum, 0);
    EXPECT_EQ(w.Memo1()->toPlainText(), QString());
    EXPECT_FALSE(w.DontUpdate);
    EXPECT_FALSE(!w.pOcc()->isHidden());
    EXPECT_TRUE(!w.rgContributionType()->isHidden());
    EXPECT_GT(w.DiagramRepaints, repaints);
    EXPECT_FALSE(IsProgressShown());
  }
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT

// ---- the window on GAMESS's divinylbenzene ----------------------------------------------------

std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }

// The document with a GAMESS output and its orbital `mo` selected.
struct TGamessDoc : TDoc {
  // Returns false when the fixture is absent or cannot be read, so the caller can skip. On success
  // the unit is added and orbital `mo` is made active.
  bool Load(const std::string& rel, int mo) {
    if (!std::filesystem::exists(Fixture(rel))) return false;
    RegisterGamessLoaders();
    auto u = TMoUnit::CreateEmpty();
    if (!ReadFile(Loaders(), *u, Fixture(rel), nullptr, 1)) return false;
    Add(std::move(u));
    Activate(mo);
    return true;
  }
};

// Declares the document and skips the test when it cannot load. It must be a statement of its own,
// because `GTEST_SKIP` returns from the test.
#define GAMESS_OR_SKIP(var, rel, mo) \
  TGamessDoc var;                    \
  if (!var.Load(rel, mo)) GTEST_SKIP() << rel << " absent"

// The column of one orbital under GAMESS's "EIGENVECTORS" (AO order).
std::vector<double> GamessEigenvectorColumn(const std::string& file, int mo, int nbf) {
  std::ifstream in(file);
  std::string line;
  // Skips to the "EIGENVECTORS" heading. Without it, the column returned is empty.
  while (std::getline(in, line) && line.find("EIGENVECTORS") == std::string::npos) {
  }
  std::vector<double> col;
  while (std::getline(in, line)) {
    std::istringstream hd(line);
    std::vector<int> ks;
    int k;
    while (hd >> k) ks.push_back(k);
    // Only a line of plain integers is a block header of orbital numbers. Lines with a decimal
    // point, or with no leading integer, are passed over.
    if (ks.empty() || line.find('.') != std::string::npos) continue;
    std::getline(in, line);  // energies
    std::getline(in, line);  // symmetries
    const auto at = std::find(ks.begin(), ks.end(), mo);
    // Each block has one row per basis function. All rows are read so the next header lines up,
    // but values are taken only in the block that holds `mo`.
    for (int r = 0; r < nbf && std::getline(in, line); ++r) {
      if (at == ks.end()) continue;
      // The first 15 characters hold the function's label. The rest are the coefficients, in the
      // order of the header's numbers.
      std::istringstream row(line.substr(15));
      std::vector<double> v;
      double x;
      while (row >> x) v.push_back(x);
      col.push_back(v.at(static_cast<size_t>(at - ks.begin())));
    }
    // Stops after the block with the wanted orbital.
    if (at != ks.end()) break;
  }
  return col;
}

TEST(CompositionToolWindowDvb, DefaultsOnTheHomo) {
  GAMESS_OR_SKIP(d, "gamess/dvb_sp.out", 35);
  TWin t;
  TfrAOContributions& w = *t.w;
  w.SetDocument(d.doc.get());
  EXPECT_EQ(w.caption(), QStringLiteral("MO composition - 35"));
  const QStringList lines = t.Lines();
  // Orbital 35 at 2 digits with zeros hidden gives ten lines. C15 and C16 lead, with pz at +0.40
  // and −0.40.
  ASSERT_EQ(lines.size(), 10) << w.Memo1()->toPlainText().toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("C  15  1   pz        0.40"));
  EXPECT_EQ(lines[1], QStringLiteral("C  16  1   pz       -0.40"));
  EXPECT_EQ(w.lb1()->text(), QStringLiteral("At #  \"n\"  m      coefficient"));
  // The window with its filter and options, for a look.
  w.btnShowOptions()->click();
  QApplication::processEvents();
  w.grab().save(zt_test::OutputDir() + "/composition_tool_text.png");
}

TEST(CompositionToolWindowDvb, AllCoefficientsInAoOrderMatchTheOutput) {
  GAMESS_OR_SKIP(d, "gamess/dvb_sp.out", 35);
  TWin t;
  TfrAOContributions& w = *t.w;
  w.SetDocument(d.doc.get());
  // Six digits, unsorted and nothing hidden: all 60 functions in the output's AO order.
  w.seDigits()->setValue(6);
  w.cbSort()->setChecked(false);
  w.cbHideZeros()->setChecked(false);
  const QStringList lines = t.Lines();
  ASSERT_EQ(lines.size(), 60);
  const auto ref = GamessEigenvectorColumn(Fixture("gamess/dvb_sp.out"), 35, 60);
  ASSERT_EQ(ref.size(), 60u);
  for (int i = 0; i < 60; ++i) {
    // 18 characters of name columns plus digits + 5 = 11 of value give 29. The tolerance 5e-7 is
    // half of the sixth decimal.
    EXPECT_EQ(lines[i].size(), 29) << lines[i].toStdString();
    EXPECT_NEAR(lines[i].mid(18).trimmed().toDouble(), ref[static_cast<size_t>(i)], 5e-7) << i;
  }
}

TEST(CompositionToolWindowDvb, MullikenAtomsMatchGamess) {
  GAMESS_OR_SKIP(d, "gamess/dvb_sp.out", 35);
  TWin t;
  TfrAOContributions& w = *t.w;
  w.SetDocument(d.doc.get());
  w.TypeButton(1)->click();
  ASSERT_EQ(w.ContributionType, 1);
  w.GroupButton(3)->click();
  w.seDigits()->setValue(6);
  bool found = false;
  for (const QString& l : t.Lines())
    if (l.startsWith(QStringLiteral("C  15 "))) {
      found = true;
      // GAMESS's per-orbital atomic Mulliken population of C15 in MO 35 is 0.350834 (two electrons).
      EXPECT_NEAR(l.mid(6).trimmed().toDouble(), 0.175417, 1e-5) << l.toStdString();
    }
  EXPECT_TRUE(found) << w.Memo1()->toPlainText().toStdString();
}

TEST(CompositionToolWindowDvb, DisplayAsPureOnSphericalOrbitals) {
  GAMESS_OR_SKIP(d, "gamess/C_bigbasis.out", 1);
  // Skipped when this output gives no spherical set.
  if (!d.unit->PureMOsSet()) GTEST_SKIP() << "no pure set for this output";
  TWin t;
  TfrAOContributions& w = *t.w;
  w.SetDocument(d.doc.get());
  ASSERT_TRUE(w.cbDisplayAsPure()->isEnabled());
  w.cbHideZeros()->setChecked(false);
  w.frmfltr1()->eAOsFilter()->setText(QStringLiteral("d"));
  // Counts the shell-1 d lines: the shell number is in columns 7–10 and the letter in column 11.
  // Spherical d gives 5, Cartesian d gives 6.
  auto firstShellD = [&] {
    int n = 0;
    for (const QString& l : t.Lines())
      if (l.mid(7, 4).trimmed() == QStringLiteral("1") && l.mid(11, 1) == QStringLiteral("d")) ++n;
    return n;
  };
  if (!w.cbDisplayAsPure()->isChecked()) w.cbDisplayAsPure()->click();
  EXPECT_TRUE(d.unit->ShowAsPure);
  EXPECT_EQ(firstShellD(), 5) << w.Memo1()->toPlainText().toStdString();
  w.cbDisplayAsPure()->click();
  EXPECT_FALSE(d.unit->ShowAsPure);
  EXPECT_EQ(firstShellD(), 6) << w.Memo1()->toPlainText().toStdString();
  // Outside LCAO-MO, "Display as pure" is disabled and cleared.
  w.TypeButton(0)->click();
  EXPECT_FALSE(w.cbDisplayAsPure()->isEnabled());
  EXPECT_FALSE(w.cbDisplayAsPure()->isChecked());
}

// The 3D page with injected memory.
struct T3D {
  TGamessDoc d;
  std::unique_ptr<TWin> t;
  // 26 MB allows the orbital and its twelve neighbours, by the plan at 770.
  int64_t available = 26;
  bool Load() {
    if (!d.Load("gamess/dvb_sp.out", 35)) return false;
    t = std::make_unique<TWin>();
    t->w->AvailableMemoryMB = [this] { return available; };
    t->w->Sampling.Threads = 2;
    t->w->SetDocument(d.doc.get());
    t->w->TabBar()->setCurrentIndex(1);
    return true;
  }
  TfrAOContributions& W() { return *t->w; }
  TDensityViews& Cache() { return *d.doc->Document3D().DocumentView->DensityViews; }
  // The orbital numbers of the cached views, in cache order.
  std::vector<int> CachedIds() {
    std::vector<int> ids;
    for (int i = 0; i < Cache().Count(); ++i) {
      const TDensJob* job = Cache().Get(i)->CubeData()->ParentDensJob();
      ids.push_back(job->DensObjs()->Get(0)->ParentMOs->Get(0)->OrbitalID);
    }
    return ids;
  }
};

#define T3D_OR_SKIP(var) \
  T3D var;               \
  if (!var.Load()) GTEST_SKIP() << "dvb_sp.out absent"

TEST(CompositionToolWindowDvb, BoxAndEstimate) {
  T3D_OR_SKIP(s);
  double box[6];
  // Padding 3.5 around the atoms. At 3 points per Å the box holds 37277 points, estimated at 2 MB
  // per view, the figure the memory plan uses.
  ASSERT_TRUE(compositionPictureBox(*s.d.unit->LstOfAtoms(), 3.5, box));
  EXPECT_NEAR(box[3] - box[0], 16.864, 5e-4);
  EXPECT_NEAR(box[4] - box[1], 11.696, 5e-4);
  EXPECT_NEAR(box[5] - box[2], 7.000, 5e-4);
  EXPECT_EQ(TCubeData::GetPointsCount(box[0], box[1], box[2], box[3], box[4], box[5], 3), 37277);
  EXPECT_EQ(EstimateIsoSurfaceMB(box[0], box[1], box[2], box[3], box[4], box[5], 3), 2);
  EXPECT_TRUE(s.W().btnCalculate3D()->isVisible());
  EXPECT_FALSE(s.W().PanelWidget()->isVisible());
}

TEST(CompositionToolWindowDvb, MemoryDecidesTheNeighbours) {
  struct Row {
    int64_t available;
    int views;
  };
  // 2 MB builds nothing and shows a message. 3 MB and 25 MB build only orbital 35, short of the 26
  // MB that neighbours need.
  for (const Row& r : {Row{2, 0}, Row{3, 1}, Row{25, 1}}) {
    T3D_OR_SKIP(s);
    ScriptedDialogService dialogs;
    s.available = r.available;
    s.W().btnCalculate3DClick();
    EXPECT_EQ(s.Cache().Count(), r.views) << r.available;
    if (r.views == 0) {
      EXPECT_EQ(s.W().SamplingCount, 0);
      ASSERT_EQ(dialogs.CallsOf(ScriptedDialogService::Kind::Message).size(), 1u);
      EXPECT_EQ(dialogs.CallsOf(ScriptedDialogService::Kind::Message)[0].Text,
                QString::fromUtf8("Out of memory.\n Please use fewer points per \u00c5 (a coarser grid)."));
      EXPECT_TRUE(s.W().btnCalculate3D()->isVisible());
    } else {
      EXPECT_EQ(s.CachedIds(), std::vector<int>{35});
      EXPECT_TRUE(s.W().PanelWidget()->isVisible());
      EXPECT_FALSE(s.W().btnCalculate3D()->isVisible());
    }
  }
}

TEST(CompositionToolWindowDvb, PlentyOfMemoryCachesTwelveNeighbours) {
  T3D_OR_SKIP(s);
  s.W().btnCalculate3DClick();
  EXPECT_EQ(s.W().SamplingCount, 1);
  // Index 34 is orbital 35, so the neighbours are 36–41 above and 34–29 below. Every view is half
  // transparent, and only 35 is visible.
  EXPECT_EQ(s.CachedIds(), (std::vector<int>{35, 36, 37, 38, 39, 40, 41, 34, 33, 32, 31, 30, 29}));
  for (int i = 0; i < s.Cache().Count(); ++i) {
    EXPECT_FLOAT_EQ(s.Cache().Get(i)->GlSurface->GLColor()[3], 0.5f);
    EXPECT_EQ(s.Cache().Get(i)->GetVisible(), i == 0) << i;
  }
  EXPECT_TRUE(s.W().PanelWidget()->isVisible());
  EXPECT_GT(s.W().Scene().Objects().Count(), 0);

  // A neighbour shows at once.
  s.d.Activate(36);
  s.W().SetDocument(s.d.doc.get());
  EXPECT_EQ(s.W().SamplingCount, 1);
  EXPECT_TRUE(s.W().PanelWidget()->isVisible());
  EXPECT_TRUE(s.Cache().Get(1)->GetVisible());
  EXPECT_FALSE(s.Cache().Get(0)->GetVisible());
  // The isovalue reaches the visible view.
  s.W().seIsovalue3D()->stepBy(1);
  EXPECT_DOUBLE_EQ(s.Cache().Get(1)->IsoValue(), 0.03);
  EXPECT_DOUBLE_EQ(s.Cache().Get(0)->IsoValue(), 0.02);
  // Beyond the neighbours: the button.
  s.d.Activate(42);
  s.W().SetDocument(s.d.doc.get());
  EXPECT_TRUE(s.W().btnCalculate3D()->isVisible());
  // Another grid: the button for 35; back on "Coarse" it shows at once.
  s.d.Activate(35);
  // Another grid has no cached views. Back on choice 1, the views for 35 show at once.
  s.W().cbGridSize()->setCurrentIndex(2);
  s.W().cbGridSizeItemClick();
  EXPECT_TRUE(s.W().btnCalculate3D()->isVisible());
  s.W().cbGridSize()->setCurrentIndex(1);
  s.W().cbGridSizeItemClick();
  EXPECT_FALSE(s.W().btnCalculate3D()->isVisible());
  EXPECT_TRUE(s.W().PanelWidget()->isVisible());
  // At 42: only 42 and 43..48 are new.
  s.d.Activate(42);
  s.W().SetDocument(s.d.doc.get());
  s.W().btnCalculate3DClick();
  EXPECT_EQ(s.W().SamplingCount, 2);
  const auto ids = s.CachedIds();
  ASSERT_EQ(ids.size(), 20u);
  EXPECT_EQ(std::vector<int>(ids.begin() + 13, ids.end()), (std::vector<int>{42, 43, 44, 45, 46, 47, 48}));
}

TEST(CompositionToolWindowDvb, CancelKeepsNothing) {
  T3D_OR_SKIP(s);
  // A progress callback that returns false cancels the sampling. No view is kept and no progress
  // stays shown.
  s.W().Sampling.Progress = [](double) { return false; };
  s.W().btnCalculate3DClick();
  EXPECT_EQ(s.Cache().Count(), 0);
  EXPECT_TRUE(s.W().btnCalculate3D()->isVisible());
  EXPECT_FALSE(IsProgressShown());
}

TEST(CompositionToolWindowDvb, OutOfMemoryWhileMakingViewsKeepsThoseMade) {
  T3D_OR_SKIP(s);
  ScriptedDialogService dialogs;
  int builds = 0;
  // The fourth view's build throws out of memory. The three already made stay cached and the first
  // stays visible.
  TDensityView::SetBuildProbe([&](int64_t) {
    if (++builds == 4) throw EOutOfMemory();
  });
  s.W().btnCalculate3DClick();
  TDensityView::SetBuildProbe({});
  EXPECT_EQ(s.W().SamplingCount, 1);
  EXPECT_EQ(s.CachedIds(), (std::vector<int>{35, 36, 37}));
  ASSERT_EQ(dialogs.CallsOf(ScriptedDialogService::Kind::Message).size(), 1u);
  EXPECT_EQ(dialogs.CallsOf(ScriptedDialogService::Kind::Message)[0].Text,
            QString::fromUtf8("Out of memory.\n Please use fewer points per \u00c5 (a coarser grid)."));
  EXPECT_TRUE(s.Cache().Get(0)->GetVisible());
  EXPECT_FALSE(IsProgressShown());
}

TEST(CompositionToolWindowDvb, CacheCleanDropsTheSceneFirst) {
  T3D_OR_SKIP(s);
  s.available = 3;
  s.W().btnCalculate3DClick();
  ASSERT_EQ(s.Cache().Count(), 1);
  ASSERT_GT(s.W().Scene().Objects().Count(), 0);
  // The scene's objects go with the cache. The next refresh offers the button again.
  s.Cache().Clean();  // what the density window does when it needs the room
  EXPECT_EQ(s.W().Scene().Objects().Count(), 0);
  s.W().SetDocument(s.d.doc.get());
  EXPECT_TRUE(s.W().btnCalculate3D()->isVisible());
}

// A new surface is brought into view once: the window's own scene (nothing paints it) is fitted
// at its size as soon as the surface shows, with the camera's turn kept.  The user's zoom and
// the model's place stay through isovalue steps and the same surface shown again (the molecule's
// reload would move the model back to its centre of mass); another surface is fitted again with
// the zoom the user added kept.
TEST(CompositionToolWindowDvb, NewSurfaceFitsTheViewAndKeepsTheUsersZoom) {
  T3D_OR_SKIP(s);
  s.available = 3;
  TGLScene& scene = s.W().Scene();
  // Sized and turned before the first surface. The fit must keep this turn.
  scene.Resize(400, 300);
  scene.Camera.TurnAbout(TGLVector(1, 1, 0), 0.5);
  const TMat4 turned = scene.Camera.CameraMatrix;
  s.W().btnCalculate3DClick();
  ASSERT_TRUE(s.W().PanelWidget()->isVisible());
  EXPECT_FALSE(s.W().FitPending());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(scene.Camera.CameraMatrix[i], turned[i]);
  const float fitted = scene.ZoomFactor();
  EXPECT_NEAR(fitted, FitSceneViewAngle(scene, 400, 300), fitted * 1e-4);
  // The contents' centre is in the middle of the picture; every atom is inside it, the molecule
  // reaching well across.
  TGLVector centre;
  ASSERT_TRUE(SceneContentsCentre(scene, centre));
  const TGLVector mid = scene.OGLPanelPos(centre);
  EXPECT_NEAR(mid.X, 200, 0.5);
  EXPECT_NEAR(mid.Y, 150, 0.5);
  double lo = 1e9, hi = -1e9;
  // Atom coordinates are in bohr. The factor converts them to the scene's Å.
  const double k = 0.529177210818;
  for (int i = 0; i < s.d.unit->LstOfAtoms()->Count(); ++i) {
    const TAtom* a = s.d.unit->LstOfAtoms()->Get(i);
    const TGLVector w = scene.OGLPanelPos(TGLVector(float(a->X * k), float(a->Y * k), float(a->Z * k)));
    EXPECT_GT(w.X, 0);
    EXPECT_LT(w.X, 400);
    EXPECT_GT(w.Y, 0);
    EXPECT_LT(w.Y, 300);
    lo = std::min(lo, double(w.X));
    hi = std::max(hi, double(w.X));
  }
  // The molecule spans more than 40% of the picture's width.
  EXPECT_GT(hi - lo, 0.4 * 400);

  // The user zooms; an isovalue step and the same orbital again reload the scene, not the view.
  s.W().ActZoomIn()->trigger();
  const float zoomed = scene.ZoomFactor();
  ASSERT_LT(zoomed, fitted);
  const TGLVector origin = scene.Camera.FPointofOrgin;
  s.W().seIsovalue3D()->stepBy(1);
  s.W().SetDocument(s.d.doc.get());
  EXPECT_FALSE(s.W().FitPending());
  EXPECT_FLOAT_EQ(scene.ZoomFactor(), zoomed);
  EXPECT_FLOAT_EQ(scene.Camera.FPointofOrgin.X, origin.X);
  EXPECT_FLOAT_EQ(scene.Camera.FPointofOrgin.Y, origin.Y);
  EXPECT_FLOAT_EQ(scene.Camera.FPointofOrgin.Z, origin.Z);
  s.W().seIsovalue3D()->stepBy(-1);

  // Another grid: a new surface, fitted again with the user's zoom step kept.
  s.W().cbGridSize()->setCurrentIndex(0);
  s.W().cbGridSizeItemClick();
  ASSERT_TRUE(s.W().btnCalculate3D()->isVisible());
  s.W().btnCalculate3DClick();
  ASSERT_TRUE(s.W().PanelWidget()->isVisible());
  EXPECT_FALSE(s.W().FitPending());
  const double refit = FitSceneViewAngle(scene, 400, 300);
  // The new fit is scaled by the user's ratio zoomed / fitted.
  EXPECT_NEAR(scene.ZoomFactor(), refit * zoomed / fitted, refit * 1e-3);
  // Without a document the next one starts from a plain fit.
  s.W().SetDocument(nullptr);
  s.W().SetDocument(s.d.doc.get());
  EXPECT_FALSE(s.W().FitPending());
  EXPECT_NEAR(scene.ZoomFactor(), FitSceneViewAngle(scene, 400, 300), refit * 1e-3);
}

TEST(CompositionToolWindowDvb, ClosingTheDocumentLeavesAnEmptyWindow) {
  T3D_OR_SKIP(s);
  s.available = 3;
  s.W().btnCalculate3DClick();
  // The document is detached before it is destroyed. The window then holds no objects, hides the
  // panel and drops the orbital from the caption.
  s.W().SetDocument(nullptr);  // what the document window's close does first
  s.d.doc.reset();
  EXPECT_EQ(s.W().Scene().Objects().Count(), 0);
  EXPECT_FALSE(s.W().PanelWidget()->isVisible());
  EXPECT_EQ(s.W().caption(), QStringLiteral("MO composition"));
}

#endif

}  // namespace

// ---- OpenGL pictures (run under xvfb-run -a with an X display; skipped offscreen) -------------

namespace {

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
struct TGLWin {
  TGamessDoc d;
  std::unique_ptr<TfrAOContributions> w;
  bool Load() {
    if (!d.Load("gamess/dvb_sp.out", 35)) return false;
    // On only while this window is constructed, so the windows of other tests keep the panel
    // without OpenGL.
    TfrAOContributions::SetUseGLPanel(true);
    w = std::make_unique<TfrAOContributions>();
    TfrAOContributions::SetUseGLPanel(false);
    // 3 MB builds the orbital alone.
    w->AvailableMemoryMB = [] { return int64_t(3); };
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return false;
    w->SetDocument(d.doc.get());
    w->TabBar()->setCurrentIndex(1);
    w->btnCalculate3DClick();
    QApplication::processEvents();
    // False when no OpenGL panel came up, so the test skips.
    return w->GLPanel() && w->GLPanel()->isVisible();
  }
  ~TGLWin() {
    if (w) w->SetDocument(nullptr);
  }
};

TEST(GLCompositionToolWindow, HomoSurfaceExportAndClipboard) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (xvfb-run -a)";
  TGLWin g;
  if (!g.Load()) GTEST_SKIP() << "dvb_sp.out absent or no GL panel";
  TGLPanel1& panel = *g.w->GLPanel();
  const QImage pic = panel.Picture();
  ASSERT_FALSE(pic.isNull());
  EXPECT_EQ(pic.size(), panel.size() * panel.devicePixelRatio());
  pic.save(zt_test::OutputDir() + "/composition_tool_homo.png");
  // Both phases of the pi orbital are drawn.
  EXPECT_GT(CountPhase(pic, true), 50);
  EXPECT_GT(CountPhase(pic, false), 50);
  // The largest lobes sit on the two vinyl carbons (C15 and C16, coefficients +-0.40): one
  // phase over each, opposite phases.
  auto phaseAt = [&](int atom) {
    const TAtom* a = g.d.unit->LstOfAtoms()->Get(atom - 1);
    const double k = 0.529177210818;
    const TGLVector w = g.w->Scene().OGLPanelPos(TGLVector(float(a->X * k), float(a->Y * k), float(a->Z * k)));
    const int x = int(std::nearbyint(w.X * panel.devicePixelRatio()));
    const int y = pic.height() - 1 - int(std::nearbyint(w.Y * panel.devicePixelRatio()));
    int red = 0, blue = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        if (!pic.valid(x + dx, y + dy)) continue;
        const QColor c = pic.pixelColor(x + dx, y + dy);
        if (c.red() - c.blue() > 40) ++red;
        if (c.blue() - c.red() > 40) ++blue;
      }
    return red > 12 ? 1 : (blue > 12 ? -1 : 0);
  };
  const int p15 = phaseAt(15), p16 = phaseAt(16);
  EXPECT_NE(p15, 0);
  EXPECT_NE(p16, 0);
  EXPECT_EQ(p15, -p16);
  // The surface was brought into view at the panel's first paint, not left small in the middle.
  EXPECT_FALSE(g.w->FitPending());
  ExpectFitted(pic, "first paint");

  // The user's zoom stays through a repaint and an isovalue step (the scene is reloaded).
  TGLScene& scene = g.w->Scene();
  const float fitted = scene.ZoomFactor();
  g.w->ActZoomIn()->trigger();
  const float zoomed = scene.ZoomFactor();
  ASSERT_LT(zoomed, fitted);
  g.w->seIsovalue3D()->stepBy(1);
  (void)panel.Picture();
  EXPECT_FALSE(g.w->FitPending());
  EXPECT_FLOAT_EQ(scene.ZoomFactor(), zoomed);
  g.w->seIsovalue3D()->stepBy(-1);
  scene.SetZoomFactor(fitted);

  const QString dir = zt_test::OutputDir();
  QFile::remove(dir + "/pic.png");
  // "pic" gets ".png". "pic.BMP" is kept as given. The export has no transparent corner.
  ASSERT_TRUE(g.w->ExportImageTo(dir + "/pic"));
  QImage saved(dir + "/pic.png");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), pic.size());
  EXPECT_FALSE(saved.hasAlphaChannel() && saved.pixelColor(0, 0).alpha() != 255);
  QFile::remove(dir + "/pic.BMP");
  ASSERT_TRUE(g.w->ExportImageTo(dir + "/pic.BMP"));
  EXPECT_TRUE(QFileInfo::exists(dir + "/pic.BMP"));
  EXPECT_FALSE(QFileInfo::exists(dir + "/pic.BMP.bmp"));

  g.w->ActCopytoClipboard()->trigger();
  EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());

  // Another grid shows a new surface: an export made before the panel painted it is fitted too.
  g.w->cbGridSize()->setCurrentIndex(0);
  g.w->cbGridSizeItemClick();
  g.w->btnCalculate3DClick();
  ASSERT_TRUE(panel.isVisible());
  EXPECT_TRUE(g.w->FitPending());
  QFile::remove(dir + "/composition_tool_homo_preview.png");
  ASSERT_TRUE(g.w->ExportImageTo(dir + "/composition_tool_homo_preview"));
  EXPECT_FALSE(g.w->FitPending());
  const QImage preview(dir + "/composition_tool_homo_preview.png");
  ASSERT_FALSE(preview.isNull());
  ExpectFitted(preview, "export before a paint");
}
#endif

TEST(CompositionToolWindowExport, NameAndDialog) {
  // ".png" is added only when the name has no png or bmp extension, in any case.
  EXPECT_EQ(TfrAOContributions::ExportFileName("pic"), QStringLiteral("pic.png"));
  EXPECT_EQ(TfrAOContributions::ExportFileName("pic.BMP"), QStringLiteral("pic.BMP"));
  EXPECT_EQ(TfrAOContributions::ExportFileName("pic.bmp"), QStringLiteral("pic.bmp"));
  EXPECT_EQ(TfrAOContributions::ExportFileName("pic.png"), QStringLiteral("pic.png"));
  TfrAOContributions::SetUseGLPanel(false);
  TfrAOContributions w;
  ScriptedDialogService dialogs;
  // The export dialog offers PNG then BMP, asks before overwriting and has no default name.
  w.ActExportImage()->trigger();
  const auto calls = dialogs.CallsOf(ScriptedDialogService::Kind::Save);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].File.Filters, (QStringList{QStringLiteral("Png files (*.png)"), QStringLiteral("Bmp files (*.bmp)")}));
  EXPECT_TRUE(calls[0].File.OverwritePrompt);
  EXPECT_TRUE(calls[0].File.FileName.isEmpty());
}

}  // namespace
