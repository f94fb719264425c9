// Balloon hints: a small frameless bubble with a header line, an icon and a text that points at
// a widget (or at a point on the screen) and closes by itself after a while (5000 ms by default)
// or on a click (some have a close button too).  One bubble at a time: showing a new one closes the old one.
//
// Entry dialogs use it for validation failures (header "Error", error icon, at the offending
// field, which gets the focus); the document window for its title hints.  Tests read back what
// was shown last through LastShown() without looking for the widget.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPainterPath;
class QRect;
class QTimer;

namespace zt {

class BalloonTip : public QWidget {
  Q_OBJECT

 public:
  enum class Icon { None, Information, Warning, Error };
  static constexpr int kDefaultTimeout = 5000;  // ms

  // What was shown last (kept after the bubble closes).
  struct Record {
    QString header;
    QString text;
    Icon icon = Icon::None;
    QPointer<QWidget> anchor;  // the widget pointed at; null for a tip at a point
    QPoint globalPos;          // where the tip points, in screen coordinates
    int timeout = 0;           // ms; 0: stays until closed
    bool closeButton = false;  // the bubble has a close button ("x") on its header line
  };

  // Shows a tip pointing at the lower middle of `anchor`, which gets the keyboard focus.  Returns
  // the bubble (owned by itself; it deletes itself when it closes); nullptr when anchor is null.
  static BalloonTip* ShowBalloon(QWidget* anchor, const QString& header, const QString& text, Icon icon = Icon::Error,
                                 int timeout = kDefaultTimeout);
  // Shows a tip pointing at a point on the screen (the focus stays where it is).  `owner` (may be
  // null) is only used to find the screen.
  static BalloonTip* ShowAt(QWidget* owner, const QPoint& globalPos, const QString& header, const QString& text,
                            Icon icon = Icon::Information, int timeout = kDefaultTimeout);
  // Shows a tip beside `anchor`, outside `keepClear` (a rectangle in screen coordinates, such as
  // the anchor's window, whose controls it must not cover): right of it, or left of it where the
  // screen ends there, the arrow pointing sideways at the anchor's middle height.  The anchor gets
  // the keyboard focus.  nullptr when anchor is null.
  static BalloonTip* ShowBeside(QWidget* anchor, const QRect& keepClear, const QString& header, const QString& text,
                                Icon icon = Icon::Error, int timeout = kDefaultTimeout, bool closeButton = false);
  // Closes the shown tip, if any.
  static void CancelTip();
  // The tip on the screen, nullptr when none.
  static BalloonTip* Current();

  static const Record& LastShown();
  // How many tips have been shown since the last reset (tests).
  static int ShownCount();
  static void ResetLastShown();

  const Record& record() const { return record_; }
  // The closing timer (tests may fire it).
  QTimer* timer() const { return timer_; }
  // The close button, nullptr when the tip has none.
  QAbstractButton* closeButton() const { return closeButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Where the arrow stands on the bubble: on its top edge (the bubble below its point), on its
  // bottom edge, on its left edge (the bubble right of its point) or on its right edge.
  enum class Arrow { Up, Down, Left, Right };

  BalloonTip(QWidget* owner, const Record& record);
  static BalloonTip* Show(QWidget* owner, const Record& record);
  void placeAt(const QPoint& globalPos);
  void placeBeside(const QPoint& globalPos, const QRect& keepClear);
  void setArrow(Arrow arrow);
  QPainterPath shape() const;
  void applyShape();

  Record record_;
  QTimer* timer_ = nullptr;
  QLabel* headerLabel_ = nullptr;
  QLabel* iconLabel_ = nullptr;
  QLabel* textLabel_ = nullptr;
  QAbstractButton* closeButton_ = nullptr;
  Arrow arrow_ = Arrow::Up;
  int arrowAt_ = 0;  // the arrow's position along its edge, inside the bubble
};

}  // namespace zt
