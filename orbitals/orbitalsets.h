// Orbital sets and their collection.
//
// A set is one complete set of orbitals over one basis: an alpha list and, when unrestricted, a
// beta list, the atoms whose AOs the coefficients refer to, the basis, the AO-ordering code of the
// coefficients, a name, and whether the energies mean anything.
//
// Ownership: the set owns its alpha list, its beta list when that is another object than the
// alpha list (a restricted set built over a calculation's one list holds that list twice and
// frees it once), the overlap matrix and the AOs view (not the AOs); Atoms and Basis only with
// OwnAtoms / OwnBasis.  A calculation that lends its own lists to a set takes them back with
// ReleaseLists before the set is freed.
//
// Stored form of every set (version 0/0, so always read), after the blob header:
//   Int32 AOsOrdering, flag HasEnergy, flag alpha present [+ alpha list blob],
//   flag beta present [+ beta list blob], flag IsUHF, text Name, flag OwnAtoms [+ atoms blob],
//   flag OwnBasis [+ basis blob].
// The collection (version 0/0) is the saved-collection form: Int32 count, then per set its class
// name (text), Int64 length and blob.  Names are looked up in a registry; unknown names (the
// transition-orbital and spinor sets among them) are skipped.
//
// Flat orbital numbers: a restricted set numbers its alpha list 0, 1, 2, ...; an unrestricted set
// numbers alpha 0..A-1, then beta from A on (A = number of alpha orbitals).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "core/saving.h"
#include "numerics/qmatrix.h"
#include "orbitals/orbital.h"

namespace zt {

class TAOStructure;
class TNaturalOrbitalsSet;
// Basis transformers between orbital lists are defined with the population analysis.
class TBasisTransformerSemiSimp;
class TBasisTransformerAB;

// ---------------------------------------------------------------------------------------------
// What the set collection needs of its transformer list.  The basis-transformer list derives
// from this and registers a factory (SetBasisTransformersFactory); without a factory no list is
// created and every query finds no transformer.
class TBasisTransformersBase {
 public:
  virtual ~TBasisTransformersBase() = default;
  // Removes and frees the transformers whose source or target list is one of the two.
  virtual void RemoveDeleted(const TCustomOrbitals* alphaOrbs, const TCustomOrbitals* betaOrbs) = 0;
  // Appends the semi-simple transformers (derived kinds included) whose target list is
  // `targetOrbs`; doNotReturnIdenty leaves out simple ones whose source is their target,
  // onlySimple keeps simple ones only.
  virtual void CollectSemiSimp(const TCustomOrbitals* targetOrbs, bool doNotReturnIdenty, bool onlySimple,
                               std::vector<TBasisTransformerSemiSimp*>& out) const = 0;
};
using TBasisTransformersFactory = std::function<std::unique_ptr<TBasisTransformersBase>()>;
void SetBasisTransformersFactory(TBasisTransformersFactory factory);
const TBasisTransformersFactory& GetBasisTransformersFactory();

// ---------------------------------------------------------------------------------------------
class TCustomOrbitalsSet : public TSavingCollectionItem {
 public:
  TCustomOrbitalsSet();
  ~TCustomOrbitalsSet() override;

  // ---- fields ----
  int FIsCart = 0;            // last answer of IsCart: 0 not asked, 1 cartesian, 2 not
  int AOsOrdering = 0;        // AO-ordering code of the coefficients
  int ActiveOrbNum = 0;       // selections of the analysis windows; not stored
  int ActiveBasisNum = 0;
  int ActiveAOsResorter = 0;
  bool OwnAtoms = false;
  TAtoms* Atoms = nullptr;    // owned only with OwnAtoms
  bool IsUHF = false;
  std::string Name;
  bool OwnBasis = false;
  TBasis* Basis = nullptr;    // owned only with OwnBasis; may be nullptr
  TCustomOrbitals* FAlphaOrbitals = nullptr;  // owned
  TCustomOrbitals* FBetaOrbitals = nullptr;   // owned unless it is the alpha list itself

  // ---- kind of the set ----
  // A new empty list / orbital of the set's classes.
  virtual std::unique_ptr<TCustomOrbitals> NewOrbitals() const = 0;
  virtual std::unique_ptr<TCustomOrbital> NewOrbital(int n) const = 0;
  virtual bool HasEnergy() const { return FHasEnergy; }
  void SetHasEnergy(bool value) { FHasEnergy = value; }

