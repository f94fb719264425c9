// Pure <-> cartesian transformation.  The printed tables of L 2, 3 and 4 are checked entry by
// entry; every column of every L is checked against the properties that define it (a harmonic
// polynomial with the angular dependence of its m, the sign convention, unit norm, contaminants
// as r^2 times the lower shell's functions).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "chem/puretocart.h"
#include "chem/shells.h"

using namespace zt;

namespace {

double DF(int n) {  // n!! of odd n, 1 for n <= 0
  double r = 1;
  for (int k = n; k > 1; k -= 2) r *= k;
  return r;
}

std::vector<std::tuple<int, int, int>> CartPowers(int L) {
  std::vector<std::tuple<int, int, int>> r;
  for (int lx = 0; lx <= L; ++lx)
    for (int ly = 0; ly <= L - lx; ++ly) r.emplace_back(lx, ly, L - lx - ly);
  return r;
}

// Cartesian index (default order) of a monomial given by its letters, e.g. "xxz".
int Idx(const std::string& m) {
  int a = 0, b = 0, c = 0;
  for (char ch : m) (ch == 'x' ? a : ch == 'y' ? b : c)++;
  const int L = a + b + c;
  const auto p = CartPowers(L);
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] == std::make_tuple(a, b, c)) return static_cast<int>(i);
  return -1;
}

// Shells of the given L in one list.
struct TShellsOfL {
  TAtoms atoms;
  std::unique_ptr<TAOStructure> st;
  std::unique_ptr<TShells> shells;
  explicit TShellsOfL(const std::vector<int>& Ls) {
    auto a = std::make_unique<TAtom>();
    for (int L : Ls) {
      const auto codes = GetShellAOCodes(L, false, kOrderDefault, false).value();
      for (int c : codes) a->AOs.Add(0, c);
    }
    atoms.Add(std::move(a));
    st = std::make_unique<TAOStructure>(atoms, kOrderDefault);
    shells = st->GetAllShells();
  }
};

// The raw polynomial (monomial coefficients) of column k of T(L).
std::map<std::tuple<int, int, int>, double> ColumnPolynomial(int L, int k) {
  const auto& T = GetPureToCartMatrix(L);
  const auto p = CartPowers(L);
  std::map<std::tuple<int, int, int>, double> poly;
  for (int j = 0; j < T.n; ++j) {
    const auto [a, b, c] = p[j];
    poly[p[j]] = T(j, k) * std::sqrt(DF(2 * L - 1) / (DF(2 * a - 1) * DF(2 * b - 1) * DF(2 * c - 1)));
  }
  return poly;
}

double Eval(const std::map<std::tuple<int, int, int>, double>& poly, double x, double y, double z) {
  double s = 0;
  for (const auto& [pw, c] : poly) s += c * std::pow(x, std::get<0>(pw)) * std::pow(y, std::get<1>(pw)) * std::pow(z, std::get<2>(pw));
  return s;
}

double Metric(const std::tuple<int, int, int>& a, const std::tuple<int, int, int>& b) {
  const int s0 = std::get<0>(a) + std::get<0>(b), s1 = std::get<1>(a) + std::get<1>(b), s2 = std::get<2>(a) + std::get<2>(b);
  if (s0 % 2 || s1 % 2 || s2 % 2) return 0;
  return DF(s0 - 1) * DF(s1 - 1) * DF(s2 - 1) /
         std::sqrt(DF(2 * std::get<0>(a) - 1) * DF(2 * std::get<1>(a) - 1) * DF(2 * std::get<2>(a) - 1) *
                   DF(2 * std::get<0>(b) - 1) * DF(2 * std::get<1>(b) - 1) * DF(2 * std::get<2>(b) - 1));
}

// (l, m) of column k in the default order: pure functions m-paired, then r^2 S(L-2, m), ...
std::pair<int, int> ColumnLM(int L, int k) {
  for (int l = L; l >= 0; l -= 2) {
    if (k < 2 * l + 1) return {l, k == 0 ? 0 : (k % 2 == 1 ? (k + 1) / 2 : -(k / 2))};
    k -= 2 * l + 1;
  }
  return {-1, 0};
}

}  // namespace

