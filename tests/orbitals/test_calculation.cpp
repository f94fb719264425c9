// The calculation object: AO-ordering codes, construction, the alpha/beta pair with its shared
// objects and its freeing (run under AddressSanitizer/LeakSanitizer), frontier orbitals and
// their labels, occupations from the counts, the main and pure sets, symmetry labels with running
// numbers, forwarding of shared results, undo bytes and the 3D molecule.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/permutation.h"
#include "chem/aostructure.h"
#include "chem/ecp.h"
#include "chem/molecule3d.h"
#include "chem/shells.h"
#include "calc_test_util.h"
#include "core/errors.h"
#include "orbitals/calculation.h"
#include "orbitals/puresets.h"
#include "orbitals/spectra.h"

using namespace zt;
using namespace zt::calctest;

namespace {

// Orbitals with the given energies (no coefficients unless n > 0) and symmetry labels.
std::unique_ptr<TMOs> Orbitals(const std::vector<double>& energies, const std::vector<std::string>& labels = {},
                               int n = 0) {
  // Each orbital is made with n coefficients, so the default n = 0 gives energy-only orbitals.
  // Labels apply only to the first labels.size() orbitals; the rest get no symmetry.
  auto mos = std::make_unique<TMOs>();
  for (size_t k = 0; k < energies.size(); ++k) {
    auto mo = std::make_unique<TMO>(n);
    mo->Energy = energies[k];
    if (k < labels.size()) mo->SetSymmetry(labels[k]);
    // RestrictedOpenShell relies on these 7s being overwritten by BuildAfterKindSet, so a stale
    // occupation would show up there.
    mo->OccupationNum = 7;  // whatever the file said
    mos->AddOrb(std::move(mo));
  }
  return mos;
}

// A restricted unit over water with `n` orbitals.
std::unique_ptr<TMoUnit> RestrictedUnit(int na, int nb, int n = 6) {
  // Orbital energies start at -20 and rise by 3, so the default n = 6 gives -20, -17, -14, -11,
  // -8, -5. na and nb are the alpha and beta occupied counts that later drive the occupations and
  // the HOMO/LUMO positions.
  auto u = TMoUnit::CreateEmpty();
  AddWater(*u->LstOfAtoms());
  u->SetName("water.log");
  std::vector<double> e;
  for (int k = 0; k < n; ++k) e.push_back(-20.0 + 3.0 * k);
  u->MoList()->SetAlphaOrbitals(Orbitals(e));
  u->MoList()->NumberOfAlphaOccOrbitals = na;
  u->MoList()->NumberOfBetaOccOrbitals = nb;
  u->SoftWareName = "Gaussian";
  // The kind is set after the list and counts are in place because writing the kind forms the
  // levels of OptMoLst from the current list, as WritingTheKindResetsTheGroupingAndFormsTheLevels
  // shows.
  u->SetKindActiveOrb(0);
  return u;
}

// An unrestricted pair as an import leaves it: the alpha unit holds its twin.
std::unique_ptr<TMoUnit> UnrestrictedAlpha() {
  // Alpha has 5 orbitals with 4 occupied and beta has 5 with 3 occupied.
  // UnrestrictedPairSharesAndForwards expects occupations 1,1,1,1,0 and 1,1,1,0,0 from these
  // counts.
  auto u = TMoUnit::CreateEmpty();
  AddWater(*u->LstOfAtoms());
  u->SetName("radical.log");
  u->FileName = "/tmp/radical.log";
  u->MolEnergy = -75.5;
  u->SoftWareName = "Gaussian";
  u->CommentsText = "comment";
  u->IsUHF = true;
  u->MoList()->SetAlphaOrbitals(Orbitals({-20, -1.3, -0.7, -0.5, 0.2}));
  u->MoList()->SetBetaOrbitals(Orbitals({-19.9, -1.2, -0.6, 0.1, 0.3}));
  u->MoList()->NumberOfAlphaOccOrbitals = 4;
  u->MoList()->NumberOfBetaOccOrbitals = 3;
  u->SetKindActiveOrb(1);
  // The twin is made after kind 1 is set and before BuildAfterKindSet. The tests then see the twin
  // at kind 2 and both spins' occupations rebuilt by the single build call on the alpha unit.
  u->MakeBetaTwin();
  u->BuildAfterKindSet();
  return u;
}

// Occupations are read in list order, so comparisons against a vector also check the orbital
// order.
std::vector<double> Occupations(const TCustomOrbitals* l) {
  std::vector<double> r;
  for (int i = 0; i < l->Count(); ++i) r.push_back(l->Get(i)->OccupationNum);
  return r;
}

// Collects each orbital's HOMO/LUMO note, as set by SetMOTextHL, in list order.
std::vector<std::string> Notes(const TCustomOrbitals* l) {
  std::vector<std::string> r;
  for (int i = 0; i < l->Count(); ++i) r.push_back(l->Get(i)->GetTextIfHave());
  return r;
}

// The fake container knows at most one unit. UndoByteContainerAndSpectra checks that attaching it
// moves GetSavingNum from -1 to 3.
class TFakeContainer : public IMoUnitContainer {
 public:
  // Any unit other than `known` gets -1, the same answer a unit gives when it has no container.
  int GetNotDeletedIndex(const TMoUnit* unit) const override { return unit == known ? 3 : -1; }
  TDocumentOptions* DocumentOptions() const override { return options; }
  const TMoUnit* known = nullptr;
  TDocumentOptions* options = nullptr;
};

// Stands for a natural-transition-orbital set: owned by its excited state, listed by the unit.
class TFakeNTOSet : public TNaturalOrbitalsSet {
 public:
  // Only the saving class name differs from a natural set. That is enough for a unit to skip it
  // when freeing and saving, as RestrictedUnitFreesEverything and the record tests expect.
  std::string GetSavingClassName() const override { return "TNaturalTransitionOrbitalsSet"; }
};

}  // namespace

