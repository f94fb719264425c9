// Where the program's windows stand, tried as a user meets them: the real program on a private
// screen of 1600x1000 and of 1280x800 under openbox, driven with the keyboard and the mouse through
// its real dialogs, its windows found with xdotool and xwininfo and its pictures read from
// screenshots kept in the build tree.
// - An output with excited states opens the spectrum window, which docks at the right of the
//   document area: the document window opened with it, and one opened before it, stay inside
//   the area that is left; the new one is in front and active, its title-bar buttons showing.
// - The layout of the windows is the same at every fresh start.
// - At every fresh start on a fresh screen the main window's frame fills the screen, title bar
//   and borders included, and it and the tool windows it opens with stand at the same places,
//   none over another, whenever the window manager framed it; from the first moment they are
//   all seen they stand where they stay.
// - The dialogs of a fixed size come up centred on the main window where they stay.
// - The density window, which is modal, stands centred on the main window, on the screen and in
//   front of every tool window and palette; its Export button takes a click, its Plot menu opens
//   with Alt+P.
// - The four modal analysis windows stand in front of the tool windows and on the screen, and
//   the tool windows stay shown while one is up.
#include <QImage>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mainwindow_test_util.h"
#include "process_test_util.h"

using namespace zt::mwtest;
using namespace zt::proctest;

