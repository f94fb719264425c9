// The main window's three style toolbars: "Format" (font, size, style, alignment, super- and
// subscript and colour of the text in the in-place rich-text editors), "Connector style" (line
// width, arrow heads, dash style and colour of connectors) and "Electron style" (how electrons are
// drawn and the colours of alpha and beta electrons).
//
// The toolbars show the state of what is being edited (editors and document windows push it in
// through the main window's hooks) and write the user's choice back: text formats go to the
// editors, connector formats to the selected connectors as one undo step, electron settings to the
// active document's options.
//
// Guard flags: a state pushed by an editor while the user is typing or choosing a size (or a
// name) must not overwrite the box being edited, and loading the toolbar from a connector must not
// write the format back.  They are plain flags, not signal blockers, because they are behaviour.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QToolButton>

#include <array>
#include <functional>
#include <memory>

#include "app/richtext/richeditors.h"
#include "app/docwindow/modiagrampainter.h"

class QAction;
class QComboBox;
class QListWidget;
class QPainter;
class QTimer;
class QToolBar;

namespace zt {

class ColorButton;
class TDocument;
class TMoConnector;
class TWholeAllGraphicTools;
class TfrMain;

// One in-place editor as the Format toolbar drives it.
class ITextFormatEditor {
 public:
  virtual ~ITextFormatEditor() = default;
  virtual bool Visible() const = 0;
  virtual void SetFontName(const std::string& name) = 0;
  virtual void SetFontSize(int points) = 0;
  virtual void SetFontStyle(uint8_t style) = 0;
  virtual void SetFontAlignment(TAlignment alignment) = 0;
  virtual void SetCharFormat(TCharacterFormat format) = 0;
  virtual void SetFontColor(TColor color) = 0;
  // The control the user types into (nullptr: none).
  virtual QWidget* EditorWidget() const { return nullptr; }
};

// A rich-text editor of the charts seen as a format target (nullptr: an editor that is never open).
class TRichEditFormatEditor : public ITextFormatEditor {
 public:
  explicit TRichEditFormatEditor(TRichEditControl* control = nullptr) : Control(control) {}
  bool Visible() const override { return Control && Control->Visible(); }
  void SetFontName(const std::string& name) override;
  void SetFontSize(int points) override;
  void SetFontStyle(uint8_t style) override;
  void SetFontAlignment(TAlignment alignment) override;
  void SetCharFormat(TCharacterFormat format) override;
  void SetFontColor(TColor color) override;
  QWidget* EditorWidget() const override { return Control ? Control->Editor() : nullptr; }

  TRichEditControl* Control;
};

// What the toolbars need of the main window.
class IStyleToolbarsHost {
 public:
  virtual ~IStyleToolbarsHost() = default;
  // The document of the active document window (nullptr: none).
  virtual TDocument* ActiveDocument() const = 0;
  virtual TSetOfAct Act() const = 0;
  // The four editors the Format toolbar serves, in this order: the active window's mark editor and
  // title/foot editor, the spectrum window's title/foot editor and mark editor.  nullptr: none.
  virtual std::array<ITextFormatEditor*, 4> TextEditors() = 0;
};

// What a drawn drop-down shows.
enum class TPickerKind { LineWidth, ArrowStart, LineStyle, ArrowEnd, ElectronStyle };

// The size of one drawn entry of a picker's list (and of its button picture).
QSize PickerEntrySize(TPickerKind kind);
// Draws entry `index` of the picker into the rectangle: black when enabled, grey $00808080 when
// not; anti-aliased.  `asButton`: the picture of the button (the line-style button draws a slightly
// heavier line from 15 pixels in).
void PaintPickerEntry(QPainter& painter, TPickerKind kind, int index, const QRect& rect, bool enabled,
                      bool asButton = false);
// The entry on a background (Qt::transparent for icons).
QImage PickerEntryImage(TPickerKind kind, int index, bool enabled, bool asButton = false,
                        QColor background = Qt::transparent);
// The picture of a colour button: a 4-pixel bar in the colour along the bottom of a 16 x 16 image
// over the button's glyph ("A" for text, a slanted line for connectors); clNone: an empty framed bar.
QPixmap ColorBarPicture(TColor color, bool forText);
// The picture of an electron colour button: "α" (alpha) or "β" in bold 12-point type at (4, 0) in
// the colour; clNone: an empty framed bar.
QPixmap ElectronColorPicture(TColor color, bool alpha);

// A split button whose main part repeats the last choice and whose arrow drops down a list of
// drawn entries (selecting nothing is allowed: index -1 draws an empty button).
class TDrawnPicker : public QToolButton {
 public:
  TDrawnPicker(TPickerKind kind, int count, int listWidth, int visibleItems, QWidget* parent = nullptr);
  TPickerKind Kind() const { return kind_; }
  int Count() const { return count_; }
  // The current choice (-1: none).  Setting it from code runs nothing.
  int Index() const { return index_; }
  void SetIndex(int index);
  // A choice of the user from the list: the index is taken and OnChosen runs.
  void Choose(int index);
  QListWidget* List() const { return list_; }
  // Runs on every choice from the list and on every click of the button's main part.
  std::function<void()> OnChosen;

 private:
  void UpdatePicture();
  TPickerKind kind_;
  int count_;
  int index_ = 0;
  QListWidget* list_ = nullptr;
};

class TStyleToolbars : public QObject {
  Q_OBJECT

 public:
  // Fills the three (empty) toolbars.  The host is not owned and must outlive the toolbars.
  TStyleToolbars(IStyleToolbarsHost& host, QToolBar* format, QToolBar* connector, QToolBar* electron,
                 QObject* parent = nullptr);
  ~TStyleToolbars() override;

