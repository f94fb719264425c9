// The calculation object: one quantum-chemical result as the rest of the program sees it.
//
// A TMoUnit holds the source file and program, the atoms, the basis, the list of molecular
// orbitals of one spin, the custom orbital sets, the spectra, the atom groups and bonds between
// fragments, the energy levels and level bars of the MO diagram, and the analyses computed on
// first request.  An importer fills an empty unit (CreateEmpty); the document keeps, saves and
// draws its units.
//
// Restricted and restricted-open-shell results are one "common" unit (kind 0).  An unrestricted
// result is two units linked both ways by OtherSpinMoUnit: the alpha unit (kind 1) and the beta
// unit (kind 2).  The alpha unit owns everything the two share (atoms, basis, spectra, bonds
// between fragments, custom orbital sets, the main and pure MO sets, the analyses); the beta unit
// refers to them, and every shared property read or written on either unit works on the alpha
// unit.  Each unit owns its MO-list object (the alpha unit's frees the alpha orbital list, the
// beta unit's the beta list), its level list, its level bars, its atom groups and the list of
// diagram items attached to it.
//
// Freeing: a unit frees what it owns.  Freeing one unit of a linked pair first detaches the
// twin from everything it is about to free, so the two may be freed in either order; a pair is
// normally freed through ClearAndFree, which frees both.  A beta twin made at import
// (MakeBetaTwin) is held by its alpha unit until the document takes it (ReleaseOwnedTwin).
//
// What an importer does with a unit made by CreateEmpty:
//   unit->LstOfAtoms()->Add(...)                       atoms (bohr), with their AOs
//   unit->SetBasis(std::move(basis))                   the basis (over LstOfAtoms())
//   unit->MoList()->SetAlphaOrbitals(...) / SetBetaOrbitals(...), the counters of MoList()
//   unit->SoftWareName = "Gaussian"; FileName, MolEnergy, SetName(...), SetECP(...)
//   unit->WorkExS()->CalculatedSpectrs->Add(...)       spectra
//   unit->IsUHF = true; unit->SetKindActiveOrb(1); unit->MakeBetaTwin();   unrestricted
//   unit->SetKindActiveOrb(0)                          restricted (done by the opener)
//   unit->BuildAfterKindSet()                          occupations from the counts, main set
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "chem/atoms.h"
#include "core/saving.h"
#include "numerics/onedlist.h"
#include "numerics/qmatrix.h"
#include "orbitals/atomgroups.h"
#include "orbitals/completeness.h"
#include "orbitals/levelbars.h"
#include "orbitals/levels.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "present/chartitems.h"
#include "present/geometry.h"

namespace zt {

class TBasis;
class TDipoleInts;
class TECP;
class TMolecule3D;
class TWorkExS;
class TCorrelatedWaveFunction;
class TDocumentOptions;
class TMoUnit;
// Built by later parts of the program; a calculation only holds them.
class TCubeDataCointainers;  // grid holders of the density and 3D subsystem
class TDensityMatrixes;      // density matrices of the calculation's orbital sets
class TBiSpinorMOsSet;       // the spinor set of a four-component import
class TAOStructure;
class TAOFilter;
class TListOfAONamesAndContributions;

// An owned object of a type that this header only names.  The object is handed over where its
// type is complete, and that is where its deleter is made, so the holder frees it correctly
// without ever seeing the type.
template <class T>
class TLateOwned {
 public:
  TLateOwned() = default;
  ~TLateOwned() { reset(); }
  TLateOwned(const TLateOwned&) = delete;
  TLateOwned& operator=(const TLateOwned&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (!p_) return;
    T* p = p_;
    void (*d)(T*) = del_;
    p_ = nullptr;
    del_ = nullptr;
    d(p);
  }
  void reset(std::unique_ptr<T> p) {
    reset();
    if (!p) return;
    del_ = &Destroy;
    p_ = p.release();
  }

