/*
 * Checks TQMatrix, a square matrix of doubles kept as a table of shared row arrays. The tests
 * cover resizing and which holders see a write, the stored byte form and reading it back, and the
 * null or zero results for mismatched or missing operands. They also cover sums, reductions and
 * sub-matrix extraction, and products checked against a naive triple loop and an explicit
 * quadruple sum. The last tests cover the upper-triangular solve and cancelling a product through
 * the progress hook. Each test builds its own matrices, and the one test that swaps the global
 * progress hook puts the previous one back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/errors.h"
#include "core/progress.h"
#include "numerics/numerrors.h"
#include "numerics/qmatrix.h"
#include "tests/numerics/numerics_test_util.h"

namespace {

using namespace zt;
using zt_test::RandomQMatrix;

// Each inner vector becomes one row, so FromRows({{1,2},{3,4}}) has GetItem(1,0) == 3, which the
// later checks rely on.
std::unique_ptr<TQMatrix> FromRows(std::vector<std::vector<double>> rows) {
  return std::make_unique<TQMatrix>(TTwoDRealArray(std::move(rows)));
}

// Naive product of the zero-padded matrices.
std::vector<std::vector<double>> NaiveProduct(const TQMatrix& a, const TQMatrix& b) {
  // The result takes the larger size; only rows i < a.Size and columns j < b.Size are summed, over
  // k below the smaller size, which equals the zero-padded product; a 3x3 times a 4x4 gives a 4x4
  // whose row 3 stays zero.
  const int n = std::max(a.Size(), b.Size());
  std::vector<std::vector<double>> r(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < a.Size(); ++i)
    for (int j = 0; j < b.Size(); ++j)
      for (int k = 0; k < std::min(a.Size(), b.Size()); ++k) r[i][j] += a.GetItem(i, k) * b.GetItem(k, j);
  return r;
}

// The size is asserted first so the element loop never indexes past ref; each failure reports its
// row and column, and a tol of 0 demands exact equality for the small-integer cases.
void ExpectNear(const TQMatrix& m, const std::vector<std::vector<double>>& ref, double tol) {
  ASSERT_EQ(m.Size(), static_cast<int>(ref.size()));
  for (int i = 0; i < m.Size(); ++i)
    for (int j = 0; j < m.Size(); ++j) EXPECT_NEAR(m.GetItem(i, j), ref[i][j], tol) << i << "," << j;
}

// The bytes obj exposes through GetInStream, compared byte by byte in the stored-form tests.
std::vector<uint8_t> Blob(const TSavingObj& obj) { return obj.GetInStream()->Bytes(); }

TEST(QMatrix, ResizeKeepsTopLeftBlockAndGivesOwnStorage) {
  auto m = FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  // GetCopyP gives a second holder of the same storage, so SetSize must hand m rows of its own or
  // the write to (0,0) below would reach shared too.
  auto shared = m->GetCopyP();
  m->SetSize(5);
  EXPECT_EQ(m->Size(), 5);
  EXPECT_EQ(m->GetItem(2, 2), 9);
  // Growing from 3 to 5 zero-fills both the new rows and the new columns of the old rows.
  EXPECT_EQ(m->GetItem(4, 4), 0);
  EXPECT_EQ(m->GetItem(0, 3), 0);
  m->SetItem(0, 0, 100);
  EXPECT_EQ(shared->GetItem(0, 0), 1);  // the other holder keeps the old contents
  // Shrinking back keeps the top-left 3x3, including the 100 written after the growth.
  m->SetSize(3);
  EXPECT_EQ(m->GetItem(0, 0), 100);
  EXPECT_EQ(m->GetItem(1, 2), 6);
  // Taken before a same-size SetSize; equality afterwards shows the row table was not replaced.
  auto rows = m->Rows();
  m->SetSize(3);  // same size: nothing, storage stays
  EXPECT_EQ(m->Rows(), rows);
  // Size 0 is accepted and leaves an empty matrix.
  m->SetSize(0);
  EXPECT_EQ(m->Size(), 0);
}

TEST(QMatrix, SharingRulesOfStolbRowAndCopies) {
  auto table = std::make_shared<TQMatrix::TRowTable>();
  for (int i = 0; i < 3; ++i) table->push_back(std::make_shared<TRealArray>(TRealArray{i * 3.0, i * 3.0 + 1, i * 3.0 + 2}));
  // The constructor adopts the caller's table, so a write through table afterwards shows up in m.
  TQMatrix m(table);
  EXPECT_EQ(m.Size(), 3);
  (*(*table)[1])[2] = 42;  // a write through the caller's table
  EXPECT_EQ(m.GetItem(1, 2), 42);

  // p shares m's storage: the -1 set on m next is read back through p.
  auto p = m.GetCopyP();
  m.SetItem(0, 0, -1);
  EXPECT_EQ(p->GetItem(0, 0), -1);
  // GetCopy is deep: its (0,0) stays -1 after m is set to -2.
  auto deep = m.GetCopy();
  m.SetItem(0, 0, -2);
  EXPECT_EQ(deep->GetItem(0, 0), -1);

  // Stolb is row I, shared; Row is a copy of column I.
  TQMatrix::TRow row2 = m.GetStolb(2);
  // Row 2 of the table was built as {6,7,8}; the 42 went into row 1, so row 2 is as built.
  EXPECT_EQ(*row2, (TRealArray{6, 7, 8}));
  (*row2)[0] = 60;
  EXPECT_EQ(m.GetItem(2, 0), 60);
  // Column 2 reads (0,2)=2, (1,2)=42 and (2,2)=8; the 60 written through row2 sits at (2,0),
  // outside this column.
  TRealArray col2 = m.GetRow(2);
  EXPECT_EQ(col2, (TRealArray{2, 42, 8}));
  col2[0] = 1000;
  EXPECT_EQ(m.GetItem(0, 2), 2);
  // The Correct accessors swap meanings: GetStolbCorrect matches GetRow (a column), GetRowCorrect
  // matches GetStolb (the shared row).
  EXPECT_EQ(m.GetStolbCorrect(1), m.GetRow(1));
  EXPECT_EQ(m.GetRowCorrect(1), m.GetStolb(1));
}

TEST(QMatrix, StoredFormAndRoundTrip) {
  TQMatrix empty;
  const std::vector<uint8_t> expected = {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xF6, 0x3F, 0x66, 0x66,
                                         0x66, 0x66, 0x66, 0x66, 0xF6, 0x3F, 0x00, 0x00, 0x00, 0x00};
  // Even an empty matrix writes a fixed 16-byte header and a 4-byte element count, 20 bytes in
  // all.
  EXPECT_EQ(Blob(empty), expected);

  auto m = FromRows({{1, 2}, {3, 0.5}});
  m->LinearDep = true;
  auto bytes = Blob(*m);
  // For size 2: 16 header bytes, the 4-byte count and four 8-byte doubles, 52 bytes.
  ASSERT_EQ(bytes.size(), 16u + 4 + 4 * 8);
  // The low byte of the count holds the size, 2.
  EXPECT_EQ(bytes[16], 2);
  // row 0 first: 1.0 = 00..F0 3F, then 2.0 = 00..00 40
  EXPECT_EQ(bytes[20 + 7], 0x3F);
  EXPECT_EQ(bytes[28 + 7], 0x40);
  // The copy keeps every element but comes back with LinearDep false although m had it set.
  auto copy = FullCopy(*m);
  EXPECT_EQ(copy->Size(), 2);
  EXPECT_EQ(copy->GetItem(1, 0), 3);
  EXPECT_EQ(copy->GetItem(1, 1), 0.5);
  EXPECT_FALSE(copy->LinearDep);

  auto reread = std::make_unique<TQMatrix>();
  TMemoryStream s(Blob(empty));
  // Reading the 20-byte empty form into a fresh matrix gives size 0.
  reread->GetFromStream(s);
  EXPECT_EQ(reread->Size(), 0);
}

TEST(QMatrix, DamagedCountDoesNotAllocate) {
  // A valid 2x2 blob; bytes 16 to 18 of its count field are overwritten below.
  auto bytes = Blob(*FromRows({{1, 2}, {3, 4}}));
  // Claim 100000 x 100000 elements in a blob that holds four.
  bytes[16] = 0xA0;
  bytes[17] = 0x86;
  bytes[18] = 0x01;
  // Starting at size 3 shows the failed read leaves the matrix as it was, neither resized to the
  // claimed count nor to the real one.
  TQMatrix m(3);
  TMemoryStream s(bytes);
  m.GetFromStream(s);  // swallows the read error
  EXPECT_EQ(m.Size(), 3);
}

TEST(QMatrix, NilRulesForMismatchesAndMissingOperands) {
  // Sizes 3 and 4 differ, so each binary operation below meets a size mismatch.
  auto a = RandomQMatrix<std::mt19937>(3, 1), b = RandomQMatrix<std::mt19937>(4, 2);
  EXPECT_EQ(TQMatrix::Mult(a.get(), b.get()), nullptr);
  EXPECT_EQ(TQMatrix::Mult(a.get(), nullptr), nullptr);
  EXPECT_EQ(TQMatrix::Subtract(a.get(), nullptr), nullptr);
  EXPECT_EQ(TQMatrix::Subtract(a.get(), b.get()), nullptr);
  EXPECT_EQ(TQMatrix::Sum(a.get(), b.get(), 2.0), nullptr);
  // An empty list and a list holding a null both give null, as does a list of mismatched sizes.
  EXPECT_EQ(TQMatrix::Sum(std::vector<const TQMatrix*>{}), nullptr);
  EXPECT_EQ(TQMatrix::Sum(std::vector<const TQMatrix*>{a.get(), nullptr}), nullptr);
  EXPECT_EQ(TQMatrix::Sum(std::vector<const TQMatrix*>{a.get(), b.get()}), nullptr);
  EXPECT_EQ(TQMatrix::MultElementByElement(*a, *b), nullptr);
  // Scalar results report a mismatch as 0 instead of null.
  EXPECT_EQ(TQMatrix::MultElementByElementAndSum(*a, *b), 0);
  // With the extra arguments 2, 1, 0, 2, even a against itself gives 0.
  EXPECT_EQ(TQMatrix::MultElementByElementAndSum(*a, *a, 2, 1, 0, 2), 0);
  EXPECT_EQ(TQMatrix::MultSPS(a.get(), b.get()), nullptr);
  // A 2-element vector against a 3x3 matrix is a mismatch as well.
  EXPECT_EQ(a->MultRight(TRealArray{1, 2}), nullptr);
  EXPECT_EQ(b->GetOrtogTransformed(*a), nullptr);

  // The in-place adds must leave a unchanged for a wrong-size or null operand; its sum of squares
  // before and after serves as the check.
  auto before = a->GetCopy();
  a->AddMatrix(b.get());
  a->AddMatrix(nullptr);
  a->AddMatrixAndFree(nullptr);
  EXPECT_EQ(TQMatrix::MultElementByElementAndSum(*a, *a), TQMatrix::MultElementByElementAndSum(*before, *before));
}

TEST(QMatrix, SumsAndElementWiseOperations) {
  auto a = FromRows({{1, 2}, {3, 4}});
  auto b = FromRows({{10, 20}, {30, 40}});
  ExpectNear(*TQMatrix::Subtract(a.get(), b.get()), {{-9, -18}, {-27, -36}}, 0);
  // Sum(a, b, k) is a + k·b: 1 + 0.5·10 = 6.
  ExpectNear(*TQMatrix::Sum(a.get(), b.get(), 0.5), {{6, 12}, {18, 24}}, 0);
  // With two factors it is 2·a − 1·b: 2·1 − 10 = −8.
  ExpectNear(*TQMatrix::Sum(a.get(), b.get(), 2, -1), {{-8, -16}, {-24, -32}}, 0);
  // The list form adds every member, here a + b + a: 1 + 10 + 1 = 12.
  ExpectNear(*TQMatrix::Sum({a.get(), b.get(), a.get()}), {{12, 24}, {36, 48}}, 0);
  ExpectNear(*TQMatrix::MultElementByElement(*a, *b), {{10, 40}, {90, 160}}, 0);
  EXPECT_EQ(TQMatrix::MultElementByElementAndSum(*a, *b), 300);
  // The full sum is 10 + 40 + 90 + 160 = 300; with the extra arguments 1, 1, 0, 1 it is 250 = 90 +
  // 160, the products of row 1 only.
  EXPECT_EQ(TQMatrix::MultElementByElementAndSum(*a, *b, 1, 1, 0, 1), 250);

  auto c = a->GetCopy();
  // The copy of b is handed over by value and added elementwise to c.
  c->AddMatrixAndFree(b->GetCopy());
  ExpectNear(*c, {{11, 22}, {33, 44}}, 0);
  auto big = FromRows({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  // The 2x2 is added onto the top-left of the 3x3, and the rest of big stays 1.
  big->AddMatrixIgnoreSize(a.get());
  ExpectNear(*big, {{2, 3, 1}, {4, 5, 1}, {1, 1, 1}}, 0);
  // MultByConst scales a in place and returns a itself.
  EXPECT_EQ(a->MultByConst(2), a.get());
  ExpectNear(*a, {{2, 4}, {6, 8}}, 0);
}

TEST(QMatrix, ReductionsAndStructure) {
  auto m = FromRows({{1, -7, 3}, {4, 5, 6}, {0, 2, -1}});
  // Trace is 1 + 5 − 1 = 5.
  EXPECT_EQ(m->Trace(), 5);
  EXPECT_EQ(m->GetMax(), 6);
  EXPECT_EQ(m->GetMin(), -7);
  // Both GetMaxByMod and GetMaxElement give |−7| = 7 for this matrix.
  EXPECT_EQ(m->GetMaxByMod(), 7);
  EXPECT_EQ(m->GetMaxElement(), 7);
  TQMatrix empty;
  // An empty matrix gives 0 from every search.
  EXPECT_EQ(empty.GetMax(), 0);
  EXPECT_EQ(empty.GetMin(), 0);
  EXPECT_EQ(empty.GetMaxElement(), 0);
  auto neg = FromRows({{-3, -2}, {-5, -4}});
  EXPECT_EQ(neg->GetMax(), -2);  // the search starts from (0,0), not from 0

  ExpectNear(*m->GetTransponented(), {{1, 4, 0}, {-7, 5, 2}, {3, 6, -1}}, 0);
  ExpectNear(*m->GetSubMatrix(2), {{1, -7}, {4, 5}}, 0);
  // Rows come from the first list and columns from the second: m(2,0)=0 and m(2,2)=−1 fill row 0,
  // and the 2x2 result's row 1 stays zero.
  ExpectNear(*m->GetSubMatrix(TIntegerList({2}), TIntegerList({0, 2})), {{0, -1}, {0, 0}}, 0);
  // One list picks both rows and columns in list order: (0,0)=m(2,2)=−1, (0,1)=m(2,0)=0,
  // (1,0)=m(0,2)=3, (1,1)=m(0,0)=1.
  ExpectNear(*m->GetPartMatrix(TIntegerList({2, 0})), {{-1, 0}, {3, 1}}, 0);
  // Column 2 of m, {3,6,−1}, becomes column 0 of a full-size matrix.
  ExpectNear(*m->GetPartMatrixMN(TIntegerList({2})), {{3, 0, 0}, {6, 0, 0}, {-1, 0, 0}}, 0);
  // Row 1 of m becomes row 0 of a full-size matrix.
  ExpectNear(*m->GetPartMatrixNM(TIntegerList({1})), {{4, 5, 6}, {0, 0, 0}, {0, 0, 0}}, 0);
  // Columns 0 and 2 are swapped in place.
  m->ExchangeCols(0, 2);
  ExpectNear(*m, {{3, -7, 1}, {6, 5, 4}, {-1, 2, 0}}, 0);

  ExpectNear(*TQMatrix::CreateIdenty(2), {{1, 0}, {0, 1}}, 0);
  auto two = FromRows({{1, 2}, {3, 4}});
  // Two copies of the 2x2 along the diagonal, zeros elsewhere.
  ExpectNear(*TQMatrix::DirectProductOneByX(2, *two),
             {{1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 1, 2}, {0, 0, 3, 4}}, 0);
  auto one = FromRows({{9}});
  // The first operand goes top-left and the second follows diagonally.
  ExpectNear(*TQMatrix::DirectSum(*one, *two), {{9, 0, 0}, {0, 1, 2}, {0, 3, 4}}, 0);
  // MultRight is M·v with v as a column: 1·1 + 2·(−1) = −1 and 3·1 + 4·(−1) = −1.
  auto r = two->MultRight(TRealArray{1, -1});
  ASSERT_EQ(r->Count(), 2);
  EXPECT_EQ(r->GetItems(0), -1);
  EXPECT_EQ(r->GetItems(1), -1);
}

// The sub-block is added in full at its offset: every element of the block lands, including
// the bottom-right ones that lie beyond M.Size in the target.
TEST(QMatrix, AddSubBatrixAddsTheWholeBlock) {
  TQMatrix target(4);
  auto block = FromRows({{1, 2}, {3, 4}});
  // Offsets (2,1): block (0,0)=1 lands at (2,1) and block (1,1)=4 at (3,2).
  target.AddSubBatrix(*block, 2, 1);
  ExpectNear(target, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 2, 0}, {0, 3, 4, 0}}, 0);
  // At offset (0,0) the block's (1,1)=4 lands on target (1,1), which was still zero.
  target.AddSubBatrix(*block, 0, 0);
  EXPECT_EQ(target.GetItem(1, 1), 4);
}

TEST(QMatrix, ProductsAgainstNaiveLoops) {
  // Each size uses its own seeds, and the 1e-12 tolerance allows for round-off from a different
  // summation order.
  for (int n : {1, 2, 7, 33}) {
    auto a = RandomQMatrix<std::mt19937>(n, 10 + n), b = RandomQMatrix<std::mt19937>(n, 20 + n);
    ExpectNear(*TQMatrix::Mult(a.get(), b.get()), NaiveProduct(*a, *b), 1e-12);
  }
  TQMatrix e0, e1;
  // Two empty matrices multiply to an empty matrix, not null.
  EXPECT_EQ(TQMatrix::Mult(&e0, &e1)->Size(), 0);

  // Different sizes: the smaller matrix padded with zeros.
  auto a = RandomQMatrix<std::mt19937>(3, 5), b = RandomQMatrix<std::mt19937>(4, 6);
  // a has no row 3, so row 3 of the padded product is zero, as the loop below checks.
  auto r = TQMatrix::MultDifSize(*a, *b);
  ExpectNear(*r, NaiveProduct(*a, *b), 1e-14);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(r->GetItem(3, j), 0);
  ExpectNear(*TQMatrix::MultDifSize1(*a, *b), NaiveProduct(*a, *b), 1e-14);
  ExpectNear(*TQMatrix::MultDifSize(*b, *a), NaiveProduct(*b, *a), 1e-14);

  // Leading blocks: 2 rows of a times 3 columns of b over k < 2.
  auto blk = TQMatrix::Mult(*b, *a, 2, 2, 3, 3);
  ASSERT_EQ(blk->Size(), 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double ref = 0;
      if (i < 2 && j < 3)
        for (int k = 0; k < 2; ++k) ref += b->GetItem(i, k) * a->GetItem(k, j);
      EXPECT_NEAR(blk->GetItem(i, j), ref, 1e-14);
    }
}

TEST(QMatrix, CongruenceTransformsMatchTheDoubleSum) {
  const int n = 6;
  auto m = RandomQMatrix<std::mt19937>(n, 3), c = RandomQMatrix<std::mt19937>(n, 4);
  // Three references from the same quadruple loop: ref is Cᵀ M C, ref1 is C M Cᵀ and sps is C M C.
  std::vector<std::vector<double>> ref(n, std::vector<double>(n)), ref1 = ref, sps = ref;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
          ref[i][j] += c->GetItem(k, i) * m->GetItem(k, l) * c->GetItem(l, j);
          ref1[i][j] += c->GetItem(i, k) * m->GetItem(k, l) * c->GetItem(j, l);
          sps[i][j] += c->GetItem(i, k) * m->GetItem(k, l) * c->GetItem(l, j);
        }
  ExpectNear(*m->GetOrtogTransformed(*c), ref, 1e-12);
  ExpectNear(*m->GetOrtogTransformed1(*c), ref1, 1e-12);
  ExpectNear(*TQMatrix::MultSPS(c.get(), m.get()), sps, 1e-12);

  // C larger than M: the sums run over M's indices only.
  auto small = RandomQMatrix<std::mt19937>(3, 9);
  // The result takes c's size 6, while k and l run only over small's indices 0 to 2.
  auto t = small->GetOrtogTransformed(*c);
  ASSERT_EQ(t->Size(), n);
  double r01 = 0;
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) r01 += c->GetItem(k, 0) * small->GetItem(k, l) * c->GetItem(l, 1);
  EXPECT_NEAR(t->GetItem(0, 1), r01, 1e-12);
  double q01 = 0;
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) q01 += c->GetItem(0, k) * small->GetItem(k, l) * c->GetItem(1, l);
  // GetOrtogTransformed1 restricts its sums over the 3x3 the same way.
  EXPECT_NEAR(small->GetOrtogTransformed1(*c)->GetItem(0, 1), q01, 1e-12);
}

TEST(QMatrix, UpperTriangularSolve) {
  // Only the upper triangle is read: garbage below the diagonal must not matter.
  auto s = FromRows({{2, 1, -1}, {99, 4, 2}, {99, 99, 5}});
  auto x = RandomQMatrix<std::mt19937>(3, 7);
  // The solution X' satisfies upper·X' = x, so multiplying the clean upper triangle by it must
  // give x back.
  auto sol = TQMatrix::_rmatrixlefttrsm(*s, *x);
  auto upper = FromRows({{2, 1, -1}, {0, 4, 2}, {0, 0, 5}});
  ExpectNear(*TQMatrix::Mult(upper.get(), sol.get()),
             {{x->GetItem(0, 0), x->GetItem(0, 1), x->GetItem(0, 2)},
              {x->GetItem(1, 0), x->GetItem(1, 1), x->GetItem(1, 2)},
              {x->GetItem(2, 0), x->GetItem(2, 1), x->GetItem(2, 2)}},
             1e-13);
  // A 4x4 against a 3x3 right-hand side raises EMatrixError.
  EXPECT_THROW(TQMatrix::_rmatrixlefttrsm(*RandomQMatrix<std::mt19937>(4, 1), *x), EMatrixError);
  TQMatrix e;
  // Empty inputs give an empty result, not an error.
  EXPECT_EQ(TQMatrix::_rmatrixlefttrsm(e, e)->Size(), 0);
}

// Progress hook that cancels on the ProcessMessages call whose zero-based index equals cancelAt;
// the default −1 never matches, so it never cancels.
struct TCancelAt : IProgressHook {
  int calls = 0, cancelAt = -1;
  std::vector<int> positions;
  void ProcessMessages() override {
    // The post-increment compares the old count, so cancelAt = 0 fires on the very first call.
    if (calls++ == cancelAt) CancelProgress();
  }
};

TEST(QMatrix, MultDifSize1CancelledRaisesInterrupted) {
  TCancelAt hook;
  // The previous global hook is kept and put back at the end so later tests see it unchanged.
  IProgressHook* prev = SetProgressHook(&hook);
  ShowProgress("Multiplying", true);
  // The count is reset after ShowProgress so cancelAt counts only calls made during the
  // multiplication.
  hook.calls = 0;
  hook.cancelAt = 0;  // the first SetProgress, before row 0
  auto a = RandomQMatrix<std::mt19937>(5, 1), b = RandomQMatrix<std::mt19937>(5, 2);
  EXPECT_THROW(TQMatrix::MultDifSize1(*a, *b), EInterrupted);
  // HideProgress ends the cancelled run; the following MultDifSize1 then completes and returns a
  // matrix.
  HideProgress();
  EXPECT_NE(TQMatrix::MultDifSize1(*a, *b), nullptr);  // the next run starts uncancelled
  SetProgressHook(prev);
}

}  // namespace
