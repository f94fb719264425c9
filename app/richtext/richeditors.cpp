/*
 * Edits chart texts in place with a QTextEdit laid over the chart. TRichEditControl owns that
 * widget. It filters the widget's key and mouse events to report the caret's format through the
 * callback, applies formatting through its setters, and resizes the widget to the measured
 * content. TMoMarkEditControl and TTextEditControl decide where the editor sits and how wide it
 * is. Their ShowForEdit loads a target's RTF with LoadIntoEditor, and HideEdit commits with
 * CommitInto, which always renders a new picture but writes RTF and plain text back only when
 * something was edited. PrintRTFToMoMarkMetaFile rebuilds a target's picture outside editing,
 * using the scratch document FTmpDocument.
 */
#include "app/richtext/richeditors.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QWidget>

#include "app/bridge/qtmap.h"
#include "core/codepage.h"

namespace zt {

// Copies the stream's bytes unchanged, whatever its current position.
std::string RichTextBytes(const TMemoryStream& data) {
  const auto& b = data.Bytes();
  return std::string(b.begin(), b.end());
}

// Rewinds after writing so later readers start at the first byte.
void SetRichTextBytes(TMemoryStream& data, const std::string& bytes) {
  data.Clear();
  data.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  data.SetPosition(0);
}

void SetSelStartAtLine(QTextEdit* edit, int line, int offset) {
  if (!edit) return;
  QTextDocument* doc = edit->document();
  doc->size();  // lays the whole text out
  int position = 0;
  const QTextBlock block = doc->findBlockByLineNumber(std::max(line, 0));
  if (block.isValid()) {
    position = block.position();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
      const int inBlock = std::clamp(line - block.firstLineNumber(), 0, layout->lineCount() - 1);
      position += layout->lineAt(inBlock).textStart();
    }
  } else {
    position = doc->characterCount() - 1;
  }
  position = std::clamp(position + offset, 0, std::max(doc->characterCount() - 1, 0));
  QTextCursor cursor = edit->textCursor();
  cursor.setPosition(position);
  edit->setTextCursor(cursor);
  edit->ensureCursorVisible();
}

// ---- TRichEditControl -----------------------------------------------------------------------

TRichEditControl::TRichEditControl(QWidget* chart, TFontParamsCallBack callBack)
    : FKeepingControl(chart), FCallBack(std::move(callBack)) {
  // No frame, wrapping or scroll bars, because the widget is resized to its measured content and
  // must show all of it.
  FRichEdit = new QTextEdit(chart);
  FRichEdit->setFrameStyle(0);
  FRichEdit->setLineWrapMode(QTextEdit::NoWrap);
  FRichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FRichEdit->setContentsMargins(0, 0, 0, 0);
  FRichEdit->document()->setDocumentMargin(0);
  FRichEdit->setAcceptRichText(true);
  FRichEdit->setGeometry(0, 0, 20, 20);
  // Hidden until a ShowForEdit places it over a target.
  FRichEdit->hide();
  FRichEdit->installEventFilter(this);
  // Mouse events go to the viewport, not the edit itself, so both are filtered.
  FRichEdit->viewport()->installEventFilter(this);
  connect(FRichEdit, &QTextEdit::textChanged, this, &TRichEditControl::OnTextChanged);
}

TRichEditControl::~TRichEditControl() {
  // The editor widget is a child of the chart; it goes with us (unless the chart went first) so
  // that no signal reaches a dead control.
  if (FRichEdit) {
    FRichEdit->disconnect(this);
    FRichEdit->removeEventFilter(this);
    FRichEdit->viewport()->removeEventFilter(this);
    delete FRichEdit;
  }
}

bool TRichEditControl::Visible() const { return FRichEdit && !FRichEdit->isHidden(); }

// Format changes made through the setters set FEdited, and typed changes mark the document
// modified; either one means CommitInto writes RTF.
bool TRichEditControl::Edited() const { return FEdited || FRichEdit->document()->isModified(); }

void TRichEditControl::ReportFontParams() {
  GetFontParams();
  if (FCallBack) FCallBack(FFontParams);
}

