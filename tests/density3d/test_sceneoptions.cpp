/*
 * Checks the 3D scene options: the default stream against a hex fixture, default values and
 * versions, copying with Assign, reading a stream of version 1.7, and the atom material table's
 * copying and lookup. ToHex and ReadHexFixture turn a memory stream and a fixture file into
 * uppercase hex strings, so that two streams can be compared byte for byte. Each test builds its
 * objects with NewOptScene3D, changes fields, then reads them back or compares streams.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "chem/elements.h"
#include "density3d/sceneoptions.h"

namespace zt {
namespace {

// Writes each byte as two uppercase hex digits, high nibble first, so a byte 0xA6 becomes "A6" and
// an empty stream gives "".
std::string ToHex(const TMemoryStream& s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  for (int64_t i = 0; i < s.Size(); ++i) {
    out += d[p[i] >> 4];
    out += d[p[i] & 15];
  }
  return out;
}

// Joins all lines with their line breaks dropped, so the fixture may wrap its hex over many lines;
// a missing file gives an empty string, which callers catch with ASSERT_FALSE.
std::string ReadHexFixture(const std::string& name) {
  std::ifstream in(std::string(ZT_TEST_DATA_DIR) + "/density3d/" + name);
  std::string line, all;
  while (std::getline(in, line)) all += line;
  return all;
}

// The fixture is written from the format, not from this code, so any change in the order, size or
// default of a stored field shows up as a hex mismatch.
TEST(OptScene3D, DefaultStreamEqualsTheFixtureWrittenFromTheFormat) {
  auto o = NewOptScene3D();
  auto s = o->GetInStream();
  const std::string fixture = ReadHexFixture("default_optscene3d.hex");
  ASSERT_FALSE(fixture.empty());
  EXPECT_EQ(ToHex(*s), fixture);
}

TEST(OptScene3D, DefaultsAndVersions) {
  auto o = NewOptScene3D();
  EXPECT_DOUBLE_EQ(o->Version(), 1.8);
  EXPECT_DOUBLE_EQ(o->MinCompatableVersion(), 1.7);
  EXPECT_DOUBLE_EQ(o->OptScene3DSurface->Version(), 0.0);
  EXPECT_DOUBLE_EQ(o->OptScene3DSurface->MinCompatableVersion(), 0.0);
  EXPECT_DOUBLE_EQ(o->OptScene3DAtoms->Version(), 1.6);
  EXPECT_EQ(o->OptScene3DAtoms->Font.Name, "DejaVu Sans");
  EXPECT_EQ(o->OptScene3DAtoms->Font.Size(), 9);
  EXPECT_EQ(o->OptScene3DWorkArea->BackGroundColor, 0x00F0CAA6);
  EXPECT_EQ(o->OptScene3DAtoms->AtomMaterials->Count(), 0);
  // SetQuality writes through to the bond options, so GetQuality and OptScene3DBonds->Quality must
  // agree afterwards.
  o->SetQuality(12);
  EXPECT_EQ(o->GetQuality(), 12);
  EXPECT_EQ(o->OptScene3DBonds->Quality, 12);
}

TEST(OptScene3D, RoundTripKeepsEveryStoredFieldButNotTheMapExpansion) {
  auto a = NewOptScene3D(&GetAtomsData());
  a->OptScene3DAtoms->Style = 2;
  a->OptScene3DAtoms->ColorStyle = 1;
  a->OptScene3DBonds->DefColor = 0x00123456;
  a->OptScene3DBonds->BondSize = 0.11;
  a->OptScene3DBonds->Style = 1;
  a->OptScene3DBonds->ColorStyle = 2;
  a->OptScene3DSurface->Transparency = 0.25;
  a->OptScene3DSurface->Style = 1;
  a->OptScene3DSurface->MapSizeExpansion = 7.0;
  a->OptScene3DAxis->Visible = true;
  a->HideHydrogens = true;
  a->MaterialShininess = 42.5f;
  a->MaterialDiffuse = {0.2f, 0.2f, 0.2f, 0.9f};
  auto b = NewOptScene3D();
  b->Assign(*a);
  EXPECT_EQ(b->OptScene3DAtoms->Style, 2);
  EXPECT_EQ(b->OptScene3DAtoms->ColorStyle, 1);
  EXPECT_EQ(b->OptScene3DBonds->DefColor, 0x00123456);
  EXPECT_DOUBLE_EQ(b->OptScene3DBonds->BondSize, 0.11);
  EXPECT_EQ(b->OptScene3DBonds->Style, 1);
  EXPECT_EQ(b->OptScene3DBonds->ColorStyle, 2);
  EXPECT_DOUBLE_EQ(b->OptScene3DSurface->Transparency, 0.25);
  EXPECT_EQ(b->OptScene3DSurface->Style, 1);
  EXPECT_DOUBLE_EQ(b->OptScene3DSurface->MapSizeExpansion, 3.5);
  EXPECT_TRUE(b->OptScene3DAxis->Visible);
  EXPECT_TRUE(b->HideHydrogens);
  EXPECT_FLOAT_EQ(b->MaterialShininess, 42.5f);
  EXPECT_EQ(b->MaterialDiffuse, a->MaterialDiffuse);
  // b was created without atom data, so its 112 materials can only have come from a through
  // Assign.
  EXPECT_EQ(b->OptScene3DAtoms->AtomMaterials->Count(), 112);
  // a second round trip is byte-identical (the material numbers are -1 from the first one on)
  auto c = NewOptScene3D();
  c->Assign(*b);
  EXPECT_TRUE(ToHex(*b->GetInStream()) == ToHex(*c->GetInStream()));
}

// Builds a 1.7 stream by hand and checks that reading it leaves HideHydrogens as it was, while the
// 1.8 stream sets it.
TEST(OptScene3D, AStreamOfVersion17LeavesHideHydrogens) {
  auto writer = NewOptScene3D();
  writer->HideHydrogens = false;
  auto s = writer->GetInStream();
  // the 1.7 form: version 1.7 in the header and no HideHydrogens byte at the end
  TMemoryStream old;
  // Drops the last byte, the HideHydrogens flag that the 1.8 form appends.
  old.Write(s->Memory(), s->Size() - 1);
  const double v17 = 1.7;
  old.SetPosition(0);
  // Overwrites the first 8 bytes with the double 1.7, which relies on the version being the first
  // field of the stream; SetPosition(0) comes first so the write replaces the header instead of
  // appending.
  old.Write(&v17, 8);
  auto reader = NewOptScene3D();
  // Set to true first, so a field left untouched can be told apart from one read as false.
  reader->HideHydrogens = true;
  reader->GetFromStream(old);
  EXPECT_NEAR(reader->ReadVers, 1.7, 1e-12);
  EXPECT_TRUE(reader->HideHydrogens);
  EXPECT_TRUE(reader->ShowStructure);  // the field before it was read
  // the 1.8 form sets it
  reader->GetFromStream(*s);
  EXPECT_FALSE(reader->HideHydrogens);
}

// A copy made through Assign has Number -1 on every material but keeps the stored colour, symbol
// and radii.
TEST(AtomMaterials, ReadMaterialsHaveNumberMinusOneAndTheStoredColours) {
  TAtomMaterials m;
  m.Update(&GetAtomsData());
  ASSERT_EQ(m.Count(), 112);
  m.AtomMaterialList->Get(7)->AtomData.Color = 0x00ABCDEF;  // oxygen
  auto copy = NewObj<TAtomMaterials>();
  copy->Assign(m);
  ASSERT_EQ(copy->Count(), 112);
  for (int z = 1; z <= 112; ++z) {
    const TAtomMaterial* r = copy->GetAtomMaterial(z);
    const TAtomMaterial* o = m.GetAtomMaterial(z);
    ASSERT_EQ(r->AtomData.Number, -1) << z;
    EXPECT_EQ(r->AtomData.Color, o->AtomData.Color);
    EXPECT_EQ(r->AtomData.Symbol, o->AtomData.Symbol);
    EXPECT_DOUBLE_EQ(r->AtomData.VDWRadius, o->AtomData.VDWRadius);
    EXPECT_DOUBLE_EQ(r->AtomData.CovalentRadius, o->AtomData.CovalentRadius);
  }
  EXPECT_EQ(copy->GetAtomMaterial(8)->AtomData.Color, 0x00ABCDEF);
}

// GetAtomMaterial covers atomic numbers 1 to 112; 0, negatives and 113 return the shared
// DefAtomMaterial, and after Update(nullptr) every number does.
TEST(AtomMaterials, LookupOutsideTheTableGivesTheDefault) {
  TAtomMaterials m;
  m.Update(&GetAtomsData());
  EXPECT_EQ(m.GetAtomMaterial(112)->AtomData.Number, 112);
  EXPECT_EQ(m.GetAtomMaterial(1)->AtomData.Symbol, "H");
  for (int z : {0, -3, 113}) {
    const TAtomMaterial* d = m.GetAtomMaterial(z);
    EXPECT_EQ(d, m.DefAtomMaterial.get());
    EXPECT_EQ(d->AtomData.Number, -1);
    EXPECT_EQ(d->AtomData.Symbol, "X");
    EXPECT_EQ(d->AtomData.Name, "X");
    EXPECT_DOUBLE_EQ(d->AtomData.VDWRadius, 1.5);
    EXPECT_EQ(d->AtomData.Color, 0x00008000);
  }
  m.Update(nullptr);
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.GetAtomMaterial(1), m.DefAtomMaterial.get());
}

// IsHydrogenSymbol trims blanks and ignores case, but "He" and the empty string are not hydrogen.
TEST(OptScene3D, HydrogenSymbolIgnoresCaseAndBlanks) {
  EXPECT_TRUE(IsHydrogenSymbol("H"));
  EXPECT_TRUE(IsHydrogenSymbol(" h "));
  EXPECT_FALSE(IsHydrogenSymbol("He"));
  EXPECT_FALSE(IsHydrogenSymbol(""));
}

}  // namespace
}  // namespace zt
