/*
 * Shows one frameless, tooltip-style bubble at a time, laid out from a header row (icon, bold
 * header, optional close button) above a plain text, and masked to a rounded rectangle with an
 * arrow on one edge. ShowBalloon, ShowAt and ShowBeside all pass through Show, which closes the
 * previous bubble, records the request in the file-wide last record and counter, and starts the
 * closing timer. The caller then places the bubble, which picks the arrow side and its margins,
 * then applies the mask and shows it. Placement must come before applyShape, because shape() reads
 * the size, arrow_ and arrowAt_ that placement sets.
 */
#include "app/toolwnd/balloontip.h"

#include <QApplication>

#include <algorithm>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QScreen>
#include <QStyle>
#include <QRegion>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zt {

namespace {

// How far the arrow sticks out of the body (added to that side's margin), its width along the
// edge, and the corner radius it keeps clear of.
constexpr int kArrowHeight = 10;
constexpr int kArrowWidth = 14;
constexpr int kRadius = 6;

// A QPointer becomes null when the bubble is deleted (WA_DeleteOnClose), so Current and CancelTip
// never reach a destroyed bubble.
QPointer<BalloonTip> gCurrent;
// Copied in Show and patched afterwards by ShowBalloon and ShowBeside; it outlives the bubble it
// describes.
BalloonTip::Record gLast;
int gShown = 0;

// SP_CustomBase for None is never drawn: the constructor hides the icon label in that case.
QStyle::StandardPixmap PixmapOf(BalloonTip::Icon icon) {
  switch (icon) {
    case BalloonTip::Icon::Information: return QStyle::SP_MessageBoxInformation;
    case BalloonTip::Icon::Warning: return QStyle::SP_MessageBoxWarning;
    case BalloonTip::Icon::Error: return QStyle::SP_MessageBoxCritical;
    case BalloonTip::Icon::None: break;
  }
  return QStyle::SP_CustomBase;
}

}  // namespace

// The bubble is a child of the owner's top-level window. It deletes itself whenever it closes
// (timer, click or close button), and it shows without taking the focus, so the anchor keeps it.
BalloonTip::BalloonTip(QWidget* owner, const Record& record)
    : QWidget(owner ? owner->window() : nullptr, Qt::ToolTip | Qt::FramelessWindowHint), record_(record) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);

  headerLabel_ = new QLabel(record.header, this);
  QFont bold = headerLabel_->font();
  bold.setBold(true);
  headerLabel_->setFont(bold);
  iconLabel_ = new QLabel(this);
  if (record.icon != Icon::None) {
    const int s = style()->pixelMetric(QStyle::PM_SmallIconSize);
    iconLabel_->setPixmap(style()->standardIcon(PixmapOf(record.icon)).pixmap(s, s));
  } else {
    iconLabel_->hide();
  }
  textLabel_ = new QLabel(record.text, this);
  // Plain text, so markup in the text is shown as typed; without word wrap the bubble is as wide
  // as the longest line.
  textLabel_->setTextFormat(Qt::PlainText);
  textLabel_->setWordWrap(false);

  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  top->addWidget(iconLabel_);
  top->addWidget(headerLabel_, 1);
  // Only the label is hidden: the row still carries the icon and the close button.
  if (record.header.isEmpty()) headerLabel_->hide();
  if (record.closeButton) {
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("balloonClose"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setToolTip(QStringLiteral("Close"));
    const int s = style()->pixelMetric(QStyle::PM_SmallIconSize);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setIconSize(QSize(s - 4, s - 4));
    close->setFixedSize(s + 2, s + 2);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    top->addWidget(close, 0, Qt::AlignTop);
    closeButton_ = close;
  }
  auto* box = new QVBoxLayout(this);
  box->setSpacing(4);
  box->addLayout(top);
  box->addWidget(textLabel_);

  // Single-shot, and started by Show only when the timeout is positive, so a timeout of 0 keeps
  // the bubble until it is closed.
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &QWidget::close);
}

// Adds kArrowHeight to the margin on the arrow's side so the labels stay inside the body. For Up
// the margins become 10, 18, 10, 8. The resize makes width() and height() reflect the new margins
// before the placement maths reads them.
void BalloonTip::setArrow(Arrow arrow) {
  arrow_ = arrow;
  auto* box = static_cast<QVBoxLayout*>(layout());
  box->setContentsMargins(10 + (arrow == Arrow::Left ? kArrowHeight : 0), 8 + (arrow == Arrow::Up ? kArrowHeight : 0),
                          10 + (arrow == Arrow::Right ? kArrowHeight : 0),
                          8 + (arrow == Arrow::Down ? kArrowHeight : 0));
  adjustSize();
  resize(sizeHint());
}

