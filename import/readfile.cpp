#include "import/readfile.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <new>

#include "core/errors.h"
#include "core/messages.h"
#include "import/loadcheck.h"
#include "import/readers_registry.h"

namespace zt {

TLoaderTable& Loaders() {
  static TLoaderTable table;
  // The built-in readers register on the first use.  Their register functions call Loaders()
  // themselves, so the flag is set before they run (a static initialised by the call would be
  // re-entered).  Loading runs on the user-interface thread.
  static std::atomic<bool> registered{false};
  if (!registered.exchange(true)) RegisterBuiltInLoaders();
  return table;
}

std::string CannotReadFileMessage(const std::string& fileName, int lineNum) {
  return "Cannot read file '" + fileName + "'" + kMessageLineBreak + "Error in line " + std::to_string(lineNum) +
         " or next";
}

std::string ReadFailureMessage(const std::string& fileName, int lineNum) {
  const std::string cr = kMessageLineBreak;
  try {
    throw;
  } catch (const EIncompleteLoad& e) {
    return "Cannot read file '" + fileName + "'" + cr + e.what();
  } catch (const EFileEnded&) {
    // A reader needed more lines than the file has: the file was cut (a killed job, a copy that
    // stopped), which no rerun with other print options mends.
    std::string text = "Cannot read file '" + fileName + "'" + cr + "The file ends early";
    return text + (lineNum > 0 ? ", in line " + std::to_string(lineNum) + "." : ".");
  } catch (const ECantReadEnergy&) {
    return CannotReadFileMessage(fileName, lineNum) + cr + "can not read energy";
  } catch (const EMosNotFoundGaussian&) {
    return {};
  } catch (const EMosNotFoundGemess&) {
    return "Cannot read file '" + fileName + "'." + cr + "No molecular orbitals set was found.";
  } catch (const EMosNotFoundNWChem&) {
    return "Cannot read file '" + fileName + "'." + cr + "No molecular orbitals set was found. Please, use " + cr +
           " print \"final evals\" \"final vectors\" " + cr + "keywords in SCF of DFT section of NWChem input file";
  } catch (...) {
    return CannotReadFileMessage(fileName, lineNum);
  }
}

bool RunReadFile(const std::string& fileName, const std::function<TLoadResult()>* load, const TReadFileSteps& steps) {
  const auto lineNum = [&]() { return steps.LineNum ? steps.LineNum() : 0; };
  const auto start = std::chrono::steady_clock::now();
  bool ok = false;
  std::string message;
  try {
    if (steps.SetFileName) steps.SetFileName(fileName);
    ShowProgress(kLoadingFileText, false);
    TProgressGuard hide;  // the window goes on every path, before any message is shown
    if (load) {
      const TLoadResult r = (*load)();
      if (r.IsOk()) {
        if (steps.FinishLoad) steps.FinishLoad();
        ok = true;
      } else if (r.Kind == TLoadResult::TKind::Failed) {
        message = CannotReadFileMessage(fileName, lineNum());
        if (!r.Cause.empty()) message += kMessageLineBreak + r.Cause;
      }
    }
  } catch (...) {
    ok = false;
    try {
      message = ReadFailureMessage(fileName, lineNum());
    } catch (...) {
      message = CannotReadFileMessage(fileName, 0);  // the line counter itself failed
    }
  }
  try {
    if (!message.empty()) ShowMessageBox(message, kReadErrorCaption, TMessageKind::Error);
  } catch (...) {
    // A message box that fails must not turn a reported failure into an escaping one.
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (steps.SetReadingTime) {
    try {
      steps.SetReadingTime(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    } catch (...) {
    }
  }
  return ok;
}

}  // namespace zt
