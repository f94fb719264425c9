/*
 * Paints the MO diagram on top of the chart that PaintChart draws. BeforeDraw copies the
 * document's chart look into the shared style, and AfterDraw then lays the document's content over
 * the finished chart in a fixed order: titles, the bottom axis range, level bars, electrons,
 * connectors, excitation arrows, correlation lines, marks, pictures and the editing overlays. Each
 * stage runs through Step, which saves and restores the canvas and turns a failure into a single
 * reported message, so one broken stage or calculation leaves the rest painted. Gesture and Tools
 * choose the overlays and colours; export output (scaled bitmaps, SVG) leaves out the overlays,
 * hover colours and selection frames.
 */
#include "app/docwindow/modiagrampainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "app/chart/chartexport.h"
#include "app/chart/painthelpers.h"
#include "app/richtext/richdocument.h"
#include "core/format.h"
#include "document/document.h"
#include "numerics/qmatrix.h"
#include "numerics/recmatrix.h"
#include "orbitals/amplitudes.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/spectra.h"
#include "orbitals/transformers.h"
#include "orbitals/workmo.h"
#include "present/colors.h"
#include "present/documentoptions.h"
#include "present/options.h"
#include "present/paintmath.h"
#include "app/bridge/qtmap.h"

namespace zt {

namespace {

// The colour of an excitation arrow or a correlation line of weight c.
TColor WeightColor(double c) {
  // The percentage grows with the squared weight and is capped at 100. For example, c = 0.5 gives
  // 15 + round(85 * 0.25) = 36, and any |c| of 1 or more gives 100. The sign of c does not matter.
  const double pct = 15 + std::nearbyint(85 * std::min(c * c, 1.0));
  return DarkenColor(clWhite, static_cast<int>(pct));
}

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

// The document may be null, and every paint step then returns early. The geometry and style are
// held by reference and are not owned, so they must outlive the painter.
MoDiagramPainter::MoDiagramPainter(TDocument* document, TChartGeometry& geometry, TChartStyle& style)
    : document_(document), geometry_(geometry), style_(style) {}

// Without a tool state, the painter behaves as if plain selection were the current tool.
TSetOfAct MoDiagramPainter::Act() const { return Tools ? Tools->Act() : SIMPLE_SELECTION; }
TColor MoDiagramPainter::HoverColor() const { return Act() == RUBBER ? kEraserHoverColor : kHoverColor; }
TColor MoDiagramPainter::SelectionColor() const { return Act() == RUBBER ? kEraserSelectionColor : kSelectionColor; }

// Matches by pointer identity against the document's selected tool components, using a linear
// scan. With no document or no tool set, nothing counts as selected.
bool MoDiagramPainter::Selected(const void* item) const {
  if (!document_ || !document_->AllGraphicTools) return false;
  for (const TToolComponent* p : document_->AllGraphicTools->SelectedToolComponents.Items())
    if (p == item) return true;
  return false;
}

template <class F>
void MoDiagramPainter::Step(TChartCanvas& canvas, const char* name, F&& f) {
  // Each step gets the painter as the previous one left it and hands it on unchanged: a step that
  // clips, moves the origin or turns the drawing (or fails half-way through) cannot leave the
  // steps after it unclipped or in its own frame.
  canvas.Save();
  // The message stays empty on success. Any text here means the step failed and must be reported.
  std::string what;
  try {
    f();
  } catch (const std::exception& e) {
    what = std::string(name) + ": " + e.what();
  } catch (...) {
    what = std::string(name) + ": unknown failure";
  }
  // The canvas is restored before reporting, so a failed step's clip or transform never reaches
  // the next step.
  canvas.Restore();
  if (what.empty()) return;
  // Each distinct message is reported only once for the life of the painter. A step that fails on
  // every repaint therefore does not flood the log or the OnStepError handler.
  if (logged_.insert(what).second) {
    if (OnStepError)
      OnStepError(what);
    else
      qWarning("MO diagram: %s", what.c_str());
  }
}

// ---- the paint ----------------------------------------------------------------------------------

TChartHooks MoDiagramPainter::Hooks() {
  // Both lambdas capture this, so the hooks must not be used after the painter is destroyed.
  TChartHooks h;
  h.BeforeDraw = [this](TChartCanvas& c) { BeforeDraw(c); };
  h.AfterDraw = [this](TChartCanvas& c) { AfterDraw(c); };
  return h;
}

void MoDiagramPainter::Paint(QPainter& painter, bool forExport, double k) {
  PaintChart(painter, geometry_, style_, Hooks(), forExport, k);
}

void MoDiagramPainter::RenderDiagram(QPaintDevice& device, double k, bool forExport) {
  // A zero, negative, NaN or infinite factor falls back to 1. The negated comparison also catches
  // NaN.
  if (!(k > 0) || !std::isfinite(k)) k = 1;
  QPainter painter(&device);
  // Scaling and antialiasing apply only for enlarged output. At k = 1 the screen picture is drawn
  // pixel for pixel.
  if (k != 1) {
    painter.scale(k, k);
    painter.setRenderHint(QPainter::Antialiasing, true);
  }
  Paint(painter, forExport, k);
}

QSize MoDiagramPainter::ChartSize() const { return QSize(geometry_.ClientWidth, geometry_.ClientHeight); }

QImage MoDiagramPainter::RenderImage(int k, bool forExport) {
  // Factors below 1 are raised to 1, so RenderImage(0) yields the chart at its own size.
  return RenderChartImage(ChartSize(), std::max(1, k),
                          [this, forExport](QPainter& p, double scale) { Paint(p, forExport, scale); });
}

QByteArray MoDiagramPainter::RenderSvg() {
  // An SVG is always painted as export, so it carries no overlays or selection frames.
  return RenderChartSvg(ChartSize(), [this](QPainter& p, double scale) { Paint(p, true, scale); });
}

void MoDiagramPainter::BeforeDraw(TChartCanvas&) {
  if (!document_) return;
  // The document's look is pushed into the style before every draw, so changes to the look show on
  // the next repaint without any other sync.
  const TMoChartLook& look = document_->MoChartLook;
  style_.Color = look.Color;
  style_.Gradient = look.Gradient;
  style_.GradientStart = look.GradientStart;
  style_.GradientEnd = look.GradientEnd;
  style_.BackWallFrame = look.BackWallFrame;
  TChartAxisStyle& left = style_.Axis(TAxisSide::Left);
  // An empty title or empty font name leaves the style's current value in place instead of
  // blanking it.
  if (!look.AxisTitle.empty()) left.Title = look.AxisTitle;
  if (!look.AxisTitleFont.Name.empty()) CopyFontToTeeFont(look.AxisTitleFont, left.TitleFont);
  if (!look.AxisLabelsFont.Name.empty()) CopyFontToTeeFont(look.AxisLabelsFont, left.LabelsFont);
  left.Line.Width = look.AxisWidth;
  left.Line.Color = look.AxisColor;
  // An axis width of 0 hides the axis line instead of drawing it with zero width.
  left.Line.Visible = look.AxisWidth > 0;
  left.TickLength = look.TickLength;
  left.Ticks.Width = look.TickWidth;
  left.Ticks.Color = look.TickColor;
  left.MinorTickLength = look.TickMinorLength;
  left.MinorTicks.Width = look.TickMinorWidth;
  left.MinorTicks.Color = look.TickMinorColor;
}

void MoDiagramPainter::AfterDraw(TChartCanvas& canvas) {
  // Nothing is overlaid while the document is loading or has no working MO set. The base chart is
  // still painted.
  if (!document_ || document_->Loading || !document_->WorkMo) return;
  const bool exporting = canvas.ForExport();
  canvas.SetAntialias(false);
  // Titles are drawn before the plot clip so they can sit in the margins. The bottom axis range is
  // set before the level bars are drawn.
  Step(canvas, "titles", [&] { DrawChartTexts(canvas); });
  Step(canvas, "bottom axis", [&] { SetBottomAxis(); });
  Step(canvas, "levels", [&] { ReDrawMoSeries(canvas); });
  // This clip is not inside a Step, so it holds for every later step until the reset below. Each
  // Step restores back to it.
  canvas.ClipToPlot();
  Step(canvas, "electrons", [&] { ReDrawMoElectrs(canvas); });
  if (!exporting) Step(canvas, "active level", [&] { DrawActiveLevelMarker(canvas); });
  // While a move is under way, each visible bar of each drawable calculation gets a cross at its
  // middle.
  if (Gesture.StartMove && !exporting) {
    Step(canvas, "move markers", [&] {
      const TListOfMoUnit& list = *document_->WorkMo->ListOfMoUnit();
      canvas.SetAntialias(false);
      for (int i = 0; i < list.Count(); ++i) {
        TMoUnit* u = list.Get(i);
        if (!u->IsCanBeDrawn() || !u->ListOfMoSeries()) continue;
        for (int k = 0; k < u->ListOfMoSeries()->Count(); ++k) {
          const TMoSeries* bar = u->ListOfMoSeries()->Get(k);
          if (bar->GetVisible()) DrawLevelCross(bar->GetMiddleScreenPoint(), canvas);
        }
      }
    });
  }
  Step(canvas, "connectors", [&] { ReDrawMoConnectors(canvas); });
  // Excitation arrows need a visible spectrum view on basis index 0 or less. Correlation lines
  // need the composition view on a basis index above 0, so the two are never chosen by the same
  // view setting.
  if (SpectrumView && SpectrumView->Visible() && SpectrumView->BasisIndex() <= 0)
    Step(canvas, "excitations", [&] { ReDrawSpectr(canvas); });
  Step(canvas, "correlations", [&] { ReDrawCorrelationDiagram(canvas); });
  Step(canvas, "marks", [&] { ReDrawMoMarks(canvas); });
  Step(canvas, "pictures", [&] { ReDrawMoImages(canvas); });
  if (!exporting) {
    Step(canvas, "level hover", [&] { DrawLevelHover(canvas); });
    Step(canvas, "energy interval", [&] { DrawEnergyInterval(canvas); });
    Step(canvas, "rubber band", [&] { DrawRubberBand(canvas); });
  }
  canvas.ResetClip();
  canvas.SetAntialias(false);
  // Called last, after everything is drawn, so an open mark editor follows the positions this
  // paint has just computed.
  if (UpdateMarkEditor) UpdateMarkEditor();
}

// ---- 1, 2: titles and the bottom axis -----------------------------------------------------------

void MoDiagramPainter::DrawChartTexts(TChartCanvas& canvas) {
  for (const auto* text : {static_cast<const TSimpleChartText*>(document_->Title.get()),
                           static_cast<const TSimpleChartText*>(document_->Foot.get())}) {
    // Hidden texts, texts not yet rendered and pictures that are not rich-text pictures or are
    // empty are all skipped.
    if (!text || !text->GetVisible() || !text->MetaFile) continue;
    const auto* picture = dynamic_cast<const TRichTextPicture*>(text->MetaFile.get());
    if (!picture || picture->IsEmpty()) continue;
    QPainter& p = canvas.Painter();
    p.setPen(QPen(Qt::black));
    p.setBrush(Qt::NoBrush);
    // Both texts start at the left margin. Their vertical place comes from each text's own Top.
    canvas.DrawPicture(picture->Picture, QPointF(geometry_.MarginLeft, text->Top()));
  }
}

void MoDiagramPainter::SetBottomAxis() {
  // The range covers the calculations plus one gap on the left, and it widens to include any
  // visible mark. For example, a gap of 2, a total size of 10 and marks spanning -5 to 8 give -5
  // to 10.
  const double lo = std::min(static_cast<double>(-document_->DistanceBetweenMoUnits), document_->MoMarks->GetMinVisibleLeft());
  const double hi = std::max(static_cast<double>(document_->GetSumSize()), document_->MoMarks->GetMaxVisibleRight());
  // A non-finite end leaves the axis at its previous range.
  if (Finite(lo) && Finite(hi)) geometry_.SetMinMax(TAxisSide::Bottom, lo, hi);
}

// ---- 3: level bars --------------------------------------------------------------------------------

void MoDiagramPainter::ReDrawMoSeries(TChartCanvas& canvas) {
  canvas.ClipToPlot();
  canvas.SetAntialias(false);
  const TListOfMoUnit& list = *document_->WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    if (!u || !u->IsCanBeDrawn()) continue;
    // Each calculation gets its own nested Step, so one calculation that throws still leaves the
    // others drawn.
    Step(canvas, "levels of a calculation", [&] { DrawBarsOf(canvas, *u); });
  }
  canvas.ResetClip();
}

void MoDiagramPainter::DrawBarsOf(TChartCanvas& canvas, TMoUnit& unit) {
  TMoSerieses* bars = unit.ListOfMoSeries();
  if (!bars) return;
  const TDocumentOptions* o = document_->Options();
  // Without options, bars are 1 px thick.
  const int width = o && o->MoOptions ? o->MoOptions->Width : 1;
  // Fragment contributions (MOApp 1): the groups' table for the calculation's orbitals.
  const TRecMatrix* contr = nullptr;
  TListOfAtomsGroups* groups = unit.AtomsGroups();
  if (document_->MOApp == 1 && groups && unit.MoList() && unit.MoList()->ActiveOrbitals()) {
    // Any contribution type other than 1 is treated as type 0. Only type 1 uses the overlap
    // matrix, and only when the calculation provides one.
    const int type = document_->ContributionType() == 1 ? 1 : 0;
    const TQMatrix* s = nullptr;
    if (type == 1 && unit.CalcOverlapMatrix()) s = unit.OverlapMatrix();
    const TCustomOrbitals* orbs = unit.MoList()->ActiveOrbitals();
    // The groups keep one table per type however their orbitals or atoms change since; a table
    // made from other inputs than these is dropped and computed again.
    TContributionKey key;
    key.Orbitals = orbs;
    key.OrbitalCount = orbs->Count();
    key.Overlap = s;
    key.Atoms = groups->ListOfAllAtoms();
    key.AtomCount = groups->ListOfAllAtoms() ? groups->ListOfAllAtoms()->Count() : 0;
    // Each group is flattened into the key as its atom count followed by its atom numbers. For
    // example, groups {1, 2} and {5} give 2, 1, 2, 1, 5, so moving an atom between groups changes
    // the key.
    for (int g = 0; g < groups->Count(); ++g) {
      const TGroupOfAtoms* group = groups->Get(g);
      key.Groups.push_back(group->AtomNumbersList.Count());
      for (int p : group->AtomNumbersList.Items()) key.Groups.push_back(p);
    }
    // One key is remembered per pair of group list and type. A mismatch drops that type's cached
    // table so it is computed again from the current inputs.
    TContributionKey& known = contributionKeys_[{groups, type}];
    std::unique_ptr<TRecMatrix>& table = type == 1 ? groups->FContrMull : groups->FContrSimple;
    if (!(known == key)) {
      table.reset();
      known = key;
    }
    // The rest group is prepared before the table is computed, because its column is read below.
    groups->GetRestGroupOfAtoms();
    groups->CalcContributionsfunction(orbs, s, type, unit.Name());
    contr = type == 1 ? groups->FContrMull.get() : groups->FContrSimple.get();
  }
  const bool pieces = document_->MOApp == 1;
  // In fragment mode every bar is at least 3 px thick, so the coloured pieces remain visible.
  for (int k = 0; k < bars->Count(); ++k) bars->Get(k)->SetSize(pieces ? std::max(width, 3) : width);
  unit.SetShowFragmContrInMo(pieces);

  for (int k = 0; k < bars->Count(); ++k) {
    const TMoSeries* bar = bars->Get(k);
    if (!bar->GetVisible()) continue;
    const TPoint a = bar->GetFirstScreenPoint(), b = bar->GetLastScreenPoint();
    // The bar spans t pixels around its line. For example, t = 4 gives y-2 to y+2, and t = 3 gives
    // y-1 to y+2.
    const int t = std::max(1, bar->Size());
    const int top = a.Y - t / 2, bottom = a.Y + t - t / 2;
    if (pieces) {
      canvas.SetNoPen();
      // Row k of the table is used for bar k. Bars without a row, or calculations without a table,
      // get a plain fill in the bar colour.
      if (contr && k < contr->RowsN()) {
        const int w = b.X - a.X;
        int x = a.X;
        const int nGroups = groups->Count();
        // Pieces are laid left to right, each taking round(w * c) pixels. For example, w = 60 with
        // shares 0.5, 0.3 and 0.2 gives 30, 18 and 12. A zero or negative share is not filled but
        // still moves x by its amount.
        auto piece = [&](int col, TColor color) {
          if (col >= contr->ColsN()) return;
          const double c = contr->GetItem(k, col);
          const int dx = Finite(c) ? RoundToInt(std::clamp(w * c, -1e6, 1e6)) : 0;
          canvas.SetBrush(color);
          if (dx > 0) canvas.FillRect(x, top, x + dx, bottom);
          x += dx;
        };
        for (int g = 0; g < nGroups; ++g) piece(g, groups->Get(g)->Color);
        const TGroupOfAtoms* rest = groups->RestGroupOfAtoms();
        // The rest group is read from the last column, and only when it has atoms.
        if (rest && rest->Atoms.Count() > 0) piece(contr->ColsN() - 1, rest->Color);
      } else {
        canvas.SetBrush(bar->Color());
        canvas.FillRect(a.X, top, b.X, bottom);
      }
      canvas.SetPen(bar->Color(), 1, 0);
      continue;
    }
    canvas.SetPen(bar->Color(), 1, 0);
    canvas.SetBrush(bar->Color());
    // A 1 px bar is drawn as a line, and a thicker bar as a filled rectangle.
    if (t == 1)
      canvas.Line(a.X, a.Y, b.X, b.Y);
    else
      canvas.FillRect(a.X, top, b.X, bottom);
  }
}

// ---- 5: electrons ----------------------------------------------------------------------------------

void MoDiagramPainter::ReDrawMoElectrs(TChartCanvas& canvas) {
  const TDocumentOptions* o = document_->Options();
  // Without electron options, no electrons are drawn at all.
  if (!o || !o->MoOptions || !o->MoOptions->ElectronOptions) return;
  const TElectronOptions& eo = *o->MoOptions->ElectronOptions;
  document_->MoConnectors->UpdateMoConnectors();
  TMoElectrs& list = *document_->MoElectrs;
  const bool exporting = canvas.ForExport();
  for (int i = 0; i < list.Count(); ++i) {
    const TMoElectr& e = *list.Get(i);
    DrawMoElectr(canvas, e, eo);
    // An element's own Selected flag marks hover here, while Selected() checks the document's
    // selection. With the eraser, a hovered electron gets a thick frame, except while a rubber
    // band is being drawn.
    if (e.Selected && Act() == RUBBER && !Gesture.CreatingNewSel && !exporting && e.IsCanBeDrawn()) {
      TRect r = e.ScreenRect();
      // In style 1 the frame is widened by 4 px on each side and narrowed by 7 px at top and
      // bottom before the 5 px margin is added.
      if (eo.Style == 1) {
        r.Left -= 4;
        r.Right += 4;
        r.Top += 7;
        r.Bottom -= 7;
      }
      canvas.SetAntialias(false);
      canvas.SetPen(kEraserHoverColor, 3, 0);
      canvas.SetNoBrush();
      canvas.Rectangle(r.Left - 5, r.Top - 5, r.Right + 5, r.Bottom + 5);
    }
  }
  // Selection frames are left out during a move, so the dragged items show without them.
  if (!Gesture.StartMove && !exporting) {
    canvas.SetAntialias(false);
    for (int i = 0; i < list.Count(); ++i) {
      const TMoElectr& e = *list.Get(i);
      if (!e.IsCanBeDrawn() || !Selected(&e)) continue;
      const TRect r = e.ScreenRect();
      canvas.SetPen(SelectionColor(), 1, 1);
      canvas.SetNoBrush();
      canvas.Rectangle(r.Left - 5, r.Top - 5, r.Right + 5, r.Bottom + 5);
    }
  }
}

// ---- 6: the active level ---------------------------------------------------------------------------

void MoDiagramPainter::DrawActiveLevelMarker(TChartCanvas& canvas) {
  const TMoSeries* bar = document_->ActiveSer;
  // Export is checked again here, so the marker never appears in exported output even if called
  // directly.
  if (!bar || canvas.ForExport() || !bar->GetVisible()) return;
  if (bar->ParentMoUnit && !bar->ParentMoUnit->IsCanBeDrawn()) return;
  const TPoint a = bar->GetFirstScreenPoint(), b = bar->GetLastScreenPoint();
  const int x1 = a.X, y = a.Y, x2 = b.X, y2 = b.Y;
  canvas.SetAntialias(false);
  canvas.SetPen(clBlack, 1, 0);
  canvas.MoveTo(x1 - 7, y);
  const TRect plot = geometry_.PlotRect();
  // The marker is drawn only when the bar's right end lies inside the plot. Otherwise only the pen
  // moves and nothing appears. It runs from 7 px left of the bar to 6 px right of it, with small
  // zigzag ends.
  if (x2 >= plot.Left && x2 <= plot.Right && y2 >= plot.Top && y2 <= plot.Bottom) {
    canvas.LineTo(x2 + 6, y2);
    canvas.LineTo(x2 + 5, y2 + 1);
    canvas.LineTo(x2 + 5, y2 - 1);
    canvas.LineTo(x2 + 6, y2 + 1);
    canvas.MoveTo(x1 - 7, y);
    canvas.LineTo(x1 - 6, y - 1);
    canvas.LineTo(x1 - 6, y + 1);
    canvas.LineTo(x1 - 7, y - 1);
  }
}

// ---- 8: connectors ---------------------------------------------------------------------------------

void MoDiagramPainter::ReDrawMoConnectors(TChartCanvas& canvas) {
  TMoConnectors& list = *document_->MoConnectors;
  list.UpdateMoConnectors();
  const bool exporting = canvas.ForExport();
  for (int i = 0; i < list.Count(); ++i) {
    const TMoConnector& c = *list.Get(i);
    if (c.IsCanBeDrawn()) DrawMoConnector(canvas, c);
  }
  // A connector being drawn is previewed once it has a first end and a tentative second one. The
  // preview is never added to the list.
  if (Act() == DRAW_CONNECTOR && Gesture.FirstGraphicMoComp && Gesture.SecondGrMoCompTmp && !exporting) {
    auto tmp = TMoConnector::Create(Gesture.FirstGraphicMoComp, Gesture.SecondGrMoCompTmp, document_->MoChart,
                                    document_->WorkMo.get(), document_->AllGraphicTools.get());
    if (tmp) {
      list.PrepareAsNext(*tmp);  // where it will stand once made
      if (ConnectorFormat) ConnectorFormat(*tmp);
      // The preview is coloured differently when its second end is the free point that follows the
      // mouse rather than an item.
      const bool free = Gesture.SecondGrMoCompTmp == static_cast<TGraphicMoComponent*>(Gesture.MoPointCurrent);
      DrawMoConnector(canvas, *tmp, free ? kProvisionalFreeColor : kProvisionalColor);
    }
  }
  // With the eraser or the text-move tool, connectors whose own Selected flag is set get the hover
  // highlight.
  if ((Act() == RUBBER || Act() == MOVE_TEXT) && !exporting && !Gesture.CreatingNewSel) {
    for (int i = 0; i < list.Count(); ++i) {
      const TMoConnector& c = *list.Get(i);
      if (!c.Selected || !c.IsCanBeDrawn()) continue;
      const TPoint a = c.FirstScreenPoint(), b = c.SecondScreenPoint();
      DrawConnectorHighlight(a.X, a.Y, b.X, b.Y, canvas, HoverColor());
    }
  }
  if (!exporting) {
    for (int i = 0; i < list.Count(); ++i) {
      const TMoConnector& c = *list.Get(i);
      if (!c.IsCanBeDrawn() || !Selected(&c)) continue;
      const TPoint a = c.FirstScreenPoint(), b = c.SecondScreenPoint();
      DrawConnectorSelection(a.X, a.Y, b.X, b.Y, canvas, SelectionColor());
    }
  }
}

// ---- 9: excitation arrows --------------------------------------------------------------------------

void MoDiagramPainter::ReDrawSpectr(TChartCanvas& canvas) {
  const TListOfMoUnit& list = *document_->WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    if (!u || !u->IsCanBeDrawn()) continue;
    Step(canvas, "excitations of a calculation", [&] { DrawSpectrOf(canvas, *u); });
  }
}

