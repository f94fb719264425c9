/*
 * Keeps one state for the whole process, made on first use: the installed hook and the last text
 * shown. ShowMessageBox records the text before it hands it to the hook, so LastMessageText
 * answers even when no hook displays anything.
 */
#include "core/messages.h"

namespace zt {

namespace {
struct TMessageState {
  IMessageHook* hook = nullptr;
  std::string last;
};

TMessageState& State() {
  static TMessageState state;
  return state;
}
}  // namespace

IMessageHook* SetMessageHook(IMessageHook* hook) {
  IMessageHook* old = State().hook;
  State().hook = hook;
  return old;
}

void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) {
  TMessageState& st = State();
  st.last = text;
  if (st.hook) st.hook->ShowMessageBox(text, caption, kind);
}

void ShowErrorMessage(const std::string& text) { ShowMessageBox(text, kAppTitle, TMessageKind::Error); }
void ShowInfoMessage(const std::string& text) { ShowMessageBox(text, kAppTitle, TMessageKind::Information); }

const std::string& LastMessageText() { return State().last; }
void ClearLastMessage() { State().last.clear(); }

}  // namespace zt
