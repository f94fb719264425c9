// Input files for other programs, written from a description of a calculation: a Gaussian input
// and an NWChem input with the calculation's atoms and basis (the structure window's "Export
// basis to Gaussian" / "Export basis to NWChem").
//
// The writers hold no state.  They answer the lines of the input text (no line ends); the caller
// stores them.
#pragma once

#include <string>
#include <vector>

#include "core/units.h"
namespace zt {

class TAtoms;
class TBasis;
class TECP;

// A description of a calculation; the writers only read it.  Atoms, basis and ECP are not owned.
class TCalculationData {
 public:
  std::string Method;      // method keyword; empty selects RHF or UHF from the electron counts
  int Charge = 0;
  int nAlphaEl = 0;
  int nBetaEl = 0;
  const TAtoms* Atoms = nullptr;  // coordinates in bohr
  const TBasis* Basis = nullptr;
  const TECP* ECP = nullptr;
  std::string CalcName = "Zentoralis generated input";
  int AOsOrdering = 0;  // AO-ordering code of the basis; 0: the basis is not written

  // The spin multiplicity.  While none was set (a negative value), reading derives it from the
  // electron counts, |nAlphaEl - nBetaEl| + 1, and keeps it; setting stores the value given.
  int Multiplicity();
  void SetMultiplicity(int value) { FMultiplicity = value; }

 private:
  int FMultiplicity = -1;
};

class TWriter {
 public:
  virtual ~TWriter() = default;
  virtual std::vector<std::string> WriteInput(TCalculationData& data) const = 0;
  // One line per atom, " %s   %15.10f     %15.10f     %15.10f" with the atom's Name and X, Y, Z;
  // in Å when units is not 0, as stored (bohr) otherwise.
  virtual std::vector<std::string> WriteAtoms(const TAtoms& atoms, int units) const;
};

class TGaussianWriter : public TWriter {
 public:
  // Route ("#P RHF/Gen SCF(Maxcycle=200) gfinput Pop=Full IOp(3/60=-1) " for a closed shell with
  // a basis and no ECP), title section, charge and multiplicity, the atoms in Å followed by an
  // empty line, the basis (when AOsOrdering is not 0 and the basis has functions) and the ECP
  // after an empty line, then nine empty lines.
  std::vector<std::string> WriteInput(TCalculationData& data) const override;
};

class TNWChemWiter : public TWriter {
 public:
  // title, memory, start, the geometry block (units angstrom, symmetry c1), the basis (when
  // AOsOrdering is not 0 and the basis has functions) and after it the "ECP" block of the
  // potentials when there are any, charge, the scf block (RHF or UHF, with the number of open
  // shells for an open shell), "task scf".
  std::vector<std::string> WriteInput(TCalculationData& data) const override;
  // The geometry block: "geometry molecule units angstrom noautoz", " symmetry c1", the atom
  // lines and "end".
  std::vector<std::string> WriteAtoms(const TAtoms& atoms, int units) const override;
};

}  // namespace zt
