// The program itself under Xvfb (run by xvfb-run -a -s "-screen 0 1600x1000x24"): a document as
// argument is shown, Alt+F4 ends the program with status 0; an output as argument gives the
// reader's box and no document; a missing path gives nothing; only the first argument counts.
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "document/document.h"
#include "import/dialogs.h"
#include "import/moUnitRead.h"
#include "orbitals/workmo.h"
#include "mainwindow_test_util.h"
#include "process_test_util.h"
#include "orbitals/calculation.h"

using namespace zt;
using namespace zt::mwtest;
using namespace zt::proctest;

namespace {

// A document written by the document layer from a fixture.
std::string WriteDocument() {
  std::unique_ptr<TMoUnit> unit = TMoUnit::CreateEmpty();
  if (!ReadFile(*unit, Fixture("gaussian/dvb_sp.out"), nullptr, kFileTypeGaussian)) return {};
  TDocument doc;
  doc.AddCalculation(std::move(unit));
  doc.ApplyOptions();
  doc.ShowAll(false);
  const std::string path = OutputDir() + "/process_dvb_sp.orbs";
  doc.SaveToOrbsFile(path);
  return path;
}

}  // namespace

TEST(Process, DocumentArgumentIsShownAndAltF4Ends) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  const std::string doc = WriteDocument();
  ASSERT_FALSE(doc.empty());
  ProgramRun run({QString::fromStdString(doc)});
  const QString main = WaitForWindow("^Zentoralis$", 20000);
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  QThread::msleep(1500);  // let the document window paint
  const QString shot = QString::fromStdString(OutputDir() + "/process_document.png");
  RunTool("import", {"-window", "root", shot}, 20000);
  QImage img(shot);
  ASSERT_FALSE(img.isNull());
  // A white diagram area about as large as a new document window: a third of the main window
  // wide (at least 125) and its height less min(half, 150), less the window's scroll bar, caption
  // and calculation headers.  The bounding box of pure white pixels between the toolbars and the
  // status bar is the chart's background.
  int left = img.width(), right = -1, top = img.height(), bottom = -1;
  for (int y = 60; y < img.height() - 60; ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == Qt::white) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  const int childW = std::max(img.width() / 3, 125), childH = img.height() - std::min(img.height() / 2, 150);
  EXPECT_GE(right - left + 1, childW - 60) << left << ".." << right;
  EXPECT_GE(bottom - top + 1, childH - 140) << top << ".." << bottom;
  // Level bars inside it.
  int coloured = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.saturation() > 100) ++coloured;
    }
  EXPECT_GT(coloured, 200);
  EXPECT_EQ(run.CloseWithAltF4(main), 0);  // no question: the document was not changed
}

TEST(Process, AnOutputAsArgumentGivesTheReadersBox) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  ProgramRun run({QString::fromStdString(Fixture("gaussian/dvb_sp.out"))});
  const QString box = WaitForWindow("^Error", 20000);
  ASSERT_FALSE(box.isEmpty());
  RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/process_cannot_read.png")}, 20000);
  RunTool("xdotool", {"windowfocus", "--sync", box});
  RunTool("xdotool", {"key", "Return"});
  const QString main = WaitForWindow("^Zentoralis$", 10000);
  ASSERT_FALSE(main.isEmpty());
  EXPECT_EQ(run.CloseWithAltF4(main), 0);
}

TEST(Process, MissingPathAndSecondArgumentAreIgnored) {
  REQUIRE_PROCESS_TOOLS();
  QStringList args = {"/nonexistent/zentoralis/file.orbs"};
  if (HaveFixture("gaussian/dvb_sp.out")) args << QString::fromStdString(Fixture("gaussian/dvb_sp.out"));
  ProgramRun run(args);
  const QString main = WaitForWindow("^Zentoralis$", 20000);
  ASSERT_FALSE(main.isEmpty());
  EXPECT_TRUE(WaitForWindow("^Error", 2000).isEmpty());
  EXPECT_EQ(run.CloseWithAltF4(main), 0);
}