  // ---- state ----
  TFontParams FFontParams;  // the last state an editor pushed
  bool SettingSize = false;
  bool SettingName = false;
  bool SettingColor = false;  // never set: a pushed colour always reaches the palette
  bool WasChanged = false;
  bool ConWasChanged = false;
  bool ApplyingFormat = false;  // a Format command is reaching the editors
  bool SettingConnectorFormat = false;
  bool SettingElectronColor = false;

  // ---- what the editors and windows call ----
  void SetTextParamsFromMoMarkEditControl(const TFontParams& params);
  void SetConnectorFormat(TMoConnector& connector);
  void SetConnectorFormatToConnector(TMoConnector& connector);
  void UpdateConnectorsBar();
  void UpdateElectrons();
  // Enables the controls of the three toolbars (the program runs it every 100 ms and after a
  // window is activated; tests call it).
  void UpdateEnabling();

  // ---- commands (what the controls run; also for tests) ----
  // Applies the font-name box's text (a list click: the box first takes the entry).
  void FontNameAccepted();
  // Applies the size box's text to the visible editors; an error reaches the application's error
  // box and no editor changes.
  void FontSizeAccepted();
  // Starts typing in the size box (what a key in it does).
  void FontSizeTyping();
  void FontStyleClicked();
  void AlignmentClicked();
  void SuperScriptClicked();
  void SubScriptClicked();
  void FontColorClicked();
  // Applies the connector toolbar to the selected connectors (one undo step).
  void ApplyConnectorFormat();
  // Also what a "Default" entry of the electron colours runs: the style only, no colour.
  void ElectronStyleChosen();
  // The alpha (or beta) electron colour button's colour into the document.
  void ElectronColorApplied(bool alpha);

  // ---- controls ----
  QComboBox* FontNameBox() const { return fontName_; }
  QComboBox* FontSizeBox() const { return fontSize_; }
  QAction* BoldAction() const { return bold_; }
  QAction* ItalicAction() const { return italic_; }
  QAction* UnderlineAction() const { return underline_; }
  QAction* StrikeOutAction() const { return strikeOut_; }
  QAction* AlignLeftAction() const { return alignLeft_; }
  QAction* AlignCenterAction() const { return alignCenter_; }
  QAction* AlignRightAction() const { return alignRight_; }
  QAction* SuperScriptAction() const { return superScript_; }
  QAction* SubScriptAction() const { return subScript_; }
  ColorButton* FontColorButton() const { return fontColor_; }
  TDrawnPicker* LineWidthPicker() const { return lineWidth_; }
  TDrawnPicker* ArrowStartPicker() const { return arrowStart_; }
  TDrawnPicker* LineStylePicker() const { return lineStyle_; }
  TDrawnPicker* ArrowEndPicker() const { return arrowEnd_; }
  ColorButton* LineColorButton() const { return lineColor_; }
  TDrawnPicker* ElectronStylePicker() const { return electronStyle_; }
  ColorButton* AlphaColorButton() const { return alphaColor_; }
  ColorButton* BetaColorButton() const { return betaColor_; }
  QTimer* EnablingTimer() const { return timer_; }

 private:
  void BuildFormat(QToolBar* bar);
  void BuildConnector(QToolBar* bar);
  void BuildElectron(QToolBar* bar);
  void FontPaletteChanged();
  void ConnectorPaletteChanged();
  void ElectronPaletteChanged(bool alpha);
  // Runs the text command on every editor (visibleOnly: only on the open ones), then hands the
  // keyboard back to the open editor the user wrote in last.
  void ForEditors(bool visibleOnly, const std::function<void(ITextFormatEditor&)>& f);
  void ReturnFocusToEditor();
  // The toolbar's format into a connector; a list that selects nothing leaves its field alone.
  void WriteFormat(TMoConnector& connector) const;
  // The selection the connector toolbar acts on (nullptr without an active document).
  TWholeAllGraphicTools* ConnectorTools(TDocument*& document) const;
  // The active document when electron commands may run (nullptr otherwise).
  TDocument* ElectronDocument() const;
  void RepaintDiagram(TDocument& document);

  IStyleToolbarsHost& host_;
  QComboBox* fontName_ = nullptr;
  QComboBox* fontSize_ = nullptr;
  QAction *bold_ = nullptr, *italic_ = nullptr, *underline_ = nullptr, *strikeOut_ = nullptr;
  QAction *alignLeft_ = nullptr, *alignCenter_ = nullptr, *alignRight_ = nullptr;
  QAction *superScript_ = nullptr, *subScript_ = nullptr;
  ColorButton* fontColor_ = nullptr;
  TDrawnPicker *lineWidth_ = nullptr, *arrowStart_ = nullptr, *lineStyle_ = nullptr, *arrowEnd_ = nullptr;
  ColorButton* lineColor_ = nullptr;
  TDrawnPicker* electronStyle_ = nullptr;
  ColorButton *alphaColor_ = nullptr, *betaColor_ = nullptr;
  QPointer<QWidget> lastEditor_;  // the editor that had the keyboard last
  std::vector<QWidget*> formatWidgets_;
  std::vector<QAction*> formatActions_;
  QTimer* timer_ = nullptr;
};

// Builds the toolbars of the main window into its three style toolbars, with the main window as
// their host (the editors of its active document window and of the spectrum window).  The result
// is a child of the main window.
TStyleToolbars* InstallStyleToolbars(TfrMain& main, QToolBar* format, QToolBar* connector, QToolBar* electron);

}  // namespace zt
