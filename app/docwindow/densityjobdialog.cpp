/*
 * Edits the title and ordered terms of one density job. Open lists the document's calculations
 * that have a basis, then either takes an existing job or makes a new one owned by the dialog with
 * one starting term. Choosing a term in the list fills the property controls through ShowTerm.
 * Each control's handler writes all the controls back into that term through WriteBack, which then
 * redraws the list. loading_ is raised while code fills controls, so the resulting signals write
 * nothing back; done drops the calculation list and document pointer when the modal session ends.
 */
#include "app/docwindow/densityjobdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/analysis/densitywindow_rules.h"
#include "density3d/densjob.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// A null term counts as not orbital, so the square check box is hidden for it.
bool IsOrbitalKind(const TDensObj* term) {
  return term && (term->KindOfDens == TDensObj::kMolecularOrbitals || term->KindOfDens == TDensObj::kCustomOrbital);
}
}  // namespace

TfrToolDensityAddObj::TfrToolDensityAddObj(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Add/Edit density job"));
  setObjectName(QStringLiteral("TfrToolDensityAddObj"));
  auto* top = new QVBoxLayout(this);

  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(new QLabel(QStringLiteral("Title:"), this));
  eTitle = new QLineEdit(this);
  titleRow->addWidget(eTitle, 1);
  top->addLayout(titleRow);

  auto* items = new QGroupBox(QStringLiteral("Items:"), this);
  auto* itemsLayout = new QVBoxLayout(items);
  auto* bar = new QToolBar(items);
  actAddTerm = bar->addAction(QStringLiteral("Add term"));
  actDelTerm = bar->addAction(QStringLiteral("Remove term"));
  actMoveDown = bar->addAction(QStringLiteral("Move down"));
  actMoveDown->setToolTip(QStringLiteral("Move down"));
  actMoveUp = bar->addAction(QStringLiteral("Move up"));
  actMoveUp->setToolTip(QStringLiteral("Move up"));
  itemsLayout->addWidget(bar);
  lbDensObjs = new QListWidget(items);
  itemsLayout->addWidget(lbDensObjs);
  top->addWidget(items, 1);

  gbItemProperties = new QGroupBox(QStringLiteral("Item properties:"), this);
  auto* form = new QFormLayout(gbItemProperties);
  seFactor = new QDoubleSpinBox(gbItemProperties);
  // The spin box itself keeps a typed factor within ±kMaxTermFactor; WriteBack and SetFactor still
  // pass it through ClampTermFactor.
  seFactor->setRange(-kMaxTermFactor, kMaxTermFactor);
  seFactor->setDecimals(4);
  seFactor->setKeyboardTracking(false);
  form->addRow(QStringLiteral("Factor:"), seFactor);
  lbListOfMoUnits = new QComboBox(gbItemProperties);
  form->addRow(QStringLiteral("Select calculation:"), lbListOfMoUnits);
  cbOrbitals = new QComboBox(gbItemProperties);
  form->addRow(QStringLiteral("Select Dens/Orb:"), cbOrbitals);
  lOrbs = new QLabel(QStringLiteral("Orbital:"), gbItemProperties);
  cbOrb = new QComboBox(gbItemProperties);
  form->addRow(lOrbs, cbOrb);
  cbSqrMOs = new QCheckBox(QStringLiteral("Square orbital"), gbItemProperties);
  cbSqrMOs->setToolTip(QStringLiteral("MOs will be squared"));
  form->addRow(cbSqrMOs);
  top->addWidget(gbItemProperties);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  top->addWidget(buttons);

  connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
  connect(close, &QPushButton::clicked, this, [this] { reject(); });
  connect(eTitle, &QLineEdit::textEdited, this, [this](const QString& t) { SetTitle(t); });
  // The clicked item is turned into its row so SelectTerm can look the term up by index in the
  // job.
  connect(lbDensObjs, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { SelectTerm(lbDensObjs->row(item)); });
  connect(actAddTerm, &QAction::triggered, this, [this] { AddTerm(); });
  connect(actDelTerm, &QAction::triggered, this, [this] { RemoveTerm(); });
  connect(actMoveDown, &QAction::triggered, this, [this] { MoveTerm(1); });
  connect(actMoveUp, &QAction::triggered, this, [this] { MoveTerm(-1); });
  // QComboBox::activated fires only on a user choice, not on setCurrentIndex, so the programmatic
  // selections in SetMoUnit and ShowTerm do not re-enter these handlers.
  connect(lbListOfMoUnits, qOverload<int>(&QComboBox::activated), this, [this](int r) { ChooseCalculation(r); });
  connect(cbOrbitals, qOverload<int>(&QComboBox::activated), this, [this](int r) { ChooseDensity(r); });
  connect(cbOrb, qOverload<int>(&QComboBox::activated), this, [this](int r) { ChooseOrbital(r); });
  // The factor is taken when the field is left (or Enter is pressed), already within its range.
  connect(seFactor, &QDoubleSpinBox::editingFinished, this, [this] { SetFactor(seFactor->value()); });
  connect(cbSqrMOs, &QCheckBox::clicked, this, [this](bool on) { SetSquare(on); });
  // With no term yet, every property control starts disabled.
  ShowTerm(nullptr);
}

