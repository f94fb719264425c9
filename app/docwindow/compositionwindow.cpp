/*
 * A modal dialog that reports, for each orbital of a chosen calculation and orbital set, what the
 * orbital is made of, as text that can be saved. The constructor lays out the choices:
 * calculation, set, spin, contribution type, grouping, AO filter, and cuts by number, energy and
 * value. Nearly every change ends in PrintCompositions, which reads the controls into cuts and
 * runs compositionReport with a callback that pumps events after each orbital. A change made
 * meanwhile sets NewTask, which interrupts the build and starts it over. Working, NewTask and
 * WantToClose are shared by these paths, so closing during a build waits until the build stops.
 */
#include "app/docwindow/compositionwindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

#include "app/analysis/compositionreport.h"
#include "app/bridge/dialogservice.h"
#include "app/docwindow/aofilterframe.h"
#include "app/docwindow/fragmentdialogs.h"
#include "app/docwindow/reportwindowparts.h"
#include "core/errors.h"
#include "core/format.h"
#include "document/document.h"
#include "orbitals/aofilter.h"
#include "orbitals/calculation.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {

// Converts a UTF-8 std::string from the report code into a QString.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The dialog owns a fresh AO filter, and the filter frame is pointed at it below; the destructor
// detaches the frame from it again.
TfrToolAOPopulationsInEachMO::TfrToolAOPopulationsInEachMO(QWidget* parent)
    : QDialog(parent), FAOFilter(std::make_unique<TAOFilter>()) {
  setObjectName(QStringLiteral("frToolAOPopulationsInEachMO"));
  setWindowTitle(QStringLiteral("Analyze MO compositions"));
  setModal(true);
  // The C locale makes the number fields read and show numbers the same way whatever the system's
  // locale is.
  const QLocale c = QLocale::c();

  // ---- left column: calculation, set, spin, type, grouping, fragmentation
  auto* calcLabel = new QLabel(QStringLiteral("Select calculation:"), this);
  FListOfMoUnits = new QComboBox(this);
  FListOfMoUnits->setObjectName(QStringLiteral("cbListOfMoUnits"));
  calcLabel->setBuddy(FListOfMoUnits);
  auto* setLabel = new QLabel(QStringLiteral("Select orbitals set:"), this);
  FOrbitalSets = new QListWidget(this);
  FOrbitalSets->setObjectName(QStringLiteral("lbCustomOrbitalSets"));
  setLabel->setBuddy(FOrbitalSets);

  FSpinBox = new QGroupBox(QStringLiteral("Spin"), this);
  FSpinBox->setObjectName(QStringLiteral("rgSpin"));
  FSpinGroup = new QButtonGroup(this);
  auto* spinLay = new QHBoxLayout(FSpinBox);
  const char* spins[] = {"Alpha", "Beta"};
  for (int i = 0; i < 2; ++i) {
    FSpin[i] = new QRadioButton(QString::fromLatin1(spins[i]), FSpinBox);
    FSpinGroup->addButton(FSpin[i], i);
    spinLay->addWidget(FSpin[i]);
  }
  // Alpha is the default; SelectedSpin returns 1 only when Beta is checked.
  FSpin[0]->setChecked(true);

  FTypeBox = new QGroupBox(QStringLiteral("Contribution type"), this);
  FTypeBox->setObjectName(QStringLiteral("rgContributionType"));
  FTypeGroup = new QButtonGroup(this);
  auto* typeLay = new QVBoxLayout(FTypeBox);
  const char* types[] = {"Simple", "Mulliken", "LCAO-MO"};
  for (int i = 0; i < 3; ++i) {
    FType[i] = new QRadioButton(QString::fromLatin1(types[i]), FTypeBox);
    FTypeGroup->addButton(FType[i], i);
    typeLay->addWidget(FType[i]);
  }
  // LCAO-MO (id 2) is the starting type, which is why grouping starts disabled below:
  // ApplyContributionType enables grouping only for the other types.
  FType[2]->setChecked(true);

  FGroupByBox = new QGroupBox(QStringLiteral("Group by:"), this);
  FGroupByBox->setObjectName(QStringLiteral("rbGroupBy"));
  FGroupGroup = new QButtonGroup(this);
  // Two columns, as tall as "Contribution type" beside it.
  auto* groupLay = new QGridLayout(FGroupByBox);
  // captions must hold at least five entries. Ids 0..2 go to column 0, rows 0..2, and ids 3 and 4
  // go to column 1, rows 0 and 1.
  const std::vector<std::string>& captions = compositionGroupingCaptions();
  for (int i = 0; i < 5; ++i) {
    FGroup[i] = new QRadioButton(Q(captions[static_cast<size_t>(i)]), FGroupByBox);
    FGroupGroup->addButton(FGroup[i], i);
    groupLay->addWidget(FGroup[i], i % 3, i / 3);
  }
  FGroup[0]->setChecked(true);
  FGroupByBox->setEnabled(false);

  // MakeFragmentationRow fills FInfo, whose click is connected below to btnInfoClick.
  QHBoxLayout* fragRow = MakeFragmentationRow(this, FInfo);

  // ---- filter
  auto* filterBox = new QGroupBox(QStringLiteral("Filter"), this);
  auto* filterLay = new QGridLayout(filterBox);
  FFilterFrame = new TfrmAOFilter(filterBox);
  // The frame edits this window's filter rather than one of its own, and PrintCompositions passes
  // this same filter to the report.
  FFilterFrame->AOFilter = FAOFilter.get();
  filterLay->addWidget(FFilterFrame, 0, 0, 1, 2);
  FThresholdLabel = new QLabel(QStringLiteral("Threshold:"), filterBox);
  FThreshold = new QLineEdit(filterBox);
  FThreshold->setObjectName(QStringLiteral("eCutThreshold"));
  FThresholdLabel->setBuddy(FThreshold);
  filterLay->addWidget(FThresholdLabel, 1, 0);
  filterLay->addWidget(FThreshold, 1, 1);
  FCutByValue = new QCheckBox(QStringLiteral("Cut by value"), filterBox);
  FCutByValue->setObjectName(QStringLiteral("cbCutByValue"));
  FCutByValue->setChecked(true);
  // Cut by value stays checked though hidden, so the threshold applies whenever the box is
  // enabled; UpdateCutControls and PrintCompositions test checked and enabled, not visible.
  FCutByValue->setVisible(false);
  filterLay->addWidget(FCutByValue, 2, 0, 1, 2);

  // ---- orbital cuts
  auto* orbBox = new QGroupBox(QStringLiteral("Orbitals filter"), this);
  auto* orbLay = new QGridLayout(orbBox);
  FCutByNumbers = new QCheckBox(QStringLiteral("Cut by numbers"), orbBox);
  FCutByNumbers->setObjectName(QStringLiteral("cbCutByNumbers"));
  FCutByNumbers->setChecked(true);
  FHOMOsLabel = new QLabel(QStringLiteral("Number of occupied MOs:"), orbBox);
  FLUMOsLabel = new QLabel(QStringLiteral("Number of virtual MOs:"), orbBox);
  // Orbital counts have no arrows and are kept non-negative; the window's eventFilter also
  // swallows '-' typed into them.
  auto makeNumber = [&](const char* name) {
    auto* e = new QSpinBox(orbBox);
    e->setObjectName(QString::fromLatin1(name));
    e->setLocale(c);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setRange(0, INT_MAX);
    e->installEventFilter(this);
    return e;
  };
  FHOMOs = makeNumber("eNumberOfHOMOs");
  FLUMOs = makeNumber("eNumberOfLUMOs");
  FCutByEnergy = new QCheckBox(QStringLiteral("Cut by energy"), orbBox);
  FCutByEnergy->setObjectName(QStringLiteral("cbCutByEnergy"));
  FMinLabel = new QLabel(QStringLiteral("Min energy:"), orbBox);
  FMaxLabel = new QLabel(QStringLiteral("Max energy:"), orbBox);
  auto makeEnergy = [&](const char* name) {
    auto* e = new QDoubleSpinBox(orbBox);
    e->setObjectName(QString::fromLatin1(name));
    e->setLocale(c);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setDecimals(3);
    // The range is wide so that typed energies are not clamped.
    e->setRange(-1e9, 1e9);
    return e;
  };
  FMinEnergy = makeEnergy("eMinEnergy");
  FMaxEnergy = makeEnergy("eMaxEnergy");
  orbLay->addWidget(FCutByNumbers, 0, 0, 1, 2);
  orbLay->addWidget(FHOMOsLabel, 1, 0);
  orbLay->addWidget(FHOMOs, 1, 1);
  orbLay->addWidget(FLUMOsLabel, 2, 0);
  orbLay->addWidget(FLUMOs, 2, 1);
  orbLay->addWidget(FCutByEnergy, 3, 0, 1, 2);
  orbLay->addWidget(FMinLabel, 4, 0);
  orbLay->addWidget(FMinEnergy, 4, 1);
  orbLay->addWidget(FMaxLabel, 5, 0);
  orbLay->addWidget(FMaxEnergy, 5, 1);

  // ---- buttons
  QHBoxLayout* buttons = MakeReportButtons(this, FSave, FClose);

  // ---- output
  QGroupBox* outBox = MakeReportOutput(this, FMemo);

  // ---- status bar
  const TReportStatusBar status = MakeReportStatusBar(this);
  FStatusBar = status.Bar;
  FStatusText = status.Text;
  FProgress = status.Progress;
  // FProgress is shown only while PrintCompositions runs.
  FProgress->setMinimumWidth(0);  // at most 200 pixels wide here

  // ---- layout
  auto* left = new QVBoxLayout;
  left->addWidget(calcLabel);
  left->addWidget(FListOfMoUnits);
  left->addWidget(setLabel);
  left->addWidget(FOrbitalSets, 1);
  left->addWidget(FSpinBox);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(FTypeBox);
  typeRow->addWidget(FGroupByBox);
  left->addLayout(typeRow);
  left->addLayout(fragRow);
  // The two filters side by side: one above the other, the column was taller than a screen of
  // 800 pixels, and "Save..." and "Close" fell below it.
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(filterBox, 0, Qt::AlignTop);
  filterRow->addWidget(orbBox, 0, Qt::AlignTop);
  left->addLayout(filterRow);
  left->addLayout(buttons);
  LayOutReportWindow(this, left, outBox, FStatusBar, kHelpContext);
  resize(1060, 640);

  // These are set before any handler is connected, so no build starts from them.
  SetDefaultFilters();
  UpdateCutControls();

  // ---- handlers
  connect(FListOfMoUnits, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbListOfMoUnitsChange(); });
  connect(FOrbitalSets, &QListWidget::currentRowChanged, this, [this] { eValuesChange(); });
  connect(FThreshold, &QLineEdit::textChanged, this, [this] { eValuesChange(); });
  connect(FHOMOs, qOverload<int>(&QSpinBox::valueChanged), this, [this] { eValuesChange(); });
  connect(FLUMOs, qOverload<int>(&QSpinBox::valueChanged), this, [this] { eValuesChange(); });
  connect(FMinEnergy, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] { eValuesChange(); });
  connect(FMaxEnergy, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] { eValuesChange(); });
  for (QCheckBox* b : {FCutByValue, FCutByNumbers, FCutByEnergy})
    connect(b, &QCheckBox::toggled, this, [this] { eValuesChange(); });
  connect(FSpinGroup, &QButtonGroup::idClicked, this, [this] { eValuesChange(); });
  connect(FTypeGroup, &QButtonGroup::idClicked, this, [this] { rgContributionTypeClick(); });
  connect(FGroupGroup, &QButtonGroup::idClicked, this, [this] { rbGroupByClick(); });
  connect(FFilterFrame, &TfrmAOFilter::filterChanged, this, [this] { eValuesChange(); });
  connect(FInfo, &QPushButton::clicked, this, [this] { btnInfoClick(); });
  connect(FSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(FClose, &QPushButton::clicked, this, [this] { btn1Click(); });
}

