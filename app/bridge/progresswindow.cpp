#include "app/bridge/progresswindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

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

// ---- TQtProgressHook --------------------------------------------------------------------------

TQtProgressHook::TQtProgressHook() : window_(new TfrProgress), bar_(window_->ProgressBar1) { previous_ = SetProgressHook(this); }

TQtProgressHook::~TQtProgressHook() {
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
  // An application-modal window: no other window of the program takes input while it is shown.
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void TQtProgressHook::HideWindow() {
  if (window_) window_->hide();
  if (savedFocus_) {
    if (QWidget* w = savedFocus_->window()) w->activateWindow();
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
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TQtProgressHook::SetStatusText(const std::string& text) {
  if (status_) status_->setText(QString::fromStdString(text));
}

}  // namespace zt
