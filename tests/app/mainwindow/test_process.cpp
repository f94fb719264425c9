// The program itself under Xvfb (run by tests/with_xvfb.sh on a 1600x1000x24 screen): a document as
// argument is shown, Alt+F4 ends the program with status 0; an output as argument gives the
// reader's box and no document; a missing path gives nothing; only the first argument counts.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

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
std::string WriteDocument() { return WriteDvbDocument("process_dvb_sp.orbs"); }

// The bounding box of the pure white pixels between the toolbars and the status bar, left of the
// tool windows that stand at the screen's right edge (the chart's background of a new document
// window), and the saturated pixels (the level bars) inside it.
struct WhiteArea {
  QRect box;
  int white = 0;
  int coloured = 0;
};

// Pixels inside `ignore` do not count.
WhiteArea WhiteAreaOf(const QImage& img, const QRect& ignore = {}) {
  int left = img.width(), right = -1, top = img.height(), bottom = -1, white = 0;
  for (int y = 60; y < img.height() - 60; ++y)
    for (int x = 0; x < img.width() * 2 / 3; ++x)
      if (!ignore.contains(x, y) && img.pixelColor(x, y) == Qt::white) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++white;
      }
  WhiteArea a;
  a.white = white;
  if (right < 0) return a;
  a.box = QRect(QPoint(left, top), QPoint(right, bottom));
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (!ignore.contains(x, y) && img.pixelColor(x, y).saturation() > 100) ++a.coloured;
  return a;
}

// A document window's chart is on the screen: a large white area (a chart of at least 200 x 200
// pixels) with level bars in it.  After a file dialog, the part of the screen where it stood is
// left out: until the program paints there again it still shows the dialog's list, white with
// coloured icons.
bool DocumentPainted(const QImage& shot, const QRect& dialogPlace = {}) {
  if (shot.isNull()) return false;
  const WhiteArea a = WhiteAreaOf(shot, dialogPlace);
  return a.white > 40000 && a.coloured > 200;
}

}  // namespace

TEST(Process, DocumentArgumentIsShownAndAltF4Ends) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  const std::string doc = WriteDocument();
  ASSERT_FALSE(doc.empty());
  ProgramRun run({QString::fromStdString(doc)});
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  // A white diagram area about as large as a new document window: a third of the main window
  // wide (at least 125) and its height less min(half, 150), less the window's scroll bar, caption
  // and calculation headers; level bars inside it.  The screen is taken until the document window
  // has been painted at that size (the main window is fitted to the screen after it is shown).
  WhiteArea area;
  const auto wide = [](const QImage& img) { return std::max(img.width() / 3, 125) - 60; };
  const auto high = [](const QImage& img) { return img.height() - std::min(img.height() / 2, 150) - 140; };
  const QImage img = ShotWhen("process_document.png", [&](const QImage& shot) {
    area = WhiteAreaOf(shot);
    return area.box.width() >= wide(shot) && area.box.height() >= high(shot) && area.coloured > 200;
  });
  ASSERT_FALSE(img.isNull());
  EXPECT_GE(area.box.width(), wide(img)) << area.box.left() << ".." << area.box.right();
  EXPECT_GE(area.box.height(), high(img)) << area.box.top() << ".." << area.box.bottom();
  EXPECT_GT(area.coloured, 200);
  EXPECT_EQ(run.CloseWithAltF4(main), 0);  // no question: the document was not changed
}

TEST(Process, AnOutputAsArgumentGivesTheReadersBox) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  ProgramRun run({QString::fromStdString(Fixture("gaussian/dvb_sp.out"))});
  const QString box = WaitForWindow("^Error");
  ASSERT_FALSE(box.isEmpty());
  Shot("process_cannot_read.png");
  ASSERT_TRUE(FocusAndWait(box));
  Keys({"Return"});
  // The main window is on the screen before the box; Alt+F4 reaches it only once the box has gone
  // (its button takes the Return with a short animated click, and a modal box blocks the rest).
  ASSERT_TRUE(WaitForNoWindow("^Error"));
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty());
  EXPECT_EQ(run.CloseWithAltF4(main), 0);
}

