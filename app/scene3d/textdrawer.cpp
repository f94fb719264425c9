/*
 * Builds 3D text as OpenGL display lists, one per character, cached in glyphs_ by UTF-16 code
 * unit. GlyphList turns the glyph's outline into polygons scaled by 1/pixelSize_ and tessellates a
 * front and a back face with GLU under the odd winding rule. It then adds quad side walls between
 * matching contour points and ends the list with a translation by the glyph's advance, so lists
 * called in sequence lay text out left to right. glPrint shifts to centre the text, builds every
 * list it needs, and calls them with list base 0.
 */
#include "app/scene3d/textdrawer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <deque>

namespace zt {

namespace {

// Vertices handed to the tessellator must outlive the polygon; so must the ones it combines.
struct TTessStore {
  // A deque keeps element addresses stable on push_back, so the pointers kept in front/back and
  // handed to the tessellator stay valid while more points are added.
  std::deque<std::array<GLdouble, 3>> points;
};

#ifndef CALLBACK
#define CALLBACK
#endif

void CALLBACK TessBegin(GLenum type) { glBegin(type); }
void CALLBACK TessEnd() { glEnd(); }
void CALLBACK TessVertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
// New vertices made where contours cross are stored with the polygon data (the &store passed to
// gluTessBeginPolygon), so they live until the polygon ends.
void CALLBACK TessCombine(GLdouble coords[3], void* /*vertexData*/[4], GLfloat /*weight*/[4], void** out,
                          void* polygonData) {
  auto* store = static_cast<TTessStore*>(polygonData);
  store->points.push_back({coords[0], coords[1], coords[2]});
  *out = store->points.back().data();
}
// Tessellation errors are ignored; the glyph then gets whatever faces were emitted.
void CALLBACK TessError(GLenum) {}

using TessCallback = void(CALLBACK*)();

}  // namespace

TTextDrawer::TTextDrawer() {
  // Bold "Arial" as the outline font; Liberation Sans has Arial's metrics.
  font_.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  font_.setBold(true);
  pixelSize_ = 64;  // outlines are taken at this size and scaled to a height of 1
  font_.setPixelSize(int(pixelSize_));
  font_.setStyleStrategy(QFont::PreferOutline);
}

TTextDrawer::~TTextDrawer() = default;

double TTextDrawer::Advance(QChar c) const {
  QFontMetricsF fm(font_);
  return fm.horizontalAdvance(c) / pixelSize_;
}

double TTextDrawer::TextWidth(const QString& text) const {
  double w = 0;
  for (QChar c : text) w += Advance(c);
  return w;
}

unsigned TTextDrawer::GlyphList(QChar c) {
  auto it = glyphs_.find(c.unicode());
  if (it != glyphs_.end()) return it->second;

  const GLuint list = glGenLists(1);
  // On failure, 0 is returned without caching, so the next call for this character tries again.
  if (list == 0) return 0;
  QPainterPath path;
  path.addText(0, 0, font_, QString(c));
  const double s = 1.0 / pixelSize_;
  const QList<QPolygonF> contours = path.toSubpathPolygons();
  const double z0 = 0, z1 = -kExtrusion;

  TTessStore store;
  // every contour point at both depths, y up
  std::vector<std::vector<std::array<GLdouble, 3>*>> front(contours.size()), back(contours.size());
  for (int ci = 0; ci < contours.size(); ++ci) {
    const QPolygonF& poly = contours[ci];
    int n = poly.size();
    // Example: a square given as five points with the first repeated at the end counts as four, so
    // no zero-length edge is built.
    if (n > 1 && poly.first() == poly.last()) --n;  // closed polygons repeat the first point
    for (int i = 0; i < n; ++i) {
      // Qt's y axis grows downward, so y is negated to stand upright in GL.
      store.points.push_back({poly[i].x() * s, -poly[i].y() * s, z0});
      front[ci].push_back(&store.points.back());
      store.points.push_back({poly[i].x() * s, -poly[i].y() * s, z1});
      back[ci].push_back(&store.points.back());
    }
  }

  glNewList(list, GL_COMPILE);
  GLUtesselator* tess = gluNewTess();
  if (tess) {
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<TessCallback>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<TessCallback>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<TessCallback>(&TessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(&TessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<TessCallback>(&TessError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    for (int face = 0; face < 2; ++face) {
      const auto& rings = face == 0 ? front : back;
      // The front face at z = 0 faces +z and the back face at -kExtrusion faces -z; the
      // tessellator is given the same normal to orient its triangles.
      const GLdouble nz = face == 0 ? 1.0 : -1.0;
      glNormal3d(0, 0, nz);
      gluTessNormal(tess, 0, 0, nz);
      gluTessBeginPolygon(tess, &store);
      for (const auto& ring : rings) {
        // Faces need at least three points; the side walls below need only two.
        if (ring.size() < 3) continue;
        gluTessBeginContour(tess);
        for (auto* p : ring) gluTessVertex(tess, p->data(), p->data());
        gluTessEndContour(tess);
      }
      gluTessEndPolygon(tess);
    }
    gluDeleteTess(tess);
  }
  // side walls
  for (size_t ci = 0; ci < front.size(); ++ci) {
    const auto& f = front[ci];
    const auto& b = back[ci];
    const size_t n = f.size();
    if (n < 2) continue;
    glBegin(GL_QUADS);
    for (size_t i = 0; i < n; ++i) {
      // The index wraps to 0, closing each contour's wall.
      const size_t j = (i + 1) % n;
      const double dx = (*f[j])[0] - (*f[i])[0], dy = (*f[j])[1] - (*f[i])[1];
      const double len = std::hypot(dx, dy);
      // The edge direction turned a quarter: an edge with dx = 1, dy = 0 gets the normal (0,-1,0).
      // A zero-length edge keeps the previous normal.
      if (len > 0) glNormal3d(dy / len, -dx / len, 0);
      glVertex3dv(f[i]->data());
      glVertex3dv(b[i]->data());
      glVertex3dv(b[j]->data());
      glVertex3dv(f[j]->data());
    }
    glEnd();
  }
  // Recorded in the list, so each call advances the current point for the next glyph.
  glTranslated(Advance(c), 0, 0);
  glEndList();
  glyphs_.emplace(c.unicode(), list);
  return list;
}

void TTextDrawer::glPrint(const std::string& utf8Text) {
  if (utf8Text.empty()) return;
  const QString text = QString::fromUtf8(utf8Text.data(), qsizetype(utf8Text.size()));
  // The advance of "n" serves as the height for vertical centring.
  const double w = TextWidth(text), h = Advance(QLatin1Char('n'));
  glTranslated(-w / 2, -h / 2, 0);
  std::vector<GLuint> lists;
  lists.reserve(text.size());
  for (QChar c : text) lists.push_back(GlyphList(c));  // built before the calls, never inside them
  // Saving the list attributes keeps glListBase(0) from leaking out. With base 0, the values in
  // lists are the list names themselves.
  glPushAttrib(GL_LIST_BIT);
  glListBase(0);
  glCallLists(GLsizei(lists.size()), GL_UNSIGNED_INT, lists.data());
  glPopAttrib();
}

void TTextDrawer::ReleaseGL() {
  for (auto& [c, list] : glyphs_)
    if (list) glDeleteLists(list, 1);
  glyphs_.clear();
}

}  // namespace zt
