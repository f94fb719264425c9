// "Analyze bonds": for one calculation of a document, the table of interatomic distances,
// Mulliken overlap populations and Mayer bond orders (app/analysis/bondtable.h), for every pair
// of atoms or for the bonds the user keeps with the calculation (pairs of atoms, and bonds
// between fragments made in the fragment-bond dialog), shown as fixed-pitch text and saved.
//
// Created once (CreateBondsWindow); Show(document) opens it modally.  Every activation of the
// window rebuilds the table.  A build yields to the event loop after each atom (or bond): a
// request arriving meanwhile returns at once, and the running build starts over; "Close" during
// a build stops it and closes the window.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;

namespace zt {

class TDocument;
class TMoUnit;
class TUniBond;
class TfrToolAddBondBetweenFragments;

class TfrToolAnalyzeBonds : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 230;

  explicit TfrToolAnalyzeBonds(QWidget* parent = nullptr);
  ~TfrToolAnalyzeBonds() override;

  // ---- state
  TDocument* Document = nullptr;
  std::vector<TMoUnit*> FAvailableMoUnits;  // not owned
  TMoUnit* MoUnit = nullptr;
  bool Loading = false;
  bool NewTask = false;
  bool Working = false;
  bool WantToClose = false;

  // ---- hooks
  // Every text put into status panel 0.
  std::function<void(const QString&)> OnStatus;
  // Runs the fragment-bond dialog: `bond` null to add, else to change it.  Returns the dialog's
  // result; empty: the dialog is shown modally.
  std::function<int(TfrToolAddBondBetweenFragments& dialog, const TUniBond* bond)> RunBondDialog;
  // Called at every check of a running build (after pending events), with its running number.
  std::function<void(int check)> OnCheck;
  int RefusedRequests = 0;
  int Runs = 0;
  // The program's fragment-bond dialog (not owned); null: one of this window's, made on first use.
  TfrToolAddBondBetweenFragments* SharedBondDialog = nullptr;

  // ---- operations
  void Show(TDocument* document);
  void Open(TDocument* document);
  void FillBondList();
  // False when a new request abandoned the table.
  bool PrintBonds();
  // The enabling of the four bond commands ("idle update").
  void UpdateActions();

  // ---- handlers
  void cbListOfMoUnitsChange();
  void actAddBondExecute();
  void actAddUniBondExecute();
  void actDelUniBondExecute();
  void actEditBondExecute();
  void btnSaveClick();
  void btn1Click();
  bool SaveReportTo(const QString& fileName);

  // ---- controls
  QComboBox* cbListOfMoUnits() const { return FListOfMoUnits; }
  QRadioButton* rbAllBonds() const { return FAll; }
  QRadioButton* rbSelectedBonds() const { return FSelected; }
  QComboBox* cbAtom1() const { return FAtom1; }
  QComboBox* cbAtom2() const { return FAtom2; }
  QListWidget* lbBonds() const { return FBonds; }
  QAction* actAddBond() const { return FActAdd; }
  QAction* actAddUniBond() const { return FActAddUni; }
  QAction* actDelUniBond() const { return FActDel; }
  QAction* actEditBond() const { return FActEdit; }
  QPushButton* btnSave() const { return FSave; }
  QPushButton* btn1() const { return FClose; }
  QPlainTextEdit* Memo1() const { return FMemo; }
  QProgressBar* pb1() const { return FProgress; }
  QLabel* StatusText() const { return FStatusText; }
  TfrToolAddBondBetweenFragments* BondDialog();

  void reject() override;
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Prepare(TDocument* document);
  // An input of the table changed: a running table starts over.
  void InputChanged();
  // The table, restarted as a change of calculation while a new request abandons it.
  void RunTable();
  void FillLists();
  void SetStatus(const QString& text);
  int RunDialog(const TUniBond* bond);

  int FChecks = 0;
  std::unique_ptr<TfrToolAddBondBetweenFragments> FBondDialog;
  QComboBox* FListOfMoUnits = nullptr;
  QRadioButton* FAll = nullptr;
  QRadioButton* FSelected = nullptr;
  QComboBox* FAtom1 = nullptr;
  QComboBox* FAtom2 = nullptr;
  QListWidget* FBonds = nullptr;
  QAction* FActAdd = nullptr;
  QAction* FActAddUni = nullptr;
  QAction* FActDel = nullptr;
  QAction* FActEdit = nullptr;
  QPushButton* FSave = nullptr;
  QPushButton* FClose = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  QStatusBar* FStatusBar = nullptr;
  QLabel* FStatusText = nullptr;
  QProgressBar* FProgress = nullptr;
};

// The program's one bond-analysis window, over the main window.
std::unique_ptr<TfrToolAnalyzeBonds> CreateBondsWindow(QWidget* mainWindow);

}  // namespace zt
