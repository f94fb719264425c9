// The density window's points table, quick point and line profile, offscreen, on the water
// RHF/cc-pVDZ output of NWChem, against the values NWChem's dplot wrote on its cube lattice
// (tools/gen_density_points_refs.py picks them from the cubes of tools/run_density_refs.sh).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QLabel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/analysis/densitypoints_rules.h"
#include "app/bridge/dialogservice.h"
#include "app/bridge/qtmap.h"
#include "app/chart/chartwidget.h"
#include "app/docwindow/densitypoints.h"
#include "app/docwindow/densitywindow.h"
#include "density3d/densjob.h"
#include "chart_test_util.h"
#include "density_window_test_util.h"
#include "import/nwchemload.h"
#include "orbitals/calculation.h"

using namespace zt;
using namespace zt_test;

namespace {

// Angstrom per bohr. Dividing an Angstrom coordinate by it gives a.u., and multiplying goes back.
// The reference file is in Angstrom, while the profile file and the a.u. table mode are in bohr.
constexpr double kAu = 0.529177210818;

// Relative tolerance of 2e-4 with an absolute floor of 1e-5. For a density of 1.68 the allowed gap
// is 3.36e-4. For 0.01 the relative part would be 2e-6, so the floor 1e-5 governs. Near an orbital
// node the floor is what decides.
bool WithinTolerance(double ours, double ref) {
  return std::fabs(ours - ref) <= std::max(2e-4 * std::fabs(ref), 1e-5);
}

// One reference line: its kind word is read first, then the cube lattice indices, the position,
// the density and the orbital value that the tests compare with orbital 5.
struct TRef {
  int i, j, k;
  double x, y, z;  // Angstrom
  double rho, homo;
};

// `points` holds the lines whose kind is "point". Every other kind goes to `row`.
struct TRefs {
  std::vector<TRef> points, row;
};

// Lines are whitespace-separated; blank lines and lines starting with '#' are skipped. If the file
// cannot be opened, getline fails at once and both vectors stay empty, so the size assertions in
// the tests catch it. A field that fails to parse leaves it and the fields after it at zero,
// because `r` is value-initialised.
TRefs ReadRefs() {
  TRefs refs;
  std::ifstream in(std::string(ZT_TEST_DATA_DIR) + "/app/density_points_refs.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string kind;
    TRef r{};
    s >> kind >> r.i >> r.j >> r.k >> r.x >> r.y >> r.z >> r.rho >> r.homo;
    (kind == "point" ? refs.points : refs.row).push_back(r);
  }
  return refs;
}

// Fixed-point text with a set number of decimals, e.g. Fixed(0.2, 1) = "0.2" and Fixed(-2.0, 4) =
// "-2.0000". These strings are what the table and the line edits get to parse.
QString Fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// The density window open on the NWChem water output.
struct Water : WaterDensityWindow {
  // The window's points part. It stays null when the water output did not load.
  TDensityPoints* pts = nullptr;
  // Set as ProgramFolder, so the profile file is written here and disappears with the fixture.
  QTemporaryDir folder;

