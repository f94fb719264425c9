// Colour helpers.  Colours are 00BBGGRR values (red in the lowest byte); negative values are the
// system colour codes of the historic widget set (0xFF0000nn, nn = the system colour index).
#pragma once

#include <cstdint>

#include "core/records.h"

namespace zt {

// Colour codes with a meaning of their own.
constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;     // "no colour": nothing is drawn
constexpr TColor clDefault = 0x20000000;  // "the control's default colour"
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);

// System colour indices (the low byte of a system colour code).
enum TSysColorIndex : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
};

constexpr TColor SysColor(int index) { return static_cast<TColor>(0xFF000000u | (static_cast<uint32_t>(index) & 0xFFu)); }
constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
constexpr TColor clWindow = SysColor(COLOR_WINDOW);
constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);

inline bool IsSystemColor(TColor c) { return c < 0; }

// The fixed RGB value (00BBGGRR) of a system colour index; our own table, the same on every
// machine so that pictures do not depend on the desktop theme.  Unknown indices give black.
TColor GetSysColorValue(int index);

// The colour itself, or for a system colour code its value from the table.
TColor ColorToRGB(TColor color);

inline uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
inline uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
inline uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// RGBToColor (B*65536 + G*256 + R) is in core/records.h beside TColor.

// Every channel c moves to c + MulDiv(255 - c, percent, 100); system colours are resolved first.
TColor LightenColor(TColor color, int percent);
// Every channel c becomes c - MulDiv(c, percent, 100); system colours are resolved first.
TColor DarkenColor(TColor color, int percent);

}  // namespace zt
