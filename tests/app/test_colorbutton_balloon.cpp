// The colour button (palette, default entry, "More Colors..." through an answering chooser,
// colours kept as 00BBGGRR) and the balloon tip (what it shows, where, focus, closing).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "app/toolwnd/balloontip.h"
#include "app/toolwnd/colorbutton.h"
#include "chart_test_util.h"

using namespace zt;

namespace {

struct TAnswer : IColorChooser {
  bool ok = true;
  QColor answer;
  QColor lastInitial;
  int asked = 0;
  bool ChooseColor(const QColor& initial, QWidget*, QColor& chosen) override {
    ++asked;
    lastInitial = initial;
    if (ok) chosen = answer;
    return ok;
  }
};

}  // namespace

TEST(ColorButton, PaletteDefaultAndMoreColors) {
  ColorButton b;
  QSignalSpy spy(&b, &ColorButton::colorChanged);
  b.setColor(0x007AE988);
  EXPECT_EQ(b.color(), 0x007AE988u);
  EXPECT_EQ(spy.count(), 0);  // filling from data is silent

  const auto& palette = ColorButton::Palette();
  b.setDefaultColor(0);
  b.colorMenu()->adjustSize();
  b.colorMenu()->grab().save(zt_test::OutputDir() + "/colorbutton_menu.png");
  b.clearDefaultColor();
  ASSERT_EQ(palette.size(), 40u);
  ASSERT_EQ(b.paletteButtons().size(), palette.size());
  for (uint32_t c : palette) EXPECT_LE(c, 0x00FFFFFFu);
  EXPECT_EQ(palette.front(), 0x00000000u);
  EXPECT_EQ(palette.back(), 0x00FFFFFFu);

  // A click in the grid takes the colour and tells once; the same colour again tells nothing.
  int redIndex = -1;
  for (size_t i = 0; i < palette.size(); ++i)
    if (palette[i] == 0x000000FFu) redIndex = static_cast<int>(i);
  ASSERT_GE(redIndex, 0);
  QTest::mouseClick(b.paletteButtons()[static_cast<size_t>(redIndex)], Qt::LeftButton);
  EXPECT_EQ(b.color(), 0x000000FFu);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<uint32_t>(), 0x000000FFu);
  b.pickPaletteColor(redIndex);
  EXPECT_EQ(spy.count(), 1);
  b.pickPaletteColor(-1);
  b.pickPaletteColor(1000);
  EXPECT_EQ(b.color(), 0x000000FFu);

  // "Default" is hidden until the button has one.
  EXPECT_FALSE(b.defaultAction()->isVisible());
  b.pickDefault();
  EXPECT_EQ(b.color(), 0x000000FFu);
  b.setDefaultColor(0x00000000);
  EXPECT_TRUE(b.defaultAction()->isVisible());
  EXPECT_EQ(b.defaultAction()->text(), QStringLiteral("Default"));
  b.defaultAction()->trigger();
  EXPECT_EQ(b.color(), 0u);
  EXPECT_EQ(spy.count(), 2);
  b.clearDefaultColor();
  EXPECT_FALSE(b.defaultAction()->isVisible());

  // "More Colors...": the chooser starts from the current colour; its answer is stored BGR.
  EXPECT_EQ(b.moreColorsAction()->text(), QStringLiteral("More Colors..."));
  TAnswer chooser;
  chooser.answer = QColor(0x12, 0x34, 0x56);
  IColorChooser* before = ColorButton::SetDefaultChooser(&chooser);
  b.setColor(0x00FF0080);  // RGB 128, 0, 255
  b.moreColorsAction()->trigger();
  EXPECT_EQ(chooser.asked, 1);
  EXPECT_EQ(chooser.lastInitial, QColor(128, 0, 255));
  EXPECT_EQ(b.color(), 0x00563412u);
  EXPECT_EQ(spy.count(), 3);
  chooser.ok = false;
  EXPECT_FALSE(b.pickMoreColors());
  EXPECT_EQ(b.color(), 0x00563412u);
  EXPECT_EQ(spy.count(), 3);
  // A chooser of the button itself wins over the program-wide one.
  TAnswer own;
  own.answer = QColor(0, 255, 0);
  b.setChooser(&own);
  EXPECT_TRUE(b.pickMoreColors());
  EXPECT_EQ(b.color(), 0x0000FF00u);
  EXPECT_EQ(chooser.asked, 2);
  EXPECT_EQ(ColorButton::SetDefaultChooser(before), &chooser);
}

TEST(BalloonTip, ShownAtItsFieldWhichGetsTheFocus) {
  BalloonTip::ResetLastShown();
  QWidget w;
  auto* box = new QVBoxLayout(&w);
  auto* a = new QLineEdit(&w);
  auto* b = new QLineEdit(&w);
  box->addWidget(a);
  box->addWidget(b);
  w.resize(300, 120);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  a->setFocus();

  EXPECT_EQ(BalloonTip::ShowBalloon(nullptr, "Error", "x"), nullptr);
  EXPECT_EQ(BalloonTip::ShownCount(), 0);

  BalloonTip* tip = BalloonTip::ShowBalloon(b, "Error", "Value must be positive");
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(BalloonTip::Current(), tip);
  EXPECT_TRUE(tip->isVisible());
  const BalloonTip::Record& r = BalloonTip::LastShown();
  EXPECT_EQ(r.header, QStringLiteral("Error"));
  EXPECT_EQ(r.text, QStringLiteral("Value must be positive"));
  EXPECT_EQ(r.icon, BalloonTip::Icon::Error);
  EXPECT_EQ(r.anchor.data(), b);
  EXPECT_EQ(r.timeout, 5000);
  EXPECT_EQ(tip->timer()->interval(), 5000);
  EXPECT_TRUE(tip->timer()->isActive());
  EXPECT_EQ(w.focusWidget(), b);
  // It points at the lower middle of its field.
  EXPECT_EQ(r.globalPos, b->mapToGlobal(QPoint(b->width() / 2, b->height())));
  tip->grab().save(zt_test::OutputDir() + "/balloon_error.png");

  // A second tip replaces the first.
  QPointer<BalloonTip> first = tip;
  BalloonTip* tip2 = BalloonTip::ShowBalloon(a, "Error", "second", BalloonTip::Icon::Warning, 1000);
  EXPECT_EQ(BalloonTip::Current(), tip2);
  EXPECT_EQ(BalloonTip::ShownCount(), 2);
  EXPECT_EQ(w.focusWidget(), a);
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull() || !first->isVisible(); }, 10000));

  // The timer closes it.
  QPointer<BalloonTip> second = tip2;
  tip2->timer()->start(1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 2000));
  EXPECT_EQ(BalloonTip::Current(), nullptr);
  EXPECT_EQ(BalloonTip::LastShown().text, QStringLiteral("second"));  // kept after closing
}

