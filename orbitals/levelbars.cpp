/*
 * Draws and hit-tests the bars of an MO level diagram. Each bar owns a three-point list (left end,
 * middle, right end) and converts the ends to pixels through the chart's axes to measure how far a
 * mouse position is from the bar or from its ends. The list of bars checks that every stored
 * component is a bar. It finds bars by orbital, hands all of them a chart, and picks either the
 * nearest bar or the nearest bar end to a mouse position.
 */
#include "orbitals/levelbars.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

namespace zt {

// ---- TMoSeries --------------------------------------------------------------------------------

TMoSeries::TMoSeries() {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
  FVisible = true;
  // The points are added in the order first, middle, last, which is the order GetListOfPoints
  // hands them out. The bar keeps direct pointers to them so it can update them in place.
  FListOfTGraphMoCompPoints = std::make_unique<TListOfTGraphMoCompPoints>();
  FPFirst = FListOfTGraphMoCompPoints->Add(0, 0);
  FPMiddle = FListOfTGraphMoCompPoints->Add(0, 0);
  FPLast = FListOfTGraphMoCompPoints->Add(0, 0);
}

// Delegating to the default constructor creates the three points before the parents are set. The
// unit serves as both the owning calculation and the graphic container.
TMoSeries::TMoSeries(TMoSerieses* parentLst, TMoUnit* moUnit) : TMoSeries() {
  FParentList = parentLst;
  ParentMoUnit = moUnit;
  ParentGraphicContainer = moUnit;
}

void TMoSeries::SetAbsoluteFirstPoint(double x, double y) {
  FPFirst->X = x;
  FPFirst->Y = y;
}

void TMoSeries::SetAbsoluteLastPoint(double x, double y) {
  FPLast->X = x;
  FPLast->Y = y;
}

TListOfTGraphMoCompPoints* TMoSeries::GetListOfPoints() {
  // The middle point is recomputed on each call rather than kept in step by the setters. For
  // example, ends (0, -5) and (2, -5) give a middle of (1, -5).
  FPMiddle->X = (FPFirst->X + FPLast->X) / 2;
  FPMiddle->Y = (FPFirst->Y + FPLast->Y) / 2;
  return FListOfTGraphMoCompPoints.get();
}

TPoint TMoSeries::GetFirstScreenPoint() const { return TPoint{ValueToXScreen(FPFirst->X), ValueToYScreen(FPFirst->Y)}; }

TPoint TMoSeries::GetLastScreenPoint() const { return TPoint{ValueToXScreen(FPLast->X), ValueToYScreen(FPLast->Y)}; }

TPoint TMoSeries::GetMiddleScreenPoint() const {
  // Unlike GetListOfPoints, y is taken from the right end alone and is not averaged.
  return TPoint{ValueToXScreen((FPFirst->X + FPLast->X) / 2), ValueToYScreen(FPLast->Y)};
}

// This is negative when the last end lies to the left of the first on screen.
int TMoSeries::GetScreenWidth() const { return ValueToXScreen(FPLast->X) - ValueToXScreen(FPFirst->X); }

double TMoSeries::RoToScreenPoint(int x, int y) const {
  const TPoint p1 = GetFirstScreenPoint();
  const TPoint p2 = GetLastScreenPoint();
  // Inside the horizontal span the distance is vertical, measured to the left end's height. For a
  // bar from x=10 to x=50 at y=100, the mouse at (30, 104) gives 4. Outside the span the Euclidean
  // distance to the nearer end is used.
  if (p1.X <= x && x <= p2.X) return std::abs(static_cast<double>(y) - p1.Y);
  return std::min(GetDistance(x, y, p1.X, p1.Y), GetDistance(x, y, p2.X, p2.Y));
}

double TMoSeries::RoToFirstVertex(int scrX, int scrY) const {
  const TPoint p = GetFirstScreenPoint();
  return GetDistance(scrX, scrY, p.X, p.Y);
}

double TMoSeries::RoToSecondVertex(int scrX, int scrY) const {
  const TPoint p = GetLastScreenPoint();
  return GetDistance(scrX, scrY, p.X, p.Y);
}

double TMoSeries::MinRoToVertex(int scrX, int scrY) const {
  return std::min(RoToFirstVertex(scrX, scrY), RoToSecondVertex(scrX, scrY));
}

bool TMoSeries::IsMouseOn(int screenX, int screenY) const { return RoToScreenPoint(screenX, screenY) <= kMouseDistance; }

bool TMoSeries::SelIfMouseOn(int screenX, int screenY) {
  Selected = IsMouseOn(screenX, screenY);
  return Selected;
}

bool TMoSeries::IsOccupied() const { return ParentMo && ParentMo->IsOccupied(); }

// If the bar has no unit, only its own flag decides.
bool TMoSeries::GetVisible() const { return FVisible && (!ParentMoUnit || ParentMoUnit->Visible()); }

// ---- TMoSerieses ------------------------------------------------------------------------------

TMoSerieses::TMoSerieses() : TGraphicMoComponents(true) {}

TMoSeries* TMoSerieses::Get(int i) const {
  TGraphicMoComponent* p = TGraphicMoComponents::Get(i);
  auto* s = dynamic_cast<TMoSeries*>(p);
  // A null slot passes through as nullptr, but a component that is not a bar raises EConvertError
  // instead of being skipped.
  if (p && !s) throw EConvertError("Invalid class typecast");
  return s;
}

TMoSeries* TMoSerieses::GetFromMO(const TCustomOrbital* mo) const {
  for (int i = 0; i < Count(); ++i) {
    TMoSeries* s = Get(i);
    if (s && s->ParentMo == mo) return s;
  }
  return nullptr;
}

void TMoSerieses::AssignToChart(IChartAxes* chart) {
  for (int i = 0; i < Count(); ++i)
    if (TMoSeries* s = Get(i)) s->SetParentChart(chart);
}

TMoSeries* TMoSerieses::GetNearestMoSeriesToPoint(int screenX, int screenY, int fromMo, int toMo) const {
  if (toMo < fromMo) return nullptr;
  // A range reaching past the list is clipped to it instead of raising an index error.
  const int first = std::max(fromMo, 0);
  // On an empty list last is -1, so the loop does not run and nullptr is returned.
  const int last = std::min(toMo, Count() - 1);
  TMoSeries* found = nullptr;
  double best = 0;
  for (int i = first; i <= last; ++i) {
    TMoSeries* s = Get(i);
    if (!s || !s->GetVisible()) continue;
    const double d = s->RoToScreenPoint(screenX, screenY);
    // The first visible bar is always taken. The <= test then lets a later bar at equal distance
    // replace it.
    if (!found || d <= best) {  // equally near bars: the later one wins
      found = s;
      best = d;
    }
  }
  return found;
}

bool TMoSerieses::SelMoFromPoint(int scrX, int scrY) {
  TMoSeries* chosen = nullptr;
  // A bar whose nearer end is 1e9 pixels or more away is never chosen.
  double best = 1e9;
  for (int i = 0; i < Count(); ++i) {
    TMoSeries* s = Get(i);
    if (!s) continue;
    // Flags are cleared on every bar, so afterwards only the chosen bar can carry an end flag.
    s->SelFirstPoint = false;
    s->SelSecondPoint = false;
    const double d = s->MinRoToVertex(scrX, scrY);
    if (d < best) {  // equally near bars: the earlier one stays
      best = d;
      chosen = s;
    }
  }
  if (!chosen) return false;
  const double r1 = chosen->RoToFirstVertex(scrX, scrY);
  const double r2 = chosen->RoToSecondVertex(scrX, scrY);
  // When r1 equals r2 within the threshold, the first end is marked. For example, r1=3 and r2=40
  // marks the first end only.
  chosen->SelFirstPoint = r2 >= r1 && r1 < TGraphicMoComponent::kMouseDistance;
  chosen->SelSecondPoint = r2 < r1 && r2 < TGraphicMoComponent::kMouseDistance;
  return chosen->SelFirstPoint || chosen->SelSecondPoint;
}

}  // namespace zt
