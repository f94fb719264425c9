/*
 * Fills uncontracted two-shell integral blocks. Block takes each shell's cartesian codes from
 * CartCodes and visits every pair of exponents and every pair of components. It stores
 * kernel(code1, code2, alpha1, alpha2) at the exponent-major row and column. The three public
 * functions differ only in the kernel lambda, which forwards the fixed centres, and for two of
 * them Rc and Prec, to one primitive integral.
 */
#include "basis/primblocks.h"

#include <vector>

#include "chem/primints.h"
#include "chem/shells.h"

namespace zt {

namespace {

// The cartesian codes of one shell in the program's own order; none for a negative L.
std::vector<int> CartCodes(int L) {
  if (L < 0) return {};
  // An L with no code list gives an empty vector, so such a shell adds no rows or columns, just as
  // a negative L does.
  return GetShellAOCodes(L, false, kOrderDefault, false).value_or(std::vector<int>{});
}

template <typename Kernel>
std::unique_ptr<TRecMatrix> Block(int L1, int L2, const TDoubleList& Exps1, const TDoubleList& Exps2, Kernel kernel) {
  const std::vector<int> c1 = CartCodes(L1), c2 = CartCodes(L2);
  const int n1 = Exps1.Count(), n2 = Exps2.Count();
  const int s1 = static_cast<int>(c1.size()), s2 = static_cast<int>(c2.size());
  // Rows count exponents times components: two p exponents with three codes each give 6 rows.
  auto M = std::make_unique<TRecMatrix>(n1 * s1, n2 * s2);
  for (int I1 = 0; I1 < n1; ++I1) {
    const double a1 = Exps1.GetItems(I1);
    for (int I2 = 0; I2 < n2; ++I2) {
      const double a2 = Exps2.GetItems(I2);
      // Example: exponent I1 = 1 and component i = 2 of a p shell land in row 1·3 + 2 = 5.
      for (int i = 0; i < s1; ++i)
        for (int j = 0; j < s2; ++j)
          (*M)(I1 * s1 + i, I2 * s2 + j) = kernel(c1[static_cast<size_t>(i)], c2[static_cast<size_t>(j)], a1, a2);
    }
  }
  return M;
}

}  // namespace

std::unique_ptr<TRecMatrix> CalcPrimitiveOverlapBlock(int L1, int L2, const TDoubleList& Exps1,
                                                      const TDoubleList& Exps2, double X1, double Y1, double Z1,
                                                      double X2, double Y2, double Z2) {
  // The lambda holds references to the centre arguments; Block calls it only before returning, so
  // those references stay valid.
  return Block(L1, L2, Exps1, Exps2, [&](int ao1, int ao2, double a1, double a2) {
    return CalcPrimitiveOverlap(ao1, ao2, a1, X1, Y1, Z1, a2, X2, Y2, Z2);
  });
}

std::unique_ptr<TRecMatrix> CalcPrimitiveOverlapRcBlock(int L1, int L2, const TDoubleList& Exps1,
                                                        const TDoubleList& Exps2, double X1, double Y1, double Z1,
                                                        double X2, double Y2, double Z2, double Rc, int Prec) {
  return Block(L1, L2, Exps1, Exps2, [&](int ao1, int ao2, double a1, double a2) {
    return CalcPrimitiveOverlapRc(ao1, ao2, Prec, a1, X1, Y1, Z1, a2, X2, Y2, Z2, Rc);
  });
}

std::unique_ptr<TRecMatrix> CalcPrimitiveReexpBlock(int L1, int L2, const TDoubleList& Exps1,
                                                    const TDoubleList& Exps2, double X1, double Y1, double Z1,
                                                    double X2, double Y2, double Z2, double Rc, int Prec) {
  return Block(L1, L2, Exps1, Exps2, [&](int ao1, int ao2, double a1, double a2) {
    return ReexpFun(ao1, ao2, Prec, a1, X1, Y1, Z1, a2, X2, Y2, Z2, Rc);
  });
}

}  // namespace zt
