/*
 * Holds orbitals whose coefficients are four complex arrays (large and small parts, each split
 * into alpha and beta), lists of such orbitals, and sets that pair a list with a large and a small
 * basis. Each spinor keeps its coefficients twice: as complex arrays in OccListB and as separate
 * real and imaginary arrays, and FillOccLists and FillOccListFromOccLists copy between the two
 * forms. Linear combinations and rotations always build the new arrays in full before replacing
 * the old ones. Lists build one real matrix per part on first request and keep it. Sets compute
 * overlaps, copy themselves into another AO ordering, or project their orbitals onto a new basis.
 */
#include "orbitals/spinors.h"

#include <algorithm>
#include <cmath>

#include "basis/overlap.h"
#include "basis/permutation.h"
#include "chem/aostructure.h"
#include "chem/puretocart.h"
#include "chem/shells.h"
#include "core/errors.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/puresets.h"

namespace zt {

namespace {

// Negative counts give an empty array rather than a huge unsigned size.
TComplexArray Zeros(int n) { return TComplexArray(static_cast<size_t>(std::max(n, 0))); }

// Real and imaginary parts of a complex array, sized n (zeros past the source).
void SplitParts(const TComplexArray& src, size_t n, TRealArray& re, TRealArray& im) {
  // Both outputs are reset to n zeros first, so entries past the end of src stay zero, and src
  // entries past n are dropped.
  re.assign(n, 0.0);
  im.assign(n, 0.0);
  const size_t m = std::min(n, src.size());
  for (size_t k = 0; k < m; ++k) {
    re[k] = src[k].Re;
    im[k] = src[k].Im;
  }
}

// The result takes the length of re; a missing imaginary entry becomes 0, so re=[1,2] with im=[5]
// gives [1+5i, 2+0i].
TComplexArray JoinParts(const TRealArray& re, const TRealArray& im) {
  TComplexArray r(re.size());
  for (size_t k = 0; k < re.size(); ++k) {
    r[k].Re = re[k];
    r[k].Im = k < im.size() ? im[k] : 0.0;
  }
  return r;
}

// target[k] += w * src[k] for k below both lengths.
void AddScaled(TComplexArray& target, const TComplexArray& src, double w) {
  // Extra entries in either array are ignored rather than grown into, so the target keeps its
  // length.
  const size_t m = std::min(target.size(), src.size());
  for (size_t k = 0; k < m; ++k) {
    target[k].Re += w * src[k].Re;
    target[k].Im += w * src[k].Im;
  }
}

// The four arrays of a spinor in a fixed order.
std::vector<TComplexArray*> Arrays(TBiSpinor& b) { return {&b.Large.Alpha, &b.Large.Beta, &b.Small.Alpha, &b.Small.Beta}; }
// Uses the same order as the mutable overload, so callers can pair the two results index by index.
std::vector<const TComplexArray*> Arrays(const TBiSpinor& b) {
  return {&b.Large.Alpha, &b.Large.Beta, &b.Small.Alpha, &b.Small.Beta};
}

}  // namespace

// ---- TCustomBiSpinor ----------------------------------------------------------------------------

TCustomBiSpinor::TCustomBiSpinor() = default;

// Large arrays always get nL zeros; small arrays are filled only when nS is positive and stay
// empty otherwise.
TCustomBiSpinor::TCustomBiSpinor(int nL, int nS) {
  OccListB.Large.Alpha = Zeros(nL);
  OccListB.Large.Beta = Zeros(nL);
  if (nS > 0) {
    OccListB.Small.Alpha = Zeros(nS);
    OccListB.Small.Beta = Zeros(nS);
  }
}

// Both Beta arrays are padded or cut to the length of their Alpha array, because the lengths are
// read from the Alpha arrays only.
void TCustomBiSpinor::FillOccLists() {
  const size_t nL = OccListB.Large.Alpha.size();
  const size_t nS = OccListB.Small.Alpha.size();
  SplitParts(OccListB.Large.Alpha, nL, OccListLaRe, OccListLaIm);
  SplitParts(OccListB.Large.Beta, nL, OccListLbRe, OccListLbIm);
  SplitParts(OccListB.Small.Alpha, nS, OccListSaRe, OccListSaIm);
  SplitParts(OccListB.Small.Beta, nS, OccListSbRe, OccListSbIm);
}

// Each complex array takes the length of its real array, so a shorter imaginary array pads with
// zeros.
void TCustomBiSpinor::FillOccListFromOccLists() {
  OccListB.Large.Alpha = JoinParts(OccListLaRe, OccListLaIm);
  OccListB.Large.Beta = JoinParts(OccListLbRe, OccListLbIm);
  OccListB.Small.Alpha = JoinParts(OccListSaRe, OccListSaIm);
  OccListB.Small.Beta = JoinParts(OccListSbRe, OccListSbIm);
}

// Multiplying a+bi by i gives -b+ai; for example 2+3i becomes -3+2i.
void TCustomBiSpinor::MultSelfByI() {
  for (TComplexArray* a : Arrays(OccListB))
    for (TComplex& z : *a) z = TComplex{-z.Im, z.Re};
}

// Only the real parts of the large alpha array are compared against the threshold; beta, small and
// imaginary parts never count.
bool TCustomBiSpinor::HaveOccLst() const {
  for (const TComplex& z : OccListB.Large.Alpha)
    if (std::fabs(z.Re) >= kOccupiedThreshold) return true;
  return false;
}

// The result always has the length of the large alpha array and is all zeros for an unknown type
// or component; components 0–1 read alpha and 2–3 read beta, and the overlap of the small part is
// not used.
std::unique_ptr<TRealList> TCustomBiSpinor::GetAOsContributionList(const TQMatrix* overlapL, const TQMatrix* /*overlapS*/,
                                                                   int contributionType, int componentNumber) const {
  const TComplexArray& a = OccListB.Large.Alpha;
  const TComplexArray& b = OccListB.Large.Beta;
  const size_t n = a.size();
  auto coefB = [&](size_t i) { return i < b.size() ? b[i] : TComplex{}; };
  TRealArray r(n, 0.0);
  if (contributionType == 0) {
    if (componentNumber >= 0 && componentNumber <= 3) {
      long double t = 0;
      // The total covers both large arrays, so for a=[1] and b=[1] t is 2 and component 0 gives
      // r[0]=0.5; an all-zero spinor leaves every entry at 0.
      for (size_t i = 0; i < n; ++i) t += SqrModulus(a[i].Re, a[i].Im) + SqrModulus(coefB(i).Re, coefB(i).Im);
      if (t > 0) {
        for (size_t i = 0; i < n; ++i) {
          const TComplex z = componentNumber <= 1 ? a[i] : coefB(i);
          r[i] = static_cast<double>(SqrModulus(z.Re, z.Im) / t);
        }
      }
    }
  } else if (contributionType == 1) {
    // Each entry is the sum over j of S(i,j)·Re(conj(z_i)·z_j); only the first min(n, overlap
    // order) coefficients take part, and the rest stay 0.
    if (componentNumber >= 0 && componentNumber <= 3 && overlapL) {
      const size_t m = std::min(n, static_cast<size_t>(std::max(overlapL->Size(), 0)));
      auto coef = [&](size_t i) { return componentNumber <= 1 ? a[i] : coefB(i); };
      for (size_t i = 0; i < m; ++i) {
        long double sum = 0;
        const TComplex zi = coef(i);
        for (size_t j = 0; j < m; ++j) {
          const TComplex zj = coef(j);
          sum += static_cast<long double>(overlapL->GetItem(static_cast<int>(i), static_cast<int>(j))) *
                 (zi.Re * zj.Re + zi.Im * zj.Im);
        }
        r[i] = static_cast<double>(sum);
      }
    }
  } else if (contributionType >= 2) {
    // Types 2 and up return raw coefficients: even components give real parts and odd components
    // give imaginary parts of large alpha, large beta, small alpha and small beta in pairs; any
    // other component gives zeros.
    const TComplexArray* src = nullptr;
    bool imag = (componentNumber % 2) == 1;
    switch (componentNumber) {
      case 0: case 1: src = &a; break;
      case 2: case 3: src = &b; break;
      case 4: case 5: src = &OccListB.Small.Alpha; break;
      case 6: case 7: src = &OccListB.Small.Beta; break;
      default: break;
    }
    if (src) {
      // Small arrays longer than the large alpha array are cut to its length.
      const size_t m = std::min(n, src->size());
      for (size_t i = 0; i < m; ++i) r[i] = imag ? (*src)[i].Im : (*src)[i].Re;
    }
  }
  return std::make_unique<TRealList>(r);
}

// Sums go into fresh zero arrays of lengths nL and nS; null spinors are skipped, pairs beyond the
// shorter vector are ignored, and longer source arrays are cut to those lengths. The sum replaces
// OccListB only at the end, so this spinor may be one of the terms.
void TCustomBiSpinor::SetLinearCombination(const std::vector<const TCustomBiSpinor*>& spinors,
                                           const std::vector<double>& w, int nL, int nS) {
  TBiSpinor sum;
  sum.Large.Alpha = Zeros(nL);
  sum.Large.Beta = Zeros(nL);
  sum.Small.Alpha = Zeros(nS);
  sum.Small.Beta = Zeros(nS);
  const size_t m = std::min(spinors.size(), w.size());
  for (size_t k = 0; k < m; ++k) {
    if (!spinors[k]) continue;
    std::vector<TComplexArray*> dst = Arrays(sum);
    std::vector<const TComplexArray*> src = Arrays(spinors[k]->OccListB);
    for (size_t p = 0; p < dst.size(); ++p) AddScaled(*dst[p], *src[p], w[k]);
  }
  OccListB = std::move(sum);
}

// ---- TCustomBiSpinors ---------------------------------------------------------------------------

TCustomBiSpinors::TCustomBiSpinors(bool ownsItems) : TCustomOrbitals(ownsItems) {}

TCustomBiSpinors::~TCustomBiSpinors() = default;

std::unique_ptr<TCustomOrbitals> TCustomBiSpinors::CreateSameList(bool ownsItems) const {
  return std::make_unique<TCustomBiSpinors>(ownsItems);
}

// Child spinors start with nothing in their small part.
std::unique_ptr<TCustomOrbital> TCustomBiSpinors::CreateChildOrb(int n) const { return std::make_unique<TCustomBiSpinor>(n, 0); }

// Throws when the stored orbital is not a TCustomBiSpinor.
TCustomBiSpinor* TCustomBiSpinors::Get(int i) const {
  auto* s = dynamic_cast<TCustomBiSpinor*>(TCustomOrbitals::Get(i));
  if (!s) throw EConvertError("Invalid class typecast");
  return s;
}

// Sizes are read from the first spinor only, and an empty list reports 0.
int TCustomBiSpinors::SizeL() const { return Count() == 0 ? 0 : Get(0)->SizeL(); }
int TCustomBiSpinors::SizeS() const { return Count() == 0 ? 0 : Get(0)->SizeS(); }
int TCustomBiSpinors::Size() const { return SizeL() + SizeS(); }

// Row i holds one part of spinor i; the matrix is square with order max(Count, width), so with 3
// spinors of width 5 it is 5×5 with rows 3 and 4 left zero. The result is kept in FLCAOMatrix and
// returned as is on every later call for that part.
TQMatrix* TCustomBiSpinors::GetPartMatrix(TPart part) const {
  std::unique_ptr<TQMatrix>& cached = FLCAOMatrix[part];
  if (cached) return cached.get();
  const bool large = part <= kLbRe;
  const int width = large ? SizeL() : SizeS();
  const int order = std::max(Count(), width);
  auto m = std::make_unique<TQMatrix>(order);
  for (int i = 0; i < Count(); ++i) {
    const TBiSpinor& b = Get(i)->OccListB;
    const TComplexArray* src = nullptr;
    bool imag = false;
    switch (part) {
      case kLaRe: src = &b.Large.Alpha; break;
      case kLaIm: src = &b.Large.Alpha; imag = true; break;
      case kLbRe: src = &b.Large.Beta; break;
      case kLbIm: src = &b.Large.Beta; imag = true; break;
      case kSaRe: src = &b.Small.Alpha; break;
      case kSaIm: src = &b.Small.Alpha; imag = true; break;
      case kSbRe: src = &b.Small.Beta; break;
      case kSbIm: src = &b.Small.Beta; imag = true; break;
      default: break;
    }
    // Coefficients past the matrix order are dropped.
    const int n = std::min(order, static_cast<int>(src->size()));
    for (int k = 0; k < n; ++k) m->SetItem(i, k, imag ? (*src)[k].Im : (*src)[k].Re);
  }
  cached = std::move(m);
  return cached.get();
}

TQMatrix* TCustomBiSpinors::GetLCAOMatrixL_aRe() const { return GetPartMatrix(kLaRe); }
TQMatrix* TCustomBiSpinors::GetLCAOMatrixL_aIm() const { return GetPartMatrix(kLaIm); }
TQMatrix* TCustomBiSpinors::GetLCAOMatrixL_bRe() const { return GetPartMatrix(kLbRe); }
TQMatrix* TCustomBiSpinors::GetLCAOMatrixL_bIm() const { return GetPartMatrix(kLbIm); }
TQMatrix* TCustomBiSpinors::GetLCAOMatrixS_aRe() const { return GetPartMatrix(kSaRe); }
TQMatrix* TCustomBiSpinors::GetLCAOMatrixS_aIm() const { return GetPartMatrix(kSaIm); }
TQMatrix* TCustomBiSpinors::GetLCAOMatrixS_bRe() const { return GetPartMatrix(kSbRe); }
TQMatrix* TCustomBiSpinors::GetLCAOMatrixS_bIm() const { return GetPartMatrix(kSbIm); }

// Spinor j gets weight a[j]; spinors or weights beyond the shorter of the two are ignored.
std::unique_ptr<TCustomBiSpinor> TCustomBiSpinors::GetLC(const TRealArray& a) const {
  auto r = std::unique_ptr<TCustomBiSpinor>(static_cast<TCustomBiSpinor*>(CreateChildOrb(0).release()));
  std::vector<const TCustomBiSpinor*> spinors;
  std::vector<double> w;
  const int m = std::min(Count(), static_cast<int>(a.size()));
  for (int j = 0; j < m; ++j) {
    spinors.push_back(Get(j));
    w.push_back(a[static_cast<size_t>(j)]);
  }
  r->SetLinearCombination(spinors, w, SizeL(), SizeS());
  return r;
}

// Throws on an empty list or on any index out of range; only the coefficients of spinor 0 change,
// and its other fields stay as they were.
void TCustomBiSpinors::GetLCAndSaveToFirst(const std::vector<int>& nums, const TRealArray& a) {
  if (Count() == 0) throw EListError(0);
  std::vector<const TCustomBiSpinor*> spinors;
  std::vector<double> w;
  const size_t m = std::min(nums.size(), a.size());
  for (size_t k = 0; k < m; ++k) {
    CheckListIndex(nums[k], Count());
    spinors.push_back(Get(nums[k]));
    w.push_back(a[k]);
  }
  // The sum is formed completely before spinor 0 (which may be among the terms) is replaced.
  TCustomBiSpinor sum;
  sum.SetLinearCombination(spinors, w, SizeL(), SizeS());
  Get(0)->OccListB = std::move(sum.OccListB);
}

// Both rows are computed from the old coefficients before either is replaced. For c=0.6 and
// sSign=1, s=0.8, so the new i is 0.6·i+0.8·j and the new j is -0.8·i+0.6·j; sSign 0 or |c|≥1
// gives s=0.
void TCustomBiSpinors::Rotate(int i, int j, double c, int sSign) {
  CheckListIndex(i, Count());
  CheckListIndex(j, Count());
  const double sign = sSign > 0 ? 1.0 : (sSign < 0 ? -1.0 : 0.0);
  const double s = sign * std::sqrt(std::max(0.0, 1.0 - c * c));
  TCustomBiSpinor* si = Get(i);
  TCustomBiSpinor* sj = Get(j);
  const int nL = std::max(si->SizeL(), sj->SizeL());
  const int nS = std::max(si->SizeS(), sj->SizeS());
  TCustomBiSpinor newI, newJ;
  newI.SetLinearCombination({si, sj}, {c, s}, nL, nS);
  newJ.SetLinearCombination({si, sj}, {-s, c}, nL, nS);
  si->OccListB = std::move(newI.OccListB);
  sj->OccListB = std::move(newJ.OccListB);
}

std::unique_ptr<TCustomOrbitals> TBiSpinorMOs::CreateSameList(bool ownsItems) const {
  return std::make_unique<TBiSpinorMOs>(ownsItems);
}

std::unique_ptr<TCustomOrbital> TBiSpinorMOs::CreateChildOrb(int n) const { return std::make_unique<TBiSpinorMO>(n, 0); }

TBiSpinorMO* TBiSpinorMOs::Get(int i) const {
  auto* s = dynamic_cast<TBiSpinorMO*>(TCustomOrbitals::Get(i));
  if (!s) throw EConvertError("Invalid class typecast");
  return s;
}

// ---- TCustomBiSpinorsSet ------------------------------------------------------------------------

TCustomBiSpinorsSet::TCustomBiSpinorsSet() = default;
TCustomBiSpinorsSet::~TCustomBiSpinorsSet() = default;

std::unique_ptr<TCustomOrbitals> TCustomBiSpinorsSet::NewOrbitals() const { return std::make_unique<TCustomBiSpinors>(); }

std::unique_ptr<TCustomOrbital> TCustomBiSpinorsSet::NewOrbital(int n) const {
  return std::make_unique<TCustomBiSpinor>(n, 0);
}

void TCustomBiSpinorsSet::TakeBasisL(std::unique_ptr<TBasis> basis) {
  FOwnedBasisL = std::move(basis);
  BasisL = FOwnedBasisL.get();
}

void TCustomBiSpinorsSet::TakeBasisS(std::unique_ptr<TBasis> basis) {
  FOwnedBasisS = std::move(basis);
  BasisS = FOwnedBasisS.get();
}

TCustomBiSpinors* TCustomBiSpinorsSet::Spinors() const { return dynamic_cast<TCustomBiSpinors*>(FAlphaOrbitals); }

// Only a missing matrix is computed, and only for a non-empty basis; errors are caught. The result
// is false when a needed large or small matrix is still missing.
bool TCustomBiSpinorsSet::CalcOverlapMatrix(bool /*forceFromBasis*/) {
  bool ok = true;
  if (BasisL && BasisL->Size() > 0) {
    if (!OverlapMatrix()) {
      try {
        SetOverlapMatrix(CalcOverlap(*BasisL));
      } catch (...) {
        // the matrix stays missing
      }
    }
    ok = ok && OverlapMatrix() != nullptr;
  }
  if (BasisS && BasisS->Size() > 0) {
    if (!FOverlapMatrixSS) {
      try {
        FOverlapMatrixSS = CalcOverlap(*BasisS);
      } catch (...) {
        FOverlapMatrixSS.reset();
      }
    }
    ok = ok && FOverlapMatrixSS != nullptr;
  }
  return ok;
}

std::unique_ptr<TCustomBiSpinorsSet> TCustomBiSpinorsSet::NewSameSet() const { return NewObj<TCustomBiSpinorsSet>(); }

// The set owns these atoms from now on.
void TCustomBiSpinorsSet::TakeLargeAtoms(std::unique_ptr<TAtoms> atoms) {
  Atoms = atoms.release();
  OwnAtoms = true;
}

// Returns null unless there is a large basis with parent atoms and an ordering that has shells.
// The copy is in default order, with Cartesian or pure functions, and holds only the large parts
// of the spinors.
std::unique_ptr<TCustomBiSpinorsSet> TCustomBiSpinorsSet::ConvertedCopy(bool pure, bool spDel) const {
  TAtoms* large = BasisL ? BasisL->ParentAtoms : nullptr;
  if (!BasisL || !large || !HasShellOrdering(AOsOrdering)) return nullptr;
  std::unique_ptr<TCustomBiSpinorsSet> out = NewSameSet();
  out->AOsOrdering = kOrderDefault;
  out->Name = Name + (pure ? "- Pure" : "- Cart");
  out->SetHasEnergy(HasEnergy());
  out->IsUHF = IsUHF;

  TAOStructure structure(*large, AOsOrdering);
  std::unique_ptr<TShells> shells = structure.GetAllShells();
  if (pure) {
    out->TakeBasisL(BasisL->ConvertToPure(AOsOrdering, kOrderDefault, spDel));
    out->TakeLargeAtoms(structure.GetPureAtoms(kOrderDefault, spDel));
  } else {
    out->TakeBasisL(BasisL->ConvertToCart(AOsOrdering, kOrderDefault));
    out->TakeLargeAtoms(structure.GetCartAtoms(kOrderDefault));
  }
  // The permutation maps each slot in the default order to a position in the current ordering.
  std::unique_ptr<TPermutaionList> p = GetPermutationToOrdering(structure, kOrderDefault, pure && spDel, true);

  // r[k] takes c[p(k)], and sources out of range give 0; the pure case then turns the reordered
  // Cartesian coefficients into pure ones, shell by shell.
  auto gather = [&](const TRealArray& c) {
    TRealArray r(static_cast<size_t>(p->Count()), 0.0);
    for (int k = 0; k < p->Count(); ++k) {
      const int src = p->Get(k);
      if (src >= 0 && src < static_cast<int>(c.size())) r[static_cast<size_t>(k)] = c[static_cast<size_t>(src)];
    }
    if (pure) return CartToPureCoefs(r, *shells, spDel);
    return r;
  };

  std::unique_ptr<TCustomOrbitals> list = out->CreateChildOrbs();
  if (const TCustomBiSpinors* src = Spinors()) {
    for (int i = 0; i < src->Count(); ++i) {
      TCustomBiSpinor* s = src->Get(i);
      // Refreshes the source spinor's real and imaginary arrays from its complex arrays so gather
      // reads current values.
      s->FillOccLists();
      std::unique_ptr<TCustomOrbital> base = src->CreateChildOrb(0);
      auto* o = static_cast<TCustomBiSpinor*>(base.get());
      o->OccListB = TBiSpinor{};  // the plain spinor: no arrays until they are filled below
      o->Energy = s->Energy;
      o->SetText(s->Text);
      o->SetSymmetry(s->Symmetry());
      o->OccupationNum = s->OccupationNum;
      o->OrbitalID = s->OrbitalID;
      o->OccListLaRe = gather(s->OccListLaRe);
      o->OccListLaIm = gather(s->OccListLaIm);
      o->OccListLbRe = gather(s->OccListLbRe);
      o->OccListLbIm = gather(s->OccListLbIm);
      o->FillOccListFromOccLists();  // the small component stays empty
      list->Add(base.release());
    }
  }
  TCustomOrbitals* a = list.release();
  out->SetLists(a, a);
  return out;
}

std::unique_ptr<TCustomBiSpinorsSet> TCustomBiSpinorsSet::GetCartTMOsSetInDefaultOrdering() const {
  return ConvertedCopy(false, false);
}

std::unique_ptr<TCustomOrbitalsSet> TCustomBiSpinorsSet::GenPureMOsSet(bool spDel) const { return ConvertedCopy(true, spDel); }

// Solves B·x = (C·A) row by row, where A is the overlap between the old and new bases and B is the
// new basis overlap. Returns null on a missing basis or any failed overlap except an interruption,
// which is thrown again. Only the large part is projected, and energies and labels are not copied.
std::unique_ptr<TCustomBiSpinorsSet> TCustomBiSpinorsSet::GetProjectedMOs(std::unique_ptr<TBasis> newBasis) const {
  if (!BasisL || !newBasis) return nullptr;
  auto out = NewObj<TCustomBiSpinorsSet>();
  out->Name = "New";
  out->IsUHF = IsUHF;
  out->AOsOrdering = newBasis->AOsOrdering;
  // Atoms owned by the new basis move to the new set; otherwise the set only points at them.
  if (newBasis->OwnsAtoms()) {
    out->Atoms = newBasis->ReleaseOwnedAtoms().release();
    out->OwnAtoms = true;
  } else {
    out->Atoms = newBasis->ParentAtoms;  // the caller keeps them
  }
  out->TakeBasisL(std::move(newBasis));
  const int nNew = out->BasisL->Size();

  std::unique_ptr<TQMatrix> a, b;
  try {
    a = CalcOverlapWith(*BasisL, *out->BasisL);
    b = CalcOverlap(*out->BasisL);
  } catch (const EInterrupted&) {
    throw;
  } catch (...) {
    return nullptr;
  }
  if (!a || !b) return nullptr;

  std::unique_ptr<TCustomOrbitals> list = out->CreateChildOrbs();
  if (const TCustomBiSpinors* src = Spinors(); src && src->Count() > 0) {
    // Rows past the spinor count are zero, because the part matrices are padded to a square shape.
    std::unique_ptr<TQMatrix> mLaRe = TQMatrix::MultDifSize(*src->GetLCAOMatrixL_aRe(), *a);
    std::unique_ptr<TQMatrix> mLaIm = TQMatrix::MultDifSize(*src->GetLCAOMatrixL_aIm(), *a);
    std::unique_ptr<TQMatrix> mLbRe = TQMatrix::MultDifSize(*src->GetLCAOMatrixL_bRe(), *a);
    std::unique_ptr<TQMatrix> mLbIm = TQMatrix::MultDifSize(*src->GetLCAOMatrixL_bIm(), *a);
    if (!mLaRe || !mLaIm || !mLbRe || !mLbIm) return nullptr;
    auto solve = [&](const TQMatrix& m, int i) {
      TRealArray row(static_cast<size_t>(nNew), 0.0);
      // The right-hand side is cut or padded with zeros to the size of the new basis.
      for (int k = 0; k < nNew && k < m.Size(); ++k) row[static_cast<size_t>(k)] = m.GetItem(i, k);
      return SolveLinear2(*b, row);
    };
    for (int i = 0; i < src->Count(); ++i) {
      auto o = std::make_unique<TCustomBiSpinor>(nNew, 0);
      o->OccListLaRe = solve(*mLaRe, i);
      o->OccListLaIm = solve(*mLaIm, i);
      o->OccListLbRe = solve(*mLbRe, i);
      o->OccListLbIm = solve(*mLbIm, i);
      o->FillOccListFromOccLists();
      list->AddOrb(std::move(o));
    }
  }
  TCustomOrbitals* l = list.release();
  out->SetLists(l, l);
  return out;
}

// ---- TBiSpinorMOsSet ----------------------------------------------------------------------------

TBiSpinorMOsSet::TBiSpinorMOsSet() = default;

TBiSpinorMOsSet::~TBiSpinorMOsSet() {
  // The base part may still point at AtomsL; it never owns them.
  if (!OwnAtoms) Atoms = nullptr;
}

std::unique_ptr<TCustomOrbitals> TBiSpinorMOsSet::NewOrbitals() const { return std::make_unique<TBiSpinorMOs>(); }

std::unique_ptr<TCustomOrbital> TBiSpinorMOsSet::NewOrbital(int n) const { return std::make_unique<TBiSpinorMO>(n, 0); }

// FOwnedAtomsL keeps the atoms alive, while SetAtomsL leaves Atoms pointing at them with OwnAtoms
// false, which is what the destructor expects.
void TBiSpinorMOsSet::TakeAtomsL(std::unique_ptr<TAtoms> atoms) {
  FOwnedAtomsL = std::move(atoms);
  SetAtomsL(FOwnedAtomsL.get());
}

void TBiSpinorMOsSet::TakeAtomsS(std::unique_ptr<TAtoms> atoms) {
  FOwnedAtomsS = std::move(atoms);
  AtomsS = FOwnedAtomsS.get();
}

// Deletes the old Atoms only when the set owned them and they differ from the new ones; every call
// clears the AOs.
void TBiSpinorMOsSet::SetAtomsL(TAtoms* atoms) {
  AtomsL = atoms;
  if (OwnAtoms && Atoms && Atoms != atoms) delete Atoms;
  Atoms = atoms;
  OwnAtoms = false;
  SetAOs(nullptr);
}

TBiSpinorMOs* TBiSpinorMOsSet::SpinorMOs() const { return dynamic_cast<TBiSpinorMOs*>(FAlphaOrbitals); }

std::unique_ptr<TCustomBiSpinorsSet> TBiSpinorMOsSet::NewSameSet() const { return NewObj<TBiSpinorMOsSet>(); }

// Large atoms go to FOwnedAtomsL instead of the base Atoms field, so the destructor does not
// delete them through Atoms.
void TBiSpinorMOsSet::TakeLargeAtoms(std::unique_ptr<TAtoms> atoms) { TakeAtomsL(std::move(atoms)); }

}  // namespace zt