TEST(PureToCart, PrintedTableOfL2) {
  const auto& T = GetPureToCartMatrix(2);
  ASSERT_EQ(T.n, 6);
  const double s5 = 1 / std::sqrt(5.0), h3 = std::sqrt(3.0) / 2;
  // columns: d3z2-r2 dxz dyz dx2-y2 dxy s(d); rows zz yz yy xz xy xx
  const double want[6][6] = {{1, 0, 0, 0, 0, s5},     {0, 0, 1, 0, 0, 0}, {-0.5, 0, 0, -h3, 0, s5},
                             {0, 1, 0, 0, 0, 0},      {0, 0, 0, 0, 1, 0}, {-0.5, 0, 0, h3, 0, s5}};
  for (int j = 0; j < 6; ++j)
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(T(j, k), want[j][k], 1e-12) << j << "," << k;
  // U: d3z2-r2 = 2/3 zz - 1/3 yy - 1/3 xx; dxz = xz; dyz = yz; dx2-y2 = (xx - yy)/sqrt3; dxy = xy;
  // s(d) = sqrt5/3 (xx + yy + zz)
  const auto& U = GetCartToPureMatrix(2);
  const double r3 = 1 / std::sqrt(3.0), s53 = std::sqrt(5.0) / 3;
  const double u[6][6] = {{2.0 / 3, 0, -1.0 / 3, 0, 0, -1.0 / 3}, {0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 0},
                          {0, 0, -r3, 0, 0, r3},                  {0, 0, 0, 0, 1, 0}, {s53, 0, s53, 0, 0, s53}};
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(U(k, j), u[k][j], 1e-12) << k << "," << j;
}

TEST(PureToCart, PrintedTableOfL3) {
  const auto& T = GetPureToCartMatrix(3);
  ASSERT_EQ(T.n, 10);
  // columns f0 f+1 f-1 f+2 f-2 f+3 f-3 pz(f) px(f) py(f)
  std::vector<std::vector<double>> want(10, std::vector<double>(10, 0.0));
  auto set = [&](const char* row, int col, double v) { want[Idx(row)][col] = v; };
  const double s = std::sqrt(3.0 / 35);
  set("zzz", 0, 1), set("zzz", 7, std::sqrt(3.0 / 7));
  set("yzz", 2, std::sqrt(6.0 / 5)), set("yzz", 9, s);
  set("yyz", 0, -3 / (2 * std::sqrt(5.0))), set("yyz", 3, -std::sqrt(3.0) / 2), set("yyz", 7, s);
  set("yyy", 2, -std::sqrt(6.0) / 4), set("yyy", 6, -std::sqrt(10.0) / 4), set("yyy", 9, std::sqrt(3.0 / 7));
  set("xzz", 1, std::sqrt(6.0 / 5)), set("xzz", 8, s);
  set("xyz", 4, 1);
  set("xyy", 1, -std::sqrt(3.0 / 40)), set("xyy", 5, -3 / (2 * std::sqrt(2.0))), set("xyy", 8, s);
  set("xxz", 0, -3 / (2 * std::sqrt(5.0))), set("xxz", 3, std::sqrt(3.0) / 2), set("xxz", 7, s);
  set("xxy", 2, -std::sqrt(3.0 / 40)), set("xxy", 6, 3 / (2 * std::sqrt(2.0))), set("xxy", 9, s);
  set("xxx", 1, -std::sqrt(6.0) / 4), set("xxx", 5, std::sqrt(10.0) / 4), set("xxx", 8, std::sqrt(3.0 / 7));
  for (int j = 0; j < 10; ++j)
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(T(j, k), want[j][k], 1e-12) << j << "," << k;
}

