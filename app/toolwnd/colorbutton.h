// A colour button: a tool button that shows its colour as a swatch and drops down a menu with an
// optional "Default" entry, a grid of palette colours and "More Colors...", which opens a colour
// dialog.  Colours are stored values 00BBGGRR (the form documents keep them in), never QColor.
//
// The colour dialog is reached through IColorChooser so that tests (and batch code) can answer
// it; the default chooser is QColorDialog.
#pragma once

#include <QColor>
#include <QString>
#include <QToolButton>

#include <cstdint>
#include <vector>

class QAction;
class QMenu;

namespace zt {

// Picks a colour, starting from `initial`.  False when the user cancels.
class IColorChooser {
 public:
  virtual ~IColorChooser() = default;
  virtual bool ChooseColor(const QColor& initial, QWidget* parent, QColor& chosen) = 0;
};

// QColorDialog::getColor.
class TQtColorChooser : public IColorChooser {
 public:
  bool ChooseColor(const QColor& initial, QWidget* parent, QColor& chosen) override;
};

class ColorButton : public QToolButton {
  Q_OBJECT

 public:
  static constexpr int kPaletteColumns = 8;

  explicit ColorButton(QWidget* parent = nullptr);
  ~ColorButton() override;

  // The colour as stored, 00BBGGRR.
  uint32_t color() const { return color_; }
  // Sets the colour without emitting colorChanged (filling a dialog from its data).
  void setColor(uint32_t color);

  // The "Default" entry at the top of the menu: hidden until a default colour is set.
  void setDefaultColor(uint32_t color, const QString& text = QStringLiteral("Default"));
  void clearDefaultColor();
  bool hasDefaultColor() const { return hasDefault_; }
  uint32_t defaultColor() const { return defaultColor_; }

  // The chooser for "More Colors..." of this button (not owned; nullptr: the program-wide one).
  void setChooser(IColorChooser* chooser) { chooser_ = chooser; }
  // The program-wide chooser (not owned; nullptr restores the colour dialog).  Returns the one
  // installed before (nullptr for the colour dialog).
  static IColorChooser* SetDefaultChooser(IColorChooser* chooser);

  // The palette of the grid, 00BBGGRR, row by row.
  static const std::vector<uint32_t>& Palette();

  // ---- what a user does in the menu (also used by tests)
  // Picks palette entry `index`: the button takes its colour and emits colorChanged when the
  // colour differs from the current one.  The menu closes.
  void pickPaletteColor(int index);
  // Picks the default colour (nothing without one).
  void pickDefault();
  // Opens the chooser; a chosen colour is taken as a palette pick is.  False when cancelled.
  bool pickMoreColors();

  QMenu* colorMenu() const { return menu_; }
  QAction* defaultAction() const { return defaultAction_; }
  QAction* moreColorsAction() const { return moreAction_; }
  // The swatch buttons of the grid, in palette order.
  const std::vector<QToolButton*>& paletteButtons() const { return swatches_; }

 signals:
  // The user chose a new colour (00BBGGRR).
  void colorChanged(uint32_t color);

 private:
  void take(uint32_t color);
  void updateIcon();

  uint32_t color_ = 0;
  uint32_t defaultColor_ = 0;
  bool hasDefault_ = false;
  IColorChooser* chooser_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* defaultAction_ = nullptr;
  QAction* moreAction_ = nullptr;
  std::vector<QToolButton*> swatches_;
};

}  // namespace zt
