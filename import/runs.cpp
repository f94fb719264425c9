#include "import/runs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "chem/atoms.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "import/filetype.h"
#include "import/loadcheck.h"
#include "orbitals/calculation.h"

namespace zt {

namespace {

// The file search with access to the mapped bytes.
class TRunSearch : public TFileSearch {
 public:
  const char* Data() const { return reinterpret_cast<const char*>(fStart); }
  int64_t Length() const { return fDataLength; }
};

// A line that opens (Mark >= 0, the index of its text) or closes (Mark = -1) a run.
struct TMarkLine {
  int64_t Start = 0;
  int Mark = -1;
  int64_t Next = 0;  // the start of the line after it
};

// Line ends in data[from, to): LF, CR LF and a lone CR each end one line.
int CountLineEnds(const char* data, int64_t from, int64_t to, int64_t length) {
  int n = 0;
  for (int64_t i = from; i < to; ++i) {
    if (data[i] == '\n') ++n;
    else if (data[i] == '\r' && (i + 1 >= length || data[i + 1] != '\n')) ++n;
  }
  return n;
}

// While a run of several is read: an error the reader shows itself (its own "Cannot read file"
// box) names the run as well; other messages pass as they are.
class TRunNoteHook : public IMessageHook {
 public:
  explicit TRunNoteHook(std::string note) : note_(std::move(note)) { previous_ = SetMessageHook(this); }
  ~TRunNoteHook() override { SetMessageHook(previous_); }
  TRunNoteHook(const TRunNoteHook&) = delete;
  TRunNoteHook& operator=(const TRunNoteHook&) = delete;
  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) override {
    if (previous_) previous_->ShowMessageBox(kind == TMessageKind::Error ? text + kMessageLineBreak + note_ : text, caption, kind);
  }

 private:
  std::string note_;
  IMessageHook* previous_ = nullptr;
};

std::string Lines(const TRunSlice& r) {
  return "lines " + std::to_string(r.FirstLine) + " to " + std::to_string(r.LastLine);
}

}  // namespace

std::vector<TRunSlice> FindRuns(const std::string& fileName, const TRunMarks& marks) {
  TRunSearch search;
  search.SetFilename(fileName);
  const char* data = search.Data();
  const int64_t length = search.Length();
  if (!data || length <= 0) return {};
  search.SetCaseSensitive(false);

  std::vector<TMarkLine> found;
  const auto collect = [&](const std::string& text, int mark) {
    if (text.empty()) return;
    search.SetPattern(text);
    for (int64_t at = search.FindFirst(); at >= 0; at = search.FindNext()) {
      int64_t b = at, e = at;
      while (b > 0 && data[b - 1] != '\n' && data[b - 1] != '\r') --b;
      while (e < length && data[e] != '\n' && data[e] != '\r') ++e;
      if (e < length) e += data[e] == '\r' && e + 1 < length && data[e + 1] == '\n' ? 2 : 1;
      found.push_back({b, mark, e});
    }
  };
  for (size_t i = 0; i < marks.Begins.size(); ++i) collect(marks.Begins[i], static_cast<int>(i));
  collect(marks.End, -1);
  std::stable_sort(found.begin(), found.end(), [](const TMarkLine& a, const TMarkLine& b) { return a.Start < b.Start; });
  // A line that holds a text twice is one line.
  found.erase(std::unique(found.begin(), found.end(),
                          [](const TMarkLine& a, const TMarkLine& b) { return a.Start == b.Start && a.Mark == b.Mark; }),
              found.end());

  // A run that has ended reaches to its end line; the lines after it (what the machine printed
  // after the program, the next output's own header) open the next run.
  std::vector<TRunSlice> runs(1);
  std::vector<size_t> kind(marks.Begins.size());
  for (size_t i = 0; i < kind.size(); ++i)
    kind[i] = i < marks.Kinds.size() && marks.Kinds[i] >= 0 && static_cast<size_t>(marks.Kinds[i]) < kind.size()
                  ? static_cast<size_t>(marks.Kinds[i])
                  : kind.size() + i;
  std::vector<bool> seen(2 * kind.size(), false);
  bool ended = false;
  int64_t endNext = 0;
  for (const TMarkLine& m : found) {
    if (m.Mark < 0) {
      runs.back().Complete = ended = true;
      endNext = m.Next;
      continue;
    }
    if (ended || seen[kind[static_cast<size_t>(m.Mark)]]) {
      const int64_t start = ended ? std::min(endNext, m.Start) : m.Start;
      runs.back().End = start;
      TRunSlice next;
      next.Begin = start;
      runs.push_back(next);
      std::fill(seen.begin(), seen.end(), false);
      ended = false;
    }
    seen[kind[static_cast<size_t>(m.Mark)]] = true;
  }
  runs.back().End = length;
  if (marks.End.empty())
    for (TRunSlice& r : runs) r.Complete = true;
  if (runs.size() < 2) return runs;  // the line numbers are only needed to tell runs apart

  int line = 1;
  int64_t at = 0;
  for (TRunSlice& r : runs) {
    line += CountLineEnds(data, at, r.Begin, length);
    at = r.Begin;
    r.FirstLine = line;
  }
  const bool endsWithLineEnd = data[length - 1] == '\n' || data[length - 1] == '\r';
  const int lastLine = line + CountLineEnds(data, at, length, length) - (endsWithLineEnd ? 1 : 0);
  for (size_t i = 0; i < runs.size(); ++i)
    runs[i].LastLine = i + 1 < runs.size() ? runs[i + 1].FirstLine - 1 : lastLine;
  return runs;
}

