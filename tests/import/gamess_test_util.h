// Helpers of the GAMESS reader tests: fixture paths, the cclib reference numbers and a load that
// runs the loader the way the import dispatch does.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basis/overlap.h"
#include "import/gamessload.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"

namespace zt_test {

inline std::string GamessFixture(const std::string& name) { return std::string(ZT_FIXTURES_DIR) + "/gamess/" + name; }
inline std::string GamessData(const std::string& name) { return ImportDataPath("gamess/" + name); }

// The numbers tools/gen_gamess_refs.py wrote from cclib: per file, key -> tokens.
class TCclibRefs {
 public:
  static const TCclibRefs& Get() {
    static const TCclibRefs refs(GamessData("cclib_refs.txt"));
    return refs;
  }
  bool Has(const std::string& file, const std::string& key) const {
    auto f = data_.find(file);
    return f != data_.end() && f->second.count(key) > 0;
  }
  const std::vector<std::string>& Tokens(const std::string& file, const std::string& key) const {
    static const std::vector<std::string> none;
    auto f = data_.find(file);
    if (f == data_.end()) return none;
    auto k = f->second.find(key);
    return k == f->second.end() ? none : k->second;
  }
  std::vector<double> Numbers(const std::string& file, const std::string& key) const {
    std::vector<double> v;
    for (const auto& t : Tokens(file, key)) v.push_back(std::stod(t));
    return v;
  }
  int Int(const std::string& file, const std::string& key) const {
    const auto& t = Tokens(file, key);
    return t.empty() ? -1 : std::stoi(t[0]);
  }

 private:
  explicit TCclibRefs(const std::string& path) : data_(zt_test::ReadSectionedRefs(path)) {}
  zt_test::TSectionedRefs data_;
};

// A calculation loaded as the import does it: the loader, then for an unrestricted result the
// alpha kind with a linked beta twin, then the occupations from the counts.
struct TLoadedCalc {
  std::unique_ptr<zt::TMoUnit> Unit;
  zt::TMoUnit* Beta = nullptr;  // held by Unit
  bool Ok = false;
};

inline TLoadedCalc LoadGamess(const std::string& path) {
  TLoadedCalc r;
  r.Unit = zt::TMoUnit::CreateEmpty();
  r.Unit->FileName = path;
  r.Ok = zt::ReadGamessFile(*r.Unit, path, nullptr).IsOk();
  if (!r.Ok) return r;
  if (r.Unit->IsUHF) {
    r.Unit->SetKindActiveOrb(1);
    r.Beta = r.Unit->MakeBetaTwin();
  } else {
    r.Unit->SetKindActiveOrb(0);
  }
  r.Unit->BuildAfterKindSet();
  return r;
}

// max |c_i^T S c_j - delta_ij| over the orbitals of a list.
inline double OrthonormalityError(const zt::TCustomOrbitals& orbs, const zt::TQMatrix& s) {
  const int n = orbs.Count();
  const int m = s.Size();
  std::vector<std::vector<double>> sc(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(m), 0.0));
  for (int i = 0; i < n; ++i) {
    const auto& c = orbs.Get(i)->OccList;
    for (int k = 0; k < m; ++k) {
      double sum = 0;
      for (int l = 0; l < m; ++l) sum += s(k, l) * c[static_cast<size_t>(l)];
      sc[static_cast<size_t>(i)][static_cast<size_t>(k)] = sum;
    }
  }
  double worst = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const auto& c = orbs.Get(j)->OccList;
      double sum = 0;
      for (int k = 0; k < m; ++k) sum += c[static_cast<size_t>(k)] * sc[static_cast<size_t>(i)][static_cast<size_t>(k)];
      worst = std::max(worst, std::fabs(sum - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

}  // namespace zt_test
