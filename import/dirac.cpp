#include "import/dirac.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "basis/basislibrary.h"
#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "chem/shells.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/textutil.h"
#include "import/filetype.h"
#include "import/runs.h"

namespace zt {

namespace {

constexpr const char* kBasisTableKey = "label    atoms   charge   prim    cont     basis";
constexpr const char* kElectronicKey = "* Electronic eigenvalue no.";
constexpr const char* kPositronicKey = "* Positronic eigenvalue no.";
constexpr int kMaxSmallL = 20;
constexpr double kSameExponent = 1e-12;

std::string LineText(int lineNum) { return " (line " + std::to_string(lineNum) + ")"; }

// A number of a coefficient line: "." decimal point, Fortran "D" exponents accepted.
bool ParseNumber(std::string_view t, double& v) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  auto r = std::from_chars(b, e, v);
  if (r.ec == std::errc() && r.ptr == e) return true;
  if (t.find_first_of("dD") == std::string_view::npos) return false;
  std::string c(t);
  for (char& ch : c)
    if (ch == 'd' || ch == 'D') ch = 'E';
  r = std::from_chars(c.data(), c.data() + c.size(), v);
  return r.ec == std::errc() && r.ptr == c.data() + c.size();
}

// Up to `count` numbers from position `from` (0-based) of s; a number also ends before a minus
// sign that follows one of its characters other than an exponent letter.
int ReadTouchingNumbers(std::string_view s, size_t from, double* out, int count, int lineNum) {
  int got = 0;
  size_t p = from;
  const size_t n = s.size();
  while (got < count) {
    while (p < n && (s[p] == ' ' || s[p] == '\t')) ++p;
    if (p >= n) break;
    const size_t start = p;
    ++p;
    while (p < n && s[p] != ' ' && s[p] != '\t' &&
           !(s[p] == '-' && s[p - 1] != 'E' && s[p - 1] != 'e' && s[p - 1] != 'D' && s[p - 1] != 'd'))
      ++p;
    if (!ParseNumber(s.substr(start, p - start), out[got]))
      throw EDiracReadError("An unreadable number \"" + std::string(s.substr(start, p - start)) + "\"" +
                            LineText(lineNum));
    ++got;
  }
  return got;
}

// Columns from..from+count-1 (1-based) as an integer.
int IntInColumns(std::string_view s, int from, int count, int lineNum, const char* what) {
  const std::string t = Trim(Copy(s, from, count));
  int v = 0;
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  if (t.empty() || r.ec != std::errc() || r.ptr != e)
    throw EDiracReadError(std::string("An unreadable ") + what + " \"" + t + "\"" + LineText(lineNum));
  return v;
}

bool IsSpinorHeader(const std::string& s, bool readPositrons) {
  if (s.find('(') != std::string::npos) return false;
  return ContainsText(s, kElectronicKey) || (readPositrons && ContainsText(s, kPositronicKey));
}

// Whether a line after a spinor's coefficients is still of the listing's own layout: blank, a
// rule, a spinor header, or the title of the next fermion irrep, each also as the start of such a
// line (where a cut file stops).  DIRAC always prints more after its listing (the next section,
// at least the end of the run), so a listing followed by nothing else was cut.
bool IsListingLayout(const std::string& s) {
  const std::string t = Trim(s);
  if (t.find_first_not_of("-=") == std::string::npos) return true;
  if (t.find('(') != std::string::npos) return false;  // the analyses' spinor lines
  for (const std::string_view key : {std::string_view(kElectronicKey), std::string_view(kPositronicKey),
                                     std::string_view("Fermion ircop")}) {
    const size_t n = std::min(t.size(), key.size());
    if (t.compare(0, n, key, 0, n) == 0) return true;
  }
  return false;
}

// A coefficient line of the spinor listing ("      25  L A  C  px     -1.42...").
bool IsCoefficientLine(const std::string& s) {
  if (s.size() < 24 || (s[10] != 'L' && s[10] != 'S') || s[11] != ' ') return false;
  const std::string number = Trim(s.substr(0, 8));
  return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
}

// Whether the output lists every spinor: no ".VECPRI" selection in the input it echoes, or "all"
// for each irrep.  A selection ("17..39") leaves gaps in the numbering on purpose.
bool PrintsEverySpinor(TTextFile& f, int& lineNum) {
  std::string s;
  ResetAndReadLine(lineNum, f, s);
  if (!FindLine(lineNum, f, s, ".VECPRI")) return true;
  for (;;) {
    if (f.Eof()) return true;
    ReadLine(lineNum, f, s);
    const std::string t = Trim(s);
    if (t.empty() || t[0] == '.' || t[0] == '*') return true;
    if (!SameText(t, "all")) return false;
  }
}

// The pairs (irrep, count) of a line "3 orbitals in Fermion irrep 1 and    4 orbitals in Fermion
// irrep 2"; empty when the line has none.
std::vector<std::pair<int, int>> ClosedShellsPerIrrep(const std::string& line) {
  std::vector<std::pair<int, int>> r;
  std::vector<std::string> words;
  for (int n = 1;; ++n) {
    std::string w = GetToken(line, n);
    if (w.empty()) break;
    words.push_back(std::move(w));
  }
  for (size_t i = 0; i + 4 < words.size(); ++i) {
    if (words[i + 1] != "orbitals" || words[i + 2] != "in" || words[i + 3] != "Fermion" || words[i + 4] != "irrep" ||
        i + 5 >= words.size())
      continue;
    int n = 0, irrep = 0;
    if (TryStrToInt(words[i], n) && TryStrToInt(words[i + 5], irrep)) r.emplace_back(irrep, n);
  }
  return r;
}

// The element part of an atom label: the letters before the first digit or blank.
std::string ElementOf(const std::string& name) {
  std::string r;
  for (char c : Trim(name)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      r.push_back(c);
    else
      break;
  }
  return r;
}

// ---- renumbering listings -------------------------------------------------------------------

struct TShellRange {
  int First = 0;
  int Count = 0;
};

// The shells of every atom (first function, number of functions) in DIRAC's order.
std::vector<std::vector<TShellRange>> ShellsOfAtoms(TAtoms& atoms) {
  std::vector<std::vector<TShellRange>> r;
  TAOStructure structure(atoms, kDiracAOsOrdering);
  for (int a = 0; a < structure.AtomCount(); ++a) {
    std::vector<TShellRange> shells;
    const TShells& sh = structure.GetAtomAOs(a)->Shells;
    for (int k = 0; k < sh.Count(); ++k) shells.push_back({sh.Get(k)->GetNumberInFullAOList(), sh.Get(k)->Count()});
    r.push_back(std::move(shells));
  }
  return r;
}

// A listing is usable when it names every function 0..n-1 exactly once.
bool IsCompletePermutation(const std::vector<int>& perm, int n) {
  if (static_cast<int>(perm.size()) != n) return false;
  std::vector<char> seen(static_cast<size_t>(n), 0);
  for (int p : perm) {
    if (p < 0 || p >= n || seen[static_cast<size_t>(p)]) return false;
    seen[static_cast<size_t>(p)] = 1;
  }
  return true;
}

void AppendShell(std::vector<int>& perm, const TShellRange& s) {
  for (int k = 0; k < s.Count; ++k) perm.push_back(s.First + k);
}

// The diatomic listing: shell k of atom 1, then the same functions of atom 2 (taken to have atom
// 1's shells).
std::vector<int> DiatomicListing(TAtoms& atoms) {
  std::vector<int> perm;
  const auto shells = ShellsOfAtoms(atoms);
  if (shells.size() != 2 || atoms.Count() != 2) return perm;
  const int first1 = atoms.Get(0)->FirstPosInOccLst, first2 = atoms.Get(1)->FirstPosInOccLst;
  for (const TShellRange& s : shells[0]) {
    AppendShell(perm, s);
    AppendShell(perm, {first2 + (s.First - first1), s.Count});
  }
  return perm;
}

// Atom 1 whole; then for each pair (a, b) shell k of a, shell k of b, k over a's shells.
std::vector<int> PairListing(TAtoms& atoms) {
  std::vector<int> perm;
  const auto shells = ShellsOfAtoms(atoms);
  if (shells.empty()) return perm;
  for (const TShellRange& s : shells[0]) AppendShell(perm, s);
  for (size_t a = 1; a + 1 < shells.size(); a += 2) {
    for (size_t k = 0; k < shells[a].size(); ++k) {
      AppendShell(perm, shells[a][k]);
      if (k < shells[a + 1].size()) AppendShell(perm, shells[a + 1][k]);
    }
  }
  return perm;
}

// The atom order of a large-component listing that moves whole atoms (each atom's functions
// printed together, in their own order); empty when it does anything else.
std::vector<int> AtomBlockOrder(const std::vector<int>& perm, const TAtoms& atoms) {
  std::vector<int> order;
  size_t q = 0;
  while (q < perm.size()) {
    const int p = perm[q];
    int atom = -1;
    for (int a = 0; a < atoms.Count(); ++a) {
      const TAtom* at = atoms.Get(a);
      if (p >= at->FirstPosInOccLst && p <= at->LastPosInOccLst) {
        atom = a;
        break;
      }
    }
    if (atom < 0) return {};
    const TAtom* at = atoms.Get(atom);
    if (p != at->FirstPosInOccLst) return {};
    const int size = at->LastPosInOccLst - at->FirstPosInOccLst + 1;
    for (int k = 0; k < size; ++k)
      if (q + static_cast<size_t>(k) >= perm.size() || perm[q + static_cast<size_t>(k)] != p + k) return {};
    order.push_back(atom);
    q += static_cast<size_t>(size);
  }
  return order;
}

// The "subst" file: line q+1 holding v gives perm[v-1] = q.
std::vector<int> ReadSubst(const std::string& path, int nL) {
  const std::vector<std::string> lines = ReadTextFileLines(path);
  std::vector<int> perm(static_cast<size_t>(std::max(nL, 0)), -1);
  int q = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string t = Trim(lines[i]);
    if (t.empty()) continue;
    int v = 0;
    if (!TryStrToInt(t, v))
      throw EDiracReadError("Line " + std::to_string(i + 1) + " of the \"subst\" file is not a function number: \"" +
                            t + "\"");
    if (v < 1 || v > nL)
      throw EDiracReadError("Line " + std::to_string(i + 1) + " of the \"subst\" file names function " +
                            std::to_string(v) + ", but the large-component basis has " + std::to_string(nL) +
                            " functions");
    if (q >= nL)
      throw EDiracReadError("The \"subst\" file has more than " + std::to_string(nL) +
                            " entries, one per large-component function");
    if (perm[static_cast<size_t>(v - 1)] >= 0)
      throw EDiracReadError("Function " + std::to_string(v) + " appears twice in the \"subst\" file (line " +
                            std::to_string(i + 1) + ")");
    perm[static_cast<size_t>(v - 1)] = q++;
  }
  if (q != nL)
    throw EDiracReadError("The \"subst\" file has " + std::to_string(q) + " entries, the large-component basis " +
                          std::to_string(nL) + " functions");
  return perm;
}

