// The spectrum chart's annotations: creating, selecting, moving, editing and deleting spectrum
// marks, connectors and the chart's title and foot with the main window's drawing tools, drawing
// them, and the undo steps of each change (always on the document's spectrum stack).
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "app/bridge/qtmap.h"
#include "app/chart/painthelpers.h"
#include "app/annotationpaint/annotationpaint.h"
#include "app/richtext/richeditors.h"
#include "app/spectrumwindow/spectrumdialogs.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "app/spectrumwindow/statelist.h"
#include "core/format.h"
#include "core/progress.h"
#include "orbitals/bands.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "present/spectrumoptions.h"

namespace zt {

namespace {
// The handle and selection colours come in pairs, and DrawAnnotations takes the eraser member of
// each pair while the RUBBER tool is active, so frames drawn with the eraser read differently from
// those of the other tools.
constexpr TColor kHandleColor = 0x00F0CAA6;
constexpr TColor kHandleEraserColor = 0x000099FF;
constexpr TColor kSelectionColor = 0x00FF0000;
constexpr TColor kSelectionEraserColor = 0x000000FF;

// The three electron-adding actions count as one tool here: UpdateChartCursor gives them a shared
// cursor and ChartDoubleClick treats them like the selection tool.
bool IsElectronTool(TSetOfAct act) { return act == ADD_UPEl || act == ADD_DOWNEl || act == ADD_BOTHEl; }

// The pointer held inside the confinement rectangle of a drag (a null rectangle: anywhere).
QPoint Confined(QPoint p, const QRect& confinement) {
  // FConfine is reset to a null QRect on every mouse release, so moves without a pressed button
  // pass through unclamped. Clamping uses right() and bottom(), the inclusive edges: with a
  // confinement of (10,10)-(100,80), the point (150,5) becomes (100,10).
  if (confinement.isNull()) return p;
  return {std::clamp(p.x(), confinement.left(), confinement.right()),
          std::clamp(p.y(), confinement.top(), confinement.bottom())};
}

}  // namespace

// ---- geometry of the gestures ----------------------------------------------------------------------

QRect TfrToolSpectr::WidenedPlot() const {
  // The plot rectangle is stretched upward by the options' AdditionFreeSpace, so marks placed
  // above the plot can still be hit and drawn. For example, plot top 40 and free space 30 give a
  // widened top of 10; with no spectrum options there is no stretch.
  const TRect r = FChart->Geometry().PlotRect();
  const TSpectrumDiagramOptions* o = SpectrumOptions();
  const int up = o ? o->AdditionFreeSpace : 0;
  return QRect(QPoint(r.Left, r.Top - up), QPoint(r.Right, r.Bottom));
}

// Returns true at the first available unit whose WorkExS reports a visible calculated spectrum;
// with no units, or with every spectrum hidden, it is false.
bool TfrToolSpectr::HasVisibleCalculated() const {
  for (TMoUnit* u : FAvailableMoUnits)
    if (u->WorkExS() && u->WorkExS()->IsHaveVisibleCalcSpectrum()) return true;
  return false;
}

// Every tool gesture is gated by this test. Outside the widened plot, during a viewport range
// drag, or when no calculated spectrum is visible, presses and moves do not reach the tools.
bool TfrToolSpectr::InPlot(int x, int y) const {
  return WidenedPlot().contains(x, y) && !FViewport->IsDraggingRange() && HasVisibleCalculated();
}

// Returns 1 for the title band, 2 for the foot band, 0 otherwise; both bands are half-open [Top,
// Top+Height). The title is tested first, so it wins where the two overlap. Example: foot top 400,
// height 20, chart height 450 gives 2 for y = 430.
int TfrToolSpectr::TitleBand(int y) const {
  if (!Document) return 0;
  const TDocumentSpectrChartText* t = Document->TitleSpectr.get();
  const TDocumentSpectrChartText* f = Document->FootSpectr.get();
  if (t && t->GetVisible() && y >= t->Top() && y < t->Top() + t->Height()) return 1;
  // The foot's band reaches down to the chart's edge: the margin under the text is its place too.
  if (f && f->GetVisible() && f->Height() > 0 && y >= f->Top() && y < std::max(f->Top() + f->Height(), FChart->height()))
    return 2;
  return 0;
}

// The mark under the pointer beats the nearest band when its RoToScreenPoint value is not larger
// than the band's (a tie goes to the mark). The result can be non-null while `on` is false, so
// callers check both.
TGraphicMoComponent* TfrToolSpectr::ConnectorCandidate(int x, int y, bool& on) const {
  on = false;
  if (!Document) return nullptr;
  TSpectrBand* band = Document->WorkMo->GetNearestSpectrBandToPoint(x, y);
  TSpectrMark* mark = Document->SpectrMarks->GetSpectrMarkUnderMouse(x, y);
  TGraphicMoComponent* c = band;
  if (mark && (!band || mark->RoToScreenPoint(x, y) <= band->RoToScreenPoint(x, y))) c = mark;
  on = c && c->IsMouseOn(x, y);
  return c;
}

// ---- mouse ---------------------------------------------------------------------------------------------

void TfrToolSpectr::ChartMouseDown(QMouseEvent* event) {
  if (!Document) return;
  const QPoint p = event->position().toPoint();
  const int x = p.x(), y = p.y();
  const bool left = event->buttons() & Qt::LeftButton;
  const bool right = event->buttons() & Qt::RightButton;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  TAllSpectrGraphicTools& tools = *Document->AllSpectrGraphicTools;
  TSelectedToolComponents& sel = tools.SelectedToolComponents;
  const TSetOfAct act = FTools->Act();

  // 1. A mark being edited is finished; the range drag was dealt with by the chart's binding.
  StopAddingSpectrMark();
  // The free end of a pending connector is moved to the press point before any tool acts.
  if (MoPointCurrent) MoPointCurrent->SetScreenPos(x, y);
  // 2.
  if (FTextEdit->Visible() && TitleBand(y) == 0) StopEditSpectrChartText();
  // The band is read after the title editor may have closed; a press inside a band leaves a
  // running text edit open.
  const int band = TitleBand(y);
  // 3.
  if (left && act == DRAW_TEXT) {
    if (band == 1)
      EditTitle();
    else if (band == 2)
      EditFoot();
  }
  // 4. As the window always did, the menu looks at the MO diagram's active level bar.
  if (right) {
    // The context menu appears only when no level bar is active and nothing is selected. A right
    // press still clears the selection and drops a half-made connector either way.
    if (!Document->ActiveSer && sel.IsEmpty()) {
      FActEditTitle->setVisible(band == 1);
      FActEditFoot->setVisible(band == 2);
      FChartMenu->popup(FChart->mapToGlobal(p));
    }
    sel.Clear();
    StopAddingMoConnector();
  }
  const bool inPlot = InPlot(x, y);
  // 6.
  if (left && !right && !shift && !ctrl && inPlot) {
    // Every undo step added by the tool switch below is made inside this one edit scope on the
    // document.
    TSpectrumEditScope scope(Document);
    switch (act) {
      case DRAW_TEXT: {
        std::shared_ptr<TSpectrMark> mark;
        // An existing mark is re-edited through its shared owner from the list, and its state is
        // recorded before editing so that StopAddingSpectrMark can build an undo step.
        if (TSpectrMark* under = Document->SpectrMarks->GetSpectrMarkUnderMouse(x, y)) {
          mark = std::static_pointer_cast<TSpectrMark>(Document->SpectrMarks->Shared(under));
          if (mark) URAModifyObj = TURAModifyObj::BeginModify(mark);
        }
        // A new mark is not yet in the list; StopAddingSpectrMark adds it only if text was typed.
        if (!mark) {
          mark = std::static_pointer_cast<TSpectrMark>(
              TSpectrMark::CreateForLoad(Document->WorkMo.get(), Document->AllSpectrGraphicTools.get(), ChartAxes()));
          mark->SetScreenPos(x, y);
        }
        AddingSpectrMark = true;
        // FEditedMark holds the only owner of a new mark while its editor is open.
        FEditedMark = mark;
        FEditedTarget = std::make_unique<TMoMarkTarget>(mark.get());
        FMarkEdit->ShowForEdit(FEditedTarget.get());
        break;
      }
      case DRAW_SPEC_TEXT: {
        // A symbol mark gets the hooks' SymbolText, rendered left-aligned in 12-point Times New
        // Roman. It is added at once as an undoable creation, and AddedSpecText makes step 7
        // select it and start a move, so it can be dragged into place with the same press.
        auto mark = std::static_pointer_cast<TSpectrMark>(
            TSpectrMark::CreateForLoad(Document->WorkMo.get(), Document->AllSpectrGraphicTools.get(), ChartAxes()));
        mark->Alignment = taLeftJustify;
        TFont font;
        font.Name = "Times New Roman";
        font.SetSize(12);
        font.Color = 0;
        TMoMarkTarget target(mark.get());
        FMarkEdit->PrintRTFToMoMarkMetaFile(target, QString::fromStdString(FHooks->SymbolText()).toStdU16String(), font);
        mark->SetScreenPos(x, y);
        Document->AddCreated(*Document->SpectrMarks, mark);
        AddedSpecText = true;
        FNewSymbolMark = mark;
        break;
      }
      // Deleting needs the shared owner so that undo can restore the very object; a press on empty
      // space deletes nothing.
      case RUBBER:
        if (TToolComponent* under = tools.GetMoComponentUnderMouse(x, y))
          if (TToolComponentPtr shared = tools.Shared(under))
            Document->AddUndoRedoAction(TURADeleteObj::CreateFromExisted(shared));
        break;
      // The first press on a component stores it as the first end, with the free end following
      // MoPointCurrent. A press on a different component completes the connector; presses off any
      // component, or on the first end again, do nothing.
      case DRAW_CONNECTOR: {
        bool on = false;
        TGraphicMoComponent* c = ConnectorCandidate(x, y, on);
        if (c && on) {
          if (FirstGraphicMoComp && FirstGraphicMoComp != c) {
            CompleteConnector(x, y);
          } else if (!FirstGraphicMoComp) {
            FirstGraphicMoComp = c;
            SecondGrMoCompTmp = MoPointCurrent.get();
          }
        }
        break;
      }
      default:  // the selection and the electron tools choose a state
        // The state is chosen from the x coordinate alone.
        ChooseNearestState(x);
        break;
    }
  }
  // 7.
  if ((left && inPlot && (act == MOVE_TEXT || act == RUBBER || shift)) || AddedSpecText) {
    // Step 7 runs for the move and rubber tools or a shift-press in the plot, and right after a
    // symbol mark was placed, in which case the new mark is the item.
    TToolComponent* item = AddedSpecText ? FNewSymbolMark.get() : tools.GetMoComponentUnderMouse(x, y);
    auto* markItem = dynamic_cast<TSpectrMark*>(item);
    // The selection survives only with Ctrl held, or when the pressed item is a mark that is
    // already selected, so pressing one of several selected marks drags them all.
    if (!item || (!ctrl && (!markItem || sel.IndexOf(item) < 0))) sel.Clear();
    if (item) sel.Add(item);
    // Pressing a connector copies its format into the hooks' current connector format.
    if (auto* c = dynamic_cast<TMoConnector*>(item)) FHooks->SetConnectorFormat(*c);
    if (markItem) {
      const TRect r = sel.GetSpectrMarksRect();
      // XS and YS are the offsets from the pointer to the top-left of the selected marks' box. For
      // example, box left 120 and press x 150 give XS = -30; at pointer x 200 the new left is 170.
      XS = r.Left - x;
      YS = r.Top - y;
      MarkPositionChanged = false;
      StartMove = FirstMove = true;
      // A group left over from an earlier press is finished first, so each drag owns a fresh
      // group.
      if (UndoRedoActionGroup) FinishAction(std::move(UndoRedoActionGroup));
      UndoRedoActionGroup = std::make_unique<TUndoRedoActionGroup>();
      // Every drawable selected mark records its position before the drag; the selection is
      // narrowed only after this, so the group covers all marks selected at the press.
      for (TToolComponent* t : sel.Items())
        if (auto* m = dynamic_cast<TSpectrMark*>(t); m && m->IsCanBeDrawn())
          if (TToolComponentPtr shared = tools.Shared(m))
            UndoRedoActionGroup->Items.Add(TURAModifyObj::BeginModify(shared));
      sel.RemoveAllExceptClass(1000);
    } else if (!item) {
      // A press on empty space starts a rubber-band selection anchored at the press point.
      CreatingNewSel = true;
      FirstSelPoint = SecondSelPoint = p;
    }
    FChart->setCursor(StartMove ? Qt::BlankCursor : Qt::ArrowCursor);
    // The pointer stays in the plot until the button is released.
    FConfine = WidenedPlot();
  } else {
    // Any other press clears the selection.
    sel.Clear();
  }
  // The symbol-mark flags live for one press only; the mark itself stays owned by the document's
  // list.
  AddedSpecText = false;
  FNewSymbolMark.reset();
  // 8.
  if (right) sel.Clear();
  // 9.
  FChart->update();
  ShowSymmetryStatus();
  UpdateActions();
}

void TfrToolSpectr::CompleteConnector(int x, int y) {
  bool on = false;
  TGraphicMoComponent* c = ConnectorCandidate(x, y, on);
  if (!c || !on || !FirstGraphicMoComp || FirstGraphicMoComp == c) return;
  auto connector = TMoConnector::Create(FirstGraphicMoComp, c, ChartAxes(), Document->WorkMo.get(),
                                        Document->AllSpectrGraphicTools.get());
  FHooks->SetConnectorFormatToConnector(*connector);
  {
    TSpectrumEditScope scope(Document);
    Document->AddCreated(*Document->SpectrConnectors, connector);
  }
  FirstGraphicMoComp = nullptr;
  SecondGrMoCompTmp = nullptr;
}

void TfrToolSpectr::ChartMouseMove(QMouseEvent* event) {
  if (!Document) return;
  // Moves are clamped to the rectangle stored at the press, so a drag cannot leave the widened
  // plot.
  const QPoint p = Confined(event->position().toPoint(), FConfine);
  const int x = p.x(), y = p.y();
  // 1.
  if (FMarkEdit->Visible() && FChart->hasFocus()) FMarkEdit->Editor()->setFocus();
  // 2.
  const TChartGeometry& g = FChart->Geometry();
  // The status shows the pointer in axis values, for example "  2.50,  13.75".
  FStatus[0]->setText(QString::fromStdString(
      Format("%5.2f, %5.2f", {g.PixelToValue(TAxisSide::Bottom, x), g.PixelToValue(TAxisSide::Left, y)})));
  // 3.
  if (!FActiveMoUnit || !FActiveMoUnit->IsHaveSpectr()) return;
  // The cursor is updated only when the active unit has a spectrum, because of the early return
  // above.
  UpdateChartCursor(x, y);
  TAllSpectrGraphicTools& tools = *Document->AllSpectrGraphicTools;
  TSelectedToolComponents& sel = tools.SelectedToolComponents;
  const TSetOfAct act = FTools->Act();
  const bool inPlot = InPlot(x, y);
  // 4.
  if (CreatingNewSel) {
    // The selection is recomputed live; the rectangle from press to pointer may be inverted when
    // dragging left or up.
    SecondSelPoint = p;
    tools.SelAllGraphicToolsInRect(TRect{FirstSelPoint.x(), FirstSelPoint.y(), x, y}, true);
    FChart->update();
  }
  // 5.
  if (!FTextEdit->Visible()) {
    // Edit hints appear only while the title editor is hidden; in the plot the status text is
    // cleared.
    const int band = TitleBand(y);
    if (band == 1) {
      QToolTip::showText(FChart->mapToGlobal(p), "Double click here to edit the title text", FChart);
      ShowStatusText("Double click to edit the title text");
    } else if (band == 2) {
      QToolTip::showText(FChart->mapToGlobal(p), "Double click here to edit the foot text", FChart);
      ShowStatusText("Double click to edit the foot text");
    } else if (inPlot) {
      ClearStatusText();
    }
  }
  // 6.
  if (StartMove) {
    const TRect r = sel.GetSpectrMarksRect();
    const int width = r.Right - r.Left;
    const TAxisRange& axis = g.Axis(TAxisSide::Bottom);
    // The candidate left edge x+XS is passed to ClampDraggedLeft with the group's width and the
    // pixels of the bottom axis's minimum and maximum; dy is taken unclamped, since the pointer
    // itself is confined.
    const int newLeft = ClampDraggedLeft(x + XS, width, g.ValueToPixel(TAxisSide::Bottom, axis.Minimum),
                                         g.ValueToPixel(TAxisSide::Bottom, axis.Maximum));
    const int dx = newLeft - r.Left;
    const int dy = y + YS - r.Top;
    for (TToolComponent* t : sel.Items()) {
      auto* m = dynamic_cast<TSpectrMark*>(t);
      if (!m || !m->IsCanBeDrawn()) continue;
      // Horizontal moves go by screen pixels, while vertical moves are stored as a value: the new
      // screen middle is turned back into FCenterY.
      if (dx) m->MoveByScreenX(dx);
      if (dy) m->FCenterY = m->YScreenToValue(m->ScreenMiddleY() + dy);
    }
    // MarkPositionChanged decides at release whether the drag becomes an undo step.
    if (dx || dy) MarkPositionChanged = true;
    FirstMove = false;
    FChart->update();
  }
  // 7.
  if ((act == DRAW_TEXT || act == MOVE_TEXT) && inPlot) {
    // The Selected flag is only a hover mark, separate from the selection list; it is cleared on
    // all marks and set on the one under the pointer, and DrawAnnotations draws a handle for it.
    for (int i = 0; i < Document->SpectrMarks->Count(); ++i) Document->SpectrMarks->Get(i)->Selected = false;
    if (TSpectrMark* m = Document->SpectrMarks->GetSpectrMarkUnderMouse(x, y)) m->Selected = true;
    FChart->update();
  }
  // 8.
  if (act == DRAW_CONNECTOR && inPlot) {
    for (int i = 0; i < Document->SpectrMarks->Count(); ++i) Document->SpectrMarks->Get(i)->Selected = false;
    // With the connector tool a mark is preferred; otherwise the nearest band highlights itself
    // only if the pointer is on it.
    if (TSpectrMark* m = Document->SpectrMarks->GetSpectrMarkUnderMouse(x, y)) {
      m->Selected = true;
    } else if (TSpectrBand* b = Document->WorkMo->GetNearestSpectrBandToPoint(x, y)) {
      b->SelIfMouseOn(x, y);
    }
    if (MoPointCurrent) MoPointCurrent->SetScreenPos(x, y);
    if (FirstGraphicMoComp) {
      bool on = false;
      TGraphicMoComponent* c = ConnectorCandidate(x, y, on);
      // The preview's second end is the component under the pointer, unless there is none or it is
      // the first end, in which case the free pointer point is used.
      SecondGrMoCompTmp = (!on || c == FirstGraphicMoComp) ? MoPointCurrent.get() : c;
    }
    FChart->update();
  }
  // 9.
  if ((act == RUBBER && inPlot) || act == MOVE_TEXT) {
    // Connectors get hover marks too, for the rubber tool inside the plot and for the move tool
    // anywhere.
    for (int i = 0; i < Document->SpectrMarks->Count(); ++i) Document->SpectrMarks->Get(i)->Selected = false;
    for (int i = 0; i < Document->SpectrConnectors->Count(); ++i) Document->SpectrConnectors->Get(i)->Selected = false;
    if (TToolComponent* t = tools.GetMoComponentUnderMouse(x, y)) t->Selected = true;
    FChart->update();
  }
}

void TfrToolSpectr::UpdateChartCursor(int x, int y) {
  // Over the energy axis the resize cursor wins, even during a move; during a move the blank
  // cursor set at the press is kept.
  if (FViewport->IsOverEnergyAxis(x, y)) {
    FChart->setCursor(Qt::SizeHorCursor);
    return;
  }
  if (StartMove) return;
  if (!WidenedPlot().contains(x, y)) {
    FChart->setCursor(Qt::ArrowCursor);
    return;
  }
  const TSetOfAct act = FTools->Act();
  if (act == DRAW_CONNECTOR)
    FChart->setCursor(FHooks->ChartCursorOf(FirstGraphicMoComp ? 106 : 105));
  else if (IsElectronTool(act))
    FChart->setCursor(FHooks->ChartCursorOf(100));
  else
    FChart->setCursor(FHooks->ChartCursorOf(FTools->ChartCur()));
}

void TfrToolSpectr::ChartMouseUp(QMouseEvent* event) {
  const QPoint p = Confined(event->position().toPoint(), FConfine);
  const int x = p.x(), y = p.y();
  // Without a document or an active spectrum, the release only lifts the confinement.
  if (!Document || !FActiveMoUnit || !FActiveMoUnit->IsHaveSpectr()) {
    FConfine = QRect();
    return;
  }
  TAllSpectrGraphicTools& tools = *Document->AllSpectrGraphicTools;
  const TSetOfAct act = FTools->Act();
  // 2.
  if (CreatingNewSel) {
    CreatingNewSel = false;
    SecondSelPoint = p;
    // The final rectangle fixes the selection; with the rubber tool, everything inside is deleted
    // as one undoable step.
    tools.SelAllGraphicToolsInRect(TRect{FirstSelPoint.x(), FirstSelPoint.y(), x, y}, true);
    if (act == RUBBER) {
      TSpectrumEditScope scope(Document);
      Document->DelSelectedGraphicToolsWithUndoRedo();
    }
  }
  // 3.
  if (StartMove) {
    // After a real move each recorded mark takes its end state and the group goes onto the undo
    // stack. A press without movement finishes the group, so a plain click leaves no undo step.
    if (MarkPositionChanged && UndoRedoActionGroup) {
      for (int i = 0; i < UndoRedoActionGroup->Items.Count(); ++i)
        if (auto* m = dynamic_cast<TURAModifyObj*>(UndoRedoActionGroup->Items.GetItem(i))) m->EndModify();
      TSpectrumEditScope scope(Document);
      Document->AddUndoRedoAction(std::move(UndoRedoActionGroup));
    } else if (UndoRedoActionGroup) {
      FinishAction(std::move(UndoRedoActionGroup));
    }
    StartMove = FirstMove = false;
    // Only the move tool keeps the selection after a drag.
    if (act != MOVE_TEXT) tools.SelectedToolComponents.Clear();
    FChart->setCursor(Qt::ArrowCursor);
  }
  // 4.
  FConfine = QRect();
  // 5. The pointer released on a second end completes the connector.
  if (act == DRAW_CONNECTOR && HasVisibleCalculated()) CompleteConnector(x, y);
  // 6.
  if (!StartMove && WidenedPlot().contains(x, y)) FChart->setCursor(FHooks->ChartCursorOf(FTools->ChartCur()));
  FChart->update();
  UpdateActions();
}

// Double-clicking a mark with the selection, move or electron tools only switches to the text
// tool, and the next press then edits the mark. Otherwise the area decides; the below-plot test
// comes before the left test, so the bottom-left corner opens the energy-axis page, and -1 keeps
// the current page.
void TfrToolSpectr::ChartDoubleClick(QMouseEvent* event) {
  if (!Document) return;
  const QPoint p = event->position().toPoint();
  const int x = p.x(), y = p.y();
  const TSetOfAct act = FTools->Act();
  if ((act == SIMPLE_SELECTION || act == MOVE_TEXT || IsElectronTool(act)) &&
      Document->SpectrMarks->GetSpectrMarkUnderMouse(x, y)) {
    FTools->SetAct(DRAW_TEXT);
    return;
  }
  const TRect plot = FChart->Geometry().PlotRect();
  const int band = TitleBand(y);
  if (band == 1) {
    EditTitle();
  } else if (band == 2) {
    EditFoot();
  } else if (y > plot.Bottom && y < FChart->height()) {
    EditSpectrumOptions(TfrSpectrumChartOptions::tbEnergyAxis);
  } else if (x < plot.Left) {
    EditSpectrumOptions(TfrSpectrumChartOptions::tbAxis);
  } else if (x > plot.Right && x < FChart->width()) {
    EditSpectrumOptions(-1);
  }
}

// Delete acts only when a calculated spectrum is active; any other key just repaints.
void TfrToolSpectr::ChartKeyDown(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape && Document) {
    StopAddingMoConnector();
    Document->AllSpectrGraphicTools->SelectedToolComponents.Clear();
    FChart->update();
  } else if (key == Qt::Key_Delete && GetActiveCalculatedSpectr()) {
    DeleteSelected();
  } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
    ArrowKey(key);
  } else {
    // The chart's binding zooms on the numeric-pad plus and minus.
    InvalidateChart();
  }
}