 private:
  static void Destroy(T* p) { delete p; }
  T* p_ = nullptr;
  void (*del_)(T*) = nullptr;
};

// What a calculation needs of the document's calculation container.
class IMoUnitContainer {
 public:
  virtual ~IMoUnitContainer() = default;
  // The unit's index among the container's calculations that are not deleted; -1 when absent.
  virtual int GetNotDeletedIndex(const TMoUnit* unit) const = 0;
  // The document's presentation options; nullptr without a document.
  virtual TDocumentOptions* DocumentOptions() const = 0;
};

// AO-ordering code of a program name (trimmed, case ignored, compared in full): "default" 100,
// "gamess" 1, "gaussian" 2, "qchem" 3, "nwchem" 9, "cfour" 4, "cfour ls" 26, "spartan" 7,
// "molpro" 8, "orca" 8, "turbomole" 8, "dirac" 10; anything else 0.
int AOsOrderingOfProgram(const std::string& softWareName);

class TMoUnit : public TGraphicContainer {
 public:
  // The unit with nothing allocated but its list of attached diagram items ("Create"; the beta
  // twin starts this way).
  TMoUnit();
  // A unit ready to be filled by an importer or a document: an empty MO list of kind 0, empty
  // atoms, atom groups over them, empty level list and bars, empty spectra, an empty basis over
  // the atoms.
  static std::unique_ptr<TMoUnit> CreateEmpty(IMoUnitContainer* workMo = nullptr);
  ~TMoUnit() override;
  ZT_SAVING_CLASS(TMoUnit)

  static constexpr double kVersion = 1.7;
  static constexpr double kMinCompatibleVersion = 1.5;

  // ---- own fields ----
  bool Is2c = false;
  bool Is4c = false;
  TLateOwned<TBiSpinorMOsSet> MOsSet4c;  // never stored
  std::unique_ptr<TCorrelatedWaveFunction> CorrelatedWaveFunction;
  IChartAxes* SpectrChart = nullptr;  // the spectrum window's chart; not owned
  int LineNum = 0;                    // line counter of the import
  int ContributionType = 0;
  std::string SoftWareName;           // selects the AO-ordering code
  int SavingNum = 0;
  int OtherSpinSavingNum = 0;
  std::string FileName;
  double MolEnergy = 0;
  int FirstAtomNum = 0;
  int SecondAtomNum = 0;
  int Appear = 1;
  bool UseErrorInOptMoList = false;
  double AccuracyInOptMoList = 0;
  std::string CommentsText;
  TMoUnit* OtherSpinMoUnit = nullptr;  // the twin of an unrestricted pair; not owned
  uint32_t ReadingTime = 0;            // milliseconds of the import
  bool ShowAsPure = true;
  TRect ScreenRect;
  bool IsUHF = false;
  TListingFacts ListingFacts;          // what the file said of its listing (import only; not stored)
  // The count the stored atom list states against the atoms the record holds (its last read; not
  // stored), in either direction; 0 and 0 when they agree.
  int StatedAtoms = 0;
  int StoredAtoms = 0;

  TMOList* MoList() const { return FMoList.get(); }
  TOptimizedMOList* OptMoLst() const { return FOptMoLst.get(); }
  TMoSerieses* ListOfMoSeries() const { return FListOfMoSeries.get(); }
  TListOfGraphicMoComponents* AttractedGraphicMoComponents() const { return FAttractedGraphicMoComponents.get(); }
  bool ShowFragmContrInMo() const { return FShowFragmContrInMo; }
  void SetShowFragmContrInMo(bool v) { FShowFragmContrInMo = v; }

  // ---- objects the pair shares (held by the alpha/common unit) ----
  TAtoms* LstOfAtoms() const { return FAtoms; }
  TBasis* Basis() const { return FBasis; }
  TWorkExS* WorkExS() const { return FWorkExS; }
  // Store on this unit (the alpha/common unit, or a unit not yet linked): the old object is
  // freed.  The atom groups and bonds are re-pointed to new atoms; the main MO set takes a new
  // basis.
  void SetLstOfAtoms(std::unique_ptr<TAtoms> atoms);
  void SetBasis(std::unique_ptr<TBasis> basis);
  void SetWorkExS(std::unique_ptr<TWorkExS> workExS);

