/*
 * Reads the excited states that an ORCA main output prints and builds a CIS spectrum from them.
 * ReadCISSpectrum finds the first state listing and reads each "STATE" line with the excitation
 * lines under it. ReadCISSpectrum2 reads the simplified TD-DFT table instead and shifts its
 * orbital numbers by offsets taken from the "occ. MOs in" line. Both keep a TStateInfo per state,
 * in the same order as the spectrum's states, and then hand both to ReadAbsorptionTable, which
 * sets the oscillator strengths. lineNum is updated as lines are read, so that on an exception it
 * names the line where reading stopped.
 */
#include "import/orca.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "core/format.h"
#include "core/textutil.h"
#include "import/gamesstext.h"
#include "orbitals/amplitudes.h"

namespace zt {

using namespace gamesstext;

namespace {

constexpr const char* kAbsorptionTitle = "ABSORPTION SPECTRUM VIA TRANSITION ELECTRIC DIPOLE MOMENTS";

[[noreturn]] void Fail(int line, const std::string& what) {
  // Never returns, so code after a failed check can rely on the value it checked.
  throw EMoldenReadError("Line " + IntToStr(line) + ": " + what + ".");
}

// Tokens are split at any byte up to ' ', so tabs and control characters separate tokens. The
// unsigned cast keeps bytes of 128 and above inside tokens. `out` is cleared first, so a reused
// vector holds only this line's tokens.
void Split(std::string_view s, std::vector<std::string_view>& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
    if (i >= s.size()) break;
    const size_t b = i;
    while (i < s.size() && static_cast<unsigned char>(s[i]) > ' ') ++i;
    out.push_back(s.substr(b, i - b));
  }
}

bool ParseInt(std::string_view s, int& v) {
  s = TrimSV(s);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole trimmed text must be the number: "12a" fails because from_chars stops at 'a', and a
  // leading '+' is not accepted by from_chars.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A number with a decimal point ("0.75"), as the coefficient fields print it.
bool PointNumber(std::string_view s, double& v) {
  s = TrimSV(s);
  // Requiring a point keeps an integer or a label such as "1" or "c" from being taken as a
  // coefficient.
  return s.find('.') != std::string_view::npos && TryParseNumber(s, v);
}

// The two letters of an excitation form its vector title, e.g. "AB" for alpha to beta; 'X' covers
// a label with no spin letter.
char SpinLetterOf(int spin) { return spin == kSpinAlpha ? 'A' : spin == kSpinBeta ? 'B' : 'X'; }

// A listing header and the multiplicity it announces (0 when it does not say).
bool IsListingHeader(std::string_view s, int& mult) {
  // A header that names neither triplets nor singlets yields multiplicity 0.
  if (!ContainsCI(s, "TD-DFT EXCITED STATES") && !ContainsCI(s, "CIS-EXCITED STATES") &&
      !ContainsCI(s, "TD-DFT/TDA EXCITED STATES"))
    return false;
  mult = ContainsCI(s, "TRIPLETS") ? 3 : ContainsCI(s, "SINGLETS") ? 1 : 0;
  return true;
}

// "STATE  1:  E=   0.196682 au ..." : the state number.
bool IsStateLine(std::string_view s, int& number) {
  s = TrimSV(s);
  // "STATE" is matched case-sensitively and the line must also hold "E=". "STATE  1:" gives " 1"
  // between "STATE" and the colon, which ParseInt trims to 1.
  if (s.size() < 6 || !(s.substr(0, 5) == "STATE") || s.find("E=") == std::string_view::npos) return false;
  const size_t colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  return ParseInt(s.substr(5, colon - 5), number);
}

// What the reader knows of a state beyond the spectrum's fields.
struct TStateInfo {
  int Mult = 0;          // 1, 3, ... ; 0 unknown
  std::string Irrep;     // "" unknown
  int Ordinal = 0;       // number within its multiplicity and irrep, by energy (from 1)
};

// Adds the excitation of one amplitude line to the state.
void AddAmplitude(TExcitedState& state, std::string_view s, int line) {
  // Callers pass only lines that hold "->". For "33a ->  35a  :  0.563022 (c=  0.75034767)" the
  // coefficient is 0.75034767 (the c inside the parentheses, not the weight), occ is orbital 34
  // and virt is orbital 36, both alpha, and the title is "AA".
  const size_t arrow = s.find("->");
  const std::string_view occ = TrimSV(s.substr(0, arrow));
  std::string_view rest = s.substr(arrow + 2);
  const size_t colon = rest.find(':');
  const std::string_view virt = TrimSV(colon == std::string_view::npos ? rest : rest.substr(0, colon));
  // the coefficient: inside the first parentheses (the whole line without them), after "="
  std::string_view inside = s;
  const size_t open = s.find('(');
  if (open != std::string_view::npos) {
    const size_t close = s.find(')', open + 1);
    inside = s.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
  }
  double coef = 0;
  const size_t eq = inside.find('=');
  // A missing or pointless coefficient is stored as 0 rather than raising.
  if (eq == std::string_view::npos || !PointNumber(inside.substr(eq + 1), coef)) coef = 0;
  int occNum = 0, virtNum = 0;
  try {
    occNum = TORCAReader::LabelOrbital(occ);
    virtNum = TORCAReader::LabelOrbital(virt);
  } catch (const EConvertError&) {
    Fail(line, "the excitation cannot be read");
  }
  const int occSpin = TORCAReader::LabelSpin(occ), virtSpin = TORCAReader::LabelSpin(virt);
  const std::string title{SpinLetterOf(occSpin), SpinLetterOf(virtSpin)};
  // Amplitudes are grouped by their two-letter spin title, so alpha and beta excitations go to
  // different vectors of the same state.
  state.ExAmplitudesVectors()->GetOrAddInNilWithTitle(1, title)->Add({occNum}, {virtNum}, {occSpin}, {virtSpin},
                                                                     coef);
}

// The energy is expected in eV. Symm and SpinSymm stay "?" because the irrep that is read is kept
// only in TStateInfo.
std::unique_ptr<TCISExcitedState> NewState(int number, double energyEV) {
  auto state = NewObj<TCISExcitedState>();
  state->Number = number;
  state->SetEnergy(energyEV);
  state->SetSymm("?");
  state->SetSpinSymm("?");
  state->ExAmplitudesVectors()->Add(1);  // the untitled vector every state starts with
  return state;
}

// Each state's number within its multiplicity and irrep, by ascending energy (ties in listing
// order).
void NumberWithinIrreps(const TCalculatedSpectr& sp, std::vector<TStateInfo>& info) {
  // Example: energies 3.0 (mult 1, Bu), 2.5 (3, Bu) and 3.5 (1, Bu) give ordinals 1, 1 and 2.
  // States with multiplicity 0 and no irrep also form a group of their own.
  std::vector<int> idx(info.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
  std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
    return sp.ExcitedStates()->Get(a)->Energy() < sp.ExcitedStates()->Get(b)->Energy();
  });
  std::map<std::pair<int, std::string>, int> counter;
  for (int i : idx) {
    TStateInfo& s = info[static_cast<size_t>(i)];
    s.Ordinal = ++counter[{s.Mult, s.Irrep}];
  }
}

// "1-3Bu": number 1, multiplicity 3, irrep "Bu".
bool ParseORCA6StateLabel(std::string_view label, int& number, int& mult, std::string& irrep) {
  // Trace of "1-3Bu": the text before the dash gives number 1, the digits after it give mult 3,
  // and the remainder "Bu" is the irrep. A label with no digit after the dash fails.
  const size_t dash = label.find('-');
  if (dash == std::string_view::npos || !ParseInt(label.substr(0, dash), number)) return false;
  size_t i = dash + 1;
  const size_t b = i;
  while (i < label.size() && label[i] >= '0' && label[i] <= '9') ++i;
  if (i == b || !ParseInt(label.substr(b, i - b), mult)) return false;
  irrep = std::string(label.substr(i));
  return true;
}

// The absorption table from line `from` on.  The states' oscillator strengths are set from it.
void ReadAbsorptionTable(const TMoldenText& t, int from, int& lineNum, TCalculatedSpectr& sp,
                         std::vector<TStateInfo>& info) {
  // FindFrom returns 0 when the title is absent, and then no state's oscillator strength is
  // touched. Rows start five lines after the title and end at the first blank line.
  const int title = t.FindFrom(from, kAbsorptionTitle);
  if (title == 0) return;
  TExcitedStates& states = *sp.ExcitedStates();
  const int count = states.Count();
  // Ordinals are computed once, before any row is matched.
  NumberWithinIrreps(sp, info);
  // Each state can take at most one row. A later row that names the same state falls through to
  // the energy search among the states not yet taken.
  std::vector<bool> taken(static_cast<size_t>(count), false);
  std::vector<std::string_view> tok;
  int row = 0;
  // row advances on every line, ORCA 6 rows included, because `continue` still runs the loop
  // increment.
  for (int k = title + 5; k <= t.LineCount(); ++k, ++row) {
    const std::string_view s = t.Line(k);
    if (TrimSV(s).empty()) break;
    lineNum = k;
    Split(s, tok);
    if (tok.size() >= 3 && tok[1] == "->") {
      // ORCA 6: "0-1Ag ->  1-3Bu   3.129277   25239.3   396.2   0.000000000 ..."
      int number = 0, mult = 0;
      std::string irrep;
      double energy = 0, f = 0;
      if (!ParseORCA6StateLabel(tok[2], number, mult, irrep)) Fail(k, "'" + std::string(tok[2]) + "' names no state");
      if (tok.size() < 7 || !TryParseNumber(tok[3], energy) || !TryParseNumber(tok[6], f))
        Fail(k, "the energy or the oscillator strength cannot be read");
      int found = -1;
      for (int i = 0; i < count && found < 0; ++i) {
        const TStateInfo& s2 = info[static_cast<size_t>(i)];
        // A match by label needs a known irrep; SameText compares the irreps with letter case
        // ignored.
        if (!taken[static_cast<size_t>(i)] && !s2.Irrep.empty() && s2.Mult == mult && SameText(s2.Irrep, irrep) &&
            s2.Ordinal == number)
          found = i;
      }
      if (found < 0) {
        // no irreps to go by: the state of that multiplicity whose energy the row repeats
        double best = 1e-3;
        for (int i = 0; i < count; ++i) {
          const TStateInfo& s2 = info[static_cast<size_t>(i)];
          if (taken[static_cast<size_t>(i)] || (s2.Mult != 0 && s2.Mult != mult)) continue;
          const double d = std::fabs(states.Get(i)->Energy() - energy);
          if (d <= best) {
            best = d;
            found = i;
          }
        }
      }
      // A row that matches no state is dropped without an error.
      if (found >= 0) {
        taken[static_cast<size_t>(found)] = true;
        states.Get(found)->OscillForce = f;
      }
      continue;
    }
    // ORCA up to 5: row i belongs to state i
    int number = 0;
    if (tok.empty() || !ParseInt(tok[0], number)) Fail(k, "a state number was expected");
    // Row i belongs to state i only while i is within the number of states read.
    if (row >= count) continue;  // more rows than states: the rest are not ours
    double f = 0;
    // A fourth token that is missing or not a number, as in "spin forbidden", gives f = 0.
    if (tok.size() < 4 || !TryParseNumber(tok[3], f)) f = 0;  // "spin forbidden (mult=3)"
    states.Get(row)->OscillForce = f;
  }
}

}  // namespace

