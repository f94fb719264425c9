// The TGA codec: pictures of image types 1, 2, 3, 9, 10 and 11 written by Pillow, a 16-bit picture
// and a run-length packet crossing a scan line written by hand, compared pixel by pixel with
// Pillow's reading (tools/gen_tga_fixtures.py); every picture goes back out byte for byte inside
// a picture object; our writer's pictures read back; damaged and hostile data fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "doc_test_util.h"

using namespace zt;
using namespace zt::doctest;

namespace {

struct TFixture {
  const char* name;
  int width, height;
};

const TFixture kFixtures[] = {
    {"type1_p8", 40, 24},
    {"type2_rgba32_topleft", 40, 24},
    {"type3_l8", 40, 24},
    {"type9_p8_rle", 40, 24},
    {"type10_rgb24_120x80", 120, 80},
    {"type11_l8_rle", 40, 24},
    {"type10_rgb16_hand", 4, 2},
    {"type10_rle_crossing_line", 3, 2},
};

std::vector<uint8_t> ToRgbaBytes(const TRgbaImage& img) {
  std::vector<uint8_t> out;
  out.reserve(img.Pixels.size() * 4);
  for (uint32_t p : img.Pixels) {
    out.push_back(uint8_t(p >> 16));
    out.push_back(uint8_t(p >> 8));
    out.push_back(uint8_t(p));
    out.push_back(uint8_t(p >> 24));
  }
  return out;
}

std::vector<uint8_t> Header(int type, int w, int h, int bits, int descriptor, int mapType = 0, int mapFirst = 0,
                            int mapLength = 0, int mapBits = 0) {
  std::vector<uint8_t> b(18, 0);
  b[1] = uint8_t(mapType);
  b[2] = uint8_t(type);
  b[3] = uint8_t(mapFirst & 0xFF);
  b[4] = uint8_t(mapFirst >> 8);
  b[5] = uint8_t(mapLength & 0xFF);
  b[6] = uint8_t(mapLength >> 8);
  b[7] = uint8_t(mapBits);
  b[12] = uint8_t(w & 0xFF);
  b[13] = uint8_t(w >> 8);
  b[14] = uint8_t(h & 0xFF);
  b[15] = uint8_t(h >> 8);
  b[16] = uint8_t(bits);
  b[17] = uint8_t(descriptor);
  return b;
}

}  // namespace

TEST(Tga, PicturesReadAsPillowReadsThem) {
  for (const auto& f : kFixtures) {
    const auto tga = ReadFile(DataPath(std::string("tga/") + f.name + ".tga"));
    const auto rgba = ReadFile(DataPath(std::string("tga/") + f.name + ".rgba"));
    ASSERT_FALSE(tga.empty()) << f.name;
    TRgbaImage img;
    std::string error;
    ASSERT_TRUE(TTgaCodec::Decode(tga, img, &error)) << f.name << ": " << error;
    EXPECT_EQ(img.Width, f.width) << f.name;
    EXPECT_EQ(img.Height, f.height) << f.name;
    EXPECT_EQ(ToRgbaBytes(img), rgba) << f.name;
  }
}

