// Decompositions, solves, inverse and pseudo-inverse of the dense kit.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "core/errors.h"
#include "core/progress.h"
#include "numerics/dens_matrix.h"
#include "numerics/dens_solver.h"
#include "tests/numerics/numerics_test_util.h"

using namespace zt;
using zt_test::LinAlgMessage;

namespace {

// Builds a double-typed square matrix named "Cij" from nested row lists, filling it through
// 1-based Put. The sym flag goes straight to the constructor.
std::unique_ptr<TSqDensMatrix> Square(std::initializer_list<std::initializer_list<double>> rows,
                                      TElemOrd order = TElemOrd::eoRow, bool sym = false) {
  const int n = static_cast<int>(rows.size());
  auto m = std::make_unique<TSqDensMatrix>(n, sym, order, TTypeEl::teDouble, "Cij");
  int r = 1;
  for (const auto& row : rows) {
    int c = 1;
    for (double v : row) m->Put(v, r, c++);
    ++r;
  }
  return m;
}

// Builds a seeded n×n double matrix: the same seed gives the same values, and diag is added to
// each diagonal entry.
std::unique_ptr<TSqDensMatrix> Random(int n, unsigned seed, double diag = 0.0) {
  zt_test::TUniformValues<> u(seed);
  auto m = std::make_unique<TSqDensMatrix>(n, false, TElemOrd::eoRow, TTypeEl::teDouble, "R");
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) m->Put(u() + (r == c ? diag : 0.0), r, c);
  return m;
}

// Reads one element as a double. If Get writes nothing, as for a complex matrix, 0 comes back.
double Get(const TDensMatrix& m, int r, int c) {
  double x = 0;
  m.Get(x, r, c);
  return x;
}

}  // namespace

// Column 1 of {{0,1},{2,3}} has its largest entry in row 2, so rows 1 and 2 swap, and the last
// step records its own row. The stored factors are Crout-style: the lower part holds the pivots, 2
// and 1, and the upper part holds 3/2 = 1.5 over a unit diagonal. A perm vector made with size 1
// is resized to 2.
TEST(DensLU, PivotsAndFactorsOfSmallMatrix) {
  for (TElemOrd order : {TElemOrd::eoRow, TElemOrd::eoClmn}) {
    auto a = Square({{0, 1}, {2, 3}}, order);
    TDensVector perm(1, TTypeEl::teInteger, "perm");
    a->LU_Decomposition(perm);
    ASSERT_EQ(perm.Dim(), 2);
    EXPECT_EQ(perm.Int()[0], 2);
    EXPECT_EQ(perm.Int()[1], 2);
    EXPECT_EQ(Get(*a, 1, 1), 2);
    EXPECT_EQ(Get(*a, 2, 1), 0);
    EXPECT_EQ(Get(*a, 2, 2), 1);
    EXPECT_EQ(Get(*a, 1, 2), 1.5);
  }
}

TEST(DensLU, SingularThresholdAndMessages) {
  auto a = Square({{1, 2}, {1, 2}});
  TDensVector perm(2, TTypeEl::teInteger, "perm");
  // Equal rows leave a zero second pivot.
  EXPECT_EQ(LinAlgMessage([&] { a->LU_Decomposition(perm); }),
            "TSqDensMatrix(Cij):Матрица сингулярна. Невозможно выполнить LU разложение");
  // The cut-off for a usable pivot lies between 1e-295, which is refused, and 1e-290, which is
  // accepted. An empty message means the call raised nothing.
  auto tiny = Square({{1e-290, 0}, {0, 1}});
  EXPECT_EQ(LinAlgMessage([&] { tiny->LU_Decomposition(perm); }), "");
  auto tinier = Square({{1e-295, 0}, {0, 1}});
  EXPECT_FALSE(LinAlgMessage([&] { tinier->LU_Decomposition(perm); }).empty());
  // non-finite pivots count as singular instead of filling the result with NaN
  auto nan = Square({{std::nan(""), 1}, {1, 1}});
  EXPECT_FALSE(LinAlgMessage([&] { nan->LU_Decomposition(perm); }).empty());
  auto inf = Square({{INFINITY, 1}, {1, 1}});
  EXPECT_FALSE(LinAlgMessage([&] { inf->LU_Decomposition(perm); }).empty());
  // The permutation vector must be integer-typed, and the message names it.
  TDensVector realPerm(2, TTypeEl::teDouble, "VP");
  EXPECT_EQ(LinAlgMessage([&] { tiny->LU_Decomposition(realPerm); }),
            "TSqDensMatrix(Cij):Вектор перестановок VP должен быть целочисленным");
  // The element type is checked before any factoring.
  TSqDensMatrix im(2, false, TElemOrd::eoRow, TTypeEl::teInteger, "I");
  EXPECT_EQ(LinAlgMessage([&] { im.LU_Decomposition(perm); }),
            "TSqDensMatrix(I):Нельзя выполнять декомпозицию или решение систем линейных уравнений с "
            "целочисленными матрицами");
}

