// The Gaussian loader of the import (file-type code 2) and the Gaussian reader kind of the
// reader interface.
#pragma once

#include <memory>
#include <string>

#include "import/qcreader.h"
#include "import/readfile.h"

namespace zt {

class TMoUnit;

// Fills an empty calculation from a Gaussian output: program name "Gaussian" (AO-ordering code
// 2), the atoms with their AOs from the MO listing and their geometry from the orientation
// tables, the basis listing, the MO set of the block after the last "SCF Done" line (alpha and
// beta lists for an unrestricted result), the energy of that line (MolEnergy, hartree) and the
// CIS/TD and EOM-CCSD spectra.  A basis listing that cannot be read, or that does not fit the
// orbitals, leaves an empty basis after a warning; a spectrum that cannot be read is reported and
// left out.  No MO block: the reader has shown its message (AlreadyReported).
TLoadResult ReadGaussianFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);

// Adds the loader's row (code 2) to the program's loader table.
void RegisterGaussianLoader();

// The Gaussian reader as a reader kind: every operation calls TGaussianReader.
class TGaussianReaderKind : public TQCReader {
 public:
  std::string GetIdentificationKeyWord() const override;
  int GetFileType() const override;
  std::string GetFileTypeAsString() const override;
  int GetAOsOrdering() const override;
  bool ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const override;
  std::unique_ptr<TBasis> ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) const override;
  std::unique_ptr<TMOsSet> ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                   int& lineNum) const override;
  std::unique_ptr<TNaturalOrbitalsSet> ReadNOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                               int& lineNum) const override;
  double GetScfEnergy(const std::string& fileName) const override;
  std::unique_ptr<TECP> ReadPseudoPetential(const std::string& fileName, TAtoms& atoms) const override;
  std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(const std::string& fileName, int& lineNum) const override;
  std::unique_ptr<TEOMCalculatedSpectr> ReadEOMSpectrum(const std::string& fileName) const override;
  // The kind's own further operation: the vectors of a formatted checkpoint file.
  std::unique_ptr<TMOsSet> LoadFromGaussianFormatCheckFile(const std::string& fileName, int numberOfBF, TAtoms& atoms,
                                                           TBasis* basis, int aosOrdering) const;
};

const TGaussianReaderKind& GaussianReaderKind();

}  // namespace zt
