// Density matrices of orbital sets and basis transformers between orbital lists.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "basis/intcontainers.h"
#include "basis/overlap.h"
#include "numerics/blas.h"
#include "orbitals/calculation.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/transformers.h"
#include "population_test_util.h"

namespace zt {
namespace {

using poptest::DensityOf;
using poptest::MaxDiff;

// `count` orbitals over `n` functions with fixed coefficients.
std::vector<TRealArray> Coefs(int count, int n, double shift = 0) {
  // Each coefficient is sin(1.3k + 0.7i + shift) * (0.5 + 0.1i) for orbital k and function i, so
  // the same arguments always give the same orbitals. With shift 0, orbital 0 has a zero first
  // coefficient, because sin(0) = 0. The orbitals are neither normalised nor orthogonal.
  std::vector<TRealArray> r;
  for (int k = 0; k < count; ++k) {
    TRealArray c(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) c[i] = std::sin(1.3 * k + 0.7 * i + shift) * (0.5 + 0.1 * i);
    r.push_back(c);
  }
  return r;
}

// The set has no atoms or basis: both are nullptr. It has one orbital per entry of occs, each over
// n functions. Its occupations decide the closed-shell, ROHF or other reading that the tests below
// check.
std::unique_ptr<TMOsSet> RestrictedSet(const std::vector<double>& occs, int n = 4) {
  auto set = calctest::MakeSet(nullptr, nullptr, kOrderGaussian, calctest::MakeMOs(Coefs(static_cast<int>(occs.size()), n), occs));
  return set;
}

TEST(DensityMatrix, ClosedShellMainSetSumsTheDoublyOccupiedOrbitals) {
  // Five orbitals over four functions: the expected density is 2 * sum of c c^T over the first
  // three orbitals. Size() is 4, the basis size, not the orbital count of 5.
  auto set = RestrictedSet({2, 2, 2, 0, 0});
  auto d = TDensityMatrix::Create(*set);
  ASSERT_NE(d->AlphaMatrix(), nullptr);
  EXPECT_FALSE(d->IsOpenShell());
  EXPECT_EQ(d->Size(), 4);
  EXPECT_LT(MaxDiff(*d->AlphaMatrix(), DensityOf(*set->FAlphaOrbitals, 0, 3, 2.0, 4)), 1e-14);
  EXPECT_LT(MaxDiff(*d->TotalMatrix(), DensityOf(*set->FAlphaOrbitals, 0, 3, 2.0, 4)), 1e-14);
  // The total matrix is a separate object with the same values as the alpha one, so the two
  // pointers must differ.
  EXPECT_NE(d->TotalMatrix(), d->AlphaMatrix());  // a copy
  EXPECT_EQ(d->SpinMatrix(), nullptr);
  EXPECT_EQ(d->BetaMatrix(), nullptr);
  EXPECT_EQ(d->GetByType(TDensityMatrix::kTotal), d->TotalMatrix());
  // Only the named matrix types resolve; 0 and 5 give nullptr rather than an error.
  EXPECT_EQ(d->GetByType(5), nullptr);
  EXPECT_EQ(d->GetByType(0), nullptr);
  EXPECT_EQ(d->Name, "Main molecular orbitals density matrix");
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(d->AlphaMatrix()->GetItem(i, j), d->AlphaMatrix()->GetItem(j, i));
}

TEST(DensityMatrix, RestrictedOpenShellMainSetWeighsEveryOrbitalOne) {
  // {2, 2, 1, 0} is read as ROHF. Alpha takes orbitals 0..2 and beta orbitals 0..1, each with
  // weight 1. The spin density alpha - beta is orbital 2 alone.
  auto set = RestrictedSet({2, 2, 1, 0});
  ASSERT_TRUE(set->IsROHF());
  auto d = TDensityMatrix::Create(*set);
  ASSERT_TRUE(d->IsOpenShell());
  const auto& l = *set->FAlphaOrbitals;
  EXPECT_LT(MaxDiff(*d->AlphaMatrix(), DensityOf(l, 0, 3, 1.0, 4)), 1e-14);
  EXPECT_LT(MaxDiff(*d->BetaMatrix(), DensityOf(l, 0, 2, 1.0, 4)), 1e-14);
  EXPECT_LT(MaxDiff(*d->TotalMatrix(), poptest::Add(DensityOf(l, 0, 3, 1.0, 4), DensityOf(l, 0, 2, 1.0, 4))), 1e-14);
  EXPECT_LT(MaxDiff(*d->SpinMatrix(), DensityOf(l, 2, 1, 1.0, 4)), 1e-14);
  // The scan stops at the first orbital that is neither doubly nor singly occupied.
  auto gap = RestrictedSet({2, 1, 0, 2});
  auto g = TDensityMatrix::Create(*gap);
  EXPECT_LT(MaxDiff(*g->AlphaMatrix(), DensityOf(*gap->FAlphaOrbitals, 0, 2, 1.0, 4)), 1e-14);
  EXPECT_LT(MaxDiff(*g->BetaMatrix(), DensityOf(*gap->FAlphaOrbitals, 0, 1, 1.0, 4)), 1e-14);
}

TEST(DensityMatrix, UnrestrictedMainSetTakesTheOccupationSumOfEachList) {
  // Orthonormal orbitals (plain metric): the trace of the spin density is Na - Nb.
  auto ortho = [](int count, int n) {
    // An identity metric, so the generated orbitals are orthonormal and each occupied orbital adds
    // exactly 1 to a trace.
    TQMatrix s(n);
    for (int i = 0; i < n; ++i) s(i, i) = 1;
    return poptest::OrthonormalOrbitals(s, count, 5);
  };
  // The alpha occupations sum to 3 and the beta ones to 2, so the spin trace checked below is 3 -
  // 2 = 1.
  auto alpha = calctest::MakeMOs(ortho(5, 5), {1, 1, 1, 0, 0});
  auto beta = calctest::MakeMOs(ortho(5, 5), {1, 1, 0, 0, 0});
  // A list whose every orbital is occupied is still summed once.
  auto full = calctest::MakeMOs(ortho(5, 5), {1, 1, 1, 1, 1});
  TMOsSet set(alpha.get(), beta.get(), true, nullptr, "U", kOrderGaussian);
  auto d = TDensityMatrix::Create(set);
  ASSERT_TRUE(d->IsOpenShell());
  EXPECT_LT(MaxDiff(*d->AlphaMatrix(), DensityOf(*alpha, 0, 3, 1.0, 5)), 1e-14);
  EXPECT_LT(MaxDiff(*d->BetaMatrix(), DensityOf(*beta, 0, 2, 1.0, 5)), 1e-14);
  EXPECT_NEAR(d->SpinMatrix()->Trace(), 1.0, 1e-12);
  set.ReleaseLists();
  // With all five alpha orbitals occupied, the alpha trace is 5: each orbital counted once, not
  // doubled.
  TMOsSet all(full.get(), beta.get(), true, nullptr, "U", kOrderGaussian);
  auto f = TDensityMatrix::Create(all);
  EXPECT_NEAR(f->AlphaMatrix()->Trace(), 5.0, 1e-12);
  all.ReleaseLists();
}

// A set of another class than the main one, with the main set's orbital class.
class TOtherMOsSet : public TMOsSet {
 public:
  ZT_SAVING_CLASS(TOtherMOsSet)
};

TEST(DensityMatrix, OtherSetsSumEveryOrbitalWithItsOccupation) {
  // The occupations include a fractional and a negative value; each orbital is weighted by its own
  // OccupationNum whatever its sign.
  const std::vector<double> occs{1.97, 1.5, 0.43, 0.1, -0.002};
  auto nat = std::make_unique<TNaturalOrbitalsSet>();
  nat->Name = "NOs";
  for (const auto& c : Coefs(5, 4)) {
    auto o = nat->CreateChildOrb(4);
    o->OccList = c;
    nat->AddOrb(std::move(o), 0);
  }
  // Occupations are set after the orbitals are added, through the set's alpha list.
  for (int k = 0; k < 5; ++k) nat->FAlphaOrbitals->Get(k)->OccupationNum = occs[k];
  auto d = TDensityMatrix::Create(*nat);
  EXPECT_FALSE(d->IsOpenShell());
  poptest::TDense ref(4, std::vector<double>(4, 0.0));
  // Reference: the sum over k of occs[k] * c_k c_k^T, built one rank-one term at a time.
  for (int k = 0; k < 5; ++k) ref = poptest::Add(ref, DensityOf(*nat->FAlphaOrbitals, k, 1, occs[k], 4));
  EXPECT_LT(MaxDiff(*d->AlphaMatrix(), ref), 1e-14);

  // Occupations 2, 2, 1 in a set that is not exactly the main class: no open-shell reading.
  TOtherMOsSet other;
  auto mos = calctest::MakeMOs(Coefs(3, 4), {2, 2, 1});
  // The same list serves as both alpha and beta lists of the derived-class set.
  other.SetLists(mos.get(), mos.get());
  auto o = TDensityMatrix::Create(other);
  EXPECT_FALSE(o->IsOpenShell());
  // For a set that is not exactly the main class, {2, 2, 1} gives the single matrix 2(c0 c0^T + c1
  // c1^T) + c2 c2^T instead of an ROHF split.
  poptest::TDense r2 = poptest::Add(DensityOf(*mos, 0, 2, 2.0, 4), DensityOf(*mos, 2, 1, 1.0, 4));
  EXPECT_LT(MaxDiff(*o->AlphaMatrix(), r2), 1e-14);
  other.ReleaseLists();
}

TEST(DensityMatrix, InitFromTheSetNamesTheRowsAndCopiesTheOverlap) {
  auto w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  TMOsSet* set = w.unit->MOsSet();
  // The overlap must exist before Create so that the density can take its own copy, checked by
  // pointer inequality below.
  ASSERT_TRUE(set->CalcOverlapMatrix(true));
  auto d = TDensityMatrix::Create(*set);
  ASSERT_TRUE(d->Data->IsAOsBasis());
  EXPECT_FALSE(d->Data->IsOrbitalsBasis());
  EXPECT_TRUE(d->Data->IsCommonBasisForALPHandBETA());
  EXPECT_EQ(d->Data->Basis, w.unit->Basis());
  EXPECT_EQ(d->Data->AOsOrdering, kOrderGaussian);
  ASSERT_NE(d->Data->OverlapMatrix(), nullptr);
  EXPECT_NE(d->Data->OverlapMatrix(), set->OverlapMatrix());
  const auto& names = d->Data->IndexesNamesA();
  // Water here has 19 basis functions and so 19 row names, shared by alpha and beta since they use
  // one basis.
  ASSERT_EQ(names.size(), 19u);
  EXPECT_EQ(names[0], "1s");
  EXPECT_EQ(&d->Data->IndexesNamesB(), &names);  // one shared list
  EXPECT_EQ(d->GetIndexesNamesForMatrix(d->AlphaMatrix()), &names);
  // The electron count as the expectation value of the overlap operator.
  TOneElectronIntegrals ints;
  // With the overlap as the operator, trace(D S) is the electron count: 5 doubly occupied orbitals
  // give 10.
  ints.FMatrix = set->OverlapMatrix()->GetCopy();
  EXPECT_NEAR(d->CalcOneElProperty(ints), 10.0, 1e-10);
  // Integrals of size 3 do not match the 19-function density, and the result is 0.
  TOneElectronIntegrals other(3);
  EXPECT_EQ(d->CalcOneElProperty(other), 0.0);
}

TEST(DensityMatrix, CalculationListHoldsOneDensityPerSet) {
  auto w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  TDensityMatrixes* list = w.unit->GetDensityMatrixes();
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetWithParentObsSet(w.unit->MOsSet()), list->Get(0));
  EXPECT_TRUE(list->HasMatrix(w.unit->MOsSet(), nullptr));
  // The name lookup finds the main set's density although the case differs and only the start of
  // its name is given.
  EXPECT_EQ(list->FindByName("MAIN molecular"), list->Get(0)->TotalMatrix());
  EXPECT_EQ(list->FindByName("none such"), nullptr);
  auto nat = std::make_unique<TNaturalOrbitalsSet>();
  nat->Name = "NOs";
  // One natural orbital with only its first coefficient set to 1 and occupation 2 gives D(0,0) = 2
  // * 1 * 1 = 2.
  auto o = nat->CreateChildOrb(19);
  o->OccList[0] = 1;
  o->OccupationNum = 2;
  nat->AddOrb(std::move(o), 0);
  TNaturalOrbitalsSet* natRaw = nat.get();
  w.unit->CustomOrbitalsSets()->Add(std::move(nat));
  // Asking again returns the same list object, now extended by one density for the newly added
  // set.
  EXPECT_EQ(w.unit->GetDensityMatrixes(), list);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->GetWithParentObsSet(natRaw)->AlphaMatrix()->GetItem(0, 0), 2.0);
  w.unit->GetDensityMatrixes();
  EXPECT_EQ(list->Count(), 2);  // existing ones stay
}

