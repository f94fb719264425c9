// Density terms and jobs: the scalar functions of a point that every density picture evaluates.
//
// A term (TDensObj) takes one quantity from one calculation of the document: the total electron
// density (kind 0), the spin density (1), a set of the calculation's orbitals summed or summed as
// squares (2), or one orbital of one of its custom orbital sets, plain or squared (3).  Its value
// at a point (bohr) is that quantity times Factor.  A job (TDensJob) is the sum of its terms in
// list order; the document keeps its jobs in a TDensJobs and stores them with its file.
//
// References: the calculation, the orbitals and the atom group are plain pointers to objects the
// document owns for as long as it is open (deleted calculations stay until the document closes).
// A custom set can be freed while a term still names it (the structure window's "Delete"), so a
// term holds the set's liveness handle beside the pointer: a freed set counts as missing (the
// term is deleted, gives 0, is not written, equals no live term), also when another set is later
// made at the same address.
//
// Evaluation: CalcDensInPoint answers one point through the calculation's point functions.  Many
// points (grids, lines, planes) go through TDensJobEvaluator, which prepares every term once on
// the calling thread (the basis tables and the coefficients of the orbitals involved) and can then
// be used from several threads at once.  An error raised while a term is evaluated gives 0 for
// that term at that point; the other terms and points go on.
//
// Stored forms (after the blob header double Version, double MinCompatableVersion):
//   TDensObj  1.5/1.5  Int32 kind, Double factor, Byte SquareOrbs, Int32 saving number of the
//                      calculation (its position among the calculations not deleted), Int32 n,
//                      n x (Int32 spin code 0 restricted / 1 alpha list / 2 beta list, Int32
//                      0-based index in that active list); kind 3 only: Int32 position of the
//                      custom set among the calculation's sets that are saved with it (natural
//                      transition orbital sets are not), Int32 the orbital's number in the set.
//                      The atom group is not stored.
//   TDensObjs 1.4/1.4  Int32 count, each term as Int64 length + blob.
//   TDensJob  1.4/1.4  text Title, the term list as Int64 length + blob.
//   TDensJobs 1.4/1.4  Int32 number of jobs written, then each of them (Int64 length + blob);
//                      deleted jobs and jobs on a set that is not saved are not written.
// Reading finds the calculation by its saving number among the calculations that are not deleted
// (right for files, which hold no deleted calculation, and for in-memory copies of a document
// that has some).  A saving number naming no calculation leaves the term without one; an orbital
// index beyond its list gives no orbital; a damaged term counts as deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/saving.h"
#include "numerics/vector3d.h"

namespace zt {

class TAtoms;
class TCustomOrbital;
class TCustomOrbitals;
class TCustomOrbitalsSet;
class TGroupOfAtoms;
class TMoUnit;
class TWorkMo;

// Raw values of one term (before its factor) at many points, prepared once.  Evaluate may be
// called from several threads at once.
class TDensTermEvaluator {
 public:
  virtual ~TDensTermEvaluator() = default;
  // out[p] for the `count` points (bohr).
  virtual void Evaluate(const TCoords* points, size_t count, double* out) const = 0;
};

class TDensObj : public TSavingObj {
 public:
  static constexpr double kVersion = 1.5;
  static constexpr double kMinCompatibleVersion = 1.5;

  // Kind codes.
  static constexpr int kTotalDensity = 0;
  static constexpr int kSpinDensity = 1;
  static constexpr int kMolecularOrbitals = 2;
  static constexpr int kCustomOrbital = 3;

  // An empty term: kind 0, factor 1, SquareOrbs true, no calculation, no orbitals.
  explicit TDensObj(TWorkMo* workMo = nullptr);
  ~TDensObj() override;
  // A new empty term of the same container.
  std::unique_ptr<TSavingObj> CreateX() const override;

