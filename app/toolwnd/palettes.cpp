/*
 * Builds the drop-down palettes: TDropDownToolButton draws the corner mark of the button that
 * opens a palette, and TfrFallToolForm lays out a row of grouped check buttons at fixed 24-pixel
 * steps. TfrFallToolForm also turns pointer positions from the owner into press and click states.
 * TfrSymbols and TfrFTUpDownEl add the buttons in a fixed order, so a button's index in Buttons()
 * is its identity. A click leads to the subclass's Choose, which records the choice, runs the
 * Chosen callback and then hides the palette through CloseAfterChoice.
 */
#include "app/toolwnd/palettes.h"

#include <QButtonGroup>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "app/chart/chartfonts.h"

namespace zt {

bool HitButtonRect(const QRect& rect, const QPoint& point) {
  // Testing against x + width rather than QRect::contains keeps the edges half-open. With buttons
  // at x 2 and 26, the point x = 26 hits only the second button.
  return point.x() >= rect.x() && point.x() < rect.x() + rect.width() && point.y() >= rect.y() &&
         point.y() < rect.y() + rect.height();
}

// ---- TDropDownToolButton ----------------------------------------------------------------------

std::vector<QLine> TDropDownToolButton::CornerTriangle(QSize size, bool pressedOrChecked) {
  // For a 24×24 button that is not pressed, the corners are (21,19), (19,21) and (21,21). When
  // pressed or checked, each corner lies one pixel further right and down.
  const int a = pressedOrChecked ? 2 : 3;
  const int r = size.width();
  const int b = size.height();
  const QPoint p1(r - a, b - a - 2), p2(r - a - 2, b - a), p3(r - a, b - a);
  return {QLine(p1, p2), QLine(p2, p3), QLine(p3, p1)};
}

void TDropDownToolButton::paintEvent(QPaintEvent* event) {
  // The base button paints first, so the triangle is drawn over it.
  QToolButton::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::ButtonText));
  for (const QLine& line : CornerTriangle(size(), isDown() || isChecked())) painter.drawLine(line);
}

// ---- TfrFallToolForm ------------------------------------------------------------------------

TfrFallToolForm::TfrFallToolForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  toolBar_ = new QWidget(this);
  toolBar_->setObjectName(QStringLiteral("ToolBar1"));
  group_ = new QButtonGroup(this);
  // Exclusive: checking one button unchecks the one checked before it.
  group_->setExclusive(true);
}

QToolButton* TfrFallToolForm::AddButton(const QString& text, const QString& toolTip) {
  auto* button = new QToolButton(toolBar_);
  button->setText(text);
  button->setToolTip(toolTip);
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  QFont font(ResolveFontFamily(QStringLiteral("Times New Roman")));
  font.setPixelSize(15);
  button->setFont(font);
  const int index = static_cast<int>(buttons_.size());
  // Buttons sit side by side with no gap, so their hit rectangles never overlap.
  button->setGeometry(index * kButtonWidth, 0, kButtonWidth, kButtonHeight);
  group_->addButton(button, index);
  buttons_.push_back(button);
  // The toolbar fills the window below its raised edge; the window fits the buttons.
  const int count = static_cast<int>(buttons_.size());
  toolBar_->setGeometry(kEdge, kEdge, count * kButtonWidth, kButtonHeight);
  // With 8 buttons, the toolbar is 192×24 at (2,2) and the window is 196×26, with no edge below.
  setFixedSize(count * kButtonWidth + 2 * kEdge, kButtonHeight + kEdge);
  return button;
}

QRect TfrFallToolForm::ButtonRect(int index) const {
  // An index out of range gives an empty rectangle, which HitButtonRect never hits.
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return QRect();
  const QRect r = buttons_[index]->geometry();
  // Button geometry is relative to the toolbar. The offset (2,2) moves it into palette
  // coordinates, so button 1 becomes (26,2,24,24).
  return r.translated(toolBar_->pos());
}

void TfrFallToolForm::MouseMoving(int x, int y) {
  const QPoint p(x, y);
  // Because the rectangles do not overlap, at most one button ends up down.
  for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) buttons_[i]->setDown(HitButtonRect(ButtonRect(i), p));
}