namespace {


// The orbitals of both spins of every calculation of a document file.
int DocumentOrbitals(const std::string& path) {
  TDocument doc;
  if (!doc.LoadFromOrbsFile(path)) return -1;
  int n = 0;
  const TListOfMoUnit& list = *doc.WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    const TMoUnit* u = list.Get(i);
    if (u->KindActiveOrb() == 2) continue;  // the beta twin shares its lists with the alpha unit
    const TMOList& mo = *u->MoList();
    n += mo.FAlphaOrbitals ? mo.FAlphaOrbitals->Count() : 0;
    if (u->IsUHF && mo.FBetaOrbitals && mo.FBetaOrbitals != mo.FAlphaOrbitals) n += mo.FBetaOrbitals->Count();
  }
  return n;
}

int MoldenOrbitals(const std::string& path) {
  const QByteArray text = [&] {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  return static_cast<int>(text.count("Ene="));
}

}  // namespace

// The program as a user meets it: File > Open with the "Any file" row on each Molden file of ORCA,
// Turbomole and CFOUR; the real "Select MOLDEN generator" dialog answered from the keyboard; the
// window's document saved and read back holds as many orbitals as the file lists.  Closing the
// dialog first (Escape) gives no window and no message.
TEST(Process, MoldenFilesThroughAnyFileAndTheGeneratorDialog) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("molden/orca/nh3_orca.molden")) GTEST_SKIP() << "fixtures absent";
  ProgramRun run({});
  const QString main = WaitForWindow("^Zentoralis$", 30000);
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  // File > Open, the path typed into the file dialog (again when a busy machine lost keys), and
  // the generator dialog's window.
  const auto openFile = [&](const std::string& path) -> QString {
    QString open;
    for (int attempt = 0; attempt < 3 && open.isEmpty(); ++attempt) {
      RunTool("xdotool", {"windowfocus", "--sync", main});
      Keys({"ctrl+o"});
      open = WaitForWindow("^Open( |$)", 10000);
    }
    if (open.isEmpty()) return {};
    for (int attempt = 0; attempt < 3; ++attempt) {
      RunTool("xdotool", {"windowfocus", "--sync", open});
      QThread::msleep(300);
      Keys({"ctrl+a"});
      TypeText(QString::fromStdString(path));
      Keys({"Return"});
      const QString selector = WaitForWindow("^Select MOLDEN generator", 10000);
      if (!selector.isEmpty()) return selector;
      // Type again only into a file dialog still open, never into a later window.
      if (WaitForWindow("^Open( |$)", 500).isEmpty()) return WaitForWindow("^Select MOLDEN generator", 20000);
    }
    RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/process_molden_failed.png")}, 20000);
    return {};
  };

  // Cancel: no window (nothing to save afterwards), no message.
  {
    const std::string first = Fixture("molden/orca/nh3_orca.molden");
    const QString selector = openFile(first);
    ASSERT_FALSE(selector.isEmpty());
    RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/process_molden_selector.png")}, 20000);
    RunTool("xdotool", {"windowfocus", "--sync", selector});
    Keys({"Escape"});
    EXPECT_TRUE(WaitForWindow("^Error", 3000).isEmpty());
    RunTool("xdotool", {"windowfocus", "--sync", main});
    Keys({"ctrl+s"});
    EXPECT_TRUE(WaitForWindow("^Save As( |$)", 3000).isEmpty()) << "a document window was opened";
  }

  struct Folder {
    const char* Path;
    int Item;
  } folders[] = {{"molden/orca", kMoldenORCA}, {"molden/turbomole", kMoldenTurbomole}, {"molden/cfour", kMoldenCFOUR}};
  int item = kMoldenMolpro;  // the dialog keeps its last choice
  int n = 0;
  // Short names to type: copies of the fixtures in a short folder of their own.
  const std::string shortDir = "/tmp/ztp" + std::to_string(QCoreApplication::applicationPid());
  std::filesystem::create_directories(shortDir);
  for (const Folder& f : folders) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(Fixture(f.Path))) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& original : files) {
      SCOPED_TRACE(original);
      const std::string file = shortDir + "/m" + std::to_string(n);
      std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
      const QString selector = openFile(file);
      ASSERT_FALSE(selector.isEmpty());
      RunTool("xdotool", {"windowfocus", "--sync", selector});
      // The checked item has the focus; the arrows move the choice.
      for (; item < f.Item; ++item) Keys({"Down"});
      for (; item > f.Item; --item) Keys({"Up"});
      if (f.Item == kMoldenORCA) {
        if (n == 0) RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/process_molden_selector_orca.png")}, 20000);
        Keys({"Tab", "space"});  // no main output beside these files: uncheck the box
      }
      Keys({"Return"});
      if (std::filesystem::path(original).filename() == "orca_zn_cc_pvqz_pure.molden") {
        // 17 orbitals over 104 functions: one warning says the listing may be cut; the file opens.
        const QString warning = WaitForWindow("^Warning", 15000);
        EXPECT_FALSE(warning.isEmpty());
        if (!warning.isEmpty()) {
          RunTool("xdotool", {"windowfocus", "--sync", warning});
          Keys({"Return"});
        }
      } else {
        EXPECT_TRUE(WaitForWindow("^Error|^Warning", 1500).isEmpty());
      }
      // Save the new window's document and read it back.
      const std::string saved = shortDir + "/s" + std::to_string(n++) + ".orbs";
      std::filesystem::remove(saved);
      // A large file is still loading for a while: ask again until the dialog comes.
      QString save;
      for (int attempt = 0; attempt < 12 && save.isEmpty(); ++attempt) {
        RunTool("xdotool", {"windowfocus", "--sync", main});
        Keys({"ctrl+s"});
        save = WaitForWindow("^Save As( |$)", 5000);
      }
      ASSERT_FALSE(save.isEmpty());
      RunTool("xdotool", {"windowfocus", "--sync", save});
      TypeText(QString::fromStdString(saved));
      Keys({"Return"});
      // The document is written beside and renamed over its name: read it once it is there.
      QElapsedTimer t;
      t.start();
      int orbitals = -1;
      while (orbitals < 0 && t.elapsed() < 30000) {
        QThread::msleep(300);
        if (std::filesystem::exists(saved)) orbitals = DocumentOrbitals(saved);
      }
      EXPECT_EQ(orbitals, MoldenOrbitals(file));
      if (orbitals < 0)
        RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/process_molden_failed.png")}, 20000);
      std::filesystem::remove(saved);
      std::filesystem::remove(file);
    }
  }
  std::filesystem::remove_all(shortDir);
  EXPECT_GE(n, 12);
  RunTool("xdotool", {"windowfocus", "--sync", main});
  Keys({"alt+F4"});
  if (!run.process.waitForFinished(15000)) {
    // Unsaved documents are none (each was saved); a question would be a fault.
    ADD_FAILURE() << "the program did not end";
  }
}

