// The visible window of the spectrum chart's energy axis: animation, scroll bar, zoom, wheel,
// dragged ranges, following the active state, "Set energy range", the undo records, and the
// chart's vertical range, margins and visibility.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/energy.h"
#include "core/format.h"
#include "document/spectrumviewport.h"
#include "spectrum_test_host.h"

using namespace zt;
using zt_test::TSpectrumTestHost;

namespace {

// Quiet NaN used as a damaged energy in the bad-input cases.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A document with one calculation whose states lie at 2.5 and 5.0 eV (495.9 and 248.0 nm), shown
// in nm on a chart of 800 x 400 pixels.
struct ViewportFixture : ::testing::Test {
  TSpectrumTestHost host;
  TChartGeometry geometry;
  TChartStyle style;
  // Declared after host, geometry and style, so all three exist when the viewport is built on
  // them.
  SpectrumViewport view{host, geometry, style};
  TMoUnit* unit = nullptr;
  TCalculatedSpectr* spectrum = nullptr;

  void SetUp() override {
    // The unit and its two states come first, then the nm unit, then the chart setup and its 800 x
    // 400 size.
    unit = host.AddUnit();
    spectrum = TSpectrumTestHost::AddSpectrum(unit, {{2.5, 0.4}, {5.0, 0.7}});
    host.SetUnit(euNm);
    SetupSpectrumChart(geometry, style);
    geometry.SetClientSize(800, 400);
  }
  double Min() const { return view.AxisMinimum(); }
  double Max() const { return view.AxisMaximum(); }
  double Width() const { return Max() - Min(); }
  // Moves the window to lo..hi in one step from the current limits. UndoRecords shows that this
  // leaves no undo record.
  void Set(double lo, double hi) { view.SetEnergyRange(false, 1, false, Min(), Max(), lo, hi); }
  // Two pixels below the plot's bottom edge, a row that IsOverEnergyAxis counts as the energy
  // axis.
  int BottomAxisRow() const { return geometry.PlotRect().Bottom + 2; }
};

}  // namespace

TEST_F(ViewportFixture, DocumentSpanAndShowAll) {
  // In nm the higher energy, 5 eV, gives the lower end.
  const double lo = ConvertEnergy(euEV, euNm, 5.0), hi = ConvertEnergy(euEV, euNm, 2.5);
  // The document span pads the state range by 0.8 of its width on each side.
  EXPECT_DOUBLE_EQ(view.DocLo(), lo - 0.8 * (hi - lo));
  EXPECT_DOUBLE_EQ(view.DocHi(), hi + 0.8 * (hi - lo));
  view.ShowAll(false, false);
  EXPECT_EQ(Min(), view.DocLo());
  EXPECT_EQ(Max(), view.DocHi());
  // A scroll bar maximum of 0 means the whole span is shown and there is nothing to scroll.
  EXPECT_EQ(view.ScrollBar().Max, 0);
  EXPECT_TRUE(host.records.empty());  // "Show all" is not undoable
  // ShowAll also stores the range in the options' MinWaveLeng and MaxWaveLeng.
  EXPECT_EQ(host.Opt().MinWaveLeng, view.DocLo());
  EXPECT_EQ(host.Opt().MaxWaveLeng, view.DocHi());
}

// Zooming out from the whole span keeps it; zooming in never goes below the minimum width.
TEST_F(ViewportFixture, ZoomLimits) {
  view.ShowAll(false, false);
  host.ResetCounters();
  // The window already covers the whole span, so zooming out changes nothing and records nothing.
  view.ZoomOut();
  EXPECT_EQ(view.ScrollBar().Max, 0);
  EXPECT_EQ(Min(), view.DocLo());
  EXPECT_EQ(Max(), view.DocHi());
  EXPECT_TRUE(host.records.empty());

  // Zooming 1.2 nm in by 1.3 would give 0.923 nm, which is below the 1 nm minimum, so the width
  // stops at 1.
  Set(400, 401.2);
  view.ZoomIn();
  EXPECT_NEAR(Width(), 1.0, 1e-9);
  // 1.5 nm divided by 1.3 is 1.1538 nm, above the minimum, so the full step applies.
  Set(400, 401.5);
  view.ZoomIn();
  EXPECT_NEAR(Width(), 1.5 / 1.3, 1e-9);
  EXPECT_NEAR(Width(), 1.1538, 1e-4);
  // Once the window is narrower than the span, the scroll bar gets the range 0..10000.
  EXPECT_EQ(view.ScrollBar().Max, 10000);
  // zooming animates in the document's zoom steps
  host.ResetCounters();
  // With animation on, a zoom takes eight steps, each with a pause and a repaint.
  view.ZoomOut();
  EXPECT_EQ(host.sleeps, 8);
  EXPECT_EQ(host.repaints, 8);
  host.zoomAnimate = false;
  host.ResetCounters();
  // With zoomAnimate off, a zoom takes one step with one pause.
  view.ZoomOut();
  EXPECT_EQ(host.sleeps, 1);
}

