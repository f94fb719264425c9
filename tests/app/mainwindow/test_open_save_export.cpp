// Getting work out: "Save" and "Save As / Export..." of the main window (names, the question
// before replacing, the window saved, failed writes), pictures of the diagram through the same
// command and the clipboard command.
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <unistd.h>

#include "app/docwindow/diagramexport.h"
#include "app/docwindow/filefilters.h"
#include "doc_test_util.h"
#include "document/atomicfile.h"
#include "open_save_test_util.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "present/documentoptions.h"
#include "present/options.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

TfrChild* SmallWindow(TfrMain& m, const QString& caption) {
  TfrChild* c = m.CreateChildForm(caption);
  c->Document()->AddToChart1(doctest::SmallUnit(6, -12), true);
  c->Document()->FileSaved = false;
  return c;
}

std::vector<std::string> UnitNames(TfrChild* c) {
  std::vector<std::string> names;
  const TListOfMoUnit& list = *c->Document()->WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.Get(i)->Name());
  return names;
}

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

struct WriteFailureReset {
  ~WriteFailureReset() { SetAtomicWriteFailAfter(-1); }
};

struct AllocatorReset {
  ~AllocatorReset() { SetDiagramImageAllocator(nullptr); }
};

// The colour of the active occupied level under the default options.
const QColor kHighlighted(82, 140, 73);

int CountColour(const QImage& image, const QColor& colour) {
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == colour;
  return n;
}

QImage ScreenPicture(TfrChild& c) {
  QImage img(DiagramSize(c), QImage::Format_RGB32);
  img.fill(Qt::white);
  c.renderDiagram(img, 1, false);
  return img;
}

}  // namespace

// A new document: "Save" asks for a name, appends ".orbs", and afterwards writes without asking;
// the file reads back with the same calculations.
TEST(OpenSave, SaveAsksOnceThenWritesTheDocumentsOwnFile) {
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(m.OpenCalculation(Fixture("gaussian/dvb_sp.out"), kFileTypeGaussian, false));
  TfrChild* c = m.ActiveChild();
  app.Dialogs.PushSaveAnswer(dir.filePath("w"), 1);
  m.Action("FileSave1")->trigger();
  auto saves = app.Dialogs.CallsOf(ScriptedDialogService::Kind::Save);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].File.Filters, SaveAsDialogFilters());
  EXPECT_EQ(saves[0].File.FilterIndex, kSaveAsDialogFirstRow);
  EXPECT_FALSE(saves[0].File.OverwritePrompt);  // asked for the final name instead
  EXPECT_TRUE(saves[0].File.HideFilterDetails);
  EXPECT_EQ(c->Document()->FileName, dir.filePath("w.orbs").toStdString());
  EXPECT_TRUE(c->Document()->FileSaved);
  EXPECT_EQ(c->windowTitle(), "dvb_sp.out");  // the caption stays
  EXPECT_EQ(FilesIn(dir.path()), QStringList{"w.orbs"});
  EXPECT_TRUE(app.Dialogs.MessageTexts().isEmpty());

  // Read back: the same calculations under the same names.
  ASSERT_TRUE(m.OpenOrbsFile(c->Document()->FileName));
  TfrChild* back = m.ActiveChild();
  ASSERT_NE(back, c);
  EXPECT_EQ(UnitNames(back), UnitNames(c));
  back->Document()->FileSaved = true;
  m.MdiArea()->setActiveSubWindow(m.SubWindowOf(c));

  // "Save" again: written without a dialog.
  const QByteArray before = FileBytes(dir.filePath("w.orbs"));
  c->Document()->AddToChart1(doctest::SmallUnit(3, -9), true);
  c->Document()->FileSaved = false;
  app.Dialogs.ClearCalls();
  m.Action("FileSave1")->trigger();
  EXPECT_TRUE(app.Dialogs.Calls().empty());
  EXPECT_TRUE(c->Document()->FileSaved);
  EXPECT_NE(FileBytes(dir.filePath("w.orbs")), before);

  // An upper-case extension is kept as it is; the dialog starts on the row chosen last.
  app.Dialogs.PushSaveAnswer(dir.filePath("W.ORBS"), 1);
  m.Action("FileSaveAs1")->trigger();
  EXPECT_EQ(FilesIn(dir.path()), (QStringList{"W.ORBS", "w.orbs"}));
  EXPECT_EQ(c->Document()->FileName, dir.filePath("W.ORBS").toStdString());
  app.Dialogs.PushSaveAnswer(dir.filePath("pic"), 4);
  m.Action("FileSaveAs1")->trigger();
  EXPECT_EQ(c->Document()->FileName, dir.filePath("W.ORBS").toStdString());  // a picture is no save
  app.Dialogs.ClearCalls();
  m.Action("FileSaveAs1")->trigger();  // cancelled
  saves = app.Dialogs.CallsOf(ScriptedDialogService::Kind::Save);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].File.FilterIndex, 4);
  EXPECT_EQ(saves[0].File.Folder, dir.path());
  EXPECT_TRUE(FilesIn(dir.path()).contains("pic.bmp"));
  // "picture.svg" typed with the document row selected is an SVG picture, not
  // "picture.svg.orbs"; the next Save As starts on the SVG row.
  app.Dialogs.PushSaveAnswer(dir.filePath("picture.svg"), 1);
  m.Action("FileSaveAs1")->trigger();
  EXPECT_TRUE(QSvgRenderer(dir.filePath("picture.svg")).isValid());
  EXPECT_FALSE(QFile::exists(dir.filePath("picture.svg.orbs")));
  EXPECT_EQ(c->Document()->FileName, dir.filePath("W.ORBS").toStdString());
  app.Dialogs.ClearCalls();
  m.Action("FileSaveAs1")->trigger();  // cancelled
  EXPECT_EQ(app.Dialogs.CallsOf(ScriptedDialogService::Kind::Save).at(0).File.FilterIndex, 2);
  CloseAllWindows(m);
}

