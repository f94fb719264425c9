// Where a floating tool window lands when it is moved: its edges stick to the edges of the main
// window and of the other tool windows that come within a few pixels.  Pure geometry, so the
// rules can be checked without a window system.
#pragma once

#include <QRect>

#include <vector>

namespace zt {

// How close (in pixels, inclusive) an edge must come to another edge to stick to it.
inline constexpr int kSnapDistance = 5;

// The place of a tool window proposed at `proposed` (screen pixels; only its position changes,
// never its size).  `mainFrame` is the main window's outer rectangle, `mainClientTop` the screen y
// of its client area's origin, `others` the rectangles of every other tool window (shown or
// hidden, in creation order).  The rules run in this order, each on the result of the previous:
//   1. left edge to the main window's left edge;
//   2. right edge to the main window's right edge (left + width);
//   3. top edge to mainClientTop + the main window's top;
//   4. bottom edge to the main window's bottom edge (top + height);
//   5. for each other window: right edge to its left, left edge to its right, bottom edge to
//      its top, top edge to its bottom.
// Edges are compared whatever the overlap in the other direction.
QRect snapRect(QRect proposed, QRect mainFrame, int mainClientTop, const std::vector<QRect>& others);

// Rule 5 alone: for a window that has no main window to stick to.
QRect snapToWindows(QRect proposed, const std::vector<QRect>& others);

}  // namespace zt
