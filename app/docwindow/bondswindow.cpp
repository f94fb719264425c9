/*
 * Runs the modal bond-analysis window: the user picks a calculation, chooses between all bonds and
 * a list of selected bonds and unibonds, edits that list, and reads the resulting population
 * report in the memo. Every input change goes through InputChanged, which sets NewTask and then
 * runs FillBondList; that refills the atom combos and bond list from MoUnit, updates the actions
 * and runs RunTable. RunTable hands PrintBonds to RunToCompletion, and PrintBonds fills the memo
 * from bondTable. The flags Loading, Working and NewTask coordinate preparation, refused requests
 * and restarts.
 */
#include "app/docwindow/bondswindow.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/analysis/bondtable.h"
#include "app/analysis/populationreport.h"
#include "app/bridge/dialogservice.h"
#include "app/docwindow/fragmentdialogs.h"
#include "app/docwindow/reportwindowparts.h"
#include "document/document.h"
#include "orbitals/completeness.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kSameAtoms = "Atoms must be different, please select another pair.";
constexpr const char* kPairInList = "This pair is already in list.";

}  // namespace

TfrToolAnalyzeBonds::TfrToolAnalyzeBonds(QWidget* parent) : TReportWindowBase(parent, kBondsFileLine) {
  setObjectName(QStringLiteral("frToolAnalyzeBonds"));
  setWindowTitle(QStringLiteral("Analyze bonds"));
  setModal(true);

  // This must run first, because the next line uses the FListOfMoUnits it creates.
  MakeCalculationList();
  FListOfMoUnits->setToolTip(QStringLiteral("Select one of the calculations"));
  FAll = new QRadioButton(QStringLiteral("All bonds"), this);
  FAll->setObjectName(QStringLiteral("rbAllBonds"));
  FAll->setToolTip(QStringLiteral("Print bond orders and overlap populations for all bonds"));
  // The window starts on all bonds, so the combos, list and edit actions stay disabled until
  // Selected bonds is chosen.
  FAll->setChecked(true);
  FSelected = new QRadioButton(QStringLiteral("Selected bonds"), this);
  FSelected->setObjectName(QStringLiteral("rbSelectedBonds"));
  FSelected->setToolTip(QStringLiteral("Print bond orders and overlap populations for selected bonds/UniBonds"));

  FAtom1 = new QComboBox(this);
  FAtom1->setObjectName(QStringLiteral("cbAtom1"));
  FAtom1->setToolTip(QStringLiteral("Choose first atom for the bond"));
  FAtom2 = new QComboBox(this);
  FAtom2->setObjectName(QStringLiteral("cbAtom2"));
  FAtom2->setToolTip(QStringLiteral("Choose second atom for the bond"));

  FActAdd = new QAction(QStringLiteral("Add"), this);
  FActAdd->setObjectName(QStringLiteral("actAddBond"));
  FActAdd->setToolTip(QStringLiteral("Click here to add bond between selected atoms"));
  FActAddUni = new QAction(QStringLiteral("Add UniBond"), this);
  FActAddUni->setObjectName(QStringLiteral("actAddUniBond"));
  FActAddUni->setToolTip(QStringLiteral("Add new UniBond"));
  FActDel = new QAction(QStringLiteral("Del"), this);
  FActDel->setObjectName(QStringLiteral("actDelUniBond"));
  FActDel->setToolTip(QStringLiteral("Delete selected Bond/UniBond"));
  FActEdit = new QAction(QStringLiteral("Edit"), this);
  FActEdit->setObjectName(QStringLiteral("actEditBond"));
  FActEdit->setToolTip(QStringLiteral("Edit selected Bond/UniBond"));

  auto* addButton = new QToolButton(this);
  addButton->setObjectName(QStringLiteral("btnAddBond"));
  addButton->setDefaultAction(FActAdd);
  auto* pairRow = new QHBoxLayout;
  pairRow->addWidget(FAtom1, 1);
  pairRow->addWidget(new QLabel(QStringLiteral("--"), this));
  pairRow->addWidget(FAtom2, 1);
  pairRow->addWidget(addButton);

  FBonds = new QListWidget(this);
  FBonds->setObjectName(QStringLiteral("lbBonds"));
  FBonds->setToolTip(QStringLiteral("List of bonds"));
  auto* tools = new QToolBar(this);
  tools->addAction(FActDel);
  tools->addAction(FActAddUni);
  tools->addAction(FActEdit);

  QGroupBox* outBox = nullptr;
  // MakeReportParts returns the button row and also sets outBox through its reference.
  QHBoxLayout* buttons = MakeReportParts(outBox);

  auto* left = new QVBoxLayout;
  left->addWidget(FListOfMoUnits);
  left->addWidget(FAll);
  left->addWidget(FSelected);
  left->addLayout(pairRow);
  left->addWidget(FBonds, 1);
  left->addWidget(tools);
  left->addLayout(buttons);
  LayOutReportWindow(this, left, outBox, FStatusBar, kHelpContext);
  resize(860, 560);

  // Both radio buttons route through InputChanged, so switching modes refills the lists and
  // recomputes the table.
  connect(FListOfMoUnits, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbListOfMoUnitsChange(); });
  connect(FAll, &QRadioButton::clicked, this, [this] { InputChanged(); });
  connect(FSelected, &QRadioButton::clicked, this, [this] { InputChanged(); });
  connect(FBonds, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
  connect(FBonds, &QListWidget::itemDoubleClicked, this, [this] { actEditBondExecute(); });
  connect(FActAdd, &QAction::triggered, this, [this] { actAddBondExecute(); });
  connect(FActAddUni, &QAction::triggered, this, [this] { actAddUniBondExecute(); });
  connect(FActDel, &QAction::triggered, this, [this] { actDelUniBondExecute(); });
  connect(FActEdit, &QAction::triggered, this, [this] { actEditBondExecute(); });
  // FAll is checked at this point, so all four actions start disabled.
  UpdateActions();
}