// F1 shows the help pages when the program is started straight from the build tree.
TEST(Process, HelpFromTheBuildTree) {
  REQUIRE_PROCESS_TOOLS();
  ProgramRun run({});
  const QString main = WaitForWindow("^Zentoralis$", 30000);
  ASSERT_FALSE(main.isEmpty());
  RunTool("xdotool", {"windowfocus", "--sync", main});
  Keys({"F1"});
  const QString help = WaitForWindow("^Zentoralis Help", 15000);
  EXPECT_FALSE(help.isEmpty());
  RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/process_help.png")}, 20000);
  EXPECT_EQ(run.CloseWithAltF4(main), 0);
}

// A Gaussian output cut inside its coefficients (what a killed job leaves), opened with File >
// Open: the reader's box says that the file ends early and names its last line, and no document
// window opens.  The box is grabbed into the pictures folder to be looked at.
TEST(Process, ACutOutputOpenedFromTheMenuIsRefusedWithItsLastLine) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  // The copy keeps the coefficients' title and four lines after it.
  std::ifstream in(Fixture("gaussian/dvb_sp.out"), std::ios::binary);
  std::string text, line;
  int lines = 0, title = 0;
  while (std::getline(in, line)) {
    text += line + "\n";
    ++lines;
    if (title == 0 && line.find("Molecular Orbital Coefficients") != std::string::npos) title = lines;
    if (title > 0 && lines == title + 4) break;
  }
  ASSERT_GT(title, 0);
  const std::string dir = "/tmp/ztc" + std::to_string(QCoreApplication::applicationPid());
  std::filesystem::create_directories(dir);
  const std::string cut = dir + "/cut.out";
  std::ofstream(cut, std::ios::binary) << text;

  ProgramRun run({});
  const QString main = WaitForWindow("^Zentoralis$", 30000);
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  QString open;
  for (int attempt = 0; attempt < 3 && open.isEmpty(); ++attempt) {
    RunTool("xdotool", {"windowfocus", "--sync", main});
    Keys({"ctrl+o"});
    open = WaitForWindow("^Open( |$)", 10000);
  }
  ASSERT_FALSE(open.isEmpty());
  QString box;
  for (int attempt = 0; attempt < 3 && box.isEmpty(); ++attempt) {
    RunTool("xdotool", {"windowfocus", "--sync", open});
    QThread::msleep(300);
    Keys({"ctrl+a"});
    TypeText(QString::fromStdString(cut));
    Keys({"Return"});
    box = WaitForWindow("^Error", 10000);
    if (box.isEmpty() && WaitForWindow("^Open( |$)", 500).isEmpty()) box = WaitForWindow("^Error", 10000);
  }
  ASSERT_FALSE(box.isEmpty());
  QThread::msleep(500);  // let the box paint
  const QString picture = QString::fromStdString(OutputDir() + "/process_cut_output_refused.png");
  RunTool("import", {"-window", box, picture}, 20000);
  RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/process_cut_output_screen.png")}, 20000);
  const QImage img(picture);
  EXPECT_FALSE(img.isNull());
  EXPECT_GT(img.width(), 200);
  RunTool("xdotool", {"windowfocus", "--sync", box});
  Keys({"Return"});
  EXPECT_TRUE(WaitForWindow("^Error", 2000).isEmpty()) << "a second box";
  // No document came of it: there is nothing to save.
  RunTool("xdotool", {"windowfocus", "--sync", main});
  Keys({"ctrl+s"});
  EXPECT_TRUE(WaitForWindow("^Save As( |$)", 3000).isEmpty()) << "a document window was opened";
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.CloseWithAltF4(main), 0);
}

