// Overlaps with another basis computed shell pair by shell pair from uncontracted blocks.
//
// The element-by-element overlaps (basis/overlap.h) contract primitive pairs function by
// function.  The operations here take the primitive block of two shells (all exponents × all
// cartesian components, basis/primblocks.h) once and contract it with the coefficient vectors
// of every function of the two shells.  Shells that share their exponents (generally
// contracted sources) can reuse one block through the exponent-pair cache, the block can be
// taken in a frame whose z axis joins the two centres (the sphere-limited kernels handle only
// functions on a common axis), and pure functions are expanded into cartesian components.
//
// Cartesian components of L run in the program's own order (ordering code 100, z^L first);
// c(L) = (L+1)(L+2)/2.  A coefficient vector of one function over its shell's block is
// primitive-major: entry q·c(L) + t belongs to primitive q and cartesian component t.
//
// Results have the shape of CalcOverlapWith: a square matrix of size max(N1, N2), element
// (i, j) for function i of the first basis and function j of the other, zeros elsewhere,
// owned by the caller.  Both bases need their atoms' AO lists (SetLastFirstBasisFunction-
// ToParentAtoms): the shells are cut from them with the ordering codes given (100 where the
// operation takes none).
#pragma once

#include <memory>
#include <vector>

#include "basis/basis.h"
#include "core/errors.h"
#include "core/numlists.h"
#include "core/records.h"
#include "numerics/qmatrix.h"
#include "numerics/recmatrix.h"

namespace zt {

// A function that does not fit its shell: its code is not among the codes of the shell's code
// list, it has another number of primitives than the shell's first function, or the shell
// runs past the basis.
class EShellBlockError : public Exception {
 public:
  using Exception::Exception;
};

// ---- cartesian expansions and rotations ----------------------------------------------------

// The function of an AO type code over the raw cartesian monomials of its L (c(L) entries):
// a cartesian code gives the unit vector at its component; a pure code its unit solid harmonic
// (the pure-to-cartesian transform) with each entry multiplied by the component's
// GetRelativeAONorm; a contaminant (r^2k S(l, m) of a cartesian shell) its proper cartesian
// expansion in the same way.  Empty for code 0 and for integers that are not codes.
TRealArray GetCartExpansionOfAO(int code);

// The 3 × 3 rotation that carries the z axis onto the direction of (X, Y, Z): its third column
// is that direction, normalised.  The identity for (0, 0, Z > 0) and for the zero vector; a
// half turn about x, diag(1, −1, −1), for the negative z axis.
std::unique_ptr<TQMatrix> GetRotationToAxis(double X, double Y, double Z);

// The c(L) × c(L) matrix T whose row i holds the coefficients of x'^lx y'^ly z'^lz on the
// monomials of the components (component order), with (x', y', z') = R (x, y, z),
// R = GetRotationToAxis(X, Y, Z) and (lx, ly, lz) the powers of component i.  A coefficient
// vector v becomes v × T (entry c = Σ_j v_j T[j][c]): the same function written in the frame
// whose z axis is the direction (X, Y, Z).  1 × 1 (the value 1) for L 0.
std::unique_ptr<TQMatrix> GetCartAORotation(int L, double X, double Y, double Z);

// ---- coefficient vectors of functions --------------------------------------------------------

// The primitive-major vector of one function: entry q·c(L) + t = c_q · e_t, c_q the
// coefficient of its primitive q and e = GetCartExpansionOfAO(code) when IsPure; when not, e
// is the unit vector at the function's cartesian component (a function whose code is not a
// cartesian code then raises EShellBlockError).
TRealArray GetFunctionCartVector(const TBasisFunction& F, bool IsPure);

// The coefficient matrix of the functions of one shell whose first function is function
// FirstIndex of the basis.  With L the function's L and the code list
// TShell::GetAOs(L, IsPure, 100, SPDel true): one row per code of the list (row r for function
// FirstIndex + r) and c(L)·P columns, P the number of primitives of function FirstIndex.  Row r
// is the vector of GetFunctionCartVector; with Rotation (a GetCartAORotation matrix) each
// component part e becomes e × Rotation.  EShellBlockError when a function's code is not in
// the list, its primitive count differs, or the shell runs past the basis.
std::unique_ptr<TRecMatrix> GetShellCoefMatrix(const TBasis& ABasis, int FirstIndex, bool IsPure,
                                               const TQMatrix* Rotation);

// ---- exponent-pair cache ---------------------------------------------------------------------

// Equal lengths and every pair of entries at one index closer than 1e-14.
bool SameExponentList(const TDoubleList& a, const TDoubleList& b);

// A block stored under its second key (L2, atom 2, exponents 2).
class TExps2At2 {
 public:
  int L2 = 0;
  std::unique_ptr<TDoubleList> Exps2;  // owned copy
  const TAtom* Atom2 = nullptr;        // not owned; compared as an object
  std::unique_ptr<TRecMatrix> O;       // owned copy of the block
};

// The blocks of one first key; owns them.
class TExps2At2List {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TExps2At2* Get(int i) const;  // EListError out of range
  // The block of the first entry that matches; nullptr when none does.
  const TRecMatrix* Find(const TDoubleList& Exps, const TAtom* Atom, int L) const;
  void Add(std::unique_ptr<TExps2At2> item) { items_.push_back(std::move(item)); }

