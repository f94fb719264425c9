/*
 * Shortens a one-line caption at word boundaries. ElidedAtWords picks the text for a width, and
 * TElidedLabel uses it with its own font metrics both to paint and to report its minimum width.
 * Whenever the whole text fits, the label paints as a plain QLabel.
 */
#include "app/toolwnd/elidedlabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace zt {

namespace {
const QString kEllipsis = QStringLiteral("\u2026");
}

QString ElidedAtWords(const QFontMetrics& metrics, const QString& text, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  QString best;
  // The scan starts at index 1, so a leading blank never gives an empty word. For "Bond angle
  // tool", the candidates are "Bond…" and then "Bond angle…". The first candidate is kept even
  // when too wide; a later one is kept only if it fits.
  for (qsizetype blank = text.indexOf(QLatin1Char(' '), 1); blank > 0; blank = text.indexOf(QLatin1Char(' '), blank + 1)) {
    const QString candidate = text.left(blank).trimmed() + kEllipsis;
    if (best.isEmpty() || metrics.horizontalAdvance(candidate) <= width) best = candidate;
    if (metrics.horizontalAdvance(candidate) > width) break;
  }
  return best.isEmpty() ? text : best;
}

TElidedLabel::TElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // Preferred lets a layout shrink the label below its size hint, down to minimumSizeHint.
  setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

QString TElidedLabel::ShownText() const { return ElidedAtWords(fontMetrics(), text(), contentsRect().width()); }

QSize TElidedLabel::minimumSizeHint() const {
  const QSize whole = QLabel::minimumSizeHint();
  // The frame and margin width: the whole hint less the text's own advance.
  const int frame = whole.width() - fontMetrics().horizontalAdvance(text());
  // Width 0 makes ElidedAtWords return the first word and "…". The min keeps a one-word text at
  // its whole width.
  return QSize(std::min(whole.width(), frame + fontMetrics().horizontalAdvance(ElidedAtWords(fontMetrics(), text(), 0))),
               whole.height());
}

void TElidedLabel::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  // Anything other than eliding is left to QLabel's own painting.
  if (shown == text()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), shown,
                        foregroundRole());
}

}  // namespace zt
