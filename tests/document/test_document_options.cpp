// Chart titles and footers, applying the options, the energy windows of both charts, the spectrum
// unit, contribution type, editing mode and animation steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/energy.h"
#include "document_test_util.h"
#include "numerics/qmatrix.h"
#include "present/spectrumoptions.h"

using namespace zt;
using namespace zt::doctest;

namespace {

// Shows the title and the footer only for a positive height, and gives each a 300-wide picture of
// that height. A height of 0 hides the text so it takes no room.
void SetTitleFoot(TDocument& doc, int titleH, int footH) {
  doc.Options()->TitleFootOptions->Title->Visible = titleH > 0;
  doc.Options()->TitleFootOptions->Foot->Visible = footH > 0;
  doc.Title->MetaFile = Picture(300, titleH);
  doc.Foot->MetaFile = Picture(300, footH);
}

}  // namespace

TEST(DocumentTitles, TitleAndFooterReserveTheirRoom) {
  struct {
    int height, marginTop, marginBottom, titleH, footH;
    int titleTop, footTop, chartTop, chartBottom;
  } cases[] = {
      // The Part's figures: a hidden footer takes no room.
      {400, 10, 4, 40, 0, 36, 400 - 14, 76, 14},
      {405, 10, 4, 40, 0, 36, 405 - 15, 76, 15},  // 36.5 and 14.6 rounded
      {400, 10, 5, 40, 30, 33, 354, 73, 46},      // 16.5 rounds to even
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.height);
    TDocument doc;
    // Top and bottom margins are percentages of the height left after the visible texts. In the
    // first case 400 - 40 = 360, so the title starts at 10% = 36, the chart at 36 + 40 = 76, and
    // the bottom margin is 4% of 360 = 14.4, which gives 14. In the third case 400 - 70 = 330
    // gives 33, and 16.5 gives 16. Adding the footer's 30 gives 46, which also puts the footer at
    // 400 - 46 = 354.
    SetLayoutOptions(doc, 0.5, 1, 800, c.height);
    doc.Options()->GeneralOptions->MarginTop = c.marginTop;
    doc.Options()->GeneralOptions->MarginBottom = c.marginBottom;
    doc.Options()->GeneralOptions->MarginLeft = 5;
    doc.Options()->GeneralOptions->MarginRight = 1;
    SetTitleFoot(doc, c.titleH, c.footH);
    doc.ApplyOptions();
    EXPECT_EQ(doc.Title->Top(), c.titleTop);
    EXPECT_EQ(doc.Title->Bottom(), c.titleTop + c.titleH);
    if (c.footH) {
      EXPECT_EQ(doc.Foot->Top(), c.footTop);
    }
    const TChartGeometry& g = doc.MoGeometry();
    EXPECT_EQ(g.MarginTop, c.chartTop);
    EXPECT_EQ(g.MarginBottom, c.chartBottom);
    // Left and right margins are percentages of the full width: 5% and 1% of 800 are 40 and 8, and
    // the title spans the width between them.
    EXPECT_EQ(g.MarginLeft, 40);
    EXPECT_EQ(g.MarginRight, 8);
    EXPECT_EQ(doc.Title->Left(), 40);
    EXPECT_EQ(doc.Title->Width(), 800 - 48);
  }
}

