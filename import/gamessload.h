// Loaders of the calculation object for GAMESS / Firefly outputs (file type 1) and for the
// symmetry-blocked MO listings (file types 4 and 5), and their rows in the loader table.
#pragma once

#include <string>

#include "import/readfile.h"

namespace zt {

class TMoUnit;

// Fills an empty calculation from a GAMESS or Firefly output: atoms, orbitals, basis (a basis
// that cannot be read or does not match the orbitals is replaced by an empty one; a listing read
// with a different number of functions than the coefficients, or an unknown function type, is
// reported in a warning), SCF energy and excited states (a spectrum that cannot be read, or whose
// amplitudes name orbitals the calculation does not have, is reported and left out; its
// reference energy is the SCF energy).  Program name "Gamess" (AO-ordering code 1).
TLoadResult ReadGamessFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);
// The symmetry-blocked listings (import/symmlisting.h).
TLoadResult ReadClosedShellScfFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);
TLoadResult ReadSymmetrySpeciesFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);

// Registers the three loaders for the codes 1, 4 and 5 in Loaders().  Idempotent.
void RegisterGamessLoaders();

}  // namespace zt
