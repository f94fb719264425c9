// One-particle density matrices of orbital sets, the list a calculation keeps of them, and the
// dense matrix product that the density and population code share.
//
// A TDensityMatrix holds the alpha density (the whole density of a closed shell) and, for an open
// shell, the beta density, with a description of the basis it is written in (TDensityMatrixData):
// either the atomic-orbital basis of an orbital set (its atoms, basis and AO-ordering code) or two
// orbital lists.  Total (alpha + beta, or a copy of alpha) and spin (alpha - beta) matrices are
// made on first request and kept, so the alpha and beta matrices must not change afterwards.
//
// Which orbitals enter the density of a set, each as occ_k c_k c_k^T:
//   - unrestricted main set (the class is exactly TMOsSet): the first m orbitals of each list,
//     m = the list's occupation sum rounded to the nearest integer;
//   - restricted open-shell main set: the leading run of orbitals with occupation 2 or 1; beta
//     sums the doubly occupied ones of the run, alpha the whole run, each with weight 1;
//   - other restricted main set: the first nd orbitals, nd = the number with occupation 2;
//   - any other set: every orbital of each list with its occupation.
//
// Ownership: a density always owns its matrices (also the ones built from transformer matrices,
// sums, differences and projections, which nobody else would free); the calculation takes a
// matrix over with the Release... calls.  Densities are never stored in documents.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "core/saving.h"
#include "numerics/qmatrix.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

namespace zt {

class TOneElectronIntegrals;
class TBasisTransformersGeneral;

// ---------------------------------------------------------------------------------------------
// Dense row-major product C (m x n) := op(A) op(B), op(X) = X or X^T, every block contiguous
// (A is m x k, or k x m when transposed; B is k x n, or n x k).  Runs through the optional BLAS
// library when one can be loaded, otherwise through ALGLIB.
void DenseGemm(bool transA, bool transB, int m, int n, int k, const double* a, const double* b, double* c);
// The matrix as one contiguous row-major block (n*n values), and back.
std::vector<double> ToRowMajor(const TQMatrix& m);
std::unique_ptr<TQMatrix> FromRowMajor(int n, const std::vector<double>& values);

// Sum over the given rows k of w[k] r_k(i) r_k(j) for i, j < n, as an exactly symmetric n x n
// matrix (rows shorter than n count as zero-padded).
std::unique_ptr<TQMatrix> WeightedGram(const std::vector<const TRealArray*>& rows, const std::vector<double>& w,
                                       int n);

// ---------------------------------------------------------------------------------------------
// The basis a density is written in.
class TDensityMatrixData : public TSavingObj {
 public:
  using TNames = std::vector<std::string>;

  TDensityMatrixData();
  ~TDensityMatrixData() override;
  ZT_SAVING_CLASS(TDensityMatrixData)

  TAtoms* Atoms = nullptr;      // owned only with OwnAtoms()
  int AOsOrdering = 0;
  TBasis* Basis = nullptr;      // owned only with OwnBasis()
  bool OwnMatrices = false;     // kept for the record: densities own their matrices in any case
  TCustomOrbitalsSet* BasisOrbitalsSet = nullptr;  // the set the density was made from; not owned
  TCustomOrbitals* BasisOrbitalsA = nullptr;       // orbital bases; not owned
  TCustomOrbitals* BasisOrbitalsB = nullptr;

  bool OwnAtoms() const { return static_cast<bool>(FOwnedAtoms); }
  bool OwnBasis() const { return static_cast<bool>(FOwnedBasis); }
  // The data take over (and point to) the atoms / the basis.
  void TakeAtoms(std::unique_ptr<TAtoms> atoms);
  void TakeBasis(std::unique_ptr<TBasis> basis);

  TQMatrix* OverlapMatrix() const { return FOverlapMatrix.get(); }
  void SetOverlapMatrix(std::unique_ptr<TQMatrix> m) { FOverlapMatrix = std::move(m); }

  // Row and column names.  For an orbital basis built once from the orbitals (the note, else
  // the orbital number, with "_a" / "_b" when the two lists differ); for an AO basis the names
  // that InitFromOrbSet set.  Never nullptr.
  const TNames& IndexesNamesA();
  const TNames& IndexesNamesB();
  // Both lists share `names` (nullptr: empty).
  void SetCommonIndexesNames(std::shared_ptr<TNames> names);

