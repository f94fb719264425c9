// Helpers shared by the Gaussian reader tests: loading a file into a calculation through the
// loader table, recording the message boxes, and the cclib reference numbers.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/linereader.h"
#include "core/messages.h"
#include "import/gaussian.h"
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#include "import/readfile.h"
#include "orbitals/calculation.h"
#include "import_test_util.h"

namespace zt_test_gaussian {

using zt_test::FixturesPresent;
using zt_test::ImportDataPath;
using zt_test::TTempDir;

inline std::string GaussianFixture(const std::string& name) {
  return std::string(ZT_FIXTURES_DIR) + "/gaussian/" + name;
}
inline std::string GaussianData(const std::string& name) { return ImportDataPath("gaussian/" + name); }

#define ZT_NEED_FIXTURES()                                                    \
  do {                                                                        \
    if (!::zt_test::FixturesPresent()) GTEST_SKIP() << "no shared fixtures";  \
  } while (0)

// Records every message box instead of showing it; restores the previous hook when it goes.
class TMessageRecorder : public zt::IMessageHook {
 public:
  TMessageRecorder() { previous_ = zt::SetMessageHook(this); }
  ~TMessageRecorder() override { zt::SetMessageHook(previous_); }
  void ShowMessageBox(const std::string& text, const std::string& caption, zt::TMessageKind kind) override {
    texts.push_back(text);
    captions.push_back(caption);
    kinds.push_back(kind);
  }
  std::vector<std::string> texts, captions;
  std::vector<zt::TMessageKind> kinds;

 private:
  zt::IMessageHook* previous_ = nullptr;
};

// A calculation read through the import's dispatch and the loader table: the loader, then for an
// unrestricted result the beta twin, then the occupations and main set.
struct TLoadedCalc {
  std::unique_ptr<zt::TMoUnit> unit;
  std::unique_ptr<zt::TMoUnit> beta;
  bool ok = false;
  ~TLoadedCalc() { zt::TMoUnit::ClearAndFree(std::move(unit), std::move(beta)); }
};

// keepTwin: the beta twin stays held by the alpha unit (as a document takes an import).
inline std::unique_ptr<TLoadedCalc> LoadGaussian(const std::string& path, bool keepTwin = false) {
  zt::RegisterGaussianLoader();
  auto r = std::make_unique<TLoadedCalc>();
  r->unit = zt::TMoUnit::CreateEmpty();
  zt::TMoUnit& unit = *r->unit;
  r->ok = zt::ReadFile(zt::Loaders(), unit, path, nullptr, 2);
  if (!keepTwin) r->beta = unit.ReleaseOwnedTwin();
  return r;
}

// The reference numbers written by tools/gen_gaussian_refs.py (cclib).
class TGaussianRefs : public zt_test::TKeyedRefs {
 public:
  static const TGaussianRefs& Get() {
    static const TGaussianRefs refs;
    return refs;
  }

 private:
  TGaussianRefs() : TKeyedRefs(GaussianData("cclib_refs.txt")) {}
};

}  // namespace zt_test_gaussian
