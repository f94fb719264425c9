// The dialogs that define fragments (atom groups) of a calculation:
//   TfrAddNewGroupOfAtoms          "Add/Change new group": one group (name, atom numbers, colour);
//   TfrToolAddBondBetweenFragments "Add bond between fragments": the two fragments of a bond;
//   TfrConfContr                   "Configure fragmentation": the ordered groups of one
//                                  calculation, edited on a working copy applied on demand.
// Each is created once and reused.  The Show... calls run the dialog modally; the Prepare...
// calls only fill it (the Show... calls start with them), so that a caller or a test may show it
// without waiting.  Typed atom numbers are checked by checkGroupText (app/analysis/fragments.h);
// a finding is shown as an "Error" balloon at the field, which gets the focus.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "orbitals/atomgroups.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace zt {

class ColorButton;
class TDocument;
class TMoUnit;

// Shows an entry dialog's finding: balloon "Error" with the error icon at `field`, for 5000 ms;
// the field gets the focus unless keepFocus.
void ShowFieldError(QWidget* field, const QString& text, bool keepFocus = false);

class TfrAddNewGroupOfAtoms : public QDialog {
  Q_OBJECT

 public:
  explicit TfrAddNewGroupOfAtoms(QWidget* parent = nullptr);
  ~TfrAddNewGroupOfAtoms() override;

  // True unless OK succeeded.
  bool NotDone = true;
  // The accepted group; the caller takes it (TakeGroup).
  std::unique_ptr<TGroupOfAtoms> GroupOfAtoms;
  // The group being changed (not owned; nullptr when adding).
  TGroupOfAtoms* GroupOfAtomsToChange = nullptr;
  // The groups to check against (the caller's; not owned, forgotten when the dialog closes).
  TListOfAtomsGroups* OtherGroups = nullptr;
  // The calculation's atoms; nullptr: those of OtherGroups.
  TAtoms* Atoms = nullptr;

  // Empty fields, a random colour, nothing to change; then modal.  Returns the dialog's result.
  int ShowToAdd();
  // The old group's numbers, name and colour; then modal.
  int ShowToChange(TGroupOfAtoms* oldGroup);
  void PrepareToAdd();
  void PrepareToChange(TGroupOfAtoms* oldGroup);
  std::unique_ptr<TGroupOfAtoms> TakeGroup() { return std::move(GroupOfAtoms); }

  // OK: checks the fields and accepts, or shows the finding and stays open.
  void OkClicked();

  QLineEdit* eName() const { return FName; }
  QLineEdit* eNumbers() const { return FNumbers; }
  ColorButton* ColorBtn() const { return FColor; }
  QPushButton* OKBtn() const { return FOk; }
  QPushButton* CancelBtn() const { return FCancel; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* FName = nullptr;
  QLineEdit* FNumbers = nullptr;
  ColorButton* FColor = nullptr;
  QPushButton* FOk = nullptr;
  QPushButton* FCancel = nullptr;
};

class TfrToolAddBondBetweenFragments : public QDialog {
  Q_OBJECT

 public:
  static constexpr unsigned kFragmentColor = 0x008000;

  explicit TfrToolAddBondBetweenFragments(QWidget* parent = nullptr);
  ~TfrToolAddBondBetweenFragments() override;

  bool NotDone = true;
  // The accepted fragments; owned here until the caller takes them.
  std::unique_ptr<TGroupOfAtoms> GroupOfAtoms1;
  std::unique_ptr<TGroupOfAtoms> GroupOfAtoms2;
  // The calculation's atoms (not owned); the caller sets them before showing.
  TAtoms* Atoms = nullptr;
  // What fragment 2 is checked against: fragment 1 once it passed (emptied at every OK).
  const TListOfAtomsGroups& OtherGroups() const { return *FOtherGroups; }

  // Names "Frag1" and "Frag2", empty numbers; then modal.
  int ShowToAdd();
  // The two old fragments' names and numbers; then modal.
  int ShowToChange(const TGroupOfAtoms* oldFrag1, const TGroupOfAtoms* oldFrag2);
  void PrepareToAdd();
  void PrepareToChange(const TGroupOfAtoms* oldFrag1, const TGroupOfAtoms* oldFrag2);

  void OkClicked();

