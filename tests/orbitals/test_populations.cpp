// Population analysis of hand-built calculations against the formulas written out element by
// element: gross populations, Mulliken matrix, Mayer bond orders, inter-atomic sums, valences.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basis/dipole.h"
#include "core/messages.h"
#include "core/progress.h"
#include "orbitals/calculation.h"
#include "orbitals/populations.h"
#include "orbitals/workmo.h"
#include "population_test_util.h"

namespace zt {
namespace {

using poptest::TDense;
using poptest::TShell;

// Records what the progress protocol shows.
class TRecordingProgress : public IProgressHook {
 public:
  // Installs this object as the progress hook and keeps the previous one; the destructor puts it
  // back. Scoping one recorder per test therefore restores the hook on exit.
  TRecordingProgress() { old_ = SetProgressHook(this); }
  ~TRecordingProgress() override { SetProgressHook(old_); }
  // Texts are kept in the order shown. cancellable is OR-ed, so one cancellable window anywhere
  // leaves it true.
  void ShowWindow(const std::string& text, bool canCancel) override {
    texts.push_back(text);
    cancellable = cancellable || canCancel;
  }
  std::vector<std::string> texts;
  bool cancellable = false;

 private:
  IProgressHook* old_ = nullptr;
};

// The results the formulas give, element by element.
struct TReference {
  // Per basis function: total, alpha and beta gross populations, full valence and bond valence.
  std::vector<double> q, qa, qb, full, bond;
  // Function-by-function Mulliken and Mayer matrices, and the atom-by-atom sum of the
  // (DS)_kl·(DS)_lk products.
  TDense mulliken, mayer, dsds;
};

// da is the alpha density, or the whole closed-shell density when db is null; db is the beta
// density.
TReference Reference(const TDense& da, const TDense* db, const TDense& s, const TAtoms& atoms) {
  const size_t n = s.size();
  TReference r;
  // Gross population of function i is Σ_j D_ij S_ji, the diagonal of DS.
  auto gross = [&](const TDense& d) {
    std::vector<double> q(n, 0.0);
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) q[i] += d[i][j] * s[j][i];
    return q;
  };
  r.qa = gross(da);
  r.q = r.qa;
  const TDense dt = db ? poptest::Add(da, *db) : da;
  if (db) {
    r.qb = gross(*db);
    for (size_t i = 0; i < n; ++i) r.q[i] += r.qb[i];
  }
  r.mulliken.assign(n, std::vector<double>(n));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) r.mulliken[i][j] = dt[i][j] * s[i][j];
  const TDense pa = poptest::Mult(da, s);
  const TDense pb = db ? poptest::Mult(*db, s) : TDense{};
  const TDense t = db ? poptest::Add(pa, pb) : pa;
  r.mayer.assign(n, std::vector<double>(n));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      r.mayer[i][j] = db ? 2 * (pa[i][j] * pa[j][i] + pb[i][j] * pb[j][i]) : pa[i][j] * pa[j][i];
  const size_t na = static_cast<size_t>(atoms.Count());
  r.dsds.assign(na, std::vector<double>(na, 0.0));
  // Maps each basis function to the atom whose inclusive index range contains it.
  std::vector<int> of(n, -1);
  for (size_t a = 0; a < na; ++a)
    for (int k = atoms.Get(static_cast<int>(a))->FirstPosInOccLst; k <= atoms.Get(static_cast<int>(a))->LastPosInOccLst; ++k)
      of[static_cast<size_t>(k)] = static_cast<int>(a);
  for (size_t k = 0; k < n; ++k)
    for (size_t l = 0; l < n; ++l) r.dsds[of[k]][of[l]] += t[k][l] * t[l][k];
  r.full.assign(n, 0.0);
  r.bond.assign(n, 0.0);
  for (size_t k = 0; k < n; ++k) {
    double intra = 0, bonded = 0;
    for (size_t l = 0; l < n; ++l) {
      if (of[l] == of[k])
        intra += t[k][l] * t[l][k];
      else
        bonded += r.mayer[k][l];
    }
    // Full valence is 2·q_k minus the products with functions on the same atom. For example, q =
    // 1.2 and intra = 1.5 give 0.9.
    r.full[k] = 2 * r.q[k] - intra;
    // Open shell: Mayer elements to functions on other atoms. Closed shell: the full valence
    // itself.
    r.bond[k] = db ? bonded : r.full[k];
  }
  return r;
}

