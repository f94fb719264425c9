// Naphthalene with a basis and orthonormal orbitals (the rows of S^-1/2) as a calculation: what
// the density benchmarks evaluate.  No SCF is run; the orbitals only need to be a valid basis of
// the space, so the timings do not depend on a converged wave function.
#pragma once

#include <memory>

#include "basis/overlap.h"
#include "naphthalene.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"

namespace bench {

inline std::unique_ptr<zt::TMoUnit> NaphthaleneUnit(int occupied, zt::TWorkMo* owner = nullptr) {
  using namespace zt;
  Molecule m = Naphthalene(kCcPvdz);
  auto u = owner ? TMoUnit::CreateEmpty(owner) : TMoUnit::CreateEmpty();
  u->SetLstOfAtoms(std::move(m.atoms));
  u->SetBasis(std::move(m.basis));
  u->SoftWareName = "DEFAULT";
  u->SetName("naphthalene");
  const int n = u->Basis()->Size();
  auto s = CalcOverlap(*u->Basis());
  auto sm12 = GetSm12(s.get());
  auto mos = std::make_unique<TMOs>();
  for (int k = 0; k < n; ++k) {
    auto mo = std::make_unique<TMO>(n);
    for (int i = 0; i < n; ++i) mo->OccList[static_cast<size_t>(i)] = sm12->GetItem(k, i);
    mo->Energy = -10.0 + 0.1 * k;
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfBasisFunctions = n;
  u->MoList()->NumberOfAlphaOccOrbitals = u->MoList()->NumberOfBetaOccOrbitals = occupied;
  u->SetKindActiveOrb(0);
  u->BuildAfterKindSet();
  return u;
}

}  // namespace bench