TEST_F(ViewportFixture, ScrollBarFollowsTheRangeAndPans) {
  Set(300, 400);
  const double docLo = view.DocLo(), docHi = view.DocHi(), docW = docHi - docLo;
  // c is the share of the free room that lies above the window: docHi minus 400, over the span
  // minus the 100 nm width.
  const double c = (docHi - 400) / (docW - 100);
  EXPECT_EQ(view.ScrollBar().Max, 10000);
  EXPECT_EQ(view.ScrollBar().Position, RoundToInt(10000 * (1 - c)));
  // SmallChange is a seventh of the window's share of the span in scroll units, and LargeChange is
  // a third.
  EXPECT_EQ(view.ScrollBar().SmallChange, RoundToInt(100 / docW * 10000 / 7));
  EXPECT_EQ(view.ScrollBar().LargeChange, RoundToInt(100 / docW * 10000 / 3));
  // position 0 shows the low end, 10000 the high end
  view.ScrollBarChanged(0);
  EXPECT_DOUBLE_EQ(Min(), docLo);
  EXPECT_NEAR(Width(), 100, 1e-9);
  view.ScrollBarChanged(10000);
  EXPECT_DOUBLE_EQ(Max(), docHi);
  // Scroll bar moves make no undo records.
  EXPECT_TRUE(host.records.empty());

  // on an inverted axis position 0 shows the high end
  host.Opt().BottomAxis->Inverted = true;
  // The range is set again after the option change, and the position then comes out mirrored,
  // 10000 times c.
  Set(300, 400);
  EXPECT_EQ(view.ScrollBar().Position, RoundToInt(10000 * c));
  view.ScrollBarChanged(0);
  EXPECT_DOUBLE_EQ(Max(), docHi);
  EXPECT_NEAR(Width(), 100, 1e-9);
}

TEST_F(ViewportFixture, WheelPansAnEighthPerNotchWithinTheSpan) {
  Set(300, 400);
  host.ResetCounters();
  // One notch of 120 pans an eighth of the 100 nm width, 12.5 nm, upwards.
  view.Wheel(120);
  EXPECT_DOUBLE_EQ(Min(), 312.5);
  EXPECT_DOUBLE_EQ(Max(), 412.5);
  // Two notches down move 25 nm, taking 312.5 to 287.5.
  view.Wheel(-240);
  EXPECT_DOUBLE_EQ(Min(), 287.5);
  EXPECT_EQ(host.repaints, 0);  // one step without repainting the window
  EXPECT_TRUE(host.records.empty());
  const double docLo = view.DocLo(), docHi = view.DocHi();
  // Starting 5 nm below the top, a 12.5 nm notch is cut at docHi with the width kept.
  Set(docHi - 105, docHi - 5);
  view.Wheel(120);
  EXPECT_DOUBLE_EQ(Max(), docHi);
  EXPECT_NEAR(Width(), 100, 1e-9);
  Set(docLo + 5, docLo + 105);
  view.Wheel(-120);
  EXPECT_DOUBLE_EQ(Min(), docLo);
  // the scroll bar follows
  EXPECT_EQ(view.ScrollBar().Position, 0);
  // the whole span shows: nothing to pan
  view.ShowAll(false, false);
  // The window already covers the whole span, so the wheel has nothing to pan.
  view.Wheel(120);
  EXPECT_EQ(Min(), docLo);
  EXPECT_EQ(Max(), docHi);
}

