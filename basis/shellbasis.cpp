/*
 * Turns shell-form basis data (an atom, an L and paired exponent and coefficient lists per shell)
 * into expanded basis functions. Shells are made through NewShell, so a derived list gets shells
 * of its own kind. The query methods return non-owning lists that point at the same shells. The
 * copy methods return owning lists of new shells bound to other atoms. GetBasisFunctions builds
 * one contracted term per shell from its non-zero primitives and lets AddShellFrom expand it in
 * the chosen AO order. GetBasisForAtoms repeats this atom by atom and also records each atom's AO
 * codes and first and last positions in the result.
 */
#include "basis/shellbasis.h"

#include "basis/basislibrary.h"
#include "basis/shellcodes.h"
#include "chem/aocodes.h"
#include "core/errors.h"
#include "core/textutil.h"

namespace zt {

namespace {
// Shell objects and shell lists both write this as their version and as their oldest readable
// version.
constexpr double kShellVersion = 1.5;
}

// ---- TShellBasisFunction ------------------------------------------------------------------------

TShellBasisFunction::TShellBasisFunction() {
  FVersion = kShellVersion;
  FMinCompatableVersion = kShellVersion;
}

std::unique_ptr<TShellBasisFunction> TShellBasisFunction::GetCopyForAtom(TAtom* newAtom) const {
  // CreateX builds an object of this object's own class, so a derived shell is copied as its own
  // kind.
  auto copy = std::unique_ptr<TShellBasisFunction>(static_cast<TShellBasisFunction*>(CreateX().release()));
  copy->L = L;
  copy->Atom = newAtom;
  // The lists are copied, so the copy and the source do not share exponent or coefficient storage.
  copy->Exps = Exps->GetCopyList();
  copy->Coefs = Coefs->GetCopyList();
  copy->IsPure = IsPure;
  copy->RenormFactor = RenormFactor;
  return copy;
}

std::unique_ptr<TBasisFunction> TShellBasisFunction::GenBasisFuntion(int m, bool intermidiateNorm) const {
  auto term = std::make_unique<TContractedGaussFunctionTerm>(nullptr);
  for (int k = 0; k < Exps->Count(); ++k) {
    const double a = Exps->GetItems(k);
    // Unlike GetBasisFunctions, zero coefficients are kept here, so the function has every
    // primitive of the shell.
    const double f = intermidiateNorm ? TBasis::GetNorm(L, a) : 1.0;
    term->Add(a, f * Coefs->GetItems(k), Atom);
  }
  term->Norm(L);
  // The term is normalised first and then scaled, so the components of one shell differ only by
  // the factor GetRelativeAONorm gives m.
  term->MultBy(GetRelativeAONorm(m));
  return std::make_unique<TBasisFunction>(nullptr, Atom, std::move(term), m);
}

void TShellBasisFunction::LoadFromFile(const std::string& fileName) {
  const std::vector<std::string> lines = ReadTextFileLines(fileName);
  for (size_t i = 1; i < lines.size(); ++i) {
    try {
      int pos = 1;
      const double e = ReadFloatToken(lines[i], pos);
      const double c = ReadFloatToken(lines[i], pos);
      // Both values are added only after both have parsed, so a line with one number adds nothing
      // and ends the list.
      Exps->Add(e);
      Coefs->Add(c);
    } catch (const EConvertError&) {
      break;  // the first line that is not two numbers ends the list
    }
  }
}

void TShellBasisFunction::ReorderFHTL() {
  TDoubleList* coefs = Coefs.get();
  // The callback mirrors each swap SortFHTLbyAbs makes in Exps onto Coefs, so coefficient k stays
  // with exponent k; positions past the end of Coefs leave Coefs unchanged.
  Exps->SortFHTLbyAbs([coefs](int i, int j) {
    if (i < coefs->Count() && j < coefs->Count()) {
      double t = coefs->GetItems(i);
      coefs->SetItems(i, coefs->GetItems(j));
      coefs->SetItems(j, t);
    }
  });
}

bool TShellBasisFunction::HasNonZeroCoef() const {
  // Only paired positions count: a coefficient beyond the last exponent is ignored, as in
  // GetBasisFunctions.
  const int n = std::min(Exps->Count(), Coefs->Count());
  for (int k = 0; k < n; ++k)
    if (Coefs->GetItems(k) != 0) return true;
  return false;
}

// ---- TShellBasis ------------------------------------------------------------------------------------

TShellBasis::TShellBasis(TAtoms* atoms, bool ownsItems) : TTypedSavingList<TShellBasisFunction>(ownsItems), Atoms(atoms) {
  FVersion = kShellVersion;
  FMinCompatableVersion = kShellVersion;
}

std::unique_ptr<TSavingObj> TShellBasis::CreateChild() const { return std::make_unique<TShellBasisFunction>(); }

// A new shell of the list's own kind (derived lists hold derived shells).
std::unique_ptr<TShellBasisFunction> TShellBasis::NewShell() const {
  return std::unique_ptr<TShellBasisFunction>(static_cast<TShellBasisFunction*>(CreateChild().release()));
}

int TShellBasis::Add(int L, const std::vector<std::string>& exps, const std::vector<std::string>& coefs, TAtom* atom,
                     bool isPure) {
  // Checking first keeps coefs[i] in range below; coefficients beyond the exponent count are
  // ignored.
  if (coefs.size() < exps.size()) throw EListError(static_cast<long long>(coefs.size()));
  auto s = NewShell();
  s->L = L;
  s->Atom = atom;
  s->IsPure = isPure;
  for (size_t i = 0; i < exps.size(); ++i) {
    s->Exps->Add(ParseFloat(exps[i]));
    s->Coefs->Add(ParseFloat(coefs[i]));
  }
  return Add(s.release());
}

int TShellBasis::Add(int L, const std::vector<std::array<double, 2>>& expsCoefs, TAtom* atom, bool isPure, double renormFactor) {
  auto s = NewShell();
  s->L = L;
  s->Atom = atom;
  s->IsPure = isPure;
  s->RenormFactor = renormFactor;
  for (const auto& p : expsCoefs) {
    s->Exps->Add(p[0]);
    s->Coefs->Add(p[1]);
  }
  return Add(s.release());
}

int TShellBasis::Add(int L, std::unique_ptr<TDoubleList> exps, std::unique_ptr<TDoubleList> coefs, TAtom* atom, bool isPure) {
  auto s = NewShell();
  s->L = L;
  s->Atom = atom;
  s->IsPure = isPure;
  // A null argument leaves the shell's own empty list, so Exps and Coefs are never null.
  if (exps) s->Exps = std::move(exps);
  if (coefs) s->Coefs = std::move(coefs);
  return Add(s.release());
}

int TShellBasis::GetPureSize() const {
  int n = 0;
  // Each shell counts 2L + 1 here (L = 2 gives 5) and (L + 1)(L + 2)/2 below (L = 2 gives 6),
  // whatever its coefficients.
  for (int i = 0; i < Count(); ++i) n += 2 * Get(i)->L + 1;
  return n;
}

int TShellBasis::GetCartesianSize() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += (Get(i)->L + 1) * (Get(i)->L + 2) / 2;
  return n;
}

