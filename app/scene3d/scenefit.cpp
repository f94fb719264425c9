/*
 * Collects from the scene's objects the points a picture must show, each with a radius to widen it
 * by, and derives from them a box centre and the view angle at which the farthest projected point
 * reaches a given fraction of the viewport. FitSceneToContents moves the camera's origin so that
 * this centre lies at the view point, then sets the zoom to the computed angle, and restores the
 * origin when no angle results. TSceneFitter keeps its state in a shared object that a panel's
 * paint hook reaches through a weak pointer. A requested fit therefore runs at the next paint, at
 * the panel's device-pixel size, and does nothing once the fitter is destroyed.
 */
#include "app/scene3d/scenefit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"
#include "density3d/camera.h"
#include "density3d/marchingcubes.h"

namespace zt {

namespace {

constexpr double kPi = std::numbers::pi;

// The point from + k * dir; with k = 1 it adds an offset, which is how quad corners and surface
// box corners, stored relative to the object's position, become scene points.
TGLVector Along(const TGLVector& from, const TGLVector& dir, float k) {
  return {from.X + k * dir.X, from.Y + k * dir.Y, from.Z + k * dir.Z};
}

// What a picture of the scene must show: points with the radius to widen them by across the
// screen (a sphere's outline, an arrow's head and label).
struct TContentPoint {
  TGLVector P;
  float R = 0;
};

// Spheres, cylinders, lines and surfaces count only when visible, while quads and axes are taken
// whatever their visibility; the take lambda drops any point or radius that is not finite.
std::vector<TContentPoint> ContentPoints(TGLScene& scene) {
  std::vector<TContentPoint> out;
  auto take = [&out](const TGLVector& p, float r) {
    if (std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z) && std::isfinite(r)) out.push_back({p, r});
  };
  for (TGLObject* obj : scene.Objects().Items()) {
    const TGLVector at(obj->Position().X, obj->Position().Y, obj->Position().Z);
    switch (obj->Kind()) {
      case TGLObjectKind::Sphere:
        if (obj->Visible()) take(at, static_cast<const TGLSphere*>(obj)->FRadius);
        break;
      case TGLObjectKind::Cylinder:
        if (obj->Visible()) {
          const auto* c = static_cast<const TGLCylinder*>(obj);
          // Normalised so that FHeight is a distance along the axis: the top end lies FHeight
          // units from the base.
          TGLVector dir = c->FDirection;
          dir.Normalize();
          take(at, c->FBaseRadius);
          take(Along(at, dir, c->FHeight), c->FTopRadius);
        }
        break;
      case TGLObjectKind::Line:
        if (obj->Visible()) {
          const auto* l = static_cast<const TGLLine*>(obj);
          take({l->X1, l->Y1, l->Z1}, 0);
          take({l->X2, l->Y2, l->Z2}, 0);
        }
        break;
      case TGLObjectKind::Quad: {
        const auto* q = static_cast<const TGLQuad*>(obj);
        take(Along(at, {q->X1, q->Y1, q->Z1}, 1), 0);
        take(Along(at, {q->X2, q->Y2, q->Z2}, 1), 0);
        take(Along(at, {q->X3, q->Y3, q->Z3}, 1), 0);
        take(Along(at, {q->X4, q->Y4, q->Z4}, 1), 0);
        break;
      }
      case TGLObjectKind::Axis: {
        const auto* a = static_cast<const TGLAxis*>(obj);
        TGLVector dir = a->FDirection;
        dir.Normalize();
        take(at, a->FBaseRadius);
        // The head is twice the shaft's width and the label stands at the tip.
        take(Along(at, dir, a->FHeight), std::max(2 * a->FBaseRadius, a->Text.empty() ? 0.0f : 0.5f));
        break;
      }
      case TGLObjectKind::Surface:
        if (obj->Visible()) {
          const auto* s = static_cast<const TGlSurface*>(obj);
          // The box of the triangles drawn: the sampled box is wider by several Angstrom and
          // would leave the surface small in the middle.  Without triangles, the sampled box.
          float lo[3] = {s->xmin, s->ymin, s->zmin}, hi[3] = {s->xmax, s->ymax, s->zmax};
          const TTriangleMesh& mesh = s->Mesh();
          if (!mesh.Empty()) {
            float mlo[3], mhi[3];
            for (int k = 0; k < 3; ++k) {
              mlo[k] = std::numeric_limits<float>::max();
              mhi[k] = std::numeric_limits<float>::lowest();
            }
            const float* v = mesh.Vertices.data();
            // Only whole x, y, z triples are read (one or two trailing floats are ignored), and
            // each non-finite coordinate is skipped on its own axis.
            for (size_t i = 0, n = mesh.Vertices.size(); i + 2 < n; i += 3)
              for (int k = 0; k < 3; ++k)
                if (std::isfinite(v[i + k])) {
                  mlo[k] = std::min(mlo[k], v[i + k]);
                  mhi[k] = std::max(mhi[k], v[i + k]);
                }
            // An axis that never saw a finite value keeps lo = max > hi, so the sampled box is
            // kept whole rather than mixed with a half-found mesh box.
            if (mlo[0] <= mhi[0] && mlo[1] <= mhi[1] && mlo[2] <= mhi[2])
              for (int k = 0; k < 3; ++k) {
                lo[k] = mlo[k];
                hi[k] = mhi[k];
              }
          }
          // The three low bits of k pick lo or hi per axis: k = 5 (bits 1 and 4) gives the corner
          // (hi x, lo y, hi z); all eight corners are offset by the object's position.
          for (int k = 0; k < 8; ++k)
            take(Along(at, {k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]}, 1), 0);
        }
        break;
    }
  }
  return out;
}

