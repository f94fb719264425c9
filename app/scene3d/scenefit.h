// Fitting a 3D scene's camera to what the scene shows: the box around every visible object and
// the view angle at which all of it fills a given part of the picture.  The camera's rotation is
// kept; only the model's translation and the view angle change.
#pragma once

#include <functional>
#include <memory>

#include "density3d/sceneobjects.h"

namespace zt {

class TGLPanel1;
class TGLScene;

// The view angle (degrees) at which every visible object of the scene fills `fill` (0..1) of
// the half-width and half-height of a `width` x `height` viewport, seen with the scene's camera
// as it stands (rotation, origin).  Spheres count with their radius, isosurfaces with the box
// of their triangles (the sampled box when they have none).  0 when the scene holds nothing
// to fit.
double FitSceneViewAngle(TGLScene& scene, int width, int height, double fill = 0.8);
// The centre of the box around every visible object (spheres with their radius); false when
// the scene holds nothing.
bool SceneContentsCentre(TGLScene& scene, TGLVector& centre);
// Moves the model so that the contents' centre lies at the camera's view point (the centre of
// the picture) and sets the view angle that shows all of it (FitSceneViewAngle).  False, with
// nothing changed, when there is nothing to show.
bool FitSceneToContents(TGLScene& scene, int width, int height, double fill = 0.8);

// Brings new contents of a view into the picture: the fit waits for the panel's next paint, so
// that it uses the size the panel paints with, is made once, and keeps the zoom the user added
// since the last fit; dragging then turns the contents about their own centre.  Without a panel
// (a scene of one's own) the owner fits at the size it gave the scene.
class TSceneFitter {
 public:
  // `scene` gives the scene to fit; `panel` (may be null) is hooked at its paint.  The hook does
  // nothing once the fitter is gone.
  TSceneFitter(TGLPanel1* panel, std::function<TGLScene&()> scene);
  ~TSceneFitter();
  TSceneFitter(const TSceneFitter&) = delete;
  TSceneFitter& operator=(const TSceneFitter&) = delete;

  // The next paint (or FitIfPending) fits the view.
  void Request();
  bool Pending() const;
  // Whether the view was fitted since the window opened (a reload of the contents should keep
  // the fitted place then).
  bool Fitted() const;
  // Fits now when a fit waits: at `width` x `height` device pixels, or at the panel's size.
  void FitIfPending(int width, int height);
  void FitPanelIfPending();
  // Nothing waits, and the next fit starts from the scene's own zoom (the window was closed).
  void Forget();

 private:
  struct TState;
  std::shared_ptr<TState> state_;
};

}  // namespace zt
