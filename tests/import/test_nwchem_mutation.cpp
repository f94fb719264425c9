// Damaged NWChem outputs: for each output (the runs of tests/data/import/nwchem/ and, when
// present, the shared fixtures) a few dozen mutants made by a seeded generator (cuts at random
// offsets, lines deleted or repeated, bytes flipped, digits turned into letters, numbers made
// huge or negative, line ends changed) are loaded one after another.  Each load either succeeds
// or raises one of the program's own errors (which the import reports); none may crash, hang,
// leak or raise anything else.  Run under AddressSanitizer; a watchdog ends the run when one load
// takes too long.
//
// A mutant that once failed is kept in tests/data/import/nwchem/regressions/ and loaded first.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "import/nwchem.h"
#include "import/nwchemload.h"
#include "import_test_util.h"
#include "mutation_util.h"
#include "orbitals/calculation.h"

namespace {

using namespace zt;

using zt_mutation::TSilentMessages;
using zt_mutation::TWatchdog;

// One load as the import runs it (loader, twin, occupations and main set); "" or what went wrong.
std::string LoadOnce(const std::string& path) {
  return zt_mutation::ReadersErrorOr([&] {
    auto unit = TMoUnit::CreateEmpty();
    std::unique_ptr<TMoUnit> twin;
    if (ReadNWChemFile(*unit, path, nullptr).IsOk()) {
      if (unit->IsUHF) {
        unit->SetKindActiveOrb(1);
        unit->MakeBetaTwin();
      } else {
        unit->SetKindActiveOrb(0);
      }
      unit->BuildAfterKindSet();
      twin = unit->ReleaseOwnedTwin();
    }
    TMoUnit::ClearAndFree(std::move(unit), std::move(twin));
  });
}

TEST(NWChemMutants, EveryMutantLoadsOrGivesTheReadersError) {
  namespace fs = std::filesystem;
  TSilentMessages silent;
  TWatchdog watchdog(std::chrono::seconds(10));
  const std::string data = zt_test::ImportDataPath("nwchem");

  // the mutants that failed once
  const fs::path regressions = fs::path(data) / "regressions";
  if (fs::is_directory(regressions))
    for (const auto& e : fs::directory_iterator(regressions)) {
      watchdog.Start(e.path().string());
      EXPECT_EQ(LoadOnce(e.path().string()), "") << e.path();
      watchdog.Done();
    }

  std::vector<std::pair<std::string, int>> sources;  // path, mutants
  for (const char* n : {"h2co_rhf_car.out", "h2co_uks_cation.out", "h2co_tddft.out", "h2co_uks_tddft.out",
                        "water_eom_c2v.out"})
    sources.push_back({data + "/" + n, 50});
  if (zt_test::FixturesPresent())
    for (const char* n : {"dvb_sp_hf.out", "dvb_un_sp_ks.out", "C_bigbasis_spherical.out", "dvb_td.out"})
      sources.push_back({std::string(ZT_FIXTURES_DIR) + "/nwchem/" + n, 25});

  zt_test::TTempDir dir("zt_nwchem_mutants");
  // ZT_MUTATION_SEED picks another series (for a longer hunt by hand); the default is fixed.
  const char* seedText = std::getenv("ZT_MUTATION_SEED");
  std::mt19937_64 rng(seedText ? std::strtoull(seedText, nullptr, 10) : 20240620ULL);
  const char* scaleText = std::getenv("ZT_MUTATION_SCALE");
  const int scale = scaleText ? std::max(1, std::atoi(scaleText)) : 1;
  int loaded = 0;
  for (const auto& [path, count] : sources) {
    const std::string src = zt_mutation::ReadBytes(path);
    ASSERT_FALSE(src.empty()) << path;
    loaded += zt_mutation::RunMutants(
        watchdog, path, src, count * scale, rng,
        [](const std::string& t, std::mt19937_64& r) { return zt_mutation::MutateOnce(t, r); },
        [&](const std::string& m, const std::string&) { return LoadOnce(dir.Write("mutant.out", m)); },
        [&](int i, const std::string& m) {
          // kept outside the run's folder, to be looked at and added to the regressions
          return zt_mutation::KeepMutant(
              (fs::temp_directory_path() / ("zt_nwchem_failed_" + std::to_string(loaded + i) + ".out")).string(), m);
        });
  }
  EXPECT_GE(loaded, 250);
}

}  // namespace