const char* RuleName(TDiracRenumbering::TRule rule) {
  switch (rule) {
    case TDiracRenumbering::TRule::Diatomic: return "diatomic";
    case TDiracRenumbering::TRule::FiveAtoms: return "five-atom";
    case TDiracRenumbering::TRule::SevenAtoms: return "seven-atom";
    default: return "";
  }
}

}  // namespace

// ---- atoms ----------------------------------------------------------------------------------------

namespace {

// The atoms of one "Cartesian Coordinates" block, its title the current line.
void ReadCoordinateBlock(TTextFile& f, int& lineNum, std::string& s, TAtoms& atoms) {
  for (int k = 0; k < 6; ++k) ReadLine(lineNum, f, s);
  while (!IsEmptyStr(s)) {
    const std::string label = Trim(Copy(s, 8, 3));
    const double x = CopyToFloat(s, 18, 18);
    ReadLine(lineNum, f, s);
    const double y = CopyToFloat(s, 18, 18);
    ReadLine(lineNum, f, s);
    const double z = CopyToFloat(s, 18, 18);
    auto atom = std::make_unique<TAtom>(x, y, z, label);
    atom->Name1 = label;
    atom->Number = atoms.Count() + 1;
    atoms.Add(std::move(atom));
    if (f.Eof()) break;
    ReadLine(lineNum, f, s);
    if (f.Eof()) break;
    ReadLine(lineNum, f, s);
  }
}

}  // namespace

