// Where the program's windows appear on the screen.  Every window is placed when it is shown, by
// one filter on the application, so a window added later follows the same rules:
// - every window lies inside the available area of its screen (QScreen::availableGeometry),
//   frame included, shrunk when it is larger than that area;
// - a dialog the program does not place itself stands centred on the main window (whichever
//   window owns it, and anew at every show), below the main window's menu bar, in front of the
//   floating tool windows (which stay on top), and is raised and activated; while a modal one is
//   up, the tool windows that stay on top are let down to the ordinary layer below it;
// - a window that no window owns is made the main window's, so that a window manager does not
//   keep it above the questions the program asks; a progress window steps aside while a question
//   is asked during its task;
// - a tool window that would cover the main window's menu bar or toolbars the first time it
//   appears moves below them, and beside the tool windows already open when it would cover
//   one; a tool window that docks (TfrTToolWnd::DocksAtRight: the spectrum window) goes
//   instead into the dock at the right of the document area, narrowed where the documents would
//   keep less than their third; afterwards it keeps wherever the user puts it (on the screen);
// - a tool window that grows (its content asks for more room, not the user by its grip) and then leaves the screen or
//   covers another tool window is put back inside the screen, beside the one it would cover (on a
//   screen full of tools: where it covers least of them); moved so, it floats over the documents
//   and is no dock until the user takes it by its caption;
// - the tool windows standing against the left or right side of the document area are its
//   docks: the area's viewport keeps clear of them, so a maximised document window is not drawn
//   beneath them, and a document window the new margins would cut is moved (and narrowed) back
//   into the viewport;
// - the main window, once a window manager has framed it, is fitted with its frame into the
//   available area, so its status bar stays on the screen; while it starts, the tool windows it
//   opens with follow its place (see FollowStartup).
#pragma once

#include <QMargins>
#include <QMdiArea>
#include <QObject>
#include <QPointer>
#include <QElapsedTimer>
#include <QRect>

#include <functional>
#include <vector>

class QMainWindow;
class QTimer;
class QWidget;

namespace zt {

// The main window's document area; its viewport margins leave room for the docked tool windows.
class TDocumentArea : public QMdiArea {
 public:
  using QMdiArea::QMdiArea;
  void SetViewportMargins(const QMargins& margins) { setViewportMargins(margins); }
  QMargins ViewportMargins() const { return viewportMargins(); }
};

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
  // The margins the window manager's frame is going to add to a dialog it has not framed yet:
  // the main window's, with a bottom edge as thin as a side for a dialog of a fixed size (none
  // once framed, or where no frame is seen on the main window).
  QMargins ExpectedFrameMargins(const QWidget& window) const;
  // The main window's start-up, from its first show: when the window manager has framed it (the
  // frame's extents are known; at once on a platform without a window manager), its frame is
  // given the whole available area.  `showTools` shows the tool windows the main window opens
  // with, placed from its place: it runs once the window manager has confirmed that final place
  // (or put the window elsewhere kStartupRequests times), so that they appear where they stay and
  // never over the bars of a main window that is about to move.  A window manager that shows the
  // window without a frame gets them as soon as the window is seen; they are placed again
  // whenever its place changes until the start-up ends, at the final place or when no frame has
  // come kStartupLimitMs after the show (a window manager that draws none).
  void FollowStartup(std::function<void()> showTools);
  bool StartupFollowed() const { return startupDone_; }
  static constexpr int kStartupLimitMs = 30000;
  // How long the main window waits for the window manager's answer to the place it asked for
  // before it asks again.  The answer usually comes at once: the window manager's confirmation
  // ends the wait, and so does a place of its own that differs from the one asked for.
  static constexpr int kStartupAnswerMs = 2000;
  static constexpr int kStartupRequests = 4;
  // Stacks the tool windows from `top` down, in the column each stands in, 4 pixels apart, shown
  // or still hidden (so that they are shown where they stay); a window that would run past the
  // bottom of the available area is made shorter (not below kShortestTool) or, failing that, goes
  // beside the others.  The stack is kept: when the main window's frame later moves its bars, the
  // shown ones are laid out again below them.
  void StackTools(const std::vector<QWidget*>& tools, int top);
  static constexpr int kShortestTool = 120;
  // How far from a side of the document area a tool window may stand and still be docked there.
  static constexpr int kDockReach = 40;
  // The room the docked tool windows take at the left and right of `area` (global coordinates):
  // a tool window that overlaps the area and stands within kDockReach of its side, or of a tool
  // window docked there, is docked on that side.  At least a third of the area's width is left.
  static QMargins DockMargins(const QRect& area, const std::vector<QRect>& tools);
  // Sets the document area's viewport margins from the tool windows shown now.
  void UpdateDockMargins();
  // Where a window that docks at the right stands first (global frame): its right edge against
  // the tool windows docked at the right of the document area (or the area's side), its top at
  // the area's top, its width cut so that the documents keep a third of the area, but not below
  // the window's minimum.  `frame` unchanged without a visible main window.
  QRect DockAtRight(const QWidget& window, const QRect& frame) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ScheduleDockMargins();
  void ScheduleStartupStep();
  void StartupStep();
  void EndStartup();
  // Tool windows that stand over the main window's menu bar or toolbars move below them.
  void KeepToolsBelowBars();
  // A placed tool window changed its own size: back inside the screen and off the other tools.
  void Regrown(QWidget& w);

  QPointer<QMainWindow> main_;
  // Only compared: events still come while the main window comes apart.
  const QObject* mainObject_;
  const QObject* areaObject_;  // the main window's central widget
  bool settled_ = false;  // the main window has been shown and has placed its own tools
  bool marginsQueued_ = false;
  QPointer<QWidget> userSizing_;  // the window whose size grip the user holds
  std::vector<QPointer<QWidget>> stack_;  // the tools StackTools laid out, in order
  // The main window's start-up (FollowStartup).
  std::function<void()> placeStartupTools_;
  QTimer* startupPoll_ = nullptr;
  // The place the main window asked the window manager for, and the last place the window
  // manager gave it (its client rectangles): Qt moves the widget at the request already, and
  // tells it nothing when the answer is the place asked for.
  QRect requested_, reported_;
  const QObject* mainHandle_ = nullptr;  // the main window's native window while it starts
  QElapsedTimer startupClock_, sinceRequest_;
  bool startupFollowing_ = false, startupDone_ = false, startupQueued_ = false, answerAwaited_ = false;
  int startupRequests_ = 0;
  QRect toolsPlacedAt_;  // the main window's frame when the tools were last placed
  // Progress windows hidden while a question is up, by the question.
  struct Covered {
    const QObject* by;
    std::vector<QPointer<QWidget>> progress;
  };
  std::vector<Covered> covered_;
};

}  // namespace zt
