// Least-squares fitting by Gaussian primitives: coefficient fits, dispersions, the searches, the
// Slater 1s against the STO-3G reference, cancellation and threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "basis/gaussfit.h"
#include "basis/gaussnorm.h"
#include "basis/intmatrices.h"
#include "basis/radialorbitals.h"
#include "basis_test_util.h"
#include "chem/polyints.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/progress.h"

namespace zt {
namespace {

TDoubleList List(std::initializer_list<double> v) { return TDoubleList(std::vector<double>(v)); }

// Overlap of the normalised r·Σ c_k exp(−α_k r²) with the normalised r·exp(−r), by a fine
// Simpson rule independent of the fitting grid.
double SlaterOverlap(const TDoubleList& e, const TDoubleList& c) {
  double ff = 0;
  for (int i = 0; i < e.Count(); ++i)
    for (int k = 0; k < e.Count(); ++k) ff += c[i] * c[k] * RadialGaussIntegralInf(2, e[i] + e[k]);
  const int N = 200000;
  const double R = 60, h = R / N;
  double s = 0;
  for (int j = 0; j <= N; ++j) {
    const double r = j * h;
    double g = 0;
    for (int i = 0; i < e.Count(); ++i) g += c[i] * std::exp(-e[i] * r * r);
    const double w = (j == 0 || j == N) ? 1 : (j % 2 ? 4 : 2);
    s += w * r * r * std::exp(-r) * g;
  }
  s *= h / 3;
  return s / std::sqrt(ff * 0.25);  // ∫ r² e^(−2r) dr = 1/4
}

TEST(GaussFit, CoefficientFitOnTheTargetsOwnExponentsIsExact) {
  const TDoubleList e = List({0.05, 0.2, 0.9, 4.0});
  const TDoubleList c = List({0.3, -0.2, 0.7, 0.1});
  auto fit = TBasisGenerator::GenBestCoeffs(e, c, e, 0, 1e7, false);
  ASSERT_TRUE(fit);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(fit->GetItems(k), c[k], 1e-9);
  EXPECT_LT(std::fabs(TBasisGenerator::GetDispersion(e, c, e, *fit, 0, 1e7)), 1e-12);
  // The dispersion is the squared distance in the S3 metric: of a function to 0 its norm.
  EXPECT_NEAR(TBasisGenerator::GetDispersion(e, c, List({}), List({}), 0, 0), TBasisGenerator::GetNorm(e, c), 1e-14);
}

TEST(GaussFit, GenBestRecoversAnEvenTemperedTarget) {
  // Seven exponents on a point of the first search grid: first = 0.001 + 5·1.999/200,
  // ratio = 1.3 + 12·3.7/37.
  const double first = 0.001 + 5 * (2.0 - 0.001) / 200, ratio = 1.3 + 12 * (5.0 - 1.3) / 37;
  TDoubleList e, c;
  const double w[7] = {0.1, 0.3, 0.5, 0.4, 0.2, 0.1, 0.05};
  for (int k = 0; k < 7; ++k) {
    e.Add(first * std::pow(ratio, k));
    c.Add(w[k]);
  }
  auto f = TBasisGenerator::GenBest(e, c, 0, 0, 1e7);
  ASSERT_TRUE(f->GeneralExps);
  ASSERT_EQ(f->GeneralExps->Count(), 7);
  EXPECT_LT(f->Dispers, 1e-12);
  for (int k = 0; k < 7; ++k) {
    EXPECT_NEAR(f->GeneralExps->GetItems(k), e[k], 1e-9 * e[k]);
    EXPECT_NEAR(f->GeneralCoefs->GetItems(k), c[k], 1e-6);
  }
}

TEST(GaussFit, SlaterOneSOnTheDefaultGrid) {
  const std::vector<double> grid = DefaultRadialGrid();
  const TDoubleList P(grid);
  TDoubleLists curves;
  auto v = std::make_unique<TDoubleList>();
  for (double r : grid) v->Add(r * std::exp(-r));
  curves.Add(std::move(v));
  auto three = TBasisGenerator::GenBestExps(P, curves, 0, 3, true, 0, 1, 0.01, 1.0, 1.3, 3.0, nullptr);
  auto six = TBasisGenerator::GenBestExps(P, curves, 0, 6, true, 0, 1, 0.01, 1.0, 1.3, 3.0, nullptr);
  ASSERT_EQ(three->Count(), 1);
  ASSERT_EQ(six->Count(), 1);
  const TGeneralBasisFunction &f3 = *three->Get(0), &f6 = *six->Get(0);
  // Figures: dispersion 8.26e-5 with three and 3.59e-7 with six Gaussians;
  // overlaps 0.9998347 and 0.9999993.
  EXPECT_LT(f6.Dispers, f3.Dispers / 10);
  const double s3 = SlaterOverlap(*f3.GeneralExps->lst, *f3.GeneralCoefs);
  const double s6 = SlaterOverlap(*f6.GeneralExps->lst, *f6.GeneralCoefs);
  EXPECT_GE(s6, 0.9999);
  EXPECT_GT(s6, s3);

  // The three-Gaussian fit is STO-3G: Psi4's hydrogen STO-3G scaled to exponent 1 (see
  // tools/gen_gaussfit_refs.py).
  std::ifstream in(test::DataPath("sto3g_slater_ref.txt"));
  ASSERT_TRUE(in) << "sto3g_slater_ref.txt";
  std::string line;
  std::vector<double> refExps;
  double refOverlap = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    if (line.rfind("overlap", 0) == 0) {
      std::string w;
      ls >> w >> refOverlap;
    } else {
      double a, cc;
      ls >> a >> cc;
      refExps.push_back(a);
    }
  }
  ASSERT_EQ(refExps.size(), 3u);
  std::vector<double> ours = f3.GeneralExps->lst->Items();
  std::sort(ours.begin(), ours.end());
  std::sort(refExps.begin(), refExps.end());
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[static_cast<size_t>(k)], refExps[static_cast<size_t>(k)], 0.005 * refExps[static_cast<size_t>(k)]);
  EXPECT_NEAR(s3, refOverlap, 1e-6);
}