bool TDiracReader::ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const {
  return ReadAtomsOfOrbitals(fileName, atoms, lineNum, nullptr);
}

bool TDiracReader::ReadAtomsOfOrbitals(const std::string& fileName, TAtoms& atoms, int& lineNum,
                                       std::string* geometryNote) {
  // DIRAC prints the geometry in more than one module, and a restarted or follow-up run prints
  // it again: the spinors go with the last print before them (the first when none stands before).
  std::vector<int> prints;
  int orbitalsLine = 0;
  {
    TTextFile f(fileName);
    std::string s;
    ResetAndReadLine(lineNum, f, s);
    // (letter case counts: "Cartesian coordinates in XYZ format" follows each block in Angstrom)
    const auto isPrint = [](const std::string& t) { return t.find("Cartesian Coordinates") != std::string::npos; };
    while (FindLineIf(lineNum, f, s, [&](const std::string& t) { return isPrint(t) || ContainsText(t, kElectronicKey); })) {
      if (ContainsText(s, kElectronicKey)) {
        orbitalsLine = lineNum;
        break;
      }
      prints.push_back(lineNum);
      if (f.Eof()) break;
      ReadLine(lineNum, f, s);
    }
    if (orbitalsLine > 0) {
      // prints after the orbitals are compared, never taken
      while (!f.Eof()) {
        ReadLine(lineNum, f, s);
        if (FindLineIf(lineNum, f, s, isPrint)) prints.push_back(lineNum);
      }
    }
  }
  if (prints.empty()) return false;
  int taken = prints.front();
  for (int at : prints)
    if (at < orbitalsLine) taken = at;
  TTextFile f(fileName);
  std::string s;
  ResetAndReadLine(lineNum, f, s);
  std::vector<std::vector<double>> geometries;
  for (int at : prints) {
    if (lineNum > at) ResetAndReadLine(lineNum, f, s);  // a damaged block read past this one
    GoToLine(lineNum, f, s, at);
    if (at == taken) {
      ReadCoordinateBlock(f, lineNum, s, atoms);
      geometries.push_back(FlatCoordinates(atoms));
      if (!geometryNote) break;  // nothing to compare for
    } else if (geometryNote) {
      try {  // a block that cannot be read is only not compared
        TAtoms other;
        ReadCoordinateBlock(f, lineNum, s, other);
        geometries.push_back(FlatCoordinates(other));
      } catch (const std::exception&) {
      }
    }
  }
  atoms.SetSelfAsParentToAtoms();
  if (geometryNote) *geometryNote = GeometryNote(DistinctGeometries(geometries), taken, orbitalsLine);
  return true;
}

namespace {
bool IsD2hText(TTextFile& f, int& lineNum) {
  std::string s;
  ResetAndReadLine(lineNum, f, s);
  if (FindLine(lineNum, f, s, "Point group:")) return ContainsText(s, "D2h");
  ResetAndReadLine(lineNum, f, s);
  return FindLine(lineNum, f, s, "Represented as: D2h");
}
}  // namespace

int TDiracReader::LargeComponentFunctions(const std::string& fileName, int& line) {
  TTextFile f(fileName);
  std::string s;
  ResetAndReadLine(line, f, s);
  if (!FindLine(line, f, s, kBasisTableKey)) return -1;
  // The rows of the atom types, a rule, then the totals of each component.
  for (int k = 0; k < 200 && !f.Eof(); ++k) {
    ReadLine(line, f, s);
    if (!ContainsText(s, "large components")) continue;
    int count = -1;
    return TryStrToInt(GetToken(s, 2), count) && count >= 0 ? count : -1;
  }
  return -1;
}

namespace {
// The whole number after `marker` in s (blanks, "=" and ":" skipped), up to the next blank; -1
// when the marker is absent or the number is not a clean count.
int CountAfter(const std::string& s, std::string_view marker) {
  const size_t at = s.find(marker);
  if (at == std::string::npos) return -1;
  size_t p = at + marker.size();
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '=' || s[p] == ':')) ++p;
  size_t e = p;
  while (e < s.size() && s[e] != ' ' && s[e] != '\t' && s[e] != '\r') ++e;
  int v = -1;
  const auto r = std::from_chars(s.data() + p, s.data() + e, v);
  return p < e && r.ec == std::errc() && r.ptr == s.data() + e && v >= 0 ? v : -1;
}
}  // namespace

std::vector<TDiracReader::TElectronCount> TDiracReader::TElectronCounts::Others() const {
  std::vector<TElectronCount> found;
  for (const TElectronCount* c : {&Automatic, &Nuclear})
    if (c->Electrons >= 0) found.push_back(*c);
  return found;
}

