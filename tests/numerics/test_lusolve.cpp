// Index-ranged arrays, the DECOMP/SOLVE linear solver, the symmetric eigensolver and the sorts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/errors.h"
#include "numerics/lusolve.h"
#include "numerics/rangedarray.h"
#include "tests/numerics/numerics_test_util.h"

using namespace zt;
using zt_test::ErrorText;

// SetLo1(0) moves the bounds from [1,3] to [0,2] and keeps the data in order, so the value stored
// at index 1 is now read at index 0. SetLo2 does the same for the second dimension, moving column
// 6 of range 5..7 to column 1 of range 0..2.
TEST(RangedArray, RenumberingKeepsData) {
  TFArr1D v(1, 3);
  v.SetValue(1, 10);
  v.SetValue(2, 20);
  v.SetValue(3, 30);
  v.SetLo1(0);
  EXPECT_EQ(v.GetLo1(), 0);
  EXPECT_EQ(v.GetHi1(), 2);
  EXPECT_EQ(v.GetValue(0), 10);
  EXPECT_EQ(v.GetValue(2), 30);
  TFArr2D a(1, 2, 5, 7);
  a.SetValue(2, 6, 1.5);
  a.SetLo2(0);
  EXPECT_EQ(a.GetHi2(), 2);
  EXPECT_EQ(a.GetValue(2, 1), 1.5);
  // Column(1) counts from 0 within the column, so row 2 of the row range 1..2 sits at position 1.
  EXPECT_EQ(a.Column(1)[1], 1.5);  // stored by columns
}

TEST(RangedArray, SetValueChecksItsIndex) {
  TFArr1D v(1, 3);
  // Both ends are checked: 4 is above the upper bound 3 and 0 is below the lower bound 1. The
  // message carries the bad index and the range.
  EXPECT_EQ(ErrorText<ERangeError>([&] { v.SetValue(4, 1.0); }), " index = 4 : out of range [1, 3]");
  EXPECT_EQ(ErrorText<ERangeError>([&] { v.SetValue(0, 1.0); }), " index = 0 : out of range [1, 3]");
}

TEST(RangedArray, NormsDotAndErrors) {
  TFArr1D v(1, 2);
  v.SetValue(1, 3);
  v.SetValue(2, -4);
  // For (3, -4), Norm2 is the squared length 9 + 16 = 25 and MaxAbs is 4. Norm(true) returns the
  // length 5 and also divides the vector by it in place, which is why element 2 then reads -4/5 =
  // -0.8.
  EXPECT_EQ(v.Norm2(), 25);
  EXPECT_EQ(v.MaxAbs(), 4);
  EXPECT_EQ(v.Norm(true), 5);
  EXPECT_DOUBLE_EQ(v.GetValue(2), -0.8);
  TFArr1D w(0, 1);
  // Dot needs both bounds to match, and w spans 0..1 against v's 1..2.
  EXPECT_EQ(ErrorText<ERangeError>([&] { (void)v.Dot(w); }), "Lim Mismatch");
  // Same upper bound, different lower bound: refused, not read outside v.
  TFArr1D wider(0, 2), shorter(2, 2);
  EXPECT_EQ(ErrorText<ERangeError>([&] { (void)v.Dot(wider); }), "Lim Mismatch");
  EXPECT_EQ(ErrorText<ERangeError>([&] { (void)v.Dot(shorter); }), "Lim Mismatch");
  TFArr1D zero(1, 2);
  // Normalising needs a nonzero length, while Norm(false) only measures and returns 0 for the zero
  // vector.
  EXPECT_EQ(ErrorText<EMathError>([&] { zero.Norm(true); }), "Cannot Normalize: Zero Vector");
  EXPECT_EQ(zero.Norm(false), 0);
  // The range 1..0 holds no elements, and MaxAbs of it is 0.
  TFArr1D empty(1, 0);
  EXPECT_EQ(empty.MaxAbs(), 0);
  EXPECT_EQ(empty.GetDim1(), 0);
}

