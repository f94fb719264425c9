// Whether two atom lists describe the same molecule: the check that a file added to a loaded
// calculation (natural orbitals, a CFOUR spectrum, checkpoint vectors, a DIRAC basis file's
// outputs) belongs to it.
#pragma once

#include <string>

namespace zt {

class TAtoms;

// The same molecule: as many atoms, the same elements in the same order and the same distances
// between them (to `toleranceBohr`), whatever the orientation.  An empty text when they are;
// otherwise what differs.
std::string CompareMolecules(const TAtoms& calculation, const TAtoms& file, double toleranceBohr = 2e-3);

}  // namespace zt
