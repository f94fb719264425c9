#include "app/toolwnd/balloontip.h"

#include <QApplication>

#include <algorithm>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace zt {

namespace {

constexpr int kArrowHeight = 10;
constexpr int kArrowWidth = 14;
constexpr int kRadius = 6;

QPointer<BalloonTip> gCurrent;
BalloonTip::Record gLast;
int gShown = 0;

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
  textLabel_->setTextFormat(Qt::PlainText);
  textLabel_->setWordWrap(false);

  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  top->addWidget(iconLabel_);
  top->addWidget(headerLabel_, 1);
  if (record.header.isEmpty()) headerLabel_->hide();
  auto* box = new QVBoxLayout(this);
  box->setSpacing(4);
  box->addLayout(top);
  box->addWidget(textLabel_);

  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &QWidget::close);
}

void BalloonTip::placeAt(const QPoint& globalPos) {
  adjustSize();
  QRect avail(QPoint(0, 0), QSize(1 << 20, 1 << 20));
  if (QScreen* s = QGuiApplication::screenAt(globalPos)) avail = s->availableGeometry();
  const QSize bubble = sizeHint() + QSize(0, kArrowHeight);
  // Below the point unless there is no room there.
  pointsUp_ = globalPos.y() + bubble.height() <= avail.bottom() || globalPos.y() - bubble.height() < avail.top();
  auto* box = static_cast<QVBoxLayout*>(layout());
  box->setContentsMargins(10, 8 + (pointsUp_ ? kArrowHeight : 0), 10, 8 + (pointsUp_ ? 0 : kArrowHeight));
  resize(bubble);
  int x = globalPos.x() - 20;
  x = std::max(avail.left(), std::min(x, avail.right() - width()));
  const int y = pointsUp_ ? globalPos.y() : globalPos.y() - height();
  arrowX_ = std::max(kRadius + 2, std::min(globalPos.x() - x, width() - kRadius - kArrowWidth - 2));
  move(x, y);
}

BalloonTip* BalloonTip::ShowBalloon(QWidget* anchor, const QString& header, const QString& text, Icon icon,
                                    int timeout) {
  if (!anchor) return nullptr;
  const QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
  BalloonTip* tip = ShowAt(anchor, at, header, text, icon, timeout);
  tip->record_.anchor = anchor;
  gLast.anchor = anchor;
  anchor->setFocus(Qt::OtherFocusReason);
  return tip;
}

BalloonTip* BalloonTip::ShowAt(QWidget* owner, const QPoint& globalPos, const QString& header, const QString& text,
                               Icon icon, int timeout) {
  CancelTip();
  Record r;
  r.header = header;
  r.text = text;
  r.icon = icon;
  r.globalPos = globalPos;
  r.timeout = timeout;
  auto* tip = new BalloonTip(owner, r);
  tip->placeAt(globalPos);
  gCurrent = tip;
  gLast = r;
  ++gShown;
  tip->show();
  if (timeout > 0) tip->timer_->start(timeout);
  return tip;
}

void BalloonTip::CancelTip() {
  if (gCurrent) {
    BalloonTip* tip = gCurrent;
    gCurrent = nullptr;
    tip->timer_->stop();
    tip->hide();
    tip->deleteLater();
  }
}

BalloonTip* BalloonTip::Current() { return gCurrent && gCurrent->isVisible() ? gCurrent.data() : nullptr; }

const BalloonTip::Record& BalloonTip::LastShown() { return gLast; }

int BalloonTip::ShownCount() { return gShown; }

void BalloonTip::ResetLastShown() {
  gLast = Record();
  gShown = 0;
}

void BalloonTip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF body = pointsUp_ ? QRectF(0.5, kArrowHeight + 0.5, width() - 1.0, height() - kArrowHeight - 1.0)
                                : QRectF(0.5, 0.5, width() - 1.0, height() - kArrowHeight - 1.0);
  QPainterPath path;
  path.addRoundedRect(body, kRadius, kRadius);
  QPainterPath arrow;
  if (pointsUp_) {
    arrow.moveTo(arrowX_, body.top() + 1);
    arrow.lineTo(arrowX_, 0.5);
    arrow.lineTo(arrowX_ + kArrowWidth, body.top() + 1);
  } else {
    arrow.moveTo(arrowX_, body.bottom() - 1);
    arrow.lineTo(arrowX_, height() - 0.5);
    arrow.lineTo(arrowX_ + kArrowWidth, body.bottom() - 1);
  }
  arrow.closeSubpath();
  path = path.united(arrow);
  p.setPen(QPen(QColor(0x76, 0x76, 0x76), 1));
  p.setBrush(QColor(0xFF, 0xFF, 0xE1));
  p.drawPath(path);
}

void BalloonTip::mousePressEvent(QMouseEvent*) { close(); }

}  // namespace zt
