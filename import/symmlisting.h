// Closed-shell MO listings printed symmetry by symmetry (four symmetry species), in
// fixed-width text:
//   * file type 4: the output of a program that prints " CLOSED SHELL SCF PROGRAM: " (counts
//     after "Number of symmetries", one "SYMMETRY" section per species);
//   * file type 5: a listing with "Final results", "Deleted orbitals" and one "Molecular
//     orbitals for symmetry species" section per species.
// Orbitals come in blocks of at most ten; the rows of a block are the basis functions of its
// species, labelled with a two-character atom label and an AO label in the first block of each
// species.  No coordinates, basis set or excited states are read.
//
// The orbitals are TMOs with energies in eV, the number of their species ("1" to "4") as
// symmetry label and full coefficient vectors (zero outside the rows of their species); the
// final list is sorted by energy (stable) and numbered 1..n.  Atoms are made from the row labels
// and numbered from 0, as written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "chem/atoms.h"
#include "core/pascaltext.h"
#include "core/progress.h"
#include "orbitals/orbital.h"

namespace zt {

// A listing that cannot be loaded (no listing, counts that are out of range, a size that the
// file cannot justify).  The import reports it with the line number.
class ESymmListingError : public EErrorReading {
 public:
  using EErrorReading::EErrorReading;
};

struct TSymmListing {
  std::unique_ptr<TMOs> Orbitals;
  int NumberOfBasisFunctions = 0;
  int NumberOfOccOrbitals = 0;  // alpha = beta
  int TotalNumberOfElectrons = 0;
  int AnnouncedOrbitals = 0;  // the orbitals the counts announce; a listing that ends early holds fewer
};

// `atoms` receives the atoms of the rows.  `fileSize` (bytes) bounds what the counts may make the
// reader allocate; `bar` (may be nullptr) gets the share of orbitals read after every block;
// `lineNum` follows the reading.  EInOutError for text that is no number where one must stand.
TSymmListing ReadClosedShellScfListing(TPascalText& t, TAtoms& atoms, uint64_t fileSize, int& lineNum,
                                        IProgressBar* bar = nullptr);
TSymmListing ReadSymmetrySpeciesListing(TPascalText& t, TAtoms& atoms, uint64_t fileSize, int& lineNum,
                                         IProgressBar* bar = nullptr);

// The same on a file by name.
TSymmListing ReadClosedShellScfListing(const std::string& fileName, TAtoms& atoms, int& lineNum,
                                        IProgressBar* bar = nullptr);
TSymmListing ReadSymmetrySpeciesListing(const std::string& fileName, TAtoms& atoms, int& lineNum,
                                         IProgressBar* bar = nullptr);

}  // namespace zt
