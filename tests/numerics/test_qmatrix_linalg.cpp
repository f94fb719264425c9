// Inversion, overlap from MO coefficients, S^-1/2, eigenproblems, SVDs and solves of TQMatrix,
// on both the dependency's path and the LAPACK path, checked against reference LAPACK.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/progress.h"
#include "numerics/lapack.h"
#include "numerics/lusolve.h"
#include "numerics/qmatrix_linalg.h"
#include "tests/numerics/numerics_test_util.h"

using namespace zt;
using zt_test::RandomQMatrix;

namespace {

// Fills a new zero matrix row by row; a row shorter than the list count leaves its remaining
// entries at zero.
std::unique_ptr<TQMatrix> Make(std::initializer_list<std::initializer_list<double>> rows) {
  auto m = std::make_unique<TQMatrix>(static_cast<int>(rows.size()));
  int i = 0;
  for (const auto& r : rows) {
    int j = 0;
    for (double v : r) m->SetItem(i, j++, v);
    ++i;
  }
  return m;
}

// A random symmetric positive definite matrix: B B^T + n I.
std::unique_ptr<TQMatrix> RandomSpd(int n, unsigned seed) {
  // Each entry is summed in long double and written to both (i,j) and (j,i) from one value, so S
  // is exactly symmetric; adding n to the diagonal of B Bᵀ makes it positive definite.
  auto b = RandomQMatrix(n, seed);
  auto s = std::make_unique<TQMatrix>(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      long double t = 0;
      for (int k = 0; k < n; ++k) t += static_cast<long double>(b->GetItem(i, k)) * b->GetItem(j, k);
      const double v = static_cast<double>(t) + (i == j ? n : 0.0);
      s->SetItem(i, j, v);
      s->SetItem(j, i, v);
    }
  return s;
}

// Largest elementwise difference over a's size; b must be at least that large.
double MaxAbsDiff(const TQMatrix& a, const TQMatrix& b) {
  double d = 0;
  for (int i = 0; i < a.Size(); ++i)
    for (int j = 0; j < a.Size(); ++j) d = std::max(d, std::fabs(a.GetItem(i, j) - b.GetItem(i, j)));
  return d;
}

// ||U diag(W) V^T - M||_max
double SvdResidual(const TQMatrix& m, const TQMatrix& u, const TQMatrix& v, const TOneDList& w) {
  // Term k is U(i,k)·w_k·V(j,k), so the right singular vectors are the columns of v; long double
  // accumulation keeps summation error down for the 150x150 case.
  const int n = m.Size();
  double d = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      long double s = 0;
      for (int k = 0; k < n; ++k) s += static_cast<long double>(u.GetItem(i, k)) * w[k] * v.GetItem(j, k);
      d = std::max(d, std::fabs(static_cast<double>(s) - m.GetItem(i, j)));
    }
  return d;
}

