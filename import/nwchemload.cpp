#include "import/nwchemload.h"

#include "core/format.h"
#include "core/messages.h"
#include "import/nwchem.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"

namespace zt {

namespace {

constexpr const char* kCR = "\r";

int RoundedOccupationSum(const TCustomOrbitals* orbs) {
  if (!orbs) return 0;
  double sum = 0;
  for (int i = 0; i < orbs->Count(); ++i) sum += orbs->Get(i)->OccupationNum;
  return RoundToInt(sum);
}

// Later analyses take the orbital numbers of amplitudes as positions in the orbital lists: a
// number the calculation does not hold makes the spectrum unusable.
void CheckAmplitudeOrbitals(const TCalculatedSpectr& spectrum, int alphaCount, int betaCount) {
  const auto check = [&](const TOrbRecs& recs) {
    for (int r = 0; r < recs.Count(); ++r) {
      const TOrbRec& rec = *recs.Get(r);
      const int count = rec.Spin == kSpinBeta ? betaCount : alphaCount;
      if (rec.MoNum < 1 || rec.MoNum > count)
        throw ENWChemReadError("an amplitude names orbital " + IntToStr(rec.MoNum) + ", but the calculation has " +
                               IntToStr(count));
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

void ReportSpectrumError(int lineNum) {
  ShowMessageBox(std::string("Error reading spectrum.") + kCR + "Check line #" + IntToStr(lineNum) + " or next.",
                 "Error", TMessageKind::Error);
}

}  // namespace

TLoadResult ReadNWChemFile(TMoUnit& unit, const std::string& fileName, IProgressBar* /*progrBar*/) {
  unit.SoftWareName = "NWChem";
  int& lineNum = unit.LineNum;
  const auto text = TNWChemText::FromFile(fileName);
  TNWChemText& t = *text;
  TAtoms& atoms = *unit.LstOfAtoms();

  const int vectors = TNWChemReader::FindVectorsLine(t);
  if (!TNWChemReader::ReadAtoms(t, atoms, lineNum, vectors) || atoms.Count() == 0)
    return TLoadResult::Failure("No geometry (\"Output coordinates\") was found.");
  std::unique_ptr<TBasis> basis = TNWChemReader::ReadBasis(t, atoms, lineNum, vectors);
  if (!basis || basis->Size() == 0)
    return TLoadResult::Failure("No basis set listing (Basis \"ao basis\") was found: the orbitals cannot be placed.");
  TBasis* basisPtr = basis.get();
  unit.SetBasis(std::move(basis));
  int vectorsEnd = 0;
  std::unique_ptr<TMOsSet> set = TNWChemReader::ReadMOs(t, atoms, basisPtr, lineNum, vectors, &vectorsEnd);
  // The rows of the vectors are most of a large output; the searches for the energy and the
  // spectra need not read them again.
  t.SetNumericLines(vectors + 1, vectorsEnd);

  try {
    unit.MolEnergy = TNWChemReader::GetScfEnergy(t);
  } catch (const std::exception&) {
    // the energy stays as it was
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
      CheckAmplitudeOrbitals(*spectrum, alphaCount, betaCount);
      spectrum->RefEnergy = unit.MolEnergy * kNWChemHartreeToEV;
      unit.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
    }
  } catch (const std::exception&) {
    ReportSpectrumError(lineNum);
  }

  TMOList& mo = *unit.MoList();
  unit.IsUHF = uhf;
  if (uhf) {
    mo.NumberOfAlphaOccOrbitals = RoundedOccupationSum(alphaOwned.get());
    mo.NumberOfBetaOccOrbitals = RoundedOccupationSum(betaOwned.get());
    mo.TotalNumberOfElectrons = mo.NumberOfAlphaOccOrbitals + mo.NumberOfBetaOccOrbitals;
    mo.SetAlphaOrbitals(std::move(alphaOwned));
    mo.SetBetaOrbitals(std::move(betaOwned));
    mo.SetKindActiveOrb(1);
  } else {
    int d = 0, s = 0;
    for (int i = 0; i < alphaOwned->Count(); ++i) {
      const int occ = RoundToInt(alphaOwned->Get(i)->OccupationNum);
      if (occ == 2) ++d;
      if (occ == 1) ++s;
    }
    mo.NumberOfAlphaOccOrbitals = d + s;
    mo.NumberOfBetaOccOrbitals = d;
    mo.TotalNumberOfElectrons = 2 * d + s;
    mo.SetAlphaOrbitals(std::move(alphaOwned));
    mo.SetKindActiveOrb(0);
  }
  mo.NumberOfBasisFunctions = basisPtr->Size();
  unit.AtomsGroups()->SetListOfAllAtoms(&atoms);

  try {
    auto spectrum = TNWChemReader::ReadEOMSpectrum(t, lineNum);
    if (spectrum) {
      CheckAmplitudeOrbitals(*spectrum, alphaCount, betaCount);
      unit.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
    }
  } catch (const std::exception&) {
    ReportSpectrumError(lineNum);
  }
  return TLoadResult::Ok();
}

void RegisterNWChemLoader() { Loaders().Register(TNWChemReader::GetFileType(), &ReadNWChemFile); }

}  // namespace zt
