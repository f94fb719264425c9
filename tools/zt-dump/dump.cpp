/*
 * Turns a loaded quantum-chemistry calculation into indented JSON and runs the zt-dump command
 * around it. RunZtDump parses the arguments, installs scripted answers for the Molden-writer and
 * Spartan questions a load may ask, detects or takes the file type, and reads the file into a
 * TMoUnit. It then optionally builds the population and transition reports and hands them, through
 * pointers in TDumpOptions, to CalculationToJson, which writes atoms, basis, electrons, orbitals,
 * spectra and populations through the TJson writer. Standard output and error text are collected
 * in strings, and FinishToolOutput writes them, turning a failed write of standard output into a
 * nonzero status.
 */
#include "tools/zt-dump/dump.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include "chem/aocodes.h"
#include "chem/atoms.h"
#include "core/codepage.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "import/dialogs.h"
#include "import/filetype.h"
#include "import/moUnitRead.h"
#include "orbitals/calculation.h"
#include "orbitals/completeness.h"
#include "orbitals/populations.h"
#include "orbitals/ntos.h"
#include "orbitals/spectra.h"
#include "orbitals/transitions.h"

namespace zt {

// ---- the tools' output -------------------------------------------------------------------------

int FinishToolOutput(const std::string& out, const std::string& err, int status, std::FILE* outFile,
                     std::FILE* errFile, const char* program) {
  // The first failure carries the reason; the close is still done after a failed flush.
  int reason = 0;
  // Only the first failure is kept; errno is read at that moment, and EIO stands in when a call
  // failed without setting errno.
  const auto check = [&](bool ok) {
    if (!ok && reason == 0) reason = errno != 0 ? errno : EIO;
  };
  // Cleared first so an errno left over from earlier work is not blamed on these writes.
  errno = 0;
  check(std::fwrite(out.data(), 1, out.size(), outFile) == out.size());
  check(std::fflush(outFile) == 0);
  // ferror catches an error flag set by any earlier write on the stream, even when the calls above
  // reported success.
  check(!std::ferror(outFile));
  check(std::fclose(outFile) == 0);
  // The error text goes out after standard output is closed, and its own write is not checked.
  std::fwrite(err.data(), 1, err.size(), errFile);
  if (reason != 0) {
    const std::string line = std::string(program) + ": cannot write standard output: " + std::strerror(reason) + "\n";
    std::fwrite(line.data(), 1, line.size(), errFile);
    // A write failure turns success into 1 but keeps an earlier nonzero status, such as 2 from a
    // usage error.
    if (status == 0) status = 1;
  }
  std::fflush(errFile);
  return status;
}

// ---- JSON pieces ------------------------------------------------------------------------------

std::string JsonNumber(double v) {
  // NaN and the infinities have no JSON spelling, so they become null.
  if (!std::isfinite(v)) return "null";
  char buf[64];
  // Without a format, to_chars gives the shortest text that reads back to the same double, e.g.
  // 0.1 gives "0.1"; 64 bytes hold any double, and r.ptr marks the end.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when the bytes there are not one.
size_t Utf8SequenceLength(const std::string& s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  unsigned min;
  unsigned cp;
  // C0 and C1 are excluded as leads because they could only start overlong two-byte forms; F5 and
  // above would exceed U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, min = 0x80, cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, min = 0x800, cp = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, min = 0x10000, cp = c & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string counts as invalid.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    // Every continuation byte must have the form 10xxxxxx; its low six bits are shifted into the
    // code point.
    if ((b(i + k) & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3Fu);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and UTF-16
  // surrogates. Example: C3 A9 gives cp = (0x03 << 6) | 0x29 = 0xE9, at least 0x80, so length 2.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

// Valid multi-byte UTF-8 is copied unchanged, while bytes that do not form valid UTF-8 are
// converted one at a time by Cp1252ToUtf8, so mixed text still yields a JSON string. ASCII is
// escaped as JSON requires.
std::string JsonString(const std::string& text) {
  static const char* hex = "0123456789abcdef";
  std::string r = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) {  // a stray byte of a single-byte code page
      r += Cp1252ToUtf8(std::string(1, text[i]));
      ++i;
      continue;
    }
    if (n > 1) {
      r.append(text, i, n);
      i += n;
      continue;
    }
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          r += "\\u00";
          r += hex[c >> 4];
          r += hex[c & 15];
        } else {
          // Printable ASCII other than the quote and the backslash passes through.
          r += static_cast<char>(c);
        }
    }
    ++i;
  }
  r += '"';
  return r;
}