// The table shows the name matching rules. Surrounding blanks are ignored (" Gaussian ") and case
// does not matter ("orca", "Gamess"). Otherwise the name must match exactly: "Gaussian09",
// "q-chem" and "cfourls" give 0, while "CFOUR LS" (26) differs from "CFOUR" (4).
TEST(Calculation, AOOrderingCodeOfTheProgramName) {
  const std::pair<const char*, int> table[] = {
      {" Gaussian ", 2}, {"NWChem", 9},  {"orca", 8},    {"DEFAULT", 100}, {"TURBOMOLE", 8}, {"CFOUR LS", 26},
      {"", 0},           {"Gamess", 1},  {"Qchem", 3},   {"CFOUR", 4},     {"Spartan", 7},   {"MOLPRO", 8},
      {"DIRAC", 10},     {"Gaussian09", 0}, {"q-chem", 0}, {"cfourls", 0},
  };
  // A fresh unit per row keeps one row's name from leaking into the next.
  for (const auto& [name, code] : table) {
    TMoUnit u;
    u.SoftWareName = name;
    EXPECT_EQ(u.GetAOsOrdering(), code) << '"' << name << '"';
  }
}

// A unit made by its constructor has no lists at all. CreateEmpty builds the MO list, atoms,
// groups, series, levels, spectra and an empty basis tied to the atoms. It does not build the
// bonds or the main set.
TEST(Calculation, CreateAndCreateEmpty) {
  TMoUnit bare;
  EXPECT_EQ(bare.Version(), 1.7);
  EXPECT_EQ(bare.MinCompatableVersion(), 1.5);
  EXPECT_TRUE(bare.GetVisible());
  EXPECT_EQ(bare.Appear, 1);
  EXPECT_TRUE(bare.ShowAsPure);
  EXPECT_NE(bare.AttractedGraphicMoComponents(), nullptr);
  EXPECT_EQ(bare.MoList(), nullptr);
  EXPECT_EQ(bare.LstOfAtoms(), nullptr);
  EXPECT_EQ(bare.Basis(), nullptr);
  EXPECT_EQ(bare.WorkExS(), nullptr);
  EXPECT_FALSE(bare.HaveTriedToGenPureMOsSet());

  // The container given to CreateEmpty becomes WorkMo. Its null options leave the spectra without
  // document options.
  TFakeContainer container;
  auto u = TMoUnit::CreateEmpty(&container);
  EXPECT_EQ(u->WorkMo(), &container);
  ASSERT_NE(u->MoList(), nullptr);
  EXPECT_EQ(u->KindActiveOrb(), 0);
  EXPECT_TRUE(u->ShowFragmContrInMo());
  ASSERT_NE(u->LstOfAtoms(), nullptr);
  EXPECT_EQ(u->LstOfAtoms()->Count(), 0);
  ASSERT_NE(u->AtomsGroups(), nullptr);
  EXPECT_EQ(u->AtomsGroups()->ListOfAllAtoms(), u->LstOfAtoms());
  EXPECT_EQ(u->FirstAtomNum, 0);
  EXPECT_EQ(u->SecondAtomNum, 1);
  EXPECT_NE(u->ListOfMoSeries(), nullptr);
  EXPECT_NE(u->OptMoLst(), nullptr);
  ASSERT_NE(u->WorkExS(), nullptr);
  EXPECT_EQ(u->WorkExS()->ParentDocOption, nullptr);
  ASSERT_NE(u->Basis(), nullptr);
  EXPECT_TRUE(u->Basis()->IsEmpty());
  EXPECT_EQ(u->Basis()->ParentAtoms, u->LstOfAtoms());
  EXPECT_EQ(u->UniBonds(), nullptr);
  EXPECT_EQ(u->MOsSet(), nullptr);  // no orbital lists yet
}

// With no orbitals the HOMO number is 0 and the LUMO number is still one past it.
TEST(Calculation, EmptyMOList) {
  auto u = TMoUnit::CreateEmpty();
  u->MoList()->SetAlphaOrbitals(std::make_unique<TMOs>());
  EXPECT_EQ(u->MinVisMoEnergy(), 0);
  EXPECT_EQ(u->MaxVisMoEnergy(), 0);
  EXPECT_EQ(u->HOMO(), nullptr);
  EXPECT_EQ(u->HOMONumber(), 0);
  // The LUMO number is HOMONumber + 1 even when no such orbital exists, so callers must check
  // LUMO() for null.
  EXPECT_EQ(u->LUMONumber(), 1);
  EXPECT_EQ(u->CountOfVirtMO(), 0);
  EXPECT_EQ(u->LUMO(), nullptr);
  EXPECT_FALSE(u->IsCanBeDrawn());
  EXPECT_EQ(u->VisDeltaE(), 0);
  u->SetMOTextHL();  // nothing to label
}

// The window runs from the lowest to the highest orbital energy, here -10 to -2.
TEST(Calculation, VisibleEnergyWindow) {
  auto u = TMoUnit::CreateEmpty();
  u->MoList()->SetAlphaOrbitals(Orbitals({-10, -9.5, -2}));
  EXPECT_EQ(u->MinVisMoEnergy(), -10);
  EXPECT_EQ(u->MaxVisMoEnergy(), -2);
  // The expected 8 equals the span MaxVisMoEnergy − MinVisMoEnergy = -2 − (-10), not the 0.5 gap
  // between -10 and -9.5.
  EXPECT_EQ(u->VisDeltaE(), 8);
  EXPECT_TRUE(u->IsCanBeDrawn());
  // Deleting the unit also flags its spectra container, so the spectrum bands report deleted too.
  u->SetDeleted(true);
  EXPECT_FALSE(u->IsCanBeDrawn());
  EXPECT_TRUE(u->WorkExS()->Deleted);

  auto one = TMoUnit::CreateEmpty();
  one->MoList()->SetAlphaOrbitals(Orbitals({-4}));
  EXPECT_EQ(one->VisDeltaE(), 0);  // the smallest neighbour gap of one orbital
}