TEST(DensLU, RowAndColumnStorageGiveTheSameFactors) {
  // 400 is large enough for the row-storage path to share its steps between threads.
  for (int n : {40, 400}) {
    auto a = Random(n, 7);
    auto b = std::make_unique<TSqDensMatrix>(1, false, TElemOrd::eoRow, TTypeEl::teDouble, "B");
    // b copies a and then switches to column storage. The factors and permutations are compared
    // exactly, so both storage paths must do the same arithmetic in the same order.
    b->Assign(*a);
    b->SetElemOrd(TElemOrd::eoClmn);
    TDensVector pa(1, TTypeEl::teInteger, "pa"), pb(1, TTypeEl::teInteger, "pb");
    a->LU_Decomposition(pa);
    b->LU_Decomposition(pb);
    for (int i = 1; i <= n; ++i) ASSERT_EQ(pa.Int()[i - 1], pb.Int()[i - 1]);
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c) ASSERT_EQ(a->D(r, c), b->D(r, c)) << n << ": " << r << "," << c;
  }
}

TEST(DensLDL, FactorsAndFailures) {
  auto a = Square({{4, 2}, {2, 3}}, TElemOrd::eoRow, true);
  // D1 = 4, L21 = 2/4 = 0.5, and D2 = 3 - 0.5·2 = 2. D sits on the diagonal, and L is mirrored
  // into the upper triangle.
  a->LDL_Decomposition();
  EXPECT_EQ(Get(*a, 1, 1), 4);
  EXPECT_EQ(Get(*a, 2, 2), 2);
  EXPECT_EQ(Get(*a, 2, 1), 0.5);
  EXPECT_EQ(Get(*a, 1, 2), 0.5);
  // a 3x3 case against L D L^T
  auto b = Square({{4, 2, -2}, {2, 10, 2}, {-2, 2, 6}}, TElemOrd::eoRow, true);
  b->LDL_Decomposition();
  const double d[3] = {Get(*b, 1, 1), Get(*b, 2, 2), Get(*b, 3, 3)};
  const double orig[3][3] = {{4, 2, -2}, {2, 10, 2}, {-2, 2, 6}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      // L has an implied unit diagonal, so the diagonal of the stored result is read as D, not as
      // L.
      for (int k = 1; k <= std::min(i, j); ++k) {
        const double lik = k == i ? 1.0 : Get(*b, i, k);
        const double ljk = k == j ? 1.0 : Get(*b, j, k);
        s += lik * d[k - 1] * ljk;
      }
      EXPECT_NEAR(s, orig[i - 1][j - 1], 1e-13);
      EXPECT_EQ(Get(*b, i, j), Get(*b, j, i));
    }
  // The leading pivot is 0, so the factoring stops with the singular message.
  auto z = Square({{0, 1}, {1, 0}}, TElemOrd::eoRow, true);
  EXPECT_EQ(LinAlgMessage([&] { z->LDL_Decomposition(); }),
            "TSqDensMatrix(Cij):Матрица сингулярна. Невозможно выполнить LDL разложение");
  // Same values as the first case but built without the symmetry flag: refusal depends on the
  // flag, not on the values.
  auto ns = Square({{4, 2}, {2, 3}});
  EXPECT_EQ(LinAlgMessage([&] { ns->LDL_Decomposition(); }),
            "TSqDensMatrix(Cij):LDL разложение невозможно, т.к. матрица Cij не явдяется сииметрической");
  TSqDensMatrix c(2, false, TElemOrd::eoRow, TTypeEl::teComplex, "C");
  EXPECT_EQ(LinAlgMessage([&] { c.LDL_Decomposition(); }),
            "TSqDensMatrix(C):LDL разложение реализовано только для матриц с элеметами типа teDouble");
}

