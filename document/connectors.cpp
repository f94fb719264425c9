/*
 * Implements connector lines between two chart items, the cursor point that stands in for the
 * loose end while a connector is being drawn, electron markers on level bars, and the lists that
 * hold them. A connector's ends and an electron's bar are weak item references, and GetDeleted,
 * IsCanBeDrawn and visibility follow the items they point to. UpdateMoConnectors drops every
 * connector that lacks an end and computes the screen points of the rest. A line either joins the
 * nearest pair of connection points or, for ends in one column, runs vertically at a free place.
 * Hit tests read those points, so they must run after it. Stored ends are a kind code and a
 * number, resolved back to items on read. When a memento is replayed, CaptureItems and ApplyItems
 * carry the references instead.
 */
#include "document/connectors.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "document/marks.h"
#include "orbitals/bands.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {
// Whether an item at a connector's end counts as deleted.
bool EndDeleted(const TGraphicMoComponent* item) {
  // A level bar has no deletion flag of its own here: it counts as deleted when its calculation
  // unit is deleted. A null end is not deleted; a missing end is left to HasBothEnds.
  if (!item) return false;
  if (auto* bar = dynamic_cast<const TMoSeries*>(item)) return bar->ParentMoUnit && bar->ParentMoUnit->Deleted();
  return item->GetDeleted();
}

// The index-th object of the list that is not deleted.
TGraphicMoComponent* NotDeletedAt(const TToolComponents* list, int32_t index) {
  // Only items not deleted are counted: in a list A, B (deleted), C, index 1 gives C. A negative
  // index, or one past the live items, gives nullptr.
  if (!list || index < 0) return nullptr;
  int k = 0;
  for (int i = 0; i < list->Count(); ++i) {
    TToolComponent* t = list->Get(i);
    if (t->GetDeleted()) continue;
    if (k++ == index) return t;
  }
  return nullptr;
}

// Any other kind of tool set gives no list, and the connector is then left with no parent list.
TMoConnectors* ConnectorsOf(TWholeAllGraphicTools* tools) {
  if (auto* t = dynamic_cast<TAllGraphicTools*>(tools)) return t->MoConnectors;
  if (auto* t = dynamic_cast<TAllSpectrGraphicTools*>(tools)) return t->SpectrConnectors;
  return nullptr;
}
}  // namespace

// ---- TMoConnector -----------------------------------------------------------------------------

TMoConnector::TMoConnector() {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
  FVisible = true;
}

std::shared_ptr<TMoConnector> TMoConnector::Create(TGraphicMoComponent* first, TGraphicMoComponent* second,
                                                   IChartAxes* chart, TWorkMo* workMo, TWholeAllGraphicTools* tools) {
  auto c = CreateForLoad(workMo, tools, chart);
  c->SetFirstGrMoComp(first);
  c->SetSecondGrMoComp(second);
  return c;
}

std::shared_ptr<TMoConnector> TMoConnector::CreateForLoad(TWorkMo* workMo, TWholeAllGraphicTools* tools,
                                                          IChartAxes* chart) {
  auto c = std::make_shared<TMoConnector>();
  c->Bind(workMo, tools, chart);
  c->FParentList = ConnectorsOf(tools);
  return c;
}

