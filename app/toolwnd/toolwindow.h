// The base of every floating tool window (draw tools, "Set MO text", structure, spectrum,
// MO-composition and fragment windows...): a translucent, frameless window that stays on top,
// with a caption bar of our own (title, roll-up button, close button, double click rolls up or
// down) and a size grip.  Dragging the caption moves the window through snapRect, so its edges
// stick to the main window and to every other tool window.  Closing only hides it: tool windows
// live as long as the program and keep their place and roll-up state.
//
// A derived window puts its controls into ClientArea() (give it a layout) and calls
// SetDesignSize() once with its designed size, which becomes its minimum and unrolled size:
//
//   class TfrMyTool : public TfrTToolWnd {
//    public:
//     explicit TfrMyTool(QWidget* mainFrame = nullptr, QWidget* parent = nullptr)
//         : TfrTToolWnd(mainFrame, parent) {
//       setCaption("My tool");
//       auto* layout = new QVBoxLayout(ClientArea());
//       ...
//       SetDesignSize(200, 300);
//     }
//   };
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QSizeGrip;
class QToolButton;
class QVBoxLayout;

namespace zt {

class TToolCaptionBar;

class TfrTToolWnd : public QWidget {
  Q_OBJECT

 public:
  // Window opacity (230 of 255).
  static constexpr double kOpacity = 230.0 / 255.0;

  // `mainFrame`: the window this one snaps to (nullptr: the one given to SetMainFrame).
  // `parent`: the owner (usually the main window); the tool window stays a separate window.
  explicit TfrTToolWnd(QWidget* mainFrame = nullptr, QWidget* parent = nullptr);
  ~TfrTToolWnd() override;

  // Where derived windows put their controls (no layout yet).
  QWidget* ClientArea() const { return client_; }
  QWidget* CaptionBar() const;
  QToolButton* RollButton() const;
  QToolButton* CloseButton() const;
  QSizeGrip* SizeGrip() const { return grip_; }
  // Height of the caption bar (also the height of a rolled-up window).
  int CaptionHeight() const;

  void setCaption(const QString& caption);
  QString caption() const { return windowTitle(); }

  // The designed size: the window takes it, it becomes the minimum size and the unrolled size.
  void SetDesignSize(int width, int height);
  int ConstraintsMinWidth() const { return minWidth_; }
  int ConstraintsMinHeight() const { return minHeight_; }
  // The last size the window had while unrolled (user resizes included).
  int OrigHeight() const { return origHeight_; }
  int OrigWidth() const { return origWidth_; }

  // Roll-up: the window shrinks to its caption bar and its content is hidden; rolling down
  // gives back the content and the last unrolled height.
  void RollUp();
  void RollDown();
  void ToggleRoll();
  bool IsRolledUp() const { return rolledUp_; }

  // Options of windows that must not roll up or close by their caption (draw tools).
  void SetCaptionButtonsVisible(bool visible);
  bool CaptionButtonsVisible() const { return captionButtonsVisible_; }
  void SetRollUpEnabled(bool enabled) { rollUpEnabled_ = enabled; }
  bool RollUpEnabled() const { return rollUpEnabled_; }
  void SetSizeGripVisible(bool visible);
  // A window that docks: the first time it is shown it stands at the right of the main window's
  // document area, beside the tool windows docked there, no wider than leaves the documents
  // their room (a large window that would otherwise stand over the documents).
  void SetDocksAtRight(bool docks) { docksAtRight_ = docks; }
  bool DocksAtRight() const { return docksAtRight_; }

  // The window this one snaps to; nullptr: the one given to SetMainFrame.
  void SetSnapFrame(QWidget* mainFrame) { mainFrame_ = mainFrame; }
  QWidget* SnapFrame() const;
  // The application's main window, the default snapping reference of every tool window.
  // `clientArea` (optional) is the widget whose top is the main window's client origin; without
  // it the main window's own client origin is used.
  static void SetMainFrame(QWidget* mainFrame, QWidget* clientArea = nullptr);
  static QWidget* MainFrame();
  // Every tool window that exists, in creation order.
  static const std::vector<TfrTToolWnd*>& ToolWindows();

  // The rectangle a move to `proposed` (screen pixels) lands on: snapRect against the snap
  // frame and every other tool window.  Without a snap frame only the windows count.
  QRect SnappedGeometry(const QRect& proposed) const;
  // Moves the window's top-left corner to `topLeft` after snapping (what a caption drag does).
  void MoveSnapped(const QPoint& topLeft);

 signals:
  void RollStateChanged(bool rolledUp);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class TToolCaptionBar;
  void CaptionDoubleClicked();

  TToolCaptionBar* captionBar_ = nullptr;
  QWidget* client_ = nullptr;
  QWidget* gripRow_ = nullptr;
  QSizeGrip* grip_ = nullptr;
  QWidget* mainFrame_ = nullptr;
  int minWidth_ = 0, minHeight_ = 0;
  int origWidth_ = 0, origHeight_ = 0;
  bool rolledUp_ = false;
  bool rollUpEnabled_ = true;
  bool captionButtonsVisible_ = true;
  bool sizeGripVisible_ = true;
  bool docksAtRight_ = false;
};

}  // namespace zt