TEST(BalloonTip, AtAPointWithoutFocusAndCancel) {
  BalloonTip::ResetLastShown();
  QWidget w;
  auto* e = new QLineEdit(&w);
  w.resize(200, 80);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  e->setFocus();
  BalloonTip* tip = BalloonTip::ShowAt(&w, w.mapToGlobal(QPoint(40, 10)), "", "Double click here to edit title text");
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(BalloonTip::LastShown().anchor.data(), nullptr);
  EXPECT_EQ(BalloonTip::LastShown().icon, BalloonTip::Icon::Information);
  EXPECT_EQ(w.focusWidget(), e);
  tip->grab().save(zt_test::OutputDir() + "/balloon_point.png");
  QPointer<BalloonTip> p = tip;
  BalloonTip::CancelTip();
  EXPECT_EQ(BalloonTip::Current(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.isNull(); }, 2000));
  BalloonTip::CancelTip();  // nothing to cancel
  // A tip whose field is deleted under it.
  auto* gone = new QLineEdit(&w);
  BalloonTip::ShowBalloon(gone, "Error", "x");
  delete gone;
  EXPECT_EQ(BalloonTip::LastShown().anchor.data(), nullptr);
  BalloonTip::CancelTip();
}

// A tip beside a rectangle it must keep clear (a dialog whose controls it must not cover): right
// of it, or left of it where the screen ends at its right; with a close button that closes it; and
// shaped by a mask, so that a screen without a compositor shows nothing at its rounded corners.
TEST(BalloonTip, BesideARectangleWithACloseButtonAndNoCorners) {
  BalloonTip::ResetLastShown();
  QWidget w;
  auto* e = new QLineEdit(&w);
  w.resize(200, 80);
  w.move(w.screen()->availableGeometry().topLeft() + QPoint(100, 200));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QRect screen = w.screen()->availableGeometry();
  const QPoint field = QRect(e->mapToGlobal(QPoint(0, 0)), e->size()).center();

  struct Case {
    const char* name;
    QRect keepClear;
    bool right;  // the tip stands right of the rectangle
  };
  const Case cases[] = {
      {"room at the right", QRect(screen.left() + 20, screen.top() + 20, 300, 400), true},
      {"screen ends at the right", QRect(screen.right() - 300, screen.top() + 20, 301, 400), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BalloonTip* tip = BalloonTip::ShowBeside(e, c.keepClear, "Error", "File does not exist     ",
                                             BalloonTip::Icon::Error, 5000, true);
    ASSERT_NE(tip, nullptr);
    const QRect at = tip->frameGeometry();
    EXPECT_FALSE(at.intersects(c.keepClear));
    if (c.right)
      EXPECT_EQ(at.left(), c.keepClear.right() + 1);
    else
      EXPECT_EQ(at.right(), c.keepClear.left() - 1);
    // The arrow points level with the field, from the rectangle's edge.
    EXPECT_EQ(BalloonTip::LastShown().globalPos.y(), field.y());
    EXPECT_EQ(BalloonTip::LastShown().globalPos.x(), c.right ? at.left() : at.right());
    EXPECT_EQ(w.focusWidget(), e);
    // The corners are outside the window's shape; the middle and the arrow's tip are inside.
    const QRegion shape = tip->mask();
    for (const QPoint& corner : {QPoint(c.right ? 10 : 0, 0), QPoint(tip->width() - (c.right ? 1 : 11), 0),
                                 QPoint(c.right ? 10 : 0, tip->height() - 1),
                                 QPoint(tip->width() - (c.right ? 1 : 11), tip->height() - 1)})
      EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
    EXPECT_TRUE(shape.contains(tip->rect().center()));
    EXPECT_TRUE(shape.contains(tip->mapFromGlobal(BalloonTip::LastShown().globalPos) + QPoint(c.right ? 3 : -3, 0)));
    tip->grab().save(zt_test::OutputDir() + (c.right ? "/balloon_beside_right.png" : "/balloon_beside_left.png"));

    ASSERT_NE(tip->closeButton(), nullptr);
    QPointer<BalloonTip> guard(tip);
    QTest::mouseClick(tip->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000));
    EXPECT_EQ(BalloonTip::Current(), nullptr);
  }
  // The tips below a point have no corners either, and no close button unless asked.
  BalloonTip* tip = BalloonTip::ShowAt(&w, w.mapToGlobal(QPoint(40, 10)), "", "Double click here to edit title text");
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->closeButton(), nullptr);
  EXPECT_FALSE(tip->mask().contains(QPoint(tip->width() - 1, tip->height() - 1)));
  EXPECT_TRUE(tip->mask().contains(tip->rect().center()));
  BalloonTip::CancelTip();
}