TEST(DocumentTitles, SpectrumTitleTopLeavesOutTheFreeSpace) {
  TChartGeometry spectr;
  spectr.SetClientSize(600, 400);
  TDocument doc(nullptr, &spectr);
  TSpectrumDiagramOptions& o = *doc.Options()->SpectrumDiagramOption;
  o.MarginTop = 10;
  o.MarginBottom = 5;
  o.AdditionFreeSpace = 20;
  doc.TitleSpectr->MetaFile = Picture(200, 40);
  doc.FootSpectr->MetaFile = Picture(200, 30);
  spectr.MarginLeft = 17;
  // The base is 400 - 40 - 30 = 330, with the free space not taken from it. 10% of it gives the
  // title top 33, and 5% gives 16.5, which becomes 16, so the footer begins at 400 - 16 - 30 =
  // 354.
  EXPECT_EQ(doc.TitleSpectr->Top(), 33);
  EXPECT_EQ(doc.FootSpectr->Top(), 354);
  doc.TitleSpectr->Update();
  // Update puts the chart's top below the title and the free space, 33 + 40 + 20 = 93. Its bottom
  // is 16 + 30 = 46.
  EXPECT_EQ(spectr.MarginTop, 33 + 20 + 40);
  EXPECT_EQ(spectr.MarginBottom, 46);
  EXPECT_EQ(spectr.MarginLeft, 17);  // only the top and bottom margins are the texts'
  doc.FootSpectr->SetVisible(false);
  // With the footer hidden the base is 400 - 40 = 360, and 10% of it is 36.
  EXPECT_EQ(doc.TitleSpectr->Top(), 36);
}

TEST(DocumentTitles, AbsurdMarginsStayFinite) {
  TChartGeometry spectr;
  spectr.SetClientSize(600, 400);
  TDocument doc(nullptr, &spectr);
  SetLayoutOptions(doc, 0.5, 1);
  doc.Options()->GeneralOptions->MarginTop = std::numeric_limits<int32_t>::max();
  doc.Options()->GeneralOptions->MarginLeft = std::numeric_limits<int32_t>::min();
  doc.Options()->SpectrumDiagramOption->MarginTop = std::numeric_limits<double>::quiet_NaN();
  doc.Options()->SpectrumDiagramOption->MarginBottom = std::numeric_limits<double>::infinity();
  doc.Title->MetaFile = Picture(100, 40);
  doc.ApplyOptions();
  // Even with margins at the integer limits, the MO chart's margins come out within kPixelLimit.
  EXPECT_LE(doc.MoGeometry().MarginTop, TChartGeometry::kPixelLimit);
  EXPECT_GE(doc.MoGeometry().MarginLeft, -TChartGeometry::kPixelLimit);
  doc.TitleSpectr->Update();
  // The NaN top margin puts the title at 0, and the infinite bottom margin leaves the spectrum
  // chart a bottom margin of 0.
  EXPECT_EQ(doc.TitleSpectr->Top(), 0);
  EXPECT_EQ(spectr.MarginBottom, 0);
}

TEST(DocumentTitles, UndoingATitleEditRestoresTextAndVisibility) {
  std::vector<std::string> log;
  TLogWindow window;
  window.log = &log;
  TDocument doc;
  doc.Window = &window;
  // BeginModify takes the title's state before the edits and EndModify takes it after them, so one
  // action covers both the text and the visibility change.
  auto edit = TURAModifyObj::BeginModify(doc.Title);
  doc.Title->SetRtf("{\\rtf1 new}");
  doc.Title->SetVisible(false);
  edit->EndModify();
  doc.AddUndoRedoAction(std::move(edit));
  // Clearing the log makes front() the first call that undo makes.
  log.clear();
  doc.Undo();
  EXPECT_EQ(doc.Title->Rtf(), kDefaultMoTitleRtf);
  EXPECT_TRUE(doc.Title->GetVisible());
  EXPECT_EQ(log.front(), "render text");
  doc.Redo();
  EXPECT_EQ(doc.Title->Rtf(), "{\\rtf1 new}");
  EXPECT_FALSE(doc.Title->GetVisible());
  // Titles cannot be deleted.
  doc.Title->SetDeleted(true);
  EXPECT_FALSE(doc.Title->GetDeleted());
}

