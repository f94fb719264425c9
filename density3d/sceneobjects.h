// The objects of the 3D scene as data: spheres (atoms and their labels), cylinders and lines
// (bond halves), axes, translucent quads, isosurfaces, and the light sources.  The views create
// and update them; the renderer of the window layer reads them and draws each kind.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chem/glgeometry.h"
#include "core/records.h"
#include "density3d/marchingcubes.h"

namespace zt {

struct TGLPosition {
  float X = 0, Y = 0, Z = 0;
};
using TGLColor = TSingle4;  // R, G, B, A

// A colour 00BBGGRR as R, G, B (channel / 255) and the given alpha.
TGLColor ColorToGL(TColor color, float alpha = 1.0f);

enum class TGLObjectKind { Sphere, Cylinder, Axis, Quad, Line, Surface };

class TGLObject {
 public:
  TGLObject() = default;
  TGLObject(float x, float y, float z) : FPosition{x, y, z} {}
  virtual ~TGLObject() = default;
  TGLObject(const TGLObject&) = delete;
  TGLObject& operator=(const TGLObject&) = delete;

  virtual TGLObjectKind Kind() const = 0;
  // Alpha below 0.99999.
  virtual bool IsTransporent() const;

  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  const TGLPosition& Position() const { return FPosition; }
  void SetPosition(const TGLPosition& p) { FPosition = p; }
  const TGLColor& GLColor() const { return FColor; }
  void SetGLColor(const TGLColor& c) { FColor = c; }
  // R, G, B from the colour, A = 1.
  void SetColor(TColor color);
  float DistanceTo(const TGLObject& obj) const;

 protected:
  TGLPosition FPosition;
  TGLColor FColor{0, 0, 0, 1};
  bool FVisible = true;
};

class TGLSphere : public TGLObject {
 public:
  TGLSphere(float x, float y, float z, float radius, int slices, int stacks)
      : TGLObject(x, y, z), FRadius(radius), FSlices(slices), FStacks(stacks) {}
  TGLObjectKind Kind() const override { return TGLObjectKind::Sphere; }

  float FRadius;
  int FSlices, FStacks;
  std::string Text;  // the label (UTF-8)
};

// Starts at the position and runs along the direction for the height.
class TGLCylinder : public TGLObject {
 public:
  TGLCylinder(float x, float y, float z, float baseRadius, float topRadius, float height, const TGLVector& direction,
              int slices, int stacks)
      : TGLObject(x, y, z), FDirection(direction), FBaseRadius(baseRadius), FTopRadius(topRadius), FHeight(height),
        FSlices(slices), FStacks(stacks) {}
  TGLObjectKind Kind() const override { return TGLObjectKind::Cylinder; }

  TGLVector FDirection;
  float FBaseRadius, FTopRadius, FHeight;
  int FSlices, FStacks;
};

// A shaft with an arrow head taking FArrowProc of the length, and a label at its end.
class TGLAxis : public TGLObject {
 public:
  TGLAxis(float x, float y, float z, float baseRadius, float arrowProc, float height, const TGLVector& direction,
          int slices, int stacks)
      : TGLObject(x, y, z), FDirection(direction), FBaseRadius(baseRadius), FTopRadius(baseRadius), FHeight(height),
        FSlices(slices), FStacks(stacks), FArrowProc(arrowProc) {}
  TGLObjectKind Kind() const override { return TGLObjectKind::Axis; }

  TGLVector FDirection;
  float FBaseRadius, FTopRadius, FHeight;
  int FSlices, FStacks;
  float FArrowProc;
  std::string Text;
};

// A quadrilateral; the position is corner 1 and the corners are kept relative to it.
class TGLQuad : public TGLObject {
 public:
  TGLQuad(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4,
          float z4);
  TGLObjectKind Kind() const override { return TGLObjectKind::Quad; }

  float X1, Y1, Z1, X2, Y2, Z2, X3, Y3, Z3, X4, Y4, Z4;
};

// A segment between two absolute points; the position is the first one.
class TGLLine : public TGLObject {
 public:
  TGLLine(float x1, float y1, float z1, float x2, float y2, float z2);
  TGLObjectKind Kind() const override { return TGLObjectKind::Line; }

  float X1, Y1, Z1, X2, Y2, Z2;
};

// The isosurfaces at +isovalue and -isovalue of a lattice (shared, not owned).  Both meshes
// live in one store, the positive triangles first.  They are built at construction; after that
// SetIsovalue only records the value, and the meshes are rebuilt when they are next read (Mesh,
// the triangle counts, PlusMesh, MinusMesh, DepthOrder), and only when the value differs by at
// least 1e-12 from the one they were built at.  So a hidden surface costs nothing until drawn.
class TGlSurface : public TGLObject {
 public:
  TGlSurface(const TIsoLattice& lattice, double isovalue, float xmin, float xmax, float ymin, float ymax, float zmin,
             float zmax);
  TGLObjectKind Kind() const override { return TGLObjectKind::Surface; }
  // Always: surfaces are drawn after every opaque object.
  bool IsTransporent() const override { return true; }

