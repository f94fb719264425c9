/*
 * Lets a line edit show an over-long number cut on the right with an ellipsis while it lacks the
 * focus. TextWidth measures the room for text inside the style's frame and margins, and WidthFor
 * turns a text width back into a field width. paintEvent and ShownText both use TextWidth's room,
 * so the text drawn is always the elided text that fits.
 */
#include "app/docwindow/numberfield.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace zt {

namespace {
// The gap Qt's line edit keeps between its contents rectangle and the text, on each side.
constexpr int kLineEditTextMargin = 2;
}  // namespace

QString ElidedNumber(const QFontMetrics& metrics, const QString& text, int width) {
  // A text that fits is returned unchanged, and a negative width is clamped to zero before
  // eliding.
  if (metrics.horizontalAdvance(text) <= width) return text;
  return metrics.elidedText(text, Qt::ElideRight, std::max(0, width));
}

TNumberField::TNumberField(QWidget* parent, const QString& typical) : QLineEdit(parent), typical_(typical) {}

int TNumberField::TextWidth() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  const QMargins m = textMargins();
  // This is the rectangle paintEvent draws into: the contents rectangle minus the text margins and
  // the 2-pixel gap on each side.
  return r.width() - m.left() - m.right() - 2 * kLineEditTextMargin;
}

int TNumberField::WidthFor(const QString& text) const {
  // The frame, the style's contents margins and the text margins around the text.
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QSize inner(fontMetrics().horizontalAdvance(text) + 2 * kLineEditTextMargin + textMargins().left() +
                        textMargins().right() + 1,
                    fontMetrics().height());
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, inner, this).width();
}

QString TNumberField::ShownText() const { return ElidedNumber(fontMetrics(), text(), TextWidth()); }

bool TNumberField::TextFits() const { return fontMetrics().horizontalAdvance(text()) <= TextWidth(); }

QSize TNumberField::minimumSizeHint() const {
  QSize s = QLineEdit::minimumSizeHint();
  s.setWidth(std::max(s.width(), WidthFor(typical_)));
  return s;
}

QSize TNumberField::sizeHint() const {
  QSize s = QLineEdit::sizeHint();
  // The preferred width equals the minimum width, so layouts size the field for the typical number
  // rather than for the line edit's default width.
  s.setWidth(minimumSizeHint().width());
  return s;
}

void TNumberField::paintEvent(QPaintEvent* event) {
  // With the focus, or when nothing would be cut, Qt's own painting (which scrolls) is used.
  // Otherwise the style draws the frame and the elided text is drawn over it.
  if (hasFocus() || TextFits()) {
    QLineEdit::paintEvent(event);
    return;
  }
  QPainter p(this);
  QStyleOptionFrame option;
  initStyleOption(&option);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
  QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  r = r.marginsRemoved(textMargins()).adjusted(kLineEditTextMargin, 0, -kLineEditTextMargin, 0);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  p.setFont(font());
  p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}

}  // namespace zt
