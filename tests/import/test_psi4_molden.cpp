// Molden files written by Psi4 (tests/data/import/psi4, made by tools/gen_psi4_molden.py): three
// molecules with pure and with cartesian functions up to g.  Psi4 follows Molden's convention for
// the contraction coefficients (normalised primitives, no sign changes), so on ORCA's road the
// orbitals are orthonormal only in Molden's convention, which the loader then keeps.  Its
// cartesian d, f and g coefficients are for the norm of x^L shared by the whole shell (Psi4's own
// functions), not for each component normalised on its own: read that way, they are orthonormal
// too, and the Mulliken charges are Psi4's.  A file whose orbitals are not orthonormal in any of
// these conventions gets the warning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "import/molden.h"
#include "orbitals/orbital.h"
#include "import_test_util.h"
#include "orbitals/populations.h"
#include "test_molden_util.h"

namespace zt {
namespace {

using namespace zt_test_molden;

std::string Psi4File(const std::string& name) { return std::string(ZT_TEST_DATA_DIR) + "/import/psi4/" + name; }

struct TPsi4Ref {
  int nbf = 0;
  std::vector<double> mulliken;
};

std::map<std::string, TPsi4Ref> Psi4Refs() {
  std::map<std::string, TPsi4Ref> r;
  for (const auto& [file, keys] : zt_test::ReadSectionedRefs(Psi4File("psi4_molden_refs.txt"))) {
    TPsi4Ref& ref = r[file];
    if (auto n = keys.find("nbf"); n != keys.end() && !n->second.empty()) ref.nbf = std::stoi(n->second[0]);
    if (auto m = keys.find("mulliken"); m != keys.end())
      for (const std::string& v : m->second) ref.mulliken.push_back(std::stod(v));
  }
  return r;
}

bool WarnsOfOrthonormality(const TMessageLog& log) {
  return log.All().find("not orthonormal") != std::string::npos;
}

struct TPsi4Case {
  const char* file;
  bool orthonormal;
};

const TPsi4Case kPsi4Cases[] = {
    {"water_ccpvdz_pure.molden", true}, {"nh3_ccpvtz_pure.molden", true}, {"hf_ccpvqz_pure.molden", true},
    {"water_ccpvdz_cart.molden", true}, {"nh3_ccpvtz_cart.molden", true}, {"hf_ccpvqz_cart.molden", true},
};

// On ORCA's road (the road a user takes for a Molden file of a program the selector does not
// name): a warning exactly where the orbitals are not orthonormal, the basis kept is the one they
// are orthonormal in, and the Mulliken charges are Psi4's.
TEST(Psi4Molden, OrthonormalityWarningOnlyWhereTheOrbitalsAreNotOrthonormal) {
  const auto refs = Psi4Refs();
  ASSERT_EQ(refs.size(), 6u);
  for (const TPsi4Case& c : kPsi4Cases) {
    SCOPED_TRACE(c.file);
    const TPsi4Ref& ref = refs.at(c.file);
    TMessageLog log;
    TLoaded l = Load(Psi4File(c.file), 13);
    ASSERT_TRUE(l.Ok) << log.All();
    ASSERT_EQ(l->Basis()->Size(), ref.nbf);
    EXPECT_EQ(WarnsOfOrthonormality(log), !c.orthonormal) << log.All();
    if (c.orthonormal)
      EXPECT_LT(Deviation(l), 1e-8);
    else
      EXPECT_GT(Deviation(l), 1e-3);
    auto report = MakeAtomPopulationReport(*l);
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->Charges.size(), ref.mulliken.size());
    for (size_t a = 0; a < ref.mulliken.size(); ++a) EXPECT_NEAR(report->Charges[a], ref.mulliken[a], 1e-6) << a;
  }
}

// Molpro's road reads [GTO] in the Molden convention, with cartesian functions: the cartesian
// files give the same answers there.  A pure file has fewer coefficients per orbital than the
// cartesian basis of this road: refused with both numbers, never cut to fit.
TEST(Psi4Molden, MolproRoadAndSizeMismatch) {
  for (const TPsi4Case& c : kPsi4Cases) {
    const std::string name = c.file;
    SCOPED_TRACE(name);
    TMessageLog log;
    TLoaded l = Load(Psi4File(name), 12);
    if (name.find("_pure") != std::string::npos) {
      EXPECT_FALSE(l.Ok);
      EXPECT_NE(log.All().find("coefficients"), std::string::npos) << log.All();
      continue;
    }
    ASSERT_TRUE(l.Ok) << log.All();
    EXPECT_EQ(WarnsOfOrthonormality(log), !c.orthonormal) << log.All();
  }
}

// A copy of a Psi4 file with one coefficient of the first orbital changed: orthonormal in none of
// the conventions, on either road: the warning, with the deviation the change makes.
TEST(Psi4Molden, WarningWhereTheOrbitalsAreNotOrthonormal) {
  for (const char* name : {"water_ccpvdz_pure.molden", "water_ccpvdz_cart.molden"}) {
    SCOPED_TRACE(name);
    std::ifstream in(Psi4File(name));
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const size_t mo = s.find("[MO]");
    ASSERT_NE(mo, std::string::npos);
    const size_t row = s.find("\n  1 ", mo);  // the first coefficient of the first orbital
    ASSERT_NE(row, std::string::npos);
    const size_t end = s.find('\n', row + 1);
    s.replace(row, end - row, "\n  1  1.10000000000000000e+00");
    const std::string path = testing::TempDir() + "psi4_changed_" + name;
    std::ofstream(path) << s;
    for (int road : {13, 12}) {
      if (road == 12 && std::string(name).find("_pure") != std::string::npos) continue;  // cartesian road
      TMessageLog log;
      TLoaded l = Load(path, road);
      ASSERT_TRUE(l.Ok) << log.All();
      EXPECT_TRUE(WarnsOfOrthonormality(log)) << "road " << road;
    }
    std::remove(path.c_str());
  }
}

TEST(Psi4Molden, CheckRefusesOrbitalsOfAnotherSize) {
  TMessageLog log;
  TLoaded l = Load(Psi4File("water_ccpvdz_pure.molden"), 13);
  ASSERT_TRUE(l.Ok);
  const int n = l->Basis()->Size();
  TMOs list(true);
  auto* o = new TMO(n + 1);  // one coefficient too many: a cartesian d shell against a pure one
  o->OccList.assign(static_cast<size_t>(n + 1), 0.0);
  o->OccList[0] = 1.0;
  list.Add(o);
  try {
    MaxOrthonormalityDeviation(*l->Basis(), &list, nullptr);
    ADD_FAILURE() << "an orbital of " << n + 1 << " coefficients was checked against " << n << " functions";
  } catch (const EMoldenReadError& e) {
    EXPECT_NE(std::string(e.what()).find(std::to_string(n + 1) + " coefficients"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zt
