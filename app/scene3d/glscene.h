// The 3D viewer behind every OpenGL panel: a list of scene objects (owned by the views), up to
// two lights, its own copy of the display options, the coordinate axes and the 3D text, drawn
// with a perspective camera on the fixed-function pipeline.
//
// The scene takes no widget: it draws into whatever context is current, at the size it was
// given (Resize).  GL resources (display lists of the glyphs) are made lazily in the current
// context; InitializeGL forgets those of a context that has gone, so a re-created context
// (reparenting, docking) draws again from the CPU-side scene.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "density3d/camera.h"
#include "density3d/sceneobjects.h"
#include "density3d/sceneoptions.h"

namespace zt {

class TTextDrawer;

enum TRotMode {
  rmFlexAxis, rmArcBall, rmMove, rmDepthMove, rmRotX, rmRotY, rmRotZ, rmRotCoordX, rmRotCoordY, rmRotCoordZ,
  rmZoomPlus, rmZoomMinus, rmNothing, rmSelect, rmColorPick
};

class TGLScene {
 public:
  TGLScene();
  ~TGLScene();
  TGLScene(const TGLScene&) = delete;
  TGLScene& operator=(const TGLScene&) = delete;

  // ---- objects and lights
  TGLObjects& Objects() { return FObjects; }
  void AddObject(TGLObject* obj) { FObjects.Add(obj); }
  void RemoveObject(TGLObject* obj) { FObjects.Remove(obj); }
  TGLObject* GetObject(int i) const { return FObjects.GetItems(i); }
  // The scene owns the light from now on.
  void AddLightSource(std::unique_ptr<TGLLightSource> light) { FLightSources.Add(std::move(light)); }
  TGLLightSources& LightSources() { return FLightSources; }
  void EnableLighting() { FLighting = true; }
  bool Lighting() const { return FLighting; }

  // ---- options
  // Copies the options (through their stored form) and sets the axes' radius, length and
  // colours from them.  Callers then Refresh.
  void SetOptions(const TOptScene3D& options);
  TOptScene3D& OptScene3D() { return *FOptScene3D; }
  // Background from a colour; the clear colour's alpha is always 0.
  void SetBackgroung(TColor color);
  void SetBackgroung(float r, float g, float b, float a);
  // Grey levels of the lights.
  void SetLightAmbient(double v) { FOptScene3D->LightAmbient = v; }
  void SetLightDiffuse(double v) { FOptScene3D->LightDiffuse = v; }
  void SetLightSpecular(double v) { FOptScene3D->LightSpecular = v; }
  TGLAxes& Axes() { return FGLAxes; }

  // ---- camera
  TSceneCamera Camera;
  float ZoomFactor() const { return Camera.ZoomFactor(); }
  // Clamped to 1..180, then Refresh.
  void SetZoomFactor(double value);
  void Zoom(double factor) { SetZoomFactor(double(Camera.ZoomFactor()) / factor); }
  void RotateStart(int x, int y) { Camera.RotateStart(x, y); }
  bool RotateMove(int x, int y) { return Camera.RotateMove(x, y); }
  void RotateStop() { Camera.RotateStop(); }
  void PositionCamera(const TGLVector& camera, const TGLVector& center, const TGLVector& up, const TGLVector& por) {
    Camera.PositionCamera(camera, center, up, por);
  }
  void SetPointofCamera(const TGLVector& p) { Camera.FPointofCamera = p; }
  void SetPointofView(const TGLVector& p) { Camera.FPointofView = p; }
  void SetPointofRotation(const TGLVector& p) { Camera.FPointofRotation = p; }
  void SetPointofOrgin(const TGLVector& p) { Camera.FPointofOrgin = p; }
  TGLVector GetXVectors() const { return Camera.GetXVectors(); }
  TGLVector GetYVectors() const { return Camera.GetYVectors(); }
  TGLVector GetZVectors() const { return Camera.GetZVectors(); }
  TGLVector OGLPanelPos(const TGLVector& pos) const { return Camera.OGLPanelPos(pos); }
  TRotMode FRotMode = rmFlexAxis;

  // ---- drawing
  int Width() const { return Camera.FWidth; }
  int Height() const { return Camera.FHeight; }
  void Resize(int width, int height) { Camera.SetSize(width, height); }
  // Called by Refresh: the host invalidates its window (draws at the next paint).
  std::function<void()> OnRefresh;
  // Called by Paint(true) to swap the buffers of the host.
  std::function<void()> OnSwap;
  void Refresh() {
    if (OnRefresh) OnRefresh();
  }
  // Forgets the GL resources of a context that has gone (call with the new one current).
  void InitializeGL();
  // Deletes the GL resources of the current context (before it is destroyed).
  void ReleaseGL();
  // Draws the scene into the current framebuffer at (0, 0, Width, Height).
  void Paint(bool doSwap = false);
  // Renders the scene into an offscreen framebuffer of Width x Height in the current context
  // and reads it back: the first row read (the bottom of the picture) becomes the last row of
  // the image.  Every pixel is opaque.  A null image when no context is current.
  QImage GetBitMap();
  // Copies GetBitMap to the clipboard.
  void SaveToClipBoard();

  // ---- GL helpers used while drawing (a context must be current)
  // Multiplies by the inverse of the camera's rotation: what follows faces the viewer.
  void ApplyInvers() const;
  // Multiplies by a rotation whose third axis is the normalised direction.
  static void Orient(const TGLVector& direction);

  double FMaxFor4D = 0;
  int F4DModeEnabled = 0;  // 0 surfaces, 1 point clouds, 2 both
  bool FShow3DText = true;

 private:
  void SetupLights();
  void Render();
  void LightingOn() const;
  void DrawSphere(const TGLSphere& s);
  void DrawCylinder(const TGLCylinder& c);
  void DrawLine(const TGLLine& l);
  void DrawQuad(const TGLQuad& q);
  void DrawAxis(const TGLAxis& a, bool withLabel);
  void DrawSurface(TGlSurface& s);
  void DrawPointCloud(const TGlSurface& s);

  // A surface's mesh in GL buffers of the current context: positions, normals and colours in
  // one, the back-to-front triangle order in another.  Each is sent again only when what it
  // copies changed (the mesh or the colours, the order); buffers of surfaces that were not
  // drawn in a frame are deleted after it.
  struct TSurfaceBuffers {
    unsigned VertexBuffer = 0, IndexBuffer = 0;
    uint64_t MeshStamp = 0;
    size_t VertexCount = 0;
    uint32_t PlusRGBA = 0, MinusRGBA = 0;
    int SortCount = -1;
    bool Drawn = false;
  };
  bool DrawSurfaceFromBuffers(TGlSurface& s, const uint8_t* plusRGBA, const uint8_t* minusRGBA);
  static void FillSurfaceColors(const TGlSurface& s, const uint8_t* plusRGBA, const uint8_t* minusRGBA,
                                std::vector<uint8_t>& out);
  void DropSurfaceBuffers(bool deleteThem);
  std::unordered_map<const TGlSurface*, TSurfaceBuffers> surfaceBuffers_;
  const void* buffersContext_ = nullptr;  // the context the buffers belong to

  TGLObjects FObjects;
  TGLLightSources FLightSources;
  bool FLighting = false;
  std::unique_ptr<TOptScene3D> FOptScene3D;
  TGLAxes FGLAxes;
  std::unique_ptr<TTextDrawer> TextDrawer;
  std::vector<uint8_t> colorScratch_;
};

// Every pixel of the image made opaque (alpha 255), in place; the format becomes RGB32.
QImage ForceOpaque(QImage image);

}  // namespace zt
