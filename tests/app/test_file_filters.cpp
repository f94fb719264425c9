// The filter rows of the open, add and save-as dialogs: the texts the user reads, the patterns Qt
// filters with, the file-type code of each row, the name a save writes under, and the real Qt
// dialog listing a folder through them (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QTemporaryDir>

#include <set>

#include "app/bridge/dialogservice.h"
#include "app/docwindow/filefilters.h"

using namespace zt;

namespace {

QStringList Descriptions(const QStringList& rows) {
  QStringList out;
  for (const QString& r : rows) out << FilterRowDescription(r);
  return out;
}

}  // namespace

TEST(FileFilters, RowsShowTheirDescriptionsAndFilterWithQtPatterns) {
  const QStringList open = OpenDialogFilters();
  EXPECT_EQ(Descriptions(open),
            (QStringList{"Zentoralis document file (*.orbs)", "Gamess output file (*.out, *.log)",
                         "Gaussian output file (*.out, *.log)", "Q-Chem output file (*.dat, *.out, *.ref)",
                         "Spartan output file (*.*)", "Molpro molden file (*.*)", "Turbomole molden file (*.*)",
                         "ORCA molden file (*.*)", "CFOUR molden file (*.*)", "NWChem output file (*.out; *.log)",
                         "Any file (*.*)"}));
  EXPECT_EQ(open[1], "Gamess output file (*.out, *.log) (*.out *.log)");
  EXPECT_EQ(FilterRowPatterns(open[0]), QStringList{"*.orbs"});
  EXPECT_EQ(FilterRowPatterns(open[3]), (QStringList{"*.dat", "*.out", "*.ref"}));
  EXPECT_EQ(FilterRowPatterns(open[9]), (QStringList{"*.out", "*.log"}));
  // "*.*" would hide files without an extension.
  for (int row : {5, 6, 7, 8, 9, 11}) EXPECT_EQ(FilterRowPatterns(open[row - 1]), QStringList{"*"}) << row;

  const QStringList add = AddDialogFilters();
  ASSERT_EQ(add.size(), 10);
  EXPECT_EQ(FilterRowDescription(add[2]), "Q-Chem output file(*.dat, *.out, *.ref)");
  for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9}) EXPECT_EQ(add[i], open[i + 1]) << i;

  EXPECT_EQ(Descriptions(SaveAsDialogFilters()),
            (QStringList{"Zentoralis document file (*.orbs)", "Svg files (*.svg)", "Bitmap (*.bmp)",
                         "High resolution image 4x (*.bmp)", "High resolution image 9x (*.bmp)",
                         "High resolution image 16x (*.bmp)", "High resolution image 25x (*.bmp)",
                         "High resolution image 49x (*.bmp)"}));

  // Rows are taken by position; no two rows of a dialog are alike even so.
  for (const QStringList& rows : {open, add, SaveAsDialogFilters()})
    EXPECT_EQ(std::set<QString>(rows.begin(), rows.end()).size(), static_cast<size_t>(rows.size()));
  EXPECT_EQ(FilterRowText("X", "*.*; *.a,*.b"), "X (* *.a *.b)");
}

TEST(FileFilters, RowsGiveTheirFileTypes) {
  const int open[] = {3, 1, 2, 7, 10, 12, 14, 13, 8, 9, kFileTypeDetect};
  for (int row = 1; row <= 11; ++row) EXPECT_EQ(OpenRowFileType(row), open[row - 1]) << row;
  EXPECT_EQ(OpenRowFileType(0), kFileTypeNotSupported);
  EXPECT_EQ(OpenRowFileType(12), kFileTypeNotSupported);
  const int add[] = {1, 2, 7, 10, 12, 14, 13, 8, 9, kFileTypeDetect};
  for (int row = 1; row <= 10; ++row) EXPECT_EQ(AddRowFileType(row), add[row - 1]) << row;
  EXPECT_EQ(AddRowFileType(0), -1);
  EXPECT_EQ(AddRowFileType(11), -1);
  // After "Open", "Add new diagram" starts on the same program.
  const std::pair<int, int> after[] = {{1, 1}, {2, 1}, {5, 4}, {11, 10}};
  for (auto [openRow, addRow] : after) {
    EXPECT_EQ(AddRowAfterOpen(openRow), addRow) << openRow;
    if (openRow > 1) {
      EXPECT_EQ(AddRowFileType(addRow), OpenRowFileType(openRow));
    }
  }
  EXPECT_EQ(kOpenDialogFirstRow, 11);
  EXPECT_EQ(kAddDialogFirstRow, 10);
  EXPECT_EQ(kSaveAsDialogFirstRow, 1);
}

