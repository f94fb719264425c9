// Atoms and their AO lists: construction, look-ups and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "chem/aocodes.h"
#include "chem/atoms.h"
#include "core/iostream.h"
#include "core/streams.h"

using namespace zt;

namespace {

std::unique_ptr<TAtom> MakeAtom(double x, double y, double z, const char* name, int charge,
                                std::initializer_list<int> codes) {
  // Builds a test atom with the given charge and coordinates, Name1 set to the same text as the
  // name, and one AO per code with n 0. SetSelfAsParentToAOs runs after every AO is added, so each
  // AO's ParentAtom points at the returned atom, as PositionsOfAOsAcrossAtoms checks.
  auto a = std::make_unique<TAtom>(x, y, z, name);
  a->Charge = charge;
  a->Name1 = name;
  for (int c : codes) a->AOs.Add(0, c);
  a->SetSelfAsParentToAOs();
  return a;
}

// Little-endian reader over a byte vector, for checking stored forms byte by byte.
struct TBytes {
  // Held by reference, so the byte vector must outlive the reader.
  const std::vector<uint8_t>& b;
  // Read cursor in bytes. It advances even past the end, so one overrun makes every later size
  // check fail too.
  size_t p = 0;
  template <class T>
  T Get() {
    T v{};
    EXPECT_LE(p + sizeof(T), b.size());
    if (p + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + p, sizeof(T));
    p += sizeof(T);
    return v;
  }
  // Reads an Int32 length and then that many bytes as characters: 3 followed by "Cl3" gives "Cl3".
  std::string Text() {
    const int32_t n = Get<int32_t>();
    std::string s(reinterpret_cast<const char*>(b.data() + p), n);
    p += n;
    return s;
  }
};

}  // namespace

// TAO takes (n, code, label). With code 0 the symmetry comes from the label, so " 2PX" gives 2 and
// the name "px". A non-zero code such as 6 wins over the label, and an unreadable label leaves 0,
// which prints as "none".
TEST(TAO, CreateTakesTheCodeFromTheLabelWhenGivenNone) {
  TAO ao(2, 0, " 2PX");
  EXPECT_EQ(ao.Symmetry, 2);
  EXPECT_EQ(ao.CustomName, " 2PX");
  EXPECT_EQ(ao.n, 2);
  EXPECT_EQ(ao.SymmetryAsString(), "px");
  TAO given(0, 6, "whatever");
  EXPECT_EQ(given.Symmetry, 6);
  TAO unknown(0, 0, "Q");
  EXPECT_EQ(unknown.Symmetry, 0);
  EXPECT_EQ(unknown.SymmetryAsString(), "none");
  EXPECT_DOUBLE_EQ(ao.Version(), 1.4);
  EXPECT_DOUBLE_EQ(ao.MinCompatableVersion(), 1.4);
}

