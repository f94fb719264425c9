#include "app/bridge/progresswindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace zt {

// ---- TfrProgress ------------------------------------------------------------------------------

TfrProgress::TfrProgress(QWidget* parent) : QDialog(parent) {
  setObjectName("frProgress");
  setWindowTitle("Progress");
  setWindowModality(Qt::ApplicationModal);
  setMinimumWidth(360);

  lInfo = new QLabel("Calculating, please wait...", this);
  lInfo->setObjectName("lInfo");
  lInfo->setWordWrap(true);

  pbWaiting = new QProgressBar(this);
  pbWaiting->setObjectName("pbWaiting");
  pbWaiting->setRange(0, 0);  // busy indicator: a moving bar without a position
  pbWaiting->setTextVisible(false);
  pbWaiting->hide();

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);

  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  connect(btnCancel, &QPushButton::clicked, this, [] { CancelProgress(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lInfo);
  layout->addWidget(pbWaiting);
  layout->addWidget(ProgressBar1);
  layout->addLayout(buttons);
}

void TfrProgress::reject() {
  if (!btnCancel->isHidden()) CancelProgress();
}

void TfrProgress::closeEvent(QCloseEvent* event) {
  event->ignore();
  reject();
}

// ---- TQtProgressBar ---------------------------------------------------------------------------

void TQtProgressBar::SetVisible(bool visible) {
  if (bar_) bar_->setVisible(visible);
}

void TQtProgressBar::SetMaximum(int maximum) {
  if (bar_) bar_->setMaximum(maximum);
}

int TQtProgressBar::Minimum() const { return bar_ ? bar_->minimum() : 0; }

void TQtProgressBar::SetPosition(int position) {
  if (!bar_) return;
  bar_->setValue(std::clamp(position, bar_->minimum(), std::max(bar_->minimum(), bar_->maximum())));
}

// ---- TInputDrop ---------------------------------------------------------------------------------

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    // (Releases pass: a press made before the task ends where it began, and a release without
    // its press does nothing.)
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Drop:
    case QEvent::Close:  // the window manager's close (Alt+F4, the title bar's button)
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TInputDrop::eventFilter(QObject* watched, QEvent* event) {
  // Only what comes from the user: the program's own events (a window it closes itself) pass.
  // The shortcut lookup of a key press is sent as the program's own event, yet comes only from
  // the keyboard.
  const QEvent::Type type = event->type();
  const bool shortcut = type == QEvent::ShortcutOverride || type == QEvent::Shortcut;
  if (!shortcut && (!event->spontaneous() || !IsUserInput(type))) return QObject::eventFilter(watched, event);
  if (type == QEvent::Close) {
    // Qt delivers every close of a window as a spontaneous event, the program's own too: only
    // the windows a window manager closes are kept open (a popup or a tip closes itself, and a
    // popup that stayed would keep Qt closing it for ever).
    Qt::WindowType kind = Qt::Widget;
    if (auto* window = qobject_cast<QWindow*>(watched))
      kind = window->type();
    else if (auto* widget = qobject_cast<QWidget*>(watched))
      kind = widget->windowType();
    if (kind != Qt::Window && kind != Qt::Dialog) return QObject::eventFilter(watched, event);
  }
  // A question asked during the task (a modal window) takes its answer; Qt keeps the other
  // windows from input meanwhile.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && !qobject_cast<TfrProgress*>(modal))
    return QObject::eventFilter(watched, event);
  // Taken, so that no shortcut is looked for; the key press that follows is dropped too.
  if (type == QEvent::ShortcutOverride) event->accept();
  return true;
}

// ---- TQtProgressHook --------------------------------------------------------------------------

TQtProgressHook::TQtProgressHook() : window_(new TfrProgress), bar_(window_->ProgressBar1) { previous_ = SetProgressHook(this); }

TQtProgressHook::~TQtProgressHook() {
  DropInput(false);
  if (GetProgressHook() == this) SetProgressHook(previous_);
  delete window_.data();
}

void TQtProgressHook::ShowWindow(const std::string& text, bool canCancel) {
  if (!window_) return;
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus->window() != window_) savedFocus_ = focus;
  window_->lInfo->setText(QString::fromStdString(text));
  window_->btnCancel->setVisible(canCancel);
  window_->pbWaiting->hide();
  if (!window_->isVisible()) {
    // With Cancel: an application-modal window that takes the keyboard (Escape cancels), so no
    // other window takes input.  Without (a load): a window that never takes the keyboard, and the
    // user's input is dropped (DropInput) until it has gone.  A window manager that gives the
    // focus to a window shown and hidden within a moment gives it after the window has gone, and
    // the program's keyboard would stay with the hidden window.
    window_->setWindowModality(canCancel ? Qt::ApplicationModal : Qt::NonModal);
    window_->setWindowFlag(Qt::WindowDoesNotAcceptFocus, !canCancel);
    window_->setAttribute(Qt::WA_ShowWithoutActivating, !canCancel);
  }
  DropInput(!canCancel);
  window_->show();
  window_->raise();
  if (canCancel) window_->activateWindow();
}

void TQtProgressHook::HideWindow() {
  if (dropping_) {
    // What the user did during the task and the program has not read yet is dropped too: it
    // would act on what the task has just made.
    QCoreApplication::processEvents();
    DropInput(false);
  }
  if (window_) window_->hide();
  // Back to the window that had the keyboard, when it is still on the screen (activating a
  // hidden one would only bring it the keyboard when it is next shown).
  if (savedFocus_ && savedFocus_->window()->isVisible()) {
    if (!savedFocus_->window()->isActiveWindow()) savedFocus_->window()->activateWindow();
    savedFocus_->setFocus(Qt::OtherFocusReason);
  }
  savedFocus_.clear();
}

void TQtProgressHook::SetText(const std::string& text) {
  if (window_) window_->lInfo->setText(QString::fromStdString(text));
}

void TQtProgressHook::SetWaiting(bool on) {
  if (window_) window_->pbWaiting->setVisible(on);
}

void TQtProgressHook::ProcessMessages() {
  if (!QCoreApplication::instance()) return;
  // While a window without Cancel is shown, the user's clicks and keys are read and dropped (see
  // DropInput): kept for later, they would act on what the task has made once it ends.
  QCoreApplication::processEvents();
}

void TQtProgressHook::DropInput(bool on) {
  if (on == dropping_ || !QCoreApplication::instance()) return;
  dropping_ = on;
  if (on)
    QCoreApplication::instance()->installEventFilter(&drop_);
  else
    QCoreApplication::instance()->removeEventFilter(&drop_);
}

void TQtProgressHook::SetStatusText(const std::string& text) {
  if (status_) status_->setText(QString::fromStdString(text));
}

}  // namespace zt
