// Readers of Molden files written by Molpro, Turbomole, ORCA and CFOUR.
//
// A Molden file holds three sections, each opened by a bracketed title line found by
// case-blind containment:
//   [Atoms] (or [ATOMS])  one line per atom: name, sequence number, atomic number, x, y, z;
//                         "Angs" on the title line means Å, anything else bohr;
//   [GTO]                 per atom: a line with its sequence number, shell blocks ("s  3 1.00"
//                         and one "exponent coefficient..." line per primitive), a blank line;
//   [MO]                  per orbital: key lines (Sym=, Ene=, Spin=, Occup=) and one
//                         "AO-index coefficient" line per basis function.
// Molpro, Turbomole and ORCA agree on the AO order (AO-ordering code 8) but not on the
// normalisation of the coefficients:
//   * Molpro: contraction coefficients relative to normalised primitives, orbital coefficients
//     relative to normalised functions;
//   * Turbomole: orbital coefficients of a function of angular momentum L are smaller by
//     √((2L−1)!!) (the reader multiplies them back);
//   * ORCA: contraction coefficients already carry the primitive normalisation; every shell is
//     pure when the file mentions "orca" or has a "[5D]" line; pure f(±3), g(±3) and g(±4)
//     functions have the opposite sign to the Molden convention (the loader flips them);
//   * CFOUR (import/cfour.h): atoms in fixed columns, orbital coefficients relative to functions
//     normalised like x^L, so each is divided by the inverse norm of its function.
//
// Readers hold no state.  Every operation comes in two forms: one over a file name (reads the
// file) and one over a TMoldenText read once by the caller.  `lineNum` is the caller's line
// counter: it is left on the line where an operation stopped or failed.
//
// Bad input: every atom number, shell size, primitive count, AO index and orbital count the file
// supplies is checked before use; a fault raises EMoldenReadError naming the line.
#pragma once

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "core/errors.h"
#include "core/units.h"
#include "orbitals/orbitalsets.h"

namespace zt {

// AO-ordering code of Molden files from Molpro, Turbomole and ORCA.
inline constexpr int kMoldenAOsOrdering = 8;

// A Molden file (or CFOUR output) that cannot be read where it must be.  The message names the
// line; the import reports it with the file name.
class EMoldenReadError : public EErrorReading {
 public:
  using EErrorReading::EErrorReading;
};

// The text of a file held in memory with a table of its lines.  LF, CR LF and a lone CR end a
// line; a last line without a line end counts.  Lines are numbered from 1.
class TMoldenText {
 public:
  // Reads the whole file; EInOutError when it cannot be opened.
  static std::unique_ptr<TMoldenText> FromFile(const std::string& fileName);
  static std::unique_ptr<TMoldenText> FromString(std::string text, std::string fileName = {});

  int LineCount() const { return static_cast<int>(starts_.size()); }
  // Line n without its line end; empty outside 1..LineCount.
  std::string_view Line(int n) const;
  int64_t Size() const { return static_cast<int64_t>(text_.size()); }
  const std::string& FileName() const { return fileName_; }

  // The first line in from..to containing `pattern` (ASCII case ignored); 0 when none.
  int FindFrom(int from, std::string_view pattern, int to = INT_MAX) const;
  // The last line containing `pattern`; 0 when none.
  int FindLast(std::string_view pattern) const;
  bool Contains(std::string_view pattern) const { return FindFrom(1, pattern) != 0; }
  // The last line has its line end (true for an empty text).
  bool LastLineEnded() const { return text_.empty() || text_.back() == '\n' || text_.back() == '\r'; }

 private:
  TMoldenText() = default;
  void BuildLineTable();

  std::string fileName_;
  std::string text_;
  std::vector<size_t> starts_, ends_;
};

// What a reader does to the printed orbital coefficients of the [MO] section.
enum class TMoldenCoefficients {
  AsPrinted,       // Molpro, ORCA
  TurbomoleScale,  // times √((2L−1)!!) of the function's L
  InverseNorm,     // divided by the inverse norm of the function's type code (CFOUR)
};

// How an [MO] section is read.
struct TMoldenMOOptions {
  TMoldenCoefficients Coefficients = TMoldenCoefficients::AsPrinted;
  // A restricted listing writes 2 for a doubly occupied orbital (all writers but CFOUR, which
  // writes 1): alpha orbitals holding 1 at most are then the alpha half of an unrestricted one.
  bool RestrictedWritesTwo = true;
};

// The fixed-column atom reader of CFOUR's Molden files (name columns 1–5, atomic number 12–15,
// x 16–35, y 36–55, z 56–75; bohr).
class TMoldenReader {
 public:
  // Appends the atoms of the first "[ATOMS]" section.  False when there is none; never raises: a
  // line that cannot be read ends the section with false, keeping the atoms read before it.
  static bool ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum);
  static bool ReadAtoms(const TMoldenText& t, TAtoms& atoms, int& lineNum);
};

class TMolproReader {
 public:
  static std::string GetIdentificationKeyWord() { return "Molpro"; }

