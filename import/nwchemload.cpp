#include "import/nwchemload.h"

#include <cmath>

#include "core/format.h"
#include "core/messages.h"
#include "import/gamesstext.h"
#include "import/loadercommon.h"
#include "import/nwchem.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"

namespace zt {

namespace {

constexpr const char* kCR = "\r";

void ReportSpectrumError(int lineNum) {
  ShowMessageBox(std::string("Error reading spectrum.") + kCR + "Check line #" + IntToStr(lineNum) + " or next.",
                 "Error", TMessageKind::Error);
}

// The integer after the ':' or '=' of the last line before `before` holding `key`; -1 when none.
int StatedCount(const TNWChemText& t, std::string_view key, int before) {
  const int line = t.FindLast(key, before);
  if (line <= 0) return -1;
  const std::string_view s = t.Line(line);
  size_t at = s.find_first_of(":=", s.find(key) + key.size());
  if (at == std::string_view::npos) return -1;
  int v = -1;
  return gamesstext::TryParseInt(s.substr(at + 1), v) ? v : -1;
}

// What the output states about the electrons of the orbitals the vectors list: the DFT module's
// counts, or the SCF module's closed and open shells.
void StateCounts(const TNWChemText& t, int vectors, int vectorsEnd, TListingFacts& facts) {
  // The final analysis prints the orbitals around the frontier unless asked for all.
  facts.WindowOnPurpose = true;
  facts.EndLine = vectorsEnd;
  facts.StatedElectrons = StatedCount(t, "No. of electrons", vectors);
  facts.StatedAlphaElectrons = StatedCount(t, "Alpha electrons", vectors);
  facts.StatedBetaElectrons = StatedCount(t, "Beta electrons", vectors);
  if (facts.StatedElectrons < 0) {
    const int closed = StatedCount(t, "closed shells", vectors);
    const int open = StatedCount(t, "open shells", vectors);
    if (closed >= 0 && open >= 0) {
      facts.StatedElectrons = 2 * closed + open;
      facts.StatedAlphaElectrons = closed + open;
      facts.StatedBetaElectrons = closed;
    }
  }
  // The charge of the molecule: the DFT module's "Charge           :     0", the SCF module's
  // "charge          =   0.00"; and the DFT module's multiplicity.  Where core potentials make
  // the counts valence counts, the atoms take the valence charges of the potentials listed before
  // the check: an atom the listing leaves without the potential the program gave it shows as a
  // difference there.
  for (const std::string_view key : {std::string_view("Charge           :"), std::string_view("charge          =")}) {
    const int line = t.FindLast(key, vectors);
    if (line <= 0) continue;
    const std::string_view s = t.Line(line);
    double charge = 0;
    if (gamesstext::TryParseNumber(s.substr(s.find(key) + key.size()), charge) && std::fabs(charge) < 1e6 &&
        charge == std::nearbyint(charge)) {
      facts.StatedCharge = static_cast<int>(charge);
      facts.StatedChargeLine = line;
    }
    break;
  }
  const int multiplicity = StatedCount(t, "Spin multiplicity", vectors);
  if (multiplicity > 0) facts.StatedMultiplicity = multiplicity;
}

}  // namespace

TLoadResult ReadNWChemFile(TMoUnit& unit, const std::string& fileName, IProgressBar* /*progrBar*/) {
  unit.SoftWareName = "NWChem";
  int& lineNum = unit.LineNum;
  const auto text = TNWChemText::FromFile(fileName);
  TNWChemText& t = *text;
  TAtoms& atoms = *unit.LstOfAtoms();

  const int vectors = TNWChemReader::FindVectorsLine(t);
  TBasis* basisPtr = nullptr;
  int vectorsEnd = 0, listedVectors = 0;
  std::unique_ptr<TMOsSet> set;
  try {
    if (!TNWChemReader::ReadAtoms(t, atoms, lineNum, vectors) || atoms.Count() == 0)
      return TLoadResult::Failure("No geometry (\"Output coordinates\") was found.");
    std::unique_ptr<TBasis> basis = TNWChemReader::ReadBasis(t, atoms, lineNum, vectors);
    if (!basis || basis->Size() == 0)
      return TLoadResult::Failure("No basis set listing (Basis \"ao basis\") was found: the orbitals cannot be placed.");
    basisPtr = basis.get();
    unit.SetBasis(std::move(basis));
    // The potentials go with the calculation (exports write them; the atoms take their valence
    // charges when the load finishes).  A listing that cannot be read ends the load: without it
    // every charge of the calculation would be wrong by the cores.
    unit.SetECP(TNWChemReader::ReadPseudoPotentials(t, atoms, lineNum, vectors));
    set = TNWChemReader::ReadMOs(t, atoms, basisPtr, lineNum, vectors, &vectorsEnd, &listedVectors);
  } catch (const ENWChemReadError& e) {
    // The reader names what it found in the line the message gives and what it expected there.
    return TLoadResult::Failure(e.what());
  }
  // The rows of the vectors are most of a large output; the searches for the energy and the
  // spectra need not read them again.
  t.SetNumericLines(vectors + 1, vectorsEnd);

  int energyLine = 0;
  try {
    unit.MolEnergy = TNWChemReader::GetScfEnergy(t, &energyLine);
  } catch (const std::exception&) {
    // The energy stays as it was; a damaged line is said once, the orbitals are sound.
    ShowMessageBox("The energy of the calculation in line " + IntToStr(energyLine) +
                       " cannot be read; the calculation is loaded without it.",
                   "Warning", TMessageKind::Warning);
  }

  // The set's lists become the calculation's.
  const bool uhf = set->IsUHF;
  TCustomOrbitals* alpha = set->FAlphaOrbitals;
  TCustomOrbitals* beta = uhf ? set->OwnBetaList() : nullptr;
  set->ReleaseLists();
  set.reset();
  std::unique_ptr<TCustomOrbitals> alphaOwned(alpha), betaOwned(beta);
  if (!alphaOwned) alphaOwned = std::make_unique<TMOs>(true);
  if (uhf && !betaOwned) betaOwned = std::make_unique<TMOs>(true);
  alphaOwned->ParentOrbitalsSet = nullptr;
  if (betaOwned) betaOwned->ParentOrbitalsSet = nullptr;
  const int alphaCount = alphaOwned->Count();
  const int betaCount = betaOwned ? betaOwned->Count() : alphaCount;

  try {
    auto spectrum = TNWChemReader::ReadCISSpectrum(t, lineNum);
    if (spectrum) {
      CheckAmplitudeOrbitals<ENWChemReadError>(*spectrum, alphaCount, betaCount);
      spectrum->RefEnergy = unit.MolEnergy * kEVPerHartree;
      unit.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
    }
  } catch (const std::exception&) {
    ReportSpectrumError(lineNum);
  }

  TMOList& mo = *unit.MoList();
  unit.IsUHF = uhf;
  SetCalculationOrbitals(mo, std::move(alphaOwned), std::move(betaOwned), uhf);
  mo.NumberOfBasisFunctions = basisPtr->Size();
  unit.AtomsGroups()->SetListOfAllAtoms(&atoms);
  StateCounts(t, vectors, vectorsEnd, unit.ListingFacts);
  // The vectors whose energies the output does not give are not loaded (NWChem's SCF module lists
  // the occupied and the first ten virtual orbitals of an unrestricted result, in the eigenvalues
  // and in the analysis alike): the file's numbers are kept, and the load says so once.
  unit.ListingFacts.AnnouncedOrbitals = listedVectors;
  unit.ListingFacts.LeftOutReason =
      "the output gives the energies of only these (the occupied and the first virtual orbitals), and the vectors "
      "without an energy were left out";

  try {
    auto spectrum = TNWChemReader::ReadEOMSpectrum(t, lineNum);
    if (spectrum) {
      CheckAmplitudeOrbitals<ENWChemReadError>(*spectrum, alphaCount, betaCount);
      unit.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
    }
  } catch (const std::exception&) {
    ReportSpectrumError(lineNum);
  }
  return TLoadResult::Ok();
}

void RegisterNWChemLoader() { Loaders().Register(TNWChemReader::GetFileType(), &ReadNWChemFile); }

}  // namespace zt
