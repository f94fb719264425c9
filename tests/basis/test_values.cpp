// Values of basis functions at points: against independent programs, and the behaviour of the
// evaluation tables.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "basis/angular.h"
#include "basis/basis.h"
#include "basis/basislibrary.h"
#include "basis/shellbasis.h"
#include "basis_test_util.h"
#include "chem/aocodes.h"
#include "chem/shells.h"
#include "core/textutil.h"

namespace zt {
namespace {

struct TReference {
  struct Fn {
    int atom, L, code;
  };
  std::vector<Fn> functions;
  std::vector<std::array<double, 3>> points;
  std::vector<std::vector<double>> values;  // per point, in the reference's function order
};

TReference ReadReference(const std::string& file) {
  TReference r;
  std::vector<std::string> lines = ReadTextFileLines(test::DataPath(file));
  size_t i = 0;
  while (lines[i].rfind("#", 0) == 0) ++i;
  const int natoms = StrToInt(SplitBlankTokens(lines[i++])[1]);
  i += natoms;
  const int nf = StrToInt(SplitBlankTokens(lines[i++])[1]);
  for (int k = 0; k < nf; ++k) {
    auto t = SplitBlankTokens(lines[i++]);
    TReference::Fn f{StrToInt(t[0]), StrToInt(t[1]), 0};
    f.code = t[2] == "p" ? GetPureSymmetry(f.L, StrToInt(t[3])) : GetCartSymmetry(StrToInt(t[3]), StrToInt(t[4]), StrToInt(t[5]));
    r.functions.push_back(f);
  }
  const int np = StrToInt(SplitBlankTokens(lines[i++])[1]);
  for (int k = 0; k < np; ++k) {
    auto t = SplitBlankTokens(lines[i++]);
    r.points.push_back({ParseFloat(t[0]), ParseFloat(t[1]), ParseFloat(t[2])});
    std::vector<double> v;
    for (int j = 0; j < nf; ++j) v.push_back(ParseFloat(t[3 + j]));
    r.values.push_back(v);
  }
  return r;
}

// For each reference function, the index of the matching function of `basis`: the same atom and
// code, shells taken in the same order.
std::vector<int> MatchFunctions(const TReference& ref, const TBasis& basis, const TAtoms& atoms) {
  std::map<std::pair<int, int>, std::vector<int>> ours;
  for (int i = 0; i < basis.Size(); ++i) ours[{atoms.IndexOf(basis.Get(i)->ParentAtom()), basis.Get(i)->m}].push_back(i);
  std::map<std::pair<int, int>, size_t> used;
  std::vector<int> map;
  for (const auto& f : ref.functions) {
    auto& list = ours[{f.atom, f.code}];
    size_t& u = used[{f.atom, f.code}];
    map.push_back(u < list.size() ? list[u++] : -1);
  }
  return map;
}

void CompareWithReference(const char* file, bool pure, int ordering) {
  const TReference ref = ReadReference(file);
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", pure, ordering);
  ASSERT_EQ(basis->Size(), static_cast<int>(ref.functions.size()));
  ASSERT_EQ(ref.points.size(), 240u);
  const std::vector<int> map = MatchFunctions(ref, *basis, *atoms);
  for (int m : map) ASSERT_GE(m, 0);
  for (bool screening : {false, true}) {
    basis->SetScreening(screening);
    basis->PrepareToCals(ordering);
    std::vector<std::vector<double>> ours;
    for (const auto& p : ref.points) ours.push_back(basis->CalcBasisValuesVector(TCoords{p[0], p[1], p[2]}));
    for (size_t j = 0; j < ref.functions.size(); ++j) {
      // one constant ratio per function: 1 for pure functions, the component factor of the
      // cartesian ones (the reference normalises only x^L)
      size_t best = 0;
      for (size_t k = 0; k < ref.points.size(); ++k)
        if (std::fabs(ref.values[k][j]) > std::fabs(ref.values[best][j])) best = k;
      const double ratio = ours[best][map[j]] / ref.values[best][j];
      const int code = ref.functions[j].code;
      if (pure || GetLOfAO(code) < 2)
        EXPECT_NEAR(ratio, 1.0, 1e-12) << file << " function " << j << " code " << code;
      else
        EXPECT_NEAR(ratio, GetRelativeAONorm(code), 1e-12) << file << " function " << j << " code " << code;
      for (size_t k = 0; k < ref.points.size(); ++k) {
        const double want = ratio * ref.values[k][j];
        const double got = ours[k][map[j]];
        const double tol = 1e-10 * std::fabs(want) + (screening ? 1e-14 : 1e-290);
        EXPECT_NEAR(got, want, tol) << file << " function " << j << " point " << k << " screening " << screening;
      }
    }
  }
}

TEST(BasisValues, AgreeWithPsi4PureFunctions) { CompareWithReference("water_cc-pvdz_pure.txt", true, kOrderDefault); }
TEST(BasisValues, AgreeWithReferenceCartesianFunctions) {
  CompareWithReference("water_cc-pvdz_cart.txt", false, kOrderNWChem);
  CompareWithReference("water_cc-pvdz_cart.txt", false, kOrderGaussian);
}

// Water cc-pVDZ in cartesian form converted to pure functions with the lower-l functions kept,
// plus one pure h shell on oxygen: every kind of code.
std::unique_ptr<TBasis> RichBasis(TAtoms& atoms, std::unique_ptr<TAtoms>& owned) {
  auto cart = test::LibraryBasis(atoms, "cc-pvdz.gbs", false, kOrderGaussian);
  auto rich = cart->ConvertToPure(kOrderGaussian, kOrderDefault, false);
  owned = rich->ReleaseOwnedAtoms();
  TContractedGaussFunctionTerm h(owned.get());
  h.Add(0.9, TBasis::GetNorm(5, 0.9), owned->Get(0));
  h.Add(0.3, 0.5 * TBasis::GetNorm(5, 0.3), owned->Get(0));
  h.Norm(5);
  rich->BasisFunctions->AddShellFrom(h, 5, true, kOrderDefault, true, 0.0);
  rich->BasisFunctions->AddShellFrom(h, 5, false, kOrderDefault, true, 0.0);
  return rich;
}

TEST(BasisValues, AtANucleus) {
  auto atoms = test::MakeWater();
  std::unique_ptr<TAtoms> owned;
  auto basis = RichBasis(*atoms, owned);
  basis->PrepareToCals(kOrderDefault);
  const TAtom* o = owned->Get(0);
  auto v = basis->CalcBasisValuesVector(TCoords{o->X, o->Y, o->Z});
  int contaminants = 0;
  for (int i = 0; i < basis->Size(); ++i) {
    const TBasisFunction* f = basis->Get(i);
    if (f->ParentAtom() != o) continue;
    if (f->m == 1) {
      double sum = 0;
      for (double c : f->ContractedGaussFunctionTerm->Coefs()) sum += c;
      EXPECT_NEAR(v[i], sum, 1e-13 * std::fabs(sum)) << i;
    } else {
      EXPECT_EQ(v[i], 0.0) << "code " << f->m;
      contaminants += IsContaminantAO(f->m);
    }
  }
  EXPECT_GT(contaminants, 0);
}

// Element i of the vector is the function's own value, P_m · Σ c_k exp(−α_k r²), for every code
// of s to g; the per-function evaluators know no code from 100 on.
TEST(BasisValues, VectorEqualsPerFunctionValues) {
  auto atoms = test::MakeWater();
  std::unique_ptr<TAtoms> owned;
  auto basis = RichBasis(*atoms, owned);
  basis->PrepareToCals(kOrderDefault);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-3, 3);
  int high = 0;
  for (int k = 0; k < 25; ++k) {
    TCoords p{u(rng), u(rng), u(rng)};
    auto v = basis->CalcBasisValuesVector(p);
    for (int i = 0; i < basis->Size(); ++i) {
      const TBasisFunction* f = basis->Get(i);
      const TAtom* a = f->ParentAtom();
      const double r2 = (p.X - a->X) * (p.X - a->X) + (p.Y - a->Y) * (p.Y - a->Y) + (p.Z - a->Z) * (p.Z - a->Z);
      const double veryFast = f->GetValueInPointVeryFast(p, f->ContractedGaussFunctionTerm->CalcRadPart(r2));
      if (f->m >= 1 && f->m <= 53) {
        EXPECT_NEAR(v[i], veryFast, 1e-12 * std::fabs(v[i]) + 1e-15) << "code " << f->m;
        EXPECT_EQ(f->GetValueInPointFast(p, r2), veryFast);
      } else {
        EXPECT_EQ(veryFast, 0.0);
        if (f->m >= 100 && !IsContaminantAO(f->m)) high += v[i] != 0;
      }
    }
  }
  EXPECT_GT(high, 0);
}

TEST(BasisValues, TablesShareRadialSums) {
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", true, kOrderGaussian);
  basis->PrepareToCals(kOrderGaussian);
  const TBasisEvaluator& e = basis->Evaluator();
  // O: 3 s, 2 p, 1 d shells; each H: 2 s and 1 p shell
  EXPECT_EQ(e.NumGroups(), 6 + 3 + 3);
  // the functions of a shell read one radial sum, the two p shells of oxygen two different ones
  EXPECT_EQ(e.GroupOf(3), e.GroupOf(4));
  EXPECT_EQ(e.GroupOf(3), e.GroupOf(5));
  EXPECT_NE(e.GroupOf(3), e.GroupOf(6));
  EXPECT_EQ(e.GroupOf(9), e.GroupOf(13));  // d3z2-r2 and dxy
  // the two contracted s shells of oxygen share their eight exponents
  EXPECT_EQ(e.NumExponents(), (8 + 1 + 3 + 1 + 1) + 2 * (3 + 1 + 1));
}

TEST(BasisValues, PreparationAndOddBases) {
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", true, kOrderGaussian);
  const TCoords p{0.3, -0.4, 0.9};
  // unprepared: zeros of the right length
  auto zero = basis->CalcBasisValuesVector(p);
  ASSERT_EQ(zero.size(), 24u);
  for (double x : zero) EXPECT_EQ(x, 0.0);
  basis->PrepareToCals(kOrderGaussian);
  auto v = basis->CalcBasisValuesVector(p);
  basis->PrepareToCals(kOrderQChem);  // another code changes nothing
  EXPECT_EQ(basis->CalcBasisValuesVector(p), v);
  EXPECT_EQ(basis->CalcBasisValuesVector(p, atoms.get()), v);  // an atom group does not matter
  // the out-parameter form reuses the caller's array
  TDoubleArray out(24, 7.0);
  const double* data = out.data();
  basis->CalcBasisValuesVector(p, nullptr, out);
  EXPECT_EQ(out, v);
  EXPECT_EQ(out.data(), data);

  TBasis empty(atoms.get());
  empty.PrepareToCals(kOrderGaussian);
  EXPECT_TRUE(empty.CalcBasisValuesVector(p).empty());

  // an atom without functions adds nothing
  auto more = test::MakeAtoms({{"O", 0.0, 0.0, 0.2}, {"Xe", 5, 5, 5}, {"H", 0.0, 1.43, -0.9}, {"H", 0.0, -1.43, -0.9}});
  auto basis2 = test::LibraryBasis(*more, "cc-pvdz.gbs", true, kOrderGaussian);
  basis2->PrepareToCals(kOrderGaussian);
  auto v2 = basis2->CalcBasisValuesVector(p);
  ASSERT_EQ(v2.size(), v.size());
  for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v2[i], v[i], 1e-15 * (1 + std::fabs(v[i])));
}

