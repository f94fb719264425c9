/*
 * Runs the "Set MO Text" tool window: a QTextEdit with four checkable format actions and a "Set"
 * action, bound to the parent orbital of a document's active series. SetDocument reloads the
 * editor from the orbital's stored RTF while loading_ is raised, so that textChanged writes
 * nothing back. Any later edit runs SaveChanges, which stores RTF and plain text in the orbital,
 * calls the spectrum hook and marks the document unsaved. A function-local static QPointer holds
 * the window constructed last for Instance(). QPointer turns null when its object is destroyed,
 * and the destructor also clears it explicitly.
 */
#include "app/docwindow/setmotext.h"

#include <QAction>
#include <QKeyEvent>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/docwindow/frchild.h"
#include "app/richtext/richdocument.h"
#include "app/richtext/richeditors.h"
#include "document/document.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"

namespace zt {

namespace {

QPointer<TfrToolMOData>& TheInstance() {
  static QPointer<TfrToolMOData> instance;
  return instance;
}

}  // namespace

TfrToolMOData::TfrToolMOData(TChildAppHooks* hooks, QWidget* mainFrame, QWidget* parent)
    : TfrTToolWnd(mainFrame, parent), hooks_(hooks) {
  TheInstance() = this;
  setCaption(QString::fromLatin1(kCaption));

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);

  toolBar_ = new QToolBar(ClientArea());
  toolBar_->setIconSize(QSize(16, 16));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto makeAction = [this](const QString& text, const QKeySequence& key, const QString& hint) {
    auto* action = new QAction(text, this);
    action->setCheckable(true);
    if (!key.isEmpty()) action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setToolTip(hint);
    addAction(action);
    toolBar_->addAction(action);
    connect(action, &QAction::triggered, this, [this, action] { ApplyFormat(action); });
    return action;
  };
  bold_ = makeAction(QStringLiteral("&Bold"), QKeySequence(Qt::CTRL | Qt::Key_B), QStringLiteral("Bold"));
  italic_ = makeAction(QStringLiteral("&Italic"), QKeySequence(Qt::CTRL | Qt::Key_I), QStringLiteral("Italic"));
  underline_ = makeAction(QStringLiteral("&Underline"), QKeySequence(Qt::CTRL | Qt::Key_U),
                          QStringLiteral("Underline"));
  strikeout_ = makeAction(QStringLiteral("&Strikeout"), QKeySequence(), QStringLiteral("Strikeout"));
  // The glyphs of the four buttons show their format.
  auto styleButton = [this](QAction* action, const QString& glyph, auto apply) {
    action->setIconText(glyph);
    // widgetForAction gives the tool button made when the action was added to the toolbar. If
    // there is none, only the icon text changes.
    if (QWidget* w = toolBar_->widgetForAction(action)) {
      QFont font = w->font();
      apply(font);
      w->setFont(font);
    }
  };
  styleButton(bold_, QStringLiteral("B"), [](QFont& f) { f.setBold(true); });
  styleButton(italic_, QStringLiteral("I"), [](QFont& f) { f.setItalic(true); });
  styleButton(underline_, QStringLiteral("U"), [](QFont& f) { f.setUnderline(true); });
  styleButton(strikeout_, QStringLiteral("S"), [](QFont& f) { f.setStrikeOut(true); });

  // "Set" is added to the window but not to the toolbar; it runs SaveChanges directly.
  save_ = new QAction(QStringLiteral("Set"), this);
  save_->setToolTip(QStringLiteral("Set this text to MO"));
  connect(save_, &QAction::triggered, this, &TfrToolMOData::SaveChanges);
  addAction(save_);

  editor_ = new QTextEdit(ClientArea());
  editor_->setLineWrapMode(QTextEdit::NoWrap);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  editor_->setAcceptRichText(true);
  editor_->setToolTip(QStringLiteral("This text will be attached to current MO"));
  editor_->installEventFilter(this);
  // textChanged also fires for programmatic loads such as setPlainText, LoadRtf and clear. The
  // loading_ guard keeps those from writing into the orbital.
  connect(editor_, &QTextEdit::textChanged, this, [this] {
    if (!loading_) SaveChanges();
  });
  // The toggle states follow the format at the cursor as it moves or the format changes.
  connect(editor_, &QTextEdit::currentCharFormatChanged, this, [this] { UpdateFormatActions(); });

  layout->addWidget(toolBar_);
  layout->addWidget(editor_, 1);
  SetDesignSize(260, 110);
  // The placeholder loads with mo_ still null, so nothing could be saved even without the guard.
  LoadQuietly(QString::fromLatin1(kNoOrbital));
}

TfrToolMOData::~TfrToolMOData() {
  if (TheInstance() == this) TheInstance() = nullptr;
}

TfrToolMOData* TfrToolMOData::Instance() { return TheInstance().data(); }

