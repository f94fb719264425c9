/*
 * Implements the basis-set object tree: primitives grouped into contractions, each contraction
 * wrapped in a basis function, the functions listed in basis order, and the basis that holds the
 * list, its atom pointers and the point-evaluation tables. Each level streams itself as a
 * versioned blob with nested child blobs. Atoms are stored as indices into the shared ParentAtoms
 * list, so that list must reach each level before ReadChild runs. AddShellFrom expands one
 * normalised contraction into the components of a shell. PrepareToCals hands the exponents and
 * coefficients to TBasisEvaluator, whose tables last until atoms move, the count changes or
 * InvalidateEvaluationTables is called.
 */
#include "basis/basis.h"

#include <cmath>
#include <set>

#include "basis/angular.h"
#include "basis/gaussnorm.h"
#include "basis/shellcodes.h"
#include "chem/aocodes.h"
#include "core/errors.h"

namespace zt {

namespace {
// Written as both Version and MinCompatableVersion of every blob in this file.
constexpr double kVersion = 1.4;
}

// ---- TPrimitiveGaussFunction ------------------------------------------------------------------

TPrimitiveGaussFunction::TPrimitiveGaussFunction() {
  FVersion = kVersion;
  FMinCompatableVersion = kVersion;
}

TPrimitiveGaussFunction::TPrimitiveGaussFunction(double alpha, double contractedFactor, TAtom* atom, TAtoms* parentAtoms)
    : TPrimitiveGaussFunction() {
  ParentAtoms = parentAtoms;
  ParentAtom = atom;
  Alpha = alpha;
  ContractedFactor = contractedFactor;
}

std::unique_ptr<TPrimitiveGaussFunction> TPrimitiveGaussFunction::GetCopy() const {
  return std::make_unique<TPrimitiveGaussFunction>(Alpha, ContractedFactor, ParentAtom, ParentAtoms);
}

void TPrimitiveGaussFunction::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(Alpha);
  sw.Write(ContractedFactor);
  // The index is written against the list that the reader resolves it in.
  int32_t index = (ParentAtoms && ParentAtom) ? ParentAtoms->IndexOf(ParentAtom) : -1;
  sw.Write(index);
}

void TPrimitiveGaussFunction::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  sw.Read(Alpha);
  sw.Read(ContractedFactor);
  int32_t index = -1;
  sw.Read(index);
  // An index of -1 reads back as no atom. Any other index needs a ParentAtoms list to resolve it
  // in, and EListError is raised without one.
  if (index < 0) {
    ParentAtom = nullptr;
  } else {
    if (!ParentAtoms) throw EListError(index);
    ParentAtom = ParentAtoms->Get(index);
  }
}

// ---- TContractedGaussFunctionTerm -------------------------------------------------------------

TContractedGaussFunctionTerm::TContractedGaussFunctionTerm(TAtoms* parentAtoms)
    : TTypedSavingList<TPrimitiveGaussFunction>(true), ParentAtoms(parentAtoms) {
  FVersion = kVersion;
  FMinCompatableVersion = kVersion;
}

std::unique_ptr<TSavingObj> TContractedGaussFunctionTerm::CreateChild() const {
  // Children made while reading start empty on this term's ParentAtoms, so their ReadParams can
  // resolve atom indices.
  return std::make_unique<TPrimitiveGaussFunction>(0.0, 0.0, nullptr, ParentAtoms);
}

int TContractedGaussFunctionTerm::Add(double alpha, double contractedFactor, TAtom* atom) {
  return Add(new TPrimitiveGaussFunction(alpha, contractedFactor, atom, ParentAtoms));
}

std::unique_ptr<TContractedGaussFunctionTerm> TContractedGaussFunctionTerm::GetCopy() const {
  auto copy = std::make_unique<TContractedGaussFunctionTerm>(ParentAtoms);
  // Each primitive is copied with its atom pointer, so the copy stays on the same atom objects.
  for (int i = 0; i < Count(); ++i) copy->Add(Get(i)->GetCopy().release());
  return copy;
}

bool TContractedGaussFunctionTerm::IsEqualTo(const TContractedGaussFunctionTerm& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    const auto* a = Get(i);
    const auto* b = other.Get(i);
    if (a->ParentAtom != b->ParentAtom) return false;
    // Written as a negated less-than so that a NaN difference counts as unequal.
    if (!(std::fabs(a->Alpha - b->Alpha) < 1e-12)) return false;
    if (!(std::fabs(a->ContractedFactor - b->ContractedFactor) < 1e-12)) return false;
  }
  return true;
}