// If either end is missing, or has no connection points (a connector or an electron), the previous
// screen points stay in place. The second end's points are converted once, so the loops cost one
// distance per pair of points.
void TMoConnector::Prepare() {
  TGraphicMoComponent* f = FirstGrMoComp();
  TGraphicMoComponent* s = SecondGrMoComp();
  if (!f || !s) return;
  TListOfTGraphMoCompPoints* pf = f->GetListOfPoints();
  TListOfTGraphMoCompPoints* ps = s->GetListOfPoints();
  if (!pf || !ps) return;
  // The second end's points in pixels, once.
  std::vector<TPoint> qs(ps->Count());
  for (int j = 0; j < ps->Count(); ++j) {
    const TGraphMoCompPoint* q = ps->Get(j);
    qs[j] = TPoint{s->ValueToXScreen(q->X), s->ValueToYScreen(q->Y)};
  }
  double best = 1e7;
  for (int i = 0; i < pf->Count(); ++i) {
    const TGraphMoCompPoint* p = pf->Get(i);
    const TPoint a{f->ValueToXScreen(p->X), f->ValueToYScreen(p->Y)};
    for (const TPoint& b : qs) {
      const double d = GetDistance(a.X, a.Y, b.X, b.Y);
      // The test is strict: on a tie the pair found earlier stays. If every pair is 1e7 pixels or
      // more apart, the old points stay.
      if (d < best) {
        best = d;
        FFirstScreenPoint = a;
        FSecondScreenPoint = b;
      }
    }
  }
}

namespace {
// The horizontal screen stretch of a level bar.
bool BarStretch(const TGraphicMoComponent* item, int& left, int& right, int& y) {
  // Only level bars have a stretch; y is taken from the bar's first screen point.
  auto* bar = dynamic_cast<const TMoSeries*>(item);
  if (!bar) return false;
  const TPoint a = bar->GetFirstScreenPoint(), b = bar->GetLastScreenPoint();
  left = std::min(a.X, b.X);
  right = std::max(a.X, b.X);
  y = a.Y;
  return true;
}

// Place k across a stretch as a fraction: 1/2, then 1/4, 3/4, then 1/8, 3/8, 5/8, 7/8...
double PlaceFraction(int place) {
  // Traced: place 0 stays at level 0 and gives 1/2; places 1 and 2 reach level 1 and give 1/4 and
  // 3/4; place 3 reaches level 2 and gives 1/8. The level stops at 30, so the shifts stay within
  // int.
  int level = 0;
  while (level < 30 && (2 << level) - 1 <= place) ++level;
  const int k = place + 1 - (1 << level);
  return (2.0 * k + 1) / double(2 << level);
}
}  // namespace

bool TMoConnector::InOneColumn(int& left, int& right, int& top, int& bottom) const {
  const TGraphicMoComponent* f = FirstGrMoComp();
  const TGraphicMoComponent* s = SecondGrMoComp();
  int l1, r1, y1;
  if (!BarStretch(f, l1, r1, y1)) return false;
  int l2, r2, y2;
  if (!BarStretch(s, l2, r2, y2)) {
    auto* point = dynamic_cast<const TMoPoint*>(s);
    if (!point) return false;
    const int px = point->ScreenPosX();
    // The cursor point must lie within the bar's stretch, edges included. It then takes the bar's
    // stretch as its own.
    if (px < l1 || px > r1) return false;
    l2 = l1;
    r2 = r1;
    y2 = point->ScreenPosY();
  }
  left = std::max(l1, l2);
  right = std::min(r1, r2);
  // Stretches that only touch, or do not meet at all, leave no width for a vertical line.
  if (right <= left) return false;
  top = std::min(y1, y2);
  bottom = std::max(y1, y2);
  return true;
}

void TMoConnector::PrepareInColumn(int place) {
  int left, right, top, bottom;
  if (!InOneColumn(left, right, top, bottom)) {
    Prepare();
    return;
  }
  // The y values are read again for each end, so the first screen point stays on the first end and
  // arrow heads keep their direction. Once InOneColumn has succeeded, a second end that is not a
  // bar is the cursor point.
  int y1 = 0, y2 = 0, l, r;
  BarStretch(FirstGrMoComp(), l, r, y1);
  if (!BarStretch(SecondGrMoComp(), l, r, y2)) y2 = static_cast<const TMoPoint*>(SecondGrMoComp())->ScreenPosY();
  // Example: a shared stretch from 100 to 200 at place 2 gives x = 100 + 75 = 175.
  const int x = left + RoundToInt((right - left) * PlaceFraction(place));
  FFirstScreenPoint = TPoint{x, y1};
  FSecondScreenPoint = TPoint{x, y2};
}

