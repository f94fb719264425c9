// Q-Chem reader: the geometry and basis listing, and the excited states.
#include "import/qchem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "basis/shellbasis.h"
#include "chem/ecp.h"
#include "chem/elements.h"
#include "chem/molecule3d.h"
#include "core/codepage.h"
#include "core/energy.h"
#include "core/format.h"
#include "core/textutil.h"
#include "import/qchemtext.h"
#include "import/runs.h"
#include "orbitals/spectra.h"

namespace zt {

using namespace qchemtext;

EQchemReadError::EQchemReadError(int lineNum, const std::string& cause)
    : EErrorReading("Error in line " + IntToStr(lineNum) + ": " + cause), cause_(cause), lineNum_(lineNum) {}

namespace {

// Blank- or tab-separated tokens of a line.
std::vector<std::string_view> Tokens(std::string_view s) {
  std::vector<std::string_view> t;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > b) t.push_back(s.substr(b, i - b));
  }
  return t;
}

[[noreturn]] void BasisListingError(int lineNum, const std::string& cause) {
  throw EBasisReadError(std::string(qchem_text::kBasisListingError) + kCR + "Line " + IntToStr(lineNum) + ": " + cause);
}

int ShellLetterToL(char c) {
  switch (c) {
    case 'S': return 0;
    case 'P': return 1;
    case 'D': return 2;
    case 'F': return 3;
    case 'G': return 4;
    default: return -1;
  }
}

// The rows of "Standard Nuclear Orientation" (the title line is current): index, element and
// the three coordinates in Angstrom.  Q-Chem 5 writes the coordinates in 17-character fields and
// older versions in 13-character ones, so the numbers are taken as the tokens after the element.
void ReadGeometry(TOutFile& q, TAtoms& atoms) {
  q.Skip(3);
  int k = 0;
  while (!ContainsCI(q.S(), "-----")) {
    const std::vector<std::string_view> t = Tokens(q.S());
    double xyz[3] = {0, 0, 0};
    if (t.size() < 5 || !TryNumber(t[2], xyz[0]) || !TryNumber(t[3], xyz[1]) || !TryNumber(t[4], xyz[2]))
      BasisListingError(q.LineNum(), "a row of the geometry table cannot be read");
    TAtom* atom = nullptr;
    if (k < atoms.Count()) {
      atom = atoms.Get(k);
    } else {
      auto made = std::make_unique<TAtom>();
      made->Number = k + 1;
      made->Name1 = std::string(t[1]);
      atom = made.get();
      atoms.Add(std::move(made));
    }
    atom->SetName(t[1]);
    // Q-Chem names the element only; its number is the nuclear charge (the core of an effective
    // core potential is taken off when the load finishes).
    const int z = GetAtomsData().GetAtomData(t[1]).Number;
    atom->Charge = z >= 1 ? z : -1;
    atom->X = xyz[0] / kBohrToAngstrom;
    atom->Y = xyz[1] / kBohrToAngstrom;
    atom->Z = xyz[2] / kBohrToAngstrom;
    ++k;
    q.Next();
  }
}

// The first atom of the list named like `atom` (trimmed, letter case ignored).
TAtom* FirstOfElement(const TAtoms& atoms, const TAtom* atom) {
  const std::string name = Trim(atom->Name);
  for (int i = 0; i < atoms.Count(); ++i)
    if (SameText(Trim(atoms.Get(i)->Name), name)) return atoms.Get(i);
  return nullptr;
}

// An atom that the listing has no block for takes copies of the shells of the first atom of its
// element (when that atom has shells).
void CopyShellsOfElement(TShellBasis& shells, const TAtoms& atoms, TAtom* atom) {
  TAtom* first = FirstOfElement(atoms, atom);
  if (!first || first == atom) return;
  std::unique_ptr<TShellBasis> copies = shells.GetBasisFunctionsForAtom(first)->GetCopyForAtom(atom);
  while (copies->Count() > 0) shells.Add(copies->Extract(0));
}

