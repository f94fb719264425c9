/*
 * Implements the calculation unit: how it is built, how the alpha and beta units of an
 * unrestricted result are linked and freed, and the properties that any unit forwards to the unit
 * holding the shared objects. Atoms, basis and spectra are each kept as a raw pointer plus an
 * optional owning pointer. A twin refers to the objects its alpha owns, and the setters re-point a
 * mutually linked twin that used the old object. Lazily built objects such as the main MO set, the
 * pure set, the 3D molecule and the custom sets live on Owner(). An import calls CreateEmpty,
 * fills the unit, sets the kind, calls MakeBetaTwin when unrestricted, and finishes with
 * BuildAfterKindSet; the destructor detaches the twin from everything before freeing it in a fixed
 * order.
 */
#include "orbitals/calculation.h"

#include <algorithm>
#include <vector>

#include "basis/basis.h"
#include "basis/dipole.h"
#include "chem/ecp.h"
#include "chem/molecule3d.h"
#include "chem/shells.h"
#include "core/format.h"
#include "core/iostream.h"
#include "core/textutil.h"
#include "orbitals/amplitudes.h"
#include "orbitals/puresets.h"
#include "orbitals/spectra.h"

namespace zt {

namespace {
// Accuracy used for every level formation: FormLevels passes this constant, not
// AccuracyInOptMoList, and SetKindActiveOrb resets AccuracyInOptMoList to it.
constexpr double kDefaultLevelAccuracy = 0.1;
// Display name given to the main MO set that MOsSet builds.
constexpr const char* kMainSetName = "Main molecular orbitals";
// Stored class name of the natural-transition-orbital sets: their excited states own them.
constexpr const char* kNTOSetClassName = "TNaturalTransitionOrbitalsSet";

// One entry of the name-to-code table; several programs share kOrderMolden, so the codes are not
// unique.
struct TProgramOrdering {
  const char* name;
  int code;
};
// "turbomole" is the order of its Molden files; "cfour ls" the order the CFOUR loader produces.
constexpr TProgramOrdering kProgramOrderings[] = {
    {"default", kOrderDefault}, {"gamess", kOrderGamess},   {"gaussian", kOrderGaussian},
    {"qchem", kOrderQChem},     {"nwchem", kOrderNWChem},   {"cfour", kOrderCFourMolden},
    {"cfour ls", kOrderCFourMolden2}, {"spartan", kOrderSpartan}, {"molpro", kOrderMolden},
    {"orca", kOrderMolden},     {"turbomole", kOrderMolden}, {"dirac", kOrderDirac},
};
}  // namespace

// Trims and lower-cases the name, then compares whole strings, so "  Gaussian " gives
// kOrderGaussian while "gaussian09" matches nothing.
int AOsOrderingOfProgram(const std::string& softWareName) {
  const std::string s = LowerCase(Trim(softWareName));
  for (const auto& p : kProgramOrderings)
    if (s == p.name) return p.code;
  // An unknown name yields 0, and PureMOsSet treats that as an unknown AO order.
  return 0;
}

// ---- construction -----------------------------------------------------------------------------

TMoUnit::TMoUnit() {
  FVersion = kVersion;
  FMinCompatableVersion = kMinCompatibleVersion;
  // Only the list of attached items is created here; all other members stay null until
  // CreateEmpty, CreateOtherSpinMoUnit or an importer fills them.
  FAttractedGraphicMoComponents = std::make_unique<TListOfGraphicMoComponents>();
  FVisible = true;
}

std::unique_ptr<TMoUnit> TMoUnit::CreateEmpty(IMoUnitContainer* workMo) {
  auto u = std::make_unique<TMoUnit>();
  u->FWorkMo = workMo;
  u->FMoList = std::make_unique<TMOList>();
  // Kind 0 makes this a common unit, so Owner() and AlphaMoUnit() resolve to the unit itself.
  u->FMoList->SetKindActiveOrb(0);
  u->FShowFragmContrInMo = true;
  u->FAtomsOwned = std::make_unique<TAtoms>(true);
  // FAtoms points at the owned atoms, so this unit frees them; a twin only borrows the pointer.
  u->FAtoms = u->FAtomsOwned.get();
  u->FListOfAtomsGroups = std::make_unique<TListOfAtomsGroups>(u->FAtoms);
  u->FirstAtomNum = 0;
  u->SecondAtomNum = 1;
  u->FListOfMoSeries = std::make_unique<TMoSerieses>();
  u->FOptMoLst = std::make_unique<TOptimizedMOList>();
  // The spectra start without a parent document; SetWorkMo gives them the document options later.
  u->FWorkExSOwned = std::make_unique<TWorkExS>(nullptr);
  u->FWorkExS = u->FWorkExSOwned.get();
  // The basis is built over the same atoms object that FAtoms refers to.
  u->FBasisOwned = std::make_unique<TBasis>(u->FAtoms);
  u->FBasis = u->FBasisOwned.get();
  return u;
}

std::unique_ptr<TMoUnit> TMoUnit::CreateOtherSpinMoUnit() {
  auto t = std::make_unique<TMoUnit>();
  t->FName = FName;
  t->FileName = FileName;
  t->MolEnergy = MolEnergy;
  t->FirstAtomNum = FirstAtomNum;
  t->SecondAtomNum = SecondAtomNum;
  t->SoftWareName = SoftWareName;
  t->Appear = Appear;
  t->UseErrorInOptMoList = UseErrorInOptMoList;
  t->AccuracyInOptMoList = AccuracyInOptMoList;
  // Falls back to an empty MO list when this unit has none; the copy refers to the same orbital
  // lists, so each list ends up reachable from both units.
  t->FMoList = FMoList ? FMoList->GetCopy() : std::make_unique<TMOList>();
  t->FAtoms = FAtoms;
  // Without groups of its own, the twin gets new groups over the shared atoms.
  t->FListOfAtomsGroups = FListOfAtomsGroups ? FListOfAtomsGroups->GetCopy() : std::make_unique<TListOfAtomsGroups>(FAtoms);
  t->FListOfMoSeries = std::make_unique<TMoSerieses>();
  t->FWorkExS = FWorkExS;
  t->CommentsText = CommentsText;
  t->FShowFragmContrInMo = FShowFragmContrInMo;
  t->ReadingTime = ReadingTime;
  t->IsUHF = IsUHF;
  // Gives the twin this unit's kind and forms its levels; MakeBetaTwin then changes it to 2.
  t->SetKindActiveOrb(KindActiveOrb());
  t->FVisible = FVisible;
  t->FBasis = FBasis;
  // The twin shares this unit's orbital lists from now on; the link tells each of the two which
  // list it frees, so the pair is linked at once (the import links it again after setting the
  // twin's kind).
  LinkTwins(*this, *t);
  return t;
}

// The link is set both ways first, so MutualTwin recognises the pair from either side.
void TMoUnit::LinkTwins(TMoUnit& alpha, TMoUnit& beta) {
  alpha.OtherSpinMoUnit = &beta;
  beta.OtherSpinMoUnit = &alpha;
  // Units read from a document each hold only their own list: join them.
  if (alpha.FMoList && beta.FMoList) {
    // Only missing pointers are filled, so a list a unit already holds is kept: a beta unit read
    // with only its beta list gains the alpha list, and the alpha unit gains the beta list.
    if (!beta.FMoList->FAlphaOrbitals) beta.FMoList->FAlphaOrbitals = alpha.FMoList->FAlphaOrbitals;
    if (!alpha.FMoList->FBetaOrbitals) alpha.FMoList->FBetaOrbitals = beta.FMoList->FBetaOrbitals;
  }
  // A main set built before the link covers the wrong lists.
  alpha.DropMainSet();
  // Both main sets go, so the next MOsSet call rebuilds the set on the owner over the joined
  // lists.
  beta.DropMainSet();
}

TMoUnit* TMoUnit::MakeBetaTwin() {
  // A twin held from an earlier call is freed first; its destructor unhooks it from this unit.
  FOwnedTwin.reset();
  std::unique_ptr<TMoUnit> t = CreateOtherSpinMoUnit();
  // With kind 2 and IsUHF set, the twin's AlphaMoUnit and Owner resolve to this unit, so its
  // shared reads and writes land here.
  t->SetKindActiveOrb(2);
  LinkTwins(*this, *t);
  FOwnedTwin = std::move(t);
  // This unit keeps ownership until ReleaseOwnedTwin moves the twin out; the caller gets a
  // borrowed pointer.
  return FOwnedTwin.get();
}

void TMoUnit::AdoptSharedObjectsOf(TMoUnit& alpha) {
  // Adopting from itself would free the objects it is about to point at, so it returns at once.
  if (&alpha == this) return;
  FAtoms = alpha.FAtoms;
  if (FListOfAtomsGroups) FListOfAtomsGroups->SetListOfAllAtoms(FAtoms);
  FBasis = alpha.FBasis;
  FWorkExS = alpha.FWorkExS;
  FBasisOwned.reset();
  FWorkExSOwned.reset();
  // The owned objects are freed only after the pointers were switched to the alpha's, so no
  // pointer is left on a freed object.
  FAtomsOwned.reset();
}

void TMoUnit::ClearAndFree(std::unique_ptr<TMoUnit> unit, std::unique_ptr<TMoUnit> twin) {
  // Each unit detaches its twin from what it frees, so the order does not matter.
  twin.reset();
  // Both pointers are taken by value, so both units are destroyed when this function returns, even
  // if a reset were skipped.
  unit.reset();
}

// ---- freeing ----------------------------------------------------------------------------------

namespace {
// Returns the twin only when the link runs both ways; a one-sided OtherSpinMoUnit yields nullptr,
// and the destructor and setters then leave that unit alone.
TMoUnit* MutualTwin(const TMoUnit* u) {
  TMoUnit* t = u->OtherSpinMoUnit;
  return (t && t->OtherSpinMoUnit == u) ? t : nullptr;
}

bool Holds(const std::vector<TCustomOrbitals*>& lists, const TCustomOrbitals* l) {
  // A null list never counts as held.
  return l && std::find(lists.begin(), lists.end(), l) != lists.end();
}
}  // namespace

void TMoUnit::DropMainSet() {
  // Without a main set there is nothing to drop.
  if (!FMOsSet) return;
  // The lists are the MO list's: the set only refers to them.
  for (TCustomOrbitals* l : {FMOsSet->FAlphaOrbitals, FMOsSet->FBetaOrbitals})
    if (l && l->ParentOrbitalsSet == FMOsSet.get()) l->ParentOrbitalsSet = nullptr;
  // The set gives up its lists and its basis and atoms pointers, and clears the ownership flags,
  // so freeing it frees none of the unit's objects.
  FMOsSet->ReleaseLists();
  FMOsSet->Basis = nullptr;
  FMOsSet->OwnBasis = false;
  FMOsSet->Atoms = nullptr;
  FMOsSet->OwnAtoms = false;
  FMOsSet.reset();
}

TMoUnit::~TMoUnit() {
  // A twin held since the import goes first; it detaches itself from this unit.
  FOwnedTwin.reset();

  // The orbital lists this unit frees: in a linked pair the list of its own spin (the other is
  // the twin's), otherwise every list its MO list holds.
  std::vector<TCustomOrbitals*> lists;
  // Only a mutual twin is unhooked below; a one-sided link is ignored.
  TMoUnit* twin = MutualTwin(this);
  if (FMoList) {
    auto add = [&lists](TCustomOrbitals* l) {
      if (l && !Holds(lists, l)) lists.push_back(l);
    };
    if (twin && twin->FMoList) {
      TCustomOrbitals* mine = KindActiveOrb() == 2 ? FMoList->FBetaOrbitals : FMoList->FAlphaOrbitals;
      // For a kind 1 alpha and a kind 2 beta, mine is the alpha list and theirs the beta list, so
      // each unit frees its own. Two units of kind 1 share one list, and only the unit owning the
      // shared atoms, basis or spectra frees it.
      TCustomOrbitals* theirs = twin->KindActiveOrb() == 2 ? twin->FMoList->FBetaOrbitals : twin->FMoList->FAlphaOrbitals;
      // Two units of the same kind (a twin whose kind was never set): the unit that owns what
      // the pair shares frees the list; the other one leaves it.
      if (mine != theirs || OwnsSharedObjectsOf(*twin)) add(mine);
    } else {
      // An unlinked unit frees both lists; add skips duplicates, so a common unit whose alpha and
      // beta pointers are the same list deletes it once.
      add(FMoList->FAlphaOrbitals);
      add(FMoList->FBetaOrbitals);
    }
  }

  // Stop the twin from referring to anything freed below.
  if (twin) {
    twin->OtherSpinMoUnit = nullptr;
    if (twin->FMoList) {
      // The twin's pointers to lists about to be deleted are cleared.
      if (Holds(lists, twin->FMoList->FAlphaOrbitals)) twin->FMoList->FAlphaOrbitals = nullptr;
      if (Holds(lists, twin->FMoList->FBetaOrbitals)) twin->FMoList->FBetaOrbitals = nullptr;
      // A twin left without an active list clears its levels and bars, which referred to the freed
      // orbitals.
      if (!twin->FMoList->ActiveOrbitals()) {
        if (twin->FOptMoLst) twin->FOptMoLst->Clear();
        if (twin->FListOfMoSeries) twin->FListOfMoSeries->ClearAndFreeItems();
      }
    }
    // The twin's main set is dropped when it covers a list freed here, using DropMainSet so the
    // set does not free the lists itself.
    if (twin->FMOsSet && (Holds(lists, twin->FMOsSet->FAlphaOrbitals) || Holds(lists, twin->FMOsSet->FBetaOrbitals)))
      twin->DropMainSet();
    // A twin that borrowed this unit's atoms loses them, and its groups are re-pointed to nullptr.
    if (FAtomsOwned && twin->FAtoms == FAtomsOwned.get()) {
      twin->FAtoms = nullptr;
      if (twin->FListOfAtomsGroups) twin->FListOfAtomsGroups->SetListOfAllAtoms(nullptr);
    }
    if (FBasisOwned && twin->FBasis == FBasisOwned.get()) twin->FBasis = nullptr;
    if (FWorkExSOwned && twin->FWorkExS == FWorkExSOwned.get()) twin->FWorkExS = nullptr;
  }
  OtherSpinMoUnit = nullptr;

  // The natural-transition-orbital sets belong to their excited states, which go with the
  // spectra below: they leave the set collection first, while they can still be asked their class.
  if (FCustomOrbitalsSets) {
    // Walks backwards because Remove shifts the items after the removed one.
    for (int i = FCustomOrbitalsSets->Count() - 1; i >= 0; --i) {
      TCustomOrbitalsSet* s = FCustomOrbitalsSets->Get(i);
      if (s && s->GetSavingClassName() == kNTOSetClassName) FCustomOrbitalsSets->Remove(s);
    }
  }

  // 1. basis, the list of attached items (not the items), spectra
  FBasis = nullptr;
  // The raw pointer is cleared before its owned object is freed, so FBasis never points at a freed
  // basis.
  FBasisOwned.reset();
  FAttractedGraphicMoComponents.reset();
  FWorkExS = nullptr;
  FWorkExSOwned.reset();

  // 2. the analyses and sets
  FCubeDataCointainers.reset();
  FMolecule3D.reset();
  FUniBonds.reset();
  FDensityAlphaMatrix.reset();
  FDensityBetaMatrix.reset();
  FTotalDM = nullptr;
  FTotalDMOwned.reset();
  FSpinDM.reset();
  FDensityMatrix.reset();
  FMullikenMatrix.reset();
  FMayerMatrix.reset();
  FGrossAlphaList.reset();
  FGrossBetaList.reset();
  FGrossList.reset();
  FFullValList.reset();
  FBondValList.reset();
  FInterAtomicDSDS.reset();
  FDipoleInts.reset();
  FCustomOrbitalsSets.reset();
  // The main set drops its list references here, before step 4 deletes the lists.
  DropMainSet();
  FPureMOsSet.reset();
  FECP.reset();

  // 3. the unit's density matrices and spinor set
  FDensityMatrixes.reset();
  MOsSet4c.reset();

  // 4. bars, levels, orbital lists, MO list, atoms, groups, overlap
  FListOfMoSeries.reset();
  // The levels are cleared before the orbital lists they refer to are deleted.
  if (FOptMoLst) FOptMoLst->Clear();
  FOptMoLst.reset();
  for (TCustomOrbitals* l : lists) delete l;
  // The MO list's pointers are cleared so that destroying it touches no deleted list.
  if (FMoList) {
    FMoList->FAlphaOrbitals = nullptr;
    FMoList->FBetaOrbitals = nullptr;
  }
  FMoList.reset();
  FListOfAtomsGroups.reset();
  FAtoms = nullptr;
  FAtomsOwned.reset();
  FOverlapMatrix.reset();
}

// ---- shared objects ---------------------------------------------------------------------------

TMoUnit& TMoUnit::Owner() const {
  // AlphaMoUnit is null for a beta unit that is not linked yet, and the unit then serves as its
  // own owner.
  TMoUnit* a = AlphaMoUnit();
  return a ? *a : const_cast<TMoUnit&>(*this);
}

void TMoUnit::SetLstOfAtoms(std::unique_ptr<TAtoms> atoms) {
  // The old pointer is kept so that only a twin still using the old atoms is re-pointed.
  TAtoms* old = FAtoms;
  FAtomsOwned = std::move(atoms);
  FAtoms = FAtomsOwned.get();
  if (FListOfAtomsGroups) FListOfAtomsGroups->SetListOfAllAtoms(FAtoms);
  if (FUniBonds) FUniBonds->SetListOfAllAtoms(FAtoms);
  if (FMOsSet) {
    FMOsSet->Atoms = FAtoms;
    // The main set gets the new atoms and is handed nullptr AOs.
    FMOsSet->SetAOs(nullptr);
  }
  if (TMoUnit* t = MutualTwin(this); t && t->FAtoms == old) {
    t->FAtoms = FAtoms;
    if (t->FListOfAtomsGroups) t->FListOfAtomsGroups->SetListOfAllAtoms(FAtoms);
  }
}

void TMoUnit::SetBasis(std::unique_ptr<TBasis> basis) {
  TBasis* old = FBasis;
  FBasisOwned = std::move(basis);
  FBasis = FBasisOwned.get();
  if (FMOsSet) FMOsSet->Basis = FBasis;
  // A twin holding a basis of its own keeps it; only one that borrowed the old basis follows.
  if (TMoUnit* t = MutualTwin(this); t && t->FBasis == old) t->FBasis = FBasis;
}

void TMoUnit::SetWorkExS(std::unique_ptr<TWorkExS> workExS) {
  TWorkExS* old = FWorkExS;
  FWorkExSOwned = std::move(workExS);
  FWorkExS = FWorkExSOwned.get();
  // The new spectra get the document options when a container is known.
  if (FWorkExS && FWorkMo) FWorkExS->ParentDocOption = FWorkMo->DocumentOptions();
  if (TMoUnit* t = MutualTwin(this); t && t->FWorkExS == old) t->FWorkExS = FWorkExS;
}

// True when any of this unit's three owned objects is the one `other` refers to; the destructor
// uses this to pick which of two same-kind units frees the shared list.
bool TMoUnit::OwnsSharedObjectsOf(const TMoUnit& other) const {
  return (FAtomsOwned && FAtomsOwned.get() == other.FAtoms) || (FBasisOwned && FBasisOwned.get() == other.FBasis) ||
         (FWorkExSOwned && FWorkExSOwned.get() == other.FWorkExS);
}

// ---- the pair ---------------------------------------------------------------------------------

TMoUnit* TMoUnit::AlphaMoUnit() const {
  // Only an unrestricted unit of kind 2 redirects, and it may return nullptr while unlinked.
  if (IsUHF && KindActiveOrb() == 2) return OtherSpinMoUnit;
  return const_cast<TMoUnit*>(this);
}

TMoUnit* TMoUnit::BetaMoUnit() const {
  // Never returns nullptr, since the twin is checked.
  if (IsUHF && KindActiveOrb() == 1 && OtherSpinMoUnit) return OtherSpinMoUnit;
  return const_cast<TMoUnit*>(this);
}

TCustomOrbitals* TMoUnit::AlphaOrbitals() const {
  const TMoUnit* a = AlphaMoUnit();
  if (a && a->FMoList) return a->FMoList->ActiveOrbitals();
  // Reached only when AlphaMoUnit gives no MO list, e.g. an unlinked beta; the unit's own alpha
  // list is then used.
  return FMoList ? FMoList->FAlphaOrbitals : nullptr;
}

TCustomOrbitals* TMoUnit::BetaOrbitals() const {
  const TMoUnit* b = BetaMoUnit();
  // For a common unit this returns its own active list, the same list AlphaOrbitals returns.
  return b && b->FMoList ? b->FMoList->ActiveOrbitals() : nullptr;
}

void TMoUnit::FormLevels() {
  // The level list is created if it is missing, then always cleared and formed anew from the MO
  // list.
  if (!FOptMoLst) FOptMoLst = std::make_unique<TOptimizedMOList>();
  FOptMoLst->Clear();
  FOptMoLst->Form(FMoList.get(), false, kDefaultLevelAccuracy);
}

void TMoUnit::SetKindActiveOrb(int kind) {
  // Other kinds leave the MO list unchanged, but the options are still reset and the levels
  // re-formed.
  if (FMoList && kind >= 0 && kind <= 2) FMoList->SetKindActiveOrb(kind);
  UseErrorInOptMoList = false;
  AccuracyInOptMoList = kDefaultLevelAccuracy;
  FormLevels();
}

// ---- identity ---------------------------------------------------------------------------------

std::string TMoUnit::Name() const {
  // The name is stored on the alpha unit; a beta reads its twin's name, or its own while unlinked.
  if (IsBeta() && OtherSpinMoUnit) return OtherSpinMoUnit->FName;
  return FName;
}

void TMoUnit::SetName(const std::string& name) {
  // An unlinked beta unit drops the new name, because it has no twin to store it on.
  if (IsAlphaOrComm())
    FName = name;
  else if (OtherSpinMoUnit)
    OtherSpinMoUnit->FName = name;
}

std::string TMoUnit::FullName() const {
  switch (KindActiveOrb()) {
    case 1: return Name() + " (Alpha)";
    case 2: return Name() + " (Beta)";
    default: return Name();
  }
}

void TMoUnit::SetWorkMo(IMoUnitContainer* workMo) {
  FWorkMo = workMo;
  if (FWorkMo && FWorkExS) FWorkExS->ParentDocOption = FWorkMo->DocumentOptions();
}

// ---- state ------------------------------------------------------------------------------------

bool TMoUnit::IsCanBeDrawn() const { return GetVisible() && !GetDeleted() && FMoList && FMoList->Count() >= 1; }

// True only when spectra exist and are not empty.
bool TMoUnit::IsHaveSpectr() const { return FWorkExS && !FWorkExS->IsEmpty(); }

bool TMoUnit::IsROHF() const {
  // For example, a restricted result with 5 alpha and 4 beta occupied orbitals is ROHF.
  return !IsUHF && FMoList && FMoList->NumberOfAlphaOccOrbitals != FMoList->NumberOfBetaOccOrbitals;
}

// ---- frontier orbitals ------------------------------------------------------------------------

TCustomOrbital* TMoUnit::HOMO() const {
  if (!FMoList) return nullptr;
  // The count for this unit's spin; with 4 occupied orbitals the HOMO is at position 3.
  const int n = IsAlphaOrComm() ? FMoList->NumberOfAlphaOccOrbitals : FMoList->NumberOfBetaOccOrbitals;
  if (n <= 0) return nullptr;
  return FMoList->Get(n - 1);
}

int TMoUnit::HOMONumber() const {
  // Returns 0 when there is no HOMO, else the occupied count, which is the HOMO's 1-based number.
  if (!HOMO()) return 0;
  return IsAlphaOrComm() ? FMoList->NumberOfAlphaOccOrbitals : FMoList->NumberOfBetaOccOrbitals;
}

// For example, 10 orbitals with 4 occupied give 6 virtual orbitals.
int TMoUnit::CountOfVirtMO() const { return (FMoList ? FMoList->Count() : 0) - HOMONumber(); }

int TMoUnit::CountOfAlpOccOrbs() const {
  // An unlinked beta unit yields nullptr here, so the count is 0.
  const TMoUnit* a = AlphaMoUnit();
  return a ? a->HOMONumber() : 0;
}

int TMoUnit::CountOfBetOccOrbs() const {
  const TMoUnit* b = BetaMoUnit();
  return b ? b->HOMONumber() : 0;
}

TCustomOrbital* TMoUnit::LUMO() const {
  if (!FMoList) return nullptr;
  int n = 0;
  switch (KindActiveOrb()) {
    case 1: n = FMoList->NumberOfAlphaOccOrbitals; break;
    case 2: n = FMoList->NumberOfBetaOccOrbitals; break;
    // A common unit uses the larger count; with 5 alpha and 4 beta occupied the LUMO is position
    // 5, the first orbital empty in both spins.
    default: n = std::max(FMoList->NumberOfAlphaOccOrbitals, FMoList->NumberOfBetaOccOrbitals);
  }
  if (n < 0) return nullptr;
  return FMoList->Get(n);
}

void TMoUnit::SetMOTextHL() {
  if (!FMoList || !FMoList->ActiveOrbitals()) return;
  const int count = FMoList->Count();
  // These are 0-based positions; with HOMONumber 3, h is 2 and l is 3. Positions 0 and 1 get "H-2"
  // and "H-1", then "HOMO", "LUMO", and position 4 gets "L+1".
  const int h = HOMONumber() - 1;
  const int l = LUMONumber() - 1;
  if (h >= 0) {
    for (int i = 0; i < h && i < count; ++i) FMoList->Get(i)->SetText("H-" + IntToStr(h - i));
    if (h < count) FMoList->Get(h)->SetText(std::string("HOMO"));
  }
  if (l >= 0 && l < count) {
    FMoList->Get(l)->SetText(std::string("LUMO"));
    for (int p = l + 1; p < count; ++p) FMoList->Get(p)->SetText("L+" + IntToStr(p - l));
  }
}

// ---- energy window ----------------------------------------------------------------------------

double TMoUnit::MinVisMoEnergy() const { return FMoList ? FMoList->MinEnergy() : 0; }

double TMoUnit::MaxVisMoEnergy() const { return FMoList ? FMoList->MaxEnergy() : 0; }

double TMoUnit::VisDeltaE() const {
  const double d = MaxVisMoEnergy() - MinVisMoEnergy();
  // A zero-width window, such as a single level, falls back to the list's MinDelta so callers can
  // still scale by it.
  if (d == 0 && FMoList) return FMoList->MinDelta();
  return d;
}

// ---- loading support --------------------------------------------------------------------------

void TMoUnit::BuildAfterKindSet() {
  // The bonds are created on the owner over this unit's atoms, and only when they are missing.
  if (!UniBonds()) SetUniBonds(std::make_unique<TUniBonds>(FAtoms));
  if (FMoList) {
    const int na = FMoList->NumberOfAlphaOccOrbitals;
    const int nb = FMoList->NumberOfBetaOccOrbitals;
    // Occupations by position (the orbital's number in its list), as HOMO and LUMO count.
    auto setOccs = [](TCustomOrbitals* list, const auto& occOf) {
      if (!list) return;
      // The lambda receives the 1-based number, so the nth orbital is occupied when n is at most
      // the count.
      for (int i = 0; i < list->Count(); ++i) list->Get(i)->OccupationNum = occOf(i + 1);
    };
    if (IsUHF) {
      setOccs(FMoList->FAlphaOrbitals, [na](int n) { return n <= na ? 1.0 : 0.0; });
      setOccs(FMoList->FBetaOrbitals, [nb](int n) { return n <= nb ? 1.0 : 0.0; });
    } else {
      // For example, with na 5 and nb 4, orbitals 1 to 4 get 2, orbital 5 gets 1, and the rest get
      // 0.
      setOccs(FMoList->ActiveOrbitals(), [na, nb](int n) { return n <= nb ? 2.0 : (n <= na ? 1.0 : 0.0); });
    }
  }
  // Called for its side effect of building the main set on the owner after the occupations are
  // set.
  MOsSet();
  if (FAtoms) FAtoms->SetParentAtomsToAOs();
}

void TMoUnit::BuildSpectrBands() {
  // A beta unit refers to the same spectra, so only the alpha or common unit rebuilds the bands.
  if (!IsAlphaOrComm() || !FWorkExS || !FWorkExS->CalculatedSpectrs) return;
  for (int i = 0; i < FWorkExS->CalculatedSpectrs->Count(); ++i)
    FWorkExS->CalculatedSpectrs->Get(i)->BuildSpectrBands(SpectrChart);
}

// ---- 3D ---------------------------------------------------------------------------------------

TMolecule3D* TMoUnit::Molecule3D() {
  TMoUnit& o = Owner();
  // Built once from the owner's atoms; without atoms the result stays nullptr.
  if (!o.FMolecule3D && o.FAtoms) o.FMolecule3D = BuildMolecule3D(*o.FAtoms);
  return o.FMolecule3D.get();
}

// ---- main sets --------------------------------------------------------------------------------

TMOsSet* TMoUnit::MOsSet() {
  TMoUnit& o = Owner();
  if (!o.FMOsSet) {
    // The lists are seen from this unit: a common unit gets its active list for both, and an
    // unrestricted pair gets the alpha and the beta lists.
    TCustomOrbitals* a = AlphaOrbitals();
    TCustomOrbitals* b = BetaOrbitals();
    if (!a && !b) return nullptr;
    // When only one list exists it fills both slots.
    if (!a) a = b;
    if (!b) b = a;
    o.FMOsSet = std::make_unique<TMOsSet>(a, b, IsUHF, o.FAtoms, kMainSetName, GetAOsOrdering());
    // The set receives its own copy of the overlap matrix.
    if (o.FOverlapMatrix) o.FMOsSet->SetOverlapMatrix(o.FOverlapMatrix->GetCopy());
    o.FMOsSet->Basis = o.FBasis;
  }
  return o.FMOsSet.get();
}

void TMoUnit::SetMOsSet(std::unique_ptr<TMOsSet> set) {
  // The old set is dropped without freeing the MO list's lists; the new one is stored on this unit
  // itself.
  DropMainSet();
  FMOsSet = std::move(set);
}

TCustomOrbitalsSet* TMoUnit::PureMOsSet() {
  TMoUnit& o = Owner();
  if (!o.FPureMOsSet && !o.FHaveTriedToGenPureMOsSet) {
    // The flag is set before generating, so a raised error is not retried on later calls.
    o.FHaveTriedToGenPureMOsSet = true;  // also when the attempt raises
    // AO order 10 never gets a pure set.
    if (GetAOsOrdering() != kOrderDirac) {
      if (TMOsSet* main = MOsSet()) o.FPureMOsSet = GenPureMOsSet(*main, IsActuallyPure(*main));
    }
  }
  return o.FPureMOsSet.get();
}

bool TMoUnit::HaveTriedToGenPureMOsSet() const { return Owner().FHaveTriedToGenPureMOsSet; }

std::string TMoUnit::GetSymmery(const TCustomOrbital* mo) const {
  const TCustomOrbitals* list = FMoList ? FMoList->ActiveOrbitals() : nullptr;
  if (!list || !mo) return "";
  const int p = list->IndexOf(mo);
  if (p < 0) return "";
  const std::string s = Trim(mo->Symmetry());
  int k = 1;
  // Earlier orbitals with the same trimmed label are counted, so for labels A1, B2, A1 the third
  // orbital gives "A1 #2".
  for (int i = 0; i < p; ++i)
    if (Trim(list->Get(i)->Symmetry()) == s) ++k;
  return s + " #" + IntToStr(k);
}

std::string TMoUnit::GetLargestMOCoefficient() {
  TMOsSet* set = MOsSet();
  if (!set) return "";
  // A beta unit reads the set's beta list; any other kind reads the alpha list.
  const TCustomOrbitals* list = KindActiveOrb() == 2 ? set->FBetaOrbitals : set->FAlphaOrbitals;
  return list ? list->GetLargestMOCoefficient() : "";
}

std::unique_ptr<TAOs> TMoUnit::GetListOfAOs() const {
  // Without atoms the result is an empty list.
  return FAtoms ? FAtoms->GetListOfAOs() : std::make_unique<TAOs>(false);
}

// ---- forwarded analyses -----------------------------------------------------------------------

void TMoUnit::SetDensityMatrix(std::unique_ptr<TQMatrix> m) {
  TMoUnit& o = Owner();
  // The old density is freed by the move below, so whether the total aliased it is checked first
  // and the alias is moved to the new matrix.
  const bool totalIsDensity = o.FTotalDM && o.FTotalDM == o.FDensityMatrix.get();
  o.FDensityMatrix = std::move(m);
  if (totalIsDensity) o.FTotalDM = o.FDensityMatrix.get();
}

TQMatrix* TMoUnit::DensityAlphaMatrix() const {
  const TMoUnit& o = Owner();
  // An unrestricted unit gets the alpha matrix even when it is null; a restricted one falls back
  // to the closed-shell matrix.
  if (IsUHF || o.FDensityAlphaMatrix) return o.FDensityAlphaMatrix.get();
  return o.FDensityMatrix.get();
}

void TMoUnit::SetTotalDM(std::unique_ptr<TQMatrix> m) {
  TMoUnit& o = Owner();
  o.FTotalDMOwned = std::move(m);
  // The total now points at this owned matrix instead of the density.
  o.FTotalDM = o.FTotalDMOwned.get();
}

void TMoUnit::ShareTotalDMWithDensity() {
  TMoUnit& o = Owner();
  // The owned total is freed and the total aliases the closed-shell matrix, which the unit already
  // frees.
  o.FTotalDMOwned.reset();
  o.FTotalDM = o.FDensityMatrix.get();
}

void TMoUnit::SetDipoleInts(std::unique_ptr<TDipoleInts> d) { Owner().FDipoleInts = std::move(d); }

TCustomOrbitalsSets* TMoUnit::CustomOrbitalsSets() {
  TMoUnit& o = Owner();
  // Created empty on first request, on the owner.
  if (!o.FCustomOrbitalsSets) o.FCustomOrbitalsSets = std::make_unique<TCustomOrbitalsSets>();
  return o.FCustomOrbitalsSets.get();
}

void TMoUnit::SetCustomOrbitalsSets(std::unique_ptr<TCustomOrbitalsSets> sets) {
  Owner().FCustomOrbitalsSets = std::move(sets);
}

void TMoUnit::SetECP(std::unique_ptr<TECP> ecp) { Owner().FECP = std::move(ecp); }

// ---- container slots --------------------------------------------------------------------------

int TMoUnit::GetSavingNum() const { return FWorkMo ? FWorkMo->GetNotDeletedIndex(this) : -1; }

void TMoUnit::SetDeleted(bool value) {
  FDeleted = value;
  // The spectra share the deleted flag.
  if (FWorkExS) FWorkExS->Deleted = value;
}

void TMoUnit::SaveToURStream(TMemoryStream& stream) const {
  // Appends at the end, keeping the bytes already in the stream.
  stream.SetPosition(stream.Size());
  TIOStream sw(stream);
  sw.Write(FVisible);
}

void TMoUnit::LoadFromURStream(TMemoryStream& stream) {
  // Reads from the start of the stream.
  stream.SetPosition(0);
  TIOStream sw(stream);
  bool v = FVisible;
  sw.Read(v);
  FVisible = v;
}

}  // namespace zt
