// Plane maps of the density window ("2D [Contour]"): the square region of a plane built from an
// origin and two points, the sampling step and counts, the memory check and the sampling of a
// job on the region into a contour series' lattice.  Everything here is headless; the window's
// Go runs EvaluatePlane through its `Evaluate` hook.
#pragma once

#include <QObject>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/analysis/densitywindow_rules.h"
#include "app/chart/contourseries.h"
#include "numerics/vector3d.h"

namespace zt {

class TAtoms;
class TDensJob;
class TDensityOptions;
class TfrToolDensity;

constexpr double kPlaneBohr = kBohrInAngstrom;  // Angstrom per bohr

// The region: O + s*A + t*B1, 0 <= s <= Leng1, 0 <= t <= Leng2 (bohr).
struct TPlaneFrame {
  TCoords O, X2, X3;   // origin, end of the first side, end of the second side
  T3DVector A, B, C, B1;  // A along the first side, B towards point B, C the normal, B1 = C x A
  double Leng1 = 0, Leng2 = 0;
  TCoords Point(double s, double t) const {
    return {O.X + s * A.vx + t * B1.vx, O.Y + s * A.vy + t * B1.vy, O.Z + s * A.vz + t * B1.vz};
  }
  // Signed distance of a point from the plane (positive on the normal's side).
  double Depth(const TCoords& p) const {
    return (p.X - O.X) * C.vx + (p.Y - O.Y) * C.vy + (p.Z - O.Z) * C.vz;
  }
};

inline const char* kCollinearPointsMessage =
    "Vectors are collinear and can not determine plane!\nPlease check coordinates of the reference points.";

// Builds the square region from origin, A and B (Angstrom).  `atoms` (bohr; may be null) widen
// the region when `automatic` is set; `extraSpace` (Angstrom) is added on all four sides.  False
// when the points do not define a plane (frame untouched).
bool Calc2DPlane(const TCoords& originA, const TCoords& pointA, const TCoords& pointB, bool automatic,
                 double extraSpace, const TAtoms* atoms, TPlaneFrame& frame);

// Lattice nodes along a side of length `leng` at step h (> 0): floor(leng / h) + 2, so that the
// last node lies at or just beyond the side's end.
int PlaneNodeCount(double leng, double h);
// Points the automatic step aims at from the time of 50 evaluations (ms; 0 and 1 count as 1).
int AutoPlanePointCount(int64_t elapsedMs);
// The step field's value (Angstrom) for n points on the region: max(0.05, 0.529.. * sqrt(L1 L2 / n)),
// rounded to the field's 3 decimals and at least 0.001.
double AutoPlaneStepAngstrom(double leng1, double leng2, int n);
// Whether ns*nt samples (32 bytes each) fit in the available memory (MB).
bool PlaneMemoryFits(int64_t ns, int64_t nt, int64_t availableMB);
// "Too many points (<n>).\nPlease, increase the step."
std::string TooManyPlanePointsMessage(int64_t n);
// The flat-map refusal with the range written in the general format.
std::string FlatPlaneMessage(double min, double max);
// Whether a map of this range is refused as flat (|max - min| < 0.001, absolute).
inline bool IsFlatPlaneRange(double min, double max) { return !(std::abs(max - min) >= 0.001); }

// A sampled plane: Values[i*NT + j] at s = i*h, t = j*h; rows that were not reached (a stopped
// map) are cut off, so NS is the number of rows done.
struct TPlaneSamples {
  int NS = 0, NT = 0;
  double H = 0;
  std::vector<double> Values;
  double Min = 0, Max = 0;  // over the finite values (both 0 when none)
  bool Stopped = false;
};

// Values at `count` points into `values`, all at once (an evaluator may share the points out
// among threads).
using TPlaneRowFunction = std::function<void(const TCoords* points, size_t count, double* values)>;

// Samples f over the frame at step h (bohr), a row (fixed s) at a time.  After every row
// `afterRow`(row, percent) is called on the calling thread, row by row in order; it returns
// false to stop.  With `threads` > 1 that many threads evaluate rows side by side (f must allow
// that) while the calling thread takes them in order; rows evaluated beyond a stop are dropped.
TPlaneSamples SamplePlaneRows(const TPlaneFrame& frame, double h, const TPlaneRowFunction& f,
                              const std::function<bool(int, int)>& afterRow = {}, int threads = 1);
// The same with a function of one point.
TPlaneSamples SamplePlane(const TPlaneFrame& frame, double h, const std::function<double(const TCoords&)>& f,
                          const std::function<bool(int, int)>& afterRow = {});

// The point typed in row `p` of the window's plane fields (0 origin, 1 A, 2 B), Angstrom; text
// that is no number counts as 0.  The map and its preview read the fields alike.
TCoords PlaneFieldPoint(const TfrToolDensity& window, int p);

// The plane map of the density window: installs its evaluation on the window's `Evaluate` hook
// (TwoD_Mode) and draws its series on the window's chart.
class TDensityPlane : public QObject {
  Q_OBJECT

 public:
  explicit TDensityPlane(TfrToolDensity& window);
  ~TDensityPlane() override;

  // Go in TwoD_Mode: builds the region, samples the job and makes the map.
  void EvaluatePlane(TDensJob& job);
  // The levels: automatic ones when `recreate`, then the value cuts and colours.
  void SetIsolines(int count, bool recreate);
  void ResetIsolines();
  // The colour of a level value between the lower and upper level.
  TColor LevelColorOf(double value) const;
  double GetLowerLevel() const;
  double GetUpperLevel() const;
  // Empties the map (Clear plot).
  void Clear2D();
  // The side of the square the last map covers on the chart (Å from 0); 0 without a map.
  double MapSide() const { return mapSide_; }

  const TContourSeries& Series() const { return series_; }
  TContourSeries& Series() { return series_; }
  const TPlaneFrame& Frame() const { return frame_; }
  // Milliseconds from a monotonic clock and the memory still available (MB); both injectable.
  std::function<int64_t()> MonotonicMs;
  std::function<int64_t()> AvailableMemoryMB;
  // The value under a chart pixel on the last built frame ("Value = " text in the status bar);
  // false (panel emptied) without a map.
  bool ReadOut(double pixelX, double pixelY);
  // Shift + left press: an isoline at the value under the cursor until the next level rebuild.
  void AddIsolineAt(double value);
  // Samples of the last map (rows done).
  int64_t LastSampleCount() const { return lastSamples_; }
  // The atoms of the last map's job (bohr), drawn over the map; null without a map.
  const TAtoms* MapAtoms() const { return atoms_.get(); }

 private:
  void Paint(class TChartCanvas& canvas);
  // The atom and bond overlay of pass 1 (behind the map) or 2 (in front of it).
  void PaintAtoms(class TChartCanvas& canvas, int which);
  TContourPalette Palette() const;
  // The document's density options; nullptr without them.
  const TDensityOptions* Options() const;

  TfrToolDensity& w_;
  TContourSeries series_;
  TPlaneFrame frame_;
  std::unique_ptr<TAtoms> atoms_;
  int64_t lastSamples_ = 0;
  double mapSide_ = 0;
  bool adding_ = false;
  double lastValue_ = 0;
};

}  // namespace zt
