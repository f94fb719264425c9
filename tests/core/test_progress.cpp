/*
 * Exercises the progress protocol by installing a recording hook in place of the window layer,
 * then checking the events, bar positions and cancel state that the protocol functions leave
 * behind. The fixture swaps its hook in at SetUp and puts the previous one back at TearDown, so
 * each test starts from a known hook. The cases show a fraction f in a stage range start..end
 * landing at (start + f × (end − start)) × 100 on a bar whose maximum is 100. The last two tests
 * read memory figures from given system texts and from the running process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/freememory.h"
#include "core/progress.h"

namespace {

using namespace zt;

// Records what the protocol asks of the window layer; cancels at the k-th event pump when asked.
struct TRecBar : IProgressBar {
  // Stores only what the protocol last asked for.
  bool visible = false;
  int maximum = 0;
  // Every position set is appended, so a test reads the latest with back().
  std::vector<int> positions;
  void SetVisible(bool v) override { visible = v; }
  void SetMaximum(int m) override { maximum = m; }
  int Minimum() const override { return 0; }
  void SetPosition(int p) override { positions.push_back(p); }
};

// Turns each window call into a text event, so whole sequences can be compared as vectors.
struct TRecHook : IProgressHook {
  TRecBar bar;
  std::vector<std::string> events;
  int pumps = 0;
  int cancelAtPump = -1;
  bool mainWindow = false;
  // A marker value that shows ShowStatusText changed nothing.
  std::string status = "untouched";
  IProgressBar* WindowBar() override { return &bar; }
  void ShowWindow(const std::string& text, bool canCancel) override {
    events.push_back("show:" + text + (canCancel ? ":cancel" : ":nocancel"));
  }
  void HideWindow() override { events.push_back("hide"); }
  void SetText(const std::string& text) override { events.push_back("text:" + text); }
  void SetWaiting(bool on) override { events.push_back(on ? "wait:on" : "wait:off"); }
  void ProcessMessages() override {
    // Post-increment counts pumps from 0; the pump numbered cancelAtPump calls CancelProgress, and
    // the default -1 never matches.
    if (pumps++ == cancelAtPump) CancelProgress();
  }
  bool HasMainWindow() const override { return mainWindow; }
  void SetStatusText(const std::string& text) override { status = text; }
};

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { prev_ = SetProgressHook(&hook_); }
  // HideProgress runs while this hook is still installed, so its events reach this hook and its
  // window state is cleared before the previous hook returns.
  void TearDown() override {
    HideProgress();
    SetProgressHook(prev_);
  }
  TRecHook hook_;
  IProgressHook* prev_ = nullptr;
};

TEST_F(ProgressTest, PositionsRoundHalfToEvenWithinTheStageRange) {
  ShowProgress("Working", true);
  EXPECT_TRUE(hook_.bar.visible);
  EXPECT_EQ(hook_.bar.maximum, 100);
  struct Case {
    double start, end, fraction;
    int position;
  } cases[] = {
      {0, 1, 0.125, 12},  // 12.5 -> 12
      {0, 1, 0.375, 38},  // 37.5 -> 38
      {0, 1, 0.5, 50},    {0.5, 1, 0.5, 75}, {1.0 / 3, 2.0 / 3, 0, 33},
      {0, 1, 1.1, 110},  // fractions above 1 occur and are passed on
  };
  // For {0.5, 1, 0.5}: 0.5 + 0.5 × 0.5 = 0.75, position 75; for {1/3, 2/3, 0}: 33.3 falls to 33.
  for (const Case& c : cases) {
    SetProgressRange(c.start, c.end);
    EXPECT_TRUE(SetProgress(c.fraction));
    EXPECT_EQ(hook_.bar.positions.back(), c.position) << c.start << " " << c.fraction;
  }
}

TEST_F(ProgressTest, FractionsWithoutAPlaceOnTheBarGiveDefinedPositions) {
  ShowProgress("Working", true);
  SetProgressRange(0, 1);
  EXPECT_TRUE(SetProgress(std::nan("")));  // 0 of 0 steps done
  EXPECT_EQ(hook_.bar.positions.back(), 0);
  // Fractions beyond the int range give INT_MAX and INT_MIN.
  EXPECT_TRUE(SetProgress(1e300));
  EXPECT_EQ(hook_.bar.positions.back(), INT_MAX);
  EXPECT_TRUE(SetProgress(-1e300));
  EXPECT_EQ(hook_.bar.positions.back(), INT_MIN);
}

TEST_F(ProgressTest, ShowHideSequenceAndCancelDoesNotCarryOver) {
  ShowProgress("Loading file...", false);
  EXPECT_TRUE(IsProgressShown());
  EXPECT_EQ(hook_.events.back(), "show:Loading file...:nocancel");
  SetProgressRange(0.5, 1);
  CancelProgress();
  // Once cancelled, SetProgress answers false; computations use that answer to stop.
  EXPECT_FALSE(SetProgress(0.1));
  HideProgress();
  EXPECT_FALSE(IsProgressShown());
  EXPECT_FALSE(hook_.bar.visible);
  EXPECT_EQ(hook_.events.back(), "hide");
  // Hiding also clears the cancel flag.
  EXPECT_FALSE(IsProgressCancelled());

  // Hiding a hidden window does nothing.
  const size_t n = hook_.events.size();
  HideProgress();
  EXPECT_EQ(hook_.events.size(), n);

  CancelProgress();
  ShowProgress("Again", true);  // a new computation starts uncancelled, range reset
  EXPECT_FALSE(IsProgressCancelled());
  EXPECT_EQ(GetProgressRangeStart(), 0.0);
  EXPECT_EQ(GetProgressRangeEnd(), 1.0);
  EXPECT_TRUE(SetProgress(0.2));
}

TEST_F(ProgressTest, NoCurrentBarAnswersNotCancelled) {
  InitProgressBar(nullptr);
  // With no bar, SetProgress still answers from the cancel flag, which ResetProgress clears.
  EXPECT_TRUE(SetProgress(0.7));
  CancelProgress();
  EXPECT_FALSE(SetProgress(0.7));
  ResetProgress();
  EXPECT_TRUE(SetProgress(0.7));
}

// A computation that follows the protocol: it frees its partial result and raises EInterrupted
// when the user cancels during its third step.
TEST_F(ProgressTest, CancelDuringAComputationEndsInInterrupted) {
  int live = 0;
  struct Counted {
    int* live;
    explicit Counted(int* l) : live(l) { ++*live; }
    ~Counted() { --*live; }
  };
  // The guard is declared before partial, so unwinding frees the partial items first and then the
  // guard, which leaves the window hidden.
  auto compute = [&]() {
    ShowProgress("Computing", true);
    TProgressGuard guard;
    std::vector<std::unique_ptr<Counted>> partial;
    for (int i = 0; i < 10; ++i) {
      if (!SetProgress(i / 10.0)) throw EInterrupted();
      partial.push_back(std::make_unique<Counted>(&live));
    }
  };
  hook_.pumps = 0;
  hook_.cancelAtPump = 3;  // pump 0 is InitProgressBar's, pumps 1.. are SetProgress calls
  try {
    compute();
    FAIL() << "no exception";
  } catch (const EInterrupted& e) {
    EXPECT_STREQ(e.what(), "process interrupted");
  }
  EXPECT_EQ(live, 0);
  EXPECT_FALSE(IsProgressShown());
  // Pump 3 is SetProgress(0.2): the bar got 20 before that call returned false, so i = 2 throws
  // with two partial items, both freed.
  EXPECT_EQ(hook_.bar.positions.back(), 20);
}

TEST_F(ProgressTest, TextWaitingAndStatusText) {
  SetProgressText("Step 2");
  StartWaiting();
  StopWaiting();
  // Without ShowProgress these calls still reach the hook, in call order.
  EXPECT_EQ(hook_.events, (std::vector<std::string>{"text:Step 2", "wait:on", "wait:off"}));
  ShowStatusText("ignored without main window");
  EXPECT_EQ(hook_.status, "untouched");
  hook_.mainWindow = true;
  ShowStatusText("Reading basis");
  EXPECT_EQ(hook_.status, "Reading basis");
  ClearStatusText();
  EXPECT_EQ(hook_.status, "");
}

TEST(ProgressHeadless, DefaultHookKeepsTheStateSilently) {
  ASSERT_NE(GetProgressHook(), nullptr);
  ShowProgress("x", true);
  EXPECT_TRUE(SetProgress(0.5));
  // The default hook keeps the position though nothing is drawn.
  EXPECT_EQ(GetProgressPosition(), 50);
  CancelProgress();
  EXPECT_FALSE(SetProgress(0.6));
  HideProgress();
  EXPECT_FALSE(IsProgressCancelled());
  ShowStatusText("nothing happens");
}

TEST(Memory, AvailableMemoryFromSystemTexts) {
  const std::string meminfo =
      "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:     204800 kB\n"
      "SwapTotal: 0 kB\nSwapFree:         102400 kB\n";
  // 200 + 100 MiB, minus 10
  EXPECT_EQ(AvailableMemoryMBFrom(meminfo, "", ""), 290);
  // A limit of max sets no group bound; limit 134217728 (128 MiB) with usage 67108864 (64 MiB)
  // leaves 64, minus 10 gives 54, and usage 126 MiB leaves 2, giving -8.
  EXPECT_EQ(AvailableMemoryMBFrom(meminfo, "max\n", "1000\n"), 290);
  // group: 64 MiB left
  EXPECT_EQ(AvailableMemoryMBFrom(meminfo, "134217728\n", "67108864\n"), 54);
  // group limit nearly reached: negative
  EXPECT_EQ(AvailableMemoryMBFrom(meminfo, "134217728\n", "132120576\n"), -8);
  // capped at 500
  EXPECT_EQ(AvailableMemoryMBFrom("MemAvailable: 99999999 kB\n", "", ""), 500);
  // The live figure keeps the same 500 cap.
  EXPECT_LE(GetAvailableMemoryMB(), 500);
  // The same without the cap, as large grids are sized: a machine's gigabytes count.
  EXPECT_EQ(FreeMemoryMBFrom("MemAvailable: 99999999 kB\n", "", ""), 97646);
  // Uncapped, 99999999 kB / 1024 is 97656 MiB, less 10 gives 97646; a group bound still limits it.
  EXPECT_EQ(FreeMemoryMBFrom(meminfo, "", ""), 290);
  EXPECT_EQ(FreeMemoryMBFrom("MemAvailable: 99999999 kB\n", "134217728\n", "67108864\n"), 54);
  // The two live figures differ only by the cap, so free is never below available.
  EXPECT_GE(GetFreeMemoryMB(), GetAvailableMemoryMB());
}

TEST(Memory, UsedMemoryGrowsWithAllocations) {
  const int64_t before = GetUsedMemory();
  // An 8 MiB block, filled so its pages are touched.
  auto* block = new std::vector<char>(8 << 20, 1);
  EXPECT_GT(GetUsedMemory(), before);
  delete block;
}

}  // namespace