  // ---- the twin ----
  // A new unit (not linked) with the name, file name, energy, atom numbers, program name,
  // appearance and grouping options, a copy of the MO list (same orbital lists), the same atoms,
  // a copy of the atom groups, new empty bars, the same spectra, comments, options, reading time,
  // IsUHF, this unit's kind (which forms its levels), Visible and the same basis.
  std::unique_ptr<TMoUnit> CreateOtherSpinMoUnit();
  // Links two units both ways.
  static void LinkTwins(TMoUnit& alpha, TMoUnit& beta);
  // The import's step for an unrestricted result: the twin of CreateOtherSpinMoUnit, given kind
  // 2 and linked both ways; held by this unit until ReleaseOwnedTwin.
  TMoUnit* MakeBetaTwin();
  // Hands the twin made by MakeBetaTwin to the caller (the link stays); nullptr when none is held.
  std::unique_ptr<TMoUnit> ReleaseOwnedTwin() { return std::move(FOwnedTwin); }
  // For a beta unit read from a document and linked to its alpha: frees the atoms, basis and
  // spectra it was created with and refers to the alpha's instead; its atom groups are
  // re-pointed to the alpha's atoms.
  void AdoptSharedObjectsOf(TMoUnit& alpha);
  // Frees `unit` and, when given, its linked twin `twin` (nil-safe).
  static void ClearAndFree(std::unique_ptr<TMoUnit> unit, std::unique_ptr<TMoUnit> twin = nullptr);

  // The linked twin of an unrestricted unit of kind 2, else this unit (nullptr for a beta unit
  // not linked yet).  BetaMoUnit: the linked twin of an unrestricted unit of kind 1, else this.
  TMoUnit* AlphaMoUnit() const;
  TMoUnit* BetaMoUnit() const;
  // The active orbital lists of the alpha and of the beta unit.
  TCustomOrbitals* AlphaOrbitals() const;
  TCustomOrbitals* BetaOrbitals() const;
  bool IsAlphaOrComm() const { return KindActiveOrb() == 0 || KindActiveOrb() == 1; }
  bool IsBeta() const { return KindActiveOrb() == 2; }
  int KindActiveOrb() const { return FMoList ? FMoList->KindActiveOrb() : 0; }
  // 0, 1 or 2 become the MO list's kind (other values leave it); always: UseErrorInOptMoList
  // false, AccuracyInOptMoList 0.1 and the levels formed anew.
  void SetKindActiveOrb(int kind);

  // ---- identity ----
  std::string Name() const;
  void SetName(const std::string& name);
  // Name + " (Alpha)" for kind 1, " (Beta)" for kind 2.
  std::string FullName() const;
  IMoUnitContainer* WorkMo() const { return FWorkMo; }
  // Also gives the spectra the container's document options.
  void SetWorkMo(IMoUnitContainer* workMo);

  // ---- state ----
  bool IsCanBeDrawn() const;
  bool IsHaveSpectr() const;
  bool IsROHF() const;
  bool IsOpenedShells() const { return IsUHF || IsROHF(); }

  // ---- frontier orbitals (active list; positions 0-based, numbers 1-based) ----
  TCustomOrbital* HOMO() const;
  int HOMONumber() const;
  int LUMONumber() const { return HOMONumber() + 1; }
  int CountOfNonVirtMO() const { return HOMONumber(); }
  int CountOfVirtMO() const;
  int CountOfAlpOccOrbs() const;
  int CountOfBetOccOrbs() const;
  TCustomOrbital* LUMO() const;
  // Notes "H-n" ... "HOMO", "LUMO", "L+n" on every orbital of the active list.
  void SetMOTextHL();

  // ---- visible energy window ----
  double MinVisMoEnergy() const;
  double MaxVisMoEnergy() const;
  double VisDeltaE() const;

  // ---- loading support ----
  // Bonds list when missing, occupations from the counts (replacing those of the file), the
  // main MO set, the atoms' parents of their AOs.
  void BuildAfterKindSet();
  // Every calculated spectrum rebuilds its bands on SpectrChart (alpha/common unit only).
  void BuildSpectrBands();

  // ---- 3D ----
  TMolecule3D* Molecule3D();
  void UpdateMolecule3D() {}

