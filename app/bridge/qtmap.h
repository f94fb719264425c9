// How the program's stored graphic descriptions become Qt objects: fonts, colours, pens with
// their dash patterns, and arrow heads.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPointF>

#include "core/records.h"
#include "present/linetype.h"

class QPainter;

namespace zt {

// 00BBGGRR to a colour; system colour codes through the program's own table; clNone is
// transparent.
QColor ToQColor(TColor color);
// The opaque colour 00BBGGRR of a Qt colour (alpha dropped).
TColor FromQColor(const QColor& color);

// Name, point size, style bits and fixed pitch (the colour is drawn with the pen, not the font).
QFont ToQFont(const TFont& font);
// The font as stored: the height is re-derived from the point size at 96 pixels per inch; the
// colour is left black and the charset is the default one.
TFont FromQFont(const QFont& font);

// A pen of the colour and width with the dash pattern of the line style.  A pattern of one entry
// is a solid line (Qt patterns need pairs).  Ends are flat and joins rounded.
QPen MakePen(TColor color, double width, int lineStyle);
QPen ToQPen(const TLineTyp& line);

// The outline of an arrow head at `tip` for a line coming from `from`: a triangle whose height
// and base width are the cap's, times the pen width.  Filled heads are closed triangles; open
// heads are the two sides only.  Empty for a cap without a head or a line of length 0.
QPainterPath ArrowHeadPath(const TArrowCap& cap, QPointF tip, QPointF from, double penWidth);

// Draws the line a-b with the line type's pen and its arrow heads (ArrowBegin at a, ArrowEnd at
// b).  A filled head is filled with the pen colour and the line stops at its base.
void DrawLine(QPainter& painter, const TLineTyp& line, QPointF a, QPointF b);

}  // namespace zt