  double Isovalue() const { return FIsovalue; }
  // Records the value (a change below 1e-12 and NaN are not taken); see above.
  void SetIsovalue(double value);
  // The meshes will be rebuilt before they are next read.
  bool MeshesPending() const { return std::fabs(FIsovalue - FBuiltAt) >= 1e-12; }
  // How often the meshes were built (tests and benchmarks).
  int BuildCount() const { return buildCount_; }
  // A number that no other build of any surface's meshes shares (0 before the first): what
  // copies of the meshes elsewhere (GL buffers) compare to know they are current.
  uint64_t MeshStamp() const {
    EnsureBuilt();
    return meshStamp_;
  }
  // The alpha of both colours.
  void SetTransparency(double value);

  const TIsoLattice& Lattice() const { return FLattice; }
  const TTriangleMesh& Mesh() const {
    EnsureBuilt();
    return FMesh;
  }
  size_t PlusTriangleCount() const {
    EnsureBuilt();
    return FPlusCount;
  }
  size_t MinusTriangleCount() const {
    EnsureBuilt();
    return FMesh.TriangleCount() - FPlusCount;
  }
  // Copies of the two meshes (tests and exports).
  TTriangleMesh PlusMesh() const;
  TTriangleMesh MinusMesh() const;

  // The triangles' vertex indices (3 per triangle, into the mesh's vertices) ordered from the
  // back of the view to the front: ascending sum of the three vertices dotted with `zRow`.
  // Sorted again only when zRow or the mesh changed since the last call.
  const std::vector<uint32_t>& DepthOrder(const TGLVector& zRow);
  // How often DepthOrder sorted (tests and benchmarks).
  int SortCount() const { return sortCount_; }

  TGLColor MinusColor{0, 0, 1, 0.5f};  // Color() of the base is the positive colour
  float xmin, xmax, ymin, ymax, zmin, zmax;
  // Threads for rebuilding the meshes (0: the number of processors).
  int BuildThreads = 0;

 private:
  void EnsureBuilt() const {
    if (MeshesPending()) Rebuild();
  }
  void Rebuild() const;

  double FIsovalue = 0;
  TIsoLattice FLattice;
  // The meshes follow FIsovalue lazily, also through the const readers.
  mutable double FBuiltAt = 0;
  mutable TTriangleMesh FMesh;
  mutable size_t FPlusCount = 0;
  mutable std::vector<uint32_t> order_;
  TGLVector orderDir_;
  mutable bool orderValid_ = false;
  int sortCount_ = 0;
  mutable int buildCount_ = 0;
  mutable uint64_t meshStamp_ = 0;
};

// The scene's list of objects; it does not own them.
class TGLObjects {
 public:
  int Count() const { return int(items_.size()); }
  void Add(TGLObject* obj) { items_.push_back(obj); }
  TGLObject* GetItems(int i) const { return items_.at(i); }
  void SetItems(int i, TGLObject* obj) { items_.at(i) = obj; }
  // Removes the first entry of `obj`; nothing when absent.
  void Remove(const TGLObject* obj);
  void Clear() { items_.clear(); }
  // Every object that is not transparent before every transparent one.
  void SortByTransporency();
  const std::vector<TGLObject*>& Items() const { return items_; }

 private:
  std::vector<TGLObject*> items_;
};

// The scene's own axes along x, y and z, labelled "X", "Y", "Z".
class TGLAxes {
 public:
  TGLAxes();
  std::unique_ptr<TGLAxis> Xaxis, Yaxis, Zaxis;
};

class TGLLightSource {
 public:
  explicit TGLLightSource(const TGL4DVector& position) : Position(position) {}
  TGL4DVector Position;  // w = 1: positional
};

class TGLLightSources {
 public:
  int Count() const { return int(items_.size()); }
  void Add(std::unique_ptr<TGLLightSource> light) { items_.push_back(std::move(light)); }
  TGLLightSource* GetItems(int i) const { return items_.at(i).get(); }

 private:
  std::vector<std::unique_ptr<TGLLightSource>> items_;
};

// Sorts the indices 0..n-1 by ascending key; equal keys keep their order (a stable radix sort
// on the keys' bit patterns, NaN keys last).
void SortIndicesByKey(const std::vector<float>& keys, std::vector<uint32_t>& order);

}  // namespace zt