// The bottom of a document window as a chemist sees it: under the diagram's white chart (whose
// lowest rows hold the foot) comes only the one-row caption of the calculations and the window's
// edge, not a tall grey band that looks like the bottom of the plot and answers no double click.
TEST(Process, DocumentBottomIsTheChart) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  const std::string doc = WriteDocument();
  ASSERT_FALSE(doc.empty());
  ProgramRun run({QString::fromStdString(doc)});
  const QString main = WaitForWindow("^Zentoralis$", 20000);
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  QThread::msleep(2000);  // the document window paints, the main window is fitted
  const QString shot = QString::fromStdString(OutputDir() + "/process_document_bottom.png");
  RunTool("import", {"-window", "root", shot}, 20000);
  QImage img(shot);
  ASSERT_FALSE(img.isNull());
  // The document area's background, right of the new document window (a third of the width).
  const QColor background = img.pixelColor(img.width() / 2 + 50, img.height() / 2);
  ASSERT_NE(background, QColor(Qt::white));
  // The chart's bottom: the lowest white row in the left half, and a column where it is.
  int bottom = -1, column = -1;
  for (int x = 60; x < img.width() / 2; x += 5)
    for (int y = img.height() - 40; y > img.height() / 2; --y)
      if (img.pixelColor(x, y) == Qt::white) {
        if (y > bottom) {
          bottom = y;
          column = x;
        }
        break;
      }
  ASSERT_GT(bottom, 0);
  // From there down to the document area's background: the caption row and the window's edge.
  int band = 0;
  for (int y = bottom + 1; y < img.height() && img.pixelColor(column, y) != background; ++y) ++band;
  EXPECT_LE(band, 45) << "below the chart at x " << column << " from y " << bottom;
  EXPECT_EQ(run.CloseWithAltF4(main), 0);
}

