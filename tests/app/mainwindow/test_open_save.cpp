// Getting files in: the open and add dialogs of the main window with their rows, every fixture
// through "Any file", damaged files, adding several files, files dropped from the desktop, a
// failure beyond the load of a document, and Qt's own file dialog behind the dialog service.
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <map>

#include "../dialog_player.h"
#include "app/docwindow/filefilters.h"
#include "app/spectrumwindow/ntopage.h"
#include "core/errors.h"
#include "doc_test_util.h"
#include "open_save_test_util.h"
#include "orbitals/calculation.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

// The offscreen platform has no OpenGL: the 3D panels of the spectrum window's NTO page are left
// out there (the Process tests run on X, with them).
class NoGLPanelsOffscreen : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) TNtoPage::SetUseGLPanel(false);
  }
};
[[maybe_unused]] ::testing::Environment* const kNoGLPanelsOffscreen =
    ::testing::AddGlobalTestEnvironment(new NoGLPanelsOffscreen);

bool HaveFixtures() { return std::filesystem::is_directory(ZT_FIXTURES_DIR); }

// The program that the Molden question names for a fixture folder.
int MoldenItemFor(const std::string& relative) {
  static const std::map<std::string, int> items = {
      {"molden/molpro/", kMoldenMolpro}, {"molden/turbomole/", kMoldenTurbomole},
      {"molden/orca/", kMoldenORCA},     {"molden/cfour/", kMoldenCFOUR}};
  for (const auto& [folder, item] : items)
    if (relative.rfind(folder, 0) == 0) return item;
  return kMoldenMolpro;
}

// Files that are no output of a supported program, by their place in the fixtures.
bool ExpectedUnsupported(const std::string& relative) {
  const std::filesystem::path p(relative);
  const std::string folder = p.parent_path().string();
  return p.extension() == ".fchk" || relative == "gamess/dvb_sp.dat" || folder == "cfour" ||
         (folder == "orca" && p.extension() == ".out") || folder == "nbo";
}

// The result of one "Open" through "Any file".
struct Outcome {
  int newWindows = 0;
  QStringList messages;
  int calculations = -1;  // of the new window
};

Outcome OpenThroughAnyFile(AppSession& app, const QString& file) {
  TfrMain& m = app.Main();
  const size_t windowsBefore = m.Children().size();
  app.Dialogs.ClearCalls();
  app.Dialogs.PushOpenAnswer({file}, kOpenDialogFirstRow);
  m.Action("FileOpen1")->trigger();
  Settle();
  Outcome o;
  o.newWindows = static_cast<int>(m.Children().size()) - static_cast<int>(windowsBefore);
  o.messages = app.Dialogs.MessageTexts();
  if (o.newWindows > 0) o.calculations = CalculationCount(m.Children().back());
  return o;
}

QString SavedDocument(TfrMain& m, const QString& file) {
  // A small document of two calculations, written as the program writes it.
  TfrChild* c = m.CreateChildForm(QStringLiteral("saved"));
  c->Document()->AddToChart1(doctest::SmallUnit(6, -12), true);
  c->Document()->AddToChart1(doctest::SmallUnit(4, -10), true);
  c->Document()->SaveToOrbsFile(file.toStdString());
  CloseAllWindows(m);
  return file;
}

}  // namespace

