// Basis-library text files: element blocks closed by "****".
//
//   C     0                      <- block line: the first token is the atom name
//   S   3   1.00                 <- group header: shell letters, primitive count, ignored
//      71.6168370   0.1543290       token, optional renormalisation factor (1.0)
//      13.0450960   0.5353281    <- one line per primitive: exponent, then one coefficient
//       3.5305122   0.4446345       per shell letter ("D"/"d" exponents accepted)
//   SP  3   1.00
//       2.9412494  -0.0999672   0.1559163
//       ...
//   ****
//
// A group with one letter whose first primitive line holds only an exponent is the
// uncontracted form: n shells of that letter with one exponent each.  Reading stops at the end
// of the file or at a blank block line.  Shell letters are S P D F G H I J K (any case; an
// SP-type group is one shell per letter).
#pragma once

#include <string>
#include <vector>

#include "core/linereader.h"  // ReadTextFileLines

namespace zt {

struct TLibraryShell {
  std::string AtomName;        // the block's atom name as written
  int L = 0;
  std::vector<double> Exps;    // in file order
  std::vector<double> Coefs;   // one per exponent, as written (zeros kept)
  double RenormFactor = 1.0;   // the header's fourth token
  int LineNo = 0;              // 1-based line of the group header
};

// Reads the shells of a library text given as lines.  `sourceName` names the text in messages.
// Raises EBasisReadError (a bad count or number, a missing coefficient, a file that ends inside
// a block: "File corrupted") and EUnknownBasisFunctionType (a shell letter outside S..K), each
// naming the line.
std::vector<TLibraryShell> ReadBasisLibrary(const std::vector<std::string>& lines, const std::string& sourceName);

// Splits a line at blanks and tabs.
std::vector<std::string> SplitBlankTokens(const std::string& line);

}  // namespace zt
