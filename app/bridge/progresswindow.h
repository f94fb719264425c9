// The Qt side of the progress protocol: the progress window, its bar, the status text of the main
// window and the event pump.  One TQtProgressHook is made at start-up (after the QApplication)
// and lives until the program ends; it installs itself as the progress hook of core/progress.h.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "core/progress.h"

class QPushButton;
class QCloseEvent;

namespace zt {

// The window "Progress": the task text, a waiting animation (hidden unless asked for), the bar
// (0 to 100) and "Cancel".
class TfrProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TfrProgress(QWidget* parent = nullptr);

  QLabel* lInfo = nullptr;
  QProgressBar* pbWaiting = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* btnCancel = nullptr;

 public slots:
  // Escape and the window's close button cancel (when Cancel is offered) instead of closing the
  // window under a running computation.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// A QProgressBar driven by the protocol.  Positions outside the bar's range are clamped to it.
class TQtProgressBar : public IProgressBar {
 public:
  explicit TQtProgressBar(QProgressBar* bar) : bar_(bar) {}
  void SetVisible(bool visible) override;
  void SetMaximum(int maximum) override;
  int Minimum() const override;
  void SetPosition(int position) override;
  QProgressBar* Bar() const { return bar_; }

 private:
  QPointer<QProgressBar> bar_;
};

// While a task without Cancel runs, the user's input (keys, clicks, the wheel, a window manager's
// close) is dropped, as a modal window drops what is meant for the windows behind it.  The
// progress window itself takes no keyboard then, so that the keyboard is where it was once the
// task ends.
class TInputDrop : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class TQtProgressHook : public IProgressHook {
 public:
  // Creates the progress window and installs this hook.
  TQtProgressHook();
  // Puts back the hook installed before (when this one is still installed) and frees the window.
  // Destroy it before the QApplication.
  ~TQtProgressHook() override;
  TQtProgressHook(const TQtProgressHook&) = delete;
  TQtProgressHook& operator=(const TQtProgressHook&) = delete;

  TfrProgress* Window() const { return window_; }
  // The status-bar panel whose caption ShowStatusText sets (panel 4 of the main window); the
  // status text goes nowhere while there is none or after it is destroyed.
  void SetStatusLabel(QLabel* label) { status_ = label; }

  IProgressBar* WindowBar() override { return &bar_; }
  void ShowWindow(const std::string& text, bool canCancel) override;
  void HideWindow() override;
  void SetText(const std::string& text) override;
  void SetWaiting(bool on) override;
  void ProcessMessages() override;
  bool HasMainWindow() const override { return !status_.isNull(); }
  void SetStatusText(const std::string& text) override;

 private:
  void DropInput(bool on);

  QPointer<TfrProgress> window_;
  TQtProgressBar bar_;
  QPointer<QWidget> savedFocus_;
  TInputDrop drop_;
  bool dropping_ = false;  // drop_ is installed
  QPointer<QLabel> status_;
  IProgressHook* previous_ = nullptr;
};

}  // namespace zt