 private:
  std::vector<std::unique_ptr<TExps2At2>> items_;
};

// One first key (L1, atom 1, exponents 1) with its blocks.
class TExps1At1 {
 public:
  TExps1At1() : AvailableExps2At2(std::make_unique<TExps2At2List>()) {}
  int L1 = 0;
  std::unique_ptr<TDoubleList> Exps1;  // owned copy
  const TAtom* Atom1 = nullptr;        // not owned
  std::unique_ptr<TExps2At2List> AvailableExps2At2;  // owned, never null
};

// Blocks already computed in one call.
class TListOfExps1At1 {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TExps1At1* Get(int i) const;  // EListError out of range
  // The stored block of the first matching first key and, inside it, of the first matching
  // second key; nullptr when there is none.  The block stays the cache's: use a copy.
  const TRecMatrix* Find(const TDoubleList& Exps1, const TDoubleList& Exps2, const TAtom* Atom1, const TAtom* Atom2,
                         int L1, int L2) const;
  // Stores copies of Exps1, Exps2 and O under the two keys; nothing changes when the pair of
  // keys is present already.
  void Add(const TDoubleList& Exps1, const TDoubleList& Exps2, const TAtom* Atom1, const TAtom* Atom2, int L1, int L2,
           const TRecMatrix& O);

 private:
  TExps1At1* FindFirst(const TDoubleList& Exps1, const TAtom* Atom1, int L1) const;
  std::vector<std::unique_ptr<TExps1At1>> items_;
};

// ---- overlaps with another basis ---------------------------------------------------------------
// Normalisation as in basis/overlap.h: full-space factors 1/√<φ|φ>; for the three sphere-limited
// operations 1/√|<φ|φ>_Rc| for the basis whose NormXInSphere is set.  OnlyNorm stores the
// full-space contracted overlap divided by the two factors (progress i²/N1² per row).  Prec takes
// no part in the values.

// Full space; IsPure1/IsPure2 say whether the functions of each basis are expanded as pure
// (GetCartExpansionOfAO) or taken as cartesian.  Progress per shell of this basis; on cancel
// EInterrupted; any other failure gives nullptr.
std::unique_ptr<TQMatrix> CalcOverlapWithGenContracted(const TBasis& ABasis, const TBasis& AOtherBasis, bool IsPure1,
                                                       bool IsPure2);
// The same through the rotated frame (the block with the first centre at (0, 0, |A − B|) and
// the second at the origin, both shells rotated), with shells cut in Ordering1/Ordering2 and the
// exponent-pair cache.  Equals CalcOverlapWithGenContracted to rounding.
std::unique_ptr<TQMatrix> CalcOverlapWithGenContracted_TestRot(const TBasis& ABasis, const TBasis& AOtherBasis,
                                                               bool IsPure1, bool IsPure2, int Ordering1,
                                                               int Ordering2);
// Inside the sphere (CalcPrimitiveOverlapRc blocks: pairs on one centre only); the functions of
// this basis are taken as pure and those of the other as cartesian.  Failures reach the caller.
std::unique_ptr<TQMatrix> CalcOverlapWithGenContractedRc(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                                         bool OnlyNorm, bool NormFirstInSphere,
                                                         bool NormSecondInSphere, int Prec);
// Inside the sphere through the rotated frame, with the cache.  Failures reach the caller.
std::unique_ptr<TQMatrix> CalcOverlapWithGenContractedRc_WithRot(const TBasis& ABasis, const TBasis& AOtherBasis,
                                                                 double Rc, bool OnlyNorm, bool NormFirstInSphere,
                                                                 bool NormSecondInSphere, int Prec, bool IsPure1,
                                                                 bool IsPure2, int Ordering1, int Ordering2);
// One-centre re-expansion blocks (ReexpFun), unrotated, with the cache; pure functions take
// part through their cartesian expansions.  Failures reach the caller.
std::unique_ptr<TQMatrix> CalcOverlapWithGenContractedRcDLL_WithRot(const TBasis& ABasis, const TBasis& AOtherBasis,
                                                                    double Rc, bool OnlyNorm, bool NormFirstInSphere,
                                                                    bool NormSecondInSphere, int Prec, bool IsPure1,
                                                                    bool IsPure2, int Ordering1, int Ordering2);

}  // namespace zt
