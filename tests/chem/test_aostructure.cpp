// AO structure: cutting atoms' AO lists into shells and angle shells, atom copies in other orders.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "chem/shells.h"

using namespace zt;

namespace {

// Ordering codes looped over by the two exhaustive tests below; the first of them asserts that
// each code has at least one shell list for L 0..8.
const int kOrderingCodes[] = {1, 2, 3, 4, 7, 8, 9, 10, 11, 20, 25, 26, 100};

// Builds an atom at the origin with one AO per code, in the given order. SetSelfAsParentToAOs runs
// before ownership moves into atoms, so every AO already points back at its atom.
TAtom* AddAtom(TAtoms& atoms, const std::vector<int>& codes, const char* name = "C") {
  auto a = std::make_unique<TAtom>(0, 0, 0, name);
  for (int c : codes) a->AOs.Add(0, c);
  a->SetSelfAsParentToAOs();
  // The raw pointer is taken before the move, because a is empty afterwards; it stays valid as
  // long as atoms holds the atom.
  TAtom* p = a.get();
  atoms.Add(std::move(a));
  return p;
}

// Flattens shells into one code list per shell, in stored order, so a whole cut can be checked
// with a single ==.
std::vector<std::vector<int>> ShellCodes(const TShells& shells) {
  std::vector<std::vector<int>> r;
  for (int i = 0; i < shells.Count(); ++i) {
    std::vector<int> s;
    for (int k = 0; k < shells.Get(i)->Count(); ++k) s.push_back(shells.Get(i)->Get(k)->Symmetry());
    r.push_back(s);
  }
  return r;
}

// One shell list with its L and form; Describe turns it into a failure text such as "code 2 L 2
// cartesian", so form must be 0..2 to index forms.
struct ShellForm {
  int L;
  int form;  // 0 cartesian, 1 pure with contaminants, 2 pure without
  std::vector<int> codes;
  std::string Describe(int code) const {
    static const char* forms[] = {"cartesian", "pure+contaminants", "pure"};
    return "code " + std::to_string(code) + " L " + std::to_string(L) + " " + forms[form];
  }
};

// Every shell list an ordering code has for L 0..8 (lists of code 0 are no real shells).
std::vector<ShellForm> ShellsOf(int code) {
  std::vector<ShellForm> r;
  for (int L = 0; L <= 8; ++L)
    for (int form = 0; form < 3; ++form) {
      // Form 0 asks for the cartesian list, form 1 for the pure list with contaminants, form 2 for
      // the pure list without them.
      auto codes = GetShellAOCodes(L, form != 0, code, form == 2);
      // The code has no list for this L and form.
      if (!codes || codes->empty()) continue;
      // A pure list of exactly 2L+1 codes carries no contaminant, e.g. 5 for L 2, so only a longer
      // list such as 6 codes is kept as a separate form 1.
      if (form == 1 && codes->size() == static_cast<size_t>(2 * L + 1)) continue;  // same as form 2
      r.push_back({L, form, *codes});
    }
  return r;
}

}  // namespace

// For every ordering code and every L it has lists for: an atom whose AO list is made of shells in
// that order is cut back into exactly those shells, whatever shell comes before or after.
TEST(AOStructure, EveryShellListIsCutBackIntoItsShells) {
  for (int code : kOrderingCodes) {
    const auto shells = ShellsOf(code);
    // ASSERT ends the whole test, since an ordering code with no shell lists would make the pair
    // loops test nothing.
    ASSERT_FALSE(shells.empty()) << code;
    // A set, so a faulty shell is reported once although it fails in many pairs.
    std::set<std::string> mismatches;
    for (const auto& a : shells)
      for (const auto& b : shells) {
        TAtoms atoms;
        std::vector<int> list = a.codes;
        // The list a, b, a puts shell a at the start and after another shell, and b between two
        // neighbours; pairs with a equal to b are included.
        list.insert(list.end(), b.codes.begin(), b.codes.end());
        list.insert(list.end(), a.codes.begin(), a.codes.end());
        AddAtom(atoms, list);
        std::vector<std::vector<int>> got;
        // A list that does not fit the code makes the constructor throw EAOListMismatch, which is
        // recorded as an empty cut and so as a mismatch.
        try {
          TAOStructure st(atoms, code);
          got = ShellCodes(st.GetAtomAOs(0)->Shells);
        } catch (const EAOListMismatch&) {
          got = {};
        }
        const std::vector<std::vector<int>> want = {a.codes, b.codes, a.codes};
        if (got != want) {
          // name the shell that is not cut right
          TAtoms one;
          // To find the culprit, a is cut on its own: if that works, b is blamed, otherwise a.
          AddAtom(one, a.codes);
          bool aAlone = false;
          try {
            TAOStructure st(one, code);
            aAlone = ShellCodes(st.GetAtomAOs(0)->Shells) == std::vector<std::vector<int>>{a.codes};
          } catch (const EAOListMismatch&) {
          }
          mismatches.insert(aAlone ? b.Describe(code) : a.Describe(code));
        }
      }
    // Failures are reported only after all pairs, one line per distinct shell.
    for (const auto& m : mismatches) ADD_FAILURE() << "not cut back into its shell: " << m;
  }
}

