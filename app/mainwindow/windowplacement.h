// Where the program's windows appear on the screen.  Every window is placed when it is shown, by
// one filter on the application, so a window added later follows the same rules:
// - every window lies inside the available area of its screen (QScreen::availableGeometry),
//   frame included, shrunk when it is larger than that area;
// - a dialog stands over the window that owns it, in front of the floating tool windows (which
//   stay on top), and is raised and activated;
// - a tool window that would cover the main window's menu bar or toolbars the first time it
//   appears moves below them, and beside the tool windows already open when it would cover
//   one; afterwards it keeps wherever the user puts it (on the screen);
// - the main window, once a window manager has framed it, is fitted with its frame into the
//   available area, so its status bar stays on the screen.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QMainWindow;
class QWidget;

namespace zt {

class TWindowPlacement : public QObject {
 public:
  // `main`: the window whose menu bar and toolbars tool windows keep clear of.
  explicit TWindowPlacement(QMainWindow* main);

  // The rectangle moved, and shrunk where it is larger, to lie inside `area`.
  static QRect FitInside(const QRect& rect, const QRect& area);
  // The available area of the screen a window is on (its centre's screen, else the primary).
  static QRect AvailableArea(const QWidget& window);
  // The band of the main window from its frame's top to the top of its central widget (menu bar
  // and toolbars), in global coordinates; empty without a main window.
  QRect BarsBand() const;
  // Places a window that is being shown, by the rules above.
  void Place(QWidget& window);
  // Fits the main window's frame into the available area (once it is framed).
  void FitMainWindow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QMainWindow> main_;
  bool settled_ = false;  // the main window has been shown and has placed its own tools
};

}  // namespace zt