size_t ChosenRun(const std::vector<TRunSlice>& runs) {
  for (size_t i = runs.size(); i-- > 0;)
    if (runs[i].Complete) return i;
  return runs.empty() ? 0 : runs.size() - 1;
}

std::string RunsNote(const std::vector<TRunSlice>& runs, size_t chosen) {
  const std::string held = "The file holds " + std::to_string(runs.size()) + " runs";
  const TRunSlice& r = runs.at(chosen);
  if (!r.Complete) return held + ", none of them finished: the last one (" + Lines(r) + ") was read.";
  if (chosen + 1 == runs.size()) return held + ": the last one (" + Lines(r) + ") was read.";
  return held + ": the last finished one (" + Lines(r) + ") was read; the run after it (from line " +
         std::to_string(runs[chosen + 1].FirstLine) + ") was cut.";
}

std::vector<double> FlatCoordinates(const TAtoms& atoms) {
  std::vector<double> xyz;
  xyz.reserve(static_cast<size_t>(atoms.Count()) * 3);
  for (int i = 0; i < atoms.Count(); ++i) {
    const TAtom* a = atoms.Get(i);
    xyz.insert(xyz.end(), {a->X, a->Y, a->Z});
  }
  return xyz;
}

int DistinctGeometries(const std::vector<std::vector<double>>& prints) {
  constexpr double kSame = 1e-6;
  const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::fabs(a[i] - b[i]) > kSame) return false;
    return true;
  };
  std::vector<const std::vector<double>*> seen;
  for (const auto& p : prints)
    if (std::none_of(seen.begin(), seen.end(), [&](const std::vector<double>* q) { return same(p, *q); }))
      seen.push_back(&p);
  return static_cast<int>(seen.size());
}

std::string GeometryNote(int distinct, int taken, int orbitalsLine) {
  if (distinct < 2) return {};
  return "The file prints " + std::to_string(distinct) + " different geometries: the one in line " +
         std::to_string(taken) + ", the last before the orbitals (line " + std::to_string(orbitalsLine) +
         "), was taken.";
}

const TRunMarks* RunMarksOf(int fileType) {
  static const TRunMarks gamess{{"EXECUTION OF GAMESS BEGUN", "EXECUTION OF FIREFLY BEGUN"}, "TERMINATED NORMALLY", {0, 0}};
  // A job's follow-up steps (--Link1--) each enter link 1 again.
  static const TRunMarks gaussian{{"Entering Gaussian System", "Entering Link 1 ="}, "Normal termination of Gaussian"};
  // The jobs of one input ("@@@") each announce themselves.
  static const TRunMarks qchem{{"Welcome to Q-Chem", "Running Job "}, "Thank you very much for using Q-Chem"};
  static const TRunMarks nwchem{{"Northwest Computational Chemistry Package"}, "Total times  cpu:"};
  static const TRunMarks dirac{{"O U T P U T"}, "E N D   of   D I R A C  output"};
  // Spartan prints no line at the end of a run: every run counts as finished.
  static const TRunMarks spartan{{"Quantum Mechanics Driver"}, ""};
  switch (fileType) {
    case kFileTypeGamess: return &gamess;
    case kFileTypeGaussian: return &gaussian;
    case kFileTypeQchem: return &qchem;
    case kFileTypeNWChem: return &nwchem;
    case kFileTypeDirac: return &dirac;
    case kFileTypeSpartan: return &spartan;
    default: return nullptr;
  }
}

TLoadResult LoadOneRun(const TRunMarks& marks, TMoUnit& unit, const std::string& fileName,
                       const std::function<TLoadResult()>& load) {
  const std::vector<TRunSlice> runs = FindRuns(fileName, marks);
  if (runs.size() < 2) return load();
  const size_t chosen = ChosenRun(runs);
  const std::string note = RunsNote(runs, chosen);
  const TRunSlice& run = runs[chosen];
  TFileRunView view(fileName, run.Begin, run.End, run.FirstLine - 1);
  TRunNoteHook ownMessages(note);
  TLoadResult result;
  try {
    result = load();
  } catch (...) {
    // The failure is the chosen run's: its message says which run that was.
    std::string message = ReadFailureMessage(fileName, unit.LineNum);
    if (message.empty()) throw;  // the reader has shown its own message
    const size_t cut = message.find(kMessageLineBreak);
    const std::string cause = cut == std::string::npos ? std::string() : message.substr(cut + 1);
    throw EIncompleteLoad(cause + (cause.empty() ? "" : kMessageLineBreak) + note);
  }
  if (result.Kind == TLoadResult::TKind::Failed)
    result.Cause += (result.Cause.empty() ? "" : kMessageLineBreak) + note;
  else if (result.IsOk())
    unit.ListingFacts.ReadNotes.push_back(note);
  return result;
}

}  // namespace zt
