// Atom groups, group lists and bonds between fragments: construction, the rest group, copies,
// re-pointing to another atom list, bond texts, and the stored forms (byte layout, round trips,
// damaged blobs).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/iostream.h"
#include "core/streams.h"
#include "orbitals/atomgroups.h"

using namespace zt;

namespace {

// Atoms named by `symbols`, numbered 1, 2, ... along x.
std::unique_ptr<TAtoms> MakeAtoms(const std::vector<std::string>& symbols) {
  auto atoms = std::make_unique<TAtoms>(true);
  for (size_t i = 0; i < symbols.size(); ++i) {
    auto a = std::make_unique<TAtom>(1.0 * i, 0.0, 0.0, symbols[i]);
    // Atom numbers start at 1 (position 0 gets Number 1), so a default atom's number is its
    // position plus one; tests that want numbers unrelated to positions overwrite Number
    // afterwards.
    a->Number = static_cast<int>(i) + 1;
    atoms->Add(std::move(a));
  }
  return atoms;
}

// The vector holds zero-based positions in the atom list, not atom numbers: Positions({0, 3})
// selects the first and fourth atoms, as AtomIndices then shows.
TIntegerList Positions(std::vector<int> v) { return TIntegerList(std::move(v)); }

// Turns a group's atom pointers back into positions in `all`, so tests compare which atoms are
// held without depending on the addresses of particular objects.
std::vector<int> AtomIndices(const TGroupOfAtoms& g, const TAtoms& all) {
  std::vector<int> r;
  for (int i = 0; i < g.Atoms.Count(); ++i) r.push_back(all.IndexOf(g.Atoms.Get(i)));
  return r;
}

// Little-endian byte writer for hand-made blobs.
struct TBytes {
  std::vector<uint8_t> b;
  template <class T>
  TBytes& Put(T v) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
    return *this;
  }
  // A string is written as a 32-bit byte count followed by the characters, with no terminator; the
  // same form as the names and number texts in the group blobs these tests compare against.
  TBytes& Text(const std::string& s) {
    Put<int32_t>(static_cast<int32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
};

}  // namespace

TEST(AtomGroups, OneAtomGroupIsNamedBySymbolAndPosition) {
  auto atoms = MakeAtoms({"O", "H", "C", "H"});
  TGroupOfAtoms g(atoms.get(), atoms->Get(2));
  // The name is the element symbol followed by the atom's Number, here 3 for the atom at position
  // 2.
  EXPECT_EQ(g.Name, "C3");
  EXPECT_EQ(g.Color, 0x008000);
  EXPECT_EQ(g.AtomsNumbersAsString, "3");
  ASSERT_EQ(g.Atoms.Count(), 1);
  EXPECT_EQ(g.Atoms.Get(0), atoms->Get(2));
  EXPECT_TRUE(g.HasAtom(atoms->Get(2)));
  EXPECT_FALSE(g.HasAtom(atoms->Get(0)));
  // The group refers to the atoms; the atoms keep their owner.
  EXPECT_EQ(atoms->Get(2)->ParentAtoms, atoms.get());

  auto other = MakeAtoms({"C"});
  // An atom that belongs to a different atom list cannot start a group over `atoms`; the
  // constructor throws rather than holding a foreign atom.
  EXPECT_THROW(TGroupOfAtoms(atoms.get(), other->Get(0)), EListError);
}

TEST(AtomGroups, GroupFromPositionsAndNumberRange) {
  auto atoms = MakeAtoms({"C", "C", "O", "H", "H"});
  atoms->Get(0)->Number = 7;
  atoms->Get(3)->Number = 2;
  TGroupOfAtoms g(atoms.get(), Positions({0, 3}));
  EXPECT_EQ(g.Name, "");
  EXPECT_EQ(g.Color, 0);
  EXPECT_EQ(AtomIndices(g, *atoms), (std::vector<int>{0, 3}));
  // Minimum and maximum go by the atoms' Number fields, not their positions: the group holds
  // numbers 7 (position 0) and 2 (position 3), so it gives 2 and 7.
  EXPECT_EQ(g.MinNumAtom(), 2);
  EXPECT_EQ(g.MaxNumOfAtom(), 7);

  TGroupOfAtoms empty(atoms.get());
  // A group with no atoms reports -1 for both ends of the range.
  EXPECT_EQ(empty.MinNumAtom(), -1);
  EXPECT_EQ(empty.MaxNumOfAtom(), -1);
}

TEST(AtomGroups, RestGroupHoldsEveryAtomInNoGroup) {
  auto atoms = MakeAtoms({"C", "C", "O", "H", "H"});
  TListOfAtomsGroups list(atoms.get());
  EXPECT_EQ(list.RestGroupOfAtoms()->Name, "Other");
  EXPECT_EQ(list.RestGroupOfAtoms()->Color, 0x808080);
  // Before GetRestGroupOfAtoms is called, the rest group exists but is empty.
  EXPECT_EQ(list.RestGroupOfAtoms()->Atoms.Count(), 0);

  auto a = std::make_unique<TGroupOfAtoms>(atoms.get(), Positions({0, 1}));
  a->Name = "A";
  auto b = std::make_unique<TGroupOfAtoms>(atoms.get(), Positions({3}));
  b->Name = "Benzene";
  list.Add(std::move(a));
  list.Add(std::move(b));

  TGroupOfAtoms* rest = list.GetRestGroupOfAtoms();
  EXPECT_EQ(rest, list.RestGroupOfAtoms());
  EXPECT_EQ(rest->Name, "Other");
  EXPECT_EQ(rest->Color, 0x808080);
  // Groups A and Benzene cover positions 0, 1 and 3, so the rest group holds positions 2 and 4;
  // the test checks both the stored positions and the atoms they resolve to.
  EXPECT_EQ(rest->AtomNumbersList.Items(), (std::vector<int>{2, 4}));
  EXPECT_EQ(AtomIndices(*rest, *atoms), (std::vector<int>{2, 4}));
  // 7 is the length of "Benzene", the longest group name; a fresh list gives 0, so its "Other"
  // group does not count there.
  EXPECT_EQ(list.GetMaxLengthOfName(), 7);
  EXPECT_EQ(TListOfAtomsGroups(atoms.get()).GetMaxLengthOfName(), 0);
}

TEST(AtomGroups, CopiesAreIndependentAndOverTheSameAtoms) {
  auto atoms = MakeAtoms({"C", "O", "H"});
  TListOfAtomsGroups list(atoms.get());
  auto g = std::make_unique<TGroupOfAtoms>(atoms.get(), Positions({1, 2}));
  g->Name = "OH";
  g->Color = 0x123456;
  g->AtomsNumbersAsString = "2, 3";
  list.Add(std::move(g));

  auto copy = list.GetCopy();
  ASSERT_EQ(copy->Count(), 1);
  // The copy holds new group objects over the same atom list, so the rename below leaves the
  // original's name as it was.
  EXPECT_NE(copy->Get(0), list.Get(0));
  EXPECT_EQ(copy->ListOfAllAtoms(), atoms.get());
  EXPECT_EQ(copy->Get(0)->Name, "OH");
  EXPECT_EQ(copy->Get(0)->Color, 0x123456);
  EXPECT_EQ(copy->Get(0)->AtomsNumbersAsString, "2, 3");
  EXPECT_EQ(AtomIndices(*copy->Get(0), *atoms), (std::vector<int>{1, 2}));
  EXPECT_EQ(copy->FContrSimple, nullptr);
  copy->Get(0)->Name = "changed";
  EXPECT_EQ(list.Get(0)->Name, "OH");
}

TEST(AtomGroups, RepointingToAnotherAtomListFollowsThePositions) {
  auto atoms = MakeAtoms({"C", "O", "H", "H"});
  TListOfAtomsGroups list(atoms.get());
  list.Add(std::make_unique<TGroupOfAtoms>(atoms.get(), Positions({1, 3})));
  // Fills the rest group before re-pointing, so the check further down shows that
  // SetListOfAllAtoms re-resolves the rest group as well.
  list.GetRestGroupOfAtoms();

  auto twin = MakeAtoms({"C", "O", "H", "H"});
  list.SetListOfAllAtoms(twin.get());
  EXPECT_EQ(list.ListOfAllAtoms(), twin.get());
  EXPECT_EQ(list.Get(0)->AllAtoms, twin.get());
  EXPECT_EQ(AtomIndices(*list.Get(0), *twin), (std::vector<int>{1, 3}));
  EXPECT_EQ(list.Get(0)->Atoms.Get(0), twin->Get(1));
  EXPECT_EQ(AtomIndices(*list.RestGroupOfAtoms(), *twin), (std::vector<int>{0, 2}));

  // A shorter list keeps the positions but refers to no atom it lacks.
  auto shorter = MakeAtoms({"C", "O"});
  // Re-pointing a single group to two atoms: position 3 stays in the list but no longer resolves
  // to an atom.
  list.Get(0)->ReSetListOfAllAtoms(shorter.get());
  EXPECT_EQ(list.Get(0)->AtomNumbersList.Items(), (std::vector<int>{1, 3}));
  EXPECT_EQ(AtomIndices(*list.Get(0), *shorter), (std::vector<int>{1}));
}

TEST(AtomGroups, BondTexts) {
  auto atoms = MakeAtoms({"C", "O", "C", "C"});
  TUniBond ordinary(std::make_unique<TGroupOfAtoms>(atoms.get(), atoms->Get(0)),
                    std::make_unique<TGroupOfAtoms>(atoms.get(), atoms->Get(1)));
  EXPECT_TRUE(ordinary.IsOrdinarBond());
  EXPECT_EQ(ordinary.AllAtoms, atoms.get());
  // "C1-O2" is 5 characters and is padded with spaces to 11; "Ring-CO" below gets 4 spaces for the
  // same width.
  EXPECT_EQ(ordinary.GetAsString(), "C1-O2      ");

  auto ring = std::make_unique<TGroupOfAtoms>(atoms.get(), Positions({0, 2, 3}));
  ring->Name = "Ring";
  auto co = std::make_unique<TGroupOfAtoms>(atoms.get(), atoms->Get(1));
  co->Name = "CO";
  TUniBond frag(std::move(ring), std::move(co));
  // A bond counts as ordinary only when each side is a single atom; the three-atom Ring side makes
  // this one a fragment bond.
  EXPECT_FALSE(frag.IsOrdinarBond());
  EXPECT_EQ(frag.GetAsString(), "Ring-CO    ");

  frag.Frag1->Name = "LongFragmentName";
  // A text longer than the padded width is kept whole, not cut.
  EXPECT_EQ(frag.GetAsString(), "LongFragmentName-CO");
}

TEST(AtomGroups, HaveBondFindsOrdinaryBondsInEitherOrder) {
  auto atoms = MakeAtoms({"C", "O", "H"});
  TUniBonds bonds(atoms.get());
  bonds.Add(std::make_unique<TUniBond>(std::make_unique<TGroupOfAtoms>(atoms.get(), atoms->Get(0)),
                                       std::make_unique<TGroupOfAtoms>(atoms.get(), atoms->Get(1))));
  // A fragment bond between the group {O} and the group {C, H}: never an ordinary bond.
  bonds.Add(std::make_unique<TUniBond>(std::make_unique<TGroupOfAtoms>(atoms.get(), atoms->Get(1)),
                                       std::make_unique<TGroupOfAtoms>(atoms.get(), Positions({0, 2}))));
  EXPECT_TRUE(bonds.HaveBond(atoms->Get(1), atoms->Get(0)));
  EXPECT_TRUE(bonds.HaveBond(atoms->Get(0), atoms->Get(1)));
  // O and H are both in the fragment bond, but since it is not ordinary, HaveBond does not report
  // it.
  EXPECT_FALSE(bonds.HaveBond(atoms->Get(1), atoms->Get(2)));
  EXPECT_FALSE(bonds.HaveBond(atoms->Get(0), atoms->Get(2)));
}

TEST(AtomGroups, GroupStoredFormIsByteExact) {
  auto atoms = MakeAtoms({"C", "O", "H"});
  TGroupOfAtoms g(atoms.get(), Positions({2, 0}));
  g.Name = "Me";
  g.Color = 0x00FF8040;
  g.AtomsNumbersAsString = "1, 3";
  auto ms = g.GetInStream();

  TBytes want;
  // Expected layout: two 1.4 header doubles, the name, the colour, the number text, a position
  // count of 2, then positions 2 and 0 in the order given.
  want.Put(1.4).Put(1.4).Text("Me").Put<int32_t>(0x00FF8040).Text("1, 3").Put<int32_t>(2).Put<int32_t>(2).Put<int32_t>(0);
  EXPECT_EQ(ms->Bytes(), want.b);

  TGroupOfAtoms back(atoms.get());
  back.GetFromStreamAndFreeStream(std::move(ms));
  EXPECT_EQ(back.Name, "Me");
  EXPECT_EQ(back.Color, 0x00FF8040);
  EXPECT_EQ(back.AtomsNumbersAsString, "1, 3");
  // The positions come back in their stored order {2, 0}, not sorted.
  EXPECT_EQ(back.AtomNumbersList.Items(), (std::vector<int>{2, 0}));
  EXPECT_EQ(AtomIndices(back, *atoms), (std::vector<int>{2, 0}));
}

TEST(AtomGroups, ListsAndBondsRoundTripOntoTheReadersAtoms) {
  auto atoms = MakeAtoms({"C", "O", "H", "H"});
  TListOfAtomsGroups list(atoms.get());
  auto a = std::make_unique<TGroupOfAtoms>(atoms.get(), Positions({0, 1}));
  a->Name = "CO";
  a->Color = 0xFF;
  list.Add(std::move(a));
  list.Add(std::make_unique<TGroupOfAtoms>(atoms.get(), atoms->Get(3)));

  TUniBonds bonds(atoms.get());
  bonds.Add(std::make_unique<TUniBond>(std::make_unique<TGroupOfAtoms>(atoms.get(), atoms->Get(0)),
                                       std::make_unique<TGroupOfAtoms>(atoms.get(), atoms->Get(2))));

  auto listBlob = list.GetInStream();
  auto bondsBlob = bonds.GetInStream();
  // The version headers of the four classes.
  TMemoryStream bondBlob;
  {
    TIOStream sw(bondBlob);
    TSavingObj::WriteChild(sw, *bonds.Get(0));
  }
  double v[2];
  std::memcpy(v, listBlob->Bytes().data(), 16);
  EXPECT_EQ(v[0], 1.4);
  EXPECT_EQ(v[1], 1.4);
  std::memcpy(v, bondsBlob->Bytes().data(), 16);
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], 1.5);
  // The bond's own header starts 8 bytes into what WriteChild writes, after the bytes it puts
  // ahead of the child.
  std::memcpy(v, bondBlob.Bytes().data() + 8, 16);
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], 1.5);

  // Read onto another atom list, as a document load does.
  auto loaded = MakeAtoms({"C", "O", "H", "H"});
  TListOfAtomsGroups list2(loaded.get());
  list2.GetFromStream(*listBlob);
  ASSERT_EQ(list2.Count(), 2);
  EXPECT_EQ(list2.Get(0)->Name, "CO");
  EXPECT_EQ(list2.Get(0)->Color, 0xFF);
  EXPECT_EQ(list2.Get(0)->AllAtoms, loaded.get());
  EXPECT_EQ(list2.Get(0)->Atoms.Get(1), loaded->Get(1));
  // The one-atom group keeps the name "H4" that was stored for it.
  EXPECT_EQ(list2.Get(1)->Name, "H4");
  EXPECT_EQ(list2.Get(1)->Atoms.Get(0), loaded->Get(3));

  TUniBonds bonds2(loaded.get());
  bonds2.GetFromStream(*bondsBlob);
  ASSERT_EQ(bonds2.Count(), 1);
  // The bond is found on the loaded atoms, with its two atoms given in reverse order.
  EXPECT_TRUE(bonds2.HaveBond(loaded->Get(2), loaded->Get(0)));
  EXPECT_EQ(bonds2.Get(0)->GetAsString(), "C1-H3      ");

  // Writing what was read gives the same bytes.
  EXPECT_EQ(list2.GetInStream()->Bytes(), listBlob->Bytes());
  EXPECT_EQ(bonds2.GetInStream()->Bytes(), bondsBlob->Bytes());
}