namespace {

struct ScreenSize {
  int width, height;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
const ScreenSize kScreens[] = {{1600, 1000}, {1280, 800}};

std::string Describe(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// Whether a pixel is of an active title bar's blue (not the grey of an inactive one, nor the
// white of a diagram).
bool Bluish(QRgb c) { return qBlue(c) > qRed(c) + 60 && qBlue(c) > 150; }

// The active document window's title bar inside the band [left, right) below `top`: the row
// where the longest run of title blue begins there; its run's ends, and how many title-bar
// buttons (blocks 10 to 24 pixels wide of a lighter blue than the bar) the row shows.
struct TitleBar {
  int row = -1, begin = 0, end = 0, buttons = 0;
};

TitleBar FindTitleBar(const QImage& shot, int left, int right, int top, int bottom) {
  TitleBar best;
  left = std::max(left, 0);
  right = std::min(right, shot.width());
  for (int y = std::max(top, 0); y < std::min(bottom, shot.height()); ++y) {
    // The longest run of blue on this row (buttons and title text included: all bluish or white).
    int runBegin = -1, bestBegin = 0, bestEnd = 0;
    for (int x = left; x <= right; ++x) {
      const bool in = x < right && Bluish(shot.pixel(x, y));
      if (in && runBegin < 0) runBegin = x;
      if (!in && runBegin >= 0) {
        if (x - runBegin > bestEnd - bestBegin) {
          bestBegin = runBegin;
          bestEnd = x;
        }
        runBegin = -1;
      }
    }
    if (bestEnd - bestBegin < 150) continue;
    // The bar's own blue is its most common colour; the buttons are blocks of a lighter one.
    const QRgb bar = shot.pixel(bestBegin + (bestEnd - bestBegin) / 3, y);
    int buttons = 0, block = 0;
    QRgb blockColour = 0;
    for (int x = bestBegin; x <= bestEnd; ++x) {
      const QRgb c = x < bestEnd ? shot.pixel(x, y) : bar;
      const bool lighter = qRed(c) + qGreen(c) + qBlue(c) > qRed(bar) + qGreen(bar) + qBlue(bar) + 60 && Bluish(c);
      if (lighter && block > 0 && c == blockColour) {
        ++block;
        continue;
      }
      if (block >= 10 && block <= 24) ++buttons;
      block = lighter ? 1 : 0;
      blockColour = c;
    }
    if (buttons > best.buttons || (best.row < 0)) best = TitleBar{y, bestBegin, bestEnd, buttons};
    if (best.buttons >= 3) break;
  }
  return best;
}

// A window's frame, title bar and borders included, as the window manager has it (its extents
// on the client window); empty when the window is not framed yet, but for a window that draws
// its own frame (`own`: the tool windows), whose frame is its rectangle.
QRect FrameOf(const QString& id, bool own) {
  const QString extents = RunTool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
  const QStringList v = extents.section('=', 1).split(',', Qt::SkipEmptyParts);
  const QRect client = GeometryOf(id);
  if (v.size() != 4) return own ? client : QRect();
  return client.adjusted(-v[0].trimmed().toInt(), -v[2].trimmed().toInt(), v[1].trimmed().toInt(),
                         v[3].trimmed().toInt());
}

// The program's tool windows by their captions.
struct Layout {
  QRect tools, fragments, composition, structure, spectrum;
};

QString ToolId(const QString& caption) { return WaitForWindow("^" + caption); }

// The main window and the tool windows it opens with, by their captions.
const char* const kStartWindows[] = {"Zentoralis", "Tools", "Fragments contributions", "MO composition", "Structure"};

// The frames of the start's windows (`ids` in the order of kStartWindows): the main window's as
// the window manager draws it (empty before it has framed it), the tool windows' their own.
std::vector<QRect> StartPlaces(const std::vector<QString>& ids) {
  std::vector<QRect> places;
  for (const QString& id : ids) places.push_back(FrameOf(id, id != ids.front()));
  return places;
}

std::string DescribePlaces(const std::vector<QRect>& places) {
  std::string text;
  for (size_t i = 0; i < places.size(); ++i) text += std::string(" ") + kStartWindows[i] + " " + Describe(places[i]) + ";";
  return text;
}

// Waits until a screenshot shows the active document window's title bar, its buttons at its
// right end, inside the band [left, right) of the rows `top` to `top` + 60: a document window in
// front and whole in the document area (the load that opened it has ended).  The last title bar
// seen goes to `bar`.
bool DocumentInFront(const std::string& shot, int left, int right, int top, TitleBar& bar) {
  return WaitUntil([&] {
    const QImage picture(Shot(shot));
    if (picture.isNull()) return false;
    bar = FindTitleBar(picture, left, right, top, top + 60);
    return bar.buttons >= 3;
  });
}

// Whether the window `id` (at `rect`) stands above every other window of the program it meets.
bool InFrontOfTheProgram(qint64 pid, const QString& id, const QRect& rect) {
  const std::vector<qulonglong> stack = Stacking();
  const auto level = [&](const QString& w) { return std::find(stack.begin(), stack.end(), w.toULongLong()) - stack.begin(); };
  for (const QString& other : WindowsOf(pid))
    if (other != id && GeometryOf(other).intersects(rect) && level(other) < static_cast<long>(stack.size()) &&
        level(other) > level(id))
      return false;
  return level(id) < static_cast<long>(stack.size());
}

// The program's other windows that meet `rect`, named, for a failure's message.
std::string WindowsMet(qint64 pid, const QString& id, const QRect& rect) {
  std::string met;
  for (const QString& other : WindowsOf(pid))
    if (other != id && GeometryOf(other).intersects(rect))
      met += " [" + WindowName(other).toStdString() + " " + Describe(GeometryOf(other)) + "]";
  // The whole stack, bottom to top, with each window's state and owner as the window manager has
  // them: what put a window over another.
  met += "\n  stack, bottom to top:";
  for (qulonglong w : Stacking())
    met += "\n  stack " + std::to_string(w) + " '" + WindowName(QString::number(w)).toStdString() + "' " +
           RunTool("xprop", {"-id", QString::number(w), "_NET_WM_STATE", "WM_TRANSIENT_FOR", "_NET_WM_WINDOW_TYPE"}).toStdString();
  return met;
}

// Whether the window is mapped and stands above the main window in the stack (the tool windows
// float over the documents).
bool ShownAboveMain(const QString& id, const QString& main) {
  if (!RunTool("xwininfo", {"-id", id}).contains("IsViewable")) return false;
  const std::vector<qulonglong> stack = Stacking();
  const auto at = [&](const QString& w) { return std::find(stack.begin(), stack.end(), w.toULongLong()); };
  return at(id) != stack.end() && at(main) != stack.end() && at(id) > at(main);
}

}  // namespace

// File > Open of an output without states and then of one with states (the spectrum window opens
// and docks): the second document's window is in front, active and whole inside the document
// area the docks leave, between the draw tools at the left and the spectrum window; at later
// starts the output with states alone gives the same.  Five fresh starts at each screen size give
// the same places of the tool windows, the spectrum window docked against those at the right.
TEST(ProcessWindows, DocumentsOpenInsideTheAreaTheDockedSpectrumLeaves) {
  REQUIRE_FRESH_SCREENS();
  if (!HaveFixture("gamess/water_mp2.out") || !HaveFixture("gamess/dvb_td.out")) GTEST_SKIP() << "fixtures absent";
  constexpr int kStarts = 5;
  constexpr int kTolerance = 4;  // pixels a real screen may differ by
  for (const ScreenSize& size : kScreens) {
    SCOPED_TRACE(size.Name());
    VirtualScreen screen(size.width, size.height);
    ASSERT_TRUE(screen.Ok());
    std::vector<Layout> layouts;
    for (int start = 0; start < kStarts; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      const std::string shot = "windows_documents_" + size.Name() + "_" + std::to_string(start) + ".png";
      ProgramRun run({});
      const QString main = WaitForWindow("^Zentoralis$");
      ASSERT_FALSE(main.isEmpty()) << run.Output().toStdString();
      const QRect tools = SettledGeometry(ToolId("Tools")), fragments = SettledGeometry(ToolId("Fragments contributions"));
      if (start == 0) {  // a document without states first: the second one is opened beside it
        ASSERT_TRUE(OpenThroughTheFileDialog(main, QString::fromStdString(Fixture("gamess/water_mp2.out"))));
        TitleBar first;
        ASSERT_TRUE(DocumentInFront("first_" + shot, tools.right() + 1, fragments.left(), tools.top(), first));
      }
      ASSERT_TRUE(OpenThroughTheFileDialog(main, QString::fromStdString(Fixture("gamess/dvb_td.out"))));
      const QString spectrumId = ToolId("Analyze spectrum");
      ASSERT_FALSE(spectrumId.isEmpty()) << Shot("missing_" + shot).toStdString();
      Layout l;
      l.spectrum = SettledGeometry(spectrumId);
      l.tools = SettledGeometry(ToolId("Tools"));
      l.fragments = SettledGeometry(ToolId("Fragments contributions"));
      l.composition = SettledGeometry(ToolId("MO composition"));
      l.structure = SettledGeometry(ToolId("Structure"));
      // The document area lies between the draw tools docked at the left and the spectrum
      // window; the document window's title bar, its buttons at its right end, is seen there.
      const int left = l.tools.right() + 1, right = l.spectrum.left();
      TitleBar bar;
      EXPECT_TRUE(DocumentInFront(shot, left, right, l.tools.top(), bar)) << "no active document window with its buttons between x " << left << " and " << right
                         << " (best row " << bar.row << ": " << bar.begin << ".." << bar.end << ", " << bar.buttons
                         << " buttons); see " << shot;
      EXPECT_LE(bar.end, right) << shot;
      // Docked: the spectrum window stands against the tool windows at the right.
      EXPECT_NEAR(l.spectrum.right() + 1, std::min(l.fragments.left(), l.structure.left()), kTolerance)
          << "spectrum " << Describe(l.spectrum) << ", fragments " << Describe(l.fragments);
      EXPECT_NEAR(l.spectrum.top(), l.fragments.top(), kTolerance);
      layouts.push_back(l);
      run.process.kill();
      run.process.waitForFinished(kDeadlineMs);
    }
    for (size_t i = 1; i < layouts.size(); ++i) {
      SCOPED_TRACE("start " + std::to_string(i) + " against start 0");
      const Layout &a = layouts[0], &b = layouts[i];
      const std::pair<const QRect*, const QRect*> pairs[] = {{&a.tools, &b.tools},
                                                             {&a.fragments, &b.fragments},
                                                             {&a.composition, &b.composition},
                                                             {&a.structure, &b.structure},
                                                             {&a.spectrum, &b.spectrum}};
      for (const auto& [p, q] : pairs) {
        EXPECT_NEAR(p->left(), q->left(), kTolerance) << Describe(*p) << " / " << Describe(*q);
        EXPECT_NEAR(p->top(), q->top(), kTolerance) << Describe(*p) << " / " << Describe(*q);
        EXPECT_NEAR(p->width(), q->width(), kTolerance) << Describe(*p) << " / " << Describe(*q);
        EXPECT_NEAR(p->height(), q->height(), kTolerance) << Describe(*p) << " / " << Describe(*q);
      }
    }
  }
}

// Tools > Analyze electronic density with an output without states (the palettes beside it) and
// with one with states (the docked spectrum window): the modal window lies on the screen, centred
// on the main window, and in front of every other window of the program that it meets; a click on its Export button
// opens the export dialog, and Alt+P opens its Plot menu, whose first command is Export.
TEST(ProcessWindows, DensityWindowStandsInFrontOfTheToolWindows) {
  REQUIRE_FRESH_SCREENS();
  if (!HaveFixture("gamess/water_mp2.out") || !HaveFixture("gamess/dvb_td.out")) GTEST_SKIP() << "fixtures absent";
  for (const ScreenSize& size : kScreens) {
    SCOPED_TRACE(size.Name());
    VirtualScreen screen(size.width, size.height);
    ASSERT_TRUE(screen.Ok());
    ProgramRun run({});
    const QString main = WaitForWindow("^Zentoralis$");
    ASSERT_FALSE(main.isEmpty()) << run.Output().toStdString();
    const qint64 pid = run.process.processId();
    for (const char* output : {"gamess/water_mp2.out", "gamess/dvb_td.out"}) {
      SCOPED_TRACE(output);
      const std::string name = std::filesystem::path(output).stem().string();
      const std::string stem = "windows_density_" + size.Name() + "_" + name;
      ASSERT_TRUE(OpenThroughTheFileDialog(main, QString::fromStdString(Fixture(output))));
      // The load has ended once its document window is in front (the first output), or once the
      // spectrum window has come and taken its place (the output with states).
      if (std::string(output) == "gamess/dvb_td.out") {
        ASSERT_FALSE(SettledGeometry(ToolId("Analyze spectrum")).isEmpty());
      } else {
        const QRect tools = SettledGeometry(ToolId("Tools"));
        const QRect right = SettledGeometry(ToolId("Fragments contributions"));
        TitleBar bar;
        ASSERT_TRUE(DocumentInFront(stem + "_document.png", tools.right() + 1, right.left(), tools.top(), bar));
      }
      // Tools > Analyze electronic density: the last of the menu's first five commands.
      ASSERT_TRUE(FocusAndWait(main));
      Keys({"alt+t", "Down", "Down", "Down", "Down", "Return"});
      const QString density = WaitForWindow("^Analyze electronic density");
      ASSERT_FALSE(density.isEmpty()) << Shot(stem + "_missing.png").toStdString();
      const QRect seen = GeometryOf(density);
      const QRect d = SettledGeometry(density);
      Shot(stem + ".png");
      // It comes up where it stays: a window that moves once the window manager has framed it
      // (its title bar first where its client was meant to be) takes a click aimed at it
      // elsewhere on a busy machine.
      EXPECT_EQ(seen, d) << "first seen at " << Describe(seen) << ", then at " << Describe(d);
      EXPECT_TRUE(QRect(0, 0, size.width, size.height).contains(d)) << Describe(d);
      // Centred on the main window (moved down no more than below its menu bar), not at its corner.
      const QRect m = GeometryOf(main);
      EXPECT_LE((m.center() - d.center()).manhattanLength(), 40) << "main " << Describe(m) << ", density " << Describe(d);
      // Nothing of the program over it: every window it meets is lower in the stack.
      EXPECT_TRUE(WaitUntil([&] { return InFrontOfTheProgram(pid, density, d); }))
          << "a window of the program over the density window " << Describe(d) << "; it meets"
          << WindowsMet(pid, density, d) << "; see " << stem << ".png";
      // A click on Export, the first button of the bar below the menu, and the export dialog.
      const QRect menuRow(d.left(), d.top(), d.width(), 22);
      RunTool("xdotool", {"mousemove", "--sync", QString::number(d.left() + 24), QString::number(menuRow.bottom() + 14)});
      RunTool("xdotool", {"click", "1"});
      QString dialog = WaitForWindow("^Export( |$)");
      EXPECT_FALSE(dialog.isEmpty()) << "the click on Export did not reach it; see " << Shot(stem + "_click.png").toStdString();
      if (!dialog.isEmpty()) {
        ASSERT_TRUE(FocusAndWait(dialog));
        Keys({"Escape"});
        ASSERT_TRUE(WaitForNoWindow("^Export( |$)"));
      }
      // Alt+P opens the Plot menu; Return runs its first command, Export.
      ASSERT_TRUE(FocusAndWait(density));
      Keys({"alt+p", "Return"});
      dialog = WaitForWindow("^Export( |$)");
      EXPECT_FALSE(dialog.isEmpty()) << "Alt+P; see " << Shot(stem + "_menu.png").toStdString();
      if (!dialog.isEmpty()) {
        ASSERT_TRUE(FocusAndWait(dialog));
        Keys({"Escape"});
        ASSERT_TRUE(WaitForNoWindow("^Export( |$)"));
      }
      ASSERT_TRUE(FocusAndWait(density));
      Keys({"Escape"});
      ASSERT_TRUE(WaitForNoWindow("^Analyze electronic density"));
    }
  }
}

// The four modal analysis windows of the Tools menu, opened with a document and the palettes
// beside it: each lies on the screen in front of every window of the program it meets, and the
// tool windows stay shown above the main window while it is up (a modal window hides nothing).
TEST(ProcessWindows, ModalAnalysisWindowsStandInFrontAndHideNoToolWindow) {
  REQUIRE_FRESH_SCREENS();
  if (!HaveFixture("gamess/water_mp2.out")) GTEST_SKIP() << "fixture absent";
  // The window's caption and how many times Down moves from the first command of the Tools menu
  // to its command.
  struct Analysis {
    const char* caption;
    int downs;
  };
  const Analysis kAnalyses[] = {{"Calculate populations and valences", 0},
                                {"Analyze MO compositions", 1},
                                {"Analyze bonds", 2},
                                {"Analyze electronic density", 4}};
  const char* kTools[] = {"Tools", "Fragments contributions", "MO composition", "Structure"};
  for (const ScreenSize& size : kScreens) {
    SCOPED_TRACE(size.Name());
    VirtualScreen screen(size.width, size.height);
    ASSERT_TRUE(screen.Ok());
    ProgramRun run({});
    const QString main = WaitForWindow("^Zentoralis$");
    ASSERT_FALSE(main.isEmpty()) << run.Output().toStdString();
    const qint64 pid = run.process.processId();
    ASSERT_TRUE(OpenThroughTheFileDialog(main, QString::fromStdString(Fixture("gamess/water_mp2.out"))));
    const QRect tools = SettledGeometry(ToolId("Tools"));
    const QRect right = SettledGeometry(ToolId("Fragments contributions"));
    TitleBar bar;
    ASSERT_TRUE(DocumentInFront("windows_modal_" + size.Name() + "_document.png", tools.right() + 1, right.left(),
                                tools.top(), bar));
    for (const Analysis& a : kAnalyses) {
      SCOPED_TRACE(a.caption);
      const std::string stem = "windows_modal_" + size.Name() + "_" + std::to_string(a.downs);
      ASSERT_TRUE(FocusAndWait(main));
      QStringList keys{"alt+t"};
      for (int i = 0; i < a.downs; ++i) keys << "Down";
      keys << "Return";
      Keys(keys);
      const QString id = WaitForWindow(QStringLiteral("^") + a.caption);
      ASSERT_FALSE(id.isEmpty()) << Shot(stem + "_missing.png").toStdString();
      const QRect r = SettledGeometry(id);
      EXPECT_TRUE(QRect(0, 0, size.width, size.height).contains(r)) << Describe(r);
      EXPECT_TRUE(WaitUntil([&] { return InFrontOfTheProgram(pid, id, r); }))
          << "a window of the program over " << Describe(r) << "; it meets" << WindowsMet(pid, id, r) << "; see "
          << Shot(stem + ".png").toStdString();
      for (const char* tool : kTools) {
        const QString t = ToolId(tool);
        EXPECT_TRUE(ShownAboveMain(t, main)) << tool << " is hidden while the window is up; see "
                                             << Shot(stem + "_tools.png").toStdString();
      }
      Shot(stem + ".png");
      ASSERT_TRUE(FocusAndWait(id));
      Keys({"Escape"});
      ASSERT_TRUE(WaitForNoWindow(QStringLiteral("^") + a.caption));
    }
  }
}

// Fresh starts of the program, each on a fresh screen with its own window manager (the window
// manager framing the main window sooner or later than the program asks for its place, as on a
// busy machine): the main window's frame, title bar and borders included, fills the screen at
// every start; the main window and the four tool windows it opens with stand at one set of
// places at every start, and no tool window covers another.
TEST(ProcessWindows, EveryStartGivesTheMainWindowWholeAndOneLayout) {
  REQUIRE_FRESH_SCREENS();
  // More starts by hand: ZT_STARTS=8.
  const int starts = std::max(2, qEnvironmentVariableIntValue("ZT_STARTS"));
  const auto& kWindows = kStartWindows;
  for (const ScreenSize& size : kScreens) {
    SCOPED_TRACE(size.Name());
    std::vector<std::vector<QRect>> layouts;
    for (int start = 0; start < starts; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      VirtualScreen screen(size.width, size.height);
      ASSERT_TRUE(screen.Ok());
      ProgramRun run({});
      const QString main = WaitForWindow("^Zentoralis$");
      ASSERT_FALSE(main.isEmpty()) << run.Output().toStdString();
      std::vector<QString> ids;
      for (const char* caption : kWindows) {
        ids.push_back(WaitForWindow(QStringLiteral("^") + caption + "$"));
        ASSERT_FALSE(ids.back().isEmpty()) << caption;
      }
      // Every window framed and at one place for a while: the places the start ends with.
      std::vector<QRect> places;
      int changes = 0;
      const bool steady = WaitUntilSteady(
          [&] { return StartPlaces(ids); },
          [](const std::vector<QRect>& now) {
            return std::none_of(now.begin(), now.end(), [](const QRect& r) { return r.isEmpty(); });
          },
          places, changes, 2000);
      const std::string shot = "windows_start_" + size.Name() + "_" + std::to_string(start) + ".png";
      Shot(shot);
      ASSERT_TRUE(steady) << "the windows never kept their places; see " << shot;
      const QRect screenRect(0, 0, size.width, size.height);
      EXPECT_EQ(places[0], screenRect) << "main window's frame " << Describe(places[0]) << "; see " << shot;
      for (size_t i = 1; i < places.size(); ++i) {
        EXPECT_TRUE(screenRect.contains(places[i])) << kWindows[i] << " " << Describe(places[i]);
        for (size_t j = i + 1; j < places.size(); ++j)
          EXPECT_FALSE(places[i].intersects(places[j]))
              << kWindows[i] << " " << Describe(places[i]) << " covers " << kWindows[j] << " " << Describe(places[j])
              << "; see " << shot;
      }
      // The places in the log, for the figures of a run by hand.
      std::fprintf(stderr, "[process test] %s start %d:%s\n", size.Name().c_str(), start, DescribePlaces(places).c_str());
      layouts.push_back(places);
      run.process.kill();
      run.process.waitForFinished(kDeadlineMs);
    }
    for (size_t start = 1; start < layouts.size(); ++start)
      for (size_t i = 0; i < layouts[start].size(); ++i)
        EXPECT_EQ(layouts[start][i], layouts[0][i])
            << kWindows[i] << " at start " << start << ": " << Describe(layouts[start][i]) << ", at start 0: "
            << Describe(layouts[0][i]);
  }
}

// Fresh starts of the program, each on a fresh screen with its own window manager: from the first
// moment the main window and every tool window it opens with are all seen, each stands where it
// stays.  A tool window shown at a place the main window's start-up later moves it from stands
// meanwhile over the toolbar and takes a click aimed at Open.  The places are read as soon as all
// the windows are seen, then every 100 ms for 10 s, which is longer than the start-up ever took
// to move them.
TEST(ProcessWindows, TheWindowsOfTheStartComeUpWhereTheyStay) {
  REQUIRE_FRESH_SCREENS();
  constexpr int kWatchMs = 10000;
  // More starts by hand: ZT_STARTS=8.
  const int starts = std::max(2, qEnvironmentVariableIntValue("ZT_STARTS"));
  for (const ScreenSize& size : kScreens) {
    SCOPED_TRACE(size.Name());
    for (int start = 0; start < starts; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      VirtualScreen screen(size.width, size.height);
      ASSERT_TRUE(screen.Ok());
      QElapsedTimer sinceStart;
      sinceStart.start();
      ProgramRun run({});
      // As often as the tools allow, until every window of the start is seen at once.
      std::vector<QString> ids;
      const bool seen = WaitUntil(
          [&] {
            ids.clear();
            for (const char* caption : kStartWindows) {
              const QStringList found = Windows(QStringLiteral("^") + caption + "$");
              if (found.isEmpty()) return false;
              ids.push_back(found.first());
            }
            return true;
          },
          kDeadlineMs, 10);
      ASSERT_TRUE(seen) << run.Output().toStdString();
      const std::vector<QRect> first = StartPlaces(ids);
      const qint64 shownAfter = sinceStart.elapsed();
      const std::string stem = "windows_first_seen_" + size.Name() + "_" + std::to_string(start);
      Shot(stem + ".png");
      std::fprintf(stderr, "[process test] %s start %d, all seen %lld ms after the start:%s\n", size.Name().c_str(),
                   start, static_cast<long long>(shownAfter), DescribePlaces(first).c_str());
      EXPECT_FALSE(first.front().isEmpty()) << "the main window was seen before it was framed";
      // Watched for a while: every reading is the first.
      QElapsedTimer watch;
      watch.start();
      std::vector<QRect> now = first;
      qint64 movedAt = -1;
      if (WaitUntil(
              [&] {
                now = StartPlaces(ids);
                return now != first;
              },
              kWatchMs, 100)) {
        movedAt = watch.elapsed();
        Shot(stem + "_moved.png");
      }
      for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(now[i], first[i]) << kStartWindows[i] << " first seen at " << Describe(first[i]) << ", "
                                    << movedAt << " ms later at " << Describe(now[i]) << "; see " << stem << ".png";
      run.process.kill();
      run.process.waitForFinished(kDeadlineMs);
    }
  }
}

// The dialogs of a fixed size at their first opening, on a fresh screen under openbox: the
// Molden generator selector (File > Open of a Molden file) and the energy range (Ctrl+R with a
// document): each comes up where it stays, centred on the main window.  A window manager draws no
// handle along the bottom of a window that cannot be sized, so such a dialog's frame is not the
// main window's: placed as if it were, it comes up too high and moves once it is framed.
TEST(ProcessWindows, DialogsOfAFixedSizeComeUpCentredWhereTheyStay) {
  REQUIRE_FRESH_SCREENS();
  if (!HaveFixture("molden/orca/nh3_orca.molden") || !HaveFixture("gamess/water_mp2.out"))
    GTEST_SKIP() << "fixtures absent";
  // The frame of a dialog as soon as it is seen (looked for as often as the tools allow), and
  // once it has kept its place for a while.
  const auto firstAndSettled = [](const QString& pattern, QString& id, QRect& first, QRect& settled) {
    if (!WaitUntil(
            [&] {
              const QStringList found = Windows(pattern);
              if (!found.isEmpty()) id = found.first();
              return !found.isEmpty();
            },
            kDeadlineMs, 10))
      return false;
    first = FrameOf(id, false);
    int changes = 0;
    return WaitUntilSteady([&] { return FrameOf(id, false); }, [](const QRect& r) { return !r.isEmpty(); }, settled,
                           changes, 1000);
  };
  for (const ScreenSize& size : kScreens) {
    SCOPED_TRACE(size.Name());
    VirtualScreen screen(size.width, size.height);
    ASSERT_TRUE(screen.Ok());
    ProgramRun run({});
    const QString main = WaitForWindow("^Zentoralis$");
    ASSERT_FALSE(main.isEmpty()) << run.Output().toStdString();
    // The start-up has ended once the tool windows it opens with are seen (they come only at the
    // main window's final place).
    ASSERT_FALSE(ToolId("Structure").isEmpty());
    const QRect mainFrame = FrameOf(main, false);
    const struct {
      const char* name;
      const char* pattern;
      std::function<bool()> open;
    } dialogs[] = {
        {"Molden generator selector", "^Select MOLDEN generator",
         [&] { return OpenThroughTheFileDialog(main, QString::fromStdString(Fixture("molden/orca/nh3_orca.molden"))); }},
        {"energy range", "^Select energy range",
         [&] {
           if (!OpenThroughTheFileDialog(main, QString::fromStdString(Fixture("gamess/water_mp2.out")))) return false;
           // Once the load has ended: its document window is in front.
           const QRect tools = SettledGeometry(ToolId("Tools"));
           const QRect right = SettledGeometry(ToolId("Fragments contributions"));
           TitleBar bar;
           if (!DocumentInFront("windows_fixed_dialog_" + size.Name() + "_document.png", tools.right() + 1, right.left(),
                                tools.top(), bar) ||
               !FocusAndWait(main))
             return false;
           Keys({"ctrl+r"});
           return true;
         }},
    };
    for (const auto& d : dialogs) {
      SCOPED_TRACE(d.name);
      const std::string stem = "windows_fixed_dialog_" + size.Name() + "_" + std::string(d.name).substr(0, 6);
      ASSERT_TRUE(d.open());
      QString id;
      QRect first, settled;
      ASSERT_TRUE(firstAndSettled(d.pattern, id, first, settled)) << Shot(stem + "_missing.png").toStdString();
      Shot(stem + ".png");
      std::fprintf(stderr, "[process test] %s %s: first seen %s, then %s\n", size.Name().c_str(), d.name,
                   Describe(first).c_str(), Describe(settled).c_str());
      EXPECT_EQ(first, settled) << "first seen at " << Describe(first) << ", then at " << Describe(settled);
      // Centred on the main window's frame (to the pixel that an odd difference of sizes leaves).
      EXPECT_LE(std::abs(settled.center().x() - mainFrame.center().x()), 1)
          << Describe(settled) << " on " << Describe(mainFrame);
      EXPECT_LE(std::abs(settled.center().y() - mainFrame.center().y()), 1)
          << Describe(settled) << " on " << Describe(mainFrame);
      ASSERT_TRUE(FocusAndWait(id));
      Keys({"Escape"});
      ASSERT_TRUE(WaitForNoWindow(d.pattern));
    }
  }
}
