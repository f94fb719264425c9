// Marching cubes over a lattice of sampled values: the triangles where the function equals a
// level.  Cells are visited in the order i, j, k (k fastest); each cell's corners are taken from
// (i, j, k) as
//   0 (i,j,k)  1 (i+1,j,k)  2 (i+1,j,k+1)  3 (i,j,k+1)
//   4 (i,j+1,k) 5 (i+1,j+1,k) 6 (i+1,j+1,k+1) 7 (i,j+1,k+1)
// (corners 0-3 in the plane y = j), and its edges are
//   0 (0,1) 1 (1,2) 2 (2,3) 3 (3,0) 4 (4,5) 5 (5,6) 6 (6,7) 7 (7,4) 8 (0,4) 9 (1,5) 10 (2,6) 11 (3,7).
// Triangles are kept in contiguous arrays, nine floats of vertices and nine of normals each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/records.h"

namespace zt {

// The edges cut in a cell of cube index `index` (bit n = edge n), and the triangle rows.
int MarchingCubesEdgeTable(int index);
// Row `index`: up to five triangles as triples of edge numbers, ended by -1.
const int8_t* MarchingCubesTriangleRow(int index);
// The two corners an edge joins.
void MarchingCubesEdgeCorners(int edge, int& a, int& b);

// A lattice of grid points, not owned: NX x NY x NZ points, point (i, j, k) at
// Points[(i * NY + j) * NZ + k] (k fastest).
struct TIsoLattice {
  const TGridPoint* Points = nullptr;
  int NX = 0, NY = 0, NZ = 0;

  const TGridPoint& At(int i, int j, int k) const {
    return Points[(static_cast<size_t>(i) * NY + j) * NZ + k];
  }
  // Number of cells, (NX-1)(NY-1)(NZ-1), or 0 when an axis has fewer than two points.
  int64_t CellCount() const;
  bool IsEmpty() const { return CellCount() == 0; }
};

// Room for a large store of `bytes` bytes: memory mapped of its own, in large pages (where the
// system offers them) from a large page up.  A surface of a few hundred thousand triangles fills
// over ten megabytes that are touched for the first time, and faulting them in 4 KiB pages costs
// more than making the triangles.  Freed stores (up to a few tens of megabytes) are kept for the
// next ones, as a surface whose isovalue is moved is rebuilt into stores of about the same size.
// AllocateLargeStore throws std::bad_alloc; FreeLargeStore takes the size that was asked for.
void* AllocateLargeStore(size_t bytes);
void FreeLargeStore(void* p, size_t bytes) noexcept;
// Stores from this size up are mapped by AllocateLargeStore; smaller ones come from the heap.
constexpr size_t kLargeStoreBytes = size_t(256) << 10;

// An allocator that leaves new elements of trivial types uninitialised, so that a store about
// to be overwritten is not cleared first; large stores are mapped in large pages.
template <class T>
struct TNoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TNoInitAllocator<U>;
  };
  TNoInitAllocator() = default;
  template <class U>
  TNoInitAllocator(const TNoInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }
  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    if (n * sizeof(T) >= kLargeStoreBytes) return static_cast<T*>(AllocateLargeStore(n * sizeof(T)));
    return std::allocator<T>::allocate(n);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n * sizeof(T) >= kLargeStoreBytes)
      FreeLargeStore(p, n * sizeof(T));
    else
      std::allocator<T>::deallocate(p, n);
  }
};

using TFloatStore = std::vector<float, TNoInitAllocator<float>>;

// Triangles of one or more surfaces in one contiguous store.
class TTriangleMesh {
 public:
  TFloatStore Vertices;  // x, y, z of the three vertices of each triangle
  TFloatStore Normals;   // the three vertex normals in the same order

  size_t TriangleCount() const { return Vertices.size() / 9; }
  bool Empty() const { return Vertices.empty(); }
  void Clear() {
    Vertices.clear();
    Normals.clear();
  }
  // Appends all triangles of `other`.
  void Append(const TTriangleMesh& other);
};

// The interpolated vertex and normal on an edge from point a to point b at `level`: a's
// position when va == level, else b's when vb == level, else a's when va == vb, else
// a + mu (b - a) with mu = (level - va) / (vb - va) in single precision.  A mu that is not a
// finite number (an infinite or NaN value on the edge) takes the end whose value is finite.
// The normal is negated for a negative level.
void InterpolateEdge(const TGridPoint& a, const TGridPoint& b, double level, float* vertex, float* normal);

// Appends the triangles of the surface at `level` over every cell of the lattice.  A corner
// counts as below when level > value or the comparison is unordered (NaN).  With `threads`
// above 1 the lattice is split into slabs of i built side by side; the triangle order is the
// serial one.  0 picks the number of processors (at most 8).
void AppendIsoSurface(const TIsoLattice& lattice, double level, TTriangleMesh& mesh, int threads = 1);

// The surfaces at `level` and at `-level`, appended in that order: the same triangles as
// AppendIsoSurface(level) followed by AppendIsoSurface(-level), from one pass over the lattice's
// values.  Returns the number of triangles of the first surface.
size_t AppendIsoSurfacePair(const TIsoLattice& lattice, double level, TTriangleMesh& mesh, int threads = 1);

}  // namespace zt
