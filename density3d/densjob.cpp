/*
 * Builds the density jobs that the grids sample: a TDensObj term is a total density, a spin
 * density, a list of molecular orbitals or one orbital of a custom set, scaled by Factor, and a
 * TDensJob sums its terms. Each term is evaluated two ways: point by point through RawValueAt and
 * CalcDensInPoint, or in batches through CreateEvaluator, which TDensJobEvaluator prepares once
 * per term and then calls on arrays of points. A custom set is held with a weak liveness handle,
 * so a freed set is seen as gone rather than read. On saving, orbitals become (spin, index) pairs
 * and a custom set becomes its position among the saved sets; ReadParams resolves these against
 * the loaded calculation.
 */
#include "density3d/densjob.h"

#include <algorithm>
#include <cstring>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "core/errors.h"
#include "core/factortext.h"
#include "core/format.h"
#include "core/textutil.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/pointvalues.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {

// Natural transition orbital sets belong to their excited states, which make them again on
// request; the calculation does not save them with its other sets.
constexpr const char* kNTOSetClass = "TNaturalTransitionOrbitalsSet";

// SavedSetIndex and SavedSet both filter with this test, so the index written for a set and the
// set found again on reading count the same sets.
bool IsSavedSet(const TCustomOrbitalsSet& set) {
  const std::string name = set.GetSavingClassName();
  return name != kNTOSetClass && TCustomOrbitalsSets::IsRegisteredSetClass(name);
}

// An evaluator that gives 0 everywhere (a term without a calculation, basis or orbital).
class TZeroEvaluator : public TDensTermEvaluator {
 public:
  // Used where a term has no calculation, no basis or no orbital; it fills exactly count zeros.
  void Evaluate(const TCoords*, size_t count, double* out) const override { std::fill(out, out + count, 0.0); }
};

// A term evaluated through the calculation's grid evaluator, one thread per call.
class TOrbitalTermEvaluator : public TDensTermEvaluator {
 public:
  explicit TOrbitalTermEvaluator(std::unique_ptr<TOrbitalPointEvaluator> ev) : ev_(std::move(ev)) {}
  void Evaluate(const TCoords* points, size_t count, double* out) const override {
    if (!ev_) {
      std::fill(out, out + count, 0.0);
      return;
    }
    ev_->Evaluate(points, count, out, 1);
  }

 private:
  std::unique_ptr<TOrbitalPointEvaluator> ev_;
};

// A factory that returns null becomes a zero evaluator, so every evaluator handed out here is
// non-null.
std::unique_ptr<TDensTermEvaluator> Wrap(std::unique_ptr<TOrbitalPointEvaluator> ev) {
  if (!ev) return std::make_unique<TZeroEvaluator>();
  return std::make_unique<TOrbitalTermEvaluator>(std::move(ev));
}

// A null list gives -1, which callers treat as "not found".
int IndexIn(const TCustomOrbitals* list, const TCustomOrbital* mo) {
  return list ? list->IndexOf(mo) : -1;
}

// A null list or an index outside [0, Count) gives null; ReadParams relies on this to drop stored
// indices that no longer fit the loaded lists.
TCustomOrbital* ItemOf(const TCustomOrbitals* list, int32_t index) {
  if (!list || index < 0 || index >= list->Count()) return nullptr;
  return list->Get(index);
}

std::unique_ptr<TCustomOrbitals> NewOrbitalList() { return std::make_unique<TMOs>(false); }

}  // namespace

// ---- TDensObj ---------------------------------------------------------------------------------

TDensObj::TDensObj(TWorkMo* workMo) : WorkMo(workMo), ParentMOs(NewOrbitalList()) {
  SetVersion(kVersion);
  SetMinCompatableVersion(kMinCompatibleVersion);
}

TDensObj::~TDensObj() = default;

std::unique_ptr<TSavingObj> TDensObj::CreateX() const { return std::make_unique<TDensObj>(WorkMo); }

// The orbital is kept only together with a set; a null set clears the orbital and the liveness
// handle as well.
void TDensObj::SetCustomOrbital(TCustomOrbitalsSet* set, TCustomOrbital* orbital) {
  FSet = set;
  FOrbital = set ? orbital : nullptr;
  FSetAlive = set ? set->LivenessHandle() : std::weak_ptr<const void>();
}