void MoDiagramPainter::DrawSpectrOf(TChartCanvas& canvas, TMoUnit& unit) {
  TWorkExS* ex = unit.WorkExS();
  TExcitedState* state = ex ? ex->ActiveExcitedState() : nullptr;
  if (!state || !state->WaveFunction) return;
  TExAmplitudesVectors* vectors = state->ExAmplitudesVectors();
  if (!vectors) return;
  const TCustomOrbitalsSet* set = unit.MOsSet();
  // Maps an orbital record to the visible bar of its MO. Spin 0 or 1 is looked up in the alpha
  // calculation and any other spin in the beta one; a missing or hidden bar gives null.
  auto barOf = [&](const TOrbRec* rec) -> const TMoSeries* {
    if (!rec) return nullptr;
    const TCustomOrbital* mo = rec->GetParentMO(set);
    if (!mo) return nullptr;
    const TMoUnit* owner = rec->Spin == 0 || rec->Spin == 1 ? unit.AlphaMoUnit() : unit.BetaMoUnit();
    if (!owner || !owner->ListOfMoSeries()) return nullptr;
    const TMoSeries* bar = owner->ListOfMoSeries()->GetFromMO(mo);
    return bar && bar->GetVisible() ? bar : nullptr;
  };
  const bool aa = canvas.Antialias();
  canvas.SetAntialias(false);
  for (int v = 0; v < vectors->Count(); ++v) {
    const TExAmplitudesVector* vec = vectors->Get(v);
    // Only vectors whose common excitation level is 1 are drawn.
    if (!vec || vec->CommonExLevel != 1) continue;
    // n counts the amplitudes with |c| of at least 0.1, and k numbers them from 1. k grows before
    // the orbital checks, so a skipped arrow keeps its slot. Because k is at least 1 here, n is
    // never 0 when divided by.
    int n = 0;
    for (int j = 0; j < vec->Count(); ++j)
      if (std::fabs(vec->Get(j)->Coef) >= 0.1) ++n;
    int k = 0;
    for (int j = 0; j < vec->Count(); ++j) {
      const TExAmplitude* amp = vec->Get(j);
      const double c = amp->Coef;
      if (!(std::fabs(c) >= 0.1)) continue;
      ++k;
      if (!amp->FromOrbs || !amp->ToOrbs || amp->FromOrbs->Count() == 0 || amp->ToOrbs->Count() == 0) continue;
      const TMoSeries* from = barOf(amp->FromOrbs->Get(0));
      const TMoSeries* to = barOf(amp->ToOrbs->Get(0));
      if (!from || !to) continue;
      const int f1 = from->GetFirstScreenPoint().X, f2 = from->GetLastScreenPoint().X;
      const int t1 = to->GetFirstScreenPoint().X, t2 = to->GetLastScreenPoint().X;
      int xf = 0, xt = 0;
      // The kth of n arrows sits at 0.1 + 0.8 * k / n of the bar width. For example, a 100 px bar
      // starting at 200 with n = 4 puts k = 1 at 230 and k = 4 at 290. Bars sharing a left edge
      // share one x across their overlap.
      if (f1 == t1) {
        const int b = std::max(f1, t1), e = std::min(f2, t2);
        xf = xt = b + RoundToInt((e - b) * 0.8 / n * k) + RoundToInt((e - b) * 0.1);
      } else {
        xf = f1 + RoundToInt((f2 - f1) * 0.8 / n * k) + RoundToInt((f2 - f1) * 0.1);
        xt = t1 + RoundToInt((t2 - t1) * 0.8 / n * k) + RoundToInt((t2 - t1) * 0.1);
        // Bars in different columns move both ends to the larger x wherever it still falls on that
        // end's bar, so the arrow comes out vertical when the bars overlap.
        const int m = std::max(xf, xt);
        if (m >= f1 && m <= f2) xf = m;
        if (m >= t1 && m <= t2) xt = m;
      }
      int yf = from->GetFirstScreenPoint().Y, yt = to->GetFirstScreenPoint().Y;
      // Each end is pulled 1 px toward the other, so the arrow starts and ends just off the bar
      // lines.
      if (yf < yt) {
        ++yf;
        --yt;
      } else if (yf > yt) {
        --yf;
        ++yt;
      }
      canvas.SetPen(WeightColor(c), 2, 0);
      canvas.DrawLine(QPointF(xf, yf), QPointF(xt, yt));
    }
  }
  // The antialias setting found on entry is restored, because this step changes it.
  canvas.SetAntialias(aa);
}

