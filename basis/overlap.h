// Overlap matrices over a basis: the basis with itself (the metric of every population
// analysis), one basis against another (projection of orbitals and densities onto a new
// basis), single elements, the normalisation list and the variants restricted to a sphere of
// radius Rc about the centres.
//
// Contracted overlap of two functions phi (code m, centre A, primitives (a_i, c_i)) and psi
// (code n, centre B, primitives (b_j, d_j)):  <phi|psi> = sum_i sum_j c_i d_j
// CalcPrimitiveOverlap(m, n, a_i, A, b_j, B).  The coefficients already carry every
// normalisation factor, yet the matrices divide by the square roots of the computed
// self-overlaps: nu(phi) = 1/sqrt(<phi|phi>).  (Pure codes 5 and 8 have raw self-overlaps of
// 1/4 and 3/4, see chem/polyints.h; the division makes their normalised elements right.)
//
// Results against another basis are square matrices of size max(N1, N2) with row i for
// function i of this basis and column j for function j of the other, zeros outside the first N1
// rows and N2 columns; the forms named ...Rec / ...Rect return the N1 x N2 block instead.
// Every returned matrix belongs to the caller.
//
// Progress and cancellation (core/progress.h): CalcOverlap and CalcOverlapWith raise
// EInterrupted on cancel with nothing left behind; CalcNormMatrixRc answers nullptr on any
// failure, the cancel included; the sphere-limited family reports progress but cannot be
// cancelled.
#pragma once

#include <memory>

#include "basis/basis.h"
#include "core/records.h"
#include "numerics/qmatrix.h"
#include "numerics/recmatrix.h"

namespace zt {

// <phi|psi> with the primitive kernels (the reference path for single elements).
double ContractedOverlap(const TBasisFunction& phi, const TBasisFunction& psi);

// nu(phi_i) = 1/sqrt(<phi_i|phi_i>) of every function in basis order; 0 for a function whose
// self-overlap is 0 (code 0, empty contraction), which then has zero rows and columns.
TDoubleArray CalcNormList(const TBasis& ABasis);

// S_jk = <phi_j|phi_k> nu_j nu_k.  Progress j^2/N^2 before each row; on cancel EInterrupted.
// Other failures pass to the caller.
std::unique_ptr<TQMatrix> CalcOverlap(const TBasis& ABasis);
// S_jk = <phi_j|psi_k> nu(phi_j) nu(psi_k), size max(N1, N2).  Progress k/N1 before each row;
// on cancel EInterrupted; any other failure gives nullptr.
std::unique_ptr<TQMatrix> CalcOverlapWith(const TBasis& ABasis, const TBasis& AOtherBasis);
// <phi_I|phi_J> NormList[I] NormList[J].
double CalcOverlapInt(const TBasis& ABasis, int I, int J, const TDoubleArray& NormList);
// Overlap of four functions of the basis, sum over their primitives of the four coefficients
// times CalcPrimitiveSuperOverlap; each function is taken normalised (times its NormList entry),
// so the result is the overlap of four unit functions whatever raw norm a function has.
double CalcSuperOverlapInt(const TBasis& ABasis, int A, int B, int C, int D, const TDoubleArray& NormList);
// Like CalcOverlap, but only elements between functions of the same code are computed; every
// other element is 0.  For bases whose functions all lie on one centre.
std::unique_ptr<TQMatrix> CalcOverlapOneCenterSpher(const TBasis& ABasis);

// Ratios of normalisation factors: 1/(a_j b_k) with a_j = nu(phi_j) when IsRcOnlyForSecond,
// else sqrt(<phi|phi>)/sqrt(<phi|phi>_Rc), and b_k = sqrt(<psi|psi>)/sqrt(<psi|psi>_Rc).
// nullptr on any failure, the cancel included.
std::unique_ptr<TQMatrix> CalcNormMatrixRc(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                           bool IsRcOnlyForSecond);

// The sphere-limited family (Rc in bohr).  Factors: nu_Rc = 1/sqrt|<phi|phi>_Rc| for the basis
// whose NormXInSphere is set, nu otherwise (CalcOverlapWithRc and ...Rec take no absolute
// value).  OnlyNorm stores the full-space overlap divided by the two factors; otherwise the
// member's pair integral times the two factors.  Prec takes no part in the values.
std::unique_ptr<TQMatrix> CalcOverlapWithRc(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc, bool OnlyNorm,
                                            bool NormFirstInSphere, bool NormSecondInSphere);
std::unique_ptr<TRecMatrix> CalcOverlapWithRcRec(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                                 bool OnlyNorm, bool NormFirstInSphere, bool NormSecondInSphere);
std::unique_ptr<TQMatrix> CalcOverlapWithRcTmp(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                               bool OnlyNorm, bool NormFirstInSphere, bool NormSecondInSphere,
                                               int Prec);
std::unique_ptr<TRecMatrix> CalcOverlapWithRcTmpRect(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                                     bool OnlyNorm, bool NormFirstInSphere, bool NormSecondInSphere,
                                                     int Prec);
std::unique_ptr<TQMatrix> CalcOverlapWithRcOneCentReexpDLL(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                                           bool OnlyNorm, bool NormFirstInSphere,
                                                           bool NormSecondInSphere, int Prec);
std::unique_ptr<TRecMatrix> CalcOverlapWithRcDLLRect(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                                     bool OnlyNorm, bool NormFirstInSphere, bool NormSecondInSphere,
                                                     int Prec);

}  // namespace zt
