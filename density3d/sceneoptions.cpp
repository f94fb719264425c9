/*
 * Gives the 3D option classes their defaults and their stored forms. The Init methods set the
 * defaults. Each WriteParams and ReadParams pair handles the base TOpt part first, then the fields
 * and child option objects in one fixed order that both must share. TOptScene3D owns the atoms,
 * bonds, work area, surface and axis parts and stores them as children before its lights and
 * material; the atoms part in turn owns the per-element material table. Factories and helpers for
 * an atom's sphere radius and for recognising hydrogen complete the file.
 */
#include "density3d/sceneoptions.h"

#include "core/textutil.h"

namespace zt {

// ---- TAtomMaterial ----------------------------------------------------------------------------

namespace {
// This is the fallback material for elements outside the table: number -1, symbol X, both radii
// 1.5 and the same green as the atoms' DefColor default.
TAtomData EmptyMaterialData() {
  TAtomData d;
  d.Number = -1;
  d.Name = "X";
  d.Symbol = "X";
  d.VDWRadius = 1.5;
  d.CovalentRadius = 1.5;
  d.Color = 0x00008000;
  return d;
}
}  // namespace

TAtomMaterial::TAtomMaterial() : AtomData(EmptyMaterialData()) {}

TAtomMaterial::TAtomMaterial(const TAtomData& data) : AtomData(data) {}

void TAtomMaterial::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  // Number is written as a 32-bit integer and read back into a local that is thrown away, so the
  // stream layout keeps the field while a read material's Number stays as it was.
  sw.Write(static_cast<int32_t>(AtomData.Number));
  sw.Write(AtomData.Name);
  sw.Write(AtomData.Symbol);
  sw.Write(AtomData.VDWRadius);
  sw.Write(AtomData.CovalentRadius);
  sw.WriteCol(AtomData.Color);
}

void TAtomMaterial::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  int32_t number = 0;
  sw.Read(number);  // consumed, not applied
  sw.Read(AtomData.Name);
  sw.Read(AtomData.Symbol);
  sw.Read(AtomData.VDWRadius);
  sw.Read(AtomData.CovalentRadius);
  sw.ReadCol(AtomData.Color);
}

// ---- TAtomMaterialList ------------------------------------------------------------------------

TAtomMaterialList::TAtomMaterialList() : TTypedSavingList<TAtomMaterial>(true) {
  FVersion = 1.7;
  FMinCompatableVersion = 1.7;
}

std::unique_ptr<TSavingObj> TAtomMaterialList::CreateChild() const { return NewObj<TAtomMaterial>(); }

// ---- TAtomMaterials ---------------------------------------------------------------------------

TAtomMaterials::TAtomMaterials()
    : DefAtomMaterial(NewObj<TAtomMaterial>()), AtomMaterialList(std::make_unique<TAtomMaterialList>()) {}

void TAtomMaterials::Update(const TAtomsData* atomsData) {
  // The list is freed first, so calling Update again replaces the materials instead of adding to
  // them.
  AtomMaterialList->ClearAndFreeItems();
  if (!atomsData) return;
  const int n = atomsData->Count();
  for (int z = 1; z <= n; ++z) {
    auto m = NewObj<TAtomMaterial>();
    // Element z lands at list index z - 1, which GetAtomMaterial relies on.
    m->AtomData = atomsData->GetAtomData(z);
    AtomMaterialList->Add(std::move(m));
  }
}

TAtomMaterial* TAtomMaterials::GetAtomMaterial(int z) const {
  // For example, with a table of 100 elements, z 1 gives item 0, while z 0 or 101 gives
  // DefAtomMaterial.
  if (z >= 1 && z <= AtomMaterialList->Count()) return AtomMaterialList->Get(z - 1);
  return DefAtomMaterial.get();
}

void TAtomMaterials::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  // Write and read must keep the same child order: the default material first, then the list.
  WriteChild(sw, *DefAtomMaterial);
  WriteChild(sw, *AtomMaterialList);
}

void TAtomMaterials::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  ReadChild(sw, *DefAtomMaterial);
  // A new list replaces the current one, freeing the old materials, before the stored items are
  // read into it.
  AtomMaterialList = std::make_unique<TAtomMaterialList>();
  ReadChild(sw, *AtomMaterialList);
}

// ---- TOptScene3DAtoms -------------------------------------------------------------------------

void TOptScene3DAtoms::Init() {
  TOpt::Init();
  // Init replaces the material table with a new one, so any element colours it held before are
  // dropped.
  AtomMaterials = NewObj<TAtomMaterials>();
  DefColor = 0x00008000;
  IndividualColor = true;
  Font = DefaultFont();
  IndividualWidth = true;
  DefWidth = 2.0;
  ShowSymbols = true;
  ShowNumbers = true;
  BorderSize = 3.0;
  BorderColor = 0;
  ColorStyle = 0;
  Style = 0;
  RefRadius = 0.2;
  TextColor = 0;
  TextSize = 10.0;
  Quality = 24;
}