// "Save" from the close question of a window that is not active saves that window; a cancelled
// dialog forgets it, so "Save As / Export..." from the menu acts on the active window.
TEST(OpenSave, SaveTargetsTheAskingWindowThenTheActiveOne) {
  AppSession app;
  TfrMain& m = app.Main();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TfrChild* active = SmallWindow(m, QStringLiteral("active"));
  TfrChild* asking = SmallWindow(m, QStringLiteral("asking"));
  m.MdiArea()->setActiveSubWindow(m.SubWindowOf(active));
  ASSERT_EQ(m.ActiveChild(), active);

  app.Dialogs.PushMessageAnswer(QMessageBox::Yes);
  app.Dialogs.PushSaveAnswer(dir.filePath("asking"), 1);
  m.SubWindowOf(asking)->close();
  Settle();
  ASSERT_EQ(app.Dialogs.MessageTexts().size(), 1);
  EXPECT_TRUE(app.Dialogs.MessageTexts()[0].startsWith("Do you want to save changes"));
  EXPECT_EQ(FilesIn(dir.path()), QStringList{"asking.orbs"});
  EXPECT_EQ(m.Children().size(), 1u);  // saved, then closed
  EXPECT_FALSE(active->Document()->FileSaved);
  EXPECT_EQ(active->Document()->FileName, "Untitled1");

  // Cancelled for another window, then the menu command: the active window is written.
  TfrChild* other = SmallWindow(m, QStringLiteral("other"));
  m.MdiArea()->setActiveSubWindow(m.SubWindowOf(active));
  app.Dialogs.ClearCalls();
  m.FileSave1Execute(other);  // the dialog is cancelled
  EXPECT_EQ(app.Dialogs.CallsOf(ScriptedDialogService::Kind::Save).size(), 1u);
  EXPECT_FALSE(other->Document()->FileSaved);
  app.Dialogs.PushSaveAnswer(dir.filePath("active"), 1);
  m.Action("FileSaveAs1")->trigger();
  EXPECT_TRUE(active->Document()->FileSaved);
  EXPECT_EQ(active->Document()->FileName, dir.filePath("active.orbs").toStdString());
  EXPECT_FALSE(other->Document()->FileSaved);
  EXPECT_EQ(other->Document()->FileName, "Untitled1");
  other->Document()->FileSaved = true;
  CloseAllWindows(m);
}