TEST(DocumentOptions, ApplyOptionsCallsTheWindowsInOrder) {
  std::vector<std::string> log;
  TLogWindow window;
  window.log = &log;
  TLogSpectrumWindow spectrum;
  spectrum.log = &log;
  TLogHost host;
  host.log = &log;
  TDocument doc;
  doc.Window = &window;
  doc.SpectrWindow = &spectrum;
  doc.Host = &host;
  // This name reaches the window's caption, the first call ApplyOptions makes.
  doc.Options()->GeneralOptions->Name = "water";
  doc.FileSaved = true;
  doc.ApplyOptions();
  const std::vector<std::string> expected = {"caption water", "size",         "render text",
                                             "render text",   "tool windows", "spectrum render text",
                                             "spectrum render text", "repaint", "headers"};
  EXPECT_EQ(log, expected);
  // Applying the options marks the document as changed, and Applying is back to false once the
  // call returns.
  EXPECT_FALSE(doc.FileSaved);
  EXPECT_FALSE(doc.Applying);
}

TEST(DocumentOptions, ApplyOptionsSetsLevelsColoursAndChart) {
  TDocument doc;
  SetLayoutOptions(doc, 0.5, 0, 640, 480);
  doc.Options()->MoOptions->OccOrbsColor = 0x111111;
  doc.Options()->MoOptions->VirtOrbsColor = 0x222222;
  doc.Options()->PanelOptions->KindOfPanelColor = 1;
  doc.Options()->AxisOptions->TitleText = "E, eV";
  // -10 and -10.02 lie within the 0.05 accuracy, so they merge and the optimised list holds 3
  // levels out of 4.
  TMoUnit* u = doc.AddCalculation(UnitWithLevels({-20, -10, -10.02, 5}));
  doc.Options()->MoOptions->UseAccuracy = true;
  doc.Options()->MoOptions->Accuracy = 0.05;
  doc.ApplyOptions();
  EXPECT_EQ(u->Appear, 0);
  EXPECT_EQ(u->OptMoLst()->Count(), 3);
  EXPECT_EQ(doc.MoGeometry().ClientWidth, 640);
  EXPECT_EQ(doc.MoGeometry().ClientHeight, 480);
  // The series of -20 takes the occupied colour and the series of 5 takes the virtual one.
  EXPECT_EQ(u->ListOfMoSeries()->Get(0)->Color(), 0x111111);
  EXPECT_EQ(u->ListOfMoSeries()->Get(3)->Color(), 0x222222);
  // Panel colour kind 1 turns the gradient on.
  EXPECT_TRUE(doc.MoChartLook.Gradient);
  EXPECT_EQ(doc.MoChartLook.AxisTitle, "E, eV");
  // Levels from -20 to 5 eV: the whole-diagram window and the zoom limit.
  EXPECT_DOUBLE_EQ(doc.GetMinDocumentEforChart(), -22.5);
  EXPECT_DOUBLE_EQ(doc.GetMaxDocumentEforChart(), 7.5);
  EXPECT_EQ(doc.ZoomMax(), 250);
  // The bottom axis starts one distance left of the first column and ends at the sum of all
  // columns with their distances.
  EXPECT_EQ(doc.MoGeometry().Axis(TAxisSide::Bottom).Minimum, -doc.DistanceBetweenMoUnits);
  EXPECT_EQ(doc.MoGeometry().Axis(TAxisSide::Bottom).Maximum, doc.GetSumSize());
}