TfrToolAOPopulationsInEachMO::~TfrToolAOPopulationsInEachMO() {
  // The frame's filter goes with the window.
  if (FFilterFrame) FFilterFrame->AOFilter = nullptr;
}

void TfrToolAOPopulationsInEachMO::SetDefaultFilters() {
  // The blockers keep each assignment from starting a build through the value handlers.
  const QSignalBlocker b1(FThreshold), b2(FHOMOs), b3(FLUMOs), b4(FMinEnergy), b5(FMaxEnergy);
  FThreshold->setText(Q(FloatToStrFixed(0.05, 2)));
  FHOMOs->setValue(30);
  FLUMOs->setValue(10);
  FMinEnergy->setValue(-100);
  FMaxEnergy->setValue(10);
}

int TfrToolAOPopulationsInEachMO::Grouping() const {
  // checkedId is -1 when no button is checked, and that reads as grouping 0.
  const int id = FGroupGroup->checkedId();
  return id < 0 ? 0 : id;
}

int TfrToolAOPopulationsInEachMO::SelectedSpin() const { return FSpin[1]->isChecked() ? 1 : 0; }

// ---- showing and closing ------------------------------------------------------------------------

void TfrToolAOPopulationsInEachMO::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events, raised by the window system, leave the window as it is; only a show
  // by the program resets the flags and reloads the lists.
  if (event->spontaneous()) return;
  // Clears any close or restart request left from an earlier run of the dialog.
  WantToClose = false;
  NewTask = false;
  MyShow();
  // The first report is built from the event loop, not from inside show(): a modal loop that
  // has not started yet could not be ended by "Close" pressed during that build.
  FFirstBuildPending = true;
  QTimer::singleShot(0, this, [this] {
    if (!FFirstBuildPending) return;
    FFirstBuildPending = false;
    eValuesChange();
  });
}