TEST(RangedArray, SlicesAndTwoDimensionalNorms) {
  TFArr2D a(1, 2, 1, 2);
  a.Fill(1.0);
  // BlankIndex in both places covers the whole array, so four ones give 4.
  EXPECT_EQ(a.Norm2(BlankIndex, BlankIndex), 4);
  a.SetValue(1, 2, 5);
  a.SetValue(2, 2, 6);
  // A blank row index with column 2 copies that column into a new 1D array whose range is the row
  // range 1..2.
  IFArr1D col = a.GetSlice(BlankIndex, 2);
  EXPECT_EQ(col->GetLo1(), 1);
  EXPECT_EQ(col->GetValue(1), 5);
  EXPECT_EQ(col->GetValue(2), 6);
  // Column 2 holds 5 and 6, giving 25 + 36 = 61; row 1 holds 1 and 5, giving 1 + 25 = 26.
  EXPECT_EQ(a.Norm2(BlankIndex, 2), 61);
  EXPECT_EQ(a.Norm2(1, BlankIndex), 26);
  EXPECT_EQ(ErrorText<ERangeError>([&] { (void)a.Norm2(1, 1); }), "One index must be blank");
  // For a slice, exactly one index must be blank; neither blank and both blank each get their own
  // message.
  EXPECT_EQ(ErrorText<ERangeError>([&] { (void)a.GetSlice(1, 1); }), "One index must be blank");
  EXPECT_EQ(ErrorText<ERangeError>([&] { (void)a.GetSlice(BlankIndex, BlankIndex); }),
            "Two Blnk Indices: [_,_] are Illegal");
  TFArr1D row(1, 2);
  row.Fill(7);
  // Row 2 was (1, 6) and becomes (7, 7), so a = [[1,5],[7,7]].
  a.SetSlice(2, BlankIndex, row);
  EXPECT_EQ(a.GetValue(2, 1), 7);
  TFArr1D wrong(0, 1);
  EXPECT_EQ(ErrorText<ERangeError>([&] { a.SetSlice(BlankIndex, 1, wrong); }), "Lim Mismatch");
  // Swapping the rows gives [[7,7],[1,5]], and swapping the columns then gives [[7,7],[5,1]], so
  // a(2,1) is 5.
  a.Swap(1, 2, TSliceType::Row);
  EXPECT_EQ(a.GetValue(1, 1), 7);
  a.Swap(1, 2, TSliceType::Col);
  EXPECT_EQ(a.GetValue(2, 1), 5);
  EXPECT_TRUE(IsSquareArr(a));
  // Both dimensions span two indices here, yet the array is not square because the bounds 0..1 and
  // 1..2 differ.
  EXPECT_FALSE(IsSquareArr(TFArr2D(0, 1, 1, 2)));
}

TEST(RangedArray, ArrayOnCallersVector) {
  std::vector<double> store = {1, 2, 3};
  {
    // With a blank upper bound, the array takes its length from the caller's vector (3 elements,
    // so 0..2). Writes go straight into that vector and stay there after the array is gone.
    TFArr1D v(0, BlankIndex, store);
    EXPECT_FALSE(v.InternalValue());
    EXPECT_EQ(v.GetHi1(), 2);
    v.SetValue(1, 20);
  }
  EXPECT_EQ(store[1], 20);
  // The range 1..5 needs five elements, so store grows from 3 to 5 and index 5 maps to store[4].
  TFArr1D w(1, 5, store);  // resizes the caller's vector
  EXPECT_EQ(store.size(), 5u);
  w.SetValue(5, 9);
  EXPECT_EQ(store[4], 9);
  // copies do not share
  TFArr1D c(w, true);
  c.SetValue(5, 1);
  EXPECT_EQ(store[4], 9);
  TFArr1D z(w, false);
  EXPECT_EQ(z.GetValue(5), 0);
}

TEST(RangedArray, IntegerVector) {
  TIArr1D p(0, 2);
  p.SetValue(0, 5);
  p.Swap(0, 2);
  EXPECT_EQ(p.GetValue(2), 5);
  TIArr1D q(p, true);
  EXPECT_EQ(q.GetValue(2), 5);
  q.Fill(1);
  p.Assign(q);
  EXPECT_EQ(p.GetValue(0), 1);
}