// Nothing is replaced unasked: the question comes for the name really written, and a new
// document's relative name is never taken for its file.
TEST(OpenSave, NoFileIsReplacedUnasked) {
  AppSession app;
  TfrMain& m = app.Main();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TfrChild* c = SmallWindow(m, QStringLiteral("doc"));
  const QString x = dir.filePath("x.orbs");
  WriteBytes(x, "somebody else's file");

  // "x" becomes "x.orbs", which exists: asked, "No" keeps it.
  app.Dialogs.PushSaveAnswer(dir.filePath("x"), 1);
  app.Dialogs.PushMessageAnswer(QMessageBox::No);
  m.Action("FileSaveAs1")->trigger();
  ASSERT_EQ(app.Dialogs.MessageTexts().size(), 1);
  EXPECT_EQ(app.Dialogs.MessageTexts()[0], "x.orbs already exists.\nDo you want to replace it?");
  EXPECT_EQ(FileBytes(x), QByteArray("somebody else's file"));
  EXPECT_FALSE(c->Document()->FileSaved);
  EXPECT_EQ(c->Document()->FileName, "Untitled1");
  // "Yes" replaces it.
  app.Dialogs.ClearCalls();
  app.Dialogs.PushSaveAnswer(dir.filePath("x"), 1);
  app.Dialogs.PushMessageAnswer(QMessageBox::Yes);
  m.Action("FileSaveAs1")->trigger();
  EXPECT_EQ(app.Dialogs.MessageTexts().size(), 1);
  EXPECT_TRUE(FileBytes(x).startsWith("Orbs"));
  EXPECT_TRUE(c->Document()->FileSaved);
  // The same for a picture: "e" becomes "e.bmp".
  WriteBytes(dir.filePath("e.bmp"), "old picture");
  app.Dialogs.ClearCalls();
  app.Dialogs.PushSaveAnswer(dir.filePath("e"), 4);
  m.Action("FileSaveAs1")->trigger();  // the question gets the escape answer: No
  EXPECT_EQ(app.Dialogs.MessageTexts(), QStringList{"e.bmp already exists.\nDo you want to replace it?"});
  EXPECT_EQ(FileBytes(dir.filePath("e.bmp")), QByteArray("old picture"));

  // A file called "Untitled1" in the working folder is not a new document's file.
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  WriteBytes(dir.filePath("Untitled1"), "not a document");
  TfrChild* fresh = SmallWindow(m, QStringLiteral("fresh"));
  ASSERT_EQ(fresh->Document()->FileName, "Untitled1");
  app.Dialogs.ClearCalls();
  m.Action("FileSave1")->trigger();  // the dialog comes, and is cancelled
  QDir::setCurrent(cwd);
  EXPECT_EQ(app.Dialogs.CallsOf(ScriptedDialogService::Kind::Save).size(), 1u);
  EXPECT_EQ(FileBytes(dir.filePath("Untitled1")), QByteArray("not a document"));
  EXPECT_FALSE(fresh->Document()->FileSaved);
  fresh->Document()->FileSaved = true;
  CloseAllWindows(m);
}

