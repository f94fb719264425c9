/*
 * Gives the reader base class its default behaviour and builds the registry of reader kinds. Each
 * virtual operation a kind does not override raises EAbstractError, except IsValidOutput and
 * ReadMOsData, which are built from the kind's own GetIdentificationKeyWord, ReadAtoms, ReadBasis
 * and ReadMOs. MakeMOsData hands the atoms and basis over to the orbital set. QCReaders fills its
 * registry once, on first use, and GetQCReader scans it in order.
 */
#include "import/qcreader.h"

#include "basis/basis.h"
#include "chem/atoms.h"
#include "chem/ecp.h"
#include "core/errors.h"
#include "core/linereader.h"
#include "import/readers_registry.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"

namespace zt {

TMOsData::TMOsData() = default;
TMOsData::~TMOsData() = default;
TMOsData::TMOsData(TMOsData&&) noexcept = default;
TMOsData& TMOsData::operator=(TMOsData&&) noexcept = default;

std::string TQCReader::GetIdentificationKeyWord() const { throw EAbstractError(); }

bool TQCReader::IsValidOutput(const std::string& fileName) const {
  // Called before the file is opened, so a kind without a key word raises before any file work.
  const std::string keyWord = GetIdentificationKeyWord();  // raises for a kind without one
  TTextFile f(fileName);
  std::string s;
  int lineNo = 0;
  ResetAndReadLine(lineNo, f, s);  // EFileEnded for an empty file
  return FindLine(lineNo, f, s, keyWord);
}

int TQCReader::GetFileType() const { throw EAbstractError(); }
std::string TQCReader::GetFileTypeAsString() const { throw EAbstractError(); }
int TQCReader::GetAOsOrdering() const { throw EAbstractError(); }

bool TQCReader::ReadAtoms(const std::string&, TAtoms&, int&) const { throw EAbstractError(); }

std::unique_ptr<TBasis> TQCReader::ReadBasis(const std::string&, TAtoms&, int&) const { throw EAbstractError(); }

std::unique_ptr<TMOsSet> TQCReader::ReadMOs(const std::string&, TAtoms&, TBasis*, int&) const {
  throw EAbstractError();
}

std::unique_ptr<TNaturalOrbitalsSet> TQCReader::ReadNOs(const std::string&, TAtoms&, TBasis*, int&) const {
  throw EAbstractError();
}

double TQCReader::GetScfEnergy(const std::string&) const { throw EAbstractError(); }

std::unique_ptr<TECP> TQCReader::ReadPseudoPetential(const std::string&, TAtoms&) const { throw EAbstractError(); }

std::unique_ptr<TCISCalculatedSpectr> TQCReader::ReadCISSpectrum(const std::string&, int&) const {
  throw EAbstractError();
}

std::unique_ptr<TEOMCalculatedSpectr> TQCReader::ReadEOMSpectrum(const std::string&) const {
  throw EAbstractError();
}

TMOsData TQCReader::MakeMOsData(std::unique_ptr<TAtoms> atoms, std::unique_ptr<TBasis> basis,
                                std::unique_ptr<TCustomOrbitalsSet> set) {
  // Checked before anything is released, so on this failure the unique_ptrs still free the atoms
  // and basis.
  if (!set) throw EErrorReading("No molecular orbitals set was found.");
  TMOsData data;
  data.Atoms = atoms.release();
  data.Basis = basis.release();
  set->Atoms = data.Atoms;
  // Ownership is set only for what exists, so a null basis is neither owned nor freed by the set.
  set->OwnAtoms = data.Atoms != nullptr;
  set->Basis = data.Basis;
  set->OwnBasis = data.Basis != nullptr;
  data.MOsSet = std::move(set);
  return data;
}

TMOsData TQCReader::ReadMOsData(const std::string& fileName, int& lineNum) const {
  auto atoms = std::make_unique<TAtoms>();
  ReadAtoms(fileName, *atoms, lineNum);  // the answer is not needed: an empty list is read on
  std::unique_ptr<TBasis> basis = ReadBasis(fileName, *atoms, lineNum);
  // The same atoms object serves all three reads. The basis pointer is passed as ReadBasis
  // returned it, possibly null.
  std::unique_ptr<TCustomOrbitalsSet> set = ReadMOs(fileName, *atoms, basis.get(), lineNum);
  // If any read above raises, atoms and basis are still held by unique_ptrs and freed during
  // unwinding.
  return MakeMOsData(std::move(atoms), std::move(basis), std::move(set));
}

TQCReaderClass TQCReaders::Get(int i) const {
  CheckListIndex(i, Count());
  return kinds_[static_cast<size_t>(i)];
}

TQCReaderClass TQCReaders::GetQCReader(const std::string& fileName) const {
  // Stops at the first kind that answers true, so registry order decides between kinds whose key
  // words both appear.
  for (TQCReaderClass kind : kinds_)
    if (kind->IsValidOutput(fileName)) return kind;
  return nullptr;
}

const TQCReaders& QCReaders() {
  // The GAMESS, NWChem and CFOUR kinds join here, in this order, as they are built in.
  static const TQCReaders readers = [] {
    TQCReaders r;
    RegisterBuiltInReaderKinds(r);
    return r;
  }();
  return readers;
}

}  // namespace zt