namespace {


// The first window named `pattern` that shows within the time, else empty; a shot of the screen
// is kept under `shot` when it does not come.
QString ExpectWindow(const QString& pattern, int timeoutMs, const char* shot) {
  const QString id = WaitForWindow(pattern, timeoutMs);
  if (id.isEmpty()) RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/" + shot)}, 20000);
  return id;
}

// Presses the shortcut of "Calculations summary" with nothing else done (no window focused by
// hand, no mouse) and tells whether its window came.  A second press, later, tells a load still
// running (its progress window takes no keys) from a keyboard that went elsewhere for good.
bool SummaryComesFromTheKeyboard(const char* shot) {
  for (int press = 0; press < 2; ++press) {
    Keys({"ctrl+shift+p"});
    const QString summary = WaitForWindow("^Calculations summary", press == 0 ? 4000 : 8000);
    if (!summary.isEmpty()) {
      Keys({"Escape"});  // the summary has the keyboard in its turn; Escape closes it
      QThread::msleep(300);
      return true;
    }
  }
  RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/" + shot)}, 20000);
  return false;
}

// Types a path into the file dialog `caption` shows and accepts it (again when a busy machine
// lost keys and the dialog is still there); false when the dialog did not come or did not close.
bool ChooseInFileDialog(const QString& caption, const QString& path) {
  const QString pattern = "^" + caption + "( |$)";
  const QString dialog = WaitForWindow(pattern, 10000);
  if (dialog.isEmpty()) return false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    RunTool("xdotool", {"windowfocus", "--sync", dialog});
    QThread::msleep(300);
    Keys({"ctrl+a"});
    TypeText(path);
    QThread::msleep(500);  // the name completer settles before Return
    Keys({"Return"});
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000)
      if (WaitForWindow(pattern, 200).isEmpty()) return true;
  }
  return false;
}

}  // namespace

// The keyboard after a load, under openbox: a document given on the command line and an output
// opened through File > Open (through the real file dialog); each time the next key goes to the
// program's window, not to the progress window that was shown during the load.  Several fresh starts: a fault met at every second start cannot pass.
TEST(Process, KeyboardGoesToTheDocumentAfterEveryLoad) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gamess/water_mp2.out") || !HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  const std::string doc = WriteDocument();
  ASSERT_FALSE(doc.empty());
  const std::string dir = "/tmp/ztk" + std::to_string(QCoreApplication::applicationPid());
  std::filesystem::create_directories(dir);
  const QString output = QString::fromStdString(dir + "/w.out");
  std::filesystem::copy_file(Fixture("gamess/water_mp2.out"), output.toStdString(),
                             std::filesystem::copy_options::overwrite_existing);
  WindowManagerRun wm;
  constexpr int kStarts = 6;
  for (int start = 0; start < kStarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    // The first start also brings a document on the command line.
    ProgramRun run(start == 0 ? QStringList{QString::fromStdString(doc)} : QStringList{});
    const QString main = WaitForWindow("^Zentoralis$", 30000);
    ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
    if (start == 0) {
      QThread::msleep(1500);  // the document is read at the first show
      EXPECT_TRUE(SummaryComesFromTheKeyboard("process_keyboard_command_line.png")) << "command line";
    }
    RunTool("xdotool", {"windowfocus", "--sync", main});
    Keys({"ctrl+o"});
    ASSERT_TRUE(ChooseInFileDialog("Open", output));
    EXPECT_TRUE(SummaryComesFromTheKeyboard("process_keyboard_open.png")) << "File > Open";
  }
  std::filesystem::remove_all(dir);
}

