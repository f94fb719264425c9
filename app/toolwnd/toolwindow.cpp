/*
 * Provides frameless, always-on-top tool windows with a painted caption bar. Dragging the caption
 * moves the window with edge snapping, and a double click rolls it up to the caption alone and
 * back. Every live window is kept in a static registry in creation order, and one main frame
 * shared by all windows is held by QPointer. SnappedGeometry reads both of these to give the other
 * windows' rectangles and the main frame to snapRect. The design size recorded by SetDesignSize
 * and resizeEvent is what RollDown restores.
 */
#include "app/toolwnd/toolwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QSizeGrip>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/toolwnd/snaprect.h"

namespace zt {

namespace {

constexpr int kBorder = 1;
constexpr int kCaptionHeight = 18;

std::vector<TfrTToolWnd*>& Registry() {
  // Filled by the constructor and emptied by the destructor, so it holds hidden windows as well as
  // shown ones.
  static std::vector<TfrTToolWnd*> windows;
  return windows;
}

struct MainFrameRef {
  // QPointer turns null once the widget is destroyed, so a stale main frame reads as none.
  QPointer<QWidget> frame;
  QPointer<QWidget> client;
};

MainFrameRef& MainRef() {
  static MainFrameRef ref;
  return ref;
}

}  // namespace

// The caption bar: title, roll-up and close buttons; dragging it moves the window with
// snapping, a double click rolls it up or down.
class TToolCaptionBar : public QWidget {
 public:
  explicit TToolCaptionBar(TfrTToolWnd* window) : QWidget(window), window_(window) {
    setFixedHeight(kCaptionHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 2, 1);
    layout->setSpacing(1);
    // The stretch comes first, which pushes the roll and close buttons to the right end.
    layout->addStretch(1);
    roll_ = MakeButton();
    close_ = MakeButton();
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close_->setToolTip(QStringLiteral("Close"));
    layout->addWidget(roll_);
    layout->addWidget(close_);
    UpdateRollGlyph(false);
    // The window is the receiver context, so these connections end with it. The close button hides
    // rather than closes.
    QObject::connect(roll_, &QToolButton::clicked, window, [window] { window->ToggleRoll(); });
    QObject::connect(close_, &QToolButton::clicked, window, [window] { window->hide(); });
  }

  QToolButton* RollButton() const { return roll_; }
  QToolButton* CloseButton() const { return close_; }

