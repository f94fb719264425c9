/*
 * Reads and writes TGA pictures as 0xAARRGGBB pixels. Decode checks the 18-byte header, skips the
 * image ID, reads or skips the colour map and refuses input too short for the pixels before it
 * allocates. It then hands the pixel bytes to DecodePixels with a converter for the format and
 * finally reorders rows and columns into top-left order. Encode always writes run-length true
 * colour at 32 bits, choosing per scan line between repeat packets and literal packets.
 */
#include "document/tga.h"

#include <algorithm>
#include <cstring>

namespace zt {

namespace {

// The fixed TGA header; the image ID, the colour map and the pixels follow it in that order.
constexpr size_t kHeaderSize = 18;

// Every multi-byte number in the header is little-endian.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each channel is expected within 0 to 255; a larger value would spill into the next channel's
// bits.
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// 5 bits to 8: v * 255 / 31, truncated (0 -> 0, 1 -> 8, 16 -> 131, 31 -> 255).
inline uint32_t Expand5(uint32_t v) { return v * 255 / 31; }

// A 16-bit pixel in 5-5-5 order (x RRRRR GGGGG BBBBB, little-endian); the top bit is not alpha.
inline uint32_t From555(uint16_t v) { return Argb(255, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31)); }

// The colour of a pixel or a map entry stored with `bits` bits per pixel, in TGA byte order.
inline uint32_t TrueColour(const uint8_t* p, int bits) {
  // Stored bytes run blue, green, red (then alpha); a 16-bit value of 0x7C00 has red 31, green 0
  // and blue 0 and gives 0xFFFF0000.
  switch (bits) {
    case 15:
    case 16:
      return From555(Le16(p));
    case 24:
      return Argb(255, p[2], p[1], p[0]);
    default:  // 32
      return Argb(p[3], p[2], p[1], p[0]);
  }
}

// Stores the reason only when the caller asked for one and returns false, so each check in Decode
// is a single return.
bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// Decodes n pixels of `bytesPerPixel` bytes each into out, with or without run-length packets.
// conv(p, ok) gives the colour of the pixel at p (clearing ok for an index outside the map).
template <class Conv>
bool DecodePixels(const uint8_t* p, const uint8_t* end, uint32_t* out, int64_t n, bool rle, int bytesPerPixel,
                  Conv conv) {
  // The same flag goes into every conversion, and only the colour-map converter ever clears it.
  bool ok = true;
  if (!rle) {
    if (end - p < n * bytesPerPixel) return false;
    for (int64_t i = 0; i < n; ++i, p += bytesPerPixel) out[i] = conv(p, ok);
    return ok;
  }
  int64_t i = 0;
  while (i < n) {
    if (p >= end) return false;
    // The low seven bits hold the count minus one (1 to 128 pixels) and the top bit marks a repeat
    // packet: 0x85 repeats one pixel 6 times, while 0x05 is followed by 6 literal pixels. Packets
    // are counted over the whole picture, so one may cross a scan line.
    const uint8_t head = *p++;
    const int64_t count = (head & 0x7F) + 1;
    if (count > n - i) return false;  // a packet running past the picture
    if (head & 0x80) {
      if (end - p < bytesPerPixel) return false;
      const uint32_t c = conv(p, ok);
      p += bytesPerPixel;
      std::fill(out + i, out + i + count, c);
    } else {
      if (end - p < count * bytesPerPixel) return false;
      for (int64_t k = 0; k < count; ++k, p += bytesPerPixel) out[i + k] = conv(p, ok);
    }
    // A bad map index stops decoding at the packet that held it.
    if (!ok) return false;
    i += count;
  }
  return ok;
}

}  // namespace