TEST(Process, MissingPathAndSecondArgumentAreIgnored) {
  REQUIRE_PROCESS_TOOLS();
  QStringList args = {"/nonexistent/zentoralis/file.orbs"};
  if (HaveFixture("gaussian/dvb_sp.out")) args << QString::fromStdString(Fixture("gaussian/dvb_sp.out"));
  ProgramRun run(args);
  const QString main = WaitForWindow("^Zentoralis$");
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
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  // File > Open with the path typed into the file dialog, and the generator dialog's window.
  const auto openFile = [&](const std::string& path) -> QString {
    if (!OpenThroughTheFileDialog(main, QString::fromStdString(path))) return {};
    const QString selector = WaitForWindow("^Select MOLDEN generator");
    if (selector.isEmpty()) Shot("process_molden_failed.png");
    return selector;
  };

  // Cancel: no window (nothing to save afterwards), no message.
  {
    const std::string first = Fixture("molden/orca/nh3_orca.molden");
    const QString selector = openFile(first);
    ASSERT_FALSE(selector.isEmpty());
    Shot("process_molden_selector.png");
    ASSERT_TRUE(FocusAndWait(selector));
    Keys({"Escape"});
    ASSERT_TRUE(WaitForNoWindow("^Select MOLDEN generator"));
    EXPECT_TRUE(WaitForWindow("^Error", 3000).isEmpty());
    ASSERT_TRUE(FocusAndWait(main));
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
      ASSERT_TRUE(FocusAndWait(selector));
      // The checked item has the focus; the arrows move the choice.
      for (; item < f.Item; ++item) Keys({"Down"});
      for (; item > f.Item; --item) Keys({"Up"});
      if (f.Item == kMoldenORCA) {
        if (n == 0) Shot("process_molden_selector_orca.png");
        Keys({"Tab", "space"});  // no main output beside these files: uncheck the box
      }
      Keys({"Return"});
      ASSERT_TRUE(WaitForNoWindow("^Select MOLDEN generator"));
      if (std::filesystem::path(original).filename() == "orca_zn_cc_pvqz_pure.molden") {
        // 17 orbitals over 104 functions: one warning says the listing may be cut; the file opens.
        const QString warning = WaitForWindow("^Warning");
        EXPECT_FALSE(warning.isEmpty());
        if (!warning.isEmpty()) {
          ASSERT_TRUE(FocusAndWait(warning));
          Keys({"Return"});
          ASSERT_TRUE(WaitForNoWindow("^Warning"));
        }
      } else {
        EXPECT_TRUE(WaitForWindow("^Error|^Warning", 1500).isEmpty());
      }
      // Save the new window's document once its load has ended (the progress window, which takes
      // no keys, has gone), and read it back.
      const std::string saved = shortDir + "/s" + std::to_string(n++) + ".orbs";
      std::filesystem::remove(saved);
      ASSERT_TRUE(WaitForNoWindow("^Progress$"));
      ASSERT_TRUE(FocusAndWait(main));
      Keys({"ctrl+s"});
      ASSERT_TRUE(ChooseInFileDialog("Save As", QString::fromStdString(saved)));
      // The document is written beside and renamed over its name: read it once it is there.
      int orbitals = -1;
      WaitUntil([&] {
        if (std::filesystem::exists(saved)) orbitals = DocumentOrbitals(saved);
        return orbitals >= 0;
      });
      EXPECT_EQ(orbitals, MoldenOrbitals(file));
      if (orbitals < 0) Shot("process_molden_failed.png");
      std::filesystem::remove(saved);
      std::filesystem::remove(file);
    }
  }
  std::filesystem::remove_all(shortDir);
  EXPECT_GE(n, 12);
  // Unsaved documents are none (each was saved): a question would keep the program up.
  EXPECT_EQ(run.CloseWithAltF4(main), 0) << "the program did not end";
}

// F1 shows the help pages when the program is started straight from the build tree.
TEST(Process, HelpFromTheBuildTree) {
  REQUIRE_PROCESS_TOOLS();
  ProgramRun run({});
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty());
  ASSERT_TRUE(FocusAndWait(main));
  Keys({"F1"});
  const QString help = WaitForWindow("^Zentoralis Help");
  EXPECT_FALSE(help.isEmpty());
  Shot("process_help.png");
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
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  ASSERT_TRUE(OpenThroughTheFileDialog(main, QString::fromStdString(cut)));
  const QString box = WaitForWindow("^Error");
  ASSERT_FALSE(box.isEmpty());
  // The box's picture once its text is painted (dark pixels on its light face).
  const QString picture = QString::fromStdString(OutputDir() + "/process_cut_output_refused.png");
  QImage img;
  WaitUntil([&] {
    RunTool("import", {"-window", box, picture});
    img = QImage(picture);
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) dark += img.pixelColor(x, y).lightness() < 80 ? 1 : 0;
    return dark > 100;
  }, kDeadlineMs, 300);
  Shot("process_cut_output_screen.png");
  EXPECT_FALSE(img.isNull());
  EXPECT_GT(img.width(), 200);
  ASSERT_TRUE(FocusAndWait(box));
  Keys({"Return"});
  ASSERT_TRUE(WaitForNoWindow("^Error"));
  EXPECT_TRUE(WaitForWindow("^Error", 2000).isEmpty()) << "a second box";
  // No document came of it: there is nothing to save.
  ASSERT_TRUE(FocusAndWait(main));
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
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  // The main window fitted to the screen, then the document window painted in it (its chart's
  // white area with the level bars).
  SettledGeometry(main);
  const auto painted = [](const QImage& shot) { return DocumentPainted(shot); };
  const QImage img = ShotWhen("process_document_bottom.png", painted);
  ASSERT_TRUE(painted(img));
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

