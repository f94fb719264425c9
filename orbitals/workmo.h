// The calculations of one document: their list and the container around it.
//
// TWorkMo owns the document's calculations (a TListOfMoUnit), remembers the active one and
// answers the questions the MO diagram, the spectrum chart, the annotation objects and the
// analysis windows ask about all calculations at once: which are drawn, the energy and
// wave-length spans, the largest oscillator strength, the level bar or spectrum band nearest to
// a mouse point, and a document-wide numbering of bars and bands by which annotations find their
// anchor again after loading.
//
// Deleted calculations stay in the list (undo brings them back); the views skip them and they
// are not saved.  Views are non-owning lists over the same container; free them as any list.
//
// Stored forms (after the blob header double Version, double MinCompatableVersion):
//   TListOfMoUnit 1.4/1.4  Int32 n (calculations not deleted); per calculation Int64 length + blob
//   TWorkMo       1.4/1.4  Int64 length + list blob; Int32 position of the active calculation
//                          among those saved (-1: none, or it is deleted)
// Loading relinks the two units of every unrestricted pair (the beta unit takes the alpha
// unit's atoms, basis and spectra) and finishes every unit with BuildAfterKindSet.  A document
// damaged inside its calculations keeps what could be read and says so once.
#pragma once

#include <memory>
#include <vector>

#include "core/saving.h"
#include "orbitals/calculation.h"

namespace zt {

class TDocumentOptions;
class TMoSeries;
class TSpectrBand;
class TWorkMo;
class TBasisTransformersBase;
class TBasisTransformerSemiSimp;

// The calculations of a document.  The owning list (the container's) frees its calculations;
// views made by the filters only refer to them.
class TListOfMoUnit : public TTypedSavingList<TMoUnit> {
 public:
  explicit TListOfMoUnit(TWorkMo* workMo = nullptr);
  // Frees the calculations from the last: an unrestricted unit takes its twin out of the list
  // first, and the pair is freed at once.
  ~TListOfMoUnit() override;
  ZT_SAVING_CLASS(TListOfMoUnit)

  TWorkMo* WorkMo = nullptr;  // the container the list belongs to; not owned

  // Sets the unit's container, then appends; the unit's position.
  int Add(TSavingObj* item) override;
  int Add(std::unique_ptr<TMoUnit> unit) { return Add(static_cast<TSavingObj*>(unit.release())); }
  // Appends an imported unit and, when it holds the beta twin of an unrestricted import, the
  // twin right after it; the unit's position.
  int AddWithTwin(std::unique_ptr<TMoUnit> unit);
  // Frees every calculation (pairs at once) and empties the list.
  void ClearAndFreeUnits();

  bool IsNeedToSave(const TSavingObj* item) const override;
  // An empty calculation of this list's container.
  std::unique_ptr<TSavingObj> CreateChild() const override;
  // The stored form above.  A calculation block that runs past the end of the data is read as
  // far as it goes and ends the list; what happened is kept in ReadDamaged.
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
  // The last read met a cut or damaged calculation.
  bool ReadDamaged = false;

  // ---- positions among the calculations not deleted ----
  // The index-th calculation not deleted; nullptr when there are fewer.
  TMoUnit* GetNotDeleted(int index) const;
  // -1 for nullptr, a deleted or an absent unit.
  int GetNotDeletedIndex(const TMoUnit* unit) const;
  int GetNotDeletedCount() const;
  // The first item before `index` whose twin is item `index` exists and is not deleted.
  bool IsWasNotDeletedOtherMoUnitBefore(int index) const;
  // One per unrestricted pair (the first half stands for the pair).
  int GetNotDeletedCount_OnlyOneMoUnitPerUHF() const;
  TMoUnit* GetNotDeleted_OnlyOneMoUnitPerUHF(int index) const;
  // Both halves of a pair get the number of the first half; -1 for nullptr, deleted or absent.
  int GetNotDeletedIndex_OnlyOneMoUnitPerUHF(const TMoUnit* unit) const;