TfrToolAnalyzeBonds::~TfrToolAnalyzeBonds() = default;

std::unique_ptr<TfrToolAnalyzeBonds> CreateBondsWindow(QWidget* mainWindow) {
  return std::make_unique<TfrToolAnalyzeBonds>(mainWindow);
}

// A SharedBondDialog, when set, takes precedence. Otherwise a private dialog is created on first
// use, kept in FBondDialog and reused.
TfrToolAddBondBetweenFragments* TfrToolAnalyzeBonds::BondDialog() {
  if (SharedBondDialog) return SharedBondDialog;
  if (!FBondDialog) FBondDialog = std::make_unique<TfrToolAddBondBetweenFragments>(this);
  return FBondDialog.get();
}

// ---- opening and closing ------------------------------------------------------------------------

void TfrToolAnalyzeBonds::Prepare(TDocument* document) {
  // While Loading is true, the task in RunTable returns at once, so filling the lists triggers no
  // computation.
  Loading = true;
  ListCalculations(document);
  if (Document && Document->WorkMo && Document->WorkMo->ListOfMoUnit()) FillBondList();
  Loading = false;
}

void TfrToolAnalyzeBonds::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shows that come from the window system are skipped; only program-initiated shows reset the
  // flags and compute.
  if (event->spontaneous()) return;
  NewTask = false;
  WantToClose = false;
  RunTable();
}

bool TfrToolAnalyzeBonds::event(QEvent* event) {
  // The base class handles the event first, and its result is returned unchanged.
  const bool r = QDialog::event(event);
  if (event->type() == QEvent::WindowActivate) {
    // Also on return from the fragment-bond dialog: the table follows what was changed there.
    RunTable();
    raise();
  }
  return r;
}

// ---- lists --------------------------------------------------------------------------------------