// Reference LAPACK, loaded at run time for these tests only.
struct TRefLapack {
  using Dsyev = void (*)(const char*, const char*, const int*, double*, const int*, double*, double*, const int*, int*,
                         size_t, size_t);
  void* handle = nullptr;
  Dsyev dsyev = nullptr;
  TLapackEntries entries;
  // The names are tried in order and the first library that loads is kept; if none loads, dsyev
  // and entries stay empty and Ok() is false, so tests skip.
  TRefLapack() {
    for (const char* name : {"liblapack.so.3", "libopenblas.so.0"}) {
      handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (handle) break;
    }
    if (!handle) return;
    // The two trailing size_t parameters carry the lengths of the two character arguments, passed
    // as 1 in the call below.
    dsyev = reinterpret_cast<Dsyev>(dlsym(handle, "dsyev_"));
    entries = LapackEntriesFromHandle(handle);
  }
  // Needs dsyev for the reference values and dsyevd and dgesdd among the entries handed to the
  // code under test.
  bool Ok() const { return dsyev && entries.dsyevd && entries.dgesdd; }
  // eigenvalues ascending of a symmetric matrix
  std::vector<double> Eigenvalues(const TQMatrix& m) const {
    const int n = m.Size();
    // Copied column-major, a[j·n + i] = M(i,j), the layout LAPACK reads.
    std::vector<double> a(static_cast<size_t>(n) * n), w(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a[static_cast<size_t>(j) * n + i] = m.GetItem(i, j);
    // A fixed workspace of 12n doubles, so no size query call is made first.
    int lwork = 3 * n * 4, info = 0;
    std::vector<double> work(lwork);
    // "N" asks for eigenvalues only and "U" for the upper triangle; w comes back ascending.
    dsyev("N", "U", &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
    return w;
  }
};

// Built once on first use and shared by every test in the file.
const TRefLapack& RefLapack() {
  static TRefLapack ref;
  return ref;
}

// Alglib runs the code under test with empty LAPACK entries, Lapack with the reference library's
// entries.
enum class Path { Alglib, Lapack };

class QMatrixLinalg : public ::testing::TestWithParam<Path> {
 protected:
  // An empty TLapackEntries keeps the code under test off LAPACK; the reference entries send it to
  // LAPACK.
  void SetUp() override {
    if (GetParam() == Path::Lapack) {
      if (!RefLapack().Ok()) GTEST_SKIP() << "no LAPACK library on this machine";
      SetLapackEntries(RefLapack().entries);
    } else {
      SetLapackEntries(TLapackEntries{});
    }
  }
  // std::nullopt is passed after every test, undoing the choice made in SetUp.
  void TearDown() override { SetLapackEntries(std::nullopt); }
};

// Records how many message boxes were shown and the text and kind of the last one.
class CountingMessages : public IMessageHook {
 public:
  int count = 0;
  std::string text;
  TMessageKind kind = TMessageKind::Information;
  void ShowMessageBox(const std::string& t, const std::string&, TMessageKind k) override {
    ++count;
    text = t;
    kind = k;
  }
};

// Records every position it is given, in order.
class RecordingBar : public IProgressBar {
 public:
  std::vector<int> positions;
  void SetVisible(bool) override {}
  void SetMaximum(int) override {}
  int Minimum() const override { return 0; }
  void SetPosition(int p) override { positions.push_back(p); }
};

// Exposes the recording bar and counts waiting-animation switches on and off separately.
class RecordingProgress : public IProgressHook {
 public:
  RecordingBar bar;
  int waitingOn = 0, waitingOff = 0;
  IProgressBar* WindowBar() override { return &bar; }
  void SetWaiting(bool on) override { (on ? waitingOn : waitingOff)++; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(QMatrixInverse, SingularMatrixShowsTheMessageOnce) {
  CountingMessages hook;
  // The previous hook is restored at the end of the test.
  IMessageHook* old = SetMessageHook(&hook);
  auto m = Make({{1, 2}, {2, 4}});
  // Row 2 is twice row 1, so inversion fails, marks the input LinearDep and shows one error box.
  EXPECT_EQ(GetInverted(*m, true), nullptr);
  EXPECT_TRUE(m->LinearDep);
  EXPECT_EQ(hook.count, 1);
  EXPECT_EQ(hook.kind, TMessageKind::Error);
  EXPECT_EQ(hook.text,
            "MOLCAO matrix is linearly dependent!\n"
            "Therefore population analysis (Mulliken populations, bond orders, valences, etc) is impossible.\n"
            "Check that the number of basis functions = number of molecular orbitals.");
  // Further failures, including through GetPseudoInverted and GetOverlapMatrix, leave the count at
  // 1.
  EXPECT_EQ(GetInverted(*m, true), nullptr);
  EXPECT_EQ(GetPseudoInverted(*m, true), nullptr);
  EXPECT_EQ(GetOverlapMatrix(*m), nullptr);
  EXPECT_EQ(hook.count, 1);
  // without the message flag nothing is shown
  auto m2 = Make({{0, 0}, {0, 1}});
  EXPECT_EQ(GetInverted(*m2, false), nullptr);
  EXPECT_TRUE(m2->LinearDep);
  EXPECT_EQ(hook.count, 1);
  SetMessageHook(old);
}

TEST(QMatrixInverse, TrueInverseNotItsTranspose) {
  auto d = Make({{2, 0, 0}, {0, -4, 0}, {0, 0, 0.5}});
  auto di = GetInverted(*d, false);
  ASSERT_NE(di, nullptr);
  // Diagonal entries invert one by one, 2 → 0.5, −4 → −0.25, 0.5 → 2, all exact in binary.
  EXPECT_EQ(di->GetItem(0, 0), 0.5);
  EXPECT_EQ(di->GetItem(1, 1), -0.25);
  EXPECT_EQ(di->GetItem(2, 2), 2);
  EXPECT_EQ(di->GetItem(0, 1), 0);
  // The determinant is −2, giving [[−1.5, 0.5], [1, 0]]; the transpose would put 1 at (0,1), so
  // these checks tell the two apart.
  auto m = Make({{0, 1}, {2, 3}});
  auto mi = GetInverted(*m, false);
  ASSERT_NE(mi, nullptr);
  EXPECT_EQ(mi->GetItem(0, 0), -1.5);
  EXPECT_EQ(mi->GetItem(0, 1), 0.5);
  EXPECT_EQ(mi->GetItem(1, 0), 1);
  EXPECT_EQ(mi->GetItem(1, 1), 0);
  EXPECT_FALSE(m->LinearDep);
  // For an invertible matrix the pseudo-inverse must match the inverse.
  auto mp = GetPseudoInverted(*m, false);
  ASSERT_NE(mp, nullptr);
  EXPECT_LT(MaxAbsDiff(*mp, *mi), 1e-14);
}

TEST(QMatrixInverse, WellConditionedResidual) {
  const int n = 300;
  // Every entry of M·M⁻¹ must lie within 1e-9 of the identity.
  auto m = RandomQMatrix(n, 21, 5.0);
  auto mi = GetInverted(*m, false);
  ASSERT_NE(mi, nullptr);
  auto p = TQMatrix::Mult(m.get(), mi.get());
  double worst = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) worst = std::max(worst, std::fabs(p->GetItem(i, j) - (i == j ? 1.0 : 0.0)));
  EXPECT_LT(worst, 1e-9);
}

TEST(QMatrixInverse, EmptyAndNonFiniteMatrices) {
  TQMatrix empty;
  // An empty matrix inverts to an empty result rather than null.
  auto ei = GetInverted(empty, true);
  ASSERT_NE(ei, nullptr);
  EXPECT_EQ(ei->Size(), 0);
  auto nan = Make({{1, std::nan("")}, {0, 1}});
  // NaN reaches the second pivot: the matrix counts as singular
  EXPECT_EQ(GetInverted(*nan, false), nullptr);
  EXPECT_TRUE(nan->LinearDep);
}

TEST(QMatrixOverlap, UnitDiagonalAndSymmetricProduct) {
  const double c = std::cos(0.3), s = std::sin(0.3);
  auto rot = Make({{c, -s, 0}, {s, c, 0}, {0, 0, 1}});
  // A rotation's inverse is its transpose, so M⁻¹(M⁻¹)ᵀ is the identity.
  auto o = GetOverlapMatrix(*rot);
  ASSERT_NE(o, nullptr);
  EXPECT_LT(MaxAbsDiff(*o, *TQMatrix::CreateIdenty(3)), 1e-15);
  auto two = Make({{2, 0}, {0, 2}});
  auto o2 = GetOverlapMatrix(*two);
  ASSERT_NE(o2, nullptr);
  EXPECT_EQ(o2->GetItem(0, 0), 1);  // set, not computed (it would be 0.25)
  EXPECT_EQ(o2->GetItem(0, 1), 0);
  // off the diagonal S = M^-1 (M^-1)^T
  auto m = RandomQMatrix(12, 4, 3.0);
  auto so = GetOverlapMatrix(*m);
  auto mi = GetInverted(*m, false);
  ASSERT_NE(so, nullptr);
  ASSERT_NE(mi, nullptr);
  auto mit = mi->GetTransponented();
  auto ref = TQMatrix::Mult(mi.get(), mit.get());
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) {
      if (i == j) {
        EXPECT_EQ(so->GetItem(i, i), 1);
      } else {
        EXPECT_NEAR(so->GetItem(i, j), ref->GetItem(i, j), 1e-13);
        // Symmetry is required exactly, not within tolerance.
        EXPECT_EQ(so->GetItem(i, j), so->GetItem(j, i));
      }
    }
}

TEST(QMatrixOverlap, SingularGivesNothingWithoutMessage) {
  CountingMessages hook;
  IMessageHook* old = SetMessageHook(&hook);
  auto m = Make({{1, 2}, {2, 4}});
  // Unlike GetInverted with its flag set, the overlap route shows no box, even with a fresh hook.
  EXPECT_EQ(GetOverlapMatrix(*m), nullptr);
  EXPECT_TRUE(m->LinearDep);
  EXPECT_EQ(hook.count, 0);
  SetMessageHook(old);
}

TEST(QMatrixOverlap, ProgressFractionsAndWaitingAnimation) {
  RecordingProgress hook;
  IProgressHook* old = SetProgressHook(&hook);
  ShowProgress("overlap", false);
  SetProgressRange(0.0, 1000.0);  // positions in units of 1e-5 of a fraction
  // Positions set by ShowProgress and SetProgressRange are cleared so only the overlap's own calls
  // are compared.
  hook.bar.positions.clear();
  auto m = RandomQMatrix(20, 8, 2.0);
  auto s = GetOverlapMatrix(*m);
  ASSERT_NE(s, nullptr);
  std::vector<int> expected;
  for (int q = 1; q <= 20; ++q) expected.push_back(500 * q);  // 0.1 q / 20
  expected.push_back(60000);                                  // 10/20 + 0.1
  expected.push_back(110000);                                 // 20/20 + 0.1, not rescaled
  EXPECT_EQ(hook.bar.positions, expected);
  // Exactly one waiting animation is started and stopped around the computation.
  EXPECT_EQ(hook.waitingOn, 1);
  EXPECT_EQ(hook.waitingOff, 1);
  // the animation stops on the singular path too
  auto sing = Make({{1, 1}, {1, 1}});
  EXPECT_EQ(GetOverlapMatrix(*sing), nullptr);
  // The second waitingOff comes from the singular run.
  EXPECT_EQ(hook.waitingOff, 2);
  HideProgress();
  SetProgressHook(old);
}

TEST(QMatrixTransform, EquivalenceTransform) {
  auto m = Make({{1, 2}, {3, 4}});
  auto c = Make({{2, 1}, {1, 1}});
  auto r = GetEqivalentTransformed(*m, *c);
  ASSERT_NE(r, nullptr);
  // C M C^-1 with C^-1 = [[1, -1], [-1, 2]]: C M = [[5, 8], [4, 6]], times C^-1 = [[-3, 11], [-2, 8]]
  EXPECT_NEAR(r->GetItem(0, 0), -3, 1e-14);
  EXPECT_NEAR(r->GetItem(0, 1), 11, 1e-14);
  EXPECT_NEAR(r->GetItem(1, 0), -2, 1e-14);
  EXPECT_NEAR(r->GetItem(1, 1), 8, 1e-14);
  auto sing = Make({{1, 1}, {1, 1}});
  // A singular C gives null and marks C LinearDep.
  EXPECT_EQ(GetEqivalentTransformed(*m, *sing), nullptr);
  EXPECT_TRUE(sing->LinearDep);
  auto small = Make({{1}});
  // A C smaller than M also gives null.
  EXPECT_EQ(GetEqivalentTransformed(*m, *small), nullptr);
  // a larger C: the double sum runs over M's size only
  auto big = Make({{2, 1, 0}, {1, 1, 0}, {0, 0, 1}});
  // The result takes C's size 3; (0,1) is still 11 because big's top-left block equals c, and
  // (2,2) is 0 because C(2,k) is zero for every k below M's size.
  auto rb = GetEqivalentTransformed(*m, *big);
  ASSERT_NE(rb, nullptr);
  ASSERT_EQ(rb->Size(), 3);
  EXPECT_NEAR(rb->GetItem(0, 1), 11, 1e-14);
  EXPECT_NEAR(rb->GetItem(2, 2), 0, 1e-14);
}

TEST(QMatrixSolve, SolutionsAndFailures) {
  auto m = Make({{0, 1}, {1, 0}});
  auto x = SolveLinear(*m, {2, 3, 99});  // only the first Size values are used
  ASSERT_EQ(x->Count(), 2);
  // [[0,1],[1,0]] swaps the two values, so x = (3, 2).
  EXPECT_EQ((*x)[0], 3);
  EXPECT_EQ((*x)[1], 2);
  // SolveLinear2 returns a plain array and reports failure by returning it empty instead of
  // throwing.
  EXPECT_EQ(SolveLinear2(*m, {2, 3}), (TRealArray{3, 2}));
  auto s = Make({{1, 2}, {2, 4}});
  EXPECT_TRUE(SolveLinear2(*s, {1, 1}).empty());
  // For the singular matrix SolveLinear throws ESingularMatrix carrying "In DecompSolve".
  try {
    SolveLinear(*s, {1, 1});
    FAIL();
  } catch (const ESingularMatrix& e) {
    EXPECT_STREQ(e.what(), "In DecompSolve");
  }
  // a right-hand side shorter than the matrix
  EXPECT_THROW(SolveLinear(*m, {1}), ELimMismatch);
  EXPECT_TRUE(SolveLinear2(*m, {1}).empty());
  // An empty matrix with an empty right-hand side solves to an empty vector.
  EXPECT_EQ(SolveLinear(TQMatrix(), {})->Count(), 0);
  // the matrix is not changed
  EXPECT_EQ(m->GetItem(0, 1), 1);
}

TEST(QMatrixEigen, GeneralEigenproblemOfRotation) {
  auto r = Make({{0, -1}, {1, 0}});
  std::unique_ptr<TQMatrix> v;
  std::unique_ptr<TOneDList> w;
  // The eigenvalues are ±i: the false call yields w = (0, 0), their real parts, and the true call
  // (1, −1), their imaginary parts.
  EXPECT_TRUE(Eigen1(*r, v, w, false));
  ASSERT_EQ(w->Size(), 2);
  EXPECT_NEAR((*w)[0], 0, 1e-15);
  EXPECT_NEAR((*w)[1], 0, 1e-15);
  EXPECT_EQ(v->Size(), 2);
  EXPECT_TRUE(Eigen1(*r, v, w, true));
  EXPECT_NEAR((*w)[0], 1, 1e-15);
  EXPECT_NEAR((*w)[1], -1, 1e-15);
  // the metric makes no difference
  auto s = Make({{2, 0}, {0, 3}});
  std::unique_ptr<TQMatrix> vg;
  std::unique_ptr<TOneDList> wg;
  // With metric s the values and vectors are exactly those of Eigen1.
  EXPECT_TRUE(EigenGeneralized(*r, vg, wg, s.get(), true));
  EXPECT_EQ((*wg)[0], (*w)[0]);
  EXPECT_EQ(MaxAbsDiff(*vg, *v), 0);
  // a real non-symmetric case: M v = w v for every column
  auto a = Make({{2, 1, 0}, {0, 3, 1}, {0, 0, 5}});
  EXPECT_TRUE(Eigen1(*a, v, w, false));
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) {
      double s2 = 0;
      for (int j = 0; j < 3; ++j) s2 += a->GetItem(i, j) * v->GetItem(j, k);
      EXPECT_NEAR(s2, (*w)[k] * v->GetItem(i, k), 1e-13);
    }
}

TEST(QMatrixEigen, HouseholderQLSortsDescending) {
  auto d = Make({{1, 0, 0}, {0, 3, 0}, {0, 0, 2}});
  std::unique_ptr<TQMatrix> v;
  std::unique_ptr<TOneDList> w;
  // Values come back descending, 3, 2, 1, and the vector for 3 is ±e₁ because the 3 sits at index
  // 1.
  EXPECT_TRUE(EigenSymmetric(*d, v, w, true));
  EXPECT_EQ((*w)[0], 3);
  EXPECT_EQ((*w)[1], 2);
  EXPECT_EQ((*w)[2], 1);
  EXPECT_EQ(std::fabs(v->GetItem(1, 0)), 1);
  EXPECT_EQ(std::fabs(v->GetItem(2, 1)), 1);
  EXPECT_EQ(std::fabs(v->GetItem(0, 2)), 1);
  EXPECT_EQ(d->GetItem(1, 1), 3);  // unchanged
  // NaN: the solver's error, not a hang
  auto nan = Make({{1, std::nan("")}, {std::nan(""), 1}});
  EXPECT_THROW(EigenSymmetric(*nan, v, w, false), ERangeError);
  // An empty matrix succeeds with an empty value list.
  EXPECT_TRUE(EigenSymmetric(TQMatrix(), v, w, false));
  EXPECT_EQ(w->Size(), 0);
}

TEST_P(QMatrixLinalg, SymmetricEigenvaluesAgreeWithLapack) {
  if (!RefLapack().Ok()) GTEST_SKIP() << "no LAPACK library on this machine";
  const int n = 200;
  auto s = RandomSpd(n, 31);
  // The reference values are ascending.
  const std::vector<double> ref = RefLapack().Eigenvalues(*s);
  std::unique_ptr<TQMatrix> v1, v2;
  std::unique_ptr<TOneDList> w1, w2;
  ASSERT_TRUE(Eigen1Symm(*s, v1, w1));
  ASSERT_TRUE(EigenSymmetric(*s, v2, w2, false));
  for (int k = 0; k < n; ++k) {
    // Eigen1Symm returns ascending values like the reference and EigenSymmetric descending ones,
    // so index k of one meets n−1−k of the other.
    EXPECT_NEAR((*w1)[k], ref[k], 1e-10);
    EXPECT_NEAR((*w2)[n - 1 - k], ref[k], 1e-10);
  }
  // eigenvectors: orthonormal columns with S v = w v
  for (int k = 0; k < n; k += 37) {
    double nrm = 0;
    for (int i = 0; i < n; ++i) {
      long double t = 0;
      for (int j = 0; j < n; ++j) t += static_cast<long double>(s->GetItem(i, j)) * v1->GetItem(j, k);
      EXPECT_NEAR(static_cast<double>(t), (*w1)[k] * v1->GetItem(i, k), 1e-10);
      nrm += v1->GetItem(i, k) * v1->GetItem(i, k);
    }
    EXPECT_NEAR(nrm, 1, 1e-12);
  }
  // the two paths' vectors agree up to sign (the values are well separated here)
  for (int k = 0; k < n; k += 37) {
    const int k2 = n - 1 - k;
    // An eigenvector is fixed only up to sign, so the sign is taken from the first components of
    // each pair.
    const double sign = v1->GetItem(0, k) * v2->GetItem(0, k2) < 0 ? -1.0 : 1.0;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(v1->GetItem(i, k), sign * v2->GetItem(i, k2), 1e-9);
  }
}

TEST_P(QMatrixLinalg, SvdReconstructsAndSortsDescending) {
  // Singular values are non-negative and descending: diag(1, −2) gives 2 then 1.
  auto d = Make({{1, 0}, {0, -2}});
  std::unique_ptr<TQMatrix> u, v;
  std::unique_ptr<TOneDList> w;
  ASSERT_TRUE(SVD(*d, u, v, w));
  EXPECT_NEAR((*w)[0], 2, 1e-15);
  EXPECT_NEAR((*w)[1], 1, 1e-15);
  EXPECT_LT(SvdResidual(*d, *u, *v, *w), 1e-15);

  const int n = 150;
  auto m = RandomQMatrix(n, 77);
  ASSERT_TRUE(SVD(*m, u, v, w));
  EXPECT_LT(SvdResidual(*m, *u, *v, *w), 1e-10);
  for (int k = 1; k < n; ++k) EXPECT_GE((*w)[k - 1], (*w)[k]);
  // and the kit's own SVD
  std::unique_ptr<TQMatrix> u1, v1;
  std::unique_ptr<TOneDList> w1;
  // SVD1's values need not come sorted, so they are sorted descending before the comparison.
  ASSERT_TRUE(SVD1(*m, u1, v1, w1));
  EXPECT_LT(SvdResidual(*m, *u1, *v1, *w1), 1e-10);
  std::vector<double> sorted(w1->Data());
  std::sort(sorted.rbegin(), sorted.rend());
  for (int k = 0; k < n; ++k) EXPECT_NEAR(sorted[k], (*w)[k], 1e-10);
  // empty
  ASSERT_TRUE(SVD(TQMatrix(), u, v, w));
  EXPECT_EQ(w->Size(), 0);
  ASSERT_TRUE(SVD1(TQMatrix(), u, v, w));
  EXPECT_EQ(u->Size(), 0);
}

TEST_P(QMatrixLinalg, InverseSquareRootOfOverlap) {
  // A null input gives null.
  EXPECT_EQ(GetSm12(nullptr), nullptr);
  const int n = 40;
  auto s = RandomSpd(n, 5);
  auto x = GetSm12(s.get());
  ASSERT_NE(x, nullptr);
  auto xs = TQMatrix::Mult(x.get(), s.get());
  auto xsx = TQMatrix::Mult(xs.get(), x.get());
  // X = S^(−1/2) must satisfy X S X = I.
  EXPECT_LT(MaxAbsDiff(*xsx, *TQMatrix::CreateIdenty(n)), 1e-12);
  // symmetric, and the same on both paths
  auto xt = x->GetTransponented();
  EXPECT_LT(MaxAbsDiff(*x, *xt), 1e-12);
  // For diag(4, 0.25), S^(−1/2) = diag(0.5, 2).
  auto small = Make({{4, 0}, {0, 0.25}});
  auto r = GetSm12(small.get());
  ASSERT_NE(r, nullptr);
  EXPECT_NEAR(r->GetItem(0, 0), 0.5, 1e-15);
  EXPECT_NEAR(r->GetItem(1, 1), 2, 1e-14);
  EXPECT_NEAR(r->GetItem(0, 1), 0, 1e-15);
}

TEST_P(QMatrixLinalg, EmptyMatrices) {
  TQMatrix e;
  std::unique_ptr<TQMatrix> v;
  std::unique_ptr<TOneDList> w;
  // Both eigen routines accept an empty matrix and return empty results.
  EXPECT_TRUE(Eigen1(e, v, w, false));
  EXPECT_TRUE(Eigen1Symm(e, v, w));
  EXPECT_EQ(v->Size(), 0);
  auto r = GetSm12(&e);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Size(), 0);
}