TEST(DensQR, ReflectionsGiveRAndPermutation) {
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> u(-1, 1);
  const int m = 5, n = 3;
  TDensMatrix a(m, n, TElemOrd::eoRow, TTypeEl::teDouble, "A");
  for (int r = 1; r <= m; ++r)
    for (int c = 1; c <= n; ++c) a.Put(u(gen) * c, r, c);  // column 3 largest: pivot first
  TDensMatrix orig(1, 1, TElemOrd::eoRow, TTypeEl::teDouble, "O");
  orig.Assign(a);
  TDensVector vp(1, TTypeEl::teInteger, "VP"), vh(1, TTypeEl::teDouble, "VH");
  int largest = 1;
  double best = -1;
  for (int c = 1; c <= n; ++c) {
    double ss = 0;
    for (int r = 1; r <= m; ++r) ss += Get(a, r, c) * Get(a, r, c);
    if (ss > best) {
      best = ss;
      largest = c;
    }
  }
  // a is overwritten by R and the reflections. vp receives the column order, and vh the data MultQ
  // needs to apply the reflections.
  a.QR_Decomposition(vp, vh);
  ASSERT_EQ(vp.Dim(), n);
  EXPECT_EQ(vp.Int()[0], largest);
  // The first pivot column is the one of largest norm, so |R(1,1)| equals that norm.
  EXPECT_NEAR(std::fabs(Get(a, 1, 1)), std::sqrt(best), 1e-14);
  // Q^T applied to the permuted original columns gives the columns of R
  for (int j = 1; j <= n; ++j) {
    TDensVector x(m, TTypeEl::teDouble, "x");
    // Takes the original column that the permutation placed at position j.
    for (int r = 1; r <= m; ++r) x.Put(Get(orig, r, vp.Int()[j - 1]), r);
    x.MultQ(a, vp, vh);
    for (int r = 1; r <= m; ++r) {
      const double expected = r <= j ? Get(a, r, j) : 0.0;
      EXPECT_NEAR(x.Dbl()[r - 1], expected, 1e-13) << r << "," << j;
    }
  }
  // |R(i,i)| does not grow down the diagonal
  EXPECT_GE(std::fabs(Get(a, 1, 1)), std::fabs(Get(a, 2, 2)));
  // Every column norm is 0, so no pivot exists.
  TDensMatrix zero(2, 2, TElemOrd::eoRow, TTypeEl::teDouble, "Z");
  EXPECT_EQ(LinAlgMessage([&] { zero.QR_Decomposition(vp, vh); }),
            "TDensMatrix(Z):Матрица сингулярна. Невозможно выполнить QR разложение");
}

