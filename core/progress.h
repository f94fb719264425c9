// The program-wide progress-and-cancel protocol, the main window's status text and the memory
// probes.
//
// Long computations run on the user-interface thread.  They show one progress window, report the
// fraction done through SetProgress (which also lets the user interface process pending events,
// so that a click on Cancel takes effect) and stop with EInterrupted when SetProgress answers
// false.  The window layer installs an IProgressHook that draws all this; without one the
// protocol runs headless: the state is kept and every visual call does nothing.
//
// Typical use:
//   zt::ShowProgress("Calculating overlap...", true);
//   zt::TProgressGuard guard;                     // HideProgress on every exit path
//   for (int i = 0; i < n; ++i) {
//     if (!zt::SetProgress(double(i) / n)) throw zt::EInterrupted();
//     ...
//   }
#pragma once

#include <cstdint>
#include <string>

namespace zt {

// Texts of the progress window.
inline constexpr const char* kProgressCaption = "Progress";
inline constexpr const char* kProgressDefaultText = "Calculating, please wait...";
inline constexpr const char* kProgressCancelCaption = "Cancel";

// A progress bar that the protocol can drive: the progress window's own bar, or a bar that a
// caller owns (the status-bar bar of the main window, for example).  Positions are in hundredths
// of the whole; a position outside 0..100 can be asked for (some callers report fractions above
// 1) and the bar decides how to show it.
class IProgressBar {
 public:
  virtual ~IProgressBar() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetMaximum(int maximum) = 0;
  virtual int Minimum() const = 0;
  virtual void SetPosition(int position) = 0;
};

// What the window layer provides.  Every member has a do-nothing default, so a hook overrides
// only what it draws.
class IProgressHook {
 public:
  virtual ~IProgressHook() = default;

  // The bar of the progress window; nullptr means the protocol uses a silent internal bar.
  virtual IProgressBar* WindowBar() { return nullptr; }
  // Remember the focused window, disable every other window (modal state), set the task text,
  // show the Cancel button only when canCancel, hide the waiting animation, show and activate
  // the progress window.
  virtual void ShowWindow(const std::string& text, bool canCancel) {}
  // Re-enable the windows disabled by ShowWindow, give the focus back, leave the modal state
  // and close the progress window.
  virtual void HideWindow() {}
  // The task text of the progress window.
  virtual void SetText(const std::string& text) {}
  // Show or hide the waiting (indeterminate) animation.
  virtual void SetWaiting(bool on) {}
  // Let the application process its pending events (paint, input, the Cancel click).
  virtual void ProcessMessages() {}
  // Whether the main window exists; the status text goes nowhere before it does.
  virtual bool HasMainWindow() const { return false; }
  // Caption of the free-text panel of the main window's status bar.
  virtual void SetStatusText(const std::string& text) {}
};

// Installs the hook (not owned; it must outlive its use).  nullptr restores the headless
// default.  Returns the hook that was installed before (nullptr for the default).
IProgressHook* SetProgressHook(IProgressHook* hook);
IProgressHook* GetProgressHook();  // never nullptr

// ---- the progress window ------------------------------------------------------------------
// Starts a computation: InitProgressBar on the window's bar, then shows the window.
void ShowProgress(const std::string& text, bool canCancel);
void SetProgressText(const std::string& text);
// Moves the current bar to round_half_even((start + fraction*(end-start))*100), processes pending
// events and answers whether to go on (false once cancelled).  With no current bar it only
// answers !cancelled.
bool SetProgress(double fraction);
// When the window is shown: ResetProgress, then closes it.  Nothing otherwise.
void HideProgress();
bool IsProgressShown();

// `bar` becomes the current bar and is shown; clears the cancel flag; maximum 100; range 0..1;
// position = the bar's minimum; processes pending events.
void InitProgressBar(IProgressBar* bar);
// Hides the current bar (if any), clears the cancel flag, processes pending events.
void ResetProgress();
// Sets the cancel flag (the Cancel button; also code that runs out of memory).
void CancelProgress();
bool IsProgressCancelled();

// The share of the bar that the current stage maps onto, as fractions of the whole.
void SetProgressRange(double start, double end);
void SetProgressRangeStart(double start);
void SetProgressRangeEnd(double end);
double GetProgressRangeStart();
double GetProgressRangeEnd();
// The last position given to the current bar (0 when none); for diagnostics and tests.
int GetProgressPosition();

void StartWaiting();
void StopWaiting();
void ProcessAppMessages();

// Hides the progress window when it goes out of scope, so that an error passing through a
// computation still closes the window.
class TProgressGuard {
 public:
  TProgressGuard() = default;
  TProgressGuard(const TProgressGuard&) = delete;
  TProgressGuard& operator=(const TProgressGuard&) = delete;
  ~TProgressGuard() { HideProgress(); }
};

// ---- status text of the main window -------------------------------------------------------
void ShowStatusText(const std::string& text);
void ClearStatusText();

// ---- memory -------------------------------------------------------------------------------
// Memory that can still be allocated (available RAM + free swap, limited by the control group's
// limit when there is one) in MiB, minus 10, at most 500.  Negative when less than 10 MiB remain.
int64_t GetAvailableMemoryMB();
// Bytes handed out by the allocator to this program.
int64_t GetUsedMemory();

// The computation behind GetAvailableMemoryMB, from the texts of /proc/meminfo and of the
// control group's memory.max / memory.current files (empty text: not there).  Exposed so that
// it can be checked without the machine's real figures.
int64_t AvailableMemoryMBFrom(const std::string& meminfo, const std::string& cgroupMax,
                              const std::string& cgroupCurrent);

}  // namespace zt
