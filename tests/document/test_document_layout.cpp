// Calculation columns and level bars, marks that follow their columns, visibility, deletion,
// removal and order of calculations, with their undo.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document_test_util.h"
#include "orbitals/levelbars.h"

using namespace zt;
using namespace zt::doctest;

namespace {

// The bar of the k-th orbital of a calculation.
TMoSeries* Bar(TMoUnit* u, int k) { return u->ListOfMoSeries()->GetFromMO(u->MoList()->Get(k)); }

// Builds a mark on the MO chart from a picture w wide and 10 high, puts its left edge at left and
// its centre at y, and adds it to the document's marks. With the default zero width the left edge
// is also the mark's middle, so the x passed in is the point the capture cases compare. The
// returned pointer lets a test read FLeft and the attached calculation after the document has
// moved the mark.
std::shared_ptr<TMoMark> MarkAt(TDocument& doc, double left, double y = -5, int w = 0) {
  auto m = TMoMark::CreateForLoad(doc.WorkMo.get(), doc.AllGraphicTools.get(), doc.MoChart);
  m->SetMetaFile(Picture(w, 10));
  m->FLeft = left;
  m->FCenterY = y;
  doc.MoMarks->Add(m);
  return m;
}

}  // namespace

TEST(DocumentLayout, AppearanceZeroSpreadsDegenerateLevels) {
  TDocument doc;
  SetLayoutOptions(doc, 0.5, 0);
  // One level alone, a pair and a triple: the widest group has 3 levels.
  TMoUnit* u = doc.AddCalculation(UnitWithLevels({-10, -5, -5, -1, -1, -1}));
  doc.ApplyOptions();
  // At appearance 0 each bar is 200 wide with 100 between the bars of a group, so the widest group
  // sets the width: 3 × 200 + 2 × 100 = 800, where a pair would give 500 and a single level 200.
  EXPECT_EQ(doc.GetSize(u), 800);
  const int x0 = doc.GetNewX0(0);
  // x0 is the column's centre, half of 800, and each group is centred on it: the pair spans -250
  // to 250 and the triple -400 to 400.
  EXPECT_EQ(x0, 400);
  struct {
    int k;
    double from, to;
  } cases[] = {{0, -100, 100}, {1, -250, -50}, {2, 50, 250}, {3, -400, -200}, {4, -100, 100}, {5, 200, 400}};
  for (auto c : cases) {
    SCOPED_TRACE(c.k);
    EXPECT_EQ(Bar(u, c.k)->FirstPoint().X, x0 + c.from);
    EXPECT_EQ(Bar(u, c.k)->LastPoint().X, x0 + c.to);
    // Bars are horizontal, drawn at the orbital's own energy.
    EXPECT_EQ(Bar(u, c.k)->FirstPoint().Y, u->MoList()->Get(c.k)->Energy);
  }
}

TEST(DocumentLayout, AppearanceOneSharesTheColumn) {
  TDocument doc;
  SetLayoutOptions(doc, 0.5, 1);
  TMoUnit* u = doc.AddCalculation(UnitWithLevels({-3, -3, -3, -3}));
  doc.ApplyOptions();
  // At appearance 1 the column keeps a width of 1000 and the bars of a group shrink to fit it: 4 ×
  // 175 + 3 × 100 = 1000, so they start at -500, -225, 50 and 325 from the centre.
  EXPECT_EQ(doc.GetSize(u), 1000);
  const int x0 = doc.GetNewX0(0);
  const double starts[] = {-500, -225, 50, 325};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Bar(u, k)->FirstPoint().X, x0 + starts[k]);
    EXPECT_EQ(Bar(u, k)->LastPoint().X - Bar(u, k)->FirstPoint().X, 175);
  }
}

