/*
 * Shows the document's calculations as a tree backed by TStructureModel, with a toolbar whose
 * actions run the commands that rename, reorder, delete, export, load into the selected
 * calculation and make spin natural orbitals. FDocument is the state everything shares:
 * UpdateFromDocument sets it and rebuilds the model when needed, hideEvent drops it, and every
 * command finds its calculation through it and the tree's current row. Each command runs inside
 * Guarded, which reports exceptions and then re-enables the actions. Commands that change
 * structure end in ApplyOptions with AfterApplyOptions, or in UpdateToolWinds, so the tree catches
 * up. The file also holds the reusable rename dialog and the export writer that replaces files
 * whole.
 */
#include "app/docwindow/structurewindow.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

#include "app/bridge/dialogservice.h"
#include "app/docwindow/smallwindows.h"
#include "core/atomicfile.h"
#include "app/docwindow/structureloads.h"
#include "app/docwindow/structuremodel.h"
#include "app/toolwnd/toolbarmenus.h"
#include "basis/basis.h"
#include "document/document.h"
#include "import/writers.h"
#include "orbitals/calculation.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {

// Caption helpers: Quoted wraps a name in double quotes, so a calculation named ab gives "ab" in
// the dialog captions below.
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Quoted(const std::string& s) { return QStringLiteral("\"") + Q(s) + QStringLiteral("\""); }

}  // namespace

// ---- the rename dialog ------------------------------------------------------------------------

TfrStructureNewName::TfrStructureNewName(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Rename"));
  setModal(true);
  auto* form = new QFormLayout;
  // The current name is read-only and takes no focus, so Tab moves only between the new name and
  // the buttons; the grey background marks it as not editable.
  FCurrent = new QLineEdit(this);
  FCurrent->setReadOnly(true);
  FCurrent->setFocusPolicy(Qt::NoFocus);
  FCurrent->setStyleSheet(QStringLiteral("QLineEdit { background: #C0C0C0; }"));
  FNew = new QLineEdit(this);
  form->addRow(QStringLiteral("Current name:"), FCurrent);
  form->addRow(QStringLiteral("New name:"), FNew);
  FOk = new QPushButton(QStringLiteral("OK"), this);
  FCancel = new QPushButton(QStringLiteral("Cancel"), this);
  // Enter anywhere presses OK; Esc presses Cancel (QDialog's reject).
  FOk->setDefault(true);
  // Without this, Enter pressed while Cancel has focus would go to Cancel instead of OK.
  FCancel->setAutoDefault(false);
  connect(FOk, &QPushButton::clicked, this, &TfrStructureNewName::accept);
  connect(FCancel, &QPushButton::clicked, this, &TfrStructureNewName::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FOk);
  buttons->addWidget(FCancel);
  auto* box = new QVBoxLayout(this);
  box->addLayout(form);
  box->addLayout(buttons);
  setMinimumWidth(345);
  // Starting size is 345 by 130; the minimum width keeps both name edits readable.
  resize(345, 130);
}

// The text as typed: it may equal the current name, and accept refuses only a fully empty string,
// so a name of spaces passes.
QString TfrStructureNewName::NewName() const { return FNew->text(); }

int TfrStructureNewName::ShowForEdit(const QString& text, const QString& caption) {
  FCurrent->setText(text);
  // Both edits start with the same text, so OK without typing keeps the old name.
  FNew->setText(text);
  setWindowTitle(QStringLiteral("Rename ") + caption);
  // Centred on the main frame: a frame at left 100 and 1000 wide with the 345-wide dialog gives x
  // = 100 + (1000 - 345) / 2 = 427. Without a main frame Qt's own placement is used.
  if (QWidget* main = TfrTToolWnd::MainFrame()) {
    const QRect m = main->frameGeometry();
    move(m.left() + (m.width() - width()) / 2, m.top() + (m.height() - height()) / 2);
  }
  // Blocks until the dialog closes and returns QDialog::Accepted or QDialog::Rejected, which the
  // callers compare against.
  return exec();
}

void TfrStructureNewName::accept() {
  // isEmpty checks only for zero length; no trimming happens here.
  if (FNew->text().isEmpty()) {
    const auto answer = Dialogs().Ask(this, QMessageBox::Critical, QStringLiteral("Error"),
                                      QString::fromLatin1(kEmptyNameText), QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) {
      QDialog::reject();
      return;
    }
    FNew->setFocus();
    return;
  }
  QDialog::accept();
}