TDiracReader::TElectronCounts TDiracReader::ElectronCounts(const std::string& fileName) {
  TElectronCounts counts;
  TTextFile f(fileName);
  std::string s;
  int line = 0;
  int nuclear = -1, nuclearLine = 0, charge = 0;
  bool chargeFound = false;
  // The first line of each kind; a damaged number leaves that count unstated.
  const auto take = [&](TElectronCount& c, std::string_view marker, const char* what) {
    if (c.Line > 0 || s.find(marker) == std::string::npos) return;
    c.Line = line;
    c.Electrons = CountAfter(s, marker);
    c.What = what;
  };
  ResetAndReadLine(line, f, s);
  for (;;) {
    take(counts.ClosedShell, "Closed shell SCF calculation with", "\"Closed shell SCF calculation with\"");
    take(counts.Automatic, "no. of electrons =", "\"no. of electrons =\"");
    if (nuclearLine == 0 && ContainsText(s, "Total charge of atoms =")) {
      nuclearLine = line;
      nuclear = CountAfter(s, "Total charge of atoms =");
    }
    if (!chargeFound && ContainsText(s, "Charge of molecule")) {
      chargeFound = true;
      // "Charge of molecule    =   2" or "* Charge of molecule : 0"; an ion may be negative.
      std::string t = s.substr(s.find("Charge of molecule") + std::strlen("Charge of molecule"));
      t = Trim(t);
      if (!t.empty() && (t[0] == '=' || t[0] == ':')) t = Trim(t.substr(1));
      if (!TryStrToInt(GetToken(t, 1), charge)) chargeFound = false;
    }
    if (ContainsText(s, "* Shell specifications:")) counts.OpenShell = true;
    if (f.Eof()) break;
    ReadLine(line, f, s);
  }
  if (nuclear >= 0 && chargeFound && nuclear - charge >= 0) {
    counts.Nuclear.Electrons = nuclear - charge;
    counts.Nuclear.Line = nuclearLine;
    counts.Nuclear.What = "the nuclear charges " + std::to_string(nuclear) + " less the charge " + std::to_string(charge);
  }
  return counts;
}

bool TDiracReader::TotalEnergy(const std::string& fileName, double& hartree, int& line) {
  TTextFile f(fileName);
  std::string s;
  int lineNum = 0;
  bool afterTable = false, readable = false;
  double value = 0;
  line = 0;
  ResetAndReadLine(lineNum, f, s);
  for (;;) {
    if (afterTable && IsSpinorHeader(s, false)) break;
    if (ContainsText(s, kBasisTableKey)) afterTable = true;
    // "   Total energy                             :    -107.72315554346288" (the restart's
    // "* REACMO: ... - Total energy: ..." gives the energy of the start vectors, not of this SCF)
    const std::string t = Trim(s);
    if (t.compare(0, 12, "Total energy") == 0) {
      const std::string rest = Trim(t.substr(12));
      if (!rest.empty() && rest[0] == ':') {
        line = lineNum;
        readable = ParseNumber(Trim(rest.substr(1)), value) && std::isfinite(value);
      }
    }
    if (f.Eof()) break;
    ReadLine(lineNum, f, s);
  }
  if (!readable) {
    line = 0;
    return false;
  }
  hartree = value;
  return true;
}

bool TDiracReader::IsD2h(const std::string& fileName, int& lineNum) {
  TTextFile f(fileName);
  return IsD2hText(f, lineNum);
}

// ---- bases ----------------------------------------------------------------------------------------

std::unique_ptr<TShellBasis> LoadDiracLargeShellBasis(const std::string& basisFileName, TAtoms* atoms) {
  std::vector<TLibraryShell> shells;
  try {
    shells = ReadBasisLibrary(ReadTextFileLines(basisFileName), basisFileName);
  } catch (const std::exception& e) {
    throw EDiracReadError(std::string("The basis file \"basis.L\" cannot be read: ") + e.what());
  }
  auto basis = std::make_unique<TShellBasis>(atoms, true);
  std::map<std::string, bool> done;
  for (int i = 0; i < atoms->Count(); ++i) {
    TAtom* atom = atoms->Get(i);
    const std::string key = LowerCase(Trim(atom->Name));
    if (done.count(key)) continue;  // later atoms of the name take the first one's shells
    done[key] = true;
    const std::string element = LowerCase(ElementOf(atom->Name));
    auto matches = [&](const std::string& want) {
      std::vector<const TLibraryShell*> r;
      for (const TLibraryShell& s : shells)
        if (LowerCase(Trim(s.AtomName)) == want) r.push_back(&s);
      return r;
    };
    std::vector<const TLibraryShell*> own = matches(key);
    if (own.empty() && !element.empty() && element != key) own = matches(element);
    if (own.empty())
      throw EDiracReadError("The basis file \"basis.L\" has no basis for atom " + Trim(atom->Name1) + " (number " +
                            std::to_string(i + 1) + ")");
    std::stable_sort(own.begin(), own.end(), [](const TLibraryShell* a, const TLibraryShell* b) { return a->L < b->L; });
    for (const TLibraryShell* s : own) {
      std::vector<std::array<double, 2>> pairs;
      for (size_t k = 0; k < s->Exps.size() && k < s->Coefs.size(); ++k) pairs.push_back({s->Exps[k], s->Coefs[k]});
      basis->Add(s->L, pairs, atom, false, s->RenormFactor);
    }
  }
  return basis;
}

std::unique_ptr<TShellBasis> MakeSmallComponentBasis(const TShellBasis& large, TAtoms* smallAtoms) {
  auto small = std::make_unique<TShellBasis>(smallAtoms, true);
  if (!large.Atoms || !smallAtoms) return small;
  const int n = std::min(large.Atoms->Count(), smallAtoms->Count());
  for (int a = 0; a < n; ++a) {
    const TAtom* atomL = large.Atoms->Get(a);
    TAtom* atomS = smallAtoms->Get(a);
    for (int L = 0; L <= kMaxSmallL; ++L) {
      std::vector<double> exps;
      for (int l : {L - 1, L + 1}) {
        if (l < 0) continue;
        for (int i = 0; i < large.Count(); ++i) {
          const TShellBasisFunction* s = large.Get(i);
          if (s->Atom != atomL || s->L != l) continue;
          for (int k = 0; k < s->Exps->Count(); ++k) {
            const double e = s->Exps->GetItems(k);
            const bool seen = std::any_of(exps.begin(), exps.end(), [&](double x) { return std::fabs(x - e) < kSameExponent; });
            if (!seen) exps.push_back(e);
          }
        }
      }
      for (double e : exps) small->Add(L, std::vector<std::array<double, 2>>{{e, 1.0}}, atomS, false);
    }
  }
  return small;
}