// Atom copies in another order, structured again with that order, give that order's shells.
TEST(AOStructure, CopiesInEveryOrderReproduceTheirShells) {
  for (int target : kOrderingCodes) {
    // one shell of every L 0..8 in the default order, cartesian and pure
    TAtoms cartAtoms, pureAtoms;
    std::vector<int> cart, pure;
    // One shell of each L in the default order; value() relies on the default order having lists
    // for all of L 0..8, as the count of 9 shells below checks.
    for (int L = 0; L <= 8; ++L) {
      const auto c = GetShellAOCodes(L, false, kOrderDefault, false).value();
      const auto p = GetShellAOCodes(L, true, kOrderDefault, false).value();
      cart.insert(cart.end(), c.begin(), c.end());
      pure.insert(pure.end(), p.begin(), p.end());
    }
    AddAtom(cartAtoms, cart);
    AddAtom(pureAtoms, pure);
    // Variant 0 makes a cartesian copy, 1 a pure copy with contaminants, 2 a pure copy without
    // them.
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE("target " + std::to_string(target) + " variant " + std::to_string(variant));
      // The source is always structured in the default order; only the copy uses the target order.
      TAOStructure st(variant == 0 ? cartAtoms : pureAtoms, kOrderDefault);
      ASSERT_EQ(st.GetAtomAOs(0)->Shells.Count(), 9);
      auto copy = variant == 0 ? st.GetCartAtoms(target) : st.GetPureAtoms(target, variant == 2);
      std::vector<std::vector<int>> want;
      for (int L = 0; L <= 8; ++L) {
        // L values whose list is empty under the target are left out of want, since the copies
        // drop such shells.
        auto codes = *GetShellAOCodes(L, variant != 0, target, variant == 2);
        if (!codes.empty()) want.push_back(codes);
      }
      // The copy is structured again with the target code, which only reproduces want if the
      // copy's AOs came out in that order's shell lists.
      TAOStructure again(*copy, target);
      EXPECT_EQ(ShellCodes(again.GetAtomAOs(0)->Shells), want);
      // Guarded because a copy can have no AOs; the check is that the copy's AOs point at the
      // copied atom, not the original.
      if (copy->Get(0)->AOs.Count() > 0) {
        EXPECT_EQ(copy->Get(0)->AOs.Get(0)->ParentAtom, copy->Get(0));
      }
    }
  }
}

