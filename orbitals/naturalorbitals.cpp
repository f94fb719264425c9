/*
 * Derives natural orbitals and natural atomic bases from a density matrix given in an AO basis.
 * Each entry point first obtains the overlap S through DensityOverlap and returns nullptr when the
 * density, its basis or a matching S is missing. Natural orbitals come from diagonalising D S over
 * the whole basis. The natural basis diagonalises, per atom and angular shell, the D S block
 * summed over the shell's components. The orthogonalised variant first
 * Gram-Schmidt-orthonormalises the AOs in metric S per component, then takes an SVD of the
 * transformed density blocks.
 */
#include "orbitals/naturalorbitals.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "basis/generalbasis.h"
#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "core/progress.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/orbitalsets.h"

namespace zt {

namespace {

// The overlap of the density's basis: the cached one, else the one its orbital set computes
// (kept in the density's data).  nullptr when neither exists or its order differs from n.
const TQMatrix* DensityOverlap(TDensityMatrix& dm, int n) {
  TDensityMatrixData& data = *dm.Data;
  // A computed overlap is copied into the density's data, so later calls reuse it instead of
  // asking the orbital set again.
  if (!data.OverlapMatrix() && data.BasisOrbitalsSet && data.BasisOrbitalsSet->CalcOverlapMatrix(false) &&
      data.BasisOrbitalsSet->OverlapMatrix())
    data.SetOverlapMatrix(data.BasisOrbitalsSet->OverlapMatrix()->GetCopy());
  const TQMatrix* s = data.OverlapMatrix();
  // A size mismatch gives nullptr. For example, a 10×10 density with a 12×12 overlap returns
  // nullptr.
  return s && s->Size() == n ? s : nullptr;
}

// c^T S c
double MetricNorm(const TRealArray& c, const TQMatrix& s) {
  long double sum = 0;
  // Only the leading min(c size, S order) coefficients take part.
  const int n = std::min(static_cast<int>(c.size()), s.Size());
  for (int i = 0; i < n; ++i) {
    // A zero coefficient adds nothing for its whole row of S, so that row is skipped.
    if (c[static_cast<size_t>(i)] == 0) continue;
    const double* row = s.RowData(i);
    long double r = 0;
    for (int j = 0; j < n; ++j) r += row[j] * c[static_cast<size_t>(j)];
    sum += r * c[static_cast<size_t>(i)];
  }
  return static_cast<double>(sum);
}

// The general contraction of the density's basis with its atomic bases pointed at the density's
// atoms, k-th to k-th.
std::unique_ptr<TGeneralBasis> GeneralFormOf(const TDensityMatrixData& data, int aoOrdering) {
  auto g = GenGeneralContractedBasis(*data.Basis, aoOrdering);
  // The k-th atomic basis is paired with the k-th atom. Pairing stops at the shorter of the two
  // lists.
  for (int k = 0; k < g->Count() && k < data.Atoms->Count(); ++k) g->Get(k)->ParentAtom = data.Atoms->Get(k);
  return g;
}

// A new function sum_i weights[i] * (function i of L on the atom), on `exps`, normalised.
std::unique_ptr<TGeneralBasisFunction> Combination(const TGeneralAtomicBasis& atomBasis, int L,
                                                   const TRealArray& weights, TGeneralExps* exps, TAtom* atom,
                                                   double occ) {
  const std::unique_ptr<TGeneralBasisFunctions> funs = atomBasis.GetWithL(L);
  std::unique_ptr<TGeneralBasisFunction> f = funs->GetLC(weights);
  f->GeneralExps = exps;
  f->ParentAtom = atom;
  f->L = L;
  f->NaturalOcc = occ;
  // The function is normalised after its exponents and L are set, since both enter the function it
  // describes.
  f->Norm();
  return f;
}

bool Usable(const TDensityMatrix& dm) {
  // An empty basis counts as unusable, just like a missing one.
  return dm.Data && dm.Data->IsAOsBasis() && dm.Data->Basis && !dm.Data->Basis->IsEmpty();
}

}  // namespace

// ---- natural orbitals ---------------------------------------------------------------------------

std::unique_ptr<TNaturalOrbitalsSet> CalcNaturalOrbitalsSet(TDensityMatrix& dm, int dmType) {
  if (!dm.Data || !dm.Data->IsAOsBasis()) return nullptr;
  // An out-of-range type falls back to alpha instead of failing.
  if (dmType < TDensityMatrix::kAlpha || dmType > TDensityMatrix::kSpin) dmType = TDensityMatrix::kAlpha;
  TQMatrix* d = dm.GetByType(dmType);
  if (!d) return nullptr;
  const int n = d->Size();
  const TQMatrix* s = DensityOverlap(dm, n);
  if (!s) return nullptr;

  // P = D S; eigenvalues of the non-symmetric P (real parts), eigenvector k in column k.
  std::unique_ptr<TQMatrix> p = TQMatrix::Mult(d, s);
  if (!p) return nullptr;
  std::unique_ptr<TQMatrix> vectors;
  std::unique_ptr<TOneDList> values;
  // If the eigen solver fails, nothing is built and nullptr is returned.
  if (!Eigen1(*p, vectors, values, false) || !vectors || !values) return nullptr;

  auto set = NewObj<TNaturalOrbitalsSet>();
  // The atoms are copied and owned by the set. The basis is shared without ownership, so the
  // density's basis has to stay alive while the set is used.
  set->Atoms = FullCopy(*dm.Data->Atoms).release();
  set->OwnAtoms = true;
  set->Basis = dm.Data->Basis;
  set->OwnBasis = false;
  set->AOsOrdering = dm.Data->AOsOrdering;
  set->IsUHF = false;
  set->Name = "Natural orbitals";
  // Only a restricted (alpha) list is created, matching IsUHF = false.
  set->SetLists(set->CreateChildOrbs(), nullptr);
  for (int k = 0; k < n; ++k) {
    auto orb = set->CreateChildOrb(n);
    for (int i = 0; i < n; ++i) orb->OccList[static_cast<size_t>(i)] = vectors->GetItem(i, k);
    const double norm = MetricNorm(orb->OccList, *s);
    // This scales the vector so that c^T S c = 1. A norm of 4 multiplies every coefficient by 0.5.
    // A zero or negative norm leaves the vector unscaled.
    if (norm > 0) orb->MultOccListBy(1.0 / std::sqrt(norm));
    // The eigenvalue of D S is stored as the occupation number.
    orb->OccupationNum = (*values)[k];
    set->AddOrb(std::move(orb), kSpinRestricted);
  }
  set->SortByOcc();
  // Renumbered in the new order, from 1 like orbitals appended to a list.
  for (TCustomOrbitals* list : {set->FAlphaOrbitals, set->OwnBetaList()})
    for (int i = 0; list && i < list->Count(); ++i) list->Get(i)->OrbitalID = i + 1;
  return set;
}

// ---- natural atomic basis -----------------------------------------------------------------------

std::unique_ptr<TNaturalBasis> BuildNaturalBasis(TDensityMatrix& dm) {
  if (!Usable(dm)) return nullptr;
  TDensityMatrixData& data = *dm.Data;
  TQMatrix* d = dm.TotalMatrix();
  if (!d) return nullptr;
  const TQMatrix* s = DensityOverlap(dm, d->Size());
  if (!s) return nullptr;

  auto result = std::make_unique<TNaturalBasis>();
  // The general contraction uses the density's own AO ordering, the same ordering the structure
  // below uses.
  const std::unique_ptr<TGeneralBasis> g = GeneralFormOf(data, data.AOsOrdering);
  TAOStructure structure(*data.Atoms, data.AOsOrdering);
  const int atomCount = structure.AtomCount();
  for (int a = 0; a < atomCount; ++a) {
    TAtomAOsItem* atomAOs = structure.GetAtomAOs(a);
    TAtom* atom = atomAOs->ParentAtom;
    auto atomBasis = std::make_unique<TGeneralAtomicBasis>(atom);
    const TGeneralAtomicBasis* gAtom = g->GetForAtom(atom);
    const int shells = atomAOs->AngleShells.Count();
    for (int j = 0; j < shells; ++j) {
      // The fraction is (shells done on this atom + completed atoms) / atoms. For atom 1 of 4 at
      // shell 2 of 4 this gives (0.5 + 1) / 4 = 0.375.
      SetProgress((static_cast<double>(j) / shells + a) / atomCount);  // cancelling is not offered
      const TAngleShell* shell = atomAOs->AngleShells.Get(j);
      const int L = shell->L;
      // Skipped shells still advance the progress, but they add no functions.
      if (L < 0 || !gAtom) continue;
      // the component types, and per type the positions of the shell's functions of that type
      const std::unique_ptr<TAOs> types = shell->GetAOsWithDiffSymsWithL(L);
      const int m = types->Count();
      if (m == 0) continue;
      TIntegerList index;
      // Positions are gathered type by type, so component t's functions occupy index[t*nr ..
      // t*nr+nr-1]. This layout is what the block offsets below rely on. For a p shell with 2
      // radial functions, index holds 6 entries and nr = 2.
      for (int t = 0; t < m; ++t) {
        const std::unique_ptr<TIntegerList> pos =
            shell->Items().GetNumbersInFullListWithSymm(structure.AOItems(), types->Get(t)->Symmetry);
        for (int k = 0; k < pos->Count(); ++k) index.Add(pos->Get(k));
      }
      const int nr = index.Count() / m;
      if (nr == 0) continue;
      for (int k = 0; k < index.Count(); ++k)
        if (index[k] < 0 || index[k] >= d->Size()) throw EListError(index[k]);
      const std::unique_ptr<TQMatrix> q = TQMatrix::Mult(d->GetPartMatrix(index).get(), s->GetPartMatrix(index).get());
      // the blocks of the m components summed
      TQMatrix block(nr);
      for (int i = 0; i < nr; ++i)
        for (int k = 0; k < nr; ++k) {
          double sum = 0;
          // The diagonal blocks of the m components are added. With nr=2 and m=3, block(0,1) =
          // q(0,1) + q(2,3) + q(4,5).
          for (int t = 0; t < m; ++t) sum += q->GetItem(i + t * nr, k + t * nr);
          block(i, k) = sum;
        }
      std::unique_ptr<TQMatrix> vectors;
      std::unique_ptr<TOneDList> values;
      if (!Eigen1(block, vectors, values, false) || !vectors || !values) continue;
      std::vector<int> order(static_cast<size_t>(nr));
      std::iota(order.begin(), order.end(), 0);
      // Functions are ordered by |eigenvalue|, largest first. The stable sort keeps solver order
      // for ties.
      std::stable_sort(order.begin(), order.end(),
                       [&](int x, int y) { return std::fabs((*values)[x]) > std::fabs((*values)[y]); });
      const TGeneralExps* gExps = gAtom->GeneralExpses.GetWithL(L);
      if (!gExps) continue;
      // Every function of this shell shares one copy of the exponents, which the new atomic basis
      // owns.
      TGeneralExps* exps = atomBasis->GeneralExpses.Get(atomBasis->GeneralExpses.Add(gExps->GetCopy()));
      for (int k : order) {
        TRealArray w(static_cast<size_t>(nr));
        for (int i = 0; i < nr; ++i) w[static_cast<size_t>(i)] = vectors->GetItem(i, k);
        // Eigenvector column k supplies the contraction weights, and its eigenvalue becomes the
        // natural occupation.
        atomBasis->GeneralBasisFunctions.Add(Combination(*gAtom, L, w, exps, atom, (*values)[k]));
      }
    }
    // An atom whose shells produced nothing is still added, with an empty basis.
    result->Add(std::move(atomBasis));
  }
  return result;
}

// ---- orthogonalised natural atomic basis --------------------------------------------------------

namespace {

// The component type codes of L, the first being m = 0.
std::vector<int> ComponentCodes(int L) {
  // Any L above 4 yields an empty list, so such a shell gets no components.
  switch (L) {
    case 0: return {1};
    case 1: return {4, 2, 3};
    case 2: return {5, 8, 6, 7, 9};
    case 3: return {23, 24, 25, 26, 27, 28, 29};
    case 4: return {49, 45, 46, 47, 48, 50, 51, 52, 53};
    default: return {};
  }
}

// Gram-Schmidt in the metric s over the unit vectors e_order(0), e_order(1), ...: the columns of
// the result.
std::unique_ptr<TQMatrix> OrthonormalColumns(const std::vector<int>& order, const TQMatrix& s) {
  // The order must hold n indices in 0..n-1. Vector i starts as the unit vector at order[i], has
  // its S-projections on all earlier vectors removed, and is then divided by sqrt(x^T S x). A
  // non-positive norm zeroes the vector.
  const int n = s.Size();
  std::vector<std::vector<double>> v, sv;  // vectors and s * vectors
  v.reserve(static_cast<size_t>(n));
  sv.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    x[static_cast<size_t>(order[static_cast<size_t>(i)])] = 1.0;
    for (int j = 0; j < i; ++j) {
      double dot = 0;  // x^T S v_j with the current x
      for (int k = 0; k < n; ++k) dot += x[static_cast<size_t>(k)] * sv[static_cast<size_t>(j)][static_cast<size_t>(k)];
      for (int k = 0; k < n; ++k) x[static_cast<size_t>(k)] -= v[static_cast<size_t>(j)][static_cast<size_t>(k)] * dot;
    }
    std::vector<double> sx(static_cast<size_t>(n), 0.0);
    for (int r = 0; r < n; ++r) {
      const double* row = s.RowData(r);
      double sum = 0;
      for (int k = 0; k < n; ++k) sum += row[k] * x[static_cast<size_t>(k)];
      sx[static_cast<size_t>(r)] = sum;
    }
    double norm = 0;
    for (int k = 0; k < n; ++k) norm += x[static_cast<size_t>(k)] * sx[static_cast<size_t>(k)];
    const double f = norm > 0 ? 1.0 / std::sqrt(norm) : 0.0;
    for (int k = 0; k < n; ++k) {
      x[static_cast<size_t>(k)] *= f;
      sx[static_cast<size_t>(k)] *= f;
    }
    v.push_back(std::move(x));
    sv.push_back(std::move(sx));
  }
  auto c = std::make_unique<TQMatrix>(n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) c->SetItem(k, i, v[static_cast<size_t>(i)][static_cast<size_t>(k)]);
  return c;
}

}  // namespace