TfrToolDensityAddObj::~TfrToolDensityAddObj() = default;

// Job, term and any job from an earlier session are dropped first, so a failed Open leaves nothing
// selected.
bool TfrToolDensityAddObj::Open(TDocument* document, TDensJob* job) {
  ownedJob_.reset();
  job_ = nullptr;
  term_ = nullptr;
  document_ = document;
  // Both the orbital store and the job list are needed; without either Open returns false and Show
  // gives Rejected without showing anything.
  if (!document || !document->WorkMo || !document->DensJobs) return false;
  // The dialog owns this filtered list for the session; its rows are the rows of the calculation
  // box.
  units_ = document->WorkMo->ListOfMoUnit()->GetNotDeletedListWithBasis();
  loading_ = true;
  lbListOfMoUnits->clear();
  for (int i = 0; i < units_->Count(); ++i) lbListOfMoUnits->addItem(Q(units_->Get(i)->Name()));
  // loading_ must be down again before SetMoUnit, which returns at once while it is set.
  loading_ = false;
  TMoUnit* active = document->ActiveMoUnit();
  // The document's active calculation is preselected only if it is in the list; otherwise the
  // first listed one, or none when the list is empty.
  if (!active || units_->IndexOf(active) < 0) active = units_->Count() > 0 ? units_->Get(0) : nullptr;
  moUnit_ = nullptr;
  SetMoUnit(active);
  if (job) {
    job_ = job;
    // An existing job opens on its first term, or on no term when it has none.
    term_ = job->DensObjs()->Count() > 0 ? job->DensObjs()->Get(0) : nullptr;
    eTitle->setText(Q(job->Title));
    RenderTerms();
    ShowTerm(term_);
  } else {
    // The new job belongs to ownedJob_ until Ok hands it to the document; its title is derived
    // from how many jobs the document already has.
    ownedJob_ = std::make_unique<TDensJob>(document->WorkMo.get());
    ownedJob_->Title = NewJobTitle(document->DensJobs->Count());
    job_ = ownedJob_.get();
    eTitle->setText(Q(job_->Title));
    // AddTerm gives the new job its first term and makes it current.
    AddTerm();
  }
  UpdateActions();
  return true;
}

int TfrToolDensityAddObj::Show(TDocument* document, TDensJob* job) {
  if (!Open(document, job)) return QDialog::Rejected;
  return exec();
}

void TfrToolDensityAddObj::Ok() {
  // A new job is added only when the document's list does not already hold it; the list then owns
  // it.
  if (document_ && job_ && ownedJob_ && document_->DensJobs->IndexOf(job_) < 0)
    document_->DensJobs->Add(ownedJob_.release());
  // ownedJob_ ends empty on every path, so done never frees a job handed over and IsNewJob reads
  // false after OK.
  ownedJob_.release();
  job_ = nullptr;
  term_ = nullptr;
  accept();
}

void TfrToolDensityAddObj::done(int result) {
  // "Close": a new job is freed; an edited one keeps its changes.
  if (result != QDialog::Accepted) ownedJob_.reset();
  // Cleared before QDialog::done so nothing reached from the closing signals touches a term of a
  // freed job.
  job_ = nullptr;
  term_ = nullptr;
  QDialog::done(result);
  // The document may be closed once the dialog is: nothing of its calculations is kept.
  document_ = nullptr;
  units_.reset();
  // SetMoUnit(nullptr) empties the density choices and hides the orbital picker, so no rows of the
  // closed document's calculations stay in the controls.
  SetMoUnit(nullptr);
  loading_ = true;
  lbListOfMoUnits->clear();
  loading_ = false;
}

// Does nothing while loading_ is set. Otherwise it refills the density choices for the unit and
// selects the first one, hides the orbital picker, and points the calculation box at the unit (-1
// when null or not listed). loading_ is restored to its earlier value rather than cleared, so a
// call nested inside another fill keeps the outer guard.
void TfrToolDensityAddObj::SetMoUnit(TMoUnit* unit) {
  if (loading_) return;
  moUnit_ = unit;
  const bool was = loading_;
  loading_ = true;
  cbOrbitals->clear();
  if (unit)
    for (const std::string& line : DensityChoices(*unit)) cbOrbitals->addItem(Q(line));
  if (cbOrbitals->count() > 0) cbOrbitals->setCurrentIndex(0);
  cbOrb->setVisible(false);
  lOrbs->setVisible(false);
  if (units_) lbListOfMoUnits->setCurrentIndex(unit ? units_->IndexOf(unit) : -1);
  loading_ = was;
}

