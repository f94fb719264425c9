/*
 * A small fixed-width tool window with eight checkable, mutually exclusive buttons in a four-row,
 * two-column grid; each button selects a drawing mode in a ToolState. Buttons 6 and 8 are
 * drop-downs for the symbol and electron palettes. A left press sets their mode and starts a 100
 * ms timer that shows the palette without activating it. Dragging passes cursor positions to the
 * palette, and releasing passes a click and hides it. A palette's choice comes back through its
 * Chosen callback, which sets the mode, checks the button and updates its text; a ToolState or
 * palette not passed in is created here.
 */
#include "app/docwindow/drawtoolswindow.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "app/chart/chartfonts.h"

namespace zt {

namespace {

// Side of the painted icons in pixels; also used as every button's icon size.
constexpr int kIcon = 20;

// Tooltip text and drawing mode of one button of the window.
struct TToolInfo {
  const char* hint;
  TSetOfAct act;
};

// Hints and modes of buttons 1 to 8 (button 8's mode depends on the electron palette).
constexpr TToolInfo kTools[8] = {
    {"Orbital/Peak Selection Tool", SIMPLE_SELECTION},
    {"Selection Tool", MOVE_TEXT},
    {"Eraser Tool", RUBBER},
    {"Text Tool", DRAW_TEXT},
    {"Connector Tool", DRAW_CONNECTOR},
    {"Standart Text Tool", DRAW_SPEC_TEXT},
    {"Electron Pair Tool", ADD_BOTHEl},
    {"Electron Tool", ADD_UPEl},
};

// Paints with `draw` on a transparent kIcon-square pixmap with antialiasing, ending the painter
// before the pixmap is wrapped into the icon.
template <class Draw>
QIcon PaintedIcon(Draw draw) {
  QPixmap pixmap(kIcon, kIcon);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  painter.end();
  return QIcon(pixmap);
}

// Closed arrow outline with its tip at (x, y), 10 wide and 15 high; for example, Pointer(9, 2)
// reaches x 19 and y 17, inside the 20-pixel icon.
QPainterPath Pointer(double x, double y) {
  QPainterPath path;
  path.moveTo(x, y);
  path.lineTo(x, y + 13);
  path.lineTo(x + 3.5, y + 9.5);
  path.lineTo(x + 6, y + 15);
  path.lineTo(x + 8, y + 14);
  path.lineTo(x + 5.5, y + 8.5);
  path.lineTo(x + 10, y + 8.5);
  path.closeSubpath();
  return path;
}

// Only buttons 1, 2, 3 and 5 get painted icons; any other number gets an empty icon, and those
// buttons show text instead.
QIcon ToolIcon(int number) {
  switch (number) {
    case 1:  // a level bar and the pointer
      return PaintedIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(2, 16, 12, 16);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPath(Pointer(9, 2));
      });
    case 2:  // a dashed frame and the pointer
      return PaintedIcon([](QPainter& p) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(QRectF(1.5, 1.5, 12, 10));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPath(Pointer(9, 4));
      });
    case 3:  // an eraser
      return PaintedIcon([](QPainter& p) {
        // Rotating about the icon centre keeps the two rectangles, drawn around the origin,
        // centred in the pixmap.
        p.translate(10, 10);
        p.rotate(-35);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(240, 120, 140));
        p.drawRect(QRectF(-8, -4, 9, 8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1, -4, 7, 8));
      });
    case 5:  // two bars joined by a dashed line
      return PaintedIcon([](QPainter& p) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(1, 15, 7, 15);
        p.drawLine(13, 5, 19, 5);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawLine(7, 15, 13, 5);
      });
    default:
      return QIcon();
  }
}

// 16-pixel font for the text shown on buttons 4, 6, 7 and 8.
QFont SymbolFont() {
  QFont font(ResolveFontFamily(QStringLiteral("Times New Roman")));
  font.setPixelSize(16);
  return font;
}

}  // namespace