  // ---- views (non-owning) and their counts ----
  std::unique_ptr<TListOfMoUnit> GetIsCanBeDrawnList() const;
  // Drawable calculations other than `withoutMoUnit`.
  int VisibleCount(const TMoUnit* withoutMoUnit = nullptr) const;
  std::unique_ptr<TListOfMoUnit> GetNotDeletedList() const;
  std::unique_ptr<TListOfMoUnit> GetNotDeletedListAlphaComm() const;
  // Alpha/common, not deleted, with a basis that is not empty.
  std::unique_ptr<TListOfMoUnit> GetNotDeletedListWithBasis() const;
  int GetNotDeletedListWithBasisCount() const;
  // Alpha/common, not deleted, with spectra.
  std::unique_ptr<TListOfMoUnit> GetNotDeletedListWithSpectr() const;
  int GetNotDeletedListWithSpectrCount() const;
  // ... of which a calculated spectrum is visible.
  std::unique_ptr<TListOfMoUnit> GetNotDeletedListWithVisibleSpectr() const;
  int GetNotDeletedListWithVisibleSpectrCount() const;
  // ... of which a calculated or an experimental spectrum is visible.
  std::unique_ptr<TListOfMoUnit> GetNotDeletedListWithVisibleSpectrOrExp() const;
  int GetNotDeletedListWithVisibleSpectrOrExpCount() const;

 private:
  // A non-owning view over the same container.
  std::unique_ptr<TListOfMoUnit> NewView() const;
  template <class Pred>
  std::unique_ptr<TListOfMoUnit> Filter(Pred pred) const;
  template <class Pred>
  int CountIf(Pred pred) const;
};

// The document's calculation container.
class TWorkMo : public TSavingObj, public IMoUnitContainer {
 public:
  // An empty list; the transformer list is made on first use.
  TWorkMo();
  ~TWorkMo() override;
  ZT_SAVING_CLASS(TWorkMo)

  static constexpr double kVersion = 1.4;
  static constexpr double kMinCompatibleVersion = 1.4;

  TListOfMoUnit* ListOfMoUnit() const { return FListOfMoUnit.get(); }

  // The stored active calculation, else the first drawable one, else nullptr.
  TMoUnit* GetActiveMoUnit() const;
  // Stores the value, nothing else.
  void SetActiveMoUnit(TMoUnit* unit) { FActiveMoUnit = unit; }

  // The document's presentation options (not owned).  Setting them hands them to the spectra of
  // every calculation; a calculation that joins the list gets them too.
  TDocumentOptions* ParentDocOption() const { return FParentDocOption; }
  void SetParentDocOption(TDocumentOptions* options);

  // The energy unit spectra are stored in: eV.
  static int DefEnergyUnit() { return 1; }

  // ---- IMoUnitContainer ----
  int GetNotDeletedIndex(const TMoUnit* unit) const override { return FListOfMoUnit->GetNotDeletedIndex(unit); }
  TDocumentOptions* DocumentOptions() const override { return FParentDocOption; }

  // ---- lookups over the document ----
  // The first calculation whose active orbital list holds the orbital.
  TMoUnit* GetMoUnit(const TCustomOrbital* mo) const;
  // The first calculation whose main orbital set is `set`.
  TMoUnit* GetMoUnit(const TCustomOrbitalsSet* set) const;
  // The bar of the orbital in the first calculation that has one.
  TMoSeries* GetMoSeriesFromMo(const TCustomOrbital* mo) const;
  // The document-wide transformer list, made on first use (nullptr while no transformer kind is
  // known to the program).
  TBasisTransformersBase* AllBasisTransformers();
  // The one-target transformers whose target is the calculation's active orbital list;
  // doNotReturnIdenty leaves out simple ones whose source is their target.  The list refers to
  // the transformers.
  std::vector<TBasisTransformerSemiSimp*> GetBasisTransformers(const TMoUnit* unit, bool doNotReturnIdenty);
  // A drawable calculation has a group of atoms of its own.
  bool HasAnyGroupOfAtoms() const;
  // Every alpha/common calculation not deleted has its overlap matrix (true without any).
  bool IsCalculatedOverlapMatrix() const;
  // Computes the overlap matrix of every alpha/common calculation not deleted, in list order,
  // stopping at the first that still has none; true when all have one afterwards.
  bool CalcOverlapMatrix();

