// The AO structure of a calculation: every atom's flat AO list cut into shells (the functions of
// one contracted set of one L) and grouped by angular momentum ("angle shells").
//
// A structure is a transient view over a TAtoms: built in one call with an AO-ordering code
// (chem/shells.h), queried, and freed.  It refers to the atoms' TAO objects and never changes
// them; nothing updates it when the atoms change.  Lists it hands out that only refer to its
// items or shells must not be used after the structure is gone.
//
// Cutting rule: an AO starts a new shell when its code is one of the ordering code's first codes;
// the kind of that first code (cartesian or pure) fixes how many AOs the shell takes.  Every
// other AO joins the current shell (so contaminants join the pure shell before them); AOs before
// the first start belong to no shell.  A shell that would run past the atom's AOs means the list
// is not in that ordering code's order: EAOListMismatch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chem/atoms.h"
#include "core/errors.h"
#include "core/numlists.h"

namespace zt {

// "AO list does not match ordering code N": a shell start promised more AOs than the atom has
// left (an AO list cut off, or a list in another program's order than the code given).
class EAOListMismatch : public Exception {
 public:
  explicit EAOListMismatch(int orderingCode);
  int OrderingCode() const { return code_; }

 private:
  int code_;
};

class TAOItems;

// A reference to one AO inside a structure.
class TAOItem {
 public:
  TAOItem(TAO* AParentAO, TAOItems* AParentAOItems, int num) : ParentAOItems(AParentAOItems), ParentAO(AParentAO), num_(num) {}
  TAOItems* ParentAOItems;  // the structure's full item list
  TAO* ParentAO;            // owned by its atom
  // Index of the item in ParentAOItems: the AO's 0-based position in the calculation's order.
  int Num() const { return num_; }
  int Symmetry() const { return ParentAO->Symmetry; }
  std::string SymmetryAsString() const;

 private:
  int num_;
};

// A list of items that only refers to them (the structure owns every item).
class TAOItems {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TAOItem* Get(int i) const;  // EListError out of range
  TAOItem* operator[](int i) const { return Get(i); }
  int Add(TAOItem* item) {
    items_.push_back(item);
    return Count() - 1;
  }
  int IndexOf(const TAOItem* item) const;

  // The items' AOs (shared: the list does not own them).
  std::unique_ptr<TAOs> GetAOs() const;
  std::unique_ptr<TAOItems> GetItemsWithSymm(int symm) const;
  // For each item its index in `fullList`, -1 when absent.
  std::unique_ptr<TIntegerList> GetNumbersInFullList(const TAOItems& fullList) const;
  std::unique_ptr<TIntegerList> GetNumbersInFullListWithSymm(const TAOItems& fullList, int symm) const;
  // True when I is past the last item; otherwise true when item I's code starts a shell in
  // QCSoftware's order, and then CartOrSpher is set to 1 (cartesian kind) or 2 (pure kind);
  // false (CartOrSpher unchanged) otherwise and for codes without first-code sets.
  bool IsNewBasisFunction(int I, int QCSoftware, int& CartOrSpher) const;
  // Sum of list[Num] over the items.
  double SumContribsInList(const TDoubleList& list) const;

  const std::vector<TAOItem*>& Items() const { return items_; }

 private:
  std::vector<TAOItem*> items_;
};

// One shell: its items in order (not owned).  Its L is the L of its first item's code.
class TShell {
 public:
  int Add(TAOItem* item) { return items_.Add(item); }
  void AddItem(TAOItem* item) { items_.Add(item); }
  int Count() const { return items_.Count(); }
  TAOItem* Get(int i) const { return items_.Get(i); }
  const TAOItems& Items() const { return items_; }

  int L() const;  // -1 for an empty shell or a code-0 shell
  int GetLangle() const { return L(); }
  std::string LAsStr() const;
  TAOItem* GetBySymm(int symm) const;  // nullptr when none
  std::unique_ptr<TAOs> GetListOfAOs() const;
  // Num of the first item; -1 for an empty shell.
  int GetNumberInFullAOList() const;
  bool IsCart() const;
  double SumContribsInList(const TDoubleList& list) const { return items_.SumContribsInList(list); }

  // The functions of one shell in an ordering code's order (chem/shells.h, GetShellAOs): a new
  // list that owns its AOs; nullptr for ordering codes without lists.
  static std::unique_ptr<TAOs> GetAOs(int L, bool IsPure, int QCSoftware, bool SPDel);

