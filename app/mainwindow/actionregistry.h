// One registry of the main window's commands: each QAction with its name, its enabling rule and
// (for toggles) its checked rule.  Menus, toolbars and tests read the same actions; an
// ActionUpdater runs the rules every 100 ms and after every command.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QTimer;
class QWidget;

namespace zt {

class ActionRegistry {
 public:
  using Rule = std::function<bool()>;

  // Adds an action owned by `owner` with the caption (with its "&"), the shortcut (may be empty),
  // the enabling rule (nullptr: always enabled) and, for a toggle, the checked rule.  The handler
  // runs inside the error boundary (see RunGuarded), then the rules are re-run.
  QAction* Add(QWidget* owner, const std::string& name, const QString& caption, const QString& shortcut,
               Rule enabled, std::function<void()> handler, Rule checked = nullptr);

  // The action registered under the name (its caption without "&" unless given a name); nullptr.
  QAction* Find(const std::string& name) const;
  QAction* FindByCaption(const QString& caption) const;
  const std::vector<QAction*>& Actions() const { return order_; }
  const std::string& NameOf(const QAction* action) const;

  // Runs every enabling and checked rule now.
  void UpdateAll();

  // The error boundary of command handlers: our exceptions and std::exception end in the
  // application's error box (the program goes on).
  static void RunGuarded(const std::function<void()>& f);
  // The same for event delivery (the program's QApplication::notify): false after an error.
  static bool DeliverGuarded(const std::function<bool()>& deliver);

 private:
  struct Entry {
    QAction* action = nullptr;
    Rule enabled, checked;
  };
  std::vector<QAction*> order_;
  std::map<std::string, Entry> byName_;
  std::map<const QAction*, std::string> names_;
};

// Runs the registry's rules on a 100 ms timer (the idle update of the action list).
class ActionUpdater : public QObject {
  Q_OBJECT
 public:
  ActionUpdater(ActionRegistry& registry, QObject* parent);
  void Update() { registry_.UpdateAll(); }
  QTimer* Timer() const { return timer_; }

 private:
  ActionRegistry& registry_;
  QTimer* timer_ = nullptr;
};

// Shows the application's error box: caption "Zentoralis", error icon, the message.
void ShowApplicationError(const std::string& message);

}  // namespace zt