  TWorkMo* WorkMo = nullptr;  // not owned
  int32_t KindOfDens = 0;
  double Factor = 1.0;
  bool SquareOrbs = true;
  TMoUnit* ParentMoUnit = nullptr;  // not owned
  // Kind 2: the orbitals in the order chosen (the list is owned, the orbitals are not).  Written
  // whatever the kind.
  std::unique_ptr<TCustomOrbitals> ParentMOs;
  // Only the basis functions on the group's atoms count; not owned, not stored.
  TGroupOfAtoms* ParentGroupOfAtoms = nullptr;

  // Kind 3: the custom set and its orbital (weak references, see above).
  void SetCustomOrbital(TCustomOrbitalsSet* set, TCustomOrbital* orbital);
  // nullptr once the set has been freed.
  TCustomOrbitalsSet* ParentCustomOrbitalsSet() const;
  // nullptr once the set has been freed or no longer holds the orbital.
  TCustomOrbital* CustomOrbital() const;

  // Value at a point in bohr: the raw value times Factor; 0 where the evaluation raises.
  double CalcDensInPoint(const TCoords& coords) const;
  // The raw value by kind (may raise).  The calculation's point functions; the basis is prepared
  // for its AO order first (once: later calls find it prepared).
  virtual double RawValueAt(const TCoords& coords) const;
  // The prepared evaluator of the raw value for many points (may raise; nullptr-free: a term that
  // cannot be evaluated gives an evaluator of zeros).  Call on the thread that owns the document.
  virtual std::unique_ptr<TDensTermEvaluator> CreateEvaluator() const;

  // "1.00*Rho(water)", "-0.50*SpinRho(water)", "1.00*Sqr(Orb(5alph,5beta from "water"))",
  // "1.00*Natural orbitals(3)".
  std::string AsString() const;
  // A new list (the atoms are not the list's): the custom set's atoms for kind 3, else the
  // calculation's.
  std::unique_ptr<TAtoms> GetAtoms() const;
  // The custom set's trimmed name for kind 3 when the set owns its atoms, else the calculation's
  // name.
  std::string GetAtomsName() const;

  // No calculation, a deleted one, a damaged stored form, or (kind 3) a set that is freed or no
  // longer among the calculation's sets.
  bool IsDeleted() const;
  // Not deleted and, for kind 3, on a set that is saved with the calculation.
  bool IsSavable() const;
  // The last read ended early (the term counts as deleted).
  bool WasDamaged() const { return FDamaged; }

  // Same kind, exactly the same factor, SquareOrbs, calculation, orbitals in the same order,
  // atom group, live custom set and custom orbital.
  bool IsEqualTo(const TSavingObj* obj) const override;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  // The set's position among the calculation's sets that are saved; -1 when it is not one of
  // them (freed, not listed, or of a kind that is not saved).
  int SavedSetIndex() const;
  TCustomOrbitalsSet* SavedSet(int index) const;
  // The set's pointer while its handle is live.
  bool IsSetLive() const;
  std::string OrbitalsText() const;

  TCustomOrbitalsSet* FSet = nullptr;
  TCustomOrbital* FOrbital = nullptr;
  std::weak_ptr<const void> FSetAlive;
  bool FDamaged = false;
};

// The owned, ordered terms of one job.
class TDensObjs : public TTypedSavingList<TDensObj> {
 public:
  static constexpr double kVersion = 1.4;
  static constexpr double kMinCompatibleVersion = 1.4;

  explicit TDensObjs(TWorkMo* workMo = nullptr, bool ownsItems = true);
  std::unique_ptr<TSavingObj> CreateX() const override;
  std::unique_ptr<TSavingObj> CreateChild() const override;

  TWorkMo* WorkMo = nullptr;  // not owned
};

class TDensJob : public TSavingObj {
 public:
  static constexpr double kVersion = 1.4;
  static constexpr double kMinCompatibleVersion = 1.4;

