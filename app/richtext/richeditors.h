// In-place rich-text editors of the charts, and the renderers of texts that are not being edited.
//
// An editor is a borderless QTextEdit laid over the chart exactly where the text is drawn.  It
// grows and shrinks with its content while the user types; when it closes it renders the text
// into a transparent picture and stores the picture, the RTF and the plain text in the edited
// object.  The same classes render texts that are not being edited (a text loaded from a file,
// restored by undo, or re-laid out after a resize).
//
// RTF is written only when an edit is committed: closing an editor on a text that was not
// changed, and rendering a stored text, leave its RTF bytes exactly as they were.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTextEdit>
#include <QSize>
#include <QTextDocument>

#include "app/richtext/richdocument.h"
#include "core/records.h"
#include "core/streams.h"
#include "present/chartitems.h"
#include "present/options.h"

class QWidget;

namespace zt {

enum TCharacterFormat : uint8_t { CFSuperscript, CFSubscript, CFNormal };

// The text attributes at the caret, for the Format toolbar.
struct TFontParams {
  TCharacterFormat CharacterFormat = CFNormal;
  uint8_t Charset = 1;  // DEFAULT_CHARSET
  TColor Color = 0;
  std::string Name;
  uint8_t Pitch = fpDefault;
  int Size = 0;    // points
  uint8_t Style = 0;  // TFontStyleBits
  int Height = 0;  // pixels, negative: character height (at 96 pixels per inch)
  TAlignment Alignment = taLeftJustify;

  bool operator==(const TFontParams&) const = default;
};

using TFontParamsCallBack = std::function<void(const TFontParams&)>;

// What an editor edits: a level mark, a spectrum mark or a chart title/footer.  Positions are
// chart (screen) pixels.
class IRichTextTarget {
 public:
  virtual ~IRichTextTarget() = default;
  virtual int ScreenLeft() const = 0;
  virtual int ScreenTop() const = 0;
  // The width the text is laid out across; 0 for texts as wide as their content (marks).
  virtual int LayoutWidth() const { return 0; }
  // False for texts that grow upwards from their bottom edge (a footer).
  virtual bool GrowsDown() const { return true; }
  virtual int ScreenBottom() const { return ScreenTop(); }
  virtual TMemoryStream& RichTextData() = 0;
  virtual void SetPlainText(const std::u16string& text) = 0;
  virtual void SetPicture(std::unique_ptr<TChartPicture> picture) = 0;
  // Moves the object so that its top left corner is at the point (marks; chart texts are placed
  // by their chart's margins and ignore it).
  virtual void MoveTo(int left, int top) {}
  // Shown again after an edit (marks are hidden while they are edited).
  virtual void SetVisibleAfterEdit() {}
  // The object's geometry follows its new picture (chart margins, attachment points).
  virtual void UpdateGeometry() = 0;
};

// A chart title or footer seen as an editor target.
class TChartTextTarget : public IRichTextTarget {
 public:
  explicit TChartTextTarget(TSimpleChartText* text) : Text(text) {}
  int ScreenLeft() const override { return Text->Left(); }
  int ScreenTop() const override { return Text->Top(); }
  int LayoutWidth() const override { return std::max(Text->Width(), 1); }
  bool GrowsDown() const override { return Text->UpToDown; }
  int ScreenBottom() const override { return Text->Bottom(); }
  TMemoryStream& RichTextData() override { return Text->TextData; }
  void SetPlainText(const std::u16string& text) override { Text->Text = text; }
  void SetPicture(std::unique_ptr<TChartPicture> picture) override { Text->MetaFile = std::move(picture); }
  void UpdateGeometry() override { Text->Update(); }

  TSimpleChartText* Text;
};

// The RTF bytes of a stored text (from the stream's start).
std::string RichTextBytes(const TMemoryStream& data);
// Replaces the stream's content by the bytes, position 0.
void SetRichTextBytes(TMemoryStream& data, const std::string& bytes);

// Puts the caret at the start of the visual line `line` plus `offset` characters and scrolls it
// into view.
void SetSelStartAtLine(QTextEdit* edit, int line, int offset);

// Shared machinery of the three editors.  The window that owns an editor frees it; the editor
// widget lives on the chart as a child.
class TRichEditControl : public QObject {
  Q_OBJECT
 public:
  TRichEditControl(QWidget* chart, TFontParamsCallBack callBack);
  ~TRichEditControl() override;

  // Whether the editor is open.
  bool Visible() const;
  // The visible editor (for window code and tests).
  QTextEdit* Editor() const { return FRichEdit; }
  QWidget* KeepingControl() const { return FKeepingControl; }