// Three alpha and two beta electrons in one restricted list make a restricted open shell. The HOMO
// is the third orbital (index 2) and the LUMO is the fourth.
TEST(Calculation, RestrictedOpenShell) {
  auto u = RestrictedUnit(3, 2);
  EXPECT_TRUE(u->IsROHF());
  EXPECT_TRUE(u->IsOpenedShells());
  EXPECT_TRUE(u->IsAlphaOrComm());
  EXPECT_EQ(u->HOMO(), u->MoList()->Get(2));
  EXPECT_EQ(u->HOMONumber(), 3);
  EXPECT_EQ(u->LUMO(), u->MoList()->Get(3));
  EXPECT_EQ(u->LUMONumber(), 4);
  // The virtual count is the list size minus the alpha occupied count: 6 − 3 = 3.
  EXPECT_EQ(u->CountOfNonVirtMO(), 3);
  EXPECT_EQ(u->CountOfVirtMO(), 3);
  EXPECT_EQ(u->CountOfAlpOccOrbs(), 3);

  // The file's occupations (7 everywhere) are replaced by the counts.
  u->BuildAfterKindSet();
  // Orbitals occupied by both spins get 2 and the one occupied by alpha only gets 1, giving 2, 2,
  // 1 for counts 3 and 2.
  EXPECT_EQ(Occupations(u->MoList()->ActiveOrbitals()), (std::vector<double>{2, 2, 1, 0, 0, 0}));
  ASSERT_NE(u->UniBonds(), nullptr);
  EXPECT_EQ(u->UniBonds()->ListOfAllAtoms(), u->LstOfAtoms());
  ASSERT_NE(u->MOsSet(), nullptr);
  EXPECT_TRUE(u->MOsSet()->IsROHF());

  u->SetMOTextHL();
  // Labels count down from the HOMO (H-1, H-2) and up from the LUMO (L+1, L+2).
  EXPECT_EQ(Notes(u->MoList()->ActiveOrbitals()), (std::vector<std::string>{"H-2", "H-1", "HOMO", "LUMO", "L+1", "L+2"}));

  // Equal counts of 2 and 2 give a closed shell with no singly occupied orbital.
  auto closed = RestrictedUnit(2, 2);
  EXPECT_FALSE(closed->IsROHF());
  EXPECT_FALSE(closed->IsOpenedShells());
  closed->BuildAfterKindSet();
  EXPECT_EQ(Occupations(closed->MoList()->ActiveOrbitals()), (std::vector<double>{2, 2, 0, 0, 0, 0}));

  // Every orbital occupied: no LUMO label.
  auto full = RestrictedUnit(3, 3, 3);
  // Three orbitals with three occupied leave no LUMO, so no LUMO or L+n note is written.
  full->SetMOTextHL();
  EXPECT_EQ(Notes(full->MoList()->ActiveOrbitals()), (std::vector<std::string>{"H-2", "H-1", "HOMO"}));
  EXPECT_EQ(full->LUMO(), nullptr);
}

// The first three energies lie within 0.1 eV of each other. With the tolerance switched off by the
// kind write, they still form separate levels.
TEST(Calculation, WritingTheKindResetsTheGroupingAndFormsTheLevels) {
  auto u = TMoUnit::CreateEmpty();
  u->MoList()->SetAlphaOrbitals(Orbitals({-10, -9.95, -9.9, -5}));
  u->UseErrorInOptMoList = true;
  u->AccuracyInOptMoList = 0.5;
  // An unknown kind code is not stored, yet the grouping options are still reset to no error and
  // accuracy 0.1.
  u->SetKindActiveOrb(5);  // not a kind: the list keeps kind 0
  EXPECT_EQ(u->KindActiveOrb(), 0);
  EXPECT_FALSE(u->UseErrorInOptMoList);
  EXPECT_EQ(u->AccuracyInOptMoList, 0.1);
  EXPECT_EQ(u->OptMoLst()->Count(), 4);  // no tolerance: four levels

  // Without an MO list the kind write still resets the accuracy and leaves an empty level list
  // instead of failing.
  auto bare = std::make_unique<TMoUnit>();
  bare->SetKindActiveOrb(1);  // no MO list: levels formed from nothing
  EXPECT_EQ(bare->OptMoLst()->Count(), 0);
  EXPECT_EQ(bare->AccuracyInOptMoList, 0.1);
}

