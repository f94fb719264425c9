#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numerics/blas.h"

namespace {

using namespace zt;

// Every test leaves the binding with the default name list and nothing forced.
class Blas : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetBlasLibraryNames();
    UnloadBlasLibrary();
  }
};

TEST_F(Blas, NameListHasOverrideThenDefaults) {
  setenv("ZENTORALIS_BLAS", "/opt/custom/libmyblas.so", 1);
  auto names = BlasLibraryNames();
  unsetenv("ZENTORALIS_BLAS");
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "/opt/custom/libmyblas.so");
  EXPECT_EQ(names[1], "libopenblas.so.0");
  EXPECT_EQ(names[2], "libblas.so.3");
  EXPECT_EQ(BlasLibraryNames().size(), 2u);
}

TEST_F(Blas, MissingLibraryGivesLibNotFound) {
  UnloadBlasLibrary();
  SetBlasLibraryNames({"libzentoralis-no-such-blas.so.7"});
  EXPECT_FALSE(EnsureBlasLibrary());
  EXPECT_EQ(BlasLibraryHandle(), nullptr);
  try {
    TRealArray a{1}, b{1}, c{0};
    RowMajorDgemm(a, b, c, 1, 1, 1);
    FAIL() << "no exception";
  } catch (const EBlasError& e) {
    EXPECT_STREQ(e.what(), "lib not found");
    EXPECT_TRUE(e.ExceptStack.empty());
  }
  EXPECT_THROW(CheckBlasLibrary(), EBlasError);
  EXPECT_FALSE(NumericStartup());  // a missing library is not an error at start-up
}

TEST_F(Blas, LibraryWithoutProductEntryIsNotUsed) {
  // The C library loads but has no cblas_dgemm: the list walk must not settle for it.
  SetBlasLibraryNames({"libm.so.6"});
  EXPECT_FALSE(LoadBlasFromNameList());
  EXPECT_EQ(BlasLibraryHandle(), nullptr);
  // Loading it directly holds it, and the product then fails with the same error.
  EXPECT_TRUE(LoadBlasLibrary("libm.so.6"));
  EXPECT_EQ(BlasCblasDgemmEntry(), nullptr);
  double a = 1, b = 1, c = 0;
  EXPECT_THROW(RowMajorDgemm(&a, &b, &c, 1, 1, 1), EBlasError);
}

TEST_F(Blas, RowMajorProductThroughTheFoundLibrary) {
  if (!EnsureBlasLibrary()) GTEST_SKIP() << "no BLAS library on this machine";
  EXPECT_NE(BlasCblasDgemmEntry(), nullptr);
  EXPECT_NE(BlasDgemmEntry(), nullptr);
  // A 2x3 times 3x2.
  TRealArray a{1, 2, 3, 4, 5, 6}, b{7, 8, 9, 10, 11, 12}, c;
  RowMajorDgemm(a, b, c, 2, 2, 3);
  EXPECT_EQ(c, (TRealArray{58, 64, 139, 154}));
  // The same name keeps the same handle.
  void* h = BlasLibraryHandle();
  const std::string name = BlasLibraryName();
  EXPECT_TRUE(LoadBlasLibrary(name));
  EXPECT_EQ(BlasLibraryHandle(), h);
}

TEST(SignHelpers, TransferSignAndSignOf) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a, b, r;
  } cases[] = {{3, -0.0, 3}, {-3, -1, -3}, {-3, 0, 3}, {3, nan, -3}, {-2, 5, 2}};
  for (const Case& c : cases) EXPECT_EQ(TransferSign(c.a, c.b), c.r) << c.a << " " << c.b;
  // The magnitude of -0.0 is +0.0.
  EXPECT_FALSE(std::signbit(TransferSign(-0.0, 1)));
  EXPECT_TRUE(std::signbit(TransferSign(0.0, -1)));
  EXPECT_EQ(SignOf(0), 1);
  EXPECT_EQ(SignOf(-0.0), 1);
  EXPECT_EQ(SignOf(nan), 1);
  EXPECT_EQ(SignOf(-1e-300), -1);
  double eps = 0;
  CalcMachEps(eps);
  EXPECT_EQ(eps, std::ldexp(1.0, -52));
  EXPECT_EQ(MachineEpsilon, std::ldexp(1.0, -52));
  EXPECT_EQ(SqrtMachineEpsilon, std::ldexp(1.0, -26));
}

}  // namespace
