// A basis in generally contracted form: per atom and angular momentum one set of exponents,
// shared by every function of that L; each function is a column of coefficients over the set.
//
// A general function of angular momentum L is
//     g(r) = Σ_k C_k · N(L, α_k) · x^L exp(−α_k r²)    (x^L component)
// with α_k the exponents of its set, C_k its GeneralCoefs and N the primitive normalisation
// (basis/gaussnorm.h): the coefficients are those of normalised primitives, as programs that
// read general contractions expect them.
//
// Derived from a calculation's basis for the exports (GenGeneralContractedBasis), built by the
// natural-basis analysis (TNaturalBasis, whose NaturalOcc are occupations) and by the Gaussian
// fitting tools.  A working object: never stored.
//
// Ownership: the general basis owns its atomic bases; an atomic basis owns its exponent sets and
// its functions; a function owns its coefficients and refers to its set.  A function made
// outside an atomic basis may own a set of its own (SetOwnGeneralExps); AttachBasisFunction
// takes its exponents over and releases it.  Atoms are never owned.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/basisexport.h"  // EBasisExportError
#include "core/numlists.h"
#include "numerics/qmatrix.h"

namespace zt {

// The exponent set of one L on one atom.
class TGeneralExps {
 public:
  // ASize exponents 0.
  TGeneralExps(int ASize, int AL);
  std::unique_ptr<TDoubleList> lst;  // owned, never null
  int L = 0;

  int Count() const { return lst->Count(); }
  double GetItems(int index) const { return lst->GetItems(index); }
  void SetItems(int index, double value) { lst->SetItems(index, value); }
  std::unique_ptr<TGeneralExps> GetCopy() const;
};

// A list of exponent sets; it owns them.
class TGeneralExpses {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TGeneralExps* Get(int i) const;  // EListError out of range
  int Add(std::unique_ptr<TGeneralExps> e);
  // The first set of L; nullptr when none.
  TGeneralExps* GetWithL(int L) const;
  std::unique_ptr<TGeneralExpses> GetCopy() const;

 private:
  std::vector<std::unique_ptr<TGeneralExps>> items_;
};

// One general function.
class TGeneralBasisFunction {
 public:
  TGeneralBasisFunction();

  TAtom* ParentAtom = nullptr;          // not owned
  int L = 0;
  TGeneralExps* GeneralExps = nullptr;  // its exponent set; owned only through SetOwnGeneralExps
  std::unique_ptr<TDoubleList> GeneralCoefs = std::make_unique<TDoubleList>();  // one per exponent
  double NaturalOcc = 0;  // natural occupation, or the shell's weight when derived from a basis
  double Dispers = 0;     // residual of the fit that made it
  std::string Comment;    // printed by the Gaussian-style export
  double OverlapWithOri = 0;

  // Gives the function a set of its own (a function made outside an atomic basis).
  void SetOwnGeneralExps(std::unique_ptr<TGeneralExps> exps);
  // Hands the own set over (nullptr when the function only refers to a set).
  std::unique_ptr<TGeneralExps> ReleaseOwnGeneralExps();
  bool OwnsGeneralExps() const { return static_cast<bool>(FOwnExps); }

  // Scales the coefficients to unit self-overlap over x^L; nothing without exponents or when
  // the self-overlap is not positive (every coefficient 0).
  void Norm();

 private:
  std::unique_ptr<TGeneralExps> FOwnExps;
};

// A list of general functions: an atomic basis's list owns them, lists returned by queries only
// refer to them.
class TGeneralBasisFunctions {
 public:
  explicit TGeneralBasisFunctions(bool ownsItems = true) : owns_(ownsItems) {}
  ~TGeneralBasisFunctions();
  TGeneralBasisFunctions(const TGeneralBasisFunctions&) = delete;
  TGeneralBasisFunctions& operator=(const TGeneralBasisFunctions&) = delete;

  bool OwnsItems() const { return owns_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TGeneralBasisFunction* Get(int i) const;  // EListError out of range
  // An owning list takes the function over.
  int Add(TGeneralBasisFunction* f);
  int Add(std::unique_ptr<TGeneralBasisFunction> f) { return Add(f.release()); }

  int GetNumberWithL(int L) const;
  // Σ_i LCoefs[i] · function i, a new function on the L, atom and (shared) exponent set of
  // function 0.  EListError when the list is shorter than LCoefs or a function has fewer
  // coefficients than function 0's set has exponents.
  std::unique_ptr<TGeneralBasisFunction> GetLC(const TRealArray& LCoefs) const;
  // Overlaps of the coefficient columns taken as s primitives on one centre, whatever L,
  // normalised to a unit diagonal.  Reports progress per row (not cancellable).
  std::unique_ptr<TQMatrix> GetTestOverlap() const;

 private:
  std::vector<TGeneralBasisFunction*> items_;
  bool owns_;
};

// The general basis of one atom.
class TGeneralAtomicBasis {
 public:
  TGeneralAtomicBasis() = default;  // "CreateForLoad"
  explicit TGeneralAtomicBasis(TAtom* AParentAtom) : ParentAtom(AParentAtom) {}
  TGeneralAtomicBasis(const TGeneralAtomicBasis&) = delete;
  TGeneralAtomicBasis& operator=(const TGeneralAtomicBasis&) = delete;

