/*
 * Three modal dialogs for groups of atoms. TfrAddNewGroupOfAtoms edits one group's name, atom
 * numbers and colour, checks them with checkGroupText against the OtherGroups list and atoms set
 * by its caller, and leaves an accepted group in GroupOfAtoms with NotDone false.
 * TfrToolAddBondBetweenFragments checks two fragments in turn, the second against a copy of the
 * first. TfrConfContr edits a working copy of one calculation's group list through the group
 * dialog, shows it in a three-column table and writes copies back only on Apply or OK; while it is
 * open the document's MOApp is 0, and done restores it. Field errors appear as balloon tips
 * through ShowFieldError.
 */
#include "app/docwindow/fragmentdialogs.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/analysis/fragments.h"
#include "app/bridge/dialogservice.h"
#include "app/bridge/qtmap.h"
#include "app/toolwnd/balloontip.h"
#include "app/toolwnd/colorbutton.h"
#include "core/textutil.h"
#include "document/document.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {

const char* const kExample = "Example: 1, 5, 8 - 10, 15, 17 - 21";
const char* const kNameEmpty = "Field \"Name\" is empty";
const char* const kNumbersEmpty = "Field \"Numbers of atoms\" is empty";

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
// Text made only of blanks counts as empty.
bool IsBlank(const QLineEdit* e) { return e->text().trimmed().isEmpty(); }

// "OK" and "Cancel" at the right: Enter presses OK wherever the focus is; Escape cancels.
QHBoxLayout* OkCancelRow(QWidget* parent, QPushButton*& ok, QPushButton*& cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  ok = new QPushButton(QStringLiteral("OK"), parent);
  cancel = new QPushButton(QStringLiteral("Cancel"), parent);
  // With autoDefault off, neither button takes the default role when it gets the focus, so OK
  // stays the default that Enter presses.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  ok->setDefault(true);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

// The colour column: the group's colour, 2 pixels inside the cell's border.
class TColorCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base paint draws background and selection first; FillGrid keeps the colour under
  // Qt::UserRole, and cells without it, such as the blank row of an empty list, get nothing more.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant v = index.data(Qt::UserRole);
    if (!v.isValid()) return;
    painter->fillRect(option.rect.adjusted(2, 2, -2, -2), v.value<QColor>());
  }
};

}  // namespace

// A null field shows nothing. With keepFocus the tip goes through ShowAt at the field's bottom
// centre in screen coordinates; otherwise ShowBalloon places it for the field.
void ShowFieldError(QWidget* field, const QString& text, bool keepFocus) {
  if (!field) return;
  if (keepFocus) {
    const QPoint at = field->mapToGlobal(QPoint(field->width() / 2, field->height()));
    BalloonTip::ShowAt(field, at, QStringLiteral("Error"), text, BalloonTip::Icon::Error, BalloonTip::kDefaultTimeout);
  } else {
    BalloonTip::ShowBalloon(field, QStringLiteral("Error"), text, BalloonTip::Icon::Error, BalloonTip::kDefaultTimeout);
  }
}

// ---- TfrAddNewGroupOfAtoms ------------------------------------------------------------------

