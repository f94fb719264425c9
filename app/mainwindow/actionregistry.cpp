/*
 * Creates the main window's named QActions and keeps each with an optional enabled rule and
 * checked rule, both in creation order and by name. Handlers run through RunGuarded, which turns a
 * std::exception into an error box titled with the program name. After each handler, and every 100
 * ms through ActionUpdater's timer, UpdateAll re-evaluates every rule and changes only the states
 * that differ.
 */
#include "app/mainwindow/actionregistry.h"

#include <QAction>
#include <QKeySequence>
#include <QTimer>
#include <QWidget>

#include <exception>

#include "app/bridge/dialogservice.h"
#include "app/mainwindow/commandicons.h"
#include "core/errors.h"
#include "core/messages.h"

namespace zt {

void ShowApplicationError(const std::string& message) {
  // The box has no parent window.
  Dialogs().Error(nullptr, QString::fromUtf8(kAppTitle), QString::fromStdString(message));
}

void ActionRegistry::RunGuarded(const std::function<void()>& f) {
  // Adapts a void command to the bool form DeliverGuarded expects.
  DeliverGuarded([&f] {
    f();
    return true;
  });
}

bool ActionRegistry::DeliverGuarded(const std::function<bool()>& deliver) {
  // The program's own exceptions derive from std::exception too.
  try {
    // Returns the deliverer's answer; after an exception the answer is false.
    return deliver();
  } catch (const std::exception& e) {
    ShowApplicationError(e.what());
  }
  return false;
}

QAction* ActionRegistry::Add(QWidget* owner, const std::string& name, const QString& caption,
                             const QString& shortcut, Rule enabled, std::function<void()> handler, Rule checked) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(QString::fromStdString(name));
  a->setIcon(CommandIcon(name));
  a->setIconVisibleInMenu(false);
  if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
  if (checked) a->setCheckable(true);
  if (handler) {
    QObject::connect(a, &QAction::triggered, owner, [this, a, h = std::move(handler)] {
      // A toggle's checked state is the rule's, not Qt's own flip.
      RunGuarded(h);
      // States are refreshed at once after the command rather than on the next timer tick. NameOf
      // gives an empty name for an action it does not know.
      if (byName_.count(NameOf(a))) UpdateAll();
    });
  }
  order_.push_back(a);
  // Registering a name again replaces its entry in byName_, while order_ keeps both actions.
  byName_[name] = Entry{a, std::move(enabled), std::move(checked)};
  names_[a] = name;
  owner->addAction(a);
  return a;
}

QAction* ActionRegistry::Find(const std::string& name) const {
  const auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.action;
}

QAction* ActionRegistry::FindByCaption(const QString& caption) const {
  for (QAction* a : order_)
    if (a->text() == caption) return a;
  return nullptr;
}

const std::string& ActionRegistry::NameOf(const QAction* action) const {
  // A static empty string, so an unknown action can still be answered with a reference.
  static const std::string none;
  const auto it = names_.find(action);
  return it == names_.end() ? none : it->second;
}

void ActionRegistry::UpdateAll() {
  for (auto& [name, e] : byName_) {
    bool on = true;
    bool checked = false;
    try {
      // With no enabled rule the action is enabled.
      on = !e.enabled || e.enabled();
      if (e.checked) checked = e.checked();
    } catch (...) {
      on = false;  // a rule that cannot be evaluated leaves its command off
    }
    // States are set only when they differ, so unchanged actions emit no change signals.
    if (e.action->isEnabled() != on) e.action->setEnabled(on);
    if (e.checked && e.action->isChecked() != checked) e.action->setChecked(checked);
  }
}

ActionUpdater::ActionUpdater(ActionRegistry& registry, QObject* parent) : QObject(parent), registry_(registry) {
  timer_ = new QTimer(this);
  // All rules are re-evaluated every 100 ms for as long as the updater exists.
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] { registry_.UpdateAll(); });
  timer_->start();
}

}  // namespace zt