TEST(DensSVD, RectangularDecompositionReconstructs) {
  TDensMatrix a(3, 2, TElemOrd::eoRow, TTypeEl::teDouble, "A");
  const double v[3][2] = {{1, 2}, {3, 4}, {5, 6}};
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) a.Put(v[r - 1][c - 1], r, c);
  TDensMatrix vm(1, 1, TElemOrd::eoRow, TTypeEl::teDouble, "V");
  TDensVector s(1, TTypeEl::teDouble, "S");
  int err = -1;
  // On success, a is overwritten by U (3×2), vm becomes V (2×2), s holds the singular values and
  // err is 0.
  a.SVD_Decomposition(vm, s, err);
  EXPECT_EQ(err, 0);
  ASSERT_EQ(s.Dim(), 2);
  ASSERT_EQ(vm.Rows(), 2);
  ASSERT_EQ(a.Rows(), 3);
  for (int i = 1; i <= 2; ++i) EXPECT_GE(s.Dbl()[i - 1], 0.0);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) {
      double x = 0;
      // Rebuilds the input as the sum over k of U(r,k)·S(k)·V(c,k).
      for (int k = 1; k <= 2; ++k) x += Get(a, r, k) * s.Dbl()[k - 1] * Get(vm, c, k);
      EXPECT_NEAR(x, v[r - 1][c - 1], 1e-13);
    }
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) {
      double uu = 0;
      // The columns of U must be orthonormal.
      for (int r = 1; r <= 3; ++r) uu += Get(a, r, i) * Get(a, r, j);
      EXPECT_NEAR(uu, i == j ? 1.0 : 0.0, 1e-13);
    }
}

TEST(DensSVD, ValuesAreNotSorted) {
  // diag(1, 3): the values come back in the order in which they converge
  TDensMatrix a(2, 2, TElemOrd::eoRow, TTypeEl::teDouble, "A");
  a.Put(1.0, 1, 1);
  a.Put(-3.0, 2, 2);
  TDensMatrix vm(1, 1, TElemOrd::eoRow, TTypeEl::teDouble, "V");
  TDensVector s(1, TTypeEl::teDouble, "S");
  int err = -1;
  // S holds 1 and 3, with no negative value. The sign of -3 must be carried by U or V.
  a.SVD_Decomposition(vm, s, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(s.Dbl()[0], 1);
  EXPECT_EQ(s.Dbl()[1], 3);
  // U diag(S) V^T gives back the input, the negative entry included
  const double orig[2][2] = {{1, 0}, {0, -3}};
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) {
      double x = 0;
      for (int k = 1; k <= 2; ++k) x += Get(a, r, k) * s.Dbl()[k - 1] * Get(vm, c, k);
      EXPECT_NEAR(x, orig[r - 1][c - 1], 1e-15);
    }
}

TEST(DensSVD, RefusedShapesAndStorage) {
  TDensMatrix wide(2, 3, TElemOrd::eoRow, TTypeEl::teDouble, "W");
  TDensMatrix vm(1, 1, TElemOrd::eoRow, TTypeEl::teDouble, "V");
  TDensVector s(1, TTypeEl::teDouble, "S");
  int err = 0;
  // More columns than rows is refused with a linear-algebra error.
  EXPECT_FALSE(LinAlgMessage([&] { wide.SVD_Decomposition(vm, s, err); }).empty());
  TDensMatrix cs(3, 2, TElemOrd::eoClmn, TTypeEl::teDouble, "C");
  // Row storage only: column storage is refused with an Exception that is not an ELinAlg. A call
  // that returns normally fails the test.
  try {
    cs.SVD_Decomposition(vm, s, err);
    FAIL();
  } catch (const ELinAlg&) {
    FAIL() << "not an ELinAlg";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "SVD реализовано только для строчного хранения матриц");
  }
}

TEST(DensSVD, NaNInputEndsWithoutHanging) {
  TDensMatrix a(3, 3, TElemOrd::eoRow, TTypeEl::teDouble, "A");
  a.SetAll(1.0);
  a.Put(std::nan(""), 2, 2);
  TDensMatrix vm(1, 1, TElemOrd::eoRow, TTypeEl::teDouble, "V");
  TDensVector s(1, TTypeEl::teDouble, "S");
  int err = 0;
  // The test only requires that the call returns; err is not checked.
  a.SVD_Decomposition(vm, s, err);  // whatever it reports, it returns
  SUCCEED();
}

