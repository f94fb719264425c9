// Damaged inputs for the GAMESS reader, the punch-file reader and the symmetry-blocked listing
// loaders: every fixture cut at 10, 50 and 90 %, then a few hundred mutants made by a seeded
// generator (cuts, lines deleted or repeated, bytes flipped, digits turned into letters, numbers
// made huge or negative, line ends changed).  Each load either succeeds or raises one of the
// program's own errors (which the import reports); none may crash, hang, leak or raise anything
// else.  A load that succeeds holds what the damaged file states, and damage in the lines after the
// last result leaves the calculation as it was (JudgeMutant in mutation_util.h).  Run under AddressSanitizer; a watchdog stops the run when one load takes too long.
//
// A mutant that failed once is kept in tests/data/import/gamess/regressions/ and loaded first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "gamess_test_util.h"
#include "mutation_util.h"
#include "import/gamess.h"
#include "import/gamessload.h"
#include "import/symmlisting.h"
#include "orbitals/calculation.h"

namespace {

using namespace zt;
using namespace zt_test;

using zt_mutation::TSilentMessages;
using zt_mutation::TWatchdog;

std::string ReadAll(const std::string& path) { return zt_mutation::ReadBytes(path); }

enum class TReaderKind { Output, Dat, Type4, Type5 };

// The file-type code of a kind that loads a calculation; 0 for the punch file's vectors.
int CodeOf(TReaderKind kind) {
  switch (kind) {
    case TReaderKind::Output:
      return 1;
    case TReaderKind::Type4:
      return 4;
    case TReaderKind::Type5:
      return 5;
    default:
      return 0;
  }
}

// One load the way the import runs it (the reader, then the dispatch's finish step); answers the
// load, whose Escaped holds an exception that is not one of the program's own.
std::unique_ptr<zt_mutation::TProgramLoad> LoadCalculation(TReaderKind kind, const std::string& path) {
  switch (kind) {
    case TReaderKind::Type4:
      return zt_mutation::LoadAsTheProgramDoes(path, &ReadClosedShellScfFile);
    case TReaderKind::Type5:
      return zt_mutation::LoadAsTheProgramDoes(path, &ReadSymmetrySpeciesFile);
    default:
      return zt_mutation::LoadAsTheProgramDoes(path, &ReadGamessFile);
  }
}

// One load; answers "" or what went wrong: an exception that is not one of the program's own, or
// (with `undamaged`, the load of the undamaged text from the same path) a loaded calculation that
// does not hold what `original` damaged into `mutant` states.
std::string LoadOnce(TReaderKind kind, const std::string& path, const std::string* original = nullptr,
                     const std::string* mutant = nullptr, const TMoUnit* undamaged = nullptr) {
  if (kind == TReaderKind::Dat)
    return zt_mutation::ReadersErrorOr([&] {
      TAtoms atoms;
      auto set = GamessReader().LoadDatFile(path, atoms);
      (void)set;
    });
  const auto l = LoadCalculation(kind, path);
  if (!l->Escaped.empty() || !undamaged) return l->Escaped;
  return zt_mutation::JudgeMutant(*original, *mutant, CodeOf(kind), l->Unit.get(), undamaged);
}

struct TMutantCase {
  const char* name;
  bool fixture;  // in the shared fixtures (else tests/data)
  TReaderKind kind;
  int mutants;
};

const TMutantCase kCases[] = {
    {"hand_rhf.out", false, TReaderKind::Output, 250},
    {"symm_type4.out", false, TReaderKind::Type4, 250},
    {"symm_type5.out", false, TReaderKind::Type5, 250},
    {"water_cis_saps.out", true, TReaderKind::Output, 200},
    {"water_mp2.out", true, TReaderKind::Output, 150},
    {"dvb_sp.out", true, TReaderKind::Output, 120},
    {"dvb_un_sp.out", true, TReaderKind::Output, 80},
    {"firefly_dvb_un_sp.out", true, TReaderKind::Output, 80},
    {"dvb_td.out", true, TReaderKind::Output, 80},
    {"firefly_dvb_td.out", true, TReaderKind::Output, 100},
    {"MoOCl4-sp.out", true, TReaderKind::Output, 60},
    {"C_bigbasis.out", true, TReaderKind::Output, 40},
    {"CdtetraM1B3LYP.log", true, TReaderKind::Output, 12},
    {"dvb_sp.dat", true, TReaderKind::Dat, 150},
};

std::string SourceOf(const TMutantCase& c) { return c.fixture ? GamessFixture(c.name) : GamessData(c.name); }

TEST(GamessMutants, CutsAtTenFiftyAndNinetyPercent) {
  TSilentMessages silent;
  TWatchdog dog(std::chrono::seconds(30));
  TTempDir dir("zt_gamess_cut");
  for (const auto& c : kCases) {
    if (c.fixture && !FixturesPresent()) continue;
    const std::string text = ReadAll(SourceOf(c));
    ASSERT_FALSE(text.empty()) << c.name;
    for (int pct : {10, 50, 90}) {
      const std::string cut = text.substr(0, text.size() * pct / 100);
      const std::string path = dir.Write("cut.out", cut);
      dog.Start(std::string(c.name) + " cut at " + std::to_string(pct) + "%");
      // a cut loses data the reader uses: it is refused or loads what the cut file states
      EXPECT_EQ(LoadOnce(c.kind, path), "") << c.name << " " << pct << "%";
      if (c.kind != TReaderKind::Dat) {
        const auto l = LoadCalculation(c.kind, path);
        if (l->Unit)
          EXPECT_EQ(zt_mutation::LoadedCalculationFault(*l->Unit, cut, CodeOf(c.kind)), "") << c.name << " " << pct << "%";
      }
      dog.Done();
    }
  }
}

TEST(GamessMutants, RegressionMutants) {
  TSilentMessages silent;
  const std::filesystem::path folder = GamessData("regressions");
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no regression mutants";
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    TReaderKind kind = TReaderKind::Output;
    if (name.rfind("dat_", 0) == 0) kind = TReaderKind::Dat;
    if (name.rfind("type4_", 0) == 0) kind = TReaderKind::Type4;
    if (name.rfind("type5_", 0) == 0) kind = TReaderKind::Type5;
    EXPECT_EQ(LoadOnce(kind, e.path().string()), "") << name;
  }
}