// ---- renumbering ----------------------------------------------------------------------------------

TDiracRenumbering TDiracReader::GetRenumbering(const std::string& fileName, bool isD2h, const TBasis& basisL,
                                               const TBasis* basisS) {
  TDiracRenumbering r;
  const int nL = basisL.Size();
  TAtoms* atomsL = basisL.ParentAtoms;
  TAtoms* atomsS = basisS ? basisS->ParentAtoms : nullptr;
  const int nAtoms = atomsL ? atomsL->Count() : 0;

  using TRule = TDiracRenumbering::TRule;
  TRule rule = TRule::None;
  if (isD2h && nAtoms == 2) rule = TRule::Diatomic;
  else if (nAtoms == 5) rule = TRule::FiveAtoms;
  else if (isD2h && nAtoms == 7) rule = TRule::SevenAtoms;

  if (rule != TRule::None) {
    auto listing = [&](TAtoms& atoms) { return rule == TRule::Diatomic ? DiatomicListing(atoms) : PairListing(atoms); };
    std::vector<int> large = listing(*atomsL);
    if (IsCompletePermutation(large, nL)) {
      r.Rule = rule;
      r.Large = std::move(large);
      if (basisS && atomsS && basisS->Size() > 0) {
        std::vector<int> small = listing(*atomsS);
        if (IsCompletePermutation(small, basisS->Size()))
          r.Small = std::move(small);
        else
          r.Warnings.push_back(std::string("The ") + RuleName(rule) +
                               " renumbering does not fit the small-component basis; its coefficients are read in "
                               "the order DIRAC printed them.");
      }
      return r;
    }
    r.Warnings.push_back(std::string("The ") + RuleName(rule) +
                         " renumbering of DIRAC's functions does not fit the basis of this molecule (the atoms it "
                         "pairs have different shells); the coefficients are read in the order DIRAC printed them.");
  }

  const std::string subst = FindCompanionFile(fileName, "subst");
  if (!subst.empty()) {
    r.Rule = TRule::Subst;
    r.Large = ReadSubst(subst, nL);
    if (basisS && atomsS && basisS->Size() > 0) {
      const std::vector<int> order = AtomBlockOrder(r.Large, *atomsL);
      bool ok = !order.empty() && atomsS->Count() == atomsL->Count();
      std::vector<int> small;
      if (ok) {
        for (int a : order) {
          const TAtom* at = atomsS->Get(a);
          for (int p = at->FirstPosInOccLst; p <= at->LastPosInOccLst; ++p) small.push_back(p);
        }
        ok = IsCompletePermutation(small, basisS->Size());
      }
      if (ok)
        r.Small = std::move(small);
      else
        r.Warnings.push_back(
            "The \"subst\" file reorders functions within atoms, which cannot be carried over to the "
            "small-component basis; its coefficients are read in the order DIRAC printed them.");
    }
  }
  return r;
}

std::vector<std::string> TDiracReader::RenumberingListing(const std::vector<int>& perm, TAtoms& atoms) {
  std::vector<std::string> lines;
  TAOStructure structure(atoms, kDiracAOsOrdering);
  const std::vector<std::string> names = structure.GetAOsNames();
  for (int p : perm)
    lines.push_back(std::to_string(p + 1) + "   " +
                    (p >= 0 && p < static_cast<int>(names.size()) ? names[static_cast<size_t>(p)] : std::string("?")));
  return lines;
}

// ---- spinors --------------------------------------------------------------------------------------

