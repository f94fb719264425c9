// Texts of a calculation's basis in other programs' input formats.
//
// Each writer reads the basis (never changes it) and returns new lines without line ends; the
// caller chooses the line end when it stores them.  QCSoftware is the AO-ordering code the
// basis follows (chem/shells.h): it cuts every atom's AO list into shells.  The basis function
// at a shell's first AO is the shell's representative, and its primitives are the shell's.
//
// Exported coefficient of a primitive: ContractedFactor / (N(L, α) · GetRelativeAONorm(m)), m the
// representative's AO code: the contraction coefficient over normalised primitives that these
// programs read.  Only BasisListing prints ContractedFactor as stored.
//
// One block per element (Gaussian, Q-Chem, LaTeX): atom i repeats an earlier atom j when both
// charges are known (not −1) and equal, or, when a charge is −1, when their trimmed names are
// the same without regard to case.  NWChem compares Charge only (−1 included).  A later atom of
// an element whose shells differ from the first one's is not written; the writer then shows a
// warning through the message hook (core/messages.h) naming it, because its basis in the text
// would be wrong.
//
// Bad input never reaches the text as ∞ or NaN:
//   * a basis without functions raises EBasisExportError ("The basis is empty: nothing to export");
//   * an atom whose AOs lie beyond the basis functions raises EBasisExportError;
//   * a shell of an unrecognised AO (code 0) is left out, with a warning;
//   * an atom without a name raises EBasisExportError in the writers that name atoms.
#pragma once

#include <string>
#include <vector>

#include "basis/basis.h"
#include "core/errors.h"

namespace zt {

class EBasisExportError : public Exception {
 public:
  using Exception::Exception;
};

// Caption of the warnings the writers show.
inline constexpr const char* kBasisExportCaption = "Basis export";

// Gaussian general basis: per element NAME + "  0", per shell "%s  %d 1.00", per primitive
// "  %25.18f  %25.18f", and "****".
std::vector<std::string> PrintAsGaussian(const TBasis& basis, int QCSoftware);
// The Gaussian text between "$basis" and "$end".
std::vector<std::string> PrintAsQchem(const TBasis& basis, int QCSoftware);
// BASIS "ao basis" [spherical] ... END; one part per distinct charge; primitives whose stored
// coefficient is exactly 0 are left out.
std::vector<std::string> PrintAsNWChem(const TBasis& basis, int QCSoftware);
// " $DATA" group with every atom (coordinates in bohr) and its shells.
std::vector<std::string> PrintAsGamess(const TBasis& basis, int QCSoftware);
// Columbus basis, every atom.
std::vector<std::string> PrintAsColumbus(const TBasis& basis, int QCSoftware);
// Rows of a LaTeX table, one block per element.
std::vector<std::string> PrintAsLatex(const TBasis& basis, int QCSoftware);
// Plain listing of every primitive of every function, coefficients as stored; the lines joined,
// each ended by "\n".  (The basis's own "Print".)
std::string BasisListing(const TBasis& basis);

}  // namespace zt