// A document that cannot be written: the error box, the document unsaved under its old name, the
// old file byte for byte, no temporary file left.
TEST(OpenSave, AFailedDocumentWriteKeepsTheOldFileAndTheDocumentUnsaved) {
  AppSession app;
  TfrMain& m = app.Main();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TfrChild* c = SmallWindow(m, QStringLiteral("doc"));
  app.Dialogs.PushSaveAnswer(dir.filePath("old"), 1);
  m.Action("FileSave1")->trigger();
  const QString old = dir.filePath("old.orbs");
  const QByteArray bytes = FileBytes(old);
  ASSERT_TRUE(bytes.startsWith("Orbs"));
  c->Document()->AddToChart1(doctest::SmallUnit(4, -8), true);
  c->Document()->FileSaved = false;

  {
    WriteFailureReset reset;
    SetAtomicWriteFailAfter(16);  // the disk fills up after 16 bytes
    app.Dialogs.ClearCalls();
    m.Action("FileSave1")->trigger();
    ASSERT_EQ(app.Dialogs.MessageTexts().size(), 1);
    EXPECT_EQ(app.Dialogs.CallsOf(ScriptedDialogService::Kind::Message)[0].Icon, QMessageBox::Critical);
    EXPECT_FALSE(c->Document()->FileSaved);
    EXPECT_EQ(FileBytes(old), bytes);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"old.orbs"});
    EXPECT_TRUE(m.StatusPanel(4)->text().isEmpty());

    // Under a new name: the document keeps the name of its file.
    app.Dialogs.ClearCalls();
    app.Dialogs.PushSaveAnswer(dir.filePath("new"), 1);
    m.Action("FileSaveAs1")->trigger();
    EXPECT_EQ(app.Dialogs.MessageTexts().size(), 1);
    EXPECT_FALSE(c->Document()->FileSaved);
    EXPECT_EQ(c->Document()->FileName, old.toStdString());
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"old.orbs"});
  }
  // A folder that takes no new file (not for the superuser, who may write anywhere).
  if (geteuid() != 0) {
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    app.Dialogs.ClearCalls();
    m.Action("FileSave1")->trigger();
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(app.Dialogs.MessageTexts().size(), 1);
    EXPECT_FALSE(c->Document()->FileSaved);
    EXPECT_EQ(FileBytes(old), bytes);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"old.orbs"});
  }
  // Writable again: saved.
  app.Dialogs.ClearCalls();
  m.Action("FileSave1")->trigger();
  EXPECT_TRUE(app.Dialogs.Calls().empty());
  EXPECT_TRUE(c->Document()->FileSaved);
  EXPECT_NE(FileBytes(old), bytes);
  CloseAllWindows(m);
}

namespace {

// The main window with divinylbenzene open, its HOMO the active level, bars thick enough to show
// the highlight's colour.
struct ActiveHomo {
  TfrChild* c = nullptr;
  TMoSeries* homo = nullptr;
  bool Start(TfrMain& m) {
    if (!HaveFixture("gaussian/dvb_sp.out")) return false;
    if (!m.OpenCalculation(Fixture("gaussian/dvb_sp.out"), kFileTypeGaussian, false)) return false;
    c = m.ActiveChild();
    TDocument& d = *c->Document();
    d.Options()->MoOptions->Width = 3;
    d.ApplyOptions();
    TMoUnit* u = d.WorkMo->ListOfMoUnit()->Get(0);
    homo = u->ListOfMoSeries()->Get(34);
    d.ActiveSer = homo;
    c->SetActiveSer(homo);
    c->MoChart()->repaint();
    return true;
  }
};

}  // namespace