// Each activation rebuilds the report. Clearing FFirstBuildPending makes the first build queued by
// showEvent return without building a second time.
bool TfrToolAOPopulationsInEachMO::event(QEvent* event) {
  const bool r = QDialog::event(event);
  if (event->type() == QEvent::WindowActivate) {
    FFirstBuildPending = false;  // this build is the first one
    eValuesChange();
  }
  return r;
}

bool TfrToolAOPopulationsInEachMO::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses into the two count fields are filtered; all other events pass through.
  if ((watched == FHOMOs || watched == FLUMOs) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Minus || key->text() == QStringLiteral("-")) return true;  // swallowed
  }
  return QDialog::eventFilter(watched, event);
}

// Reloads the calculation list from ADocument with signals blocked, so the refill starts no build;
// the build comes later from showEvent's timer or from activation.
void TfrToolAOPopulationsInEachMO::MyShow() {
  FMemo->clear();
  {
    const QSignalBlocker b(FListOfMoUnits);
    FListOfMoUnits->clear();
  }
  FAvailableMoUnits.clear();
  Document = ADocument;
  if (!Document) return;
  // Only the calculations returned by GetNotDeletedListAlphaComm are offered. FAvailableMoUnits
  // keeps them in the combo box's order, so a combo index maps straight to a unit.
  TListOfMoUnit* all = Document->WorkMo ? Document->WorkMo->ListOfMoUnit() : nullptr;
  if (all) {
    std::unique_ptr<TListOfMoUnit> list = all->GetNotDeletedListAlphaComm();
    for (int i = 0; i < list->Count(); ++i) FAvailableMoUnits.push_back(list->Get(i));
  }
  // With no calculations FMoUnit is null, so PrintCompositions returns at once and the report
  // stays empty.
  if (FAvailableMoUnits.empty()) {
    FMoUnit = nullptr;
    const QSignalBlocker b(FOrbitalSets);
    FOrbitalSets->clear();
    return;
  }
  {
    const QSignalBlocker b(FListOfMoUnits);
    for (TMoUnit* u : FAvailableMoUnits) FListOfMoUnits->addItem(Q(u->FullName()));
  }
  // AMoUnit wins over the document's active calculation. If neither is in the list, index 0 is
  // used; if the unit appears more than once, the loop keeps the last match.
  TMoUnit* want = AMoUnit ? AMoUnit : Document->ActiveMoUnit();
  int index = 0;
  for (size_t i = 0; i < FAvailableMoUnits.size(); ++i)
    if (FAvailableMoUnits[i] == want) index = static_cast<int>(i);
  {
    const QSignalBlocker b(FListOfMoUnits);
    FListOfMoUnits->setCurrentIndex(index);
  }
  FillOrbitalSets(FAvailableMoUnits[static_cast<size_t>(index)], ASelItemIndex);
}