// ---- transformers --------------------------------------------------------------------------

TEST(Transformers, ListToItselfIsTheIdentityOfTheBasisSize) {
  auto set = RestrictedSet({2, 0, 0}, 5);
  // Source and target are the same list, so the matrix is the identity: size 5 (basis functions)
  // and trace 5.
  TBasisTransformerSimp t(set->FAlphaOrbitals, set->FAlphaOrbitals, "MOs", "MOs", true);
  ASSERT_TRUE(t.IsBuilded());
  EXPECT_EQ(t.Matrix()->Size(), 5);  // basis functions, not orbitals
  EXPECT_EQ(t.Matrix()->Trace(), 5.0);
  // A default transformer has no lists, and Build leaves it unbuilt.
  TBasisTransformerGeneral g;
  g.Build();
  EXPECT_FALSE(g.IsBuilded());
}

TEST(Transformers, MatrixHoldsTheOverlapOfTargetWithSourceOrbitals) {
  auto w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  TMOsSet* source = w.unit->MOsSet();
  // Target: five orbitals over a cc-pVDZ basis of the same molecule.
  TAtoms atoms(true);
  calctest::AddWater(atoms);
  auto basis = calctest::LibraryBasis(atoms, "cc-pvdz.gbs", true, kOrderGaussian);
  auto target = calctest::MakeSet(&atoms, basis.get(), kOrderGaussian,
                                  calctest::MakeMOs(Coefs(5, basis->Size(), 0.4)), "target");
  TBasisTransformersGeneral list;
  // Add returns the new index, 0, for the first pair. The same pair again returns -1 and only
  // takes the new names.
  EXPECT_EQ(list.Add(source->FAlphaOrbitals, target->FAlphaOrbitals, "MOs", "T"), 0);
  EXPECT_EQ(list.Add(source->FAlphaOrbitals, target->FAlphaOrbitals, "MOs2", "T2"), -1);  // renamed
  ASSERT_EQ(list.Count(), 1);
  TBasisTransformerSimp* t = list.GetTransformer(source->FAlphaOrbitals, target->FAlphaOrbitals);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->NameSource, "MOs2");
  EXPECT_EQ(t->NameTarget, "T2");
  // Lookup depends on direction: target-to-source is a different pair and is not found.
  EXPECT_EQ(list.GetTransformer(target->FAlphaOrbitals, source->FAlphaOrbitals), nullptr);
  t->Build();
  ASSERT_TRUE(t->IsBuilded());
  // The size is the larger of the two orbital counts: 19 source against 5 target.
  EXPECT_EQ(t->Matrix()->Size(), 19);  // max(#source, #target)
  // The cross overlap is between target and source basis functions. Each element checked is ct^T O
  // cs, sampled over source orbitals 0, 3, ..., 18.
  auto o = CalcOverlapWith(*basis, *w.unit->Basis());
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 19; j += 3) {
      double ref = 0;
      const auto& ct = target->FAlphaOrbitals->Get(i)->OccList;
      const auto& cs = source->FAlphaOrbitals->Get(j)->OccList;
      for (int k = 0; k < basis->Size(); ++k)
        for (int l = 0; l < 19; ++l) ref += ct[k] * o->GetItem(k, l) * cs[l];
      EXPECT_NEAR(t->Matrix()->GetItem(i, j), ref, 1e-12);
    }
  EXPECT_EQ(t->AllSourceOrbs()->Count(), 19);
  EXPECT_EQ(t->AllSourceOrbs()->Get(3), source->FAlphaOrbitals->Get(3));

  // Only simple transformers whose target is the list; identities left out on request.
  list.Add(target->FAlphaOrbitals, target->FAlphaOrbitals, "T", "T");
  std::vector<TBasisTransformerSemiSimp*> found;
  list.CollectSemiSimp(target->FAlphaOrbitals, false, true, found);
  EXPECT_EQ(found.size(), 2u);
  found.clear();
  list.CollectSemiSimp(target->FAlphaOrbitals, true, false, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], t);

  // Removing the target set's lists drops both transformers.
  list.RemoveDeleted(target->FAlphaOrbitals, target->FAlphaOrbitals);
  EXPECT_EQ(list.Count(), 0);
}