// Every accessor of the custom set checks this first, so FSet is never dereferenced after its
// handle has expired.
bool TDensObj::IsSetLive() const { return FSet && !FSetAlive.expired(); }

TCustomOrbitalsSet* TDensObj::ParentCustomOrbitalsSet() const { return IsSetLive() ? FSet : nullptr; }

TCustomOrbital* TDensObj::CustomOrbital() const {
  if (!IsSetLive() || !FOrbital) return nullptr;
  // The orbital is compared by address with the set's own: one that left the set is not read.
  return FSet->OrbToNum(FOrbital) >= 0 ? FOrbital : nullptr;
}

// Unscaled value at one point; the basis is prepared with the matching AO ordering before each
// call, and for a custom orbital that is the set's own basis and ordering. No unit or an unknown
// kind gives 0.
double TDensObj::RawValueAt(const TCoords& coords) const {
  if (!ParentMoUnit) return 0;
  TMoUnit& u = *ParentMoUnit;
  switch (KindOfDens) {
    case kTotalDensity:
      if (u.Basis()) u.Basis()->PrepareToCals(u.GetAOsOrdering());
      return u.CalcDensInPoint(coords, ParentGroupOfAtoms);
    case kSpinDensity:
      if (u.Basis()) u.Basis()->PrepareToCals(u.GetAOsOrdering());
      return u.CalcSpinDensInPoint(coords, ParentGroupOfAtoms);
    case kMolecularOrbitals:
      if (u.Basis()) u.Basis()->PrepareToCals(u.GetAOsOrdering());
      return u.CalcMOsInPoint(*ParentMOs, coords, SquareOrbs, ParentGroupOfAtoms);
    case kCustomOrbital: {
      TCustomOrbitalsSet* set = ParentCustomOrbitalsSet();
      TCustomOrbital* orb = CustomOrbital();
      if (!set || !orb || !set->Basis) return 0;
      set->Basis->PrepareToCals(set->AOsOrdering);
      return u.CalcMOInPoint(coords, SquareOrbs, orb, ParentGroupOfAtoms, set->Basis);
    }
    default:
      return 0;
  }
}

// Any exception from the term becomes 0 before scaling, so the result is always Factor times
// either the raw value or 0.
double TDensObj::CalcDensInPoint(const TCoords& coords) const {
  double v = 0;
  try {
    v = RawValueAt(coords);
  } catch (...) {
    v = 0;  // an error in a term gives 0 at that point, and nothing is reported
  }
  return v * Factor;
}

// Batch counterpart of RawValueAt: each kind that cannot be evaluated breaks out to a zero
// evaluator. For orbital lists, an empty list is one such case. SquareOrbs selects weighted
// squares, otherwise a signed sum, the same choice RawValueAt passes as SquareOrbs.
std::unique_ptr<TDensTermEvaluator> TDensObj::CreateEvaluator() const {
  if (!ParentMoUnit) return std::make_unique<TZeroEvaluator>();
  TMoUnit& u = *ParentMoUnit;
  switch (KindOfDens) {
    case kTotalDensity:
      return Wrap(TOrbitalPointEvaluator::Density(u, ParentGroupOfAtoms));
    case kSpinDensity:
      return Wrap(TOrbitalPointEvaluator::SpinDensity(u, ParentGroupOfAtoms));
    case kMolecularOrbitals: {
      if (!u.Basis() || ParentMOs->Count() == 0) break;
      std::vector<const TCustomOrbital*> orbs;
      for (int k = 0; k < ParentMOs->Count(); ++k) orbs.push_back(ParentMOs->Get(k));
      return Wrap(TOrbitalPointEvaluator::Orbitals(
          *u.Basis(), u.GetAOsOrdering(), orbs,
          SquareOrbs ? TOrbitalPointEvaluator::TKind::WeightedSquares : TOrbitalPointEvaluator::TKind::SignedSum, {},
          ParentGroupOfAtoms));
    }
    case kCustomOrbital: {
      TCustomOrbitalsSet* set = ParentCustomOrbitalsSet();
      TCustomOrbital* orb = CustomOrbital();
      if (!set || !orb || !set->Basis) break;
      return Wrap(TOrbitalPointEvaluator::Orbitals(
          *set->Basis, set->AOsOrdering, {orb},
          SquareOrbs ? TOrbitalPointEvaluator::TKind::WeightedSquares : TOrbitalPointEvaluator::TKind::SignedSum, {},
          ParentGroupOfAtoms));
    }
    default:
      break;
  }
  return std::make_unique<TZeroEvaluator>();
}

