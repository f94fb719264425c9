/*
 * Provides the default bottom-axis titles per energy unit and the spectrum chart options. The
 * constructor builds the legend and three axes as child objects, sets versions 1.8 / 1.4 and fills
 * in the default axis titles. The payload stores the plain fields, then the axes, the legend and
 * the unit. Fields from later formats follow, each read only when IsVersionHigher accepts the
 * stored version.
 */
#include "present/spectrumoptions.h"

#include "present/energyaxistitle.h"

namespace zt {

namespace {
// Indexed by energy-unit code 0..3. The earlier list holds older default titles for the same
// units, which are still recognised as defaults.
constexpr const char* kEnergyAxisTitles[] = {"Wavelength, nm", "Energy, eV", "Wavenumber, cm-1", "Energy, a.u."};
constexpr const char* kEarlierEnergyAxisTitles[] = {"Wavelength, nm", "Wavelength, eV", "Wavelength, cm-1",
                                                    "Wavelength, a.u."};
}  // namespace

// Codes outside 0..3 fall back to index 0. For example, unit 1 gives "Energy, eV" and unit 7 gives
// "Wavelength, nm".
const char* EnergyAxisDefaultTitle(int unit) { return kEnergyAxisTitles[unit >= 0 && unit <= 3 ? unit : 0]; }

// An exact, case-sensitive match against any of the eight current or earlier titles.
bool IsEnergyAxisDefaultTitle(const std::string& title) {
  for (int u = 0; u < 4; ++u)
    if (title == kEnergyAxisTitles[u] || title == kEarlierEnergyAxisTitles[u]) return true;
  return false;
}

TSpectrLegend::TSpectrLegend() { SetOwnVersions(1.4, 1.4); }

void TSpectrLegend::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(Visible);
}

void TSpectrLegend::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(Visible);
}

TSpectrumDiagramOptions::TSpectrumDiagramOptions()
    : SpectrLegend(NewObj<TSpectrLegend>()),
      RightAxis(NewObj<TAxisOptions>()),
      LeftAxis(NewObj<TAxisOptions>()),
      BottomAxis(NewObj<TAxisOptions>()) {
  SetOwnVersions(1.8, 1.4);
  RightAxis->TitleText = "Experiment";
  LeftAxis->TitleText = "Oscillator strength";
  // The body runs after every member is initialised, so SpectrEnergyUnit is already 1 here and the
  // title is "Energy, eV".
  BottomAxis->TitleText = EnergyAxisDefaultTitle(SpectrEnergyUnit);
  BottomAxis->Inverted = false;
  BottomAxis->ShowAllLabels = false;
}

void TSpectrumDiagramOptions::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(MinWaveLeng);
  sw.Write(MaxWaveLeng);
  sw.Write(ShowVerticalGrid);
  sw.Write(ShowHorizontalGrid);
  sw.Write(ContinuePicks);
  sw.Write(Height);
  sw.Write(Width);
  sw.Write(MarginLeft);
  sw.Write(MarginTop);
  sw.Write(MarginRight);
  sw.Write(MarginBottom);
  sw.Write(KindOfPanelColor);
  sw.WriteCol(ClearColor);
  sw.WriteCol(GradientStartColor);
  sw.WriteCol(GradientEndColor);
  // The stored order of the axes differs from the order of the fields.
  WriteChild(sw, *LeftAxis);
  WriteChild(sw, *BottomAxis);
  WriteChild(sw, *RightAxis);
  // AdditionFreeSpace sits between the axes and the legend in the stored order.
  sw.Write(AdditionFreeSpace);
  WriteChild(sw, *SpectrLegend);
  sw.Write(SpectrEnergyUnit);
  sw.Write(AutoSize);
  sw.Write(EnergyAxisAutoIncrementNM);
  sw.Write(EnergyAxisAutoIncrementEV);
  sw.Write(EnergyAxisAutoIncrementCM);
  sw.Write(EnergyAxisAutoIncrementAU);
  sw.Write(EnergyAxisIncrementNM);
  sw.Write(EnergyAxisIncrementEV);
  sw.Write(EnergyAxisIncrementCM);
  sw.Write(EnergyAxisIncrementAU);
  sw.Write(ContributionView);
  sw.Write(ReplaceMONumByName);
}

void TSpectrumDiagramOptions::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(MinWaveLeng);
  sw.Read(MaxWaveLeng);
  sw.Read(ShowVerticalGrid);
  sw.Read(ShowHorizontalGrid);
  sw.Read(ContinuePicks);
  sw.Read(Height);
  sw.Read(Width);
  sw.Read(MarginLeft);
  sw.Read(MarginTop);
  sw.Read(MarginRight);
  sw.Read(MarginBottom);
  sw.Read(KindOfPanelColor);
  sw.ReadCol(ClearColor);
  sw.ReadCol(GradientStartColor);
  sw.ReadCol(GradientEndColor);
  // The axes must be read in the same left, bottom, right order they were written.
  ReadChild(sw, *LeftAxis);
  ReadChild(sw, *BottomAxis);
  ReadChild(sw, *RightAxis);
  sw.Read(AdditionFreeSpace);
  ReadChild(sw, *SpectrLegend);
  // The bottom axis title comes from its stored child and is not recomputed from the unit that was
  // read.
  sw.Read(SpectrEnergyUnit);
  // For older streams the gated fields keep their current values, such as AutoSize true and the
  // increments 50, 0.5, 2000 and 0.05 from construction.
  if (IsVersionHigher(ReadVers, 1.5)) sw.Read(AutoSize);
  if (IsVersionHigher(ReadVers, 1.6)) {
    sw.Read(EnergyAxisAutoIncrementNM);
    sw.Read(EnergyAxisAutoIncrementEV);
    sw.Read(EnergyAxisAutoIncrementCM);
    sw.Read(EnergyAxisAutoIncrementAU);
    sw.Read(EnergyAxisIncrementNM);
    sw.Read(EnergyAxisIncrementEV);
    sw.Read(EnergyAxisIncrementCM);
    sw.Read(EnergyAxisIncrementAU);
  }
  if (IsVersionHigher(ReadVers, 1.7)) sw.Read(ContributionView);
  // ReplaceMONumByName is the newest field, read only when IsVersionHigher accepts the stored
  // version against 1.8, the class's own version.
  if (IsVersionHigher(ReadVers, 1.8)) sw.Read(ReplaceMONumByName);
}

}  // namespace zt
