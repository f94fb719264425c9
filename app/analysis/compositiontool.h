// The parts of the MO-composition tool window that need no window: the text lines of one
// orbital's composition, the column header, the isovalue arrows, the grid steps, the picture's
// box, and the plan of which orbitals get a surface when the user asks for one.
//
//   auto items = unit.GetRealPlusNameList(mo, 2, 0, 1, nullptr);
//   auto lines = compositionToolLines(*items, 2, true, true, filter, true);
//   // "C  15  1   pz        0.40"
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zt {

class TAOFilter;
class TAtoms;
class TRealPlusNameList;

// The header above the lines: by grouping (0 AOs, 1 shells, 2 angular momenta, 3 atoms,
// 4 fragments), or the coefficient header until the user first picks a grouping.
std::string compositionToolHeader(int grouping, bool groupingChosen);

// The smallest magnitude "Hide zeros" lets through at `digits` decimals: 10^-digits rounded to
// single precision and widened back.  A value shows when its magnitude exceeds this.
double compositionHideZerosThreshold(int digits);

// A value as listed: fixed notation with `digits` decimals, padded on the left to digits + 5.
std::string compositionToolValueText(double value, int digits);

// The lines of a composition: item name + value text.  Sorted by magnitude (largest first, equal
// magnitudes keep their order) when `sortByAbs`; filtered by `filter` (atom words act on atoms
// when `atomsMode`, on fragment names otherwise) and, with `hideZeros`, by the threshold above.
std::vector<std::string> compositionToolLines(const TRealPlusNameList& items, int digits, bool sortByAbs,
                                              bool hideZeros, const TAOFilter& filter, bool atomsMode);

// The name of a decomposition item: "%4d" of `number`, then a blank and the label in double
// quotes when the label is not empty.
std::string compositionSourceItemName(int number, const std::string& label);

// The occupation over source orbitals: "%7.4f" of the value, blanks trimmed.
std::string compositionOccupationText(double value);

// One arrow step (+1 or -1) of the isovalue field from `value`: the step is a tenth of the
// value's decade and the result never goes below 0.09 of that decade (powers of ten in single
// precision).  The field rounds the result to its decimals.
double compositionIsoValueStep(double value, int step);

// Points per Angstrom of the grid choice: 0 "Preview" 1, 1 "Coarse" 3, 2 "Medium" 6, 3 "Fine" 10,
// 4 "Custom" the custom step (1 when it is 0 or less).
int compositionPointsPerAng(int gridIndex, int customStep);

// The box of the picture in Angstrom: the van der Waals box of the atom centres (bohr) converted
// to Angstrom and widened by `expansion` on every side.  False without atoms.
bool compositionPictureBox(const TAtoms& atoms, double expansion, double box[6]);

// The positions (in an orbital list of `count` orbitals) whose surfaces are computed together
// with the one at `r`: r+1 .. r+6 (not past the end), then r-1 .. r-6 (not below 0), skipping
// those `cached` answers true for.
std::vector<int> compositionNeighbours(int r, int count, const std::function<bool(int)>& cached);

// What a request for a new surface may do, from the grid's estimate and the memory available.
struct TCompositionMemoryPlan {
  int64_t NeedMB = 1;        // the estimate of one grid
  int64_t AvailableMB = 0;   // what was available
  long long Fits = 0;        // available / need, rounded half to even
  bool Build = false;        // the selected orbital's surface may be built (available > need)
  bool WithNeighbours = false;  // and its neighbours with it (Fits > 12)
};
TCompositionMemoryPlan compositionMemoryPlan(int64_t needMB, int64_t availableMB);

}  // namespace zt