TfrAddNewGroupOfAtoms::TfrAddNewGroupOfAtoms(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Add/Change new group"));
  setModal(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
  FName = new QLineEdit(this);
  grid->addWidget(FName, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Numbers of atoms:"), this), 1, 0);
  FNumbers = new QLineEdit(this);
  grid->addWidget(FNumbers, 1, 1);
  grid->addWidget(new QLabel(QString::fromLatin1(kExample), this), 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 3, 0);
  FColor = new ColorButton(this);
  grid->addWidget(FColor, 3, 1, Qt::AlignLeft);
  grid->addLayout(OkCancelRow(this, FOk, FCancel), 4, 0, 1, 2);
  connect(FOk, &QPushButton::clicked, this, &TfrAddNewGroupOfAtoms::OkClicked);
  connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Solid colours only: whatever the colour dialog answers loses its alpha.
  connect(FColor, &ColorButton::colorChanged, this, [this](uint32_t c) {
    // Example: 0x80FF0000 becomes 0x00FF0000; the masked value has no alpha bits, so if setColor
    // signals again the test fails and nothing more happens.
    if (c & 0xFF000000u) FColor->setColor(c & 0x00FFFFFFu);
  });
}

TfrAddNewGroupOfAtoms::~TfrAddNewGroupOfAtoms() = default;

// Adding clears the group being changed, so OkClicked checks the text as a new group (index -1),
// and starts from a colour from newGroupColor.
void TfrAddNewGroupOfAtoms::PrepareToAdd() {
  FName->clear();
  FNumbers->clear();
  FColor->setColor(newGroupColor());
  GroupOfAtomsToChange = nullptr;
  GroupOfAtoms.reset();
  NotDone = true;
}

// A null old group gives empty fields and a new colour; a stored colour loses its alpha before it
// reaches the button.
void TfrAddNewGroupOfAtoms::PrepareToChange(TGroupOfAtoms* oldGroup) {
  GroupOfAtoms.reset();
  GroupOfAtomsToChange = oldGroup;
  FNumbers->setText(oldGroup ? QString::fromStdString(oldGroup->AtomsNumbersAsString) : QString());
  FName->setText(oldGroup ? QString::fromStdString(oldGroup->Name) : QString());
  FColor->setColor(oldGroup ? (oldGroup->Color & 0x00FFFFFFu) : newGroupColor());
  NotDone = true;
}

int TfrAddNewGroupOfAtoms::ShowToAdd() {
  PrepareToAdd();
  return exec();
}

int TfrAddNewGroupOfAtoms::ShowToChange(TGroupOfAtoms* oldGroup) {
  PrepareToChange(oldGroup);
  return exec();
}

void TfrAddNewGroupOfAtoms::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FName->setFocus(Qt::OtherFocusReason);
}

// NotDone is cleared here and set back on each refusal, so after a refusal the dialog stays open
// with NotDone true and GroupOfAtoms empty.
void TfrAddNewGroupOfAtoms::OkClicked() {
  NotDone = false;
  GroupOfAtoms.reset();
  if (IsBlank(FName)) {
    NotDone = true;
    ShowFieldError(FName, QString::fromLatin1(kNameEmpty));
    return;
  }
  if (IsBlank(FNumbers)) {
    NotDone = true;
    ShowFieldError(FNumbers, QString::fromLatin1(kNumbersEmpty));
    return;
  }
  // The atom list set by the caller comes first, then the one OtherGroups holds; with both missing
  // the check gets null.
  TAtoms* atoms = Atoms ? Atoms : (OtherGroups ? OtherGroups->ListOfAllAtoms() : nullptr);
  // -1 stands for a new group, and also when either OtherGroups or the changed group is missing.
  const int edited = OtherGroups && GroupOfAtomsToChange ? OtherGroups->IndexOf(GroupOfAtomsToChange) : -1;
  TGroupCheck check = checkGroupText(Text(FNumbers), Text(FName), FColor->color() & 0x00FFFFFFu, edited, OtherGroups, atoms);
  if (!check.Accepted()) {
    // The group a check built is freed with `check`.
    NotDone = true;
    ShowFieldError(FNumbers, QString::fromStdString(check.Message));
    return;
  }
  // The checked group moves out of `check` into GroupOfAtoms, from where callers take it with
  // TakeGroup.
  GroupOfAtoms = std::move(check.Group);
  accept();
}

// Every close other than accept (Cancel, Escape, the window's close) marks NotDone; OtherGroups is
// cleared on any close so the dialog keeps no pointer into a caller's list.
void TfrAddNewGroupOfAtoms::done(int result) {
  if (result != QDialog::Accepted) NotDone = true;
  OtherGroups = nullptr;
  QDialog::done(result);
}

// ---- TfrToolAddBondBetweenFragments -----------------------------------------------------------

TfrToolAddBondBetweenFragments::TfrToolAddBondBetweenFragments(QWidget* parent)
    : QDialog(parent), FOtherGroups(std::make_unique<TListOfAtomsGroups>()) {
  setWindowTitle(QStringLiteral("Add bond between fragments"));
  setModal(true);
  auto* box = new QVBoxLayout(this);
  // Builds one titled box with name and numbers edits and the example line, returns the edits
  // through the reference parameters and appends the box, so fragment 1, the bond label and
  // fragment 2 stack in call order.
  auto fragmentBox = [this, box](const QString& title, QLineEdit*& name, QLineEdit*& numbers) {
    auto* group = new QGroupBox(title, this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), group), 0, 0);
    name = new QLineEdit(group);
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Numbers of atoms:"), group), 1, 0);
    numbers = new QLineEdit(group);
    grid->addWidget(numbers, 1, 1);
    grid->addWidget(new QLabel(QString::fromLatin1(kExample), group), 2, 1);
    box->addWidget(group);
  };
  fragmentBox(QStringLiteral("Fragment 1"), FName1, FNumbers1);
  FBond = new QLabel(QStringLiteral("-\"bond\"-"), this);
  FBond->setAlignment(Qt::AlignCenter);
  box->addWidget(FBond);
  fragmentBox(QStringLiteral("Fragment 2"), FName2, FNumbers2);
  box->addLayout(OkCancelRow(this, FOk, FCancel));
  connect(FOk, &QPushButton::clicked, this, &TfrToolAddBondBetweenFragments::OkClicked);
  connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrToolAddBondBetweenFragments::~TfrToolAddBondBetweenFragments() = default;