// "Set energy range" widens the chosen range by a thousandth of each end outwards, also for
// negative ends (a spectrum shifted below zero).
TEST_F(ViewportFixture, SetEnergyRangeFromTheDialog) {
  EXPECT_EQ(view.SetEnergyRangeCaption(), "Set energy range (nm)");
  // Each end moves out by a thousandth of itself: 300 - 0.3 and 500 + 0.5.
  view.ApplyChosenEnergyRange(300, 500);
  EXPECT_DOUBLE_EQ(Min(), 299.7);
  EXPECT_DOUBLE_EQ(Max(), 500.5);
  // The change is recorded once, and the record holds the widened new minimum.
  ASSERT_EQ(host.records.size(), 1u);
  EXPECT_EQ(host.records[0].NewMin, Min());
  EXPECT_EQ(host.sleeps, 8);  // OptimAnimSteps

  host.SetUnit(euEV);
  EXPECT_EQ(view.SetEnergyRangeCaption(), "Set energy range (eV)");
  // For negative ends, outwards goes by magnitude: -80 - 0.08 = -80.08 and -79.9 + 0.0799 =
  // -79.8201.
  view.ApplyChosenEnergyRange(-80, -79.9);
  EXPECT_DOUBLE_EQ(Min(), -80.08);
  EXPECT_DOUBLE_EQ(Max(), -79.8201);
  EXPECT_LT(Min(), Max());
  host.SetUnit(euCm);
  EXPECT_EQ(view.SetEnergyRangeCaption(), "Set energy range (cm-1)");
  host.SetUnit(euHartree);
  EXPECT_EQ(view.SetEnergyRangeCaption(), "Set energy range (a.u.)");
  // An unknown unit code falls back to nm in the caption.
  host.SetUnit(9);
  EXPECT_EQ(view.SetEnergyRangeCaption(), "Set energy range (nm)");
}

TEST_F(ViewportFixture, DraggedRangeOnTheEnergyAxis) {
  Set(300, 400);
  host.ResetCounters();
  // The pixel columns of 350 and 352 nm under the current 300..400 window.
  const int x350 = geometry.ValueToPixel(TAxisSide::Bottom, 350), x352 = geometry.ValueToPixel(TAxisSide::Bottom, 352);
  // a press inside the plot starts nothing
  EXPECT_FALSE(view.MouseDown(x350, 200, true, false));
  // On the axis row, a press does not start a drag either when the third argument is false or when
  // the fourth is true.
  EXPECT_FALSE(view.MouseDown(x350, BottomAxisRow(), false, false));
  EXPECT_FALSE(view.MouseDown(x350, BottomAxisRow(), true, true));
  ASSERT_TRUE(view.IsOverEnergyAxis(x350, BottomAxisRow()));
  ASSERT_TRUE(view.MouseDown(x350, BottomAxisRow(), true, false));
  EXPECT_TRUE(view.IsDraggingRange());
  // MouseMove reports true while a drag is in progress, even with the pointer above the axis row.
  EXPECT_TRUE(view.MouseMove(x352, 100));
  const TRect r = view.RangeDragRect();
  EXPECT_EQ(r.Left, x350);
  EXPECT_EQ(r.Right, x352);
  // The drag rectangle spans the two columns, from four pixels below the plot top to row 396 of
  // the 400-pixel client.
  EXPECT_EQ(r.Top, geometry.PlotRect().Top + 4);
  EXPECT_EQ(r.Bottom, 396);
  view.MouseUp(x352, 100);
  EXPECT_FALSE(view.IsDraggingRange());
  // The new range matches the dragged columns to within pixel rounding, 0.15 nm.
  EXPECT_NEAR(Min(), 350, 0.15);
  EXPECT_NEAR(Max(), 352, 0.15);
  // There is one record, and it holds the 300..400 range from before the drag.
  ASSERT_EQ(host.records.size(), 1u);
  EXPECT_EQ(host.records[0].OldMin, 300);
  EXPECT_EQ(host.records[0].OldMax, 400);

  // half a nanometre only repaints
  Set(300, 400);
  host.ResetCounters();
  const int x3505 = geometry.ValueToPixel(TAxisSide::Bottom, 350.5);
  ASSERT_TRUE(view.MouseDown(x350, BottomAxisRow(), true, false));
  // A 0.5 nm drag is not applied. The range stays, nothing is recorded, and the chart is
  // invalidated once rather than repainted.
  view.MouseUp(x3505, BottomAxisRow());
  EXPECT_EQ(Min(), 300);
  EXPECT_EQ(Max(), 400);
  EXPECT_TRUE(host.records.empty());
  EXPECT_EQ(host.invalidates, 1);
  EXPECT_EQ(host.repaints, 0);
  // dragged right to left works the same; a new press ends a drag in progress
  ASSERT_TRUE(view.MouseDown(x352, BottomAxisRow(), true, false));
  // A press inside the plot ends the drag that is in progress.
  view.MouseDown(x350, 200, true, false);
  EXPECT_FALSE(view.IsDraggingRange());
  ASSERT_TRUE(view.MouseDown(x352, BottomAxisRow(), true, false));
  // Released to the left of the press, the range is still about 2 nm wide.
  view.MouseUp(x350, BottomAxisRow());
  EXPECT_NEAR(Width(), 2, 0.15);
}

