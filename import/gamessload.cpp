#include "import/gamessload.h"

#include "core/format.h"
#include "core/linereader.h"
#include "import/gamesstext.h"
#include "orbitals/completeness.h"
#include "core/messages.h"
#include "import/gamess.h"
#include "import/loadercommon.h"
#include "import/symmlisting.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"

namespace zt {

namespace {

constexpr const char* kCR = "\r";
constexpr const char* kBasisError = "Error reading basis set";
constexpr const char* kUnknownBasisType = "Only s-, p-, d-, f- ang g- types of basis function are supported";

// The basis of the calculation: read, checked against the coefficients, replaced by an empty one
// when it cannot be used.
void LoadBasis(TMoUnit& unit, TTextFile& f, int coefficientCount) {
  TAtoms& atoms = *unit.LstOfAtoms();
  std::unique_ptr<TBasis> basis;
  try {
    TGamessBasisInfo info;
    basis = gamess::ReadBasis(f, atoms, unit.LineNum, &info);
    if (basis->Size() != coefficientCount) {
      std::string text = kBasisError;
      if (!info.SkippedShellTypes.empty()) {
        text += kCR;
        text += "The basis holds shells of type " + std::string(1, info.SkippedShellTypes[0]);
        for (size_t i = 1; i < info.SkippedShellTypes.size(); ++i) text += std::string(", ") + info.SkippedShellTypes[i];
        text += ", for which no basis functions are made.";
      }
      throw EBasisReadError(text);
    }
  } catch (const EUnknownBasisFunctionType&) {
    basis.reset();
    ShowMessageBox(kUnknownBasisType, "Warning", TMessageKind::Warning);
  } catch (const EBasisReadError& e) {
    if (basis && basis->Size() > 0) ShowMessageBox(e.what(), "Warning", TMessageKind::Warning);
    basis.reset();
  } catch (const std::exception&) {
    basis.reset();
  }
  if (!basis) basis = std::make_unique<TBasis>(&atoms);
  unit.SetBasis(std::move(basis));
}

using namespace gamesstext;

// A CIS or TDDFT run (its input or its parameters name the method).
bool IsExcitedStatesRun(const std::string& fileName) {
  return FileContainsText(fileName, "TDDFT") || FileContainsText(fileName, "CITYP =CIS") ||
         FileContainsText(fileName, "CITYP=CIS");
}

// The number of states the run asks for, from its first "NSTATE" line ("NSTATE=10" in the input,
// "NSTATE =        5" in the parameters); -1 when there is none or it cannot be read.
int AnnouncedStates(const std::string& fileName) {
  std::string line;
  if (FirstLineContaining(fileName, "NSTATE", line) != TFileScan::Found) return -1;
  const size_t at = FindCI(line, "NSTATE");
  if (at == std::string::npos) return -1;
  std::string_view rest = TrimSV(std::string_view(line).substr(at + 6));
  if (rest.empty() || rest.front() != '=') return -1;
  int n = -1;
  return TryParseInt(FirstToken(TrimSV(rest.substr(1))), n) && n > 0 ? n : -1;
}

}  // namespace

TLoadResult ReadGamessFile(TMoUnit& unit, const std::string& fileName, IProgressBar* /*progrBar*/) {
  unit.SoftWareName = "Gamess";
  int& lineNum = unit.LineNum;
  TAtoms& atoms = *unit.LstOfAtoms();
  TTextFile f(fileName);

  gamess::ReadAtoms(f, atoms, lineNum);
  // The potentials go with the calculation (its exports carry them; the atoms take their valence
  // charges when the load finishes).  A section that cannot be read is reported and the import
  // goes on without potentials, as the Gaussian loader does.
  try {
    unit.SetECP(gamess::ReadPseudoPotentials(f, atoms, lineNum));
  } catch (const std::exception& e) {
    ShowMessageBox(e.what(), "Warning", TMessageKind::Warning);
  }
  std::unique_ptr<TMOsSet> set = gamess::ReadMOs(f, atoms, lineNum, &unit.ListingFacts);
  const int nbf = set->GetNumberOfBasisFunctions();
  LoadBasis(unit, f, nbf);

  // The set's lists become the calculation's.
  const bool uhf = set->IsUHF;
  TCustomOrbitals* alpha = set->FAlphaOrbitals;
  TCustomOrbitals* beta = uhf ? set->OwnBetaList() : nullptr;
  set->ReleaseLists();
  set.reset();
  std::unique_ptr<TCustomOrbitals> alphaOwned(alpha), betaOwned(beta);
  if (!alphaOwned) alphaOwned = std::make_unique<TMOs>(true);
  if (uhf && !betaOwned) betaOwned = std::make_unique<TMOs>(true);  // "ALPHA SET" without "BETA SET"
  alphaOwned->ParentOrbitalsSet = nullptr;
  if (betaOwned) betaOwned->ParentOrbitalsSet = nullptr;
  const int alphaCount = alphaOwned->Count();
  const int betaCount = betaOwned ? betaOwned->Count() : alphaCount;

  TMOList& mo = *unit.MoList();
  unit.IsUHF = uhf;
  SetCalculationOrbitals(mo, std::move(alphaOwned), std::move(betaOwned), uhf);
  // The number of coefficients: the basis has as many functions when it could be used.
  mo.NumberOfBasisFunctions = nbf;
  unit.AtomsGroups()->SetListOfAllAtoms(&atoms);

  try {
    unit.MolEnergy = gamess::GetScfEnergy(f);
  } catch (const std::exception&) {
    // the energy stays as it was
  }

  TListingFacts& facts = unit.ListingFacts;
  try {
    auto spectrum = gamess::ReadCISSpectrum(f, uhf, lineNum);
    // The states a CIS or TDDFT run asks for, to tell a listing that lost some.
    const int announced = spectrum || IsExcitedStatesRun(fileName) ? AnnouncedStates(fileName) : -1;
    if (announced > 0) {
      facts.AnnouncedStates = announced;
      facts.ReadStates = spectrum ? spectrum->ExcitedStates()->Count() : 0;
      facts.StatesEndLine = lineNum;
    }
    if (spectrum) {
      CheckAmplitudeOrbitals(*spectrum, alphaCount, betaCount);
      spectrum->RefEnergy = unit.MolEnergy * kEVPerHartree;
      unit.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
    }
  } catch (const std::exception&) {
    facts.ReadStates = -1;  // said here; the warning of the load does not count them again
    ShowMessageBox(std::string("Error reading spectrum.") + kCR + "Check line #" + IntToStr(lineNum) + " or next.",
                   "Error", TMessageKind::Error);
  }
  // Every run ends with the program's closing line; a file without it was cut after its orbitals,
  // unless the run failed there and the program said so.
  NoteMissingEnd(fileName, "EXECUTION OF GAMESS BEGUN", "EXECUTION OF GAMESS TERMINATED NORMALLY",
                 "EXECUTION OF GAMESS TERMINATED NORMALLY", facts, "EXECUTION OF GAMESS TERMINATED -ABNORMALLY-");
  NoteMissingEnd(fileName, "EXECUTION OF FIREFLY BEGUN", "EXECUTION OF FIREFLY TERMINATED NORMALLY",
                 "EXECUTION OF FIREFLY TERMINATED NORMALLY", facts, "EXECUTION OF FIREFLY TERMINATED -ABNORMALLY-");
  return TLoadResult::Ok();
}

namespace {

TLoadResult LoadListing(TMoUnit& unit, TSymmListing listing) {
  unit.IsUHF = false;
  TMOList& mo = *unit.MoList();
  mo.SetKindActiveOrb(0);
  mo.NumberOfBasisFunctions = listing.NumberOfBasisFunctions;
  mo.NumberOfAlphaOccOrbitals = listing.NumberOfOccOrbitals;
  mo.NumberOfBetaOccOrbitals = listing.NumberOfOccOrbitals;
  mo.TotalNumberOfElectrons = listing.TotalNumberOfElectrons;
  mo.SetAlphaOrbitals(std::move(listing.Orbitals));
  mo.FBetaOrbitals = mo.FAlphaOrbitals;  // one list, seen as both spins
  unit.AtomsGroups()->SetListOfAllAtoms(unit.LstOfAtoms());
  // A listing that ends early keeps what was read; the load says so once, with both numbers.
  unit.ListingFacts.AnnouncedOrbitals = listing.AnnouncedOrbitals;
  unit.ListingFacts.KeepsShortListing = true;
  unit.ListingFacts.EndLine = unit.LineNum;
  return TLoadResult::Ok();
}

}  // namespace

TLoadResult ReadClosedShellScfFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar) {
  return LoadListing(unit, ReadClosedShellScfListing(fileName, *unit.LstOfAtoms(), unit.LineNum, progrBar));
}

TLoadResult ReadSymmetrySpeciesFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar) {
  return LoadListing(unit, ReadSymmetrySpeciesListing(fileName, *unit.LstOfAtoms(), unit.LineNum, progrBar));
}

void RegisterGamessLoaders() {
  Loaders().Register(1, &ReadGamessFile);
  Loaders().Register(4, &ReadClosedShellScfFile);
  Loaders().Register(5, &ReadSymmetrySpeciesFile);
}

}  // namespace zt
