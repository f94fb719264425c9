// Draws the spectra on the spectrum chart's canvas, after the chart kit has drawn the ground, the
// grid and the axes: the title and foot pictures, continued peaks, sticks and band envelopes of
// the calculated spectra, experimental overlays, the arrow at the active excited state, the
// legend and, while the user drags a new range on the energy axis, its rectangle.
//
// Whether the chart is drawn for the clipboard or a file is the canvas' ForExport flag (the paint
// call's forExport): interactive overlays (the active-state arrow, the dragged range) are left out
// then.  Everything else is the same picture on the screen, in k-times bitmaps and in SVG.
#pragma once

#include <QPointF>

#include <functional>
#include <string>
#include <vector>

#include "app/chart/chartcanvas.h"
#include "app/chart/chartpainter.h"
#include "core/records.h"
#include "document/spectrumviewport.h"

namespace zt {

class TChartWidget;

class SpectrumPainter {
 public:
  // What a curve was handed to the canvas as (for tests and diagnostics).
  enum class CurveForm { BezierChain, Polyline };
  struct CurveRecord {
    bool Envelope = true;        // false: an experimental overlay
    std::vector<QPointF> Points;  // the points of the accepted call
    CurveForm Form = CurveForm::Polyline;
  };

  explicit SpectrumPainter(SpectrumViewport& viewport) : viewport_(viewport) {}

  SpectrumViewport& Viewport() const { return viewport_; }

  // The chart's hooks: the styling from the options before the paint, the spectra after it.
  TChartHooks Hooks();
  // The after-draw: title and foot, DrawSpectra, the dragged range (not in exports).
  void AfterDraw(TChartCanvas& canvas);
  // Continued peaks, sticks and envelopes, experimental overlays, the active-state arrow (not
  // in exports) and the legend.
  void DrawSpectra(TChartCanvas& canvas);

  // The legend font ("Times New Roman", 10 px, regular, black) and the width of a text in it.
  static TFont LegendFont();
  static double MeasureLegendText(const std::u16string& text);

  // Called with every curve as it was drawn.
  std::function<void(const CurveRecord&)> OnCurve;

 private:
  void DrawContinuedPeaks(TChartCanvas& canvas);
  void DrawCalculated(TChartCanvas& canvas, const TCalculatedSpectr& spectrum, int topRow, int bottomRow, double maxShift);
  void DrawExperimental(TChartCanvas& canvas);
  void DrawActiveStateArrow(TChartCanvas& canvas);
  void DrawLegend(TChartCanvas& canvas);
  void DrawChartText(TChartCanvas& canvas, const TSimpleChartText* text);
  void Curve(TChartCanvas& canvas, bool envelope, const std::vector<QPointF>& points, bool smooth);

  SpectrumViewport& viewport_;
};

// Binds a chart widget to a viewport and a painter: the chart set-up, the hooks, the legend
// measure, and the mouse, wheel and key events of the chart (a range dragged on the energy axis,
// panning by the wheel, the numeric-pad plus and minus to zoom).  The viewport must work on the
// widget's geometry and style.
void BindSpectrumChart(TChartWidget& widget, SpectrumViewport& viewport, SpectrumPainter& painter);

}  // namespace zt
