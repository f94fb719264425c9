// What an output says about its own orbital listing, and whether a calculation holds what the
// analyses of its orbitals need.
//
// A reader fills TListingFacts while it reads (the counts the output states, the line where the
// listing ended); the import checks the loaded calculation against them before reporting the
// load as done (import/loadcheck.h).  The facts are not stored in documents.
//
// A listing that prints only a window of orbitals on purpose (Gaussian's default population
// print: the orbitals around the frontier) keeps the file's numbers in OrbitalID; such a set is
// partial.  The orbitals below the window are occupied, the ones above it empty, so the diagram
// and the amplitudes stay right; what needs every occupied orbital (populations, bond orders,
// valences, compositions, densities) refuses it.
#pragma once

#include <string>
#include <vector>

#include "core/errors.h"

namespace zt {

class TCustomOrbitals;
class TMoUnit;

struct TListingFacts {
  // Electrons the output states (valence electrons when an effective core potential replaces
  // some); -1 where it states none.
  int StatedElectrons = -1;
  int StatedAlphaElectrons = -1;
  int StatedBetaElectrons = -1;
  // Orbitals per spin the listing announces (NMO, the vectors block's count); -1 unknown.
  int AnnouncedOrbitals = -1;
  // The line where the orbital listing ended (0: not recorded), and whether it ended because the
  // file did.
  int EndLine = 0;
  bool EndedAtFileEnd = false;
  // The program prints a window of orbitals by design: fewer orbitals than announced is then no
  // damage, as long as the window's numbers are kept.
  bool WindowOnPurpose = false;
  // The program's rule keeps a listing that ends before the orbitals it announces (what was read
  // stays): fewer orbitals than announced are said once as a warning with both numbers instead of
  // refusing the load.
  bool KeepsShortListing = false;
  // What a file that states no counts lets one expect (a Molden file: as many orbitals as basis
  // functions, the electrons of a neutral molecule).  A difference is no proof of damage (linear
  // dependencies, ions), so it is said once as a warning with both numbers and the data is kept.
  int ExpectedOrbitals = -1;
  int ExpectedElectrons = -1;
  // The listing holds one set whose occupations are those of one spin (1 at most, where the
  // writer writes 2 for a doubly occupied orbital): the alpha half of an unrestricted listing
  // whose beta half may be missing.  Said with the electrons held and ExpectedElectrons.
  bool OneSpinOccupations = false;
  // The charge and spin multiplicity the output states, and the line of the charge (0 when it
  // states none; multiplicity -1 unknown): the electrons of the occupations must be the atoms'
  // nuclear charges less the charge, their unpaired ones the multiplicity less one.
  int StatedCharge = 0;
  int StatedChargeLine = 0;
  int StatedMultiplicity = -1;
  // A run's output ends with a line its program always writes (GAMESS's "EXECUTION OF GAMESS
  // TERMINATED NORMALLY"); MissingEnd is that line when the file lacks it, and FileLines the
  // line the file then ends in.  What was read before the cut is kept and the cut said once.
  std::string MissingEnd;
  int FileLines = 0;
  // The line the program writes in place of its closing line when a run fails after printing its
  // orbitals (GAMESS's "EXECUTION OF GAMESS TERMINATED -ABNORMALLY-"), as the file has it, and its
  // number: the run ended abnormally, which is said once in place of a cut.  Empty when absent.
  std::string AbnormalEnd;
  int AbnormalEndLine = 0;
  // Excited states the run asks for (-1 unknown) and those read (-1 none looked for), and the
  // line where their listing ended.
  int AnnouncedStates = -1;
  int ReadStates = -1;
  int StatesEndLine = 0;
  // Why a load keeps fewer orbitals per spin than the AnnouncedOrbitals the file lists (NWChem's
  // vectors of which the output gives the energies of only the first): the set is partial, which
  // is said once as a warning with both numbers and this reason.  Empty when nothing is left out.
  std::string LeftOutReason;
  // Which part of the file the load took where the file holds several to choose from (one run of
  // several, one geometry of several prints), in words for the user: said once with the warnings
  // of the load, and with the message of a load that fails the check.
  std::vector<std::string> ReadNotes;
};

// The lowest orbital number (OrbitalID) of the list; 1 when the list is empty or unnumbered.
int LowestOrbitalNumber(const TCustomOrbitals* orbs);
// The orbitals of the list lack some below its highest number: the listing is a window with
// orbitals missing at its start or inside (a listing that stops above the occupied orbitals is
// not partial in this sense).
bool HasMissingOrbitals(const TCustomOrbitals* orbs);
// The list of the calculation holds fewer orbitals than its file lists: orbitals missing below its
// highest number, or fewer than the listing announces (a load that left some out on purpose, or a
// short listing kept with a warning).
bool IsPartialList(const TMoUnit& unit, const TCustomOrbitals* orbs);

// Why the populations, bond orders, valences, composition reports and densities of the
// calculation cannot be computed; empty when they can.  "this calculation has no MO
// coefficients", "only 10 of 60 orbitals were printed", and with `needBasis` (values in space:
// densities) "this calculation has no basis set".  The analyses in the AO basis take the overlap
// from the basis or, without one, from the full coefficient matrix.
std::string OrbitalAnalysisProblem(const TMoUnit& unit, bool needBasis = false);

// The first orbital whose coefficients are not one per basis function, as "orbital 5 has 3
// coefficients, the basis 24 functions."; "" when every orbital has one per function or none
// (outputs that print energies for more orbitals than coefficients).  The basis size is the one
// the orbital list states, else that of the basis set; without either nothing is compared.  Loads
// of outputs and of documents hold their calculations to this.
std::string FindCoefficientMismatch(const TMoUnit& unit);

// The counts a stored calculation states against what it holds, one line per pair that
// disagrees ("the electron total is 0, the occupied orbitals hold 10"); empty when they agree.
// Compared: the electron total with the electrons of the occupied counts (which the stored
// occupations give) and of the orbitals below a listed window; the AO labels of the atoms with
// the basis functions; the basis functions with the orbitals listed (more orbitals than
// functions); the atoms the atom list states with those it holds, in either direction.  A count
// that nothing else states (no labels, no basis) is not judged.  Which of the two is right is not
// decided.
std::vector<std::string> FindStoredCountDisagreements(const TMoUnit& unit);

// "Cannot compute <what>: <problem>." for a message box; `what` names the analysis.
std::string OrbitalAnalysisRefusal(const std::string& what, const std::string& problem);

// The refusal of an analysis whose data the calculation lacks.
class EOrbitalDataMissing : public Exception {
 public:
  using Exception::Exception;
};
// Raises EOrbitalDataMissing with OrbitalAnalysisRefusal(what, problem) when the calculation
// cannot give the analysis.
void RequireOrbitalAnalysisData(const TMoUnit& unit, const std::string& what);

}  // namespace zt