  // ---- spectra (alpha/common calculations only: a pair's spectra count once) ----
  bool IsHaveSpectrum() const;
  bool IsHaveVisibleExpSpectrum() const;
  bool IsHaveVisibleSpectrum() const;
  // Largest oscillator strength of the visible spectra; -1 without any.
  double CalcMaxOscillForce() const;
  // Largest oscillator shift of the visible spectra; 0 without any.
  double CalcMaxOscillShift() const;
  // Largest stored experimental maximum over the calculations with spectra; 0 without any.
  double CalcExpMaxOscillForce() const;
  // The wave-length span of the visible spectra in `energyUnit` (the smaller and the larger end,
  // whatever the unit does to their order) and its width.
  double GlobalMinWaveLength(int energyUnit) const;
  double GlobalMaxWaveLength(int energyUnit) const;
  double GlobalDeltaWaveLength(int energyUnit) const;

  // ---- the MO diagram ----
  // The largest energy span of a drawable calculation, at least 0.1 eV.
  double GlobalVisibleDeltaE() const;
  // 1e10 / -1e10 without a drawable calculation.
  double GlobalMinVisMoEnergy() const;
  double GlobalMaxVisMoEnergy() const;
  // The drawable calculation after / before `unit`, cycling; the first / last one when `unit`
  // is not drawable or nullptr; nullptr when none is drawable.
  TMoUnit* GetNextVisibleMoUnit(const TMoUnit* unit) const;
  TMoUnit* GetPrevVisibleMoUnit(const TMoUnit* unit) const;
  // The visible bar nearest to the screen point over the drawable calculations; of equally near
  // bars the later calculation's wins.
  TMoSeries* GetNearestMoSeriesToPoint(int x, int y) const;
  // The visible band nearest to the screen point over the visible spectra of the drawable
  // calculations; of equally near bands the earlier wins.
  TSpectrBand* GetNearestSpectrBandToPoint(int x, int y) const;

  // ---- document-wide numbers of bars and bands ----
  // Orbitals of the active lists of the calculations before `unit` (all / not deleted; 0 for a
  // deleted or absent unit).
  int GetCountOfMoBefore(const TMoUnit* unit) const;
  int GetCountOfMoBeforeND(const TMoUnit* unit) const;
  // Numbers over the calculations not deleted; -1 when no calculation holds the item.
  int GetAbsoluteNumFromMoSeriesND(const TMoSeries* bar) const;
  int GetAbsoluteNumFromSpectrBandND(const TSpectrBand* band) const;
  // The item of a number (numbered over all calculations, as written in a document without
  // deleted calculations); nullptr when none has it.
  TMoSeries* GetMoSeriesFromAbsoluteNum(int num) const;
  TSpectrBand* GetSpectrBandFromAbsoluteNum(int num) const;

  // ---- stored form ----
  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
  // The last read met a cut or damaged calculation (the user has been told once).
  bool LoadWasDamaged() const { return FLoadWasDamaged; }

  // The text shown once when a document's calculations could be read only in part.
  static constexpr const char* kDamagedMessage =
      "The document is damaged: some calculations could be read only in part.";
  // The head of that text when stored counts of a calculation disagree with what it holds; a
  // line per disagreement follows, naming the calculation and both numbers.
  static constexpr const char* kCountsDisagreeMessage = "The document is damaged: stored counts disagree.";
  // The lines of the last read (empty when every count agreed).
  const std::vector<std::string>& LoadCountDisagreements() const { return FCountDisagreements; }

 private:
  std::unique_ptr<TBasisTransformersBase> FAllBasisTransformers;
  std::unique_ptr<TListOfMoUnit> FListOfMoUnit;
  TMoUnit* FActiveMoUnit = nullptr;
  TDocumentOptions* FParentDocOption = nullptr;
  bool FLoadWasDamaged = false;
  std::vector<std::string> FCountDisagreements;
};

}  // namespace zt
