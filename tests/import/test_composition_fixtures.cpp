// Fragment contributions and composition lists of real outputs read through the program's
// readers: every orbital's contributions add up to the whole, and the Mulliken shares of the
// occupied orbitals add up to the gross populations of the population analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "orbitals/composition.h"
#include "orbitals/populations.h"

namespace zt {
namespace {

// Builds a fixture path from ZT_FIXTURES_DIR, a slash and the relative name, so
// "gaussian/dvb_sp.out" lands under the fixtures root.
std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }

// Owns a loaded unit together with the second unit that the read hands over, which is the beta set
// in the unrestricted test; both are released together.
struct TLoaded {
  std::unique_ptr<TMoUnit> unit, beta;
  // ClearAndFree receives both units in a single call, and only when a unit was created; an empty
  // beta is passed along as it is.
  ~TLoaded() {
    if (unit) TMoUnit::ClearAndFree(std::move(unit), std::move(beta));
  }
};

bool Load(TLoaded& l, const std::string& path, int fileType) {
  l.unit = TMoUnit::CreateEmpty();
  if (!ReadFile(*l.unit, path, nullptr, fileType)) return false;
  // The twin is taken only after a successful read, so a failed load leaves beta empty and the
  // destructor frees the unit alone.
  l.beta = l.unit->ReleaseOwnedTwin();
  return true;
}

// Divinylbenzene (Gaussian's atom order): the ring carbons and the vinyl carbons as fragments;
// the hydrogens make the rest group.
void AddDvbFragments(TMoUnit& u) {
  // "1-5, 19" names six atoms and "9,10,14,16" names four; of the 20 atoms the other 10 fall into
  // the rest group, which the first test checks.
  for (auto [text, name] : {std::pair{"1-5, 19", "Ring"}, std::pair{"9,10,14,16", "Vinyl"}}) {
    TRep rep = CheckNewGroupOfAtoms(text, name, 0x00FF00, -1, u.AtomsGroups(), u.LstOfAtoms());
    // An ASSERT inside this void helper returns only from the helper, so the calling test goes on;
    // the hint explains why the atom text was refused.
    ASSERT_TRUE(rep.GroupOfAtoms) << GetRepHint(rep, u.LstOfAtoms());
    u.AtomsGroups()->Add(std::move(rep.GroupOfAtoms));
  }
}

// The sum over every atom of the Mulliken shares of the given orbitals, weighted by occupation.
std::vector<double> OccupiedShares(const TCustomOrbitals& orbs, int occupied, double occ, const TAtoms& atoms,
                                   const TQMatrix* s) {
  // One entry per atom; only the first `occupied` orbitals of the list are summed, each weighted
  // by `occ` (2.0 for a closed shell, 1.0 for each spin set).
  std::vector<double> r(static_cast<size_t>(atoms.Count()), 0.0);
  for (int k = 0; k < occupied; ++k)
    for (int a = 0; a < atoms.Count(); ++a)
      r[static_cast<size_t>(a)] += occ * GetAtomContribution(*atoms.Get(a), orbs.Get(k)->OccList, s, 1);
  return r;
}

}  // namespace

