// The density window's headless rules: units, the square chart, the command table, the export
// rows, field checks, the choices of a calculation and the terms built from them, atom lines and
// point presets.
#include <gtest/gtest.h>

#include "app/analysis/densitywindow_rules.h"
#include "density3d/densjob.h"
#include "density_window_test_util.h"
#include "orbitals/calculation.h"

using namespace zt;
using namespace zt_test;

// Only the points table with the flag at 1 gives a factor of 1.0. Every other case gives the
// Å-per-bohr factor, so whether the flag is read at all depends on the mode.
TEST(DensityRules, AtomicUnitIsBohrOnlyForThePointsTableInAtomicUnits) {
  EXPECT_EQ(AtomicUnit(TDrawingMode::NullD_Mode, 1), 1.0);
  EXPECT_EQ(AtomicUnit(TDrawingMode::NullD_Mode, 0), 0.529177210818);
  // Line and plane fields always hold Å, whatever the points table shows.
  EXPECT_EQ(AtomicUnit(TDrawingMode::OneD_Mode, 1), 0.529177210818);
  EXPECT_EQ(AtomicUnit(TDrawingMode::TwoD_Mode, 1), 0.529177210818);
}

// The test does not name the arguments, but the numbers fit this trace. Room across is 800 − 70 =
// 730 and room down is 600 − 100 − 60 = 440; the expected side 437 is 3 below the smaller. Width
// 507 then centres at Left (800 − 507) / 2 = 146, and height 497 gives Top (500 − 497) / 2 = 1.
TEST(DensityRules, ChartSideIsTheSmallerCandidateAndAtLeastTwentyPixels) {
  const TChartPlacement p = PlaceChart(800, 600, 100, 70, 60);
  EXPECT_EQ(p.Side, 437);
  EXPECT_EQ(p.Width, 437 + 70);
  EXPECT_EQ(p.Height, 437 + 60);
  EXPECT_EQ(p.Left, (800 - 507) / 2);
  EXPECT_EQ(p.Top, (600 - 100 - 497) / 2);
  // With these numbers the side comes out negative, near −133, so side plus need is negative on
  // both axes. Width and height are each raised to the 20-pixel floor.
  const TChartPlacement tiny = PlaceChart(30, 30, 100, 70, 60);
  EXPECT_EQ(tiny.Width, 20);
  EXPECT_EQ(tiny.Height, 20);
  // The least size holds each way on its own: a small need still leaves the side negative.
  EXPECT_EQ(PlaceChart(30, 30, 0, 40, 40).Width, 27);
  // A negative need (a chart narrower than its plot area) counts as none.
  EXPECT_EQ(PlaceChart(100, 100, 0, -5, -5).Side, 97);
}

// Each flag clears a different pair of margins, and Top stays 5 in every case shown. The format
// string carries one zero per requested decimal: 4 gives "0.0000".
TEST(DensityRules, MarginsAndFormats) {
  const TChartMargins both = DensityChartMargins(true, true);
  EXPECT_EQ(both.Left, 5);
  EXPECT_EQ(both.Top, 5);
  const TChartMargins noBottom = DensityChartMargins(false, true);
  EXPECT_EQ(noBottom.Left, 0);
  EXPECT_EQ(noBottom.Right, 0);
  EXPECT_EQ(noBottom.Top, 5);
  const TChartMargins noLeft = DensityChartMargins(true, false);
  EXPECT_EQ(noLeft.Left, 5);
  EXPECT_EQ(noLeft.Bottom, 0);
  EXPECT_EQ(ContourValueFormat(4), "#,##0.0000");
  EXPECT_EQ(ContourValueFormat(1), "#,##0.0");
  EXPECT_EQ(std::string(kDensityAxisLabelFormat), "#,##0.##########");
}

