/*
 * Tests the helpers behind chart lines. Dash patterns and arrow caps are chosen by style number.
 * TLineTyp is checked for its stored layout, its copying and its seeded random default colour.
 * Colour arithmetic is checked with system colours resolved first, along with point-to-segment and
 * point-to-rectangle distances.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/random.h"
#include "core/textutil.h"
#include "present/colors.h"
#include "present/geometry.h"
#include "present/linetype.h"

using namespace zt;

TEST(Dash, PatternsOfTheStyles) {
  TDash dash;
  const float* p = nullptr;
  int n = 0;
  // Style 3 gives a four-entry pattern: dash, gap, dot, gap.
  dash.GetDash(p, n, 3);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(std::vector<float>(p, p + n), (std::vector<float>{5, 4, 1, 4}));
  dash.GetDash(p, n, 1);
  EXPECT_EQ(std::vector<float>(p, p + n), (std::vector<float>{5, 5}));
  dash.GetDash(p, n, 2);
  EXPECT_EQ(std::vector<float>(p, p + n), (std::vector<float>{1, 4}));
  // Any style outside 1 to 3, negative ones included, falls back to a single solid entry of 10.
  for (int style : {0, 4, 7, -1}) {
    dash.GetDash(p, n, style);
    ASSERT_EQ(n, 1) << style;
    EXPECT_EQ(p[0], 10) << style;
    EXPECT_TRUE(TDash::IsSolid(style));
  }
  EXPECT_EQ(TDash::LineStyleCount(), 4);
}

TEST(Arrow, CapsOfTheStyles) {
  EXPECT_FALSE(TArrow::GetArrow(0).HasHead);
  struct Row {
    int style;
    float h, w;
    bool filled;
  };
  const Row rows[] = {{1, 5, 3, true},    {2, 5, 5, true},    {3, 7, 6, true},     {4, 5, 4, false},
                      {5, 5, 5, false},   {6, 7, 6, false},   {7, 10, 5, false},   {8, 10, 10, false},
                      {9, 20, 5, false},  {10, 20, 10, false}, {11, 20, 15, false}, {12, 10, 5, false},
                      {-3, 10, 5, false}, {99, 10, 5, false}};
  for (const Row& r : rows) {
    // Style 0 has no head and styles 1 to 11 each have their own size. Every other value, 12, -3
    // and 99 among them, gets the cap of style 7.
    EXPECT_EQ(TArrow::GetArrow(r.style), (TArrowCap{true, r.h, r.w, r.filled})) << r.style;
  }
  EXPECT_EQ(TArrow::GetArrow(12), TArrow::GetArrow(7));
  EXPECT_EQ(TArrow::ArrowStyleCount(), 12);
}

TEST(LineTyp, PayloadBytesAndRoundTrip) {
  SetRandomSeed(7);
  TLineTyp a;
  EXPECT_EQ(a.PenColor, a.BrushColor);  // one random colour for both
  EXPECT_EQ(a.Version(), 1.4);
  EXPECT_EQ(a.MinCompatableVersion(), 1.4);
  a.Width = 2.5;
  a.BrushColor = 0x00112233;
  a.PenColor = 0x00445566;
  a.LineStyle = 3;
  a.ArrowBegin = 2;
  a.ArrowEnd = 11;
  a.Param1 = -1;
  a.Param2 = 42;
  auto ms = a.GetInStream();
  // The stream holds 16 bytes of version header, then Width as an 8-byte double at offset 16, then
  // seven 32-bit integers from offset 24: 52 bytes in all.
  ASSERT_EQ(ms->Size(), 16 + 8 + 4 * 7);
  const uint8_t* b = ms->Memory();
  double w;
  std::memcpy(&w, b + 16, 8);
  EXPECT_EQ(w, 2.5);
  int32_t v[7];
  std::memcpy(v, b + 24, 28);
  // The first integer is the brush colour, the second the pen colour, the third the line style and
  // the last Param2.
  EXPECT_EQ(v[0], 0x00112233);
  EXPECT_EQ(v[1], 0x00445566);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[6], 42);

  auto copy = FullCopy(a);
  EXPECT_EQ(copy->Width, 2.5);
  EXPECT_EQ(copy->BrushColor, 0x00112233);
  EXPECT_EQ(copy->PenColor, 0x00445566);
  EXPECT_EQ(copy->ArrowEnd, 11);
  EXPECT_EQ(copy->Param1, -1);
  EXPECT_EQ(copy->Param2, 42);
}

TEST(LineTyp, RandomColourFollowsTheSeed) {
  SetRandomSeed(123);
  TLineTyp a, b;
  SetRandomSeed(123);
  TLineTyp c;
  EXPECT_EQ(a.PenColor, c.PenColor);
  // Two constructions in a row draw two values, so they differ; a reseed repeats the first one.
  EXPECT_NE(a.PenColor, b.PenColor);  // two new lines in a row differ
  // The random colour never sets the top byte.
  EXPECT_EQ(a.PenColor & ~0x00FFFFFF, 0);
}

TEST(Colors, RgbLightenDarken) {
  // Red is the low byte and blue the third byte.
  EXPECT_EQ(RGBToColor(255, 0, 0), 0x000000FF);
  EXPECT_EQ(RGBToColor(0, 0, 255), 0x00FF0000);
  EXPECT_EQ(RGBToColor(0x112, 0x134, 0x156), 0x00563412);  // components taken as bytes
  // Lightening moves each byte toward 255 by the percentage. Green becomes 128 + MulDiv(127, 85,
  // 100) = 236, and red and blue become 0 + MulDiv(255, 85, 100) = 217.
  EXPECT_EQ(LightenColor(0x00008000, 85), 0x00D9ECD9);
  EXPECT_EQ(LightenColor(0x00C0C0C0, 85), 0x00F6F6F6);
  EXPECT_EQ(LightenColor(0x00123456, 0), 0x00123456);
  EXPECT_EQ(LightenColor(0x00123456, 100), 0x00FFFFFF);
  EXPECT_EQ(DarkenColor(0x00FFFFFF, 50), 0x007F7F7F);  // 255 - MulDiv(255, 50, 100) = 255 - 128
  EXPECT_EQ(DarkenColor(0x00123456, 100), 0);
}

TEST(Colors, SystemColoursAreResolved) {
  EXPECT_TRUE(IsSystemColor(clBtnFace));
  EXPECT_EQ(ColorToRGB(clBtnFace), 0x00F0F0F0);
  EXPECT_EQ(ColorToRGB(clWindow), 0x00FFFFFF);
  EXPECT_EQ(ColorToRGB(clWindowText), 0);
  EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456);
  // 240 + MulDiv(15, 50, 100) = 240 + 8
  EXPECT_EQ(LightenColor(clBtnFace, 50), 0x00F8F8F8);
  // The system colour is resolved to 240 first, then darkened: 240 - MulDiv(240, 50, 100) = 120.
  EXPECT_EQ(DarkenColor(clBtnFace, 50), 0x00787878);
  EXPECT_EQ(ColorToRGB(SysColor(200)), 0);  // unknown index
}

TEST(Geometry, DistanceToSegment) {
  const TRealPoint a{0, 0}, b{10, 0};
  EXPECT_DOUBLE_EQ(DistanceToSegment({0, 5}, a, b), 5);
  // Points past either end measure to that end: (15, 0) is 5 from B and (-3, 4) is 5 from A.
  EXPECT_DOUBLE_EQ(DistanceToSegment({15, 0}, a, b), 5);
  EXPECT_DOUBLE_EQ(DistanceToSegment({-3, 4}, a, b), 5);
  EXPECT_DOUBLE_EQ(DistanceToSegment({5, -2}, a, b), 2);
  EXPECT_DOUBLE_EQ(DistanceToSegment({13, 4}, a, b), 5);  // beyond B
  EXPECT_DOUBLE_EQ(DistanceToSegment({0, 0}, a, b), 0);
  // When both ends are equal, the distance is to that single point: offsets 3 and 4 give 5.
  EXPECT_DOUBLE_EQ(DistanceToSegment({3, 4}, a, a), 5);  // degenerate segment
  EXPECT_DOUBLE_EQ(DistanceToSegment({10, 0}, a, b), 0);
  // Along the segment the angle method gives sqrt(|1 - cos^2|) = 0 exactly.
  EXPECT_EQ(DistanceToSegment({7, 7}, {0, 0}, {10, 10}), 0);
}

TEST(Geometry, RectanglesAndDistances) {
  const TRect r{10, 20, 30, 40};
  const TRect flipped{30, 40, 10, 20};
  // Both edges are inclusive, and the corners may be given in either order.
  EXPECT_TRUE(IsPointInRect(10, 20, r));
  EXPECT_TRUE(IsPointInRect(30, 40, r));
  EXPECT_TRUE(IsPointInRect(30, 40, flipped));
  EXPECT_FALSE(IsPointInRect(31, 40, r));
  EXPECT_TRUE(IsPointInRectF(TRealRect{1.0, 2.0, -1.0, -2.0}, 0.5, -1.5));
  EXPECT_EQ(DistanceToRect(10, 30, r), 0);  // on the border
  EXPECT_EQ(DistanceToRect(20, 30, r), 0);  // inside
  // The angle method leaves a few units in the last place: 3.0000000000000031.
  EXPECT_NEAR(DistanceToRect(7, 30, r), 3, 1e-13);  // 3 pixels left of the left side
  EXPECT_NEAR(DistanceToRect(7, 30, flipped), 3, 1e-13);
  // The point is 3 right of and 4 below the corner (30, 40), which gives 5.
  EXPECT_DOUBLE_EQ(DistanceToRect(33, 44, r), 5);  // off a corner
  // The point is 2 above the top edge y = 1.
  EXPECT_DOUBLE_EQ(DistanceToRectF(TRealRect{0, 0, 1, 1}, 0.5, 3), 2);
  EXPECT_DOUBLE_EQ(GetDistance(0, 0, 3, 4), 5);
}
