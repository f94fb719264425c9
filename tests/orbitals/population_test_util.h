// Builders shared by the density-matrix, population and point-value tests: water with a library
// basis and orbitals that are orthonormal in the basis's own overlap metric, and plain reference
// formulas written out element by element.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/overlap.h"
#include "calc_test_util.h"
#include "numerics/qmatrix.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

namespace zt::poptest {

// n x n matrix as nested vectors (the references below use plain loops).
using TDense = std::vector<std::vector<double>>;

inline TDense Dense(const TQMatrix& m) {
  TDense d(static_cast<size_t>(m.Size()), std::vector<double>(static_cast<size_t>(m.Size())));
  for (int i = 0; i < m.Size(); ++i)
    for (int j = 0; j < m.Size(); ++j) d[i][j] = m.GetItem(i, j);
  return d;
}

// Rows of Q S^-1/2 with Q a seeded random orthogonal matrix: m vectors that are orthonormal in
// the metric S (C S C^T = I).
inline std::vector<TRealArray> OrthonormalOrbitals(const TQMatrix& s, int m, unsigned seed) {
  const int n = s.Size();
  std::vector<TRealArray> q;
  unsigned x = seed;
  while (static_cast<int>(q.size()) < n) {
    TRealArray v(static_cast<size_t>(n));
    for (auto& c : v) {
      x = x * 1664525u + 1013904223u;
      c = ((x >> 8) % 20001) / 10000.0 - 1.0;
    }
    for (const auto& u : q) {
      double d = 0;
      for (int i = 0; i < n; ++i) d += u[i] * v[i];
      for (int i = 0; i < n; ++i) v[i] -= d * u[i];
    }
    double norm = 0;
    for (double c : v) norm += c * c;
    norm = std::sqrt(norm);
    for (auto& c : v) c /= norm;
    q.push_back(v);
  }
  auto sm12 = GetSm12(&s);
  std::vector<TRealArray> r;
  for (int k = 0; k < m; ++k) {
    TRealArray c(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) c[i] += q[k][j] * sm12->GetItem(j, i);
    r.push_back(c);
  }
  return r;
}

// Water with 6-31G* (cartesian d, Gaussian order): 19 functions.
struct TWater {
  std::unique_ptr<TMoUnit> unit;
  std::unique_ptr<TMoUnit> beta;  // unrestricted: the beta half
  std::unique_ptr<TQMatrix> s;    // the basis overlap
};

enum class TShell { Closed, ROHF, UHF };

// A calculation over water: `norb` orbitals per spin (all 19 by default), na / nb occupied.
inline TWater MakeWater(TShell kind, int na, int nb, int norb = -1, const char* name = "/data/calc/water.log") {
  TWater w;
  w.unit = TMoUnit::CreateEmpty();
  TMoUnit& u = *w.unit;
  calctest::AddWater(*u.LstOfAtoms());
  u.SetBasis(calctest::LibraryBasis(*u.LstOfAtoms(), "6-31gs.gbs", false, kOrderGaussian));
  u.SetName(name);
  u.SoftWareName = "Gaussian";
  w.s = CalcOverlap(*u.Basis());
  const int n = u.Basis()->Size();
  if (norb < 0) norb = n;
  u.MoList()->NumberOfBasisFunctions = n;
  u.MoList()->NumberOfAlphaOccOrbitals = na;
  u.MoList()->NumberOfBetaOccOrbitals = nb;
  u.MoList()->SetAlphaOrbitals(calctest::MakeMOs(OrthonormalOrbitals(*w.s, norb, 11)));
  if (kind == TShell::UHF) {
    u.MoList()->SetBetaOrbitals(calctest::MakeMOs(OrthonormalOrbitals(*w.s, norb, 29)));
    u.IsUHF = true;
    u.SetKindActiveOrb(1);
    u.MakeBetaTwin();
    w.beta = u.ReleaseOwnedTwin();
  } else {
    u.SetKindActiveOrb(0);
  }
  u.BuildAfterKindSet();
  return w;
}

// sum over the first `count` orbitals of w c c^T.
inline TDense DensityOf(const TCustomOrbitals& l, int from, int count, double w, int n) {
  TDense d(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
  for (int k = from; k < from + count; ++k)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) d[i][j] += w * l.Get(k)->OccList[i] * l.Get(k)->OccList[j];
  return d;
}

inline TDense Add(const TDense& a, const TDense& b) {
  TDense r = a;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < a.size(); ++j) r[i][j] += b[i][j];
  return r;
}

inline TDense Mult(const TDense& a, const TDense& b) {
  const size_t n = a.size();
  TDense r(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < n; ++k)
      for (size_t j = 0; j < n; ++j) r[i][j] += a[i][k] * b[k][j];
  return r;
}

inline double MaxDiff(const TQMatrix& m, const TDense& d) {
  double r = m.Size() == static_cast<int>(d.size()) ? 0 : 1e300;
  for (int i = 0; i < m.Size() && r < 1e300; ++i)
    for (int j = 0; j < m.Size(); ++j) r = std::max(r, std::fabs(m.GetItem(i, j) - d[i][j]));
  return r;
}

}  // namespace zt::poptest