TfrDrawTools::TfrDrawTools(ToolState* tools, TfrSymbols* symbols, TfrFTUpDownEl* electrons,
                           IDrawToolsHost* host, QWidget* mainFrame, QWidget* parent)
    : TfrTToolWnd(mainFrame, parent), tools_(tools), symbols_(symbols), electrons_(electrons), host_(host) {
  // Without a ToolState from outside, the window owns one, so tools_ is never null afterwards.
  if (!tools_) {
    ownTools_ = std::make_unique<ToolState>();
    tools_ = ownTools_.get();
  }
  // Palettes made here are separate windows that go with this one.
  if (!symbols_) symbols_ = new TfrSymbols(this);
  if (!electrons_) electrons_ = new TfrFTUpDownEl(this);
  // Picking a symbol switches to DRAW_SPEC_TEXT, checks button 6 and shows the symbol on it.
  symbols_->Chosen = [this](int) {
    tools_->SetAct(DRAW_SPEC_TEXT);
    buttons_[5]->setChecked(true);
    UpdateSymbolButton();
  };
  // down selects ADD_DOWNEl, otherwise ADD_UPEl; button 8 is checked and its arrow updated.
  electrons_->Chosen = [this](bool down) {
    tools_->SetAct(down ? ADD_DOWNEl : ADD_UPEl);
    buttons_[7]->setChecked(true);
    UpdateElectronButton();
  };

  setCaption(QStringLiteral("Tools"));
  SetCaptionButtonsVisible(false);
  SetRollUpEnabled(false);
  SetSizeGripVisible(false);

  auto* layout = new QGridLayout(ClientArea());
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  for (int i = 0; i < 8; ++i) {
    // Buttons 6 and 8 (indices 5 and 7) are driven only through the event filter, not the clicked
    // signal.
    QToolButton* button = (i == 5 || i == 7) ? new TDropDownToolButton(ClientArea())
                                             : new QToolButton(ClientArea());
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setIconSize(QSize(kIcon, kIcon));
    button->setToolTip(QString::fromUtf8(kTools[i].hint));
    button->setFont(SymbolFont());
    // Group ids are the 1-based button numbers; index i sits at row i / 2, column i % 2, so index
    // 5 is row 2, column 1.
    group_->addButton(button, i + 1);
    layout->addWidget(button, i / 2, i % 2);
    buttons_[i] = button;
    if (i == 5 || i == 7) {
      button->installEventFilter(this);
    } else {
      connect(button, &QToolButton::clicked, this, [this, i] { ButtonClicked(i + 1); });
    }
  }
  for (int n : {1, 2, 3, 5}) buttons_[n - 1]->setIcon(ToolIcon(n));
  buttons_[3]->setText(QStringLiteral("A"));
  buttons_[6]->setText(QStringLiteral(u"↑↓"));
  UpdateSymbolButton();
  UpdateElectronButton();
  // Only the check is set here; the mode in tools_ is left as it is.
  buttons_[0]->setChecked(true);

  timer_.setInterval(100);
  timer_.setSingleShot(false);
  connect(&timer_, &QTimer::timeout, this, &TfrDrawTools::Timer1Timer);

  // Caption height plus margins and four rows of buttons.
  SetDesignSize(kWidth, CaptionHeight() + 2 + 4 + 4 * kButtonSize + 3);
  setFixedWidth(kWidth);
}

TfrDrawTools::~TfrDrawTools() {
  timer_.stop();
  // The Chosen lambdas capture this window, so they are cleared for palettes that may outlive it.
  if (symbols_) symbols_->Chosen = nullptr;
  if (electrons_) electrons_->Chosen = nullptr;
}

QToolButton* TfrDrawTools::Button(int number) const {
  return (number >= 1 && number <= 8) ? buttons_[number - 1] : nullptr;
}

// Both electron modes map to button 8; a mode not listed leaves button 1 checked.
void TfrDrawTools::SyncWithAct() {
  int number = 1;
  switch (tools_->Act()) {
    case SIMPLE_SELECTION: number = 1; break;
    case MOVE_TEXT: number = 2; break;
    case RUBBER: number = 3; break;
    case DRAW_TEXT: number = 4; break;
    case DRAW_CONNECTOR: number = 5; break;
    case DRAW_SPEC_TEXT: number = 6; break;
    case ADD_BOTHEl: number = 7; break;
    case ADD_UPEl:
    case ADD_DOWNEl: number = 8; break;
  }
  buttons_[number - 1]->setChecked(true);
}