bool TMoConnector::GetDeleted() const {
  return TToolComponent::GetDeleted() || EndDeleted(FirstGrMoComp()) || EndDeleted(SecondGrMoComp());
}

bool TMoConnector::IsCanBeDrawn() const {
  const TGraphicMoComponent* f = FirstGrMoComp();
  const TGraphicMoComponent* s = SecondGrMoComp();
  // Besides the connector's own state, both ends must exist and be drawable.
  return TToolComponent::IsCanBeDrawn() && f && s && f->IsCanBeDrawn() && s->IsCanBeDrawn();
}

bool TMoConnector::IsAssociatedWith(const TGraphicMoComponent* item) const {
  return item && (item == FirstGrMoComp() || item == SecondGrMoComp());
}

double TMoConnector::RoToScreenPoint(int x, int y) const {
  // The distance is measured to the prepared segment, so a hit is only as current as the last
  // Prepare or PrepareInColumn.
  return DistanceToSegment(TRealPoint{double(x), double(y)},
                           TRealPoint{double(FFirstScreenPoint.X), double(FFirstScreenPoint.Y)},
                           TRealPoint{double(FSecondScreenPoint.X), double(FSecondScreenPoint.Y)});
}

bool TMoConnector::IsInScreenRect(const TRect& rect) const {
  // Halves of the sums, truncated towards zero (summed wide: the ends may sit far off the chart).
  const int mx = static_cast<int>((int64_t(FFirstScreenPoint.X) + FSecondScreenPoint.X) / 2);
  // Example: ends at x 3 and 8 give 5; ends at -3 and -8 give -5, because the division truncates
  // towards zero.
  const int my = static_cast<int>((int64_t(FFirstScreenPoint.Y) + FSecondScreenPoint.Y) / 2);
  return IsPointInRect(mx, my, rect);
}

void TMoConnector::EndCode(const TGraphicMoComponent* item, int32_t& kind, int32_t& number) const {
  kind = GraphicMoComponentTypeOf(item);
  // The number stays -1 for other kinds. For bars and bands it also stays -1 when there is no
  // WorkMo.
  number = -1;
  switch (kind) {
    case kKindLevelBar:
      if (WorkMo) number = WorkMo->GetAbsoluteNumFromMoSeriesND(static_cast<const TMoSeries*>(item));
      break;
    case kKindSpectrBand:
      if (WorkMo) number = WorkMo->GetAbsoluteNumFromSpectrBandND(static_cast<const TSpectrBand*>(item));
      break;
    case kKindMoMark:
    case kKindElectron:
    case kKindConnector:
    case kKindSpectrMark:
      number = item->GetSelfIndexInParentList();
      break;
    default:
      break;
  }
}

TGraphicMoComponent* TMoConnector::ResolveEnd(int32_t kind, int32_t number, bool& usable) const {
  usable = true;
  auto* mo = dynamic_cast<TAllGraphicTools*>(AllGraphicTools);
  auto* sp = dynamic_cast<TAllSpectrGraphicTools*>(AllGraphicTools);
  // A kind that belongs to the other chart's tool set falls through to unusable. A usable kind
  // whose number matches nothing returns nullptr with usable still true. Such a connector is then
  // dropped by UpdateMoConnectors for lacking an end.
  switch (kind) {
    case kKindLevelBar:
      if (sp) break;
      return WorkMo ? WorkMo->GetMoSeriesFromAbsoluteNum(number) : nullptr;
    case kKindSpectrBand:
      if (mo) break;
      return WorkMo ? WorkMo->GetSpectrBandFromAbsoluteNum(number) : nullptr;
    case kKindMoMark:
      if (sp) break;
      return mo ? NotDeletedAt(mo->MoMarks, number) : nullptr;
    case kKindSpectrMark:
      if (mo) break;
      return sp ? NotDeletedAt(sp->SpectrMarks, number) : nullptr;
    default:
      break;
  }
  // Electrons and connectors offer no connection points and no editor joins them; other codes
  // name nothing.
  usable = false;
  return nullptr;
}