// Adding starts from the names "Frag1" and "Frag2" and empty numbers.
void TfrToolAddBondBetweenFragments::PrepareToAdd() {
  FName1->setText(QStringLiteral("Frag1"));
  FName2->setText(QStringLiteral("Frag2"));
  FNumbers1->clear();
  FNumbers2->clear();
  GroupOfAtoms1.reset();
  GroupOfAtoms2.reset();
  FOtherGroups->ClearAndFreeItems();
  NotDone = true;
}

// A null fragment gives empty name and numbers; unlike adding, no default names are put in.
void TfrToolAddBondBetweenFragments::PrepareToChange(const TGroupOfAtoms* oldFrag1, const TGroupOfAtoms* oldFrag2) {
  FNumbers1->setText(oldFrag1 ? QString::fromStdString(oldFrag1->AtomsNumbersAsString) : QString());
  FName1->setText(oldFrag1 ? QString::fromStdString(oldFrag1->Name) : QString());
  FNumbers2->setText(oldFrag2 ? QString::fromStdString(oldFrag2->AtomsNumbersAsString) : QString());
  FName2->setText(oldFrag2 ? QString::fromStdString(oldFrag2->Name) : QString());
  GroupOfAtoms1.reset();
  GroupOfAtoms2.reset();
  FOtherGroups->ClearAndFreeItems();
  NotDone = true;
}

int TfrToolAddBondBetweenFragments::ShowToAdd() {
  PrepareToAdd();
  return exec();
}

int TfrToolAddBondBetweenFragments::ShowToChange(const TGroupOfAtoms* oldFrag1, const TGroupOfAtoms* oldFrag2) {
  PrepareToChange(oldFrag1, oldFrag2);
  return exec();
}

void TfrToolAddBondBetweenFragments::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FName1->setFocus(Qt::OtherFocusReason);
}