void TOptScene3DAtoms::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  // Fields go out in this fixed order and ReadParams reads them back in the same order; the
  // material table comes last as a child object.
  sw.WriteCol(DefColor);
  sw.Write(IndividualColor);
  sw.Write(Font);
  sw.Write(IndividualWidth);
  sw.Write(DefWidth);
  sw.Write(ShowSymbols);
  sw.Write(ShowNumbers);
  sw.Write(Style);
  sw.Write(ColorStyle);
  sw.Write(BorderSize);
  sw.WriteCol(BorderColor);
  sw.Write(RefRadius);
  sw.WriteCol(TextColor);
  sw.Write(TextSize);
  sw.Write(Quality);
  WriteChild(sw, *AtomMaterials);
}

void TOptScene3DAtoms::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.ReadCol(DefColor);
  sw.Read(IndividualColor);
  sw.Read(Font);
  sw.Read(IndividualWidth);
  sw.Read(DefWidth);
  sw.Read(ShowSymbols);
  sw.Read(ShowNumbers);
  sw.Read(Style);
  sw.Read(ColorStyle);
  sw.Read(BorderSize);
  sw.ReadCol(BorderColor);
  sw.Read(RefRadius);
  sw.ReadCol(TextColor);
  sw.Read(TextSize);
  sw.Read(Quality);
  // Reads into the existing table, whose ReadParams frees and replaces its list.
  ReadChild(sw, *AtomMaterials);
}

// ---- TOptScene3DBonds -------------------------------------------------------------------------

void TOptScene3DBonds::Init() {
  TOpt::Init();
  BondSize = 0.07;
  DefColor = 0x00C0C0C0;
  UseAtomsColor = true;
  Quality = 24;
  ShowBonds = true;
  ColorStyle = 0;
  Style = 0;
}

void TOptScene3DBonds::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.WriteCol(DefColor);
  sw.Write(BondSize);
  sw.Write(UseAtomsColor);
  sw.Write(ShowBonds);
  sw.Write(Style);
  sw.Write(ColorStyle);
  // Quality is the last bonds field; SetQuality on the whole set keeps it equal to the atoms'
  // Quality.
  sw.Write(Quality);
}

void TOptScene3DBonds::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.ReadCol(DefColor);
  sw.Read(BondSize);
  sw.Read(UseAtomsColor);
  sw.Read(ShowBonds);
  sw.Read(Style);
  sw.Read(ColorStyle);
  sw.Read(Quality);
}

// ---- TOptScene3DWorkArea ----------------------------------------------------------------------

void TOptScene3DWorkArea::Init() {
  TOpt::Init();
  BackGroundColor = 0x00F0CAA6;
}

void TOptScene3DWorkArea::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.WriteCol(BackGroundColor);
}

void TOptScene3DWorkArea::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.ReadCol(BackGroundColor);
}

// ---- TOptScene3DSurface -----------------------------------------------------------------------

TOptScene3DSurface::TOptScene3DSurface() { SetOwnVersions(0.0, 0.0); }

// Sets no version: the part has always been stored as 0.0 / 0.0.
void TOptScene3DSurface::Init() {
  // TOpt::Init is not called here, so the versions stay as SetOwnVersions in the constructor left
  // them.
  PlusColor = 0x000000FF;
  MinusColor = 0x00FF0000;
  Transparency = 0.5;
  Style = 0;
  // MapSizeExpansion is set here, but WriteParams and ReadParams skip it, so it returns to 3.5 on
  // each Init and is never taken from a stream.
  MapSizeExpansion = 3.5;
}

void TOptScene3DSurface::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.WriteCol(PlusColor);
  sw.WriteCol(MinusColor);
  sw.Write(Transparency);
  sw.Write(Style);
}

void TOptScene3DSurface::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.ReadCol(PlusColor);
  sw.ReadCol(MinusColor);
  sw.Read(Transparency);
  sw.Read(Style);
}

// ---- TOptScene3DAxis --------------------------------------------------------------------------

void TOptScene3DAxis::Init() {
  TOpt::Init();
  AxisLength = 5.0;
  Visible = false;
  ShowLabels = true;
  ColorX = 0x000000FF;
  ColorY = 0x00008000;
  ColorZ = 0x00FF0000;
  Radius = 0.05;
  Style = 0;
}

void TOptScene3DAxis::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(AxisLength);
  sw.Write(Visible);
  sw.Write(ShowLabels);
  sw.WriteCol(ColorX);
  sw.WriteCol(ColorY);
  sw.WriteCol(ColorZ);
  sw.Write(Radius);
  sw.Write(Style);
}