TEST(GaussFit, GridCurveFitAndDispersion) {
  const std::vector<double> grid = DefaultRadialGrid();
  const TDoubleList P(grid);
  // A curve that is exactly r²·Σ c exp(−α r²) (L 1) is reproduced.
  const TDoubleList e = List({0.3, 1.1});
  const TDoubleList c = List({0.8, -0.25});
  auto values = TBasisGenerator::GetValuesInPoints(P, e, c, 2);
  auto fit = TBasisGenerator::ApproxByCoefs(P, *values, e, 2);
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->GetItems(0), 0.8, 1e-3);  // the trapezoid rule is the only error
  EXPECT_NEAR(fit->GetItems(1), -0.25, 1e-3);
  EXPECT_LT(TBasisGenerator::GetDispersion(P, *values, e, &c, 2, 0, 1), 1e-10);
  EXPECT_EQ(TBasisGenerator::GetDispersion(P, *values, e, nullptr, 2, 0, 1), 0.0);
  // CoreFactor weights only intervals whose upper point lies below CoreRadius.
  const TDoubleList zero = List({0, 0});
  const double all = TBasisGenerator::GetDispersion(P, *values, e, &zero, 2, 0, 1);
  const double weighted = TBasisGenerator::GetDispersion(P, *values, e, &zero, 2, 1e9, 3);
  EXPECT_NEAR(weighted, 3 * all, 1e-12 * all);

  // Points at 1500 bohr and beyond take no part: b = 0, so the coefficients are zeros, and the
  // tail starts at 0.
  const TDoubleList far = List({1500, 1600, 1700});
  const TDoubleList ones = List({1, 1, 1});
  auto z = TBasisGenerator::ApproxByCoefs(far, ones, e, 1);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->GetItems(0), 0.0);
  EXPECT_EQ(z->GetItems(1), 0.0);
  const double tail = TBasisGenerator::GetDispersion(far, ones, e, &c, 1, 0, 1);
  double T = 0;
  for (int k = 0; k < 2; ++k)
    for (int l = 0; l < 2; ++l) T += c[k] * c[l] * RadialGaussIntegralFrom(2, e[k] + e[l], 0);
  EXPECT_NEAR(tail, T, 1e-15);
  // Duplicate exponents make the system singular: no coefficients.
  EXPECT_FALSE(TBasisGenerator::ApproxByCoefs(P, *values, List({0.5, 0.5}), 2));
}

