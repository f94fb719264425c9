/*
 * Builds the populations-and-valences dialog and runs its computation cycle. On opening, Prepare
 * lists the document's calculations, drops any choice whose data are not there yet and calls
 * CalcMatrices. The first non-spontaneous show then runs the full cycle. Each control change sets
 * NewTask and calls RunCycle, which takes the selected calculation and recomputes Lists only when
 * asked; otherwise it only rebuilds the report text from Lists with the current Options.
 * CalcMatrices uses what preparePopulationData returns to choose populations or valences, and
 * enables the controls to match.
 */
#include "app/docwindow/populationswindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/bridge/dialogservice.h"
#include "app/docwindow/fragmentdialogs.h"
#include "app/docwindow/reportwindowparts.h"
#include "document/document.h"
#include "orbitals/completeness.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A check box with its object name and starting state set, owned by `parent`.
QCheckBox* Box(const QString& caption, const char* name, bool checked, QWidget* parent) {
  auto* b = new QCheckBox(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setChecked(checked);
  return b;
}

}  // namespace

TfrToolPopulations::TfrToolPopulations(QWidget* parent) : TReportWindowBase(parent, kPopulationFileLine) {
  setObjectName(QStringLiteral("frToolPopulations"));
  setWindowTitle(QStringLiteral("Calculate populations and valences"));
  setModal(true);

  MakeCalculationList();
  FValPop = new QComboBox(this);
  FValPop->setObjectName(QStringLiteral("cbValPop"));
  FValPop->addItems({QStringLiteral("Calculate populations"), QStringLiteral("Calculate valences")});

  FTypeBox = new QGroupBox(QStringLiteral("Population type"), this);
  FTypeBox->setObjectName(QStringLiteral("rgContributionType"));
  FTypeBox->setToolTip(QStringLiteral("Select population type"));
  FTypeGroup = new QButtonGroup(this);
  auto* typeLay = new QVBoxLayout(FTypeBox);
  const char* types[] = {"Simple", "Mulliken"};
  // The button ids 0 and 1 equal the FType indices and the ContributionType values, 0 simple and 1
  // Mulliken.
  for (int i = 0; i < 2; ++i) {
    FType[i] = new QRadioButton(QString::fromLatin1(types[i]), FTypeBox);
    FTypeGroup->addButton(FType[i], i);
    typeLay->addWidget(FType[i]);
  }
  FType[0]->setChecked(true);

  auto* spinBox = new QGroupBox(QStringLiteral("Spin"), this);
  auto* spinLay = new QVBoxLayout(spinBox);
  FTotal = Box(QStringLiteral("Total (sum)"), "cbTotal", true, spinBox);
  FSpin = Box(QStringLiteral("Spin"), "cbSpin", true, spinBox);
  FAlpha = Box(QStringLiteral("Alpha"), "cbAlpha", true, spinBox);
  FBeta = Box(QStringLiteral("Beta"), "cbBeta", true, spinBox);
  for (QCheckBox* b : {FTotal, FSpin, FAlpha, FBeta}) spinLay->addWidget(b);

  auto* printBox = new QGroupBox(QStringLiteral("Print options"), this);
  auto* printLay = new QVBoxLayout(printBox);
  FAOs = Box(QStringLiteral("Atomic orbitals"), "cbAOs", false, printBox);
  FShells = Box(QStringLiteral("Atomic shells"), "cbShells", true, printBox);
  FAngular = Box(QStringLiteral("\"Spherical harmonics\""), "cbAngularMomentum", false, printBox);
  FAtoms = Box(QStringLiteral("Atoms"), "cbAtoms", true, printBox);
  FFragments = Box(QStringLiteral("Fragments"), "cbFragments", true, printBox);
  for (QCheckBox* b : {FAOs, FShells, FAngular, FAtoms, FFragments}) printLay->addWidget(b);

  QHBoxLayout* fragRow = MakeFragmentationRow(this, FInfo);

  QGroupBox* outBox = nullptr;
  QHBoxLayout* buttons = MakeReportParts(outBox);

  auto* left = new QVBoxLayout;
  left->addWidget(FListOfMoUnits);
  left->addWidget(FValPop);
  left->addWidget(FTypeBox);
  left->addWidget(spinBox);
  left->addWidget(printBox);
  left->addLayout(fragRow);
  left->addStretch(1);
  left->addLayout(buttons);
  LayOutReportWindow(this, left, outBox, FStatusBar, kHelpContext);
  resize(900, 600);

  connect(FListOfMoUnits, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbListOfMoUnitsChange(); });
  connect(FValPop, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbValPopChange(); });
  // idClicked is emitted only by clicks, not by setChecked, so the fallbacks in Prepare and
  // CalcMatrices do not reach this handler.
  connect(FTypeGroup, &QButtonGroup::idClicked, this, [this] { rgContributionTypeClick(); });
  for (QCheckBox* b : {FTotal, FSpin, FAlpha, FBeta, FAOs, FShells, FAngular, FAtoms, FFragments})
    connect(b, &QCheckBox::toggled, this, [this, b] { PrintOptionChange(b); });
  connect(FInfo, &QPushButton::clicked, this, [this] { btnInfoClick(); });
}

