// The reader interface shared by the readers of every source program, and the registry of
// reader kinds.
//
// A reader kind holds no state: each kind is one immutable object whose operations are called
// on it (usually through a `const TQCReader&`), and nothing is kept between calls.  Operations
// that a kind does not provide raise EAbstractError.  Every operation opens and closes the file
// itself.  `lineNum` is the caller's line counter: an operation rewinds the file, counts every
// line it reads into it, and leaves it at the line where it stopped or failed, so that the
// caller's message can name that line.
//
// Returned objects are new and belong to the caller.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "chem/ecp.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"

namespace zt {

// Atoms, basis and orbitals read together.  When made by ReadMOsData the set owns the atoms and
// the basis (OwnAtoms, OwnBasis), so that freeing the set frees all three; Atoms and Basis here
// only point at them.
struct TMOsData {
  TAtoms* Atoms = nullptr;
  TBasis* Basis = nullptr;
  std::unique_ptr<TCustomOrbitalsSet> MOsSet;

  TMOsData();
  ~TMOsData();
  TMOsData(TMOsData&&) noexcept;
  TMOsData& operator=(TMOsData&&) noexcept;
};

class TQCReader {
 public:
  virtual ~TQCReader() = default;

  // The text by which the program's output is recognised.
  virtual std::string GetIdentificationKeyWord() const;
  // Whether some line of the file, the first included, contains the key word, letter case
  // ignored.  Reads the whole file when the key word is missing.  An empty file raises
  // EFileEnded; a file that cannot be opened, EInOutError.  A kind without a key word raises
  // EAbstractError.
  virtual bool IsValidOutput(const std::string& fileName) const;
  // The file-type code and a display name of the program.
  virtual int GetFileType() const;
  virtual std::string GetFileTypeAsString() const;
  // The AO-ordering code of the coefficients this kind produces (only some kinds answer).
  virtual int GetAOsOrdering() const;

  // Fills atoms; true when the atom block was found.
  virtual bool ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const;
  // A new basis over atoms.
  virtual std::unique_ptr<TBasis> ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) const;
  // A new MO set; basis may be nullptr (a kind that reads the orbitals before the basis).
  virtual std::unique_ptr<TMOsSet> ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                           int& lineNum) const;
  virtual std::unique_ptr<TNaturalOrbitalsSet> ReadNOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                                       int& lineNum) const;
  // The SCF (or total) energy as printed, in hartree.
  virtual double GetScfEnergy(const std::string& fileName) const;
  // Atoms, basis and MOs read one after another (ReadAtoms, ReadBasis, ReadMOs, each dispatched
  // on the kind), the set made owner of the atoms and the basis.  Every failure passes to the
  // caller with nothing left allocated; a kind whose ReadMOs finds no orbitals (answers nullptr)
  // makes this raise EErrorReading.
  virtual TMOsData ReadMOsData(const std::string& fileName, int& lineNum) const;
  virtual std::unique_ptr<TECP> ReadPseudoPetential(const std::string& fileName, TAtoms& atoms) const;
  // A calculated CIS/TDDFT (EOM) spectrum; nullptr when the file holds none.
  virtual std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(const std::string& fileName, int& lineNum) const;
  virtual std::unique_ptr<TEOMCalculatedSpectr> ReadEOMSpectrum(const std::string& fileName) const;

 protected:
  // What ReadMOsData does once atoms, basis and set are read: the set takes the atoms and the
  // basis over.  For kinds that replace ReadMOsData with another order of reads.
  static TMOsData MakeMOsData(std::unique_ptr<TAtoms> atoms, std::unique_ptr<TBasis> basis,
                              std::unique_ptr<TCustomOrbitalsSet> set);
};

// A reference to a reader kind.
using TQCReaderClass = const TQCReader*;

// The registry of reader kinds: a plain list, not owning the kinds.
class TQCReaders {
 public:
  void Add(TQCReaderClass kind) { kinds_.push_back(kind); }
  int Count() const { return static_cast<int>(kinds_.size()); }
  TQCReaderClass Get(int i) const;
  // The first kind, in registry order, whose IsValidOutput is true; nullptr when none is.  An
  // exception of IsValidOutput (a file that cannot be opened, an empty file) passes to the
  // caller.  File-type detection does not use this: it has its own order of key texts.
  TQCReaderClass GetQCReader(const std::string& fileName) const;

 private:
  std::vector<TQCReaderClass> kinds_;
};

// The program's registry, made on first use and filled in this order with the GAMESS, NWChem and
// CFOUR kinds as far as they are built in.
const TQCReaders& QCReaders();

}  // namespace zt