// ---- 10: correlation lines -------------------------------------------------------------------------

void MoDiagramPainter::ReDrawCorrelationDiagram(TChartCanvas& canvas) {
  // Correlation lines are drawn only when the composition view shows a transformed basis and has
  // correlations turned on.
  if (!CompositionView || !CompositionView->Visible() || CompositionView->BasisIndex() <= 0 ||
      !CompositionView->ShowCorrelations())
    return;
  TMoSeries* active = document_->ActiveSer;
  if (!active || !active->ParentMoUnit || !active->ParentMo || !active->ParentMoUnit->IsCanBeDrawn()) return;
  TMoUnit* unit = active->ParentMoUnit;
  std::vector<TBasisTransformerSemiSimp*> transformers = document_->WorkMo->GetBasisTransformers(unit, true);
  const int index = CompositionView->BasisIndex() - 1;
  // Basis index 1 selects the first transformer. An index outside the list ends the step.
  if (index < 0 || index >= static_cast<int>(transformers.size()) || !transformers[index]) return;
  TBasisTransformerSemiSimp& tr = *transformers[index];
  // The transformer matrix is built on first use and then reused.
  if (!tr.IsBuilded()) tr.Build();
  const TQMatrix* m = tr.Matrix();
  TCustomOrbitals* targets = tr.TargetOrbs();
  TCustomOrbitals* sources = tr.AllSourceOrbs();
  if (!m || !targets || !sources) return;
  const int row = targets->IndexOf(active->ParentMo);
  if (row < 0 || row >= m->Size()) return;
  // Columns run only as far as both the matrix and the source orbitals reach.
  const int cols = std::min(m->Size(), sources->Count());
  for (int j = 0; j < cols; ++j) {
    const double c = m->GetItem(row, j);
    // A line needs c² above 0.1, which means |c| above about 0.316. For example, c = 0.4 gives
    // 0.16 and is drawn with colour percentage 29, while c = 0.3 gives 0.09 and is skipped.
    if (!(c * c > 0.1)) continue;
    TCustomOrbital* mo = sources->Get(j);
    TMoSeries* bar = document_->WorkMo->GetMoSeriesFromMo(mo);
    if (!bar || !bar->ParentMoUnit || !bar->ParentMoUnit->IsCanBeDrawn()) continue;
    // Each line is a temporary connector from the active level to the source level. It is drawn
    // once and not added to the document.
    auto tmp = TMoConnector::Create(active, bar, document_->MoChart, document_->WorkMo.get(),
                                    document_->AllGraphicTools.get());
    if (!tmp) continue;
    tmp->Prepare();
    tmp->PenSize = 2;
    tmp->Color = WeightColor(c);
    DrawMoConnector(canvas, *tmp);
  }
}

