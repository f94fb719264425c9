/*
 * Implements the isosurface cache and the one-job contract over it. Every notice to listeners
 * iterates over a copy of the listener list and skips any listener removed meanwhile.
 * GetIsoSurface runs these steps in order: look-up, estimate, budget cleaning, memory rule,
 * sampling and view building. Memory failures and cancellation become outcome codes, and the cache
 * takes a view only once it is complete.
 */
#include "density3d/isocache.h"

#include <algorithm>
#include <cmath>

#include "core/freememory.h"
#include "core/progress.h"
#include "density3d/densjob.h"

namespace zt {

// ---- the cache ------------------------------------------------------------------------------

TDensityViews::~TDensityViews() {
  // Clean returns without telling anyone when the cache is empty, so listeners may hear only
  // DensityViewsDestroyed.
  Clean();
  // A listener that outlives the document must not keep a pointer to its cache.  A copy: a
  // listener unregisters while it is told.
  const std::vector<IViewsListener*> listeners = listeners_;
  // The find check skips a listener that an earlier listener removed during this loop.
  for (IViewsListener* l : listeners)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->DensityViewsDestroyed(*this);
}

int TDensityViews::Add(std::unique_ptr<TDensityView> view) {
  TDensityView* v = view.get();
  // IndexOf compares by pointer, so adding the same object again only returns its position.
  const int at = IndexOf(v);
  if (at >= 0) {
    view.release();  // held already: the cache owns it
    return at;
  }
  return TSavingObjs::Add(view.release());
}

void TDensityViews::Clean() {
  if (Count() == 0) return;
  // Listeners drop their references while every view is still alive.  A copy: a listener may
  // unregister while it is told.
  const std::vector<IViewsListener*> listeners = listeners_;
  for (IViewsListener* l : listeners)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->DensityViewsFreeing(*this);
  // Extract hands back ownership; when the cache does not own its items, release keeps the
  // unique_ptr from freeing the view.
  while (Count() > 0) {
    std::unique_ptr<TSavingObj> first = Extract(0);
    if (!OwnsItems()) first.release();
  }
}

int64_t TDensityViews::GetMemoryMB() const {
  // Starting at 1 makes an empty cache count as 1 MB; two 30 MB views give 61.
  int64_t mb = 1;
  for (int i = 0; i < Count(); ++i) mb += Get(i)->GetMemoryMB();
  return mb;
}

TDensityView* TDensityViews::GetWithParams(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax,
                                           int gridStep, const TDensJob* densJob) const {
  if (!densJob) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TDensityView* v = Get(i);
    const TCubeData* grid = v->CubeData();
    // The box and step are the cheap test; job terms are compared only for grids that match it.
    if (!grid->CubeDataCointainer()->IsEqualTo1(xMin, yMin, zMin, xMax, yMax, zMax, gridStep)) continue;
    const TDensJob* job = grid->ParentDensJob();
    if (job && job->IsEqualTo2(densJob)) return v;
  }
  return nullptr;
}

void TDensityViews::NotifyMoleculeViewFreeing(TMoleculeView& view) {
  const std::vector<IViewsListener*> listeners = listeners_;
  for (IViewsListener* l : listeners)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->MoleculeViewFreeing(view);
}