// The listing after the "$basis" line (current) up to "$end".
void ReadListing(TOutFile& q, TAtoms& atoms, TShellBasis& shells, bool is6D, bool is10F, bool is15G) {
  int pos = 0;
  q.Next();
  while (!ContainsCI(q.S(), "$end")) {
    const std::vector<std::string_view> head = Tokens(q.S());
    const std::string label = head.empty() ? std::string() : std::string(head[0]);
    while (pos < atoms.Count() && !SameText(Trim(atoms.Get(pos)->Name), label)) {
      CopyShellsOfElement(shells, atoms, atoms.Get(pos));
      ++pos;
    }
    if (pos >= atoms.Count())
      BasisListingError(q.LineNum(), "the block of \"" + label + "\" belongs to no atom of the geometry");
    TAtom* atom = atoms.Get(pos++);
    q.Next();
    while (!ContainsCI(q.S(), "****")) {
      const std::string shellLine = q.S();
      const std::string letters = UpperCase(Trim(GetTextBeforeNumber(shellLine)));
      int n = 0;
      if (letters.empty() || !TryInt(Col(shellLine, 6, 3), n) || n < 1)
        BasisListingError(q.LineNum(), "a shell line cannot be read");
      for (char c : letters)
        if (ShellLetterToL(c) < 0) throw EUnknownBasisFunctionType(qchem_text::kUnknownBasisType);
      // (exponent, coefficient of letter k) per primitive; the number of primitives is bounded by
      // the lines that follow, since each one is read before it is kept.
      std::vector<std::vector<double>> prims;
      for (int i = 0; i < n; ++i) {
        q.Next();
        const std::vector<std::string_view> t = Tokens(q.S());
        if (t.size() < letters.size() + 1) BasisListingError(q.LineNum(), "a primitive line has too few numbers");
        std::vector<double> v(letters.size() + 1);
        for (size_t j = 0; j < v.size(); ++j)
          if (!TryNumber(t[j], v[j])) BasisListingError(q.LineNum(), "a number of a primitive line cannot be read");
        prims.push_back(std::move(v));
      }
      for (size_t k = 0; k < letters.size(); ++k) {
        const int L = ShellLetterToL(letters[k]);
        std::vector<std::array<double, 2>> pairs;
        pairs.reserve(prims.size());
        for (const auto& p : prims) pairs.push_back({p[0], p[k + 1]});
        const bool pure = L < 2 || (L == 2 && !is6D) || (L == 3 && !is10F) || (L == 4 && !is15G);
        shells.Add(L, pairs, atom, pure);
      }
      q.Next();
    }
    q.Next();
  }
  for (; pos < atoms.Count(); ++pos) CopyShellsOfElement(shells, atoms, atoms.Get(pos));
}

inline void SetBar(IProgressBar* bar, int position) {
  if (bar) bar->SetPosition(position);
}

bool IsNumberWithPoint(std::string_view s, double& v) {
  s = TrimSV(s);
  return s.find('.') != std::string_view::npos && TryNumber(s, v);
}

// The text after the first `c` of s; empty when there is none.
std::string_view After(std::string_view s, char c) {
  const size_t p = s.find(c);
  return p == std::string_view::npos ? std::string_view() : s.substr(p + 1);
}

// One side of an amplitude: "D(   33)" -> orbital 33, "S( 1)" -> nBeta + 1, "V( 2)" -> nAlpha + 2.
int AmplitudeOrbital(std::string_view part, int nAlpha, int nBeta, int lineNum) {
  const size_t open = part.find('(');
  const size_t close = open == std::string_view::npos ? open : part.find(')', open);
  int n = 0;
  if (close == std::string_view::npos || !TryInt(part.substr(open + 1, close - open - 1), n) || n < 0 ||
      n > 100000000)
    throw EQchemReadError(lineNum, "an amplitude names no orbital");
  const std::string_view before = TrimSV(part.substr(0, open));
  const char range = before.empty() ? ' ' : before.back();
  switch (range) {
    case 'D': return n;
    case 'S': return nBeta + n;
    case 'V': return nAlpha + n;
    default: return n;
  }
}

