// Rules of the density window's 3D tab that need no window.
#pragma once

namespace zt {

// The high-resolution picture of the 3D panel: its long side 6000 px, the short side scaled to
// keep the proportions (rounded half to even); a panel of no size counts as 1 x 1.
struct TPictureSize {
  int Width = 0;
  int Height = 0;
};
constexpr int kHighResolutionSide = 6000;
TPictureSize HighResolutionSize(int panelWidth, int panelHeight);

}  // namespace zt
