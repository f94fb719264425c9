// Level bars on a fake chart (one pixel per axis unit; screen y = 100 - value): distances, hit
// tests, the nearest bar and end selection with their tie rules, visibility through the
// calculation.
#include <gtest/gtest.h>

#include <memory>

#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"

using namespace zt;

namespace {

struct TChart : TLinearChartAxes {
  TChart() {
    XMin = 0;
    XMax = 100;
    YMin = 0;
    YMax = 100;
    PixelLeft = 0;
    PixelRight = 100;
    PixelTop = 0;
    PixelBottom = 100;
  }
};

// A bar from (x1, y) to (x2, y) in axis units, i.e. screen row 100 - y.
TMoSeries* AddBar(TMoSerieses& list, TMoUnit* unit, IChartAxes* chart, double x1, double x2, double y) {
  auto bar = std::make_unique<TMoSeries>(&list, unit);
  bar->SetAbsoluteFirstPoint(x1, y);
  bar->SetAbsoluteLastPoint(x2, y);
  bar->SetParentChart(chart);
  TMoSeries* p = bar.get();
  list.Add(std::move(bar));
  return p;
}

}  // namespace

TEST(LevelBars, NewBarAndItsPoints) {
  TMoUnit unit;
  TMoSerieses list;
  TMoSeries bar(&list, &unit);
  EXPECT_EQ(bar.Version(), 1.4);
  EXPECT_EQ(bar.MinCompatableVersion(), 1.4);
  EXPECT_TRUE(bar.GetVisible());
  EXPECT_EQ(bar.Size(), 1);
  EXPECT_EQ(bar.ParentMoUnit, &unit);
  EXPECT_EQ(bar.FParentList, &list);
  EXPECT_EQ(bar.ParentMo, nullptr);
  EXPECT_FALSE(bar.IsOccupied());

  bar.SetAbsoluteFirstPoint(10, -5);
  bar.SetAbsoluteLastPoint(30, -3);
  TListOfTGraphMoCompPoints* pts = bar.GetListOfPoints();
  ASSERT_EQ(pts->Count(), 3);
  EXPECT_EQ(pts->Get(0)->X, 10);
  EXPECT_EQ(pts->Get(1)->X, 20);
  EXPECT_EQ(pts->Get(1)->Y, -4);
  EXPECT_EQ(pts->Get(2)->Y, -3);

  // Stored: no fields of its own.
  EXPECT_EQ(bar.GetInStream()->Size(), 16);

  TMO mo;
  bar.ParentMo = &mo;
  mo.OccupationNum = 1e-12;
  EXPECT_TRUE(bar.IsOccupied());
}

TEST(LevelBars, ScreenPointsThroughTheAxes) {
  TChart chart;
  TMoSerieses list;
  TMoSeries* bar = AddBar(list, nullptr, &chart, 10, 30, 40);
  bar->SetAbsoluteLastPoint(30, 50);
  EXPECT_EQ(bar->GetFirstScreenPoint().X, 10);
  EXPECT_EQ(bar->GetFirstScreenPoint().Y, 60);
  EXPECT_EQ(bar->GetLastScreenPoint().Y, 50);
  EXPECT_EQ(bar->GetMiddleScreenPoint().X, 20);
  EXPECT_EQ(bar->GetMiddleScreenPoint().Y, 50);  // the right end's row
  EXPECT_EQ(bar->GetScreenWidth(), 20);
}

TEST(LevelBars, DistanceAndHitTest) {
  TChart chart;
  TMoSerieses list;
  TMoSeries* bar = AddBar(list, nullptr, &chart, 10, 30, 50);  // row 50, columns 10..30
  EXPECT_EQ(bar->RoToScreenPoint(20, 44), 6);
  EXPECT_TRUE(bar->IsMouseOn(20, 44));
  EXPECT_FALSE(bar->IsMouseOn(20, 43));
  EXPECT_FALSE(bar->IsMouseOn(20, 57));
  // 3 px left of the left end and 4 px above: the distance to the end.
  EXPECT_DOUBLE_EQ(bar->RoToScreenPoint(7, 46), 5);
  EXPECT_TRUE(bar->SelIfMouseOn(7, 46));
  EXPECT_TRUE(bar->Selected);
  EXPECT_FALSE(bar->SelIfMouseOn(0, 0));
  EXPECT_FALSE(bar->Selected);
  EXPECT_DOUBLE_EQ(bar->RoToFirstVertex(10, 53), 3);
  EXPECT_DOUBLE_EQ(bar->RoToSecondVertex(34, 47), 5);
  EXPECT_DOUBLE_EQ(bar->MinRoToVertex(26, 53), 5);

  // Both ends on one column: the vertical distance in that column, else the distance to it.
  TMoSeries* dot = AddBar(list, nullptr, &chart, 60, 60, 20);  // (60, 80)
  EXPECT_EQ(dot->RoToScreenPoint(60, 70), 10);
  EXPECT_DOUBLE_EQ(dot->RoToScreenPoint(63, 84), 5);
}