// Each point widens the box by its radius on every axis. Example: a sphere at x = 2 with R = 1 and
// a line end at x = -1 give lo = -1, hi = 3, centre x = 1.
bool ContentsCentre(const std::vector<TContentPoint>& points, TGLVector& centre) {
  if (points.empty()) return false;
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const TContentPoint& c : points) {
    const float v[3] = {c.P.X, c.P.Y, c.P.Z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v[k] - c.R);
      hi[k] = std::max(hi[k], v[k] + c.R);
    }
  }
  centre = TGLVector((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
  return true;
}

// Works on a copy of the camera, so the scene's camera is not touched. Each point is probed at its
// centre and at R along the camera's X and Y vectors both ways, and the largest normalised window
// offset (-1..1) across all probes is kept.
double ViewAngleFor(const std::vector<TContentPoint>& points, TGLScene& scene, int width, int height, double fill) {
  // Also catches a NaN fill, since every comparison with NaN is false.
  if (!(fill > 0)) return 0;
  TSceneCamera cam = scene.Camera;
  cam.SetSize(std::max(width, 1), std::max(height, 1));
  const TMat4 mv = cam.ModelViewMatrix(), pr = cam.ProjectionMatrix();
  const TGLVector sx = cam.GetXVectors(), sy = cam.GetYVectors();
  const TGLVector offsets[5] = {{0, 0, 0}, sx, {-sx.X, -sx.Y, -sx.Z}, sy, {-sy.X, -sy.Y, -sy.Z}};
  double worst = 0;
  bool any = false;
  for (const TContentPoint& c : points)
    for (const TGLVector& o : offsets) {
      const TGLVector q = Along(c.P, o, c.R);
      // In eye space the camera looks down -Z, so only points with negative Z lie in front of it.
      if (!(Mat4TransformPoint(mv, q).Z < 0)) continue;  // behind the eye: no angle shows it
      TGLVector win;
      if (!ProjectPoint(mv, pr, cam.FWidth, cam.FHeight, q, win)) continue;
      const double nx = 2.0 * win.X / cam.FWidth - 1, ny = 2.0 * win.Y / cam.FHeight - 1;
      worst = std::max({worst, std::abs(nx), std::abs(ny)});
      any = true;
    }
  if (!any || !(worst > 0)) return 0;
  // Window offsets from the centre scale with 1 / tan(angle / 2).
  const double half = cam.DrawnZoom() * kPi / 360;
  const double t = std::tan(half) * worst / fill;
  const double angle = 2 * std::atan(t) * 180 / kPi;
  return std::isfinite(angle) && angle > 0 ? angle : 0;
}

}  // namespace