void TfrToolAOPopulationsInEachMO::reject() {
  // Escape, the window's close button and "Close" all arrive here.
  if (Working) {
    // The running build stops at its next orbital and closes the window then.
    NewTask = true;
    WantToClose = true;
    return;
  }
  QDialog::reject();
}

// After the dialog ends, the calculation list and current unit are dropped and the set selection
// is cleared without starting a build.
void TfrToolAOPopulationsInEachMO::done(int result) {
  QDialog::done(result);
  FAvailableMoUnits.clear();
  FMoUnit = nullptr;
  const QSignalBlocker b(FOrbitalSets);
  FOrbitalSets->setCurrentRow(-1);
}

// ---- lists --------------------------------------------------------------------------------------

void TfrToolAOPopulationsInEachMO::FillOrbitalSets(TMoUnit* unit, int index) {
  // Row 0 is the unit's main MO set (an empty name when it has none), and rows 1 and on are its
  // custom sets in order; GetSelectedOrbitalsSet relies on this offset.
  FMoUnit = unit;
  const int previous = FOrbitalSets->currentRow();
  const QSignalBlocker b(FOrbitalSets);
  FOrbitalSets->clear();
  if (!unit) return;
  TMOsSet* main = unit->MOsSet();
  FOrbitalSets->addItem(main ? Q(main->Name) : QString());
  TCustomOrbitalsSets* sets = unit->CustomOrbitalsSets();
  for (int i = 0; sets && i < sets->Count(); ++i) FOrbitalSets->addItem(Q(sets->Get(i)->Name));
  // An explicit index wins, otherwise the previous row is kept, and anything out of range falls
  // back to row 0. For example, previous row 3 with two custom sets (rows 0..2) gives row 0.
  // Signals are blocked, so callers start the build themselves.
  int sel = index != -1 ? index : previous;
  if (sel < 0 || sel >= FOrbitalSets->count()) sel = 0;
  FOrbitalSets->setCurrentRow(sel);
}