TEST(Tga, HandMadePixels) {
  TRgbaImage img;
  ASSERT_TRUE(TTgaCodec::Decode(ReadFile(DataPath("tga/type10_rgb16_hand.tga")), img));
  EXPECT_EQ(img.Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(img.Pixel(2, 0), 0xFF00FF00u);
  EXPECT_EQ(img.Pixel(3, 0), 0xFF0000FFu);
  EXPECT_EQ(img.Pixel(0, 1), 0xFF838383u);  // 16 of 31 -> 131
  ASSERT_TRUE(TTgaCodec::Decode(ReadFile(DataPath("tga/type10_rle_crossing_line.tga")), img));
  EXPECT_EQ(img.Pixel(0, 0), 0xFF1E140Au);  // the run's fourth pixel starts the top row
  EXPECT_EQ(img.Pixel(1, 0), 0xFF030201u);
  EXPECT_EQ(img.Pixel(2, 1), 0xFF1E140Au);
}

TEST(Tga, EveryPictureGoesBackOutByteForByte) {
  TFixedAxes axes;
  TDocument doc(&axes);
  for (const auto& f : kFixtures) {
    const auto tga = ReadFile(DataPath(std::string("tga/") + f.name + ".tga"));
    auto pic = TMoImage::CreateForLoad(doc.WorkMo.get(), doc.AllGraphicTools.get(), &axes);
    pic->SetPictureBytes(tga);
    pic->FScaleX = 3.5;  // not used for the size
    pic->FScaleY = 0.25;
    TMoImages list(doc.WorkMo.get(), doc.AllGraphicTools.get(), &axes);
    list.Add(pic);
    const auto stored = Blob(list);
    TMoImages back(doc.WorkMo.get(), doc.AllGraphicTools.get(), &axes);
    ReadBlob(back, stored);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Get(0)->PictureBytes(), tga) << f.name;
    EXPECT_EQ(back.Get(0)->Width(), f.width);
    EXPECT_EQ(back.Get(0)->Height(), f.height);
    EXPECT_EQ(Blob(back), stored) << f.name;
  }
}

TEST(Tga, OwnWriterReadsBack) {
  TRgbaImage img;
  img.Width = 300;  // wider than a packet
  img.Height = 3;
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x)
      img.Pixels.push_back(x < 140 ? 0x80112233u : (0xFF000000u | uint32_t(x * 7 + y)));
  const auto bytes = TTgaCodec::Encode(img);
  EXPECT_EQ(bytes[2], 10);
  EXPECT_EQ(bytes[16], 32);
  EXPECT_EQ(bytes[17], 0x28);
  TRgbaImage back;
  ASSERT_TRUE(TTgaCodec::Decode(bytes, back));
  EXPECT_EQ(back.Width, img.Width);
  EXPECT_EQ(back.Pixels, img.Pixels);
}

