/*
 * Draws one excited state as a vertical segment on the spectrum chart and hit-tests it against the
 * mouse. Each band keeps three points in a point list: foot, middle and top. They stay unshifted
 * and in eV, and the screen getters rebuild the ends from the bound state when there is one. Hit
 * tests measure from those screen ends. The band list picks either the nearest visible band or the
 * nearest end of any band for dragging.
 */
#include "orbitals/bands.h"

#include <algorithm>
#include <cmath>

#include "core/energy.h"
#include "orbitals/spectra.h"
#include "present/documentoptions.h"

namespace zt {

TSpectrBand::TSpectrBand(TExcitedState* excitedState, TGraphicMoComponents* parentLst, IChartAxes* spectrChart,
                         TCalculatedSpectr* parentSpectrum)
    : ParentExtitedState(excitedState), ParentSpectrum(parentSpectrum) {
  FVersion = 1.5;
  FMinCompatableVersion = 1.5;
  FParentList = parentLst;
  ParentMoChart = spectrChart;
  FVisible = true;
  FListOfTGraphMoCompPoints = std::make_unique<TListOfTGraphMoCompPoints>();
  // The point list owns the three points, added as foot, middle, top; the middle stays (0, 0)
  // until GetListOfPoints recomputes it.
  FPFirst = FListOfTGraphMoCompPoints->Add(0, 0);
  FPMiddle = FListOfTGraphMoCompPoints->Add(0, 0);
  FPLast = FListOfTGraphMoCompPoints->Add(0, 0);
  UpdatePosition(DefEnergyUnit());
}

// Only drops the reference; the state is not owned and is not freed here.
TSpectrBand::~TSpectrBand() { ParentExtitedState = nullptr; }

double TSpectrBand::Energy() const {
  // Without a state the energy is the spectrum's shift alone, or 0 with no spectrum either.
  const double e = ParentExtitedState ? ParentExtitedState->Energy() : 0;
  return e + (ParentSpectrum ? ParentSpectrum->EnergyShift() : 0);
}

double TSpectrBand::OscillForce() const { return ParentExtitedState ? ParentExtitedState->OscillForce : 0; }

void TSpectrBand::UpdatePosition(int /*energyUnit*/) {
  // Without a state the points keep whatever SetAbsoluteFirstPoint / SetAbsoluteLastPoint gave
  // them.
  if (!ParentExtitedState) return;
  const double e = ParentExtitedState->Energy();
  FPFirst->X = e;
  FPFirst->Y = 0;
  FPLast->X = e;
  FPLast->Y = ParentExtitedState->OscillForce;
}

void TSpectrBand::SetAbsoluteFirstPoint(double x, double y) {
  FPFirst->X = x;
  FPFirst->Y = y;
}

void TSpectrBand::SetAbsoluteLastPoint(double x, double y) {
  FPLast->X = x;
  FPLast->Y = y;
}

int TSpectrBand::DocumentEnergyUnit() const {
  const TWorkExS* w = ParentSpectrum ? ParentSpectrum->ParentWorkExS : nullptr;
  if (w && w->ParentDocOption && w->ParentDocOption->SpectrumDiagramOption)
    return w->ParentDocOption->SpectrumDiagramOption->SpectrEnergyUnit;
  return euEV;
}

int TSpectrBand::ValueToXScreen(double x) const {
  const double shift = ParentSpectrum ? ParentSpectrum->EnergyShift() : 0;
  return TGraphicMoComponent::ValueToXScreen(ConvertEnergy(euEV, DocumentEnergyUnit(), x + shift));
}

TPoint TSpectrBand::GetFirstScreenPoint() const {
  // A bound state overrides the stored foot x; the foot's y on screen is always value 0, whatever
  // FPFirst->Y holds.
  const double e = ParentExtitedState ? ParentExtitedState->Energy() : FPFirst->X;
  return TPoint{ValueToXScreen(e), ValueToYScreen(0)};
}

TPoint TSpectrBand::GetLastScreenPoint() const {
  const double e = ParentExtitedState ? ParentExtitedState->Energy() : FPLast->X;
  // The top's height comes from OscillForce, so it sits at value 0 when no state is bound.
  return TPoint{ValueToXScreen(e), ValueToYScreen(OscillForce())};
}

TPoint TSpectrBand::GetMiddleScreenPoint() const {
  const TPoint f = GetFirstScreenPoint();
  const TPoint t = GetLastScreenPoint();
  // Example: foot y 300, top y 101 gives 401 / 2 = 200.
  int sum = f.Y + t.Y;
  // Integer division truncating towards zero, as the historic "div".
  return TPoint{f.X, sum / 2};
}

int TSpectrBand::GetScreenHeight() const { return GetLastScreenPoint().Y - GetFirstScreenPoint().Y; }

// Uses the stored points, not the state; after UpdatePosition both x are the state energy, so the
// width is 0.
int TSpectrBand::GetScreenWidth() const { return ValueToXScreen(FPLast->X) - ValueToXScreen(FPFirst->X); }

bool TSpectrBand::GetVisible() const { return FVisible && (!ParentSpectrum || ParentSpectrum->Visible); }

bool TSpectrBand::GetDeleted() const {
  return ParentSpectrum && ParentSpectrum->ParentWorkExS && ParentSpectrum->ParentWorkExS->Deleted;
}

double TSpectrBand::RoToScreenPoint(int x, int y) const {
  const TPoint f = GetFirstScreenPoint();
  const TPoint t = GetLastScreenPoint();
  // Between the top and foot screen rows the distance is horizontal only: a band at x 100 and a
  // point (104, 150) within those rows give 4.
  if (t.Y <= y && y <= f.Y) return std::fabs(static_cast<double>(x - t.X));
  return std::min(GetDistance(x, y, f.X, f.Y), GetDistance(x, y, t.X, t.Y));
}

double TSpectrBand::RoToFirstVertex(int scrX, int scrY) const {
  const TPoint f = GetFirstScreenPoint();
  return GetDistance(scrX, scrY, f.X, f.Y);
}

double TSpectrBand::RoToSecondVertex(int scrX, int scrY) const {
  const TPoint t = GetLastScreenPoint();
  return GetDistance(scrX, scrY, t.X, t.Y);
}

double TSpectrBand::MinRoToVertex(int scrX, int scrY) const {
  return std::min(RoToFirstVertex(scrX, scrY), RoToSecondVertex(scrX, scrY));
}

bool TSpectrBand::SelIfMouseOn(int screenX, int screenY) {
  Selected = IsMouseOn(screenX, screenY);
  return Selected;
}

TListOfTGraphMoCompPoints* TSpectrBand::GetListOfPoints() {
  // Refreshes the ends first so the middle is computed from the current state values.
  UpdatePosition(DocumentEnergyUnit());
  FPMiddle->X = (FPFirst->X + FPLast->X) / 2;
  FPMiddle->Y = (FPFirst->Y + FPLast->Y) / 2;
  return FListOfTGraphMoCompPoints.get();
}

// ---- TSpectrBands -------------------------------------------------------------------------------

TSpectrBand* TSpectrBands::GetNearestSpectrBandToPoint(int screenX, int screenY) const {
  // Strict comparison: of equal distances the earlier band wins, and any distance of 1e8 or more
  // finds nothing.
  double best = 1e8;
  TSpectrBand* found = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TSpectrBand* b = Get(i);
    if (!b->GetVisible()) continue;
    const double d = b->RoToScreenPoint(screenX, screenY);
    if (d < best) {
      best = d;
      found = b;
    }
  }
  return found;
}

bool TSpectrBands::SelSpectrBandFromPoint(int scrX, int scrY) {
  // Every pick is cleared first, so at most one end of one band stays picked.
  for (int i = 0; i < Count(); ++i) {
    Get(i)->SelFirstPoint = false;
    Get(i)->SelSecondPoint = false;
  }
  double best = 1e9;
  TSpectrBand* found = nullptr;
  // Unlike GetNearestSpectrBandToPoint, hidden bands are not skipped here.
  for (int i = 0; i < Count(); ++i) {
    const double d = Get(i)->MinRoToVertex(scrX, scrY);
    if (d < best) {
      best = d;
      found = Get(i);
    }
  }
  if (!found) return false;
  const double d1 = found->RoToFirstVertex(scrX, scrY);
  const double d2 = found->RoToSecondVertex(scrX, scrY);
  // On a tie (d1 == d2) the foot wins; neither end is picked when the nearer one lies
  // kMouseDistance or farther away.
  found->SelFirstPoint = d2 >= d1 && d1 < TGraphicMoComponent::kMouseDistance;
  found->SelSecondPoint = d2 < d1 && d2 < TGraphicMoComponent::kMouseDistance;
  return found->SelFirstPoint || found->SelSecondPoint;
}

}  // namespace zt
