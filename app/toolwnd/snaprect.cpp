/*
 * Works out where a tool window lands when moved, from plain rectangles. snapRect first snaps the
 * edges to the main window and then hands the result to snapToWindows, which snaps to each other
 * tool window in turn. Each rule overwrites x or y, so a later rule wins over an earlier one, and
 * the width and height are never changed.
 */
#include "app/toolwnd/snaprect.h"

#include <cstdlib>

namespace zt {

namespace {

// The distance is inclusive: 5 pixels apart still sticks, 6 does not.
bool Near(int a, int b) { return std::abs(a - b) <= kSnapDistance; }

}  // namespace

QRect snapRect(QRect proposed, QRect mainFrame, int mainClientTop, const std::vector<QRect>& others) {
  // Right and bottom edges are left + width and top + height (QRect::right() is one less).
  int x = proposed.x();
  int y = proposed.y();
  const int cx = proposed.width();
  const int cy = proposed.height();

  const int mainLeft = mainFrame.x();
  const int mainRight = mainFrame.x() + mainFrame.width();
  // The top rule uses mainClientTop plus the frame's y, not the frame's top alone.
  const int mainTop = mainClientTop + mainFrame.y();
  const int mainBottom = mainFrame.y() + mainFrame.height();

  if (Near(x, mainLeft)) x = mainLeft;
  // When the width nearly equals the main window's width, both rules match, and this one, run
  // second, sets x.
  if (Near(x + cx, mainRight)) x = mainRight - cx;
  if (Near(y, mainTop)) y = mainTop;
  if (Near(y + cy, mainBottom)) y = mainBottom - cy;
  return snapToWindows(QRect(x, y, cx, cy), others);
}

QRect snapToWindows(QRect proposed, const std::vector<QRect>& others) {
  int x = proposed.x();
  int y = proposed.y();
  const int cx = proposed.width();
  const int cy = proposed.height();
  for (const QRect& other : others) {
    const int left = other.x();
    const int right = other.x() + other.width();
    const int top = other.y();
    const int bottom = other.y() + other.height();
    // Suppose another window starts at x 500, and the proposed window has x 297 and width 200. Its
    // right edge at 497 is within 5, so x becomes 300. A later window in the list can move x
    // again.
    if (Near(x + cx, left)) x = left - cx;
    if (Near(x, right)) x = right;
    if (Near(y + cy, top)) y = top - cy;
    if (Near(y, bottom)) y = bottom;
  }
  return QRect(x, y, cx, cy);
}

}  // namespace zt