void TfrToolAddBondBetweenFragments::OkClicked() {
  // What an earlier press accepted is dropped: this press decides afresh.
  FOtherGroups->ClearAndFreeItems();
  // The scratch list gets the atom list; fragment 1's copy joins it below, so the second check
  // runs against fragment 1.
  FOtherGroups->SetListOfAllAtoms(Atoms);
  GroupOfAtoms1.reset();
  GroupOfAtoms2.reset();
  NotDone = false;
  auto fail = [this](QWidget* field, const QString& text, bool keepFocus = false) {
    NotDone = true;
    ShowFieldError(field, text, keepFocus);
  };
  // Checks run in this order and stop at the first failure: name 1, name 2, numbers 1, fragment
  // 1's check, numbers 2, fragment 2's check; only a blank first name places its tip through
  // ShowAt.
  if (IsBlank(FName1)) return fail(FName1, QString::fromLatin1(kNameEmpty), true);
  if (IsBlank(FName2)) return fail(FName2, QString::fromLatin1(kNameEmpty));
  if (IsBlank(FNumbers1)) return fail(FNumbers1, QString::fromLatin1(kNumbersEmpty));
  // Both fragments get kFragmentColor and are checked as new groups (-1).
  TGroupCheck first = checkGroupText(Text(FNumbers1), Text(FName1), kFragmentColor, -1, FOtherGroups.get(), Atoms);
  if (!first.Accepted()) return fail(FNumbers1, QString::fromStdString(first.Message));
  GroupOfAtoms1 = std::move(first.Group);
  // A copy goes into the scratch list, which frees it, while GroupOfAtoms1 stays with the dialog;
  // if fragment 2 then fails, GroupOfAtoms1 stays set but NotDone is true.
  FOtherGroups->Add(GroupOfAtoms1->GetCopy());
  if (IsBlank(FNumbers2)) return fail(FNumbers2, QString::fromLatin1(kNumbersEmpty));
  TGroupCheck second = checkGroupText(Text(FNumbers2), Text(FName2), kFragmentColor, -1, FOtherGroups.get(), Atoms);
  if (!second.Accepted()) return fail(FNumbers2, QString::fromStdString(second.Message));
  GroupOfAtoms2 = std::move(second.Group);
  accept();
}

// ---- TfrConfContr -----------------------------------------------------------------------------