// Each row gives the mode, the built, plane-tab and working flags, then the expected zoom,
// export/copy, show-all, options and clear/presets states. Pairs such as ZoomIn/ZoomOut always
// share one expectation.
TEST(DensityRules, ActionTable) {
  struct Case {
    TDrawingMode mode;
    bool built, planeTab, working;
    bool zoom, exportCopy, showAll, options, clearPresets;
  };
  const Case cases[] = {
      {TDrawingMode::NullD_Mode, false, false, false, false, false, false, false, false},
      {TDrawingMode::OneD_Mode, false, false, false, false, false, false, true, true},
      {TDrawingMode::OneD_Mode, true, false, false, true, true, true, true, true},
      {TDrawingMode::TwoD_Mode, false, false, false, false, false, false, true, true},
      {TDrawingMode::TwoD_Mode, false, true, false, true, false, false, true, true},
      {TDrawingMode::TwoD_Mode, true, false, false, true, true, true, true, true},
      {TDrawingMode::ThreeD_Mode, false, false, false, true, true, false, true, false},
      {TDrawingMode::OneD_Mode, true, false, true, false, false, false, false, false},
      {TDrawingMode::ThreeD_Mode, false, false, true, false, false, false, false, false},
  };
  // Working disables every action in the table whatever the mode, and add/remove job follow only
  // !working. A 3-D view counts as zoomable and exportable without the built flag, but Show all
  // stays off.
  for (const Case& c : cases) {
    TDensityActionInput in;
    in.Mode = c.mode;
    in.Built1D = in.Built2D = c.built;
    in.PlaneSelectionTab = c.planeTab;
    in.Working = c.working;
    in.JobCount = 3;
    in.SelectedJob = 1;
    const TDensityActionStates s = DensityActionStates(in);
    // Packs the case into one number so a failure names its row. For example, working and built
    // adds 1000 + 10 to the mode's value times 100.
    SCOPED_TRACE(static_cast<int>(c.mode) * 100 + c.built * 10 + c.planeTab + c.working * 1000);
    EXPECT_EQ(s.ZoomIn, c.zoom);
    EXPECT_EQ(s.ZoomOut, c.zoom);
    EXPECT_EQ(s.Export, c.exportCopy);
    EXPECT_EQ(s.Copy, c.exportCopy);
    EXPECT_EQ(s.ShowAll, c.showAll);
    EXPECT_EQ(s.EditChartOptions, c.options);
    EXPECT_EQ(s.Clear, c.clearPresets);
    EXPECT_EQ(s.Presets, c.clearPresets);
    EXPECT_EQ(s.AddJob, !c.working);
    EXPECT_EQ(s.RemoveJob, !c.working);
  }
  // The default input is used so only the job list matters. The first of three jobs cannot move up
  // and the last cannot move down.
  TDensityActionInput in;
  in.JobCount = 3;
  in.SelectedJob = 0;
  EXPECT_FALSE(DensityActionStates(in).MoveUp);
  EXPECT_TRUE(DensityActionStates(in).MoveDown);
  in.SelectedJob = 2;
  EXPECT_TRUE(DensityActionStates(in).MoveUp);
  EXPECT_FALSE(DensityActionStates(in).MoveDown);
  // An empty list with no selection (−1) turns off all four actions that need a selected job.
  in.JobCount = 0;
  in.SelectedJob = -1;
  const TDensityActionStates none = DensityActionStates(in);
  EXPECT_FALSE(none.RemoveJob || none.ChangeJob || none.MoveUp || none.MoveDown);
}

