// Analyses on atom groups: the check of a typed atom-number text with its hints, contributions of
// atoms and fragments to orbitals (simple and Mulliken, the cached tables), fragment valences
// against the population analysis, and the bond rule between two atoms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chem/elements.h"
#include "chem/molecule3d.h"
#include "orbitals/atomgroups.h"
#include "orbitals/populations.h"
#include "population_test_util.h"

using namespace zt;

namespace {

// Atoms with the given symbols numbered first, first + 1, ...
std::unique_ptr<TAtoms> MakeAtoms(const std::vector<std::string>& symbols, int first = 1) {
  // Atoms lie on the x axis at 0, 1, 2, ... with numbers first, first + 1, ...
  auto atoms = std::make_unique<TAtoms>(true);
  for (size_t i = 0; i < symbols.size(); ++i) {
    auto a = std::make_unique<TAtom>(1.0 * i, 0.0, 0.0, symbols[i]);
    a->Number = first + static_cast<int>(i);
    atoms->Add(std::move(a));
  }
  return atoms;
}

// Five atoms with groups A (atoms 1, 2) and B (atom 4).
struct TFiveAtoms {
  // Declared before groups, so atoms exists when groups is built from atoms.get().
  std::unique_ptr<TAtoms> atoms = MakeAtoms({"C", "C", "O", "N", "H"});
  std::unique_ptr<TListOfAtomsGroups> groups = std::make_unique<TListOfAtomsGroups>(atoms.get());
  TFiveAtoms() {
    // Group A holds indices 0 and 1, shown to the user as atoms 1 and 2. Group B holds index 3,
    // atom 4.
    auto a = std::make_unique<TGroupOfAtoms>(atoms.get(), TIntegerList({0, 1}));
    a->Name = "A";
    groups->Add(std::move(a));
    auto b = std::make_unique<TGroupOfAtoms>(atoms.get(), TIntegerList({3}));
    b->Name = "B";
    groups->Add(std::move(b));
  }
  TRep Check(const std::string& text, int edited = -1) {
    // Every check proposes a group named "New" with a fixed colour. edited is the index of the
    // group being changed, or -1 for none.
    return CheckNewGroupOfAtoms(text, "New", 0x123456, edited, groups.get(), atoms.get());
  }
};

unsigned Bits(std::initializer_list<TKindOfRepItem> items) {
  // Folds the listed kinds into one bit mask, for comparison with a report's bits.
  TKindOfRep k;
  for (auto i : items) k.Include(i);
  return k.Bits();
}

}  // namespace

// ---- the check of a typed text ------------------------------------------------------------------

TEST(GroupCheck, FindingsAndHintsOnFiveAtoms) {
  struct TCase {
    const char* text;
    int edited;
    unsigned kinds;
    const char* hint;
  };
  // Each case gives the text, the group being edited, the expected kinds and the hint. A range end
  // of 0, a descending range and a dangling dash are all syntax errors. Clashes with A and B are
  // reported alongside too-big or repeated values.
  const TCase cases[] = {
      {"4-7", -1, Bits({kTooBigValue, kNumbsWasInOtherGroup}), "The value 7 is too big. It must be in 1..5"},
      {"1,2,2", -1, Bits({kRepeatedVelue, kNumbsWasInOtherGroup}), "The value 2 repeated more then one time"},
      {"0-2", -1, Bits({kBadSynt}), "Syntax error"},
      {"3-1", -1, Bits({kBadSynt}), "Syntax error"},
      {"1-", -1, Bits({kBadSynt}), "Syntax error"},
      {"3-4", -1, Bits({kNumbsWasInOtherGroup}), "This group repeats following numbers:\r   4 in \"B\" group\r"},
      {"3-4", 1, Bits({kAllGood}), ""},
      {"3, 5", -1, Bits({kAllGood}), ""},
      {"1-5", -1, Bits({kNumbsWasInOtherGroup}),
       "This group repeats following numbers:\r   1, 2 in \"A\" group\r   4 in \"B\" group\r"},
  };
  for (const auto& c : cases) {
    // A fresh fixture per case, so no check sees groups left by another.
    TFiveAtoms f;
    const TRep rep = f.Check(c.text, c.edited);
    EXPECT_EQ(rep.KindOfRep.Bits(), c.kinds) << c.text;
    EXPECT_EQ(GetRepHint(rep, f.atoms.get()), c.hint) << c.text;
    // A group is made exactly when the report is all good.
    EXPECT_EQ(rep.GroupOfAtoms != nullptr, rep.KindOfRep.Contains(kAllGood)) << c.text;
  }
  TFiveAtoms f;
  // The stored values are zero-based: typed 7 gives BigValue 6, and typed 2 gives RepeatedValue 1.
  EXPECT_EQ(f.Check("4-7").BigValue, 6);
  EXPECT_EQ(f.Check("1,2,2").RepeatedValue, 1);
  EXPECT_EQ(f.Check("3-4").NumbsWasInOtherGroup, "   4 in \"B\" group\r");
}

