/*
 * Computes the pixel size of the high-resolution 3D picture from the panel's proportions.
 */
#include "app/analysis/densitygrids_rules.h"

#include <algorithm>
#include <cmath>

namespace zt {

TPictureSize HighResolutionSize(int panelWidth, int panelHeight) {
  // Sizes below 1 become 1, so neither division uses zero.
  const double w = std::max(panelWidth, 1), h = std::max(panelHeight, 1);
  TPictureSize size;
  if (w > h) {
    size.Width = kHighResolutionSide;
    // Example: an 800 x 600 panel gives 6000 x 4500, and a 300 x 900 panel gives 2000 x 6000.
    size.Height = std::max(1, static_cast<int>(std::nearbyint(h * kHighResolutionSide / w)));
  } else {
    size.Height = kHighResolutionSide;
    size.Width = std::max(1, static_cast<int>(std::nearbyint(w * kHighResolutionSide / h)));
  }
  return size;
}

}  // namespace zt