void ExpectList(const TOneDList* l, const std::vector<double>& ref, double tol) {
  // ASSERT in a void helper returns only from the helper, so the test goes on to its remaining
  // checks.
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->Size(), static_cast<int>(ref.size()));
  for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR((*l)[static_cast<int>(i)], ref[i], tol) << "entry " << i;
}

void ExpectMatrix(const TQMatrix* m, const TDense& ref, double tol) {
  ASSERT_NE(m, nullptr);
  EXPECT_LT(poptest::MaxDiff(*m, ref), tol);
  // Besides closeness to the reference, the stored matrix must be exactly symmetric.
  for (int i = 0; i < m->Size(); ++i)
    for (int j = 0; j < i; ++j) EXPECT_EQ(m->GetItem(i, j), m->GetItem(j, i));
}

TEST(Populations, ClosedShellFollowsTheFormulas) {
  auto w = poptest::MakeWater(TShell::Closed, 5, 5);
  TMoUnit& u = *w.unit;
  TRecordingProgress progress;
  // Bond orders are asked for before the Mulliken matrix. The four progress texts below come in
  // that order, with overlap and gross populations computed on the way.
  ASSERT_TRUE(u.CalcBOVAL());
  ASSERT_TRUE(u.CalcMullikenMatrix());
  EXPECT_FALSE(progress.cancellable);
  EXPECT_EQ(progress.texts, (std::vector<std::string>{"Calculating overlap matrix...",
                                                      "Calculating Gross populations for \"water.log\"",
                                                      "Calculating Bond Orders matrix for \"water.log\"",
                                                      "Calculating Mulliken matrix for \"water.log\""}));
  // As many orbitals as functions: the overlap implied by orthonormal orbitals is the basis's.
  EXPECT_LT(poptest::MaxDiff(*u.OverlapMatrix(), poptest::Dense(*w.s)), 1e-9);
  EXPECT_TRUE(u.IsCalculatedOverlapMatrix());
  EXPECT_TRUE(u.IsCalculatedDensityMatrix());
  EXPECT_TRUE(u.IsCalculatedGrossList());
  EXPECT_TRUE(u.IsCalculatedMullikenMatrix());
  EXPECT_TRUE(u.IsCalculatedBOVAL());
  // In a closed shell, the total and alpha density accessors return the very same matrix object as
  // DensityMatrix.
  EXPECT_EQ(u.TotalDM(), u.DensityMatrix());
  EXPECT_EQ(u.DensityAlphaMatrix(), u.DensityMatrix());

  // Density of the first five orbitals, each weighted 2, for 19 functions.
  const TDense d = poptest::DensityOf(*u.MoList()->ActiveOrbitals(), 0, 5, 2.0, 19);
  const TReference r = Reference(d, nullptr, poptest::Dense(*u.OverlapMatrix()), *u.LstOfAtoms());
  ExpectMatrix(u.DensityMatrix(), d, 1e-13);
  ExpectList(u.GrossList(), r.q, 1e-12);
  // Gross populations sum to the 10 electrons.
  EXPECT_NEAR(u.GrossList()->GetSum(), 10.0, 1e-9);
  ExpectMatrix(u.MullikenMatrix(), r.mulliken, 1e-13);
  ExpectMatrix(u.MayerMatrix(), r.mayer, 1e-12);
  ExpectMatrix(u.InterAtomicDSDS(), r.dsds, 1e-11);
  ExpectList(u.FullValList(), r.full, 1e-11);
  // Exact equality: closed-shell bond valence is the full valence.
  for (int k = 0; k < 19; ++k) EXPECT_EQ((*u.BondValList())[k], (*u.FullValList())[k]);

  // Asked again: nothing is shown, nothing recomputed.
  const TQMatrix* mayer = u.MayerMatrix();
  progress.texts.clear();
  EXPECT_TRUE(u.CalcBOVAL());
  EXPECT_TRUE(u.CalcGrossList());
  EXPECT_EQ(u.MayerMatrix(), mayer);
  EXPECT_TRUE(progress.texts.empty());
}

