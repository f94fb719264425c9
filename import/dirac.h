// Reader of DIRAC outputs: relativistic four-component spinors.
//
// DIRAC prints the geometry ("Cartesian Coordinates (bohr)") and, when asked (.PRIVEC /
// .VECPRI), the coefficients of every spinor ("* Electronic eigenvalue no. n: E"), but no usable
// basis listing.  The large-component basis therefore comes from a basis file "basis.L" next to
// the output (Gaussian basis-input layout: atom line, shell groups, "****"; the atom line names
// the atom as the output labels it, or its element); the small-component basis is built from it
// by kinetic balance.  Both are cartesian, in DIRAC's AO order (AO-ordering code 10); each
// atom's shells are taken in order of increasing L, as DIRAC orders them.
//
// A coefficient line: function number in columns 1-8, component letter in column 11 ("L"
// large, anything else small, small functions numbered after the nL large ones), then from
// column 25 four numbers (real and imaginary part of the alpha and of the beta coefficient),
// which may touch ("-0.12-0.34").  Each is divided by the inverse norm factor of its function's
// AO type code.
//
// DIRAC prints functions in its own order, which for symmetric molecules groups those of
// symmetry-equivalent atoms.  The reader maps them back with one of these renumberings:
//   * a file "subst" next to the output (one integer per line: line q+1 holding v means the
//     program's function q+1 is printed as function v), for the large component; the small
//     component follows the same atom mapping when the file only reorders whole atoms, and is
//     otherwise left in the printed order (with one warning);
//   * D2h and two atoms: shell k of atom 1, then shell k of atom 2, for k = 1, 2, ...;
//   * five atoms (any symmetry): atom 1, then shell by shell atoms 2 and 3, then 4 and 5;
//   * D2h and seven atoms: as five, with the pairs (2, 3), (4, 5), (6, 7).
// A rule takes precedence over "subst".  A rule whose listing does not cover every function
// exactly once (the atoms of a pair differ in their shells) is not applied; the spinors are then
// read in the printed order and one warning says so.  The listed orders are not written to files.
//
// Labels: "e1" without D2h; with D2h "e1g", switching to "e1u" at the second "Electronic
// eigenvalue no.  1" (or for all spinors when DIRAC says "No orbital string specified in
// fermion ircop E1g").  Occupations: 2 for the first n spinors, n from "Closed shell SCF
// calculation with ... orbitals" (or the line after it) and from "* Shell specifications:".  A
// closed-shell output states its electrons in other lines too (ElectronCounts): where they differ
// from that line a warning says so; where that line is missing they occupy the spinors of lowest
// energy if they agree (with a warning), and the load is refused if they do not.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/shellbasis.h"
#include "chem/atoms.h"
#include "core/errors.h"
#include "core/numlists.h"
#include "core/units.h"
#include "import/qcreader.h"
#include "import/readfile.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/spinors.h"

namespace zt {

class TMoUnit;

inline constexpr int kDiracAOsOrdering = 10;

// A DIRAC output (or its companion files) that cannot be read where it must be.  The message is
// the cause in words for the user.
class EDiracReadError : public Exception {
 public:
  using Exception::Exception;
};

// The renumberings found for one output.
struct TDiracRenumbering {
  enum class TRule { None, Subst, Diatomic, FiveAtoms, SevenAtoms };
  TRule Rule = TRule::None;          // the rule in use for the large component
  std::vector<int> Large;            // perm[q] = basis position of printed function q; empty: none
  std::vector<int> Small;            // the same for the small component; empty: none
  std::vector<std::string> Warnings; // said once each, by the loader
};

class TDiracReader : public TQCReader {
 public:
  std::string GetIdentificationKeyWord() const override { return "DIRAC"; }
  int GetFileType() const override { return 15; }
  std::string GetFileTypeAsString() const override { return "DIRAC"; }
  int GetAOsOrdering() const override { return kDiracAOsOrdering; }

  // The atoms of the "Cartesian Coordinates" block the spinors follow: the last before the first
  // "Electronic eigenvalue" line, or the first block when none stands before (bohr); names from
  // columns 8-10 (two characters kept, the label in Name1), numbers 1, 2, ...  False when there
  // is no block.
  bool ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const override;
  // The same; `geometryNote`, when given, receives what the load says of the geometry where the
  // blocks hold different ones (GeometryNote of import/runs.h).
  static bool ReadAtomsOfOrbitals(const std::string& fileName, TAtoms& atoms, int& lineNum, std::string* geometryNote);
  // Coefficients of a one-component calculation over `atoms` (AO lists rebuilt from the basis
  // table of the output); an empty set without that table; nullptr when a function number lies
  // beyond an orbital.
  std::unique_ptr<TMOsSet> ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                   int& lineNum) const override;

  // The spinors of the output over the two bases (their parent atoms are atomsL and atomsS).
  // The set refers to the atoms; its basis fields are left empty.  Raises EDiracReadError (a
  // function number outside its basis, a bad "subst" file, a rule that cannot be placed, an
  // unreadable number) or EFileEnded with lineNum the file's last line (the file ends inside the
  // listing: DIRAC always prints more after it, so a listing followed by nothing but its own
  // layout, or a "Vector print" banner without a spinor, is a cut one).
  // Warnings about renumbering are appended to `warnings`.
  // `end` (when given) receives where the spinor listing ended.
  struct TListingEnd {
    int Line = 0;  // the last line of the listing (the file's last line when it had none)
    // The electrons the occupations were held to where the closed-shell line is missing and the
    // output's other counts gave them; -1 otherwise.
    int ElectronsFromOtherCounts = -1;
  };
  static std::unique_ptr<TBiSpinorMOsSet> ReadSpinorMOs(const std::string& fileName, TAtoms* atomsL, TAtoms* atomsS,
                                                        const TBasis& basisL, const TBasis* basisS,
                                                        bool readPositrons, int& lineNum,
                                                        std::vector<std::string>* warnings = nullptr,
                                                        TListingEnd* end = nullptr);