TEST(TAOs, QueriesOverAList) {
  TAOs aos;
  for (int c : {1, 1, 2, 1}) aos.Add(0, c);
  // GetMainQuantumNum counts AOs of the same symmetry up to and including the one given. For codes
  // {1,1,2,1}, the fourth AO is the third s, so 3; the first p gives 1. An AO not in the list, or
  // null, gives 0.
  EXPECT_EQ(aos.GetMainQuantumNum(aos.Get(3)), 3);
  EXPECT_EQ(aos.GetMainQuantumNum(aos.Get(2)), 1);
  TAO stranger(0, 1, "s");
  EXPECT_EQ(aos.GetMainQuantumNum(&stranger), 0);
  EXPECT_EQ(aos.GetMainQuantumNum(nullptr), 0);
  // Returns the index of the first AO with that code, or -1 when none has it.
  EXPECT_EQ(aos.GetIndexWithSymm(2), 2);
  EXPECT_EQ(aos.GetIndexWithSymm(4), -1);
  EXPECT_EQ(aos.Get(0)->CustomName, "s");
  // code-0 AOs count by their label
  TAOs unknown;
  // With code 0 the count goes by label: Q1, Q2, Q1 makes the third AO the second Q1, so 2.
  unknown.Add(0, 0, "Q1");
  unknown.Add(0, 0, "Q2");
  unknown.Add(0, 0, "Q1");
  EXPECT_EQ(unknown.GetMainQuantumNum(unknown.Get(2)), 2);
  EXPECT_EQ(unknown.GetMainQuantumNum(unknown.Get(1)), 1);

  TAOs d;
  for (int c : {1, 2, 3, 4, 10, 11, 12, 9, 6, 7}) d.Add(0, c);
  EXPECT_TRUE(d.Is6d());
  EXPECT_TRUE(d.IsCart());
  EXPECT_FALSE(d.Is10F());
  EXPECT_EQ(d.GetNumberWithC2VSymm(1), 5);  // s pz xx yy zz
  EXPECT_EQ(d.GetNumberWithC2VSymm(2), 2);  // px xz
  EXPECT_EQ(d.GetNumberWithC2VSymm(3), 2);  // py yz
  EXPECT_EQ(d.GetNumberWithC2VSymm(4), 1);  // xy
  EXPECT_EQ(GetNumberOfAOsWithC2VSymm(d, 1), 5);
  // Invert reverses the order of the AOs in place.
  d.Invert();
  EXPECT_EQ(d.Codes(), (std::vector<int>{7, 6, 9, 12, 11, 10, 4, 3, 2, 1}));

  TAOs pure;
  for (int c : {5, 6, 7, 8, 9, 23, 49, 126}) pure.Add(0, c);
  EXPECT_FALSE(pure.IsCart());
  // Each listed code on its own satisfies its specific cartesian check and also IsCart.
  for (auto [code, check] : std::vector<std::pair<int, bool (TAOs::*)() const>>{
           {13, &TAOs::Is10F}, {30, &TAOs::Is15G}, {100, &TAOs::IsCartH}, {150, &TAOs::IsCartI},
           {200, &TAOs::IsCartJ}, {300, &TAOs::IsCartK}}) {
    TAOs one;
    one.Add(0, code);
    EXPECT_TRUE((one.*check)()) << code;
    EXPECT_TRUE(one.IsCart()) << code;
  }
  TAOs h;
  h.Add(0, 101);  // another h function does not mark a cartesian shell
  EXPECT_FALSE(h.IsCart());
}

TEST(TAOs, SharingIntoAnOwningListIsRefused) {
  TAOs owner;
  owner.Add(0, 1);
  // false makes a list that shares AOs instead of owning them. Append into it copies pointers, so
  // both lists hold the same object.
  TAOs shared(false);
  shared.Append(owner);
  EXPECT_EQ(shared.Get(0), owner.Get(0));
  TAOs other;
  // An owning list refuses to share another list's AOs, throws EListError and stays empty.
  EXPECT_THROW(other.Append(owner), EListError);
  EXPECT_EQ(other.Count(), 0);
  // moving an owning list into an owning list transfers the AOs
  auto moved = std::make_unique<TAOs>();
  moved->Add(0, 4);
  TAO* p = moved->Get(0);
  // AppendAndFree between owning lists moves the AO objects themselves, so the pointer taken
  // before the move is still valid.
  other.AppendAndFree(std::move(moved));
  EXPECT_EQ(other.Get(0), p);
}

TEST(TAOs, MovingOwnedAOsIntoASharingListIsRefused) {
  // A list that does not own its AOs cannot take over owned ones: they would be left without an
  // owner.  Refused before anything is added, and the moved list frees its AOs.
  TAOs shared(false);
  auto owned = std::make_unique<TAOs>();
  owned->Add(0, 1);
  EXPECT_THROW(shared.AppendAndFree(std::move(owned)), EListError);
  EXPECT_EQ(shared.Count(), 0);
  // Moving an empty owning list adds nothing and does not throw.
  shared.AppendAndFree(std::make_unique<TAOs>());  // an empty list moves nothing
  EXPECT_EQ(shared.Count(), 0);
  // sharing into sharing stays allowed
  TAOs owner;
  owner.Add(0, 2);
  auto view = std::make_unique<TAOs>(false);
  view->Append(owner);
  shared.AppendAndFree(std::move(view));
  EXPECT_EQ(shared.Get(0), owner.Get(0));
}

