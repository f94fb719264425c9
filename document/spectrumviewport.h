// The window of the energy axis that the spectrum chart shows, and everything that moves it:
// animated range changes stored in the document's options, the scroll bar's state, zooming,
// panning by scroll bar and wheel, a range dragged on the energy axis, following the active
// excited state, and "Set energy range".  Also the chart's set-up, its styling from the
// document's options before each paint and the vertical range, margins and visibility
// (SetBasicChartData).
//
// It works on the chart kit's geometry and style (no Qt): gestures come in as pixel positions
// from the window layer, and the document and window are reached through SpectrumHost.
//
// The document span [DocLo, DocHi] is the host's, sanitised: a span that is not finite falls
// back to the stored range (else 1 to 10 eV in the display unit), and one narrower than the
// minimum visible width (one state, states at one energy, a one-point experiment) is widened
// about its middle to that width (in nm never below 0), so that no request sets an axis of zero
// width.
#pragma once

#include <string>

#include "document/spectrumhost.h"
#include "document/spectrummodel.h"
#include "document/undoredo.h"
#include "present/chartgeometry.h"
#include "present/chartstyle.h"

namespace zt {

class TExcitedState;

// The horizontal scroll bar under the chart: maximum 0 while the whole span is shown, else
// 10000; the position runs the other way on an inverted axis.
struct SpectrumScrollBar {
  int Max = 0;
  int Position = 0;
  int SmallChange = 1;
  int LargeChange = 1;
};

// What SetBasicChartData leaves for the window: whether the chart shows, the text of the panel
// behind a hidden chart and the size of the chart's panel.
struct SpectrumChartState {
  bool ChartVisible = false;
  std::string Message;  // empty while the chart shows
  bool AutoSize = true;  // the panel fills its scroll box; else PanelWidth x PanelHeight
  int PanelWidth = 0;
  int PanelHeight = 0;  // without the scroll bar's height
};

// The chart as the spectrum window sets it up at creation: white, margins in pixels (left 4,
// right 20, top 70), manual axes, left labels "#,##0.######" with a dashed silver minor grid and
// 4 minor ticks, right labels "#,##0.0###" without grid, top and right axes hidden.
void SetupSpectrumChart(TChartGeometry& geometry, TChartStyle& style);

// Also the range host of the document's undo actions (IChartRangeHost): undoing a range change
// animates the axis back through SetMinMaxAnim.
class SpectrumViewport : public IChartRangeHost {
 public:
  static constexpr const char* kNoDataMessage = "No spectroscopic data available";
  static constexpr const char* kNoVisibleDataMessage = "No visible spectroscopic data available; check some spectra";
  static constexpr int kAnimationPause = 5;  // ms between two animation steps

  SpectrumViewport(SpectrumHost& host, TChartGeometry& geometry, TChartStyle& style);

  SpectrumHost& Host() const { return host_; }
  const SpectrumModel& Model() const { return model_; }
  TChartGeometry& Geometry() const { return geometry_; }
  TChartStyle& Style() const { return style_; }

  // ---- coordinates (whole pixels; energies in eV)
  int EnergyToScreenX(double energyEV) const;
  int ValueToScreenY(double value) const;
  double ScreenXToEnergy(int x) const;
  double ScreenYToValue(int y) const;
  double EnergyToDisplayUnit(double energyEV) const { return model_.EnergyToDisplayUnit(energyEV); }

  // ---- the range
  double AxisMinimum() const override;
  double AxisMaximum() const override;
  bool Inverted() const;
  // The sanitised document span and the minimum visible width, in the display unit.
  double DocLo() const;
  double DocHi() const;
  double MinVisibleWidth() const;
  const SpectrumScrollBar& ScrollBar() const { return scroll_; }

