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
#include "import/gamess.h"
#include "import/gamessload.h"
#include "import/symmlisting.h"
#include "orbitals/calculation.h"

namespace {

using namespace zt;
using namespace zt_test;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stops the process when one load runs longer than the limit (a hang).
class TWatchdog {
 public:
  explicit TWatchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { Run(); }) {}
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Start(const std::string& what) {
    std::lock_guard<std::mutex> g(m_);
    what_ = what;
    start_ = std::chrono::steady_clock::now();
    busy_ = true;
  }
  void Done() {
    std::lock_guard<std::mutex> g(m_);
    busy_ = false;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> l(m_);
    while (!stop_) {
      cv_.wait_for(l, std::chrono::milliseconds(200));
      if (busy_ && std::chrono::steady_clock::now() - start_ > limit_) {
        std::fprintf(stderr, "watchdog: load of %s did not end within %lld s\n", what_.c_str(),
                     static_cast<long long>(limit_.count()));
        std::abort();
      }
    }
  }
  std::chrono::seconds limit_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false, busy_ = false;
  std::string what_;
  std::chrono::steady_clock::time_point start_;
  std::thread thread_;
};

// Message boxes go nowhere during the run.
class TSilentMessages : public IMessageHook {
 public:
  TSilentMessages() { prev_ = SetMessageHook(this); }
  ~TSilentMessages() override { SetMessageHook(prev_); }
  void ShowMessageBox(const std::string&, const std::string&, TMessageKind) override {}

 private:
  IMessageHook* prev_ = nullptr;
};

enum class TReaderKind { Output, Dat, Type4, Type5 };

// One load the way the import runs it; answers "" or what went wrong (an exception that is not
// one of the program's own).
std::string LoadOnce(TReaderKind kind, const std::string& path) {
  try {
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
  } catch (const zt::Exception&) {
    // the reader's message: fine
  } catch (const std::exception& e) {
    return std::string("foreign exception: ") + e.what();
  }
  return {};
}

// ---- the mutant generator ------------------------------------------------------------------------

std::string Mutate(const std::string& src, std::mt19937_64& rng) {
  std::string s = src;
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(rng() % n); };
  auto lineBounds = [&](size_t at, size_t& b, size_t& e) {
    b = s.rfind('\n', at == 0 ? 0 : at - 1);
    b = b == std::string::npos ? 0 : b + 1;
    e = s.find('\n', at);
    e = e == std::string::npos ? s.size() : e + 1;
  };
  const int kind = static_cast<int>(rng() % 9);
  switch (kind) {
    case 0:  // cut at a random offset
      s.resize(pick(s.size()));
      break;
    case 1: {  // a line deleted
      size_t b, e;
      lineBounds(pick(s.size()), b, e);
      s.erase(b, e - b);
      break;
    }
    case 2: {  // a line repeated
      size_t b, e;
      lineBounds(pick(s.size()), b, e);
      s.insert(b, s.substr(b, e - b));
      break;
    }
    case 3:  // bytes flipped
      for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n && !s.empty(); ++i)
        s[pick(s.size())] = static_cast<char>(rng() % 256);
      break;
    case 4:  // digits replaced by letters
      for (int i = 0, n = 1 + static_cast<int>(rng() % 6); i < n && !s.empty(); ++i) {
        size_t p = s.find_first_of("0123456789", pick(s.size()));
        if (p != std::string::npos) s[p] = "xOlDE*"[rng() % 6];
      }
      break;
    case 5: {  // a number made huge
      size_t p = s.find_first_of("0123456789", pick(s.size()));
      if (p != std::string::npos) s.insert(p, rng() % 2 ? "99999999" : "2147483647");
      break;
    }
    case 6: {  // a number made negative
      size_t p = s.find_first_of("0123456789", pick(s.size()));
      if (p != std::string::npos) s.insert(p, "-");
      break;
    }
    case 7: {  // line ends: CR LF to CR, or LF to CR LF
      std::string t;
      const bool toCR = rng() % 2;
      for (char c : s) {
        if (c == '\n')
          t += toCR ? "\r" : "\r\n";
        else
          t += c;
      }
      s = t;
      break;
    }
    default: {  // a whole block of lines moved away (sections out of order)
      size_t b, e;
      lineBounds(pick(s.size()), b, e);
      const size_t len = std::min(s.size() - b, static_cast<size_t>(rng() % 4000));
      const std::string block = s.substr(b, len);
      s.erase(b, len);
      s.insert(pick(s.size() + 1), block);
      break;
    }
  }
  return s;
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
  for (int i = 0; i < c.mutants; ++i) {
    std::string m = Mutate(text, rng);
    if (rng() % 4 == 0) m = Mutate(m, rng);  // some mutants carry two faults
    const std::string path = dir.Write("mutant.out", m);
    dog.Start(std::string(c.name) + " mutant " + std::to_string(i));
    const std::string err = LoadOnce(c.kind, path);
    dog.Done();
    if (!err.empty()) {
      // keep the mutant for the regression folder
      const std::string keep = std::string("/tmp/zt_gamess_failed_") + c.name + "_" + std::to_string(i);
      std::ofstream(keep, std::ios::binary) << m;
      ADD_FAILURE() << c.name << " mutant " << i << ": " << err << " (saved as " << keep << ")";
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
