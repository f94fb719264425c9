/*
 * Plane-geometry helpers for hit testing. The point-in-rectangle tests accept corners given in
 * either order, and the distance functions measure from a point to a segment or to a rectangle's
 * outline. The integer-rectangle versions convert to double and delegate to the real-valued ones.
 */
#include "present/geometry.h"

#include <algorithm>
#include <cmath>

namespace zt {

double GetDistance(double x1, double y1, double x2, double y2) { return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)); }

bool IsPointInRectF(const TRealRect& rect, double x, double y) {
  // Taking min and max lets a rectangle with Left > Right or Top > Bottom work; edges count as
  // inside.
  const double l = std::min(rect.Left, rect.Right), r = std::max(rect.Left, rect.Right);
  const double t = std::min(rect.Top, rect.Bottom), b = std::max(rect.Top, rect.Bottom);
  return x >= l && x <= r && y >= t && y <= b;
}

bool IsPointInRect(int x, int y, const TRect& rect) {
  return IsPointInRectF(TRealRect{double(rect.Left), double(rect.Top), double(rect.Right), double(rect.Bottom)}, x, y);
}

// Works from the angle at a: cosT comes from the dot product. A point behind a (cosT ≤ 0) is at
// distance h from a, and one past b is measured to b. A zero-length segment returns the distance
// to a.
double DistanceToSegment(const TRealPoint& p, const TRealPoint& a, const TRealPoint& b) {
  const double g = GetDistance(a.X, a.Y, b.X, b.Y);
  const double h = GetDistance(a.X, a.Y, p.X, p.Y);
  if (g == 0) return h;
  if (h == 0) return 0;
  const double cosT = ((b.X - a.X) * (p.X - a.X) + (b.Y - a.Y) * (p.Y - a.Y)) / (g * h);
  // fabs keeps the root defined when rounding pushes cosT slightly above 1.
  const double sinT = std::sqrt(std::fabs(1 - cosT * cosT));
  if (cosT > 0) {
    if (g >= h * cosT) return h * sinT;  // the foot of the perpendicular lies on the segment
    return GetDistance(b.X, b.Y, p.X, p.Y);
  }
  return h;
}

double DistanceToRectF(const TRealRect& rect, double x, double y) {
  // Points inside or on the edge give 0, so outline distances are taken only for outside points.
  if (IsPointInRectF(rect, x, y)) return 0;
  const TRealPoint p{x, y};
  const TRealPoint lt{rect.Left, rect.Top}, lb{rect.Left, rect.Bottom};
  const TRealPoint rt{rect.Right, rect.Top}, rb{rect.Right, rect.Bottom};
  double d = DistanceToSegment(p, lt, lb);     // left side
  d = std::min(d, DistanceToSegment(p, lt, rt));  // top side
  d = std::min(d, DistanceToSegment(p, lb, rb));  // bottom side
  d = std::min(d, DistanceToSegment(p, rt, rb));  // right side
  return d;
}

double DistanceToRect(int x, int y, const TRect& rect) {
  return DistanceToRectF(TRealRect{double(rect.Left), double(rect.Top), double(rect.Right), double(rect.Bottom)}, x, y);
}

}  // namespace zt
