// A one-line caption that gives way to the controls beside it: too narrow for its text, it shows
// the words that fit followed by "…" (never a word cut in the middle), and its minimum width is
// that of its first word and the ellipsis, so a layout never pushes it over its neighbours.
#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QString>

namespace zt {

class TElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TElidedLabel(const QString& text, QWidget* parent = nullptr);

  // The text as shown at the label's width: whole, or its leading words and "…".
  QString ShownText() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// `text` when it fits `width` pixels in `metrics`, else its longest run of leading whole words
// (ended where a blank follows) with "…" that fits; the first word and "…" when none fits (a
// text of one word stays whole).
QString ElidedAtWords(const QFontMetrics& metrics, const QString& text, int width);

}  // namespace zt
