/*
 * Manages the annotation objects drawn on the MO and spectrum charts, together with the lists that
 * hold and select them. A TToolComponent joins the attracted list of the calculation unit it is
 * attached to, converts between screen x and energy in the spectrum's unit, and saves its payload
 * and references for undo. TToolComponents owns its items through shared pointers kept in
 * FHolders, keyed by raw pointer, beside the raw list that its base class keeps.
 * TSelectedToolComponents holds only raw pointers, so removal goes through the tool sets, which
 * deselect, drop connectors tied to an item and keep it alive until their call ends.
 */
#include "document/toolcomponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/energy.h"
#include "core/errors.h"
#include "document/connectors.h"
#include "document/images.h"
#include "document/marks.h"
#include "numerics/vector3d.h"
#include "orbitals/bands.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/workmo.h"
#include "present/chartgeometry.h"
#include "present/documentoptions.h"

namespace zt {

// The tests run in a fixed order and the first one that matches decides the kind; a null item
// counts as other.
int GraphicMoComponentTypeOf(const TGraphicMoComponent* item) {
  if (!item) return kKindOther;
  if (dynamic_cast<const TSpectrBand*>(item)) return kKindSpectrBand;
  if (dynamic_cast<const TSpectrMark*>(item)) return kKindSpectrMark;
  if (dynamic_cast<const TMoConnector*>(item)) return kKindConnector;
  if (dynamic_cast<const TMoSeries*>(item)) return kKindLevelBar;
  if (dynamic_cast<const TMoElectr*>(item)) return kKindElectron;
  if (dynamic_cast<const TMoMark*>(item)) return kKindMoMark;
  return kKindOther;
}

// Keeps the item's liveness handle with the raw pointer; a null item gets none.
TItemRef::TItemRef(TGraphicMoComponent* item) : FItem(item) {
  if (item) FAlive = item->LivenessHandle();
}

bool TAnnotationRefs::SameAs(const TURReferences& other) const {
  auto* o = dynamic_cast<const TAnnotationRefs*>(&other);
  return o && o->MoUnit == MoUnit && o->Items == Items;
}

// The absolute width of the bottom or left axis for the two known chart kinds, and infinity for a
// null chart or any other kind.
double ChartAxisSpan(const IChartAxes* chart, bool bottomAxis) {
  if (auto* g = dynamic_cast<const TChartGeometry*>(chart)) {
    const TAxisRange& r = g->Axis(bottomAxis ? TAxisSide::Bottom : TAxisSide::Left);
    return std::fabs(r.Maximum - r.Minimum);
  }
  if (auto* l = dynamic_cast<const TLinearChartAxes*>(chart))
    return bottomAxis ? std::fabs(l->XMax - l->XMin) : std::fabs(l->YMax - l->YMin);
  return std::numeric_limits<double>::infinity();
}

// ---- TToolComponent ---------------------------------------------------------------------------

TToolComponent::~TToolComponent() {
  // Leaves the selection and the attached unit's list, so that neither still holds this object
  // once it is destroyed.
  if (AllGraphicTools) AllGraphicTools->SelectedToolComponents.Remove(this);
  AttachToMoUnit(nullptr);
}

void TToolComponent::Bind(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart) {
  WorkMo = workMo;
  AllGraphicTools = tools;
  ParentMoChart = chart;
  // Binding always makes the component visible and unselected.
  FVisible = true;
  Selected = false;
}

TMoUnit* TToolComponent::AttachedMoUnit() const { return dynamic_cast<TMoUnit*>(ParentGraphicContainer); }

void TToolComponent::AttachToMoUnit(TMoUnit* unit) {
  TMoUnit* old = AttachedMoUnit();
  // The early return needs both tests: when the parent is some other container, AttachedMoUnit is
  // null, and detaching (unit null) still has to clear that parent.
  if (old == unit && ParentGraphicContainer == unit) return;
  if (old && old->AttractedGraphicMoComponents()) old->AttractedGraphicMoComponents()->Remove(this);
  ParentGraphicContainer = unit;
  if (unit && unit->AttractedGraphicMoComponents() && unit->AttractedGraphicMoComponents()->IndexOf(this) < 0)
    unit->AttractedGraphicMoComponents()->Add(this);
}

bool TToolComponent::GetVisible() const {
  const TGraphicContainer* c = ParentGraphicContainer;
  // Visible only while both its own flag and its container are visible.
  return c ? FVisible && c->GetVisible() : FVisible;
}

bool TToolComponent::GetDeleted() const {
  const TGraphicContainer* c = ParentGraphicContainer;
  // Deleted when it is deleted itself or when its container is.
  return FDeleted || (c && c->GetDeleted());
}

bool TToolComponent::IsOnSpectrumChart() const { return AllGraphicTools && AllGraphicTools->IsSpectrum(); }

int TToolComponent::SpectrEnergyUnit() const {
  const TDocumentOptions* o = WorkMo ? WorkMo->ParentDocOption() : nullptr;
  return o && o->SpectrumDiagramOption ? o->SpectrumDiagramOption->SpectrEnergyUnit : euEV;
}

double TToolComponent::XScreenToValue(int screenX) const {
  // On the spectrum chart the base value is in the chosen display unit, so it is converted to the
  // default energy unit; other charts keep it unchanged.
  const double v = TGraphicMoComponent::XScreenToValue(screenX);
  if (!IsOnSpectrumChart()) return v;
  return ConvertEnergy(SpectrEnergyUnit(), DefEnergyUnit(), v);
}

int TToolComponent::ValueToXScreen(double x) const {
  // The reverse of XScreenToValue, with the screen x clamped to plus or minus kPixelLimit.
  if (IsOnSpectrumChart()) x = ConvertEnergy(DefEnergyUnit(), SpectrEnergyUnit(), x);
  return std::clamp(TGraphicMoComponent::ValueToXScreen(x), -kPixelLimit, kPixelLimit);
}

int TToolComponent::ValueToYScreen(double y) const {
  return std::clamp(TGraphicMoComponent::ValueToYScreen(y), -kPixelLimit, kPixelLimit);
}

TToolComponents* TToolComponent::OwnerList() const { return dynamic_cast<TToolComponents*>(FParentList); }

int32_t TToolComponent::AttachmentIndex() const {
  const TMoUnit* u = AttachedMoUnit();
  if (!u) return -1;
  // The index among the units that are not deleted, or -1 when unattached; without a WorkMo the
  // unit's saving number is used instead.
  if (WorkMo) return WorkMo->ListOfMoUnit()->GetNotDeletedIndex(u);
  return u->GetSavingNum();
}

void TToolComponent::ReadAttachment(int32_t index) {
  // Skipped while a memento is replayed, because RestoreMemento reattaches from the references it
  // saved.
  if (FReplaying) return;
  TMoUnit* unit = nullptr;
  if (index >= 0 && WorkMo) unit = WorkMo->ListOfMoUnit()->GetNotDeleted(index);
  AttachToMoUnit(unit);
}

void TToolComponent::SaveToURStream(TMemoryStream& stream) const { WritePayload(stream); }

void TToolComponent::LoadFromURStream(TMemoryStream& stream) {
  // A failing read keeps whatever was read before the failure, and Update runs in either case.
  try {
    ReadPayload(stream);
  } catch (...) {
    // what was read stays
  }
  Update();
}

// The memento carries the payload bytes and, beside them, the attached unit and the items as
// direct references.
std::unique_ptr<TURMemento> TToolComponent::TakeMemento() const {
  auto m = std::make_unique<TURMemento>();
  SaveToURStream(m->Stream);
  auto refs = std::make_unique<TAnnotationRefs>();
  refs->MoUnit = AttachedMoUnit();
  CaptureItems(refs->Items);
  m->References = std::move(refs);
  return m;
}

void TToolComponent::RestoreMemento(TURMemento& memento) {
  // The guard clears FReplaying even if something below throws.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{FReplaying};
  FReplaying = true;
  LoadFromURStream(memento.Stream);
  FReplaying = false;
  if (auto* refs = dynamic_cast<const TAnnotationRefs*>(memento.References.get())) {
    TMoUnit* unit = refs->MoUnit;
    // A calculation that has left the document is not attached again.
    if (unit && WorkMo && WorkMo->ListOfMoUnit()->IndexOf(unit) < 0) unit = nullptr;
    AttachToMoUnit(unit);
    ApplyItems(refs->Items);
  }
  // Update runs again here, after the unit and items are restored, because the run inside
  // LoadFromURStream came before them.
  Update();
}

// ---- TToolComponents --------------------------------------------------------------------------

TToolComponents::TToolComponents(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart)
    : TGraphicMoComponents(false), WorkMo(workMo), AllGraphicTools(tools), ParentMoChart(chart) {}

TToolComponents::~TToolComponents() { ClearItems(); }

int TToolComponents::Add(TSavingObj* item) {
  auto* t = dynamic_cast<TToolComponent*>(item);
  // Anything that is not a tool component, or is already listed, is refused with -1.
  if (!t || IndexOf(item) >= 0) return -1;
  // An object already held by shared pointers shares that ownership; otherwise the list becomes
  // its first owner.
  TToolComponentPtr p = t->weak_from_this().lock();
  if (!p) p = TToolComponentPtr(t);  // not owned by anyone yet: the list adopts it
  return Add(p);
}

int TToolComponents::Add(const TToolComponentPtr& item) {
  if (!item || IndexOf(item.get()) >= 0) return -1;
  // FHolders keeps the object alive while it is listed, and the base list gives the index.
  FHolders[item.get()] = item;
  item->FParentList = this;
  return TSavingObjs::Add(item.get());
}

int TToolComponents::Remove(const TSavingObj* item) {
  const int i = TSavingObjs::Remove(item);
  auto* t = dynamic_cast<const TToolComponent*>(item);
  if (i >= 0 && t) {
    auto it = FHolders.find(t);
    if (it != FHolders.end()) {
      // The holder is moved out and its entry erased before the last reference can go, so the map
      // is already consistent when a destructor runs.
      TToolComponentPtr keep = std::move(it->second);
      FHolders.erase(it);
      // The parent link is cleared only when it still points at this list.
      if (keep->FParentList == this) keep->FParentList = nullptr;
      // `keep` goes last: the object may be destroyed here.
    }
  }
  return i;
}

TToolComponent* TToolComponents::Get(int i) const { return static_cast<TToolComponent*>(TSavingObjs::Get(i)); }

TToolComponentPtr TToolComponents::Shared(const TToolComponent* item) const {
  auto it = FHolders.find(item);
  return it == FHolders.end() ? nullptr : it->second;
}

void TToolComponents::ClearItems() {
  FItems.clear();
  // Moved out first, so FHolders is empty before any destructor of the released objects runs.
  auto holders = std::move(FHolders);
  FHolders.clear();
  for (auto& [p, sp] : holders)
    if (sp->FParentList == this) sp->FParentList = nullptr;
  // the objects that nobody else holds are destroyed with `holders`
}

void TToolComponents::RemoveItemAssociatedWithGrComp(const TGraphicMoComponent* grComp) {
  // Matches are collected first because Remove changes FItems, which the loop walks.
  std::vector<TToolComponent*> drop;
  for (auto* p : FItems) {
    auto* t = static_cast<TToolComponent*>(p);
    if (t->IsAssociatedWith(grComp)) drop.push_back(t);
  }
  for (auto* t : drop) {
    if (AllGraphicTools) AllGraphicTools->SelectedToolComponents.Remove(t);
    Remove(t);
  }
}

bool TToolComponents::IsNeedToSave(const TSavingObj* item) const {
  auto* t = dynamic_cast<const TToolComponent*>(item);
  // Components marked deleted are left out of the saved file.
  return t && !t->GetDeleted();
}

std::unique_ptr<TSavingObj> TToolComponents::CreateChild() const {
  return nullptr;  // reading makes its objects through NewItem
}

void TToolComponents::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  int32_t k = 0;
  // A count shorter than 4 bytes aborts the read with EReadError.
  if (sw.ReadRaw(&k, 4) != 4) throw EReadError();
  for (int32_t i = 0; i < k; ++i) {
    auto block = sw.ReadChildBlock();  // a missing block ends the list
    TToolComponentPtr item = NewItem();
    // Each block is read before NewItem, so skipping an item still consumes its block.
    if (!item) continue;
    item->GetFromStream(*block);
    if (item->DroppedOnRead()) continue;
    Add(item);
  }
}