TEST(Tga, OtherOriginsAndMaps) {
  // Right-to-left rows, top origin, 8-bit grey.
  auto b = Header(3, 3, 1, 8, 0x30);
  b.insert(b.end(), {10, 20, 30});
  TRgbaImage img;
  ASSERT_TRUE(TTgaCodec::Decode(b, img));
  EXPECT_EQ(img.Pixel(0, 0), 0xFF1E1E1Eu);
  EXPECT_EQ(img.Pixel(2, 0), 0xFF0A0A0Au);
  // A 16-bit colour map (5-5-5) with a first entry of 5 and an image ID to skip.
  b = Header(1, 2, 1, 8, 0x20, 1, 5, 2, 16);
  b[0] = 3;
  b.insert(b.end(), {'i', 'd', '!'});
  b.insert(b.end(), {0x00, 0x7C, 0x1F, 0x00});  // red, blue
  b.insert(b.end(), {6, 5});
  ASSERT_TRUE(TTgaCodec::Decode(b, img));
  EXPECT_EQ(img.Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(img.Pixel(1, 0), 0xFFFF0000u);
  // A 32-bit map keeps its alpha.
  b = Header(9, 2, 1, 8, 0x20, 1, 0, 1, 32);
  b.insert(b.end(), {1, 2, 3, 4});
  b.insert(b.end(), {0x81, 0});
  ASSERT_TRUE(TTgaCodec::Decode(b, img));
  EXPECT_EQ(img.Pixel(1, 0), 0x04030201u);
}

TEST(Tga, BadInputFailsWithoutAllocating) {
  std::string error;
  TRgbaImage img;
  const auto good = ReadFile(DataPath("tga/type10_rgb24_120x80.tga"));
  // Every cut of a packed picture before its footer (26 bytes that Pillow appends and readers
  // need not read) fails.
  const size_t footer = 26;
  ASSERT_EQ(std::string(good.end() - 18, good.end() - 2), "TRUEVISION-XFILE");
  for (size_t n = 0; n < good.size() - footer; n += 7) {
    EXPECT_FALSE(TTgaCodec::Decode(good.data(), n, img)) << n;
    EXPECT_TRUE(img.IsEmpty());
  }
  const auto raw = ReadFile(DataPath("tga/type2_rgba32_topleft.tga"));
  EXPECT_FALSE(TTgaCodec::Decode(raw.data(), raw.size() - footer - 1, img));
  EXPECT_TRUE(TTgaCodec::Decode(raw.data(), raw.size() - footer, img));

  struct TCase {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<TCase> cases;
  {
    auto b = Header(1, 2, 1, 8, 0x20, 1, 0, 2, 24);
    b.insert(b.end(), {1, 2, 3, 4, 5, 6, 0, 2});  // index 2 of a 2-entry map
    cases.push_back({"index beyond the map", b});
    b = Header(1, 2, 1, 8, 0x20, 1, 3, 2, 24);
    b.insert(b.end(), {1, 2, 3, 4, 5, 6, 3, 1});  // index 1 below the first entry 3
    cases.push_back({"index below the map", b});
  }
  {
    auto b = Header(2, 0, 5, 24, 0x20);
    cases.push_back({"width 0", b});
    b = Header(10, 65535, 65535, 32, 0x20);
    b.resize(30, 0xFF);
    cases.push_back({"65535 x 65535 over 30 bytes", b});
    b = Header(10, 8000, 8000, 32, 0x20);
    b.resize(64, 0xFF);
    cases.push_back({"64 M pixels of packed data in 64 bytes", b});
    b = Header(10, 2, 1, 24, 0x20);
    b.insert(b.end(), {0x82, 1, 2, 3});  // a run of 3 in a picture of 2
    cases.push_back({"run past the picture", b});
    b = Header(4, 2, 1, 24, 0x20);
    b.resize(24, 0);
    cases.push_back({"unknown type", b});
    b = Header(2, 2, 1, 12, 0x20);
    b.resize(30, 0);
    cases.push_back({"12 bits per pixel", b});
    b = Header(1, 2, 1, 8, 0x20, 0);
    b.resize(30, 0);
    cases.push_back({"colour-mapped without a map", b});
  }
  for (const auto& c : cases) {
    EXPECT_FALSE(TTgaCodec::Decode(c.bytes, img, &error)) << c.what;
    EXPECT_TRUE(img.IsEmpty()) << c.what;
  }

  // The picture object keeps the bytes it could not decode and shows 0 x 0.
  TFixedAxes axes;
  TDocument doc(&axes);
  auto pic = TMoImage::CreateForLoad(doc.WorkMo.get(), doc.AllGraphicTools.get(), &axes);
  pic->SetPictureBytes(cases[3].bytes);
  EXPECT_EQ(pic->Width(), 0);
  EXPECT_EQ(pic->PictureBytes(), cases[3].bytes);
}

TEST(Tga, MutatedPicturesNeverCrash) {
  std::mt19937 rng(7);
  for (const auto& f : kFixtures) {
    const auto tga = ReadFile(DataPath(std::string("tga/") + f.name + ".tga"));
    for (int k = 0; k < 300; ++k) {
      auto v = tga;
      const int flips = 1 + static_cast<int>(rng() % 6);
      for (int i = 0; i < flips; ++i) v[rng() % v.size()] = static_cast<uint8_t>(rng());
      if (k % 5 == 0) v.resize(rng() % v.size());
      TRgbaImage img;
      if (TTgaCodec::Decode(v, img)) {
        ASSERT_EQ(img.Pixels.size(), size_t(img.Width) * img.Height);
        ASSERT_LE(int64_t(img.Width) * img.Height, TTgaCodec::kMaxPixels);
      }
    }
  }
}