TEST(GroupCheck, PassingTextMakesTheNamedGroupWithNormalisedText) {
  auto atoms = MakeAtoms({"C", "C", "C", "C", "C", "C", "C", "C"});
  TListOfAtomsGroups none(atoms.get());
  const struct {
    const char* text;
    const char* normalised;
  } cases[] = {{"1,2,3,5", "1 - 3, 5"}, {" 7 - 8 ", "7, 8"}, {"8,1", "1, 8"}, {"2-4,6-8", "2 - 4, 6 - 8"}};
  for (const auto& c : cases) {
    TRep rep = CheckNewGroupOfAtoms(c.text, "Ring", 0x00FF00, -1, &none, atoms.get());
    ASSERT_TRUE(rep.GroupOfAtoms) << c.text;
    EXPECT_EQ(rep.GroupOfAtoms->AtomsNumbersAsString, c.normalised);
    EXPECT_EQ(rep.GroupOfAtoms->Name, "Ring");
    EXPECT_EQ(rep.GroupOfAtoms->Color, 0x00FF00u);
    EXPECT_EQ(rep.GroupOfAtoms->Atoms.Count(), rep.GroupOfAtoms->AtomNumbersList.Count());
  }
}

TEST(GroupCheck, TooSmallAgainstTheAtomsNumbers) {
  // Numbers start at 3, so the allowed range in the hint is 3..5, not 1..n.
  auto atoms = MakeAtoms({"C", "O", "H"}, 3);  // numbers 3..5
  // A null group list is accepted: only the range of numbers is checked.
  const TRep rep = CheckNewGroupOfAtoms("1-2", "X", 0, -1, nullptr, atoms.get());
  EXPECT_TRUE(rep.KindOfRep.Contains(kTooSmallValue));
  // Typed 1 is stored zero-based as 0.
  EXPECT_EQ(rep.SmallValue, 0);
  EXPECT_EQ(GetRepHint(rep, atoms.get()), "The value 1 is too small. It must be in 3..5");
  EXPECT_FALSE(rep.GroupOfAtoms);
}

