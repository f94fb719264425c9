/*
 * Reads the largest-amplitude tables of a CFOUR text output into a correlated wave function. For
 * each table in kTables it finds the last line holding that table's header and skips to the first
 * entry line. It then parses three fixed-width entries per line until a line containing "---",
 * reads the norm from the next line, and appends the finished vector. All tables share one line
 * buffer and one line counter.
 */
#include "orbitals/ccamplitudes.h"

#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/linereader.h"
#include "core/textutil.h"
#include "orbitals/amplitudes.h"

namespace zt {

namespace {

// One table to look for. For T1 tables SpinJ and SpinB are 0 and never read.
struct TTable {
  const char* Header;   // searched; the title is this without the colon
  int Level;            // 1 for T1, 2 for T2
  int LinesToData;      // lines read after the header before the first entry line
  int SpinI, SpinJ, SpinA, SpinB;
};

// The order of this array is the order in which vectors are appended to the wave function.
constexpr TTable kTables[] = {
    {"Largest T1 amplitudes for spin case AA:", 1, 3, kSpinAlpha, 0, kSpinAlpha, 0},
    {"Largest T2 amplitudes for spin case AA:", 2, 3, kSpinAlpha, kSpinAlpha, kSpinAlpha, kSpinAlpha},
    {"Largest T1 amplitudes for spin case BB:", 1, 3, kSpinBeta, 0, kSpinBeta, 0},
    {"Largest T2 amplitudes for spin case BB:", 2, 3, kSpinBeta, kSpinBeta, kSpinBeta, kSpinBeta},
    {"Largest T2 amplitudes for spin case AB:", 2, 4, kSpinAlpha, kSpinBeta, kSpinAlpha, kSpinBeta},
};

// Entries start at characters 1, 27 and 53 of the line, so a line needs at least 78 characters.
constexpr int kEntryWidth = 26;

// Takes three characters at the given position and turns the printed number into a zero-based
// index. For example, "  3" gives 2.
int OrbitalField(const std::string& entry, int from) { return StrToInt(Trim(Copy(entry, from, 3))) - 1; }

}  // namespace

void ReadFromCfourOUT(TCorrelatedWaveFunction& waveFunction, const std::string& fileName) {
  TTextFile f(fileName);
  std::string s;
  int lineNo = 0;
  for (const TTable& table : kTables) {
    // A header that is not found adds no vector for that table.
    if (!FindLastLine(lineNo, f, s, table.Header)) continue;
    for (int i = 0; i < table.LinesToData; ++i) ReadLine(lineNo, f, s);
    std::string title = table.Header;
    title.pop_back();  // the colon
    // Held by unique_ptr so that a throw while reading drops the half-built vector.
    auto vector = std::make_unique<TExAmplitudesVector>(table.Level);
    vector->Title = title;
    while (!ContainsText(s, "---")) {
      // Puts a blank in front of a line that lacks one, so the fixed column offsets hold for both
      // kinds of line.
      const std::string line = (!s.empty() && s[0] != ' ') ? " " + s : s;
      if (static_cast<int>(line.size()) < 3 * kEntryWidth)
        throw EConvertError("The amplitude line '" + s + "' is shorter than three entries");
      for (int e = 0; e < 3; ++e) {
        const std::string entry = Copy(line, 1 + e * kEntryWidth, kEntryWidth);
        const int i = OrbitalField(entry, 3), a = OrbitalField(entry, 11);
        // Characters 19–26 of the entry, for example "-0.00310".
        const double coef = ParseFloat(Copy(entry, 19, 8));
        if (table.Level == 1) {
          vector->Add({i}, {a}, {table.SpinI}, {table.SpinA}, coef);
        } else {
          const int j = OrbitalField(entry, 7), b = OrbitalField(entry, 15);
          vector->Add({i, j}, {a, b}, {table.SpinI, table.SpinJ}, {table.SpinA, table.SpinB}, coef);
        }
      }
      ReadLine(lineNo, f, s);
    }
    // the norm line after the rule: the number after the colon, without the final "."
    ReadLine(lineNo, f, s);
    const size_t colon = s.find(':');
    const std::string after = colon == std::string::npos ? std::string() : s.substr(colon + 1);
    // For "...elements):  0.0157525758." the text after the colon loses its final "." and is
    // trimmed, giving 0.0157525758.
    vector->Norm = ParseFloat(Trim(after.empty() ? after : after.substr(0, after.size() - 1)));
    waveFunction.ExAmplitudesVectors->Add(vector.release());
  }
  f.Close();
}

}  // namespace zt
