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

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "app/analysis/populationreport.h"
#include "app/docwindow/reportwindowbase.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace zt {

class TDocument;
class TMoUnit;

class TfrToolPopulations : public TReportWindowBase {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 160;

  explicit TfrToolPopulations(QWidget* parent = nullptr);
  ~TfrToolPopulations() override;

  // ---- state
  int CalcJob = 0;           // 0 populations, 1 valences
  int ContributionType = 0;  // 0 simple, 1 Mulliken
  TPopulationLists Lists;    // per basis function, from the last computation

  // ---- hooks
  // "Configure molecule fragmentation"; empty: the program's fragmentation dialog.
  std::function<void(TDocument*, TMoUnit*, QWidget*)> ConfigureFragmentation;
  // ---- operations
  void CalcMatrices();
  // The options the controls stand for.
  TPopulationOptions Options() const;

  // ---- handlers
  void cbListOfMoUnitsChange();
  void cbValPopChange();
  void rgContributionTypeClick();
  void PrintOptionChange(QCheckBox* box);
  void btnInfoClick();

  // ---- controls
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

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Prepare(TDocument* document) override;
  // The whole cycle (take the selected calculation, matrices, lists, report) as a loop: a run
  // stopped by a new request starts over; one stopped by "Close" closes the window.
  void RunCycle(bool takeCalculation, bool computeLists);
  // The steps of the cycle, run only from it (never while one runs).  False when a new request
  // stopped it.
  bool CalcPopulations();
  bool PrintResults();

  bool FFailed = false;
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
};

// The program's one populations window, over the main window.
std::unique_ptr<TfrToolPopulations> CreatePopulationsWindow(QWidget* mainWindow);

}  // namespace zt
