#include "app/docwindow/populationswindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/bridge/dialogservice.h"
#include "app/chart/chartfonts.h"
#include "app/docwindow/fragmentdialogs.h"
#include "core/format.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QCheckBox* Box(const QString& caption, const char* name, bool checked, QWidget* parent) {
  auto* b = new QCheckBox(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setChecked(checked);
  return b;
}

}  // namespace

TfrToolPopulations::TfrToolPopulations(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frToolPopulations"));
  setWindowTitle(QStringLiteral("Calculate populations and valences"));
  setModal(true);

  FListOfMoUnits = new QComboBox(this);
  FListOfMoUnits->setObjectName(QStringLiteral("cbListOfMoUnits"));
  FValPop = new QComboBox(this);
  FValPop->setObjectName(QStringLiteral("cbValPop"));
  FValPop->addItems({QStringLiteral("Calculate populations"), QStringLiteral("Calculate valences")});

  FTypeBox = new QGroupBox(QStringLiteral("Population type"), this);
  FTypeBox->setObjectName(QStringLiteral("rgContributionType"));
  FTypeBox->setToolTip(QStringLiteral("Select population type"));
  FTypeGroup = new QButtonGroup(this);
  auto* typeLay = new QVBoxLayout(FTypeBox);
  const char* types[] = {"Simple", "Mulliken"};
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

  auto* fragRow = new QHBoxLayout;
  fragRow->addWidget(new QLabel(QStringLiteral("Set fragmentation: "), this));
  FInfo = new QPushButton(QStringLiteral("Configure molecule fragmentation"), this);
  FInfo->setObjectName(QStringLiteral("btnInfo"));
  FInfo->setToolTip(QStringLiteral("Click here to configure molecule fragmentation"));
  FInfo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+G")));
  FInfo->setAutoDefault(false);
  fragRow->addWidget(FInfo);
  fragRow->addStretch(1);

  FSave = new QPushButton(QStringLiteral("Save..."), this);
  FSave->setObjectName(QStringLiteral("btnSave"));
  FSave->setAutoDefault(false);
  FClose = new QPushButton(QStringLiteral("Close"), this);
  FClose->setObjectName(QStringLiteral("btn1"));
  FClose->setAutoDefault(false);

  auto* outBox = new QGroupBox(QStringLiteral("Output"), this);
  auto* outLay = new QVBoxLayout(outBox);
  FMemo = new QPlainTextEdit(outBox);
  FMemo->setObjectName(QStringLiteral("Memo1"));
  FMemo->setReadOnly(true);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono(ResolveFontFamily(QStringLiteral("Courier New")));
  mono.setStyleHint(QFont::Monospace);
  mono.setFixedPitch(true);
  FMemo->setFont(mono);
  outLay->addWidget(FMemo);

  FStatusBar = new QStatusBar(this);
  FStatusBar->setSizeGripEnabled(false);
  FStatusText = new QLabel(FStatusBar);
  FProgress = new QProgressBar(FStatusBar);
  FProgress->setObjectName(QStringLiteral("pb1"));
  FProgress->setRange(0, 100);
  FProgress->setTextVisible(false);
  FProgress->setFixedWidth(200);
  FProgress->hide();
  FStatusBar->addWidget(FStatusText, 1);
  FStatusBar->addPermanentWidget(FProgress);

  auto* left = new QVBoxLayout;
  left->addWidget(FListOfMoUnits);
  left->addWidget(FValPop);
  left->addWidget(FTypeBox);
  left->addWidget(spinBox);
  left->addWidget(printBox);
  left->addLayout(fragRow);
  left->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FSave);
  buttons->addStretch(1);
  buttons->addWidget(FClose);
  left->addLayout(buttons);
  auto* body = new QHBoxLayout;
  body->addLayout(left);
  body->addWidget(outBox, 1);
  auto* root = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  QAction* help = menu->addAction(QStringLiteral("Help"));
  connect(help, &QAction::triggered, this, [] { Help().ShowContext(kHelpContext); });
  root->setMenuBar(menu);
  root->addLayout(body, 1);
  root->addWidget(FStatusBar);
  resize(900, 600);

  connect(FListOfMoUnits, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbListOfMoUnitsChange(); });
  connect(FValPop, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbValPopChange(); });
  connect(FTypeGroup, &QButtonGroup::idClicked, this, [this] { rgContributionTypeClick(); });
  for (QCheckBox* b : {FTotal, FSpin, FAlpha, FBeta, FAOs, FShells, FAngular, FAtoms, FFragments})
    connect(b, &QCheckBox::toggled, this, [this, b] { PrintOptionChange(b); });
  connect(FInfo, &QPushButton::clicked, this, [this] { btnInfoClick(); });
  connect(FSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(FClose, &QPushButton::clicked, this, [this] { btn1Click(); });
}