TEST(PureToCart, PrintedColumnsOfL4) {
  const auto& T = GetPureToCartMatrix(4);
  ASSERT_EQ(T.n, 15);
  const double a = std::sqrt(27.0 / 35);
  std::map<std::string, double> g0 = {{"zzzz", 1},     {"yyzz", -a},    {"xxzz", -a},
                                      {"yyyy", 3.0 / 8}, {"xxxx", 3.0 / 8}, {"xxyy", a / 4}};
  std::map<std::string, double> r4 = {{"zzzz", 1.0 / 3}, {"yyyy", 1.0 / 3}, {"xxxx", 1.0 / 3},
                                      {"yyzz", 2 / std::sqrt(105.0)}, {"xxzz", 2 / std::sqrt(105.0)},
                                      {"xxyy", 2 / std::sqrt(105.0)}};
  EXPECT_NEAR(a, 0.87831, 1e-5);
  EXPECT_NEAR(a / 4, 0.219577, 1e-6);
  EXPECT_NEAR(2 / std::sqrt(105.0), 0.195180, 1e-6);
  const auto p = CartPowers(4);
  for (int j = 0; j < 15; ++j) {
    std::string name;
    name += std::string(std::get<0>(p[j]), 'x') + std::string(std::get<1>(p[j]), 'y') + std::string(std::get<2>(p[j]), 'z');
    EXPECT_NEAR(T(j, 0), g0.count(name) ? g0[name] : 0.0, 1e-12) << name;
    EXPECT_NEAR(T(j, 14), r4.count(name) ? r4[name] : 0.0, 1e-12) << name;
  }
}

TEST(PureToCart, EveryColumnFollowsItsDefiningRule) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(-1, 1);
  for (int L = 0; L <= 8; ++L) {
    const auto& T = GetPureToCartMatrix(L);
    const auto p = CartPowers(L);
    ASSERT_EQ(T.n, static_cast<int>(p.size()));
    for (int k = 0; k < T.n; ++k) {
      SCOPED_TRACE("L " + std::to_string(L) + " column " + std::to_string(k));
      const auto [l, m] = ColumnLM(L, k);
      const auto poly = ColumnPolynomial(L, k);
      // unit norm in the metric of normalised cartesians; orthogonal to every other column
      for (int k2 = 0; k2 < T.n; ++k2) {
        double s = 0;
        for (int i = 0; i < T.n; ++i)
          for (int j = 0; j < T.n; ++j) s += T(i, k) * Metric(p[i], p[j]) * T(j, k2);
        EXPECT_NEAR(s, k == k2 ? 1.0 : 0.0, 1e-12) << "with column " << k2;
      }
      // divided by r^(L-l) it is harmonic: check the Laplacian of the pure columns directly and
      // the contaminants as r^2 times the lower shell's column of the same (l, m)
      if (l == L) {
        std::map<std::tuple<int, int, int>, double> lap;
        for (const auto& [pw, c] : poly) {
          const auto [a, b, e] = pw;
          if (a >= 2) lap[{a - 2, b, e}] += c * a * (a - 1);
          if (b >= 2) lap[{a, b - 2, e}] += c * b * (b - 1);
          if (e >= 2) lap[{a, b, e - 2}] += c * e * (e - 1);
        }
        for (const auto& [pw, c] : lap) EXPECT_NEAR(c, 0.0, 1e-9);
      } else {
        int kLow = -1;
        for (int q = 0; q < GetPureToCartMatrix(L - 2).n; ++q)
          if (ColumnLM(L - 2, q) == std::make_pair(l, m)) kLow = q;
        ASSERT_GE(kLow, 0);
        const auto low = ColumnPolynomial(L - 2, kLow);
        // ratio poly / (r^2 low) is one constant at random points
        double ratio = 0;
        for (int t = 0; t < 5; ++t) {
          const double x = d(rng), y = d(rng), z = d(rng);
          const double v = Eval(poly, x, y, z), w = (x * x + y * y + z * z) * Eval(low, x, y, z);
          if (std::fabs(w) < 1e-3) continue;
          if (ratio == 0) ratio = v / w;
          EXPECT_NEAR(v / w, ratio, 1e-9);
        }
        EXPECT_GT(ratio, 0);
      }
      // angular dependence cos(m phi) for m >= 0, sin(|m| phi) for m < 0
      for (int t = 0; t < 3; ++t) {
        const double rho = 0.3 + std::fabs(d(rng)), z = d(rng);
        double amp = 0;
        for (double phi : {0.11, 0.53, 1.37, 2.9, 4.1}) {
          const double ang = m >= 0 ? std::cos(m * phi) : std::sin(-m * phi);
          if (std::fabs(ang) < 0.2) continue;
          const double v = Eval(poly, rho * std::cos(phi), rho * std::sin(phi), z) / ang;
          if (amp == 0) amp = v;
          EXPECT_NEAR(v, amp, 1e-9 * (1 + std::fabs(amp)));
        }
      }
      // sign convention: z^l (m = 0), x^m z^(l-m) (m > 0), x^(|m|-1) y z^(l-|m|) (m < 0) positive
      if (l == L) {
        const int am = m < 0 ? -m : m;
        const auto key = m == 0 ? std::make_tuple(0, 0, L) : m > 0 ? std::make_tuple(am, 0, L - am)
                                                                   : std::make_tuple(am - 1, 1, L - am);
        EXPECT_GT(poly.at(key), 0);
      }
    }
  }
}

