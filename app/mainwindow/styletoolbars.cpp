/*
 * Builds and runs three toolbars of the main window: text format (font name, size, style,
 * alignment, super/subscript, colour), connector style (width, arrowheads, dash, colour) and
 * electron style (a style and two colours). TStyleToolbars builds the bars it is given and polls
 * every 100 ms to enable them. It turns the user's picks into calls on the host's text editors,
 * into undoable edits of the selected connectors, or into direct writes to the document's electron
 * options. The reverse path (SetTextParamsFromMoMarkEditControl, SetConnectorFormat,
 * UpdateElectrons) shows an editor's or object's state on the bars, and the Setting* and
 * ApplyingFormat flags keep that display from being applied back. TDrawnPicker and
 * PaintPickerEntry draw picker entries through the chart canvas, and InstallStyleToolbars wires
 * the main window in as the host.
 */
#include "app/mainwindow/styletoolbars.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

#include <cmath>

#include "app/bridge/qtmap.h"
#include "app/chart/chartcanvas.h"
#include "app/mainwindow/actionregistry.h"
#include "app/mainwindow/mainwindow.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "app/toolwnd/colorbutton.h"
#include "core/errors.h"
#include "core/textutil.h"
#include "document/connectors.h"
#include "document/document.h"
#include "present/colors.h"
#include "present/documentoptions.h"
#include "present/linetype.h"
#include "present/options.h"

namespace zt {

namespace {

// Ink of a picker picture drawn for the disabled state; enabled pictures are drawn with colour 0.
constexpr TColor kDisabledGrey = 0x00808080;
// The largest font size the editors are given; larger ones (and sizes below 1) are refused.
constexpr int kMaxFontSize = 1638;

// Turns a standard string into a QString; used for the font name an editor reports.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// ---- the font-name list: each family in its own face -------------------------------------------

class TFontItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Each row of the font list is drawn in the family it names, at 12 points, so the list previews
  // every face.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    QFont f(index.data(Qt::DisplayRole).toString());
    f.setPointSize(12);
    option->font = f;
  }
  // A row is one and a half times that family's 12-point line height, rounded to the nearest
  // integer: a face 18 pixels high gives a 27-pixel row. The width stays as the base delegate
  // computes it.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    QFont f(index.data(Qt::DisplayRole).toString());
    f.setPointSize(12);
    const int normal = QFontMetrics(f).height();
    s.setHeight(static_cast<int>(std::nearbyint(normal * 1.5)));
    return s;
  }
};

// An editable combo box that reports its popup and takes Enter itself (Qt's own handling of Enter
// in an editable combo may replace the typed text by a list entry).
class TToolCombo : public QComboBox {
 public:
  // NoInsert keeps typed text out of the list, and without a completer the typed text is not
  // replaced while typing. Key presses on the line edit pass through this object's eventFilter
  // first.
  explicit TToolCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    // A name set by the program shows from its start ("Times New Roman", not "mes New Roman"):
    // the line scrolls to its caret, which a programmatic change leaves at the end.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
      // Only a change made while the line edit lacks focus is scrolled back to its start, so the
      // user's own typing keeps its caret where it is.
      if (!lineEdit()->hasFocus()) lineEdit()->setCursorPosition(0);
    });
  }
  // Called with true before the list opens and with false after it closes; the size box uses it to
  // hold SettingSize while the user browses the list.
  std::function<void(bool)> OnPopup;
  // Called in place of the combo's own Enter handling; the key press is then swallowed.
  std::function<void()> OnEnter;
  // Reports before the base opens the list, so the flag is already set when the list starts
  // sending its selection.
  void showPopup() override {
    if (OnPopup) OnPopup(true);
    QComboBox::showPopup();
  }
  // Reports only after the list has closed.
  void hidePopup() override {
    QComboBox::hidePopup();
    if (OnPopup) OnPopup(false);
  }

 protected:
  // Return and Enter on the line edit are consumed, because the filter returns true even when
  // OnEnter is unset. Every other event goes on to the base filter.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (OnEnter) OnEnter();
        return true;
      }
    }
    return QComboBox::eventFilter(watched, event);
  }
};

// Draws a 16 by 16 glyph in Times New Roman. With shift 0 the text fills the square at 13 pixels.
// Otherwise the letter takes the left 10 columns at 10 pixels and a 7-pixel "2" is drawn beside
// it: at the top for a negative shift (superscript), from y 8 for a positive one (subscript).
QPixmap TextGlyph(const QString& text, bool bold, bool italic, bool underline, bool strike, int shift = 0) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont f(QStringLiteral("Times New Roman"));
  f.setPixelSize(shift ? 10 : 13);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  f.setStrikeOut(strike);
  p.setFont(f);
  p.setPen(Qt::black);
  if (shift == 0) {
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
  } else {
    p.drawText(QRect(0, 2, 10, 14), Qt::AlignCenter, text);
    f.setPixelSize(7);
    p.setFont(f);
    p.drawText(QRect(9, shift < 0 ? 0 : 8, 7, 8), Qt::AlignCenter, QStringLiteral("2"));
  }
  return pm;
}

// Five strokes alternately 12 and 8 pixels long, at y 3, 5, 8, 10 and 13 (row / 2 adds a gap after
// the second and fourth). The start x is 2 for left, len / 2 left of 8 for centre, or chosen so
// the stroke ends at column 13 for right.
QPixmap AlignGlyph(int kind) {  // 0 left, 1 centre, 2 right
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::black);
  for (int row = 0; row < 5; ++row) {
    const int len = row % 2 ? 8 : 12;
    const int x = kind == 0 ? 2 : kind == 1 ? 8 - len / 2 : 14 - len;
    p.drawLine(x, 3 + row * 2 + row / 2, x + len - 1, 3 + row * 2 + row / 2);
  }
  return pm;
}

// Adds a checkable action whose tooltip repeats its caption.
QAction* CheckAction(QToolBar* bar, const QString& caption, const QPixmap& icon) {
  QAction* a = bar->addAction(QIcon(icon), caption);
  a->setCheckable(true);
  a->setToolTip(caption);
  return a;
}

