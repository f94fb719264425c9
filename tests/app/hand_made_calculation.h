// A calculation made by hand: the atoms and orbitals that the loads of the structure window need
// to take a file of another program for one of this calculation.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chem/atoms.h"
#include "chem/elements.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

namespace zt_test {

// A calculation over `atoms` (symbol, bohr) with n orbitals of n coefficients, `occupied` doubly
// occupied, added to the document (whose options are applied).
inline zt::TMoUnit* AddHandMadeCalculation(zt::TDocument& doc,
                                           const std::vector<std::pair<std::string, std::array<double, 3>>>& atoms,
                                           int n, int occupied, const std::string& program) {
  auto u = zt::TMoUnit::CreateEmpty();
  for (const auto& [symbol, xyz] : atoms) {
    auto a = std::make_unique<zt::TAtom>(xyz[0], xyz[1], xyz[2], symbol);
    a->Charge = zt::GetAtomsData().GetAtomData(symbol).Number;
    u->LstOfAtoms()->Add(std::move(a));
  }
  u->LstOfAtoms()->SetSelfAsParentToAtoms();
  auto mos = std::make_unique<zt::TMOs>();
  for (int k = 0; k < n; ++k) {
    auto mo = std::make_unique<zt::TMO>(n);
    mo->Energy = -20 + k;
    mo->SetOrbitalID(k + 1);
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = occupied;
  u->MoList()->NumberOfBetaOccOrbitals = occupied;
  u->MoList()->TotalNumberOfElectrons = 2 * occupied;
  u->MoList()->NumberOfBasisFunctions = n;
  u->SoftWareName = program;
  u->SetKindActiveOrb(0);
  u->BuildAfterKindSet();
  zt::TMoUnit* raw = doc.AddCalculation(std::move(u));
  doc.ApplyOptions();
  return raw;
}

// Water as the CFOUR output "cfour/water_eomccsd.c4" used it (bohr), cc-pVDZ: 24 functions, 5
// occupied orbitals.
inline zt::TMoUnit* AddCfourWater(zt::TDocument& doc) {
  return AddHandMadeCalculation(doc,
                                {{"O", {0.0, 0.0, 0.12600419}}, {"H", {0.0, -1.49411068, -0.99988896}},
                                 {"H", {0.0, 1.49411068, -0.99988896}}},
                                24, 5, "CFOUR");
}

}  // namespace zt_test
