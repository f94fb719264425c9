// Floating tool windows: where a moved window lands (edges sticking to the main window and to
// the other tool windows), dragging the caption bar offscreen, rolling up and down, closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/toolwnd/snaprect.h"
#include "app/toolwnd/toolwindow.h"
#include "chart_test_util.h"

using namespace zt;

namespace {

// The main window of the table: at (100, 50), 800 x 600, client origin at screen y 80.
const QRect kMain(100, 50, 800, 600);
constexpr int kClientTop = 80;

struct SnapCase {
  const char* what;
  QRect proposed;
  std::vector<QRect> others;
  QPoint expected;
};

void SendMouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
  const QPointF local = w->mapFromGlobal(QPointF(global));
  QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// A tool window with a label as content, of design size 200 x 300.
class TTestTool : public TfrTToolWnd {
 public:
  explicit TTestTool(const QString& caption, QWidget* frame = nullptr) : TfrTToolWnd(frame) {
    setCaption(caption);
    auto* layout = new QVBoxLayout(ClientArea());
    label = new QLabel(QStringLiteral("content of ") + caption, ClientArea());
    layout->addWidget(label);
    SetDesignSize(200, 300);
  }
  QLabel* label = nullptr;
};

}  // namespace

TEST(ToolWindowSnap, RulesInOrder) {
  const QRect far(5000, 5000, 10, 10);  // a window nothing comes near
  const std::vector<SnapCase> cases = {
      {"left at 105 snaps to 100", {105, 300, 200, 100}, {}, {100, 300}},
      {"left at 106 stays", {106, 300, 200, 100}, {}, {106, 300}},
      {"left at 95 snaps to 100", {95, 300, 200, 100}, {}, {100, 300}},
      {"left at 94 stays", {94, 300, 200, 100}, {}, {94, 300}},
      {"right edge 905 snaps to 900", {705, 300, 200, 100}, {}, {700, 300}},
      {"right edge 906 stays", {706, 300, 200, 100}, {}, {706, 300}},
      {"top 134 snaps to client top + main top (130)", {300, 134, 200, 100}, {}, {300, 130}},
      {"top 125 snaps to 130", {300, 125, 200, 100}, {}, {300, 130}},
      {"top 136 stays", {300, 136, 200, 100}, {}, {300, 136}},
      {"main top itself (50) is not an edge", {300, 52, 200, 100}, {}, {300, 52}},
      {"bottom 655 snaps to 650", {300, 555, 200, 100}, {}, {300, 550}},
      {"3 px right of a window's right edge, no vertical overlap", {1403, 20, 100, 100},
       {{1200, 700, 200, 50}}, {1400, 20}},
      {"right edge 3 px left of a window's left edge", {1097, 900, 100, 100}, {{1200, 700, 200, 50}}, {1100, 900}},
      {"bottom edge near a window's top", {1250, 596, 100, 100}, {{1200, 700, 200, 50}}, {1250, 600}},
      {"top edge near a window's bottom", {1250, 754, 100, 100}, {{1200, 700, 200, 50}}, {1250, 750}},
      {"main left (100) then another window's right edge (102)", {104, 300, 200, 100},
       {{2, 2000, 100, 50}}, {102, 300}},
      {"later windows win", {1403, 2000, 100, 100}, {{1200, 10, 200, 50}, {1200, 3000, 205, 50}}, {1405, 2000}},
      {"nothing near", {1500, 1500, 100, 100}, {far}, {1500, 1500}},
  };
  for (const SnapCase& c : cases) {
    const QRect r = snapRect(c.proposed, kMain, kClientTop, c.others);
    EXPECT_EQ(r.topLeft(), c.expected) << c.what;
    EXPECT_EQ(r.size(), c.proposed.size()) << c.what;
  }
  // Without a main window only the other windows count.
  EXPECT_EQ(snapToWindows(QRect(104, 300, 10, 10), {}).topLeft(), QPoint(104, 300));
  EXPECT_EQ(snapToWindows(QRect(104, 300, 10, 10), {{0, 0, 100, 10}}).topLeft(), QPoint(100, 300));
}

TEST(ToolWindow, BasicsAndRegistry) {
  const size_t before = TfrTToolWnd::ToolWindows().size();
  {
    TTestTool a(QStringLiteral("A"));
    TTestTool b(QStringLiteral("B"));
    const auto& all = TfrTToolWnd::ToolWindows();
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before], &a);
    EXPECT_EQ(all[before + 1], &b);
    EXPECT_TRUE(a.windowFlags() & Qt::Tool);
    EXPECT_TRUE(a.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(a.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_NEAR(a.windowOpacity(), 230.0 / 255.0, 1e-3);
    EXPECT_EQ(a.caption(), QStringLiteral("A"));
    EXPECT_EQ(a.size(), QSize(200, 300));
    EXPECT_EQ(a.minimumSize(), QSize(200, 300));
    EXPECT_EQ(a.OrigHeight(), 300);
    // Closing hides; the window lives on.
    a.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
    a.close();
    EXPECT_FALSE(a.isVisible());
    a.show();
    a.CloseButton()->click();
    EXPECT_FALSE(a.isVisible());
    // Hidden windows count for snapping too.
    a.move(3000, 3000);
    ASSERT_FALSE(a.isVisible());
    EXPECT_EQ(b.SnappedGeometry(QRect(3203, 3500, 50, 50)).topLeft(), QPoint(3200, 3500));
    EXPECT_EQ(b.SnappedGeometry(QRect(3206, 3500, 50, 50)).topLeft(), QPoint(3206, 3500));
  }
  EXPECT_EQ(TfrTToolWnd::ToolWindows().size(), before);
}

