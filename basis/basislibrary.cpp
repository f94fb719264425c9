/*
 * Turns the lines of a basis-library text into a flat list of shells, one per shell letter of each
 * group, in file order. ReadBasisLibrary keeps one cursor over the lines. A block line gives the
 * atom name, then group headers with their primitive lines follow until a line holding "****". The
 * requireLine helper advances the cursor and turns an early end of the text into an error, and
 * every error names its 1-based line.
 */
#include "basis/basislibrary.h"

#include <cmath>

#include "core/errors.h"
#include "core/textutil.h"

namespace zt {

namespace {

// A letter's position in this string is its L: S gives 0, P gives 1, D gives 2.
constexpr const char* kShellLetters = "SPDFGHIJK";

[[noreturn]] void Fail(const std::string& source, int lineNo, const std::string& what) {
  throw EBasisReadError("Error reading basis set: " + what + " (" + source + ", line " + std::to_string(lineNo) + ")");
}

// True for an empty line too; the unsigned cast keeps bytes above 127 from comparing as negative,
// so they count as text.
bool IsBlankText(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

std::vector<std::string> SplitBlankTokens(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < n && !(line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i > start) out.emplace_back(line.substr(start, i - start));
  }
  return out;
}

std::vector<TLibraryShell> ReadBasisLibrary(const std::vector<std::string>& lines, const std::string& sourceName) {
  std::vector<TLibraryShell> out;
  const int count = static_cast<int>(lines.size());
  int i = 0;  // index of the next line to read
  auto requireLine = [&](const std::string& atom) -> const std::string& {
    if (i >= count) Fail(sourceName, count, "File corrupted: the text ends inside the block of " + atom + " (no \"****\")");
    return lines[i++];
  };
  while (i < count) {
    const std::string& blockLine = lines[i++];
    if (IsBlankText(blockLine)) break;  // a blank block line ends the library
    // A non-blank line holds a character above a space, which is never a separator, so front()
    // always finds a token.
    const std::string atomName = SplitBlankTokens(blockLine).front();
    for (;;) {
      const int headerNo = i + 1;
      const std::string& header = requireLine(atomName);
      if (header.find("****") != std::string::npos) break;
      std::vector<std::string> h = SplitBlankTokens(header);
      if (h.size() < 2) Fail(sourceName, headerNo, "a shell header needs the shell letters and the number of primitives");
      std::string letters = UpperCase(h[0]);
      for (char c : letters)
        if (std::string(kShellLetters).find(c) == std::string::npos)
          throw EUnknownBasisFunctionType("Unknown shell type \"" + h[0] + "\" (" + sourceName + ", line " +
                                          std::to_string(headerNo) + ")");
      int n = 0;
      // Zero primitives is accepted and yields shells with no exponents; the third header token is
      // never read.
      if (!TryStrToInt(h[1], n) || n < 0) Fail(sourceName, headerNo, "bad number of primitives \"" + h[1] + "\"");
      double renorm = 1.0;
      if (h.size() >= 4) {
        try {
          renorm = ParseFloat(h[3]);
        } catch (const EConvertError&) {
          Fail(sourceName, headerNo, "bad renormalisation factor \"" + h[3] + "\"");
        }
      }
      std::vector<std::vector<std::string>> rows;
      std::vector<int> rowNo;
      for (int k = 0; k < n; ++k) {
        rowNo.push_back(i + 1);
        std::string line = requireLine(atomName);
        // Fortran exponents such as 1.0D+01 become 1.0E+01; every D or d in the line is replaced.
        for (char& c : line)
          if (c == 'D' || c == 'd') c = 'E';
        rows.push_back(SplitBlankTokens(line));
      }
      // the uncontracted form: one letter, exponents only -> n one-exponent shells
      if (n > 0 && letters.size() == 1 && rows[0].size() == 1) {
        letters = std::string(n, letters[0]);
        for (int k = 0; k < n; ++k)
          for (int j = 0; j < n; ++j) rows[k].push_back(j == k ? "1.0" : "0.0");
      }
      for (size_t j = 0; j < letters.size(); ++j) {
        TLibraryShell s;
        s.AtomName = atomName;
        s.L = static_cast<int>(std::string(kShellLetters).find(letters[j]));
        s.RenormFactor = renorm;
        s.LineNo = headerNo;
        for (int k = 0; k < n; ++k) {
          // Shell j reads column j + 1, so the row needs j + 2 tokens; an SP row with only two
          // tokens fails at its P shell.
          if (rows[k].size() < j + 2) Fail(sourceName, rowNo[k], "a coefficient is missing");
          double e = 0, c = 0;
          try {
            e = ParseFloat(rows[k][0]);
            c = ParseFloat(rows[k][j + 1]);
          } catch (const EConvertError&) {
            Fail(sourceName, rowNo[k], "a number cannot be read");
          }
          // !(e > 0) also rejects NaN; coefficients may be zero or negative but must be finite.
          if (!std::isfinite(e) || !(e > 0)) Fail(sourceName, rowNo[k], "an exponent must be a positive number");
          if (!std::isfinite(c)) Fail(sourceName, rowNo[k], "a coefficient must be a finite number");
          s.Exps.push_back(e);
          s.Coefs.push_back(c);
        }
        out.push_back(std::move(s));
      }
    }
  }
  return out;
}

}  // namespace zt