TfrConfContr::TfrConfContr(TfrAddNewGroupOfAtoms* groupDialog, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Configure fragmentation"));
  setModal(true);
  setProperty("helpContext", kHelpContext);
  // Without a group dialog from the caller, one is made, held by FOwnGroupDialog and parented to
  // this dialog.
  if (!groupDialog) {
    FOwnGroupDialog = std::make_unique<TfrAddNewGroupOfAtoms>(this);
    groupDialog = FOwnGroupDialog.get();
  }
  FGroupDialog = groupDialog;

  auto* box = new QVBoxLayout(this);
  box->addWidget(new QLabel(QStringLiteral("Select MOs set:"), this));
  FList = new QListWidget(this);
  FList->setToolTip(QStringLiteral("Available calculations"));
  FList->setMaximumHeight(90);
  box->addWidget(FList);
  box->addWidget(new QLabel(QStringLiteral("Groups of atoms:"), this));
  auto* middle = new QHBoxLayout;
  FGrid = new QTableWidget(this);
  FGrid->setToolTip(QStringLiteral("All available groups of atoms for the selected calculation"));
  FGrid->setColumnCount(3);
  FGrid->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Atom numbers"), QStringLiteral("Color")});
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  FGrid->horizontalHeader()->setStretchLastSection(true);
  FGrid->verticalHeader()->hide();
  FGrid->setItemDelegateForColumn(2, new TColorCellDelegate(FGrid));
  middle->addWidget(FGrid, 1);
  auto* buttons = new QVBoxLayout;
  // Each command is a QAction added to the dialog, carrying the shortcut and the slot, plus a
  // button that only triggers it; an empty key leaves the action without a shortcut, as for
  // "Edit".
  auto command = [this, buttons](QAction*& action, QPushButton*& button, const QString& caption, const QString& hint,
                                 const QString& ownHint, const QKeySequence& key, void (TfrConfContr::*slot)()) {
    action = new QAction(caption, this);
    action->setStatusTip(ownHint);
    action->setToolTip(ownHint);
    if (!key.isEmpty()) {
      action->setShortcut(key);
      // The shortcut works while the focus is anywhere inside this dialog.
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    addAction(action);
    connect(action, &QAction::triggered, this, slot);
    button = new QPushButton(caption, this);
    button->setToolTip(hint);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    buttons->addWidget(button);
  };
  command(FActAdd, FAddBtn, QStringLiteral("Create"), QStringLiteral("Add new group of atoms"),
          QStringLiteral("Click here to add new group of atoms"), QKeySequence(Qt::CTRL | Qt::Key_I), &TfrConfContr::AddGroup);
  command(FActChange, FChangeBtn, QStringLiteral("Edit"), QStringLiteral("Edit selected group of atoms"),
          QStringLiteral("Click here to change some parameters of selected group of atoms"), QKeySequence(),
          &TfrConfContr::ChangeGroup);
  command(FActDelete, FDeleteBtn, QStringLiteral("Delete"), QStringLiteral("Delete selected group of atoms"),
          QStringLiteral("Click here to delete selected group of atoms"), QKeySequence(Qt::Key_Delete),
          &TfrConfContr::DeleteGroup);
  command(FActUp, FUpBtn, QStringLiteral("Up"), QStringLiteral("Move gpoup up"), QStringLiteral("Click here to move gpoup up"),
          QKeySequence(Qt::CTRL | Qt::Key_Up), &TfrConfContr::MoveUp);
  command(FActDown, FDownBtn, QStringLiteral("Down"), QStringLiteral("Move gpoup down"),
          QStringLiteral("Click here to move gpoup down"), QKeySequence(Qt::CTRL | Qt::Key_Down), &TfrConfContr::MoveDown);
  buttons->addStretch(1);
  middle->addLayout(buttons);
  box->addLayout(middle, 1);

  auto* row = new QHBoxLayout;
  FHelp = new QPushButton(QStringLiteral("Help"), this);
  row->addWidget(FHelp);
  row->addStretch(1);
  FApply = new QPushButton(QStringLiteral("Apply"), this);
  FOk = new QPushButton(QStringLiteral("OK"), this);
  FCancel = new QPushButton(QStringLiteral("Cancel"), this);
  for (QPushButton* b : {FHelp, FApply, FOk, FCancel}) b->setAutoDefault(false);
  row->addWidget(FApply);
  row->addWidget(FOk);
  row->addWidget(FCancel);
  box->addLayout(row);
  FApply->setEnabled(false);

  connect(FHelp, &QPushButton::clicked, this, [] { Help().ShowContext(kHelpContext); });
  connect(FApply, &QPushButton::clicked, this, &TfrConfContr::ApplyChanges);
  // OK applies before accepting; when there is no document, calculation or working list,
  // ApplyChanges does nothing and the dialog still closes.
  connect(FOk, &QPushButton::clicked, this, [this] {
    ApplyChanges();
    accept();
  });
  connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
  // A double-click first makes its cell current, so ChangeGroup edits that row's group.
  connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { ChangeGroup(); });
  connect(FList, &QListWidget::currentRowChanged, this, &TfrConfContr::ChooseCalculation);
  resize(460, 380);
  // There is no working list yet, so the four row commands start disabled.
  UpdateCommands();
}

TfrConfContr::~TfrConfContr() = default;

void TfrConfContr::RepaintDiagram() {
  if (Document) Document->Win().RepaintChart(*Document);
}