int TORCAReader::LabelSpin(std::string_view label) {
  // "b" is tested first, so a label holding both letters counts as beta. Letter case is ignored:
  // "45B" is beta.
  if (ContainsCI(label, "b")) return kSpinBeta;
  if (ContainsCI(label, "a")) return kSpinAlpha;
  return kSpinRestricted;
}

// Leading non-digits are skipped, so "a12" gives 13. The digit and size limits keep n + 1 within
// int.
int TORCAReader::LabelOrbital(std::string_view label) {
  size_t i = 0;
  while (i < label.size() && !(label[i] >= '0' && label[i] <= '9')) ++i;
  const size_t b = i;
  while (i < label.size() && label[i] >= '0' && label[i] <= '9') ++i;
  int n = 0;
  if (i == b || i - b > 8 || !ParseInt(label.substr(b, i - b), n) || n >= 10000000)
    throw EConvertError("'" + std::string(label) + "' is not an orbital label");
  return n + 1;
}

std::unique_ptr<TCISCalculatedSpectr> TORCAReader::ReadCISSpectrum(const std::string& fileName, int& lineNum) {
  const auto t = TMoldenText::FromFile(fileName);
  return ReadCISSpectrum(*t, lineNum);
}

std::unique_ptr<TCISCalculatedSpectr> TORCAReader::ReadCISSpectrum(const TMoldenText& t, int& lineNum) {
  int header = 0;
  for (int k = 1; k <= t.LineCount() && header == 0; ++k) {
    int m = 0;
    if (IsListingHeader(t.Line(k), m)) header = k;
  }
  if (header == 0) return nullptr;
  lineNum = header;
  auto sp = NewObj<TCISCalculatedSpectr>();
  sp->AmplitudeNorm = 1.0;
  std::vector<TStateInfo> info;
  int mult = 0;
  IsListingHeader(t.Line(header), mult);
  // A second header with a multiplicity already listed ends the reading. This includes 0, so two
  // headers that name no spin stop at the second.
  std::vector<int> seen{mult};
  int k = header + 1;
  // When no end marker is found, stop is past the last line; it is clamped before the absorption
  // search.
  int stop = t.LineCount() + 1;
  for (; k <= t.LineCount(); ++k) {
    const std::string_view s = t.Line(k);
    int number = 0, m = 0;
    if (ContainsCI(s, kAbsorptionTitle) || ContainsCI(s, "EXCITATION SPECTRA")) {
      stop = k;
      break;
    }
    if (IsListingHeader(s, m)) {
      // a listing of a multiplicity read before belongs to a later calculation
      if (std::find(seen.begin(), seen.end(), m) != seen.end()) {
        stop = k;
        break;
      }
      seen.push_back(m);
      mult = m;
      continue;
    }
    if (!IsStateLine(s, number)) {
      // ORCA 5 with symmetry: the irrep after the excitations
      if (!info.empty() && ContainsCI(s, "Symmetry:")) info.back().Irrep = std::string(TrimSV(GetTextAfter(s, ":")));
      continue;
    }
    lineNum = k;
    double e = 0;
    const size_t at = s.find("E=");
    size_t i = at + 2;
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && static_cast<unsigned char>(s[j]) > ' ') ++j;
    if (!TryParseNumber(s.substr(i, j - i), e) || std::fabs(e) > 1e6) Fail(k, "the state energy cannot be read");
    auto state = NewState(number, e * kEVPerHartree);
    TStateInfo si;
    si.Mult = mult;
    // ORCA 6: "... Sym: Bu Mult 1"
    const size_t sym = FindCI(s, "Sym:");
    // An ORCA 6 "Sym:" field gives the irrep, and its "Mult" value overrides the multiplicity of
    // the listing.
    if (sym != std::string_view::npos) {
      std::vector<std::string_view> tok;
      Split(s.substr(sym + 4), tok);
      if (!tok.empty()) si.Irrep = std::string(tok[0]);
      for (size_t q = 0; q + 1 < tok.size(); ++q)
        if (SameText(tok[q], "Mult")) {
          int mm = 0;
          if (ParseInt(tok[q + 1], mm)) si.Mult = mm;
        }
    }
    // Excitation lines are the consecutive lines holding "->"; the first line without one ends the
    // state.
    while (k + 1 <= t.LineCount() && t.Line(k + 1).find("->") != std::string_view::npos) {
      ++k;
      lineNum = k;
      AddAmplitude(*state, t.Line(k), k);
    }
    // info is pushed right after its state, so info[i] describes state i. ReadAbsorptionTable
    // relies on this pairing.
    sp->ExcitedStates()->Add(state.release());
    info.push_back(si);
  }
  ReadAbsorptionTable(t, std::min(stop, t.LineCount()), lineNum, *sp, info);
  // Amplitudes are sorted only after all states and oscillator strengths are in place.
  sp->SortAmplitudes();
  return sp;
}