// The first window named `pattern` that shows within the deadline, else empty; a shot of the
// screen is kept under `shot` when it does not come.
QString ExpectWindow(const QString& pattern, const char* shot) {
  const QString id = WaitForWindow(pattern);
  if (id.isEmpty()) Shot(shot);
  return id;
}

// Presses the shortcut of "Calculations summary" with nothing else done (no window focused by
// hand, no mouse) once the load has ended (its progress window, which takes no keys, has gone),
// and tells whether the summary's window came.
bool SummaryComesFromTheKeyboard(const char* shot) {
  if (!WaitForNoWindow("^Progress$")) return false;
  Keys({"ctrl+shift+p"});
  const QString summary = WaitForWindow("^Calculations summary");
  if (summary.isEmpty()) {
    Shot(shot);
    return false;
  }
  // The summary takes the keyboard in its turn once the window manager has given it; Escape then
  // closes it.  (Pressed earlier, it goes to the main window, which the modal summary blocks.)
  if (!WaitForKeyboard(summary)) return false;
  Keys({"Escape"});
  return WaitForNoWindow("^Calculations summary");
}

}  // namespace

// The keyboard after a load, under openbox: a document given on the command line (the first
// start) and an output opened through File > Open (through the real file dialog, the later
// starts); each time the next key goes to the program's window, not to the progress window that
// was shown during the load.  Several fresh starts: a fault met at every second start cannot pass.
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
  ASSERT_TRUE(wm.Ok());
  constexpr int kStarts = 6;
  for (int start = 0; start < kStarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    // The first start also brings a document on the command line.
    ProgramRun run(start == 0 ? QStringList{QString::fromStdString(doc)} : QStringList{});
    const QString main = WaitForWindow("^Zentoralis$");
    ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
    // Each load has ended once its document window is painted (its chart's white area with the
    // level bars): the key is pressed then, never into a load still running.
    QRect dialog;
    const auto painted = [&](const QImage& shot) { return DocumentPainted(shot, dialog); };
    if (start == 0) {
      ASSERT_TRUE(painted(ShotWhen("process_keyboard_command_line_shown.png", painted)));
      EXPECT_TRUE(SummaryComesFromTheKeyboard("process_keyboard_command_line.png")) << "command line";
    } else {
      ASSERT_TRUE(OpenThroughTheFileDialog(main, output, &dialog));
      ASSERT_TRUE(painted(ShotWhen("process_keyboard_open_shown.png", painted)));
      EXPECT_TRUE(SummaryComesFromTheKeyboard("process_keyboard_open.png")) << "File > Open";
    }
  }
  std::filesystem::remove_all(dir);
}

// Under openbox, the questions of a load stand centred on the main window and in front of the
// program's other windows: the always-on-top tool windows and the progress window of the load.
TEST(Process, DialogsStandCentredInFrontOfToolsAndProgress) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("molden/orca/nh3_orca.molden")) GTEST_SKIP() << "fixtures absent";
  if (!HaveWindowManager()) GTEST_SKIP() << "needs openbox and xprop";
  const std::string dir = "/tmp/ztd" + std::to_string(QCoreApplication::applicationPid());
  std::filesystem::create_directories(dir);
  const QString molden = QString::fromStdString(dir + "/m");
  const QString spartan = QString::fromStdString(dir + "/w.out");  // no companions beside it
  std::filesystem::copy_file(Fixture("molden/orca/nh3_orca.molden"), molden.toStdString(),
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(std::string(ZT_TEST_DATA_DIR) + "/import/spartan/water_rhf.out", spartan.toStdString(),
                             std::filesystem::copy_options::overwrite_existing);
  WindowManagerRun wm;
  ASSERT_TRUE(wm.Ok());
  ProgramRun run({});
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  SettledGeometry(main);  // the main window is fitted, the tool windows take their places
  const qint64 pid = run.process.processId();

  const auto check = [&](const QString& dialog, const char* shot) {
    const QRect d = SettledGeometry(dialog);  // placed again once framed
    const QRect m = GeometryOf(main);
    Shot(shot);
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
      EXPECT_GT(level(dialog), level(other)) << "under " << WindowName(other).toStdString();
    }
  };

  // "Select MOLDEN generator", with the always-on-top tool windows shown.
  ASSERT_TRUE(OpenThroughTheFileDialog(main, molden));
  const QString selector = ExpectWindow("^Select MOLDEN generator", "process_selector_missing.png");
  ASSERT_FALSE(selector.isEmpty());
  check(selector, "process_selector_placed.png");
  ASSERT_TRUE(FocusAndWait(selector));
  Keys({"Escape"});
  ASSERT_TRUE(WaitForNoWindow("^Select MOLDEN generator"));

  // The Spartan question, asked while the progress window of the load is shown; then the box
  // that says what was loaded without the companions.
  ASSERT_TRUE(OpenThroughTheFileDialog(main, spartan));
  const QString question = ExpectWindow("^Would you like", "process_spartan_missing.png");
  ASSERT_FALSE(question.isEmpty());
  check(question, "process_spartan_placed.png");
  ASSERT_TRUE(FocusAndWait(question));
  Keys({"Escape"});
  const QString box = ExpectWindow("^(Warning|Information)", "process_spartan_box_missing.png");
  ASSERT_FALSE(box.isEmpty());
  check(box, "process_spartan_box_placed.png");
  ASSERT_TRUE(FocusAndWait(box));
  Keys({"Return"});
  std::filesystem::remove_all(dir);
}

