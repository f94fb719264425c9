// Reader of NWChem text outputs.
//
// NWChem prints everything the program needs in its main output: the geometry ("Output
// coordinates in ..."), the basis listing (the default "print basis"), orbital energies, and,
// when the SCF or DFT input asks for them with print "final evals" "final vectors", the
// coefficients of every orbital ("Final MO vectors").  TDDFT runs print their roots, TCE EOM-CCSD
// runs their states per irreducible representation.
//
// The reader holds no state.  Every operation comes in two forms: one that takes a file name
// (reads the file) and one that works on a TNWChemText the caller has read once, so that the
// loader reads a file of hundreds of megabytes only once.  `lineNum` is the caller's line counter:
// it is left on the line where an operation stopped or failed, so that a message can name it.
//
// What is read, and what is taken when a section is printed more than once:
//   * atoms: the last "Output coordinates in a.u." / "... in angstroms" table printed before the
//     orbitals (the geometry they belong to after an optimisation), coordinates in bohr;
//   * basis: the last 'Basis "ao basis" ->' listing printed before the orbitals (NWChem prints it
//     once per basis); "spherical" on its title gives pure shells;
//     shells are matched to atoms by the full tag, then by the element part of the tag;
//   * orbitals: the last "Final MO vectors" section (one or, for unrestricted results, two sets
//     of columns).  Energies come from the "Final eigenvalues" list printed with it and, for the
//     orbitals that list leaves out (NWChem lists only some of the virtual ones, and the DFT
//     module lists none without print "final evals"), from the "Vector n Occ=... E=..." lines of
//     the last "Final ... Molecular Orbital Analysis"; symmetry labels come from that analysis.
//     An energy of the analysis that cannot be read is refused with its line (asterisks, NWChem's
//     overflow, are repaired and named as in the eigenvalue list).
//     Orbitals for which neither prints an energy are not loaded (NWChem's SCF module lists only
//     the first virtual orbitals of an unrestricted result in both); the loader says so once,
//     with both numbers, and the set counts as partial.
//     Coefficients stay in NWChem's AO order (AO-ordering code 9), rescaled to the program's
//     normalisation: cartesian functions x^a y^b z^c times sqrt((2a-1)!!(2b-1)!!(2c-1)!!/(2L-1)!!),
//     pure functions of positive odd m times -1;
//   * effective core potentials: the last 'ECP "ecp basis" ->' listing printed before the
//     orbitals, per tag the core electrons ("I (Iodine) Replaces 46 electrons") and the terms of
//     each channel ("U L" the local part, "U-s", "U-p", ... the projections); matched to atoms as
//     the basis is.  NWChem leaves out a local part whose coefficients are all zero (the Stuttgart
//     potentials): such a potential gets one term of coefficient 0, as the library holds it, so
//     that it can be written back.  The import gives the atoms their valence charges;
//   * electron counts: "closed shells" / "open shells" (SCF) or "Alpha electrons" / "Beta
//     electrons" (DFT), the last ones printed before the orbitals; a value after "=" wins over
//     one after ":";
//   * energy: the last "Total <method> energy =" line (the converged SCF or DFT energy; the
//     "Total energy =" of the initial guess is not taken);
//   * TDDFT roots of the last "TDDFT Information" section; EOM-CCSD states of every irreducible
//     representation of a TCE run, with their transition moments when the left-hand side was
//     solved.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "chem/ecp.h"
#include "core/errors.h"
#include "core/units.h"
#include "import/qcreader.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"

namespace zt {

// AO-ordering code of NWChem's coefficients.
inline constexpr int kNWChemAOsOrdering = 9;

// An NWChem output that cannot be read where it must be (a row or atom number that does not
// follow, a number that cannot be read, a basis that does not fit the vectors, ...).  The import
// reports it with the line number.
class ENWChemReadError : public EErrorReading {
 public:
  using EErrorReading::EErrorReading;
};

// The text of an output held in memory with a table of its lines.  LF, CR LF and a lone CR end
// a line; a last line without a line end counts.  Lines are numbered from 1.
//
// NWChem writes no control bytes but tabs and line ends; any other (a NUL where the file was
// damaged) reads as '?'.  The trimming of fields takes control bytes for blanks, so "-0.578" with
// a NUL after it would read as -0.578; as '?' it is no number, no keyword and no blank line, and
// the line is refused, with its number, where it is read.
class TNWChemText {
 public:
  // Reads the whole file; EInOutError when it cannot be opened.
  static std::unique_ptr<TNWChemText> FromFile(const std::string& fileName);
  static std::unique_ptr<TNWChemText> FromString(std::string text);
  ~TNWChemText();
  TNWChemText(const TNWChemText&) = delete;
  TNWChemText& operator=(const TNWChemText&) = delete;