// The focus and selection are set after the base show, on every show, because RenameDialog reuses
// one dialog. With the whole name selected, typing replaces it at once.
void TfrStructureNewName::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FNew->setFocus();
  FNew->selectAll();
}

// ---- writing an export ------------------------------------------------------------------------

bool WriteExportFile(QWidget* parent, const QString& path, const std::string& bytes) {
  // Never into the target directly: a failure leaves the old file as it was.
  try {
    // Only EFileWriteFailed is caught here. Any other exception goes on to the caller, which
    // inside ExportExecute is Guarded's error box.
    AtomicWriteFile(path.toStdString(), bytes);
    return true;
  } catch (const EFileWriteFailed& e) {
    Dialogs().Error(parent, QStringLiteral("Error"),
                    QStringLiteral("Cannot write file \"") + path + QStringLiteral("\": ") + QString::fromStdString(e.Reason()));
    return false;
  }
}

// ---- the window -------------------------------------------------------------------------------

TfrStructure::TfrStructure(QWidget* mainFrame, QWidget* parent) : TfrTToolWnd(mainFrame, parent) {
  setCaption(QStringLiteral("Structure"));
  // The help number 140 is kept as a widget property.
  setProperty("helpContext", kHelpContext);

  auto* box = new QVBoxLayout(ClientArea());
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  // The model is parented to the window, so Qt deletes it with the window.
  FModel = new TStructureModel(this);
  FTree = new QTreeView(ClientArea());
  FTree->setModel(FModel);
  FTree->setHeaderHidden(true);
  FTree->setIndentation(10);
  FTree->setToolTip(QStringLiteral("Document structure"));
  // Every command acts on the single current row, so only one row can be selected.
  FTree->setSelectionMode(QAbstractItemView::SingleSelection);
  FTree->setUniformRowHeights(true);
  // Names change only through the Rename dialog, never by editing in place.
  FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  box->addWidget(FTree, 1);

  FToolBar = new QToolBar(ClientArea());
  FToolBar->setIconSize(QSize(16, 16));
  // Pictures where the style has a fitting one, text for the rest: the row fits the window.
  FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  FToolBar->setStyleSheet(QStringLiteral("QToolButton { padding: 1px; }"));
  box->addWidget(FToolBar);

  QStyle* st = style();
  // Every action is later looked up by its text through Action(), so each text here works as a key
  // that UpdateActions relies on.
  AddAction(QStringLiteral("Info"), QStringLiteral("Get calculation info"), [this] { InfoExecute(); })
      ->setIcon(st->standardIcon(QStyle::SP_MessageBoxInformation));
  QAction* rename = AddAction(QStringLiteral("Rename"), QStringLiteral("Rename"), [this] { RenameExecute(); });
  rename->setShortcut(QKeySequence(Qt::Key_F2));
  // The F2 shortcut fires only while focus is inside this window. Adding the action to the window
  // itself makes the shortcut live there, not only on the toolbar.
  rename->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(rename);
  AddAction(QStringLiteral("Down"), QStringLiteral("Move down"), [this] { DownExecute(); })
      ->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
  AddAction(QStringLiteral("Up"), QStringLiteral("Move up"), [this] { UpExecute(); })
      ->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
  AddAction(QStringLiteral("Delete"), QStringLiteral("Delete"), [this] { DeleteExecute(); })
      ->setIcon(st->standardIcon(QStyle::SP_TrashIcon));

  // The drop-downs are actions with menus, not widgets: a narrow window lists them, with their
  // commands, in the bar's overflow menu.
  auto* menu = new QMenu(QStringLiteral("Bas"), this);
  menu->menuAction()->setToolTip(QStringLiteral("Export basis"));
  // One menu entry for each TStructureExport value from 0 to kStructureExportCount - 1. The kind
  // is captured by value, so each entry keeps its own.
  for (int k = 0; k < kStructureExportCount; ++k) {
    const auto kind = static_cast<TStructureExport>(k);
    QAction* a = menu->addAction(QString::fromLatin1(StructureExportCaption(kind)));
    connect(a, &QAction::triggered, this, [this, kind] { ExportExecute(kind); });
    // Stored in FActions so that Action() and UpdateActions find the entries by caption.
    FActions.push_back(a);
  }
  FBas = AddMenuButton(*FToolBar, *menu);
  AddAction(QStringLiteral("a-b"), QStringLiteral("Generate spin natural orbitals"),
            [this] { SpinNaturalOrbitalsExecute(); });

  // Data read from another file into the selected calculation.
  auto* loads = new QMenu(QStringLiteral("Load"), this);
  loads->menuAction()->setToolTip(QStringLiteral("Load into the calculation"));
  const std::pair<const char*, TStructureLoad> loadCommands[] = {
      {kLoadNaturalOrbitalsCaption, TStructureLoad::GaussianNaturalOrbitals},
      {kLoadCfourEomCaption, TStructureLoad::CfourEomSpectrum},
      {kLoadNboCaption, TStructureLoad::NboFile}};
  for (const auto& [caption, kind] : loadCommands) {
    QAction* a = loads->addAction(QString::fromLatin1(caption));
    // The init-capture copies kind out of the structured binding, because C++17 cannot capture a
    // structured binding directly.
    connect(a, &QAction::triggered, this, [this, kind = kind] { LoadExecute(kind); });
    FActions.push_back(a);
  }
  FLoad = AddMenuButton(*FToolBar, *loads);
  KeepPopupsByButton(*FToolBar);

  // Enabling is recomputed when the current row moves and after each model reset (rebuild or
  // clear).
  connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
  connect(FModel, &TStructureModel::VisibilityApplied, this, [this] {
    // Without a main window nobody refreshes the tree after the options were applied.
    if (FDocument && !FDocument->Host && !OnUpdateToolWinds) UpdateActions();
  });

  SetDesignSize(kWidth, kHeight);
  // The explicit main frame wins; otherwise the window falls back to MainFrame(). Without either
  // the window stays where it is.
  if (QWidget* main = mainFrame ? mainFrame : MainFrame()) PlaceAtMainWindow(main);
  // With an empty tree and no document, only "a-b" ends up enabled: there is no row for Info,
  // Rename, Up, Down or Delete, and no unit for the exports and loads.
  UpdateActions();
}

