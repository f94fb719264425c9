/*
 * Manages sets of orbitals. Each set holds an alpha list and a beta list of orbitals, and the beta
 * pointer may alias the alpha list. A set also holds atoms and a basis that it either owns or
 * shares, and it caches an AO list and an overlap matrix. Spin index 0 or 1 selects the alpha list
 * and 2 selects the beta list. WriteParams and ReadParams must keep the same field order. TMOsSet
 * adds occupation handling and spin natural orbitals. TCustomOrbitalsSets builds sets from stored
 * class names through a registry, and builds basis transformers once through an installed factory.
 */
#include "orbitals/completeness.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/puresets.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "basis/overlap.h"
#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "core/errors.h"
#include "core/format.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/columbus.h"
#include "orbitals/nbo.h"
#include "orbitals/rasorb.h"

namespace zt {

namespace {

// A function-local static exists on first use whatever the order in which translation units are
// initialised. It stays empty until SetBasisTransformersFactory installs a factory.
TBasisTransformersFactory& TransformersFactory() {
  static TBasisTransformersFactory factory;
  return factory;
}

// Maps stored class names to constructors for CreateChildOrbsSet. RegisterSetClass can add an
// entry or overwrite one of these.
std::map<std::string, TCustomOrbitalsSets::TSetFactory>& SetRegistry() {
  static std::map<std::string, TCustomOrbitalsSets::TSetFactory> registry = {
      {"TMOsSet", [] { return std::unique_ptr<TCustomOrbitalsSet>(NewObj<TMOsSet>()); }},
      {"TNaturalOrbitalsSet", [] { return std::unique_ptr<TCustomOrbitalsSet>(NewObj<TNaturalOrbitalsSet>()); }},
      // A stored name without a class of its own: Molden natural orbitals.
      {"TMoldenOrbsSet", [] { return std::unique_ptr<TCustomOrbitalsSet>(NewObj<TNaturalOrbitalsSet>()); }},
      // Orbital files added to a calculation (NBO, RASORB/PROORB, Columbus mocoef).
      {"TXNBOsSet", [] { return std::unique_ptr<TCustomOrbitalsSet>(NewObj<TXNBOsSet>()); }},
      {"TRASORBOrbitalsSet", [] { return std::unique_ptr<TCustomOrbitalsSet>(NewObj<TRASORBOrbitalsSet>()); }},
      {"TColumbusOrbitalsSet", [] { return std::unique_ptr<TCustomOrbitalsSet>(NewObj<TColumbusOrbitalsSet>()); }},
  };
  return registry;
}

// Returns -1 both for a null list and for an orbital not in the list, so callers test only for >=
// 0.
int IndexOfOrb(const TCustomOrbitals* orbs, const TCustomOrbital* orb) {
  return orbs ? orbs->IndexOf(orb) : -1;
}

}  // namespace

// Sets whose transformers are already built keep them, because UpdateAllBasisTransformers calls
// the factory only while FAllBasisTransformers is empty.
void SetBasisTransformersFactory(TBasisTransformersFactory factory) { TransformersFactory() = std::move(factory); }

const TBasisTransformersFactory& GetBasisTransformersFactory() { return TransformersFactory(); }

// ---- TCustomOrbitalsSet: creation, lists ------------------------------------------------------

TCustomOrbitalsSet::TCustomOrbitalsSet() = default;

// The cached AO list is dropped before the atoms it was built from. Atoms and basis are deleted
// only when this set owns them.
TCustomOrbitalsSet::~TCustomOrbitalsSet() {
  FAOs.reset();
  FreeLists();
  if (OwnAtoms) delete Atoms;
  Atoms = nullptr;
  if (OwnBasis) delete Basis;
  Basis = nullptr;
}

// In a restricted set the beta pointer may alias the alpha list, so that list is deleted once.
// Both slots are null afterwards.
void TCustomOrbitalsSet::FreeLists() {
  if (FBetaOrbitals != FAlphaOrbitals) delete FBetaOrbitals;
  delete FAlphaOrbitals;
  FAlphaOrbitals = nullptr;
  FBetaOrbitals = nullptr;
}

// Forgets both lists without deleting them, so whoever calls this must already hold them
// elsewhere.
void TCustomOrbitalsSet::ReleaseLists() {
  FAlphaOrbitals = nullptr;
  FBetaOrbitals = nullptr;
}

void TCustomOrbitalsSet::SetLists(TCustomOrbitals* alpha, TCustomOrbitals* beta) {
  // Lists handed over again must not be freed on the way.
  if (FAlphaOrbitals == alpha || FAlphaOrbitals == beta) FAlphaOrbitals = nullptr;
  // For example, SetLists(FAlphaOrbitals, nullptr) keeps the current alpha list alive and deletes
  // only a separate old beta list.
  if (FBetaOrbitals == alpha || FBetaOrbitals == beta) FBetaOrbitals = nullptr;
  FreeLists();
  FAlphaOrbitals = alpha;
  FBetaOrbitals = beta;
  // The back-pointer lets each list reach its set.
  if (alpha) alpha->ParentOrbitalsSet = this;
  if (beta) beta->ParentOrbitalsSet = this;
}

void TCustomOrbitalsSet::SetLists(std::unique_ptr<TCustomOrbitals> alpha, std::unique_ptr<TCustomOrbitals> beta) {
  SetLists(alpha.release(), beta.release());
}

TCustomOrbitals* TCustomOrbitalsSet::OwnBetaList() const {
  // Gives the beta list only when the set is unrestricted and the list is separate from alpha,
  // otherwise null.
  return (IsUHF && FBetaOrbitals != FAlphaOrbitals) ? FBetaOrbitals : nullptr;
}

std::unique_ptr<TCustomOrbitals> TCustomOrbitalsSet::CreateChildOrbs() {
  // The virtual NewOrbitals picks the list class, so a TMOsSet gets TMOs and a natural set gets
  // TNaturalOrbitals.
  auto orbs = NewOrbitals();
  orbs->ParentOrbitalsSet = this;
  return orbs;
}

TCustomOrbitals* TCustomOrbitalsSet::EnsureList(int orbSpin) {
  // Spin 2 selects the beta slot and every other value selects alpha. A missing list is created
  // empty and owned by the set.
  TCustomOrbitals*& slot = orbSpin == 2 ? FBetaOrbitals : FAlphaOrbitals;
  if (!slot) slot = CreateChildOrbs().release();
  return slot;
}

// ---- orbitals ---------------------------------------------------------------------------------

TCustomOrbital* TCustomOrbitalsSet::AddOrb(std::unique_ptr<TCustomOrbital> orb, int orbSpin) {
  // A null orbital or a spin outside 0..2 returns nullptr, and the orbital is destroyed with its
  // unique_ptr.
  if (!orb || orbSpin < 0 || orbSpin > 2) return nullptr;
  return EnsureList(orbSpin)->AddOrb(std::move(orb));
}

TCustomOrbital* TCustomOrbitalsSet::InsertOrb(std::unique_ptr<TCustomOrbital> orb, int orbSpin, int index) {
  if (!orb || orbSpin < 0 || orbSpin > 2) return nullptr;
  TCustomOrbitals* list = EnsureList(orbSpin);
  // The bound is Count()+1, so index may equal Count() and the orbital is appended.
  CheckListIndex(index, list->Count() + 1);
  TCustomOrbital* p = orb.release();
  list->Insert(index, p);
  // Later IDs shift by one. Inserting at index 1 into IDs 1,2,3 gives the new orbital ID 2 and
  // turns the old 2,3 into 3,4.
  p->OrbitalID = index + 1;
  for (int i = index + 1; i < list->Count(); ++i) list->Get(i)->OrbitalID += 1;
  return p;
}

TCustomOrbitals* TCustomOrbitalsSet::GetOrbsSet(int orbSpin) const {
  if (orbSpin == 0 || orbSpin == 1) return FAlphaOrbitals;
  if (orbSpin == 2) return FBetaOrbitals;
  return nullptr;
}

TCustomOrbital* TCustomOrbitalsSet::GetOrb(int i, int orbSpin) const {
  TCustomOrbitals* list = GetOrbsSet(orbSpin);
  return list ? list->Get(i) : nullptr;
}

TCustomOrbital* TCustomOrbitalsSet::GetOrbByOriginalNum(int num, int orbSpin) const {
  TCustomOrbitals* list = GetOrbsSet(orbSpin);
  return list ? list->GetByOriginalNum(num) : nullptr;
}

int TCustomOrbitalsSet::GetOrbCount(int orbSpin) const {
  TCustomOrbitals* list = GetOrbsSet(orbSpin);
  return list ? list->Count() : 0;
}

// Unlike GetOrbCount, this returns -1 rather than 0 when there is no alpha list, and it counts
// only alpha.
int TCustomOrbitalsSet::Count() const { return FAlphaOrbitals ? FAlphaOrbitals->Count() : -1; }

int TCustomOrbitalsSet::GetOrbsSpin(const TCustomOrbitals* orbs) const {
  if (!IsUHF) return 0;
  // Any list other than alpha reports 2, including null or a list from another set.
  return orbs == FAlphaOrbitals ? 1 : 2;
}

int TCustomOrbitalsSet::GetSpinProjection(const TCustomOrbital* orb) const {
  if (!IsUHF) return 0;
  // An orbital not found in alpha reports 2 even when it is not in beta either.
  return IndexOfOrb(FAlphaOrbitals, orb) >= 0 ? 1 : 2;
}

TCustomOrbitals* TCustomOrbitalsSet::GetParentOrbs(const TCustomOrbital* orb) const {
  if (IndexOfOrb(FAlphaOrbitals, orb) >= 0) return FAlphaOrbitals;
  if (IsUHF && IndexOfOrb(FBetaOrbitals, orb) >= 0) return FBetaOrbitals;
  return nullptr;
}

// Numbering is flat, alpha first and then beta. With 10 alpha orbitals in an unrestricted set, n =
// 12 maps to beta index 2. A restricted set sends every n to alpha. OrbToNum is the inverse.
TCustomOrbital* TCustomOrbitalsSet::NumToOrb(int n) const {
  if (n < 0 || !FAlphaOrbitals) return nullptr;
  const int a = FAlphaOrbitals->Count();
  if (IsUHF && n >= a) return FBetaOrbitals ? FBetaOrbitals->Get(n - a) : nullptr;
  return FAlphaOrbitals->Get(n);
}

int TCustomOrbitalsSet::OrbToNum(const TCustomOrbital* orb) const {
  const int i = IndexOfOrb(FAlphaOrbitals, orb);
  if (i >= 0) return i;
  if (IsUHF) {
    const int j = IndexOfOrb(FBetaOrbitals, orb);
    if (j >= 0) return j + (FAlphaOrbitals ? FAlphaOrbitals->Count() : 0);
  }
  return -1;
}

std::string TCustomOrbitalsSet::GetOrbName2(const TCustomOrbital* orb) const {
  const int i = IndexOfOrb(FAlphaOrbitals, orb);
  // A restricted set returns i+1 even when the orbital is absent, which gives "0".
  if (!IsUHF) return IntToStr(i + 1);
  std::string s;
  // In an unrestricted set the 5th alpha orbital gives "5alph". If beta aliases alpha both parts
  // are appended, giving "5alph5beta". An orbital in neither list gives "".
  if (i >= 0) s += IntToStr(i + 1) + "alph";
  const int j = IndexOfOrb(FBetaOrbitals, orb);
  if (j >= 0) s += IntToStr(j + 1) + "beta";
  return s;
}

int TCustomOrbitalsSet::GetNumberOfBasisFunctions() const {
  // The count of basis functions is taken as the coefficient count of the first alpha orbital, or
  // 0 when there is none.
  return (FAlphaOrbitals && FAlphaOrbitals->Count() > 0) ? FAlphaOrbitals->Get(0)->Size() : 0;
}

void TCustomOrbitalsSet::SetInitialNamesToOrbs() {
  // A window of orbitals is named by the file's numbers, as its amplitudes name them.
  const auto name = [](TCustomOrbitals* list, const std::string& spin) {
    if (!list) return;
    // The choice between the file's numbers and position+1 is made per list. In an unrestricted
    // set the names carry "a" or "b", and in a restricted set no suffix.
    const bool window = HasMissingOrbitals(list);
    for (int i = 0; i < list->Count(); ++i)
      list->Get(i)->SetInitialName(window ? list->Get(i)->OrbitalID : i + 1, spin);
  };
  if (IsUHF) {
    name(FAlphaOrbitals, "a");
    name(FBetaOrbitals, "b");
  } else {
    name(FAlphaOrbitals, "");
  }
}

void TCustomOrbitalsSet::SetAutoText() {
  if (!Atoms) return;
  auto label = [this](TCustomOrbitals* orbs) {
    if (!orbs) return;
    for (int i = 0; i < orbs->Count(); ++i) {
      TCustomOrbital* orb = orbs->Get(i);
      // Each orbital is labelled from the AO with its largest coefficient. With main quantum
      // number 2, a SymmetryToStr of "p" and atom "O", the text is "2p(O)". Orbitals with no such
      // index, or whose AO or atom is not found, keep their text.
      const int k = orb->GetIndexOfMaxCoeff();
      if (k < 0) continue;
      TAO* ao = Atoms->GetAO(k);
      TAtom* atom = Atoms->GetAtom(k);
      if (!ao || !atom) continue;
      orb->SetText(IntToStr(atom->AOs.GetMainQuantumNum(ao)) + SymmetryToStr(ao->Symmetry) + "(" + atom->Name + ")");
    }
  };
  label(FAlphaOrbitals);
  // An aliased beta list is not labelled twice.
  if (FBetaOrbitals != FAlphaOrbitals) label(FBetaOrbitals);
}

// Adds value to the occupation of every orbital whose symmetry equals symm. The beta list is
// included only when the set is unrestricted and the list is separate.
void TCustomOrbitalsSet::IncreaseOccsBy(double value, std::string_view symm) {
  auto inc = [&](TCustomOrbitals* orbs) {
    if (!orbs) return;
    for (int i = 0; i < orbs->Count(); ++i)
      if (orbs->Get(i)->Symmetry() == symm) orbs->Get(i)->OccupationNum += value;
  };
  inc(FAlphaOrbitals);
  if (IsUHF && FBetaOrbitals != FAlphaOrbitals) inc(FBetaOrbitals);
}

// Each generated sort forwards to the lists. Beta is sorted only when the set is unrestricted and
// the list is separate, so an aliased list is not sorted twice.
#define ZT_SET_SORT(Name)                                                       \
  void TCustomOrbitalsSet::Name() {                                             \
    if (FAlphaOrbitals) FAlphaOrbitals->Name();                                 \
    if (IsUHF && FBetaOrbitals && FBetaOrbitals != FAlphaOrbitals) FBetaOrbitals->Name(); \
  }
ZT_SET_SORT(SortByEnergy)
ZT_SET_SORT(SortByOcc)
ZT_SET_SORT(SortBySymm)
ZT_SET_SORT(SortByOccSymm)
ZT_SET_SORT(SortBySymmOcc)
ZT_SET_SORT(SortByOriginalNum)
#undef ZT_SET_SORT

// ---- orbital lines ----------------------------------------------------------------------------

std::string TCustomOrbitalsSet::GetAsString(int ind, const TCustomOrbital& orb, int orbSpin) const {
  // Prints the 1-based position with its spin letter, then the orbital text, then OrbitalID. Index
  // 0 on spin 2 prints "   1b" in front.
  const char* fmt = orbSpin == 1 ? "%4da %s  %d" : (orbSpin == 2 ? "%4db %s  %d" : "%4d %s  %d");
  return Format(fmt, {ind + 1, orb.AsString(HasEnergy()), orb.OrbitalID});
}

std::string TCustomOrbitalsSet::GetAsString(const TCustomOrbitals& orbs, const TCustomOrbital& orb) const {
  // The position comes from IndexOf, so an orbital foreign to orbs prints as 0.
  return GetAsString(orbs.IndexOf(&orb), orb, GetOrbsSpin(&orbs));
}

// Appends to strings without clearing them. An unrestricted set lists alpha and then beta.
void TCustomOrbitalsSet::GetAsStringList(std::vector<std::string>& strings) const {
  if (IsUHF) {
    if (FAlphaOrbitals)
      for (int i = 0; i < FAlphaOrbitals->Count(); ++i) strings.push_back(GetAsString(i, *FAlphaOrbitals->Get(i), 1));
    if (FBetaOrbitals)
      for (int i = 0; i < FBetaOrbitals->Count(); ++i) strings.push_back(GetAsString(i, *FBetaOrbitals->Get(i), 2));
  } else if (FAlphaOrbitals) {
    for (int i = 0; i < FAlphaOrbitals->Count(); ++i) strings.push_back(GetAsString(i, *FAlphaOrbitals->Get(i), 0));
  }
}

std::vector<std::string> TCustomOrbitalsSet::GetAsStringList() const {
  std::vector<std::string> r;
  GetAsStringList(r);
  return r;
}

// ---- atoms, basis, overlap --------------------------------------------------------------------

TAOs* TCustomOrbitalsSet::AOs() const {
  // Built lazily from Atoms and kept until SetAOs or ReadParams replaces the atoms. It stays null
  // without atoms.
  if (!FAOs && Atoms) FAOs = Atoms->GetListOfAOs();
  return FAOs.get();
}

void TCustomOrbitalsSet::SetAOs(std::unique_ptr<TAOs> aos) { FAOs = std::move(aos); }

std::unique_ptr<TAOStructure> TCustomOrbitalsSet::GetAOStructure() const {
  // A new structure is built on each call, and null is returned without atoms.
  if (!Atoms) return nullptr;
  return std::make_unique<TAOStructure>(*Atoms, AOsOrdering);
}

bool TCustomOrbitalsSet::SetOverlapMatrix(std::unique_ptr<TQMatrix> m) {
  const int n = GetNumberOfBasisFunctions();
  // The size is checked only once orbitals define n. With no orbitals any non-null matrix is
  // accepted.
  if (!m || (n > 0 && m->Size() != n)) {
    // Indexing a matrix of another order by basis function would read outside it.
    return false;
  }
  FOverlapMatrix = std::move(m);
  return true;
}

bool TCustomOrbitalsSet::TryOverlapFromLCAO() {
  // Any exception, or a missing coefficient matrix, returns false so that the caller can fall back
  // to the basis. The caller checks first that an alpha list exists.
  try {
    TQMatrix* lcao = FAlphaOrbitals->LCAOMatrix();
    if (!lcao) return false;
    return SetOverlapMatrix(GetOverlapMatrix(*lcao));
  } catch (...) {
    return false;
  }
}

bool TCustomOrbitalsSet::TryOverlapFromBasis() {
  // Fails with no basis or an empty basis, and also when CalcOverlap throws.
  if (!Basis || Basis->IsEmpty()) return false;
  try {
    return SetOverlapMatrix(CalcOverlap(*Basis));
  } catch (...) {
    return false;
  }
}

bool TCustomOrbitalsSet::CalcOverlapMatrix(bool forceFromBasis) {
  // A cached matrix is returned even when forceFromBasis is set.
  if (FOverlapMatrix) return true;
  if (!forceFromBasis) {
    const int n = GetNumberOfBasisFunctions();
    // The coefficient route is taken only for a square set, for example 24 orbitals of 24
    // coefficients. A set of 20 orbitals over 24 functions goes to the basis.
    if (FAlphaOrbitals && n > 0 && FAlphaOrbitals->Count() == n && TryOverlapFromLCAO()) return true;
  }
  return TryOverlapFromBasis();
}

// Builds P = Σ n·c·cᵀ over alpha minus the same sum over beta, on an n×n matrix that starts at
// zero. Without both lists the zero matrix is returned. If beta aliases alpha the terms cancel to
// zero.
std::unique_ptr<TQMatrix> TCustomOrbitalsSet::CalcSpinDensityMatrix() const {
  const int n = GetNumberOfBasisFunctions();
  auto p = std::make_unique<TQMatrix>(n);
  if (!FAlphaOrbitals || !FBetaOrbitals) return p;
  auto add = [&](const TCustomOrbitals& orbs, double sign) {
    for (int k = 0; k < orbs.Count(); ++k) {
      const TCustomOrbital* orb = orbs.Get(k);
      const double w = sign * orb->OccupationNum;
      // Zero occupations add nothing and are skipped. Coefficients past n are ignored.
      if (w == 0) continue;
      const int len = std::min(orb->Size(), n);
      for (int i = 0; i < len; ++i) {
        const double ci = w * orb->OccList[i];
        double* row = p->RowData(i);
        // An alpha orbital with occupation 1 and coefficients (1,0) adds 1 to P[0][0] only.
        for (int j = 0; j < len; ++j) row[j] += ci * orb->OccList[j];
      }
    }
  };
  add(*FAlphaOrbitals, 1.0);
  add(*FBetaOrbitals, -1.0);
  return p;
}

std::unique_ptr<TNaturalOrbitalsSet> TCustomOrbitalsSet::CalcSpinNaturalOrbitalsSet(const TQMatrix*) const {
  // The base set has no spin natural orbitals. TMOsSet overrides this.
  return nullptr;
}

std::unique_ptr<TCustomOrbitalsSet> TCustomOrbitalsSet::GenPureMOsSet(bool spDel) const {
  return ::zt::GenPureMOsSet(*this, spDel);
}

// ---- copies -----------------------------------------------------------------------------------

void TCustomOrbitalsSet::CopyKindFrom(const TCustomOrbitalsSet& source) {
  // Atoms and basis are shared without taking ownership. The lists are converted into this set's
  // own orbital classes. Beta is copied only from an unrestricted source. The old lists are freed
  // by SetLists.
  IsUHF = source.IsUHF;
  AOsOrdering = source.AOsOrdering;
  Atoms = source.Atoms;
  OwnAtoms = false;
  Basis = source.Basis;
  OwnBasis = false;
  std::unique_ptr<TCustomOrbitals> alpha, beta;
  if (source.FAlphaOrbitals) {
    alpha = CreateChildOrbs();
    alpha->ConvertFromCustomOrbs(*source.FAlphaOrbitals);
  }
  if (source.IsUHF && source.FBetaOrbitals) {
    beta = CreateChildOrbs();
    beta->ConvertFromCustomOrbs(*source.FBetaOrbitals);
  }
  SetLists(std::move(alpha), std::move(beta));
}

std::unique_ptr<TCustomOrbitalsSet> TCustomOrbitalsSet::GetFullCopy() const {
  auto base = CreateX();
  auto* set = dynamic_cast<TCustomOrbitalsSet*>(base.get());
  // The copy must have exactly this set's dynamic class, otherwise EAbstractError is thrown before
  // anything is read.
  if (!set || typeid(*set) != typeid(*this)) throw EAbstractError();
  base.release();
  std::unique_ptr<TCustomOrbitalsSet> copy(set);
  // The shared atoms are known before the blob is read, so that an owned basis binds to them.
  if (!OwnAtoms) copy->Atoms = Atoms;
  // The copy is filled by a round trip through the stored form. Shared atoms and basis are then
  // pointed back at this set's objects.
  copy->GetFromStreamAndFreeStream(GetInStream());
  if (!copy->OwnAtoms) copy->Atoms = Atoms;
  if (!copy->OwnBasis) copy->Basis = Basis;
  auto recopy = [](TCustomOrbitals* to, const TCustomOrbitals* from) {
    if (!to || !from) return;
    const int n = std::min(to->Count(), from->Count());
    // Coefficients and occupations are then taken from this set's live orbitals for the positions
    // that both sets have.
    for (int i = 0; i < n; ++i) {
      to->Get(i)->OccList = from->Get(i)->OccList;
      to->Get(i)->OccupationNum = from->Get(i)->OccupationNum;
    }
  };
  recopy(copy->FAlphaOrbitals, FAlphaOrbitals);
  if (IsUHF) recopy(copy->FBetaOrbitals, FBetaOrbitals);
  return copy;
}

// ---- stored form ------------------------------------------------------------------------------

void TCustomOrbitalsSet::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  // The order is base fields, ordering, energy flag, alpha flag and block, beta flag and block,
  // IsUHF, Name, atoms flag and block, basis flag and block. ReadParams reads the same order. An
  // aliased beta list is written a second time and reads back as its own list.
  TSavingCollectionItem::WriteParams(stream, sw);
  sw.Write(static_cast<int32_t>(AOsOrdering));
  sw.Write(HasEnergy());
  sw.Write(FAlphaOrbitals != nullptr);
  if (FAlphaOrbitals) WriteChild(sw, *FAlphaOrbitals);
  sw.Write(FBetaOrbitals != nullptr);
  if (FBetaOrbitals) WriteChild(sw, *FBetaOrbitals);
  sw.Write(IsUHF);
  sw.Write(Name);
  sw.Write(OwnAtoms);
  if (OwnAtoms && Atoms)
    WriteChild(sw, *Atoms);
  else if (OwnAtoms)
    WriteChild(sw, TAtoms());
  sw.Write(OwnBasis);
  if (OwnBasis && Basis)
    WriteChild(sw, *Basis);
  else if (OwnBasis)
    WriteChild(sw, TBasis(Atoms));
}