// Rows are 1-based and match the filter's label/pattern pairs. The high-resolution labels name the
// pixel-count factor, while Scale is the side factor: 4x is scale 2 (2² = 4) and 49x is scale 7.
TEST(DensityRules, ExportRowsAndOutputs) {
  EXPECT_EQ(ExportFilter(TDrawingMode::OneD_Mode),
            "PNG image (*.png)|*.png|Bitmap (*.bmp)|*.bmp|High resolution image 4x (*.bmp)|*.bmp|"
            "High resolution image 9x (*.bmp)|*.bmp|"
            "High resolution image 16x (*.bmp)|*.bmp|High resolution image 25x (*.bmp)|*.bmp|"
            "High resolution image 49x (*.bmp)|*.bmp|Svg files (*.svg)|*.svg");
  EXPECT_EQ(ExportFilter(TDrawingMode::ThreeD_Mode),
            "Png files (*.png)|*.png|Bmp files (*.bmp)|*.bmp|High resolution Bmp files (*.bmp)|*.bmp");
  const int scales[] = {1, 1, 2, 3, 4, 5, 7};
  for (int row = 1; row <= 7; ++row) {
    const TExportOutput out = ExportOutputForRow(TDrawingMode::TwoD_Mode, row);
    EXPECT_EQ(out.kind, TExportOutput::Kind::ChartBitmap);
    EXPECT_EQ(out.Scale, scales[row - 1]);
    EXPECT_EQ(out.Extension, row == 1 ? ".png" : ".bmp");
    EXPECT_EQ(out.Format, row == 1 ? "PNG" : "BMP");
  }
  // Row 8 is the SVG entry that only the 1-D/2-D filter lists. Any row past the last pair maps to
  // None, as row 4 does in 3-D.
  EXPECT_EQ(ExportOutputForRow(TDrawingMode::OneD_Mode, 8).kind, TExportOutput::Kind::ChartSvg);
  EXPECT_EQ(ExportOutputForRow(TDrawingMode::OneD_Mode, 9).kind, TExportOutput::Kind::None);
  EXPECT_EQ(ExportOutputForRow(TDrawingMode::ThreeD_Mode, 1).kind, TExportOutput::Kind::PanelBitmap);
  EXPECT_EQ(ExportOutputForRow(TDrawingMode::ThreeD_Mode, 1).Format, "PNG");
  EXPECT_EQ(ExportOutputForRow(TDrawingMode::ThreeD_Mode, 2).kind, TExportOutput::Kind::PanelBitmap);
  EXPECT_EQ(ExportOutputForRow(TDrawingMode::ThreeD_Mode, 2).Format, "BMP");
  EXPECT_EQ(ExportOutputForRow(TDrawingMode::ThreeD_Mode, 3).kind, TExportOutput::Kind::PanelHighResolution);
  EXPECT_EQ(ExportOutputForRow(TDrawingMode::ThreeD_Mode, 4).kind, TExportOutput::Kind::None);
  // The extension is appended unless the name already ends with it, compared without case. A bare
  // "bmp" has no dot, so it still gets ".bmp".
  EXPECT_EQ(WithExportExtension("d.png", ".bmp"), "d.png.bmp");
  EXPECT_EQ(WithExportExtension("D.BMP", ".bmp"), "D.BMP");
  EXPECT_EQ(WithExportExtension("pic.SvG", ".svg"), "pic.SvG");
  EXPECT_EQ(WithExportExtension("bmp", ".bmp"), "bmp.bmp");
}

// ZoomSpan keeps the centre and divides the span by the factor. 0..10 at 1.05 becomes a span of
// about 9.524 around 5, and a factor below 1 widens: 4 / 0.95 ≈ 4.211.
TEST(DensityRules, WheelAndZoom) {
  EXPECT_EQ(DensityWheelTarget(false, false, false), TWheelTarget::Window);
  EXPECT_EQ(DensityWheelTarget(true, true, false), TWheelTarget::Window);
  EXPECT_EQ(DensityWheelTarget(true, true, true), TWheelTarget::Window);
  EXPECT_EQ(DensityWheelTarget(true, false, true), TWheelTarget::PanelOnly);
  EXPECT_EQ(DensityWheelTarget(true, false, false), TWheelTarget::Nothing);
  double lo = 0, hi = 10;
  ZoomSpan(lo, hi, 1.05);
  EXPECT_DOUBLE_EQ(hi - lo, 10 / 1.05);
  EXPECT_DOUBLE_EQ((hi + lo) / 2, 5);
  lo = -2, hi = 2;
  ZoomSpan(lo, hi, 0.95);
  EXPECT_DOUBLE_EQ(hi - lo, 4 / 0.95);
}

