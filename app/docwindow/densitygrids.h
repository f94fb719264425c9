// The "3D [Surface]" mode of the density window: the job sampled on a grid around the molecule,
// turned into an isosurface of the document's cache and shown with the molecule in the window's
// 3D panel.  Surfaces come from the cache when the same job, box and grid density were asked for
// before; a new grid is estimated first and refused when it would not fit in memory; a cancelled
// or failed grid leaves nothing behind.  The window makes one of these for itself.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "density3d/isocache.h"

class QDoubleSpinBox;

namespace zt {

class TDensJob;
class TDensityViews;
class TGLScene;
class TSceneFitter;
class TfrToolDensity;

class TDensityGrids : public QObject, public IViewsListener {
  Q_OBJECT

 public:
  explicit TDensityGrids(TfrToolDensity& window);
  ~TDensityGrids() override;

  // The 3D evaluation of Go for the current job (the grid samples a fresh copy of it).
  void Evaluate3D(TDensJob& job);
  // Rebuilds the panel's scene from the displayed views.
  void Render3DScene();
  // Points per Angstrom of the grid choice; "Custom" below 1 sets the field to 1 first.
  int PointsPerAng();
  // The box of the current job in Angstrom (false without atoms).
  bool GridBox(const TDensJob& job, double box[6]) const;

  // The picture of the 3D panel with its long side 6000 px, drawn anew into a framebuffer on the
  // panel's context with the panel's camera, zoom and labels; opaque.  Raises when the
  // framebuffer cannot be made (the window's export then writes no file).
  QImage HighResolutionPicture();

  // The views the 3D tab shows (not owned: the document's cache and molecule views own them).
  TBasicViews& F3DObjects() { return *objects_; }
  // The scene of the 3D panel (a scene of its own when the panel is not an OpenGL one).
  TGLScene& Scene() const;
  // The cache this window listens to (nullptr when none).
  TDensityViews* Cache() const { return cache_; }
  // Whether the view waits to be fitted to new contents at the next paint (tests).
  bool FitPending() const;

  // ---- seams for tests ----
  // Memory that can still be had, MB (empty: the system's, capped at 500).
  std::function<int64_t()> AvailableMemoryMB;
  // Threads and progress of the sampling (empty progress: the progress protocol).
  TGridSampling Sampling;
  // Grids sampled so far (a cache hit samples none).
  int SamplingCount = 0;
  // The error box (default: the dialog service); the last text shown.
  std::function<void(const QString&)> ShowError;
  QString LastError;
  // Whether a framebuffer of that size can be made (empty: ask the context).
  std::function<bool(int width, int height)> FramebufferProbe;

  // IViewsListener: the scene and the displayed list let go of the views before they are freed.
  void DensityViewsFreeing(TDensityViews& cache) override;
  void DensityViewsDestroyed(TDensityViews& cache) override;
  void MoleculeViewFreeing(TMoleculeView& view) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetCache(TDensityViews* cache);
  void ClearDisplay();
  void AddMoleculeViewOf(const TDensJob& job);
  void IsoValueChanged(double value);
  void Error(const QString& text);

  TfrToolDensity& w_;
  std::unique_ptr<TBasicViews> objects_;
  std::unique_ptr<TGLScene> ownScene_;
  TDensityViews* cache_ = nullptr;
  // A Go showed new contents: the view is fitted to them at the panel's next paint, when its
  // real size is known, and left to the user after that.
  std::unique_ptr<TSceneFitter> fitter_;
};

}  // namespace zt
