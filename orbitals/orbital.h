// Orbitals, orbital lists, references to orbitals and the orbital list of a calculation.
//
// An orbital is one one-electron function of a calculation: its number (OrbitalID), symmetry
// label, energy (eV), occupation, coefficients over the basis functions (in the AO order of its
// set's AO-ordering code) and a note that the MO diagram shows as rich text.
//
// Stored forms (after the blob header: double Version, double MinCompatableVersion):
//   orbital (TCustomOrbital 1.4/1.4; TMO, TNaturalOrbital 1.5/1.4):
//     Int32 OrbitalID, double Energy, Symmetry as 10 raw bytes (length byte 0..9, then nine
//     single-byte characters, zero padded), TextData as nested block (Int64 N + N bytes), Text
//     as wide text, OccList as real array, double OccupationNum.
//     A TMO stored by version 1.4 or older holds the first five fields only.
//   TCustomOrbitals / TMOs / TNaturalOrbitals (1.4/1.4), TOrbRecs (0/0): the saved-list form.
//   TOrbRec (1.5/1.5): Int32 MoNum, Int32 Spin.
//   TMOList (1.4/1.4): Int32 TotalNumberOfElectrons, NumberOfCoreElectrons,
//     NumberOfAlphaOccOrbitals, NumberOfBetaOccOrbitals, NumberOfBasisFunctions,
//     NumberOfLinearNotDepMO, KindActiveOrb, then the active list as a nested blob.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/numlists.h"
#include "core/records.h"
#include "core/saving.h"
#include "core/streams.h"
#include "numerics/qmatrix.h"

namespace zt {

class TCustomOrbitalsSet;
class TPermutaionList;

// The longest symmetry label an orbital keeps (single-byte characters).
constexpr int kMaxSymmetryLength = 9;
// An occupation of at least this magnitude counts as occupied; so does a coefficient for
// HaveOccLst.
constexpr double kOccupiedThreshold = 1e-12;

// The label as orbitals keep it: at most nine characters, blanks and control characters trimmed,
// only the text between "(" and a later ")" when there is such a pair, ASCII lower case, and "?"
// for a bare "o" or "v".  UTF-8 in and out; characters are counted in the stored code page.
std::string NormalizeSymmetryLabel(std::string_view label);

// re^2 + im^2.
inline double SqrModulus(double re, double im) { return re * re + im * im; }

// ---------------------------------------------------------------------------------------------
// One orbital.  Abstract: only the derived classes (TMO, TNaturalOrbital and those of later
// orbital kinds) are created.
class TCustomOrbital : public TSavingObj {
 public:
  // The rich-text note of a new orbital (Windows-1252 bytes, 223 of them).
  static const std::string& DefaultTextData();

  TCustomOrbital();
  // With n zero coefficients.
  explicit TCustomOrbital(int n);

  int OrbitalID = 0;
  double Energy = 0;        // eV
  TRealArray OccList;       // coefficients; empty when the orbital has none
  double OccupationNum = 0;
  std::u16string Text;      // the plain note; write it through SetText
  TMemoryStream TextData;   // the note as RTF (Windows-1252 bytes)

  // ---- symmetry label (always normalised) ----
  const std::string& Symmetry() const { return FSymmetry; }
  void SetSymmetry(std::string_view label) { FSymmetry = NormalizeSymmetryLabel(label); }

  int Size() const { return static_cast<int>(OccList.size()); }
  void SetOrbitalID(int n) { OrbitalID = n; }
  int GetOrbitalID() const { return OrbitalID; }

  // Text := value; TextData := "{\rtf1\ansi\f0\pard " + Text + "}" (no escaping).
  void SetText(const std::u16string& value);
  void SetText(std::string_view utf8);
  // Text as UTF-8 ("" when empty).
  std::string GetTextIfHave() const;
  // The RTF note as text (UTF-8).
  std::string GetTextDataAsString() const;

  // A note prefix + num + spin, only when the orbital has no note: "MO#5a".
  virtual void SetInitialName(int num, const std::string& spin);
  // The orbital's line in orbital lists; "" for orbital kinds without a line of their own.
  virtual std::string AsString(bool hasEnergy) const;
  // |occupation| >= 1e-12.
  virtual bool IsOccupied() const;
  // Some coefficient has a magnitude of at least 1e-12.
  virtual bool HaveOccLst() const;
  // One value per coefficient: type 0 c_i^2 / sum c_k^2 (all 0 when the sum is not positive),
  // type 1 the Mulliken share sum_j S(i, j) c_i c_j, other types c_i.  Owned by the caller.
  virtual std::unique_ptr<TRealList> GetAOsContributionList(const TQMatrix* overlapM, int contributionType) const;