class GamessMutantRun : public ::testing::TestWithParam<TMutantCase> {};

TEST_P(GamessMutantRun, EveryMutantLoadsOrGivesTheReadersMessage) {
  const TMutantCase& c = GetParam();
  if (c.fixture && !FixturesPresent()) GTEST_SKIP() << "no fixtures at " << ZT_FIXTURES_DIR;
  TSilentMessages silent;
  TWatchdog dog(std::chrono::seconds(30));
  TTempDir dir("zt_gamess_mut");
  const std::string text = ReadAll(SourceOf(c));
  // The undamaged text loaded from the path the mutants take, the reference of every judgement.
  const std::string path = dir.Write("mutant.out", text);
  std::unique_ptr<zt_mutation::TProgramLoad> undamaged;
  if (c.kind != TReaderKind::Dat) {
    zt_mutation::ResetLoadRandomness();
    undamaged = LoadCalculation(c.kind, path);
    ASSERT_TRUE(undamaged->Unit) << c.name << ": the undamaged file does not load " << undamaged->Escaped;
  }
  const TMoUnit* reference = undamaged ? undamaged->Unit.get() : nullptr;
  const auto load = [&](const std::string& m, const std::string&) {
    return LoadOnce(c.kind, dir.Write("mutant.out", m), &text, &m, reference);
  };
  const auto keep = [&](int i, const std::string& m) {
    // kept for the regression folder
    return zt_mutation::KeepMutant(std::string("/tmp/zt_gamess_failed_") + c.name + "_" + std::to_string(i), m);
  };
  std::mt19937_64 rng(zt_mutation::HuntSeed(0x5eed0000ULL) + std::hash<std::string>{}(c.name) % 1000);
  zt_mutation::RunMutants(
      dog, c.name, text, c.mutants * zt_mutation::HuntScale(), rng,
      [](const std::string& t, std::mt19937_64& r) {
        std::string m = zt_mutation::MutateOnce(t, r, /*moveBlocks=*/true);
        if (r() % 4 == 0) m = zt_mutation::MutateOnce(m, r, true);  // some mutants carry two faults
        return m;
      },
      load, keep);
  // Damage in the lines after the last result (end message, memory, accounting) changes nothing.
  const zt_mutation::TUnusedLines unused = zt_mutation::UnusedLinesOf(text, CodeOf(c.kind));
  if (unused.Empty()) return;
  std::mt19937_64 tailRng(0x7a11ULL + std::hash<std::string>{}(c.name) % 1000);
  zt_mutation::RunMutants(
      dog, std::string(c.name) + " (unused lines)", text, 8, tailRng,
      [&](const std::string& t, std::mt19937_64& r) { return zt_mutation::MutateWithin(t, unused.Begin, unused.End, r); },
      load, keep);
}

