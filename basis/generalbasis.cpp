/*
 * Stores contracted Gaussian functions in general-contraction form. Per atom, each angular
 * momentum L has one exponent set shared by all its functions, and each function holds one
 * coefficient column over that set, padded with zeros to the set's length. Generate walks the AO
 * structure of a basis shell by shell and adds each function through AddBasisFunction, which
 * merges equal exponents. AttachBasisFunction instead appends a new function's exponents after the
 * existing ones. The Print routines write this layout as text in several program formats, and each
 * first requires every atom to have a name.
 */
#include "basis/generalbasis.h"

#include <cmath>

#include "basis/gaussnorm.h"
#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "chem/primints.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/textutil.h"

namespace zt {

// ---------------------------------------------------------------------------------------------
TGeneralExps::TGeneralExps(int ASize, int AL) : lst(std::make_unique<TDoubleList>(ASize)), L(AL) {}

// The copy gets its own list object built from the values, so growing one set leaves the other
// unchanged.
std::unique_ptr<TGeneralExps> TGeneralExps::GetCopy() const {
  auto r = std::make_unique<TGeneralExps>(0, L);
  r->lst = std::make_unique<TDoubleList>(lst->Items());
  return r;
}

TGeneralExps* TGeneralExpses::Get(int i) const {
  CheckListIndex(i, Count());
  return items_[static_cast<size_t>(i)].get();
}

// Returns the new set's index, which AddBasisFunction and AttachBasisFunction pass straight to Get
// to create and fetch a set in one step.
int TGeneralExpses::Add(std::unique_ptr<TGeneralExps> e) {
  items_.push_back(std::move(e));
  return Count() - 1;
}

// Returns the first set with this L, or nullptr. The atomic basis creates a set only when this
// finds none, so each L there has at most one set.
TGeneralExps* TGeneralExpses::GetWithL(int L) const {
  for (const auto& e : items_)
    if (e->L == L) return e.get();
  return nullptr;
}

std::unique_ptr<TGeneralExpses> TGeneralExpses::GetCopy() const {
  auto r = std::make_unique<TGeneralExpses>();
  for (const auto& e : items_) r->Add(e->GetCopy());
  return r;
}

// ---------------------------------------------------------------------------------------------
TGeneralBasisFunction::TGeneralBasisFunction() = default;

// The function now owns the set and GeneralExps points at it. Attaching the function to an atomic
// basis later drops this set in favour of the atom's shared one.
void TGeneralBasisFunction::SetOwnGeneralExps(std::unique_ptr<TGeneralExps> exps) {
  FOwnExps = std::move(exps);
  GeneralExps = FOwnExps.get();
}

// Ownership goes to the caller while GeneralExps keeps the old address, so the caller must repoint
// GeneralExps, as AttachBasisFunction does at once.
std::unique_ptr<TGeneralExps> TGeneralBasisFunction::ReleaseOwnGeneralExps() { return std::move(FOwnExps); }

// Scales the stored coefficients so that the contraction of normalised primitives has self-overlap
// 1. Each c_k is multiplied by N(L, α_k) to form S, then every stored coefficient is divided by
// √S. Example: one s primitive with coefficient 2 gives S = 4 and a new coefficient of 1.
void TGeneralBasisFunction::Norm() {
  if (!GeneralExps || GeneralExps->Count() == 0) return;
  const int n = GeneralExps->Count();
  std::vector<double> alphas(static_cast<size_t>(n)), coefs(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    alphas[static_cast<size_t>(k)] = GeneralExps->GetItems(k);
    // GeneralCoefs must hold at least as many entries as the set; the padding done by the atomic
    // basis keeps columns that long.
    coefs[static_cast<size_t>(k)] = GeneralCoefs->GetItems(k) * GetGaussNorm(L, alphas[static_cast<size_t>(k)]);
  }
  const double S = GetContractionSelfOverlap(L, alphas, coefs);
  // An all-zero column has nothing to scale; dividing by its zero norm would only give NaN.
  if (!(S > 0)) return;
  const double f = 1 / std::sqrt(S);
  for (int k = 0; k < n; ++k) GeneralCoefs->SetItems(k, GeneralCoefs->GetItems(k) * f);
}

// ---------------------------------------------------------------------------------------------
TGeneralBasisFunctions::~TGeneralBasisFunctions() {
  // Only an owning list frees its functions. GetWithL returns non-owning views of functions the
  // atomic basis still owns, so destroying a view frees nothing.
  if (owns_)
    for (auto* f : items_) delete f;
}

TGeneralBasisFunction* TGeneralBasisFunctions::Get(int i) const {
  CheckListIndex(i, Count());
  return items_[static_cast<size_t>(i)];
}

int TGeneralBasisFunctions::Add(TGeneralBasisFunction* f) {
  items_.push_back(f);
  return Count() - 1;
}

int TGeneralBasisFunctions::GetNumberWithL(int L) const {
  int n = 0;
  for (auto* f : items_)
    if (f->L == L) ++n;
  return n;
}

// Coefficient k of the result is Σ_i LCoefs[i] times coefficient k of function i, over the
// positions of the first function's set. Every function must have at least that many coefficients,
// and LCoefs may not be longer than the list. An empty list fails the index check in Get(0).
std::unique_ptr<TGeneralBasisFunction> TGeneralBasisFunctions::GetLC(const TRealArray& LCoefs) const {
  const TGeneralBasisFunction* f0 = Get(0);
  const int n = f0->GeneralExps ? f0->GeneralExps->Count() : 0;
  auto r = std::make_unique<TGeneralBasisFunction>();
  r->L = f0->L;
  r->ParentAtom = f0->ParentAtom;
  // The result borrows the first function's set without owning it, so it stays valid only while
  // that set lives. AttachBasisFunction copies the exponents before growing the set for this case.
  r->GeneralExps = f0->GeneralExps;
  r->GeneralCoefs = std::make_unique<TDoubleList>(n);
  for (int k = 0; k < n; ++k) {
    double s = 0;
    for (size_t i = 0; i < LCoefs.size(); ++i) s += LCoefs[i] * Get(static_cast<int>(i))->GeneralCoefs->GetItems(k);
    r->GeneralCoefs->SetItems(k, s);
  }
  return r;
}

namespace {
// Overlap of two coefficient columns taken as s primitives on one centre.
double TestOverlap(const TGeneralBasisFunction& a, const TGeneralBasisFunction& b) {
  double s = 0;
  const int na = a.GeneralExps ? a.GeneralExps->Count() : 0;
  const int nb = b.GeneralExps ? b.GeneralExps->Count() : 0;
  // Both loops run over the full set sizes, so each coefficient column must be at least as long as
  // its set.
  for (int k = 0; k < na; ++k)
    for (int l = 0; l < nb; ++l)
      s += a.GeneralCoefs->GetItems(k) * b.GeneralCoefs->GetItems(l) *
           CalcPrimitiveOverlap(1, 1, a.GeneralExps->GetItems(k), 0, 0, 0, b.GeneralExps->GetItems(l), 0, 0, 0);
  return s;
}
}  // namespace

// Each entry is divided by the square roots of both self-overlaps, so a non-zero column has 1 on
// the diagonal. Only k ≤ j is computed, and each value is mirrored into both triangles.
std::unique_ptr<TQMatrix> TGeneralBasisFunctions::GetTestOverlap() const {
  const int n = Count();
  auto m = std::make_unique<TQMatrix>(n);
  std::vector<double> t(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // An all-zero column has no norm; its row and column stay 0 instead of becoming NaN.
    const double d = TestOverlap(*Get(i), *Get(i));
    t[static_cast<size_t>(i)] = d > 0 ? 1 / std::sqrt(d) : 0.0;
  }
  for (int j = 0; j < n; ++j) {
    // The work up to row j is about j²/2 pair overlaps out of n²/2, so j²/n² tracks the share
    // done; for n = 10, row 5 reports 0.25.
    SetProgress(static_cast<double>(j) * j / (static_cast<double>(n) * n));
    for (int k = 0; k <= j; ++k) {
      const double v = TestOverlap(*Get(j), *Get(k)) * t[static_cast<size_t>(j)] * t[static_cast<size_t>(k)];
      m->SetItem(j, k, v);
      m->SetItem(k, j, v);
    }
  }
  return m;
}

// ---------------------------------------------------------------------------------------------
int TGeneralAtomicBasis::GetMaxL() const {
  // Starts at 0, so a basis without functions reports 0, and the print loops over L = 0 to GetMaxL
  // still visit L = 0.
  int m = 0;
  for (int i = 0; i < GeneralBasisFunctions.Count(); ++i) m = std::max(m, GeneralBasisFunctions.Get(i)->L);
  return m;
}

// Returns a non-owning list: the functions stay owned by GeneralBasisFunctions, so the view must
// not outlive this atomic basis.
std::unique_ptr<TGeneralBasisFunctions> TGeneralAtomicBasis::GetWithL(int L) const {
  auto r = std::make_unique<TGeneralBasisFunctions>(false);
  for (int i = 0; i < GeneralBasisFunctions.Count(); ++i)
    if (GeneralBasisFunctions.Get(i)->L == L) r->Add(GeneralBasisFunctions.Get(i));
  return r;
}

namespace {
// Appends zeros until every column of L is as long as its set, giving earlier functions an entry
// for exponents added after them. Example: if an s set grows from 3 to 5 exponents, every earlier
// s column goes from 3 to 5 entries, the last two being 0.
void PadFunctionsOfL(TGeneralBasisFunctions& fs, int L, int size) {
  for (int i = 0; i < fs.Count(); ++i) {
    TGeneralBasisFunction* f = fs.Get(i);
    if (f->L != L) continue;
    while (f->GeneralCoefs->Count() < size) f->GeneralCoefs->Add(0.0);
  }
}
}  // namespace

// A factor of 0 from GetRelativeAONorm is taken as an unrecognised AO type and refused. Each
// stored coefficient is the contraction factor divided by both the primitive norm N(L, α) and this
// factor.
TGeneralBasisFunction* TGeneralAtomicBasis::AddBasisFunction(const TBasisFunction& BF, int AL) {
  const double f = GetRelativeAONorm(BF.m);
  if (f == 0)
    throw EBasisExportError("A basis function of an unrecognised AO type cannot be put into a general basis");
  TGeneralExps* set = GeneralExpses.GetWithL(AL);
  if (!set) set = GeneralExpses.Get(GeneralExpses.Add(std::make_unique<TGeneralExps>(0, AL)));

  auto g = std::make_unique<TGeneralBasisFunction>();
  g->ParentAtom = ParentAtom;
  g->GeneralExps = set;
  g->L = AL;
  // NaturalOcc takes the function's Coeff, which Generate fills from the natural coefficients when
  // they are given.
  g->NaturalOcc = BF.Coeff;
  TGeneralBasisFunction* gf = g.get();
  GeneralBasisFunctions.Add(std::move(g));

  const double inv = 1 / f;
  const TContractedGaussFunctionTerm& term = *BF.ContractedGaussFunctionTerm;
  for (int p = 0; p < term.Count(); ++p) {
    const double alpha = term.Get(p)->Alpha;
    const double c = term.Get(p)->ContractedFactor;
    // An exponent within 1e-12 of one already in the set reuses that position, so functions of one
    // L share their common primitives; any other exponent is appended.
    int idx = -1;
    for (int k = 0; k < set->Count(); ++k)
      if (std::fabs(set->GetItems(k) - alpha) < 1e-12) {
        idx = k;
        break;
      }
    if (idx < 0) idx = set->lst->Add(alpha);
    // On a match, the stored exponent is replaced by the new value.
    set->SetItems(idx, alpha);
    while (gf->GeneralCoefs->Count() < idx + 1) gf->GeneralCoefs->Add(0.0);
    // Within one term, a repeated exponent keeps the coefficient of its last occurrence.
    gf->GeneralCoefs->SetItems(idx, inv * (c / GetGaussNorm(AL, alpha)));
  }
  PadFunctionsOfL(GeneralBasisFunctions, AL, set->Count());
  return gf;
}

// The existing exponents keep their positions: the function gets one leading zero for each, and
// its own exponents are appended after them without merging, even when equal. Example: a set of 4
// and a function of 3 give a set of 7 and the column 0, 0, 0, 0, c1, c2, c3; the older columns are
// then padded to 7.
TGeneralBasisFunction* TGeneralAtomicBasis::AttachBasisFunction(std::unique_ptr<TGeneralBasisFunction> BF) {
  TGeneralExps* set = GeneralExpses.GetWithL(BF->L);
  if (!set) set = GeneralExpses.Get(GeneralExpses.Add(std::make_unique<TGeneralExps>(0, BF->L)));
  for (int k = 0; k < set->Count(); ++k) BF->GeneralCoefs->Insert(0, 0.0);
  if (BF->GeneralExps) {
    // Copy first: the function's set may be the atom's own set (a combination of its
    // functions), which the appending grows.
    const std::vector<double> exps = BF->GeneralExps->lst->Items();
    for (double e : exps) set->lst->Add(e);
  }
  // Afterwards GeneralExps points at the atom's set; a set the function did not own is left alone.
  BF->ReleaseOwnGeneralExps();  // freed here when the function owned it
  BF->GeneralExps = set;
  const int L = BF->L;
  TGeneralBasisFunction* raw = BF.get();
  GeneralBasisFunctions.Add(std::move(BF));
  PadFunctionsOfL(GeneralBasisFunctions, L, set->Count());
  return raw;
}

// ---------------------------------------------------------------------------------------------
TGeneralAtomicBasis* TGeneralBasis::Get(int i) const {
  CheckListIndex(i, Count());
  return GeneralAtomicsBasis[static_cast<size_t>(i)].get();
}

TGeneralAtomicBasis* TGeneralBasis::Add(std::unique_ptr<TGeneralAtomicBasis> b) {
  GeneralAtomicsBasis.push_back(std::move(b));
  return GeneralAtomicsBasis.back().get();
}

// Matches by pointer identity, not by name, and returns the first match.
TGeneralAtomicBasis* TGeneralBasis::GetForAtom(const TAtom* Atom) const {
  for (const auto& b : GeneralAtomicsBasis)
    if (b->ParentAtom == Atom) return b.get();
  return nullptr;
}

// Gives the shell code PrintAsCrystal writes for each L: L = 1 gives 2, and any L outside 0 to 5
// gives -1.
int CrystalShellType(int L) {
  switch (L) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    default: return -1;
  }
}