TEST(BasisValues, TablesFollowMovedAtomsAndChangedFunctions) {
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", true, kOrderGaussian);
  basis->PrepareToCals(kOrderGaussian);
  const TCoords p{0.3, -0.4, 0.9};
  auto before = basis->CalcBasisValuesVector(p);
  atoms->Get(0)->Z += 0.25;  // the bond-length edit of the 3D view moves atoms like this
  basis->PrepareToCals(kOrderGaussian);
  auto after = basis->CalcBasisValuesVector(p);
  auto moved = test::MakeAtoms({{"O", 0.0, 0.0, 0.45}, {"H", 0.0, 1.43, -0.9}, {"H", 0.0, -1.43, -0.9}});
  auto fresh = test::LibraryBasis(*moved, "cc-pvdz.gbs", true, kOrderGaussian);
  fresh->PrepareToCals(kOrderGaussian);
  EXPECT_EQ(after, fresh->CalcBasisValuesVector(p));
  EXPECT_NE(after[0], before[0]);
  // changed coefficients are seen after an explicit invalidation
  basis->Get(0)->ContractedGaussFunctionTerm->MultBy(2.0);
  basis->InvalidateEvaluationTables();
  basis->PrepareToCals(kOrderGaussian);
  EXPECT_NEAR(basis->CalcBasisValuesVector(p)[0], 2 * after[0], 1e-15 * std::fabs(after[0]));
}

