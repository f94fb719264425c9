// Damaged Molden files, ORCA outputs and CFOUR outputs: for each source (the small files of
// tests/data/import/ and, when present, the shared fixtures) mutants made by a seeded generator
// (cuts at random offsets, lines deleted or repeated, bytes flipped, digits turned into letters,
// numbers made huge or negative, line ends changed) are read one after another.  Each read either
// succeeds or raises one of the program's own errors; none may crash, hang, leak or raise
// anything else.  Run under AddressSanitizer; a watchdog ends the run when one read takes too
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
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "import/cfour.h"
#include "import/orca.h"
#include "orbitals/amplitudes.h"
#include "orbitals/ccamplitudes.h"
#include "test_molden_util.h"

namespace {

using namespace zt;
using namespace zt_test;
using namespace zt_test_molden;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ends the process when one read runs longer than the limit (a hang).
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
        std::fprintf(stderr, "watchdog: reading %s did not end within %lld s\n", what_.c_str(),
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
    case 0:
      s.resize(pick(s.size()));
      break;
    case 1: {
      size_t b, e;
      lineAt(pick(s.size()), b, e);
      s.erase(b, e - b);
      break;
    }
    case 2: {
      size_t b, e;
      lineAt(pick(s.size()), b, e);
      s.insert(b, s.substr(b, e - b));
      break;
    }
    case 3:
      for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n && !s.empty(); ++i)
        s[pick(s.size())] = static_cast<char>(rng() % 256);
      break;
    case 4:
      for (int i = 0, n = 1 + static_cast<int>(rng() % 6); i < n && !s.empty(); ++i) {
        const size_t p = s.find_first_of("0123456789", pick(s.size()));
        if (p != std::string::npos) s[p] = "xOlDE*"[rng() % 6];
      }
      break;
    case 5: {
      const size_t p = s.find_first_of("0123456789", pick(s.size()));
      if (p != std::string::npos) s.insert(p, rng() % 2 ? "99999999" : "2147483647");
      break;
    }
    case 6: {
      const size_t p = s.find_first_of("0123456789", pick(s.size()));
      if (p != std::string::npos) s.insert(p, "-");
      break;
    }
    default: {
      std::string t;
      const bool toCR = rng() % 2;
      for (char c : s) t += c == '\n' ? (toCR ? std::string("\r") : std::string("\r\n")) : std::string(1, c);
      s = std::move(t);
      break;
    }
  }
  return s;
}

// What a source is read with.
enum class TKind { Molden, ORCAOutput, CFOUROutput, CFOURAmplitudes };

struct TSource {
  std::string Path;
  TKind Kind;
  int Code;     // file type of a Molden file
  int Mutants;
};

// One read; "" or what went wrong.
std::string ReadOnce(const TSource& src, const std::string& text, const TTempDir& dir) {
  try {
    switch (src.Kind) {
      case TKind::Molden: {
        TLoaded l = Load(dir.Write("m.molden", text), src.Code);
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
  } catch (const zt::Exception&) {
    // the reader's own error: the import reports it
  } catch (const std::exception& e) {
    return std::string("foreign exception: ") + e.what();
  }
  return {};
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

  // ZT_MUTANT_SEED runs another set of mutants (when hunting for faults by hand)
  const char* seed = std::getenv("ZT_MUTANT_SEED");
  std::mt19937_64 rng(seed ? std::strtoull(seed, nullptr, 10) : 20240524);
  int count = 0;
  for (const TSource& src : sources) {
    const std::string original = ReadAll(src.Path);
    ASSERT_FALSE(original.empty()) << src.Path;
    for (int i = 0; i < src.Mutants; ++i) {
      const std::string mutant = Mutate(original, rng);
      watchdog.Start(src.Path + " mutant " + std::to_string(i));
      const std::string fault = ReadOnce(src, mutant, dir);
      watchdog.Done();
      if (!fault.empty()) {
        ADD_FAILURE() << src.Path << " mutant " << i << ": " << fault;
        std::ofstream(dir.path() + "/failed_" + std::to_string(count), std::ios::binary) << mutant;
      }
      ++count;
    }
  }
  RecordProperty("mutants", count);
}

}  // namespace