TEST(Transformers, AddRefusesOtherMoleculesAndSetsWithoutBasis) {
  auto w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  TAtoms moved(true);
  calctest::AddWater(moved);
  // X is in bohr: moving one atom by 0.01 gives a different geometry, so Add refuses the pair.
  moved.Get(1)->X += 0.01;
  auto basis = calctest::LibraryBasis(moved, "6-31gs.gbs", false, kOrderGaussian);
  auto other = calctest::MakeSet(&moved, basis.get(), kOrderGaussian, calctest::MakeMOs(Coefs(2, 19)));
  // A set built without atoms or basis is refused as a source even though it has 19 functions.
  auto noBasis = RestrictedSet({2}, 19);
  TBasisTransformersGeneral list;
  EXPECT_EQ(list.Add(w.unit->MOsSet()->FAlphaOrbitals, other->FAlphaOrbitals, "a", "b"), -1);
  EXPECT_EQ(list.Add(noBasis->FAlphaOrbitals, w.unit->MOsSet()->FAlphaOrbitals, "a", "b"), -1);
  EXPECT_EQ(list.Count(), 0);
}

TEST(Transformers, TheSetCollectionsMakeTransformerLists) {
  TCustomOrbitalsSets sets;
  // Even an empty set collection yields a general transformer list.
  sets.UpdateAllBasisTransformers(nullptr);
  EXPECT_NE(dynamic_cast<TBasisTransformersGeneral*>(sets.AllBasisTransformers()), nullptr);
  TBasisTransformerAB ab(nullptr, nullptr, "pair");
  // With null lists Build does nothing, and the title stays as given.
  ab.Build();  // nothing to build
  EXPECT_EQ(ab.Title, "pair");
}

