// Gaussian reader: the basis listing in its three printed layouts, and the geometry from the
// orientation tables.
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <vector>

#include "basis/shellbasis.h"
#include "core/format.h"
#include "core/progress.h"
#include "core/textutil.h"
#include "import/gaussian.h"
#include "import/gaussianinternal.h"
#include "import/runs.h"

namespace zt {

using namespace gaussian_internal;

namespace {

// Which shells are cartesian; all true until the basis-name line says otherwise.
struct TShellFlags {
  bool Is6D = true, Is10F = true, Is15G = true, Is21H = true, IsCartI = true, IsCartJ = true, IsCartK = true;

  void SetFrom(const std::string& line) {
    const std::string low = LowerCase(line);
    Is6D = low.find("6d") != std::string::npos;
    Is10F = low.find("10f") != std::string::npos;
    Is15G = Is21H = IsCartI = IsCartJ = IsCartK = Is10F;
  }
  // The angular momentum of a shell letter and whether such a shell is pure; false for a letter
  // that names no shell the reader knows.
  bool Shell(char letter, int& L, bool& pure) const {
    switch (letter) {
      case 'S': L = 0; pure = true; return true;
      case 'P': L = 1; pure = true; return true;
      case 'D': L = 2; pure = !Is6D; return true;
      case 'F': L = 3; pure = !Is10F; return true;
      case 'G': L = 4; pure = !Is15G; return true;
      case 'H': L = 5; pure = !Is21H; return true;
      case 'I': L = 6; pure = !IsCartI; return true;
      case 'J': L = 7; pure = !IsCartJ; return true;
      case 'K': L = 8; pure = !IsCartK; return true;
      default: return false;
    }
  }
};

// A failure inside the listing: the historic message is what the loader shows; the cause
// follows on a second line.
class EBasisCause : public Exception {
 public:
  using Exception::Exception;
};

TAtom* AtomAt(TAtoms& atoms, int a) {
  if (atoms.Count() == 0) throw EBasisCause("the listing names a centre, but no atoms were read from the orbitals");
  if (a < 0 || a >= atoms.Count())
    throw EBasisCause("the listing names centre " + IntToStr(a + 1) + ", but only " + IntToStr(atoms.Count()) +
                      " atoms were read from the orbitals");
  return atoms.Get(a);
}

// The shells of one letter string over the primitive lines by the token-column rule: the
// exponent is the first token, the coefficient of the k-th letter token k + 1.
void AddTokenShells(TShellBasis& shells, const TShellFlags& flags, const std::string& letters,
                    const std::vector<std::string>& primitives, TAtom* atom) {
  std::vector<std::vector<std::string_view>> tokens;
  tokens.reserve(primitives.size());
  for (const std::string& line : primitives) {
    std::vector<std::string_view> t;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i == line.size()) break;
      const size_t b = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      t.push_back(std::string_view(line).substr(b, i - b));
    }
    tokens.push_back(std::move(t));
  }
  for (size_t k = 0; k < letters.size(); ++k) {
    int L = 0;
    bool pure = true;
    if (!flags.Shell(letters[k], L, pure)) throw EBasisCause("unknown shell type '" + letters + "'");
    std::vector<std::array<double, 2>> pairs;
    pairs.reserve(tokens.size());
    for (const auto& t : tokens) {
      if (t.size() < k + 2) throw EBasisCause("a primitive line of a " + letters + " shell has too few columns");
      pairs.push_back({NumberField(t[0]), NumberField(t[k + 1])});
    }
    shells.Add(L, pairs, atom, pure);
  }
}

std::string TrimmedLetters(std::string_view s) { return Trim(GetTextBeforeNumber(s)); }