namespace {

// A small writer of indented JSON: objects and arrays are opened and closed explicitly; values
// are written as ready JSON texts.  Arrays of numbers stay on one line.
class TJson {
 public:
  // Holds a reference to out, so the string must outlive the writer; each Begin call must be
  // matched by the End call of the same kind.
  explicit TJson(std::string& out) : out_(out) {}

  void BeginObject(const char* key = nullptr) { Open(key, '{'); }
  void EndObject() { Close('}'); }
  void BeginArray(const char* key = nullptr) { Open(key, '['); }
  void EndArray() { Close(']'); }
  void Value(const char* key, const std::string& json) {
    Item(key);
    out_ += json;
  }
  void Value(const std::string& json) { Value(nullptr, json); }
  void Int(const char* key, long long v) { Value(key, std::to_string(v)); }
  void Num(const char* key, double v) { Value(key, JsonNumber(v)); }
  void Str(const char* key, const std::string& s) { Value(key, JsonString(s)); }
  void Bool(const char* key, bool b) { Value(key, b ? "true" : "false"); }
  // key: [v0, v1, ...] on one line.
  template <class F>
  void Row(const char* key, int count, F&& valueAt) {
    // The whole row is one item of the enclosing level; its values are joined with ", " and no
    // newlines, e.g. "bohr": [0, 0, 1.4].
    Item(key);
    out_ += '[';
    for (int i = 0; i < count; ++i) {
      if (i) out_ += ", ";
      out_ += valueAt(i);
    }
    out_ += ']';
  }

 private:
  // Records whether an open object or array has received an item yet, which decides the separator
  // before the next one.
  struct TLevel {
    bool empty = true;
  };
  // The first item of a level is preceded by a bare newline and later ones by ",\n", then two
  // spaces of indent per open level; at top level nothing is written before the item.
  void Item(const char* key) {
    if (!levels_.empty()) {
      out_ += levels_.back().empty ? "\n" : ",\n";
      levels_.back().empty = false;
      out_.append(2 * levels_.size(), ' ');
    }
    if (key) {
      out_ += JsonString(key);
      out_ += ": ";
    }
  }
  void Open(const char* key, char bracket) {
    Item(key);
    out_ += bracket;
    levels_.push_back({});
  }
  void Close(char bracket) {
    // An empty container closes right after its opening bracket, giving {} or []; otherwise the
    // bracket goes on its own line at the outer indent.
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
      out_ += '\n';
      out_.append(2 * levels_.size(), ' ');
    }
    out_ += bracket;
    // Closing the outermost container ends the document with a newline.
    if (levels_.empty()) out_ += '\n';
  }

  std::string& out_;
  std::vector<TLevel> levels_;
};

