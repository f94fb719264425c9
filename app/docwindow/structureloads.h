// Data added to a calculation that is already loaded, from a file the user names in the structure
// window (and, for the CFOUR spectrum, the spectrum window): natural orbitals from a Gaussian
// output, the EOM-CCSD spectrum of a CFOUR main output, and an NBO orbital file (File.33 to
// File.39).
//
// Each load first makes sure the file is of the program the command names and describes the
// calculation's molecule with its basis size; otherwise it answers a refusal that says why and
// changes nothing.  Nothing here needs a window.
#pragma once

#include <string>

#include "chem/samemolecule.h"  // CompareMolecules: the check each load makes

namespace zt {

class TAtoms;
class TCustomOrbitalsSet;
class TMoUnit;

inline constexpr const char* kLoadNaturalOrbitalsCaption = "Load natural orbitals from gaussian output";
inline constexpr const char* kLoadCfourEomCaption = "Load EOM-CCSD spectrum from CFOUR";
inline constexpr const char* kLoadNboCaption =
    "Load NBO-file (File.33, File.34, File.35, File.36, File.37, File.38, File.39)";

struct TStructureLoadResult {
  bool Added = false;
  // Why nothing was added, for the user; empty when something was added, or when the reader
  // itself has already said so (a file without natural orbitals, an NBO file that cannot be read).
  std::string Refusal;
};

// The natural orbitals of a Gaussian output ("Natural Orbital Coefficients"), added to the
// custom orbital sets of the calculation (its alpha calculation for an unrestricted pair).
TStructureLoadResult LoadGaussianNaturalOrbitals(TMoUnit& unit, const std::string& fileName);
// The EOM-CCSD states of a CFOUR main output, added to the calculated spectra of the alpha
// calculation, whose bands are then rebuilt.
TStructureLoadResult LoadCfourEomSpectrum(TMoUnit& unit, const std::string& fileName);
// An NBO orbital file over the calculation's basis, added to its custom orbital sets.
TStructureLoadResult LoadNboFile(TMoUnit& unit, const std::string& fileName);

}  // namespace zt