// Under openbox, the questions of a load stand centred on the main window and in front of the
// program's other windows: the always-on-top tool windows and the progress window of the load.
TEST(Process, DialogsStandCentredInFrontOfToolsAndProgress) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("molden/orca/nh3_orca.molden")) GTEST_SKIP() << "fixtures absent";
  if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty())
    GTEST_SKIP() << "needs openbox and xprop";
  const std::string dir = "/tmp/ztd" + std::to_string(QCoreApplication::applicationPid());
  std::filesystem::create_directories(dir);
  const QString molden = QString::fromStdString(dir + "/m");
  const QString spartan = QString::fromStdString(dir + "/w.out");  // no companions beside it
  std::filesystem::copy_file(Fixture("molden/orca/nh3_orca.molden"), molden.toStdString(),
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(std::string(ZT_TEST_DATA_DIR) + "/import/spartan/water_rhf.out", spartan.toStdString(),
                             std::filesystem::copy_options::overwrite_existing);
  WindowManagerRun wm;
  ProgramRun run({});
  const QString main = WaitForWindow("^Zentoralis$", 30000);
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  QThread::msleep(1000);  // the tool windows take their places
  const qint64 pid = run.process.processId();

  const auto check = [&](const QString& dialog, const char* shot) {
    QThread::msleep(600);  // placed again once framed
    RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/" + shot)}, 20000);
    const QRect m = GeometryOf(main), d = GeometryOf(dialog);
    EXPECT_LE((m.center() - d.center()).manhattanLength(), 24)
        << "main " << m.x() << "," << m.y() << " " << m.width() << "x" << m.height() << "; dialog " << d.x() << ","
        << d.y() << " " << d.width() << "x" << d.height();
    const std::vector<qulonglong> stack = Stacking();
    const auto level = [&](const QString& id) {
      return std::find(stack.begin(), stack.end(), id.toULongLong()) - stack.begin();
    };
    ASSERT_LT(level(dialog), static_cast<long>(stack.size()));
    for (const QString& other : WindowsOf(pid)) {
      if (other == dialog || level(other) >= static_cast<long>(stack.size())) continue;
      EXPECT_GT(level(dialog), level(other)) << "under " << RunTool("xdotool", {"getwindowname", other}).toStdString();
    }
  };

  // "Select MOLDEN generator", with the always-on-top tool windows shown.
  RunTool("xdotool", {"windowfocus", "--sync", main});
  Keys({"ctrl+o"});
  ASSERT_TRUE(ChooseInFileDialog("Open", molden));
  const QString selector = ExpectWindow("^Select MOLDEN generator", 15000, "process_selector_missing.png");
  ASSERT_FALSE(selector.isEmpty());
  check(selector, "process_selector_placed.png");
  RunTool("xdotool", {"windowfocus", "--sync", selector});
  Keys({"Escape"});

  // The Spartan question, asked while the progress window of the load is shown; then the box
  // that says what was loaded without the companions.
  RunTool("xdotool", {"windowfocus", "--sync", main});
  Keys({"ctrl+o"});
  ASSERT_TRUE(ChooseInFileDialog("Open", spartan));
  const QString question = ExpectWindow("^Would you like", 15000, "process_spartan_missing.png");
  ASSERT_FALSE(question.isEmpty());
  check(question, "process_spartan_placed.png");
  RunTool("xdotool", {"windowfocus", "--sync", question});
  Keys({"Escape"});
  const QString box = ExpectWindow("^(Warning|Information)", 15000, "process_spartan_box_missing.png");
  ASSERT_FALSE(box.isEmpty());
  check(box, "process_spartan_box_placed.png");
  RunTool("xdotool", {"windowfocus", "--sync", box});
  Keys({"Return"});
  std::filesystem::remove_all(dir);
}