TfrToolPopulations::~TfrToolPopulations() = default;

std::unique_ptr<TfrToolPopulations> CreatePopulationsWindow(QWidget* mainWindow) {
  return std::make_unique<TfrToolPopulations>(mainWindow);
}

TPopulationOptions TfrToolPopulations::Options() const {
  TPopulationOptions o;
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

void TfrToolPopulations::SetStatus(const QString& text) {
  FStatusText->setText(text);
  if (OnStatus) OnStatus(text);
}

// ---- opening and closing ------------------------------------------------------------------------

void TfrToolPopulations::Prepare(TDocument* document) {
  Loading = true;
  Working = false;
  ContributionType = 0;
  {
    const QSignalBlocker b(FListOfMoUnits);
    FListOfMoUnits->clear();
  }
  FMemo->clear();
  SetStatus(QString());
  Document = document;
  FAvailableMoUnits.clear();
  MoUnit = nullptr;
  if (Document && Document->WorkMo && Document->WorkMo->ListOfMoUnit()) {
    std::unique_ptr<TListOfMoUnit> list = Document->WorkMo->ListOfMoUnit()->GetNotDeletedListAlphaComm();
    for (int i = 0; i < list->Count(); ++i) FAvailableMoUnits.push_back(list->Get(i));
    TMoUnit* active = Document->ActiveMoUnit();
    if (active && !active->IsAlphaOrComm()) active = active->AlphaMoUnit();
    int index = 0;
    for (size_t i = 0; i < FAvailableMoUnits.size(); ++i)
      if (FAvailableMoUnits[i] == active) index = static_cast<int>(i);
    const QSignalBlocker b(FListOfMoUnits);
    for (TMoUnit* u : FAvailableMoUnits) FListOfMoUnits->addItem(Q(u->Name()));
    if (!FAvailableMoUnits.empty()) {
      FListOfMoUnits->setCurrentIndex(index);
      MoUnit = FAvailableMoUnits[static_cast<size_t>(index)];
    }
  }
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

void TfrToolPopulations::Show(TDocument* document) {
  Prepare(document);
  exec();
}

void TfrToolPopulations::Open(TDocument* document) {
  Prepare(document);
  show();
}

void TfrToolPopulations::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  WantToClose = false;
  NewTask = false;
  RunCycle(false, true);
}

void TfrToolPopulations::reject() {
  NewTask = true;
  if (Working) {
    // The running work stops at its next check and closes the window then.
    WantToClose = true;
    return;
  }
  done(QDialog::Accepted);
}

void TfrToolPopulations::btn1Click() { reject(); }

void TfrToolPopulations::done(int result) {
  if (Working) {
    NewTask = true;
    WantToClose = true;
    return;
  }
  QDialog::done(result);
  FAvailableMoUnits.clear();
  MoUnit = nullptr;
  Document = nullptr;
}

// ---- the cycle ----------------------------------------------------------------------------------

void TfrToolPopulations::TakeSelectedCalculation() {
  const int i = FListOfMoUnits->currentIndex();
  if (i >= 0 && i < static_cast<int>(FAvailableMoUnits.size())) MoUnit = FAvailableMoUnits[static_cast<size_t>(i)];
}

void TfrToolPopulations::CalcMatrices() {
  if (!Document || !MoUnit) return;
  const bool open = isOpenShellForPopulations(*MoUnit);
  TPopulationMode mode;
  try {
    mode = preparePopulationData(*MoUnit, FValPop->currentIndex() == 1, FType[1]->isChecked(),
                                 [this](const std::string& text) {
                                   SetStatus(Q(text));
                                   repaint();
                                 });
  } catch (const std::exception& e) {
    SetStatus(Q(e.what()));
  }
  CalcJob = mode.Valences ? 1 : 0;
  if (!mode.Valences && FValPop->currentIndex() == 1) {
    const QSignalBlocker b(FValPop);
    FValPop->setCurrentIndex(0);
  }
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

bool TfrToolPopulations::Check(double fraction, int from, int span) {
  FProgress->setValue(from + static_cast<int>(RoundHalfEven(span * fraction)));
  QApplication::processEvents();
  if (OnCheck) OnCheck(++FChecks);
  return NewTask;
}

void TfrToolPopulations::Finish() {
  SetStatus(QStringLiteral("Done"));
  FProgress->hide();
  Working = false;
}

bool TfrToolPopulations::CalcPopulations() {
  if (Loading) return true;
  if (Working) {
    ++RefusedRequests;
    return true;
  }
  NewTask = false;
  Working = true;
  FChecks = 0;
  FProgress->setValue(0);
  FProgress->show();
  SetStatus(QStringLiteral("Working..."));
  Lists = TPopulationLists{};
  if (!Document || !MoUnit) {
    Finish();
    return true;
  }
  std::optional<TPopulationLists> lists;
  try {
    lists = calcPopulationLists(*MoUnit, Options(), [this](double f) { return Check(f, 0, 100); });
  } catch (const std::exception& e) {
    // Whatever stopped the computation is said in the status bar; the report shown stays.
    FProgress->hide();
    Working = false;
    FFailed = true;
    SetStatus(Q(e.what()));
    return true;
  }
  if (lists) Lists = std::move(*lists);
  Finish();
  return lists.has_value();
}

bool TfrToolPopulations::PrintResults() {
  if (Loading) return true;
  if (Working) {
    ++RefusedRequests;
    return true;
  }
  if (!Document || !MoUnit) return true;
  NewTask = false;
  Working = true;
  FChecks = 0;
  FProgress->setValue(0);
  FProgress->show();
  SetStatus(QStringLiteral("Working..."));
  TPopulationReport report;
  try {
    report = populationReport(*MoUnit, Lists, Options(), [this](double f) { return Check(f, 0, 100); });
  } catch (const std::exception& e) {
    FProgress->hide();
    Working = false;
    SetStatus(Q(e.what()));
    return true;
  }
  FMemo->setPlainText(Q(populationReportText(report.Lines)));
  Finish();
  return !report.Abandoned;
}

void TfrToolPopulations::RunCycle(bool takeCalculation, bool computeLists) {
  if (Working) {
    // The running work sees NewTask at its next check and starts over.
    ++RefusedRequests;
    return;
  }
  if (Loading) return;
  for (;;) {
    ++Runs;
    if (takeCalculation) TakeSelectedCalculation();
    bool complete = true;
    if (computeLists) {
      CalcMatrices();
      FFailed = false;
      complete = CalcPopulations();
      if (FFailed) return;
    }
    if (complete) complete = PrintResults();
    if (complete) return;
    if (WantToClose) {
      WantToClose = false;
      done(QDialog::Accepted);
      return;
    }
    // Stopped by a new request: start over as a change of the selected calculation.
    takeCalculation = true;
    computeLists = true;
  }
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
  RunCycle(false, false);
}

void TfrToolPopulations::btnInfoClick() {
  if (!MoUnit) return;
  if (ConfigureFragmentation) {
    ConfigureFragmentation(Document, MoUnit, this);
  } else {
    TfrConfContr dialog(nullptr, this);
    dialog.Show(Document, MoUnit);
  }
  NewTask = true;
  RunCycle(false, false);
}

bool TfrToolPopulations::SaveReportTo(const QString& chosen) {
  const QString fileName = Q(analysisReportFileName(chosen.toStdString()));
  const std::string bytes = analysisReportFileBytes(kPopulationFileLine, FMemo->toPlainText().toStdString());
  QSaveFile file(fileName);
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok) ok = file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
  if (ok) ok = file.commit();
  if (!ok) {
    const QString cause = file.errorString();
    file.cancelWriting();
    Dialogs().Error(this, QStringLiteral("Error"), QStringLiteral("Cannot write file \"%1\":\n%2").arg(fileName, cause));
  }
  return ok;
}

void TfrToolPopulations::btnSaveClick() {
  FileDialogRequest request;
  request.Caption = QStringLiteral("Save");
  request.Filters = {QStringLiteral("Text files (*.txt)")};
  request.FileName.clear();
  const FileDialogResult r = Dialogs().SaveFile(this, request);
  if (!r.Accepted || r.Files.isEmpty()) return;
  SaveReportTo(r.Files.first());
}

}  // namespace zt
