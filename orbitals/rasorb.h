// Orbital sets in the layout of the RASORB and PROORB orbital files of MOLCAS.
//
// The coefficients of a RASORB set are grouped by the irreducible representations of C2v (A1,
// B1, B2, A2: one contiguous block each) over cartesian AOs in RASORB order (representation,
// then atom, then the cartesian sort key of the type code, then position), and each is the
// program's coefficient times f(AO) = GetInverseAONorm of the AO's type code.  Orbitals carry the
// labels "a1", "b1", "b2" or "a2".
//
// File numbers are 18 characters wide with no separator, four to a line; written as
// "0.dddddddddddd E+xx" for positive values and zero (".150000000000E+01" prefixed by a literal
// 0) and "-.dddddddddddd E+xx" for negative ones, values below 1e-10 in magnitude written as 0.
//
// Stored in documents with the base set layout under the class name "TRASORBOrbitalsSet"; on
// reading, the AO view is rebuilt in RASORB order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orbitals/orbitalsets.h"

namespace zt {

class TRASORBOrbital : public TCustomOrbital {
 public:
  TRASORBOrbital();
  explicit TRASORBOrbital(int n);
  ZT_SAVING_CLASS(TRASORBOrbital)

  // "occ=%10.7f symm=%s" (occupation, trimmed label).
  std::string AsString(bool hasEnergy) const override;
};

class TRASORBOrbitals : public TCustomOrbitals {
 public:
  explicit TRASORBOrbitals(bool ownsItems = true);
  ZT_SAVING_CLASS(TRASORBOrbitals)
  std::unique_ptr<TCustomOrbitals> CreateSameList(bool ownsItems = true) const override;
  std::unique_ptr<TCustomOrbital> CreateChildOrb(int n = 0) const override;
  TRASORBOrbital* Get(int i) const;
};

class TRASORBOrbitalsSet : public TCustomOrbitalsSet {
 public:
  TRASORBOrbitalsSet() = default;
  ZT_SAVING_CLASS(TRASORBOrbitalsSet)
  std::string GetSavingClassName() const override { return "TRASORBOrbitalsSet"; }
  std::unique_ptr<TCustomOrbitals> NewOrbitals() const override;
  std::unique_ptr<TCustomOrbital> NewOrbital(int n) const override;

  // Reads a RASORB or PROORB file for the atoms iniAtoms (their AOs in the order of
  // aqcSoftware): the set's atoms become their cartesian copy in the program's own order (code
  // 100, owned), the first line the set's name.  True on success; otherwise raises EFileEnded
  // (the file ends where a line is required), EErrorReading (a symmetry number outside 1..4, more
  // coefficients than the representation has functions, a file without orbitals of a known
  // size) or EConvertError (an unreadable number).  A failed read leaves the set partly filled.
  bool ReadRASORB(const std::string& fileName, TAtoms& iniAtoms, int aqcSoftware);

  // A RASORB set from a set whose orbitals carry C2v labels ("a1", "b1", "b2", "a2"; others
  // are left out).  With completeCart (completeSpher) each representation is filled up to its
  // number of cartesian (pure) functions with orbitals of all coefficients 1 and occupation 0,
  // at the front of the list with insertCartInCore, else at its end.  The new set shares the
  // source's atoms.  EErrorReading when the source has no atoms.
  static std::unique_ptr<TRASORBOrbitalsSet> CreateFromOrbs(const TCustomOrbitalsSet& source, bool completeCart,
                                                            bool completeSpher, bool insertCartInCore);

  // Writes the set; an unrestricted set as fileName + "_ALPHA" and fileName + "_BETA".  Raises
  // EInOutError when a file cannot be written.
  void SaveToRASORB(const std::string& fileName, bool isPROORB) const;
  // The text of one file (one spin list); the lines without line ends.
  std::vector<std::string> GetRASORBLines(const TCustomOrbitals& orbs, bool isPROORB) const;

  // The alpha orbitals as natural orbitals in the program's own cartesian order (code 100),
  // named "NOs from " + Name; the new set owns its atoms.  nullptr without atoms.
  std::unique_ptr<TNaturalOrbitalsSet> ConvertToNaturalOrbitalsSet() const;
  // The pure copy of ConvertToNaturalOrbitalsSet.
  std::unique_ptr<TCustomOrbitalsSet> GenPureMOsSet(bool spDel) const override;

  // The base layout; then the AO view is rebuilt in RASORB order.
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

  // The 18-character number of the files.
  static std::string FormatNumber(double x);

 private:
  void RebuildRASORBAOs();
};

}  // namespace zt
