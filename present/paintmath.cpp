/*
 * Computes the geometry of chart highlight shapes and converts fonts, without drawing anything.
 * CalcLineAngle is the shared helper: SegmentFrameCorners and ConnectorSelectionSegment both take
 * its angle and offset points by cos and sin of it, rounding with RoundToInt.
 */
#include "present/paintmath.h"

#include <cmath>
#include <numbers>

#include "core/format.h"

namespace zt {

double CalcLineAngle(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  if (std::isnan(dx) || std::isnan(dy)) return 0;
  double g;
  if (dx > 0.0001) {
    const double q = dy / dx;
    // The division can overflow when dx is just above the threshold and dy is huge.
    if (!std::isfinite(q)) return 0;
    g = std::atan(q);
  } else if (dx < -0.0001) {
    // Here q is -dy/dx, so pi - atan(q) equals pi + atan(dy/dx). For example, (0,0) to (-1,-1)
    // gives q = -1 and g = 5pi/4, pointing up and left.
    const double q = (y1 - y2) / dx;
    if (!std::isfinite(q)) return 0;
    g = std::numbers::pi - std::atan(q);
  } else {
    // A zero-length segment (dx = dy = 0) lands here and gives pi/2.
    g = dy < 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
  }
  return std::isfinite(g) ? g : 0;
}

std::array<TPoint, 4> SegmentFrameCorners(int x1, int y1, int x2, int y2, double halfWidth) {
  const double g = CalcLineAngle(x1, y1, x2, y2);
  const double r = halfWidth;
  const double up = g + std::numbers::pi / 2, down = g - std::numbers::pi / 2;
  // For example, (0,0) to (10,0) with half-width 3 gives g = 0 and the corners (0,3), (0,-3),
  // (10,-3), (10,3).
  const int ux = RoundToInt(r * std::cos(up)), uy = RoundToInt(r * std::sin(up));
  const int dx = RoundToInt(r * std::cos(down)), dy = RoundToInt(r * std::sin(down));
  return {TPoint{x1 + ux, y1 + uy}, TPoint{x1 + dx, y1 + dy}, TPoint{x2 + dx, y2 + dy}, TPoint{x2 + ux, y2 + uy}};
}

void ConnectorSelectionSegment(int x1, int y1, int x2, int y2, TPoint& a, TPoint& b) {
  // f is rounded to whole pixels before use. For example, (0,0) to (20,0) gives f = 5, a = (5,0)
  // and b = (15,0). A zero-length connector gives a and b at its ends.
  const double f = RoundToInt(GetDistance(x1, y1, x2, y2) / 4);
  const double g = CalcLineAngle(x1, y1, x2, y2);
  a = TPoint{RoundToInt(x1 + f * std::cos(g)), RoundToInt(y1 + f * std::sin(g))};
  b = TPoint{RoundToInt(x2 - f * std::cos(g)), RoundToInt(y2 - f * std::sin(g))};
}

int FontStylesToGPFontStyle(uint8_t style) {
  // Bits outside these four flags are masked off first, so they do not stop a match.
  switch (style & (fsBold | fsItalic | fsUnderline | fsStrikeOut)) {
    case fsBold: return 1;
    case fsItalic: return 2;
    case fsBold | fsItalic: return 3;
    case fsUnderline: return 4;
    case fsStrikeOut: return 8;
    default: return 0;
  }
}

void CopyFontToTeeFont(const TFont& font, TFont& teeFont) {
  // Every attribute a chart font has; the pixels per inch are fixed at 96 on both sides.
  teeFont.Charset = font.Charset;
  teeFont.Color = font.Color;
  teeFont.Name = font.Name;
  teeFont.Pitch = font.Pitch;
  teeFont.Style = font.Style;
  teeFont.SetSize(font.Size());
  teeFont.Height = font.Height;  // kept as stored, even where it is not the size's own height
}

}  // namespace zt
