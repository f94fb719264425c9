// Message boxes for code below the window layer.  The window layer installs an IMessageHook that
// shows a real box; without one the messages go nowhere (tests and batch code run headless), but
// the last one is kept so that a caller can still find out what would have been shown.
#pragma once

#include <string>

namespace zt {

enum class TMessageKind { Error, Warning, Information };

class IMessageHook {
 public:
  virtual ~IMessageHook() = default;
  // Shows a modal box with the text, the caption and the icon of its kind, and waits for OK.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) {}
};

// Installs the hook (not owned; it must outlive its use); nullptr restores the headless default.
// Returns the hook installed before (nullptr for the default).
IMessageHook* SetMessageHook(IMessageHook* hook);

// The caption of boxes that do not name one: the program's title.
inline constexpr const char* kAppTitle = "Zentoralis";

void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind);
// A box with an error icon and the program's title.
void ShowErrorMessage(const std::string& text);
// A box with an information icon and the program's title.
void ShowInfoMessage(const std::string& text);

// The text of the last message shown (headless or not); empty when none since the last clear.
const std::string& LastMessageText();
void ClearLastMessage();

}  // namespace zt
