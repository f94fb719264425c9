// Helpers of the Molden, ORCA and CFOUR tests: loading through the dispatch, recording messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/messages.h"
#include "import/cfour.h"
#include "import/moldenload.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"

namespace zt_test_molden {

using namespace zt_test;

inline std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }

#define ZT_REQUIRE_FIXTURES()                                              \
  do {                                                                     \
    if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no shared fixtures"; \
  } while (0)

// Records every message box instead of showing it.
class TMessageLog : public zt::IMessageHook {
 public:
  struct TEntry {
    std::string Text, Caption;
    zt::TMessageKind Kind;
  };
  TMessageLog() { prev_ = zt::SetMessageHook(this); }
  ~TMessageLog() override { zt::SetMessageHook(prev_); }
  void ShowMessageBox(const std::string& text, const std::string& caption, zt::TMessageKind kind) override {
    Entries.push_back({text, caption, kind});
  }
  bool Has(zt::TMessageKind kind) const {
    for (const auto& e : Entries)
      if (e.Kind == kind) return true;
    return false;
  }
  std::string All() const {
    std::string s;
    for (const auto& e : Entries) s += e.Text + "\n";
    return s;
  }
  std::vector<TEntry> Entries;

 private:
  zt::IMessageHook* prev_ = nullptr;
};

// The loader table of the Molden readers alone.
inline const zt::TLoaderTable& MoldenTable() {
  static const zt::TLoaderTable table = [] {
    zt::TLoaderTable t;
    t.Register(8, &zt::ReadCFOURFile);
    t.Register(12, &zt::ReadMolproFile);
    t.Register(13, &zt::ReadORCAFile);
    t.Register(14, &zt::ReadTurbomoleFile);
    return t;
  }();
  return table;
}

// One file read through the dispatch as the program reads it (twin and occupations included).
struct TLoaded {
  std::unique_ptr<zt::TMoUnit> Unit, Twin;
  bool Ok = false;
  TLoaded() = default;
  TLoaded(TLoaded&&) = default;
  ~TLoaded() {
    if (Unit) zt::TMoUnit::ClearAndFree(std::move(Unit), std::move(Twin));
  }
  zt::TMoUnit& operator*() const { return *Unit; }
  zt::TMoUnit* operator->() const { return Unit.get(); }
};

inline TLoaded Load(const std::string& path, int code) {
  TLoaded l;
  l.Unit = zt::TMoUnit::CreateEmpty();
  l.Ok = zt::ReadFile(MoldenTable(), *l.Unit, path, nullptr, code);
  l.Twin = l.Unit->ReleaseOwnedTwin();
  return l;
}

// The largest |CᵀSC − I| of the loaded calculation's orbitals in its own basis.
inline double Deviation(const TLoaded& l) {
  const zt::TMOList& mo = *l.Unit->MoList();
  return zt::MaxOrthonormalityDeviation(*l.Unit->Basis(), mo.FAlphaOrbitals, l.Unit->IsUHF ? mo.FBetaOrbitals : nullptr);
}

}  // namespace zt_test_molden
