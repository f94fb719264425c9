/*
 * Implements the scene objects: colour conversion, the fixed shapes' defaults, the isosurface
 * object, the non-owning object list, the default axes and a stable radix sort. A TGlSurface's
 * readers call EnsureBuilt, which runs Rebuild when the recorded isovalue has moved away from
 * FBuiltAt. Rebuild refills the shared store through AppendIsoSurfacePair, stamps the build and
 * drops the cached depth order. DepthOrder then sorts the triangles by depth with SortIndicesByKey
 * and caches the result for the view direction.
 */
#include "density3d/sceneobjects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace zt {

// The low byte is red, the next green, the third blue, and the top byte is ignored; for example
// 0x00FF0000 gives R 0, G 0, B 1 with the given alpha.
TGLColor ColorToGL(TColor color, float alpha) {
  const uint32_t c = static_cast<uint32_t>(color);
  return {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, alpha};
}

// ---- TGLObject --------------------------------------------------------------------------------

bool TGLObject::IsTransporent() const { return FColor[3] < 0.99999f; }

void TGLObject::SetColor(TColor color) { FColor = ColorToGL(color, 1.0f); }

float TGLObject::DistanceTo(const TGLObject& obj) const {
  const double dx = double(FPosition.X) - obj.FPosition.X, dy = double(FPosition.Y) - obj.FPosition.Y,
               dz = double(FPosition.Z) - obj.FPosition.Z;
  return float(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// ---- TGLQuad, TGLLine -------------------------------------------------------------------------

TGLQuad::TGLQuad(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
                 float y4, float z4)
    : TGLObject(x1, y1, z1), X1(0), Y1(0), Z1(0), X2(x2 - x1), Y2(y2 - y1), Z2(z2 - z1), X3(x3 - x1), Y3(y3 - y1),
      Z3(z3 - z1), X4(x4 - x1), Y4(y4 - y1), Z4(z4 - z1) {
  // White at alpha 0.3 makes IsTransporent true, so SortByTransporency moves quads after every
  // opaque object.
  FColor = {1, 1, 1, 0.3f};
}

TGLLine::TGLLine(float x1, float y1, float z1, float x2, float y2, float z2)
    : TGLObject(x1, y1, z1), X1(x1), Y1(y1), Z1(z1), X2(x2), Y2(y2), Z2(z2) {
  FColor = {1, 1, 1, 0.3f};
}

// ---- TGlSurface -------------------------------------------------------------------------------

TGlSurface::TGlSurface(const TIsoLattice& lattice, double isovalue, float axmin, float axmax, float aymin,
                       float aymax, float azmin, float azmax)
    : xmin(axmin), xmax(axmax), ymin(aymin), ymax(aymax), zmin(azmin), zmax(azmax), FLattice(lattice) {
  // The colour is set before SetTransparency so that its alpha of 1 is replaced by 0.5 for the
  // positive surface.
  FColor = {1, 0, 0, 1};
  SetTransparency(0.5);
  SetIsovalue(isovalue);
  EnsureBuilt();  // the first meshes are made at once
}

void TGlSurface::SetIsovalue(double value) {
  // A NaN isovalue would give no ordered comparison at all; it is not taken.
  if (std::isnan(value)) return;
  // A change below 1e-12 is dropped; FBuiltAt is left alone here, so the rebuild waits for the
  // next reader.
  if (!(std::fabs(value - FIsovalue) >= 1e-12)) return;
  FIsovalue = value;
}

void TGlSurface::SetTransparency(double value) {
  FColor[3] = float(value);
  MinusColor[3] = float(value);
}

void TGlSurface::Rebuild() const {
  FBuiltAt = FIsovalue;
  ++buildCount_;
  static std::atomic<uint64_t> lastStamp{0};
  // The counter is shared by all surfaces, so each build gets a stamp no other build has; the
  // first stamp is 1, which leaves 0 for not yet built.
  meshStamp_ = ++lastStamp;
  FMesh.Clear();
  FMesh.Vertices.shrink_to_fit();
  FMesh.Normals.shrink_to_fit();
  FPlusCount = AppendIsoSurfacePair(FLattice, FIsovalue, FMesh, BuildThreads);
  // The cached depth order indexes the old triangles, so DepthOrder has to sort again on its next
  // call.
  orderValid_ = false;
  order_.clear();
  order_.shrink_to_fit();
}

TTriangleMesh TGlSurface::PlusMesh() const {
  EnsureBuilt();
  TTriangleMesh m;
  m.Vertices.assign(FMesh.Vertices.begin(), FMesh.Vertices.begin() + FPlusCount * 9);
  m.Normals.assign(FMesh.Normals.begin(), FMesh.Normals.begin() + FPlusCount * 9);
  return m;
}

TTriangleMesh TGlSurface::MinusMesh() const {
  EnsureBuilt();
  TTriangleMesh m;
  m.Vertices.assign(FMesh.Vertices.begin() + FPlusCount * 9, FMesh.Vertices.end());
  m.Normals.assign(FMesh.Normals.begin() + FPlusCount * 9, FMesh.Normals.end());
  return m;
}

const std::vector<uint32_t>& TGlSurface::DepthOrder(const TGLVector& zRow) {
  EnsureBuilt();
  // The cache is used only for a direction whose components are exactly equal, and only while
  // orderValid_ holds.
  if (orderValid_ && zRow.X == orderDir_.X && zRow.Y == orderDir_.Y && zRow.Z == orderDir_.Z) return order_;
  const size_t n = FMesh.TriangleCount();
  std::vector<float> keys(n);
  const float* v = FMesh.Vertices.data();
  for (size_t t = 0; t < n; ++t, v += 9)
    keys[t] = (v[0] + v[3] + v[6]) * zRow.X + (v[1] + v[4] + v[7]) * zRow.Y + (v[2] + v[5] + v[8]) * zRow.Z;
  std::vector<uint32_t> tri;
  SortIndicesByKey(keys, tri);
  order_.resize(n * 3);
  for (size_t t = 0; t < n; ++t) {
    const uint32_t b = tri[t] * 3;
    order_[3 * t] = b;
    order_[3 * t + 1] = b + 1;
    order_[3 * t + 2] = b + 2;
  }
  orderDir_ = zRow;
  orderValid_ = true;
  ++sortCount_;
  return order_;
}

// ---- lists ------------------------------------------------------------------------------------

void TGLObjects::Remove(const TGLObject* obj) {
  auto it = std::find(items_.begin(), items_.end(), obj);
  if (it != items_.end()) items_.erase(it);
}

void TGLObjects::SortByTransporency() {
  // stable_partition keeps the earlier relative order inside the opaque group and inside the
  // transparent group.
  std::stable_partition(items_.begin(), items_.end(), [](const TGLObject* o) { return !o->IsTransporent(); });
}

TGLAxes::TGLAxes() {
  auto make = [](const TGLVector& dir, const TGLColor& color, const char* text) {
    auto a = std::make_unique<TGLAxis>(0.f, 0.f, 0.f, 0.05f, 0.1f, 5.0f, dir, 32, 32);
    a->SetGLColor(color);
    a->Text = text;
    return a;
  };
  Xaxis = make(TGLVector(1, 0, 0), {1, 0, 0, 1}, "X");
  Yaxis = make(TGLVector(0, 1, 0), {0, 1, 0, 1}, "Y");
  Zaxis = make(TGLVector(0, 0, 1), {0, 0, 1, 1}, "Z");
}

// ---- sorting ----------------------------------------------------------------------------------

void SortIndicesByKey(const std::vector<float>& keys, std::vector<uint32_t>& order) {
  const size_t n = keys.size();
  // Order-preserving unsigned form of each key; NaN after everything.
  std::vector<uint32_t> k(n), k2(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t b;
    std::memcpy(&b, &keys[i], 4);
    // Negative floats get every bit inverted and the others get the sign bit set, so unsigned
    // order follows float order: -0 lands just below +0, and +infinity lands below the NaN marker.
    if (std::isnan(keys[i]))
      b = 0xFFFFFFFFu;
    else
      b = (b & 0x80000000u) ? ~b : (b | 0x80000000u);
    k[i] = b;
  }
  order.resize(n);
  std::vector<uint32_t> tmp(n);
  for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
  // Least significant digit first, 11 + 11 + 10 bits; each pass is stable.
  const int shifts[3] = {0, 11, 22};
  for (int pass = 0; pass < 3; ++pass) {
    const int sh = shifts[pass];
    const uint32_t mask = pass == 2 ? 0x3FFu : 0x7FFu;
    // Digit d is counted in slot d + 1, so the running sum below turns count[d] into the first
    // output position of digit d.
    std::vector<size_t> count(mask + 2, 0);
    for (size_t i = 0; i < n; ++i) ++count[((k[i] >> sh) & mask) + 1];
    // If every key has the same digit, the pass would leave the order as it is, so it is skipped.
    // With no keys the check also holds, and order stays empty.
    bool trivial = false;
    for (size_t c = 1; c < count.size(); ++c)
      if (count[c] == n) trivial = true;
    if (trivial) continue;  // every key has the same digit here
    for (size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
    for (size_t i = 0; i < n; ++i) {
      const size_t pos = count[(k[i] >> sh) & mask]++;
      tmp[pos] = order[i];
      k2[pos] = k[i];
    }
    // Swapping makes the scattered arrays current for the next pass, so order holds the result
    // whichever passes were skipped.
    order.swap(tmp);
    k.swap(k2);
  }
}

}  // namespace zt