// The twin shares the alpha unit's atoms, basis and spectra by pointer. It keeps its own atom
// groups and series.
TEST(Calculation, UnrestrictedPairSharesAndForwards) {
  auto alpha = UnrestrictedAlpha();
  TMoUnit* beta = alpha->OtherSpinMoUnit;
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->OtherSpinMoUnit, alpha.get());
  EXPECT_EQ(alpha->KindActiveOrb(), 1);
  EXPECT_EQ(beta->KindActiveOrb(), 2);
  EXPECT_TRUE(beta->IsBeta());
  EXPECT_FALSE(beta->IsAlphaOrComm());
  EXPECT_EQ(alpha->AlphaMoUnit(), alpha.get());
  EXPECT_EQ(alpha->BetaMoUnit(), beta);
  EXPECT_EQ(beta->AlphaMoUnit(), alpha.get());
  EXPECT_EQ(beta->BetaMoUnit(), beta);
  // Both units see the same orbital list objects. The beta unit's active list is the alpha MO
  // list's beta list, not a copy.
  EXPECT_EQ(alpha->AlphaOrbitals(), alpha->MoList()->FAlphaOrbitals);
  EXPECT_EQ(beta->BetaOrbitals(), alpha->MoList()->FBetaOrbitals);
  EXPECT_EQ(beta->MoList()->ActiveOrbitals(), alpha->MoList()->FBetaOrbitals);

  // What the twin got.
  EXPECT_EQ(beta->LstOfAtoms(), alpha->LstOfAtoms());
  // These are pointer comparisons: the twin reuses the alpha unit's objects rather than copying
  // them.
  EXPECT_EQ(beta->Basis(), alpha->Basis());
  EXPECT_EQ(beta->WorkExS(), alpha->WorkExS());
  EXPECT_NE(beta->AtomsGroups(), alpha->AtomsGroups());
  EXPECT_NE(beta->ListOfMoSeries(), alpha->ListOfMoSeries());
  EXPECT_EQ(beta->FileName, "/tmp/radical.log");
  EXPECT_EQ(beta->MolEnergy, -75.5);
  EXPECT_EQ(beta->SoftWareName, "Gaussian");
  EXPECT_EQ(beta->CommentsText, "comment");
  EXPECT_TRUE(beta->IsUHF);
  EXPECT_EQ(beta->OptMoLst()->Count(), 5);

  // Names: one name for both, with the spin.
  EXPECT_EQ(alpha->FullName(), "radical.log (Alpha)");
  // The name is stored once for the pair, and FullName appends the unit's spin in parentheses.
  EXPECT_EQ(beta->FullName(), "radical.log (Beta)");
  // Renaming through the beta unit shows on the alpha unit, so the name has one owner.
  beta->SetName("renamed");
  EXPECT_EQ(alpha->Name(), "renamed");
  EXPECT_EQ(beta->FullName(), "renamed (Beta)");

  // Occupations from the counts, each spin by its own count.
  EXPECT_EQ(Occupations(alpha->MoList()->FAlphaOrbitals), (std::vector<double>{1, 1, 1, 1, 0}));
  // In an unrestricted pair each spin gets occupation 1 per occupied orbital, by its own count (4
  // for alpha, 3 for beta).
  EXPECT_EQ(Occupations(alpha->MoList()->FBetaOrbitals), (std::vector<double>{1, 1, 1, 0, 0}));
  EXPECT_EQ(alpha->HOMONumber(), 4);
  EXPECT_EQ(beta->HOMONumber(), 3);
  // Either unit answers for the other spin's count, read from the shared MO list.
  EXPECT_EQ(beta->CountOfAlpOccOrbs(), 4);
  EXPECT_EQ(alpha->CountOfBetOccOrbs(), 3);
  EXPECT_EQ(beta->LUMO(), beta->MoList()->Get(3));
  EXPECT_TRUE(alpha->IsOpenedShells());
  // Two different counts make open shells, but IsUHF keeps the pair from counting as a restricted
  // open shell.
  EXPECT_FALSE(alpha->IsROHF());

  // Shared results live on the alpha unit whichever unit is asked.
  beta->SetOverlapMatrix(std::make_unique<TQMatrix>(3));
  // The overlap matrix set through the beta unit is stored on the alpha unit, so both return one
  // pointer.
  EXPECT_EQ(alpha->OverlapMatrix(), beta->OverlapMatrix());
  ASSERT_NE(alpha->OverlapMatrix(), nullptr);
  EXPECT_EQ(beta->CustomOrbitalsSets(), alpha->CustomOrbitalsSets());
  EXPECT_EQ(beta->MOsSet(), alpha->MOsSet());
  EXPECT_TRUE(alpha->MOsSet()->IsUHF);
  EXPECT_EQ(alpha->MOsSet()->FBetaOrbitals, alpha->MoList()->FBetaOrbitals);
  EXPECT_EQ(beta->UniBonds(), alpha->UniBonds());
  // After sharing, TotalDM is tied to the density slot rather than to one matrix. Replacing the
  // density matrix therefore carries TotalDM along until SetTotalDM gives it its own matrix.
  beta->SetDensityMatrix(std::make_unique<TQMatrix>(2));
  // Called through the beta unit, the share is set up on the alpha unit, where the shared results
  // live.
  beta->ShareTotalDMWithDensity();
  EXPECT_EQ(alpha->TotalDM(), alpha->DensityMatrix());
  EXPECT_EQ(alpha->DensityAlphaMatrix(), nullptr);  // unrestricted: the open-shell matrix only
  beta->SetDensityMatrix(std::make_unique<TQMatrix>(2));
  EXPECT_EQ(alpha->TotalDM(), alpha->DensityMatrix());  // follows the replaced matrix
  // An explicit total matrix ends the share, and TotalDM and DensityMatrix part ways.
  beta->SetTotalDM(std::make_unique<TQMatrix>(2));
  EXPECT_NE(alpha->TotalDM(), alpha->DensityMatrix());
  beta->SetMayerMatrix(std::make_unique<TQMatrix>(2));
  EXPECT_NE(alpha->MayerMatrix(), nullptr);
  beta->SetECP(std::make_unique<TECP>());
  EXPECT_NE(alpha->ECP(), nullptr);
  EXPECT_EQ(beta->Molecule3D(), alpha->Molecule3D());

  // Not forwarded: the atom groups.
  beta->SetAtomsGroups(std::make_unique<TListOfAtomsGroups>(beta->LstOfAtoms()));
  // Setting groups on the beta unit stays on the beta unit, unlike the forwarded results above.
  EXPECT_NE(beta->AtomsGroups(), alpha->AtomsGroups());

  // Freed through the beta unit: both units and every shared object once.
  std::unique_ptr<TMoUnit> b = alpha->ReleaseOwnedTwin();
  // ReleaseOwnedTwin hands the beta unit out of the alpha unit. ClearAndFree then frees both units
  // and each shared object exactly once.
  ASSERT_EQ(b.get(), beta);
  TMoUnit::ClearAndFree(std::move(b), std::move(alpha));
}