std::unique_ptr<TCISCalculatedSpectr> TORCAReader::ReadCISSpectrum2(const std::string& fileName, int& lineNum,
                                                                    int occA, int occB) {
  const auto t = TMoldenText::FromFile(fileName);
  return ReadCISSpectrum2(*t, lineNum, occA, occB);
}

std::unique_ptr<TCISCalculatedSpectr> TORCAReader::ReadCISSpectrum2(const TMoldenText& t, int& lineNum, int occA,
                                                                    int occB) {
  std::vector<std::string_view> tok;
  // the offsets of the orbital numbers
  int offA = 0, offB = 0;
  int k = 0;
  // Offset = caller's occupied count − printed count. Example: occA 40 with 10 printed gives
  // offset 30, so "0a" becomes 1 + 30 = 31. Without any "occ. MOs in" line both offsets stay 0.
  for (int q = 1; q <= t.LineCount() && k == 0; ++q)
    if (ContainsCI(t.Line(q), "(alpha,beta)") && ContainsCI(t.Line(q), "occ. MOs in")) k = q;
  if (k > 0) {
    lineNum = k;
    const std::string counts = GetTextAfter(t.Line(k), "...");
    Split(counts, tok);
    int nA = 0, nB = 0;
    if (tok.size() < 2 || !ParseInt(tok[0], nA) || !ParseInt(tok[1], nB)) Fail(k, "the numbers of occupied orbitals cannot be read");
    offA = occA - nA;
    offB = occB - nB;
  } else if ((k = t.FindFrom(1, "occ. MOs in")) > 0) {
    lineNum = k;
    int n = 0;
    if (!ParseInt(GetTextAfter(t.Line(k), "..."), n)) Fail(k, "the number of occupied orbitals cannot be read");
    offA = offB = occA - n;
  }

  int header = 0;
  // The table header is recognised by its seven column names in order.
  for (int q = 1; q <= t.LineCount() && header == 0; ++q) {
    Split(t.Line(q), tok);
    if (tok.size() >= 7 && SameText(tok[0], "state") && tok[1] == "eV" && tok[2] == "nm" && tok[3] == "fL" &&
        tok[4] == "fV" && tok[5] == "Rl" && tok[6] == "RV")
      header = q;
  }
  if (header == 0) return nullptr;
  lineNum = header;
  auto sp = NewObj<TCISCalculatedSpectr>();
  sp->AmplitudeNorm = 1.0;
  std::vector<TStateInfo> info;
  int q = header + 1;
  for (; q <= t.LineCount(); ++q) {
    const std::string_view s = t.Line(q);
    if (TrimSV(s).empty()) break;
    lineNum = q;
    // state number, eV and five more columns, then the excitations
    size_t pos = 0;
    // Seven tokens are taken, and pos ends just after the seventh, where the excitations begin.
    // This table's energy is already in eV, so it is passed to NewState unconverted.
    std::string_view cols[7];
    for (auto& c : cols) {
      while (pos < s.size() && static_cast<unsigned char>(s[pos]) <= ' ') ++pos;
      const size_t b = pos;
      while (pos < s.size() && static_cast<unsigned char>(s[pos]) > ' ') ++pos;
      c = s.substr(b, pos - b);
    }
    int number = 0;
    double e = 0;
    if (!ParseInt(cols[0], number) || !TryParseNumber(cols[1], e) || std::fabs(e) > 1e6)
      Fail(q, "the state number or energy cannot be read");
    auto state = NewState(number, e);
    std::string_view rest = TrimSV(s.substr(std::min(pos, s.size())));
    // Each item such as "0.98(  27a ->  28a)" gives the coefficient before "(" and the pair inside
    // the parentheses. Without "(", the whole rest is the pair and its first token the
    // coefficient, and the loop ends after that item.
    while (!rest.empty()) {
      const size_t open = rest.find('(');
      const size_t close = rest.find(')', open == std::string_view::npos ? 0 : open);
      double coef = 0;
      if (!PointNumber(open == std::string_view::npos ? FirstToken(rest) : rest.substr(0, open), coef)) coef = 0;
      std::string_view pair = rest;
      if (open != std::string_view::npos)
        pair = rest.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
      const size_t arrow = pair.find("->");
      if (arrow == std::string_view::npos) Fail(q, "an excitation \"(i -> a)\" was expected");
      const std::string_view occ = TrimSV(pair.substr(0, arrow)), virt = TrimSV(pair.substr(arrow + 2));
      int occNum = 0, virtNum = 0;
      try {
        occNum = TORCAReader::LabelOrbital(occ);
        virtNum = TORCAReader::LabelOrbital(virt);
      } catch (const EConvertError&) {
        Fail(q, "the excitation cannot be read");
      }
      const bool occBeta = ContainsCI(occ, "b"), virtBeta = ContainsCI(virt, "b");
      // The offset is chosen by the same "b" test that makes LabelSpin return beta.
      occNum += occBeta ? offB : offA;
      virtNum += virtBeta ? offB : offA;
      const int occSpin = LabelSpin(occ), virtSpin = LabelSpin(virt);
      const std::string title{SpinLetterOf(occSpin), SpinLetterOf(virtSpin)};
      state->ExAmplitudesVectors()->GetOrAddInNilWithTitle(1, title)->Add({occNum}, {virtNum}, {occSpin}, {virtSpin},
                                                                          coef);
      rest = close == std::string_view::npos ? std::string_view() : TrimSV(rest.substr(close + 1));
    }
    sp->ExcitedStates()->Add(state.release());
    // A default TStateInfo has no multiplicity or irrep, so ORCA 6 absorption rows are matched to
    // these states by energy alone.
    info.push_back(TStateInfo{});
  }
  // The absorption search starts at the line that ended the table, clamped to the last line.
  ReadAbsorptionTable(t, std::min(q, t.LineCount()), lineNum, *sp, info);
  sp->SortAmplitudes();
  return sp;
}

}  // namespace zt
