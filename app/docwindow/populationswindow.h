// "Calculate populations and valences": for one calculation of a document, the populations
// (simple or Mulliken; total, alpha, beta, spin) or the valences (total, bonded, free) per AO,
// summed to shells, angular momenta, atoms and fragments as the user ticks them, shown as a
// fixed-pitch text (built by app/analysis/populationreport.h) and saved as a text file.
//
// The window is created once (CreatePopulationsWindow) and reused: Show(document) opens it
// modally on a document.  Every input change sets NewTask and asks for a new computation or
// report; a request that arrives while one runs (Working) returns at once, and the running one
// stops at its next check and starts over as a change of the selected calculation.  "Close"
// during a run stops it and closes the window without starting over.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "app/analysis/populationreport.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace zt {

class TDocument;
class TMoUnit;

class TfrToolPopulations : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 160;

  explicit TfrToolPopulations(QWidget* parent = nullptr);
  ~TfrToolPopulations() override;

  // ---- state
  TDocument* Document = nullptr;
  std::vector<TMoUnit*> FAvailableMoUnits;  // not owned
  TMoUnit* MoUnit = nullptr;
  bool Loading = false;
  bool NewTask = false;
  bool Working = false;
  bool WantToClose = false;
  int CalcJob = 0;           // 0 populations, 1 valences
  int ContributionType = 0;  // 0 simple, 1 Mulliken
  TPopulationLists Lists;    // per basis function, from the last computation

  // ---- hooks
  // Every text put into status panel 0 (the main window may mirror it).
  std::function<void(const QString&)> OnStatus;
  // "Configure molecule fragmentation"; empty: the program's fragmentation dialog.
  std::function<void(TDocument*, TMoUnit*, QWidget*)> ConfigureFragmentation;
  // Called at every check of a running computation or report, after pending events were
  // processed, with the check's running number within that run (tests act here).
  std::function<void(int check)> OnCheck;
  // Requests that found a computation running and returned at once.
  int RefusedRequests = 0;
  // Runs started (a restart counts).
  int Runs = 0;

  // ---- operations
  // Modal on the document.
  void Show(TDocument* document);
  // The same without waiting: fills the window and shows it.
  void Open(TDocument* document);
  void CalcMatrices();
  // False when a new request stopped it.
  bool CalcPopulations();
  // False when a new request stopped it.
  bool PrintResults();
  // The options the controls stand for.
  TPopulationOptions Options() const;

  // ---- handlers
  void cbListOfMoUnitsChange();
  void cbValPopChange();
  void rgContributionTypeClick();
  void PrintOptionChange(QCheckBox* box);
  void btnInfoClick();
  void btnSaveClick();
  void btn1Click();
  // The report written to `fileName` (".txt" appended unless the extension is ".txt"); an error
  // with its cause is shown and false returned when it cannot be written.
  bool SaveReportTo(const QString& fileName);

  // ---- controls
  QComboBox* cbListOfMoUnits() const { return FListOfMoUnits; }
  QComboBox* cbValPop() const { return FValPop; }
  QGroupBox* rgContributionType() const { return FTypeBox; }
  QRadioButton* TypeButton(int i) const { return FType[i]; }
  QCheckBox* cbTotal() const { return FTotal; }
  QCheckBox* cbSpin() const { return FSpin; }
  QCheckBox* cbAlpha() const { return FAlpha; }
  QCheckBox* cbBeta() const { return FBeta; }
  QCheckBox* cbAOs() const { return FAOs; }
  QCheckBox* cbShells() const { return FShells; }
  QCheckBox* cbAngularMomentum() const { return FAngular; }
  QCheckBox* cbAtoms() const { return FAtoms; }
  QCheckBox* cbFragments() const { return FFragments; }
  QPushButton* btnInfo() const { return FInfo; }
  QPushButton* btnSave() const { return FSave; }
  QPushButton* btn1() const { return FClose; }
  QPlainTextEdit* Memo1() const { return FMemo; }
  QProgressBar* pb1() const { return FProgress; }
  QLabel* StatusText() const { return FStatusText; }

  void reject() override;
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Prepare(TDocument* document);
  // The whole cycle (take the selected calculation, matrices, lists, report) as a loop: a run
  // stopped by a new request starts over; one stopped by "Close" closes the window.
  void RunCycle(bool takeCalculation, bool computeLists);
  void TakeSelectedCalculation();
  void SetStatus(const QString& text);
  bool Check(double fraction, int from, int span);
  void Finish();

  int FChecks = 0;
  bool FFailed = false;
  QComboBox* FListOfMoUnits = nullptr;
  QComboBox* FValPop = nullptr;
  QGroupBox* FTypeBox = nullptr;
  QRadioButton* FType[2] = {};
  QButtonGroup* FTypeGroup = nullptr;
  QCheckBox* FTotal = nullptr;
  QCheckBox* FSpin = nullptr;
  QCheckBox* FAlpha = nullptr;
  QCheckBox* FBeta = nullptr;
  QCheckBox* FAOs = nullptr;
  QCheckBox* FShells = nullptr;
  QCheckBox* FAngular = nullptr;
  QCheckBox* FAtoms = nullptr;
  QCheckBox* FFragments = nullptr;
  QPushButton* FInfo = nullptr;
  QPushButton* FSave = nullptr;
  QPushButton* FClose = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  QStatusBar* FStatusBar = nullptr;
  QLabel* FStatusText = nullptr;
  QProgressBar* FProgress = nullptr;
};

// The program's one populations window, over the main window.
std::unique_ptr<TfrToolPopulations> CreatePopulationsWindow(QWidget* mainWindow);

}  // namespace zt
