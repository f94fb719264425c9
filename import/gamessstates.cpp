// Excited states of GAMESS and Firefly CIS / TDDFT runs (TGamessReader::ReadCISSpectrum).
//
// Three printed layouts:
//   1. "SINGLET EXCITATIONS" / "TRIPLET EXCITATIONS", one "STATE #" block per state (GAMESS
//      TDDFT; with "LAMBDA DIAGNOSTIC" every amplitude line holds X(i->a) and Y(a->i));
//   2. "RESULTS FOR EXCITED STATES", "STATE #" blocks with "i -> a" amplitude lines;
//   3. "EXCITED STATE n ... S = ... SPACE SYM = ..." blocks, whose energies come from the
//      summary that follows them ("... EXCITATION ENERGIES"): with an "OSC. STR." column (Firefly)
//      the strengths stand in that table, otherwise in the "TRANSITION FROM THE GROUND STATE TO
//      EXCITED STATE" blocks (GAMESS US).
#include <cmath>

#include "core/textutil.h"
#include "import/gamess.h"
#include "import/gamesstext.h"
#include "orbitals/amplitudes.h"

namespace zt {

using namespace gamesstext;

namespace {

struct TStatesReader {
  TTextFile& f;
  int& lineNum;
  bool isUHF;
  std::string s;

  void ReadLn() { ReadLine(lineNum, f, s); }
  bool Find(std::string_view text) {
    return FindLineIf(lineNum, f, s, [&](const std::string& l) { return ContainsCI(l, text); });
  }
  // Reads on from the line after the current one.
  bool FindNext(std::string_view text) {
    if (f.Eof()) return false;
    ReadLn();
    return Find(text);
  }

  // "the text after =": the rest of the line after its first "=", as a number.
  double AfterEquals() const {
    const size_t p = s.find('=');
    if (p == std::string::npos) throw EConvertError("'=' expected in line " + std::to_string(lineNum));
    return ParseNumber(std::string_view(s).substr(p + 1));
  }
  std::string TextAfterEquals() const {
    const size_t p = s.find('=');
    return p == std::string::npos ? std::string() : std::string(TrimSV(std::string_view(s).substr(p + 1)));
  }
  // The number between the first "=" and the following "EV".
  double EnergyBeforeEV() const {
    const std::string_view v = s;
    const size_t a = v.find('=');
    const size_t b = a == std::string_view::npos ? a : FindCI(v, "EV", a + 1);
    if (b == std::string_view::npos) throw EConvertError("Energy in eV expected in line " + std::to_string(lineNum));
    return ParseNumber(v.substr(a + 1, b - a - 1));
  }
  int StateNumberAfter(std::string_view marker) const {
    const size_t p = FindCI(s, marker);
    int n = 0;
    if (p != std::string_view::npos) TryParseInt(FirstToken(std::string_view(s).substr(p + marker.size())), n);
    return n;
  }
  // Amplitude lines run up to a blank line (or the end of the file).
  bool AtListEnd() const { return IsEmptyStr(s); }

  // The states of a listing are numbered from 1 on (a listing of the other spin starts again at
  // 1): a number out of turn is a state whose header was lost or damaged.
  int lastNumber = 0;
  void CheckNumber(int n) {
    if (n != lastNumber + 1 && n != 1)
      throw EGamessReadError("Excited state " + std::to_string(lastNumber + 1) + " was expected in line " +
                             std::to_string(lineNum));
    lastNumber = n;
  }

  static int IntField(std::string_view v) {
    int n;
    if (!TryParseInt(v, n)) throw EConvertError("'" + std::string(TrimSV(v)) + "' is not a valid integer value");
    return n;
  }

  static void AddAmplitude(TExcitedState& state, int from, int fromSpin, int to, int toSpin, double coef) {
    const std::string title = SpinLetter(fromSpin) + SpinLetter(toSpin);
    state.ExAmplitudesVectors()->GetOrAddInNilWithTitle(1, title)->Add({from}, {to}, {fromSpin}, {toSpin}, coef);
  }

  // Appends the state when it holds amplitudes; frees it otherwise.
  static void Keep(TCISCalculatedSpectr& spectr, std::unique_ptr<TCISExcitedState> state,
                   std::vector<TExcitedState*>& kept) {
    if (!state->ExAmplitudesVectors()->HaveTransistionsData()) return;
    kept.push_back(state.get());
    spectr.ExcitedStates()->Add(state.release());
  }

