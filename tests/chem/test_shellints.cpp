#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "chem/aocodes.h"
#include "chem/primints.h"
#include "chem/shellints.h"

using namespace zt;

namespace {

using Op = TOneElectronOperator;

// A shell of functions in the program's default order (cartesian z-first, or pure m-paired
// followed by lower-l functions), coefficients scaled by the relative norm of each code.
void AddShell(std::vector<TGaussFunctionData>& out, const std::vector<int>& codes, double x, double y, double z,
              const std::vector<double>& alphas, const std::vector<double>& coefs) {
  for (int code : codes) {
    TGaussFunctionData f;
    f.Code = code;
    f.X = x;
    f.Y = y;
    f.Z = z;
    f.Alphas = alphas;
    for (double c : coefs) f.Coefs.push_back(c * GetRelativeAONorm(code));
    out.push_back(f);
  }
}

std::vector<TGaussFunctionData> TestFunctions() {
  std::vector<TGaussFunctionData> fs;
  AddShell(fs, {1}, 0.0, 0.0, 0.2, {130.7, 23.8, 6.44}, {0.154, 0.535, 0.444});
  // A second contraction of the same exponents (general contraction): the same shell.
  AddShell(fs, {1}, 0.0, 0.0, 0.2, {130.7, 23.8, 6.44}, {-0.1, 0.2, 0.9});
  AddShell(fs, {1}, 0.0, 0.0, 0.2, {0.38}, {1.0});
  AddShell(fs, {4, 2, 3}, 0.0, 0.0, 0.2, {5.03, 1.17, 0.38}, {0.156, 0.607, 0.392});
  AddShell(fs, {12, 7, 11, 6, 9, 10}, 0.0, 0.0, 0.2, {0.8}, {1.0});           // cartesian d
  AddShell(fs, {5, 6, 7, 8, 9}, 0.3, 1.4, -0.9, {1.1, 0.4}, {0.6, 0.5});       // pure d
  AddShell(fs, {23, 24, 25, 26, 27, 28, 29}, -0.2, -1.3, -0.8, {0.9}, {1.0});  // pure f
  AddShell(fs, {5, 6, 7, 8, 9, 1000}, 0.5, 0.5, 0.5, {0.7}, {1.0});            // pure d with s(d)
  AddShell(fs, {23, 24, 25, 26, 27, 28, 29, 1002, 1001, 1003}, 0.1, -0.4, 1.0, {0.65}, {1.0});
  AddShell(fs, {49, 48, 50, 47, 51, 46, 52, 45, 53}, 1.2, 0.0, 0.3, {1.3}, {1.0});  // pure g
  AddShell(fs, {15, 21, 19, 14, 20, 22, 18, 17, 16, 13}, 0.0, 0.9, 0.0, {0.55}, {1.0});  // cartesian f
  AddShell(fs, {1}, 0.0, 1.43, -0.9, {3.42, 0.62, 0.17}, {0.154, 0.535, 0.444});
  AddShell(fs, {1}, 0.0, -1.43, -0.9, {3.42, 0.62, 0.17}, {0.154, 0.535, 0.444});
  // A function that does not share its contraction with the one before: its own shell.
  AddShell(fs, {2}, 0.0, -1.43, -0.9, {1.0, 0.3}, {0.7, -0.2});
  AddShell(fs, {126, 125, 127}, 0.2, 0.2, 0.2, {0.9}, {1.0});  // part of an h shell
  return fs;
}

double Reference(const TGaussFunctionData& f, const TGaussFunctionData& g, const Op& op) {
  double s = 0;
  for (size_t i = 0; i < f.Alphas.size(); ++i)
    for (size_t j = 0; j < g.Alphas.size(); ++j) {
      const double a = f.Alphas[i], b = g.Alphas[j];
      double v = 0;
      switch (op.Kind) {
        case Op::Overlap:
          v = CalcPrimitiveOverlap(f.Code, g.Code, a, f.X, f.Y, f.Z, b, g.X, g.Y, g.Z);
          break;
        case Op::Multipole:
          v = CalcPrimitiveMultipole(f.Code, g.Code, a, f.X, f.Y, f.Z, b, g.X, g.Y, g.Z, op.mX, op.mY, op.mZ, op.Ox,
                                     op.Oy, op.Oz);
          break;
        case Op::Lx:
          v = CalcPrimitiveLx(f.Code, g.Code, a, f.X, f.Y, f.Z, b, g.X, g.Y, g.Z, op.Ox, op.Oy, op.Oz);
          break;
        case Op::Ly:
          v = CalcPrimitiveLy(f.Code, g.Code, a, f.X, f.Y, f.Z, b, g.X, g.Y, g.Z, op.Ox, op.Oy, op.Oz);
          break;
        case Op::Lz:
          v = CalcPrimitiveLz(f.Code, g.Code, a, f.X, f.Y, f.Z, b, g.X, g.Y, g.Z, op.Ox, op.Oy, op.Oz);
          break;
        case Op::L2:
          v = CalcPrimitiveL2(f.Code, g.Code, a, f.X, f.Y, f.Z, b, g.X, g.Y, g.Z, op.Ox, op.Oy, op.Oz);
          break;
        case Op::Laplace:
          v = CalcPrimitiveLaplace(f.Code, g.Code, a, f.X, f.Y, f.Z, b, g.X, g.Y, g.Z);
          break;
      }
      s += f.Coefs[i] * g.Coefs[j] * v;
    }
  return s;
}

}  // namespace