  // A new empty list of the set's class with ParentOrbitalsSet = this set.
  std::unique_ptr<TCustomOrbitals> CreateChildOrbs();
  // A new orbital of the set's orbital class (n zero coefficients).
  std::unique_ptr<TCustomOrbital> CreateChildOrb(int n = 0) const { return NewOrbital(n); }

  // ---- lists ----
  // Hands both lists over (restricted: the same list may be given twice); frees the lists held
  // before.  Sets ParentOrbitalsSet.
  void SetLists(TCustomOrbitals* alpha, TCustomOrbitals* beta);
  void SetLists(std::unique_ptr<TCustomOrbitals> alpha, std::unique_ptr<TCustomOrbitals> beta);
  // Forgets both lists without freeing them (they belong to someone else).
  void ReleaseLists();
  // The beta list as a separate list of an unrestricted set, nullptr otherwise.
  TCustomOrbitals* OwnBetaList() const;

  // ---- orbitals ----
  // Spin 0 or 1 appends to the alpha list, 2 to the beta list (each made when missing);
  // OrbitalID := position + 1.  Other spins do nothing (the orbital is freed).  Returns the
  // orbital in its list or nullptr.
  TCustomOrbital* AddOrb(std::unique_ptr<TCustomOrbital> orb, int orbSpin);
  // Inserts at index (EListError outside 0..Count), OrbitalID := index + 1, later orbitals of
  // that list get OrbitalID + 1.
  TCustomOrbital* InsertOrb(std::unique_ptr<TCustomOrbital> orb, int orbSpin, int index);
  // Item i of the list of that spin; nullptr when the list is missing or for another spin;
  // EListError outside a present list.
  TCustomOrbital* GetOrb(int i, int orbSpin) const;
  TCustomOrbital* GetOrbByOriginalNum(int num, int orbSpin) const;
  TCustomOrbital* GetOrbByOrbRec(const TOrbRec& orbRec) const { return GetOrbByOriginalNum(orbRec.MoNum, orbRec.Spin); }
  int GetOrbCount(int orbSpin) const;
  // Alpha count; -1 without an alpha list.
  int Count() const;
  TCustomOrbitals* GetOrbsSet(int orbSpin) const;
  // 0 in a restricted set; 1 for the alpha list, else 2.
  int GetOrbsSpin(const TCustomOrbitals* orbs) const;
  // 0 in a restricted set; 1 when orb is in the alpha list, else 2.
  int GetSpinProjection(const TCustomOrbital* orb) const;
  TCustomOrbitals* GetParentOrbs(const TCustomOrbital* orb) const;
  // Flat numbering (see above).  NumToOrb: nullptr for n < 0 or without lists; EListError past
  // the end.  OrbToNum: -1 when absent.
  TCustomOrbital* NumToOrb(int n) const;
  int OrbToNum(const TCustomOrbital* orb) const;
  // Restricted: position + 1 ("0" when absent); unrestricted: "<pos+1>alph" / "<pos+1>beta".
  std::string GetOrbName2(const TCustomOrbital* orb) const;
  // Coefficients of the first alpha orbital; 0 without.
  int GetNumberOfBasisFunctions() const;
  void SetInitialNamesToOrbs();
  // Note := ordinal + AO name + "(" + atom name + ")" of the AO of the largest coefficient.
  // Orbitals without coefficients, or whose largest coefficient has no AO, keep their note.
  void SetAutoText();
  // Adds value to the occupation of every orbital whose label equals symm exactly.
  void IncreaseOccsBy(double value, std::string_view symm);
  void SortByEnergy();
  void SortByOcc();
  void SortBySymm();
  void SortByOccSymm();
  void SortBySymmOcc();
  void SortByOriginalNum();

  // ---- orbital lines ----
  // "%4d[a|b] %s  %d" of ind + 1, the orbital's AsString(HasEnergy) and its OrbitalID.
  virtual std::string GetAsString(int ind, const TCustomOrbital& orb, int orbSpin) const;
  virtual std::string GetAsString(const TCustomOrbitals& orbs, const TCustomOrbital& orb) const;
  std::vector<std::string> GetAsStringList() const;
  void GetAsStringList(std::vector<std::string>& strings) const;

