// Shared helpers of the density-window tests: a document with real outputs read into it.
#pragma once

#include <memory>
#include <string>

#include "import/moldenload.h"
#include "import/nwchemload.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "structure_window_test_util.h"

namespace zt_test {

struct DensityDoc : DocHarness {
  QuietMessages quiet;
  // File-type codes: 1 GAMESS, 13 ORCA Molden.
  zt::TMoUnit* LoadAny(const std::string& rel, int fileType) {
    if (fileType != 13) return Load(rel, fileType);
    zt::RegisterMoldenLoaders();
    auto unit = zt::TMoUnit::CreateEmpty();
    if (!zt::ReadFile(zt::Loaders(), *unit, Fixture(rel), nullptr, fileType)) {
      zt::TMoUnit::ClearAndFree(std::move(unit));
      return nullptr;
    }
    zt::TMoUnit* u = doc->AddCalculation(std::move(unit));
    doc->ApplyOptions();
    return u;
  }
  // The NWChem water output (RHF/cc-pVDZ; O at (0, 0, 0.1173) A, the hydrogens at
  // (0, +-0.7572, -0.4692) A) read in and made the document's calculation; nullptr when it
  // cannot be read.
  zt::TMoUnit* LoadWater() {
    zt::RegisterNWChemLoader();
    auto unit = zt::TMoUnit::CreateEmpty();
    if (!zt::ReadFile(zt::Loaders(), *unit, std::string(ZT_TEST_DATA_DIR) + "/density3d/water_ccpvdz.out", nullptr,
                      9)) {
      zt::TMoUnit::ClearAndFree(std::move(unit));
      return nullptr;
    }
    zt::TMoUnit* u = doc->AddCalculation(std::move(unit));
    doc->ApplyOptions();
    return u;
  }
};

// A custom set named `name` with `count` orbitals of the calculation's size.
inline zt::TCustomOrbitalsSet* AddCustomSet(zt::TMoUnit* unit, const std::string& name, int count) {
  std::unique_ptr<zt::TCustomOrbitalsSet> set = zt::TCustomOrbitalsSets::CreateChildOrbsSet("TMOsSet");
  set->Name = name;
  const int nbf = unit->MOsSet() ? unit->MOsSet()->GetNumberOfBasisFunctions() : 0;
  for (int i = 0; i < count; ++i) set->AddOrb(set->CreateChildOrb(nbf), 0);
  zt::TCustomOrbitalsSet* raw = set.get();
  unit->CustomOrbitalsSets()->Add(std::move(set));
  return raw;
}

}  // namespace zt_test
