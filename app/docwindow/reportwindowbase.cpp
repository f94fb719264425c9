/*
 * Base for the report dialogs. It owns the calculation combo, the output memo, the Save and Close
 * buttons and the status bar with its progress bar, and it runs builds as a loop. A subclass calls
 * MakeCalculationList and MakeReportParts while building its layout. Its Prepare, called from Show
 * or Open, fills the list through ListCalculations. A build is enclosed by BeginWork and then
 * FinishWork or FailWork, and it calls Check, which processes pending events so that a click can
 * set NewTask. RunToCompletion repeats an attempt until it completes or a close is pending.
 */
#include "app/docwindow/reportwindowbase.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/analysis/populationreport.h"
#include "app/docwindow/reportwindowparts.h"
#include "core/format.h"

namespace zt {

TReportWindowBase::TReportWindowBase(QWidget* parent, const char* fileLine) : QDialog(parent), FFileLine(fileLine) {}

TReportWindowBase::~TReportWindowBase() = default;

void TReportWindowBase::MakeCalculationList() {
  FListOfMoUnits = new QComboBox(this);
  FListOfMoUnits->setObjectName(QStringLiteral("cbListOfMoUnits"));
}

QHBoxLayout* TReportWindowBase::MakeReportParts(QGroupBox*& output) {
  QHBoxLayout* buttons = MakeReportButtons(this, FSave, FClose);
  output = MakeReportOutput(this, FMemo);
  const TReportStatusBar status = MakeReportStatusBar(this);
  FStatusBar = status.Bar;
  FStatusText = status.Text;
  FProgress = status.Progress;
  connect(FSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(FClose, &QPushButton::clicked, this, [this] { btn1Click(); });
  return buttons;
}

void TReportWindowBase::SetStatus(const QString& text) {
  FStatusText->setText(text);
  if (OnStatus) OnStatus(text);
}

// ---- opening and closing ------------------------------------------------------------------------

void TReportWindowBase::ListCalculations(TDocument* document) {
  FMemo->clear();
  SetStatus(QString());
  Document = document;
  MoUnit = ListReportCalculations(Document, FListOfMoUnits, FAvailableMoUnits);
}

void TReportWindowBase::TakeSelectedCalculation() {
  const int i = FListOfMoUnits->currentIndex();
  // An index out of range, such as -1 for an empty combo, leaves MoUnit as it was.
  if (i >= 0 && i < static_cast<int>(FAvailableMoUnits.size())) MoUnit = FAvailableMoUnits[static_cast<size_t>(i)];
}

void TReportWindowBase::Show(TDocument* document) {
  // Show blocks in exec until the dialog closes; Open returns at once.
  Prepare(document);
  exec();
}

void TReportWindowBase::Open(TDocument* document) {
  Prepare(document);
  show();
}

void TReportWindowBase::btn1Click() { reject(); }

// Escape and Close both end in done, which waits while a build runs.
void TReportWindowBase::reject() { done(QDialog::Accepted); }

void TReportWindowBase::done(int result) {
  // The window stays open. The running build sees NewTask at its next Check and stops, and
  // RunToCompletion then calls done again after Working is cleared.
  if (Working) {
    NewTask = true;
    WantToClose = true;
    return;
  }
  QDialog::done(result);
  FAvailableMoUnits.clear();
  MoUnit = nullptr;
  Document = nullptr;
}

// ---- builds -------------------------------------------------------------------------------------

void TReportWindowBase::BeginWork(int progress) {
  // Cleared here so the request that started this build does not stop it at its first check.
  NewTask = false;
  Working = true;
  FChecks = 0;
  FProgress->setValue(progress);
  FProgress->show();
  SetStatus(QStringLiteral("Working..."));
}

bool TReportWindowBase::Check(double fraction, int from, int span) {
  // Example: fraction 0.125 with from 0 and span 100 gives 12.5, which rounds half-even to 12.
  FProgress->setValue(from + static_cast<int>(RoundHalfEven(span * fraction)));
  // Clicks handled here can call handlers that set NewTask or call done.
  QApplication::processEvents();
  if (OnCheck) OnCheck(++FChecks);
  return NewTask;
}

void TReportWindowBase::FinishWork() {
  SetStatus(QStringLiteral("Done"));
  FProgress->hide();
  Working = false;
}

void TReportWindowBase::FailWork(const QString& why) {
  FProgress->hide();
  Working = false;
  SetStatus(why);
}

void TReportWindowBase::RunToCompletion(const std::function<bool()>& attempt, const std::function<void()>& restart) {
  if (Working) {
    // The running build sees NewTask at its next check and starts over.
    ++RefusedRequests;
    return;
  }
  for (;;) {
    // An attempt that returns false was stopped. A pending close takes priority over starting
    // over.
    if (attempt()) return;
    if (WantToClose) {
      WantToClose = false;
      done(QDialog::Accepted);
      return;
    }
    restart();
  }
}

// ---- saving -------------------------------------------------------------------------------------

bool TReportWindowBase::SaveReportTo(const QString& chosen) {
  const QString fileName = QString::fromStdString(analysisReportFileName(chosen.toStdString()));
  return WriteReportFile(this, fileName, analysisReportFileBytes(FFileLine, FMemo->toPlainText().toStdString()));
}

void TReportWindowBase::btnSaveClick() {
  const QString fileName = AskReportFileName(this);
  if (!fileName.isEmpty()) SaveReportTo(fileName);
}

}  // namespace zt
