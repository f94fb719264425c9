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

QStringList BitmapRows() { return {"Png files (*.png)", "Bmp files (*.bmp)"}; }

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
            (QStringList{"Zentoralis document file (*.orbs)", "Svg files (*.svg)", "PNG image (*.png)",
                         "Bitmap (*.bmp)", "High resolution image 4x (*.bmp)", "High resolution image 9x (*.bmp)",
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
    int rowWritten;
  };
  const Case cases[] = {
      {"w", 1, TSaveAsKind::Document, 1, "w.orbs", 1},
      {"W.ORBS", 1, TSaveAsKind::Document, 1, "W.ORBS", 1},
      {"a.Orbs", 1, TSaveAsKind::Document, 1, "a.Orbs", 1},
      // A typed extension of another row picks that row: no doubled extension.
      {"a.bmp", 1, TSaveAsKind::Bitmap, 1, "a.bmp", 4},
      {"picture.svg", 1, TSaveAsKind::Svg, 1, "picture.svg", 2},
      {"line.svg", 4, TSaveAsKind::Svg, 1, "line.svg", 2},
      {"d.png", 4, TSaveAsKind::Bitmap, 1, "d.png", 3},
      {"d.ORBS", 2, TSaveAsKind::Document, 1, "d.ORBS", 1},
      // An extension no row has is part of the name.
      {"run.v2", 1, TSaveAsKind::Document, 1, "run.v2.orbs", 1},
      {"d", 2, TSaveAsKind::Svg, 1, "d.svg", 2},
      {"d.SVG", 2, TSaveAsKind::Svg, 1, "d.SVG", 2},
      {"d", 3, TSaveAsKind::Bitmap, 1, "d.png", 3},
      {"d", 4, TSaveAsKind::Bitmap, 1, "d.bmp", 4},
      {"d", 5, TSaveAsKind::Bitmap, 2, "d.bmp", 5},
      // The selected row keeps its scale when the typed extension is its own.
      {"d.BMP", 6, TSaveAsKind::Bitmap, 3, "d.BMP", 6},
      {"d", 7, TSaveAsKind::Bitmap, 4, "d.bmp", 7},
      {"d", 8, TSaveAsKind::Bitmap, 5, "d.bmp", 8},
      {"d", 9, TSaveAsKind::Bitmap, 7, "d.bmp", 9},
      // The extension is the file's own, not a folder's.
      {"/tmp/v1.2/pic", 4, TSaveAsKind::Bitmap, 1, "/tmp/v1.2/pic.bmp", 4},
      {"/tmp/a.bmp/pic", 4, TSaveAsKind::Bitmap, 1, "/tmp/a.bmp/pic.bmp", 4},
      {"x.", 4, TSaveAsKind::Bitmap, 1, "x.bmp", 4},
      {"d", 0, TSaveAsKind::None, 1, "", 0},
      {"d", 10, TSaveAsKind::None, 1, "", 0},
      {"", 3, TSaveAsKind::None, 1, "", 0},
  };
  for (const Case& c : cases) {
    const TSaveAsChoice s = SaveAsChoiceOf(QString::fromUtf8(c.chosen), c.row);
    EXPECT_EQ(s.Kind, c.kind) << c.chosen << " " << c.row;
    EXPECT_EQ(s.Scale, c.scale) << c.chosen << " " << c.row;
    EXPECT_EQ(s.FileName.toStdString(), c.written) << c.chosen << " " << c.row;
    EXPECT_EQ(s.Row, c.rowWritten) << c.chosen << " " << c.row;
    if (s.Kind == TSaveAsKind::Bitmap) EXPECT_EQ(s.Format, c.rowWritten == 3 ? "PNG" : "BMP") << c.chosen;
  }
}

