// Composition lists of one orbital: labels in both layouts, component suffixes, grouping by AO,
// shell, angle shell, atom and fragment with the rest group, plain coefficients, and the sorted
// AO rows through the filter.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "orbitals/composition.h"
#include "population_test_util.h"

using namespace zt;

namespace {

// Carbon monoxide (C number 1, O number 2) with 6-31G* in Gaussian's cartesian order: per atom
// s, s, px, py, pz, s, px, py, pz and six d functions (15 AOs, 30 in all).
struct TCO {
  std::unique_ptr<TAtoms> atoms = std::make_unique<TAtoms>(true);
  std::unique_ptr<TBasis> basis;
  TCO() {
    calctest::AddAtom(*atoms, "C", 6, 0.0, 0.0, 0.0);
    calctest::AddAtom(*atoms, "O", 8, 0.0, 0.0, 2.13);
    basis = calctest::LibraryBasis(*atoms, "6-31gs.gbs", false, kOrderGaussian);
  }
  // 30 for this molecule (15 AOs per atom).
  int Size() const { return atoms->TotalAOCount(); }
  // Contributions 1, 2, 3, ... (easy to sum by hand).
  TRealList Ramp() const {
    TRealList l;
    for (int i = 0; i < Size(); ++i) l.Add(i + 1.0);
    return l;
  }
  // Builds a fresh Gaussian-order AO structure on each call and feeds it the Ramp contributions,
  // so AO i carries i + 1.
  std::unique_ptr<TRealPlusNameList> Rows(int groupBy, int nameType, TListOfAtomsGroups* groups = nullptr,
                                          int contributionType = 0, bool inclComp = false, int comp = 0) const {
    TAOStructure s(*atoms, kOrderGaussian);
    return TMoUnit::GetRealPlusNameList(Ramp(), s, groups, contributionType, groupBy, nameType, inclComp, comp);
  }
};

std::vector<std::string> Names(const TRealPlusNameList& l) {
  std::vector<std::string> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l.Get(i)->Name);
  return r;
}

// With Ramp, any grouping of all 30 AOs must sum to 30 * 31 / 2 = 465.
double Sum(const TRealPlusNameList& l) {
  double s = 0;
  for (int i = 0; i < l.Count(); ++i) s += l.Get(i)->Contribution;
  return s;
}

}  // namespace

TEST(Composition, LabelsOfLayoutZero) {
  TCO m;
  ASSERT_EQ(m.Size(), 30);
  // Layout 0 names an AO as symbol, space, atom number, dash, then shell number and function.
  auto ao = m.Rows(kGroupByAO, 0);
  ASSERT_EQ(ao->Count(), 30);
  EXPECT_EQ(ao->Get(0)->Name, "C 1-1s");
  // Index 6 is px of carbon's second p shell (s s px py pz s px), so its Ramp value is 7.
  EXPECT_EQ(ao->Get(6)->Name, "C 1-2px");
  EXPECT_EQ(ao->Get(6)->NameForCut1, "2px");
  EXPECT_EQ(ao->Get(6)->NameForCut2, "C 1");
  EXPECT_EQ(ao->Get(6)->Contribution, 7.0);
  EXPECT_EQ(ao->Get(15)->Name, "O 2-1s");

  auto shells = m.Rows(kGroupByShell, 0);
  // Shells are counted per angular momentum: s1, s2, p1, s3, p2, d1.
  EXPECT_EQ(Names(*shells), (std::vector<std::string>{"C 1-s1", "C 1-s2", "C 1-p1", "C 1-s3", "C 1-p2", "C 1-d1",
                                                      "O 2-s1", "O 2-s2", "O 2-p1", "O 2-s3", "O 2-p2", "O 2-d1"}));
  EXPECT_EQ(shells->Get(4)->NameForCut1, "p2");
  EXPECT_EQ(shells->Get(4)->NameForCut2, "C 1");
  // p2 covers indices 6..8, so the contribution is 7 + 8 + 9.
  EXPECT_EQ(shells->Get(4)->Contribution, 7.0 + 8 + 9);

  auto angle = m.Rows(kGroupByAngleShell, 0);
  EXPECT_EQ(Names(*angle), (std::vector<std::string>{"C 1-s", "C 1-p", "C 1-d", "O 2-s", "O 2-p", "O 2-d"}));
  EXPECT_EQ(angle->Get(1)->NameForCut1, "p");
  // Both carbon p shells: 3+4+5 from p1 and 7+8+9 from p2.
  EXPECT_EQ(angle->Get(1)->Contribution, 3.0 + 4 + 5 + 7 + 8 + 9);

  auto atoms = m.Rows(kGroupByAtom, 0);
  EXPECT_EQ(Names(*atoms), (std::vector<std::string>{"C 1", "O 2"}));
  EXPECT_EQ(atoms->Get(0)->NameForCut1, "");
  EXPECT_EQ(atoms->Get(1)->NameForCut2, "O 2");
  // Carbon holds AOs 1..15, so 15 * 16 / 2 = 120.
  EXPECT_EQ(atoms->Get(0)->Contribution, 15.0 * 16 / 2);
  for (int g : {kGroupByAO, kGroupByShell, kGroupByAngleShell, kGroupByAtom})
    EXPECT_EQ(Sum(*m.Rows(g, 0)), 30.0 * 31 / 2) << g;
  // Grouping values 5 and -1 give an empty list.
  EXPECT_EQ(m.Rows(5, 0)->Count(), 0);
  EXPECT_EQ(m.Rows(-1, 0)->Count(), 0);
}

