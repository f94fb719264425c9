// The document's cache of isosurfaces and the one way windows use it.
//
// Every isosurface a window computes is kept in the document view's TDensityViews, so that a
// surface seen once comes back at once: a window looks it up by box, points per Angstrom and job
// terms before computing anything.  The cache is held to a budget by estimate (1 MB plus each
// view's estimate): half the memory it could have (what is free plus what it holds), never less
// than 500 MB; when a new surface would not fit, the whole cache is emptied first.
//
// Windows keep references to cached views in their own view lists and in their scenes' object
// lists.  So that none of them draws a freed surface, windows register as listeners: before the
// cache frees its views (Clean, or the cache's end) every listener is told, empties its lists
// and its scenes' lists and repaints; only then are the views freed.  The same listeners hear of
// a molecule view before the document frees it (its calculation was deleted).  There are no counted
// references: memory the budget frees is freed at once.
//
// GetIsoSurface is the whole contract for one job: look up; else estimate, clean when over the
// budget, check the caller's memory rule, sample the grid, drop it when cancelled, build the view
// and add it.  It shows no message; each caller says what it has to say about the result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "density3d/cubedata.h"
#include "density3d/sceneviews.h"

namespace zt {

class TDensJob;
class TDensityViews;

// A window that keeps references to the document's views.
class IViewsListener {
 public:
  virtual ~IViewsListener() = default;
  // The cache is about to free every view it holds: drop every reference to them (own view
  // lists, scene object lists) and repaint.  Views are still alive during the call.
  virtual void DensityViewsFreeing(TDensityViews& cache) = 0;
  // A molecule view is about to be freed (its calculation left the document): drop every
  // reference to it.  It is still alive during the call.
  virtual void MoleculeViewFreeing(TMoleculeView& view) {}
  // The cache itself is being destroyed (its document is freed), after its views went: forget it.
  virtual void DensityViewsDestroyed(TDensityViews& cache) {}
};

class TDensityViews : public TBasicViews {
 public:
  // The smallest budget of the cache, MB (the whole budget on a machine with little memory).
  static constexpr int64_t MaxMemoryToUseForSunfacesMB = 500;

  TDensityViews() : TBasicViews(true) {}
  // Tells the listeners, then frees the views (as Clean).
  ~TDensityViews() override;
  ZT_SAVING_CLASS(TDensityViews)

  TDensityView* Get(int index) const { return static_cast<TDensityView*>(TSavingObjs::Get(index)); }
  TDensityView* GetItems(int index) const { return Get(index); }
  // Appends the view (the cache owns it); a view held already is not added twice.  Its position.
  int Add(std::unique_ptr<TDensityView> view);
  using TSavingObjs::Add;

  // Tells every listener, then removes the first view and frees it until the cache is empty.
  // Nothing happens (no listener is called) when the cache is empty.
  void Clean();
  // 1 + the sum of the views' estimates.
  int64_t GetMemoryMB() const;
  // The first view whose grid has that box (each bound within 1e-12) and that number of points
  // per Angstrom, and whose grid's job has the same terms as `densJob`; nullptr when none.
  TDensityView* GetWithParams(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax,
                              int gridStep, const TDensJob* densJob) const;

  // Tells every listener that the document is about to free the molecule view.
  void NotifyMoleculeViewFreeing(TMoleculeView& view);

  // Listeners are not owned; a listener unregisters before it goes away.  The listeners of the
  // cache also hear of molecule views that the document frees.
  void AddListener(IViewsListener* listener);
  void RemoveListener(IViewsListener* listener);
  int ListenerCount() const { return static_cast<int>(listeners_.size()); }

 private:
  std::vector<IViewsListener*> listeners_;
};

// ---- the contract ---------------------------------------------------------------------------

// How a caller decides whether there is memory for a new grid (available from GetFreeMemoryMB:
// the machine's memory, not a fixed figure).
enum class TIsoMemoryRule {
  NewGrid,           // need < available (the NTO page, the density window)
  NewGridPlusCache,  // need + what the cache holds < available (the NTO batch)
};

enum class TIsoSurfaceResult {
  Found,             // the cache had it; nothing was computed
  Built,             // computed and added to the cache
  RefusedForMemory,  // the memory rule said no; no grid was made
  OutOfMemory,       // memory ran out while sampling or building; nothing is kept
  Cancelled,         // the user cancelled the sampling; nothing is kept
};

struct TIsoSurfaceRequest {
  // The box (Angstrom) and the points per Angstrom.
  double XMin = 0, YMin = 0, ZMin = 0, XMax = 0, YMax = 0, ZMax = 0;
  int PointsPerAng = 1;
  // How a newly built view starts (a found view is returned as it is).
  double IsoValue = 0.05;
  double Transparency = 0.5;
  bool Visible = true;
  TIsoMemoryRule MemoryRule = TIsoMemoryRule::NewGrid;
  // Memory that can still be had, MB; empty: GetFreeMemoryMB.
  std::function<int64_t()> AvailableMemoryMB;
  // Threads and progress of the sampling (empty progress: the program's progress protocol).
  TGridSampling Sampling;
};

struct TIsoSurfaceOutcome {
  TIsoSurfaceResult Result = TIsoSurfaceResult::RefusedForMemory;
  TDensityView* View = nullptr;  // Found or Built: the cached view
  int64_t NeedMB = 0;            // the estimate (0 when found)
  int64_t AvailableMB = 0;       // what the memory rule was checked against
  bool Cleaned = false;          // the cache was emptied to make room
};

// The estimate of a new grid: max(1, round(points x 60 / 2^20)) MB, half to even, with points
// the grid's estimated point count.
int64_t EstimateIsoSurfaceMB(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax,
                             int pointsPerAng);
// The cache's budget with `availableMB` free and `cacheMB` held: half of the two together, at
// least MaxMemoryToUseForSunfacesMB.
int64_t IsoSurfaceBudgetMB(int64_t availableMB, int64_t cacheMB);
// Empties the cache when its budget (with `availableMB` free) minus its memory is less than
// `needMB`; true when it did.
bool CleanIsoCacheFor(TDensityViews& cache, int64_t needMB, int64_t availableMB);
// Whether the rule lets a grid of `needMB` be made with `availableMB` available.
bool IsoMemoryRuleAllows(TIsoMemoryRule rule, int64_t needMB, int64_t cacheMB, int64_t availableMB);
// A view over the complete grid at the isovalue, transparency and visibility; the grid is taken.
// On EOutOfMemory the grid is freed and the error raised again.
std::unique_ptr<TDensityView> MakeIsoSurfaceView(std::unique_ptr<TCubeData> grid, double isovalue, double transparency,
                                                 bool visible);

// The whole contract for one job (taken over; a temporary made for the look-up).  Errors other
// than a lack of memory (a bad box raises EArgumentError) propagate with the cache unchanged.
TIsoSurfaceOutcome GetIsoSurface(TDensityViews& cache, std::unique_ptr<TDensJob> job,
                                 const TIsoSurfaceRequest& request);

}  // namespace zt
