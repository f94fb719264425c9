// Plane geometry for hit testing on charts.
#pragma once

#include "core/records.h"

namespace zt {

// An integer rectangle in screen pixels.  The corners may come in any order.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TPoint {
  int X = 0, Y = 0;
};

double GetDistance(double x1, double y1, double x2, double y2);

// Whether the point lies in the rectangle, borders included, whatever the order of its corners.
bool IsPointInRect(int x, int y, const TRect& rect);
bool IsPointInRectF(const TRealRect& rect, double x, double y);

// Distance of P from the segment AB.  Computed from the angle at A (cos and sin of PAB), not by
// projection, so that values at the ends of the segment round the same way everywhere.
double DistanceToSegment(const TRealPoint& p, const TRealPoint& a, const TRealPoint& b);

// 0 inside the rectangle (borders included), else the least distance to its four sides.
double DistanceToRect(int x, int y, const TRect& rect);
double DistanceToRectF(const TRealRect& rect, double x, double y);

}  // namespace zt