TEST(DensSolve, InverseOfSmallMatrix) {
  std::unique_ptr<TSqDensMatrix> a = Square({{0, 1}, {2, 3}});
  // GetInverse works through the owning pointer, and the result is named "InvA". With det = -2,
  // the inverse of {{0,1},{2,3}} is (1/-2)·{{3,-1},{-2,0}} = {{-1.5,0.5},{1,0}}.
  GetInverse(a);
  EXPECT_EQ(a->Name(), "InvA");
  EXPECT_EQ(Get(*a, 1, 1), -1.5);
  EXPECT_EQ(Get(*a, 1, 2), 0.5);
  EXPECT_EQ(Get(*a, 2, 1), 1);
  EXPECT_EQ(Get(*a, 2, 2), 0);
}

TEST(DensSolve, SingularInverseLeavesTheInputObject) {
  std::unique_ptr<TSqDensMatrix> a = Square({{1, 2}, {2, 4}});
  TSqDensMatrix* const before = a.get();
  EXPECT_EQ(LinAlgMessage([&] { GetInverse(a); }),
            "TSqDensMatrix(Cij):Матрица сингулярна. Невозможно выполнить LU разложение");
  // After the singular error, the pointer still owns the same object.
  EXPECT_EQ(a.get(), before);
}

TEST(DensSolve, ReusesADecomposition) {
  auto a = Square({{2, 1}, {1, 3}});
  TDensVector x(2, TTypeEl::teDouble, "x"), b(2, TTypeEl::teDouble, "b"), p(2, TTypeEl::teInteger, "p");
  b.Put(3.0, 1);
  b.Put(4.0, 2);
  // true factors a in place and fills p. 2x + y = 3 and x + 3y = 4 give x = y = 1.
  SolveLinSystem(*a, x, b, true, p);
  EXPECT_NEAR(x.Dbl()[0], 1, 1e-15);
  EXPECT_NEAR(x.Dbl()[1], 1, 1e-15);
  b.Put(1.0, 1);
  b.Put(-2.0, 2);
  // false reuses the factors already in a and p instead of factoring again.
  SolveLinSystem(*a, x, b, false, p);  // 2x + y = 1, x + 3y = -2
  EXPECT_NEAR(x.Dbl()[0], 1, 1e-15);
  EXPECT_NEAR(x.Dbl()[1], -1, 1e-15);
  // A 3-element vector against a 2×2 matrix is refused, and the message reports both sizes.
  TDensVector bad(3, TTypeEl::teDouble, "bad");
  EXPECT_EQ(LinAlgMessage([&] { SolveLinSystem(*a, bad, b, false, p); }),
            "TSqDensMatrix(Cij):Система линейных уравнений не совместима по размерностям(Размерности: матрицы 2, "
            "вектора 3)");
  // An integer right-hand side against a real matrix is refused.
  TDensVector ib(2, TTypeEl::teInteger, "ib");
  EXPECT_EQ(LinAlgMessage([&] { SolveLinSystem(*a, x, ib, false, p); }),
            "TSqDensMatrix(Cij):Несовместимость по типам матрицы и векторов при решении СЛАУ");
  TSqDensMatrix im(2, false, TElemOrd::eoRow, TTypeEl::teInteger, "I");
  EXPECT_EQ(LinAlgMessage([&] { SolveLinSystem(im, x, b, true, p); }),
            "TSqDensMatrix(I):Нельзя решать СЛАУ с целочисленными матрицами");
}

TEST(DensSolve, LargeInverseResidual) {
  // large enough for the threaded column solves
  const int n = 300;
  // Adding 4 to the diagonal keeps the matrix well away from singular, so a tight residual can be
  // expected.
  std::unique_ptr<TSqDensMatrix> a = Random(n, 11, 4.0);
  auto orig = std::make_unique<TSqDensMatrix>(1, false, TElemOrd::eoRow, TTypeEl::teDouble, "O");
  orig->Assign(*a);
  GetInverse(a);
  double worst = 0;
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) {
      long double s = 0;
      // The products are summed in long double so that the check adds little rounding of its own.
      for (int k = 1; k <= n; ++k) s += static_cast<long double>(orig->D(r, k)) * a->D(k, c);
      worst = std::max(worst, std::fabs(static_cast<double>(s) - (r == c ? 1.0 : 0.0)));
    }
  EXPECT_LT(worst, 1e-9);
}

