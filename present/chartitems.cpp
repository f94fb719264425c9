/*
 * Maps axis values to pixels for a plain rectangle of axes, and holds owned point lists. Carries
 * the chart item base's chart-dependent helpers and two item lists, one owning and one borrowing.
 * Both lists share one nearest-item search: it skips items that cannot be drawn, ranks the rest by
 * each item's own RoToScreenPoint distance, and then applies the 6-pixel mouse test. Removing an
 * item's dependants partitions a list by IsAssociatedWith, and only the owning list frees what it
 * drops.
 */
#include "present/chartitems.h"

#include <algorithm>

#include "core/errors.h"
#include "core/format.h"

namespace zt {

// ---- TLinearChartAxes -------------------------------------------------------------------------

namespace {
int ToPixel(double v, double vMin, double vMax, int p0, int p1, bool inverted) {
  if (inverted) std::swap(p0, p1);
  // A degenerate value range puts every value at p0, which is the end chosen after any inversion
  // swap.
  if (vMax == vMin) return p0;
  // Example: x 0..10 over 0..100 maps 2.5 to pixel 25.
  const double px = p0 + (v - vMin) / (vMax - vMin) * (p1 - p0);
  return RoundToInt(px);
}
double ToValue(int px, double vMin, double vMax, int p0, int p1, bool inverted) {
  if (inverted) std::swap(p0, p1);
  // A zero-width pixel span yields vMin instead of dividing by zero.
  if (p1 == p0) return vMin;
  return vMin + (px - p0) * (vMax - vMin) / (p1 - p0);
}
}  // namespace

int TLinearChartAxes::XValueToPixel(double value) const { return ToPixel(value, XMin, XMax, PixelLeft, PixelRight, XInverted); }
int TLinearChartAxes::YValueToPixel(double value) const { return ToPixel(value, YMin, YMax, PixelBottom, PixelTop, YInverted); }
double TLinearChartAxes::XPixelToValue(int pixel) const { return ToValue(pixel, XMin, XMax, PixelLeft, PixelRight, XInverted); }
double TLinearChartAxes::YPixelToValue(int pixel) const { return ToValue(pixel, YMin, YMax, PixelBottom, PixelTop, YInverted); }

// ---- points -----------------------------------------------------------------------------------

TGraphMoCompPoint* TListOfTGraphMoCompPoints::Get(int i) const {
  CheckListIndex(i, Count());
  // The point stays owned by the list; the pointer dies with Clear or the list.
  return items_[i].get();
}

TGraphMoCompPoint* TListOfTGraphMoCompPoints::Add(std::unique_ptr<TGraphMoCompPoint> point) {
  items_.push_back(std::move(point));
  // Takes ownership, so the caller's unique_ptr is empty afterwards; the returned pointer is the
  // only access the caller keeps.
  return items_.back().get();
}

// ---- TGraphicMoComponent ----------------------------------------------------------------------

double TGraphicMoComponent::XScreenToValue(int screenX) const { return ParentMoChart ? ParentMoChart->XPixelToValue(screenX) : 0; }
double TGraphicMoComponent::YScreenToValue(int screenY) const { return ParentMoChart ? ParentMoChart->YPixelToValue(screenY) : 0; }
int TGraphicMoComponent::ValueToXScreen(double x) const { return ParentMoChart ? ParentMoChart->XValueToPixel(x) : 0; }
int TGraphicMoComponent::ValueToYScreen(double y) const { return ParentMoChart ? ParentMoChart->YValueToPixel(y) : 0; }

bool TGraphicMoComponent::IsCanBeDrawn() const {
  // Uses the virtual getters, so descendants that override visibility or deletion are honoured.
  return GetVisible() && !GetDeleted() && ParentMoChart && ParentMoChart->IsVisible();
}

void TGraphicMoComponent::Update() {
  if (ParentMoChart) ParentMoChart->Repaint();
}

// The bound is inclusive: exactly 6 pixels still counts as on the item.
bool TGraphicMoComponent::IsMouseOn(int screenX, int screenY) const { return RoToScreenPoint(screenX, screenY) <= kMouseDistance; }

int TGraphicMoComponent::GetSelfIndexInParentList() const { return FParentList ? FParentList->GetNotDeletedIndex(this) : -1; }

std::weak_ptr<const void> TGraphicMoComponent::LivenessHandle() const {
  // Created lazily and held only by the item, so every handle expires once the item is destroyed.
  // The mutable member lets a const method create it.
  if (!FAlive) FAlive = std::make_shared<const char>(0);
  return FAlive;
}

// ---- searches shared by both lists ------------------------------------------------------------

namespace {
// Items of a stored list that are not chart items are passed over.
template <class Item>
TGraphicMoComponent* Nearest(const std::vector<Item*>& items, int x, int y, double start) {
  // Items at or beyond the start distance are never found.
  double best = start;
  TGraphicMoComponent* found = nullptr;
  for (Item* p : items) {
    // The template takes both stored-object lists and item lists; entries that are not chart
    // items, including null ones, are skipped.
    auto* item = dynamic_cast<TGraphicMoComponent*>(p);
    if (!item || !item->IsCanBeDrawn()) continue;
    const double d = item->RoToScreenPoint(x, y);
    if (d < best) {  // equally near items: the first one stays
      best = d;
      found = item;
    }
  }
  return found;
}

TGraphicMoComponent* UnderMouse(TGraphicMoComponent* nearest, int x, int y) {
  // The nearest item is returned only when it is close enough; a farther one is not searched for.
  if (nearest && nearest->GetVisible() && nearest->IsMouseOn(x, y)) return nearest;
  return nullptr;
}
}  // namespace

// ---- TGraphicMoComponents ---------------------------------------------------------------------

TGraphicMoComponents::TGraphicMoComponents(bool ownsItems) : TSavingObjs(ownsItems) {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
}

int TGraphicMoComponents::Add(TSavingObj* item) {
  // The duplicate check is a linear scan of the list.
  if (IndexOf(item) >= 0) return -1;
  return TSavingObjs::Add(item);
}

TGraphicMoComponent* TGraphicMoComponents::Get(int i) const {
  TSavingObj* p = TSavingObjs::Get(i);
  // A null entry yields nullptr rather than an error.
  if (!p) return nullptr;
  auto* item = dynamic_cast<TGraphicMoComponent*>(p);
  if (!item) throw EConvertError("Invalid class typecast");
  return item;
}

int TGraphicMoComponents::GetCanBeDrawnCount() const {
  int k = 0;
  for (auto* p : FItems) {
    auto* item = dynamic_cast<TGraphicMoComponent*>(p);
    if (item && item->IsCanBeDrawn()) ++k;
  }
  return k;
}

int TGraphicMoComponents::GetNotDeletedIndex(const TGraphicMoComponent* item) const {
  if (!item || item->GetDeleted()) return -1;
  int deletedBefore = 0;
  for (int i = 0; i < Count(); ++i) {
    // Example: with A deleted, B and C kept, C's index 2 minus one deleted item gives 1.
    if (FItems[i] == item) return i - deletedBefore;
    auto* other = dynamic_cast<TGraphicMoComponent*>(FItems[i]);
    if (other && other->GetDeleted()) ++deletedBefore;
  }
  return -1;
}

TGraphicMoComponent* TGraphicMoComponents::GetNearest(int x, int y) const { return Nearest(FItems, x, y, 1e8); }

TGraphicMoComponent* TGraphicMoComponents::GetUnderMouse(int x, int y) const { return UnderMouse(GetNearest(x, y), x, y); }

void TGraphicMoComponents::RemoveItemAssociatedWithGrComp(const TGraphicMoComponent* grComp) {
  std::vector<TSavingObj*> keep, drop;
  for (auto* p : FItems) {
    auto* item = dynamic_cast<TGraphicMoComponent*>(p);
    (item && item->IsAssociatedWith(grComp) ? drop : keep).push_back(p);
  }
  // The list already lacks the dropped items before any of them is deleted, so no freed pointer
  // ever stays in FItems. Order of the kept items is preserved.
  FItems.swap(keep);
  if (owns_)
    for (auto* p : drop) delete p;
}

int TGraphicMoComponents::ValueToXScreen(const IChartAxes* chart, double x) const { return chart ? chart->XValueToPixel(x) : 0; }
int TGraphicMoComponents::ValueToYScreen(const IChartAxes* chart, double y) const { return chart ? chart->YValueToPixel(y) : 0; }

// ---- TListOfGraphicMoComponents ---------------------------------------------------------------

TGraphicMoComponent* TListOfGraphicMoComponents::Get(int i) const {
  CheckListIndex(i, Count());
  return items_[i];
}

int TListOfGraphicMoComponents::Add(TGraphicMoComponent* item) {
  // No duplicate or null check, unlike the owning list's Add.
  items_.push_back(item);
  return Count() - 1;
}

int TListOfGraphicMoComponents::IndexOf(const TGraphicMoComponent* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TListOfGraphicMoComponents::Remove(const TGraphicMoComponent* item) {
  const int i = IndexOf(item);
  // Only the first occurrence is removed; its former index is returned, or -1.
  if (i >= 0) items_.erase(items_.begin() + i);
  return i;
}

void TListOfGraphicMoComponents::Delete(int i) {
  CheckListIndex(i, Count());
  items_.erase(items_.begin() + i);
}

TGraphicMoComponent* TListOfGraphicMoComponents::GetNearest(int x, int y) const { return Nearest(items_, x, y, 1e15); }

TGraphicMoComponent* TListOfGraphicMoComponents::GetUnderMouse(int x, int y) const { return UnderMouse(GetNearest(x, y), x, y); }

void TListOfGraphicMoComponents::RemoveItemAssociatedWithGrComp(const TGraphicMoComponent* grComp) {
  // Removes every match, not just the first, and frees nothing.
  std::erase_if(items_, [&](TGraphicMoComponent* item) { return item && item->IsAssociatedWith(grComp); });
}

// ---- TSimpleChartText -------------------------------------------------------------------------

double TSimpleChartText::RoToScreenPoint(int x, int y) const {
  const int l = Left(), t = Top();
  // Built from Left, Top, Width and Height; Bottom() plays no part in the distance.
  return DistanceToRect(x, y, TRect{l, t, l + Width(), t + Height()});
}

}  // namespace zt