std::unique_ptr<TShellBasis> TShellBasis::GetBasisFunctionsForAtom(const TAtom* atom) const {
  // ownsItems is false: the result points at this list's shells and must not be used after they
  // are freed.
  auto list = std::make_unique<TShellBasis>(nullptr, false);
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->Atom == atom) list->Add(Get(i));
  return list;
}

std::unique_ptr<TShellBasis> TShellBasis::GeFunsForAtomL(const TAtom* atom, int l) const {
  // Unlike GetBasisFunctionsForAtom, this result keeps this list's atom list.
  auto list = std::make_unique<TShellBasis>(Atoms, false);
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->Atom == atom && Get(i)->L == l) list->Add(Get(i));
  return list;
}

std::unique_ptr<TShellBasis> TShellBasis::GetCopyForAtom(TAtom* newAtom) const {
  auto list = std::make_unique<TShellBasis>(nullptr, true);
  for (int i = 0; i < Count(); ++i) list->Add(Get(i)->GetCopyForAtom(newAtom));
  return list;
}

std::unique_ptr<TShellBasis> TShellBasis::GetCopyForAtoms(TAtoms* atoms) const {
  auto list = std::make_unique<TShellBasis>(atoms, true);
  if (!atoms || !Atoms) return list;
  for (int i = 0; i < atoms->Count(); ++i) {
    TAtom* target = atoms->Get(i);
    // Atoms are matched by name, so the target atoms can be different objects from those in Atoms;
    // only the first namesake's shells are copied.
    const TAtom* namesake = Atoms->GetAtomByName(target->Name);
    if (!namesake) continue;
    for (int k = 0; k < Count(); ++k)
      if (Get(k)->Atom == namesake) list->Add(Get(k)->GetCopyForAtom(target));
  }
  return list;
}

