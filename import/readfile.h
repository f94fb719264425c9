// Reading a file into a calculation: the table of loaders, one per file-type code, and the
// dispatch that runs a loader with the progress window shown and reports every failure in one
// message box.
//
// A loader fills an empty calculation from a file and answers a TLoadResult:
//   * Ok()                the calculation holds the imported data;
//   * Failure(cause)      it gave up without a message of its own: the dispatch shows the
//                         standard "Cannot read file ..." message, with the cause on a last line;
//   * AlreadyReported()   it gave up and has shown its own message: nothing more is shown.
// A loader may also raise; the dispatch catches every exception and reports it (below).
//
// Codes without a loader (the document 3, "Any file" 6, the second CFOUR kind 19, and codes whose
// reader is not built in) read nothing and answer false without a message.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/progress.h"

namespace zt {

class TMoUnit;

struct TLoadResult {
  enum class TKind { Loaded, Failed, FailedReported };
  TKind Kind = TKind::Failed;
  std::string Cause;  // Failed only: why, in words for the user (may be empty)

  static TLoadResult Ok() { return {TKind::Loaded, {}}; }
  static TLoadResult Failure(std::string cause) { return {TKind::Failed, std::move(cause)}; }
  static TLoadResult AlreadyReported() { return {TKind::FailedReported, {}}; }
  bool IsOk() const { return Kind == TKind::Loaded; }
};

// Loaders by file-type code.  TUnit is the calculation class (TMoUnit in the program; tests use
// a stand-in).
template <class TUnit>
class TLoaderTableOf {
 public:
  using TLoader = std::function<TLoadResult(TUnit& unit, const std::string& fileName, IProgressBar* progrBar)>;

  // Adds the loader of a code, replacing one registered before.
  void Register(int fileType, TLoader loader) { rows_[fileType] = std::move(loader); }
  void Unregister(int fileType) { rows_.erase(fileType); }
  // The loader of a code; nullptr when the code has none.
  const TLoader* Find(int fileType) const {
    const auto it = rows_.find(fileType);
    return it == rows_.end() || !it->second ? nullptr : &it->second;
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const auto& r : rows_) codes.push_back(r.first);
    return codes;
  }

 private:
  std::map<int, TLoader> rows_;
};

using TLoaderTable = TLoaderTableOf<TMoUnit>;

// The program's loader table.  Each reader registers its row here (one row per code it loads);
// the built-in readers are registered on the first call (RegisterBuiltInLoaders in
// import/readers_registry.h).  ReadFile (import/moUnitRead.h) dispatches through it.
TLoaderTable& Loaders();

// ---- messages ---------------------------------------------------------------------------------
inline constexpr const char* kLoadingFileText = "Loading file...";
inline constexpr const char* kReadErrorCaption = "Error";
// The separator of the lines of the import messages: one carriage return.
inline constexpr const char* kMessageLineBreak = "\r";

// "Cannot read file '<name>'" CR "Error in line <n> or next".
std::string CannotReadFileMessage(const std::string& fileName, int lineNum);
// The message for the exception being handled (call inside a catch block): the texts of the
// exception classes the import tells apart, the standard message for every other one; empty for
// EMosNotFoundGaussian, whose reader has shown its own message.
std::string ReadFailureMessage(const std::string& fileName, int lineNum);

// ---- the dispatch ---------------------------------------------------------------------------
// What the dispatch needs of the calculation besides handing it to the loader.
struct TReadFileSteps {
  std::function<void(const std::string&)> SetFileName;  // before the loader runs
  std::function<int()> LineNum;                         // the calculation's line counter
  // After a successful loader: the atoms of a calculation with effective core potentials take
  // their valence charges; an unrestricted result becomes the alpha half (KindActiveOrb 1)
  // with a new beta twin (KindActiveOrb 2), the two linked both ways; then BuildAfterKindSet.
  std::function<void()> FinishLoad;
  std::function<void(int64_t)> SetReadingTime;          // milliseconds
};

// Runs `load` (nullptr: the code has no loader) between ShowProgress(kLoadingFileText, no Cancel)
// and HideProgress, then FinishLoad when it loaded.  Every exception of load and FinishLoad is
// caught: the progress window is hidden first, then ReadFailureMessage is shown in a box with
// caption "Error" and the error icon.  A Failure(cause) shows the standard message with the
// cause on a last line.  The elapsed time goes to SetReadingTime.  True exactly when the
// loader loaded and FinishLoad succeeded.  Nothing escapes.
bool RunReadFile(const std::string& fileName, const std::function<TLoadResult()>* load, const TReadFileSteps& steps);

// The dispatch of TMoUnit::ReadFile: the loader of fileType from `table`, run on `unit`.
template <class TUnit>
bool ReadFileThrough(const TLoaderTableOf<TUnit>& table, TUnit& unit, const std::string& fileName,
                     IProgressBar* progrBar, int fileType, const TReadFileSteps& steps) {
  const auto* loader = table.Find(fileType);
  if (!loader) return RunReadFile(fileName, nullptr, steps);
  const std::function<TLoadResult()> load = [&]() { return (*loader)(unit, fileName, progrBar); };
  return RunReadFile(fileName, &load, steps);
}

}  // namespace zt
