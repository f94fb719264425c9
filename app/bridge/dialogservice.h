// The dialogs every window asks the user through: file dialogs, message boxes with buttons and
// the colour dialog, plus the shell (open a web address) and the help viewer.  Windows never
// create these dialogs themselves: they call Dialogs(), Shell() and Help(), so that tests can
// install a scripted service and play the user's answers from a queue.
//
//   zt::ScriptedDialogService script;          // installs itself, restores the previous on exit
//   script.PushMessageAnswer(QMessageBox::Cancel);
//   window.close();                            // the close question gets "Cancel"
//   EXPECT_EQ(script.Calls().size(), 1u);
#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"

class QWidget;

namespace zt {

// One file dialog.  Filters are "Description (*.a *.b)" rows as Qt takes them; FilterIndex is
// 1-based (the row shown first, and on return the row the user chose, taken by its position in
// the list, never by its text: two rows may read alike).  The dialog is Qt's own, the same on
// every desktop.
struct FileDialogRequest {
  QString Caption;
  QString Folder;          // starting folder; empty: the current one
  QString FileName;        // proposed name
  QStringList Filters;
  int FilterIndex = 1;
  bool Multiple = false;   // open dialogs: several files may be chosen
  bool MustExist = true;   // open dialogs: only existing files
  bool OverwritePrompt = true;  // save dialogs: ask before replacing a file
  // Show each row without its last parenthesis: rows written as "Description (*.out, *.log)"
  // followed by the patterns Qt filters with, " (*.out *.log)".
  bool HideFilterDetails = false;
};

struct FileDialogResult {
  bool Accepted = false;
  QStringList Files;       // absolute paths in the order the dialog lists them
  int FilterIndex = 1;     // 1-based row chosen
};

// A message box: icon, caption, text, the buttons offered and the default one.
struct MessageRequest {
  QMessageBox::Icon Icon = QMessageBox::Information;
  QString Caption;
  QString Text;
  QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
  QMessageBox::StandardButton DefaultButton = QMessageBox::NoButton;
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  virtual FileDialogResult OpenFiles(QWidget* parent, const FileDialogRequest& request) = 0;
  virtual FileDialogResult SaveFile(QWidget* parent, const FileDialogRequest& request) = 0;
  // The button pressed (Escape/close gives the Cancel, No or Ok button, whichever is offered).
  virtual QMessageBox::StandardButton Message(QWidget* parent, const MessageRequest& request) = 0;
  // The chosen colour, or nothing when cancelled.
  virtual std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial, const QString& caption) = 0;

  // Shortcuts over Message.
  void Error(QWidget* parent, const QString& caption, const QString& text);
  void Information(QWidget* parent, const QString& caption, const QString& text);
  QMessageBox::StandardButton Ask(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                  const QString& text, QMessageBox::StandardButtons buttons,
                                  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
};

// The real dialogs of Qt (modal, over `parent` or the active window).
class QtDialogService : public DialogService {
 public:
  FileDialogResult OpenFiles(QWidget* parent, const FileDialogRequest& request) override;
  FileDialogResult SaveFile(QWidget* parent, const FileDialogRequest& request) override;
  QMessageBox::StandardButton Message(QWidget* parent, const MessageRequest& request) override;
  std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial, const QString& caption) override;
};

// The installed service; the Qt one unless a test or the program installed another.
DialogService& Dialogs();
// Installs `service` (not owned; nullptr puts back the Qt one).  Returns the one installed before
// (nullptr when that was the default).
DialogService* SetDialogService(DialogService* service);

// Plays queued answers and records every request.  Installs itself on construction and puts the
// previous service back on destruction.  A request with no queued answer of its kind gets the
// "escape" answer: a cancelled file dialog, the Cancel/No/Ok button (first one offered), no colour.
class ScriptedDialogService : public DialogService {
 public:
  enum class Kind { Open, Save, Message, Color };
  struct Call {
    Kind kind;
    QString Caption;
    QString Text;            // message text
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    FileDialogRequest File;  // file dialogs
    bool Answered = false;   // false: the escape answer was given
  };

  ScriptedDialogService();
  ~ScriptedDialogService() override;
  ScriptedDialogService(const ScriptedDialogService&) = delete;
  ScriptedDialogService& operator=(const ScriptedDialogService&) = delete;