 private:
  TAOItems items_;
};

// A list of shells; an atom's list owns them, GetAllShells' list only refers to them.
class TShells {
 public:
  explicit TShells(bool ownsItems = true) : owns_(ownsItems) {}
  ~TShells();
  TShells(const TShells&) = delete;
  TShells& operator=(const TShells&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  TShell* Get(int i) const;  // EListError out of range
  TShell* operator[](int i) const { return Get(i); }
  int Add(TShell* shell) {
    items_.push_back(shell);
    return Count() - 1;
  }
  int Add(std::unique_ptr<TShell> shell) { return Add(shell.release()); }
  bool OwnsItems() const { return owns_; }
  // Empties the list, freeing the shells when it owns them.
  void ClearAndFreeItems();

  // For each shell in order the cartesian (pure) list of its L in QCSoftware's order; the
  // result owns these new AOs.  Shells of L -1 and shells whose L has no list add nothing.
  std::unique_ptr<TAOs> GetCartAOs(int QCSoftware) const;
  std::unique_ptr<TAOs> GetPureAOs(int QCSoftware, bool SPDel) const;
  // Sums of (L+1)(L+2)/2 and of 2L+1 over the shells; shells of L -1 count 0.
  int GetCartesianSize() const;
  int GetPureSize() const;
  int GetPureNumberWithC2VSymm(int index) const;

 private:
  std::vector<TShell*> items_;
  bool owns_;
};

// All items of one atom with one L.
class TAngleShell {
 public:
  explicit TAngleShell(int AL) : L(AL) {}
  int L;  // GetLOfAO of the items' codes; -1 for code 0
  int Add(TAOItem* item) { return items_.Add(item); }
  int Count() const { return items_.Count(); }
  TAOItem* Get(int i) const { return items_.Get(i); }
  const TAOItems& Items() const { return items_; }
  std::string LAsStr() const;
  double SumContribsInList(const TDoubleList& list) const { return items_.SumContribsInList(list); }
  // The first AO of each distinct code among the items of L = AL, in order of first appearance.
  std::unique_ptr<TAOs> GetAOsWithDiffSymsWithL(int AL) const;
  // False when the items hold one of the markers of a complete cartesian shell
  // (10, 11, 12, 13, 30, 120, 177, 235, 344).
  bool IsPure() const;

 private:
  TAOItems items_;
};

// Angle shells in order of the first appearance of each L; owns them.
class TAngleShells {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TAngleShell* Get(int i) const;  // EListError out of range
  void AddAOItem(TAOItem* item);
  TAngleShell* GetWithL(int L) const;  // nullptr when none

 private:
  std::vector<std::unique_ptr<TAngleShell>> items_;
};

// The structure of one atom.
class TAtomAOsItem {
 public:
  TAtomAOsItem(TAtom* AParentAtom, int QCSoftware) : ParentAtom(AParentAtom), FQCSoftware(QCSoftware) {}

  TAtom* ParentAtom;
  int QCSoftware() const { return FQCSoftware; }
  TShells Shells{true};
  TAngleShells AngleShells;

  int Add(TAOItem* item) { return items_.Add(item); }
  int Count() const { return items_.Count(); }
  TAOItem* Get(int i) const { return items_.Get(i); }
  const TAOItems& Items() const { return items_; }

  // Cuts the atom's items into shells and angle shells (see the header comment); raises
  // EAOListMismatch when a shell would run past the atom's items.
  void Rebuild();
  // Ordinal of the item among the atom's items of the same code (code 0: same CustomName),
  // from 1; 0 when the item is not the atom's.
  int GetMainQuantumNum(const TAOItem* item) const;
  int GetMainQuantumNum(const TShell& shell) const;
  std::unique_ptr<TAOs> GetAOsWithDiffSyms() const;
  std::unique_ptr<TAOs> GetAOsWithDiffSymsWithL(int AL) const;
  double SumContribsInList(const TDoubleList& list) const { return items_.SumContribsInList(list); }

 private:
  int FQCSoftware;
  TAOItems items_;
};

class TAOStructure {
 public:
  // One item per AO of every atom in order, then each atom's shells and angle shells.
  // Raises EAOListMismatch when an atom's AO list does not fit the ordering code.
  TAOStructure(TAtoms& AParentAtoms, int QCSoftware);
  TAOStructure(const TAOStructure&) = delete;
  TAOStructure& operator=(const TAOStructure&) = delete;

  TAtoms* ParentAtoms() const { return parentAtoms_; }
  int QCSoftware() const { return qcSoftware_; }
  // All items of the molecule; an item's index is the AO's position in the calculation's order.
  const TAOItems& AOItems() const { return aoItems_; }
  int AtomCount() const { return static_cast<int>(atomAOs_.size()); }
  TAtomAOsItem* GetAtomAOs(int i) const;  // EListError out of range

  // The shells of all atoms in atom order (shared: the list does not own them).
  std::unique_ptr<TShells> GetAllShells() const;
  // One line per AO: its ordinal within its atom followed by the canonical name (the AO's
  // CustomName when the canonical name is "none"): "1s", "2s", "1px", ...
  std::vector<std::string> GetAOsNames() const;
  // Ordinal within its atom of the item that refers to `ao`; -1 when none does.
  int GetMainQuantumNumber(const TAO* ao) const;
  // A deep copy of the atoms whose AO lists are their shells' cartesian (pure) lists in
  // QCSoftware's order, with FirstPosInOccLst/LastPosInOccLst set 0-based.  Owned by the
  // caller.  AOs in no shell and shells whose L has no list in that order are dropped.
  std::unique_ptr<TAtoms> GetCartAtoms(int QCSoftware) const;
  std::unique_ptr<TAtoms> GetPureAtoms(int QCSoftware, bool SPDel) const;
  bool IsCart() const;
  // Sum over `atoms` of list entries FirstPosInOccLst..LastPosInOccLst (inclusive, 0-based).
  static double SumContribsInListFromAtoms(const TDoubleList& list, const TAtoms& atoms);
  // Writes the structure as text ("AOs.txt" in the working folder by default).
  void Print(const std::string& fileName = "AOs.txt") const;
  std::vector<std::string> PrintLines() const;

 private:
  std::unique_ptr<TAtoms> CopyAtomsWith(bool pure, int QCSoftware, bool SPDel) const;

  TAtoms* parentAtoms_;
  int qcSoftware_;
  std::vector<std::unique_ptr<TAOItem>> itemStore_;
  TAOItems aoItems_;
  std::vector<std::unique_ptr<TAtomAOsItem>> atomAOs_;
};

}  // namespace zt