// Each TEST_P runs once per path, named Alglib and Lapack by the lambda.
INSTANTIATE_TEST_SUITE_P(BothPaths, QMatrixLinalg, ::testing::Values(Path::Alglib, Path::Lapack),
                         [](const ::testing::TestParamInfo<Path>& i) {
                           return std::string(i.param == Path::Alglib ? "Alglib" : "Lapack");
                         });

TEST(QMatrixLinalgPaths, SameResultsOnBothPaths) {
  if (!RefLapack().Ok()) GTEST_SKIP() << "no LAPACK library on this machine";
  const int n = 60;
  auto s = RandomSpd(n, 13);
  // The same inputs run first without LAPACK and then with it; the results must agree within
  // 1e-10.
  SetLapackEntries(TLapackEntries{});
  auto a = GetSm12(s.get());
  std::unique_ptr<TQMatrix> va, ua;
  std::unique_ptr<TOneDList> wa, sa;
  Eigen1Symm(*s, va, wa);
  // va is passed again as SVD's V output, replacing the eigenvectors; only the values wa and sa
  // are compared.
  SVD(*s, ua, va, sa);
  SetLapackEntries(RefLapack().entries);
  auto b = GetSm12(s.get());
  std::unique_ptr<TQMatrix> vb, ub;
  std::unique_ptr<TOneDList> wb, sb;
  Eigen1Symm(*s, vb, wb);
  SVD(*s, ub, vb, sb);
  // The entries are reset before the checks, so a failing assertion cannot leave LAPACK selected.
  SetLapackEntries(std::nullopt);
  EXPECT_LT(MaxAbsDiff(*a, *b), 1e-10);
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR((*wa)[k], (*wb)[k], 1e-10);
    EXPECT_NEAR((*sa)[k], (*sb)[k], 1e-10);
  }
}

