// Options of the density plots (one-dimensional profiles and two-dimensional contour maps), and
// the ready-made styles that the density window applies with one command.
#pragma once

#include <memory>
#include <string>

#include "present/linetype.h"
#include "present/options.h"

namespace zt {

// The background of one density plot (1.4 / 1.4).
class TDensityPanelOptions : public TOpt {
 public:
  ZT_SAVING_CLASS(TDensityPanelOptions)
  TDensityPanelOptions();

  int32_t KindOfPanelColor = 0;  // 1 gradient
  TColor ClearColor = 0x00FFFFFF;
  int32_t GradientType = 0;
  TColor GradientStartColor = 0x0000FFFF;
  TColor GradientEndColor = 0x000000FF;
  bool ShowVGrid = true;  // not stored
  bool ShowHGrid = true;  // not stored
  bool IsGrayScale = true;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// How atoms are drawn on density plots (1.7 / 1.5).
class TDensityAtomsOptions : public TOpt {
 public:
  ZT_SAVING_CLASS(TDensityAtomsOptions)
  TDensityAtomsOptions();

  TColor AtomsColor1 = 0x00008000;
  TColor AtomsColor2 = 0x00D9ECD9;  // LightenColor(AtomsColor1, 85)
  int32_t MidRadius = 21;           // pixels
  int32_t MaxRadius = 36;
  TFont Font = MakeFont(DefaultFont().Name, 6);
  bool EqualWidth = false;
  int32_t Style = 0;
  bool HideSphere = false;
  bool ShowSymbols = true;
  bool ShowNumbers = true;
  bool HideAtomsIndividualColors = false;
  bool HideBonds = false;
  bool CleanAroundAtoms = false;
  double CleanAroundAtomsRadius = 0.5;  // bohr
  TColor CleanAroundAtomsColor = 0x00FFFFFF;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// The density plots (1.7 / 1.5).
class TDensityOptions : public TOpt {
 public:
  ZT_SAVING_CLASS(TDensityOptions)
  TDensityOptions();
  // The defaults of the plots; leaves the versions 1.7 / 1.5 (a style that calls it keeps them).
  void Init() override;

  std::unique_ptr<TLineTyp> OneDLineTyp;  // PenColor colours the profile
  int32_t TwoDMarkDens = 4;
  bool TwoDShowMarks = true;
  std::unique_ptr<TAxisOptions> LeftAxisOneD;
  std::unique_ptr<TAxisOptions> LeftAxisTwoD;
  std::unique_ptr<TAxisOptions> BottomAxisOneD;
  std::unique_ptr<TAxisOptions> BottomAxisTwoD;
  std::unique_ptr<TDensityPanelOptions> DensityPanelOptionsOneD;
  std::unique_ptr<TDensityPanelOptions> DensityPanelOptionsTwoD;
  TColor StartValColor = 0x00FF0000;
  TColor MidValColor = 0x0080FF80;
  TColor EndValColor = 0x000000FF;
  std::unique_ptr<TDensityAtomsOptions> AtomsOptions;
  int32_t TwoDLegendDigist = 4;
  bool TwoDLegendHide = false;
  bool NegativeDotted = true;
  int32_t Style = 0;
  int32_t TwoDTransparency = 0;  // percent
  TColor LowerstColor = 0x00FFFFFF;
  bool LowerstColorEmpty = false;
  TColor UpperColor = 0;
  bool UpperColorEmpty = false;
  TFont IsolinesFont = MakeFont("Arial", 8);

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// The default style.
class TDensityOptionsDefult : public TDensityOptions {
 public:
  ZT_SAVING_CLASS(TDensityOptionsDefult)
  std::string StyleTitle = "Default";  // not stored
};

// Black-and-white style for publishing deformation densities.
class TDensityOptionsForDeformationPublicationBW : public TDensityOptions {
 public:
  ZT_SAVING_CLASS(TDensityOptionsForDeformationPublicationBW)
  void Init() override;
  std::string StyleTitle = "Deformation density for BW publication";  // not stored
};

}  // namespace zt
