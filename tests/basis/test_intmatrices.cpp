#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <tuple>

#include "basis/angular.h"
#include "basis/basis.h"
#include "basis/dipole.h"
#include "basis/intmatrices.h"
#include "basis/overlap.h"
#include "basis/shellbasis.h"
#include "basis_test_util.h"
#include "chem/aocodes.h"
#include "chem/atoms.h"
#include "chem/polyints.h"
#include "chem/shells.h"
#include "core/errors.h"
#include "core/progress.h"

using namespace zt;

namespace {

// A basis of hand-made shells: (atom index, L, exponents, coefficients), pure or cartesian.
struct ShellSpec {
  int atom, L;
  std::vector<double> exps, coefs;
  bool pure = false;
};
std::unique_ptr<TBasis> HandBasis(TAtoms& atoms, const std::vector<ShellSpec>& shells, int ordering = kOrderDefault) {
  TShellBasis sb(&atoms);
  for (const ShellSpec& s : shells) {
    std::vector<std::array<double, 2>> ec;
    for (size_t k = 0; k < s.exps.size(); ++k) ec.push_back({s.exps[k], s.coefs[k]});
    sb.Add(s.L, ec, atoms.Get(s.atom), s.pure);
  }
  auto basis = sb.GetBasis(false, false, ordering, true);
  basis->SetLastFirstBasisFunctionToParentAtoms();
  return basis;
}

double MaxDiff(const TQMatrix& a, const TQMatrix& b) {
  double w = 0;
  for (int i = 0; i < a.Size(); ++i)
    for (int j = 0; j < a.Size(); ++j) w = std::max(w, std::fabs(a(i, j) - b(i, j)));
  return w;
}

// Progress hook that counts the message pumps while armed and presses Cancel at one of them.
class CancelAt : public IProgressHook {
 public:
  explicit CancelAt(int call) : call_(call) {}
  void ProcessMessages() override {
    if (armed_ && ++calls_ == call_) CancelProgress();
  }
  bool armed_ = false;
  int calls_ = 0;

 private:
  int call_;
};

// Shows the progress window with the hook installed and arms it only for the computation.
struct ProgressSession {
  explicit ProgressSession(CancelAt* hook) : hook(hook), previous(SetProgressHook(hook)) {
    ShowProgress("test", true);
    hook->armed_ = true;
  }
  ~ProgressSession() {
    hook->armed_ = false;
    HideProgress();
    SetProgressHook(previous);
  }
  CancelAt* hook;
  IProgressHook* previous;
};

// ---- the Psi4 reference files ------------------------------------------------------------------

struct Reference {
  std::vector<std::tuple<int, int, int>> functions;  // atom, code, rank among equal (atom, code)
  std::map<std::string, std::vector<std::vector<double>>> matrices;
};

Reference ReadReference(const std::string& name) {
  Reference r;
  std::ifstream in(std::string(ZT_TEST_DATA_DIR) + "/integrals/" + name);
  std::string line, word;
  std::getline(in, line);  // title
  int n = 0;
  in >> word >> n;         // atoms
  std::getline(in, line);
  for (int i = 0; i < n; ++i) std::getline(in, line);
  in >> word >> n;  // functions
  std::map<std::pair<int, int>, int> seen;
  for (int i = 0; i < n; ++i) {
    int atom, L;
    std::string kind;
    in >> atom >> L >> kind;
    int code;
    if (kind == "p") {
      int m;
      in >> m;
      code = GetPureSymmetry(L, m);
    } else {
      int lx, ly, lz;
      in >> lx >> ly >> lz;
      code = GetCartSymmetry(lx, ly, lz);
    }
    r.functions.emplace_back(atom, code, seen[{atom, code}]++);
  }
  while (in >> word) {
    std::string mname;
    in >> mname;
    auto& m = r.matrices[mname];
    m.assign(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n)));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        std::string v;
        in >> v;
        m[static_cast<size_t>(i)][static_cast<size_t>(j)] = std::stod(v);
      }
  }
  return r;
}

// Index of every reference function in the basis.
std::vector<int> MapToBasis(const Reference& ref, const TBasis& basis, const TAtoms& atoms) {
  std::map<std::tuple<int, int, int>, int> index;
  std::map<std::pair<int, int>, int> seen;
  for (int i = 0; i < basis.Size(); ++i) {
    const int atom = atoms.IndexOf(basis.Get(i)->ParentAtom());
    const int code = basis.Get(i)->m;
    index[{atom, code, seen[{atom, code}]++}] = i;
  }
  std::vector<int> map;
  for (const auto& f : ref.functions) {
    auto it = index.find(f);
    map.push_back(it == index.end() ? -1 : it->second);
  }
  return map;
}

