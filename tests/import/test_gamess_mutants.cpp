// Damaged inputs for the GAMESS reader, the punch-file reader and the symmetry-blocked listing
// loaders: every fixture cut at 10, 50 and 90 %, then a few hundred mutants made by a seeded
// generator (cuts, lines deleted or repeated, bytes flipped, digits turned into letters, numbers
// made huge or negative, line ends changed).  Each load either succeeds or raises one of the
// program's own errors (which the import reports); none may crash, hang, leak or raise anything
// else.  Run under AddressSanitizer; a watchdog stops the run when one load takes too long.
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
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>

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

// One load the way the import runs it; answers "" or what went wrong (an exception that is not
// one of the program's own).
std::string LoadOnce(TReaderKind kind, const std::string& path) {
  return zt_mutation::ReadersErrorOr([&] {
    switch (kind) {
      case TReaderKind::Output: {
        auto calc = LoadGamess(path);
        (void)calc;
        break;
      }
      case TReaderKind::Dat: {
        TAtoms atoms;
        auto set = GamessReader().LoadDatFile(path, atoms);
        (void)set;
        break;
      }
      case TReaderKind::Type4:
      case TReaderKind::Type5: {
        auto unit = TMoUnit::CreateEmpty();
        const auto res = kind == TReaderKind::Type4 ? ReadClosedShellScfFile(*unit, path, nullptr)
                                                    : ReadSymmetrySpeciesFile(*unit, path, nullptr);
        if (res.IsOk()) unit->BuildAfterKindSet();
        break;
      }
    }
  });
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
      const std::string path = dir.Write("cut.out", text.substr(0, text.size() * pct / 100));
      dog.Start(std::string(c.name) + " cut at " + std::to_string(pct) + "%");
      EXPECT_EQ(LoadOnce(c.kind, path), "") << c.name << " " << pct << "%";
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
  std::mt19937_64 rng(0x5eed0000ULL + std::hash<std::string>{}(c.name) % 1000);
  zt_mutation::RunMutants(
      dog, c.name, text, c.mutants, rng,
      [](const std::string& t, std::mt19937_64& r) {
        std::string m = zt_mutation::MutateOnce(t, r, /*moveBlocks=*/true);
        if (r() % 4 == 0) m = zt_mutation::MutateOnce(m, r, true);  // some mutants carry two faults
        return m;
      },
      [&](const std::string& m, const std::string&) { return LoadOnce(c.kind, dir.Write("mutant.out", m)); },
      [&](int i, const std::string& m) {
        // kept for the regression folder
        return zt_mutation::KeepMutant(std::string("/tmp/zt_gamess_failed_") + c.name + "_" + std::to_string(i), m);
      });
}

INSTANTIATE_TEST_SUITE_P(Files, GamessMutantRun, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.name;
  for (auto& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