// A state outside the visible range slides it in, one margin inside the range; no undo record.
TEST_F(ViewportFixture, FollowsTheActiveState) {
  host.active = unit;
  Set(300, 400);
  host.ResetCounters();
  TExcitedState* low = spectrum->ExcitedStates()->Get(0);  // 2.5 eV = 495.9 nm
  const double x = ConvertEnergy(euEV, euNm, 2.5);
  const double span = host.workMo->GlobalDeltaWaveLength(euNm);
  // The ratio is the span plus 1.6 times the 100 nm window, over the window: (span + 160) / 100.
  const double ratio = (span + 1.6 * 100) / 100;
  EXPECT_DOUBLE_EQ(view.ZoomRatio(), ratio);
  // The margin kept between the state and the window edge is 4 % of the span divided by the ratio.
  const double margin = span * 0.04 / ratio;
  // 495.9 nm lies above 400, so the window slides up until the state is one margin inside its top,
  // keeping 100 nm.
  view.ScrollToExcitedState(low);
  EXPECT_NEAR(Max(), x + margin, 1e-9);
  EXPECT_NEAR(Width(), 100, 1e-9);
  EXPECT_TRUE(host.records.empty());
  // The host is told once that the state was shown, and the slide takes eight paused steps.
  EXPECT_EQ(host.stateShown, 1);
  EXPECT_EQ(host.sleeps, 8);
  // the other side
  spectrum->SetEnergyShift(0.5);  // the active spectrum's shift moves the state
  TExcitedState* high = spectrum->ExcitedStates()->Get(1);  // 5.5 eV = 225.4 nm
  const double span2 = host.workMo->GlobalDeltaWaveLength(euNm);
  // The span and the ratio are read again after the shift.
  const double margin2 = span2 * 0.04 / view.ZoomRatio();
  view.ScrollToExcitedState(high);
  // 225.4 nm lies below the window, so now the low end sits one margin below the state.
  EXPECT_NEAR(Min(), ConvertEnergy(euEV, euNm, 5.5) - margin2, 1e-9);
  // a state in view moves nothing
  const double before = Min();
  view.ScrollToExcitedState(high);
  EXPECT_EQ(Min(), before);
  view.ScrollToExcitedState(nullptr);
  // stateShown counts every call, including the one with the state already in view and the null
  // one, making four.
  EXPECT_EQ(host.stateShown, 4);
}

