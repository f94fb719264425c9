// Options of the spectrum chart.
#pragma once

#include <memory>

#include "present/options.h"

namespace zt {

// The legend of the spectrum chart (1.4 / 1.4).
class TSpectrLegend : public TOpt {
 public:
  ZT_SAVING_CLASS(TSpectrLegend)
  TSpectrLegend();

  bool Visible = true;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// The chart of calculated and experimental spectra (1.8 / 1.4).
class TSpectrumDiagramOptions : public TOpt {
 public:
  ZT_SAVING_CLASS(TSpectrumDiagramOptions)
  TSpectrumDiagramOptions();

  int32_t SpectrEnergyUnit = 1;  // energy-unit code, eV
  std::unique_ptr<TSpectrLegend> SpectrLegend;
  double MinWaveLeng = 200;  // visible range in the display unit
  double MaxWaveLeng = 400;
  bool ShowVerticalGrid = true;
  bool ShowHorizontalGrid = false;
  bool ContinuePicks = true;
  int32_t Height = 220;  // pixels
  int32_t Width = 600;
  double MarginLeft = 4, MarginTop = 4, MarginRight = 4, MarginBottom = 4;  // percent
  int32_t KindOfPanelColor = 0;
  TColor ClearColor = 0x00FFFFFF;
  TColor GradientStartColor = 0x0000FFFF;
  TColor GradientEndColor = 0x000000FF;
  std::unique_ptr<TAxisOptions> RightAxis;   // "Experiment"
  std::unique_ptr<TAxisOptions> LeftAxis;    // "Oscillator strength"
  std::unique_ptr<TAxisOptions> BottomAxis;  // EnergyAxisDefaultTitle of the unit ("Energy, eV")
  bool AutoSize = true;
  bool EnergyAxisAutoIncrementNM = true;
  bool EnergyAxisAutoIncrementEV = true;
  bool EnergyAxisAutoIncrementCM = true;
  bool EnergyAxisAutoIncrementAU = true;
  double EnergyAxisIncrementNM = 50;
  double EnergyAxisIncrementEV = 0.5;
  double EnergyAxisIncrementCM = 2000;
  double EnergyAxisIncrementAU = 0.05;
  int32_t AdditionFreeSpace = 20;  // pixels
  int32_t ContributionView = 0;
  bool ReplaceMONumByName = true;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

}  // namespace zt