TEST(ShellInts, GroupsConsecutiveFunctionsThatShareAContraction) {
  TShellIntegrals e(TestFunctions());
  std::vector<int> sizes;
  for (int s = 0; s < e.ShellCount(); ++s) sizes.push_back(e.ShellSize(s));
  EXPECT_EQ(sizes, (std::vector<int>{2, 1, 3, 6, 5, 7, 6, 10, 9, 10, 1, 1, 1, 3}));
  EXPECT_EQ(e.FunctionCount(), 65);
}

TEST(ShellInts, AgreesWithThePrimitiveKernels) {
  const auto fs = TestFunctions();
  TShellIntegrals e(fs);
  const std::vector<Op> ops = {Op::MakeOverlap(),
                               Op::MakeMultipole(1, 0, 0, 0, 0, 0),
                               Op::MakeMultipole(0, 1, 0, 0.1, 0.2, 0.3),
                               Op::MakeMultipole(0, 0, 1, 0, 0, 0),
                               Op::MakeMultipole(2, 0, 1, -0.5, 0.4, 0.1),
                               Op::MakeAngular(Op::Lx, 0.1, -0.2, 0.3),
                               Op::MakeAngular(Op::Ly, 0.1, -0.2, 0.3),
                               Op::MakeAngular(Op::Lz, 0.1, -0.2, 0.3),
                               Op::MakeAngular(Op::L2, 0.1, -0.2, 0.3),
                               {Op::Laplace}};
  const std::vector<double> self = e.SelfOverlaps();
  for (const Op& op : ops) {
    double worst = 0;
    // The reference of the derivative operators is slow for high L: sample those pairs.
    const bool heavy = op.Kind != Op::Overlap && op.Kind != Op::Multipole;
    for (int sa = 0; sa < e.ShellCount(); ++sa)
      for (int sb = 0; sb < e.ShellCount(); ++sb) {
        const int na = e.ShellSize(sa), nb = e.ShellSize(sb);
        if (heavy && (sa + sb) % 3 != 0) continue;
        if (heavy && op.Kind == Op::L2 && GetLOfAO(fs[static_cast<size_t>(e.ShellFirst(sa))].Code) +
                                                  GetLOfAO(fs[static_cast<size_t>(e.ShellFirst(sb))].Code) > 5)
          continue;
        std::vector<double> blk(static_cast<size_t>(na * nb));
        e.ShellPair(sa, e, sb, op, blk.data());
        for (int f = 0; f < na; ++f)
          for (int g = 0; g < nb; ++g) {
            const int i = e.ShellFirst(sa) + f, j = e.ShellFirst(sb) + g;
            const double ref = Reference(fs[static_cast<size_t>(i)], fs[static_cast<size_t>(j)], op);
            // Compare over normalised functions.
            const double scale = std::sqrt(self[static_cast<size_t>(i)] * self[static_cast<size_t>(j)]);
            worst = std::max(worst, std::fabs(blk[static_cast<size_t>(f * nb + g)] - ref) / scale);
          }
      }
    EXPECT_LT(worst, 1e-12) << "operator " << op.Kind << " " << op.mX << op.mY << op.mZ;
  }
  // Self-overlaps of the cartesian functions are 1 (the coefficients are normalised for x^L
  // only where the contraction is; here only single primitives are normalised, so test the
  // ratio within one cartesian shell instead: dxx and dxy agree).
  EXPECT_NEAR(self[6] / self[10], 1.0, 1e-14);
}

TEST(ShellInts, TwoDifferentSets) {
  auto fs = TestFunctions();
  std::vector<TGaussFunctionData> other(fs.begin(), fs.begin() + 20);
  for (auto& f : other) f.X += 0.37;
  TShellIntegrals e1(fs), e2(other);
  const Op op = Op::MakeMultipole(0, 0, 1, 0.2, 0, 0);
  for (int sa = 0; sa < e1.ShellCount(); ++sa)
    for (int sb = 0; sb < e2.ShellCount(); ++sb) {
      const int na = e1.ShellSize(sa), nb = e2.ShellSize(sb);
      std::vector<double> blk(static_cast<size_t>(na * nb));
      e1.ShellPair(sa, e2, sb, op, blk.data());
      for (int f = 0; f < na; ++f)
        for (int g = 0; g < nb; ++g) {
          const auto& F = fs[static_cast<size_t>(e1.ShellFirst(sa) + f)];
          const auto& G = other[static_cast<size_t>(e2.ShellFirst(sb) + g)];
          EXPECT_NEAR(blk[static_cast<size_t>(f * nb + g)], Reference(F, G, op), 1e-11);
        }
    }
}