// A colour drop-down of a toolbar: a split button whose main part applies, "Default" (black)
// checkable.
ColorButton* MakeColorButton(QToolBar* bar, const QString& hint) {
  // The arrow part opens the palette and the main part emits clicked. Colour 0 is the checked
  // "Default" entry at start. Every button gets the same object name, so callers that need
  // distinct names set their own afterwards.
  auto* b = new ColorButton(bar);
  b->setObjectName(QStringLiteral("Color Button"));
  b->setPopupMode(QToolButton::MenuButtonPopup);
  b->setDefaultColor(0, QStringLiteral("Default"));
  b->defaultAction()->setToolTip(QStringLiteral("Default Color"));
  b->defaultAction()->setCheckable(true);
  b->defaultAction()->setChecked(true);
  b->setToolTip(hint);
  bar->addWidget(b);
  return b;
}

// The icon size follows the picture, so the 16-pixel and 20-pixel pictures both show unscaled.
void SetColorPicture(ColorButton* b, const QPixmap& pm) {
  b->setIconSize(pm.size());
  b->setIcon(QIcon(pm));
}

// True only for 0 to count-1: with count 5, both -1 and 5 give false.
bool InList(int32_t value, int count) { return value >= 0 && value < count; }

}  // namespace

// ---- editors as format targets ------------------------------------------------------------------

void TRichEditFormatEditor::SetFontName(const std::string& name) {
  // Each setter forwards to the bound control and does nothing while none is bound; the
  // main-window host rebinds Control every time it lists its editors.
  if (Control) Control->SetFontName(name);
}
void TRichEditFormatEditor::SetFontSize(int points) {
  if (Control) Control->SetFontSize(points);
}
void TRichEditFormatEditor::SetFontStyle(uint8_t style) {
  if (Control) Control->SetFontStyle(style);
}
void TRichEditFormatEditor::SetFontAlignment(TAlignment alignment) {
  if (Control) Control->SetFontAlignment(alignment);
}
void TRichEditFormatEditor::SetCharFormat(TCharacterFormat format) {
  if (Control) Control->SetCharFormat(format);
}
void TRichEditFormatEditor::SetFontColor(TColor color) {
  if (Control) Control->SetFontColor(color);
}

// ---- drawn entries ----------------------------------------------------------------------------

QSize PickerEntrySize(TPickerKind kind) {
  // One entry's size per kind. It serves both as the button's icon size and as each list row's
  // icon size.
  switch (kind) {
    case TPickerKind::LineWidth:
      return QSize(30, 20);
    case TPickerKind::ArrowStart:
    case TPickerKind::ArrowEnd:
      return QSize(30, 16);
    case TPickerKind::LineStyle:
      return QSize(50, 12);
    case TPickerKind::ElectronStyle:
      return QSize(27, 27);
  }
  // Reached only for a value outside the listed kinds.
  return QSize(30, 16);
}

// Draws entry index of kind into rect through a chart canvas. The painter is translated so the
// entry's origin is rect's top-left, and clipped to rect. A negative index draws nothing, so the
// rectangle keeps whatever it already held.
void PaintPickerEntry(QPainter& painter, TPickerKind kind, int index, const QRect& rect, bool enabled, bool asButton) {
  if (index < 0) return;  // nothing chosen: an empty picture
  static TChartGeometry geometry;  // the canvas needs one; nothing here uses its axes
  // The transform and clip are restored at the end, so a caller can keep painting with the same
  // painter.
  painter.save();
  painter.translate(rect.topLeft());
  painter.setClipRect(QRect(QPoint(0, 0), rect.size()));
  // Enabled entries are drawn in colour 0, disabled ones in grey; the picker builds one picture of
  // each.
  const TColor ink = enabled ? 0 : kDisabledGrey;
  const int w = rect.width(), h = rect.height();
  // h / 2 is integer division before the conversion: a 20-pixel entry gives 10, a 27-pixel one
  // gives 13.
  const double midY = h / 2;
  {
    // The canvas lives only in this block, so it is destroyed before the painter state is
    // restored.
    TChartCanvas canvas(painter, geometry, false);
    canvas.SetAntialias(true);
    switch (kind) {
      case TPickerKind::LineWidth:
        // Entry i is drawn with a pen i + 1 wide, so the sixteen width entries show widths 1 to
        // 16.
        canvas.SetPen(ink, index + 1);
        // integer positions are pixel centres: from -0.5 the first pixel is covered whole
        canvas.DrawLine(QPointF(-0.5, midY), QPointF(w, midY));
        break;
      case TPickerKind::ArrowStart:
        canvas.SetPen(ink, 1);
        // The arrow for entry index is drawn at the line's start, 4 pixels in from the left edge;
        // the end has an empty cap.
        canvas.DrawLine(QPointF(4, midY), QPointF(w, midY), TArrow::GetArrow(index), TArrowCap{});
        break;
      case TPickerKind::ArrowEnd:
        canvas.SetPen(ink, 1);
        // The mirror of the start arrow: the arrow sits at the end, 4 pixels short of the right
        // edge, and the line starts flush at the left.
        canvas.DrawLine(QPointF(-0.5, midY), QPointF(w - 4, midY), TArrowCap{}, TArrow::GetArrow(index));
        break;
      case TPickerKind::LineStyle:
        // index selects the dash pattern. The button picture starts its line at 14.5 and uses a
        // thicker pen than the list rows.
        canvas.SetPen(ink, asButton ? 1.501 : 1.0001, index);
        canvas.DrawLine(QPointF(asButton ? 14.5 : -0.5, midY), QPointF(w, midY));
        break;
      case TPickerKind::ElectronStyle: {
        // Integer halves again: a 27 by 27 entry gives a centre of 13, 13.
        const double cx = w / 2, cy = h / 2;
        // Entry 0 draws two arrows 6 pixels apart, the left pointing up and the right pointing
        // down. Any other index draws two filled 6-pixel dots on either side of the centre.
        if (index == 0) {
          const TArrowCap cap{true, 4, 3, true};
          canvas.SetPen(ink, 1.2);
          canvas.DrawLine(QPointF(cx - 3, cy + 12), QPointF(cx - 3, cy - 9), TArrowCap{}, cap, 1);
          canvas.DrawLine(QPointF(cx + 3, cy - 12), QPointF(cx + 3, cy + 9), TArrowCap{}, cap, 1);
        } else {
          canvas.SetNoPen();
          canvas.SetBrush(ink);
          canvas.DrawEllipse(cx - 9, cy - 3, 6, 6);
          canvas.DrawEllipse(cx + 3, cy - 3, 6, 6);
        }
        break;
      }
    }
  }
  painter.restore();
}

