// What the spectrum chart needs of its document and of its window.
//
// The spectrum chart (curves, axes, navigation, exports) lives below the window layer and knows
// neither the document nor the window.  It asks this one interface: which calculations the
// window lists, the document's spectrum options and energy span, the active calculation, the
// chart texts, and the services of the window (repaint, the 5 ms pause between animation steps,
// the recorder of undoable range changes).  The document implements the document half and the
// spectrum window the rest; tests implement all of it with counters.
#pragma once

#include <vector>

namespace zt {

class TMoUnit;
class TSimpleChartText;
class TSpectrumDiagramOptions;
class TWorkMo;

class SpectrumHost {
 public:
  virtual ~SpectrumHost() = default;

  // ---- the bound document
  // Whether a document is bound; without one the chart shows nothing and navigation does nothing.
  virtual bool HasDocument() const = 0;
  // The document (or the window) is loading: nothing is drawn and the range is not recomputed.
  virtual bool IsLoading() const { return false; }
  // The document's calculations (nullptr without a document).
  virtual TWorkMo* WorkMo() const = 0;
  // The calculations the window lists, in order: not deleted, alpha or closed-shell, with spectra.
  virtual std::vector<TMoUnit*> AvailableCalculations() const = 0;
  // The document's spectrum options (nullptr without a document).
  virtual TSpectrumDiagramOptions* SpectrumOptions() const = 0;

  // The widest range of the energy axis, in the display unit (the span of the visible spectra
  // widened by 80 % on each side and clamped per unit).
  virtual double DocumentMinWaveLength() const = 0;
  virtual double DocumentMaxWaveLength() const = 0;
  // The narrowest range the energy axis may be zoomed to, in the display unit.
  virtual double MinVisibleWidth() const = 0;

  // Animation settings of the document: whether zooming animates and in how many steps, and the
  // step count of the other animated commands.
  virtual bool ZoomAnimate() const { return true; }
  virtual int ZoomCountAnimSteps() const { return 8; }
  virtual int OptimAnimSteps() const { return 1; }

  // The chart's title and foot (nullptr when the document has none).
  virtual const TSimpleChartText* SpectrumTitle() const { return nullptr; }
  virtual const TSimpleChartText* SpectrumFoot() const { return nullptr; }

  // The window's active calculation (alpha or closed-shell; nullptr when none).
  virtual TMoUnit* ActiveMoUnit() const = 0;
  // Whether the document's spectrum marks include a rotated one.
  virtual bool IsHaveRatatedMarks() const { return false; }

  // ---- services of the window
  // Records an undoable change of the visible range (the document pushes a range action).
  virtual void RecordRangeChange(double oldMin, double oldMax, double newMin, double newMax) = 0;
  // Repaints the whole window at once (each step of an animation).
  virtual void Repaint() = 0;
  // The chart paints again when the window next gets to it.
  virtual void InvalidateChart() {}
  // Waits between two steps of an animation.
  virtual void Sleep(int milliseconds) = 0;
  // The range moved to show the active state: the window moves its mark editor along and shows
  // the state's symmetry.
  virtual void ActiveStateShown() {}
};

}  // namespace zt