// Rejects empty text, commas, words such as nan and inf, values that overflow a double (1e999),
// repeated signs or points, and leading spaces. Length counts too: 15 characters pass and 17 fail
// for coordinates.
TEST(DensityRules, FieldChecks) {
  for (const char* good : {"0", "1.5", "-1.5", "+2", "1e3", "-0.0000001", "123456789012345"})
    EXPECT_TRUE(IsNumberFieldText(good, kCoordinateFieldLength)) << good;
  for (const char* bad : {"", "1,5", "abc", "nan", "inf", "1e999", "1.2.3", "--1", "12345678901234567", " 1"})
    EXPECT_FALSE(IsNumberFieldText(bad, kCoordinateFieldLength)) << bad;
  // The cut field takes 8 characters but not 9.
  EXPECT_TRUE(IsNumberFieldText("12345678", kCutFieldLength));
  EXPECT_FALSE(IsNumberFieldText("123456789", kCutFieldLength));
  // Factors are clamped to ±1e7 keeping their sign; values inside the range pass unchanged.
  EXPECT_EQ(ClampTermFactor(2e7), 1e7);
  EXPECT_EQ(ClampTermFactor(-2e7), -1e7);
  EXPECT_EQ(ClampTermFactor(-2.5), -2.5);
}

// Values 0 and 1 read as false and 10 and 20 as true, so the switch lies somewhere in (1, 10).
// Writing stores 20 or 1, which both fall clearly on their side.
TEST(DensityRules, TransparencyIsOneRule) {
  EXPECT_FALSE(BehindAtomsFromTransparency(0));
  EXPECT_FALSE(BehindAtomsFromTransparency(1));
  EXPECT_TRUE(BehindAtomsFromTransparency(10));
  EXPECT_TRUE(BehindAtomsFromTransparency(20));
  // What is written reads back the same way.
  for (bool on : {false, true}) EXPECT_EQ(BehindAtomsFromTransparency(TransparencyFromBehindAtoms(on)), on);
  EXPECT_EQ(TransparencyFromBehindAtoms(true), 20);
  EXPECT_EQ(TransparencyFromBehindAtoms(false), 1);
}

// The cases show a selection kept, moved back one, or −1 when the list is left empty.
TEST(DensityRules, JobListHelpers) {
  EXPECT_EQ(SelectionAfterRemove(0, 2), 0);
  EXPECT_EQ(SelectionAfterRemove(2, 2), 1);
  EXPECT_EQ(SelectionAfterRemove(1, 2), 0);
  EXPECT_EQ(SelectionAfterRemove(0, 0), -1);
  EXPECT_EQ(RemoveJobQuestion("Job A"), "Are you sure you want to remove \"Job A\" job?");
  // Titles count from one, so n existing jobs give "NewJob" followed by n + 1.
  EXPECT_EQ(NewJobTitle(0), "NewJob1");
  EXPECT_EQ(NewJobTitle(2), "NewJob3");
}

// Seven decimals are always printed, padded with zeros. 123456.789012345 first rounds to 11
// significant digits (123456.78901) and then pads to "123456.7890100".
TEST(DensityRules, CoordinateText) {
  EXPECT_EQ(CoordinateText(0), "0.0000000");
  EXPECT_EQ(CoordinateText(1.23456789012345), "1.2345679");
  EXPECT_EQ(CoordinateText(-0.5), "-0.5000000");
  // 11 significant digits first: the 7th decimal of a large value is already rounded away.
  EXPECT_EQ(CoordinateText(1234.56789012345), "1234.5678901");
  EXPECT_EQ(CoordinateText(123456.789012345), "123456.7890100");
  // Three atoms get distinct slots, two atoms repeat the second, and one atom leaves every slot at
  // −1.
  EXPECT_EQ(AtomListPreselection(3), (std::array<int, 3>{0, 1, 2}));
  EXPECT_EQ(AtomListPreselection(2), (std::array<int, 3>{0, 1, 1}));
  EXPECT_EQ(AtomListPreselection(1), (std::array<int, 3>{-1, -1, -1}));
}

// ---- on real calculations --------------------------------------------------------------------

