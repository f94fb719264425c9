/*
 * Implements the dialog service layer: shortcuts that build a MessageRequest, the Qt-backed
 * dialogs, the installed-service pointers that fall back to function-local defaults, the scripted
 * test service, save-name resolution and a message hook that routes library messages through
 * Dialogs(). A document save runs AskSaveTarget, then Dialogs().SaveFile, then ResolveSaveTarget,
 * and when the name changed it runs ConfirmReplace, then Ask, then Message on whichever service is
 * installed. Scripted and recording services install themselves in their constructors and put back
 * the previous service in their destructors only while still installed.
 */
#include "app/bridge/dialogservice.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include "app/bridge/messagebox.h"

namespace zt {

// ---- shortcuts -----------------------------------------------------------------------------

void DialogService::Error(QWidget* parent, const QString& caption, const QString& text) {
  MessageRequest r;
  r.Icon = QMessageBox::Critical;
  r.Caption = caption;
  r.Text = text;
  Message(parent, r);
}

void DialogService::Information(QWidget* parent, const QString& caption, const QString& text) {
  MessageRequest r;
  r.Icon = QMessageBox::Information;
  r.Caption = caption;
  r.Text = text;
  Message(parent, r);
}

QMessageBox::StandardButton DialogService::Ask(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                               const QString& text, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) {
  MessageRequest r;
  r.Icon = icon;
  r.Caption = caption;
  r.Text = text;
  r.Buttons = buttons;
  r.DefaultButton = defaultButton;
  return Message(parent, r);
}

// Candidates are checked in this fixed order, so the first one offered wins: Yes|No gives No,
// Yes|Ok|Cancel gives Cancel, and Yes alone gives NoButton, which leaves the box with no escape
// button.
QMessageBox::StandardButton EscapeButton(QMessageBox::StandardButtons buttons) {
  for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Ok,
                                        QMessageBox::Close, QMessageBox::Ignore})
    if (buttons.testFlag(b)) return b;
  return QMessageBox::NoButton;
}

// ---- Qt ------------------------------------------------------------------------------------

