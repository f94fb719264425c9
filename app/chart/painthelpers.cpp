/*
 * Draws the chart highlights on a TChartCanvas: the small cross of a level, the frame of a level
 * with an optional label box, the frame of a band, and outlined frames around connector segments.
 * Each function that sets a pen or brush first creates a TCanvasState, so the caller's pen, brush
 * and anti-aliasing come back when it returns. The two connector functions only pick a segment and
 * a pen, and hand the drawing to DrawSegmentFrame.
 */
#include "app/chart/painthelpers.h"

#include <QPainter>

#include <cmath>

#include "core/format.h"

namespace zt {
namespace {

// Keeps the canvas' pen, brush and anti-aliasing as the caller left them.
class TCanvasState {
 public:
  // The constructor copies the current pen, brush and anti-aliasing. The destructor writes them
  // back at scope end, which also covers the early return after an empty label.
  explicit TCanvasState(TChartCanvas& c) : c_(c), pen_(c.Pen()), brush_(c.Brush()), aa_(c.Antialias()) {}
  ~TCanvasState() {
    c_.SetPen(pen_);
    c_.SetBrush(brush_);
    c_.SetAntialias(aa_);
  }
  // Copying is deleted so that the state is restored only once.
  TCanvasState(const TCanvasState&) = delete;
  TCanvasState& operator=(const TCanvasState&) = delete;

 private:
  TChartCanvas& c_;
  QPen pen_;
  QBrush brush_;
  bool aa_;
};

// Returns false at the first NaN or infinity, and true for an empty list. Callers test their reals
// before rounding, so non-finite input draws nothing.
bool AllFinite(std::initializer_list<double> v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

void DrawLevelCross(TPoint point, TChartCanvas& chart) {
  TCanvasState keep(chart);
  chart.SetBrush(kLevelLabelBackColor);
  chart.SetPen(kLevelLabelPenColor, 1, 0);
  chart.Line(point.X - 1, point.Y, point.X + 2, point.Y);
  chart.Line(point.X, point.Y - 1, point.X, point.Y + 2);
}

void DrawLevelFrame(TChartCanvas& chart, const QString& text, double x1, double y1, double x2, double y2) {
  // This returns before the canvas state is saved, so a rejected call leaves the canvas untouched.
  if (!AllFinite({x1, y1, x2, y2})) return;
  TCanvasState keep(chart);
  const int X1 = RoundToInt(x1), Y1 = RoundToInt(y1), X2 = RoundToInt(x2), Y2 = RoundToInt(y2);
  chart.SetPen(kHighlightFrameColor, 3, 0);
  chart.SetNoBrush();
  chart.Rectangle(X1, Y1 - 6, X2, Y2 + 6);
  if (text.isEmpty()) return;
  chart.SetBrush(kLevelLabelBackColor);
  chart.SetPen(kLevelLabelPenColor, 1, 0);
  // With X2 = 100 and a text 30 pixels wide, the box spans x from 102 to 139 and the text starts
  // at 103.
  chart.Rectangle(X2 + 2, Y1 - 8, X2 + 9 + chart.TextWidth(text), Y1 - 4 + chart.TextHeight(text));
  chart.TextOut(X2 + 3, Y1 - 6, text);
}

void DrawBandFrame(TChartCanvas& chart, double x1, double y1, double x2, double y2) {
  if (!AllFinite({x1, y1, x2, y2})) return;
  TCanvasState keep(chart);
  chart.SetPen(kHighlightFrameColor, 3, 0);
  chart.SetNoBrush();
  chart.Rectangle(RoundToInt(x1) - 6, RoundToInt(y1), RoundToInt(x2) + 6, RoundToInt(y2));
}

void DrawSegmentFrame(TChartCanvas& chart, int x1, int y1, int x2, int y2, double halfWidth, double penWidth,
                      TColor color, int lineStyle) {
  // Only the reals need checking, because the segment ends are integers.
  if (!AllFinite({halfWidth, penWidth})) return;
  TCanvasState keep(chart);
  const auto corners = SegmentFrameCorners(x1, y1, x2, y2, halfWidth);
  std::vector<QPointF> points;
  for (const TPoint& c : corners) points.emplace_back(c.X, c.Y);
  chart.SetAntialias(true);
  chart.SetPen(color, penWidth, lineStyle);  // MakePen: flat caps, the style's pattern, 0 solid
  chart.SetNoBrush();
  chart.DrawPolygon(points);
}

void DrawConnectorSelection(int x1, int y1, int x2, int y2, TChartCanvas& chart, TColor color) {
  TPoint a, b;
  // ConnectorSelectionSegment writes the segment to frame into a and b.
  ConnectorSelectionSegment(x1, y1, x2, y2, a, b);
  DrawSegmentFrame(chart, a.X, a.Y, b.X, b.Y, 6, 3, color, 0);
}

void DrawConnectorHighlight(int x1, int y1, int x2, int y2, TChartCanvas& chart, TColor color) {
  DrawSegmentFrame(chart, x1, y1, x2, y2, 6, 1, color, 1);
}

}  // namespace zt