TCustomOrbitalsSet* TfrToolAOPopulationsInEachMO::GetSelectedOrbitalsSet() const {
  if (!FMoUnit) return nullptr;
  const int row = FOrbitalSets->currentRow();
  if (row < 0) return nullptr;
  if (row == 0) return FMoUnit->MOsSet();
  TCustomOrbitalsSets* sets = FMoUnit->CustomOrbitalsSets();
  // Row 2 maps to custom set 1; a row past the sets gives nullptr.
  return sets && row - 1 < sets->Count() ? sets->Get(row - 1) : nullptr;
}

void TfrToolAOPopulationsInEachMO::UpdateSpinChoices() {
  TCustomOrbitalsSet* set = GetSelectedOrbitalsSet();
  if (set) {
    // Spin is a choice only for UHF sets, and both orbital cuts need energies. For a non-UHF set
    // the Beta label repeats the alpha count, and negative counts show as 0.
    FSpinBox->setEnabled(set->IsUHF);
    FCutByEnergy->setEnabled(set->HasEnergy());
    FCutByNumbers->setEnabled(set->HasEnergy());
    const int alpha = std::max(set->GetOrbCount(1), 0);
    const int beta = set->IsUHF ? std::max(set->GetOrbCount(2), 0) : alpha;
    FSpin[0]->setText(QStringLiteral("Alpha (%1)").arg(alpha));
    FSpin[1]->setText(QStringLiteral("Beta (%1)").arg(beta));
  }
  UpdateCutControls();
  update();
}

void TfrToolAOPopulationsInEachMO::UpdateCutControls() {
  // A cut counts only when it is checked and enabled, the same test PrintCompositions uses, so the
  // greyed fields match the cuts that do not apply.
  const bool numbers = FCutByNumbers->isChecked() && FCutByNumbers->isEnabled();
  const bool energy = FCutByEnergy->isChecked() && FCutByEnergy->isEnabled();
  const bool value = FCutByValue->isChecked() && FCutByValue->isEnabled();
  for (QWidget* w : std::initializer_list<QWidget*>{FHOMOsLabel, FHOMOs, FLUMOsLabel, FLUMOs}) w->setEnabled(numbers);
  for (QWidget* w : std::initializer_list<QWidget*>{FMinLabel, FMinEnergy, FMaxLabel, FMaxEnergy}) w->setEnabled(energy);
  FThresholdLabel->setEnabled(value);
  FThreshold->setEnabled(value);
}

