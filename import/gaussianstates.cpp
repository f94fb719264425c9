// Gaussian reader: excited states of CIS / TD runs and of EOM-CCSD runs.
#include <cmath>

#include "core/energy.h"
#include "core/format.h"
#include "core/textutil.h"
#include "import/gaussian.h"
#include "import/gaussianinternal.h"
#include "orbitals/completeness.h"
#include "orbitals/spectra.h"

namespace zt {

using namespace gaussian_internal;

namespace {

constexpr const char* kExcitationTitle = "Excitation energies and oscillator strengths";
constexpr int kLookAhead = 19;

// A number written with a decimal point ("5.3351", not "eV" or "12").
bool IsNumberWithPoint(const std::string& token) {
  double v = 0;
  return token.find('.') != std::string::npos && ParseNumberField(token, v);
}

// The state line from position 21: label (with the second-token rule), SpinSymm, Symm; `pos`
// is left after the token that follows the label, which is returned in `value`.
void ReadStateHead(const std::string& s, TExcitedState& state, int& pos, std::string& value) {
  pos = 21;
  std::string label;
  ReadToken(s, pos, label);
  if (label.size() > 12) label.resize(12);
  ReadToken(s, pos, value);
  if (!IsNumberWithPoint(value)) {
    label += value;
    ReadToken(s, pos, value);
  }
  state.SetSpinSymm(Trim(GetTextBefore(label, "-")));
  const size_t dash = label.find('-');
  state.SetSymm(dash == std::string::npos ? Trim(label) : Trim(std::string_view(label).substr(dash + 1)));
}

// The token after "f="; false when the line has none.
bool TokenAfterF(const std::string& s, std::string& token) {
  const size_t at = s.find("f=");
  if (at == std::string::npos) return false;
  int pos = static_cast<int>(at) + 3;
  ReadToken(s, pos, token);
  return true;
}

// An orbital number with its spin letter: "35", "35A", "35B".  `pos` is 1-based; blanks before
// the number are skipped.  0 when no digit stands there.
int ReadOrbital(std::string_view s, int& pos, int& spin) {
  const int n = ReadInt(s, pos);
  spin = 0;
  if (pos >= 1 && static_cast<size_t>(pos) <= s.size()) {
    if (s[static_cast<size_t>(pos) - 1] == 'A') {
      spin = 1;
      ++pos;
    } else if (s[static_cast<size_t>(pos) - 1] == 'B') {
      spin = 2;
      ++pos;
    }
  }
  return n;
}

bool DigitsToken(const std::string& s) { return IsDigitsOnly(GetToken(s, 1)); }

// Whether the file holds the mark anywhere, from the byte facts (made here when not given).
bool FileHasMark(const std::string& fileName, TMark mark, const TGaussFacts*& facts,
                 std::unique_ptr<TGaussFacts>& own) {
  if (!facts) {
    own = std::make_unique<TGaussFacts>(fileName);
    facts = own.get();
  }
  const int line = facts->LastLine(mark);
  return line < 0 ? FileContainsText(fileName, MarkText(mark)) : line > 0;
}

// The state number of a state line (" Excited State  38:"); -1 when it has none.
int PrintedStateNumber(const std::string& s) {
  const size_t at = s.find("Excited State");
  if (at == std::string::npos) return -1;
  int pos = static_cast<int>(at) + 1 + 13;
  std::string token;
  ReadToken(s, pos, token);
  if (!token.empty() && token.back() == ':') token.pop_back();
  return IsDigitsOnly(token) && !token.empty() && token.size() < 9 ? std::stoi(token) : -1;
}

// The listing of states ends at the first line after a state's amplitudes that does not begin
// with an orbital number (Gaussian's "SavETr" line, or whatever follows).  A damaged amplitude
// line ends it the same way, and the states after it would be lost without a word: the listing
// stopped early when the line read as its end (`stopLine`, whole) holds an amplitude's arrow, or
// when the state that should come next (`next`) follows it.  Says so in `listing`; the line
// counter is left at the stop, where the listing's reading ended.
void NoteEarlyStop(TGaussFile& g, const std::string& stopLine, int next, TListingFacts& listing) {
  if (ContainsText(stopLine, "SavETr")) return;  // the end the program writes
  const int at = g.LineNum();
  int last = next - 1;
  while (!g.Eof()) {
    g.Next();
    if (!FindLineWithout(g.LineNum(), g.F(), g.S(), " Excited State", "symmetry")) break;
    const int number = PrintedStateNumber(g.S());
    if (number < 0) continue;  // "Copying the excited state density ...": no state line
    if (number != last + 1) break;  // another listing (a later step) starts at 1
    ++last;
  }
  g.LineNum() = at;
  if (last >= next) {
    listing.StatesEndLine = at;
    listing.ReadStates = next - 1;
    listing.AnnouncedStates = last;
  } else if (stopLine.find("->") != std::string::npos || stopLine.find("<-") != std::string::npos) {
    listing.ReadNotes.push_back("The amplitudes of excited state " + std::to_string(next - 1) + " stop early, in line " +
                                std::to_string(at) + ", which cannot be read: the ones after it were not read.");
  }
}

}  // namespace

std::unique_ptr<TCISCalculatedSpectr> TGaussianReader::ReadCISSpectrum(const std::string& fileName, int& lineNum) {
  return ReadCISSpectrumEx(fileName, lineNum, nullptr);
}

std::unique_ptr<TEOMCalculatedSpectr> TGaussianReader::ReadEOMSpectrum(const std::string& fileName) {
  return ReadEOMSpectrumEx(fileName, nullptr);
}

std::unique_ptr<TCISCalculatedSpectr> gaussian_internal::ReadCISSpectrumEx(const std::string& fileName, int& lineNum,
                                                                           const TGaussFacts* facts,
                                                                           TListingFacts* listing) {
  std::unique_ptr<TGaussFacts> own;
  if (!FileHasMark(fileName, TMark::Excitation, facts, own)) return nullptr;
  TGaussFile g(fileName, lineNum, facts);
  g.ApplyOniomRule();
  double refEnergy = 0;
  if (g.FindLast(TMark::ScfDone)) {
    const size_t eq = g.S().find('=');
    if (eq != std::string::npos) {
      int pos = static_cast<int>(eq) + 2;
      std::string token;
      ReadToken(g.S(), pos, token);
      if (IsNumberWithPoint(token)) refEnergy = ConvertEnergy(euHartree, euEV, NumberField(token));
    }
  }
  if (g.Oniom()) g.FindLast(TMark::Oniom);
  if (!g.Find(std::string(kExcitationTitle) + ":")) return nullptr;
  auto spectrum = NewObj<TCISCalculatedSpectr>();
  spectrum->RefEnergy = refEnergy;
  bool spinResolved = false;

  // The look-ahead holds the first characters of a line; the current line S keeps the rest, as
  // a reader that had taken only those characters would see it.
  std::string line, look;
  const auto readAhead = [&]() {
    g.Next();
    line = g.S();
    look = line.substr(0, std::min<size_t>(line.size(), kLookAhead));
    g.S() = line.size() > kLookAhead ? line.substr(kLookAhead) : std::string();
  };
  int n = 1;
  bool listingEnded = false;  // no further state line: the listing ended at the end of the file
  readAhead();
  while (IsEmptyStr(look)) {
    if (!FindLineWithout(g.LineNum(), g.F(), g.S(), " Excited State", "symmetry")) {
      listingEnded = true;
      break;
    }
    auto state = NewObj<TCISExcitedState>();
    state->Number = n;
    const std::string head = g.S();
    int pos = 0;
    std::string value;
    ReadStateHead(head, *state, pos, value);
    state->SetEnergy(NumberField(value));
    std::string f;
    if (!TokenAfterF(head, f)) throw EConvertError("the state line has no oscillator strength");
    state->OscillForce = NumberField(f);

    readAhead();
    int apos = 1, fromSpin = 0;
    int from = ReadOrbital(look, apos, fromSpin);
    while (from >= 1) {
      const bool deExcitation = look.find("<-") != std::string::npos;
      apos += 3;  // the arrow
      int toSpin = 0;
      const int to = ReadOrbital(line, apos, toSpin);
      std::string token;
      ReadToken(line, apos, token);
      const double coef = NumberField(token);
      if (to < 1) throw EConvertError("an amplitude line without its second orbital");
      if (std::fabs(coef) > 0.001) {
        if (fromSpin != 0 || toSpin != 0) spinResolved = true;
        const std::string title = SpinLetter(fromSpin) + SpinLetter(toSpin);
        TExAmplitudesVector* vector = state->ExAmplitudesVectors()->GetOrAddInNilWithTitle(1, title);
        if (deExcitation)
          vector->Add({to}, {from}, {toSpin}, {fromSpin}, coef);
        else
          vector->Add({from}, {to}, {fromSpin}, {toSpin}, coef);
      }
      readAhead();
      apos = 1;
      from = ReadOrbital(look, apos, fromSpin);
    }
    if (state->ExAmplitudesVectors()->HaveTransistionsData()) spectrum->ExcitedStates()->Add(state.release());
    if (look.find("This state for") != std::string::npos) {
      g.Find("Copying");
      readAhead();
    }
    ++n;
  }
  if (listing && !listingEnded) NoteEarlyStop(g, line, n, *listing);
  spectrum->SortAmplitudes();
  // Gaussian prints restricted amplitudes with the norm 1/2 (0.70711 for one pure pair).
  spectrum->AmplitudeNorm = spinResolved ? 1.0 : 0.5;
  return spectrum;
}

std::unique_ptr<TEOMCalculatedSpectr> gaussian_internal::ReadEOMSpectrumEx(const std::string& fileName,
                                                                           const TGaussFacts* facts) {
  std::unique_ptr<TGaussFacts> own;
  if (!FileHasMark(fileName, TMark::EomTitle, facts, own)) return nullptr;
  int lineNum = 0;
  TGaussFile g(fileName, lineNum, facts);
  g.ApplyOniomRule();

  // The correlation energy of the reference: two lines above the last "converged" line; when
  // that is the Lambda step, the last CCSD energy line before it.
  double e = 0;
  if (g.FindLast(TMark::CcConverged)) {
    const int m = g.LineNum();
    g.RewindOniom();
    GoToLine(g.LineNum(), g.F(), g.S(), m - 2);
    const auto valueAfter = [](const std::string& s) {
      // "DE(Corr)=" stands before it on the same line: the marker is matched in its own case.
      size_t at = s.find("E(CORR)=");
      if (at == std::string::npos) at = LowerCase(s).find("e(corr)=");
      return NumberField(Trim(Columns(s, static_cast<int>(at) + 1 + 8, 18)));
    };
    if (ContainsText(g.S(), "E(CORR)=")) {
      e = valueAfter(g.S());
    } else if (FindLastLineIf(
                   g.LineNum(), g.F(), g.S(),
                   [](const std::string& s) { return s.find("E(CORR)=") != std::string::npos; }, m)) {
      e = valueAfter(g.S());
    }
  }
  if (!g.FindLast(TMark::EomTitle)) return nullptr;
  auto spectrum = NewObj<TEOMCalculatedSpectr>();
  spectrum->RefEnergy = ConvertEnergy(euHartree, euEV, e);
  if (g.Find("------------")) g.Next();
  int n = 1;
  while (ContainsText(g.S(), "Excited State")) {
    auto owned = NewObj<TEOMExcitedState>();
    TEOMExcitedState* state = owned.get();
    state->Number = n++;
    const std::string head = g.S();
    int pos = 0;
    std::string value;
    ReadStateHead(head, *state, pos, value);
    std::string wavelength;
    ReadToken(head, pos, wavelength);  // the unit of the energy
    ReadToken(head, pos, wavelength);
    state->SetEnergy(ConvertEnergy(euNm, euEV, NumberField(wavelength)));
    std::string f;
    state->OscillForce = TokenAfterF(head, f) && IsNumberWithPoint(f) ? NumberField(f) : 1.0;
    spectrum->ExcitedStates()->Add(owned.release());
    g.Skip(2);
    while (ContainsText(g.S(), "Amplitudes")) {
      bool known = false;
      for (int spin = 1; spin <= 2; ++spin) {
        if (!ContainsText(g.S(), spin == 1 ? "Alpha Singles Amplitudes" : "Beta  Singles Amplitudes")) continue;
        known = true;
        g.Skip(2);
        TExAmplitudesVector* vector = state->ExAmplitudesVectors()->Add(1);
        vector->Title = spin == 1 ? "AA" : "BB";
        while (DigitsToken(g.S())) {
          int p = 1;
          const int i = ReadIntToken(g.S(), p);
          ReadIntToken(g.S(), p);
          const int a = ReadIntToken(g.S(), p);
          ReadIntToken(g.S(), p);
          const double coef = ReadFloatToken(g.S(), p);
          vector->Add({i}, {a}, {spin}, {spin}, coef);
          g.Next();
        }
      }
      if (ContainsText(g.S(), "Doubles Amplitudes")) {
        known = true;
        TExAmplitudesVector* vector = state->ExAmplitudesVectors()->Add(2);
        int s1 = 0, s2 = 0;
        if (ContainsText(g.S(), "Alpha-Alpha")) {
          vector->Title = "AAAA";
          s1 = s2 = 1;
        } else if (ContainsText(g.S(), "Alpha-Beta")) {
          vector->Title = "ABAB";
          s1 = 1;
          s2 = 2;
        } else if (ContainsText(g.S(), "Beta-Beta")) {
          vector->Title = "BBBB";
          s1 = s2 = 2;
        }
        g.Skip(2);
        while (DigitsToken(g.S())) {
          int p = 1;
          int v[8];
          for (int& x : v) x = ReadIntToken(g.S(), p);
          const double coef = ReadFloatToken(g.S(), p);
          if (s1 != 0) vector->Add({v[0], v[2]}, {v[4], v[6]}, {s1, s2}, {s1, s2}, coef);
          g.Next();
        }
      }
      // A block of amplitudes of another kind ends the state's amplitudes.
      if (!known) break;
    }
    if (g.Find("------------")) g.Next();
  }
  spectrum->SortAmplitudes();
  for (int i = 0; i < spectrum->ExcitedStates()->Count(); ++i)
    if (std::fabs(spectrum->ExcitedStates()->Get(i)->OscillForce - 1.0) >= 1e-12) {
      spectrum->SpectrShape->ShapeType = TSpectrShape::stGauss;
      break;
    }
  spectrum->AmplitudeNorm = 1.0;
  return spectrum;
}

}  // namespace zt
