// Drop-down palettes that open from a tool button of the draw tools: a borderless window with
// one row of tool buttons that stays on top and hides as soon as it loses activation.
//
// While the user holds the tool button that opened a palette, the button keeps the mouse grab;
// the owner passes the pointer position (relative to the palette's top-left corner) to
// MouseMoving, which presses the button under the pointer, and on release to MouseClicking,
// which clicks it.  A button's hit rectangle includes its left and top edges and excludes its
// right and bottom edges.
//
// TfrSymbols chooses the text of the special-text tool ("σ" at start), TfrFTUpDownEl the
// direction of the electron tool ("up" at start).  Each choice runs the palette's Chosen
// callback (the owner sets the tool mode and the look of its tool button there), restores the
// default cursor and hides the palette.  Which button is down persists between uses.
#pragma once

#include <QRect>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;

namespace zt {

// The point lies in the rectangle, its left and top edges included, right and bottom excluded.
bool HitButtonRect(const QRect& rect, const QPoint& point);

// A tool button with a small triangle in its lower-right corner: pressing and holding it opens
// a drop-down palette.
class TDropDownToolButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TDropDownToolButton(QWidget* parent = nullptr) : QToolButton(parent) {}
  // The three corner lines for a button of `size` (a = 2 when pressed or checked, else 3).
  static std::vector<QLine> CornerTriangle(QSize size, bool pressedOrChecked);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TfrFallToolForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kButtonWidth = 24;
  static constexpr int kButtonHeight = 24;
  static constexpr int kEdge = 2;  // the raised edge on the left, top and right

  explicit TfrFallToolForm(QWidget* parent = nullptr);

  // The toolbar filling the window and its buttons, left to right.
  QWidget* ToolBar1() const { return toolBar_; }
  const std::vector<QToolButton*>& Buttons() const { return buttons_; }
  // A button's hit rectangle relative to the palette's top-left corner.
  QRect ButtonRect(int index) const;

  // Presses every button that contains the point (palette coordinates) and releases the others.
  void MouseMoving(int x, int y);
  // Clicks every button that contains the point.
  void MouseClicking(int x, int y);

  // Hides the palette after a choice: the default cursor comes back.
  void CloseAfterChoice();

 protected:
  // Appends a grouped check button showing `text` in the palette's symbol font.
  QToolButton* AddButton(const QString& text, const QString& toolTip);
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* toolBar_ = nullptr;
  QButtonGroup* group_ = nullptr;
  std::vector<QToolButton*> buttons_;
};

// The Greek symbols of the special-text tool.
class TfrSymbols : public TfrFallToolForm {
  Q_OBJECT
 public:
  enum Button { tbSigma, tbSigmaR, tbPi, tbPiR, tbDelta, tbDeltaR, tbAlpha, tbBeta, kCount };

  explicit TfrSymbols(QWidget* parent = nullptr);

  // The text each button places ("σ", "σ*", "π", "π*", "δ", "δ*", "α", "β").
  static QString SymbolText(int button);
  QToolButton* Btn(int button) const { return Buttons()[button]; }

  // The text the special-text tool places on the diagram.
  const QString& Txt() const { return txt_; }
  std::u16string TxtU16() const { return txt_.toStdU16String(); }
  std::string TxtUtf8() const { return txt_.toStdString(); }
  // The index of the button last chosen.
  int ChosenIndex() const { return chosen_; }

  // After a choice (Txt already set): the owner sets the tool mode and its button's look.
  std::function<void(int button)> Chosen;

 private:
  void Choose(int button);
  QString txt_;
  int chosen_ = tbSigma;
};

// The direction of the electron tool.
class TfrFTUpDownEl : public TfrFallToolForm {
  Q_OBJECT
 public:
  explicit TfrFTUpDownEl(QWidget* parent = nullptr);

  QToolButton* tbElDown() const { return Buttons()[0]; }
  QToolButton* tbElUp() const { return Buttons()[1]; }
  bool IsDownChosen() const { return tbElDown()->isChecked(); }

  // After a choice: `down` tells which direction.
  std::function<void(bool down)> Chosen;

 private:
  void Choose(bool down);
};

}  // namespace zt
