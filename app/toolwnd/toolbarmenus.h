// The bars of the floating tool windows are narrow: a window at its start-up size may not show
// every button, and Qt then lists the hidden commands in the bar's overflow ("»") menu.  That
// menu lists actions only, never a widget put on the bar, so a drop-down command is put on the
// bar as its menu's own action (AddMenuButton): shown, it is a button that opens the menu at once;
// hidden, the overflow menu lists it with its menu.
//
// The pop-ups of a tool window's bar open below (or above) their button.  Qt shifts one that would
// pass the screen's right edge to that edge, away from its button, since tool windows stand at the
// right of the screen; KeepPopupsByButton makes such a pop-up end at its button's right edge
// instead, over the window it belongs to.
#pragma once

#include <QList>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

namespace zt {

// Puts `menu` on `bar` as a drop-down command (its title, tool tip and enabled state are those of
// menu.menuAction()); the button that shows it, which opens the menu at a click (its
// defaultAction() is the menu's action).
QToolButton* AddMenuButton(QToolBar& bar, QMenu& menu);

// The pop-ups of `bar` (its overflow menu and the menus of its buttons, those of actions added
// later too) end at their button's right edge when they would pass the right edge of the bar's
// window.
void KeepPopupsByButton(QToolBar& bar);

// The bar's overflow button ("»"); nullptr when Qt made none.
QToolButton* OverflowButton(const QToolBar& bar);

// The commands of `bar` (visible actions, separators aside) that a user cannot reach at the bar's
// present size: neither shown on the bar nor listed in its overflow menu.
QList<QAction*> UnreachableActions(const QToolBar& bar);

}  // namespace zt