// Reads the format at the caret into FFontParams. Charset defaults to 1 when none is stored, which
// PrintRTFToMoMarkMetaFile maps back to 0. Colour 0 means no foreground brush. Stored pitch 1 maps
// to fixed and 2 to variable. Size is rounded to whole points, so 11.6 gives 12. Justified blocks
// report left, since AlignJustify has neither the centre nor the right bit.
TFontParams TRichEditControl::GetFontParams() {
  const QTextCursor cursor = FRichEdit->textCursor();
  const QTextCharFormat f = cursor.charFormat();
  TFontParams p;
  switch (f.verticalAlignment()) {
    case QTextCharFormat::AlignSuperScript: p.CharacterFormat = CFSuperscript; break;
    case QTextCharFormat::AlignSubScript: p.CharacterFormat = CFSubscript; break;
    default: p.CharacterFormat = CFNormal; break;
  }
  p.Charset = static_cast<uint8_t>(f.hasProperty(kRtfCharsetProperty) ? f.intProperty(kRtfCharsetProperty) : 1);
  p.Color = f.foreground().style() != Qt::NoBrush ? FromQColor(f.foreground().color()) : 0;
  const QStringList families = f.fontFamilies().toStringList();
  QString family = families.isEmpty() ? f.stringProperty(QTextFormat::FontFamily) : families.first();
  if (family.isEmpty()) family = FRichEdit->document()->defaultFont().family();
  p.Name = family.toStdString();
  if (f.hasProperty(kRtfPitchProperty)) {
    const int pitch = f.intProperty(kRtfPitchProperty);
    p.Pitch = pitch == 1 ? fpFixed : pitch == 2 ? fpVariable : fpDefault;
  } else {
    p.Pitch = f.fontFixedPitch() ? fpFixed : fpDefault;
  }
  double points = f.fontPointSize();
  if (points <= 0) points = FRichEdit->document()->defaultFont().pointSizeF();
  TFont sized;
  sized.SetSize(static_cast<int>(std::nearbyint(points)));
  p.Size = sized.Size();
  p.Height = sized.Height;
  p.Style = static_cast<uint8_t>((f.fontWeight() >= QFont::DemiBold ? fsBold : 0) | (f.fontItalic() ? fsItalic : 0) |
                                 (f.fontUnderline() ? fsUnderline : 0) | (f.fontStrikeOut() ? fsStrikeOut : 0));
  const Qt::Alignment a = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
  p.Alignment = (a & Qt::AlignHCenter) ? taCenter : (a & Qt::AlignRight) ? taRightJustify : taLeftJustify;
  FFontParams = p;
  return p;
}

// The merge applies to the selection, or with none, to text typed next. FEdited records the change
// so CommitInto writes RTF even for format-only changes.
void TRichEditControl::ApplyCharFormat(const QTextCharFormat& format) {
  FRichEdit->mergeCurrentCharFormat(format);
  FEdited = true;
  ReportFontParams();
  // Formatting may change the size even when no character changed.
  AdjustEditorSize();
}

// All setters do nothing while the editor is hidden.
void TRichEditControl::SetCharFormat(TCharacterFormat value) {
  if (!Visible()) return;
  FFontParams.CharacterFormat = value;
  QTextCharFormat f;
  f.setVerticalAlignment(value == CFSuperscript ? QTextCharFormat::AlignSuperScript
                         : value == CFSubscript ? QTextCharFormat::AlignSubScript
                                                : QTextCharFormat::AlignNormal);
  // Back to normal also clears the baseline offset and the stored offset, so Convert writes no
  // offset for the text.
  if (value == CFNormal) {
    f.setBaselineOffset(0);
    f.setProperty(kRtfOffsetProperty, 0);
  }
  ApplyCharFormat(f);
}

