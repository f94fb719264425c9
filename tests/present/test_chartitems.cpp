/*
 * Tests chart items and their lists on simple linear axes. TDotItem sits at one point in axis
 * units and reports its pixel distance to a screen point. TDots owns its dots and creates new ones
 * for its Chart when a stored list is read back. The lists pick the nearest and the under-mouse
 * item by that distance, skipping items that are deleted, hidden or cannot be drawn. The owning
 * list frees what it removes, while TListOfGraphicMoComponents only drops the pointers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "present/chartitems.h"

using namespace zt;

namespace {

// A chart item at one point in axis units; its distance is measured in pixels on the chart.
class TDotItem : public TGraphicMoComponent {
 public:
  ZT_SAVING_CLASS(TDotItem)
  TDotItem() { FVisible = true; }
  // Setting ParentMoChart is what makes the dot drawable; with a null chart it is never drawn and
  // converts to 0, as the orphan test shows.
  TDotItem(IChartAxes* chart, double x, double y) : X(x), Y(y) {
    ParentMoChart = chart;
    FVisible = true;
  }
  double X = 0, Y = 0;
  const TGraphicMoComponent* AttachedTo = nullptr;
  // When set, the destructor counts itself here, so a test can tell which items a list actually
  // freed.
  int* Freed = nullptr;
  ~TDotItem() override {
    if (Freed) ++*Freed;
  }

  // This is the Euclidean pixel distance from the dot's screen point. On UnitAxes a dot at (50,
  // 50) and the point (56, 50) give 6, exactly the under-mouse limit.
  double RoToScreenPoint(int x, int y) const override {
    return std::hypot(ValueToXScreen(X) - x, ValueToYScreen(Y) - y);
  }
  // A null item never matches, so a dot whose AttachedTo is null is associated with nothing.
  bool IsAssociatedWith(const TGraphicMoComponent* item) const override { return item && item == AttachedTo; }
  // Base fields go first, then X and Y; ReadParams reads them in the same order, so a change to
  // one must be mirrored in the other.
  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override {
    TGraphicMoComponent::WriteParams(stream, sw);
    sw.Write(X);
    sw.Write(Y);
  }
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override {
    TGraphicMoComponent::ReadParams(stream, sw);
    sw.Read(X);
    sw.Read(Y);
  }
};

class TDots : public TGraphicMoComponents {
 public:
  ZT_SAVING_CLASS(TDots)
  IChartAxes* Chart = nullptr;
  // This is used when a stored list is read back: each new dot gets this list's Chart, so Chart
  // must be set before GetFromStream.
  std::unique_ptr<TSavingObj> CreateChild() const override {
    auto d = std::make_unique<TDotItem>();
    d->ParentMoChart = Chart;
    return d;
  }
};

// 1 axis unit = 1 pixel; screen y grows downwards from 100.
TLinearChartAxes UnitAxes() {
  TLinearChartAxes a;
  a.XMin = 0;
  a.XMax = 100;
  a.YMin = 0;
  // The pixel bounds stay at the TLinearChartAxes defaults, and the mapping above depends on them:
  // the value y = 40 lands on screen 60.
  a.YMax = 100;
  return a;
}

}  // namespace

TEST(ChartAxes, LinearConversionsBothWays) {
  TLinearChartAxes a;
  a.XMin = -2;
  a.XMax = 2;
  a.PixelLeft = 10;
  a.PixelRight = 410;
  a.YMin = 0;
  a.YMax = 10;
  a.PixelTop = 5;
  a.PixelBottom = 205;
  // The x pixel is 10 + (0 - (-2)) / 4 * 400 = 210; y = 0 goes to the bottom pixel 205 and y = 10
  // to the top pixel 5.
  EXPECT_EQ(a.XValueToPixel(0), 210);
  EXPECT_EQ(a.YValueToPixel(0), 205);
  EXPECT_EQ(a.YValueToPixel(10), 5);
  // Back the other way: -2 + (310 - 10) / 400 * 4 = 1, and (205 - 105) / 200 * 10 = 5.
  EXPECT_DOUBLE_EQ(a.XPixelToValue(310), 1);
  EXPECT_DOUBLE_EQ(a.YPixelToValue(105), 5);
  EXPECT_EQ(a.XValueToPixel(-1.995), 10);  // 10.5 rounds to even
  // Inverting the axis swaps its ends, so the largest value 2 now sits at the left pixel 10.
  a.XInverted = true;
  EXPECT_EQ(a.XValueToPixel(2), 10);
  EXPECT_DOUBLE_EQ(a.XPixelToValue(10), 2);
}

TEST(ChartItems, ConversionsVisibilityAndRepaintGoThroughTheChart) {
  TLinearChartAxes axes = UnitAxes();
  TDotItem d(&axes, 30, 40);
  EXPECT_EQ(d.ValueToXScreen(30), 30);
  EXPECT_EQ(d.ValueToYScreen(40), 60);
  EXPECT_DOUBLE_EQ(d.XScreenToValue(30), 30);
  EXPECT_DOUBLE_EQ(d.YScreenToValue(60), 40);
  EXPECT_TRUE(d.IsCanBeDrawn());
  // An item can be drawn only if the chart is visible, the item is not deleted and the item is
  // visible; each condition is switched off in turn.
  axes.Visible = false;
  EXPECT_FALSE(d.IsCanBeDrawn());
  axes.Visible = true;
  d.SetDeleted(true);
  EXPECT_FALSE(d.IsCanBeDrawn());
  d.SetDeleted(false);
  d.SetVisible(false);
  EXPECT_FALSE(d.IsCanBeDrawn());
  // Update repaints through the chart even though the item is hidden here.
  d.Update();
  EXPECT_EQ(axes.RepaintCount, 1);

  TDotItem orphan(nullptr, 1, 1);  // no chart: never drawn, conversions give 0, no crash
  EXPECT_FALSE(orphan.IsCanBeDrawn());
  EXPECT_EQ(orphan.ValueToXScreen(5), 0);
  orphan.Update();
  EXPECT_EQ(orphan.GetSelfIndexInParentList(), -1);
  EXPECT_EQ(orphan.GetListOfPoints(), nullptr);
}

TEST(ChartItems, UnderMouseThresholdIsSixPixels) {
  TLinearChartAxes axes = UnitAxes();
  TDots list;
  auto* d = new TDotItem(&axes, 50, 50);  // screen (50, 50)
  list.Add(d);
  // Distance 6 counts as under the mouse and 7 does not, so the limit is inclusive; IsMouseOn
  // applies the same test along y.
  EXPECT_EQ(list.GetUnderMouse(56, 50), d);
  EXPECT_EQ(list.GetUnderMouse(57, 50), nullptr);
  EXPECT_EQ(list.GetNearest(57, 50), d);  // the nearest has no threshold
  EXPECT_TRUE(d->IsMouseOn(50, 44));
  EXPECT_FALSE(d->IsMouseOn(50, 43));
}

TEST(ChartItems, NearestSkipsDeletedAndHiddenAndKeepsTheFirstOfEquals) {
  TLinearChartAxes axes = UnitAxes();
  TDots list;
  auto* a = new TDotItem(&axes, 10, 50);
  auto* b = new TDotItem(&axes, 20, 50);
  auto* c = new TDotItem(&axes, 30, 50);
  list.Add(a);
  list.Add(b);
  list.Add(c);
  EXPECT_EQ(list.GetNearest(15, 50), a);  // a and b equally near: the first wins
  b->SetDeleted(true);
  EXPECT_EQ(list.GetNearest(20, 50), a);  // a and c at 10; b deleted
  // Once b is deleted, nothing lies within 6 pixels of (20, 50).
  EXPECT_EQ(list.GetUnderMouse(20, 50), nullptr);
  a->SetVisible(false);
  EXPECT_EQ(list.GetNearest(20, 50), c);
  c->SetDeleted(true);
  EXPECT_EQ(list.GetNearest(20, 50), nullptr);
  EXPECT_EQ(list.GetCanBeDrawnCount(), 0);

  TListOfGraphicMoComponents view;  // the non-owning list searches alike
  a->SetVisible(true);
  view.Add(c);
  view.Add(a);
  // At (29, 50), c would be 1 pixel away but is deleted, so a, 19 pixels away, is found.
  EXPECT_EQ(view.GetNearest(29, 50), a);  // c is deleted
  // The screen point of a is (10, 50): 16 is 6 away and counts, 17 is 7 away and does not.
  EXPECT_EQ(view.GetUnderMouse(16, 50), a);
  EXPECT_EQ(view.GetUnderMouse(17, 50), nullptr);
}

TEST(ChartItems, FarItemsStillFoundUpToTheStartBound) {
  TLinearChartAxes axes = UnitAxes();
  TDots list;
  auto* far = new TDotItem(&axes, 0, 0);
  list.Add(far);
  EXPECT_EQ(list.GetNearest(0, 99'000'000), far);   // 9.9e7 < 1e8
  // The dot is at screen (0, 100), so the distance here is exactly 1e8. The search takes only an
  // item strictly nearer than its starting bound, so nothing is found.
  EXPECT_EQ(list.GetNearest(0, 100'000'100), nullptr);  // beyond the list's bound
  TListOfGraphicMoComponents view;
  view.Add(far);
  EXPECT_EQ(view.GetNearest(0, 100'000'100), far);  // 1e15 for the non-owning list
}

TEST(ChartItems, NotDeletedIndexAndAddWithoutDuplicates) {
  TLinearChartAxes axes = UnitAxes();
  TDots list;
  auto* a = new TDotItem(&axes, 1, 1);
  auto* b = new TDotItem(&axes, 2, 2);
  auto* c = new TDotItem(&axes, 3, 3);
  EXPECT_EQ(list.Add(a), 0);
  EXPECT_EQ(list.Add(b), 1);
  EXPECT_EQ(list.Add(c), 2);
  // Adding an item that is already in the list returns -1 and leaves the count at 3.
  EXPECT_EQ(list.Add(b), -1);
  EXPECT_EQ(list.Count(), 3);
  // GetSelfIndexInParentList goes through FParentList, which the test sets by hand for each dot.
  for (auto* d : {a, b, c}) d->FParentList = &list;
  a->SetDeleted(true);
  // This index counts only the items that are not deleted: with a deleted, b is 0 and c is 1.
  EXPECT_EQ(list.GetNotDeletedIndex(c), 1);
  EXPECT_EQ(c->GetSelfIndexInParentList(), 1);
  EXPECT_EQ(list.GetNotDeletedIndex(a), -1);
  TDotItem stranger(&axes, 0, 0);
  EXPECT_EQ(list.GetNotDeletedIndex(&stranger), -1);
  // Get uses raw positions, deleted items included, and throws EListError past the end.
  EXPECT_EQ(list.Get(2), c);
  EXPECT_THROW(list.Get(3), EListError);
}

TEST(ChartItems, GetOfAnItemOfAnotherKindIsAnError) {
  class TOther : public TSavingObj {
   public:
    ZT_SAVING_CLASS(TOther)
  };
  TDots list;
  list.Add(new TOther);
  // TDots::Get throws EConvertError when the object at that index is not a graphic item.
  EXPECT_THROW(list.Get(0), EConvertError);
}

TEST(ChartItems, RemoveAssociatedItems) {
  TLinearChartAxes axes = UnitAxes();
  int freed = 0;
  TDots list;
  auto* level = new TDotItem(&axes, 0, 0);
  auto* mark1 = new TDotItem(&axes, 1, 1);
  auto* other = new TDotItem(&axes, 2, 2);
  auto* mark2 = new TDotItem(&axes, 3, 3);
  mark1->AttachedTo = level;
  mark2->AttachedTo = level;
  mark1->Freed = &freed;
  mark2->Freed = &freed;
  for (auto* d : {level, mark1, other, mark2}) list.Add(d);

  TListOfGraphicMoComponents view;  // a non-owning view removes but never frees
  view.Add(mark1);
  view.Add(other);
  // The view drops mark1 and keeps other, without freeing anything.
  view.RemoveItemAssociatedWithGrComp(level);
  EXPECT_EQ(view.Count(), 1);
  EXPECT_EQ(view.Get(0), other);
  EXPECT_EQ(freed, 0);

  // The owning list removes and frees both marks; level and other stay, in their original order.
  list.RemoveItemAssociatedWithGrComp(level);
  EXPECT_EQ(freed, 2);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), level);
  EXPECT_EQ(list.Get(1), other);
}

TEST(ChartItems, StoredListReadsItsItemsBack) {
  TLinearChartAxes axes = UnitAxes();
  TDots list;
  list.Chart = &axes;
  list.Add(new TDotItem(&axes, 1.5, 2.5));
  list.Add(new TDotItem(&axes, 3.5, 4.5));
  auto ms = list.GetInStream();
  TDots back;
  back.Chart = &axes;
  // back creates its dots through CreateChild, so each one gets back.Chart, as checked below.
  back.GetFromStream(*ms);
  ASSERT_EQ(back.Count(), 2);
  auto* d = static_cast<TDotItem*>(back.Get(1));
  EXPECT_EQ(d->X, 3.5);
  EXPECT_EQ(d->Y, 4.5);
  EXPECT_EQ(d->ParentMoChart, &axes);
  // The list's own conversions take the chart as an argument: y = 25 becomes 100 - 25 = 75.
  EXPECT_EQ(list.ValueToXScreen(&axes, 25), 25);
  EXPECT_EQ(list.ValueToYScreen(&axes, 25), 75);
}

TEST(ChartItems, PointsAreOwnedByTheirList) {
  TListOfTGraphMoCompPoints pts;
  // Add(x, y) creates the point inside the list and returns it; the list keeps ownership of it.
  TGraphMoCompPoint* p = pts.Add(1, 2);
  pts.Add(std::make_unique<TGraphMoCompPoint>(3, 4));
  EXPECT_EQ(pts.Count(), 2);
  EXPECT_EQ(pts.Get(0), p);
  TGraphMoCompPoint q;
  pts.Get(1)->CopySelfParamsToOth(q);
  EXPECT_EQ(q.X, 3);
  EXPECT_EQ(q.Y, 4);
  EXPECT_THROW(pts.Get(2), EListError);
}

namespace {
// A text block with a fixed rectangle from (100, 10) to (150, 30), so that distances can be traced
// by hand.
class TBox : public TSimpleChartText {
 public:
  ZT_SAVING_CLASS(TBox)
  int Top() const override { return 10; }
  int Bottom() const override { return 30; }
  int Left() const override { return 100; }
  int Width() const override { return 50; }
  int Height() const override { return 20; }
};

class TContainer : public TGraphicContainer {
 public:
  ZT_SAVING_CLASS(TContainer)
  int GetSavingNum() const override { return 0; }
  bool GetVisible() const override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }
};
}  // namespace

TEST(ChartItems, TextBlockDistanceIsToItsRectangle) {
  TLinearChartAxes axes = UnitAxes();
  TBox box;
  box.ParentMoChart = &axes;
  box.SetVisible(true);
  EXPECT_EQ(box.RoToScreenPoint(120, 20), 0);
  // The corner (150, 30) lies on the border, so its distance is 0. The point x = 94 is 6 pixels
  // left of the left side and x = 93 is 7, one on each side of the limit.
  EXPECT_EQ(box.RoToScreenPoint(150, 30), 0);
  EXPECT_EQ(box.RoToScreenPoint(94, 20), 6);
  EXPECT_TRUE(box.IsMouseOn(94, 20));
  EXPECT_FALSE(box.IsMouseOn(93, 20));
  // The point is 3 right of and 4 below the corner (150, 30), which gives a distance of 5.
  EXPECT_DOUBLE_EQ(box.RoToScreenPoint(153, 34), 5);
}

TEST(ChartItems, ContainerFlags) {
  TContainer c;
  EXPECT_FALSE(c.Deleted());
  c.SetDeleted(true);
  c.SetVisible(true);
  EXPECT_TRUE(c.Deleted());
  EXPECT_TRUE(c.Visible());
  EXPECT_EQ(c.GetObject(), &c);
  auto ms = c.GetInStream();
  // 16 bytes is the size of the two version doubles that each stored object starts with, as Blob
  // in test_options writes them.
  EXPECT_EQ(ms->Size(), 16);  // stores nothing of its own
}