// Loading keeps ChooseCalculation from acting while the list is rebuilt.
void TfrConfContr::Prepare(TDocument* document, TMoUnit* unit) {
  Loading = true;
  Document = document;
  MoUnit = nullptr;
  TmpListOfAtomsGroups.reset();
  FUnits.clear();
  // The value saved here is put back by done on every close.
  SavMOApp = document ? document->MOApp : 0;
  if (document && document->MOApp != 0) {
    // Fragment colours are off on the diagram while the fragmentation is being edited.
    document->MOApp = 0;
    RepaintDiagram();
  }
  TListOfMoUnit* list = document && document->WorkMo ? document->WorkMo->ListOfMoUnit() : nullptr;
  // One entry per UHF pair among the calculations not deleted; null entries are skipped.
  if (list)
    for (int i = 0; i < list->GetNotDeletedCount_OnlyOneMoUnitPerUHF(); ++i)
      if (TMoUnit* u = list->GetNotDeleted_OnlyOneMoUnitPerUHF(i)) FUnits.push_back(u);
  // A calculation is found through its pair's number, so a beta calculation selects its listed
  // alpha half.
  auto listed = [&](TMoUnit* u) -> int {
    if (!u || !list) return -1;
    const int k = list->GetNotDeletedIndex_OnlyOneMoUnitPerUHF(u);
    return k >= 0 && k < static_cast<int>(FUnits.size()) ? k : -1;
  };
  // The row is the given calculation's, else the document's active one's, else the first; -1 when
  // the list is empty.
  int row = listed(unit);
  if (row < 0 && document) row = listed(document->ActiveMoUnit());
  if (row < 0 && !FUnits.empty()) row = 0;
  {
    // Signals are blocked while the list is refilled and its row set, so ChooseCalculation sees
    // none of it.
    QSignalBlocker block(FList);
    FList->clear();
    for (TMoUnit* u : FUnits) FList->addItem(QString::fromStdString(u->Name()));
    FList->setCurrentRow(row);
  }
  if (row >= 0) {
    MoUnit = FUnits[static_cast<size_t>(row)];
    TListOfAtomsGroups* groups = MoUnit->AtomsGroups();
    // The working copy copies the calculation's groups, or is an empty list over its atoms when it
    // has none; the calculation itself is untouched until ApplyChanges.
    TmpListOfAtomsGroups = groups ? groups->GetCopy() : std::make_unique<TListOfAtomsGroups>(MoUnit->LstOfAtoms());
  }
  FillGrid();
  FApply->setEnabled(false);
  UpdateCommands();
  Loading = false;
}

void TfrConfContr::Open(TDocument* document, TMoUnit* unit) {
  Prepare(document, unit);
  // show() returns at once, while Show blocks in exec until the dialog closes.
  show();
}

void TfrConfContr::Show(TDocument* document, TMoUnit* unit) {
  Prepare(document, unit);
  exec();
}

void TfrConfContr::FillGrid() {
  const int n = TmpListOfAtomsGroups ? TmpListOfAtomsGroups->Count() : 0;
  FGrid->clearContents();
  // The grid keeps at least one row: an empty list gives one row of three empty items, which
  // SelectedGroup reports as no group.
  FGrid->setRowCount(std::max(1, n));
  for (int i = 0; i < n; ++i) {
    const TGroupOfAtoms* g = TmpListOfAtomsGroups->Get(i);
    FGrid->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(g->Name)));
    FGrid->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(g->AtomsNumbersAsString)));
    auto* colour = new QTableWidgetItem;
    // The colour goes, alpha removed, under Qt::UserRole for TColorCellDelegate to paint.
    colour->setData(Qt::UserRole, ToQColor(g->Color & 0x00FFFFFFu));
    FGrid->setItem(i, 2, colour);
  }
  if (n == 0)
    for (int c = 0; c < 3; ++c) FGrid->setItem(0, c, new QTableWidgetItem);
}

