// The Qt message box behind core/messages.h.
#pragma once

#include "core/messages.h"

class QWidget;

namespace zt {

class TQtMessageHook : public IMessageHook {
 public:
  // Installs this hook.
  TQtMessageHook();
  // Uninstalls it when it is still the installed one.
  ~TQtMessageHook() override;
  TQtMessageHook(const TQtMessageHook&) = delete;
  TQtMessageHook& operator=(const TQtMessageHook&) = delete;

  // A modal box over the active window with the icon of the kind and an OK button.
  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) override;

 private:
  IMessageHook* previous_ = nullptr;
};

// The window a box should be shown over: the active modal window, else the active window.
QWidget* MessageBoxParent();

}  // namespace zt
