// The Gaussian basis set of one calculation.
//
// A basis is an ordered list of basis functions, one per AO component, in the AO order of the
// program that produced the calculation (its AO-ordering code), so that function i matches AO i
// of the atoms and coefficient i of every orbital.  A function of AO type code m centred on
// atom A is
//     φ(r) = P_m(r − A) · Σ_k c_k exp(−α_k |r − A|²)
// and its coefficients c_k carry every normalisation factor: the source coefficient, the
// primitive normalisation when the builder applies it, the contraction normalisation for x^L
// and the component factor GetRelativeAONorm(m).  Nothing is normalised again when functions
// are evaluated or integrated.
//
// Note on the pure codes 5 (d3z2-r2) and 8 (dx2-y2): their coefficients carry the factors 1/2
// and √3/2 while their angular polynomials used for integrals are already normalised like x^L,
// so their raw self-overlap is 1/4 and 3/4, not 1.  Values at points are right (the evaluation
// divides the factor out once per shell), and every integral matrix divides by √self-overlap;
// code that uses raw contracted integrals must do the same.
//
// Stored forms (each a blob: double Version 1.4, double MinCompatableVersion 1.4, payload):
//   TBasis:                        the function list as one nested blob
//   TBasisFunctions:               Int32 count, then one nested blob per function
//   TBasisFunction:                Int32 n, Int32 m, Int32 index of its atom in its ParentAtoms
//                                  (−1 when absent), the contraction as one nested blob
//   TContractedGaussFunctionTerm:  Int32 count, then one nested blob per primitive
//   TPrimitiveGaussFunction:       double Alpha, double ContractedFactor, Int32 index of its
//                                  atom in its ParentAtoms (−1 when absent)
// The atoms are not part of the basis blob: the holder stores its atom list, reads it back
// first and reads the basis onto it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basiseval.h"
#include "chem/atoms.h"
#include "core/records.h"
#include "core/saving.h"
#include "numerics/vector3d.h"

namespace zt {

class TBasis;

// ---------------------------------------------------------------------------------------------
class TPrimitiveGaussFunction : public TSavingObj {
 public:
  TPrimitiveGaussFunction();
  TPrimitiveGaussFunction(double alpha, double contractedFactor, TAtom* atom, TAtoms* parentAtoms);
  ZT_SAVING_CLASS(TPrimitiveGaussFunction)

  TAtoms* ParentAtoms = nullptr;  // not owned
  TAtom* ParentAtom = nullptr;    // not owned
  double Alpha = 0;               // bohr⁻²
  double ContractedFactor = 0;    // every factor included

  std::unique_ptr<TPrimitiveGaussFunction> GetCopy() const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// ---------------------------------------------------------------------------------------------
// The primitives of one basis function, owned.
class TContractedGaussFunctionTerm : public TTypedSavingList<TPrimitiveGaussFunction> {
 public:
  explicit TContractedGaussFunctionTerm(TAtoms* parentAtoms = nullptr);
  ZT_SAVING_CLASS(TContractedGaussFunctionTerm)
  std::unique_ptr<TSavingObj> CreateChild() const override;

  TAtoms* ParentAtoms = nullptr;  // not owned; handed to every primitive it creates

  using TTypedSavingList<TPrimitiveGaussFunction>::Add;
  int Add(double alpha, double contractedFactor, TAtom* atom);

  std::unique_ptr<TContractedGaussFunctionTerm> GetCopy() const;
  // Same count and, pair by pair, the same atom object, |Δα| < 1e-12 and |Δc| < 1e-12.
  using TTypedSavingList<TPrimitiveGaussFunction>::IsEqualTo;
  bool IsEqualTo(const TContractedGaussFunctionTerm& other) const;
  void MultBy(double factor);
  // The atom of the first primitive; nullptr for an empty contraction.
  TAtom* ParentAtom() const;
  void SetParentAtom(TAtom* atom);
  // Scales the coefficients so that Σ c_k x^l exp(−α_k r²) has norm 1.  An empty contraction
  // and one whose self-overlap is not positive (all coefficients 0) are left unchanged.
  void Norm(int l);

  std::vector<double> Alphas() const;
  std::vector<double> Coefs() const;