// Every real output goes through "Any file" into exactly one of: a new window whose document holds
// a calculation, or one message and no window.
TEST(OpenSave, EveryFixtureThroughAnyFileEndsInOneWindowOrOneMessage) {
  if (!HaveFixtures()) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  // The program's own dialog is the one asked.
  ASSERT_NE(dynamic_cast<TfrMOLDENselector*>(GetMoldenSelector()), nullptr);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ZT_FIXTURES_DIR)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(e.path(), ZT_FIXTURES_DIR).generic_string();
    if (rel.find('/') == std::string::npos) continue;  // the README and the checksums
    files.push_back(rel);
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 50u);
  int opened = 0, refused = 0;
  for (const std::string& rel : files) {
    SCOPED_TRACE(rel);
    MoldenSelectorUser user;
    user.Item = MoldenItemFor(rel);
    SpartanQuestionUser spartan;
    spartan.Cancel = true;
    const Outcome o = OpenThroughAnyFile(app, QString::fromStdString(Fixture(rel)));
    // Only a Molden file that does not name its writer asks, once.
    EXPECT_EQ(user.Shows, rel.rfind("molden/", 0) == 0 && rel.rfind("molden/molpro/", 0) != 0 ? 1 : 0);
    if (o.newWindows == 1) {
      // A listing shorter than its basis (the Zn file on purpose) loads with one warning.
      if (rel == "molden/orca/orca_zn_cc_pvqz_pure.molden") {
        ASSERT_EQ(o.messages.size(), 1);
        EXPECT_TRUE(o.messages[0].startsWith("The file lists 17 orbitals"));
      } else {
        EXPECT_TRUE(o.messages.isEmpty()) << o.messages.join(" | ").toStdString();
      }
      EXPECT_GE(o.calculations, 1);
      EXPECT_FALSE(ExpectedUnsupported(rel));
      ++opened;
    } else {
      EXPECT_EQ(o.newWindows, 0);
      ASSERT_EQ(o.messages.size(), 1);
      if (ExpectedUnsupported(rel)) {
        EXPECT_EQ(o.messages[0], "This file type is not supported by Zentoralis program");
      }
      ++refused;
    }
    // No window is ever left without a calculation.
    for (TfrChild* c : m.Children()) EXPECT_GE(CalculationCount(c), 1);
    CloseAllWindows(m);
  }
  EXPECT_GT(opened, 30);
  EXPECT_GT(refused, 10);
}

// Damaged and foreign files: one message, no window, no question about saving.
TEST(OpenSave, DamagedFilesGiveOneMessageAndNoWindow) {
  AppSession app;
  TfrMain& m = app.Main();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString empty = dir.filePath("empty.out"), tag = dir.filePath("tag.orbs"), noise = dir.filePath("noise.bin"),
                half = dir.filePath("half.orbs");
  WriteBytes(empty, {});
  WriteBytes(tag, "Orbs");
  {
    QRandomGenerator random(41);
    QByteArray bytes(64 * 1024, '\0');
    for (char& b : bytes) b = static_cast<char>(random.bounded(256));
    if (bytes.startsWith("Orbs")) bytes[0] = 'x';
    WriteBytes(noise, bytes);
  }
  const QString whole = SavedDocument(m, dir.filePath("whole.orbs"));
  const QByteArray doc = FileBytes(whole);
  ASSERT_GT(doc.size(), 100);
  WriteBytes(half, doc.left(doc.size() / 2));

  const std::vector<std::pair<QString, QString>> cases = {
      {empty, "Cannot read file '" + empty + "'"},
      {tag, "This file type is not supported by Zentoralis program"},
      {noise, "This file type is not supported by Zentoralis program"},
      {half, "Cannot read file '" + half + "'"}};
  for (const auto& [file, text] : cases) {
    SCOPED_TRACE(file.toStdString());
    const Outcome o = OpenThroughAnyFile(app, file);
    EXPECT_EQ(o.newWindows, 0);
    ASSERT_EQ(o.messages.size(), 1);
    // A document that cannot be read names the reason on the lines after the first.
    EXPECT_EQ(o.messages[0].section('\n', 0, 0), text);
    // A file with nothing in it is said to be empty, not of a type the program does not know.
    if (file == empty) EXPECT_EQ(o.messages[0].section('\n', 1), "The file is empty (0 bytes)");
    EXPECT_TRUE(m.Children().empty());
  }
  // The damaged document also through the document row and through a drop: still one message.
  app.Dialogs.ClearCalls();
  app.Dialogs.PushOpenAnswer({half}, 1);
  m.Action("FileOpen1")->trigger();
  Settle();
  ASSERT_EQ(app.Dialogs.MessageTexts().size(), 1);
  EXPECT_EQ(app.Dialogs.MessageTexts()[0].section('\n', 0, 0), "Cannot read file '" + half + "'");
  EXPECT_TRUE(m.Children().empty());
  app.Dialogs.ClearCalls();
  m.OpenDroppedFile(half.toStdString(), false);
  Settle();
  ASSERT_EQ(app.Dialogs.MessageTexts().size(), 1);
  EXPECT_EQ(app.Dialogs.MessageTexts()[0].section('\n', 0, 0), "Cannot read file '" + half + "'");
  EXPECT_TRUE(m.Children().empty());
  // The whole document opens.
  app.Dialogs.ClearCalls();
  const Outcome ok = OpenThroughAnyFile(app, whole);
  EXPECT_EQ(ok.newWindows, 1);
  EXPECT_EQ(ok.calculations, 2);
  EXPECT_TRUE(ok.messages.isEmpty());
  CloseAllWindows(m);
}

