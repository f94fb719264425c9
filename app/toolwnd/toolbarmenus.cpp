#include "app/toolwnd/toolbarmenus.h"

#include <QAction>
#include <QChildEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace zt {

namespace {

// Watches the bar's buttons for the menus they pop up: a menu being shown that passes the right
// edge of the bar's window is moved to end at its button's right edge.
class TPopupKeeper : public QObject {
 public:
  explicit TPopupKeeper(QToolBar& bar) : QObject(&bar), bar_(&bar) {
    bar.installEventFilter(this);
    for (QToolButton* b : bar.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) Watch(b);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == bar_ && event->type() == QEvent::ChildPolished) {
      // A button made for an action added later (polished: fully made, unlike at ChildAdded).
      if (auto* b = qobject_cast<QToolButton*>(static_cast<QChildEvent*>(event)->child())) Watch(b);
    } else if (event->type() == QEvent::Show) {
      if (auto* menu = qobject_cast<QMenu*>(watched)) Place(*menu);
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
      // The button that is about to pop up its menu: its menu may have been set or replaced
      // since (the overflow button gets its menu when the bar is laid out).
      if (auto* b = qobject_cast<QToolButton*>(watched)) WatchMenu(b);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Watch(QToolButton* button) {
    button->removeEventFilter(this);
    button->installEventFilter(this);
    WatchMenu(button);
  }

  void WatchMenu(QToolButton* button) {
    QMenu* menu = button->menu();
    if (!menu && button->defaultAction()) menu = button->defaultAction()->menu();
    if (!menu) return;
    menu->removeEventFilter(this);
    menu->installEventFilter(this);
    menu->setProperty(kButtonProperty, QVariant::fromValue<QObject*>(button));
  }

  void Place(QMenu& menu) {
    auto* button = qobject_cast<QToolButton*>(menu.property(kButtonProperty).value<QObject*>());
    if (!button || !button->isVisible() || !bar_) return;
    const QRect window = bar_->window()->frameGeometry();
    const QRect shown = menu.geometry();
    const int buttonRight = button->mapToGlobal(QPoint(button->width(), 0)).x() - 1;
    if (shown.right() <= window.right() || shown.right() <= buttonRight) return;
    int left = buttonRight - shown.width() + 1;
    if (QScreen* screen = button->screen()) left = std::max(left, screen->availableGeometry().left());
    menu.move(left, shown.top());
  }

  static constexpr const char* kButtonProperty = "zt_popup_button";
  // A plain widget pointer: the keeper goes with the bar, after its QToolBar part.
  QPointer<QWidget> bar_;
};

}  // namespace

QToolButton* AddMenuButton(QToolBar& bar, QMenu& menu) {
  QAction* action = menu.menuAction();
  bar.addAction(action);
  auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action));
  // The button's default action carries the menu (QToolButton::menu() stays empty: setting it
  // too would take the action off the button).
  if (button) button->setPopupMode(QToolButton::InstantPopup);
  return button;
}

void KeepPopupsByButton(QToolBar& bar) { new TPopupKeeper(bar); }

QToolButton* OverflowButton(const QToolBar& bar) {
  return bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
}

QList<QAction*> UnreachableActions(const QToolBar& bar) {
  QList<QAction*> listed;
  if (QToolButton* overflow = OverflowButton(bar); overflow && overflow->isVisible() && overflow->isEnabled())
    if (QMenu* menu = overflow->menu()) listed = menu->actions();
  QList<QAction*> unreachable;
  for (QAction* a : bar.actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    QWidget* shown = bar.widgetForAction(a);
    if (shown && shown->isVisible() && bar.rect().contains(shown->geometry())) continue;
    if (!listed.contains(a)) unreachable.push_back(a);
  }
  return unreachable;
}

}  // namespace zt