// Each step pauses 5 ms and repaints; the range is stored before the first step and the last
// step lands exactly.
TEST_F(ViewportFixture, AnimationSteps) {
  Set(300, 400);
  host.ResetCounters();
  std::vector<double> mins;
  // At each repaint, checks that the target range is already stored in the options while the axis
  // is still on its way there.
  host.onRepaint = [&] {
    EXPECT_EQ(host.Opt().MinWaveLeng, 200.1);
    EXPECT_EQ(host.Opt().MaxWaveLeng, 500.3);
    mins.push_back(Min());
  };
  // Ten steps take 300..400 to 200.1..500.3, with 5 ms per pause.
  view.SetMinMaxAnim(300, 400, 200.1, 500.3, 10, true);
  EXPECT_EQ(host.sleeps, 10);
  EXPECT_EQ(host.sleptMs, 50);
  EXPECT_EQ(host.repaints, 10);
  ASSERT_EQ(mins.size(), 10u);
  // The first step covers a tenth of the way: 300 - 9.99 = 290.01.
  EXPECT_DOUBLE_EQ(mins[0], 300 + (200.1 - 300) / 10);
  // The last step lands exactly on the target.
  EXPECT_EQ(Min(), 200.1);
  EXPECT_EQ(Max(), 500.3);
  EXPECT_TRUE(style.Axis(TAxisSide::Bottom).Ticking.RoundFirstLabel);
  host.onRepaint = nullptr;
  // without repaint: one step, the chart only invalidated
  host.ResetCounters();
  // One step without repaint leaves the chart invalidated once instead.
  view.SetMinMaxAnim(200, 500, 250, 450, 1, false);
  EXPECT_EQ(host.repaints, 0);
  EXPECT_EQ(host.invalidates, 1);
  // zero steps still land
  view.SetMinMaxAnim(250, 450, 260, 440, 0, false);
  EXPECT_EQ(Min(), 260);
}

// Only zoom, "Set energy range" and a dragged range record an undoable change, and only when an
// end differs.
TEST_F(ViewportFixture, UndoRecords) {
  // None of these calls records anything: ShowAll with the second argument false, Set, the wheel,
  // the scroll bar, the recalculation, and following a state.
  view.ShowAll(false, false);
  view.ShowAll(true, false);
  Set(300, 400);
  view.Wheel(120);
  view.ScrollBarChanged(5000);
  view.RecalcScroll();
  host.active = unit;
  view.ScrollToExcitedState(spectrum->ExcitedStates()->Get(0));
  EXPECT_TRUE(host.records.empty());
  // The dialog range, widened to 299.7..400.4, is recorded.
  view.ApplyChosenEnergyRange(300, 400);
  EXPECT_EQ(host.records.size(), 1u);
  // the same range again: nothing to record
  view.SetEnergyRange(true, 1, true, Min(), Max(), Min(), Max());
  EXPECT_EQ(host.records.size(), 1u);
  host.active = nullptr;
  view.ZoomIn();
  // ZoomIn records the change, starting from 299.7.
  EXPECT_EQ(host.records.size(), 2u);
  EXPECT_EQ(host.records[1].OldMin, 299.7);
  EXPECT_EQ(host.records[1].NewMin, Min());
  // undo and redo show the whole span with a record
  view.ShowAll(true, true);
  // ShowAll with both arguments true records the move to the whole span. The second call finds it
  // already there and records nothing.
  EXPECT_EQ(host.records.size(), 3u);
  view.ShowAll(true, true);
  EXPECT_EQ(host.records.size(), 3u);
}

