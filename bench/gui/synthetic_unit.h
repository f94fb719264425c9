// A synthetic calculation for the analysis-window benchmarks: a chain of 200 atoms with ten
// functions each (N = 2000), eight orbitals of pseudo-random coefficients and a dense, symmetric,
// diagonally dominant overlap.  Deterministic, so runs compare.
#pragma once

#include <cmath>
#include <memory>

#include "chem/atoms.h"
#include "numerics/qmatrix.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

namespace zt::bench {

constexpr int kAtoms = 200;
constexpr int kPerAtom = 10;
constexpr int kN = kAtoms * kPerAtom;
constexpr int kOrbitals = 8;

inline std::unique_ptr<TMoUnit> SyntheticUnit() {
  auto u = TMoUnit::CreateEmpty();
  TAtoms* atoms = u->LstOfAtoms();
  const int codes[kPerAtom] = {1, 1, 2, 3, 4, 2, 3, 4, 5, 6};
  for (int a = 0; a < kAtoms; ++a) {
    auto atom = std::make_unique<TAtom>(0.0, 0.0, 1.4 * a, a % 3 ? "C" : "N");
    atom->Number = a + 1;
    for (int code : codes) atom->AOs.Add(1, code);
    atom->FirstPosInOccLst = a * kPerAtom;
    atom->LastPosInOccLst = a * kPerAtom + kPerAtom - 1;
    atom->SetSelfAsParentToAOs();
    atoms->Add(std::move(atom));
  }
  atoms->SetSelfAsParentToAtoms();
  auto mos = std::make_unique<TMOs>();
  unsigned x = 12345;
  for (int k = 0; k < kOrbitals; ++k) {
    auto mo = std::make_unique<TMO>(kN);
    for (double& c : mo->OccList) {
      x = x * 1664525u + 1013904223u;
      c = static_cast<double>((x >> 8) % 20001) / 10000.0 - 1.0;
    }
    mo->Energy = -20 + k;
    mo->SetOrbitalID(k + 1);
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = kOrbitals / 2;
  u->MoList()->NumberOfBetaOccOrbitals = kOrbitals / 2;
  u->SetKindActiveOrb(0);
  auto s = std::make_unique<TQMatrix>(kN);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) (*s)(i, j) = i == j ? 1.0 : 0.01 / (1.0 + std::abs(i - j));
  u->SetOverlapMatrix(std::move(s));
  return u;
}

}  // namespace zt::bench