bool TTgaCodec::Decode(const uint8_t* data, size_t size, TRgbaImage& image, std::string* error) {
  // Cleared first, so that every failure below leaves an empty image.
  image = TRgbaImage{};
  if (!data || size < kHeaderSize) return Fail(error, "too short for a TGA header");
  const int idLength = data[0];
  const int mapType = data[1];
  const int type = data[2];
  const int mapFirst = Le16(data + 3);
  const int mapLength = Le16(data + 5);
  const int mapBits = data[7];
  const int width = Le16(data + 12);
  const int height = Le16(data + 14);
  const int bits = data[16];
  const int descriptor = data[17];

  // The low three bits choose the kind (1 mapped, 2 true colour, 3 grey) and bit 3 adds run-length
  // coding; masking with ~0xB leaves zero only when no other bit is set, and base 0 (types 0 and
  // 8) is refused as well.
  const int base = type & 7;
  const bool rle = (type & 8) != 0;
  if ((type & ~0xB) != 0 || base < 1 || base > 3) return Fail(error, "unsupported image type");
  if (mapType != 0 && mapType != 1) return Fail(error, "unsupported colour map type");
  if (width == 0 || height == 0) return Fail(error, "empty picture");
  // A 64-bit product, because 65535 x 65535 does not fit in an int.
  const int64_t pixels = int64_t(width) * height;
  if (pixels > kMaxPixels) return Fail(error, "picture too large");

  switch (base) {
    case 1:
      if (bits != 8 || mapType != 1) return Fail(error, "unsupported colour-mapped depth");
      break;
    case 2:
      if (bits != 15 && bits != 16 && bits != 24 && bits != 32) return Fail(error, "unsupported true-colour depth");
      break;
    default:
      if (bits != 8) return Fail(error, "unsupported grey depth");
      break;
  }

  const uint8_t* end = data + size;
  const uint8_t* p = data + kHeaderSize;
  if (end - p < idLength) return Fail(error, "truncated image ID");
  p += idLength;

  std::vector<uint32_t> map;
  if (mapType == 1) {
    // The map is kept only for colour-mapped pictures; for true colour or grey its bytes are
    // skipped. 15- and 16-bit entries take 2 bytes each, 24-bit entries 3 and 32-bit entries 4.
    if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return Fail(error, "unsupported map depth");
    const int entryBytes = (mapBits + 7) / 8;
    if (end - p < int64_t(mapLength) * entryBytes) return Fail(error, "truncated colour map");
    if (base == 1) {
      map.resize(mapLength);
      for (int i = 0; i < mapLength; ++i) map[i] = TrueColour(p + int64_t(i) * entryBytes, mapBits);
    }
    p += int64_t(mapLength) * entryBytes;
  }

  // Whole bytes per pixel, so 15 and 16 bits both give 2.
  const int bpp = (bits + 7) / 8;
  // Raw data must be all there before anything is allocated; packed data needs at least one
  // packet header and one pixel per 128 pixels.
  if (!rle && end - p < pixels * bpp) return Fail(error, "truncated pixel data");
  // For example, 300 pixels at 3 bytes need at least 3 packets of 4 bytes, that is 12 bytes.
  if (rle && end - p < (pixels + 127) / 128 * (1 + bpp)) return Fail(error, "truncated pixel data");

  std::vector<uint32_t> out(static_cast<size_t>(pixels));
  bool ok = false;
  if (base == 1) {
    const uint32_t* m = map.data();
    const int first = mapFirst, length = mapLength;
    ok = DecodePixels(p, end, out.data(), pixels, rle, 1, [m, first, length](const uint8_t* q, bool& good) -> uint32_t {
      // Stored indices count from mapFirst: with mapFirst 16, byte 20 selects entry 4, and bytes
      // below 16 or past the map's end fail the decode.
      const int i = int(q[0]) - first;
      if (i < 0 || i >= length) {
        good = false;
        return 0;
      }
      return m[i];
    });
  } else if (base == 3) {
    ok = DecodePixels(p, end, out.data(), pixels, rle, 1,
                      [](const uint8_t* q, bool&) -> uint32_t { return Argb(255, q[0], q[0], q[0]); });
  } else if (bits == 24) {
    ok = DecodePixels(p, end, out.data(), pixels, rle, 3,
                      [](const uint8_t* q, bool&) -> uint32_t { return Argb(255, q[2], q[1], q[0]); });
  } else if (bits == 32) {
    ok = DecodePixels(p, end, out.data(), pixels, rle, 4,
                      [](const uint8_t* q, bool&) -> uint32_t { return Argb(q[3], q[2], q[1], q[0]); });
  } else {
    // The remaining case is 15 or 16 bits, and both are read as 5-5-5.
    ok = DecodePixels(p, end, out.data(), pixels, rle, 2,
                      [](const uint8_t* q, bool&) -> uint32_t { return From555(Le16(q)); });
  }
  if (!ok) return Fail(error, "damaged pixel data");

  // Rows are stored from the bottom unless the descriptor says top-left; columns from the right
  // when it says so.
  if (!(descriptor & 0x20)) {
    // Swaps row pairs from the outside in: a height of 5 swaps rows 0 and 4 and rows 1 and 3, and
    // the middle row stays.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(out.begin() + int64_t(top) * width, out.begin() + int64_t(top + 1) * width,
                       out.begin() + int64_t(bottom) * width);
  }
  if (descriptor & 0x10) {
    for (int y = 0; y < height; ++y) std::reverse(out.begin() + int64_t(y) * width, out.begin() + int64_t(y + 1) * width);
  }
  image.Width = width;
  image.Height = height;
  image.Pixels = std::move(out);
  return true;
}

std::vector<uint8_t> TTgaCodec::Encode(const TRgbaImage& image) {
  std::vector<uint8_t> b(kHeaderSize, 0);
  // The header holds 16-bit sizes, so the dimensions are clamped to 0 to 65535.
  const int w = std::clamp(image.Width, 0, 65535), h = std::clamp(image.Height, 0, 65535);
  // Image type 10 is run-length true colour, with no image ID and no colour map.
  b[2] = 10;
  b[12] = uint8_t(w & 0xFF);
  b[13] = uint8_t(w >> 8);
  b[14] = uint8_t(h & 0xFF);
  b[15] = uint8_t(h >> 8);
  b[16] = 32;
  b[17] = 0x28;  // 8 alpha bits, top-left origin
  // With fewer pixels than the header's size, only the header is returned.
  if (image.Pixels.size() < size_t(w) * size_t(h)) return b;
  // Writes one pixel as the bytes blue, green, red and alpha.
  auto put = [&b](uint32_t c) {
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
    b.push_back(uint8_t(c >> 16));
    b.push_back(uint8_t(c >> 24));
  };
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = image.Pixels.data() + size_t(y) * image.Width;
    int x = 0;
    while (x < w) {
      // Counts equal neighbours up to 128, the largest packet the header byte can express.
      int run = 1;
      while (x + run < w && run < 128 && row[x + run] == row[x]) ++run;
      if (run > 1) {
        b.push_back(uint8_t(0x80 | (run - 1)));
        put(row[x]);
        x += run;
        continue;
      }
      // A raw packet up to the next run of two equal pixels.
      int n = 1;
      while (x + n < w && n < 128 && !(x + n + 1 < w && row[x + n] == row[x + n + 1])) ++n;
      // For example, a row A B C C gives a raw packet of A and B (header 1) and then a repeat of C
      // twice (header 0x81).
      b.push_back(uint8_t(n - 1));
      for (int k = 0; k < n; ++k) put(row[x + k]);
      x += n;
    }
  }
  return b;
}

}  // namespace zt