int TToolComponents::ValueToXScreen(const IChartAxes* chart, double x) const {
  if (AllGraphicTools && AllGraphicTools->IsSpectrum()) {
    const TDocumentOptions* o = WorkMo ? WorkMo->ParentDocOption() : nullptr;
    const int unit = o && o->SpectrumDiagramOption ? o->SpectrumDiagramOption->SpectrEnergyUnit : euEV;
    // Values given in eV are converted to the spectrum's display unit before the base conversion.
    x = ConvertEnergy(euEV, unit, x);
  }
  return TGraphicMoComponents::ValueToXScreen(chart, x);
}

// ---- TSelectedToolComponents ------------------------------------------------------------------

TToolComponent* TSelectedToolComponents::Get(int i) const {
  // Indices are checked against Count before FItems is read.
  CheckListIndex(i, Count());
  return FItems[i];
}

int TSelectedToolComponents::IndexOf(const TToolComponent* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

int TSelectedToolComponents::Add(TToolComponent* item) {
  if (!item) return -1;
  const int i = IndexOf(item);
  // A duplicate is not added again; its existing index is returned.
  if (i >= 0) return i;
  FItems.push_back(item);
  return Count() - 1;
}

void TSelectedToolComponents::Remove(const TToolComponent* item) { std::erase(FItems, item); }

void TSelectedToolComponents::RemoveAllExceptClass(int graphicMoComponentType) {
  // Keeps only the components whose kind, as GraphicMoComponentTypeOf gives it, equals the one
  // given.
  std::erase_if(FItems, [&](TToolComponent* p) { return GraphicMoComponentTypeOf(p) != graphicMoComponentType; });
}

namespace {
template <class Mark>
TRect MarksRect(const std::vector<TToolComponent*>& items) {
  bool any = false;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (auto* p : items) {
    auto* m = dynamic_cast<const Mark*>(p);
    if (!m || !m->IsCanBeDrawn()) continue;
    const int sl = m->ScreenLeft(), st = m->ScreenTop(), smy = m->ScreenMiddleY();
    const double cx[2] = {static_cast<double>(sl), static_cast<double>(sl) + m->Width()};
    const double cy[2] = {static_cast<double>(st), static_cast<double>(st) + m->Height()};
    for (int k = 0; k < 2; ++k) {
      int rx = 0, ry = 0;
      RotatePointRound(cx[k], cy[k], sl, smy, -m->RotationAngle, rx, ry);
      if (!any) {
        x1 = x2 = rx;
        y1 = y2 = ry;
        any = true;
      } else {
        x1 = std::min(x1, rx);
        x2 = std::max(x2, rx);
        y1 = std::min(y1, ry);
        y2 = std::max(y2, ry);
      }
    }
  }
  return any ? TRect{x1, y1, x2, y2} : TRect{};
}
}  // namespace

TRect TSelectedToolComponents::GetMoMarksRect() const { return MarksRect<TMoMark>(FItems); }
TRect TSelectedToolComponents::GetSpectrMarksRect() const { return MarksRect<TSpectrMark>(FItems); }

// ---- tool sets --------------------------------------------------------------------------------

namespace {
void SelectInRect(TSelectedToolComponents& sel, const TToolComponents* list, const TRect& rect) {
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    TToolComponent* t = list->Get(i);
    // Add skips duplicates, so selecting without clearing first adds nothing twice.
    if (t->IsCanBeDrawn() && t->IsInScreenRect(rect)) sel.Add(t);
  }
}

// Returns the owning pointer from the first list that holds the item.
TToolComponentPtr SharedIn(std::initializer_list<const TToolComponents*> lists, const TToolComponent* item) {
  for (auto* l : lists)
    if (l)
      if (auto p = l->Shared(item)) return p;
  return nullptr;
}
}  // namespace

