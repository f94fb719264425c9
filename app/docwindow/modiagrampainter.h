// Paints one document's MO energy-level diagram through any QPainter: after the chart kit has
// drawn the ground, the frame and the energy axis, the titles, level bars, electrons, the active
// level's marker, connectors, excitation arrows of the active excited state, correlation lines,
// marks, pictures and the overlays of the current mouse gesture, in that order.
//
// One call, RenderDiagram(device, k, forExport), serves the screen, bitmaps k times larger and
// SVG.  While painting for export nothing interactive is drawn (hover highlights, selection
// frames, the active-level marker, drag markers, the dragged energy interval, the rubber band,
// a half-made connector), so exports are the same whatever the user is doing.
//
// What the drawing needs of windows that are not built here comes through small interfaces whose
// defaults mean "no such window" or "nothing chosen".
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/chart/chartpainter.h"
#include "app/annotationpaint/annotationpaint.h"
#include "core/records.h"

class QPaintDevice;

namespace zt {

class TDocument;
class TGraphicMoComponent;
class TMoConnector;
class TMoPoint;
class TMoUnit;

// The drawing-tool mode of the main window: exactly one member at a time.
enum TSetOfAct : uint16_t {
  RUBBER = 1,
  DRAW_TEXT = 2,
  DRAW_CONNECTOR = 4,
  SIMPLE_SELECTION = 8,
  DRAW_SPEC_TEXT = 16,
  MOVE_TEXT = 32,
  ADD_UPEl = 64,
  ADD_DOWNEl = 128,
  ADD_BOTHEl = 256,
};

// The main window's tool and cursor (the palettes set them).  Default: simple selection.
class ToolState {
 public:
  virtual ~ToolState() = default;
  virtual TSetOfAct Act() const { return act_; }
  virtual void SetAct(TSetOfAct act) { act_ = act; }
  virtual int ChartCur() const { return chartCur_; }
  virtual void SetChartCur(int cursor) { chartCur_ = cursor; }

 private:
  TSetOfAct act_ = SIMPLE_SELECTION;
  int chartCur_ = 0;
};

// The spectrum window as the diagram sees it: excitation arrows show only while it is visible and
// its basis selector shows its first entry (index 0) or none (-1).
class ISpectrumViewState {
 public:
  virtual ~ISpectrumViewState() = default;
  virtual bool Visible() const { return false; }
  virtual int BasisIndex() const { return -1; }
};

// The MO-composition tool window: correlation lines show while it is visible, its basis selector
// is past its first entry and "Show correlations in the MO diagram" is checked.
class ICompositionViewState {
 public:
  virtual ~ICompositionViewState() = default;
  virtual bool Visible() const { return false; }
  virtual int BasisIndex() const { return 0; }
  virtual bool ShowCorrelations() const { return false; }
};

// The gesture in progress on the document window (what the overlays show).
struct MoDiagramGesture {
  bool StartMove = false;  // marks are being dragged
  bool CreatingNewEnergyRange = false;
  double FirstEnergyRange = 0, SecondEnergyRange = 0;  // eV
  bool CreatingNewSel = false;
  QPoint FirstSelPoint, SecondSelPoint;  // pixels
  // A connector being drawn: its first end and the provisional second end (not owned).
  TGraphicMoComponent* FirstGraphicMoComp = nullptr;
  TGraphicMoComponent* SecondGrMoCompTmp = nullptr;
  TMoPoint* MoPointCurrent = nullptr;  // the free point following the mouse (not owned)
  bool MarkEditorOpen = false;
  bool TextEditorOpen = false;
};

class MoDiagramPainter {
 public:
  // Provisional connector colours.
  static constexpr TColor kProvisionalFreeColor = 0x00C0C0C0;
  static constexpr TColor kProvisionalColor = 0x00808080;
  static constexpr TColor kHoverColor = 0x00F0CAA6;
  static constexpr TColor kEraserHoverColor = 0x000099FF;
  static constexpr TColor kSelectionColor = 0x00FF0000;
  static constexpr TColor kEraserSelectionColor = 0x000000FF;

