// Shell-form bases, their expansion, and the pure and cartesian forms of a basis.
#include <gtest/gtest.h>

#include <cmath>

#include "basis/basis.h"
#include "basis/shellbasis.h"
#include "basis_test_util.h"
#include "chem/aocodes.h"
#include "chem/shells.h"

namespace zt {
namespace {

// Coefficients of function i of a and b agree to `tol` relative.
void ExpectSameFunctions(const TBasis& a, const TBasis& b, double tol) {
  // Functions are compared position by position, so both bases must first have the same length.
  ASSERT_EQ(a.Size(), b.Size());
  for (int i = 0; i < a.Size(); ++i) {
    const TBasisFunction* fa = a.Get(i);
    const TBasisFunction* fb = b.Get(i);
    EXPECT_EQ(fa->m, fb->m) << i;
    // Atoms are compared by their index in their own list, not by pointer. A converted basis hangs
    // on atoms of its own.
    EXPECT_EQ(fa->ParentAtom()->GetNumberInParentList(), fb->ParentAtom()->GetNumberInParentList()) << i;
    ASSERT_EQ(fa->ContractedGaussFunctionTerm->Count(), fb->ContractedGaussFunctionTerm->Count()) << i;
    for (int k = 0; k < fa->ContractedGaussFunctionTerm->Count(); ++k) {
      const double ca = fa->ContractedGaussFunctionTerm->Get(k)->ContractedFactor;
      const double cb = fb->ContractedGaussFunctionTerm->Get(k)->ContractedFactor;
      // The tolerance is relative to a's coefficient, and a tolerance of 0 demands exact equality.
      EXPECT_NEAR(ca, cb, tol * std::fabs(ca)) << "function " << i << " primitive " << k;
      // Exponents must match exactly even when coefficients are given a tolerance.
      EXPECT_EQ(fa->ContractedGaussFunctionTerm->Get(k)->Alpha, fb->ContractedGaussFunctionTerm->Get(k)->Alpha);
    }
  }
}

TEST(ShellBasis, WaterFunctionCounts) {
  struct Case {
    const char* file;
    bool pure;
    int ordering;
    int size;
    int oxygen;
  };
  // Each cartesian d shell has one more function than its pure form. For example, 6-31G* water
  // gives 19 against 18, and cc-pVDZ oxygen gives 15 against 14.
  const Case cases[] = {
      {"6-31gs.gbs", false, kOrderGaussian, 19, 15}, {"6-31gs.gbs", true, kOrderGaussian, 18, 14},
      {"cc-pvdz.gbs", false, kOrderGaussian, 25, 15}, {"cc-pvdz.gbs", true, kOrderGaussian, 24, 14},
      {"cc-pvdz.gbs", true, kOrderDefault, 24, 14},   {"cc-pvdz.gbs", false, kOrderNWChem, 25, 15},
  };
  for (const Case& c : cases) {
    auto atoms = test::MakeWater();
    auto basis = test::LibraryBasis(*atoms, c.file, c.pure, c.ordering);
    EXPECT_EQ(basis->Size(), c.size) << c.file << " " << c.pure;
    EXPECT_EQ(basis->AOsOrdering, c.ordering);
    EXPECT_EQ(basis->IsPure, c.pure);
    EXPECT_EQ(atoms->Get(0)->AOs.Count(), c.oxygen);
    // Positions run over the whole basis: oxygen starts at 0, the first hydrogen starts right
    // after oxygen's functions, and the last hydrogen ends at size − 1.
    EXPECT_EQ(atoms->Get(0)->FirstPosInOccLst, 0);
    EXPECT_EQ(atoms->Get(1)->FirstPosInOccLst, c.oxygen);
    EXPECT_EQ(atoms->Get(2)->LastPosInOccLst, c.size - 1);
    EXPECT_EQ(basis->GetNumberOsShellWithL(2), 1);
    // the second hydrogen has copies of the first one's functions
    const int nh = (c.size - c.oxygen) / 2;
    for (int i = 0; i < nh; ++i) {
      const TBasisFunction* a = basis->Get(c.oxygen + i);
      const TBasisFunction* b = basis->Get(c.oxygen + nh + i);
      EXPECT_EQ(a->ParentAtom(), atoms->Get(1));
      EXPECT_EQ(b->ParentAtom(), atoms->Get(2));
      EXPECT_EQ(a->ContractedGaussFunctionTerm->Coefs(), b->ContractedGaussFunctionTerm->Coefs());
    }
    // a stored form round trip onto the same atoms
    TBasis back(atoms.get());
    // The stored bytes are read into a new basis on the same atoms, and the result must match
    // exactly.
    TMemoryStream ms(basis->GetInStream()->Bytes());
    back.GetFromStream(ms);
    ExpectSameFunctions(*basis, back, 0.0);
  }
}

TEST(ShellBasis, PureCartesianRoundTrips) {
  for (const char* file : {"cc-pvdz.gbs", "6-31gs.gbs"})
    for (int ordering : {kOrderGaussian, kOrderDefault, kOrderNWChem, kOrderMolden}) {
      auto atoms = test::MakeWater();
      auto pure = test::LibraryBasis(*atoms, file, true, ordering);
      // The same ordering is used on input and on output.
      auto cart = pure->ConvertToCart(ordering, ordering);
      EXPECT_TRUE(cart->OwnsAtoms());
      // The true flag leaves out the extra sixth d combination, so the pure sizes come back.
      auto back = cart->ConvertToPure(ordering, ordering, true);
      ExpectSameFunctions(*pure, *back, 1e-12);
      // and from the cartesian form of the library
      auto atoms2 = test::MakeWater();
      auto cart0 = test::LibraryBasis(*atoms2, file, false, ordering);
      // The converted cartesian basis must agree with the library's own cartesian form to 1e-12.
      ExpectSameFunctions(*cart0, *cart, 1e-12);
      auto cart2 = cart0->ConvertToPure(ordering, ordering, true)->ConvertToCart(ordering, ordering);
      ExpectSameFunctions(*cart0, *cart2, 1e-12);
      // to the form it already has, in the same order
      ExpectSameFunctions(*pure, *pure->ConvertToPure(ordering, ordering, true), 1e-12);
      // the new atoms mirror the new functions
      EXPECT_EQ(cart->ParentAtoms->TotalAOCount(), cart->Size());
      for (int i = 0; i < cart->Size(); ++i) EXPECT_EQ(cart->ParentAtoms->GetAO(i)->Symmetry, cart->Get(i)->m);
      EXPECT_EQ(cart->Get(cart->Size() - 1)->ParentAtom(), cart->ParentAtoms->Get(2));
    }
}

TEST(ShellBasis, ConversionsOfOneDShell) {
  auto atoms = test::MakeAtoms({{"C", 0, 0, 0}});
  TShellBasis shells(atoms.get());
  shells.Add(2, std::vector<std::array<double, 2>>{{1.2, 0.6}, {0.3, 0.5}}, atoms->Get(0), false);
  EXPECT_EQ(shells.GetPureSize(), 5);
  EXPECT_EQ(shells.GetCartesianSize(), 6);
  auto cart = shells.GetBasis(false, false, kOrderGaussian, true);
  // This sets the atom's first and last function positions before the conversions below.
  cart->SetLastFirstBasisFunctionToParentAtoms();
  ASSERT_EQ(cart->Size(), 6);
  auto pure = cart->ConvertToPure(kOrderGaussian, kOrderGaussian, true);
  EXPECT_EQ(pure->Size(), 5);
  // With false, the sixth cartesian combination is kept with m = 1000 and coefficient 0.
  auto withS = cart->ConvertToPure(kOrderGaussian, kOrderGaussian, false);
  ASSERT_EQ(withS->Size(), 6);
  EXPECT_EQ(withS->Get(5)->m, 1000);
  EXPECT_EQ(withS->Get(5)->Coeff, 0.0);
  // Going to pure and back to cartesian restores the original coefficients.
  ExpectSameFunctions(*cart, *pure->ConvertToCart(kOrderGaussian, kOrderGaussian), 1e-12);

  // an empty basis converts to an empty basis on a copy of the atoms
  TBasis empty(atoms.get());
  // Even an empty basis gets a copied atom list of its own, holding the one atom.
  auto e = empty.ConvertToPure(kOrderGaussian, kOrderGaussian, true);
  EXPECT_TRUE(e->IsEmpty());
  ASSERT_NE(e->ParentAtoms, nullptr);
  EXPECT_NE(e->ParentAtoms, atoms.get());
  EXPECT_EQ(e->ParentAtoms->Count(), 1);
}

TEST(ShellBasis, ShellsFollowTheirOwnPurityUnlessOverridden) {
  auto atoms = test::MakeAtoms({{"C", 0, 0, 0}});
  TShellBasis shells(atoms.get());
  shells.Add(1, std::vector<std::array<double, 2>>{{1.0, 1.0}}, atoms->Get(0), true);
  shells.Add(2, std::vector<std::array<double, 2>>{{1.0, 1.0}}, atoms->Get(0), true);
  shells.Add(2, std::vector<std::array<double, 2>>{{0.4, 1.0}}, atoms->Get(0), false);
  // The first flag false lets each shell keep its own purity: 3 + 5 + 6.
  auto own = shells.GetBasis(false, false, kOrderGaussian, true);
  ASSERT_EQ(own->Size(), 3 + 5 + 6);
  // The pure d starts at m 5 and the cartesian d at m 10 (index 8).
  EXPECT_EQ(own->Get(0)->m, 2);  // p: px py pz in Gaussian order
  EXPECT_EQ(own->Get(3)->m, 5);
  EXPECT_EQ(own->Get(8)->m, 10);
  // The first flag true overrides the shells, and the second chooses pure (3 + 5 + 5) or cartesian
  // (3 + 6 + 6).
  EXPECT_EQ(shells.GetBasis(true, true, kOrderGaussian, true)->Size(), 3 + 5 + 5);
  EXPECT_EQ(shells.GetBasis(true, false, kOrderGaussian, true)->Size(), 3 + 6 + 6);
  // An ordering code of 5 is refused with a read error.
  EXPECT_THROW(shells.GetBasis(false, false, 5, true), EBasisReadError);
}

TEST(ShellBasis, ShellWithOnlyZeroCoefficientsIsDropped) {
  auto atoms = test::MakeAtoms({{"O", 0, 0, 0}, {"H", 0, 0, 1.8}});
  TShellBasis shells(atoms.get());
  shells.Add(0, std::vector<std::array<double, 2>>{{5.0, 1.0}}, atoms->Get(0), true);
  // Every coefficient of this p shell is zero, so the whole shell is dropped.
  shells.Add(1, std::vector<std::array<double, 2>>{{1.0, 0.0}, {0.3, 0.0}}, atoms->Get(0), true);
  // Only the zero primitive is skipped, and the 0.5 primitive stays.
  shells.Add(0, std::vector<std::array<double, 2>>{{1.0, 0.0}, {0.5, 1.0}}, atoms->Get(1), true);
  auto basis = shells.GetBasis(false, false, kOrderGaussian, true);
  // The two functions left are the oxygen s and the hydrogen s.
  ASSERT_EQ(basis->Size(), 2);
  EXPECT_EQ(basis->Get(1)->ContractedGaussFunctionTerm->Count(), 1);  // the zero primitive is skipped
  for (int i = 0; i < basis->Size(); ++i) EXPECT_NE(basis->Get(i)->ParentAtom(), nullptr);
  basis->SetLastFirstBasisFunctionToParentAtoms();
  // the same through the per-element path: the AO lists leave the dropped shell out as well
  auto byElement = shells.GetBasisForAtoms(atoms.get(), false, false, kOrderGaussian, true);
  EXPECT_EQ(byElement->Size(), 2);
  // Oxygen keeps only its s, since the p shell was dropped.
  EXPECT_EQ(atoms->Get(0)->AOs.Count(), 1);
  EXPECT_EQ(atoms->TotalAOCount(), 2);
}

TEST(ShellBasis, PerElementBasisOnAMolecule) {
  // the shells sit on the first atom of each name; the other atoms of that name take copies
  auto atoms = test::MakeAtoms({{"H", 0, 0, 0}, {"Xe", 0, 0, 3}, {"H", 0, 0, 1.4}});
  TShellBasis shells(atoms.get());
  shells.LoadFromFile(test::DataPath("cc-pvdz.gbs"));
  // The file covers H (2s1p) and C and O (3s2p1d each): 3 + 6 + 6 shells.
  ASSERT_EQ(shells.Count(), 3 + 6 + 6);  // H, C and O; C and O have no atom here
  EXPECT_EQ(shells.Get(0)->Atom, atoms->Get(0));
  // Shells of elements that are not in the molecule get a null atom.
  EXPECT_EQ(shells.Get(3)->Atom, nullptr);
  auto basis = shells.GetBasisForAtoms(atoms.get(), true, true, kOrderGaussian, true);
  // With pure shells each hydrogen has 2 + 3 = 5 functions, and xenon has none.
  ASSERT_EQ(basis->Size(), 10);
  const TAtom* xe = atoms->Get(1);
  EXPECT_EQ(xe->AOs.Count(), 0);
  // An atom with no functions has its last position one below its first, here 5 and 4.
  EXPECT_EQ(xe->FirstPosInOccLst, 5);
  EXPECT_EQ(xe->LastPosInOccLst, 4);
  // The second hydrogen starts at 5 as well, right after the empty xenon.
  EXPECT_EQ(atoms->Get(2)->FirstPosInOccLst, 5);
  EXPECT_EQ(atoms->Get(2)->AOs.Get(2)->ParentAtom, atoms->Get(2));
  EXPECT_EQ(basis->Get(9)->ParentAtom(), atoms->Get(2));

  auto none = test::MakeAtoms({{"Ne", 0, 0, 0}});
  EXPECT_EQ(shells.GetCopyForAtoms(none.get())->Count(), 0);
  auto two = test::MakeAtoms({{"O", 0, 0, 0}, {"O", 0, 0, 2.2}});
  // The oxygen shells have no atom in this list, so nothing is copied for them.
  EXPECT_EQ(shells.GetCopyForAtoms(two.get())->Count(), 0);  // no O among this list's atoms
  auto copies = shells.GetCopyForAtoms(atoms.get());
  // The three hydrogen shells are copied onto each of the two hydrogens, and the last copy sits on
  // the third atom.
  EXPECT_EQ(copies->Count(), 6);
  EXPECT_EQ(copies->Get(5)->Atom, atoms->Get(2));
  // The first hydrogen has two s shells.
  EXPECT_EQ(shells.GeFunsForAtomL(atoms->Get(0), 0)->Count(), 2);
}

TEST(ShellBasis, OneFunctionOfAShell) {
  auto atoms = test::MakeAtoms({{"C", 0, 0, 0}});
  TShellBasis shells(atoms.get());
  shells.Add(2, std::vector<std::array<double, 2>>{{1.2, 0.6}, {0.3, 0.5}}, atoms->Get(0), false);
  auto cart = shells.GetBasis(false, false, kOrderGaussian, true);
  // A single function with m 9 is built from the shell. Its coefficients equal those of the
  // cartesian function at index 3 in Gaussian order.
  auto f = shells.Get(0)->GenBasisFuntion(9, true);
  EXPECT_EQ(f->m, 9);
  EXPECT_EQ(f->ParentAtom(), atoms->Get(0));
  EXPECT_EQ(f->ContractedGaussFunctionTerm->Coefs(), cart->Get(3)->ContractedGaussFunctionTerm->Coefs());
}

TEST(ShellBasis, OrderingWithoutShellListsIsRefused) {
  // Columbus orders have no shell lists: expanding a basis in that order is a read error, both
  // through the per-element basis and shell by shell.
  auto atoms = test::MakeWater();
  // The per-element path is refused when the ordering has no shell lists.
  EXPECT_THROW(test::LibraryBasis(*atoms, "6-31gs.gbs", true, kOrderColumbus), EBasisReadError);
  auto carbon = test::MakeAtoms({{"C", 0, 0, 0}});
  TShellBasis shells(carbon.get());
  shells.Add(1, std::vector<std::array<double, 2>>{{1.2, 0.6}}, carbon->Get(0), false);
  // The shell-by-shell path is refused for the same ordering.
  EXPECT_THROW(shells.GetBasis(false, false, kOrderColumbus, true), EBasisReadError);
}

}  // namespace
}  // namespace zt
