#include "core/progress.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// Set under GCC's sanitizer macro or Clang's __has_feature test, so both compilers select the
// sanitizer's byte count in GetUsedMemory.
#define ZT_ASAN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZT_ASAN_ALLOCATOR 1
#endif
#endif
#ifdef ZT_ASAN_ALLOCATOR
#include <cstddef>
// Provided by the sanitizer runtime, so it is declared here by hand.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/format.h"
#include "core/freememory.h"

namespace zt {

namespace {

// Headless stand-ins: the state of the protocol is kept, nothing is drawn.
class TSilentBar final : public IProgressBar {
 public:
  void SetVisible(bool) override {}
  void SetMaximum(int) override {}
  // Minimum 0 makes InitProgressBar start a silent bar at position 0.
  int Minimum() const override { return 0; }
  void SetPosition(int) override {}
};

// Inherits every do-nothing default of IProgressHook.
class TSilentHook final : public IProgressHook {};

// The single shared state: currentBar is not owned, the range is given as fractions of the whole,
// and position is the last value given to currentBar.
struct TProgressState {
  IProgressHook* hook = nullptr;
  IProgressBar* currentBar = nullptr;
  bool cancelled = false;
  bool windowShown = false;
  double rangeStart = 0.0;
  double rangeEnd = 1.0;
  int position = 0;
};

// A function-local static is built on first use, so it does not depend on the order in which
// statics of different files are initialised.
TProgressState& State() {
  static TProgressState state;
  return state;
}

TSilentHook& SilentHook() {
  static TSilentHook hook;
  return hook;
}

TSilentBar& SilentBar() {
  static TSilentBar bar;
  return bar;
}

// Falls back to the silent hook, so callers never test for null; this is why GetProgressHook never
// returns nullptr.
IProgressHook& Hook() {
  IProgressHook* h = State().hook;
  return h ? *h : SilentHook();
}

}  // namespace

IProgressHook* SetProgressHook(IProgressHook* hook) {
  TProgressState& st = State();
  IProgressHook* old = st.hook;
  // The bar of the old hook may go away with it; a stale pointer must never be driven.
  if (old != hook) {
    // Only the old hook's window bar is dropped; a caller-owned bar stays current.
    if (old && st.currentBar == old->WindowBar()) st.currentBar = nullptr;
    // Cleared so that a later HideProgress does not ask the new hook to close a window it never
    // opened.
    st.windowShown = false;
  }
  st.hook = hook;
  return old;
}

IProgressHook* GetProgressHook() { return &Hook(); }

// A null bar is allowed; SetProgress then only answers the cancel flag.
void InitProgressBar(IProgressBar* bar) {
  TProgressState& st = State();
  st.currentBar = bar;
  st.cancelled = false;
  st.rangeStart = 0.0;
  st.rangeEnd = 1.0;
  st.position = 0;
  if (bar) {
    bar->SetVisible(true);
    // 100 matches the factor of 100 in SetProgress.
    bar->SetMaximum(100);
    st.position = bar->Minimum();
    bar->SetPosition(st.position);
  }
  // Lets the reset bar be drawn before the computation starts.
  ProcessAppMessages();
}

void ResetProgress() {
  TProgressState& st = State();
  // currentBar stays set, so a later SetProgress still moves the hidden bar.
  if (st.currentBar) st.currentBar->SetVisible(false);
  st.cancelled = false;
  ProcessAppMessages();
}

void ShowProgress(const std::string& text, bool canCancel) {
  IProgressHook& hook = Hook();
  IProgressBar* bar = hook.WindowBar();
  // Without a window bar the silent bar becomes current, so positions are still computed and
  // GetProgressPosition can report them.
  InitProgressBar(bar ? bar : &SilentBar());
  State().windowShown = true;
  hook.ShowWindow(text, canCancel);
}

void SetProgressText(const std::string& text) { Hook().SetText(text); }

bool SetProgress(double fraction) {
  TProgressState& st = State();
  if (!st.currentBar) return !st.cancelled;
  // A fraction far outside the range (or NaN, from 0/0) still gives a defined position.
  st.position = RoundToInt((st.rangeStart + fraction * (st.rangeEnd - st.rangeStart)) * 100.0);
  st.currentBar->SetPosition(st.position);
  ProcessAppMessages();
  // Read after the events are processed, so a Cancel click handled during this call is answered at
  // once.
  return !st.cancelled;
}

void HideProgress() {
  TProgressState& st = State();
  // TProgressGuard calls this on every exit path, so a repeated call must do nothing.
  if (!st.windowShown) return;
  ResetProgress();
  st.windowShown = false;
  Hook().HideWindow();
}

bool IsProgressShown() { return State().windowShown; }

void CancelProgress() { State().cancelled = true; }
bool IsProgressCancelled() { return State().cancelled; }

void SetProgressRange(double start, double end) {
  State().rangeStart = start;
  State().rangeEnd = end;
}
void SetProgressRangeStart(double start) { State().rangeStart = start; }
void SetProgressRangeEnd(double end) { State().rangeEnd = end; }
double GetProgressRangeStart() { return State().rangeStart; }
double GetProgressRangeEnd() { return State().rangeEnd; }
int GetProgressPosition() { return State().currentBar ? State().position : 0; }

// Processes events so that the animation appears before the blocking work begins.
void StartWaiting() {
  Hook().SetWaiting(true);
  ProcessAppMessages();
}

void StopWaiting() {
  Hook().SetWaiting(false);
  ProcessAppMessages();
}

void ProcessAppMessages() { Hook().ProcessMessages(); }

void ShowStatusText(const std::string& text) {
  IProgressHook& hook = Hook();
  // Without a main window the text is dropped.
  if (hook.HasMainWindow()) hook.SetStatusText(text);
}

void ClearStatusText() {
  IProgressHook& hook = Hook();
  if (hook.HasMainWindow()) hook.SetStatusText(std::string());
}

// ---- memory -------------------------------------------------------------------------------

namespace {

// Value in kB of the /proc/meminfo line "Key:   12345 kB"; -1 when absent.
int64_t MeminfoKB(const std::string& text, const std::string& key) {
  // Takes the first line that starts with "Key:". Because the colon is part of the match,
  // "MemFree" does not match "MemFreeX:". For "MemAvailable:   8123456 kB" from_chars stops at the
  // blank, so the result is 8123456.
  std::istringstream in(text);
  std::string line;
  const std::string head = key + ":";
  while (std::getline(in, line)) {
    if (line.compare(0, head.size(), head) != 0) continue;
    size_t p = head.size();
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(line.data() + p, line.data() + line.size(), v);
    // A line that has the key but no digits gives -1; later lines are not searched.
    if (ec != std::errc()) return -1;
    return v;
  }
  return -1;
}

// A plain integer file ("12345\n"); -1 for "max", empty or unreadable text.
int64_t ParseCounter(const std::string& text) {
  size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data() + p, text.data() + text.size(), v);
  if (ec != std::errc()) return -1;
  return v;
}

// Empty text when the file cannot be opened; both parsers then report -1.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::string();
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The cgroup v2 folder of this process ("0::/path" in /proc/self/cgroup); empty when unknown.
std::string OwnCgroupDir() {
  std::istringstream in(ReadSmallFile("/proc/self/cgroup"));
  std::string line;
  while (std::getline(in, line)) {
    // Only the cgroup v2 entry starts with "0::"; v1 entries carry other hierarchy ids and are
    // passed over.
    if (line.rfind("0::", 0) == 0) {
      std::string rel = line.substr(3);
      // The root group "/" maps to /sys/fs/cgroup itself.
      if (rel == "/") rel.clear();
      return "/sys/fs/cgroup" + rel;
    }
  }
  return std::string();
}

}  // namespace