TEST(Composition, LabelsOfLayoutOnePadded) {
  TCO m;
  // Layout 1 uses fixed-width columns for symbol, atom number, shell number and function.
  EXPECT_EQ(m.Rows(kGroupByAO, 1)->Get(6)->Name, "C  1   2   px     ");
  // Index 14 is the last cartesian d function, shell number 1.
  EXPECT_EQ(m.Rows(kGroupByAO, 1)->Get(14)->Name, "C  1   1   dyz    ");
  EXPECT_EQ(m.Rows(kGroupByShell, 1)->Get(4)->Name, "C  1   2   p      ");
  EXPECT_EQ(m.Rows(kGroupByAngleShell, 1)->Get(1)->Name, "C  1       p      ");
  EXPECT_EQ(m.Rows(kGroupByAtom, 1)->Get(1)->Name, "O  2  ");
  TListOfAtomsGroups groups(m.atoms.get());
  auto g = std::make_unique<TGroupOfAtoms>(m.atoms.get(), TIntegerList({1}));
  g->Name = "  Ring ";
  groups.Add(std::move(g));
  auto rows = m.Rows(kGroupByFragment, 2, &groups);
  // The group name is trimmed and padded to ten characters; the leftover atom forms the "Other"
  // row.
  EXPECT_EQ(Names(*rows), (std::vector<std::string>{"Ring      ", "Other     "}));
  EXPECT_EQ(rows->Get(0)->NameForCut2, "Ring");
  // Names longer than the column are not cut; a two-letter symbol fills A.
  TAtoms cl;
  calctest::AddAtom(cl, "Cl", 17, 0, 0, 0);
  // A four-digit number is not cut to fit its column.
  cl.Get(0)->Number = 1234;
  cl.Get(0)->AOs.Add(1, 1);
  TAOStructure s(cl, kOrderGaussian);
  TRealList one;
  one.Add(1.0);
  EXPECT_EQ(TMoUnit::GetRealPlusNameList(one, s, nullptr, 0, kGroupByAO, 1, false, 0)->Get(0)->Name,
            "Cl 1234 1   s      ");
  // In layout 0 a two-letter symbol leaves no space before the number.
  EXPECT_EQ(TMoUnit::GetRealPlusNameList(one, s, nullptr, 0, kGroupByAO, 0, false, 0)->Get(0)->Name, "Cl1234-1s");
}

