// Spectrum bands on a headless chart: positions with shift and display unit, distances and hit
// tests, visibility and deletion through the spectrum and its container, picking an end, and
// rebuilding the bands of a spectrum.
#include <gtest/gtest.h>

#include <memory>

#include "core/energy.h"
#include "orbitals/bands.h"
#include "orbitals/spectra.h"
#include "present/documentoptions.h"

using namespace zt;

namespace {

// 1 pixel per 0.01 eV from 0 to 10 eV; 1 pixel per 0.01 of oscillator strength, y = 0 at pixel
// 100 and 1 at pixel 0.
TLinearChartAxes FakeChart() {
  TLinearChartAxes c;
  c.XMin = 0;
  c.XMax = 10;
  c.PixelLeft = 0;
  c.PixelRight = 1000;
  c.YMin = 0;
  c.YMax = 1;
  c.PixelBottom = 100;
  c.PixelTop = 0;
  return c;
}

struct TFixture {
  TLinearChartAxes chart = FakeChart();
  std::unique_ptr<TDocumentOptions> options = NewObj<TDocumentOptions>();
  TWorkExS work{options.get()};
  TCISCalculatedSpectr* spectr = nullptr;

  // States (energy eV, oscillator strength); the bands are built on the fake chart.
  explicit TFixture(std::initializer_list<std::pair<double, double>> states) {
    auto s = NewObj<TCISCalculatedSpectr>();
    for (auto [e, f] : states) {
      auto st = NewObj<TCISExcitedState>();
      st->SetEnergy(e);
      st->OscillForce = f;
      s->ExcitedStates()->Add(st.release());
    }
    spectr = s.get();
    work.CalculatedSpectrs->Add(s.release());
    spectr->BuildSpectrBands(&chart);
  }
  TSpectrBand* Band(int i) const { return spectr->SpectrBands->Get(i); }
};

}  // namespace

TEST(SpectrBand, PointsAndScreenPositions) {
  TFixture fx({{3.0, 0.5}});
  TSpectrBand* b = fx.Band(0);
  EXPECT_EQ(b->ParentSpectrum, fx.spectr);
  EXPECT_EQ(b->ParentMoChart, &fx.chart);
  EXPECT_EQ(b->FParentList, fx.spectr->SpectrBands.get());
  EXPECT_EQ(b->FSize, 1);
  EXPECT_DOUBLE_EQ(b->FirstPoint().X, 3.0);
  EXPECT_DOUBLE_EQ(b->FirstPoint().Y, 0);
  EXPECT_DOUBLE_EQ(b->LastPoint().Y, 0.5);
  EXPECT_EQ(b->GetFirstScreenPoint().X, 300);
  EXPECT_EQ(b->GetFirstScreenPoint().Y, 100);
  EXPECT_EQ(b->GetLastScreenPoint().Y, 50);
  EXPECT_EQ(b->GetScreenHeight(), -50);
  EXPECT_EQ(b->GetScreenWidth(), 0);

  // A shift moves the drawing and Energy, not the stored points.
  fx.spectr->SetEnergyShift(0.5);
  EXPECT_DOUBLE_EQ(b->Energy(), 3.5);
  EXPECT_DOUBLE_EQ(b->OscillForce(), 0.5);
  EXPECT_EQ(b->GetFirstScreenPoint().X, 350);
  TListOfTGraphMoCompPoints* pts = b->GetListOfPoints();
  ASSERT_EQ(pts->Count(), 3);
  EXPECT_DOUBLE_EQ(pts->Get(0)->X, 3.0);
  EXPECT_DOUBLE_EQ(pts->Get(1)->Y, 0.25);  // the middle
  EXPECT_DOUBLE_EQ(pts->Get(2)->Y, 0.5);

  // The document's unit: nm on an axis of 1 pixel per nm.
  fx.spectr->SetEnergyShift(0);
  fx.options->SpectrumDiagramOption->SpectrEnergyUnit = euNm;
  fx.chart.XMin = 0;
  fx.chart.XMax = 1000;
  EXPECT_EQ(b->GetFirstScreenPoint().X, 413);  // 1239.848738 / 3.0 = 413.28 nm
  EXPECT_EQ(b->GetLastScreenPoint().X, 413);
  EXPECT_DOUBLE_EQ(b->Energy(), 3.0);

  // Without document options the unit is eV.
  fx.work.ParentDocOption = nullptr;
  EXPECT_EQ(b->DocumentEnergyUnit(), euEV);
}

TEST(SpectrBand, MiddleScreenPoint) {
  TFixture fx({{3.0, 1.0}});
  fx.chart.PixelBottom = 301;
  fx.chart.PixelTop = 100;
  TPoint m = fx.Band(0)->GetMiddleScreenPoint();
  EXPECT_EQ(m.Y, 200);
  EXPECT_EQ(m.X, 300);
}