// The states after the line where the method was named (current).
// The states are numbered from 1 on and their listing ends with a rule: a header damaged or lost
// is told by the number of the next one, or by a line that is neither a header nor the rule.
void ReadStates(TOutFile& q, TCISCalculatedSpectr& spectrum, int nAlpha, int nBeta) {
  // where a lost header may stand: after the method's line, or after the state before
  int lostFrom = q.LineNum();
  if (!q.FindAll("Excited state", "excitation energy", "=")) return;
  bool first = true;
  int expected = 1;
  for (;; ++expected) {
    auto owned = NewObj<TCISExcitedState>();
    TCISExcitedState& state = *owned;
    const std::string head = q.S();
    {
      const size_t p = FindCI(head, "Excited state");
      const std::vector<std::string_view> t = Tokens(std::string_view(head).substr(p + 13));
      int number = 0;
      if (!t.empty()) {
        std::string_view n = t[0];
        if (!n.empty() && n.back() == ':') n.remove_suffix(1);
        if (TryInt(n, number)) state.Number = number;
      }
      if (number != expected) {
        q.LineNum() = lostFrom;
        throw EQchemReadError(lostFrom, "the header of excited state " + IntToStr(expected) + " was expected here");
      }
    }
    double energy = 0;
    {
      const std::vector<std::string_view> t = Tokens(After(head, '='));
      if (t.empty() || !TryNumber(t[0], energy)) throw EQchemReadError(q.LineNum(), "the state's energy cannot be read");
    }
    state.SetEnergy(energy);
    // The total energy stands in the line after the header: searching further would take the
    // next state's and lose a state without a word.
    if (!q.TryNext() || !ContainsCI(q.S(), "Total energy"))
      throw EQchemReadError(q.LineNum(), "the state has no total energy");
    if (first) {
      const std::string_view text = After(q.S(), ':');
      double total = 0;
      bool read = IsNumberWithPoint(text, total);
      // Q-Chem 5 writes the unit after the number ("... -382.16787224 au").
      if (!read && ContainsCI(q.S(), "Total energy for state")) {
        const std::vector<std::string_view> t = Tokens(text);
        read = !t.empty() && IsNumberWithPoint(t[0], total);
      }
      if (read) spectrum.RefEnergy = total * kEVPerHartree - energy;
    }
    q.Next();
    if (ContainsCI(q.S(), "Multiplicity") || ContainsCI(q.S(), "<S**2>")) {
      state.SetSpinSymm(std::string(After(q.S(), ':')));
      q.Next();
    }
    q.Next();
    double f = 0;
    if (!TryNumber(After(q.S(), ':'), f)) throw EQchemReadError(q.LineNum(), "the oscillator strength cannot be read");
    state.OscillForce = f;
    q.Next();
    int spin = 0;
    while (!IsEmptyStr(q.S())) {
      const std::string_view line = q.S();
      const size_t arrow = line.find("-->");
      const size_t amp = arrow == std::string_view::npos ? arrow : FindCI(line.substr(arrow), "amplitude");
      if (amp == std::string_view::npos) throw EQchemReadError(q.LineNum(), "an amplitude line cannot be read");
      const int from = AmplitudeOrbital(line.substr(0, arrow), nAlpha, nBeta, q.LineNum());
      const int to = AmplitudeOrbital(line.substr(arrow + 3, amp - 3), nAlpha, nBeta, q.LineNum());
      const std::vector<std::string_view> t = Tokens(After(line, '='));
      double coef = 0;
      if (t.empty() || !TryNumber(t[0], coef)) throw EQchemReadError(q.LineNum(), "an amplitude cannot be read");
      if (t.size() < 2)
        spin = 0;
      else if (SameText(t[1], "alpha"))
        spin = kSpinAlpha;
      else if (SameText(t[1], "beta"))
        spin = kSpinBeta;
      state.ExAmplitudesVectors()
          ->GetOrAddInNilWithTitle(1, SpinLetter(spin) + SpinLetter(spin))
          ->Add({from}, {to}, {spin}, {spin}, coef);
      q.Next();
    }
    // A state without amplitudes keeps one empty singles vector; one with amplitudes keeps only
    // the vectors that hold them, so that a restricted state is not taken for an open-shell one.
    if (state.ExAmplitudesVectors()->Count() == 0) state.ExAmplitudesVectors()->Add(1);
    spectrum.ExcitedStates()->Add(owned.release());
    first = false;
    lostFrom = q.LineNum() + 1;
    if (!q.TryNext()) break;
    if (ContainsCI(q.S(), "Excited state")) continue;
    const std::string_view rest = TrimSV(q.S());
    if (rest.substr(0, 3) == "---") break;  // the rule under the listing
    throw EQchemReadError(q.LineNum(), "the header of excited state " + IntToStr(expected + 1) +
                                           " or the end of the listing was expected here");
  }
}

}  // namespace

// ---- basis ----------------------------------------------------------------------------------

