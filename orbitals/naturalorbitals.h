// Natural orbitals of a one-particle density and the natural atomic basis.
//
// CalcNaturalOrbitalsSet solves the eigenproblem of P = D S (D the density over atomic orbitals,
// S their overlap): each eigenvector c, normalised so that c^T S c = 1, is a natural orbital and
// its eigenvalue the occupation.  The set is sorted by occupation, largest first, and its
// orbitals are renumbered 1, 2, ... in that order (the numbering of orbitals appended to a list).
//
// BuildNaturalBasis diagonalises, per atom and angular momentum L, the block of D S over the
// atom's functions of L, with the blocks of the m components summed (a filled p shell of one
// radial function gives an eigenvalue of about 6, not 2); the eigenvectors, sorted by absolute
// eigenvalue, become generally contracted functions that carry their eigenvalue as NaturalOcc.
//
// BuildNaturalBasisOrthogonalized is the variant for L = 0 to 4 that orthonormalises the basis in
// the overlap metric first (per m component, that component's functions leading) and takes the
// natural functions from a singular value decomposition; it treats only the first atom.
//
// None of them keeps state between calls, and none can be cancelled.
#pragma once

#include <memory>

namespace zt {

class TDensityMatrix;
class TNaturalBasis;
class TNaturalOrbitalsSet;

// A new set (owned by the caller) of the natural orbitals of the density of type dmType (1 alpha,
// 2 beta, 3 total, 4 spin; any other value counts as 1), named "Natural orbitals", restricted,
// with its own copy of the density's atoms and its basis (not owned).  nullptr when the density
// is not over atomic orbitals, the requested matrix does not exist (the spin density of a closed
// shell), no overlap matrix can be had, or the eigenproblem fails.  An overlap computed here is
// kept in the density's data.
std::unique_ptr<TNaturalOrbitalsSet> CalcNaturalOrbitalsSet(TDensityMatrix& densityMatrix, int dmType);

// The natural atomic basis of the total density: one atomic basis per atom.  nullptr when the
// density is not over atomic orbitals or has no basis, total matrix or overlap.  Reports
// progress per shell (a cancel request is ignored).
std::unique_ptr<TNaturalBasis> BuildNaturalBasis(TDensityMatrix& densityMatrix);

// The orthogonalised natural basis of the first atom, shells of L 0 to 4 only.  nullptr as for
// BuildNaturalBasis and when the orthonormal transformation cannot be inverted (the
// linear-dependence message is shown then).  A shell with fewer functions of L on the atom than
// exponents raises EListError.
std::unique_ptr<TNaturalBasis> BuildNaturalBasisOrthogonalized(TDensityMatrix& densityMatrix);

}  // namespace zt