  // ---- AO ordering and the main sets ----
  int GetAOsOrdering() const { return AOsOrderingOfProgram(SoftWareName); }
  // The main MO set over the alpha and beta unit's lists (built once, on the alpha unit).
  TMOsSet* MOsSet();
  void SetMOsSet(std::unique_ptr<TMOsSet> set);
  // The main set over pure functions: tried once per calculation (never for AO order 10);
  // nullptr when the set is not cartesian, the AO order is unknown or the attempt failed (a
  // failure propagates the first time).
  TCustomOrbitalsSet* PureMOsSet();
  bool HaveTriedToGenPureMOsSet() const;
  // "A1 #2": the trimmed label and its running number among the active list's orbitals of the
  // same label; "" for an orbital not in the active list.
  std::string GetSymmery(const TCustomOrbital* mo) const;
  // The largest coefficient of the main set's list of this unit's spin ("" without a list).
  std::string GetLargestMOCoefficient();
  // All AOs of all atoms (the list refers to them).
  std::unique_ptr<TAOs> GetListOfAOs() const;

  // ---- not forwarded ----
  TListOfAtomsGroups* AtomsGroups() const { return FListOfAtomsGroups.get(); }
  void SetAtomsGroups(std::unique_ptr<TListOfAtomsGroups> groups) { FListOfAtomsGroups = std::move(groups); }
  // The unit's density matrices; filled by the density-matrix code (nullptr until then).
  TDensityMatrixes* DensityMatrixes() const { return FDensityMatrixes.get(); }
  TLateOwned<TDensityMatrixes>& DensityMatrixesSlot() { return FDensityMatrixes; }

  // ---- forwarded to the alpha/common unit ----
  TQMatrix* OverlapMatrix() const { return Owner().FOverlapMatrix.get(); }
  void SetOverlapMatrix(std::unique_ptr<TQMatrix> m) { Owner().FOverlapMatrix = std::move(m); }
  TQMatrix* DensityMatrix() const { return Owner().FDensityMatrix.get(); }
  // A total matrix that was the closed-shell matrix follows it.
  void SetDensityMatrix(std::unique_ptr<TQMatrix> m);
  // The open-shell alpha matrix when unrestricted or present, else the closed-shell matrix.
  TQMatrix* DensityAlphaMatrix() const;
  void SetDensityAlphaMatrix(std::unique_ptr<TQMatrix> m) { Owner().FDensityAlphaMatrix = std::move(m); }
  TQMatrix* DensityBetaMatrix() const { return Owner().FDensityBetaMatrix.get(); }
  void SetDensityBetaMatrix(std::unique_ptr<TQMatrix> m) { Owner().FDensityBetaMatrix = std::move(m); }
  // Total density: for a closed shell the closed-shell matrix itself (ShareTotalDMWithDensity),
  // for an open shell a matrix of its own.
  TQMatrix* TotalDM() const { return Owner().FTotalDM; }
  void SetTotalDM(std::unique_ptr<TQMatrix> m);
  void ShareTotalDMWithDensity();
  TQMatrix* SpinDM() const { return Owner().FSpinDM.get(); }
  void SetSpinDM(std::unique_ptr<TQMatrix> m) { Owner().FSpinDM = std::move(m); }
  TQMatrix* MullikenMatrix() const { return Owner().FMullikenMatrix.get(); }
  void SetMullikenMatrix(std::unique_ptr<TQMatrix> m) { Owner().FMullikenMatrix = std::move(m); }
  TQMatrix* MayerMatrix() const { return Owner().FMayerMatrix.get(); }
  void SetMayerMatrix(std::unique_ptr<TQMatrix> m) { Owner().FMayerMatrix = std::move(m); }
  TDipoleInts* DipoleInts() const { return Owner().FDipoleInts.get(); }
  void SetDipoleInts(std::unique_ptr<TDipoleInts> d);
  TOneDList* GrossList() const { return Owner().FGrossList.get(); }
  void SetGrossList(std::unique_ptr<TOneDList> l) { Owner().FGrossList = std::move(l); }
  TOneDList* GrossAlphaList() const { return Owner().FGrossAlphaList.get(); }
  void SetGrossAlphaList(std::unique_ptr<TOneDList> l) { Owner().FGrossAlphaList = std::move(l); }
  TOneDList* GrossBetaList() const { return Owner().FGrossBetaList.get(); }
  void SetGrossBetaList(std::unique_ptr<TOneDList> l) { Owner().FGrossBetaList = std::move(l); }
  TOneDList* FullValList() const { return Owner().FFullValList.get(); }
  void SetFullValList(std::unique_ptr<TOneDList> l) { Owner().FFullValList = std::move(l); }
  TOneDList* BondValList() const { return Owner().FBondValList.get(); }
  void SetBondValList(std::unique_ptr<TOneDList> l) { Owner().FBondValList = std::move(l); }
  TQMatrix* InterAtomicDSDS() const { return Owner().FInterAtomicDSDS.get(); }
  void SetInterAtomicDSDS(std::unique_ptr<TQMatrix> m) { Owner().FInterAtomicDSDS = std::move(m); }
  TUniBonds* UniBonds() const { return Owner().FUniBonds.get(); }
  void SetUniBonds(std::unique_ptr<TUniBonds> b) { Owner().FUniBonds = std::move(b); }
  // Created empty on first read.
  TCustomOrbitalsSets* CustomOrbitalsSets();
  void SetCustomOrbitalsSets(std::unique_ptr<TCustomOrbitalsSets> sets);
  TECP* ECP() const { return Owner().FECP.get(); }
  void SetECP(std::unique_ptr<TECP> ecp);
  // Held for the 3D subsystem, which creates it.
  TCubeDataCointainers* CubeDataCointainers() const { return Owner().FCubeDataCointainers.get(); }
  TLateOwned<TCubeDataCointainers>& CubeDataCointainersSlot() { return Owner().FCubeDataCointainers; }