// Fills an image of the kind's entry size with background and paints the entry over it. A negative
// index therefore yields a plain image of the background colour.
QImage PickerEntryImage(TPickerKind kind, int index, bool enabled, bool asButton, QColor background) {
  const QSize size = PickerEntrySize(kind);
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(background);
  QPainter p(&img);
  PaintPickerEntry(p, kind, index, QRect(QPoint(0, 0), size), enabled, asButton);
  return img;
}

// A 16-pixel icon: a bold "A" (text colour) or a slanted stroke (line colour) above a 4-pixel
// colour bar in rows 12 to 15. clNone shows a grey outline where the bar would be.
QPixmap ColorBarPicture(TColor color, bool forText) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (forText) {
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, QStringLiteral("A"));
  } else {
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(3, 10), QPointF(13, 1));
  }
  // Antialiasing is turned off so the bar and its outline fall on whole pixels.
  p.setRenderHint(QPainter::Antialiasing, false);
  if (color == clNone) {
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 12, 15, 3);
  } else {
    p.fillRect(QRect(0, 12, 16, 4), ToQColor(color));
  }
  return pm;
}

// A 20-pixel icon showing one Greek letter for alpha and another for beta, in the chosen colour.
// clNone draws only a grey bar outline and no letter.
QPixmap ElectronColorPicture(TColor color, bool alpha) {
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  if (color == clNone) {
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 15, 19, 3);
    return pm;
  }
  QFont f(QStringLiteral("Times New Roman"));
  f.setPointSize(12);
  f.setBold(true);
  p.setFont(f);
  p.setPen(ToQColor(color));
  p.setRenderHint(QPainter::TextAntialiasing);
  const QString glyph = alpha ? QString(QChar(0x03B1)) : QString(QChar(0x03B2));
  // The baseline is placed at the font's ascent, so the letter's top meets the picture's top.
  p.drawText(QPointF(4, QFontMetricsF(f).ascent()), glyph);
  return pm;
}

// ---- drawn pickers ------------------------------------------------------------------------------

TDrawnPicker::TDrawnPicker(TPickerKind kind, int count, int listWidth, int visibleItems, QWidget* parent)
    : QToolButton(parent), kind_(kind), count_(count) {
  // The arrow part opens a menu that holds a list of every entry. The main part emits clicked,
  // which re-applies the current entry through OnChosen.
  setPopupMode(QToolButton::MenuButtonPopup);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  const QSize entry = PickerEntrySize(kind);
  setIconSize(entry);
  auto* menu = new QMenu(this);
  list_ = new QListWidget(menu);
  list_->setIconSize(entry);
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows hold only icons, each 8 pixels wider and 4 taller than the entry.
  for (int i = 0; i < count; ++i) {
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(PickerEntryImage(kind, i, true))), QString(), list_);
    item->setSizeHint(QSize(entry.width() + 8, entry.height() + 4));
  }
  // At most visibleItems rows are shown, and the scroll bar's width is added only when some
  // entries are hidden. Line width, for example, has 16 entries and 5 visible rows: the list is 5
  // * (20 + 4) = 120 plus two frames high, and 30 + 8 plus two frames plus a scroll bar wide.
  const int rows = std::min(visibleItems, count);
  list_->setFixedWidth(std::max(listWidth, entry.width()) + 8 + list_->frameWidth() * 2 +
                       (rows < count ? list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0));
  list_->setFixedHeight(rows * (entry.height() + 4) + list_->frameWidth() * 2);
  auto* action = new QWidgetAction(menu);
  action->setDefaultWidget(list_);
  menu->addAction(action);
  setMenu(menu);
  // A click closes the menu first, then selects the clicked row and reports it.
  connect(list_, &QListWidget::itemClicked, this, [this, menu](QListWidgetItem* item) {
    menu->hide();
    Choose(list_->row(item));
  });
  // Clicking the main part reports the current entry again without changing it.
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnChosen) OnChosen();
  });
  UpdatePicture();
}

// Any index outside 0..count-1 becomes -1, which clears the list's current row and blanks the
// picture. SetIndex never calls OnChosen, so loading a state into the picker applies nothing.
void TDrawnPicker::SetIndex(int index) {
  index_ = index >= 0 && index < count_ ? index : -1;
  list_->setCurrentRow(index_);
  UpdatePicture();
}

// The user path: sets the index, then reports it.
void TDrawnPicker::Choose(int index) {
  SetIndex(index);
  if (OnChosen) OnChosen();
}

// Separate normal and disabled pixmaps are built, so a disabled button shows grey ink instead of
// Qt's derived disabled look.
void TDrawnPicker::UpdatePicture() {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(PickerEntryImage(kind_, index_, true, true)), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(PickerEntryImage(kind_, index_, false, true)), QIcon::Disabled);
  setIcon(icon);
}

// ---- the toolbars -------------------------------------------------------------------------------

TStyleToolbars::TStyleToolbars(IStyleToolbarsHost& host, QToolBar* format, QToolBar* connector, QToolBar* electron,
                               QObject* parent)
    : QObject(parent), host_(host) {
  // Any bar may be null, and the members it would create then stay null. UpdateEnabling and the
  // update methods test fontName_, lineWidth_ or electronStyle_ before touching a bar's controls.
  if (format) BuildFormat(format);
  if (connector) BuildConnector(connector);
  if (electron) BuildElectron(electron);
  // The Format commands give the keyboard back to the editor the user was writing in.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Remembers the last host-editor widget to gain focus, so that ReturnFocusToEditor can go back
    // to it.
    if (!now) return;
    for (ITextFormatEditor* e : host_.TextEditors())
      if (e && e->EditorWidget() == now) lastEditor_ = now;
  });
  // Enabling is polled every 100 ms and also run once now, so the bars start in the right state.
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] { UpdateEnabling(); });
  timer_->start();
  UpdateEnabling();
}

// Every widget and the timer are owned through Qt parents, so nothing is deleted by hand here.
TStyleToolbars::~TStyleToolbars() = default;