// ---------------------------------------------------------------------------------------------
namespace {

std::unique_ptr<TGeneralBasis> Generate(const TBasis& basis, int QCSoftware, const TDoubleList* natCoeffs) {
  if (!basis.ParentAtoms || basis.IsEmpty()) throw EBasisExportError("The basis is empty: nothing to export");
  auto result = std::make_unique<TGeneralBasis>();
  TAOStructure structure(*basis.ParentAtoms, QCSoftware);
  for (int a = 0; a < structure.AtomCount(); ++a) {
    TAtomAOsItem* atomAOs = structure.GetAtomAOs(a);
    // Every atom of the structure gets an atomic basis, even when all its shells are skipped.
    TGeneralAtomicBasis* ab = result->Add(std::make_unique<TGeneralAtomicBasis>(atomAOs->ParentAtom));
    for (int s = 0; s < atomAOs->Shells.Count(); ++s) {
      const TShell* shell = atomAOs->Shells.Get(s);
      const int L = shell->L();
      // An unrecognised AO has no component factor: such a shell says nothing a general basis
      // could hold.
      if (L < 0) continue;
      // The shell's position in the full AO list is used directly as the index of its basis
      // function.
      const int pos = shell->GetNumberInFullAOList();
      if (pos < 0 || pos >= basis.Size())
        throw EBasisExportError(Format("AO %d of atom %s has no basis function (the basis has %d functions)",
                                       {pos + 1, atomAOs->ParentAtom->Name, basis.Size()}));
      TBasisFunction* bf = basis.Get(pos);
      // With natural coefficients, the shell's summed contribution is written into the caller's
      // basis function, which AddBasisFunction then copies to NaturalOcc. Without them, the Coeff
      // already stored is used.
      if (natCoeffs) bf->Coeff = shell->SumContribsInList(*natCoeffs);
      ab->AddBasisFunction(*bf, L);
    }
  }
  return result;
}

}  // namespace

