// The atoms and bonds drawn over a plane map: each atom as a shaded sphere whose size follows its
// depth against the plane, with a label, and the bonds between atoms near the plane.  The list of
// what to draw is built without a painter (BuildPlaneOverlay); PaintPlaneOverlay draws it on a
// chart canvas, positions in Angstrom on the chart's bottom (s) and left (t) axes.
#pragma once

#include <string>
#include <vector>

#include "app/docwindow/densityplane.h"
#include "core/records.h"

namespace zt {

class TAtoms;
class TChartCanvas;
class TDensityAtomsOptions;

// A bond line, ends in chart values (Angstrom).
struct TOverlayBond {
  TRealPoint From, To;
  int Atom1 = -1, Atom2 = -1;  // indices in the atom list
  TColor Color = 0x00808080;
  double Width = 3;  // pixels
};

// An atom: a sphere of diameter Size (pixels) centred at Centre (chart values), filled with a
// gradient from CentreColor at Focus (in a circle of diameter FocusBase, scaled with the sphere)
// to SurroundColor on the rim; an optional white ellipse of half-axes CleanHalf (chart values)
// under it; the label centred on it.
struct TOverlayAtom {
  int Index = -1;     // in the atom list
  double Depth = 0;   // signed distance from the plane, bohr
  TRealPoint Centre;
  double Size = 0;
  bool Sphere = true;
  TColor SurroundColor = 0, CentreColor = 0;
  TRealPoint Focus;   // gradient centre in the circle's own coordinates
  double FocusBase = 36;
  bool Clean = false;
  double CleanHalf = 0;
  TColor CleanColor = 0x00FFFFFF;
  std::string Label;
};

// Bonds first, then atoms back to front.
struct TPlaneOverlay {
  std::vector<TOverlayBond> Bonds;
  std::vector<TOverlayAtom> Atoms;
};

// The overlay of one pass: 1 = behind the map (atoms with depth < 0, bonds whole), 2 = in front
// of it (depth >= -0.05 bohr, bonds cut at the plane), 0 = all atoms.  `filter` is the distance
// filter's position (1..100): atoms farther than filter * Leng1 / 99 from the plane are left out,
// and so are their bonds.  Empty when the frame has no plane.
TPlaneOverlay BuildPlaneOverlay(const TAtoms& atoms, const TPlaneFrame& frame, const TDensityAtomsOptions& options,
                                int which, int filter);

// Draws the list on the canvas, clipped to the plot, anti-aliased, labels in the options' font.
void PaintPlaneOverlay(TChartCanvas& canvas, const TPlaneOverlay& overlay, const TDensityAtomsOptions& options);

}  // namespace zt