namespace {

// A null parent means the active modal widget, or else the active window.
QWidget* ParentOr(QWidget* parent) { return parent ? parent : MessageBoxParent(); }

// The combo box of Qt's own file dialog that lists the filter rows.
QComboBox* FilterCombo(const QFileDialog& dialog) {
  return dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

FileDialogResult RunFileDialog(QWidget* parent, const FileDialogRequest& request, bool save) {
  QFileDialog dialog(ParentOr(parent), request.Caption, request.Folder);
  dialog.setObjectName(QStringLiteral("zt_file_dialog"));
  // Qt's own dialog: the rows are then found by position and behave alike on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A save dialog always uses AnyFile; for opening, Multiple takes precedence over MustExist.
  if (save)
    dialog.setFileMode(QFileDialog::AnyFile);
  else if (request.Multiple)
    dialog.setFileMode(QFileDialog::ExistingFiles);
  else
    dialog.setFileMode(request.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt asks before overwriting by default, so only the opt-out needs setting.
  if (!request.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (request.HideFilterDetails) dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  const int rows = static_cast<int>(request.Filters.size());
  if (rows > 0) {
    dialog.setNameFilters(request.Filters);
    // An out-of-range index is clamped, not rejected: 0 selects row 1, and 9 with three rows
    // selects row 3.
    const int row = std::clamp(request.FilterIndex, 1, rows);
    dialog.selectNameFilter(request.Filters[row - 1]);
    // Two rows may read alike (the same patterns): the row is set by its position.
    if (QComboBox* combo = FilterCombo(dialog); combo && combo->count() == rows && combo->currentIndex() != row - 1) {
      // setCurrentIndex alone emits only currentIndexChanged, so activated is emitted by hand to
      // stand in for a user's pick of that row.
      combo->setCurrentIndex(row - 1);
      emit combo->activated(row - 1);
    }
  }
  if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
  FileDialogResult result;
  // A cancelled dialog reports the requested index unchanged and unclamped.
  result.FilterIndex = request.FilterIndex;
  if (dialog.exec() != QDialog::Accepted) return result;
  result.Accepted = true;
  result.Files = dialog.selectedFiles();
  if (rows > 0) {
    const QComboBox* combo = FilterCombo(dialog);
    // The row is read by position when the combo's rows match the request's. Otherwise it is found
    // by the filter's text, which picks the first of two alike rows. When neither works (-1), the
    // requested index is kept.
    int chosen = combo && combo->count() == rows ? combo->currentIndex() : -1;
    if (chosen < 0) chosen = static_cast<int>(request.Filters.indexOf(dialog.selectedNameFilter()));
    if (chosen >= 0) result.FilterIndex = chosen + 1;
  }
  return result;
}

}  // namespace

FileDialogResult QtDialogService::OpenFiles(QWidget* parent, const FileDialogRequest& request) {
  return RunFileDialog(parent, request, false);
}

FileDialogResult QtDialogService::SaveFile(QWidget* parent, const FileDialogRequest& request) {
  return RunFileDialog(parent, request, true);
}

QMessageBox::StandardButton QtDialogService::Message(QWidget* parent, const MessageRequest& request) {
  QMessageBox box(request.Icon, request.Caption, request.Text, request.Buttons, ParentOr(parent));
  box.setObjectName(QStringLiteral("zt_message_box"));
  if (request.DefaultButton != QMessageBox::NoButton) box.setDefaultButton(request.DefaultButton);
  const QMessageBox::StandardButton escape = EscapeButton(request.Buttons);
  if (escape != QMessageBox::NoButton) box.setEscapeButton(escape);
  const int r = box.exec();
  const auto button = static_cast<QMessageBox::StandardButton>(r);
  // Any result that is not an offered button is reported as the escape button, which is NoButton
  // when no escape candidate is offered.
  if (!request.Buttons.testFlag(button)) return escape;
  return button;
}

std::optional<QColor> QtDialogService::ChooseColor(QWidget* parent, const QColor& initial, const QString& caption) {
  const QColor c = QColorDialog::getColor(initial, ParentOr(parent), caption);
  // getColor returns an invalid colour when the user cancels.
  if (!c.isValid()) return std::nullopt;
  return c;
}

// ---- the installed service -----------------------------------------------------------------

namespace {
// The defaults are created on first use. Each g_ pointer holds an installed override, and null
// means the default is in use, which is why the Set functions return nullptr when the default was
// active.
QtDialogService& DefaultDialogs() {
  static QtDialogService service;
  return service;
}
DialogService* g_dialogs = nullptr;

ShellService& DefaultShell() {
  static ShellService service;
  return service;
}
ShellService* g_shell = nullptr;

HelpService& DefaultHelp() {
  static HelpService service;
  return service;
}
HelpService* g_help = nullptr;
}  // namespace

DialogService& Dialogs() { return g_dialogs ? *g_dialogs : DefaultDialogs(); }

DialogService* SetDialogService(DialogService* service) {
  DialogService* before = g_dialogs;
  g_dialogs = service;
  return before;
}

ShellService& Shell() { return g_shell ? *g_shell : DefaultShell(); }

ShellService* SetShellService(ShellService* service) {
  ShellService* before = g_shell;
  g_shell = service;
  return before;
}

HelpService& Help() { return g_help ? *g_help : DefaultHelp(); }

HelpService* SetHelpService(HelpService* service) {
  HelpService* before = g_help;
  g_help = service;
  return before;
}

bool ShellService::OpenUrl(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }

RecordingShellService::RecordingShellService() { previous_ = SetShellService(this); }

RecordingShellService::~RecordingShellService() {
  // Restores the previous service only while this one is still installed; a service installed
  // later stays in place.
  if (&Shell() == this) SetShellService(previous_);
}

// ---- scripted ------------------------------------------------------------------------------

ScriptedDialogService::ScriptedDialogService() { previous_ = SetDialogService(this); }

ScriptedDialogService::~ScriptedDialogService() {
  // Same rule as the recording shell: a service installed after this one is left alone when this
  // one is destroyed.
  if (&Dialogs() == this) SetDialogService(previous_);
}

void ScriptedDialogService::PushOpenAnswer(const QStringList& files, int filterIndex) {
  // Builds an accepted answer; to script a cancelled dialog, push a FileDialogResult directly.
  FileDialogResult r;
  r.Accepted = true;
  r.Files = files;
  r.FilterIndex = filterIndex;
  open_.push_back(r);
}

void ScriptedDialogService::PushSaveAnswer(const QString& file, int filterIndex) {
  FileDialogResult r;
  r.Accepted = true;
  r.Files = QStringList{file};
  r.FilterIndex = filterIndex;
  save_.push_back(r);
}

std::vector<ScriptedDialogService::Call> ScriptedDialogService::CallsOf(Kind kind) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.kind == kind) out.push_back(c);
  return out;
}

QStringList ScriptedDialogService::MessageTexts() const {
  QStringList out;
  for (const Call& c : calls_)
    if (c.kind == Kind::Message) out << c.Text;
  return out;
}

FileDialogResult ScriptedDialogService::OpenFiles(QWidget*, const FileDialogRequest& request) {
  // Answered records whether a queued answer existed before this call consumed it.
  Call call{Kind::Open, request.Caption, {}, QMessageBox::NoIcon, {}, request, !open_.empty()};
  calls_.push_back(call);
  if (open_.empty()) {
    // With nothing queued, the dialog behaves as if cancelled and keeps the requested filter
    // index, as the Qt dialog does.
    FileDialogResult r;
    r.FilterIndex = request.FilterIndex;
    return r;
  }
  FileDialogResult r = open_.front();
  open_.pop_front();
  return r;
}

FileDialogResult ScriptedDialogService::SaveFile(QWidget*, const FileDialogRequest& request) {
  Call call{Kind::Save, request.Caption, {}, QMessageBox::NoIcon, {}, request, !save_.empty()};
  calls_.push_back(call);
  if (save_.empty()) {
    FileDialogResult r;
    r.FilterIndex = request.FilterIndex;
    return r;
  }
  FileDialogResult r = save_.front();
  save_.pop_front();
  return r;
}

QMessageBox::StandardButton ScriptedDialogService::Message(QWidget*, const MessageRequest& request) {
  Call call{Kind::Message, request.Caption, request.Text, request.Icon, request.Buttons, {}, !message_.empty()};
  calls_.push_back(call);
  // With an empty queue the box answers as if dismissed, so Yes|No gives No.
  if (message_.empty()) return EscapeButton(request.Buttons);
  const QMessageBox::StandardButton b = message_.front();
  message_.pop_front();
  return b;
}

std::optional<QColor> ScriptedDialogService::ChooseColor(QWidget*, const QColor&, const QString& caption) {
  // A queued std::nullopt still counts as an answer (Answered is true) and means the user
  // cancelled.
  Call call{Kind::Color, caption, {}, QMessageBox::NoIcon, {}, {}, !color_.empty()};
  calls_.push_back(call);
  if (color_.empty()) return std::nullopt;
  const std::optional<QColor> c = color_.front();
  color_.pop_front();
  return c;
}

// ---- the name a save dialog writes --------------------------------------------------------

QString RowExtension(const QString& rowText) {
  // Qt reads a row's patterns from its last parenthesis, and so do we.
  static const QRegularExpression row(QStringLiteral(R"(\(([^()]*)\)\s*$)"));
  // The $ anchor takes the last parenthesis, so "Log (*.out, *.log) (*.out *.log)" yields "*.out
  // *.log". Patterns may be separated by semicolons, commas or spaces.
  const QRegularExpressionMatch m = row.match(rowText);
  if (!m.hasMatch()) return {};
  static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
  for (const QString& p : m.captured(1).split(separators, Qt::SkipEmptyParts))
    if (p.startsWith(QLatin1String("*.")) && p.size() > 2 && p.indexOf(QLatin1Char('*'), 1) < 0) return p.mid(1);
  return {};
}

// Example with rows PNG (*.png), Bitmap (*.bmp), Bitmap HR (*.bmp). "a.BMP" with row 3 selected
// keeps row 3; with row 1 selected it moves to row 2. "a" with row 1 becomes "a.png", and so does
// "a.". "a.txt" matches no row and becomes "a.txt.png".
SaveTarget ResolveSaveTarget(const QString& typedName, const QStringList& rows, int selectedRow) {
  SaveTarget t;
  t.FileName = typedName;
  if (rows.isEmpty()) return t;
  t.Row = std::clamp(selectedRow, 1, static_cast<int>(rows.size()));
  // The extension is what follows the last dot of the file's own name, not of a folder.
  const QString suffix = QFileInfo(typedName).suffix();
  if (!suffix.isEmpty()) {
    const QString typed = QLatin1Char('.') + suffix;
    if (RowExtension(rows[t.Row - 1]).compare(typed, Qt::CaseInsensitive) == 0) return t;
    for (int i = 0; i < rows.size(); ++i)
      if (RowExtension(rows[i]).compare(typed, Qt::CaseInsensitive) == 0) {
        t.Row = i + 1;
        return t;
      }
  }
  const QString extension = RowExtension(rows[t.Row - 1]);
  // An empty name stays empty, and a row without a usable extension, such as "*", leaves the typed
  // name as it is.
  if (extension.isEmpty() || typedName.isEmpty()) return t;
  QString base = typedName;
  // QFileInfo gives "a." an empty suffix, so only the trailing dot is dropped before the extension
  // is appended.
  if (base.endsWith(QLatin1Char('.'))) base.chop(1);
  t.FileName = base + extension;
  return t;
}

bool ConfirmReplace(QWidget* parent, const QString& fileName) {
  // Goes through Dialogs() so scripted tests see and answer the question. The default, and the
  // escape answer of Yes|No, is No, so dismissing the box keeps the file.
  if (!QFileInfo::exists(fileName)) return true;
  const QString text = QFileInfo(fileName).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?");
  return Dialogs().Ask(parent, QMessageBox::Warning, QStringLiteral("Confirm Save As"), text,
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

FileDialogResult AskSaveTarget(QWidget* parent, const FileDialogRequest& request) {
  FileDialogResult r = Dialogs().SaveFile(parent, request);
  if (!r.Accepted || r.Files.isEmpty()) return r;
  const QString typed = r.Files.front();
  const SaveTarget t = ResolveSaveTarget(typed, request.Filters, r.FilterIndex);
  r.Files.front() = t.FileName;
  // Row is 0 only when the request has no filters; the dialog's index is then kept.
  if (t.Row > 0) r.FilterIndex = t.Row;
  if (request.OverwritePrompt && t.FileName != typed && !ConfirmReplace(parent, t.FileName)) {
    r.Accepted = false;
    // Clearing Files as well makes a declined replacement look exactly like a cancelled dialog.
    r.Files.clear();
  }
  return r;
}

// ---- message hook --------------------------------------------------------------------------

DialogMessageHook::DialogMessageHook() { previous_ = SetMessageHook(this); }

DialogMessageHook::~DialogMessageHook() {
  // SetMessageHook returns the hook it replaces. If that was not this one, a later hook is put
  // back, so destroying this object never removes a newer hook.
  IMessageHook* current = SetMessageHook(previous_);
  if (current != this) SetMessageHook(current);
}

void DialogMessageHook::ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) {
  MessageRequest r;
  // Any kind other than Error or Warning is shown as Information. Only Ok is offered, and the null
  // parent lets the Qt service choose the active window.
  r.Icon = kind == TMessageKind::Error     ? QMessageBox::Critical
           : kind == TMessageKind::Warning ? QMessageBox::Warning
                                           : QMessageBox::Information;
  r.Caption = QString::fromStdString(caption);
  r.Text = QString::fromStdString(text);
  r.Buttons = QMessageBox::Ok;
  Dialogs().Message(nullptr, r);
}

}  // namespace zt