// Writes one spin block as an object; a null list gives count 0 and empty rows, so the lambdas
// never dereference it.
void WriteOrbitals(TJson& j, const TMoUnit& unit, const char* spin, const TCustomOrbitals* list,
                   const TDumpOptions& options) {
  j.BeginObject();
  j.Str("spin", spin);
  const int n = list ? list->Count() : 0;
  j.Int("count", n);
  j.Row("energies", n, [&](int i) { return JsonNumber(list->Get(i)->Energy); });
  j.Row("occupations", n, [&](int i) { return JsonNumber(list->Get(i)->OccupationNum); });
  j.Row("symmetries", n, [&](int i) { return JsonString(list->Get(i)->Symmetry()); });
  // The file's own numbers: a listing that prints a window keeps them.
  const auto number = [&](int i) { return list->Get(i)->OrbitalID > 0 ? list->Get(i)->OrbitalID : i + 1; };
  j.Row("numbers", n, [&](int i) { return std::to_string(number(i)); });
  // homo is the highest file number among occupied orbitals, 0 when none is occupied. Example:
  // numbers 5 to 10 with 5, 6 and 7 occupied give 7, not the list position 3.
  int homo = 0;
  for (int i = 0; i < n; ++i)
    if (list->Get(i)->IsOccupied()) homo = std::max(homo, number(i));
  j.Int("homo", homo);
  // fewer orbitals than the file lists, below the highest number or above it
  j.Bool("partial", IsPartialList(unit, list));
  // One row per orbital, as long as that orbital's Size(), inside a "coefficients" array.
  if (options.Coefficients) {
    j.BeginArray("coefficients");
    for (int i = 0; i < n; ++i) {
      const TCustomOrbital* mo = list->Get(i);
      j.Row(nullptr, mo->Size(), [&](int k) { return JsonNumber(mo->OccList[static_cast<size_t>(k)]); });
    }
    j.EndArray();
  }
  j.EndObject();
}

// Sums the entries of all amplitude vectors of the state; a state without vectors counts 0.
int CountAmplitudes(const TExcitedState& state) {
  const TExAmplitudesVectors* vectors = state.ExAmplitudesVectors();
  if (!vectors) return 0;
  int n = 0;
  for (int v = 0; v < vectors->Count(); ++v) n += vectors->Get(v)->Count();
  return n;
}

void WriteSpectra(TJson& j, const TMoUnit& unit, const TDumpOptions& options) {
  j.BeginArray("spectra");
  // "spectra" is always written: an empty array when the unit has no excited-state data or no
  // spectra.
  const TWorkExS* work = unit.WorkExS();
  const TCalculatedSpectrs* spectra = work ? work->CalculatedSpectrs.get() : nullptr;
  for (int s = 0; spectra && s < spectra->Count(); ++s) {
    const TCalculatedSpectr* spectrum = spectra->Get(s);
    j.BeginObject();
    // The kind is chosen from the dynamic type: EOM for a TEOMCalculatedSpectr, CIS for any other
    // spectrum.
    j.Str("kind", dynamic_cast<const TEOMCalculatedSpectr*>(spectrum) ? "EOM" : "CIS");
    j.Str("title", Utf16ToUtf8(spectrum->Title));
    j.Num("refEnergy", spectrum->RefEnergy);
    j.BeginArray("states");
    const TExcitedStates* states = spectrum->ExcitedStates();
    for (int i = 0; states && i < states->Count(); ++i) {
      const TExcitedState* state = states->Get(i);
      j.BeginObject();
      j.Int("number", state->Number);
      j.Num("energy", state->Energy());
      j.Num("f", state->OscillForce);
      j.Str("spin", state->SpinSymm());
      j.Str("symmetry", state->Symm());
      j.Int("amplitudes", CountAmplitudes(*state));
      if (options.Transitions) {
        const TStateTransitions* t = nullptr;
        // The report is indexed [spectrum][state] as MakeTransitionReport builds it; both bounds
        // are checked, so a shorter report gives nulls instead of reading past its end.
        if (options.TransitionReport && s < static_cast<int>(options.TransitionReport->size()) &&
            i < static_cast<int>((*options.TransitionReport)[static_cast<size_t>(s)].size()))
          t = &(*options.TransitionReport)[static_cast<size_t>(s)][static_cast<size_t>(i)];
        if (t && t->Ok) {
          j.Row("transitionDipole", 3, [&](int k) { return JsonNumber(t->Mu[static_cast<size_t>(k)]); });
          j.Num("fRecomputed", t->F);
          j.Row("ntoWeights", static_cast<int>(t->NTOWeights.size()),
                [&](int k) { return JsonNumber(t->NTOWeights[static_cast<size_t>(k)]); });
        } else {
          // Failed or missing entries still write the three keys as null, so every state has the
          // same keys whenever --transitions is given.
          j.Value("transitionDipole", "null");
          j.Value("fRecomputed", "null");
          j.Value("ntoWeights", "null");
        }
      }
      j.EndObject();
    }
    j.EndArray();
    j.EndObject();
  }
  j.EndArray();
}