TEST(AtomGroups, DamagedGroupBlobsKeepWhatWasRead) {
  auto atoms = MakeAtoms({"C", "O", "H"});
  // A count of two billion positions followed by only two: no allocation by the count, the two
  // positions are kept with their atoms, and positions outside the atom list refer to no atom.
  TBytes b;
  // After the header, name "G", colour 5 and text "x" comes the oversized count, then just two
  // positions before the stream ends.
  b.Put(1.4).Put(1.4).Text("G").Put<int32_t>(5).Text("x").Put<int32_t>(2000000000).Put<int32_t>(1).Put<int32_t>(99);
  TMemoryStream ms(b.b);
  TGroupOfAtoms g(atoms.get());
  g.GetFromStream(ms);
  EXPECT_EQ(g.Name, "G");
  EXPECT_EQ(g.AtomNumbersList.Items(), (std::vector<int>{1, 99}));
  // With three atoms, only position 1 resolves; position 99 stays in the list but refers to no
  // atom.
  EXPECT_EQ(AtomIndices(g, *atoms), (std::vector<int>{1}));

  // A negative count reads no positions.
  TBytes n;
  // The trailing 0 after the count of -3 is not taken as a position.
  n.Put(1.4).Put(1.4).Text("N").Put<int32_t>(0).Text("").Put<int32_t>(-3).Put<int32_t>(0);
  TMemoryStream ms2(n.b);
  TGroupOfAtoms g2(atoms.get());
  g2.GetFromStream(ms2);
  EXPECT_EQ(g2.Name, "N");
  EXPECT_EQ(g2.AtomNumbersList.Count(), 0);
}