TfrToolPopulations::~TfrToolPopulations() = default;

std::unique_ptr<TfrToolPopulations> CreatePopulationsWindow(QWidget* mainWindow) {
  return std::make_unique<TfrToolPopulations>(mainWindow);
}

TPopulationOptions TfrToolPopulations::Options() const {
  TPopulationOptions o;
  // Taken from CalcJob, not from the combo: CalcJob holds what CalcMatrices found could be
  // computed.
  o.Valences = CalcJob == 1;
  o.ContributionType = ContributionType;
  o.Total = FTotal->isChecked();
  o.Spin = FSpin->isChecked();
  o.Alpha = FAlpha->isChecked();
  o.Beta = FBeta->isChecked();
  o.AOs = FAOs->isChecked();
  o.Shells = FShells->isChecked();
  o.AngularMomentum = FAngular->isChecked();
  o.Atoms = FAtoms->isChecked();
  o.Fragments = FFragments->isChecked();
  return o;
}

// ---- opening and closing ------------------------------------------------------------------------

void TfrToolPopulations::Prepare(TDocument* document) {
  // While Loading is set and no build runs, RunCycle returns at once, so signals from filling the
  // list start no computation.
  Loading = true;
  Working = false;
  ContributionType = 0;
  ListCalculations(document);
  if (MoUnit) {
    // Nothing is computed here: a choice whose data are not there yet falls back.
    if (FValPop->currentIndex() == 1 && !MoUnit->IsCalculatedBOVAL()) {
      const QSignalBlocker b(FValPop);
      FValPop->setCurrentIndex(0);
    }
    if (FType[1]->isChecked() && !MoUnit->IsCalculatedOverlapMatrix()) {
      const QSignalBlocker b(FTypeGroup);
      FType[0]->setChecked(true);
    }
  }
  CalcMatrices();
  Loading = false;
}

void TfrToolPopulations::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  WantToClose = false;
  NewTask = false;
  RunCycle(false, true);
}

// ---- the cycle ----------------------------------------------------------------------------------

void TfrToolPopulations::CalcMatrices() {
  if (!Document || !MoUnit) return;
  // Read before the data are prepared. The spin, alpha and beta boxes are enabled only for
  // open-shell populations.
  const bool open = isOpenShellForPopulations(*MoUnit);
  TPopulationMode mode;
  // If preparation throws, `mode` keeps its default value and the controls below are set from
  // that.
  try {
    mode = preparePopulationData(*MoUnit, FValPop->currentIndex() == 1, FType[1]->isChecked(),
                                 [this](const std::string& text) {
                                   SetStatus(Q(text));
                                   repaint();
                                 });
  } catch (const EOrbitalDataMissing&) {
    // CalcPopulations says it in the report.
  } catch (const std::exception& e) {
    SetStatus(Q(e.what()));
  }
  CalcJob = mode.Valences ? 1 : 0;
  if (!mode.Valences && FValPop->currentIndex() == 1) {
    const QSignalBlocker b(FValPop);
    FValPop->setCurrentIndex(0);
  }
  // In valences mode the last population type is kept, so it comes back when the user switches
  // back to populations.
  ContributionType = mode.Valences ? ContributionType : mode.ContributionType;
  if (!mode.Valences && mode.ContributionType == 0 && FType[1]->isChecked()) {
    const QSignalBlocker b(FTypeGroup);
    FType[0]->setChecked(true);
  }
  const bool valences = CalcJob == 1;
  FTypeBox->setEnabled(!valences);
  FTotal->setEnabled(!valences);
  for (QCheckBox* b : {FSpin, FAlpha, FBeta}) b->setEnabled(!valences && open);
}