// Bond orders of atom pairs at or below this are left out, as the programs print them.
constexpr double kBondOrderThreshold = 0.05;

void WritePopulations(TJson& j, const TAtomPopulationReport* r) {
  // A null report, as when populations were refused, is written as "populations": null.
  if (!r) {
    j.Value("populations", "null");
    return;
  }
  const auto row = [&](const char* key, const std::vector<double>& v) {
    j.Row(key, static_cast<int>(v.size()), [&](int i) { return JsonNumber(v[static_cast<size_t>(i)]); });
  };
  j.BeginObject("populations");
  row("grossPerAtom", r->Gross);
  row("charges", r->Charges);
  // Spin populations appear only when the report has them.
  if (!r->SpinGross.empty()) row("spinPerAtom", r->SpinGross);
  j.BeginArray("bondOrders");
  const int n = r->BondOrders ? r->BondOrders->Size() : 0;
  // Walks only the upper triangle, so each atom pair appears once; atom numbers are written
  // 1-based.
  for (int a = 0; a < n; ++a)
    for (int c = a + 1; c < n; ++c) {
      const double b = r->BondOrders->GetItem(a, c);
      // Written as !(b > threshold) so a NaN order is skipped too; 0.05 itself is left out and
      // 0.06 kept.
      if (!(b > kBondOrderThreshold)) continue;
      j.BeginObject();
      j.Row("atoms", 2, [&](int k) { return std::to_string((k == 0 ? a : c) + 1); });
      j.Num("order", b);
      j.EndObject();
    }
  j.EndArray();
  j.BeginObject("valences");
  row("total", r->FullValence);
  row("bonded", r->BondValence);
  j.EndObject();
  j.EndObject();
}

}  // namespace

// Builds the whole document in one top-level object in a fixed key order; beta, when given,
// supplies the beta orbitals of an unrestricted calculation.
std::string CalculationToJson(const TMoUnit& unit, const TMoUnit* beta, int fileType, const TDumpOptions& options) {
  std::string out;
  TJson j(out);
  j.BeginObject();
  j.Str("file", unit.FileName);
  j.Int("fileType", fileType);
  j.Str("fileTypeName", FileTypeName(fileType));
  j.Str("program", unit.SoftWareName);
  j.Int("aoOrdering", unit.GetAOsOrdering());
  j.Bool("unrestricted", unit.IsUHF);
  j.Num("molEnergy", unit.MolEnergy);

  const TAtoms* atoms = unit.LstOfAtoms();
  j.BeginArray("atoms");
  // A unit without atoms gives an empty "atoms" array and an empty AO label list.
  for (int i = 0; atoms && i < atoms->Count(); ++i) {
    const TAtom* a = atoms->Get(i);
    j.BeginObject();
    j.Str("symbol", a->Name);
    j.Int("charge", a->Charge);
    j.Row("bohr", 3, [&](int k) { return JsonNumber(k == 0 ? a->X : k == 1 ? a->Y : a->Z); });
    j.EndObject();
  }
  j.EndArray();

  const TMOList* moList = unit.MoList();
  j.BeginObject("basis");
  j.Int("functions", moList ? moList->NumberOfBasisFunctions : 0);
  j.BeginArray("aoLabels");
  for (int i = 0; atoms && i < atoms->Count(); ++i) {
    const TAtom* a = atoms->Get(i);
    for (int k = 0; k < a->AOs.Count(); ++k) {
      const TAO* ao = a->AOs.Get(k);
      // The atom's 1-based position, the canonical label ("2px") and the program's own label.
      j.BeginObject();
      j.Int("atom", i + 1);
      // With n zero or below the label is the symmetry text alone.
      j.Str("label", (ao->n > 0 ? std::to_string(ao->n) : std::string()) + SymmetryToStr(ao->Symmetry));
      j.Str("name", ao->CustomName);
      j.EndObject();
    }
  }
  j.EndArray();
  j.EndObject();

  // The electron counts are written only when there is an MO list.
  if (moList) {
    j.BeginObject("electrons");
    j.Int("total", moList->TotalNumberOfElectrons);
    j.Int("alphaOccupied", moList->NumberOfAlphaOccOrbitals);
    j.Int("betaOccupied", moList->NumberOfBetaOccOrbitals);
    j.EndObject();
  }

  j.BeginArray("orbitals");
  if (moList) {
    if (unit.IsUHF) {
      WriteOrbitals(j, unit, "alpha", moList->FAlphaOrbitals, options);
      // The beta orbitals come from the separate beta unit when it has an MO list, otherwise from
      // this list's FBetaOrbitals.
      const TCustomOrbitals* b = beta && beta->MoList() ? beta->MoList()->ActiveOrbitals() : moList->FBetaOrbitals;
      WriteOrbitals(j, unit, "beta", b, options);
    } else {
      WriteOrbitals(j, unit, "restricted", moList->ActiveOrbitals(), options);
    }
  }
  j.EndArray();

  WriteSpectra(j, unit, options);
  if (options.Populations) WritePopulations(j, options.PopulationReport);
  j.EndObject();
  return out;
}