// Comma-separated 1-based positions: in UHF, the alpha position with "alph", otherwise the beta
// position with "beta". An orbital found in neither list shows as 0 (-1 + 1), and every orbital
// shows as "0" without a unit. Example: alpha orbital 0 and beta orbital 2 give "1alph,3beta".
std::string TDensObj::OrbitalsText() const {
  std::string s;
  const TMoUnit* u = ParentMoUnit;
  for (int k = 0; k < ParentMOs->Count(); ++k) {
    const TCustomOrbital* mo = ParentMOs->Get(k);
    if (k > 0) s += ",";
    if (!u) {
      s += "0";
      continue;
    }
    if (u->IsUHF) {
      const int a = IndexIn(u->AlphaOrbitals(), mo);
      if (a >= 0)
        s += IntToStr(a + 1) + "alph";
      else
        s += IntToStr(IndexIn(u->BetaOrbitals(), mo) + 1) + "beta";
    } else {
      s += IntToStr(IndexIn(u->MoList() ? u->MoList()->ActiveOrbitals() : nullptr, mo) + 1);
    }
  }
  return s;
}

// Factor text, then "*", then the term. Example: unit "A" with squared orbitals 1 and 2 gives the
// factor text followed by *Sqr(Orb(1,2 from "A")).
std::string TDensObj::AsString() const {
  const std::string name = ParentMoUnit ? ParentMoUnit->Name() : std::string();
  std::string s = FactorText(Factor) + "*";
  switch (KindOfDens) {
    case kTotalDensity:
      s += "Rho(" + name + ")";
      break;
    case kSpinDensity:
      s += "SpinRho(" + name + ")";
      break;
    case kMolecularOrbitals:
      if (SquareOrbs) s += "Sqr(";
      s += "Orb(" + OrbitalsText() + " from \"" + name + "\")";
      if (SquareOrbs) s += ")";
      break;
    case kCustomOrbital: {
      const TCustomOrbitalsSet* set = ParentCustomOrbitalsSet();
      if (SquareOrbs) s += "Sqr(";
      if (set)
        s += Trim(set->Name) + "(" + set->GetOrbName2(CustomOrbital()) + ")";
      else
        s += "?(?)";  // the set has been freed
      if (SquareOrbs) s += ")";
      break;
    }
    default:
      break;
  }
  return s;
}

// A custom-orbital term takes the atoms of its set, any other term those of its unit; a freed set
// or a missing unit gives an empty list.
std::unique_ptr<TAtoms> TDensObj::GetAtoms() const {
  auto list = std::make_unique<TAtoms>(false);
  const TAtoms* from = nullptr;
  if (KindOfDens == kCustomOrbital) {
    if (const TCustomOrbitalsSet* set = ParentCustomOrbitalsSet()) from = set->Atoms;
  } else if (ParentMoUnit) {
    from = ParentMoUnit->LstOfAtoms();
  }
  if (from)
    for (int a = 0; a < from->Count(); ++a) list->Add(from->Get(a));
  return list;
}

// The set's trimmed name only when the set owns its atoms; otherwise the unit's name, or an empty
// string without a unit.
std::string TDensObj::GetAtomsName() const {
  if (KindOfDens == kCustomOrbital) {
    const TCustomOrbitalsSet* set = ParentCustomOrbitalsSet();
    if (set && set->OwnAtoms) return Trim(set->Name);
  }
  return ParentMoUnit ? ParentMoUnit->Name() : std::string();
}