// ---- 11, 12: marks and pictures --------------------------------------------------------------------

void MoDiagramPainter::ReDrawMoMarks(TChartCanvas& canvas) {
  const bool exporting = canvas.ForExport();
  // While the mark or text editor is open, no hover colour or selection frame is shown on marks or
  // pictures.
  const bool editorOpen = Gesture.MarkEditorOpen || Gesture.TextEditorOpen;
  const TSetOfAct act = Act();
  const bool hoverTool = act == RUBBER || act == DRAW_CONNECTOR || act == MOVE_TEXT || act == DRAW_TEXT;
  TMoMarks& list = *document_->MoMarks;
  canvas.SetAntialias(true);
  for (int i = 0; i < list.Count(); ++i) {
    const TMoMark& m = *list.Get(i);
    const bool hover =
        !Gesture.StartMove && m.Selected && !editorOpen && hoverTool && !Gesture.CreatingNewSel && !exporting;
    // clNone means the mark is drawn with no hover highlight.
    DrawMoMark(canvas, m, hover ? HoverColor() : clNone);
  }
  if (!Gesture.StartMove && !editorOpen && !exporting) {
    canvas.SetAntialias(false);
    for (int i = 0; i < list.Count(); ++i) {
      const TMoMark& m = *list.Get(i);
      if (Selected(&m)) DrawMoMarkSelection(canvas, m, SelectionColor());
    }
  }
}