// Builds one vector per spectrum with one entry per peak, indexed as WriteSpectra reads it.
TTransitionReport MakeTransitionReport(TMoUnit& unit) {
  TTransitionReport report;
  TWorkExS* work = unit.WorkExS();
  const TCalculatedSpectrs* spectra = work ? work->CalculatedSpectrs.get() : nullptr;
  TMOsSet* set = unit.MOsSet();
  for (int s = 0; spectra && s < spectra->Count(); ++s) {
    TCalculatedSpectr* spectrum = spectra->Get(s);
    std::vector<TStateTransitions>& states = report.emplace_back();
    for (int i = 0; i < spectrum->CountPeaks(); ++i) {
      TExcitedState* state = spectrum->ExcitedStates()->Get(i);
      TStateTransitions& t = states.emplace_back();
      // An entry is still appended when there is no MO set or the dipole cannot be computed, so
      // later indices stay aligned; it keeps Ok false.
      if (!set || !StateTransitionDipole(unit, *spectrum, *state, t.Mu)) continue;
      t.F = OscillatorStrength(state->Energy(), t.Mu);
      // Weights are added only when CalcNTOs returns a result, so a state can be Ok with no
      // weights.
      if (TNTOs* ntos = state->WaveFunction->CalcNTOs(*set, spectrum->AmplitudeNorm))
        for (int k = 0; k < ntos->NTOPairs->Count(); ++k) t.NTOWeights.push_back(ntos->NTOPairs->Get(k)->Amplitude);
      t.Ok = true;
    }
  }
  return report;
}

// ---- the program ------------------------------------------------------------------------------

std::string ZtDumpUsage() {
  return "usage: zt-dump [--molden-writer N] [--orca-output PATH] [--spartan-companions] [--type N]\n"
         "               [--coefficients] [--populations] [--transitions] FILE\n"
         "Loads a quantum-chemistry output and prints the calculation as JSON.\n"
         "  --molden-writer N     writer of a Molden file: 0 Molpro, 1 Turbomole, 2 ORCA, 3 CFOUR\n"
         "  --orca-output PATH    with --molden-writer 2: the ORCA main output to read as well\n"
         "  --spartan-companions  read the Spartan \"voutput\" and \"archive\" files too\n"
         "  --type N              read as file-type code N instead of detecting it\n"
         "  --coefficients        add the coefficient matrices\n"
         "  --populations         add Mulliken populations and charges per atom, Mayer bond orders\n"
         "                        above 0.05 and valences\n"
         "  --transitions         add per excited state the transition dipole (a.u.) and the\n"
         "                        oscillator strength recomputed from the amplitudes, and the\n"
         "                        weights of its natural transition orbitals\n";
}

