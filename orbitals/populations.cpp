// The population analyses of a calculation (TMoUnit members) and the helpers of populations.h.
#include "orbitals/populations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "basis/basis.h"
#include "basis/dipole.h"
#include "chem/elements.h"
#include "core/messages.h"
#include "core/progress.h"
#include "orbitals/calculation.h"
#include "orbitals/densitymatrix.h"

namespace zt {

// The warning text; UsableOverlap, UsableDensity and CalcOverlapMatrix all show this same text,
// whether the overlap is missing or a matrix has the wrong order.
const char* const kNoOverlapWarning =
    "MOLCAO matrix is linearly dependent!\r"
    "Therefore population analysis (Mulliken populations, bond orders, valences, etc) is impossible.\r"
    "Check that the number of basis functions = number of molecular orbitals.";

// Both separators are searched, so "dir\\sub/a.out" gives "a.out". A path without a separator
// comes back whole, and a path ending in a separator gives an empty string.
std::string FileNamePart(const std::string& path) {
  const size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

namespace {

// Wraps the file-name part of the calculation's name in double quotes; it follows the progress
// texts that end in "for ".
std::string Quoted(const TMoUnit& u) { return "\"" + FileNamePart(u.Name()) + "\""; }

void ShowNoOverlapWarning() { ShowMessageBox(kNoOverlapWarning, kAppTitle, TMessageKind::Warning); }

// Progress of rows: every tenth row.
void RowProgress(int i, double fraction) {
  // Only rows 0, 10, 20, … report, so a long loop calls SetProgress for one row in ten.
  if (i % 10 == 0) SetProgress(fraction);
}

// A missing matrix never has the order, so callers can test presence and size in one call.
bool HasOrder(const TQMatrix* m, int n) { return m && m->Size() == n; }

// The atom of every basis function (-1 for a function in no atom's block).
std::vector<int> AtomOfFunctions(const TAtoms* atoms, int n) {
  // Entries stay -1 without atoms or outside every block. Blocks are clipped to [0, n), and where
  // blocks overlap the later atom wins. Example: atom 0 on 0..4, atom 1 on 5..5, n = 8 gives
  // [0,0,0,0,0,1,-1,-1].
  std::vector<int> of(static_cast<size_t>(n), -1);
  if (!atoms) return of;
  for (int a = 0; a < atoms->Count(); ++a) {
    const TAtom* at = atoms->Get(a);
    for (int k = std::max(at->FirstPosInOccLst, 0); k <= at->LastPosInOccLst && k < n; ++k)
      of[static_cast<size_t>(k)] = a;
  }
  return of;
}

}  // namespace

// ---- completion flags -----------------------------------------------------------------------

bool TMoUnit::IsCalculatedOverlapMatrix() const { return OverlapMatrix() != nullptr; }

// With open shells only the alpha and beta matrices are required; the total DensityMatrix is not
// checked.
bool TMoUnit::IsCalculatedDensityMatrix() const {
  if (!IsOpenedShells()) return DensityMatrix() != nullptr;
  return DensityAlphaMatrix() && DensityBetaMatrix();
}

bool TMoUnit::IsCalculatedMullikenMatrix() const { return MullikenMatrix() != nullptr; }

// Open shells need the alpha, beta and total lists all present.
bool TMoUnit::IsCalculatedGrossList() const {
  if (!IsOpenedShells()) return GrossList() != nullptr;
  return GrossAlphaList() && GrossBetaList() && GrossList();
}

// CalcBOVAL stores all four together, so any one missing means the whole analysis is redone.
bool TMoUnit::IsCalculatedBOVAL() const {
  return MayerMatrix() && FullValList() && BondValList() && InterAtomicDSDS();
}

// ---- overlap and density --------------------------------------------------------------------

namespace {

// Normalised functions overlap by at most 1 in magnitude.  An LCAO matrix that is singular in
// all but the last bits inverts to huge numbers instead of failing; such a matrix is no overlap.
bool IsPlausibleOverlap(const TQMatrix& s) {
  // Written as !(|x| <= 1.001) so that a NaN entry also rejects the matrix. The 0.001 leaves room
  // for rounding above 1.
  for (int i = 0; i < s.Size(); ++i) {
    const double* row = s.RowData(i);
    for (int j = 0; j < s.Size(); ++j)
      if (!(std::fabs(row[j]) <= 1.001)) return false;
  }
  return true;
}

}  // namespace

// A stored overlap returns at once without any warning. The braces end the progress guard's scope
// before the warning box can appear.
bool TMoUnit::CalcOverlapMatrix() {
  if (OverlapMatrix()) return true;
  {
    ShowProgress(kOverlapProgressText, false);
    TProgressGuard guard;
    TMOsSet* set = MOsSet();
    if (set && set->CalcOverlapMatrix(false) && set->OverlapMatrix() && !IsPlausibleOverlap(*set->OverlapMatrix())) {
      set->ReleaseOverlapMatrix();
      set->CalcOverlapMatrix(true);
    }
    if (set && set->OverlapMatrix() && IsPlausibleOverlap(*set->OverlapMatrix()))
      SetOverlapMatrix(set->OverlapMatrix()->GetCopy());
  }
  if (!OverlapMatrix()) ShowNoOverlapWarning();
  return OverlapMatrix() != nullptr;
}

// In the closed-shell path no progress is shown: the alpha matrix of the density object becomes
// the calculation's density, and the total is then shared with it.
bool TMoUnit::CalcDensityMatrix() {
  if (IsCalculatedDensityMatrix()) return true;
  TMOsSet* set = MOsSet();
  if (!set) return false;
  if (!IsOpenedShells()) {
    auto dm = TDensityMatrix::Create(*set);
    SetDensityMatrix(dm->ReleaseAlphaMatrix());
    ShareTotalDMWithDensity();
    return IsCalculatedDensityMatrix();
  }
  if (DensityAlphaMatrix() && DensityBetaMatrix()) return true;
  ShowProgress(kDensityProgressText + Quoted(*this), false);
  TProgressGuard guard;
  auto dm = TDensityMatrix::Create(*set);
  if (!dm->IsOpenShell()) {
    // The counts say open shell but the set's occupations do not (they were not reset from the
    // counts): each spin gets half of the density.
    auto half = dm->ReleaseAlphaMatrix();
    // The copy for beta must be taken before half is moved into alpha; after the move half no
    // longer owns the matrix.
    half->MultByConst(0.5);
    dm->SetBetaMatrix(half->GetCopy());
    dm->SetAlphaMatrix(std::move(half));
  }
  // Total and spin are taken after the halving above, and all four matrices move into the
  // calculation; the density object is left empty.
  auto total = dm->ReleaseTotalMatrix();
  auto spin = dm->ReleaseSpinMatrix();
  SetDensityAlphaMatrix(dm->ReleaseAlphaMatrix());
  SetDensityBetaMatrix(dm->ReleaseBetaMatrix());
  SetTotalDM(std::move(total));
  SetSpinDM(std::move(spin));
  return IsCalculatedDensityMatrix();
}

namespace {

// The MO list's count is used when it is positive. Otherwise the MO set's count is used, and 0
// without either. A count of 0 then fails UsableOverlap.
int BasisFunctionCount(TMoUnit& u) {
  const int n = u.MoList() ? u.MoList()->NumberOfBasisFunctions : 0;
  if (n > 0) return n;
  TMOsSet* set = u.MOsSet();
  return set ? set->GetNumberOfBasisFunctions() : 0;
}

// The overlap of the calculation exists and has N rows; otherwise the warning (once per call).
bool UsableOverlap(TMoUnit& u, int n) {
  // A failed CalcOverlapMatrix has already warned, so only a wrong order or n = 0 warns here.
  if (!u.CalcOverlapMatrix()) return false;
  if (HasOrder(u.OverlapMatrix(), n) && n > 0) return true;
  ShowNoOverlapWarning();
  return false;
}

// The densities exist and have N rows; otherwise the warning.
bool UsableDensity(TMoUnit& u, int n) {
  // A failed CalcDensityMatrix returns silently. A density of the wrong order, or a missing beta
  // matrix, gives the overlap warning.
  if (!u.CalcDensityMatrix()) return false;
  const bool ok = u.IsOpenedShells() ? HasOrder(u.DensityAlphaMatrix(), n) && HasOrder(u.DensityBetaMatrix(), n)
                                     : HasOrder(u.DensityMatrix(), n);
  if (!ok) ShowNoOverlapWarning();
  return ok;
}

// q(i) = sum_j D(i, j) S(j, i).
std::unique_ptr<TOneDList> Gross(const TQMatrix& d, const TQMatrix& s, int n, bool progress) {
  // S is read down column i through GetItem. Example with n = 2, D = [[1,0.5],[0.5,1]] and S =
  // [[1,0.2],[0.2,1]]: q0 = 1·1 + 0.5·0.2 = 1.1.
  auto q = std::make_unique<TOneDList>(n);
  for (int i = 0; i < n; ++i) {
    if (progress) RowProgress(i, static_cast<double>(i) / n);
    const double* di = d.RowData(i);
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += di[j] * s.GetItem(j, i);
    (*q)[i] = sum;
  }
  return q;
}

}  // namespace

// ---- gross populations and the Mulliken matrix ---------------------------------------------

bool TMoUnit::CalcGrossList() {
  // The overlap is checked before the cached lists, so an overlap of the wrong order fails even
  // when the lists already exist.
  const int n = BasisFunctionCount(*this);
  if (!UsableOverlap(*this, n)) return false;
  if (IsCalculatedGrossList()) return true;
  if (!UsableDensity(*this, n)) return false;
  ShowProgress(kGrossProgressText + Quoted(*this), false);
  TProgressGuard guard;
  const TQMatrix& s = *OverlapMatrix();
  if (!IsOpenedShells()) {
    SetGrossList(Gross(*DensityMatrix(), s, n, true));
  } else {
    // Only the alpha pass moves the progress bar; the beta pass runs without updates.
    auto qa = Gross(*DensityAlphaMatrix(), s, n, true);
    auto qb = Gross(*DensityBetaMatrix(), s, n, false);
    auto q = std::make_unique<TOneDList>(n);
    for (int i = 0; i < n; ++i) (*q)[i] = (*qa)[i] + (*qb)[i];
    SetGrossAlphaList(std::move(qa));
    SetGrossBetaList(std::move(qb));
    SetGrossList(std::move(q));
  }
  return IsCalculatedGrossList();
}

// Only j <= i is computed and mirrored, so entries of D and S above the diagonal are never read
// and the result is symmetric. Example: M(1,0) = (Da + Db)(1,0) · S(1,0).
bool TMoUnit::CalcMullikenMatrix() {
  const int n = BasisFunctionCount(*this);
  if (!UsableOverlap(*this, n)) return false;
  if (IsCalculatedMullikenMatrix()) return true;
  if (!UsableDensity(*this, n)) return false;
  ShowProgress(kMullikenProgressText + Quoted(*this), false);
  TProgressGuard guard;
  const TQMatrix& s = *OverlapMatrix();
  const bool open = IsOpenedShells();
  const TQMatrix& da = open ? *DensityAlphaMatrix() : *DensityMatrix();
  const TQMatrix* db = open ? DensityBetaMatrix() : nullptr;
  auto m = std::make_unique<TQMatrix>(n);
  for (int i = 0; i < n; ++i) {
    RowProgress(i, static_cast<double>(i) / n);
    const double* dai = da.RowData(i);
    const double* dbi = db ? db->RowData(i) : nullptr;
    const double* si = s.RowData(i);
    double* mi = m->RowData(i);
    for (int j = 0; j <= i; ++j) {
      const double v = (dbi ? dai[j] + dbi[j] : dai[j]) * si[j];
      mi[j] = v;
      m->SetItem(j, i, v);
    }
  }
  SetMullikenMatrix(std::move(m));
  return true;
}

// ---- bond orders and valences --------------------------------------------------------------

namespace {

// P = D S as one contiguous block.
std::vector<double> ProductDS(const TQMatrix& d, const std::vector<double>& s, int n) {
  // D is copied into the same contiguous row-major layout as s before the product.
  std::vector<double> p(static_cast<size_t>(n) * n);
  const std::vector<double> dc = ToRowMajor(d);
  DenseGemm(false, false, n, n, n, dc.data(), s.data(), p.data());
  return p;
}

}  // namespace

bool TMoUnit::CalcBOVAL() {
  const int n = BasisFunctionCount(*this);
  if (!UsableOverlap(*this, n)) return false;
  if (IsCalculatedBOVAL()) return true;
  // CalcGrossList must have produced q with exactly n entries, because the full valence reads q_k
  // for every function.
  if (!UsableDensity(*this, n) || !CalcGrossList()) return false;
  const TOneDList* q = GrossList();
  if (!q || q->Size() != n) return false;

  ShowProgress(kBondOrdersProgressText + Quoted(*this), false);
  TProgressGuard guard;
  const bool open = IsOpenedShells();

  // 1. Product matrices.
  SetProgress(0);
  std::vector<double> pa, pb;
  {
    // The row-major overlap lives only inside these braces, so it is freed before the element-wise
    // pass; this keeps the peak memory within the header's estimate.
    const std::vector<double> s = ToRowMajor(*OverlapMatrix());
    pa = ProductDS(open ? *DensityAlphaMatrix() : *DensityMatrix(), s, n);
    if (open) pb = ProductDS(*DensityBetaMatrix(), s, n);
  }
  SetProgress(0.75);

  // 2.-5. Mayer matrix, inter-atomic sums and valences in one pass over the lower triangle,
  // tile by tile so that the transposed elements are read from cache.
  TAtoms* atoms = LstOfAtoms();
  const int na = atoms ? atoms->Count() : 0;
  const std::vector<int> atomOf = AtomOfFunctions(atoms, n);
  auto mayer = std::make_unique<TQMatrix>(n);
  std::vector<double> dsds(static_cast<size_t>(na) * na, 0.0);
  std::vector<double> intra(static_cast<size_t>(n), 0.0);  // sum over l in A(k) of T_kl T_lk
  std::vector<double> bonded(static_cast<size_t>(n), 0.0);  // open shell: sum over m outside A(k) of B_km
  const double* a = pa.data();
  const double* b = open ? pb.data() : nullptr;
  // Row tiles of 64 are paired with column tiles up to the diagonal tile. j1 = min(i + 1, j0 + 64)
  // keeps j <= i. For n = 100, rows 64..99 visit columns 0..63 and then 64..i.
  constexpr int kTile = 64;
  for (int i0 = 0; i0 < n; i0 += kTile) {
    const int i1 = std::min(n, i0 + kTile);
    for (int i = i0; i < i1; ++i) RowProgress(i, (static_cast<double>(i) / n + 3) * 0.25);
    for (int j0 = 0; j0 <= i0; j0 += kTile) {
      for (int i = i0; i < i1; ++i) {
        const int j1 = std::min(i + 1, j0 + kTile);
        const size_t in = static_cast<size_t>(i) * n;
        const int ai = atomOf[static_cast<size_t>(i)];
        double* mi = mayer->RowData(i);
        for (int j = j0; j < j1; ++j) {
          const size_t jn = static_cast<size_t>(j) * n;
          double bij, tt;
          // Closed shell: B and T are both P_ij P_ji. Open shell: B = 2(Pa_ij Pa_ji + Pb_ij
          // Pb_ji), while T uses the summed P = Pa + Pb.
          if (!b) {
            bij = a[in + j] * a[jn + i];
            tt = bij;
          } else {
            const double aij = a[in + j], aji = a[jn + i], bij_ = b[in + j], bji = b[jn + i];
            bij = 2 * (aij * aji + bij_ * bji);
            tt = (aij + bij_) * (aji + bji);
          }
          mi[j] = bij;
          mayer->SetItem(j, i, bij);
          const int aj = atomOf[static_cast<size_t>(j)];
          // Functions in no atom add nothing to DSDS. Two such functions still have ai == aj (both
          // -1), so they count as intra below.
          if (ai >= 0 && aj >= 0) {
            dsds[static_cast<size_t>(ai) * na + aj] += tt;
            // Only the lower triangle is visited, so each off-diagonal pair adds to both (a, c)
            // and (c, a); the diagonal adds once.
            if (i != j) dsds[static_cast<size_t>(aj) * na + ai] += tt;
          }
          if (ai == aj) {
            intra[static_cast<size_t>(i)] += tt;
            if (i != j) intra[static_cast<size_t>(j)] += tt;
          } else {
            // ai != aj here, so i != j, and B_ij is added to the bonded sum of both functions.
            bonded[static_cast<size_t>(i)] += bij;
            bonded[static_cast<size_t>(j)] += bij;
          }
        }
      }
    }
  }
  // The product matrices are freed before the result lists are built.
  pa = {};
  pb = {};

  auto full = std::make_unique<TOneDList>(n);
  auto bond = std::make_unique<TOneDList>(n);
  // Example: q_k = 1.0 and intra = 0.8 give a full valence of 2·1.0 − 0.8 = 1.2. For a closed
  // shell the bond valence is this same value.
  for (int k = 0; k < n; ++k) {
    (*full)[k] = 2 * (*q)[k] - intra[static_cast<size_t>(k)];
    (*bond)[k] = open ? bonded[static_cast<size_t>(k)] : (*full)[k];
  }
  // The flat atom-by-atom sums are copied into an na × na matrix; with no atoms it has order 0.
  auto inter = std::make_unique<TQMatrix>(na);
  for (int x = 0; x < na; ++x)
    for (int y = 0; y < na; ++y) inter->SetItem(x, y, dsds[static_cast<size_t>(x) * na + y]);
  SetMayerMatrix(std::move(mayer));
  SetFullValList(std::move(full));
  SetBondValList(std::move(bond));
  SetInterAtomicDSDS(std::move(inter));
  return true;
}

// ---- dipole integrals -----------------------------------------------------------------------

bool TMoUnit::CalcDipole() {
  // The dipole integrals are built only once. Without a basis, or with an empty one, none are
  // built and the call returns false.
  if (!DipoleInts() && Basis() && !Basis()->IsEmpty()) {
    ShowProgress(kDipoleProgressText, false);
    TProgressGuard guard;
    SetDipoleInts(std::make_unique<TDipoleInts>(Basis(), 0.0, 0.0, 0.0));
  }
  return DipoleInts() != nullptr;
}

// ---- the document's calculations -------------------------------------------------------------

// ---- sums per atom --------------------------------------------------------------------------

std::vector<double> SumPerAtom(const TAtoms& atoms, const TOneDList& perFunction) {
  // Each atom sums its own clipped block independently, so functions outside every block count for
  // no atom.
  std::vector<double> r(static_cast<size_t>(atoms.Count()), 0.0);
  for (int a = 0; a < atoms.Count(); ++a) {
    const TAtom* at = atoms.Get(a);
    for (int k = std::max(at->FirstPosInOccLst, 0); k <= at->LastPosInOccLst && k < perFunction.Size(); ++k)
      r[static_cast<size_t>(a)] += perFunction[k];
  }
  return r;
}

// Functions are assigned through AtomOfFunctions, so a function in two blocks counts only for the
// later atom here, whereas SumPerAtom counts it for both.
std::unique_ptr<TQMatrix> SumPerAtomPair(const TAtoms& atoms, const TQMatrix& m) {
  const int na = atoms.Count();
  const std::vector<int> of = AtomOfFunctions(&atoms, m.Size());
  auto r = std::make_unique<TQMatrix>(na);
  for (int i = 0; i < m.Size(); ++i) {
    const int ai = of[static_cast<size_t>(i)];
    if (ai < 0) continue;
    const double* mi = m.RowData(i);
    double* ri = r->RowData(ai);
    for (int j = 0; j < m.Size(); ++j)
      if (of[static_cast<size_t>(j)] >= 0) ri[of[static_cast<size_t>(j)]] += mi[j];
  }
  return r;
}

std::unique_ptr<TAtomPopulationReport> MakeAtomPopulationReport(TMoUnit& unit) {
  // When the calculation has an alpha unit, all the analyses run on that unit instead.
  TMoUnit& u = unit.AlphaMoUnit() ? *unit.AlphaMoUnit() : unit;
  // CalcBOVAL calls CalcGrossList again, but that call returns at once once the lists are stored.
  // A calculation without an atom list also gives nullptr.
  if (!u.CalcGrossList() || !u.CalcBOVAL() || !u.LstOfAtoms()) return nullptr;
  const TAtoms& atoms = *u.LstOfAtoms();
  auto r = std::make_unique<TAtomPopulationReport>();
  r->Gross = SumPerAtom(atoms, *u.GrossList());
  r->Charges.resize(r->Gross.size());
  for (int a = 0; a < atoms.Count(); ++a) {
    // The atom's charge is the one its valence electrons see (the loaders remove the core of an
    // effective core potential from it); an unknown charge is the element's of its name.
    int z = atoms.Get(a)->Charge;
    // Example: Charge 0 with the name of a carbon gives z = 6, and a gross population of 6.2 gives
    // a charge of −0.2. An unknown element gives z = 0.
    if (z < 1) z = std::max(ElementNumberOfAtom(z, atoms.Get(a)->Name), 0);
    r->Charges[static_cast<size_t>(a)] = z - r->Gross[static_cast<size_t>(a)];
  }
  // SpinGross stays empty unless both spin lists exist.
  if (u.IsOpenedShells() && u.GrossAlphaList() && u.GrossBetaList()) {
    const auto ga = SumPerAtom(atoms, *u.GrossAlphaList());
    const auto gb = SumPerAtom(atoms, *u.GrossBetaList());
    for (size_t a = 0; a < ga.size(); ++a) r->SpinGross.push_back(ga[a] - gb[a]);
  }
  r->FullValence = SumPerAtom(atoms, *u.FullValList());
  r->BondValence = SumPerAtom(atoms, *u.BondValList());
  r->BondOrders = SumPerAtomPair(atoms, *u.MayerMatrix());
  return r;
}

}  // namespace zt