void TfrToolSpectr::DeleteSelected() {
  if (!Document) return;
  {
    TSpectrumEditScope scope(Document);
    // All selected annotations go in one undoable step.
    Document->DelSelectedGraphicToolsWithUndoRedo();
  }
  FChart->update();
  UpdateActions();
}

void TfrToolSpectr::ChartResized() {
  // Resizes are ignored while the document loads or the window is hidden.
  if (!Document || Document->Loading || !isVisible()) return;
  // The editor closes without committing; the texts lay themselves out again.
  if (FTextEdit->Visible()) FTextEdit->Editor()->hide();
  // Both texts are laid out again for the new chart size.
  Document->TitleSpectr->Update();
  Document->FootSpectr->Update();
}

// ---- titles and marks ------------------------------------------------------------------------------

void TfrToolSpectr::EditTitle() { BeginTextEdit(true); }
void TfrToolSpectr::EditFoot() { BeginTextEdit(false); }

void TfrToolSpectr::BeginTextEdit(bool title) {
  if (!Document) return;
  // A running text edit is closed, and committed if changed, before the next one starts; the
  // chosen text's state is recorded before its editor opens.
  StopEditSpectrChartText();
  std::shared_ptr<TDocumentSpectrChartText> text = title ? Document->TitleSpectr : Document->FootSpectr;
  if (!text) return;
  URAModifyText = TURAModifyObj::BeginModify(text);
  FTextEdit->ShowForEdit(text.get());
}

