// Damaged Gaussian outputs: cut files, a binary file, and seeded mutants of every fixture.  Each
// load either succeeds with a consistent calculation that holds what the damaged file states
// (JudgeMutant in mutation_util.h) or ends with the reader's message; none
// crashes (the AddressSanitizer build is the referee), hangs (a watchdog ends the run) or leaks.
//
// ZT_MUTATION_SCALE=<n> multiplies the number of mutants per fixture (default 1) and
// ZT_MUTATION_SEED picks another series, for a longer search; a mutant that fails is written to the temporary folder and named in the failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "gaussian_test_util.h"
#include "mutation_util.h"
#include "orbitals/spectra.h"

namespace {

using namespace zt;
using namespace zt_test_gaussian;

std::string ReadAll(const std::string& path) {
  std::string s;
  for (const std::string& line : ReadTextFileLines(path)) s += line + "\n";
  return s;
}

using zt_mutation::TWatchdog;

// One to three faults per mutant.
std::string Mutate(const std::string& text, std::mt19937_64& rnd) {
  static const std::vector<std::string> numbers = {"99999999999", "2147483647", "-7", "0", "-2147483648", "4000000"};
  return zt_mutation::MutateSeveral(text, rnd, numbers, 5000);
}

// A loaded calculation must be consistent: as many coefficients as AOs and basis functions.
void CheckConsistent(const TLoadedCalc& calc, const std::string& what) {
  const TMoUnit& u = *calc.unit;
  const int nbf = u.MoList()->NumberOfBasisFunctions;
  ASSERT_GT(u.MoList()->Count(), 0) << what;
  ASSERT_EQ(u.LstOfAtoms()->TotalAOCount(), nbf) << what;
  ASSERT_TRUE(u.Basis()->IsEmpty() || u.Basis()->Size() == nbf) << what;
  for (const TCustomOrbitals* list : {u.MoList()->FAlphaOrbitals, u.MoList()->FBetaOrbitals}) {
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) ASSERT_EQ(list->Get(i)->Size(), nbf) << what;
  }
  EXPECT_EQ(u.IsUHF, calc.beta != nullptr) << what;
}

// What a mutant's load is judged against: the undamaged text, loaded from the same path.
struct TJudgement {
  const std::string* original = nullptr;
  const std::string* mutant = nullptr;
  const TMoUnit* undamaged = nullptr;
};

// Every reading operation on one file; failures must be the reader's errors.  With `judge`, the
// calculation loaded holds what the damaged text states.
void LoadEverything(const std::string& path, const std::string& what, TMoUnit* onto, const TJudgement* judge = nullptr) {
  TMessageRecorder messages;
  auto calc = LoadGaussian(path);
  if (calc->ok)
    CheckConsistent(*calc, what);
  else
    EXPECT_FALSE(messages.texts.empty()) << what << ": refused without a message";
  if (judge)
    EXPECT_EQ(zt_mutation::JudgeMutant(*judge->original, *judge->mutant, 2, calc->ok ? calc->unit.get() : nullptr,
                                       judge->undamaged),
              "")
        << what;
  const auto guarded = [&](const char* op, const std::function<void()>& f) {
    try {
      f();
    } catch (const zt::Exception&) {
      // the reader's error
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << op << " raised a foreign error: " << e.what();
    }
  };
  guarded("ecp", [&] { TGaussianReader::ReadPseudoPetential(path, nullptr); });
  guarded("overlap", [&] { TGaussianReader::ReadOneElectronIntegrals(path, "*** Overlap ***", 60); });
  guarded("nos", [&] {
    int lineNum = 0;
    TAtoms atoms;
    TGaussianReader::ReadNOs(path, &atoms, nullptr, lineNum);
  });
  guarded("eom", [&] { TGaussianReader::ReadEOMSpectrum(path); });
  if (onto)
    guarded("fchk", [&] {
      auto set = TGaussianReader::LoadFromGaussianFormatCheckFile(path, 60, *onto->LstOfAtoms(), onto->Basis(), 2);
      if (set) {
        for (int i = 0; i < set->FAlphaOrbitals->Count(); ++i) ASSERT_EQ(set->FAlphaOrbitals->Get(i)->Size(), 60);
      }
    });
}

TEST(GaussianBadInput, CutFilesAndABinaryFile) {
  ZT_NEED_FIXTURES();
  TTempDir dir("zt_gauss_bad");
  TWatchdog dog(std::chrono::seconds(20));
  for (const char* name : {"dvb_sp.out", "dvb_un_sp.log", "dvb_td.out", "water_cis.log", "dvb_eomccsd.log",
                           "Mo4OCl4-sp.log", "dvb_sp_no.out", "C_bigbasis.out"}) {
    const std::string text = ReadAll(GaussianFixture(name));
    for (int percent : {10, 50, 90}) {
      const std::string what = std::string(name) + " cut at " + std::to_string(percent) + "%";
      dog.Tick(what);
      LoadEverything(dir.Write("cut.log", text.substr(0, text.size() * percent / 100)), what, nullptr);
    }
  }
  // A binary file with a Gaussian name.
  std::string binary;
  std::mt19937_64 rnd(7);
  for (int i = 0; i < 200000; ++i) binary += static_cast<char>(rnd() % 256);
  dog.Tick("binary");
  LoadEverything(dir.Write("binary.log", binary), "binary", nullptr);
  LoadEverything(dir.Write("empty.log", ""), "empty", nullptr);
}

