// A number field of the density window.  A number longer than the field shows its start (the sign
// and the leading digits) with an ellipsis where it is cut, so that two different numbers never
// look alike; with the focus it is a plain line edit that scrolls as one types.  Its minimum
// width holds a typical number in its font.
#pragma once

#include <QLineEdit>
#include <QString>

namespace zt {

class TNumberField : public QLineEdit {
  Q_OBJECT

 public:
  // `typical`: the widest number the field is sized for ("-000.0000000").
  TNumberField(QWidget* parent, const QString& typical);

  // The text as the field shows it without the focus: whole, or cut on the right with "…".
  QString ShownText() const;
  // Whether the whole text fits the field.
  bool TextFits() const;

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int TextWidth() const;  // the room for text inside the frame and margins
  int WidthFor(const QString& text) const;
  QString typical_;
};

// `text` cut on the right with "…" to fit `width` pixels in `metrics` (whole when it fits); the
// points table's cells and the fields show numbers this way.
QString ElidedNumber(const QFontMetrics& metrics, const QString& text, int width);

}  // namespace zt