TEST(ToolWindow, CaptionDragLandsFlushOnNeighbour) {
  QWidget mainFrame;
  mainFrame.setGeometry(100, 50, 800, 600);
  mainFrame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainFrame));
  TfrTToolWnd::SetMainFrame(&mainFrame);
  TTestTool a(QStringLiteral("Neighbour"));
  TTestTool b(QStringLiteral("Dragged"));
  a.move(1200, 100);
  a.show();
  b.move(1500, 700);
  b.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  const QRect aRect = a.frameGeometry();
  ASSERT_EQ(aRect.topLeft(), QPoint(1200, 100));

  // Grab the caption 30 px from its left and drag the window so that its left edge would land
  // 3 px right of the neighbour's right edge, 500 px lower (no vertical overlap).
  QWidget* caption = b.CaptionBar();
  const QPoint grab = caption->mapToGlobal(QPoint(30, 8));
  const QPoint offset = grab - b.frameGeometry().topLeft();
  const QPoint target = QPoint(aRect.x() + aRect.width() + 3, 620) + offset;
  SendMouse(caption, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
  SendMouse(caption, QEvent::MouseMove, (grab + target) / 2, Qt::NoButton, Qt::LeftButton);
  SendMouse(caption, QEvent::MouseMove, target, Qt::NoButton, Qt::LeftButton);
  SendMouse(caption, QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(b.frameGeometry().topLeft(), QPoint(aRect.x() + aRect.width(), 620));

  // Near the main window's left edge (4 px off; its frame counts) it sticks there instead.
  const int mainLeft = mainFrame.frameGeometry().x();
  const QPoint grab2 = caption->mapToGlobal(QPoint(30, 8));
  const QPoint offset2 = grab2 - b.frameGeometry().topLeft();
  SendMouse(caption, QEvent::MouseButtonPress, grab2, Qt::LeftButton, Qt::LeftButton);
  SendMouse(caption, QEvent::MouseMove, QPoint(mainLeft + 4, 400) + offset2, Qt::NoButton, Qt::LeftButton);
  SendMouse(caption, QEvent::MouseButtonRelease, QPoint(mainLeft + 4, 400) + offset2, Qt::LeftButton, Qt::NoButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(b.frameGeometry().topLeft(), QPoint(mainLeft, 400));
  // A move without the button held does nothing.
  SendMouse(caption, QEvent::MouseMove, QPoint(700, 700), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(b.frameGeometry().topLeft(), QPoint(mainLeft, 400));
  TfrTToolWnd::SetMainFrame(nullptr);
}

TEST(ToolWindow, RollUpAndDownKeepUserHeight) {
  TTestTool w(QStringLiteral("Roll"));
  w.move(2000, 100);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.resize(240, 350);  // the user's resize
  QCoreApplication::processEvents();
  ASSERT_EQ(w.height(), 350);
  EXPECT_EQ(w.OrigHeight(), 350);
  EXPECT_EQ(w.OrigWidth(), 240);

  w.RollUp();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.IsRolledUp());
  EXPECT_FALSE(w.ClientArea()->isVisible());
  EXPECT_FALSE(w.label->isVisible());
  EXPECT_FALSE(w.SizeGrip()->isVisible());
  EXPECT_EQ(w.height(), w.CaptionHeight() + 2);
  EXPECT_EQ(w.maximumHeight(), w.CaptionHeight() + 2);
  EXPECT_EQ(w.OrigHeight(), 350);  // the rolled-up size is not recorded

  w.RollDown();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.IsRolledUp());
  EXPECT_TRUE(w.label->isVisible());
  EXPECT_EQ(w.height(), 350);
  EXPECT_EQ(w.minimumHeight(), 300);

  // The caption's double click and its roll button do the same.
  QTest::mouseDClick(w.CaptionBar(), Qt::LeftButton, {}, QPoint(20, 8));
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.IsRolledUp());
  w.RollButton()->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.IsRolledUp());
  EXPECT_EQ(w.height(), 350);

  // A window that must not roll up ignores the double click.
  w.SetRollUpEnabled(false);
  w.SetCaptionButtonsVisible(false);
  EXPECT_FALSE(w.RollButton()->isVisible());
  EXPECT_FALSE(w.CloseButton()->isVisible());
  QTest::mouseDClick(w.CaptionBar(), Qt::LeftButton, {}, QPoint(20, 8));
  EXPECT_FALSE(w.IsRolledUp());
}

TEST(ToolWindow, RenderedPicture) {
  TTestTool w(QStringLiteral("Tool window"));
  w.move(2400, 100);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QImage image = w.grab().toImage();
  ASSERT_EQ(image.size(), w.size() * image.devicePixelRatio());
  EXPECT_TRUE(image.save(zt_test::OutputDir() + "/toolwnd_window.png"));
  w.RollUp();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.grab().toImage().save(zt_test::OutputDir() + "/toolwnd_rolled.png"));
}
