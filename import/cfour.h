// CFOUR: its Molden files, the EOM-CCSD states and the coupled-cluster density blocks of its
// main output.
//
// CFOUR writes its orbitals in a Molden file ("[Molden Format]") whose atom lines stand in fixed
// columns and whose orbital coefficients refer to functions normalised like x^L: each is divided
// by the inverse norm of its function at import.  The main output, conventionally "OUT" in the
// same folder, prints the orbital energies by symmetry block, the EOM-CCSD states with their
// amplitudes and properties, and (on request) density blocks.  Amplitude and density indices use
// CFOUR's symmetry-blocked numbering; the readers translate them into the energy order through
// the orbital-eigenvalue table, unless the output says "SCF eigenvalue ordering used in list
// below".
//
// Two reader kinds read the same files in different AO orders: TCFOURReader (file type 8,
// "Cfour", AO order 4: the Molden order) and TCFOURReader2 (file type 19, "Cfour with LS
// ordering", AO order 26).  Every reading operation asks the kind it is called on for its AO
// order.  The loader reads a file that names itself "[MoldenLS Format]" through the second kind
// and every other CFOUR Molden file through the first, and names the calculation's program so
// that its AO-ordering code is the order of its data ("CFOUR" 4, "CFOUR LS" 26).
#pragma once

#include <memory>
#include <string>

#include "basis/permutation.h"
#include "import/molden.h"
#include "import/qcreader.h"
#include "import/readfile.h"
#include "orbitals/spectra.h"

namespace zt {

class TDensityMatrix;
class TMoUnit;

class TCFOURReader : public TQCReader {
 public:
  std::string GetIdentificationKeyWord() const override { return "Molden Format"; }
  int GetFileType() const override { return 8; }
  std::string GetFileTypeAsString() const override { return "Cfour"; }
  int GetAOsOrdering() const override { return 4; }
  // The program name that gives a calculation this kind's AO order.
  virtual std::string ProgramName() const { return "CFOUR"; }

  // Fixed-column atom section (TMoldenReader); never raises.
  bool ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const override;
  bool ReadAtoms(const TMoldenText& t, TAtoms& atoms, int& lineNum) const;
  // The [GTO] section in this kind's AO order: pure when the file has a "[5D]" line, primitive
  // normalisation applied; the atoms keep their order.
  std::unique_ptr<TBasis> ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) const override;
  std::unique_ptr<TBasis> ReadBasis(const TMoldenText& t, TAtoms& atoms, int& lineNum) const;
  // The [MO] section as natural orbitals (coefficients divided by the inverse norms), HasEnergy
  // when every alpha occupation is an integer; `basis` (not owned) becomes the set's basis.
  std::unique_ptr<TNaturalOrbitalsSet> ReadNOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                               int& lineNum) const override;
  std::unique_ptr<TNaturalOrbitalsSet> ReadNOs(const TMoldenText& t, TAtoms& atoms, TBasis* basis, int& lineNum,
                                               double* coefficientUnit = nullptr) const;
  // ReadNOs converted into an MO set (no basis of its own).
  std::unique_ptr<TMOsSet> ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                   int& lineNum) const override;
  std::unique_ptr<TMOsSet> ReadMOs(const TMoldenText& t, TAtoms& atoms, TBasis* basis, int& lineNum,
                                   double* coefficientUnit = nullptr) const;
  // Atoms, basis and the natural-orbital set, the set owning the other two.
  TMOsData ReadMOsData(const std::string& fileName, int& lineNum) const override;

  // EOM-CCSD states of a CFOUR main output (EOMEE; an EOMEA result replaces them); nullptr when
  // there are none.  Raises for an output that cannot be read, and when an index must be
  // translated without a usable orbital-eigenvalue table.
  std::unique_ptr<TEOMCalculatedSpectr> ReadEOMSpectrum(const std::string& fileName) const override;
  static std::unique_ptr<TEOMCalculatedSpectr> ReadEOMSpectrum(const TMoldenText& t, int& lineNum);

  // The coupled-cluster density blocks D(I,J), D(A,B), D(A,I) (alpha) and D(i,j), D(a,b), D(a,i)
  // (beta) of a density listing, as a density over the orbitals of `parentOrbSet`, translated
  // with the tables of the file "OUT" beside it.  Raises when "OUT" is missing or the listing
  // cannot be read.
  static std::unique_ptr<TDensityMatrix> ReadCCDENSITIES(const std::string& fileName, TCustomOrbitalsSet& parentOrbSet);

  // The permutation of one orbital-eigenvalue table whose title is line `titleLine`: entry k is
  // the position in the table of the orbital numbered k + 1 in the symmetry-blocked numbering
  // (occupied orbitals block by block, then the virtual ones).  nullptr on any failure.
  static std::unique_ptr<TPermutaionList> ReadAndGenPerm(const TMoldenText& t, int titleLine, int& lineNum);
};

class TCFOURReader2 : public TCFOURReader {
 public:
  std::string GetIdentificationKeyWord() const override { return "MoldenLS Format"; }
  int GetFileType() const override { return 19; }
  std::string GetFileTypeAsString() const override { return "Cfour with LS ordering"; }
  int GetAOsOrdering() const override { return 26; }
  std::string ProgramName() const override { return "CFOUR LS"; }
};

// The kinds (one immutable object each); TCFOURReader is the kind of the reader registry.
const TCFOURReader& CFOURReaderKind();
const TCFOURReader2& CFOURReader2Kind();
// Adds the CFOUR kind to a registry (the registry's third kind, after GAMESS and NWChem).
void RegisterCFOURReaderKind(TQCReaders& readers);

// The loader of file type 8: atoms, basis and orbitals of a CFOUR Molden file (no pure
// conversion), the orthonormality check of the Molden imports, and the EOM-CCSD spectrum of the
// main output "OUT" in the same folder when there is one (any failure there is dropped without a
// message).
TLoadResult ReadCFOURFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);

}  // namespace zt
