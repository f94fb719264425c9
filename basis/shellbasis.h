// A basis in shell form: atom, angular momentum, exponents and one list of contraction
// coefficients per shell, as quantum-chemistry programs print it.  Readers collect the shells of
// a calculation here and expand them in one call into the component-by-component TBasis in the
// AO order of the source program.  Also reads basis-library text files (basis/basislibrary.h).
// A working object: never stored in a document.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "core/numlists.h"
#include "core/saving.h"

namespace zt {

class TShellBasisFunction : public TSavingObj {
 public:
  TShellBasisFunction();
  ZT_SAVING_CLASS(TShellBasisFunction)

  int L = 0;
  TAtom* Atom = nullptr;  // not owned
  std::unique_ptr<TDoubleList> Exps = std::make_unique<TDoubleList>();   // bohr⁻², source order
  std::unique_ptr<TDoubleList> Coefs = std::make_unique<TDoubleList>();  // as the source prints them
  bool IsPure = false;
  double RenormFactor = 1.0;  // handed to every function of the shell as TBasisFunction::Coeff

  // A copy of the same class, bound to `newAtom`.
  std::unique_ptr<TShellBasisFunction> GetCopyForAtom(TAtom* newAtom) const;
  // The single basis function of code m: the primitives (zero coefficients kept), multiplied by
  // N(L, α) when `intermidiateNorm`, normalised for x^L, then multiplied by the component
  // factor of m; on no atom list, bound to the shell's atom.
  std::unique_ptr<TBasisFunction> GenBasisFuntion(int m, bool intermidiateNorm) const;
  // Appends (exponent, coefficient) pairs from a text file: the first line is a title; reading
  // stops at the end or at the first line that does not start with two numbers.
  void LoadFromFile(const std::string& fileName);
  // Primitives by decreasing |exponent|, each coefficient moving with its exponent.
  void ReorderFHTL();
  // True when some coefficient is not 0 (the shell expands into functions).
  bool HasNonZeroCoef() const;
};

class TShellBasis : public TTypedSavingList<TShellBasisFunction> {
 public:
  explicit TShellBasis(TAtoms* atoms = nullptr, bool ownsItems = true);
  ZT_SAVING_CLASS(TShellBasis)
  std::unique_ptr<TSavingObj> CreateChild() const override;

  TAtoms* Atoms = nullptr;  // not owned; nil for the temporary lists the queries return

  using TTypedSavingList<TShellBasisFunction>::Add;
  // Exponents and coefficients as texts (ParseFloat: "." and Fortran "D" exponents); `coefs`
  // must have at least as many lines as `exps`.
  int Add(int L, const std::vector<std::string>& exps, const std::vector<std::string>& coefs, TAtom* atom, bool isPure);
  int Add(int L, const std::vector<std::array<double, 2>>& expsCoefs, TAtom* atom, bool isPure, double renormFactor = 1.0);
  // Takes over the two lists.
  int Add(int L, std::unique_ptr<TDoubleList> exps, std::unique_ptr<TDoubleList> coefs, TAtom* atom, bool isPure);
  int Add(std::unique_ptr<TShellBasisFunction> item) { return Add(item.release()); }

  bool IsEmpty() const { return Count() == 0; }
  int GetPureSize() const;
  int GetCartesianSize() const;

  // A list without an atom list that refers to the shells of `atom` (it does not own them).
  std::unique_ptr<TShellBasis> GetBasisFunctionsForAtom(const TAtom* atom) const;
  // A list on this list's atoms that refers to the shells of `atom` with L = l.
  std::unique_ptr<TShellBasis> GeFunsForAtomL(const TAtom* atom, int l) const;
  // An owning list without an atom list holding copies of every shell bound to `newAtom`.
  std::unique_ptr<TShellBasis> GetCopyForAtom(TAtom* newAtom) const;
  // An owning list on `atoms`: for each atom, copies of the shells of the first atom of this
  // list's Atoms with the same name; atoms without a namesake get nothing.
  std::unique_ptr<TShellBasis> GetCopyForAtoms(TAtoms* atoms) const;

  // The expanded functions on this list's Atoms (owned by the caller).  A shell whose
  // coefficients are all 0 gives no functions.
  std::unique_ptr<TBasisFunctions> GetBasisFunctions(bool overridePure, bool pure, int aosOrdering, bool intermidiateNorm) const;
  std::unique_ptr<TBasis> GetBasis(bool overridePure, bool pure, int aosOrdering, bool intermidiateNorm) const;
  // The basis of a molecule from a per-element basis: this list's Atoms are the molecule's
  // atoms; each atom of `atoms` (the same atoms in the same order) takes the shells of the first
  // atom of that name, and its AO list and first/last positions are set.
  std::unique_ptr<TBasis> GetBasisForAtoms(TAtoms* atoms, bool overridePure, bool pure, int aosOrdering,
                                           bool intermidiateNorm);

  // Appends the shells of a basis-library text (basis/basislibrary.h), bound to the first atom
  // of Atoms with the block's name (or to no atom).  Library shells are pure.
  void LoadFromFile(const std::string& fileName);
  void LoadFromLines(const std::vector<std::string>& lines, const std::string& sourceName);
  void ReorderFHTL();

 protected:
  // A new empty shell made by CreateChild, so that every shell the Add forms make is of the
  // kind a derived list holds.
  std::unique_ptr<TShellBasisFunction> NewShell() const;
};

}  // namespace zt