// A span narrower than the minimum width (one state) is widened about its middle: 1 nm, 0.1 eV.
TEST(SpectrumViewportTest, OneStateSpectrumShowsTheMinimumWidth) {
  for (int unit : {euNm, euEV, euCm, euHartree}) {
    TSpectrumTestHost host;
    TChartGeometry geometry;
    TChartStyle style;
    SetupSpectrumChart(geometry, style);
    geometry.SetClientSize(800, 400);
    SpectrumViewport view(host, geometry, style);
    TSpectrumTestHost::AddSpectrum(host.AddUnit(), {{3.0, 0.5}});
    host.SetUnit(unit);
    view.ShowAll(false, false);
    const double x = ConvertEnergy(euEV, unit, 3.0);
    // The minimum width is 1 nm in nm, and otherwise 0.1 eV converted into the unit.
    const double w = unit == euNm ? 1.0 : ConvertEnergy(euEV, unit, 0.1);
    EXPECT_NEAR(view.AxisMinimum(), x - w / 2, 1e-9 * std::fabs(x)) << unit;
    EXPECT_NEAR(view.AxisMaximum(), x + w / 2, 1e-9 * std::fabs(x)) << unit;
    // The widened range is the whole span, so the scroll maximum is 0.
    EXPECT_EQ(view.ScrollBar().Max, 0);
    view.ZoomIn();
    view.Wheel(120);
    EXPECT_TRUE(std::isfinite(view.AxisMinimum()));
    EXPECT_GT(view.AxisMaximum() - view.AxisMinimum(), 0);
    // EnergyToScreenX takes eV, and the lone state lands in the middle of the plot to within a
    // pixel.
    const int px = view.EnergyToScreenX(3.0);
    EXPECT_EQ(px, geometry.ValueToPixel(TAxisSide::Bottom, x));
    EXPECT_NEAR(px, (geometry.PlotRect().Left + geometry.PlotRect().Right) / 2.0, 1.0);
  }
}

TEST(SpectrumViewportTest, NarrowSpanInNmStaysAboveZero) {
  TSpectrumTestHost host;
  TChartGeometry geometry;
  TChartStyle style;
  geometry.SetClientSize(800, 400);
  SpectrumViewport view(host, geometry, style);
  // The document span comes out as 0..1 nm and does not reach below zero.
  TSpectrumTestHost::AddSpectrum(host.AddUnit(), {{3000.0, 0.5}});  // 0.41 nm
  host.SetUnit(euNm);
  EXPECT_EQ(view.DocLo(), 0);
  EXPECT_EQ(view.DocHi(), 1);
}

TEST_F(ViewportFixture, SetBasicChartDataMarginsAndRanges) {
  geometry.SetClientSize(700, 400);
  // Legend text is measured at 5 px per character, so the four-character title measures 20 px.
  view.SetLegendMeasure([](const std::u16string& t) { return 5.0 * t.size(); });
  spectrum->Title = u"abcd";  // 20 px
  host.Opt().MarginLeft = 3.5;
  host.Opt().MinWaveLeng = 300;
  host.Opt().MaxWaveLeng = 400;
  SpectrumChartState st = view.SetBasicChartData();
  EXPECT_TRUE(st.ChartVisible);
  EXPECT_TRUE(st.Message.empty());
  // MarginLeft follows the MarginLeft option: 24 px for 3.5 and 32 px for 4.5.
  EXPECT_EQ(geometry.MarginLeft, 24);
  EXPECT_EQ(geometry.MarginTop, 16 + 20);
  EXPECT_EQ(geometry.MarginBottom, 16);
  EXPECT_EQ(geometry.MarginRight, 41 + 20 + 28);  // legend 41 + Round(20 + 0.5), then 4 % of 700
  host.Opt().MarginLeft = 4.5;
  view.SetBasicChartData();
  EXPECT_EQ(geometry.MarginLeft, 32);
  // the stored range is applied, the left axis spans the tallest stick
  EXPECT_EQ(Min(), 300);
  EXPECT_EQ(Max(), 400);
  EXPECT_EQ(geometry.Axis(TAxisSide::Left).Minimum, 0);
  EXPECT_EQ(geometry.Axis(TAxisSide::Left).Maximum, 0.7);
  st = view.SetBasicChartData();
  EXPECT_EQ(st.AutoSize, true);
  EXPECT_EQ(st.PanelWidth, 600);
  EXPECT_EQ(st.PanelHeight, 220);
}

