// The draw tools and their drop-down palettes: short clicks only select a tool, holding a
// drop-down button opens its palette (the 100 ms timer is fired by hand), the release over a
// palette button makes the choice; hit rectangles exclude their right and bottom edges.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include "app/docwindow/drawtoolswindow.h"
#include "app/toolwnd/palettes.h"
#include "chart_test_util.h"

using namespace zt;

namespace {

void SendMouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
  const QPointF local = w->mapFromGlobal(QPointF(global));
  QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

QPoint CenterOf(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

struct THost : IDrawToolsHost {
  int stops = 0, forgets = 0;
  void StopAddingMoMark() override { ++stops; }
  void ForgetConnectorEnds() override { ++forgets; }
};

struct TDrawToolsFixture {
  ToolState tools;
  THost host;
  TfrSymbols symbols;
  TfrFTUpDownEl electrons;
  TfrDrawTools window{&tools, &symbols, &electrons, &host};
  TDrawToolsFixture() {
    window.move(300, 300);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
  }
  // Global centre of a palette button.
  static QPoint PaletteButton(TfrFallToolForm& palette, int index) {
    return palette.frameGeometry().topLeft() + palette.ButtonRect(index).center();
  }
};

}  // namespace

TEST(Palettes, HitRectanglesExcludeRightAndBottomEdges) {
  struct Case {
    QPoint p;
    bool inside;
  };
  const QRect r(2, 2, 24, 24);
  const std::vector<Case> cases = {
      {{2, 2}, true},   {{25, 2}, true},  {{26, 2}, false}, {{1, 2}, false}, {{2, 25}, true},
      {{2, 26}, false}, {{25, 25}, true}, {{26, 26}, false}, {{2, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HitButtonRect(r, c.p), c.inside) << c.p.x() << "," << c.p.y();

  TfrSymbols palette;
  ASSERT_EQ(palette.Buttons().size(), 8u);
  EXPECT_EQ(palette.ButtonRect(0), QRect(2, 2, 24, 24));
  EXPECT_EQ(palette.ButtonRect(1), QRect(26, 2, 24, 24));
  // MouseMoving presses exactly the button under the point; the shared edge belongs to the
  // right-hand button.
  struct MoveCase {
    QPoint p;
    int down;  // -1: none
  };
  const std::vector<MoveCase> moves = {{{2, 2}, 0}, {{25, 10}, 0}, {{26, 10}, 1}, {{1, 10}, -1},
                                       {{10, 25}, 0}, {{10, 26}, -1}, {{193, 10}, 7}, {{194, 10}, -1}};
  for (const MoveCase& m : moves) {
    palette.MouseMoving(m.p.x(), m.p.y());
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(palette.Buttons()[i]->isDown(), i == m.down) << m.p.x() << "," << m.p.y() << " button " << i;
  }
  // Starting states.
  EXPECT_EQ(palette.Txt(), QStringLiteral(u"σ"));
  EXPECT_TRUE(palette.Btn(TfrSymbols::tbSigma)->isChecked());
  TfrFTUpDownEl el;
  EXPECT_TRUE(el.tbElUp()->isChecked());
  EXPECT_FALSE(el.IsDownChosen());
  // The corner triangle of the drop-down buttons.
  const auto lines = TDropDownToolButton::CornerTriangle(QSize(28, 28), false);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], QLine(25, 23, 23, 25));
  EXPECT_EQ(lines[1], QLine(23, 25, 25, 25));
  EXPECT_EQ(lines[2], QLine(25, 25, 25, 23));
  EXPECT_EQ(TDropDownToolButton::CornerTriangle(QSize(28, 28), true)[0], QLine(26, 24, 24, 26));
}

TEST(Palettes, ClickingChoosesAndCloses) {
  TfrSymbols palette;
  int chosen = -1;
  palette.Chosen = [&](int b) { chosen = b; };
  palette.show();
  const QRect pi = palette.ButtonRect(TfrSymbols::tbPiR);
  palette.MouseClicking(pi.x() + pi.width(), pi.y());  // the right edge is the next button's
  EXPECT_EQ(palette.Txt(), QStringLiteral(u"δ"));
  EXPECT_EQ(chosen, TfrSymbols::tbDelta);
  EXPECT_FALSE(palette.isVisible());
  palette.show();
  palette.MouseClicking(pi.x(), pi.y());
  EXPECT_EQ(palette.Txt(), QStringLiteral(u"π*"));
  EXPECT_EQ(palette.TxtU16(), std::u16string(u"π*"));
  EXPECT_EQ(palette.TxtUtf8(), "\xCF\x80*");
  EXPECT_TRUE(palette.Btn(TfrSymbols::tbPiR)->isChecked());
  // A click on no button changes nothing.
  palette.MouseClicking(-5, 3);
  EXPECT_EQ(palette.Txt(), QStringLiteral(u"π*"));
  // Losing activation closes the palette.
  palette.show();
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&palette, &deactivate);
  EXPECT_FALSE(palette.isVisible());
}