void TCustomOrbitalsSet::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingCollectionItem::ReadParams(stream, sw);
  // The current value seeds the read.
  int32_t ordering = AOsOrdering;
  sw.Read(ordering);
  AOsOrdering = ordering;
  sw.Read(FHasEnergy);

  auto readList = [&]() -> std::unique_ptr<TCustomOrbitals> {
    bool present = false;
    sw.Read(present);
    if (!present) return nullptr;
    auto block = sw.ReadChildBlock();
    auto orbs = CreateChildOrbs();
    orbs->GetFromStreamAndFreeStream(std::move(block));
    return orbs;
  };
  auto alpha = readList();
  if (alpha) {
    // Hand the list over at once, so that what was read stays when a later field is damaged.
    SetLists(alpha.release(), FBetaOrbitals == FAlphaOrbitals ? nullptr : FBetaOrbitals);
  }
  auto beta = readList();
  if (beta) {
    // The old beta is deleted only when it is separate from the alpha list just installed.
    if (FBetaOrbitals != FAlphaOrbitals) delete FBetaOrbitals;
    FBetaOrbitals = beta.release();
    FBetaOrbitals->ParentOrbitalsSet = this;
  }
  sw.Read(IsUHF);
  sw.Read(Name);

  bool ownAtoms = false;
  sw.Read(ownAtoms);
  if (ownAtoms) {
    auto block = sw.ReadChildBlock();
    auto atoms = std::make_unique<TAtoms>(true);
    atoms->GetFromStreamAndFreeStream(std::move(block));
    atoms->SetSelfAsParentToAtoms();
    atoms->SetParentAtomsToAOs();
    // The cached AO list belongs to the old atoms and is dropped with them.
    FAOs.reset();
    if (OwnAtoms) delete Atoms;
    Atoms = atoms.release();
    OwnAtoms = true;
  } else if (OwnAtoms) {
    FAOs.reset();
    delete Atoms;
    Atoms = nullptr;
    OwnAtoms = false;
  }

  bool ownBasis = false;
  sw.Read(ownBasis);
  if (ownBasis) {
    auto block = sw.ReadChildBlock();
    // The basis binds to the Atoms just read, so atoms must be read before the basis.
    auto basis = std::make_unique<TBasis>(Atoms);
    basis->GetFromStreamAndFreeStream(std::move(block));
    if (OwnBasis) delete Basis;
    Basis = basis.release();
    OwnBasis = true;
  } else if (OwnBasis) {
    delete Basis;
    Basis = nullptr;
    OwnBasis = false;
  }
}

