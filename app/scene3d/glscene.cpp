/*
 * Draws the scene with the fixed-function OpenGL pipeline. Paint sets the viewport, projection and
 * camera and places the lights, then Render draws the option axes and every object by kind.
 * Surfaces are drawn from vertex and index buffer objects cached per surface in surfaceBuffers_,
 * all belonging to the one context in buffersContext_. A surface's vertex data is rebuilt when its
 * mesh stamp, vertex count or colours change, and its entry is dropped when a Render does not draw
 * it. Without buffer support, or when an upload fails, client arrays are used. InitializeGL
 * forgets the buffer names of a lost context without deleting them, while ReleaseGL deletes them
 * with the context current. GetBitMap renders into an offscreen framebuffer and reads it back.
 */
#include "app/scene3d/glscene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/scene3d/textdrawer.h"

#ifndef GL_MULTISAMPLE
// Values of the standard enums, for GL headers that lack them.
#define GL_MULTISAMPLE 0x809D
#endif
#ifndef GL_FRAMEBUFFER_BINDING
#define GL_FRAMEBUFFER_BINDING 0x8CA6
#endif

namespace zt {

namespace {
constexpr float kHalf = 0.5f;
// 3 position floats (12 bytes), 3 normal floats (12) and 4 colour bytes give 28. The parts sit at
// offsets 0, 12 and 24.
constexpr int kSurfaceVertexBytes = 28;  // position, normal (floats), colour (bytes)

void SetMaterial(GLenum face, GLenum what, const TGLColor& c) { glMaterialfv(face, what, c.data()); }

uint8_t ToByte(float v) { return uint8_t(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

// Sets the alpha byte of every ARGB32 pixel to 0xFF, then drops the alpha channel. A null image
// comes back unchanged.
QImage ForceOpaque(QImage image) {
  if (image.isNull()) return image;
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] |= 0xFF000000u;
  }
  return image.convertToFormat(QImage::Format_RGB32);
}

TGLScene::TGLScene() : FOptScene3D(NewOptScene3D()), TextDrawer(std::make_unique<TTextDrawer>()) {}

TGLScene::~TGLScene() {
  // Surface buffers can be large; free them when their context is still the current one.
  if (buffersContext_ && QOpenGLContext::currentContext() == buffersContext_) DropSurfaceBuffers(true);
}

// Copies the options, then gives all three axis objects the option radius (equal base and top, so
// a plain shaft), the axis length and the per-axis colours.
void TGLScene::SetOptions(const TOptScene3D& options) {
  FOptScene3D->Assign(options);
  const TOptScene3DAxis& ax = *FOptScene3D->OptScene3DAxis;
  for (TGLAxis* a : {FGLAxes.Xaxis.get(), FGLAxes.Yaxis.get(), FGLAxes.Zaxis.get()}) {
    a->FBaseRadius = float(ax.Radius);
    a->FTopRadius = float(ax.Radius);
    a->FHeight = float(ax.AxisLength);
  }
  FGLAxes.Xaxis->SetColor(ax.ColorX);
  FGLAxes.Yaxis->SetColor(ax.ColorY);
  FGLAxes.Zaxis->SetColor(ax.ColorZ);
}

void TGLScene::SetBackgroung(TColor color) { FOptScene3D->OptScene3DWorkArea->BackGroundColor = color; }

void TGLScene::SetBackgroung(float r, float g, float b, float /*a*/) {
  // Alpha is ignored, and the colour is stored as clamped, rounded bytes.
  FOptScene3D->OptScene3DWorkArea->BackGroundColor = RGBToColor(ToByte(r), ToByte(g), ToByte(b));
}

void TGLScene::SetZoomFactor(double value) {
  Camera.SetZoomFactor(value);
  Refresh();
}

void TGLScene::InitializeGL() {
  // The lists of an earlier context are gone with it; new ones are built on first use.
  TextDrawer->ForgetGL();
  // false: the old names are forgotten, not deleted, since their context is gone.
  DropSurfaceBuffers(false);
}

void TGLScene::ReleaseGL() {
  TextDrawer->ReleaseGL();
  DropSurfaceBuffers(true);
}

void TGLScene::ApplyInvers() const {
  // Multiplies the current matrix by Mat4InverseRotation of the camera matrix. It is used before
  // labels, flat sphere outlines and light placement.
  const TMat4 inv = Mat4InverseRotation(Camera.CameraMatrix);
  glMultMatrixf(inv.data());
}

// Builds an orthonormal basis with z along direction, x from GetNormalTo (or (1,0,0) when that
// gives none) and y = z × x. The columns map local z onto direction, which is the axis gluCylinder
// draws along.
void TGLScene::Orient(const TGLVector& direction) {
  TGLVector z = direction;
  z.Normalize();
  TGLVector x = z.GetNormalTo().value_or(TGLVector(1, 0, 0));
  x.Normalize();
  const TGLVector y = z.CrossProduct(x);
  const GLfloat m[16] = {x.X, x.Y, x.Z, 0, y.X, y.Y, y.Z, 0, z.X, z.Y, z.Z, 0, 0, 0, 0, 1};
  glMultMatrixf(m);
}

void TGLScene::LightingOn() const {
  if (FLighting) glEnable(GL_LIGHTING);
}

void TGLScene::SetupLights() {
  if (!FLighting) return;
  const TOptScene3D& o = *FOptScene3D;
  const float d = float(o.LightDiffuse), s = float(o.LightSpecular), a = float(o.LightAmbient);
  const GLfloat diffuse[4] = {d, d, d, 0}, specular[4] = {s, s, s, 0}, ambient[4] = {a, a, a, 1};
  const GLfloat specular2[4] = {s * kHalf, s * kHalf, s * kHalf, 0};
  // Only the first two sources set light parameters. Light 0 gets diffuse, specular and ambient;
  // light 1 gets only half the specular (0.8 gives 0.4). Positions are transformed by the
  // modelview matrix in force at glLightfv.
  for (int i = 0; i < FLightSources.Count(); ++i) {
    glPushMatrix();
    GLfloat pos[4];
    FLightSources.GetItems(i)->Position.ToArray(pos);
    if (i == 0) {
      glEnable(GL_LIGHT0);
      glLightfv(GL_LIGHT0, GL_POSITION, pos);
      glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
      glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
      glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    } else if (i == 1) {
      glEnable(GL_LIGHT1);
      glLightfv(GL_LIGHT1, GL_POSITION, pos);
      glLightfv(GL_LIGHT1, GL_SPECULAR, specular2);
    }
    glMaterialfv(GL_FRONT, GL_AMBIENT, o.MaterialAmbient.data());
    glMaterialfv(GL_FRONT, GL_DIFFUSE, o.MaterialDiffuse.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, o.MaterialSpecular.data());
    // Kept to 0–128, the range GL accepts for shininess.
    glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(o.MaterialShininess, 0.0f, 128.0f));
    glMaterialfv(GL_FRONT, GL_EMISSION, o.MaterialEmission.data());
    glPopMatrix();
  }
}

void TGLScene::Paint(bool doSwap) {
  // Negative camera sizes become an empty viewport.
  const int w = std::max(Camera.FWidth, 0), h = std::max(Camera.FHeight, 0);
  glViewport(0, 0, w, h);
  const TGLColor bg = ColorToGL(FOptScene3D->OptScene3DWorkArea->BackGroundColor, 0.0f);
  glClearColor(bg[0], bg[1], bg[2], 0.0f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(Camera.DrawnZoom(), Camera.Aspect(), kSceneZNear, kSceneZFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glLoadMatrixf(Camera.CameraMatrix.data());
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (FLighting) glEnable(GL_LIGHTING);
  // The push and pop keep ApplyInvers to the light positions only. The objects drawn later use the
  // plain camera matrix.
  glPushMatrix();
  ApplyInvers();
  SetupLights();
  glPopMatrix();

  glShadeModel(GL_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glEnable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  // All objects are drawn relative to the camera's FPointofOrgin.
  glTranslatef(Camera.FPointofOrgin.X, Camera.FPointofOrgin.Y, Camera.FPointofOrgin.Z);
  glEnable(GL_MULTISAMPLE);
  Render();
  glFlush();
  // The swap callback runs only when the caller asks for it; the panel passes false.
  if (doSwap && OnSwap) OnSwap();
}

void TGLScene::Render() {
  // Each surface's Drawn flag is cleared here and set again by DrawSurfaceFromBuffers. Entries
  // still false at the end are deleted below.
  for (auto& [surface, b] : surfaceBuffers_) b.Drawn = false;
  FObjects.SortByTransporency();
  const TOptScene3DAxis& ax = *FOptScene3D->OptScene3DAxis;
  if (ax.Visible)
    for (TGLAxis* a : {FGLAxes.Xaxis.get(), FGLAxes.Yaxis.get(), FGLAxes.Zaxis.get()}) {
      glPushMatrix();
      DrawAxis(*a, ax.ShowLabels);
      glPopMatrix();
    }
  for (TGLObject* obj : FObjects.Items()) {
    glPushMatrix();
    // The Visible check applies to spheres, cylinders and lines only. Quads, axis objects and
    // surfaces are drawn whatever their flag.
    switch (obj->Kind()) {
      case TGLObjectKind::Sphere:
        if (obj->Visible()) DrawSphere(static_cast<const TGLSphere&>(*obj));
        break;
      case TGLObjectKind::Cylinder:
        if (obj->Visible()) DrawCylinder(static_cast<const TGLCylinder&>(*obj));
        break;
      case TGLObjectKind::Line:
        if (obj->Visible()) DrawLine(static_cast<const TGLLine&>(*obj));
        break;
      case TGLObjectKind::Quad:
        DrawQuad(static_cast<const TGLQuad&>(*obj));
        break;
      case TGLObjectKind::Axis:
        DrawAxis(static_cast<const TGLAxis&>(*obj), true);
        break;
      case TGLObjectKind::Surface:
        DrawSurface(static_cast<TGlSurface&>(*obj));
        break;
    }
    glPopMatrix();
  }
  // Buffers of surfaces gone from the scene (or not drawn) go too.
  for (auto it = surfaceBuffers_.begin(); it != surfaceBuffers_.end();)
    if (!it->second.Drawn && buffersContext_ && QOpenGLContext::currentContext() == buffersContext_) {
      QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
      f->glDeleteBuffers(1, &it->second.VertexBuffer);
      f->glDeleteBuffers(1, &it->second.IndexBuffer);
      it = surfaceBuffers_.erase(it);
    } else {
      ++it;
    }
}

void TGLScene::DrawSphere(const TGLSphere& s) {
  const TOptScene3DAtoms& at = *FOptScene3D->OptScene3DAtoms;
  const TGLColor& c = s.GLColor();
  // A radius of 0 or less skips the ball, but its text can still be drawn.
  if (s.FRadius > 0) {
    glPushMatrix();
    glTranslatef(s.Position().X, s.Position().Y, s.Position().Z);
    SetMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
    // ColorStyle above 0 draws unlit in the object's glColor. With the camera rotation undone, the
    // outline rings lie relative to the view. Style 2 adds one ring in the view plane and two
    // tilted ones.
    const bool flat = at.ColorStyle > 0;
    if (flat) {
      glDisable(GL_LIGHTING);
      ApplyInvers();
      if (at.ColorStyle == 2) {
        glLineWidth(float(at.BorderSize));
        const TGLColor b = ColorToGL(at.BorderColor);
        glColor3f(b[0], b[1], b[2]);
        auto circleXY = [&] {
          glBegin(GL_LINE_LOOP);
          // One segment per degree, 360 in all.
          for (int deg = 0; deg < 360; ++deg) {
            const double a = deg * M_PI / 180;
            glVertex3f(float(s.FRadius * std::cos(a)), float(s.FRadius * std::sin(a)), 0);
          }
          glEnd();
        };
        auto circleYZ = [&] {
          glBegin(GL_LINE_LOOP);
          for (int deg = 0; deg < 360; ++deg) {
            const double a = deg * M_PI / 180;
            glVertex3f(0, float(s.FRadius * std::cos(a)), float(s.FRadius * std::sin(a)));
          }
          glEnd();
        };
        circleXY();
        glPushMatrix();
        glRotatef(30, 0, 0, 1);
        glRotatef(30, 1, 0, 0);
        glRotatef(30, 0, 1, 0);
        circleYZ();
        glPopMatrix();
        glPushMatrix();
        glRotatef(-30, 0, 0, 1);
        glRotatef(30, 1, 0, 0);
        glRotatef(30, 0, 1, 0);
        circleYZ();
        glPopMatrix();
        // pi/6 taken as degrees, as the rings have always been drawn
        glRotatef(0.5235988f, 0, 0, 1);
      }
      glColor3f(c[0], c[1], c[2]);
    }
    GLUquadric* q = gluNewQuadric();
    if (q) {
      gluQuadricDrawStyle(q, GLU_FILL);
      gluQuadricNormals(q, GLU_SMOOTH);
      gluSphere(q, s.FRadius, s.FSlices, s.FStacks);
      gluDeleteQuadric(q);
    }
    // LightingOn turns lighting back on only when the scene uses lighting.
    if (flat) LightingOn();
    glPopMatrix();
  }
  if (FShow3DText && !s.Text.empty()) {
    glPushMatrix();
    glTranslatef(s.Position().X, s.Position().Y, s.Position().Z);
    ApplyInvers();
    // After the inverse rotation, the text sits 0.2 beyond the radius toward the viewer, scaled by
    // 0.018 per TextSize unit (10 gives 0.18).
    glTranslatef(0, 0, s.FRadius + 0.2f);
    const float k = float(0.018 * at.TextSize);
    glScalef(k, k, k);
    glColor3f(0, 0, 0);
    glDisable(GL_LIGHTING);
    const TGLColor t = ColorToGL(at.TextColor);
    glColor3f(t[0], t[1], t[2]);
    TextDrawer->glPrint(s.Text);
    LightingOn();
    glPopMatrix();
  }
}

void TGLScene::DrawCylinder(const TGLCylinder& c) {
  const bool flat = FOptScene3D->OptScene3DBonds->ColorStyle > 0;
  const TGLColor& col = c.GLColor();
  if (flat) {
    glDisable(GL_LIGHTING);
    glColor3f(col[0], col[1], col[2]);
  }
  glTranslatef(c.Position().X, c.Position().Y, c.Position().Z);
  Orient(c.FDirection);
  // The material is set even when flat; it counts only when lighting is on.
  SetMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, col);
  GLUquadric* q = gluNewQuadric();
  if (q) {
    gluCylinder(q, c.FBaseRadius, c.FTopRadius, c.FHeight, c.FSlices, c.FStacks);
    gluDeleteQuadric(q);
  }
  if (flat) LightingOn();
}

void TGLScene::DrawLine(const TGLLine& l) {
  glDisable(GL_LIGHTING);
  glLineWidth(1);
  const TGLColor& c = l.GLColor();
  glColor4f(c[0], c[1], c[2], 1);
  glBegin(GL_LINES);
  glVertex3f(l.X1, l.Y1, l.Z1);
  glVertex3f(l.X2, l.Y2, l.Z2);
  glEnd();
  LightingOn();
}

void TGLScene::DrawQuad(const TGLQuad& q) {
  glTranslatef(q.Position().X, q.Position().Y, q.Position().Z);
  glDisable(GL_LIGHTING);
  // Half-transparent white, reset to opaque white after the quad so later glColor users start from
  // white.
  glColor4f(1, 1, 1, 0.5f);
  glBegin(GL_QUADS);
  glVertex3f(q.X1, q.Y1, q.Z1);
  glVertex3f(q.X2, q.Y2, q.Z2);
  glVertex3f(q.X3, q.Y3, q.Z3);
  glVertex3f(q.X4, q.Y4, q.Z4);
  glEnd();
  LightingOn();
  glColor4f(1, 1, 1, 1);
}

void TGLScene::DrawAxis(const TGLAxis& a, bool withLabel) {
  const TOptScene3DAxis& ax = *FOptScene3D->OptScene3DAxis;
  const TGLColor& c = a.GLColor();
  TGLVector dir = a.FDirection;
  dir.Normalize();
  glPushMatrix();
  glTranslatef(a.Position().X, a.Position().Y, a.Position().Z);
  // Style other than 0 draws a line of (1−FArrowProc)·FHeight, for example 8 for FHeight 10 and
  // FArrowProc 0.2. Style 0 draws a 9-long shaft and a cone with base 2·FBaseRadius running from 8
  // to 10.
  if (ax.Style != 0) {
    glPushMatrix();
    glLineWidth(1);
    SetMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
    const float len = (1 - a.FArrowProc) * a.FHeight;
    glBegin(GL_LINES);
    glVertex3f(0, 0, 0);
    glVertex3f(dir.X * len, dir.Y * len, dir.Z * len);
    glEnd();
    glPopMatrix();
  } else {
    Orient(a.FDirection);
    SetMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, c);
    GLUquadric* q = gluNewQuadric();
    if (q) gluCylinder(q, a.FBaseRadius, a.FTopRadius, (1 - a.FArrowProc / 2) * a.FHeight, a.FSlices, a.FStacks);
    // This pop also undoes the push at 732, so the cone's translation adds Position again. The pop
    // at 759 pairs with the push at 750.
    glPopMatrix();
    glPushMatrix();
    const float at = (1 - a.FArrowProc) * a.FHeight;
    glTranslatef(a.Position().X + dir.X * at, a.Position().Y + dir.Y * at, a.Position().Z + dir.Z * at);
    Orient(a.FDirection);
    if (q) {
      gluCylinder(q, 2 * a.FBaseRadius, 0, a.FArrowProc * a.FHeight, a.FSlices, a.FStacks);
      gluDeleteQuadric(q);
    }
  }
  glPopMatrix();
  // The label sits at the tip, Position + dir·FHeight, at half scale and in black.
  if (withLabel && !a.Text.empty()) {
    glPushMatrix();
    glTranslatef(a.Position().X + dir.X * a.FHeight, a.Position().Y + dir.Y * a.FHeight,
                 a.Position().Z + dir.Z * a.FHeight);
    ApplyInvers();
    glScalef(0.5f, 0.5f, 0.5f);
    glColor3f(0, 0, 0);
    glDisable(GL_LIGHTING);
    const TGLColor black{0, 0, 0, 1};
    SetMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, black);
    TextDrawer->glPrint(a.Text);
    LightingOn();
    glPopMatrix();
  }
}

void TGLScene::DrawPointCloud(const TGlSurface& s) {
  const TIsoLattice& L = s.Lattice();
  if (L.Points == nullptr || L.NX <= 0 || L.NY <= 0 || L.NZ <= 0) return;
  glDisable(GL_LIGHTING);
  glPointSize(2);
  glBegin(GL_POINTS);
  // The count is formed in size_t, so a large lattice does not overflow int.
  const size_t n = size_t(L.NX) * L.NY * L.NZ;
  for (size_t i = 0; i < n; ++i) {
    const TGridPoint& p = L.Points[i];
    // Values are scaled by FMaxFor4D. Positive values are drawn red with that alpha, the others
    // blue with its negation: for a maximum of 2, a value of 1 gives red 0.5 and -1 gives blue
    // 0.5.
    const float a = float(p.Value / FMaxFor4D);
    if (!(a <= 0))
      glColor4f(1, 0, 0, a);
    else
      glColor4f(0, 0, 1, -a);
    glVertex3f(p.P[0], p.P[1], p.P[2]);
  }
  glEnd();
  LightingOn();
}

void TGLScene::DrawSurface(TGlSurface& s) {
  // Mode 1 draws only the point cloud, 2 draws points and surface, 0 draws only the surface, and
  // any other mode draws nothing. Points need FMaxFor4D above 0, since it is the divisor.
  if ((F4DModeEnabled == 1 || F4DModeEnabled == 2) && FMaxFor4D > 0) DrawPointCloud(s);
  if (F4DModeEnabled != 0 && F4DModeEnabled != 2) return;
  const TOptScene3DSurface& so = *FOptScene3D->OptScene3DSurface;
  const float alpha = float(so.Transparency);
  // The plus and minus colours are taken from the options on every draw, with Transparency as
  // alpha.
  s.SetGLColor(ColorToGL(so.PlusColor, alpha));
  s.MinusColor = ColorToGL(so.MinusColor, alpha);
  const TTriangleMesh& mesh = s.Mesh();
  if (mesh.Empty()) return;
  const uint8_t pc[4] = {ToByte(s.GLColor()[0]), ToByte(s.GLColor()[1]), ToByte(s.GLColor()[2]), ToByte(alpha)};
  const uint8_t mc[4] = {ToByte(s.MinusColor[0]), ToByte(s.MinusColor[1]), ToByte(s.MinusColor[2]), ToByte(alpha)};

  glPushMatrix();
  glEnable(GL_NORMALIZE);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  // Style 1 draws wireframe and 2 draws points, any other value fills. Fill is restored at the
  // end.
  glPolygonMode(GL_FRONT_AND_BACK, so.Style == 1 ? GL_LINE : so.Style == 2 ? GL_POINT : GL_FILL);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  if (!DrawSurfaceFromBuffers(s, pc, mc)) {
    // no buffer objects: the arrays straight from memory
    const std::vector<uint32_t>& order = s.DepthOrder(GetZVectors());
    FillSurfaceColors(s, pc, mc, colorScratch_);
    glVertexPointer(3, GL_FLOAT, 0, mesh.Vertices.data());
    glNormalPointer(GL_FLOAT, 0, mesh.Normals.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colorScratch_.data());
    // Triangles are drawn in the surface's depth order. The highest index is 3·triangles − 1.
    glDrawRangeElements(GL_TRIANGLES, 0, GLuint(mesh.TriangleCount() * 3 - 1), GLsizei(order.size()),
                        GL_UNSIGNED_INT, order.data());
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_COLOR_MATERIAL);
  glPopMatrix();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

bool TGLScene::DrawSurfaceFromBuffers(TGlSurface& s, const uint8_t* pc, const uint8_t* mc) {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  if (!ctx) return false;
  QOpenGLFunctions* f = ctx->functions();
  if (!f || !f->hasOpenGLFeature(QOpenGLFunctions::Buffers)) return false;
  if (buffersContext_ != ctx) {
    // Switching context drops the names without deleting them.
    DropSurfaceBuffers(false);  // names of another context (one that is gone, or not current)
    buffersContext_ = ctx;
  }
  const TTriangleMesh& mesh = s.Mesh();
  const size_t nv = mesh.TriangleCount() * 3;
  // The vertex count must fit GLsizei and the byte size GLsizeiptr. Otherwise false sends the
  // caller to client arrays.
  if (nv > size_t(std::numeric_limits<GLsizei>::max()) ||
      nv > size_t(std::numeric_limits<GLsizeiptr>::max()) / kSurfaceVertexBytes)
    return false;
  // operator[] makes a zeroed entry on a surface's first draw. Drawn keeps the entry past this
  // Render's cleanup.
  TSurfaceBuffers& b = surfaceBuffers_[&s];
  b.Drawn = true;
  // Clears up to 32 pending errors, so the check after the uploads reports only them.
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }  // errors of earlier calls are not ours
  // Both names are generated together; a zero VertexBuffer means none exist yet.
  if (!b.VertexBuffer) {
    f->glGenBuffers(1, &b.VertexBuffer);
    f->glGenBuffers(1, &b.IndexBuffer);
  }
  f->glBindBuffer(GL_ARRAY_BUFFER, b.VertexBuffer);
  f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.IndexBuffer);
  // The four colour bytes are packed into a uint32 so a colour change is one comparison.
  uint32_t plus, minus;
  std::memcpy(&plus, pc, 4);
  std::memcpy(&minus, mc, 4);
  // Any change rebuilds the vertex data. SortCount −1 then forces the indices to be uploaded
  // again.
  if (b.MeshStamp != s.MeshStamp() || b.VertexCount != nv || b.PlusRGBA != plus || b.MinusRGBA != minus) {
    // Position, normal and colour of a vertex side by side, and the three vertices of a
    // triangle one after the other: the triangles are drawn in depth order, not in memory
    // order, and this way each one is read from one place.
    std::vector<uint8_t> v(nv * kSurfaceVertexBytes);
    // The first nPlus vertices take the plus colour, the rest the minus colour.
    const size_t nPlus = s.PlusTriangleCount() * 3;
    uint8_t* o = v.data();
    for (size_t i = 0; i < nv; ++i, o += kSurfaceVertexBytes) {
      std::memcpy(o, mesh.Vertices.data() + 3 * i, 12);
      std::memcpy(o + 12, mesh.Normals.data() + 3 * i, 12);
      std::memcpy(o + 24, i < nPlus ? pc : mc, 4);
    }
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size()), v.data(), GL_STATIC_DRAW);
    b.MeshStamp = s.MeshStamp();
    b.VertexCount = nv;
    b.PlusRGBA = plus;
    b.MinusRGBA = minus;
    b.SortCount = -1;
  }
  const std::vector<uint32_t>& order = s.DepthOrder(GetZVectors());
  // Indices are uploaded again only when the surface's sort counter has moved.
  if (b.SortCount != s.SortCount()) {
    f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(order.size() * sizeof(uint32_t)), order.data(),
                    GL_STREAM_DRAW);
    b.SortCount = s.SortCount();
  }
  bool ok = glGetError() == GL_NO_ERROR;  // out of memory for the buffers: draw from memory
  if (ok) {
    // With a buffer bound, the pointers are byte offsets into it: 0, 12 and 24, with stride 28.
    glVertexPointer(3, GL_FLOAT, kSurfaceVertexBytes, nullptr);
    glNormalPointer(GL_FLOAT, kSurfaceVertexBytes, reinterpret_cast<const void*>(size_t(12)));
    glColorPointer(4, GL_UNSIGNED_BYTE, kSurfaceVertexBytes, reinterpret_cast<const void*>(size_t(24)));
    glDrawRangeElements(GL_TRIANGLES, 0, GLuint(nv - 1), GLsizei(order.size()), GL_UNSIGNED_INT, nullptr);
  }
  // Unbinding lets the client-array path pass real memory pointers.
  f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  f->glBindBuffer(GL_ARRAY_BUFFER, 0);
  // After an error the buffers and entry are dropped, and the next draw starts again.
  if (!ok) {
    f->glDeleteBuffers(1, &b.VertexBuffer);
    f->glDeleteBuffers(1, &b.IndexBuffer);
    surfaceBuffers_.erase(&s);
  }
  return ok;
}

