/*
 * Checks a file against a calculation that is already loaded, then adds natural orbitals, an
 * EOM-CCSD spectrum or an NBO orbital set to it. Each loader follows the same order: it checks
 * that the calculation can take the data, checks the file's type, checks that its geometry matches
 * the calculation's molecule, and checks that its basis size matches. Only after all of these
 * checks does it read and add. Refuse makes a not-added result that carries the reason. A default
 * result `{}` means nothing was added and there is nothing more to say, because the reader has
 * already reported the problem.
 */
#include "app/docwindow/structureloads.h"

#include <cmath>
#include <memory>

#include "chem/atoms.h"
#include "chem/ecp.h"
#include "chem/elements.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/textutil.h"
#include "import/cfour.h"
#include "import/filetype.h"
#include "import/gaussian.h"
#include "import/gaussianinternal.h"
#include "import/gaussianloader.h"
#include "import/loadercommon.h"
#include "import/molden.h"
#include "orbitals/calculation.h"
#include "orbitals/nbo.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"

namespace zt {

namespace {

// Keeps the text after the last '/' or '\\', so "runs/a.log" gives "a.log"; a path with neither
// separator is returned whole.
std::string NameOnly(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

TStructureLoadResult Refuse(const std::string& text) { return {false, text}; }

// A calculation without an MO list counts as having 0 basis functions, which every caller refuses.
int BasisFunctionsOf(const TMoUnit& unit) { return unit.MoList() ? unit.MoList()->NumberOfBasisFunctions : 0; }

// The atoms of the table "Coordinates used in calculation (QCOMP)" of a CFOUR output (bohr);
// false when the output has none.
bool ReadCfourAtoms(const TMoldenText& t, TAtoms& atoms) {
  // FindFrom answers 0 when the text is not found, and lines are counted from 1.
  const int head = t.FindFrom(1, "Coordinates used in calculation");
  if (head == 0) return false;
  // The heading, the column titles ("Symbol Number X Y Z") and a rule; then one line per atom up
  // to the closing rule.
  int q = t.FindFrom(head + 1, "Symbol", head + 6);
  if (q == 0) return false;
  q = t.FindFrom(q + 1, "-----", q + 2);
  if (q == 0) return false;
  // One atom per line until a rule or a blank line. A row with fewer than five tokens, or with a
  // second token that is not an integer, fails the whole table. Token 1 is the symbol, token 2 the
  // atomic number (kept as Charge), and tokens 3 to 5 the coordinates.
  for (++q; q <= t.LineCount(); ++q) {
    const std::string_view s = t.Line(q);
    if (ContainsText(s, "-----") || IsEmptyStr(s)) break;
    if (CountTokens(s) < 5) return false;
    int z = 0;
    if (!TryStrToInt(GetToken(s, 2), z)) return false;
    auto atom = std::make_unique<TAtom>(ParseFloat(GetToken(s, 3)), ParseFloat(GetToken(s, 4)), ParseFloat(GetToken(s, 5)),
                                        GetToken(s, 1));
    atom->Charge = z;
    atoms.Add(std::move(atom));
  }
  // A table with a rule straight after the column rule has no atoms and counts as absent.
  return atoms.Count() > 0;
}

}  // namespace

// The basis size n is taken from the calculation and later compared with the coefficient count of
// the orbitals read.
TStructureLoadResult LoadGaussianNaturalOrbitals(TMoUnit& unit, const std::string& fileName) {
  const std::string name = NameOnly(fileName);
  TAtoms* atoms = unit.LstOfAtoms();
  const int n = BasisFunctionsOf(unit);
  if (!atoms || n <= 0) return Refuse("The calculation has no atoms and basis to read natural orbitals onto.");
  // The program's own banner, as detection looks for it (the word "Gaussian" alone is in many
  // outputs: basis listings of other programs print it).
  if (GetFileType(fileName) != kFileTypeGaussian) return Refuse("\"" + name + "\" is not a Gaussian output.");
  TAtoms fileAtoms;
  {
    // The last orientation table: the geometry the orbitals belong to.
    int lineNum = 0;
    // The reader lives only inside this block, so it is gone before ReadNOs reads the same file
    // again.
    gaussian_internal::TGaussFile g(fileName, lineNum);
    g.Rewind();
    if (g.FindLast(gaussian_internal::TMark::Orientation)) gaussian_internal::ReadOrientationTable(g, fileAtoms);
  }
  if (fileAtoms.Count() == 0) return Refuse("\"" + name + "\" holds no geometry to compare with the calculation's.");
  if (const std::string diff = CompareMolecules(*atoms, fileAtoms); !diff.empty())
    return Refuse("\"" + name + "\" is of another molecule: " + diff + ".");
  std::unique_ptr<TNaturalOrbitalsSet> set =
      TGaussianReader::ReadNOs(fileName, n, *atoms, unit.Basis(), unit.GetAOsOrdering());
  if (!set) return {};  // the reader has said that the file holds none
  const TCustomOrbitals* list = set->FAlphaOrbitals;
  // Only the first alpha orbital is measured. An empty list gives size 0, which never equals n (n
  // > 0 here), so that case is refused too.
  const int size = list && list->Count() > 0 ? list->Get(0)->Size() : 0;
  if (size != n)
    return Refuse("The natural orbitals of \"" + name + "\" have " + IntToStr(size) +
                  " coefficients each; the calculation has " + IntToStr(n) + " basis functions.");
  unit.CustomOrbitalsSets()->Add(std::move(set));
  return {true, {}};
}

// Works on the alpha calculation, which must already hold a spectrum store and atoms.
TStructureLoadResult LoadCfourEomSpectrum(TMoUnit& unit, const std::string& fileName) {
  const std::string name = NameOnly(fileName);
  TMoUnit* alpha = unit.AlphaMoUnit();
  if (!alpha || !alpha->WorkExS() || !alpha->LstOfAtoms()) return Refuse("The calculation cannot hold a spectrum.");
  const std::unique_ptr<TMoldenText> t = TMoldenText::FromFile(fileName);
  // The program's banner near the top and the table of the coordinates it used.
  if (t->FindFrom(1, "CFOUR", 200) == 0) return Refuse("\"" + name + "\" is not a CFOUR output.");
  TAtoms fileAtoms;
  if (!ReadCfourAtoms(*t, fileAtoms))
    return Refuse("\"" + name + "\" holds no table of the coordinates used in the calculation.");
  if (const std::string diff = CompareMolecules(*alpha->LstOfAtoms(), fileAtoms); !diff.empty())
    return Refuse("\"" + name + "\" is of another molecule: " + diff + ".");
  // The basis check is skipped when no line says "basis functions." or when its third token is not
  // an integer.
  if (const int q = t->FindFrom(1, "basis functions."); q > 0) {
    int fileN = 0;
    const std::string_view s = t->Line(q);
    if (TryStrToInt(GetToken(s, 3), fileN) && fileN != BasisFunctionsOf(*alpha))
      return Refuse("\"" + name + "\" is a calculation with " + IntToStr(fileN) + " basis functions; this one has " +
                    IntToStr(BasisFunctionsOf(*alpha)) + ".");
  }
  int lineNum = 0;
  std::unique_ptr<TEOMCalculatedSpectr> spectrum;
  // Reader exceptions become a refusal that carries the exception's text.
  try {
    spectrum = TCFOURReader::ReadEOMSpectrum(*t, lineNum);
  } catch (const std::exception& e) {
    return Refuse("The EOM-CCSD states of \"" + name + "\" cannot be read: " + e.what());
  }
  if (!spectrum) return Refuse("\"" + name + "\" holds no EOM-CCSD states.");
  const TCustomOrbitals* a = alpha->AlphaOrbitals();
  const TCustomOrbitals* b = alpha->BetaOrbitals();
  // Checks the states' amplitudes against the orbital counts; a missing alpha or beta list counts
  // as 0 orbitals. A non-empty answer describes the first misfit.
  const std::string bad = FindBadAmplitudeOrbital(*spectrum, a ? a->Count() : 0, b ? b->Count() : 0);
  if (!bad.empty()) return Refuse("The EOM-CCSD states of \"" + name + "\" do not fit the calculation: " + bad);
  // The spectrum list takes the raw pointer. The bands are rebuilt afterwards so that they include
  // the new states.
  alpha->WorkExS()->CalculatedSpectrs->Add(spectrum.release());
  alpha->BuildSpectrBands();
  return {true, {}};
}

TStructureLoadResult LoadNboFile(TMoUnit& unit, const std::string& fileName) {
  const std::string name = NameOnly(fileName);
  const int n = BasisFunctionsOf(unit);
  if (!unit.LstOfAtoms() || n <= 0) return Refuse("The calculation has no basis for NBO orbitals.");
  const std::vector<std::string> lines = ReadTextFileLines(fileName);
  // The second line (index 1) must name the AO basis, and at least four lines are needed because
  // line index 3 is read for the spin marker.
  if (lines.size() < 4 || !ContainsText(lines[1], "in the AO basis"))
    return Refuse("\"" + name + "\" is not an NBO orbital file (File.33 to File.39: orbitals \"in the AO basis\").");
  // The file does not state its basis size; its numbers do.  Each spin block holds n orbitals
  // of n coefficients and, when labelled, n occupations; only these numbers have a decimal point.
  const std::string title = UpperCase(lines[1]);
  // "PNBO" contains "NBO", so the P forms are excluded explicitly. Only NBO and NLMO files carry
  // occupations.
  const bool isNbo = title.find("NBO") != std::string::npos && title.find("PNBO") == std::string::npos;
  const bool labelled = isNbo || (title.find("NLMOS") != std::string::npos && title.find("PNLMOS") == std::string::npos);
  const long long blocks = ContainsText(lines[3], "ALPHA") ? 2 : 1;
  long long decimals = 0;
  // Every token containing a '.' counts, starting from the line that may say ALPHA.
  for (size_t i = 3; i < lines.size(); ++i)
    for (int k = 1;; ++k) {
      const std::string token = GetToken(lines[i], k);
      if (token.empty()) break;
      if (token.find('.') != std::string::npos) ++decimals;
    }
  // For example, n = 10, labelled, two blocks: expected = 2 * (100 + 10) = 220.
  const long long expected = blocks * (static_cast<long long>(n) * n + (labelled ? n : 0));
  if (decimals != expected) {
    const double perBlock = static_cast<double>(decimals) / static_cast<double>(blocks);
    // Solves the count back for the file's basis size m. Labelled files have m*m + m numbers per
    // block, so 312 decimals over two blocks gives 156 per block and m = (sqrt(625) - 1) / 2 = 12.
    // Unlabelled files have m*m per block, so m is the square root.
    const double m = labelled ? (std::sqrt(1 + 4 * perBlock) - 1) / 2 : std::sqrt(perBlock);
    const long long whole = static_cast<long long>(std::nearbyint(m));
    // A non-integer m cannot be any basis size, so the message then names none.
    const std::string size = std::fabs(m - static_cast<double>(whole)) < 1e-9 ? IntToStr(static_cast<int>(whole)) + " basis functions"
                                                                         : "a basis size of no calculation";
    return Refuse("\"" + name + "\" holds orbitals over " + size + "; the calculation has " + IntToStr(n) + ".");
  }
  auto set = NewObj<TXNBOsSet>();
  if (!set->LoadFromFile(fileName, n, unit.LstOfAtoms(), unit.Basis(), unit.GetAOsOrdering()))
    return {};  // "Cannot read NBO file" has been shown
  unit.CustomOrbitalsSets()->Add(std::move(set));
  return {true, {}};
}

}  // namespace zt
