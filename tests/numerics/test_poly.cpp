/*
 * Tests TPoly, a list of terms that each hold integer powers l, m and n of x, y and z plus a
 * coefficient. Make builds a polynomial term by term, and ExpectTerms then checks each term by its
 * position. The tests pin down term order as well as values: which operations merge equal powers
 * (Simplify, products, powers), which only append (Add, AddPoly, the shifts), and where each term
 * lands.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "numerics/poly.h"

using namespace zt;

namespace {

// Add does no filtering or merging, so the terms keep exactly the order given here.
std::unique_ptr<TPoly> Make(std::initializer_list<TPItem> items) {
  auto p = std::make_unique<TPoly>();
  for (const TPItem& t : items) p->Add(t);
  return p;
}

// Powers must match exactly, and each coefficient is compared to within a few units in the last
// place.
void ExpectTerms(const TPoly& p, std::initializer_list<TPItem> expected) {
  ASSERT_EQ(p.Count(), static_cast<int>(expected.size()));
  int i = 0;
  for (const TPItem& e : expected) {
    EXPECT_EQ(p[i].l, e.l) << "term " << i;
    EXPECT_EQ(p[i].m, e.m) << "term " << i;
    EXPECT_EQ(p[i].n, e.n) << "term " << i;
    EXPECT_DOUBLE_EQ(p[i].Coef, e.Coef) << "term " << i;
    ++i;
  }
}

}  // namespace

// The result is a double; 10 choose 3 = 10*9*8/6 = 120.
TEST(Poly, BinomialCoef) {
  EXPECT_EQ(BinomialCoef(5, 0), 1.0);
  EXPECT_EQ(BinomialCoef(5, 2), 10.0);
  EXPECT_EQ(BinomialCoef(6, 6), 1.0);
  EXPECT_EQ(BinomialCoef(10, 3), 120.0);
}

TEST(Poly, SimplifyMergesIntoFirstOccurrenceAndDropsSmallTerms) {
  // x + 2x - 3x - 1e-13 leaves nothing.
  auto p = Make({MakePItem(1, 0, 0, 1), MakePItem(1, 0, 0, 2), MakePItem(1, 0, 0, -3), MakePItem(0, 0, 0, -1e-13)});
  p->Simplify();
  EXPECT_EQ(p->Count(), 0);
  // x + y - x leaves y.
  p = Make({MakePItem(1, 0, 0, 1), MakePItem(0, 1, 0, 1), MakePItem(1, 0, 0, -1)});
  p->Simplify();
  ExpectTerms(*p, {MakePItem(0, 1, 0, 1)});
  // Merged terms keep the position of their first occurrence; a NaN term is dropped.
  p = Make({MakePItem(0, 0, 1, 1), MakePItem(2, 0, 0, 1), MakePItem(0, 1, 0, NAN), MakePItem(0, 0, 1, 4),
            MakePItem(2, 0, 0, 0.5)});
  p->Simplify();
  ExpectTerms(*p, {MakePItem(0, 0, 1, 5), MakePItem(2, 0, 0, 1.5)});
}

TEST(Poly, AddNotZeroRefusesNegativePowersAndZeroButKeepsNaN) {
  TPoly p;
  // A negative power in any of the three variables is refused, and so is a coefficient of exactly
  // 0; NaN passes because NaN compares unequal to 0.
  p.AddNotZero(MakePItem(-1, 0, 0, 1));
  p.AddNotZero(MakePItem(0, 0, 0, 0.0));
  p.AddNotZero(MakePItem(0, 0, -2, 3));
  EXPECT_EQ(p.Count(), 0);
  p.AddNotZero(MakePItem(1, 0, 0, NAN));
  ASSERT_EQ(p.Count(), 1);
  EXPECT_TRUE(std::isnan(p[0].Coef));
  // Add itself does not filter.
  p.Add(MakePItem(-1, 0, 0, 0));
  EXPECT_EQ(p.Count(), 2);
}

TEST(Poly, ItemsAccessAndCopies) {
  auto p = Make({MakePItem(1, 2, 3, 4)});
  EXPECT_THROW(p->GetItems(1), EListError);
  EXPECT_THROW(p->SetItems(-1, MakePItem(0, 0, 0, 1)), EListError);
  p->SetItems(0, MakePItem(0, 0, 1, 2));
  auto c = p->GetCopy();
  p->MultSelfByConst(3);
  ExpectTerms(*c, {MakePItem(0, 0, 1, 2)});
  ExpectTerms(*p, {MakePItem(0, 0, 1, 6)});
  // The product is a new polynomial, and a zero coefficient stays in it rather than being removed.
  auto z = p->GetMultByConst(0);  // zero terms kept
  ExpectTerms(*z, {MakePItem(0, 0, 1, 0)});
  // Adding p to itself appends a copy of its one term (1 to 2 terms), and AddAndFree(nullptr) adds
  // nothing.
  p->AddPoly(*p);
  EXPECT_EQ(p->Count(), 2);
  p->AddAndFree(std::move(c));
  p->AddAndFree(nullptr);
  EXPECT_EQ(p->Count(), 3);
  // The three z terms hold 6, 6 and 2, which sum to 14; GetCoefAt leaves Count at 3.
  EXPECT_DOUBLE_EQ(p->GetCoefAt(0, 0, 1), 14.0);  // sums repeats, merges nothing
  EXPECT_EQ(p->Count(), 3);
  EXPECT_EQ(p->GetCoefAt(1, 0, 0), 0.0);
}

TEST(Poly, ShiftAppendsLowerTermsInOrderWithoutMerging) {
  auto p = Make({MakePItem(2, 0, 0, 1)});
  // (x + 1)^2 = x^2 + 2x + 1: the original term stays first and the lower powers follow it,
  // unmerged.
  p->ShiftX(1);
  ExpectTerms(*p, {MakePItem(2, 0, 0, 1), MakePItem(1, 0, 0, 2), MakePItem(0, 0, 0, 1)});
  // (y - 2)^3 z from y^3 z: terms appended for k = 2, 1, 0.
  p = Make({MakePItem(0, 3, 1, 2), MakePItem(1, 0, 0, 1)});
  // 2y^3 z with y shifted by -2 gives 2(y - 2)^3 z = 2y^3 z - 12y^2 z + 24yz - 16z. The new terms
  // follow all the original ones, and the x term is untouched because it has no y.
  p->ShiftY(-2);
  ExpectTerms(*p, {MakePItem(0, 3, 1, 2), MakePItem(1, 0, 0, 1), MakePItem(0, 2, 1, -12), MakePItem(0, 1, 1, 24),
                   MakePItem(0, 0, 1, -16)});
  p = Make({MakePItem(0, 0, 1, 3), MakePItem(0, 0, 1, 1)});
  // Each z term gets its own constant appended (3 * 0.5 = 1.5 and 1 * 0.5 = 0.5), and the two are
  // not merged.
  p->ShiftZ(0.5);
  ExpectTerms(*p, {MakePItem(0, 0, 1, 3), MakePItem(0, 0, 1, 1), MakePItem(0, 0, 0, 1.5), MakePItem(0, 0, 0, 0.5)});
}

TEST(Poly, DerivativesAndMultiplications) {
  auto p = Make({MakePItem(0, 1, 0, 3)});
  // A term with no x gives an empty derivative rather than a zero term; x^3 z gives 3x^2 z.
  EXPECT_EQ(p->GetDx()->Count(), 0);
  p = Make({MakePItem(3, 0, 1, 1)});
  ExpectTerms(*p->GetDx(), {MakePItem(2, 0, 1, 3)});
  ExpectTerms(*p->GetDz(), {MakePItem(3, 0, 0, 1)});
  EXPECT_EQ(p->GetDy()->Count(), 0);
  ExpectTerms(*p->GetMultX(), {MakePItem(4, 0, 1, 1)});
  ExpectTerms(*p->GetMultY(), {MakePItem(3, 1, 1, 1)});
  ExpectTerms(*p->GetMultZ(), {MakePItem(3, 0, 2, 1)});
}

TEST(Poly, ProductAndPower) {
  // (x + y)(x - y) = x^2 - y^2, the xy terms cancel and vanish.
  auto r = TPoly::MultByAndFree(Make({MakePItem(1, 0, 0, 1), MakePItem(0, 1, 0, 1)}),
                                Make({MakePItem(1, 0, 0, 1), MakePItem(0, 1, 0, -1)}));
  ExpectTerms(*r, {MakePItem(2, 0, 0, 1), MakePItem(0, 2, 0, -1)});
  // A null factor yields an empty product.
  EXPECT_EQ(TPoly::MultByAndFree(nullptr, Make({MakePItem(0, 0, 0, 1)}))->Count(), 0);

  TPoly empty;
  // Power 0, even of an empty polynomial, is the constant 1; a negative power gives an empty
  // result.
  ExpectTerms(*TPoly::GetPower(empty, 0), {MakePItem(0, 0, 0, 1)});
  EXPECT_EQ(TPoly::GetPower(empty, -1)->Count(), 0);
  auto xy = Make({MakePItem(1, 0, 0, 1), MakePItem(0, 1, 0, 1)});
  // The binomial coefficients 1, 3, 3, 1 appear in falling powers of x, and the input is left as
  // it was.
  auto cube = TPoly::GetPower(*xy, 3);
  ExpectTerms(*cube, {MakePItem(3, 0, 0, 1), MakePItem(2, 1, 0, 3), MakePItem(1, 2, 0, 3), MakePItem(0, 3, 0, 1)});
  EXPECT_EQ(xy->Count(), 2);  // unchanged
}

TEST(Poly, MaxByAbsCoef) {
  auto p = Make({MakePItem(1, 0, 0, 2), MakePItem(0, 1, 0, -3), MakePItem(0, 0, 1, 3)});
  // The result keeps its sign; -3 and 3 tie in size, and the earlier term, -3, is returned.
  EXPECT_EQ(p->GetMaxByAbsCoef(), -3.0);
  // It simplifies first: 2x + 2x beats 3y.
  p = Make({MakePItem(1, 0, 0, 2), MakePItem(0, 1, 0, 3), MakePItem(1, 0, 0, 2)});
  EXPECT_EQ(p->GetMaxByAbsCoef(), 4.0);
  EXPECT_EQ(p->Count(), 2);
  TPoly e;
  EXPECT_EQ(e.GetMaxByAbsCoef(), 0.0);
}

TEST(Poly, TextForms) {
  auto p = Make({MakePItem(2, 1, 0, 2), MakePItem(0, 0, 0, -1.5), MakePItem(1, 0, 3, 0.25)});
  // AsString writes each coefficient with two decimals, leaves out powers of 1 and writes no '*'
  // for a constant; AsString1 writes x^2 as a repeated product and z^3 as an IntPower call.
  EXPECT_EQ(p->AsString(), " +2.00*x^2y -1.50 +0.25*xz^3");
  EXPECT_EQ(p->AsString1(), "+2 * dX * dX * dY -1.5 +0.25 * dX * IntPower(dZ, 3) ");
  EXPECT_EQ(TPoly().AsString(), "");
}

TEST(Poly, LongPolynomialsSimplifyLikeShortOnes) {
  // (x + y + z + 1)^4: 35 distinct terms, merged from 256 products.
  auto p = Make({MakePItem(1, 0, 0, 1), MakePItem(0, 1, 0, 1), MakePItem(0, 0, 1, 1), MakePItem(0, 0, 0, 1)});
  // 35 = C(7, 3) monomials of degree up to 4; xyz appears 4! = 24 times, and x^2 y appears 4!/2! =
  // 12 times.
  auto q = TPoly::GetPower(*p, 4);
  EXPECT_EQ(q->Count(), 35);
  EXPECT_EQ(q->GetCoefAt(1, 1, 1), 24.0);
  EXPECT_EQ(q->GetCoefAt(4, 0, 0), 1.0);
  EXPECT_EQ(q->GetCoefAt(2, 1, 0), 12.0);
  // First occurrences keep their places, cancelled terms vanish, negative powers merge too.
  TPoly r;
  // The powers depend on i % 5 and i % 3, so they repeat every 15 terms. For i < 10 the terms i,
  // i+15 and i+30 carry signs that sum to ±1, while for 10..14 only two terms of opposite sign
  // exist and they cancel. That leaves 10 surviving terms.
  for (int i = 0; i < 40; ++i) r.Add(MakePItem(i % 5 - 2, -(i % 3), 7, (i % 2) ? 1.0 : -1.0));
  // The two large-power x terms merge to 4 at the first one's position, ahead of the constant 3.
  r.Add(MakePItem(1 << 22, 0, 0, 2.0));
  r.Add(MakePItem(0, 0, 0, 3.0));
  r.Add(MakePItem(1 << 22, 0, 0, 2.0));
  TPoly expected;
  for (int i = 0; i < 15; ++i) {
    double c = 0;
    for (int j = i; j < 40; j += 15) c += (j % 2) ? 1.0 : -1.0;
    if (c != 0) expected.Add(MakePItem(i % 5 - 2, -(i % 3), 7, c));
  }
  r.Simplify();
  ASSERT_EQ(r.Count(), expected.Count() + 2);
  for (int i = 0; i < expected.Count(); ++i) {
    EXPECT_TRUE(TPoly::IsEqual(r[i], expected[i])) << i;
    EXPECT_EQ(r[i].Coef, expected[i].Coef) << i;
  }
  EXPECT_EQ(r[expected.Count()].Coef, 4.0);
  EXPECT_EQ(r[expected.Count() + 1].Coef, 3.0);
}