void TfrToolAnalyzeBonds::FillLists() {
  const bool selected = FSelected->isChecked();
  FBonds->setEnabled(selected);
  FAtom1->setEnabled(selected);
  FAtom2->setEnabled(selected);
  QPalette pal = FBonds->palette();
  pal.setColor(QPalette::Base, selected ? palette().color(QPalette::Base) : QColor(0xC0, 0xC0, 0xC0));
  FBonds->setPalette(pal);
  // The enabled state and colour follow the radio buttons even without a document; the lists need
  // one.
  if (!Document) return;
  // The old indices are kept so that, after refilling, the same choices come back while still in
  // range.
  const int old1 = FAtom1->currentIndex();
  const int old2 = FAtom2->currentIndex();
  const int oldBond = FBonds->currentRow();
  // The blockers stop the clearing and adding from firing the index and row signals, which would
  // otherwise call handlers mid-fill. They are released at the end of the scope.
  const QSignalBlocker b1(FAtom1), b2(FAtom2), b3(FBonds);
  FAtom1->clear();
  FAtom2->clear();
  FBonds->clear();
  TAtoms* atoms = MoUnit ? MoUnit->LstOfAtoms() : nullptr;
  const int n = atoms ? atoms->Count() : 0;
  for (int i = 0; i < n; ++i) {
    // The number is one-based: atom 0 named C appears as "1  C".
    const QString item = QStringLiteral("%1  %2").arg(i + 1).arg(Q(atoms->Get(i)->Name));
    FAtom1->addItem(item);
    FAtom2->addItem(item);
  }
  // An out-of-range old index falls back to a default. With old1 = 5 and n = 3 the first combo
  // shows 0; with n = 0 it shows nothing. The second combo defaults to 1, so with two or more
  // atoms the defaults name different atoms.
  FAtom1->setCurrentIndex(old1 >= 0 && old1 < n ? old1 : (n > 0 ? 0 : -1));
  FAtom2->setCurrentIndex(old2 >= 0 && old2 < n ? old2 : (n >= 2 ? 1 : -1));
  TUniBonds* bonds = MoUnit ? MoUnit->UniBonds() : nullptr;
  // List row i shows bonds->Get(i), and delete and edit rely on that match.
  for (int i = 0; bonds && i < bonds->Count(); ++i) FBonds->addItem(Q(bonds->Get(i)->GetAsString()));
  if (oldBond >= 0 && oldBond < FBonds->count()) FBonds->setCurrentRow(oldBond);
}

void TfrToolAnalyzeBonds::FillBondList() {
  FillLists();
  UpdateActions();
  if (Document) RunTable();
}

void TfrToolAnalyzeBonds::InputChanged() {
  // NewTask is set before the refill, for any change of input.
  NewTask = true;
  FillBondList();
}

void TfrToolAnalyzeBonds::UpdateActions() {
  const bool selected = FSelected->isChecked();
  const int row = FBonds->currentRow();
  // The row counts only in Selected mode and must lie within the list. With Selected checked and
  // no row chosen (-1), delete and edit are off but the add actions stay on.
  const bool valid = selected && row >= 0 && row < FBonds->count();
  FActAdd->setEnabled(selected);
  FActAddUni->setEnabled(selected);
  FActDel->setEnabled(valid);
  FActEdit->setEnabled(valid);
}

// ---- the table ----------------------------------------------------------------------------------

bool TfrToolAnalyzeBonds::PrintBonds() {
  BeginWork(10);
  // The old text is kept so that a general failure can restore it. repaint makes the wait message
  // appear before the long computation starts.
  const QString previous = FMemo->toPlainText();
  FMemo->setPlainText(QStringLiteral("Please wait..."));
  repaint();
  std::optional<std::vector<std::string>> table;
  try {
    FProgress->setValue(50);
    // bondTable gets the unit, the selected-bonds mode and a callback that passes its progress
    // fraction to Check along with the numbers 50 and 50.
    table = bondTable(*MoUnit, FSelected->isChecked(), [this](double f) { return Check(f, 50, 50); });
  } catch (const EOrbitalDataMissing& e) {
    FMemo->setPlainText(Q(e.what()));
    FailWork(Q(e.what()));
    // Both failure paths return true; otherwise the result is whether bondTable produced a table.
    return true;
  } catch (const std::exception& e) {
    // The table shown before stays, and the status bar says why.
    FMemo->setPlainText(previous);
    FailWork(Q(e.what()));
    return true;
  }
  // Without a table, the memo keeps the wait text and false is returned.
  if (table) FMemo->setPlainText(Q(populationReportText(*table)));
  FinishWork();
  return table.has_value();
}

void TfrToolAnalyzeBonds::RunTable() {
  RunToCompletion(
      [this] {
        // With nothing to compute, the task reports true without counting a run; Runs counts only
        // real attempts.
        if (Loading || !Document || !MoUnit) return true;
        ++Runs;
        return PrintBonds();
      },
      [this] {
        // Abandoned for a new request: start over as a change of the selected calculation.
        TakeSelectedCalculation();
        FillLists();
        UpdateActions();
      });
}

// ---- commands -----------------------------------------------------------------------------------

void TfrToolAnalyzeBonds::cbListOfMoUnitsChange() {
  if (!Document) return;
  // NewTask is set before the Working check, so it also holds for a refused request.
  NewTask = true;
  if (Working) {
    ++RefusedRequests;
    return;  // the running table starts over with the calculation now selected
  }
  TakeSelectedCalculation();
  FillBondList();
}