// ---- TMOsSet ----------------------------------------------------------------------------------

TMOsSet::TMOsSet(TCustomOrbitals* alphaMOs, TCustomOrbitals* betaMOs, bool aIsUHF, TAtoms* aAtoms, std::string aName,
                 int aQCSoftware) {
  AOsOrdering = aQCSoftware;
  FHasEnergy = true;
  // The lists are taken over while the atoms stay shared.
  SetLists(alphaMOs, betaMOs);
  Name = std::move(aName);
  Atoms = aAtoms;
  OwnAtoms = false;
  IsUHF = aIsUHF;
  // IsUHF is set first because the names depend on it for their spin suffix.
  SetInitialNamesToOrbs();
}

std::unique_ptr<TCustomOrbitals> TMOsSet::NewOrbitals() const { return std::make_unique<TMOs>(); }

std::unique_ptr<TCustomOrbital> TMOsSet::NewOrbital(int n) const { return std::make_unique<TMO>(n); }

bool TMOsSet::IsROHF() const {
  // A restricted set counts as ROHF when any orbital has an occupation within kOccupiedThreshold
  // of 1.
  if (IsUHF || !FAlphaOrbitals) return false;
  for (int i = 0; i < FAlphaOrbitals->Count(); ++i)
    if (std::fabs(FAlphaOrbitals->Get(i)->OccupationNum - 1) < kOccupiedThreshold) return true;
  return false;
}

