// The two questions a load can ask the user, as interfaces.
//
// File-type detection asks which program wrote a Molden file when the file does not say; the
// Spartan loader asks whether to read the companion files of a Spartan output.  The import
// library is headless: the window layer installs dialogs that implement these interfaces, and
// tests and batch tools install the scripted implementations below, which record every call and
// answer as they were told.  Without an installed dialog a question counts as closed without OK.
//
// Each dialog lives from its installation to the end of the program and keeps its state between
// uses (the last selection, check boxes and file names), because the loaders read the answers
// from the same instance after the question was asked.
#pragma once

#include <string>
#include <vector>

namespace zt {

// Modal results of the questions.
inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;
inline constexpr int kModalClosed = 0;  // the window was closed another way

// Texts of the Molden-writer question.
inline constexpr const char* kMoldenSelectorCaption = "Select MOLDEN generator";
inline constexpr const char* kMoldenSelectorNote[3] = {"The MOLDEN format has been detected.",
                                                       "It is not uniquely defined.",
                                                       "Please, select a program that generated this MOLDEN file:"};
inline constexpr const char* kMoldenSelectorItems[4] = {"Molpro", "Turbomole", "ORCA",
                                                        "CFOUR (warning: only for test purposes)"};
inline constexpr const char* kMoldenSelectorOutputCaption =
    "Load additional data from main output file (ORCA only):";
// Shown at a file field whose file is missing (with five trailing blanks).
inline constexpr const char* kFileDoesNotExistHint = "File does not exist     ";
inline constexpr int kFileDoesNotExistHintMs = 5000;

// Items of the Molden-writer radio group.
enum TMoldenGeneratorItem : int { kMoldenMolpro = 0, kMoldenTurbomole = 1, kMoldenORCA = 2, kMoldenCFOUR = 3 };

class IMoldenSelector {
 public:
  virtual ~IMoldenSelector() = default;
  // Shows the question modally with voutputFileName proposed as the ORCA main output (put into
  // the file field, its check box checked) and answers the modal result (kModalOk for OK).
  virtual int Show(const std::string& voutputFileName) = 0;
  // The selected item (TMoldenGeneratorItem); item 0 until the user changes it.
  virtual int ItemIndex() const = 0;
  // Whether the ORCA loader is to read the main output too, and its file name.  The name is
  // empty after a close with another item than ORCA selected.
  virtual bool LoadOutput() const = 0;
  virtual std::string OutputFileName() const = 0;
};

// Texts of the Spartan companion-file question.
inline constexpr const char* kSpartanQuestionCaption = "Would you like to load data from Spartan Verbose Output?";
inline constexpr const char* kSpartanQuestionText =
    "Zentoralis can read additional data from Spartan  verbose output and from \"archive\" file:";
inline constexpr const char* kSpartanVoutputCaption = "Load data from \"voutput\" file:";
inline constexpr const char* kSpartanArchiveCaption = "Load data from \"archive\" file:";

class ISpartanQuestion {
 public:
  virtual ~ISpartanQuestion() = default;
  // Shows the question modally with both file names filled in and both boxes checked; answers
  // the modal result (kModalOk or kModalCancel).
  virtual int Show(const std::string& voutputFileName, const std::string& archiveFileName) = 0;
  virtual bool LoadVoutput() const = 0;
  virtual std::string VoutputFileName() const = 0;
  virtual bool LoadArchive() const = 0;
  virtual std::string ArchiveFileName() const = 0;
};

// Installs the dialogs (not owned; they must outlive their use); nullptr restores the headless
// default, under which every question counts as closed without OK.  Each returns the dialog
// installed before.
IMoldenSelector* SetMoldenSelector(IMoldenSelector* selector);
IMoldenSelector* GetMoldenSelector();  // nullptr when none is installed
ISpartanQuestion* SetSpartanQuestion(ISpartanQuestion* question);
ISpartanQuestion* GetSpartanQuestion();  // nullptr when none is installed

// Installs a dialog for the lifetime of the guard and puts the previous one back afterwards.
class TMoldenSelectorScope {
 public:
  explicit TMoldenSelectorScope(IMoldenSelector* selector) : previous_(SetMoldenSelector(selector)) {}
  ~TMoldenSelectorScope() { SetMoldenSelector(previous_); }
  TMoldenSelectorScope(const TMoldenSelectorScope&) = delete;
  TMoldenSelectorScope& operator=(const TMoldenSelectorScope&) = delete;

 private:
  IMoldenSelector* previous_;
};

class TSpartanQuestionScope {
 public:
  explicit TSpartanQuestionScope(ISpartanQuestion* question) : previous_(SetSpartanQuestion(question)) {}
  ~TSpartanQuestionScope() { SetSpartanQuestion(previous_); }
  TSpartanQuestionScope(const TSpartanQuestionScope&) = delete;
  TSpartanQuestionScope& operator=(const TSpartanQuestionScope&) = delete;

 private:
  ISpartanQuestion* previous_;
};

// ---- scripted answers (tests, batch tools) -------------------------------------------------

// Answers every Show with Result and selects Item; records the proposed names.  The output
// check box and file field behave as the real dialog's: Show fills the field and checks the box
// (unless the script overrides them), and a close with an item other than ORCA empties the
// field.
class TScriptedMoldenSelector : public IMoldenSelector {
 public:
  int Result = kModalOk;
  int Item = kMoldenMolpro;
  // When set, replace what Show put into the check box / the file field.
  bool OverrideOutput = false;
  bool ScriptedLoadOutput = false;
  std::string ScriptedOutputFileName;

  std::vector<std::string> Calls;  // the proposed name of every Show

  int Show(const std::string& voutputFileName) override;
  int ItemIndex() const override { return itemIndex_; }
  bool LoadOutput() const override { return loadOutput_; }
  std::string OutputFileName() const override { return outputFileName_; }

 private:
  int itemIndex_ = kMoldenMolpro;
  bool loadOutput_ = false;
  std::string outputFileName_;
};

// Answers every Show with Result; the boxes and names are as Show filled them unless the script
// overrides them.
class TScriptedSpartanQuestion : public ISpartanQuestion {
 public:
  struct TCall {
    std::string Voutput, Archive;
  };
  int Result = kModalOk;
  bool OverrideAnswers = false;
  bool ScriptedLoadVoutput = true, ScriptedLoadArchive = true;
  std::string ScriptedVoutput, ScriptedArchive;

  std::vector<TCall> Calls;

  int Show(const std::string& voutputFileName, const std::string& archiveFileName) override;
  bool LoadVoutput() const override { return loadVoutput_; }
  std::string VoutputFileName() const override { return voutput_; }
  bool LoadArchive() const override { return loadArchive_; }
  std::string ArchiveFileName() const override { return archive_; }

 private:
  bool loadVoutput_ = false, loadArchive_ = false;
  std::string voutput_, archive_;
};

}  // namespace zt