void BalloonTip::placeAt(const QPoint& globalPos) {
  // A huge area when no screen contains the point, so the clamps below then change nothing.
  QRect avail(QPoint(0, 0), QSize(1 << 20, 1 << 20));
  if (QScreen* s = QGuiApplication::screenAt(globalPos)) avail = s->availableGeometry();
  setArrow(Arrow::Up);
  // Below the point unless there is no room there.
  const bool below = globalPos.y() + height() <= avail.bottom() || globalPos.y() - height() < avail.top();
  if (!below) setArrow(Arrow::Down);
  // The bubble starts 20 pixels left of the point, then is pulled back inside the screen.
  int x = globalPos.x() - 20;
  x = std::max(avail.left(), std::min(x, avail.right() - width()));
  const int y = below ? globalPos.y() : globalPos.y() - height();
  // The arrow's vertical edge stands at the point, clamped between 8 and width−22 so it never
  // reaches a rounded corner. Example: point x 500, bubble x 480, arrowAt_ 20.
  arrowAt_ = std::max(kRadius + 2, std::min(globalPos.x() - x, width() - kRadius - kArrowWidth - 2));
  move(x, y);
}

// Places the bubble right of keepClear if it fits there or that side has at least as much room as
// the left. Otherwise it goes left of keepClear, with its right edge touching keepClear's left
// edge.
void BalloonTip::placeBeside(const QPoint& globalPos, const QRect& keepClear) {
  QRect avail(QPoint(0, 0), QSize(1 << 20, 1 << 20));
  if (QScreen* s = QGuiApplication::screenAt(globalPos)) avail = s->availableGeometry();
  setArrow(Arrow::Left);
  // Right of the rectangle unless the screen ends there and there is more room at its left.
  const int roomRight = avail.right() - keepClear.right();
  const int roomLeft = keepClear.left() - avail.left();
  const bool right = roomRight >= width() || roomRight >= roomLeft;
  if (!right) setArrow(Arrow::Right);
  int x = right ? keepClear.right() + 1 : keepClear.left() - width();
  x = std::max(avail.left(), std::min(x, avail.right() - width() + 1));
  // The arrow a little below the bubble's top, level with the point.
  int y = globalPos.y() - kArrowWidth / 2 - 12;
  y = std::max(avail.top(), std::min(y, avail.bottom() - height() + 1));
  arrowAt_ = std::max(kRadius + 2, std::min(globalPos.y() - kArrowWidth / 2 - y, height() - kRadius - kArrowWidth - 2));
  move(x, y);
}

BalloonTip* BalloonTip::ShowBalloon(QWidget* anchor, const QString& header, const QString& text, Icon icon,
                                    int timeout) {
  // Points at the anchor's bottom edge, halfway across.
  if (!anchor) return nullptr;
  const QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
  BalloonTip* tip = ShowAt(anchor, at, header, text, icon, timeout);
  // Show copied a record built by ShowAt without the anchor, so both copies get it here.
  tip->record_.anchor = anchor;
  gLast.anchor = anchor;
  anchor->setFocus(Qt::OtherFocusReason);
  return tip;
}

BalloonTip* BalloonTip::ShowAt(QWidget* owner, const QPoint& globalPos, const QString& header, const QString& text,
                               Icon icon, int timeout) {
  // The order matters: Show cancels the previous bubble and builds this one, placement sizes it,
  // and the mask is taken from the placed shape.
  Record r;
  r.header = header;
  r.text = text;
  r.icon = icon;
  r.globalPos = globalPos;
  r.timeout = timeout;
  BalloonTip* tip = Show(owner, r);
  tip->placeAt(globalPos);
  tip->applyShape();
  tip->show();
  return tip;
}

