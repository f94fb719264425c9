// Shared set-up of the report tests (populations, bonds, compositions, fragments): atoms of
// hand-built calculations, a message hook that records instead of showing, a help service that
// records the contexts asked for, a document on a test chart, and loading a GAMESS output of the
// fixtures into it.
#pragma once

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/bridge/dialogservice.h"
#include "chem/atoms.h"
#include "core/messages.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gamessload.h"
#include "import/moUnitRead.h"
#endif

namespace zt_report_test {

// Atom `name` numbered `number` at (0, 0, z) with one AO per code of `codes` (GAMESS order), whose
// coefficients take the next places of an orbital's row from `pos` on (`pos` is advanced); an
// atom without AOs takes none.  The caller adds it to the atoms of its calculation.
inline std::unique_ptr<zt::TAtom> MakeAtom(const char* name, int number, double z, const std::vector<int>& codes,
                                           int& pos) {
  auto a = std::make_unique<zt::TAtom>(0.0, 0.0, z, name);
  a->Number = number;
  for (int code : codes) a->AOs.Add(1, code);
  if (!codes.empty()) {
    a->FirstPosInOccLst = pos;
    a->LastPosInOccLst = pos + static_cast<int>(codes.size()) - 1;
    pos += static_cast<int>(codes.size());
  }
  a->SetSelfAsParentToAOs();
  return a;
}

// C (s, px, py, pz; charge 6) at the origin and H (s; charge 1) 2 bohr away on z: five functions.
inline void AddCH(zt::TMoUnit& u) {
  zt::TAtoms* atoms = u.LstOfAtoms();
  struct Row {
    const char* name;
    int charge;
    std::vector<int> codes;
  };
  const Row rows[] = {{"C", 6, {1, 2, 3, 4}}, {"H", 1, {1}}};
  int pos = 0;
  for (const Row& r : rows) {
    auto a = MakeAtom(r.name, atoms->Count() + 1, 2.0 * atoms->Count(), r.codes, pos);
    a->Charge = r.charge;
    atoms->Add(std::move(a));
  }
  atoms->SetSelfAsParentToAtoms();
}

// GAMESS's C (s, s, px, py, pz) at the origin and H (s) 2 bohr away on z, no basis, named `name`.
// Orbital 1 is C's first s, orbital 2 is 0.6 C s' + 0.8 H s, orbital 3 is C's px; `alphaOcc` and
// `betaOcc` are occupied.  With `occupationNumbers` the orbitals also carry their occupations.
inline std::unique_ptr<zt::TMoUnit> TinyCH(const std::string& name, int alphaOcc, int betaOcc, bool occupationNumbers) {
  auto u = zt::TMoUnit::CreateEmpty();
  u->SoftWareName = "GAMESS";
  zt::TAtoms* atoms = u->LstOfAtoms();
  struct Row {
    const char* name;
    double z;
    std::vector<int> codes;
  };
  const Row rows[] = {{"C", 0.0, {1, 1, 2, 3, 4}}, {"H", 2.0, {1}}};
  int pos = 0;
  for (const Row& r : rows) atoms->Add(MakeAtom(r.name, atoms->Count() + 1, r.z, r.codes, pos));
  atoms->SetSelfAsParentToAtoms();
  auto mos = std::make_unique<zt::TMOs>();
  const zt::TRealArray coefs[] = {{1, 0, 0, 0, 0, 0}, {0, 0.6, 0, 0, 0, 0.8}, {0, 0, 1, 0, 0, 0}};
  for (int k = 0; k < 3; ++k) {
    auto mo = std::make_unique<zt::TMO>(6);
    mo->OccList = coefs[k];
    mo->Energy = -10 + 5 * k;
    mo->SetOrbitalID(k + 1);
    if (occupationNumbers) mo->OccupationNum = k < betaOcc ? 2 : (k < alphaOcc ? 1 : 0);
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = alphaOcc;
  u->MoList()->NumberOfBetaOccOrbitals = betaOcc;
  u->MoList()->NumberOfBasisFunctions = 6;
  u->SetKindActiveOrb(0);
  u->SetName(name);
  return u;
}

// Five orbitals over the functions of AddCH, energies -20, -15, ..., 0, coefficients the rows of a
// fixed table (none without `withCoefficients`); all of symmetry A1, or with `alternate` every
// second one B1.
inline std::unique_ptr<zt::TMOs> CHOrbitals(bool alternate, bool withCoefficients = true) {
  const double c[5][5] = {{0.9, 0.1, 0, 0, 0.2},
                          {0.3, 0, 0, 0.2, -0.8},
                          {0, 0.7, 0.7, 0, 0},
                          {0, 0, 0, 1, 0},
                          {0.2, -0.5, 0.5, 0, 0.6}};
  auto mos = std::make_unique<zt::TMOs>();
  for (int k = 0; k < 5; ++k) {
    auto mo = std::make_unique<zt::TMO>();
    mo->Energy = -20 + 5 * k;
    mo->SetSymmetry(alternate && k % 2 ? "B1" : "A1");
    if (withCoefficients) mo->OccList.assign(std::begin(c[k]), std::end(c[k]));
    mos->AddOrb(std::move(mo));
  }
  return mos;
}

// Message boxes of the lower libraries are recorded, not shown.
class TQuiet : public zt::IMessageHook {
 public:
  TQuiet() { previous_ = zt::SetMessageHook(this); }
  ~TQuiet() override { zt::SetMessageHook(previous_); }
  void ShowMessageBox(const std::string& text, const std::string&, zt::TMessageKind) override {
    texts.push_back(text);
  }
  std::vector<std::string> texts;

 private:
  zt::IMessageHook* previous_ = nullptr;
};

// Help requests are recorded, not shown.
class TRecordingHelp : public zt::HelpService {
 public:
  TRecordingHelp() { previous_ = zt::SetHelpService(this); }
  ~TRecordingHelp() override { zt::SetHelpService(previous_); }
  void ShowContext(int context) override { contexts.push_back(context); }
  std::vector<int> contexts;

 private:
  zt::HelpService* previous_ = nullptr;
};

// A document on a 600 x 400 test chart; `unit` is the calculation added last.
struct TDoc {
  zt::TChartGeometry geometry;
  zt::TChartStyle style;
  std::unique_ptr<zt::TDocument> doc;
  zt::TMoUnit* unit = nullptr;
  TDoc() {
    zt::SetupMoChart(geometry, style);
    geometry.SetClientSize(600, 400);
    doc = std::make_unique<zt::TDocument>(&geometry);
  }
  void Add(std::unique_ptr<zt::TMoUnit> u) {
    unit = doc->AddCalculation(std::move(u));
    doc->ApplyOptions();
  }
};

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
// The GAMESS output `name` of the fixtures added to `d`; false when the fixtures are absent.
inline bool LoadGamess(TDoc& d, const std::string& name) {
  const std::string file = std::string(ZT_FIXTURES_DIR) + "/gamess/" + name;
  if (!std::filesystem::exists(file)) return false;
  zt::RegisterGamessLoaders();
  auto u = zt::TMoUnit::CreateEmpty();
  EXPECT_TRUE(zt::ReadFile(zt::Loaders(), *u, file, nullptr, 1));
  d.Add(std::move(u));
  return true;
}
#endif

}  // namespace zt_report_test