TEST(DensityRulesFixture, ChoicesOfAClosedShellCalculation) {
  // The fixture tests skip rather than fail when the calculation files are missing.
  if (!HaveFixture("gamess/water_mp2.out")) GTEST_SKIP() << "fixtures absent";
  DensityDoc d;
  TMoUnit* u = d.Load("gamess/water_mp2.out", 1);
  ASSERT_NE(u, nullptr);
  // With only the MO set, every orbital is its own row after the density row. That is why choice 1
  // maps to no orbitals set.
  const std::vector<std::string> rows = DensityChoices(*u);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Electronic density");
  EXPECT_EQ(rows.size(), 1 + u->MOsSet()->GetAsStringList().size());
  EXPECT_EQ(rows[1], u->MOsSet()->GetAsStringList()[0]);
  EXPECT_EQ(GetChoiceOrbitalsSet(*u, 1), nullptr);

  TDensObj term(d.doc->WorkMo.get());
  // The arguments are unit, choice row, orbital index within the chosen set, target term, factor
  // and a final flag. Here the choice row alone picks MO 0.
  ASSERT_TRUE(DensObjFromChoice(*u, 1, 0, term, 1.0, false));
  EXPECT_EQ(term.KindOfDens, TDensObj::kMolecularOrbitals);
  ASSERT_EQ(term.ParentMOs->Count(), 1);
  EXPECT_EQ(term.ParentMOs->Get(0), u->MOsSet()->NumToOrb(0));
  EXPECT_FALSE(term.SquareOrbs);
  EXPECT_EQ(ChoiceRowsOfTerm(term).Choice, 1);
  // Back to the density: the square flag stays as it was.
  term.SquareOrbs = true;
  ASSERT_TRUE(DensObjFromChoice(*u, 0, 0, term, 2.0, false));
  EXPECT_EQ(term.KindOfDens, TDensObj::kTotalDensity);
  EXPECT_TRUE(term.SquareOrbs);
  EXPECT_EQ(term.Factor, 2.0);
  // A row past the orbitals names no term and leaves the term alone.
  EXPECT_FALSE(DensObjFromChoice(*u, static_cast<int>(rows.size()) + 3, 0, term, 1.0, false));
  EXPECT_EQ(term.KindOfDens, TDensObj::kTotalDensity);

  // With a custom set: the MO set's name and the set's name stand for the orbitals.
  TCustomOrbitalsSet* custom = AddCustomSet(u, "My set", 3);
  const std::vector<std::string> rows2 = DensityChoices(*u);
  ASSERT_EQ(rows2.size(), 3u);
  EXPECT_EQ(rows2[1], u->MOsSet()->Name);
  EXPECT_EQ(rows2[2], "My set");
  EXPECT_EQ(GetChoiceOrbitalsSet(*u, 0), nullptr);
  EXPECT_EQ(GetChoiceOrbitalsSet(*u, 1), u->MOsSet());
  EXPECT_EQ(GetChoiceOrbitalsSet(*u, 2), custom);
  EXPECT_EQ(GetChoiceOrbitalsSet(*u, 3), nullptr);
  ASSERT_TRUE(DensObjFromChoice(*u, 1, 2, term, 1.0, true));
  EXPECT_EQ(term.KindOfDens, TDensObj::kMolecularOrbitals);
  EXPECT_EQ(term.ParentMOs->Get(0), u->MOsSet()->NumToOrb(2));
  EXPECT_EQ(ChoiceRowsOfTerm(term).Choice, 1);
  EXPECT_EQ(ChoiceRowsOfTerm(term).Orbital, 2);
  ASSERT_TRUE(DensObjFromChoice(*u, 2, 1, term, 1.0, true));
  EXPECT_EQ(term.KindOfDens, TDensObj::kCustomOrbital);
  EXPECT_EQ(term.ParentCustomOrbitalsSet(), custom);
  EXPECT_EQ(term.CustomOrbital(), custom->NumToOrb(1));
  EXPECT_EQ(ChoiceRowsOfTerm(term).Choice, 2);
  EXPECT_EQ(ChoiceRowsOfTerm(term).Orbital, 1);
}