  // A new empty orbital of this orbital's class, with n zero coefficients.
  std::unique_ptr<TCustomOrbital> CreateSameClass(int n = 0) const;

  // Index of the coefficient of largest magnitude (the first on ties); -1 without coefficients.
  int GetIndexOfMaxCoeff() const;
  // sum over i, j < min(Size, M.Size) of M(i, j) c_i c_j; GetSquare with the overlap matrix is
  // the orbital's norm.  0 without a matrix.
  double GetSquare(const TQMatrix* overlapM) const;
  double CalcProp(const TQMatrix* prop) const { return GetSquare(prop); }
  void MultOccListBy(double d);
  // Permutations (entry i = index of the source value that goes to position i).  Entries past
  // the vector and indices outside it are skipped, never read.
  void ResortOccList(const TIntegerList& permutation);
  TRealArray GetResortedOccList(const TIntegerList& permutation) const;
  static TRealArray GetResortedOccListX(const TIntegerList& permutation, const TRealArray& occList);
  // Copies Energy, Text (rebuilding the target's RTF note), Symmetry and OccupationNum.
  void AppendParams(TCustomOrbital& toOrb) const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 protected:
  // "Orb#", "MO#", "NO#".
  virtual std::string InitialNamePrefix() const { return "Orb#"; }
  // The first five stored fields (the layout of version 1.4 TMOs), then the rest.
  void WriteHead(TIOStream& sw) const;
  void ReadHead(TIOStream& sw);
  void WriteTail(TIOStream& sw) const;
  void ReadTail(TIOStream& sw);

 private:
  std::string FSymmetry = "none";
};

// A molecular orbital.
class TMO : public TCustomOrbital {
 public:
  TMO();
  explicit TMO(int n);
  ZT_SAVING_CLASS(TMO)

  // "occ=%1.0f E=%-8.3f symm=%-3s" then "\"Text\"" when there is a note; hasEnergy is ignored.
  std::string AsString(bool hasEnergy) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 protected:
  std::string InitialNamePrefix() const override { return "MO#"; }
};

// A natural orbital: an occupation, no meaningful energy.
class TNaturalOrbital : public TCustomOrbital {
 public:
  TNaturalOrbital();
  explicit TNaturalOrbital(int n);
  ZT_SAVING_CLASS(TNaturalOrbital)

  // "occ=%-6.3f symm=%-3s" then " \"Text\"" when there is a note.
  std::string AsString(bool hasEnergy) const override;

 protected:
  std::string InitialNamePrefix() const override { return "NO#"; }
};

// ---------------------------------------------------------------------------------------------
// The orbitals of one spin, with the cached LCAO matrices.  An owning list frees its orbitals;
// the filtered lists (GetListWithSymm) only refer to them.
//
// The cached matrices are built on first request and kept until the list is freed: they are not
// rebuilt when orbitals are added, removed or changed.
class TCustomOrbitals : public TTypedSavingList<TCustomOrbital> {
 public:
  using Base = TTypedSavingList<TCustomOrbital>;
  // Compares two orbitals: negative, 0 or positive.
  using TOrbCompare = std::function<int(const TCustomOrbital&, const TCustomOrbital&)>;

  explicit TCustomOrbitals(bool ownsItems = true);
  ~TCustomOrbitals() override;

  // The set that holds the list; not owned; nullptr outside a set.
  TCustomOrbitalsSet* ParentOrbitalsSet = nullptr;

  // A new empty list of this list's class.
  virtual std::unique_ptr<TCustomOrbitals> CreateSameList(bool ownsItems = true) const = 0;
  // A new empty orbital of the list's orbital class (what reading creates).
  virtual std::unique_ptr<TCustomOrbital> CreateChildOrb(int n = 0) const = 0;
  std::unique_ptr<TSavingObj> CreateChild() const override { return CreateChildOrb(0); }

  // Only orbitals are accepted (others raise EConvertError "Invalid class typecast").
  int Add(TSavingObj* item) override;
  using Base::Add;

  // Number of coefficients of the first orbital; 0 for an empty list.
  virtual int Size() const;

