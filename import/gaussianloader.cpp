// Gaussian reader: the loader that fills a calculation (file-type code 2) and the reader kind
// of the reader interface.
#include "import/gaussianloader.h"

#include "core/format.h"
#include "core/messages.h"
#include "core/linereader.h"
#include "import/gamesstext.h"
#include "import/gaussian.h"
#include "import/gaussianinternal.h"
#include "import/loadercommon.h"
#include "orbitals/calculation.h"
#include "orbitals/completeness.h"
#include "orbitals/spectra.h"

namespace zt {

using namespace gaussian_internal;

namespace {

// An amplitude names orbitals by their numbers; a number outside 1..(number of basis functions)
// names no orbital the calculation can have.  (Orbitals that the output did not print, in a
// partial listing, are found missing by the number look-up.)
void CheckAmplitudeOrbitals(const TCalculatedSpectr& spectrum, int nbf) {
  const auto check = [&](const TOrbRecs& recs) {
    for (int r = 0; r < recs.Count(); ++r) {
      const TOrbRec& rec = *recs.Get(r);
      if (rec.MoNum < 1 || rec.MoNum > nbf)
        throw EConvertError("an amplitude names orbital " + IntToStr(rec.MoNum) + ", but the calculation has " +
                            IntToStr(nbf) + " basis functions");
    }
  };
  const TExcitedStates& states = *spectrum.ExcitedStates();
  for (int s = 0; s < states.Count(); ++s) {
    const TExAmplitudesVectors& vectors = *states.Get(s)->ExAmplitudesVectors();
    for (int v = 0; v < vectors.Count(); ++v) {
      const TExAmplitudesVector& vector = *vectors.Get(v);
      for (int a = 0; a < vector.Count(); ++a) {
        check(*vector.Get(a)->FromOrbs);
        check(*vector.Get(a)->ToOrbs);
      }
    }
  }
}

void ShowSpectrumError(int lineNum) {
  ShowMessageBox(std::string(gaussian_text::kSpectrumError) + gaussian_text::kCR + "Check line #" + IntToStr(lineNum) +
                     " or next.",
                 "Error", TMessageKind::Error);
}

// A spectrum read by `read` joins the calculation; a failure is shown and the import goes on.
// Answers whether a spectrum joined.
template <class TRead>
bool AddSpectrum(TMoUnit& unit, int lineNumForMessage, int nbf, TRead read) {
  try {
    auto spectrum = read();
    if (!spectrum) return false;
    CheckAmplitudeOrbitals(*spectrum, nbf);
    unit.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
    return true;
  } catch (const std::exception&) {
    ShowSpectrumError(lineNumForMessage);
    return false;
  }
}

}  // namespace

namespace {

// The charge and multiplicity of the input section ("Charge =  0 Multiplicity = 1", the whole
// system's line first), which the electron counts are held to.  Left out for runs with core
// potentials, whose counts are of the valence electrons.
void NoteStatedChargeAndMultiplicity(const std::string& fileName, TListingFacts& facts) {
  if (FileContainsText(fileName, "Pseudopotential")) return;
  std::string line;
  const int at = FirstLineWithBoth(fileName, "Charge =", "Multiplicity =", line, 100000);
  if (at <= 0) return;
  int charge = 0, multiplicity = 0;
  if (!gamesstext::TryIntAfter(line, "Charge =", charge) || !gamesstext::TryIntAfter(line, "Multiplicity =", multiplicity))
    return;
  facts.StatedCharge = charge;
  facts.StatedChargeLine = at;
  if (multiplicity > 0) facts.StatedMultiplicity = multiplicity;
}

}  // namespace

TLoadResult ReadGaussianFile(TMoUnit& unit, const std::string& fileName, IProgressBar* /*progrBar*/) {
  unit.SoftWareName = "Gaussian";
  int& lineNum = unit.LineNum;
  TAtoms& atoms = *unit.LstOfAtoms();
  // One byte search per text over the whole file, shared by all the reads below.
  const TGaussFacts facts(fileName);
  ReadAtomsEx(fileName, atoms, lineNum, &facts);

  // The basis: a listing that cannot be read leaves the calculation without one.
  std::unique_ptr<TBasis> basis;
  std::string geometryNote;
  try {
    basis = ReadBasisEx(fileName, atoms, lineNum, &facts, &geometryNote);
  } catch (const EUnknownBasisFunctionType& e) {
    basis = std::make_unique<TBasis>(&atoms);
    ShowMessageBox(e.what(), "Warning", TMessageKind::Warning);
  } catch (const std::exception&) {
    basis = std::make_unique<TBasis>(&atoms);
  }
  unit.SetBasis(std::move(basis));
  atoms.SetSelfAsParentToAtoms();
  if (!geometryNote.empty()) unit.ListingFacts.ReadNotes.push_back(geometryNote);

  // The effective core potentials the output prints go with the calculation, so that its basis
  // exports and input files carry them.  A table that cannot be read is reported and the import
  // goes on without potentials.
  try {
    unit.SetECP(TGaussianReader::ReadPseudoPetential(fileName, &atoms));
  } catch (const std::exception& e) {
    ShowMessageBox(e.what(), "Warning", TMessageKind::Warning);
  }

  std::unique_ptr<TMOsSet> set;
  double scfEnergy = 0;
  try {
    switch (ReadMOsEx(fileName, &atoms, unit.Basis(), lineNum, set, &scfEnergy, &facts, &unit.ListingFacts)) {
      case TReadMOsOutcome::Read:
        break;
      case TReadMOsOutcome::Reported:
        return TLoadResult::AlreadyReported();
      case TReadMOsOutcome::NoBasisSize:
        return TLoadResult::Failure("The file holds no line with the number of basis functions.");
    }
  } catch (const EGaussianReadError& e) {
    return TLoadResult::Failure(e.Cause());
  }

  // The orbitals' coefficients and the basis must describe the same functions; a basis that
  // does not is dropped rather than paired with the wrong coefficients.
  const int nbf = set->GetNumberOfBasisFunctions();
  if (!unit.Basis()->IsEmpty() && unit.Basis()->Size() != nbf) {
    ShowMessageBox(std::string(gaussian_text::kUnknownBasisType) + gaussian_text::kCR + "The basis listing gives " +
                       IntToStr(unit.Basis()->Size()) + " functions, the orbitals have " + IntToStr(nbf) +
                       " coefficients.",
                   "Warning", TMessageKind::Warning);
    unit.SetBasis(std::make_unique<TBasis>(&atoms));
  }

  // The set's lists become the calculation's.
  const bool uhf = set->IsUHF;
  TCustomOrbitals* alpha = set->FAlphaOrbitals;
  TCustomOrbitals* beta = uhf ? set->FBetaOrbitals : nullptr;
  set->ReleaseLists();
  set.reset();
  std::unique_ptr<TCustomOrbitals> alphaOwned(alpha), betaOwned(beta);
  alpha->ParentOrbitalsSet = nullptr;
  if (beta) beta->ParentOrbitalsSet = nullptr;

  unit.MolEnergy = scfEnergy;
  NoteStatedChargeAndMultiplicity(fileName, unit.ListingFacts);

  // A listing of states that stopped early is said with the load's warnings, once the spectrum
  // it gave has joined (a spectrum refused says so itself).
  TListingFacts states;
  if (AddSpectrum(unit, lineNum, nbf, [&]() { return ReadCISSpectrumEx(fileName, lineNum, &facts, &states); })) {
    TListingFacts& listing = unit.ListingFacts;
    if (states.StatesEndLine > 0) {
      listing.StatesEndLine = states.StatesEndLine;
      listing.ReadStates = states.ReadStates;
      listing.AnnouncedStates = states.AnnouncedStates;
    }
    listing.ReadNotes.insert(listing.ReadNotes.end(), states.ReadNotes.begin(), states.ReadNotes.end());
  }
  // The EOM reader counts lines of its own: its message names the line the CIS reader left.
  const int cisLine = lineNum;
  AddSpectrum(unit, cisLine, nbf, [&]() { return ReadEOMSpectrumEx(fileName, &facts); });

  TMOList& mo = *unit.MoList();
  unit.IsUHF = uhf;
  SetCalculationOrbitals(mo, std::move(alphaOwned), std::move(betaOwned), uhf);
  // A window of orbitals keeps the file's numbers; the orbitals below it hold electrons too.
  const int belowAlpha = LowestOrbitalNumber(mo.FAlphaOrbitals) - 1;
  const int belowBeta = uhf ? LowestOrbitalNumber(mo.FBetaOrbitals) - 1 : belowAlpha;
  mo.TotalNumberOfElectrons += belowAlpha + belowBeta;
  // The number of coefficients; the basis has as many functions when it was read.
  mo.NumberOfBasisFunctions = nbf;
  unit.AtomsGroups()->SetListOfAllAtoms(&atoms);
  // Through the unit, so that the level options take the values every opened calculation has.
  unit.SetKindActiveOrb(uhf ? 1 : 0);
  return TLoadResult::Ok();
}

void RegisterGaussianLoader() { Loaders().Register(TGaussianReader::GetFileType(), &ReadGaussianFile); }

// ---- the reader kind ---------------------------------------------------------------------------

std::string TGaussianReaderKind::GetIdentificationKeyWord() const { return TGaussianReader::GetIdentificationKeyWord(); }
int TGaussianReaderKind::GetFileType() const { return TGaussianReader::GetFileType(); }
std::string TGaussianReaderKind::GetFileTypeAsString() const { return TGaussianReader::GetFileTypeAsString(); }
int TGaussianReaderKind::GetAOsOrdering() const { return TGaussianReader::GetAOsOrdering(); }
bool TGaussianReaderKind::ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const {
  return TGaussianReader::ReadAtoms(fileName, atoms, lineNum);
}
std::unique_ptr<TBasis> TGaussianReaderKind::ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) const {
  return TGaussianReader::ReadBasis(fileName, atoms, lineNum);
}
std::unique_ptr<TMOsSet> TGaussianReaderKind::ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                                      int& lineNum) const {
  return TGaussianReader::ReadMOs(fileName, &atoms, basis, lineNum);
}
std::unique_ptr<TNaturalOrbitalsSet> TGaussianReaderKind::ReadNOs(const std::string& fileName, TAtoms& atoms,
                                                                  TBasis* basis, int& lineNum) const {
  return TGaussianReader::ReadNOs(fileName, &atoms, basis, lineNum);
}
double TGaussianReaderKind::GetScfEnergy(const std::string& fileName) const {
  return TGaussianReader::GetScfEnergy(fileName);
}
std::unique_ptr<TECP> TGaussianReaderKind::ReadPseudoPetential(const std::string& fileName, TAtoms& atoms) const {
  return TGaussianReader::ReadPseudoPetential(fileName, &atoms);
}
std::unique_ptr<TCISCalculatedSpectr> TGaussianReaderKind::ReadCISSpectrum(const std::string& fileName,
                                                                           int& lineNum) const {
  return TGaussianReader::ReadCISSpectrum(fileName, lineNum);
}
std::unique_ptr<TEOMCalculatedSpectr> TGaussianReaderKind::ReadEOMSpectrum(const std::string& fileName) const {
  return TGaussianReader::ReadEOMSpectrum(fileName);
}
std::unique_ptr<TMOsSet> TGaussianReaderKind::LoadFromGaussianFormatCheckFile(const std::string& fileName,
                                                                              int numberOfBF, TAtoms& atoms,
                                                                              TBasis* basis, int aosOrdering) const {
  return TGaussianReader::LoadFromGaussianFormatCheckFile(fileName, numberOfBF, atoms, basis, aosOrdering);
}

const TGaussianReaderKind& GaussianReaderKind() {
  static const TGaussianReaderKind kind;
  return kind;
}

}  // namespace zt