// The tree, toolbar, model, menus and the window's own rename dialog are all Qt children of this
// window and are freed with it.
TfrStructure::~TfrStructure() = default;

// The closure is copied into the connection. The action lives on the toolbar and in FActions for
// lookup by text.
QAction* TfrStructure::AddAction(const QString& text, const QString& hint, const std::function<void()>& run) {
  QAction* a = FToolBar->addAction(text);
  a->setToolTip(hint);
  connect(a, &QAction::triggered, this, [run] { run(); });
  FActions.push_back(a);
  return a;
}

// A linear search that returns the first action with this exact text, or nullptr. UpdateActions
// dereferences the result directly, so every caption it names must have been added in the
// constructor.
QAction* TfrStructure::Action(const QString& text) const {
  for (QAction* a : FActions)
    if (a->text() == text) return a;
  return nullptr;
}

void TfrStructure::PlaceAtMainWindow(QWidget* mainWindow) {
  if (!mainWindow) return;
  const QRect m = mainWindow->geometry();
  // The right edge sits 30 pixels inside the main window's right edge: a main window at left 0 and
  // 1200 wide with this 248-wide window gives x = 1200 - 248 - 30 = 922. The vertical position is
  // kept.
  move(m.left() + m.width() - width() - 30, y());
}

TfrStructureNewName* TfrStructure::RenameDialog() {
  // An injected dialog (not owned) takes precedence. Otherwise one dialog is created on first use,
  // parented to this window, and reused after that.
  if (FRenameDialog) return FRenameDialog;
  if (!FOwnRenameDialog) FOwnRenameDialog = new TfrStructureNewName(this);
  return FOwnRenameDialog;
}

void TfrStructure::hideEvent(QHideEvent* event) {
  TfrTToolWnd::hideEvent(event);
  // A hidden window is not refreshed: it lets go of the document, whose calculations may be
  // freed meanwhile.  (The window system's own hiding, when the program is minimised, keeps it.)
  if (!event->spontaneous() && (FDocument || FModel->rowCount() > 0)) {
    FDocument = nullptr;
    FModel->Clear();
  }
}

