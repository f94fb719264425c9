// Contraction of a primitive-pair kernel over two basis functions, shared by the overlap and
// the other integral matrices that are built element by element.
#pragma once

#include "basis/basis.h"

namespace zt::detail {

struct Centre {
  double X = 0, Y = 0, Z = 0;
};

// The centre of a function (its atom's position, bohr); the origin when it has no atom.
inline Centre CentreOf(const TBasisFunction& f) {
  Centre c;
  if (const TAtom* a = f.ParentAtom()) {
    c.X = a->X;
    c.Y = a->Y;
    c.Z = a->Z;
  }
  return c;
}

// Sum over the primitive pairs of c_p c_q kernel(alpha_p, A, alpha_q, B).
template <typename Kernel>
double Contract(const TBasisFunction& BF1, const TBasisFunction& BF2, Kernel kernel) {
  const Centre A = CentreOf(BF1), B = CentreOf(BF2);
  const auto& p = *BF1.ContractedGaussFunctionTerm;
  const auto& q = *BF2.ContractedGaussFunctionTerm;
  double s = 0.0;
  for (int i = 0; i < p.Count(); ++i) {
    const TPrimitiveGaussFunction* a = p.Get(i);
    for (int j = 0; j < q.Count(); ++j) {
      const TPrimitiveGaussFunction* b = q.Get(j);
      s += a->ContractedFactor * b->ContractedFactor * kernel(a->Alpha, A, b->Alpha, B);
    }
  }
  return s;
}

}  // namespace zt::detail