void TfrConfContr::UpdateCommands() {
  const bool any = TmpListOfAtomsGroups && TmpListOfAtomsGroups->Count() > 0;
  // The four row commands are enabled together whenever there is a group; Up on the first row and
  // Down on the last stay enabled and are ignored by MoveUp and MoveDown.
  for (QAction* a : {FActUp, FActDown, FActDelete, FActChange}) a->setEnabled(any);
  for (QPushButton* b : {FUpBtn, FDownBtn, FDeleteBtn, FChangeBtn}) b->setEnabled(any);
}

void TfrConfContr::Changed() {
  FillGrid();
  FApply->setEnabled(true);
  UpdateCommands();
}

// Example: with an empty list n is 0, so the blank row 0 gives -1.
int TfrConfContr::SelectedGroup() const {
  const int n = TmpListOfAtomsGroups ? TmpListOfAtomsGroups->Count() : 0;
  const int row = FGrid->currentRow();
  return row >= 0 && row < n ? row : -1;
}

void TfrConfContr::SelectGroup(int index) {
  if (index >= 0 && index < FGrid->rowCount()) FGrid->selectRow(index);
}

void TfrConfContr::AddGroup() {
  if (!Document || !MoUnit || !TmpListOfAtomsGroups) return;
  // The group dialog checks against the working list and the calculation's atoms; OtherGroups is
  // cleared again once it closes.
  FGroupDialog->OtherGroups = TmpListOfAtomsGroups.get();
  FGroupDialog->Atoms = MoUnit->LstOfAtoms();
  FGroupDialog->ShowToAdd();
  FGroupDialog->OtherGroups = nullptr;
  // Success means NotDone is false and a group was left; TakeGroup moves it into the working list,
  // where it is appended and then selected.
  if (FGroupDialog->NotDone || !FGroupDialog->GroupOfAtoms) return;
  TmpListOfAtomsGroups->Add(FGroupDialog->TakeGroup());
  Changed();
  SelectGroup(TmpListOfAtomsGroups->Count() - 1);
}

void TfrConfContr::ChangeGroup() {
  if (!Document || !MoUnit || !TmpListOfAtomsGroups) return;
  const int i = SelectedGroup();
  if (i < 0) return;
  FGroupDialog->OtherGroups = TmpListOfAtomsGroups.get();
  FGroupDialog->Atoms = MoUnit->LstOfAtoms();
  FGroupDialog->ShowToChange(TmpListOfAtomsGroups->Get(i));
  FGroupDialog->OtherGroups = nullptr;
  // The changed group's pointer is cleared before the old group is freed, so the group dialog
  // holds none to it.
  FGroupDialog->GroupOfAtomsToChange = nullptr;
  if (FGroupDialog->NotDone || !FGroupDialog->GroupOfAtoms) return;
  // The old group is kept until the new one sits at its index and is freed after, so the list
  // keeps its order and length.
  std::unique_ptr<TGroupOfAtoms> old = TmpListOfAtomsGroups->Extract(i);
  TmpListOfAtomsGroups->Insert(i, FGroupDialog->TakeGroup().release());
  old.reset();
  Changed();
  SelectGroup(i);
}

