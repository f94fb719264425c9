// A synthetic calculation for the analysis-window benchmarks: a chain of 200 atoms with ten
// functions each (N = 2000), eight orbitals of pseudo-random coefficients and a dense, symmetric,
// diagonally dominant overlap.  Deterministic, so runs compare.
#pragma once

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <vector>

#include "chem/atoms.h"
#include "numerics/blas.h"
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

// The reference beside the analysis refreshes: one BLAS dgemv with the synthetic overlap, through
// the library the program itself loads.
inline void BM_BlasDgemv2000(benchmark::State& state) {
  using TCblasDgemv = void (*)(int order, int trans, int m, int n, double alpha, const double* a, int lda,
                               const double* x, int incx, double beta, double* y, int incy);
  if (!EnsureBlasLibrary() || !BlasLibraryHandle()) {
    state.SkipWithError("no BLAS library");
    return;
  }
  auto dgemv = reinterpret_cast<TCblasDgemv>(dlsym(BlasLibraryHandle(), "cblas_dgemv"));
  if (!dgemv) {
    state.SkipWithError("no cblas_dgemv");
    return;
  }
  std::vector<double> a(static_cast<size_t>(kN) * kN), x(kN, 0.5), y(kN);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) a[static_cast<size_t>(i) * kN + j] = i == j ? 1.0 : 0.01 / (1.0 + std::abs(i - j));
  for (auto _ : state) {
    dgemv(101 /*row major*/, 111 /*no transpose*/, kN, kN, 1.0, a.data(), kN, x.data(), 1, 0.0, y.data(), 1);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetLabel(BlasLibraryName());
}

}  // namespace zt::bench
