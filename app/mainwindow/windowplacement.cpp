#include "app/mainwindow/windowplacement.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSizeGrip>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <QMoveEvent>
#include <QResizeEvent>

#include <algorithm>
#include <vector>

#include "app/bridge/progresswindow.h"
#include "app/toolwnd/toolwindow.h"
#include "core/progress.h"

namespace zt {

namespace {

// Set on a tool window once it has had its first place: later shows keep where the user put it.
constexpr const char* kPlacedProperty = "zt_placed";
// Set on a tool window that the placement moved to make room for its grown size: it floats over
// the documents for a while (the MO composition window's 3D page) and is no dock, until the user
// takes it by its caption.
constexpr const char* kFloatedProperty = "zt_floated";
// Set on a dialog this filter centred: its move is ours, not a place the program chose for it.
constexpr const char* kCentredProperty = "zt_centred";

bool IsPlacedKind(const QWidget& w) {
  if (!w.isWindow()) return false;
  switch (w.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
      return true;
    default:  // popups, tool tips, the splash screen, desktop
      return false;
  }
}

bool IsDialog(const QWidget& w) {
  return qobject_cast<const QDialog*>(&w) || w.windowType() == Qt::Dialog || w.windowType() == Qt::Sheet;
}

// The program's tool windows (structure, fragments, MO composition, draw tools...), not the
// drop-down palettes and balloons that come and go beside them.
bool IsToolWindow(const QWidget& w) { return w.isWindow() && qobject_cast<const TfrTToolWnd*>(&w); }

// Whether a visible window of the program other than `except` stays on top.
bool AnyStaysOnTop(const QWidget* except) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != except && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) return true;
  return false;
}

// The frame of a window: the window manager's once framed, else its own rectangle.
QRect FrameOf(const QWidget& w) { return w.frameGeometry(); }

// The margins of a window's frame as Qt knows them (none before the window manager has framed it).
QMargins FrameMarginsOf(const QWidget& w) {
  const QRect frame = w.frameGeometry(), client = w.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

// Moves a window so that its frame takes `frame` (the client follows the frame's margins).
void SetFrame(QWidget& w, const QRect& frame) {
  const QRect now = w.frameGeometry();
  const QMargins margins = FrameMarginsOf(w);
  if (frame.size() != now.size()) {
    const QSize size = frame.marginsRemoved(margins).size().expandedTo(w.minimumSize());
    w.resize(size);
  }
  w.move(frame.topLeft());  // move() places the frame's corner of a top-level window
}

// The other visible tool windows' frames.
std::vector<QRect> OtherTools(const QWidget& w) {
  std::vector<QRect> frames;
  for (QWidget* other : QApplication::topLevelWidgets())
    if (other != &w && other->isVisible() && other->windowType() == Qt::Tool && !IsDialog(*other))
      frames.push_back(other->frameGeometry());
  return frames;
}

int Overlaps(const QRect& frame, const std::vector<QRect>& others) {
  int n = 0;
  for (const QRect& o : others) n += frame.intersects(o);
  return n;
}

// How much of the other windows `frame` covers (pixels).
long long CoveredArea(const QRect& frame, const std::vector<QRect>& others) {
  long long covered = 0;
  for (const QRect& o : others) {
    const QRect both = frame.intersected(o);
    if (!both.isEmpty()) covered += static_cast<long long>(both.width()) * both.height();
  }
  return covered;
}

// A tool window's first place: where it is when that covers no other tool window, else beside one
// it covers (to its right, then to its left) where that stays on the screen and covers none.
// When every place beside covers one or leaves the screen (a screen full of tools), the place
// beside cut at the screen's edge (down to three quarters of the width, not below the window's
// minimum) or moved onto the screen that covers least of them, if that is less than where it is.
QRect BesideOtherTools(const QWidget& w, const QRect& frame, const QRect& area) {
  const std::vector<QRect> others = OtherTools(w);
  if (Overlaps(frame, others) == 0) return frame;
  std::vector<QRect> beside;
  for (const QRect& o : others) {
    if (!frame.intersects(o)) continue;
    QRect right = frame, left = frame;
    right.moveLeft(o.right() + 1);
    left.moveRight(o.left() - 1);
    for (const QRect& candidate : {right, left}) {
      if (area.contains(candidate) && Overlaps(candidate, others) == 0) return candidate;
      beside.push_back(candidate);
    }
  }
  QRect best = frame;
  long long least = CoveredArea(frame, others);
  const int narrowest = std::max(frame.width() * 3 / 4, w.minimumWidth() + frame.width() - w.width());
  for (const QRect& candidate : beside) {
    const QRect cut = candidate.intersected(QRect(area.left(), candidate.top(), area.width(), candidate.height()));
    const QRect moved = TWindowPlacement::FitInside(candidate, area);
    for (const QRect& place : {cut, moved}) {
      if (!area.contains(place) || place.width() < narrowest || place.height() != frame.height()) continue;
      const long long covered = CoveredArea(place, others);
      if (covered < least) {
        least = covered;
        best = place;
      }
    }
  }
  return best;
}

}  // namespace

