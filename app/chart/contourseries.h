// A contour series of the chart kit: values on a regular lattice drawn as isolines and, when
// filled, as coloured bands.  The data and the geometry (levels, their colours, isolines joined
// into polylines, the value under a point, the band colour of a value) need no painter; Draw
// paints through a chart canvas, so the screen, k-times bitmaps and SVG files all show the same
// map.
//
// Lattice: X = X0 + i*Step (i = 0 .. NX-1) on the bottom axis, Y = Y0 + j*Step (j = 0 .. NY-1) on
// the left axis; the value of node (i, j) is Values[i*NY + j].  Non-finite values are allowed:
// they are left out of the data range and a cell with such a corner draws nothing.
//
// Isolines: marching squares, a corner counts as "above" a level when its value is >= the
// level; crossings are interpolated linearly along the cell edges and an ambiguous (saddle) cell
// is decided by the average of its four corners.  Only the levels a cell spans are visited, so a
// series with a very large number of levels stays cheap on cells where the field is flat.
// Bands: a point takes the colour of the first level (in list order) whose UpToValue is >= its
// bilinear value; with none it is left unfilled.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"

class QImage;

namespace zt {

class TChartCanvas;
class TChartGeometry;
class TChartWidget;

// Three-colour palette of the levels; Middle may be clNone (no middle colour).
struct TContourPalette {
  TColor Start = 0x00FF0000;  // highest values
  TColor Middle = 0x1FFFFFFF;
  TColor End = 0x000000FF;    // lowest values
};

// The palette's colour at T in [0, 1]: End at 0, Start at 1, through Middle at 0.5 when there is
// one; per channel, rounded to the nearest integer with halves to even.
TColor MixLevelColors(const TContourPalette& palette, double t);
// The colour of value x on [lo, hi]: below lo (or a degenerate range) the end colour, above hi
// the start colour, otherwise MixLevelColors of the position.
TColor LevelColor(const TContourPalette& palette, double x, double lo, double hi);

struct TContourLevel {
  double UpToValue = 0;
  TColor Color = 0;
  bool Dashed = false;
};

// One isoline: points in data coordinates; Closed lines do not repeat their first point.
struct TContourLine {
  std::vector<TRealPoint> Points;
  bool Closed = false;
};

class TContourSeries {
 public:
  // ---- data
  void Clear();
  void SetData(double x0, double y0, double step, int nx, int ny, std::vector<double> values);
  bool IsEmpty() const { return NX < 2 || NY < 2; }
  double X0 = 0, Y0 = 0, Step = 1;
  int NX = 0, NY = 0;
  std::vector<double> Values;
  double Value(int i, int j) const { return Values[static_cast<size_t>(i) * NY + j]; }
  // Range of the finite values (0, 0 when there are none).
  double DataMin() const { return dataMin_; }
  double DataMax() const { return dataMax_; }
  bool HasFiniteData() const { return hasFinite_; }
  // Bilinear value at a data point; NaN outside the lattice or in a cell with a non-finite
  // corner.
  double ValueAt(double x, double y) const;

  // ---- levels
  std::vector<TContourLevel> Levels;
  int NumLevels = 10;
  TContourPalette Palette;
  // NumLevels values evenly from the data minimum to the maximum, coloured by LevelColor over
  // that range, pens solid.
  void CreateAutoLevels();
  // Index of the band level of a value (first level whose UpToValue >= value), -1 for none.
  int BandLevel(double value) const;

  // ---- isolines (data coordinates)
  // The lines of level `index`.
  std::vector<TContourLine> Isolines(int index) const;
  // The lines of every level, indexed like Levels.
  std::vector<std::vector<TContourLine>> AllIsolines() const;
  // The lines of the levels whose indices are given (others empty).
  std::vector<std::vector<TContourLine>> IsolinesOf(const std::vector<int>& indices) const;

  // ---- look
  bool Filled = true;           // bands under the lines
  int TransparencyPercent = 0;  // of the bands
  bool LinesVisible = true;
  TColor LinePenColor = 0;      // lines over bands; unfilled maps draw them in the level colours
  bool LinesInLevelColor = false;
  double LineWidth = 1;
  bool MarksVisible = false;
  std::string MarksFormat = "#,##0.0###";
  int MarkSpacing = 150;        // pixels along a line between marks
  TFont MarksFont;
  // Called by Draw before the series and after it (overlays behind and in front of the map).
  std::function<void(TChartCanvas&)> BeforeSeries;
  std::function<void(TChartCanvas&)> AfterSeries;

  // ---- drawing
  // The band picture of the plot's part covered by the lattice at `scale` device pixels per
  // chart pixel; `at` receives its top left in chart pixels.  Null when nothing is covered.
  QImage BandImage(const TChartGeometry& geometry, double scale, QRectF& at) const;
  // The whole series: BeforeSeries, bands, lines, marks, AfterSeries.  Bands are rendered at
  // the output's own resolution (4x the chart size in SVG files).
  void Draw(TChartCanvas& canvas) const;
  // The rectangles the marks were drawn in at the last Draw.
  const std::vector<QRectF>& MarkRects() const { return markRects_; }
  // Legend: one swatch and value per level, in a column from (left, top).
  void DrawLegend(TChartCanvas& canvas, int left, int top) const;

 private:
  // Point of level `level` on lattice edge `edge` (see the .cpp for the numbering).
  TRealPoint EdgePoint(int64_t edge, double level) const;
  void CollectSegments(const std::vector<int>& wanted, std::vector<std::vector<std::pair<int64_t, int64_t>>>& out) const;
  std::vector<TContourLine> JoinSegments(const std::vector<std::pair<int64_t, int64_t>>& segs, double level) const;

  double dataMin_ = 0, dataMax_ = 0;
  bool hasFinite_ = false;
  mutable std::vector<QRectF> markRects_;
};

// Shows the series that `series` answers on the chart through its BeforeDrawSeries hook, clipped
// to the plot (nullptr: nothing).
void InstallContourSeries(TChartWidget& chart, std::function<const TContourSeries*()> series);

}  // namespace zt