TEST(DocumentOptions, SpectrumLimitsAndUnits) {
  TChartGeometry spectr;
  spectr.SetClientSize(600, 300);
  TDocument doc(nullptr, &spectr);
  auto u = UnitWithLevels({-2, -1});
  AddSpectrum(*u, {2, 5});
  doc.AddCalculation(std::move(u));
  // Lines at 2 and 5 eV span 3 eV, and 80% of that span, 2.4, is added on each side: -0.4 and 7.4.
  EXPECT_NEAR(doc.GetMinDocumentWaveLengthforChart(), -0.4, 1e-12);
  EXPECT_NEAR(doc.GetMaxDocumentWaveLengthforChart(), 7.4, 1e-12);
  EXPECT_DOUBLE_EQ(doc.GetSpectrMinDeltaE(), ConvertEnergy(euEV, euEV, 0.1));

  struct {
    int unit;
    double lo, hi, minDelta;
  } cases[] = {{euNm, 0, 917.488, 1},
               {euCm, 16131.09 - 0.8 * 24196.63, 40327.72 + 0.8 * 24196.63, 806.55447},
               {euHartree, 0.0735 - 0.8 * 0.11025, 0.18375 + 0.8 * 0.11025, 0.0036749}};
  for (auto c : cases) {
    SCOPED_TRACE(c.unit);
    // In nm the order flips: 5 eV is 247.97 and 2 eV is 619.92. The upper limit is 619.92 + 0.8 ×
    // 371.95 = 917.49, while the lower one falls below 0 and comes out as 0. The minimal step is
    // 0.1 eV in cm-1 and Hartree, and 1 in nm.
    doc.Options()->SpectrumDiagramOption->SpectrEnergyUnit = c.unit;
    EXPECT_NEAR(doc.GetMinDocumentWaveLengthforChart(), c.lo, 1e-3 * std::max(1.0, std::fabs(c.lo)));
    EXPECT_NEAR(doc.GetMaxDocumentWaveLengthforChart(), c.hi, 1e-3 * std::max(1.0, std::fabs(c.hi)));
    EXPECT_NEAR(doc.GetSpectrMinDeltaE(), c.minDelta, 1e-5);
  }
  // Far-away spectra are clamped to the widest range of each unit.
  doc.Options()->SpectrumDiagramOption->SpectrEnergyUnit = euEV;
  AddSpectrum(*doc.WorkMo->ListOfMoUnit()->Get(0), {-70, 45});
  // The padded window would run from -70 - 92 to 45 + 92, and in eV it is held to -80 and 50.
  EXPECT_EQ(doc.GetMinDocumentWaveLengthforChart(), -80);
  EXPECT_EQ(doc.GetMaxDocumentWaveLengthforChart(), 50);
}

TEST(DocumentOptions, SwitchingTheSpectrumUnitConvertsTheAxis) {
  TChartGeometry spectr;
  spectr.SetClientSize(600, 300);
  spectr.SetMinMax(TAxisSide::Bottom, 2, 5);
  std::vector<std::string> log;
  TLogSpectrumWindow window;
  window.log = &log;
  TDocument doc(nullptr, &spectr);
  // Without a spectrum window the chart itself moves.
  doc.SetSpectrEnergyUnit(euNm);
  EXPECT_EQ(doc.SpectrEnergyUnit(), euNm);
  // 5 eV becomes the lower limit, 247.970 nm, and 2 eV the upper one, 619.924 nm.
  EXPECT_NEAR(spectr.Axis(TAxisSide::Bottom).Minimum, 247.970, 1e-3);
  EXPECT_NEAR(spectr.Axis(TAxisSide::Bottom).Maximum, 619.924, 1e-3);
  // With one, the window animates in one step and recomputes its scroll bar.
  doc.SpectrWindow = &window;
  // Converting back from nm gives the window the eV limits 2 and 5 in one step with no repaint,
  // and the scroll bar is recomputed last.
  doc.SetSpectrEnergyUnit(euEV);
  ASSERT_EQ(window.moves.size(), 1u);
  EXPECT_NEAR(window.moves[0].min2, 2, 1e-9);
  EXPECT_NEAR(window.moves[0].max2, 5, 1e-9);
  EXPECT_EQ(window.moves[0].steps, 1);
  EXPECT_FALSE(window.moves[0].repaint);
  EXPECT_EQ(log.back(), "spectrum recalc scroll");
}