// Outputs a user damaged or added to, opened through "Any file": a Q-Chem output whose geometry
// table lost its title is refused with that said; a GAMESS run cut in the middle to which a whole
// Firefly run was appended opens that run, and says once that the file holds two.
TEST(OpenSave, DamagedQchemAndAppendedFireflyOutputs) {
  if (!HaveFixture("qchem/dvb_td.out") || !HaveFixture("gamess/dvb_sp.out") ||
      !HaveFixture("gamess/firefly_dvb_td.out"))
    GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto lines = [](const std::string& name) {
    QList<QByteArray> l = FileBytes(QString::fromStdString(Fixture(name))).split('\n');
    if (!l.isEmpty() && l.back().isEmpty()) l.removeLast();
    return l;
  };

  QList<QByteArray> qchem = lines("qchem/dvb_td.out");
  const auto title = std::find_if(qchem.begin(), qchem.end(),
                                  [](const QByteArray& l) { return l.contains("Standard Nuclear Orientation"); });
  ASSERT_NE(title, qchem.end());
  const int titleLine = static_cast<int>(title - qchem.begin()) + 1;
  qchem.erase(title);
  const QString noTitle = dir.filePath("no_title.out");
  WriteBytes(noTitle, qchem.join('\n') + '\n');
  const Outcome refused = OpenThroughAnyFile(app, noTitle);
  EXPECT_EQ(refused.newWindows, 0);
  ASSERT_EQ(refused.messages.size(), 1);
  QString text = refused.messages[0];
  text.replace('\r', '\n');
  EXPECT_EQ(text, "Cannot read file '" + noTitle + "'\nError in line " + QString::number(titleLine - 1) +
                      " or next\nThe atoms were not found: the file holds no table \"Standard Nuclear Orientation\".");
  EXPECT_TRUE(m.Children().empty());

  const QList<QByteArray> cut = lines("gamess/dvb_sp.out").mid(0, 1800);
  const QList<QByteArray> firefly = lines("gamess/firefly_dvb_td.out");
  const int opens = static_cast<int>(std::find_if(firefly.begin(), firefly.end(), [](const QByteArray& l) {
                                       return l.contains("EXECUTION OF FIREFLY BEGUN");
                                     }) - firefly.begin()) + 1;
  const QString appended = dir.filePath("appended.out");
  WriteBytes(appended, cut.join('\n') + '\n' + firefly.join('\n') + '\n');
  const Outcome read = OpenThroughAnyFile(app, appended);
  EXPECT_EQ(read.newWindows, 1);
  EXPECT_EQ(read.calculations, 1);
  ASSERT_EQ(read.messages.size(), 1);
  EXPECT_TRUE(read.messages[0].contains(QString("The file holds 2 runs: the last one (lines %1 to %2) was read.")
                                            .arg(cut.size() + opens)
                                            .arg(cut.size() + firefly.size())))
      << read.messages[0].toStdString();
  EXPECT_FALSE(read.messages[0].contains("cut")) << read.messages[0].toStdString();
  CloseAllWindows(m);
}