// Pictures through "Save As / Export...": sizes k times the chart's, the extension rules, SVG at
// the chart's size, the highlight left out of files and back on the screen afterwards, also after a
// failed write; the clipboard keeps the highlight.
TEST(OpenSave, ExportThroughSaveAsAndTheClipboard) {
  AppSession app;
  TfrMain& m = app.Main();
  ActiveHomo t;
  if (!t.Start(m)) GTEST_SKIP() << "fixtures absent";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QSize size = DiagramSize(*t.c);
  ASSERT_GT(CountColour(ScreenPicture(*t.c), kHighlighted), 50);
  const TColor active = t.homo->Color();

  // The PNG row is the first bitmap row; a typed ".bmp" or ".png" picks its row.
  const std::vector<std::tuple<int, QString, QString, int, QByteArray>> rows = {
      {7, "k4", "k4.bmp", 4, "bmp"},       {9, "k7", "k7.bmp", 7, "bmp"},  {3, "d", "d.png", 1, "png"},
      {4, "D.BMP", "D.BMP", 1, "bmp"},     {4, "e.png", "e.png", 1, "png"}, {3, "f.bmp", "f.bmp", 1, "bmp"}};
  for (const auto& [row, name, written, k, format] : rows) {
    SCOPED_TRACE(written.toStdString());
    app.Dialogs.PushSaveAnswer(dir.filePath(name), row);
    m.Action("FileSaveAs1")->trigger();
    QImageReader reader(dir.filePath(written));
    EXPECT_EQ(reader.format(), format);
    EXPECT_EQ(reader.size(), size * k);
    EXPECT_EQ(t.homo->Color(), active);
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("e.png.bmp")));
  EXPECT_FALSE(QFile::exists(dir.filePath("f.bmp.png")));
  // A line diagram is small as PNG.
  EXPECT_LT(QFileInfo(dir.filePath("d.png")).size(), QFileInfo(dir.filePath("D.BMP")).size() / 4);
  const QImage file(dir.filePath("d.png"));
  file.save(QString::fromStdString(OutputDir() + "/open_save_export_png_row.png"));
  EXPECT_EQ(CountColour(file, kHighlighted), 0);
  EXPECT_GT(CountColour(ScreenPicture(*t.c), kHighlighted), 50);  // back on the screen
  EXPECT_FALSE(t.c->SavingToClipBoard);

  app.Dialogs.PushSaveAnswer(dir.filePath("d"), 2);
  m.Action("FileSaveAs1")->trigger();
  QSvgRenderer svg(dir.filePath("d.svg"));
  ASSERT_TRUE(svg.isValid());
  EXPECT_EQ(svg.defaultSize(), size);
  EXPECT_TRUE(app.Dialogs.MessageTexts().isEmpty());
  EXPECT_EQ(t.c->Document()->FileName, "Untitled1");
  EXPECT_FALSE(t.c->Document()->FileSaved);

  // A path that cannot be written (its folder is a file): the error box, nothing written, the
  // highlight back and the window drawn for the screen.
  WriteBytes(dir.filePath("plain"), "x");
  app.Dialogs.PushSaveAnswer(dir.filePath("plain/e"), 4);
  m.Action("FileSaveAs1")->trigger();
  ASSERT_EQ(app.Dialogs.MessageTexts().size(), 1);
  EXPECT_TRUE(app.Dialogs.MessageTexts()[0].contains("Cannot create file")) << app.Dialogs.MessageTexts()[0].toStdString();
  EXPECT_EQ(t.homo->Color(), active);
  EXPECT_EQ(t.c->Document()->ActiveSer, t.homo);
  EXPECT_FALSE(t.c->SavingToClipBoard);
  EXPECT_GT(CountColour(t.c->MoChart()->grab().toImage(), kHighlighted), 50);

  // "Copy image to clipboard": PNG and SVG, with the highlight.
  QApplication::clipboard()->clear();
  m.Action("FileCopyToClipboard1")->trigger();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("image/png"));
  EXPECT_TRUE(mime->hasFormat("image/svg+xml"));
  QImage png;
  ASSERT_TRUE(png.loadFromData(mime->data("image/png"), "PNG"));
  EXPECT_EQ(png.size(), size);
  EXPECT_GT(CountColour(png, kHighlighted), 50);
  EXPECT_TRUE(QSvgRenderer(mime->data("image/svg+xml")).isValid());
  EXPECT_EQ(t.homo->Color(), active);
  EXPECT_FALSE(t.c->SavingToClipBoard);
  t.c->Document()->FileSaved = true;
  CloseAllWindows(m);
}

// A 7x bitmap that cannot be allocated: a message with its pixel size, no file.
TEST(OpenSave, AnUnallocatableBitmapNamesItsSizeAndWritesNothing) {
  AppSession app;
  TfrMain& m = app.Main();
  ActiveHomo t;
  if (!t.Start(m)) GTEST_SKIP() << "fixtures absent";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AllocatorReset reset;
  SetDiagramImageAllocator([](QSize) { return QImage(); });
  const QSize big = DiagramSize(*t.c) * 7;
  const TColor active = t.homo->Color();
  app.Dialogs.PushSaveAnswer(dir.filePath("huge"), 9);
  m.Action("FileSaveAs1")->trigger();
  EXPECT_EQ(app.Dialogs.MessageTexts(),
            QStringList{QStringLiteral("Not enough memory for a picture of %1 x %2 pixels").arg(big.width()).arg(big.height())});
  EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
  EXPECT_EQ(t.homo->Color(), active);
  t.c->Document()->FileSaved = true;
  CloseAllWindows(m);
}
