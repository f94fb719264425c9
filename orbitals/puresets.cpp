/*
 * Builds new orbital sets from an existing one: pure or cartesian copies, a plain reorder into the
 * own cartesian order, and a projection onto another basis. It also tests a cartesian set for
 * hidden purity, zeroes chosen coefficients and labels orbitals by C2v representation. The three
 * generators follow one path: NewSetLike makes the empty set, a TAOStructure over the source atoms
 * in the source ordering gives the shells and the permutation, and CopyOrbitals gathers each
 * orbital's coefficients through that permutation and then applies the per-shell transform. A
 * restricted set hands one list to SetLists for both spins, and SpinLists yields beta only when
 * unrestricted, so a shared list is edited once.
 */
#include "orbitals/puresets.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "basis/overlap.h"
#include "basis/permutation.h"
#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "chem/puretocart.h"
#include "chem/shells.h"
#include "core/errors.h"
#include "core/format.h"
#include "numerics/qmatrix_linalg.h"

namespace zt {

namespace {

// Compared with the absolute coefficient using >=, so a component of exactly 1e-5 already makes
// the set impure.
constexpr double kLowerLTolerance = 1e-5;  // lower-L components below this leave a set pure
constexpr double kC2vMixWindow = 0.2;      // another representation this close to the largest mixes

using TCoefTransform = std::function<TRealArray(const TRealArray&)>;

// G1: a new empty set of the source's class in the own AO order.
std::unique_ptr<TCustomOrbitalsSet> NewSetLike(const TCustomOrbitalsSet& src) {
  // CreateX yields a TSavingObj, so the result must be cast before it can be used as an orbital
  // set.
  std::unique_ptr<TSavingObj> base = src.CreateX();
  auto* raw = dynamic_cast<TCustomOrbitalsSet*>(base.get());
  // Throwing here leaves the object with `base`, which frees it; ownership moves to `set` only
  // after the cast succeeded.
  if (!raw) throw EAbstractError();
  base.release();
  std::unique_ptr<TCustomOrbitalsSet> set(raw);
  // Every generator writes its coefficients in the own order, so the new set is tagged with it at
  // once.
  set->AOsOrdering = kOrderDefault;
  set->SetHasEnergy(src.HasEnergy());
  set->IsUHF = src.IsUHF;
  return set;
}

// result[i] = c[P[i]]; entries that name no coefficient (-1 for a function the source lacks)
// give 0.  An orbital without coefficients keeps none.
TRealArray Gather(const TRealArray& c, const TPermutaionList& p) {
  // An empty array stays empty, which also makes CopyList skip the transform for that orbital.
  if (c.empty()) return {};
  // The result takes the permutation's length, not the source's: with c = {a, b, c} and P = {2,
  // -1, 0} the result is {c, 0, a}.
  TRealArray r(static_cast<size_t>(p.Count()), 0.0);
  for (int i = 0; i < p.Count(); ++i) {
    const int k = p.Get(i);
    // Indices past the end of a short vector give 0 like -1 entries.
    if (k >= 0 && k < static_cast<int>(c.size())) r[static_cast<size_t>(i)] = c[static_cast<size_t>(k)];
  }
  return r;
}

// Copies one spin list into `to`; the new orbitals come from dst.CreateChildOrb, so they have the
// destination set's class.
void CopyList(const TCustomOrbitals* from, TCustomOrbitals& to, const TCustomOrbitalsSet& dst,
              const TPermutaionList& p, const TCoefTransform& transform) {
  // A missing source list leaves `to` empty rather than failing.
  if (!from) return;
  for (int k = 0; k < from->Count(); ++k) {
    const TCustomOrbital* s = from->Get(k);
    std::unique_ptr<TCustomOrbital> o = dst.CreateChildOrb(0);
    o->Energy = s->Energy;
    o->SetText(s->Text);
    o->SetSymmetry(s->Symmetry());
    o->OccupationNum = s->OccupationNum;
    o->OrbitalID = s->OrbitalID;
    TRealArray c = Gather(s->OccList, p);
    // The transform sees coefficients already gathered into the own order, which is the order the
    // shells are walked in.
    o->OccList = (transform && !c.empty()) ? transform(c) : std::move(c);
    to.Add(o.release());  // no renumbering: the orbital keeps its number
  }
}

// G4 over both spins.
void CopyOrbitals(const TCustomOrbitalsSet& src, TCustomOrbitalsSet& dst, const TPermutaionList& p,
                  const TCoefTransform& transform) {
  std::unique_ptr<TCustomOrbitals> alpha = dst.CreateChildOrbs();
  CopyList(src.FAlphaOrbitals, *alpha, dst, p, transform);
  if (src.IsUHF) {
    std::unique_ptr<TCustomOrbitals> beta = dst.CreateChildOrbs();
    CopyList(src.OwnBetaList(), *beta, dst, p, transform);
    // Unrestricted: two separate lists, each moved into the set.
    dst.SetLists(std::move(alpha), std::move(beta));
  } else {
    // Restricted: the single alpha list is passed as both alpha and beta, so both spins see the
    // same orbitals.
    TCustomOrbitals* a = alpha.release();
    dst.SetLists(a, a);
  }
}

// The orbital lists of a set that hold orbitals of their own: alpha, and beta when unrestricted.
std::vector<TCustomOrbitals*> SpinLists(const TCustomOrbitalsSet& set) {
  std::vector<TCustomOrbitals*> r;
  if (set.FAlphaOrbitals) r.push_back(set.FAlphaOrbitals);
  // Beta is added only for an unrestricted set, so a list shared by both spins is never visited
  // twice.
  if (set.IsUHF && set.OwnBetaList()) r.push_back(set.OwnBetaList());
  return r;
}

// Zeroes the chosen coefficients of occupied orbitals; orbitals left without coefficients get
// all 1 and occupation 0.
void DeleteCoefficients(TCustomOrbitalsSet& set, const std::function<bool(const TAO&)>& chosen) {
  // With no AOs nothing is zeroed, but orbitals without coefficients are still given the all-1
  // filler below.
  const TAOs* aos = set.AOs();
  for (TCustomOrbitals* list : SpinLists(set)) {
    for (int k = 0; k < list->Count(); ++k) {
      TCustomOrbital* o = list->Get(k);
      // Only occupied orbitals lose coefficients; virtual ones are touched only by the filler
      // step.
      if (o->IsOccupied() && aos) {
        // Bounded by both lengths, so a vector longer or shorter than the AO list is never indexed
        // past its end.
        const int n = std::min(o->Size(), aos->Count());
        for (int j = 0; j < n; ++j)
          if (chosen(*aos->Get(j))) o->OccList[static_cast<size_t>(j)] = 0;
      }
      if (!o->HaveOccLst()) {
        std::fill(o->OccList.begin(), o->OccList.end(), 1.0);
        o->OccupationNum = 0;
      }
    }
  }
}

// Only an interruption counts as transient; SetCartesianAtomsAndBasis rethrows it and swallows any
// other failure.
bool IsTransientFailure(const std::exception& e) { return dynamic_cast<const EInterrupted*>(&e) != nullptr; }

}  // namespace

// Either a cartesian or a pure shell list for the ordering code is enough.
bool HasShellOrdering(int aosOrdering) {
  return !GetShellFirstCodes(aosOrdering, kShellKindCart).empty() ||
         !GetShellFirstCodes(aosOrdering, kShellKindPure).empty();
}

namespace {
bool HoldsCartesianShells(const TCustomOrbitalsSet& set) {
  const TAOs* aos = set.AOs();
  return aos && aos->IsCart();
}
}  // namespace

bool IsCart(TCustomOrbitalsSet& set) {
  const bool cart = HoldsCartesianShells(set);
  // Written on every call, so an earlier value of FIsCart is always replaced by the current
  // answer.
  set.FIsCart = cart ? 1 : 2;
  return cart;
}

// First the orbital counts must not exceed the basis size; then the set is rewritten in pure form
// and every contaminant coefficient of every orbital is inspected.
bool IsActuallyPure(const TCustomOrbitalsSet& set) {
  const int nbf = set.GetNumberOfBasisFunctions();
  bool pure = set.GetOrbCount(kSpinAlpha) <= nbf;
  if (set.IsUHF && set.OwnBetaList() && set.OwnBetaList()->Count() > nbf) pure = false;

  // spDel is false so the lower-L components stay in the vectors, where the loop below can find
  // them.
  std::unique_ptr<TCustomOrbitalsSet> ps = GenPureMOsSet(set, false);
  // No pure set means the source is not cartesian or its ordering has no shell lists; both count
  // as pure.
  if (!ps) return true;
  const TAOs* aos = ps->AOs();
  // Without AOs only the count test decides.
  if (!aos) return pure;
  for (int j = 0; j < aos->Count() && pure; ++j) {
    // Only AOs classed as contaminants are checked; all other coefficients may have any size.
    if (!IsContaminantAO(aos->Get(j)->Symmetry)) continue;
    for (const TCustomOrbitals* list : SpinLists(*ps)) {
      for (int k = 0; k < list->Count(); ++k) {
        const TCustomOrbital* o = list->Get(k);
        // Vectors shorter than the AO list are checked only as far as they reach.
        if (j < o->Size() && std::abs(o->OccList[static_cast<size_t>(j)]) >= kLowerLTolerance) {
          pure = false;
          break;
        }
      }
      if (!pure) break;
    }
  }
  return pure;
}

std::unique_ptr<TCustomOrbitalsSet> GenPureMOsSet(const TCustomOrbitalsSet& set, bool spDel) {
  if (!HoldsCartesianShells(set)) return nullptr;
  if (!set.Atoms || !HasShellOrdering(set.AOsOrdering)) return nullptr;
  std::unique_ptr<TCustomOrbitalsSet> out = NewSetLike(set);
  out->Name = set.Name + "- Pure";
  TAOStructure structure(*set.Atoms, set.AOsOrdering);
  // `shells` must live until CopyOrbitals returns, because the transform lambda captures it by
  // reference.
  std::unique_ptr<TShells> shells = structure.GetAllShells();
  if (set.Basis) {
    // Unlike the cartesian generators, an exception from ConvertToPure is not caught and leaves
    // this function.
    out->Basis = set.Basis->ConvertToPure(set.AOsOrdering, kOrderDefault, spDel).release();
    out->OwnBasis = true;
  }
  out->Atoms = structure.GetPureAtoms(kOrderDefault, spDel).release();
  out->OwnAtoms = true;
  // Built from the same source structure with the same spDel, so the gathered vector matches the
  // shell layout CartToPureCoefs expects.
  std::unique_ptr<TPermutaionList> p = GetPermutationToOrdering(structure, kOrderDefault, spDel, true);
  CopyOrbitals(set, *out, *p, [&](const TRealArray& c) { return CartToPureCoefs(c, *shells, spDel); });
  return out;
}

namespace {
// Atoms and basis of the cartesian generators (steps 4 and 5).
void SetCartesianAtomsAndBasis(const TCustomOrbitalsSet& set, TCustomOrbitalsSet& out, const TAOStructure& structure) {
  // Atoms are always converted; the basis only when the source has one.
  out.Atoms = structure.GetCartAtoms(kOrderDefault).release();
  out.OwnAtoms = true;
  if (!set.Basis) return;
  try {
    out.Basis = set.Basis->ConvertToCart(set.AOsOrdering, kOrderDefault).release();
    out.OwnBasis = true;
  } catch (const std::exception& e) {
    // Any other failure is swallowed: `out` keeps no converted basis and OwnBasis is not set here.
    if (IsTransientFailure(e)) throw;
    // the orbitals are still worth having without a basis
  }
}
}  // namespace

std::unique_ptr<TCustomOrbitalsSet> GenCartesianMOsSet(const TCustomOrbitalsSet& set, bool spDel) {
  // The reverse test of GenPureMOsSet: a source already cartesian gives nullptr.
  if (HoldsCartesianShells(set)) return nullptr;
  if (!set.Atoms || !HasShellOrdering(set.AOsOrdering)) return nullptr;
  std::unique_ptr<TCustomOrbitalsSet> out = NewSetLike(set);
  out->Name = set.Name + "- Cartesian";
  TAOStructure structure(*set.Atoms, set.AOsOrdering);
  std::unique_ptr<TShells> shells = structure.GetAllShells();
  SetCartesianAtomsAndBasis(set, *out, structure);
  std::unique_ptr<TPermutaionList> p = GetPermutationToOrdering(structure, kOrderDefault, spDel, false);
  // spDel is passed both to the permutation and to PureToCartCoefs, so both agree on whether the
  // source holds lower-L functions.
  CopyOrbitals(set, *out, *p, [&](const TRealArray& c) { return PureToCartCoefs(c, *shells, spDel); });
  return out;
}

// No cartesian test is made here; only the shell ordering is required.
std::unique_ptr<TCustomOrbitalsSet> GenCartesianMOsSetInDefauldOrderingFromCart(const TCustomOrbitalsSet& set) {
  if (!set.Atoms || !HasShellOrdering(set.AOsOrdering)) return nullptr;
  std::unique_ptr<TCustomOrbitalsSet> out = NewSetLike(set);
  out->Name = set.Name + "- Cartesian";
  TAOStructure structure(*set.Atoms, set.AOsOrdering);
  SetCartesianAtomsAndBasis(set, *out, structure);
  std::unique_ptr<TPermutaionList> p = GetPermutationToOrdering(structure, kOrderDefault, false, true);
  // A null transform leaves the gathered coefficients as they are, so this is a pure reorder.
  CopyOrbitals(set, *out, *p, nullptr);
  return out;
}

// For each orbital m = S12^T c is summed over the old functions, then S22 x = m is solved and x is
// scaled by reNormCoefs.
std::unique_ptr<TCustomOrbitalsSet> GetProjectedMOs(const TCustomOrbitalsSet& set, std::unique_ptr<TBasis> newBasis,
                                                    std::unique_ptr<TAtoms> newAtoms,
                                                    const TRealArray& reNormCoefs) {
  // All checks run before any state is built, so a failed call leaves nothing half made.
  if (!newBasis) throw Exception("No basis to project the orbitals onto");
  if (!set.Basis) throw Exception("The orbital set \"" + set.Name + "\" has no basis");
  std::unique_ptr<TCustomOrbitalsSet> out = TCustomOrbitalsSets::CreateChildOrbsSet(set.GetSavingClassName());
  if (!out) throw EConvertError("Orbital sets of class " + set.GetSavingClassName() + " cannot be projected");
  const int n2 = newBasis->Size();
  // Only the first n2 factors are used; extra ones are ignored.
  if (static_cast<int>(reNormCoefs.size()) < n2) throw ERangeError();

  out->IsUHF = set.IsUHF;
  out->Name = "New";
  out->AOsOrdering = newBasis->AOsOrdering;
  // Atom priority: atoms the basis owns, else newAtoms, else the basis's ParentAtoms without
  // ownership; newAtoms not taken is freed when the function returns.
  if (newBasis->OwnsAtoms()) {
    out->Atoms = newBasis->ReleaseOwnedAtoms().release();
    out->OwnAtoms = true;
  } else if (newAtoms) {
    out->Atoms = newAtoms.release();
    out->OwnAtoms = true;
  } else {
    out->Atoms = newBasis->ParentAtoms;  // the caller keeps them
  }
  // Released only after the atoms are chosen, since ReleaseOwnedAtoms works on newBasis.
  out->Basis = newBasis.release();
  out->OwnBasis = true;

  const int n1 = set.Basis->Size();
  // S12 has old functions as rows and new ones as columns, matching GetItem(i, l) below.
  std::unique_ptr<TQMatrix> s12 = CalcOverlapWith(*set.Basis, *out->Basis);
  std::unique_ptr<TQMatrix> s22 = CalcOverlap(*out->Basis);
  if (!s12 || !s22) throw Exception("The overlap of the two bases could not be computed");

  auto project = [&](const TCustomOrbitals* from) {
    std::unique_ptr<TCustomOrbitals> to = out->CreateChildOrbs();
    if (!from) return to;
    for (int k = 0; k < from->Count(); ++k) {
      const TCustomOrbital* s = from->Get(k);
      TRealArray m(static_cast<size_t>(n2), 0.0);
      // A vector shorter than the old basis contributes only the entries it has.
      const int ni = std::min(n1, s->Size());
      for (int l = 0; l < n2; ++l) {
        long double sum = 0;
        // Accumulated in long double to reduce rounding over long sums.
        for (int i = 0; i < ni; ++i) sum += static_cast<long double>(s->OccList[static_cast<size_t>(i)]) * s12->GetItem(i, l);
        m[static_cast<size_t>(l)] = static_cast<double>(sum);
      }
      std::unique_ptr<TCustomOrbital> o = out->CreateChildOrb(0);
      s->AppendParams(*o);
      TRealArray x = SolveLinear2(*s22, m);
      // reNormCoefs has at least n2 entries, checked above.
      for (size_t l = 0; l < x.size(); ++l) x[l] *= reNormCoefs[l];
      o->OccList = std::move(x);
      to->AddOrb(std::move(o));
    }
    return to;
  };
  std::unique_ptr<TCustomOrbitals> alpha = project(set.FAlphaOrbitals);
  if (set.IsUHF) {
    // Beta is projected separately only when unrestricted; otherwise one list is shared as in
    // CopyOrbitals.
    out->SetLists(std::move(alpha), project(set.OwnBetaList()));
  } else {
    TCustomOrbitals* a = alpha.release();
    out->SetLists(a, a);
  }
  return out;
}

void DelAllSPExcept5s5p(TCustomOrbitalsSet& set) {
  const TAOs* aos = set.AOs();
  // DeleteCoefficients calls the predicate only when AOs exist, so the captured aos is never null
  // inside it.
  DeleteCoefficients(set, [aos](const TAO& ao) {
    const int l = GetLOfAO(ao.Symmetry);
    // Selects s and p AOs whose main quantum number from the AO list is 4 or more.
    return (l == 0 || l == 1) && aos->GetMainQuantumNum(&ao) >= 4;
  });
}

void DelOrbsCoeffsWithL(TCustomOrbitalsSet& set, int L) {
  DeleteCoefficients(set, [L](const TAO& ao) { return GetLOfAO(ao.Symmetry) == L; });
}

void DelOrbsCoeffsWithSymms(TCustomOrbitalsSet& set, const std::vector<int>& syms) {
  // Linear search; duplicate codes in syms change nothing.
  DeleteCoefficients(set, [&syms](const TAO& ao) { return std::find(syms.begin(), syms.end(), ao.Symmetry) != syms.end(); });
}

bool SetC2vSymm(TCustomOrbitalsSet& set) {
  const TAOs* aos = set.AOs();
  // With no AOs no orbital is labelled, yet the call still reports true.
  if (!aos) return true;
  // Indices outside the AO list get -1 and are skipped in the scan.
  auto repOf = [aos](int i) { return i >= 0 && i < aos->Count() ? GetC2vSymmOfAO(aos->Get(i)->Symmetry) : -1; };
  for (TCustomOrbitals* list : SpinLists(set)) {
    for (int k = 0; k < list->Count(); ++k) {
      TCustomOrbital* o = list->Get(k);
      // A negative index means no largest coefficient, so the orbital keeps its label and note.
      const int b = o->GetIndexOfMaxCoeff();
      if (b < 0) continue;
      const double t = std::abs(o->OccList[static_cast<size_t>(b)]) - kC2vMixWindow;
      // The candidate representation is the one of the AO carrying the largest coefficient.
      int r = repOf(b);
      double err = 0;
      const int n = std::min(o->Size(), aos->Count());
      for (int i = 0; i < n; ++i) {
        const int ri = repOf(i);
        if (ri == -1) continue;
        const double ci = std::abs(o->OccList[static_cast<size_t>(i)]);
        // Mixing: with a largest 0.9 on an a1 AO and 0.75 on a b1 p AO (0.75 > 0.7) the label
        // becomes representation 0; err then holds only what was seen before the break.
        if (ci > t && ri != r && GetLOfAO(aos->Get(i)->Symmetry) < 4) {
          r = 0;
          break;
        }
        // err is the largest magnitude on any AO outside the candidate representation.
        if (ri != r) err = std::max(err, ci);
      }
      // The note is extended on every call, so repeated calls append repeated SErr entries.
      o->SetText(o->GetTextIfHave() + " SErr=" + FloatToStr(err, 15));
      o->SetSymmetry(C2vSymmToStr(r));
    }
  }
  return true;
}

}  // namespace zt
