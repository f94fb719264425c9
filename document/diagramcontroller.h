// Mouse and keyboard editing of the MO diagram, without any window: the document window feeds
// its chart's events (button, shift state, pixel position, keys, wheel turns) to a
// TDiagramController, which reads the main window's drawing tool and turns every gesture into
// changes of the document and undo steps:
//   - a press on the energy axis drags an energy interval that becomes the visible window;
//   - electron tools put, turn or pair electrons on the level bar under the mouse;
//   - the text tool opens the in-place mark editor on a new or an existing mark, the symbol tool
//     places a symbol mark that can be dragged at once;
//   - the connector tool joins two level bars or marks (two clicks, or press and release);
//   - the eraser deletes what it clicks or what its rubber band holds;
//   - the move tool (or Shift) selects and drags marks as one undo step, or draws a rubber band;
//   - the selection tool makes the level under the mouse the active one;
//   - keys move the active level, delete the selection, zoom and widen the gaps between columns;
//   - the wheel pans the energy window.
// While marks are dragged or a rubber band is drawn, positions are clamped to the plot rectangle
// (the pointer cannot leave it).
//
// What the controller needs of the windows comes through small interfaces whose defaults do
// nothing, so tests script whole gestures headless and assert the document and its undo stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/records.h"
#include "document/connectors.h"
#include "document/marks.h"
#include "document/moviewport.h"
#include "document/toolcomponent.h"
#include "present/geometry.h"

namespace zt {

class TDocument;
class TMoSeries;
class TMoUnit;
class TCustomOrbital;
class TUndoRedoActionGroup;
class TURAModifyObj;

// The drawing tools of the main window (the values of its tool mode).
enum TDiagramTool : uint16_t {
  kToolRubber = 1,
  kToolDrawText = 2,
  kToolDrawConnector = 4,
  kToolSimpleSelection = 8,
  kToolDrawSpecText = 16,
  kToolMoveText = 32,
  kToolAddUpEl = 64,
  kToolAddDownEl = 128,
  kToolAddBothEl = 256,
};

// Shift state of a mouse or key event: keys and the mouse buttons held.
enum TShiftFlag : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64,
};
using TShiftState = unsigned;

enum class TMouseButton { Left, Right, Middle };

// The keys the diagram handles; anything else is Other.
enum class TDiagramKey { Other, Period, Escape, Delete, Left, Up, Right, Down, KeypadPlus, KeypadMinus };

// Keyboard moves of the active level.
enum class TMoveKind { MOVE_LEFT, MOVE_TOP, MOVE_RIGHT, MOVE_BOTTOM, MOVE_FIRST, MOVE_LAST };

// The chart's mouse cursor as the controller wants it.
enum class TDiagramCursor {
  Default,
  Hidden,            // marks are being dragged
  SizeVertical,      // over the energy axis
  Connector,         // connector tool, no first end yet
  ConnectorFirstEnd, // connector tool, first end chosen
  Tool,              // the main window's cursor for its tool
};

// The main window's tool as the controller reads it.
class IDiagramTools {
 public:
  virtual ~IDiagramTools() = default;
  virtual uint16_t Act() const = 0;
  virtual void SetAct(uint16_t act) = 0;
  // The text the symbol tool places (UTF-8).
  virtual std::string SymbolText() const = 0;
};

// A plain tool holder (tests and headless tools).
class TDiagramToolState : public IDiagramTools {
 public:
  uint16_t Act() const override { return act_; }
  void SetAct(uint16_t act) override { act_ = act; }
  std::string SymbolText() const override { return text_; }
  void SetSymbolText(std::string text) { text_ = std::move(text); }

 private:
  uint16_t act_ = kToolSimpleSelection;
  std::string text_ = "\xCF\x83";  // sigma
};

// The in-place editor of marks.
class IMarkEditor {
 public:
  virtual ~IMarkEditor() = default;
  // Opens the editor over the mark and gives it the focus.
  virtual void Open(TMoMark& mark) = 0;
  // Closes the editor, storing its content (text, picture, position) into the mark and making
  // the mark visible; returns whether the mark then holds any text.  Nothing open: false.
  virtual bool Close() = 0;
  virtual bool IsOpen() const = 0;
  // The editor follows its mark.
  virtual void UpdatePosition() {}
  // The editor takes the focus when the chart has it.
  virtual void TakeFocusFromChart() {}
  // Writes a plain text in a font into the mark: its rich text and its picture.
  virtual void PrintText(TMoMark& mark, const std::string& utf8, const TFont& font) = 0;
};

