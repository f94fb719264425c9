// The reader of Gaussian text outputs ("log files") and formatted checkpoint files.
//
// A stateless reader kind: every operation opens the file itself, reads it line by line with the
// core line readers, counts the lines it reads into the caller's counter (so that a message can
// name the line) and closes the file before it returns, also on failure.
//
// Shared rules of every operation:
// - Text is compared without regard to letter case.
// - ONIOM outputs: an operation that reads a part of the calculation (atoms, basis listing, the
//   excited states) first asks whether the file contains "high level on model system"; when it
//   does, its searches start after the first line holding that text, so that the high-level
//   calculation of the model system is read.  The orbitals are taken from the block after the
//   last "SCF Done" line of the whole file.
// - Energies are converted from hartree to eV (27.211386245988), coordinates printed in
//   Angstrom to bohr (divided by 0.529177210818).  Coefficients stay in Gaussian's AO order
//   (AO-ordering code 2).
// - Every number the file supplies and that is then used as a count, a size or an index is
//   checked first; a file that does not hold what it promises fails with the reader's message,
//   never with a read outside an array or an allocation the file cannot justify.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/intcontainers.h"
#include "chem/atoms.h"
#include "chem/ecp.h"
#include "core/errors.h"
#include "core/linereader.h"
#include "numerics/qmatrix.h"

namespace zt {

class TMOsSet;
class TNaturalOrbitalsSet;
class TCISCalculatedSpectr;
class TEOMCalculatedSpectr;

// Texts of the Gaussian reader that users see.
namespace gaussian_text {
inline constexpr const char* kCR = "\r";
inline constexpr const char* kOniomMark = "high level on model system";
inline constexpr const char* kUnknownBasisType = "Only s-, p-, d-, f- ang g- types of basis function are supported";
// The lines of the not-found text, joined by CR.
std::string MosNotFoundText();
inline constexpr const char* kNaturalOrbitalsNotFound = "No natural orbitals set was found.";
inline constexpr const char* kBadEnergies = "Energies of the following orbitals were not correctly read:";
inline constexpr const char* kSpectrumError = "Error reading spectrum.";
}  // namespace gaussian_text

class TCustomOrbitals;

// Orbital energies printed as asterisks (read as 0): those at the ends of a list take the lowest
// (at the bottom) or highest (at the top) of 0 and the list's energies; those in the middle stay 0.
// The Gaussian, Q-Chem, Spartan and NWChem readers share this repair.
void RepairEnergies(TCustomOrbitals& orbs);
// The warning that names them (0-based indices, shown 1-based as range text), caption "Warning";
// nothing when no index is listed.
void ShowBadEnergiesWarning(bool unrestricted, const std::vector<int>& alpha, const std::vector<int>& beta);

// The reader's own error: a file that does not hold what it promises.  The message is the
// standard "Cannot read file '<name>'" CR "Error in line <n> or next" followed by the cause on a
// line of its own; the cause alone is kept for a loader that reports it through its result.
class EGaussianReadError : public EErrorReading {
 public:
  EGaussianReadError(const std::string& fileName, int lineNum, const std::string& cause);
  const std::string& Cause() const { return cause_; }
  int LineNum() const { return lineNum_; }

 private:
  std::string cause_;
  int lineNum_;
};

class TGaussianReader {
 public:
  // ---- identity of the reader kind ----
  static std::string GetIdentificationKeyWord() { return "Gaussian"; }
  static int GetFileType() { return 2; }
  static std::string GetFileTypeAsString() { return "Gaussian"; }
  static int GetAOsOrdering() { return 2; }

  // ---- atoms and energy ----
  // Appends the atoms with their AO lists as the first MO coefficient listing prints them (the
  // atoms get their names and numbers; coordinates and charges come from the orientation tables
  // that ReadBasis reads).  Always true.
  static bool ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum);
  static std::unique_ptr<TAtoms> ReadAtoms1(const std::string& fileName);
  // The energy of the last "SCF Done" line, in hartree; 0 when there is none.
  static double GetScfEnergy(const std::string& fileName);