namespace {


// File > Open, the path typed into Qt's file dialog (again when a busy machine lost keys); true
// once the dialog has gone.
bool OpenFromTheMenu(const QString& main, const std::string& path) {
  QString open;
  for (int attempt = 0; attempt < 3 && open.isEmpty(); ++attempt) {
    RunTool("xdotool", {"windowfocus", "--sync", main});
    Keys({"ctrl+o"});
    open = WaitForWindow("^Open( |$)", 10000);
  }
  for (int attempt = 0; attempt < 3 && !open.isEmpty(); ++attempt) {
    RunTool("xdotool", {"windowfocus", "--sync", open});
    QThread::msleep(300);
    Keys({"ctrl+a"});
    TypeText(QString::fromStdString(path));
    Keys({"Return"});
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && !Windows("^Open( |$)").isEmpty()) QThread::msleep(200);
    if (Windows("^Open( |$)").isEmpty()) return true;
  }
  return false;
}

// Tools > Analyze electronic density from the keyboard (the last of the menu's first five
// commands); the window's id, empty when it did not come.
QString AnalyzeDensityFromTheMenu(const QString& main) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    RunTool("xdotool", {"windowfocus", "--sync", main});
    Keys({"alt+t", "Down", "Down", "Down", "Down", "Return"});
    const QString w = WaitForWindow("^Analyze electronic density", 10000);
    if (!w.isEmpty()) return w;
    Keys({"Escape", "Escape"});
  }
  return {};
}

}  // namespace

// The density window shown for one output, closed, the output's window closed without saving and
// another output opened: the density window shown for that one (it once still used the first
// output's freed calculation and the program died).
TEST(Process, DensityWindowAfterItsDocumentWasClosed) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gamess/water_mp2.out") || !HaveFixture("gamess/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  ProgramRun run({});
  const QString main = WaitForWindow("^Zentoralis$", 30000);
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  ASSERT_TRUE(OpenFromTheMenu(main, Fixture("gamess/water_mp2.out")));
  QString density = AnalyzeDensityFromTheMenu(main);
  ASSERT_FALSE(density.isEmpty());
  RunTool("xdotool", {"windowfocus", "--sync", density});
  Keys({"Escape"});
  QElapsedTimer t;
  t.start();
  while (!Windows("^Analyze electronic density").isEmpty() && t.elapsed() < 5000) QThread::msleep(200);
  ASSERT_TRUE(Windows("^Analyze electronic density").isEmpty());

  // Ctrl+F4 and "No" to the question about changes (a second window named like the main one).
  RunTool("xdotool", {"windowfocus", "--sync", main});
  Keys({"ctrl+F4"});
  QString question;
  t.restart();
  while (question.isEmpty() && t.elapsed() < 10000) {
    for (const QString& id : Windows("^Zentoralis$"))
      if (id != main) question = id;
    if (question.isEmpty()) QThread::msleep(200);
  }
  ASSERT_FALSE(question.isEmpty());
  RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/process_density_question.png")}, 20000);
  RunTool("xdotool", {"windowfocus", "--sync", question});
  Keys({"alt+n"});
  QThread::msleep(500);
  const bool opened = OpenFromTheMenu(main, Fixture("gamess/dvb_sp.out"));
  if (!opened)
    RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/process_density_failed.png")}, 20000);
  ASSERT_TRUE(opened);
  density = AnalyzeDensityFromTheMenu(main);
  RunTool("import", {"-window", "root", QString::fromStdString(OutputDir() + "/process_density_again.png")}, 20000);
  ASSERT_EQ(run.process.state(), QProcess::Running) << run.process.readAll().toStdString();
  ASSERT_FALSE(density.isEmpty());
  RunTool("xdotool", {"windowfocus", "--sync", density});
  Keys({"Escape"});
  QThread::msleep(500);
  // The second output's window asks too when the program ends: "No" again.
  RunTool("xdotool", {"windowfocus", "--sync", main});
  Keys({"alt+F4"});
  question.clear();
  t.restart();
  while (question.isEmpty() && t.elapsed() < 10000) {
    for (const QString& id : Windows("^Zentoralis$"))
      if (id != main) question = id;
    if (question.isEmpty()) QThread::msleep(200);
  }
  if (!question.isEmpty()) {
    RunTool("xdotool", {"windowfocus", "--sync", question});
    Keys({"alt+n"});
  }
  ASSERT_TRUE(run.process.waitForFinished(15000));
  EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.process.exitCode(), 0);
}
