/*
 * Tests for the scene objects: packed colours become RGBA with red in the lowest byte and alpha
 * forced to 1, and an alpha a little below 1 already counts as transparent. Quads store their
 * later corners relative to the first, while lines keep both ends as given. The object list puts
 * opaque objects ahead of transparent ones. The float radix sort behind depth ordering is checked
 * against fixed keys and `std::stable_sort`. A surface's depth order is checked for order and for
 * being re-sorted only when the view direction or the mesh changes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "density3d/sceneobjects.h"
#include "density3d_test_util.h"

namespace zt {
namespace {

TEST(GLObject, SetColorIsOpaqueAndTransparencyHasAThreshold) {
  TGLSphere s(0, 0, 0, 1, 8, 8);
  s.SetColor(0x000000FF);
  EXPECT_EQ(s.GLColor(), (TGLColor{1, 0, 0, 1}));
  s.SetColor(0x00FF8000);
  EXPECT_FLOAT_EQ(s.GLColor()[1], 128 / 255.0f);
  EXPECT_FLOAT_EQ(s.GLColor()[2], 1.0f);
  EXPECT_FALSE(s.IsTransporent());
  // An alpha of 0.99999 stays opaque while 0.9999 is transparent, so the threshold lies between
  // them.
  s.SetGLColor({1, 1, 1, 0.99999f});
  EXPECT_FALSE(s.IsTransporent());
  s.SetGLColor({1, 1, 1, 0.9999f});
  EXPECT_TRUE(s.IsTransporent());
  TGLSphere t(3, 4, 0, 1, 8, 8);
  // Distance between the two sphere centres, (0,0,0) and (3,4,0), is sqrt(9+16) = 5.
  EXPECT_FLOAT_EQ(s.DistanceTo(t), 5);
}

TEST(GLObject, QuadsAndLinesKeepTheirCorners) {
  TGLQuad q(1, 2, 3, 2, 2, 3, 2, 3, 3, 1, 3, 3);
  EXPECT_EQ(q.Position().X, 1);
  // The corners after the first are offsets from it: X3 = 2-1, Y3 = 3-2, Z4 = 3-3.
  EXPECT_EQ(q.X1, 0);
  EXPECT_EQ(q.X3, 1);
  EXPECT_EQ(q.Y3, 1);
  EXPECT_EQ(q.Z4, 0);
  EXPECT_EQ(q.GLColor(), (TGLColor{1, 1, 1, 0.3f}));
  EXPECT_TRUE(q.IsTransporent());
  TGLLine l(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(l.Position().Z, 3);
  EXPECT_EQ(l.X2, 4);
  EXPECT_EQ(l.GLColor(), (TGLColor{1, 1, 1, 0.3f}));
}

// b is transparent by its alpha of 0.5 and the quad by its default alpha of 0.3.
TEST(GLObjects, OpaqueObjectsComeFirst) {
  TGLSphere a(0, 0, 0, 1, 8, 8), b(0, 0, 0, 1, 8, 8), c(0, 0, 0, 1, 8, 8);
  TGLQuad q(0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0);
  b.SetGLColor({1, 0, 0, 0.5f});
  TGLObjects list;
  list.Add(&b);
  list.Add(&q);
  list.Add(&a);
  list.Add(&c);
  list.SortByTransporency();
  ASSERT_EQ(list.Count(), 4);
  EXPECT_FALSE(list.GetItems(0)->IsTransporent());
  EXPECT_FALSE(list.GetItems(1)->IsTransporent());
  EXPECT_TRUE(list.GetItems(2)->IsTransporent());
  EXPECT_TRUE(list.GetItems(3)->IsTransporent());
  list.Remove(&q);
  list.Remove(&q);  // absent: nothing
  EXPECT_EQ(list.Count(), 3);
}

TEST(GLAxes, DefaultAxes) {
  TGLAxes axes;
  EXPECT_EQ(axes.Xaxis->Text, "X");
  EXPECT_EQ(axes.Zaxis->Text, "Z");
  EXPECT_FLOAT_EQ(axes.Yaxis->FBaseRadius, 0.05f);
  EXPECT_FLOAT_EQ(axes.Yaxis->FTopRadius, 0.05f);
  EXPECT_FLOAT_EQ(axes.Yaxis->FArrowProc, 0.1f);
  EXPECT_FLOAT_EQ(axes.Yaxis->FHeight, 5);
  EXPECT_EQ(axes.Yaxis->FSlices, 32);
  EXPECT_EQ(axes.Yaxis->GLColor(), (TGLColor{0, 1, 0, 1}));
  EXPECT_FLOAT_EQ(axes.Zaxis->FDirection.Z, 1);
}

TEST(DepthSort, RadixSortIsStableAscendingWithNaNLast) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> keys = {3, -1, 0, -0.0f, nan, -7.5f, 3, 1e30f, -1e30f, 2};
  std::vector<uint32_t> order;
  SortIndicesByKey(keys, order);
  // -0.0 (key 3) comes before +0.0 (key 2), so signed zeros are ordered by sign and not treated as
  // equal; -1e30 comes first and NaN comes last.
  const std::vector<uint32_t> expect = {8, 5, 1, 3, 2, 9, 0, 6, 7, 4};
  EXPECT_EQ(order, expect);
  // many keys against std::stable_sort
  std::vector<float> many(5000);
  // These keys hold no NaN and no negative zero, so stable_sort with `<` gives the one expected
  // order.
  for (size_t i = 0; i < many.size(); ++i) many[i] = float((i * 7919) % 1013) - 500.0f + (i % 3) * 0.25f;
  SortIndicesByKey(many, order);
  std::vector<uint32_t> ref(many.size());
  for (size_t i = 0; i < ref.size(); ++i) ref[i] = uint32_t(i);
  std::stable_sort(ref.begin(), ref.end(), [&](uint32_t a, uint32_t b) { return many[a] < many[b]; });
  EXPECT_EQ(order, ref);
}

TEST(DepthSort, SurfaceTrianglesRunFromBackToFrontAndAreSortedOnlyOnAChange) {
  auto L = test::MakeLattice(test::PLobe, -3, 3, 6);
  TGlSurface s(L.View(), 0.1, -3, 3, -3, 3, -3, 3);
  const size_t n = s.Mesh().TriangleCount();
  ASSERT_GT(n, 0u);
  const TGLVector z(0.6f, 0, 0.8f);
  const auto& order = s.DepthOrder(z);
  ASSERT_EQ(order.size(), 3 * n);
  const float* v = s.Mesh().Vertices.data();
  auto key = [&](uint32_t first) {
    const float* p = v + size_t(first) * 3;
    // The sum of the three corners dotted with z is three times the centroid's depth; the factor
    // does not change the order.
    return (p[0] + p[3] + p[6]) * z.X + (p[1] + p[4] + p[7]) * z.Y + (p[2] + p[5] + p[8]) * z.Z;
  };
  for (size_t t = 1; t < n; ++t) ASSERT_LE(key(order[3 * (t - 1)]), key(order[3 * t]));
  for (size_t t = 0; t < n; ++t) {
    // Each entry of the order is a whole triangle, its three consecutive vertex indices kept
    // together.
    ASSERT_EQ(order[3 * t + 1], order[3 * t] + 1);
    ASSERT_EQ(order[3 * t + 2], order[3 * t] + 2);
  }
  EXPECT_EQ(s.SortCount(), 1);
  s.DepthOrder(z);
  EXPECT_EQ(s.SortCount(), 1);
  s.DepthOrder(TGLVector(0, 0, 1));
  EXPECT_EQ(s.SortCount(), 2);
  s.SetIsovalue(0.05);
  s.DepthOrder(TGLVector(0, 0, 1));
  // A new isovalue rebuilds the mesh, so the same direction must be sorted again.
  EXPECT_EQ(s.SortCount(), 3);
}

}  // namespace
}  // namespace zt
