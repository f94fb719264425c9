#include "app/docwindow/filefilters.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>

#include "app/bridge/dialogservice.h"

namespace zt {

namespace {

struct TRow {
  const char* Description;
  const char* Patterns;
  int Code;
};

// The open dialog, in the order the user sees it.
constexpr std::array<TRow, 11> kOpenRows{{
    {"Zentoralis document file (*.orbs)", "*.orbs", 3},
    {"Gamess output file (*.out, *.log)", "*.out; *.log", 1},
    {"Gaussian output file (*.out, *.log)", "*.out; *.log", 2},
    {"Q-Chem output file (*.dat, *.out, *.ref)", "*.dat; *.out; *.ref", 7},
    {"Spartan output file (*.*)", "*.*", 10},
    {"Molpro molden file (*.*)", "*.*", 12},
    {"Turbomole molden file (*.*)", "*.*", 14},
    {"ORCA molden file (*.*)", "*.*", 13},
    {"CFOUR molden file (*.*)", "*.*", 8},
    {"NWChem output file (*.out; *.log)", "*.out; *.log", 9},
    {"Any file (*.*)", "*.*", kFileTypeDetect},
}};

// The add dialog words the Q-Chem row without the blank before the parenthesis.
constexpr const char* kAddQChemDescription = "Q-Chem output file(*.dat, *.out, *.ref)";

struct TSaveRow {
  const char* Description;
  const char* Patterns;
  TSaveAsKind Kind;
  int Scale;
};

// The old metafile row is an SVG row at the same position; PNG is the first bitmap row (a line
// diagram is a few kilobytes there, megabytes as a bitmap), the bitmap rows follow with their
// scales.
constexpr std::array<TSaveRow, 9> kSaveAsRows{{
    {"Zentoralis document file (*.orbs)", "*.orbs", TSaveAsKind::Document, 1},
    {"Svg files (*.svg)", "*.svg", TSaveAsKind::Svg, 1},
    {"PNG image (*.png)", "*.png", TSaveAsKind::Bitmap, 1},
    {"Bitmap (*.bmp)", "*.bmp", TSaveAsKind::Bitmap, 1},
    {"High resolution image 4x (*.bmp)", "*.bmp", TSaveAsKind::Bitmap, 2},
    {"High resolution image 9x (*.bmp)", "*.bmp", TSaveAsKind::Bitmap, 3},
    {"High resolution image 16x (*.bmp)", "*.bmp", TSaveAsKind::Bitmap, 4},
    {"High resolution image 25x (*.bmp)", "*.bmp", TSaveAsKind::Bitmap, 5},
    {"High resolution image 49x (*.bmp)", "*.bmp", TSaveAsKind::Bitmap, 7},
}};

// Qt's own reading of a filter row: everything up to the last parenthesis is the name, the
// parenthesis holds the patterns.
const QRegularExpression& RowExpression() {
  static const QRegularExpression e(QStringLiteral(R"(^(.*)\(([^()]*)\)\s*$)"));
  return e;
}

}  // namespace

QString FilterRowText(const QString& description, const QString& patterns) {
  static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
  QStringList list;
  for (QString p : patterns.split(separators, Qt::SkipEmptyParts)) {
    if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    if (!list.contains(p)) list << p;
  }
  if (list.isEmpty()) list << QStringLiteral("*");
  return description + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString FilterRowDescription(const QString& rowText) {
  const QRegularExpressionMatch m = RowExpression().match(rowText);
  return m.hasMatch() ? m.captured(1).simplified() : rowText;
}

QStringList FilterRowPatterns(const QString& rowText) {
  const QRegularExpressionMatch m = RowExpression().match(rowText);
  return m.hasMatch() ? m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList{};
}

QStringList OpenDialogFilters() {
  QStringList rows;
  for (const TRow& r : kOpenRows) rows << FilterRowText(QString::fromLatin1(r.Description), QString::fromLatin1(r.Patterns));
  return rows;
}

QStringList AddDialogFilters() {
  QStringList rows;
  for (size_t i = 1; i < kOpenRows.size(); ++i) {
    const TRow& r = kOpenRows[i];
    const char* description = r.Code == 7 ? kAddQChemDescription : r.Description;
    rows << FilterRowText(QString::fromLatin1(description), QString::fromLatin1(r.Patterns));
  }
  return rows;
}

QStringList SaveAsDialogFilters() {
  QStringList rows;
  for (const TSaveRow& r : kSaveAsRows)
    rows << FilterRowText(QString::fromLatin1(r.Description), QString::fromLatin1(r.Patterns));
  return rows;
}

int OpenRowFileType(int row) {
  if (row < 1 || row > static_cast<int>(kOpenRows.size())) return kFileTypeNotSupported;
  return kOpenRows[static_cast<size_t>(row - 1)].Code;
}

int AddRowFileType(int row) {
  if (row < 1 || row > static_cast<int>(kOpenRows.size()) - 1) return kFileTypeNotSupported;
  return OpenRowFileType(row + 1);
}

int AddRowAfterOpen(int openRow) { return std::max(openRow - 1, 1); }

TSaveAsChoice SaveAsChoiceOf(const QString& chosenName, int row) {
  TSaveAsChoice c;
  if (row < 1 || row > static_cast<int>(kSaveAsRows.size()) || chosenName.isEmpty()) return c;
  // The typed extension may pick another row ("picture.svg" with the document row selected).
  const SaveTarget target = ResolveSaveTarget(chosenName, SaveAsDialogFilters(), row);
  const TSaveRow& r = kSaveAsRows[static_cast<size_t>(target.Row - 1)];
  c.Kind = r.Kind;
  c.Scale = r.Scale;
  c.Row = target.Row;
  c.FileName = target.FileName;
  // A bitmap row's one pattern is "*.png" or "*.bmp": the format written is its extension.
  if (r.Kind == TSaveAsKind::Bitmap) c.Format = QByteArray(r.Patterns).mid(2).toUpper();
  return c;
}

void SetDialogFilters(QFileDialog& dialog, const QStringList& rows, int row) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setNameFilters(rows);
  if (rows.isEmpty()) return;
  const int r = std::clamp(row, 1, static_cast<int>(rows.size()));
  dialog.selectNameFilter(rows[r - 1]);
  // By position in the end: two rows could read alike to the dialog.
  if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      combo && combo->count() == rows.size() && combo->currentIndex() != r - 1) {
    combo->setCurrentIndex(r - 1);
    emit combo->activated(r - 1);
  }
}

int SelectedFilterRow(const QFileDialog& dialog) {
  if (const auto* combo = dialog.findChild<const QComboBox*>(QStringLiteral("fileTypeCombo")))
    if (combo->currentIndex() >= 0) return combo->currentIndex() + 1;
  const int i = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
  return i >= 0 ? i + 1 : 1;
}

bool ConfirmReplaceFile(QWidget* parent, const QString& fileName) { return ConfirmReplace(parent, fileName); }

}  // namespace zt
