// Spectrum bands: the chart item that stands for one excited state on the spectrum chart, a
// vertical line at the state's shifted energy from intensity 0 up to its oscillator strength.
// Bands are made from the states of a calculated spectrum and never stored.
//
// The band's points stay unshifted and in eV; the shift of the spectrum and the display unit of
// the document are applied only on the way to the screen (ValueToXScreen).
#pragma once

#include <memory>

#include "present/chartitems.h"
#include "present/geometry.h"

namespace zt {

class TCalculatedSpectr;
class TExcitedState;

class TSpectrBand : public TGraphicMoComponent {
 public:
  ZT_SAVING_CLASS(TSpectrBand)
  TSpectrBand() : TSpectrBand(nullptr, nullptr, nullptr, nullptr) {}
  // Binds the band to its state, list, chart and spectrum; visible; the foot at (state energy, 0)
  // and the top at (state energy, oscillator strength).  The caller adds it to the list.
  TSpectrBand(TExcitedState* excitedState, TGraphicMoComponents* parentLst, IChartAxes* spectrChart,
              TCalculatedSpectr* parentSpectrum);
  ~TSpectrBand() override;

  TExcitedState* ParentExtitedState = nullptr;  // not owned
  TCalculatedSpectr* ParentSpectrum = nullptr;   // not owned
  int FSize = 1;
  bool SelFirstPoint = false;   // the foot was picked
  bool SelSecondPoint = false;  // the top was picked

  // The state's energy plus the spectrum's shift, eV.
  double Energy() const;
  double OscillForce() const;
  static constexpr int DefEnergyUnit() { return 1; }

  // Foot := (state energy, 0), top := (state energy, oscillator strength); the unit is not used:
  // the points stay in eV.
  void UpdatePosition(int energyUnit);
  void SetAbsoluteFirstPoint(double x, double y);
  void SetAbsoluteLastPoint(double x, double y);
  void SetParentExtitedState(TExcitedState* state) { ParentExtitedState = state; }
  void SetParentSpectrum(TCalculatedSpectr* spectrum) { ParentSpectrum = spectrum; }

  const TGraphMoCompPoint& FirstPoint() const { return *FPFirst; }
  const TGraphMoCompPoint& MiddlePoint() const { return *FPMiddle; }
  const TGraphMoCompPoint& LastPoint() const { return *FPLast; }

  TPoint GetFirstScreenPoint() const;
  TPoint GetLastScreenPoint() const;
  TPoint GetMiddleScreenPoint() const;
  int GetScreenHeight() const;
  int GetScreenWidth() const;

  // Own visibility and the spectrum's.
  bool GetVisible() const override;
  // The deletion flag of the spectrum's container (a band of a deleted calculation is deleted).
  bool GetDeleted() const override;
  // |X - top x| when the point lies level with the band, else the distance to the nearer end.
  double RoToScreenPoint(int x, int y) const override;
  double RoToFirstVertex(int scrX, int scrY) const;
  double RoToSecondVertex(int scrX, int scrY) const;
  double MinRoToVertex(int scrX, int scrY) const;
  // X + the spectrum's shift, converted from eV to the document's spectrum unit, on the bottom
  // axis.  Without document options the unit is eV.
  int ValueToXScreen(double x) const override;
  bool SelIfMouseOn(int screenX, int screenY);
  // The three points, with the middle between foot and top.
  TListOfTGraphMoCompPoints* GetListOfPoints() override;

  // The spectrum energy unit of the document the band's calculation belongs to (eV without one).
  int DocumentEnergyUnit() const;

 private:
  TGraphMoCompPoint* FPFirst = nullptr;  // owned by the point list
  TGraphMoCompPoint* FPMiddle = nullptr;
  TGraphMoCompPoint* FPLast = nullptr;
};

// Owning list of bands; never read from a stream.
class TSpectrBands : public TGraphicMoComponents {
 public:
  ZT_SAVING_CLASS(TSpectrBands)
  TSpectrBands() = default;
  std::unique_ptr<TSavingObj> CreateChild() const override { return nullptr; }
  TSpectrBand* Get(int i) const { return static_cast<TSpectrBand*>(TGraphicMoComponents::Get(i)); }

  // The visible band nearest to the point (strictly nearer than the bound 1e8 and than every
  // band before it); nullptr when there is none.
  TSpectrBand* GetNearestSpectrBandToPoint(int screenX, int screenY) const;
  // Picks an end of the band, visible or not, whose nearer end is nearest (bound 1e9, the first
  // of equal distances wins): the foot or the top when within 6 pixels.  Clears every other pick.
  bool SelSpectrBandFromPoint(int scrX, int scrY);
};

}  // namespace zt
