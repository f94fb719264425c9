// Energy levels: grouping by running mean and tolerance, ordering, clamped and unclamped access,
// degeneracy degrees and the keyboard navigation.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "orbitals/levels.h"
#include "orbitals/orbital.h"
#include "orbitals_test_util.h"

using namespace zt;

namespace {

// A calculation's orbital list over the given energies (restricted, kind 0).
struct Calc {
  explicit Calc(std::initializer_list<double> energies) { mol.SetAlphaOrbitals(test::MakeMOs(energies)); }
  ~Calc() { mol.Clear(); }
  // Orb(i) is the i-th orbital in the order the energies were given, so each test can name the
  // exact orbital objects it expects inside each level.
  TCustomOrbital* Orb(int i) const { return mol.Get(i); }
  TMOList mol;
};

// The orbital count of each level in level order, so {2, 1} means the lowest level holds two
// orbitals and the next one holds one.
std::vector<int> LevelSizes(const TOptimizedMOList& levels) {
  std::vector<int> r;
  for (int i = 0; i < levels.Count(); ++i) r.push_back(levels.GetSameEnergyMoList(i)->Count());
  return r;
}

TEST(Levels, GroupingFollowsTheRunningMean) {
  struct Case {
    std::initializer_list<double> energies;
    bool useError;
    double accuracy;
    std::vector<int> sizes;
  };
  const Case cases[] = {
      {{-10.00, -9.95, -9.90}, true, 0.1, {3}},    // -9.90 against the mean -9.975
      {{-10.00, -9.92, -9.84}, true, 0.1, {2, 1}},  // -9.84 is 0.12 from the mean -9.96
      {{-10.00, -9.95}, false, 0.1, {1, 1}},        // the accuracy counts only with UseError
      {{-10.00, -9.95}, true, 0.1, {2}},
      {{-1.0, -1.0000005, -0.9999995}, false, 0, {3}},  // within 1e-6 eV
      {{-1.0, -1.000002}, false, 0, {1, 1}},
      {{}, true, 0.1, {}},
  };
  // Each case builds its own Calc, so no case sees another's orbitals. ParentMOList must be the
  // list that was passed to Form.
  for (const auto& c : cases) {
    Calc calc(c.energies);
    TOptimizedMOList levels;
    levels.Form(&calc.mol, c.useError, c.accuracy);
    EXPECT_EQ(LevelSizes(levels), c.sizes);
    EXPECT_EQ(levels.ParentMOList, &calc.mol);
  }
}

// The levels of a large list, formed through the lookup by mean, against the plain rule: each
// orbital in turn joins the first level whose mean, summed afresh, lies within the tolerance.
// Clusters whose spread is near the tolerance (so running means decide), levels that drift,
// repeated energies, NaN and infinite energies, and odd tolerances.
TEST(Levels, LargeListsGroupAsThePlainRuleGroups) {
  std::vector<double> energies;
  // A fixed seed makes the energies the same on every run. next() scales the top 24 bits of the
  // state into [0, 1).
  uint32_t x = 2024;
  const auto next = [&x] {
    x = x * 1664525u + 1013904223u;
    return static_cast<double>(x >> 8) / static_cast<double>(1u << 24);
  };
  for (int i = 0; i < 1500; ++i) {
    // Centres lie on a 0.05 grid from -40 to 19.95, and each energy is spread up to ±0.12 around
    // its centre. Neighbouring clusters therefore overlap, and at tolerance 0.1 the running mean
    // decides where each energy goes.
    const double centre = -40 + 0.05 * std::floor(next() * 1200);
    energies.push_back(centre + (next() - 0.5) * 0.24);
  }
  // The chain runs from -3 to -1.119 in steps of 0.019, each step smaller than the tolerance, so a
  // level can creep upwards as its mean follows the new members.
  for (int i = 0; i < 100; ++i) energies.push_back(-3 + 0.019 * i);  // a drifting chain
  // NaN never passes the <= test below, so under the plain rule each NaN starts a level of its
  // own. An infinity measured against a level whose mean is the same infinity gives inf - inf =
  // NaN, so it also starts a new level.
  energies.insert(energies.end(), {-1.25, -1.25, std::nan(""), INFINITY, -INFINITY, INFINITY, std::nan(""), 1e300, -1e300});
  const auto plain = [&energies](double tolerance) {
    std::vector<std::vector<double>> levels;
    for (double e : energies) {
      size_t j = 0;
      for (; j < levels.size(); ++j) {
        // The mean is summed from scratch in long double, so the reference shares no rounding with
        // a mean kept up incrementally.
        long double sum = 0;
        for (double v : levels[j]) sum += v;
        if (std::fabs(e - static_cast<double>(sum / static_cast<long double>(levels[j].size()))) <= tolerance) break;
      }
      // The first level within the tolerance wins, even when a later level's mean lies closer.
      if (j == levels.size()) levels.emplace_back();
      levels[j].push_back(e);
    }
    return levels;
  };
  struct TCase {
    bool useError;
    double accuracy;
  };
  // Zero, negative, infinite and NaN accuracies all go through TOptimizedMOList::Tolerance into
  // the plain rule. This checks the grouping under whatever value that function returns, not the
  // mapping itself.
  for (const TCase c : {TCase{true, 0.1}, TCase{true, 0.05}, TCase{false, 0.1}, TCase{true, 0.0}, TCase{true, -1.0},
                        TCase{true, INFINITY}, TCase{true, std::nan("")}}) {
    SCOPED_TRACE(c.accuracy);
    auto list = std::make_unique<TMOs>();
    for (double e : energies) list->AddOrb(test::MakeMO(e));
    TOptimizedMOList levels;
    levels.FormFromOrbitals(list.get(), c.useError, c.accuracy);
    std::vector<std::vector<double>> expected = plain(TOptimizedMOList::Tolerance(c.useError, c.accuracy));
    ASSERT_EQ(levels.Count(), static_cast<int>(expected.size()));
    // Matched as a multiset of levels, each its energies' bits in list order (the levels are
    // sorted by mean afterwards; bits, since NaN is unequal to itself).
    const auto bits = [](const std::vector<double>& level) {
      std::vector<uint64_t> b;
      for (double v : level) b.push_back(std::bit_cast<uint64_t>(v));
      return b;
    };
    std::multiset<std::vector<uint64_t>> want, got;
    for (const auto& level : expected) want.insert(bits(level));
    for (int i = 0; i < levels.Count(); ++i) {
      std::vector<double> level;
      // Energies are read back in each level's item order, which the multiset compares with the
      // order in which energies joined.
      for (const TCustomOrbital* orb : levels.Get(i)->Items()) level.push_back(orb->Energy);
      got.insert(bits(level));
    }
    EXPECT_TRUE(got == want);
  }
}

TEST(Levels, OutOfOrderListIsSortedByLevelEnergy) {
  // -5 and -5.00000001 are 1e-8 apart, inside the 1e-6 used without UseError. They form one level
  // with mean -5.000000005, which sorts after the level at -20 while keeping list order within the
  // level.
  Calc calc({-5, -20, -5.00000001});
  TOptimizedMOList levels;
  levels.Form(&calc.mol, false, 0.1);
  ASSERT_EQ(levels.Count(), 2);
  EXPECT_DOUBLE_EQ(levels.Get(0)->GroupEnergy(), -20);
  EXPECT_DOUBLE_EQ(levels.Get(1)->GroupEnergy(), -5.000000005);
  EXPECT_EQ(levels.Get(1)->Items(), std::vector<TCustomOrbital*>({calc.Orb(0), calc.Orb(2)}));
  EXPECT_EQ(levels.GetLevelIndex(calc.Orb(1)), 0);
  EXPECT_EQ(levels.GetLevel(calc.Orb(2)), levels.Get(1));
  // An orbital outside every level makes each lookup give -1, null or 0 rather than fail.
  TMO stranger;
  EXPECT_EQ(levels.GetLevelIndex(&stranger), -1);
  EXPECT_EQ(levels.GetLevel(&stranger), nullptr);
  EXPECT_EQ(levels.GetDegeneracyDegree(&stranger), 0);
  EXPECT_EQ(levels.GetNextByEnergy(&stranger), nullptr);
  EXPECT_EQ(levels.GetMOFromPrevByEnergyLevel(&stranger), nullptr);

  // Forming again rebuilds from scratch.
  Calc twins({-3, -1, -3.5, -1.0, -2});
  // Sorted by energy, the levels are -3.5, -3, -2 and -1, and the two -1 orbitals share the last
  // level.
  levels.Form(&twins.mol, false, 0);
  EXPECT_EQ(LevelSizes(levels), std::vector<int>({1, 1, 1, 2}));
  EXPECT_EQ(levels.Get(3)->Items(), std::vector<TCustomOrbital*>({twins.Orb(1), twins.Orb(3)}));
}

TEST(Levels, ClampedAndUnclampedAccess) {
  Calc calc({-3, -2, -2, -1});
  TOptimizedMOList levels;
  levels.Form(&calc.mol, false, 0);
  ASSERT_EQ(levels.Count(), 3);
  // Get clamps the index into the level range, while GetSameEnergyMoList returns null outside it.
  EXPECT_EQ(levels.Get(-1), levels.GetSameEnergyMoList(0));
  EXPECT_EQ(levels.Get(99), levels.GetSameEnergyMoList(2));
  EXPECT_EQ(levels.GetSameEnergyMoList(3), nullptr);
  EXPECT_EQ(levels.GetSameEnergyMoList(-1), nullptr);
  TSameEnergyMoList* pair = levels.Get(1);
  // A level's Get clamps the same way: 5 gives its last item and -1 its first.
  EXPECT_EQ(pair->Get(5), calc.Orb(2));
  EXPECT_EQ(pair->Get(-1), calc.Orb(1));
  TSameEnergyMoList empty;
  EXPECT_EQ(empty.Get(0), nullptr);
  EXPECT_EQ(empty.GroupEnergy(), 0);
  // -2.0000005 is 5e-7 from -2, inside 1e-6. -2.3 is 0.3 away, so it is found only when UseError
  // lets the 0.4 accuracy count.
  EXPECT_EQ(levels.GetSameEnergyMoListByEnergy(false, 0, -2.0000005), pair);
  EXPECT_EQ(levels.GetSameEnergyMoListByEnergy(false, 0.4, -2.3), nullptr);
  EXPECT_EQ(levels.GetSameEnergyMoListByEnergy(true, 0.4, -2.3), pair);
  EXPECT_EQ(TOptimizedMOList::CompareLevelsByEnergy(*levels.Get(0), *pair), -1);
  EXPECT_EQ(TOptimizedMOList::CompareLevelsByEnergy(*pair, *pair), 0);

  // After Clear there is no range to clamp into, so Get(0) gives null.
  levels.Clear();
  EXPECT_EQ(levels.Count(), 0);
  EXPECT_EQ(levels.Get(0), nullptr);
}

TEST(Levels, EmptyListAndDegeneracy) {
  TOptimizedMOList none;
  // A null list forms no levels, so the degeneracy is 0 and no lowest or highest orbital exists.
  none.Form(nullptr, true, 0.1);
  EXPECT_EQ(none.GetMaxDegeneracyDegree(), 0);
  EXPECT_EQ(none.GetOrbWithLowerestEnergy(), nullptr);
  EXPECT_EQ(none.GetOrbWithHighestEnergy(), nullptr);
  Calc empty({});
  none.Form(&empty.mol, true, 0.1);
  EXPECT_EQ(none.Count(), 0);

  Calc triple({-7, -7.0000004, -6.9999996});
  TOptimizedMOList levels;
  levels.Form(&triple.mol, false, 0);
  ASSERT_EQ(levels.Count(), 1);
  // The results are Orb(0) and Orb(2), not Orb(1) at -7.0000004. So the lowest is the first item
  // of the lowest level, and the highest is the last item of the highest level.
  EXPECT_EQ(levels.GetOrbWithLowerestEnergy(), triple.Orb(0));
  EXPECT_EQ(levels.GetOrbWithHighestEnergy(), triple.Orb(2));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(levels.GetDegeneracyDegree(triple.Orb(i)), 3);

  // The levels are -9 with two orbitals, -5 with three and -1 with two. The ranged form takes the
  // maximum size over the levels from the first orbital's level to the second's.
  Calc mixed({-9, -9, -5, -5, -5, -1, -1});
  levels.Form(&mixed.mol, false, 0);
  EXPECT_EQ(levels.GetMaxDegeneracyDegree(), 3);
  EXPECT_EQ(levels.GetDegeneracyDegree(mixed.Orb(0)), 2);  // the lowest level's size
  EXPECT_EQ(levels.GetMaxDegeneracyDegree(mixed.Orb(0), mixed.Orb(1)), 2);
  EXPECT_EQ(levels.GetMaxDegeneracyDegree(mixed.Orb(1), mixed.Orb(6)), 3);
  EXPECT_EQ(levels.GetMaxDegeneracyDegree(mixed.Orb(5), mixed.Orb(0)), 0);  // reversed range
  TMO stranger;
  EXPECT_EQ(levels.GetMaxDegeneracyDegree(&stranger, mixed.Orb(6)), 0);
}

TEST(Levels, NavigationVisitsEveryOrbitalOnce) {
  // At tolerance 0.01 the levels are -10 {Orb 1, 4}, -4 {Orb 0, 2, 6}, -2 and 0.5. Navigation
  // walks each level in item order before it moves to the next level.
  Calc calc({-4, -10, -4.0000001, -2, -10, 0.5, -4});
  TOptimizedMOList levels;
  levels.Form(&calc.mol, true, 0.01);
  ASSERT_EQ(LevelSizes(levels), std::vector<int>({2, 3, 1, 1}));

  std::vector<TCustomOrbital*> up;
  for (TCustomOrbital* o = levels.GetOrbWithLowerestEnergy(); o; o = levels.GetNextByEnergy(o)) {
    up.push_back(o);
    // The bound stops the loop if the navigation ever cycles.
    ASSERT_LE(up.size(), 7u);
  }
  EXPECT_EQ(up, std::vector<TCustomOrbital*>({calc.Orb(1), calc.Orb(4), calc.Orb(0), calc.Orb(2), calc.Orb(6),
                                              calc.Orb(3), calc.Orb(5)}));
  std::vector<TCustomOrbital*> down;
  for (TCustomOrbital* o = levels.GetOrbWithHighestEnergy(); o; o = levels.GetPrevByEnergy(o)) {
    down.push_back(o);
    ASSERT_LE(down.size(), 7u);
  }
  EXPECT_EQ(down, std::vector<TCustomOrbital*>(up.rbegin(), up.rend()));

  // The level jump lands on the first item of the neighbouring level: from the -10 level up to
  // Orb(0), and from the -4 level down to Orb(1). Past either end it gives null.
  EXPECT_EQ(levels.GetMOFromNextByEnergyLevel(calc.Orb(4)), calc.Orb(0));
  EXPECT_EQ(levels.GetMOFromNextByEnergyLevel(calc.Orb(5)), nullptr);
  EXPECT_EQ(levels.GetMOFromPrevByEnergyLevel(calc.Orb(6)), calc.Orb(1));
  EXPECT_EQ(levels.GetMOFromPrevByEnergyLevel(calc.Orb(1)), nullptr);
}

TEST(Levels, ActiveSpinOfTheList) {
  TMOList mol;
  mol.SetAlphaOrbitals(test::MakeMOs({-3, -2}));
  mol.SetBetaOrbitals(test::MakeMOs({-5, -5, -5}));
  // Kind 2 forms the levels from the beta orbitals, three at -5 giving one level of 3. Kind 1
  // below uses the two alpha orbitals.
  mol.SetKindActiveOrb(2);
  TOptimizedMOList levels;
  levels.Form(&mol, false, 0);
  EXPECT_EQ(LevelSizes(levels), std::vector<int>({3}));
  mol.SetKindActiveOrb(1);
  levels.Form(&mol, false, 0);
  EXPECT_EQ(LevelSizes(levels), std::vector<int>({1, 1}));
  levels.Clear();
  delete mol.FBetaOrbitals;
  mol.FBetaOrbitals = nullptr;
  mol.Clear();
}

}  // namespace
