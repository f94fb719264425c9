/*
 * Holds the process-wide pointers to the installed Molden-writer and Spartan questions, and
 * implements the scripted questions' Show. Each setter swaps its pointer and hands back the
 * previous one. Scripted Show records the call and fills its answers as the real dialog would,
 * then lets the script's overrides replace them.
 */
#include "import/dialogs.h"

namespace zt {

namespace {
IMoldenSelector* gMoldenSelector = nullptr;
ISpartanQuestion* gSpartanQuestion = nullptr;
}  // namespace

IMoldenSelector* SetMoldenSelector(IMoldenSelector* selector) {
  // Handing back the previous pointer is what lets TMoldenSelectorScope put it back in its
  // destructor.
  IMoldenSelector* previous = gMoldenSelector;
  gMoldenSelector = selector;
  return previous;
}

IMoldenSelector* GetMoldenSelector() { return gMoldenSelector; }

ISpartanQuestion* SetSpartanQuestion(ISpartanQuestion* question) {
  ISpartanQuestion* previous = gSpartanQuestion;
  gSpartanQuestion = question;
  return previous;
}

ISpartanQuestion* GetSpartanQuestion() { return gSpartanQuestion; }

int TScriptedMoldenSelector::Show(const std::string& voutputFileName) {
  Calls.push_back(voutputFileName);
  outputFileName_ = voutputFileName;
  loadOutput_ = true;
  if (OverrideOutput) {
    loadOutput_ = ScriptedLoadOutput;
    outputFileName_ = ScriptedOutputFileName;
  }
  itemIndex_ = Item;
  // This runs after the override, so a scripted file name is also emptied when Item is not ORCA.
  if (itemIndex_ != kMoldenORCA) outputFileName_.clear();  // what the dialog does on closing
  return Result;
}

int TScriptedSpartanQuestion::Show(const std::string& voutputFileName, const std::string& archiveFileName) {
  Calls.push_back({voutputFileName, archiveFileName});
  voutput_ = voutputFileName;
  archive_ = archiveFileName;
  // Both boxes start checked, as the real question shows them.
  loadVoutput_ = loadArchive_ = true;
  if (OverrideAnswers) {
    loadVoutput_ = ScriptedLoadVoutput;
    loadArchive_ = ScriptedLoadArchive;
    voutput_ = ScriptedVoutput;
    archive_ = ScriptedArchive;
  }
  return Result;
}

}  // namespace zt