void TDensityViews::AddListener(IViewsListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void TDensityViews::RemoveListener(IViewsListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// ---- the contract ---------------------------------------------------------------------------

namespace {

// The grid constructor's own rule, checked before the cache is touched.
void CheckBox(const TIsoSurfaceRequest& r) {
  const double b[6] = {r.XMin, r.YMin, r.ZMin, r.XMax, r.YMax, r.ZMax};
  // NaN is caught here, since every comparison below would be false for it.
  for (double v : b)
    if (!std::isfinite(v)) throw EArgumentError("A bound of the grid box is not a finite number");
  if (r.XMax < r.XMin || r.YMax < r.YMin || r.ZMax < r.ZMin)
    throw EArgumentError("An upper bound of the grid box lies below its lower bound");
  if (r.PointsPerAng < 1) throw EArgumentError("The grid needs at least one point per Angstrom");
}

}  // namespace

int64_t EstimateIsoSurfaceMB(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax,
                             int pointsPerAng) {
  const int64_t points = TCubeData::GetPointsCount(xMin, yMin, zMin, xMax, yMax, zMax, pointsPerAng);
  const double mb = double(points) * TDensityView::PointMemorySize / 1024.0 / 1024.0;
  // nearbyint rounds in the current rounding mode; the max keeps the smallest grids at 1 MB.
  return std::max<int64_t>(1, static_cast<int64_t>(std::nearbyint(mb)));
}

int64_t IsoSurfaceBudgetMB(int64_t availableMB, int64_t cacheMB) {
  // Negative free memory counts as 0; 300 free and 400 held give 350, raised to 500.
  return std::max(TDensityViews::MaxMemoryToUseForSunfacesMB, (std::max<int64_t>(availableMB, 0) + cacheMB) / 2);
}

bool CleanIsoCacheFor(TDensityViews& cache, int64_t needMB, int64_t availableMB) {
  const int64_t held = cache.GetMemoryMB();
  // The room left is budget minus what is held: budget 500 and 450 held leave 50, so a 60 MB grid
  // empties the cache and a 50 MB one does not.
  if (IsoSurfaceBudgetMB(availableMB, held) - held >= needMB) return false;
  cache.Clean();
  return true;
}

bool IsoMemoryRuleAllows(TIsoMemoryRule rule, int64_t needMB, int64_t cacheMB, int64_t availableMB) {
  switch (rule) {
    case TIsoMemoryRule::NewGrid:
      // Strict comparison: a need equal to what is available is refused.
      return needMB < availableMB;
    case TIsoMemoryRule::NewGridPlusCache:
      return needMB + cacheMB < availableMB;
  }
  return false;
}

std::unique_ptr<TDensityView> MakeIsoSurfaceView(std::unique_ptr<TCubeData> grid, double isovalue, double transparency,
                                                 bool visible) {
  // On failure Create leaves the grid here, and it is freed on the way out.
  std::unique_ptr<TDensityView> view = TDensityView::Create(grid, isovalue);
  view->SetTransparency(transparency);
  view->SetVisible(visible);
  return view;
}

TIsoSurfaceOutcome GetIsoSurface(TDensityViews& cache, std::unique_ptr<TDensJob> job, const TIsoSurfaceRequest& r) {
  if (!job) throw EArgumentError("No density job to compute");
  CheckBox(r);
  TIsoSurfaceOutcome out;
  // The job is only borrowed for the look-up; on a hit it is freed when the function returns.
  if (TDensityView* found =
          cache.GetWithParams(r.XMin, r.YMin, r.ZMin, r.XMax, r.YMax, r.ZMax, r.PointsPerAng, job.get())) {
    out.Result = TIsoSurfaceResult::Found;
    out.View = found;
    return out;
  }

  out.NeedMB = EstimateIsoSurfaceMB(r.XMin, r.YMin, r.ZMin, r.XMax, r.YMax, r.ZMax, r.PointsPerAng);
  auto available = [&r] { return r.AvailableMemoryMB ? r.AvailableMemoryMB() : GetFreeMemoryMB(); };
  out.AvailableMB = available();
  out.Cleaned = CleanIsoCacheFor(cache, out.NeedMB, out.AvailableMB);
  if (out.Cleaned) out.AvailableMB = available();  // what the cache held is free again
  // The size is read after any cleaning, so NewGridPlusCache counts 1 MB for an emptied cache.
  if (!IsoMemoryRuleAllows(r.MemoryRule, out.NeedMB, cache.GetMemoryMB(), out.AvailableMB)) {
    out.Result = TIsoSurfaceResult::RefusedForMemory;
    return out;
  }

  std::unique_ptr<TCubeData> grid;
  try {
    // The job moves into the grid here; from now on it is freed with the grid on every exit.
    grid = std::make_unique<TCubeData>(std::move(job), r.XMin, r.YMin, r.ZMin, r.XMax, r.YMax, r.ZMax, r.PointsPerAng,
                                       false, r.Sampling);
  } catch (const EOutOfMemory&) {
    out.Result = TIsoSurfaceResult::OutOfMemory;  // the grid freed what it had, the job included
    return out;
  } catch (const std::bad_alloc&) {
    out.Result = TIsoSurfaceResult::OutOfMemory;
    return out;
  }
  if (!grid->IsComplete()) {
    out.Result = TIsoSurfaceResult::Cancelled;
    return out;  // the incomplete grid is freed here
  }

  std::unique_ptr<TDensityView> view;
  try {
    view = MakeIsoSurfaceView(std::move(grid), r.IsoValue, r.Transparency, r.Visible);
  } catch (const EOutOfMemory&) {
    out.Result = TIsoSurfaceResult::OutOfMemory;
    return out;
  }
  // The pointer is taken before the move; after Add the cache owns the view and out.View only
  // refers to it.
  out.View = view.get();
  cache.Add(std::move(view));
  out.Result = TIsoSurfaceResult::Built;
  return out;
}

}  // namespace zt