std::unique_ptr<TGeneralBasis> GenGeneralContractedBasis(const TBasis& basis, int QCSoftware) {
  return Generate(basis, QCSoftware, nullptr);
}

// Takes the basis as non-const because each used basis function's Coeff is overwritten with its
// shell's natural-coefficient sum.
std::unique_ptr<TGeneralBasis> GenGeneralContractedBasisWithNatCoeffs(TBasis& basis, int QCSoftware,
                                                                      const TDoubleList& NatCoeffs) {
  return Generate(basis, QCSoftware, &NatCoeffs);
}

// ---------------------------------------------------------------------------------------------
// Export texts.
namespace {

// Export headers use the trimmed, upper-case name, while StoredName keeps the name exactly as
// stored; both give an empty string without an atom.
std::string UpName(const TAtom* atom) { return atom ? UpperCase(Trim(atom->Name)) : std::string(); }
std::string StoredName(const TAtom* atom) { return atom ? atom->Name : std::string(); }

// The exponent positions in visiting order.
std::vector<int> Order(int n, bool inverse) {
  std::vector<int> r(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) r[static_cast<size_t>(k)] = inverse ? n - 1 - k : k;
  return r;
}

// A coefficient below 1e-12 in magnitude counts as unused. The same test decides both the counts
// in headers and which rows are skipped, so the two agree.
bool IsUsed(double c) { return std::fabs(c) >= 1e-12; }

// The program texts name every atom; a nameless atom would give a block no program can read.
void RequireNames(const TGeneralBasis& g) {
  for (int i = 0; i < g.Count(); ++i)
    if (!g.Get(i)->ParentAtom || Trim(g.Get(i)->ParentAtom->Name).empty())
      throw EBasisExportError(Format("Atom %d has no name: its basis cannot be exported", {i + 1}));
}

// Texts that print the nuclear charge need one.
void WarnOfMissingCharges(const TGeneralBasis& g) {
  // Collects every atom with a negative charge into one warning and lets the export go on. It
  // reads ParentAtom directly, relying on RequireNames having run first to rule out a missing
  // atom.
  std::string text;
  for (int i = 0; i < g.Count(); ++i)
    if (g.Get(i)->ParentAtom->Charge < 0) {
      if (!text.empty()) text += "\n";
      text += Format("atom %d (%s) has no nuclear charge; the text needs one.", {i + 1, Trim(g.Get(i)->ParentAtom->Name)});
    }
  if (!text.empty()) ShowMessageBox(text, kBasisExportCaption, TMessageKind::Warning);
}

// A position past the end of a column reads as 0, so shorter columns print zeros.
double Coef(const TGeneralBasisFunction& f, int k) {
  return k < f.GeneralCoefs->Count() ? f.GeneralCoefs->GetItems(k) : 0.0;
}

int UsedCount(const TGeneralBasisFunction& f, int n) {
  int c = 0;
  for (int k = 0; k < n; ++k)
    if (IsUsed(Coef(f, k))) ++c;
  return c;
}

int SetSize(const TGeneralBasisFunction& f) { return f.GeneralExps ? f.GeneralExps->Count() : 0; }

// Lists function counts per L from 0 to GetMaxL: 3 s, 0 p and 1 d give [3, 0, 1].
std::string CountsList(const TGeneralAtomicBasis& ab) {
  std::string s = "[";
  for (int L = 0; L <= ab.GetMaxL(); ++L) {
    if (L > 0) s += ", ";
    s += IntToStr(ab.GetNumberWithL(L));
  }
  return s + "]";
}

}  // namespace