  // Reads the attributes at the caret into FFontParams and returns them.
  TFontParams GetFontParams();
  // Format commands: only while the editor is open.  Each stores the value, applies it to the
  // selection (the alignment to its paragraphs), keeps the selection and reports.
  void SetCharFormat(TCharacterFormat value);
  void SetFontAlignment(TAlignment value);
  void SetFontColor(TColor value);
  void SetFontName(const std::string& value);
  void SetFontSize(int points);
  void SetFontStyle(uint8_t style);

  // Esc in the editor calls this handler (the owning window closes the editor and repaints);
  // without one, Esc closes the editor itself.
  void SetEscapeHandler(std::function<void()> handler) { FEscapeHandler = std::move(handler); }

  // Closes the editor, committing its content into the edited object.
  virtual void HideEdit() = 0;
  // Follows the edited object after a repaint, scroll or move.
  virtual void UpdatePosition() = 0;

  const TFontParams& FontParams() const { return FFontParams; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

  virtual IRichTextTarget* Target() const = 0;
  // The editor's client size for a measured content size.
  virtual QSize ClientSizeFor(QSize content) const = 0;

  // Loads the object's RTF into the visible editor (without touching the bytes).
  void LoadIntoEditor(IRichTextTarget& target);
  // Renders the visible editor into the object's picture and stores RTF (when edited) and text.
  void CommitInto(IRichTextTarget& target);
  void ReportFontParams();
  // The size adjustment of the visible editor.
  void AdjustEditorSize();
  void ApplyCharFormat(const QTextCharFormat& format);
  bool Edited() const;

  QWidget* FKeepingControl;
  TFontParamsCallBack FCallBack;
  TFontParams FFontParams;
  QPointer<QTextEdit> FRichEdit;  // a child of the chart; deleted with us
  QTextDocument FTmpDocument;      // renders texts that are not being edited
  std::function<void()> FEscapeHandler;
  bool FEdited = false;    // a format command changed the text
  bool FLoading = false;   // no size adjustment while the editor loads a text
  bool FAdjusting = false;

 private:
  void OnTextChanged();
  bool HandleShortcut(int key, Qt::KeyboardModifiers modifiers);
};

// Editor of the rich-text marks of the MO diagram.
class TMoMarkEditControl : public TRichEditControl {
  Q_OBJECT
 public:
  TMoMarkEditControl(QWidget* chart, TFontParamsCallBack callBack);

  // Opens the editor on the mark: loads its RTF, covers it, selects all and reports.
  void ShowForEdit(IRichTextTarget* mark);
  void HideEdit() override;
  void UpdatePosition() override;
  IRichTextTarget* EditingMoMark() const { return FEditingMoMark; }

  // Makes a mark from a plain text in the font: RTF, plain text and picture.
  void PrintRTFToMoMarkMetaFile(IRichTextTarget& mark, const std::u16string& text, const TFont& font);
  // Re-renders a mark from its stored RTF (the RTF is left as it is).
  void PrintRTFToMoMarkMetaFile(IRichTextTarget& mark);

  // An empty mark editor is this wide.
  static constexpr int kEmptyWidth = 15;

 protected:
  IRichTextTarget* Target() const override { return FEditingMoMark; }
  QSize ClientSizeFor(QSize content) const override;

 private:
  IRichTextTarget* FEditingMoMark = nullptr;
};

// The same for the marks of the spectrum chart (its window installs its own Esc handler).
class TSpectrMarkEditControl : public TMoMarkEditControl {
  Q_OBJECT
 public:
  using TMoMarkEditControl::TMoMarkEditControl;
  IRichTextTarget* EditingSpectrMark() const { return EditingMoMark(); }
};

// Editor of a chart's title or footer.
class TTextEditControl : public TRichEditControl {
  Q_OBJECT
 public:
  TTextEditControl(QWidget* chart, TFontParamsCallBack callBack);

  // Closes any edit in progress, then opens the editor on the text across its width (the caret at
  // the start, nothing selected).
  void ShowForEdit(TSimpleChartText* text);
  void HideEdit() override;
  void UpdatePosition() override;
  TSimpleChartText* EditingChartText() const { return FTarget ? FTarget->Text : nullptr; }

  // Re-renders a chart text from its stored RTF across the text's own width; only the height
  // follows the content.
  void PrintRTFToMoMarkMetaFile(TSimpleChartText& text);

 protected:
  IRichTextTarget* Target() const override { return FTarget.get(); }
  QSize ClientSizeFor(QSize content) const override;

 private:
  std::unique_ptr<TChartTextTarget> FTarget;
};

}  // namespace zt