int TMOsSet::GetNumberOfAlphaElectrons() const { return FAlphaOrbitals ? FAlphaOrbitals->GetOccupiedNumber() : 0; }

int TMOsSet::GetNumberOfBetaElectrons() const {
  // In ROHF there is no beta list to count, so the beta electrons are counted from the alpha list.
  if (IsROHF()) return FAlphaOrbitals->GetOccupiedNumberBeta();
  return FBetaOrbitals ? FBetaOrbitals->GetOccupiedNumber() : 0;
}

// Occupations follow OrbitalID, not position. With na = 5 and nb = 3 in a restricted set, IDs 1-3
// get 2, IDs 4-5 get 1 and higher IDs get 0. When nb exceeds na the first branch wins.
void TMOsSet::SetOccs(int na, int nb) {
  if (IsUHF) {
    if (FAlphaOrbitals)
      for (int i = 0; i < FAlphaOrbitals->Count(); ++i) {
        TCustomOrbital* orb = FAlphaOrbitals->Get(i);
        orb->OccupationNum = orb->OrbitalID <= na ? 1 : 0;
      }
    if (FBetaOrbitals)
      for (int i = 0; i < FBetaOrbitals->Count(); ++i) {
        TCustomOrbital* orb = FBetaOrbitals->Get(i);
        orb->OccupationNum = orb->OrbitalID <= nb ? 1 : 0;
      }
    return;
  }
  if (!FAlphaOrbitals) return;
  for (int i = 0; i < FAlphaOrbitals->Count(); ++i) {
    TCustomOrbital* orb = FAlphaOrbitals->Get(i);
    if (orb->OrbitalID <= nb)
      orb->OccupationNum = 2;
    else if (orb->OrbitalID > na)
      orb->OccupationNum = 0;
    else
      orb->OccupationNum = 1;
  }
}