TEST(PureToCart, InverseAndRoundTripsForEveryL) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> d(-1, 1);
  for (int L = 0; L <= 8; ++L) {
    SCOPED_TRACE(L);
    const auto& T = GetPureToCartMatrix(L);
    const auto& U = GetCartToPureMatrix(L);
    for (int i = 0; i < T.n; ++i)
      for (int j = 0; j < T.n; ++j) {
        double s = 0, s2 = 0;
        for (int k = 0; k < T.n; ++k) {
          s += U(i, k) * T(k, j);
          s2 += T(i, k) * U(k, j);
        }
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12);
        EXPECT_NEAR(s2, i == j ? 1.0 : 0.0, 1e-12);
      }
    TShellsOfL sh({L});
    TRealArray pure(T.n);
    for (auto& v : pure) v = d(rng);
    const TRealArray cart = PureToCartCoefs(pure, *sh.shells, false);
    ASSERT_EQ(cart.size(), static_cast<size_t>(T.n));
    const TRealArray back = CartToPureCoefs(cart, *sh.shells, false);
    for (int i = 0; i < T.n; ++i) EXPECT_NEAR(back[i], pure[i], 1e-8);
    const TRealArray again = PureToCartCoefs(back, *sh.shells, false);
    for (int i = 0; i < T.n; ++i) EXPECT_NEAR(again[i], cart[i], 1e-8);
    // without contaminants: pure -> cart -> pure keeps the pure part
    TRealArray pureOnly(pure.begin(), pure.begin() + 2 * L + 1);
    const TRealArray c2 = PureToCartCoefs(pureOnly, *sh.shells, true);
    const TRealArray p2 = CartToPureCoefs(c2, *sh.shells, true);
    ASSERT_EQ(p2.size(), pureOnly.size());
    for (size_t i = 0; i < p2.size(); ++i) EXPECT_NEAR(p2[i], pureOnly[i], 1e-8);
  }
}

TEST(PureToCart, ManyShellsInOneVector) {
  TShellsOfL sh({0, 1, 2, 3, 2, 8, 4});
  const int nc = sh.shells->GetCartesianSize(), np = sh.shells->GetPureSize();
  EXPECT_EQ(nc, 1 + 3 + 6 + 10 + 6 + 45 + 15);
  EXPECT_EQ(np, 1 + 3 + 5 + 7 + 5 + 17 + 9);
  TRealArray pure(np);
  for (int i = 0; i < np; ++i) pure[i] = std::sin(i + 1.0);
  const TRealArray cart = PureToCartCoefs(pure, *sh.shells, true);
  ASSERT_EQ(static_cast<int>(cart.size()), nc);
  const TRealArray back = CartToPureCoefs(cart, *sh.shells, true);
  ASSERT_EQ(static_cast<int>(back.size()), np);
  for (int i = 0; i < np; ++i) EXPECT_NEAR(back[i], pure[i], 1e-8);
  // shell by shell: the d shell at pure offset 4 equals the transform of that shell alone
  TShellsOfL d({2});
  const TRealArray dOnly = PureToCartCoefs(TRealArray(pure.begin() + 4, pure.begin() + 9), *d.shells, true);
  for (int j = 0; j < 6; ++j) EXPECT_DOUBLE_EQ(cart[4 + j], dOnly[j]);
  // an input that is too short is an error, not a read past the end
  EXPECT_THROW(PureToCartCoefs(TRealArray(np - 1, 0.0), *sh.shells, true), EListError);
  EXPECT_THROW(CartToPureCoefs(TRealArray(nc - 1, 0.0), *sh.shells, true), EListError);
}