// Each block frees the pair in a different order. Whatever the order, no shared object may be
// freed twice or read after it is gone.
TEST(Calculation, PairFreedInEitherOrder) {
  {
    // The main set is built before the release so that freeing also has to deal with it.
    auto alpha = UnrestrictedAlpha();
    auto beta = alpha->ReleaseOwnedTwin();
    alpha->MOsSet();
    // When the alpha unit goes first, the beta unit drops every pointer into the alpha unit's
    // objects and keeps only its own active list of 5 orbitals.
    alpha.reset();  // the alpha unit first: the beta unit is detached from what it shared
    EXPECT_EQ(beta->OtherSpinMoUnit, nullptr);
    EXPECT_EQ(beta->LstOfAtoms(), nullptr);
    EXPECT_EQ(beta->Basis(), nullptr);
    EXPECT_EQ(beta->WorkExS(), nullptr);
    EXPECT_EQ(beta->MoList()->FAlphaOrbitals, nullptr);
    ASSERT_NE(beta->MoList()->ActiveOrbitals(), nullptr);  // its own list stays
    EXPECT_EQ(beta->MoList()->ActiveOrbitals()->Count(), 5);
    beta.reset();
  }
  {
    auto alpha = UnrestrictedAlpha();
    alpha->MOsSet();
    auto beta = alpha->ReleaseOwnedTwin();
    // When the beta unit goes first, the alpha unit clears its reference to the beta list and
    // keeps its own 5 orbitals.
    beta.reset();  // the beta unit first: the alpha unit forgets the beta list
    EXPECT_EQ(alpha->OtherSpinMoUnit, nullptr);
    EXPECT_EQ(alpha->MoList()->FBetaOrbitals, nullptr);
    EXPECT_EQ(alpha->MoList()->ActiveOrbitals()->Count(), 5);
  }
  {
    // Destroying the alpha unit while it still owns its twin must free the twin and the shared
    // objects along with it.
    auto alpha = UnrestrictedAlpha();  // freed while still holding its twin
  }
  {
    // A twin whose kind was never set shares its source's kind: still one free per list.
    auto u = RestrictedUnit(2, 2);
    // A twin made from a restricted unit keeps kind 0 and uses the source's list. Freeing it must
    // not free that list, so the source still has 6 orbitals.
    auto t = u->CreateOtherSpinMoUnit();
    EXPECT_EQ(t->KindActiveOrb(), 0);
    t.reset();
    EXPECT_EQ(u->MoList()->ActiveOrbitals()->Count(), 6);
  }
}

// Every result slot is filled before ClearAndFree, so the freeing path runs through all of them.
TEST(Calculation, RestrictedUnitFreesEverything) {
  auto u = RestrictedUnit(2, 2);
  u->SetBasis(LibraryBasis(*u->LstOfAtoms(), "6-31gs.gbs", false, kOrderGaussian));
  u->BuildAfterKindSet();
  u->MOsSet();
  u->SetOverlapMatrix(std::make_unique<TQMatrix>(4));
  u->SetDensityMatrix(std::make_unique<TQMatrix>(4));
  u->ShareTotalDMWithDensity();
  // In a closed-shell restricted unit the alpha density and the density matrix are the same
  // object.
  EXPECT_EQ(u->DensityAlphaMatrix(), u->DensityMatrix());  // closed shell
  u->SetGrossList(std::make_unique<TOneDList>(4));
  u->SetFullValList(std::make_unique<TOneDList>(4));
  u->SetInterAtomicDSDS(std::make_unique<TQMatrix>(3));
  u->Molecule3D();
  u->CustomOrbitalsSets()->Add(std::make_unique<TNaturalOrbitalsSet>());
  u->AtomsGroups()->Add(std::make_unique<TGroupOfAtoms>(u->LstOfAtoms(), u->LstOfAtoms()->Get(0)));
  u->UniBonds()->Add(std::make_unique<TUniBond>(std::make_unique<TGroupOfAtoms>(u->LstOfAtoms(), u->LstOfAtoms()->Get(0)),
                                                std::make_unique<TGroupOfAtoms>(u->LstOfAtoms(), u->LstOfAtoms()->Get(1))));
  // The active list points back to the main set as its parent, which freeing has to unlink.
  auto* listRaw = u->MoList()->ActiveOrbitals();
  EXPECT_EQ(listRaw->ParentOrbitalsSet, u->MOsSet());

  // A natural-transition-orbital set is listed but belongs to its excited state.
  auto nto = std::make_unique<TFakeNTOSet>();
  // The NTO set is listed by raw pointer while the test keeps ownership. ClearAndFree must skip
  // it, or the later call and the unique_ptr's own delete would reach freed memory.
  u->CustomOrbitalsSets()->Add(nto.get());
  // ClearAndFree consumes the unit, so `u` is empty afterwards.
  TMoUnit::ClearAndFree(std::move(u));
  EXPECT_EQ(nto->GetSavingClassName(), "TNaturalTransitionOrbitalsSet");  // still alive
}

// The main set is built on the first MOsSet call and cached. Its AO ordering is the code at that
// moment, so a later program-name change is not reflected.
TEST(Calculation, MainSetIsBuiltOnceWithTheCodeOfThatTime) {
  auto u = RestrictedUnit(2, 2);
  u->SetOverlapMatrix(std::make_unique<TQMatrix>(0));
  TMOsSet* set = u->MOsSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Name, "Main molecular orbitals");
  // Code 2 comes from the Gaussian program name set by RestrictedUnit.
  EXPECT_EQ(set->AOsOrdering, 2);
  EXPECT_FALSE(set->IsUHF);
  EXPECT_EQ(set->Atoms, u->LstOfAtoms());
  EXPECT_FALSE(set->OwnAtoms);
  EXPECT_EQ(set->Basis, u->Basis());
  EXPECT_EQ(set->FAlphaOrbitals, u->MoList()->ActiveOrbitals());
  EXPECT_EQ(set->FBetaOrbitals, set->FAlphaOrbitals);
  EXPECT_NE(set->OverlapMatrix(), nullptr);
  // The set holds its own copy of the overlap matrix, not the unit's pointer.
  EXPECT_NE(set->OverlapMatrix(), u->OverlapMatrix());  // a copy
  // Changing the program name changes GetAOsOrdering at once, but the cached set below still says
  // 2.
  u->SoftWareName = "NWChem";
  EXPECT_EQ(u->GetAOsOrdering(), 9);
  EXPECT_EQ(u->MOsSet(), set);
  EXPECT_EQ(set->AOsOrdering, 2);
}