std::unique_ptr<TBasis> TQchemReader::ReadBasisFunctions(const std::string& fileName, TAtoms& atoms, bool is6D,
                                                         bool is10F, bool is15G, std::string* geometryNote) {
  TShellBasis shells(&atoms);
  int lineNum = 0;  // the operation's own counter
  TOutFile q(fileName, lineNum);
  // The geometry of the orbitals that are loaded: an optimisation prints it at every step, so the
  // print they follow is the last one before them (the first print when none stands before).
  q.Rewind();
  const int orbitalsLine = q.Find("Orbital Energies (a.u.)") ? q.LineNum() : 0;
  q.Rewind();
  std::vector<int> prints;
  while (q.Find("Standard Nuclear Orientation")) {
    prints.push_back(q.LineNum());
    if (!q.TryNext()) break;
  }
  int taken = prints.empty() ? 0 : prints.front();
  for (int at : prints)
    if (at < orbitalsLine) taken = at;
  const bool geometry = taken > 0;
  std::vector<std::vector<double>> geometries;
  q.Rewind();
  for (int at : prints) {
    if (q.LineNum() > at) q.Rewind();  // a damaged table read past this one
    while (q.LineNum() < at) q.Next();
    if (at == taken) {
      ReadGeometry(q, atoms);
      geometries.push_back(FlatCoordinates(atoms));
    } else {
      try {  // a print that cannot be read is only not compared
        TAtoms other;
        ReadGeometry(q, other);
        geometries.push_back(FlatCoordinates(other));
      } catch (const std::exception&) {
      }
    }
  }
  if (geometry) atoms.SetSelfAsParentToAtoms();
  if (geometryNote) *geometryNote = GeometryNote(DistinctGeometries(geometries), taken, orbitalsLine);
  q.Rewind();
  if (geometry && q.MayContain("Basis set in general basis input format:") &&
      q.Find("Basis set in general basis input format:") && q.Find("$basis"))
    ReadListing(q, atoms, shells, is6D, is10F, is15G);
  return shells.GetBasis(false, false, 3, true);
}

// ---- effective core potentials --------------------------------------------------------------

std::unique_ptr<TECP> TQchemReader::ReadPseudoPotentials(const std::string& fileName, const TAtoms& atoms) {
  constexpr std::string_view kTitle = "The following effective core potentials will be applied";
  int lineNum = 0;
  TOutFile q(fileName, lineNum);
  if (!q.MayContain(kTitle)) return nullptr;
  q.Rewind();
  if (!q.Find(kTitle)) return nullptr;
  q.Skip(5);  // rule, two head lines, rule: the first element row is current
  // One potential per element, in the order printed.
  TRLPseudoPetentials byElement;
  TRLPseudoPetential* current = nullptr;
  TRLItem* block = nullptr;
  static const std::string kLetters = "SPDFGHIJKL";
  const auto letterL = [&](std::string_view t) -> int {
    if (t.empty()) return -1;
    const size_t i = kLetters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(t[0]))));
    return i == std::string::npos ? -1 : static_cast<int>(i);
  };
  while (!ContainsCI(q.S(), "-----")) {
    const std::vector<std::string_view> t = Tokens(q.S());
    double v[3];
    if (t.size() == 3 && TryNumber(t[0], v[0]) && TryNumber(t[1], v[1]) && TryNumber(t[2], v[2])) {
      if (!block || v[0] != std::nearbyint(v[0]) || std::fabs(v[0]) > 10)
        throw EQchemReadError(q.LineNum(), "a term of an effective core potential outside a block");
      block->AddTerm(static_cast<int>(v[0]), v[1], v[2]);
    } else if (t.size() >= 3 && !TryNumber(t[0], v[0])) {
      // "Mo 14 F and up": a new element, its valence electrons and its local block.
      const int z = GetAtomsData().GetAtomData(t[0]).Number;
      int valence = -1;
      const int l = letterL(t[2]);
      if (z < 1 || !TryInt(t[1], valence) || valence < 1 || valence > z || l < 0)
        throw EQchemReadError(q.LineNum(), "an effective core potential that names no element and valence");
      current = new TRLPseudoPetential(z, z - valence);
      current->ElementCustomName = std::string(t[0]);
      byElement.Add(current);
      block = current->AddBlock(l, true);
    } else if (t.size() == 1 && current && letterL(t[0]) >= 0 && t[0].size() >= 3 && t[0][1] == '-') {
      block = current->AddBlock(letterL(t[0]), false);  // "S-F"
    } else {
      throw EQchemReadError(q.LineNum(), "a line of the effective core potentials cannot be read");
    }
    q.Next();
  }
  // One potential per atom in atom order, as the other readers give them: the element's, or one
  // without core and blocks.
  auto ecp = std::make_unique<TECP>();
  for (int i = 0; i < atoms.Count(); ++i) {
    const TAtom& a = *atoms.Get(i);
    const TRLPseudoPetential* of = nullptr;
    for (int p = 0; p < byElement.Count() && !of; ++p)
      if (SameText(Trim(byElement.Get(p)->ElementCustomName), Trim(a.Name))) of = byElement.Get(p);
    auto* potential = new TRLPseudoPetential(std::max(a.Charge, 0), of ? of->NumberOfCoreElectrons : 0);
    if (of) {
      potential->ElementCustomName = of->ElementCustomName;
      std::unique_ptr<TSavingObj> copy = of->RLItems->GetFullCopy();
      potential->RLItems.reset(static_cast<TRLItems*>(copy.release()));
    }
    ecp->RLPseudoPetentials->Add(potential);
  }
  return ecp;
}