  // ---- population analysis (populations.cpp, populations.h) ----
  // Each computes on first request, stores on the alpha/common unit and answers whether the
  // result exists afterwards.
  bool CalcOverlapMatrix();
  bool CalcDensityMatrix();
  bool CalcGrossList();
  bool CalcMullikenMatrix();
  bool CalcBOVAL();
  bool CalcDipole();
  bool IsCalculatedOverlapMatrix() const;
  bool IsCalculatedDensityMatrix() const;
  bool IsCalculatedMullikenMatrix() const;
  bool IsCalculatedGrossList() const;
  bool IsCalculatedBOVAL() const;
  // The density matrices of the main set and of every custom set (made for the sets that have
  // none yet); created on first use.  (densitymatrix.cpp)
  TDensityMatrixes* GetDensityMatrixes();

  // ---- composition lists (composition.cpp, composition.h) ----
  // Rows of one orbital's composition grouped by AO (0), shell (1), angle shell (2), atom (3) or
  // fragment (4), over `aoStructure` (nullptr: a structure over the calculation's atoms in its
  // AO order); the structure is freed here.  Type 1 needs the overlap matrix computed first.
  std::unique_ptr<TRealPlusNameList> GetRealPlusNameList(const TCustomOrbital* aMO, int contributionType, int groupBy,
                                                         int nameType, std::unique_ptr<TAOStructure> aoStructure);
  static std::unique_ptr<TRealPlusNameList> GetRealPlusNameList(const TRealList& listOfAOContributions,
                                                                const TAOStructure& aoStructure,
                                                                TListOfAtomsGroups* atomsGroups, int contributionType,
                                                                int groupBy, int nameType, bool inclComp, int comp);
  // The AO rows of the orbital at position n of the active list that the filter passes (all
  // without a filter), largest first: the plain coefficients (...2: the values of the type).
  std::unique_ptr<TListOfAONamesAndContributions> GetSortedListOfAONamesAndContributions(int n, int contributionType,
                                                                                         const TAOFilter* aoFilter);
  std::unique_ptr<TListOfAONamesAndContributions> GetSortedListOfAONamesAndContributions2(int n, int contributionType,
                                                                                          const TAOFilter* aoFilter);

  // ---- values at points (pointvalues.cpp, pointvalues.h) ----
  double CalcMOInPoint(const struct TCoords& coords, bool square, const TCustomOrbital* mo,
                       const TGroupOfAtoms* groupOfAtoms, TBasis* aBasis);
  double CalcMOsInPoint(const TCustomOrbitals& mos, const struct TCoords& coords, bool squareMOs,
                        const TGroupOfAtoms* groupOfAtoms);
  double CalcMOsInPoint1(const TCustomOrbitals& mos, const struct TCoords& coords, const TGroupOfAtoms* groupOfAtoms,
                         TDoubleArray& results);
  double CalcDensInPoint(const struct TCoords& coords, const TGroupOfAtoms* groupOfAtoms);
  double CalcSpinDensInPoint(const struct TCoords& coords, const TGroupOfAtoms* groupOfAtoms);
  std::unique_ptr<TQMatrix> CalcExDensity(int stateInd) const;
  double CalcMullikenFieldStrengthInPoint(const struct TCoords& coords, const TGroupOfAtoms* groupOfAtoms) const;

