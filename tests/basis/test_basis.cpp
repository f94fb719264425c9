// The basis model: building shells, the stored form, the atoms' AO lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "basis/basis.h"
#include "basis_test_util.h"
#include "chem/aocodes.h"
#include "chem/shells.h"
#include "core/iostream.h"

namespace zt {
namespace {

// Builds a one-atom contraction: each (α, c) pair is added with c already multiplied by
// TBasis::GetNorm(L, α), and the whole term is then passed through Norm(L), so the tests compare
// against terms made the same way the library makes them.
std::unique_ptr<TContractedGaussFunctionTerm> Term(TAtoms* atoms, TAtom* atom, std::initializer_list<std::pair<double, double>> p,
                                                   int L) {
  auto t = std::make_unique<TContractedGaussFunctionTerm>(atoms);
  for (auto [a, c] : p) t->Add(a, c * TBasis::GetNorm(L, a), atom);
  t->Norm(L);
  return t;
}

// The serialised bytes of any saving object, taken from its input stream; the layout tests read
// fields out of them by byte offset.
std::vector<uint8_t> Blob(const TSavingObj& o) { return o.GetInStream()->Bytes(); }

TEST(BasisModel, EmptyBasis) {
  auto atoms = test::MakeWater();
  TBasis basis(atoms.get());
  EXPECT_EQ(basis.Size(), 0);
  EXPECT_TRUE(basis.IsEmpty());
  EXPECT_EQ(basis.GetMaxL(), 0);
  EXPECT_TRUE(basis.GetAOsSymsList().empty());
  // versions, Int64 block length, then the list blob: versions and count 0
  std::vector<uint8_t> b = Blob(basis);
  // 16 bytes for the two version doubles, 8 for the length, and 20 for the list (16 version bytes
  // plus a 4-byte count).
  ASSERT_EQ(b.size(), 16u + 8u + 20u);
  double v[2];
  std::memcpy(v, b.data(), 16);
  EXPECT_EQ(v[0], 1.4);
  EXPECT_EQ(v[1], 1.4);
  int64_t len = 0;
  std::memcpy(&len, b.data() + 16, 8);
  EXPECT_EQ(len, 20);
  int32_t count = -1;
  // The count sits at offset 16 + 8 + 16 = 40, right after the list's own two version doubles.
  std::memcpy(&count, b.data() + 40, 4);
  EXPECT_EQ(count, 0);
  TBasis back(atoms.get());
  TMemoryStream ms(b);
  back.GetFromStream(ms);
  EXPECT_TRUE(back.IsEmpty());
}

TEST(BasisModel, AddShellFromCopiesWithComponentFactors) {
  auto atoms = test::MakeAtoms({{"C", 0, 0, 0}});
  auto p = Term(atoms.get(), atoms->Get(0), {{3.0, 0.4}, {0.5, 0.7}}, 1);
  TBasisFunctions funcs(atoms.get());
  // Gaussian order gives the p functions m codes 2, 3 and 4; each function must get its own copy
  // of the term that still compares equal to the source.
  funcs.AddShellFrom(*p, 1, false, kOrderGaussian, true, 0.0);
  ASSERT_EQ(funcs.Count(), 3);
  EXPECT_EQ(funcs.Get(0)->m, 2);
  EXPECT_EQ(funcs.Get(1)->m, 3);
  EXPECT_EQ(funcs.Get(2)->m, 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(funcs.Get(i)->ContractedGaussFunctionTerm->IsEqualTo(*p));
    EXPECT_EQ(funcs.Get(i)->ParentAtom(), atoms->Get(0));
    EXPECT_NE(funcs.Get(i)->ContractedGaussFunctionTerm.get(), p.get());
  }
  // cartesian d: xx-type and xy-type functions differ by √3
  auto d = Term(atoms.get(), atoms->Get(0), {{0.8, 1.0}}, 2);
  TBasisFunctions dfun(atoms.get());
  // The last argument becomes the Coeff of every function made, checked on the sixth below.
  dfun.AddShellFrom(*d, 2, false, kOrderGaussian, true, 0.25);
  ASSERT_EQ(dfun.Count(), 6);  // 10 11 12 9 6 7
  const double xx = dfun.Get(0)->ContractedGaussFunctionTerm->Get(0)->ContractedFactor;
  const double xy = dfun.Get(3)->ContractedGaussFunctionTerm->Get(0)->ContractedFactor;
  EXPECT_EQ(dfun.Get(3)->m, 9);
  // The xy/xx ratio of √3 shows that each component gets its own factor rather than one shared
  // normalisation.
  EXPECT_NEAR(xy / xx, std::sqrt(3.0), 1e-15);
  EXPECT_EQ(dfun.Get(5)->Coeff, 0.25);
}

TEST(BasisModel, AddShellFromRefusesUnknownOrderAndEmptyTerms) {
  auto atoms = test::MakeAtoms({{"C", 0, 0, 0}});
  auto d = Term(atoms.get(), atoms->Get(0), {{0.8, 1.0}}, 2);
  TBasisFunctions funcs(atoms.get());
  // Orders 5 and 6 are rejected with EBasisReadError before anything is added, so the list stays
  // empty.
  EXPECT_THROW(funcs.AddShellFrom(*d, 2, true, 5, true, 0.0), EBasisReadError);
  EXPECT_THROW(funcs.AddShellFrom(*d, 2, true, 6, true, 0.0), EBasisReadError);
  EXPECT_EQ(funcs.Count(), 0);
  TContractedGaussFunctionTerm empty(atoms.get());
  // A term with no primitives is skipped quietly instead of producing functions with empty
  // contractions.
  funcs.AddShellFrom(empty, 2, true, kOrderGaussian, true, 0.0);
  EXPECT_EQ(funcs.Count(), 0);
}

TEST(BasisModel, EqualContractionsOnDifferentAtomsAreNotEqual) {
  auto atoms = test::MakeAtoms({{"H", 0, 0, 0}, {"H", 0, 0, 0}});
  auto a = Term(atoms.get(), atoms->Get(0), {{1.0, 1.0}}, 0);
  auto b = Term(atoms.get(), atoms->Get(1), {{1.0, 1.0}}, 0);
  auto c = Term(atoms.get(), atoms->Get(0), {{1.0, 1.0}}, 0);
  // Equality also compares the parent atoms, so identical exponents and factors on another atom
  // are not equal.
  EXPECT_FALSE(a->IsEqualTo(*b));
  EXPECT_TRUE(a->IsEqualTo(*c));
  // Even a relative change of 1e-9 in the factors breaks equality, so the comparison has no
  // tolerance at this scale.
  c->MultBy(1.0 + 1e-9);
  EXPECT_FALSE(a->IsEqualTo(*c));
}

TEST(BasisModel, StoredFormRoundTripIsBitExact) {
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", true, kOrderGaussian);
  // No builder sets n, so a nonzero value here is the only way to see that it is written and read.
  basis->Get(3)->n = 7;  // stored though no builder sets it
  std::vector<uint8_t> blob = Blob(*basis);
  TBasis back(atoms.get());
  TMemoryStream ms(blob);
  back.GetFromStream(ms);
  ASSERT_EQ(back.Size(), basis->Size());
  for (int i = 0; i < basis->Size(); ++i) {
    const TBasisFunction* a = basis->Get(i);
    const TBasisFunction* b = back.Get(i);
    EXPECT_EQ(a->m, b->m);
    EXPECT_EQ(a->n, b->n);
    EXPECT_EQ(a->ParentAtom(), b->ParentAtom());
    // Coeff is not part of the stored form and reads back as 0.
    EXPECT_EQ(b->Coeff, 0.0);
    ASSERT_EQ(a->ContractedGaussFunctionTerm->Count(), b->ContractedGaussFunctionTerm->Count());
    for (int k = 0; k < a->ContractedGaussFunctionTerm->Count(); ++k) {
      const auto* pa = a->ContractedGaussFunctionTerm->Get(k);
      const auto* pb = b->ContractedGaussFunctionTerm->Get(k);
      // memcmp compares the bit patterns of the doubles, which is stricter than ==; for example
      // 0.0 and −0.0 would count as different.
      EXPECT_EQ(std::memcmp(&pa->Alpha, &pb->Alpha, 8), 0);
      EXPECT_EQ(std::memcmp(&pa->ContractedFactor, &pb->ContractedFactor, 8), 0);
      EXPECT_EQ(pa->ParentAtom, pb->ParentAtom);
    }
  }
  // Writing the read basis again must give the same bytes, so reading loses nothing that writing
  // puts in.
  EXPECT_EQ(Blob(back), blob);
  EXPECT_TRUE(back.Is6D && back.Is10F && back.IsCartK);
  EXPECT_EQ(back.AOsOrdering, 0);
  EXPECT_FALSE(back.IsPure);

  // the deep copy lives on copied atoms that it owns
  auto copy = FullCopy(*basis);
  EXPECT_TRUE(copy->OwnsAtoms());
  EXPECT_NE(copy->ParentAtoms, atoms.get());
  // The copy's functions point into the copy's own atoms, not into the source atoms.
  EXPECT_EQ(copy->Get(0)->ParentAtom(), copy->ParentAtoms->Get(0));
  EXPECT_EQ(Blob(*copy), blob);
}

TEST(BasisModel, FunctionLayout) {
  // Int32 n, Int32 m, Int32 atom index, then the contraction; a primitive: α, c, atom index
  auto atoms = test::MakeAtoms({{"H", 0, 0, 0}, {"O", 0, 0, 1}});
  TBasisFunction f(atoms.get(), atoms->Get(1), std::make_unique<TContractedGaussFunctionTerm>(atoms.get()), 4);
  f.ContractedGaussFunctionTerm->Add(2.5, -0.75, atoms->Get(1));
  std::vector<uint8_t> b = Blob(f);
  int32_t ints[3];
  // Skips the two 8-byte version doubles at the start.
  std::memcpy(ints, b.data() + 16, 12);
  EXPECT_EQ(ints[0], 0);
  EXPECT_EQ(ints[1], 4);
  EXPECT_EQ(ints[2], 1);
  // contraction: Int64 len, versions, count, Int64 len, versions, α, c, index
  const size_t prim = 16 + 12 + 8 + 16 + 4 + 8 + 16;
  ASSERT_EQ(b.size(), prim + 20);
  double ac[2];
  std::memcpy(ac, b.data() + prim, 16);
  EXPECT_EQ(ac[0], 2.5);
  EXPECT_EQ(ac[1], -0.75);
  int32_t idx = -9;
  std::memcpy(&idx, b.data() + prim + 16, 4);
  EXPECT_EQ(idx, 1);
  // a primitive whose atom list is not known writes −1 and reads back without an atom
  TPrimitiveGaussFunction loose(1.0, 1.0, atoms->Get(0), nullptr);
  std::vector<uint8_t> lb = Blob(loose);
  // Offset 32 is the two version doubles plus α and c.
  std::memcpy(&idx, lb.data() + 32, 4);
  EXPECT_EQ(idx, -1);
  // The index −1 leaves the atom null, even though this primitive has an atom list to look it up
  // in.
  TPrimitiveGaussFunction back(0, 0, nullptr, atoms.get());
  TMemoryStream ms(lb);
  back.GetFromStream(ms);
  EXPECT_EQ(back.ParentAtom, nullptr);
  EXPECT_EQ(back.Alpha, 1.0);
}

TEST(BasisModel, FunctionWithAnAtomOutsideTheListReadsWithoutAtomOrContraction) {
  auto atoms = test::MakeAtoms({{"H", 0, 0, 0}, {"O", 0, 0, 1}});
  TBasisFunction f(atoms.get(), atoms->Get(1), std::make_unique<TContractedGaussFunctionTerm>(atoms.get()), 1);
  f.ContractedGaussFunctionTerm->Add(2.5, 1.0, atoms->Get(1));
  auto one = test::MakeAtoms({{"H", 0, 0, 0}});
  TBasisFunction back(one.get());
  TMemoryStream ms(Blob(f));
  // Index 1 does not exist in the one-atom list, so the function loses its atom, and its
  // contraction is read as empty; m is still read.
  back.GetFromStream(ms);
  EXPECT_EQ(back.ParentAtom(), nullptr);
  EXPECT_EQ(back.ContractedGaussFunctionTerm->Count(), 0);
  EXPECT_EQ(back.m, 1);
}

TEST(BasisModel, AtomAOListsFollowTheFunctions) {
  auto atoms = test::MakeAtoms({{"O", 0, 0, 0}, {"H", 0, 0, 1.8}});
  // A pre-existing AO on H checks that atoms without functions keep their list.
  atoms->Get(1)->AOs.Add(0, 1);
  TBasis basis(atoms.get());
  auto s = Term(atoms.get(), atoms->Get(0), {{5.0, 1.0}}, 0);
  auto p = Term(atoms.get(), atoms->Get(0), {{1.0, 1.0}}, 1);
  auto d = Term(atoms.get(), atoms->Get(0), {{0.8, 1.0}}, 2);
  basis.BasisFunctions->AddShellFrom(*s, 0, true, kOrderGaussian, true, 0);
  basis.BasisFunctions->AddShellFrom(*p, 1, true, kOrderGaussian, true, 0);
  basis.BasisFunctions->AddShellFrom(*d, 2, true, kOrderGaussian, true, 0);
  basis.BasisFunctions->AddShellFrom(*d, 2, true, kOrderGaussian, true, 0);
  // Sets First/LastPosInOccLst and rebuilds the AO list of each atom that has functions; on O this
  // gives 1 + 3 + 5 + 5 = 14 functions.
  basis.SetLastFirstBasisFunctionToParentAtoms();
  const TAtom* o = atoms->Get(0);
  EXPECT_EQ(o->FirstPosInOccLst, 0);
  EXPECT_EQ(o->LastPosInOccLst, 13);
  ASSERT_EQ(o->AOs.Count(), 14);
  for (int i = 0; i < 14; ++i) {
    // Each AO's Symmetry copies the m code of the function at the same position.
    EXPECT_EQ(o->AOs.Get(i)->Symmetry, basis.Get(i)->m);
    EXPECT_EQ(o->AOs.Get(i)->ParentAtom, o);
  }
  // the atom without functions keeps what it had
  EXPECT_EQ(atoms->Get(1)->AOs.Count(), 1);
  EXPECT_EQ(atoms->Get(1)->FirstPosInOccLst, -1);
  // Counts shells, not functions: the two d shells give 2, and an L with no shells gives 0.
  EXPECT_EQ(basis.GetNumberOsShellWithL(2), 2);
  EXPECT_EQ(basis.GetNumberOsShellWithL(1), 1);
  EXPECT_EQ(basis.GetNumberOsShellWithL(9), 0);
  EXPECT_EQ(basis.GetMaxL(), 2);
  EXPECT_EQ(basis.GetAOsSymsList()[1], "px");
  auto onO = basis.GetBasisFunctionsForAtom(o);
  EXPECT_EQ(onO->Count(), 14);
  // The per-atom list only views the basis's functions and must not free them.
  EXPECT_FALSE(onO->OwnsItems());
}

TEST(BasisModel, FunctionsOfOneAtomInTwoRunsAreAnError) {
  auto atoms = test::MakeAtoms({{"O", 0, 0, 0}, {"H", 0, 0, 1.8}});
  atoms->Get(0)->AOs.Add(0, 1);
  TBasis basis(atoms.get());
  auto so = Term(atoms.get(), atoms->Get(0), {{5.0, 1.0}}, 0);
  auto sh = Term(atoms.get(), atoms->Get(1), {{1.0, 1.0}}, 0);
  basis.BasisFunctions->AddShellFrom(*so, 0, true, kOrderGaussian, true, 0);
  basis.BasisFunctions->AddShellFrom(*sh, 0, true, kOrderGaussian, true, 0);
  basis.BasisFunctions->AddShellFrom(*so, 0, true, kOrderGaussian, true, 0);
  // O's functions sit at 0 and 2 with H's at 1; the error is raised before any atom is touched, as
  // the checks below show.
  EXPECT_THROW(basis.SetLastFirstBasisFunctionToParentAtoms(), EBasisReadError);
  // nothing was changed
  EXPECT_EQ(atoms->Get(0)->AOs.Count(), 1);
  EXPECT_EQ(atoms->Get(0)->FirstPosInOccLst, -1);

  // a function without an atom
  TBasis loose(atoms.get());
  // A function with no parent atom is rejected in the same way.
  loose.BasisFunctions->Add(new TBasisFunction(atoms.get()));
  EXPECT_THROW(loose.SetLastFirstBasisFunctionToParentAtoms(), EBasisReadError);
}

TEST(BasisModel, CopyForAnotherAtom) {
  auto atoms = test::MakeAtoms({{"H", 0, 0, 0}, {"H", 0, 0, 1.4}});
  TBasis basis(atoms.get());
  auto s = Term(atoms.get(), atoms->Get(0), {{1.0, 0.5}, {0.2, 0.5}}, 0);
  basis.BasisFunctions->AddShellFrom(*s, 0, true, kOrderGaussian, true, 0);
  auto first = basis.GetBasisFunctionsForAtom(atoms->Get(0));
  auto copies = first->GetCopyForAtom(atoms->Get(1));
  while (copies->Count() > 0) basis.BasisFunctions->Add(copies->Extract(0).release());
  ASSERT_EQ(basis.Size(), 2);
  EXPECT_EQ(basis.Get(1)->ParentAtom(), atoms->Get(1));
  // The primitives move to atom 1 as well, and they keep their order and exponents.
  EXPECT_EQ(basis.Get(1)->ContractedGaussFunctionTerm->Get(1)->ParentAtom, atoms->Get(1));
  EXPECT_EQ(basis.Get(1)->ContractedGaussFunctionTerm->Get(1)->Alpha, 0.2);
  basis.SetLastFirstBasisFunctionToParentAtoms();
  // Atom 0's single function takes position 0, so atom 1 starts at 1.
  EXPECT_EQ(atoms->Get(1)->FirstPosInOccLst, 1);
}

TEST(BasisModel, FreeingABasisLeavesTheAtoms) {
  auto atoms = test::MakeWater();
  {
    auto basis = test::LibraryBasis(*atoms, "6-31gs.gbs", false, kOrderGaussian);
    // Nineteen functions: 15 on O, and the rest, up to index 18, on the two hydrogens, as checked
    // below.
    EXPECT_EQ(basis->Size(), 19);
  }
  EXPECT_EQ(atoms->Count(), 3);
  EXPECT_EQ(atoms->Get(0)->AOs.Count(), 15);
  EXPECT_EQ(atoms->Get(2)->LastPosInOccLst, 18);
}

}  // namespace
}  // namespace zt
