// Atom groups (fragments) of a calculation and bonds between two fragments.
//
// A group names a set of atoms of its calculation by their 0-based positions in the
// calculation's atom list.  The group keeps the positions (they are what is stored) and a list
// that refers to the atoms at those positions; it never owns the atoms.  When the calculation's
// atom list object changes (a beta half taking over its alpha's atoms after loading) the groups
// are re-pointed with ReSetListOfAllAtoms / ListOfAllAtoms, which rebuilds the atom references
// from the stored positions.
//
// A calculation owns one TListOfAtomsGroups (its fragments, plus the implicit rest group
// "Other" holding every atom that is in no group) and one TUniBonds (the bonds the user asked
// about: two atoms, or two fragments).
//
// Stored forms (each after the blob header double Version, double MinCompatableVersion):
//   TGroupOfAtoms       1.4/1.4  text Name; colour Color; text AtomsNumbersAsString;
//                                Int32 n; n x Int32 0-based atom position
//   TListOfAtomsGroups  1.4/1.4  Int32 count; per group Int64 length + group blob
//   TUniBond            1.5/1.5  Int64 length + Frag1 blob; Int64 length + Frag2 blob
//   TUniBonds           1.5/1.5  Int32 count; per bond Int64 length + bond blob
// The rest group and the cached contribution tables are never stored.
#pragma once

#include <memory>
#include <string>

#include "chem/atoms.h"
#include "core/numlists.h"
#include "core/records.h"
#include "core/saving.h"
#include "numerics/recmatrix.h"

namespace zt {

inline constexpr TColor kRestGroupColor = 0x808080;     // the rest group "Other"
inline constexpr TColor kOneAtomGroupColor = 0x008000;  // a group made from one atom
inline constexpr const char* kRestGroupName = "Other";

class TGroupOfAtoms : public TSavingObj {
 public:
  // An empty group over no atom list (the framework's factory).
  TGroupOfAtoms();
  // An empty group over the calculation's atoms, to be read ("CreateForLoad").
  explicit TGroupOfAtoms(TAtoms* allAtoms);
  // The atoms at the given 0-based positions (a copy of the list is kept); name and range text
  // empty, colour 0.  Positions outside the atom list are kept but refer to no atom.
  TGroupOfAtoms(TAtoms* allAtoms, const TIntegerList& atomNumLst);
  // A one-atom group: colour $008000, named by the atom's symbol and its 1-based position
  // ("C3"), range text of that position.  EListError when the atom is not in the list.
  TGroupOfAtoms(TAtoms* allAtoms, TAtom* atom);
  ZT_SAVING_CLASS(TGroupOfAtoms)

  std::string Name;
  TColor Color = 0;
  TAtoms Atoms{false};               // the group's atoms in the order of AtomNumbersList; not owned
  std::string AtomsNumbersAsString;  // range text as shown to the user
  TIntegerList AtomNumbersList;      // 0-based positions in AllAtoms
  TAtoms* AllAtoms = nullptr;        // the calculation's atoms; not owned

  // A new group over the same atom list with the same positions, name, colour and range text.
  std::unique_ptr<TGroupOfAtoms> GetCopy() const;
  bool HasAtom(const TAtom* atom) const { return Atoms.IndexOf(atom) >= 0; }
  // Smallest / largest Number of the group's atoms; -1 for an empty group.
  int MinNumAtom() const { return Atoms.GetMinNumAtom(); }
  int MaxNumOfAtom() const { return Atoms.GetMaxNumOfAtom(); }
  // Takes a new atom list and re-adds its atoms at the stored positions (positions that the
  // new list does not have are skipped).
  void ReSetListOfAllAtoms(TAtoms* lstOfAllAtoms);

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  void AddAtomsAtPositions(int fromIndex);
};

// The fragments of one calculation; owns its groups.
class TListOfAtomsGroups : public TTypedSavingList<TGroupOfAtoms> {
 public:
  // An empty list over the atoms, no cached tables, the rest group "Other" with no atoms.
  explicit TListOfAtomsGroups(TAtoms* atLst = nullptr);
  ~TListOfAtomsGroups() override;
  ZT_SAVING_CLASS(TListOfAtomsGroups)
  // An empty group over ListOfAllAtoms.
  std::unique_ptr<TSavingObj> CreateChild() const override;

  TAtoms* ListOfAllAtoms() const { return FListOfAllAtoms; }
  // Takes the new atom list and re-points every group (and the rest group) to it.
  void SetListOfAllAtoms(TAtoms* atoms);

  // A new list over the same atoms holding copies of the groups (no cached tables).
  std::unique_ptr<TListOfAtomsGroups> GetCopy() const;
  // Length (in characters) of the longest group name; 0 for no groups.
  int GetMaxLengthOfName() const;
  // Rebuilds the rest group "Other" ($808080) from every atom position that no group holds and
  // returns it; the list keeps owning it.
  TGroupOfAtoms* GetRestGroupOfAtoms();
  // The rest group as last built (never nullptr).
  TGroupOfAtoms* RestGroupOfAtoms() const { return FRestGroupOfAtoms.get(); }

  // Cached contribution tables (rows orbitals, columns the groups then the rest group), filled
  // by the fragment-contribution analysis; absent until computed, dropped with the list.
  std::unique_ptr<TRecMatrix> FContrSimple;
  std::unique_ptr<TRecMatrix> FContrMull;

 private:
  TAtoms* FListOfAllAtoms = nullptr;
  std::unique_ptr<TGroupOfAtoms> FRestGroupOfAtoms;
};

// A bond between two fragments; owns both.  An ordinary bond joins two one-atom fragments.
class TUniBond : public TSavingObj {
 public:
  TUniBond();
  // Two empty fragments over the atoms, to be read ("CreateForLoad").
  explicit TUniBond(TAtoms* allAtoms);
  // Takes both fragments; AllAtoms is the first fragment's atom list.
  TUniBond(std::unique_ptr<TGroupOfAtoms> frag1, std::unique_ptr<TGroupOfAtoms> frag2);
  ZT_SAVING_CLASS(TUniBond)

  std::unique_ptr<TGroupOfAtoms> Frag1;
  std::unique_ptr<TGroupOfAtoms> Frag2;
  TAtoms* AllAtoms = nullptr;  // not owned

  bool IsOrdinarBond() const;
  // "C1-O2" for an ordinary bond (trimmed symbol and Number of each atom), otherwise
  // Frag1.Name + "-" + Frag2.Name; padded with blanks to 11 characters, never cut.
  std::string GetAsString() const;
  // Re-points both fragments.
  void ReSetListOfAllAtoms(TAtoms* atoms);

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// The bonds between fragments of one calculation; owns them.
class TUniBonds : public TTypedSavingList<TUniBond> {
 public:
  explicit TUniBonds(TAtoms* atLst = nullptr);
  ZT_SAVING_CLASS(TUniBonds)
  // An empty bond over ListOfAllAtoms.
  std::unique_ptr<TSavingObj> CreateChild() const override;

  TAtoms* ListOfAllAtoms() const { return FListOfAllAtoms; }
  // Takes the new atom list and re-points both fragments of every bond.
  void SetListOfAllAtoms(TAtoms* atoms);

  // True when some ordinary bond joins exactly these two atoms, in either order.
  bool HaveBond(const TAtom* atom1, const TAtom* atom2) const;

 private:
  TAtoms* FListOfAllAtoms = nullptr;
};

}  // namespace zt