// ---- refresh ----------------------------------------------------------------------------------

void TfrStructure::UpdateFromDocument(TDocument* document, bool structureChanged) {
  TDocument* previous = FDocument;
  FDocument = document;
  if (!document) {
    // With no document the model is cleared only if something was shown, then the actions are
    // disabled through UpdateActions.
    if (previous || FModel->rowCount() > 0) FModel->Clear();
    UpdateActions();
    return;
  }
  // The tree is rebuilt when the structure changed, when the document is a different one, or when
  // the model holds another document. The last case covers a model that hideEvent cleared while
  // FDocument pointed elsewhere. Each rebuild expands all rows again.
  if (structureChanged || document != previous || FModel->Document() != document) {
    FModel->Rebuild(document);
    FTree->expandAll();
  }
  // Without a rebuild only the selection moves to follow the document's active calculation.
  SelectActiveMoUnit();
  UpdateActions();
}

void TfrStructure::SelectActiveMoUnit() {
  if (!FDocument || FModel->rowCount() == 0) return;
  const std::vector<TMoUnit*>& units = FModel->AvailableMoUnits();
  TMoUnit* active = FDocument->ActiveMoUnit();
  // Row 0 is the fallback when the active calculation is not in the list. With units A, B and C
  // and C active, row becomes 2 and that top-level row is selected.
  int row = 0;
  for (size_t i = 0; i < units.size(); ++i)
    if (units[i] == active) row = static_cast<int>(i);
  SelectAndFocus(FModel->index(row, 0));
}

void TfrStructure::SelectAndFocus(const QModelIndex& index) {
  if (!index.isValid()) return;
  // Nothing is done when the index is already current and selected, so the view does not scroll
  // again.
  if (FTree->currentIndex() == index && FTree->selectionModel()->isSelected(index)) return;
  // ClearAndSelect makes the index both current and the only selection. The commands read
  // currentIndex.
  FTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  FTree->scrollTo(index);
}

TMoUnit* TfrStructure::GetSelectedMoUnit() const {
  // Without a document there is no selected calculation, even if the model still has rows.
  if (!FDocument) return nullptr;
  return FModel->SelectedMoUnit(FTree->currentIndex());
}

int TfrStructure::FocusedLevel() const { return TStructureModel::Level(FTree->currentIndex()); }

void TfrStructure::UpdateActions() {
  const QModelIndex idx = FTree->currentIndex();
  const int level = TStructureModel::Level(idx);
  TMoUnit* unit = GetSelectedMoUnit();
  // Level 0 rows are calculations and level 2 rows are custom orbital sets. Rename, Delete and the
  // moves act on those two levels only, while Info and the loads need only a calculation behind
  // the row.
  const bool info = idx.isValid() && unit;
  const bool renameDelete = info && (level == 0 || level == 2);
  // The moves depend on neighbours at the same level. For the middle of three calculations, row 1
  // has a sibling at row 2 and row > 0, so both moves are enabled; on row 0, Up is disabled.
  const bool down = renameDelete && idx.sibling(idx.row() + 1, 0).isValid();
  const bool up = renameDelete && idx.row() > 0;
  // Exports need a calculation whose basis exists and is not empty, the same test ExportExecute
  // repeats.
  const bool exports = unit && unit->Basis() && !unit->Basis()->IsEmpty();
  Action(QStringLiteral("Info"))->setEnabled(info);
  Action(QStringLiteral("Rename"))->setEnabled(renameDelete);
  Action(QStringLiteral("Delete"))->setEnabled(renameDelete);
  Action(QStringLiteral("Down"))->setEnabled(down);
  Action(QStringLiteral("Up"))->setEnabled(up);
  for (int k = 0; k < kStructureExportCount; ++k)
    Action(QString::fromLatin1(StructureExportCaption(static_cast<TStructureExport>(k))))->setEnabled(exports);
  // The drop-down button's own action is disabled together with its entries.
  FBas->defaultAction()->setEnabled(exports);
  Action(QStringLiteral("a-b"))->setEnabled(true);
  for (const char* caption : {kLoadNaturalOrbitalsCaption, kLoadCfourEomCaption, kLoadNboCaption})
    Action(QString::fromLatin1(caption))->setEnabled(unit != nullptr);
  FLoad->defaultAction()->setEnabled(unit != nullptr);
}