TEST(GaussianBadInput, SeededMutantsOfEveryFixture) {
  ZT_NEED_FIXTURES();
  TTempDir dir("zt_gauss_mut");
  TWatchdog dog(std::chrono::seconds(20));
  TMessageRecorder quiet;
  auto dvb = LoadGaussian(GaussianFixture("dvb_sp.out"));
  ASSERT_TRUE(dvb->ok);
  struct TCase {
    const char* file;
    int mutants;
  };
  const TCase cases[] = {{"dvb_sp.out", 10},     {"dvb_un_sp.log", 8},  {"dvb_td.out", 20},
                         {"water_cis.log", 30},  {"dvb_eomccsd.log", 6}, {"Mo4OCl4-sp.log", 10},
                         {"dvb_sp_no.out", 6},   {"C_bigbasis.out", 5},  {"CO_TD_delta.log", 20},
                         {"dvb_sp_basis_b_gfprint.log", 20}, {"dvb_sp.fchk", 8}, {"dvb_un_sp.fchk", 5}};
  const int factor = zt_mutation::HuntScale();
  uint64_t seed = zt_mutation::HuntSeed(1);
  for (const TCase& c : cases) {
    const std::string text = ReadAll(GaussianFixture(c.file));
    const bool fchk = std::string(c.file).find(".fchk") != std::string::npos;
    const std::string name = fchk ? "m.fchk" : "m.log";
    // the undamaged text from the path the mutants take: the reference of every judgement (none
    // for an output that holds no orbitals to load)
    zt_mutation::ResetLoadRandomness();
    auto undamaged = LoadGaussian(dir.Write(name, text));
    const auto load = [&](const std::string& m, const std::string& what) {
      const TJudgement judge{&text, &m, undamaged->ok ? undamaged->unit.get() : nullptr};
      LoadEverything(dir.Write(name, m), what, fchk ? dvb->unit.get() : nullptr, &judge);
      return HasFailure() ? std::string("failed") : std::string();
    };
    const auto keep = [&](int i, const std::string& m) {
      return zt_mutation::KeepMutant(
          (std::filesystem::temp_directory_path() / ("zt_gauss_failed_" + std::to_string(i))).string(), m);
    };
    std::mt19937_64 rnd(seed++);
    zt_mutation::RunMutants(dog, c.file, text, c.mutants * factor, rnd, Mutate, load, keep, /*stopAtFirst=*/true);
    if (HasFailure()) return;
    // Damage in the timing lines after the last result changes nothing.
    const zt_mutation::TUnusedLines unused = zt_mutation::UnusedLinesOf(text, 2);
    if (unused.Empty()) continue;
    std::mt19937_64 tailRnd(0x7a11ULL + seed);
    zt_mutation::RunMutants(
        dog, std::string(c.file) + " (unused lines)", text, 4, tailRnd,
        [&](const std::string& t, std::mt19937_64& r) { return zt_mutation::MutateWithin(t, unused.Begin, unused.End, r); },
        load, keep, /*stopAtFirst=*/true);
    if (HasFailure()) return;
  }
}

// Many small mutants of a compact output that holds every section the reader knows.
TEST(GaussianBadInput, SeededMutantsOfASmallCompleteOutput) {
  TTempDir dir("zt_gauss_mut");
  TWatchdog dog(std::chrono::seconds(20));
  std::string text;
  for (const std::string& line : ReadTextFileLines(GaussianData("small_complete.log"))) text += line + "\n";
  ASSERT_GT(text.size(), 1000u);
  zt_mutation::ResetLoadRandomness();
  auto undamaged = LoadGaussian(dir.Write("m.log", text));
  ASSERT_TRUE(undamaged->ok);
  std::mt19937_64 rnd(zt_mutation::HuntSeed(99));
  const int count = 200 * zt_mutation::HuntScale();
  zt_mutation::RunMutants(
      dog, "small_complete.log", text, count, rnd, Mutate,
      [&](const std::string& m, const std::string& what) {
        const TJudgement judge{&text, &m, undamaged->unit.get()};
        LoadEverything(dir.Write("m.log", m), what, nullptr, &judge);
        return HasFailure() ? std::string("failed") : std::string();
      },
      [&](int i, const std::string& m) {
        return zt_mutation::KeepMutant(
            (std::filesystem::temp_directory_path() / ("zt_gauss_failed_small_" + std::to_string(i))).string(), m);
      },
      /*stopAtFirst=*/true);
}

}  // namespace
