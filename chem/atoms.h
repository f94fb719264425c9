// Atoms of a calculation with their ordered atomic-orbital lists.
//
// The AO lists of all atoms, taken atom by atom, give the AO order of a calculation: the order of
// the rows of its orbital coefficients and of its basis functions.  Positions are in bohr.
//
// Stored forms (after the blob header: double Version, double MinCompatableVersion), all four
// classes at version 1.4, minimum compatible 1.4:
//   TAO:    Int32 Symmetry, text CustomName, Int32 n
//   TAOs:   the saved-list form (Int32 count, then one nested TAO blob per item)
//   TAtom:  Int32 Number, Int32 Charge, double X, Y, Z, Name as 3 raw bytes (length byte 0..2,
//           then two single-byte characters), text Name1, Int32 FirstPosInOccLst,
//           Int32 LastPosInOccLst, the AO list as a nested blob (Int64 length + TAOs blob)
//   TAtoms: the saved-list form of TAtom
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/saving.h"

namespace zt {

class TAtom;
class TAtoms;

// One atomic orbital: its AO type code (chem/aocodes.h), the source program's label and the
// number that stood before the label ("2" of "2PX").
class TAO : public TSavingObj {
 public:
  TAO() : TAO(0, 0, std::string()) {}
  // A code of 0 takes the code from the label (LabelToSymmetry); CustomName keeps the label as
  // given.
  TAO(int An, int ASymmetry, std::string ACustomName);
  ZT_SAVING_CLASS(TAO)

  int Symmetry = 0;
  std::string CustomName;
  int n = 0;
  TAtom* ParentAtom = nullptr;  // not stored; set by the atom (SetSelfAsParentToAOs)

  std::string SymmetryAsString() const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// An ordered list of AOs.  An atom's list owns its AOs; lists returned by look-ups
// (GetListOfAOs, the AO structure's lists) are made with ownsItems = false and only refer to
// AOs owned elsewhere.
class TAOs : public TTypedSavingList<TAO> {
 public:
  explicit TAOs(bool ownsItems = true);
  ZT_SAVING_CLASS(TAOs)
  std::unique_ptr<TSavingObj> CreateChild() const override;

  using TTypedSavingList<TAO>::Add;
  int Add(int n, int symmetry, const std::string& customName);
  // CustomName := SymmetryToStr(symmetry).
  int Add(int n, int symmetry);
  // Appends the very AOs of `aos` (shared, not copied).  Only for lists that do not own their
  // items: sharing into an owning list would free the AOs twice, so that raises EListError.
  void Append(const TAOs& aos);
  // Moves every AO of `aos` into this list: owned AOs into an owning list, shared ones into a
  // sharing list.  EListError (nothing moved) for shared AOs into an owning list and for owned
  // AOs into a sharing list, which would leave them without an owner.
  void AppendAndFree(std::unique_ptr<TAOs> aos);

  TAO* GetItems(int i) const { return Get(i); }
  int GetIndexWithSymm(int symmetry) const;
  // Ordinal of `ao` among the AOs of the same code (code 0: of the same CustomName), from 1;
  // 0 when `ao` is not in the list.
  int GetMainQuantumNum(const TAO* ao) const;
  int GetNumberWithC2VSymm(int c2vSymm) const;
  void Invert();

  bool Is6d() const;    // some code is 10..12
  bool Is10F() const;   // some code is 13..22
  bool Is15G() const;   // some code is 30..44
  bool IsCartH() const; // some code is 100
  bool IsCartI() const; // 150
  bool IsCartJ() const; // 200
  bool IsCartK() const; // 300
  // Holds a cartesian shell of L 2 or more.
  bool IsCart() const;

  std::vector<int> Codes() const;
};

int GetNumberOfAOsWithC2VSymm(const TAOs& aos, int c2vSymm);

// An atom: position (bohr), nuclear charge, names and its own AO list.
class TAtom : public TSavingObj {
 public:
  TAtom();
  // Name := the first (at most two) characters of AName.
  TAtom(double AX, double AY, double AZ, std::string_view AName);
  ZT_SAVING_CLASS(TAtom)

  TAtoms* ParentAtoms = nullptr;  // not stored
  double X = 0, Y = 0, Z = 0;
  int Number = 1;                 // serial number as the source program gives it
  std::string Name = "X";         // element symbol, at most two characters (see SetName)
  int Charge = -1;                // nuclear charge
  std::string Name1 = "X";        // the full label as the source program wrote it
  int FirstPosInOccLst = -1;      // 0-based position of the first AO in the calculation's list
  int LastPosInOccLst = -2;       // of the last; below First means no AOs
  TAOs AOs{true};                 // owned

  // Name := the first (at most two) characters of `name`.
  void SetName(std::string_view name);

  int GetNumberInParentList() const;  // -1 without a parent list
  // Each coordinate differs by less than 1e-6 and the charges are equal.
  bool IsEqualToAtom(const TAtom& atom) const;
  void SetSelfAsParentToAOs();
  // Frees the atom's AOs and takes those of `aos` (which must own them); sets their parent.
  void ReplaceAOs(std::unique_ptr<TAOs> aos);

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

double GetDistanceBetweenAtoms(const TAtom& a, const TAtom& b);

// The atoms of a molecule; owns them.
class TAtoms : public TTypedSavingList<TAtom> {
 public:
  explicit TAtoms(bool ownsItems = true);
  ZT_SAVING_CLASS(TAtoms)
  std::unique_ptr<TSavingObj> CreateChild() const override;

  // Takes ownership; only TAtom items are accepted (others raise EConvertError
  // "Invalid class typecast").  An owning list becomes the atom's ParentAtoms.
  int Add(TSavingObj* item) override;
  int Add(std::unique_ptr<TAtom> atom) { return Add(atom.release()); }

  void SetSelfAsParentToAtoms();
  void SetParentAtomsToAOs();
  int GetMinNumAtom() const;    // -1 for an empty list
  int GetMaxNumOfAtom() const;  // -1 for an empty list
  bool IsEqualToAtoms(const TAtoms& atoms) const;
  // Bounding box of the atom centres; the outputs stay untouched for an empty list.
  void CalcVDWBox(double& XMin, double& YMin, double& ZMin, double& XMax, double& YMax, double& ZMax) const;

  // The n-th AO of the molecule (0-based, atom by atom) and its atom; nullptr out of range.
  TAO* GetAO(int n) const;
  TAtom* GetAtom(int n) const;
  // "n" field (when positive) followed by the canonical name: "3dxz"; "" out of range.
  std::string GetAOName(int n) const;
  int TotalAOCount() const;
  // All AOs of all atoms in order (shared: the list does not own them).
  std::unique_ptr<TAOs> GetListOfAOs() const;

  // Look-ups on text trimmed and compared without regard to case; nullptr when none matches.
  TAtom* GetAtomByName(std::string_view name) const;
  TAtom* GetAtomByName1(std::string_view name1) const;
  TAtom* GetByCustomName(std::string_view s) const;

  // One line per atom: "%2s  %15.10f %15.10f %15.10f" of Name, X, Y, Z (bohr).
  std::vector<std::string> PrintAsXYZ() const;
};

}  // namespace zt
