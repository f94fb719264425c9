#include "present/colors.h"

#include <array>

#include "core/format.h"

namespace zt {

namespace {
constexpr TColor Rgb(uint32_t r, uint32_t g, uint32_t b) { return static_cast<TColor>((b << 16) | (g << 8) | r); }

// A classic light desktop scheme.
constexpr std::array<TColor, 31> kSysColors = {
    Rgb(200, 200, 200),  // scroll bar
    Rgb(0, 0, 0),        // desktop
    Rgb(153, 180, 209),  // active caption
    Rgb(191, 205, 219),  // inactive caption
    Rgb(240, 240, 240),  // menu
    Rgb(255, 255, 255),  // window
    Rgb(100, 100, 100),  // window frame
    Rgb(0, 0, 0),        // menu text
    Rgb(0, 0, 0),        // window text
    Rgb(0, 0, 0),        // caption text
    Rgb(180, 180, 180),  // active border
    Rgb(244, 247, 252),  // inactive border
    Rgb(171, 171, 171),  // application workspace
    Rgb(0, 120, 215),    // highlight
    Rgb(255, 255, 255),  // highlight text
    Rgb(240, 240, 240),  // button face
    Rgb(160, 160, 160),  // button shadow
    Rgb(109, 109, 109),  // grey text
    Rgb(0, 0, 0),        // button text
    Rgb(0, 0, 0),        // inactive caption text
    Rgb(255, 255, 255),  // button highlight
    Rgb(105, 105, 105),  // 3D dark shadow
    Rgb(227, 227, 227),  // 3D light
    Rgb(0, 0, 0),        // tooltip text
    Rgb(255, 255, 225),  // tooltip background
    Rgb(0, 0, 0),        // (unused index)
    Rgb(0, 102, 204),    // hot-tracked item
    Rgb(185, 209, 234),  // gradient of the active caption
    Rgb(215, 228, 242),  // gradient of the inactive caption
    Rgb(51, 153, 255),   // menu highlight
    Rgb(240, 240, 240),  // menu bar
};

int Lighten(int c, int percent) { return c + MulDiv(255 - c, percent, 100); }
int Darken(int c, int percent) { return c - MulDiv(c, percent, 100); }
}  // namespace

TColor GetSysColorValue(int index) {
  if (index < 0 || index >= static_cast<int>(kSysColors.size())) return 0;
  return kSysColors[index];
}

TColor ColorToRGB(TColor color) { return color < 0 ? GetSysColorValue(color & 0xFF) : color; }

TColor RGBToColor(int r, int g, int b) {
  return static_cast<TColor>(((static_cast<uint32_t>(b) & 0xFF) << 16) | ((static_cast<uint32_t>(g) & 0xFF) << 8) |
                             (static_cast<uint32_t>(r) & 0xFF));
}

TColor LightenColor(TColor color, int percent) {
  const TColor c = ColorToRGB(color);
  return RGBToColor(Lighten(GetRValue(c), percent), Lighten(GetGValue(c), percent), Lighten(GetBValue(c), percent));
}

TColor DarkenColor(TColor color, int percent) {
  const TColor c = ColorToRGB(color);
  return RGBToColor(Darken(GetRValue(c), percent), Darken(GetGValue(c), percent), Darken(GetBValue(c), percent));
}

}  // namespace zt