void TQchemReader::SetAtomsAOsFromBasis(TBasis& basis, TAtoms& atoms) {
  if (basis.IsEmpty()) return;
  basis.SetLastFirstBasisFunctionToParentAtoms();  // raises without changing anything
  // Atoms without functions (made from the rows of a damaged listing) keep no AOs of their own.
  std::vector<const TAtom*> carrying;
  for (int i = 0; i < basis.Size(); ++i) carrying.push_back(basis.Get(i)->ParentAtom());
  for (int i = 0; i < atoms.Count(); ++i) {
    TAtom* atom = atoms.Get(i);
    if (std::find(carrying.begin(), carrying.end(), atom) != carrying.end()) continue;
    atom->ReplaceAOs(std::make_unique<TAOs>(true));
    atom->FirstPosInOccLst = -1;
    atom->LastPosInOccLst = -2;
  }
}

std::unique_ptr<TBasis> TQchemReader::ReadBasis(const std::string& fileName, TAtoms& atoms, bool is6D, bool is10F,
                                                bool is15G) {
  std::unique_ptr<TBasis> basis = ReadBasisFunctions(fileName, atoms, is6D, is10F, is15G);
  SetAtomsAOsFromBasis(*basis, atoms);
  return basis;
}

// ---- excited states ---------------------------------------------------------------------------

std::unique_ptr<TCISCalculatedSpectr> TQchemReader::ReadCISSpectrum(const std::string& fileName, int& lineNum,
                                                                    IProgressBar* progrBar, int numberOfAlphaOccOrbitals,
                                                                    int numberOfBetaOccOrbitals) {
  TOutFile q(fileName, lineNum);
  q.Rewind();
  SetBar(progrBar, 75);
  // A whole-file byte search first: most outputs have no excited states, and the line scan would
  // read all of a long coefficient listing to find that out.
  if (!q.MayContain("calculation will be performed") || !q.Find("calculation will be performed")) {
    // States listed without the line that names their method: that line was damaged or lost.
    q.Rewind();
    if (q.MayContain("Excited state") && q.FindAll("Excited state", "excitation energy", "="))
      throw EQchemReadError(q.LineNum(), "excited states are listed, but no line before them names their method");
    return nullptr;
  }
  SetBar(progrBar, 85);
  static constexpr std::array<std::pair<const char*, const char*>, 4> kMethods = {{
      {"TDDFT calculation will be performed", "TDDFT"},
      {"TDDFT/TDA calculation will be performed", "TDDFT/TDA"},
      {"CIS calculation will be performed", "CIS"},
      {"TDHF calculation will be performed", "TDHF"},
  }};
  for (size_t m = 0; m < kMethods.size(); ++m) {
    if (m > 0) q.Rewind();
    if (!q.MayContain(kMethods[m].first) || !q.Find(kMethods[m].first)) continue;
    auto spectrum = NewObj<TCISCalculatedSpectr>();
    spectrum->Title = Utf8ToUtf16(kMethods[m].second);
    // Q-Chem prints "amplitude = 1.0000" for a state of one pair.
    spectrum->AmplitudeNorm = 1.0;
    const int methodLine = q.LineNum();
    ReadStates(q, *spectrum, numberOfAlphaOccOrbitals, numberOfBetaOccOrbitals);
    // The run announced excited states: a listing without any was cut or damaged.
    if (spectrum->ExcitedStates()->Count() == 0)
      throw EQchemReadError(methodLine, "no excited states follow the line that announces them");
    return spectrum;
  }
  // A line that announces states of no method read here, with states listed after it: damaged.
  q.Rewind();
  if (q.MayContain("Excited state") && q.FindAll("Excited state", "excitation energy", "="))
    throw EQchemReadError(q.LineNum(), "excited states are listed, but no line before them names their method");
  return nullptr;
}

}  // namespace zt