// Per atom, writes the name line, the counts list, the number of L values, then rows of L values,
// function counts and exponent counts. For each L with a set, it follows with its exponents five
// per line and a matrix with one row per exponent and one column per function.
std::vector<std::string> TGeneralBasis::PrintAsCFOUR(bool InverseOrder) const {
  RequireNames(*this);
  std::vector<std::string> out;
  for (const auto& abp : GeneralAtomicsBasis) {
    const TGeneralAtomicBasis& ab = *abp;
    const int maxL = ab.GetMaxL();
    out.push_back(UpName(ab.ParentAtom) + ":basis");
    out.push_back(CountsList(ab));
    out.push_back("");
    out.push_back(Format("%3d", {maxL + 1}));
    std::string r1, r2, r3;
    for (int L = 0; L <= maxL; ++L) {
      r1 += Format("%5d", {L});
      r2 += Format("%5d", {ab.GetNumberWithL(L)});
      // Only L values with a set add an exponent count, so this row can be shorter than the other
      // two.
      if (const TGeneralExps* e = ab.GeneralExpses.GetWithL(L)) r3 += Format("%5d", {e->Count()});
    }
    out.push_back(r1);
    out.push_back(r2);
    out.push_back(r3);
    out.push_back("");
    for (int L = 0; L <= maxL; ++L) {
      const TGeneralExps* e = ab.GeneralExpses.GetWithL(L);
      if (!e) continue;
      const auto order = Order(e->Count(), InverseOrder);
      std::string line;
      int inLine = 0;
      for (int k : order) {
        line += Format("%22.18f   ", {e->GetItems(k)});
        if (++inLine == 5) {
          out.push_back(line);
          line.clear();
          inLine = 0;
        }
      }
      if (inLine > 0) out.push_back(line);
      out.push_back("");
      const auto fs = ab.GetWithL(L);
      for (int k : order) {
        std::string row;
        for (int i = 0; i < fs->Count(); ++i) row += Format("%22.18f   ", {Coef(*fs->Get(i), k)}) + " ";
        out.push_back(row);
      }
      out.push_back("");
    }
  }
  return out;
}