TEST(DocumentLayout, DistanceBetweenColumns) {
  struct {
    double share;
    int appearance;
    int columns;
    int expected;
  } cases[] = {
      {0.1, 1, 2, 74},  // 2000 x 0.1 / 0.9 / 3 = 74.07
      {0.2, 0, 1, 62},  // one 500 column: 62.5 rounds to even
      {0.5, 1, 2, 667},
      {0.0, 1, 2, 0},
      // Shares a file may hold but the options dialog never gives: clamped to [0, 0.99].
      {1.0, 1, 2, 66000},
      {7.5, 1, 2, 66000},
      {std::numeric_limits<double>::infinity(), 1, 2, 66000},
      {-0.5, 1, 2, 0},
      {std::numeric_limits<double>::quiet_NaN(), 1, 2, 0},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.share);
    TDocument doc;
    SetLayoutOptions(doc, c.share, c.appearance);
    // Each calculation is a single level and a pair, so it is 1000 wide at appearance 1 and 500
    // wide at appearance 0.
    for (int i = 0; i < c.columns; ++i) doc.AddCalculation(UnitWithLevels({-2, -1, -1}));
    doc.ApplyOptions();
    EXPECT_EQ(doc.DistanceBetweenMoUnits, c.expected);
    // Each column counts once with one distance, e.g. 2 × (1000 + 74) = 2148 in the first case.
    EXPECT_EQ(doc.GetSumSize(), c.columns * (doc.GetSize(doc.WorkMo->ListOfMoUnit()->Get(0)) + c.expected));
    // Even at the clamped share 0.99, where the distance is 2000 × 0.99 / 0.01 / 3 = 66000, the
    // bottom axis stays finite.
    EXPECT_TRUE(std::isfinite(doc.MoGeometry().Axis(TAxisSide::Bottom).Minimum));
  }
}

TEST(DocumentLayout, HiddenAndDeletedCalculationsTakeNoRoom) {
  TDocument doc;
  SetLayoutOptions(doc, 0.1, 1);
  TMoUnit* a = doc.AddCalculation(UnitWithLevels({-2, -1}));
  TMoUnit* b = doc.AddCalculation(UnitWithLevels({-2, -1}));
  TMoUnit* c = doc.AddCalculation(UnitWithLevels({-2, -1}));
  doc.ApplyOptions();
  doc.SetVisible(b, false, true);
  // With b hidden only a and c count, each 1000 wide at appearance 1.
  EXPECT_EQ(doc.GetOnlyMoUnitsSize(), 2000);
  // c follows a directly: a's 1000 plus one distance, with no room kept for b.
  EXPECT_EQ(doc.GetMoUnitRect(2).Left, 1000 + doc.DistanceBetweenMoUnits);
  EXPECT_EQ(doc.GetNewX0(1), 1000 + doc.DistanceBetweenMoUnits);  // nothing of b's own half
  doc.SetDeleted(a, true, true);
  EXPECT_EQ(doc.GetOnlyMoUnitsSize(), 1000);
  // Once a is deleted, c is the only column left and starts at 0.
  EXPECT_EQ(doc.GetMoUnitRect(c).Left, 0);
  // Out-of-range indices do nothing.
  doc.SetVisible(7, false, true);
  doc.SetDeleted(-1, true, true);
  // Index 3 is one past the last of the three calculations.
  doc.RemoveMoUnit(3, true);
  doc.ExchangeMoUnits(0, 5);
  EXPECT_EQ(doc.UndoRedoActionListMO->Count(), 2);
}

TEST(DocumentLayout, CaptureZonesOfNeighbouringColumns) {
  // Two 1000 columns with D = 74: [0, 1000] and [1074, 2074]; h = 36.
  TDocument doc;
  SetLayoutOptions(doc, 0.1, 1);
  TMoUnit* a = doc.AddCalculation(UnitWithLevels({-2, -1}));
  TMoUnit* b = doc.AddCalculation(UnitWithLevels({-2, -1}));
  doc.ApplyOptions();
  // 2 × 1000 × 0.1 / 0.9 / 3 = 74.07, which rounds to 74.
  ASSERT_EQ(doc.DistanceBetweenMoUnits, 74);
  struct {
    double middle;
    TMoUnit* unit;
  } cases[] = {{1036, a}, {1037, nullptr}, {1038, nullptr}, {1039, b}, {-5000, a}, {9000, b}, {500, a}, {1500, b}};
  std::vector<std::shared_ptr<TMoMark>> marks;
  for (auto c : cases) marks.push_back(MarkAt(doc, c.middle));
  // Capture is run once per column, and the expectations below hold only after both calls.
  doc.UpdateAttractedGraphicMoComponents(a);
  doc.UpdateAttractedGraphicMoComponents(b);
  for (size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE(cases[i].middle);
    EXPECT_EQ(marks[i]->AttachedMoUnit(), cases[i].unit);
  }
  // The fraction is measured from the column's left edge: 500 / 1000 in a, and (1500 - 1074) /
  // 1000 = 0.426 in b.
  EXPECT_DOUBLE_EQ(marks[6]->PercentOfMoUnitParentWidth, 0.5);
  EXPECT_DOUBLE_EQ(marks[7]->PercentOfMoUnitParentWidth, (1500.0 - 1074) / 1000);
}