// A damaged read, a missing unit or a deleted unit counts as deleted. A custom-orbital term also
// needs its set to be live and still in the unit's list of sets.
bool TDensObj::IsDeleted() const {
  if (FDamaged || !ParentMoUnit || ParentMoUnit->GetDeleted()) return true;
  if (KindOfDens == kCustomOrbital) {
    if (!IsSetLive()) return true;
    return ParentMoUnit->CustomOrbitalsSets()->IndexOf(FSet) < 0;
  }
  return false;
}

// A custom-orbital term is written as an index among saved sets, so one whose set is not saved
// cannot be stored.
bool TDensObj::IsSavable() const {
  if (IsDeleted()) return false;
  return KindOfDens != kCustomOrbital || SavedSetIndex() >= 0;
}

// The position counts only saved sets. Example: sets [saved A, NTO set, saved B] give B the index
// 1. FSet itself unsaved, or absent from the list, gives -1.
int TDensObj::SavedSetIndex() const {
  if (!IsSetLive() || !ParentMoUnit) return -1;
  const TCustomOrbitalsSets* sets = ParentMoUnit->CustomOrbitalsSets();
  int saved = 0;
  for (int i = 0; i < sets->Count(); ++i) {
    const TCustomOrbitalsSet* s = sets->Get(i);
    const bool isSaved = s && IsSavedSet(*s);
    if (s == FSet) return isSaved ? saved : -1;
    if (isSaved) ++saved;
  }
  return -1;
}

// Inverse of SavedSetIndex over the same filter: with the example above, index 1 returns B and
// index 2 returns null.
TCustomOrbitalsSet* TDensObj::SavedSet(int index) const {
  if (!ParentMoUnit || index < 0) return nullptr;
  const TCustomOrbitalsSets* sets = ParentMoUnit->CustomOrbitalsSets();
  int saved = 0;
  for (int i = 0; i < sets->Count(); ++i) {
    TCustomOrbitalsSet* s = sets->Get(i);
    if (!s || !IsSavedSet(*s)) continue;
    if (saved++ == index) return s;
  }
  return nullptr;
}

// Units, atom groups, orbitals and sets are compared by address. Because Factor is compared with
// ==, a NaN factor equals nothing except the same object.
bool TDensObj::IsEqualTo(const TSavingObj* obj) const {
  const auto* o = dynamic_cast<const TDensObj*>(obj);
  if (!o) return false;
  if (o == this) return true;
  if (KindOfDens != o->KindOfDens || !(Factor == o->Factor) || SquareOrbs != o->SquareOrbs ||
      ParentMoUnit != o->ParentMoUnit || ParentGroupOfAtoms != o->ParentGroupOfAtoms)
    return false;
  if (ParentMOs->Count() != o->ParentMOs->Count()) return false;
  for (int k = 0; k < ParentMOs->Count(); ++k)
    if (ParentMOs->Get(k) != o->ParentMOs->Get(k)) return false;
  // A freed set equals nothing, not even a live set made later at the same address.
  const bool liveA = IsSetLive(), liveB = o->IsSetLive();
  if ((FSet && !liveA) || (o->FSet && !liveB)) return false;
  // CustomOrbital() is null once the orbital has left its set, so that case is compared as well as
  // the stored pointer.
  return FSet == o->FSet && CustomOrbital() == o->CustomOrbital() && FOrbital == o->FOrbital;
}

// Layout: kind, Factor, SquareOrbs, the unit's saving number (-1 without one), the orbital count,
// then one (spin, index) pair per orbital. Spin is 0 for the active list, 1 for alpha and 2 for
// beta, and index is -1 when the orbital is not found. ReadParams reads the same order.
void TDensObj::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(static_cast<int32_t>(KindOfDens));
  sw.Write(Factor);
  sw.Write(SquareOrbs);
  sw.Write(static_cast<int32_t>(ParentMoUnit ? ParentMoUnit->GetSavingNum() : -1));
  sw.Write(static_cast<int32_t>(ParentMOs->Count()));
  const TMoUnit* u = ParentMoUnit;
  for (int k = 0; k < ParentMOs->Count(); ++k) {
    const TCustomOrbital* mo = ParentMOs->Get(k);
    int32_t spin = 0, index = -1;
    // Alpha is tried first; an orbital not found there is written with spin 2 even when the beta
    // search also gives -1.
    if (u && u->IsUHF) {
      index = IndexIn(u->AlphaOrbitals(), mo);
      spin = 1;
      if (index < 0) {
        index = IndexIn(u->BetaOrbitals(), mo);
        spin = 2;
      }
    } else if (u) {
      index = IndexIn(u->MoList() ? u->MoList()->ActiveOrbitals() : nullptr, mo);
    }
    sw.Write(spin);
    sw.Write(index);
  }
  if (KindOfDens == kCustomOrbital) {
    const TCustomOrbitalsSet* set = ParentCustomOrbitalsSet();
    const TCustomOrbital* orb = CustomOrbital();
    sw.Write(static_cast<int32_t>(SavedSetIndex()));
    sw.Write(static_cast<int32_t>(set && orb ? set->OrbToNum(orb) : -1));
  }
}

