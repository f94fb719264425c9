#include <gtest/gtest.h>

#include "basis/intcontainers.h"

using namespace zt;

TEST(IntContainers, OneElectron) {
  TOneElectronIntegrals empty;
  EXPECT_EQ(empty.FMatrix, nullptr);  // created without a matrix; freeing it frees only itself
  EXPECT_EQ(empty.CalculateMOInt({1, 2}, {3, 4}), 0.0);
  EXPECT_DOUBLE_EQ(empty.Version(), 1.5);
  EXPECT_DOUBLE_EQ(empty.MinCompatableVersion(), 1.5);

  TOneElectronIntegrals m(3);
  ASSERT_EQ(m.FMatrix->Size(), 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) (*m.FMatrix)(i, j) = 10 * i + j + 1;
  EXPECT_EQ(m.CalculateMOInt({0, 1, 0}, {0, 1, 0}), 12.0);  // the diagonal element
  EXPECT_EQ(m.CalculateMOInt({1, 0, 0}, {0, 0, 1}), 3.0);
  // o1 over its own length, o2 over its own: a shorter o2 uses only the first columns.
  EXPECT_EQ(m.CalculateMOInt({1, 1, 1}, {1}), 1.0 + 11 + 21);
  // Entries beyond the matrix have no integrals.
  EXPECT_EQ(m.CalculateMOInt({0, 0, 1, 5}, {0, 0, 1, 7}), 23.0);
}

namespace {

// (ij|kl) with the eightfold symmetry of real orbitals.
std::unique_ptr<TFourDMatrix> SymmetricIntegrals(int n) {
  auto f = std::make_unique<TFourDMatrix>(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
          const int a = std::min(i, j) * 7 + std::max(i, j), b = std::min(k, l) * 7 + std::max(k, l);
          const int lo = std::min(a, b), hi = std::max(a, b);
          (*f)(i, j, k, l) = 1.0 / (1 + lo) + 0.01 * hi;
        }
  return f;
}

}  // namespace

TEST(IntContainers, TwoElectron) {
  TTwoElectronIntegrals t(SymmetricIntegrals(3));
  const TRealArray a = {0.6, 0.8, 0.0}, b = {0.0, 0.6, -0.8};
  EXPECT_NEAR(t.CalcMOIntJKPhys(a, a, b, b), 0.0, 1e-15);
  // <ab||ab> = (aa|bb) - (ab|ba): Coulomb minus exchange.
  EXPECT_NEAR(t.CalcMOIntJKPhys(a, b, a, b), t.CalcMoIntChem(a, a, b, b) - t.CalcMoIntChem(a, b, b, a), 1e-15);
  EXPECT_NEAR(t.CalcMoIntPhys(a, b, a, b), t.CalcMoIntChem(a, a, b, b), 1e-15);
  // A unit vector picks one element.
  EXPECT_EQ(t.CalcMoIntChem({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}), (*t.FMatrix)(1, 2, 0, 2));
  // An all-zero first vector gives 0; first-vector entries below 1e-7 skip their rows even
  // when large integrals stand there.
  EXPECT_EQ(t.CalcMoIntChem({0, 0, 0}, a, a, a), 0.0);
  (*t.FMatrix)(0, 0, 0, 0) = 1e12;
  EXPECT_NEAR(t.CalcMoIntChem({5e-8, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 0}),
              t.CalcMoIntChem({0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 0}), 1e-12);
  // Short vectors limit the range instead of reading outside them.
  EXPECT_EQ(t.CalcMoIntChem({1, 1, 1}, {1}, {1}, {1}), (*t.FMatrix)(0, 0, 0, 0));

  TTwoElectronIntegrals sized(2), bare;
  EXPECT_EQ(sized.FMatrix->Size(), 2);
  EXPECT_EQ(bare.FMatrix, nullptr);
  EXPECT_EQ(bare.CalcMoIntChem(a, a, a, a), 0.0);
  EXPECT_DOUBLE_EQ(bare.Version(), 1.5);
}