std::unique_ptr<TNaturalOrbitalsSet> TMOsSet::CalcSpinNaturalOrbitalsSet(const TQMatrix* s) const {
  const int n = GetNumberOfBasisFunctions();
  if (!s) s = OverlapMatrix();
  // Needs an overlap of order n, either passed in or cached, otherwise it returns null.
  if (n == 0 || !s || s->Size() != n) return nullptr;
  try {
    auto p = CalcSpinDensityMatrix();
    auto sm12 = GetSm12(s);
    if (!sm12) return nullptr;
    // S^1/2 is formed as S·S^-1/2. Eigenvectors U of the transformed P then give AO coefficients
    // S^-1/2·U with their eigenvalues as occupations.
    auto s12 = TQMatrix::Mult(s, sm12.get());
    if (!s12) return nullptr;
    auto pt = p->GetOrtogTransformed(*s12);  // S^1/2 P S^1/2 (S^1/2 is symmetric)
    std::unique_ptr<TQMatrix> vectors;
    std::unique_ptr<TOneDList> values;
    if (!Eigen1Symm(*pt, vectors, values) || !vectors || !values) return nullptr;
    auto coefs = TQMatrix::Mult(sm12.get(), vectors.get());  // column k: S^-1/2 u_k
    if (!coefs) return nullptr;

    auto set = NewObj<TNaturalOrbitalsSet>();
    set->Name = "Spin natural orbitals from \"" + Name + "\"";
    set->AOsOrdering = AOsOrdering;
    set->Atoms = Atoms;
    // The new set points at this set's atoms and basis.
    set->Basis = Basis;
    auto orbs = set->CreateChildOrbs();
    std::vector<int> order(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) order[k] = k;
    // Sorts occupations in descending order and keeps the eigen order for ties. The values (-0.2,
    // 0.9, 0) give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return values->GetItem(a) > values->GetItem(b); });
    for (int k : order) {
      auto orb = set->CreateChildOrb(n);
      orb->OccupationNum = values->GetItem(k);
      for (int i = 0; i < n; ++i) orb->OccList[i] = coefs->GetItem(i, k);
      orbs->AddOrb(std::move(orb));
    }
    set->SetLists(orbs.release(), nullptr);
    set->SetInitialNamesToOrbs();
    return set;
  } catch (const EInterrupted&) {
    throw;
  } catch (...) {
    return nullptr;
  }
}