// Centres, each followed by its shells and "****"; the layout ends at the first empty line.
void ParseGeneralInput(TGaussFile& g, TAtoms& atoms, TShellBasis& shells, const TShellFlags& flags) {
  g.Next();  // the first centre line
  int a = -1;
  std::string previous;
  std::vector<std::string> primitives;
  while (!IsEmptyStr(g.S())) {
    const std::string label = GetToken(g.S(), 1);
    if (label != previous) {
      previous = label;
      ++a;
    }
    TAtom* atom = AtomAt(atoms, a);
    g.Next();
    while (!ContainsText(g.S(), "****")) {
      const std::string letters = TrimmedLetters(g.S());
      const std::string trimmed = Trim(g.S());
      const std::string count = GetToken(std::string_view(trimmed).substr(std::min(letters.size(), trimmed.size())), 1);
      int n = 0;
      if (!TryStrToInt(count, n) || n < 1)
        throw EBasisCause("'" + trimmed + "' is no shell line (letters and a number of primitives)");
      g.Next();
      primitives.clear();
      for (int i = 0; i < n; ++i) {
        primitives.push_back(g.S());
        g.Next();
      }
      AddTokenShells(shells, flags, letters, primitives, atom);
    }
    g.Next();  // past "****"
  }
}

// One shell per "Atom" line, its primitives on the lines below (first four characters blank).
void ParsePerShell(TGaussFile& g, TAtoms& atoms, TShellBasis& shells, const TShellFlags& flags) {
  g.Next();
  int a = -1;
  std::string previous;
  std::vector<std::string> primitives;
  while (ContainsText(g.S(), "Atom")) {
    const std::string label = Trim(Columns(g.S(), 7, 7));
    if (label != previous) {
      previous = label;
      ++a;
    }
    TAtom* atom = AtomAt(atoms, a);
    atom->X = NumberField(Columns(g.S(), 53, 24));
    atom->Y = NumberField(Columns(g.S(), 77, 24));
    atom->Z = NumberField(Columns(g.S(), 101, 24));
    const std::string letters = Trim(Columns(g.S(), 28, 2));
    g.Next();
    primitives.clear();
    while (!IsEmptyStr(g.S()) && IsEmptyStr(Columns(g.S(), 1, 4))) {
      primitives.push_back(g.S());
      g.Next();
    }
    AddTokenShells(shells, flags, letters, primitives, atom);
  }
}

void SetCentreCoordinates(TAtom* atom, const std::string& s) {
  atom->X = NumberField(Columns(s, 13, 9));
  atom->Y = NumberField(Columns(s, 22, 9));
  atom->Z = NumberField(Columns(s, 31, 9));
}

// The older listing: per centre its coordinates, then shell rows with the scale factor and
// primitives in fixed columns; centres are separated by dashes and the listing ends with stars.
void ParseCentreByCentre(TGaussFile& g, TAtoms& atoms, TShellBasis& shells, const TShellFlags& flags) {
  g.Skip(4);
  int a = 0;
  TAtom* atom = AtomAt(atoms, a);
  g.Next();
  SetCentreCoordinates(atom, g.S());
  g.Next();
  std::vector<std::string> primitives;
  while (!ContainsText(g.S(), "********")) {
    while (!ContainsText(g.S(), "------") && !ContainsText(g.S(), "********")) {
      const std::string letters = RemoveDigits(Trim(Columns(g.S(), 51, 14)));
      const double scale = NumberField(Columns(g.S(), 62, 20));
      g.Next();
      primitives.clear();
      while (!ContainsText(g.S(), "********") && IsEmptyStr(Columns(g.S(), 51, 14))) {
        primitives.push_back(g.S());
        g.Next();
      }
      for (char letter : letters) {
        int L = 0;
        bool pure = true;
        if (std::string_view("SPDFG").find(letter) == std::string_view::npos || !flags.Shell(letter, L, pure)) throw EBasisCause("unknown shell type '" + letters + "'");
        std::vector<std::array<double, 2>> pairs;
        pairs.reserve(primitives.size());
        for (const std::string& line : primitives)
          pairs.push_back({NumberField(Columns(line, 72, 12)) * scale * scale, NumberField(Columns(line, 84, 12))});
        shells.Add(L, pairs, atom, pure);
      }
    }
    if (ContainsText(g.S(), "------")) {
      ++a;
      atom = AtomAt(atoms, a);
      g.Next();
      SetCentreCoordinates(atom, g.S());
      g.Next();
    }
  }
}

constexpr std::string_view kOrientationTitles[] = {"Z-Matrix orientation:", "Standard orientation:",
                                                   "Input orientation:"};

bool FindOrientation(TGaussFile& g) {
  return FindLineWithAny(g.LineNum(), g.F(), g.S(), kOrientationTitles[0], kOrientationTitles[1],
                         kOrientationTitles[2]);
}

