// What the fragment windows show, computed without any window: the slices of the fragment
// contributions pie for one orbital, the coefficient listing of the eigenvector window, and the
// check of a group typed into the group and bond dialogs.
//
// Contributions of all groups come from one pass over the orbital's coefficients: the per-function
// shares (c_i^2 / sum c^2, or c_i (S c)_i with S c computed once), then one sum per atom and one
// per group, so a refresh costs one matrix-vector product however many groups there are.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/records.h"

namespace zt {

class TMoUnit;
class TCustomOrbital;
class TAtoms;
class TGroupOfAtoms;
class TListOfAtomsGroups;

// One slice of the contributions pie: the contribution in percent (it may be negative for
// Mulliken shares), the group's colour and the label "name (46%)".
struct TFragmentSlice {
  double Value = 0;
  TColor Color = 0;
  std::string Label;
};

// The slices of the groups of `calc` for `orbital`, in list order, then the rest group "Other"
// when it holds an atom.  `type` 0: simple shares, 1: Mulliken shares (with the calculation's
// overlap matrix; without one every share is 0), other types 0.  Empty when the calculation has
// no group.  The calculation's rest group is rebuilt on the way.
std::vector<TFragmentSlice> fragmentSlices(TMoUnit& calc, const TCustomOrbital& orbital, int type);

// Contributions (fractions, not percent) of the calculation's groups to the orbital, the rest
// group last: the numbers behind fragmentSlices.
std::vector<double> fragmentContributions(TMoUnit& calc, const TCustomOrbital& orbital, int type);

// The label of a slice: name + " (" + value with no decimals + "%)".
std::string fragmentSliceLabel(const std::string& name, double percent);

// The lines of the eigenvector window for `orbital` of `calc`: number, energy, symmetry and the
// coefficients atom by atom.
std::vector<std::string> eigenvectorText(const TMoUnit& calc, const TCustomOrbital& orbital);

// A coefficient as the eigenvector listing writes it: rounded to 7 significant digits, then
// written with 6 decimals ("12.345680").
std::string eigenvectorCoefficient(double value);

// The atom-number text in its stored form ("1, 8 - 10"); empty when the text is not valid.
std::string normalisedAtomNumbers(const std::string& text);

// The outcome of checking a group typed into an entry dialog: the message of the first finding
// (line breaks as "\n"), or an empty message and the new group.
struct TGroupCheck {
  std::string Message;
  std::unique_ptr<TGroupOfAtoms> Group;
  bool Accepted() const { return Message.empty() && Group != nullptr; }
};
// Checks `numbers` against the calculation's atoms and the groups of `others` (the one at
// `editedIndex` skipped; -1 for none; `others` may be null).  Never raises, for any text.
TGroupCheck checkGroupText(const std::string& numbers, const std::string& name, TColor color, int editedIndex,
                           const TListOfAtomsGroups* others, TAtoms* atoms);

// The colour of a new group: red, green and blue each from 0 to 254, from the program's one
// random generator.
TColor newGroupColor();

}  // namespace zt