TEST(DrawTools, ButtonsSetTheToolMode) {
  TDrawToolsFixture f;
  TfrDrawTools& w = f.window;
  EXPECT_EQ(w.width(), 64);
  EXPECT_FALSE(w.RollUpEnabled());
  EXPECT_FALSE(w.CaptionButtonsVisible());
  EXPECT_TRUE(w.Button(1)->isChecked());
  EXPECT_EQ(w.Button(6)->toolTip(), QStringLiteral("Standart Text Tool"));
  EXPECT_EQ(w.Button(1)->toolTip(), QStringLiteral("Orbital/Peak Selection Tool"));
  EXPECT_EQ(w.Button(8)->toolTip(), QStringLiteral("Electron Tool"));
  const std::vector<std::pair<int, TSetOfAct>> clicks = {
      {2, MOVE_TEXT}, {3, RUBBER}, {4, DRAW_TEXT}, {5, DRAW_CONNECTOR}, {1, SIMPLE_SELECTION}};
  for (auto [n, act] : clicks) {
    w.Button(n)->click();
    EXPECT_EQ(f.tools.Act(), act) << "button " << n;
    EXPECT_TRUE(w.Button(n)->isChecked());
  }
  EXPECT_EQ(f.host.stops, 0);
  w.Button(7)->click();
  EXPECT_EQ(f.tools.Act(), ADD_BOTHEl);
  EXPECT_EQ(f.host.stops, 1);
  EXPECT_EQ(f.host.forgets, 1);
  // A double click on the caption does not roll the window up.
  QTest::mouseDClick(w.CaptionBar(), Qt::LeftButton, {}, QPoint(10, 8));
  EXPECT_FALSE(w.IsRolledUp());
  // The mode set elsewhere is shown.
  f.tools.SetAct(DRAW_CONNECTOR);
  w.SyncWithAct();
  EXPECT_TRUE(w.Button(5)->isChecked());
}

