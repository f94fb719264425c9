// Composition lists of one orbital: its per-AO contributions named and grouped by AO, shell,
// angle shell, atom or fragment (TMoUnit::GetRealPlusNameList), and its AO rows sorted by size
// (TMoUnit::GetSortedListOfAONamesAndContributions); the operations are declared with the
// calculation (calculation.h) and defined in composition.cpp.
//
// Labels (A the symbol padded to 2, N the atom's number, n the running number of the AO or shell
// within its atom, S the component suffix):
//   group by   layout 0          layout 1 (fixed columns)
//   AO         "C 1-2px"         A " " pad(N,3) " " pad(n,4) pad(ao S,7)
//   shell      "C 1-p2"          A " " pad(N,3) " " pad(n,4) pad(L S,7)
//   angle      "C 1-p"           A " " pad(N,3) " " "    " pad(L S,7)
//   atom       "C 1"             A S " " pad(N,3)
//   fragment   "Ring"            pad(g,10) S, then "Other" when some atom is in no group
// Plain coefficients (contribution type 2) are never summed: their rows are per AO whatever the
// grouping.  Rows stay in structure order; the windows sort them when the user asks.
#pragma once

#include <memory>
#include <string>

#include "chem/aostructure.h"
#include "orbitals/aofilter.h"
#include "orbitals/calculation.h"

namespace zt {

// Groupings of the composition lists.
enum TCompositionGroupBy : int {
  kGroupByAO = 0,
  kGroupByShell = 1,
  kGroupByAngleShell = 2,
  kGroupByAtom = 3,
  kGroupByFragment = 4
};

// The component suffix of the labels: with inclComp, "_a" for comp 0, "_b" for 2, "_Sa" for 4,
// "_Sb" for 6; "" otherwise.
std::string CompositionSuffix(bool inclComp, int comp);

}  // namespace zt
