#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "density3d/marchingcubes.h"
#include "density3d/sceneobjects.h"
#include "density3d_test_util.h"

namespace zt {
namespace {

using test::Gauss;
using test::MakeLattice;
using test::PLobe;

// Corner coordinates of the numbering (x = i, y = j, z = k).
const int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};

TEST(MarchingCubesTables, EveryRowCutsExactlyTheEdgesOfItsIndex) {
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const int8_t* row = MarchingCubesTriangleRow(i);
    int used = 0, n = 0;
    for (; n < 16 && row[n] != -1; ++n) {
      ASSERT_GE(row[n], 0);
      ASSERT_LT(row[n], 12);
      used |= 1 << row[n];
    }
    EXPECT_EQ(n % 3, 0);
    EXPECT_LE(n, 15);
    EXPECT_EQ(used, MarchingCubesEdgeTable(i));
    EXPECT_EQ(MarchingCubesEdgeTable(i), MarchingCubesEdgeTable(255 - i));
    // every named edge joins a corner below the level and one above it
    for (int e = 0; e < 12; ++e) {
      if (!(used & (1 << e))) continue;
      int a, b;
      MarchingCubesEdgeCorners(e, a, b);
      EXPECT_NE((i >> a) & 1, (i >> b) & 1) << "edge " << e;
    }
  }
}

TEST(MarchingCubesTables, TrianglesAreConsistentlyOrientedAndCloseInsideTheCell) {
  // With the edge midpoints as vertices: each triangle faces the corners above the level, and
  // every triangle side inside the cube is shared by two triangles running it in opposite
  // directions; sides on a cube face are used once.
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const int8_t* row = MarchingCubesTriangleRow(i);
    std::map<std::pair<int, int>, int> sides;
    auto mid = [](int e, double* p) {
      int a, b;
      MarchingCubesEdgeCorners(e, a, b);
      for (int c = 0; c < 3; ++c) p[c] = 0.5 * (kCorner[a][c] + kCorner[b][c]);
    };
    for (int t = 0; row[t] != -1; t += 3) {
      double p[3][3];
      for (int v = 0; v < 3; ++v) mid(row[t + v], p[v]);
      const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
      const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
      const double nrm[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      double facing = 0;
      for (int v = 0; v < 3; ++v) {
        int a, b;
        MarchingCubesEdgeCorners(row[t + v], a, b);
        if (!((i >> a) & 1)) std::swap(a, b);  // a below, b above
        for (int c = 0; c < 3; ++c) facing += nrm[c] * (kCorner[b][c] - kCorner[a][c]);
      }
      EXPECT_GT(facing, 0) << "triangle " << t / 3;
      for (int v = 0; v < 3; ++v) ++sides[{row[t + v], row[t + (v + 1) % 3]}];
    }
    for (auto& [side, count] : sides) {
      int a0, a1, b0, b1;
      MarchingCubesEdgeCorners(side.first, a0, a1);
      MarchingCubesEdgeCorners(side.second, b0, b1);
      bool onFace = false;
      for (int axis = 0; axis < 3 && !onFace; ++axis)
        for (int val = 0; val < 2 && !onFace; ++val)
          onFace = kCorner[a0][axis] == val && kCorner[a1][axis] == val && kCorner[b0][axis] == val &&
                   kCorner[b1][axis] == val;
      const int back = sides.count({side.second, side.first}) ? sides.at({side.second, side.first}) : 0;
      EXPECT_EQ(count, 1);
      EXPECT_EQ(back, onFace ? 0 : 1) << side.first << "-" << side.second;
    }
  }
}

// One cell with the given corner values at positions of the unit cube.
test::TAnalyticLattice OneCell(const float v[8]) {
  test::TAnalyticLattice L;
  L.N = 2;
  L.Points.resize(8);
  for (int c = 0; c < 8; ++c) {
    const int i = kCorner[c][0], j = kCorner[c][1], k = kCorner[c][2];
    TGridPoint& p = L.Points[(i * 2 + j) * 2 + k];
    p.P = {float(i), float(j), float(k)};
    p.Value = v[c];
  }
  return L;
}

TEST(MarchingCubes, IndexOneGivesTheTriangleOnEdges0_8_3) {
  const int8_t* row = MarchingCubesTriangleRow(1);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[1], 8);
  EXPECT_EQ(row[2], 3);
  EXPECT_EQ(row[3], -1);
  const float v[8] = {0, 1, 1, 1, 1, 1, 1, 1};
  auto L = OneCell(v);
  TTriangleMesh m;
  AppendIsoSurface(L.View(), 0.5, m);
  ASSERT_EQ(m.TriangleCount(), 1u);
  const float expect[9] = {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f};  // edge 0, edge 8, edge 3
  for (int c = 0; c < 9; ++c) EXPECT_FLOAT_EQ(m.Vertices[c], expect[c]) << c;
}

