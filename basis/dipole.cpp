#include "basis/dipole.h"

#include "basis/basisshells.h"
#include "core/progress.h"

namespace zt {

TDipoleInts::TDipoleInts(const TBasis* ABasis, double Ox, double Oy, double Oz) : FBasis(ABasis) {
  // The three matrices come from one pass over the shell pairs (they share every recursion),
  // so the bar runs once from 0 to 1 by rows; the sub-range is then left where three separate
  // stages would leave it.
  const int n = ABasis->Size();
  X = std::make_unique<TOneElectronIntegrals>(n);
  Y = std::make_unique<TOneElectronIntegrals>(n);
  Z = std::make_unique<TOneElectronIntegrals>(n);
  SetProgressRange(0.0, 1.0);
  FillFirstMomentMatrices(MakeShellIntegrals(*ABasis), Ox, Oy, Oz, *X->FMatrix, *Y->FMatrix, *Z->FMatrix,
                          [n](int i) { SetProgress(static_cast<double>(i) / n); });  // not cancellable
  SetProgressRange(2.0 / 3, 1.0);
}

double TDipoleInts::CalculateCalcSqrMOInt(const TRealArray& o1, const TRealArray& o2) const {
  const double dx = X ? X->CalculateMOInt(o1, o2) : 0.0;
  const double dy = Y ? Y->CalculateMOInt(o1, o2) : 0.0;
  const double dz = Z ? Z->CalculateMOInt(o1, o2) : 0.0;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace zt