TEST(DrawTools, ShortClickSelectsWithoutPalette) {
  TDrawToolsFixture f;
  TfrDrawTools& w = f.window;
  QToolButton* b6 = w.Button(6);
  const QPoint c = CenterOf(b6);
  SendMouse(b6, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(f.tools.Act(), DRAW_SPEC_TEXT);
  EXPECT_TRUE(w.MouseDown());
  EXPECT_TRUE(w.Timer1().isActive());
  EXPECT_EQ(w.Timer1().interval(), 100);
  EXPECT_EQ(w.FTToShow(), &f.symbols);
  // Placed two button heights above the button.
  EXPECT_EQ(f.symbols.pos().y(), b6->mapToGlobal(QPoint(0, 0)).y() + b6->y() - 2 * b6->height());
  SendMouse(b6, QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(w.MouseDown());
  EXPECT_FALSE(w.Timer1().isActive());
  // A late timer shows nothing.
  w.Timer1Timer();
  EXPECT_FALSE(f.symbols.isVisible());
  EXPECT_EQ(f.tools.Act(), DRAW_SPEC_TEXT);
  EXPECT_TRUE(b6->isChecked());
  EXPECT_EQ(f.symbols.Txt(), QStringLiteral(u"σ"));
  EXPECT_EQ(f.host.stops, 0);  // the text tool leaves the mark editor alone
}

TEST(DrawTools, HeldButtonOpensSymbolsAndReleaseChooses) {
  TDrawToolsFixture f;
  TfrDrawTools& w = f.window;
  w.Button(1)->click();
  QToolButton* b6 = w.Button(6);
  const QPoint c = CenterOf(b6);
  SendMouse(b6, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
  // Moving before the palette shows drags it along, right of the button.
  SendMouse(b6, QEvent::MouseMove, c + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(f.symbols.pos().x(), b6->mapToGlobal(QPoint(0, 0)).x() + b6->width() + b6->x());
  EXPECT_FALSE(f.symbols.isVisible());
  w.Timer1Timer();  // 100 ms later, still held
  EXPECT_TRUE(f.symbols.isVisible());
  EXPECT_FALSE(w.MouseDown());
  EXPECT_FALSE(w.Timer1().isActive());
  // Over "π*": that button is pressed.
  const QPoint overPi = TDrawToolsFixture::PaletteButton(f.symbols, TfrSymbols::tbPiR);
  SendMouse(b6, QEvent::MouseMove, overPi, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(f.symbols.Btn(TfrSymbols::tbPiR)->isDown());
  EXPECT_FALSE(f.symbols.Btn(TfrSymbols::tbPi)->isDown());
  // Released there: the choice is made and the palette closes.
  SendMouse(b6, QEvent::MouseButtonRelease, overPi, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(f.symbols.Txt(), QStringLiteral(u"π*"));
  EXPECT_FALSE(f.symbols.isVisible());
  EXPECT_EQ(f.tools.Act(), DRAW_SPEC_TEXT);
  EXPECT_TRUE(b6->isChecked());
  EXPECT_EQ(b6->text(), QStringLiteral(u"π*"));

  // Released away from the palette: no choice, the palette closes all the same.
  SendMouse(b6, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
  w.Timer1Timer();
  ASSERT_TRUE(f.symbols.isVisible());
  SendMouse(b6, QEvent::MouseButtonRelease, c + QPoint(0, 200), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(f.symbols.isVisible());
  EXPECT_EQ(f.symbols.Txt(), QStringLiteral(u"π*"));

  QImage picture(w.width() + f.symbols.width() + 10, std::max(w.height(), f.symbols.height()), QImage::Format_ARGB32);
  picture.fill(Qt::white);
  {
    f.symbols.show();
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, w.grab());
    painter.drawPixmap(w.width() + 10, 0, f.symbols.grab());
  }
  f.symbols.hide();
  EXPECT_TRUE(picture.save(zt_test::OutputDir() + "/palettes_drawtools_symbols.png"));
}

TEST(DrawTools, ElectronPaletteDown) {
  TDrawToolsFixture f;
  TfrDrawTools& w = f.window;
  QToolButton* b8 = w.Button(8);
  const QPoint c = CenterOf(b8);
  SendMouse(b8, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(f.tools.Act(), ADD_UPEl);  // "up" at start
  EXPECT_EQ(f.host.stops, 1);
  EXPECT_EQ(f.host.forgets, 1);
  EXPECT_EQ(w.FTToShow(), &f.electrons);
  w.Timer1Timer();
  ASSERT_TRUE(f.electrons.isVisible());
  const QPoint overDown = TDrawToolsFixture::PaletteButton(f.electrons, 0);
  SendMouse(b8, QEvent::MouseMove, overDown, Qt::NoButton, Qt::LeftButton);
  SendMouse(b8, QEvent::MouseButtonRelease, overDown, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(f.tools.Act(), ADD_DOWNEl);
  EXPECT_TRUE(f.electrons.IsDownChosen());
  EXPECT_FALSE(f.electrons.isVisible());
  EXPECT_EQ(b8->text(), QStringLiteral(u"↓"));
  // From now on a short click on the button chooses "down".
  w.Button(1)->click();
  SendMouse(b8, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
  SendMouse(b8, QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(f.tools.Act(), ADD_DOWNEl);
  EXPECT_TRUE(b8->isChecked());
  EXPECT_FALSE(f.electrons.isVisible());
  // A right button press does not open anything.
  SendMouse(b8, QEvent::MouseButtonPress, c, Qt::RightButton, Qt::RightButton);
  EXPECT_FALSE(w.Timer1().isActive());
  SendMouse(b8, QEvent::MouseButtonRelease, c, Qt::RightButton, Qt::NoButton);
}

TEST(DrawTools, OwnPalettesWhenNoneGiven) {
  TfrDrawTools w;
  ASSERT_NE(w.Symbols(), nullptr);
  ASSERT_NE(w.Electrons(), nullptr);
  EXPECT_EQ(w.Tools().Act(), SIMPLE_SELECTION);
  w.Button(3)->click();
  EXPECT_EQ(w.Tools().Act(), RUBBER);
}