void TStyleToolbars::BuildFormat(QToolBar* bar) {
  auto* name = new TToolCombo(bar);
  fontName_ = name;
  name->setObjectName(QStringLiteral("Fonts"));
  name->setToolTip(QStringLiteral("Font"));
  // Room for the default face's whole name beside the drop-down arrow.
  name->setFixedWidth(std::max(128, name->fontMetrics().horizontalAdvance(QStringLiteral("Times New Roman")) + 40));
  name->setMaxVisibleItems(14);
  name->setItemDelegate(new TFontItemDelegate(name));
  // Lists every installed family. No item is current afterwards, so the edit text alone shows the
  // default name.
  name->addItems(QFontDatabase::families());
  name->view()->setMinimumWidth(128);
  name->view()->setMaximumWidth(256);
  name->setCurrentIndex(-1);
  name->setEditText(QStringLiteral("Times New Roman"));
  // Enter and a pick from the list both end in FontNameAccepted under RunGuarded. A pick first
  // copies the item into the edit text, because FontNameAccepted reads currentText.
  name->OnEnter = [this] { ActionRegistry::RunGuarded([this] { FontNameAccepted(); }); };
  connect(name, &QComboBox::activated, this, [this](int index) {
    fontName_->setEditText(fontName_->itemText(index));
    ActionRegistry::RunGuarded([this] { FontNameAccepted(); });
  });
  bar->addWidget(name);

  auto* size = new TToolCombo(bar);
  fontSize_ = size;
  size->setObjectName(QStringLiteral("Size"));
  size->setToolTip(QStringLiteral("Select Font Size"));
  size->setFixedWidth(55);
  size->setMaxVisibleItems(10);
  // Preset sizes; any other whole size can still be typed.
  for (const char* s : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
    size->addItem(QString::fromLatin1(s));
  size->setCurrentIndex(-1);
  size->setEditText(QStringLiteral("10"));
  // The combo may outlive us (it hides its popup while it is destroyed).
  size->OnPopup = [self = QPointer<TStyleToolbars>(this)](bool shown) {
    // SettingSize holds while the list is open, so an editor's report does not replace the size
    // the user is looking for.
    if (self) self->SettingSize = shown;
  };
  size->OnEnter = [this] { ActionRegistry::RunGuarded([this] { FontSizeAccepted(); }); };
  // Typing marks the size as busy, so an editor's report does not overwrite half-typed text.
  connect(size->lineEdit(), &QLineEdit::textEdited, this, [this] { FontSizeTyping(); });
  connect(size->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    // Leaving the field clears the mark unless the list is open; the list clears it itself when it
    // closes.
    if (!fontSize_->view()->isVisible()) SettingSize = false;
  });
  connect(size, &QComboBox::activated, this, [this](int index) {
    fontSize_->setEditText(fontSize_->itemText(index));
    ActionRegistry::RunGuarded([this] { FontSizeAccepted(); });
  });
  bar->addWidget(size);
  // These widgets are enabled and disabled together by UpdateEnabling; the colour button joins
  // them below.
  formatWidgets_ = {name, size};

  bold_ = CheckAction(bar, QStringLiteral("Bold"), TextGlyph(QStringLiteral("B"), true, false, false, false));
  italic_ = CheckAction(bar, QStringLiteral("Italic"), TextGlyph(QStringLiteral("I"), false, true, false, false));
  underline_ = CheckAction(bar, QStringLiteral("Underline"), TextGlyph(QStringLiteral("U"), false, false, true, false));
  strikeOut_ = CheckAction(bar, QStringLiteral("Strike Out"), TextGlyph(QStringLiteral("S"), false, false, false, true));
  // Every style button sends the full four-bit style built from all four buttons, not only its own
  // bit.
  for (QAction* a : {bold_, italic_, underline_, strikeOut_})
    connect(a, &QAction::triggered, this, [this] { ActionRegistry::RunGuarded([this] { FontStyleClicked(); }); });
  bar->addSeparator();
  alignLeft_ = CheckAction(bar, QStringLiteral("Align left"), AlignGlyph(0));
  alignCenter_ = CheckAction(bar, QStringLiteral("Alingn center"), AlignGlyph(1));
  alignRight_ = CheckAction(bar, QStringLiteral("Align right"), AlignGlyph(2));
  // The three alignment actions behave as one exclusive group, kept by hand on each trigger.
  for (QAction* a : {alignLeft_, alignCenter_, alignRight_}) {
    connect(a, &QAction::triggered, this, [this, a] {
      // one group: the clicked button is the one checked
      for (QAction* other : {alignLeft_, alignCenter_, alignRight_}) other->setChecked(other == a);
      ActionRegistry::RunGuarded([this] { AlignmentClicked(); });
    });
  }
  // Left is checked until an editor reports its alignment.
  alignLeft_->setChecked(true);
  bar->addSeparator();
  // A negative shift raises the small "2" (superscript) and a positive one lowers it (subscript).
  superScript_ = CheckAction(bar, QStringLiteral("Super script"), TextGlyph(QStringLiteral("x"), false, false, false, false, -1));
  subScript_ = CheckAction(bar, QStringLiteral("Sub script"), TextGlyph(QStringLiteral("x"), false, false, false, false, 1));
  connect(superScript_, &QAction::triggered, this, [this] { ActionRegistry::RunGuarded([this] { SuperScriptClicked(); }); });
  connect(subScript_, &QAction::triggered, this, [this] { ActionRegistry::RunGuarded([this] { SubScriptClicked(); }); });
  bar->addSeparator();
  fontColor_ = MakeColorButton(bar, QStringLiteral("Font Color"));
  formatWidgets_.push_back(fontColor_);
  // A colour picked from the palette is marked to be applied, and FontPaletteChanged then applies
  // it. "Default" clears the mark, so it only redraws the picture.
  connect(fontColor_, &ColorButton::colorChanged, this, [this] {
    WasChanged = true;
    FontPaletteChanged();
  });
  connect(fontColor_->defaultAction(), &QAction::triggered, this, [this] {
    WasChanged = false;
    FontPaletteChanged();
  });
  // Clicking the main part applies the colour currently shown.
  connect(fontColor_, &QToolButton::clicked, this, [this] { ActionRegistry::RunGuarded([this] { FontColorClicked(); }); });
  // The actions UpdateEnabling switches along with formatWidgets_.
  formatActions_ = {bold_, italic_, underline_, strikeOut_, alignLeft_, alignCenter_, alignRight_, superScript_, subScript_};
  // Draws the colour button's first picture.
  FontPaletteChanged();
}

