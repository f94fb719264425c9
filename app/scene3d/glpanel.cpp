/*
 * Hosts a TGLScene in a QOpenGLWidget: picks one surface format for all panels, passes size,
 * paint, mouse and wheel input to the scene, and ties the scene's GL resources to the widget's
 * context. initializeGL resets the scene's GL state and connects the context's aboutToBeDestroyed
 * signal to ReleaseContextResources, so display lists and buffers are freed while that context can
 * still be made current. The destructor does the same release before the base class destroys the
 * context. Picture grabs the framebuffer and makes it opaque, and SaveToFile and SaveToClipBoard
 * both work from it.
 */
#include "app/scene3d/glpanel.h"

#include <GL/gl.h>

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QWheelEvent>

#include "core/atomicfile.h"

namespace zt {

QSurfaceFormat TGLPanel1::PanelFormat() {
  // A function-local static, so the lambda runs once, on the first call, and every panel gets the
  // same format. The probing needs a working display at that moment.
  static const QSurfaceFormat chosen = [] {
    QSurfaceFormat fmt;
    fmt.setRenderableType(QSurfaceFormat::OpenGL);
    fmt.setVersion(2, 1);
    fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
    fmt.setDepthBufferSize(24);
    fmt.setStencilBufferSize(8);
    fmt.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    // Tries 4 samples, then 2. For each it makes a throwaway context and offscreen surface and
    // reads the sample limit. For example, with a limit of 2 the 4-sample try fails the check and
    // the 2-sample format is returned. If neither count works, the format has 0 samples.
    for (int samples : {4, 2}) {
      fmt.setSamples(samples);
      QOpenGLContext ctx;
      ctx.setFormat(fmt);
      if (!ctx.create()) continue;
      QOffscreenSurface surface;
      surface.setFormat(ctx.format());
      surface.create();
      // glGetIntegerv reads the current context, so the probe context must be made current first.
      // A failure to create or make current skips to the next count.
      if (!surface.isValid() || !ctx.makeCurrent(&surface)) continue;
      GLint maxSamples = 0;
      glGetIntegerv(0x8D57 /* GL_MAX_SAMPLES */, &maxSamples);
      ctx.doneCurrent();
      if (maxSamples >= samples) return fmt;
    }
    fmt.setSamples(0);
    return fmt;
  }();
  return chosen;
}

TGLPanel1::TGLPanel1(QWidget* parent) : QOpenGLWidget(parent), scene_(std::make_unique<TGLScene>()) {
  setCursor(Qt::PointingHandCursor);
  // A QOpenGLWidget uses the format set before its context is created, so this comes before the
  // first show.
  setFormat(PanelFormat());
  scene_->EnableLighting();
  scene_->AddLightSource(std::make_unique<TGLLightSource>(Light1Position));
  scene_->AddLightSource(std::make_unique<TGLLightSource>(Light2Position));
  // Refresh only schedules a repaint through update(), so many Refresh calls from input handlers
  // merge into one paint.
  scene_->OnRefresh = [this] { update(); };
  scene_->Resize(width(), height());
}

TGLPanel1::~TGLPanel1() {
  // The base class destroys the context after this destructor: no call may come back here.
  if (context()) disconnect(context(), nullptr, this, nullptr);
  // The display lists go with the context; delete them while it is still there.
  if (context() && isValid()) {
    makeCurrent();
    scene_->ReleaseGL();
    doneCurrent();
  }
}

void TGLPanel1::ReleaseContextResources() {
  makeCurrent();
  scene_->ReleaseGL();
  doneCurrent();
}

void TGLPanel1::initializeGL() {
  // Counts every call, including calls for a re-created context.
  ++initCount_;
  // A re-created context (reparenting, docking) starts without the old lists: rebuild them
  // from the scene on the next paint.
  scene_->InitializeGL();
  // UniqueConnection stops a second call on the same context from connecting twice. A new context
  // gets its own connection.
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TGLPanel1::ReleaseContextResources,
          Qt::UniqueConnection);
}

