// Damaged Molden files, ORCA outputs and CFOUR outputs: for each source (the small files of
// tests/data/import/ and, when present, the shared fixtures) mutants made by a seeded generator
// (cuts at random offsets, lines deleted or repeated, bytes flipped, digits turned into letters,
// numbers made huge or negative, line ends changed) are read one after another.  Each read either
// succeeds or raises one of the program's own errors; none may crash, hang, leak or raise
// anything else; a Molden file that loads holds what the damaged file states (JudgeMutant in
// mutation_util.h).  Run under AddressSanitizer; a watchdog ends the run when one read takes too
// long.
//
// A mutant that once failed is kept in tests/data/import/molden/regressions/ (its name starts with
// the file-type code it is loaded as) and read first.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "import/cfour.h"
#include "import/orca.h"
#include "orbitals/amplitudes.h"
#include "orbitals/ccamplitudes.h"
#include "mutation_util.h"
#include "test_molden_util.h"

namespace {

using namespace zt;
using namespace zt_test;
using namespace zt_test_molden;

using zt_mutation::TWatchdog;

std::string ReadAll(const std::string& path) { return zt_mutation::ReadBytes(path); }

// What a source is read with.
enum class TKind { Molden, ORCAOutput, CFOUROutput, CFOURAmplitudes };

struct TSource {
  std::string Path;
  TKind Kind;
  int Code;     // file type of a Molden file
  int Mutants;
};

// One read; "" or what went wrong.  With the undamaged text `original` loaded from the same path
// as `undamaged`, a Molden file that loads holds what the damaged text states.
std::string ReadOnce(const TSource& src, const std::string& text, const TTempDir& dir,
                     const std::string* original = nullptr, const zt::TMoUnit* undamaged = nullptr) {
  std::string judged;
  const std::string escaped = zt_mutation::ReadersErrorOr([&] {
    switch (src.Kind) {
      case TKind::Molden: {
        TLoaded l = Load(dir.Write("m.molden", text), src.Code);
        if (undamaged) judged = zt_mutation::JudgeMutant(*original, text, src.Code, l.Ok ? l.Unit.get() : nullptr, undamaged);
        break;
      }
      case TKind::ORCAOutput: {
        const auto t = TMoldenText::FromString(text);
        int lineNum = 0;
        auto a = TORCAReader::ReadCISSpectrum(*t, lineNum);
        auto b = TORCAReader::ReadCISSpectrum2(*t, lineNum, 5, 5);
        break;
      }
      case TKind::CFOUROutput: {
        int lineNum = 0;
        auto sp = TCFOURReader::ReadEOMSpectrum(*TMoldenText::FromString(text), lineNum);
        break;
      }
      case TKind::CFOURAmplitudes: {
        TCorrelatedWaveFunction wf;
        ReadFromCfourOUT(wf, dir.Write("out", text));
        break;
      }
    }
  });
  return escaped.empty() ? judged : escaped;
}

TEST(MoldenMutants, EveryMutantLoadsOrGivesTheReadersError) {
  namespace fs = std::filesystem;
  TMessageLog quiet;
  TWatchdog watchdog(std::chrono::seconds(20));
  TTempDir dir;

  const std::string regressions = ImportDataPath("molden/regressions");
  if (fs::is_directory(regressions))
    for (const auto& e : fs::directory_iterator(regressions)) {
      const TSource src{e.path().string(), TKind::Molden, std::atoi(e.path().filename().string().c_str()), 1};
      watchdog.Start(src.Path);
      EXPECT_EQ(ReadOnce(src, ReadAll(src.Path), dir), "") << src.Path;
      watchdog.Done();
    }

  std::vector<TSource> sources = {
      {ImportDataPath("molden/nwchem_water_cart.molden"), TKind::Molden, 12, 60},
      {ImportDataPath("molden/nwchem_water_cation.molden"), TKind::Molden, 13, 60},
      {ImportDataPath("orca/orca5_dvb_td_nosym.out"), TKind::ORCAOutput, 0, 150},
  };
  if (FixturesPresent()) {
    const std::pair<const char*, int> molden[] = {
        {"molden/molpro/nh3_molpro2012.molden", 12},        {"molden/turbomole/nh3_turbomole.molden", 14},
        {"molden/turbomole/neon_turbomole_def2-qzvp.molden", 14}, {"molden/orca/nh3_orca.molden", 13},
        {"molden/orca/h2o.molden.input", 13},               {"molden/orca/li2.molden.input", 13},
        {"molden/orca/orca_zn_cc_pvqz_pure.molden", 13},    {"molden/cfour/h2o_ccpvdz_cfour.molden", 8},
        {"molden/cfour/h_donly_cart_cfour.molden", 8},      {"molden/cfour/h_fonly_sph_cfour.molden", 8},
        {"molden/cfour/h_gonly_sph_cfour.molden", 8},
    };
    for (const auto& m : molden) {
      const std::string p = Fixture(m.first);
      sources.push_back({p, TKind::Molden, m.second, fs::file_size(p) > 200000 ? 12 : 40});
    }
    sources.push_back({Fixture("orca/orca5_dvb_td.out"), TKind::ORCAOutput, 0, 30});
    sources.push_back({Fixture("orca/orca6_dvb_td.out"), TKind::ORCAOutput, 0, 30});
    sources.push_back({Fixture("cfour/water_eomccsd.c4"), TKind::CFOUROutput, 0, 25});
    sources.push_back({Fixture("cfour/water_ccsd.c4"), TKind::CFOURAmplitudes, 0, 60});
  }

  std::mt19937_64 rng(zt_mutation::HuntSeed(20240524));
  int count = 0;
  for (const TSource& src : sources) {
    const std::string original = ReadAll(src.Path);
    ASSERT_FALSE(original.empty()) << src.Path;
    // a Molden file's undamaged text from the path the mutants take: the reference of every judgement
    std::optional<TLoaded> undamaged;
    if (src.Kind == TKind::Molden) {
      zt_mutation::ResetLoadRandomness();
      undamaged.emplace(Load(dir.Write("m.molden", original), src.Code));
      ASSERT_TRUE(undamaged->Ok) << src.Path;
    }
    count += zt_mutation::RunMutants(
        watchdog, src.Path, original, src.Mutants, rng,
        [](const std::string& t, std::mt19937_64& r) { return zt_mutation::MutateOnce(t, r); },
        [&](const std::string& m, const std::string&) {
          return ReadOnce(src, m, dir, &original, undamaged ? undamaged->Unit.get() : nullptr);
        },
        [&](int i, const std::string& m) {
          return zt_mutation::KeepMutant(dir.path() + "/failed_" + std::to_string(count + i), m);
        });
  }
  RecordProperty("mutants", count);
}

// The frame of the [MO] section damaged (an orbital's "Sym=" line deleted, a whole orbital
// deleted): each load ends with a message or holds what the undamaged file holds, fewer orbitals
// only with the warning that names both numbers.
TEST(MoldenMutants, DamagedOrbitalFramesAreRefusedOrSaid) {
  TMessageLog quiet;
  TWatchdog watchdog(std::chrono::seconds(20));
  TTempDir dir;
  std::vector<std::pair<std::string, int>> sources = {{ImportDataPath("molden/nwchem_water_cation.molden"), 13},
                                                      {ImportDataPath("molden/nwchem_water_cart.molden"), 12}};
  if (FixturesPresent())
    for (const auto& [file, code] :
         std::vector<std::pair<const char*, int>>{{"molden/cfour/h2o_ccpvdz_cfour.molden", 8},
                                                  {"molden/cfour/h_donly_cart_cfour.molden", 8},
                                                  {"molden/cfour/h_fonly_sph_cfour.molden", 8},
                                                  {"molden/orca/h2o.molden.input", 13},
                                                  {"molden/turbomole/nh3_turbomole.molden", 14}})
      sources.emplace_back(Fixture(file), code);
  std::mt19937_64 rng(zt_mutation::HuntSeed(6969));
  for (const auto& [path, code] : sources) {
    const std::string original = ReadAll(path);
    const size_t begin = original.find("[MO]");
    ASSERT_NE(begin, std::string::npos) << path;
    zt_mutation::ResetLoadRandomness();
    TLoaded undamaged = Load(dir.Write("m.molden", original), code);
    ASSERT_TRUE(undamaged.Ok) << path;
    const TSource src{path, TKind::Molden, code, 0};
    zt_mutation::RunMutants(
        watchdog, path, original, 16 * zt_mutation::HuntScale(), rng,
        [&](const std::string& t, std::mt19937_64& r) {
          return t.substr(0, begin) + zt_mutation::MutateListingFrame(t.substr(begin), {"Sym="}, r);
        },
        [&](const std::string& m, const std::string&) { return ReadOnce(src, m, dir, &original, undamaged.Unit.get()); },
        [&](int i, const std::string& m) {
          return zt_mutation::KeepMutant(dir.path() + "/failed_frame_" + std::to_string(i), m);
        });
  }
}

}  // namespace