// The one rule of every save and export dialog, over the rows each of them offers: the typed
// extension of one of the rows wins, else the selected row's extension is added, never twice.
TEST(FileFilters, EverySaveDialogTakesTheTypeFromTheTypedName) {
  const QStringList diagram = SaveAsDialogFilters();
  const QStringList density2D = {"PNG image (*.png)", "Bitmap (*.bmp)", "High resolution image 4x (*.bmp)",
                                 "Svg files (*.svg)"};
  const QStringList panel3D = {"Png files (*.png)", "Bmp files (*.bmp)"};
  const QStringList text = {"Text file (*.txt)"};
  struct Case {
    const QStringList* rows;
    const char* typed;
    int selected;
    const char* written;
    int row;
  };
  const Case cases[] = {
      {&diagram, "picture.svg", 1, "picture.svg", 2},
      {&diagram, "picture", 1, "picture.orbs", 1},
      {&diagram, "line.svg", 4, "line.svg", 2},
      {&diagram, "Line.PNG", 1, "Line.PNG", 3},
      {&density2D, "map.svg", 1, "map.svg", 4},
      {&density2D, "map.bmp", 3, "map.bmp", 3},  // the 4x row has .bmp: it stays
      {&density2D, "map.bmp", 1, "map.bmp", 2},  // the PNG row does not: the first .bmp row
      {&density2D, "map", 1, "map.png", 1},
      {&density2D, "map.txt", 2, "map.txt.bmp", 2},
      {&panel3D, "surface.BMP", 1, "surface.BMP", 2},
      {&panel3D, "surface", 2, "surface.bmp", 2},
      {&panel3D, "surface.", 1, "surface.png", 1},
      {&panel3D, "/data/run.1/surface", 1, "/data/run.1/surface.png", 1},
      {&text, "peaks.dat", 1, "peaks.dat.txt", 1},
      {&text, "peaks.TXT", 1, "peaks.TXT", 1},
      // A row out of range is taken as the nearest one.
      {&panel3D, "s", 7, "s.bmp", 2},
  };
  for (const Case& c : cases) {
    const SaveTarget t = ResolveSaveTarget(QString::fromUtf8(c.typed), *c.rows, c.selected);
    EXPECT_EQ(t.FileName.toStdString(), c.written) << c.typed << " row " << c.selected;
    EXPECT_EQ(t.Row, c.row) << c.typed << " row " << c.selected;
  }
  EXPECT_EQ(RowExtension("Any file (* *.a)"), ".a");
  EXPECT_EQ(RowExtension("Any file (*)"), "");
  EXPECT_EQ(RowExtension("Gamess output file (*.out, *.log) (*.out *.log)"), ".out");
  // No rows: the name as typed.
  EXPECT_EQ(ResolveSaveTarget("x", {}, 1).FileName, "x");
  EXPECT_EQ(ResolveSaveTarget("x", {}, 1).Row, 0);
}

// The dialogs ask before replacing the file really written when that is not the one typed (the
// dialog asked about the typed one itself); declining writes nothing.
TEST(FileFilters, SaveTargetAsksAboutTheNameWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile existing(dir.filePath("pic.png"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  FileDialogRequest request;
  request.Filters = BitmapRows();
  ScriptedDialogService script;
  script.PushSaveAnswer(dir.filePath("pic"), 1);
  script.PushMessageAnswer(QMessageBox::No);
  FileDialogResult r = AskSaveTarget(nullptr, request);
  EXPECT_FALSE(r.Accepted);
  ASSERT_EQ(script.MessageTexts().size(), 1);
  EXPECT_TRUE(script.MessageTexts()[0].startsWith("pic.png already exists."));
  script.ClearCalls();
  script.PushSaveAnswer(dir.filePath("pic"), 2);  // pic.bmp is free
  r = AskSaveTarget(nullptr, request);
  EXPECT_TRUE(r.Accepted);
  EXPECT_EQ(r.Files.value(0), dir.filePath("pic.bmp"));
  EXPECT_EQ(r.FilterIndex, 2);
  script.PushSaveAnswer(dir.filePath("pic.png"), 2);  // typed as it is: the dialog asked already
  r = AskSaveTarget(nullptr, request);
  EXPECT_TRUE(r.Accepted);
  EXPECT_EQ(r.FilterIndex, 1);
  EXPECT_TRUE(script.MessageTexts().isEmpty());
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