  QLineEdit* eName1() const { return FName1; }
  QLineEdit* eNumbers1() const { return FNumbers1; }
  QLineEdit* eName2() const { return FName2; }
  QLineEdit* eNumbers2() const { return FNumbers2; }
  QLabel* BondLabel() const { return FBond; }
  QPushButton* OKBtn() const { return FOk; }
  QPushButton* CancelBtn() const { return FCancel; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* FName1 = nullptr;
  QLineEdit* FNumbers1 = nullptr;
  QLineEdit* FName2 = nullptr;
  QLineEdit* FNumbers2 = nullptr;
  QLabel* FBond = nullptr;
  QPushButton* FOk = nullptr;
  QPushButton* FCancel = nullptr;
  std::unique_ptr<TListOfAtomsGroups> FOtherGroups;
};

class TfrConfContr : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 120;

  // `groupDialog`: the program's group dialog (not owned); nullptr: one of its own.
  explicit TfrConfContr(TfrAddNewGroupOfAtoms* groupDialog = nullptr, QWidget* parent = nullptr);
  ~TfrConfContr() override;

  TDocument* Document = nullptr;
  bool Loading = false;
  TMoUnit* MoUnit = nullptr;  // the calculation being edited
  std::unique_ptr<TListOfAtomsGroups> TmpListOfAtomsGroups;  // the working copy
  int SavMOApp = 0;

  // The main window's refresh of the fragment contributions after "Apply".
  std::function<void(TDocument*)> OnUpdateContributions;

  // Opens the dialog modally on the document, with `unit` preselected when it is listed (else
  // the active calculation, else the first).
  void Show(TDocument* document, TMoUnit* unit = nullptr);
  // The same without waiting: fills the dialog and shows it.
  void Open(TDocument* document, TMoUnit* unit = nullptr);

  // ---- commands
  void AddGroup();
  void ChangeGroup();
  void DeleteGroup();
  void MoveUp();
  void MoveDown();
  void ApplyChanges();
  // Choosing the listed calculation at `row` (what a click in the list does).
  void ChooseCalculation(int row);

  // The calculations listed, in list order.
  const std::vector<TMoUnit*>& ListedUnits() const { return FUnits; }
  // The selected group's position in the working copy; -1 when no group row is selected.
  int SelectedGroup() const;
  void SelectGroup(int index);

  QListWidget* lbListOfMoUnits() const { return FList; }
  QTableWidget* Grid() const { return FGrid; }
  QPushButton* ApplyBtn() const { return FApply; }
  QPushButton* OKBtn() const { return FOk; }
  QPushButton* CancelBtn() const { return FCancel; }
  QPushButton* AddBtn() const { return FAddBtn; }
  QPushButton* ChangeBtn() const { return FChangeBtn; }
  QPushButton* DeleteBtn() const { return FDeleteBtn; }
  QPushButton* UpBtn() const { return FUpBtn; }
  QPushButton* DownBtn() const { return FDownBtn; }
  QAction* actAdd() const { return FActAdd; }
  QAction* actChange() const { return FActChange; }
  QAction* actDelete() const { return FActDelete; }
  QAction* actUp() const { return FActUp; }
  QAction* actDown() const { return FActDown; }
  TfrAddNewGroupOfAtoms* GroupDialog() const { return FGroupDialog; }

  void done(int result) override;

 private:
  void Prepare(TDocument* document, TMoUnit* unit);
  void FillGrid();
  void UpdateCommands();
  void Changed();
  void SwitchTo(TMoUnit* unit);
  void RepaintDiagram();

  TfrAddNewGroupOfAtoms* FGroupDialog = nullptr;
  std::unique_ptr<TfrAddNewGroupOfAtoms> FOwnGroupDialog;
  std::vector<TMoUnit*> FUnits;
  QListWidget* FList = nullptr;
  QTableWidget* FGrid = nullptr;
  QPushButton* FApply = nullptr;
  QPushButton* FOk = nullptr;
  QPushButton* FCancel = nullptr;
  QPushButton* FHelp = nullptr;
  QPushButton* FAddBtn = nullptr;
  QPushButton* FChangeBtn = nullptr;
  QPushButton* FDeleteBtn = nullptr;
  QPushButton* FUpBtn = nullptr;
  QPushButton* FDownBtn = nullptr;
  QAction* FActAdd = nullptr;
  QAction* FActChange = nullptr;
  QAction* FActDelete = nullptr;
  QAction* FActUp = nullptr;
  QAction* FActDown = nullptr;
  bool FSelecting = false;
};

}  // namespace zt