void TContractedGaussFunctionTerm::MultBy(double factor) {
  for (int i = 0; i < Count(); ++i) Get(i)->ContractedFactor *= factor;
}

// Only the first primitive is read, because SetParentAtom puts every primitive on one atom.
TAtom* TContractedGaussFunctionTerm::ParentAtom() const { return Count() > 0 ? Get(0)->ParentAtom : nullptr; }

void TContractedGaussFunctionTerm::SetParentAtom(TAtom* atom) {
  for (int i = 0; i < Count(); ++i) Get(i)->ParentAtom = atom;
}

std::vector<double> TContractedGaussFunctionTerm::Alphas() const {
  std::vector<double> r(Count());
  for (int i = 0; i < Count(); ++i) r[i] = Get(i)->Alpha;
  return r;
}

std::vector<double> TContractedGaussFunctionTerm::Coefs() const {
  std::vector<double> r(Count());
  for (int i = 0; i < Count(); ++i) r[i] = Get(i)->ContractedFactor;
  return r;
}

void TContractedGaussFunctionTerm::Norm(int l) {
  if (Count() == 0) return;
  // s is the self-overlap of Σ c_k x^l exp(−α_k r²). Dividing every coefficient by √s gives norm
  // 1; for example, s = 4 halves each c_k.
  const double s = GetContractionSelfOverlap(l, Alphas(), Coefs());
  if (!(s > 0) || !std::isfinite(s)) return;  // all coefficients 0: nothing to scale
  MultBy(1.0 / std::sqrt(s));
}

double TContractedGaussFunctionTerm::CalcRadPart(double R2) const {
  double s = 0;
  for (int i = 0; i < Count(); ++i) s += Get(i)->ContractedFactor * std::exp(-Get(i)->Alpha * R2);
  return s;
}

double TContractedGaussFunctionTerm::GetValueInPointFast(const TCoords& Coor, int mm, double R2) const {
  if (Count() == 0) return 0;
  const TAtom* a = Get(0)->ParentAtom;
  // The centre is the first primitive's atom. Without an atom there is no displacement, and the
  // value is 0.
  if (!a) return 0;
  // The bare angular value is used because the coefficients already carry GetRelativeAONorm(mm).
  // The product therefore equals A_mm times the radial sum normalised for x^L.
  return CalcBareAngularValue(mm, Coor.X - a->X, Coor.Y - a->Y, Coor.Z - a->Z) * CalcRadPart(R2);
}

// ---- TBasisFunction -----------------------------------------------------------------------------

TBasisFunction::TBasisFunction(TAtoms* parentAtoms)
    : ParentAtoms(parentAtoms), ContractedGaussFunctionTerm(std::make_unique<TContractedGaussFunctionTerm>(parentAtoms)) {
  FVersion = kVersion;
  FMinCompatableVersion = kVersion;
}

TBasisFunction::TBasisFunction(TAtoms* parentAtoms, TAtom* parentAtom, std::unique_ptr<TContractedGaussFunctionTerm> term, int m_)
    : TBasisFunction(parentAtoms) {
  // A null term keeps the empty contraction made by the delegated constructor, so
  // ContractedGaussFunctionTerm is never null.
  if (term) ContractedGaussFunctionTerm = std::move(term);
  // Binding after the move makes every primitive of the taken-over term point at parentAtom.
  SetParentAtom(parentAtom);
  m = m_;
}

void TBasisFunction::SetParentAtom(TAtom* atom) {
  FParentAtom = atom;
  ContractedGaussFunctionTerm->SetParentAtom(atom);
}

std::unique_ptr<TBasisFunction> TBasisFunction::GetCopyForAtom(TAtom* newAtom) const {
  return std::make_unique<TBasisFunction>(ParentAtoms, newAtom, ContractedGaussFunctionTerm->GetCopy(), m);
}

double TBasisFunction::GetValueInPointFast(const TCoords& Coor, double R2) const {
  return ContractedGaussFunctionTerm->GetValueInPointFast(Coor, m, R2);
}