// ---- input changes ------------------------------------------------------------------------------

void TfrToolAOPopulationsInEachMO::cbListOfMoUnitsChange() {
  if (!Document) return;
  const int i = FListOfMoUnits->currentIndex();
  if (i < 0 || i >= static_cast<int>(FAvailableMoUnits.size())) return;
  FillOrbitalSets(FAvailableMoUnits[static_cast<size_t>(i)], -1);
  eValuesChange();
}

// Turns the chosen button into ContributionType: 0 for simple, 1 for Mulliken only when the
// overlap matrix could be computed, and 2 for LCAO-MO. A failed Mulliken falls back to Simple,
// whose button is checked without signals. Without a document or unit, ContributionType keeps its
// value.
void TfrToolAOPopulationsInEachMO::ApplyContributionType() {
  if (Document && FMoUnit) {
    const int chosen = FTypeGroup->checkedId();
    if (chosen == 1) {
      // Computed once per calculation; a failure has been reported by the calculation itself.
      bool have = false;
      try {
        have = FMoUnit->CalcOverlapMatrix();
      } catch (const std::exception& e) {
        Dialogs().Error(this, QStringLiteral("Error"), QString::fromStdString(e.what()));
      }
      ContributionType = have ? 1 : 0;
      if (!have) {
        const QSignalBlocker b(FTypeGroup);
        FType[0]->setChecked(true);
      }
    } else {
      ContributionType = chosen == 0 ? 0 : 2;
    }
  }
  // LCAO-MO allows grouping 0 only. The box is disabled and reset to 0, and the filter frame is
  // told of grouping 0, as a click would tell it.
  FGroupByBox->setEnabled(ContributionType != 2);
  if (ContributionType == 2 && Grouping() != 0) {
    const QSignalBlocker b(FGroupGroup);
    FGroup[0]->setChecked(true);
    FFilterFrame->UpdateFromGroupElement(0);
  }
}

// NewTask is set first so that a build already running stops at its next orbital. While that build
// runs, PrintCompositions returns at once, and the running loop starts over with the new type.
void TfrToolAOPopulationsInEachMO::rgContributionTypeClick() {
  NewTask = true;
  ApplyContributionType();
  PrintCompositions();
}

void TfrToolAOPopulationsInEachMO::eValuesChange() {
  // One build for the whole change (the type, the spin choices and the cuts are read before it).
  ApplyContributionType();
  UpdateSpinChoices();
  NewTask = true;
  PrintCompositions();
}

void TfrToolAOPopulationsInEachMO::rbGroupByClick() {
  NewTask = true;
  // The frame is updated to the new grouping before the build reads it.
  FFilterFrame->UpdateFromGroupElement(Grouping());
  PrintCompositions();
}

void TfrToolAOPopulationsInEachMO::SetStatus(const QString& text) { FStatusText->setText(text); }