TEST(FileFilters, SaveAsRowsDecideKindScaleAndName) {
  struct Case {
    const char* chosen;
    int row;
    TSaveAsKind kind;
    int scale;
    const char* written;
  };
  const Case cases[] = {
      {"w", 1, TSaveAsKind::Document, 1, "w.orbs"},
      {"W.ORBS", 1, TSaveAsKind::Document, 1, "W.ORBS"},
      {"a.Orbs", 1, TSaveAsKind::Document, 1, "a.Orbs"},
      {"a.bmp", 1, TSaveAsKind::Document, 1, "a.bmp.orbs"},
      {"d", 2, TSaveAsKind::Svg, 1, "d.svg"},
      {"d.SVG", 2, TSaveAsKind::Svg, 1, "d.SVG"},
      {"d.png", 3, TSaveAsKind::Bitmap, 1, "d.png.bmp"},
      {"d", 4, TSaveAsKind::Bitmap, 2, "d.bmp"},
      {"d.BMP", 5, TSaveAsKind::Bitmap, 3, "d.BMP"},
      {"d", 6, TSaveAsKind::Bitmap, 4, "d.bmp"},
      {"d", 7, TSaveAsKind::Bitmap, 5, "d.bmp"},
      {"d", 8, TSaveAsKind::Bitmap, 7, "d.bmp"},
      // The extension is the file's own, not a folder's.
      {"/tmp/v1.2/pic", 3, TSaveAsKind::Bitmap, 1, "/tmp/v1.2/pic.bmp"},
      {"/tmp/a.bmp/pic", 3, TSaveAsKind::Bitmap, 1, "/tmp/a.bmp/pic.bmp"},
      {"x.", 3, TSaveAsKind::Bitmap, 1, "x..bmp"},
      {"d", 0, TSaveAsKind::None, 1, ""},
      {"d", 9, TSaveAsKind::None, 1, ""},
      {"", 3, TSaveAsKind::None, 1, ""},
  };
  for (const Case& c : cases) {
    const TSaveAsChoice s = SaveAsChoiceOf(QString::fromUtf8(c.chosen), c.row);
    EXPECT_EQ(s.Kind, c.kind) << c.chosen << " " << c.row;
    EXPECT_EQ(s.Scale, c.scale) << c.chosen << " " << c.row;
    EXPECT_EQ(s.FileName.toStdString(), c.written) << c.chosen << " " << c.row;
  }
}

// The question before replacing is asked for the name really written.
TEST(FileFilters, ReplaceQuestionForTheFinalName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString chosen = dir.filePath("x");
  QFile existing(dir.filePath("x.orbs"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("old");
  existing.close();

  ScriptedDialogService script;
  EXPECT_TRUE(ConfirmReplaceFile(nullptr, chosen));  // "x" itself is free: nothing asked
  EXPECT_TRUE(script.Calls().empty());
  const QString final = SaveAsChoiceOf(chosen, 1).FileName;
  script.PushMessageAnswer(QMessageBox::No);
  EXPECT_FALSE(ConfirmReplaceFile(nullptr, final));
  script.PushMessageAnswer(QMessageBox::Yes);
  EXPECT_TRUE(ConfirmReplaceFile(nullptr, final));
  ASSERT_EQ(script.Calls().size(), 2u);
  EXPECT_TRUE(script.Calls()[0].Text.startsWith("x.orbs already exists."));
  EXPECT_EQ(script.Calls()[0].Icon, QMessageBox::Warning);
  // Dismissed without an answer: not replaced.
  EXPECT_FALSE(ConfirmReplaceFile(nullptr, final));
}

// Qt's own dialog shows the descriptions and lists what each row's patterns match.
TEST(FileFilters, RealDialogListsTheFilesOfEachRow) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"a.out", "b.log", "c.ORBS", "MOLDEN"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  QFileDialog dialog(nullptr, QStringLiteral("Open"), dir.path());
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QStringList rows = OpenDialogFilters();
  SetDialogFilters(dialog, rows, kOpenDialogFirstRow);
  auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(combo, nullptr);
  QStringList shown;
  for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
  EXPECT_EQ(shown, Descriptions(rows));
  EXPECT_EQ(SelectedFilterRow(dialog), 11);
  dialog.show();

  auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_NE(view, nullptr);
  auto listed = [&] {
    std::set<std::string> names;
    const QModelIndex root = view->rootIndex();
    for (int i = 0; i < view->model()->rowCount(root); ++i)
      names.insert(view->model()->index(i, 0, root).data().toString().toStdString());
    return names;
  };
  auto waitFor = [&](const std::set<std::string>& want) {
    QElapsedTimer t;
    t.start();
    while (listed() != want && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return listed();
  };
  const std::set<std::string> all{"a.out", "b.log", "c.ORBS", "MOLDEN"};
  EXPECT_EQ(waitFor(all), all);
  SetDialogFilters(dialog, rows, 2);  // GAMESS
  EXPECT_EQ(SelectedFilterRow(dialog), 2);
  EXPECT_EQ(waitFor({"a.out", "b.log"}), (std::set<std::string>{"a.out", "b.log"}));
  SetDialogFilters(dialog, rows, 1);  // documents, in any letter case
  EXPECT_EQ(waitFor({"c.ORBS"}), std::set<std::string>{"c.ORBS"});
  SetDialogFilters(dialog, rows, 6);  // a Molden file without an extension
  EXPECT_EQ(waitFor(all), all);
  // The user's choice in the combo is read back by its position.
  combo->setCurrentIndex(9);
  emit combo->activated(9);
  EXPECT_EQ(SelectedFilterRow(dialog), 10);
  dialog.hide();
}
