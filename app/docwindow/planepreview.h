// The "3D Plane selection" tab of the density window's contour mode: the job's molecule with the
// square region the next plane map will cover (a translucent quad) and two red arrows from the
// typed origin to the typed points "A" and "B".  It is rebuilt whenever what defines the plane
// changes and never touches the window's own plane fields or the last map's frame.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "density3d/isocache.h"
#include "density3d/sceneobjects.h"

class QWidget;

namespace zt {

class TDensJob;
class TDensityViews;
class TGLScene;
class TSceneFitter;
class TfrToolDensity;
struct TPlaneFrame;

class TPlanePreview : public QObject, public IViewsListener {
  Q_OBJECT

 public:
  static constexpr float kArrowRadius = 0.1f;
  static constexpr float kArrowProportion = 0.2f;
  static constexpr int kArrowSlices = 32;
  static constexpr int kArrowStacks = 32;
  static constexpr TColor kArrowColor = 0x000000FF;  // red

  explicit TPlanePreview(TfrToolDensity& window);
  ~TPlanePreview() override;

  // Rebuilds the preview: the old quad and arrows go; with a document, in the contour mode and
  // with a job, the job's molecule is loaded and, when the three points define a plane, the
  // quad of its region and the two arrows are added.  The scene is refreshed in the contour mode.
  void UpdatePlaneSelection();
  // Removes the quad and the arrows from the scene and frees them.
  void CleanComponents();
  // Lets go of everything the scene shows (the molecule's objects are the document's).
  void ClearScene();

  // The scene of the tab (a scene of its own when the panel is not an OpenGL one).
  TGLScene& Scene() const;
  // What the preview added; nullptr when nothing is shown.
  const TGLQuad* Quad() const { return quad_.get(); }
  const TGLAxis* ArrowA() const { return arrowA_.get(); }
  const TGLAxis* ArrowB() const { return arrowB_.get(); }
  // How often the preview was rebuilt (tests).
  int UpdateCount() const { return updates_; }

  // IViewsListener: the molecule's objects leave the scene before its view is freed.
  void DensityViewsFreeing(TDensityViews&) override {}
  void MoleculeViewFreeing(TMoleculeView& view) override;
  void DensityViewsDestroyed(TDensityViews& cache) override;

 private:
  void SetCache(TDensityViews* cache);
  void LoadMoleculeOf(const TDensJob& job);
  void Refresh();

  TfrToolDensity& w_;
  QPointer<QWidget> panel_;  // the OpenGL panel when there is one
  std::unique_ptr<TGLScene> ownScene_;
  std::unique_ptr<TGLQuad> quad_;
  std::unique_ptr<TGLAxis> arrowA_, arrowB_;
  TMoleculeView* molecule_ = nullptr;  // the view shown (the document's)
  TDensityViews* cache_ = nullptr;     // whose listeners hear of molecule views being freed
  std::unique_ptr<TSceneFitter> fitter_;
  int updates_ = 0;
};

}  // namespace zt
