// One load of a file through the program's loader table, as the open dialog runs it, with the
// warnings and errors it gave.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gaussian_test_util.h"
#include "import/moUnitRead.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"

namespace zt_test {

// The result of one load: the calculation, its beta twin taken out of it, whether the load
// succeeded, and the message texts split by kind.
struct TLoad {
  std::unique_ptr<zt::TMoUnit> unit, beta;
  bool ok = false;
  std::vector<std::string> errors, warnings;
  ~TLoad() { zt::TMoUnit::ClearAndFree(std::move(unit), std::move(beta)); }

  // These counts dereference `unit->MoList()` with no check, so they need a unit with an orbital
  // list.
  int AlphaElectrons() const { return unit->MoList()->NumberOfAlphaOccOrbitals; }
  int BetaElectrons() const { return unit->MoList()->NumberOfBetaOccOrbitals; }
  int Orbitals() const { return unit->MoList()->FAlphaOrbitals->Count(); }
  // Gives 0 when there is no excitation work or no spectrum; otherwise only the peaks of the first
  // spectrum are counted.
  int States() const {
    const zt::TWorkExS* work = unit->WorkExS();
    if (!work || work->CalculatedSpectrs->Count() == 0) return 0;
    return work->CalculatedSpectrs->Get(0)->CountPeaks();
  }
  std::string AllWarnings() const {
    std::string all;
    for (const auto& w : warnings) all += w + "\n";
    return all;
  }
};

inline std::unique_ptr<TLoad> Load(const std::string& path, int code) {
  auto r = std::make_unique<TLoad>();
  // The recorder catches every message box of this load and puts the previous hook back when
  // `Load` returns.
  zt_test_gaussian::TMessageRecorder messages;
  r->unit = zt::TMoUnit::CreateEmpty();
  r->ok = zt::ReadFile(*r->unit, path, nullptr, code);
  // After this the unit no longer holds the twin, so the destructor frees each one exactly once.
  r->beta = r->unit->ReleaseOwnedTwin();
  // Any message kind other than Warning counts as an error.
  for (size_t i = 0; i < messages.texts.size(); ++i)
    (messages.kinds[i] == zt::TMessageKind::Warning ? r->warnings : r->errors).push_back(messages.texts[i]);
  return r;
}

}  // namespace zt_test