TEST(MarchingCubes, CellsEntirelyOnOneSideGiveNothing) {
  const float above[8] = {2, 2, 2, 2, 2, 2, 2, 2};
  const float atLevel[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  const float below[8] = {0, 0.1f, 0.2f, 0, 0, 0, 0, 0.4f};
  for (const float* v : {above, atLevel, below}) {
    auto L = OneCell(v);
    TTriangleMesh m;
    AppendIsoSurface(L.View(), 0.5, m);
    EXPECT_EQ(m.TriangleCount(), 0u);
  }
}

TEST(MarchingCubes, InterpolationSnapsOnlyToACornerAtTheLevelItself) {
  TGridPoint a, b;
  a.P = {0, 0, 0};
  b.P = {1, 0, 0};
  a.Normal = {1, 0, 0};
  b.Normal = {0, 1, 0};
  float v[3], n[3];
  // va = -L at a positive level is an ordinary crossing, not the corner
  a.Value = -0.5f;
  b.Value = 1.5f;
  InterpolateEdge(a, b, 0.5, v, n);
  EXPECT_FLOAT_EQ(v[0], 0.5f);
  EXPECT_FLOAT_EQ(n[0], 0.5f);
  EXPECT_FLOAT_EQ(n[1], 0.5f);
  // va == L: a; vb == L: b; va == vb: a
  a.Value = 0.5f;
  InterpolateEdge(a, b, 0.5, v, n);
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  a.Value = 0.0f;
  b.Value = 0.5f;
  InterpolateEdge(a, b, 0.5, v, n);
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  b.Value = 0.0f;
  InterpolateEdge(a, b, 0.5, v, n);
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  // a negative level negates the normal
  a.Value = 0.0f;
  b.Value = -1.0f;
  InterpolateEdge(a, b, -0.25, v, n);
  EXPECT_FLOAT_EQ(v[0], 0.25f);
  EXPECT_FLOAT_EQ(n[0], -0.75f);
  EXPECT_FLOAT_EQ(n[1], -0.25f);
}

TEST(MarchingCubes, GaussianSphereIsClosedAndMatchesTheAnalyticSurface) {
  auto L = MakeLattice(Gauss, -2, 2, 15);
  ASSERT_EQ(L.N, 61);
  TGlSurface s(L.View(), 0.5, -2, 2, -2, 2, -2, 2);
  const TTriangleMesh plus = s.PlusMesh();
  ASSERT_GT(plus.TriangleCount(), 1000u);
  EXPECT_EQ(s.MinusTriangleCount(), 0u);

  const double r = std::sqrt(std::log(2.0));
  const double h = 1.0 / 15;
  for (size_t i = 0; i < plus.Vertices.size(); i += 3) {
    const double d = std::hypot(plus.Vertices[i], plus.Vertices[i + 1], plus.Vertices[i + 2]);
    ASSERT_NEAR(d, r, 0.1 * h) << "vertex " << i / 3;
  }
  // closed: after welding every triangle side is shared by exactly two triangles
  auto w = test::Weld(plus);
  std::map<std::pair<int, int>, int> sides;
  for (auto& t : w.T)
    for (int v = 0; v < 3; ++v) {
      int a = t[v], b = t[(v + 1) % 3];
      if (a == b) continue;  // a vertex snapped onto a corner makes a degenerate triangle
      ++sides[{std::min(a, b), std::max(a, b)}];
    }
  int open = 0;
  for (auto& [side, n] : sides) open += n != 2;
  EXPECT_EQ(open, 0);

  const double area = test::MeshArea(plus), volume = std::fabs(test::MeshSignedVolume(plus));
  const double exactArea = 4 * M_PI * std::log(2.0), exactVolume = 4.0 / 3.0 * M_PI * r * r * r;
  EXPECT_NEAR(area, exactArea, 0.01 * exactArea);
  EXPECT_NEAR(volume, exactVolume, 0.01 * exactVolume);

  // Normals (minus the gradient) point out of the blob.
  for (size_t i = 0; i < plus.Vertices.size(); i += 3) {
    const double dot = plus.Vertices[i] * plus.Normals[i] + plus.Vertices[i + 1] * plus.Normals[i + 1] +
                       plus.Vertices[i + 2] * plus.Normals[i + 2];
    ASSERT_GT(dot, 0);
  }
}

std::map<std::string, double> ReadRefs() {
  std::map<std::string, double> refs;
  std::ifstream in(std::string(ZT_TEST_DATA_DIR) + "/density3d/isosurface_refs.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    ls.imbue(std::locale::classic());
    std::string name;
    double v;
    if (ls >> name >> v) refs[name] = v;
  }
  return refs;
}

TEST(MarchingCubes, AreaAndVolumeAgreeWithScikitImageAndVtk) {
  const auto refs = ReadRefs();
  ASSERT_TRUE(refs.count("gauss_skimage_area"));
  auto L = MakeLattice(Gauss, -2, 2, 15);
  TTriangleMesh m;
  AppendIsoSurface(L.View(), 0.5, m);
  const double area = test::MeshArea(m), volume = std::fabs(test::MeshSignedVolume(m));
  for (const char* who : {"gauss_skimage", "gauss_vtk_flyingedges", "gauss_vtk_marchingcubes"}) {
    SCOPED_TRACE(who);
    const double ra = refs.at(std::string(who) + "_area"), rv = refs.at(std::string(who) + "_volume");
    EXPECT_NEAR(area, ra, 0.005 * ra);
    EXPECT_NEAR(volume, rv, 0.005 * rv);
  }
}

TEST(MarchingCubes, TwoLobesGiveTwoMeshesWithOutwardNormals) {
  const auto refs = ReadRefs();
  auto L = MakeLattice(PLobe, -3, 3, 10);
  TGlSurface s(L.View(), 0.1, -3, 3, -3, 3, -3, 3);
  const TTriangleMesh plus = s.PlusMesh(), minus = s.MinusMesh();
  ASSERT_GT(plus.TriangleCount(), 100u);
  ASSERT_GT(minus.TriangleCount(), 100u);
  EXPECT_NEAR(test::MeshArea(plus), refs.at("plobe_plus_skimage_area"), 0.005 * refs.at("plobe_plus_skimage_area"));
  EXPECT_NEAR(test::MeshArea(minus), refs.at("plobe_minus_skimage_area"),
              0.005 * refs.at("plobe_minus_skimage_area"));
  // The positive lobe lies at x > 0, the negative one at x < 0; each lobe's normals point away
  // from its own centre.
  auto check = [](const TTriangleMesh& m, double sign) {
    double cx = 0;
    const size_t nv = m.Vertices.size() / 3;
    for (size_t i = 0; i < m.Vertices.size(); i += 3) {
      EXPECT_GT(sign * m.Vertices[i], 0);
      cx += m.Vertices[i];
    }
    cx /= double(nv);
    for (size_t i = 0; i < m.Vertices.size(); i += 3) {
      const double dot = (m.Vertices[i] - cx) * m.Normals[i] + m.Vertices[i + 1] * m.Normals[i + 1] +
                         m.Vertices[i + 2] * m.Normals[i + 2];
      ASSERT_GT(dot, 0) << "vertex " << i / 3;
    }
  };
  check(plus, +1);
  check(minus, -1);
}

TEST(MarchingCubes, ParallelSlabsKeepTheSerialTriangleOrder) {
  auto L = MakeLattice(PLobe, -3, 3, 12);
  TTriangleMesh serial, parallel;
  AppendIsoSurface(L.View(), 0.05, serial, 1);
  AppendIsoSurface(L.View(), 0.05, parallel, 5);
  ASSERT_GT(serial.TriangleCount(), 0u);
  EXPECT_EQ(serial.Vertices, parallel.Vertices);
  EXPECT_EQ(serial.Normals, parallel.Normals);
}

// Stores move between the heap and large mapped pages as they grow and shrink across the size
// that separates them, and large ones are kept for reuse when freed; the values must move with
// them, and stores alive at once must not share memory.
TEST(MarchingCubes, FloatStoresKeepTheirValuesAcrossTheLargeStoreSize) {
  const size_t large = kLargeStoreBytes / sizeof(float);
  auto value = [](size_t i) { return float(i % 9973) * 0.5f - float(i % 7); };
  auto holds = [&](const TFloatStore& s, size_t n) {
    if (s.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (s[i] != value(i)) return false;
    return true;
  };
  TFloatStore s;
  for (size_t i = 0; i < large + 1000; ++i) s.push_back(value(i));  // grows from the heap into large pages
  EXPECT_TRUE(holds(s, large + 1000));
  TFloatStore copy = s;  // a large store of its own
  EXPECT_TRUE(holds(copy, large + 1000));
  copy.resize(3 * large);  // grows within large pages
  for (size_t i = large + 1000; i < 3 * large; ++i) copy[i] = value(i);
  EXPECT_TRUE(holds(copy, 3 * large));
  s.resize(100);
  s.shrink_to_fit();  // back to the heap
  EXPECT_TRUE(holds(s, 100));
  TFloatStore moved = std::move(copy);
  EXPECT_TRUE(holds(moved, 3 * large));
  moved.clear();
  moved.shrink_to_fit();
  EXPECT_EQ(moved.capacity(), 0u);
  // Freed large stores are kept for the next ones, which may be smaller: every byte of the
  // store handed out must still be there, and nothing beyond it counted twice.
  // (a store of a large page or more, 2 MiB, is mapped in large pages)
  for (size_t n : {large + 1, 2 * large, 9 * large, large + 7, (size_t(2) << 20) / sizeof(float)}) {
    std::vector<TFloatStore> stores(2);
    for (TFloatStore& t : stores) {
      t.resize(n);
      for (size_t i = 0; i < n; ++i) t[i] = value(i);
    }
    for (const TFloatStore& t : stores) EXPECT_TRUE(holds(t, n)) << n;
  }
}

TEST(GlSurface, RebuildsOnlyWhenTheIsovalueReallyChanges) {
  auto L = MakeLattice(Gauss, -2, 2, 8);
  TGlSurface zero(L.View(), 0.0, -2, 2, -2, 2, -2, 2);
  EXPECT_EQ(zero.Mesh().TriangleCount(), 0u);  // made at 0: no meshes

  TGlSurface s(L.View(), 0.5, -2, 2, -2, 2, -2, 2);
  const float* storage = s.Mesh().Vertices.data();
  const size_t n = s.Mesh().TriangleCount();
  ASSERT_GT(n, 0u);
  s.SetIsovalue(0.5 + 1e-13);
  EXPECT_EQ(s.Isovalue(), 0.5);
  EXPECT_EQ(s.Mesh().Vertices.data(), storage);
  EXPECT_EQ(s.Mesh().TriangleCount(), n);
  s.SetIsovalue(0.3);
  EXPECT_EQ(s.Isovalue(), 0.3);
  EXPECT_GT(s.Mesh().TriangleCount(), n);  // a larger sphere
  s.SetIsovalue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(s.Isovalue(), 0.3);
  EXPECT_TRUE(s.IsTransporent());
  EXPECT_FLOAT_EQ(s.GLColor()[3], 0.5f);
  EXPECT_FLOAT_EQ(s.MinusColor[2], 1.0f);
}

TEST(MarchingCubes, BadLatticesDoNotCrash) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // a lone point, no cells
  {
    test::TAnalyticLattice L;
    L.N = 1;
    L.Points.resize(1);
    TTriangleMesh m;
    AppendIsoSurface(L.View(), 0.5, m);
    EXPECT_EQ(m.TriangleCount(), 0u);
    TGlSurface s(L.View(), 0.5, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(s.Mesh().TriangleCount(), 0u);
  }
  // no points at all
  {
    TIsoLattice empty;
    TTriangleMesh m;
    AppendIsoSurface(empty, 0.5, m);
    EXPECT_TRUE(m.Empty());
  }
  // every value equal to the isovalue: nothing is below it at +L, nothing at -L
  {
    auto L = MakeLattice([](double, double, double) { return 0.5; }, 0, 1, 4);
    TGlSurface s(L.View(), 0.5, 0, 1, 0, 1, 0, 1);
    EXPECT_EQ(s.Mesh().TriangleCount(), 0u);
  }
  // NaN and infinities: a NaN corner counts as below; every vertex stays finite
  {
    auto L = MakeLattice(Gauss, -2, 2, 6);
    L.Points[(size_t(12) * L.N + 12) * L.N + 12].Value = nan;
    L.Points[(size_t(10) * L.N + 12) * L.N + 12].Value = inf;
    L.Points[(size_t(14) * L.N + 12) * L.N + 12].Value = -inf;
    L.Points[(size_t(0) * L.N + 0) * L.N + 0].Value = nan;
    TGlSurface s(L.View(), 0.5, -2, 2, -2, 2, -2, 2);
    EXPECT_GT(s.PlusTriangleCount(), 0u);
    for (float v : s.Mesh().Vertices) ASSERT_TRUE(std::isfinite(v));
    const auto& order = s.DepthOrder(TGLVector(0, 0, 1));
    EXPECT_EQ(order.size(), s.Mesh().TriangleCount() * 3);
    // a cell with a NaN corner polygonises as if that corner were below
    const float v[8] = {nan, 1, 1, 1, 1, 1, 1, 1};
    auto one = OneCell(v);
    TTriangleMesh m;
    AppendIsoSurface(one.View(), 0.5, m);
    ASSERT_EQ(m.TriangleCount(), 1u);
    for (float x : m.Vertices) EXPECT_TRUE(std::isfinite(x));
  }
}

}  // namespace
}  // namespace zt