void TMoConnector::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TToolComponent::WriteParams(stream, sw);
  int32_t k1 = 0, n1 = 0, k2 = 0, n2 = 0;
  EndCode(FirstGrMoComp(), k1, n1);
  EndCode(SecondGrMoComp(), k2, n2);
  // Both kinds are written before both numbers, and ReadParams reads them back in this same order.
  sw.Write(k1);
  sw.Write(k2);
  sw.Write(n1);
  sw.Write(n2);
  sw.Write(PenSize);
  sw.WriteCol(Color);
  sw.Write(LineStyle);
  sw.Write(ArrowStartStyle);
  sw.Write(ArrowEndStyle);
}

void TMoConnector::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TToolComponent::ReadParams(stream, sw);
  // The sixteen bytes are the four Int32 codes; fewer left after the base fields means the stream
  // was cut short.
  if (stream.Remaining() < 16) throw EReadError();
  int32_t k1 = -1, k2 = -1, n1 = -1, n2 = -1;
  sw.Read(k1);
  sw.Read(k2);
  sw.Read(n1);
  sw.Read(n2);
  sw.Read(PenSize);
  sw.ReadCol(Color);
  sw.Read(LineStyle);
  sw.Read(ArrowStartStyle);
  sw.Read(ArrowEndStyle);
  if (FReplaying) return;  // the memento's ends are restored by identity
  bool u1 = false, u2 = false;
  TGraphicMoComponent* e1 = ResolveEnd(k1, n1, u1);
  TGraphicMoComponent* e2 = ResolveEnd(k2, n2, u2);
  // Both ends are set even when the connector is marked for dropping, so a number that matches
  // nothing leaves a null end.
  if (!u1 || !u2) FDropOnRead = true;
  SetFirstGrMoComp(e1);
  SetSecondGrMoComp(e2);
}

void TMoConnector::CaptureItems(std::vector<TItemRef>& items) const {
  // The first end comes before the second. ApplyItems reads them back by position and ignores a
  // list shorter than two.
  items.push_back(FFirst);
  items.push_back(FSecond);
}

void TMoConnector::ApplyItems(const std::vector<TItemRef>& items) {
  if (items.size() < 2) return;
  FFirst = items[0];
  FSecond = items[1];
}

TToolComponentPtr TMoConnectors::NewItem() const {
  return TMoConnector::CreateForLoad(WorkMo, AllGraphicTools, ParentMoChart);
}

TMoConnector* TMoConnectors::GetMoConnectorUnderMouse(int x, int y) const {
  return dynamic_cast<TMoConnector*>(GetUnderMouse(x, y));
}

namespace {
struct TColumnPlace {
  int left, right, top, bottom, place;
};

// The first place whose earlier holders do not overlap this connector's stretch and height.
int FreePlace(const std::vector<TColumnPlace>& taken, int left, int right, int top, int bottom) {
  for (int place = 0;; ++place) {
    bool free = true;
    for (const TColumnPlace& t : taken)
      if (t.place == place && t.left < right && left < t.right && t.top <= bottom && top <= t.bottom) {
        free = false;
        break;
      }
    if (free) return place;
  }
}

// Prepares one connector, keeping the in-column places taken so far.
void PrepareOne(TMoConnector& c, std::vector<TColumnPlace>& taken, bool counts) {
  int left, right, top, bottom;
  if (!c.InOneColumn(left, right, top, bottom)) {
    c.Prepare();
    return;
  }
  const int place = FreePlace(taken, left, right, top, bottom);
  c.PrepareInColumn(place);
  if (counts) taken.push_back({left, right, top, bottom, place});
}
}  // namespace