TEST(DensityMatrix, DensityInTermsOfOrbitalsAndBackToAtomicOrbitals) {
  auto w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  TMOsSet* set = w.unit->MOsSet();
  TCustomOrbitals* mos = set->FAlphaOrbitals;
  TBasisTransformersGeneral list;
  // No transformer yet: nothing.
  EXPECT_EQ(TDensityMatrix::CreateDensityMatrix(*set, mos, list), nullptr);
  // The identity transformer on the canonical orbitals is what CreateDensityMatrix needs. Without
  // any transformer it returned nullptr.
  list.Add(mos, mos, "canonical", "canonical");
  auto d = TDensityMatrix::CreateDensityMatrix(*set, mos, list);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Name, "Main molecular orbitals in terms of canonical");
  EXPECT_TRUE(d->Data->IsOrbitalsBasis());
  // The identity transformer: the density is diagonal in the orbitals, 2 on the occupied ones.
  EXPECT_EQ(d->Size(), 19);
  // In its own orbitals the closed-shell density is diag(2, 2, 2, 2, 2, 0, ...): the 5 occupied of
  // 19.
  for (int i = 0; i < 19; ++i) EXPECT_DOUBLE_EQ(d->AlphaMatrix()->GetItem(i, i), i < 5 ? 2.0 : 0.0);
  EXPECT_EQ(d->Data->IndexesNamesA()[3], "MO#4");  // the orbitals' notes

  auto ao = d->TransformToAtomicBasis();
  ASSERT_NE(ao, nullptr);
  EXPECT_EQ(ao->Name, "Main molecular orbitals in terms of canonical in AO basis");
  auto direct = TDensityMatrix::Create(*set);
  // Going back to the AO basis must reproduce the density built directly from the set.
  EXPECT_LT(MaxDiff(*ao->AlphaMatrix(), poptest::Dense(*direct->AlphaMatrix())), 1e-12);
  EXPECT_EQ(direct->TransformToAtomicBasis(), nullptr);  // already in AOs

  // The inverse route: (C^-1)^T D C^-1 expresses the AO density in the set's orbitals.
  auto mo = direct->TransformToMOBasis(*set);
  ASSERT_NE(mo, nullptr);
  EXPECT_EQ(mo->Name, "Main molecular orbitals density matrix in MO basis");
  // (C^-1)^T D C^-1 = diag(2, 2, 2, 2, 2, 0, ...).
  for (int i = 0; i < 19; ++i)
    for (int j = 0; j < 19; ++j) EXPECT_NEAR(mo->AlphaMatrix()->GetItem(i, j), i == j && i < 5 ? 2.0 : 0.0, 1e-9);

  // Sums need equal bases.
  auto sum = TDensityMatrix::CreateSumMatrix(*direct, *ao, 1.0);
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->Name, "\"Main molecular orbitals density matrix\" + \"Main molecular orbitals in terms of canonical in AO basis\"");
  EXPECT_NEAR(sum->AlphaMatrix()->GetItem(0, 0), 2 * direct->AlphaMatrix()->GetItem(0, 0), 1e-12);
  // A density over orbitals adds only to one over the same orbitals.
  EXPECT_EQ(TDensityMatrix::CreateSumMatrix(*d, *direct, 1.0), nullptr);
  auto diff = TDensityMatrix::CreateDiffMatrix(*direct, *ao);
  ASSERT_NE(diff, nullptr);
  EXPECT_EQ(diff->Name, "\"Main molecular orbitals density matrix\" - \"Main molecular orbitals in terms of canonical in AO basis\"");
  EXPECT_LT(diff->AlphaMatrix()->GetMaxElement(), 1e-12);
}

