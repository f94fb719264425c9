// Uncontracted integral blocks of two shells.
//
// A shell is given here by its angular momentum, its centre (bohr) and its list of exponents.
// The block holds the integral of every pair (exponent, cartesian component) of the first
// shell with every such pair of the second: N1·c1 rows and N2·c2 columns, c = (L+1)(L+2)/2.
// Row I1·c1 + i belongs to exponent I1 and cartesian component i of the first shell, column
// I2·c2 + j to exponent I2 and component j of the second.  Components run in the program's own
// cartesian order (ordering code 100, z^L first, x^L last; p is pz, py, px), so each exponent
// owns c consecutive rows or columns.
//
// The primitives have unit coefficients: the blocks are neither normalised nor contracted (the
// shell-block overlaps of basis/shellblocks.h do both).  An empty exponent list gives a block
// without rows (or columns); a negative L gives no components.  Prec is handed to the kernel,
// which does not use it.  Nothing is raised; the caller owns the block.
#pragma once

#include <memory>

#include "core/numlists.h"
#include "numerics/recmatrix.h"

namespace zt {

// Overlap over all space (CalcPrimitiveOverlap).
std::unique_ptr<TRecMatrix> CalcPrimitiveOverlapBlock(int L1, int L2, const TDoubleList& Exps1,
                                                      const TDoubleList& Exps2, double X1, double Y1, double Z1,
                                                      double X2, double Y2, double Z2);
// Overlap inside the sphere of radius Rc about the second centre (CalcPrimitiveOverlapRc: zero
// unless the two centres coincide).
std::unique_ptr<TRecMatrix> CalcPrimitiveOverlapRcBlock(int L1, int L2, const TDoubleList& Exps1,
                                                        const TDoubleList& Exps2, double X1, double Y1, double Z1,
                                                        double X2, double Y2, double Z2, double Rc, int Prec);
// One-centre re-expansion integral inside radius Rc (ReexpFun: zero unless the two centres
// coincide).
std::unique_ptr<TRecMatrix> CalcPrimitiveReexpBlock(int L1, int L2, const TDoubleList& Exps1,
                                                    const TDoubleList& Exps2, double X1, double Y1, double Z1,
                                                    double X2, double Y2, double Z2, double Rc, int Prec);

}  // namespace zt
