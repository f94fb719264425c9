// The reader of Spartan outputs (file-type code 10) and its loader.
//
// A Spartan output holds the atoms (Angstrom), the molecular orbitals with energies, symmetry
// labels and coefficients, and Mulliken populations from which the electron counts follow.  The
// basis set is in a companion file named "archive", the electron counts and the excited states
// in a verbose output named "voutput", both in the output's folder (looked up by exact name,
// then without regard to letter case).  When not both are there, the loader asks the Spartan
// question (import/dialogs.h) which of them to read; without an installed dialog it reads
// neither.  Coefficients stay in Spartan's AO order (AO-ordering code 7, from the program name
// "Spartan").
//
// Every failure of the loader ends with the standard "Cannot read file" message (with the cause
// on a last line where there is one): the output, the voutput and the archive all count.
#pragma once

#include <memory>
#include <string>

#include "core/errors.h"
#include "import/qcreader.h"
#include "import/readfile.h"

namespace zt {

class TMoUnit;

// The reader's own error: a file that does not hold what it promises.
class ESpartanReadError : public EErrorReading {
 public:
  explicit ESpartanReadError(const std::string& cause);
  const std::string& Cause() const { return cause_; }

 private:
  std::string cause_;
};

class TSpartanReader : public TQCReader {
 public:
  // The atoms of "Cartesian Coordinates" (Angstrom -> bohr; no nuclear charge: the element is
  // looked up by name), and each atom's AOs from the rows of the first block of "Molecular
  // Orbital Coefficients".  False without a "Number of basis functions" line or without the
  // coordinates.  A coefficient row that names no atom raises ESpartanReadError.
  bool ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const override;
  // The basis of an "archive" file over `atoms` (the atoms' AO lists are rebuilt from it): pure
  // when the pure size of its shells equals the file's number of functions, cartesian
  // otherwise.  nullptr when the file has no "BASIS" line.  A damaged file raises.
  std::unique_ptr<TBasis> ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) const override;
  // The MO set of the output (one list, or alpha and beta lists when the coefficients are
  // headed "alpha"), occupations from the Mulliken populations; nullptr without a "Number of
  // basis functions" line.  `atoms` and `basis` are not used.  Energies printed as asterisks are
  // repaired at the ends of the lists and named in one warning.
  std::unique_ptr<TMOsSet> ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                   int& lineNum) const override;
  // Occupations from the line "There are <nA> alpha and <nB> beta electrons" of a verbose
  // output; nothing changes when the file has no such line.  *alpha and *beta (when given) get
  // the counts read.
  static void ReadMOsAdd(const std::string& fileName, TMOsSet& set, int* alpha = nullptr, int* beta = nullptr);
};

const TSpartanReader& SpartanReader();

// The loader of code 10.
TLoadResult ReadSpartanFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);

// Adds the loader's row (code 10) to the program's loader table.
void RegisterSpartanLoader();

}  // namespace zt