  std::unique_ptr<TCISCalculatedSpectr> Layout1();
  std::unique_ptr<TCISCalculatedSpectr> Layout2();
  std::unique_ptr<TCISCalculatedSpectr> Layout3();
};

std::unique_ptr<TCISCalculatedSpectr> TStatesReader::Layout1() {
  auto spectr = NewObj<TCISCalculatedSpectr>();
  const std::string spin = ContainsCI(s, "SINGLET EXCITATIONS") ? "Singlet" : "Triplet";
  const int orbSpin = isUHF ? kSpinAlpha : kSpinRestricted;
  std::vector<TExcitedState*> kept;
  while (Find("STATE #")) {
    auto state = NewObj<TCISExcitedState>();
    state->SetSpinSymm(spin);
    state->Number = StateNumberAfter("STATE #");
    CheckNumber(state->Number);
    state->SetEnergy(EnergyBeforeEV());
    ReadLn();
    state->OscillForce = AfterEquals();
    ReadLn();
    if (ContainsCI(s, "LAMBDA DIAGNOSTIC")) {
      ReadLn();
      if (ContainsCI(s, "SYMMETRY OF STATE")) {
        state->SetSymm(TextAfterEquals());
        for (int i = 0; i < 5; ++i) ReadLn();
        while (!AtListEnd()) {
          const int from = IntField(Col(s, 1, 7));
          const int to = IntField(Col(s, 9, 7));
          const double x = ParseNumber(Col(s, 17, 11));
          const double y = ParseNumber(Col(s, 32, 11));
          AddAmplitude(*state, from, orbSpin, to, orbSpin, x);
          AddAmplitude(*state, to, orbSpin, from, orbSpin, y);
          if (f.Eof()) break;
          ReadLn();
        }
      }
    } else {
      state->SetSymm(TextAfterEquals());
      for (int i = 0; i < 3; ++i) ReadLn();
      while (!AtListEnd()) {
        const size_t arrow = s.find("->");
        if (arrow == std::string::npos) throw EConvertError("'->' expected in line " + std::to_string(lineNum));
        const int p = static_cast<int>(arrow) + 1;
        const int from = IntField(Col(s, 24, p - 2 - 24 + 1));
        const int to = IntField(std::string_view(s).substr(arrow + 2));
        const double c = ParseNumber(Col(s, 12, 10));
        AddAmplitude(*state, from, orbSpin, to, orbSpin, c);
        if (f.Eof()) break;
        ReadLn();
      }
      if (!f.Eof()) ReadLn();
    }
    Keep(*spectr, std::move(state), kept);
  }
  return spectr;
}

std::unique_ptr<TCISCalculatedSpectr> TStatesReader::Layout2() {
  auto spectr = NewObj<TCISCalculatedSpectr>();
  std::string spin;
  if (const size_t p = FindCI(s, "SPIN MULTIPLITY"); p != std::string_view::npos)
    spin = std::string(TrimSV(std::string_view(s).substr(p + 15)));
  std::vector<TExcitedState*> kept;
  Find("STATE #");
  while (ContainsCI(s, "STATE #")) {
    auto state = NewObj<TCISExcitedState>();
    state->ExAmplitudesVectors()->Add(1);
    state->SetSpinSymm(spin);
    state->Number = StateNumberAfter("STATE #");
    CheckNumber(state->Number);
    state->SetEnergy(EnergyBeforeEV());
    ReadLn();
    state->OscillForce = AfterEquals();
    state->SetSymm("A");
    for (int i = 0; i < 3; ++i) ReadLn();
    while (!AtListEnd()) {
      int spinCode = kSpinRestricted;
      if (isUHF) {
        const std::string_view v = s;
        const size_t a = v.find('('), b = v.find(')');
        if (a != std::string_view::npos && b != std::string_view::npos && b > a) {
          const std::string_view t = TrimSV(v.substr(a + 1, b - a - 1));
          if (t == "A") spinCode = kSpinAlpha;
          if (t == "B") spinCode = kSpinBeta;
        }
      }
      const size_t arrow = s.find("->");
      if (arrow == std::string::npos) throw EConvertError("'->' expected in line " + std::to_string(lineNum));
      const int p = static_cast<int>(arrow) + 1;
      const int from = IntField(Col(s, 32, p - 2 - 32 + 1));
      const int to = IntField(std::string_view(s).substr(arrow + 2));
      const double c = ParseNumber(Col(s, 20, 10));
      AddAmplitude(*state, from, spinCode, to, spinCode, c);
      if (f.Eof()) break;
      ReadLn();
    }
    const bool more = !f.Eof();
    if (more) ReadLn();
    Keep(*spectr, std::move(state), kept);
    if (!more) break;
  }
  return spectr;
}

std::unique_ptr<TCISCalculatedSpectr> TStatesReader::Layout3() {
  auto spectr = NewObj<TCISCalculatedSpectr>();
  const int orbSpin = isUHF ? kSpinAlpha : kSpinRestricted;
  std::vector<TExcitedState*> kept;
  auto isStateLine = [](std::string_view l) { return ContainsCI(l, "EXCITED STATE ") && ContainsCI(l, "S ="); };
  while (isStateLine(s)) {
    auto state = NewObj<TCISExcitedState>();
    state->ExAmplitudesVectors()->Add(1);
    state->Number = StateNumberAfter("EXCITED STATE ");
    CheckNumber(state->Number);
    const size_t sp = FindCI(s, "S =");
    state->SetSpinSymm(TrimSV(Col(s, static_cast<int>(sp) + 4, 4)) == "0.0" ? "Singlet" : "Triplet");
    if (const size_t p = FindCI(s, "SPACE SYM ="); p != std::string_view::npos)
      state->SetSymm(std::string(TrimSV(std::string_view(s).substr(p + 11))));
    else
      state->SetSymm("");
    if (Find("FROM MO")) {
      ReadLn();
      ReadLn();
      while (!ContainsCI(s, "--------------")) {
        const int from = IntField(Col(s, 1, 14));
        const int to = IntField(Col(s, 15, 11));
        const double c = ParseNumber(Col(s, 26, static_cast<int>(s.size())));
        AddAmplitude(*state, from, orbSpin, to, orbSpin, c);
        ReadLn();
      }
    }
    Keep(*spectr, std::move(state), kept);
    if (f.Eof()) break;
    ReadLn();
    FindLineIf(lineNum, f, s, [](const std::string& l) {
      return ContainsCI(l, "EXCITED STATE ") || ContainsCI(l, "EXCITATION ENERGIES");
    });
  }
  // The states take their energies from the summary: states without it have none.
  if (!kept.empty() && !ContainsCI(s, "EXCITATION ENERGIES"))
    throw EGamessReadError("The summary of the excitation energies was expected in line " + std::to_string(lineNum));
  if (ContainsCI(s, "EXCITATION ENERGIES")) {
    ReadLn();
    const bool pcColumns = ContainsCI(s, "OSC. STR.");
    ReadLn();
    for (TExcitedState* state : kept) {
      ReadLn();
      state->SetEnergy(ParseNumber(Col(s, 10, 13)) * kEVPerHartree);
      if (pcColumns) state->OscillForce = ParseNumber(Col(s, 69, static_cast<int>(s.size())));
    }
    if (!pcColumns) {
      const std::string_view marker = "TRANSITION FROM THE GROUND STATE TO EXCITED STATE";
      size_t next = 0;
      Find(marker);
      while (ContainsCI(s, marker)) {
        if (next >= kept.size())
          throw EGamessReadError("More transitions than excited states in line " + std::to_string(lineNum));
        if (ContainsCI(s, "OPTICALLY INACTIVE")) {
          // no strength printed: the state keeps f = 0
          kept[next++]->OscillForce = 0;
          if (!FindNext(marker)) break;
          continue;
        }
        for (int i = 0; i < 8; ++i) ReadLn();
        kept[next++]->OscillForce = AfterEquals();
        if (!FindNext(marker)) break;
      }
      if (next < kept.size())
        throw EGamessReadError("The transitions of " + std::to_string(next) + " of " + std::to_string(kept.size()) +
                               " excited states were found; line " + std::to_string(lineNum) + " ends them");
    }
  }
  return spectr;
}

}  // namespace

namespace gamess {

std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrum(TTextFile& f, bool isUHF, int& lineNum) {
  TStatesReader r{f, lineNum, isUHF, {}};
  // every key line of the three layouts holds "EXCIT": a file without it has no states, which a
  // byte search of the whole file tells at once
  {
    std::string first;
    if (FirstLineContaining(f.FileName(), "EXCIT", first) == TFileScan::Absent) return nullptr;
  }
  f.Reset();
  if (f.Eof()) return nullptr;
  ResetAndReadLine(lineNum, f, r.s);
  auto isLayoutLine = [](const std::string& l) {
    // every key line holds "EXCIT" or "STATE "; most lines hold neither
    if (!ContainsCI(l, "EXCIT")) return false;
    return ContainsCI(l, "TRIPLET EXCITATIONS") || ContainsCI(l, "SINGLET EXCITATIONS") ||
           ContainsCI(l, "RESULTS FOR EXCITED STATES") || (ContainsCI(l, "EXCITED STATE ") && ContainsCI(l, "S ="));
  };
  if (!FindLineIf(lineNum, f, r.s, isLayoutLine)) return nullptr;
  std::unique_ptr<TCISCalculatedSpectr> spectr;
  if (ContainsCI(r.s, "TRIPLET EXCITATIONS") || ContainsCI(r.s, "SINGLET EXCITATIONS"))
    spectr = r.Layout1();
  else if (ContainsCI(r.s, "RESULTS FOR EXCITED STATES"))
    spectr = r.Layout2();
  else
    spectr = r.Layout3();
  spectr->AmplitudeNorm = 1.0;  // GAMESS prints amplitudes normalised to a sum of squares of 1
  spectr->SortAmplitudes();
  return spectr;
}

}  // namespace gamess

}  // namespace zt