// What the controller asks of the document window and, through it, of the main window.
class IDiagramHost {
 public:
  virtual ~IDiagramHost() = default;
  virtual void Repaint() {}
  virtual void SetCursor(TDiagramCursor cursor) {}
  // The title/foot editor.
  virtual bool ChartTextEditorOpen() const { return false; }
  virtual void EditTitle() {}
  virtual void EditFoot() {}
  virtual void StopEditChartText() {}
  // The context menu at a chart position, with its "Edit title" / "Edit foot" items shown or not.
  virtual void PopupMenu(int x, int y, bool editTitleVisible, bool editFootVisible) {}
  // The balloon hint over the title or foot band.
  virtual void ShowHint(int x, int y, const std::string& text) {}
  virtual void CancelHint() {}
  // The diagram options dialog on one of its pages.
  virtual void OpenChartOptions(int page) {}
  // The "Set MO Text" window: whether it is shown and focused; showing it (refreshed for the
  // document, its editor focused).
  virtual bool MOTextWindowActive() const { return false; }
  virtual void ShowMOText() {}
  // The main window's commands and refreshes.
  virtual void ZoomIn() {}
  virtual void ZoomOut() {}
  virtual void UpdateToolWinds(bool structureChanged) {}
  virtual void UpdateToolWindsExceptSpectrum(bool structureChanged) {}
  virtual void UpdateStatusBarPanels() {}
  virtual void UpdateSpectr() {}
  // A selected connector's format goes to the connector toolbar; a new connector takes the
  // toolbar's format.
  virtual void SetConnectorFormat(TMoConnector& connector) {}
  virtual void SetConnectorFormatToConnector(TMoConnector& connector) {}
};

class TDiagramController {
 public:
  // The page of the options dialog a double click on the energy axis opens ("Panel").
  static constexpr int kPanelOptionsPage = 2;
  // Energy intervals narrower than this (eV) are ignored.
  static constexpr double kMinEnergyInterval = 0.1;

  // document, viewport: may be nullptr (every event then does nothing); the rest not owned,
  // nullptr for the defaults.
  TDiagramController(TDocument* document, MoViewport* viewport, IDiagramTools* tools = nullptr,
                     IDiagramHost* host = nullptr, IMarkEditor* editor = nullptr);
  ~TDiagramController();
  TDiagramController(const TDiagramController&) = delete;
  TDiagramController& operator=(const TDiagramController&) = delete;

  void SetHost(IDiagramHost* host);
  void SetEditor(IMarkEditor* editor) { editor_ = editor; }
  void SetTools(IDiagramTools* tools);

  // ---- events (chart pixels)
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TShiftState shift, int x, int y);
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  // True when the double click started something (an editor or a dialog).
  bool DoubleClick(int x, int y);
  // delta: 120 per notch, positive towards higher energies.
  void Wheel(int delta);
  // True when the key was handled.
  bool KeyDown(TDiagramKey key, TShiftState shift);

  // ---- operations other windows call
  void Move(TMoveKind kind, bool byEnergy);
  void StopAddingMoMark();
  void StopAddingMoConnector();
  // The main window's "remove selection": the active level is dropped.
  void RemoveSelection();

  // ---- the gesture in progress (what the painter shows)
  bool CreatingNewEnergyRange = false;
  double FirstEnergyRange = 0, SecondEnergyRange = 0;
  bool CreatingNewSel = false;
  TPoint FirstSelPoint, SecondSelPoint;
  bool StartMove = false;
  int XS = 0, YS = 0;
  bool MarkPositionChanged = false;
  bool AddingMoMark = false;

  TGraphicMoComponent* FirstGraphicMoComp() const { return first_.Get(); }
  TGraphicMoComponent* SecondGrMoComp() const { return second_.Get(); }
  TGraphicMoComponent* SecondGrMoCompTmp() const { return secondTmp_.Get(); }
  TMoPoint* MoPointCurrent() const { return point_.get(); }
  // The mark in the editor (nullptr when none).
  TMoMark* EditingMark() const { return editing_.get(); }
  bool MarkEditorOpen() const { return editor_ && editor_->IsOpen(); }
  // Whether (x, y) lies in the plot rectangle, edges included.
  bool Inside(int x, int y) const;

 private:
  TChartGeometry& Geometry() const;
  uint16_t Act() const;
  bool InTitleBand(int y) const;
  bool InFootBand(int y) const;
  TPoint Clamp(int x, int y) const;
  // The connector candidate at (x, y): the nearest bar, or a mark under the mouse not farther.
  TGraphicMoComponent* ConnectorCandidate(int x, int y) const;
  void MakeConnector(TGraphicMoComponent* second);
  void ElectronAt(int x, int y);
  void BeginMarkEdit(int x, int y);
  TMoMark* PlaceSymbol(int x, int y);
  // Selects at (x, y) and starts a drag or a rubber band; `item` given: the new symbol mark.
  void SelectAndDrag(TToolComponent* item, TShiftState shift, int x, int y);
  void SelectLevel(int x, int y, bool& unitChanged);
  void DragMarksTo(int x, int y);
  void EndMarkDrag();
  void ChangeGapShare(double delta);
  void SetActiveLevel(TMoUnit* unit, TCustomOrbital* mo, bool unitChanged);
  void Repaint();
  void PrepareConnectors();

  TDocument* doc_;
  MoViewport* viewport_;
  IDiagramTools* tools_;
  IDiagramHost* host_;
  IMarkEditor* editor_;
  std::unique_ptr<TDiagramToolState> ownTools_;
  std::unique_ptr<IDiagramHost> ownHost_;
  std::shared_ptr<TMoPoint> point_;
  TItemRef first_, second_, secondTmp_;
  std::shared_ptr<TMoMark> editing_;
  std::unique_ptr<TURAModifyObj> modify_;
  std::unique_ptr<TUndoRedoActionGroup> group_;
};

}  // namespace zt
