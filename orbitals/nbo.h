// Orbital sets read from the orbital files of a natural-bond-orbital analysis (FILE.33 to
// FILE.39: NAOs, NBOs, NLMOs and their pre-orthogonal forms, written in the AO basis of the
// calculation).
//
// A file: line 1 ignored; line 2 the title ("NBOs in the AO basis:"); line 3 a rule; then the
// coefficients of n orbitals over n functions (free format), for an open shell in an "ALPHA"
// block and a "BETA" block.  Files of NBOs and NLMOs (not their pre-orthogonal forms) go on with
// the n occupations and the label section: nine groups of ceil(n/20) lines of 3-character fields
// (group 3 the bond labels, group 4 a second label character, groups 5 to 7 the further number
// and the first and second atom of each label, group 9 the label of each orbital).
//
// Stored in documents under the class name "TXNBOsSet".  The set refers to the calculation's
// atoms and basis without owning them.
#pragma once

#include <memory>
#include <string>

#include "orbitals/orbitalsets.h"

namespace zt {

class TXNBO : public TCustomOrbital {
 public:
  TXNBO();
  explicit TXNBO(int n);
  ZT_SAVING_CLASS(TXNBO)

  std::string Characteristic;  // the bond label; empty when the file gives none
  int At1 = 0;                 // 1-based atoms of the orbital; 0 when absent
  int At2 = 0;
  int Ch1 = 0;                 // a further number of the label section

  // "occ=%5.3f", then "  (%-3s(%d-%d))" / "  (%-3s(%d))" / "  (%-3s)" when there is a label,
  // then the note in double quotes when there is one.
  std::string AsString(bool hasEnergy) const override;
  // "BD (C1-C2)^2.0": label, atom names with their numbers, "^" and the occupation ("%2.1f");
  // AsString(false) without atoms; empty without a label.
  std::string AsStringAtom(const TAtoms* parentAtoms) const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

class TXNBOs : public TCustomOrbitals {
 public:
  explicit TXNBOs(bool ownsItems = true);
  ZT_SAVING_CLASS(TXNBOs)
  std::unique_ptr<TCustomOrbitals> CreateSameList(bool ownsItems = true) const override;
  std::unique_ptr<TCustomOrbital> CreateChildOrb(int n = 0) const override;
  TXNBO* Get(int i) const;
};

class TXNBOsSet : public TCustomOrbitalsSet {
 public:
  TXNBOsSet();
  ZT_SAVING_CLASS(TXNBOsSet)
  std::string GetSavingClassName() const override { return "TXNBOsSet"; }
  std::unique_ptr<TCustomOrbitals> NewOrbitals() const override;
  std::unique_ptr<TCustomOrbital> NewOrbital(int n) const override;

  std::string OriName;  // the file's title line (trimmed)
  bool IsNBO = false;   // the title names NBOs, not PNBOs

  // Reads an NBO orbital file for a calculation with numberOfBF basis functions; the atoms and
  // the basis are referred to, not owned; the AO-ordering code becomes aqcSoftware.  On any
  // failure (the file ends early, an unreadable number, a label entry or atom number out of
  // range) the message box "Cannot read NBO file" (caption "Error") is shown and the result is
  // false; the set is then partly filled and is to be discarded.
  bool LoadFromFile(const std::string& fileXName, int numberOfBF, TAtoms* aAtoms, TBasis* aBasis, int aqcSoftware);

  // "%4d %s  %d" (spin 1 "%4da ...", spin 2 "%4db ...") of ind + 1, the atom form of the orbital
  // and its number, when the set has atoms; the base line otherwise.
  std::string GetAsString(int ind, const TCustomOrbital& orb, int orbSpin) const override;
  using TCustomOrbitalsSet::GetAsString;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  void ReadFile(const std::string& fileXName, int n);
};

}  // namespace zt
