// The program under X on a private 1280x800 screen with a window manager: an output named on the
// command line, and the right-click menu of the diagram over its title and foot.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "document/document.h"
#include "import/moUnitRead.h"
#include "mainwindow_test_util.h"
#include "orbitals/calculation.h"
#include "process_test_util.h"

using namespace zt;
using namespace zt::mwtest;
using namespace zt::proctest;

namespace {

// Places and sizes on a real screen agree to a few pixels.
constexpr int kTolerance = 4;

// Where a window is, as xwininfo reports it: its rectangle on the screen and, under a window
// manager, the top-left corner of the frame around it (title bar included).
struct TPlace {
  QRect client;
  QPoint frameTopLeft;
};
TPlace PlaceOf(const QString& id) {
  int x = 0, y = 0, rx = 0, ry = 0, w = -1, h = -1;
  for (const QString& line : RunTool("xwininfo", {"-id", id}).split('\n')) {
    const QString t = line.trimmed();
    const int value = t.section(':', 1).trimmed().toInt();
    if (t.startsWith("Absolute upper-left X:")) x = value;
    if (t.startsWith("Absolute upper-left Y:")) y = value;
    if (t.startsWith("Relative upper-left X:")) rx = value;
    if (t.startsWith("Relative upper-left Y:")) ry = value;
    if (t.startsWith("Width:")) w = value;
    if (t.startsWith("Height:")) h = value;
  }
  if (w < 0 || h < 0) return {};
  return {QRect(x, y, w, h), QPoint(x - rx, y - ry)};
}

// The program's windows that stand on the screen by themselves, outside the window manager's
// frames (pop-up menus, hints), with their rectangles.
std::vector<std::pair<QString, QRect>> PopUps() {
  std::vector<std::pair<QString, QRect>> found;
  for (const QString& line : RunTool("xwininfo", {"-root", "-children"}).split('\n')) {
    if (!line.contains("(\"zentoralis\"")) continue;
    const QString id = line.trimmed().section(' ', 0, 0);
    if (!RunTool("xwininfo", {"-id", id}).contains("IsViewable")) continue;
    found.emplace_back(id, PlaceOf(id).client);
  }
  return found;
}

bool IsShown(const QString& id) {
  for (const auto& [shown, rect] : PopUps())
    if (shown == id) return true;
  return false;
}

// A document of dvb_sp.out with its title and foot shown.
std::string WriteDocumentWithTitleAndFoot() {
  return WriteDvbDocument("process_small_title_foot.orbs", [](TDocument& doc) {
    doc.Title->SetVisible(true);
    doc.Foot->SetVisible(true);
  });
}

// The first and last white rows of a column of a screenshot (the diagram's chart), from `fromY`.
std::pair<int, int> WhiteRun(const QImage& img, int x, int fromY) {
  int first = -1, last = -1;
  for (int y = fromY; y < img.height(); ++y) {
    if (img.pixelColor(x, y) != QColor(Qt::white)) {
      if (first >= 0) break;
      continue;
    }
    if (first < 0) first = y;
    last = y;
  }
  return {first, last};
}

}  // namespace

// An output named on the command line: the box that says it cannot be read as a document, then
// the main window whole on the screen, its title bar included.
TEST(ProcessSmall, AnOutputOnTheCommandLineLeavesTheMainWindowOnTheScreen) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  if (QStandardPaths::findExecutable("xwininfo").isEmpty()) GTEST_SKIP() << "no xwininfo";
  VirtualScreen screen(1280, 800);
  ASSERT_TRUE(screen.Ok());
  ProgramRun run({QString::fromStdString(Fixture("gaussian/dvb_sp.out"))});
  const QString box = WaitForWindow("^Error");
  ASSERT_FALSE(box.isEmpty()) << run.Output().toStdString();
  SettledGeometry(box);
  Shot("process_small_output_argument_box.png");
  ASSERT_TRUE(FocusAndWait(box));
  Keys({"Return"});
  ASSERT_TRUE(WaitForNoWindow("^Error"));
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty());
  SettledGeometry(main);
  const TPlace place = PlaceOf(main);
  Shot("process_small_output_argument_main.png");
  ASSERT_FALSE(place.client.isNull());
  // The title bar stands above the window's client area and on the screen, as at a start without
  // an argument.
  EXPECT_GT(place.client.top(), place.frameTopLeft.y());
  EXPECT_GE(place.frameTopLeft.y(), -kTolerance) << "client at " << place.client.y();
  EXPECT_GE(place.frameTopLeft.x(), -kTolerance);
  EXPECT_LE(place.client.right(), 1280 - 1 + kTolerance);
  EXPECT_EQ(run.CloseWithAltF4(main), 0);
}


