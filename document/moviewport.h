// The energy window of the MO diagram and everything that moves it: animated changes of the
// energy axis, the scrollable extent and the scroll bar's position, zooming about the scroll
// position, paging, "show all", the window around the frontier orbitals, bringing a level into
// view; also which level bars are visible and the colour of the active level.
//
// Headless: it works on the document's chart geometry; pauses between animation steps go through
// an ISleeper and repaints through IMoViewportWindow, whose defaults do nothing, so the same code
// runs in tests and command-line tools.
//
// The scroll position runs 0..1000 with 0 at the top of the scrollable extent.  The position a
// request computes may lie outside that range (a window partly beyond the extent); the scroll
// bar shows it clamped.
#pragma once

#include "document/undoredo.h"
#include "present/chartgeometry.h"
#include "present/chartstyle.h"

namespace zt {

class TDocument;
class TMoSeries;
class TCustomOrbital;

// Waits between two animation steps (the product sleeps; tests record).
class ISleeper {
 public:
  virtual ~ISleeper() = default;
  virtual void Sleep(int milliseconds) {}
};

// What the viewport asks of the document window.
class IMoViewportWindow {
 public:
  virtual ~IMoViewportWindow() = default;
  // Repaints the diagram at once (animations repaint step by step).
  virtual void Repaint() {}
  // The in-place mark editor follows its mark.
  virtual void UpdateMarkEditorPosition() {}
  // The scroll position changed (the bar shows it clamped to 0..1000).
  virtual void ScrollPositionChanged(int position) {}
};

// The chart of the document window as it is set up at creation: white, margins left 4, right 20,
// top 60 pixels; the left axis manual, titled "Energy (eV)", labels "#,#####0.####  ", no grid,
// 4 minor ticks; the bottom axis invisible and manual; top and right axes hidden.
void SetupMoChart(TChartGeometry& geometry, TChartStyle& style);

class MoViewport : public IChartRangeHost {
 public:
  static constexpr int kScrollMax = 1000;
  static constexpr int kAnimationPause = 5;  // ms before each animation step
  static constexpr double kMinSpan = 0.1;    // eV: the narrowest window zooming gives

  enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, Thumb, Other };

  explicit MoViewport(TDocument& document, ISleeper* sleeper = nullptr, IMoViewportWindow* window = nullptr);

  TDocument& Document() const { return document_; }
  TChartGeometry& Geometry() const;
  void SetSleeper(ISleeper* sleeper) { sleeper_ = sleeper; }
  void SetWindow(IMoViewportWindow* window) { window_ = window; }

  // ---- the energy axis
  double AxisMinimum() const override;
  double AxisMaximum() const override;
  // Moves the axis from [min1, max1] to [min2, max2] in numSteps steps (at least one), pausing
  // 5 ms before each; marks attached to calculations keep their places, level bars follow when
  // their size is constant, and the window repaints after each step when asked.  The last step
  // lands exactly on [min2, max2].
  void SetMinMaxAnim(double min1, double max1, double min2, double max2, int numSteps, bool needRepaint) override;

  // ---- the scrollable extent
  // [bottom, top] for a window of span `span`: the visible levels widened by a tenth of
  // min(largest span of one calculation, span), and the visible marks.  False when there is
  // nothing finite to scroll over.
  bool Extent(double span, double& bottom, double& top) const;
  // Scroll position as computed (may lie outside 0..1000) and as the bar shows it.
  int ScrollPosition() const { return position_; }
  int ScrollBarPosition() const;
  void SetScrollPosition(int position);

  // ---- requests (each returns the new scroll position)
  // From [min1, max1] to [min2, max2]; a window at least as large as the extent shows the whole
  // extent.  With isUndoRedo a change of the limits is recorded as one undo step.
  int SetScroll(double min1, double max1, double min2, double max2, bool useAnim, int numSteps, bool isUndoRedo);
  // A window zcFactor times the current span, placed by scrollPosFactor (0 top .. 1 bottom of the
  // extent).
  int SetScroll(double scrollPosFactor, double zcFactor, bool useAnim, int numSteps, bool isUndoRedo);
  // The current limits again: re-clamps the window and resets the scroll position (no undo).
  int RecalcScroll();
  // Shifts the window by `part` of its span (positive: higher energies) within the document's
  // bounds, the upper bound winning; one step, no repaint, no undo.
  int MovePage(double part);
  // The whole diagram with its marks.
  void ShowAll(bool useAnim, bool isUndoRedo);
  // The window around the frontier orbitals of the active calculation (10 steps, no undo).
  void Show55();
  // Zooms by zcFactor about the scroll position, keeping the span within [0.1 eV, ZoomMax],
  // with undo; then brings the active level into view.
  void Zoom(double zcFactor);
  // The whole span over the visible one (with a tenth of the visible span on each side).
  double CalcZoomCoef() const;
  // Scrolls the energy of `mo` into view with a small margin (animated, no undo).
  void DoThatMoVisible(const TCustomOrbital* mo);
  // The scroll bar: lines of 1/8 and pages of 7/8 of the span, the thumb places the window.
  void ScrollBarEvent(ScrollCode code, int position = 0);

  // ---- level bars
  // Bar k of each drawable calculation is visible iff k <= its number of orbitals.
  void UpdateSer();
  // prev gets its normal colour back; next is darkened by 40 percent.
  void ReSetActiveSer(TMoSeries* prev, TMoSeries* next);
  void SetActiveSer(TMoSeries* ser) { ReSetActiveSer(nullptr, ser); }
  void UnSetActiveSer(TMoSeries* ser) { ReSetActiveSer(ser, nullptr); }

 private:
  void Record(double fMin, double fMax, double lMin, double lMax);
  void Repaint();
  bool ZoomAnimate() const;
  int ZoomCountAnimSteps() const;
  double MarksTop() const;
  double MarksBottom() const;

  TDocument& document_;
  ISleeper* sleeper_;
  IMoViewportWindow* window_;
  int position_ = kScrollMax;
};

}  // namespace zt