TEST(GaussFit, NegativeTailCountsAsFailure) {
  // Two nearly equal exponents with large opposite coefficients: the tail sum is a difference of
  // large equal numbers, and this pair gives a rounding residue below zero.
  const TDoubleList grid = List({0, 1, 2, 3});
  const TDoubleList v = List({0, 0, 0, 0});
  bool seen = false;
  for (int k = 1; k < 200 && !seen; ++k) {
    const double a = 1.0, b = 1.0 + k * 1e-9;
    const TDoubleList e = List({a, b}), c = List({1e6, -1e6});
    double T = 0;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) T += c[i] * c[j] * RadialGaussIntegralFrom(2, e[i] + e[j], 3);
    if (T < 0) {
      EXPECT_EQ(TBasisGenerator::GetDispersion(grid, v, e, &c, 1, 0, 1), 2e7);
      seen = true;
    }
  }
  EXPECT_TRUE(seen);
}

TEST(GaussFit, DispersionWeights) {
  const TDoubleList P = List({0, 0.5, 1, 2});
  const TDoubleList e = List({0.7});
  const TDoubleList c = List({1});
  const TDoubleList v = List({0, 0.1, 0.2, 0.1});
  const double d = TBasisGenerator::GetDispersion(P, v, e, &c, 1, 0, 1);
  TDoubleLists curves, coefs;
  TDoubleList occ;
  for (int i = 0; i < 1002; ++i) {
    curves.Add(v.GetCopyList());
    coefs.Add(c.GetCopyList());
    occ.Add(2.0);
  }
  // Curves 0..1000 with their occupations, the 1002nd with 0.1.
  EXPECT_NEAR(TBasisGenerator::GetDispersionW(P, curves, e, coefs, 1, 0, 1, &occ), (1001 * 2.0 + 0.1) * d,
              1e-9 * d);
}

TEST(GaussFit, GaussianMetrics) {
  const TDoubleList e1 = List({0.4, 2.0}), c1 = List({0.5, 0.3}), e2 = List({0.9}), c2 = List({0.6});
  auto S3 = [](double a) { return std::pow(M_PI / a, 1.5); };
  auto S1 = [](double a) { return std::sqrt(M_PI / a); };
  auto direct = [&](auto m) {
    double s = 0;
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 2; ++k) s += c1[i] * c1[k] * m(e1[i] + e1[k]);
    s += c2[0] * c2[0] * m(2 * e2[0]);
    for (int i = 0; i < 2; ++i) s -= 2 * c1[i] * c2[0] * m(e1[i] + e2[0]);
    return s;
  };
  EXPECT_NEAR(TBasisGenerator::GetDispersion(e1, c1, e2, c2, 0, 1), direct(S3), 1e-14);
  EXPECT_NEAR(TBasisGenerator::GetDispersionOfDeriv(e1, c1, e2, c2), direct(S1), 1e-14);
  // Inside a huge sphere the radial integral is the full one over 4π.
  const double big = TBasisGenerator::GetDispersionRc(e1, c1, e1, c1, 1e3);
  double s11 = 0;
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k) s11 += c1[i] * c1[k] * S3(e1[i] + e1[k]);
  EXPECT_NEAR(big, s11 - s11 / (4 * M_PI), 1e-12);
  // Points from R1 to R2 in NSteps steps, ends included.
  EXPECT_NEAR(TBasisGenerator::GetDispersionNum(e1, c1, List({}), List({}), 0, 1, 1),
              std::pow(0.8, 2) + std::pow(0.5 * std::exp(-0.4) + 0.3 * std::exp(-2.0), 2), 1e-14);
  EXPECT_EQ(TBasisGenerator::GetDispersionNum(List({1, 2, 3}), List({1, 2, 5}), 2, List({0, 1, 2})), 0.0);
  EXPECT_EQ(TBasisGenerator::GetDispersionNum(List({1, 2, 3}), List({1, 2, 5}), 3, List({0, 1, 2})), 4.0);
  // GenBestCoeffsRc with a huge sphere is the full-space fit scaled by 1/4π.
  auto full = TBasisGenerator::GenBestCoeffs(e1, c1, e2, 0, 0, false);
  auto rc = TBasisGenerator::GenBestCoeffsRc(e1, c1, e2, 1e3);
  EXPECT_NEAR(rc->GetItems(0), full->GetItems(0) / (4 * M_PI), 1e-12);
}