TEST(TAtom, EqualityNamesAndDistances) {
  TAtom a(0, 0, 0, "Cl");
  TAtom b(2e-6, 0, 0, "Cl");
  TAtom c(5e-7, 0, 0, "Cl");
  // Atoms are equal when positions differ by less than 1e-6. 2e-6 apart is unequal and 5e-7 is
  // equal. Number is ignored, but Charge is compared.
  EXPECT_FALSE(a.IsEqualToAtom(b));
  EXPECT_TRUE(a.IsEqualToAtom(c));
  c.Number = 7;
  EXPECT_TRUE(a.IsEqualToAtom(c));
  c.Charge = 17;
  EXPECT_FALSE(a.IsEqualToAtom(c));
  TAtom d(1e-6, 0, 0, "Cl");  // exactly at the limit is not equal... unless rounding makes it below
  EXPECT_EQ(a.IsEqualToAtom(d), std::fabs(d.X) < 1e-6);
  // A 3-4-5 triangle, so the distance is exactly 5.
  EXPECT_DOUBLE_EQ(GetDistanceBetweenAtoms(TAtom(0, 0, 0, "H"), TAtom(3, 4, 0, "H")), 5.0);
  TAtom longName(0, 0, 0, "Carbon");
  // Name keeps at most two characters, so "Carbon" is stored as "Ca". A default atom is named "X",
  // and an empty name stays empty.
  EXPECT_EQ(longName.Name, "Ca");
  EXPECT_EQ(TAtom().Name, "X");
  EXPECT_EQ(TAtom(0, 0, 0, "").Name, "");
  // An atom in no list reports -1.
  EXPECT_EQ(a.GetNumberInParentList(), -1);
}

TEST(TAtoms, PositionsOfAOsAcrossAtoms) {
  TAtoms atoms;
  // AO positions run across atoms in list order. C holds indices 0 to 2 and H holds 3 and 4, so
  // there are 5 in total.
  atoms.Add(MakeAtom(0, 0, 0, "C", 6, {1, 1, 2}));
  atoms.Add(MakeAtom(0, 0, 1, "H", 1, {1, 6}));
  // Setting n to 3 on the code-6 AO makes GetAOName(4) give "3dxz". AO 0 has n 0, so it prints
  // only its symmetry, "s".
  atoms.Get(1)->AOs.Get(1)->n = 3;
  EXPECT_EQ(atoms.TotalAOCount(), 5);
  EXPECT_EQ(atoms.GetAO(3), atoms.Get(1)->AOs.Get(0));
  EXPECT_EQ(atoms.GetAtom(4), atoms.Get(1));
  EXPECT_EQ(atoms.GetAtom(0), atoms.Get(0));
  // Indices outside 0 to 4, negative included, give nullptr for AOs and atoms, and "" for names.
  EXPECT_EQ(atoms.GetAO(5), nullptr);
  EXPECT_EQ(atoms.GetAO(-1), nullptr);
  EXPECT_EQ(atoms.GetAtom(5), nullptr);
  EXPECT_EQ(atoms.GetAOName(4), "3dxz");
  EXPECT_EQ(atoms.GetAOName(0), "s");
  EXPECT_EQ(atoms.GetAOName(9), "");
  atoms.Get(0)->AOs.Get(0)->Symmetry = 0;
  EXPECT_EQ(atoms.GetAOName(0), "none");
  // The flat list shares the atoms' AOs rather than owning copies.
  auto list = atoms.GetListOfAOs();
  ASSERT_EQ(list->Count(), 5);
  EXPECT_FALSE(list->OwnsItems());
  EXPECT_EQ(list->Get(3), atoms.GetAO(3));
  EXPECT_EQ(atoms.Get(1)->GetNumberInParentList(), 1);
  EXPECT_EQ(atoms.GetAO(4)->ParentAtom, atoms.Get(1));
}

