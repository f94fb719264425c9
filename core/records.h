// Small records and array types shared by the numeric and graphic code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zt {

// Colour value 00BBGGRR (red in the lowest byte).  Negative values are the system colour
// codes of the historic widget set and are stored unchanged.
using TColor = int32_t;

// B*65536 + G*256 + R, each component taken as a byte.
constexpr TColor RGBToColor(int r, int g, int b) {
  return static_cast<TColor>(((static_cast<uint32_t>(b) & 0xFF) << 16) | ((static_cast<uint32_t>(g) & 0xFF) << 8) |
                             (static_cast<uint32_t>(r) & 0xFF));
}

using TRealArray = std::vector<double>;
using TTwoDRealArray = std::vector<std::vector<double>>;
using TIntArray = std::vector<int>;
using TDoubleArray = std::vector<double>;

using TSingle4 = std::array<float, 4>;

struct TRealRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TRealPoint {
  double X = 0, Y = 0;
};

// One point of a sampled 3D grid: position, value and surface normal (single precision).
struct TGridPoint {
  std::array<float, 3> P{};
  float Value = 0;
  std::array<float, 3> Normal{};
};

// One cell of a 3D grid: its reference corner and its eight corners.  The grid owns the points.
struct TGridCell {
  std::array<float, 3> P{};
  std::array<TGridPoint*, 8> Corners{};
};

// Font style bits as stored.
enum TFontStyleBits : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum TFontPitch : uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

// A font as the program stores it.  Pixel height is tied to the point size at a fixed 96
// pixels per inch so that documents are byte-reproducible on every screen.
struct TFont {
  static constexpr int kPixelsPerInch = 96;

  std::string Name = "DejaVu Sans";
  int32_t Height = -12;  // pixels; negative = character height (derived from Size)
  TColor Color = 0;
  uint8_t Style = 0;  // TFontStyleBits
  uint8_t Pitch = fpDefault;
  uint8_t Charset = 1;  // DEFAULT_CHARSET

  TFont() { SetSize(9); }

  int32_t Size() const { return size_; }
  // Setting the size re-derives the height: -MulDiv(Size, 96, 72).
  void SetSize(int32_t size);
  // Setting the height re-derives the size: -MulDiv(Height, 72, 96).
  void SetHeight(int32_t height);

  bool operator==(const TFont& o) const {
    return Name == o.Name && Height == o.Height && Color == o.Color && size_ == o.size_ &&
           Style == o.Style && Pitch == o.Pitch && Charset == o.Charset;
  }

 private:
  int32_t size_ = 9;
};

}  // namespace zt