// The hint over the diagram's title and foot points at the mouse pointer and stands under it; a
// right press there still reaches the diagram, whose menu opens at the pointer (with "Edit title"
// or "Edit foot"), as a right press on the plot does.
TEST(ProcessSmall, RightPressOnTheTitleAndTheFootOpensTheDiagramMenu) {
  REQUIRE_PROCESS_TOOLS();
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  if (QStandardPaths::findExecutable("xwininfo").isEmpty()) GTEST_SKIP() << "no xwininfo";
  const std::string doc = WriteDocumentWithTitleAndFoot();
  ASSERT_FALSE(doc.empty());
  VirtualScreen screen(1280, 800);
  ASSERT_TRUE(screen.Ok());
  ProgramRun run({QString::fromStdString(doc)});
  const QString main = WaitForWindow("^Zentoralis$");
  ASSERT_FALSE(main.isEmpty()) << run.Output().toStdString();
  SettledGeometry(main);
  // The diagram's chart on the screen, found from its title text (navy, near its top): a column
  // half-way between the title's end and the chart's right edge is white from the chart's top to
  // its bottom, clear of levels, axis and title.  Taken once the screenshots have shown it at one
  // place for a while, as the window's place is taken once settled: the document window may still
  // be laid out after the main window has (its chart moves as the bars above it come), and the
  // pointer must go where the title stands.
  struct TTitle {
    int x = -1, y = -1;
    std::pair<int, int> chart{-1, -1};
    bool operator==(const TTitle&) const = default;
  };
  const auto findTitle = [] {
    TTitle t;
    const QImage img(Shot("process_small_title_foot.png"));
    if (img.isNull()) return t;
    const auto navy = [&](int px, int py) {
      const QColor c = img.pixelColor(px, py);
      return c.blue() > 90 && c.red() < 60 && c.green() < 60;
    };
    int titleRight = -1;
    for (int y = 90; y < 300; ++y)
      for (int cx = 70; cx < img.width() / 2; ++cx)
        if (navy(cx, y)) {
          if (t.y < 0) t.y = y;
          if (y < t.y + 12) titleRight = std::max(titleRight, cx);
        }
    if (t.y < 0) return t;
    int edge = titleRight + 1;
    while (edge < img.width() && (img.pixelColor(edge, t.y + 4) == QColor(Qt::white) || edge < titleRight + 4)) ++edge;
    t.x = (titleRight + edge) / 2;
    t.chart = WhiteRun(img, t.x, t.y);
    return t;
  };
  TTitle title;
  int moves = 0;
  ASSERT_TRUE(WaitUntilSteady(findTitle, [](const TTitle& t) { return t.chart.second - t.chart.first > 300; },
                              title, moves));
  const int x = title.x, titleY = title.y;
  const std::pair<int, int> chart = title.chart;
  struct TBand {
    const char* name;
    int y;
  };
  for (const TBand& band : {TBand{"title", titleY + 4}, TBand{"foot", chart.second - 3}}) {
    SCOPED_TRACE(band.name);
    RunTool("xdotool", {"mousemove", QString::number(x), QString::number(band.y)});
    // The hint comes up under the pointer.
    QString hint;
    ASSERT_TRUE(WaitUntil([&] {
      for (const auto& [id, rect] : PopUps())
        if (rect.contains(x, band.y)) hint = id;
      return !hint.isEmpty();
    })) << (DescribeScreen("no hint"), Shot(std::string("process_small_no_hint_") + band.name + ".png").toStdString());
    Shot(std::string("process_small_hint_") + band.name + ".png");
    RunTool("xdotool", {"click", "3"});
    // The menu opens with its corner at the pointer.
    QString menu;
    ASSERT_TRUE(WaitUntil([&] {
      for (const auto& [id, rect] : PopUps())
        if (id != hint && std::abs(rect.left() - x) <= kTolerance && std::abs(rect.top() - band.y) <= kTolerance)
          menu = id;
      return !menu.isEmpty();
    })) << "no menu at " << x << "," << band.y;
    Shot(std::string("process_small_menu_") + band.name + ".png");
    Keys({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return !IsShown(menu); }));
    // Away from the band the hint goes.
    RunTool("xdotool", {"mousemove", QString::number(x), QString::number((chart.first + chart.second) / 2)});
    ASSERT_TRUE(WaitUntil([&] { return !IsShown(hint); }));
  }
  EXPECT_EQ(run.CloseWithAltF4(main), 0);
}
