#include "document/document.h"

#include "orbitals/workmo.h"

namespace zt {

TDocument::TDocument(IChartAxes* moChart, IChartAxes* spectrChart) : MoChart(moChart), SpectrChart(spectrChart) {
  WorkMo = NewObj<TWorkMo>();
  AllGraphicTools = std::make_unique<TAllGraphicTools>();
  MoMarks = std::make_unique<TMoMarks>(WorkMo.get(), AllGraphicTools.get(), moChart);
  MoImages = std::make_unique<TMoImages>(WorkMo.get(), AllGraphicTools.get(), moChart);
  MoConnectors = std::make_unique<TMoConnectors>(WorkMo.get(), AllGraphicTools.get(), moChart);
  MoElectrs = std::make_unique<TMoElectrs>(WorkMo.get(), AllGraphicTools.get(), moChart);
  AllGraphicTools->MoMarks = MoMarks.get();
  AllGraphicTools->MoImages = MoImages.get();
  AllGraphicTools->MoConnectors = MoConnectors.get();
  AllGraphicTools->MoElectrs = MoElectrs.get();
  AllSpectrGraphicTools = std::make_unique<TAllSpectrGraphicTools>();
  SpectrMarks = std::make_unique<TSpectrMarks>(WorkMo.get(), AllSpectrGraphicTools.get(), spectrChart);
  SpectrConnectors = std::make_unique<TMoConnectors>(WorkMo.get(), AllSpectrGraphicTools.get(), spectrChart);
  AllSpectrGraphicTools->SpectrMarks = SpectrMarks.get();
  AllSpectrGraphicTools->SpectrConnectors = SpectrConnectors.get();
  UndoRedoActionListMO = std::make_unique<TUndoRedoActionList>();
  UndoRedoActionListSpectr = std::make_unique<TUndoRedoActionList>();
}

TDocument::~TDocument() {
  // Actions first (they share the annotations), then the annotations (electrons and connectors
  // before the marks and pictures they refer to), then the tool sets, the calculations last.
  UndoRedoActionListMO.reset();
  UndoRedoActionListSpectr.reset();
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
}

TUndoRedoActionList& TDocument::GetActiveUndoRedoActionList() const {
  return FActiveEditingAction == 1 ? *UndoRedoActionListSpectr : *UndoRedoActionListMO;
}

TWholeAllGraphicTools& TDocument::ActiveAllGraphicsTools() const {
  if (FActiveEditingAction == 1) return *AllSpectrGraphicTools;
  return *AllGraphicTools;
}

void TDocument::AddUndoRedoAction(TUndoRedoActionPtr action) {
  TUndoRedoActionList& list = GetActiveUndoRedoActionList();
  while (list.StateNumber < list.Count()) {
    TUndoRedoActionPtr last = list.ExtractLast();
    // An annotation whose creation is discarded can never come back: it leaves its list and is
    // destroyed with the action (creations inside a group stay, marked deleted).
    if (auto* create = dynamic_cast<TURACreateObj*>(last.get())) {
      if (const TURObject& obj = create->ObjWithSaveLoadToURStream())
        if (auto* t = dynamic_cast<TToolComponent*>(obj->GetObject())) ActiveAllGraphicsTools().RemoveObject(t);
    }
    FinishAction(std::move(last));
  }
  if (action) {
    list.Add(std::move(action));
    FileSaved = false;
  }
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
  list.GetItem(list.StateNumber - 1)->Undo();
  --list.StateNumber;
  AfterUndoRedo();
}

void TDocument::Redo() {
  if (!CanRedo()) return;
  TUndoRedoActionList& list = GetActiveUndoRedoActionList();
  list.GetItem(list.StateNumber)->Redo();
  ++list.StateNumber;
  AfterUndoRedo();
}

void TDocument::AfterUndoRedo() {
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
  const std::vector<TToolComponent*> selected = tools.SelectedToolComponents.Items();
  for (TToolComponent* t : selected) {
    if (!t->IsCanBeDrawn()) continue;
    TToolComponentPtr shared = tools.Shared(t);
    if (!shared) shared = t->weak_from_this().lock();
    if (!shared) continue;  // an object nobody shares cannot be kept alive by the action
    group->Items.Add(TURADeleteObj::CreateFromExisted(shared));
  }
  if (group->IsEmpty())
    FinishAction(std::move(group));
  else
    AddUndoRedoAction(std::move(group));
  tools.SelectedToolComponents.Clear();
  if (FActiveEditingAction != 1 && MoChart) MoChart->Repaint();
}

void TDocument::AddCreated(TToolComponents& list, const TToolComponentPtr& item) {
  if (!item) return;
  list.Add(item);
  AddUndoRedoAction(TURACreateObj::CreateFromExisting(item));
}

}  // namespace zt
