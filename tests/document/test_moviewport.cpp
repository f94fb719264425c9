// The energy window of the MO diagram without a window: the extent, scroll positions, zooming,
// paging, bringing a level into view, the window around the frontier orbitals, the animation's
// steps and pauses, and undo of range changes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "document/moviewport.h"
#include "document_test_util.h"
#include "orbitals/levelbars.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/options.h"

using namespace zt;
using namespace zt::doctest;

namespace {

// Stands in for the pause between animation steps. It records each requested length in
// milliseconds instead of waiting, so tests can count the steps and check their lengths.
struct TRecordingSleeper : ISleeper {
  std::vector<int> pauses;
  void Sleep(int ms) override { pauses.push_back(ms); }
};

// Records what the viewport asks of its window: the number of repaints, the left-axis limits at
// each repaint and the last scroll position reported.
struct TRecordingWindow : IMoViewportWindow {
  int repaints = 0;
  std::vector<std::pair<double, double>> axis;  // the left axis at each repaint
  // While this is null, repaints are counted but no limits are logged. The setup points it at the
  // document's chart geometry.
  TChartGeometry* geometry = nullptr;
  // Stays -1 until the viewport reports a scroll position through ScrollPositionChanged.
  int lastPosition = -1;
  void Repaint() override {
    ++repaints;
    if (geometry) axis.emplace_back(geometry->Axis(TAxisSide::Left).Minimum, geometry->Axis(TAxisSide::Left).Maximum);
  }
  void ScrollPositionChanged(int position) override { lastPosition = position; }
};

// A document of one calculation on an 800 x 600 chart, with a viewport that records.
struct TViewportSetup {
  std::unique_ptr<TDocument> doc = std::make_unique<TDocument>();
  TRecordingSleeper sleeper;
  TRecordingWindow window;
  // Members are built in declaration order, so doc, sleeper and window already exist when the
  // viewport is given references to them.
  MoViewport vp{*doc, &sleeper, &window};
  // With occupied below zero the unit keeps its occupation as built. Otherwise both spin counts
  // are set, and BuildAfterKindSet runs on them before the calculation is added.
  explicit TViewportSetup(const std::vector<double>& levels, int occupied = -1) {
    doc->MoGeometry().SetClientSize(800, 600);
    auto u = UnitWithLevels(levels);
    if (occupied >= 0) {
      u->MoList()->NumberOfAlphaOccOrbitals = occupied;
      u->MoList()->NumberOfBetaOccOrbitals = occupied;
      u->BuildAfterKindSet();
    }
    doc->AddCalculation(std::move(u));
    doc->ApplyOptions();
    doc->MoRangeHost = &vp;
    window.geometry = &doc->MoGeometry();
  }
  double Lo() const { return vp.AxisMinimum(); }
  double Hi() const { return vp.AxisMaximum(); }
  // Writes the left axis straight into the chart geometry rather than through the viewport. The
  // undo test shows that a window placed this way leaves the undo list empty.
  void Set(double lo, double hi) { doc->MoGeometry().SetMinMax(TAxisSide::Left, lo, hi); }
  void NoAnimation() { doc->Options()->GeneralOptions->ZoomAnimate = false; }
};

// Five levels spanning 25 eV, from -20 to 5.
const std::vector<double> kFive{-20, -10, -5, 0, 5};

}  // namespace

TEST(MoViewport, ShowAllAndSetScrollTable) {
  TViewportSetup s(kFive);
  s.doc->SetZoomMax(250);
  s.NoAnimation();
  // ShowAll pads the level range by 2.5 eV at each end, a tenth of the 25 eV span, giving -22.5 to
  // 7.5.
  s.vp.ShowAll(false, false);
  EXPECT_DOUBLE_EQ(s.Lo(), -22.5);
  EXPECT_DOUBLE_EQ(s.Hi(), 7.5);
  EXPECT_EQ(s.vp.ScrollPosition(), 0);

  // The returned position is also passed to the window through ScrollPositionChanged, as the
  // lastPosition check shows.
  EXPECT_EQ(s.vp.SetScroll(s.Lo(), s.Hi(), -10, 0, false, 1, false), 353);
  EXPECT_DOUBLE_EQ(s.Lo(), -10);
  EXPECT_DOUBLE_EQ(s.Hi(), 0);
  EXPECT_EQ(s.window.lastPosition, 353);

  // A window larger than the extent shows the whole extent from the top.
  EXPECT_EQ(s.vp.SetScroll(s.Lo(), s.Hi(), -30, 20, false, 1, false), 0);
  EXPECT_DOUBLE_EQ(s.Lo(), -22.5);
  EXPECT_DOUBLE_EQ(s.Hi(), 7.5);
}