void TfrToolSpectr::StopEditSpectrChartText() {
  // The editing state is read before HideEdit changes the editor's visibility.
  const bool editing = FTextEdit && FTextEdit->EditingChartText() && FTextEdit->Visible();
  if (FTextEdit) FTextEdit->HideEdit();
  if (editing && URAModifyText && Document) {
    URAModifyText->EndModify();
    // An unchanged text, or a stop while nothing was being edited, finishes the pending step
    // without adding to the undo stack; this makes the call harmless when no edit is running.
    if (URAModifyText->ChangesNothing()) {
      FinishAction(std::move(URAModifyText));
    } else {
      TSpectrumEditScope scope(Document);
      Document->AddUndoRedoAction(std::move(URAModifyText));
    }
  } else if (URAModifyText) {
    FinishAction(std::move(URAModifyText));
  }
  // The margins depend on the texts' heights.
  if (editing) SetBasicChartData();
}

void TfrToolSpectr::StopAddingSpectrMark() {
  // This runs at the start of every press. hasText is read before the editor hides; a new mark
  // with text is added as created, an existing mark gets a modify step unless unchanged, and an
  // emptied existing mark is turned into an undoable deletion.
  std::shared_ptr<TSpectrMark> mark = FEditedMark;
  bool hasText = false;
  if (FMarkEdit && FMarkEdit->EditingMoMark()) {
    hasText = !FMarkEdit->Editor()->toPlainText().trimmed().isEmpty();
    FMarkEdit->HideEdit();
  }
  FEditedMark.reset();
  FEditedTarget.reset();
  if (Document && mark) {
    TSpectrumEditScope scope(Document);
    const bool inList = Document->SpectrMarks->Shared(mark.get()) != nullptr;
    if (!inList && hasText) {
      Document->AddCreated(*Document->SpectrMarks, mark);
    } else if (inList && hasText && URAModifyObj) {
      URAModifyObj->EndModify();
      if (URAModifyObj->ChangesNothing())
        FinishAction(std::move(URAModifyObj));
      else
        Document->AddUndoRedoAction(std::move(URAModifyObj));
    } else if (inList && !hasText && URAModifyObj) {
      // The mark gets its former text back, so that undoing the deletion shows it again.
      URAModifyObj->EndModify();
      URAModifyObj->Undo();
      FinishAction(std::move(URAModifyObj));
      Document->AddUndoRedoAction(TURADeleteObj::CreateFromExisted(Document->SpectrMarks->Shared(mark.get())));
    }
    // A new mark left empty is dropped with its last holder.
    mark->SetVisible(true);
    FChart->setFocus();
    FChart->update();
  }
  // Any modify step not used above, such as one left from a mark that never reached the list, is
  // finished without an undo entry.
  if (URAModifyObj) FinishAction(std::move(URAModifyObj));
  AddingSpectrMark = false;
}

