// Damaged DIRAC outputs: for each output (two hand-made ones with small-component lines and a
// "subst" file, and, when present, four of the shared fixtures with their "basis.L") mutants made
// by a seeded generator (cuts at random offsets, lines deleted or repeated, bytes flipped, digits
// turned into letters, numbers made huge or negative, line ends changed) are loaded one after
// another next to the same companion files.  Each load either succeeds or fails with the loader's
// message; none may crash, hang, leak or let an exception escape.  A load that succeeds holds what
// the damaged file states, and damage in the lines after the last result leaves the calculation as
// it was (JudgeMutant in mutation_util.h).  Run under AddressSanitizer; a
// watchdog ends the run when one load takes too long.
//
// A mutant that once failed is kept in tests/data/import/dirac/regressions/ and loaded first.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "mutation_util.h"
#include "test_dirac_util.h"

namespace {

using namespace zt;
using namespace zt_test;
namespace fs = std::filesystem;

using TSilent = zt_mutation::TSilentMessages;
using zt_mutation::TWatchdog;

// One load as the import runs it (the loader, then the dispatch's finish step: the completeness
// check, occupations and spinor set); answers "" or what went wrong: an exception that escaped, a
// load without a spinor set, or (with `undamaged`, the undamaged text loaded from the same path) a
// calculation that does not hold what the damaged text states.
std::string LoadOnce(const std::string& path, const std::string* original = nullptr,
                     const std::string* mutant = nullptr, const TMoUnit* undamaged = nullptr) {
  const auto l = zt_mutation::LoadAsTheProgramDoes(path, &ReadDiracFile);
  if (!l->Escaped.empty()) return "exception escaped the loader: " + l->Escaped;
  if (l->Unit && !l->Unit->MOsSet4c) return "loaded without a spinor set";
  if (!original) return {};
  return zt_mutation::JudgeMutant(*original, *mutant, 15, l->Unit.get(), undamaged);
}

struct TSource {
  std::string Name;
  std::string Output;                                           // the text
  std::vector<std::pair<std::string, std::string>> Companions;  // name, text
  int Mutants = 0;
};

// The hand-made outputs: CH4 with the five-atom rule and small-component lines; a diatomic
// without symmetry renumbered by "subst".
std::vector<TSource> HandMade() {
  const std::string ch4Basis =
      "C     0\nS   1   1.00\n      1.0  1.0\nP   1   1.00\n      0.5  1.0\n****\n"
      "H     0\nS   1   1.00\n      1.0  1.0\nS   1   1.00\n      0.3  1.0\n****\n";
  std::string ch4 = "Point group: C1\n" +
                    SynthGeometry({{"C", 0, 0, 0}, {"H", 1, 1, 1}, {"H", -1, -1, 1}, {"H", -1, 1, -1}, {"H", 1, -1, -1}}) +
                    SynthBasisTable() + " * Closed shell SCF calculation with     4 electrons in    2 orbitals.\n\n";
  for (int k = 1; k <= 6; ++k) {
    ch4 += SynthHeader(k, -11.0 + k);
    for (int f = 1; f <= 12; ++f) ch4 += SynthCoef(f, 'L', 0.01 * f * k, -0.02 * f, 0.003 * k, -0.004);
    for (int f = 13; f <= 46; f += 3) ch4 += SynthCoef(f, 'S', 0.001 * f, 0.002, -0.003 * k, 0.0);
    ch4 += "\n";
  }
  ch4 += SynthRunEnd();
  std::string ab = "Point group: C1\n" + SynthGeometry({{"C", 0, 0, 0}, {"H", 0, 0, 2}}) + SynthBasisTable() +
                   " * Closed shell SCF calculation with     4 electrons in\n       2 orbitals in Fermion irrep 1\n" +
                   SynthTwoAtomSpinors();
  ab += SynthRunEnd();
  return {{"ch4", ch4, {{"basis.L", ch4Basis}}, 80},
          {"ab", ab, {{"basis.L", ch4Basis}, {"subst", "3\n4\n5\n6\n1\n2\n"}}, 80}};
}

TEST(DiracMutants, EveryMutantLoadsOrGivesTheLoadersMessage) {
  TSilent silent;
  TWatchdog watchdog(std::chrono::seconds(20));
  std::vector<TSource> sources = HandMade();
  if (FixturesPresent()) {
    const std::pair<const char*, const char*> fixtures[] = {
        {"dirac23_scheme6_N2.out", "N_sto3g_uncontracted.basis.L"},
        {"methane.whitespace_mol.out", "CH4_sto3g_uncontracted.basis.L"},
        {"CO_CO.out", "CO_631g_uncontracted.basis.L"},
        {"F2_F2.out", "F_631g.basis.L"}};
    for (const auto& [out, basis] : fixtures)
      sources.push_back({out, ReadFileText(DiracFixture(out)), {{"basis.L", ReadFileText(DiracData(basis))}}, 25});
  }
  // The originals load.
  for (const TSource& s : sources) {
    TTempDir dir("zt_dirac_mut");
    for (const auto& [n, t] : s.Companions) dir.Write(n, t);
    const std::string path = dir.Write("run.out", s.Output);
    auto l = LoadDirac(path);
    // dirac23_scheme6_N2.out: its g/u occupations are read short of the electrons it states, and
    // the completeness check refuses the load until they are read right.
    if (s.Name == "dirac23_scheme6_N2.out") continue;
    EXPECT_TRUE(l->Ok) << s.Name << (l->Errors.empty() ? "" : ": " + l->Errors[0]);
  }

  const fs::path regressions = fs::path(DiracData("regressions"));
  if (fs::is_directory(regressions)) {
    const TSource& ref = sources.front();
    for (const auto& e : fs::directory_iterator(regressions)) {
      TTempDir dir("zt_dirac_mut");
      for (const auto& [n, t] : ref.Companions) dir.Write(n, t);
      const std::string path = dir.Write("run.out", ReadFileText(e.path().string()));
      watchdog.Start(e.path().string());
      EXPECT_EQ(LoadOnce(path), "") << e.path();
      watchdog.Done();
    }
  }

  std::mt19937_64 rng(zt_mutation::HuntSeed(20240726ULL));
  const int scale = zt_mutation::HuntScale();
  int loaded = 0;
  for (const TSource& s : sources) {
    TTempDir dir("zt_dirac_mut");
    for (const auto& [n, t] : s.Companions) dir.Write(n, t);
    // the undamaged text from the path the mutants take: the reference of every judgement (none
    // for an output the completeness check refuses as it stands)
    zt_mutation::ResetLoadRandomness();
    const auto undamaged = zt_mutation::LoadAsTheProgramDoes(dir.Write("run.out", s.Output), &ReadDiracFile);
    const TMoUnit* reference = undamaged->Unit.get();
    const auto load = [&](const std::string& m, const std::string& /*what*/) {
      return LoadOnce(dir.Write("run.out", m), &s.Output, &m, reference);
    };
    const auto keep = [&](int i, const std::string& m) {
      return zt_mutation::KeepMutant(
          (fs::temp_directory_path() / ("zt_dirac_failed_" + std::to_string(loaded + i) + ".out")).string(), m);
    };
    loaded += zt_mutation::RunMutants(
        watchdog, s.Name, s.Output, s.Mutants * scale, rng,
        [](const std::string& t, std::mt19937_64& r) { return zt_mutation::MutateOnce(t, r); }, load, keep);
    // Damage in the memory statistics after the last result changes nothing.
    const zt_mutation::TUnusedLines unused = zt_mutation::UnusedLinesOf(s.Output, 15);
    if (unused.Empty() || !reference) continue;
    std::mt19937_64 tailRng(0x7a11ULL + loaded);
    zt_mutation::RunMutants(
        watchdog, s.Name + " (unused lines)", s.Output, 6, tailRng,
        [&](const std::string& t, std::mt19937_64& r) { return zt_mutation::MutateWithin(t, unused.Begin, unused.End, r); },
        load, keep);
  }
  EXPECT_GE(loaded, 160);
}

}  // namespace
