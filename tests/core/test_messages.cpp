/*
 * Checks the message functions with and without a hook. With no hook set, a message is only kept
 * as the last text. With a recording hook installed through SetMessageHook, each call reaches
 * ShowMessageBox with its text, caption and kind. SetMessageHook returns the hook it replaces,
 * which the test uses both to see that none was set and to remove its own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/messages.h"

using namespace zt;

namespace {
// Records every call instead of showing anything, so the test can inspect text, caption and kind
// in call order.
struct TRecordingHook : IMessageHook {
  struct Shown {
    std::string text, caption;
    TMessageKind kind;
  };
  std::vector<Shown> shown;
  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) override {
    shown.push_back({text, caption, kind});
  }
};
}  // namespace

TEST(Messages, HeadlessKeepsTheLastTextAndHookShowsIt) {
  // The last text is cleared first, so a leftover from an earlier test cannot make the check pass.
  ClearLastMessage();
  ShowErrorMessage("headless");
  EXPECT_EQ(LastMessageText(), "headless");

  TRecordingHook hook;
  EXPECT_EQ(SetMessageHook(&hook), nullptr);
  ShowErrorMessage("Matrix is singular");
  ShowInfoMessage("done");
  ShowMessageBox("careful", "Warning", TMessageKind::Warning);
  EXPECT_EQ(SetMessageHook(nullptr), &hook);
  ASSERT_EQ(hook.shown.size(), 3u);
  EXPECT_EQ(hook.shown[0].text, "Matrix is singular");
  // Error messages get a fixed default caption, while ShowMessageBox keeps the caption it is
  // given.
  EXPECT_EQ(hook.shown[0].caption, "Zentoralis");
  EXPECT_EQ(hook.shown[0].kind, TMessageKind::Error);
  EXPECT_EQ(hook.shown[1].kind, TMessageKind::Information);
  EXPECT_EQ(hook.shown[2].caption, "Warning");
  // Hooked calls still update the last text.
  EXPECT_EQ(LastMessageText(), "careful");
  ShowErrorMessage("after");  // no hook: nothing shown, no crash
  EXPECT_EQ(hook.shown.size(), 3u);
}