void TfrToolSpectr::StopAddingMoConnector() {
  // With both ends cleared, DrawAnnotations stops drawing the preview connector, since it needs
  // both.
  FirstGraphicMoComp = nullptr;
  SecondGrMoCompTmp = nullptr;
}

// ---- drawing ---------------------------------------------------------------------------------------

void TfrToolSpectr::DrawAnnotations(TChartCanvas& canvas) {
  if (!Document || IsLoading()) return;
  // Export and clipboard output show the annotations only: no handles, selection frames, preview
  // connector or rubber band.
  const bool forExport = canvas.ForExport() || SavingToClipBoard;
  const TSetOfAct act = FTools->Act();
  const bool eraser = act == RUBBER;
  const TColor handle = eraser ? kHandleEraserColor : kHandleColor;
  const TColor selection = eraser ? kSelectionEraserColor : kSelectionColor;
  const QRect wp = WidenedPlot();
  canvas.Save();
  // All annotation drawing is clipped to the widened plot.
  canvas.ClipRect(TRect{wp.left(), wp.top(), wp.right(), wp.bottom()});

  // Band highlights of the connector tool.
  if (act == DRAW_CONNECTOR) {
    for (TMoUnit* u : FAvailableMoUnits) {
      TWorkExS* w = u->WorkExS();
      for (int k = 0; w && k < w->CalculatedSpectrs->Count(); ++k) {
        TCalculatedSpectr* s = w->CalculatedSpectrs->Get(k);
        if (!s->Visible || !s->SpectrBands) continue;
        for (int b = 0; b < s->SpectrBands->Count(); ++b) {
          TSpectrBand* band = s->SpectrBands->Get(b);
          if (!band->Selected) continue;
          if (!forExport) {
            const TPoint f = band->GetFirstScreenPoint(), l = band->GetLastScreenPoint();
            canvas.SetPen(handle, 1);
            DrawBandFrame(canvas, f.X, l.Y, f.X, f.Y);
          }
          // The band flag is cleared after each paint, export included, so the frame shows only
          // while mouse moves keep setting it again.
          band->Selected = false;
        }
      }
    }
  }

  // Connectors.
  TMoConnectors& connectors = *Document->SpectrConnectors;
  connectors.UpdateMoConnectors();
  canvas.SetAntialias(true);
  for (int i = 0; i < connectors.Count(); ++i)
    if (connectors.Get(i)->IsCanBeDrawn()) DrawMoConnector(canvas, *connectors.Get(i));
  if (!forExport && act == DRAW_CONNECTOR && FirstGraphicMoComp && SecondGrMoCompTmp) {
    // The preview connector is a local object built on each paint with the hooks' format and never
    // added to the document; it uses one of two greys, depending on whether its end is the free
    // pointer.
    auto tmp = TMoConnector::Create(FirstGraphicMoComp, SecondGrMoCompTmp, ChartAxes(), Document->WorkMo.get(),
                                    Document->AllSpectrGraphicTools.get());
    FHooks->SetConnectorFormatToConnector(*tmp);
    tmp->Prepare();
    DrawMoConnector(canvas, *tmp, SecondGrMoCompTmp == MoPointCurrent.get() ? 0x00C0C0C0 : 0x00808080);
  }
  const TSelectedToolComponents& sel = Document->AllSpectrGraphicTools->SelectedToolComponents;
  if (!forExport) {
    for (TToolComponent* t : sel.Items()) {
      auto* c = dynamic_cast<TMoConnector*>(t);
      if (!c || !c->IsCanBeDrawn()) continue;
      const TPoint a = c->FirstScreenPoint(), b = c->SecondScreenPoint();
      // Handle highlights are drawn only for the rubber and move tools and not during a rubber
      // band; selection lines are drawn for every tool.
      if ((act == RUBBER || act == MOVE_TEXT) && !CreatingNewSel) DrawConnectorHighlight(a.X, a.Y, b.X, b.Y, canvas, handle);
      DrawConnectorSelection(a.X, a.Y, b.X, b.Y, canvas, selection);
    }
  }

  // Marks.
  const bool editorsOpen = FMarkEdit->Visible() || FTextEdit->Visible();
  TSpectrMarks& marks = *Document->SpectrMarks;
  for (int i = 0; i < marks.Count(); ++i) {
    TSpectrMark* m = marks.Get(i);
    if (!m->IsCanBeDrawn()) continue;
    // A mark gets a hover handle only with one of these tools, with no editor open, and while no
    // drag or rubber band is running; otherwise clNone is passed.
    const bool hover = !forExport && !StartMove && m->Selected && !editorsOpen && !CreatingNewSel &&
                       (act == RUBBER || act == DRAW_CONNECTOR || act == MOVE_TEXT || act == DRAW_TEXT);
    DrawMoMark(canvas, *m, hover ? handle : clNone);
  }
  if (!forExport && !StartMove && !editorsOpen)
    for (TToolComponent* t : sel.Items())
      if (auto* m = dynamic_cast<TSpectrMark*>(t); m && m->IsCanBeDrawn()) DrawMoMarkSelection(canvas, *m, selection);

  // The rubber band.
  if (!forExport && CreatingNewSel) {
    // The rubber band is normalized because the press point may lie right of or below the pointer.
    // It is filled faintly, outlined with 5-on, 5-off dashes without antialiasing, and the painter
    // state is saved so these settings do not leak.
    const QRect r = QRect(FirstSelPoint, SecondSelPoint).normalized();
    QPainter& qp = canvas.Painter();
    qp.save();
    qp.setRenderHint(QPainter::Antialiasing, false);
    QColor fill = ToQColor(selection);
    fill.setAlpha(20);
    qp.fillRect(r, fill);
    QPen pen(ToQColor(selection), 1);
    pen.setDashPattern({5, 5});
    qp.setPen(pen);
    qp.setBrush(Qt::NoBrush);
    qp.drawLine(r.topLeft(), r.topRight());
    qp.drawLine(r.topRight(), r.bottomRight());
    qp.drawLine(r.bottomRight(), r.bottomLeft());
    qp.drawLine(r.bottomLeft(), r.topLeft());
    qp.restore();
  }
  // This undoes the Save and ClipRect made at the start.
  canvas.Restore();
}

}  // namespace zt
