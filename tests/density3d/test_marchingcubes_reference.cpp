// The marching-cubes builder against a plain one written straight from the rules: every cell in
// the order i, j, k, its cube index from eight comparisons, every cut edge interpolated in the
// cell itself, the triangles appended in table order.  The builder shares edge vertices between
// neighbouring cells, classifies both levels in one pass and fills planes on several threads;
// none of that may change a single bit of the output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "density3d/marchingcubes.h"
#include "density3d/sceneobjects.h"
#include "density3d_test_util.h"

namespace zt {
namespace {

struct TLattice {
  std::vector<TGridPoint> Points;
  int NX = 0, NY = 0, NZ = 0;
  TIsoLattice View() const { return TIsoLattice{Points.data(), NX, NY, NZ}; }
};

void ReferenceSurface(const TIsoLattice& L, double level, TTriangleMesh& mesh) {
  if (L.CellCount() == 0) return;
  static const int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                    {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
  for (int i = 0; i + 1 < L.NX; ++i)
    for (int j = 0; j + 1 < L.NY; ++j)
      for (int k = 0; k + 1 < L.NZ; ++k) {
        const TGridPoint* c[8];
        int index = 0;
        for (int n = 0; n < 8; ++n) {
          c[n] = &L.At(i + kCorner[n][0], j + kCorner[n][1], k + kCorner[n][2]);
          if (!(double(c[n]->Value) >= level)) index |= 1 << n;  // level above, or unordered
        }
        const int cut = MarchingCubesEdgeTable(index);
        if (cut == 0) continue;
        float v[12][3], nrm[12][3];
        for (int e = 0; e < 12; ++e)
          if (cut & (1 << e)) {
            int a, b;
            MarchingCubesEdgeCorners(e, a, b);
            InterpolateEdge(*c[a], *c[b], level, v[e], nrm[e]);
          }
        const int8_t* row = MarchingCubesTriangleRow(index);
        for (int t = 0; row[t] != -1; ++t) {
          mesh.Vertices.insert(mesh.Vertices.end(), v[row[t]], v[row[t]] + 3);
          mesh.Normals.insert(mesh.Normals.end(), nrm[row[t]], nrm[row[t]] + 3);
        }
      }
}

// Bit for bit (a NaN equals a NaN of the same bits).
::testing::AssertionResult SameBits(const TFloatStore& a, const TFloatStore& b) {
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
      return ::testing::AssertionFailure() << "float " << i << " (triangle " << i / 9 << "): " << a[i] << " vs "
                                           << b[i];
  return ::testing::AssertionSuccess();
}

void ExpectSameMesh(const TTriangleMesh& got, const TTriangleMesh& want) {
  EXPECT_TRUE(SameBits(got.Vertices, want.Vertices));
  EXPECT_TRUE(SameBits(got.Normals, want.Normals));
}

// Random values in [-1, 1] on a jittered lattice, salted with the awkward ones: values exactly
// at the levels and one float step either side of them, repeated values along edges, NaN and
// infinities.
TLattice RandomLattice(int nx, int ny, int nz, uint32_t seed, const std::vector<double>& levels) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::uniform_int_distribution<int> pick(0, 99);
  TLattice L;
  L.NX = nx;
  L.NY = ny;
  L.NZ = nz;
  L.Points.resize(size_t(nx) * ny * nz);
  const float inf = std::numeric_limits<float>::infinity();
  size_t idx = 0;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k, ++idx) {
        TGridPoint& p = L.Points[idx];
        p.P = {i + 0.2f * u(rng), j + 0.2f * u(rng), k + 0.2f * u(rng)};
        p.Normal = {u(rng), u(rng), u(rng)};
        const int r = pick(rng);
        const double lev = levels[size_t(pick(rng)) % levels.size()];
        const float sign = pick(rng) < 50 ? 1.0f : -1.0f;
        if (r < 60)
          p.Value = u(rng);
        else if (r < 70)
          p.Value = sign * float(lev);
        else if (r < 78)
          p.Value = std::nextafter(sign * float(lev), inf);
        else if (r < 86)
          p.Value = std::nextafter(sign * float(lev), -inf);
        else if (r < 94)
          p.Value = idx > 0 ? L.Points[idx - 1].Value : 0.0f;
        else if (r < 96)
          p.Value = std::numeric_limits<float>::quiet_NaN();
        else if (r < 98)
          p.Value = inf;
        else
          p.Value = -inf;
      }
  return L;
}

TEST(MarchingCubesReference, RandomLatticesGiveTheSameTrianglesBitForBit) {
  // 0.1 and 0.3 are not floats: the comparison must still be made in double precision.
  const std::vector<double> levels = {0.5, 0.25, 0.1, 0.3, 0.0, 1e-42};
  struct TShape {
    int nx, ny, nz;
  };
  // small and odd shapes, one long in k (the eight-at-a-time scan of a row), one above the
  // size that is built on threads
  const TShape shapes[] = {{2, 2, 2}, {2, 3, 2}, {3, 2, 5}, {5, 4, 3}, {9, 7, 11}, {4, 5, 40}, {42, 42, 40}};
  uint32_t seed = 1;
  for (const TShape& sh : shapes)
    for (double level : levels) {
      const bool large = sh.nx * sh.ny * sh.nz > 10000;
      if (large && level != 0.1 && level != 0.5) continue;  // two levels suffice there
      SCOPED_TRACE(::testing::Message() << sh.nx << "x" << sh.ny << "x" << sh.nz << " level " << level);
      const TLattice L = RandomLattice(sh.nx, sh.ny, sh.nz, seed++, levels);
      TTriangleMesh plus, minus;
      ReferenceSurface(L.View(), level, plus);
      ReferenceSurface(L.View(), -level, minus);
      if (sh.nx > 5) {
        ASSERT_GT(plus.TriangleCount() + minus.TriangleCount(), 0u);
      }
      for (int threads : {1, 3, 0}) {
        SCOPED_TRACE(::testing::Message() << "threads " << threads);
        TTriangleMesh one;
        AppendIsoSurface(L.View(), level, one, threads);
        ExpectSameMesh(one, plus);
        TTriangleMesh both, want = plus;
        want.Append(minus);
        EXPECT_EQ(AppendIsoSurfacePair(L.View(), level, both, threads), plus.TriangleCount());
        ExpectSameMesh(both, want);
      }
    }
}

TEST(MarchingCubesReference, AnalyticFieldsGiveTheSameTrianglesBitForBit) {
  using test::Gauss;
  using test::MakeLattice;
  using test::PLobe;
  const auto orbital = [](double x, double y, double z) {
    const double r2 = x * x + y * y + z * z;
    return x * std::exp(-0.5 * r2) - 0.6 * y * z * std::exp(-0.35 * r2);
  };
  struct TCase {
    std::function<double(double, double, double)> f;
    double lo, hi;
    int perAng;
    double level;
  };
  const TCase cases[] = {{Gauss, -2, 2, 15, 0.5}, {PLobe, -3, 3, 10, 0.1}, {orbital, -6, 6, 6, 0.02}};
  for (const TCase& c : cases) {
    const auto L = MakeLattice(c.f, c.lo, c.hi, c.perAng);
    TTriangleMesh want;
    ReferenceSurface(L.View(), c.level, want);
    const size_t nPlus = want.TriangleCount();
    ReferenceSurface(L.View(), -c.level, want);
    ASSERT_GT(nPlus, 100u);
    for (int threads : {1, 4}) {
      TTriangleMesh got;
      EXPECT_EQ(AppendIsoSurfacePair(L.View(), c.level, got, threads), nPlus);
      ExpectSameMesh(got, want);
    }
    // what the scene object keeps: both meshes in one store, the positive one first
    TGlSurface s(L.View(), c.level, float(c.lo), float(c.hi), float(c.lo), float(c.hi), float(c.lo), float(c.hi));
    EXPECT_EQ(s.PlusTriangleCount(), nPlus);
    ExpectSameMesh(s.Mesh(), want);
  }
}

TEST(MarchingCubesReference, AppendsAfterWhatTheMeshAlreadyHolds) {
  const auto L = test::MakeLattice(test::PLobe, -3, 3, 12);
  TTriangleMesh want;
  ReferenceSurface(L.View(), 0.05, want);
  const size_t first = want.TriangleCount();
  ReferenceSurface(L.View(), 0.05, want);
  ReferenceSurface(L.View(), -0.05, want);
  for (int threads : {1, 4}) {
    TTriangleMesh got;
    AppendIsoSurface(L.View(), 0.05, got, threads);
    ASSERT_EQ(got.TriangleCount(), first);
    EXPECT_EQ(AppendIsoSurfacePair(L.View(), 0.05, got, threads), first);
    ExpectSameMesh(got, want);
  }
}

// Several windows may build surfaces at the same moment, each asking for threads of its own:
// the builds share the threads kept for building, or run alone while those are busy, and every
// one of them must still give the reference triangles.
TEST(MarchingCubesReference, BuildsStartedTogetherOnSeveralThreadsGiveTheSameTriangles) {
  const auto L = test::MakeLattice(test::PLobe, -3, 3, 12);
  TTriangleMesh want;
  ReferenceSurface(L.View(), 0.1, want);
  const size_t nPlus = want.TriangleCount();
  ReferenceSurface(L.View(), -0.1, want);
  ASSERT_GT(nPlus, 1000u);
  constexpr int kCallers = 4, kRounds = 3;
  std::vector<TTriangleMesh> got(kCallers * kRounds);
  std::vector<size_t> plus(kCallers * kRounds);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c)
    callers.emplace_back([&, c] {
      for (int r = 0; r < kRounds; ++r)
        plus[c * kRounds + r] = AppendIsoSurfacePair(L.View(), 0.1, got[c * kRounds + r], c == 0 ? 0 : 1 + c);
    });
  for (std::thread& t : callers) t.join();
  for (size_t n = 0; n < got.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << "caller " << n / kRounds << " round " << n % kRounds);
    EXPECT_EQ(plus[n], nPlus);
    ExpectSameMesh(got[n], want);
  }
}