std::vector<std::string> TGeneralBasis::PrintAsMOLCAS(bool InverseOrder) const {
  RequireNames(*this);
  WarnOfMissingCharges(*this);
  std::vector<std::string> out;
  for (const auto& abp : GeneralAtomicsBasis) {
    const TGeneralAtomicBasis& ab = *abp;
    const int maxL = ab.GetMaxL();
    out.push_back(Copy(UpName(ab.ParentAtom) + "basis", 1, 6) + "  ************************                 ");
    out.push_back("                      **********");
    out.push_back("                      **********");
    // Without an atom, the charge is printed as -1.
    const int charge = ab.ParentAtom ? ab.ParentAtom->Charge : -1;
    std::string line = Format("         %11.7f    1 %4d", {static_cast<double>(charge), maxL + 1});
    // Writes one flag per L: 1 when the atom has a function of that L.
    for (int L = 0; L <= maxL; ++L) line += ab.GetNumberWithL(L) > 0 ? "    1" : "    0";
    line += "    1    0    0    0";
    out.push_back(line);
    for (int L = 0; L <= maxL; ++L) {
      const TGeneralExps* e = ab.GeneralExpses.GetWithL(L);
      if (!e) continue;
      const auto fs = ab.GetWithL(L);
      // Writes the number of exponents, then the number of functions (columns) of this L.
      out.push_back("    " + IntToStr(e->Count()) + "   " + IntToStr(fs->Count()));
      for (int k : Order(e->Count(), InverseOrder)) {
        std::string row = Format("%26.18f ", {e->GetItems(k)});
        for (int i = 0; i < fs->Count(); ++i) row += Format("%26.18f", {Coef(*fs->Get(i), k)}) + " ";
        out.push_back(row);
      }
    }
    out.push_back("");
    out.push_back("");
  }
  return out;
}