void MoDiagramPainter::ReDrawMoImages(TChartCanvas& canvas) {
  const bool exporting = canvas.ForExport();
  const bool editorOpen = Gesture.MarkEditorOpen || Gesture.TextEditorOpen;
  const TSetOfAct act = Act();
  const bool hoverTool = act == RUBBER || act == DRAW_CONNECTOR || act == MOVE_TEXT || act == DRAW_TEXT;
  TMoImages& list = *document_->MoImages;
  canvas.SetAntialias(true);
  for (int i = 0; i < list.Count(); ++i) {
    const TMoImage& p = *list.Get(i);
    const bool hover =
        !Gesture.StartMove && p.Selected && !editorOpen && hoverTool && !Gesture.CreatingNewSel && !exporting;
    DrawMoImage(canvas, p, pictures_, hover ? HoverColor() : clNone);
  }
  if (!Gesture.StartMove && !editorOpen && !exporting) {
    for (int i = 0; i < list.Count(); ++i) {
      const TMoImage& p = *list.Get(i);
      if (!p.IsCanBeDrawn() || !Selected(&p)) continue;
      const int w = p.Width(), h = p.Height();
      canvas.Save();
      // The selection frame turns with the picture around its left-middle point. The angle is
      // converted from radians to degrees, and a non-finite angle leaves the frame unrotated.
      canvas.Translate(p.ScreenLeft(), p.ScreenMiddleY());
      if (Finite(p.RotationAngle)) canvas.Rotate(p.RotationAngle * 180 / std::numbers::pi);
      canvas.SetPen(SelectionColor(), 1, 1);
      canvas.SetNoBrush();
      // The frame runs 3 px outside the picture. The expression -h/2 + h keeps the height exactly
      // h for odd h; for example, h = 5 gives -5 to 6.
      canvas.Rectangle(-3, -h / 2 - 3, w + 3, -h / 2 + h + 3);
      canvas.Restore();
    }
  }
  canvas.SetAntialias(false);
}

