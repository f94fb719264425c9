/*
 * Tests ReadFileThrough, which looks up a loader in a TLoaderTableOf by file-type code, runs it on
 * a fake unit, and turns its result or any exception into at most one message box. TFakeUnit
 * provides the four steps ReadFile calls: store the name, report the current line, finish, and
 * record the reading time. TRecordingHooks takes over the message and progress hooks while it
 * lives, so each case can inspect the boxes shown, the progress window events, and whether that
 * window was still up when a box appeared. Each case builds its own table, hooks and unit, so
 * nothing carries over between cases.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "core/progress.h"
#include "import/filetype.h"
#include "import/readfile.h"
#include "import_test_util.h"

namespace {

using namespace zt;

// What ReadFile needs of a calculation, as a stand-in.
struct TFakeUnit {
  std::string FileName;
  int LineNum = 0;
  bool Finished = false;
  // When set, the finish step throws EErrorReading, which tests a failure that comes after a
  // loader succeeded.
  bool FailFinish = false;
  // Starts at -1, so a value of 0 or more proves the reading-time step was called.
  int64_t ReadingTime = -1;

  // The lambdas go in TReadFileSteps order: store the name, give the line number, finish, record
  // the time in milliseconds.
  TReadFileSteps Steps() {
    return {[this](const std::string& n) { FileName = n; }, [this]() { return LineNum; },
            [this]() {
              if (FailFinish) throw EErrorReading("twin failed");
              Finished = true;
            },
            [this](int64_t ms) { ReadingTime = ms; }};
  }
};

using TFakeTable = TLoaderTableOf<TFakeUnit>;

// Records every box and whether the progress window was still up when it was shown.
class TRecordingHooks : public IMessageHook, public IProgressHook {
 public:
  struct TBox {
    std::string text, caption;
    TMessageKind kind;
    bool progressShown;
  };
  std::vector<TBox> boxes;
  std::vector<std::string> progressEvents;

  // Installs this object as both hooks and keeps the previous ones; the destructor puts them back,
  // so a hooks object made inside a loop body covers only that iteration.
  TRecordingHooks() : prevMsg_(SetMessageHook(this)), prevProg_(SetProgressHook(this)) {}
  ~TRecordingHooks() override {
    SetMessageHook(prevMsg_);
    SetProgressHook(prevProg_);
  }
  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) override {
    // Captures IsProgressShown at the moment of the box, so tests can require that the window was
    // hidden before any message appeared.
    boxes.push_back({text, caption, kind, IsProgressShown()});
  }
  void ShowWindow(const std::string& text, bool canCancel) override {
    progressEvents.push_back("show:" + text + (canCancel ? ":cancel" : ""));
  }
  void HideWindow() override { progressEvents.push_back("hide"); }

 private:
  IMessageHook* prevMsg_;
  IProgressHook* prevProg_;
};

// Passes no progress bar, so loaders in these tests get nullptr as their third argument.
bool Read(TFakeTable& table, TFakeUnit& unit, const std::string& name, int code) {
  return ReadFileThrough(table, unit, name, nullptr, code, unit.Steps());
}

TEST(ReadFile, CodesWithoutALoaderAnswerFalseSilently) {
  TFakeTable table;
  int calls = 0;
  table.Register(kFileTypeGamess, [&](TFakeUnit&, const std::string&, IProgressBar*) {
    ++calls;
    return TLoadResult::Ok();
  });
  // None of these codes is registered in this table, so no loader runs and no box appears. The
  // name is still stored, the window still opens and closes, and the time is still recorded, but
  // the finish step is skipped.
  for (int code : {kFileTypeDocument, kFileTypeAnyFile, kFileTypeCFOURLS, kFileTypeUnknown, 5, 11}) {
    TRecordingHooks hooks;
    TFakeUnit unit;
    EXPECT_FALSE(Read(table, unit, "/data/x.out", code)) << code;
    EXPECT_TRUE(hooks.boxes.empty()) << code;
    EXPECT_EQ(unit.FileName, "/data/x.out");
    EXPECT_FALSE(unit.Finished);
    EXPECT_GE(unit.ReadingTime, 0);
    EXPECT_FALSE(IsProgressShown());
    EXPECT_EQ(hooks.progressEvents, (std::vector<std::string>{"show:Loading file...", "hide"}));
  }
  EXPECT_EQ(calls, 0);
  // The program's table has no rows for the codes that never load.
  for (int code : {kFileTypeDocument, kFileTypeAnyFile, kFileTypeCFOURLS}) EXPECT_EQ(Loaders().Find(code), nullptr);
}

TEST(ReadFile, ALoadThatWorks) {
  TFakeTable table;
  table.Register(kFileTypeNWChem, [](TFakeUnit& u, const std::string& name, IProgressBar*) {
    EXPECT_EQ(u.FileName, name);  // stored before the loader runs
    // The 20 ms pause gives the recorded reading time a known lower bound.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return TLoadResult::Ok();
  });
  TRecordingHooks hooks;
  TFakeUnit unit;
  EXPECT_TRUE(Read(table, unit, "nw.out", kFileTypeNWChem));
  EXPECT_TRUE(unit.Finished);
  EXPECT_TRUE(hooks.boxes.empty());
  EXPECT_GE(unit.ReadingTime, 20);  // milliseconds
  EXPECT_LT(unit.ReadingTime, 20000);
}

// A file deleted between detection and reading: the loader's open fails; one message, line 0.
TEST(ReadFile, FileGoneAfterDetection) {
  zt_test::TTempDir dir;
  const std::string path = dir.Write("run.out", "GAMESS\n");
  ASSERT_EQ(GetFileType(path, nullptr), kFileTypeGamess);
  std::filesystem::remove(path);
  TFakeTable table;
  table.Register(kFileTypeGamess, [](TFakeUnit& u, const std::string& name, IProgressBar*) {
    TTextFile f(name);
    std::string s;
    ResetAndReadLine(u.LineNum, f, s);
    return TLoadResult::Ok();
  });
  TRecordingHooks hooks;
  TFakeUnit unit;
  EXPECT_FALSE(Read(table, unit, path, kFileTypeGamess));
  ASSERT_EQ(hooks.boxes.size(), 1u);
  EXPECT_EQ(hooks.boxes[0].text, "Cannot read file '" + path + "'\rError in line 0 or next");
  EXPECT_EQ(hooks.boxes[0].caption, "Error");
  EXPECT_EQ(hooks.boxes[0].kind, TMessageKind::Error);
  EXPECT_FALSE(hooks.boxes[0].progressShown);
  EXPECT_FALSE(IsProgressShown());
  EXPECT_FALSE(unit.Finished);
}

TEST(ReadFile, MessagesOfEachFailure) {
  const std::string f = "/d/a.log";
  struct Case {
    const char* name;
    std::function<void()> raise;
    // An empty string means the failure shows no box at all, as with the Gaussian missing-orbitals
    // exception.
    std::string message;  // empty: no box
  };
  const std::string standard = "Cannot read file '/d/a.log'\rError in line 42 or next";
  const std::vector<Case> cases = {
      {"energy", [] { throw ECantReadEnergy(); }, standard + "\rcan not read energy"},
      {"gaussian MOs", [] { throw EMosNotFoundGaussian(); }, ""},
      {"gamess MOs", [] { throw EMosNotFoundGemess(); },
       "Cannot read file '/d/a.log'.\rNo molecular orbitals set was found."},
      {"nwchem MOs", [] { throw EMosNotFoundNWChem(); },
       "Cannot read file '/d/a.log'.\rNo molecular orbitals set was found. Please, use \r print \"final evals\" "
       "\"final vectors\" \rkeywords in SCF of DFT section of NWChem input file"},
      {"file ended", [] { throw EFileEnded(); }, "Cannot read file '/d/a.log'\rThe file ends early, in line 42."},
      {"bad number", [] { throw EConvertError("'x' is not a valid floating point value"); }, standard},
      {"open", [] { throw EInOutError("Cannot open file"); }, standard},
      {"out of memory", [] { throw std::bad_alloc(); }, standard},
      {"foreign exception", [] { throw std::runtime_error("x"); }, standard},
      {"not an exception class", [] { throw 7; }, standard},
  };
  for (const auto& c : cases) {
    TFakeTable table;
    table.Register(kFileTypeGaussian, [&](TFakeUnit& u, const std::string&, IProgressBar*) {
      u.LineNum = 42;
      c.raise();
      return TLoadResult::Ok();
    });
    TRecordingHooks hooks;
    TFakeUnit unit;
    EXPECT_FALSE(Read(table, unit, f, kFileTypeGaussian)) << c.name;
    if (c.message.empty()) {
      EXPECT_TRUE(hooks.boxes.empty()) << c.name;
    } else {
      ASSERT_EQ(hooks.boxes.size(), 1u) << c.name;
      EXPECT_EQ(hooks.boxes[0].text, c.message) << c.name;
      EXPECT_FALSE(hooks.boxes[0].progressShown) << c.name;
    }
    EXPECT_FALSE(IsProgressShown()) << c.name;
  }
}

// A loader that gives up says whether it has already told the user; the dispatch never shows a
// second message and never stays silent about a plain failure.
TEST(ReadFile, FailuresWithAndWithoutTheirOwnMessage) {
  struct Case {
    TLoadResult result;
    std::string message;
  };
  const std::string standard = "Cannot read file 'sp.out'\rError in line 3 or next";
  // A Failure with a cause appends that cause after the standard text. A Failure with an empty
  // cause gives the standard text alone. AlreadyReported gives no box, because the loader has
  // already told the user.
  for (const Case& c : {Case{TLoadResult::Failure("The Spartan output holds no orbitals."),
                             standard + "\rThe Spartan output holds no orbitals."},
                        Case{TLoadResult::Failure(""), standard}, Case{TLoadResult::AlreadyReported(), ""}}) {
    TFakeTable table;
    table.Register(kFileTypeSpartan, [&](TFakeUnit& u, const std::string&, IProgressBar*) {
      u.LineNum = 3;
      return c.result;
    });
    TRecordingHooks hooks;
    TFakeUnit unit;
    EXPECT_FALSE(Read(table, unit, "sp.out", kFileTypeSpartan));
    EXPECT_FALSE(unit.Finished);
    if (c.message.empty()) {
      EXPECT_TRUE(hooks.boxes.empty());
    } else {
      ASSERT_EQ(hooks.boxes.size(), 1u);
      EXPECT_EQ(hooks.boxes[0].text, c.message);
    }
  }
}

TEST(ReadFile, AFailureAfterTheLoaderIsReportedToo) {
  TFakeTable table;
  table.Register(kFileTypeQchem, [](TFakeUnit&, const std::string&, IProgressBar*) { return TLoadResult::Ok(); });
  TRecordingHooks hooks;
  TFakeUnit unit;
  unit.FailFinish = true;
  EXPECT_FALSE(Read(table, unit, "q.out", kFileTypeQchem));
  ASSERT_EQ(hooks.boxes.size(), 1u);
  EXPECT_EQ(hooks.boxes[0].text, CannotReadFileMessage("q.out", 0));
}

TEST(ReadFile, TableRows) {
  TFakeTable table;
  EXPECT_EQ(table.Find(1), nullptr);
  table.Register(1, [](TFakeUnit&, const std::string&, IProgressBar*) { return TLoadResult::Failure("a"); });
  // Registering code 1 a second time replaces the first loader, so Find returns the one whose
  // cause is "b".
  table.Register(1, [](TFakeUnit&, const std::string&, IProgressBar*) { return TLoadResult::Failure("b"); });
  // A null loader still lists its code in Codes, but Find treats the row as empty and returns
  // nullptr.
  table.Register(9, nullptr);  // an empty row counts as no loader
  EXPECT_EQ(table.Codes(), (std::vector<int>{1, 9}));
  TFakeUnit unit;
  ASSERT_NE(table.Find(1), nullptr);
  EXPECT_EQ((*table.Find(1))(unit, "", nullptr).Cause, "b");
  EXPECT_EQ(table.Find(9), nullptr);
  // After Unregister, Find returns nullptr for that code again.
  table.Unregister(1);
  EXPECT_EQ(table.Find(1), nullptr);
}

}  // namespace
