/*
 * Turns mouse, wheel and key events on the orbital chart into document changes: selections,
 * dragged marks, electron markers, connectors, an energy range that zooms the view, and keyboard
 * moves of the active level. A gesture spans several calls. MouseDown starts it by setting
 * CreatingNewEnergyRange, CreatingNewSel, StartMove or first_, MouseMove extends it and MouseUp
 * completes it. AddingMoMark and editing_ hold a mark edit until StopAddingMoMark ends it. Changes
 * go through the document's undo list: creations by AddCreated, changes by a TURAModifyObj opened
 * with BeginModify and closed with EndModify, deletions by TURADeleteObj. A modify that is not
 * recorded is finished instead.
 */
#include "document/diagramcontroller.h"

#include <algorithm>
#include <cmath>

#include "core/progress.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/levels.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/options.h"

namespace zt {

namespace {

bool IsElectronTool(uint16_t act) { return act == kToolAddUpEl || act == kToolAddDownEl || act == kToolAddBothEl; }

TRect Normalized(const TPoint& a, const TPoint& b) {
  // The corners may come in either order: (50,10) and (20,40) give left 20, top 10, right 50,
  // bottom 40.
  return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// The gap share of the panel options can be stepped within these bounds.
constexpr double kGapStep = 0.1;
// The share is raised only while it is at most 0.89 and lowered only while it is at least 0.11, so
// one step of 0.1 keeps it between 0.01 and 0.99.
constexpr double kGapRaiseLimit = 0.89;
constexpr double kGapLowerLimit = 0.11;

}  // namespace

TDiagramController::TDiagramController(TDocument* document, MoViewport* viewport, IDiagramTools* tools,
                                       IDiagramHost* host, IMarkEditor* editor)
    : doc_(document), viewport_(viewport), tools_(tools), host_(host), editor_(editor) {
  SetTools(tools);
  SetHost(host);
  // The cursor point is made only when there is a document; each handler that uses it returns
  // first when there is none.
  if (doc_) point_ = TMoPoint::Create(doc_->MoChart, doc_->AllGraphicTools.get(), doc_->WorkMo.get());
}

TDiagramController::~TDiagramController() {
  // A drag still in progress is finished without being recorded, and so is an open mark edit.
  FinishAction(std::move(group_));
  if (modify_) modify_->Finish();
}

void TDiagramController::SetHost(IDiagramHost* host) {
  if (host) {
    host_ = host;
    return;
  }
  // A null host is replaced by one owned here, made once and reused on later null calls; SetTools
  // does the same for tools.
  if (!ownHost_) ownHost_ = std::make_unique<IDiagramHost>();
  host_ = ownHost_.get();
}

void TDiagramController::SetTools(IDiagramTools* tools) {
  if (tools) {
    tools_ = tools;
    return;
  }
  if (!ownTools_) ownTools_ = std::make_unique<TDiagramToolState>();
  tools_ = ownTools_.get();
}

TChartGeometry& TDiagramController::Geometry() const { return doc_->MoGeometry(); }

uint16_t TDiagramController::Act() const { return tools_->Act(); }

bool TDiagramController::Inside(int x, int y) const {
  if (!doc_) return false;
  const TRect r = Geometry().PlotRect();
  // Points on the edges count as inside.
  return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

// A hidden text has no band: nothing there would open its editor.
bool TDiagramController::InTitleBand(int y) const {
  const auto& t = doc_->Title;
  if (!t || !t->GetVisible()) return false;
  const int top = t->Top();
  // A zero-height title has no band, not even at its top pixel.
  return y >= top && y <= top + t->Height() && t->Height() > 0;
}

bool TDiagramController::InFootBand(int y) const {
  const auto& t = doc_->Foot;
  if (!t || !t->GetVisible() || t->Height() <= 0) return false;
  // The foot sits right under the plot; the margin below it down to the chart's edge is its place
  // too (an empty foot is one line high, and the strip under the axis is where the user looks).
  const int top = t->Top();
  // Example: a top of 435, a height of 20 and a client height of 500 give a band from 435 to 499.
  return y >= top && y <= std::max(top + t->Height(), Geometry().ClientHeight - 1);
}

TPoint TDiagramController::Clamp(int x, int y) const {
  const TRect r = Geometry().PlotRect();
  // The max keeps the upper bound at or above the lower one for an inverted plot rectangle, as
  // std::clamp requires.
  return TPoint{std::clamp(x, r.Left, std::max(r.Left, r.Right)), std::clamp(y, r.Top, std::max(r.Top, r.Bottom))};
}

void TDiagramController::Repaint() { host_->Repaint(); }

void TDiagramController::PrepareConnectors() {
  // Connectors are hit and selected at their screen points, which follow their ends.
  if (doc_->MoConnectors) doc_->MoConnectors->UpdateMoConnectors();
}

// ---- mouse down --------------------------------------------------------------------------------

void TDiagramController::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Events are ignored while the document is loading.
  if (!doc_ || !viewport_ || doc_->Loading) return;
  // The pressed button is added to the shift state, so later tests see it whichever way the host
  // reports buttons.
  if (button == TMouseButton::Left) shift |= ssLeft;
  if (button == TMouseButton::Right) shift |= ssRight;
  const bool left = shift & ssLeft, right = shift & ssRight;
  const uint16_t act = Act();
  // Connectors are hit-tested below, so their screen points are brought up to date first.
  PrepareConnectors();

  // 1.
  doc_->SetISEditingSpectr(false);
  // The cursor point follows the click, so a connector being drawn ends where the user clicked.
  // Any open mark edit is committed before the click is handled.
  point_->SetScreenPos(x, y);
  StopAddingMoMark();
  // 2.
  if (host_->ChartTextEditorOpen() && !InTitleBand(y) && !InFootBand(y)) host_->StopEditChartText();
  // 3.
  if (left && act == kToolDrawText) {
    // The draw-text tool opens the editor of the title or foot whose band was clicked.
    if (InTitleBand(y) && doc_->Title->GetVisible())
      host_->EditTitle();
    else if (InFootBand(y) && doc_->Foot->GetVisible())
      host_->EditFoot();
  }
  // 4.
  TSelectedToolComponents& selection = doc_->AllGraphicTools->SelectedToolComponents;
  if (right) {
    // The popup appears only when there is no active level and nothing is selected. Any right
    // click then clears the selection and abandons a half-drawn connector.
    if (!doc_->ActiveSer && selection.IsEmpty())
      host_->PopupMenu(x, y, InTitleBand(y) && doc_->Title->GetVisible(), InFootBand(y) && doc_->Foot->GetVisible());
    selection.Clear();
    StopAddingMoConnector();
  }
  // 5.
  if (left && !right && Geometry().IsOnAxis(TAxisSide::Left, x, y)) {
    // A left press on the left axis begins an energy range. inPlot below is then false, so no tool
    // acts on this press.
    CreatingNewEnergyRange = true;
    FirstEnergyRange = SecondEnergyRange = Geometry().YPixelToValue(y);
  }
  // 6.
  const bool inPlot = Inside(x, y) && !CreatingNewEnergyRange;
  bool unitChanged = false;
  TMoMark* placed = nullptr;
  // Shift or Ctrl suppresses the tool, so such a press only selects.
  if (left && !(shift & (ssShift | ssCtrl)) && inPlot) {
    if (IsElectronTool(act))
      ElectronAt(x, y);
    else if (act == kToolDrawText)
      BeginMarkEdit(x, y);
    else if (act == kToolDrawSpecText)
      placed = PlaceSymbol(x, y);
    else if (act == kToolRubber) {
      // The rubber deletes the item under the mouse through undo.
      if (TToolComponent* item = doc_->AllGraphicTools->GetMoComponentUnderMouse(x, y))
        if (TToolComponentPtr shared = doc_->AllGraphicTools->Shared(item))
          doc_->AddUndoRedoAction(TURADeleteObj::CreateFromExisted(shared));
    } else if (act == kToolSimpleSelection)
      SelectLevel(x, y, unitChanged);
    else if (act == kToolDrawConnector) {
      TGraphicMoComponent* candidate = ConnectorCandidate(x, y);
      // The first click on a candidate holds it as the first end, with the cursor point as a
      // temporary second end. A click on another candidate makes the connector; a second click on
      // the first end does nothing.
      if (candidate && candidate->IsMouseOn(x, y)) {
        TGraphicMoComponent* first = first_.Get();
        // An end that was erased meanwhile is forgotten.
        if (first && !first->IsCanBeDrawn()) {
          StopAddingMoConnector();
          first = nullptr;
        }
        if (first && first != candidate)
          MakeConnector(candidate);
        else if (!first) {
          first_ = TItemRef(candidate);
          secondTmp_ = TItemRef(point_.get());
        }
      }
    }
  }
  // 7.
  if ((left && (act == kToolMoveText || act == kToolRubber || (shift & ssShift)) && inPlot) || placed)
    SelectAndDrag(placed, shift, x, y);
  else
    selection.Clear();
  // 8.
  if (right)
    RemoveSelection();
  else
    host_->UpdateToolWindsExceptSpectrum(false);
  // 9.
  if (unitChanged) host_->UpdateSpectr();
  Repaint();
}

void TDiagramController::ElectronAt(int x, int y) {
  // Only the nearest level bar is considered, and only when the mouse is on it.
  TMoSeries* bar = doc_->WorkMo->GetNearestMoSeriesToPoint(x, y);
  if (!bar || !bar->IsMouseOn(x, y)) return;
  const uint16_t act = Act();
  if (TMoElectr* el = doc_->MoElectrs->GetElAssocWhtMo(bar)) {
    TToolComponentPtr shared = doc_->MoElectrs->Shared(el);
    if (!shared) return;
    auto modify = TURAModifyObj::BeginModify(shared);
    const int32_t old = el->ElectronType;
    int32_t type = old;
    // Traced: an up or down electron becomes a pair under any tool. A pair becomes up under the up
    // tool and down under the down tool. Under the both tool it stays a pair, which ends the
    // modify unrecorded.
    if (act == kToolAddBothEl || old == 0 || old == 1)
      type = 2;
    else if (act == kToolAddUpEl)
      type = 0;
    else if (act == kToolAddDownEl)
      type = 1;
    if (type == old) {
      modify->Finish();
      return;
    }
    el->ElectronType = type;
    modify->EndModify();
    doc_->AddUndoRedoAction(std::move(modify));
    return;
  }
  auto el = TMoElectr::Create(doc_->MoChart, bar, doc_->WorkMo.get(), doc_->AllGraphicTools.get());
  // A new electron is a pair, up or down, as the tool says.
  el->ElectronType = act == kToolAddBothEl ? 2 : act == kToolAddUpEl ? 0 : 1;
  doc_->AddCreated(*doc_->MoElectrs, el);
}

void TDiagramController::BeginMarkEdit(int x, int y) {
  if (!editor_) return;
  if (TMoMark* m = doc_->MoMarks->GetMoMarkUnderMouse(x, y)) {
    // An existing mark is edited in place, with a modify started. A new one stays out of the list
    // until StopAddingMoMark finds text in it.
    editing_ = std::static_pointer_cast<TMoMark>(doc_->MoMarks->Shared(m));
    if (!editing_) return;
    modify_ = TURAModifyObj::BeginModify(editing_);
  } else {
    editing_ = TMoMark::CreateForLoad(doc_->WorkMo.get(), doc_->AllGraphicTools.get(), doc_->MoChart);
    editing_->SetScreenPos(x, y);
  }
  AddingMoMark = true;
  editor_->Open(*editing_);
}

TMoMark* TDiagramController::PlaceSymbol(int x, int y) {
  auto mark = TMoMark::CreateForLoad(doc_->WorkMo.get(), doc_->AllGraphicTools.get(), doc_->MoChart);
  mark->Alignment = taLeftJustify;
  if (editor_) {
    TFont font;
    font.Name = "Times New Roman";
    font.SetSize(12);
    font.Color = 0;
    editor_->PrintText(*mark, tools_->SymbolText(), font);
  }
  mark->SetScreenPos(x, y);
  // The symbol mark joins the list at once and is returned, so MouseDown selects it and starts
  // dragging it.
  doc_->AddCreated(*doc_->MoMarks, mark);
  return mark.get();
}

void TDiagramController::SelectLevel(int x, int y, bool& unitChanged) {
  TMoSeries* bar = doc_->WorkMo->GetNearestMoSeriesToPoint(x, y);
  if (!bar || !bar->ParentMoUnit) return;
  viewport_->ReSetActiveSer(doc_->ActiveSer, bar);
  doc_->ActiveSer = bar;
  // Compared before SetActiveMoUnit, so it tells whether the click left the previous unit.
  unitChanged = doc_->ActiveMoUnit() != bar->ParentMoUnit;
  doc_->SetActiveMoUnit(bar->ParentMoUnit);
  viewport_->DoThatMoVisible(bar->ParentMo);
  host_->UpdateStatusBarPanels();
}

TGraphicMoComponent* TDiagramController::ConnectorCandidate(int x, int y) const {
  TMoSeries* bar = doc_->WorkMo->GetNearestMoSeriesToPoint(x, y);
  TMoMark* mark = doc_->MoMarks->GetMoMarkUnderMouse(x, y);
  // A mark under the mouse wins over the bar when it is at least as near. The bar is the nearest
  // one, not necessarily one under the mouse, so callers check IsMouseOn.
  if (mark && (!bar || mark->RoToScreenPoint(x, y) <= bar->RoToScreenPoint(x, y))) return mark;
  return bar;
}

void TDiagramController::MakeConnector(TGraphicMoComponent* second) {
  TGraphicMoComponent* first = first_.Get();
  if (!first || !second || first == second) return;
  second_ = TItemRef(second);
  auto c = TMoConnector::Create(first, second, doc_->MoChart, doc_->WorkMo.get(), doc_->AllGraphicTools.get());
  // The host's current format is applied before the connector joins the document through
  // AddCreated, and the gesture is then reset.
  host_->SetConnectorFormatToConnector(*c);
  doc_->AddCreated(*doc_->MoConnectors, c);
  StopAddingMoConnector();
}

void TDiagramController::SelectAndDrag(TToolComponent* item, TShiftState shift, int x, int y) {
  TAllGraphicTools& tools = *doc_->AllGraphicTools;
  TSelectedToolComponents& selection = tools.SelectedToolComponents;
  if (!item) item = tools.GetMoComponentUnderMouse(x, y);
  auto* mark = dynamic_cast<TMoMark*>(item);
  // The selection is kept only with Ctrl, or when the item is a mark already selected, so a press
  // on a selected group drags the whole group.
  if (!item || (!(shift & ssCtrl) && (!mark || selection.IndexOf(item) < 0))) selection.Clear();
  if (item) {
    selection.Add(item);
    if (auto* c = dynamic_cast<TMoConnector*>(item)) host_->SetConnectorFormat(*c);
  }
  if (mark) {
    const TRect r = selection.GetMoMarksRect();
    // The offset from the mouse to the selection's corner keeps that corner at the same spot under
    // the cursor while dragging.
    XS = r.Left - x;
    YS = r.Top - y;
    MarkPositionChanged = false;
    StartMove = true;
    FinishAction(std::move(group_));
    group_ = std::make_unique<TUndoRedoActionGroup>();
    // One modify is opened per drawable selected mark, grouped so the whole drag is one undo step;
    // items that are not marks then leave the selection.
    for (TToolComponent* t : selection.Items()) {
      auto* m = dynamic_cast<TMoMark*>(t);
      if (!m || !m->IsCanBeDrawn()) continue;
      if (TToolComponentPtr shared = tools.Shared(m)) group_->Items.Add(TURAModifyObj::BeginModify(shared));
    }
    selection.RemoveAllExceptClass(kKindMoMark);
  } else if (!item) {
    CreatingNewSel = true;
    // A press on empty plot starts a rubber-band selection, clamped to the plot.
    FirstSelPoint = SecondSelPoint = Clamp(x, y);
  }
  host_->SetCursor(StartMove ? TDiagramCursor::Hidden : TDiagramCursor::Default);
}

void TDiagramController::RemoveSelection() {
  if (!doc_ || !doc_->ActiveSer) return;
  if (viewport_) viewport_->UnSetActiveSer(doc_->ActiveSer);
  doc_->ActiveSer = nullptr;
  host_->UpdateStatusBarPanels();
  host_->UpdateToolWindsExceptSpectrum(true);
}

// ---- mouse move --------------------------------------------------------------------------------

void TDiagramController::MouseMove(TShiftState shift, int x, int y) {
  if (!doc_ || !viewport_ || doc_->Loading) return;
  const uint16_t act = Act();
  const bool inside = Inside(x, y);
  // Connector hits matter only while selecting, erasing or moving, so connectors are prepared only
  // then.
  if (CreatingNewSel || act == kToolRubber || act == kToolMoveText) PrepareConnectors();
  // 1.
  if (MarkEditorOpen()) editor_->TakeFocusFromChart();
  // 2.
  if (!StartMove) {
    // Cursor shapes are chosen only when no mark drag is in progress; a drag hides the cursor.
    if (Geometry().IsOnAxis(TAxisSide::Left, x, y))
      host_->SetCursor(TDiagramCursor::SizeVertical);
    else if (!inside)
      host_->SetCursor(TDiagramCursor::Default);
    else if (act == kToolDrawConnector)
      host_->SetCursor(first_.Get() ? TDiagramCursor::ConnectorFirstEnd : TDiagramCursor::Connector);
    else
      host_->SetCursor(TDiagramCursor::Tool);
  }
  bool repaint = false;
  // 3.
  if (CreatingNewEnergyRange) {
    SecondEnergyRange = Geometry().YPixelToValue(y);
    repaint = true;
  }
  // 4.
  if (CreatingNewSel) {
    SecondSelPoint = Clamp(x, y);
    // The rectangle's selection is applied again on each move, so it follows the mouse.
    doc_->AllGraphicTools->SelAllGraphicToolsInRect(Normalized(FirstSelPoint, SecondSelPoint), true);
    repaint = true;
  }
  // 5.
  if (!host_->ChartTextEditorOpen() && InTitleBand(y)) {
    host_->ShowHint(x, y, "Double click here to edit title text");
    ShowStatusText("Double click to edit title text");
  } else if (!host_->ChartTextEditorOpen() && InFootBand(y)) {
    host_->ShowHint(x, y, "Double click here to edit foot text");
    ShowStatusText("Double click to edit foot text");
  } else {
    host_->CancelHint();
  }
  // 6.
  const bool inPlot = inside && !CreatingNewEnergyRange;
  if (inPlot) ShowStatusText("");
  // 7.
  if (StartMove) {
    host_->SetCursor(TDiagramCursor::Hidden);
    const TPoint p = Clamp(x, y);
    DragMarksTo(p.X, p.Y);
    repaint = true;
  }
  TMoMarks& marks = *doc_->MoMarks;
  auto clearMarkHover = [&] {
    // Hover on marks is shown through their Selected flag, so every mark is cleared before the one
    // under the mouse is set.
    for (int i = 0; i < marks.Count(); ++i) marks.Get(i)->Selected = false;
  };
  // 8.
  if (IsElectronTool(act) && inPlot) {
    if (TMoSeries* bar = doc_->WorkMo->GetNearestMoSeriesToPoint(x, y)) bar->SelIfMouseOn(x, y);
    repaint = true;
  }
  // 9.
  if (act == kToolDrawText || (act == kToolMoveText && inPlot)) {
    clearMarkHover();
    if (TMoMark* m = marks.GetMoMarkUnderMouse(x, y)) m->Selected = true;
    repaint = true;
  }
  // 10.
  if (act == kToolDrawConnector && inPlot) {
    clearMarkHover();
    if (TMoMark* m = marks.GetMoMarkUnderMouse(x, y))
      m->Selected = true;
    else if (TMoSeries* bar = doc_->WorkMo->GetNearestMoSeriesToPoint(x, y))
      bar->SelIfMouseOn(x, y);
    point_->SetScreenPos(x, y);
    TGraphicMoComponent* candidate = ConnectorCandidate(x, y);
    if (TGraphicMoComponent* first = first_.Get()) {
      // The temporary second end is the cursor point, unless the mouse is on another candidate,
      // where the line snaps to that item.
      if (!candidate || !candidate->IsMouseOn(x, y) || candidate == first)
        secondTmp_ = TItemRef(point_.get());
      else
        secondTmp_ = TItemRef(candidate);
    }
    repaint = true;
  }
  // 11.
  if ((act == kToolRubber && inPlot) || act == kToolMoveText) {
    for (TToolComponents* list : std::initializer_list<TToolComponents*>{doc_->MoMarks.get(), doc_->MoElectrs.get(),
                                                                         doc_->MoConnectors.get()})
      for (int i = 0; i < list->Count(); ++i) list->Get(i)->Selected = false;
    if (TToolComponent* item = doc_->AllGraphicTools->GetMoComponentUnderMouse(x, y)) item->Selected = true;
    repaint = true;
  }
  if (repaint) Repaint();
}

void TDiagramController::DragMarksTo(int x, int y) {
  TSelectedToolComponents& selection = doc_->AllGraphicTools->SelectedToolComponents;
  const TRect r = selection.GetMoMarksRect();
  const int width = r.Right - r.Left;
  int newLeft = x + XS;
  const TAxisRange& bottom = Geometry().Axis(TAxisSide::Bottom);
  const int l0 = Geometry().XValueToPixel(bottom.Minimum);
  // Example: a selection with left 100 and width 50, with the axis minimum at pixel 20 and the
  // maximum at 500, gives an r0 of 450; a new left of 10 is moved to 20.
  const int r0 = Geometry().XValueToPixel(bottom.Maximum) - width;
  // When the marks are wider than the axis span, no snap applies. Vertically, only the clamp of
  // the mouse limits the move.
  const bool pastLeft = newLeft < l0, pastRight = newLeft > r0;
  // Snapped to the edge that is overflowed, when the marks fit between the edges at all.
  if (pastLeft != pastRight && Geometry().XValueToPixel(bottom.Maximum) - l0 >= width) newLeft = pastLeft ? l0 : r0;
  const int dx = newLeft - r.Left;
  const int dy = y + YS - r.Top;
  if (dx == 0 && dy == 0) return;
  for (TToolComponent* t : selection.Items()) {
    auto* m = dynamic_cast<TMoMark*>(t);
    if (!m || !m->IsCanBeDrawn()) continue;
    if (dx) m->MoveByScreenX(dx);
    // The vertical step is turned into a value difference measured from pixel 0, which is then
    // added to the mark's centre.
    if (dy) m->FCenterY += m->YScreenToValue(dy) - m->YScreenToValue(0);
  }
  const TRect moved = selection.GetMoMarksRect();
  // Only an actual change of the rectangle marks the drag as worth recording.
  if (moved.Left != r.Left || moved.Top != r.Top || moved.Right != r.Right || moved.Bottom != r.Bottom)
    MarkPositionChanged = true;
}

// ---- mouse up ----------------------------------------------------------------------------------

void TDiagramController::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (!doc_ || !viewport_ || doc_->Loading) return;
  const uint16_t act = Act();
  PrepareConnectors();
  // 1.
  if (CreatingNewEnergyRange) {
    CreatingNewEnergyRange = false;
    SecondEnergyRange = Geometry().YPixelToValue(y);
    // The ends are ordered whatever the drag direction. A span that is not finite, or shorter than
    // kMinEnergyInterval, changes nothing.
    const double lo = std::min(FirstEnergyRange, SecondEnergyRange);
    const double hi = std::max(FirstEnergyRange, SecondEnergyRange);
    if (std::isfinite(lo) && std::isfinite(hi) && hi - lo >= kMinEnergyInterval)
      viewport_->SetScroll(viewport_->AxisMinimum(), viewport_->AxisMaximum(), lo, hi, true, doc_->OptimAnimSteps(),
                           true);
  }
  // 2.
  if (CreatingNewSel) {
    CreatingNewSel = false;
    SecondSelPoint = Clamp(x, y);
    doc_->AllGraphicTools->SelAllGraphicToolsInRect(Normalized(FirstSelPoint, SecondSelPoint), true);
    // With the rubber, the rectangle's selection is deleted through undo.
    if (act == kToolRubber) doc_->DelSelectedGraphicToolsWithUndoRedo();
  }
  // 3.
  if (StartMove) {
    const TPoint p = Clamp(x, y);
    // The last position is applied before the drag ends, so the recorded state matches the release
    // point.
    DragMarksTo(p.X, p.Y);
    EndMarkDrag();
    host_->SetCursor(TDiagramCursor::Default);
  }
  // 5.
  if (act == kToolDrawConnector && button == TMouseButton::Left) {
    TGraphicMoComponent* candidate = ConnectorCandidate(x, y);
    TGraphicMoComponent* first = first_.Get();
    // A connector is also made on release, so pressing on one item and releasing on another joins
    // them.
    if (candidate && candidate->IsMouseOn(x, y) && first && first != candidate && first->IsCanBeDrawn())
      MakeConnector(candidate);
  }
  // 6.
  if (!StartMove && Inside(x, y)) host_->SetCursor(TDiagramCursor::Tool);
  Repaint();
}

void TDiagramController::EndMarkDrag() {
  StartMove = false;
  if (group_) {
    // The group is recorded only if the marks moved and it holds a modify; EndModify on each
    // captures the new positions. Otherwise the group is finished unrecorded.
    if (MarkPositionChanged && !group_->IsEmpty()) {
      for (int i = 0; i < group_->Items.Count(); ++i)
        if (auto* m = dynamic_cast<TURAModifyObj*>(group_->Items.GetItem(i))) m->EndModify();
      doc_->AddUndoRedoAction(std::move(group_));
    } else {
      FinishAction(std::move(group_));
    }
  }
  group_.reset();
  MarkPositionChanged = false;
  // The selection outlasts the drag only under the move tool.
  if (Act() != kToolMoveText) doc_->AllGraphicTools->SelectedToolComponents.Clear();
}

// ---- double click, wheel, keys -----------------------------------------------------------------

bool TDiagramController::DoubleClick(int x, int y) {
  if (!doc_ || !viewport_ || doc_->Loading) return false;
  const uint16_t act = Act();
  // With the select, move or electron tools, a double click on a mark switches to the draw-text
  // tool. The return value tells whether the click was handled here.
  if ((act == kToolSimpleSelection || act == kToolMoveText || IsElectronTool(act)) &&
      doc_->MoMarks->GetMoMarkUnderMouse(x, y))
    tools_->SetAct(kToolDrawText);
  if (InTitleBand(y) && doc_->Title->GetVisible()) {
    host_->EditTitle();
    return true;
  }
  if (InFootBand(y) && doc_->Foot->GetVisible()) {
    host_->EditFoot();
    return true;
  }
  // A double click in the strip left of the plot opens the panel options, unless an energy range
  // is being drawn.
  if (x >= 0 && x <= Geometry().PlotRect().Left && !CreatingNewEnergyRange) {
    host_->OpenChartOptions(kPanelOptionsPage);
    return true;
  }
  return false;
}

void TDiagramController::Wheel(int delta) {
  if (!doc_ || !viewport_ || doc_->Loading || delta == 0) return;
  // One wheel notch of 120 moves a sixteenth of a page, so a delta of -240 moves -0.125.
  viewport_->MovePage(delta / 120.0 / 16.0);
  Repaint();
}

bool TDiagramController::KeyDown(TDiagramKey key, TShiftState shift) {
  if (!doc_ || !viewport_ || doc_->Loading) return false;
  const bool shiftKey = shift & ssShift, ctrl = shift & ssCtrl;
  switch (key) {
    case TDiagramKey::Period:
      if (!host_->MOTextWindowActive() && !MarkEditorOpen() && !host_->ChartTextEditorOpen() &&
          Act() == kToolSimpleSelection) {
        host_->ShowMOText();
        return true;
      }
      break;
    case TDiagramKey::Escape:
      StopAddingMoConnector();
      doc_->AllGraphicTools->SelectedToolComponents.Clear();
      Repaint();
      return true;
    case TDiagramKey::Delete:
      if (MarkEditorOpen()) return false;
      doc_->DelSelectedGraphicToolsWithUndoRedo();
      Repaint();
      return true;
    default: break;
  }
  // While the mark editor is open, the arrow and keypad keys are left to it.
  if (MarkEditorOpen()) return false;
  switch (key) {
    // With Ctrl the move follows list order; without it, the move follows energy.
    case TDiagramKey::Left: Move(TMoveKind::MOVE_LEFT, !ctrl); return true;
    case TDiagramKey::Up: Move(TMoveKind::MOVE_TOP, !ctrl); return true;
    case TDiagramKey::Right: Move(TMoveKind::MOVE_RIGHT, !ctrl); return true;
    case TDiagramKey::Down: Move(TMoveKind::MOVE_BOTTOM, !ctrl); return true;
    case TDiagramKey::KeypadPlus:
    case TDiagramKey::KeypadMinus: {
      const bool plus = key == TDiagramKey::KeypadPlus;
      if (!shiftKey && !ctrl) {
        if (plus)
          host_->ZoomIn();
        else
          host_->ZoomOut();
        return true;
      }
      if (shiftKey && ctrl) {
        // Shift+Ctrl+plus lowers the gap share, and Shift+Ctrl+minus raises it. With only one of
        // the two modifiers the key is not handled.
        ChangeGapShare(plus ? -kGapStep : kGapStep);
        return true;
      }
      return false;
    }
    default: return false;
  }
}

void TDiagramController::ChangeGapShare(double delta) {
  TDocumentOptions* o = doc_->Options();
  if (!o || !o->PanelOptions) return;
  double& share = o->PanelOptions->SumDistanceBetweenMoUnits;
  // A NaN share fails both comparisons and is never changed.
  if (delta > 0 ? !(share <= kGapRaiseLimit) : !(share >= kGapLowerLimit)) return;
  share += delta;
  // The saved positions are taken before the distances change and loaded back afterwards; the
  // series are then placed anew.
  doc_->SaveMarksPositionsDependFromMoUnits();
  doc_->CalcDistanceBetweenMoUnits();
  doc_->LoadMarksPositionsDependFromMoUnits();
  doc_->ReCalcSeriesPositions();
  Repaint();
}

// ---- keyboard moves of the active level -------------------------------------------------------

void TDiagramController::Move(TMoveKind kind, bool byEnergy) {
  if (!doc_ || !viewport_) return;
  TMoSeries* ser = doc_->ActiveSer;
  TMoUnit* unit = ser ? ser->ParentMoUnit : nullptr;
  TCustomOrbital* a = ser ? ser->ParentMo : nullptr;
  // Nothing moves without an active level whose unit has both lists; the editor position is still
  // updated at the end.
  if (unit && a && unit->OptMoLst() && unit->MoList()) {
    TWorkMo& work = *doc_->WorkMo;
    auto lowest = [&](TMoUnit* u) -> TCustomOrbital* {
      if (!u || !u->MoList() || u->MoList()->Count() == 0) return nullptr;
      // By energy, the extreme levels come from the optimized list; otherwise they come from the
      // ends of the plain list. An empty or missing unit gives nullptr.
      return byEnergy && u->OptMoLst() ? u->OptMoLst()->GetOrbWithLowerestEnergy() : u->MoList()->Get(0);
    };
    auto highest = [&](TMoUnit* u) -> TCustomOrbital* {
      if (!u || !u->MoList() || u->MoList()->Count() == 0) return nullptr;
      return byEnergy && u->OptMoLst() ? u->OptMoLst()->GetOrbWithHighestEnergy()
                                       : u->MoList()->Get(u->MoList()->Count() - 1);
    };
    // The index stays -1 when the active orbital is not in its unit's list. A list-order move then
    // finds no neighbour and goes to the next or previous unit.
    int index = -1;
    for (int i = 0; i < unit->MoList()->Count(); ++i)
      if (unit->MoList()->Get(i) == a) {
        index = i;
        break;
      }
    const int count = unit->MoList()->Count();
    TOptimizedMOList& levels = *unit->OptMoLst();
    TMoUnit* target = unit;
    TCustomOrbital* mo = nullptr;
    switch (kind) {
      case TMoveKind::MOVE_RIGHT:
        // At the end of the unit, the move continues with the lowest level of the next visible
        // unit.
        mo = byEnergy ? levels.GetNextByEnergy(a) : (index >= 0 && index + 1 < count ? unit->MoList()->Get(index + 1) : nullptr);
        if (!mo) mo = lowest(target = work.GetNextVisibleMoUnit(unit));
        break;
      case TMoveKind::MOVE_LEFT:
        mo = byEnergy ? levels.GetPrevByEnergy(a) : (index > 0 ? unit->MoList()->Get(index - 1) : nullptr);
        if (!mo) mo = highest(target = work.GetPrevVisibleMoUnit(unit));
        break;
      case TMoveKind::MOVE_TOP:
        mo = levels.GetMOFromNextByEnergyLevel(a);
        // When the next energy level is missing or is the level itself, the move goes to the next
        // visible unit.
        if (!mo || mo == a) mo = lowest(target = work.GetNextVisibleMoUnit(unit));
        break;
      case TMoveKind::MOVE_BOTTOM:
        mo = levels.GetMOFromPrevByEnergyLevel(a);
        if (!mo || mo == a) mo = highest(target = work.GetPrevVisibleMoUnit(unit));
        break;
      case TMoveKind::MOVE_FIRST: mo = lowest(target = work.GetNextVisibleMoUnit(nullptr)); break;
      case TMoveKind::MOVE_LAST: mo = highest(target = work.GetPrevVisibleMoUnit(nullptr)); break;
    }
    if (target && mo) {
      // The move happens only when the target unit has a bar for the chosen orbital.
      if (TMoSeries* bar = target->ListOfMoSeries()->GetWithParentMO(mo)) {
        const bool unitChanged = target != doc_->ActiveMoUnit();
        doc_->SetActiveMoUnit(target);
        viewport_->ReSetActiveSer(ser, bar);
        doc_->ActiveSer = bar;
        host_->UpdateStatusBarPanels();
        // A change of unit updates every tool window; otherwise all but the spectrum window are
        // updated.
        if (unitChanged)
          host_->UpdateToolWinds(true);
        else
          host_->UpdateToolWindsExceptSpectrum(true);
        viewport_->DoThatMoVisible(mo);
        Repaint();
      }
    }
  }
  if (editor_) editor_->UpdatePosition();
}

// ---- ending the editors and gestures ------------------------------------------------------------

void TDiagramController::StopAddingMoMark() {
  if (!doc_) return;
  std::shared_ptr<TMoMark> mark = std::move(editing_);
  editing_.reset();
  // Close reports whether the edited mark has text; with no open editor the answer is no.
  const bool hasText = editor_ && editor_->IsOpen() ? editor_->Close() : false;
  std::unique_ptr<TURAModifyObj> modify = std::move(modify_);
  // Traced: a new mark with text is added. A listed mark with text records its modify, unless
  // nothing changed. A listed mark that was emptied is restored and then deleted through undo. A
  // new empty mark is dropped.
  if (mark) {
    const bool inList = doc_->MoMarks->Shared(mark.get()) != nullptr;
    if (!inList && hasText) {
      doc_->AddCreated(*doc_->MoMarks, mark);
    } else if (inList && hasText) {
      if (modify) {
        modify->EndModify();
        if (!modify->ChangesNothing()) doc_->AddUndoRedoAction(std::move(modify));
      }
    } else if (inList) {
      // Emptied: the mark gets its text back and is deleted, so that undo shows it again.
      if (modify) modify->Undo();
      doc_->AddUndoRedoAction(TURADeleteObj::CreateFromExisted(mark));
    } else {
      mark.reset();
    }
    // The mark is made visible again once the edit ends.
    if (mark) mark->SetVisible(true);
    Repaint();
  }
  // A modify that did not go to the undo list is finished here.
  if (modify) modify->Finish();
  AddingMoMark = false;
}

void TDiagramController::StopAddingMoConnector() {
  // Clearing all three references ends the connector gesture.
  first_ = TItemRef();
  second_ = TItemRef();
  secondTmp_ = TItemRef();
}

}  // namespace zt