void CompareWithPsi4(const std::string& file, const std::string& library, bool pure) {
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, library, pure, kOrderDefault);
  const Reference ref = ReadReference(file);
  ASSERT_EQ(static_cast<int>(ref.functions.size()), basis->Size());
  const std::vector<int> map = MapToBasis(ref, *basis, *atoms);
  for (int k : map) ASSERT_GE(k, 0);
  const auto& S = ref.matrices.at("S");
  auto unit = [&](const std::vector<std::vector<double>>& M, size_t a, size_t b) {
    return M[a][b] / std::sqrt(S[a][a] * S[b][b]);  // Psi4 normalises cartesian shells for x^L only
  };
  auto check = [&](const std::string& name, const TQMatrix& ours) {
    const auto& M = ref.matrices.at(name);
    double worst = 0;
    for (size_t a = 0; a < map.size(); ++a)
      for (size_t b = 0; b < map.size(); ++b)
        worst = std::max(worst, std::fabs(ours(map[a], map[b]) - unit(M, a, b)));
    EXPECT_LT(worst, 1e-10) << file << " " << name;
  };
  check("S", *CalcOverlap(*basis));
  check("S", *TBasisCalculator::CalcGaussOverlap(*basis)->FMatrix);
  TDipoleInts d(basis.get(), 0, 0, 0);
  check("X", *d.X->FMatrix);
  check("Y", *d.Y->FMatrix);
  check("Z", *d.Z->FMatrix);
  check("LX", *TBasisCalculator::CalcGaussLx(*basis, 0, 0, 0)->FMatrix);
  check("LY", *TBasisCalculator::CalcGaussLy(*basis, 0, 0, 0)->FMatrix);
  check("LZ", *TBasisCalculator::CalcGaussLz(*basis, 0, 0, 0)->FMatrix);
}

}  // namespace

TEST(IntMatrices, WaterAgreesWithPsi4) {
  CompareWithPsi4("water_6-31gs_cart.txt", "6-31gs.gbs", false);
  CompareWithPsi4("water_cc-pvdz_pure.txt", "cc-pvdz.gbs", true);
}

TEST(IntMatrices, FastBuildersAgreeWithTheElementFunctions) {
  auto atoms = test::MakeWater();
  for (bool pure : {true, false}) {
    auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", pure, pure ? kOrderDefault : kOrderGaussian);
    const int n = basis->Size();
    const TDoubleArray norm = TBasisCalculator::GetNormList(*basis);
    auto S = TBasisCalculator::CalcGaussOverlap(*basis);
    auto D = TBasisCalculator::CalcGaussMultipole(*basis, 0, 1, 2, 0.1, -0.3, 0.2);
    auto Lx = TBasisCalculator::CalcGaussLx(*basis, 0.1, -0.3, 0.2);
    auto L2 = TBasisCalculator::CalcGaussL2(*basis, 0.1, -0.3, 0.2);
    auto Lap = TBasisCalculator::Calc_Laplace(*basis, *basis);
    // Largest difference relative to max(1, |element|).
    double w[5] = {0, 0, 0, 0, 0};
    auto note = [&w](int k, double fast, double ref) {
      w[k] = std::max(w[k], std::fabs(fast - ref) / std::max(1.0, std::fabs(ref)));
    };
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const auto &f = *basis->Get(i), &g = *basis->Get(j);
        const double nn = norm[static_cast<size_t>(i)] * norm[static_cast<size_t>(j)];
        note(0, (*S->FMatrix)(i, j), TBasisCalculator::GetOverlap(f, g) * nn);
        note(1, (*D->FMatrix)(i, j), TBasisCalculator::CalcMultiPoleInt(f, g, 0, 1, 2, 0.1, -0.3, 0.2) * nn);
        if ((i + j) % 4 == 0) {  // the polynomial path of the derivative operators is slow
          note(2, (*Lx->FMatrix)(i, j), TBasisCalculator::CalLxInt(f, g, 0.1, -0.3, 0.2) * nn);
          note(3, (*L2->FMatrix)(i, j), TBasisCalculator::CalL2Int(f, g, 0.1, -0.3, 0.2) * nn);
          note(4, (*Lap->FMatrix)(i, j), TBasisCalculator::CalcLaplaceInt(f, g) * nn);
        }
      }
    for (int k = 0; k < 5; ++k) EXPECT_LT(w[k], 1e-12) << "operator " << k << (pure ? " pure" : " cartesian");
  }
}