TEST(DensSolve, LargeInverseEqualsColumnSolves) {
  // The large-matrix path solves groups of columns on several threads; every value must be the
  // one that a plain solve of A x = e_j gives.
  const int n = 131;
  std::unique_ptr<TSqDensMatrix> a = Random(n, 12, 2.0);
  TSqDensMatrix lu(1, false, TElemOrd::eoRow, TTypeEl::teDouble, "LU");
  lu.Assign(*a);
  TDensVector perm(n, TTypeEl::teInteger, "p");
  // lu is factored separately so that each column solve reuses the same factors.
  lu.LU_Decomposition(perm);
  GetInverse(a);
  TDensVector x(n, TTypeEl::teDouble, "x"), e(n, TTypeEl::teDouble, "e");
  for (int j = 1; j <= n; ++j) {
    e.Clear();
    e.Put(1.0, j);
    SolveLinSystem(lu, x, e, false, perm);
    // Exact equality: sharing the columns between threads must not change any arithmetic.
    for (int r = 1; r <= n; ++r) ASSERT_EQ(a->D(r, j), x.Dbl()[r - 1]) << r << "," << j;
  }
}

TEST(DensSolve, PseudoInverse) {
  auto a = Square({{1, 0}, {0, 0}});
  // The pseudo-inverse of diag(1, 0) is diag(1, 0), and a return value of 0 marks success.
  EXPECT_EQ(GetPseudoInverse(*a), 0);
  EXPECT_NEAR(Get(*a, 1, 1), 1, 1e-15);
  EXPECT_NEAR(Get(*a, 1, 2), 0, 1e-15);
  EXPECT_NEAR(Get(*a, 2, 1), 0, 1e-15);
  EXPECT_NEAR(Get(*a, 2, 2), 0, 1e-15);
  auto b = Square({{0, 1}, {2, 3}});
  // For an invertible matrix, the pseudo-inverse agrees with the inverse computed above, up to
  // rounding.
  EXPECT_EQ(GetPseudoInverse(*b), 0);
  EXPECT_NEAR(Get(*b, 1, 1), -1.5, 1e-14);
  EXPECT_NEAR(Get(*b, 1, 2), 0.5, 1e-14);
  EXPECT_NEAR(Get(*b, 2, 1), 1, 1e-14);
  EXPECT_NEAR(Get(*b, 2, 2), 0, 1e-14);
  TSqDensMatrix c(2, false, TElemOrd::eoRow, TTypeEl::teComplex, "C");
  EXPECT_EQ(LinAlgMessage([&] { GetPseudoInverse(c); }),
            "TSqDensMatrix(C):В данной реализации возможно превдообращение только для вещественных матриц");
}

// A message pump that fails (the window layer raising from an event) while the inverse's
// worker threads run: the error reaches the caller once the workers are joined, instead of
// ending the program.
TEST(DensInverse, FailingMessagePumpDuringColumnSolvesReachesTheCaller) {
  const int n = 128;  // the smallest size that shares the columns between threads
  // Counts pump calls and throws EInterrupted on call number failAt.
  struct THook : IProgressHook {
    int calls = 0;
    int failAt = 0;
    void ProcessMessages() override {
      // Longer than the pump's 20 ms spacing, so that every call of the kit's pump gets here.
      std::this_thread::sleep_for(std::chrono::milliseconds(21));
      if (++calls == failAt) throw EInterrupted();
    }
  } hook;
  hook.failAt = n + 1;  // the LU pumps once per column; the next pump comes from the column solves
  std::unique_ptr<TSqDensMatrix> a = Random(n, 5, 4.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(21));  // an earlier pump is long past
  // Installs the hook, keeping the previous one so it can be restored after the call.
  IProgressHook* old = SetProgressHook(&hook);
  EXPECT_THROW(GetInverse(a), EInterrupted);
  SetProgressHook(old);
  // Exactly n + 1 calls means no pump ran after the one that threw.
  EXPECT_EQ(hook.calls, n + 1);
}