  // ---- basis listing (also reads the geometry from the orientation tables) ----
  // A new basis over `atoms` in Gaussian AO order.  Every failure after the file was opened is
  // raised as EUnknownBasisFunctionType whose message is the historic text followed, on a second
  // line, by the line number and the cause.  No listing at all gives an empty basis.
  static std::unique_ptr<TBasis> ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum);

  // ---- orbitals ----
  // The MO set of the coefficient block after the last "SCF Done" line (the set refers to
  // `atoms` and `basis` without owning them).  Nothing when the file holds no basis-size line
  // (no message), or when no block is found or the file ends inside it (then the "Cannot read
  // file" box has been shown).  An unreadable energy raises ECantReadEnergy; an unreadable
  // coefficient or a count the file cannot hold raises EGaussianReadError.
  static std::unique_ptr<TMOsSet> ReadMOs(const std::string& fileName, TAtoms* atoms, TBasis* basis, int& lineNum);
  // The same onto a copy of `atoms` whose AO lists are their shells' pure AOs in Gaussian order
  // (the set owns the copy); numberOfBF and basis are not used.
  static std::unique_ptr<TMOsSet> ReadMOs(const std::string& fileName, int numberOfBF, TAtoms& atoms, TBasis* basis,
                                          int aosOrdering);
  // Natural orbitals ("Natural Orbital Coefficients"); nothing, after the box "No natural orbitals
  // set was found.", when the file holds none.
  static std::unique_ptr<TNaturalOrbitalsSet> ReadNOs(const std::string& fileName, TAtoms* atoms, TBasis* basis,
                                                      int& lineNum);
  static std::unique_ptr<TNaturalOrbitalsSet> ReadNOs(const std::string& fileName, int numberOfBF, TAtoms& atoms,
                                                      TBasis* basis, int aosOrdering);

  // ---- formatted checkpoint files ----
  // The vectors of a checkpoint read onto the atoms (and basis) of an existing calculation: the
  // set owns a pure-AO copy of `atoms`.  A checkpoint whose counts do not fit the calculation,
  // or that ends too early, raises EGaussianReadError and builds nothing.
  static std::unique_ptr<TMOsSet> LoadFromGaussianFormatCheckFile(const std::string& fileName, int numberOfBF,
                                                                  TAtoms& atoms, TBasis* basis, int aosOrdering);
  static std::unique_ptr<TNaturalOrbitalsSet> LoadNaturalOrbsFromGaussianFormatCheckFile(const std::string& fileName,
                                                                                         int numberOfBF, TAtoms& atoms,
                                                                                         TBasis* basis,
                                                                                         int aosOrdering);

  // ---- excited states ----
  // The CIS / TD block "Excitation energies and oscillator strengths:" after the last "SCF
  // Done"; nothing when the file has none.  Failures pass to the caller.
  static std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(const std::string& fileName, int& lineNum);
  // The block "EOM-CCSD transition properties"; nothing when the file has none.
  static std::unique_ptr<TEOMCalculatedSpectr> ReadEOMSpectrum(const std::string& fileName);

  // ---- effective core potentials and integral dumps ----
  // The table "Pseudopotential Parameters"; nothing when the file has none.
  static std::unique_ptr<TECP> ReadPseudoPetential(const std::string& fileName, TAtoms* atoms);
  // The lower-triangle matrix printed after the first line containing `title`, of order `size`;
  // nothing when no line contains the title.
  static std::unique_ptr<TOneElectronIntegrals> ReadOneElectronIntegrals(const std::string& fileName,
                                                                         const std::string& title, int size);
  // The dump "Dumping Two-Electron integrals"; all zero when the file has none.  An index
  // outside 1..size or an integral listed twice raises EGaussianReadError; an array of size^4
  // doubles larger than the memory available is refused the same way before it is made.
  static std::unique_ptr<TTwoElectronIntegrals> ReadTwoElectronIntegrals(const std::string& fileName, int size);
  // One printed lower-triangle matrix of order n, read from the line after the current one.
  static std::unique_ptr<TQMatrix> ReadTwoDMatrix(int& lineNum, TTextFile& f, std::string& s, int n);
};

}  // namespace zt