  void UpdateRollGlyph(bool rolledUp) {
    roll_->setIcon(style()->standardIcon(rolledUp ? QStyle::SP_TitleBarMaxButton
                                                  : QStyle::SP_TitleBarMinButton));
    roll_->setToolTip(rolledUp ? QStringLiteral("Roll down") : QStringLiteral("Roll up"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor base = palette().color(QPalette::Active, QPalette::Highlight);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, base);
    gradient.setColorAt(1, base.lighter(150));
    painter.fillRect(rect(), gradient);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    // The title stops 2 pixels before the leftmost visible button. At width 200, close sits at x
    // 182 and roll at 165, which gives right = 163 and a text width of 159. Hidden buttons free
    // their space.
    int right = width() - 4;
    if (roll_->isVisible()) right = std::min(right, roll_->x() - 2);
    if (close_->isVisible()) right = std::min(right, close_->x() - 2);
    const QRect textRect(4, 0, std::max(0, right - 4), height());
    const QString text = painter.fontMetrics().elidedText(window_->windowTitle(), Qt::ElideRight,
                                                          textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    pressGlobal_ = event->globalPosition().toPoint();
    // Both the press point and the window origin are stored, so each move adds the total pointer
    // offset to the start rather than summing small steps.
    startPos_ = window_->frameGeometry().topLeft();
    event->accept();
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    // A move without the left button held, or after the drag ended, does nothing to the window.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    window_->MoveSnapped(startPos_ + (event->globalPosition().toPoint() - pressGlobal_));
    event->accept();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) dragging_ = false;
    QWidget::mouseReleaseEvent(event);
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // The double click stands in for the second press, so it never starts a drag.
    dragging_ = false;
    window_->CaptionDoubleClicked();
    event->accept();
  }

 private:
  QToolButton* MakeButton() {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setFixedSize(16, 14);
    button->setIconSize(QSize(10, 10));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
  }

  TfrTToolWnd* window_;
  QToolButton* roll_ = nullptr;
  QToolButton* close_ = nullptr;
  bool dragging_ = false;
  QPoint pressGlobal_;
  QPoint startPos_;
};

TfrTToolWnd::TfrTToolWnd(QWidget* mainFrame, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint),
      mainFrame_(mainFrame) {
  Registry().push_back(this);
  // kOpacity applies to the whole window, caption included.
  setWindowOpacity(kOpacity);

  auto* layout = new QVBoxLayout(this);
  // The one-pixel margins keep child widgets off the frame drawn in paintEvent.
  layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  layout->setSpacing(0);
  captionBar_ = new TToolCaptionBar(this);
  layout->addWidget(captionBar_);
  client_ = new QWidget(this);
  // Stretch 1 gives all extra height to the client area.
  layout->addWidget(client_, 1);
  gripRow_ = new QWidget(this);
  auto* gripLayout = new QHBoxLayout(gripRow_);
  gripLayout->setContentsMargins(0, 0, 0, 0);
  gripLayout->addStretch(1);
  grip_ = new QSizeGrip(gripRow_);
  gripLayout->addWidget(grip_, 0, Qt::AlignRight | Qt::AlignBottom);
  layout->addWidget(gripRow_);
}

TfrTToolWnd::~TfrTToolWnd() {
  auto& windows = Registry();
  // Erase-remove drops this window's entry, so no other window snaps to a destroyed one.
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

QWidget* TfrTToolWnd::CaptionBar() const { return captionBar_; }
QToolButton* TfrTToolWnd::RollButton() const { return captionBar_->RollButton(); }
QToolButton* TfrTToolWnd::CloseButton() const { return captionBar_->CloseButton(); }
int TfrTToolWnd::CaptionHeight() const { return kCaptionHeight; }

void TfrTToolWnd::setCaption(const QString& caption) {
  setWindowTitle(caption);
  captionBar_->update();
}

void TfrTToolWnd::SetDesignSize(int width, int height) {
  minWidth_ = width;
  minHeight_ = height;
  origWidth_ = width;
  origHeight_ = height;
  // While rolled up, only the width is applied. The height is kept in origHeight_, and RollDown
  // restores it later.
  if (rolledUp_) {
    setMinimumWidth(width);
    resize(std::max(this->width(), width), this->height());
    return;
  }
  setMinimumSize(width, height);
  resize(width, height);
}

void TfrTToolWnd::RollUp() {
  if (rolledUp_) return;
  rolledUp_ = true;
  captionBar_->UpdateRollGlyph(true);
  client_->hide();
  gripRow_->hide();
  // 18 plus 2 border pixels gives a rolled height of 20.
  const int h = kCaptionHeight + 2 * kBorder;
  // The old minimum height is cleared before the resize, so the shrink is not clamped. Setting min
  // and max to h afterwards makes the height fixed.
  setMinimumHeight(0);
  resize(width(), h);
  setMinimumHeight(h);
  setMaximumHeight(h);
  emit RollStateChanged(true);
}

void TfrTToolWnd::RollDown() {
  if (!rolledUp_) return;
  setMinimumWidth(minWidth_);
  captionBar_->UpdateRollGlyph(false);
  // The fixed height is lifted first; otherwise the resize below would be held at 20.
  setMaximumHeight(QWIDGETSIZE_MAX);
  client_->show();
  // The grip row comes back only if SetSizeGripVisible last asked for it.
  gripRow_->setVisible(sizeGripVisible_);
  resize(std::max(width(), minWidth_), std::max(origHeight_, minHeight_));
  setMinimumHeight(minHeight_);
  // rolledUp_ is cleared last, so resizeEvent does not record the sizes passed through during the
  // restore.
  rolledUp_ = false;
  emit RollStateChanged(false);
}

void TfrTToolWnd::ToggleRoll() {
  if (rolledUp_)
    RollDown();
  else
    RollUp();
}

void TfrTToolWnd::CaptionDoubleClicked() {
  // Only the double click checks rollUpEnabled_; the roll button toggles regardless.
  if (rollUpEnabled_) ToggleRoll();
}

void TfrTToolWnd::SetCaptionButtonsVisible(bool visible) {
  captionButtonsVisible_ = visible;
  captionBar_->RollButton()->setVisible(visible);
  captionBar_->CloseButton()->setVisible(visible);
  // A repaint is needed because the title's width depends on which buttons are visible.
  captionBar_->update();
}

void TfrTToolWnd::SetSizeGripVisible(bool visible) {
  sizeGripVisible_ = visible;
  // While rolled up, the choice is only stored, and RollDown applies it.
  if (!rolledUp_) gripRow_->setVisible(visible);
}

// The window's own frame comes first, then the one shared through SetMainFrame. With neither,
// SnappedGeometry snaps only to the other windows.
QWidget* TfrTToolWnd::SnapFrame() const { return mainFrame_ ? mainFrame_ : MainRef().frame.data(); }

void TfrTToolWnd::SetMainFrame(QWidget* mainFrame, QWidget* clientArea) {
  // These are static and shared by every tool window.
  MainRef().frame = mainFrame;
  MainRef().client = clientArea;
}

QWidget* TfrTToolWnd::MainFrame() { return MainRef().frame.data(); }

const std::vector<TfrTToolWnd*>& TfrTToolWnd::ToolWindows() { return Registry(); }

QRect TfrTToolWnd::SnappedGeometry(const QRect& proposed) const {
  std::vector<QRect> others;
  for (TfrTToolWnd* window : Registry())
    if (window != this) others.push_back(window->frameGeometry());
  QWidget* frame = SnapFrame();
  if (!frame) return snapToWindows(proposed, others);
  // The client origin: the given client widget of the application's main window, else the
  // frame's own client area.
  QWidget* client = (frame == MainRef().frame.data()) ? MainRef().client.data() : nullptr;
  const int clientTop = client ? client->mapToGlobal(QPoint(0, 0)).y()
                               : frame->mapToGlobal(QPoint(0, 0)).y();
  return snapRect(proposed, frame->frameGeometry(), clientTop, others);
}

void TfrTToolWnd::MoveSnapped(const QPoint& topLeft) {
  // The current frame size is kept, so only the position can change.
  const QRect snapped = SnappedGeometry(QRect(topLeft, frameGeometry().size()));
  move(snapped.topLeft());
}

void TfrTToolWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only sizes of the unrolled window count; a late event of a roll-up is not one of them.
  if (!rolledUp_ && event->size().height() > kCaptionHeight + 2 * kBorder) {
    origWidth_ = event->size().width();
    origHeight_ = event->size().height();
  }
}

void TfrTToolWnd::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // A thin frame: the window has no border of the window manager.
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Active, QPalette::Dark));
  // The one-pixel inset keeps the right and bottom lines inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrTToolWnd::closeEvent(QCloseEvent* event) {
  // Tool windows live as long as the program: closing only hides them.
  hide();
  // Ignoring the event stops Qt's own close, so the hide is the only effect.
  event->ignore();
}

}  // namespace zt
