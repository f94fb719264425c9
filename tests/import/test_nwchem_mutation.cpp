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
#include <cctype>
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

// The byte offset where the last set of vectors ends: the first line after "Final MO vectors" that
// is text (the vectors are numbers, rules, blank lines and the "global array" line); the size of
// the text when it has no vectors.
size_t EndOfVectors(const std::string& text) {
  size_t p = text.rfind("Final MO vectors");
  if (p == std::string::npos) return text.size();
  p = text.find('\n', p);
  while (p != std::string::npos && p + 1 < text.size()) {
    const size_t b = p + 1;
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    const std::string line = text.substr(b, e - b);
    const size_t first = line.find_first_not_of(" -\r");
    if (first != std::string::npos && std::isalpha(static_cast<unsigned char>(line[first])) &&
        line.find("global array") == std::string::npos)
      return b;
    p = e;
  }
  return text.size();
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

// Damage in a value the reader loads: the energy an orbital's analysis prints ("E= NaN",
// asterisks, "1.1x"; the last analysed orbital with half the draws), and a control byte in place of
// the last digit of a number up to the end of the vectors.  Each mutant is refused with the
// reader's message, loads as the undamaged file, or loads with a warning; none loads another
// calculation without a word (the analysis energy of the last orbital used to leave it out, a NUL
// to cut the number before it short).
TEST(NWChemMutants, DamagedValuesAreRefusedOrSaid) {
  namespace fs = std::filesystem;
  TSilentMessages silent;
  TWatchdog watchdog(std::chrono::seconds(10));
  const std::string data = zt_test::ImportDataPath("nwchem");
  std::vector<std::string> sources;
  for (const char* n : {"h2co_rhf_car.out", "h2co_uhf_cation.out", "h2co_uks_cation.out", "ch3i_ecp.out"})
    sources.push_back(data + "/" + n);
  if (zt_test::FixturesPresent())
    for (const char* n : {"dvb_sp_hf.out", "dvb_un_sp_ks.out"}) sources.push_back(std::string(ZT_FIXTURES_DIR) + "/nwchem/" + n);

  zt_test::TTempDir dir("zt_nwchem_value_mutants");
  std::mt19937_64 rng(zt_mutation::HuntSeed(20240711ULL));
  const int scale = zt_mutation::HuntScale();
  int loaded = 0;
  for (const std::string& path : sources) {
    const std::string src = zt_mutation::ReadBytes(path);
    ASSERT_FALSE(src.empty()) << path;
    zt_mutation::ResetLoadRandomness();
    const auto undamaged = zt_mutation::LoadAsTheProgramDoes(dir.Write("mutant.out", src), &ReadNWChemFile);
    ASSERT_EQ(undamaged->Escaped, "") << path;
    ASSERT_NE(undamaged->Unit, nullptr) << path;
    const auto load = [&](const std::string& m, const std::string&) {
      silent.Warnings = 0;
      const auto l = zt_mutation::LoadAsTheProgramDoes(dir.Write("mutant.out", m), &ReadNWChemFile);
      if (!l->Escaped.empty()) return l->Escaped;
      return zt_mutation::JudgeValueMutant(m, TNWChemReader::GetFileType(), l->Unit.get(), undamaged->Unit.get(),
                                           silent.Warnings > 0);
    };
    const auto keep = [&](int i, const std::string& m) {
      return zt_mutation::KeepMutant(
          (fs::temp_directory_path() / ("zt_nwchem_value_failed_" + std::to_string(loaded + i) + ".out")).string(), m);
    };
    loaded += zt_mutation::RunMutants(
        watchdog, path + " (analysis energies)", src, 8 * scale, rng,
        [](const std::string& t, std::mt19937_64& r) { return zt_mutation::DamageValueAfter(t, "E=", r); }, load, keep);
    const size_t end = EndOfVectors(src);
    loaded += zt_mutation::RunMutants(
        watchdog, path + " (control bytes)", src, 12 * scale, rng,
        [end](const std::string& t, std::mt19937_64& r) { return zt_mutation::ControlByteInNumber(t, 0, end, r); }, load,
        keep);
  }
  EXPECT_GE(loaded, 80);
}

}  // namespace
