// The check every load passes through before it is reported as done: the calculation must hold
// what the file says about itself (import/readfile: MoUnitReadFileSteps runs it).
//
//   * the electrons of the occupations equal the count the output states (the orbitals below a
//     window printed on purpose count as occupied);
//   * each spin holds as many orbitals as the listing announces, unless the program prints a
//     window on purpose (the set is then partial and keeps the file's numbers);
//   * every orbital has one coefficient per basis function, or none: a listing that prints
//     coefficients for fewer orbitals than energies prints them for the lowest ones, all the
//     occupied ones among them;
//   * a listing the file cut short is a cut file, whatever the counts.
// A mismatch raises EIncompleteLoad, whose text names the line where the listing ended and both
// numbers; the dispatch shows it under "Cannot read file '...'".
#pragma once

#include <string>

#include "core/errors.h"

namespace zt {

class TMoUnit;

class EIncompleteLoad : public Exception {
 public:
  using Exception::Exception;
};

// Raises EIncompleteLoad when the loaded calculation differs from what its file states.
void CheckLoadComplete(const TMoUnit& unit);

// What the load says of the results after the orbitals (a file cut after its orbital listing,
// fewer excited states than the run asks for), with the line and both numbers; "" when nothing.
// The dispatch shows it once, with FindLoadDoubt, and keeps the calculation.
std::string FindResultsDoubt(const TMoUnit& unit);

// The same check, answering the problem ("" when the load is complete); for tests that check
// loads themselves.
std::string FindIncompleteLoad(const TMoUnit& unit);

// What the load differs in from what the file lets one expect without stating it
// (TListingFacts::ExpectedOrbitals, ExpectedElectrons), with both numbers, and which part of the
// file it took where there were several (TListingFacts::ReadNotes); "" when nothing.  The
// dispatch shows it once as a warning and keeps the calculation.
std::string FindLoadDoubt(const TMoUnit& unit);

}  // namespace zt