namespace {

// Messages of the readers go to standard error, one line of text per line.
class TStderrMessages : public IMessageHook {
 public:
  // Installs itself as the message hook and restores the previous hook on destruction, so reader
  // messages are captured only while the object lives.
  explicit TStderrMessages(std::string& err) : err_(err), previous_(SetMessageHook(this)) {}
  ~TStderrMessages() override { SetMessageHook(previous_); }
  TStderrMessages(const TStderrMessages&) = delete;
  TStderrMessages& operator=(const TStderrMessages&) = delete;

  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) override {
    std::string t = text;
    for (char& c : t)
      if (c == '\r') c = '\n';
    if (kind == TMessageKind::Warning) err_ += "Warning: ";
    err_ += t;
    // A newline is added only when the message lacks one at its end.
    if (t.empty() || t.back() != '\n') err_ += '\n';
  }

 private:
  std::string& err_;
  IMessageHook* previous_;
};

bool ParseInt(const std::string& s, int& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  // The whole string must be a decimal int: "", "12x" and out-of-range values fail, and from_chars
  // takes a leading minus but not a plus.
  return r.ec == std::errc() && r.ptr == end && !s.empty();
}

}  // namespace

// Returns 0 on success or help, 2 on a usage error and 1 when the file cannot be read or analysed;
// out and err only receive text.
int RunZtDump(const std::vector<std::string>& args, std::string& out, std::string& err, const TLoaderTable* table) {
  TDumpOptions options;
  int moldenWriter = -1;
  int forcedType = 0;
  bool haveType = false;
  bool spartanCompanions = false;
  std::string orcaOutput;
  std::string fileName;
  const auto usageError = [&](const std::string& why) {
    err += "zt-dump: " + why + "\n" + ZtDumpUsage();
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the following argument as the option's value and advances i so the loop does not read
    // it again.
    const auto next = [&](std::string& value) {
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    std::string value;
    if (a == "-h" || a == "--help") {
      out += ZtDumpUsage();
      return 0;
    } else if (a == "--coefficients") {
      options.Coefficients = true;
    } else if (a == "--populations") {
      options.Populations = true;
    } else if (a == "--transitions") {
      options.Transitions = true;
    } else if (a == "--spartan-companions") {
      spartanCompanions = true;
    } else if (a == "--molden-writer") {
      if (!next(value) || !ParseInt(value, moldenWriter) || moldenWriter < 0 || moldenWriter > 3)
        return usageError("--molden-writer needs 0, 1, 2 or 3");
    } else if (a == "--orca-output") {
      if (!next(orcaOutput)) return usageError("--orca-output needs a file name");
    } else if (a == "--type") {
      // Any integer is accepted here; a code with no loader is reported after the read fails.
      if (!next(value) || !ParseInt(value, forcedType)) return usageError("--type needs a file-type code");
      haveType = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usageError("unknown option " + a);
    } else if (fileName.empty()) {
      fileName = a;
    } else {
      return usageError("only one file can be read");
    }
  }
  if (fileName.empty()) return usageError("no file given");

  // From here until return every reader message is appended to err.
  TStderrMessages messages(err);
  // The questions a load may ask, answered from the command line.  Without --molden-writer no
  // selector is installed, so the question counts as closed.
  TScriptedMoldenSelector selector;
  selector.Result = kModalOk;
  selector.Item = moldenWriter;
  // For ORCA the output question is overridden, and the main output is loaded only when
  // --orca-output gave a path.
  if (moldenWriter == kMoldenORCA) {
    selector.OverrideOutput = true;
    selector.ScriptedLoadOutput = !orcaOutput.empty();
    selector.ScriptedOutputFileName = orcaOutput;
  }
  // The scopes install the answers for the rest of the function and are expected to restore the
  // previous ones when it returns.
  TMoldenSelectorScope selectorScope(moldenWriter >= 0 ? &selector : nullptr);
  TScriptedSpartanQuestion spartan;
  // The Spartan question is always answered: companions are read only with --spartan-companions.
  spartan.Result = spartanCompanions ? kModalOk : kModalCancel;
  TSpartanQuestionScope spartanScope(&spartan);

  int fileType = forcedType;
  if (!haveType) {
    // Without --molden-writer the question is put to a selector that declines it, so that a Molden
    // file whose writer the file does not name is told from a file of no known type.
    TScriptedMoldenSelector decline;
    decline.Result = kModalCancel;
    bool declined = false;
    try {
      // File-type detection can throw; its message goes to err as a failure to read.
      fileType = GetFileType(fileName, moldenWriter >= 0 ? static_cast<IMoldenSelector*>(&selector) : &decline, declined);
    } catch (const std::exception& e) {
      err += std::string(e.what()) + "\n";
      return 1;
    }
    // A declined Molden question with no writer given gets its own message naming --molden-writer.
    if (fileType == kFileTypeUnknown && declined && moldenWriter < 0) {
      err += "Cannot read file '" + fileName +
             "'\nThe file is a Molden file that does not name the program that wrote it: give the writer with "
             "--molden-writer N (0 Molpro, 1 Turbomole, 2 ORCA, 3 CFOUR)\n";
      return 1;
    }
    if (fileType == kFileTypeUnknown) {
      err += "Cannot read file '" + fileName + "'\nThe file type is not recognised\n";
      return 1;
    }
  }

  std::unique_ptr<TMoUnit> unit = TMoUnit::CreateEmpty();
  // A caller-supplied loader table is used when given, otherwise the default one.
  const bool ok = table ? ReadFile(*table, *unit, fileName, nullptr, fileType)
                        : ReadFile(*unit, fileName, nullptr, fileType);
  if (!ok) {
    // A code without a loader answers false silently: say so here, as nobody else will.
    const TLoaderTable& t = table ? *table : Loaders();
    if (!t.Find(fileType))
      err += "Cannot read file '" + fileName + "'\nFiles of type " + std::to_string(fileType) + " (" +
             FileTypeName(fileType) + ") are not read by this program\n";
    // The empty or partly filled unit is freed on the failure path too.
    TMoUnit::ClearAndFree(std::move(unit));
    return 1;
  }
  // Takes ownership of the beta twin, if any; it is freed together with the unit at the end.
  std::unique_ptr<TMoUnit> beta = unit->ReleaseOwnedTwin();
  int status = 0;
  try {
    std::unique_ptr<TAtomPopulationReport> report;
    if (options.Populations) {
      // Populations of data that cannot give them are refused, not written as zeros.
      const std::string problem = OrbitalAnalysisProblem(*unit);
      if (!problem.empty()) {
        err += OrbitalAnalysisRefusal("populations", problem) + "\n";
        // A refusal sets status 1, but the JSON is still written, with "populations": null.
        status = 1;
      } else {
        report = MakeAtomPopulationReport(*unit);
      }
      // The report pointers are valid only inside this block, which is why CalculationToJson is
      // called here.
      options.PopulationReport = report.get();
    }
    TTransitionReport transitions;
    if (options.Transitions) {
      transitions = MakeTransitionReport(*unit);
      options.TransitionReport = &transitions;
    }
    // out receives the JSON only after the whole document is built, so an exception leaves out
    // untouched.
    out += CalculationToJson(*unit, beta.get(), fileType, options);
  } catch (const std::exception& e) {
    err += std::string("zt-dump: ") + e.what() + "\n";
    status = 1;
  }
  // Both units are freed whether or not analysis and writing succeeded.
  TMoUnit::ClearAndFree(std::move(unit), std::move(beta));
  return status;
}

}  // namespace zt