TEST(TAtoms, LookupsBoxAndNumbers) {
  TAtoms atoms;
  double box[6] = {9, 9, 9, 9, 9, 9};
  // With no atoms the six outputs are left as passed in, and both number look-ups give -1.
  atoms.CalcVDWBox(box[0], box[1], box[2], box[3], box[4], box[5]);
  for (double v : box) EXPECT_EQ(v, 9);  // untouched for no atoms
  EXPECT_EQ(atoms.GetMinNumAtom(), -1);
  EXPECT_EQ(atoms.GetMaxNumOfAtom(), -1);

  atoms.Add(MakeAtom(1, -2, 3, "C", 6, {}));
  atoms.Add(MakeAtom(-1, 5, 0.5, "Cl", 17, {}));
  atoms.Get(0)->Number = 4;
  atoms.Get(1)->Number = 2;
  atoms.Get(1)->Name1 = "Cl12";
  // The box comes out as min x, y, z then max x, y, z of the bare coordinates. x over {1,-1} gives
  // -1 and 1, y over {-2,5} gives -2 and 5, and z over {3,0.5} gives 0.5 and 3.
  atoms.CalcVDWBox(box[0], box[1], box[2], box[3], box[4], box[5]);
  EXPECT_EQ(box[0], -1);
  EXPECT_EQ(box[1], -2);
  EXPECT_EQ(box[2], 0.5);
  EXPECT_EQ(box[3], 1);
  EXPECT_EQ(box[4], 5);
  EXPECT_EQ(box[5], 3);
  EXPECT_EQ(atoms.GetMinNumAtom(), 2);
  EXPECT_EQ(atoms.GetMaxNumOfAtom(), 4);
  // Name look-up ignores case and surrounding spaces, and returns nullptr when nothing matches.
  EXPECT_EQ(atoms.GetAtomByName(" cl "), atoms.Get(1));
  EXPECT_EQ(atoms.GetAtomByName("c"), atoms.Get(0));
  EXPECT_EQ(atoms.GetAtomByName("N"), nullptr);
  // GetByCustomName and GetAtomByName1 agree on each input, matches and misses alike.
  for (const char* s : {"cl12", " CL12 ", "C", "x", ""}) EXPECT_EQ(atoms.GetByCustomName(s), atoms.GetAtomByName1(s)) << s;
  EXPECT_EQ(atoms.GetAtomByName1(" cl12"), atoms.Get(1));

  TAtoms other;
  other.Add(MakeAtom(1, -2, 3, "X", 6, {1}));
  // The first comparison fails only on the atom count. Once counts match, the lists are equal
  // despite different names and an extra AO, so names and AOs are not compared.
  EXPECT_FALSE(atoms.IsEqualToAtoms(other));
  other.Add(MakeAtom(-1, 5, 0.5, "Y", 17, {}));
  EXPECT_TRUE(atoms.IsEqualToAtoms(other));
}

TEST(TAtoms, PrintAsXYZ) {
  TAtoms atoms;
  atoms.Add(MakeAtom(0, 0, 1.5, "C", 6, {}));
  atoms.Add(MakeAtom(-12.25, 0.125, 0, "Cl", 17, {}));
  const auto lines = atoms.PrintAsXYZ();
  ASSERT_EQ(lines.size(), 2u);
  // The element name is right-aligned in two characters, and coordinates are fixed-point with ten
  // decimals.
  EXPECT_EQ(lines[0], " C     0.0000000000    0.0000000000    1.5000000000");
  EXPECT_EQ(lines[1], "Cl   -12.2500000000    0.1250000000    0.0000000000");
}

TEST(TAtoms, OnlyAtomsAreAccepted) {
  TAtoms atoms;
  // A TAO is not an atom, so Add throws EConvertError and the list stays empty.
  EXPECT_THROW(atoms.Add(new TAO(0, 1, "s")), EConvertError);  // freed by the list, no leak
  EXPECT_EQ(atoms.Count(), 0);
}

