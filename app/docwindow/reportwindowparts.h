// The parts the text-report windows (populations, bonds, MO compositions) share: the fixed-pitch
// output memo in its "Output" box, the "Save..."/"Close" row, the status bar with its progress
// bar, the window's frame (controls left, output right, a "Help" menu), the list of calculations
// to choose from, and saving the shown report as a text file.
#pragma once

#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QWidget;

namespace zt {

class TDocument;
class TMoUnit;

// "Output": a read-only, unwrapped fixed-pitch memo named "Memo1" in a group box.
QGroupBox* MakeReportOutput(QWidget* parent, QPlainTextEdit*& memo);

// "Set fragmentation: " with the button (btnInfo, Ctrl+Shift+G) that opens the fragmentation
// dialog.
QHBoxLayout* MakeFragmentationRow(QWidget* parent, QPushButton*& info);

// "Save..." (btnSave) and "Close" (btn1), neither a default button, apart on one row.
QHBoxLayout* MakeReportButtons(QWidget* parent, QPushButton*& save, QPushButton*& close);

// A status bar with a text panel and a hidden 0..100 progress bar ("pb1") 200 pixels wide.
struct TReportStatusBar {
  QStatusBar* Bar = nullptr;
  QLabel* Text = nullptr;
  QProgressBar* Progress = nullptr;
};
TReportStatusBar MakeReportStatusBar(QWidget* parent);

// The window's frame: `left` beside `output` (which takes the spare width), a menu bar whose
// "Help" opens `helpContext`, and the status bar below.
void LayOutReportWindow(QDialog* window, QLayout* left, QWidget* output, QStatusBar* status, int helpContext);

// Fills `combo` with the document's calculations that are not deleted (alpha or common
// orbitals), named by Name(), into `units`, selecting the document's active one (its alpha
// part).  Returns the selected calculation; nullptr when there is none.  Signals of `combo` are
// blocked meanwhile.
TMoUnit* ListReportCalculations(TDocument* document, QComboBox* combo, std::vector<TMoUnit*>& units);

// Asks for the file to save a report in ("Save", text files, no proposed name; the dialog asks
// before replacing a file).  Empty when the user cancelled.
QString AskReportFileName(QWidget* parent);

// Writes `bytes` to `fileName` through the program's one file writer; when that fails, the
// system's reason is shown in an error box and false returned (an existing file stays as it was).
bool WriteReportFile(QWidget* parent, const QString& fileName, const std::string& bytes);

}  // namespace zt
