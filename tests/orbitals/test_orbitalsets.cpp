// Orbital sets and their collection: occupations from counts, flat numbering, orbital lines,
// ownership of lists, stored forms and the class-name registry, copies, the overlap matrix by
// its three routes, spin densities and the transformer hooks of the collection.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "basis/overlap.h"
#include "core/errors.h"
#include "numerics/qmatrix.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals_test_util.h"

using namespace zt;
using test::Bytes;
using test::MakeMO;

namespace {

// Reads OccupationNum by list position, not by OrbitalID, so after a sort the returned vector
// shows where each occupation landed in the list.
std::vector<double> Occs(const TCustomOrbitals* orbs) {
  std::vector<double> r;
  for (int i = 0; i < orbs->Count(); ++i) r.push_back(orbs->Get(i)->OccupationNum);
  return r;
}

// A restricted MO set of n orbitals with energies -n..-1 and two coefficients each.
std::unique_ptr<TMOsSet> RestrictedSet(int n) {
  // SetHasEnergy(true) makes the printed lines carry an E= field. Each orbital goes to spin 0, the
  // single alpha list of a restricted set. Energies run from -n upward, so n=2 gives -2 and -1.
  auto set = std::make_unique<TMOsSet>();
  set->SetHasEnergy(true);
  for (int i = 0; i < n; ++i) set->AddOrb(MakeMO(-n + i, 0, "a1", {0.5 + i, -0.25}), 0);
  return set;
}

// IsUHF is set before the AddOrb calls so that spins 1 and 2 fill separate alpha and beta lists.
// Beta energies are offset by one half, so nb=2 gives -1.5 and -0.5.
std::unique_ptr<TMOsSet> UnrestrictedSet(int na, int nb) {
  auto set = std::make_unique<TMOsSet>();
  set->IsUHF = true;
  for (int i = 0; i < na; ++i) set->AddOrb(MakeMO(-na + i), 1);
  for (int i = 0; i < nb; ++i) set->AddOrb(MakeMO(-nb + i + 0.5), 2);
  return set;
}

// ---- occupations ------------------------------------------------------------------------------

TEST(OrbitalsSet, SetOccsGoesByOrbitalId) {
  auto set = RestrictedSet(8);
  // In a restricted set, 5 alpha and 3 beta electrons give min(5,3)=3 doubly occupied orbitals,
  // 5-3=2 singly occupied ones, and zeros after that. Unequal counts make the set ROHF.
  set->SetOccs(5, 3);
  EXPECT_EQ(Occs(set->FAlphaOrbitals), std::vector<double>({2, 2, 2, 1, 1, 0, 0, 0}));
  EXPECT_TRUE(set->IsROHF());
  EXPECT_FALSE(set->IsRHF());
  EXPECT_EQ(set->GetNumberOfAlphaElectrons(), 5);
  EXPECT_EQ(set->GetNumberOfBetaElectrons(), 3);

  // Positions no longer match the numbers: occupations follow the numbers.
  set->FAlphaOrbitals->Sort([](const TCustomOrbital& a, const TCustomOrbital& b) { return b.OrbitalID - a.OrbitalID; });
  // The sort put the IDs in descending order, 8 down to 1. IDs 1 to 3 now sit at the last three
  // positions and receive 2, and IDs 4 and 5 receive 1.
  set->SetOccs(5, 3);
  EXPECT_EQ(Occs(set->FAlphaOrbitals), std::vector<double>({0, 0, 0, 1, 1, 2, 2, 2}));

  set->SetOccs(4, 4);
  EXPECT_TRUE(set->IsRHF());
  EXPECT_EQ(set->GetNumberOfBetaElectrons(), 0);  // restricted, not ROHF, no beta list

  auto uhf = UnrestrictedSet(8, 8);
  // In an unrestricted set each orbital holds at most one electron, so the first 5 alpha and the
  // first 3 beta orbitals get 1.
  uhf->SetOccs(5, 3);
  EXPECT_EQ(Occs(uhf->FAlphaOrbitals), std::vector<double>({1, 1, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(Occs(uhf->FBetaOrbitals), std::vector<double>({1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(uhf->IsROHF());
  EXPECT_FALSE(uhf->IsRHF());
  EXPECT_EQ(uhf->GetNumberOfAlphaElectrons(), 5);
  EXPECT_EQ(uhf->GetNumberOfBetaElectrons(), 3);
}

TEST(OrbitalsSet, IncreaseOccsByExactLabel) {
  auto set = UnrestrictedSet(2, 2);
  set->GetOrb(0, 1)->SetSymmetry("b1");
  set->GetOrb(1, 2)->SetSymmetry("b1");
  // Only alpha orbital 0 and beta orbital 1 carry "b1", so each gains 0.5. The orbitals still
  // labelled "a1" stay at 0.
  set->IncreaseOccsBy(0.5, "b1");
  set->IncreaseOccsBy(7, " b1");  // exact comparison: no match
  EXPECT_EQ(Occs(set->FAlphaOrbitals), std::vector<double>({0.5, 0}));
  EXPECT_EQ(Occs(set->FBetaOrbitals), std::vector<double>({0, 0.5}));
}

// ---- numbering and lookups --------------------------------------------------------------------

TEST(OrbitalsSet, FlatNumbering) {
  // Flat numbers run over alpha first (0..9) and then beta (10..19). So 12 is beta index 2, and
  // beta index 0 is number 10.
  auto uhf = UnrestrictedSet(10, 10);
  EXPECT_EQ(uhf->NumToOrb(12), uhf->FBetaOrbitals->Get(2));
  EXPECT_EQ(uhf->NumToOrb(9), uhf->FAlphaOrbitals->Get(9));
  EXPECT_EQ(uhf->OrbToNum(uhf->FBetaOrbitals->Get(0)), 10);
  EXPECT_EQ(uhf->OrbToNum(uhf->FAlphaOrbitals->Get(3)), 3);
  EXPECT_EQ(uhf->NumToOrb(-1), nullptr);
  // Negative numbers give nullptr, but a number past the end throws. A set with no lists gives
  // nullptr for 0.
  EXPECT_THROW(uhf->NumToOrb(20), EListError);
  TMO stranger;
  EXPECT_EQ(uhf->OrbToNum(&stranger), -1);
  // Every orbital round-trips.
  for (int n = 0; n < 20; ++n) EXPECT_EQ(uhf->OrbToNum(uhf->NumToOrb(n)), n);

  auto rhf = RestrictedSet(10);
  // A restricted set has only the alpha list, so 12 is out of range even though a UHF set of the
  // same size would accept it.
  EXPECT_THROW(rhf->NumToOrb(12), EListError);
  EXPECT_EQ(rhf->NumToOrb(4), rhf->FAlphaOrbitals->Get(4));
  EXPECT_EQ(TMOsSet().NumToOrb(0), nullptr);
}

TEST(OrbitalsSet, LookupsBySpin) {
  auto uhf = UnrestrictedSet(3, 2);
  // GetOrb takes (index, spin). Spin 2 is beta, spin 0 maps to alpha here, and an unknown spin 3
  // gives nullptr. Index 2 past the two beta orbitals throws rather than returning nullptr.
  EXPECT_EQ(uhf->GetOrb(1, 2), uhf->FBetaOrbitals->Get(1));
  EXPECT_EQ(uhf->GetOrb(1, 0), uhf->FAlphaOrbitals->Get(1));
  EXPECT_EQ(uhf->GetOrb(0, 3), nullptr);
  EXPECT_THROW(uhf->GetOrb(2, 2), EListError);
  // Original numbers are one-based, so number 2 is beta index 1 and TOrbRec(3, 1) is alpha index
  // 2.
  EXPECT_EQ(uhf->GetOrbByOriginalNum(2, 2), uhf->FBetaOrbitals->Get(1));
  EXPECT_EQ(uhf->GetOrbByOrbRec(TOrbRec(3, 1)), uhf->FAlphaOrbitals->Get(2));
  EXPECT_EQ(uhf->GetOrbCount(2), 2);
  EXPECT_EQ(uhf->GetOrbCount(5), 0);
  // Count reports the alpha list only, here 3, and -1 when there is no list. GetOrbName2 uses the
  // one-based number plus a spin suffix.
  EXPECT_EQ(uhf->Count(), 3);
  EXPECT_EQ(TMOsSet().Count(), -1);
  EXPECT_EQ(uhf->GetOrbsSpin(uhf->FBetaOrbitals), 2);
  EXPECT_EQ(uhf->GetSpinProjection(uhf->GetOrb(0, 2)), 2);
  EXPECT_EQ(uhf->GetParentOrbs(uhf->GetOrb(0, 2)), uhf->FBetaOrbitals);
  EXPECT_EQ(uhf->GetOrbName2(uhf->GetOrb(1, 2)), "2beta");
  EXPECT_EQ(uhf->GetOrbName2(uhf->GetOrb(0, 1)), "1alph");

  auto rhf = RestrictedSet(4);
  // Restricted lists report spin 0 and names carry no suffix. An orbital outside the set is named
  // "0" and has no parent list.
  EXPECT_EQ(rhf->GetOrbsSpin(rhf->FAlphaOrbitals), 0);
  EXPECT_EQ(rhf->GetSpinProjection(rhf->GetOrb(0, 0)), 0);
  EXPECT_EQ(rhf->GetOrbName2(rhf->GetOrb(2, 0)), "3");
  TMO stranger;
  EXPECT_EQ(rhf->GetOrbName2(&stranger), "0");
  EXPECT_EQ(rhf->GetParentOrbs(&stranger), nullptr);
  EXPECT_EQ(rhf->GetOrb(0, 2), nullptr);  // no beta list
}

TEST(OrbitalsSet, AddAndInsertNumbering) {
  auto set = RestrictedSet(3);
  // Inserting at position 0 renumbers every orbital, so IDs stay 1..4 by position and the old
  // first orbital (energy -3) moves to index 1.
  TCustomOrbital* first = set->InsertOrb(MakeMO(-99), 0, 0);
  ASSERT_EQ(set->Count(), 4);
  EXPECT_EQ(set->GetOrb(0, 0), first);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(set->GetOrb(i, 0)->OrbitalID, i + 1);
  EXPECT_EQ(set->GetOrb(1, 0)->Energy, -3);
  // A position beyond the end throws and leaves the count at 4.
  EXPECT_THROW(set->InsertOrb(MakeMO(0), 0, 9), EListError);
  EXPECT_EQ(set->Count(), 4);
  EXPECT_EQ(set->AddOrb(MakeMO(0), 3), nullptr);  // no list of that spin
  // The new beta list is a TMOs owned by this set, and its numbering starts again at 1.
  TCustomOrbital* beta = set->AddOrb(MakeMO(0), 2);  // a beta list is made on demand
  ASSERT_NE(set->FBetaOrbitals, nullptr);
  EXPECT_EQ(beta->OrbitalID, 1);
  EXPECT_EQ(set->FBetaOrbitals->ParentOrbitalsSet, set.get());
  EXPECT_NE(dynamic_cast<TMOs*>(set->FBetaOrbitals), nullptr);
}

// ---- lines and notes --------------------------------------------------------------------------

TEST(OrbitalsSet, OrbitalLines) {
  auto rhf = RestrictedSet(2);
  // SetOccs(1, 1) doubly occupies the first orbital, hence occ=2 on line one and occ=0 on line
  // two. SetInitialNamesToOrbs supplies the "MO#n" names that appear in quotes.
  rhf->SetOccs(1, 1);
  rhf->SetInitialNamesToOrbs();
  const auto lines = rhf->GetAsStringList();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "   1 occ=2 E=-2.000   symm=a1 \"MO#1\"  1");
  EXPECT_EQ(rhf->GetAsString(*rhf->FAlphaOrbitals, *rhf->GetOrb(1, 0)), "   2 occ=0 E=-1.000   symm=a1 \"MO#2\"  2");

  auto uhf = UnrestrictedSet(1, 1);
  uhf->SetInitialNamesToOrbs();
  std::vector<std::string> more = {"head"};
  // Lines are appended after the existing "head" entry, alpha before beta. In an unrestricted set
  // both the number and the name carry a or b.
  uhf->GetAsStringList(more);
  ASSERT_EQ(more.size(), 3u);
  EXPECT_EQ(more[1], "   1a occ=0 E=-1.000   symm=a1 \"MO#1a\"  1");
  EXPECT_EQ(more[2], "   1b occ=0 E=-0.500   symm=a1 \"MO#1b\"  1");

  TNaturalOrbitalsSet nos;
  auto no = std::make_unique<TNaturalOrbital>();
  no->OccupationNum = 1.5;
  nos.AddOrb(std::move(no), 0);
  // Natural orbitals print no E= field and show occupation with three decimals.
  EXPECT_EQ(nos.GetAsStringList()[0], "   1 occ=1.500  symm=none  1");
}

TEST(OrbitalsSet, AutoTextNamesTheLargestAO) {
  // Oxygen gets five AOs and hydrogen one, six in all. SetAutoText indexes coefficients against
  // these AOs in that order.
  TAtoms atoms(true);
  auto o = std::make_unique<TAtom>(0, 0, 0, "O");
  o->AOs.Add(1, 1);
  o->AOs.Add(2, 1);
  o->AOs.Add(2, 2);
  o->AOs.Add(2, 3);
  o->AOs.Add(2, 4);
  auto h = std::make_unique<TAtom>(0, 1.4, 1.1, "H");
  h->AOs.Add(1, 1);
  atoms.Add(std::move(o));
  atoms.Add(std::move(h));
  atoms.SetSelfAsParentToAtoms();
  atoms.SetParentAtomsToAOs();

  TMOsSet set;
  set.Atoms = &atoms;
  set.AddOrb(MakeMO(-3, 2, "a1", {0, 0.1, 0, -0.9, 0, 0}), 0);
  set.AddOrb(MakeMO(-2, 2, "a1", {0.2, 0.8, 0, 0, 0, 0.1}), 0);
  set.AddOrb(MakeMO(-1, 0, "a1", {0, 0, 0, 0, 0, 0.7}), 0);
  set.AddOrb(MakeMO(0, 0, "a1"), 0);  // no coefficients: keeps its note
  set.GetOrb(3, 0)->SetText("kept");
  set.AddOrb(MakeMO(0, 0, "a1", {0, 0, 0, 0, 0, 0, 0.9}), 0);  // beyond the AOs: kept
  // Each orbital is named after its coefficient of largest magnitude. In orbital 0, -0.9 at
  // position 3 beats 0.1, so the sign is ignored. Orbital 1 picks 0.8 at position 1, and orbital 2
  // picks 0.7 at position 5, the hydrogen AO.
  set.SetAutoText();
  EXPECT_EQ(set.GetOrb(0, 0)->GetTextIfHave(), "1py(O)");
  EXPECT_EQ(set.GetOrb(1, 0)->GetTextIfHave(), "2s(O)");
  EXPECT_EQ(set.GetOrb(2, 0)->GetTextIfHave(), "1s(H)");
  EXPECT_EQ(set.GetOrb(3, 0)->GetTextIfHave(), "kept");
  EXPECT_EQ(set.GetOrb(4, 0)->GetTextIfHave(), "");
  ASSERT_NE(set.AOs(), nullptr);
  EXPECT_EQ(set.AOs()->Count(), 6);
  // Atoms points at a local TAtoms, and it is cleared before set leaves scope.
  set.Atoms = nullptr;
}

// ---- ownership --------------------------------------------------------------------------------

TEST(OrbitalsSet, ListsAreFreedOnceAndBorrowedListsStay) {
  // A restricted set over one list given twice frees it once.
  {
    auto list = test::MakeMOs({-2, -1});
    // The same list is passed as alpha and beta with IsUHF false. release() hands the list to the
    // set, which frees it only once.
    TMOsSet set(list.get(), list.get(), false, nullptr, "main", 2);
    list.release();
    EXPECT_EQ(set.FAlphaOrbitals, set.FBetaOrbitals);
    EXPECT_EQ(set.FAlphaOrbitals->ParentOrbitalsSet, &set);
    EXPECT_TRUE(set.HasEnergy());
    EXPECT_EQ(set.GetOrb(1, 0)->GetTextIfHave(), "MO#2");
  }
  // A calculation lends its lists and takes them back.
  auto alpha = test::MakeMOs({-2, -1});
  auto beta = test::MakeMOs({-3});
  {
    // With IsUHF true the constructor names the beta orbital with a "b" suffix. ReleaseLists then
    // detaches both lists, so alpha and beta survive the set.
    TMOsSet set(alpha.get(), beta.get(), true, nullptr, "uhf", 2);
    EXPECT_EQ(beta->Get(0)->GetTextIfHave(), "MO#1b");
    set.ReleaseLists();
  }
  auto owned = std::make_unique<TMOsSet>(alpha.get(), beta.get(), true, nullptr, "uhf", 2);
  // ClearAndFreeButSaveObj frees the set but not the lists it was given, as the unchanged counts
  // of 2 and 1 show.
  TMOsSet::ClearAndFreeButSaveObj(std::move(owned));
  EXPECT_EQ(alpha->Count(), 2);
  EXPECT_EQ(beta->Count(), 1);

  // A restricted set that holds a separate beta list of its own frees it too (leak checker).
  TNaturalOrbitalsSet nos;
  // Adding spin 2 to a restricted natural set builds a beta list without making the set
  // unrestricted.
  nos.AddOrb(std::make_unique<TNaturalOrbital>(), 0);
  nos.AddOrb(std::make_unique<TNaturalOrbital>(), 2);
  EXPECT_FALSE(nos.IsUHF);
  EXPECT_EQ(nos.OwnBetaList(), nullptr);
}

// ---- stored forms -----------------------------------------------------------------------------

TEST(OrbitalsSetStore, LayoutWithoutOwnAtomsOrBasis) {
  auto set = RestrictedSet(2);
  // AOsOrdering=2 is stored as the I32 that follows the header. The read-back check on AOsOrdering
  // confirms the field.
  set->AOsOrdering = 2;
  set->Name = "MOs";
  TAtoms atoms;
  set->Atoms = &atoms;  // shared: not stored
  Bytes expected;
  // The expected bytes are built field by field, so any change to the write order or to a flag
  // breaks this comparison. Borrowed atoms and the absent basis are written only as false flags.
  expected.Header(0, 0).I32(2).Flag(true).Flag(true).Block(test::BlobOf(*set->FAlphaOrbitals)).Flag(false);
  expected.Flag(false).Text("MOs").Flag(false).Flag(false);
  EXPECT_EQ(test::BlobOf(*set), expected.Data());

  TMOsSet back;
  // The read restores the parent link of the alpha list and creates TMO objects. No beta list
  // appears, because only a false flag was stored for it.
  back.GetFromStreamAndFreeStream(expected.Stream());
  EXPECT_EQ(back.Atoms, nullptr);
  EXPECT_EQ(back.Basis, nullptr);
  EXPECT_EQ(back.Name, "MOs");
  EXPECT_TRUE(back.HasEnergy());
  EXPECT_EQ(back.AOsOrdering, 2);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.FAlphaOrbitals->ParentOrbitalsSet, &back);
  EXPECT_NE(dynamic_cast<TMO*>(back.GetOrb(0, 0)), nullptr);
  EXPECT_EQ(back.FBetaOrbitals, nullptr);
  set->Atoms = nullptr;
}

TEST(OrbitalsSetStore, OwnAtomsAndBasisRoundTrip) {
  TNaturalOrbitalsSet set;
  set.OwnAtoms = true;
  // OwnAtoms and OwnBasis make both objects part of the stored form. Three chain atoms give a
  // 15-function basis.
  set.Atoms = test::MakeChainAtoms(3).release();
  set.OwnBasis = true;
  set.Basis = test::MakeChainBasis(*set.Atoms).release();
  set.IsUHF = true;
  set.AddOrb(std::make_unique<TNaturalOrbital>(15), 1);
  set.AddOrb(std::make_unique<TNaturalOrbital>(15), 2);
  set.GetOrb(0, 2)->OccList[14] = 0.75;
  const auto blob = test::BlobOf(set);

  TNaturalOrbitalsSet back;
  back.GetFromStreamAndFreeStream(std::make_unique<TMemoryStream>(blob));
  ASSERT_NE(back.Atoms, nullptr);
  ASSERT_NE(back.Basis, nullptr);
  EXPECT_TRUE(back.OwnAtoms);
  EXPECT_EQ(back.Atoms->Count(), 3);
  ASSERT_EQ(back.Basis->Size(), 15);
  // AO 14 is bound to the third atom read back, not to the source atoms. Writing back yields
  // identical bytes.
  EXPECT_EQ(back.Basis->Get(14)->ParentAtom(), back.Atoms->Get(2));
  EXPECT_EQ(back.GetOrb(0, 2)->OccList[14], 0.75);
  EXPECT_NE(dynamic_cast<TNaturalOrbital*>(back.GetOrb(0, 2)), nullptr);
  EXPECT_EQ(test::BlobOf(back), blob);
  // The basis read back gives the same overlap.
  auto s1 = CalcOverlap(*set.Basis);
  auto s2 = CalcOverlap(*back.Basis);
  // Sums of squared elements compare the two overlap matrices without storing them.
  EXPECT_EQ(TQMatrix::MultElementByElementAndSum(*s1, *s1), TQMatrix::MultElementByElementAndSum(*s2, *s2));
}

TEST(OrbitalsSetStore, RestrictedSetWithBothListsReadsBackWithoutLeaks) {
  auto list = test::MakeMOs({-1});
  TMOsSet set(list.get(), list.get(), false, nullptr, "r", 2);
  list.release();
  // The shared list is stored twice (the stored form knows no sharing); both copies are freed.
  TMOsSet back;
  // Reading back yields two distinct lists, one for alpha and one for beta, and the back set frees
  // both.
  back.GetFromStreamAndFreeStream(set.GetInStream());
  ASSERT_NE(back.FBetaOrbitals, nullptr);
  EXPECT_NE(back.FBetaOrbitals, back.FAlphaOrbitals);
  EXPECT_EQ(back.GetOrbCount(2), 1);
}

TEST(OrbitalsSetStore, DamagedSetKeepsWhatWasRead) {
  auto set = RestrictedSet(3);
  set->Name = "whole";
  const auto blob = test::BlobOf(*set);
  // Every seventh truncation point is tried, starting at an empty stream. Each partial read must
  // return without failing and never report more than the three orbitals stored.
  for (size_t cut = 0; cut < blob.size(); cut += 7) {
    TMOsSet back;
    back.GetFromStreamAndFreeStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(blob.begin(), blob.begin() + cut)));
    if (back.FAlphaOrbitals) {
      EXPECT_LE(back.Count(), 3);
    }
  }
}

class TTestOnlyOrbitalsSet : public TNaturalOrbitalsSet {
 public:
  // The macro and override give the subclass its own stored class name. The registry test
  // registers this subclass so that the collection can recreate it.
  ZT_SAVING_CLASS(TTestOnlyOrbitalsSet)
  std::string GetSavingClassName() const override { return "TTestOnlyOrbitalsSet"; }
};

TEST(OrbitalsSets, CollectionSkipsUnknownNamesAndMapsMolden) {
  auto mos = RestrictedSet(2);
  mos->Name = "canonical";
  TNaturalOrbitalsSet molden;
  molden.Name = "molden";
  molden.AddOrb(std::make_unique<TNaturalOrbital>(2), 0);
  const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Bytes stream;
  // Entries are written as count, then a class name and a block for each set. The middle entry has
  // an unregistered name and junk contents.
  stream.Header(0, 0).I32(3);
  stream.Text("TMOsSet").Block(test::BlobOf(*mos));
  stream.Text("TNaturalTransitionOrbitalsSet").Block(junk);
  stream.Text("TMoldenOrbsSet").Block(test::BlobOf(molden));
  TCustomOrbitalsSets sets;
  sets.GetFromStreamAndFreeStream(stream.Stream());
  // The unknown entry is skipped and reading continues. The "TMoldenOrbsSet" entry becomes a
  // TNaturalOrbitalsSet, which reports its own class name.
  ASSERT_EQ(sets.Count(), 2);
  ASSERT_NE(dynamic_cast<TMOsSet*>(sets.Get(0)), nullptr);
  EXPECT_EQ(sets.Get(0)->Name, "canonical");
  EXPECT_EQ(sets.Get(0)->Count(), 2);
  ASSERT_NE(dynamic_cast<TNaturalOrbitalsSet*>(sets.Get(1)), nullptr);
  EXPECT_EQ(sets.Get(1)->Name, "molden");
  EXPECT_EQ(sets.Get(1)->GetSavingClassName(), "TNaturalOrbitalsSet");
  EXPECT_FALSE(sets.IsEmpty());

  // Written again: the stored names are the sets' own, and the stream is stable.
  const auto first = test::BlobOf(sets);
  // A second write of a collection read back gives the same bytes.
  TCustomOrbitalsSets again;
  again.GetFromStreamAndFreeStream(std::make_unique<TMemoryStream>(first));
  EXPECT_EQ(test::BlobOf(again), first);
  EXPECT_DOUBLE_EQ(sets.Version(), 0);
}

TEST(OrbitalsSets, RegistryIsExactAndExtensible) {
  // Lookup is exact: case, trailing spaces and unregistered names all give nullptr.
  EXPECT_NE(TCustomOrbitalsSets::CreateChildOrbsSet("TMOsSet"), nullptr);
  EXPECT_EQ(TCustomOrbitalsSets::CreateChildOrbsSet("tmosset"), nullptr);
  EXPECT_EQ(TCustomOrbitalsSets::CreateChildOrbsSet("TMOsSet "), nullptr);
  EXPECT_EQ(TCustomOrbitalsSets::CreateChildOrbsSet("TSpinorsSet"), nullptr);
  EXPECT_FALSE(TCustomOrbitalsSets::IsRegisteredSetClass("TTestOnlyOrbitalsSet"));
  // After registration, a collection holding the subclass round-trips through its stream as that
  // subclass.
  TCustomOrbitalsSets::RegisterSetClass("TTestOnlyOrbitalsSet", [] { return std::make_unique<TTestOnlyOrbitalsSet>(); });
  TCustomOrbitalsSets sets;
  sets.Add(std::make_unique<TTestOnlyOrbitalsSet>());
  TCustomOrbitalsSets back;
  back.GetFromStreamAndFreeStream(sets.GetInStream());
  ASSERT_EQ(back.Count(), 1);
  EXPECT_NE(dynamic_cast<TTestOnlyOrbitalsSet*>(back.Get(0)), nullptr);
  TAtom notASet;
  // Adding an object that is not an orbital set throws EConvertError.
  EXPECT_THROW(sets.Add(&notASet), EConvertError);
}

// ---- copies -----------------------------------------------------------------------------------

TEST(OrbitalsSet, FullCopySharesWhatTheSourceDoesNotOwn) {
  auto atoms = test::MakeChainAtoms(2);
  auto set = UnrestrictedSet(3, 2);
  set->Atoms = atoms.get();
  // The source owns its basis but only points at the atoms. This split decides what the copy
  // duplicates and what it shares.
  set->Basis = test::MakeChainBasis(*atoms).release();
  set->OwnBasis = true;  // an own basis over shared atoms
  set->Name = "src";
  set->GetOrb(1, 2)->OccList = {0.5, -0.5};
  set->GetOrb(1, 2)->OccupationNum = 1;
  // GetFullCopy keeps the pointer to the unowned atoms, duplicates the owned basis and rebinds it
  // to those shared atoms, and deep-copies the lists. Coefficients and occupations carry over.
  auto copy = set->GetFullCopy();
  ASSERT_NE(dynamic_cast<TMOsSet*>(copy.get()), nullptr);
  EXPECT_EQ(copy->Atoms, atoms.get());
  ASSERT_NE(copy->Basis, nullptr);
  EXPECT_NE(copy->Basis, set->Basis);
  ASSERT_EQ(copy->Basis->Size(), 10);
  EXPECT_EQ(copy->Basis->Get(9)->ParentAtom(), atoms->Get(1));  // bound to the shared atoms
  EXPECT_NE(copy->FBetaOrbitals, set->FBetaOrbitals);
  EXPECT_EQ(copy->GetOrb(1, 2)->OccList, TRealArray({0.5, -0.5}));
  EXPECT_EQ(copy->GetOrb(1, 2)->OccupationNum, 1);
  EXPECT_EQ(copy->Name, "src");

  // CreateForThisClass converts to another set class. It shares the source basis without owning
  // it, keeps IsUHF, and builds TNaturalOrbitals lists whose parent is the new set.
  auto converted = TCustomOrbitalsSet::CreateForThisClass<TNaturalOrbitalsSet>(*set);
  EXPECT_EQ(converted->Atoms, atoms.get());
  EXPECT_EQ(converted->Basis, set->Basis);
  EXPECT_FALSE(converted->OwnBasis);
  EXPECT_TRUE(converted->IsUHF);
  ASSERT_NE(dynamic_cast<TNaturalOrbitals*>(converted->FBetaOrbitals), nullptr);
  EXPECT_EQ(converted->GetOrb(1, 2)->OccList, TRealArray({0.5, -0.5}));
  EXPECT_EQ(converted->FBetaOrbitals->ParentOrbitalsSet, converted.get());
}

// ---- overlap ----------------------------------------------------------------------------------

// A random orthogonal matrix by Gram-Schmidt (twice) on random rows.
std::unique_ptr<TQMatrix> RandomOrthogonal(int n, unsigned seed) {
  // A fixed seed keeps the matrix, and hence the tolerances below, the same on every run.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  auto c = std::make_unique<TQMatrix>(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) c->SetItem(i, j, u(rng));
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < n; ++i) {
      // Each row loses its projections on the earlier rows and is then normalised. The second pass
      // removes rounding left by the first.
      for (int k = 0; k < i; ++k) {
        double d = 0;
        for (int j = 0; j < n; ++j) d += c->GetItem(i, j) * c->GetItem(k, j);
        for (int j = 0; j < n; ++j) c->SetItem(i, j, c->GetItem(i, j) - d * c->GetItem(k, j));
      }
      double norm = 0;
      for (int j = 0; j < n; ++j) norm += c->GetItem(i, j) * c->GetItem(i, j);
      norm = std::sqrt(norm);
      for (int j = 0; j < n; ++j) c->SetItem(i, j, c->GetItem(i, j) / norm);
    }
  return c;
}

// An MO set whose orbitals are the first `count` rows of x.
std::unique_ptr<TMOsSet> SetFromRows(const TQMatrix& x, int count) {
  auto set = std::make_unique<TMOsSet>();
  // Row k of x becomes the coefficient vector of orbital k. The resulting set has no basis
  // attached.
  for (int k = 0; k < count; ++k) {
    auto mo = std::make_unique<TMO>(x.Size());
    for (int i = 0; i < x.Size(); ++i) mo->OccList[i] = x.GetItem(k, i);
    set->AddOrb(std::move(mo), 0);
  }
  return set;
}

// Returns the largest absolute element difference. Both matrices are assumed to be of the same
// size.
double MaxDiff(const TQMatrix& a, const TQMatrix& b) {
  double d = 0;
  for (int i = 0; i < a.Size(); ++i)
    for (int j = 0; j < a.Size(); ++j) d = std::max(d, std::fabs(a.GetItem(i, j) - b.GetItem(i, j)));
  return d;
}

TEST(OrbitalsSetOverlap, ThreeRoutes) {
  constexpr int N = 50;
  auto atoms = test::MakeChainAtoms(10);
  auto basis = test::MakeChainBasis(*atoms);
  ASSERT_EQ(basis->Size(), N);
  auto s = CalcOverlap(*basis);  // a known metric with a unit diagonal
  auto c = RandomOrthogonal(N, 2024);
  auto sm12 = GetSm12(s.get());
  ASSERT_NE(sm12, nullptr);
  // With X = C S^-1/2, X S X^T = C C^T = I, so the rows are orthonormal in s. Since X^T X = S^-1/2
  // C^T C S^-1/2 = S^-1, inverting it recovers s.
  auto x = TQMatrix::Mult(c.get(), sm12.get());  // rows orthonormal in the metric s

  // A complete set: S = (X^T X)^-1 without integrals (no basis at all).
  auto full = SetFromRows(*x, N);
  // All 50 orbitals are present, so the overlap comes from the coefficients alone, to within
  // rounding.
  EXPECT_TRUE(full->CalcOverlapMatrix(false));
  ASSERT_NE(full->OverlapMatrix(), nullptr);
  EXPECT_LT(MaxDiff(*full->OverlapMatrix(), *s), 1e-10);

  // A complete set with the basis of another geometry still takes the coefficient route...
  auto shifted = test::MakeChainAtoms(10, 2.4);
  // The basis of a shifted geometry is ignored on the coefficient route. The result matches s and
  // differs from that basis's integrals by more than 1e-3.
  auto otherBasis = test::MakeChainBasis(*shifted);
  auto sOther = CalcOverlap(*otherBasis);
  auto full2 = SetFromRows(*x, N);
  full2->Basis = otherBasis.get();
  EXPECT_TRUE(full2->CalcOverlapMatrix(false));
  EXPECT_LT(MaxDiff(*full2->OverlapMatrix(), *s), 1e-10);
  EXPECT_GT(MaxDiff(*full2->OverlapMatrix(), *sOther), 1e-3);
  // ...and forced from the basis gives that basis's integrals.
  auto full3 = SetFromRows(*x, N);
  full3->Basis = otherBasis.get();
  // Passing true forces the basis route, which gives that basis's integrals exactly. A later call
  // with false keeps the existing matrix.
  EXPECT_TRUE(full3->CalcOverlapMatrix(true));
  EXPECT_EQ(MaxDiff(*full3->OverlapMatrix(), *sOther), 0);
  TQMatrix* kept = full3->OverlapMatrix();
  EXPECT_TRUE(full3->CalcOverlapMatrix(false));  // an existing matrix stays
  EXPECT_EQ(full3->OverlapMatrix(), kept);

  // 49 orbitals: the basis route.
  auto partial = SetFromRows(*x, N - 1);
  // 49 rows cannot be inverted to an overlap, so without a basis the call fails. With the matching
  // basis it returns the integrals exactly.
  EXPECT_FALSE(partial->CalcOverlapMatrix(false));  // no basis: nothing
  partial->Basis = basis.get();
  EXPECT_TRUE(partial->CalcOverlapMatrix(false));
  EXPECT_EQ(MaxDiff(*partial->OverlapMatrix(), *s), 0);

  // A basis whose size differs from the coefficient count is refused, not indexed.
  auto small = test::MakeChainAtoms(4);
  // Four atoms give a 20-function basis against 50 coefficients. Both computing and setting a
  // 20x20 matrix are refused, while a 50x50 one is accepted.
  auto smallBasis = test::MakeChainBasis(*small);
  auto mismatch = SetFromRows(*x, N - 1);
  mismatch->Basis = smallBasis.get();
  EXPECT_FALSE(mismatch->CalcOverlapMatrix(false));
  EXPECT_EQ(mismatch->OverlapMatrix(), nullptr);
  EXPECT_FALSE(mismatch->SetOverlapMatrix(std::make_unique<TQMatrix>(20)));
  EXPECT_TRUE(mismatch->SetOverlapMatrix(std::make_unique<TQMatrix>(N)));

  // A singular complete set falls back to the basis.
  auto singular = SetFromRows(*x, N);
  // Copying row 0 into the last row makes X^T X singular, so the set falls back to the basis
  // integrals.
  singular->GetOrb(N - 1, 0)->OccList = singular->GetOrb(0, 0)->OccList;
  singular->Basis = basis.get();
  EXPECT_TRUE(singular->CalcOverlapMatrix(false));
  EXPECT_EQ(MaxDiff(*singular->OverlapMatrix(), *s), 0);

  // These sets borrow bases owned by locals, so each pointer is cleared before the sets are
  // destroyed.
  for (auto* set : {full2.get(), full3.get(), partial.get(), mismatch.get(), singular.get()}) set->Basis = nullptr;
}

// ---- spin density -----------------------------------------------------------------------------

TEST(OrbitalsSet, SpinDensityAndSpinNaturalOrbitals) {
  // Alpha occupies both unit vectors, giving P_alpha = I. Beta occupies only the first, giving
  // diag(1, 0). The spin density P_alpha - P_beta is therefore diag(0, 1).
  auto set = std::make_unique<TMOsSet>();
  set->IsUHF = true;
  set->Name = "uhf";
  set->AddOrb(MakeMO(-2, 1, "a", {1, 0}), 1);
  set->AddOrb(MakeMO(-1, 1, "a", {0, 1}), 1);
  set->AddOrb(MakeMO(-2, 1, "a", {1, 0}), 2);
  set->AddOrb(MakeMO(-1, 0, "a", {0, 1}), 2);
  auto p = set->CalcSpinDensityMatrix();
  ASSERT_EQ(p->Size(), 2);
  EXPECT_EQ(p->GetItem(0, 0), 0);
  EXPECT_EQ(p->GetItem(1, 1), 1);
  EXPECT_EQ(p->GetItem(0, 1), 0);

  auto id = TQMatrix::CreateIdenty(2);
  // Under the identity metric the spin natural orbitals are the eigenvectors of diag(0, 1). The
  // occupation-1 orbital lies along the second AO and comes first.
  auto sno = set->CalcSpinNaturalOrbitalsSet(id.get());
  ASSERT_NE(sno, nullptr);
  EXPECT_EQ(sno->Name, "Spin natural orbitals from \"uhf\"");
  ASSERT_EQ(sno->Count(), 2);
  EXPECT_NEAR(sno->GetOrb(0, 0)->OccupationNum, 1, 1e-12);
  EXPECT_NEAR(sno->GetOrb(1, 0)->OccupationNum, 0, 1e-12);
  EXPECT_NEAR(std::fabs(sno->GetOrb(0, 0)->OccList[1]), 1, 1e-12);
  EXPECT_NEAR(sno->GetOrb(0, 0)->OccList[0], 0, 1e-12);
  EXPECT_EQ(sno->Atoms, set->Atoms);
  // A null metric, a metric of the wrong size, or a set with no orbitals yields nullptr.
  EXPECT_EQ(set->CalcSpinNaturalOrbitalsSet(nullptr), nullptr);  // no metric
  auto wrong = TQMatrix::CreateIdenty(3);
  EXPECT_EQ(set->CalcSpinNaturalOrbitalsSet(wrong.get()), nullptr);
  EXPECT_EQ(TNaturalOrbitalsSet().CalcSpinNaturalOrbitalsSet(id.get()), nullptr);

  // A restricted set (one list held twice) has no spin density; short vectors are not overrun.
  auto list = std::make_unique<TMOs>();
  // Vector lengths differ (3 and 1). The density is sized by the longest vector, here 3, and is
  // all zeros because alpha and beta are the same list.
  list->AddOrb(MakeMO(-1, 2, "a", {1, 2, 3}));
  list->AddOrb(MakeMO(-1, 1, "a", {1}));
  TMOsSet r(list.get(), list.get(), false, nullptr, "r", 2);
  list.release();
  auto pr = r.CalcSpinDensityMatrix();
  EXPECT_EQ(pr->Size(), 3);
  EXPECT_EQ(TQMatrix::MultElementByElementAndSum(*pr, *pr), 0);
}

// ---- transformer hooks of the collection ------------------------------------------------------

struct FakeTransformers : TBasisTransformersBase {
  // These static fields record calls across all instances. collected is expected to be 1 after one
  // query, so no earlier test may call CollectSemiSimp.
  static inline std::vector<const TCustomOrbitals*> removed;
  static inline int collected = 0;
  void RemoveDeleted(const TCustomOrbitals* a, const TCustomOrbitals* b) override {
    removed.push_back(a);
    removed.push_back(b);
  }
  void CollectSemiSimp(const TCustomOrbitals*, bool, bool, std::vector<TBasisTransformerSemiSimp*>&) const override {
    ++collected;
  }
};

TEST(OrbitalsSets, TransformerListIsCreatedOnDemandAndTold) {
  // The process-wide factory is saved and restored at the end, so later tests see the original
  // one.
  const TBasisTransformersFactory saved = GetBasisTransformersFactory();
  SetBasisTransformersFactory(nullptr);
  {
    TCustomOrbitalsSets sets;
    // With no factory, no transformer list is ever made and every query returns empty.
    sets.UpdateAllBasisTransformers(nullptr);
    EXPECT_EQ(sets.AllBasisTransformers(), nullptr);  // nobody provides the list
    EXPECT_TRUE(sets.GetBasisTransformers(nullptr, nullptr, nullptr, false, false).empty());
  }
  SetBasisTransformersFactory([] { return std::make_unique<FakeTransformers>(); });
  {
    TCustomOrbitalsSets sets;
    auto* set = sets.Get(sets.Add(UnrestrictedSet(1, 1)));
    // The first query creates the list through the factory and asks it once for semi-simple
    // transformers.
    EXPECT_TRUE(sets.GetBasisTransformers(nullptr, nullptr, set->FAlphaOrbitals, true, false).empty());
    ASSERT_NE(sets.AllBasisTransformers(), nullptr);
    EXPECT_EQ(FakeTransformers::collected, 1);
    // Remove returns the former index 0, passes the set's alpha and beta lists to RemoveDeleted in
    // that order, and returns -1 once the set is gone.
    EXPECT_EQ(sets.Remove(set), 0);
    std::unique_ptr<TCustomOrbitalsSet> taken(set);  // Remove does not free
    ASSERT_EQ(FakeTransformers::removed.size(), 2u);
    EXPECT_EQ(FakeTransformers::removed[0], set->FAlphaOrbitals);
    EXPECT_EQ(FakeTransformers::removed[1], set->FBetaOrbitals);
    EXPECT_EQ(sets.Remove(set), -1);
    EXPECT_TRUE(sets.GetBasisTransformerABs(nullptr, nullptr, false).empty());
  }
  SetBasisTransformersFactory(saved);
}

}  // namespace
