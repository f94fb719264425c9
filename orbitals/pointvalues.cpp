// Values of orbitals and densities at points: the TMoUnit point functions and the grid evaluator.
#include "orbitals/pointvalues.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "basis/basis.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"
#include "orbitals/transitions.h"

namespace zt {

namespace {

// Builds a flag per basis function: 1 where the function's parent atom is one of the group's
// atoms. Without a group every flag is 1, so callers need no null check. The group's atoms are
// gathered two ways: its AtomNumbersList read as positions in the basis's ParentAtoms, and its own
// Atoms list. The match is by pointer identity, so an atom listed both ways is simply found twice.
void FillGroupMask(const TBasis& basis, const TGroupOfAtoms* group, std::vector<char>& mask) {
  const int n = basis.Size();
  // One entry per basis function. With a group every entry starts at 0 and only matching functions
  // are set to 1.
  mask.assign(static_cast<size_t>(n), group ? 0 : 1);
  if (!group) return;
  // The group's atoms as the basis knows them: by position in the basis's atom list, and the
  // group's own atom objects (the same ones when the basis is over the calculation's atoms).
  std::vector<const TAtom*> atoms;
  for (int p = 0; p < group->AtomNumbersList.Count(); ++p) {
    const int pos = group->AtomNumbersList.Get(p);
    // A position outside the basis's atom list, or a basis without ParentAtoms, adds nothing; the
    // group's own atom objects below can still match.
    if (basis.ParentAtoms && pos >= 0 && pos < basis.ParentAtoms->Count()) atoms.push_back(basis.ParentAtoms->Get(pos));
  }
  for (int a = 0; a < group->Atoms.Count(); ++a) atoms.push_back(group->Atoms.Get(a));
  for (int i = 0; i < n; ++i) {
    // A function without a parent atom stays 0 whenever a group is given.
    const TAtom* at = basis.Get(i)->ParentAtom();
    if (at && std::find(atoms.begin(), atoms.end(), at) != atoms.end()) mask[static_cast<size_t>(i)] = 1;
  }
}

}  // namespace

// Returns the mask by value. Setup uses it to drop functions outside the group before any point is
// evaluated.
std::vector<char> BasisFunctionsOfGroup(const TBasis& basis, const TGroupOfAtoms* group) {
  std::vector<char> mask;
  FillGroupMask(basis, group, mask);
  return mask;
}

// The flat index runs k fastest, then j, then i. Example with NJ = 3 and NK = 4: index 17 gives k
// = 17 % 4 = 1, j = (17 / 4) % 3 = 1 and i = 17 / 12 = 1, so the point is Origin + StepI + StepJ +
// StepK. The steps are full vectors, so the grid may be skewed.
TCoords TPointGrid::Point(size_t index) const {
  const size_t k = index % static_cast<size_t>(NK);
  const size_t j = (index / static_cast<size_t>(NK)) % static_cast<size_t>(NJ);
  const size_t i = index / (static_cast<size_t>(NK) * static_cast<size_t>(NJ));
  const double di = static_cast<double>(i), dj = static_cast<double>(j), dk = static_cast<double>(k);
  return TCoords{Origin.X + di * StepI.X + dj * StepJ.X + dk * StepK.X,
                 Origin.Y + di * StepI.Y + dj * StepJ.Y + dk * StepK.Y,
                 Origin.Z + di * StepI.Z + dj * StepJ.Z + dk * StepK.Z};
}

// ---- point functions of a calculation ---------------------------------------------------------

namespace {

// The basis values at the point, the functions outside the group set to 0.  The buffers belong
// to the thread, so nothing is allocated per call once they have grown.
const TDoubleArray& ValuesAt(TBasis& basis, int ordering, const TCoords& c, const TGroupOfAtoms* group) {
  // The returned reference points into this thread's buffer. The next ValuesAt call on the same
  // thread overwrites it, so callers use the values before calling again.
  thread_local TDoubleArray values;
  thread_local std::vector<char> mask;
  // Only an unprepared basis is prepared here, with the given ordering. A basis already prepared
  // keeps the ordering it was prepared with.
  if (!basis.IsPreparedToCalc()) basis.PrepareToCals(ordering);
  basis.CalcBasisValuesVector(c, nullptr, values);
  if (group) {
    // The mask is rebuilt on every call made with a group.
    FillGroupMask(basis, group, mask);
    for (size_t i = 0; i < values.size(); ++i)
      if (!mask[i]) values[i] = 0;
  }
  return values;
}

// The orbital value is the dot product of the basis values with the orbital's OccList, which is
// read here as its coefficient vector. Only the shorter of the two lengths is used, so missing
// coefficients count as 0.
double Phi(const TCustomOrbital& mo, const TDoubleArray& v) {
  const int n = static_cast<int>(std::min(v.size(), mo.OccList.size()));
  return DotProduct(v.data(), mo.OccList.data(), n);
}

// Sum of phi^2 over positions [from, to) of the list.
double SquaresOver(const TCustomOrbitals* list, int from, int to, const TDoubleArray& v) {
  if (!list) return 0;
  to = std::min(to, list->Count());
  double s = 0;
  for (int k = std::max(from, 0); k < to; ++k) {
    const double phi = Phi(*list->Get(k), v);
    s += phi * phi;
  }
  return s;
}

}  // namespace

double TMoUnit::CalcMOInPoint(const TCoords& coords, bool square, const TCustomOrbital* mo,
                              const TGroupOfAtoms* groupOfAtoms, TBasis* aBasis) {
  // A missing orbital or basis gives 0 rather than raising.
  if (!mo || !aBasis) return 0;
  // The caller prepares a custom set's basis for the set's own order; an unprepared basis is
  // prepared here (the grouping of functions comes from the functions, not from the order).
  const int ordering = GetAOsOrdering();
  const double phi = Phi(*mo, ValuesAt(*aBasis, ordering, coords, groupOfAtoms));
  return square ? phi * phi : phi;
}

// Every orbital of the list counts with weight 1, whatever its occupation. squareMOs chooses
// between summing phi and summing phi^2.
double TMoUnit::CalcMOsInPoint(const TCustomOrbitals& mos, const TCoords& coords, bool squareMOs,
                               const TGroupOfAtoms* groupOfAtoms) {
  if (!Basis()) return 0;
  const TDoubleArray& v = ValuesAt(*Basis(), GetAOsOrdering(), coords, groupOfAtoms);
  double s = 0;
  for (int k = 0; k < mos.Count(); ++k) {
    const double phi = Phi(*mos.Get(k), v);
    s += squareMOs ? phi * phi : phi;
  }
  return s;
}

// Writes phi_k for the first min(Count, results.size()) orbitals and leaves the rest of results
// untouched. The return value is always 0. An empty list or a missing basis writes nothing.
double TMoUnit::CalcMOsInPoint1(const TCustomOrbitals& mos, const TCoords& coords, const TGroupOfAtoms* groupOfAtoms,
                                TDoubleArray& results) {
  if (mos.Count() == 0 || !Basis()) return 0;
  const TDoubleArray& v = ValuesAt(*Basis(), GetAOsOrdering(), coords, groupOfAtoms);
  const size_t n = std::min(static_cast<size_t>(mos.Count()), results.size());
  for (size_t k = 0; k < n; ++k) results[k] = Phi(*mos.Get(static_cast<int>(k)), v);
  return 0;
}

// Relies on the occupied orbitals coming first in each list. Unrestricted: the first na alpha and
// first nb beta orbitals, each with weight 1. ROHF: the first nb orbitals are doubly occupied and
// nb..na-1 singly. Example with na = 5, nb = 3: 2(phi0^2 + phi1^2 + phi2^2) + phi3^2 + phi4^2.
// Closed shell: twice the squares of the first NumberOfOccOrbitals.
double TMoUnit::CalcDensInPoint(const TCoords& coords, const TGroupOfAtoms* groupOfAtoms) {
  if (!Basis() || !MoList()) return 0;
  const TDoubleArray& v = ValuesAt(*Basis(), GetAOsOrdering(), coords, groupOfAtoms);
  const int na = MoList()->NumberOfAlphaOccOrbitals, nb = MoList()->NumberOfBetaOccOrbitals;
  if (IsUHF) return SquaresOver(AlphaOrbitals(), 0, na, v) + SquaresOver(BetaOrbitals(), 0, nb, v);
  if (IsROHF()) return 2 * SquaresOver(AlphaOrbitals(), 0, nb, v) + SquaresOver(AlphaOrbitals(), nb, na, v);
  return 2 * SquaresOver(AlphaOrbitals(), 0, MoList()->NumberOfOccOrbitals(), v);
}

double TMoUnit::CalcSpinDensInPoint(const TCoords& coords, const TGroupOfAtoms* groupOfAtoms) {
  if (!Basis() || !MoList()) return 0;
  // A closed-shell calculation returns 0 before any basis values are computed.
  if (!IsUHF && !IsROHF()) return 0;
  const TDoubleArray& v = ValuesAt(*Basis(), GetAOsOrdering(), coords, groupOfAtoms);
  const int na = MoList()->NumberOfAlphaOccOrbitals, nb = MoList()->NumberOfBetaOccOrbitals;
  if (IsUHF) return SquaresOver(AlphaOrbitals(), 0, na, v) - SquaresOver(BetaOrbitals(), 0, nb, v);
  // ROHF spin density comes only from the singly occupied orbitals nb..na-1; the doubly occupied
  // pairs cancel.
  return SquaresOver(AlphaOrbitals(), nb, na, v);
}

// Uses the active spectrum, or the first one when none is active. Each missing piece (work,
// spectrum, state index within CountPeaks, main set, wave function) gives nullptr. differenceOnly
// is passed through to ExcitedStateDensity.
std::unique_ptr<TQMatrix> ExcitedStateDensityOf(const TMoUnit& unit, int stateInd, bool differenceOnly) {
  TWorkExS* work = unit.WorkExS();
  if (!work || !work->CalculatedSpectrs) return nullptr;
  TCalculatedSpectr* spectrum = work->ActiveCalculatedSpectr();
  if (!spectrum && work->CalculatedSpectrs->Count() > 0) spectrum = work->CalculatedSpectrs->Get(0);
  if (!spectrum || stateInd < 0 || stateInd >= spectrum->CountPeaks()) return nullptr;
  const TExcitedState* state = spectrum->ExcitedStates()->Get(stateInd);
  // the main MO set is a cache the calculation builds on first request
  const TMOsSet* set = const_cast<TMoUnit&>(unit).MOsSet();
  if (!set || !state || !state->WaveFunction) return nullptr;
  return ExcitedStateDensity(*state->WaveFunction, *set, spectrum->AmplitudeNorm, differenceOnly);
}

std::unique_ptr<TQMatrix> TMoUnit::CalcExDensity(int stateInd) const {
  // The full excited-state density, not the difference.
  return ExcitedStateDensityOf(*this, stateInd, false);
}

// Returns the magnitude of the sum of q (p - R) / |p - R|^2 over the periodic images R of the
// charged atoms. The group argument is ignored. Charges are chosen by atomic number alone, and
// atoms of any other number add nothing.
double TMoUnit::CalcMullikenFieldStrengthInPoint(const TCoords& coords, const TGroupOfAtoms*) const {
  const TAtoms* atoms = LstOfAtoms();
  if (!atoms) return 0;
  constexpr double kCell = 7.4644181934707768645;  // 3.95 angstrom in bohr
  double ex = 0, ey = 0, ez = 0;
  for (int a = 0; a < atoms->Count(); ++a) {
    const TAtom* at = atoms->Get(a);
    const int z = at->Charge;
    double q = 0;
    if (z == 8)
      q = -1.3;
    else if (z == 22)
      q = 2.111;
    if (z == 63 || q == 0) continue;  // europium sites carry 2.0 but are left out of the sum
    // Runs over 100 shifts per axis (-49..50), that is 10^6 images per charged atom, each
    // displaced by whole multiples of kCell along x, y and z.
    for (int j = -49; j <= 50; ++j)
      for (int k = -49; k <= 50; ++k)
        for (int l = -49; l <= 50; ++l) {
          // For oxygen atoms at positions 2, 3 and 4 of the atom list, the image at shift 50 along
          // j, k or l respectively is left out.
          if (z == 8 && ((a == 2 && j == 50) || (a == 3 && k == 50) || (a == 4 && l == 50))) continue;
          const double x = at->X + j * kCell, y = at->Y + k * kCell, zz = at->Z + l * kCell;
          // Any image that lands exactly at the coordinate origin is skipped.
          if (x == 0 && y == 0 && zz == 0) continue;
          const double dx = coords.X - x, dy = coords.Y - y, dz = coords.Z - zz;
          const double r2 = dx * dx + dy * dy + dz * dz;
          if (r2 == 0) continue;  // the point sits on the charge: no direction
          ex += q * dx / r2;
          ey += q * dy / r2;
          ez += q * dz / r2;
        }
  }
  return std::sqrt(ex * ex + ey * ey + ez * ez);
}

// ---- the grid evaluator -----------------------------------------------------------------------

namespace {

// phi[p][k] = sum over the rows r listed in `live` of v_p[active[r]] ct[r][k], P points at a
// time, W orbitals per pass (the accumulators stay in registers).  Rows whose basis values are 0
// at all P points are left out of `live`: adding their zero products would change nothing.
template <int P, int W>
inline __attribute__((always_inline)) void PhiKernelT(const double* const* v, const int* active, const int* live,
                                                      int nlive, const double* ct, int kpad, double* phi) {
  // kpad is a multiple of W: PaddedWidth gives 1, 4 or a multiple of 8, and PickKernels picks the
  // matching W. The padding columns of ct hold 0, so they yield phi 0, and finish never reads
  // them.
  for (int k0 = 0; k0 < kpad; k0 += W) {
    // The accumulators are zeroed for each block and the results overwrite phi, so phi need not be
    // cleared between calls.
    double acc[P][W] = {};
    for (int q = 0; q < nlive; ++q) {
      const int r = live[q];
      const int i = active[r];
      // ct is row-major with kpad entries per row. c starts at the W columns of this block in row
      // r.
      const double* c = ct + static_cast<size_t>(r) * kpad + k0;
      for (int p = 0; p < P; ++p) {
        const double vp = v[p][i];
        for (int t = 0; t < W; ++t) acc[p][t] += vp * c[t];
      }
    }
    for (int p = 0; p < P; ++p)
      for (int t = 0; t < W; ++t) phi[p * kpad + k0 + t] = acc[p][t];
  }
}

// Copies for AVX-512 and AVX2 are chosen at load time when the processor has them.  Each copy
// does the same multiplications and additions in the same order (no fused multiply-add), so the
// results do not depend on the processor's copy.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZT_KERNEL_CLONES __attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
#else
#define ZT_KERNEL_CLONES
#endif

#define ZT_DEFINE_KERNEL(NAME, P, W)                                                                        \
  ZT_KERNEL_CLONES void NAME(const double* const* v, const int* a, const int* live, int nlive, const double* ct, \
                             int kpad, double* phi) {                                                     \
    PhiKernelT<P, W>(v, a, live, nlive, ct, kpad, phi);                                                   \
  }
// Kernels for 4 points or 1 point, at widths 8, 4 and 1.
ZT_DEFINE_KERNEL(PhiKernel4x8, 4, 8)
ZT_DEFINE_KERNEL(PhiKernel1x8, 1, 8)
ZT_DEFINE_KERNEL(PhiKernel4x4, 4, 4)
ZT_DEFINE_KERNEL(PhiKernel1x4, 1, 4)
ZT_DEFINE_KERNEL(PhiKernel4x1, 4, 1)
ZT_DEFINE_KERNEL(PhiKernel1x1, 1, 1)
#undef ZT_DEFINE_KERNEL

// The rows r (of `active`) whose basis value is not 0 at one of the P points: first a mask
// (vectorised; without a gather when every function is active), then the compressed list.
template <int P>
inline __attribute__((always_inline)) int LiveRowsT(const double* const* v, const int* __restrict active,
                                                    bool identity, int na, int* __restrict live,
                                                    unsigned char* __restrict mask) {
  const double* vp[P];
  for (int p = 0; p < P; ++p) vp[p] = v[p];
  // Every function is active exactly when active[r] == r, so the values can be read without the
  // indirection.
  if (identity) {
    for (int r = 0; r < na; ++r) {
      bool any = false;
      // Uses bitwise | instead of || so the loop has no branch and can be vectorised.
      for (int p = 0; p < P; ++p) any = any | (vp[p][r] != 0);
      mask[r] = any;
    }
  } else {
    for (int r = 0; r < na; ++r) {
      bool any = false;
      for (int p = 0; p < P; ++p) any = any | (vp[p][active[r]] != 0);
      mask[r] = any;
    }
  }
  // A branchless compaction: r is written every time, but count advances only for live rows.
  // Example: masks 1, 0, 1 give live = {0, 2} and count 2. live must hold na entries.
  int count = 0;
  for (int r = 0; r < na; ++r) {
    live[count] = r;
    count += mask[r];
  }
  return count;
}

ZT_KERNEL_CLONES int LiveRows4(const double* const* v, const int* active, bool identity, int na, int* live,
                               unsigned char* mask) {
  return LiveRowsT<4>(v, active, identity, na, live, mask);
}
ZT_KERNEL_CLONES int LiveRows1(const double* const* v, const int* active, bool identity, int na, int* live,
                               unsigned char* mask) {
  return LiveRowsT<1>(v, active, identity, na, live, mask);
}

// Pads the orbital count to the kernel width: 0 or 1 gives 1, 2 to 4 give 4, and larger counts
// round up to a multiple of 8 (9 gives 16).
int PaddedWidth(int norb) {
  if (norb <= 1) return 1;
  if (norb <= 4) return 4;
  return (norb + 7) / 8 * 8;
}

using TKernel = void (*)(const double* const*, const int*, const int*, int, const double*, int, double*);

// Picks the 4-point and 1-point kernels whose width divides kpad.
void PickKernels(int kpad, TKernel& k4, TKernel& k1) {
  if (kpad == 1) {
    k4 = PhiKernel4x1;
    k1 = PhiKernel1x1;
  } else if (kpad == 4) {
    k4 = PhiKernel4x4;
    k1 = PhiKernel1x4;
  } else {
    k4 = PhiKernel4x8;
    k1 = PhiKernel1x8;
  }
}

}  // namespace

int TOrbitalPointEvaluator::DefaultThreads() {
  // hardware_concurrency returns 0 when the count is unknown; one thread is then used.
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

void TOrbitalPointEvaluator::Setup(const TBasis& basis, const std::vector<const TCustomOrbital*>& orbitals,
                                   const std::vector<double>& w, TKind kind, const TGroupOfAtoms* group) {
  // Only a pointer is kept, so the basis must outlive this evaluator and keep its evaluator built.
  evaluator_ = &basis.Evaluator();
  nbf_ = basis.Size();
  norb_ = static_cast<int>(orbitals.size());
  kpad_ = PaddedWidth(norb_);
  kind_ = kind;
  w_.assign(static_cast<size_t>(kpad_), 0.0);
  // Orbitals beyond the given weights get weight 1. Padding columns keep weight 0.
  for (int k = 0; k < norb_; ++k) w_[static_cast<size_t>(k)] = k < static_cast<int>(w.size()) ? w[static_cast<size_t>(k)] : 1.0;
  const std::vector<char> mask = BasisFunctionsOfGroup(basis, group);
  active_.clear();
  ct_.clear();
  std::vector<double> row(static_cast<size_t>(kpad_));
  // ct_ gets a row only for functions that are in the group and have a nonzero coefficient in some
  // orbital. active_ maps each row back to its basis function. Coefficient arrays shorter than the
  // basis count as 0.
  for (int i = 0; i < nbf_; ++i) {
    if (!mask[static_cast<size_t>(i)]) continue;
    bool any = false;
    std::fill(row.begin(), row.end(), 0.0);
    for (int k = 0; k < norb_; ++k) {
      const TRealArray& c = orbitals[static_cast<size_t>(k)]->OccList;
      const double x = i < static_cast<int>(c.size()) ? c[static_cast<size_t>(i)] : 0.0;
      row[static_cast<size_t>(k)] = x;
      any = any || x != 0;
    }
    if (!any) continue;
    active_.push_back(i);
    ct_.insert(ct_.end(), row.begin(), row.end());
  }
}

std::unique_ptr<TOrbitalPointEvaluator> TOrbitalPointEvaluator::Orbitals(TBasis& basis, int aosOrdering,
                                                                         const std::vector<const TCustomOrbital*>& orbitals,
                                                                         TKind kind, const std::vector<double>& weights,
                                                                         const TGroupOfAtoms* group) {
  // Unlike ValuesAt, this always prepares the basis with the given ordering.
  basis.PrepareToCals(aosOrdering);
  std::unique_ptr<TOrbitalPointEvaluator> e(new TOrbitalPointEvaluator());
  e->Setup(basis, orbitals, weights, kind, group);
  return e;
}

namespace {

// The occupied orbitals of the calculation with their weights in the density (spin: in the spin
// density).
void DensityTerms(TMoUnit& u, bool spin, std::vector<const TCustomOrbital*>& orbs, std::vector<double>& w) {
  // Uses the same orbitals and weights as CalcDensInPoint and CalcSpinDensInPoint. add skips null
  // lists and zero weights, so for the ROHF spin density the doubly occupied orbitals are dropped.
  // For a closed shell the spin density has no terms at all.
  const TMOList* ml = u.MoList();
  if (!ml) return;
  auto add = [&](const TCustomOrbitals* list, int from, int to, double weight) {
    if (!list || weight == 0) return;
    to = std::min(to, list->Count());
    for (int k = std::max(from, 0); k < to; ++k) {
      orbs.push_back(list->Get(k));
      w.push_back(weight);
    }
  };
  const int na = ml->NumberOfAlphaOccOrbitals, nb = ml->NumberOfBetaOccOrbitals;
  if (u.IsUHF) {
    add(u.AlphaOrbitals(), 0, na, 1.0);
    add(u.BetaOrbitals(), 0, nb, spin ? -1.0 : 1.0);
  } else if (u.IsROHF()) {
    add(u.AlphaOrbitals(), 0, nb, spin ? 0.0 : 2.0);
    add(u.AlphaOrbitals(), nb, na, 1.0);
  } else if (!spin) {
    add(u.AlphaOrbitals(), 0, ml->NumberOfOccOrbitals(), 2.0);
  }
}

}  // namespace

std::unique_ptr<TOrbitalPointEvaluator> TOrbitalPointEvaluator::Density(TMoUnit& unit, const TGroupOfAtoms* group) {
  // Without a basis there is no evaluator (nullptr).
  if (!unit.Basis()) return nullptr;
  std::vector<const TCustomOrbital*> orbs;
  std::vector<double> w;
  DensityTerms(unit, false, orbs, w);
  return Orbitals(*unit.Basis(), unit.GetAOsOrdering(), orbs, TKind::WeightedSquares, w, group);
}

std::unique_ptr<TOrbitalPointEvaluator> TOrbitalPointEvaluator::SpinDensity(TMoUnit& unit,
                                                                            const TGroupOfAtoms* group) {
  // Without a basis there is no evaluator (nullptr).
  if (!unit.Basis()) return nullptr;
  std::vector<const TCustomOrbital*> orbs;
  std::vector<double> w;
  DensityTerms(unit, true, orbs, w);
  return Orbitals(*unit.Basis(), unit.GetAOsOrdering(), orbs, TKind::WeightedSquares, w, group);
}

template <class PointAt>
void TOrbitalPointEvaluator::Run(PointAt pointAt, size_t count, double* out, int threads) const {
  const int vpp = ValuesPerPoint();
  if (count == 0 || vpp == 0) return;
  // If the basis evaluator is missing, not built, or has a size other than the one captured in
  // Setup, every output value is set to 0 instead.
  if (!evaluator_ || !evaluator_->IsBuilt() || evaluator_->Size() != nbf_) {
    // out must hold count * ValuesPerPoint values, laid out point after point.
    std::fill(out, out + count * static_cast<size_t>(vpp), 0.0);
    return;
  }
  TKernel k4 = nullptr, k1 = nullptr;
  PickKernels(kpad_, k4, k1);
  // Threads take chunks of 64 points from a shared atomic counter, so no two threads write the
  // same point. Each chunk is a multiple of 4, so only the last chunk can have single points left
  // over. Example: count = 130 gives chunks 0-63, 64-127 and 128-129, and the last two points go
  // through the 1-point kernel.
  constexpr size_t kChunk = 64;  // points handed to a thread at a time (a multiple of 4)
  std::atomic<size_t> next{0};

  auto worker = [&]() {
    TBasisEvaluator::TWork work = evaluator_->NewWork();
    // Each worker has its own scratch area and buffers: four rows of nbf values, one per point,
    // and v[p] points at row p.
    std::vector<double> vbuf(static_cast<size_t>(4) * std::max(nbf_, 1));
    std::vector<double> phi(static_cast<size_t>(4) * kpad_);
    const double* v[4];
    for (int p = 0; p < 4; ++p) v[p] = vbuf.data() + static_cast<size_t>(p) * nbf_;
    // WeightedSquares gives sum w_k phi_k^2, SignedSum the unweighted sum of phi_k, and
    // EachOrbital copies the norb values of the point.
    auto finish = [&](int p, size_t index) {
      const double* f = phi.data() + static_cast<size_t>(p) * kpad_;
      double* o = out + index * static_cast<size_t>(vpp);
      switch (kind_) {
        case TKind::WeightedSquares: {
          double s = 0;
          for (int k = 0; k < norb_; ++k) s += w_[static_cast<size_t>(k)] * f[k] * f[k];
          o[0] = s;
          break;
        }
        case TKind::SignedSum: {
          double s = 0;
          for (int k = 0; k < norb_; ++k) s += f[k];
          o[0] = s;
          break;
        }
        case TKind::EachOrbital:
          std::copy(f, f + norb_, o);
          break;
      }
    };
    const int na = static_cast<int>(active_.size());
    std::vector<int> live(static_cast<size_t>(std::max(na, 1)));
    std::vector<unsigned char> mask(live.size());
    bool identity = true;
    // The identity shortcut holds only when no basis function was dropped in Setup.
    for (int r = 0; r < na && identity; ++r) identity = active_[static_cast<size_t>(r)] == r;
    for (;;) {
      // fetch_add can run past count. A chunk start at or past count ends this worker.
      const size_t begin = next.fetch_add(kChunk);
      if (begin >= count) break;
      const size_t end = std::min(count, begin + kChunk);
      size_t p0 = begin;
      for (; p0 + 4 <= end; p0 += 4) {
        for (int p = 0; p < 4; ++p) {
          const TCoords c = pointAt(p0 + static_cast<size_t>(p));
          evaluator_->Evaluate(c.X, c.Y, c.Z, vbuf.data() + static_cast<size_t>(p) * nbf_, work);
        }
        const int nlive = LiveRows4(v, active_.data(), identity, na, live.data(), mask.data());
        k4(v, active_.data(), live.data(), nlive, ct_.data(), kpad_, phi.data());
        for (int p = 0; p < 4; ++p) finish(p, p0 + static_cast<size_t>(p));
      }
      for (; p0 < end; ++p0) {
        const TCoords c = pointAt(p0);
        // A single point uses only the first row of vbuf (v[0]).
        evaluator_->Evaluate(c.X, c.Y, c.Z, vbuf.data(), work);
        const int nlive = LiveRows1(v, active_.data(), identity, na, live.data(), mask.data());
        k1(v, active_.data(), live.data(), nlive, ct_.data(), kpad_, phi.data());
        finish(0, p0);
      }
    }
  };

  if (threads <= 0) threads = DefaultThreads();
  const size_t chunks = (count + kChunk - 1) / kChunk;
  // Threads are capped at the number of chunks. Example: 100 points make 2 chunks, so at most 2
  // threads run.
  threads = static_cast<int>(std::min<size_t>(static_cast<size_t>(threads), chunks));
  if (threads <= 1) {
    worker();
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  // The calling thread works as well, then waits for the others.
  worker();
  for (auto& t : pool) t.join();
}

void TOrbitalPointEvaluator::Evaluate(const TCoords* points, size_t count, double* out, int threads) const {
  // points must hold count entries.
  Run([points](size_t i) { return points[i]; }, count, out, threads);
}

void TOrbitalPointEvaluator::EvaluateGrid(const TPointGrid& grid, double* out, int threads) const {
  // A grid with a non-positive dimension returns without writing anything.
  if (grid.NI <= 0 || grid.NJ <= 0 || grid.NK <= 0) return;
  Run([&grid](size_t i) { return grid.Point(i); }, grid.Count(), out, threads);
}

}  // namespace zt