TEST(IntMatrices, OverlapProperties) {
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", true, kOrderGaussian);
  auto S = CalcOverlap(*basis);
  const int n = basis->Size();
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR((*S)(i, i), 1.0, 1e-14);
    for (int j = 0; j < n; ++j) EXPECT_EQ((*S)(i, j), (*S)(j, i));
  }
  EXPECT_LT(MaxDiff(*S, *CalcOverlapWith(*basis, *basis)), 1e-15);
  EXPECT_LT(MaxDiff(*S, *TBasisCalculator::CalcGaussOverlap(*basis)->FMatrix), 1e-15);
  EXPECT_LT(MaxDiff(*S, *TBasisCalculator::CalcGaussMultipole(*basis, 0, 0, 0, 3, -2, 1)->FMatrix), 1e-15);
  const TDoubleArray norm = CalcNormList(*basis);
  for (auto [i, j] : {std::pair{0, 0}, {3, 7}, {5, 20}, {23, 11}})
    EXPECT_NEAR(CalcOverlapInt(*basis, i, j, norm), (*S)(i, j), 1e-14);
  // Four functions, one of them s on the same atom with exponent 0 would be the overlap; here:
  // symmetric in its arguments and normalised like the two-function overlap.
  EXPECT_NEAR(CalcSuperOverlapInt(*basis, 0, 1, 2, 3, norm), CalcSuperOverlapInt(*basis, 3, 2, 1, 0, norm), 1e-14);
  // The same-code variant keeps only elements between equal codes.
  auto Sc = CalcOverlapOneCenterSpher(*basis);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (basis->Get(i)->m == basis->Get(j)->m)
        EXPECT_NEAR((*Sc)(i, j), (*S)(i, j), 1e-14);
      else
        EXPECT_EQ((*Sc)(i, j), 0.0);
    }
}

