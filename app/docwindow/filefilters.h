// The filter rows of the program's file dialogs ("Open", "Add new diagram", "Save As / Export")
// and what a chosen row means: the file-type code handed to the readers, or the kind of file a
// save writes and the name it is written under.
//
// Each row shows its description as the user knows it, e.g. "Gamess output file (*.out, *.log)".
// Qt takes a row's patterns from its last parenthesis and splits them at blanks, so the text given
// to the dialog is the description followed by " (" + the patterns separated by blanks + ")", and
// the dialog hides that last part (HideNameFilterDetails).  "*.*" becomes "*": files without an
// extension (Molden files are often called just "MOLDEN") must be listed.  A chosen row is always
// taken by its position, never by its text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace zt {

// File-type codes of the open rows beyond the readers' own codes.
constexpr int kFileTypeDetect = 0;        // "Any file": the type is detected from the file
constexpr int kFileTypeNotSupported = -1;  // also: a row that does not exist

// The rows each dialog starts on (1-based).
constexpr int kOpenDialogFirstRow = 11;
constexpr int kAddDialogFirstRow = 10;
constexpr int kSaveAsDialogFirstRow = 1;

// The text a dialog gets for one row: "Description (pat1 pat2)"; the patterns as written in the
// row ("*.out; *.log") are split at ";" and ",", and "*.*" becomes "*".
QString FilterRowText(const QString& description, const QString& patterns);
// The description of a row text (what the dialog shows with HideNameFilterDetails).
QString FilterRowDescription(const QString& rowText);
// The patterns of a row text as Qt uses them.
QStringList FilterRowPatterns(const QString& rowText);

// "Open": 11 rows, the document first and "Any file (*.*)" last.
QStringList OpenDialogFilters();
// "Add new diagram": the open rows without the document row.
QStringList AddDialogFilters();
// "Save As / Export": the document row and the eight picture rows (SVG, PNG, the bitmaps).
QStringList SaveAsDialogFilters();

// The file-type code of an open row (1-based): 3 document, a reader's code, kFileTypeDetect for
// "Any file", kFileTypeNotSupported for a row that does not exist.
int OpenRowFileType(int row);
// The same for the add dialog (its row n is the open dialog's row n + 1).
int AddRowFileType(int row);
// After an accepted "Open", "Add new diagram" starts on the same program: row - 1, at least 1.
int AddRowAfterOpen(int openRow);

// What "Save As / Export" writes for a chosen row and name.
enum class TSaveAsKind { None, Document, Svg, Bitmap };
struct TSaveAsChoice {
  TSaveAsKind Kind = TSaveAsKind::None;  // None: the row does not exist
  int Scale = 1;                         // bitmaps: k, the picture is k times the chart's size
  QString FileName;                      // the name with the row's extension rule applied
  int Row = 0;                           // the row written: the typed extension may pick it
  QByteArray Format;                     // bitmaps: "PNG" or "BMP"
};
// The row and name follow the dialogs' one rule (ResolveSaveTarget): a typed extension of one of
// the rows picks that row, otherwise the selected row's extension is appended.
TSaveAsChoice SaveAsChoiceOf(const QString& chosenName, int row);

// Puts the rows into a Qt file dialog (Qt's own dialog, details hidden) and selects row `row`.
void SetDialogFilters(QFileDialog& dialog, const QStringList& rows, int row);
// The 1-based row chosen in a dialog set up by SetDialogFilters, by its position in the list.
int SelectedFilterRow(const QFileDialog& dialog);

// The question before a file is replaced, asked for the name that will really be written (after
// the extension rule).  True when the name is free or the user agreed.
bool ConfirmReplaceFile(QWidget* parent, const QString& fileName);

}  // namespace zt