TEST(DocumentOptions, MullikenNeedsEveryOverlapMatrix) {
  TDocument doc;
  TMoUnit* a = doc.AddCalculation(UnitWithLevels({-2, -1}));
  TMoUnit* alpha = doc.AddCalculation(UhfUnit({-3, -1}, {-2, -0.5}));
  // With no overlap matrix anywhere, type 1 is refused and the type stays 0.
  doc.SetContributionType(1);
  EXPECT_EQ(doc.ContributionType(), 0);
  a->SetOverlapMatrix(std::make_unique<TQMatrix>());
  doc.SetContributionType(1);
  EXPECT_EQ(doc.ContributionType(), 0);  // the pair still lacks one
  // One matrix on alpha covers its beta half, so every calculation now has one.
  alpha->SetOverlapMatrix(std::make_unique<TQMatrix>());  // the beta half answers with it
  doc.SetContributionType(1);
  EXPECT_EQ(doc.ContributionType(), 1);
  // Adding a calculation resets it.
  doc.AddCalculation(UnitWithLevels({-1}));
  EXPECT_EQ(doc.ContributionType(), 0);
}

TEST(DocumentOptions, EditingTheSpectrumNeedsItsAdvancedPage) {
  TDocument doc;
  TLogHost host;
  doc.Host = &host;
  // Without a spectrum window, editing cannot start.
  doc.SetISEditingSpectr(true);  // no spectrum window
  EXPECT_FALSE(doc.ISEditingSpectr());
  TLogSpectrumWindow window;
  std::vector<std::string> log;
  window.log = &log;
  doc.SpectrWindow = &window;
  doc.SetISEditingSpectr(true);  // another page is active
  EXPECT_FALSE(doc.ISEditingSpectr());
  // FActiveEditingAction stays 0 while editing is refused.
  EXPECT_EQ(doc.FActiveEditingAction, 0);
  window.advanced = true;
  doc.SetISEditingSpectr(true);
  EXPECT_TRUE(doc.ISEditingSpectr());
  EXPECT_EQ(doc.FActiveEditingAction, 1);
  // While editing, undo and redo use the spectrum stack, and the host's connectors bar is set
  // once.
  EXPECT_EQ(&doc.GetActiveUndoRedoActionList(), doc.UndoRedoActionListSpectr.get());
  EXPECT_EQ(host.connectorsBar, 1);
  doc.SetISEditingSpectr(false);
  EXPECT_EQ(doc.FActiveEditingAction, 0);
  // Stopping logs the stop before the repaint.
  EXPECT_EQ(log, (std::vector<std::string>{"spectrum stop editing", "spectrum repaint"}));
}

TEST(DocumentOptions, AnimationSteps) {
  TDocument doc;
  doc.Options()->GeneralOptions->ZoomCountAnimSteps = 12;
  // With ZoomAnimate on and MOApp 0, the count from the options is used as it is.
  EXPECT_EQ(doc.OptimAnimSteps(), 12);
  doc.MOApp = 1;
  // MOApp set to 1 forces a single step, and so does turning the animation off.
  EXPECT_EQ(doc.OptimAnimSteps(), 1);
  doc.MOApp = 0;
  doc.Options()->GeneralOptions->ZoomAnimate = false;
  EXPECT_EQ(doc.OptimAnimSteps(), 1);
}

TEST(DocumentOptions, SpectrumRangeChangesGoToTheSpectrumStack) {
  TDocument doc;
  // Repaint and sleep are stubbed so that a range change can be recorded without a window.
  struct TSource : TDocumentSpectrumSource {
    using TDocumentSpectrumSource::TDocumentSpectrumSource;
    void Repaint() override {}
    void Sleep(int) override {}
  } source(&doc);
  source.RecordRangeChange(1, 2, 3, 4);
  // A range change goes to the spectrum stack, leaves the MO stack empty and marks the file
  // unsaved.
  EXPECT_EQ(doc.UndoRedoActionListSpectr->Count(), 1);
  EXPECT_EQ(doc.UndoRedoActionListMO->Count(), 0);
  EXPECT_FALSE(doc.FileSaved);
  EXPECT_EQ(source.SpectrumTitle(), doc.TitleSpectr.get());
  // The source hands back the document's own spectrum title and wave-length limit.
  EXPECT_EQ(source.DocumentMinWaveLength(), doc.GetMinDocumentWaveLengthforChart());
}
