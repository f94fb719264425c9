// Mutants damaged inside their orbital tables (lines and blocks repeated or deleted), loaded
// through the program's dispatch: each either ends with a message or loads a calculation that
// holds what the file states.  The file's statements are read here from the text itself, not
// through the readers, so a reader that loses orbitals cannot agree with itself by mistake.
//
// Seeds are fixed; the counts keep the run within a few seconds under the sanitizers.
// (DIRAC's dirac23_scheme6_N2.out is left out: its g/u occupations are read short of the 14
// electrons it states, a fault of its own that the check rightly refuses.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/textutil.h"
#include "gaussian_test_util.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "mutation_util.h"
#include "orbitals/calculation.h"
#include "orbitals/completeness.h"

namespace {

using namespace zt;

// What is wrong with a loaded calculation, judged against the text (the judgement every mutation
// run shares): "" when nothing.
std::string Incomplete(const TMoUnit& u, const std::string& text, int code) {
  return zt_mutation::LoadedCalculationFault(u, text, code);
}

TEST(CompletenessMutants, DamageInsideOrbitalTablesIsRefusedOrLoadsWhatTheFileStates) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* file;
    int code;
    const char* begin;  // the table runs from this text to `end` (or the end of the file)
    const char* end;
    int mutants;
  };
  const TCase cases[] = {
      {"gaussian/dvb_sp.out", 2, "Molecular Orbital Coefficients", "Density Matrix:", 14},
      {"gaussian/dvb_un_sp.log", 2, "Alpha Molecular Orbital Coefficients", "Alpha Density Matrix:", 10},
      {"gamess/firefly_dvb_td.out", 1, "EIGENVECTORS", "END OF DFT CALCULATION", 14},
      {"gamess/dvb_sp.out", 1, "EIGENVECTORS", "END OF RHF CALCULATION", 10},
      {"nwchem/dvb_sp_ks.out", 9, "Final Molecular Orbital Analysis", "center of mass", 14},
      {"molden/molpro/nh3_molpro2012.molden", 12, "[MO]", "\x01", 10},
  };
  zt_test::TTempDir dir("zt_completeness_mut");
  zt_mutation::TWatchdog dog(std::chrono::seconds(30));
  zt_mutation::TSilentMessages quiet;
  uint64_t seed = zt_mutation::HuntSeed(58);
  for (const TCase& c : cases) {
    const std::string text = zt_mutation::ReadBytes(std::string(ZT_FIXTURES_DIR) + "/" + c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    const size_t begin = text.find(c.begin);
    ASSERT_NE(begin, std::string::npos) << c.file;
    const size_t endAt = text.find(c.end, begin);
    const size_t end = endAt == std::string::npos ? text.size() : endAt;
    std::mt19937_64 rng(seed++);
    int loaded = 0;
    zt_mutation::RunMutants(
        dog, c.file, text, c.mutants * zt_mutation::HuntScale(), rng,
        [&](const std::string& t, std::mt19937_64& r) { return zt_mutation::MutateInsideRegion(t, begin, end, r); },
        [&](const std::string& m, const std::string&) -> std::string {
          const std::string path = dir.Write("m" + std::string(std::strrchr(c.file, '.')), m);
          auto unit = TMoUnit::CreateEmpty();
          std::string fault;
          if (ReadFile(*unit, path, nullptr, c.code)) {
            ++loaded;
            fault = Incomplete(*unit, m, c.code);
          }
          std::unique_ptr<TMoUnit> twin = unit->ReleaseOwnedTwin();
          TMoUnit::ClearAndFree(std::move(unit), std::move(twin));
          return fault;
        },
        [&](int i, const std::string& m) {
          return zt_mutation::KeepMutant(
              (std::filesystem::temp_directory_path() / ("zt_completeness_failed_" + std::to_string(i))).string(), m);
        });
    // The undamaged file passes the same judgement.
    auto unit = TMoUnit::CreateEmpty();
    ASSERT_TRUE(ReadFile(*unit, std::string(ZT_FIXTURES_DIR) + "/" + c.file, nullptr, c.code)) << c.file;
    EXPECT_EQ(Incomplete(*unit, text, c.code), "") << c.file;
    std::unique_ptr<TMoUnit> twin = unit->ReleaseOwnedTwin();
    TMoUnit::ClearAndFree(std::move(unit), std::move(twin));
    (void)loaded;
  }
}