TEST(IntMatrices, BasesOfDifferentSizes) {
  auto atoms = test::MakeAtoms({{"H", 0, 0, 0}, {"H", 0, 0, 1.4}});
  auto small = HandBasis(*atoms, {{0, 0, {1.2}, {1}}, {1, 0, {0.8}, {1}}, {1, 0, {0.3}, {1}}});
  auto big = HandBasis(*atoms, {{0, 1, {0.9}, {1}, false}, {1, 0, {0.5}, {1}}, {1, 0, {2.5}, {1}}});
  ASSERT_EQ(small->Size(), 3);
  ASSERT_EQ(big->Size(), 5);
  auto S = CalcOverlapWith(*small, *big);
  ASSERT_EQ(S->Size(), 5);
  for (int i = 3; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_EQ((*S)(i, j), 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 5; ++j)
      EXPECT_NEAR((*S)(i, j),
                  ContractedOverlap(*small->Get(i), *big->Get(j)) /
                      std::sqrt(ContractedOverlap(*small->Get(i), *small->Get(i)) *
                                ContractedOverlap(*big->Get(j), *big->Get(j))),
                  1e-14);
  auto M = TBasisCalculator::CalcGaussMultipole(*small, *big, 0, 0, 1, 0, 0, 0);
  ASSERT_EQ(M->FMatrix->Size(), 5);
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ((*M->FMatrix)(3, j), 0.0);
    EXPECT_EQ((*M->FMatrix)(4, j), 0.0);
  }
  // The other way round the last two columns are 0.
  auto Mt = TBasisCalculator::CalcGaussMultipole(*big, *small, 0, 0, 1, 0, 0, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_NEAR((*Mt->FMatrix)(j, i), (*M->FMatrix)(i, j), 1e-14);
  // Sphere-limited overlap of one-centre functions with a large radius is the overlap.
  auto S0 = test::MakeAtoms({{"He", 0, 0, 0}});
  auto a = HandBasis(*S0, {{0, 0, {1.2, 0.3}, {0.5, 0.6}}, {0, 2, {0.7}, {1}, true}});
  auto b = HandBasis(*S0, {{0, 0, {0.9}, {1}}, {0, 2, {1.1, 0.4}, {0.3, 0.8}, true}, {0, 1, {0.6}, {1}}});
  auto Rc = CalcOverlapWithRc(*a, *b, 60.0, false, true, true);
  auto full = CalcOverlapWith(*a, *b);
  EXPECT_LT(MaxDiff(*Rc, *full), 1e-13);
  auto rec = CalcOverlapWithRcRec(*a, *b, 2.0, false, true, false);
  auto sq = CalcOverlapWithRc(*a, *b, 2.0, false, true, false);
  ASSERT_EQ(rec->RowsN(), a->Size());
  ASSERT_EQ(rec->ColsN(), b->Size());
  for (int i = 0; i < a->Size(); ++i)
    for (int j = 0; j < b->Size(); ++j) EXPECT_EQ((*rec)(i, j), (*sq)(i, j));
  // OnlyNorm divides the full overlap by the factors; with full-space factors the raw overlap
  // times the two self-overlaps' square roots.
  auto only = CalcOverlapWithRcTmp(*a, *b, 2.0, true, false, false, 0);
  EXPECT_NEAR((*only)(0, 0), ContractedOverlap(*a->Get(0), *b->Get(0)) *
                                 std::sqrt(ContractedOverlap(*a->Get(0), *a->Get(0)) *
                                           ContractedOverlap(*b->Get(0), *b->Get(0))),
              1e-14);
  // Large radius on one centre: the sphere variants agree with the overlap.
  EXPECT_LT(MaxDiff(*CalcOverlapWithRcTmp(*a, *b, 60.0, false, true, true, 0), *full), 1e-13);
  auto reexp = CalcOverlapWithRcDLLRect(*a, *b, 60.0, false, false, false, 0);
  EXPECT_NEAR((*reexp)(0, 0), (*full)(0, 0), 1e-13);  // s with s: a cartesian pair
  EXPECT_EQ((*reexp)(1, 1), 0.0);                     // pure d: not covered by the re-expansion
  auto ratio = CalcNormMatrixRc(*a, *b, 60.0, false);
  ASSERT_NE(ratio, nullptr);
  EXPECT_NEAR((*ratio)(1, 2), 1.0, 1e-12);
}

TEST(IntMatrices, LowerLFunctionsHaveFiniteOverlaps) {
  auto atoms = test::MakeWater();
  auto cart = test::LibraryBasis(*atoms, "cc-pvdz.gbs", false, kOrderGaussian);
  auto rich = cart->ConvertToPure(kOrderGaussian, kOrderDefault, false);
  bool hasLowerL = false;
  for (int i = 0; i < rich->Size(); ++i) hasLowerL = hasLowerL || IsContaminantAO(rich->Get(i)->m);
  ASSERT_TRUE(hasLowerL);
  auto S = CalcOverlap(*rich);
  for (int i = 0; i < rich->Size(); ++i) {
    EXPECT_NEAR((*S)(i, i), 1.0, 1e-13);
    for (int j = 0; j < rich->Size(); ++j) ASSERT_TRUE(std::isfinite((*S)(i, j)));
  }
  // The pure + lower-l set spans the cartesian one: the overlap of s(d) with the cartesian
  // d functions of its shell is that of r^2/sqrt5.
  EXPECT_LT(MaxDiff(*S, *TBasisCalculator::CalcGaussOverlap(*rich)->FMatrix), 1e-14);
}

TEST(IntMatrices, OverlapEqualsQuadratureOfTheFunctionValues) {
  // Moderate exponents: the trapezoidal rule on a 0.3 bohr grid is exact to ~1e-15 for them.
  auto atoms = test::MakeAtoms({{"C", 0, 0, 0}, {"O", 0.4, -0.3, 1.1}});
  auto basis = HandBasis(*atoms, {{0, 0, {0.9, 0.5}, {0.4, 0.7}},
                                  {0, 1, {0.7}, {1}},
                                  {0, 3, {0.9}, {1}, true},
                                  {1, 2, {0.8}, {1}, true},
                                  {1, 3, {0.6}, {1}, false}});
  basis->PrepareToCals(kOrderDefault);
  const int n = basis->Size();
  std::vector<double> acc(static_cast<size_t>(n * n), 0.0);
  const double h = 0.3;
  TDoubleArray v;
  for (int ix = -30; ix <= 30; ++ix)
    for (int iy = -30; iy <= 30; ++iy)
      for (int iz = -28; iz <= 32; ++iz) {
        basis->CalcBasisValuesVector(MakeCoords(ix * h, iy * h, iz * h), nullptr, v);
        for (int i = 0; i < n; ++i) {
          if (v[static_cast<size_t>(i)] == 0) continue;
          for (int j = 0; j <= i; ++j) acc[static_cast<size_t>(i * n + j)] += v[static_cast<size_t>(i)] * v[static_cast<size_t>(j)];
        }
      }
  auto S = CalcOverlap(*basis);
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    const double ni = std::sqrt(acc[static_cast<size_t>(i * n + i)] * h * h * h);
    for (int j = 0; j <= i; ++j) {
      const double nj = std::sqrt(acc[static_cast<size_t>(j * n + j)] * h * h * h);
      worst = std::max(worst, std::fabs(acc[static_cast<size_t>(i * n + j)] * h * h * h / (ni * nj) - (*S)(i, j)));
    }
  }
  EXPECT_LT(worst, 1e-10);
}