TEST(RangedArray, AssignCopiesByIndexIntoACoveringRange) {
  TFArr1D big(0, 4), small(1, 2);
  small.Fill(7);
  // Assign copies by index, so small's indices 1 and 2 land at the same indices of big and index 0
  // keeps its zero.
  big.Assign(small);
  EXPECT_EQ(big.GetValue(0), 0);
  EXPECT_EQ(big.GetValue(2), 7);
  // A source reaching past the target is refused instead of written past the storage.
  EXPECT_EQ(ErrorText<ERangeError>([&] { small.Assign(big); }), "Lim Mismatch");
  TIArr1D ibig(0, 4), ismall(1, 2);
  EXPECT_EQ(ErrorText<ERangeError>([&] { ismall.Assign(ibig); }), "Lim Mismatch");
  TFArr2D a(1, 2, 1, 2), b(1, 2, 0, 3), c(0, 3, 1, 2);
  b.Fill(1);
  // b's columns 0..3 and c's rows 0..3 each reach past a's 1..2 in one dimension.
  EXPECT_EQ(ErrorText<ERangeError>([&] { a.Assign(b); }), "Lim Mismatch");
  EXPECT_EQ(ErrorText<ERangeError>([&] { a.Assign(c); }), "Lim Mismatch");
  // a fits inside b, so only b's columns 1 and 2 are overwritten; column 0 keeps its fill of 1 and
  // column 1 takes a's zeros.
  b.Assign(a);
  EXPECT_EQ(b.GetValue(1, 0), 1);
  EXPECT_EQ(b.GetValue(1, 1), 0);
}

TEST(DecompSolve, PermutationAndSolution) {
  TFArr2D a(1, 2, 1, 2);
  a.SetValue(1, 2, 1);
  a.SetValue(2, 1, 1);
  TFArr1D b(1, 2);
  b.SetValue(1, 2);
  b.SetValue(2, 3);
  double cond = 0;
  // A = [[0,1],[1,0]] with b = (2, 3) gives x2 = 2 and x1 = 3, and a permutation matrix has
  // condition 1.
  DecompSolve(a, b, cond);
  EXPECT_EQ(b.GetValue(1), 3);
  EXPECT_EQ(b.GetValue(2), 2);
  EXPECT_EQ(cond, 1);
  // the pivot vector's last element carries the sign
  TFArr2D a2(1, 2, 1, 2);
  a2.SetValue(1, 2, 1);
  a2.SetValue(2, 1, 1);
  TIArr1D piv(1, 2);
  // Pivot 1 is row 2, and the last element holds -1, the sign of a single row exchange.
  LUDecomp(a2, cond, piv);
  EXPECT_EQ(piv.GetValue(1), 2);
  EXPECT_EQ(piv.GetValue(2), -1);
}

TEST(DecompSolve, OneByOne) {
  TFArr2D z(1, 1, 1, 1);
  TFArr1D b(1, 1);
  b.SetValue(1, 2);
  double cond = 0;
  // A zero 1x1 matrix is singular; then 4x = 2 gives 0.5.
  EXPECT_EQ(ErrorText<ESingularMatrix>([&] { DecompSolve(z, b, cond); }), "In DecompSolve");
  TFArr2D four(1, 1, 1, 1);
  four.SetValue(1, 1, 4);
  DecompSolve(four, b, cond);
  EXPECT_EQ(b.GetValue(1), 0.5);
  EXPECT_EQ(cond, 1);
}

TEST(DecompSolve, RangesAreRestored) {
  const int n = 4;
  TFArr2D a(0, n - 1, 0, n - 1);
  TFArr1D b(0, n - 1);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<std::vector<double>> orig(n, std::vector<double>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a.SetValue(i, j, orig[i][j] = u(gen) + (i == j ? 3 : 0));
  std::vector<double> rhs(n);
  for (int i = 0; i < n; ++i) b.SetValue(i, rhs[i] = u(gen));
  double cond = 0;
  DecompSolve(a, b, cond);
  // DecompSolve hands the arrays back with their 0-based bounds after solving.
  EXPECT_EQ(a.GetLo1(), 0);
  EXPECT_EQ(a.GetLo2(), 0);
  EXPECT_EQ(b.GetLo1(), 0);
  EXPECT_EQ(b.GetHi1(), n - 1);
  EXPECT_GE(cond, 1.0);
  EXPECT_LT(cond, 100.0);
  // b now holds x, and the residual is checked against the saved copies orig and rhs.
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int j = 0; j < n; ++j) s += orig[i][j] * b.GetValue(j);
    EXPECT_NEAR(s, rhs[i], 1e-14);
  }
}