TEST(ShellInts, OverlapAndFirstMomentsTogether) {
  // The four blocks of the shared pass against the primitive kernels, for every shell pair of
  // the test set (general contractions, pure shells with lower-l functions, partial shells)
  // and between two sets, about an origin off every centre.
  const auto fs = TestFunctions();
  auto moved = fs;
  for (auto& f : moved) {
    f.X += 0.37;
    f.Z -= 0.21;
  }
  TShellIntegrals e(fs), e2(moved);
  const double O[3] = {0.3, -0.7, 0.45};
  const Op ops[4] = {Op::MakeOverlap(), Op::MakeMultipole(1, 0, 0, O[0], O[1], O[2]),
                     Op::MakeMultipole(0, 1, 0, O[0], O[1], O[2]), Op::MakeMultipole(0, 0, 1, O[0], O[1], O[2])};
  const std::vector<double> self = e.SelfOverlaps(), self2 = e2.SelfOverlaps();
  for (const TShellIntegrals* other : {&e, &e2}) {
    const auto& gs = other == &e ? fs : moved;
    const auto& selfB = other == &e ? self : self2;
    double worst[4] = {0, 0, 0, 0};
    for (int sa = 0; sa < e.ShellCount(); ++sa)
      for (int sb = 0; sb < other->ShellCount(); ++sb) {
        const int na = e.ShellSize(sa), nb = other->ShellSize(sb);
        const size_t size = static_cast<size_t>(na * nb);
        std::vector<double> blk(4 * size);
        double* const out[4] = {blk.data(), blk.data() + size, blk.data() + 2 * size, blk.data() + 3 * size};
        e.ShellPairMoments(sa, *other, sb, O[0], O[1], O[2], out);
        for (int f = 0; f < na; ++f)
          for (int g = 0; g < nb; ++g) {
            const int i = e.ShellFirst(sa) + f, j = other->ShellFirst(sb) + g;
            const double scale = std::sqrt(self[static_cast<size_t>(i)] * selfB[static_cast<size_t>(j)]);
            for (int c = 0; c < 4; ++c) {
              const double ref = Reference(fs[static_cast<size_t>(i)], gs[static_cast<size_t>(j)], ops[c]);
              worst[c] = std::max(worst[c], std::fabs(out[c][f * nb + g] - ref) / scale);
            }
          }
      }
    for (int c = 0; c < 4; ++c) EXPECT_LT(worst[c], 1e-12) << "component " << c << (other == &e ? "" : ", two sets");
  }
}

TEST(ShellInts, ScreenedOutPairsGiveZerosAfterAnyEarlierPair) {
  // Shells so far apart that every primitive pair is screened out give zero blocks, also right
  // after a pair that did have integrals (the accumulators are reused between calls).
  std::vector<TGaussFunctionData> fs;
  AddShell(fs, {12, 7, 11, 6, 9, 10}, 0.0, 0.0, 0.0, {0.8, 0.3}, {0.5, 0.6});
  AddShell(fs, {4, 2, 3}, 0.2, 0.1, 0.0, {0.9}, {1.0});
  AddShell(fs, {4, 2, 3}, 0.0, 0.0, 60.0, {0.9}, {1.0});
  TShellIntegrals e(fs);
  ASSERT_EQ(e.ShellCount(), 3);
  std::vector<double> blk(4 * 18, 1.0);
  double* const out[4] = {blk.data(), blk.data() + 18, blk.data() + 36, blk.data() + 54};
  auto anyNonzero = [](const std::vector<double>& v) {
    return std::any_of(v.begin(), v.end(), [](double x) { return x != 0.0; });
  };
  e.ShellPairMoments(0, e, 1, 0, 0, 0, out);
  EXPECT_TRUE(anyNonzero(blk));
  e.ShellPairMoments(0, e, 2, 0, 0, 0, out);
  for (double v : blk) EXPECT_EQ(v, 0.0);
  std::vector<double> s(18, 1.0);
  e.ShellPair(0, e, 1, Op::MakeOverlap(), s.data());
  EXPECT_TRUE(anyNonzero(s));
  e.ShellPair(0, e, 2, Op::MakeOverlap(), s.data());
  for (double v : s) EXPECT_EQ(v, 0.0);
}
