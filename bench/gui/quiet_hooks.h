// No progress window and no message boxes while a benchmark runs: silent hooks installed for the
// object's lifetime, the previous ones put back after.
#pragma once

#include <string>

#include "core/messages.h"
#include "core/progress.h"

namespace bench {

class TQuietHooks {
 public:
  TQuietHooks() : previousProgress_(zt::SetProgressHook(&progress_)), previousMessages_(zt::SetMessageHook(&messages_)) {}
  ~TQuietHooks() {
    zt::SetMessageHook(previousMessages_);
    zt::SetProgressHook(previousProgress_);
  }
  TQuietHooks(const TQuietHooks&) = delete;
  TQuietHooks& operator=(const TQuietHooks&) = delete;

 private:
  class TSilentProgress : public zt::IProgressHook {
   public:
    void ShowWindow(const std::string&, bool) override {}
    void HideWindow() override {}
  };
  class TSilentMessages : public zt::IMessageHook {
   public:
    void ShowMessageBox(const std::string&, const std::string&, zt::TMessageKind) override {}
  };
  TSilentProgress progress_;
  TSilentMessages messages_;
  zt::IProgressHook* previousProgress_;
  zt::IMessageHook* previousMessages_;
};

}  // namespace bench