TEST(PureToCart, EdgeCases) {
  TShells none;
  EXPECT_TRUE(PureToCartCoefs({}, none, false).empty());
  EXPECT_TRUE(CartToPureCoefs({}, none, true).empty());
  // s(d) alone has no pure part
  TShellsOfL d({2});
  const double s5 = 1 / std::sqrt(5.0);
  TRealArray sd(6, 0.0);
  sd[Idx("zz")] = sd[Idx("yy")] = sd[Idx("xx")] = s5;
  const TRealArray p = CartToPureCoefs(sd, *d.shells, true);
  ASSERT_EQ(p.size(), 5u);
  for (double v : p) EXPECT_NEAR(v, 0.0, 1e-15);
  const TRealArray full = CartToPureCoefs(sd, *d.shells, false);
  ASSERT_EQ(full.size(), 6u);
  EXPECT_NEAR(full[5], 1.0, 1e-14);  // exactly the s(d) function
  // L 0 and 1 ignore SPDel; p maps [pz, px, py] to [z, y, x]
  TShellsOfL sp({0, 1});
  for (bool del : {false, true}) {
    const TRealArray c = PureToCartCoefs({0.5, 3, 1, 2}, *sp.shells, del);
    EXPECT_EQ(c, (TRealArray{0.5, 3, 2, 1}));
    EXPECT_EQ(CartToPureCoefs(c, *sp.shells, del), (TRealArray{0.5, 3, 1, 2}));
  }
  // sizes
  EXPECT_EQ(GetShellSize(-1, true), 1);
  EXPECT_EQ(GetShellSize(-1, false), 1);
  EXPECT_EQ(GetShellSize(3, true), 7);
  EXPECT_EQ(GetShellSize(3, false), 10);
  EXPECT_EQ(GetShellSize(0, true), 1);
  EXPECT_EQ(GetShellSizeByKind(2, 0), 1);
  EXPECT_EQ(GetShellSizeByKind(2, 3), 1);
  EXPECT_EQ(GetShellSizeByKind(-1, 1), 1);
  EXPECT_EQ(GetShellSizeByKind(-1, 2), 1);
  EXPECT_EQ(GetShellSizeByKind(2, 1), 6);
  EXPECT_EQ(GetShellSizeByKind(2, 2), 5);
  EXPECT_EQ(GetShellSizeByKind(8, 1), 45);
  EXPECT_THROW(GetPureToCartMatrix(9), ERangeError);
  EXPECT_THROW(GetCartToPureMatrix(-1), ERangeError);
}

// The default order's lists are exactly the rows and columns of the transformation.
TEST(PureToCart, DefaultOrderListsMatchTheTransformation) {
  for (int L = 0; L <= 8; ++L) {
    const auto cart = GetShellAOCodes(L, false, kOrderDefault, false).value();
    const auto pure = GetShellAOCodes(L, true, kOrderDefault, false).value();
    const auto p = CartPowers(L);
    ASSERT_EQ(cart.size(), p.size());
    ASSERT_EQ(pure.size(), p.size());
    for (size_t j = 0; j < p.size(); ++j) {
      int a, b, c;
      GetCartPowers(a, b, c, cart[j]);
      EXPECT_EQ(std::make_tuple(a, b, c), p[j]);
    }
    for (size_t k = 0; k < pure.size(); ++k) {
      const auto [l, m] = ColumnLM(L, static_cast<int>(k));
      int gl = -1, gm = 99;
      if (l == L) {
        gl = GetLOfAO(pure[k]);
        ASSERT_TRUE(GetPureM(pure[k], gm));
      } else {
        ASSERT_TRUE(GetContaminantComponent(pure[k], gl, gm));
      }
      EXPECT_EQ(gl, l) << "L " << L << " k " << k;
      EXPECT_EQ(gm, m) << "L " << L << " k " << k;
    }
  }
}
