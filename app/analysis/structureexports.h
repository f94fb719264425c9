// What the structure window and the calculation summary compute, without any window: the
// summary's values and its symmetry table, the lines of the basis and input-file exports, and the
// spin natural orbitals of an open-shell calculation.
//
// Exports are built as a whole list of lines before anything is written, so a failure while
// building (an empty or broken basis raises) never leaves a half-written file.  The input-file
// writers come in as a TWriter, so this library needs nothing of the import beyond its header.
#pragma once

#include <string>
#include <vector>

namespace zt {

class TAtoms;
class TCalculationData;
class TCustomOrbitals;
class TCustomOrbitalsSet;
class TECP;
class TMoUnit;
class TWriter;

// ---- calculation summary ---------------------------------------------------------------------

inline constexpr const char* kSymmetryHeader = "Symmetry         Occupied     Virtual  ";
// The energy field of a calculation whose output gave no energy (its MolEnergy is 0).
inline constexpr const char* kEnergyNotAvailable = "not available";

struct TCalculationSummary {
  std::string FileName;  // without its folder
  int NumberOfMOs = 0;
  int OccupiedAlpha = 0;
  int OccupiedBeta = 0;
  int BasisFunctions = 0;
  int HOMONumber = 0;
  int LUMONumber = 0;
  int Atoms = 0;
  std::string LargestCoefficient;
  std::string Energy;                // hartree, see SummaryEnergyText; or kEnergyNotAvailable
  std::vector<std::string> Symmetry;  // the header, then one line per label
};

TCalculationSummary BuildCalculationSummary(TMoUnit& unit);

// Fixed notation with 9 decimals, of which only those within 15 significant digits are shown;
// the places past them are zeros (123456789.123456789 gives "123456789.123457000").
std::string SummaryEnergyText(double hartree);

// Two blanks, the label cut to 9 characters, 24 blanks, all cut to 35 characters; then the
// occupied count, 14 blanks and the virtual count.
std::string SymmetryLine(const std::string& label, int occupied, int virtuals);
// The header and one line per label of the list, in order of first appearance.
std::vector<std::string> SymmetryLines(const TCustomOrbitals& orbitals);

// ---- exports ---------------------------------------------------------------------------------

enum class TStructureExport { Gaussian, Gamess, Qchem, CFour, NWChem };
inline constexpr int kStructureExportCount = 5;

// "Export basis to Gaussian", "Export basis to GAMESS", "Export basis to Qchem",
// "Export basis to CFOUR", "Export to NWChem".
const char* StructureExportCaption(TStructureExport kind);

// The description the input writers read: occupied alpha / beta counts as electron counts, the
// calculation's atoms, basis and potentials (referred to), its AO-ordering code, and the
// molecular charge (MolecularCharge).
void FillCalculationData(TMoUnit& unit, TCalculationData& data);

// The charge of a molecule of these atoms with `electrons` electrons: the elements' nuclear
// charges less the core electrons that the potentials replace, less the electrons.
int MolecularCharge(const TAtoms& atoms, const TECP* ecp, int electrons);

// The atoms (name and number, "Mo1, Cl3") whose nuclear charge is a valence charge although the
// calculation has no potential for them: it was read with potentials and lost them (documents do
// not keep them).  Empty when none.
std::string AtomsWithoutTheirPotentials(const TMoUnit& unit);

// A molecular charge from this on, with no potentials, means cores replaced by potentials that
// are missing.
inline constexpr int kImplausibleCharge = 10;

// Why the export cannot be written faithfully (the calculation lost its potentials, for the
// exports that carry them: atoms with valence charges and no potential, or, with no potentials
// at all, a charge of kImplausibleCharge or more); empty when it can.
std::string StructureExportRefusal(TStructureExport kind, const TMoUnit& unit);

// The lines of one export of the calculation's basis.  The Gaussian and NWChem exports are input
// files written by `writer` (required for them, ignored by the others).  GAMESS appends the
// potentials' $ECP group, one card per atom, when the calculation has potentials.  Raises what
// the printers raise (an empty basis, for one), and for the Gaussian, GAMESS and NWChem exports
// when the calculation has lost its potentials (AtomsWithoutTheirPotentials).
std::vector<std::string> BuildStructureExport(TStructureExport kind, TMoUnit& unit, const TWriter* writer);

// The bytes of a file of these lines: each line followed by LF.
std::string JoinExportLines(const std::vector<std::string>& lines);

// ---- spin natural orbitals -------------------------------------------------------------------

inline constexpr const char* kSpinNaturalOrbitalsName = "Spin natural orbitals";
inline constexpr const char* kSpinNaturalOrbitalsProgress = "Calculating spin natural orbitals";

// The alpha calculation of `unit` has open shells, its main set, and no custom set named
// "Spin natural orbitals" yet.
bool CanGenerateSpinNaturalOrbitals(TMoUnit* unit);
// When it can: under the progress window (no Cancel), the natural orbitals of the spin density
// of the main set, named "Spin natural orbitals" and added to the alpha calculation's custom
// sets.  The new set, or nullptr when nothing was added (the progress window is closed on every
// path, also when the density cannot be made and raises).
TCustomOrbitalsSet* GenerateSpinNaturalOrbitals(TMoUnit* unit);

}  // namespace zt
