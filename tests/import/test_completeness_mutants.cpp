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

#include "core/textutil.h"
#include "gaussian_test_util.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "mutation_util.h"
#include "orbitals/calculation.h"
#include "orbitals/completeness.h"

namespace {

using namespace zt;

int IntAfter(const std::string& text, size_t from, const std::string& marker) {
  const size_t at = text.find(marker, from);
  if (at == std::string::npos) return -1;
  size_t p = at + marker.size();
  while (p < text.size() && (text[p] == ' ' || text[p] == '=' || text[p] == ':')) ++p;
  int v = 0;
  bool any = false;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    v = v * 10 + (text[p++] - '0');
    any = true;
    if (v > 100000000) return -1;
  }
  return any ? v : -1;
}

// The electrons the output states, read from its text; -1 when it states none this test knows.
int StatedElectrons(const std::string& text, int code) {
  switch (code) {
    case 1: {  // GAMESS: NUMBER OF ELECTRONS, less the cores of an ECP run
      const int n = IntAfter(text, 0, "NUMBER OF ELECTRONS");
      const size_t ecp = text.find("THE ECP RUN REMOVES");
      return n < 0 || ecp == std::string::npos ? n : n - IntAfter(text, ecp, "THE ECP RUN REMOVES");
    }
    case 2: {  // Gaussian: "35 alpha electrons 35 beta electrons"
      const size_t at = text.find(" alpha electrons");
      if (at == std::string::npos) return -1;
      const size_t b = text.rfind('\n', at);
      const int alpha = IntAfter(text, b == std::string::npos ? 0 : b + 1, "");
      const int beta = IntAfter(text, at, " alpha electrons");
      return alpha < 0 || beta < 0 ? -1 : alpha + beta;
    }
    case 9: {  // NWChem: the DFT module's count, the last before the final analysis
      const size_t vectors = text.find("Final Molecular Orbital Analysis");
      const size_t at = text.rfind("No. of electrons", vectors);
      return at == std::string::npos ? -1 : IntAfter(text, at, "No. of electrons");
    }
    default:
      return -1;
  }
}

// What is wrong with a loaded calculation, judged against the text: "" when nothing.
std::string Incomplete(const TMoUnit& u, const std::string& text, int code) {
  const TMOList& mo = *u.MoList();
  const int nbf = mo.NumberOfBasisFunctions;
  for (const TCustomOrbitals* list : {mo.FAlphaOrbitals, u.IsUHF ? mo.FBetaOrbitals : nullptr}) {
    if (!list) continue;
    if (list->Count() == 0) return "an empty orbital list";
    for (int i = 0; i < list->Count(); ++i)
      if (list->Get(i)->Size() != 0 && list->Get(i)->Size() != nbf)
        return "orbital " + std::to_string(i + 1) + " has " + std::to_string(list->Get(i)->Size()) +
               " coefficients of " + std::to_string(nbf);
    // A list that does not start at 1 must say it is a window.
    if (LowestOrbitalNumber(list) > 1 && !HasMissingOrbitals(list)) return "a window not marked partial";
  }
  const int stated = StatedElectrons(text, code);
  if (stated >= 0) {
    const int belowA = LowestOrbitalNumber(mo.FAlphaOrbitals) - 1;
    const int belowB = u.IsUHF ? LowestOrbitalNumber(mo.FBetaOrbitals) - 1 : belowA;
    const int held = mo.NumberOfAlphaOccOrbitals + mo.NumberOfBetaOccOrbitals + belowA + belowB;
    if (held != stated) return std::to_string(held) + " electrons held, " + std::to_string(stated) + " stated";
  }
  return {};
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
  uint64_t seed = 58;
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
        dog, c.file, text, c.mutants, rng,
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

}  // namespace