TEST(IntMatrices, AngularMomentum) {
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", true, kOrderDefault);
  auto Lz = TBasisCalculator::CalcGaussLz(*basis, 0.3, 0.1, -0.2);
  const int n = basis->Size();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) EXPECT_NEAR((*Lz->FMatrix)(i, j), -(*Lz->FMatrix)(j, i), 1e-14);
  // A basis of p functions on one atom, about that atom: L^2 = 2 S.
  auto one = test::MakeAtoms({{"N", 0.5, -0.2, 0.3}});
  auto p = HandBasis(*one, {{0, 1, {3.1, 0.8}, {0.4, 0.7}}, {0, 1, {0.3}, {1}}});
  auto L2 = TBasisCalculator::CalcGaussL2(*p, 0.5, -0.2, 0.3);
  auto S = TBasisCalculator::CalcGaussOverlap(*p);
  for (int i = 0; i < p->Size(); ++i)
    for (int j = 0; j < p->Size(); ++j) EXPECT_NEAR((*L2->FMatrix)(i, j), 2 * (*S->FMatrix)(i, j), 1e-13);
  // Pure d: 6 S.
  auto d = HandBasis(*one, {{0, 2, {1.1, 0.4}, {0.5, 0.6}, true}});
  L2 = TBasisCalculator::CalcGaussL2(*d, 0.5, -0.2, 0.3);
  for (int i = 0; i < d->Size(); ++i) EXPECT_NEAR((*L2->FMatrix)(i, i), 6.0, 1e-12);
}