BalloonTip* BalloonTip::ShowBeside(QWidget* anchor, const QRect& keepClear, const QString& header,
                                   const QString& text, Icon icon, int timeout, bool closeButton) {
  if (!anchor) return nullptr;
  Record r;
  r.header = header;
  r.text = text;
  r.icon = icon;
  r.timeout = timeout;
  r.closeButton = closeButton;
  r.anchor = anchor;
  // The bubble aims at the anchor's right edge, at half its height.
  const QRect at(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
  BalloonTip* tip = Show(anchor, r);
  tip->placeBeside(QPoint(at.right(), at.center().y()), keepClear);
  // The arrow's tip, on the bubble's edge next to the rectangle kept clear.
  const QPoint tipAt = tip->mapToGlobal(QPoint(tip->arrow_ == Arrow::Left ? 0 : tip->width() - 1,
                                               tip->arrowAt_ + kArrowWidth / 2));
  // Both the bubble's record and gLast (copied earlier in Show) hold where the arrow really
  // points, not the anchor's point.
  tip->record_.globalPos = gLast.globalPos = tipAt;
  tip->applyShape();
  tip->show();
  anchor->setFocus(Qt::OtherFocusReason);
  return tip;
}

BalloonTip* BalloonTip::Show(QWidget* owner, const Record& record) {
  // Cancelling first is what keeps a single bubble: gCurrent then names only the new one.
  CancelTip();
  auto* tip = new BalloonTip(owner, record);
  gCurrent = tip;
  gLast = record;
  ++gShown;
  if (record.timeout > 0) tip->timer_->start(record.timeout);
  return tip;
}

// Clears gCurrent before hiding. deleteLater leaves the actual deletion to the event loop.
void BalloonTip::CancelTip() {
  if (gCurrent) {
    BalloonTip* tip = gCurrent;
    gCurrent = nullptr;
    tip->timer_->stop();
    tip->hide();
    tip->deleteLater();
  }
}

// Null both when no bubble exists and when the current one is hidden.
BalloonTip* BalloonTip::Current() { return gCurrent && gCurrent->isVisible() ? gCurrent.data() : nullptr; }

const BalloonTip::Record& BalloonTip::LastShown() { return gLast; }

int BalloonTip::ShownCount() { return gShown; }

void BalloonTip::ResetLastShown() {
  gLast = Record();
  gShown = 0;
}

QPainterPath BalloonTip::shape() const {
  // The body, inset by half a pixel so that the 1-pixel outline lies on whole pixels.
  QRectF body(0.5, 0.5, width() - 1.0, height() - 1.0);
  switch (arrow_) {
    case Arrow::Up: body.setTop(body.top() + kArrowHeight); break;
    case Arrow::Down: body.setBottom(body.bottom() - kArrowHeight); break;
    case Arrow::Left: body.setLeft(body.left() + kArrowHeight); break;
    case Arrow::Right: body.setRight(body.right() - kArrowHeight); break;
  }
  QPainterPath path;
  path.addRoundedRect(body, kRadius, kRadius);
  QPainterPath arrow;
  switch (arrow_) {
    case Arrow::Up:
      // Up and Down arrows are right triangles whose vertical side lies at arrowAt_. Left and
      // Right arrows have their apex centred at arrowAt_ + 7. Each base reaches 1 pixel into the
      // body so the union has no seam.
      arrow.moveTo(arrowAt_, body.top() + 1);
      arrow.lineTo(arrowAt_, 0.5);
      arrow.lineTo(arrowAt_ + kArrowWidth, body.top() + 1);
      break;
    case Arrow::Down:
      arrow.moveTo(arrowAt_, body.bottom() - 1);
      arrow.lineTo(arrowAt_, height() - 0.5);
      arrow.lineTo(arrowAt_ + kArrowWidth, body.bottom() - 1);
      break;
    case Arrow::Left:
      arrow.moveTo(body.left() + 1, arrowAt_);
      arrow.lineTo(0.5, arrowAt_ + kArrowWidth / 2.0);
      arrow.lineTo(body.left() + 1, arrowAt_ + kArrowWidth);
      break;
    case Arrow::Right:
      arrow.moveTo(body.right() - 1, arrowAt_);
      arrow.lineTo(width() - 0.5, arrowAt_ + kArrowWidth / 2.0);
      arrow.lineTo(body.right() - 1, arrowAt_ + kArrowWidth);
      break;
  }
  arrow.closeSubpath();
  // United into one outline, so the pen draws a single contour around body and arrow.
  return path.united(arrow);
}

void BalloonTip::applyShape() {
  // The window takes the bubble's shape (with its outline): without a compositor the transparent
  // rest of the rectangle would show black.
  QPainterPathStroker outline;
  outline.setWidth(2);
  const QPainterPath path = shape();
  // The 2-pixel stroke widens the mask by a pixel beyond the path, so the antialiased outline is
  // not cut off; toPolygon rounds to whole pixels.
  setMask(QRegion(path.united(outline.createStroke(path)).toFillPolygon().toPolygon()));
}

void BalloonTip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A grey 1-pixel outline over a pale yellow fill.
  p.setPen(QPen(QColor(0x76, 0x76, 0x76), 1));
  p.setBrush(QColor(0xFF, 0xFF, 0xE1));
  p.drawPath(shape());
}

// A click anywhere on the bubble closes it, and so deletes it.
void BalloonTip::mousePressEvent(QMouseEvent*) { close(); }

}  // namespace zt
