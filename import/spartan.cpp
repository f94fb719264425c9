// Spartan reader: atoms, orbitals and occupations of the output, the basis of "archive", the
// counts of "voutput", and the loader.
#include "import/spartan.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "basis/shellbasis.h"
#include "chem/aolabels.h"
#include "chem/molecule3d.h"
#include "core/energy.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "import/dialogs.h"
#include "import/filetype.h"
#include "import/gaussian.h"
#include "import/qchem.h"
#include "import/qchemtext.h"
#include "orbitals/calculation.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"

namespace zt {

using namespace qchemtext;

ESpartanReadError::ESpartanReadError(const std::string& cause) : EErrorReading(cause), cause_(cause) {}

namespace {

// The shortest coefficient row: 17 characters before the columns and one field of 11.
constexpr int kMinRowLength = 28;

[[noreturn]] void Fail(int lineNum, const std::string& cause) {
  throw ESpartanReadError("Line " + IntToStr(lineNum) + ": " + cause);
}

// The number of basis functions from the first line holding "Number of basis functions": the
// integer that begins 26 characters after the start of that phrase.  False without such a line.
bool FindBasisSize(TOutFile& q, int& nbf) {
  if (!q.MayContain("Number of basis functions") || !q.Find("Number of basis functions")) return false;
  const size_t p = FindCI(q.S(), "Number of basis functions");
  const std::string_view rest = ColFrom(q.S(), static_cast<int>(p) + 1 + 26);
  const std::string token = GetToken(rest, 1);
  if (!TryInt(token, nbf) || nbf < 1) Fail(q.LineNum(), "the number of basis functions cannot be read");
  // Each block of orbitals has a row per basis function.
  if (static_cast<int64_t>(nbf) * kMinRowLength > q.FileSize())
    Fail(q.LineNum(), IntToStr(nbf) + " basis functions: the file is too short to hold their rows");
  return true;
}

// The line of the first "Beta Molecular Orbital Coefficients" title; 0 when there is none.
int BetaListingLine(const std::string& fileName) {
  int lineNum = 0;
  TOutFile q(fileName, lineNum);
  if (!q.MayContain("beta")) return 0;
  q.Rewind();
  while (q.Find("Molecular Orbital Coefficients")) {
    if (ContainsCI(q.S(), "beta")) return lineNum;
    if (!q.TryNext()) break;
  }
  return 0;
}

double Coordinate(TOutFile& q, std::string_view field) {
  double v = 0;
  if (!TryNumber(field, v)) Fail(q.LineNum(), "a coordinate cannot be read");
  return v / kBohrToAngstrom;
}

// The unread energies of one spin: repaired, and their indices kept for the warning.
struct TPass {
  std::unique_ptr<TCustomOrbitals> list;
  std::vector<int> bad;
};

// One spin: blocks headed by "MO:" lines until nbf orbitals, the end of the file, or a "MO:" line
// that holds more than orbital numbers.  The numbers of a block follow those before it: a block
// whose header was lost would otherwise lend its orbitals to the block before, or the beta
// orbitals theirs to the alpha set.
void ReadPass(TOutFile& q, int nbf, TPass& pass) {
  int p = 0;
  for (;;) {
    if (!q.Find("MO:")) break;
    const std::string_view numbers = ColFrom(q.S(), 18);
    if (!DigitsAndBlanksOnly(numbers)) {
      // A block's energies follow its numbers: those numbers were damaged.
      const int at = q.LineNum();
      if (p < nbf && q.TryNext() && ContainsCI(q.S(), "Eigenvalues")) {
        q.LineNum() = at;
        Fail(at, "the numbers of the orbitals from " + IntToStr(p + 1) + " on cannot be read");
      }
      break;
    }
    const int w = TokenCount(numbers);
    for (int k = 0; k < w; ++k) {
      int number = 0;
      if (!TryInt(GetToken(numbers, k + 1), number) || number != p + k + 1)
        Fail(q.LineNum(), "the orbitals " + IntToStr(p + 1) + " to " + IntToStr(p + w) + " were expected in this line");
    }
    if (w > 0) {
      if (static_cast<int64_t>(w) * nbf * 11 > q.FileSize())
        Fail(q.LineNum(), IntToStr(w) + " orbitals of " + IntToStr(nbf) + " coefficients: the file is too short");
      std::vector<TCustomOrbital*> block;
      for (int k = 0; k < w; ++k) block.push_back(pass.list->AddOrb(pass.list->CreateChildOrb(nbf).release()));
      q.Next();
      const std::string energies = q.S();
      for (int k = 0; k < w; ++k) {
        const std::string_view field = Col(energies, 18 + 11 * k, 11);
        if (IsOverflowField(field)) {
          pass.bad.push_back(p + k);
          continue;
        }
        double v = 0;
        if (!TryNumber(field, v)) throw ECantReadEnergy();
        block[k]->Energy = v * kEVPerHartree;
      }
      q.Skip(3);
      for (int k = 0; k < w; ++k) block[k]->SetSymmetry(TrimSV(Col(q.S(), 18 + 11 * k, 11)));
      for (int i = 0; i < nbf; ++i) {
        q.Next();
        for (int k = 0; k < w; ++k) {
          double v = 0;
          if (!TryNumber(Col(q.S(), 18 + 11 * k, 11), v)) Fail(q.LineNum(), "a coefficient cannot be read");
          block[k]->OccList[static_cast<size_t>(i)] = v;
        }
      }
      p += w;
    }
    if (q.Eof() || p >= nbf) break;
    // The next search starts after this line, so that a "MO:" line without numbers is not found
    // again.
    q.Next();
  }
  if (!pass.bad.empty()) RepairEnergies(*pass.list);
}

// The electron count of the occupations, rounded.
int RoundedSum(const TCustomOrbitals& orbs) {
  double s = 0;
  for (int i = 0; i < orbs.Count(); ++i) s += orbs.Get(i)->OccupationNum;
  return RoundToInt(s);
}

void CheckCounts(int nA, int nB, const TMOsSet& set, const std::string& where) {
  const int orbitals = set.GetOrbCount(set.IsUHF ? kSpinAlpha : kSpinRestricted);
  const int betaOrbitals = set.IsUHF ? set.GetOrbCount(kSpinBeta) : orbitals;
  if (nA < 0 || nB < 0 || nA > orbitals || nB > betaOrbitals)
    throw ESpartanReadError(where + ": the electron counts (" + IntToStr(nA) + " alpha, " + IntToStr(nB) +
                            " beta) do not fit the " + IntToStr(orbitals) + " orbitals");
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// ---- atoms ----------------------------------------------------------------------------------

bool TSpartanReader::ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const {
  TOutFile q(fileName, lineNum);
  q.Rewind();
  int nbf = 0;
  if (!FindBasisSize(q, nbf)) return false;
  if (!q.Find("Cartesian Coordinates")) return false;
  q.Skip(4);
  for (;;) {
    const std::string& s = q.S();
    if (IsEmptyStr(s)) break;
    auto atom = std::make_unique<TAtom>();
    atom->Name = Trim(Col(s, 4, 4)).substr(0, 2);
    atom->Name1 = Trim(Col(s, 8, 8));
    atom->X = Coordinate(q, Col(s, 16, 14));
    atom->Y = Coordinate(q, Col(s, 30, 14));
    atom->Z = Coordinate(q, Col(s, 44, 14));
    atoms.Add(std::move(atom));
    if (!q.TryNext()) break;
  }
  for (int i = 0; i < atoms.Count(); ++i) atoms.Get(i)->Number = i + 1;

  if (q.Find("Molecular Orbital Coefficients") && q.Find("MO:")) {
    q.Skip(4);
    TAtom* previous = nullptr;
    std::vector<char> seen(static_cast<size_t>(atoms.Count()), 0);
    for (int n = 0; n < nbf; ++n) {
      q.Next();
      const std::string& row = q.S();
      TAtom* atom = atoms.GetAtomByName1(Trim(Col(row, 5, 7)));
      if (!atom) Fail(q.LineNum(), "the coefficient row names no atom of the coordinates");
      if (atom == previous) {
        atom->LastPosInOccLst = n;
      } else {
        // An atom's functions stand in one run; a second run would break its positions.
        const int index = atoms.IndexOf(atom);
        if (seen[static_cast<size_t>(index)]) Fail(q.LineNum(), "the rows of an atom are not together");
        seen[static_cast<size_t>(index)] = 1;
        atom->FirstPosInOccLst = n;
        atom->LastPosInOccLst = n;
      }
      const std::string label = Trim(Col(row, 12, 6));
      atom->AOs.Add(0, SpartanLabelToSymmetry(label), label);
      previous = atom;
    }
    q.TryNext();
  }
  atoms.SetSelfAsParentToAtoms();
  return true;
}

// ---- orbitals -------------------------------------------------------------------------------

std::unique_ptr<TMOsSet> TSpartanReader::ReadMOs(const std::string& fileName, TAtoms& /*atoms*/, TBasis* /*basis*/,
                                                 int& lineNum) const {
  TOutFile q(fileName, lineNum);
  q.Rewind();
  int nbf = 0;
  if (!FindBasisSize(q, nbf)) return nullptr;
  auto set = NewObj<TMOsSet>();
  set->AOsOrdering = 7;
  set->SetHasEnergy(true);
  set->IsUHF = q.Find("Molecular Orbital Coefficients") && ContainsCI(q.S(), "alpha");
  // A beta listing belongs after one headed "Alpha": without that title (lost or damaged) the
  // orbitals of both spins would load as one restricted set.
  if (!set->IsUHF)
    if (const int beta = BetaListingLine(fileName); beta > 0) {
      q.LineNum() = beta;
      Fail(beta, "beta orbital coefficients without a listing headed \"Alpha\" before them");
    }
  const int passes = set->IsUHF ? 2 : 1;
  TPass pass[2];
  for (int i = 0; i < passes; ++i) {
    pass[i].list = set->CreateChildOrbs();
    ReadPass(q, nbf, pass[i]);
    if (set->IsUHF) {
      q.TryNext();
      q.TryNext();
    }
  }
  ShowBadEnergiesWarning(set->IsUHF, pass[0].bad, pass[1].bad);

  // Electron counts from the Mulliken populations.
  double alpha = 0, beta = 0;
  if (q.Find("Mulliken Population Analysis")) {
    bool rows = true;
    for (int i = 0; i < (set->IsUHF ? 6 : 5) && rows; ++i) rows = q.TryNext();
    while (rows && !IsEmptyStr(q.S())) {
      double a = 0, b = 0;
      if (set->IsUHF) {
        if (!TryNumber(Col(q.S(), 15, 13), a) || !TryNumber(Col(q.S(), 28, 13), b))
          Fail(q.LineNum(), "a Mulliken population cannot be read");
      } else {
        if (!TryNumber(Col(q.S(), 21, 11), a)) Fail(q.LineNum(), "a Mulliken population cannot be read");
        a /= 2;
        b = a;
      }
      alpha += a;
      beta += b;
      rows = q.TryNext();
    }
  }
  TCustomOrbitals* a = pass[0].list.release();
  set->SetLists(a, set->IsUHF ? pass[1].list.release() : a);
  if (!std::isfinite(alpha) || !std::isfinite(beta) || std::fabs(alpha) > 1e9 || std::fabs(beta) > 1e9)
    Fail(q.LineNum(), "the Mulliken populations cannot be electron counts");
  const int nA = RoundToInt(alpha), nB = RoundToInt(beta);
  CheckCounts(nA, nB, *set, "Mulliken populations");
  set->SetOccs(nA, nB);
  return set;
}

void TSpartanReader::ReadMOsAdd(const std::string& fileName, TMOsSet& set, int* alpha, int* beta) {
  int lineNum = 0;
  TOutFile q(fileName, lineNum);
  q.Rewind();
  if (!q.Find("alpha and")) return;
  const std::string& s = q.S();
  const size_t there = FindCI(s, "There are");
  const size_t and_ = FindCI(s, "alpha and");
  if (there == std::string::npos) return;
  // The whole numbers that begin 9 characters after "There are" and after "alpha and".
  const auto count = [&](size_t at) {
    int v = 0;
    if (!TryInt(GetToken(ColFrom(s, static_cast<int>(at) + 1 + 9), 1), v))
      throw ESpartanReadError("'" + fileName + "', line " + IntToStr(lineNum) + ": the electron counts cannot be read");
    return v;
  };
  const int nA = count(there), nB = count(and_);
  CheckCounts(nA, nB, set, "'" + fileName + "', line " + IntToStr(lineNum));
  set.SetOccs(nA, nB);
  if (alpha) *alpha = nA;
  if (beta) *beta = nB;
}

// ---- basis ------------------------------------------------------------------------------------

std::unique_ptr<TBasis> TSpartanReader::ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) const {
  TOutFile q(fileName, lineNum);
  q.Rewind();
  q.Skip(2);
  int nbf = 0;
  if (!TryInt(Col(q.S(), 5, 4), nbf) || nbf < 1) Fail(q.LineNum(), "the number of basis functions cannot be read");
  q.Rewind();
  if (!q.Find("BASIS")) return nullptr;
  q.Next();
  // Shell headers, up to the first line with a "D" (the first exponent, in Fortran notation).
  std::vector<std::pair<std::string, int>> headers;
  while (!ContainsCI(q.S(), "D")) {
    headers.emplace_back(q.S(), q.LineNum());
    q.Next();
  }
  TShellBasis shells(&atoms);
  bool first = true;
  for (const auto& [head, headLine] : headers) {
    int atomNo = 0, n = 0;
    if (!TryInt(Col(head, 13, 4), atomNo) || atomNo < 1 || atomNo > atoms.Count())
      Fail(headLine, "a shell names no atom");
    if (!TryInt(Col(head, 5, 4), n) || n < 1) Fail(headLine, "a shell has no primitives");
    std::vector<double> exps;
    std::array<std::vector<double>, 4> coefs;
    for (int i = 0; i < n; ++i) {
      // Each primitive takes two lines; the first primitive starts on the current line.
      if (!first) q.Next();
      first = false;
      double e = 0;
      if (!TryNumber(q.S(), e)) Fail(q.LineNum(), "an exponent cannot be read");
      exps.push_back(e);
      q.Next();
      for (int l = 0; l < 4; ++l) {
        const std::string_view field = Col(q.S(), 1 + 19 * l, 19);
        double c = 0;
        if (!IsEmptyStr(field) && !TryNumber(field, c)) Fail(q.LineNum(), "a contraction coefficient cannot be read");
        coefs[l].push_back(c);
      }
    }
    TAtom* atom = atoms.Get(atomNo - 1);
    for (int l = 0; l < 4; ++l) {
      bool any = false;
      for (double c : coefs[l]) any = any || std::fabs(c) >= 1e-12;
      if (!any) continue;
      std::vector<std::array<double, 2>> pairs;
      for (size_t i = 0; i < exps.size(); ++i) pairs.push_back({exps[i], coefs[l][i]});
      shells.Add(l, pairs, atom, true);
    }
  }
  std::unique_ptr<TBasis> basis = shells.GetBasis(true, shells.GetPureSize() == nbf, 7, false);
  if (basis->Size() != nbf)
    Fail(q.LineNum(), "the shells give " + IntToStr(basis->Size()) + " functions, the file names " + IntToStr(nbf));
  TQchemReader::SetAtomsAOsFromBasis(*basis, atoms);
  return basis;
}

const TSpartanReader& SpartanReader() {
  static const TSpartanReader reader;
  return reader;
}

// ---- the loader -------------------------------------------------------------------------------

namespace {

// The archive's basis; any failure names the archive.
std::unique_ptr<TBasis> ReadArchive(const std::string& archive, TAtoms& atoms, int nbf) {
  int lineNum = 0;
  std::unique_ptr<TBasis> basis;
  try {
    basis = SpartanReader().ReadBasis(archive, atoms, lineNum);
  } catch (const ESpartanReadError& e) {
    throw ESpartanReadError("'" + archive + "': " + e.Cause());
  } catch (const std::exception& e) {
    throw ESpartanReadError("'" + archive + "', line " + IntToStr(lineNum) + ": " + e.what());
  }
  if (basis && basis->Size() != nbf)
    throw ESpartanReadError("'" + archive + "': the basis has " + IntToStr(basis->Size()) +
                            " functions, the orbitals " + IntToStr(nbf) + " coefficients");
  return basis;
}

// The number of basis functions a verbose output names ("There are 9 shells and 12 basis
// functions"); 0 when it names none.
int VoutputBasisSize(const std::string& voutput) {
  for (const std::string& line : ReadTextFileLines(voutput)) {
    const size_t at = FindCI(line, "basis functions");
    const size_t there = FindCI(line, "There are");
    if (at == std::string::npos || there == std::string::npos) continue;
    const std::string before = Trim(std::string_view(line).substr(0, at));
    const size_t blank = before.find_last_of(' ');
    int n = 0;
    if (TryInt(blank == std::string::npos ? before : before.substr(blank + 1), n)) return n;
  }
  return 0;
}

// The file's last byte ends a line (an empty file counts as ended).
bool EndsWithLineEnd(const std::string& fileName) {
  std::ifstream in(std::filesystem::path(fileName), std::ios::binary | std::ios::ate);
  if (!in || in.tellg() <= 0) return true;
  in.seekg(-1, std::ios::end);
  char last = 0;
  in.get(last);
  return last == '\n' || last == '\r';
}

// The file holds nothing but blanks and line ends (or cannot be read).
bool HoldsNoText(const std::string& fileName) {
  std::ifstream in(std::filesystem::path(fileName), std::ios::binary);
  char c = 0;
  while (in.get(c))
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

void ReadVoutputCounts(const std::string& voutput, TMOsSet& set, TListingFacts& facts) {
  try {
    // A verbose output of another calculation must not lend its counts or states.
    if (const int n = VoutputBasisSize(voutput); n != 0 && n != set.GetNumberOfBasisFunctions())
      throw ESpartanReadError("'" + voutput + "' is not the verbose output of this calculation: it has " +
                              IntToStr(n) + " basis functions, the output " +
                              IntToStr(set.GetNumberOfBasisFunctions()));
    // A verbose output without its "There are ... alpha and ... beta electrons" line changes
    // nothing: the occupations stay those of the Mulliken populations (already held to the
    // orbitals), and its excited states are read as from any other.
    TSpartanReader::ReadMOsAdd(voutput, set, &facts.StatedAlphaElectrons, &facts.StatedBetaElectrons);
  } catch (const ESpartanReadError&) {
    throw;
  } catch (const std::exception& e) {
    throw ESpartanReadError("'" + voutput + "': " + e.what());
  }
}

}  // namespace

TLoadResult ReadSpartanFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar) {
  try {
    unit.SoftWareName = "Spartan";
    TAtoms& atoms = *unit.LstOfAtoms();
    const TSpartanReader& reader = SpartanReader();
    if (!reader.ReadAtoms(fileName, atoms, unit.LineNum))
      return TLoadResult::Failure("The file holds no \"Number of basis functions\" line or no \"Cartesian Coordinates\".");
    std::unique_ptr<TMOsSet> set = reader.ReadMOs(fileName, atoms, nullptr, unit.LineNum);
    if (!set) return TLoadResult::Failure("The file holds no \"Number of basis functions\" line.");
    if (set->GetOrbCount(set->IsUHF ? kSpinAlpha : kSpinRestricted) <= 0)
      return TLoadResult::Failure("The file holds no molecular orbital coefficients.");
    const int nbf = set->GetNumberOfBasisFunctions();

    // The companion files.
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    const auto inFolder = [&](const char* name) {
      return folder.empty() ? std::string(name) : (std::filesystem::path(folder) / name).string();
    };
    const std::string foundV = FindCompanionFile(fileName, "voutput");
    const std::string foundA = FindCompanionFile(fileName, "archive");
    std::string voutput = foundV.empty() ? inFolder("voutput") : foundV;
    const std::string archive = foundA.empty() ? inFolder("archive") : foundA;
    std::unique_ptr<TBasis> basis;
    bool countsRead = false;
    if (!foundV.empty() && !foundA.empty()) {
      ReadVoutputCounts(voutput, *set, unit.ListingFacts);
      countsRead = true;
      basis = ReadArchive(archive, atoms, nbf);
    } else if (ISpartanQuestion* question = GetSpartanQuestion();
               question && question->Show(voutput, archive) == kModalOk) {
      if (question->LoadVoutput()) {
        voutput = question->VoutputFileName();
        ReadVoutputCounts(voutput, *set, unit.ListingFacts);
        countsRead = true;
      }
      if (question->LoadArchive()) basis = ReadArchive(question->ArchiveFileName(), atoms, nbf);
    }
    // What was not read is said once: the user must know why densities or states are missing.
    std::string missing;
    if (!basis)
      missing += std::string("\r") + "no \"archive\" file: there is no basis set, so densities, populations and " +
                 "pictures of orbitals cannot be computed;";
    if (!countsRead)
      missing += std::string("\r") + "no \"voutput\" file: the electron counts come from the Mulliken populations" +
                 (IsFile(voutput) ? ";" : " and no excited states were read;");
    if (!missing.empty())
      ShowMessageBox("'" + fileName + "' was loaded without its companion files:" + missing.substr(0, missing.size() - 1) +
                         ".",
                     "Warning", TMessageKind::Warning);
    unit.SetBasis(basis ? std::move(basis) : std::make_unique<TBasis>(&atoms));

    // The set's lists become the calculation's.
    const bool uhf = set->IsUHF;
    TCustomOrbitals* alpha = set->FAlphaOrbitals;
    TCustomOrbitals* beta = uhf ? set->FBetaOrbitals : nullptr;
    set->ReleaseLists();
    set.reset();
    std::unique_ptr<TCustomOrbitals> alphaOwned(alpha), betaOwned(beta);
    alpha->ParentOrbitalsSet = nullptr;
    if (beta) beta->ParentOrbitalsSet = nullptr;
    TMOList& mo = *unit.MoList();
    unit.IsUHF = uhf;
    if (uhf) {
      mo.NumberOfAlphaOccOrbitals = RoundedSum(*alpha);
      mo.NumberOfBetaOccOrbitals = RoundedSum(*beta);
      mo.TotalNumberOfElectrons = mo.NumberOfAlphaOccOrbitals + mo.NumberOfBetaOccOrbitals;
      mo.SetAlphaOrbitals(std::move(alphaOwned));
      mo.SetBetaOrbitals(std::move(betaOwned));
    } else {
      // An odd count (a restricted open shell, counts of the verbose output) keeps its odd
      // electron as an alpha one.
      const int electrons = RoundedSum(*alpha);
      mo.NumberOfAlphaOccOrbitals = electrons - electrons / 2;
      mo.NumberOfBetaOccOrbitals = electrons / 2;
      mo.TotalNumberOfElectrons = electrons;
      mo.SetAlphaOrbitals(std::move(alphaOwned));
    }
    mo.NumberOfBasisFunctions = nbf;
    // Spartan lists one orbital per basis function: fewer is said once with both numbers.
    unit.ListingFacts.ExpectedOrbitals = nbf;
    mo.SetKindActiveOrb(uhf ? 1 : 0);

    // The excited states of the verbose output.
    if (IsFile(voutput)) {
      const bool spectrumSaid = !ReadQchemSpectrum(unit, voutput, progrBar);
      // A program ends its output with a line end; one that stops inside a line was cut there,
      // and the states after the cut are missing (said once: an error of the states says enough).
      if (countsRead && !spectrumSaid && HoldsNoText(voutput)) {
        // An empty verbose output is no program's output (a cut or a failed copy): without a word
        // the calculation would look like one without excited states.
        ShowMessageBox("'" + voutput + "' holds no text: no excited states were read from it.", "Warning",
                       TMessageKind::Warning);
      } else if (countsRead && !spectrumSaid && !EndsWithLineEnd(voutput)) {
        int states = 0;
        for (int i = 0; i < unit.WorkExS()->CalculatedSpectrs->Count(); ++i)
          states += unit.WorkExS()->CalculatedSpectrs->Get(i)->ExcitedStates()->Count();
        ShowMessageBox("'" + voutput + "' stops inside its last line: it may have been cut, and " + IntToStr(states) +
                           " excited states were read from it.",
                       "Warning", TMessageKind::Warning);
      }
    }

    unit.AtomsGroups()->SetListOfAllAtoms(&atoms);
    unit.SetKindActiveOrb(uhf ? 1 : 0);
    return TLoadResult::Ok();
  } catch (const ESpartanReadError& e) {
    return TLoadResult::Failure(e.Cause());
  }
}

void RegisterSpartanLoader() { Loaders().Register(kFileTypeSpartan, &ReadSpartanFile); }

}  // namespace zt