// A basis whose shell functions do not share one contraction still gives every function its own
// value: such functions get radial sums of their own.
TEST(BasisValues, FunctionsThatBreakTheShellInvariant) {
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", false, kOrderGaussian);
  basis->Get(10)->ContractedGaussFunctionTerm->Get(0)->ContractedFactor *= 1.5;  // a d function
  basis->Get(0)->SetParentAtom(nullptr);                                          // a function without atom
  basis->PrepareToCals(kOrderGaussian);
  const TCoords p{0.5, 0.2, -0.4};
  auto v = basis->CalcBasisValuesVector(p);
  EXPECT_EQ(v[0], 0.0);
  for (int i = 1; i < basis->Size(); ++i) {
    const TBasisFunction* f = basis->Get(i);
    const TAtom* a = f->ParentAtom();
    const double r2 = (p.X - a->X) * (p.X - a->X) + (p.Y - a->Y) * (p.Y - a->Y) + (p.Z - a->Z) * (p.Z - a->Z);
    EXPECT_NEAR(v[i], f->GetValueInPointFast(p, r2), 1e-12 * std::fabs(v[i]) + 1e-16) << i;
  }
}

// Screening leaves every value within 1e-14 of the full evaluation, near and far.
TEST(BasisValues, ScreeningChangesNoValueThatMatters) {
  auto atoms = test::MakeWater();
  std::unique_ptr<TAtoms> owned;
  auto basis = RichBasis(*atoms, owned);
  auto full = FullCopy(*basis);
  full->SetScreening(false);
  basis->PrepareToCals(kOrderDefault);
  full->PrepareToCals(kOrderDefault);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-12, 12);
  double worst = 0;
  for (int k = 0; k < 400; ++k) {
    const double s = k < 200 ? 0.25 : 1.0;  // half of the points near the molecule
    TCoords p{s * u(rng), s * u(rng), s * u(rng)};
    auto a = basis->CalcBasisValuesVector(p);
    auto b = full->CalcBasisValuesVector(p);
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  }
  EXPECT_LT(worst, 1e-14);
}