TEST(GaussFit, CurveCombination) {
  const TDoubleList P = List({0, 1, 2, 3, 4});
  TDoubleLists B;
  B.Add(std::make_unique<TDoubleList>(std::vector<double>{1, 0, 1, 0, 1}));
  B.Add(std::make_unique<TDoubleList>(std::vector<double>{0, 1, 0, 1, 7}));
  const TDoubleList S = List({2, 3, 2, 3, 100});
  // Only the first four points count: exactly 2·B0 + 3·B1 there.
  auto c = TBasisGenerator::GetApproxCoefs(S, P, B, 4);
  ASSERT_TRUE(c);
  EXPECT_NEAR(c->GetItems(0), 2, 1e-12);
  EXPECT_NEAR(c->GetItems(1), 3, 1e-12);
}

TEST(GaussFit, ExistingFunctionsStayFixed) {
  const std::vector<double> grid = DefaultRadialGrid();
  const TDoubleList P(grid);
  // An existing function and a new exponent; the curve is a combination of both.
  TGeneralBasisFunctions exist(true);
  auto f = std::make_unique<TGeneralBasisFunction>();
  auto set = std::make_unique<TGeneralExps>(0, 0);
  set->lst->Add(2.0);
  set->lst->Add(0.5);
  f->SetOwnGeneralExps(std::move(set));
  f->GeneralCoefs = std::make_unique<TDoubleList>(std::vector<double>{0.4, 0.6});
  exist.Add(std::move(f));
  auto v = std::make_unique<TDoubleList>();
  for (double r : grid) v->Add(r * (1.5 * (0.4 * std::exp(-2 * r * r) + 0.6 * std::exp(-0.5 * r * r)) - 0.7 * std::exp(-0.1 * r * r)));
  auto c = TBasisGenerator::ApproxByCoefsAccountingExistingBasis(exist, P, *v, List({0.1}), 1);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->Count(), 2);
  EXPECT_NEAR(c->GetItems(0), 1.5, 1e-8);
  EXPECT_NEAR(c->GetItems(1), -0.7, 1e-8);
  EXPECT_LT(TBasisGenerator::GetDispersionAccountingExistingBasis(exist, P, *v, List({0.1}), c.get(), 1), 1e-20);
  EXPECT_EQ(TBasisGenerator::GetDispersionAccountingExistingBasis(exist, P, *v, List({0.1}), nullptr, 1), 0.0);

  // The settings object: defaults, and functions with or without the existing primitives.
  TPointAppraximator pa;
  EXPECT_EQ(pa.nCoarseIterE, 99);
  EXPECT_EQ(pa.nCoarseIterQ, 17);
  EXPECT_EQ(pa.MaxR, 3.5);
  pa.Points = &P;
  pa.ExistBas = &exist;
  pa.eNum = 2;
  pa.MaxR = 1000;
  pa.ApproximateNonProgression = false;
  TDoubleLists curves;
  curves.Add(v->GetCopyList());
  auto plain = pa.GenBestExpsAccountingExistingBasis(curves, 0, false);
  ASSERT_EQ(plain->Count(), 1);
  EXPECT_EQ(plain->Get(0)->GeneralExps->Count(), 2);
  auto full = pa.GenBestExpsAccountingExistingBasis(curves, 0, true);
  ASSERT_EQ(full->Count(), 1);
  EXPECT_EQ(full->Get(0)->GeneralExps->Count(), 4);
  EXPECT_EQ(full->Get(0)->GeneralExps->GetItems(0), 2.0);
  // Existing primitives carry stored coefficient × fitted weight of their function.
  const double w = full->Get(0)->GeneralCoefs->GetItems(0) / 0.4;
  EXPECT_NEAR(full->Get(0)->GeneralCoefs->GetItems(1), 0.6 * w, 1e-12);
  EXPECT_LT(full->Get(0)->Dispers, 1e-3);
}

