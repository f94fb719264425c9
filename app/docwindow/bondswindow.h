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

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "app/docwindow/reportwindowbase.h"

class QAction;
class QComboBox;
class QListWidget;
class QRadioButton;

namespace zt {

class TUniBond;
class TfrToolAddBondBetweenFragments;

class TfrToolAnalyzeBonds : public TReportWindowBase {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 230;

  explicit TfrToolAnalyzeBonds(QWidget* parent = nullptr);
  ~TfrToolAnalyzeBonds() override;

  // ---- hooks
  // Runs the fragment-bond dialog: `bond` null to add, else to change it.  Returns the dialog's
  // result; empty: the dialog is shown modally.
  std::function<int(TfrToolAddBondBetweenFragments& dialog, const TUniBond* bond)> RunBondDialog;
  // The program's fragment-bond dialog (not owned); null: one of this window's, made on first use.
  TfrToolAddBondBetweenFragments* SharedBondDialog = nullptr;

  // ---- operations
  void FillBondList();
  // The enabling of the four bond commands ("idle update").
  void UpdateActions();

  // ---- handlers
  void cbListOfMoUnitsChange();
  void actAddBondExecute();
  void actAddUniBondExecute();
  void actDelUniBondExecute();
  void actEditBondExecute();

  // ---- controls
  QRadioButton* rbAllBonds() const { return FAll; }
  QRadioButton* rbSelectedBonds() const { return FSelected; }
  QComboBox* cbAtom1() const { return FAtom1; }
  QComboBox* cbAtom2() const { return FAtom2; }
  QListWidget* lbBonds() const { return FBonds; }
  QAction* actAddBond() const { return FActAdd; }
  QAction* actAddUniBond() const { return FActAddUni; }
  QAction* actDelUniBond() const { return FActDel; }
  QAction* actEditBond() const { return FActEdit; }
  TfrToolAddBondBetweenFragments* BondDialog();

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Prepare(TDocument* document) override;
  // An input of the table changed: a running table starts over.
  void InputChanged();
  // The table, restarted as a change of calculation while a new request abandons it.
  void RunTable();
  // One build of the table, run only from RunTable (with a calculation, never while one runs).
  // False when a new request abandoned it.
  bool PrintBonds();
  void FillLists();
  int RunDialog(const TUniBond* bond);

  std::unique_ptr<TfrToolAddBondBetweenFragments> FBondDialog;
  QRadioButton* FAll = nullptr;
  QRadioButton* FSelected = nullptr;
  QComboBox* FAtom1 = nullptr;
  QComboBox* FAtom2 = nullptr;
  QListWidget* FBonds = nullptr;
  QAction* FActAdd = nullptr;
  QAction* FActAddUni = nullptr;
  QAction* FActDel = nullptr;
  QAction* FActEdit = nullptr;
};

// The program's one bond-analysis window, over the main window.
std::unique_ptr<TfrToolAnalyzeBonds> CreateBondsWindow(QWidget* mainWindow);

}  // namespace zt
