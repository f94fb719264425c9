/*
 * Builds the widgets and helpers that the text-report windows share. Each function creates Qt
 * objects parented to the given widget, or returns a layout for the caller to insert. The memo,
 * the buttons and the status parts go back through reference parameters or a struct, so the caller
 * keeps its own pointers to them. LayOutReportWindow then puts a left layout, the output box and
 * the status bar under a Help menu. ListReportCalculations keeps a combo and a vector in the same
 * order, so entry i is units[i]. AskReportFileName and WriteReportFile go through the dialog
 * service to choose and write a saved report.
 */
#include "app/docwindow/reportwindowparts.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/bridge/dialogservice.h"
#include "app/chart/chartfonts.h"
#include "core/atomicfile.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"

namespace zt {

// `memo` is an out-parameter set to the new editor. The group box owns the editor through its Qt
// parent, and the object name "Memo1" lets lookups by name find it.
QGroupBox* MakeReportOutput(QWidget* parent, QPlainTextEdit*& memo) {
  auto* box = new QGroupBox(QStringLiteral("Output"), parent);
  auto* lay = new QVBoxLayout(box);
  memo = new QPlainTextEdit(box);
  memo->setObjectName(QStringLiteral("Memo1"));
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The monospace style hint and fixed pitch let Qt's font matching fall back to another
  // fixed-pitch face if the resolved family is missing, so report columns still line up.
  QFont mono(ResolveFontFamily(QStringLiteral("Courier New")));
  mono.setStyleHint(QFont::Monospace);
  mono.setFixedPitch(true);
  memo->setFont(mono);
  lay->addWidget(memo);
  return box;
}

// The row has no parent: the caller must add it to a layout, which then owns it.
QHBoxLayout* MakeFragmentationRow(QWidget* parent, QPushButton*& info) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Set fragmentation: "), parent));
  info = new QPushButton(QStringLiteral("Configure molecule fragmentation"), parent);
  info->setObjectName(QStringLiteral("btnInfo"));
  info->setToolTip(QStringLiteral("Click here to configure molecule fragmentation"));
  info->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+G")));
  // In a QDialog an auto-default button becomes the default one when it has the focus. Turning
  // that off keeps Enter from opening the fragmentation dialog.
  info->setAutoDefault(false);
  row->addWidget(info);
  row->addStretch(1);
  return row;
}

QHBoxLayout* MakeReportButtons(QWidget* parent, QPushButton*& save, QPushButton*& close) {
  save = new QPushButton(QStringLiteral("Save..."), parent);
  save->setObjectName(QStringLiteral("btnSave"));
  save->setAutoDefault(false);
  close = new QPushButton(QStringLiteral("Close"), parent);
  close->setObjectName(QStringLiteral("btn1"));
  close->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addWidget(save);
  row->addStretch(1);
  row->addWidget(close);
  return row;
}

// Inside a status bar, temporary messages hide normal widgets but not permanent ones. The progress
// bar is therefore added as permanent, on the right, while the text panel takes the spare width
// with stretch 1.
TReportStatusBar MakeReportStatusBar(QWidget* parent) {
  TReportStatusBar s;
  s.Bar = new QStatusBar(parent);
  s.Bar->setSizeGripEnabled(false);
  s.Text = new QLabel(s.Bar);
  s.Progress = new QProgressBar(s.Bar);
  s.Progress->setObjectName(QStringLiteral("pb1"));
  s.Progress->setRange(0, 100);
  s.Progress->setTextVisible(false);
  s.Progress->setFixedWidth(200);
  s.Progress->hide();
  s.Bar->addWidget(s.Text, 1);
  s.Bar->addPermanentWidget(s.Progress);
  return s;
}

// The lambda copies `helpContext`, so it stays valid after this function returns.
void LayOutReportWindow(QDialog* window, QLayout* left, QWidget* output, QStatusBar* status, int helpContext) {
  auto* body = new QHBoxLayout;
  body->addLayout(left);
  body->addWidget(output, 1);
  auto* root = new QVBoxLayout(window);
  auto* menu = new QMenuBar(window);
  QAction* help = menu->addAction(QStringLiteral("Help"));
  QObject::connect(help, &QAction::triggered, window, [helpContext] { Help().ShowContext(helpContext); });
  root->setMenuBar(menu);
  root->addLayout(body, 1);
  root->addWidget(status);
}

// The vector is cleared first, so a missing document, WorkMo or list leaves both the combo and
// `units` empty, and the result is nullptr. The blocker keeps clear, addItem and setCurrentIndex
// from signalling while the two disagree. Since it lifts only at scope end, the final selection
// emits no signal either.
TMoUnit* ListReportCalculations(TDocument* document, QComboBox* combo, std::vector<TMoUnit*>& units) {
  units.clear();
  const QSignalBlocker blocker(combo);
  combo->clear();
  if (!document || !document->WorkMo || !document->WorkMo->ListOfMoUnit()) return nullptr;
  std::unique_ptr<TListOfMoUnit> list = document->WorkMo->ListOfMoUnit()->GetNotDeletedListAlphaComm();
  for (int i = 0; i < list->Count(); ++i) units.push_back(list->Get(i));
  TMoUnit* active = document->ActiveMoUnit();
  // A unit that is neither alpha nor common is replaced by its alpha part, so that the selection
  // lands on an entry the list contains.
  if (active && !active->IsAlphaOrComm()) active = active->AlphaMoUnit();
  // When the active unit is not in the list, index stays 0 and the first entry is chosen. For
  // example, with units [A, B, C] and active B, index becomes 1.
  int index = 0;
  for (size_t i = 0; i < units.size(); ++i)
    if (units[i] == active) index = static_cast<int>(i);
  for (TMoUnit* u : units) combo->addItem(QString::fromStdString(u->Name()));
  if (units.empty()) return nullptr;
  combo->setCurrentIndex(index);
  return units[static_cast<size_t>(index)];
}

QString AskReportFileName(QWidget* parent) {
  FileDialogRequest request;
  request.Caption = QStringLiteral("Save");
  request.Filters = {QStringLiteral("Text files (*.txt)")};
  request.FileName.clear();  // no proposed name
  request.OverwritePrompt = true;
  const FileDialogResult r = Dialogs().SaveFile(parent, request);
  // A cancelled dialog, or one that returns no file, yields an empty string.
  if (!r.Accepted || r.Files.isEmpty()) return QString();
  return r.Files.first();
}

// Only EFileWriteFailed is caught; any other exception from AtomicWriteFile reaches the caller.
bool WriteReportFile(QWidget* parent, const QString& fileName, const std::string& bytes) {
  try {
    AtomicWriteFile(fileName.toStdString(), bytes);
    return true;
  } catch (const EFileWriteFailed& e) {
    Dialogs().Error(parent, QStringLiteral("Error"),
                    QStringLiteral("Cannot write file \"%1\":\n%2").arg(fileName, QString::fromStdString(e.Reason())));
    return false;
  }
}

}  // namespace zt
