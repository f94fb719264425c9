// Shared helpers of the density-window tests: a document with real outputs read into it, and the
// window open on the water output.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/docwindow/densityglpanel.h"
#include "app/docwindow/densitywindow.h"
#include "density3d/densjob.h"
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
    return Read(Fixture(rel), fileType);
  }
  // The NWChem water output (RHF/cc-pVDZ; O at (0, 0, 0.1173) A, the hydrogens at
  // (0, +-0.7572, -0.4692) A) read in and made the document's calculation; nullptr when it
  // cannot be read.
  zt::TMoUnit* LoadWater() {
    zt::RegisterNWChemLoader();
    return Read(std::string(ZT_TEST_DATA_DIR) + "/density3d/water_ccpvdz.out", 9);
  }
};

// The density window on the NWChem water output (see LoadWater): the output is read at once,
// the window made by OpenWindow.  Without the output `unit` stays nullptr and no window opens.
struct WaterDensityWindow {
  DensityDoc d;
  zt::TMoUnit* unit = nullptr;
  std::unique_ptr<zt::TfrToolDensity> w;

  WaterDensityWindow() { unit = d.LoadWater(); }
  // The window goes before the document it listens to.
  ~WaterDensityWindow() { w.reset(); }
  // A job of one term, the water density times `factor`, in the document's list.
  void AddJob(double factor) {
    auto job = std::make_unique<zt::TDensJob>(d.doc->WorkMo.get());
    auto term = std::make_unique<zt::TDensObj>(d.doc->WorkMo.get());
    term->ParentMoUnit = unit;
    term->Factor = factor;
    job->AddTerm(std::move(term));
    d.doc->DensJobs->Add(std::move(job));
  }
  // The window, 1100 x 720, opened on the document (not shown); with `openGL` its scene panels are
  // OpenGL panels, which need a display.  False, with no window, without the output.
  bool OpenWindow(bool openGL = false) {
    if (!unit) return false;
    if (openGL) zt::InstallDensityGLPanels();
    w = std::make_unique<zt::TfrToolDensity>();
    if (openGL) zt::SetDensityScenePanelFactory(nullptr);
    w->resize(1100, 720);
    w->Open(d.doc.get());
    return true;
  }
};

#define NEED_WATER(h) \
  if (!(h).unit) GTEST_FAIL() << "water_ccpvdz.out not read"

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