  int LineCount() const { return static_cast<int>(starts_.size()); }
  // Line n without its line end; empty outside 1..LineCount.
  std::string_view Line(int n) const;
  int64_t Size() const { return static_cast<int64_t>(size_); }
  const std::string& FileName() const { return fileName_; }
  // The text is one run of a file of several (TFileRunView): the lines before it are blank.
  bool IsRunView() const { return runView_; }

  // The first line in from..to that contains `pattern` (ASCII letter case ignored); 0 when none.
  int FindFrom(int from, std::string_view pattern, int to = INT_MAX) const;
  // The last line in 1..maxLine that contains `pattern`; 0 when none.
  int FindLast(std::string_view pattern, int maxLine = INT_MAX) const;
  // Every line in 1..maxLine that contains `pattern`, in order (a line once however often).
  std::vector<int> FindAll(std::string_view pattern, int maxLine = INT_MAX) const;
  // Some line contains `pattern`.
  bool Contains(std::string_view pattern) const { return FindFrom(1, pattern) != 0; }

  // Line n held such a byte (it reads as '?'); the first such line in from..to (0: none).
  bool IsDamaged(int line) const;
  int FirstDamaged(int from, int to) const;

  // Lines from..to are known to hold only numbers (the rows of the vectors, once read): the
  // finders pass over them.  A second call replaces the first; to < from clears it.
  void SetNumericLines(int from, int to);

  // The finders look only at lines from..to (the task of a job whose orbitals are read); the
  // lines outside stay readable through Line.  A second call replaces the first; to < from lets
  // the finders see every line again.
  void SetSearchLines(int from, int to);

 private:
  // Calls hit(offset) for every match in the bytes b..e, in order, passing over the numeric
  // lines; stops when hit answers false.
  template <class F>
  void Search(std::string_view pattern, size_t b, size_t e, F hit) const;

  TNWChemText() = default;
  void MaskStrayControlBytes();
  void BuildLineTable();
  int LineOfOffset(size_t offset) const;

  std::string fileName_;
  bool runView_ = false;
  // The bytes: a read-only mapping of the file, or text held here.
  std::string own_;
  const char* data_ = nullptr;
  size_t size_ = 0;
  void* map_ = nullptr;
  size_t mapLen_ = 0;
  std::vector<size_t> starts_;  // offset of the first byte of each line
  std::vector<size_t> ends_;    // offset one past its last byte (the line end excluded)
  size_t skipFrom_ = 0, skipTo_ = 0;  // bytes of the numeric lines
  size_t searchFrom_ = 0, searchTo_ = SIZE_MAX;  // bytes the finders look at
  std::vector<size_t> masked_;        // offsets of the control bytes read as '?', rising
};

// AO type code of an orbital-analysis label of NWChem ("s", "px", "dxy", "fxyz", "d -2",
// "g  4"); 0 for a label it does not know.
int NWChemLabelToSymmetry(std::string_view label);
// The factor every coefficient of a function of type `code` is multiplied by at import; `pure`
// tells whether the function belongs to a pure (spherical) basis.
double NWChemCoefficientFactor(int code, bool pure);

class TNWChemReader {
 public:
  static std::string GetIdentificationKeyWord() { return "Northwest Computational Chemistry Package"; }
  static int GetFileType() { return 9; }
  static std::string GetFileTypeAsString() { return "NWChem"; }

  // Fills `atoms` (appended after what the list holds); false when the output has no geometry.
  // `beforeLine` limits the search to the geometries printed up to that line (0: no limit; -1:
  // the line of the vectors; the first geometry is taken when none is printed before it).
  static bool ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum);
  static bool ReadAtoms(const TNWChemText& t, TAtoms& atoms, int& lineNum, int beforeLine = -1);