TWindowPlacement::TWindowPlacement(QMainWindow* main) : QObject(main), main_(main), mainObject_(main), areaObject_(main ? main->centralWidget() : nullptr) {}

QRect TWindowPlacement::FitInside(const QRect& rect, const QRect& area) {
  if (area.isEmpty()) return rect;
  QRect r(rect.topLeft(), rect.size().boundedTo(area.size()));
  r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
  r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
  return r;
}

QRect TWindowPlacement::AvailableArea(const QWidget& window) {
  QScreen* screen = QGuiApplication::screenAt(window.frameGeometry().center());
  if (!screen) screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

QRect TWindowPlacement::BarsBand() const {
  if (!main_ || !main_->isVisible() || !main_->centralWidget()) return {};
  const QRect frame = main_->frameGeometry();
  const int bottom = main_->centralWidget()->mapToGlobal(QPoint(0, 0)).y() - 1;
  if (bottom < frame.top()) return {};
  return QRect(QPoint(frame.left(), frame.top()), QPoint(frame.right(), bottom));
}

QMargins TWindowPlacement::ExpectedFrameMargins(const QWidget& w) const {
  // A window manager frames a window only once it is mapped, and tells the frame's size later
  // still (on a busy machine long after the window is seen).  A dialog placed as if it had no
  // frame would come up with its title bar where its client was meant to be, and move a moment
  // later, under a click the user already aimed.  The same window manager frames the program's
  // dialogs as it framed the main window, but for the handle that window managers draw along the
  // bottom of a window the user can size (the main window's bottom edge is thicker than its
  // sides): a dialog of a fixed size gets none, and its bottom edge is as thin as a side.
  if (!IsDialog(w) || (w.windowFlags() & Qt::FramelessWindowHint) || !FrameMarginsOf(w).isNull() || !main_ ||
      !main_->isVisible())
    return {};
  QMargins margins = FrameMarginsOf(*main_);
  const bool plausible = margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0;
  if (!plausible) return {};
  if (w.minimumSize() == w.maximumSize()) margins.setBottom(std::min(margins.bottom(), margins.left()));
  return margins;
}

void TWindowPlacement::Place(QWidget& w) {
  if (!IsPlacedKind(w) || &w == main_) return;
  // A dialog the program has not put anywhere: where this places it stays ours, so that a later
  // show (a window shown once to lay itself out, then run modally) places it anew.
  const bool ours = IsDialog(w) && (!w.testAttribute(Qt::WA_Moved) || w.property(kCentredProperty).toBool());
  const QRect area = AvailableArea(w);
  // Until the window manager has framed the window, the frame it is going to have.
  const QMargins expected = ExpectedFrameMargins(w);
  const QRect current = FrameOf(w) + expected;
  QRect frame = FitInside(current, area);
  if (w.windowType() == Qt::Tool && !IsDialog(w) && !w.property(kPlacedProperty).toBool()) {
    // The first place of a tool window keeps clear of the menu bar and the toolbars.
    const QRect bars = BarsBand();
    if (!bars.isEmpty() && frame.intersects(bars)) frame.moveTop(bars.bottom() + 1);
    frame = FitInside(frame, area);
    const auto* tool = qobject_cast<const TfrTToolWnd*>(&w);
    if (tool && tool->DocksAtRight())
      frame = FitInside(DockAtRight(w, frame), area);
    else if (settled_)  // the main window arranges the tools it opens with itself; later ones go beside them
      frame = BesideOtherTools(w, frame, area);
    w.setProperty(kPlacedProperty, true);
  }
  // The questions (modal dialogs and boxes) and the progress window; the analysis windows that
  // are dialogs keep the places of tool windows.
  const bool question = IsDialog(w) && (w.isModal() || w.windowModality() != Qt::NonModal || qobject_cast<const TfrProgress*>(&w));
  if (question && ours) {
    // A dialog the program has not placed itself stands centred on the main window (on the
    // window that owns it while the main window is not shown), as Qt would centre it on its
    // parent.  Moving it here keeps Qt from centring it again when the show goes on.
    const QWidget* over = main_ && main_->isVisible() ? main_.data() : nullptr;
    if (!over && w.parentWidget() && w.parentWidget()->window()->isVisible()) over = w.parentWidget()->window();
    if (over) {
      frame.moveCenter(FrameOf(*over).center());
      frame = FitInside(frame, AvailableArea(*over));
      w.setProperty(kCentredProperty, true);
    }
  }
  if (IsDialog(w) && main_ && main_->isVisible() && main_->menuWidget()) {
    // Over the main window, but never over its menu bar.
    const QWidget* menu = main_->menuWidget();
    const QRect bar(menu->mapToGlobal(QPoint(0, 0)), menu->size());
    if (frame.intersects(bar)) {
      // Below the bar, and shorter where the screen leaves less room below it than it is high.
      const QRect below(QPoint(area.left(), std::min(bar.bottom() + 1, area.bottom())), area.bottomRight());
      frame = FitInside(frame.translated(0, bar.bottom() + 1 - frame.top()), below);
    }
  }
  // (Qt puts the client of a window it knows no frame of where the frame is asked for.)  A dialog
  // of ours already in its place is moved there all the same: a dialog not moved is centred by Qt
  // as its show goes on, by the client alone, and comes up beside the place this gives it.
  if (frame != current || (ours && !w.testAttribute(Qt::WA_Moved))) SetFrame(w, frame - expected);
  if (ours) w.setProperty(kCentredProperty, true);
}

namespace {

// Platforms on which no window manager frames the windows: a window's frame is its own rectangle
// from the start.
bool FramesNever() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

void TWindowPlacement::FollowStartup(std::function<void()> showTools) {
  placeStartupTools_ = std::move(showTools);
  if (startupDone_) return;
  toolsPlacedAt_ = QRect();
  if (!startupFollowing_) {
    startupFollowing_ = true;
    startupClock_.start();
    // Before the window manager has said anything, the window is where Qt created it.
    if (main_) {
      reported_ = main_->geometry();
      mainHandle_ = main_->windowHandle();
    }
    // The frame's extents come as a property of the window, which Qt reads when asked and which
    // no event announces: they are asked for until known.
    startupPoll_ = new QTimer(this);
    startupPoll_->setInterval(100);
    connect(startupPoll_, &QTimer::timeout, this, [this] { StartupStep(); });
    startupPoll_->start();
  }
  // Without a window manager the window's place is final at once: the tools are placed from it
  // now, and a tool placed afterwards (by the user or the program) keeps its place.
  if (FramesNever())
    StartupStep();
  else
    ScheduleStartupStep();
}

void TWindowPlacement::ScheduleStartupStep() {
  if (startupQueued_) return;
  startupQueued_ = true;
  QTimer::singleShot(0, this, [this] { StartupStep(); });
}

void TWindowPlacement::StartupStep() {
  startupQueued_ = false;
  if (!startupFollowing_ || !main_) return;
  if (!main_->isVisible() || !main_->windowHandle()) return;  // the poll comes back
  QWindow& handle = *main_->windowHandle();
  mainHandle_ = &handle;
  const bool never = FramesNever();
  const QMargins margins = handle.frameMargins();
  const bool framed = never || !margins.isNull();
  const bool timedOut = startupClock_.elapsed() >= kStartupLimitMs;
  const auto placeTools = [this, &margins] {
    // Only when the main window or its document area has moved since the tools were placed: a
    // tool the user takes meanwhile is not put back.
    const QRect client = main_->geometry();
    QRect key = client.marginsAdded(margins);
    if (main_->centralWidget()) key.setTopLeft(main_->centralWidget()->mapToGlobal(QPoint(0, 0)));
    if (key == toolsPlacedAt_) return;
    toolsPlacedAt_ = key;
    if (placeStartupTools_) placeStartupTools_();
    // A window docked while the main window started (an output named on the command line) docks
    // again in the area the main window's final place leaves.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      const auto* tool = qobject_cast<const TfrTToolWnd*>(w);
      if (tool && tool->DocksAtRight() && w->isVisible() && w->property(kPlacedProperty).toBool() &&
          !w->property(kFloatedProperty).toBool())
        SetFrame(*w, FitInside(DockAtRight(*w, FrameOf(*w)), AvailableArea(*w)));
    }
  };
  if (answerAwaited_) {
    // The window manager's confirmation of the place asked for ends the wait at once; without an
    // answer the place is asked for again after a while.
    if (reported_ != requested_ && sinceRequest_.elapsed() < kStartupAnswerMs && !timedOut) return;
    answerAwaited_ = false;
  }
  const QRect area = AvailableArea(*main_);
  const QRect frame = main_->geometry().marginsAdded(margins);
  const bool ownSize = main_->isMaximized() || main_->isFullScreen() || main_->isMinimized();
  if (framed && !ownSize && !area.isEmpty() && frame != area && startupRequests_ < kStartupRequests && !timedOut) {
    // The frame takes the whole available area: the client is that area less the frame's extents.
    ++startupRequests_;
    requested_ = area.marginsRemoved(margins);
    main_->setGeometry(requested_);
    if (!never) {
      answerAwaited_ = true;
      sinceRequest_.start();
      return;
    }
  }
  if (framed || timedOut) {
    placeTools();
    EndStartup();
  } else if (handle.isExposed()) {
    // On the screen without a frame (a window manager frames a window before it shows it): one
    // that draws none, or none at all.  The tools come now and follow the window while a frame
    // may still come.
    placeTools();
  }
}

void TWindowPlacement::EndStartup() {
  startupFollowing_ = false;
  startupDone_ = true;
  mainHandle_ = nullptr;
  if (startupPoll_) {
    startupPoll_->stop();
    startupPoll_->deleteLater();
    startupPoll_ = nullptr;
  }
  KeepToolsBelowBars();
}

void TWindowPlacement::KeepToolsBelowBars() {
  if (!main_ || !main_->isVisible()) return;
  // The tool windows placed below the bars before the main window had its final place keep clear
  // of them; the stack the main window made of its own tools is laid out again as a whole, so
  // that moving one down does not put it over the next.
  const QRect bars = BarsBand();
  if (bars.isEmpty()) return;
  bool stackUnderBars = false;
  std::vector<QWidget*> stackedShown;
  for (const QPointer<QWidget>& w : stack_) {
    if (!w || !w->isVisible()) continue;
    stackedShown.push_back(w.data());
    stackUnderBars = stackUnderBars || FrameOf(*w).intersects(bars);
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowType() != Qt::Tool || IsDialog(*w)) continue;
    if (std::find(stackedShown.begin(), stackedShown.end(), w) != stackedShown.end()) continue;
    QRect frame = FrameOf(*w);
    if (!frame.intersects(bars)) continue;
    frame.moveTop(bars.bottom() + 1);
    SetFrame(*w, FitInside(frame, AvailableArea(*w)));
  }
  if (stackUnderBars) StackTools(stackedShown, bars.bottom() + 1);
}

