// Excited states of ORCA main outputs.
//
// ORCA's Molden files carry no excited states; the main output prints them.  Two layouts:
//   * CIS, TD-DFT and TD-DFT/TDA runs ("TD-DFT/TDA EXCITED STATES (SINGLETS)" ...): one block per
//     state, "STATE  1:  E=   0.196682 au ..." followed by its excitations
//     "33a ->  35a  :  0.563022 (c=  0.75034767)"; singlet and triplet listings follow each
//     other.  ORCA 5 with symmetry prints "Symmetry: Bu" after the excitations; ORCA 6 prints
//     "Sym: Bu Mult 1" on the state line and numbers the states through both listings;
//   * simplified TD-DFT runs: one table row per state, "state eV nm fL fV Rl RV" and then the
//     excitations "0.98(  27a ->  28a)".
// Oscillator strengths come from the table "ABSORPTION SPECTRUM VIA TRANSITION ELECTRIC DIPOLE
// MOMENTS".  ORCA ≤ 5 prints one row per state in state order ("6 25241.0 396.2 spin forbidden
// (mult=3)" for a triplet, which gets f = 0); ORCA 6 prints rows sorted by energy and names the
// state as "0-1Ag ->  1-3Bu" (number within its multiplicity and irrep), by which the row is
// matched to its state (or by its energy column when the states carry no irrep).
//
// Orbital labels are numbered from 0 and carry the spin: "45a" is orbital 46 of spin 1, "45b"
// orbital 46 of spin 2.  Energies are stored in eV; the amplitude norm is 1.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/units.h"
#include "import/molden.h"
#include "orbitals/spectra.h"

namespace zt {

class TORCAReader {
 public:
  // The CIS / TD-DFT / TD-DFT/TDA states as a new spectrum; nullptr when the output has no such
  // listing.  Raises (EMoldenReadError, EConvertError) for a listing that cannot be read.
  static std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(const std::string& fileName, int& lineNum);
  static std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(const TMoldenText& t, int& lineNum);
  // The simplified TD-DFT states; occA / occB are the calculation's numbers of occupied alpha and
  // beta orbitals (for the offsets of "occ. MOs in ..."); nullptr when there is no such table.
  static std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum2(const std::string& fileName, int& lineNum, int occA,
                                                                int occB);
  static std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum2(const TMoldenText& t, int& lineNum, int occA,
                                                                int occB);

  // Spin code of an orbital label: 2 when it holds "b", else 1 when it holds "a", else 0 (case
  // ignored).
  static int LabelSpin(std::string_view label);
  // Orbital number of a label: its first run of digits plus 1; EConvertError without digits or
  // for a number beyond ten million.
  static int LabelOrbital(std::string_view label);
};

}  // namespace zt