TEST(BasisValues, ExponentialOfTheRadialSums) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-746, 0);
  double worst = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = i < 100000 ? u(rng) : -std::ldexp(1.0 + (i % 13) * 0.07, -(i % 60));
    const double want = std::exp(x), got = ExpOfNonPositive(x);
    if (want > 1e-300)
      worst = std::max(worst, std::fabs(got - want) / want);
    else
      EXPECT_NEAR(got, want, 1e-15 * want + 1e-323) << x;  // subnormal results
  }
  EXPECT_LT(worst, 1e-15);
  EXPECT_EQ(ExpOfNonPositive(0.0), 1.0);
  EXPECT_EQ(ExpOfNonPositive(-746.0), 0.0);
}


// Every code of every L up to 8, pure (with the lower-l functions) and cartesian, through the
// evaluation tables: value = Σ (c_k / factor) exp(−α_k r²) · A_code(P − centre).
TEST(BasisValues, EveryCodeUpToK) {
  auto atoms = test::MakeAtoms({{"U", 0.3, -0.2, 0.1}});
  TBasis basis(atoms.get());
  for (int L = 0; L <= 8; ++L) {
    TContractedGaussFunctionTerm t(atoms.get());
    t.Add(1.3, TBasis::GetNorm(L, 1.3), atoms->Get(0));
    t.Add(0.4, 0.6 * TBasis::GetNorm(L, 0.4), atoms->Get(0));
    t.Norm(L);
    basis.BasisFunctions->AddShellFrom(t, L, true, kOrderDefault, false, 0.0);
    basis.BasisFunctions->AddShellFrom(t, L, false, kOrderDefault, true, 0.0);
  }
  basis.SetLastFirstBasisFunctionToParentAtoms();
  basis.PrepareToCals(kOrderDefault);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-2, 2);
  for (int k = 0; k < 20; ++k) {
    const TCoords p{u(rng), u(rng), u(rng)};
    const auto v = basis.CalcBasisValuesVector(p);
    const double dx = p.X - 0.3, dy = p.Y + 0.2, dz = p.Z - 0.1, r2 = dx * dx + dy * dy + dz * dz;
    for (int i = 0; i < basis.Size(); ++i) {
      const TBasisFunction* f = basis.Get(i);
      const double rad = f->ContractedGaussFunctionTerm->CalcRadPart(r2) / GetRelativeAONorm(f->m);
      const double want = rad * CalcAngularValue(f->m, dx, dy, dz);
      EXPECT_NEAR(v[i], want, 1e-13 * (1 + std::fabs(want))) << "code " << f->m;
    }
  }
  EXPECT_EQ(basis.Size(), 2 * (1 + 3 + 6 + 10 + 15 + 21 + 28 + 36 + 45));
}

}  // namespace
}  // namespace zt