void TfrStructure::UpdateToolWinds(bool structureChanged) {
  // Preference order: the OnUpdateToolWinds callback, then the document's host, then this window
  // refreshing itself with structureChanged, which forces a rebuild.
  if (!FDocument) return;
  if (OnUpdateToolWinds)
    OnUpdateToolWinds(FDocument, structureChanged);
  else if (FDocument->Host)
    FDocument->Host->UpdateToolWinds(*FDocument, structureChanged);
  else
    UpdateFromDocument(FDocument, structureChanged);
}

void TfrStructure::AfterApplyOptions() {
  // ApplyOptions ends in the host's refresh; without a host the tree catches up here.
  if (FDocument && !FDocument->Host) UpdateToolWinds(true);
}

void TfrStructure::Guarded(const std::function<void()>& run) {
  // Only std::exception is caught. UpdateActions runs afterwards in every case, including a normal
  // return and the commands' early returns.
  try {
    run();
  } catch (const std::exception& e) {
    Dialogs().Error(this, QStringLiteral("Error"), QString::fromStdString(e.what()));
  }
  UpdateActions();
}

// ---- commands ---------------------------------------------------------------------------------

void TfrStructure::InfoExecute() {
  TMoUnit* unit = GetSelectedMoUnit();
  if (!unit) return;
  // OnInfo takes precedence over the summary window; with neither set, Info does nothing.
  if (OnInfo)
    OnInfo(FDocument, unit);
  else if (FSummary)
    FSummary->ShowFor(FDocument, unit);
}

void TfrStructure::RenameExecute() {
  Guarded([this] {
    // The command returns quietly when there is no calculation at all.
    if (FModel->AvailableMoUnits().empty()) return;
    const QModelIndex idx = FTree->currentIndex();
    TMoUnit* unit = GetSelectedMoUnit();
    if (!unit) return;
    TDocument* doc = FDocument;
    const int level = TStructureModel::Level(idx);
    if (level == 0) {
      const std::string name = unit->Name();
      TfrStructureNewName* dialog = RenameDialog();
      // A rejected dialog leaves the name unchanged.
      if (dialog->ShowForEdit(Q(name), Quoted(name) + QStringLiteral(" calculation")) != QDialog::Accepted) return;
      unit->SetName(dialog->NewName().toStdString());
      doc->ApplyOptions();
      AfterApplyOptions();
      FModel->TextsChanged();
      // Clearing the current index first makes SelectAndFocus reselect the calculation even when
      // its index did not change, so the selection is applied again after the options and texts
      // were refreshed.
      FTree->selectionModel()->clearCurrentIndex();
      SelectAndFocus(FModel->IndexOfMoUnit(unit));
    } else if (level == 2) {
      // OrbitalSet gives the set behind a level-2 row, or nullptr.
      TCustomOrbitalsSet* set = FModel->OrbitalSet(idx);
      if (!set) return;
      TfrStructureNewName* dialog = RenameDialog();
      if (dialog->ShowForEdit(Q(set->Name), QStringLiteral("Orbitals set ") + Quoted(set->Name)) != QDialog::Accepted)
        return;
      set->Name = dialog->NewName().toStdString();
      UpdateToolWinds(true);
      FModel->TextsChanged();
      // After a set is renamed, the selection goes to its calculation's row, not to the set.
      SelectAndFocus(FModel->IndexOfMoUnit(unit));
    }
  });
}

void TfrStructure::DownExecute() {
  Guarded([this] {
    const QModelIndex idx = FTree->currentIndex();
    TMoUnit* unit = GetSelectedMoUnit();
    if (!unit) return;
    const int level = TStructureModel::Level(idx);
    const int row = idx.row();
    if (level == 0) {
      // A copy of the visible calculation list is taken before the exchange and the options
      // refresh can change the model. Row 1 of three swaps units[1] and units[2] and then selects
      // row 2.
      const std::vector<TMoUnit*> units = FModel->AvailableMoUnits();
      if (row + 1 >= static_cast<int>(units.size())) return;
      TDocument* doc = FDocument;
      doc->ExchangeMoUnits(units[static_cast<size_t>(row)], units[static_cast<size_t>(row) + 1]);
      doc->ApplyOptions();
      AfterApplyOptions();
      SelectAndFocus(FModel->index(row + 1, 0));
    } else if (level == 2) {
      TCustomOrbitalsSets* sets = unit->CustomOrbitalsSets();
      // The sets are swapped inside the calculation's own list, and the selection follows the
      // moved set to row + 1.
      if (!sets || row + 1 >= sets->Count()) return;
      sets->Exchange(row, row + 1);
      UpdateToolWinds(true);
      SelectAndFocus(FModel->IndexOfSet(unit, row + 1));
    }
  });
}