void TWindowPlacement::StackTools(const std::vector<QWidget*>& tools, int top) {
  stack_.clear();
  for (QWidget* w : tools)
    if (w) stack_.emplace_back(w);
  for (QWidget* w : tools) {
    if (!w) continue;
    const QRect area = AvailableArea(*w);
    QRect frame = FrameOf(*w);
    frame.moveTop(top);
    bool beside = false;
    if (!area.isEmpty() && frame.bottom() > area.bottom()) {
      // The last ones of a tall stack on a small screen: shorter, while they stay usable.
      const int margins = frame.height() - w->height();
      const int room = area.bottom() - top + 1 - margins;
      if (room >= kShortestTool) {
        w->setMinimumHeight(std::min(w->minimumHeight(), room));
        frame.setHeight(room + margins);
      } else {
        frame = BesideOtherTools(*w, FitInside(frame, area), area);
        beside = true;
      }
    }
    SetFrame(*w, frame);
    if (!beside) top = frame.bottom() + 1 + 4;
  }
}

QMargins TWindowPlacement::DockMargins(const QRect& area, const std::vector<QRect>& tools) {
  if (area.isEmpty()) return {};
  // +1 docked at the right, -1 at the left; a window joins a side through one docked there.
  std::vector<int> side(tools.size(), 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < tools.size(); ++i) {
      const QRect& t = tools[i];
      if (side[i] != 0 || !t.intersects(area)) continue;
      bool right = t.right() >= area.right() - kDockReach;
      bool left = !right && t.left() <= area.left() + kDockReach;
      for (size_t j = 0; j < tools.size() && !right && !left; ++j) {
        const QRect& d = tools[j];
        if (side[j] > 0 && t.left() < d.left() && t.right() >= d.left() - kDockReach) right = true;
        if (side[j] < 0 && t.right() > d.right() && t.left() <= d.right() + kDockReach) left = true;
      }
      if (right || left) {
        side[i] = right ? 1 : -1;
        changed = true;
      }
    }
  }
  int l = 0, r = 0;
  for (size_t i = 0; i < tools.size(); ++i) {
    if (side[i] > 0) r = std::max(r, area.right() - tools[i].left() + 1);
    if (side[i] < 0) l = std::max(l, tools[i].right() - area.left() + 1);
  }
  // The documents keep a third of the width: the wider dock gives way first.
  int excess = l + r - area.width() * 2 / 3;
  if (excess > 0) {
    int& wider = r >= l ? r : l;
    int& other = r >= l ? l : r;
    const int cut = std::min(wider, excess);
    wider -= cut;
    other -= std::min(other, excess - cut);
  }
  return QMargins(l, 0, r, 0);
}