// The dialogs get the rows as the user reads them, start on their rows and folders, and map the
// chosen row by position.
TEST(OpenSave, OpenAndAddDialogsRowsAndFolders) {
  if (!HaveFixture("gamess/dvb_sp.out") || !HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  const QString gamess = QString::fromStdString(Fixture("gamess/dvb_sp.out"));
  const QString gaussian = QString::fromStdString(Fixture("gaussian/dvb_sp.out"));

  // "Gaussian output file" on a GAMESS output: read as Gaussian, the reader's message, no window.
  app.Dialogs.PushOpenAnswer({gamess}, 3);
  m.Action("FileOpen1")->trigger();
  auto opens = app.Dialogs.CallsOf(ScriptedDialogService::Kind::Open);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].File.Filters, OpenDialogFilters());
  EXPECT_EQ(opens[0].File.FilterIndex, kOpenDialogFirstRow);
  EXPECT_TRUE(opens[0].File.HideFilterDetails);
  EXPECT_FALSE(opens[0].File.Multiple);
  EXPECT_TRUE(m.Children().empty());
  ASSERT_EQ(app.Dialogs.MessageTexts().size(), 1);
  EXPECT_TRUE(app.Dialogs.MessageTexts()[0].startsWith("Cannot read file")) << app.Dialogs.MessageTexts()[0].toStdString();

  // The GAMESS row reads it; "Open" then starts on its row, "Add new diagram" on the row before
  // (the add dialog has no document row) and in the file's folder.
  app.Dialogs.ClearCalls();
  app.Dialogs.PushOpenAnswer({gamess}, 2);
  m.Action("FileOpen1")->trigger();
  ASSERT_EQ(m.Children().size(), 1u);
  EXPECT_TRUE(app.Dialogs.MessageTexts().isEmpty());
  m.Action("FileOpen1")->trigger();  // cancelled
  app.Dialogs.PushOpenAnswer({gaussian}, 2);  // the add dialog's row 2: Gaussian
  m.Action("FileAddToChart1")->trigger();
  opens = app.Dialogs.CallsOf(ScriptedDialogService::Kind::Open);
  ASSERT_EQ(opens.size(), 3u);
  EXPECT_EQ(opens[1].File.FilterIndex, 2);
  EXPECT_EQ(opens[1].File.Folder, QFileInfo(gamess).absolutePath());
  EXPECT_EQ(opens[2].File.Caption, "Add new diagram");
  EXPECT_EQ(opens[2].File.Filters, AddDialogFilters());
  EXPECT_TRUE(opens[2].File.Multiple);
  EXPECT_TRUE(opens[2].File.HideFilterDetails);
  EXPECT_EQ(opens[2].File.FilterIndex, AddRowAfterOpen(2));
  EXPECT_EQ(opens[2].File.Folder, QFileInfo(gamess).absolutePath());
  EXPECT_EQ(CalculationCount(m.ActiveChild()), 2);
  EXPECT_EQ(m.Children().size(), 1u);
  // The add dialog keeps its row; the open dialog takes the added file's folder.
  app.Dialogs.ClearCalls();
  m.Action("FileAddToChart1")->trigger();
  m.Action("FileOpen1")->trigger();
  opens = app.Dialogs.CallsOf(ScriptedDialogService::Kind::Open);
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0].File.FilterIndex, 2);
  EXPECT_EQ(opens[1].File.Folder, QFileInfo(gaussian).absolutePath());
  CloseAllWindows(m);
}

