// The OpenGL scene as the views see it: the scene-list interface of density3d/sceneviews.h over
// a TGLScene, which it does not own.
#pragma once

#include "app/scene3d/glscene.h"
#include "density3d/sceneviews.h"

namespace zt {

class TGLSceneList : public ISceneList {
 public:
  explicit TGLSceneList(TGLScene& scene) : scene_(scene) {}

  void AddSceneObject(TGLObject* object) override { scene_.AddObject(object); }
  void ClearSceneObjects() override { scene_.Objects().Clear(); }
  void SetSceneOrigin(const TGL4DVector& origin) override {
    scene_.SetPointofOrgin(TGLVector(origin.X, origin.Y, origin.Z));
  }
  void RefreshScene() override { scene_.Refresh(); }

  TGLScene& Scene() const { return scene_; }

 private:
  TGLScene& scene_;
};

}  // namespace zt
