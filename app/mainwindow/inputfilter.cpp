#include "app/mainwindow/inputfilter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QShortcutEvent>
#include <QWheelEvent>
#include <QWidget>

#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"

namespace zt {

AppInputFilter::AppInputFilter(QMainWindow* main) : QObject(main), main_(main) {}

bool AppInputFilter::RuleActive() const {
  QWidget* active = QApplication::activeWindow();
  if (!active) return false;
  if (active == main_) return QApplication::activeModalWidget() == nullptr;
  return active->property(kAdoptsWheelRuleProperty).toBool();
}

bool AppInputFilter::HandleWheel(QWidget* target, int angleDelta) {
  if (!target || !RuleActive()) return false;
  QWidget* focus = QApplication::focusWidget();
  if (focus && (target == focus || focus->isAncestorOf(target))) return false;
  for (QWidget* w = target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (auto* panel = qobject_cast<TGLPanel1*>(w)) {
      if (TGLScene* scene = panel->GLScene()) {
        scene->Zoom(angleDelta >= 1 ? 1.02 : static_cast<double>(1.0f / 1.02f));
        panel->update();
        if (panel->OnMouseWheel) panel->OnMouseWheel(angleDelta);
      }
      break;
    }
  }
  return true;
}

bool AppInputFilter::ForwardShortcut(QWidget* target, QEvent* event) {
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  QWidget* window = target->window();
  if (!window || window == main_ || !window->isVisible()) return false;
  if (window->windowType() == Qt::Popup || window->isModal()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const int k = key->key();
  if (k == Qt::Key_unknown || k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta)
    return false;
  // A key the focused control takes for itself (Ctrl+B in a rich-text editor, Ctrl+Z in a line
  // edit) is its own, as it is in the main window: ask it the way Qt's shortcut map does.
  QKeyEvent probe(QEvent::ShortcutOverride, k, key->modifiers(), key->text(), key->isAutoRepeat(),
                  static_cast<ushort>(key->count()));
  probe.ignore();
  QApplication::sendEvent(target, &probe);
  if (probe.isAccepted()) return false;
  const QKeySequence seq(key->keyCombination());
  for (QAction* a : main_->actions()) {
    if (!a->isEnabled()) continue;
    for (const QKeySequence& s : a->shortcuts()) {
      if (s.matches(seq) == QKeySequence::ExactMatch) {
        a->trigger();
        return true;
      }
    }
  }
  return false;
}

bool AppInputFilter::ResolveAmbiguous(QEvent* event) {
  // Qt keeps the main window's shortcuts working in a floating tool window it owns; when the
  // tool window has a shortcut on the same key, Qt sees two and runs neither.  The tool window's
  // own command wins.
  auto* se = static_cast<QShortcutEvent*>(event);
  if (!se->isAmbiguous()) return false;
  QWidget* active = QApplication::activeWindow();
  if (!active || active == main_ || QApplication::activeModalWidget()) return false;
  QList<QAction*> own = active->actions();
  for (QWidget* w : active->findChildren<QWidget*>()) own += w->actions();
  for (QAction* a : own) {
    if (!a->isEnabled()) continue;
    for (const QKeySequence& k : a->shortcuts())
      if (k == se->key()) {
        a->trigger();
        return true;
      }
  }
  return false;
}

bool AppInputFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    if (ResolveAmbiguous(event)) return true;
  } else if (event->type() == QEvent::Wheel) {
    if (auto* w = qobject_cast<QWidget*>(watched)) {
      auto* we = static_cast<QWheelEvent*>(event);
      const int delta = we->angleDelta().y() != 0 ? we->angleDelta().y() : we->angleDelta().x();
      if (HandleWheel(w, delta)) {
        event->accept();
        return true;
      }
    }
  } else if (event->type() == QEvent::KeyPress) {
    if (auto* w = qobject_cast<QWidget*>(watched)) {
      if (ForwardShortcut(w, event)) return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zt
