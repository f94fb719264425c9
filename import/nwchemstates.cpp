// Excited states of NWChem outputs: TDDFT roots and TCE EOM-CCSD states.
#include <cmath>
#include <map>

#include "core/format.h"
#include "core/textutil.h"
#include "import/gamesstext.h"
#include "import/nwchem.h"
#include "import/nwchemparse.h"

namespace zt {

using namespace gamesstext;
using namespace nwchemparse;

namespace {

// ---- TDDFT ------------------------------------------------------------------------------------

bool IsSpinWord(std::string_view w) {
  // Only these four words count as a spin label; any other word in the spin column leaves the
  // previous root's spin symmetry in force.
  return SameText(w, "singlet") || SameText(w, "triplet") || SameText(w, "quartet") || SameText(w, "quintet");
}

// Tells the energy apart from a symmetry label on a root line: a label such as "b2" does not parse
// as a number.
bool IsNumberToken(std::string_view w) {
  double v;
  return TryParseNumber(w, v);
}

// A number written with a decimal point.
bool TryPointNumber(std::string_view s, double& v) {
  // Requiring a '.' keeps integer tokens such as orbital numbers from being taken as an amplitude
  // coefficient.
  s = TrimSV(s);
  return s.find('.') != std::string_view::npos && TryParseNumber(s, v);
}

// "Root   1 singlet b2   0.334941660 a.u.   9.1142 eV": the line of a root.
bool IsRootLine(std::string_view s) {
  // The second token must be an integer, so a line that starts with "Root " but has no root number
  // there is not a root line.
  const std::string_view tr = TrimSV(s);
  if (!StartsWithCI(tr, "Root ")) return false;
  int n;
  return TryParseInt(Token(tr, 1), n);
}

// The parsed head of one root line, filled by ParseRootLine and copied into the state built for
// that root.
struct TRootHead {
  int number = 0;
  std::string spinText;  // as printed (empty for unrestricted roots)
  std::string symmetry;
  double energy = 0;     // hartree
};

bool ParseRootLine(std::string_view s, TRootHead& head) {
  // Callers pass only lines that IsRootLine accepted, so "Root" is found here.
  const size_t r = FindCI(s, "Root");
  std::string_view rest = s.substr(r + 4);
  // the root number
  size_t p = 0;
  while (p < rest.size() && rest[p] == ' ') ++p;
  size_t e = p;
  while (e < rest.size() && rest[e] != ' ') ++e;
  if (!TryParseInt(rest.substr(p, e - p), head.number)) return false;
  rest = rest.substr(e);
  // the eight characters after the number hold the spin, blank for unrestricted roots
  const bool hasSpin = !TrimSV(rest.substr(0, std::min<size_t>(8, rest.size()))).empty();
  int i = 0;
  if (hasSpin) head.spinText = std::string(Token(rest, i++));
  const std::string_view sym = Token(rest, i);
  // The symmetry is optional; when the next token is a number, it is taken as the energy, and the
  // symmetry stays empty.
  if (!sym.empty() && !IsNumberToken(sym)) {
    head.symmetry = std::string(sym);
    ++i;
  }
  return TryParseNumber(Token(rest, i), head.energy);
}

// One amplitude line: "Occ.    8 alpha b2  ---  Virt.    9 alpha b1  -0.14696 X".
void AddTddftAmplitude(std::string_view s, TCISExcitedState& state, int& lineNum, int line) {
  const size_t dash = s.find("---");
  // The occupied part lies before "---" and the virtual part after it; each part names its orbital
  // number and, for unrestricted runs, its spin.
  if (dash == std::string_view::npos) Fail(lineNum, line, "The amplitude line cannot be read");
  const std::string_view occ = s.substr(0, dash), virt = s.substr(dash + 3);
  // 1 for alpha, 2 for beta, 0 when the part names no spin, as in restricted roots.
  const auto spinOf = [](std::string_view part) {
    if (FindCI(part, "alpha") != std::string_view::npos) return 1;
    if (FindCI(part, "beta") != std::string_view::npos) return 2;
    return 0;
  };
  int i = 0, a = 0;
  if (!TryIntAfterMarker(occ, "Occ.", i) || !TryIntAfterMarker(virt, "Virt.", a))
    Fail(lineNum, line, "The orbital numbers of the amplitude cannot be read");
  // Orbital numbers are 1-based; the message names the smaller of the two numbers.
  if (i < 1 || a < 1) Fail(lineNum, line, "Orbital number " + IntToStr(std::min(i, a)) + " of an amplitude");
  double coef = 0;
  // In the virtual part "Virt.    9 alpha b1  -0.14696 X" the tokens are Virt., 9, alpha, b1,
  // -0.14696, so token 3 ("b1") fails the decimal-point test and token 4 is used; without a
  // symmetry label the coefficient is token 3; if neither token parses, the coefficient is 0.
  if (!TryPointNumber(Token(virt, 3), coef) && !TryPointNumber(Token(virt, 4), coef)) coef = 0;
  const int si = spinOf(occ), sa = spinOf(virt);
  const std::string_view tr = TrimSV(s);
  // A trailing Y marks a de-excitation amplitude; it is stored with the occupied and virtual
  // orbitals swapped, with their spins swapped to match.
  const bool deexcitation = !tr.empty() && tr.back() == 'Y';
  // Amplitudes are grouped as singles (level 1) in a vector titled by the occupied spin letter
  // followed by the virtual one, so alpha and beta transitions land in separate vectors.
  TExAmplitudesVector* vec = state.ExAmplitudesVectors()->GetOrAddInNilWithTitle(1, SpinLetter(si) + SpinLetter(sa));
  if (deexcitation)
    vec->Add({a}, {i}, {sa}, {si}, coef);
  else
    vec->Add({i}, {a}, {si}, {sa}, coef);
}

// ---- EOM-CCSD ---------------------------------------------------------------------------------

// An orbital of an EOM amplitude: "6a1  (alpha)" -> 6 and spin 1; the text after it follows.
bool ReadEomOrbital(std::string_view& s, int& mo, int& spin) {
  // Skips to the first run of digits: in "6a1  (alpha)" this reads 6 and stops at 'a', so the
  // digit in the symmetry label is not part of the number.
  size_t p = 0;
  while (p < s.size() && (s[p] < '0' || s[p] > '9')) ++p;
  size_t e = p;
  while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
  if (p == e || !TryParseInt(s.substr(p, e - p), mo)) return false;
  const size_t open = s.find('(', e), close = s.find(')', e);
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
  // Any parenthesised word other than exactly "alpha" is taken as beta (2).
  spin = TrimSV(s.substr(open + 1, close - open - 1)) == "alpha" ? 1 : 2;
  // Consumes the text through ')' so that the next call reads the next orbital and, after the last
  // one, the coefficient is left at the front.
  s = s.substr(close + 1);
  return true;
}

// One singles (level 1) or doubles (level 2) line: virtual orbitals, "---", occupied orbitals,
// coefficient.
void AddEomAmplitude(std::string_view s, int level, TExcitedState& state, int& lineNum, int line) {
  const size_t dash = s.find("---");
  if (dash == std::string_view::npos) Fail(lineNum, line, "The amplitude line cannot be read");
  // Unlike TDDFT lines, EOM lines list the virtual orbitals before "---" and the occupied ones
  // after it.
  std::string_view virt = s.substr(0, dash), occ = s.substr(dash + 3);
  std::vector<int> a(static_cast<size_t>(level)), sa(static_cast<size_t>(level));
  std::vector<int> i(static_cast<size_t>(level)), si(static_cast<size_t>(level));
  // Reads the k-th virtual and k-th occupied orbital together; a doubles line has two on each
  // side.
  for (int k = 0; k < level; ++k)
    if (!ReadEomOrbital(virt, a[static_cast<size_t>(k)], sa[static_cast<size_t>(k)]) ||
        !ReadEomOrbital(occ, i[static_cast<size_t>(k)], si[static_cast<size_t>(k)]))
      Fail(lineNum, line, "The orbitals of the amplitude cannot be read");
  for (int k = 0; k < level; ++k)
    if (a[static_cast<size_t>(k)] < 1 || i[static_cast<size_t>(k)] < 1)
      Fail(lineNum, line, "Orbital number 0 in an amplitude");
  double coef = 0;
  // After the last occupied orbital has been consumed, the coefficient is the first token left in
  // the occupied part.
  if (!TryParseNumber(FirstToken(occ), coef)) Fail(lineNum, line, "The amplitude cannot be read");
  std::string title;
  // The title lists the occupied spin letters and then the virtual ones, so each spin pattern gets
  // its own vector within the level.
  for (int k = 0; k < level; ++k) title += SpinLetter(si[static_cast<size_t>(k)]);
  for (int k = 0; k < level; ++k) title += SpinLetter(sa[static_cast<size_t>(k)]);
  state.ExAmplitudesVectors()->GetOrAddInNilWithTitle(level, title)->Add(i, a, si, sa, coef);
}

// The number after `marker` up to the next blank-separated token.
bool NumberAfter(std::string_view s, std::string_view marker, double& v) {
  // FindCI returns the first match, so the number is the first token after that occurrence, e.g.
  // "= -0.123 hartree" gives -0.123.
  const size_t p = FindCI(s, marker);
  if (p == std::string_view::npos) return false;
  return TryParseNumber(FirstToken(s.substr(p + marker.size())), v);
}

}  // namespace

std::unique_ptr<TCISCalculatedSpectr> TNWChemReader::ReadCISSpectrum(const std::string& fileName, int& lineNum) {
  // lineNum is left at the last line examined, for the caller's error report.
  const auto t = TNWChemText::FromFile(fileName);
  return ReadCISSpectrum(*t, lineNum);
}

std::unique_ptr<TCISCalculatedSpectr> TNWChemReader::ReadCISSpectrum(const TNWChemText& t, int& lineNum) {
  // The roots of the last TDDFT run (a TDDFT optimisation prints one section per geometry).
  const int info = t.FindLast("TDDFT Information");
  // A file without a TDDFT section has no spectrum; this is not an error.
  if (info == 0) return nullptr;
  auto spectrum = NewObj<TCISCalculatedSpectr>();
  spectrum->AmplitudeNorm = 1.0;
  const int last = t.LineCount();
  // Kept from root to root: a root whose spin word is not recognised inherits the last spin
  // symmetry seen.
  std::string spinSymm;
  int k = info + 1;
  for (;;) {
    // the next root line
    int root = 0;
    // Skips "Root " matches that are not root lines; a non-positive result from FindFrom means
    // there are no more matches.
    for (int f = t.FindFrom(k, "Root "); f > 0; f = t.FindFrom(f + 1, "Root "))
      if (IsRootLine(t.Line(f))) {
        root = f;
        break;
      }
    if (root == 0) break;
    lineNum = root;
    TRootHead head;
    if (!ParseRootLine(t.Line(root), head)) Fail(lineNum, root, "The root line cannot be read");
    int body = root + 1;
    // An unrestricted root has no spin word; the text after '=' on the next line, such as the <S2>
    // value, becomes the spin symmetry, and the amplitudes start one line later.
    if (head.spinText.empty()) {
      // unrestricted roots: "<S2> =   0.7546" on the next line
      const std::string_view s = t.Line(root + 1);
      if (s.find('=') != std::string_view::npos) {
        spinSymm = Trim(GetTextAfter(s, "="));
        body = root + 2;
      }
    } else if (IsSpinWord(head.spinText)) {
      spinSymm = head.spinText;
    }
    // the root's lines run to the next root or the end of the section
    int end = body;
    // end is exclusive and may reach last + 1 when the section runs to the end of the file.
    while (end <= last) {
      const std::string_view s = t.Line(end);
      if (IsRootLine(s) || FindCI(s, "Target root") != std::string_view::npos ||
          FindCI(s, "TDDFT Information") != std::string_view::npos)
        break;
      ++end;
    }
    auto state = NewObj<TCISExcitedState>();
    state->Number = head.number;
    state->SetSpinSymm(spinSymm);
    state->SetSymm(head.symmetry);
    // Root energies are printed in hartree; states hold eV.
    state->SetEnergy(head.energy * kEVPerHartree);
    bool haveF = false;
    for (int j = body; j < end; ++j) {
      const std::string_view s = t.Line(j);
      // Only the first oscillator-strength line of a root is used; a value without a decimal point
      // gives 0.
      if (!haveF && FindCI(s, "Oscillator Strength") != std::string_view::npos) {
        lineNum = j;
        haveF = true;
        double f = 0;
        state->OscillForce = TryPointNumber(GetTextAfter(s, "Strength"), f) ? f : 0.0;
      } else if (s.find("Occ.") != std::string_view::npos && s.find("Virt.") != std::string_view::npos) {
        lineNum = j;
        AddTddftAmplitude(s, *state, lineNum, j);
      }
    }
    // A root without amplitudes is dropped; release hands the state to the spectrum's list,
    // otherwise the unique_ptr frees it.
    if (state->ExAmplitudesVectors()->HaveTransistionsData()) spectrum->ExcitedStates()->Add(state.release());
    // The next search starts at the line that ended this root.
    k = end;
  }
  // No root kept any amplitudes, so there is no spectrum to return.
  if (spectrum->CountPeaks() == 0) return nullptr;
  spectrum->SortAmplitudes();
  return spectrum;
}

std::unique_ptr<TEOMCalculatedSpectr> TNWChemReader::ReadEOMSpectrum(const std::string& fileName) {
  const auto t = TNWChemText::FromFile(fileName);
  int lineNum = 0;
  // The line reached is discarded by this overload.
  return ReadEOMSpectrum(*t, lineNum);
}

std::unique_ptr<TEOMCalculatedSpectr> TNWChemReader::ReadEOMSpectrum(const TNWChemText& t, int& lineNum) {
  // Without right-hand iterations there is no EOM run to read.
  if (!t.Contains("right-hand side iterations")) return nullptr;
  double e0 = 0;
  // The last CCSD total energy is the reference; the number is the first token after '='.
  if (const int c = t.FindLast(" CCSD total energy / hartree"); c > 0) {
    lineNum = c;
    const std::string_view s = t.Line(c);
    e0 = ParseNumber(FirstToken(s.substr(s.find('=') == std::string_view::npos ? s.size() : s.find('=') + 1)));
  }
  auto spectrum = NewObj<TEOMCalculatedSpectr>();
  spectrum->AmplitudeNorm = 1.0;
  // Stored in eV, like the state energies.
  spectrum->RefEnergy = e0 * kEVPerHartree;

  // The run is a sequence of blocks, one per irreducible representation: the right-hand
  // iterations (their last iteration gives the excitation energies), the states with their
  // amplitudes, then, when transition moments are asked for, the left-hand iterations and the
  // states again with their moments.
  enum class TMode { None, Right, Left };
  // The mode limits what a state line can carry: energies and amplitudes only in Right, transition
  // moments only in Left; in None, root headers are ignored.
  TMode mode = TMode::None;
  std::string irrep;
  // Index root - 1 gives the state for that root of the current irreducible representation.
  std::vector<TExcitedState*> block;  // the states of the current block, by root number
  TExcitedState* current = nullptr;
  // Set once any transition moment is read; the spectrum is then given a Gaussian shape.
  bool properties = false;
  const int last = t.LineCount();
  int k = 1;
  while (k <= last) {
    const std::string_view s = t.Line(k);
    lineNum = k;
    if (FindCI(s, "Excited-state calculation (") != std::string_view::npos) {
      // The text between "(" and "symmetry" names the irreducible representation of the states
      // that follow.
      irrep = Trim(GetTextBetween(s, "(", "symmetry"));
      mode = TMode::None;
      block.clear();
      current = nullptr;
      ++k;
      continue;
    }
    if (FindCI(s, "right-hand side iterations") != std::string_view::npos) {
      // the table: "Iteration n" lines, each followed by one row per root; it ends with a rule
      // or "Iterations converged"
      block.clear();
      current = nullptr;
      mode = TMode::Right;
      std::vector<double> rows;
      bool inIteration = false, closed = false;
      int j = k + 1;
      for (; j <= last; ++j) {
        const std::string_view r = t.Line(j);
        const std::string_view tr = TrimSV(r);
        // Each "Iteration n" clears the rows, so only the last iteration's energies remain;
        // "Iterations converged" closes the table instead.
        if (StartsWithCI(tr, "Iteration ") && !StartsWithCI(tr, "Iterations")) {
          inIteration = true;
          rows.clear();
          continue;
        }
        if (!inIteration) continue;
        if (IsRule(r) || StartsWithCI(tr, "Iterations") || FindCI(r, "Excited state root") != std::string_view::npos) {
          closed = true;
          break;
        }
        double omega;
        // A row needs at least three tokens and a numeric first token; the energy comes from a
        // fixed column slice or else from the second token.
        if (TokenCount(r) >= 3 && (TryParseNumber(Col(r, 19, 18), omega) || TryParseNumber(Token(r, 1), omega)) &&
            IsNumberToken(Token(r, 0)))
          rows.push_back(omega);
      }
      // Resumes at the line that closed the table, so a closing "Excited state root" line is
      // handled by the next pass.
      k = j;
      // An unclosed table ran to the end, so j is past the last line and the outer loop ends.
      if (!closed) continue;  // a table cut short gives no states
      for (size_t r = 0; r < rows.size(); ++r) {
        auto state = NewObj<TEOMExcitedState>();
        // Numbers run on across irreducible representations: three states in the first block and
        // two in the next are numbered 1 to 5.
        state->Number = spectrum->CountPeaks() + 1;
        state->SetSymm(irrep);
        // Provisional; a later "Excitation energy / hartree" line for the root replaces it.
        state->SetEnergy(rows[r] * kEVPerHartree);
        block.push_back(state.get());
        spectrum->ExcitedStates()->Add(state.release());
      }
      continue;
    }
    if (FindCI(s, "left-hand side iterations") != std::string_view::npos) {
      // The states of the current block stay in place, so the left-hand roots attach their moments
      // to the states created by the right-hand table.
      mode = TMode::Left;
      current = nullptr;
      ++k;
      continue;
    }
    if (FindCI(s, "Excited state root") != std::string_view::npos ||
        FindCI(s, " EOMCCSD root nr.") != std::string_view::npos) {
      current = nullptr;
      if (mode != TMode::None) {
        int root = 0;
        // Accepts both "root 2" and "root nr. 2".
        const std::string_view tail = TrimSV(s.substr(FindCI(s, "root") + 4));
        if (!TryParseInt(StartsWithCI(tail, "nr.") ? tail.substr(3) : tail, root))
          Fail(lineNum, k, "The root number cannot be read");
        // The root must fall within the current block; e.g. root 4 of a three-state block fails.
        if (root < 1 || root > static_cast<int>(block.size()))
          Fail(lineNum, k, "Root " + IntToStr(root) + " of " + IntToStr(block.size()) + " states");
        current = block[static_cast<size_t>(root - 1)];
      }
      ++k;
      continue;
    }
    if (current && mode == TMode::Right && FindCI(s, "Excitation energy / hartree") != std::string_view::npos) {
      double e;
      if (NumberAfter(s, "=", e)) current->SetEnergy(e * kEVPerHartree);
      ++k;
      continue;
    }
    if (current && mode == TMode::Right &&
        (FindCI(s, "Singles contributions") != std::string_view::npos ||
         FindCI(s, "Doubles contributions") != std::string_view::npos)) {
      const int level = FindCI(s, "Singles") != std::string_view::npos ? 1 : 2;
      int j = k + 1;
      for (; j <= last; ++j) {
        const std::string_view r = t.Line(j);
        // The amplitude list ends at the first line that names neither alpha nor beta; that line
        // is handled on the next pass.
        if (FindCI(r, "alpha") == std::string_view::npos && FindCI(r, "beta") == std::string_view::npos) break;
        lineNum = j;
        AddEomAmplitude(r, level, *current, lineNum, j);
      }
      k = j;
      continue;
    }
    if (current && mode == TMode::Left && FindCI(s, "transition moments / hartree") != std::string_view::npos) {
      // a rule, "X  0.0000000 Y  0.0000000 Z  0.6560295", "Oscillator Strength  0.1152165"
      const std::string_view xyz = t.Line(k + 2);
      lineNum = k + 2;
      double x = 0, y = 0, z = 0;
      if (!TryParseNumber(GetTextBetween(xyz, "X", "Y"), x) || !TryParseNumber(GetTextBetween(xyz, "Y", "Z"), y) ||
          !TryParseNumber(GetTextAfter(xyz, "Z"), z))
        Fail(lineNum, k + 2, "The transition moments cannot be read");
      current->TransDipX = x;
      current->TransDipY = y;
      current->TransDipZ = z;
      const std::string_view fl = t.Line(k + 3);
      double f = 0;
      // When the strength line cannot be read, the state keeps its earlier oscillator strength.
      if (NumberAfter(fl, "Oscillator Strength", f)) current->OscillForce = f;
      properties = true;
      // Skips the header, the rule, the moments and the strength line.
      k += 4;
      continue;
    }
    ++k;
  }
  // No table was closed, so no states were made.
  if (spectrum->CountPeaks() == 0) return nullptr;
  if (properties) spectrum->SpectrShape->ShapeType = TSpectrShape::stGauss;
  spectrum->SortAmplitudes();
  return spectrum;
}

}  // namespace zt