  // The renumbering of an output (its symmetry, the atoms of the bases and a "subst" file next
  // to it).  `isD2h` as the output says.
  static TDiracRenumbering GetRenumbering(const std::string& fileName, bool isD2h, const TBasis& basisL,
                                          const TBasis* basisS);
  // The listing of a renumbering (one line per function: its 1-based number, three blanks and
  // its AO name), for inspection.
  static std::vector<std::string> RenumberingListing(const std::vector<int>& perm, TAtoms& atoms);
  // The number of large-component functions the output's basis table ("Atoms and basis sets")
  // gives in its line "... L  - large components" (the first table); -1 without one.  `line` is
  // that line.
  static int LargeComponentFunctions(const std::string& fileName, int& line);
  // The electrons of the SCF a DIRAC output states, each where it states it (line 0 and count -1
  // where it does not, or where the number cannot be read): the SCF's own line "* Closed shell
  // SCF calculation with 14 electrons", the automatic occupation's "i.e. no. of electrons = 14",
  // and the nuclear charges with the molecule's charge ("Total charge of atoms = 108", "Charge of
  // molecule = 2").  The first line of each.  A correlated step's "Number of electrons :" is not
  // among them: it counts only the electrons that step correlates (a frozen core is left out).
  struct TElectronCount {
    int Electrons = -1;
    int Line = 0;
    std::string What;  // how the output says it, for messages
  };
  struct TElectronCounts {
    TElectronCount ClosedShell, Automatic, Nuclear;
    bool OpenShell = false;  // "* Shell specifications:": the closed-shell count is not the total
    // The counts other than the closed-shell line, in the order above.
    std::vector<TElectronCount> Others() const;
  };
  static TElectronCounts ElectronCounts(const std::string& fileName);
  // The total energy (hartree) of the SCF whose spinors are listed: the last "Total energy :"
  // line before the first spinor of the listing.  False when there is none or its number cannot
  // be read; `line` is then 0.
  static bool TotalEnergy(const std::string& fileName, double& hartree, int& line);
  // Whether the output says it was run in D2h.
  static bool IsD2h(const std::string& fileName, int& lineNum);

  // Electronic eigenvalues (hartree, unconverted) listed after the basis table; with D2h nG of
  // them before the second "Electronic eigenvalue no.  1", nU after it.
  static std::unique_ptr<TRealList> GetEnergies(const std::string& fileName, int& lineNum, int& nG, int& nU);

  // Density matrices of relativistic coupled-cluster runs over gerade and ungerade spinors
  // (matrix order 2 NOrbsG + 2 NOrbsU).  An element index outside the active spinors, or a file
  // that does not fit, raises EDiracReadError.
  static std::unique_ptr<TDensityMatrix> ReadCCDENSITIES(const std::string& fileName, int nOrbsG, int nOrbsU,
                                                         int nFrozG, int nFrozU, bool includeHFDens,
                                                         const std::string& fort56FileName, bool readMrccWF,
                                                         int transRoot1, int transRoot2);
  static std::unique_ptr<TDensityMatrix> ReadExpTdens(const std::string& fileName, int nOrbsG, int nOrbsU,
                                                      int nFrozG, int nFrozU);
  // The matrix index of active element i; -1 outside the active spinors.
  static int MapDensityIndex(int i, int nOrbsG, int nOrbsU, int nFrozG, int nFrozU);
};

const TDiracReader& DiracReader();

// The small-component shell basis of a large one (kinetic balance): over `smallAtoms` (a copy
// of the large basis's atoms), for every atom and L = 0..20 one uncontracted cartesian shell of
// L per distinct exponent (within 1e-12) of the atom's large shells of L-1 and L+1, in shell and
// primitive order.  The large shells are matched to the small atoms by position in their lists.
std::unique_ptr<TShellBasis> MakeSmallComponentBasis(const TShellBasis& large, TAtoms* smallAtoms);

// The large shell basis of the atoms from a basis file: for each atom the block of its name, or
// when there is none the block of its element (the name without digits).  Shells are sorted by
// L, stably, per atom.  EDiracReadError naming the first atom without a block.
std::unique_ptr<TShellBasis> LoadDiracLargeShellBasis(const std::string& basisFileName, TAtoms* atoms);

// The loader of file type 15: atoms, the large basis from "basis.L" (the calculation's basis),
// the spinors (kept as the calculation's four-component set) and an MO list of the real parts
// of their large alpha coefficients.  Any failure is a Failure naming its cause, except a file
// that ends early (EFileEnded, lineNum its last line) or cannot be opened (EInOutError), which
// get the standard messages; warnings about the renumbering are shown once in a warning box.
TLoadResult ReadDiracFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar);

// Adds the loader's row (code 15) to the program's loader table.  Idempotent.
void RegisterDiracLoader();

}  // namespace zt