// The damage that used to load a smaller calculation without a word: outputs of CIS and TDDFT
// runs cut anywhere after their orbitals or with a state's header damaged, count lines of the
// electrons, charge and multiplicity damaged, and rows of the eigenvectors repeated, swapped or
// replaced.  Each mutant is refused, or loads what the undamaged file holds, or says what it
// lost (a spectrum refused, a cut file, fewer states than the run asks for).
TEST(GamessMutants, StatesCountsAndRowsDamaged) {
  if (!FixturesPresent()) GTEST_SKIP() << "no fixtures at " << ZT_FIXTURES_DIR;
  TSilentMessages silent;
  TWatchdog dog(std::chrono::seconds(30));
  TTempDir dir("zt_gamess_states");
  struct TKind {
    const char* what;
    std::function<std::string(const std::string&, std::mt19937_64&)> mutate;
    bool rows = false;  // damage in the eigenvectors: refused or the calculation as it was
  };
  const auto cutAfterOrbitals = [](const std::string& t, std::mt19937_64& r) {
    const size_t from = t.find("END OF ", t.find("EIGENVECTORS"));  // the end of the orbital listing
    const size_t at = from + static_cast<size_t>(r() % (t.size() - from));
    return t.substr(0, at);
  };
  const auto inLine = [](const char* marker) {
    return [marker](const std::string& t, std::mt19937_64& r) { return zt_mutation::MutateLineWith(t, marker, r); };
  };
  const auto rows = [](const std::string& t, std::mt19937_64& r) {
    const size_t b = t.find("EIGENVECTORS"), e = t.find("END OF ", b);
    return zt_mutation::MutateRows(t, b, e, r);
  };
  const std::vector<TKind> kinds = {
      {"cut after the orbitals", cutAfterOrbitals},
      {"a state header", inLine("STATE #")},
      {"a state header", inLine("EXCITED STATE ")},
      {"a count line", inLine("NUMBER OF OCCUPIED ORBITALS")},
      {"a count line", inLine("NUMBER OF ELECTRONS")},
      {"a count line", inLine("CHARGE OF MOLECULE")},
      {"a count line", inLine("SPIN MULTIPLICITY")},
      {"eigenvector rows", rows, true},
  };
  for (const char* name : {"dvb_td.out", "firefly_dvb_td.out", "water_cis_saps.out", "dvb_un_sp.out"}) {
    const std::string text = ReadAll(GamessFixture(name));
    const std::string path = dir.Write("mutant.out", text);
    zt_mutation::ResetLoadRandomness();
    const auto undamaged = LoadCalculation(TReaderKind::Output, path);
    ASSERT_TRUE(undamaged->Unit) << name;
    const int electrons = undamaged->Unit->MoList()->NumberOfAlphaOccOrbitals + undamaged->Unit->MoList()->NumberOfBetaOccOrbitals;
    const std::string bytes = zt_mutation::CalculationBytes(*undamaged->Unit);
    std::mt19937_64 rng(zt_mutation::HuntSeed(0x57a7e5ULL) + std::hash<std::string>{}(name) % 1000);
    for (const TKind& kind : kinds) {
      for (int i = 0; i < 12 * zt_mutation::HuntScale(); ++i) {
        const std::string mutant = kind.mutate(text, rng);
        const std::string what = std::string(name) + ", " + kind.what + ", mutant " + std::to_string(i);
        dog.Start(what);
        zt_mutation::ResetLoadRandomness();
        const auto l = LoadCalculation(TReaderKind::Output, dir.Write("mutant.out", mutant));
        dog.Done();
        ASSERT_EQ(l->Escaped, "") << what;
        if (!l->Unit) continue;
        std::string fault = zt_mutation::StatesFault(l->Unit.get(), *undamaged->Unit, l->Messages);
        const TMOList& mo = *l->Unit->MoList();
        if (fault.empty() && mo.NumberOfAlphaOccOrbitals + mo.NumberOfBetaOccOrbitals != electrons)
          fault = "loaded " + std::to_string(mo.NumberOfAlphaOccOrbitals + mo.NumberOfBetaOccOrbitals) +
                  " electrons, the undamaged file " + std::to_string(electrons);
        if (fault.empty() && kind.rows && zt_mutation::CalculationBytes(*l->Unit) != bytes)
          fault = "loaded other coefficients than the undamaged file";
        if (!fault.empty())
          ADD_FAILURE() << what << ": " << fault << " (kept as "
                        << zt_mutation::KeepMutant(std::string("/tmp/zt_gamess_states_failed_") + std::to_string(i), mutant)
                        << ")";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GamessMutantRun, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.name;
  for (auto& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