TEST(DensityMatrix, NamesOfOrbitalBasesThatDifferPerSpin) {
  auto alpha = calctest::MakeMOs(Coefs(3, 3));
  auto beta = calctest::MakeMOs(Coefs(3, 3, 1));
  // An orbital's text replaces its number in the row name: "sigma_a" instead of "2_a".
  alpha->Get(1)->SetText(std::string("sigma"));
  TDensityMatrix d;
  d.Data->BasisOrbitalsA = alpha.get();
  d.Data->BasisOrbitalsB = beta.get();
  d.SetAlphaMatrix(std::make_unique<TQMatrix>(3));
  d.SetBetaMatrix(std::make_unique<TQMatrix>(3));
  // Alpha and beta lists differ, so each spin gets its own name list, suffixed _a or _b.
  EXPECT_FALSE(d.Data->IsCommonBasisForALPHandBETA());
  EXPECT_EQ(d.Data->IndexesNamesA(), (std::vector<std::string>{"1_a", "sigma_a", "3_a"}));
  EXPECT_EQ(d.Data->IndexesNamesB(), (std::vector<std::string>{"1_b", "2_b", "3_b"}));
  EXPECT_EQ(d.GetIndexesNamesForMatrix(d.BetaMatrix()), &d.Data->IndexesNamesB());
  EXPECT_EQ(d.GetIndexesNamesForMatrix(nullptr), nullptr);
}