void TGLScene::FillSurfaceColors(const TGlSurface& s, const uint8_t* pc, const uint8_t* mc,
                                 std::vector<uint8_t>& out) {
  // one colour per vertex: the positive triangles first
  const size_t nv = s.Mesh().TriangleCount() * 3, nPlus = s.PlusTriangleCount() * 3;
  out.resize(nv * 4);
  uint8_t* o = out.data();
  for (size_t v = 0; v < nv; ++v, o += 4) std::memcpy(o, v < nPlus ? pc : mc, 4);
}

void TGLScene::DropSurfaceBuffers(bool deleteThem) {
  // Names are deleted only with their context current. Either way the map is cleared and the
  // context forgotten.
  if (deleteThem && !surfaceBuffers_.empty() && QOpenGLContext::currentContext() == buffersContext_ &&
      buffersContext_) {
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    for (auto& [surface, b] : surfaceBuffers_) {
      f->glDeleteBuffers(1, &b.VertexBuffer);
      f->glDeleteBuffers(1, &b.IndexBuffer);
    }
  }
  surfaceBuffers_.clear();
  buffersContext_ = nullptr;
}

QImage TGLScene::GetBitMap() {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  // The size is at least 1×1, so the framebuffer objects can be made.
  const int w = std::max(Camera.FWidth, 1), h = std::max(Camera.FHeight, 1);
  if (!ctx) return QImage();
  QOpenGLExtraFunctions* f = ctx->extraFunctions();
  GLint previous = 0;
  // Keeps the bound framebuffer (for a widget, its own) to bind it again after reading.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

  QOpenGLFramebufferObjectFormat fmt;
  fmt.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  fmt.setInternalTextureFormat(GL_RGBA8);
  QOpenGLFramebufferObjectFormat msFmt = fmt;
  GLint maxSamples = 0;
  glGetIntegerv(0x8D57 /* GL_MAX_SAMPLES */, &maxSamples);
  // Asks for up to 4 samples, as many as the context allows.
  msFmt.setSamples(std::min(4, int(maxSamples)));
  QOpenGLFramebufferObject target(w, h, fmt);
  std::unique_ptr<QOpenGLFramebufferObject> ms;
  // Multisampling is used only with more than 1 sample and blit support. An invalid multisample
  // object falls back to drawing straight into target.
  if (msFmt.samples() > 1 && QOpenGLFramebufferObject::hasOpenGLFramebufferBlit())
    ms = std::make_unique<QOpenGLFramebufferObject>(w, h, msFmt);
  QOpenGLFramebufferObject& draw = ms && ms->isValid() ? *ms : target;
  draw.bind();
  Paint(false);
  // The blit resolves the multisampled picture into the single-sample target, which is then read.
  if (&draw != &target) QOpenGLFramebufferObject::blitFramebuffer(&target, ms.get());
  target.bind();

  // Alignment 1 and row length w pack the rows tightly at w·4 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, w);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glFlush();
  glFinish();
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  f->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));

  QImage image(w, h, QImage::Format_RGB32);
  for (int row = 0; row < h; ++row) {
    const uint8_t* src = rgba.data() + size_t(row) * w * 4;  // row 0 is the bottom of the picture
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(h - 1 - row));
    // Alpha is forced to 255, so the image is opaque.
    for (int x = 0; x < w; ++x) dst[x] = qRgba(src[4 * x], src[4 * x + 1], src[4 * x + 2], 255);
  }
  return image;
}

void TGLScene::SaveToClipBoard() {
  const QImage img = GetBitMap();
  if (!img.isNull() && QGuiApplication::clipboard()) QGuiApplication::clipboard()->setImage(img);
}

}  // namespace zt