std::unique_ptr<TNaturalBasis> BuildNaturalBasisOrthogonalized(TDensityMatrix& dm) {
  if (!Usable(dm)) return nullptr;
  TDensityMatrixData& data = *dm.Data;
  TQMatrix* d = dm.TotalMatrix();
  if (!d) return nullptr;
  const int n = d->Size();
  const TQMatrix* s = DensityOverlap(dm, n);
  if (!s) return nullptr;

  auto result = std::make_unique<TNaturalBasis>();
  // The general form is built with ordering 4, whatever the density's ordering, while the
  // structure below uses the density's ordering.
  const std::unique_ptr<TGeneralBasis> g = GeneralFormOf(data, 4);
  TAOStructure structure(*data.Atoms, data.AOsOrdering);
  // With no atoms the result is an empty basis, not nullptr.
  if (structure.AtomCount() == 0) return result;
  // Only atom 0's AOs are processed, so the result holds a single atomic basis.
  TAtomAOsItem* atomAOs = structure.GetAtomAOs(0);
  TAtom* atom = atomAOs->ParentAtom;
  auto atomBasis = std::make_unique<TGeneralAtomicBasis>(atom);
  const TGeneralAtomicBasis* gAtom = g->GetForAtom(atom);
  // j lists the full-basis positions of the atom's AOs. Every entry is checked to lie inside D.
  const std::unique_ptr<TIntegerList> j = atomAOs->Items().GetNumbersInFullList(structure.AOItems());
  for (int k = 0; k < j->Count(); ++k)
    if (j->Get(k) < 0 || j->Get(k) >= n) throw EListError(j->Get(k));

  for (int sh = 0; gAtom && sh < atomAOs->AngleShells.Count(); ++sh) {
    const TAngleShell* shell = atomAOs->AngleShells.Get(sh);
    const int L = shell->L;
    if (L < 0 || L > 4) continue;  // higher shells get no functions
    // t accumulates the transformed density blocks over all components. w0 keeps the first
    // component's orthonormal vectors.
    TQMatrix t(n), w0(n);
    bool first = true;
    for (int code : ComponentCodes(L)) {
      const std::unique_ptr<TIntegerList> kc = shell->Items().GetNumbersInFullListWithSymm(structure.AOItems(), code);
      std::vector<int> order;
      std::vector<bool> used(static_cast<size_t>(n), false);
      // take skips duplicates and out-of-range positions. Because the final pass covers 0..n-1,
      // order ends up as a permutation of the whole basis. The component's own functions come
      // first, then the rest of the atom, then everything else, so Gram-Schmidt orthonormalises
      // them in that priority.
      const auto take = [&](int x) {
        if (x < 0 || x >= n || used[static_cast<size_t>(x)]) return;
        used[static_cast<size_t>(x)] = true;
        order.push_back(x);
      };
      for (int k = 0; k < kc->Count(); ++k) take(kc->Get(k));
      for (int k = 0; k < j->Count(); ++k) take(j->Get(k));
      for (int k = 0; k < n; ++k) take(k);
      std::unique_ptr<TQMatrix> c = OrthonormalColumns(order, *s);
      std::unique_ptr<TQMatrix> ci = GetInverted(*c, true);
      // A failed inversion returns nullptr for the whole call, discarding shells already built.
      if (!ci) return nullptr;
      // D' = C^-1 D C^-T
      std::unique_ptr<TQMatrix> cid = TQMatrix::Mult(ci.get(), d);
      std::unique_ptr<TQMatrix> cit = ci->GetTransponented();
      std::unique_ptr<TQMatrix> dp = TQMatrix::Mult(cid.get(), cit.get());
      // Rows are limited to the component's function count and columns to the atom's AO count, so
      // only that corner of D' is summed into t.
      const int rows = std::min(kc->Count(), n), cols = std::min(j->Count(), n);
      for (int r = 0; r < rows; ++r)
        for (int q = 0; q < cols; ++q) t(r, q) += dp->GetItem(r, q);
      if (first) {
        for (int r = 0; r < rows; ++r)
          for (int q = 0; q < rows; ++q) w0(r, q) = c->GetItem(kc->Get(r), q);
        first = false;
      }
    }
    std::unique_ptr<TQMatrix> u, v;
    std::unique_ptr<TOneDList> sv;
    // If the SVD fails, this shell is skipped and no functions are added for it.
    if (!SVD(t, u, v, sv) || !u || !sv) continue;
    // w0 times U maps the singular vectors back onto the first component's AO coefficients.
    const std::unique_ptr<TQMatrix> up = TQMatrix::Mult(&w0, u.get());
    const TGeneralExps* gExps = gAtom->GeneralExpses.GetWithL(L);
    if (!gExps) continue;
    TGeneralExps* exps = atomBasis->GeneralExpses.Get(atomBasis->GeneralExpses.Add(gExps->GetCopy()));
    const int ne = exps->Count();
    // One function is made per exponent, limited to n. Column i of w0·U gives the weights, and
    // singular value i is stored as the occupation.
    for (int i = 0; i < ne && i < n; ++i) {
      TRealArray w(static_cast<size_t>(ne));
      for (int r = 0; r < ne && r < n; ++r) w[static_cast<size_t>(r)] = up->GetItem(r, i);
      atomBasis->GeneralBasisFunctions.Add(Combination(*gAtom, L, w, exps, atom, (*sv)[i]));
    }
  }
  result->Add(std::move(atomBasis));
  return result;
}

}  // namespace zt