TEST(GaussFit, RefinementRespectsTheRatioLimitAndItsCaps) {
  // F wants the second exponent at 1.1, closer to the first (1.0) than the ratio limit 1.3.
  const TExpsObjective F = [](const std::vector<double>& a) { return (a[1] - 1.1) * (a[1] - 1.1) + (a[0] - 1.0) * (a[0] - 1.0); };
  TExponentRefinement r;
  r.pFirst = 0;
  r.pLast = 3;
  r.SweepLimit = 100;
  r.Damping = 0.6;
  r.LowerBound = 0.001;
  r.RatioLimit = 1.3;
  r.UpperBound = 1e8;
  r.CurvatureThreshold = 1e-12;
  r.Convergence = 1e-12;
  std::vector<double> a = {1.0, 2.0};
  RefineExponents(a, F, r);
  EXPECT_GE(a[1] / a[0], 1.3);
  EXPECT_NEAR(a[1], 1.4, 1e-9);  // one damped step to 1.4; the next (to 1.22) is refused

  // A step that makes F worse is undone and the exponent counts as settled: the same step would
  // otherwise be computed again for ever.  (On −(x − 2)² from 1 with δ = 0.1 the step goes to
  // 1.57, where F is higher.)
  int worse = 0;
  const TExpsObjective concave = [&worse](const std::vector<double>& x) {
    ++worse;
    return -(x[0] - 2) * (x[0] - 2);
  };
  r.pFirst = r.pLast = 1;
  r.SweepLimit = 3;
  std::vector<double> c = {1.0};
  RefineExponents(c, concave, r);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_LT(worse, 30);

  // An objective that never settles ends at the sweep limit.
  int calls = 0;
  const TExpsObjective noisy = [&calls](const std::vector<double>&) { return static_cast<double>(++calls % 7); };
  r.pFirst = r.pLast = 0;
  r.SweepLimit = 5;
  std::vector<double> b = {1.0, 3.0};
  RefineExponents(b, noisy, r);
  EXPECT_LT(calls, 5 * (2 * 4 * 1000 + 1) + 10);  // bounded however the steps go
}

TEST(GaussFit, FailedFitsGiveTheFailureValueAndAnEmptyResult) {
  // A curve with a value that is not a number: no set gives a fit.
  const std::vector<double> grid = DefaultRadialGrid();
  const TDoubleList P(grid);
  TDoubleLists curves;
  auto v = std::make_unique<TDoubleList>();
  for (double r : grid) v->Add(r * std::exp(-r));
  v->SetItems(100, std::nan(""));
  curves.Add(std::move(v));
  EXPECT_FALSE(TBasisGenerator::ApproxByCoefs(P, *curves.Get(0), List({0.5, 2.0}), 1));
  auto f = TBasisGenerator::GenBestExps(P, curves, 0, 2, true, 0, 1, 0.1, 0.3, 1.3, 1.5, nullptr);
  EXPECT_EQ(f->Count(), 0);
  // The search keeps its start point when every point fails (dispersion 100 is never better).
  TEvenTemperedSearch s;
  s.n = 2;
  s.First0 = 0.3;
  s.Ratio0 = 2.0;
  s.Elo = 0.1;
  s.Ehi = 1.0;
  s.nE = 5;
  s.Qlo = 1.5;
  s.Qhi = 3.0;
  s.nQ = 5;
  s.Passes = 2;
  s.LaterE = s.LaterQ = 3;
  s.Emin = 0.1;
  s.Qmin = 1.5;
  const auto set = SearchEvenTempered(s, [](const std::vector<double>&) { return 100.0; });
  EXPECT_EQ(set, (std::vector<double>{0.3, 0.6}));
}

TEST(GaussFit, ThreadsDoNotChangeTheResult) {
  TDoubleList e, c;
  for (int k = 0; k < 5; ++k) {
    e.Add(0.07 * std::pow(3.1, k));
    c.Add(1.0 / (k + 1));
  }
  const int before = TBasisGenerator::GetSearchThreads();
  TBasisGenerator::SetSearchThreads(1);
  auto one = TBasisGenerator::GenBest(e, c, 0, 0, 1e7);
  TBasisGenerator::SetSearchThreads(4);
  auto four = TBasisGenerator::GenBest(e, c, 0, 0, 1e7);
  TBasisGenerator::SetSearchThreads(before);
  ASSERT_TRUE(one->GeneralExps && four->GeneralExps);
  EXPECT_EQ(one->GeneralExps->lst->Items(), four->GeneralExps->lst->Items());
  EXPECT_EQ(one->Dispers, four->Dispers);
}

