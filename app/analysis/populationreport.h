// The text of the "Calculate populations and valences" window, built without any window.
//
// Three steps, each callable on its own:
//   1. preparePopulationData: makes sure the calculation holds what the chosen analysis needs
//      (bond orders for valences, the overlap matrix for Mulliken populations) and says which
//      analysis can run: a calculation that cannot provide the data falls back to populations,
//      or to simple populations (the calculation reports the reason itself).
//   2. calcPopulationLists: one number per basis function for total, alpha, beta and spin
//      (valence mode: total, bonded, free), in the calculation's own AO order.
//   3. populationReport: the header, the lines per AO / shell / angular momentum / atom and the
//      fragment section, as lines without line ends.
//
//   TPopulationOptions o;  o.ContributionType = 1;  o.AOs = true;
//   TPopulationMode mode = preparePopulationData(unit, o.Valences, true, {});
//   auto lists = calcPopulationLists(unit, o, {});
//   TPopulationReport r = populationReport(unit, *lists, o, {});
//
// Both long steps ask `yield` for permission to go on (with the fraction done); a true answer
// means "stop": the lists are then not returned, the report finishes with the rest group and is
// marked abandoned.  Numbers are written with "." whatever the locale.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class TMoUnit;

// What the user ticked.  "Atomic shells" and spherical harmonics exclude each other in the
// window; when both are set here, the shell lines give way to the angular-momentum lines.
struct TPopulationOptions {
  bool Valences = false;       // "Calculate valences"
  int ContributionType = 0;    // 0 simple, 1 Mulliken (population mode only)
  bool Total = true;           // "Total (sum)"
  bool Spin = true;
  bool Alpha = true;
  bool Beta = true;
  bool AOs = false;            // "Atomic orbitals"
  bool Shells = true;          // "Atomic shells"
  bool AngularMomentum = false;  // "Spherical harmonics"
  bool Atoms = true;
  bool Fragments = true;
};

// Called with the fraction done (0..1); true asks the running step to stop.
using TPopulationYield = std::function<bool(double fraction)>;
// Receives a status text ("Working... Calculating overlap matrix...").
using TPopulationStatus = std::function<void(const std::string& text)>;

// The analysis that can run after preparePopulationData.
struct TPopulationMode {
  bool Valences = false;
  int ContributionType = 0;
};

// Open shell: unrestricted, or restricted with different alpha and beta occupied counts.
bool isOpenShellForPopulations(const TMoUnit& unit);

// Computes what is missing (bond orders for valences; the overlap matrix for Mulliken
// populations), telling `status` first.  Falls back to populations when the bond orders cannot
// be made and to simple populations when the overlap cannot.
TPopulationMode preparePopulationData(TMoUnit& unit, bool wantValences, bool wantMulliken,
                                      const TPopulationStatus& status);

// Per basis function (NumberOfBasisFunctions entries).  Valence mode: Both = total valence,
// Alpha = bonded, Beta = free, Spin zeros.
struct TPopulationLists {
  std::vector<double> Alpha, Beta, Both, Spin;
  bool Valences = false;
  int Count() const { return static_cast<int>(Both.size()); }
};

// The lists for the options' mode (valences, or populations of the options' type; Mulliken
// needs the overlap matrix, see preparePopulationData).  Simple populations take the first n
// orbitals of each list as the occupied ones (n = the occupied count).  std::nullopt when
// `yield` stopped it (asked once per orbital of the simple populations).
std::optional<TPopulationLists> calcPopulationLists(TMoUnit& unit, const TPopulationOptions& options,
                                                    const TPopulationYield& yield);

// "popul. of Shells and Atoms and Fragments" and its siblings.
std::string populationPrintOptionsText(const TPopulationOptions& options);

struct TPopulationReport {
  std::vector<std::string> Lines;
  bool Abandoned = false;  // `yield` stopped the fragment section
};

// The report.  `yield` is asked before each fragment; a stop skips the remaining groups (the
// rest group is still written).  The calculation's rest group is rebuilt.  Raises what the AO
// structure raises for an AO list that does not fit the calculation's ordering.
TPopulationReport populationReport(TMoUnit& unit, const TPopulationLists& lists, const TPopulationOptions& options,
                                   const TPopulationYield& yield);

// The lines joined by "\n".
std::string populationReportText(const std::vector<std::string>& lines);

// The bytes of a saved report: the two header lines (the second one given), an empty line and
// the shown text, every line ending in CR LF; UTF-8.
std::string analysisReportFileBytes(const std::string& secondLine, const std::string& shownText);
inline constexpr const char* kPopulationFileLine = "  and contains population/valence analysis";

// The name a report is written to: ".txt" appended unless the extension is ".txt" in any case.
std::string analysisReportFileName(const std::string& chosen);

}  // namespace zt