  // Paints on `geometry` (the document's MO chart) in `style`.  The document may be nullptr.
  MoDiagramPainter(TDocument* document, TChartGeometry& geometry, TChartStyle& style);

  TDocument* Document() const { return document_; }
  void SetDocument(TDocument* document) { document_ = document; }
  TChartGeometry& Geometry() const { return geometry_; }
  TChartStyle& Style() const { return style_; }

  // Forward dependencies (not owned; nullptr: the default "no window").
  ToolState* Tools = nullptr;
  ISpectrumViewState* SpectrumView = nullptr;
  ICompositionViewState* CompositionView = nullptr;
  MoDiagramGesture Gesture;
  // The main window's current connector format, given to the provisional connector.
  std::function<void(TMoConnector&)> ConnectorFormat;
  // The mark editor follows its mark (the last step of every paint).
  std::function<void()> UpdateMarkEditor;

  // The chart's hooks: the look from the document before the paint, the diagram after it.
  TChartHooks Hooks();
  // The chart kit's whole paint on `painter` (already scaled by k for a k-times picture).
  void Paint(QPainter& painter, bool forExport, double k = 1);
  // Paints on any device: scaled by k (a device k times the chart's size), anti-aliased when
  // k > 1.  The screen passes forExport = false, files and the clipboard true.
  void RenderDiagram(QPaintDevice& device, double k, bool forExport);
  // Pictures at the chart's current size.
  QSize ChartSize() const;
  QImage RenderImage(int k = 1, bool forExport = true);
  QByteArray RenderSvg();

  // The look from the document's options (background, the energy axis' fonts, ticks and line).
  void BeforeDraw(TChartCanvas& canvas);
  // The sixteen steps.
  void AfterDraw(TChartCanvas& canvas);

  // The steps, for tests and for owners that paint in their own order.
  void DrawChartTexts(TChartCanvas& canvas);
  void SetBottomAxis();
  void ReDrawMoSeries(TChartCanvas& canvas);
  void ReDrawMoElectrs(TChartCanvas& canvas);
  void DrawActiveLevelMarker(TChartCanvas& canvas);
  void ReDrawMoConnectors(TChartCanvas& canvas);
  void ReDrawSpectr(TChartCanvas& canvas);
  void ReDrawCorrelationDiagram(TChartCanvas& canvas);
  void ReDrawMoMarks(TChartCanvas& canvas);
  void ReDrawMoImages(TChartCanvas& canvas);
  void DrawLevelHover(TChartCanvas& canvas);
  void DrawEnergyInterval(TChartCanvas& canvas);
  void DrawRubberBand(TChartCanvas& canvas);

  // Called once per distinct failure of a step (the step is skipped for that paint).
  std::function<void(const std::string&)> OnStepError;

 private:
  TSetOfAct Act() const;
  TColor HoverColor() const;
  TColor SelectionColor() const;
  bool Selected(const void* item) const;
  // Runs a step; a failure is logged once and the paint goes on.
  template <class F>
  void Step(TChartCanvas& canvas, const char* name, F&& f);
  // The bars of one calculation.
  void DrawBarsOf(TChartCanvas& canvas, TMoUnit& unit);
  void DrawSpectrOf(TChartCanvas& canvas, TMoUnit& unit);

  // What a calculation's fragment-contribution table was computed from.
  struct TContributionKey {
    const void* Orbitals = nullptr;
    int OrbitalCount = -1;
    const void* Overlap = nullptr;
    const void* Atoms = nullptr;
    int AtomCount = -1;
    std::vector<int> Groups;  // per group: its number of atoms, then their positions
    bool operator==(const TContributionKey&) const = default;
  };

  TDocument* document_;
  TChartGeometry& geometry_;
  TChartStyle& style_;
  TPictureBitmapCache pictures_;
  std::set<std::string> logged_;
  std::map<std::pair<const void*, int>, TContributionKey> contributionKeys_;  // (groups, type)
};

}  // namespace zt