// loading_ is raised around setPlainText only, so the textChanged handler skips SaveChanges for
// this one load.
void TfrToolMOData::LoadQuietly(const QString& plain) {
  loading_ = true;
  editor_->setPlainText(plain);
  loading_ = false;
}

void TfrToolMOData::SetDocument(TDocument* document) {
  // The cursor's column is taken before the editor is cleared, so it can be put back at the same
  // column on the first line of the new note.
  const int column = editor_->textCursor().positionInBlock();
  // mo_ and document_ are cleared before the clearing load, so no edit path can write into the
  // previous orbital.
  mo_ = nullptr;
  document_ = nullptr;
  LoadQuietly(QString());
  document_ = document;
  TMoSeries* active = document ? document->ActiveSer : nullptr;
  // A note loads only while the window is visible. A hidden window keeps document_ with mo_ null,
  // and showEvent uses exactly that state to load on showing.
  if (isVisible() && active && active->ParentMo && document->ActiveMoUnit()) {
    mo_ = active->ParentMo;
    loading_ = true;
    // The stored bytes are only read: nothing is written back until the user edits.
    LoadRtf(*editor_->document(), RichTextBytes(mo_->TextData));
    // A note that is only whitespace leaves an empty editor; the clear still runs under loading_.
    if (editor_->toPlainText().trimmed().isEmpty()) editor_->clear();
    loading_ = false;
    SetSelStartAtLine(editor_, 0, column);
    setCaption(QString::fromLatin1(kCaption) + QStringLiteral(" - ") + QString::number(mo_->GetOrbitalID()));
  } else {
    LoadQuietly(QString::fromLatin1(kNoOrbital));
    setCaption(QString::fromLatin1(kCaption));
  }
  UpdateFormatActions();
}

// Only the document this window shows lets it go; any other document leaves it as it is.
void TfrToolMOData::ForgetDocument(TDocument* document) {
  if (document && document == document_) SetDocument(nullptr);
}

bool TfrToolMOData::WantsOpen() const { return !isVisible() || !editor_->hasFocus(); }

void TfrToolMOData::OpenFor(TDocument* document) {
  // The document first, so that the refresh on showing already reads this one.
  mo_ = nullptr;
  document_ = document;
  // If the window is already visible, show() sends no show event. The explicit SetDocument after
  // it makes the refresh happen in both cases.
  show();
  SetDocument(document);
  TakeKeyboard();
}

void TfrToolMOData::TakeKeyboard() {
  raise();
  activateWindow();
  editor_->setFocus(Qt::OtherFocusReason);
}

// Nothing is written while no orbital is bound. hooks_ may be null, in which case the spectrum is
// not refreshed.
void TfrToolMOData::SaveChanges() {
  if (!mo_) return;
  SetRichTextBytes(mo_->TextData, SaveRtf(*editor_->document()));
  mo_->Text = PlainTextOf(*editor_->document());
  if (hooks_) hooks_->UpdateSpectr();
  // The note is part of the document: closing must offer to save it.
  if (document_) document_->FileSaved = false;
}

void TfrToolMOData::UpdateFormatActions() {
  const QTextCharFormat format = editor_->currentCharFormat();
  // The blockers silence the actions' toggled and changed signals while their states are set to
  // follow the cursor.
  const QSignalBlocker b1(bold_), b2(italic_), b3(underline_), b4(strikeout_);
  // Any weight at or above Bold counts as bold, so heavier weights also check the button.
  bold_->setChecked(format.fontWeight() >= QFont::Bold);
  italic_->setChecked(format.fontItalic());
  underline_->setChecked(format.fontUnderline());
  strikeout_->setChecked(format.fontStrikeOut());
}

void TfrToolMOData::ApplyFormat(QAction* action) {
  // Only the clicked action's property is set in `format`. The merge therefore changes just that
  // property on the selection, or on the characters typed next.
  QTextCharFormat format;
  const bool on = action->isChecked();
  if (action == bold_)
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
  else if (action == italic_)
    format.setFontItalic(on);
  else if (action == underline_)
    format.setFontUnderline(on);
  else if (action == strikeout_)
    format.setFontStrikeOut(on);
  editor_->mergeCurrentCharFormat(format);
  // The focus returns to the editor, so typing continues after a toolbar click.
  editor_->setFocus(Qt::OtherFocusReason);
}

bool TfrToolMOData::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the key before the editor sees it. Both Return and Enter are refused
  // with any modifier, since only the key code is tested.
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // A note is one line.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
  }
  return TfrTToolWnd::eventFilter(watched, event);
}

void TfrToolMOData::showEvent(QShowEvent* event) {
  TfrTToolWnd::showEvent(event);
  // This completes a SetDocument that ran while the window was hidden: the document was kept but
  // no orbital was loaded.
  if (document_ && !mo_) SetDocument(document_);
}

}  // namespace zt