  // Σ_k c_k exp(−α_k R2); 0 for an empty contraction.
  double CalcRadPart(double R2) const;
  // P_mm(Coor − centre of the first primitive) · CalcRadPart(R2) for the codes 1 to 53; 0 for
  // other codes and for an empty contraction.  R2 is used as given.
  double GetValueInPointFast(const TCoords& Coor, int mm, double R2) const;
};

// ---------------------------------------------------------------------------------------------
class TBasisFunction : public TSavingObj {
 public:
  // The object that reading fills: an empty contraction on `parentAtoms`, no atom, m 0.
  explicit TBasisFunction(TAtoms* parentAtoms = nullptr);
  // Takes over the contraction and binds it (and its primitives) to `parentAtom`.
  TBasisFunction(TAtoms* parentAtoms, TAtom* parentAtom, std::unique_ptr<TContractedGaussFunctionTerm> term, int m);
  ZT_SAVING_CLASS(TBasisFunction)

  TAtoms* ParentAtoms = nullptr;  // not owned
  int n = 0;                      // stored; every builder leaves it 0
  int m = 0;                      // AO type code
  std::unique_ptr<TContractedGaussFunctionTerm> ContractedGaussFunctionTerm;  // owned, never null
  double Coeff = 0;               // a weight for the generally contracted form; not stored

  TAtom* ParentAtom() const { return FParentAtom; }
  // Sets the atom of the function and of every primitive.
  void SetParentAtom(TAtom* atom);

  // A new function on the same ParentAtoms with a deep copy of the contraction and the same m,
  // bound to `newAtom` (n and Coeff are not copied).
  std::unique_ptr<TBasisFunction> GetCopyForAtom(TAtom* newAtom) const;

  double GetValueInPointFast(const TCoords& Coor, double R2) const;
  // P_m(Coor − centre) · ExpVal for the codes 1 to 53; 0 for other codes or without an atom.
  double GetValueInPointVeryFast(const TCoords& Coor, double ExpVal) const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  TAtom* FParentAtom = nullptr;  // not owned
};

// ---------------------------------------------------------------------------------------------
// The basis functions in basis order.  An owning list frees them; the lists returned by
// TBasis::GetBasisFunctionsForAtom only refer to functions owned by the basis.
class TBasisFunctions : public TTypedSavingList<TBasisFunction> {
 public:
  explicit TBasisFunctions(TAtoms* parentAtoms = nullptr, bool ownsItems = true);
  ZT_SAVING_CLASS(TBasisFunctions)
  std::unique_ptr<TSavingObj> CreateChild() const override;

  TAtoms* ParentAtoms = nullptr;  // not owned

  std::unique_ptr<TBasisFunctions> GetCopyForAtom(TAtom* newAtom) const;

  // Appends the functions of one shell: for each code of TShell::GetAOs(L, isPure, qcSoftware,
  // spDel), a copy of `term` multiplied by GetRelativeAONorm(code), bound to the term's atom,
  // with Coeff = coeff.  `term` must be normalised for x^L (Norm(L)); it is only read.  An
  // empty term appends nothing (its functions would have no atom).  An AO-ordering code without
  // shell lists raises EBasisReadError and appends nothing.
  void AddShellFrom(const TContractedGaussFunctionTerm& term, int L, bool isPure, int qcSoftware, bool spDel,
                    double coeff);
};

// ---------------------------------------------------------------------------------------------
class TBasis : public TSavingObj {
 public:
  // An empty basis on no atoms (attach ParentAtoms before use); every switch true.
  TBasis();
  // The usual constructor ("CreateForLoad"): an empty function list on `parentAtoms`.
  explicit TBasis(TAtoms* parentAtoms);
  ~TBasis() override;

  // The virtual copy constructor of GetFullCopy: an empty basis on a copy of this basis's
  // atoms, which the new basis owns (OwnsAtoms).  The copy then reads this basis's blob, so its
  // functions are bound to the copied atoms by index.
  std::unique_ptr<TSavingObj> CreateX() const override;

  int AOsOrdering = 0;   // the AO-ordering code a shell-form expansion followed; not stored
  bool IsPure = false;   // the pure switch of that expansion; not stored
  bool Is6D = true, Is10F = true, Is15G = true, Is21H = true, IsCartI = true, IsCartJ = true, IsCartK = true;
  std::unique_ptr<TBasisFunctions> BasisFunctions;  // owned, never null
  TAtoms* ParentAtoms = nullptr;                    // usually not owned (see OwnsAtoms)