TEST_F(ViewportFixture, OnlyAnExperimentKeepsRangeAndMargins) {
  view.SetLegendMeasure([](const std::u16string& t) { return 5.0 * t.size(); });
  host.Opt().MinWaveLeng = 300;
  host.Opt().MaxWaveLeng = 400;
  view.SetBasicChartData();
  const TChartGeometry before = geometry;
  // With only an experiment visible, the margins, the energy range and the left maximum keep their
  // earlier values. The range stays at 300 even though 250 is stored.
  spectrum->Visible = false;
  TSpectrumTestHost::AddExperiment(unit, {{2.5, 100}, {3.0, 400}, {3.5, 50}});
  host.Opt().MinWaveLeng = 250;
  const SpectrumChartState st = view.SetBasicChartData();
  EXPECT_TRUE(st.ChartVisible);
  EXPECT_EQ(geometry.MarginLeft, before.MarginLeft);
  EXPECT_EQ(geometry.MarginTop, before.MarginTop);
  EXPECT_EQ(geometry.MarginRight, before.MarginRight);
  EXPECT_EQ(geometry.MarginBottom, before.MarginBottom);
  EXPECT_EQ(Min(), 300);
  EXPECT_EQ(geometry.Axis(TAxisSide::Left).Maximum, before.Axis(TAxisSide::Left).Maximum);
}

TEST_F(ViewportFixture, HiddenChartMessages) {
  spectrum->Visible = false;
  SpectrumChartState st = view.SetBasicChartData();
  EXPECT_FALSE(st.ChartVisible);
  EXPECT_EQ(st.Message, "No visible spectroscopic data available; check some spectra");
  // Without a document, the message changes and the right axis is hidden.
  host.hasDocument = false;
  st = view.SetBasicChartData();
  EXPECT_FALSE(st.ChartVisible);
  EXPECT_EQ(st.Message, "No spectroscopic data available");
  EXPECT_FALSE(geometry.Axis(TAxisSide::Right).Visible);

  // A host with a unit but no spectra gets the no-data message as well.
  TSpectrumTestHost empty;
  empty.AddUnit();
  SpectrumViewport v2(empty, geometry, style);
  EXPECT_EQ(v2.SetBasicChartData().Message, "No spectroscopic data available");
  // navigation without a document does nothing
  host.ResetCounters();
  // Without a document, navigation neither animates nor pauses.
  view.ShowAll(true, true);
  view.ZoomIn();
  view.Wheel(120);
  EXPECT_EQ(host.sleeps, 0);
}

// Damaged or degenerate input never leaves an axis without width or with non-finite ends.
TEST(SpectrumViewportTest, BadInputGivesFiniteAxes) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> states;
    std::vector<std::pair<double, double>> points;
  };
  const Case cases[] = {
      {"no states", {}, {}},
      {"states at one energy", {{3.0, 0.2}, {3.0, 0.5}}, {}},
      {"NaN energy", {{kNaN, 0.2}, {3.0, 0.5}}, {}},
      {"NaN first", {{kNaN, kNaN}}, {}},
      {"infinite strength", {{3.0, std::numeric_limits<double>::infinity()}, {4.0, 0.5}}, {}},
      {"one-point experiment", {}, {{3.0, 1.0}}},
      {"empty experiment", {}, {{}}},
  };
  for (const Case& c : cases) {
    for (int unit : {euNm, euEV}) {
      SCOPED_TRACE(std::string(c.name) + " unit " + std::to_string(unit));
      TSpectrumTestHost host;
      TChartGeometry geometry;
      TChartStyle style;
      SetupSpectrumChart(geometry, style);
      geometry.SetClientSize(800, 400);
      SpectrumViewport view(host, geometry, style);
      TMoUnit* u = host.AddUnit();
      TCalculatedSpectr* s = TSpectrumTestHost::AddSpectrum(u, c.states);
      if (!c.points.empty()) {
        s->Visible = false;
        std::vector<std::pair<double, double>> pts = c.points;
        // A point list holding one zero pair becomes an empty experiment. The list was non-empty,
        // so the calculation is still hidden and an experiment is added, but with no points.
        if (pts.size() == 1 && pts[0] == std::pair<double, double>{}) pts.clear();
        TSpectrumTestHost::AddExperiment(u, pts);
      }
      host.SetUnit(unit);
      // A zero-width stored range, which SetBasicChartData reads.
      host.Opt().MinWaveLeng = 5;
      host.Opt().MaxWaveLeng = 5;  // a zero-width stored range
      view.SetBasicChartData();
      // Every navigation call runs, and the chart data is set again, before the axes are checked.
      view.ShowAll(false, false);
      view.ZoomIn();
      view.ZoomOut();
      view.Wheel(-120);
      view.ScrollBarChanged(3000);
      view.SetBasicChartData();
      const TAxisRange& b = geometry.Axis(TAxisSide::Bottom);
      const TAxisRange& l = geometry.Axis(TAxisSide::Left);
      EXPECT_TRUE(std::isfinite(b.Minimum) && std::isfinite(b.Maximum));
      EXPECT_GT(b.Maximum - b.Minimum, 0);
      EXPECT_TRUE(std::isfinite(l.Minimum) && std::isfinite(l.Maximum));
      EXPECT_GT(l.Maximum - l.Minimum, 0);
      EXPECT_TRUE(std::isfinite(view.DocLo()) && std::isfinite(view.DocHi()));
    }
  }
}

