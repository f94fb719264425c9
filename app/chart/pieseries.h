// A pie series of the chart kit: slices with a value, a colour and a label, drawn as an elliptic
// pie seen from above with a 3D side, and a mark (label box with an arrow) per slice.  It draws
// through a chart canvas, so the screen, k-times bitmaps and SVG files show the same picture:
// install it on a chart with InstallPieSeries, or call Draw from a hook of one's own.
//
// A slice sweeps in proportion to the magnitude of its value and its label keeps the sign; when
// all values are 0 nothing is drawn.  Angles are counted counter-clockwise from the positive x
// direction (degrees), and points of a slice lie on the ellipse at that parametric angle, so the
// area of a slice's top face is in proportion to its sweep.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

#include "core/records.h"

namespace zt {

class TChartCanvas;
class TChartGeometry;
class TChartWidget;

class TPieSeries {
 public:
  struct TSlice {
    double Value = 0;
    TColor Color = 0;
    QString Label;
  };
  // Where a slice lies: start and sweep in degrees (counter-clockwise, from the x direction).
  struct TSliceAngles {
    double Start = 0;
    double Sweep = 0;
  };
  // The pie as laid out on a client area: centre and radii of the top face, depth of the side.
  struct TPieLayout {
    QPointF Centre;
    double RadiusX = 0;
    double RadiusY = 0;
    double Depth = 0;
  };

  TPieSeries();

  // ---- data
  void Clear() { Slices.clear(); }
  void Add(double value, TColor color, const QString& label) { Slices.push_back({value, color, label}); }
  int Count() const { return static_cast<int>(Slices.size()); }
  // Sum of the magnitudes of the values.
  double Total() const;
  std::vector<TSlice> Slices;

  // ---- look
  double CustomXRadius = 40;  // pixels, before the zoom
  double CustomYRadius = 30;
  int Depth3DPercent = 25;    // the side, in percent of the pie's height
  double Elevation = 315;     // degrees; 270 + 45: seen from 45 degrees above
  double Rotation = 360;      // degrees: where the first slice starts
  double Perspective = 0;     // kept for the look's description; the picture is orthogonal
  int ZoomPercent = 96;
  bool MarksVisible = true;
  TFont MarksFont;            // "Arial Narrow" 8
  TColor MarksBackColor = 0x00E1FFFF;  // light yellow
  TColor MarksFrameColor = 0x00000000;
  int ArrowLength = 5;        // pixels from the rim to the mark
  TColor ArrowColor = 0x00000000;
  TColor PenColor = 0x00000000;  // outlines of the slices

  // ---- geometry (no drawing)
  TPieLayout Layout(int clientWidth, int clientHeight) const;
  std::vector<TSliceAngles> Angles() const;
  // The point of the top face's rim at a parametric angle.
  static QPointF RimPoint(const TPieLayout& layout, double angleDegrees);
  // The colour of the 3D side of a slice of colour c.
  static TColor SideColor(TColor c);

  // ---- drawing
  // Draws the pie over the canvas' whole client area.  Nothing for a zero total.
  void Draw(TChartCanvas& canvas) const;
  // The rectangles the marks were drawn in at the last Draw (tests, hit tests).
  const std::vector<QRectF>& MarkRects() const { return markRects_; }

 private:
  mutable std::vector<QRectF> markRects_;
};

// Makes the chart a pie chart: no axes, no grid, no frame and no walls, white ground, and the
// series that `series` answers drawn by its BeforeDrawSeries hook (nullptr: no series).
void InstallPieSeries(TChartWidget& chart, std::function<const TPieSeries*()> series);

}  // namespace zt