// Button 7 also makes the host stop adding an MO mark and forget connector ends.
void TfrDrawTools::ButtonClicked(int number) {
  tools_->SetAct(kTools[number - 1].act);
  if (number == 7) StopEditingForElectrons();
}

void TfrDrawTools::StopEditingForElectrons() {
  if (!host_) return;
  host_->StopAddingMoMark();
  host_->ForgetConnectorEnds();
}

void TfrDrawTools::UpdateSymbolButton() {
  if (symbols_) buttons_[5]->setText(symbols_->Txt());
}

void TfrDrawTools::UpdateElectronButton() {
  if (electrons_) buttons_[7]->setText(electrons_->IsDownChosen() ? QStringLiteral(u"↓") : QStringLiteral(u"↑"));
}

// The mode is set and the button checked on press even without a palette; with one, the palette is
// placed and the timer decides when it appears.
void TfrDrawTools::DropDownPressed(QToolButton* button, TfrFallToolForm* palette, const QPoint& local,
                                   const QPoint& global) {
  if (button == buttons_[5]) {
    tools_->SetAct(DRAW_SPEC_TEXT);
  } else {
    tools_->SetAct(electrons_ && electrons_->IsDownChosen() ? ADD_DOWNEl : ADD_UPEl);
    StopEditingForElectrons();
  }
  button->setChecked(true);
  if (!palette) return;
  ftToShow_ = palette;
  ftBtn_ = button;
  mouseDown_ = true;
  // Above the button, two button heights up.
  palette->move(global.x() - local.x() + button->x(),
                global.y() - local.y() + button->y() - 2 * button->height());
  timer_.start();
}

// After 100 ms with the button still held, the palette shows without taking focus; the timer stops
// after this one tick either way.
void TfrDrawTools::Timer1Timer() {
  if (mouseDown_ && ftToShow_) {
    mouseDown_ = false;
    ftToShow_->setAttribute(Qt::WA_ShowWithoutActivating);
    ftToShow_->show();
    ftToShow_->raise();
  }
  timer_.stop();
}

bool TfrDrawTools::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QToolButton*>(watched);
  // Events of other objects, and of buttons other than 6 and 8, go straight to the base filter.
  if (!button || (button != buttons_[5] && button != buttons_[7])) return TfrTToolWnd::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      TfrFallToolForm* palette = button == buttons_[5] ? static_cast<TfrFallToolForm*>(symbols_.data())
                                                       : static_cast<TfrFallToolForm*>(electrons_.data());
      DropDownPressed(button, palette, mouse->position().toPoint(), mouse->globalPosition().toPoint());
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only left-button drags on the button that opened the palette are handled.
      if (!(mouse->buttons() & Qt::LeftButton) || !ftToShow_ || ftBtn_ != button) break;
      const QPoint global = mouse->globalPosition().toPoint();
      const QPoint local = mouse->position().toPoint();
      // Until the palette is shown it follows the cursor, placed right of the button.
      if (mouseDown_) {
        // Not shown yet: the palette follows, right of the button.
        ftToShow_->move(global.x() + button->width() + button->x() - local.x(),
                        global.y() + button->y() - local.y());
      }
      // The palette expects positions relative to its frame's top-left corner.
      const QPoint inPalette = global - ftToShow_->frameGeometry().topLeft();
      ftToShow_->MouseMoving(inPalette.x(), inPalette.y());
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      mouseDown_ = false;
      timer_.stop();
      // A release before the timer fires hides the never-shown palette with no click; once it is
      // visible, the release point is passed on as a click.
      if (ftToShow_ && ftBtn_ == button) {
        if (ftToShow_->isVisible()) {
          const QPoint inPalette = mouse->globalPosition().toPoint() - ftToShow_->frameGeometry().topLeft();
          ftToShow_->MouseClicking(inPalette.x(), inPalette.y());
        }
        ftToShow_->hide();
      }
      break;
    }
    default:
      break;
  }
  // Handled events are still passed on, so the button itself sees the press and release.
  return TfrTToolWnd::eventFilter(watched, event);
}

}  // namespace zt
