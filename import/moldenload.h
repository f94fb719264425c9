// The loaders of the calculation object for Molden files: Molpro (file type 12), ORCA (13),
// Turbomole (14) and CFOUR (8, import/cfour.h), and their rows in the loader table.
#pragma once

#include <string>

#include "import/readfile.h"

namespace zt {

class TAtoms;
class TBasis;
class TCustomOrbitals;
class TMoldenText;
class TMoUnit;

// Fill an empty calculation from a Molden file: program name ("MOLPRO", "TURBOMOLE", "ORCA"),
// atoms, basis (AO order 8) and orbitals with their counts.  A cartesian set whose orbitals hold
// no lower-L component is converted to pure functions in the program's own order (AO order 100,
// program name "DEFAULT"), the basis and atoms with it.  Afterwards the orbitals are checked to be
// orthonormal in the basis read (CᵀSC = I within the printed precision); a file that fails gets
// one warning naming the largest deviation and is loaded all the same.
//   * no atoms, no basis or no orbitals: Failure with the reason;
//   * a section that cannot be read: Failure with the line and the reason.
// ReadORCAFile also reads the excited states of the ORCA main output named in the Molden
// selector (item ORCA selected, its check box checked, the file present); a spectrum that
// cannot be read is reported ("Error reading spectrum." ...) and left out.  The output must be
// of the run that wrote the Molden file (OrcaOutputMismatch); another file, or one without
// states, is reported and adds nothing; the Molden file is loaded all the same.
TLoadResult ReadMolproFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);
TLoadResult ReadTurbomoleFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);
TLoadResult ReadORCAFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);

// Why an ORCA main output does not belong to a calculation read from a Molden file (its atoms and
// basis size); empty when it does.  It must be ORCA's, end normally (a cut file is refused), and
// its last "CARTESIAN COORDINATES (ANGSTROEM)" table must list the same elements in the same order
// at the same places to the printed precision (six decimals); a "Number of basis functions" line
// must agree with the basis.
std::string OrcaOutputMismatch(const TMoldenText& output, const TAtoms& atoms, int basisSize);

// Adds the rows of codes 8 (CFOUR), 12, 13 and 14 to the program's loader table.  Idempotent.
void RegisterMoldenLoaders();

// The orthonormality check of a Molden import: the largest |(CᵀSC − I)ij| over the first
// kMaxCheckedOrbitals orbitals of each list (beta may be nullptr), S the overlap of `basis` (the
// basis the calculation keeps).  0 for lists without orbitals.  EMoldenReadError naming both
// sizes for an orbital whose coefficient count is not the basis size.
inline constexpr int kMaxCheckedOrbitals = 500;
double MaxOrthonormalityDeviation(const TBasis& basis, const TCustomOrbitals* alpha, const TCustomOrbitals* beta);
// The deviation a correct file may show when its coefficients are printed with the rounding unit
// `coefficientUnit` (half the last printed digit) over n functions; at least 1e-6.
double OrthonormalityTolerance(double coefficientUnit, int n);
// The warning shown for a file that fails the check.
std::string OrthonormalityWarning(double deviation);

}  // namespace zt
