// Density matrices of relativistic coupled-cluster runs (DIRAC with an external CC program),
// written over the gerade and ungerade spinors: four blocks (two per kind, one per Kramers
// partner), frozen spinors first in each block.
#include <algorithm>
#include <filesystem>

#include "core/linereader.h"
#include "core/textutil.h"
#include "import/dirac.h"

namespace zt {

namespace {

// The file's name without its folder, used as the density's name.
std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Throws EDiracReadError on a negative count, more frozen than total spinors of a kind, or more
// than 100000 spinors of a kind.
void CheckCounts(int nOrbsG, int nOrbsU, int nFrozG, int nFrozU) {
  if (nOrbsG < 0 || nOrbsU < 0 || nFrozG < 0 || nFrozU < 0 || nFrozG > nOrbsG || nFrozU > nOrbsU ||
      nOrbsG > 100000 || nOrbsU > 100000)
    throw EDiracReadError("Bad spinor counts for a density matrix");
}

// The matrix side is 2*nOrbsG + 2*nOrbsU. Its blocks run in this order: gerade, gerade partner,
// ungerade, ungerade partner.
std::unique_ptr<TDensityMatrix> NewDensity(const std::string& name, int nOrbsG, int nOrbsU) {
  auto d = std::make_unique<TDensityMatrix>();
  d->Name = name;
  d->SetAlphaMatrix(std::make_unique<TQMatrix>(2 * nOrbsG + 2 * nOrbsU));
  return d;
}

// 1 added to the diagonal of every frozen spinor, in both blocks of its kind.
void AddFrozen(TQMatrix& m, int nOrbsG, int nOrbsU, int nFrozG, int nFrozU) {
  // Frozen spinors open each block. With nOrbsG=5 and nFrozG=2, diagonals 0,1 and 5,6 each gain 1.
  for (int k = 0; k < nFrozG; ++k) {
    m.SetItem(k, k, m.GetItem(k, k) + 1);
    m.SetItem(nOrbsG + k, nOrbsG + k, m.GetItem(nOrbsG + k, nOrbsG + k) + 1);
  }
  const int u = 2 * nOrbsG;
  for (int k = 0; k < nFrozU; ++k) {
    m.SetItem(u + k, u + k, m.GetItem(u + k, u + k) + 1);
    m.SetItem(u + nOrbsU + k, u + nOrbsU + k, m.GetItem(u + nOrbsU + k, u + nOrbsU + k) + 1);
  }
}

// Throws with the 1-based index and the line number when the index lies outside the active
// spinors.
int Mapped(int i, int nOrbsG, int nOrbsU, int nFrozG, int nFrozU, int lineNum) {
  const int m = TDiracReader::MapDensityIndex(i, nOrbsG, nOrbsU, nFrozG, nFrozU);
  if (m < 0)
    throw EDiracReadError("Element index " + std::to_string(i + 1) + " lies outside the active spinors (line " +
                          std::to_string(lineNum) + ")");
  return m;
}

}  // namespace

// The input index counts only active spinors, in the same block order; the result skips the frozen
// ones. With nOrbsG=5, nFrozG=2, nOrbsU=4 and nFrozU=1, i=0→2, i=3→7, i=6→11, i=9→15, and i=12→-1.
int TDiracReader::MapDensityIndex(int i, int nOrbsG, int nOrbsU, int nFrozG, int nFrozU) {
  const int aG = nOrbsG - nFrozG, aU = nOrbsU - nFrozU;
  if (i < 0 || aG < 0 || aU < 0) return -1;
  if (i < aG) return i + nFrozG;
  if (i < 2 * aG) return i + 2 * nFrozG;
  if (i < 2 * aG + aU) return i + 2 * nFrozG + nFrozU;
  if (i < 2 * aG + 2 * aU) return i + 2 * nFrozG + 2 * nFrozU;
  return -1;
}

std::unique_ptr<TDensityMatrix> TDiracReader::ReadCCDENSITIES(const std::string& fileName, int nOrbsG, int nOrbsU,
                                                              int nFrozG, int nFrozU, bool includeHFDens,
                                                              const std::string& fort56FileName, bool readMrccWF,
                                                              int transRoot1, int transRoot2) {
  CheckCounts(nOrbsG, nOrbsU, nFrozG, nFrozU);
  // With readMrccWF no file is read. The matrix stays zero apart from the frozen diagonal, which
  // is added only when both roots are equal.
  auto d = NewDensity(readMrccWF ? std::string("mrcc_WFs") : BaseName(fileName), nOrbsG, nOrbsU);
  TQMatrix& m = *d->AlphaMatrix();
  if (!readMrccWF) {
    TTextFile f(fileName);
    int lineNum = 0;
    std::string s;
    ResetAndReadLine(lineNum, f, s);
    // The sections are read in this order. If a title is not found, this section and all later
    // ones are skipped.
    for (const char* title : {"D(I,J)", "D(A,B)", "D(A,I)"}) {
      if (!FindLine(lineNum, f, s, title)) break;
      ReadLine(lineNum, f, s);
      int n = 0;
      if (!TryStrToInt(Trim(s), n) || n < 0)
        throw EDiracReadError("The number of density elements cannot be read (line " + std::to_string(lineNum) + ")");
      for (int e = 0; e < n; ++e) {
        ReadLine(lineNum, f, s);
        // The value comes from the 28 characters at column 1, and the two 1-based indices from the
        // 4-character fields that follow.
        const double v = CopyToFloat(s, 1, 28);
        const int p = Mapped(CopyToInt(s, 29, 4) - 1, nOrbsG, nOrbsU, nFrozG, nFrozU, lineNum);
        const int q = Mapped(CopyToInt(s, 33, 4) - 1, nOrbsG, nOrbsU, nFrozG, nFrozU, lineNum);
        // Both halves are set, which keeps the matrix symmetric; a repeated pair overwrites the
        // earlier value.
        m.SetItem(p, q, v);
        m.SetItem(q, p, v);
      }
      if (f.Eof()) break;
      ReadLine(lineNum, f, s);
    }
    // fort56 is used from its third line on. Its tokens follow the active order of
    // MapDensityIndex, and each token equal to 1 adds 1 to that spinor's diagonal. Reading stops
    // at the first missing token.
    if (includeHFDens) {
      AddFrozen(m, nOrbsG, nOrbsU, nFrozG, nFrozU);
      if (!fort56FileName.empty() && std::filesystem::exists(fort56FileName)) {
        const std::vector<std::string> lines = ReadTextFileLines(fort56FileName);
        std::string joined;
        for (size_t k = 2; k < lines.size(); ++k) joined += lines[k] + " ";
        const int active = 2 * (nOrbsG + nOrbsU - nFrozG - nFrozU);
        int pos = 1;
        for (int i = 0; i < active; ++i) {
          std::string token;
          ReadToken(joined, pos, token);
          if (token.empty()) break;
          int flag = 0;
          if (TryStrToInt(token, flag) && flag == 1) {
            const int k = MapDensityIndex(i, nOrbsG, nOrbsU, nFrozG, nFrozU);
            if (k >= 0) m.SetItem(k, k, m.GetItem(k, k) + 1);
          }
        }
      }
    }
  } else if (transRoot1 == transRoot2) {
    AddFrozen(m, nOrbsG, nOrbsU, nFrozG, nFrozU);
  }
  return d;
}

std::unique_ptr<TDensityMatrix> TDiracReader::ReadExpTdens(const std::string& fileName, int nOrbsG, int nOrbsU,
                                                           int nFrozG, int nFrozU) {
  CheckCounts(nOrbsG, nOrbsU, nFrozG, nFrozU);
  auto d = NewDensity(BaseName(fileName), nOrbsG, nOrbsU);
  TQMatrix& m = *d->AlphaMatrix();
  TTextFile f(fileName);
  int lineNum = 0;
  std::string s;
  // Each non-empty line holds i, j and a value. Only (p,q) is set, with no mirrored entry, and the
  // frozen diagonal is always added afterwards.
  while (f.GetLine(s)) {
    ++lineNum;
    if (IsEmptyStr(s)) continue;
    int pos = 1;
    const int i = ReadIntToken(s, pos);
    const int j = ReadIntToken(s, pos);
    const double v = ReadFloatToken(s, pos);
    const int p = Mapped(i - 1, nOrbsG, nOrbsU, nFrozG, nFrozU, lineNum);
    const int q = Mapped(j - 1, nOrbsG, nOrbsU, nFrozG, nFrozU, lineNum);
    m.SetItem(p, q, v);
  }
  AddFrozen(m, nOrbsG, nOrbsU, nFrozG, nFrozU);
  return d;
}

}  // namespace zt
