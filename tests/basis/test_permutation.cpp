// Permutations of per-AO lists between program orders.
#include <gtest/gtest.h>

#include "basis/permutation.h"
#include "basis_test_util.h"
#include "chem/aostructure.h"
#include "chem/shells.h"

namespace zt {
namespace {

// Gives one carbon atom one AO per code, in the order given. SetParentAtomsToAOs links each AO
// back to the atom; the RASORB test shows that an AO without a parent atom makes the permutation
// throw.
std::unique_ptr<TAtoms> OneAtomWith(std::initializer_list<int> codes) {
  auto atoms = test::MakeAtoms({{"C", 0, 0, 0}});
  for (int c : codes) atoms->Get(0)->AOs.Add(0, c);
  atoms->SetParentAtomsToAOs();
  return atoms;
}

TEST(Permutation, ToAnotherProgramsOrder) {
  auto atoms = OneAtomWith({10, 11, 12, 9, 6, 7});
  TAOStructure s(*atoms, kOrderGaussian);
  // Entry i is the source index placed at target position i, the same convention Apply uses.
  // Default position 0 takes Gaussian index 2 (code 12), and position 1 takes index 5 (code 7).
  EXPECT_EQ(GetPermutationToOrdering(s, kOrderDefault, true, true)->Items(), (std::vector<int>{2, 5, 1, 4, 3, 0}));
  EXPECT_EQ(GetPermutationToOrdering(s, kOrderGaussian, true, true)->Items(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

  // a molecule in Gaussian order with cartesian shells only: the identity
  auto mol = test::MakeWater();
  auto basis = test::LibraryBasis(*mol, "6-31gs.gbs", false, kOrderGaussian);
  TAOStructure ms(*mol, kOrderGaussian);
  auto p = GetPermutationToOrdering(ms, kOrderGaussian, true, true);
  // Source and target order are both Gaussian, so each of the 19 water AOs maps to itself.
  ASSERT_EQ(p->Count(), 19);
  for (int i = 0; i < 19; ++i) EXPECT_EQ(p->Get(i), i);

  // a pure source asked for cartesian functions: −1 where it has none
  auto pure = OneAtomWith({5, 6, 7, 8, 9});
  TAOStructure ps(*pure, kOrderGaussian);
  auto pc = GetPermutationToOrdering(ps, kOrderGaussian, true, true);
  EXPECT_EQ(pc->Items(), (std::vector<int>{-1, -1, -1, 4, 1, 2}));  // 6, 7, 9 are shared
  std::vector<double> values = {1, 2, 3, 4, 5};
  // Apply throws on the −1 entries rather than leaving gaps in the result.
  EXPECT_THROW(pc->Apply(values), EListError);
}

TEST(Permutation, InvertPrintShift) {
  TPermutaionList p({2, 0, 1});
  // Inversion sets inv[p[i]] = i: p[0] = 2 gives inv[2] = 0, and p[1] = 0 gives inv[0] = 1.
  EXPECT_EQ(p.GetInverted()->Items(), (std::vector<int>{1, 2, 0}));
  TPermutaionList q({2, 0});
  // Print(true) numbers both sides from 1, and Print(false) numbers them from 0.
  EXPECT_EQ(q.Print(true), (std::vector<std::string>{"1    -> 3   ", "2    -> 1   "}));
  EXPECT_EQ(q.Print(false), (std::vector<std::string>{"0    -> 2   ", "1    -> 0   "}));
  TPermutaionList r({3, -1, 0, 5});
  r.ShiftSource(2);
  // Every entry is shifted by 2, the −1 included.
  EXPECT_EQ(r.Items(), (std::vector<int>{5, 1, 2, 7}));
  TPermutaionList t({3, -1, 0, -4, 5});
  // Shifted by 1, the entry −4 would become −3 and is removed. The entry −1 would become 0 and
  // stays.
  t.ShiftSourceAndRemoveIfLower0(1);
  EXPECT_EQ(t.Items(), (std::vector<int>{3, -1, 0, 5}));  // the remaining entries keep their values
  std::vector<std::string> src = {"a", "b", "c"};
  EXPECT_EQ(p.Apply(src), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(Permutation, BetweenTwoLists) {
  auto atoms = test::MakeAtoms({{"H", 0, 0, 0}, {"O", 0, 0, 1}, {"C", 0, 0, 2}});
  TAtoms target(false);
  target.Add(atoms->Get(2));
  target.Add(atoms->Get(0));
  TPermutaionList p(*atoms, target);
  // One entry per source atom, giving its position in target: H is at 1, O is absent (−1) and C is
  // at 0.
  EXPECT_EQ(p.Items(), (std::vector<int>{1, -1, 0}));
}

TEST(Permutation, ColumbusOrder) {
  auto atoms = OneAtomWith({2, 1, 9, 4});
  EXPECT_EQ(GetPermutationToColumbusOrder(atoms->Get(0)->AOs)->Items(), (std::vector<int>{1, 3, 2, 0}));
  // within one class: L, then main quantum number, then the pure key
  auto more = OneAtomWith({4, 1, 5, 1, 8, 4});
  EXPECT_EQ(GetPermutationToColumbusOrder(more->Get(0)->AOs)->Items(), (std::vector<int>{1, 3, 0, 5, 2, 4}));
  // a class outside 1..4 goes first and keeps its place
  auto odd = OneAtomWith({2, 1000, 1});
  EXPECT_EQ(GetPermutationToColumbusOrder(odd->Get(0)->AOs)->Items(), (std::vector<int>{1, 2, 0}));
  struct Row {
    int a, b, r;
  };
  // Among classes 1..4 the order is 1, 4, 2, 3. A class outside 1..4 comes before any class inside
  // that range. Two classes outside it compare as 1, even when they are equal.
  for (Row x : {Row{1, 4, -1}, Row{4, 1, 1}, Row{4, 2, -1}, Row{2, 3, -1}, Row{3, 3, 0}, Row{7, 1, -1}, Row{1, 7, 1},
                Row{7, 7, 1}, Row{0, -5, 1}})
    EXPECT_EQ(CompareSymmetryClassesForColumbus(x.a, x.b), x.r) << x.a << " " << x.b;
}

TEST(Permutation, RasorbOrder) {
  auto atoms = test::MakeAtoms({{"O", 0, 0, 0}, {"H", 0, 0, 1}});
  for (int c : {1, 2, 3, 4, 9}) atoms->Get(0)->AOs.Add(0, c);  // s px py pz dxy
  for (int c : {1, 2}) atoms->Get(1)->AOs.Add(0, c);           // s px
  atoms->SetParentAtomsToAOs();
  auto all = atoms->GetListOfAOs();
  // class A1: O s, O pz, H s; B1: O px, H px; B2: O py; A2: O dxy
  EXPECT_EQ(GetPermutationToRASORBOrder(*all)->Items(), (std::vector<int>{0, 3, 5, 1, 6, 2, 4}));
  atoms->Get(1)->AOs.Get(0)->ParentAtom = nullptr;
  // Clearing one AO's ParentAtom is enough to make the RASORB permutation fail.
  EXPECT_THROW(GetPermutationToRASORBOrder(*all), EListError);
}

TEST(Permutation, Resorters) {
  TAOsResorters rs(kOrderNWChem);
  ASSERT_EQ(rs.Count(), 4);
  EXPECT_EQ(rs.Get(0)->AsString(), "Default (NWChem)");
  EXPECT_EQ(rs.Get(1)->AsString(), "Cdefault");
  EXPECT_EQ(rs.Get(2)->AsString(), "Gaussian");
  EXPECT_EQ(rs.Get(3)->AsString(), "CFOUR-MOLDEN");
  auto atoms = OneAtomWith({5, 6, 7, 8, 9, 1000});
  TAOStructure s(*atoms, kOrderDefault);
  std::vector<int> rows = {10, 11, 12, 13, 14, 15};
  rs.Get(0)->Resort(rows, atoms->Get(0)->AOs, s);
  // The first resorter returns the rows unchanged.
  EXPECT_EQ(rows, (std::vector<int>{10, 11, 12, 13, 14, 15}));
  TAOsResorter toGaussian(kOrderDefault, kOrderGaussian);
  EXPECT_EQ(toGaussian.AsString(), "Gaussian");
  toGaussian.Resort(rows, atoms->Get(0)->AOs, s);
  EXPECT_EQ(rows, (std::vector<int>{10, 11, 12, 13, 14}));  // the s(d) row is dropped
  TAOsResorter toColumbus(kOrderDefault, kOrderColumbus);
  std::vector<int> five = {0, 1, 2, 3, 4, 5};
  toColumbus.Resort(five, atoms->Get(0)->AOs, s);
  // The Columbus resort keeps all six rows.
  EXPECT_EQ(five.size(), 6u);
  auto permuted = TAOsResorter::GetPermutedAOs(atoms->Get(0)->AOs, TPermutaionList({5, 0}));
  ASSERT_EQ(permuted->Count(), 2);
  // The permuted list refers to the AOs it picked without owning them. Index 5 picks the code-1000
  // AO.
  EXPECT_FALSE(permuted->OwnsItems());
  EXPECT_EQ(permuted->Get(0)->Symmetry, 1000);
  EXPECT_THROW(TAOsResorter::GetPermutedAOs(atoms->Get(0)->AOs, TPermutaionList({-1})), EListError);
}

}  // namespace
}  // namespace zt