// Whatever is typed into the field, the check answers with findings: no exception, no hang, no
// group of atoms that are not there.
TEST(GroupCheck, AnyTypedTextGivesAFinding) {
  TFiveAtoms f;
  // Very long inputs: a million commas, and 500,001 copies of "1". They check that no finding is
  // lost or too slow on size.
  std::string commas(1'000'000, ',');
  std::string ones;
  for (int i = 0; i < 500'000; ++i) ones += "1,";
  ones += "1";
  // Covers overflowing numbers, non-ASCII bytes, wrong separators, signs and letters. Every one
  // must give a non-empty hint and no group.
  const std::vector<std::string> bad = {"",      "   ",        ",,,",          commas,     ones, "99999999999",
                                        "1-2147483648", "1-2147483647", "1-10000000", "\xC3\xA4", "\xEF\xBC\x91",
                                        "1;2",   "1.5",         "-3",           "1--2",     "a-b", "3-"};
  for (const auto& text : bad) {
    TRep rep;
    ASSERT_NO_THROW(rep = f.Check(text)) << text.substr(0, 20);
    EXPECT_FALSE(rep.KindOfRep.Contains(kAllGood)) << text.substr(0, 20);
    EXPECT_FALSE(rep.GroupOfAtoms) << text.substr(0, 20);
    EXPECT_FALSE(GetRepHint(rep, f.atoms.get()).empty()) << text.substr(0, 20);
  }
  // An empty text holds no number: a syntax error rather than "the value 0 is too small".
  EXPECT_EQ(GetRepHint(f.Check(""), f.atoms.get()), "Syntax error");
  // The long repeated list is reported by its first repeated value.
  EXPECT_EQ(GetRepHint(f.Check(ones), f.atoms.get()), "The value 1 repeated more then one time");
}

TEST(GroupCheck, AddNewGroupFromStringIgnoresOtherGroups) {
  TFiveAtoms f;
  // "4-5" overlaps group B yet is accepted, because this path does not check other groups. The new
  // group is appended at index 2.
  TRep rep = f.groups->AddNewGroupFromString("4-5", "C", 0x0000FF);
  EXPECT_TRUE(rep.KindOfRep.Contains(kAllGood));
  ASSERT_EQ(f.groups->Count(), 3);
  EXPECT_EQ(f.groups->Get(2)->Name, "C");
  EXPECT_EQ(f.groups->Get(2)->AtomsNumbersAsString, "4, 5");
  rep = f.groups->AddNewGroupFromString("5-6", "D", 0);
  // An out-of-range number still rejects the text, and the group count stays 3.
  EXPECT_TRUE(rep.KindOfRep.Contains(kTooBigValue));
  EXPECT_EQ(f.groups->Count(), 3);
}

// ---- contributions ------------------------------------------------------------------------------

namespace {

// Closed-shell water (O, H, H; 19 functions, orbitals orthonormal in the basis overlap, 5
// occupied) with fragments "OH" = {O, H1} and "nothing else"; the rest group is H2.
struct TWaterGroups {
  // Declared before u, which refers into w.unit.
  poptest::TWater w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  TMoUnit& u = *w.unit;
  TWaterGroups() {
    // The fragment OH holds atom indices 0 and 1. Everything else, here the second H, falls to the
    // rest group.
    auto g = std::make_unique<TGroupOfAtoms>(u.LstOfAtoms(), TIntegerList({0, 1}));
    g->Name = "OH";
    u.AtomsGroups()->Add(std::move(g));
  }
};

}  // namespace

TEST(GroupContributions, TablesSumToOneAndMatchTheGroupContribution) {
  TWaterGroups t;
  TListOfAtomsGroups& groups = *t.u.AtomsGroups();
  const TCustomOrbitals* orbs = t.u.MoList()->ActiveOrbitals();
  // Kind 1 is the Mulliken table and needs an overlap, so with nullptr it stays unset. Kind 0 is
  // the simple table.
  groups.CalcContributionsfunction(orbs, nullptr, 1, "water");
  EXPECT_FALSE(groups.FContrMull) << "a Mulliken table needs the overlap";
  groups.CalcContributionsfunction(orbs, nullptr, 0, "water");
  groups.CalcContributionsfunction(orbs, t.w.s.get(), 1, "water");
  ASSERT_TRUE(groups.FContrSimple && groups.FContrMull);
  ASSERT_EQ(groups.FContrSimple->RowsN(), orbs->Count());
  // One column per fragment: OH, then the rest group.
  ASSERT_EQ(groups.FContrSimple->ColsN(), 2);
  const TGroupOfAtoms* rest = groups.RestGroupOfAtoms();
  ASSERT_EQ(rest->Atoms.Count(), 1);
  for (int k = 0; k < orbs->Count(); ++k) {
    const TRealArray& c = orbs->Get(k)->OccList;
    EXPECT_NEAR(groups.FContrSimple->GetItem(k, 0) + groups.FContrSimple->GetItem(k, 1), 1.0, 1e-12);
    EXPECT_NEAR(groups.FContrMull->GetItem(k, 0) + groups.FContrMull->GetItem(k, 1), 1.0, 1e-10);
    EXPECT_NEAR(groups.FContrSimple->GetItem(k, 0), groups.Get(0)->GetGroupContribution(c, nullptr, 0), 1e-14);
    EXPECT_NEAR(groups.FContrMull->GetItem(k, 0), groups.Get(0)->GetGroupContribution(c, t.w.s.get(), 1), 1e-12);
    EXPECT_NEAR(groups.FContrMull->GetItem(k, 1), rest->GetGroupContribution(c, t.w.s.get(), 1), 1e-12);
    // An independent reading of the Mulliken share: sum over the group's functions of c_i (S c)_i.
    double ref = 0;
    const TAtom* h2 = t.u.LstOfAtoms()->Get(2);
    for (int i = h2->FirstPosInOccLst; i <= h2->LastPosInOccLst; ++i)
      for (int j = 0; j < t.w.s->Size(); ++j) ref += c[i] * t.w.s->GetItem(i, j) * c[j];
    EXPECT_NEAR(groups.FContrMull->GetItem(k, 1), ref, 1e-12);
  }
  // Each table is computed once per list.
  TRecMatrix* before = groups.FContrSimple.get();
  // A repeat call for the same list keeps the same table object.
  groups.CalcContributionsfunction(orbs, nullptr, 0, "water");
  EXPECT_EQ(groups.FContrSimple.get(), before);
}

TEST(GroupContributions, MullikenSharesOfOccupiedOrbitalsGiveTheGrossPopulations) {
  TWaterGroups t;
  ASSERT_TRUE(t.u.CalcGrossList());
  const std::vector<double> gross = SumPerAtom(*t.u.LstOfAtoms(), *t.u.GrossList());
  const TCustomOrbitals* orbs = t.u.MoList()->ActiveOrbitals();
  for (int a = 0; a < t.u.LstOfAtoms()->Count(); ++a) {
    double sum = 0;
    for (int k = 0; k < orbs->Count(); ++k)
      sum += orbs->Get(k)->OccupationNum * GetAtomContribution(*t.u.LstOfAtoms()->Get(a), orbs->Get(k)->OccList,
                                                                t.u.OverlapMatrix(), 1);
    EXPECT_NEAR(sum, gross[static_cast<size_t>(a)], 1e-10) << "atom " << a + 1;
  }
}

TEST(GroupContributions, EdgeInputsGiveZeroNotFailures) {
  auto atoms = MakeAtoms({"C", "H"});
  atoms->Get(0)->FirstPosInOccLst = 0;
  atoms->Get(0)->LastPosInOccLst = 1;
  atoms->Get(1)->FirstPosInOccLst = 2;
  // Functions 2..5 run past the three coefficients, and only index 2 is used.
  atoms->Get(1)->LastPosInOccLst = 5;  // past the coefficients
  TGroupOfAtoms g(atoms.get(), TIntegerList({0, 1}));
  const TRealArray zero(3, 0.0);
  // An all-zero orbital gives 0 rather than dividing 0 by 0.
  EXPECT_EQ(g.GetGroupContribution(zero, nullptr, 0), 0.0);
  const TRealArray c = {1.0, 0.0, 1.0};
  // Simple share: the atom's squared coefficients over the total, here 1 / (1 + 0 + 1) = 0.5.
  EXPECT_NEAR(GetAtomContribution(*atoms->Get(1), c, nullptr, 0), 0.5, 1e-15);
  // Kind 1 without an overlap, and kind 2, both give 0.
  EXPECT_EQ(GetAtomContribution(*atoms->Get(1), c, nullptr, 1), 0.0);  // no overlap
  EXPECT_EQ(GetAtomContribution(*atoms->Get(1), c, nullptr, 2), 0.0);
  TQMatrix s(2);  // smaller than the coefficients: only its functions count
  s.SetItem(0, 0, 1);
  s.SetItem(1, 1, 1);
  // With a 2 x 2 identity overlap, C's functions 0..1 give 1*1*1 + 0 = 1. H's function 2 lies
  // outside S and gives 0.
  EXPECT_NEAR(GetAtomContribution(*atoms->Get(0), c, &s, 1), 1.0, 1e-15);
  EXPECT_EQ(GetAtomContribution(*atoms->Get(1), c, &s, 1), 0.0);
  TAtom noFunctions;
  EXPECT_EQ(GetAtomContribution(noFunctions, c, &s, 0), 0.0);
}

// ---- fragment valences --------------------------------------------------------------------------

TEST(GroupValences, AgainstTheAtomValencesOfThePopulationAnalysis) {
  poptest::TWater w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  TMoUnit& u = *w.unit;
  ASSERT_TRUE(u.CalcBOVAL());
  auto report = MakeAtomPopulationReport(u);
  ASSERT_TRUE(report);
  TAtoms* atoms = u.LstOfAtoms();
  // The whole molecule has no atoms outside it, so its valence is 0.
  const TGroupOfAtoms whole(atoms, TIntegerList({0, 1, 2}));
  EXPECT_NEAR(whole.GetFullValence(u.FullValList(), u.InterAtomicDSDS()), 0.0, 1e-9);
  EXPECT_EQ(whole.GetValence(u.MayerMatrix()), 0.0);
  for (int a = 0; a < 3; ++a) {
    const TGroupOfAtoms one(atoms, TIntegerList({a}));
    double mayer = 0;
    for (int b = 0; b < 3; ++b)
      if (b != a) mayer += report->BondOrders->GetItem(a, b);
    EXPECT_NEAR(one.GetFullValence(u.FullValList(), u.InterAtomicDSDS()), report->FullValence[static_cast<size_t>(a)],
                1e-12);
    EXPECT_NEAR(one.GetFullValence(u.FullValList(), u.InterAtomicDSDS()), mayer, 1e-9);
    EXPECT_NEAR(one.GetValence(u.MayerMatrix()), mayer, 1e-9);
  }
  // A fragment of two atoms: its valence is its bonds to the rest, counted either way.
  const TGroupOfAtoms oh(atoms, TIntegerList({0, 1}));
  // The fragment's valence counts only bonds that leave it: O-H2 plus H1-H2.
  const double toRest = report->BondOrders->GetItem(0, 2) + report->BondOrders->GetItem(1, 2);
  EXPECT_NEAR(oh.GetValence(u.MayerMatrix()), toRest, 1e-9);
  EXPECT_NEAR(oh.GetFullValence(u.FullValList(), u.InterAtomicDSDS()), toRest, 1e-9);
  // Missing inputs.
  EXPECT_EQ(oh.GetValence(nullptr), 0.0);
  EXPECT_EQ(oh.GetFullValence(nullptr, u.InterAtomicDSDS()), 0.0);
  EXPECT_EQ(oh.GetFullValence(u.FullValList(), nullptr), 0.0);
}

// ---- bond rule ----------------------------------------------------------------------------------

TEST(GroupBondRule, CovalentRadiiPlusThreeTenths) {
  auto atoms = MakeAtoms({"C", "C"});
  // The limit is in angstrom: twice carbon's covalent radius plus 0.3.
  const double limit = 2 * GetAtomDataOfAtom(*atoms->Get(0)).CovalentRadius + 0.3;  // Angstrom
  atoms->Get(0)->Charge = 6;
  atoms->Get(1)->Charge = 6;
  // 2.9 bohr is about 1.535 angstrom, and 0.529177210818 converts bohr to angstrom.
  atoms->Get(1)->X = 2.9;
  EXPECT_EQ(IsBondBetweenAtoms(*atoms->Get(0), *atoms->Get(1)), limit >= 2.9 * 0.529177210818);
  EXPECT_TRUE(IsBondBetweenAtoms(*atoms->Get(0), *atoms->Get(1)));
  // Stepping 0.01 angstrom past the limit and then inside it pins the comparison to the limit
  // itself.
  atoms->Get(1)->X = (limit + 0.01) / 0.529177210818;
  EXPECT_FALSE(IsBondBetweenAtoms(*atoms->Get(0), *atoms->Get(1)));
  atoms->Get(1)->X = (limit - 0.01) / 0.529177210818;
  EXPECT_TRUE(IsBondBetweenAtoms(*atoms->Get(0), *atoms->Get(1)));
}