// Writes each function on its own with only its used primitives. The count line matches the rows
// after it because both use IsUsed.
std::vector<std::string> TGeneralBasis::PrintAsMOLCASIndivid(bool InverseOrder) const {
  RequireNames(*this);
  std::vector<std::string> out;
  for (const auto& abp : GeneralAtomicsBasis) {
    const TGeneralAtomicBasis& ab = *abp;
    out.push_back(UpName(ab.ParentAtom) + "  0");
    out.push_back(CountsList(ab));
    for (int L = 0; L <= ab.GetMaxL(); ++L) {
      const auto fs = ab.GetWithL(L);
      for (int i = 0; i < fs->Count(); ++i) {
        const TGeneralBasisFunction& f = *fs->Get(i);
        const int n = SetSize(f);
        out.push_back(Format("%d  1 ", {UsedCount(f, n)}));
        for (int k : Order(n, InverseOrder))
          if (IsUsed(Coef(f, k))) out.push_back(Format("   %20.18f   %20.18f", {f.GeneralExps->GetItems(k), Coef(f, k)}));
      }
    }
  }
  return out;
}

std::vector<std::string> TGeneralBasis::PrintAsGaussian(bool PrintOcc, bool PrintAsUncontr, bool ReduseUnUsedExps,
                                                        bool PrintComment, bool InverseOrder) const {
  RequireNames(*this);
  std::vector<std::string> out;
  for (const auto& abp : GeneralAtomicsBasis) {
    const TGeneralAtomicBasis& ab = *abp;
    out.push_back(UpName(ab.ParentAtom) + "  0");
    for (int L = 0; L <= ab.GetMaxL(); ++L) {
      const std::string letter = LToStr(L);
      const auto fs = ab.GetWithL(L);
      for (int i = 0; i < fs->Count(); ++i) {
        const TGeneralBasisFunction& f = *fs->Get(i);
        const int n = SetSize(f);
        const auto order = Order(n, InverseOrder);
        // Uncontracted output writes each exponent as a single-primitive shell with coefficient 1
        // and skips unused ones when ReduseUnUsedExps is set. PrintOcc and PrintComment have no
        // effect here.
        if (PrintAsUncontr) {
          for (int k : order) {
            if (ReduseUnUsedExps && !IsUsed(Coef(f, k))) continue;
            out.push_back(Format("%s  %d 1.00", {letter, 1}));
            out.push_back(Format("   %26.18f   %26.18f", {f.GeneralExps->GetItems(k), 1.0}));
          }
          continue;
        }
        const int count = ReduseUnUsedExps ? UsedCount(f, n) : n;
        // PrintOcc takes precedence over PrintComment when both are set.
        if (PrintOcc)
          out.push_back(Format("%s    %d    1.00   %26.18f  %26.18f  %s", {letter, count, f.NaturalOcc, f.Dispers, f.Comment}));
        else if (PrintComment)
          out.push_back(Format("%s  %d 1.00   %s", {letter, count, f.Comment}));
        else
          out.push_back(Format("%s  %d 1.00", {letter, count}));
        for (int k : order) {
          if (ReduseUnUsedExps && !IsUsed(Coef(f, k))) continue;
          out.push_back(Format("   %26.18f   %26.18f", {f.GeneralExps->GetItems(k), Coef(f, k)}));
        }
      }
    }
    out.push_back("****");
  }
  return out;
}

