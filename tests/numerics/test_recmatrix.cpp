/*
 * Checks TRecMatrix, TOneDList and TFourDMatrix against values worked out by hand: the stored byte
 * layout, the sort by magnitude, the row-major element layout, products and transforms, and how
 * the consuming sums handle null operands. RandomRec fills matrices from seeded uniform values, so
 * every run sees the same data. Ref computes op(a)*op(b) straight from the element accessors as
 * the reference result. ExpectNear checks the shape first and then each element within a
 * tolerance. The BLAS-backed product is tested only when EnsureBlasLibrary succeeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "numerics/blas.h"
#include "numerics/onedlist.h"
#include "numerics/qmatrix.h"
#include "numerics/recmatrix.h"
#include "tests/numerics/numerics_test_util.h"

namespace {

using namespace zt;

// Each operand is built from its own seed, so the products are not taken of identical matrices.
std::unique_ptr<TRecMatrix> RandomRec(int r, int c, unsigned seed) {
  zt_test::TUniformValues<std::mt19937> u(seed);
  auto m = std::make_unique<TRecMatrix>(r, c);
  for (double& v : m->Data()) v = u();
  return m;
}

// Naive reference product of op(a)*op(b).
TRecMatrix Ref(const TRecMatrix& a, bool ta, const TRecMatrix& b, bool tb) {
  // With ta set, a is read as its transpose: a stored 3x4 `at` gives m = 4 and inner size k = 3.
  // Paired with a 3x5 b, n = 5, so the result is 4x5.
  const int m = ta ? a.ColsN() : a.RowsN(), k = ta ? a.RowsN() : a.ColsN();
  const int n = tb ? b.RowsN() : b.ColsN();
  TRecMatrix r(m, n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      // a(q, i) reads a transposed and b(j, q) reads b transposed, so no transposed copy is ever
      // built.
      for (int q = 0; q < k; ++q) s += (ta ? a(q, i) : a(i, q)) * (tb ? b(j, q) : b(q, j));
      r(i, j) = s;
    }
  return r;
}

// A failing ASSERT returns from this helper before the loop runs, so a null result or wrong shape
// never reaches the element indexing.
void ExpectNear(const TRecMatrix* m, const TRecMatrix& ref, double tol) {
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->RowsN(), ref.RowsN());
  ASSERT_EQ(m->ColsN(), ref.ColsN());
  for (int i = 0; i < ref.RowsN(); ++i)
    for (int j = 0; j < ref.ColsN(); ++j) EXPECT_NEAR((*m)(i, j), ref(i, j), tol) << i << "," << j;
}

TEST(OneDList, StoredFormSizeAndText) {
  TOneDList v(TRealArray{1.5, -2});
  EXPECT_EQ(v.AsString(), " 1.5 -2");
  EXPECT_EQ(TOneDList().AsString(), "");
  EXPECT_EQ(v.GetSum(), -0.5);
  auto bytes = v.GetInStream()->Bytes();
  // The stream holds a 16-byte header, a 4-byte element count, then the two 8-byte doubles.
  ASSERT_EQ(bytes.size(), 16u + 4 + 16);
  // version 1.5 = 00 00 00 00 00 00 F8 3F
  EXPECT_EQ(bytes[6], 0xF8);
  EXPECT_EQ(bytes[7], 0x3F);
  // This is the low byte of the little-endian count that follows the header.
  EXPECT_EQ(bytes[16], 2);
  auto copy = FullCopy(v);
  EXPECT_EQ(copy->Data(), v.Data());
  // Growing pads the list with zeros and shrinking drops values from the end.
  v.SetSize(4);
  EXPECT_EQ(v.Data(), (TRealArray{1.5, -2, 0, 0}));
  v.SetSize(1);
  EXPECT_EQ(v.Data(), (TRealArray{1.5}));

  // A damaged count is refused without a huge allocation.
  bytes[18] = 0x7F;
  // Setting the third count byte to 0x7F turns the count 2 into 0x7F0002 = 8323074. The read must
  // leave d at its earlier size of 3.
  TOneDList d(3);
  TMemoryStream s(bytes);
  d.GetFromStream(s);
  EXPECT_EQ(d.Size(), 3);
}

TEST(OneDList, SortByAbsCarriesMatrixColumns) {
  TOneDList v(TRealArray{-3, 1, 3, -5});
  TQMatrix m(4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.SetItem(i, j, 10 * i + v[j]);  // column j tagged by value j
  // Values are ordered by falling magnitude, and each column of m moves with its value: the -5
  // from column 3 comes first.
  v.SortFHTLbyAbs(&m);
  EXPECT_EQ(v.Data(), (TRealArray{-5, 3, -3, 1}));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.GetItem(i, j), 10 * i + v[j]) << i << "," << j;
  TOneDList w(TRealArray{1, -4});
  // A null matrix means there are only values to reorder.
  w.SortFHTLbyAbs(nullptr);
  EXPECT_EQ(w.Data(), (TRealArray{-4, 1}));
}

TEST(RecMatrix, LayoutBlocksAndSquareForm) {
  TRecMatrix m(2, 3);
  m.SetItem(1, 2, 7);
  // Storage is row-major, so (1, 2) in a 3-column matrix sits at 2 + 1*3 = 5.
  EXPECT_EQ(m.Data()[2 + 1 * 3], 7);
  // The 2x3 matrix becomes a square of side 3, the larger dimension, and its added third row is
  // zero.
  auto q = m.GetQMatrix();
  ASSERT_EQ(q->Size(), 3);
  EXPECT_EQ(q->GetItem(1, 2), 7);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(q->GetItem(2, j), 0);
  auto t = m.GetTransponented();
  EXPECT_EQ(t->RowsN(), 3);
  EXPECT_EQ(t->GetItem(2, 1), 7);
  // The method returns the matrix itself after scaling it in place.
  EXPECT_EQ(m.MultSelfByConst(2), &m);
  EXPECT_EQ(m(1, 2), 14);
  TQMatrix sq(3);
  sq.SetItem(1, 0, 5);
  // This takes the top-left 2x1 corner of sq, which is rows 0 and 1 of column 0: {0, 5}.
  TRecMatrix blk(sq, 2, 1);
  EXPECT_EQ(blk.Data(), (TRealArray{0, 5}));
  // Only the shorter length is summed: 1*3 + 2*4 = 11, and the 100 is never read.
  EXPECT_DOUBLE_EQ(DotProduct({1, 2}, {3, 4, 100}), 11);
}

TEST(RecMatrix, ProductsAgainstNaiveLoops) {
  auto a = RandomRec(4, 3, 1), b = RandomRec(3, 5, 2), bt = RandomRec(5, 3, 3), at = RandomRec(3, 4, 4);
  ExpectNear(TRecMatrix::MultRecAB(a.get(), b.get()).get(), Ref(*a, false, *b, false), 1e-14);
  ExpectNear(TRecMatrix::MultRecABt(a.get(), bt.get()).get(), Ref(*a, false, *bt, true), 1e-14);
  ExpectNear(TRecMatrix::MultRecAtB(at.get(), b.get()).get(), Ref(*at, true, *b, false), 1e-14);
  ExpectNear(TRecMatrix::MultRecAB_alg(*a, *b).get(), Ref(*a, false, *b, false), 1e-14);
  // A null operand gives a null result, not an empty matrix.
  EXPECT_EQ(TRecMatrix::MultRecAB(a.get(), nullptr), nullptr);
  EXPECT_EQ(TRecMatrix::MultRecABt(nullptr, b.get()), nullptr);
  EXPECT_EQ(TRecMatrix::MultRecAB(a.get(), a.get()), nullptr);  // 4x3 * 4x3 does not fit
  if (EnsureBlasLibrary()) ExpectNear(TRecMatrix::MultRecAB_MKL(*a, *b).get(), Ref(*a, false, *b, false), 1e-14);
}

TEST(RecMatrix, BlockProductsOfSquareMatrices) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> d(-1, 1);
  TQMatrix a(5), b(5), c(5);
  for (TQMatrix* m : {&a, &b, &c})
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) m->SetItem(i, j, d(gen));
  const int dimI = 2, dimN = 3, dimJ = 4;
  // These are top-left corners of the 5x5 matrices: ra is 2x3, rb 3x4, rbn 3x3 and rc 4x3. MultAB
  // and MultABt therefore both yield 2x4.
  TRecMatrix ra(a, dimI, dimN), rb(b, dimN, dimJ), rbn(b, dimN, dimN), rc(c, dimJ, dimN);
  ExpectNear(TRecMatrix::MultAB(a, b, dimI, dimN, dimJ).get(), Ref(ra, false, rb, false), 1e-14);
  ExpectNear(TRecMatrix::MultABt(a, c, dimI, dimN, dimJ).get(), Ref(ra, false, rc, true), 1e-14);
  // The reference is (2x3 * 3x3) * (4x3)^T, which is 2x4.
  TRecMatrix abc = Ref(Ref(ra, false, rbn, false), false, rc, true);
  ExpectNear(TRecMatrix::MultABC(a, b, c, dimI, dimN, dimJ).get(), abc, 1e-14);
  ExpectNear(TRecMatrix::MultABCt1(a, rbn, c, dimI, dimJ).get(), abc, 1e-14);
  // When a full square b is passed, all 5 inner indices are used, so the reference takes 2x5, 5x5
  // and 4x5 corners.
  TRecMatrix ra5(a, dimI, 5), rb5(b, 5, 5), rc5(c, dimJ, 5);
  ExpectNear(TRecMatrix::MultABCt1(a, b, c, dimI, dimJ).get(), Ref(Ref(ra5, false, rb5, false), false, rc5, true),
             1e-14);
}

TEST(RecMatrix, TransformsIncludingComplexOnes) {
  auto m = RandomRec(3, 3, 7), cre = RandomRec(3, 3, 8), cim = RandomRec(3, 3, 9), c2 = RandomRec(3, 3, 10);
  // Form 1 is C M C^T and form 2 is C^T M C. The Like variants put the second matrix in place of
  // the right-hand C.
  ExpectNear(m->GetOrtogTransformed1(*cre).get(), Ref(Ref(*cre, false, *m, false), false, *cre, true), 1e-14);
  ExpectNear(m->GetOrtogTransformed2(*cre).get(), Ref(Ref(*cre, true, *m, false), false, *cre, false), 1e-14);
  ExpectNear(m->GetOrtogLikeTransformed1(*cre, *c2).get(), Ref(Ref(*cre, false, *m, false), false, *c2, true), 1e-14);
  ExpectNear(m->GetOrtogLikeTransformed2(*cre, *c2).get(), Ref(Ref(*cre, true, *m, false), false, *c2, false), 1e-14);

  // Against complex arithmetic element by element: conj(C) M C^T and C^H M C.
  auto re1 = m->GetSimTransform1_Re(*cre, *cim), im1 = m->GetSimTransform1_Im(*cre, *cim);
  auto re2 = m->GetSimTransform2_Re(*cre, *cim), im2 = m->GetSimTransform2_Im(*cre, *cim);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      std::complex<double> s1 = 0, s2 = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
          std::complex<double> cik((*cre)(i, k), (*cim)(i, k)), cjl((*cre)(j, l), (*cim)(j, l));
          std::complex<double> cki((*cre)(k, i), (*cim)(k, i)), clj((*cre)(l, j), (*cim)(l, j));
          s1 += std::conj(cik) * (*m)(k, l) * cjl;
          s2 += std::conj(cki) * (*m)(k, l) * clj;
        }
      // The tolerance is looser here because each element sums nine complex products.
      EXPECT_NEAR((*re1)(i, j), s1.real(), 1e-13);
      EXPECT_NEAR((*im1)(i, j), s1.imag(), 1e-13);
      EXPECT_NEAR((*re2)(i, j), s2.real(), 1e-13);
      EXPECT_NEAR((*im2)(i, j), s2.imag(), 1e-13);
    }

  // With Cim = 0 the second transform is Cre^T M Cre and zero.
  TRecMatrix zero(3, 3);
  ExpectNear(m->GetSimTransform2_Re(*cre, zero).get(), Ref(Ref(*cre, true, *m, false), false, *cre, false), 1e-14);
  // A zero tolerance demands exact zeros.
  ExpectNear(m->GetSimTransform2_Im(*cre, zero).get(), TRecMatrix(3, 3), 0);
}

TEST(RecMatrix, AndFreeSumsTreatNullAsZero) {
  auto mk = [](double v) {
    auto m = std::make_unique<TRecMatrix>(2, 2);
    for (double& x : m->Data()) x = v;
    return m;
  };
  // A null operand counts as zero, but when both are null the result is null.
  EXPECT_EQ(TRecMatrix::SumAndFree(nullptr, nullptr), nullptr);
  EXPECT_EQ(TRecMatrix::SumAndFree(nullptr, mk(3))->Data(), TRealArray(4, 3.0));
  EXPECT_EQ(TRecMatrix::DiffAndFree(nullptr, mk(3))->Data(), TRealArray(4, -3.0));
  // The coefficient scales the second operand: 0 + (-2)*3 = -6 here, and 1 + 2*3 = 7 below.
  EXPECT_EQ(TRecMatrix::SumWithCoeffAndFree(nullptr, mk(3), -2)->Data(), TRealArray(4, -6.0));
  EXPECT_EQ(TRecMatrix::DiffAndFree(mk(3), nullptr)->Data(), TRealArray(4, 3.0));
  EXPECT_EQ(TRecMatrix::SumWithCoeffAndFree(mk(1), mk(3), 2)->Data(), TRealArray(4, 7.0));
  EXPECT_EQ(TRecMatrix::DiffAndFree(mk(1), mk(3))->Data(), TRealArray(4, -2.0));
  EXPECT_EQ(TRecMatrix::SumAndFree(mk(1), mk(2), mk(3), mk(4))->Data(), TRealArray(4, 10.0));
  // The signs alternate +, -, +, -: 1 - 2 + 3 - 4 = -2.
  EXPECT_EQ(TRecMatrix::SumAndFreePMPM(mk(1), mk(2), mk(3), mk(4))->Data(), TRealArray(4, -2.0));
  // Mismatched shapes give null.
  EXPECT_EQ(TRecMatrix::SumAndFree(mk(1), std::make_unique<TRecMatrix>(2, 3)), nullptr);
  // In the four-operand form a null operand gives null, unlike the two-operand sums above.
  EXPECT_EQ(TRecMatrix::SumAndFree(mk(1), mk(2), nullptr, mk(4)), nullptr);
}

TEST(FourDMatrix, ResizeKeepsValuesAndStoresNoPayload) {
  TFourDMatrix f(3);
  // Data holds n^4 values: 3^4 = 81 here, and 2^4 = 16 after the shrink.
  EXPECT_EQ(f.Data().size(), 81u);
  f(2, 1, 0, 2) = 5;
  f(0, 0, 0, 1) = 1;
  // Growing keeps each entry at its four indices and zeros the new ones. Shrinking keeps only the
  // entries whose indices are all still in range.
  f.SetSize(4);
  EXPECT_EQ(f(2, 1, 0, 2), 5);
  EXPECT_EQ(f(3, 3, 3, 3), 0);
  f.SetSize(2);
  EXPECT_EQ(f(0, 0, 0, 1), 1);
  EXPECT_EQ(f.Data().size(), 16u);
  EXPECT_EQ(f.GetInStream()->Size(), 16);  // the header only
}

}  // namespace