// A wavy sheet across a wide, flat lattice: each level cuts every column of cells, so each of
// the two surfaces fills stores of a few large pages (and the pair, appended after a first
// surface, makes them grow across more).
TEST(MarchingCubesReference, SurfacesInLargeStoresMatchTheReference) {
  TLattice L;
  L.NX = 260;
  L.NY = 250;
  L.NZ = 5;
  L.Points.resize(size_t(L.NX) * L.NY * L.NZ);
  size_t idx = 0;
  for (int i = 0; i < L.NX; ++i)
    for (int j = 0; j < L.NY; ++j)
      for (int k = 0; k < L.NZ; ++k, ++idx) {
        TGridPoint& p = L.Points[idx];
        p.P = {0.1f * float(i), 0.1f * float(j), 0.5f * float(k)};
        p.Value = float(0.5 * (k - 2) + 0.4 * std::sin(0.11 * i) * std::cos(0.07 * j));
        p.Normal = {float(std::cos(0.11 * i)), float(std::sin(0.07 * j)), -1.0f};
      }
  const double level = 0.3;
  TTriangleMesh plus, minus;
  ReferenceSurface(L.View(), level, plus);
  ReferenceSurface(L.View(), -level, minus);
  const size_t largePage = size_t(2) << 20;
  ASSERT_GT(plus.Vertices.size() * sizeof(float), 2 * largePage);
  ASSERT_GT(minus.Vertices.size() * sizeof(float), 2 * largePage);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << "threads " << threads);
    TTriangleMesh got;
    AppendIsoSurface(L.View(), level, got, threads);
    ExpectSameMesh(got, plus);
    TTriangleMesh want = plus;
    want.Append(plus);
    want.Append(minus);
    EXPECT_EQ(AppendIsoSurfacePair(L.View(), level, got, threads), plus.TriangleCount());
    ExpectSameMesh(got, want);
  }
}

}  // namespace
}  // namespace zt