// From 128 functions the overlap goes through LAPACK (dgetrf, dgetri, dsyrk) when the library has
// them.  Both paths give the same matrix within 1e-10, refuse the same singular matrices and
// report the same progress.
TEST(QMatrixOverlapPaths, LapackAgreesWithTheExtendedPrecisionPath) {
  // Besides what Ok() checks, this test needs dgetrf, dgetri and dsyrk from the library.
  if (!RefLapack().Ok() || !RefLapack().entries.dgetrf || !RefLapack().entries.dgetri || !RefLapack().entries.dsyrk)
    GTEST_SKIP() << "no LAPACK library on this machine";
  struct TCase {
    const char* what;
    std::unique_ptr<TQMatrix> m;
  };
  std::vector<TCase> cases;
  cases.push_back({"random, 130", RandomQMatrix(130, 31, 3.0)});
  cases.push_back({"random, 257", RandomQMatrix(257, 32, 5.0)});
  // orbitals of a real overlap: M = S^-1/2 of a unit-diagonal S gives S back
  auto spd = RandomSpd(160, 33);
  auto unit = std::make_unique<TQMatrix>(160);
  for (int i = 0; i < 160; ++i)
    for (int j = 0; j < 160; ++j)
      unit->SetItem(i, j, spd->GetItem(i, j) / std::sqrt(spd->GetItem(i, i) * spd->GetItem(j, j)));
  cases.push_back({"S^-1/2 of an overlap, 160", GetSm12(unit.get())});
  for (TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.m, nullptr);
    // Each case is at least kOverlapLapackFrom in size, so the LAPACK branch is actually taken.
    ASSERT_GE(c.m->Size(), kOverlapLapackFrom);
    SetLapackEntries(TLapackEntries{});
    auto kit = GetOverlapMatrix(*c.m);
    SetLapackEntries(RefLapack().entries);
    auto lapack = GetOverlapMatrix(*c.m);
    SetLapackEntries(std::nullopt);
    ASSERT_NE(kit, nullptr);
    ASSERT_NE(lapack, nullptr);
    EXPECT_LT(MaxAbsDiff(*kit, *lapack), 1e-10);
    for (int i = 0; i < lapack->Size(); ++i) {
      // The diagonal must be exactly 1 and the lower triangle an exact mirror of the upper.
      EXPECT_EQ(lapack->GetItem(i, i), 1);
      for (int j = 0; j < i; ++j) ASSERT_EQ(lapack->GetItem(i, j), lapack->GetItem(j, i));
    }
  }
  // The overlap of S^(−1/2) of unit must give unit back.
  EXPECT_LT(MaxAbsDiff(*GetOverlapMatrix(*cases[2].m), *unit), 1e-10);

  // singular: an orbital of zeros; a value that is not a number
  for (bool nan : {false, true}) {
    SCOPED_TRACE(nan ? "NaN" : "zero row");
    auto m = RandomQMatrix(140, 34, 3.0);
    // One NaN at (70,3), or an all-zero row 90, must make the LAPACK path refuse the matrix and
    // mark it LinearDep.
    if (nan)
      m->SetItem(70, 3, std::nan(""));
    else
      for (int j = 0; j < 140; ++j) m->SetItem(90, j, 0.0);
    SetLapackEntries(RefLapack().entries);
    EXPECT_EQ(GetOverlapMatrix(*m), nullptr);
    SetLapackEntries(std::nullopt);
    EXPECT_TRUE(m->LinearDep);
  }

  // the same progress positions and one waiting animation on both paths
  std::vector<int> positions[2];
  for (int path = 0; path < 2; ++path) {
    RecordingProgress hook;
    IProgressHook* old = SetProgressHook(&hook);
    ShowProgress("overlap", false);
    SetProgressRange(0.0, 1000.0);
    hook.bar.positions.clear();
    auto m = RandomQMatrix(130, 35, 2.0);
    // Path 0 runs without LAPACK entries and path 1 with the reference ones.
    SetLapackEntries(path == 0 ? TLapackEntries{} : RefLapack().entries);
    EXPECT_NE(GetOverlapMatrix(*m), nullptr);
    SetLapackEntries(std::nullopt);
    positions[path] = hook.bar.positions;
    EXPECT_EQ(hook.waitingOn, 1);
    EXPECT_EQ(hook.waitingOff, 1);
    HideProgress();
    SetProgressHook(old);
  }
  // Both paths must report identical progress positions.
  EXPECT_EQ(positions[0], positions[1]);
}