// Detaches lists, atoms and basis, so destroying the set when set leaves scope deletes none of
// them. The caller must already hold them.
void TMOsSet::ClearAndFreeButSaveObj(std::unique_ptr<TMOsSet> set) {
  if (!set) return;
  set->ReleaseLists();
  set->Atoms = nullptr;
  set->OwnAtoms = false;
  set->Basis = nullptr;
  set->OwnBasis = false;
}

// ---- TNaturalOrbitalsSet ----------------------------------------------------------------------

std::unique_ptr<TCustomOrbitals> TNaturalOrbitalsSet::NewOrbitals() const { return std::make_unique<TNaturalOrbitals>(); }

std::unique_ptr<TCustomOrbital> TNaturalOrbitalsSet::NewOrbital(int n) const {
  return std::make_unique<TNaturalOrbital>(n);
}

// ---- TCustomOrbitalsSets ----------------------------------------------------------------------

TCustomOrbitalsSets::TCustomOrbitalsSets() : TSavingCollection(true) {}

TCustomOrbitalsSets::~TCustomOrbitalsSets() {
  // The transformers refer to the sets' lists: they go first.
  FAllBasisTransformers.reset();
}

void TCustomOrbitalsSets::RegisterSetClass(const std::string& className, TSetFactory factory) {
  // Replaces any factory already stored under the name.
  SetRegistry()[className] = std::move(factory);
}