TEST(AOStructure, CutsAGaussianAtom) {
  TAtoms atoms;
  AddAtom(atoms, {1, 1, 2, 3, 4, 10, 11, 12, 9, 6, 7});
  TAOStructure st(atoms, kOrderGaussian);
  TAtomAOsItem* a = st.GetAtomAOs(0);
  EXPECT_EQ(ShellCodes(a->Shells),
            (std::vector<std::vector<int>>{{1}, {1}, {2, 3, 4}, {10, 11, 12, 9, 6, 7}}));
  // Shells of equal L share one angle shell, so the two s shells give one L 0 angle shell of 2
  // AOs.
  ASSERT_EQ(a->AngleShells.Count(), 3);
  EXPECT_EQ(a->AngleShells.Get(0)->L, 0);
  EXPECT_EQ(a->AngleShells.Get(0)->Count(), 2);
  EXPECT_EQ(a->AngleShells.Get(1)->L, 1);
  EXPECT_EQ(a->AngleShells.Get(1)->Count(), 3);
  EXPECT_EQ(a->AngleShells.Get(2)->L, 2);
  EXPECT_EQ(a->AngleShells.Get(2)->Count(), 6);
  EXPECT_FALSE(a->AngleShells.Get(2)->IsPure());
  EXPECT_TRUE(a->AngleShells.Get(1)->IsPure());
  EXPECT_EQ(a->AngleShells.GetWithL(2), a->AngleShells.Get(2));
  EXPECT_EQ(a->AngleShells.GetWithL(3), nullptr);
  EXPECT_EQ(a->AngleShells.Get(2)->LAsStr(), "D");
  EXPECT_TRUE(st.IsCart());
  // shells
  const TShell* d = a->Shells.Get(3);
  EXPECT_EQ(d->L(), 2);
  EXPECT_EQ(d->LAsStr(), "D");
  // The d shell starts after 1 + 1 + 3 AOs, so its first AO sits at index 5 of the full list.
  EXPECT_EQ(d->GetNumberInFullAOList(), 5);
  EXPECT_TRUE(d->IsCart());
  // Code 9 is the fourth function of the d shell, so its number in the full list is 5 + 3 = 8.
  EXPECT_EQ(d->GetBySymm(9)->Num(), 8);
  EXPECT_EQ(d->GetBySymm(5), nullptr);
  // The second s shell is the second shell of L 0, hence 2; the first AO of the list lies in the
  // first s shell, hence 1.
  EXPECT_EQ(a->GetMainQuantumNum(*a->Shells.Get(1)), 2);
  EXPECT_EQ(a->GetMainQuantumNum(st.AOItems().Get(0)), 1);
  auto all = st.GetAllShells();
  EXPECT_EQ(all->Count(), 4);
  EXPECT_FALSE(all->OwnsItems());
  EXPECT_EQ(all->GetCartesianSize(), 1 + 1 + 3 + 6);
  EXPECT_EQ(all->GetPureSize(), 1 + 1 + 3 + 5);
  // Per shell s, s, p, d this expects 1, 1, 1 and 2.
  EXPECT_EQ(all->GetPureNumberWithC2VSymm(1), 1 + 1 + 1 + 2);
  // the same atom with pure d
  TAtoms pure;
  AddAtom(pure, {1, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  TAOStructure ps(pure, kOrderGaussian);
  EXPECT_EQ(ps.GetAtomAOs(0)->Shells.Get(3)->Count(), 5);
  EXPECT_TRUE(ps.GetAtomAOs(0)->AngleShells.Get(2)->IsPure());
  // The s and p shells are the same in both atoms, so here only the d shell's form changes the
  // result.
  EXPECT_FALSE(ps.IsCart());
}

TEST(AOStructure, ItemsBeforeTheFirstStartAndCodeZero) {
  TAtoms atoms;
  // The py and pz before the first s start no shell and are left out; the code 0 becomes a shell
  // of its own with L -1.
  AddAtom(atoms, {3, 4, 1, 0, 2, 3, 4});
  TAOStructure st(atoms, kOrderGaussian);
  TAtomAOsItem* a = st.GetAtomAOs(0);
  EXPECT_EQ(ShellCodes(a->Shells), (std::vector<std::vector<int>>{{1}, {0}, {2, 3, 4}}));
  EXPECT_EQ(a->Shells.Get(1)->L(), -1);
  ASSERT_NE(a->AngleShells.GetWithL(-1), nullptr);
  EXPECT_EQ(a->AngleShells.GetWithL(-1)->Count(), 1);
  auto cart = st.GetCartAtoms(kOrderGaussian);
  EXPECT_EQ(cart->Get(0)->AOs.Codes(), (std::vector<int>{1, 2, 3, 4}));  // code 0 and the stray py, pz gone
  auto pureCopy = st.GetPureAtoms(kOrderGaussian, false);
  EXPECT_EQ(pureCopy->Get(0)->AOs.Codes(), (std::vector<int>{1, 2, 3, 4}));
  // Only s and p count here, 1 + 3; the code-0 shell adds nothing.
  EXPECT_EQ(st.GetAllShells()->GetPureSize(), 4);  // the code-0 shell counts nothing
}

TEST(AOStructure, AtomCopiesAndPositions) {
  TAtoms atoms;
  AddAtom(atoms, {1, 1, 2, 3, 4}, "C");                   // 5 AOs
  AddAtom(atoms, {1, 2, 3, 4, 10, 11, 12, 9, 6, 7}, "O");  // s, p, d
  atoms.Get(1)->Charge = 8;
  TAOStructure st(atoms, kOrderGaussian);
  auto cart = st.GetCartAtoms(kOrderGaussian);
  // Positions are inclusive and run on across atoms: carbon's 5 AOs take 0..4, oxygen's 10 take
  // 5..14.
  EXPECT_EQ(cart->Get(0)->FirstPosInOccLst, 0);
  EXPECT_EQ(cart->Get(0)->LastPosInOccLst, 4);
  EXPECT_EQ(cart->Get(1)->FirstPosInOccLst, 5);
  EXPECT_EQ(cart->Get(1)->LastPosInOccLst, 14);
  EXPECT_EQ(cart->Get(1)->Charge, 8);
  EXPECT_EQ(cart->Get(1)->ParentAtoms, cart.get());
  auto pure = st.GetPureAtoms(kOrderDefault, false);
  // The default order puts p as 4, 2, 3 and gives a pure d of 5..9 followed by the contaminant
  // 1000, 10 AOs in all.
  EXPECT_EQ(pure->Get(1)->AOs.Codes(), (std::vector<int>{1, 4, 2, 3, 5, 6, 7, 8, 9, 1000}));
  auto pureNoCont = st.GetPureAtoms(kOrderDefault, true);
  EXPECT_EQ(pureNoCont->Get(1)->AOs.Count(), 9);
  // Without the contaminant oxygen has 1 + 3 + 5 AOs, so its last position is 5 + 9 - 1 = 13.
  EXPECT_EQ(pureNoCont->Get(1)->LastPosInOccLst, 5 + 9 - 1);
  // the originals are untouched
  EXPECT_EQ(atoms.Get(1)->AOs.Count(), 10);
  // The original atom keeps -1 here, as positions are set only on the copies.
  EXPECT_EQ(atoms.Get(1)->FirstPosInOccLst, -1);

  // a cartesian d shell in the default order, pure copy: 6 AOs ending in s(d)
  TAtoms d;
  AddAtom(d, {12, 7, 11, 6, 9, 10});
  TAOStructure ds(d, kOrderDefault);
  auto dp = ds.GetPureAtoms(kOrderDefault, false);
  ASSERT_EQ(dp->Get(0)->AOs.Count(), 6);
  EXPECT_EQ(dp->Get(0)->AOs.Get(5)->Symmetry, 1000);
  EXPECT_EQ(ds.GetPureAtoms(kOrderDefault, true)->Get(0)->AOs.Count(), 5);

  // ordering code 5 has no shells: copies have empty AO lists
  TAOStructure cs(atoms, kOrderColumbus);
  EXPECT_EQ(cs.GetAtomAOs(0)->Shells.Count(), 0);
  // Although code 5 cuts no shells, oxygen still gets three angle shells, for L 0, 1 and 2.
  EXPECT_EQ(cs.GetAtomAOs(1)->AngleShells.Count(), 3);
  auto empty = cs.GetCartAtoms(kOrderColumbus);
  EXPECT_EQ(empty->Get(0)->AOs.Count(), 0);
  EXPECT_EQ(empty->Get(1)->AOs.Count(), 0);
  EXPECT_EQ(empty->Get(1)->FirstPosInOccLst, 0);
  // An empty copy still gets positions, with last one below first, as last = first + count - 1.
  EXPECT_EQ(empty->Get(1)->LastPosInOccLst, -1);
  // a target order without lists for the shells' L drops them
  auto noH = st.GetCartAtoms(kOrderOpenMX);
  EXPECT_EQ(noH->Get(0)->AOs.Count(), 0);
}

TEST(AOStructure, NamesOrdinalsAndSums) {
  TAtoms atoms;
  AddAtom(atoms, {1, 1, 2, 3, 4});
  TAtom* h = AddAtom(atoms, {1, 0, 0, 1}, "H");
  h->AOs.Get(1)->CustomName = "Q";
  h->AOs.Get(2)->CustomName = "Q";
  TAOStructure st(atoms, kOrderGaussian);
  // Names count shells of equal L per atom, so hydrogen's two s shells read 1s and 2s; each code-0
  // AO counts alone, giving 1Q and 2Q.
  EXPECT_EQ(st.GetAOsNames(), (std::vector<std::string>{"1s", "2s", "1px", "1py", "1pz", "1s", "1Q", "2Q", "2s"}));
  EXPECT_EQ(st.GetMainQuantumNumber(atoms.Get(0)->AOs.Get(1)), 2);
  EXPECT_EQ(st.GetMainQuantumNumber(h->AOs.Get(3)), 2);
  TAO stranger(0, 1, "s");
  EXPECT_EQ(st.GetMainQuantumNumber(&stranger), -1);
  // The atom-level lookup gives 0 for an item of another atom, where the structure-level one gives
  // -1 for an AO it does not hold.
  EXPECT_EQ(st.GetAtomAOs(1)->GetMainQuantumNum(st.AOItems().Get(0)), 0);  // not this atom's

  // items know their position; lists of items map into the full list
  const TAOItems& full = st.AOItems();
  EXPECT_EQ(full.Count(), 9);
  for (int i = 0; i < full.Count(); ++i) EXPECT_EQ(full.Get(i)->Num(), i);
  auto ss = full.GetItemsWithSymm(1);
  // The s functions sit at full positions 0, 1, 5 and 8.
  EXPECT_EQ(ss->GetNumbersInFullList(full)->Items(), (std::vector<int>{0, 1, 5, 8}));
  EXPECT_EQ(st.GetAtomAOs(1)->Items().GetNumbersInFullListWithSymm(full, 0)->Items(), (std::vector<int>{6, 7}));
  TAOItems other;
  // Items absent from the list searched map to -1 each.
  EXPECT_EQ(ss->GetNumbersInFullList(other)->Items(), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(full.GetAOs()->Count(), 9);
  EXPECT_FALSE(full.GetAOs()->OwnsItems());
  // One AO is kept per distinct code, so 1, 1, 2, 3, 4 becomes 1, 2, 3, 4.
  EXPECT_EQ(st.GetAtomAOs(0)->GetAOsWithDiffSyms()->Codes(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(st.GetAtomAOs(0)->GetAOsWithDiffSymsWithL(1)->Codes(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(st.GetAtomAOs(0)->AngleShells.Get(0)->GetAOsWithDiffSymsWithL(0)->Count(), 1);

  TRealList list;
  // Entry i holds i + 1, so each sum names the positions used: carbon's 0..4 give 15, its p shell
  // 2..4 gives 3 + 4 + 5, and hydrogen's s AOs at 5 and 8 give 6 + 9.
  for (int i = 0; i < 9; ++i) list.Add(i + 1);
  EXPECT_DOUBLE_EQ(st.GetAtomAOs(0)->SumContribsInList(list), 15);
  EXPECT_DOUBLE_EQ(st.GetAtomAOs(0)->Shells.Get(2)->SumContribsInList(list), 3 + 4 + 5);
  EXPECT_DOUBLE_EQ(st.GetAtomAOs(1)->AngleShells.Get(0)->SumContribsInList(list), 6 + 9);
  auto copies = st.GetCartAtoms(kOrderGaussian);
  // The copies drop hydrogen's code-0 AOs, so its s AOs move to positions 5 and 6 and the sum is 1
  // through 7.
  EXPECT_DOUBLE_EQ(TAOStructure::SumContribsInListFromAtoms(list, *copies), 1 + 2 + 3 + 4 + 5 + 6 + 7);
  TAtoms none;
  EXPECT_DOUBLE_EQ(TAOStructure::SumContribsInListFromAtoms(list, none), 0);
}

TEST(AOStructure, IsNewBasisFunction) {
  TAtoms atoms;
  AddAtom(atoms, {1, 2, 3, 4});
  TAOStructure st(atoms, kOrderGaussian);
  const TAOItems& items = st.GetAtomAOs(0)->Items();
  int kind = 77;
  // Index 4 is one past the last item; the call returns true and leaves kind as it was, as it also
  // does when it returns false.
  EXPECT_TRUE(items.IsNewBasisFunction(4, kOrderGaussian, kind));
  EXPECT_EQ(kind, 77);
  EXPECT_FALSE(items.IsNewBasisFunction(2, kOrderGaussian, kind));
  EXPECT_EQ(kind, 77);
  // Index 1 is px, the start of the p shell, which is reported as pure.
  EXPECT_TRUE(items.IsNewBasisFunction(1, kOrderGaussian, kind));
  EXPECT_EQ(kind, kShellKindPure);
  EXPECT_FALSE(items.IsNewBasisFunction(0, kOrderColumbus, kind));
  TAtoms d;
  AddAtom(d, {10, 11, 12, 9, 6, 7});
  TAOStructure ds(d, kOrderGaussian);
  EXPECT_TRUE(ds.GetAtomAOs(0)->Items().IsNewBasisFunction(0, kOrderGaussian, kind));
  EXPECT_EQ(kind, kShellKindCart);
}

TEST(AOStructure, AListThatDoesNotFitItsOrderingCodeRaisesAClearError) {
  // a cartesian d shell cut off after four functions
  TAtoms cut;
  // A cartesian d needs six codes; this one stops after four.
  AddAtom(cut, {1, 10, 11, 12, 9});
  try {
    TAOStructure st(cut, kOrderGaussian);
    FAIL() << "no error";
  } catch (const EAOListMismatch& e) {
    EXPECT_STREQ(e.what(), "AO list does not match ordering code 2");
    EXPECT_EQ(e.OrderingCode(), 2);
  }
  // a Q-Chem pure d list read with the default order: 9 does not start a shell there, but the
  // 5 inside it starts one that runs past the end
  TAtoms qchem;
  // A Q-Chem pure d list without contaminants, which fits only its own ordering code.
  AddAtom(qchem, *GetShellAOCodes(2, true, kOrderQChem, true));
  EXPECT_THROW(TAOStructure(qchem, kOrderDefault), EAOListMismatch);
  EXPECT_NO_THROW(TAOStructure(qchem, kOrderQChem));
  // and it derives from the program's exception base
  EXPECT_THROW(TAOStructure(cut, kOrderNWChem), Exception);
}

TEST(AOStructure, PrintWritesTheStructure) {
  TAtoms atoms;
  AddAtom(atoms, {1, 2, 3, 4}, "N");
  TAOStructure st(atoms, kOrderGaussian);
  const std::vector<std::string> want = {
      "", "", "", "N:", "    Shell #1:", "          s", "    Shell #2:", "          px", "          py", "          pz",
      "", "    AlgleShell #1, L = 0", "               s", "    AlgleShell #2, L = 1", "               px",
      "               py", "               pz"};
  // PrintLines returns the text that Print writes to AOs.txt in the current directory.
  EXPECT_EQ(st.PrintLines(), want);
  const auto dir = std::filesystem::temp_directory_path() / "zt_chem_aos_print";
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  // The working directory moves to a scratch folder so AOs.txt lands there, and is restored before
  // the file is read.
  std::filesystem::current_path(dir);
  st.Print();
  std::filesystem::current_path(old);
  // Opened in binary so the "\r\n" line ends Print writes are compared byte for byte.
  std::ifstream f(dir / "AOs.txt", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string expected;
  for (const auto& l : want) expected += l + "\r\n";
  EXPECT_EQ(ss.str(), expected);
  std::filesystem::remove_all(dir);
}

TEST(AOStructure, GetAOsOfShellClassIsTheShellOrder) {
  auto aos = TShell::GetAOs(2, true, kOrderSpartan, false);
  ASSERT_NE(aos, nullptr);
  // The pure Spartan d list ends in the contaminant 1000.
  EXPECT_EQ(aos->Codes(), (std::vector<int>{5, 8, 9, 6, 7, 1000}));
  EXPECT_EQ(TShell::GetAOs(2, true, kOrderColumbus, false), nullptr);
  TShells shells;
  EXPECT_EQ(shells.GetCartesianSize(), 0);
  // An empty shell list gives size 0 and an empty, non-null AO list.
  EXPECT_EQ(shells.GetCartAOs(kOrderGaussian)->Count(), 0);
}