void TAllGraphicTools::SelAllGraphicToolsInRect(const TRect& rect, bool removeOld) {
  if (removeOld) SelectedToolComponents.Clear();
  SelectInRect(SelectedToolComponents, MoMarks, rect);
  SelectInRect(SelectedToolComponents, MoConnectors, rect);
  SelectInRect(SelectedToolComponents, MoElectrs, rect);
  SelectInRect(SelectedToolComponents, MoImages, rect);
}

void TAllGraphicTools::RemoveObject(TToolComponent* item) {
  if (!item) return;
  // The shared pointer keeps the object alive until this call ends, even after its list lets it
  // go.
  TToolComponentPtr keep = Shared(item);  // alive until this call ends
  SelectedToolComponents.Remove(item);
  // Marks and images first drop the connectors tied to them; a component of any other type is only
  // deselected.
  if (dynamic_cast<TMoElectr*>(item)) {
    if (MoElectrs) MoElectrs->Remove(item);
  } else if (dynamic_cast<TMoConnector*>(item)) {
    if (MoConnectors) MoConnectors->Remove(item);
  } else if (dynamic_cast<TMoMark*>(item)) {
    if (MoConnectors) MoConnectors->RemoveItemAssociatedWithGrComp(item);
    if (MoMarks) MoMarks->Remove(item);
  } else if (dynamic_cast<TMoImage*>(item)) {
    if (MoConnectors) MoConnectors->RemoveItemAssociatedWithGrComp(item);
    if (MoImages) MoImages->Remove(item);
  }
}

