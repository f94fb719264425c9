// Orbital sets of the "mocoef" orbital file of Columbus.
//
// In the file the coefficients are grouped by the C2v representations in Columbus order (A1, A2,
// B1, B2) over AOs in Columbus order (representation, L, running number of the type code, pure
// sort key), and each is f(AO) g(AO) c: f = GetInverseAONorm, g = GetColumbusAOSign (-1 for f+3,
// g+4, g+3, g+2, g_0, g-2).  Within a set the coefficients follow the AO order of the atoms the set
// was read for, which must be Gaussian's (AO-ordering code 2).
//
// A file starts with its header record:
//   line 1        version and flags (not used)
//   "header"
//   ntitle        number of title lines, then the ntitle title lines
//   nsym          number of representations; only 4 (C2v) is accepted
//   nbfpsy        basis functions per representation (free format)
//   [nmopsy]      orbitals per representation (free format; when missing, as nbfpsy)
// then "mocoef", a Fortran format line and the coefficients of each representation's orbitals
// over that representation's functions, in free format; optionally "orbocc" (format line,
// occupations) and after it "energy" (format line, energies in hartree).
//
// Written files hold the "mocoef" and "orbocc" blocks only (no header, no energies), so a written
// file cannot be read back on its own.  Numbers are written 20 characters wide:
// "  1.500000000000E+00", " -1.500000000000E+00".
//
// Stored in documents with the base set layout under the class name "TColumbusOrbitalsSet".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/linereader.h"
#include "orbitals/orbitalsets.h"

namespace zt {

class TColumbusOrbital : public TCustomOrbital {
 public:
  TColumbusOrbital();
  explicit TColumbusOrbital(int n);
  ZT_SAVING_CLASS(TColumbusOrbital)

  // With energy "occ=%1.1f E=%-8.3f symm=%-3s", without "occ=%10.7f symm=%s"; then the note in
  // double quotes when there is one.
  std::string AsString(bool hasEnergy) const override;
};

class TColumbusOrbitals : public TCustomOrbitals {
 public:
  explicit TColumbusOrbitals(bool ownsItems = true);
  ZT_SAVING_CLASS(TColumbusOrbitals)
  std::unique_ptr<TCustomOrbitals> CreateSameList(bool ownsItems = true) const override;
  std::unique_ptr<TCustomOrbital> CreateChildOrb(int n = 0) const override;
  TColumbusOrbital* Get(int i) const;
};

class TColumbusOrbitalsSet : public TCustomOrbitalsSet {
 public:
  TColumbusOrbitalsSet() = default;
  ZT_SAVING_CLASS(TColumbusOrbitalsSet)
  std::string GetSavingClassName() const override { return "TColumbusOrbitalsSet"; }
  std::unique_ptr<TCustomOrbitals> NewOrbitals() const override;
  std::unique_ptr<TCustomOrbital> NewOrbital(int n) const override;

  // Reads a mocoef file for iniAtoms (AOs in Gaussian order); aqcSoftware is not used.  The set
  // gets a full copy of the atoms, AO-ordering code 2, the name "Columbus MCSCF" and labels "a1",
  // "a2", "b1", "b2".  True on success; otherwise raises EErrorReading (a header that is not the
  // C2v layout, counts that do not fit the atoms), EFileEnded (the file ends where a line or a
  // number is required) or EConvertError (an unreadable number).  A file without "mocoef" gives
  // a set without orbitals; without "orbocc" occupations 0 and no energies.
  bool ReadFromFile(const std::string& fileName, TAtoms& iniAtoms, int aqcSoftware);

  // Writes the orbitals of a set in Gaussian AO order (an unrestricted set as fileName + "_ALPHA"
  // and fileName + "_BETA"); false, nothing written, for another AO order or a set without atoms.
  static bool SaveToFile(const TCustomOrbitalsSet& set, const std::string& fileName);
  // The text of one file (one spin list), lines without line ends.
  static std::vector<std::string> GetFileLines(const TCustomOrbitalsSet& set, const TCustomOrbitals& orbs);
  // A new empty set of the same kind (IsUHF, empty lists) for a set in Gaussian order; nullptr
  // otherwise.
  static std::unique_ptr<TColumbusOrbitalsSet> CreateFromCustomOrbitalsSet(const TCustomOrbitalsSet& set);

  // The 20-character number of the files.
  static std::string FormatNumber(double x);
};

// Numbers in free format (separated by blanks, tabs and line ends) from a text file, with the
// line counter of the line readers.  Used by the orbital-file readers.
class TFreeNumberReader {
 public:
  TFreeNumberReader(TTextFile& f, int& lineNo, std::string& s) : f_(f), lineNo_(lineNo), s_(s) {}
  // Reading starts after the current line.
  void StartAfterCurrentLine() { pos_ = static_cast<int>(s_.size()) + 1; }
  // Reading starts at the beginning of the current line.
  void StartAtCurrentLine() { pos_ = 1; }
  // The next number; EFileEnded at the end of the file, EConvertError for a token that is no
  // number.
  double NextFloat();
  int NextInt();
  // Drops the rest of the current line; reading goes on with the next line.
  void SkipRestOfLine() { pos_ = static_cast<int>(s_.size()) + 1; }

 private:
  std::string NextToken();
  TTextFile& f_;
  int& lineNo_;
  std::string& s_;
  int pos_ = 1;
};

}  // namespace zt