void TOptScene3DAxis::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(AxisLength);
  sw.Read(Visible);
  sw.Read(ShowLabels);
  sw.ReadCol(ColorX);
  sw.ReadCol(ColorY);
  sw.ReadCol(ColorZ);
  sw.Read(Radius);
  sw.Read(Style);
}

// ---- TOptScene3D ------------------------------------------------------------------------------

void TOptScene3D::Init() {
  TOpt::Init();
  // The set is version 1.8 and still readable from 1.7 streams. Each Init makes new child parts,
  // replacing any earlier ones with their defaults.
  FVersion = 1.8;
  FMinCompatableVersion = 1.7;
  OptScene3DAtoms = NewObj<TOptScene3DAtoms>();
  OptScene3DBonds = NewObj<TOptScene3DBonds>();
  OptScene3DWorkArea = NewObj<TOptScene3DWorkArea>();
  OptScene3DSurface = NewObj<TOptScene3DSurface>();
  OptScene3DAxis = NewObj<TOptScene3DAxis>();
  ShowStructure = true;
  HideHydrogens = false;
  LightDiffuse = 0.6;
  LightSpecular = 0.7;
  LightAmbient = 0.25;
  MaterialAmbient = {0.1f, 0.1f, 0.1f, 0.5f};
  MaterialDiffuse = {0.3f, 0.3f, 0.3f, 0.5f};
  MaterialSpecular = {1.0f, 1.0f, 1.0f, 1.0f};
  MaterialEmission = {0.1f, 0.1f, 0.1f, 1.0f};
  MaterialShininess = 100.0f;
}

void TOptScene3D::SetQuality(int32_t value) {
  OptScene3DAtoms->Quality = value;
  OptScene3DBonds->Quality = value;
}

void TOptScene3D::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  WriteChild(sw, *OptScene3DAtoms);
  WriteChild(sw, *OptScene3DBonds);
  WriteChild(sw, *OptScene3DWorkArea);
  WriteChild(sw, *OptScene3DSurface);
  WriteChild(sw, *OptScene3DAxis);
  // The child parts come before the lights and the material in the stream; MaterialShininess is
  // written as a single-precision value.
  sw.Write(LightDiffuse);
  sw.Write(LightSpecular);
  sw.Write(LightAmbient);
  sw.Write(MaterialAmbient);
  sw.Write(MaterialDiffuse);
  sw.Write(MaterialSpecular);
  sw.Write(MaterialEmission);
  sw.WriteSingle(MaterialShininess);
  sw.Write(ShowStructure);
  sw.Write(HideHydrogens);
}

void TOptScene3D::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  ReadChild(sw, *OptScene3DAtoms);
  ReadChild(sw, *OptScene3DBonds);
  ReadChild(sw, *OptScene3DWorkArea);
  ReadChild(sw, *OptScene3DSurface);
  ReadChild(sw, *OptScene3DAxis);
  sw.Read(LightDiffuse);
  sw.Read(LightSpecular);
  sw.Read(LightAmbient);
  sw.Read(MaterialAmbient);
  sw.Read(MaterialDiffuse);
  sw.Read(MaterialSpecular);
  sw.Read(MaterialEmission);
  sw.ReadSingle(MaterialShininess);
  sw.Read(ShowStructure);
  // Streams that fail the 1.8 check do not have this field, so HideHydrogens keeps the value it
  // had before the read (false after Init).
  if (IsVersionHigher(ReadVers, 1.8)) sw.Read(HideHydrogens);
}

std::unique_ptr<TOptScene3D> NewOptScene3D() { return NewObj<TOptScene3D>(); }

// The element table is copied into the atom materials. A null table leaves the list empty, so
// every element then gets the default material.
std::unique_ptr<TOptScene3D> NewOptScene3D(const TAtomsData* atomsData) {
  auto o = NewObj<TOptScene3D>();
  o->OptScene3DAtoms->AtomMaterials->Update(atomsData);
  return o;
}

double AtomSphereRadius(const TOptScene3D& options, double vdwRadius) {
  const TOptScene3DAtoms& a = *options.OptScene3DAtoms;
  const TOptScene3DBonds& b = *options.OptScene3DBonds;
  // For example, a vdW radius of 1.7 with RefRadius 0.2 gives 0.34 in style 0. Style 1 gives
  // BondSize 0.07 for cylinder bonds and 0 for line bonds. Any unknown style is treated as style
  // 0.
  switch (a.Style) {
    case 0:
      return vdwRadius * a.RefRadius;
    case 1:
      return b.Style != 0 ? 0.0 : b.BondSize;
    case 2:
      return a.RefRadius;
    default:
      return vdwRadius * a.RefRadius;
  }
}

bool IsHydrogenSymbol(const std::string& symbol) { return IsSameTrimmedText(symbol, "H"); }

}  // namespace zt