TEST(DocumentLayout, ExchangeMovesMarksWithTheirColumns) {
  // Appearance 0: an 800-wide and a 500-wide column at S = 0.5, D = 433.
  TDocument doc;
  SetLayoutOptions(doc, 0.5, 0);
  // At appearance 0 the triple gives 800, the pair 500 and the single level of third 200.
  TMoUnit* wide = doc.AddCalculation(UnitWithLevels({-3, -3, -3}));
  TMoUnit* narrow = doc.AddCalculation(UnitWithLevels({-2, -2}));
  TMoUnit* third = doc.AddCalculation(UnitWithLevels({-4}));
  doc.ApplyOptions();
  ASSERT_EQ(doc.GetSize(wide), 800);
  ASSERT_EQ(doc.GetSize(narrow), 500);
  const int d = doc.DistanceBetweenMoUnits;
  auto m1 = MarkAt(doc, 100);
  auto m2 = MarkAt(doc, 800 + d + 100);
  // Third's left edge is 800 + 500 + 2d in either order of the first two columns, so the exchange
  // leaves it and m3 where they are.
  auto m3 = MarkAt(doc, doc.GetMoUnitRect(third).Left + 50);
  // After the exchange narrow fills [0, 500] and wide starts at 500 + d. Each mark moves by its
  // own column's shift: +(500 + d) for m1 and -(800 + d) for m2.
  doc.ExchangeMoUnits(wide, narrow);
  EXPECT_EQ(doc.IndexOf(narrow), 0);
  EXPECT_EQ(m1->AttachedMoUnit(), wide);
  EXPECT_EQ(m2->AttachedMoUnit(), narrow);
  EXPECT_DOUBLE_EQ(m1->FLeft, 100 + (500.0 + d));
  EXPECT_DOUBLE_EQ(m2->FLeft, 800 + d + 100 - (800.0 + d));
  // The third column did not move: its mark stays.
  EXPECT_DOUBLE_EQ(m3->FLeft, doc.GetMoUnitRect(third).Left + 50);
  // The Part's figures for two columns: +933 and -1233.
  TDocument two;
  SetLayoutOptions(two, 0.5, 0);
  TMoUnit* w2 = two.AddCalculation(UnitWithLevels({-3, -3, -3}));
  TMoUnit* n2 = two.AddCalculation(UnitWithLevels({-2, -2}));
  two.ApplyOptions();
  // 1300 × 0.5 / 0.5 / 3 = 433.3, which gives 433. Wide then moves by 500 + 433 = 933 and narrow
  // by -(800 + 433) = -1233.
  ASSERT_EQ(two.DistanceBetweenMoUnits, 433);
  // b sits 10 into narrow, which starts at 800 + 433 = 1233.
  auto a = MarkAt(two, 10), b = MarkAt(two, 1233 + 10);
  two.ExchangeMoUnits(0, 1);
  EXPECT_DOUBLE_EQ(a->FLeft, 10 + 933);
  EXPECT_DOUBLE_EQ(b->FLeft, 1233 + 10 - 1233);
  EXPECT_EQ(a->AttachedMoUnit(), w2);
  EXPECT_EQ(b->AttachedMoUnit(), n2);
}