TEST(Populations, RestrictedOpenShellIsAnalysedWithSeparateSpins) {
  auto w = poptest::MakeWater(TShell::ROHF, 3, 2);
  TMoUnit& u = *w.unit;
  ASSERT_TRUE(u.IsROHF());
  TRecordingProgress progress;
  ASSERT_TRUE(u.CalcBOVAL());
  ASSERT_TRUE(u.CalcMullikenMatrix());
  // The second window shows that separate spin densities are built in this case.
  EXPECT_EQ(progress.texts[1], "Calculating density matrix for \"water.log\"");
  const auto& l = *u.MoList()->ActiveOrbitals();
  // Alpha fills the first 3 orbitals and beta the first 2 of the same restricted list, each with
  // weight 1.
  const TDense da = poptest::DensityOf(l, 0, 3, 1.0, 19), db = poptest::DensityOf(l, 0, 2, 1.0, 19);
  const TReference r = Reference(da, &db, poptest::Dense(*u.OverlapMatrix()), *u.LstOfAtoms());
  ExpectMatrix(u.DensityAlphaMatrix(), da, 1e-13);
  ExpectMatrix(u.DensityBetaMatrix(), db, 1e-13);
  ExpectMatrix(u.TotalDM(), poptest::Add(da, db), 1e-13);
  ExpectList(u.GrossAlphaList(), r.qa, 1e-12);
  ExpectList(u.GrossBetaList(), r.qb, 1e-12);
  ExpectList(u.GrossList(), r.q, 1e-12);
  // Alpha minus beta population gives the one unpaired electron.
  EXPECT_NEAR(u.GrossAlphaList()->GetSum() - u.GrossBetaList()->GetSum(), 1.0, 1e-9);
  ExpectMatrix(u.MullikenMatrix(), r.mulliken, 1e-13);
  ExpectMatrix(u.MayerMatrix(), r.mayer, 1e-12);
  ExpectMatrix(u.InterAtomicDSDS(), r.dsds, 1e-11);
  ExpectList(u.FullValList(), r.full, 1e-11);
  ExpectList(u.BondValList(), r.bond, 1e-11);
}

// Computing on the beta unit stores its results in the alpha unit too: the flags are set there and
// both share one Mayer matrix object.
TEST(Populations, BetaUnitFillsTheAlphaUnit) {
  auto w = poptest::MakeWater(TShell::UHF, 3, 2);
  TMoUnit& a = *w.unit;
  TMoUnit& b = *w.beta;
  ASSERT_TRUE(b.CalcBOVAL());
  ASSERT_TRUE(b.CalcMullikenMatrix());
  EXPECT_TRUE(a.IsCalculatedBOVAL());
  EXPECT_TRUE(a.IsCalculatedGrossList());
  EXPECT_TRUE(a.IsCalculatedMullikenMatrix());
  EXPECT_TRUE(b.IsCalculatedDensityMatrix());
  EXPECT_EQ(b.MayerMatrix(), a.MayerMatrix());
  const TDense da = poptest::DensityOf(*a.MoList()->ActiveOrbitals(), 0, 3, 1.0, 19);
  const TDense db = poptest::DensityOf(*b.MoList()->ActiveOrbitals(), 0, 2, 1.0, 19);
  const TReference r = Reference(da, &db, poptest::Dense(*a.OverlapMatrix()), *a.LstOfAtoms());
  // The spin density matrix must equal da − db; the lambda builds −db element by element.
  ExpectMatrix(a.SpinDM(), poptest::Add(da, [&] {
                 TDense m = db;
                 for (auto& row : m)
                   for (auto& x : row) x = -x;
                 return m;
               }()),
               1e-13);
  ExpectList(a.GrossList(), r.q, 1e-12);
  ExpectMatrix(a.MayerMatrix(), r.mayer, 1e-12);
  ExpectMatrix(a.InterAtomicDSDS(), r.dsds, 1e-11);
  ExpectList(a.FullValList(), r.full, 1e-11);
  ExpectList(a.BondValList(), r.bond, 1e-11);
  // Both units of the pair are handed over together to be released.
  TMoUnit::ClearAndFree(std::move(w.unit), std::move(w.beta));
}

// After a write-and-read round trip, the overlap and bond orders come back as computed. Asking
// again shows no progress window, and the Mayer matrix matches exactly.
TEST(Populations, ReloadedDocumentAnswersAtOnce) {
  auto w = poptest::MakeWater(TShell::Closed, 5, 5);
  ASSERT_TRUE(w.unit->CalcBOVAL());
  auto stored = w.unit->GetInStream();
  auto r = TMoUnit::CreateEmpty();
  r->GetFromStream(*stored);
  r->BuildAfterKindSet();
  ASSERT_TRUE(r->IsCalculatedOverlapMatrix());
  ASSERT_TRUE(r->IsCalculatedBOVAL());
  TRecordingProgress progress;
  EXPECT_TRUE(r->CalcBOVAL());
  EXPECT_TRUE(progress.texts.empty());
  EXPECT_EQ(poptest::MaxDiff(*r->MayerMatrix(), poptest::Dense(*w.unit->MayerMatrix())), 0.0);
  // Gross populations are not stored: computed again on request.
  EXPECT_FALSE(r->IsCalculatedGrossList());
  EXPECT_TRUE(r->CalcGrossList());
}