bool TCustomOrbitalsSets::IsRegisteredSetClass(const std::string& className) {
  return SetRegistry().count(className) > 0;
}

std::unique_ptr<TCustomOrbitalsSet> TCustomOrbitalsSets::CreateChildOrbsSet(const std::string& className) {
  auto it = SetRegistry().find(className);
  // Unknown names and empty factories give null.
  if (it == SetRegistry().end() || !it->second) return nullptr;
  return it->second();
}

std::unique_ptr<TSavingCollectionItem> TCustomOrbitalsSets::CreateChildByClassName(const std::string& name) const {
  return CreateChildOrbsSet(name);
}

int TCustomOrbitalsSets::Add(TSavingObj* item) {
  // Rejects items that are not orbital sets. A null item goes through to the base.
  if (item && !dynamic_cast<TCustomOrbitalsSet*>(item)) throw EConvertError("Invalid class typecast");
  return TSavingCollection::Add(item);
}

// A set that is not in the collection returns -1 and leaves the transformers untouched. Otherwise
// the transformers drop whatever refers to the set's lists before the set is removed.
int TCustomOrbitalsSets::Remove(const TSavingObj* item) {
  const int i = IndexOf(item);
  if (i < 0) return -1;
  if (FAllBasisTransformers) {
    const auto* set = static_cast<const TCustomOrbitalsSet*>(item);
    // The static_cast relies on Add having admitted only TCustomOrbitalsSet items.
    FAllBasisTransformers->RemoveDeleted(set->FAlphaOrbitals, set->FBetaOrbitals);
  }
  return TSavingCollection::Remove(item);
}