TEST(TAtomStorage, AtomPayloadLayout) {
  TAtom a(1.0, -2.0, 0.5, "Cl");
  a.Number = 3;
  a.Charge = 17;
  a.Name1 = "Cl3";
  a.FirstPosInOccLst = 4;
  a.LastPosInOccLst = 9;
  a.AOs.Add(2, 0, "2PX");
  // The stored form is laid out as follows. A 16-byte header holds two doubles. Then come Number
  // and Charge as Int32, X, Y, Z as doubles, one length byte plus two name characters, Name1 as
  // length-prefixed text, both occupation positions as Int32, and an Int64 length covering the
  // rest.
  auto ms = a.GetInStream();
  TBytes r{ms->Bytes()};
  EXPECT_DOUBLE_EQ(r.Get<double>(), 1.4);
  EXPECT_DOUBLE_EQ(r.Get<double>(), 1.4);
  EXPECT_EQ(r.Get<int32_t>(), 3);
  EXPECT_EQ(r.Get<int32_t>(), 17);
  EXPECT_EQ(r.Get<double>(), 1.0);
  EXPECT_EQ(r.Get<double>(), -2.0);
  EXPECT_EQ(r.Get<double>(), 0.5);
  EXPECT_EQ(r.Get<uint8_t>(), 2);
  EXPECT_EQ(r.Get<uint8_t>(), 'C');
  EXPECT_EQ(r.Get<uint8_t>(), 'l');
  EXPECT_EQ(r.Text(), "Cl3");
  EXPECT_EQ(r.Get<int32_t>(), 4);
  EXPECT_EQ(r.Get<int32_t>(), 9);
  const int64_t aosLen = r.Get<int64_t>();
  EXPECT_EQ(static_cast<size_t>(aosLen), ms->Bytes().size() - r.p);
  // the AO list: header, count, then one nested AO blob
  EXPECT_DOUBLE_EQ(r.Get<double>(), 1.4);
  EXPECT_DOUBLE_EQ(r.Get<double>(), 1.4);
  EXPECT_EQ(r.Get<int32_t>(), 1);
  const int64_t aoLen = r.Get<int64_t>();
  // The AO blob is 31 bytes: a 16-byte header, Int32 Symmetry, a 4-byte length plus the 3 label
  // characters, and Int32 n. Code 0 with label "2PX" stores Symmetry 2.
  EXPECT_EQ(aoLen, 16 + 4 + 4 + 3 + 4);
  EXPECT_DOUBLE_EQ(r.Get<double>(), 1.4);
  EXPECT_DOUBLE_EQ(r.Get<double>(), 1.4);
  EXPECT_EQ(r.Get<int32_t>(), 2);  // Symmetry
  EXPECT_EQ(r.Text(), "2PX");
  EXPECT_EQ(r.Get<int32_t>(), 2);  // n
  EXPECT_EQ(r.p, ms->Bytes().size());

  // a one-letter name keeps its length byte 1
  TAtom h(0, 0, 0, "H");
  auto hs = h.GetInStream();
  // Offset 48 is 16 + 4 + 4 + 24, the first byte after the coordinates, which holds the name
  // length.
  EXPECT_EQ(hs->Bytes()[16 + 4 + 4 + 24], 1);
  EXPECT_EQ(hs->Bytes()[16 + 4 + 4 + 24 + 1], 'H');
}