// Three files added at once, the second a saved document: the others join, one message.
TEST(OpenSave, AddingThreeFilesWithADocumentSecond) {
  if (!HaveFixture("gaussian/dvb_sp.out") || !HaveFixture("nwchem/dvb_sp_ks.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString doc = SavedDocument(m, dir.filePath("two.orbs"));
  TfrChild* target = m.CreateChildForm(QStringLiteral("target"));
  target->Document()->AddToChart1(doctest::SmallUnit(5, -11), true);
  target->Document()->FileSaved = true;
  app.Dialogs.ClearCalls();
  app.Dialogs.PushOpenAnswer({QString::fromStdString(Fixture("gaussian/dvb_sp.out")), doc,
                              QString::fromStdString(Fixture("nwchem/dvb_sp_ks.out"))},
                             kAddDialogFirstRow);
  m.Action("FileAddToChart1")->trigger();
  Settle();
  EXPECT_EQ(app.Dialogs.MessageTexts(), QStringList{"Cannot add one Zentoralis document to another"});
  ASSERT_EQ(m.Children().size(), 1u);
  EXPECT_EQ(CalculationCount(target), 3);
  const TListOfMoUnit& list = *target->Document()->WorkMo->ListOfMoUnit();
  EXPECT_EQ(QFileInfo(QString::fromStdString(list.Get(1)->FileName)).fileName(), "dvb_sp.out");
  EXPECT_EQ(QFileInfo(QString::fromStdString(list.Get(2)->FileName)).fileName(), "dvb_sp_ks.out");
  EXPECT_EQ(target->windowTitle(), "target");  // adding keeps the caption
  target->Document()->FileSaved = true;
  CloseAllWindows(m);
}

namespace {

QMimeData* UrlData(const QList<QUrl>& urls) {
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  return mime;
}

// Sends a drag-enter and a drop of `mime` at a point of the main window; whether each was taken.
std::pair<bool, bool> DragAndDrop(TfrMain& m, const QMimeData* mime, QPoint at) {
  QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  enter.setAccepted(false);
  QApplication::sendEvent(&m, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  drop.setAccepted(false);
  QApplication::sendEvent(&m, &drop);
  const bool entered = enter.isAccepted(), dropped = drop.isAccepted();
  Settle();
  return {entered, dropped};
}

// A point of the main window on the MDI area outside every document window.
QPoint BackgroundPoint(TfrMain& m) {
  QWidget* vp = m.MdiArea()->viewport();
  for (QPoint p : {QPoint(vp->width() - 5, vp->height() - 5), QPoint(5, vp->height() - 5),
                   QPoint(vp->width() - 5, 5)}) {
    bool free = true;
    for (QMdiSubWindow* s : m.MdiArea()->subWindowList()) free = free && !s->geometry().contains(p);
    if (free) return vp->mapTo(&m, p);
  }
  return {-1, -1};
}

QPoint ActiveWindowPoint(TfrMain& m) {
  QMdiSubWindow* s = m.SubWindowOf(m.ActiveChild());
  return m.MdiArea()->viewport()->mapTo(&m, s->geometry().center());
}

}  // namespace

// Drops: an output over the active window joins it, elsewhere it opens a window of its own; a
// document always gets a window; only the first file counts; anything but a local file is refused.
TEST(OpenSave, DroppedFiles) {
  if (!HaveFixture("gaussian/dvb_sp.out") || !HaveFixture("nwchem/dvb_sp_ks.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  m.resize(1000, 800);
  QApplication::processEvents();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QUrl gaussian = QUrl::fromLocalFile(QString::fromStdString(Fixture("gaussian/dvb_sp.out")));
  const QUrl nwchem = QUrl::fromLocalFile(QString::fromStdString(Fixture("nwchem/dvb_sp_ks.out")));
  const QUrl doc = QUrl::fromLocalFile(SavedDocument(m, dir.filePath("dropped.orbs")));
  const QPoint somewhere = m.MdiArea()->viewport()->mapTo(&m, QPoint(20, 20));

  // No window: a new one, wherever it lands.
  std::unique_ptr<QMimeData> mime(UrlData({gaussian}));
  EXPECT_EQ(DragAndDrop(m, mime.get(), somewhere), std::make_pair(true, true));
  ASSERT_EQ(m.Children().size(), 1u);
  TfrChild* first = m.ActiveChild();
  EXPECT_EQ(CalculationCount(first), 1);
  m.SubWindowOf(first)->setGeometry(10, 10, 400, 300);
  QApplication::processEvents();

  // Over the active window: joins it.  Two files: only the first counts.
  mime.reset(UrlData({nwchem, gaussian}));
  EXPECT_TRUE(m.DropIsInside(ActiveWindowPoint(m)));
  EXPECT_EQ(DragAndDrop(m, mime.get(), ActiveWindowPoint(m)), std::make_pair(true, true));
  ASSERT_EQ(m.Children().size(), 1u);
  ASSERT_EQ(CalculationCount(first), 2);
  EXPECT_EQ(QFileInfo(QString::fromStdString(first->Document()->WorkMo->ListOfMoUnit()->Get(1)->FileName)).fileName(),
            "dvb_sp_ks.out");

  // Over the empty background: a window of its own.
  const QPoint background = BackgroundPoint(m);
  ASSERT_NE(background, QPoint(-1, -1));
  EXPECT_FALSE(m.DropIsInside(background));
  mime.reset(UrlData({gaussian}));
  EXPECT_EQ(DragAndDrop(m, mime.get(), background), std::make_pair(true, true));
  ASSERT_EQ(m.Children().size(), 2u);
  EXPECT_EQ(CalculationCount(first), 2);
  EXPECT_EQ(CalculationCount(m.Children()[1]), 1);

  // A document over the active window: still a window of its own.
  mime.reset(UrlData({doc}));
  EXPECT_EQ(DragAndDrop(m, mime.get(), ActiveWindowPoint(m)), std::make_pair(true, true));
  ASSERT_EQ(m.Children().size(), 3u);
  EXPECT_EQ(CalculationCount(m.Children()[2]), 2);
  EXPECT_TRUE(app.Dialogs.MessageTexts().isEmpty());

  // Refused at once: a web address, a folder, a missing file, plain text.  Nothing opens.
  const std::vector<QMimeData*> refused = {UrlData({QUrl("http://example.org/dvb_sp.out")}),
                                           UrlData({QUrl::fromLocalFile(dir.path())}),
                                           UrlData({QUrl::fromLocalFile(dir.filePath("missing.out"))}),
                                           UrlData({QUrl("http://example.org/a.out"), gaussian})};
  auto* text = new QMimeData;
  text->setText(QString::fromStdString(Fixture("gaussian/dvb_sp.out")));
  std::vector<std::unique_ptr<QMimeData>> owned(refused.begin(), refused.end());
  owned.emplace_back(text);
  for (const auto& data : owned) {
    EXPECT_EQ(DragAndDrop(m, data.get(), ActiveWindowPoint(m)), std::make_pair(false, false));
  }
  EXPECT_EQ(m.Children().size(), 3u);
  EXPECT_TRUE(app.Dialogs.Calls().empty());

  // A file of no known kind: the message, nothing opened.
  const QString plain = dir.filePath("plain.txt");
  WriteBytes(plain, "nothing a chemistry program writes\n");
  mime.reset(UrlData({QUrl::fromLocalFile(plain)}));
  EXPECT_EQ(DragAndDrop(m, mime.get(), background), std::make_pair(true, true));
  EXPECT_EQ(app.Dialogs.MessageTexts(), QStringList{"This file type is not supported by Zentoralis program"});
  EXPECT_EQ(m.Children().size(), 3u);
  for (TfrChild* c : m.Children()) c->Document()->FileSaved = true;
  CloseAllWindows(m);
}

namespace {

// A spectrum window whose showing fails.
class FailingSpectrumWindow : public IToolWindow {
 public:
  QWidget* Widget() override { return &widget_; }
  void ShowFor(TDocument*) override { throw Exception("the spectrum window failed"); }

 private:
  QWidget widget_;
};

}  // namespace

// A failure after a document has been read is shown once in the error box (it used to be
// swallowed); the document read stays in its window.
TEST(OpenSave, AFailureBeyondTheLoadOfADocumentIsShownOnce) {
  AppSession app;
  TfrMain& m = app.Main();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The first output with excited states that reads into a document with a spectrum.
  bool found = false;
  for (const auto& [rel, code] : std::vector<std::pair<std::string, int>>{{"gamess/dvb_td.out", kFileTypeGamess},
                                                                          {"gaussian/dvb_td.out", kFileTypeGaussian},
                                                                          {"qchem/dvb_td.out", kFileTypeQchem},
                                                                          {"nwchem/dvb_td.out", kFileTypeNWChem}}) {
    if (!HaveFixture(rel) || !m.OpenCalculation(Fixture(rel), code, false)) continue;
    found = m.ActiveDocument()->WorkMo->IsHaveSpectrum();
    if (found) break;
    CloseAllWindows(m);
  }
  if (!found) GTEST_SKIP() << "no output with a spectrum";
  app.Dialogs.ClearCalls();
  const QString doc = dir.filePath("spectrum.orbs");
  m.ActiveDocument()->SaveToOrbsFile(doc.toStdString());
  CloseAllWindows(m);
  IToolWindow* spectrum = m.ToolWindow(ToolWindowId::Spectrum);
  FailingSpectrumWindow failing;
  m.RegisterToolWindow(ToolWindowId::Spectrum, &failing);

  app.Dialogs.ClearCalls();
  app.Dialogs.PushOpenAnswer({doc}, kOpenDialogFirstRow);
  m.Action("FileOpen1")->trigger();
  Settle();
  EXPECT_EQ(app.Dialogs.MessageTexts(), QStringList{"the spectrum window failed"});
  ASSERT_EQ(m.Children().size(), 1u);
  EXPECT_EQ(CalculationCount(m.Children()[0]), 1);

  app.Dialogs.ClearCalls();
  std::unique_ptr<QMimeData> mime(UrlData({QUrl::fromLocalFile(doc)}));
  DragAndDrop(m, mime.get(), BackgroundPoint(m));
  EXPECT_EQ(app.Dialogs.MessageTexts(), QStringList{"the spectrum window failed"});
  EXPECT_EQ(m.Children().size(), 2u);

  m.RegisterToolWindow(ToolWindowId::Spectrum, spectrum);
  CloseAllWindows(m);
}

namespace {

// Plays the user in Qt's file dialog once it is shown.
void OnFileDialog(const std::function<void(QFileDialog&)>& act) { (void)zt_test::OnDialog<QFileDialog>(act); }

// Types `text` into the dialog's file name field and presses its OK.  The field takes the text
// whether or not it has the focus yet (QFileDialog::selectFile leaves a focused field alone, so a
// selection made after the dialog was activated left it empty and OK did nothing).  A dialog that
// still stays open fails the test and is closed, rather than leaving the test waiting.
void TypeFileNameAndAccept(QFileDialog& d, const QString& text) {
  auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(text);
  QMetaObject::invokeMethod(&d, "accept");
  if (d.isVisible()) {
    ADD_FAILURE() << "the file dialog did not take " << text.toStdString();
    d.reject();
  }
}

QStringList ComboTexts(QFileDialog& d) {
  QStringList texts;
  if (auto* combo = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

}  // namespace

// The service's real dialogs: Qt's own, the rows as the user reads them, the row handed back by
// position.
TEST(OpenSave, RealDialogsOfTheServiceReturnTheRowByPosition) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"a.out", "b.log", "c.ORBS", "MOLDEN"}) WriteBytes(dir.filePath(name), "x");
  QtDialogService service;

  FileDialogRequest open;
  open.Caption = QStringLiteral("Open");
  open.Folder = dir.path();
  open.Filters = OpenDialogFilters();
  open.FilterIndex = kOpenDialogFirstRow;
  open.HideFilterDetails = true;
  QStringList shown;
  int startRow = -1;
  bool native = true;
  OnFileDialog([&](QFileDialog& d) {
    shown = ComboTexts(d);
    native = !d.testOption(QFileDialog::DontUseNativeDialog);
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    startRow = combo->currentIndex() + 1;
    combo->setCurrentIndex(2);  // "Gaussian output file", patterns like the GAMESS row's
    emit combo->activated(2);
    TypeFileNameAndAccept(d, dir.filePath("b.log"));
  });
  const FileDialogResult r = service.OpenFiles(nullptr, open);
  EXPECT_FALSE(native);
  EXPECT_EQ(startRow, 11);
  ASSERT_EQ(shown.size(), 11);
  EXPECT_EQ(shown[1], "Gamess output file (*.out, *.log)");
  EXPECT_EQ(shown[9], "NWChem output file (*.out; *.log)");
  EXPECT_EQ(shown[10], "Any file (*.*)");
  ASSERT_TRUE(r.Accepted);
  EXPECT_EQ(r.FilterIndex, 3);
  EXPECT_EQ(r.Files, QStringList{dir.filePath("b.log")});

  // The add dialog: several files, its own wording of the Q-Chem row.
  FileDialogRequest add = open;
  add.Filters = AddDialogFilters();
  add.FilterIndex = kAddDialogFirstRow;
  add.Multiple = true;
  OnFileDialog([&](QFileDialog& d) {
    shown = ComboTexts(d);
    TypeFileNameAndAccept(d, QStringLiteral("\"a.out\" \"MOLDEN\""));
  });
  const FileDialogResult a = service.OpenFiles(nullptr, add);
  ASSERT_EQ(shown.size(), 10);
  EXPECT_EQ(shown[2], "Q-Chem output file(*.dat, *.out, *.ref)");
  ASSERT_TRUE(a.Accepted);
  EXPECT_EQ(a.FilterIndex, 10);
  EXPECT_EQ(a.Files.size(), 2);

  // The save dialog: no question of its own when asked not to, the row chosen by position.
  FileDialogRequest save;
  save.Caption = QStringLiteral("Save As");
  save.Folder = dir.path();
  save.Filters = SaveAsDialogFilters();
  save.FilterIndex = 6;
  save.MustExist = false;
  save.OverwritePrompt = false;
  save.HideFilterDetails = true;
  bool confirms = true;
  OnFileDialog([&](QFileDialog& d) {
    shown = ComboTexts(d);
    startRow = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentIndex() + 1;
    confirms = !d.testOption(QFileDialog::DontConfirmOverwrite);
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    combo->setCurrentIndex(8);
    emit combo->activated(8);
    TypeFileNameAndAccept(d, dir.filePath("picture"));
  });
  const FileDialogResult s = service.SaveFile(nullptr, save);
  EXPECT_EQ(startRow, 6);
  EXPECT_FALSE(confirms);
  ASSERT_EQ(shown.size(), 9);
  EXPECT_EQ(shown[1], "Svg files (*.svg)");
  EXPECT_EQ(shown[2], "PNG image (*.png)");
  EXPECT_EQ(shown[8], "High resolution image 49x (*.bmp)");
  ASSERT_TRUE(s.Accepted);
  EXPECT_EQ(s.FilterIndex, 9);
  EXPECT_EQ(s.Files, QStringList{dir.filePath("picture")});
}

// The document windows take their chart cursors from the main window: the program's pictures for
// the tools, the platform's cross and I-beam.
TEST(OpenSave, DocumentWindowsGetTheProgramsCursors) {
  AppSession app;
  TfrMain& m = app.Main();
  TChildAppHooks& hooks = m;
  for (int n = 100; n <= 114; ++n) {
    const QCursor c = hooks.ChartCursorOf(n);
    EXPECT_EQ(c.shape(), Qt::BitmapCursor) << n;
    EXPECT_FALSE(c.pixmap().isNull()) << n;
  }
  EXPECT_EQ(hooks.ChartCursorOf(-3).shape(), Qt::CrossCursor);
  EXPECT_EQ(hooks.ChartCursorOf(-4).shape(), Qt::IBeamCursor);
  EXPECT_EQ(hooks.ChartCursorOf(7).shape(), Qt::ArrowCursor);
}
