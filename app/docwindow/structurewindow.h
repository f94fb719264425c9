// The tool window "Structure": the calculations of the active document as a tree (see
// TStructureModel), where the user shows and hides calculations by their check boxes, renames,
// reorders and deletes calculations and custom orbital sets, opens the calculation summary,
// exports the basis or a simple input file for another program, and makes spin natural orbitals.
//
// The main window refreshes it through UpdateFromDocument (its UpdateStructure, only while the
// window is visible).  The tree is rebuilt when the document changed or the structure did;
// otherwise only the selection follows the active calculation.  Hiding the window empties it (a
// hidden window is not refreshed, so it must not keep calculations that may go away); showing it
// through "Structure" rebuilds it.
//
// Commands that change the document's structure end in the main window's refresh: through
// OnUpdateToolWinds when set, else the document's host, else the window refreshes itself.
//
// The rename dialog "Rename" (TfrStructureNewName) is used here and by the spectrum window.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/analysis/structureexports.h"
#include "app/toolwnd/toolwindow.h"

class QAction;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeView;

namespace zt {

class TDocument;
class TMoUnit;
class TStructureModel;
class TfrProperties;

// "Rename": the current name (read only) and the new one.
class TfrStructureNewName : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kEmptyNameText = "Please specify some name";

  explicit TfrStructureNewName(QWidget* parent = nullptr);

  // Both edits get `text`, the caption becomes "Rename " + caption; shown modally, centred on the
  // main window; the modal result (QDialog::Accepted or Rejected).  The new name is NewName().
  int ShowForEdit(const QString& text, const QString& caption);
  QString NewName() const;

  QLineEdit* CurrentNameEdit() const { return FCurrent; }
  QLineEdit* NewNameEdit() const { return FNew; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* CancelButton() const { return FCancel; }

  // OK with an empty name asks "Please specify some name": OK there goes back to the edit,
  // Cancel closes the dialog with Rejected.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* FCurrent = nullptr;
  QLineEdit* FNew = nullptr;
  QPushButton* FOk = nullptr;
  QPushButton* FCancel = nullptr;
};

// Writes `bytes` to `path` through the program's one file writer, which replaces the target only
// when all was written: a failure leaves no file, or the old one unchanged.  On failure shows the
// error box naming the file and the system's reason (parent: the box's owner); answers false.
bool WriteExportFile(QWidget* parent, const QString& path, const std::string& bytes);

// The loads of the "Load" drop-down (see structureloads.h).
enum class TStructureLoad { GaussianNaturalOrbitals, CfourEomSpectrum, NboFile };

class TfrStructure : public TfrTToolWnd {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 140;
  static constexpr int kWidth = 248;
  static constexpr int kHeight = 330;

  // `mainFrame`: the main window; when given the window places itself against its right edge.
  explicit TfrStructure(QWidget* mainFrame = nullptr, QWidget* parent = nullptr);
  ~TfrStructure() override;

  // The main window's UpdateStructure.
  void UpdateFromDocument(TDocument* document, bool structureChanged);
  TDocument* Document() const { return FDocument; }
  // Left = main window's left + its width - own width - 30.
  void PlaceAtMainWindow(QWidget* mainWindow);

  // The calculation the commands work on (see TStructureModel::SelectedMoUnit of the focused
  // row); nullptr without a focused row.
  TMoUnit* GetSelectedMoUnit() const;
  // The level of the focused row; -1 without one.
  int FocusedLevel() const;

  // ---- commands (the toolbar's actions run these)
  void InfoExecute();
  void RenameExecute();
  void DownExecute();
  void UpExecute();
  void DeleteExecute();
  void ExportExecute(TStructureExport kind);
  void SpinNaturalOrbitalsExecute();
  // Asks for the file in an open dialog and loads it into the selected calculation; a file of
  // another program or molecule is refused with a message and changes nothing.
  void LoadExecute(TStructureLoad kind);
  // Enables the commands for the focused row (after every change of selection or contents).
  void UpdateActions();

  // ---- what the window needs of the rest of the program (all optional)
  // The summary opened by "Info" (not owned); OnInfo, when set, replaces it.
  void SetSummaryWindow(TfrProperties* summary) { FSummary = summary; }
  std::function<void(TDocument*, TMoUnit*)> OnInfo;
  // The rename dialog (not owned); without one the window makes its own.
  void SetRenameDialog(TfrStructureNewName* dialog) { FRenameDialog = dialog; }
  TfrStructureNewName* RenameDialog();
  // The main window's UpdateToolWinds.
  std::function<void(TDocument*, bool)> OnUpdateToolWinds;
  // Shows the spectrum window on the document (after a spectrum was loaded into it).
  std::function<void(TDocument*)> OnShowSpectrum;

  // ---- parts (tests)
  QTreeView* Tree() const { return FTree; }
  TStructureModel* Model() const { return FModel; }
  QToolBar* ToolBar() const { return FToolBar; }
  QToolButton* ExportButton() const { return FBas; }
  QToolButton* LoadButton() const { return FLoad; }
  // "Info", "Rename", "Down", "Up", "Delete", the five export captions, "a-b", the three load
  // captions.
  QAction* Action(const QString& text) const;
  const std::vector<QAction*>& Actions() const { return FActions; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QAction* AddAction(const QString& text, const QString& hint, const std::function<void()>& run);
  void SelectAndFocus(const QModelIndex& index);
  void SelectActiveMoUnit();
  // The main window's refresh after a change of structure.
  void UpdateToolWinds(bool structureChanged);
  // After the document applied its options: the tree shows the new order and names.
  void AfterApplyOptions();
  void Guarded(const std::function<void()>& run);

  TDocument* FDocument = nullptr;
  TStructureModel* FModel = nullptr;
  QTreeView* FTree = nullptr;
  QToolBar* FToolBar = nullptr;
  QToolButton* FBas = nullptr;
  QToolButton* FLoad = nullptr;
  std::vector<QAction*> FActions;
  TfrProperties* FSummary = nullptr;
  TfrStructureNewName* FRenameDialog = nullptr;
  TfrStructureNewName* FOwnRenameDialog = nullptr;
};

}  // namespace zt