void TfrFallToolForm::MouseClicking(int x, int y) {
  const QPoint p(x, y);
  // A click may hide the palette or change the buttons: collect the hits first.
  std::vector<QToolButton*> hits;
  for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
    // Every button is released, including one that is then clicked.
    buttons_[i]->setDown(false);
    if (HitButtonRect(ButtonRect(i), p)) hits.push_back(buttons_[i]);
  }
  // click() emits clicked, which runs the subclass's Choose and so hides the palette.
  for (QToolButton* button : hits) button->click();
}

void TfrFallToolForm::CloseAfterChoice() {
  for (QToolButton* button : buttons_) button->setDown(false);
  // Nothing of ours sets an application-wide cursor while a palette is open, so only the
  // palette's own cursor goes back to the default.
  unsetCursor();
  // The down and checked states are kept, so the palette reopens showing the last choice.
  hide();
}

bool TfrFallToolForm::event(QEvent* event) {
  // The event still goes on to QWidget, so its normal handling runs too.
  if (event->type() == QEvent::WindowDeactivate) hide();
  return QWidget::event(event);
}

void TfrFallToolForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The left, top and right lines lie on the kEdge margin left free by AddButton. There is no
  // bottom line.
  painter.fillRect(rect(), palette().color(QPalette::Button));
  // Raised edge on the left, top and right.
  const int w = width(), h = height();
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, 0, w - 1, 0);
  painter.drawLine(0, 0, 0, h - 1);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(w - 1, 0, w - 1, h - 1);
}

// ---- TfrSymbols -----------------------------------------------------------------------------

QString TfrSymbols::SymbolText(int button) {
  switch (button) {
    case tbSigma: return QStringLiteral(u"σ");
    case tbSigmaR: return QStringLiteral(u"σ*");
    case tbPi: return QStringLiteral(u"π");
    case tbPiR: return QStringLiteral(u"π*");
    case tbDelta: return QStringLiteral(u"δ");
    case tbDeltaR: return QStringLiteral(u"δ*");
    case tbAlpha: return QStringLiteral(u"α");
    case tbBeta: return QStringLiteral(u"β");
    // Any value outside the enum, kCount included, gives an empty string.
    default: return QString();
  }
}

// txt_ starts as σ to match chosen_ and the button checked below.
TfrSymbols::TfrSymbols(QWidget* parent) : TfrFallToolForm(parent), txt_(SymbolText(tbSigma)) {
  setWindowTitle(QStringLiteral("Symbols"));
  for (int i = 0; i < kCount; ++i) {
    // Buttons are added in enum order, so Btn(i) and SymbolText(i) refer to the same button. The
    // tooltip is the symbol itself.
    QToolButton* button = AddButton(SymbolText(i), SymbolText(i));
    connect(button, &QToolButton::clicked, this, [this, i] { Choose(i); });
  }
  Btn(tbSigma)->setChecked(true);
}

void TfrSymbols::Choose(int button) {
  // txt_ and chosen_ are set before Chosen runs, so the callback can read Txt() and ChosenIndex().
  txt_ = SymbolText(button);
  chosen_ = button;
  Btn(button)->setChecked(true);
  if (Chosen) Chosen(button);
  CloseAfterChoice();
}

// ---- TfrFTUpDownEl --------------------------------------------------------------------------

TfrFTUpDownEl::TfrFTUpDownEl(QWidget* parent) : TfrFallToolForm(parent) {
  setWindowTitle(QStringLiteral("Electron"));
  // The down arrow is added first, which makes it index 0 for tbElDown and index 1 for tbElUp.
  QToolButton* down = AddButton(QStringLiteral(u"↓"), QStringLiteral("Electron down"));
  QToolButton* up = AddButton(QStringLiteral(u"↑"), QStringLiteral("Electron up"));
  connect(down, &QToolButton::clicked, this, [this] { Choose(true); });
  connect(up, &QToolButton::clicked, this, [this] { Choose(false); });
  up->setChecked(true);
}

void TfrFTUpDownEl::Choose(bool down) {
  (down ? tbElDown() : tbElUp())->setChecked(true);
  if (Chosen) Chosen(down);
  CloseAfterChoice();
}

}  // namespace zt