// Labels are trimmed and lower-cased, then numbered within their own label in list order.
TEST(Calculation, SymmetryLabelsWithRunningNumbers) {
  auto u = TMoUnit::CreateEmpty();
  u->MoList()->SetAlphaOrbitals(Orbitals({1, 2, 3, 4}, {"A1", "B2", "B2", " a1 "}));
  const TCustomOrbitals* l = u->MoList()->ActiveOrbitals();
  // "A1" is the first a1, so it gets "a1 #1".
  EXPECT_EQ(u->GetSymmery(l->Get(0)), "a1 #1");
  EXPECT_EQ(u->GetSymmery(l->Get(2)), "b2 #2");
  // " a1 " trims to "a1" and is the second a1 after index 0, giving "#2".
  EXPECT_EQ(u->GetSymmery(l->Get(3)), "a1 #2");
  TMO stranger;
  // An orbital outside the unit's list gets an empty label, as does null.
  EXPECT_EQ(u->GetSymmery(&stranger), "");
  EXPECT_EQ(u->GetSymmery(nullptr), "");
}

// Only the two first-row coefficients' magnitudes decide the result: |-0.9| is the largest. The
// message shows its signed value to three decimals with 1-based MO and AO numbers.
TEST(Calculation, LargestCoefficientAndAOList) {
  auto u = RestrictedUnit(1, 1, 2);
  u->MoList()->ActiveOrbitals()->Get(0)->OccList = {0.1, -0.9, 0.2};
  u->MoList()->ActiveOrbitals()->Get(1)->OccList = {0.3, 0.4, 0.5};
  // -0.9 is element 1 of the first orbital, reported as MO #1 and AO #2.
  EXPECT_EQ(u->GetLargestMOCoefficient(), "-0.900 - MO #1, AO #2");
  // One AO on atom 0 and one on atom 2 make a list of two. The list only references the atoms'
  // AOs.
  u->LstOfAtoms()->Get(0)->AOs.Add(1, 1);
  u->LstOfAtoms()->Get(2)->AOs.Add(1, 1);
  auto aos = u->GetListOfAOs();
  EXPECT_EQ(aos->Count(), 2);
  EXPECT_FALSE(aos->OwnsItems());
}

namespace {
// A restricted water unit with a cartesian 6-31G* basis in the order of `program`, whose
// orbitals are pure combinations (or not).
std::unique_ptr<TMoUnit> CartesianUnit(const std::string& program, int ordering, double lowerL = 0) {
  // The orbitals are built as pure-function vectors and expanded into the program's cartesian
  // order. The basis is cartesian while the orbitals still have pure content.
  auto u = TMoUnit::CreateEmpty();
  AddWater(*u->LstOfAtoms());
  u->SetBasis(LibraryBasis(*u->LstOfAtoms(), "6-31gs.gbs", false, ordering));
  u->SoftWareName = program;
  // Eight vectors are drawn, so there are 8 orbitals; five are marked occupied below.
  auto vectors = RandomPureVectors(*u->LstOfAtoms(), ordering, 8, 3);
  // A nonzero lowerL writes into the first lower-L position of the last vector, so that orbital is
  // no longer a pure combination.
  if (lowerL != 0) vectors[7][static_cast<size_t>(LowerLPositions(*u->LstOfAtoms(), ordering)[0])] = lowerL;
  std::vector<TRealArray> coefs;
  for (const auto& v : vectors) coefs.push_back(PureToOrderedCart(*u->LstOfAtoms(), ordering, v));
  u->MoList()->SetAlphaOrbitals(MakeMOs(coefs));
  u->MoList()->NumberOfAlphaOccOrbitals = u->MoList()->NumberOfBetaOccOrbitals = 5;
  u->SetKindActiveOrb(0);
  u->BuildAfterKindSet();
  return u;
}
}  // namespace

// The first PureMOsSet call builds the set and sets the tried flag. Later calls return the cached
// set.
TEST(Calculation, PureSetOfTheCalculation) {
  auto u = CartesianUnit("Gaussian", kOrderGaussian);
  EXPECT_FALSE(u->HaveTriedToGenPureMOsSet());
  TCustomOrbitalsSet* pure = u->PureMOsSet();
  ASSERT_NE(pure, nullptr);
  EXPECT_TRUE(u->HaveTriedToGenPureMOsSet());
  // The name is the main set's name with "- Pure" appended.
  EXPECT_EQ(pure->Name, "Main molecular orbitals- Pure");
  // Actually pure: the lower-L functions are dropped.
  EXPECT_EQ(pure->GetNumberOfBasisFunctions(), u->Basis()->Size() - 1);
  // The second call returns the same object, so the set is built only once.
  EXPECT_EQ(u->PureMOsSet(), pure);

  // Not actually pure: kept, the vectors keep the cartesian length.
  auto v = CartesianUnit("Gaussian", kOrderGaussian, 1e-3);
  // With the lower-L component of 1e-3 the vectors are kept at the full cartesian length instead
  // of being reduced.
  ASSERT_NE(v->PureMOsSet(), nullptr);
  EXPECT_EQ(v->PureMOsSet()->GetNumberOfBasisFunctions(), v->Basis()->Size());
}