void TStyleToolbars::BuildConnector(QToolBar* bar) {
  auto picker = [&](TPickerKind kind, int count, int listWidth, int visible, const char* caption, const char* hint) {
    auto* p = new TDrawnPicker(kind, count, listWidth, visible, bar);
    p->setObjectName(QString::fromLatin1(caption));
    p->setText(QString::fromLatin1(caption));
    p->setToolTip(QString::fromLatin1(hint));
    // Every choice, or a click on a picker's main part, re-applies the whole connector format to
    // the selection.
    p->OnChosen = [this] { ActionRegistry::RunGuarded([this] { ApplyConnectorFormat(); }); };
    bar->addWidget(p);
    return p;
  };
  // Sixteen widths with five rows visible. The arrow and dash lists show all of their entries.
  lineWidth_ = picker(TPickerKind::LineWidth, 16, 30, 5, "Line width", "Line width");
  arrowStart_ = picker(TPickerKind::ArrowStart, TArrow::ArrowStyleCount(), 30, TArrow::ArrowStyleCount(),
                       "Arrow start style", "Start Arrowhead Selector");
  lineStyle_ = picker(TPickerKind::LineStyle, TDash::LineStyleCount(), 50, TDash::LineStyleCount(), "Line styles",
                      "Outline Style Selector");
  arrowEnd_ = picker(TPickerKind::ArrowEnd, TArrow::ArrowStyleCount(), 30, TArrow::ArrowStyleCount(),
                     "Arrow end style", "End Arrowhead Selector");
  lineColor_ = MakeColorButton(bar, QStringLiteral("Line Color"));
  // Same scheme as the font colour: a palette pick applies, and "Default" only redraws.
  connect(lineColor_, &ColorButton::colorChanged, this, [this] {
    ConWasChanged = true;
    ConnectorPaletteChanged();
  });
  connect(lineColor_->defaultAction(), &QAction::triggered, this, [this] {
    ConWasChanged = false;
    ConnectorPaletteChanged();
  });
  connect(lineColor_, &QToolButton::clicked, this, [this] {
    // After the main part applies the colour, the mark is cleared so a later redraw does not apply
    // it again.
    ActionRegistry::RunGuarded([this] { ApplyConnectorFormat(); });
    ConWasChanged = false;
  });
  ConnectorPaletteChanged();
}

void TStyleToolbars::BuildElectron(QToolBar* bar) {
  // Two entries: 0 draws opposed arrows, 1 draws dots.
  electronStyle_ = new TDrawnPicker(TPickerKind::ElectronStyle, 2, 27, 2, bar);
  electronStyle_->setObjectName(QStringLiteral("Electron style"));
  electronStyle_->setToolTip(QStringLiteral("Electron style"));
  electronStyle_->OnChosen = [this] { ActionRegistry::RunGuarded([this] { ElectronStyleChosen(); }); };
  bar->addWidget(electronStyle_);
  auto make = [&](bool alpha) {
    ColorButton* b = MakeColorButton(bar, alpha ? QStringLiteral("Alpha electron color") : QStringLiteral("Beta electron color"));
    b->setObjectName(alpha ? QStringLiteral("Alpha electron color") : QStringLiteral("Beta electron color"));
    // "Default" re-applies the style and leaves the colour alone.
    QObject::disconnect(b->defaultAction(), &QAction::triggered, b, nullptr);
    // "Default" here only redraws the picture and re-applies the chosen style; it writes no
    // colour.
    connect(b->defaultAction(), &QAction::triggered, this, [this, alpha] {
      ElectronPaletteChanged(alpha);
      ActionRegistry::RunGuarded([this] { ElectronStyleChosen(); });
    });
    // A palette pick redraws the picture and writes the colour into the options at once.
    connect(b, &ColorButton::colorChanged, this, [this, alpha] {
      ElectronPaletteChanged(alpha);
      ActionRegistry::RunGuarded([this, alpha] { ElectronColorApplied(alpha); });
    });
    connect(b, &QToolButton::clicked, this, [this, alpha] {
      ActionRegistry::RunGuarded([this, alpha] { ElectronColorApplied(alpha); });
    });
    return b;
  };
  alphaColor_ = make(true);
  betaColor_ = make(false);
  // First pictures for both colour buttons.
  ElectronPaletteChanged(true);
  ElectronPaletteChanged(false);
}

// ---- enabling -----------------------------------------------------------------------------------

void TStyleToolbars::UpdateEnabling() {
  TDocument* d = host_.ActiveDocument();
  // The format controls need a document and at least one visible host editor.
  if (fontName_) {
    bool anyVisible = false;
    if (d)
      for (ITextFormatEditor* e : host_.TextEditors())
        if (e && e->Visible()) anyVisible = true;
    const bool on = d && anyVisible;
    for (QWidget* w : formatWidgets_) w->setEnabled(on);
    for (QAction* a : formatActions_) a->setEnabled(on);
  }
  if (lineWidth_) {
    // The connector controls are on while the connector drawing tool is active, or while the
    // current tool set's selection holds a connector.
    bool on = host_.Act() == DRAW_CONNECTOR;
    TDocument* cd = nullptr;
    if (TWholeAllGraphicTools* tools = ConnectorTools(cd))
      on = on || tools->SelectedToolComponents.IsHaveObjClass<TMoConnector>();
    for (QWidget* w : std::initializer_list<QWidget*>{lineWidth_, arrowStart_, lineStyle_, arrowEnd_, lineColor_})
      w->setEnabled(on);
  }
  if (electronStyle_) {
    // While the flag is set, ElectronDocument returns null, so no electron handler run meanwhile
    // writes any options.
    SettingElectronColor = true;
    const bool on = d != nullptr;
    electronStyle_->setEnabled(on);
    alphaColor_->setEnabled(on);
    betaColor_->setEnabled(on);
    // "Default" shows checked exactly when the colour is 0.
    alphaColor_->defaultAction()->setChecked(alphaColor_->color() == 0);
    betaColor_->defaultAction()->setChecked(betaColor_->color() == 0);
    SettingElectronColor = false;
  }
}

// ---- Format -------------------------------------------------------------------------------------

