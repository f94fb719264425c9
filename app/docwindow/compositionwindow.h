// "Analyze MO compositions": the text report of which atoms, AOs, shells, angular momenta or
// fragments make up each orbital of one orbital set (built by compositionReport), kept current
// while the user changes the inputs, and saved as a text file.
//
// The window is made for each use, shown modally and freed when it closes
// (ShowCompositionReport).  The report is rebuilt on every input change, on activation and on the
// first show.  A build yields to the event loop once per orbital: an input change during a build
// only sets NewTask, and the running build starts over with the new inputs; "Close" during a
// build stops it and then closes the window, keeping the text shown before.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;

namespace zt {

class TAOFilter;
class TCustomOrbitalsSet;
class TDocument;
class TMoUnit;
class TfrmAOFilter;

// Opens the fragmentation dialog for a calculation of a document, over `parent`.
using TConfigureFragmentation = std::function<void(TDocument* document, TMoUnit* unit, QWidget* parent)>;

class TfrToolAOPopulationsInEachMO : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 170;

  explicit TfrToolAOPopulationsInEachMO(QWidget* parent = nullptr);
  ~TfrToolAOPopulationsInEachMO() override;

  // ---- set by the opener before showing
  TDocument* ADocument = nullptr;
  TMoUnit* AMoUnit = nullptr;  // the calculation to select; nullptr: the active one
  int ASelItemIndex = -1;      // the orbital-set row to select; -1: keep / first
  // "Configure molecule fragmentation": the program's dialog; empty: a dialog of this window's.
  TConfigureFragmentation ConfigureFragmentation;

  // ---- state
  TDocument* Document = nullptr;
  std::vector<TMoUnit*> FAvailableMoUnits;  // not owned
  TMoUnit* FMoUnit = nullptr;
  int ContributionType = 2;  // 0 Simple, 1 Mulliken, 2 LCAO-MO
  bool NewTask = false;
  bool Working = false;
  bool WantToClose = false;

  // Called during a build at each orbital (after pending events were processed), with the
  // orbital's position: lets tests act in the middle of a build.
  std::function<void(int k)> OnOrbital;

  // ---- operations
  void MyShow();
  void FillOrbitalSets(TMoUnit* unit, int index);
  TCustomOrbitalsSet* GetSelectedOrbitalsSet() const;
  void UpdateSpinChoices();
  void SetDefaultFilters();
  // Every input change: the type, the spin choices, then a new report.
  void eValuesChange();
  void cbListOfMoUnitsChange();
  void rgContributionTypeClick();
  void rbGroupByClick();
  void PrintCompositions();
  void btnSaveClick();
  void btnInfoClick();
  void btn1Click();
  // The shown report written to `fileName` (".txt" appended as the save command does); an error
  // is shown and false returned when it cannot be written.
  bool SaveReportTo(const QString& fileName);

  // ---- controls
  QComboBox* cbListOfMoUnits() const { return FListOfMoUnits; }
  QListWidget* lbCustomOrbitalSets() const { return FOrbitalSets; }
  QGroupBox* rgSpin() const { return FSpinBox; }
  QRadioButton* SpinButton(int i) const { return FSpin[i]; }
  QRadioButton* TypeButton(int i) const { return FType[i]; }
  QGroupBox* rbGroupBy() const { return FGroupByBox; }
  QRadioButton* GroupButton(int i) const { return FGroup[i]; }
  TfrmAOFilter* frmfltr1() const { return FFilterFrame; }
  QLineEdit* eCutThreshold() const { return FThreshold; }
  QCheckBox* cbCutByValue() const { return FCutByValue; }
  QCheckBox* cbCutByNumbers() const { return FCutByNumbers; }
  QCheckBox* cbCutByEnergy() const { return FCutByEnergy; }
  QSpinBox* eNumberOfHOMOs() const { return FHOMOs; }
  QSpinBox* eNumberOfLUMOs() const { return FLUMOs; }
  QDoubleSpinBox* eMinEnergy() const { return FMinEnergy; }
  QDoubleSpinBox* eMaxEnergy() const { return FMaxEnergy; }
  QPushButton* btnInfo() const { return FInfo; }
  QPushButton* btnSave() const { return FSave; }
  QPushButton* btn1() const { return FClose; }
  QPlainTextEdit* Memo1() const { return FMemo; }
  QProgressBar* pb1() const { return FProgress; }
  QLabel* StatusText() const { return FStatusText; }
  TAOFilter* Filter() const { return FAOFilter.get(); }
  int Grouping() const;
  int SelectedSpin() const;

  void reject() override;
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The type from the radio group (Mulliken needs the overlap; without it "Simple"), and the
  // grouping's availability.
  void ApplyContributionType();
  void UpdateCutControls();
  void SetStatus(const QString& text);

  std::unique_ptr<TAOFilter> FAOFilter;
  std::string FShownError;  // the refusal last said in a message box
  bool FFirstBuildPending = false;  // the build of the show has not run yet

  QComboBox* FListOfMoUnits = nullptr;
  QListWidget* FOrbitalSets = nullptr;
  QGroupBox* FSpinBox = nullptr;
  QRadioButton* FSpin[2] = {};
  QButtonGroup* FSpinGroup = nullptr;
  QGroupBox* FTypeBox = nullptr;
  QRadioButton* FType[3] = {};
  QButtonGroup* FTypeGroup = nullptr;
  QGroupBox* FGroupByBox = nullptr;
  QRadioButton* FGroup[5] = {};
  QButtonGroup* FGroupGroup = nullptr;
  TfrmAOFilter* FFilterFrame = nullptr;
  QLabel* FThresholdLabel = nullptr;
  QLineEdit* FThreshold = nullptr;
  QCheckBox* FCutByValue = nullptr;
  QCheckBox* FCutByNumbers = nullptr;
  QCheckBox* FCutByEnergy = nullptr;
  QLabel* FHOMOsLabel = nullptr;
  QLabel* FLUMOsLabel = nullptr;
  QLabel* FMinLabel = nullptr;
  QLabel* FMaxLabel = nullptr;
  QSpinBox* FHOMOs = nullptr;
  QSpinBox* FLUMOs = nullptr;
  QDoubleSpinBox* FMinEnergy = nullptr;
  QDoubleSpinBox* FMaxEnergy = nullptr;
  QPushButton* FInfo = nullptr;
  QPushButton* FSave = nullptr;
  QPushButton* FClose = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  QStatusBar* FStatusBar = nullptr;
  QLabel* FStatusText = nullptr;
  QProgressBar* FProgress = nullptr;
};

// Opens "Analyze MO compositions" modally over `parent` for `document`, with `unit` selected when
// it is listed (else the document's active calculation, else the first) and the orbital-set row
// `setIndex` (0 the calculation's MO set, k its custom set k - 1; -1 or a row past the end: the
// first).  Returns when the window has closed; the window is freed then.
void ShowCompositionReport(TDocument* document, QWidget* parent, TMoUnit* unit = nullptr, int setIndex = -1,
                           TConfigureFragmentation configure = {});

}  // namespace zt
