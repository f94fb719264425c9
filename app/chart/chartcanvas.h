// The canvas a chart hands to its drawing hooks: a QPainter with the chart's geometry, the
// current pen, brush and font, and primitives with the pixel rules the drawing code is written
// for.
//
// Pixel rules: an integer position is the centre of that pixel, so a 1-pixel line at row y
// covers exactly row y and a 3-pixel line covers y - 1 .. y + 1.  The rectangle calls take
// (left, top, right, bottom) with right and bottom exclusive: FillRect(0, 0, 10, 10) fills
// pixels 0..9 and Rectangle outlines on columns 0 and 9.  MoveTo/LineTo stop one pixel short
// of the end point.  The floating-point calls (lines, polylines, Bezier chains, polygons) take
// positions at pixel centres too and may be anti-aliased.
//
// Exports paint the same code k times larger through painter.scale(k, k); the canvas then
// keeps anti-aliasing on whatever the drawing asks, so that the larger picture is smooth.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QString>

#include <utility>
#include <vector>

#include "core/records.h"
#include "present/chartgeometry.h"
#include "present/linetype.h"

class QFontMetricsF;
class QImage;
class QPainter;
class QPicture;

namespace zt {

class TChartCanvas {
 public:
  // `scale` is the factor the painter was scaled by (k of a k-times export, 1 on the screen).
  TChartCanvas(QPainter& painter, TChartGeometry& geometry, bool forExport, double scale = 1);
  TChartCanvas(const TChartCanvas&) = delete;
  TChartCanvas& operator=(const TChartCanvas&) = delete;

  QPainter& Painter() const { return painter_; }
  TChartGeometry& Geometry() const { return geometry_; }
  // Painting for a file or the clipboard: no interactive overlays.
  bool ForExport() const { return forExport_; }
  double Scale() const { return scale_; }

  // ---- pen, brush, font
  void SetPen(TColor color, double width = 1, int dashStyle = 0);  // flat caps, TDash pattern
  void SetPen(const QPen& pen);
  void SetNoPen();
  const QPen& Pen() const { return pen_; }
  void SetBrush(TColor color);  // clNone: no brush
  void SetBrush(const QBrush& brush);
  void SetNoBrush();
  const QBrush& Brush() const { return brush_; }
  void SetFont(const TFont& font);  // the chart font and its colour
  void SetFont(const QFont& font, const QColor& color);
  const QFont& Font() const { return font_; }
  int TextWidth(const QString& text) const;
  int TextHeight(const QString& text) const;  // the height of a line of the font

  // Anti-aliasing of lines and shapes (text is always smooth).  Off at the start; always on in
  // an export larger than 1x.
  void SetAntialias(bool on);
  bool Antialias() const { return antialias_; }

  // Clipping to a rectangle (right and bottom exclusive); ResetClip removes it.  On an SVG
  // painter, which cannot clip, the canvas cuts what it draws itself (lines, shapes, text);
  // pictures and images are drawn whole there, and drawing straight on Painter() is not cut.
  void ClipRect(const TRect& rect);
  void ClipToPlot();  // the plot rectangle, its last row and column included
  void ResetClip();

  // ---- integer drawing
  void FillRect(int left, int top, int right, int bottom);   // with the brush
  void Rectangle(int left, int top, int right, int bottom);  // brush inside, pen on the outline
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Line(int x1, int y1, int x2, int y2) {
    MoveTo(x1, y1);
    LineTo(x2, y2);
  }
  // Text with the top left of its cell at (x, y), in the font's colour, no background.
  void TextOut(double x, double y, const QString& text);
  // Text rotated counter-clockwise by `angle` degrees about the centre of its cell at (cx, cy).
  void RotatedTextOut(double cx, double cy, double angle, const QString& text);

  // ---- floating-point drawing
  void DrawLine(QPointF a, QPointF b);
  // A line with arrow heads (TArrow caps, sizes in units of the pen width): the tip of a head is
  // at the line's end; filled heads are filled polygons with the pen's colour and the line stops
  // inside them; `middleInset` moves the middle of a head's base towards its tip (pen widths).
  void DrawLine(QPointF a, QPointF b, const TArrowCap& startCap, const TArrowCap& endCap, double middleInset = 0);
  // Non-finite points break the line into pieces; pieces of one point draw nothing.
  void DrawPolyline(const std::vector<QPointF>& points);
  // A chain of cubic Bezier segments; refused (false, nothing drawn) unless it has 1 + 3k points
  // (k >= 1), all finite.
  bool DrawBeziers(const std::vector<QPointF>& points);
  // A closed polygon: brush inside, pen on the outline.  Nothing for non-finite points.
  void DrawPolygon(const std::vector<QPointF>& points);
  // An ellipse in the box (left, top, width, height), brush and pen.
  void DrawEllipse(double left, double top, double width, double height);

  // A picture (rendered rich text) with its origin at `at`, scaled, and rotated clockwise on the
  // screen by `angle` degrees about `at`.
  void DrawPicture(const QPicture& picture, QPointF at, double scale = 1, double angle = 0);
  // An image with its top left at `at`, drawn at width x height chart pixels.
  void DrawImage(const QImage& image, QPointF at, double width, double height);

  // ---- world transform (degrees clockwise on the screen, y down)
  void Save();
  void Restore();
  void Translate(double dx, double dy);
  void Rotate(double angle);

 private:
  void ApplyRenderHints();
  double Offset() const;
  // Clipping by the canvas itself, for painters that cannot clip (SVG).
  bool SoftClip() const { return softClip_ && clipping_; }
  // 0: the rectangle (local coordinates, widened by `margin` device pixels) lies inside the
  // clip, 1: partly, 2: outside.
  int ClipRelation(const QRectF& local, double margin) const;
  void Stroke(const QPainterPath& path, const QPen& pen);
  void Fill(const QPainterPath& path, const QBrush& brush);
  void FillRectF(const QRectF& rect, const QBrush& brush);
  void Text(QPointF baseline, const QString& text, const QFontMetricsF& fm);
  QPointF Centre(QPointF p) const;  // strokes
  static QPointF FillCentre(QPointF p);

  QPainter& painter_;
  TChartGeometry& geometry_;
  bool forExport_;
  double scale_;
  QPen pen_;
  QBrush brush_;
  QFont font_;
  QColor fontColor_;
  bool antialias_ = false;
  QPointF pos_;
  bool softClip_ = false;
  bool clipping_ = false;
  QPainterPath clipDevice_;  // the clip in device coordinates
  std::vector<std::pair<bool, QPainterPath>> saved_;
};

// A curve of many more points than device pixels across, as it will look: of each run of points
// that falls in one device column (1/`columnsPerUnit` wide) only the first, the lowest, the highest
// and the last are kept, in the order they come.  Points that cannot be drawn stay, as the breaks
// they make.  The x of the points must not decrease within a run for the picture to be the same.
std::vector<QPointF> ThinCurveToColumns(const std::vector<QPointF>& points, double columnsPerUnit);

// Device columns per chart unit of this canvas for ThinCurveToColumns; 0 where the output is
// drawn as vectors (SVG, pictures), which keep every point.
double CanvasColumnsPerUnit(const TChartCanvas& canvas);

}  // namespace zt