  bool IsAOsBasis() const { return !BasisOrbitalsA && Atoms; }
  bool IsOrbitalsBasis() const { return BasisOrbitalsA && BasisOrbitalsB; }
  bool IsCommonBasisForALPHandBETA() const { return !(IsOrbitalsBasis() && BasisOrbitalsA != BasisOrbitalsB); }
  // Both orbital lists present and the same as data's, or neither present here.
  bool IsEqualBasisesWith(const TDensityMatrixData& data) const;

  // An AO-basis source: its basis, atoms, code and a copy of its overlap matrix (atoms and basis
  // not owned).  An orbital-basis source: its two lists and set, no overlap matrix.  The names
  // become copies of the source's.
  using TSavingObj::Assign;
  void Assign(const TDensityMatrixData& data);

 private:
  std::shared_ptr<TNames> FIndexesNamesA, FIndexesNamesB;
  bool FOrbitalNamesA = false, FOrbitalNamesB = false;  // built from the orbital lists
  std::unique_ptr<TQMatrix> FOverlapMatrix;
  std::unique_ptr<TAtoms> FOwnedAtoms;
  std::unique_ptr<TBasis> FOwnedBasis;
  std::shared_ptr<TNames> BuildOrbitalNames(const TCustomOrbitals* orbs, const char* suffix) const;
};

// ---------------------------------------------------------------------------------------------
class TDensityMatrix : public TSavingObj {
 public:
  // Density type codes of GetByType.
  static constexpr int kAlpha = 1, kBeta = 2, kTotal = 3, kSpin = 4;

  // Empty data, no matrices.
  TDensityMatrix();
  ~TDensityMatrix() override;
  ZT_SAVING_CLASS(TDensityMatrix)

  // The density of an orbital set in its AO basis (data taken from the set by InitFromOrbSet).
  static std::unique_ptr<TDensityMatrix> Create(TCustomOrbitalsSet& set);
  // The density of the set's orbitals whose coefficients are the rows of coefAlpha / coefBeta
  // (coefBeta used for an unrestricted set; nullptr takes coefAlpha), written over the orbital
  // lists sourceA / sourceB.  Occupations and the choice of orbitals come from the set.  The
  // order of the result is the number of orbitals of sourceA (the set's number of basis
  // functions without a source list), bounded by the coefficient matrix.
  static std::unique_ptr<TDensityMatrix> Create(TCustomOrbitalsSet& set, const TQMatrix* coefAlpha,
                                                const TQMatrix* coefBeta, TCustomOrbitals* sourceA,
                                                TCustomOrbitals* sourceB);
  static std::unique_ptr<TDensityMatrix> Create(TCustomOrbitalsSet& set, const TQMatrix* coefAlpha,
                                                const TQMatrix* coefBeta, TCustomOrbitals* source) {
    return Create(set, coefAlpha, coefBeta, source, source);
  }
  // The density of the set written in the orbitals `source`, through the transformers from
  // `source` to the set's lists (built here); nullptr when a transformer is missing or cannot be
  // built.
  static std::unique_ptr<TDensityMatrix> CreateDensityMatrix(TCustomOrbitalsSet& set, TCustomOrbitals* source,
                                                             TBasisTransformersGeneral& transformers);

  // Data from the set: basis, code, atoms (not owned), the set; AO names of the set's atoms in
  // its order; name "<set name> density matrix"; a copy of the set's overlap matrix.
  void InitFromOrbSet(TCustomOrbitalsSet& set);

  std::unique_ptr<TDensityMatrixData> Data;
  std::string Name;