  // Without a loaded unit the constructor returns before opening a window, leaving `pts` null.
  // Each test therefore calls NEED_WATER right after construction, before touching `w` or `pts`.
  // When asked, a job with factor 0 is added before the window opens, so the window lists it among
  // its objects.
  explicit Water(bool withZeroFactorJob = false) {
    if (!unit) return;
    if (withZeroFactorJob) AddJob(0);
    OpenWindow();
    pts = w->Points();
    pts->ProgramFolder = folder.path();
  }
  // Relies on the output tabs being in the same order as TDrawingMode's values.
  void Mode(TDrawingMode mode) { w->pcOutput->setCurrentIndex(static_cast<int>(mode)); }
  // The fixed name of the profile file inside the fixture's folder. It only exists after a profile
  // has been written there.
  QString ProfilePath() const { return QDir(folder.path()).filePath("OneDdata.txt"); }
  // The line from a to b (Angstrom) with a custom step (0: automatic) and extra space.
  void Line(std::array<double, 3> a, std::array<double, 3> b, double step, double extra) {
    // The end fields are filled with 4 decimals, so ends with finer coordinates are rounded before
    // the window reads them. A step of 0 leaves "custom steps" unchecked, which lets the window
    // choose the step. The extra space lengthens both ends: −1..1 with 0.5 becomes −1.5..1.5
    // Angstrom, which the profile header shows as ±2.8345891874 a.u.
    Mode(TDrawingMode::OneD_Mode);
    for (int k = 0; k < 3; ++k) {
      w->eElem[0][k]->setText(Fixed(a[k], 4));
      w->eElem[1][k]->setText(Fixed(b[k], 4));
    }
    w->cbCustomSteps->setChecked(step > 0);
    if (step > 0) w->seSteps->setValue(step);
    w->seAdditionalSpace->setValue(extra);
  }
  // Skips the six header lines (title, first point, last point, step, blank line, column names)
  // and keeps only lines with exactly five fields: X, Y, Z, R and the value, all in a.u. except
  // the value. A missing file gives an empty vector. The empty piece after the final newline has
  // no fields and is dropped.
  std::vector<std::array<double, 5>> ProfileSamples() const {
    std::vector<std::array<double, 5>> out;
    QFile f(ProfilePath());
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (int i = 6; i < lines.size(); ++i) {
      const QStringList t = lines[i].split(' ', Qt::SkipEmptyParts);
      if (t.size() != 5) continue;
      out.push_back({t[0].toDouble(), t[1].toDouble(), t[2].toDouble(), t[3].toDouble(), t[4].toDouble()});
    }
    return out;
  }
};

// ---- values against NWChem's cubes ----------------------------------------------------------

TEST(DensityPoints, PastedBohrPointsAndTypedAngstromMatchTheDensityCube) {
  Water h;
  NEED_WATER(h);
  const TRefs refs = ReadRefs();
  ASSERT_EQ(refs.points.size(), 12u);
  // The points table only evaluates in the 0D mode.
  h.Mode(TDrawingMode::NullD_Mode);
  // Index 1 of the units box is a.u., as the header check on the next line confirms.
  h.w->cbXYZUnits->setCurrentIndex(1);
  EXPECT_EQ(h.pts->HeaderTexts(), QStringList({"#", "X (a.u.)", "Y (a.u.)", "Z (a.u.)", "Value"}));
  QString text;
  for (const TRef& r : refs.points)
    text += Fixed(r.x / kAu, 10) + "\t" + Fixed(r.y / kAu, 10) + "\t" + Fixed(r.z / kAu, 10) + "\r\n";
  // Pasting from table row 0, column 1 fills X, Y and Z of the Cell rows 1..12. Cell rows are
  // 1-based, table rows 0-based, and RowCount is one more than the table's rows. So 12 pasted
  // points give 13.
  h.pts->Table()->setCurrentCell(0, 1);
  h.pts->PasteText(text);
  ASSERT_EQ(h.pts->RowCount(), 13);
  double worst = 0;
  for (size_t p = 0; p < refs.points.size(); ++p) {
    const int row = static_cast<int>(p) + 1;
    double v = 0;
    ASSERT_TRUE(CellNumber(h.pts->Cell(row, 4).toStdString(), false, v)) << row;
    EXPECT_TRUE(WithinTolerance(v, refs.points[p].rho)) << row << ": " << v << " vs " << refs.points[p].rho;
    // Relative difference with the denominator floored at 0.05, so points of tiny density do not
    // dominate the figure. For example, a gap of 1e-6 at a density of 0.001 counts as 2e-5.
    worst = std::max(worst, std::fabs(v - refs.points[p].rho) / std::max(std::fabs(refs.points[p].rho), 0.05));
    // The value text keeps the 17-character width of the "%17.10f" form, padding included.
    EXPECT_EQ(h.pts->Cell(row, 4).size(), 17);
  }
  // Recorded in the gtest XML report as well as printed.
  RecordProperty("worst_relative_density", std::to_string(worst));
  printf("points vs density cube: worst relative difference %.2e\n", worst);

  // The same points in Angstrom (bohr x 0.529177210818, 7 decimals) give the same values.
  std::vector<QString> values;
  // The a.u. results are kept so that the Angstrom run can be compared with the window's own
  // values rather than with the cube.
  for (int r = 1; r <= 12; ++r) values.push_back(h.pts->Cell(r, 4));
  h.w->cbXYZUnits->setCurrentIndex(0);
  EXPECT_EQ(h.pts->HeaderTexts()[1], "X (angs.)");
  for (size_t p = 0; p < refs.points.size(); ++p) {
    const TRef& r = refs.points[p];
    // x / kAu * kAu returns the Angstrom value up to rounding. The 7 decimals then shift each
    // coordinate by at most 5e-8 Angstrom, hence the 1e-6 tolerance below.
    h.pts->SetCell(static_cast<int>(p) + 1, 1, Fixed(r.x / kAu * kAu, 7));
    h.pts->SetCell(static_cast<int>(p) + 1, 2, Fixed(r.y / kAu * kAu, 7));
    h.pts->SetCell(static_cast<int>(p) + 1, 3, Fixed(r.z / kAu * kAu, 7));
  }
  // SetCell alone does not evaluate; the recompute fills column 4 for every point.
  h.pts->UpdateCustomPoints();
  for (int r = 1; r <= 12; ++r) {
    double a = 0, b = 0;
    ASSERT_TRUE(CellNumber(h.pts->Cell(r, 4).toStdString(), false, a));
    CellNumber(values[r - 1].toStdString(), false, b);
    EXPECT_NEAR(a, b, 1e-6 * std::max(1.0, std::fabs(b))) << r;
  }
}

TEST(DensityPoints, OrbitalFiveMatchesTheOrbitalCubeWithItsSign) {
  Water h;
  NEED_WATER(h);
  const TRefs refs = ReadRefs();
  h.Mode(TDrawingMode::NullD_Mode);
  // "Orbital/eldensity:": "Electronic density", then the orbitals.
  h.w->cbOrbitals->setCurrentIndex(5);
  h.pts->UpdateCustomPoints();
  auto job = h.w->GetDensJob(false);
  ASSERT_TRUE(job);
  // The job's description has to name orbital 5, which shows that the combo choice reached the
  // job.
  EXPECT_NE(job->AsString().find("5"), std::string::npos) << job->AsString();
  QString text;
  // One decimal reproduces the reference positions, which are read back in Angstrom, the table's
  // default unit.
  for (const TRef& r : refs.points) text += Fixed(r.x, 1) + " " + Fixed(r.y, 1) + " " + Fixed(r.z, 1) + "\n";
  h.pts->Table()->setCurrentCell(0, 1);
  h.pts->PasteText(text);
  int signed_ = 0;
  for (size_t p = 0; p < refs.points.size(); ++p) {
    double v = 0;
    ASSERT_TRUE(CellNumber(h.pts->Cell(static_cast<int>(p) + 1, 4).toStdString(), false, v));
    EXPECT_TRUE(WithinTolerance(v, refs.points[p].homo)) << p << ": " << v << " vs " << refs.points[p].homo;
    // Only points with |value| > 1e-3 count. There the 2e-4 relative tolerance would reject a
    // flipped sign, while nearer the node the 1e-5 floor could not tell the sign apart.
    if (std::fabs(refs.points[p].homo) > 1e-3) ++signed_;
  }
  EXPECT_GE(signed_, 4);  // enough points off the node to show the sign
}

TEST(DensityPoints, QuickPointShowsEightSignificantDigits) {
  Water h;
  NEED_WATER(h);
  const TRefs refs = ReadRefs();
  h.Mode(TDrawingMode::NullD_Mode);
  const TRef& r = refs.points[5];  // (0.2, 0, 0.2) Angstrom, density 1.68
  h.w->ePoint[0]->setText(Fixed(r.x, 1));
  h.w->ePoint[1]->setText(Fixed(r.y, 1));
  h.w->ePoint[2]->setText(Fixed(r.z, 1));
  // Evaluates the single point typed into the three ePoint fields and writes the result into
  // ePointValue.
  h.pts->CalculateQuickPoint();
  const QString shown = h.w->ePointValue->text();
  // For a value between 1 and 10, such as 1.68, the text is one integer digit and six decimals.
  EXPECT_TRUE(QRegularExpression("^\\d\\.\\d{6}$").match(shown).hasMatch()) << shown.toStdString();
  EXPECT_TRUE(WithinTolerance(shown.toDouble(), r.rho)) << shown.toStdString() << " vs " << r.rho;
  auto job = h.w->GetDensJob(false);
  // The job evaluates in bohr, so the Angstrom position is divided by kAu. The shown text must be
  // exactly this value passed through QuickPointValueText.
  const double exact = job->CalcDensInPoint(TCoords{r.x / kAu, r.y / kAu, r.z / kAu});
  EXPECT_EQ(shown.toStdString(), QuickPointValueText(exact));
}

TEST(DensityPoints, LineAlongACubeRowMatchesTheCube) {
  Water h;
  NEED_WATER(h);
  const TRefs refs = ReadRefs();
  ASSERT_EQ(refs.row.size(), 21u);
  // From −2.0 to 1.8 Angstrom along z in steps of 0.2: 3.8 / 0.2 = 19 intervals and 20 samples. A
  // 21st sample is allowed if rounding admits one more. The reference row has 21 lattice points,
  // −2.0..2.0.
  h.Line({0, 0, -2.0}, {0, 0, 1.8}, 0.200, 0);
  h.w->Go();
  EXPECT_TRUE(h.w->Is1DImageBuilded());
  const auto samples = h.ProfileSamples();
  ASSERT_GE(samples.size(), 20u);
  ASSERT_LE(samples.size(), 21u);
  // The chart gets one point per sample written to the file.
  EXPECT_EQ(h.w->Profile().size(), samples.size());
  double worst = 0;
  for (const auto& s : samples) {
    const double zA = s[2] * kAu;
    // Maps z back to its lattice index: −2.0 → k = 0, 1.8 → k = 19. The next line requires the
    // sample to sit on the lattice within 1e-6 Angstrom.
    const int k = static_cast<int>(std::lround((zA + 2.0) / 0.2));
    ASSERT_NEAR(zA, -2.0 + 0.2 * k, 1e-6);
    const TRef& r = refs.row[static_cast<size_t>(k)];
    EXPECT_TRUE(WithinTolerance(s[4], r.rho)) << "k=" << k << ": " << s[4] << " vs " << r.rho;
    worst = std::max(worst, std::fabs(s[4] - r.rho) / std::max(std::fabs(r.rho), 0.05));
  }
  printf("line along the cube row: %zu samples, worst relative difference %.2e\n", samples.size(), worst);
  RecordProperty("worst_relative_row", std::to_string(worst));
}

// ---- the profile file -----------------------------------------------------------------------

TEST(DensityPoints, ProfileFileHeaderAndSamples) {
  Water h;
  NEED_WATER(h);
  // With the extra 0.5 the line runs from −1.5 to 1.5 Angstrom. The step of 0.07 Angstrom is
  // 0.1322808287 bohr. Since 3.0 / 0.07 ≈ 42.86, samples 0..43 are written (44 in all), and the
  // last one, at 3.01, passes the end by less than one step.
  h.Line({0, 0, -1}, {0, 0, 1}, 0.070, 0.5);
  h.w->Go();
  QFile f(h.ProfilePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  const std::string header = "1D data for 1.00*Rho(" + h.unit->Name() +
                             ")\n"
                             " First point [a.u.]:     0.0000000000      0.0000000000     -2.8345891874   \n"
                             " Last point [a.u.] :     0.0000000000      0.0000000000      2.8345891874   \n"
                             " Step [a.u.] :     0.1322808287 \n"
                             "\n"
                             "      X[a.u.]           Y[a.u.]           Z[a.u.]           R[a.u.]            Value\n";
  EXPECT_EQ(bytes.left(static_cast<int>(header.size())).toStdString(), header);
  // The profile file uses LF line ends only.
  EXPECT_FALSE(bytes.contains('\r'));
  const auto samples = h.ProfileSamples();
  ASSERT_EQ(samples.size(), 44u);
  EXPECT_NEAR(samples.front()[2] * kAu, -1.5, 1e-9);
  EXPECT_EQ(samples.front()[3], 0.0);
  const double hB = 0.07 / kAu;
  // R is the distance from the first sample in bohr, growing by one step per sample, with the
  // first sample at R = 0.
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(samples[i][3], i * hB, 2e-10);
  const double endB = 1.5 / kAu;
  EXPECT_GE(samples.back()[2], endB - 1e-9);
  EXPECT_LT(samples.back()[2] - endB, hB);
  h.w->show();
  // The screenshot goes to the test output folder for inspection; it is not compared.
  h.w->grab().save(OutputDir() + "/density_profile_window.png");
  // The chart's x is the distance in Angstrom.
  ASSERT_EQ(h.w->Profile().size(), 44u);
  // The chart's x is in Angstrom: the last of the 44 samples lies at 43 × 0.07 = 3.01.
  EXPECT_NEAR(h.w->Profile().back().x(), 43 * 0.07, 1e-9);
}

TEST(DensityPoints, AutomaticStepWithAFastClockStaysPositive) {
  Water h;
  NEED_WATER(h);
  // A line of 10.01 Angstrom with step 0, so the window chooses the step from a timing run.
  h.Line({0, 0, -5.005}, {0, 0, 5.005}, 0, 0);
  // The 50 timed evaluations take 1 ms: 50 000 samples per second.
  int64_t now = 1000;
  // Each clock read advances by 1 ms. As the comment above says, the 50 timed evaluations then
  // take 1 ms, i.e. a rate of 50 000 samples per second.
  h.pts->MonotonicMs = [&] { return now++; };
  h.w->Go();
  EXPECT_DOUBLE_EQ(h.w->seSteps->value(), 0.001);
  // The chosen step of 0.001 Angstrom gives 10.01 / 0.001 = 10010 intervals and 10011 samples.
  // This shows the step did not round down to zero.
  EXPECT_EQ(h.pts->LastSampleCount(), 10011);
  EXPECT_TRUE(h.w->Is1DImageBuilded());
  // The window is no longer busy once the profile is done.
  EXPECT_FALSE(h.w->Working());
}

TEST(DensityPoints, CoincidentPointsAreRefused) {
  // Identical ends are refused both with and without extra space. With extra space the ends would
  // otherwise differ, yet there is still no direction to extend along.
  for (double extra : {0.0, 0.5}) {
    Water h;
    NEED_WATER(h);
    // Records the messages the window shows while this object is alive.
    ScriptedDialogService dialogs;
    h.Line({0.3, 0.1, 0}, {0.3, 0.1, 0}, 0.1, extra);
    h.w->Go();
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_EQ(dialogs.MessageTexts()[0].toStdString(), kCoincidentPointsMessage);
    EXPECT_EQ(dialogs.Calls()[0].Caption, "Error");
    EXPECT_EQ(dialogs.Calls()[0].Icon, QMessageBox::Critical);
    EXPECT_FALSE(QFile::exists(h.ProfilePath()));
    EXPECT_TRUE(h.w->Profile().empty());
  }
}

TEST(DensityPoints, StoppedProfileKeepsItsSamples) {
  Water h;
  NEED_WATER(h);
  h.Line({0, 0, -1}, {0, 0, 1}, 0.05, 0);
  constexpr int k = 7;
  // OnSample is called with each sample index. Pressing Go while the profile runs acts as Stop.
  // Stopping at index 7 keeps samples 0..6, which makes seven in the chart and seven in the file.
  h.pts->OnSample = [&](int i) {
    if (i == k) h.w->Go();  // "Stop"
  };
  h.w->Go();
  EXPECT_EQ(h.w->Profile().size(), static_cast<size_t>(k));
  EXPECT_EQ(h.ProfileSamples().size(), static_cast<size_t>(k));
  EXPECT_TRUE(h.w->Is1DImageBuilded());
}

TEST(DensityPoints, CutsFixTheLeftAxis) {
  Water h;
  NEED_WATER(h);
  h.Line({0, 0, -1}, {0, 0, 1}, 0.05, 0);
  // Both cuts are on by default, at −1 and 1.
  EXPECT_TRUE(h.w->cbMinValueCut->isChecked());
  EXPECT_TRUE(h.w->cbMaxValueCut->isChecked());
  EXPECT_EQ(h.w->eMinValueCut->text(), "-1");
  EXPECT_EQ(h.w->eMaxValueCut->text(), "1");
  h.w->Go();
  double lo = 1e300, hi = -1e300;
  for (const QPointF& p : h.w->Profile()) {
    lo = std::min(lo, p.y());
    hi = std::max(hi, p.y());
  }
  ASSERT_GT(hi, 1);  // the line passes the oxygen
  const TAxisRange& left = h.w->Chart()->Geometry().Axis(TAxisSide::Left);
  // The minimum cut lies below the data, so the axis starts at the lowest sample. The maximum cut
  // of 1 is below the oxygen peak, so the axis is pinned at 1.
  EXPECT_DOUBLE_EQ(left.Minimum, lo);
  EXPECT_DOUBLE_EQ(left.Maximum, 1);
  h.w->cbMinValueCut->setChecked(false);
  h.w->cbMaxValueCut->setChecked(false);
  // With both cuts off, the axis spans exactly the data.
  EXPECT_DOUBLE_EQ(h.w->Chart()->Geometry().Axis(TAxisSide::Left).Minimum, lo);
  EXPECT_DOUBLE_EQ(h.w->Chart()->Geometry().Axis(TAxisSide::Left).Maximum, hi);
  // A new cut value moves the axis at once.
  h.w->cbMaxValueCut->setChecked(true);
  h.w->eMaxValueCut->setText("2");
  // No new Go is needed: editing the cut text re-places the axis of the existing profile.
  EXPECT_DOUBLE_EQ(h.w->Chart()->Geometry().Axis(TAxisSide::Left).Maximum, 2);
}

TEST(DensityPoints, ProfileFileFolders) {
  // Test mode sends QStandardPaths to a test location, so the fallback folder is not the user's
  // real one. It is switched off again at the end.
  QStandardPaths::setTestModeEnabled(true);
  {
    Water h;
    NEED_WATER(h);
    // Only the fixture's program folder is reported unwritable, so the file must go to the
    // application data folder.
    h.pts->FolderWritable = [&](const QString& f) { return f != h.folder.path(); };
    h.Line({0, 0, -1}, {0, 0, 1}, 0.1, 0);
    h.w->Go();
    const QString expected =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("OneDdata.txt");
    EXPECT_EQ(h.pts->LastProfileFile(), expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_FALSE(QFile::exists(h.ProfilePath()));
    // The window says where the file went, in a line whose text can be selected and copied.
    EXPECT_EQ(h.w->statusFile->text(), "Profile written to " + expected);
    EXPECT_TRUE(h.w->statusFile->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(h.w->statusFile->isVisibleTo(h.w.get()));
    h.w->grab().save(zt_test::OutputDir() + "/density_profile_file_status.png");
    // It tells of the line tab: the other tabs do not keep it, the line tab shows it again.
    for (int tab : {0, 2, 3}) {
      h.w->pcOutput->setCurrentIndex(tab);
      EXPECT_FALSE(h.w->statusFile->isVisibleTo(h.w.get())) << tab;
    }
    h.w->grab().save(zt_test::OutputDir() + "/density_profile_file_status_3d.png");
    h.w->pcOutput->setCurrentIndex(1);
    EXPECT_TRUE(h.w->statusFile->isVisibleTo(h.w.get()));
    EXPECT_EQ(h.w->statusFile->text(), "Profile written to " + expected);
    // The file in the application data folder outlives the fixture, so it is removed by hand.
    QFile::remove(expected);
  }
  {
    // A folder that counts as writable but is not there: the write fails and the window says so.
    Water h;
    NEED_WATER(h);
    ScriptedDialogService dialogs;
    // A folder that does not exist but is reported writable, so the failure comes from the write
    // itself.
    h.pts->ProgramFolder = h.folder.filePath("gone");
    h.pts->FolderWritable = [](const QString&) { return true; };
    h.Line({0, 0, -1}, {0, 0, 1}, 0.1, 0);
    h.w->Go();
    EXPECT_TRUE(h.pts->LastProfileFile().isEmpty());
    // The system's reason follows the file's name.
    const QString failed = "The profile could not be written to " + QDir(h.folder.filePath("gone")).filePath("OneDdata.txt") + ": ";
    EXPECT_TRUE(h.w->statusFile->text().startsWith(failed)) << h.w->statusFile->text().toStdString();
    // Something has to follow the ": ", namely the system's reason.
    EXPECT_GT(h.w->statusFile->text().size(), failed.size());
    EXPECT_TRUE(h.w->Is1DImageBuilded());
  }
  {
    Water h;
    NEED_WATER(h);
    ScriptedDialogService dialogs;
    // No folder counts as writable: the profile is still drawn with 21 samples (−1..1 in steps of
    // 0.1), but no dialog opens; only the status line says so.
    h.pts->FolderWritable = [](const QString&) { return false; };
    h.Line({0, 0, -1}, {0, 0, 1}, 0.1, 0);
    h.w->Go();
    EXPECT_TRUE(h.pts->LastProfileFile().isEmpty());
    EXPECT_TRUE(dialogs.Calls().empty());
    EXPECT_EQ(h.w->statusFile->text(), "The profile was not saved: no writable folder for OneDdata.txt");
    EXPECT_EQ(h.w->Profile().size(), 21u);
    EXPECT_TRUE(h.w->Is1DImageBuilded());
  }
  QStandardPaths::setTestModeEnabled(false);
}

TEST(DensityPoints, TooManyPointsAreRefusedBeforeEvaluating) {
  Water h;
  NEED_WATER(h);
  ScriptedDialogService dialogs;
  // 1e6 Angstrom at a step of 0.001 is about 1e9 points. The count is checked before any
  // evaluation, so LastSampleCount stays 0 and neither a file nor a profile appears.
  h.Line({0, 0, 0}, {1e6, 0, 0}, 0.001, 0);
  h.w->Go();
  ASSERT_EQ(dialogs.MessageTexts().size(), 1);
  EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith("Too many points ("));
  EXPECT_TRUE(dialogs.MessageTexts()[0].endsWith(").\nPlease, increase the step."));
  EXPECT_EQ(dialogs.Calls()[0].Caption, "Error");
  EXPECT_EQ(h.pts->LastSampleCount(), 0);
  EXPECT_TRUE(h.w->Profile().empty());
  EXPECT_FALSE(QFile::exists(h.ProfilePath()));
}

TEST(DensityPoints, ZeroFactorJobGivesAFlatProfile) {
  Water h(true);
  NEED_WATER(h);
  // Picks the second object in the list, which the test takes to be the job added with factor 0.
  h.w->pcObject->setCurrentIndex(1);
  h.Line({0, 0, -1}, {0, 0, 1}, 0.1, 0);
  h.w->Go();
  ASSERT_EQ(h.w->Profile().size(), 21u);
  // A zero factor must give exact zeros, not merely small values.
  for (const QPointF& p : h.w->Profile()) EXPECT_EQ(p.y(), 0.0);
}

// ---- the table --------------------------------------------------------------------------------

TEST(DensityPointsTable, KeysEnterDelAndUnits) {
  Water h;
  NEED_WATER(h);
  h.Mode(TDrawingMode::NullD_Mode);
  h.w->show();
  QApplication::setActiveWindow(h.w.get());
  QTableWidget* t = h.pts->Table();
  // A fresh table has ten rows, so RowCount is 11.
  EXPECT_EQ(h.pts->RowCount(), 11);
  t->setFocus();
  t->setCurrentCell(0, 1);
  // "x" is not a key of the numeric set: nothing opens, nothing is typed.
  QTest::keyClick(t, Qt::Key_X);
  EXPECT_FALSE(h.pts->Editing());
  EXPECT_TRUE(h.pts->Cell(1, 1).isEmpty());
  // A digit opens the editor; "x" typed into it is dropped.
  QTest::keyClick(t, Qt::Key_1);
  ASSERT_TRUE(h.pts->Editing());
  QWidget* editor = t->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "x.5");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_FALSE(h.pts->Editing());
  EXPECT_EQ(h.pts->Cell(1, 1), "1.5");
  EXPECT_EQ(t->currentRow(), 1);
  // Enter on the last row appends a row without an editor.
  t->setCurrentCell(9, 1);
  // Table row 9 is the last row. Return there adds row 10 and moves to it in the same column,
  // without opening an editor.
  QTest::keyClick(t, Qt::Key_Return);
  EXPECT_EQ(h.pts->RowCount(), 12);
  EXPECT_EQ(t->currentRow(), 10);
  EXPECT_EQ(t->currentColumn(), 1);
  EXPECT_FALSE(h.pts->Editing());
  // Tab does not leave the table.
  t->setFocus();
  ASSERT_EQ(h.w->focusWidget(), t);
  QTest::keyClick(t, Qt::Key_Tab);
  EXPECT_EQ(h.w->focusWidget(), t);

  // "1d-3": no value on commit, one after the unit changes (the full recompute reads D).
  h.pts->SetCell(2, 1, "0");
  h.pts->SetCell(2, 2, "0");
  h.pts->SetCell(2, 3, "");
  // Writing the item directly takes the path of an editor's commit, which does not accept the D
  // exponent. The full recompute triggered by the unit change does accept it, so the value appears
  // only then.
  t->item(1, 3)->setText("1d-3");  // as the editor commits it
  EXPECT_TRUE(h.pts->Cell(2, 4).isEmpty());
  h.w->cbXYZUnits->setCurrentIndex(1);
  EXPECT_FALSE(h.pts->Cell(2, 4).isEmpty());
  // A typed 1E999 gets no value and stays out of the clipboard.
  t->item(1, 3)->setText("1E999");
  EXPECT_TRUE(h.pts->Cell(2, 4).isEmpty());
  h.pts->UpdateCustomPoints();
  EXPECT_TRUE(h.pts->Cell(2, 4).isEmpty());
  t->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 4), true);
  EXPECT_TRUE(h.pts->CopyText().isEmpty());