TEST(DocumentLayout, MarkKeepsItsFractionWhenTheColumnGrows) {
  TDocument doc;
  SetLayoutOptions(doc, 0.5, 0);
  // Two levels 0.01 eV apart: separate (200 wide) until the options merge them (500 wide).
  TMoUnit* u = doc.AddCalculation(UnitWithLevels({-10, -9.99}));
  doc.ApplyOptions();
  // Unmerged, each level is its own one-bar group, so the widest group is 200.
  ASSERT_EQ(doc.GetSize(u), 200);
  auto mark = MarkAt(doc, 100);
  doc.Options()->MoOptions->UseAccuracy = true;
  doc.Options()->MoOptions->Accuracy = 0.05;
  doc.ApplyOptions();
  // Merged into a pair, the widest group becomes 500.
  ASSERT_EQ(doc.GetSize(u), 500);
  EXPECT_EQ(mark->AttachedMoUnit(), u);
  EXPECT_DOUBLE_EQ(mark->PercentOfMoUnitParentWidth, 0.5);
  // The mark at 100 sat at 0.5 of the 200 column, and keeping that fraction puts it at 0.5 × 500 =
  // 250.
  EXPECT_DOUBLE_EQ(mark->FLeft, 250);
}

TEST(DocumentVisibility, HidingTheActiveCalculationActivatesThePreviousOne) {
  TDocument doc;
  SetLayoutOptions(doc, 0.1, 1);
  TMoUnit* a = doc.AddCalculation(UnitWithLevels({-2, -1}));
  TMoUnit* b = doc.AddCalculation(UnitWithLevels({-2, -1}));
  TMoUnit* c = doc.AddCalculation(UnitWithLevels({-2, -1}));
  doc.ApplyOptions();
  doc.SetActiveMoUnit(b);
  // b is the middle column, so its predecessor a becomes active.
  doc.SetVisible(b, false, true);
  EXPECT_EQ(doc.ActiveMoUnit(), a);
  doc.SetVisible(b, true, true);
  doc.SetVisible(a, false, true);  // the first: wraps to the last drawable one
  EXPECT_EQ(doc.ActiveMoUnit(), c);
  doc.SetVisible(a, true, true);
  doc.SetActiveMoUnit(c);
  doc.SetVisible(b, false, true);  // not the active one
  EXPECT_EQ(doc.ActiveMoUnit(), c);
  // Every change was one action; undo brings b back.
  EXPECT_EQ(doc.UndoRedoActionListMO->Count(), 5);
  doc.Undo();
  EXPECT_TRUE(b->GetVisible());
  // Redo hides b again and the count stays at 5, so moving through the list neither adds nor drops
  // actions.
  doc.Redo();
  EXPECT_FALSE(b->GetVisible());
  // Setting the same visibility again records nothing.
  doc.SetVisible(b, false, true);
  EXPECT_EQ(doc.UndoRedoActionListMO->Count(), 5);
}

TEST(DocumentVisibility, TheLastVisibleCalculationCannotBeRemoved) {
  TDocument doc;
  SetLayoutOptions(doc, 0.1, 1);
  TMoUnit* a = doc.AddCalculation(UnitWithLevels({-2, -1}));
  TMoUnit* b = doc.AddCalculation(UnitWithLevels({-2, -1}));
  doc.ApplyOptions();
  // With b hidden, a is the only drawable column.
  doc.SetVisible(b, false, true);
  // Removing the only drawable column is refused, so a stays undeleted.
  doc.RemoveMoUnit(0, true);
  EXPECT_FALSE(a->GetDeleted());
  doc.SetVisible(b, true, true);
  doc.RemoveMoUnit(0, true);
  EXPECT_TRUE(a->GetDeleted());
  // The active calculation moves to the one that remains.
  EXPECT_EQ(doc.ActiveMoUnit(), b);
  doc.Undo();
  EXPECT_FALSE(a->GetDeleted());
  // Both columns are back at 1000 each.
  EXPECT_EQ(doc.GetOnlyMoUnitsSize(), 2000);
}