  // An empty job titled "NewJob".
  explicit TDensJob(TWorkMo* workMo = nullptr);
  ~TDensJob() override;
  // An empty job of the same container (GetFullCopy fills it from this job's stream).
  std::unique_ptr<TSavingObj> CreateX() const override;

  // One kind-2 term holding the orbital, factor 1, not squared (the orbital with its sign).
  static std::unique_ptr<TDensJob> CreateMoJob(TWorkMo* workMo, TMoUnit* moUnit, TCustomOrbital* mo);
  // One kind-3 term on the set's orbital, factor 1, not squared.
  static std::unique_ptr<TDensJob> CreateCustOrbJob(TWorkMo* workMo, TMoUnit* moUnit, TCustomOrbital* orbital,
                                                     TCustomOrbitalsSet* set);

  std::string Title = "NewJob";
  TWorkMo* WorkMo = nullptr;  // not owned
  TDensObjs* DensObjs() const { return FDensObjs.get(); }
  // Appends a term (the job takes it); returns it.
  TDensObj* AddTerm(std::unique_ptr<TDensObj> term);

  // The sum of the terms' values in list order; 0 without terms.
  double CalcDensInPoint(const TCoords& coords) const;
  // The terms' texts: the first, then each further one after "+" unless it begins with "-".
  std::string AsString() const;
  // Every term's atoms in turn, duplicates kept (the atoms are not the list's).
  std::unique_ptr<TAtoms> GetAtoms() const;
  // The first term's calculation; nullptr without terms.
  TMoUnit* GetMainMoUnit() const;
  // Some term is deleted.
  bool IsDeleted() const;
  // No term is deleted and every term can be written.
  bool IsSavable() const;
  // The two term lists are equal item by item.
  bool IsEqualTo2(const TDensJob* other) const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  std::unique_ptr<TDensObjs> FDensObjs;
};

// The document's jobs.
class TDensJobs : public TTypedSavingList<TDensJob> {
 public:
  static constexpr double kVersion = 1.4;
  static constexpr double kMinCompatibleVersion = 1.4;

  explicit TDensJobs(TWorkMo* workMo = nullptr, bool ownsItems = true);
  std::unique_ptr<TSavingObj> CreateX() const override;
  std::unique_ptr<TSavingObj> CreateChild() const override;

  TWorkMo* WorkMo = nullptr;  // not owned

  // A new list referring to the jobs that are not deleted, in order (free the list only).
  std::unique_ptr<TDensJobs> GetNotDeletedList() const;
  // The index-th job that is not deleted; nullptr when there are fewer.
  TDensJob* GetNotDeleted(int index) const;
  int GetNotDeletedCount() const;
  // Jobs that are deleted, or on a set that is not saved, are not written.
  bool IsNeedToSave(const TSavingObj* item) const override;
};

// A job prepared for evaluation at many points.  Made on the thread that owns the document (it
// prepares every term's basis once); Evaluate may then run on several threads at once, each with
// its own scratch vector.  The job and everything it refers to must not change meanwhile.
class TDensJobEvaluator {
 public:
  explicit TDensJobEvaluator(const TDensJob& job);
  ~TDensJobEvaluator();
  TDensJobEvaluator(const TDensJobEvaluator&) = delete;
  TDensJobEvaluator& operator=(const TDensJobEvaluator&) = delete;

  // out[p] = the sum over the terms, in list order, of raw value x factor at points[p] (bohr).
  // A term that raises on a run of points is evaluated point by point there, and gives 0 at each
  // point where it raises.
  void Evaluate(const TCoords* points, size_t count, double* out, std::vector<double>& scratch) const;
  int TermCount() const { return static_cast<int>(terms_.size()); }

 private:
  struct TTerm {
    std::unique_ptr<TDensTermEvaluator> Evaluator;  // nullptr: the term could not be prepared (0)
    double Factor = 1.0;
  };
  std::vector<TTerm> terms_;
};

}  // namespace zt