  TAtom* ParentAtom = nullptr;  // not owned
  TGeneralBasisFunctions GeneralBasisFunctions{true};
  TGeneralExpses GeneralExpses;  // at most one set per L

  // Largest L of its functions; 0 without functions.
  int GetMaxL() const;
  int GetNumberWithL(int L) const { return GeneralBasisFunctions.GetNumberWithL(L); }
  // A new list referring to the functions of L in order.
  std::unique_ptr<TGeneralBasisFunctions> GetWithL(int L) const;

  // Adds one function made from a component-by-component function: its primitives are merged
  // into the set of AL (exponents within 1e-12 share an entry, which takes the later value),
  // its coefficients become (1/f)·c/N(AL, α), f the component factor of BF's code, and every
  // function of AL is padded with zeros to the size of the set.  NaturalOcc := BF.Coeff.
  // EBasisExportError for a code-0 function (no component factor).
  TGeneralBasisFunction* AddBasisFunction(const TBasisFunction& BF, int AL);
  // Adds a function that brings its own exponent set: zeros for the set's present exponents
  // are put in front of its coefficients, its exponents are appended (not merged), and it then
  // refers to the atom's set.  The list takes the function over.
  TGeneralBasisFunction* AttachBasisFunction(std::unique_ptr<TGeneralBasisFunction> BF);
};

// The general basis of a molecule.
class TGeneralBasis {
 public:
  TGeneralBasis() = default;
  virtual ~TGeneralBasis() = default;
  TGeneralBasis(const TGeneralBasis&) = delete;
  TGeneralBasis& operator=(const TGeneralBasis&) = delete;

  // The atomic bases, one per atom, in atom order ("GeneralAtomicsBasis"); owned.
  std::vector<std::unique_ptr<TGeneralAtomicBasis>> GeneralAtomicsBasis;

  int Count() const { return static_cast<int>(GeneralAtomicsBasis.size()); }
  TGeneralAtomicBasis* Get(int i) const;  // EListError out of range
  TGeneralAtomicBasis* Add(std::unique_ptr<TGeneralAtomicBasis> b);
  // The first atomic basis on this very atom object; nullptr when none.
  TGeneralAtomicBasis* GetForAtom(const TAtom* Atom) const;

  // ---- export texts (lines without line ends; the caller picks the line end) ----
  // The program texts raise EBasisExportError for an atom without a name; MOLCAS and DIRAC,
  // which print the nuclear charge, warn (message hook) of an atom without one.
  // PrintNacOccInfo is a report and takes any basis.
  // CFOUR GENBAS entries, one per atom.
  std::vector<std::string> PrintAsCFOUR(bool InverseOrder) const;
  // MOLCAS basis blocks with asterisk header lines.
  std::vector<std::string> PrintAsMOLCAS(bool InverseOrder) const;
  // One block per atom, one contraction at a time, used primitives only.
  std::vector<std::string> PrintAsMOLCASIndivid(bool InverseOrder) const;
  std::vector<std::string> PrintAsGaussian(bool PrintOcc, bool PrintAsUncontr, bool ReduseUnUsedExps,
                                           bool PrintComment, bool InverseOrder) const;
  std::vector<std::string> PrintAsCrystal(bool ReduceUnUsedExps) const;
  // Only functions with |NaturalOcc| > NatOccThreshold are written.
  std::vector<std::string> PrintAsDirac(bool PrintNatOccs, double NatOccThreshold, bool InverseOrder,
                                        bool PrintDispers) const;
  std::vector<std::string> PrintAsNWChem(bool InverseOrder) const;
  std::vector<std::string> PrintNacOccInfo() const;
};

// A general basis whose NaturalOcc values are natural occupations.
class TNaturalBasis : public TGeneralBasis {};

// CRYSTAL's shell code of L: 0 → 0, 1 → 2, 2 → 3, ..., 5 → 6; −1 otherwise.
int CrystalShellType(int L);

// The general form of a calculation's basis; QCSoftware is the AO-ordering code it follows.
// Each shell becomes one general function (from the function at its first AO); the shells of
// one L on one atom share one set.  Shells of an unrecognised AO (code 0) are left out.
// EBasisExportError for a basis without functions and when a shell's first AO lies beyond the
// basis functions.
std::unique_ptr<TGeneralBasis> GenGeneralContractedBasis(const TBasis& basis, int QCSoftware);
// The same, each function's weight being the sum of NatCoeffs over the shell's AOs; that sum is
// also stored as the Coeff of the shell's first basis function.
std::unique_ptr<TGeneralBasis> GenGeneralContractedBasisWithNatCoeffs(TBasis& basis, int QCSoftware,
                                                                      const TDoubleList& NatCoeffs);

}  // namespace zt