std::unique_ptr<TBiSpinorMOsSet> TDiracReader::ReadSpinorMOs(const std::string& fileName, TAtoms* atomsL,
                                                             TAtoms* atomsS, const TBasis& basisL, const TBasis* basisS,
                                                             bool readPositrons, int& lineNum,
                                                             std::vector<std::string>* warnings, TListingEnd* end) {
  TListingEnd ended;
  auto set = NewObj<TBiSpinorMOsSet>();
  set->AOsOrdering = kDiracAOsOrdering;
  set->Name = "DIRAC spinors";
  set->SetHasEnergy(true);
  set->SetAtomsL(atomsL);
  set->AtomsS = atomsS;
  std::unique_ptr<TCustomOrbitals> list = set->CreateChildOrbs();
  const int nL = basisL.Size();
  const int nS = basisS ? basisS->Size() : 0;

  TTextFile f(fileName);
  const bool d2h = IsD2hText(f, lineNum);
  TDiracRenumbering perm = GetRenumbering(fileName, d2h, basisL, basisS);
  if (warnings) warnings->insert(warnings->end(), perm.Warnings.begin(), perm.Warnings.end());
  std::vector<double> normL(static_cast<size_t>(nL)), normS(static_cast<size_t>(nS));
  for (int i = 0; i < nL; ++i) normL[static_cast<size_t>(i)] = GetInverseAONorm(basisL.Get(i)->m);
  for (int i = 0; i < nS; ++i) normS[static_cast<size_t>(i)] = GetInverseAONorm(basisS->Get(i)->m);

  std::string s;
  std::string label = d2h ? "e1g" : "e1";
  ResetAndReadLine(lineNum, f, s);
  if (d2h && FileContainsText(fileName, "No orbital string specified in fermion ircop E1g") &&
      FindLine(lineNum, f, s, "No orbital string specified in fermion ircop E1g"))
    label = "e1u";

  // Where each fermion irrep's spinors begin in the list (numbering restarts at 1 in each).
  std::vector<int> blockStarts;
  // Whether each spinor of the list is an electronic solution (not a positronic one).
  std::vector<char> electronic;
  const bool everySpinor = PrintsEverySpinor(f, lineNum);
  ResetAndReadLine(lineNum, f, s);
  if (FindLine(lineNum, f, s, kBasisTableKey)) {
    const char* switchKey = readPositrons ? "* Positronic eigenvalue no.  1" : "Electronic eigenvalue no.  1";
    int lastElectronic = 0, lastPositronic = 0;
    // Whether the file goes on after the last spinor read with something other than the listing.
    bool goesOn = true;
    // Right after a spinor's coefficients and the blank line that ends them: more coefficient
    // lines there mean a blank line inside the block, and a spinor's "====" rule means its header
    // was lost; either would drop numbers without a word.
    bool afterSpinor = false;
    while (FindLineIf(lineNum, f, s, [&](const std::string& t) {
      if (afterSpinor && !IsEmptyStr(t)) {
        if (IsCoefficientLine(t))
          throw EDiracReadError("A coefficient line after the blank line that ends the coefficients of the " +
                                std::to_string(list->Count()) + ". spinor listed" + LineText(lineNum));
        if (t.compare(0, 4, "====") == 0)
          throw EDiracReadError("A spinor's rule without its header, after the " + std::to_string(list->Count()) +
                                ". spinor listed" + LineText(lineNum));
        afterSpinor = false;
      }
      if (IsSpinorHeader(t, readPositrons)) return true;
      if (!goesOn && !IsListingLayout(t)) goesOn = true;
      return false;
    })) {
      ended.Line = lineNum;
      try {
        // Each irrep numbers its spinors 1, 2, 3, ...: a gap is a spinor whose header was lost, and
        // its coefficients would otherwise be dropped without a word.
        {
          const bool electronic = ContainsText(s, kElectronicKey);
          int& last = electronic ? lastElectronic : lastPositronic;
          const size_t no = s.find("no.");
          const size_t colon = no == std::string::npos ? std::string::npos : s.find(':', no);
          int number = 0;
          if (colon == std::string::npos || !TryStrToInt(Trim(s.substr(no + 3, colon - no - 3)), number))
            throw EDiracReadError("An unreadable spinor number" + LineText(lineNum));
          if (everySpinor && number != 1 && number != last + 1)
            throw EDiracReadError("Spinor " + std::to_string(number) + " where spinor " + std::to_string(last + 1) +
                                  " or the first of the next irrep was expected" + LineText(lineNum));
          last = number;
        }
        if (ContainsText(s, "Electronic eigenvalue no.  1")) blockStarts.push_back(list->Count());
        const bool isElectronic = ContainsText(s, kElectronicKey);
        if (d2h && list->Count() > 0 && ContainsText(s, switchKey)) label = "e1u";
        auto spinor = std::make_unique<TBiSpinorMO>(nL, nS);
        spinor->SetSymmetry(label);
        const std::string energyText = Trim(Copy(s, 32, static_cast<int>(s.size())));
        double energy = 0;
        if (!ParseNumber(energyText, energy))
          throw EDiracReadError("An unreadable spinor energy \"" + energyText + "\"" + LineText(lineNum));
        spinor->Energy = energy * kEVPerHartree;
        TBiSpinor& c = spinor->OccListB;
        ReadLine(lineNum, f, s);
        ReadLine(lineNum, f, s);
        while (!IsEmptyStr(s) && s.find("==") == std::string::npos) {
          int idx = IntInColumns(s, 1, 8, lineNum, "function number") - 1;
          const bool large = s.size() >= 11 && s[10] == 'L';
          double v[4];
          if (ReadTouchingNumbers(s, 24, v, 4, lineNum) < 4)
            throw EDiracReadError("A coefficient line with fewer than four numbers" + LineText(lineNum));
          if (large) {
            if (idx < 0 || idx >= nL)
              throw EDiracReadError("Function " + std::to_string(idx + 1) + " is outside the large-component basis of " +
                                    std::to_string(nL) + " functions" + LineText(lineNum));
            if (!perm.Large.empty()) idx = perm.Large[static_cast<size_t>(idx)];
            const double f0 = normL[static_cast<size_t>(idx)];
            const double d = f0 != 0 ? f0 : 1.0;
            c.Large.Alpha[static_cast<size_t>(idx)] = {v[0] / d, v[1] / d};
            c.Large.Beta[static_cast<size_t>(idx)] = {v[2] / d, v[3] / d};
          } else {
            idx -= nL;
            if (idx < 0 || idx >= nS)
              throw EDiracReadError("Function " + std::to_string(idx + nL + 1) +
                                    " is outside the small-component basis (functions " + std::to_string(nL + 1) + " to " +
                                    std::to_string(nL + nS) + ")" + LineText(lineNum));
            if (!perm.Small.empty()) idx = perm.Small[static_cast<size_t>(idx)];
            const double f0 = normS[static_cast<size_t>(idx)];
            const double d = f0 != 0 ? f0 : 1.0;
            c.Small.Alpha[static_cast<size_t>(idx)] = {v[0] / d, v[1] / d};
            c.Small.Beta[static_cast<size_t>(idx)] = {v[2] / d, v[3] / d};
          }
          ReadLine(lineNum, f, s);
        }
        list->AddOrb(std::move(spinor));
        electronic.push_back(isElectronic ? 1 : 0);
      } catch (const EDiracReadError&) {
        // A line of the listing that cannot be read is where the file was cut when it is the last.
        if (f.Eof()) throw EFileEnded();
        throw;
      }
      ended.Line = lineNum;
      goesOn = !IsListingLayout(s);
      afterSpinor = true;
      if (f.Eof()) break;
      ReadLine(lineNum, f, s);
    }
    // The search ran to the file's end (lineNum is its last line).  A listing with nothing after
    // it, or a "Vector print" banner without a single spinor, is what a cut leaves.
    if (list->Count() == 0) ended.Line = lineNum;
    if (!goesOn || (list->Count() == 0 && FileContainsText(fileName, "Vector print"))) throw EFileEnded();
  }
  if (end) *end = ended;

  // Occupations: the first n spinors are doubly occupied.
  auto occupy = [&](int n) {
    for (int i = 0; i < n && i < list->Count(); ++i) list->Get(i)->OccupationNum = 2;
  };
  const TElectronCounts counts = ElectronCounts(fileName);
  ResetAndReadLine(lineNum, f, s);
  const bool closedShellLine = FindLine(lineNum, f, s, "Closed shell SCF calculation with");
  if (closedShellLine) {
    int electrons = -1;
    for (int n = 1; n < 10; ++n)
      if (GetToken(s, n) == "with" && TryStrToInt(GetToken(s, n + 1), electrons)) break;
    if (ContainsText(s, "orbitals")) {
      occupy(IntInColumns(s, 56, 5, lineNum, "number of closed-shell orbitals"));
    } else {
      // "3 orbitals in Fermion irrep 1 and    4 orbitals in Fermion irrep 2": each irrep's count
      // occupies the first spinors of that irrep's block, not the first of the whole list.
      ReadLine(lineNum, f, s);
      const std::vector<std::pair<int, int>> perIrrep = ClosedShellsPerIrrep(s);
      if (perIrrep.empty()) occupy(IntInColumns(s, 1, 8, lineNum, "number of closed-shell orbitals"));
      // Without the gerade spinors in the listing, the first block is the ungerade irrep (2).
      const int firstIrrep = d2h && !blockStarts.empty() && list->Count() > 0 &&
                                     list->Get(0)->Symmetry() == "e1u" ? 2 : 1;
      int placed = 0;
      for (const auto& [irrep, n] : perIrrep) {
        const int block = irrep - firstIrrep;
        if (block < 0 || block >= static_cast<int>(blockStarts.size()) || n < 0) continue;
        const int from = blockStarts[static_cast<size_t>(block)];
        const int to = block + 1 < static_cast<int>(blockStarts.size()) ? blockStarts[static_cast<size_t>(block) + 1]
                                                                        : list->Count();
        for (int i = from; i < from + n && i < to; ++i) {
          list->Get(i)->OccupationNum = 2;
          ++placed;
        }
      }
      if (!perIrrep.empty() && 2 * placed != electrons && warnings)
        warnings->push_back("The output states " + std::to_string(electrons) + " electrons; the spinors it lists hold " +
                            std::to_string(2 * placed) + " of them.");
    }
  }
  // The output states the SCF's electrons more than once.  Of a closed-shell run every such count
  // is the total: where they disagree the file contradicts itself, which is said (the SCF's own
  // line sets the occupations); where the SCF's line is missing the others set them without a
  // word if they agree, and the load is refused if they do not.  Where no line states them at
  // all, nothing can be occupied, which is said rather than passed off as a run without
  // electrons.
  if (!counts.OpenShell) {
    const std::vector<TElectronCount> others = counts.Others();
    const auto said = [](const TElectronCount& c) {
      return std::to_string(c.Electrons) + " electrons in line " + std::to_string(c.Line) + " (" + c.What + ")";
    };
    if (closedShellLine && counts.ClosedShell.Electrons >= 0) {
      std::string differ;
      for (const TElectronCount& c : others)
        if (c.Electrons != counts.ClosedShell.Electrons) differ += (differ.empty() ? "" : ", ") + said(c);
      if (!differ.empty() && warnings)
        warnings->push_back("The output states " + said(counts.ClosedShell) + ", but " + differ +
                            "; the occupations follow line " + std::to_string(counts.ClosedShell.Line) + ".");
    } else if (!closedShellLine && others.empty()) {
      if (warnings)
        warnings->push_back("The number of electrons was not found: the output holds no line \"Closed shell SCF "
                            "calculation with ... electrons\" and no other count of the SCF's electrons, so no spinor "
                            "is occupied.");
    } else if (!closedShellLine) {
      std::string all;
      bool agree = true;
      for (const TElectronCount& c : others) {
        all += (all.empty() ? "" : ", ") + said(c);
        agree = agree && c.Electrons == others.front().Electrons;
      }
      if (!agree)
        throw EDiracReadError("The line \"Closed shell SCF calculation with ... electrons\" that sets the occupations is "
                              "missing, and the output's other counts of electrons disagree: " + all + ".");
      // The closed shells are the spinors of lowest energy (electronic ones), wherever the
      // listing puts them.
      const int electrons = others.front().Electrons;
      std::vector<int> order;
      for (int i = 0; i < list->Count(); ++i)
        if (electronic[static_cast<size_t>(i)]) order.push_back(i);
      std::stable_sort(order.begin(), order.end(),
                       [&](int a, int b) { return list->Get(a)->Energy < list->Get(b)->Energy; });
      const int pairs = std::min(electrons / 2, static_cast<int>(order.size()));
      for (int k = 0; k < pairs; ++k) list->Get(order[static_cast<size_t>(k)])->OccupationNum = 2;
      if (end) end->ElectronsFromOtherCounts = electrons;
    }
  }
  // (a fast byte search first: the line scan of a whole large output only when the text is there)
  ResetAndReadLine(lineNum, f, s);
  if (FileContainsText(fileName, "* Shell specifications:") && FindLine(lineNum, f, s, "* Shell specifications:")) {
    for (int k = 0; k < 5; ++k) ReadLine(lineNum, f, s);
    const int n = IntInColumns(s, 22, 8, lineNum, "number of closed-shell electrons") / 2;
    ReadLine(lineNum, f, s);
    occupy(n);
  }
  TCustomOrbitals* l = list.release();
  set->SetLists(l, l);
  return set;
}