// Example: MemAvailable 2097152 kB and SwapFree 1048576 kB give 3072 MiB. memory.max 1073741824
// and memory.current 536870912 give 512 MiB. The smaller, 512, minus 10 is 502.
int64_t FreeMemoryMBFrom(const std::string& meminfo, const std::string& cgroupMax,
                         const std::string& cgroupCurrent) {
  int64_t availKB = MeminfoKB(meminfo, "MemAvailable");
  // MemFree is used when MemAvailable is absent, and 0 when both are absent.
  if (availKB < 0) availKB = MeminfoKB(meminfo, "MemFree");
  if (availKB < 0) availKB = 0;
  int64_t swapKB = MeminfoKB(meminfo, "SwapFree");
  if (swapKB < 0) swapKB = 0;
  int64_t availMB = (availKB + swapKB) / 1024;
  const int64_t limit = ParseCounter(cgroupMax);
  const int64_t used = ParseCounter(cgroupCurrent);
  // The group limits the result only when both counters parse, so "max" leaves the /proc/meminfo
  // figure alone.
  if (limit >= 0 && used >= 0) {
    // Floor division, so that a group already over its limit gives a negative figure.
    const int64_t diff = limit - used;
    int64_t groupMB = diff / (1024 * 1024);
    // Example: diff = -1 byte truncates to 0 and is then decremented to -1.
    if (diff < 0 && diff % (1024 * 1024) != 0) --groupMB;
    availMB = std::min(availMB, groupMB);
  }
  return availMB - 10;
}