void TfrConfContr::DeleteGroup() {
  if (!Document || !MoUnit || !TmpListOfAtomsGroups) return;
  const int i = SelectedGroup();
  if (i < 0) return;
  if (Dialogs().Ask(this, QMessageBox::Warning, QStringLiteral("Warning"),
                    QStringLiteral("Are you sure you want to delete this group of atoms?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  TmpListOfAtomsGroups->DeleteAndFree(i);
  Changed();
  // The same index, or the new last one, is selected: deleting index 2 of 3 groups selects 1;
  // deleting the only group gives -1, which SelectGroup ignores.
  SelectGroup(std::min(i, TmpListOfAtomsGroups->Count() - 1));
}

void TfrConfContr::MoveUp() {
  if (!MoUnit || !TmpListOfAtomsGroups) return;
  const int i = SelectedGroup();
  // The first row cannot move up.
  if (i <= 0) return;
  TmpListOfAtomsGroups->Exchange(i, i - 1);
  Changed();
  SelectGroup(i - 1);
}

void TfrConfContr::MoveDown() {
  if (!MoUnit || !TmpListOfAtomsGroups) return;
  const int i = SelectedGroup();
  // The last row cannot move down, and with no groups every row is refused.
  if (i < 0 || i >= TmpListOfAtomsGroups->Count() - 1) return;
  TmpListOfAtomsGroups->Exchange(i, i + 1);
  Changed();
  SelectGroup(i + 1);
}

void TfrConfContr::ApplyChanges() {
  if (!Document || !MoUnit || !TmpListOfAtomsGroups) return;
  // Each calculation gets its own copy, and a UHF calculation's other spin half gets one too, so
  // both halves keep the same fragmentation while the working list stays with the dialog.
  MoUnit->SetAtomsGroups(TmpListOfAtomsGroups->GetCopy());
  if (MoUnit->IsUHF && MoUnit->OtherSpinMoUnit) MoUnit->OtherSpinMoUnit->SetAtomsGroups(TmpListOfAtomsGroups->GetCopy());
  Document->FileSaved = false;
  // The document is marked unsaved and the optional callback runs before the repaint.
  if (OnUpdateContributions) OnUpdateContributions(Document);
  RepaintDiagram();
  FApply->setEnabled(false);
}

// Switching discards unapplied edits of the previous working list; a null calculation leaves no
// list, a blank grid and the row commands disabled.
void TfrConfContr::SwitchTo(TMoUnit* unit) {
  MoUnit = unit;
  TListOfAtomsGroups* groups = unit ? unit->AtomsGroups() : nullptr;
  TmpListOfAtomsGroups = groups ? groups->GetCopy()
                                : (unit ? std::make_unique<TListOfAtomsGroups>(unit->LstOfAtoms()) : nullptr);
  FillGrid();
  FApply->setEnabled(false);
  UpdateCommands();
}

void TfrConfContr::ChooseCalculation(int row) {
  // FSelecting ignores the signal of the dialog's own reselection, Loading that of Prepare;
  // choosing the current calculation again does nothing.
  if (FSelecting || Loading || row < 0 || row >= static_cast<int>(FUnits.size())) return;
  TMoUnit* chosen = FUnits[static_cast<size_t>(row)];
  if (chosen == MoUnit) return;
  auto reselect = [this](int r) {
    FSelecting = true;
    FList->setCurrentRow(r);
    FSelecting = false;
  };
  if (FList->currentRow() != row) reselect(row);
  // An enabled Apply means unapplied edits: Yes applies them, No drops them, and Cancel puts the
  // list back on the previous calculation and keeps its edits; if that calculation is not listed,
  // the list is left with no row.
  if (FApply->isEnabled() && MoUnit) {
    const QString text = QStringLiteral("Save changes in fragmentation of \"%1\" diagram?").arg(QString::fromStdString(MoUnit->Name()));
    const auto answer = Dialogs().Ask(this, QMessageBox::Question, QStringLiteral("Zentoralis"), text,
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) {
      const auto it = std::find(FUnits.begin(), FUnits.end(), MoUnit);
      reselect(it == FUnits.end() ? -1 : static_cast<int>(it - FUnits.begin()));
      return;
    }
    if (answer == QMessageBox::Yes) ApplyChanges();
  }
  SwitchTo(chosen);
}

void TfrConfContr::done(int result) {
  // On any close the working list is dropped, so unapplied edits are lost while applied ones stay;
  // MOApp is restored and the diagram repainted.
  TmpListOfAtomsGroups.reset();
  if (Document) {
    Document->MOApp = SavMOApp;
    RepaintDiagram();
  }
  Document = nullptr;
  MoUnit = nullptr;
  FUnits.clear();
  QDialog::done(result);
}

}  // namespace zt