bool TfrToolPopulations::CalcPopulations() {
  BeginWork(0);
  // Cleared first, so that a failed or stopped run leaves no lists from the previous calculation
  // for PrintResults.
  Lists = TPopulationLists{};
  if (!Document || !MoUnit) {
    FinishWork();
    return true;
  }
  std::optional<TPopulationLists> lists;
  try {
    // The progress bar covers 0 to 100 here. Check returns NewTask, so a new request ends the
    // computation early.
    lists = calcPopulationLists(*MoUnit, Options(), [this](double f) { return Check(f, 0, 100); });
  } catch (const EOrbitalDataMissing& e) {
    // No report can be made for this calculation: the window says why instead of showing zeros
    // or the report of the calculation before.
    FFailed = true;
    FMemo->setPlainText(Q(e.what()));
    FailWork(Q(e.what()));
    // Returns true so that RunCycle stops instead of starting over. The error stays in the memo
    // and the status bar.
    return true;
  } catch (const std::exception& e) {
    // Whatever stopped the computation is said in the status bar; the report shown stays.
    FFailed = true;
    FailWork(Q(e.what()));
    return true;
  }
  if (lists) Lists = std::move(*lists);
  FinishWork();
  // No lists means the computation was stopped, and RunCycle then starts over or closes the
  // window.
  return lists.has_value();
}

bool TfrToolPopulations::PrintResults() {
  if (!Document || !MoUnit) return true;
  BeginWork(0);
  TPopulationReport report;
  try {
    report = populationReport(*MoUnit, Lists, Options(), [this](double f) { return Check(f, 0, 100); });
  } catch (const std::exception& e) {
    FailWork(Q(e.what()));
    return true;
  }
  // The memo is replaced even when the report was abandoned; the run that follows rewrites it.
  FMemo->setPlainText(Q(populationReportText(report.Lines)));
  FinishWork();
  return !report.Abandoned;
}

void TfrToolPopulations::RunCycle(bool takeCalculation, bool computeLists) {
  // When a build is running, the request goes on to RunToCompletion, which counts it and returns.
  if (Loading && !Working) return;
  RunToCompletion(
      [&] {
        ++Runs;
        if (takeCalculation) TakeSelectedCalculation();
        bool complete = true;
        if (computeLists) {
          CalcMatrices();
          // Reset for each pass. A failure ends the loop (returns true) without printing and
          // without starting over.
          FFailed = false;
          complete = CalcPopulations();
          if (FFailed) return true;
        }
        if (complete) complete = PrintResults();
        return complete;
      },
      [&] {
        // Stopped by a new request: start over as a change of the selected calculation.
        takeCalculation = true;
        computeLists = true;
      });
}

// ---- handlers -----------------------------------------------------------------------------------

void TfrToolPopulations::cbListOfMoUnitsChange() {
  if (!Document) return;
  NewTask = true;
  RunCycle(true, true);
}

void TfrToolPopulations::cbValPopChange() {
  if (!Document || Loading) return;
  NewTask = true;
  RunCycle(false, true);
}

void TfrToolPopulations::rgContributionTypeClick() {
  if (!Document || Loading || !FTypeBox->isEnabled()) return;
  NewTask = true;
  RunCycle(false, true);
}

void TfrToolPopulations::PrintOptionChange(QCheckBox* box) {
  // Shells and angular momenta exclude each other.
  if (box == FShells && FShells->isChecked() && FAngular->isChecked()) {
    const QSignalBlocker b(FAngular);
    FAngular->setChecked(false);
  } else if (box == FAngular && FAngular->isChecked() && FShells->isChecked()) {
    const QSignalBlocker b(FShells);
    FShells->setChecked(false);
  }
  NewTask = true;
  // Only the report is rebuilt: the print options do not change Lists.
  RunCycle(false, false);
}

void TfrToolPopulations::btnInfoClick() {
  if (!MoUnit) return;
  if (ConfigureFragmentation) {
    ConfigureFragmentation(Document, MoUnit, this);
  } else {
    // Used when no ConfigureFragmentation hook is set.
    TfrConfContr dialog(nullptr, this);
    dialog.Show(Document, MoUnit);
  }
  NewTask = true;
  // The fragment setup may have changed, so the report is printed again from the same lists.
  RunCycle(false, false);
}

}  // namespace zt