TEST(DocumentVisibility, RemovingHalfOfAPairWhoseOtherHalfIsVisibleHidesIt) {
  TDocument doc;
  SetLayoutOptions(doc, 0.1, 1);
  TMoUnit* alpha = doc.AddCalculation(UhfUnit({-3, -2, -1}, {-2.5, -1.5, -0.5}));
  // UhfUnit gives an alpha calculation whose other-spin half is placed right after it, under the
  // same name.
  TMoUnit* beta = alpha->OtherSpinMoUnit;
  ASSERT_EQ(doc.IndexOf(beta), 1);
  EXPECT_EQ(beta->Name(), alpha->Name());
  doc.ApplyOptions();
  // The other half is still visible, so removing alpha only hides it. The one action recorded is a
  // visibility change, and undo shows alpha again.
  doc.RemoveMoUnit(0, true);
  EXPECT_FALSE(alpha->GetVisible());
  EXPECT_FALSE(alpha->GetDeleted());
  ASSERT_EQ(doc.UndoRedoActionListMO->Count(), 1);
  EXPECT_NE(dynamic_cast<TURASetVisibleMoUnit*>(doc.UndoRedoActionListMO->GetItem(0)), nullptr);
  doc.Undo();
  EXPECT_TRUE(alpha->GetVisible());
}

TEST(DocumentVisibility, RemovingHalfOfAPairWhoseOtherHalfIsHiddenDeletesBoth) {
  TDocument doc;
  SetLayoutOptions(doc, 0.1, 1);
  // A single calculation at index 0 puts the pair at 1 and 2.
  doc.AddCalculation(UnitWithLevels({-4, -1}));
  TMoUnit* alpha = doc.AddCalculation(UhfUnit({-3, -2, -1}, {-2.5, -1.5, -0.5}));
  TMoUnit* beta = alpha->OtherSpinMoUnit;
  doc.ApplyOptions();
  // With the last argument false this records nothing, since after the removal the list holds only
  // the deletion.
  doc.SetVisible(beta, false, false);
  // Its other half is hidden, so removing alpha deletes both halves in one action.
  doc.RemoveMoUnit(doc.IndexOf(alpha), true);
  EXPECT_TRUE(alpha->GetDeleted());
  EXPECT_TRUE(beta->GetDeleted());
  ASSERT_EQ(doc.UndoRedoActionListMO->Count(), 1);
  EXPECT_NE(dynamic_cast<TURADeleteMoUnit*>(doc.UndoRedoActionListMO->GetItem(0)), nullptr);
  const bool expected[] = {false, true, false};
  // The steps run undo, redo, undo. Both halves change together, and the single action is neither
  // used up nor duplicated.
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    if (step == 1)
      doc.Redo();
    else
      doc.Undo();
    EXPECT_EQ(alpha->GetDeleted(), expected[step]);
    EXPECT_EQ(beta->GetDeleted(), expected[step]);
    EXPECT_EQ(doc.UndoRedoActionListMO->Count(), 1);
  }
  // 2000 is the first calculation plus alpha, 1000 each.
  EXPECT_EQ(doc.GetOnlyMoUnitsSize(), 2000);  // the beta half stays hidden
}

TEST(DocumentVisibility, MarksOfAHiddenColumnComeBackWithIt) {
  TDocument doc;
  SetLayoutOptions(doc, 0.1, 1);
  TMoUnit* a = doc.AddCalculation(UnitWithLevels({-2, -1}));
  TMoUnit* b = doc.AddCalculation(UnitWithLevels({-2, -1}));
  doc.ApplyOptions();
  auto onA = MarkAt(doc, 300);
  // 1074 is b's left edge at share 0.1 (D = 74), so onB sits 250 into b.
  auto onB = MarkAt(doc, 1074 + 250);
  doc.SetVisible(a, false, true);
  // The mark of the hidden column is hidden with it; b's column moved to 0 and its mark with it.
  EXPECT_EQ(onA->AttachedMoUnit(), a);
  EXPECT_FALSE(onA->IsCanBeDrawn());
  // b's column shifted left by 1074 to start at 0, and its mark moved by the same amount.
  EXPECT_DOUBLE_EQ(onB->FLeft, 250);
  // One undo restores a's visibility and the positions of both marks.
  doc.Undo();
  EXPECT_TRUE(onA->IsCanBeDrawn());
  EXPECT_DOUBLE_EQ(onA->FLeft, 300);
  EXPECT_DOUBLE_EQ(onB->FLeft, 1074 + 250);
  EXPECT_EQ(onB->AttachedMoUnit(), b);
}