void TWindowPlacement::UpdateDockMargins() {
  marginsQueued_ = false;
  if (!main_) return;
  auto* area = dynamic_cast<TDocumentArea*>(main_->centralWidget());
  if (!area) return;
  std::vector<QRect> tools;
  if (main_->isVisible() && !main_->isMinimized())
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && IsToolWindow(*w) && !w->property(kFloatedProperty).toBool()) tools.push_back(FrameOf(*w));
  const QRect inside = area->rect();
  const QMargins margins = DockMargins(QRect(area->mapToGlobal(inside.topLeft()), inside.size()), tools);
  if (margins == area->ViewportMargins()) return;
  area->SetViewportMargins(margins);
  // The documents keep to the room the docks leave them: a window that now reaches under a dock
  // (or was put there before the dock came) moves back into the viewport, narrowed where wider.
  const QRect room = area->viewport()->rect();
  for (QMdiSubWindow* sub : area->subWindowList())
    if (sub->isVisible() && !sub->isMaximized() && !sub->isMinimized() && !room.contains(sub->geometry()))
      sub->setGeometry(FitInside(sub->geometry(), room));
}

QRect TWindowPlacement::DockAtRight(const QWidget& window, const QRect& frame) const {
  if (!main_ || !main_->isVisible() || !main_->centralWidget()) return frame;
  const QWidget* central = main_->centralWidget();
  const QRect area(central->mapToGlobal(QPoint(0, 0)), central->size());
  std::vector<QRect> tools;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &window && w->isVisible() && IsToolWindow(*w) && !w->property(kFloatedProperty).toBool())
      tools.push_back(FrameOf(*w));
  const QMargins docks = DockMargins(area, tools);
  // The room between the docks, of which the documents keep what DockMargins leaves them.
  const int right = area.right() - docks.right();
  const int room = area.width() - docks.left() - docks.right();
  const int documents = area.width() - area.width() * 2 / 3;
  const int margins = frame.width() - window.width();
  const int width = std::max(std::min(frame.width(), room - documents), window.minimumWidth() + margins);
  QRect r(frame.topLeft(), QSize(width, frame.height()));
  r.moveRight(right);
  r.moveTop(area.top());
  return r;
}