void TfrStructure::UpExecute() {
  Guarded([this] {
    const QModelIndex idx = FTree->currentIndex();
    TMoUnit* unit = GetSelectedMoUnit();
    if (!unit) return;
    const int level = TStructureModel::Level(idx);
    const int row = idx.row();
    // Row 0 has nothing above it at either level.
    if (row <= 0) return;
    if (level == 0) {
      const std::vector<TMoUnit*> units = FModel->AvailableMoUnits();
      if (row >= static_cast<int>(units.size())) return;
      TDocument* doc = FDocument;
      // The mirror of DownExecute: row 2 swaps units[2] with units[1] and then selects row 1.
      doc->ExchangeMoUnits(units[static_cast<size_t>(row)], units[static_cast<size_t>(row) - 1]);
      doc->ApplyOptions();
      AfterApplyOptions();
      SelectAndFocus(FModel->index(row - 1, 0));
    } else if (level == 2) {
      TCustomOrbitalsSets* sets = unit->CustomOrbitalsSets();
      if (!sets || row >= sets->Count()) return;
      sets->Exchange(row, row - 1);
      UpdateToolWinds(true);
      SelectAndFocus(FModel->IndexOfSet(unit, row - 1));
    }
  });
}

void TfrStructure::DeleteExecute() {
  Guarded([this] {
    const QModelIndex idx = FTree->currentIndex();
    TMoUnit* unit = GetSelectedMoUnit();
    if (!unit) return;
    TDocument* doc = FDocument;
    const int level = TStructureModel::Level(idx);
    if (level == 0) {
      // The last visible calculation is not offered for deletion.
      if (doc->WorkMo->ListOfMoUnit()->VisibleCount(unit) == 0 && unit->GetVisible()) return;
      const QString text = QStringLiteral("Are you sure you want to delete ") + Quoted(unit->Name()) +
                           QStringLiteral(" diagram?");
      // Nothing is removed unless the user answers Yes.
      if (Dialogs().Ask(this, QMessageBox::Warning, QStringLiteral("Warning"), text,
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
      // The calculation is removed by its position in the document, and the options are reapplied
      // so the remaining order and visibility are refreshed.
      doc->RemoveMoUnit(doc->IndexOf(unit), true);
      doc->ApplyOptions();
      AfterApplyOptions();
    } else if (level == 2) {
      TCustomOrbitalsSet* set = FModel->OrbitalSet(idx);
      // Natural-orbital sets (natural transition orbitals too) stay.
      if (!set || dynamic_cast<TNaturalOrbitalsSet*>(set)) return;
      const QString text = QStringLiteral("Are you sure you want to delete ") + Quoted(set->Name) +
                           QStringLiteral(" orbital set?");
      if (Dialogs().Ask(this, QMessageBox::Warning, QStringLiteral("Warning"), text,
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
      TCustomOrbitalsSets* sets = unit->CustomOrbitalsSets();
      // Remove gives a negative result when the set is not in the list; then nothing is freed.
      if (!sets || sets->Remove(set) < 0) return;
      // After Remove the window owns the set. The unique_ptr frees it at the end of this block,
      // after the refresh has run.
      std::unique_ptr<TCustomOrbitalsSet> gone(set);
      UpdateToolWinds(true);
    }
  });
}

void TfrStructure::ExportExecute(TStructureExport kind) {
  Guarded([this, kind] {
    TMoUnit* unit = GetSelectedMoUnit();
    // Same test as the export actions' enabling, in case the command is run while the actions are
    // stale.
    if (!unit || !unit->Basis() || unit->Basis()->IsEmpty()) return;
    // Said before a file is named: nothing could be written.
    if (const std::string refusal = StructureExportRefusal(kind, *unit); !refusal.empty()) {
      Dialogs().Error(this, QStringLiteral("Error"), QString::fromStdString(refusal));
      return;
    }
    FileDialogRequest request;
    request.Caption = QString::fromLatin1(StructureExportCaption(kind));
    request.FileName.clear();
    // The file name starts empty, and the save dialog asks before replacing an existing file.
    request.OverwritePrompt = true;
    const FileDialogResult answer = Dialogs().SaveFile(this, request);
    // A cancelled dialog, or one with no file, ends the command with nothing written.
    if (!answer.Accepted || answer.Files.isEmpty()) return;
    const QString path = answer.Files.first();
    // The whole text first: a failure while building it writes nothing.
    std::string bytes;
    try {
      // The writers are locals that live only while the text is built. The Gaussian and NWChem
      // kinds get their matching writer; every other kind gets nullptr.
      const TGaussianWriter gaussian;
      const TNWChemWiter nwchem;
      const TWriter* writer = kind == TStructureExport::Gaussian ? static_cast<const TWriter*>(&gaussian)
                              : kind == TStructureExport::NWChem ? static_cast<const TWriter*>(&nwchem)
                                                                 : nullptr;
      bytes = JoinExportLines(BuildStructureExport(kind, *unit, writer));
    } catch (const std::exception& e) {
      Dialogs().Error(this, QStringLiteral("Error"),
                      QStringLiteral("Cannot write file \"") + path + QStringLiteral("\": ") +
                          QString::fromStdString(e.what()));
      return;
    }
    // The result is not checked, because WriteExportFile has already shown its own error box.
    WriteExportFile(this, path, bytes);
  });
}

void TfrStructure::LoadExecute(TStructureLoad kind) {
  Guarded([this, kind] {
    TMoUnit* unit = GetSelectedMoUnit();
    if (!unit) return;
    // The same caption as the menu entry titles the open dialog.
    const char* caption = kind == TStructureLoad::GaussianNaturalOrbitals ? kLoadNaturalOrbitalsCaption
                          : kind == TStructureLoad::CfourEomSpectrum      ? kLoadCfourEomCaption
                                                                          : kLoadNboCaption;
    FileDialogRequest request;
    request.Caption = QString::fromLatin1(caption);
    request.MustExist = true;
    // NBO files get extension filters for .33 to .39 plus a catch-all. The other loads keep the
    // dialog's default filters.
    if (kind == TStructureLoad::NboFile)
      request.Filters = {QStringLiteral("NBO orbital files (*.33 *.34 *.35 *.36 *.37 *.38 *.39)"),
                         QStringLiteral("Any file (*)")};
    const FileDialogResult answer = Dialogs().OpenFiles(this, request);
    if (!answer.Accepted || answer.Files.isEmpty()) return;
    // Only the first chosen file is loaded.
    const std::string path = answer.Files.first().toStdString();
    TStructureLoadResult result;
    switch (kind) {
      case TStructureLoad::GaussianNaturalOrbitals: result = LoadGaussianNaturalOrbitals(*unit, path); break;
      case TStructureLoad::CfourEomSpectrum: result = LoadCfourEomSpectrum(*unit, path); break;
      case TStructureLoad::NboFile: result = LoadNboFile(*unit, path); break;
    }
    // The refusal message and the Added flag are independent: a message is shown whenever one is
    // given, and the tree is refreshed only when something was added.
    if (!result.Refusal.empty())
      Dialogs().Error(this, QStringLiteral("Error"), QString::fromStdString(result.Refusal));
    if (!result.Added) return;
    UpdateToolWinds(true);
    // The tree does not list spectra: the spectrum window shows what was added.
    if (kind == TStructureLoad::CfourEomSpectrum && OnShowSpectrum && FDocument) OnShowSpectrum(FDocument);
  });
}

void TfrStructure::SpinNaturalOrbitalsExecute() {
  // The selected calculation is passed as it is, nullptr when no row is focused. Any exception
  // thrown reaches Guarded's error box.
  Guarded([this] { GenerateSpinNaturalOrbitals(GetSelectedMoUnit()); });
}

}  // namespace zt
