// Helpers shared by the Q-Chem and Spartan reader tests: loading through the import's dispatch,
// recording message boxes, the reference numbers of tools/gen_qchem_refs.py, and C^T S C.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basis/overlap.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "import/moUnitRead.h"
#include "import/qchem.h"
#include "import/readfile.h"
#include "import/spartan.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"

namespace zt_test_qchem {

using zt_test::FixturesPresent;
using zt_test::ImportDataPath;
using zt_test::TTempDir;

inline std::string QchemFixture(const std::string& name) { return std::string(ZT_FIXTURES_DIR) + "/qchem/" + name; }
inline std::string QchemData(const std::string& name) { return ImportDataPath("qchem/" + name); }
inline std::string SpartanData(const std::string& name) { return ImportDataPath("spartan/" + name); }

#define ZT_QCHEM_NEED_FIXTURES()                                              \
  do {                                                                        \
    if (!::zt_test::FixturesPresent()) GTEST_SKIP() << "no shared fixtures";  \
  } while (0)

// Records every message box instead of showing it; the previous hook comes back afterwards.
class TMessages : public zt::IMessageHook {
 public:
  TMessages() { previous_ = zt::SetMessageHook(this); }
  ~TMessages() override { zt::SetMessageHook(previous_); }
  void ShowMessageBox(const std::string& text, const std::string& caption, zt::TMessageKind kind) override {
    texts.push_back(text);
    captions.push_back(caption);
    kinds.push_back(kind);
  }
  bool Any(const std::string& part) const {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }
  std::vector<std::string> texts, captions;
  std::vector<zt::TMessageKind> kinds;

 private:
  zt::IMessageHook* previous_ = nullptr;
};

// A calculation read through ReadFile and the loader table; the beta twin of an unrestricted
// result is taken over (and freed with the alpha unit).
struct TLoaded {
  std::unique_ptr<zt::TMoUnit> unit;
  std::unique_ptr<zt::TMoUnit> beta;
  bool ok = false;
  ~TLoaded() { zt::TMoUnit::ClearAndFree(std::move(unit), std::move(beta)); }
  zt::TMoUnit& U() const { return *unit; }
};

inline std::unique_ptr<TLoaded> LoadAs(const std::string& path, int fileType, bool keepTwin = false) {
  zt::RegisterQChemLoader();
  zt::RegisterSpartanLoader();
  auto r = std::make_unique<TLoaded>();
  r->unit = zt::TMoUnit::CreateEmpty();
  r->ok = zt::ReadFile(zt::Loaders(), *r->unit, path, nullptr, fileType);
  if (!keepTwin) r->beta = r->unit->ReleaseOwnedTwin();
  return r;
}
inline std::unique_ptr<TLoaded> LoadQchem(const std::string& path, bool keepTwin = false) {
  return LoadAs(path, 7, keepTwin);
}
inline std::unique_ptr<TLoaded> LoadSpartan(const std::string& path) { return LoadAs(path, 10); }

// The numbers of tests/data/import/qchem/refs.txt.
class TRefs : public zt_test::TKeyedRefs {
 public:
  static const TRefs& Get() {
    static const TRefs refs;
    return refs;
  }

 private:
  TRefs() : TKeyedRefs(QchemData("refs.txt")) {}
};

// The largest deviation of C^T S C from the unit matrix over the orbitals of `orbs` that have
// coefficients (S the overlap of the normalised basis functions); -1 when none has.
inline double MaxOrthonormalityError(const zt::TCustomOrbitals& orbs, const zt::TBasis& basis) {
  const std::unique_ptr<zt::TQMatrix> s = zt::CalcOverlap(basis);
  std::vector<const zt::TCustomOrbital*> with;
  for (int i = 0; i < orbs.Count(); ++i)
    if (orbs.Get(i)->Size() == basis.Size()) with.push_back(orbs.Get(i));
  if (with.empty()) return -1;
  const int n = basis.Size();
  double worst = 0;
  std::vector<double> sc(static_cast<size_t>(n));
  for (size_t a = 0; a < with.size(); ++a) {
    for (int i = 0; i < n; ++i) {
      double t = 0;
      for (int j = 0; j < n; ++j) t += s->GetItem(i, j) * with[a]->OccList[static_cast<size_t>(j)];
      sc[static_cast<size_t>(i)] = t;
    }
    for (size_t b = a; b < with.size(); ++b) {
      double d = 0;
      for (int i = 0; i < n; ++i) d += with[b]->OccList[static_cast<size_t>(i)] * sc[static_cast<size_t>(i)];
      worst = std::max(worst, std::fabs(d - (a == b ? 1.0 : 0.0)));
    }
  }
  return worst;
}

}  // namespace zt_test_qchem