namespace {

// Tools > Analyze electronic density from the keyboard (the last of the menu's first five
// commands); the window's id, empty when it did not come.
QString AnalyzeDensityFromTheMenu(const QString& main) {
  if (!FocusAndWait(main)) return {};
  Keys({"alt+t", "Down", "Down", "Down", "Down", "Return"});
  return WaitForWindow("^Analyze electronic density");
}

// Ends the program (Alt+F4) or closes the active document (Ctrl+F4) and answers "No" to the
// question about its changes (a second window named like the main one); false when no question
// came.
bool CloseAnsweringNo(const QString& main, const QString& keys) {
  if (!FocusAndWait(main)) return false;
  Keys({keys});
  const QString question = WaitForOtherWindow("^Zentoralis$", main);
  if (question.isEmpty() || !FocusAndWait(question)) return false;
  Keys({"alt+n"});
  return WaitUntil([&] { return !Windows("^Zentoralis$").contains(question); });
}

}  // namespace

// The density window shown for one output, closed, the output's window closed without saving and
// another output opened: the density window shown for that one (it once still used the first
// output's freed calculation and the program died).
TEST(Process, DensityWindowAfterItsDocumentWasClosed) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gamess/water_mp2.out") || !HaveFixture("gamess/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  ProgramRun run({});
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty()) << run.process.readAll().toStdString();
  // Each load has ended once its document window is painted (its chart's white area with the
  // level bars): the menu is asked for then, never during a load.
  QRect dialog;
  const auto painted = [&](const QImage& shot) { return DocumentPainted(shot, dialog); };
  ASSERT_TRUE(OpenThroughTheFileDialog(main, QString::fromStdString(Fixture("gamess/water_mp2.out")), &dialog));
  ASSERT_TRUE(painted(ShotWhen("process_density_first.png", painted)));
  QString density = AnalyzeDensityFromTheMenu(main);
  ASSERT_FALSE(density.isEmpty());
  ASSERT_TRUE(FocusAndWait(density));
  Keys({"Escape"});
  ASSERT_TRUE(WaitForNoWindow("^Analyze electronic density"));

  // Ctrl+F4 and "No" to the question about changes.
  Shot("process_density_question.png");
  ASSERT_TRUE(CloseAnsweringNo(main, "ctrl+F4"));
  dialog = QRect();
  ASSERT_FALSE(painted(ShotWhen("process_density_closed.png", [&](const QImage& shot) { return !painted(shot); })));
  const bool opened = OpenThroughTheFileDialog(main, QString::fromStdString(Fixture("gamess/dvb_sp.out")), &dialog);
  if (!opened) Shot("process_density_failed.png");
  ASSERT_TRUE(opened);
  ASSERT_TRUE(painted(ShotWhen("process_density_second.png", painted)));
  density = AnalyzeDensityFromTheMenu(main);
  Shot("process_density_again.png");
  ASSERT_EQ(run.process.state(), QProcess::Running) << run.process.readAll().toStdString();
  ASSERT_FALSE(density.isEmpty());
  ASSERT_TRUE(FocusAndWait(density));
  Keys({"Escape"});
  ASSERT_TRUE(WaitForNoWindow("^Analyze electronic density"));
  // The second output's window asks too when the program ends: "No" again.
  EXPECT_TRUE(CloseAnsweringNo(main, "alt+F4"));
  EXPECT_EQ(run.WaitForExit(), 0);
}
