// The arithmetic of the chart highlight shapes and font conversions, without drawing: line
// angles, the corners of a frame around a segment, the middle part of a connector, the style
// code of a font-style set.  The drawing itself is in the window layer (app/chart/painthelpers).
#pragma once

#include <array>
#include <cstdint>

#include "core/records.h"
#include "present/geometry.h"

namespace zt {

// Direction from (x1, y1) to (x2, y2) in screen coordinates (y down), in radians between -pi/2
// and 3pi/2: arctan(dy/dx) for dx > 0.0001, pi + arctan(dy/dx) for dx < -0.0001, else -pi/2
// upwards (dy < 0) and pi/2 otherwise.  0 when the arithmetic fails (NaN input, overflow).
double CalcLineAngle(double x1, double y1, double x2, double y2);

// The four corners of the band of half-width r around the segment, in the order
// start + normal, start - normal, end - normal, end + normal (normal = r at angle + pi/2),
// each offset rounded half to even.
std::array<TPoint, 4> SegmentFrameCorners(int x1, int y1, int x2, int y2, double halfWidth);

// The middle half of a connector: f = Round(length / 4) pixels cut off at each end along its
// direction, the ends rounded.
void ConnectorSelectionSegment(int x1, int y1, int x2, int y2, TPoint& a, TPoint& b);

// The graphics style code of a font-style set: exactly bold 1, exactly italic 2, exactly bold
// and italic 3, exactly underline 4, exactly strike-out 8; any other set (empty included) 0.
int FontStylesToGPFontStyle(uint8_t style);

// Copies a font onto a chart font: pixels per inch (fixed), character set, colour, height,
// name, pitch, size and style.
void CopyFontToTeeFont(const TFont& font, TFont& teeFont);

}  // namespace zt