TEST(Composition, ComponentSuffixes) {
  TCO m;
  const struct {
    bool incl;
    int comp;
    const char* suffix;
  } cases[] = {{true, 0, "_a"}, {true, 2, "_b"}, {true, 4, "_Sa"}, {true, 6, "_Sb"},
               {true, 1, ""},   {true, 3, ""},   {false, 4, ""},   {true, -4, ""}};
  for (const auto& c : cases) {
    const std::string s = c.suffix;
    EXPECT_EQ(CompositionSuffix(c.incl, c.comp), s);
    EXPECT_EQ(m.Rows(kGroupByAO, 0, nullptr, 0, c.incl, c.comp)->Get(6)->Name, "C 1-2px" + s);
    EXPECT_EQ(m.Rows(kGroupByAO, 0, nullptr, 0, c.incl, c.comp)->Get(6)->NameForCut1, "2px" + s);
    // In shell names the suffix sits between the letter and the shell number; in atom names it
    // sits before the number.
    EXPECT_EQ(m.Rows(kGroupByShell, 0, nullptr, 0, c.incl, c.comp)->Get(4)->Name, "C 1-p" + s + "2");
    EXPECT_EQ(m.Rows(kGroupByAngleShell, 0, nullptr, 0, c.incl, c.comp)->Get(1)->Name, "C 1-p" + s);
    EXPECT_EQ(m.Rows(kGroupByAtom, 0, nullptr, 0, c.incl, c.comp)->Get(0)->Name, "C " + s + "1");
  }
}

TEST(Composition, PlainCoefficientsAreAlwaysPerAO) {
  TCO m;
  for (int groupBy : {0, 1, 2, 3, 4, 9}) {
    // contributionType 2 ignores groupBy and always gives 30 per-AO rows holding the plain values.
    auto rows = m.Rows(groupBy, 0, nullptr, 2);
    ASSERT_EQ(rows->Count(), 30) << groupBy;
    EXPECT_EQ(rows->Get(6)->Name, "C 1-2px");
    EXPECT_EQ(rows->Get(29)->Contribution, 30.0);
  }
}

TEST(Composition, FragmentsThenTheRestGroupWhenItHoldsAtoms) {
  TCO m;
  TListOfAtomsGroups groups(m.atoms.get());
  auto rows = m.Rows(kGroupByFragment, 0, &groups);
  // With no groups, every atom falls into a single "Other" row.
  ASSERT_EQ(rows->Count(), 1);
  EXPECT_EQ(rows->Get(0)->Name, "Other");
  EXPECT_EQ(rows->Get(0)->Contribution, 30.0 * 31 / 2);
  EXPECT_EQ(m.Rows(kGroupByFragment, 0, &groups, 0, true, 4)->Get(0)->Name, "Other_Sa");
  // A null group list acts like an empty one.
  EXPECT_EQ(Names(*m.Rows(kGroupByFragment, 0, nullptr)), (std::vector<std::string>{"Other"}));

  auto o = std::make_unique<TGroupOfAtoms>(m.atoms.get(), TIntegerList({1}));
  o->Name = "Oxygen";
  groups.Add(std::move(o));
  rows = m.Rows(kGroupByFragment, 0, &groups);
  EXPECT_EQ(Names(*rows), (std::vector<std::string>{"Oxygen", "Other"}));
  // Oxygen holds AOs 16..30: 15 * 15 + 120 = 345.
  EXPECT_EQ(rows->Get(0)->Contribution, 15.0 * 15 + 15.0 * 16 / 2);
  EXPECT_EQ(rows->Get(1)->Contribution, 15.0 * 16 / 2);
  auto c = std::make_unique<TGroupOfAtoms>(m.atoms.get(), TIntegerList({0}));
  c->Name = "Carbon";
  groups.Add(std::move(c));
  // Once the groups cover every atom, the "Other" row is dropped.
  EXPECT_EQ(Names(*m.Rows(kGroupByFragment, 0, &groups)), (std::vector<std::string>{"Oxygen", "Carbon"}));
}

// A contribution list shorter than the AOs (an orbital with fewer coefficients) gives rows, not
// an index error.
TEST(Composition, ShortContributionList) {
  TCO m;
  TRealList l;
  l.Add(0.5);
  TAOStructure s(*m.atoms, kOrderGaussian);
  // Missing entries count as zero, so oxygen gets 0.0.
  auto rows = TMoUnit::GetRealPlusNameList(l, s, nullptr, 0, kGroupByAtom, 0, false, 0);
  ASSERT_EQ(rows->Count(), 2);
  EXPECT_EQ(rows->Get(0)->Contribution, 0.5);
  EXPECT_EQ(rows->Get(1)->Contribution, 0.0);
}

// ---- on a calculation -------------------------------------------------------------------------

