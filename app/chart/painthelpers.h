// The highlight shapes of the MO diagram and the spectrum chart, drawn on a chart's canvas in
// pixels during its after-draw hook: the small cross of a level being moved, the frame and label
// of a level, the frame of a band, and the frames of connectors.  The callers decide when and in
// which colours.  Coordinates given as reals are rounded half to even first.
//
// The arithmetic (CalcLineAngle, FontStylesToGPFontStyle, CopyFontToTeeFont) is in
// present/paintmath.h.
#pragma once

#include <QString>

#include "app/chart/chartcanvas.h"
#include "core/records.h"
#include "present/geometry.h"
#include "present/paintmath.h"

namespace zt {

// Colours of the highlights, 00BBGGRR.
constexpr TColor kHighlightFrameColor = 0x00F0CAA6;
constexpr TColor kLevelLabelBackColor = 0x00F0FBFF;
constexpr TColor kLevelLabelPenColor = 0x00FF0000;

// A plus of 3 x 3 pixels centred on the point (the lines from x - 1 and y - 1 up to, not
// including, x + 2 and y + 2), pen colour $00FF0000.
void DrawLevelCross(TPoint point, TChartCanvas& chart);

// The hover frame of a level bar from (x1, y1) to (x2, y2): a 3-pixel rectangle from
// (x1, y1 - 6) to (x2, y2 + 6), no fill; with a text, a label box from (x2 + 2, y1 - 8) to
// (x2 + 9 + text width, y1 - 4 + text height) and the text at (x2 + 3, y1 - 6), in the
// canvas font.
void DrawLevelFrame(TChartCanvas& chart, const QString& text, double x1, double y1, double x2, double y2);

// The hover frame of a spectrum band: a 3-pixel rectangle from (x1 - 6, y1) to (x2 + 6, y2).
void DrawBandFrame(TChartCanvas& chart, double x1, double y1, double x2, double y2);

// The outline of the band of half-width `halfWidth` around a segment, anti-aliased, in an
// opaque pen of the colour and width, dashed by `lineStyle` (TDash) unless it is 0.
void DrawSegmentFrame(TChartCanvas& chart, int x1, int y1, int x2, int y2, double halfWidth, double penWidth,
                      TColor color, int lineStyle);

// The selection frame of a connector: around its middle half, half-width 6, pen 3, solid.
void DrawConnectorSelection(int x1, int y1, int x2, int y2, TChartCanvas& chart, TColor color);

// The hover frame of a connector: around all of it, half-width 6, pen 1, dash style 1.
void DrawConnectorHighlight(int x1, int y1, int x2, int y2, TChartCanvas& chart, TColor color);

}  // namespace zt
