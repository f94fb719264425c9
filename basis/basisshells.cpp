#include "basis/basisshells.h"

#include <cmath>

namespace zt {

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
  for (int sa = 0; sa < e1.ShellCount(); ++sa) {
    const int i0 = e1.ShellFirst(sa), na = e1.ShellSize(sa);
    if (beforeRow)
      for (int i = i0; i < i0 + na; ++i) beforeRow(i);
    const int sbEnd = mirrored ? sa + 1 : e2.ShellCount();
    for (int sb = 0; sb < sbEnd; ++sb) {
      const int j0 = e2.ShellFirst(sb), nb = e2.ShellSize(sb);
      blk.resize(static_cast<size_t>(na * nb));
      e1.ShellPair(sa, e2, sb, op, blk.data());
      for (int f = 0; f < na; ++f) {
        const int i = i0 + f;
        double* row = M.RowData(i);
        const double fi = factor * norm1[static_cast<size_t>(i)];
        for (int g = 0; g < nb; ++g) {
          const int j = j0 + g;
          if (mirrored && j > i) continue;
          const double v = blk[static_cast<size_t>(f * nb + g)] * fi * norm2[static_cast<size_t>(j)];
          row[j] = v;
          if (mirrored) M.RowData(j)[i] = v;
        }
      }
    }
    if (afterRow)
      for (int i = i0; i < i0 + na; ++i) afterRow(i);
  }
}

}  // namespace zt