void TWindowPlacement::ScheduleDockMargins() {
  if (marginsQueued_) return;
  marginsQueued_ = true;
  QTimer::singleShot(0, this, [this] { UpdateDockMargins(); });
}

void TWindowPlacement::Regrown(QWidget& w) {
  const QRect area = AvailableArea(w);
  QRect frame = FitInside(FrameOf(w), area);
  frame = BesideOtherTools(w, frame, area);
  if (frame == FrameOf(w)) return;
  SetFrame(w, frame);
  w.setProperty(kFloatedProperty, true);
  ScheduleDockMargins();
}

bool TWindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // (The native window is only compared: the main window may be coming apart, and then it is no
  // longer a main window to ask for its native window.)
  if (startupFollowing_ && mainHandle_ && watched == mainHandle_) {
    // The window manager's answers come to the main window's native window first: its place as
    // the window manager has it (the widget hears only of a place that differs from the one it
    // asked for), and its exposure (shown, framed or not).
    if (event->spontaneous() && type == QEvent::Move) reported_.moveTopLeft(static_cast<QMoveEvent*>(event)->pos());
    if (event->spontaneous() && type == QEvent::Resize) reported_.setSize(static_cast<QResizeEvent*>(event)->size());
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Expose) ScheduleStartupStep();
  }
  if (!watched->isWidgetType()) return QObject::eventFilter(watched, event);
  // A window sized by its grip is the user's to size.
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) && qobject_cast<QSizeGrip*>(watched))
    userSizing_ = type == QEvent::MouseButtonPress ? static_cast<QWidget*>(watched)->window() : nullptr;
  // A tool window taken by its caption is the user's to place: it docks again where it is put.
  if (type == QEvent::MouseButtonPress)
    if (auto* tool = qobject_cast<TfrTToolWnd*>(static_cast<QWidget*>(watched)->window());
        tool && watched == tool->CaptionBar() && tool->property(kFloatedProperty).toBool()) {
      tool->setProperty(kFloatedProperty, QVariant());
      ScheduleDockMargins();
    }
  if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize) {
    auto* w = static_cast<QWidget*>(watched);
    const bool tool = IsToolWindow(*w);
    if (tool || watched == mainObject_ || watched == areaObject_) ScheduleDockMargins();
    if (startupFollowing_ && (watched == mainObject_ || watched == areaObject_)) {
      // The window manager's answer to the place the main window asked for (or its own place for
      // it, or the bars above the document area laid out anew).
      if (watched == mainObject_ && event->spontaneous()) answerAwaited_ = false;
      ScheduleStartupStep();
    }
    // A tool window the program made larger (its content grew), not one the user is sizing.
    if (tool && type == QEvent::Resize && w->isVisible() && w->property(kPlacedProperty).toBool() &&
        w != userSizing_) {
      const auto* resize = static_cast<QResizeEvent*>(event);
      if (resize->oldSize().isValid() &&
          (resize->size().width() > resize->oldSize().width() || resize->size().height() > resize->oldSize().height())) {
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, this, [this, guard] {
          if (guard && guard->isVisible()) Regrown(*guard);
        });
      }
    }
  }
  if (type == QEvent::Hide) {
    // A question asked during a task is answered: the progress window it hid comes back.
    for (auto it = covered_.begin(); it != covered_.end(); ++it) {
      if (it->by != watched) continue;
      const std::vector<QPointer<QWidget>> progress = it->progress;
      covered_.erase(it);
      for (const QPointer<QWidget>& p : progress)
        if (p && IsProgressShown()) p->show();
      break;
    }
  }
  if (type == QEvent::Hide && watched->property(kCentredProperty).toBool()) {
    // Centred again at the next show, unless the program places it itself before then.
    auto* w = static_cast<QWidget*>(watched);
    w->setAttribute(Qt::WA_Moved, false);
    w->setProperty(kCentredProperty, false);
  }
  if (type == QEvent::WindowActivate) {
    // A modal window is in front of the floating tools whenever it has the keyboard: the window
    // manager may have raised them over it while it was being mapped.
    auto* w = static_cast<QWidget*>(watched);
    if (w->isWindow() && IsDialog(*w) && w->isModal() && AnyStaysOnTop(w)) w->raise();
  }
  if (type != QEvent::Show) return QObject::eventFilter(watched, event);
  auto* w = static_cast<QWidget*>(watched);
  if (!IsPlacedKind(*w)) return QObject::eventFilter(watched, event);
  if (w == main_) {
    // A window manager frames the window after it is shown, and how long that takes depends on
    // the machine's load: the start-up follows the window until its frame is known.
    // A main window that opens tools with it starts the following itself, from its own show
    // (after this filter), so that its tools come with the start-up's end even where that end
    // is at once; any other is followed from the next turn.
    QTimer::singleShot(0, this, [this] {
      settled_ = true;
      if (!startupFollowing_ && !startupDone_) FollowStartup(placeStartupTools_);
    });
    return QObject::eventFilter(watched, event);
  }
  // A window of the program that no window owns (the progress window, a box shown while no
  // window was active) belongs to the main window: otherwise a window manager keeps it above
  // every window of the program, the questions asked in front of it included.
  if (main_ && main_->windowHandle() && w->windowHandle() && !w->windowHandle()->transientParent())
    w->windowHandle()->setTransientParent(main_->windowHandle());
  // A dialog shown while tool windows stay on top joins their layer before it is mapped: the
  // window manager puts a window it maps at the top of its layer, so the dialog stands in front
  // of the tools without moving or hiding them (and is raised again whenever it is activated).
  if (IsDialog(*w) && AnyStaysOnTop(w) && w->windowHandle())
    w->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
  if (IsDialog(*w) && w->isModal() && !qobject_cast<TfrProgress*>(w)) {
    // A question asked during a task (the Spartan companions, a reader's warning): its progress
    // window steps aside until it is answered, so that nothing covers the question.
    Covered covered{w, {}};
    for (QWidget* other : QApplication::topLevelWidgets())
      if (qobject_cast<TfrProgress*>(other) && other->isVisible()) {
        covered.progress.emplace_back(other);
        other->hide();
      }
    if (!covered.progress.empty()) covered_.push_back(std::move(covered));
  }
  Place(*w);
  QPointer<QWidget> guard(w);
  const bool dialog = IsDialog(*w);
  // Once framed (the frame's size is known only then), again; a dialog comes to the front.
  QTimer::singleShot(150, this, [this, guard, dialog] {
    if (!guard || !guard->isVisible()) return;
    Place(*guard);
    if (dialog) {
      guard->raise();
      // A window that takes no keyboard (the progress window of a load) is not activated: the
      // keyboard stays where it is.
      if (!guard->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) guard->activateWindow();
    }
  });
  return QObject::eventFilter(watched, event);
}

}  // namespace zt
