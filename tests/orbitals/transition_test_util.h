// Builders shared by the transition-analysis and NTO tests: water (6-31G*, orthonormal orbitals in
// the basis's overlap metric, 5 occupied of 19) with its dipole integrals, and wave functions
// made from amplitude tables.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "basis/dipole.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "population_test_util.h"

namespace zt::trtest {

// (orbital left, orbital entered, coefficient)
using TAmpRow = std::tuple<int, int, double>;

struct TWaterCase {
  poptest::TWater w;
  std::unique_ptr<TDipoleInts> d;
  TMOsSet* set = nullptr;
};

inline TWaterCase MakeWaterCase(poptest::TShell kind = poptest::TShell::Closed, int na = 5, int nb = 5) {
  TWaterCase c;
  c.w = poptest::MakeWater(kind, na, nb);
  c.set = c.w.unit->MOsSet();
  c.d = std::make_unique<TDipoleInts>(c.w.unit->Basis(), 0.0, 0.0, 0.0);
  return c;
}

// A CIS wave function with one vector of the given title and spin code.
inline std::unique_ptr<TCISWaveFunction> MakeWF(const std::string& title, int spin, const std::vector<TAmpRow>& rows,
                                                const std::string& spinSymm = "Singlet") {
  auto wf = NewObj<TCISWaveFunction>();
  wf->SetSpinSymm(spinSymm);
  TExAmplitudesVector* v = wf->ExAmplitudesVectors->GetOrAddInNilWithTitle(1, title);
  for (const auto& [i, a, c] : rows) v->Add({i}, {a}, {spin}, {spin}, c);
  return wf;
}

inline void AddVector(TCorrelatedWaveFunction& wf, const std::string& title, int spin,
                      const std::vector<TAmpRow>& rows) {
  TExAmplitudesVector* v = wf.ExAmplitudesVectors->GetOrAddInNilWithTitle(1, title);
  for (const auto& [i, a, c] : rows) v->Add({i}, {a}, {spin}, {spin}, c);
}

inline std::array<double, 3> MOInt(const TDipoleInts& d, const TRealArray& a, const TRealArray& b) {
  return {d.X->CalculateMOInt(a, b), d.Y->CalculateMOInt(a, b), d.Z->CalculateMOInt(a, b)};
}

inline double MaxDiff(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  double r = 0;
  for (int k = 0; k < 3; ++k) r = std::max(r, std::fabs(a[k] - b[k]));
  return r;
}

inline double Norm(const std::array<double, 3>& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// A closed-shell state over 5 occupied of 19 orbitals, normalised to sum c^2 = 1.
inline std::vector<TAmpRow> MixedRows() {
  std::vector<TAmpRow> r{{5, 6, 0.8}, {4, 7, -0.35}, {3, 6, 0.3}, {5, 9, 0.2}, {2, 11, -0.15}, {4, 6, 0.12}};
  double s = 0;
  for (const auto& row : r) s += std::get<2>(row) * std::get<2>(row);
  for (auto& row : r) std::get<2>(row) /= std::sqrt(s);
  return r;
}

}  // namespace zt::trtest
