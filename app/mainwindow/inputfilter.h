// Keyboard and wheel rules of the application, as one application event filter:
//  * the main window's shortcuts also work while one of its floating tool windows is active (Qt
//    does it for tool windows the main window owns; the filter forwards the keys of the others);
//    a shortcut of the tool window itself on the same key wins; nothing is forwarded while a
//    modal window is open;
//  * with the main window active (or a window that adopts the rule, even a modal one), a wheel
//    turn over a widget that is neither the focus widget nor inside it is consumed, and over an
//    OpenGL panel zooms its scene by 1.02 per notch forward and 1/1.02 back.
#pragma once

#include <QObject>

class QMainWindow;
class QWidget;

namespace zt {

// Windows that adopt the wheel rule set this property to true.
inline constexpr const char* kAdoptsWheelRuleProperty = "ztAdoptsWheelRule";

class AppInputFilter : public QObject {
  Q_OBJECT
 public:
  explicit AppInputFilter(QMainWindow* main);
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Whether a wheel event over `target` is consumed (and a GL panel zoomed); public for tests.
  bool HandleWheel(QWidget* target, int angleDelta);

 private:
  bool ForwardShortcut(QWidget* target, QEvent* event);
  bool ResolveAmbiguous(QEvent* event);
  bool RuleActive() const;
  QMainWindow* main_;
};

}  // namespace zt