// Damage to the frame of an orbital table, where the numbers of the rest stay right: a line of
// orbital numbers with a number replaced, a header line deleted, a whole block deleted.  Such a
// table used to load with orbitals short of their coefficients, or short of orbitals, without a
// word.  Each mutant either ends with a message or loads what the undamaged file holds (fewer
// orbitals only with the warning that names both numbers).
TEST(CompletenessMutants, DamagedFramesOfOrbitalTablesAreRefusedOrSaid) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* file;
    int code;
    const char* begin;  // the table runs from this text to `end` (or the end of the file)
    const char* end;
    std::vector<std::string> headers;  // blocks open with these; with none, with their orbital numbers
    int mutants;
  };
  const TCase cases[] = {
      {"qchem/dvb_sp_un.out", 7, "ALPHA MOLECULAR ORBITAL COEFFICIENTS", "Ground-State Mulliken", {}, 12},
      {"qchem/dvb_sp.out", 7, "MOLECULAR ORBITAL COEFFICIENTS", "Ground-State Mulliken", {}, 8},
      {"gaussian/dvb_un_sp.log", 2, "Alpha Molecular Orbital Coefficients", "Alpha Density Matrix:", {}, 8},
      {"nwchem/dvb_sp_ks.out", 9, "Final Molecular Orbital Analysis", "center of mass", {"Vector"}, 8},
      {"molden/cfour/h2o_ccpvdz_cfour.molden", 8, "[MO]", "\x01", {"Sym="}, 12},
      {"molden/cfour/h_donly_cart_cfour.molden", 8, "[MO]", "\x01", {"Sym="}, 12},
      {"molden/orca/h2o.molden.input", 13, "[MO]", "\x01", {"Sym="}, 10},
  };
  zt_test::TTempDir dir("zt_completeness_frames");
  zt_mutation::TWatchdog dog(std::chrono::seconds(30));
  zt_mutation::TSilentMessages quiet;
  uint64_t seed = zt_mutation::HuntSeed(69);
  for (const TCase& c : cases) {
    const std::string text = zt_mutation::ReadBytes(std::string(ZT_FIXTURES_DIR) + "/" + c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    const size_t begin = text.find(c.begin);
    ASSERT_NE(begin, std::string::npos) << c.file;
    const size_t endAt = text.find(c.end, begin);
    const size_t end = endAt == std::string::npos ? text.size() : endAt;
    const std::string path = dir.path() + "/m" + std::strrchr(c.file, '.');
    const auto load = [&](const std::string& t, std::unique_ptr<TMoUnit>& unit) {
      dir.Write("m" + std::string(std::strrchr(c.file, '.')), t);
      unit = TMoUnit::CreateEmpty();
      zt_mutation::ResetLoadRandomness();
      return ReadFile(*unit, path, nullptr, c.code);
    };
    const auto release = [](std::unique_ptr<TMoUnit>& unit) {
      std::unique_ptr<TMoUnit> twin = unit->ReleaseOwnedTwin();
      TMoUnit::ClearAndFree(std::move(unit), std::move(twin));
    };
    std::unique_ptr<TMoUnit> undamaged;
    ASSERT_TRUE(load(text, undamaged)) << c.file;
    std::mt19937_64 rng(seed++);
    zt_mutation::RunMutants(
        dog, c.file, text, c.mutants * zt_mutation::HuntScale(), rng,
        [&](const std::string& t, std::mt19937_64& r) {
          return t.substr(0, begin) + zt_mutation::MutateListingFrame(t.substr(begin, end - begin), c.headers, r) +
                 t.substr(end);
        },
        [&](const std::string& m, const std::string&) -> std::string {
          std::unique_ptr<TMoUnit> unit;
          std::string fault;
          if (load(m, unit)) fault = zt_mutation::LoadedCalculationFault(*unit, m, c.code, undamaged.get());
          release(unit);
          return fault;
        },
        [&](int i, const std::string& m) {
          return zt_mutation::KeepMutant(
              (std::filesystem::temp_directory_path() / ("zt_completeness_frame_" + std::to_string(i))).string(), m);
        });
    release(undamaged);
  }
}