void TfrToolAnalyzeBonds::actAddBondExecute() {
  // The enabled state is checked as well, so direct calls follow the same rule as the button.
  if (!MoUnit || !FActAdd->isEnabled()) return;
  TAtoms* atoms = MoUnit->LstOfAtoms();
  const int a = FAtom1->currentIndex(), b = FAtom2->currentIndex();
  // Both combo indices must be chosen and within the atom list.
  if (!atoms || a < 0 || b < 0 || a >= atoms->Count() || b >= atoms->Count()) return;
  // The unibond list is created on first use, over this unit's atoms.
  if (!MoUnit->UniBonds()) MoUnit->SetUniBonds(std::make_unique<TUniBonds>(atoms));
  TUniBonds* bonds = MoUnit->UniBonds();
  // A pair of identical atoms, or a pair already listed, shows an error at the second combo and
  // adds nothing.
  if (a == b) {
    ShowFieldError(FAtom2, QString::fromLatin1(kSameAtoms));
  } else if (bonds->HaveBond(atoms->Get(a), atoms->Get(b))) {
    ShowFieldError(FAtom2, QString::fromLatin1(kPairInList));
  } else {
    bonds->Add(std::make_unique<TUniBond>(std::make_unique<TGroupOfAtoms>(atoms, atoms->Get(a)),
                                          std::make_unique<TGroupOfAtoms>(atoms, atoms->Get(b))));
  }
  // This runs in all three cases, so the lists and table are refreshed even after an error.
  InputChanged();
}

int TfrToolAnalyzeBonds::RunDialog(const TUniBond* bond) {
  TfrToolAddBondBetweenFragments& dialog = *BondDialog();
  // The atoms are set on each call, because the dialog may be shared or reused across
  // calculations.
  dialog.Atoms = MoUnit->LstOfAtoms();
  // A RunBondDialog hook, when set, replaces showing the dialog. Otherwise a null bond opens it to
  // add and a bond opens it on that bond's two fragments.
  if (RunBondDialog) return RunBondDialog(dialog, bond);
  return bond ? dialog.ShowToChange(bond->Frag1.get(), bond->Frag2.get()) : dialog.ShowToAdd();
}

void TfrToolAnalyzeBonds::actAddUniBondExecute() {
  if (!MoUnit || !FActAddUni->isEnabled()) return;
  TfrToolAddBondBetweenFragments& dialog = *BondDialog();
  // Only an accepted dialog with both groups set creates a bond. The groups are moved out of the
  // dialog into it.
  if (RunDialog(nullptr) == QDialog::Accepted && dialog.GroupOfAtoms1 && dialog.GroupOfAtoms2) {
    auto bond = std::make_unique<TUniBond>(std::move(dialog.GroupOfAtoms1), std::move(dialog.GroupOfAtoms2));
    if (!MoUnit->UniBonds()) MoUnit->SetUniBonds(std::make_unique<TUniBonds>(MoUnit->LstOfAtoms()));
    MoUnit->UniBonds()->Add(std::move(bond));
  }
  InputChanged();
}

void TfrToolAnalyzeBonds::actDelUniBondExecute() {
  if (!MoUnit || !FActDel->isEnabled()) return;
  TUniBonds* bonds = MoUnit->UniBonds();
  const int row = FBonds->currentRow();
  if (!bonds || row < 0 || row >= bonds->Count()) return;
  // The list row equals the bond's index, because FillLists adds bonds in order.
  bonds->DeleteAndFree(row);
  InputChanged();
}

void TfrToolAnalyzeBonds::actEditBondExecute() {
  if (!MoUnit || !FActEdit->isEnabled()) return;
  TUniBonds* bonds = MoUnit->UniBonds();
  const int row = FBonds->currentRow();
  if (!bonds || row < 0 || row >= bonds->Count()) return;
  TUniBond* bond = bonds->Get(row);
  TfrToolAddBondBetweenFragments& dialog = *BondDialog();
  // On acceptance, the bond's fragments are replaced in place, and AllAtoms is copied from the new
  // first fragment.
  if (RunDialog(bond) == QDialog::Accepted && dialog.GroupOfAtoms1 && dialog.GroupOfAtoms2) {
    bond->Frag1 = std::move(dialog.GroupOfAtoms1);
    bond->Frag2 = std::move(dialog.GroupOfAtoms2);
    bond->AllAtoms = bond->Frag1->AllAtoms;
  }
  // This runs after a cancel too, so the window refreshes either way.
  InputChanged();
}

}  // namespace zt