// A density row that maps to an orbital set shows the picker filled from that set with its first
// orbital chosen; any other row hides the picker and its label.
void TfrToolDensityAddObj::ShowOrbitalSetOfRow(int row) {
  TCustomOrbitalsSet* set = moUnit_ ? GetChoiceOrbitalsSet(*moUnit_, row) : nullptr;
  const bool was = loading_;
  loading_ = true;
  cbOrb->clear();
  if (set) {
    for (const std::string& line : set->GetAsStringList()) cbOrb->addItem(Q(line));
    cbOrb->setCurrentIndex(cbOrb->count() > 0 ? 0 : -1);
  }
  cbOrb->setVisible(set != nullptr);
  lOrbs->setVisible(set != nullptr);
  loading_ = was;
}

// Enables the property controls only when there is a term; with null they keep their old contents,
// greyed. Otherwise the controls are filled from the term: calculation, square flag, factor, and
// the density and orbital rows from ChoiceRowsOfTerm. A row beyond the filled list selects nothing
// (-1).
void TfrToolDensityAddObj::ShowTerm(TDensObj* term) {
  const bool on = term != nullptr;
  for (QWidget* w : {static_cast<QWidget*>(seFactor), static_cast<QWidget*>(lbListOfMoUnits),
                     static_cast<QWidget*>(cbOrbitals), static_cast<QWidget*>(cbOrb), static_cast<QWidget*>(lOrbs),
                     static_cast<QWidget*>(gbItemProperties)})
    w->setEnabled(on);
  if (!term) return;
  // Called before loading_ is raised, because SetMoUnit ignores calls made while it is set.
  SetMoUnit(term->ParentMoUnit);
  loading_ = true;
  cbSqrMOs->setChecked(term->SquareOrbs);
  seFactor->setValue(term->Factor);
  const TChoiceRows rows = ChoiceRowsOfTerm(*term);
  cbOrbitals->setCurrentIndex(rows.Choice < cbOrbitals->count() ? rows.Choice : -1);
  // A non-negative orbital row means the term's choice needs the orbital picker, which is filled
  // before its row is selected.
  if (rows.Orbital >= 0) {
    ShowOrbitalSetOfRow(rows.Choice);
    cbOrb->setCurrentIndex(rows.Orbital < cbOrb->count() ? rows.Orbital : -1);
  }
  cbSqrMOs->setVisible(IsOrbitalKind(term));
  loading_ = false;
}

// Rebuilds the current term from all controls at once: calculation row, density row, orbital row,
// clamped factor and square flag. Skipped while controls are being filled or when no term is
// selected.
void TfrToolDensityAddObj::WriteBack() {
  if (loading_ || !term_) return;
  const int unitRow = lbListOfMoUnits->currentIndex();
  // A calculation row outside the list keeps the unit already chosen.
  if (units_ && unitRow >= 0 && unitRow < units_->Count()) moUnit_ = units_->Get(unitRow);
  // isVisibleTo(this) judges the picker against the dialog rather than the screen, so it also
  // works when Open is used without showing the dialog; a hidden picker passes orbital row 0.
  if (moUnit_)
    DensObjFromChoice(*moUnit_, cbOrbitals->currentIndex(), cbOrb->isVisibleTo(this) ? cbOrb->currentIndex() : 0, *term_,
                      ClampTermFactor(seFactor->value()), cbSqrMOs->isChecked());
  // The square box follows the kind the term has after the write, e.g. it disappears when an
  // orbital term becomes a total density.
  cbSqrMOs->setVisible(IsOrbitalKind(term_));
  RenderTerms();
}

// Each term's text comes from AsString; the row holding term_ is selected, or none (-1) when term_
// is not in the job.
void TfrToolDensityAddObj::RenderTerms() {
  const bool was = loading_;
  loading_ = true;
  lbDensObjs->clear();
  int current = -1;
  if (job_) {
    TDensObjs* terms = job_->DensObjs();
    for (int i = 0; i < terms->Count(); ++i) {
      lbDensObjs->addItem(Q(terms->Get(i)->AsString()));
      if (terms->Get(i) == term_) current = i;
    }
  }
  lbDensObjs->setCurrentRow(current);
  loading_ = was;
  UpdateActions();
}

