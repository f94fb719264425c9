// Normalisation of primitives and contractions, checked against numerical integration.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "basis/angular.h"
#include "basis/basis.h"
#include "basis/gaussnorm.h"
#include "basis_test_util.h"
#include "chem/aocodes.h"
#include "chem/shells.h"

namespace zt {
namespace {

const double kPi = std::numbers::pi;

// ∫_0^∞ f(r) dr by the composite Simpson rule on [0, rmax].
template <class F>
double Radial(F f, double rmax, int n = 20000) {
  const double h = rmax / n;
  double s = f(0.0) + f(rmax);
  for (int i = 1; i < n; ++i) s += (i % 2 ? 4 : 2) * f(i * h);
  return s * h / 3;
}

TEST(GaussNorm, PrimitiveFactor) {
  const double c = std::pow(2 / kPi, 0.75);
  EXPECT_NEAR(TBasis::GetNorm(0, 1.0), c, 1e-15);
  EXPECT_NEAR(TBasis::GetNorm(1, 0.7), 2 * c * std::pow(0.7, 1.25), 1e-15);
  for (double a : {0.1, 2.5, 1234.0}) {
    EXPECT_EQ(TBasis::GetNorm(11, a), TBasis::GetNorm(0, a));
    EXPECT_EQ(TBasis::GetNorm(-1, a), TBasis::GetNorm(0, a));
  }
  // N(l, α) normalises x^l exp(−α r²): N² ∫ x^2l exp(−2α r²) d³r = 1 (separable integral)
  for (int l = 0; l <= 10; ++l) {
    const double a = 0.83;
    const double ix = Radial([&](double x) { return 2 * std::pow(x, 2 * l) * std::exp(-2 * a * x * x); }, 12.0);
    const double iy = std::sqrt(kPi / (2 * a));
    const double N = TBasis::GetNorm(l, a);
    EXPECT_NEAR(N * N * ix * iy * iy, 1.0, 1e-9) << l;
  }
}

TEST(GaussNorm, SinglePrimitiveEndsWithItsFactor) {
  for (int l = 0; l <= 10; ++l)
    for (double c : {0.37, -2.0}) {
      TContractedGaussFunctionTerm t(nullptr);
      t.Add(1.7, c, nullptr);
      t.Norm(l);
      EXPECT_NEAR(t.Get(0)->ContractedFactor, std::copysign(TBasis::GetNorm(l, 1.7), c), 1e-13 * TBasis::GetNorm(l, 1.7)) << l;
    }
}

TEST(GaussNorm, EmptyAndZeroContractionsStayAsTheyAre) {
  TContractedGaussFunctionTerm empty(nullptr);
  EXPECT_NO_THROW(empty.Norm(2));
  EXPECT_EQ(empty.Count(), 0);
  TContractedGaussFunctionTerm zero(nullptr);
  zero.Add(1.0, 0.0, nullptr);
  zero.Add(0.3, 0.0, nullptr);
  zero.Norm(1);
  EXPECT_EQ(zero.Get(0)->ContractedFactor, 0.0);
  EXPECT_EQ(zero.Get(1)->ContractedFactor, 0.0);
}

// After Norm(L) and the component factors every function has unit norm as it is evaluated:
// ∫ (Rad(r²) A_m)² d³r = 4π ⟨A_m²⟩ ∫ Rad² r^(2L+2) dr with the mean ⟨A_m²⟩ over the unit sphere.
TEST(GaussNorm, ExpandedFunctionsHaveUnitNormForEveryCode) {
  const std::vector<double> alphas = {6.665e3, 1.0e3, 228.0, 64.71, 21.06, 7.495, 2.797, 0.5215, 0.1596};
  const std::vector<double> coefs = {0.000692, 0.005329, 0.027077, 0.101718, 0.27474, 0.448564, 0.285074, 0.015204, -0.0031};
  for (int L = 0; L <= 6; ++L)
    for (bool pure : {false, true}) {
      auto atoms = test::MakeAtoms({{"C", 0, 0, 0}});
      TContractedGaussFunctionTerm term(atoms.get());
      for (size_t k = 0; k < alphas.size(); ++k) term.Add(alphas[k], coefs[k] * TBasis::GetNorm(L, alphas[k]), atoms->Get(0));
      term.Norm(L);
      TBasisFunctions funcs(atoms.get());
      funcs.AddShellFrom(term, L, pure, kOrderDefault, false, 0.0);
      // the radial part, the same for all functions of the shell once the factor is divided out
      const TContractedGaussFunctionTerm& first = *funcs.Get(0)->ContractedGaussFunctionTerm;
      const double f0 = GetRelativeAONorm(funcs.Get(0)->m);
      auto rad = [&](double r) {
        double s = 0;
        for (int k = 0; k < first.Count(); ++k) s += first.Get(k)->ContractedFactor / f0 * std::exp(-first.Get(k)->Alpha * r * r);
        return s * s * std::pow(r, 2 * L + 2);
      };
      // split the radial integral where the tight primitives live
      const double radial = Radial(rad, 0.5, 100000) + Radial([&](double r) { return rad(r + 0.5); }, 40.0, 20000);
      for (int i = 0; i < funcs.Count(); ++i) {
        const TBasisFunction* f = funcs.Get(i);
        const double factor = GetRelativeAONorm(f->m);
        for (int k = 0; k < first.Count(); ++k)
          ASSERT_NEAR(f->ContractedGaussFunctionTerm->Get(k)->ContractedFactor / factor, first.Get(k)->ContractedFactor / f0,
                      1e-13 * std::fabs(first.Get(k)->ContractedFactor / f0));
        const double norm2 = 4 * kPi * SphereMeanSquare(GetAngularPoly(f->m)) * radial;
        EXPECT_NEAR(norm2, 1.0, 1e-8) << "L " << L << " code " << f->m;
      }
    }
}

}  // namespace
}  // namespace zt
