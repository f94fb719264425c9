// Primitive blocks of two shells: layout, kernels, transposition.
#include <gtest/gtest.h>

#include <cmath>

#include "basis/primblocks.h"
#include "chem/primints.h"
#include "chem/shells.h"

namespace zt {
namespace {

// Two exponent lists, of two and three primitives. A block has one row per pair of a first-list
// exponent and a component, and one column per pair of a second-list exponent and a component.
const TDoubleList kE1(std::vector<double>{4.0, 0.7}), kE2(std::vector<double>{1.3, 0.25, 0.08});

TEST(PrimBlocks, TwoSShellsHoldTheKernelValues) {
  // Two s shells give a 2 by 3 block. The three numbers after each list are that shell's centre.
  auto M = CalcPrimitiveOverlapBlock(0, 0, kE1, kE2, 0.1, 0.2, 0.3, -0.4, 0.5, 1.0);
  ASSERT_EQ(M->RowsN(), 2);
  ASSERT_EQ(M->ColsN(), 3);
  // The single s component goes to the kernel as code 1.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ((*M)(i, j), CalcPrimitiveOverlap(1, 1, kE1[i], 0.1, 0.2, 0.3, kE2[j], -0.4, 0.5, 1.0));
  // Two s primitives of exponent 1/2 one bohr apart: π^(3/2) e^(−1/4).
  const TDoubleList h(std::vector<double>{0.5});
  auto s = CalcPrimitiveOverlapBlock(0, 0, h, h, 0, 0, 0, 0, 0, 1);
  // For two Gaussians the overlap is (π/(a+b))^(3/2)·e^(−ab/(a+b)·R²). With a = b = 1/2 and R = 1
  // this is π^(3/2)·e^(−1/4).
  EXPECT_NEAR((*s)(0, 0), std::pow(M_PI, 1.5) * std::exp(-0.25), 1e-13);
}

TEST(PrimBlocks, RowsRunByExponentThenComponentInTheProgramOrder) {
  // A p shell on a d shell gives 2 exponents × 3 components = 6 rows and 3 exponents × 6 cartesian
  // components = 18 columns.
  auto M = CalcPrimitiveOverlapBlock(1, 2, kE1, kE2, 0.1, 0.2, 0.3, -0.4, 0.5, 1.0);
  ASSERT_EQ(M->RowsN(), 2 * 3);
  ASSERT_EQ(M->ColsN(), 3 * 6);
  const std::vector<int> p = {4, 3, 2};  // pz, py, px
  const std::vector<int> d = GetShellAOCodes(2, false, kOrderDefault, false).value();
  // For example, kE1[1] with py (i = 1) lands in row 1·3 + 1 = 4.
  for (int I1 = 0; I1 < 2; ++I1)
    for (int i = 0; i < 3; ++i)
      for (int I2 = 0; I2 < 3; ++I2)
        for (int j = 0; j < 6; ++j)
          EXPECT_EQ((*M)(I1 * 3 + i, I2 * 6 + j),
                    CalcPrimitiveOverlap(p[i], d[j], kE1[I1], 0.1, 0.2, 0.3, kE2[I2], -0.4, 0.5, 1.0));
}

TEST(PrimBlocks, SwappingTheShellsTransposes) {
  auto M = CalcPrimitiveOverlapBlock(1, 2, kE1, kE2, 0.1, 0.2, 0.3, -0.4, 0.5, 1.0);
  // The centres swap along with the shells, so each entry must equal the mirrored one to a
  // relative 1e-15.
  auto T = CalcPrimitiveOverlapBlock(2, 1, kE2, kE1, -0.4, 0.5, 1.0, 0.1, 0.2, 0.3);
  ASSERT_EQ(T->RowsN(), M->ColsN());
  for (int i = 0; i < M->RowsN(); ++i)
    for (int j = 0; j < M->ColsN(); ++j) EXPECT_NEAR((*T)(j, i), (*M)(i, j), 1e-15 * (1 + std::fabs((*M)(i, j))));
}

TEST(PrimBlocks, SphereKernelsAndEmptyLists) {
  // On one centre the sphere block has the one-centre values; elsewhere zeros.
  auto R = CalcPrimitiveOverlapRcBlock(2, 2, kE1, kE2, 0, 0, 1, 0, 0, 1, 1.5, 7);
  const std::vector<int> d = GetShellAOCodes(2, false, kOrderDefault, false).value();
  // Both centres are (0,0,1) here. Row 6 + 2 is kE1[1] with the third d component, and column 12 +
  // 2 is kE2[2] with the same component.
  EXPECT_NEAR((*R)(6 + 2, 12 + 2), CalcOneCenterOverlapRc(d[2], d[2], 0, kE1[1], kE2[2], 1.5), 1e-15);
  // The centres now differ, (0,0,1) against the origin, so every entry is zero.
  auto Z = CalcPrimitiveOverlapRcBlock(2, 2, kE1, kE2, 0, 0, 1, 0, 0, 0, 1.5, 0);
  for (double v : Z->Data()) EXPECT_EQ(v, 0.0);
  auto X = CalcPrimitiveReexpBlock(1, 1, kE1, kE2, 0, 0, 0, 0, 0, 0, 2.0, 0);
  EXPECT_EQ((*X)(0, 0), ReexpFun(4, 4, 0, kE1[0], 0, 0, 0, kE2[0], 0, 0, 0, 2.0));
  EXPECT_EQ((*X)(0, 1), 0.0);  // pz with py
  const TDoubleList none;
  // An empty first list gives no rows, but still one column per second-list exponent of the s
  // shell.
  auto E = CalcPrimitiveOverlapBlock(1, 0, none, kE2, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(E->RowsN(), 0);
  EXPECT_EQ(E->ColsN(), 3);
}

}  // namespace
}  // namespace zt
