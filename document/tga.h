// Truevision TGA (Targa) pictures: the form in which documents store the pictures of the MO
// diagram.  A small codec of our own.
//
// Reader: image types 1 (colour-mapped), 2 (true colour), 3 (grey), 9, 10, 11 (the same with run-
// length encoding); 8, 16 (5-5-5), 24 and 32 bits per pixel (32 with alpha); colour maps of 15 to
// 32 bits per entry with a first-entry offset; both vertical origins and right-to-left rows; the
// image ID is skipped; run-length packets may cross scan lines.  Anything else, truncated or
// overrunning data, an index outside the colour map, a zero size or more than kMaxPixels pixels
// fails (nothing is allocated for a picture past the cap).
//
// Writer: type 10, 32 bits per pixel, top-left origin, packets within a scan line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

// A decoded picture: rows from the top, each pixel 0xAARRGGBB (not premultiplied).
struct TRgbaImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;

  bool IsEmpty() const { return Width <= 0 || Height <= 0; }
  uint32_t Pixel(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

class TTgaCodec {
 public:
  static constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

  // Decodes the bytes; false (and an empty image) when they are not a picture it can read.
  static bool Decode(const uint8_t* data, size_t size, TRgbaImage& image, std::string* error = nullptr);
  static bool Decode(const std::vector<uint8_t>& bytes, TRgbaImage& image, std::string* error = nullptr) {
    return Decode(bytes.data(), bytes.size(), image, error);
  }
  // Type 10, 32 bpp with 8 alpha bits, top-left origin.
  static std::vector<uint8_t> Encode(const TRgbaImage& image);
};

}  // namespace zt
