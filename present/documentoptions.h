// All presentation options of one document, stored inside the document file as one nested object.
#pragma once

#include <memory>

#include "present/densityoptions.h"
#include "present/options.h"
#include "present/spectrumoptions.h"

namespace zt {

// Versions 1.4 / 1.4.  Create with NewObj<TDocumentOptions>(); every part is built and the
// diagram defaults are set.
class TDocumentOptions : public TOpt {
 public:
  ZT_SAVING_CLASS(TDocumentOptions)
  TDocumentOptions();

  int32_t MOsEnergyUnit = 1;  // energy-unit code of the MO diagram, eV
  std::unique_ptr<TGeneralOptions> GeneralOptions;
  std::unique_ptr<TTitleFootOptions> TitleFootOptions;
  std::unique_ptr<TMoOptions> MoOptions;
  std::unique_ptr<TPanelOptions> PanelOptions;
  std::unique_ptr<TAxisOptions> AxisOptions;
  bool Preview = true;
  std::unique_ptr<TDocumentProperties> DocumentProperties;
  std::unique_ptr<TSpectrumDiagramOptions> SpectrumDiagramOption;
  std::unique_ptr<TDensityOptions> DensityOptions;

  // The diagram defaults (run by the constructor).
  void SetDefault();
  // A new options object with the defaults, into which this object's blob is read.
  std::unique_ptr<TDocumentOptions> GetCopy() const;
  // Undo mementos: the bare payload (no header) written at fs's position, and read back from
  // fs's first byte.
  void SaveToURStream(TMemoryStream& fs) const;
  void LoadFromURStream(TMemoryStream& fs);

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

}  // namespace zt