TEST(IntMatrices, CancelledComputations) {
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", true, kOrderDefault);
  {
    CancelAt hook(4);
    ProgressSession s(&hook);
    EXPECT_THROW(CalcOverlap(*basis), EInterrupted);
    EXPECT_EQ(hook.calls_, 4);  // stopped at the row where Cancel was pressed
  }
  {
    CancelAt hook(2);
    ProgressSession s(&hook);
    EXPECT_THROW(CalcOverlapWith(*basis, *basis), EInterrupted);
  }
  {
    CancelAt hook(3);
    ProgressSession s(&hook);
    EXPECT_EQ(TBasisCalculator::CalcGaussLz(*basis, 0, 0, 0), nullptr);
  }
  {
    CancelAt hook(1);
    ProgressSession s(&hook);
    EXPECT_EQ(CalcNormMatrixRc(*basis, *basis, 3.0, true), nullptr);
  }
  {
    // Builders that cannot be cancelled finish and report every row.
    CancelAt hook(1);
    ProgressSession s(&hook);
    auto m = TBasisCalculator::CalcGaussMultipole(*basis, 1, 0, 0, 0, 0, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(hook.calls_, basis->Size());
    auto u = TBasisCalculator::CalcUehling(*basis, 0, 0, 0);
    for (int i = 0; i < basis->Size(); ++i)
      for (int j = 0; j < basis->Size(); ++j) EXPECT_EQ((*u->FMatrix)(i, j), 0.0);
    EXPECT_NE(CalcOverlapWithRc(*basis, *basis, 3.0, false, true, true), nullptr);
  }
  // An empty basis: an empty matrix and no progress.
  auto noAtoms = test::MakeAtoms({});
  TBasis empty(noAtoms.get());
  CancelAt hook(1);
  ProgressSession s(&hook);
  hook.calls_ = 0;
  EXPECT_EQ(TBasisCalculator::CalcGaussLx(empty, 0, 0, 0)->FMatrix->Size(), 0);
  EXPECT_EQ(CalcOverlap(empty)->Size(), 0);
  EXPECT_EQ(hook.calls_, 0);
}

TEST(IntMatrices, OtherOperators) {
  auto atoms = test::MakeAtoms({{"O", 0, 0, 0}, {"H", 0, 1.4, 1.0}});
  auto basis = HandBasis(*atoms, {{0, 0, {1.3}, {1}}, {0, 1, {0.9}, {1}}, {0, 2, {0.8}, {1}, true}, {1, 0, {0.7}, {1}}});
  const int n = basis->Size();
  // Functions on different atoms have no one-centre integral.
  const auto& s = *basis->Get(0);
  const auto& h = *basis->Get(n - 1);
  EXPECT_EQ(TBasisCalculator::Get_RL_Multipole(s, h, 0, 0, 0, 0, 0), 0.0);
  EXPECT_EQ(TBasisCalculator::Get_RL_Multipole(s, s, 0, 0, 0, 0, 1), 0.0);
  EXPECT_NEAR(TBasisCalculator::Get_RL_Multipole(s, s, 0, 0, 0, 0, 0), TBasisCalculator::GetOverlap(s, s), 1e-14);
  EXPECT_NEAR(TBasisCalculator::Get_RL_ReNorm(s, s, 0, 0), 1.0, 1e-14);
  EXPECT_EQ(TBasisCalculator::Get_RL_Multipole_Rc(h, h, 0, 0, 0, 0, 5.0), 0.0);
  EXPECT_EQ(TBasisCalculator::GetSuperMultipole(h, h, 1.0, 0, 0, 0, 0), 0.0);
  auto rl = TBasisCalculator::Calc_RL_Multipole(*basis, *basis, 0, 0, 0, 0, 0);
  EXPECT_NEAR((*rl->FMatrix)(0, 0), 1.0, 1e-14);
  EXPECT_EQ((*rl->FMatrix)(n - 1, n - 1), 0.0);
  // A very tight normalised Gaussian picks the product of the values at its centre (the
  // values are those of unit functions).
  basis->PrepareToCals(kOrderDefault);
  const TCoords C = MakeCoords(0.2, 0.5, 0.6);
  const TDoubleArray v = basis->CalcBasisValuesVector(C);
  const TDoubleArray norm(static_cast<size_t>(n), 1.0);
  auto three = TBasisCalculator::Calc_ThreeOverlap(*basis, *basis, 1e7, C.X, C.Y, C.Z);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      EXPECT_NEAR((*three->FMatrix)(i, j), v[i] * norm[i] * v[j] * norm[j], 1e-5) << i << " " << j;
  // ... and 8 pi Alpha (Alpha/pi)^1.5 (z - Z) exp(...) gives 4 pi d/dz of the product there.
  auto threeZ = TBasisCalculator::Calc_ThreeOverlapZ(*basis, *basis, 1e7, C.X, C.Y, C.Z);
  const double dz = 1e-5;
  const TDoubleArray up = basis->CalcBasisValuesVector(MakeCoords(C.X, C.Y, C.Z + dz));
  const TDoubleArray dn = basis->CalcBasisValuesVector(MakeCoords(C.X, C.Y, C.Z - dz));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double d = (up[i] * up[j] - dn[i] * dn[j]) / (2 * dz) * norm[i] * norm[j];
      EXPECT_NEAR((*threeZ->FMatrix)(i, j), 4 * std::numbers::pi * d, 1e-4 * (1 + std::fabs(d))) << i << " " << j;
    }
  // Projector: <i|op><op|j> with op normalised.
  auto proj = TBasisCalculator::CalcGaussProjector(*basis, h, 1.0);
  auto S = CalcOverlap(*basis);
  EXPECT_NEAR((*proj->FMatrix)(0, 1), (*S)(0, n - 1) * (*S)(n - 1, 1), 1e-14);
  EXPECT_NEAR((*proj->FMatrix)(n - 1, n - 1), 1.0, 1e-14);
  // Hyperfine-type integrals about the O atom: only pairs whose product centre lies there.
  auto hfs = TBasisCalculator::Calc_RL_HFSTmpZ(*basis, *basis, 0, 0, 0, 0, 0, 1, 0);
  EXPECT_NE((*hfs->FMatrix)(0, 1), 0.0);  // s with pz on O under z r^-3
  EXPECT_EQ((*hfs->FMatrix)(0, n - 1), 0.0);
  auto or1 = TBasisCalculator::Calc_RL_HFSTmpZ_Or_OneCent(*basis, *basis, 0, 0, 0, 0, 0, 1, 0, 0);
  EXPECT_NEAR((*or1->FMatrix)(0, 1), (*hfs->FMatrix)(0, 1), 1e-14);
  EXPECT_EQ((*or1->FMatrix)(n - 1, n - 1), 0.0);  // H is not on the line and not atom 0
  auto mqm = TBasisCalculator::Calc_RL_MQMTmpZ(*basis, *basis, 0, 0, 0, 0, 0, 2, 0);
  EXPECT_NE((*mqm->FMatrix)(1, 1), 0.0);  // pz pz x^2 r^-5
  EXPECT_EQ((*mqm->FMatrix)(0, 0), 0.0);  // s s x^2 r^-5: a radial integral of order -1
  auto sm = TBasisCalculator::Calc_RL_SuperMultipole(*basis, *basis, 0.5, 0, 0, 0, 0);
  auto smz = TBasisCalculator::Calc_RL_SuperMultipoleTmpZ(*basis, *basis, 0, 0, 0, 0.5, 0, 0, 0, 0);
  EXPECT_NEAR((*sm->FMatrix)(0, 0), (*smz->FMatrix)(0, 0), 1e-14);
  EXPECT_EQ((*sm->FMatrix)(n - 1, n - 1), 0.0);
}