// ---- one-component coefficients and energies ------------------------------------------------------

std::unique_ptr<TMOsSet> TDiracReader::ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* /*basis*/,
                                               int& lineNum) const {
  auto set = NewObj<TMOsSet>();
  set->AOsOrdering = kDiracAOsOrdering;
  set->Atoms = &atoms;
  set->OwnAtoms = false;
  set->SetHasEnergy(true);
  TTextFile f(fileName);
  std::string s;
  ResetAndReadLine(lineNum, f, s);
  if (!FindLine(lineNum, f, s, kBasisTableKey)) return set;
  ReadLine(lineNum, f, s);
  int total = 0;
  for (int a = 0; a < atoms.Count(); ++a) {
    ReadLine(lineNum, f, s);
    const int count = IntInColumns(s, 32, 8, lineNum, "number of functions");
    TAtom* atom = atoms.Get(a);
    atom->FirstPosInOccLst = total;
    atom->LastPosInOccLst = total + count - 1;
    total += count;
    auto aos = std::make_unique<TAOs>(true);
    const size_t bar = s.find('|');
    if (bar != std::string::npos) {
      size_t p = bar + 1;
      while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        int n = 0;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
          n = std::min(n * 10 + (s[p] - '0'), 100000);
          ++p;
        }
        if (p >= s.size()) break;
        const int L = StrToL(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s[p])))));
        ++p;
        const auto codes = GetShellAOCodes(L, false, kDiracAOsOrdering, true);
        if (!codes) break;
        for (int k = 0; k < n; ++k)
          for (int code : *codes) aos->Add(0, code);
      }
    }
    atom->ReplaceAOs(std::move(aos));
  }
  set->SetAOs(nullptr);
  if (!FindLine(lineNum, f, s, "No. of negative energy orbitals (NPSH):")) return set;
  const int count = IntInColumns(s, 40, 6, lineNum, "number of orbitals");
  if (count < 0 || total < 0 || static_cast<long long>(count) * std::max(total, 1) > 50'000'000LL)
    throw EDiracReadError("The output announces " + std::to_string(count) + " orbitals of " + std::to_string(total) +
                          " functions, more than can be read" + LineText(lineNum));
  std::unique_ptr<TCustomOrbitals> list = set->CreateChildOrbs();
  for (int i = 0; i < count; ++i) list->AddOrb(std::make_unique<TMO>(total));
  FindLine(lineNum, f, s, kElectronicKey);
  while (ContainsText(s, kElectronicKey)) {
    const int num = IntInColumns(s, 28, 3, lineNum, "orbital number");
    if (num < 1 || num > list->Count())
      throw EDiracReadError("Orbital " + std::to_string(num) + " is outside the " + std::to_string(list->Count()) +
                            " orbitals announced" + LineText(lineNum));
    TCustomOrbital* mo = list->Get(num - 1);
    double e = 0;
    const std::string energyText = Trim(Copy(s, 32, static_cast<int>(s.size())));
    if (!ParseNumber(energyText, e)) throw EDiracReadError("An unreadable orbital energy" + LineText(lineNum));
    mo->Energy = e * kEVPerHartree;
    ReadLine(lineNum, f, s);
    ReadLine(lineNum, f, s);
    while (!IsEmptyStr(s)) {
      const int fn = IntInColumns(s, 1, 8, lineNum, "function number");
      if (fn < 1 || fn > mo->Size()) {
        TCustomOrbitals* l = list.release();
        set->SetLists(l, l);
        return nullptr;
      }
      mo->OccList[static_cast<size_t>(fn - 1)] = CopyToFloat(s, 25, 14);
      ReadLine(lineNum, f, s);
    }
    if (f.Eof()) break;
    ReadLine(lineNum, f, s);
  }
  // Occupations: the closed-shell count as printed, not halved.
  auto occupy = [&](int n) {
    for (int i = 0; i < n && i < list->Count(); ++i) list->Get(i)->OccupationNum = 2;
  };
  ResetAndReadLine(lineNum, f, s);
  if (FindLine(lineNum, f, s, "Closed shell SCF calculation with")) {
    ReadLine(lineNum, f, s);
    occupy(IntInColumns(s, 1, 8, lineNum, "number of closed-shell orbitals"));
  }
  ResetAndReadLine(lineNum, f, s);
  if (FindLine(lineNum, f, s, "* Shell specifications:")) {
    for (int k = 0; k < 5; ++k) ReadLine(lineNum, f, s);
    occupy(IntInColumns(s, 22, 8, lineNum, "number of closed-shell electrons"));
  }
  TCustomOrbitals* l = list.release();
  set->SetLists(l, l);
  return set;
}