// For open shells a "Spin density" row follows the electronic density, pushing the MO and custom
// rows down by one.
TEST(DensityRulesFixture, ChoicesOfAnOpenShellCalculation) {
  if (!HaveFixture("gamess/dvb_un_sp.out")) GTEST_SKIP() << "fixtures absent";
  DensityDoc d;
  TMoUnit* u = d.Load("gamess/dvb_un_sp.out", 1);
  ASSERT_NE(u, nullptr);
  ASSERT_TRUE(u->IsOpenedShells());
  const std::vector<std::string> rows = DensityChoices(*u);
  EXPECT_EQ(rows[0], "Electronic density");
  EXPECT_EQ(rows[1], "Spin density");
  TDensObj term(d.doc->WorkMo.get());
  ASSERT_TRUE(DensObjFromChoice(*u, 1, 0, term, 1.0, false));
  EXPECT_EQ(term.KindOfDens, TDensObj::kSpinDensity);
  ASSERT_TRUE(DensObjFromChoice(*u, 2, 0, term, 1.0, false));
  EXPECT_EQ(term.KindOfDens, TDensObj::kMolecularOrbitals);
  EXPECT_EQ(term.ParentMOs->Get(0), u->MOsSet()->NumToOrb(0));
  EXPECT_EQ(ChoiceRowsOfTerm(term).Choice, 2);
  TCustomOrbitalsSet* custom = AddCustomSet(u, "Open set", 2);
  EXPECT_EQ(GetChoiceOrbitalsSet(*u, 1), nullptr);
  EXPECT_EQ(GetChoiceOrbitalsSet(*u, 2), u->MOsSet());
  EXPECT_EQ(GetChoiceOrbitalsSet(*u, 3), custom);
  ASSERT_TRUE(DensObjFromChoice(*u, 3, 0, term, 1.0, false));
  EXPECT_EQ(term.KindOfDens, TDensObj::kCustomOrbital);
  EXPECT_EQ(ChoiceRowsOfTerm(term).Choice, 3);
}

TEST(DensityRulesFixture, AtomLinesAndPointPresets) {
  if (!HaveFixture("gamess/water_mp2.out")) GTEST_SKIP() << "fixtures absent";
  DensityDoc d;
  TMoUnit* u = d.Load("gamess/water_mp2.out", 1);
  ASSERT_NE(u, nullptr);
  // Water gives one line per atom, each numbered from 1 with two spaces before the name.
  const std::vector<std::string> basis = BasisAtomLines(*u);
  ASSERT_EQ(basis.size(), 3u);
  const TAtoms& atoms = *u->Basis()->ParentAtoms;
  EXPECT_EQ(basis[0], "1  " + atoms.Get(0)->Name);
  auto job = std::make_unique<TDensJob>(d.doc->WorkMo.get());
  // Two terms built from the same unit (factors 1 and −1) each list all three atoms. Numbering
  // restarts within each term, giving 6 lines.
  job->AddTerm(NewDensObjFromChoice(d.doc->WorkMo.get(), *u, 0, 0, 1.0, false));
  job->AddTerm(NewDensObjFromChoice(d.doc->WorkMo.get(), *u, 0, 0, -1.0, false));
  const std::vector<std::string> lines = JobAtomLines(*job);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "1  " + atoms.Get(0)->Name + " from \"" + u->Name() + "\"");
  EXPECT_EQ(lines[3], lines[0]);  // numbered within each term
  // The presets convert bohr coordinates to Å through kBohrInAngstrom. A factor of 1.0 passed to
  // AtomCoordinateTexts keeps bohr.
  const TPointPresets p = PointPresets(*u);
  EXPECT_EQ(p.Selection, (std::array<int, 3>{0, 1, 2}));
  for (int k = 0; k < 3; ++k) {
    const TAtom* a = atoms.Get(k);
    EXPECT_EQ(p.Points[k][0], CoordinateText(a->X * kBohrInAngstrom));
    EXPECT_EQ(p.Points[k][2], CoordinateText(a->Z * kBohrInAngstrom));
  }
  // "a.u." shows bohr.
  EXPECT_EQ(AtomCoordinateTexts(atoms, 1, 1.0)[1], CoordinateText(atoms.Get(1)->Y));
}

// With two atoms the third preset point repeats the second, so B and C coincide while A differs.
TEST(DensityRulesFixture, TwoAtomsPutBOnTheSecondAtom) {
  if (!HaveFixture("molden/orca/li2.molden.input")) GTEST_SKIP() << "fixtures absent";
  DensityDoc d;
  TMoUnit* u = d.LoadAny("molden/orca/li2.molden.input", 13);
  ASSERT_NE(u, nullptr);
  const TPointPresets p = PointPresets(*u);
  EXPECT_EQ(p.Selection, (std::array<int, 3>{0, 1, 1}));
  EXPECT_EQ(p.Points[1], p.Points[2]);
  EXPECT_NE(p.Points[0], p.Points[1]);
}