// The block alignment is merged into every block the selection touches. The justify property is
// cleared so it cannot outlive the new alignment.
void TRichEditControl::SetFontAlignment(TAlignment value) {
  if (!Visible()) return;
  FFontParams.Alignment = value;
  QTextCursor cursor = FRichEdit->textCursor();
  QTextBlockFormat b;
  b.setAlignment(value == taCenter ? Qt::AlignHCenter : value == taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
  b.setProperty(kRtfJustifyProperty, false);
  cursor.mergeBlockFormat(b);
  FEdited = true;
  ReportFontParams();
  AdjustEditorSize();
}

void TRichEditControl::SetFontColor(TColor value) {
  if (!Visible()) return;
  FFontParams.Color = value;
  QTextCharFormat f;
  f.setForeground(ToQColor(value));
  ApplyCharFormat(f);
}

void TRichEditControl::SetFontName(const std::string& value) {
  if (!Visible()) return;
  FFontParams.Name = value;
  QTextCharFormat f;
  f.setFontFamilies(QStringList{QString::fromStdString(value)});
  ApplyCharFormat(f);
}

void TRichEditControl::SetFontSize(int points) {
  // Non-positive sizes are ignored.
  if (!Visible() || points <= 0) return;
  FFontParams.Size = points;
  QTextCharFormat f;
  f.setFontPointSize(points);
  ApplyCharFormat(f);
}

// Every flag is set explicitly, so a style without fsBold also turns bold off.
void TRichEditControl::SetFontStyle(uint8_t style) {
  if (!Visible()) return;
  FFontParams.Style = style;
  QTextCharFormat f;
  f.setFontWeight((style & fsBold) ? QFont::Bold : QFont::Normal);
  f.setFontItalic(style & fsItalic);
  f.setFontUnderline(style & fsUnderline);
  f.setFontStrikeOut(style & fsStrikeOut);
  ApplyCharFormat(f);
}

// Only Ctrl without Alt is handled. GetFontParams runs first so each toggle starts from the
// caret's current format; Ctrl+B flips fsBold with XOR. Returning true makes eventFilter swallow
// the key.
bool TRichEditControl::HandleShortcut(int key, Qt::KeyboardModifiers modifiers) {
  // The keys of a rich-edit control that QTextEdit does not have.
  if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier)) return false;
  GetFontParams();
  const uint8_t style = FFontParams.Style;
  switch (key) {
    case Qt::Key_B: SetFontStyle(style ^ fsBold); return true;
    case Qt::Key_I: SetFontStyle(style ^ fsItalic); return true;
    case Qt::Key_U: SetFontStyle(style ^ fsUnderline); return true;
    case Qt::Key_L: SetFontAlignment(taLeftJustify); return true;
    case Qt::Key_E: SetFontAlignment(taCenter); return true;
    case Qt::Key_R: SetFontAlignment(taRightJustify); return true;
    case Qt::Key_Plus:  // Ctrl+Shift+= on most layouts
      SetCharFormat(FFontParams.CharacterFormat == CFSuperscript ? CFNormal : CFSuperscript);
      return true;
    // Shift+= toggles superscript like Key_Plus does, and plain = toggles subscript.
    case Qt::Key_Equal:
      if (modifiers & Qt::ShiftModifier)
        SetCharFormat(FFontParams.CharacterFormat == CFSuperscript ? CFNormal : CFSuperscript);
      else
        SetCharFormat(FFontParams.CharacterFormat == CFSubscript ? CFNormal : CFSubscript);
      return true;
    default: return false;
  }
}

// Key presses report the format before the key is handled. Escape goes to FEscapeHandler if one is
// set, otherwise HideEdit commits the text. Accepting ShortcutOverride for the editor's keys makes
// them arrive as KeyPress here instead of firing window shortcuts. Key releases and viewport mouse
// releases report the format after the caret has moved. Every other event passes on.
bool TRichEditControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FRichEdit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    ReportFontParams();
    if (key->key() == Qt::Key_Escape) {
      if (FEscapeHandler) FEscapeHandler();
      else HideEdit();
      return true;
    }
    if (HandleShortcut(key->key(), key->modifiers())) return true;
  } else if (watched == FRichEdit && event->type() == QEvent::ShortcutOverride) {
    // Keep the window's shortcuts from taking the editor's own keys.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape || ((key->modifiers() & Qt::ControlModifier) &&
                                         (key->key() == Qt::Key_B || key->key() == Qt::Key_I ||
                                          key->key() == Qt::Key_U || key->key() == Qt::Key_L ||
                                          key->key() == Qt::Key_E || key->key() == Qt::Key_R ||
                                          key->key() == Qt::Key_Equal || key->key() == Qt::Key_Plus))) {
      event->accept();
      return true;
    }
  } else if (watched == FRichEdit && event->type() == QEvent::KeyRelease) {
    ReportFontParams();
  } else if (watched == FRichEdit->viewport() && event->type() == QEvent::MouseButtonRelease) {
    ReportFontParams();
  }
  return QObject::eventFilter(watched, event);
}