void TStyleToolbars::ForEditors(bool visibleOnly, const std::function<void(ITextFormatEditor&)>& f) {
  // An editor reports its new state back to us while it applies a format (synchronously, and
  // again through its text-changed signal); that report must only show the state, never apply
  // a format once more, or the two call each other until the stack runs out.
  if (ApplyingFormat) return;
  // The Clear guard resets the flag on every exit, including an exception thrown from an editor.
  ApplyingFormat = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{ApplyingFormat};
  bool reached = false;
  for (ITextFormatEditor* e : host_.TextEditors()) {
    if (!e) continue;
    // With visibleOnly false, hidden editors are formatted too.
    if (visibleOnly && !e->Visible()) continue;
    f(*e);
    // Focus is returned only when at least one visible editor received the format.
    reached = reached || e->Visible();
  }
  if (reached) ReturnFocusToEditor();
}

void TStyleToolbars::ReturnFocusToEditor() {
  // After the toolbar's own controls have done with the click (a list or palette closes first,
  // and gives the focus back to its box).
  QTimer::singleShot(0, this, [this] {
    // Starts from the first visible editor with a widget and switches to the last-focused one if
    // that one is visible too.
    QWidget* target = nullptr;
    for (ITextFormatEditor* e : host_.TextEditors()) {
      if (!e || !e->Visible() || !e->EditorWidget()) continue;
      if (!target || e->EditorWidget() == lastEditor_) target = e->EditorWidget();
    }
    // No visible editor: focus stays where it is.
    if (!target) return;
    // The spectrum window's editors are in a window of their own.
    if (QWidget* window = target->window(); window && !window->isActiveWindow()) window->activateWindow();
    // OtherFocusReason: the focus change comes from the program, not from a click or a Tab.
    target->setFocus(Qt::OtherFocusReason);
  });
}

void TStyleToolbars::FontNameAccepted() {
  if (!host_.ActiveDocument()) return;
  // Surrounding blanks are cut from the typed name before it is stored or sent.
  const std::string name = fontName_->currentText().trimmed().toStdString();
  if (name.empty()) return;  // an empty name would leave the editors without a face
  // SettingName keeps editor reports from rewriting the name box while the new name is applied. If
  // an editor throws, the flag is cleared by hand and the exception is rethrown.
  SettingName = true;
  FFontParams.Name = name;
  try {
    // Every editor gets the name, hidden ones included, and it is also kept in FFontParams.
    ForEditors(false, [&](ITextFormatEditor& e) { e.SetFontName(name); });
  } catch (...) {
    SettingName = false;
    throw;
  }
  SettingName = false;
}

// Marks the size as busy on every keystroke in the size box.
void TStyleToolbars::FontSizeTyping() { SettingSize = true; }

void TStyleToolbars::FontSizeAccepted() {
  if (!host_.ActiveDocument()) {
    SettingSize = false;
    return;
  }
  // The Clear guard clears SettingSize on every exit, including the throw below.
  SettingSize = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{SettingSize};
  const std::string text = fontSize_->currentText().toStdString();
  // "12" goes to the visible editors; "0" or "2000" fall outside 1..1638 and raise EConvertError.
  const int size = StrToInt(text);
  // Sizes the text renderer cannot take are refused like a text that is not a number.
  if (size < 1 || size > kMaxFontSize)
    throw EConvertError("'" + text + "' is not a valid font size (1.." + std::to_string(kMaxFontSize) + ")");
  // Only visible editors take the size, unlike the name and style.
  ForEditors(true, [&](ITextFormatEditor& e) { e.SetFontSize(size); });
}

void TStyleToolbars::FontStyleClicked() {
  if (!host_.ActiveDocument()) return;
  // Bit 1 is bold, 2 italic, 4 underline and 8 strike out: bold with underline gives 5, the same
  // bits SetTextParamsFromMoMarkEditControl reads back.
  const uint8_t style = static_cast<uint8_t>((bold_->isChecked() ? 1 : 0) | (italic_->isChecked() ? 2 : 0) |
                                             (underline_->isChecked() ? 4 : 0) | (strikeOut_->isChecked() ? 8 : 0));
  ForEditors(false, [&](ITextFormatEditor& e) { e.SetFontStyle(style); });
}

void TStyleToolbars::AlignmentClicked() {
  if (!host_.ActiveDocument()) return;
  // Centre is tested before right; with neither checked the alignment is left.
  const TAlignment a = alignCenter_->isChecked() ? taCenter : alignRight_->isChecked() ? taRightJustify : taLeftJustify;
  ForEditors(false, [&](ITextFormatEditor& e) { e.SetFontAlignment(a); });
}

void TStyleToolbars::SuperScriptClicked() {
  // The other script button is unchecked even with no document, so at most one is ever on;
  // unchecking the clicked one sends CFNormal.
  subScript_->setChecked(false);
  if (!host_.ActiveDocument()) return;
  const TCharacterFormat f = superScript_->isChecked() ? CFSuperscript : CFNormal;
  ForEditors(false, [&](ITextFormatEditor& e) { e.SetCharFormat(f); });
}

void TStyleToolbars::SubScriptClicked() {
  superScript_->setChecked(false);
  if (!host_.ActiveDocument()) return;
  const TCharacterFormat f = subScript_->isChecked() ? CFSubscript : CFNormal;
  ForEditors(false, [&](ITextFormatEditor& e) { e.SetCharFormat(f); });
}

void TStyleToolbars::FontColorClicked() {
  // The main-part click applies the colour itself, so any pending palette mark is dropped.
  WasChanged = false;
  if (!host_.ActiveDocument()) return;
  const TColor c = static_cast<TColor>(fontColor_->color());
  ForEditors(false, [&](ITextFormatEditor& e) { e.SetFontColor(c); });
}

void TStyleToolbars::FontPaletteChanged() {
  const TColor c = static_cast<TColor>(fontColor_->color());
  // Redraws the picture and checks "Default" for colour 0. The editors are touched only when a
  // palette pick set WasChanged and a document is open.
  fontColor_->defaultAction()->setChecked(c == 0);
  SetColorPicture(fontColor_, ColorBarPicture(c, true));
  // The flag is taken before the editors run: they push their state back here.
  const bool apply = WasChanged;
  WasChanged = false;
  if (apply && host_.ActiveDocument())
    ActionRegistry::RunGuarded([&] { ForEditors(false, [&](ITextFormatEditor& e) { e.SetFontColor(c); }); });
}