  TQMatrix* AlphaMatrix() const { return FAlphaMatrix.get(); }
  TQMatrix* BetaMatrix() const { return FBetaMatrix.get(); }
  void SetAlphaMatrix(std::unique_ptr<TQMatrix> m) { FAlphaMatrix = std::move(m); }
  void SetBetaMatrix(std::unique_ptr<TQMatrix> m) { FBetaMatrix = std::move(m); }
  // Hand a matrix over to the caller (the density forgets it).
  std::unique_ptr<TQMatrix> ReleaseAlphaMatrix() { return std::move(FAlphaMatrix); }
  std::unique_ptr<TQMatrix> ReleaseBetaMatrix() { return std::move(FBetaMatrix); }
  std::unique_ptr<TQMatrix> ReleaseTotalMatrix();
  std::unique_ptr<TQMatrix> ReleaseSpinMatrix();

  bool IsOpenShell() const { return static_cast<bool>(FBetaMatrix); }
  int Size() const { return FAlphaMatrix ? FAlphaMatrix->Size() : 0; }
  // alpha + beta, or a copy of alpha for a closed shell; nullptr without an alpha matrix.
  TQMatrix* TotalMatrix();
  // alpha - beta for an open shell; nullptr for a closed shell.
  TQMatrix* SpinMatrix();
  // 1 alpha, 2 beta, 3 total, 4 spin; nullptr for another code.
  TQMatrix* GetByType(int dmType);
  // Sum over i, j of Total(i, j) M(i, j): the expectation value of the operator; 0 when the sizes
  // differ or either matrix is missing.
  double CalcOneElProperty(const TOneElectronIntegrals& oneElIns);
  // The names of the rows of `m`: IndexesNamesA for a basis common to both spins; otherwise A for
  // the alpha and B for the beta matrix; nullptr for another matrix.
  const TDensityMatrixData::TNames* GetIndexesNamesForMatrix(const TQMatrix* m);

  // a + secondCoef b (both open, both closed, or else a closed-shell sum of the totals) when
  // their bases are equal; nullptr otherwise.  Written in a's basis.
  static std::unique_ptr<TDensityMatrix> CreateSumMatrix(TDensityMatrix& a, TDensityMatrix& b, double secondCoef);
  // a - b, no basis test.
  static std::unique_ptr<TDensityMatrix> CreateDiffMatrix(TDensityMatrix& a, TDensityMatrix& b);
  // C^T D C for a density written in orbitals (C: rows the orbitals of BasisOrbitalsA); nullptr
  // for another density.
  std::unique_ptr<TDensityMatrix> TransformToAtomicBasis() const;
  // (C^-1)^T D C^-1 with C the coefficients of the set's alpha list, for a density in an AO
  // basis; nullptr for another density or without an inverse.
  std::unique_ptr<TDensityMatrix> TransformToMOBasis(TCustomOrbitalsSet& orbSet) const;
  // The alpha density projected onto `newBasis` (taken over): P D P^T, P = S22^-1 S12^T; named
  // "New"; nullptr without an alpha matrix or AO basis, or when the new overlap is singular.
  std::unique_ptr<TDensityMatrix> GetProjectedDM(std::unique_ptr<TBasis> newBasis) const;

 private:
  std::unique_ptr<TQMatrix> FAlphaMatrix, FBetaMatrix, FTotalMatrix, FSpinMatrix;
};

// ---------------------------------------------------------------------------------------------
// The densities of one calculation; owns them.
class TDensityMatrixes : public TTypedSavingList<TDensityMatrix> {
 public:
  TDensityMatrixes() : TTypedSavingList<TDensityMatrix>(true) {}
  ZT_SAVING_CLASS(TDensityMatrixes)
  std::unique_ptr<TSavingObj> CreateChild() const override { return std::make_unique<TDensityMatrix>(); }

  using TTypedSavingList<TDensityMatrix>::Add;
  int Add(std::unique_ptr<TDensityMatrix> d) { return TSavingObjs::Add(d.release()); }

  // Some density was made from orbSet and has basisOrbitals as both basis lists (nullptr: an
  // AO-basis density).
  bool HasMatrix(const TCustomOrbitalsSet* orbSet, const TCustomOrbitals* basisOrbitals) const;
  // The first density made from the set and written in AOs (no orbital basis); nullptr when none.
  TDensityMatrix* GetWithParentObsSet(const TCustomOrbitalsSet* orbsSet) const;
  // The total matrix of the first density whose name contains `title` (case ignored).
  TQMatrix* FindByName(const std::string& title) const;
};

}  // namespace zt