// Hit testing uses a fixed priority: marks, then images, electrons and connectors.
TToolComponent* TAllGraphicTools::GetMoComponentUnderMouse(int x, int y) const {
  if (MoMarks)
    if (auto* m = MoMarks->GetMoMarkUnderMouse(x, y)) return m;
  if (MoImages)
    if (auto* p = MoImages->GetMoImageUnderMouse(x, y)) return p;
  if (MoElectrs)
    if (auto* e = MoElectrs->GetMoElectrUnderMouse(x, y)) return e;
  if (MoConnectors)
    if (auto* c = MoConnectors->GetMoConnectorUnderMouse(x, y)) return c;
  return nullptr;
}

TToolComponentPtr TAllGraphicTools::Shared(const TToolComponent* item) const {
  return SharedIn({MoMarks, MoConnectors, MoElectrs, MoImages}, item);
}

void TAllSpectrGraphicTools::SelAllGraphicToolsInRect(const TRect& rect, bool removeOld) {
  if (removeOld) SelectedToolComponents.Clear();
  SelectInRect(SelectedToolComponents, SpectrMarks, rect);
  SelectInRect(SelectedToolComponents, SpectrConnectors, rect);
}

void TAllSpectrGraphicTools::RemoveObject(TToolComponent* item) {
  if (!item) return;
  TToolComponentPtr keep = Shared(item);
  SelectedToolComponents.Remove(item);
  if (dynamic_cast<TMoConnector*>(item)) {
    if (SpectrConnectors) SpectrConnectors->Remove(item);
  } else if (dynamic_cast<TSpectrMark*>(item)) {
    if (SpectrMarks) SpectrMarks->Remove(item);
  }
}

// On the spectrum chart marks are tested before connectors.
TToolComponent* TAllSpectrGraphicTools::GetMoComponentUnderMouse(int x, int y) const {
  if (SpectrMarks)
    if (auto* m = SpectrMarks->GetSpectrMarkUnderMouse(x, y)) return m;
  if (SpectrConnectors)
    if (auto* c = SpectrConnectors->GetMoConnectorUnderMouse(x, y)) return c;
  return nullptr;
}

TToolComponentPtr TAllSpectrGraphicTools::Shared(const TToolComponent* item) const {
  return SharedIn({SpectrMarks, SpectrConnectors}, item);
}

}  // namespace zt