std::unique_ptr<TRealList> TDiracReader::GetEnergies(const std::string& fileName, int& lineNum, int& nG, int& nU) {
  auto r = std::make_unique<TRealList>();
  const bool d2h = IsD2h(fileName, lineNum);
  TTextFile f(fileName);
  std::string s;
  nG = 0;
  nU = 0;
  ResetAndReadLine(lineNum, f, s);
  int firstCount = -1;
  int ones = 0;
  if (FindLine(lineNum, f, s, kBasisTableKey)) {
    while (FindLineIf(lineNum, f, s, [](const std::string& t) { return IsSpinorHeader(t, false); })) {
      if (ContainsText(s, "Electronic eigenvalue no.  1") && ++ones == 2) firstCount = r->Count();
      double e = 0;
      const std::string energyText = Trim(Copy(s, 32, static_cast<int>(s.size())));
      if (!ParseNumber(energyText, e)) throw EDiracReadError("An unreadable spinor energy" + LineText(lineNum));
      r->Add(e);
      if (f.Eof()) break;
      ReadLine(lineNum, f, s);
    }
  }
  if (d2h && firstCount >= 0) {
    nG = firstCount;
    nU = r->Count() - firstCount;
  } else {
    nG = r->Count();
    nU = 0;
  }
  return r;
}

const TDiracReader& DiracReader() {
  static const TDiracReader kind;
  return kind;
}

}  // namespace zt