bool SceneContentsCentre(TGLScene& scene, TGLVector& centre) { return ContentsCentre(ContentPoints(scene), centre); }

double FitSceneViewAngle(TGLScene& scene, int width, int height, double fill) {
  return ViewAngleFor(ContentPoints(scene), scene, width, height, fill);
}

bool FitSceneToContents(TGLScene& scene, int width, int height, double fill) {
  // The points stand in the model's own coordinates: moving the model does not move them.
  const std::vector<TContentPoint> points = ContentPoints(scene);
  TGLVector centre;
  if (!ContentsCentre(points, centre)) return false;
  // The camera looks at its view point: the contents' centre is moved there.
  const TGLVector& view = scene.Camera.FPointofView;
  const TGLVector origin = scene.Camera.FPointofOrgin;
  // The origin must be set before ViewAngleFor, whose projection depends on it. Example: view
  // point (0,0,0) and centre (1,2,3) give origin (-1,-2,-3).
  scene.Camera.FPointofOrgin = TGLVector(view.X - centre.X, view.Y - centre.Y, view.Z - centre.Z);
  const double angle = ViewAngleFor(points, scene, width, height, fill);
  if (!(angle > 0)) {
    scene.Camera.FPointofOrgin = origin;
    return false;
  }
  scene.Camera.SetZoomFactor(angle);
  return true;
}

// ---- the fitter -------------------------------------------------------------------------------

struct TSceneFitter::TState {
  TGLPanel1* Panel = nullptr;
  std::function<TGLScene&()> Scene;
  bool Pending = false;
  double LastFit = 0;  // the view angle of the last fit (0: none yet)

  void Fit(int width, int height) {
    // Cleared first, so a failed fit is not retried at every paint.
    Pending = false;
    TGLScene& scene = Scene();
    // The zoom steps taken since the last fit stay with the new one.
    const double ratio = LastFit > 0 ? double(scene.ZoomFactor()) / LastFit : 1.0;
    if (!FitSceneToContents(scene, width, height)) return;
    // Dragging then turns the contents about their own centre, which now lies at the view point.
    scene.Camera.FPointofRotation = scene.Camera.FPointofView;
    LastFit = scene.ZoomFactor();
    scene.Camera.SetZoomFactor(LastFit * ratio);
  }
  void FitPanel() {
    const qreal dpr = Panel->devicePixelRatioF();
    // Widget size times the device pixel ratio, rounded, so the fit matches the size the panel
    // paints with.
    Fit(int(Panel->width() * dpr + 0.5), int(Panel->height() * dpr + 0.5));
  }
};

TSceneFitter::TSceneFitter(TGLPanel1* panel, std::function<TGLScene&()> scene)
    : state_(std::make_shared<TState>()) {
  state_->Panel = panel;
  state_->Scene = std::move(scene);
  if (!panel) return;
  // The existing paint hook is kept and runs first, so the fit happens after the painting it
  // chains.
  auto previous = panel->OnPaint;
  // The hook outlives the fitter on the panel; once the state is gone, lock fails and the hook
  // only paints.
  const std::weak_ptr<TState> weak = state_;
  panel->OnPaint = [weak, previous] {
    if (previous) previous();
    if (const std::shared_ptr<TState> state = weak.lock())
      if (state->Pending) state->FitPanel();
  };
}

TSceneFitter::~TSceneFitter() = default;

void TSceneFitter::Request() { state_->Pending = true; }
bool TSceneFitter::Pending() const { return state_->Pending; }
bool TSceneFitter::Fitted() const { return state_->LastFit > 0; }

void TSceneFitter::FitIfPending(int width, int height) {
  if (state_->Pending) state_->Fit(width, height);
}

void TSceneFitter::FitPanelIfPending() {
  if (state_->Pending && state_->Panel) state_->FitPanel();
}

// With LastFit at 0, the next fit's ratio is 1 and starts from the scene's own zoom.
void TSceneFitter::Forget() {
  state_->Pending = false;
  state_->LastFit = 0;
}

}  // namespace zt
