// Values of orbitals and densities of a calculation at points in space (bohr).
//
// The point functions of one calculation are TMoUnit members (declared in calculation.h,
// defined in pointvalues.cpp): each evaluates the basis once at the point and then forms dot
// products of the basis values with the coefficients of the orbitals involved.  The occupied
// orbitals are taken by count from the start of each list:
//   restricted    rho = 2 sum_{k < Nocc} phi_k^2,  spin = 0
//   ROHF          rho = 2 sum_{k < Nb} phi_k^2 + sum_{Nb <= k < Na} phi_k^2,  spin = the second sum
//   unrestricted  rho = sum_{k < Na} phi_alpha,k^2 + sum_{k < Nb} phi_beta,k^2,  spin = their difference
// With a group of atoms only the basis functions on the group's atoms count (the others are
// taken as 0); without one every function counts.
//
// The point functions evaluate the basis through its own work area: call them from one thread at
// a time (the user-interface thread).  Grids go through TOrbitalPointEvaluator, which prepares the
// coefficients once and evaluates many points in parallel (one basis work area per thread).  The basis evaluator of basis/ is the
// only evaluator; the basis must not change while an evaluator made from it is in use.
#pragma once

#include <memory>
#include <vector>

#include "basis/basiseval.h"
#include "numerics/vector3d.h"

namespace zt {

class TBasis;
class TMoUnit;
class TCustomOrbital;
class TCustomOrbitals;
class TGroupOfAtoms;
class TQMatrix;

// Whether basis function i lies on an atom of the group (every entry true without a group).  The
// group's atom positions are looked up in the basis's atom list, so a basis over copies of the
// calculation's atoms is restricted the same way.
std::vector<char> BasisFunctionsOfGroup(const TBasis& basis, const TGroupOfAtoms* group);

// The unrelaxed one-particle density over the calculation's basis functions (alpha plus beta, in
// the calculation's AO order) of excited state `stateInd` (0-based) of the active calculated
// spectrum, or of the first one when none is visible, from the state's amplitudes and the main MO
// set (see ExcitedStateDensity in orbitals/transitions.h); with differenceOnly the difference to
// the ground state.  tr(P S) is the electron count (0 for the difference).  nullptr without such
// a state or without orbitals.  TMoUnit::CalcExDensity(stateInd) answers the full density.
std::unique_ptr<TQMatrix> ExcitedStateDensityOf(const TMoUnit& unit, int stateInd, bool differenceOnly);

// A regular grid: point (i, j, k) = Origin + i StepI + j StepJ + k StepK; values are written with
// k running fastest, then j, then i.
struct TPointGrid {
  TCoords Origin;
  TCoords StepI{1, 0, 0}, StepJ{0, 1, 0}, StepK{0, 0, 1};
  int NI = 0, NJ = 0, NK = 0;
  size_t Count() const { return static_cast<size_t>(NI) * NJ * NK; }
  TCoords Point(size_t index) const;
};

class TOrbitalPointEvaluator {
 public:
  enum class TKind {
    WeightedSquares,  // one value: sum_k w_k phi_k^2
    SignedSum,        // one value: sum_k phi_k
    EachOrbital,      // one value per orbital: phi_k
  };

  // The electron density / spin density of the calculation (counts and orbitals as above); the
  // calculation's basis is prepared for its AO order.  nullptr without a basis.
  static std::unique_ptr<TOrbitalPointEvaluator> Density(TMoUnit& unit, const TGroupOfAtoms* group = nullptr);
  static std::unique_ptr<TOrbitalPointEvaluator> SpinDensity(TMoUnit& unit, const TGroupOfAtoms* group = nullptr);
  // Orbitals over `basis` (prepared here for `aosOrdering`); `weights` only for WeightedSquares
  // (empty: all 1).  Coefficients beyond the basis are ignored, missing ones count as 0.
  static std::unique_ptr<TOrbitalPointEvaluator> Orbitals(TBasis& basis, int aosOrdering,
                                                          const std::vector<const TCustomOrbital*>& orbitals,
                                                          TKind kind, const std::vector<double>& weights = {},
                                                          const TGroupOfAtoms* group = nullptr);

  // 1, or the number of orbitals for EachOrbital.
  int ValuesPerPoint() const { return kind_ == TKind::EachOrbital ? norb_ : 1; }
  int OrbitalCount() const { return norb_; }

  // out[p * ValuesPerPoint() + v] for every point; threads 0 = one per processor.
  void Evaluate(const TCoords* points, size_t count, double* out, int threads = 0) const;
  void EvaluateGrid(const TPointGrid& grid, double* out, int threads = 0) const;
  // One point on the calling thread.
  void EvaluateOne(const TCoords& point, double* out) const { Evaluate(&point, 1, out, 1); }

  // The number of threads used for threads = 0.
  static int DefaultThreads();

 private:
  TOrbitalPointEvaluator() = default;
  template <class PointAt>
  void Run(PointAt pointAt, size_t count, double* out, int threads) const;
  void Setup(const TBasis& basis, const std::vector<const TCustomOrbital*>& orbitals, const std::vector<double>& w,
             TKind kind, const TGroupOfAtoms* group);

  const TBasisEvaluator* evaluator_ = nullptr;
  int nbf_ = 0;       // basis functions
  int norb_ = 0;      // orbitals
  int kpad_ = 0;      // orbitals padded to the kernel's width
  TKind kind_ = TKind::WeightedSquares;
  std::vector<int> active_;   // basis functions that take part (in the group, some coefficient not 0)
  std::vector<double> ct_;    // row i: the coefficient of basis function i in every orbital (kpad_ wide)
  std::vector<double> w_;     // per orbital (kpad_ long, zero padded)
};

}  // namespace zt