// A table and, when a second one follows, that one too (its coordinates replace the first's).
// `lastTable` is the number of the file's last table line (-1 when not known): no line after
// it is searched for another table.  `readAt`, when given, receives the title line of the table
// whose coordinates the atoms keep.
bool ReadTwoOrientations(TGaussFile& g, TAtoms& atoms, int lastTable, int* readAt = nullptr) {
  if (lastTable == 0 || (lastTable > 0 && lastTable < g.LineNum())) return false;
  if (!FindOrientation(g)) return false;
  if (readAt) *readAt = g.LineNum();
  ReadOrientationTable(g, atoms);
  if (lastTable > 0 && lastTable <= g.LineNum()) return true;
  if (FindOrientation(g)) {
    if (readAt) *readAt = g.LineNum();
    ReadOrientationTable(g, atoms);
  }
  return true;
}

// The line of the orbital listing the reader loads (ReadMOsEx): the first coefficient table
// after the last "SCF Done" line, or the file's first one without such a line; 0 when none.
int OrbitalListingLine(TGaussFile& g) {
  g.FindLast(TMark::ScfDone);  // the first line when there is none
  return g.Find("Molecular Orbital Coefficients") ? g.LineNum() : 0;
}

// The orientation tables of the file from the current line on: title line and kind (the index
// of the title in kOrientationTitles).
using TTables = std::vector<std::pair<int, size_t>>;
TTables ListOrientationTables(TGaussFile& g) {
  TTables tables;
  while (FindOrientation(g)) {
    size_t kind = 0;
    while (kind + 1 < std::size(kOrientationTitles) && !ContainsText(g.S(), kOrientationTitles[kind])) ++kind;
    tables.emplace_back(g.LineNum(), kind);
    if (g.Eof()) break;
    g.Next();
  }
  return tables;
}

// The geometry of the orbitals that are loaded: the last orientation table before their listing
// (line `orbitalsLine`), read into the atoms.  An optimisation prints a table per step, a job of
// follow-up steps one per step, and a run without symmetry prints its input table again after
// the orbitals; Gaussian prints the orientation the orbitals are expressed in last before them.
// `at` receives the title line of the table read.
bool ReadOrientationOfOrbitals(TGaussFile& g, const TTables& tables, TAtoms& atoms, int orbitalsLine, int& at) {
  const std::pair<int, size_t>* taken = nullptr;
  for (const auto& t : tables)
    if (t.first < orbitalsLine) taken = &t;
  if (!taken) return false;
  at = taken->first;
  g.RewindOniom();
  GoToLine(g.LineNum(), g.F(), g.S(), at);
  ReadOrientationTable(g, atoms);
  return true;
}

// What the load says of the geometry it took (the table in line `taken`) where that is not the
// final one: the file's last table of the same kind holds another geometry (a table printed after
// the orbitals, a later step of a job).  An optimisation whose orbitals follow its final geometry
// prints many geometries and needs no word.  `why` says why that table was taken.  "" when the
// geometry taken is the final one.
std::string NoteIfNotFinal(TGaussFile& g, const TTables& tables, int taken, const std::string& why) {
  const auto it = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.first == taken; });
  if (it == tables.end()) return {};
  std::vector<std::vector<double>> prints;
  std::vector<double> takenPrint;
  g.RewindOniom();
  for (const auto& t : tables) {
    if (t.second != it->second) continue;
    GoToLine(g.LineNum(), g.F(), g.S(), t.first);
    TAtoms print;
    ReadOrientationTable(g, print);
    prints.push_back(FlatCoordinates(print));
    if (t.first == taken) takenPrint = prints.back();
  }
  if (prints.empty() || DistinctGeometries({takenPrint, prints.back()}) < 2) return {};
  return "The file prints " + std::to_string(DistinctGeometries(prints)) + " different geometries: the one in line " +
         std::to_string(taken) + ", " + why + ", was taken.";
}

}  // namespace

std::unique_ptr<TBasis> TGaussianReader::ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) {
  return ReadBasisEx(fileName, atoms, lineNum, nullptr);
}

