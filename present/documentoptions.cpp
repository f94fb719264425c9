/*
 * Builds, sets defaults for, copies and streams the document's presentation options: one object
 * that owns a tree of child option objects. The constructor creates every child and then applies
 * the diagram defaults. WriteParams and ReadParams stream MOsEnergyUnit, the children and Preview
 * in one fixed order. GetCopy and the undo streams reuse that same serialization.
 */
#include "present/documentoptions.h"

namespace zt {

TDocumentOptions::TDocumentOptions()
    : GeneralOptions(NewObj<TGeneralOptions>()),
      TitleFootOptions(NewObj<TTitleFootOptions>()),
      MoOptions(NewObj<TMoOptions>()),
      PanelOptions(NewObj<TPanelOptions>()),
      AxisOptions(NewObj<TAxisOptions>()),
      DocumentProperties(NewObj<TDocumentProperties>()),
      SpectrumDiagramOption(NewObj<TSpectrumDiagramOptions>()),
      DensityOptions(NewObj<TDensityOptions>()) {
  SetOwnVersions(1.4, 1.4);
  // SetDefault dereferences the children, so it can run only after the initializer list has built
  // them all.
  SetDefault();
}

void TDocumentOptions::SetDefault() {
  Preview = true;
  // Only GeneralOptions is reset through Init. The other children keep their own constructor
  // defaults except for the fields assigned below.
  GeneralOptions->Init();

  MoOptions->OccOrbsColor = 0x007AE988;
  MoOptions->VirtOrbsColor = 0x00FF00FF;
  MoOptions->MOAppearence = 1;
  MoOptions->UseAccuracy = false;
  MoOptions->Accuracy = 0.05;

  PanelOptions->KindOfPanelColor = 0;
  PanelOptions->ClearColor = 0x00FFFFFF;
  PanelOptions->GradientStartColor = 0x0000FFFF;
  PanelOptions->GradientEndColor = 0x000000FF;
  PanelOptions->UseBorder = false;
  PanelOptions->SumDistanceBetweenMoUnits = 0.5;

  AxisOptions->TitleText = "Energy (eV)";
  AxisOptions->TitleAngle = 90;
  AxisOptions->TitleFont.Name = "Times New Roman";
  AxisOptions->TitleFont.SetSize(13);
  AxisOptions->TitleFont.Color = 0;
  AxisOptions->LabelsFont.Name = "Times New Roman";
  AxisOptions->LabelsFont.SetSize(11);
  AxisOptions->LabelsFont.Color = 0;
}

std::unique_ptr<TDocumentOptions> TDocumentOptions::GetCopy() const {
  auto copy = NewObj<TDocumentOptions>();
  // The copy starts from the defaults and then takes everything this object's blob stores. Fields
  // that are never stored, such as the density panels' grid flags or the style titles, come from
  // the defaults rather than from this object.
  copy->GetFromStreamAndFreeStream(GetInStream());
  return copy;
}

void TDocumentOptions::SaveToURStream(TMemoryStream& fs) const { WritePayload(fs); }

void TDocumentOptions::LoadFromURStream(TMemoryStream& fs) { ReadPayload(fs); }

// No field is version-gated, so this order must match ReadParams exactly; any change to it alters
// the stored layout.
void TDocumentOptions::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(MOsEnergyUnit);
  WriteChild(sw, *GeneralOptions);
  WriteChild(sw, *TitleFootOptions);
  WriteChild(sw, *MoOptions);
  WriteChild(sw, *PanelOptions);
  WriteChild(sw, *AxisOptions);
  sw.Write(Preview);
  WriteChild(sw, *DocumentProperties);
  WriteChild(sw, *SpectrumDiagramOption);
  WriteChild(sw, *DensityOptions);
}

void TDocumentOptions::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(MOsEnergyUnit);
  ReadChild(sw, *GeneralOptions);
  ReadChild(sw, *TitleFootOptions);
  ReadChild(sw, *MoOptions);
  ReadChild(sw, *PanelOptions);
  ReadChild(sw, *AxisOptions);
  sw.Read(Preview);
  ReadChild(sw, *DocumentProperties);
  ReadChild(sw, *SpectrumDiagramOption);
  ReadChild(sw, *DensityOptions);
}

}  // namespace zt