// Every reference is cleared before reading, so no pointer from earlier contents survives a read
// that resolves less.
void TDensObj::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  // Stays set when the read ends early: a cut or damaged term counts as deleted.
  FDamaged = true;
  TSavingObj::ReadParams(stream, sw);
  ParentMoUnit = nullptr;
  ParentMOs = NewOrbitalList();
  ParentGroupOfAtoms = nullptr;  // never stored
  SetCustomOrbital(nullptr, nullptr);

  int32_t kind = 0, savingNum = -1, n = 0;
  sw.Read(kind);
  KindOfDens = kind;
  sw.Read(Factor);
  sw.Read(SquareOrbs);
  sw.Read(savingNum);
  // The saving number counts only units that are not deleted, matching GetNotDeleted.
  if (WorkMo && WorkMo->ListOfMoUnit() && savingNum >= 0) ParentMoUnit = WorkMo->ListOfMoUnit()->GetNotDeleted(savingNum);
  sw.Read(n);
  // Eight bytes an orbital: a count the data cannot hold is damage, not an allocation.
  if (n < 0 || static_cast<int64_t>(n) * 8 > stream.Remaining()) throw EReadError();
  for (int32_t k = 0; k < n; ++k) {
    int32_t spin = 0, index = -1;
    sw.Read(spin);
    sw.Read(index);
    TCustomOrbital* mo = nullptr;
    if (ParentMoUnit) {
      // In UHF any spin other than 1 selects the beta list; for a closed-shell unit the spin is
      // ignored. Orbitals that cannot be resolved are skipped, so the list may end shorter than n.
      if (ParentMoUnit->IsUHF)
        mo = ItemOf(spin == 1 ? ParentMoUnit->AlphaOrbitals() : ParentMoUnit->BetaOrbitals(), index);
      else
        mo = ItemOf(ParentMoUnit->MoList() ? ParentMoUnit->MoList()->ActiveOrbitals() : nullptr, index);
    }
    if (mo) ParentMOs->Add(mo);
  }
  // Only files of versions above 1.5 carry the set and orbital; an older custom-orbital term loads
  // without a set and then counts as deleted.
  if (KindOfDens == kCustomOrbital && IsVersionHigher(ReadVers, 1.5)) {
    int32_t setIndex = -1, orbNum = -1;
    sw.Read(setIndex);
    sw.Read(orbNum);
    TCustomOrbitalsSet* set = SavedSet(setIndex);
    TCustomOrbital* orb = nullptr;
    if (set) {
      // An orbital number that NumToOrb rejects leaves the term with its set but no orbital.
      try {
        orb = set->NumToOrb(orbNum);
      } catch (const Exception&) {
        orb = nullptr;
      }
    }
    SetCustomOrbital(set, orb);
  }
  // Reached only when every field has been read.
  FDamaged = false;
}

// ---- TDensObjs --------------------------------------------------------------------------------

TDensObjs::TDensObjs(TWorkMo* workMo, bool ownsItems) : TTypedSavingList<TDensObj>(ownsItems), WorkMo(workMo) {
  SetVersion(kVersion);
  SetMinCompatableVersion(kMinCompatibleVersion);
}

std::unique_ptr<TSavingObj> TDensObjs::CreateX() const { return std::make_unique<TDensObjs>(WorkMo); }

std::unique_ptr<TSavingObj> TDensObjs::CreateChild() const { return std::make_unique<TDensObj>(WorkMo); }

