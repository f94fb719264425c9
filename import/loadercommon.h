// Steps every reader of program outputs takes in the same way once the orbitals are read: counting
// the occupied orbitals, handing the lists to the calculation, and checking the orbital numbers of
// the amplitudes of excited states against the lists.
#pragma once

#include <memory>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace zt {

class TAtoms;
class TCalculatedSpectr;
class TCustomOrbitals;
class TMOList;
struct TListingFacts;

// A run whose output starts with `begun` always ends with a line holding `closing`: a file that
// has the first and lacks the second was cut.  Notes the line `closing` stands for (`shown`) and
// the line the file ends in into `facts` (MissingEnd, FileLines); nothing for a complete file,
// or for a file that does not start as a run's output (hand-made excerpts).  A run that failed
// writes `abnormal` in place of the closing line: the first line holding it is noted instead
// (AbnormalEnd, AbnormalEndLine), so that the load says the run ended abnormally, not that the
// file was cut.
void NoteMissingEnd(const std::string& fileName, std::string_view begun, std::string_view closing,
                    const std::string& shown, TListingFacts& facts, std::string_view abnormal = {});

// The first line of the file holding both `a` and `b` (letter case ignored), among its first
// `maxLines` lines: its number (0 when none) and its text in `line`.
int FirstLineWithBoth(const std::string& fileName, std::string_view a, std::string_view b, std::string& line,
                      int maxLines);

// Two atoms of the list on one spot (a row of an atom table repeated, which adds a nucleus the
// orbitals know nothing of): "atoms 3 and 4 stand on the same spot"; "" when there are none.
std::string FindAtomsOnOneSpot(const TAtoms& atoms);

// The sum of the atoms' nuclear charges; -1 when one is unknown.
int NuclearChargeSum(const TAtoms& atoms);

// The sum of the occupation numbers of the list, rounded (0 for no list).
int RoundedOccupationSum(const TCustomOrbitals* orbs);

// How a restricted result counts its occupied orbitals.
enum class TRestrictedCount {
  // Orbitals holding 2 electrons are doubly, those holding 1 singly occupied (open shells).
  DoubleSingle,
  // The rounded sum of the occupation numbers is the number of doubly occupied orbitals (outputs
  // that write 1.0 per occupied orbital of a restricted result).
  OccupationSum,
};

// Sets the numbers of occupied alpha and beta orbitals and of electrons from the lists.
void SetOccupiedCounts(TMOList& mo, const TCustomOrbitals* alpha, const TCustomOrbitals* beta, bool uhf,
                       TRestrictedCount restricted = TRestrictedCount::DoubleSingle);

// Sets the counts (as SetOccupiedCounts), hands the lists to `mo` (beta only when uhf) and sets the
// kind of the active list (1 for uhf, 0 otherwise).
void SetCalculationOrbitals(TMOList& mo, std::unique_ptr<TCustomOrbitals> alpha, std::unique_ptr<TCustomOrbitals> beta,
                            bool uhf, TRestrictedCount restricted = TRestrictedCount::DoubleSingle);

// Appends the bounds of the lines of base[0..n) to starts/ends (the line end excluded): LF, CRLF
// and a lone CR each end a line; a last line without an end counts.
void AppendLineBounds(const char* base, size_t n, std::vector<size_t>& starts, std::vector<size_t>& ends);

// The first amplitude of the spectrum whose orbital number lies outside 1..(count of its spin's
// list), described; empty when there is none.
std::string FindBadAmplitudeOrbital(const TCalculatedSpectr& spectrum, int alphaCount, int betaCount);

// Later analyses take the orbital numbers of amplitudes as positions in the orbital lists: a
// number the calculation does not hold makes the spectrum unusable.  Throws E with the description.
template <class E = EConvertError>
void CheckAmplitudeOrbitals(const TCalculatedSpectr& spectrum, int alphaCount, int betaCount) {
  std::string problem = FindBadAmplitudeOrbital(spectrum, alphaCount, betaCount);
  if (!problem.empty()) throw E(problem);
}

}  // namespace zt