// FLoading silences the text change made by LoadIntoEditor. The callback runs only while the
// editor is shown.
void TRichEditControl::OnTextChanged() {
  if (FLoading) return;
  if (Visible() && FCallBack) FCallBack(FFontParams);
  AdjustEditorSize();
}

// FAdjusting stops a nested call while the resize and caret restore below are still running.
// Content is measured at the target's layout width, and ClientSizeFor turns it into the widget
// size. A measurement with both sides 0 leaves the widget as it is.
void TRichEditControl::AdjustEditorSize() {
  if (FAdjusting) return;
  FAdjusting = true;
  IRichTextTarget* target = Target();
  const QSize content = MeasureRichText(*FRichEdit->document(), target ? target->LayoutWidth() : 0);
  if (content.width() > 0 || content.height() > 0) {
    const QSize client = ClientSizeFor(content);
    FRichEdit->resize(client);
    // Bring the content back to its origin after the resize, keeping the caret where it was.
    QTextCursor cursor = FRichEdit->textCursor();
    const int position = cursor.position(), anchor = cursor.anchor();
    FRichEdit->horizontalScrollBar()->setValue(0);
    FRichEdit->verticalScrollBar()->setValue(0);
    // Setting the anchor first and then the position with KeepAnchor restores the selection and
    // its direction.
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    FRichEdit->setTextCursor(cursor);
    if (target) {
      // An empty picture of the client size makes the target take the editor's size while it is
      // edited.
      target->SetPicture(std::make_unique<TRichTextPicture>(QPicture(), client));
      // A target that does not grow down keeps its bottom edge: with bottom 300 and height 40 the
      // editor moves to y 260.
      if (!target->GrowsDown()) FRichEdit->move(FRichEdit->x(), target->ScreenBottom() - client.height());
      UpdatePosition();
      // A title or foot that grows or shrinks moves the plot (its margins follow the text): the
      // chart is drawn anew around the editor rather than left under it.
      if (FKeepingControl) FKeepingControl->update();
    }
  }
  FAdjusting = false;
}

// FLoading keeps OnTextChanged quiet during the load. The flags are reset afterwards, so Edited()
// is false until the user changes something.
void TRichEditControl::LoadIntoEditor(IRichTextTarget& target) {
  FLoading = true;
  LoadRtf(*FRichEdit->document(), RichTextBytes(target.RichTextData()));
  FRichEdit->document()->setDocumentMargin(0);
  FLoading = false;
  FEdited = false;
  FRichEdit->document()->setModified(false);
}

// The picture is always rendered at the editor's current size. RTF and plain text are replaced
// only when edited, so an untouched text keeps its original bytes.
void TRichEditControl::CommitInto(IRichTextTarget& target) {
  QTextDocument* doc = FRichEdit->document();
  target.SetPicture(RenderRichText(*doc, FRichEdit->size()));
  if (Edited()) {
    SetRichTextBytes(target.RichTextData(), SaveRtf(*doc));
    target.SetPlainText(PlainTextOf(*doc));
  }
  FEdited = false;
  doc->setModified(false);
}

// ---- TMoMarkEditControl ---------------------------------------------------------------------

TMoMarkEditControl::TMoMarkEditControl(QWidget* chart, TFontParamsCallBack callBack)
    : TRichEditControl(chart, std::move(callBack)) {
  // Sizes the editor for empty content right away.
  FRichEdit->clear();
  AdjustEditorSize();
}