  // "Del" on all rows leaves two rows.
  t->clearSelection();
  // Selects every table row (table rows 0..RowCount−2). Del then leaves one empty table row, i.e.
  // RowCount 2.
  t->setRangeSelected(QTableWidgetSelectionRange(0, 0, h.pts->RowCount() - 2, 4), true);
  h.pts->Del();
  EXPECT_EQ(h.pts->RowCount(), 2);
  EXPECT_TRUE(h.pts->Cell(1, 1).isEmpty());
}

TEST(DensityPointsTable, PasteCopySaveLoad) {
  Water h;
  NEED_WATER(h);
  h.Mode(TDrawingMode::NullD_Mode);
  QTableWidget* t = h.pts->Table();
  t->setCurrentCell(0, 1);
  // The comma in the third line makes it no point, so only Cell rows 1 and 2 are filled.
  h.pts->PasteText("0 0 0\n0 0 1\n1,0 0 0");
  EXPECT_EQ(h.pts->Cell(1, 3), "0");
  EXPECT_EQ(h.pts->Cell(2, 3), "1");
  EXPECT_TRUE(h.pts->Cell(3, 1).isEmpty());
  EXPECT_FALSE(h.pts->Cell(2, 4).isEmpty());
  const QString value2 = h.pts->Cell(2, 4);
  h.pts->ClearPoints();
  t->setCurrentCell(0, 1);
  // With CR LF line ends, the comma line and the NAN, INF and 1E999 lines add nothing after the
  // first two points. The same point gives the same value text as before.
  h.pts->PasteText("0 0 0\r\n0 0 1\r\n1,0 0 0\r\nNAN 0 0\r\n0 INF 0\r\n0 0 1E999\r\n");
  EXPECT_EQ(h.pts->Cell(2, 3), "1");
  EXPECT_EQ(h.pts->Cell(2, 4), value2);
  EXPECT_TRUE(h.pts->Cell(3, 1).isEmpty());

  // Copy of two selected rows: two CR LF lines.
  t->setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 3), true);
  h.pts->CopyXyz();
  const QString copied = QApplication::clipboard()->text();
  EXPECT_EQ(copied.count("\r\n"), 2);
  EXPECT_TRUE(copied.startsWith("      0.0000000      0.0000000      0.0000000  "));

  // Save, then Load: the same points from the first row, the table emptied first, and nothing to
  // say about the file's heading.
  QTemporaryDir dir;
  const QString file = dir.filePath("points.xyz");
  ASSERT_TRUE(h.pts->SaveXyzFile(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray saved = f.readAll();
  EXPECT_TRUE(saved.startsWith(" Function: 1.00*Rho("));
  EXPECT_FALSE(saved.contains('\r'));
  // Four LF line ends and no CR: the function line, an empty line and the two points.
  EXPECT_EQ(saved.count('\n'), 4);  // header, empty line, two points
  // A stray value in row 5 that the load has to clear, since the table is emptied before the file
  // is read.
  h.pts->SetCell(5, 1, "9");
  ScriptedDialogService dialogs;
  // The queued answer stands in for the file chosen in the open dialog; the next line checks that
  // it was used.
  dialogs.PushOpenAnswer(QStringList{file});
  h.pts->actLoad->trigger();  // "Load *.xyz", the file chosen in its dialog
  EXPECT_EQ(dialogs.PendingAnswers(), 0u);
  EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
  // After loading two points the table returns to its default ten rows.
  EXPECT_EQ(h.pts->RowCount(), 11);
  EXPECT_EQ(h.pts->Cell(1, 3).toDouble(), 0.0);
  EXPECT_EQ(h.pts->Cell(2, 3).toDouble(), 1.0);
  EXPECT_TRUE(h.pts->Cell(3, 1).isEmpty());
  EXPECT_TRUE(h.pts->Cell(5, 1).isEmpty());
  // The values come with the points (a column left empty read as points without a value).
  EXPECT_FALSE(h.pts->Cell(1, 4).isEmpty());
  EXPECT_EQ(h.pts->Cell(2, 4), value2);

  // A standard XYZ file with a line that is no atom: the points from row 1, the line named.
  const QString xyz = dir.filePath("water.xyz");
  {
    QFile x(xyz);
    ASSERT_TRUE(x.open(QIODevice::WriteOnly));
    x.write("3\nwater\nO 0.0 0.0 0.1173\nH 0.0 0.7572 -0.4692\nH zero 0 0\nH 0.0 -0.7572 -0.4692\n");
  }
  dialogs.ClearCalls();
  ASSERT_TRUE(h.pts->LoadXyzFile(xyz));
  EXPECT_EQ(h.pts->Cell(1, 3), "0.1173");
  EXPECT_EQ(h.pts->Cell(3, 2), "-0.7572");
  EXPECT_TRUE(h.pts->Cell(4, 1).isEmpty());
  ASSERT_EQ(dialogs.MessageTexts().size(), 1);
  EXPECT_EQ(dialogs.MessageTexts()[0], "3 point(s) read from \"" + xyz + "\".\nSkipped lines that hold no point: 5.");
}

// The columns are as wide as the numbers they hold: a value of the "%17.10f" form shows whole, not
// its last digits alone.
TEST(DensityPointsTable, ColumnsHoldTheirNumbers) {
  Water h;
  NEED_WATER(h);
  h.Mode(TDrawingMode::NullD_Mode);
  h.w->show();
  h.pts->SetCell(1, 1, "-1.4141665");
  // PointValueText gives the same text the table writes for a computed value.
  h.pts->SetCell(1, 4, QString::fromStdString(PointValueText(290.3198341897)));
  h.pts->SetCell(2, 4, QString::fromStdString(PointValueText(-12345678.0123456789)));
  h.pts->ResizeColumns();
  QApplication::processEvents();
  QTableWidget* t = h.pts->Table();
  const QFontMetrics fm(t->font());
  // Each column has to be at least as wide as its longest text, so no digits are cut off.
  EXPECT_GE(t->columnWidth(4), fm.horizontalAdvance("-12345678.0123456789"));
  EXPECT_GE(t->columnWidth(1), fm.horizontalAdvance("-1.4141665"));
  t->grab().save(zt_test::OutputDir() + "/density_points_table_values.png");
}

// The points part needs nothing of the density window but the narrow host interface: a host of
// bare controls serves it (the table page is built, a file is loaded, a profile is placed).
TEST(DensityPointsTable, WorksForAHostOfItsOwn) {
  struct TBareHost : IDensityPointsHost {
    QWidget window;
    TDensityPointsControls c;
    std::vector<QPointF> profile;
    int shown = 0;
    TBareHost() {
      c.Window = &window;
      c.pcOutput = new QTabWidget(&window);
      // The table is given no parent here; adding it as a tab gives it one.
      c.pointsTable = new QTableWidget(0, 4);
      c.pcOutput->addTab(c.pointsTable, "0D [Points]");
      c.cbXYZUnits = new QComboBox(&window);
      c.cbXYZUnits->addItems({"Angstrom", "a.u."});
      c.cbOrbitals = new QComboBox(&window);
      c.cbOrb = new QComboBox(&window);
      for (int p = 0; p < 3; ++p) {
        for (int k = 0; k < 3; ++k) c.eElem[p][k] = new QLineEdit(&window);
        c.ePoint[p] = new QLineEdit(&window);
      }
      c.ePointValue = new QLineEdit(&window);
      c.cbMinValueCut = new QCheckBox(&window);
      c.cbMaxValueCut = new QCheckBox(&window);
      c.eMinValueCut = new QLineEdit(&window);
      c.eMaxValueCut = new QLineEdit(&window);
      c.cbCustomSteps = new QCheckBox(&window);
      c.seSteps = new QDoubleSpinBox(&window);
      c.seAdditionalSpace = new QDoubleSpinBox(&window);
      c.mJobInfo = new QPlainTextEdit(&window);
      c.statusPoint = new QLabel(&window);
      c.statusFile = new QLabel(&window);
      c.ProgressBar1 = new QProgressBar(&window);
    }
    const TDensityPointsControls& PointsControls() const override { return c; }
    TDrawingMode DrawingMode() const override { return TDrawingMode::NullD_Mode; }
    // An atomic unit of 1 and no MO unit or job: the points part has to cope with a host that
    // cannot evaluate.
    double AtomicUnit() const override { return 1; }
    TMoUnit* MoUnit() const override { return nullptr; }
    std::unique_ptr<TDensJob> GetDensJob(bool) override { return nullptr; }
    bool NewTask() const override { return false; }
    void SetProfile(std::vector<QPointF> points) override { profile = std::move(points); }
    void SetIs1DImageBuilded(bool) override {}
    void ShowAll() override { ++shown; }
    void AddModeEvaluation(TDrawingMode, std::function<void(TDensJob&)>) override {}
  } host;
  TDensityPoints points(host, &host.window);
  EXPECT_EQ(points.Table(), host.c.pointsTable);
  EXPECT_EQ(points.HeaderTexts()[1], "X (angs.)");
  QTemporaryDir dir;
  const QString file = dir.filePath("two.xyz");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An empty title line is accepted, and both atoms become points without a message.
    f.write("2\n\nC 1 2 3\nO -1.5 0 0.25\n");
  }
  ScriptedDialogService dialogs;
  ASSERT_TRUE(points.LoadXyzFile(file));
  EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
  EXPECT_EQ(points.Cell(2, 1), "-1.5");
  // With GetDensJob returning null, the recompute leaves every value cell empty.
  points.UpdateCustomPoints();  // no job: the values stay empty
  EXPECT_TRUE(points.Cell(1, 4).isEmpty());
  host.c.cbMinValueCut->setChecked(!host.c.cbMinValueCut->isChecked());
  // In the 0D mode toggling a cut does not call ShowAll, because a cut only re-places a profile.
  EXPECT_EQ(host.shown, 0);  // the cut re-places only a profile
}