std::unique_ptr<TBasis> gaussian_internal::ReadBasisEx(const std::string& fileName, TAtoms& atoms, int& lineNum,
                                                       const TGaussFacts* facts, std::string* geometryNote) {
  TGaussFile g(fileName, lineNum, facts);
  g.ApplyOniomRule();
  TShellBasis shells(&atoms);
  TShellFlags flags;
  g.RewindOniom();
  try {
    // Geometry, first pass.  Where the tables stand is found by a search of the file's bytes,
    // so that a file with one table is not read to its end for a second one.
    const int lastTable = g.LastLine(TMark::Orientation);
    const int orbitalsLine = lastTable != 0 ? OrbitalListingLine(g) : 0;
    g.RewindOniom();
    g.Next();
    bool geometryRead = false;
    TTables tables;
    int takenTable = 0;             // the title line of the table the atoms keep (0: not said of)
    std::string whyTaken;
    if (orbitalsLine > 0) {
      tables = ListOrientationTables(g);
      geometryRead = ReadOrientationOfOrbitals(g, tables, atoms, orbitalsLine, takenTable);
      whyTaken = "the last before the orbitals (line " + std::to_string(orbitalsLine) + ")";
    } else {
      geometryRead = ReadTwoOrientations(g, atoms, lastTable);
    }
    ProcessAppMessages();

    // Which shells are cartesian.
    g.RewindOniom();
    if (FindLineWithAny(g.LineNum(), g.F(), g.S(), "Standard basis", "General basis read from cards")) {
      flags.SetFrom(g.S());
    } else {
      g.RewindOniom();
      if (g.Find("Basis read from chk")) {
        flags.SetFrom(g.S());
        g.RewindOniom();
      }
    }
    ProcessAppMessages();

    // The listing printed as general basis input (GFINPUT).
    g.RewindOniom();
    if (FindLineWithAny(g.LineNum(), g.F(), g.S(), "AO basis set", "basis set in the form of general basis input") &&
        ContainsText(g.S(), "basis set in the form of general basis input")) {
      if (geometryRead)
        ParseGeneralInput(g, atoms, shells, flags);
      else
        g.Next();
    }
    // The shell-by-shell listing (GFPRINT).
    if (shells.IsEmpty() && g.Find("AO basis set")) ParsePerShell(g, atoms, shells, flags);
    // The older centre-by-centre listing.
    if (shells.IsEmpty()) {
      g.Rewind();
      if (g.Find("ATOMIC CENTER             *        ATOMIC ORBITAL")) ParseCentreByCentre(g, atoms, shells, flags);
    }
    ProcessAppMessages();

    // Geometry, final pass: the tables printed after the end of an optimisation hold its final
    // geometry, which the atoms take wherever the orbitals stand.
    if (g.LastLine(TMark::Stationary) != 0 || g.LastLine(TMark::StepsExceeded) != 0) {
      g.RewindOniom();
      if (FindLineWithAny(g.LineNum(), g.F(), g.S(), "Stationary point found", "Number of steps exceeded")) {
        const int endLine = g.LineNum();
        int at = 0;
        if (ReadTwoOrientations(g, atoms, lastTable, &at) && at > 0) {
          takenTable = at;
          whyTaken = "printed after the end of the optimisation (line " + std::to_string(endLine) + ")";
        }
      }
    }
    // Said only where the geometry taken is not the file's final one.
    if (geometryNote && takenTable > 0) {
      if (tables.empty()) {
        g.RewindOniom();
        g.Next();
        tables = ListOrientationTables(g);
      }
      *geometryNote = NoteIfNotFinal(g, tables, takenTable, whyTaken);
    }

    std::unique_ptr<TBasis> basis = shells.GetBasis(false, false, 2, true);
    basis->Is6D = flags.Is6D;
    basis->Is10F = flags.Is10F;
    basis->Is15G = flags.Is15G;
    basis->Is21H = flags.Is21H;
    basis->IsCartI = flags.IsCartI;
    basis->IsCartJ = flags.IsCartJ;
    basis->IsCartK = flags.IsCartK;
    return basis;
  } catch (const EFileEnded&) {
    throw EUnknownBasisFunctionType(std::string(gaussian_text::kUnknownBasisType) + gaussian_text::kCR +
                                    LineCause(lineNum, "the file ends inside the basis listing"));
  } catch (const std::exception& e) {
    throw EUnknownBasisFunctionType(std::string(gaussian_text::kUnknownBasisType) + gaussian_text::kCR +
                                    LineCause(lineNum, e.what()));
  }
}

}  // namespace zt
