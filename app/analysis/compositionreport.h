// The text of the "Analyze MO compositions" window, built without any window: a header that
// says what was asked for, then one line per orbital of one orbital set with the contributions
// of its AOs, shells, angular-momentum groups, atoms or fragments, largest first.
//
//   TCompositionCuts cuts;                          // 30 occupied / 10 virtual, threshold 0.05
//   TAOFilter filter;  filter.SetFilterOptions("C1", "pz");
//   auto lines = compositionReport(unit, unit.MOsSet(), 1, 1, kGroupByAO, filter, cuts, {});
//
// The builder asks `yield` once per orbital, before the orbital is looked at; a true answer
// stops it and the result is empty (std::nullopt), so an interactive caller can start over with
// new inputs or close.  Values come from the calculation: type 0 the simple shares c_i^2/sum c^2,
// type 1 the Mulliken shares c_i (S c)_i (the overlap must have been computed: without it the
// shares are all 0), type 2 the signed coefficients, which are always listed per AO.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class TAOFilter;
class TCustomOrbitalsSet;
class TMoUnit;
class TRealPlusNameList;

// What the user chose to keep.  A cut asked for is in force only where it can act: the number and
// energy cuts need a set with energies; the threshold needs "Cut by value" and a text that reads
// as a finite number with "." (anything else leaves it out of force, silently).
struct TCompositionCuts {
  bool CutByNumbers = true;
  int NumberOfHOMOs = 30;   // occupied orbitals kept below the LUMO
  int NumberOfLUMOs = 10;   // virtual orbitals kept above the HOMO
  bool CutByEnergy = false;
  double MinEnergy = -100;  // eV
  double MaxEnergy = 10;    // eV
  bool CutByValue = true;
  std::string ThresholdText = "0.05";
};

// The threshold of the text when it is in force (a finite number written with "."), else
// nothing.
std::optional<double> compositionThreshold(const std::string& text);

// The captions of the groupings as the window and the header show them (0 to 4).
const std::vector<std::string>& compositionGroupingCaptions();

// The separator written after the HOMO: 62 hyphens joined by single blanks.
const std::string& compositionSeparator();

// Called once per orbital with its 0-based position and the number of orbitals; true stops the
// report.
using TCompositionYield = std::function<bool(int k, int count)>;

// Given, for each reported orbital (0-based position k), all its items sorted largest first,
// before the threshold and the filter act: the values behind the printed ones.
using TCompositionItemsSink = std::function<void(int k, const TRealPlusNameList& items)>;

// The report on `set` (nullptr: nothing but the header is possible, so an empty result) of the
// calculation `calc` (the alpha or closed-shell unit).  `spin` 2 takes the beta list of an
// unrestricted set, anything else the alpha list.  `type` 0 Simple, 1 Mulliken, 2 LCAO-MO;
// `grouping` 0 AOs, 1 shells, 2 angular momentum, 3 atoms, 4 fragments.  Lines without line
// ends; std::nullopt when `yield` stopped it.
std::optional<std::vector<std::string>> compositionReport(TMoUnit& calc, TCustomOrbitalsSet* set, int spin, int type,
                                                          int grouping, const TAOFilter& filter,
                                                          const TCompositionCuts& cuts,
                                                          const TCompositionYield& yield,
                                                          const TCompositionItemsSink& sink = {});

// The orbital-set row of `set` in the window's list of `calc`: 0 for the calculation's MO set,
// k + 1 for its custom set k; -1 when the calculation does not list it.  (The spectrum window
// opens the report on an excited state's NTO set with this row.)
int compositionSetRow(TMoUnit& calc, const TCustomOrbitalsSet* set);

// The lines joined by "\n" (what the window's text shows).
std::string compositionReportText(const std::vector<std::string>& lines);

// The bytes of a saved report: the two header lines, an empty line, then the shown text, every
// line ending in CR LF; UTF-8.
std::string compositionReportFileBytes(const std::string& shownText);

// The file name a report is written to: ".txt" appended unless the extension, upper-cased, is
// ".TXT".
std::string compositionReportFileName(const std::string& chosen);

}  // namespace zt