double TBasisFunction::GetValueInPointVeryFast(const TCoords& Coor, double ExpVal) const {
  if (!FParentAtom) return 0;
  // ExpVal is the radial factor the caller has already computed; only the angular part is
  // evaluated here.
  return CalcBareAngularValue(m, Coor.X - FParentAtom->X, Coor.Y - FParentAtom->Y, Coor.Z - FParentAtom->Z) * ExpVal;
}

void TBasisFunction::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(static_cast<int32_t>(n));
  sw.Write(static_cast<int32_t>(m));
  // The index is -1 when either the list or the atom is missing; ReadParams turns -1 back into no
  // atom.
  int32_t index = (ParentAtoms && FParentAtom) ? ParentAtoms->IndexOf(FParentAtom) : -1;
  sw.Write(index);
  WriteChild(sw, *ContractedGaussFunctionTerm);
}

void TBasisFunction::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  int32_t v = 0;
  sw.Read(v);
  n = v;
  sw.Read(v);
  m = v;
  int32_t index = -1;
  sw.Read(index);
  TAtom* atom = nullptr;
  if (index >= 0) {
    if (!ParentAtoms) throw EListError(index);
    atom = ParentAtoms->Get(index);  // an index outside the list ends this function's read
  }
  SetParentAtom(atom);
  // The term needs ParentAtoms before ReadChild, so that its CreateChild hands the list to each
  // primitive it reads.
  ContractedGaussFunctionTerm->ParentAtoms = ParentAtoms;
  ReadChild(sw, *ContractedGaussFunctionTerm);
  if (FParentAtom) SetParentAtom(FParentAtom);  // every primitive sits on the function's atom
}

// ---- TBasisFunctions ----------------------------------------------------------------------------

TBasisFunctions::TBasisFunctions(TAtoms* parentAtoms, bool ownsItems)
    : TTypedSavingList<TBasisFunction>(ownsItems), ParentAtoms(parentAtoms) {
  FVersion = kVersion;
  FMinCompatableVersion = kVersion;
}

std::unique_ptr<TSavingObj> TBasisFunctions::CreateChild() const { return std::make_unique<TBasisFunction>(ParentAtoms); }

std::unique_ptr<TBasisFunctions> TBasisFunctions::GetCopyForAtom(TAtom* newAtom) const {
  auto copy = std::make_unique<TBasisFunctions>(ParentAtoms, true);
  for (int i = 0; i < Count(); ++i) copy->Add(Get(i)->GetCopyForAtom(newAtom).release());
  return copy;
}

void TBasisFunctions::AddShellFrom(const TContractedGaussFunctionTerm& term, int L, bool isPure, int qcSoftware, bool spDel,
                                   double coeff) {
  // The codes are fetched before the empty-term check, so an exception from GetShellCodes comes
  // first even for an empty term.
  const std::vector<int> codes = GetShellCodes(L, isPure, qcSoftware, spDel);
  if (term.Count() == 0) return;
  // Functions are built in a local vector and appended only after all of them exist, so a throw
  // while building leaves the list unchanged.
  std::vector<std::unique_ptr<TBasisFunction>> made;
  made.reserve(codes.size());
  for (int code : codes) {
    auto copy = term.GetCopy();
    // Each component gets its own copy scaled by its component factor; a shell of three codes
    // yields three independent contractions from one term.
    copy->MultBy(GetRelativeAONorm(code));
    auto f = std::make_unique<TBasisFunction>(term.ParentAtoms, term.ParentAtom(), std::move(copy), code);
    f->Coeff = coeff;
    made.push_back(std::move(f));
  }
  for (auto& f : made) Add(f.release());
}

// ---- TBasis --------------------------------------------------------------------------------------

TBasis::TBasis() : BasisFunctions(std::make_unique<TBasisFunctions>(nullptr, true)) {
  FVersion = kVersion;
  FMinCompatableVersion = kVersion;
}

TBasis::TBasis(TAtoms* parentAtoms) : TBasis() {
  ParentAtoms = parentAtoms;
  BasisFunctions->ParentAtoms = parentAtoms;
}

TBasis::~TBasis() {
  BasisFunctions.reset();  // the functions go before atoms the basis may own
}