  // A new basis over `atoms` (which get their AO lists); nullptr when the output has no basis
  // listing.  ENWChemReadError for a listing that cannot be read or that would give more
  // functions than any output can hold.
  static std::unique_ptr<TBasis> ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum);
  // `beforeLine` as for ReadAtoms: the last listing printed up to the vectors is taken.
  static std::unique_ptr<TBasis> ReadBasis(const TNWChemText& t, TAtoms& atoms, int& lineNum, int beforeLine = -1);

  // The last "Final MO vectors" as a new set over `atoms` and `basis` (neither owned; AO-ordering
  // code 9), occupations from the electron counts.  EMosNotFoundNWChem when the output holds no
  // vectors, or when they have orbitals for which no energy is printed and no eigenvalue list
  // either; ENWChemReadError for vectors that do not fit the basis, missing electron counts and
  // other faults.  Energies printed as asterisks at the ends of a list are repaired and named in
  // a warning box.
  static std::unique_ptr<TMOsSet> ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis, int& lineNum);
  // `vectorsLine`: the line of "Final MO vectors" when the caller has found it (-1: found here);
  // `vectorsEnd`, when given, receives the last line of the vectors, and `listedVectors` the
  // number of vectors per spin they list (the set may hold fewer: those with an energy).  The rows
  // of large sets are read by up to four threads (the result does not depend on their number).
  static std::unique_ptr<TMOsSet> ReadMOs(const TNWChemText& t, TAtoms& atoms, TBasis* basis, int& lineNum,
                                          int vectorsLine = -1, int* vectorsEnd = nullptr,
                                          int* listedVectors = nullptr);
  // The line of the last "Final MO vectors" (0: none).
  static int FindVectorsLine(const TNWChemText& t);

  // The effective core potentials as a new TECP over `atoms` (whose charges are the elements'):
  // one potential per atom in atom order, with no core and no blocks for an atom without one;
  // nullptr when the output prints none.  ENWChemReadError naming the line for a listing that
  // cannot be read (a count of core electrons the element does not have, a term that is no
  // number, a channel that is not NWChem's, a shell outside its element).  `beforeLine` as for
  // ReadBasis.
  static std::unique_ptr<TECP> ReadPseudoPotentials(const std::string& fileName, const TAtoms& atoms, int& lineNum);
  static std::unique_ptr<TECP> ReadPseudoPotentials(const TNWChemText& t, const TAtoms& atoms, int& lineNum,
                                                    int beforeLine = -1);

  // The number after "=" on the last "Total <method> energy =" line, hartree; 0 when there is
  // none.  EConvertError when that number cannot be read.
  static double GetScfEnergy(const std::string& fileName);
  // `energyLine`, when given, receives the line the number is read from (0: none).
  static double GetScfEnergy(const TNWChemText& t, int* energyLine = nullptr);

  // TDDFT roots as a new spectrum (amplitude norm 1); nullptr without "TDDFT Information" or
  // when no root holds an amplitude.
  static std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(const std::string& fileName, int& lineNum);
  static std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(const TNWChemText& t, int& lineNum);
  // EOM-CCSD states as a new spectrum (amplitude norm 1, reference energy the CCSD energy in eV);
  // nullptr when the output has no EOM-CCSD part or no state was read.
  static std::unique_ptr<TEOMCalculatedSpectr> ReadEOMSpectrum(const std::string& fileName);
  static std::unique_ptr<TEOMCalculatedSpectr> ReadEOMSpectrum(const TNWChemText& t, int& lineNum);
};

// The NWChem reader as a reader kind of the registry.
class TNWChemReaderKind : public TQCReader {
 public:
  std::string GetIdentificationKeyWord() const override { return TNWChemReader::GetIdentificationKeyWord(); }
  int GetFileType() const override { return TNWChemReader::GetFileType(); }
  std::string GetFileTypeAsString() const override { return TNWChemReader::GetFileTypeAsString(); }
  bool ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const override;
  std::unique_ptr<TBasis> ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) const override;
  std::unique_ptr<TMOsSet> ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                   int& lineNum) const override;
  double GetScfEnergy(const std::string& fileName) const override;
  std::unique_ptr<TECP> ReadPseudoPetential(const std::string& fileName, TAtoms& atoms) const override;
  std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(const std::string& fileName, int& lineNum) const override;
  std::unique_ptr<TEOMCalculatedSpectr> ReadEOMSpectrum(const std::string& fileName) const override;
};

const TNWChemReaderKind& NWChemReaderKind();

}  // namespace zt