  // Free-format atom section, Å to bohr when the title line says "angs".  Same rules as
  // TMoldenReader::ReadAtoms otherwise.
  static bool ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum);
  static bool ReadAtoms(const TMoldenText& t, TAtoms& atoms, int& lineNum);

  // The [GTO] section as a new cartesian basis over `atoms` in AO order 8, the contraction
  // coefficients taken relative to normalised primitives.  When the section lists exactly the
  // atoms of the list in another order, the list is reordered to the section's order; the atoms
  // are then numbered 1, 2, ... and get their AO lists.  An empty basis when the file has no
  // [GTO] section.  EMoldenReadError for a section that cannot be read.
  static std::unique_ptr<TBasis> ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum);
  static std::unique_ptr<TBasis> ReadBasis(const TMoldenText& t, TAtoms& atoms, int& lineNum);
  // The same for ORCA: pure shells when the file mentions "orca" or has a "[5D]" line, the
  // contraction coefficients taken as printed.
  static std::unique_ptr<TBasis> ReadBasisORCAnorm(const std::string& fileName, TAtoms& atoms, int& lineNum);
  static std::unique_ptr<TBasis> ReadBasisORCAnorm(const TMoldenText& t, TAtoms& atoms, int& lineNum);

  // The [MO] section as a new set over `atoms` (not owned; AO order 8; no basis of its own), one
  // orbital of basis->Size() coefficients per block; energies in eV.  An empty set when the file
  // has no [MO] section.  EMoldenReadError for a block that cannot be read.
  static std::unique_ptr<TMOsSet> LoadFromMoldenFile(const std::string& fileName, TAtoms& atoms, const TBasis* basis);
  static std::unique_ptr<TMOsSet> LoadFromMoldenFile(const TMoldenText& t, TAtoms& atoms, const TBasis* basis,
                                                     int& lineNum);
};

class TTurbomoleReader : public TMolproReader {
 public:
  // As TMolproReader's, every coefficient multiplied by √((2L−1)!!) of its function.
  static std::unique_ptr<TMOsSet> LoadFromMoldenFile(const std::string& fileName, TAtoms& atoms, const TBasis* basis);
  static std::unique_ptr<TMOsSet> LoadFromMoldenFile(const TMoldenText& t, TAtoms& atoms, const TBasis* basis,
                                                     int& lineNum);
};

// ---- shared by the Molden readers ------------------------------------------------------------

namespace molden {

// The [GTO] section into a new basis (see TMolproReader::ReadBasis): shells pure when `pure`,
// primitive normalisation applied when `intermediateNorm`, AO order `aosOrdering`.
// `reorderAtoms` allows the atom list to be reordered to the section's order.
std::unique_ptr<TBasis> ReadGTO(const TMoldenText& t, TAtoms& atoms, int& lineNum, bool pure, bool intermediateNorm,
                                int aosOrdering, bool reorderAtoms);
// The functions of the basis counted as if every shell were pure (a cartesian d shell counts 5):
// the orbitals of one spin a whole listing holds at least, when no function is dropped as
// dependent.
int IndependentFunctions(const TBasis& basis);
// The [MO] section into `set` (its orbital class), n coefficients per orbital.  Every orbital
// opens with its key lines (Sym=, Ene=, Spin= Alpha|Beta, Occup=; any other key is refused) and
// has one "index coefficient" line per function.  Blank lines end the section; after them only
// the title of another section ("[...]") may follow.  A listing that shows it stopped short is
// refused: fewer beta orbitals than alpha ones (EFileEnded with lineNum on the file's last line
// when the listing ran to the end of the file, EMoldenReadError otherwise); fewer alpha orbitals
// than beta ones (EMoldenReadError naming the first beta orbital); up to the end of the file, a
// last line without its line end that is not the whole last coefficient line of an orbital,
// or (options.RestrictedWritesTwo) fewer than n alpha orbitals holding 1 at most and no beta
// ones (EFileEnded).  Sets IsUHF, the initial orbital names, HasEnergy and the name from the
// text's file name.  Answers half the last printed digit of the coarsest coefficient of the
// first orbital (0 without orbitals): the precision the file gives its coefficients.
double ReadMOSection(const TMoldenText& t, TCustomOrbitalsSet& set, int n, const TMoldenMOOptions& options,
                     int& lineNum);
// The [MO] section as a new TMOsSet over `atoms` (AO order 8), as TMolproReader /
// TTurbomoleReader read it; *coefficientUnit (when given) gets ReadMOSection's answer.
std::unique_ptr<TMOsSet> LoadMOSet(const TMoldenText& t, TAtoms& atoms, const TBasis* basis, int& lineNum,
                                   TMoldenCoefficients coefficients, double* coefficientUnit = nullptr);
// "<file name without folder> - Molecular orbitals", or " - Natural orbitals" when some alpha
// occupation is not an integer (within 1e-12).
void SetMoldenSetName(TCustomOrbitalsSet& set, const std::string& fileName);
// ORCA's sign convention: coefficients of the pure functions f(±3), g(±3) and g(±4) times −1.
void ApplyORCASigns(TCustomOrbitalsSet& set);
// The same on lists whose coefficients follow `aos` (beta may be nullptr).  Applied twice it
// undoes itself.
void ApplyORCASigns(const TAOs& aos, TCustomOrbitals* alpha, TCustomOrbitals* beta);

}  // namespace molden

}  // namespace zt