  // ---- atoms, basis, overlap ----
  // All AOs of Atoms (a view, built on first read; nullptr without atoms).
  TAOs* AOs() const;
  void SetAOs(std::unique_ptr<TAOs> aos);
  // A new AO structure of Atoms in AOsOrdering; nullptr without atoms.  Raises what the
  // structure raises for an AO list that does not fit the code.
  std::unique_ptr<TAOStructure> GetAOStructure() const;
  TQMatrix* OverlapMatrix() const { return FOverlapMatrix.get(); }
  // Adopts a matrix of order GetNumberOfBasisFunctions (any order while the set has no
  // coefficients); another order is refused (freed) and the result false.
  bool SetOverlapMatrix(std::unique_ptr<TQMatrix> m);
  std::unique_ptr<TQMatrix> ReleaseOverlapMatrix() { return std::move(FOverlapMatrix); }
  // Whether the set now has an overlap matrix: an existing one stays; without forceFromBasis a
  // complete set (as many alpha orbitals as coefficients) gives S = (C^T C)^-1; otherwise, or
  // when that fails, the basis integrals.  Never raises.
  virtual bool CalcOverlapMatrix(bool forceFromBasis);
  // Order GetNumberOfBasisFunctions: sum_alpha occ c c^T - sum_beta occ c c^T (zero when either
  // list is missing).  Owned by the caller.
  virtual std::unique_ptr<TQMatrix> CalcSpinDensityMatrix() const;
  // Natural orbitals of the spin density in the metric s; nullptr here.
  virtual std::unique_ptr<TNaturalOrbitalsSet> CalcSpinNaturalOrbitalsSet(const TQMatrix* s) const;
  // The same orbitals over pure functions (nullptr when the AO order has no shell lists).
  virtual std::unique_ptr<TCustomOrbitalsSet> GenPureMOsSet(bool spDel) const;

  // ---- copies ----
  // The stored form read into a new set of the same class; then a copy without own atoms (basis)
  // refers to this set's, and every orbital's coefficients and occupation are copied again from
  // this set's orbital at the same position.
  std::unique_ptr<TCustomOrbitalsSet> GetFullCopy() const;
  // A new set of class TSet with IsUHF, AOsOrdering, Atoms and Basis (not owned) of `source` and
  // lists of its own converted from source's (ConvertFromCustomOrbs).
  template <class TSet>
  static std::unique_ptr<TSet> CreateForThisClass(const TCustomOrbitalsSet& source) {
    static_assert(std::is_base_of_v<TCustomOrbitalsSet, TSet>);
    auto set = NewObj<TSet>();
    set->CopyKindFrom(source);
    return set;
  }

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

  // A handle that expires when the set is freed.  Objects that refer to a set owned by someone
  // else (a density term) keep it beside the pointer and treat an expired handle as a missing set,
  // even when a new set is later made at the same address.
  std::weak_ptr<const void> LivenessHandle() const {
    if (!FAlive) FAlive = std::make_shared<char>(0);
    return FAlive;
  }

 protected:
  bool FHasEnergy = false;
  // The part of CreateForThisClass that does not depend on the class.
  void CopyKindFrom(const TCustomOrbitalsSet& source);
  void FreeLists();
  TCustomOrbitals* EnsureList(int orbSpin);

 private:
  mutable std::unique_ptr<TAOs> FAOs;
  std::unique_ptr<TQMatrix> FOverlapMatrix;
  mutable std::shared_ptr<const void> FAlive;  // made on the first LivenessHandle request
  bool TryOverlapFromLCAO();
  bool TryOverlapFromBasis();
};

// ---------------------------------------------------------------------------------------------
class TMOsSet : public TCustomOrbitalsSet {
 public:
  TMOsSet() = default;
  // A set over given lists (both must be given; a restricted calculation passes its one list
  // twice).  HasEnergy true, atoms not owned, no basis; then SetInitialNamesToOrbs.  The lists
  // stay the caller's: it calls ReleaseLists before freeing the set.
  TMOsSet(TCustomOrbitals* alphaMOs, TCustomOrbitals* betaMOs, bool aIsUHF, TAtoms* aAtoms, std::string aName,
          int aQCSoftware);
  ZT_SAVING_CLASS(TMOsSet)
  std::string GetSavingClassName() const override { return "TMOsSet"; }

  std::unique_ptr<TCustomOrbitals> NewOrbitals() const override;
  std::unique_ptr<TCustomOrbital> NewOrbital(int n) const override;