// A count line of the electrons (or the charge and multiplicity beside it) damaged into another
// number: the occupations made from it would agree with it, so each such load is held to the
// atoms, the stated charge and multiplicity and the occupied listing.  Refused, or the electrons
// of the undamaged file.
TEST(CompletenessMutants, DamagedElectronCountsAreRefusedOrChangeNothing) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* file;
    int code;
    const char* marker;  // the count line
  };
  const TCase cases[] = {
      {"nwchem/dvb_sp_hf.out", 9, "closed shells"},
      {"nwchem/C_bigbasis_spherical.out", 9, "closed shells"},
      {"nwchem/dvb_sp_ks.out", 9, "No. of electrons"},
      {"nwchem/dvb_un_sp_ks.out", 9, "Alpha electrons"},
      {"nwchem/dvb_un_sp_ks.out", 9, "Spin multiplicity:"},
      {"gamess/dvb_sp.out", 1, "NUMBER OF OCCUPIED ORBITALS"},
      {"gamess/C_bigbasis.out", 1, "NUMBER OF ELECTRONS"},
      {"gaussian/dvb_sp.out", 2, "alpha electrons"},
      {"qchem/dvb_sp.out", 7, "alpha and"},
  };
  zt_test::TTempDir dir("zt_completeness_counts");
  zt_mutation::TWatchdog dog(std::chrono::seconds(30));
  zt_mutation::TSilentMessages quiet;
  uint64_t seed = zt_mutation::HuntSeed(0xe1ec);
  const auto electrons = [](const TMoUnit& u) {
    return u.MoList()->NumberOfAlphaOccOrbitals + u.MoList()->NumberOfBetaOccOrbitals;
  };
  for (const TCase& c : cases) {
    const std::string source = std::string(ZT_FIXTURES_DIR) + "/" + c.file;
    const std::string text = zt_mutation::ReadBytes(source);
    auto reference = TMoUnit::CreateEmpty();
    ASSERT_TRUE(ReadFile(*reference, source, nullptr, c.code)) << c.file;
    const int want = electrons(*reference);
    std::unique_ptr<TMoUnit> referenceTwin = reference->ReleaseOwnedTwin();
    TMoUnit::ClearAndFree(std::move(reference), std::move(referenceTwin));
    std::mt19937_64 rng(seed++);
    zt_mutation::RunMutants(
        dog, std::string(c.file) + " (" + c.marker + ")", text, 8 * zt_mutation::HuntScale(), rng,
        [&](const std::string& t, std::mt19937_64& r) {
          // the number replaced: a count line deleted or cut is another kind of damage
          std::string m;
          do m = zt_mutation::MutateLineWith(t, c.marker, r, {"0", "1", "2", "40", "80", "7"});
          while (m.size() + 10 < t.size());
          return m;
        },
        [&](const std::string& m, const std::string&) -> std::string {
          const std::string path = dir.Write("m" + std::string(std::strrchr(c.file, '.')), m);
          auto unit = TMoUnit::CreateEmpty();
          std::string fault;
          if (ReadFile(*unit, path, nullptr, c.code) && electrons(*unit) != want)
            fault = "loaded " + std::to_string(electrons(*unit)) + " electrons, the undamaged file " + std::to_string(want);
          std::unique_ptr<TMoUnit> twin = unit->ReleaseOwnedTwin();
          TMoUnit::ClearAndFree(std::move(unit), std::move(twin));
          return fault;
        },
        [&](int i, const std::string& m) {
          return zt_mutation::KeepMutant(
              (std::filesystem::temp_directory_path() / ("zt_completeness_counts_failed_" + std::to_string(i))).string(), m);
        });
  }
}

}  // namespace