TEST(DecompSolve, ShapeErrors) {
  TFArr2D a(1, 2, 1, 3);
  TFArr1D b(1, 2);
  double cond = 0;
  // A 2x3 matrix is not square, and b0's range 0..1 does not match 1..2.
  EXPECT_EQ(ErrorText<ENonSquareMatrix>([&] { DecompSolve(a, b, cond); }), "In DecompSolve");
  TFArr2D sq(1, 2, 1, 2);
  TFArr1D b0(0, 1);
  EXPECT_EQ(ErrorText<ELimMismatch>([&] { DecompSolve(sq, b0, cond); }), "In DecompSolve");
  // singular: the ranges stay at 1
  TFArr2D s(0, 1, 0, 1);
  s.Fill(1.0);
  // A matrix of all ones is singular. After that throw, s and b0 are left renumbered to start at
  // 1, unlike the successful case.
  EXPECT_EQ(ErrorText<ESingularMatrix>([&] { DecompSolve(s, b0, cond); }), "In DecompSolve");
  EXPECT_EQ(s.GetLo1(), 1);
  EXPECT_EQ(b0.GetLo1(), 1);
}

TEST(DecompSolve, IllConditionedEstimate) {
  TFArr2D a(1, 2, 1, 2);
  a.SetValue(1, 1, 1);
  a.SetValue(1, 2, 1);
  a.SetValue(2, 1, 1);
  // The rows differ by 1e-10 in one entry, so the estimate passes 1e9 but stays below
  // SingularCond, and the solve goes ahead rather than throwing.
  a.SetValue(2, 2, 1 + 1e-10);
  TFArr1D b(1, 2);
  b.SetValue(1, 2);
  b.SetValue(2, 2);
  double cond = 0;
  DecompSolve(a, b, cond);
  EXPECT_GT(cond, 1e9);
  EXPECT_LT(cond, SingularCond);
}

TEST(EigenSym, SmallCases) {
  TFArr2D one(1, 1, 1, 1);
  one.SetValue(1, 1, 5);
  TFArr1D d1(1, 1);
  // For a 1x1 matrix, the eigenvalue is the entry itself and the eigenvector is 1.
  EigenSym(one, d1, true, true, false, 1.3e-154, 999);
  EXPECT_EQ(d1.GetValue(1), 5);
  EXPECT_EQ(one.GetValue(1, 1), 1);

  TFArr2D a(1, 2, 1, 2);
  a.SetValue(1, 1, 2);
  a.SetValue(1, 2, 1);
  a.SetValue(2, 1, 1);
  a.SetValue(2, 2, 2);
  TFArr1D d(1, 2);
  // [[2,1],[1,2]] has eigenvalues 3 and 1, returned here as 3 then 1. Its eigenvectors (1,1)/√2
  // and (1,-1)/√2, up to sign, land in the columns of a.
  EigenSym(a, d, true, true, false, 1.3e-154, 999);
  EXPECT_NEAR(d.GetValue(1), 3, 1e-15);
  EXPECT_NEAR(d.GetValue(2), 1, 1e-15);
  const double r = 1 / std::sqrt(2.0);
  EXPECT_NEAR(std::fabs(a.GetValue(1, 1)), r, 1e-15);
  EXPECT_NEAR(a.GetValue(1, 1), a.GetValue(2, 1), 1e-15);
  EXPECT_NEAR(a.GetValue(1, 2), -a.GetValue(2, 2), 1e-15);
}

TEST(EigenSym, Errors) {
  TFArr2D a(1, 2, 1, 3);
  TFArr1D d(1, 2);
  EXPECT_EQ(ErrorText<ERangeError>([&] { EigenSym(a, d, true, true, true, 1e-154, 10); }), "Matrix is not square");
  TFArr2D b(1, 2, 1, 2);
  TFArr1D d0(0, 1);
  EXPECT_EQ(ErrorText<ERangeError>([&] { EigenSym(b, d0, true, true, true, 1e-154, 10); }), "Lim Mismatch");
  // one QL step is not enough for a general 6 x 6 matrix
  TFArr2D r(1, 6, 1, 6);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) r.SetValue(i, j, 1.0 / (i + j) + (i == j ? i : 0));
  TFArr1D d6(1, 6);
  // The last argument is the iteration limit, and it is quoted in the message.
  EXPECT_EQ(ErrorText<ERangeError>([&] { EigenSym(r, d6, true, true, true, 1e-154, 1); }),
            "No convergion after 1 iterations");
  // NaN entries end with the iteration limit, not a hang
  TFArr2D nan(1, 3, 1, 3);
  nan.Fill(1.0);
  nan.SetValue(2, 1, std::nan(""));
  TFArr1D d3(1, 3);
  EXPECT_EQ(ErrorText<ERangeError>([&] { EigenSym(nan, d3, true, true, true, 1.3e-154, 999); }),
            "No convergion after 999 iterations");
}