// ---- 13 to 15: overlays ----------------------------------------------------------------------------

void MoDiagramPainter::DrawLevelHover(TChartCanvas& canvas) {
  const TSetOfAct act = Act();
  // Level hovers are shown only for the connector tool and the electron tools.
  if (canvas.ForExport() || !(act == DRAW_CONNECTOR || act == ADD_UPEl || act == ADD_DOWNEl || act == ADD_BOTHEl))
    return;
  canvas.SetAntialias(false);
  const TListOfMoUnit& list = *document_->WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    if (!u || !u->ListOfMoSeries()) continue;
    for (int k = 0; k < u->ListOfMoSeries()->Count(); ++k) {
      TMoSeries* bar = u->ListOfMoSeries()->Get(k);
      // A bar's Selected flag means hover. It is cleared once painted, even on hidden
      // calculations, so the hover lasts one paint unless it is set again before the next. Export
      // skips this step and leaves the flags as they are.
      if (!bar->Selected) continue;
      if (u->IsCanBeDrawn() && bar->ParentMo) {
        const TPoint a = bar->GetFirstScreenPoint(), b = bar->GetLastScreenPoint();
        DrawLevelFrame(canvas, QStringLiteral("MO") + QString::number(bar->ParentMo->GetOrbitalID()), a.X, a.Y, b.X,
                       b.Y);
      }
      bar->Selected = false;
    }
  }
}