int64_t AvailableMemoryMBFrom(const std::string& meminfo, const std::string& cgroupMax,
                              const std::string& cgroupCurrent) {
  // With the example above, 502 is capped to 500.
  return std::min<int64_t>(FreeMemoryMBFrom(meminfo, cgroupMax, cgroupCurrent), 500);
}

namespace {

// The texts GetAvailableMemoryMB and GetFreeMemoryMB read: /proc/meminfo and the tightest
// limit of the process's control group and the groups above it.
struct TMemoryTexts {
  std::string Meminfo, Max, Current;
};

// Walks from the process's own group up to /sys/fs/cgroup, removing one path component per step.
// It keeps the raw texts of the group with the least headroom (limit minus current), so
// FreeMemoryMBFrom parses them again. The texts stay empty when no group has both counters.
TMemoryTexts ReadMemoryTexts() {
  const std::string meminfo = ReadSmallFile("/proc/meminfo");
  // The tightest limit of the process's group and of the groups above it.
  std::string bestMax, bestCur;
  int64_t bestLeft = std::numeric_limits<int64_t>::max();
  std::string dir = OwnCgroupDir();
  while (!dir.empty()) {
    const std::string mx = ReadSmallFile(dir + "/memory.max");
    const std::string cur = ReadSmallFile(dir + "/memory.current");
    const int64_t l = ParseCounter(mx), c = ParseCounter(cur);
    // Strict less-than keeps the deepest group when headrooms tie.
    if (l >= 0 && c >= 0 && l - c < bestLeft) {
      bestLeft = l - c;
      bestMax = mx;
      bestCur = cur;
    }
    if (dir == "/sys/fs/cgroup") break;
    const size_t slash = dir.find_last_of('/');
    // Stops on a path that has no slash left.
    if (slash == std::string::npos) break;
    dir.erase(slash);
  }
  return {meminfo, bestMax, bestCur};
}

}  // namespace

int64_t GetAvailableMemoryMB() {
  const TMemoryTexts t = ReadMemoryTexts();
  return AvailableMemoryMBFrom(t.Meminfo, t.Max, t.Current);
}

// Same texts as GetAvailableMemoryMB, but without the 500 cap.
int64_t GetFreeMemoryMB() {
  const TMemoryTexts t = ReadMemoryTexts();
  return FreeMemoryMBFrom(t.Meminfo, t.Max, t.Current);
}

int64_t GetUsedMemory() {
#ifdef ZT_ASAN_ALLOCATOR
  // The sanitizer replaces malloc; glibc's statistics then stay at zero.
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#endif
  const struct mallinfo2 mi = mallinfo2();
  // In glibc, uordblks counts bytes in use in the heap arenas and hblkhd counts bytes in
  // separately mmapped blocks; the sum covers both.
  return static_cast<int64_t>(mi.uordblks + mi.hblkhd);
}

}  // namespace zt
