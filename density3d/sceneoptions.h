// The 3D display options: how atoms, bonds, isosurfaces and axes are drawn, the background,
// the lights and the material of lit surfaces, and the per-element atom colours.  Each 3D view
// owns one set and documents store it; the scene keeps its own copy made with Assign.
//
// The stored forms are part of the document file format.  Note the orders that differ from the
// declaration order (atoms write Style before ColorStyle; bonds start with DefColor, BondSize).
#pragma once

#include <memory>
#include <string>

#include "chem/elements.h"
#include "core/records.h"
#include "core/saving.h"
#include "present/options.h"

namespace zt {

// One element's record as the 3D scene colours it (1.6 / 1.6).  Only Color is used for drawing.
class TAtomMaterial : public TOpt {
 public:
  ZT_SAVING_CLASS(TAtomMaterial)
  // Number -1, Name and Symbol "X", both radii 1.5, colour $00008000.
  TAtomMaterial();
  explicit TAtomMaterial(const TAtomData& data);

  TAtomData AtomData;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  // The stored Number is consumed and not applied: a material read from a stream keeps -1.
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// Owned list of materials (1.7 / 1.7); item I holds the element with number I + 1.
class TAtomMaterialList : public TTypedSavingList<TAtomMaterial> {
 public:
  TAtomMaterialList();
  ZT_SAVING_CLASS(TAtomMaterialList)
  std::unique_ptr<TSavingObj> CreateChild() const override;
};

// The per-element material table (1.6 / 1.6).
class TAtomMaterials : public TOpt {
 public:
  ZT_SAVING_CLASS(TAtomMaterials)
  TAtomMaterials();

  std::unique_ptr<TAtomMaterial> DefAtomMaterial;
  std::unique_ptr<TAtomMaterialList> AtomMaterialList;

  // Empties the list and refills it with one material per element of the table, numbers 1 to
  // the table's count; with no table the list stays empty.
  void Update(const TAtomsData* atomsData);
  int Count() const { return AtomMaterialList->Count(); }
  // The material of element Z for 1 <= Z <= Count(), DefAtomMaterial for any other Z.
  TAtomMaterial* GetAtomMaterial(int z) const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  // Frees the current list and reads a new one.
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// Atoms (1.6 / 1.6).
class TOptScene3DAtoms : public TOpt {
 public:
  ZT_SAVING_CLASS(TOptScene3DAtoms)
  void Init() override;

  std::unique_ptr<TAtomMaterials> AtomMaterials;
  TColor DefColor = 0x00008000;
  bool IndividualColor = true;
  TFont Font = DefaultFont();  // stored, not used for drawing
  bool IndividualWidth = true;  // stored, not used for drawing
  double DefWidth = 2.0;        // stored, not used for drawing
  bool ShowSymbols = true;
  bool ShowNumbers = true;
  double BorderSize = 3.0;
  TColor BorderColor = 0;
  int32_t ColorStyle = 0;  // 0 lit, 1 flat, 2 flat with outline rings
  int32_t Style = 0;       // 0 VDW x RefRadius, 1 sticks, 2 constant RefRadius
  double RefRadius = 0.2;
  TColor TextColor = 0;
  double TextSize = 10.0;
  int32_t Quality = 24;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// Bonds (1.6 / 1.6).
class TOptScene3DBonds : public TOpt {
 public:
  ZT_SAVING_CLASS(TOptScene3DBonds)
  void Init() override;

  double BondSize = 0.07;
  TColor DefColor = 0x00C0C0C0;
  bool UseAtomsColor = true;
  int32_t Quality = 24;
  bool ShowBonds = true;
  int32_t ColorStyle = 0;  // above 0: unlit flat colour
  int32_t Style = 0;       // 0 cylinders, 1 lines

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// Background (1.6 / 1.6).
class TOptScene3DWorkArea : public TOpt {
 public:
  ZT_SAVING_CLASS(TOptScene3DWorkArea)
  void Init() override;

  TColor BackGroundColor = 0x00F0CAA6;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// Isosurfaces (0.0 / 0.0: this part never had versions, and the stream carries the zeros).
class TOptScene3DSurface : public TOpt {
 public:
  ZT_SAVING_CLASS(TOptScene3DSurface)
  TOptScene3DSurface();
  void Init() override;

  TColor PlusColor = 0x000000FF;
  TColor MinusColor = 0x00FF0000;
  double Transparency = 0.5;  // alpha of both surfaces
  int32_t Style = 0;          // 0 solid, 1 mesh, 2 points
  double MapSizeExpansion = 3.5;  // Angstrom; not stored

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// Coordinate axes (1.6 / 1.6).
class TOptScene3DAxis : public TOpt {
 public:
  ZT_SAVING_CLASS(TOptScene3DAxis)
  void Init() override;

  double AxisLength = 5.0;
  bool Visible = false;
  bool ShowLabels = true;
  TColor ColorX = 0x000000FF;
  TColor ColorY = 0x00008000;
  TColor ColorZ = 0x00FF0000;
  double Radius = 0.05;
  int32_t Style = 0;  // 0 cylinders with cones, other values lines

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// The whole option set (1.8 / 1.7).  HideHydrogens is read only from streams of 1.8 on.
class TOptScene3D : public TOpt {
 public:
  ZT_SAVING_CLASS(TOptScene3D)
  void Init() override;

  std::unique_ptr<TOptScene3DAtoms> OptScene3DAtoms;
  std::unique_ptr<TOptScene3DBonds> OptScene3DBonds;
  std::unique_ptr<TOptScene3DWorkArea> OptScene3DWorkArea;
  std::unique_ptr<TOptScene3DSurface> OptScene3DSurface;
  std::unique_ptr<TOptScene3DAxis> OptScene3DAxis;
  bool ShowStructure = true;
  bool HideHydrogens = false;
  double LightDiffuse = 0.6;
  double LightSpecular = 0.7;
  double LightAmbient = 0.25;
  TSingle4 MaterialAmbient{0.1f, 0.1f, 0.1f, 0.5f};
  TSingle4 MaterialDiffuse{0.3f, 0.3f, 0.3f, 0.5f};
  TSingle4 MaterialSpecular{1.0f, 1.0f, 1.0f, 1.0f};
  TSingle4 MaterialEmission{0.1f, 0.1f, 0.1f, 1.0f};
  float MaterialShininess = 100.0f;

  int32_t GetQuality() const { return OptScene3DAtoms->Quality; }
  // Sets the atoms' and the bonds' Quality.
  void SetQuality(int32_t value);

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// The defaults with an empty material table.
std::unique_ptr<TOptScene3D> NewOptScene3D();
// The defaults with the material table filled from the element table (as the views make theirs).
std::unique_ptr<TOptScene3D> NewOptScene3D(const TAtomsData* atomsData);

// The radius an atom's sphere is drawn with under the options, for an element of the given van
// der Waals radius: style 0 vdW x RefRadius; 1 the bond radius, or 0 when bonds are lines;
// 2 RefRadius.
double AtomSphereRadius(const TOptScene3D& options, double vdwRadius);

// True when the element symbol names hydrogen ("H", any case, surrounding blanks ignored).
bool IsHydrogenSymbol(const std::string& symbol);

}  // namespace zt
