// What the populations window and the bond-analysis window have in common: a text report of one
// calculation of a document, chosen in a list, rebuilt as the inputs change and saved as a text
// file.
//
// A build runs in the GUI thread and yields to the event loop at every check (Check): an input
// change meanwhile sets NewTask and its own request returns at once (RefusedRequests), so that
// the running build stops and RunToCompletion starts it over; "Close" during a build stops it and
// closes the window instead (WantToClose).
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/docwindow/reportwindowparts.h"

namespace zt {

class TReportWindowBase : public QDialog {
  Q_OBJECT

 public:
  ~TReportWindowBase() override;

  // ---- state
  TDocument* Document = nullptr;
  std::vector<TMoUnit*> FAvailableMoUnits;  // not owned
  TMoUnit* MoUnit = nullptr;
  bool Loading = false;
  bool NewTask = false;
  bool Working = false;
  bool WantToClose = false;

  // ---- hooks
  // Every text put into status panel 0 (the main window may mirror it).
  std::function<void(const QString&)> OnStatus;
  // Called at every check of a running build, after pending events were processed, with the
  // check's running number within that build (tests act here).
  std::function<void(int check)> OnCheck;
  // Requests that found a build running and returned at once.
  int RefusedRequests = 0;
  // Builds started (a restart counts).
  int Runs = 0;

  // ---- operations
  // Modal on the document.
  void Show(TDocument* document);
  // The same without waiting: fills the window and shows it.
  void Open(TDocument* document);

  // ---- handlers
  void btnSaveClick();
  void btn1Click();
  // The report written to `fileName` (".txt" appended unless the extension is ".txt"); an error
  // with its cause is shown and false returned when it cannot be written.
  bool SaveReportTo(const QString& fileName);

  // ---- controls
  QComboBox* cbListOfMoUnits() const { return FListOfMoUnits; }
  QPushButton* btnSave() const { return FSave; }
  QPushButton* btn1() const { return FClose; }
  QPlainTextEdit* Memo1() const { return FMemo; }
  QProgressBar* pb1() const { return FProgress; }
  QLabel* StatusText() const { return FStatusText; }

  // While a build runs, only asks it to stop and close the window then.
  void reject() override;
  void done(int result) override;

 protected:
  // `fileLine`: the second line of a saved report, saying what it contains.
  TReportWindowBase(QWidget* parent, const char* fileLine);

  // Fills the window for `document` (Show and Open).
  virtual void Prepare(TDocument* document) = 0;

  // The list of calculations (cbListOfMoUnits), made first of the window's controls.
  void MakeCalculationList();
  // The memo in its "Output" box, the status bar and the "Save..."/"Close" row; returns that row.
  QHBoxLayout* MakeReportParts(QGroupBox*& output);
  // Clears the report and the status, and lists the document's calculations, selecting its active
  // one (MoUnit).
  void ListCalculations(TDocument* document);
  // MoUnit from the calculation selected in the list.
  void TakeSelectedCalculation();
  void SetStatus(const QString& text);

  // A build begins: "Working..." and the progress bar at `progress`.
  void BeginWork(int progress);
  // Progress `from + span * fraction`, pending events processed; true when a new request wants
  // the build stopped.
  bool Check(double fraction, int from, int span);
  // The build has ended: "Done".
  void FinishWork();
  // The build has failed: `why` in the status bar.
  void FailWork(const QString& why);

  // `attempt` until it completes (returns true): an attempt stopped by a new request starts over
  // after `restart`, one stopped by "Close" closes the window.  A request while a build runs
  // returns at once.
  void RunToCompletion(const std::function<bool()>& attempt, const std::function<void()>& restart);

  QComboBox* FListOfMoUnits = nullptr;
  QPushButton* FSave = nullptr;
  QPushButton* FClose = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  QStatusBar* FStatusBar = nullptr;
  QLabel* FStatusText = nullptr;
  QProgressBar* FProgress = nullptr;

 private:
  std::string FFileLine;
  int FChecks = 0;
};

}  // namespace zt