TEST(LevelBars, NearestBarTiesGoToTheLaterBar) {
  TChart chart;
  TMoSerieses list;
  TMoSeries* a = AddBar(list, nullptr, &chart, 10, 30, 50);  // row 50
  TMoSeries* b = AddBar(list, nullptr, &chart, 10, 30, 40);  // row 60
  EXPECT_EQ(list.GetNearestMoSeriesToPoint(20, 55, 0, 1), b);  // 5 px from both
  EXPECT_EQ(list.GetNearestMoSeriesToPoint(20, 52, 0, 1), a);
  EXPECT_EQ(list.GetNearestMoSeriesToPoint(20, 52, 1, 1), b);   // range
  EXPECT_EQ(list.GetNearestMoSeriesToPoint(20, 52, 1, 0), nullptr);
  EXPECT_EQ(list.GetNearestMoSeriesToPoint(20, 52, 0, 99), a);  // clipped to the list
  a->SetVisible(false);
  EXPECT_EQ(list.GetNearestMoSeriesToPoint(20, 52, 0, 1), b);
  b->SetVisible(false);
  EXPECT_EQ(list.GetNearestMoSeriesToPoint(20, 52, 0, 1), nullptr);
}

TEST(LevelBars, EndSelectionTiesGoToTheEarlierBar) {
  TChart chart;
  TMoSerieses list;
  TMoSeries* a = AddBar(list, nullptr, &chart, 10, 30, 50);  // ends (10,50) (30,50)
  TMoSeries* b = AddBar(list, nullptr, &chart, 10, 30, 42);  // ends (10,58) (30,58)
  // 4 px from the left end of both bars: the earlier bar is chosen.
  EXPECT_TRUE(list.SelMoFromPoint(10, 54));
  EXPECT_TRUE(a->SelFirstPoint);
  EXPECT_FALSE(a->SelSecondPoint);
  EXPECT_FALSE(b->SelFirstPoint);
  // Near the right end of the second bar; the flags of the first are cleared.
  EXPECT_TRUE(list.SelMoFromPoint(29, 59));
  EXPECT_FALSE(a->SelFirstPoint);
  EXPECT_TRUE(b->SelSecondPoint);
  EXPECT_FALSE(b->SelFirstPoint);
  // Far away: nothing marked.
  EXPECT_FALSE(list.SelMoFromPoint(90, 90));
  EXPECT_FALSE(b->SelSecondPoint);
  TMoSerieses empty;
  EXPECT_FALSE(empty.SelMoFromPoint(0, 0));
}

TEST(LevelBars, MiddleOfShortAndLongBars) {
  TChart chart;
  TMoSerieses list;
  TMoSeries* shortBar = AddBar(list, nullptr, &chart, 10, 20, 50);  // 10 px
  EXPECT_TRUE(list.SelMoFromPoint(15, 50));
  EXPECT_TRUE(shortBar->SelFirstPoint);  // both ends 5 px away: the left one
  EXPECT_FALSE(shortBar->SelSecondPoint);

  TMoSerieses list2;
  TMoSeries* longBar = AddBar(list2, nullptr, &chart, 10, 30, 50);  // 20 px
  EXPECT_FALSE(list2.SelMoFromPoint(20, 50));
  EXPECT_FALSE(longBar->SelFirstPoint);
  EXPECT_FALSE(longBar->SelSecondPoint);
}

TEST(LevelBars, BarsOfAHiddenCalculationAreHidden) {
  TMoUnit unit;
  TChart chart;
  TMoSerieses list;
  TMoSeries* bar = AddBar(list, &unit, &chart, 10, 30, 50);
  EXPECT_TRUE(bar->GetVisible());
  unit.SetVisible(false);
  EXPECT_FALSE(bar->GetVisible());
  EXPECT_EQ(list.GetNearestMoSeriesToPoint(20, 50, 0, 0), nullptr);
  unit.SetVisible(true);
  bar->SetVisible(false);
  EXPECT_FALSE(bar->GetVisible());
}

TEST(LevelBars, ListLookupsAndChart) {
  TChart chart, other;
  TMoSerieses list;
  TMO m1, m2, m3;
  TMoSeries* a = AddBar(list, nullptr, &chart, 0, 1, 0);
  TMoSeries* b = AddBar(list, nullptr, &chart, 0, 1, 0);
  a->ParentMo = &m1;
  b->ParentMo = &m2;
  EXPECT_EQ(list.GetFromMO(&m2), b);
  EXPECT_EQ(list.GetWithParentMO(&m1), a);
  EXPECT_EQ(list.GetFromMO(&m3), nullptr);
  EXPECT_EQ(list.Get(1), b);
  EXPECT_EQ(list.Add(a), -1);  // already there
  list.AssignToChart(&other);
  EXPECT_EQ(a->ParentChart(), &other);
  EXPECT_EQ(b->ParentChart(), &other);
  EXPECT_EQ(list.CreateChild(), nullptr);
}