// Presses Cancel at the n-th message pump after arming.
class CancelAfter : public IProgressHook {
 public:
  explicit CancelAfter(int n) : n_(n) {}
  void ProcessMessages() override {
    if (armed && ++calls == n_) CancelProgress();
  }
  bool armed = false;
  int calls = 0;

 private:
  int n_;
};

TEST(GaussFit, GenBestCanBeCancelled) {
  TDoubleList e, c;
  for (int k = 0; k < 7; ++k) {
    e.Add(0.05 * std::pow(2.5, k));
    c.Add(0.2);
  }
  // One thread: the grid passes report 600 times (every 16 points and at each pass's end), so
  // the 605th report falls in the refinement.  Then the parallel passes.
  const int before = TBasisGenerator::GetSearchThreads();
  for (auto [threads, at] : {std::pair{1, 3}, std::pair{1, 605}, std::pair{0, 3}}) {
    TBasisGenerator::SetSearchThreads(threads);
    CancelAfter hook(at);
    IProgressHook* old = SetProgressHook(&hook);
    ShowProgress("fit", true);
    hook.armed = true;
    EXPECT_THROW(TBasisGenerator::GenBest(e, c, 0, 0, 1e7), EInterrupted) << at;
    hook.armed = false;
    HideProgress();
    SetProgressHook(old);
    EXPECT_EQ(hook.calls, at);
  }
  TBasisGenerator::SetSearchThreads(before);
}

TEST(GaussFit, NewBasesFromAGeneralBasis) {
  // One s function (two primitives) on an atom; GetNewBasis refits it with seven primitives.
  TAtom atom(0, 0, 0, "H");
  TGeneralBasis ori;
  TGeneralAtomicBasis* ab = ori.Add(std::make_unique<TGeneralAtomicBasis>(&atom));
  for (double occ : {1.5, 1.6}) {
    auto f = std::make_unique<TGeneralBasisFunction>();
    auto set = std::make_unique<TGeneralExps>(0, 0);
    set->lst->Add(1.2);
    set->lst->Add(0.3);
    f->SetOwnGeneralExps(std::move(set));
    f->GeneralCoefs = std::make_unique<TDoubleList>(std::vector<double>{0.4, 0.7});
    f->L = 0;
    f->ParentAtom = &atom;
    f->NaturalOcc = occ;
    f->Norm();
    ab->AttachBasisFunction(std::move(f));
  }
  auto nb = TBasisGenerator::GetNewBasis(ori, atom);
  ASSERT_EQ(nb->Count(), 1);
  const TGeneralAtomicBasis& a = *nb->Get(0);
  EXPECT_NE(a.ParentAtom, &atom);  // a copy of the atom, owned by the result
  EXPECT_EQ(a.ParentAtom->Name, "H");
  ASSERT_EQ(a.GeneralBasisFunctions.Count(), 2);
  EXPECT_EQ(a.GeneralExpses.GetWithL(0)->Count(), 14);
  // Each new function overlaps its source almost exactly.
  for (int i = 0; i < 2; ++i) {
    const TGeneralBasisFunction& g = *a.GeneralBasisFunctions.Get(i);
    EXPECT_GT(std::fabs(TBasisCalculator::GetOverlapWithReNorm(*ab->GeneralBasisFunctions.Get(i), g)), 0.99999);
  }
  // Occupation 1.5 is not above 1.5: only the second function is refitted.
  auto rc = TBasisGenerator::GetNewBasisRc(ori, atom, 2.0, 1.5);
  ASSERT_EQ(rc->Get(0)->GeneralBasisFunctions.Count(), 1);
  const TGeneralBasisFunction& g = *rc->Get(0)->GeneralBasisFunctions.Get(0);
  EXPECT_EQ(g.NaturalOcc, 1.6);
  EXPECT_EQ(g.Comment, FloatToStr(1 / g.OverlapWithOri));
  // An atom without an atomic basis gives an empty one.
  TAtom other;
  auto empty = TBasisGenerator::GetNewBasis(ori, other);
  ASSERT_EQ(empty->Count(), 1);
  EXPECT_EQ(empty->Get(0)->GeneralBasisFunctions.Count(), 0);
}

}  // namespace
}  // namespace zt
