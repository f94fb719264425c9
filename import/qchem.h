// The reader of Q-Chem text outputs (file-type code 7): the loader that fills a calculation, and
// the reader's two operations on the file, the basis set Q-Chem prints "in general basis input
// format" and the CIS/TDHF/TDDFT excited states.
//
// What the loader reads:
// - the electron and basis-function counts ("There are ... alpha and ... beta electrons",
//   "There are ... shells and ... basis functions");
// - the orbital energies and symmetry labels of the section "Orbital Energies (a.u.)" (restricted,
//   unrestricted and restricted open-shell results; energies in eV);
// - the atoms and their AOs from the labels of the listing "MOLECULAR ORBITAL COEFFICIENTS", and
//   the coefficients of that listing (alpha, and beta after "BETA  MOLECULAR ORBITAL
//   COEFFICIENTS"); the eigenvalues of the listing replace those of the energy section.  Orbitals
//   the listing does not print keep no coefficients;
// - the geometry ("Standard Nuclear Orientation", Angstrom) and the "$basis" listing;
// - the excited states.
// Coefficients stay in Q-Chem's AO order (AO-ordering code 3, from the program name "Qchem").
//
// Every number of the file that is then used as a count, a size or an index is checked first; a
// file that does not hold what it promises ends with the reader's message, never with a read
// outside an array or an allocation larger than the file can justify.
#pragma once

#include <memory>
#include <string>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "core/errors.h"
#include "core/progress.h"
#include "import/readfile.h"

namespace zt {

class TECP;
class TMoUnit;
class TCISCalculatedSpectr;

// Texts of the Q-Chem reader that users see.
namespace qchem_text {
inline constexpr const char* kNoOrbitalEnergies =
    "The file holds no orbital energies (no line \"Orbital Energies (a.u.)\").";
inline constexpr const char* kNoCounts =
    "The file holds no line \"There are ... alpha and ... beta electrons\".";
inline constexpr const char* kNoBasisSize =
    "The file holds no line \"There are ... shells and ... basis functions\".";
inline constexpr const char* kNoGeometry =
    "The atoms were not found: the file holds no table \"Standard Nuclear Orientation\".";
inline constexpr const char* kBasisReadError = "Error reading basis set";
inline constexpr const char* kBasisListingError = "Error reading basis";
inline constexpr const char* kUnknownBasisType = "Only s-, p-, d-, f- ang g- types of basis function are supported";
inline constexpr const char* kSpectrumError = "Error reading spectrum.";
}  // namespace qchem_text

// The reader's own error: a file that does not hold what it promises.  The cause is shown on a
// line of its own below the standard "Cannot read file" message.
class EQchemReadError : public EErrorReading {
 public:
  EQchemReadError(int lineNum, const std::string& cause);
  const std::string& Cause() const { return cause_; }
  int LineNum() const { return lineNum_; }

 private:
  std::string cause_;
  int lineNum_;
};

class TQchemReader {
 public:
  // The geometry and the basis: the rows of "Standard Nuclear Orientation" give the names and
  // coordinates (Angstrom -> bohr) of the atoms at positions 0, 1, ... and append atoms the list
  // does not have; then the "$basis" listing after "Basis set in general basis input format:"
  // gives the shells, element block by element block (atoms the listing passes over, and the
  // atoms after its end, take copies of the shells of the first atom of their element).  D
  // shells are pure unless is6D, F unless is10F, G unless is15G.  A new basis over `atoms` in
  // Q-Chem's AO order, whose functions have rebuilt the atoms' AO lists; an empty basis when the
  // file has no geometry or no listing.  EBasisReadError "Error reading basis" when the listing
  // does not fit the atoms or cannot be read, EUnknownBasisFunctionType for a shell letter other
  // than S to G; EFileEnded inside the listing.
  static std::unique_ptr<TBasis> ReadBasis(const std::string& fileName, TAtoms& atoms, bool is6D, bool is10F,
                                           bool is15G);
  // The same without rebuilding the atoms' AO lists (the loader first compares the size with the
  // orbitals' coefficients).  The geometry is the last print before the orbitals that are loaded
  // (the first "Orbital Energies" section); `geometryNote`, when given, receives what the load
  // says of it where the file prints different geometries (GeometryNote of import/runs.h).
  static std::unique_ptr<TBasis> ReadBasisFunctions(const std::string& fileName, TAtoms& atoms, bool is6D,
                                                    bool is10F, bool is15G, std::string* geometryNote = nullptr);

  // The effective core potentials of "The following effective core potentials will be applied"
  // (one block of terms per angular momentum of each element, the first the local one) as one
  // potential per atom of `atoms` in order, as the other readers make them: the potential of the
  // atom's element, or one without core electrons and blocks.  nullptr when the output prints
  // none; EQchemReadError for a line of the table that cannot be read.
  static std::unique_ptr<TECP> ReadPseudoPotentials(const std::string& fileName, const TAtoms& atoms);

  // The atoms' AO lists and positions rebuilt from the functions of a basis that is not empty
  // (atoms without functions are left without AOs).
  static void SetAtomsAOsFromBasis(TBasis& basis, TAtoms& atoms);

  // The excited states of a CIS, TDHF, TDDFT or TDDFT/TDA run ("... calculation will be
  // performed"); nothing when the file has none.  Amplitudes name orbitals absolutely: D(i) is
  // orbital i, S(i) orbital nBeta + i, V(i) orbital nAlpha + i.  Lines are counted into lineNum;
  // the progress bar (may be nullptr) is set to 75 and 85.  Failures pass to the caller.
  static std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(const std::string& fileName, int& lineNum,
                                                               IProgressBar* progrBar, int numberOfAlphaOccOrbitals,
                                                               int numberOfBetaOccOrbitals);
};

// The loader of code 7.  No orbital-energy section, or no counts: the standard message with the
// cause.  A file that ends inside what it announced: the not-found message is shown here
// (AlreadyReported).  A basis listing that cannot be read, or that does not fit the
// coefficients, leaves the calculation with an empty basis after a warning; a spectrum that
// cannot be read is reported and left out.
TLoadResult ReadQchemFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);

// Reads the excited states of fileName into the calculation's spectra with its electron counts;
// a failure shows "Error reading spectrum." CR "Check line #<n> or next." and leaves the
// calculation without that spectrum (the answer is then false).  Shared with the Spartan loader.
bool ReadQchemSpectrum(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);

// Adds the loader's row (code 7) to the program's loader table.
void RegisterQChemLoader();

}  // namespace zt