void MoDiagramPainter::DrawEnergyInterval(TChartCanvas& canvas) {
  if (!Gesture.CreatingNewEnergyRange || canvas.ForExport()) return;
  // Both energies are turned into pixels on the left axis. The band is ordered by min and max, so
  // the drag can go either way.
  const int y1 = geometry_.ValueToPixel(TAxisSide::Left, Gesture.FirstEnergyRange);
  const int y2 = geometry_.ValueToPixel(TAxisSide::Left, Gesture.SecondEnergyRange);
  // The band reaches past the plot on the right and is cut at its last column.
  canvas.ClipToPlot();
  canvas.SetAntialias(false);
  canvas.SetPen(kHoverColor, 2, 0);
  canvas.SetNoBrush();
  canvas.Rectangle(geometry_.PlotRect().Left + 4, std::min(y1, y2), geometry_.ClientWidth - 4, std::max(y1, y2));
}

void MoDiagramPainter::DrawRubberBand(TChartCanvas& canvas) {
  if (!Gesture.CreatingNewSel || canvas.ForExport()) return;
  const QPoint a = Gesture.FirstSelPoint, b = Gesture.SecondSelPoint;
  // The two corners are ordered, so the band is the same whichever way it is dragged.
  const double l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
  const double t = std::min(a.y(), b.y()), btm = std::max(a.y(), b.y());
  const QColor c = ToQColor(SelectionColor());
  canvas.ClipToPlot();
  canvas.SetAntialias(true);
  QColor fill = c;
  // The fill is the selection colour at alpha 20, so items under the band stay visible.
  fill.setAlpha(20);
  canvas.SetNoPen();
  canvas.SetBrush(QBrush(fill));
  canvas.DrawPolygon({QPointF(l, t), QPointF(r, t), QPointF(r, btm), QPointF(l, btm)});
  canvas.SetPen(SelectionColor(), 1, 1);
  canvas.DrawLine(QPointF(l, t), QPointF(r, t));
  canvas.DrawLine(QPointF(r, t), QPointF(r, btm));
  canvas.DrawLine(QPointF(r, btm), QPointF(l, btm));
  canvas.DrawLine(QPointF(l, btm), QPointF(l, t));
  canvas.SetAntialias(false);
}

}  // namespace zt