TEST(Populations, OverlapSources) {
  {
    // Fewer orbitals than functions: the basis integrals.
    auto w = poptest::MakeWater(TShell::Closed, 5, 5, 8);
    ASSERT_TRUE(w.unit->CalcOverlapMatrix());
    EXPECT_LT(poptest::MaxDiff(*w.unit->OverlapMatrix(), poptest::Dense(*w.s)), 1e-14);
    ASSERT_TRUE(w.unit->CalcGrossList());
    EXPECT_NEAR(w.unit->GrossList()->GetSum(), 10.0, 1e-9);
  }
  {
    // A square but singular LCAO matrix: the basis again (its inverse in floating point is huge
    // rather than missing, and is not taken for an overlap).
    auto w = poptest::MakeWater(TShell::Closed, 5, 5);
    auto* l = w.unit->MoList()->ActiveOrbitals();
    // Copying orbital 17 into 18 makes the square coefficient matrix singular.
    l->Get(18)->OccList = l->Get(17)->OccList;
    ASSERT_TRUE(w.unit->CalcOverlapMatrix());
    EXPECT_LT(poptest::MaxDiff(*w.unit->OverlapMatrix(), poptest::Dense(*w.s)), 1e-14);
  }
}

TEST(Populations, MissingOrMisfittingOverlapIsRefusedWithTheWarning) {
  ClearLastMessage();
  {
    // Fewer orbitals than functions and no basis to integrate.
    auto w = poptest::MakeWater(TShell::Closed, 5, 5, 8);
    // Replacing the basis with an empty one leaves nothing to integrate. Each request then fails,
    // shows the warning and leaves its result null.
    w.unit->SetBasis(std::make_unique<TBasis>(w.unit->LstOfAtoms()));
    EXPECT_FALSE(w.unit->CalcOverlapMatrix());
    EXPECT_EQ(LastMessageText(), kNoOverlapWarning);
    ClearLastMessage();
    EXPECT_FALSE(w.unit->CalcBOVAL());
    EXPECT_EQ(LastMessageText(), kNoOverlapWarning);
    EXPECT_FALSE(w.unit->CalcGrossList());
    EXPECT_FALSE(w.unit->CalcMullikenMatrix());
    EXPECT_EQ(w.unit->DensityMatrix(), nullptr);
    EXPECT_EQ(w.unit->GrossList(), nullptr);
  }
  {
    // An overlap matrix of another order (a document's, say) is never indexed.
    auto w = poptest::MakeWater(TShell::Closed, 5, 5);
    // An overlap of order 4 against 19 functions makes gross populations, Mulliken and bond orders
    // refuse.
    w.unit->SetOverlapMatrix(std::make_unique<TQMatrix>(4));
    ClearLastMessage();
    EXPECT_FALSE(w.unit->CalcGrossList());
    EXPECT_FALSE(w.unit->CalcMullikenMatrix());
    EXPECT_FALSE(w.unit->CalcBOVAL());
    EXPECT_EQ(LastMessageText(), kNoOverlapWarning);
    EXPECT_EQ(w.unit->GrossList(), nullptr);
    EXPECT_EQ(w.unit->MayerMatrix(), nullptr);
  }
  {
    // A density of another order than the MO list's function count.
    auto w = poptest::MakeWater(TShell::Closed, 5, 5);
    // A density of order 7 against 19 functions is refused with the same warning.
    w.unit->SetDensityMatrix(std::make_unique<TQMatrix>(7));
    ClearLastMessage();
    EXPECT_FALSE(w.unit->CalcGrossList());
    EXPECT_EQ(LastMessageText(), kNoOverlapWarning);
  }
  // The warning text is fixed, with \r separating its lines.
  EXPECT_EQ(std::string(kNoOverlapWarning),
            "MOLCAO matrix is linearly dependent!\rTherefore population analysis (Mulliken populations, bond "
            "orders, valences, etc) is impossible.\rCheck that the number of basis functions = number of "
            "molecular orbitals.");
}