TEST(DensityPointsTable, BadFilesKeepTheTable) {
  Water h;
  NEED_WATER(h);
  h.Mode(TDrawingMode::NullD_Mode);
  ScriptedDialogService dialogs;
  h.pts->Table()->setCurrentCell(0, 1);
  h.pts->PasteText("1 2 3\n");
  QTemporaryDir dir;
  const QString binary = dir.filePath("binary.xyz");
  {
    QFile f(binary);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Ten bytes, among them control bytes, so the file cannot be read as text.
    f.write(QByteArray("\x00\x01 1 2 3\n\x7f", 10));
  }
  const QString empty = dir.filePath("nopoints.xyz");
  {
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Every line fails: a missing coordinate, NAN, INF and an overflowing 1E999.
    f.write("O 0 0\nNAN 1 2\n1 INF 2\n1 2 1E999\n");
  }
  for (const QString& name : {binary, empty, dir.filePath("missing.xyz")}) {
    dialogs.ClearCalls();
    // Each failure returns false, shows one message naming the file and leaves the pasted point
    // and the row count as they were.
    EXPECT_FALSE(h.pts->LoadXyzFile(name));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts()[0].contains(name));
    EXPECT_EQ(h.pts->Cell(1, 1), "1");
    EXPECT_EQ(h.pts->RowCount(), 11);
  }
  // A file that cannot be written is said, naming it.
  dialogs.ClearCalls();
  // Its folders do not exist, so saving fails and the message has to name the path.
  const QString unwritable = dir.filePath("no/such/folder/points.xyz");
  EXPECT_FALSE(h.pts->SaveXyzFile(unwritable));
  ASSERT_EQ(dialogs.MessageTexts().size(), 1);
  EXPECT_TRUE(dialogs.MessageTexts()[0].contains(unwritable));
}