  // Atoms that the basis owns: the copies made by CreateX, ConvertToPure and ConvertToCart.
  // The holder may take them over with ReleaseOwnedAtoms (it must then keep them alive as long
  // as the basis refers to them).
  bool OwnsAtoms() const { return static_cast<bool>(FOwnedAtoms); }
  std::unique_ptr<TAtoms> ReleaseOwnedAtoms() { return std::move(FOwnedAtoms); }
  void TakeOwnershipOfAtoms(std::unique_ptr<TAtoms> atoms);

  int Size() const { return BasisFunctions->Count(); }
  bool IsEmpty() const { return Size() == 0; }
  TBasisFunction* Get(int i) const { return BasisFunctions->Get(i); }

  // A new list that refers to the functions on `atom`, in basis order (it does not own them).
  std::unique_ptr<TBasisFunctions> GetBasisFunctionsForAtom(const TAtom* atom) const;

  // Rebuilds the atoms' AO lists and first/last positions from the functions.  Raises
  // EBasisReadError, changing nothing, when a function has no atom, an atom that is not in
  // ParentAtoms, or when the functions of one atom stand in two separate runs.
  void SetLastFirstBasisFunctionToParentAtoms();

  int GetMaxL() const;
  // Number of shells of L (0 to 8): functions of L divided by the shell size, the switch of L
  // deciding pure (set) or cartesian size; 0 for other L.
  int GetNumberOsShellWithL(int L) const;
  std::vector<std::string> GetAOsSymsList() const;

  // N(l, α) of a primitive x^l exp(−α r²) (basis/gaussnorm.h).
  static double GetNorm(int l, double alpha);

  // A new basis with the same shells expanded into pure (or cartesian) components in the order
  // of `newOrdering`.  `selfOrdering` is the order this basis follows (it groups the atoms' AOs
  // into shells).  The result owns a new atom list whose AO lists are the new components.
  std::unique_ptr<TBasis> ConvertToPure(int selfOrdering, int newOrdering, bool spDel) const;
  std::unique_ptr<TBasis> ConvertToCart(int selfOrdering, int newOrdering) const;

  // ---- values at points ----
  // Builds the evaluation tables unless they are built and still current.  The tables are
  // rebuilt when an atom has moved or the number of functions has changed since they were built;
  // `qcSoftware` is accepted for the callers' sake: the grouping of functions into shells comes
  // from the functions themselves.
  void PrepareToCals(int qcSoftware);
  // Drops the evaluation tables; call it after changing the functions or the atoms.
  void InvalidateEvaluationTables();
  bool IsPreparedToCalc() const { return FEvaluator.IsBuilt(); }
  // Screening of negligible exponentials (on by default, see basis/basiseval.h); takes effect
  // at the next preparation.
  void SetScreening(bool on);

  // Radial sums and angular values at (X, Y, Z) into the working storage.
  void CalcAtXYZ(double X, double Y, double Z);
  // Values of all functions at `Coords` (bohr) into `Values`, resized to Size() when needed (no
  // allocation per point otherwise).  Zeros when the tables are not built.  `AAtoms` does not
  // change the result.
  void CalcBasisValuesVector(const TCoords& Coords, const TAtoms* AAtoms, TDoubleArray& Values);
  TDoubleArray CalcBasisValuesVector(const TCoords& Coords, const TAtoms* AAtoms = nullptr);
  // The tables (for inspection and for evaluation with work areas of one's own).
  const TBasisEvaluator& Evaluator() const { return FEvaluator; }

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  std::unique_ptr<TAtoms> FOwnedAtoms;
  TBasisEvaluator FEvaluator;
  TBasisEvaluator::TWork FWork;
  std::vector<const TAtom*> FEvalAtoms;     // centres of the tables, as built
  std::vector<std::array<double, 3>> FEvalCentres;
  bool FScreening = true;

  bool TablesAreCurrent() const;
  std::unique_ptr<TBasis> ConvertTo(int selfOrdering, int newOrdering, bool pure, bool spDel) const;
};

}  // namespace zt
