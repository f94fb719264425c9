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

class TQMatrix;
class TOneDList;
class TCustomOrbitals;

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

  // ---- analyses (groupanalysis.cpp) ----
  // Contribution of the group to one orbital: the sum of GetAtomContribution over its atoms.
  double GetGroupContribution(const TRealArray& occList, const TQMatrix* s, int contributionType) const;
  // Sum of the Mayer bond orders between the functions of the group's atoms and those of every
  // atom of AllAtoms outside the group; 0 without a matrix.
  double GetValence(const TQMatrix* mayerMatrix) const;
  // Sum of the full valences of the group's functions minus 2 DSDS(A, B) for every pair of
  // distinct atoms of the group; 0 when either input is missing.
  double GetFullValence(const TOneDList* fullValList, const TQMatrix* interAtomicDSDS) const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  void AddAtomsAtPositions(int fromIndex);
};

// ---- checking an atom-number text typed for a new or edited group (groupanalysis.cpp) ----
// Findings of the check, in this order.
enum TKindOfRepItem : unsigned {
  kAllGood,
  kBadSynt,
  kTooBigValue,
  kTooSmallValue,
  kRepeatedVelue,
  kNumbsWasInOtherGroup
};
// A set of findings.
class TKindOfRep {
 public:
  bool Contains(TKindOfRepItem k) const { return (bits_ >> k) & 1u; }
  void Include(TKindOfRepItem k) { bits_ |= 1u << k; }
  bool IsEmpty() const { return bits_ == 0; }
  unsigned Bits() const { return bits_; }
  bool operator==(const TKindOfRep&) const = default;

 private:
  unsigned bits_ = 0;
};
// Result of a check; values are 0-based atom positions.
struct TRep {
  TKindOfRep KindOfRep;
  int BigValue = 0;
  int SmallValue = 0;
  int RepeatedValue = 0;
  std::unique_ptr<TGroupOfAtoms> GroupOfAtoms;  // the new group when the check passed
  std::string NumbsWasInOtherGroup;             // "   4 in \"B\" group\r" per group sharing numbers
};

class TListOfAtomsGroups;
// Parses the range text; findings for bad syntax, positions outside the atoms' numbers, a
// repeated position and positions held by another group of `groups` (the group at editedIndex
// excepted; -1 for a new group).  With no finding but syntax: a new group named `name` with
// colour `color` and the normalised range text.  Never raises for any text.
TRep CheckNewGroupOfAtoms(const std::string& text, const std::string& name, TColor color, int editedIndex,
                          const TListOfAtomsGroups* groups, TAtoms* allAtoms);
// The hint shown at the numbers field for the first finding ("Syntax error", "The value 7 is too
// big. It must be in 1..5", ...); "" when the check passed.
std::string GetRepHint(const TRep& rep, const TAtoms* allAtoms);

// Contribution of one atom to an orbital with coefficients c: type 0 the share of c_i^2 over the
// atom's functions (0 when all c are 0), type 1 the Mulliken share sum_{i in atom, all j} S_ij
// c_i c_j (0 without S), other types 0.
double GetAtomContribution(const TAtom& atom, const TRealArray& coefficients, const TQMatrix* s,
                           int contributionType);
// The two atoms' distance is at most the sum of their covalent radii plus 0.3 Angstrom.
bool IsBondBetweenAtoms(const TAtom& atom1, const TAtom& atom2);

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

  // Fills the cached table of the type (0 simple, 1 Mulliken, the latter only with S) once per
  // list: one row per orbital of `orbs`, one column per group and a last one for the rest group,
  // under the progress window ("Calculating Simple contributions for " + str).
  void CalcContributionsfunction(const TCustomOrbitals* orbs, const TQMatrix* s, int contributionType,
                                 const std::string& str);
  // Checks the range text like CheckNewGroupOfAtoms but against no other group, and appends the
  // new group when it passes (the result then holds no group: the list owns it).
  TRep AddNewGroupFromString(const std::string& s, const std::string& name, TColor color);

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