  // ---- the stored record (calcrecord.cpp) ----
  // Layout 1.7; reads 1.4 to 1.6.  A beta unit writes fields 1 to 20 only.  A record that ends
  // early keeps what was read (levels formed, groups over the atoms) and raises to its reader.
  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

  // ---- container slots ----
  int GetSavingNum() const override;
  void SetDeleted(bool value) override;
  bool GetDeleted() const override { return FDeleted; }
  // One byte, Visible, appended to the undo stream; read back from its first byte.
  void SaveToURStream(TMemoryStream& stream) const override;
  void LoadFromURStream(TMemoryStream& stream) override;
  bool GetVisible() const override { return FVisible; }
  void SetVisible(bool value) override { FVisible = value; }

 private:
  // The unit that holds the shared objects: the alpha/common unit, or this unit while a beta
  // unit is not linked yet (what is stored then stays with it and is freed with it).
  TMoUnit& Owner() const;
  void FormLevels();
  // Frees the main MO set without its lists (they are the MO list's).
  void DropMainSet();
  // This unit owns an object that `other` shares (atoms, basis or spectra).
  bool OwnsSharedObjectsOf(const TMoUnit& other) const;

  std::unique_ptr<TMOsSet> FMOsSet;
  std::unique_ptr<TCustomOrbitalsSet> FPureMOsSet;
  bool FHaveTriedToGenPureMOsSet = false;
  std::unique_ptr<TQMatrix> FOverlapMatrix;
  std::unique_ptr<TQMatrix> FDensityMatrix;
  std::unique_ptr<TQMatrix> FMullikenMatrix;
  std::unique_ptr<TQMatrix> FMayerMatrix;
  std::unique_ptr<TQMatrix> FDensityAlphaMatrix;
  std::unique_ptr<TQMatrix> FDensityBetaMatrix;
  TQMatrix* FTotalDM = nullptr;  // FDensityMatrix or FTotalDMOwned
  std::unique_ptr<TQMatrix> FTotalDMOwned;
  std::unique_ptr<TQMatrix> FSpinDM;
  std::unique_ptr<TDipoleInts> FDipoleInts;
  std::unique_ptr<TOneDList> FGrossList;
  std::unique_ptr<TOneDList> FGrossAlphaList;
  std::unique_ptr<TOneDList> FGrossBetaList;
  std::unique_ptr<TOneDList> FFullValList;
  std::unique_ptr<TOneDList> FBondValList;
  std::unique_ptr<TQMatrix> FInterAtomicDSDS;
  std::unique_ptr<TUniBonds> FUniBonds;
  std::unique_ptr<TCustomOrbitalsSets> FCustomOrbitalsSets;
  std::unique_ptr<TListOfAtomsGroups> FListOfAtomsGroups;
  std::string FName;
  TLateOwned<TDensityMatrixes> FDensityMatrixes;
  std::unique_ptr<TECP> FECP;
  std::unique_ptr<TMolecule3D> FMolecule3D;
  TLateOwned<TCubeDataCointainers> FCubeDataCointainers;
  IMoUnitContainer* FWorkMo = nullptr;

  TAtoms* FAtoms = nullptr;
  std::unique_ptr<TAtoms> FAtomsOwned;
  TBasis* FBasis = nullptr;
  std::unique_ptr<TBasis> FBasisOwned;
  TWorkExS* FWorkExS = nullptr;
  std::unique_ptr<TWorkExS> FWorkExSOwned;

  std::unique_ptr<TMOList> FMoList;
  std::unique_ptr<TOptimizedMOList> FOptMoLst;
  std::unique_ptr<TMoSerieses> FListOfMoSeries;
  std::unique_ptr<TListOfGraphicMoComponents> FAttractedGraphicMoComponents;
  bool FShowFragmContrInMo = false;
  std::unique_ptr<TMoUnit> FOwnedTwin;  // the beta twin of MakeBetaTwin until handed over
};

}  // namespace zt