TEST(DensityPointsTable, ColoursOfSelectedRows) {
  Water h;
  NEED_WATER(h);
  h.Mode(TDrawingMode::NullD_Mode);
  h.w->show();
  QApplication::setActiveWindow(h.w.get());
  QTableWidget* t = h.pts->Table();
  h.pts->SetCell(2, 1, "0");
  h.pts->SetCell(2, 2, "0");
  h.pts->SetCell(2, 3, "0");
  h.pts->UpdateCustomPoints();
  t->setCurrentCell(2, 1);
  t->clearSelection();
  // Table rows 1..2, columns X..Z, with the current cell inside the selection at table row 2.
  t->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 3), true);
  t->setFocus();
  QApplication::processEvents();
  const QImage image = t->viewport()->grab().toImage();
  image.save(OutputDir() + "/density_points_table.png");
  h.w->grab().save(OutputDir() + "/density_points_window.png");
  auto probe = [&](int row, int column) {
    const QRect r = t->visualRect(t->model()->index(row, column));
    // Samples 3 pixels inside a cell's top-left corner, compared as the value FromQColor returns.
    return FromQColor(image.pixelColor(r.left() + 3, r.top() + 3));
  };
  EXPECT_EQ(probe(1, 2), 0x00FBEFE4u);  // selected row
  EXPECT_EQ(probe(1, 0), 0x006FC0FFu);  // its number cell
  EXPECT_EQ(probe(1, 4), 0x00EEC8A4u);  // its value cell
  EXPECT_EQ(probe(4, 4), 0x00F0FBFFu);  // an unselected value cell
  EXPECT_EQ(probe(4, 2), 0x00FFFFFFu);  // an unselected cell
  // The focused cell: white inside a darker border.
  const QRect r = t->visualRect(t->model()->index(2, 1));
  EXPECT_EQ(FromQColor(image.pixelColor(r.left() + 3, r.top() + 3)), 0x00FFFFFFu);
  // A pixel on the cell's left edge at mid-height, where the focus border is drawn.
  EXPECT_EQ(FromQColor(image.pixelColor(r.left(), r.center().y())), 0x00A88D74u);
}

}  // namespace