std::unique_ptr<TSavingObj> TBasis::CreateX() const {
  auto copy = std::make_unique<TBasis>();
  if (ParentAtoms) {
    // The copied atoms point at their own list and AOs before the new basis takes them, so the
    // functions it later reads by index land on the copy.
    auto atoms = FullCopy(*ParentAtoms);
    atoms->SetSelfAsParentToAtoms();
    atoms->SetParentAtomsToAOs();
    copy->TakeOwnershipOfAtoms(std::move(atoms));
  }
  return copy;
}

void TBasis::TakeOwnershipOfAtoms(std::unique_ptr<TAtoms> atoms) {
  FOwnedAtoms = std::move(atoms);
  ParentAtoms = FOwnedAtoms.get();
  BasisFunctions->ParentAtoms = ParentAtoms;
  // The old tables refer to the previous atom objects and must be dropped.
  InvalidateEvaluationTables();
}

std::unique_ptr<TBasisFunctions> TBasis::GetBasisFunctionsForAtom(const TAtom* atom) const {
  auto list = std::make_unique<TBasisFunctions>(ParentAtoms, false);
  for (int i = 0; i < Size(); ++i)
    if (Get(i)->ParentAtom() == atom) list->Add(Get(i));
  return list;
}

void TBasis::SetLastFirstBasisFunctionToParentAtoms() {
  // check first, so that a basis that cannot be mirrored leaves the atoms as they were
  std::set<const TAtom*> finished;
  const TAtom* prev = nullptr;
  for (int i = 0; i < Size(); ++i) {
    const TAtom* a = Get(i)->ParentAtom();
    if (!a) throw EBasisReadError("Error reading basis set: basis function " + std::to_string(i + 1) + " has no atom");
    if (!ParentAtoms || ParentAtoms->IndexOf(a) < 0)
      throw EBasisReadError("Error reading basis set: basis function " + std::to_string(i + 1) +
                            " is centred on an atom outside the calculation");
    // A run ends when the atom changes. Meeting an atom that is already finished means its
    // functions were split; for example, the atoms A A B A fail at the last A.
    if (a != prev) {
      if (finished.count(a))
        throw EBasisReadError("Error reading basis set: the functions of atom " + a->Name + " (" +
                              std::to_string(ParentAtoms->IndexOf(a) + 1) + ") are not listed together");
      // prev is marked finished only when its run ends, so the atom of the current run is never
      // flagged against itself.
      if (prev) finished.insert(prev);
      prev = a;
    }
  }
  TAtom* current = nullptr;
  for (int i = 0; i < Size(); ++i) {
    TBasisFunction* f = Get(i);
    TAtom* a = f->ParentAtom();
    if (a != current) {
      // The first function of a run replaces the atom's AO list and records the run's start.
      // LastPosInOccLst then advances with each function of the run.
      a->FirstPosInOccLst = i;
      a->ReplaceAOs(std::make_unique<TAOs>(true));
      current = a;
    }
    a->AOs.Add(0, f->m);
    a->LastPosInOccLst = i;
  }
  if (ParentAtoms) ParentAtoms->SetParentAtomsToAOs();
  InvalidateEvaluationTables();
}

int TBasis::GetMaxL() const {
  int l = 0;
  // Starts at 0, so an empty basis reports L 0.
  for (int i = 0; i < Size(); ++i) l = std::max(l, GetLOfAO(Get(i)->m));
  return l;
}

int TBasis::GetNumberOsShellWithL(int L) const {
  if (L < 0 || L > 8) return 0;
  // Indexed by L; s and p have no switch. A set switch counts a pure shell of 2L+1 functions, and
  // a clear one counts a cartesian shell of (L+1)(L+2)/2 functions; for L = 2 that is 5 or 6.
  const bool switches[9] = {true, true, Is6D, Is10F, Is15G, Is21H, IsCartI, IsCartJ, IsCartK};
  int size = 1;
  if (L == 1)
    size = 3;
  else if (L >= 2)
    size = switches[L] ? 2 * L + 1 : (L + 1) * (L + 2) / 2;
  int count = 0;
  for (int i = 0; i < Size(); ++i)
    if (GetLOfAO(Get(i)->m) == L) ++count;
  // Whole shells are counted; for example, 10 d functions with Is6D set give 10 / 5 = 2 shells.
  return count / size;
}

std::vector<std::string> TBasis::GetAOsSymsList() const {
  std::vector<std::string> r;
  r.reserve(Size());
  for (int i = 0; i < Size(); ++i) r.push_back(SymmetryToStr(Get(i)->m));
  return r;
}

