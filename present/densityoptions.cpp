/*
 * Stores and restores the density-plot options: the background of a plot, how atoms are drawn, and
 * the whole set of density options with its nested parts. Each WriteParams writes the base fields
 * and then its own fields in a fixed order, and the matching ReadParams reads them back in that
 * same order. Fields added in later layouts are read only when the stored version passes a
 * threshold, so older blobs leave those fields at the values the object already holds.
 * TDensityOptions owns its parts through unique_ptr and writes them as children before its own
 * scalar fields. The black-and-white style runs the base Init and then replaces some colours.
 */
#include "present/densityoptions.h"

#include "present/colors.h"

namespace zt {

// ---- TDensityPanelOptions ---------------------------------------------------------------------

TDensityPanelOptions::TDensityPanelOptions() { SetOwnVersions(1.4, 1.4); }

// The order here must match ReadParams field for field; ShowVGrid and ShowHGrid are never written,
// so they always keep their initializer values.
void TDensityPanelOptions::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(KindOfPanelColor);
  sw.WriteCol(ClearColor);
  sw.WriteCol(GradientStartColor);
  sw.WriteCol(GradientEndColor);
  sw.Write(GradientType);
  sw.Write(IsGrayScale);
}

// Nothing here is version-gated, so every blob this reads must hold all six fields in the order
// WriteParams wrote them.
void TDensityPanelOptions::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(KindOfPanelColor);
  sw.ReadCol(ClearColor);
  sw.ReadCol(GradientStartColor);
  sw.ReadCol(GradientEndColor);
  sw.Read(GradientType);
  sw.Read(IsGrayScale);
}

// ---- TDensityAtomsOptions ---------------------------------------------------------------------

TDensityAtomsOptions::TDensityAtomsOptions() {
  SetOwnVersions(1.7, 1.5);
  // Each channel c becomes c + MulDiv(255 - c, 85, 100). For green, 128 + 127·85/100 ≈ 128 + 108 =
  // 236 (0xEC); for red and blue, 0 + 255·85/100 ≈ 217 (0xD9). This matches the 0x00D9ECD9
  // initializer.
  AtomsColor2 = LightenColor(AtomsColor1, 85);
}

// Every field is written at the current layout, including the later ones; ReadParams decides which
// of them an older blob holds.
void TDensityAtomsOptions::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.WriteCol(AtomsColor1);
  sw.WriteCol(AtomsColor2);
  sw.Write(MidRadius);
  sw.Write(MaxRadius);
  sw.Write(EqualWidth);
  sw.Write(Font);
  sw.Write(Style);
  sw.Write(HideSphere);
  sw.Write(HideAtomsIndividualColors);
  sw.Write(HideBonds);
  sw.Write(ShowSymbols);
  sw.Write(ShowNumbers);
  sw.Write(CleanAroundAtoms);
  sw.Write(CleanAroundAtomsRadius);
  sw.WriteCol(CleanAroundAtomsColor);
}

void TDensityAtomsOptions::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.ReadCol(AtomsColor1);
  sw.ReadCol(AtomsColor2);
  sw.Read(MidRadius);
  sw.Read(MaxRadius);
  sw.Read(EqualWidth);
  sw.Read(Font);
  sw.Read(Style);
  sw.Read(HideSphere);
  // Written since layout 1.5; compared strictly, without the usual tolerance.
  if (ReadVers > 1.495) {
    sw.Read(HideAtomsIndividualColors);
    sw.Read(HideBonds);
  }
  // A blob that fails this check has no symbol or number flags, so both keep their defaults
  // (true).
  if (IsVersionHigher(ReadVers, 1.6)) {
    sw.Read(ShowSymbols);
    sw.Read(ShowNumbers);
  }
  // A blob that fails this check leaves clean-around off, with a 0.5 radius and a white colour,
  // unless the object held other values before the read.
  if (IsVersionHigher(ReadVers, 1.7)) {
    sw.Read(CleanAroundAtoms);
    sw.Read(CleanAroundAtomsRadius);
    sw.ReadCol(CleanAroundAtomsColor);
  }
}

// ---- TDensityOptions --------------------------------------------------------------------------

TDensityOptions::TDensityOptions()
    : OneDLineTyp(NewObj<TLineTyp>()),
      LeftAxisOneD(NewObj<TAxisOptions>()),
      LeftAxisTwoD(NewObj<TAxisOptions>()),
      BottomAxisOneD(NewObj<TAxisOptions>()),
      BottomAxisTwoD(NewObj<TAxisOptions>()),
      DensityPanelOptionsOneD(NewObj<TDensityPanelOptions>()),
      DensityPanelOptionsTwoD(NewObj<TDensityPanelOptions>()),
      AtomsOptions(NewObj<TDensityAtomsOptions>()) {
  SetOwnVersions(1.7, 1.5);
}

