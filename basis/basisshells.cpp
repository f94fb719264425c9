/*
 * Hands a basis to the shell-pair integral engine and writes normalised one-electron matrices from
 * the blocks it returns. MakeShellIntegrals passes the functions in basis order, so engine
 * function i is basis function i and owns row i of every matrix. FillIntegralMatrix takes
 * precomputed norms (EngineNorms) and scales each engine block by factor and both norms before
 * storing it and, when mirrored, its transpose. FillFirstMomentMatrices derives the norms itself
 * from each shell's diagonal overlap block while it fills X, Y and Z.
 */
#include "basis/basisshells.h"

#include <cmath>

namespace zt {

// ContractedGaussFunctionTerm is dereferenced without a check, so every function passed must have
// one.
TGaussFunctionData GetGaussFunctionData(const TBasisFunction& BF) {
  TGaussFunctionData d;
  d.Code = BF.m;
  if (const TAtom* a = BF.ParentAtom()) {
    d.X = a->X;
    d.Y = a->Y;
    d.Z = a->Z;
  }
  d.Alphas = BF.ContractedGaussFunctionTerm->Alphas();
  d.Coefs = BF.ContractedGaussFunctionTerm->Coefs();
  return d;
}

TShellIntegrals MakeShellIntegrals(const TBasis& ABasis) {
  std::vector<TGaussFunctionData> fs;
  fs.reserve(static_cast<size_t>(ABasis.Size()));
  for (int i = 0; i < ABasis.Size(); ++i) fs.push_back(GetGaussFunctionData(*ABasis.Get(i)));
  return TShellIntegrals(std::move(fs));
}

// Only an exactly zero overlap takes the 0 branch; a tiny positive one still gives a large norm.
double NormFromSelfOverlap(double selfOverlap) { return selfOverlap == 0 ? 0.0 : 1 / std::sqrt(selfOverlap); }

std::vector<double> EngineNorms(const TShellIntegrals& e) {
  std::vector<double> n = e.SelfOverlaps();
  for (double& v : n) v = NormFromSelfOverlap(v);
  return n;
}

void FillIntegralMatrix(const TShellIntegrals& e1, const TShellIntegrals& e2, const TOneElectronOperator& op,
                        bool mirrored, const std::vector<double>& norm1, const std::vector<double>& norm2,
                        double factor, TQMatrix& M, const std::function<void(int)>& beforeRow,
                        const std::function<void(int)>& afterRow) {
  std::vector<double> blk;
  // Row pointers looked up once; a block and its mirror image are both stored along rows.
  std::vector<double*> rows(static_cast<size_t>(M.Size()));
  for (int i = 0; i < M.Size(); ++i) rows[static_cast<size_t>(i)] = M.RowData(i);
  for (int sa = 0; sa < e1.ShellCount(); ++sa) {
    const int i0 = e1.ShellFirst(sa), na = e1.ShellSize(sa);
    if (beforeRow)
      for (int i = i0; i < i0 + na; ++i) beforeRow(i);
    // In mirrored mode only blocks with sb ≤ sa are computed; their transposes fill the rest.
    const int sbEnd = mirrored ? sa + 1 : e2.ShellCount();
    for (int sb = 0; sb < sbEnd; ++sb) {
      const int j0 = e2.ShellFirst(sb), nb = e2.ShellSize(sb);
      blk.resize(static_cast<size_t>(na * nb));
      e1.ShellPair(sa, e2, sb, op, blk.data());
      const bool diagonal = mirrored && sb == sa;
      for (int f = 0; f < na; ++f) {
        double* v = blk.data() + static_cast<size_t>(f * nb);
        double* row = rows[static_cast<size_t>(i0 + f)] + j0;
        // factor enters once here. The block is scaled in place, so the mirror loop below reads
        // back already scaled values and never scales twice.
        const double fi = factor * norm1[static_cast<size_t>(i0 + f)];
        const double* nj = norm2.data() + j0;
        const int gEnd = diagonal ? f + 1 : nb;
        for (int g = 0; g < gEnd; ++g) {
          v[g] = v[g] * fi * nj[g];
          row[g] = v[g];
        }
      }
      if (mirrored)
        for (int g = 0; g < nb; ++g) {
          double* row = rows[static_cast<size_t>(j0 + g)] + i0;
          // For a diagonal block f starts at g, so only entries with g ≤ f are read, the ones
          // scaled above; with na = 3, row i0 gets columns i0..i0+2 from blk[0], blk[3], blk[6].
          for (int f = diagonal ? g : 0; f < na; ++f) row[f] = blk[static_cast<size_t>(f * nb + g)];
        }
    }
    // Called only once the whole shell row, mirrored entries included, has been stored.
    if (afterRow)
      for (int i = i0; i < i0 + na; ++i) afterRow(i);
  }
}

void FillFirstMomentMatrices(const TShellIntegrals& e, double Ox, double Oy, double Oz, TQMatrix& X, TQMatrix& Y,
                             TQMatrix& Z, const std::function<void(int)>& afterRow) {
  const int n = e.FunctionCount();
  std::vector<double> norm(static_cast<size_t>(n), 0.0);
  std::vector<double> blk;
  // Row pointers of the three matrices, looked up once.
  std::vector<double*> rows(3 * static_cast<size_t>(n));
  TQMatrix* const M[3] = {&X, &Y, &Z};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < n; ++i) rows[static_cast<size_t>(c * n + i)] = M[c]->RowData(i);
  for (int sa = 0; sa < e.ShellCount(); ++sa) {
    const int i0 = e.ShellFirst(sa), na = e.ShellSize(sa);
    // The diagonal block first: its overlaps give the norms of this shell's functions, which
    // every block of the row needs (the earlier shells' norms are known already).
    for (int k = 0; k <= sa; ++k) {
      // k = 0 is the diagonal block; k = 1..sa then give sb = 0..sa−1, so for sa = 2 the order is
      // 2, 0, 1.
      const int sb = k == 0 ? sa : k - 1;
      const int j0 = e.ShellFirst(sb), nb = e.ShellSize(sb);
      const size_t size = static_cast<size_t>(na) * static_cast<size_t>(nb);
      blk.resize(4 * size);
      // out[0] receives the overlap block, read only for norms; out[1..3] become the X, Y and Z
      // blocks.
      double* const out[4] = {blk.data(), blk.data() + size, blk.data() + 2 * size, blk.data() + 3 * size};
      e.ShellPairMoments(sa, e, sb, Ox, Oy, Oz, out);
      if (sb == sa)
        for (int f = 0; f < na; ++f) norm[static_cast<size_t>(i0 + f)] = NormFromSelfOverlap(out[0][f * na + f]);
      const double* ni = norm.data() + i0;
      // For sb < sa these norms were filled while earlier shell rows were processed.
      const double* nj = norm.data() + j0;
      for (int c = 0; c < 3; ++c) {
        double* const* R = rows.data() + static_cast<size_t>(c) * static_cast<size_t>(n);
        double* src = out[c + 1];
        // Scale in place, then store the block at (i, j) and its transpose at (j, i), both
        // along rows of the matrix.
        for (int f = 0; f < na; ++f)
          for (int g = 0; g < nb; ++g) src[f * nb + g] *= ni[f] * nj[g];
        // Unlike FillIntegralMatrix, the whole block was scaled, upper half of a diagonal block
        // included, and the transpose is always written since both sides are the same set.
        for (int f = 0; f < na; ++f) {
          double* row = R[i0 + f] + j0;
          const int gEnd = sb == sa ? f + 1 : nb;
          for (int g = 0; g < gEnd; ++g) row[g] = src[f * nb + g];
        }
        for (int g = 0; g < nb; ++g) {
          double* row = R[j0 + g] + i0;
          for (int f = sb == sa ? g : 0; f < na; ++f) row[f] = src[f * nb + g];
        }
      }
    }
    if (afterRow)
      for (int i = i0; i < i0 + na; ++i) afterRow(i);
  }
}

}  // namespace zt