// A DIRAC calculation gets no pure set. The first attempt still counts as tried, so later calls do
// not try again.
TEST(Calculation, DiracNeverGetsAPureSetAndEachCalculationTriesOnce) {
  auto dirac = CartesianUnit("DIRAC", kOrderDirac);
  // The tried flag is set even though the answer is null.
  EXPECT_EQ(dirac->PureMOsSet(), nullptr);
  EXPECT_TRUE(dirac->HaveTriedToGenPureMOsSet());
  // The attempt is remembered per unit, so changing the program name afterwards does not trigger a
  // new one.
  dirac->SoftWareName = "DEFAULT";  // even a later program name does not try again
  EXPECT_EQ(dirac->PureMOsSet(), nullptr);

  // An AO list that does not fit the program's order: the attempt raises once, then gives none.
  auto broken = CartesianUnit("Gaussian", kOrderGaussian);
  // Removing the last AO of the first atom leaves an AO list that no longer matches the basis in
  // Gaussian order.
  broken->LstOfAtoms()->Get(0)->AOs.DeleteAndFree(broken->LstOfAtoms()->Get(0)->AOs.Count() - 1);
  // The failing attempt raises an Exception, but the tried flag is already set, so the next call
  // returns null quietly.
  EXPECT_THROW(broken->PureMOsSet(), Exception);
  EXPECT_TRUE(broken->HaveTriedToGenPureMOsSet());
  EXPECT_EQ(broken->PureMOsSet(), nullptr);
}

// An empty program name gives code 0. The main set is still built with ordering 0, but no pure or
// reordered set can be made from it.
TEST(Calculation, UnknownAOOrderAnswersNothing) {
  auto u = CartesianUnit("", kOrderGaussian);  // program name unknown: code 0
  EXPECT_EQ(u->GetAOsOrdering(), 0);
  TMOsSet* main = u->MOsSet();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->AOsOrdering, 0);
  EXPECT_EQ(u->PureMOsSet(), nullptr);
  EXPECT_TRUE(u->HaveTriedToGenPureMOsSet());
  // The cartesian set in default ordering cannot be made from code 0 and comes back null.
  EXPECT_EQ(GenCartesianMOsSetInDefauldOrderingFromCart(*main), nullptr);
  // The AO structure of code 0 has no shells: permutations into other orders are empty.
  auto structure = main->GetAOStructure();
  // The AO structure exists but has no shells, so the permutation toward the default order is an
  // empty list rather than an error.
  ASSERT_NE(structure, nullptr);
  EXPECT_EQ(structure->GetAllShells()->Count(), 0);
  EXPECT_EQ(GetPermutationToOrdering(*structure, kOrderDefault, true, false)->Count(), 0);
}

// The main set takes its ordering from the program-name table (TURBOMOLE 8, CFOUR LS 26). These
// checks therefore pass only while those codes are the orders the bases were built in.
TEST(Calculation, TurbomoleAndCfourUseTheOrdersOfTheirFiles) {
  auto t = CartesianUnit("TURBOMOLE", kOrderMolden);
  // A matching order lets the pure set be built.
  EXPECT_EQ(t->MOsSet()->AOsOrdering, kOrderMolden);
  EXPECT_NE(t->PureMOsSet(), nullptr);
  auto c = CartesianUnit("CFOUR LS", kOrderCFourMolden2);
  EXPECT_EQ(c->MOsSet()->AOsOrdering, kOrderCFourMolden2);
  EXPECT_NE(c->PureMOsSet(), nullptr);
}

// The undo bytes hold only visibility, one byte appended after what the stream already holds.
TEST(Calculation, UndoByteContainerAndSpectra) {
  auto u = TMoUnit::CreateEmpty();
  TMemoryStream ms;
  ms.Write("ab", 2);
  u->SetVisible(false);
  // The hidden unit writes 0 after the two existing bytes, making 3 bytes in all.
  u->SaveToURStream(ms);
  ASSERT_EQ(ms.Size(), 3);
  EXPECT_EQ(ms.Bytes()[2], 0);
  TMemoryStream one(std::vector<uint8_t>{1});
  // Reading back byte 1 makes the unit visible.
  u->LoadFromURStream(one);
  EXPECT_TRUE(u->GetVisible());

  TFakeContainer container;
  container.known = u.get();
  EXPECT_EQ(u->GetSavingNum(), -1);
  // After attaching, GetSavingNum asks the container, which knows this unit as index 3.
  u->SetWorkMo(&container);
  EXPECT_EQ(u->GetSavingNum(), 3);
  EXPECT_EQ(u->WorkExS()->ParentDocOption, nullptr);

  EXPECT_FALSE(u->IsHaveSpectr());
  auto spectr = std::make_unique<TCISCalculatedSpectr>();
  spectr->ExcitedStates()->Add(std::make_unique<TCISExcitedState>());
  u->WorkExS()->CalculatedSpectrs->Add(spectr.release());
  // One spectrum with one excited state is enough for IsHaveSpectr.
  EXPECT_TRUE(u->IsHaveSpectr());
  // This is the unit's own BuildSpectrBands, which takes no chart argument.
  u->BuildSpectrBands();  // no chart: nothing to draw on, no failure
}

// The 3D molecule is built on the first Molecule3D call and cached. A second call returns the same
// object.
TEST(Calculation, MoleculeIn3D) {
  auto u = TMoUnit::CreateEmpty();
  AddWater(*u->LstOfAtoms());
  TMolecule3D* m = u->Molecule3D();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->AtomCount(), 3);
  // The atom's stored coordinate 1.43 is scaled by the bohr-to-ångström factor 0.529177210818.
  EXPECT_NEAR(m->Atom(1)->Coords.Y, 1.43 * 0.529177210818, 1e-12);
  // Each 3D atom records the 1-based number of its source atom, so index 2 maps to atom 3.
  EXPECT_EQ(m->Atom(2)->ParenAtomNumber, 3);
  EXPECT_EQ(u->Molecule3D(), m);
}