  // Restricted with some alpha orbital of occupation 1 (within 1e-12).
  bool IsROHF() const;
  bool IsRHF() const { return !IsUHF && !IsROHF(); }
  int GetNumberOfAlphaElectrons() const;
  int GetNumberOfBetaElectrons() const;
  // Occupations from counts, by OrbitalID (not position): unrestricted ID <= Na (alpha) / Nb
  // (beta) gives 1, else 0; restricted ID <= Nb gives 2, ID > Na 0, else 1.
  void SetOccs(int numberOfAlphaOccOrbitals, int numberOfBetaOccOrbitals);
  // Named "Spin natural orbitals from "<Name>"": eigenvectors of S^1/2 P_spin S^1/2 taken back
  // through S^-1/2, occupations descending.  nullptr without a metric of the right order or when
  // the eigenproblem fails.
  std::unique_ptr<TNaturalOrbitalsSet> CalcSpinNaturalOrbitalsSet(const TQMatrix* s) const override;
  // Frees the set object alone: lists, atoms and basis stay with their owners.  The overlap
  // matrix, which nobody else holds, is freed with it.
  static void ClearAndFreeButSaveObj(std::unique_ptr<TMOsSet> set);
};

class TNaturalOrbitalsSet : public TCustomOrbitalsSet {
 public:
  TNaturalOrbitalsSet() = default;
  ZT_SAVING_CLASS(TNaturalOrbitalsSet)
  std::string GetSavingClassName() const override { return "TNaturalOrbitalsSet"; }

  std::unique_ptr<TCustomOrbitals> NewOrbitals() const override;
  std::unique_ptr<TCustomOrbital> NewOrbital(int n) const override;
};

// ---------------------------------------------------------------------------------------------
// The further orbital sets of a calculation; owns them.
class TCustomOrbitalsSets : public TSavingCollection {
 public:
  using TSetFactory = std::function<std::unique_ptr<TCustomOrbitalsSet>()>;

  TCustomOrbitalsSets();
  ~TCustomOrbitalsSets() override;
  ZT_SAVING_CLASS(TCustomOrbitalsSets)

  int ActiveMoSet = 0;  // not used

  // Stored class names: "TMOsSet", "TNaturalOrbitalsSet" and "TMoldenOrbsSet" (a natural
  // orbital set) are built in; other set kinds register their name here ("TXNBOsSet",
  // "TRASORBOrbitalsSet", "TColumbusOrbitalsSet").  Names are compared exactly.  Registering a
  // name again replaces its factory.
  static void RegisterSetClass(const std::string& className, TSetFactory factory);
  static bool IsRegisteredSetClass(const std::string& className);
  // A new empty set for a stored class name; nullptr for names without a class.
  static std::unique_ptr<TCustomOrbitalsSet> CreateChildOrbsSet(const std::string& className);
  std::unique_ptr<TSavingCollectionItem> CreateChildByClassName(const std::string& name) const override;

  TCustomOrbitalsSet* Get(int i) const { return static_cast<TCustomOrbitalsSet*>(TSavingCollection::Get(i)); }
  bool IsEmpty() const { return Count() == 0; }
  // Only orbital sets are accepted (others raise EConvertError "Invalid class typecast").
  int Add(TSavingObj* item) override;
  int Add(std::unique_ptr<TCustomOrbitalsSet> set) { return Add(set.release()); }
  // Drops the transformers that refer to the set's lists, then takes the set out without
  // freeing it; its former index (-1 when absent).
  int Remove(const TSavingObj* item) override;

  // The transformer list; nullptr until created.
  TBasisTransformersBase* AllBasisTransformers() const { return FAllBasisTransformers.get(); }
  // Creates the empty transformer list when missing (through the registered factory).
  void UpdateAllBasisTransformers(const TCustomOrbitalsSet* mainMOsSet);
  // The semi-simple transformers whose target list is aTargetOrbs (not owned by the result).
  std::vector<TBasisTransformerSemiSimp*> GetBasisTransformers(const TCustomOrbitalsSet* mainMOsSet,
                                                               const TCustomOrbitalsSet* aTargetSet,
                                                               const TCustomOrbitals* aTargetOrbs,
                                                               bool doNotReturnIdenty, bool onlySimple);
  // None: an empty list.
  std::vector<TBasisTransformerAB*> GetBasisTransformerABs(const TCustomOrbitalsSet* mainMOsSet,
                                                           const TCustomOrbitalsSet* aTargetSet,
                                                           bool doNotReturnIdenty) const;

 private:
  std::unique_ptr<TBasisTransformersBase> FAllBasisTransformers;
};

}  // namespace zt