// Only one build runs at a time. Nested calls, made from events pumped by the yield callback,
// return at once and leave only NewTask set.
void TfrToolAOPopulationsInEachMO::PrintCompositions() {
  for (;;) {
    if (Working || !FMoUnit) return;
    NewTask = false;
    Working = true;
    FProgress->setValue(0);
    FProgress->show();
    SetStatus(QStringLiteral("Working..."));

    TCompositionCuts cuts;
    cuts.CutByNumbers = FCutByNumbers->isChecked() && FCutByNumbers->isEnabled();
    cuts.NumberOfHOMOs = FHOMOs->value();
    cuts.NumberOfLUMOs = FLUMOs->value();
    cuts.CutByEnergy = FCutByEnergy->isChecked() && FCutByEnergy->isEnabled();
    cuts.MinEnergy = FMinEnergy->value();
    cuts.MaxEnergy = FMaxEnergy->value();
    cuts.CutByValue = FCutByValue->isChecked() && FCutByValue->isEnabled();
    cuts.ThresholdText = FThreshold->text().toStdString();
    TCustomOrbitalsSet* set = GetSelectedOrbitalsSet();
    // The report numbers spins from 1: 1 is alpha and 2 is beta.
    const int spin = SelectedSpin() == 1 ? 2 : 1;

    // Called by the report for each orbital. Orbital k of count sets the progress, so 7 of 20
    // gives 35, and a count of 0 shows 0. Events are then pumped so input can arrive; returning
    // true asks the report to stop.
    auto yield = [this](int k, int count) {
      FProgress->setValue(count > 0 ? static_cast<int>(RoundHalfEven(100.0 * k / count)) : 0);
      QApplication::processEvents();
      if (OnOrbital) OnOrbital(k);
      return NewTask;
    };
    // An empty result means the callback stopped the build.
    std::optional<std::vector<std::string>> lines;
    try {
      lines = compositionReport(*FMoUnit, set, spin, ContributionType, Grouping(), *FAOFilter, cuts, yield);
    } catch (const std::exception& e) {
      Working = false;
      FProgress->hide();
      SetStatus(QString());
      // The window builds again when it is activated, which closing the message box does: the
      // same refusal is said once, and stays in the report area.
      const std::string error = e.what();
      FMemo->setPlainText(QString::fromStdString(error));
      // The message box appears only when the text differs from the last one shown. A successful
      // build clears it, so the same error is shown again after a success.
      if (error != FShownError) {
        FShownError = error;
        Dialogs().Error(this, QStringLiteral("Error"), QString::fromStdString(error));
      }
      return;
    }
    FShownError.clear();
    if (lines) FMemo->setPlainText(Q(compositionReportText(*lines)));
    SetStatus(QStringLiteral("Done"));
    FProgress->hide();
    Working = false;
    // After an interrupted build, a pending close wins over a restart; reject sets WantToClose
    // only together with NewTask.
    if (lines) return;
    if (WantToClose) {
      WantToClose = false;
      QDialog::reject();
      return;
    }
    // Interrupted by a change: start over with the inputs as they are now.
  }
}

// ---- commands -----------------------------------------------------------------------------------

bool TfrToolAOPopulationsInEachMO::SaveReportTo(const QString& chosen) {
  // The chosen name goes through compositionReportFileName, then the memo's text is written as
  // bytes; returns whether the write succeeded.
  const QString fileName = Q(compositionReportFileName(chosen.toStdString()));
  const std::string bytes = compositionReportFileBytes(FMemo->toPlainText().toStdString());
  return WriteReportFile(this, fileName, bytes);
}

void TfrToolAOPopulationsInEachMO::btnSaveClick() {
  // An empty name means the user cancelled, and nothing is written.
  const QString fileName = AskReportFileName(this);
  if (!fileName.isEmpty()) SaveReportTo(fileName);
}

void TfrToolAOPopulationsInEachMO::btnInfoClick() {
  if (!FMoUnit) return;
  // When the ConfigureFragmentation seam is set, it replaces the program's fragmentation dialog.
  // Either way, the report is then rebuilt with the fragmentation that is now set.
  if (ConfigureFragmentation) {
    ConfigureFragmentation(Document, FMoUnit, this);
  } else {
    TfrConfContr dialog(nullptr, this);
    dialog.Show(Document, FMoUnit);
  }
  NewTask = true;
  PrintCompositions();
}

void TfrToolAOPopulationsInEachMO::btn1Click() { reject(); }

// ---- opening ------------------------------------------------------------------------------------

void ShowCompositionReport(TDocument* document, QWidget* parent, TMoUnit* unit, int setIndex,
                           TConfigureFragmentation configure) {
  // The dialog lives on the stack for the modal exec. MyShow reads these inputs when the dialog is
  // shown, and a setIndex of -1 selects the first set.
  TfrToolAOPopulationsInEachMO window(parent);
  window.ADocument = document;
  window.AMoUnit = unit;
  window.ASelItemIndex = setIndex;
  window.ConfigureFragmentation = std::move(configure);
  window.exec();
}

}  // namespace zt