TEST(SpectrBand, DistanceAndHitTest) {
  TFixture fx({{3.0, 0.5}});  // foot (300, 100), top (300, 50)
  TSpectrBand* b = fx.Band(0);
  struct Case {
    int x, y;
    double distance;
    bool on;
  } cases[] = {
      {306, 75, 6, true},   // level with the band
      {307, 75, 7, false},
      {310, 75, 10, false},
      {294, 50, 6, true},   // level with the top
      {304, 47, 5, true},   // 3 above the top, 4 to the side
      {303, 104, 5, true},  // 4 below the foot, 3 to the side
      {300, 40, 10, false},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(b->RoToScreenPoint(c.x, c.y), c.distance) << c.x << "," << c.y;
    EXPECT_EQ(b->IsMouseOn(c.x, c.y), c.on) << c.x << "," << c.y;
    EXPECT_EQ(b->SelIfMouseOn(c.x, c.y), c.on);
    EXPECT_EQ(b->Selected, c.on);
  }
  EXPECT_DOUBLE_EQ(b->RoToFirstVertex(300, 90), 10);
  EXPECT_DOUBLE_EQ(b->RoToSecondVertex(300, 90), 40);
  EXPECT_DOUBLE_EQ(b->MinRoToVertex(300, 90), 10);
}

TEST(SpectrBands, NearestSkipsHiddenBands) {
  TFixture fx({{3.0, 0.5}, {3.1, 0.5}});
  // The point is 2 pixels from band 1 and 8 from band 0.
  EXPECT_EQ(fx.spectr->SpectrBands->GetNearestSpectrBandToPoint(308, 75), fx.Band(1));
  fx.Band(1)->SetVisible(false);
  EXPECT_EQ(fx.spectr->SpectrBands->GetNearestSpectrBandToPoint(308, 75), fx.Band(0));
  fx.Band(0)->SetVisible(false);
  EXPECT_EQ(fx.spectr->SpectrBands->GetNearestSpectrBandToPoint(308, 75), nullptr);
}

TEST(SpectrBands, VisibilityAndDeletionComeFromSpectrumAndContainer) {
  TFixture fx({{3.0, 0.5}});
  TSpectrBand* b = fx.Band(0);
  EXPECT_TRUE(b->IsCanBeDrawn());
  fx.spectr->Visible = false;
  EXPECT_FALSE(b->GetVisible());
  EXPECT_EQ(fx.spectr->SpectrBands->GetNearestSpectrBandToPoint(300, 75), nullptr);
  fx.spectr->Visible = true;
  fx.work.Deleted = true;
  EXPECT_TRUE(b->GetDeleted());
  EXPECT_FALSE(b->IsCanBeDrawn());
  EXPECT_EQ(fx.spectr->SpectrBands->GetNearest(300, 75), nullptr);  // the base list passes over it
  fx.work.Deleted = false;
  EXPECT_EQ(fx.spectr->SpectrBands->GetUnderMouse(300, 75), b);
}

TEST(SpectrBands, PickingAnEnd) {
  TFixture fx({{3.0, 0.5}, {5.0, 0.2}});
  TSpectrBands& bands = *fx.spectr->SpectrBands;
  // 2 pixels from the top of band 0.
  EXPECT_TRUE(bands.SelSpectrBandFromPoint(302, 50));
  EXPECT_TRUE(fx.Band(0)->SelSecondPoint);
  EXPECT_FALSE(fx.Band(0)->SelFirstPoint);
  // Near the foot of band 1: band 0's pick is cleared.
  EXPECT_TRUE(bands.SelSpectrBandFromPoint(500, 97));
  EXPECT_TRUE(fx.Band(1)->SelFirstPoint);
  EXPECT_FALSE(fx.Band(0)->SelSecondPoint);
  // Level with band 0 but 7 pixels from its top and 26 from its foot: no end is picked.
  EXPECT_FALSE(bands.SelSpectrBandFromPoint(307, 50));
  EXPECT_FALSE(bands.SelSpectrBandFromPoint(307, 75));
  EXPECT_FALSE(fx.Band(0)->SelFirstPoint || fx.Band(0)->SelSecondPoint);
  // Hidden bands can be picked.
  fx.Band(0)->SetVisible(false);
  EXPECT_TRUE(bands.SelSpectrBandFromPoint(300, 99));
  EXPECT_TRUE(fx.Band(0)->SelFirstPoint);
  TSpectrBands empty;
  EXPECT_FALSE(empty.SelSpectrBandFromPoint(0, 0));
}

TEST(SpectrBands, RebuildMakesOneBandPerState) {
  TFixture fx({{3.0, 0.5}, {4.0, 0.1}, {2.0, 0.3}});
  ASSERT_EQ(fx.spectr->SpectrBands->Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fx.Band(i)->ParentExtitedState, fx.spectr->ExcitedStates()->Get(i));
  auto* st = NewObj<TCISExcitedState>().release();
  st->SetEnergy(6.0);
  fx.spectr->ExcitedStates()->Add(st);
  fx.spectr->BuildSpectrBands(&fx.chart);
  ASSERT_EQ(fx.spectr->SpectrBands->Count(), 4);
  EXPECT_EQ(fx.Band(3)->ParentExtitedState, st);
  EXPECT_EQ(fx.spectr->SpectrBands->CreateChild(), nullptr);

  // A band added twice stays once.
  EXPECT_EQ(fx.spectr->SpectrBands->Add(fx.Band(0)), -1);
  EXPECT_EQ(fx.spectr->SpectrBands->Count(), 4);
}