void TGLPanel1::resizeGL(int w, int h) {
  const qreal dpr = devicePixelRatioF();
  // Qt passes logical sizes, but the scene works in device pixels, rounded to the nearest one. For
  // example, 300×200 at a ratio of 1.5 becomes 450×300.
  scene_->Resize(int(w * dpr + 0.5), int(h * dpr + 0.5));
  scene_->Refresh();
}

void TGLPanel1::paintGL() {
  if (OnPaint) OnPaint();
  const qreal dpr = devicePixelRatioF();
  // The size is set again on every frame, so the camera always matches the widget's current size
  // and pixel ratio.
  scene_->Resize(int(width() * dpr + 0.5), int(height() * dpr + 0.5));
  // false: no swap here, because QOpenGLWidget composes its own framebuffer.
  scene_->Paint(false);
  glFlush();
  glFinish();
}

void TGLPanel1::mousePressEvent(QMouseEvent* e) {
  QOpenGLWidget::mousePressEvent(e);
  const QPoint p = e->position().toPoint();
  // A press with any button anchors the rotation, but only left-button moves turn the model.
  scene_->RotateStart(p.x(), p.y());
  scene_->Refresh();
}

void TGLPanel1::mouseMoveEvent(QMouseEvent* e) {
  QOpenGLWidget::mouseMoveEvent(e);
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QPoint p = e->position().toPoint();
  // The repaint is asked for only when RotateMove reports that the view changed.
  if (scene_->RotateMove(p.x(), p.y())) scene_->Refresh();
}

void TGLPanel1::mouseReleaseEvent(QMouseEvent* e) {
  QOpenGLWidget::mouseReleaseEvent(e);
  scene_->RotateStop();
  scene_->Refresh();
}

void TGLPanel1::wheelEvent(QWheelEvent* e) {
  // Uses the vertical delta, or the horizontal one when the vertical is zero. Every event zooms by
  // the same 1.02 step whatever its size, so deltas of 120 and 15 give the same zoom.
  const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
  if (delta == 0) {
    // An event with no delta goes to the base class and is not accepted here.
    QOpenGLWidget::wheelEvent(e);
    return;
  }
  if (delta > 0)
    scene_->Zoom(1.02);
  else
    scene_->Zoom(1 / 1.02);
  if (OnMouseWheel) OnMouseWheel(delta);
  e->accept();
}

// The step is multiplied by fact: ZoomIn(2) calls Zoom(2.04), and ZoomOut(2) calls Zoom(1/2.04).
void TGLPanel1::ZoomIn(double fact) { scene_->Zoom(1.02 * fact); }

void TGLPanel1::ZoomOut(double fact) { scene_->Zoom(1 / (1.02 * fact)); }

QImage TGLPanel1::Picture() {
  QImage img = grabFramebuffer();
  return ForceOpaque(img);
}

bool TGLPanel1::SaveToFile(const QString& fileName, QString* why) {
  const auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  const QImage img = Picture();
  if (img.isNull()) return fail(QStringLiteral("The picture could not be taken."));
  // Encoded in memory, then written through the atomic writer: a full disk or a file-size limit
  // leaves the old picture as it was.
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The lower-cased suffix names the Qt image format, so "a.PNG" is written as png. An unknown
  // suffix makes write fail, and its errorString becomes the reason.
  QImageWriter writer(&buffer, suffix.isEmpty() ? QByteArray("bmp") : suffix.toLatin1());
  if (!writer.write(img)) return fail(writer.errorString());
  try {
    // AtomicWriteFile reports failure by throwing. The exception text becomes the reason.
    AtomicWriteFile(fileName.toStdString(), bytes.toStdString());
  } catch (const std::exception& e) {
    return fail(QString::fromStdString(e.what()));
  }
  return true;
}

void TGLPanel1::SaveToClipBoard() {
  const QImage img = Picture();
  // Nothing is copied when the picture is null or there is no clipboard.
  if (!img.isNull() && QGuiApplication::clipboard()) QGuiApplication::clipboard()->setImage(img);
}

}  // namespace zt