void TCustomOrbitalsSets::UpdateAllBasisTransformers(const TCustomOrbitalsSet*) {
  // Built once from the factory, and the argument is unused. Without a factory this stays null and
  // GetBasisTransformers returns an empty list.
  if (!FAllBasisTransformers && TransformersFactory()) FAllBasisTransformers = TransformersFactory()();
}

std::vector<TBasisTransformerSemiSimp*> TCustomOrbitalsSets::GetBasisTransformers(const TCustomOrbitalsSet* mainMOsSet,
                                                                                  const TCustomOrbitalsSet*,
                                                                                  const TCustomOrbitals* aTargetOrbs,
                                                                                  bool doNotReturnIdenty,
                                                                                  bool onlySimple) {
  UpdateAllBasisTransformers(mainMOsSet);
  std::vector<TBasisTransformerSemiSimp*> r;
  // Lists the semi-simple transformers for aTargetOrbs. The second set argument is unused.
  if (FAllBasisTransformers) FAllBasisTransformers->CollectSemiSimp(aTargetOrbs, doNotReturnIdenty, onlySimple, r);
  return r;
}

std::vector<TBasisTransformerAB*> TCustomOrbitalsSets::GetBasisTransformerABs(const TCustomOrbitalsSet*,
                                                                              const TCustomOrbitalsSet*, bool) const {
  // Always returns an empty list.
  return {};
}

}  // namespace zt
