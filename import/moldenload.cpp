#include "import/moldenload.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <vector>

#include "basis/overlap.h"
#include "chem/aocodes.h"
#include "core/format.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "chem/molecule3d.h"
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

// Every occupation is 0 or 1, and more than one is 1 (a one-electron system lists one).
bool HoldsOneSpinOccupations(const TCustomOrbitals& orbs) {
  int ones = 0;
  for (int i = 0; i < orbs.Count(); ++i) {
    const double occ = orbs.Get(i)->OccupationNum;
    if (occ != 0 && occ != 1) return false;
    ones += occ == 1;
  }
  return ones > 1;
}

// A new list of TMO holding copies of the orbitals of `source` (nullptr for nullptr).
std::unique_ptr<TCustomOrbitals> CopyList(const TCustomOrbitals* source) {
  if (!source) return nullptr;
  auto list = std::make_unique<TMOs>(true);
  list->ConvertFromCustomOrbs(*source);
  return list;
}

}  // namespace

std::string OrcaOutputMismatch(const TMoldenText& output, const TAtoms& atoms, int basisSize) {
  if (!output.Contains("O   R   C   A") && !output.Contains("Program Version"))
    return "it is not an output of ORCA.";
  if (!output.Contains("ORCA TERMINATED NORMALLY")) {
    // A run that failed says so in place of the closing line; only a file without either was cut.
    if (const int line = output.FindFrom(1, "ORCA finished by error termination"); line != 0)
      return "the run ended abnormally: line " + IntToStr(line) + " reads \"" + Trim(output.Line(line)) + "\".";
    return "it does not end with \"ORCA TERMINATED NORMALLY\": the run stopped or the file is cut.";
  }
  // The last geometry printed is the one the Molden file was written for.
  const int table = output.FindLast("CARTESIAN COORDINATES (ANGSTROEM)");
  if (table == 0) return "it holds no \"CARTESIAN COORDINATES (ANGSTROEM)\" table.";
  int n = 0;
  for (int line = table + 2; line <= output.LineCount(); ++line, ++n) {
    const std::string_view text = output.Line(line);
    if (CountTokens(text) != 4) break;
    const std::string f[4] = {GetToken(text, 1), GetToken(text, 2), GetToken(text, 3), GetToken(text, 4)};
    if (n >= atoms.Count()) return "it has more atoms than the Molden file (" + IntToStr(atoms.Count()) + ").";
    const TAtom& a = *atoms.Get(n);
    std::string element;
    for (char c : a.Name)
      if (std::isalpha(static_cast<unsigned char>(c))) element += c;
    if (!SameText(element, f[0]))
      return "atom " + IntToStr(n + 1) + " is " + f[0] + " there and " + a.Name + " in the Molden file.";
    const double xyz[3] = {a.X, a.Y, a.Z};
    for (int k = 0; k < 3; ++k) {
      if (!IsFloat(f[k + 1])) return "line " + IntToStr(line) + " of its coordinates cannot be read.";
      const double printed = ParseFloat(f[k + 1]);
      // Printed with six decimals in angstrom: half a unit of the last digit, and a little more
      // for the conversion from bohr.
      if (std::fabs(printed - xyz[k] * kBohrToAngstrom) > 2e-6)
        return "atom " + IntToStr(n + 1) + " (" + f[0] + ") stands elsewhere than in the Molden file.";
    }
  }
  if (n != atoms.Count())
    return "it has " + IntToStr(n) + " atoms, the Molden file " + IntToStr(atoms.Count()) + ".";
  if (const int line = output.FindFrom(1, "Number of basis functions"); line != 0) {
    const std::string text(output.Line(line));
    const size_t dots = text.find("...");
    int count = 0;
    if (dots != std::string::npos && TryStrToInt(Trim(text.substr(dots + 3)), count) && count != basisSize)
      return "it has " + IntToStr(count) + " basis functions, the Molden file " + IntToStr(basisSize) + ".";
  }
  return {};
}