// Unlike MakeBetaTwin, a document pair starts as two complete units. LinkTwins then
// AdoptSharedObjectsOf replaces the beta unit's objects with the alpha unit's.
TEST(Calculation, DocumentPairAdoptsTheAlphaObjects) {
  // Two units read from a document: each with its own atoms, basis, spectra and list.
  auto alpha = TMoUnit::CreateEmpty();
  // Each unit gets its own water molecule, so atom identity shows which list a group points into.
  auto beta = TMoUnit::CreateEmpty();
  AddWater(*alpha->LstOfAtoms());
  AddWater(*beta->LstOfAtoms());
  alpha->IsUHF = beta->IsUHF = true;
  alpha->MoList()->SetAlphaOrbitals(Orbitals({-3, -2, -1}));
  alpha->SetKindActiveOrb(1);
  beta->MoList()->SetBetaOrbitals(Orbitals({-3.5, -2.5}));
  beta->MoList()->SetKindActiveOrb(2);
  beta->SetKindActiveOrb(2);
  beta->AtomsGroups()->Add(std::make_unique<TGroupOfAtoms>(beta->LstOfAtoms(), beta->LstOfAtoms()->Get(1)));

  // Linking first lets the adopt step find the alpha unit as the source.
  TMoUnit::LinkTwins(*alpha, *beta);
  // Adoption repoints the beta unit's group at the alpha atom with the same index, and it crosses
  // the alpha and beta orbital lists between the two MO lists.
  beta->AdoptSharedObjectsOf(*alpha);
  EXPECT_EQ(beta->LstOfAtoms(), alpha->LstOfAtoms());
  EXPECT_EQ(beta->Basis(), alpha->Basis());
  EXPECT_EQ(beta->WorkExS(), alpha->WorkExS());
  // The group was made on beta's atom 1 and now points to alpha's atom 1.
  EXPECT_EQ(beta->AtomsGroups()->Get(0)->Atoms.Get(0), alpha->LstOfAtoms()->Get(1));
  EXPECT_EQ(alpha->MoList()->FBetaOrbitals, beta->MoList()->FBetaOrbitals);
  EXPECT_EQ(beta->MoList()->FAlphaOrbitals, alpha->MoList()->FAlphaOrbitals);
  alpha->BuildAfterKindSet();
  // Building on the alpha unit gives a main set that the beta unit shares and that holds the beta
  // unit's list.
  EXPECT_EQ(beta->MOsSet()->FBetaOrbitals, beta->MoList()->FBetaOrbitals);
  TMoUnit::ClearAndFree(std::move(alpha), std::move(beta));
}

namespace {
// Counts TLateThing destructor calls, so the test can tell exactly when a slot frees what it
// holds.
int g_lateFreed = 0;
struct TLateThing {
  ~TLateThing() { ++g_lateFreed; }
};
}  // namespace

// A TLateOwned slot frees its old object on reset or at scope end. Three objects are made and all
// three are freed.
TEST(Calculation, LateOwnedSlotsFreeWhatTheyHold) {
  g_lateFreed = 0;
  {
    TLateOwned<TLateThing> slot;
    EXPECT_FALSE(slot);
    slot.reset(std::make_unique<TLateThing>());
    EXPECT_TRUE(slot);
    // reset frees the previous object before keeping the new one.
    slot.reset(std::make_unique<TLateThing>());  // the first one goes
    EXPECT_EQ(g_lateFreed, 1);
    slot.reset(nullptr);
    EXPECT_EQ(g_lateFreed, 2);
    EXPECT_EQ(slot.get(), nullptr);
    // This third object is freed only when the slot leaves scope, bringing the count to 3.
    slot.reset(std::make_unique<TLateThing>());
  }
  EXPECT_EQ(g_lateFreed, 3);

  // The slots of a unit start empty and are freed with it.
  auto u = TMoUnit::CreateEmpty();
  // These slots stay empty on a new unit until something fills them.
  EXPECT_EQ(u->DensityMatrixes(), nullptr);
  EXPECT_EQ(u->CubeDataCointainers(), nullptr);
  EXPECT_FALSE(u->MOsSet4c);
}

// Replacing the atoms through the alpha unit repoints everything that referred to the old list.
// That includes groups, bonds, the main set and the twin.
TEST(Calculation, NewAtomsRepointGroupsBondsAndTheTwin) {
  auto alpha = UnrestrictedAlpha();
  TMoUnit* beta = alpha->OtherSpinMoUnit;
  alpha->AtomsGroups()->Add(std::make_unique<TGroupOfAtoms>(alpha->LstOfAtoms(), alpha->LstOfAtoms()->Get(2)));
  auto atoms = std::make_unique<TAtoms>(true);
  AddWater(*atoms);
  TAtoms* raw = atoms.get();
  // The group made on old atom 2 now refers to new atom 2 of the new list.
  alpha->SetLstOfAtoms(std::move(atoms));
  EXPECT_EQ(alpha->LstOfAtoms(), raw);
  EXPECT_EQ(beta->LstOfAtoms(), raw);
  // Groups are repointed by position, so the group follows the atom at the same index.
  EXPECT_EQ(alpha->AtomsGroups()->Get(0)->Atoms.Get(0), raw->Get(2));
  EXPECT_EQ(beta->AtomsGroups()->ListOfAllAtoms(), raw);
  EXPECT_EQ(alpha->UniBonds()->ListOfAllAtoms(), raw);
  EXPECT_EQ(alpha->MOsSet()->Atoms, raw);
  // The new basis reaches the twin and the main set as well.
  alpha->SetBasis(std::make_unique<TBasis>(raw));
  EXPECT_EQ(beta->Basis(), alpha->Basis());
  EXPECT_EQ(alpha->MOsSet()->Basis, alpha->Basis());
}