// ---- TDensJob ---------------------------------------------------------------------------------

TDensJob::TDensJob(TWorkMo* workMo) : WorkMo(workMo), FDensObjs(std::make_unique<TDensObjs>(workMo)) {
  SetVersion(kVersion);
  SetMinCompatableVersion(kMinCompatibleVersion);
}

TDensJob::~TDensJob() = default;

std::unique_ptr<TSavingObj> TDensJob::CreateX() const { return std::make_unique<TDensJob>(WorkMo); }

// The job's term list keeps the term; the returned pointer is for setting it up further.
TDensObj* TDensJob::AddTerm(std::unique_ptr<TDensObj> term) {
  TDensObj* p = term.get();
  FDensObjs->Add(std::move(term));
  return p;
}

// A null orbital gives a term with an empty orbital list, which CreateEvaluator turns into a zero
// evaluator.
std::unique_ptr<TDensJob> TDensJob::CreateMoJob(TWorkMo* workMo, TMoUnit* moUnit, TCustomOrbital* mo) {
  auto job = std::make_unique<TDensJob>(workMo);
  auto term = std::make_unique<TDensObj>(workMo);
  term->KindOfDens = TDensObj::kMolecularOrbitals;
  term->Factor = 1.0;
  term->SquareOrbs = false;
  term->ParentMoUnit = moUnit;
  if (mo) term->ParentMOs->Add(mo);
  job->AddTerm(std::move(term));
  return job;
}

std::unique_ptr<TDensJob> TDensJob::CreateCustOrbJob(TWorkMo* workMo, TMoUnit* moUnit, TCustomOrbital* orbital,
                                                     TCustomOrbitalsSet* set) {
  auto job = std::make_unique<TDensJob>(workMo);
  auto term = std::make_unique<TDensObj>(workMo);
  term->KindOfDens = TDensObj::kCustomOrbital;
  term->Factor = 1.0;
  term->SquareOrbs = false;
  term->ParentMoUnit = moUnit;
  term->SetCustomOrbital(set, orbital);
  job->AddTerm(std::move(term));
  return job;
}

// Each term is already scaled and turns its own exceptions into 0, so this sum never raises from a
// term.
double TDensJob::CalcDensInPoint(const TCoords& coords) const {
  double s = 0;
  for (int t = 0; t < FDensObjs->Count(); ++t) s += FDensObjs->Get(t)->CalcDensInPoint(coords);
  return s;
}

// Terms are joined with "+", except a term whose text begins with '-'; an empty term is still
// preceded by "+".
std::string TDensJob::AsString() const {
  std::string s;
  for (int t = 0; t < FDensObjs->Count(); ++t) {
    const std::string term = FDensObjs->Get(t)->AsString();
    if (t > 0 && (term.empty() || term[0] != '-')) s += "+";
    s += term;
  }
  return s;
}

std::unique_ptr<TAtoms> TDensJob::GetAtoms() const {
  auto list = std::make_unique<TAtoms>(false);
  for (int t = 0; t < FDensObjs->Count(); ++t) {
    auto part = FDensObjs->Get(t)->GetAtoms();
    for (int a = 0; a < part->Count(); ++a) list->Add(part->Get(a));
  }
  return list;
}

// The first term's unit, or null for a job without terms.
TMoUnit* TDensJob::GetMainMoUnit() const { return FDensObjs->Count() > 0 ? FDensObjs->Get(0)->ParentMoUnit : nullptr; }

// One deleted term makes the whole job deleted.
bool TDensJob::IsDeleted() const {
  for (int t = 0; t < FDensObjs->Count(); ++t)
    if (FDensObjs->Get(t)->IsDeleted()) return true;
  return false;
}

// The job is savable only when all of its terms are; an empty job is savable.
bool TDensJob::IsSavable() const {
  for (int t = 0; t < FDensObjs->Count(); ++t)
    if (!FDensObjs->Get(t)->IsSavable()) return false;
  return true;
}

bool TDensJob::IsEqualTo2(const TDensJob* other) const { return other && FDensObjs->IsEqualTo(other->FDensObjs.get()); }

void TDensJob::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(Title);
  WriteChild(sw, *FDensObjs);
}