QSize TMoMarkEditControl::ClientSizeFor(QSize content) const {
  // Content narrower than 16 pixels, such as an empty mark, is widened to kEmptyWidth.
  return QSize(content.width() < 16 ? kEmptyWidth : content.width(), content.height());
}

// A null mark is ignored. Switching to another mark first commits the one being edited. The whole
// text is selected, so typing replaces it.
void TMoMarkEditControl::ShowForEdit(IRichTextTarget* mark) {
  if (!mark) return;
  if (FEditingMoMark && FEditingMoMark != mark) HideEdit();
  FEditingMoMark = mark;
  LoadIntoEditor(*mark);
  FRichEdit->move(mark->ScreenLeft(), mark->ScreenTop());
  AdjustEditorSize();
  FRichEdit->show();
  FRichEdit->raise();
  FRichEdit->setFocus();
  FRichEdit->selectAll();
  ReportFontParams();
}

void TMoMarkEditControl::HideEdit() {
  if (!FEditingMoMark) return;
  IRichTextTarget* mark = FEditingMoMark;
  CommitInto(*mark);
  // The editor may have moved during editing (upward for a mark that does not grow down), so the
  // mark takes the editor's position.
  mark->MoveTo(FRichEdit->x(), FRichEdit->y());
  mark->SetVisibleAfterEdit();
  FEditingMoMark = nullptr;
  FRichEdit->hide();
  mark->UpdateGeometry();
}

void TMoMarkEditControl::UpdatePosition() {
  if (!FEditingMoMark) return;
  // Keeps the editor on the mark's screen position.
  FRichEdit->move(FEditingMoMark->ScreenLeft(), FEditingMoMark->ScreenTop());
  FEditingMoMark->UpdateGeometry();
}

// Builds FTmpDocument from plain text with a single format, then writes RTF, plain text and
// picture into the mark.
void TMoMarkEditControl::PrintRTFToMoMarkMetaFile(IRichTextTarget& mark, const std::u16string& text,
                                                  const TFont& font) {
  QTextCharFormat f;
  f.setFontFamilies(QStringList{QString::fromStdString(font.Name)});
  // Without a point size the height is converted from pixels: a Height of -16 at 96 pixels per
  // inch gives 12 points.
  f.setFontPointSize(font.Size() > 0 ? font.Size() : std::abs(font.Height) * 72.0 / TFont::kPixelsPerInch);
  f.setFontWeight((font.Style & fsBold) ? QFont::Bold : QFont::Normal);
  f.setFontItalic(font.Style & fsItalic);
  f.setFontUnderline(font.Style & fsUnderline);
  f.setFontStrikeOut(font.Style & fsStrikeOut);
  f.setFontFixedPitch(font.Pitch == fpFixed);
  // Charset 1 maps to 0 and pitch to 1 fixed, 2 variable, 0 default; these are the same codes
  // GetFontParams and Convert use.
  f.setProperty(kRtfCharsetProperty, font.Charset == 1 ? 0 : font.Charset);
  f.setProperty(kRtfPitchProperty, font.Pitch == fpFixed ? 1 : font.Pitch == fpVariable ? 2 : 0);
  if (font.Color != 0) f.setForeground(ToQColor(font.Color));

  FTmpDocument.setUndoRedoEnabled(false);
  FTmpDocument.clear();
  FTmpDocument.setDocumentMargin(0);
  SetRtfCodePage(FTmpDocument, 1252);
  QTextCursor cursor(&FTmpDocument);
  cursor.setBlockCharFormat(f);
  QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  // CR LF and lone CR both become paragraph breaks and U+000B becomes a line break, the reverse of
  // PlainTextOf: "a\r\nb\vc" gives blocks "a" and "b<U+2028>c".
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  s.replace(QChar('\v'), QChar::LineSeparator);
  const QStringList paragraphs = s.split(QChar('\n'));
  for (int i = 0; i < paragraphs.size(); ++i) {
    if (i) cursor.insertBlock(QTextBlockFormat(), f);
    if (!paragraphs[i].isEmpty()) cursor.insertText(paragraphs[i], f);
  }
  FTmpDocument.setUndoRedoEnabled(true);

  // Measured without a layout width, so the picture takes the text's natural width.
  const QSize content = MeasureRichText(FTmpDocument);
  const QSize size(std::max(0, content.width()), content.height());
  SetRichTextBytes(mark.RichTextData(), SaveRtf(FTmpDocument));
  mark.SetPlainText(PlainTextOf(FTmpDocument));
  mark.SetPicture(RenderRichText(FTmpDocument, size));
  mark.UpdateGeometry();
}

