/*
 * Builds one-particle density matrices from orbital sets and moves them between bases.
 * PickOrbitals chooses the orbitals and weights for each set kind, and WeightedGram forms D = sum
 * of w_k c_k c_k^T through DenseGemm. A TDensityMatrix holds an alpha and an optional beta matrix,
 * computes the total and spin matrices on first request and caches them. Its Data records the
 * basis: either AOs (Basis, Atoms, ordering, overlap) or the orbital lists BasisOrbitalsA/B, which
 * decide the index names. The creation, sum, difference, transform and projection operations each
 * return a new matrix, or nullptr when an input is missing. TMoUnit::GetDensityMatrixes keeps one
 * AO-basis density per orbital set.
 */
#include "orbitals/densitymatrix.h"

#include <libalglib/linalg.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "basis/intcontainers.h"
#include "basis/overlap.h"
#include "basis/permutation.h"
#include "chem/aostructure.h"
#include "chem/shells.h"
#include "core/format.h"
#include "core/textutil.h"
#include "numerics/alglibutil.h"
#include "numerics/blas.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/calculation.h"
#include "orbitals/transformers.h"

namespace zt {

// ---- dense products ---------------------------------------------------------------------------

void DenseGemm(bool transA, bool transB, int m, int n, int k, const double* a, const double* b, double* c) {
  // C = op(A) op(B) in row-major storage, with C of size m x n. An empty result needs no work.
  if (m <= 0 || n <= 0) return;
  // With k = 0 the product is a sum over nothing, so C is all zero.
  if (k <= 0) {
    std::fill(c, c + static_cast<size_t>(m) * n, 0.0);
    return;
  }
  if (EnsureBlasLibrary()) {
    // These are the CBLAS enumeration values for row-major storage, no transpose and transpose.
    constexpr int kRowMajor = 101, kNoTrans = 111, kTrans = 112;
    // Leading dimensions follow the stored shape: a transposed A is held as k x m (lda = m), a
    // plain A as m x k (lda = k), and likewise for B.
    cblas_dgemm(kRowMajor, transA ? kTrans : kNoTrans, transB ? kTrans : kNoTrans, m, n, k, 1.0, a,
                transA ? m : k, b, transB ? k : n, 0.0, c, n);
    return;
  }
  // When no BLAS library is available, ALGLIB takes copies in the stored shapes and is told about
  // the transposes, so both paths give the same C.
  alglib::real_2d_array aa = transA ? AlglibFromRowMajor(a, k, m) : AlglibFromRowMajor(a, m, k);
  alglib::real_2d_array bb = transB ? AlglibFromRowMajor(b, n, k) : AlglibFromRowMajor(b, k, n);
  alglib::real_2d_array cc = AlglibMatrix(m, n);
  AlglibCall([&] {
    alglib::rmatrixgemm(m, n, k, 1.0, aa, 0, 0, transA ? 1 : 0, bb, 0, 0, transB ? 1 : 0, 0.0, cc, 0, 0);
  });
  AlglibToRowMajor(cc, c, m, n);
}

std::vector<double> ToRowMajor(const TQMatrix& m) {
  const int n = m.Size();
  std::vector<double> v(static_cast<size_t>(n) * n);
  // Row i of the matrix lands at offset i*n.
  for (int i = 0; i < n; ++i) std::copy(m.RowData(i), m.RowData(i) + n, v.begin() + static_cast<ptrdiff_t>(i) * n);
  return v;
}

std::unique_ptr<TQMatrix> FromRowMajor(int n, const std::vector<double>& values) {
  auto r = std::make_unique<TQMatrix>(n);
  // values must hold at least n*n entries, read row by row.
  for (int i = 0; i < n; ++i)
    std::copy(values.begin() + static_cast<ptrdiff_t>(i) * n, values.begin() + static_cast<ptrdiff_t>(i + 1) * n,
              r->RowData(i));
  return r;
}

std::unique_ptr<TQMatrix> WeightedGram(const std::vector<const TRealArray*>& rows, const std::vector<double>& w,
                                       int n) {
  // The result is n x n. Null rows are skipped, and a row shorter than n is padded with zeros. For
  // example, one orbital (1, 2) with weight 2 gives [[2, 4], [4, 8]].
  auto d = std::make_unique<TQMatrix>(std::max(n, 0));
  // Orbitals of weight 0 add nothing: leave them out of the product.
  std::vector<int> used;
  for (size_t k = 0; k < rows.size(); ++k)
    if (rows[k] && w[k] != 0) used.push_back(static_cast<int>(k));
  const int kk = static_cast<int>(used.size());
  // With n <= 0 or no weighted rows, the matrix is returned as constructed.
  if (n <= 0 || kk == 0) return d;
  std::vector<double> a(static_cast<size_t>(kk) * n, 0.0), wa(a.size(), 0.0);
  for (int r = 0; r < kk; ++r) {
    const TRealArray& row = *rows[static_cast<size_t>(used[r])];
    const double wk = w[static_cast<size_t>(used[r])];
    const int len = std::min(n, static_cast<int>(row.size()));
    double* ar = a.data() + static_cast<size_t>(r) * n;
    double* war = wa.data() + static_cast<size_t>(r) * n;
    for (int i = 0; i < len; ++i) {
      ar[i] = row[static_cast<size_t>(i)];
      war[i] = wk * ar[i];
    }
  }
  std::vector<double> g(static_cast<size_t>(n) * n);
  // A is kk x n (one coefficient row per orbital), so A^T times (wA) gives the n x n sum over
  // orbitals.
  DenseGemm(true, false, n, n, kk, a.data(), wa.data(), g.data());
  // The lower triangle is the result; the upper is its mirror, so the matrix is exactly symmetric.
  for (int i = 0; i < n; ++i) {
    double* row = d->RowData(i);
    const double* gi = g.data() + static_cast<size_t>(i) * n;
    for (int j = 0; j <= i; ++j) {
      row[j] = gi[j];
      d->SetItem(j, i, gi[j]);
    }
  }
  return d;
}

// ---- TDensityMatrixData -----------------------------------------------------------------------

TDensityMatrixData::TDensityMatrixData() = default;
TDensityMatrixData::~TDensityMatrixData() = default;

void TDensityMatrixData::TakeAtoms(std::unique_ptr<TAtoms> atoms) {
  // Takes ownership and points the plain pointer at the owned object, so later readers see no
  // difference from a borrowed basis or atom list.
  FOwnedAtoms = std::move(atoms);
  Atoms = FOwnedAtoms.get();
}

void TDensityMatrixData::TakeBasis(std::unique_ptr<TBasis> basis) {
  FOwnedBasis = std::move(basis);
  Basis = FOwnedBasis.get();
}

void TDensityMatrixData::SetCommonIndexesNames(std::shared_ptr<TNames> names) {
  // Both sides share one names object; a null argument becomes an empty list, so IndexesNames
  // never returns a dangling reference.
  if (!names) names = std::make_shared<TNames>();
  FIndexesNamesA = names;
  FIndexesNamesB = names;
}

std::shared_ptr<TDensityMatrixData::TNames> TDensityMatrixData::BuildOrbitalNames(const TCustomOrbitals* orbs,
                                                                               const char* suffix) const {
  // Each name is the orbital's text, or its OrbitalID when it has none. A suffix is added only
  // when the A and B lists differ; for example, orbital 5 with no text gives "5_a".
  auto names = std::make_shared<TNames>();
  if (!orbs) return names;
  const bool differ = BasisOrbitalsA != BasisOrbitalsB;
  for (int i = 0; i < orbs->Count(); ++i) {
    const TCustomOrbital* o = orbs->Get(i);
    std::string s = o->GetTextIfHave();
    if (s.empty()) s = IntToStr(o->OrbitalID);
    if (differ) s += suffix;
    names->push_back(std::move(s));
  }
  return names;
}

const TDensityMatrixData::TNames& TDensityMatrixData::IndexesNamesA() {
  // The flag makes the orbital names be built once and then kept. In an AO basis, whatever names
  // were set, or an empty list, is returned.
  if (IsOrbitalsBasis()) {
    // Built once from the orbitals (AO names that an earlier initialisation left do not count).
    if (!FOrbitalNamesA) {
      FIndexesNamesA = BuildOrbitalNames(BasisOrbitalsA, "_a");
      FOrbitalNamesA = true;
    }
  }
  if (!FIndexesNamesA) FIndexesNamesA = std::make_shared<TNames>();
  return *FIndexesNamesA;
}

const TDensityMatrixData::TNames& TDensityMatrixData::IndexesNamesB() {
  if (IsOrbitalsBasis()) {
    if (!FOrbitalNamesB) {
      FIndexesNamesB = BuildOrbitalNames(BasisOrbitalsB, "_b");
      FOrbitalNamesB = true;
    }
  }
  if (!FIndexesNamesB) FIndexesNamesB = std::make_shared<TNames>();
  return *FIndexesNamesB;
}

bool TDensityMatrixData::IsEqualBasisesWith(const TDensityMatrixData& data) const {
  // Compares by pointer identity. With both lists set, both must be the same objects as data's;
  // with neither set, the result is true; with only one set, false.
  if (BasisOrbitalsA && BasisOrbitalsB)
    return BasisOrbitalsA == data.BasisOrbitalsA && BasisOrbitalsB == data.BasisOrbitalsB;
  return !BasisOrbitalsA && !BasisOrbitalsB;
}

void TDensityMatrixData::Assign(const TDensityMatrixData& data) {
  // An AO-basis source is borrowed: owned atoms and basis are dropped, and only the overlap is
  // deep-copied. An orbital-basis source copies the list pointers and drops the overlap.
  if (data.IsAOsBasis()) {
    FOwnedBasis.reset();
    FOwnedAtoms.reset();
    Basis = data.Basis;
    Atoms = data.Atoms;
    AOsOrdering = data.AOsOrdering;
    FOverlapMatrix = data.FOverlapMatrix ? data.FOverlapMatrix->GetCopy() : nullptr;
    BasisOrbitalsA = BasisOrbitalsB = nullptr;
    BasisOrbitalsSet = data.BasisOrbitalsSet;
  } else {
    BasisOrbitalsA = data.BasisOrbitalsA;
    BasisOrbitalsB = data.BasisOrbitalsB;
    BasisOrbitalsSet = data.BasisOrbitalsSet;
    FOverlapMatrix.reset();
  }
  auto copyNames = [](const std::shared_ptr<TNames>& n) { return n ? std::make_shared<TNames>(*n) : nullptr; };
  FIndexesNamesA = copyNames(data.FIndexesNamesA);
  FOrbitalNamesA = data.FOrbitalNamesA;
  FOrbitalNamesB = data.FOrbitalNamesB;
  // When the source shares one names object between A and B, the copy shares its own single copy
  // too, so SetCommonIndexesNames semantics survive the copy.
  FIndexesNamesB = data.FIndexesNamesB == data.FIndexesNamesA ? FIndexesNamesA : copyNames(data.FIndexesNamesB);
}

// ---- choice of orbitals -----------------------------------------------------------------------

namespace {

struct TPick {
  // Parallel arrays: rows[k] is a coefficient vector (possibly null) and w[k] its weight.
  std::vector<const TRealArray*> rows;
  std::vector<double> w;
};

// Only the exact dynamic type TMOsSet counts; types derived from it take the non-main paths.
bool IsMainKind(const TCustomOrbitalsSet& set) { return typeid(set) == typeid(TMOsSet); }

// Row k of the coefficients: the orbital's own vector, or row k of the given matrix.
const TRealArray* CoefRow(const TCustomOrbitals& list, int k, const TQMatrix* coefs) {
  // With a matrix given, column k is taken through GetStolb. A k past the matrix gives nullptr,
  // which WeightedGram skips.
  if (!coefs) return &list.Get(k)->OccList;
  if (k >= coefs->Size()) return nullptr;
  return coefs->GetStolb(k).get();
}

void PickFirst(TPick& p, const TCustomOrbitals& list, int count, const TQMatrix* coefs, bool unitWeight) {
  // The first count orbitals, with count clipped to the list size, weighted by 1 or by each
  // orbital's occupation.
  count = std::min(count, list.Count());
  for (int k = 0; k < count; ++k) {
    p.rows.push_back(CoefRow(list, k, coefs));
    p.w.push_back(unitWeight ? 1.0 : list.Get(k)->OccupationNum);
  }
}

// The picks of the alpha and (open shell) beta density of a set; `open` tells whether there is
// a beta density.
void PickOrbitals(const TCustomOrbitalsSet& set, const TQMatrix* coefA, const TQMatrix* coefB, TPick& alpha,
                  TPick& beta, bool& open) {
  const TCustomOrbitals* a = set.FAlphaOrbitals;
  const TCustomOrbitals* b = set.FBetaOrbitals;
  const bool main = IsMainKind(set);
  open = false;
  if (!a) return;
  if (set.IsUHF) {
    open = true;
    // Without separate beta coefficients, the beta orbitals are expanded with the alpha matrix.
    if (!coefB) coefB = coefA;
    if (main) {
      // Takes as many leading orbitals as the rounded occupation sum, so the occupied ones must
      // come first. For example, an OccSum of 4.9999 gives the first 5 orbitals.
      PickFirst(alpha, *a, static_cast<int>(std::nearbyint(a->OccSum())), coefA, false);
      if (b) PickFirst(beta, *b, static_cast<int>(std::nearbyint(b->OccSum())), coefB, false);
    } else {
      PickFirst(alpha, *a, a->Count(), coefA, false);
      if (b) PickFirst(beta, *b, b->Count(), coefB, false);
    }
    return;
  }
  if (main && static_cast<const TMOsSet&>(set).IsROHF()) {
    open = true;
    int nd = 0, nr = 0;
    // Counts leading orbitals near 2 (nd) and near 1 up to the first other occupation. For
    // example, occupations 2, 2, 1, 0 give nd = 2 and nr = 3, so alpha holds 3 orbitals and beta
    // 2, each with weight 1.
    for (; nr < a->Count(); ++nr) {
      const double occ = a->Get(nr)->OccupationNum;
      if (std::fabs(occ - 2) < kOccupiedThreshold)
        ++nd;
      else if (!(std::fabs(occ - 1) < kOccupiedThreshold))
        break;
    }
    PickFirst(alpha, *a, nr, coefA, true);
    PickFirst(beta, *a, nd, coefA, true);
    return;
  }
  if (main) {
    // The closed-shell main set is weighted by occupation, so doubly occupied orbitals add 2 c c^T
    // into the single alpha matrix.
    PickFirst(alpha, *a, a->GetOccupiedNumberBeta(), coefA, false);
    return;
  }
  // Other set kinds take every orbital weighted by its occupation.
  PickFirst(alpha, *a, a->Count(), coefA, false);
}

std::unique_ptr<TDensityMatrix> BuildDensity(TCustomOrbitalsSet& set, const TQMatrix* coefA, const TQMatrix* coefB,
                                             int n) {
  TPick alpha, beta;
  bool open = false;
  PickOrbitals(set, coefA, coefB, alpha, beta, open);
  auto d = std::make_unique<TDensityMatrix>();
  d->SetAlphaMatrix(WeightedGram(alpha.rows, alpha.w, n));
  // A beta matrix exists only for UHF and ROHF picks; elsewhere the density is closed shell.
  if (open) d->SetBetaMatrix(WeightedGram(beta.rows, beta.w, n));
  return d;
}

std::shared_ptr<TDensityMatrixData::TNames> AONamesOf(const TCustomOrbitalsSet& set) {
  auto names = std::make_shared<TDensityMatrixData::TNames>();
  // Without atoms, the names list stays empty.
  if (!set.Atoms) return names;
  try {
    if (auto s = set.GetAOStructure()) *names = s->GetAOsNames();
  } catch (...) {
    // An AO list that does not fit the set's code: the rows keep the plain AO names.
    names->clear();
    // This fallback is reached when GetAOStructure throws: one name per AO of the atom list.
    auto aos = set.Atoms->GetListOfAOs();
    for (int i = 0; i < aos->Count(); ++i) names->push_back(set.Atoms->GetAOName(i));
  }
  return names;
}

}  // namespace

// ---- TDensityMatrix ---------------------------------------------------------------------------

TDensityMatrix::TDensityMatrix() : Data(std::make_unique<TDensityMatrixData>()) {}
TDensityMatrix::~TDensityMatrix() = default;

std::unique_ptr<TDensityMatrix> TDensityMatrix::Create(TCustomOrbitalsSet& set) {
  // This is an AO-basis density of size equal to the set's basis functions. InitFromOrbSet then
  // borrows the set's basis, atoms, ordering, names and overlap.
  auto d = BuildDensity(set, nullptr, nullptr, set.GetNumberOfBasisFunctions());
  d->Data->OwnMatrices = true;
  d->InitFromOrbSet(set);
  return d;
}

std::unique_ptr<TDensityMatrix> TDensityMatrix::Create(TCustomOrbitalsSet& set, const TQMatrix* coefAlpha,
                                                       const TQMatrix* coefBeta, TCustomOrbitals* sourceA,
                                                       TCustomOrbitals* sourceB) {
  // The size is the source orbital count, clipped to the coefficient matrix; for example, 30
  // source orbitals with a 28-size matrix give 28.
  int n = sourceA ? sourceA->Count() : set.GetNumberOfBasisFunctions();
  if (coefAlpha) n = std::min(n, coefAlpha->Size());
  auto d = BuildDensity(set, coefAlpha, coefBeta, n);
  d->Data->BasisOrbitalsSet = &set;
  d->Data->BasisOrbitalsA = sourceA;
  d->Data->BasisOrbitalsB = sourceB;
  return d;
}

std::unique_ptr<TDensityMatrix> TDensityMatrix::CreateDensityMatrix(TCustomOrbitalsSet& set, TCustomOrbitals* source,
                                                                    TBasisTransformersGeneral& transformers) {
  // Every transformer involved (alpha, and beta for UHF) must exist and build; any failure gives
  // nullptr and no partial density.
  if (!source || !set.FAlphaOrbitals) return nullptr;
  TBasisTransformerSimp* ta = transformers.GetTransformer(source, set.FAlphaOrbitals);
  if (!ta) return nullptr;
  TBasisTransformerSimp* tb = nullptr;
  if (set.IsUHF) {
    if (!set.FBetaOrbitals) return nullptr;
    tb = transformers.GetTransformer(source, set.FBetaOrbitals);
    if (!tb) return nullptr;
  }
  ta->Build();
  if (tb) tb->Build();
  if (!ta->IsBuilded() || (tb && !tb->IsBuilded())) return nullptr;
  // Both index sides are the source orbitals, since alpha and beta are expressed in the same
  // source basis.
  auto d = Create(set, ta->Matrix(), tb ? tb->Matrix() : nullptr, source, source);
  d->Name = set.Name + " in terms of " + ta->NameSource;
  return d;
}

void TDensityMatrix::InitFromOrbSet(TCustomOrbitalsSet& set) {
  Data->Basis = set.Basis;
  Data->AOsOrdering = set.AOsOrdering;
  Data->Atoms = set.Atoms;
  Data->BasisOrbitalsSet = &set;
  Data->SetCommonIndexesNames(AONamesOf(set));
  Name = set.Name + " density matrix";
  // The overlap is copied so the density stays usable after the set recomputes its own.
  if (set.OverlapMatrix()) Data->SetOverlapMatrix(set.OverlapMatrix()->GetCopy());
}

std::unique_ptr<TQMatrix> TDensityMatrix::ReleaseTotalMatrix() {
  // Forces the lazy sum first, then hands the cache over; a later TotalMatrix() call computes it
  // again from alpha and beta.
  TotalMatrix();
  return std::move(FTotalMatrix);
}

std::unique_ptr<TQMatrix> TDensityMatrix::ReleaseSpinMatrix() {
  SpinMatrix();
  return std::move(FSpinMatrix);
}

TQMatrix* TDensityMatrix::TotalMatrix() {
  if (!FTotalMatrix && FAlphaMatrix)
    FTotalMatrix = FBetaMatrix ? TQMatrix::Sum(FAlphaMatrix.get(), FBetaMatrix.get(), 1.0) : FAlphaMatrix->GetCopy();
  return FTotalMatrix.get();
}

TQMatrix* TDensityMatrix::SpinMatrix() {
  // The spin matrix is alpha minus beta; it is null for a closed shell.
  if (!FSpinMatrix && FAlphaMatrix && FBetaMatrix) FSpinMatrix = TQMatrix::Subtract(FAlphaMatrix.get(), FBetaMatrix.get());
  return FSpinMatrix.get();
}

TQMatrix* TDensityMatrix::GetByType(int dmType) {
  switch (dmType) {
    case kAlpha: return AlphaMatrix();
    case kBeta: return BetaMatrix();
    case kTotal: return TotalMatrix();
    case kSpin: return SpinMatrix();
    default: return nullptr;
  }
}

double TDensityMatrix::CalcOneElProperty(const TOneElectronIntegrals& oneElIns) {
  const TQMatrix* t = TotalMatrix();
  if (!t || !oneElIns.FMatrix) return 0;
  // Gives the sum of D_ij O_ij over all elements of the total density; 0 when either matrix is
  // missing.
  return TQMatrix::MultElementByElementAndSum(*t, *oneElIns.FMatrix);
}

const TDensityMatrixData::TNames* TDensityMatrix::GetIndexesNamesForMatrix(const TQMatrix* m) {
  // With separate A and B bases, only alpha and beta have names; the total and spin matrices get
  // nullptr.
  if (Data->IsCommonBasisForALPHandBETA()) return &Data->IndexesNamesA();
  if (m && m == FAlphaMatrix.get()) return &Data->IndexesNamesA();
  if (m && m == FBetaMatrix.get()) return &Data->IndexesNamesB();
  return nullptr;
}

namespace {

// a + coef b as a new density in a's basis; `totals` tells whether the totals were combined.
std::unique_ptr<TDensityMatrix> Combine(TDensityMatrix& a, TDensityMatrix& b, double coef, bool& totals) {
  auto r = std::make_unique<TDensityMatrix>();
  // Mixed open and closed shell inputs are combined through their totals into a closed-shell
  // result; for example, a closed a and an open b give alpha = T_a + coef T_b.
  totals = a.IsOpenShell() != b.IsOpenShell();
  if (!totals) {
    auto al = TQMatrix::Sum(a.AlphaMatrix(), b.AlphaMatrix(), coef);
    if (!al) return nullptr;
    r->SetAlphaMatrix(std::move(al));
    if (a.IsOpenShell()) {
      auto be = TQMatrix::Sum(a.BetaMatrix(), b.BetaMatrix(), coef);
      if (!be) return nullptr;
      r->SetBetaMatrix(std::move(be));
    }
  } else {
    auto t = TQMatrix::Sum(a.TotalMatrix(), b.TotalMatrix(), coef);
    if (!t) return nullptr;
    r->SetAlphaMatrix(std::move(t));
  }
  r->Data->Assign(*a.Data);
  r->Data->OwnMatrices = true;
  // An AO-basis result without an overlap gets one from a's set, when that set can compute it.
  if (r->Data->IsAOsBasis() && !r->Data->OverlapMatrix()) {
    if (TCustomOrbitalsSet* s = a.Data->BasisOrbitalsSet; s && s->CalcOverlapMatrix(false))
      r->Data->SetOverlapMatrix(s->OverlapMatrix()->GetCopy());
  }
  return r;
}

}  // namespace

std::unique_ptr<TDensityMatrix> TDensityMatrix::CreateSumMatrix(TDensityMatrix& a, TDensityMatrix& b,
                                                                double secondCoef) {
  // Only densities whose Data match under IsEqualBasisesWith are summed; otherwise the result is
  // nullptr.
  if (!a.Data->IsEqualBasisesWith(*b.Data)) return nullptr;
  bool totals = false;
  auto r = Combine(a, b, secondCoef, totals);
  if (r) r->Name = "\"" + a.Name + "\" + \"" + b.Name + "\"";
  return r;
}

std::unique_ptr<TDensityMatrix> TDensityMatrix::CreateDiffMatrix(TDensityMatrix& a, TDensityMatrix& b) {
  bool totals = false;
  auto r = Combine(a, b, -1.0, totals);
  if (!r) return nullptr;
  // When totals were combined, the name says so, as "A_total" - "B_total".
  const std::string x = totals ? "_total\"" : "\"";
  r->Name = "\"" + a.Name + x + " - " + "\"" + b.Name + x;
  return r;
}

std::unique_ptr<TDensityMatrix> TDensityMatrix::TransformToAtomicBasis() const {
  if (!Data->IsOrbitalsBasis() || !FAlphaMatrix) return nullptr;
  const TQMatrix* c = Data->BasisOrbitalsA->LCAOMatrix();
  if (!c) return nullptr;
  // C rows index orbitals. The density is padded with zero rows and columns up to C's size, and
  // the result is cut back to the orbitals' AO count.
  const int nao = Data->BasisOrbitalsA->Size();
  auto transform = [&](const TQMatrix& d) -> std::unique_ptr<TQMatrix> {
    // A density over fewer orbitals than C has rows counts the missing ones as zero.
    auto dd = d.GetCopy();
    if (dd->Size() < c->Size()) dd->SetSize(c->Size());
    auto t = dd->GetOrtogTransformed(*c);
    if (t && t->Size() > nao) t = t->GetSubMatrix(nao);
    return t;
  };
  auto r = std::make_unique<TDensityMatrix>();
  auto al = transform(*FAlphaMatrix);
  if (!al) return nullptr;
  r->SetAlphaMatrix(std::move(al));
  if (FBetaMatrix) {
    auto be = transform(*FBetaMatrix);
    if (!be) return nullptr;
    r->SetBetaMatrix(std::move(be));
  }
  r->Data->OwnMatrices = true;
  // Falls back to the parent set of the A orbitals when the density names no set.
  TCustomOrbitalsSet* set = Data->BasisOrbitalsSet ? Data->BasisOrbitalsSet : Data->BasisOrbitalsA->ParentOrbitalsSet;
  if (set) r->InitFromOrbSet(*set);
  r->Name = Name + " in AO basis";
  return r;
}

std::unique_ptr<TDensityMatrix> TDensityMatrix::TransformToMOBasis(TCustomOrbitalsSet& orbSet) const {
  if (!Data->IsAOsBasis() || !FAlphaMatrix || !orbSet.FAlphaOrbitals) return nullptr;
  const TQMatrix* cinv = nullptr;
  const TCustomOrbitalsSet* own = Data->BasisOrbitalsSet;
  // When the AO orderings differ, the inverse LCAO matrix is taken for a permutation to the
  // default ordering. A failed permutation or a throw gives nullptr.
  if (own && own->AOsOrdering != orbSet.AOsOrdering && Data->Atoms) {
    try {
      TAOStructure structure(*Data->Atoms, Data->AOsOrdering);
      auto pl = GetPermutationToOrdering(structure, kOrderDefault, false, structure.IsCart());
      if (pl) cinv = orbSet.FAlphaOrbitals->GetInverseLCAOMatrixDef(*pl);
    } catch (...) {
      cinv = nullptr;
    }
  } else {
    cinv = orbSet.FAlphaOrbitals->GetInverseLCAOMatrix();
  }
  if (!cinv) return nullptr;
  auto transform = [&](const TQMatrix& d) -> std::unique_ptr<TQMatrix> {
    auto dd = d.GetCopy();
    if (dd->Size() < cinv->Size()) dd->SetSize(cinv->Size());
    return dd->GetOrtogTransformed(*cinv);
  };
  auto r = std::make_unique<TDensityMatrix>();
  auto al = transform(*FAlphaMatrix);
  if (!al) return nullptr;
  r->SetAlphaMatrix(std::move(al));
  if (FBetaMatrix) {
    auto be = transform(*FBetaMatrix);
    if (!be) return nullptr;
    r->SetBetaMatrix(std::move(be));
    // The open-shell result first takes the set's AO data and names; the line after both branches
    // then marks both sides as the set's alpha orbitals.
    r->InitFromOrbSet(orbSet);
    r->Name = Name + " in MOa basis";
  } else {
    r->Data->BasisOrbitalsSet = &orbSet;
    r->Name = Name + " in MO basis";
  }
  r->Data->BasisOrbitalsA = r->Data->BasisOrbitalsB = orbSet.FAlphaOrbitals;
  r->Data->OwnMatrices = true;
  return r;
}

std::unique_ptr<TDensityMatrix> TDensityMatrix::GetProjectedDM(std::unique_ptr<TBasis> newBasis) const {
  // Only the alpha matrix is projected; a beta part is not carried into the result.
  if (!newBasis || !FAlphaMatrix || !Data->Basis) return nullptr;
  const int n1 = Data->Basis->Size(), n2 = newBasis->Size();
  // The alpha matrix must cover every old basis function; its top-left n1 x n1 block is used.
  if (n1 == 0 || n2 == 0 || FAlphaMatrix->Size() < n1) return nullptr;
  auto s12 = CalcOverlapWith(*Data->Basis, *newBasis);
  auto s22 = CalcOverlap(*newBasis);
  if (!s12 || !s22) return nullptr;
  auto s22inv = GetInverted(*s22, false);
  if (!s22inv) return nullptr;
  // P (n2 x n1) = S22^-1 S12^T; the new density P D P^T.
  std::vector<double> inv = ToRowMajor(*s22inv), s12t(static_cast<size_t>(n2) * n1), p(s12t.size());
  // s12 is indexed (old, new), so this transpose gives the n2 x n1 layout that P needs.
  for (int l = 0; l < n2; ++l)
    for (int k = 0; k < n1; ++k) s12t[static_cast<size_t>(l) * n1 + k] = s12->GetItem(k, l);
  DenseGemm(false, false, n2, n1, n2, inv.data(), s12t.data(), p.data());
  std::vector<double> d(static_cast<size_t>(n1) * n1);
  for (int i = 0; i < n1; ++i) std::copy(FAlphaMatrix->RowData(i), FAlphaMatrix->RowData(i) + n1, d.begin() + static_cast<ptrdiff_t>(i) * n1);
  std::vector<double> pd(static_cast<size_t>(n2) * n1), r(static_cast<size_t>(n2) * n2);
  DenseGemm(false, false, n2, n1, n1, p.data(), d.data(), pd.data());
  DenseGemm(false, true, n2, n2, n1, pd.data(), p.data(), r.data());
  auto res = std::make_unique<TDensityMatrix>();
  res->SetAlphaMatrix(FromRowMajor(n2, r));
  res->Data->OwnMatrices = true;
  res->Data->AOsOrdering = Data->AOsOrdering;
  res->Data->Atoms = newBasis->ParentAtoms;
  // The new basis is owned by the result, and its atoms come from the basis's ParentAtoms.
  res->Data->TakeBasis(std::move(newBasis));
  res->Name = "New";
  return res;
}

// ---- TDensityMatrixes -------------------------------------------------------------------------

bool TDensityMatrixes::HasMatrix(const TCustomOrbitalsSet* orbSet, const TCustomOrbitals* basisOrbitals) const {
  for (int i = 0; i < Count(); ++i) {
    const TDensityMatrixData& d = *Get(i)->Data;
    // Passing nullptr for basisOrbitals finds the set's AO-basis density.
    if (d.BasisOrbitalsSet == orbSet && d.BasisOrbitalsA == basisOrbitals && d.BasisOrbitalsB == basisOrbitals)
      return true;
  }
  return false;
}

TDensityMatrix* TDensityMatrixes::GetWithParentObsSet(const TCustomOrbitalsSet* orbsSet) const {
  for (int i = 0; i < Count(); ++i) {
    TDensityMatrix* d = Get(i);
    if (d->Data->BasisOrbitalsSet == orbsSet && !d->Data->BasisOrbitalsA && !d->Data->BasisOrbitalsB) return d;
  }
  return nullptr;
}

TQMatrix* TDensityMatrixes::FindByName(const std::string& title) const {
  // Returns the total matrix of the first density whose name contains title.
  for (int i = 0; i < Count(); ++i)
    if (ContainsText(Get(i)->Name, title)) return Get(i)->TotalMatrix();
  return nullptr;
}

}  // namespace zt

// ---- the calculation's list -------------------------------------------------------------------

namespace zt {

TDensityMatrixes* TMoUnit::GetDensityMatrixes() {
  TLateOwned<TDensityMatrixes>& slot = DensityMatrixesSlot();
  // The list is created on first use. Each call then adds a density for any set that lacks an
  // AO-basis one; densities already present are not rebuilt.
  if (!slot) slot.reset(std::make_unique<TDensityMatrixes>());
  TDensityMatrixes* list = slot.get();
  auto ensure = [list](TCustomOrbitalsSet* set) {
    if (set && set->FAlphaOrbitals && !list->HasMatrix(set, nullptr)) list->Add(TDensityMatrix::Create(*set));
  };
  ensure(MOsSet());
  TCustomOrbitalsSets* sets = CustomOrbitalsSets();
  for (int i = 0; sets && i < sets->Count(); ++i) ensure(sets->Get(i));
  return list;
}

}  // namespace zt