void TStyleToolbars::SetTextParamsFromMoMarkEditControl(const TFontParams& params) {
  // An editor that has just opened reports here first: the bar serves it from now on, not from
  // the next periodic check (a pick made before that would be lost on a greyed bar).
  UpdateEnabling();
  // 1.
  FFontParams = params;
  // 2. the size box, unless the user is choosing one
  if (fontSize_ && !SettingSize && params.Size > 0) {
    // A listed size also selects its list entry. A size such as 13, which is not listed, is shown
    // as text only.
    const QString text = QString::number(params.Size);
    const int index = fontSize_->findText(text, Qt::MatchExactly);
    if (index >= 0) fontSize_->setCurrentIndex(index);
    fontSize_->setEditText(text);
  }
  // The remaining steps need the format bar's name box and buttons.
  if (!fontName_) return;
  // 3. the name as the editor has it, even when the list does not hold it
  if (!SettingName && !params.Name.empty()) fontName_->setEditText(Q(params.Name));
  // 4.
  superScript_->setChecked(params.CharacterFormat == CFSuperscript);
  subScript_->setChecked(params.CharacterFormat == CFSubscript);
  // 5.
  alignLeft_->setChecked(params.Alignment == taLeftJustify);
  alignCenter_->setChecked(params.Alignment == taCenter);
  alignRight_->setChecked(params.Alignment == taRightJustify);
  // 6.
  bold_->setChecked(params.Style & 1);
  italic_->setChecked(params.Style & 2);
  underline_->setChecked(params.Style & 4);
  strikeOut_->setChecked(params.Style & 8);
  // 7. the palette shows the colour; nothing is applied (WasChanged stays clear)
  if (!SettingColor) {
    // Skipped while SettingColor is set; otherwise the palette only shows the editor's colour.
    fontColor_->setColor(static_cast<uint32_t>(params.Color));
    FontPaletteChanged();
  }
}

// ---- Connector style ----------------------------------------------------------------------------

TWholeAllGraphicTools* TStyleToolbars::ConnectorTools(TDocument*& document) const {
  // Hands the active document back through the out parameter. The spectrum editor's tools are
  // returned while a spectrum is being edited, the main tools otherwise, and null with no
  // document.
  document = host_.ActiveDocument();
  if (!document) return nullptr;
  if (document->ISEditingSpectr()) return document->AllSpectrGraphicTools.get();
  return document->AllGraphicTools.get();
}

void TStyleToolbars::WriteFormat(TMoConnector& c) const {
  // The colour is always written. A picker with nothing chosen (-1) leaves that property as
  // stored, and width entry i means pen size i + 1.
  c.Color = static_cast<TColor>(lineColor_->color());
  if (lineWidth_->Index() >= 0) c.PenSize = lineWidth_->Index() + 1;
  if (arrowStart_->Index() >= 0) c.ArrowStartStyle = arrowStart_->Index();
  if (arrowEnd_->Index() >= 0) c.ArrowEndStyle = arrowEnd_->Index();
  if (lineStyle_->Index() >= 0) c.LineStyle = lineStyle_->Index();
}

void TStyleToolbars::ApplyConnectorFormat() {
  // Ignores picks fired while the bar is being loaded from a connector, and does nothing without
  // the connector bar.
  if (SettingConnectorFormat || !lineWidth_) return;
  TDocument* d = nullptr;
  TWholeAllGraphicTools* tools = ConnectorTools(d);
  if (!tools) return;
  const bool spectrum = d->ISEditingSpectr();
  auto group = std::make_unique<TUndoRedoActionGroup>();
  // A copy of the selection, so the loop does not walk the live container while objects change.
  const std::vector<TToolComponent*> selected = tools->SelectedToolComponents.Items();
  for (TToolComponent* t : selected) {
    // Only drawable connectors are changed; every other selected object is skipped.
    if (!t->IsCanBeDrawn()) continue;
    auto* c = dynamic_cast<TMoConnector*>(t);
    if (!c) continue;
    // The undo record needs a shared owner, taken from the tools or else from the object itself;
    // an object with neither is skipped.
    TToolComponentPtr shared = tools->Shared(t);
    if (!shared) shared = t->weak_from_this().lock();
    if (!shared) continue;
    // The state is captured before WriteFormat and closed after it, so undo restores the old
    // format.
    auto action = TURAModifyObj::BeginModify(shared);
    WriteFormat(*c);
    action->EndModify();
    group->Items.Add(std::move(action));
  }
  // An empty group goes to FinishAction instead of the undo list.
  if (group->IsEmpty()) {
    FinishAction(std::move(group));
  } else {
    // The group goes to the spectrum's undo list while a spectrum is edited, otherwise to the main
    // diagram's.
    TUndoRedoActionList& list = spectrum ? *d->UndoRedoActionListSpectr : *d->UndoRedoActionListMO;
    d->AddUndoRedoActionTo(list, spectrum, std::move(group));
  }
  // The repaint goes to whichever chart shows the connectors: the spectrum window, if any, or the
  // document's main window.
  if (spectrum) {
    if (d->SpectrWindow) d->SpectrWindow->RepaintChart(*d);
  } else {
    d->Win().RepaintChart(*d);
  }
}

void TStyleToolbars::ConnectorPaletteChanged() {
  const TColor c = static_cast<TColor>(lineColor_->color());
  lineColor_->defaultAction()->setChecked(c == 0);
  SetColorPicture(lineColor_, ColorBarPicture(c, false));
  // Same scheme as FontPaletteChanged: the mark is taken and cleared before applying.
  const bool apply = ConWasChanged;
  ConWasChanged = false;
  if (apply) ActionRegistry::RunGuarded([this] { ApplyConnectorFormat(); });
}

void TStyleToolbars::SetConnectorFormat(TMoConnector& connector) {
  if (!lineWidth_) return;
  // SettingConnectorFormat makes ApplyConnectorFormat ignore the colour redraw and picker updates
  // below, so loading never rewrites the selection.
  SettingConnectorFormat = true;
  lineColor_->setColor(static_cast<uint32_t>(connector.Color));
  ConnectorPaletteChanged();
  // A stored value that no entry shows selects nothing (and is then kept by the next application).
  lineStyle_->SetIndex(InList(connector.LineStyle, TDash::LineStyleCount()) ? connector.LineStyle : -1);
  arrowStart_->SetIndex(InList(connector.ArrowStartStyle, TArrow::ArrowStyleCount()) ? connector.ArrowStartStyle : -1);
  arrowEnd_->SetIndex(InList(connector.ArrowEndStyle, TArrow::ArrowStyleCount()) ? connector.ArrowEndStyle : -1);
  int width = -1;
  // A NaN or infinite pen size selects no width.
  if (std::isfinite(connector.PenSize)) {
    const double r = std::nearbyint(connector.PenSize - 1);  // halves to even: 2.5 selects entry 2
    // Pen size 3 gives entry 2; 0.4 gives -1 and 17 gives 16, and both select nothing.
    if (r >= 0 && r < lineWidth_->Count()) width = static_cast<int>(r);
  }
  lineWidth_->SetIndex(width);
  SettingConnectorFormat = false;
}