  // Appends the orbital (the list takes it) and sets its OrbitalID to its position + 1.
  TCustomOrbital* AddOrb(TCustomOrbital* orb);
  template <class T>
  T* AddOrb(std::unique_ptr<T> orb) {
    static_assert(std::is_base_of_v<TCustomOrbital, T>);
    T* p = orb.get();
    AddOrb(static_cast<TCustomOrbital*>(orb.release()));
    return p;
  }
  // Item i; new orbitals are appended (AddOrb) until item i exists.  EListError for i < 0.
  TCustomOrbital* GetAndAddIfNil(int i);
  // The first orbital whose OrbitalID is n; nullptr when none is.
  TCustomOrbital* GetByOriginalNum(int n) const;
  // Appends, for every orbital of `orbs`, a new orbital of this list's class with the source's
  // OrbitalID, Symmetry, Energy, OccupationNum and a copy of its coefficients (not the note).
  virtual void ConvertFromCustomOrbs(const TCustomOrbitals& orbs);

  // ---- cached matrices (owned by the list) ----
  // Order max(Count, Size); row k holds the coefficients of orbital k (zero padded, zero rows
  // for missing orbitals).
  TQMatrix* LCAOMatrix() const;
  // The inverse of LCAOMatrix when the list is not empty, Size == Count and the last orbital has
  // coefficients; nullptr (silently, tried again on the next request) otherwise or when singular.
  TQMatrix* GetInverseLCAOMatrix() const;
  // Order Size; row k is orbital k's coefficients permuted by `pl` (the permutation of the first
  // request is the one cached).
  TQMatrix* GetLCAOMatrixDef(const TIntegerList& pl) const;
  TQMatrix* GetInverseLCAOMatrixDef(const TIntegerList& pl) const;
  bool HasInverted() const { return GetInverseLCAOMatrix() != nullptr; }

  // result[i] = sum over j < min(|lc|, LCAO order) of LCAO(j, i) lc[j], for i < Size.
  TRealArray GetLCMO(const TRealArray& lc) const;
  // "<value %.3f> - MO #<row+1>, AO #<item+1>" of the largest coefficient of LCAOMatrix.
  std::string GetLargestMOCoefficient() const;

  // A new list of this class referring to (not owning) the orbitals whose label equals symm
  // (trimmed, case ignored).
  std::unique_ptr<TCustomOrbitals> GetListWithSymm(std::string_view symm) const;
  // The distinct labels in order of first appearance (trimmed, case ignored; the first kept).
  std::vector<std::string> GetSymmsList() const;
  int GetNumberWithSymmOcc(std::string_view symm) const;   // occupation > 0.1
  int GetNumberWithSymmVirt(std::string_view symm) const;  // occupation < 0.1
  int GetOccupiedNumber() const;
  int GetOccupiedNumberAlpha() const { return GetOccupiedNumber(); }
  // Doubly occupied orbitals: |occupation - 2| < 1e-12.
  int GetOccupiedNumberBeta() const;
  double OccSum() const;
  // Every orbital has coefficients (true for an empty list).
  bool HasLCAOMatrix() const;
  void ResortOccLists(const TIntegerList& permutation);

  // Stable sorts; ties after the keys go by ascending OrbitalID.
  void Sort(const TOrbCompare& compare);
  void SortByEnergy();
  void SortByOcc();
  void SortBySymm();
  void SortByOccSymm();
  void SortBySymmOcc();
  void SortByOriginalNum();

  // Frees the cached matrices (they are otherwise kept for the list's life).
  void ClearCachedMatrices();

  // The orbitals of a list are written at once by one class: one whose block cannot be read whole,
  // or whose stored versions are not those of the first (so that it was read in another layout,
  // or not at all), makes the read fail after the rest is read (EReadError; what was read stays).
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 protected:
  void ItemRead(const TSavingObj& item, const TMemoryStream& block, bool whole) override;