std::unique_ptr<TBasisFunctions> TShellBasis::GetBasisFunctions(bool overridePure, bool pure, int aosOrdering,
                                                                bool intermidiateNorm) const {
  auto funcs = std::make_unique<TBasisFunctions>(Atoms, true);
  for (int i = 0; i < Count(); ++i) {
    const TShellBasisFunction* s = Get(i);
    // The term is built on this list's Atoms.
    TContractedGaussFunctionTerm term(Atoms);
    const int n = std::min(s->Exps->Count(), s->Coefs->Count());
    for (int k = 0; k < n; ++k) {
      const double c = s->Coefs->GetItems(k);
      if (c == 0) continue;
      const double a = s->Exps->GetItems(k);
      const double f = intermidiateNorm ? TBasis::GetNorm(s->L, a) : 1.0;
      term.Add(a, f * c, s->Atom);
    }
    term.Norm(s->L);
    // A shell without a non-zero coefficient has no primitives: AddShellFrom appends nothing for
    // it (its functions would have no atom), but the ordering code is still checked.
    funcs->AddShellFrom(term, s->L, overridePure ? pure : s->IsPure, aosOrdering, true, s->RenormFactor);
  }
  return funcs;
}

std::unique_ptr<TBasis> TShellBasis::GetBasis(bool overridePure, bool pure, int aosOrdering, bool intermidiateNorm) const {
  auto basis = std::make_unique<TBasis>(Atoms);
  basis->BasisFunctions = GetBasisFunctions(overridePure, pure, aosOrdering, intermidiateNorm);
  basis->BasisFunctions->ParentAtoms = Atoms;
  basis->AOsOrdering = aosOrdering;
  basis->IsPure = pure;
  return basis;
}

std::unique_ptr<TBasis> TShellBasis::GetBasisForAtoms(TAtoms* atoms, bool overridePure, bool pure, int aosOrdering,
                                                      bool intermidiateNorm) {
  // Only the atom counts are compared here; atom i of `atoms` is paired with atom i of Atoms.
  if (!Atoms || !atoms || atoms->Count() != Atoms->Count())
    throw EBasisReadError("Error reading basis set: the per-element basis does not match the atoms of the molecule");
  Atoms->SetSelfAsParentToAtoms();
  auto result = std::make_unique<TBasis>(Atoms);
  for (int i = 0; i < atoms->Count(); ++i) {
    const TAtom* a = atoms->Get(i);
    TAtom* target = Atoms->Get(i);
    // A fresh AO list is set on each call, so calling again does not append codes a second time.
    target->ReplaceAOs(std::make_unique<TAOs>(true));
    // With 10 functions already in the result and 5 added for this atom, First is 10 and Last 14;
    // an atom that adds none gets First 10 and Last 9.
    target->FirstPosInOccLst = result->Size();
    const TAtom* namesake = Atoms->GetAtomByName(a->Name);
    if (namesake) {
      std::unique_ptr<TShellBasis> copies = GetBasisFunctionsForAtom(namesake)->GetCopyForAtom(target);
      copies->Atoms = Atoms;
      for (int k = 0; k < copies->Count(); ++k) {
        const TShellBasisFunction* s = copies->Get(k);
        // This skip matches the one in GetBasisFunctions, so the AO codes stay in step with the
        // functions actually produced.
        if (!s->HasNonZeroCoef()) continue;  // it expands into no functions
        for (int code : GetShellCodes(s->L, overridePure ? pure : s->IsPure, aosOrdering, true))
          target->AOs.Add(0, code);
      }
      std::unique_ptr<TBasisFunctions> funcs = copies->GetBasisFunctions(overridePure, pure, aosOrdering, intermidiateNorm);
      while (funcs->Count() > 0) result->BasisFunctions->Add(funcs->Extract(0).release());
    }
    target->LastPosInOccLst = result->Size() - 1;
  }
  result->AOsOrdering = aosOrdering;
  result->IsPure = pure;
  // This runs after every atom's AO list has been filled.
  Atoms->SetParentAtomsToAOs();
  return result;
}

void TShellBasis::LoadFromLines(const std::vector<std::string>& lines, const std::string& sourceName) {
  const std::vector<TLibraryShell> shells = ReadBasisLibrary(lines, sourceName);
  for (const TLibraryShell& s : shells) {
    // A block whose name matches no atom, or a list without atoms, gives a shell with no atom.
    TAtom* atom = Atoms ? Atoms->GetAtomByName(s.AtomName) : nullptr;
    std::vector<std::array<double, 2>> pairs;
    // Exponents and coefficients are paired by index.
    for (size_t k = 0; k < s.Exps.size(); ++k) pairs.push_back({s.Exps[k], s.Coefs[k]});
    Add(s.L, pairs, atom, true, s.RenormFactor);
  }
}

void TShellBasis::LoadFromFile(const std::string& fileName) { LoadFromLines(ReadTextFileLines(fileName), fileName); }

void TShellBasis::ReorderFHTL() {
  // Each shell is sorted on its own; the order of the shells in the list is unchanged.
  for (int i = 0; i < Count(); ++i) Get(i)->ReorderFHTL();
}

}  // namespace zt
