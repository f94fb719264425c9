// The loader of the calculation object for NWChem outputs (file type 9) and its row in the
// loader table.
#pragma once

#include <string>

#include "import/readfile.h"

namespace zt {

class TMoUnit;

// Fills an empty calculation from an NWChem output: program name "NWChem" (AO-ordering code 9),
// the atoms, the basis listing, the orbitals of the last "Final MO vectors" (alpha and beta lists
// for an unrestricted result) with their counts, the converged SCF/DFT energy (MolEnergy,
// hartree), and the TDDFT and EOM-CCSD spectra.  The file is read once.
//   * no geometry or no basis listing: Failure with the reason (the orbitals cannot be placed);
//   * no vectors: EMosNotFoundNWChem (the dispatch shows the hint to print "final evals" and
//     "final vectors");
//   * a spectrum that cannot be read, or whose amplitudes name orbitals the calculation does not
//     have, is reported ("Error reading spectrum." ...) and left out.
TLoadResult ReadNWChemFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);

// Adds the loader's row (code 9) to the program's loader table.  Idempotent.
void RegisterNWChemLoader();

}  // namespace zt