TEST(MoViewport, OperationsFromTenEvWindow) {
  struct TCase {
    const char* name;
    void (*op)(TViewportSetup&);
    double lo, hi;
    int position;  // -1: not checked
  };
  // Every case starts from the -10..0 window over the -22.5..7.5 extent. Zoom(100) asks for 1000
  // eV, which is cut to ZoomMax 250 and is wider than the 30 eV extent. MovePage(0.875) asks for
  // -1.25..8.75, and the 7.5 bound cuts it to -2.5..7.5 with the 10 eV span kept.
  const TCase cases[] = {
      {"Zoom(100) is cut to ZoomMax and shows all", [](TViewportSetup& s) { s.vp.Zoom(100); }, -22.5, 7.5, 353},
      {"Zoom(0.001) is raised to 0.1 eV", [](TViewportSetup& s) { s.vp.Zoom(0.001); }, -3.88676, -3.78676, 353},
      {"MovePage(0.875) stops at the upper bound", [](TViewportSetup& s) { s.vp.MovePage(0.875); }, -2.5, 7.5, -1},
      {"DoThatMoVisible of the 5 eV level",
       [](TViewportSetup& s) { s.vp.DoThatMoVisible(s.doc->ActiveMoUnit()->MoList()->Get(4)); }, -4.62963, 5.37037,
       -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TViewportSetup s(kFive);
    s.doc->SetZoomMax(250);
    s.NoAnimation();
    s.vp.ShowAll(false, false);
    // An ASSERT failure here returns from the whole test, so the remaining cases are skipped.
    ASSERT_EQ(s.vp.SetScroll(s.Lo(), s.Hi(), -10, 0, false, 1, false), 353);
    c.op(s);
    EXPECT_NEAR(s.Lo(), c.lo, 1e-5);
    EXPECT_NEAR(s.Hi(), c.hi, 1e-5);
    if (c.position >= 0) {
      EXPECT_EQ(s.vp.ScrollPosition(), c.position);
    }
  }
}

TEST(MoViewport, PagingDownStopsAtTheLowerBoundWithTheSpanKept) {
  TViewportSetup s(kFive);
  s.Set(-20, -10);
  // Paging down by 0.875 of the 10 eV span asks for -28.75..-18.75. The -22.5 lower bound stops
  // it, and the span stays 10 eV.
  s.vp.MovePage(-0.875);
  EXPECT_DOUBLE_EQ(s.Lo(), -22.5);
  EXPECT_DOUBLE_EQ(s.Hi(), -12.5);
  // Lines through the scroll bar: an eighth of the span.
  s.Set(-10, 0);
  // One line moves an eighth of the 10 eV span, 1.25 eV, upwards.
  s.vp.ScrollBarEvent(MoViewport::ScrollCode::LineUp);
  EXPECT_DOUBLE_EQ(s.Lo(), -8.75);
  EXPECT_DOUBLE_EQ(s.Hi(), 1.25);
  // ScrollCode::Other leaves the window unchanged.
  s.vp.ScrollBarEvent(MoViewport::ScrollCode::Other);
  EXPECT_DOUBLE_EQ(s.Lo(), -8.75);
}

TEST(MoViewport, ThumbPlacesTheWindowWithoutUndo) {
  TViewportSetup s(kFive);
  s.Set(-10, 0);
  s.vp.ScrollBarEvent(MoViewport::ScrollCode::Thumb, 0);
  EXPECT_NEAR(s.Hi(), 6, 1e-12);  // the top of the extent for a 10 eV window
  EXPECT_NEAR(s.Lo(), -4, 1e-12);
  // At the other end of the thumb range, position 1000 puts the window's low end at -21.
  s.vp.ScrollBarEvent(MoViewport::ScrollCode::Thumb, 1000);
  EXPECT_NEAR(s.Lo(), -21, 1e-12);
  // Thumb moves place the window without adding to the undo list.
  EXPECT_EQ(s.doc->UndoRedoActionListMO->Count(), 0);
}

TEST(MoViewport, UndoRecordsOnlyChangedLimits) {
  TViewportSetup s(kFive);
  s.Set(-10, 0);
  TUndoRedoActionList& undo = *s.doc->UndoRedoActionListMO;
  // The old and new limits are equal, so nothing is recorded.
  s.vp.SetScroll(-10, 0, -10, 0, false, 1, true);
  EXPECT_EQ(undo.Count(), 0);
  s.vp.SetScroll(-10, 0, -8, -2, false, 1, true);
  ASSERT_EQ(undo.Count(), 1);
  // The record keeps FMin -10 and LMax -2 from the change of -10..0 to -8..-2.
  auto* a = dynamic_cast<TURASetMinMax*>(undo.GetItem(0));
  ASSERT_NE(a, nullptr);
  EXPECT_DOUBLE_EQ(a->FMin, -10);
  EXPECT_DOUBLE_EQ(a->LMax, -2);
  // Undo puts back -10..0, and Redo reapplies -8..-2.
  s.doc->Undo();
  EXPECT_DOUBLE_EQ(s.Lo(), -10);
  EXPECT_DOUBLE_EQ(s.Hi(), 0);
  s.doc->Redo();
  EXPECT_DOUBLE_EQ(s.Lo(), -8);
  EXPECT_DOUBLE_EQ(s.Hi(), -2);
  // A window wider than the extent compares the whole extent with the current limits.
  s.vp.ShowAll(false, true);
  // The first ShowAll moves -8..-2 to the whole extent and records it. The second finds those
  // limits already set and records nothing.
  EXPECT_EQ(undo.Count(), 2);
  s.vp.ShowAll(false, true);
  EXPECT_EQ(undo.Count(), 2);
}

TEST(MoViewport, Show55AroundTheFrontierOrbitals) {
  std::vector<double> levels;
  // Sixty levels from -60 eV to -1 eV, one eV apart.
  for (int k = 0; k < 60; ++k) levels.push_back(-60 + k);
  // With 35 occupied orbitals the highest occupied level is k = 34, at -26 eV, which is the middle
  // of the -51..-1 window expected below.
  TViewportSetup s(levels, 35);
  ASSERT_EQ(s.doc->ActiveMoUnit()->CountOfNonVirtMO(), 35);
  s.vp.ShowAll(false, false);
  // Clears the pauses left by ShowAll, so only Show55's are counted.
  s.sleeper.pauses.clear();
  s.vp.Show55();
  EXPECT_DOUBLE_EQ(s.Lo(), -51);
  EXPECT_DOUBLE_EQ(s.Hi(), -1);
  EXPECT_EQ(s.vp.ScrollPosition(), 263);
  // Ten pauses mean Show55 animates in ten steps. Like a thumb move, it leaves no undo record.
  EXPECT_EQ(s.sleeper.pauses.size(), 10u);
  EXPECT_EQ(s.doc->UndoRedoActionListMO->Count(), 0);
}

TEST(MoViewport, AnimationStepsPauseAndRepaint) {
  TViewportSetup s(kFive);
  s.Set(-10, 0);
  // Four steps take -10..0 to -2..6. The minimum moves 2 eV and the maximum 1.5 eV per step, with
  // a 5 ms pause and a repaint after each step.
  s.vp.SetMinMaxAnim(-10, 0, -2, 6, 4, true);
  ASSERT_EQ(s.sleeper.pauses, (std::vector<int>{5, 5, 5, 5}));
  ASSERT_EQ(s.window.axis.size(), 4u);
  for (int i = 1; i <= 4; ++i) {
    // The limits logged at step i are the linear interpolation between the old and new limits.
    EXPECT_DOUBLE_EQ(s.window.axis[i - 1].first, -10 + i * 8 / 4.0);
    EXPECT_DOUBLE_EQ(s.window.axis[i - 1].second, 0 + i * 6 / 4.0);
  }
  // One step is immediate; no repaint when not asked.
  s.vp.SetMinMaxAnim(-2, 6, -1, 1, 1, false);
  // A single step still pauses once, making five pauses in all. Repaints stay at four because no
  // repaint was asked for.
  EXPECT_EQ(s.sleeper.pauses.size(), 5u);
  EXPECT_EQ(s.window.repaints, 4);
  EXPECT_DOUBLE_EQ(s.Lo(), -1);
}

TEST(MoViewport, LevelBarsFollowTheAxisDuringAnimation) {
  TViewportSetup s(kFive);
  s.Set(-10, 0);
  TMoSeries* bar = s.doc->ActiveMoUnit()->ListOfMoSeries()->Get(1);  // -10 eV
  // Two steps to -20..0 without repaints still move the level bars, so the -10 eV bar sits at the
  // axis pixel for -10.
  s.vp.SetMinMaxAnim(-10, 0, -20, 0, 2, false);
  EXPECT_EQ(bar->GetFirstScreenPoint().Y, s.doc->MoGeometry().ValueToPixel(TAxisSide::Left, -10));
}

TEST(MoViewport, ActiveLevelColourAndBarVisibility) {
  TViewportSetup s(kFive);
  TDocumentOptions& o = *s.doc->Options();
  o.MoOptions->OccOrbsColor = 0x007AE988;
  o.MoOptions->VirtOrbsColor = 0x00FF00FF;
  // Applies the two option colours to the bars before the highlight checks.
  s.doc->UpdateMosColor();
  TMoSerieses& bars = *s.doc->ActiveMoUnit()->ListOfMoSeries();
  TMoSeries* occ = bars.Get(0);
  TMoSeries* virt = bars.Get(4);
  // Marking the occupied bar active gives it a colour different from OccOrbsColor.
  s.vp.SetActiveSer(occ);
  EXPECT_EQ(occ->Color(), 0x00498C52u);  // RGB 82, 140, 73
  // ReSetActiveSer gives the old bar back its own colour and highlights the new one.
  s.vp.ReSetActiveSer(occ, virt);
  EXPECT_EQ(occ->Color(), 0x007AE988u);
  EXPECT_NE(virt->Color(), 0x00FF00FFu);
  s.vp.UnSetActiveSer(virt);
  EXPECT_EQ(virt->Color(), 0x00FF00FFu);

  for (int k = 0; k < bars.Count(); ++k) bars.Get(k)->SetVisible(false);
  // UpdateSer makes every bar visible again after all were hidden.
  s.vp.UpdateSer();
  for (int k = 0; k < bars.Count(); ++k) EXPECT_TRUE(bars.Get(k)->GetVisible()) << k;
}

TEST(MoViewport, BadInputDoesNotBreakTheWindow) {
  // No calculations: nothing to scroll over; requests keep finite limits.
  {
    TDocument doc;
    // Constructed without a sleeper or window argument.
    MoViewport vp(doc);
    doc.MoGeometry().SetMinMax(TAxisSide::Left, -1, 1);
    // With no calculation, each call below must keep the preset -1..1 limits finite.
    vp.ShowAll(false, true);
    vp.Show55();
    vp.Zoom(2);
    vp.MovePage(0.875);
    vp.RecalcScroll();
    EXPECT_TRUE(std::isfinite(vp.AxisMinimum()));
    EXPECT_TRUE(std::isfinite(vp.AxisMaximum()));
  }
  TViewportSetup s(kFive);
  // A zero-span request and non-finite requests.
  s.vp.SetScroll(-10, 0, -3, -3, false, 1, false);
  EXPECT_DOUBLE_EQ(s.Lo(), -3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN ends, NaN or negative zoom factors and a null level are ignored. The limits stay -3..-3,
  // and nothing enters the undo list.
  s.vp.SetScroll(-3, -3, nan, 1, false, 1, true);
  s.vp.SetMinMaxAnim(-3, -3, nan, nan, 3, true);
  s.vp.Zoom(nan);
  s.vp.Zoom(-1);
  s.vp.DoThatMoVisible(nullptr);
  EXPECT_DOUBLE_EQ(s.Lo(), -3);
  EXPECT_DOUBLE_EQ(s.Hi(), -3);
  EXPECT_EQ(s.doc->UndoRedoActionListMO->Count(), 0);
  // Zooming out of a zero span gives a finite window.
  s.vp.SetScroll(-3, -3, -4, 0, false, 1, false);
  // A 4 eV window zoomed by 1e9 is cut to ZoomMax.
  s.vp.Zoom(1e9);
  EXPECT_LE(s.Hi() - s.Lo(), s.doc->ZoomMax() + 1e-9);
}

TEST(MoViewport, SetupOfTheChart) {
  TChartGeometry g;
  TChartStyle st;
  // SetupMoChart sets fixed margins and hides the bottom axis. It also sets the left axis's title,
  // label format, grid and minor ticks.
  SetupMoChart(g, st);
  EXPECT_EQ(g.MarginLeft, 4);
  EXPECT_EQ(g.MarginRight, 20);
  EXPECT_EQ(g.MarginTop, 60);
  EXPECT_FALSE(g.Axis(TAxisSide::Bottom).Visible);
  EXPECT_EQ(st.Axis(TAxisSide::Left).Title, "Energy (eV)");
  EXPECT_EQ(st.Axis(TAxisSide::Left).LabelFormat, "#,#####0.####  ");
  EXPECT_FALSE(st.Axis(TAxisSide::Left).Grid.Visible);
  EXPECT_EQ(st.Axis(TAxisSide::Left).Ticking.MinorTickCount, 4);
}
