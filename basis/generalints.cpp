// Overlaps of generally contracted functions: the integrals the Gaussian fitting and the
// natural-basis code take between columns of a general basis.
#include <cmath>

#include "basis/gaussnorm.h"
#include "basis/generalbasis.h"
#include "basis/intmatrices.h"
#include "chem/aocodes.h"
#include "chem/primints.h"

namespace zt {

// Sums, over every primitive pair, the primitive overlap times each coefficient and each
// primitive's norm N(L, α), the form g = Σ C_k·N·x^L exp(−α r²). Each function uses the zero-m
// component code of its L. A null atom puts the function at the origin, and a null exponent set
// counts as no primitives, giving 0. Coefficients are read by exponent index, so each function
// needs at least as many coefficients as its set has exponents.
double TBasisCalculator::GetOverlap(const TGeneralBasisFunction& BF1, const TGeneralBasisFunction& BF2) {
  const int code1 = GetZeroMSymmetry(BF1.L);
  const int code2 = GetZeroMSymmetry(BF2.L);
  const double x1 = BF1.ParentAtom ? BF1.ParentAtom->X : 0, y1 = BF1.ParentAtom ? BF1.ParentAtom->Y : 0,
               z1 = BF1.ParentAtom ? BF1.ParentAtom->Z : 0;
  const double x2 = BF2.ParentAtom ? BF2.ParentAtom->X : 0, y2 = BF2.ParentAtom ? BF2.ParentAtom->Y : 0,
               z2 = BF2.ParentAtom ? BF2.ParentAtom->Z : 0;
  const int n1 = BF1.GeneralExps ? BF1.GeneralExps->Count() : 0;
  const int n2 = BF2.GeneralExps ? BF2.GeneralExps->Count() : 0;
  double s = 0;
  for (int i = 0; i < n1; ++i) {
    const double e1 = BF1.GeneralExps->GetItems(i);
    const double c1 = BF1.GeneralCoefs->GetItems(i) * GetGaussNorm(BF1.L, e1);
    for (int j = 0; j < n2; ++j) {
      const double e2 = BF2.GeneralExps->GetItems(j);
      s += CalcPrimitiveOverlap(code1, code2, e1, x1, y1, z1, e2, x2, y2, z2) * c1 * BF2.GeneralCoefs->GetItems(j) *
           GetGaussNorm(BF2.L, e2);
    }
  }
  return s;
}

// A self-overlap that is not positive, such as one from all-zero coefficients, gives 0 instead of
// a division by zero. GetOverlapWithReNorm then also returns 0.
double TBasisCalculator::GetNorm(const TGeneralBasisFunction& BF) {
  const double s = GetOverlap(BF, BF);
  return s > 0 ? 1 / std::sqrt(s) : 0.0;
}

// Overlap of the two functions after scaling each to unit self-overlap. For example, S12 = 0.5,
// S11 = 4 and S22 = 1 give 0.5 · 0.5 · 1 = 0.25.
double TBasisCalculator::GetOverlapWithReNorm(const TGeneralBasisFunction& BF1, const TGeneralBasisFunction& BF2) {
  return GetOverlap(BF1, BF2) * GetNorm(BF1) * GetNorm(BF2);
}

}  // namespace zt
