#include "import/moldenload.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "basis/overlap.h"
#include "core/format.h"
#include "core/messages.h"
#include "import/cfour.h"
#include "import/dialogs.h"
#include "import/loadercommon.h"
#include "import/molden.h"
#include "import/orca.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/puresets.h"
#include "orbitals/spectra.h"

namespace zt {

namespace {

constexpr const char* kCR = "\r";

enum class TWriter { Molpro, Turbomole, ORCA };

void ReportSpectrumError(int lineNum) {
  ShowMessageBox(std::string("Error reading spectrum.") + kCR + "Check line #" + IntToStr(lineNum) + " or next.",
                 "Error", TMessageKind::Error);
}

// A new list of TMO holding copies of the orbitals of `source` (nullptr for nullptr).
std::unique_ptr<TCustomOrbitals> CopyList(const TCustomOrbitals* source) {
  if (!source) return nullptr;
  auto list = std::make_unique<TMOs>(true);
  list->ConvertFromCustomOrbs(*source);
  return list;
}

// The excited states of ORCA's main output named in the Molden selector.
void ReadORCASpectra(TMoUnit& unit, int alphaCount, int betaCount) {
  const IMoldenSelector* selector = GetMoldenSelector();
  if (!selector || selector->ItemIndex() != kMoldenORCA || !selector->LoadOutput()) return;
  const std::string output = selector->OutputFileName();
  std::error_code ec;
  if (output.empty() || !std::filesystem::is_regular_file(output, ec)) return;
  int& lineNum = unit.LineNum;
  try {
    const auto t = TMoldenText::FromFile(output);
    const TMOList& mo = *unit.MoList();
    auto first = TORCAReader::ReadCISSpectrum(*t, lineNum);
    if (first) CheckAmplitudeOrbitals(*first, alphaCount, betaCount);
    auto second = TORCAReader::ReadCISSpectrum2(*t, lineNum, mo.NumberOfAlphaOccOrbitals, mo.NumberOfBetaOccOrbitals);
    if (second) CheckAmplitudeOrbitals(*second, alphaCount, betaCount);
    if (first) unit.WorkExS()->CalculatedSpectrs->Add(first.release());
    if (second) unit.WorkExS()->CalculatedSpectrs->Add(second.release());
  } catch (const std::exception&) {
    ReportSpectrumError(lineNum);
  }
}

TLoadResult LoadMoldenFile(TMoUnit& unit, const std::string& fileName, TWriter writer) {
  unit.SoftWareName = writer == TWriter::Molpro ? "MOLPRO" : writer == TWriter::Turbomole ? "TURBOMOLE" : "ORCA";
  int& lineNum = unit.LineNum;
  const auto text = TMoldenText::FromFile(fileName);
  const TMoldenText& t = *text;
  TAtoms& atoms = *unit.LstOfAtoms();

  std::unique_ptr<TMOsSet> set;
  double coefficientUnit = 0;
  TBasis* basisPtr = nullptr;
  try {
    TMolproReader::ReadAtoms(t, atoms, lineNum);
    if (atoms.Count() == 0) return TLoadResult::Failure("No atoms ([Atoms] section) were found.");
    std::unique_ptr<TBasis> basis = writer == TWriter::ORCA ? TMolproReader::ReadBasisORCAnorm(t, atoms, lineNum)
                                                            : TMolproReader::ReadBasis(t, atoms, lineNum);
    if (basis->Size() == 0)
      return TLoadResult::Failure("No basis set ([GTO] section) was found: the orbitals cannot be placed.");
    basisPtr = basis.get();
    unit.SetBasis(std::move(basis));
    set = molden::LoadMOSet(t, atoms, basisPtr, lineNum,
                            writer == TWriter::Turbomole ? TMoldenCoefficients::TurbomoleScale
                                                         : TMoldenCoefficients::AsPrinted,
                            &coefficientUnit);
  } catch (const EMoldenReadError& e) {
    return TLoadResult::Failure(e.what());
  }
  if (!set->FAlphaOrbitals || set->FAlphaOrbitals->Count() == 0)
    return TLoadResult::Failure("No orbitals ([MO] section) were found.");
  if (writer == TWriter::ORCA) molden::ApplyORCASigns(*set);
  const bool uhf = set->IsUHF;
  unit.IsUHF = uhf;

  TMOList& mo = *unit.MoList();
  SetOccupiedCounts(mo, set->FAlphaOrbitals, uhf ? set->OwnBetaList() : nullptr, uhf);

  std::unique_ptr<TCustomOrbitals> alpha, beta;
  if (IsCart(*set) && IsActuallyPure(*set)) {
    // Cartesian functions whose orbitals hold no lower-L part: the program's own pure functions.
    std::unique_ptr<TCustomOrbitalsSet> pure = GenPureMOsSet(*set, true);
    if (!pure) return TLoadResult::Failure("The orbitals could not be converted to pure functions.");
    alpha = CopyList(pure->FAlphaOrbitals);
    beta = uhf ? CopyList(pure->OwnBetaList()) : nullptr;
    pure.reset();
    std::unique_ptr<TBasis> pureBasis = basisPtr->ConvertToPure(kMoldenAOsOrdering, 100, true);
    std::unique_ptr<TAtoms> pureAtoms = pureBasis->ReleaseOwnedAtoms();
    set.reset();  // it refers to the atoms about to go
    basisPtr = pureBasis.get();
    unit.SetBasis(std::move(pureBasis));
    unit.SetLstOfAtoms(std::move(pureAtoms));
    unit.SoftWareName = "DEFAULT";
  } else {
    alpha.reset(set->FAlphaOrbitals);
    beta.reset(uhf ? set->OwnBetaList() : nullptr);
    set->ReleaseLists();
    set.reset();
    alpha->ParentOrbitalsSet = nullptr;
    if (beta) beta->ParentOrbitalsSet = nullptr;
  }
  const int alphaCount = alpha->Count();
  const int betaCount = beta ? beta->Count() : alphaCount;

  const double deviation = MaxOrthonormalityDeviation(*basisPtr, alpha.get(), beta.get());
  if (deviation > OrthonormalityTolerance(coefficientUnit, basisPtr->Size()))
    ShowMessageBox(OrthonormalityWarning(deviation), "Warning", TMessageKind::Warning);

  mo.SetAlphaOrbitals(std::move(alpha));
  if (uhf) mo.SetBetaOrbitals(std::move(beta));
  mo.SetKindActiveOrb(uhf ? 1 : 0);
  mo.NumberOfBasisFunctions = basisPtr->Size();
  unit.AtomsGroups()->SetListOfAllAtoms(unit.LstOfAtoms());
  // A Molden file states no counts: a listing that ends at an orbital's end looks whole.  One
  // orbital per basis function is what to expect (the electrons are no guide: ions are common).
  unit.ListingFacts.ExpectedOrbitals = basisPtr->Size();
  unit.ListingFacts.EndLine = unit.LineNum;

  if (writer == TWriter::ORCA) ReadORCASpectra(unit, alphaCount, betaCount);
  return TLoadResult::Ok();
}

}  // namespace

TLoadResult ReadMolproFile(TMoUnit& unit, const std::string& fileName, IProgressBar* /*progrBar*/) {
  return LoadMoldenFile(unit, fileName, TWriter::Molpro);
}

TLoadResult ReadTurbomoleFile(TMoUnit& unit, const std::string& fileName, IProgressBar* /*progrBar*/) {
  return LoadMoldenFile(unit, fileName, TWriter::Turbomole);
}

TLoadResult ReadORCAFile(TMoUnit& unit, const std::string& fileName, IProgressBar* /*progrBar*/) {
  return LoadMoldenFile(unit, fileName, TWriter::ORCA);
}

void RegisterMoldenLoaders() {
  TLoaderTable& table = Loaders();
  table.Register(8, &ReadCFOURFile);
  table.Register(12, &ReadMolproFile);
  table.Register(13, &ReadORCAFile);
  table.Register(14, &ReadTurbomoleFile);
}

// ---- orthonormality -------------------------------------------------------------------------------

double MaxOrthonormalityDeviation(const TBasis& basis, const TCustomOrbitals* alpha, const TCustomOrbitals* beta) {
  const int n = basis.Size();
  if (n == 0) return 0;
  std::unique_ptr<TQMatrix> s;
  std::vector<double> sRows;
  double worst = 0;
  for (const TCustomOrbitals* list : {alpha, beta}) {
    if (!list || list->Count() == 0) continue;
    if (list == alpha && beta == alpha) continue;
    if (!s) {
      s = CalcOverlap(basis);
      sRows = ToRowMajor(*s);
    }
    const int m = std::min(list->Count(), kMaxCheckedOrbitals);
    std::vector<double> c(static_cast<size_t>(m) * static_cast<size_t>(n), 0.0);
    for (int i = 0; i < m; ++i) {
      const TCustomOrbital* o = list->Get(i);
      const int size = std::min(o->Size(), n);
      std::copy(o->OccList.begin(), o->OccList.begin() + size, c.begin() + static_cast<ptrdiff_t>(i) * n);
    }
    std::vector<double> w(static_cast<size_t>(m) * static_cast<size_t>(n));
    DenseGemm(false, false, m, n, n, c.data(), sRows.data(), w.data());  // W = C S
    std::vector<double> g(static_cast<size_t>(m) * static_cast<size_t>(m));
    DenseGemm(false, true, m, m, n, w.data(), c.data(), g.data());  // G = W Cᵀ
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) {
        double d = std::fabs(g[static_cast<size_t>(i) * m + j] - (i == j ? 1.0 : 0.0));
        if (std::isnan(d)) d = HUGE_VAL;
        worst = std::max(worst, d);
      }
  }
  return worst;
}

double OrthonormalityTolerance(double coefficientUnit, int n) {
  return std::max(1e-6, 50.0 * coefficientUnit * std::sqrt(static_cast<double>(std::max(n, 1))));
}

std::string OrthonormalityWarning(double deviation) {
  return std::string("The orbitals of this file are not orthonormal in its basis set:") + kCR +
         "the largest deviation of C^T S C from the unit matrix is " + FloatToStr(deviation, 3) + "." + kCR +
         "The program that wrote the file may follow another convention for the normalisation or the " +
         "signs of the functions.";
}

}  // namespace zt