  // Stores [min2, max2] in the options, then moves the axis from [min1, max1] to [min2, max2]
  // in NumSteps steps (at least one), pausing 5 ms before each and repainting the window after
  // each when asked; the last step lands exactly.
  void SetMinMaxAnim(double min1, double max1, double min2, double max2, int numSteps, bool needRepaint) override;
  // A new range with scroll bar, optional undo record and animation (nothing without a document).
  void SetEnergyRange(bool useAnim, int numSteps, bool addUndo, double oldMin, double oldMax, double newMin,
                      double newMax);
  // A range of `factor` times the current width placed by a scroll position in [0, 1].
  void ScrollRange(bool useAnim, int numSteps, bool addUndo, double factor, double position);
  // Recomputes the scroll bar for the current range (no animation, no undo).
  void RecalcScroll();
  void ShowAll(bool useAnim, bool isUndoRedo);
  // Zooms about the scroll position, within the document span and the minimum width.
  void ZoomBy(double factor);
  // "Zoom in" / "Zoom out": ZoomBy(1/1.3) / ZoomBy(1.3), then the active state is kept in view.
  void ZoomIn();
  void ZoomOut();
  // "Set energy range": the caption of the dialog, and the range chosen in it (widened by a
  // thousandth of each end's magnitude, outwards).
  std::string SetEnergyRangeCaption() const;
  void ApplyChosenEnergyRange(double chosenMin, double chosenMax);
  // The scroll bar moved to `position` (a pan without animation or undo).
  void ScrollBarChanged(int position);
  // A wheel turn of `delta` (120 a notch): an eighth of the width per notch, within the span.
  void Wheel(int delta);
  // Slides the range so that the state (plus the active spectrum's shift) shows, one margin
  // inside the range.  With or without a state the window is told afterwards.
  void ScrollToExcitedState(const TExcitedState* state);
  // (global span + 1.6 w) / w in magnitude, w the visible width.
  double ZoomRatio() const;

  // ---- a range dragged on the energy axis
  // A press: ends a drag in progress; a left press (without the right button) on the bottom
  // axis starts one.  True when a drag started.
  bool MouseDown(int x, int y, bool leftButton, bool rightButton);
  // The second end follows the pointer while dragging; true when the chart needs a repaint.
  bool MouseMove(int x, int y);
  // Ends the drag: a range at least the minimum width wide becomes the visible range (animated,
  // undoable), a narrower one only repaints.
  void MouseUp(int x, int y);
  bool IsDraggingRange() const { return dragging_; }
  double FirstEnergyRange() const { return firstEnergy_; }
  double SecondEnergyRange() const { return secondEnergy_; }
  // The pointer is over the energy axis (the window shows the resize cursor there).
  bool IsOverEnergyAxis(int x, int y) const;
  // The rectangle drawn while dragging: from the lower end's x to the higher end's, from 4 px
  // below the plot's top to 4 px above the chart's bottom (right and bottom exclusive).
  TRect RangeDragRect() const;

  // ---- painting support
  // The chart's look from the options, before each paint.
  void BeforeDraw();
  // Visibility, panel size, stored range, vertical range and margins.  `measure` gives the width
  // of legend texts.
  SpectrumChartState SetBasicChartData();
  void SetLegendMeasure(SpectrumTextMeasure measure) { measure_ = std::move(measure); }
  const SpectrumTextMeasure& LegendMeasure() const { return measure_; }
  // Whether the last SetBasicChartData showed the chart.
  bool ChartVisible() const { return chartVisible_; }

 private:
  TSpectrumDiagramOptions* Options() const;
  int Unit() const { return model_.DisplayUnit(); }
  void DocSpan(double& lo, double& hi) const;
  void SetScrollChanges(double w, double docW);
  void Record(double oldMin, double oldMax, double newMin, double newMax);

  SpectrumHost& host_;
  TChartGeometry& geometry_;
  TChartStyle& style_;
  SpectrumModel model_;
  SpectrumScrollBar scroll_;
  SpectrumTextMeasure measure_;
  bool dragging_ = false;
  double firstEnergy_ = 0, secondEnergy_ = 0;
  bool chartVisible_ = false;
};

}  // namespace zt