TEST(TAtomStorage, RoundTripOfAtomsWithAOs) {
  TAtoms atoms;
  // 1e-300 checks that coordinates survive the copy bit for bit, down to tiny values.
  atoms.Add(MakeAtom(0.25, 1e-300, -7, "Fe", 26, {1, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  atoms.Add(MakeAtom(1, 2, 3, "H", 1, {1}));
  // A code-0 label " 3XYZ" is resolved to Symmetry 22, which the copy keeps along with the label.
  atoms.Get(0)->AOs.Add(3, 0, " 3XYZ");
  atoms.Get(0)->Name1 = "Fe1 \xc3\xa9";  // a non-ASCII label survives the single-byte page
  auto copy = FullCopy(atoms);
  ASSERT_EQ(copy->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TAtom* a = atoms.Get(i);
    const TAtom* b = copy->Get(i);
    EXPECT_EQ(b->X, a->X);
    EXPECT_EQ(b->Y, a->Y);
    EXPECT_EQ(b->Z, a->Z);
    EXPECT_EQ(b->Name, a->Name);
    EXPECT_EQ(b->Name1, a->Name1);
    EXPECT_EQ(b->Charge, a->Charge);
    EXPECT_EQ(b->Number, a->Number);
    // Copied atoms point to the new list, and their AOs to the copied atom rather than the
    // original.
    EXPECT_EQ(b->ParentAtoms, copy.get());
    ASSERT_EQ(b->AOs.Count(), a->AOs.Count());
    for (int k = 0; k < a->AOs.Count(); ++k) {
      EXPECT_EQ(b->AOs.Get(k)->Symmetry, a->AOs.Get(k)->Symmetry);
      EXPECT_EQ(b->AOs.Get(k)->CustomName, a->AOs.Get(k)->CustomName);
      EXPECT_EQ(b->AOs.Get(k)->n, a->AOs.Get(k)->n);
      EXPECT_EQ(b->AOs.Get(k)->ParentAtom, b);
    }
  }
  EXPECT_EQ(copy->Get(0)->AOs.Get(10)->Symmetry, 22);
  EXPECT_EQ(copy->Get(0)->AOs.Get(10)->CustomName, " 3XYZ");

  // Assign into an atom that already has AOs replaces them
  TAtom target;
  target.AOs.Add(0, 30);
  // Assign drops the target's existing AO (code 30) and leaves only the source's single code-1 AO.
  target.Assign(*atoms.Get(1));
  EXPECT_EQ(target.AOs.Codes(), (std::vector<int>{1}));
}

TEST(TAtomStorage, DefaultAtomAndDamagedOrNewerBlobs) {
  TAtom def;
  auto copy = FullCopy(def);
  // These are the default values a TAtom carries and that a copy of it keeps.
  EXPECT_EQ(copy->Name, "X");
  EXPECT_EQ(copy->Name1, "X");
  EXPECT_EQ(copy->Charge, -1);
  EXPECT_EQ(copy->Number, 1);
  EXPECT_EQ(copy->FirstPosInOccLst, -1);
  EXPECT_EQ(copy->LastPosInOccLst, -2);
  EXPECT_EQ(copy->AOs.Count(), 0);

  // A length byte beyond 2 cannot stretch the name past its two characters.
  TAtom na(0, 0, 0, "Na");
  auto ms = na.GetInStream();
  // Overwrites the name length byte at offset 48 with 200. Reading still yields just "Na", and
  // Name1 keeps the reader's default "X".
  ms->Bytes()[16 + 4 + 4 + 24] = 200;
  TAtom read;
  read.GetFromStream(*ms);
  EXPECT_EQ(read.Name, "Na");
  EXPECT_EQ(read.Name1, "X");

  // A blob that needs a newer reader leaves the defaults.
  TAtom newer(5, 5, 5, "O");
  newer.Charge = 8;
  // A minimum version of 2.0 makes the reader skip the blob, so Charge stays -1 and X stays 0.
  newer.SetMinCompatableVersion(2.0);
  auto ns = newer.GetInStream();
  TAtom old;
  old.GetFromStream(*ns);
  EXPECT_EQ(old.Charge, -1);
  EXPECT_EQ(old.X, 0);

  // A truncated blob keeps what was read and does not throw.
  TAtom cut(1, 2, 3, "C");
  cut.Charge = 6;
  auto cs = cut.GetInStream();
  // Keeps 40 bytes: header, Number, Charge and X only. Those read values are kept, and Name stays
  // at its default "X".
  cs->Bytes().resize(16 + 4 + 4 + 8);
  TAtom part;
  part.GetFromStream(*cs);
  EXPECT_EQ(part.Charge, 6);
  EXPECT_EQ(part.X, 1);
  EXPECT_EQ(part.Name, "X");
}