void TMoConnectors::UpdateMoConnectors() {
  // Connectors to drop are gathered first and removed after the loop, so removing them does not
  // shift the indices being walked. Each one leaves the selection before it leaves the list.
  std::vector<TMoConnector*> drop;
  std::vector<TColumnPlace> taken;
  for (int i = 0; i < Count(); ++i) {
    TMoConnector* c = Get(i);
    if (c->HasBothEnds())
      PrepareOne(*c, taken, c->IsCanBeDrawn());
    else
      drop.push_back(c);
  }
  for (TMoConnector* c : drop) {
    if (AllGraphicTools) AllGraphicTools->SelectedToolComponents.Remove(c);
    Remove(c);
  }
}

void TMoConnectors::PrepareAsNext(TMoConnector& extra) const {
  // The list's connectors are prepared again just as UpdateMoConnectors would prepare them, so the
  // extra one takes the first place left free after them.
  std::vector<TColumnPlace> taken;
  for (int i = 0; i < Count(); ++i) {
    TMoConnector* c = Get(i);
    if (c->HasBothEnds()) PrepareOne(*c, taken, c->IsCanBeDrawn());
  }
  if (extra.HasBothEnds()) PrepareOne(extra, taken, false);
}

// ---- TMoPoint ---------------------------------------------------------------------------------

TMoPoint::TMoPoint() {
  FVisible = true;
  FListOfTGraphMoCompPoints = std::make_unique<TListOfTGraphMoCompPoints>();
  // The list holds exactly one point, and FP keeps pointing at it; GetListOfPoints copies the
  // current position into it.
  FP = FListOfTGraphMoCompPoints->Add(0, 0);
}

std::shared_ptr<TMoPoint> TMoPoint::Create(IChartAxes* chart, TWholeAllGraphicTools* tools, TWorkMo* workMo) {
  auto p = std::make_shared<TMoPoint>();
  p->Bind(workMo, tools, chart);
  return p;
}

// The position is stored as axis values, so the screen position is recomputed through the current
// axes each time it is read.
void TMoPoint::SetScreenPos(int x, int y) {
  FX = XScreenToValue(x);
  FY = YScreenToValue(y);
}

TListOfTGraphMoCompPoints* TMoPoint::GetListOfPoints() {
  FP->X = FX;
  FP->Y = FY;
  return FListOfTGraphMoCompPoints.get();
}

double TMoPoint::RoToScreenPoint(int x, int y) const { return GetDistance(x, y, ScreenPosX(), ScreenPosY()); }

bool TMoPoint::IsMouseOn(int screenX, int screenY) const { return RoToScreenPoint(screenX, screenY) < 6; }

bool TMoPoint::IsInScreenRect(const TRect& rect) const { return IsPointInRect(ScreenPosX(), ScreenPosY(), rect); }

// ---- TMoElectr --------------------------------------------------------------------------------

TMoElectr::TMoElectr() {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
  FVisible = true;
}

std::shared_ptr<TMoElectr> TMoElectr::Create(IChartAxes* chart, TMoSeries* bar, TWorkMo* workMo,
                                             TWholeAllGraphicTools* tools) {
  auto e = CreateForLoad(workMo, tools, chart);
  e->SetParentMoSeries(bar);
  return e;
}

std::shared_ptr<TMoElectr> TMoElectr::CreateForLoad(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart) {
  auto e = std::make_shared<TMoElectr>();
  e->Bind(workMo, tools, chart);
  if (auto* t = dynamic_cast<TAllGraphicTools*>(tools)) e->FParentList = t->MoElectrs;
  return e;
}

// Null when no bar was set or when the referenced bar is gone.
TMoSeries* TMoElectr::ParentMoSeries() const { return static_cast<TMoSeries*>(FBar.Get()); }