// TOpt::Init runs first because the version fields set just below must override whatever the base
// sets.
void TDensityOptions::Init() {
  TOpt::Init();
  // The isolines font is stored since 1.7: a blob written with the base versions would lose it.
  FVersion = 1.7;
  FMinCompatableVersion = 1.5;

  // These values repeat the field initializers, so Init returns an object to the defaults of a
  // freshly built one. The child options are reached through their pointers, so they must already
  // exist, as the constructor ensures. 0x00FF0000 is blue in the 00BBGGRR order.
  OneDLineTyp->PenColor = 0x00FF0000;
  TwoDMarkDens = 4;
  TwoDShowMarks = true;
  LeftAxisOneD->Visible = true;
  LeftAxisOneD->TitleText = "Function value";
  LeftAxisTwoD->TitleText = "y, Angs";
  BottomAxisOneD->Visible = true;
  BottomAxisOneD->TitleText = "r, Angs";
  BottomAxisTwoD->TitleText = "x, Angs";
  // All four axes, for both the one-dimensional and the two-dimensional plots, get the same
  // 14-point Arial title font.
  for (TAxisOptions* axis : {LeftAxisOneD.get(), LeftAxisTwoD.get(), BottomAxisOneD.get(), BottomAxisTwoD.get()})
    axis->TitleFont = MakeFont("Arial", 14);
  StartValColor = 0x00FF0000;
  MidValColor = 0x0080FF80;
  EndValColor = 0x000000FF;
  TwoDLegendDigist = 4;
  TwoDLegendHide = false;
  NegativeDotted = true;
  Style = 0;
  TwoDTransparency = 0;
  LowerstColor = 0x00FFFFFF;
  LowerstColorEmpty = false;
  UpperColor = 0;
  UpperColorEmpty = false;
  IsolinesFont = MakeFont("Arial", 8);
}

// The children come first (two panels, four axes, the line type, then the atoms), followed by the
// scalars; ReadParams must keep exactly this order.
void TDensityOptions::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  WriteChild(sw, *DensityPanelOptionsOneD);
  WriteChild(sw, *DensityPanelOptionsTwoD);
  WriteChild(sw, *LeftAxisOneD);
  WriteChild(sw, *LeftAxisTwoD);
  WriteChild(sw, *BottomAxisOneD);
  WriteChild(sw, *BottomAxisTwoD);
  WriteChild(sw, *OneDLineTyp);
  WriteChild(sw, *AtomsOptions);
  sw.Write(TwoDMarkDens);
  sw.Write(TwoDShowMarks);
  sw.WriteCol(StartValColor);
  sw.WriteCol(MidValColor);
  sw.WriteCol(EndValColor);
  sw.Write(TwoDLegendDigist);
  sw.Write(TwoDLegendHide);
  sw.Write(NegativeDotted);
  sw.Write(Style);
  sw.Write(TwoDTransparency);
  sw.WriteCol(LowerstColor);
  sw.Write(LowerstColorEmpty);
  sw.WriteCol(UpperColor);
  sw.Write(UpperColorEmpty);
  sw.Write(IsolinesFont);
}

// The children and the scalars up to Style are read from any blob. TwoDTransparency, the lowest
// and upper colours, and the isolines font are each gated by their own version threshold. Fields
// that are skipped keep their current values.
void TDensityOptions::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  ReadChild(sw, *DensityPanelOptionsOneD);
  ReadChild(sw, *DensityPanelOptionsTwoD);
  ReadChild(sw, *LeftAxisOneD);
  ReadChild(sw, *LeftAxisTwoD);
  ReadChild(sw, *BottomAxisOneD);
  ReadChild(sw, *BottomAxisTwoD);
  ReadChild(sw, *OneDLineTyp);
  ReadChild(sw, *AtomsOptions);
  sw.Read(TwoDMarkDens);
  sw.Read(TwoDShowMarks);
  sw.ReadCol(StartValColor);
  sw.ReadCol(MidValColor);
  sw.ReadCol(EndValColor);
  sw.Read(TwoDLegendDigist);
  sw.Read(TwoDLegendHide);
  sw.Read(NegativeDotted);
  sw.Read(Style);
  if (IsVersionHigher(ReadVers, 1.5)) sw.Read(TwoDTransparency);
  if (IsVersionHigher(ReadVers, 1.6)) {
    sw.ReadCol(LowerstColor);
    sw.Read(LowerstColorEmpty);
    sw.ReadCol(UpperColor);
    sw.Read(UpperColorEmpty);
  }
  if (IsVersionHigher(ReadVers, 1.7)) sw.Read(IsolinesFont);
}

// ---- styles -----------------------------------------------------------------------------------

void TDensityOptionsForDeformationPublicationBW::Init() {
  // Start and end colours become black and the middle colour white. Atoms lose their individual
  // colours and use grey 0x00C0C0C0. The second atom colour is that grey lightened by 85 percent,
  // roughly 192 + 63·85/100 ≈ 246 per channel.
  TDensityOptions::Init();
  StartValColor = 0;
  MidValColor = 0x00FFFFFF;
  EndValColor = 0;
  AtomsOptions->HideAtomsIndividualColors = true;
  AtomsOptions->AtomsColor1 = 0x00C0C0C0;
  AtomsOptions->AtomsColor2 = LightenColor(0x00C0C0C0, 85);
}

}  // namespace zt