// The old term list is replaced by a fresh one before the children are read into it.
void TDensJob::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  sw.Read(Title);
  auto terms = std::make_unique<TDensObjs>(WorkMo);
  FDensObjs = std::move(terms);
  ReadChild(sw, *FDensObjs);
}

// ---- TDensJobs --------------------------------------------------------------------------------

TDensJobs::TDensJobs(TWorkMo* workMo, bool ownsItems) : TTypedSavingList<TDensJob>(ownsItems), WorkMo(workMo) {
  SetVersion(kVersion);
  SetMinCompatableVersion(kMinCompatibleVersion);
}

std::unique_ptr<TSavingObj> TDensJobs::CreateX() const { return std::make_unique<TDensJobs>(WorkMo); }

std::unique_ptr<TSavingObj> TDensJobs::CreateChild() const { return std::make_unique<TDensJob>(WorkMo); }

// The new list does not own its items; they stay owned by this list.
std::unique_ptr<TDensJobs> TDensJobs::GetNotDeletedList() const {
  auto list = std::make_unique<TDensJobs>(WorkMo, false);
  for (int i = 0; i < Count(); ++i)
    if (!Get(i)->IsDeleted()) list->Add(Get(i));
  return list;
}

// The index counts non-deleted jobs only. Example: with jobs [live, deleted, live], index 1
// returns the third.
TDensJob* TDensJobs::GetNotDeleted(int index) const {
  if (index < 0) return nullptr;
  int k = 0;
  for (int i = 0; i < Count(); ++i) {
    if (Get(i)->IsDeleted()) continue;
    if (k++ == index) return Get(i);
  }
  return nullptr;
}

int TDensJobs::GetNotDeletedCount() const {
  int k = 0;
  for (int i = 0; i < Count(); ++i)
    if (!Get(i)->IsDeleted()) ++k;
  return k;
}

// Only savable jobs are written.
bool TDensJobs::IsNeedToSave(const TSavingObj* item) const {
  const auto* job = dynamic_cast<const TDensJob*>(item);
  return job && job->IsSavable();
}

// ---- TDensJobEvaluator ------------------------------------------------------------------------

TDensJobEvaluator::TDensJobEvaluator(const TDensJob& job) {
  // Each term's evaluator is built once here. bad_alloc propagates, while any other exception
  // leaves a null evaluator, which Evaluate treats as 0 everywhere.
  const TDensObjs& terms = *job.DensObjs();
  terms_.reserve(static_cast<size_t>(terms.Count()));
  for (int t = 0; t < terms.Count(); ++t) {
    const TDensObj* term = terms.Get(t);
    TTerm prepared;
    prepared.Factor = term->Factor;
    try {
      prepared.Evaluator = term->CreateEvaluator();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      prepared.Evaluator = nullptr;  // a term that cannot be prepared gives 0 everywhere
    }
    terms_.push_back(std::move(prepared));
  }
}

TDensJobEvaluator::~TDensJobEvaluator() = default;

void TDensJobEvaluator::Evaluate(const TCoords* points, size_t count, double* out,
                                 std::vector<double>& scratch) const {
  // out is zeroed before the terms are added. scratch grows only when needed and can be reused
  // across calls.
  std::fill(out, out + count, 0.0);
  if (scratch.size() < count) scratch.resize(count);
  double* raw = scratch.data();
  for (const TTerm& term : terms_) {
    if (!term.Evaluator) {
      std::fill(raw, raw + count, 0.0);
    } else {
      // The whole batch is tried first; only when it raises is each point retried alone,
      // overwriting any partial batch output in raw.
      try {
        term.Evaluator->Evaluate(points, count, raw);
      } catch (...) {
        // Find the points where the term raises: 0 there, its value elsewhere.
        for (size_t p = 0; p < count; ++p) {
          try {
            term.Evaluator->Evaluate(points + p, 1, raw + p);
          } catch (...) {
            raw[p] = 0;
          }
        }
      }
    }
    // Terms are added in list order, each scaled by its own Factor.
    for (size_t p = 0; p < count; ++p) out[p] += raw[p] * term.Factor;
  }
}

}  // namespace zt