TEST(Dipole, MatricesAndTransitionDipoles) {
  auto one = test::MakeAtoms({{"H", 0, 0, 0}});
  auto s = HandBasis(*one, {{0, 0, {1.0}, {1}}});
  {
    TDipoleInts d(s.get(), 0, 0, 0);
    EXPECT_EQ(d.X->FMatrix->Size(), 1);
    EXPECT_EQ((*d.X->FMatrix)(0, 0), 0.0);
    EXPECT_EQ((*d.Y->FMatrix)(0, 0), 0.0);
    EXPECT_EQ((*d.Z->FMatrix)(0, 0), 0.0);
    EXPECT_EQ(d.CalculateCalcSqrMOInt({1}, {1}), 0.0);
    EXPECT_NEAR(GetProgressRangeStart(), 2.0 / 3, 1e-15);
    EXPECT_EQ(GetProgressRangeEnd(), 1.0);
  }
  SetProgressRange(0, 1);
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, "6-31gs.gbs", false, kOrderGaussian);
  const int n = basis->Size();
  TDipoleInts d0(basis.get(), 0, 0, 0), d1(basis.get(), 0.3, -0.5, 0.7);
  SetProgressRange(0, 1);
  auto S = CalcOverlap(*basis);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR((*d1.X->FMatrix)(i, j), (*d0.X->FMatrix)(i, j) - 0.3 * (*S)(i, j), 1e-13);
      EXPECT_NEAR((*d1.Y->FMatrix)(i, j), (*d0.Y->FMatrix)(i, j) + 0.5 * (*S)(i, j), 1e-13);
      EXPECT_NEAR((*d1.Z->FMatrix)(i, j), (*d0.Z->FMatrix)(i, j) - 0.7 * (*S)(i, j), 1e-13);
    }
  // One normalised orbital: |<o|r|o>|^2.  Two S-orthogonal orbitals: independent of the origin.
  TRealArray o(static_cast<size_t>(n), 0.0), q(static_cast<size_t>(n), 0.0);
  o[0] = 1;  // O 1s-like
  const double cx = (*d0.X->FMatrix)(0, 0), cy = (*d0.Y->FMatrix)(0, 0), cz = (*d0.Z->FMatrix)(0, 0);
  EXPECT_NEAR(d0.CalculateCalcSqrMOInt(o, o), cx * cx + cy * cy + cz * cz, 1e-14);
  // q = f_k - S_0k f_0 is orthogonal to o.
  const int k = 4;
  q[k] = 1;
  q[0] = -(*S)(0, k);
  EXPECT_NEAR(d1.CalculateCalcSqrMOInt(o, q), d0.CalculateCalcSqrMOInt(o, q), 1e-13);
  SetProgressRange(0, 1);
}

// Progress hook that keeps the bar position at every message pump.
class BarPositions : public IProgressHook {
 public:
  void ProcessMessages() override {
    if (armed_) positions_.push_back(GetProgressPosition());
  }
  bool armed_ = false;
  std::vector<int> positions_;
};

TEST(Dipole, OnePassEqualsTheSingleMultipoleBuilders) {
  // The three matrices from the shared pass against one multipole builder each, for pure and
  // cartesian functions (cc-pVDZ in two orders) and a hand basis with a contracted pure d and a
  // pure f shell, about an origin off the atoms.
  auto atoms = test::MakeWater();
  auto hand = test::MakeAtoms({{"O", 0, 0, 0}, {"H", 0, 1.4, 1.0}});
  std::vector<std::unique_ptr<TBasis>> bases;
  bases.push_back(test::LibraryBasis(*atoms, "cc-pvdz.gbs", true, kOrderGaussian));
  bases.push_back(test::LibraryBasis(*atoms, "cc-pvdz.gbs", false, kOrderDefault));
  bases.push_back(HandBasis(*hand, {{0, 2, {0.8, 0.3}, {0.4, 0.7}, true}, {0, 3, {0.6}, {1}, true}, {1, 1, {0.7}, {1}}}));
  for (const auto& basis : bases) {
    const int n = basis->Size();
    TDipoleInts d(basis.get(), 0.3, -0.5, 0.7);
    SetProgressRange(0, 1);
    const TOneElectronIntegrals* got[3] = {d.X.get(), d.Y.get(), d.Z.get()};
    for (int c = 0; c < 3; ++c) {
      auto ref = TBasisCalculator::CalcGaussMultipole(*basis, c == 0, c == 1, c == 2, 0.3, -0.5, 0.7);
      const TQMatrix& M = *got[c]->FMatrix;
      ASSERT_EQ(M.Size(), n);
      EXPECT_LT(MaxDiff(M, *ref->FMatrix), 1e-13) << "component " << c << ", " << n << " functions";
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j) EXPECT_EQ(M(i, j), M(j, i));
    }
  }
  SetProgressRange(0, 1);
}

