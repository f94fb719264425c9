// The AO-name and atom filter of the MO-composition windows, and the AO rows of one orbital's
// composition.
//
// The user types two texts: AO names ("px, py", "d") and atoms ("C, O", "C3", "3").  Commas,
// blanks and tabs in any mix separate words; an empty word list lets every row through on its
// side.  AO words match by containment ("d" matches dxy, dzz, d3z2-r2), atom words by equality
// with the atom's symbol, its number or symbol and number ("c", "3", "c3"), letter case ignored.
// Grouped rows (by shell, atom or fragment, TRealPlusNameItem) carry their AO part and their atom
// or fragment part as two cut names; a fragment name is matched whole.
//
// Any text is accepted: the filter never raises and its work per row is bounded by the number of
// distinct words.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chem/atoms.h"
#include "core/numlists.h"

namespace zt {

class TAONamesAndContributions;

// S with every `search` character replaced by `replace`; a null `replace` deletes them.
std::string ReplaceAllChars(const std::string& s, char search, char replace);

class TAOFilter {
 public:
  TAOFilter() = default;

  // Stores both texts and splits them into the word lists.
  void SetFilterOptions(const std::string& atoms, const std::string& aos);
  const std::string& GetAOsFilter() const { return FAOs; }
  const std::string& GetAtomsFilter() const { return FAtoms; }
  // The raw text is empty after trimming (a text of commas is not empty here, though it gives
  // no words).
  bool IsAOsFilterEmpty() const;
  bool IsAtomsFilterEmpty() const;
  bool IsEmpty() const { return IsAOsFilterEmpty() && IsAtomsFilterEmpty(); }

  // An AO row passes when its AO's canonical or custom name contains some AO word and its atom
  // equals some atom word (each side passes when its list is empty).
  bool FilterExec(const TAONamesAndContributions& row) const;
  // A grouped row: its first cut name (AO or shell part) must contain some AO word; its second
  // (atom or fragment part) must match some atom word, by symbol and number parts when
  // isSecondParamAtom, whole otherwise.  An empty cut name passes its side.
  bool FilterExec(const TRealPlusNameItem& item, bool isSecondParamAtom) const;

  // The words, in the order typed.
  std::vector<std::string> AOsList;
  std::vector<std::string> AtomsList;

 private:
  // An atom word prepared for matching.
  struct TAtomWord {
    std::string whole;    // trimmed, lower case
    std::string digits;   // first run of digits
    std::string letters;  // text before the first digit, comma or point; trimmed, lower case
  };
  void SplitFilterTexts();

  std::string FAtoms;
  std::string FAOs;
  // Distinct words only: a text of a million repeated words costs one comparison per row.
  std::vector<std::string> FAOWords;
  std::vector<TAtomWord> FAtomWords;
};

// One AO of an orbital's composition.
class TAONamesAndContributions {
 public:
  TAONamesAndContributions(std::string nam, TAO* ao, TAtom* at, double contr)
      : AO(ao), Atom(at), Name(std::move(nam)), Contribution(contr) {}

  TAO* AO = nullptr;      // not owned
  TAtom* Atom = nullptr;  // not owned
  std::string Name;
  double Contribution = 0;

  // Forgets the atom.
  void Clear() { Atom = nullptr; }
};

// AO rows; owns them.
class TListOfAONamesAndContributions {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TAONamesAndContributions* Get(int i) const;  // EListError out of range
  int Add(std::unique_ptr<TAONamesAndContributions> row) {
    items_.push_back(std::move(row));
    return Count() - 1;
  }
  // Frees every row, last first.
  void Clear();
  // Largest absolute contribution first; rows of equal size keep their order.
  void SortFHTL();
  // Among the rows whose atom has At's Number, the one of largest absolute contribution (the
  // later on equal values); nullptr when none.
  TAONamesAndContributions* GetAONamesAndContributionsWithMaxAtomsOrbitalContr(const TAtom* at) const;
  // Kind of the orbital between two atoms from their dominant AOs: 1 sigma, 2 sigma*, 3 pi,
  // 4 pi*, 5 delta, 6 delta*; 0 when unknown or when an atom has no row.
  int GetTypeOfMOOrbital(const TAtom* atom1, const TAtom* atom2) const;

 private:
  std::vector<std::unique_ptr<TAONamesAndContributions>> items_;
};

}  // namespace zt