// Each orbital's row over three columns (Ring, Vinyl and the rest group) must sum to 1: to 1e-12
// for the simple shares, and only to 1e-4 for the Mulliken shares.
TEST(CompositionFixtures, GaussianDivinylbenzeneContributionTables) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  TLoaded l;
  ASSERT_TRUE(Load(l, Fixture("gaussian/dvb_sp.out"), 2));
  TMoUnit& u = *l.unit;
  ASSERT_EQ(u.LstOfAtoms()->Count(), 20);
  AddDvbFragments(u);
  ASSERT_TRUE(u.CalcOverlapMatrix());
  TListOfAtomsGroups& groups = *u.AtomsGroups();
  const TCustomOrbitals& orbs = *u.MoList()->ActiveOrbitals();
  ASSERT_GT(orbs.Count(), 0);
  // Type 0 fills FContrSimple and type 1 fills FContrMull; the test reads the tables in that
  // order.
  groups.CalcContributionsfunction(&orbs, u.OverlapMatrix(), 0, u.Name());
  groups.CalcContributionsfunction(&orbs, u.OverlapMatrix(), 1, u.Name());
  ASSERT_TRUE(groups.FContrSimple && groups.FContrMull);
  ASSERT_EQ(groups.FContrSimple->RowsN(), orbs.Count());
  // The three columns are the two fragments added above plus the rest group.
  ASSERT_EQ(groups.FContrSimple->ColsN(), 3);
  ASSERT_EQ(groups.RestGroupOfAtoms()->Atoms.Count(), 10);
  double worstMulliken = 0;
  for (int k = 0; k < orbs.Count(); ++k) {
    double simple = 0, mulliken = 0;
    for (int g = 0; g < 3; ++g) {
      simple += groups.FContrSimple->GetItem(k, g);
      mulliken += groups.FContrMull->GetItem(k, g);
    }
    EXPECT_NEAR(simple, 1.0, 1e-12) << "orbital " << k + 1;
    EXPECT_NEAR(mulliken, 1.0, 1e-4) << "orbital " << k + 1;
    worstMulliken = std::max(worstMulliken, std::fabs(mulliken - 1.0));
    // The fragment rows of the composition list are the table's row.
    for (int type : {0, 1}) {
      // The by-fragment composition list must repeat the table row entry by entry, for both types.
      auto rows = u.GetRealPlusNameList(orbs.Get(k), type, kGroupByFragment, 0, nullptr);
      ASSERT_EQ(rows->Count(), 3);
      EXPECT_EQ(rows->Get(0)->Name, "Ring");
      EXPECT_EQ(rows->Get(2)->Name, "Other");
      const TRecMatrix& table = type == 0 ? *groups.FContrSimple : *groups.FContrMull;
      for (int g = 0; g < 3; ++g) EXPECT_NEAR(rows->Get(g)->Contribution, table.GetItem(k, g), 1e-10);
    }
  }
  // The largest Mulliken deviation goes into the test report as a property, so drift stays visible
  // while the test still passes.
  RecordProperty("worst_mulliken_row_sum_deviation", std::to_string(worstMulliken));
  auto aos = u.GetRealPlusNameList(orbs.Get(0), 0, kGroupByAO, 0, nullptr);
  EXPECT_EQ(aos->Get(0)->Name, "C 1-1s");
  auto atoms = u.GetRealPlusNameList(orbs.Get(0), 0, kGroupByAtom, 0, nullptr);
  EXPECT_EQ(atoms->Get(19)->Name, "H 20");
}

// Closed shell: 35 occupied orbitals at weight 2 give 70 electrons, and the per-atom shares must
// equal the gross populations to 1e-10.
TEST(CompositionFixtures, GaussianDivinylbenzeneSharesGiveGrossPopulations) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  TLoaded l;
  ASSERT_TRUE(Load(l, Fixture("gaussian/dvb_sp.out"), 2));
  TMoUnit& u = *l.unit;
  ASSERT_TRUE(u.CalcGrossList());
  const std::vector<double> gross = SumPerAtom(*u.LstOfAtoms(), *u.GrossList());
  const int occ = u.MoList()->NumberOfAlphaOccOrbitals;
  ASSERT_EQ(occ, 35);
  const std::vector<double> shares =
      OccupiedShares(*u.MoList()->ActiveOrbitals(), occ, 2.0, *u.LstOfAtoms(), u.OverlapMatrix());
  for (size_t a = 0; a < gross.size(); ++a) EXPECT_NEAR(shares[a], gross[a], 1e-10) << "atom " << a + 1;
}

// Alpha shares come from the unit and beta shares from the twin with its own beta count, each at
// weight 1; both use the alpha unit's atoms and overlap matrix, and their per-atom sum must give
// the gross population.
TEST(CompositionFixtures, GaussianUnrestrictedSharesGiveGrossPopulations) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  TLoaded l;
  ASSERT_TRUE(Load(l, Fixture("gaussian/dvb_un_sp.log"), 2));
  ASSERT_TRUE(l.beta);
  TMoUnit& a = *l.unit;
  ASSERT_TRUE(a.CalcGrossList());
  const std::vector<double> gross = SumPerAtom(*a.LstOfAtoms(), *a.GrossList());
  std::vector<double> shares = OccupiedShares(*a.MoList()->ActiveOrbitals(), a.MoList()->NumberOfAlphaOccOrbitals,
                                              1.0, *a.LstOfAtoms(), a.OverlapMatrix());
  const std::vector<double> beta = OccupiedShares(*l.beta->MoList()->ActiveOrbitals(),
                                                  l.beta->MoList()->NumberOfBetaOccOrbitals, 1.0,
                                                  *a.LstOfAtoms(), a.OverlapMatrix());
  for (size_t k = 0; k < gross.size(); ++k) EXPECT_NEAR(shares[k] + beta[k], gross[k], 1e-10) << "atom " << k + 1;
}

}  // namespace zt