void TStyleToolbars::SetConnectorFormatToConnector(TMoConnector& connector) {
  // Used to stamp the bar's current format onto a connector; ignored while the bar is loading.
  if (SettingConnectorFormat || !lineWidth_) return;
  WriteFormat(connector);
}

void TStyleToolbars::UpdateConnectorsBar() {
  TDocument* d = nullptr;
  TWholeAllGraphicTools* tools = ConnectorTools(d);
  if (!tools) return;
  TMoConnector* first = tools->SelectedToolComponents.GetFirstObjOfClass<TMoConnector>();
  // Enabling is refreshed first; with no connector selected the bar keeps the values it shows.
  UpdateEnabling();
  if (first) SetConnectorFormat(*first);
}

// ---- Electron style -----------------------------------------------------------------------------

TDocument* TStyleToolbars::ElectronDocument() const {
  // Null while the bar is being loaded, while a spectrum is edited, or when the document has no
  // electron options; every electron write goes through this.
  if (SettingElectronColor) return nullptr;
  TDocument* d = host_.ActiveDocument();
  if (!d || d->ISEditingSpectr()) return nullptr;
  if (!d->Options() || !d->Options()->MoOptions || !d->Options()->MoOptions->ElectronOptions) return nullptr;
  return d;
}

void TStyleToolbars::RepaintDiagram(TDocument& document) { document.Win().RepaintChart(document); }

void TStyleToolbars::ElectronStyleChosen() {
  TDocument* d = ElectronDocument();
  // With nothing chosen (-1), nothing is written.
  if (!d || electronStyle_->Index() < 0) return;
  d->Options()->MoOptions->ElectronOptions->Style = electronStyle_->Index();
  // Neither the undo stack nor the options dialog sees this change: mark the document changed
  // here so that closing it asks to save.
  d->FileSaved = false;
  RepaintDiagram(*d);
}

void TStyleToolbars::ElectronColorApplied(bool alpha) {
  TDocument* d = ElectronDocument();
  if (!d) return;
  TElectronOptions& o = *d->Options()->MoOptions->ElectronOptions;
  (alpha ? o.UpColor : o.DownColor) = static_cast<TColor>((alpha ? alphaColor_ : betaColor_)->color());
  d->FileSaved = false;
  RepaintDiagram(*d);
}

void TStyleToolbars::ElectronPaletteChanged(bool alpha) {
  ColorButton* b = alpha ? alphaColor_ : betaColor_;
  // Only redraws the picture and checks "Default"; it writes nothing.
  b->defaultAction()->setChecked(b->color() == 0);
  SetColorPicture(b, ElectronColorPicture(static_cast<TColor>(b->color()), alpha));
}

void TStyleToolbars::UpdateElectrons() {
  if (!electronStyle_) return;
  TDocument* d = host_.ActiveDocument();
  // Without electron options the bar keeps what it shows.
  if (!d || !d->Options() || !d->Options()->MoOptions || !d->Options()->MoOptions->ElectronOptions) return;
  const TElectronOptions& o = *d->Options()->MoOptions->ElectronOptions;
  // The flag makes ElectronDocument refuse writes while the stored values are loaded.
  SettingElectronColor = true;
  // A stored style outside the two entries selects nothing.
  electronStyle_->SetIndex(o.Style);
  alphaColor_->setColor(static_cast<uint32_t>(o.UpColor));
  betaColor_->setColor(static_cast<uint32_t>(o.DownColor));
  ElectronPaletteChanged(true);
  ElectronPaletteChanged(false);
  SettingElectronColor = false;
}

// ---- the main window as host --------------------------------------------------------------------

namespace {

class TMainStyleHost : public QObject, public IStyleToolbarsHost {
 public:
  // A QObject child of the main window, so it is deleted with it.
  TMainStyleHost(TfrMain& main) : QObject(&main), main_(main) {}
  // Nothing is reached while the main window comes apart (its command updater goes first).
  TDocument* ActiveDocument() const override { return main_.Updater() ? main_.ActiveDocument() : nullptr; }
  TSetOfAct Act() const override { return main_.Act(); }
  // Rebinds all four slots on each call: the active child's two controls and the spectrum tool
  // window's two. A slot with nothing present gets a null Control, which its setters ignore. The
  // pointers point into this object's array, so they stay valid as long as the host does.
  std::array<ITextFormatEditor*, 4> TextEditors() override {
    TfrChild* c = main_.Updater() ? main_.ActiveChild() : nullptr;
    editors_[0].Control = c ? c->MoMarkEditControl() : nullptr;
    editors_[1].Control = c ? c->TextEditControl() : nullptr;
    auto* s = main_.Updater() ? qobject_cast<TfrToolSpectr*>(main_.ToolWidget(ToolWindowId::Spectrum)) : nullptr;
    editors_[2].Control = s ? s->TextSpectrEditControl() : nullptr;
    editors_[3].Control = s ? s->SpectrMarkEditControl() : nullptr;
    return {&editors_[0], &editors_[1], &editors_[2], &editors_[3]};
  }

 private:
  TfrMain& main_;
  std::array<TRichEditFormatEditor, 4> editors_;
};

}  // namespace

// The host is parented to the main window and the bars to the host, so both go away with the main
// window.
TStyleToolbars* InstallStyleToolbars(TfrMain& main, QToolBar* format, QToolBar* connector, QToolBar* electron) {
  auto* host = new TMainStyleHost(main);
  auto* bars = new TStyleToolbars(*host, format, connector, electron, host);
  if (QMdiArea* mdi = main.MdiArea()) {
    // Switching MDI sub-windows reloads the electron options and the enabling at once, instead of
    // waiting for the next poll; skipped once the updater is gone.
    QObject::connect(mdi, &QMdiArea::subWindowActivated, bars, [bars, &main] {
      if (!main.Updater()) return;
      bars->UpdateElectrons();
      bars->UpdateEnabling();
    });
  }
  return bars;
}

}  // namespace zt