// Re-renders the stored RTF without changing the bytes.
void TMoMarkEditControl::PrintRTFToMoMarkMetaFile(IRichTextTarget& mark) {
  LoadRtf(FTmpDocument, RichTextBytes(mark.RichTextData()));
  const QSize content = MeasureRichText(FTmpDocument);
  mark.SetPicture(RenderRichText(FTmpDocument, QSize(std::max(0, content.width()), content.height())));
  mark.UpdateGeometry();
}

// ---- TTextEditControl -----------------------------------------------------------------------

TTextEditControl::TTextEditControl(QWidget* chart, TFontParamsCallBack callBack)
    : TRichEditControl(chart, std::move(callBack)) {
  FRichEdit->clear();
  // The editor lies across the whole chart: the chart shows through it (an axis title longer
  // than the plot reaches into the title's rows), as it does through the text's picture.
  QPalette p = FRichEdit->palette();
  p.setColor(QPalette::Base, Qt::transparent);
  FRichEdit->setPalette(p);
  FRichEdit->viewport()->setAutoFillBackground(false);
}

QSize TTextEditControl::ClientSizeFor(QSize content) const {
  // The width always follows the target's layout width, or the current width when there is no
  // target; only the height follows the content.
  const int width = FTarget ? FTarget->LayoutWidth() : FRichEdit->width();
  return QSize(width, content.height());
}

void TTextEditControl::ShowForEdit(TSimpleChartText* text) {
  // Any text still being edited is committed before a new one is opened.
  HideEdit();
  if (!text) return;
  FTarget = std::make_unique<TChartTextTarget>(text);
  LoadIntoEditor(*FTarget);
  // A height of at least 1 is given before AdjustEditorSize sets the real size.
  FRichEdit->setGeometry(FTarget->ScreenLeft(), FTarget->ScreenTop(), FTarget->LayoutWidth(),
                         std::max(FRichEdit->height(), 1));
  AdjustEditorSize();
  FRichEdit->show();
  FRichEdit->raise();
  FRichEdit->setFocus();
  QTextCursor cursor = FRichEdit->textCursor();
  // The caret starts at the beginning, whereas the mark editor selects all.
  cursor.movePosition(QTextCursor::Start);
  FRichEdit->setTextCursor(cursor);
  ReportFontParams();
}

void TTextEditControl::HideEdit() {
  if (!FTarget) return;
  // FTarget is null from here on, so a nested HideEdit returns at once.
  std::unique_ptr<TChartTextTarget> target = std::move(FTarget);
  CommitInto(*target);
  target->UpdateGeometry();
  FRichEdit->hide();
}

void TTextEditControl::UpdatePosition() {
  if (!FTarget) return;
  // The target's geometry is refreshed before its screen position is read.
  FTarget->UpdateGeometry();
  FRichEdit->move(FTarget->ScreenLeft(), FTarget->ScreenTop());
}

void TTextEditControl::PrintRTFToMoMarkMetaFile(TSimpleChartText& text) {
  LoadRtf(FTmpDocument, RichTextBytes(text.TextData));
  // The text's own width, at least 1 pixel, is both the layout and the picture width, so centred
  // and right-aligned paragraphs are placed across it.
  const int width = std::max(text.Width(), 1);
  const QSize content = MeasureRichText(FTmpDocument, width);
  text.MetaFile = RenderRichText(FTmpDocument, QSize(width, content.height()));
  text.Update();
}

}  // namespace zt