TEST(EigenSym, RandomSymmetricDecomposition) {
  // Ranges 0..n-1 as the square matrix uses them; only the lower triangle is read.
  const int n = 60;
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<std::vector<double>> m(n, std::vector<double>(n));
  TFArr2D a(0, n - 1, 0, n - 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      m[i][j] = m[j][i] = u(gen);
      a.SetValue(i, j, m[i][j]);
      a.SetValue(j, i, i == j ? m[i][j] : 99.0);  // garbage above the diagonal
    }
  TFArr1D d(0, n - 1);
  EigenSym(a, d, true, true, true, 1.3e-154, 999);
  // With the fifth argument true, as here, the eigenvalues come back in ascending order.
  for (int k = 1; k < n; ++k) EXPECT_LE(d.GetValue(k - 1), d.GetValue(k));
  for (int k = 0; k < n; ++k) {
    // M v = d v and |v| = 1
    double nrm = 0;
    for (int i = 0; i < n; ++i) {
      double s = 0;
      for (int j = 0; j < n; ++j) s += m[i][j] * a.GetValue(j, k);
      // Column k of a must satisfy M v = d v with the full symmetric M.
      EXPECT_NEAR(s, d.GetValue(k) * a.GetValue(i, k), 1e-12);
      nrm += a.GetValue(i, k) * a.GetValue(i, k);
    }
    EXPECT_NEAR(nrm, 1.0, 1e-13);
  }
  // values only
  TFArr2D b(0, n - 1, 0, n - 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b.SetValue(i, j, m[i][j]);
  TFArr1D d2(0, n - 1);
  // This call passes false in fourth place, and only the values are compared.
  EigenSym(b, d2, true, false, true, 1.3e-154, 999);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(d2.GetValue(k), d.GetValue(k), 1e-12);
}

TEST(Sort, QuicksortsAndCarriedSlices) {
  TFArr1D v(1, 3);
  v.SetValue(1, 3);
  v.SetValue(2, 1);
  v.SetValue(3, 2);
  // w keeps the unsorted 3, 1, 2 for the carried-slice test below.
  TFArr1D w(v, true);
  SortFArr(v, true);
  EXPECT_EQ(v.GetValue(1), 1);
  EXPECT_EQ(v.GetValue(2), 2);
  EXPECT_EQ(v.GetValue(3), 3);
  SortFArr(v, false);
  EXPECT_EQ(v.GetValue(1), 3);
  EXPECT_EQ(v.GetValue(3), 1);
  // the columns follow their values
  TFArr2D m(1, 1, 1, 3);
  for (int j = 1; j <= 3; ++j) m.SetValue(1, j, w.GetValue(j) * 10);
  // Sorting w moves whole columns of m with it, so each column still holds ten times its key.
  SortFArrWith(w, m, true, TSliceType::Col);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(m.GetValue(1, j), w.GetValue(j) * 10);
  // rows, on a range that does not start at 1, with repeated values
  TFArr1D r(-2, 3);
  const double vals[6] = {5, -1, 5, 0, -1, 2};
  TFArr2D mr(-2, 3, 0, 0);
  for (int i = -2; i <= 3; ++i) {
    r.SetValue(i, vals[i + 2]);
    mr.SetValue(i, 0, vals[i + 2]);
  }
  // Sorting descending; equal keys 5, 5 and -1, -1 must still carry their own rows.
  SortFArrWith(r, mr, false, TSliceType::Row);
  for (int i = -2; i <= 3; ++i) EXPECT_EQ(mr.GetValue(i, 0), r.GetValue(i));
  for (int i = -1; i <= 3; ++i) EXPECT_GE(r.GetValue(i - 1), r.GetValue(i));
}
