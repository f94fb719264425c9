#include "present/colors.h"

#include <array>

#include "core/format.h"

namespace zt {

namespace {
// A classic light desktop scheme.
constexpr std::array<TColor, 31> kSysColors = {
    RGBToColor(200, 200, 200),  // scroll bar
    RGBToColor(0, 0, 0),        // desktop
    RGBToColor(153, 180, 209),  // active caption
    RGBToColor(191, 205, 219),  // inactive caption
    RGBToColor(240, 240, 240),  // menu
    RGBToColor(255, 255, 255),  // window
    RGBToColor(100, 100, 100),  // window frame
    RGBToColor(0, 0, 0),        // menu text
    RGBToColor(0, 0, 0),        // window text
    RGBToColor(0, 0, 0),        // caption text
    RGBToColor(180, 180, 180),  // active border
    RGBToColor(244, 247, 252),  // inactive border
    RGBToColor(171, 171, 171),  // application workspace
    RGBToColor(0, 120, 215),    // highlight
    RGBToColor(255, 255, 255),  // highlight text
    RGBToColor(240, 240, 240),  // button face
    RGBToColor(160, 160, 160),  // button shadow
    RGBToColor(109, 109, 109),  // grey text
    RGBToColor(0, 0, 0),        // button text
    RGBToColor(0, 0, 0),        // inactive caption text
    RGBToColor(255, 255, 255),  // button highlight
    RGBToColor(105, 105, 105),  // 3D dark shadow
    RGBToColor(227, 227, 227),  // 3D light
    RGBToColor(0, 0, 0),        // tooltip text
    RGBToColor(255, 255, 225),  // tooltip background
    RGBToColor(0, 0, 0),        // (unused index)
    RGBToColor(0, 102, 204),    // hot-tracked item
    RGBToColor(185, 209, 234),  // gradient of the active caption
    RGBToColor(215, 228, 242),  // gradient of the inactive caption
    RGBToColor(51, 153, 255),   // menu highlight
    RGBToColor(240, 240, 240),  // menu bar
};

int Lighten(int c, int percent) { return c + MulDiv(255 - c, percent, 100); }
int Darken(int c, int percent) { return c - MulDiv(c, percent, 100); }
}  // namespace

TColor GetSysColorValue(int index) {
  if (index < 0 || index >= static_cast<int>(kSysColors.size())) return 0;
  return kSysColors[index];
}

TColor ColorToRGB(TColor color) { return color < 0 ? GetSysColorValue(color & 0xFF) : color; }

TColor LightenColor(TColor color, int percent) {
  const TColor c = ColorToRGB(color);
  return RGBToColor(Lighten(GetRValue(c), percent), Lighten(GetGValue(c), percent), Lighten(GetBValue(c), percent));
}

TColor DarkenColor(TColor color, int percent) {
  const TColor c = ColorToRGB(color);
  return RGBToColor(Darken(GetRValue(c), percent), Darken(GetGValue(c), percent), Darken(GetBValue(c), percent));
}

}  // namespace zt
