// Damaged NWChem outputs: for each output (the runs of tests/data/import/nwchem/ and, when
// present, the shared fixtures) a few dozen mutants made by a seeded generator (cuts at random
// offsets, lines deleted or repeated, bytes flipped, digits turned into letters, numbers made
// huge or negative, line ends changed) are loaded one after another.  Each load either succeeds
// or raises one of the program's own errors (which the import reports); none may crash, hang,
// leak or raise anything else.  Run under AddressSanitizer; a watchdog ends the run when one load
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
#include "orbitals/calculation.h"

namespace {

using namespace zt;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ends the process when one load runs longer than the limit (a hang).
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
        std::fprintf(stderr, "watchdog: the load of %s did not end within %lld s\n", what_.c_str(),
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

class TSilentMessages : public IMessageHook {
 public:
  TSilentMessages() { prev_ = SetMessageHook(this); }
  ~TSilentMessages() override { SetMessageHook(prev_); }
  void ShowMessageBox(const std::string&, const std::string&, TMessageKind) override {}

 private:
  IMessageHook* prev_ = nullptr;
};

// One load as the import runs it (loader, twin, occupations and main set); "" or what went wrong.
std::string LoadOnce(const std::string& path) {
  try {
    auto unit = TMoUnit::CreateEmpty();
    std::unique_ptr<TMoUnit> twin;
    if (ReadNWChemFile(*unit, path, nullptr).IsOk()) {
      if (unit->IsUHF) {
        unit->SetKindActiveOrb(1);
        unit->MakeBetaTwin();
      } else {
        unit->SetKindActiveOrb(0);
      }
      unit->BuildAfterKindSet();
      twin = unit->ReleaseOwnedTwin();
    }
    TMoUnit::ClearAndFree(std::move(unit), std::move(twin));
  } catch (const zt::Exception&) {
    // the reader's own error: the import reports it
  } catch (const std::exception& e) {
    return std::string("foreign exception: ") + e.what();
  }
  return {};
}

std::string Mutate(const std::string& src, std::mt19937_64& rng) {
  std::string s = src;
  const auto pick = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(rng() % n); };
  const auto lineAt = [&](size_t at, size_t& b, size_t& e) {
    b = s.rfind('\n', at == 0 ? 0 : at - 1);
    b = b == std::string::npos ? 0 : b + 1;
    e = s.find('\n', at);
    e = e == std::string::npos ? s.size() : e + 1;
  };
  switch (rng() % 8) {
    case 0:  // a cut at a random offset
      s.resize(pick(s.size()));
      break;
    case 1: {  // a line deleted
      size_t b, e;
      lineAt(pick(s.size()), b, e);
      s.erase(b, e - b);
      break;
    }
    case 2: {  // a line repeated
      size_t b, e;
      lineAt(pick(s.size()), b, e);
      s.insert(b, s.substr(b, e - b));
      break;
    }
    case 3:  // bytes flipped
      for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n && !s.empty(); ++i)
        s[pick(s.size())] = static_cast<char>(rng() % 256);
      break;
    case 4:  // digits turned into letters
      for (int i = 0, n = 1 + static_cast<int>(rng() % 6); i < n && !s.empty(); ++i) {
        const size_t p = s.find_first_of("0123456789", pick(s.size()));
        if (p != std::string::npos) s[p] = "xOlDE*"[rng() % 6];
      }
      break;
    case 5: {  // a number made huge
      const size_t p = s.find_first_of("0123456789", pick(s.size()));
      if (p != std::string::npos) s.insert(p, rng() % 2 ? "99999999" : "2147483647");
      break;
    }
    case 6: {  // a number made negative
      const size_t p = s.find_first_of("0123456789", pick(s.size()));
      if (p != std::string::npos) s.insert(p, "-");
      break;
    }
    default: {  // line ends: LF to CR, or LF to CR LF
      std::string t;
      const bool toCR = rng() % 2;
      t.reserve(s.size() + s.size() / 40);
      for (char c : s) {
        if (c == '\n')
          t += toCR ? "\r" : "\r\n";
        else
          t += c;
      }
      s = std::move(t);
      break;
    }
  }
  return s;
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
  // ZT_MUTATION_SEED picks another series (for a longer hunt by hand); the default is fixed.
  const char* seedText = std::getenv("ZT_MUTATION_SEED");
  std::mt19937_64 rng(seedText ? std::strtoull(seedText, nullptr, 10) : 20240620ULL);
  const char* scaleText = std::getenv("ZT_MUTATION_SCALE");
  const int scale = scaleText ? std::max(1, std::atoi(scaleText)) : 1;
  int loaded = 0;
  for (const auto& [path, count] : sources) {
    const std::string src = ReadAll(path);
    ASSERT_FALSE(src.empty()) << path;
    for (int i = 0; i < count * scale; ++i) {
      const std::string mutant = Mutate(src, rng);
      const std::string file = dir.Write("mutant.out", mutant);
      watchdog.Start(path + " mutant " + std::to_string(i));
      const std::string fault = LoadOnce(file);
      watchdog.Done();
      if (!fault.empty()) {
        // kept outside the run's folder, to be looked at and added to the regressions
        const std::string keep = (fs::temp_directory_path() / ("zt_nwchem_failed_" + std::to_string(loaded) + ".out")).string();
        std::ofstream(keep, std::ios::binary) << mutant;
        ADD_FAILURE() << path << " mutant " << i << ": " << fault << " (kept as " << keep << ")";
      }
      ++loaded;
    }
  }
  EXPECT_GE(loaded, 250);
}

}  // namespace