 private:
  // The stored versions of the first orbital read and whether the read met damage (while reading).
  std::vector<uint8_t> FReadHead;
  bool FReadDamaged = false;
  mutable std::unique_ptr<TQMatrix> FLCAOMatrix;
  mutable std::unique_ptr<TQMatrix> FInverseLCAOMatrix;
  mutable std::unique_ptr<TQMatrix> FLCAOMatrixDef;
  mutable std::unique_ptr<TQMatrix> FInverseLCAOMatrixDef;
  static std::unique_ptr<TQMatrix> TryInvert(TQMatrix& m);
};

// A list of TMO.
class TMOs : public TCustomOrbitals {
 public:
  explicit TMOs(bool ownsItems = true);
  ZT_SAVING_CLASS(TMOs)
  std::unique_ptr<TCustomOrbitals> CreateSameList(bool ownsItems = true) const override;
  std::unique_ptr<TCustomOrbital> CreateChildOrb(int n = 0) const override;
  // Item i as a TMO; EConvertError "Invalid class typecast" when it is another kind.
  TMO* Get(int i) const;
  TMO* operator[](int i) const { return Get(i); }
};

// A list of TNaturalOrbital.
class TNaturalOrbitals : public TCustomOrbitals {
 public:
  explicit TNaturalOrbitals(bool ownsItems = true);
  ZT_SAVING_CLASS(TNaturalOrbitals)
  std::unique_ptr<TCustomOrbitals> CreateSameList(bool ownsItems = true) const override;
  std::unique_ptr<TCustomOrbital> CreateChildOrb(int n = 0) const override;
  TNaturalOrbital* Get(int i) const;
  TNaturalOrbital* operator[](int i) const { return Get(i); }
};

// ---------------------------------------------------------------------------------------------
// Spin codes of orbital references.
constexpr int kSpinRestricted = 0;
constexpr int kSpinAlpha = 1;
constexpr int kSpinBeta = 2;

// A reference to an orbital of a set by its number and spin.
class TOrbRec : public TSavingObj {
 public:
  TOrbRec();
  TOrbRec(int aMoNum, int aSpin);
  ZT_SAVING_CLASS(TOrbRec)

  int MoNum = 0;  // OrbitalID of the orbital
  int Spin = 0;   // 0 restricted, 1 alpha, 2 beta

  // set.GetOrbByOriginalNum(MoNum, Spin); nullptr without a set or orbital.
  TCustomOrbital* GetParentMO(const TCustomOrbitalsSet* parentMOsSet) const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

class TOrbRecs : public TTypedSavingList<TOrbRec> {
 public:
  explicit TOrbRecs(bool ownsItems = true);
  ZT_SAVING_CLASS(TOrbRecs)
  std::unique_ptr<TSavingObj> CreateChild() const override { return std::make_unique<TOrbRec>(); }
  using TTypedSavingList<TOrbRec>::Add;
  TOrbRec* Add(int moInd, int moSpin);
};

// ---------------------------------------------------------------------------------------------
// The orbitals of one calculation object.  The two lists are NOT owned by this object as a
// whole: an unrestricted calculation is two objects (alpha, kind 1; beta, kind 2) whose TMOLists
// refer to the same two lists, and each object frees only the list of its own active spin
// (Clear).  Destroying a TMOList frees nothing but the TMOList.
class TMOList : public TSavingObj {
 public:
  TMOList();
  ZT_SAVING_CLASS(TMOList)

  int TotalNumberOfElectrons = 0;
  int NumberOfCoreElectrons = 0;
  int NumberOfAlphaOccOrbitals = 0;
  int NumberOfBetaOccOrbitals = 0;
  int NumberOfBasisFunctions = 0;
  int NumberOfLinearNotDepMO = 0;
  TCustomOrbitals* FAlphaOrbitals = nullptr;  // alpha list, or the only list when restricted
  TCustomOrbitals* FBetaOrbitals = nullptr;   // beta list when unrestricted

  // 0 common, 1 alpha, 2 beta; a value outside 0..2 reads (and is reset to) 0.
  int KindActiveOrb() const;
  void SetKindActiveOrb(int kind) { FKindActiveOrb = kind; }

  // Hand a new list to the object (raw pointer; freed through Clear of the matching kind).
  void SetAlphaOrbitals(std::unique_ptr<TCustomOrbitals> orbs) { FAlphaOrbitals = orbs.release(); }
  void SetBetaOrbitals(std::unique_ptr<TCustomOrbitals> orbs) { FBetaOrbitals = orbs.release(); }

  // FBetaOrbitals for kind 2, else FAlphaOrbitals.
  TCustomOrbitals* ActiveOrbitals() const;
  int Count() const;
  // Item i of the active list; nullptr when i >= Count (EListError for i < 0).
  TCustomOrbital* Get(int i) const;
  double MinEnergy() const;
  double MaxEnergy() const;
  double DeltaE() const { return MaxEnergy() - MinEnergy(); }
  // The smallest of DeltaE and the differences E(i+1) - E(i) of the active list.
  double MinDelta() const;
  int NumberOfOccOrbitals() const;
  int NumberOfDoubleOccOrbitals() const;

  // The counters and kind copied; the same two list objects (not copies).
  std::unique_ptr<TMOList> GetCopy() const;
  // Frees the active list (orbitals and cached matrices) and forgets it.
  void Clear();

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  mutable int FKindActiveOrb = 0;
};

}  // namespace zt