TEST_F(ViewportFixture, ChartSetUpAndStylingFromTheOptions) {
  // The default layout written by SetupSpectrumChart.
  EXPECT_EQ(geometry.MarginLeft, 4);
  EXPECT_EQ(geometry.MarginRight, 20);
  EXPECT_EQ(geometry.MarginTop, 70);
  EXPECT_FALSE(geometry.Axis(TAxisSide::Top).Visible);
  EXPECT_EQ(style.Axis(TAxisSide::Left).LabelFormat, "#,##0.######");
  EXPECT_EQ(style.Axis(TAxisSide::Left).MinorGrid.Color, 0x00C0C0C0u);
  EXPECT_EQ(style.Axis(TAxisSide::Left).MinorGrid.Style, 1);
  EXPECT_EQ(style.Axis(TAxisSide::Left).Ticking.MinorTickCount, 4);
  EXPECT_EQ(style.Axis(TAxisSide::Right).LabelFormat, "#,##0.0###");
  EXPECT_FALSE(style.Axis(TAxisSide::Right).Grid.Visible);

  TSpectrumDiagramOptions& o = host.Opt();
  o.EnergyAxisAutoIncrementNM = false;
  o.EnergyAxisIncrementNM = 25;
  o.ShowHorizontalGrid = true;
  o.ShowVerticalGrid = false;
  o.KindOfPanelColor = 1;
  o.LeftAxis->TitleText = "f";
  // BeforeDraw copies the options into the chart style.
  view.BeforeDraw();
  const TChartAxisStyle& bottom = style.Axis(TAxisSide::Bottom);
  // The manual increment of 25 nm is used, and labels get separation 1 while ShowAllLabels is off.
  EXPECT_EQ(bottom.Ticking.Increment, 25);
  EXPECT_EQ(bottom.Ticking.LabelsSeparation, 1);
  EXPECT_FALSE(bottom.Grid.Visible);
  EXPECT_TRUE(style.Axis(TAxisSide::Left).Grid.Visible);
  // KindOfPanelColor 1 turns on the gradient.
  EXPECT_TRUE(style.Gradient);
  EXPECT_EQ(style.Axis(TAxisSide::Left).Title, "f");
  o.BottomAxis->ShowAllLabels = true;
  view.BeforeDraw();
  // ShowAllLabels sets the label separation to 0.
  EXPECT_EQ(bottom.Ticking.LabelsSeparation, 0);
  host.SetUnit(euEV);  // eV is automatic by default
  view.BeforeDraw();
  // eV reads its own increment option, which is automatic by default and gives an increment of 0.
  EXPECT_EQ(bottom.Ticking.Increment, 0);
  EXPECT_EQ(bottom.Ticking.LabelsSeparation, 1);
  o.EnergyAxisAutoIncrementEV = false;
  view.BeforeDraw();
  // With the eV increment set to manual, the increment is 0.5.
  EXPECT_EQ(bottom.Ticking.Increment, 0.5);
  host.hasDocument = false;
  // Without a document, the style gets the default titles, the grid is on and the gradient is off.
  view.BeforeDraw();
  EXPECT_EQ(style.Axis(TAxisSide::Left).Title, "Oscillator strength");
  EXPECT_EQ(bottom.Title, "Wavelength, nm");
  EXPECT_EQ(style.Axis(TAxisSide::Right).Title, "Experiment");
  EXPECT_TRUE(bottom.Grid.Visible);
  EXPECT_FALSE(style.Gradient);
}