TEST(Populations, DipoleIntegralsOfTheBasis) {
  auto w = poptest::MakeWater(TShell::Closed, 5, 5);
  TRecordingProgress progress;
  // The dipole integrals of the 19-function basis are built with one progress window. A unit with
  // nothing loaded refuses.
  ASSERT_TRUE(w.beta == nullptr && w.unit->CalcDipole());
  ASSERT_NE(w.unit->DipoleInts()->X, nullptr);
  EXPECT_EQ(w.unit->DipoleInts()->X->FMatrix->Size(), 19);
  EXPECT_EQ(progress.texts, std::vector<std::string>{"Calculating dipole matrix..."});
  auto empty = TMoUnit::CreateEmpty();
  EXPECT_FALSE(empty->CalcDipole());
}

TEST(Populations, EveryCalculationOfADocumentGetsItsOverlap) {
  TWorkMo doc;
  auto a = poptest::MakeWater(TShell::Closed, 5, 5);
  auto b = poptest::MakeWater(TShell::UHF, 3, 2);
  TMoUnit* ra = a.unit.get();
  TMoUnit* rb = b.unit.get();
  // The document holds a closed-shell unit and both units of an unrestricted pair. Its overlap
  // request succeeds and marks each unit calculated.
  doc.ListOfMoUnit()->Add(std::move(a.unit));
  doc.ListOfMoUnit()->Add(std::move(b.unit));
  doc.ListOfMoUnit()->Add(std::move(b.beta));
  EXPECT_TRUE(doc.CalcOverlapMatrix());
  EXPECT_TRUE(ra->IsCalculatedOverlapMatrix());
  EXPECT_TRUE(rb->IsCalculatedOverlapMatrix());
  EXPECT_TRUE(doc.IsCalculatedOverlapMatrix());
  // Adding a unit with 8 orbitals and an empty basis makes the document-wide request fail.
  auto c = poptest::MakeWater(TShell::Closed, 5, 5, 8);
  c.unit->SetBasis(std::make_unique<TBasis>(c.unit->LstOfAtoms()));
  doc.ListOfMoUnit()->Add(std::move(c.unit));
  EXPECT_FALSE(doc.CalcOverlapMatrix());
}

TEST(Populations, SumsPerAtom) {
  auto w = poptest::MakeWater(TShell::Closed, 5, 5);
  auto report = MakeAtomPopulationReport(*w.unit);
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->Gross.size(), 3u);
  EXPECT_NEAR(report->Gross[0] + report->Gross[1] + report->Gross[2], 10.0, 1e-9);
  // Oxygen's charge is its nuclear charge 8 minus its gross population. The three charges sum to 0
  // because the nuclei (8+1+1) balance the 10 electrons.
  EXPECT_NEAR(report->Charges[0], 8 - report->Gross[0], 1e-14);
  EXPECT_NEAR(report->Charges[1] + report->Charges[2] + report->Charges[0], 0.0, 1e-9);
  EXPECT_TRUE(report->SpinGross.empty());
  // The bond order between two atoms is the sum of the Mayer matrix over their functions.
  const TAtom* o = w.unit->LstOfAtoms()->Get(0);
  const TAtom* h = w.unit->LstOfAtoms()->Get(1);
  double boh = 0;
  for (int k = o->FirstPosInOccLst; k <= o->LastPosInOccLst; ++k)
    for (int l = h->FirstPosInOccLst; l <= h->LastPosInOccLst; ++l) boh += w.unit->MayerMatrix()->GetItem(k, l);
  EXPECT_NEAR(report->BondOrders->GetItem(0, 1), boh, 1e-13);
  EXPECT_NEAR(report->BondOrders->GetItem(1, 0), boh, 1e-13);
  // Closed shell: the valence of an atom is the sum of its bond orders to the others.
  EXPECT_NEAR(report->FullValence[1], report->BondOrders->GetItem(1, 0) + report->BondOrders->GetItem(1, 2), 1e-9);
  // An atom known by its element name only counts the element's nuclear charge.
  const double charge0 = report->Charges[0];
  // Setting Charge to −1 leaves the element name to supply the nuclear charge, and the result must
  // be unchanged.
  w.unit->LstOfAtoms()->Get(0)->Charge = -1;
  auto byName = MakeAtomPopulationReport(*w.unit);
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->Charges[0], charge0);
  // Both backslash and slash separators are stripped; a name with neither comes back whole.
  EXPECT_EQ(FileNamePart("C:\\runs\\a.out"), "a.out");
  EXPECT_EQ(FileNamePart("/x/y/b.log"), "b.log");
  EXPECT_EQ(FileNamePart("plain"), "plain");
}

}  // namespace
}  // namespace zt
