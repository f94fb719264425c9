// Reader of GAMESS (US) and Firefly text outputs, and of the $VEC group of their punch files.
//
// The reader holds no state.  Each operation comes in two forms: the reader kind's (a file name:
// it opens, reads and closes the file) and a function of namespace gamess that works on a text
// file the caller has opened, so that the loader reads all sections of one output through one
// open file.  Every operation rewinds the file first.  Sections that are only looked for (the
// SCF energy, whether there are excited states at all) are found by a byte search of the whole
// file when it is a file on disk.  `lineNum` is the caller's
// line counter: it follows every line read and is left on the line where the operation stopped
// or failed, so that a message can name it.
//
// What is read:
//   * atoms from " ATOM      ATOMIC                      COORDINATES (BOHR)" (bohr, as printed);
//   * the basis from the listing under "CONTRACTION COEFFICIENT": cartesian shells in GAMESS
//     component order (AO-ordering code 1), L shells split into s and p, the listing of each
//     symmetry-unique atom copied to its equivalent atoms;
//   * the first complete set of eigenvectors ("EIGENVECTORS", restricted, or "----- ALPHA SET
//     -----" and "BETA SET", unrestricted) with energies in eV, symmetry labels and the AO labels
//     of the rows, which become the atoms' AO lists;
//   * the first "TOTAL ENERGY =" (hartree);
//   * CIS/TDDFT excited states in the three printed layouts (Firefly's and GAMESS's);
//   * the coefficients of a punch file's $VEC group as natural orbitals.
//   * the effective core potentials under "ECP POTENTIALS" ("PARAMETERS FOR ... ON ATOM n WITH
//     ZCORE c AND LMAX l ARE", the "FOR L=" blocks, "... ARE THE SAME AS ATOM m"), one potential
//     per atom in atom order as the Gaussian reader makes them (atoms without one get a potential
//     with no core and no blocks); the removed core electrons also lower the occupied counts
//     ("THE ECP RUN REMOVES").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "chem/ecp.h"
#include "core/errors.h"
#include "core/linereader.h"
#include "core/units.h"
#include "import/qcreader.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"

namespace zt {

// A GAMESS output that cannot be read where it must be (bad counts, rows of atoms that the
// coordinates do not hold, ...).  The import reports it with the line number.
class EGamessReadError : public EErrorReading {
 public:
  using EErrorReading::EErrorReading;
};

// What ReadBasis met besides the basis itself.
struct TGamessBasisInfo {
  // Shell letters that give no basis functions here (H and I), in the order first met.
  std::string SkippedShellTypes;
  // Number of atom label blocks printed (fewer than atoms: symmetry-unique atoms only).
  int LabelBlocks = 0;
};

// The operations on a text file the caller has opened (the loader reads one output through one
// open file).  Each rewinds the file first.
struct TListingFacts;

namespace gamess {
// Fills `atoms` (appending, or overwriting the atoms already in the list in order); false when
// the file has no coordinate block.
bool ReadAtoms(TTextFile& f, TAtoms& atoms, int& lineNum);
// A new basis over `atoms`; empty when the file has no basis listing.  Failures pass on.
std::unique_ptr<TBasis> ReadBasis(TTextFile& f, TAtoms& atoms, int& lineNum, TGamessBasisInfo* info = nullptr);
// The first complete set of eigenvectors as a new set (AO-ordering code 1) over `atoms`,
// occupations set from the occupied counts.  The atoms must have been read: the AO labels of the
// rows become their AO lists.  EMosNotFoundGemess when there is no eigenvector block;
// EIncompleteLoad when the file ends inside it; ECantReadEnergy for an energy that cannot be
// read.  `facts`, when given, receives the counts the output states and where the listing ended.
std::unique_ptr<TMOsSet> ReadMOs(TTextFile& f, TAtoms& atoms, int& lineNum, TListingFacts* facts = nullptr);
// The number after "=" on the first line with "TOTAL ENERGY ="; 0 when there is none.
// EConvertError when that number cannot be read.
double GetScfEnergy(TTextFile& f);
// The effective core potentials as a new TECP over the atoms already read (their charges the
// elements'), or nullptr when the output has no "ECP POTENTIALS" section.  EGamessReadError
// naming the line for an atom number, a core or an angular momentum the atoms cannot have, a
// copy of an atom not read yet, or a term that cannot be read.
std::unique_ptr<TECP> ReadPseudoPotentials(TTextFile& f, const TAtoms& atoms, int& lineNum);
// The excited states as a new spectrum, or nullptr when the file holds none of the layouts.
std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(TTextFile& f, bool isUHF, int& lineNum);
// The orbitals of a punch file's $VEC group (see TGamessReader::LoadDatFile).
std::unique_ptr<TNaturalOrbitalsSet> LoadDatFile(TTextFile& f, TAtoms& atoms);
}  // namespace gamess

// The reader kind: file type 1, "Gamess/Firefly", key word "GAMESS".  It answers no AO-ordering
// code of its own (a loaded calculation gets code 1 from its program name "Gamess"), reads no
// natural orbitals, effective core potentials or EOM spectra (those operations stay abstract),
// and reads its excited states through the operation with the spin argument.
class TGamessReader : public TQCReader {
 public:
  std::string GetIdentificationKeyWord() const override { return "GAMESS"; }
  int GetFileType() const override { return 1; }
  std::string GetFileTypeAsString() const override { return "Gamess/Firefly"; }

  bool ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const override;
  std::unique_ptr<TBasis> ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) const override;
  // The basis is not used.
  std::unique_ptr<TMOsSet> ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                   int& lineNum) const override;
  double GetScfEnergy(const std::string& fileName) const override;
  // Atoms, then MOs, then the basis; the set owns the atoms and the basis.
  TMOsData ReadMOsData(const std::string& fileName, int& lineNum) const override;

  using TQCReader::ReadCISSpectrum;
  std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(const std::string& fileName, bool isUHF, int& lineNum) const;
  // The orbitals of a punch file's $VEC group as a new set named "Gamess orbitals" (AO-ordering
  // code 1) over cartesian-AO copies of `atoms`, which it owns.  Empty when there is no
  // "E(NUC)=" line.
  std::unique_ptr<TNaturalOrbitalsSet> LoadDatFile(const std::string& fileName, TAtoms& atoms) const;
};

// The one GAMESS reader kind of the program.
const TGamessReader& GamessReader();

}  // namespace zt
