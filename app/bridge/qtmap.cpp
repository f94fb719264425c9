/*
 * Turns the program's stored colours, fonts and line types into Qt colours, fonts and pens, and
 * draws a line with arrow heads on a QPainter. MakePen feeds ToQPen and DrawLine. DrawLine asks
 * TArrow for each end's cap and ArrowHeadPath for its outline, and shortens the stroke at filled
 * heads before drawing the heads.
 */
#include "app/bridge/qtmap.h"

#include <QPainter>
#include <QVector>

#include <cmath>

#include "present/colors.h"

namespace zt {

QColor ToQColor(TColor color) {
  // clNone is tested before ColorToRGB, so it becomes fully transparent instead of being converted
  // as a colour.
  if (color == clNone) return QColor(Qt::transparent);
  const TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& color) {
  const QColor rgb = color.toRgb();
  return RGBToColor(rgb.red(), rgb.green(), rgb.blue());
}

QFont ToQFont(const TFont& font) {
  QFont f(QString::fromStdString(font.Name));
  // A positive point size wins. Otherwise the height's magnitude is taken as pixels, so a Height
  // of -13 or 13 both give 13 pixels. With neither, the family's default size stays.
  if (font.Size() > 0)
    f.setPointSize(font.Size());
  else if (font.Height != 0)
    f.setPixelSize(std::abs(font.Height));
  f.setBold(font.Style & fsBold);
  f.setItalic(font.Style & fsItalic);
  f.setUnderline(font.Style & fsUnderline);
  f.setStrikeOut(font.Style & fsStrikeOut);
  if (font.Pitch == fpFixed) {
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
  } else {
    f.setFixedPitch(false);
  }
  return f;
}

TFont FromQFont(const QFont& font) {
  TFont t;
  t.Name = font.family().toStdString();
  // Qt reports -1 for the size it was not given, so a pixel-sized font comes back as a negative
  // height, e.g. 16 pixels as -16.
  if (font.pointSize() > 0)
    t.SetSize(font.pointSize());
  else if (font.pixelSize() > 0)
    t.SetHeight(-font.pixelSize());
  uint8_t style = 0;
  if (font.bold()) style |= fsBold;
  if (font.italic()) style |= fsItalic;
  if (font.underline()) style |= fsUnderline;
  if (font.strikeOut()) style |= fsStrikeOut;
  t.Style = style;
  t.Pitch = font.fixedPitch() ? fpFixed : fpDefault;
  t.Charset = 1;
  t.Color = 0;
  return t;
}

QPen MakePen(TColor color, double width, int lineStyle) {
  QPen pen(ToQColor(color));
  pen.setWidthF(width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  const std::vector<float> pattern = TDash::Pattern(lineStyle);
  // An empty pattern is solid too.
  if (pattern.size() < 2) {
    pen.setStyle(Qt::SolidLine);
  } else {
    QVector<qreal> dashes;
    for (float v : pattern) dashes.push_back(v);
    pen.setDashPattern(dashes);  // in units of the pen width, as stored
  }
  return pen;
}

QPen ToQPen(const TLineTyp& line) { return MakePen(line.PenColor, line.Width, line.LineStyle); }

QPainterPath ArrowHeadPath(const TArrowCap& cap, QPointF tip, QPointF from, double penWidth) {
  QPainterPath path;
  const double dx = tip.x() - from.x(), dy = tip.y() - from.y();
  const double len = std::hypot(dx, dy);
  // A line of length 0 has no direction to aim along.
  if (!cap.HasHead || len == 0) return path;
  // A width of 0 or less counts as 1, so a hairline still gets a head of the cap's size.
  const double w = penWidth > 0 ? penWidth : 1;
  const double ux = dx / len, uy = dy / len;  // along the line, towards the tip
  const double h = cap.Height * w, half = cap.Width * w / 2;
  // Example: tip (10,0), from (0,0), Height 3, Width 2 and pen width 2 give h 6, half 2, base
  // (4,0), left (4,2) and right (4,-2).
  const QPointF base(tip.x() - ux * h, tip.y() - uy * h);
  const QPointF left(base.x() - uy * half, base.y() + ux * half);
  const QPointF right(base.x() + uy * half, base.y() - ux * half);
  path.moveTo(left);
  path.lineTo(tip);
  path.lineTo(right);
  if (cap.Filled) path.closeSubpath();
  return path;
}

void DrawLine(QPainter& painter, const TLineTyp& line, QPointF a, QPointF b) {
  const QPen pen = ToQPen(line);
  const TArrowCap capA = TArrow::GetArrow(line.ArrowBegin), capB = TArrow::GetArrow(line.ArrowEnd);
  const double w = line.Width > 0 ? line.Width : 1;
  const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
  QPointF p = a, q = b;
  if (len > 0) {
    const QPointF u((b.x() - a.x()) / len, (b.y() - a.y()) / len);
    // Only filled heads shorten the line. For a=(0,0), b=(100,0) and a filled end cap of Height 4
    // at width 2, the stroke stops at (92,0), under the head.
    double cutA = capA.HasHead && capA.Filled ? capA.Height * w : 0;
    double cutB = capB.HasHead && capB.Filled ? capB.Height * w : 0;
    if (cutA + cutB > len) cutA = cutB = 0;  // heads longer than the line: draw it whole
    p = a + u * cutA;
    q = b - u * cutB;
  }
  // save and restore leave the caller's pen and brush as they were.
  painter.save();
  painter.setPen(pen);
  painter.drawLine(p, q);
  QPen headPen = pen;
  // Heads are solid with sharp corners even on a dashed line, so no dash gap cuts into a head.
  headPen.setStyle(Qt::SolidLine);
  headPen.setJoinStyle(Qt::MiterJoin);
  for (int end = 0; end < 2; ++end) {
    const TArrowCap& cap = end == 0 ? capA : capB;
    // Heads are built from the unshortened ends a and b, so each tip sits on its endpoint.
    const QPainterPath head = end == 0 ? ArrowHeadPath(cap, a, b, line.Width) : ArrowHeadPath(cap, b, a, line.Width);
    if (head.isEmpty()) continue;
    if (cap.Filled) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(pen.color());
      painter.drawPath(head);
    } else {
      painter.setPen(headPen);
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(head);
    }
  }
  painter.restore();
}

}  // namespace zt
