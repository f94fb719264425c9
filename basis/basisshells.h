// The bridge between a basis set and the shell-pair integral engine (chem/shellints.h), shared
// by the overlap and integral matrix builders.
#pragma once

#include <functional>
#include <vector>

#include "basis/basis.h"
#include "chem/shellints.h"
#include "numerics/qmatrix.h"

namespace zt {

// A function as the engine sees it: its code, the centre of its atom (the origin without one)
// and its primitives.
TGaussFunctionData GetGaussFunctionData(const TBasisFunction& BF);
TShellIntegrals MakeShellIntegrals(const TBasis& ABasis);

// 1/sqrt(<f|f>); 0 for a function whose self-overlap is 0 (a code without a polynomial or an
// empty contraction), so that it gives zero rows and columns instead of NaN.
double NormFromSelfOverlap(double selfOverlap);

// Norms NormFromSelfOverlap(<f|f>) from the engine's self-overlaps.
std::vector<double> EngineNorms(const TShellIntegrals& e);

// Fills M(i, j) = factor * norm1[i] * norm2[j] * <f_i|op|g_j> for the functions of e1 (rows)
// and e2 (columns), a shell row at a time.  With `mirrored` (e1 and e2 the same set) only
// j <= i is computed and stored at (i, j) and (j, i).  beforeRow(i) is called for every row
// of a shell row before that shell row is computed, afterRow(i) after; either may throw to stop.
void FillIntegralMatrix(const TShellIntegrals& e1, const TShellIntegrals& e2, const TOneElectronOperator& op,
                        bool mirrored, const std::vector<double>& norm1, const std::vector<double>& norm2,
                        double factor, TQMatrix& M, const std::function<void(int)>& beforeRow,
                        const std::function<void(int)>& afterRow);

// The three first-moment matrices X(i, j) = <f_i|x-Ox|f_j>, Y and Z of one set over normalised
// functions (lower triangle computed, mirrored), in one pass over the shell pairs that also
// gives the overlaps the norms come from.  afterRow(i) as in FillIntegralMatrix.
void FillFirstMomentMatrices(const TShellIntegrals& e, double Ox, double Oy, double Oz, TQMatrix& X, TQMatrix& Y,
                             TQMatrix& Z, const std::function<void(int)>& afterRow);

}  // namespace zt