// Example with 3 terms and row 2 selected: Remove on, Move down off (2 < 2 is false), Move up on.
// Remove is on whenever any term exists, even with no row selected.
void TfrToolDensityAddObj::UpdateActions() {
  const int n = lbDensObjs->count();
  const int sel = lbDensObjs->currentRow();
  actDelTerm->setEnabled(n > 0);
  actMoveDown->setEnabled(sel >= 0 && sel < n - 1);
  actMoveUp->setEnabled(sel > 0);
}

// Each new term starts as total density with factor 1, squaring on and the first calculation. The
// calculation box is reset to that calculation first so the form matches the term ShowTerm then
// fills in.
void TfrToolDensityAddObj::AddTerm() {
  if (!job_) return;
  TMoUnit* first = units_ && units_->Count() > 0 ? units_->Get(0) : nullptr;
  SetMoUnit(first);
  auto term = std::make_unique<TDensObj>(job_->WorkMo);
  term->KindOfDens = TDensObj::kTotalDensity;
  term->Factor = 1.0;
  term->SquareOrbs = true;
  term->ParentMoUnit = first;
  term_ = job_->AddTerm(std::move(term));
  RenderTerms();
  ShowTerm(term_);
  // Focus is moved only when the dialog is shown, so Open without the modal loop does not steal
  // it.
  if (isVisible()) seFactor->setFocus();
}

// Removes the current term, else the selected row, else row 0 when neither resolves.
// SelectionAfterRemove decides which remaining row becomes current, with a negative result leaving
// none.
void TfrToolDensityAddObj::RemoveTerm() {
  if (!job_ || job_->DensObjs()->Count() == 0) return;
  TDensObjs* terms = job_->DensObjs();
  int index = term_ ? terms->IndexOf(term_) : lbDensObjs->currentRow();
  if (index < 0) index = 0;
  // DeleteAndFree frees the term that term_ may point at, so term_ is reassigned before any
  // further use.
  terms->DeleteAndFree(index);
  const int next = SelectionAfterRemove(index, terms->Count());
  term_ = next >= 0 ? terms->Get(next) : nullptr;
  RenderTerms();
  ShowTerm(term_);
}

// Swaps the current term with the one delta places away; a move past either end does nothing, e.g.
// moving up the first term gives i = 0, j = -1. term_ still points at the moved term, so
// RenderTerms reselects it at its new row.
void TfrToolDensityAddObj::MoveTerm(int delta) {
  if (!job_ || !term_) return;
  TDensObjs* terms = job_->DensObjs();
  const int i = terms->IndexOf(term_);
  const int j = i + delta;
  if (i < 0 || j < 0 || j >= terms->Count()) return;
  terms->Exchange(i, j);
  RenderTerms();
}

void TfrToolDensityAddObj::SelectTerm(int row) {
  // Rows outside the job's terms are ignored.
  if (!job_ || row < 0 || row >= job_->DensObjs()->Count()) return;
  term_ = job_->DensObjs()->Get(row);
  RenderTerms();
  ShowTerm(term_);
}

void TfrToolDensityAddObj::ChooseCalculation(int row) {
  if (!units_ || row < 0 || row >= units_->Count()) return;
  lbListOfMoUnits->setCurrentIndex(row);
  // SetMoUnit refills the density choices and selects the first one, so the write-back gives the
  // term the first density of the newly chosen calculation.
  SetMoUnit(units_->Get(row));
  WriteBack();
}

void TfrToolDensityAddObj::ChooseDensity(int row) {
  if (row < 0 || row >= cbOrbitals->count()) return;
  cbOrbitals->setCurrentIndex(row);
  // The orbital picker is shown or hidden for the new row first, because WriteBack reads its row
  // only while it is visible.
  ShowOrbitalSetOfRow(row);
  WriteBack();
}

void TfrToolDensityAddObj::ChooseOrbital(int row) {
  if (row < 0 || row >= cbOrb->count()) return;
  cbOrb->setCurrentIndex(row);
  WriteBack();
}

void TfrToolDensityAddObj::SetFactor(double value) {
  const bool was = loading_;
  loading_ = true;
  // The clamped value is put back into the field under loading_ before the term is written.
  seFactor->setValue(ClampTermFactor(value));
  loading_ = was;
  WriteBack();
}

void TfrToolDensityAddObj::SetSquare(bool value) {
  const bool was = loading_;
  loading_ = true;
  cbSqrMOs->setChecked(value);
  loading_ = was;
  WriteBack();
}

void TfrToolDensityAddObj::SetTitle(const QString& title) {
  // The text is set only when it differs, so the field being typed into keeps its cursor.
  if (eTitle->text() != title) eTitle->setText(title);
  // The title goes straight into the job, so an existing job keeps a new title even after Close.
  if (job_) job_->Title = title.toStdString();
}

}  // namespace zt