// Has no order option: primitives are always written in stored order.
std::vector<std::string> TGeneralBasis::PrintAsCrystal(bool ReduceUnUsedExps) const {
  RequireNames(*this);
  std::vector<std::string> out;
  for (const auto& abp : GeneralAtomicsBasis) {
    const TGeneralAtomicBasis& ab = *abp;
    out.push_back(UpName(ab.ParentAtom) + "  0");
    for (int L = 0; L <= ab.GetMaxL(); ++L) {
      const auto fs = ab.GetWithL(L);
      for (int i = 0; i < fs->Count(); ++i) {
        const TGeneralBasisFunction& f = *fs->Get(i);
        const int n = SetSize(f);
        out.push_back(Format(" 0 %2d  %d  0.0 1.0", {CrystalShellType(L), ReduceUnUsedExps ? UsedCount(f, n) : n}));
        for (int k = 0; k < n; ++k) {
          if (ReduceUnUsedExps && !IsUsed(Coef(f, k))) continue;
          out.push_back(Format("   %14.10f   %14.10f", {f.GeneralExps->GetItems(k), Coef(f, k)}));
        }
      }
    }
  }
  return out;
}

std::vector<std::string> TGeneralBasis::PrintAsDirac(bool PrintNatOccs, double NatOccThreshold, bool InverseOrder,
                                                     bool PrintDispers) const {
  RequireNames(*this);
  WarnOfMissingCharges(*this);
  std::vector<std::string> out{"INTGRL", "", ""};
  out.push_back(Format("C %3d", {Count()}));
  for (const auto& abp : GeneralAtomicsBasis) {
    const TGeneralAtomicBasis& ab = *abp;
    const TAtom* atom = ab.ParentAtom;
    const int maxL = ab.GetMaxL();
    // The charge is written as an integer followed by a dot; without an atom it is -1.
    out.push_back(Format("     %3d.     1", {atom ? atom->Charge : -1}));
    out.push_back(StoredName(atom) + Format(" %20.15f  %20.15f  %20.15f",
                                            {atom ? atom->X : 0.0, atom ? atom->Y : 0.0, atom ? atom->Z : 0.0}));
    // Functions whose |NaturalOcc| is not above NatOccThreshold are dropped from this atom's whole
    // output, including the LARGE counts.
    std::vector<std::vector<const TGeneralBasisFunction*>> kept(static_cast<size_t>(maxL + 1));
    for (int L = 0; L <= maxL; ++L) {
      const auto fs = ab.GetWithL(L);
      for (int i = 0; i < fs->Count(); ++i)
        if (std::fabs(fs->Get(i)->NaturalOcc) > NatOccThreshold) kept[static_cast<size_t>(L)].push_back(fs->Get(i));
    }
    std::string large = Format("LARGE %4d", {maxL + 1});
    for (int L = 0; L <= maxL; ++L)
      large += Format(" %4d", {static_cast<int>(RoundHalfEven((kept[static_cast<size_t>(L)].size() + 0.1) / 2))});
    out.push_back(large);
    for (int L = 0; L <= maxL; ++L) {
      const auto& k = kept[static_cast<size_t>(L)];
      if (k.empty()) continue;
      out.push_back("$ " + LToStr(L) + "-TYPE FUNCTIONS");
      const TGeneralExps* e = ab.GeneralExpses.GetWithL(L);
      if (!e) continue;
      // Kept functions are written in pairs, and an odd last one forms a block of one.
      for (size_t b = 0; b < k.size(); b += 2) {
        std::vector<const TGeneralBasisFunction*> block{k[b]};
        if (b + 1 < k.size()) block.push_back(k[b + 1]);
        out.push_back(Format("f %3d  %3d    0", {e->Count(), static_cast<int>(block.size())}));
        if (PrintNatOccs) {
          std::string s = "$               nat occs: " + Format("%25.15f", {block[0]->NaturalOcc});
          if (block.size() == 2) s += " " + Format("%25.15f", {block[1]->NaturalOcc});
          out.push_back(s);
        }
        if (PrintDispers) {
          std::string s = "$               dispers:  " + Format("%25.15f", {block[0]->Dispers});
          if (block.size() == 2) s += " " + Format("%25.15f", {block[1]->Dispers});
          out.push_back(s);
        }
        for (int x : Order(e->Count(), InverseOrder)) {
          std::string row = Format("%25.18f ", {e->GetItems(x)});
          for (const auto* f : block) row += Format("%25.18f", {Coef(*f, x)}) + " ";
          out.push_back(row);
        }
      }
    }
    out.push_back("");
    out.push_back("");
  }
  return out;
}

