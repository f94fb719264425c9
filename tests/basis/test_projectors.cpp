// Projector functions: lookups by atom and L, the shells a set creates and loads, storing.
#include <gtest/gtest.h>

#include "basis/projectors.h"
#include "basis_test_util.h"
#include "chem/shells.h"
#include "core/errors.h"

namespace zt {
namespace {

TEST(Projectors, LookupsByAtomAndL) {
  auto atoms = test::MakeAtoms({{"O", 0, 0, 0}, {"H", 0, 0, 1.8}});
  TAtom* o = atoms->Get(0);
  TAtom* hy = atoms->Get(1);
  TProjFuntions set(atoms.get());
  set.Title = "projectors";
  set.Add(1, {{1.1, 1.0}}, o, true, 0.5);  // first p on O
  set.Add(1, {{0.4, 1.0}}, o, true, 0.7);  // second p on O
  set.Add(0, {{2.0, 1.0}}, hy, true, 1.3);
  ASSERT_EQ(set.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(dynamic_cast<TProjFuntion*>(set.TShellBasis::Get(i)), nullptr);
  // Two shells of one atom and L: the first.
  EXPECT_EQ(set.GeForAtomL(o, 1), set.Get(0));
  EXPECT_EQ(set.GetRenormFactorForAtomL(o, 1), 0.5);
  EXPECT_EQ(set.GeForAtomL(hy, 0), set.Get(2));
  EXPECT_EQ(set.GetRenormFactorForAtomL(hy, 0), 1.3);
  // No shell for this atom and L: none, factor 1.
  EXPECT_EQ(set.GeForAtomL(o, 0), nullptr);
  EXPECT_EQ(set.GetRenormFactorForAtomL(o, 2), 1.0);
  // An atom equal in name and position but another object does not match.
  TAtom twin(0, 0, 0, "O");
  EXPECT_TRUE(twin.IsEqualToAtom(*o));
  EXPECT_EQ(set.GeForAtomL(&twin, 1), nullptr);
  EXPECT_EQ(set.GetRenormFactorForAtomL(&twin, 1), 1.0);
}

TEST(Projectors, LoadedAndCopiedShellsAreProjectors) {
  auto atoms = test::MakeAtoms({{"O", 0, 0, 0}});
  TProjFuntions set(atoms.get());
  set.LoadFromFile(test::DataPath("cc-pvdz.gbs"));
  ASSERT_GT(set.Count(), 0);
  int onO = 0;
  for (int i = 0; i < set.Count(); ++i) {
    EXPECT_NE(dynamic_cast<TProjFuntion*>(set.TShellBasis::Get(i)), nullptr) << i;
    if (set.Get(i)->Atom == atoms->Get(0)) ++onO;
  }
  EXPECT_EQ(onO, 6);  // oxygen cc-pVDZ: 3s 2p 1d
  EXPECT_EQ(set.GeForAtomL(atoms->Get(0), 2)->L, 2);
  // The expansion a projection uses.
  auto basis = set.GetBasisForAtoms(atoms.get(), true, true, kOrderDefault, true);
  EXPECT_EQ(basis->Size(), 3 + 2 * 3 + 5);
  // Stored and read back, the shells stay projectors.
  auto copy = FullCopy(set);
  ASSERT_EQ(copy->Count(), set.Count());
  EXPECT_NE(dynamic_cast<TProjFuntion*>(copy->TShellBasis::Get(0)), nullptr);
  EXPECT_NE(dynamic_cast<TProjFuntion*>(set.Get(0)->GetCopyForAtom(nullptr).get()), nullptr);
  // Only projector shells go into a set.
  EXPECT_THROW(set.Add(new TShellBasisFunction()), EConvertError);
  EXPECT_EQ(set.Count(), copy->Count());
}

}  // namespace
}  // namespace zt