TEST(Composition, OfAnOrbitalOfACalculation) {
  poptest::TWater w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  TMoUnit& u = *w.unit;
  // The overlap matrix is needed for the per-atom contributions of types 0 and 1.
  ASSERT_TRUE(u.CalcOverlapMatrix());
  auto g = std::make_unique<TGroupOfAtoms>(u.LstOfAtoms(), TIntegerList({1, 2}));
  g->Name = "HH";
  u.AtomsGroups()->Add(std::move(g));
  const TCustomOrbitals* orbs = u.MoList()->ActiveOrbitals();
  for (int k = 0; k < orbs->Count(); ++k) {
    const TCustomOrbital* mo = orbs->Get(k);
    for (int type : {0, 1}) {
      auto atoms = u.GetRealPlusNameList(mo, type, kGroupByAtom, 0, nullptr);
      ASSERT_EQ(atoms->Count(), 3);
      // For both types, the shares of the three atoms sum to 1 for each orbital.
      EXPECT_NEAR(Sum(*atoms), 1.0, 1e-10);
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(atoms->Get(a)->Contribution,
                    GetAtomContribution(*u.LstOfAtoms()->Get(a), mo->OccList, u.OverlapMatrix(), type), 1e-12);
      auto frags = u.GetRealPlusNameList(mo, type, kGroupByFragment, 0, nullptr);
      ASSERT_EQ(Names(*frags), (std::vector<std::string>{"HH", "Other"}));
      // HH holds atoms 1 and 2, so "Other" equals atom 0's contribution.
      EXPECT_NEAR(frags->Get(1)->Contribution, atoms->Get(0)->Contribution, 1e-12);
    }
  }
  // A null orbital gives an empty list.
  EXPECT_EQ(u.GetRealPlusNameList(nullptr, 0, kGroupByAtom, 0, nullptr)->Count(), 0);
  // A structure handed in is used (and freed) in place of the calculation's own.
  auto s = std::make_unique<TAOStructure>(*u.LstOfAtoms(), kOrderGaussian);
  // Type 2 gives one row per AO of water's 19.
  EXPECT_EQ(u.GetRealPlusNameList(orbs->Get(0), 2, kGroupByAO, 0, std::move(s))->Count(), 19);
}

TEST(Composition, SortedAORowsThroughTheFilter) {
  poptest::TWater w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  TMoUnit& u = *w.unit;
  const TCustomOrbital* mo = u.MoList()->ActiveOrbitals()->Get(2);
  // Rows come sorted by descending absolute value.
  auto all = u.GetSortedListOfAONamesAndContributions(2, 0, nullptr);
  ASSERT_EQ(all->Count(), 19);
  for (int i = 1; i < all->Count(); ++i)
    EXPECT_GE(std::fabs(all->Get(i - 1)->Contribution), std::fabs(all->Get(i)->Contribution));
  // The first operation gives coefficients whatever the type.
  double maxAbs = 0;
  for (double c : mo->OccList) maxAbs = std::max(maxAbs, std::fabs(c));
  // The first row's magnitude equals the largest coefficient of orbital 2.
  EXPECT_EQ(std::fabs(all->Get(0)->Contribution), maxAbs);
  // Rows are named as the atoms name their AOs.
  for (int i = 0; i < all->Count(); ++i) {
    const TAONamesAndContributions* r = all->Get(i);
    ASSERT_TRUE(r->AO && r->Atom);
    // Each row's atom is the parent atom of its AO.
    EXPECT_EQ(r->Atom, r->AO->ParentAtom);
  }
  TAOFilter f;
  f.SetFilterOptions("H", "s");
  auto hs = u.GetSortedListOfAONamesAndContributions2(2, 0, &f);
  ASSERT_EQ(hs->Count(), 4);  // two s functions on each hydrogen
  for (int i = 0; i < hs->Count(); ++i) EXPECT_EQ(hs->Get(i)->Atom->Name, "H");
  // The second operation gives the values of the type: shares of the squares sum to 1.
  auto shares = u.GetSortedListOfAONamesAndContributions2(2, 0, nullptr);
  double sum = 0;
  for (int i = 0; i < shares->Count(); ++i) sum += shares->Get(i)->Contribution;
  EXPECT_NEAR(sum, 1.0, 1e-12);
  // Orbital indices 99 and -1 are out of range and give empty lists.
  EXPECT_EQ(u.GetSortedListOfAONamesAndContributions(99, 0, nullptr)->Count(), 0);
  EXPECT_EQ(u.GetSortedListOfAONamesAndContributions2(-1, 1, nullptr)->Count(), 0);
}