TEST(DensityMatrix, ProjectionOntoTheSameBasisKeepsTheDensity) {
  auto w = poptest::MakeWater(poptest::TShell::Closed, 5, 5);
  auto d = TDensityMatrix::Create(*w.unit->MOsSet());
  // GetFullCopy's result is cast to TBasis so the projection can take ownership of the copy.
  auto copy = std::unique_ptr<TBasis>(static_cast<TBasis*>(w.unit->Basis()->GetFullCopy().release()));
  auto p = d->GetProjectedDM(std::move(copy));
  ASSERT_NE(p, nullptr);
  // Projecting onto an exact copy of the basis must leave the density unchanged to 1e-8.
  EXPECT_EQ(p->Name, "New");
  EXPECT_TRUE(p->Data->OwnBasis());
  EXPECT_LT(MaxDiff(*p->AlphaMatrix(), poptest::Dense(*d->AlphaMatrix())), 1e-8);
}

TEST(DensityMatrix, DenseProductMatchesPlainLoopsWithAndWithoutBlas) {
  const int m = 7, n = 5, k = 6;
  // All arrays are row-major. a is m x k, b is k x n and c is m x n, while at and bt hold their
  // transposes.
  std::vector<double> a(m * k), b(k * n), at(k * m), bt(n * k), c(m * n);
  for (int i = 0; i < m * k; ++i) a[i] = std::cos(0.3 * i);
  for (int i = 0; i < k * n; ++i) b[i] = std::sin(0.2 * i + 1);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < k; ++j) at[j * m + i] = a[i * k + j];
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < n; ++j) bt[j * k + i] = b[i * n + j];
  auto check = [&] {
    for (int ta = 0; ta < 2; ++ta)
      for (int tb = 0; tb < 2; ++tb) {
        // Flags ta and tb pick the transposed inputs. The reference always uses a and b, so every
        // one of the four combinations must give a * b.
        DenseGemm(ta, tb, m, n, k, ta ? at.data() : a.data(), tb ? bt.data() : b.data(), c.data());
        for (int i = 0; i < m; ++i)
          for (int j = 0; j < n; ++j) {
            double r = 0;
            for (int q = 0; q < k; ++q) r += a[i * k + q] * b[q * n + j];
            EXPECT_NEAR(c[i * n + j], r, 1e-13);
          }
      }
  };
  check();
  // No library by that name is expected to exist. After unloading, the second check runs through
  // the fallback path.
  SetBlasLibraryNames({"libnothing-here.so.9"});
  UnloadBlasLibrary();
  check();  // through ALGLIB
  // Restores the default names so later tests get the usual library.
  ResetBlasLibraryNames();
}

}  // namespace
}  // namespace zt
