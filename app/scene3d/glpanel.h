// The window control that hosts a 3D scene: an OpenGL widget with a compatibility-profile
// context (version 2.1, depth 24, 4 samples falling back to 2 and 0) that owns its scene,
// draws it, turns the model under the left mouse button, zooms with the wheel, and saves or
// copies the picture.
#pragma once

#include <QImage>
#include <QOpenGLWidget>
#include <QString>

#include <functional>
#include <memory>

#include "app/scene3d/glscene.h"

namespace zt {

class TGLPanel1 : public QOpenGLWidget {
  Q_OBJECT
 public:
  explicit TGLPanel1(QWidget* parent = nullptr);
  ~TGLPanel1() override;

  // The scene is made with the panel (lighting on, two lights at Light1Position and
  // Light2Position) and lives as long as the panel; its GL resources follow the context.
  TGLScene* GLScene() const { return scene_.get(); }

  TGL4DVector Light1Position{700, 550, 1000, 1};
  TGL4DVector Light2Position{-800, 800, 1000, 1};

  // Called before the scene is drawn, with the context current.
  std::function<void()> OnPaint;
  // Called after the panel zoomed for a wheel turn, with the wheel's angle delta.
  std::function<void(int)> OnMouseWheel;

  // GLScene.Zoom(1.02 x f) and GLScene.Zoom(1 / (1.02 x f)).
  void ZoomIn(double fact);
  void ZoomOut(double fact);
  // The rendered picture at the panel's client size, every pixel opaque.
  QImage Picture();
  // Saves Picture() whole or not at all (the old file stays on failure); the format follows the
  // file's suffix (".bmp" when there is none).  False with the reason in `why` when given.
  bool SaveToFile(const QString& fileName, QString* why = nullptr);
  void SaveToClipBoard();

  // How often the context was (re)initialised (tests of re-created contexts).
  int InitCount() const { return initCount_; }

  // The surface format the panels ask for: the best of 4, 2 and 0 samples that a context of
  // this display can give.
  static QSurfaceFormat PanelFormat();

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void ReleaseContextResources();

  std::unique_ptr<TGLScene> scene_;
  int initCount_ = 0;
};

}  // namespace zt
