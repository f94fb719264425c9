// Damaged NWChem outputs: for each output (the runs of tests/data/import/nwchem/ and, when
// present, the shared fixtures) a few dozen mutants made by a seeded generator (cuts at random
// offsets, lines deleted or repeated, bytes flipped, digits turned into letters, numbers made
// huge or negative, line ends changed) are loaded one after another.  Each load either succeeds
// or raises one of the program's own errors (which the import reports); none may crash, hang,
// leak or raise anything else.  A load that succeeds holds what the damaged file states, and damage
// in the lines after the last result leaves the calculation as it was (JudgeMutant in
// mutation_util.h).  Run under AddressSanitizer; a watchdog ends the run when one load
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

// One load as the import runs it (loader, then the dispatch's finish step: the completeness
// check, twin, occupations and main set); answers "" or what went wrong: an exception that is not
// one of the program's own, or (with `undamaged`, the undamaged text loaded from the same path) a
// calculation that does not hold what the damaged text states.
std::string LoadOnce(const std::string& path, const std::string* original = nullptr,
                     const std::string* mutant = nullptr, const TMoUnit* undamaged = nullptr) {
  const auto l = zt_mutation::LoadAsTheProgramDoes(path, &ReadNWChemFile);
  if (!l->Escaped.empty() || !original) return l->Escaped;
  return zt_mutation::JudgeMutant(*original, *mutant, TNWChemReader::GetFileType(), l->Unit.get(), undamaged);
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
  std::mt19937_64 rng(zt_mutation::HuntSeed(20240620ULL));
  const int scale = zt_mutation::HuntScale();
  int loaded = 0;
  for (const auto& [path, count] : sources) {
    const std::string src = zt_mutation::ReadBytes(path);
    ASSERT_FALSE(src.empty()) << path;
    // the undamaged text from the path the mutants take: the reference of every judgement (none
    // for an output that holds no orbitals to load)
    zt_mutation::ResetLoadRandomness();
    const auto undamaged = zt_mutation::LoadAsTheProgramDoes(dir.Write("mutant.out", src), &ReadNWChemFile);
    ASSERT_EQ(undamaged->Escaped, "") << path;
    const auto load = [&](const std::string& m, const std::string& what) {
      return LoadOnce(dir.Write("mutant.out", m), &src, &m, undamaged->Unit.get());
    };
    const auto keep = [&](int i, const std::string& m) {
      // kept outside the run's folder, to be looked at and added to the regressions
      return zt_mutation::KeepMutant(
          (fs::temp_directory_path() / ("zt_nwchem_failed_" + std::to_string(loaded + i) + ".out")).string(), m);
    };
    loaded += zt_mutation::RunMutants(
        watchdog, path, src, count * scale, rng,
        [](const std::string& t, std::mt19937_64& r) { return zt_mutation::MutateOnce(t, r); }, load, keep);
    // Damage in the citation, authors and times after the last result changes nothing.
    const zt_mutation::TUnusedLines unused = zt_mutation::UnusedLinesOf(src, TNWChemReader::GetFileType());
    if (unused.Empty()) continue;
    std::mt19937_64 tailRng(0x7a11ULL + loaded);
    zt_mutation::RunMutants(
        watchdog, path + " (unused lines)", src, 6, tailRng,
        [&](const std::string& t, std::mt19937_64& r) { return zt_mutation::MutateWithin(t, unused.Begin, unused.End, r); },
        load, keep);
  }
  EXPECT_GE(loaded, 250);
}

}  // namespace
