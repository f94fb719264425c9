/*
 * Draws chart primitives through a QPainter with its own current pen, brush, font, position and
 * clip, and puts integer pixel coordinates on pixel centres. Drawing calls skip points that are
 * not finite or lie beyond kFar, then go through Stroke, Fill or Text. When the painter writes
 * SVG, those three compare what they draw with the clip kept in device coordinates and cut it
 * themselves. Save and Restore carry that clip along with the painter's own state, so they must be
 * paired around transforms. ThinCurveToColumns, sized by CanvasColumnsPerUnit, drops points of
 * dense curves that share a device column.
 */
#include "app/chart/chartcanvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>

#include <cmath>

#include "app/bridge/qtmap.h"
#include "app/chart/chartfonts.h"
#include "present/colors.h"

namespace zt {
namespace {

bool Finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Beyond this the raster engine spends its time on clipping; nothing that far off is visible.
constexpr double kFar = 4.0 * TChartGeometry::kPixelLimit;
// Rejects NaN and infinities as well as coordinates more than kFar from the origin on either axis.
bool Reasonable(QPointF p) { return Finite(p) && std::fabs(p.x()) <= kFar && std::fabs(p.y()) <= kFar; }

}  // namespace

// From a pixel position to where Qt draws it.  Qt fills sample a pixel at its centre x + 0.5;
// anti-aliased strokes are centred there too, while aliased strokes already put pixel x at x.
double TChartCanvas::Offset() const { return painter_.testRenderHint(QPainter::Antialiasing) ? 0.5 : 0.0; }
// Example: with anti-aliasing on, (3,4) becomes (3.5,4.5). Without it, the point is unchanged.
QPointF TChartCanvas::Centre(QPointF p) const {
  const double o = Offset();
  return QPointF(p.x() + o, p.y() + o);
}
// Always half a pixel, because fills sample pixel centres whatever the anti-aliasing.
QPointF TChartCanvas::FillCentre(QPointF p) { return QPointF(p.x() + 0.5, p.y() + 0.5); }

// A scale of 0, a negative scale or NaN becomes 1.
TChartCanvas::TChartCanvas(QPainter& painter, TChartGeometry& geometry, bool forExport, double scale)
    : painter_(painter), geometry_(geometry), forExport_(forExport), scale_(scale > 0 ? scale : 1) {
  // Qt's SVG writer drops clipping; the canvas then clips what it draws itself.
  softClip_ = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::SVG;
  // Starts with a black one-pixel solid pen, a white brush and the default TFont.
  pen_ = MakePen(clBlack, 1, 0);
  brush_ = QBrush(Qt::white);
  SetFont(TFont());
  ApplyRenderHints();
}

// ---- state ------------------------------------------------------------------------------------

void TChartCanvas::SetPen(TColor color, double width, int dashStyle) {
  // clNone gives no pen rather than a transparent one, so Stroke and the line calls return early.
  if (color == clNone) {
    SetNoPen();
    return;
  }
  // A width of 0 or less becomes 1.
  pen_ = MakePen(color, width > 0 ? width : 1, dashStyle);
}

void TChartCanvas::SetPen(const QPen& pen) { pen_ = pen; }
void TChartCanvas::SetNoPen() { pen_ = QPen(Qt::NoPen); }

void TChartCanvas::SetBrush(TColor color) {
  if (color == clNone)
    SetNoBrush();
  else
    brush_ = QBrush(ToQColor(color));
}

void TChartCanvas::SetBrush(const QBrush& brush) { brush_ = brush; }
void TChartCanvas::SetNoBrush() { brush_ = QBrush(Qt::NoBrush); }

// The colour is kept apart from the QFont, because Text draws with fontColor_ as pen or fill.
void TChartCanvas::SetFont(const TFont& font) { SetFont(ChartFont(font), ChartFontColor(font)); }

void TChartCanvas::SetFont(const QFont& font, const QColor& color) {
  font_ = font;
  fontColor_ = color;
}

int TChartCanvas::TextWidth(const QString& text) const {
  // Rounded up, so a width of 40.2 pixels is reported as 41.
  return static_cast<int>(std::ceil(QFontMetricsF(font_).horizontalAdvance(text)));
}

// The text is not used: every string gets the font's full line height.
int TChartCanvas::TextHeight(const QString&) const { return static_cast<int>(std::ceil(QFontMetricsF(font_).height())); }

void TChartCanvas::SetAntialias(bool on) {
  antialias_ = on;
  ApplyRenderHints();
}

void TChartCanvas::ApplyRenderHints() {
  // A scale above 1 forces anti-aliasing even when antialias_ is off. That also switches Offset to
  // 0.5 and moves every centred point.
  painter_.setRenderHint(QPainter::Antialiasing, antialias_ || scale_ > 1);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void TChartCanvas::ClipRect(const TRect& r) {
  // Corners may come in either order. Left 10 and Right 0 give a rect at x 0 that is 10 wide.
  const int l = std::min(r.Left, r.Right), t = std::min(r.Top, r.Bottom);
  const QRectF rect(l, t, std::abs(r.Right - r.Left), std::abs(r.Bottom - r.Top));
  painter_.setClipRect(rect);
  QPainterPath path;
  path.addRect(rect);
  // The clip is stored in device coordinates, mapped through the transform in force now, so that
  // ClipRelation can compare it after later transforms.
  clipDevice_ = painter_.worldTransform().map(path);
  clipping_ = true;
}

void TChartCanvas::ClipToPlot() {
  const TRect p = geometry_.PlotRect();
  // Widened by one so that the pixels on the plot's Right and Bottom lie inside the clip.
  ClipRect(TRect{p.Left, p.Top, p.Right + 1, p.Bottom + 1});
}

void TChartCanvas::ResetClip() {
  // clipDevice_ is left as it was. Only the flags turn clipping off.
  painter_.setClipping(false);
  clipping_ = false;
}

// ---- clipping done by the canvas (SVG) --------------------------------------------------------

int TChartCanvas::ClipRelation(const QRectF& local, double margin) const {
  // Returns 0 when the padded box lies inside the clip, 2 when it misses the clip and 1 when it
  // crosses the edge. mapRect gives the bounding box of the mapped rect, so a rotated shape can
  // count as crossing when it is not.
  QRectF device = painter_.worldTransform().mapRect(local);
  device.adjust(-margin, -margin, margin, margin);
  if (clipDevice_.contains(device)) return 0;
  if (!clipDevice_.intersects(device)) return 2;
  return 1;
}

void TChartCanvas::Stroke(const QPainterPath& path, const QPen& pen) {
  if (pen.style() == Qt::NoPen || path.isEmpty()) return;
  if (SoftClip()) {
    const QTransform& t = painter_.worldTransform();
    // Bounds how far the stroke reaches in device pixels. A pen of 3 under a scale of 2 gives a
    // margin of 3×2+1 = 7.
    const double margin = pen.widthF() * std::max(std::abs(t.m11()) + std::abs(t.m12()), std::abs(t.m21()) + std::abs(t.m22())) + 1;
    const int where = ClipRelation(path.controlPointRect(), margin);
    if (where == 2) return;
    if (where == 1) {
      QPainterPathStroker stroker(pen);
      // The stroke becomes an outline, mapped to device coordinates and cut to the clip. It is
      // then filled with the transform reset, because its points are already in device space.
      const QPainterPath outline = t.map(stroker.createStroke(path)).intersected(clipDevice_);
      painter_.save();
      painter_.resetTransform();
      painter_.fillPath(outline, pen.brush());
      painter_.restore();
      return;
    }
  }
  painter_.strokePath(path, pen);
}

void TChartCanvas::Fill(const QPainterPath& path, const QBrush& brush) {
  if (brush.style() == Qt::NoBrush || path.isEmpty()) return;
  if (SoftClip()) {
    const int where = ClipRelation(path.controlPointRect(), 1);
    if (where == 2) return;
    if (where == 1) {
      const QPainterPath part = painter_.worldTransform().map(path).intersected(clipDevice_);
      painter_.save();
      painter_.resetTransform();
      painter_.fillPath(part, brush);
      painter_.restore();
      return;
    }
  }
  painter_.fillPath(path, brush);
}

void TChartCanvas::FillRectF(const QRectF& rect, const QBrush& brush) {
  if (brush.style() == Qt::NoBrush || rect.isEmpty()) return;
  if (SoftClip()) {
    QPainterPath path;
    path.addRect(rect);
    Fill(path, brush);
    return;
  }
  painter_.fillRect(rect, brush);
}

void TChartCanvas::Text(QPointF baseline, const QString& text, const QFontMetricsF& fm) {
  painter_.setFont(font_);
  if (SoftClip()) {
    // The box runs from the ascent above the baseline, one line height tall.
    const QRectF box(baseline.x(), baseline.y() - fm.ascent(), fm.horizontalAdvance(text), fm.height());
    const int where = ClipRelation(box, 1);
    if (where == 2) return;
    if (where == 1) {
      QPainterPath path;
      // Text crossing the clip's edge is filled as glyph outlines so that Fill can cut it.
      path.addText(baseline, font_, text);
      Fill(path, fontColor_);
      return;
    }
  }
  // drawText takes its colour from the pen.
  painter_.setPen(fontColor_);
  painter_.drawText(baseline, text);
}

// ---- integer drawing --------------------------------------------------------------------------

void TChartCanvas::FillRect(int left, int top, int right, int bottom) {
  const int l = std::min(left, right), t = std::min(top, bottom);
  // Right and bottom are exclusive: (2,2,5,4) fills 3 by 2 pixels.
  FillRectF(QRectF(l, t, std::abs(right - left), std::abs(bottom - top)), brush_);
}

void TChartCanvas::Rectangle(int left, int top, int right, int bottom) {
  const int l = std::min(left, right), r = std::max(left, right);
  const int t = std::min(top, bottom), b = std::max(top, bottom);
  if (r == l || b == t) return;
  FillRect(l, t, r, b);
  if (pen_.style() == Qt::NoPen) return;
  // the outline runs through the centres of the first and last pixel columns and rows
  QPen pen = pen_;
  pen.setJoinStyle(Qt::MiterJoin);
  const double o = Offset();
  QPainterPath outline;
  // With corners 0 and 4 the outline spans x 0 to 3, or 0.5 to 3.5 when anti-aliased, which are
  // the centres of columns 0 and 3.
  outline.addRect(QRectF(l + o, t + o, r - l - 1, b - t - 1));
  Stroke(outline, pen);
}

void TChartCanvas::MoveTo(int x, int y) { pos_ = QPointF(x, y); }

void TChartCanvas::LineTo(int x, int y) {
  const QPointF a = pos_, b(x, y);
  // The position moves even when nothing is drawn, so the next LineTo starts from b.
  pos_ = b;
  if (pen_.style() == Qt::NoPen || a == b) return;
  const double w = pen_.widthF() > 0 ? pen_.widthF() : 1;
  if (pen_.style() == Qt::SolidLine && (a.x() == b.x() || a.y() == b.y())) {
    // An axis-parallel solid line is a run of whole pixels from the start up to, not including,
    // the end; a wider pen widens it about the centre line.
    const double lo = std::floor((w - 1) / 2);
    QRectF r;
    if (a.y() == b.y())
      r = QRectF(std::min(a.x(), b.x() + 1), a.y() - lo, std::abs(b.x() - a.x()), w);
    else
      r = QRectF(a.x() - lo, std::min(a.y(), b.y() + 1), w, std::abs(b.y() - a.y()));
    FillRectF(r, pen_.color());
    return;
  }
  QPen pen = pen_;
  // Round caps on wide sloped lines let consecutive LineTo segments meet without notches.
  if (w > 1) pen.setCapStyle(Qt::RoundCap);
  if (SoftClip()) {
    QPainterPath path(Centre(a));
    path.lineTo(Centre(b));
    Stroke(path, pen);
    return;
  }
  painter_.setPen(pen);
  painter_.drawLine(Centre(a), Centre(b));
}

void TChartCanvas::TextOut(double x, double y, const QString& text) {
  if (!Reasonable(QPointF(x, y))) return;
  const QFontMetricsF fm(font_);
  // y is the top of the text. The baseline lies one ascent below it.
  Text(QPointF(x, y + fm.ascent()), text, fm);
}

void TChartCanvas::RotatedTextOut(double cx, double cy, double angle, const QString& text) {
  const QFontMetricsF fm(font_);
  const double w = fm.horizontalAdvance(text), h = fm.height();
  if (!Reasonable(QPointF(cx, cy)) || !std::isfinite(angle)) return;
  painter_.save();
  painter_.translate(cx, cy);
  painter_.rotate(-angle);  // counter-clockwise as text reads
  // Puts the text box's middle on the rotation origin, so the text turns about (cx, cy).
  Text(QPointF(-w / 2, -h / 2 + fm.ascent()), text, fm);
  painter_.restore();
}

// ---- floating-point drawing -------------------------------------------------------------------

void TChartCanvas::DrawLine(QPointF a, QPointF b) {
  if (!Reasonable(a) || !Reasonable(b) || pen_.style() == Qt::NoPen) return;
  if (SoftClip()) {
    QPainterPath path(Centre(a));
    path.lineTo(Centre(b));
    Stroke(path, pen_);
    return;
  }
  painter_.setPen(pen_);
  painter_.drawLine(Centre(a), Centre(b));
}

void TChartCanvas::DrawLine(QPointF a, QPointF b, const TArrowCap& startCap, const TArrowCap& endCap, double middleInset) {
  if (!Reasonable(a) || !Reasonable(b) || pen_.style() == Qt::NoPen) return;
  const double w = pen_.widthF() > 0 ? pen_.widthF() : 1;
  const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
  const double inset = std::max(0.0, middleInset);
  // How far the line stops short of each end: inside a filled head, at its notch.
  auto cut = [&](const TArrowCap& cap) { return cap.HasHead && cap.Filled ? std::max(0.0, cap.Height - inset) * w : 0.0; };
  QPointF p = a, q = b;
  if (len > 0) {
    const QPointF u((b.x() - a.x()) / len, (b.y() - a.y()) / len);
    double ca = cut(startCap), cb = cut(endCap);
    // Unlike the cut in DrawLine of qtmap, heads that exactly fill the line also leave it whole.
    if (ca + cb >= len) ca = cb = 0;  // heads longer than the line: draw it whole
    // reach one pixel into a filled head, so that no seam shows between the two
    ca = std::max(0.0, ca - 1);
    cb = std::max(0.0, cb - 1);
    p = a + u * ca;
    q = b - u * cb;
  }
  QPainterPath line(Centre(p));
  line.lineTo(Centre(q));
  if (SoftClip()) {
    Stroke(line, pen_);
  } else {
    painter_.setPen(pen_);
    painter_.drawLine(Centre(p), Centre(q));
  }
  // A zero-length line has no direction, so no head is drawn.
  if (len == 0) return;

  QPen headPen = pen_;
  headPen.setStyle(Qt::SolidLine);
  headPen.setJoinStyle(Qt::MiterJoin);
  for (int end = 0; end < 2; ++end) {
    const TArrowCap& cap = end == 0 ? startCap : endCap;
    if (!cap.HasHead) continue;
    // Heads are placed on fill centres. Open heads are shifted back by Centre minus FillCentre so
    // that their strokes line up with the line.
    const QPointF tip = FillCentre(end == 0 ? a : b), from = FillCentre(end == 0 ? b : a);
    QPainterPath head = ArrowHeadPath(cap, tip, from, w);
    if (head.isEmpty()) continue;
    if (cap.Filled && inset > 0 && head.elementCount() >= 3) {
      // the base's middle moves towards the tip
      const QPointF left = head.elementAt(0), right = head.elementAt(2);
      const QPointF u((tip.x() - from.x()) / len, (tip.y() - from.y()) / len);
      // Example: left (4,2), right (4,-2), tip (10,0), inset 1 and width 2 give the notch (6,0).
      const QPointF notch = (left + right) / 2 + u * (inset * w);
      head = QPainterPath();
      head.moveTo(left);
      head.lineTo(tip);
      head.lineTo(right);
      head.lineTo(notch);
      head.closeSubpath();
    }
    if (cap.Filled)
      Fill(head, pen_.color());
    else
      Stroke(head.translated(Centre(QPointF()) - FillCentre(QPointF())), headPen);
  }
}

// Within each run of consecutive drawable points in one column, floor(x × columnsPerUnit), keeps
// the first, the lowest, the highest and the last in their original order, with repeated indices
// dropped. Example at 1 column per unit: x 0.1, 0.4, 0.7 with y 5, 1, 9 keep all three, but a
// fourth point in that column between them would go. Undrawable points pass through and end a run.
std::vector<QPointF> ThinCurveToColumns(const std::vector<QPointF>& points, double columnsPerUnit) {
  // Fewer than 5 points, or a rate of 0, below 0 or NaN, return the input unchanged.
  if (!(columnsPerUnit > 0) || points.size() < 5) return points;
  std::vector<QPointF> out;
  out.reserve(std::min<size_t>(points.size(), 4096));
  size_t i = 0;
  const size_t n = points.size();
  while (i < n) {
    if (!Reasonable(points[i])) {
      out.push_back(points[i++]);
      continue;
    }
    const double column = std::floor(points[i].x() * columnsPerUnit);
    size_t lo = i, hi = i, j = i + 1;
    while (j < n && Reasonable(points[j]) && std::floor(points[j].x() * columnsPerUnit) == column) {
      if (points[j].y() < points[lo].y()) lo = j;
      if (points[j].y() > points[hi].y()) hi = j;
      ++j;
    }
    const size_t last = j - 1;
    size_t keep[4] = {i, std::min(lo, hi), std::max(lo, hi), last};
    // n matches no index, so the first kept point is always written.
    size_t previous = n;
    for (size_t k : keep) {
      if (k == previous) continue;
      out.push_back(points[k]);
      previous = k;
    }
    i = j;
  }
  return out;
}

double CanvasColumnsPerUnit(const TChartCanvas& canvas) {
  QPaintDevice* device = canvas.Painter().device();
  const QPaintEngine* engine = canvas.Painter().paintEngine();
  if (!device || !engine) return 0;
  // Other engines give 0, which turns thinning off, so those outputs keep every point. A scale of
  // 1 on a display with a pixel ratio of 2 gives 2 columns per unit.
  if (engine->type() != QPaintEngine::Raster && engine->type() != QPaintEngine::OpenGL2) return 0;
  return canvas.Scale() * device->devicePixelRatioF();
}

void TChartCanvas::DrawPolyline(const std::vector<QPointF>& points) {
  if (pen_.style() == Qt::NoPen) return;
  painter_.setPen(pen_);
  painter_.setBrush(Qt::NoBrush);
  QPolygonF piece;
  auto flush = [&] {
    if (piece.size() >= 2) {
      if (SoftClip()) {
        QPainterPath path;
        path.addPolygon(piece);
        Stroke(path, pen_);
      } else {
        painter_.drawPolyline(piece);
      }
    }
    piece.clear();
  };
  // An undrawable point splits the polyline. A piece left with a single point is dropped.
  for (const QPointF& p : points) {
    if (Reasonable(p))
      piece.append(Centre(p));
    else
      flush();
  }
  flush();
}

bool TChartCanvas::DrawBeziers(const std::vector<QPointF>& points) {
  // Returns false without drawing when the chain is not accepted or any point is undrawable.
  if (!IsBezierChainAccepted(points.size())) return false;
  for (const QPointF& p : points)
    if (!Reasonable(p)) return false;
  QPainterPath path(Centre(points[0]));
  // After the start point, points go in threes: two control points and an end. An incomplete last
  // group is ignored.
  for (size_t i = 1; i + 2 < points.size(); i += 3) path.cubicTo(Centre(points[i]), Centre(points[i + 1]), Centre(points[i + 2]));
  Stroke(path, pen_);
  return true;
}

void TChartCanvas::DrawPolygon(const std::vector<QPointF>& points) {
  if (points.size() < 2) return;
  QPolygonF fill, outline;
  for (const QPointF& p : points) {
    // A single undrawable point drops the whole polygon.
    if (!Reasonable(p)) return;
    fill.append(FillCentre(p));
    outline.append(Centre(p));
  }
  QPainterPath fillPath, outlinePath;
  fillPath.addPolygon(fill);
  fillPath.closeSubpath();
  // The fill goes first so that the outline lies on top of it.
  Fill(fillPath, brush_);
  outlinePath.addPolygon(outline);
  outlinePath.closeSubpath();
  QPen pen = pen_;
  pen.setJoinStyle(Qt::MiterJoin);
  Stroke(outlinePath, pen);
}

void TChartCanvas::DrawEllipse(double left, double top, double width, double height) {
  // Width and height go through the same finite and kFar test as a point.
  if (!Reasonable(QPointF(left, top)) || !Reasonable(QPointF(width, height))) return;
  QPainterPath fill, outline;
  fill.addEllipse(QRectF(left + 0.5, top + 0.5, width, height));
  Fill(fill, brush_);
  outline.addEllipse(QRectF(left + Offset(), top + Offset(), width, height));
  Stroke(outline, pen_);
}

void TChartCanvas::DrawPicture(const QPicture& picture, QPointF at, double scale, double angle) {
  if (!Reasonable(at) || !std::isfinite(scale) || !std::isfinite(angle) || scale <= 0) return;
  painter_.save();
  painter_.translate(at);
  // The picture is rotated about the anchor, then scaled about it.
  if (angle != 0) painter_.rotate(angle);
  if (scale != 1) painter_.scale(scale, scale);
  painter_.drawPicture(QPointF(0, 0), picture);
  painter_.restore();
}

void TChartCanvas::DrawImage(const QImage& image, QPointF at, double width, double height) {
  // The image is stretched to width × height. The negated tests also reject NaN sizes.
  if (!Reasonable(at) || image.isNull() || !(width > 0) || !(height > 0)) return;
  painter_.drawImage(QRectF(at.x(), at.y(), width, height), image);
}

// ---- transform --------------------------------------------------------------------------------

void TChartCanvas::Save() {
  painter_.save();
  // The clip state is kept beside QPainter's own, which does not hold it.
  saved_.push_back({clipping_, clipDevice_});
}
void TChartCanvas::Restore() {
  painter_.restore();
  // A Restore without a matching Save leaves the clip state as it is.
  if (!saved_.empty()) {
    clipping_ = saved_.back().first;
    clipDevice_ = saved_.back().second;
    saved_.pop_back();
  }
  // painter_.restore brings back old render hints. Applying them again keeps a SetAntialias made
  // since the Save.
  ApplyRenderHints();
}
void TChartCanvas::Translate(double dx, double dy) {
  // Non-finite offsets and angles are ignored rather than leaving the transform unusable.
  if (std::isfinite(dx) && std::isfinite(dy)) painter_.translate(dx, dy);
}
void TChartCanvas::Rotate(double angle) {
  if (std::isfinite(angle)) painter_.rotate(angle);
}

}  // namespace zt