TEST(Dipole, ProgressRunsOnceOverTheWholeBar) {
  auto atoms = test::MakeWater();
  auto basis = test::LibraryBasis(*atoms, "6-31gs.gbs", false, kOrderGaussian);
  BarPositions hook;
  IProgressHook* previous = SetProgressHook(&hook);
  ShowProgress("test", false);
  hook.armed_ = true;
  TDipoleInts d(basis.get(), 0, 0, 0);
  hook.armed_ = false;
  HideProgress();
  SetProgressHook(previous);
  EXPECT_NEAR(GetProgressRangeStart(), 2.0 / 3, 1e-15);
  EXPECT_EQ(GetProgressRangeEnd(), 1.0);
  SetProgressRange(0, 1);
  const std::vector<int>& p = hook.positions_;
  ASSERT_EQ(static_cast<int>(p.size()), basis->Size());  // a report per row, none lost
  EXPECT_LE(p.front(), 1);
  EXPECT_GE(p.back(), 90);
  EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
}

TEST(IntMatrices, IntegralPolynomialsAreThoseOfTheValuesAtPoints) {
  // The integrals and the values at points use the same angular functions: AOToPoly equals the
  // values' polynomial A_code for every pure and lower-l code, and the bare monomial A_code /
  // GetRelativeAONorm for the cartesian ones.
  for (int code = 1; code <= 1083; ++code) {
    const TAngularPoly& a = GetAngularPoly(code);
    const TPoly& p = GetAOPoly(code);
    if (a.empty()) {
      EXPECT_EQ(p.Count(), 0) << code;
      continue;
    }
    const double scale = IsCartesianAO(code) ? 1 / GetRelativeAONorm(code) : 1.0;
    double worst = 0;
    for (const TMonomial& t : a) worst = std::max(worst, std::fabs(p.GetCoefAt(t.Px, t.Py, t.Pz) - t.Coef * scale));
    EXPECT_LT(worst, 1e-12) << code;
    for (const TPItem& t : p.Items()) {
      double c = 0;
      for (const TMonomial& m : a)
        if (m.Px == t.l && m.Py == t.m && m.Pz == t.n) c += m.Coef * scale;
      EXPECT_NEAR(t.Coef, c, 1e-12) << code;
    }
  }
}

TEST(IntMatrices, FunctionWithoutPolynomialGivesZeroRows) {
  // A function of code 0 (an AO label that was not recognised) has self-overlap 0: its row and
  // column are 0 instead of NaN, and the rest of the matrix is untouched.
  auto atoms = test::MakeAtoms({{"O", 0, 0, 0}, {"H", 0, 1.4, 1.0}});
  auto basis = HandBasis(*atoms, {{0, 0, {1.3}, {1}}, {0, 1, {0.9}, {1}}, {1, 0, {0.7}, {1}}});
  auto ref = CalcOverlap(*basis);
  const TDipoleInts refD(basis.get(), 0.2, 0.1, -0.3);
  basis->Get(2)->m = 0;
  auto S = CalcOverlap(*basis);
  auto G = TBasisCalculator::CalcGaussOverlap(*basis);
  const TDipoleInts D(basis.get(), 0.2, 0.1, -0.3);
  SetProgressRange(0, 1);
  const TOneElectronIntegrals* got[3] = {D.X.get(), D.Y.get(), D.Z.get()};
  const TOneElectronIntegrals* want[3] = {refD.X.get(), refD.Y.get(), refD.Z.get()};
  for (int i = 0; i < basis->Size(); ++i)
    for (int j = 0; j < basis->Size(); ++j) {
      const double expected = (i == 2 || j == 2) ? 0.0 : (*ref)(i, j);
      EXPECT_EQ((*S)(i, j), expected);
      EXPECT_EQ((*G->FMatrix)(i, j), expected);
      for (int c = 0; c < 3; ++c) {
        const double d = (*got[c]->FMatrix)(i, j);
        if (i == 2 || j == 2)
          EXPECT_EQ(d, 0.0);
        else
          EXPECT_NEAR(d, (*want[c]->FMatrix)(i, j), 1e-15);
      }
    }
  EXPECT_EQ(CalcNormList(*basis)[2], 0.0);
}