// Writes one block per L with a set: the header line, comment lines with the counts and natural
// occupations, then one row per exponent with all functions' coefficients.
std::vector<std::string> TGeneralBasis::PrintAsNWChem(bool InverseOrder) const {
  RequireNames(*this);
  std::vector<std::string> out{"basis"};
  for (const auto& abp : GeneralAtomicsBasis) {
    const TGeneralAtomicBasis& ab = *abp;
    for (int L = 0; L <= ab.GetMaxL(); ++L) {
      const TGeneralExps* e = ab.GeneralExpses.GetWithL(L);
      if (!e) continue;
      const auto fs = ab.GetWithL(L);
      out.push_back(StoredName(ab.ParentAtom) + " " + LToStr(L));
      out.push_back("#    " + IntToStr(e->Count()) + "   " + IntToStr(fs->Count()));
      std::string occ = "#               nat occs: ";
      for (int i = 0; i < fs->Count(); ++i) occ += " " + Format(" %25.15f", {fs->Get(i)->NaturalOcc});
      out.push_back(occ);
      out.push_back("#");
      for (int k : Order(e->Count(), InverseOrder)) {
        std::string row = Format("%26.18f ", {e->GetItems(k)});
        for (int i = 0; i < fs->Count(); ++i) row += Format("%26.18f", {Coef(*fs->Get(i), k)}) + " ";
        out.push_back(row);
      }
    }
  }
  out.push_back("end");
  return out;
}

std::vector<std::string> TGeneralBasis::PrintNacOccInfo() const {
  std::vector<std::string> out{"Natural occupations:", ""};
  for (const auto& abp : GeneralAtomicsBasis) {
    const TGeneralAtomicBasis& ab = *abp;
    const TAtom* atom = ab.ParentAtom;
    out.push_back(StoredName(atom) + Format(" %20.15f  %20.15f  %20.15f",
                                            {atom ? atom->X : 0.0, atom ? atom->Y : 0.0, atom ? atom->Z : 0.0}));
    for (int L = 0; L <= ab.GetMaxL(); ++L) {
      const auto fs = ab.GetWithL(L);
      if (fs->Count() == 0) continue;
      out.push_back("   " + LToStr(L) + "-type functions:");
      for (int i = 0; i < fs->Count(); ++i) {
        const double occ = fs->Get(i)->NaturalOcc;
        // The second column divides the occupation by 2L + 1, the number of components of L.
        out.push_back(Format("     %3d      %25.18e   %25.18e", {i + 1, occ, occ / (2 * L + 1)}));
      }
    }
    out.push_back("");
  }
  return out;
}

}  // namespace zt
