/*
 * A drop-down colour button. Its menu holds a hidden "Default" action, a grid of swatch buttons
 * built from the static palette, and a "More Colors..." action. Every pick (palette index, default
 * or chooser) ends in take, which hides the menu and, only when the colour differs, updates the
 * swatch and emits colorChanged. Colours stay 00BBGGRR integers and become QColor only for drawing
 * and for the chooser. The chooser is resolved per call: the button's own, else the program-wide
 * one, else a local colour dialog.
 */
#include "app/toolwnd/colorbutton.h"

#include <QAction>
#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidgetAction>

#include "app/bridge/qtmap.h"

namespace zt {

namespace {

// Not owned; replaced through SetDefaultChooser.
IColorChooser* gChooser = nullptr;

// Red goes in the low byte and blue in bits 16–23: Bgr(255, 102, 0) is 0x000066FF.
constexpr uint32_t Bgr(int r, int g, int b) {
  return (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(r);
}

QColor ToColor(uint32_t c) { return ToQColor(static_cast<TColor>(c)); }

// The frame rectangle is one pixel smaller than the pixmap so its right and bottom lines fall
// inside it.
QIcon Swatch(const QColor& color, QSize size) {
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.setBrush(color);
  p.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
  return QIcon(pm);
}

}  // namespace

bool TQtColorChooser::ChooseColor(const QColor& initial, QWidget* parent, QColor& chosen) {
  const QColor c = QColorDialog::getColor(initial, parent);
  if (!c.isValid()) return false;
  chosen = c;
  return true;
}

// Entry i sits at row i / kPaletteColumns, column i % kPaletteColumns in the grid; entry 13 is at
// row 1, column 5.
const std::vector<uint32_t>& ColorButton::Palette() {
  // Five rows of eight: greys and pure colours first, then lighter and darker shades.
  static const std::vector<uint32_t> palette = {
      Bgr(0, 0, 0),       Bgr(153, 51, 0),    Bgr(51, 51, 0),     Bgr(0, 51, 0),
      Bgr(0, 51, 102),    Bgr(0, 0, 128),     Bgr(51, 51, 153),   Bgr(51, 51, 51),
      Bgr(128, 0, 0),     Bgr(255, 102, 0),   Bgr(128, 128, 0),   Bgr(0, 128, 0),
      Bgr(0, 128, 128),   Bgr(0, 0, 255),     Bgr(102, 102, 153), Bgr(128, 128, 128),
      Bgr(255, 0, 0),     Bgr(255, 153, 0),   Bgr(153, 204, 0),   Bgr(51, 153, 102),
      Bgr(51, 204, 204),  Bgr(51, 102, 255),  Bgr(128, 0, 128),   Bgr(153, 153, 153),
      Bgr(255, 0, 255),   Bgr(255, 204, 0),   Bgr(255, 255, 0),   Bgr(0, 255, 0),
      Bgr(0, 255, 255),   Bgr(0, 204, 255),   Bgr(153, 51, 102),  Bgr(192, 192, 192),
      Bgr(255, 153, 204), Bgr(255, 204, 153), Bgr(255, 255, 153), Bgr(204, 255, 204),
      Bgr(204, 255, 255), Bgr(153, 204, 255), Bgr(204, 153, 255), Bgr(255, 255, 255),
  };
  return palette;
}

// Returning the previous chooser lets a caller put it back afterwards.
IColorChooser* ColorButton::SetDefaultChooser(IColorChooser* chooser) {
  IColorChooser* old = gChooser;
  gChooser = chooser;
  return old;
}

ColorButton::ColorButton(QWidget* parent) : QToolButton(parent) {
  // InstantPopup opens the menu on any click of the button.
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setIconSize(QSize(24, 14));
  menu_ = new QMenu(this);

  // Added first so that, once made visible, it stays above the grid.
  defaultAction_ = menu_->addAction(QStringLiteral("Default"));
  defaultAction_->setVisible(false);
  connect(defaultAction_, &QAction::triggered, this, [this] { pickDefault(); });

  auto* grid = new QWidget(menu_);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  const auto& palette = Palette();
  for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
    auto* b = new QToolButton(grid);
    b->setAutoRaise(true);
    b->setIconSize(QSize(14, 14));
    b->setIcon(Swatch(ToColor(palette[i]), QSize(14, 14)));
    b->setToolTip(ToColor(palette[i]).name());
    // Each swatch captures its own index, so a click becomes pickPaletteColor(i).
    connect(b, &QToolButton::clicked, this, [this, i] { pickPaletteColor(i); });
    layout->addWidget(b, i / kPaletteColumns, i % kPaletteColumns);
    swatches_.push_back(b);
  }
  auto* gridAction = new QWidgetAction(menu_);
  gridAction->setDefaultWidget(grid);
  menu_->addAction(gridAction);
  menu_->addSeparator();
  moreAction_ = menu_->addAction(QStringLiteral("More Colors..."));
  connect(moreAction_, &QAction::triggered, this, [this] { pickMoreColors(); });

  setMenu(menu_);
  // Draws the swatch for the initial colour, 0 (black).
  updateIcon();
}

ColorButton::~ColorButton() = default;

void ColorButton::setColor(uint32_t color) {
  color_ = color;
  updateIcon();
}

void ColorButton::setDefaultColor(uint32_t color, const QString& text) {
  defaultColor_ = color;
  hasDefault_ = true;
  defaultAction_->setText(text);
  defaultAction_->setIcon(Swatch(ToColor(color), QSize(14, 14)));
  defaultAction_->setVisible(true);
}

void ColorButton::clearDefaultColor() {
  hasDefault_ = false;
  defaultAction_->setVisible(false);
}

void ColorButton::take(uint32_t color) {
  menu_->hide();
  // Picking the current colour still closes the menu but emits nothing.
  if (color == color_) return;
  setColor(color);
  emit colorChanged(color);
}

void ColorButton::pickPaletteColor(int index) {
  const auto& palette = Palette();
  // An index outside the palette is ignored and leaves the menu as it is.
  if (index < 0 || index >= static_cast<int>(palette.size())) return;
  take(palette[index]);
}

void ColorButton::pickDefault() {
  if (!hasDefault_) return;
  take(defaultColor_);
}

bool ColorButton::pickMoreColors() {
  menu_->hide();
  TQtColorChooser dialog;
  // The local dialog wrapper lives only for this call and is used only when neither chooser is
  // set.
  IColorChooser* chooser = chooser_ ? chooser_ : (gChooser ? gChooser : &dialog);
  QColor chosen;
  // A chooser that reports success with an invalid colour counts as cancelled.
  if (!chooser->ChooseColor(ToColor(color_), window(), chosen) || !chosen.isValid()) return false;
  take(static_cast<uint32_t>(FromQColor(chosen)));
  return true;
}

// The swatch takes the button's icon size, 24×14 as set in the constructor.
void ColorButton::updateIcon() { setIcon(Swatch(ToColor(color_), iconSize())); }

}  // namespace zt
