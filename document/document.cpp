/*
 * Implements the document: the constructor wires the MO chart geometry, chart texts, undo stacks,
 * calculations, options and both annotation tool sets, and the destructor frees them in dependency
 * order. FActiveEditingAction picks which undo stack and tool set editing uses. Each stack's
 * StateNumber counts how many of its actions are applied, so pushing a new action drops the redo
 * tail first. Calculation visibility and deletion are undone through actions that call back into
 * the document without recording anew. TDocumentSpectrumSource adapts a document for the spectrum
 * window, with fixed fallbacks when it has no document.
 */
#include "document/document.h"

#include <algorithm>
#include <cmath>

#include "chem/elements.h"
#include "core/energy.h"
#include "density3d/densjob.h"
#include "density3d/document3d.h"
#include "density3d/sceneoptions.h"
#include "document/orbsfile.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/spectrumoptions.h"

namespace zt {

// ---- the window defaults (no window) ----------------------------------------------------------

void IDocumentWindow::SetClientSize(TDocument& document, int width, int chartHeight, bool withHeaders) {
  // Negative sizes are clamped to zero, so a width of -5 becomes 0; withHeaders plays no part
  // without a window.
  document.MoGeometry().SetClientSize(std::max(width, 0), std::max(chartHeight, 0));
}

void IDocumentWindow::RepaintChart(TDocument& document) { document.MoGeometry().Repaint(); }

void IDocumentWindow::SetScroll(TDocument& document, double min1, double max1, double min2, double max2, bool useAnim,
                                int numSteps, bool isUndoRedo) {
  // Only the target range [min2, max2] reaches the left axis; the start range, animation and step
  // count are ignored.
  document.MoGeometry().SetMinMax(TAxisSide::Left, min2, max2);
}

void IDocumentWindow::ShowAll(TDocument& document, bool animate, bool isUndoRedo) {
  // The animate flag is ignored: the range is applied at once.
  document.MoGeometry().SetMinMax(TAxisSide::Left, document.GetMinDocumentEforChart(),
                                  document.GetMaxDocumentEforChart());
}

namespace {
// One function-local default instance, made on first use, is shared by every document that has no
// window; the shown class has no data members to share.
IDocumentWindow& NoWindow() {
  static IDocumentWindow none;
  return none;
}
}  // namespace

// Never returns null, so callers can always call through it.
IDocumentWindow& TDocument::Win() { return Window ? *Window : NoWindow(); }

// ---- creation and freeing ---------------------------------------------------------------------

TDocument::TDocument(IChartAxes* moChart, IChartAxes* spectrChart) : SpectrChart(spectrChart) {
  // 1. The charts.  The document draws on its own geometry unless it was given one.
  FOwnMoGeometry = std::make_unique<TChartGeometry>();
  // dynamic_cast of a null pointer yields null, so a null chart and a non-geometry chart both fall
  // back to the owned geometry, which is built either way.
  FMoGeometry = dynamic_cast<TChartGeometry*>(moChart);
  if (!FMoGeometry) FMoGeometry = FOwnMoGeometry.get();
  // Annotations convert through MoChart, so it must never be null; without a chart it is the owned
  // geometry.
  MoChart = moChart ? moChart : FOwnMoGeometry.get();

  // 2. Titles and footers with their default texts.
  Title = std::make_shared<TDocumentChartText>(this);
  // UpToDown marks the title; the footer below gets false.
  Title->UpToDown = true;
  Title->SetRtf(kDefaultMoTitleRtf);
  Foot = std::make_shared<TDocumentChartText>(this);
  Foot->UpToDown = false;
  Foot->SetVisible(true);
  Foot->SetRtf(kDefaultFootRtf);
  TitleSpectr = std::make_shared<TDocumentSpectrChartText>(this);
  TitleSpectr->UpToDown = true;
  TitleSpectr->SetRtf(kDefaultSpectrTitleRtf);
  FootSpectr = std::make_shared<TDocumentSpectrChartText>(this);
  FootSpectr->UpToDown = false;
  FootSpectr->SetVisible(true);
  FootSpectr->SetRtf(kDefaultFootRtf);

  // 3. Undo stacks.
  UndoRedoActionListMO = std::make_unique<TUndoRedoActionList>();
  UndoRedoActionListSpectr = std::make_unique<TUndoRedoActionList>();

  // 4.
  MOApp = 0;
  FileSaved = false;
  FileName = "Untitled1";
  DocumentDescription.Description.clear();

  // 5. Calculations and options.
  WorkMo = NewObj<TWorkMo>();
  // SetOptions only forwards the options to WorkMo when WorkMo exists, so WorkMo must be made
  // first.
  SetOptions(NewObj<TDocumentOptions>());

  // 6. The annotations of the MO diagram.
  AllGraphicTools = std::make_unique<TAllGraphicTools>();
  // Each annotation list needs WorkMo and its tool set already made, and the tool set then gets
  // pointers back to the lists.
  MoMarks = std::make_unique<TMoMarks>(WorkMo.get(), AllGraphicTools.get(), MoChart);
  MoImages = std::make_unique<TMoImages>(WorkMo.get(), AllGraphicTools.get(), MoChart);
  MoConnectors = std::make_unique<TMoConnectors>(WorkMo.get(), AllGraphicTools.get(), MoChart);
  MoElectrs = std::make_unique<TMoElectrs>(WorkMo.get(), AllGraphicTools.get(), MoChart);
  AllGraphicTools->MoMarks = MoMarks.get();
  AllGraphicTools->MoImages = MoImages.get();
  AllGraphicTools->MoConnectors = MoConnectors.get();
  AllGraphicTools->MoElectrs = MoElectrs.get();

  // 7.
  ZoomCoef = 1.0;
  ActiveSer = nullptr;
  DocumentDescription = TDocumentDescription{};
  FVersion = kVersion;
  FMinCompatableVersion = kMinCompatibleVersion;

  // 8.
  Title->SetVisible(FOptions->TitleFootOptions->Title->Visible);
  Foot->SetVisible(FOptions->TitleFootOptions->Foot->Visible);

  // 9. The annotations of the spectrum chart.
  AllSpectrGraphicTools = std::make_unique<TAllSpectrGraphicTools>();
  // spectrChart may be null here; the spectrum annotations are bound to it as given.
  SpectrMarks = std::make_unique<TSpectrMarks>(WorkMo.get(), AllSpectrGraphicTools.get(), spectrChart);
  SpectrConnectors = std::make_unique<TMoConnectors>(WorkMo.get(), AllSpectrGraphicTools.get(), spectrChart);
  AllSpectrGraphicTools->SpectrMarks = SpectrMarks.get();
  AllSpectrGraphicTools->SpectrConnectors = SpectrConnectors.get();

  // 10.
  DensJobs = std::make_unique<TDensJobs>(WorkMo.get());
}

TDocument::~TDocument() {
  // The 3D options and the density jobs first, then the chart texts and the undo stacks (the
  // actions share the annotations and texts); then the annotations (electrons and connectors
  // before the marks and pictures they refer to), the tool sets, the calculations and last the
  // options the calculations refer to.
  FDocument3D.reset();
  DensJobs.reset();
  UndoRedoActionListMO.reset();
  UndoRedoActionListSpectr.reset();
  Title.reset();
  Foot.reset();
  TitleSpectr.reset();
  FootSpectr.reset();
  ActiveSer = nullptr;
  // Selections are emptied before the annotations they point into are freed.
  AllGraphicTools->SelectedToolComponents.Clear();
  AllSpectrGraphicTools->SelectedToolComponents.Clear();
  MoElectrs.reset();
  MoConnectors.reset();
  MoMarks.reset();
  MoImages.reset();
  SpectrConnectors.reset();
  SpectrMarks.reset();
  AllGraphicTools.reset();
  AllSpectrGraphicTools.reset();
  WorkMo.reset();
  // The options go last because SetOptions handed WorkMo a pointer to them.
  FOptions.reset();
}

// Null when the spectrum chart is null or is not a geometry.
TChartGeometry* TDocument::SpectrGeometry() const { return dynamic_cast<TChartGeometry*>(SpectrChart); }

void TDocument::SetOptions(std::unique_ptr<TDocumentOptions> options) {
  // A null argument keeps the current options.
  if (!options) return;
  FOptions = std::move(options);
  if (WorkMo) WorkMo->SetParentDocOption(FOptions.get());
}

TMoUnit* TDocument::ActiveMoUnit() const { return WorkMo ? WorkMo->GetActiveMoUnit() : nullptr; }

void TDocument::SetActiveMoUnit(TMoUnit* unit) {
  if (WorkMo) WorkMo->SetActiveMoUnit(unit);
}

TDocument3D& TDocument::Document3D() {
  // Made lazily, but synchronized with the calculations on every call, passing the Loading flag.
  if (!FDocument3D) FDocument3D = std::make_unique<TDocument3D>();
  FDocument3D->SynchronizeWithCalculations(*WorkMo->ListOfMoUnit(), Loading);
  return *FDocument3D;
}

// Goes through Document3D, so each call also synchronizes.
TOptScene3D& TDocument::Scene3DOptions() { return *Document3D().DocumentView->OptScene3D; }

// ---- undo and redo ----------------------------------------------------------------------------

TUndoRedoActionList& TDocument::GetActiveUndoRedoActionList() const {
  // Any value other than 1 selects the MO stack, unlike ActiveAllGraphicsToolsOrNull, which
  // returns null for values other than 0 and 1.
  return FActiveEditingAction == 1 ? *UndoRedoActionListSpectr : *UndoRedoActionListMO;
}

TWholeAllGraphicTools& TDocument::ActiveAllGraphicsTools() const {
  if (FActiveEditingAction == 1) return *AllSpectrGraphicTools;
  return *AllGraphicTools;
}

TWholeAllGraphicTools* TDocument::ActiveAllGraphicsToolsOrNull() const {
  if (FActiveEditingAction == 0) return AllGraphicTools.get();
  if (FActiveEditingAction == 1) return AllSpectrGraphicTools.get();
  return nullptr;
}

void TDocument::AddUndoRedoAction(TUndoRedoActionPtr action) {
  AddUndoRedoActionTo(GetActiveUndoRedoActionList(), FActiveEditingAction == 1, std::move(action));
}

void TDocument::AddUndoRedoActionTo(TUndoRedoActionList& list, bool spectrumTools, TUndoRedoActionPtr action) {
  TWholeAllGraphicTools& tools =
      spectrumTools ? static_cast<TWholeAllGraphicTools&>(*AllSpectrGraphicTools) : *AllGraphicTools;
  // Drops the redo tail: with StateNumber 2 and Count 4, items 4 and then 3 are extracted.
  while (list.StateNumber < list.Count()) {
    TUndoRedoActionPtr last = list.ExtractLast();
    // An annotation whose creation is discarded can never come back: it leaves its list and is
    // destroyed with the action (creations inside a group stay, marked deleted).
    if (auto* create = dynamic_cast<TURACreateObj*>(last.get())) {
      // Only plain creations are matched; a group's creations are not looked into here.
      if (const TURObject& obj = create->ObjWithSaveLoadToURStream())
        if (auto* t = dynamic_cast<TToolComponent*>(obj->GetObject())) tools.RemoveObject(t);
    }
    // Each discarded action, creation or not, is finished.
    FinishAction(std::move(last));
  }
  // A null action still truncates the redo tail but leaves FileSaved untouched.
  if (action) {
    list.Add(std::move(action));
    FileSaved = false;
  }
  // After a push, nothing remains to redo.
  list.StateNumber = list.Count();
}

bool TDocument::CanUndo() const { return GetActiveUndoRedoActionList().StateNumber > 0; }

bool TDocument::CanRedo() const {
  const TUndoRedoActionList& list = GetActiveUndoRedoActionList();
  return list.StateNumber < list.Count();
}

void TDocument::Undo() {
  if (!CanUndo()) return;
  TUndoRedoActionList& list = GetActiveUndoRedoActionList();
  // With 3 actions applied, undo runs item 2 and StateNumber becomes 2.
  list.GetItem(list.StateNumber - 1)->Undo();
  --list.StateNumber;
  AfterUndoRedo();
}

void TDocument::Redo() {
  if (!CanRedo()) return;
  TUndoRedoActionList& list = GetActiveUndoRedoActionList();
  // The next action to redo sits at index StateNumber.
  list.GetItem(list.StateNumber)->Redo();
  ++list.StateNumber;
  AfterUndoRedo();
}

void TDocument::AfterUndoRedo() {
  // The selection of the active chart is dropped after each state change.
  ActiveAllGraphicsTools().SelectedToolComponents.Clear();
  if (MoChart) MoChart->Repaint();
  if (Host) {
    Host->UpdateToolWinds(*this, true);
    Host->UpdateStatusBarPanels(*this);
  }
}

void TDocument::DelSelectedGraphicToolsWithUndoRedo() {
  TWholeAllGraphicTools& tools = ActiveAllGraphicsTools();
  auto group = std::make_unique<TUndoRedoActionGroup>();
  // The loop walks a copy, so the selection can be cleared only afterwards.
  const std::vector<TToolComponent*> selected = tools.SelectedToolComponents.Items();
  for (TToolComponent* t : selected) {
    if (!t->IsCanBeDrawn()) continue;
    // The tool set's shared owner is preferred; otherwise one is sought through weak_from_this.
    TToolComponentPtr shared = tools.Shared(t);
    if (!shared) shared = t->weak_from_this().lock();
    if (!shared) continue;  // an object nobody shares cannot be kept alive by the action
    group->Items.Add(TURADeleteObj::CreateFromExisted(shared));
  }
  // An empty group is finished instead of pushed, so no empty undo step appears and the file is
  // not marked changed.
  if (group->IsEmpty())
    FinishAction(std::move(group));
  else
    AddUndoRedoAction(std::move(group));
  tools.SelectedToolComponents.Clear();
  // Only the MO chart is repainted here; spectrum edits get no repaint from this method.
  if (FActiveEditingAction != 1 && MoChart) MoChart->Repaint();
}

void TDocument::AddCreated(TToolComponents& list, const TToolComponentPtr& item) {
  // A null item adds nothing and records nothing.
  if (!item) return;
  list.Add(item);
  // The item is added before the creation is pushed.
  AddUndoRedoAction(TURACreateObj::CreateFromExisting(item));
}

// ---- undo actions of calculations -------------------------------------------------------------

std::unique_ptr<TURASetVisibleMoUnit> TURASetVisibleMoUnit::CreateFromNowState(TMoUnit* unit, TDocument* document) {
  auto a = std::make_unique<TURASetVisibleMoUnit>();
  a->Document = document;
  a->MoUnit = unit;
  // A null unit records false.
  a->NowVisible = unit && unit->GetVisible();
  return a;
}

void TURASetVisibleMoUnit::Undo() {
  // Undo sets the opposite of the recorded state, and false keeps SetVisible from recording
  // another action.
  if (Document && MoUnit) Document->SetVisible(MoUnit, !NowVisible, false);
}

void TURASetVisibleMoUnit::Redo() {
  if (Document && MoUnit) Document->SetVisible(MoUnit, NowVisible, false);
}

std::unique_ptr<TURADeleteMoUnit> TURADeleteMoUnit::CreateFromExisted(TMoUnit* unit, TDocument* document) {
  auto a = std::make_unique<TURADeleteMoUnit>();
  a->Document = document;
  a->MoUnit = unit;
  return a;
}

void TURADeleteMoUnit::Replay(bool deleted) {
  if (!Document || !MoUnit) return;
  // The replay of an unrestricted pair reaches the other half with the flag that would record a
  // new deletion; nothing is recorded while an action replays.
  const bool old = Document->FReplayingDelete;
  // The previous value is restored on both normal and exceptional exit, so nested replays keep the
  // outer setting.
  Document->FReplayingDelete = true;
  try {
    // Calls SetDeleted with false for doNotCheckForHaveAlphaBetaOrbitals, whose effect lies in
    // SetDeleted.
    Document->SetDeleted(MoUnit, deleted, false);
  } catch (...) {
    Document->FReplayingDelete = old;
    throw;
  }
  Document->FReplayingDelete = old;
}

void TURADeleteMoUnit::Undo() { Replay(false); }

void TURADeleteMoUnit::Redo() { Replay(true); }

// ---- the spectrum chart's view ----------------------------------------------------------------

TWorkMo* TDocumentSpectrumSource::WorkMo() const { return Document ? Document->WorkMo.get() : nullptr; }

std::vector<TMoUnit*> TDocumentSpectrumSource::AvailableCalculations() const {
  std::vector<TMoUnit*> list;
  if (!Document) return list;
  // Only calculations that are not deleted and have spectra are offered.
  auto view = Document->WorkMo->ListOfMoUnit()->GetNotDeletedListWithSpectr();
  for (int i = 0; i < view->Count(); ++i) list.push_back(view->Get(i));
  return list;
}

TSpectrumDiagramOptions* TDocumentSpectrumSource::SpectrumOptions() const {
  return Document && Document->Options() ? Document->Options()->SpectrumDiagramOption.get() : nullptr;
}

double TDocumentSpectrumSource::DocumentMinWaveLength() const {
  // Without a document the fallback wavelength range is 0 to 1.
  return Document ? Document->GetMinDocumentWaveLengthforChart() : 0;
}

double TDocumentSpectrumSource::DocumentMaxWaveLength() const {
  return Document ? Document->GetMaxDocumentWaveLengthforChart() : 1;
}

// The fallback minimal visible width is 1.
double TDocumentSpectrumSource::MinVisibleWidth() const { return Document ? Document->GetSpectrMinDeltaE() : 1; }

bool TDocumentSpectrumSource::ZoomAnimate() const {
  // Without a document zoom animation is on with 8 steps.
  return Document ? Document->Options()->GeneralOptions->ZoomAnimate : true;
}

int TDocumentSpectrumSource::ZoomCountAnimSteps() const {
  return Document ? Document->Options()->GeneralOptions->ZoomCountAnimSteps : 8;
}

int TDocumentSpectrumSource::OptimAnimSteps() const { return Document ? Document->OptimAnimSteps() : 1; }

const TSimpleChartText* TDocumentSpectrumSource::SpectrumTitle() const {
  return Document ? Document->TitleSpectr.get() : nullptr;
}

const TSimpleChartText* TDocumentSpectrumSource::SpectrumFoot() const {
  return Document ? Document->FootSpectr.get() : nullptr;
}

TMoUnit* TDocumentSpectrumSource::ActiveMoUnit() const {
  TMoUnit* u = Document ? Document->ActiveMoUnit() : nullptr;
  // The active calculation's alpha unit is returned, or null.
  return u ? u->AlphaMoUnit() : nullptr;
}

bool TDocumentSpectrumSource::IsHaveRatatedMarks() const {
  return Document && Document->SpectrMarks->IsHaveRatatedMarks();
}

void TDocumentSpectrumSource::RecordRangeChange(double oldMin, double oldMax, double newMin, double newMax) {
  if (!Document) return;
  // Range changes always go to the spectrum stack with the spectrum tool set, whichever chart is
  // being edited.
  Document->AddUndoRedoActionTo(*Document->UndoRedoActionListSpectr, true,
                                std::make_unique<TURASetMinMax>(Document, oldMin, oldMax, newMin, newMax));
}

}  // namespace zt