namespace {

// The excited states of ORCA's main output named in the Molden selector.  The output must be of
// the same run as the Molden file; another one is refused with a message and adds nothing.
void ReadORCASpectra(TMoUnit& unit, const std::string& moldenFile, int alphaCount, int betaCount) {
  const IMoldenSelector* selector = GetMoldenSelector();
  if (!selector || selector->ItemIndex() != kMoldenORCA || !selector->LoadOutput()) return;
  const std::string output = selector->OutputFileName();
  std::error_code ec;
  if (output.empty()) return;
  // A name given for the output that names no file (typed wrong, or moved since) is said: the
  // user asked for the excited states and would otherwise miss them without a word.
  if (!std::filesystem::is_regular_file(output, ec)) {
    ShowMessageBox("The ORCA main output '" + output + "' was not found: no excited states were added to '" +
                       moldenFile + "'.",
                   "Warning", TMessageKind::Warning);
    return;
  }
  int& lineNum = unit.LineNum;
  const auto refuse = [&](const std::string& why) {
    ShowMessageBox("The excited states of '" + output + "' were not added to '" + moldenFile + "':" + kCR +
                       "the file does not belong to this Molden file: " + why,
                   "Error", TMessageKind::Error);
  };
  try {
    const auto t = TMoldenText::FromFile(output);
    if (const std::string why = OrcaOutputMismatch(*t, *unit.LstOfAtoms(), unit.Basis()->Size()); !why.empty()) {
      refuse(why);
      return;
    }
    const TMOList& mo = *unit.MoList();
    auto first = TORCAReader::ReadCISSpectrum(*t, lineNum);
    if (first) CheckAmplitudeOrbitals(*first, alphaCount, betaCount);
    auto second = TORCAReader::ReadCISSpectrum2(*t, lineNum, mo.NumberOfAlphaOccOrbitals, mo.NumberOfBetaOccOrbitals);
    if (second) CheckAmplitudeOrbitals(*second, alphaCount, betaCount);
    if (!first && !second) {
      ShowMessageBox("'" + output + "' holds no CIS or TD-DFT excited states: nothing was added.", "Warning",
                     TMessageKind::Warning);
      return;
    }
    if (first) unit.WorkExS()->CalculatedSpectrs->Add(first.release());
    if (second) unit.WorkExS()->CalculatedSpectrs->Add(second.release());
  } catch (const std::exception&) {
    ReportSpectrumError(lineNum);
  }
}

// The check of a Molden import against the conventions a writer may follow without naming
// them: whether the contraction coefficients of [GTO] refer to normalised primitives (Molden's
// own, which Psi4, Molpro and Turbomole follow) or hold the primitives' norms (ORCA, which also
// flips the signs of some f and g functions), and whether an orbital's coefficient of a
// cartesian d, f or g component is for that component normalised on its own or for the norm of
// x^L shared by the whole shell (Psi4).  When the orbitals are not orthonormal in the road's
// conventions, the others are tried and the first in which they are is kept: coefficients
// rescaled, and on ORCA's road Molden's basis (which becomes the calculation's; returned) with
// ORCA's signs undone, so that densities and pictures use the basis the orbitals belong to.
// Otherwise nothing changes and the caller's check warns.  nullptr when the basis stays.
// `molden` is Molden's basis read on ORCA's road (nullptr elsewhere).
TBasis* FindConventions(TMoUnit& unit, const TAtoms& atoms, std::unique_ptr<TBasis> molden, const TBasis& basis,
                        TCustomOrbitals* alpha, TCustomOrbitals* beta, double tolerance) {
  if (MaxOrthonormalityDeviation(basis, alpha, beta) <= tolerance) return nullptr;
  const int n = basis.Size();
  if (molden && molden->Size() != n) molden.reset();
  const std::unique_ptr<TAOs> aos = atoms.GetListOfAOs();
  if (aos->Count() != n) return nullptr;
  // Factor of each coefficient from the shell's x^L norm to the component's own.
  std::vector<double> toOwnNorm(static_cast<size_t>(n), 1.0);
  bool sharedNormDiffers = false;
  for (int p = 0; p < n && !basis.IsPure; ++p) {
    const int code = aos->Get(p)->Symmetry;  // xy, xz, yz share their codes with pure sets
    if (GetLOfAO(code) < 2) continue;
    const double r = GetRelativeAONorm(code);
    if (r > 0 && r != 1) {
      toOwnNorm[static_cast<size_t>(p)] = 1.0 / r;
      sharedNormDiffers = true;
    }
  }
  const auto scale = [&](bool undo) {
    for (TCustomOrbitals* list : {alpha, beta}) {
      if (!list || (list == beta && beta == alpha)) continue;
      for (int i = 0; i < list->Count(); ++i) {
        std::vector<double>& c = list->Get(i)->OccList;
        for (size_t p = 0; p < c.size() && p < toOwnNorm.size(); ++p) c[p] = undo ? c[p] / toOwnNorm[p] : c[p] * toOwnNorm[p];
      }
    }
  };
  for (int candidate = 0; candidate < 2; ++candidate) {
    const TBasis* b = candidate == 0 ? &basis : molden.get();
    if (!b) continue;
    if (candidate == 1) molden::ApplyORCASigns(*aos, alpha, beta);  // undone
    for (int shared = 0; shared < (sharedNormDiffers ? 2 : 1); ++shared) {
      if (candidate == 0 && shared == 0) continue;  // checked above
      if (shared) scale(false);
      if (MaxOrthonormalityDeviation(*b, alpha, beta) <= tolerance) {
        if (candidate == 0) return nullptr;
        TBasis* kept = molden.get();
        unit.SetBasis(std::move(molden));
        return kept;
      }
      if (shared) scale(true);
    }
    if (candidate == 1) molden::ApplyORCASigns(*aos, alpha, beta);  // ORCA's again
  }
  return nullptr;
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
  std::unique_ptr<TBasis> moldenBasis;
  try {
    TMolproReader::ReadAtoms(t, atoms, lineNum);
    if (atoms.Count() == 0) return TLoadResult::Failure("No atoms ([Atoms] section) were found.");
    // A row of the section repeated adds a nucleus without electrons or functions of its own.
    if (const std::string twice = FindAtomsOnOneSpot(atoms); !twice.empty())
      return TLoadResult::Failure("In the [Atoms] section " + twice + ": a row is repeated or damaged.");
    std::unique_ptr<TBasis> basis = writer == TWriter::ORCA ? TMolproReader::ReadBasisORCAnorm(t, atoms, lineNum)
                                                            : TMolproReader::ReadBasis(t, atoms, lineNum);
    if (basis->Size() == 0)
      return TLoadResult::Failure("No basis set ([GTO] section) was found: the orbitals cannot be placed.");
    // On ORCA's road also the basis in Molden's own convention, for files of other programs
    // (see FindConventions); read here, before anything refers to the atoms' AO lists, which a
    // reading rebuilds (with the same codes).
    if (writer == TWriter::ORCA)
      moldenBasis = molden::ReadGTO(t, atoms, lineNum, basis->IsPure, true, kMoldenAOsOrdering, true);
    basisPtr = basis.get();
    unit.SetBasis(std::move(basis));
    set = molden::LoadMOSet(t, atoms, basisPtr, lineNum,
                            writer == TWriter::Turbomole ? TMoldenCoefficients::TurbomoleScale
                                                         : TMoldenCoefficients::AsPrinted,
                            &coefficientUnit);
  } catch (const EMoldenReadError& e) {
    return TLoadResult::Failure(e.what());
  }
  if (!set->FAlphaOrbitals || set->FAlphaOrbitals->Count() == 0) {
    // A section title with nothing after it is a cut file, not one written without orbitals.
    if (const int title = t.FindFrom(1, "[MO]"); title > 0) {
      int k = title + 1;
      while (k <= t.LineCount() && IsEmptyStr(t.Line(k))) ++k;
      if (k > t.LineCount()) {
        unit.LineNum = t.LineCount();
        return TLoadResult::Failure("The file ends early, in line " + IntToStr(t.LineCount()) + ", after the title of its [MO] section.");
      }
    }
    return TLoadResult::Failure("No orbitals ([MO] section) were found.");
  }
  if (writer == TWriter::ORCA) molden::ApplyORCASigns(*set);
  const bool uhf = set->IsUHF;
  unit.IsUHF = uhf;

  TMOList& mo = *unit.MoList();
  SetOccupiedCounts(mo, set->FAlphaOrbitals, uhf ? set->OwnBetaList() : nullptr, uhf);

  const double tolerance = OrthonormalityTolerance(coefficientUnit, basisPtr->Size());
  try {
    // Before anything is derived from the coefficients (the pure conversion below judges them).
    if (TBasis* kept = FindConventions(unit, atoms, std::move(moldenBasis), *basisPtr, set->FAlphaOrbitals,
                                       uhf ? set->OwnBetaList() : nullptr, tolerance))
      basisPtr = kept;
  } catch (const EMoldenReadError& e) {
    return TLoadResult::Failure(e.what());
  }

  std::unique_ptr<TCustomOrbitals> alpha, beta;
  std::unique_ptr<TBasis> pureBasis;
  if (IsCart(*set) && IsActuallyPure(*set)) {
    // Cartesian functions whose orbitals hold no lower-L part: the program's own pure functions.
    std::unique_ptr<TCustomOrbitalsSet> pure = GenPureMOsSet(*set, true);
    if (!pure) return TLoadResult::Failure("The orbitals could not be converted to pure functions.");
    alpha = CopyList(pure->FAlphaOrbitals);
    beta = uhf ? CopyList(pure->OwnBetaList()) : nullptr;
    pure.reset();
    pureBasis = basisPtr->ConvertToPure(kMoldenAOsOrdering, 100, true);
    // A conversion must not spoil orbitals that are orthonormal in the file's own functions.
    try {
      if (MaxOrthonormalityDeviation(*pureBasis, alpha.get(), beta.get()) > tolerance &&
          MaxOrthonormalityDeviation(*basisPtr, set->FAlphaOrbitals, uhf ? set->OwnBetaList() : nullptr) <= tolerance) {
        pureBasis.reset();
        alpha.reset();
        beta.reset();
      }
    } catch (const EMoldenReadError& e) {
      return TLoadResult::Failure(e.what());
    }
  }
  if (pureBasis) {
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

  // The check takes the very basis the calculation keeps (the pure one after a conversion).
  double deviation = 0;
  try {
    deviation = MaxOrthonormalityDeviation(*basisPtr, alpha.get(), beta.get());
  } catch (const EMoldenReadError& e) {
    return TLoadResult::Failure(e.what());
  }
  if (deviation > tolerance) ShowMessageBox(OrthonormalityWarning(deviation), "Warning", TMessageKind::Warning);

  mo.SetAlphaOrbitals(std::move(alpha));
  if (uhf) mo.SetBetaOrbitals(std::move(beta));
  mo.SetKindActiveOrb(uhf ? 1 : 0);
  mo.NumberOfBasisFunctions = basisPtr->Size();
  unit.AtomsGroups()->SetListOfAllAtoms(unit.LstOfAtoms());
  // A Molden file states no counts: a listing that ends at an orbital's end looks whole.  One
  // orbital per basis function is what to expect (the electrons are no guide: ions are common).
  unit.ListingFacts.ExpectedOrbitals = basisPtr->Size();
  unit.ListingFacts.EndLine = unit.LineNum;
  // These writers give a doubly occupied orbital 2: one set of several singly occupied orbitals
  // and no doubly occupied one is the alpha half of an unrestricted listing, unless it holds the
  // electrons of the atoms (a high-spin atom).  Whether the beta half was cut the file cannot
  // tell.
  if (!uhf && HoldsOneSpinOccupations(*mo.FAlphaOrbitals)) {
    unit.ListingFacts.OneSpinOccupations = true;
    unit.ListingFacts.ExpectedElectrons = NuclearChargeSum(*unit.LstOfAtoms());
  }

  if (writer == TWriter::ORCA) ReadORCASpectra(unit, fileName, alphaCount, betaCount);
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
      // Orbitals of another size belong to another basis (pure against cartesian functions, a
      // shell more or less): cutting them to fit would hide exactly that.
      if (o->Size() != n)
        throw EMoldenReadError("Orbital " + IntToStr(i + 1) + " has " + IntToStr(o->Size()) +
                               " coefficients, but the basis has " + IntToStr(n) + " functions.");
      std::copy(o->OccList.begin(), o->OccList.end(), c.begin() + static_cast<ptrdiff_t>(i) * n);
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