double TBasis::GetNorm(int l, double alpha) { return GetGaussNorm(l, alpha); }

// ---- values at points -----------------------------------------------------------------------------

void TBasis::InvalidateEvaluationTables() {
  FEvaluator.Clear();
  FEvalAtoms.clear();
  FEvalCentres.clear();
}

void TBasis::SetScreening(bool on) {
  // Changing the switch drops the tables, so the next PrepareToCals rebuilds them with the new
  // setting.
  if (on != FScreening) InvalidateEvaluationTables();
  FScreening = on;
}

bool TBasis::TablesAreCurrent() const {
  // The tables are current only if they were built for the same number of functions and every
  // centre still has the exact coordinates recorded at build time; any move forces a rebuild.
  if (!FEvaluator.IsBuilt() || FEvaluator.Size() != Size()) return false;
  for (size_t c = 0; c < FEvalAtoms.size(); ++c) {
    const TAtom* a = FEvalAtoms[c];
    if (a->X != FEvalCentres[c][0] || a->Y != FEvalCentres[c][1] || a->Z != FEvalCentres[c][2]) return false;
  }
  return true;
}

void TBasis::PrepareToCals(int qcSoftware) {
  if (TablesAreCurrent()) return;
  InvalidateEvaluationTables();
  std::vector<TBasisEvaluator::TFunctionInput> in(Size());
  std::vector<std::vector<double>> alphas(Size()), coefs(Size());
  for (int i = 0; i < Size(); ++i) {
    const TBasisFunction* f = Get(i);
    TAtom* a = f->ParentAtom();
    if (a) {
      size_t c = 0;
      while (c < FEvalAtoms.size() && FEvalAtoms[c] != a) ++c;
      if (c == FEvalAtoms.size()) {
        FEvalAtoms.push_back(a);
        FEvalCentres.push_back({a->X, a->Y, a->Z});
      }
      in[i].Centre = static_cast<int>(c);
    }
    in[i].Code = f->m;
    alphas[i] = f->ContractedGaussFunctionTerm->Alphas();
    coefs[i] = f->ContractedGaussFunctionTerm->Coefs();
    // alphas and coefs hold each function's arrays while Build reads them through these pointers;
    // the arrays are freed when this method returns.
    in[i].Alphas = alphas[i].data();
    in[i].Coefs = coefs[i].data();
    in[i].NPrim = static_cast<int>(alphas[i].size());
  }
  FEvaluator.SetScreening(FScreening);
  FEvaluator.Build(FEvalCentres, in);
  // A fresh work area sized for the new tables, used by CalcAtXYZ and CalcBasisValuesVector.
  FWork = FEvaluator.NewWork();
}

void TBasis::CalcAtXYZ(double X, double Y, double Z) {
  // Does nothing until PrepareToCals has built the tables.
  if (!FEvaluator.IsBuilt()) return;
  FEvaluator.CalcAtXYZ(X, Y, Z, FWork);
}

void TBasis::CalcBasisValuesVector(const TCoords& Coords, const TAtoms* AAtoms, TDoubleArray& Values) {
  const size_t n = static_cast<size_t>(Size());
  if (Values.size() != n) Values.resize(n);
  // If the function count no longer matches the tables, for example after functions were added
  // following PrepareToCals, the result is all zeros.
  if (!FEvaluator.IsBuilt() || FEvaluator.Size() != Size()) {
    std::fill(Values.begin(), Values.end(), 0.0);
    return;
  }
  FEvaluator.Evaluate(Coords.X, Coords.Y, Coords.Z, Values.data(), FWork);
}

TDoubleArray TBasis::CalcBasisValuesVector(const TCoords& Coords, const TAtoms* AAtoms) {
  TDoubleArray v;
  CalcBasisValuesVector(Coords, AAtoms, v);
  return v;
}

// ---- stream --------------------------------------------------------------------------------------

void TBasis::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  WriteChild(sw, *BasisFunctions);
}

void TBasis::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  // Reading replaces the functions, so the old tables are dropped first. The list is also given
  // ParentAtoms to resolve atom indices against.
  InvalidateEvaluationTables();
  BasisFunctions->ParentAtoms = ParentAtoms;
  ReadChild(sw, *BasisFunctions);
}

}  // namespace zt