  void PushOpenAnswer(FileDialogResult result) { open_.push_back(std::move(result)); }
  void PushOpenAnswer(const QStringList& files, int filterIndex = 1);
  void PushSaveAnswer(FileDialogResult result) { save_.push_back(std::move(result)); }
  void PushSaveAnswer(const QString& file, int filterIndex = 1);
  void PushMessageAnswer(QMessageBox::StandardButton button) { message_.push_back(button); }
  void PushColorAnswer(std::optional<QColor> color) { color_.push_back(color); }

  const std::vector<Call>& Calls() const { return calls_; }
  // The calls of one kind, in order.
  std::vector<Call> CallsOf(Kind kind) const;
  // Texts of the message boxes shown, in order.
  QStringList MessageTexts() const;
  void ClearCalls() { calls_.clear(); }
  // Answers still queued (a test may check that all were used).
  size_t PendingAnswers() const { return open_.size() + save_.size() + message_.size() + color_.size(); }

  FileDialogResult OpenFiles(QWidget* parent, const FileDialogRequest& request) override;
  FileDialogResult SaveFile(QWidget* parent, const FileDialogRequest& request) override;
  QMessageBox::StandardButton Message(QWidget* parent, const MessageRequest& request) override;
  std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial, const QString& caption) override;

 private:
  std::deque<FileDialogResult> open_, save_;
  std::deque<QMessageBox::StandardButton> message_;
  std::deque<std::optional<QColor>> color_;
  std::vector<Call> calls_;
  DialogService* previous_ = nullptr;
};

// ---- the name a save dialog writes --------------------------------------------------------

// The extension a filter row writes, from the first "*.ext" pattern in its last parenthesis:
// ".bmp" for "Bitmap (*.bmp)"; empty for a row of any file ("*").
QString RowExtension(const QString& rowText);

// What a save dialog's answer means.  When the typed name ends with the extension of one of the
// rows (in any letter case), that row is used: the selected one when it has that extension (so
// "a.bmp" keeps a high-resolution bitmap row), else the first row that has it.  Otherwise the
// selected row's extension is appended ("a" -> "a.png"; a trailing dot is not doubled).  Row is
// 1-based; 0 and the name unchanged when there are no rows.
struct SaveTarget {
  int Row = 0;
  QString FileName;
};
SaveTarget ResolveSaveTarget(const QString& typedName, const QStringList& rows, int selectedRow);

// Every picture and document save of the program goes through here: shows the save dialog, then
// returns the answer with Files.front() and FilterIndex resolved by ResolveSaveTarget.  When the
// request asks for the overwrite question and the name written is not the one typed (the dialog
// asked about the typed one), the question is asked for the name written; "No" gives a result
// that is not accepted.
FileDialogResult AskSaveTarget(QWidget* parent, const FileDialogRequest& request);
// "<name> already exists.\nDo you want to replace it?" (caption "Confirm Save As") when the file
// exists; true when it does not or the user agreed.
bool ConfirmReplace(QWidget* parent, const QString& fileName);

// The button a box answers when it is dismissed without a choice.
QMessageBox::StandardButton EscapeButton(QMessageBox::StandardButtons buttons);

// The message hook of the lower libraries (readers' errors, ShowErrorMessage...) shown through
// the installed dialog service, so scripted tests see those boxes too.  Installs itself; puts
// the previous hook back on destruction.
class DialogMessageHook : public IMessageHook {
 public:
  DialogMessageHook();
  ~DialogMessageHook() override;
  DialogMessageHook(const DialogMessageHook&) = delete;
  DialogMessageHook& operator=(const DialogMessageHook&) = delete;
  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) override;

 private:
  IMessageHook* previous_ = nullptr;
};

// ---- shell and help ------------------------------------------------------------------------

// Opens web addresses and files with the desktop's handler.
class ShellService {
 public:
  virtual ~ShellService() = default;
  // Whether the desktop took the address.
  virtual bool OpenUrl(const QString& url);
};
ShellService& Shell();
ShellService* SetShellService(ShellService* service);

// Records the addresses instead of opening them (installs itself, restores on destruction).
class RecordingShellService : public ShellService {
 public:
  RecordingShellService();
  ~RecordingShellService() override;
  bool OpenUrl(const QString& url) override {
    Urls.push_back(url);
    return true;
  }
  QStringList Urls;

 private:
  ShellService* previous_ = nullptr;
};

// The help viewer: the contents page and the page of a help-context number.  The program installs
// the main window's help window; without it the calls do nothing.
class HelpService {
 public:
  virtual ~HelpService() = default;
  virtual void ShowContents() {}
  virtual void ShowContext(int context) {}
};
HelpService& Help();
HelpService* SetHelpService(HelpService* service);

}  // namespace zt