void TMoElectr::SetParentMoSeries(TMoSeries* bar) { FBar = TItemRef(bar); }

bool TMoElectr::GetVisible() const {
  const TMoSeries* bar = ParentMoSeries();
  // With no level bar, only the own flag counts.
  return TToolComponent::GetVisible() && (!bar || bar->GetVisible());
}

bool TMoElectr::GetDeleted() const {
  const TMoSeries* bar = ParentMoSeries();
  return TToolComponent::GetDeleted() || (bar && bar->ParentMoUnit && bar->ParentMoUnit->Deleted());
}

bool TMoElectr::IsCanBeDrawn() const { return ParentMoSeries() && TToolComponent::IsCanBeDrawn(); }

TPoint TMoElectr::GetScreenPoint() const {
  const TMoSeries* bar = ParentMoSeries();
  return bar ? bar->GetMiddleScreenPoint() : TPoint{};
}

TRect TMoElectr::ScreenRect() const {
  const TPoint m = GetScreenPoint();
  const int w = ElectronType == 2 ? 4 : 2;
  // Example: a middle of (100, 50) gives 98..102 by 38..62 for a single electron, and 96..104 for
  // a pair.
  return TRect{m.X - w, m.Y - 12, m.X + w, m.Y + 12};
}

double TMoElectr::RoToScreenPoint(int x, int y) const { return DistanceToRect(x, y, ScreenRect()); }

bool TMoElectr::IsMouseOn(int screenX, int screenY) const { return IsPointInRect(screenX, screenY, ScreenRect()); }

bool TMoElectr::IsInScreenRect(const TRect& rect) const {
  const TPoint m = GetScreenPoint();
  return IsPointInRect(m.X, m.Y, rect);
}

bool TMoElectr::IsAssociatedWith(const TGraphicMoComponent* item) const {
  return item && item == static_cast<const TGraphicMoComponent*>(ParentMoSeries());
}

void TMoElectr::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TToolComponent::WriteParams(stream, sw);
  sw.Write(ElectronType);
  const TMoSeries* bar = ParentMoSeries();
  // Stored as -1 when there is no WorkMo or no level bar.
  sw.Write(static_cast<int32_t>(WorkMo && bar ? WorkMo->GetAbsoluteNumFromMoSeriesND(bar) : -1));
}

void TMoElectr::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TToolComponent::ReadParams(stream, sw);
  // The eight bytes are ElectronType and the bar number.
  if (stream.Remaining() < 8) throw EReadError();
  int32_t num = -1;
  sw.Read(ElectronType);
  sw.Read(num);
  if (FReplaying) return;
  TMoSeries* bar = WorkMo ? WorkMo->GetMoSeriesFromAbsoluteNum(num) : nullptr;
  if (!bar) FDropOnRead = true;  // an electron on no level shows nothing and cannot be reached
  SetParentMoSeries(bar);
}

void TMoElectr::CaptureItems(std::vector<TItemRef>& items) const { items.push_back(FBar); }

void TMoElectr::ApplyItems(const std::vector<TItemRef>& items) {
  if (!items.empty()) FBar = items[0];
}

TToolComponentPtr TMoElectrs::NewItem() const { return TMoElectr::CreateForLoad(WorkMo, AllGraphicTools, ParentMoChart); }

TMoElectr* TMoElectrs::GetMoElectrUnderMouse(int x, int y) const { return dynamic_cast<TMoElectr*>(GetUnderMouse(x, y)); }

TMoElectr* TMoElectrs::GetElAssocWhtMo(const TMoSeries* bar) const {
  for (int i = 0; i < Count(); ++i) {
    TMoElectr* e = Get(i);
    // Electrons that cannot be drawn are skipped; among the rest, the first match in list order
    // wins.
    if (e->ParentMoSeries() == bar && e->IsCanBeDrawn()) return e;
  }
  return nullptr;
}

}  // namespace zt
