#include "density3d/marchingcubes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace zt {

namespace {

constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The edge table follows from the corner numbering: an edge is cut when its two corners lie on
// different sides.  This is the published table, computed instead of typed.
constexpr std::array<int, 256> MakeEdgeTable() {
  std::array<int, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int bits = 0;
    for (int e = 0; e < 12; ++e) {
      const bool a = (i >> kEdgeCorners[e][0]) & 1, b = (i >> kEdgeCorners[e][1]) & 1;
      if (a != b) bits |= 1 << e;
    }
    t[i] = bits;
  }
  return t;
}
constexpr std::array<int, 256> kEdgeTable = MakeEdgeTable();

constexpr int8_t kTriTable[256][16] = {
#include "density3d/mctables.inc"
};

// Which side of the level each lattice point lies on (1 below, or unordered), one byte a point,
// and for every row (i, j) along k whether it is all above (0), all below (1) or mixed (2).
// One pass over the values instead of four: the cell loop then reads bytes, and skips whole
// rows of cells whose four corner rows lie on one side.
struct TSides {
  std::vector<uint8_t> below;
  std::vector<uint8_t> rowState;
};

void ClassifyRows(const TIsoLattice& L, double level, int i0, int i1, TSides& s) {
  const int ny = L.NY, nz = L.NZ;
  for (int i = i0; i < i1; ++i)
    for (int j = 0; j < ny; ++j) {
      const size_t row = size_t(i) * ny + j;
      const TGridPoint* p = &L.At(i, j, 0);
      uint8_t* b = s.below.data() + row * nz;
      unsigned any = 0, all = 1;
      for (int k = 0; k < nz; ++k) {
        const uint8_t v = !(double(p[k].Value) >= level) ? 1 : 0;
        b[k] = v;
        any |= v;
        all &= v;
      }
      s.rowState[row] = all ? 1 : (any ? 2 : 0);
    }
}

// The cells with i in [i0, i1), appended to `mesh`.
void BuildSlab(const TIsoLattice& L, const TSides& s, double level, int i0, int i1, TTriangleMesh& mesh) {
  const int ny = L.NY, nz = L.NZ;
  const TGridPoint* cornerPtr[8];
  for (int i = i0; i < i1; ++i) {
    for (int j = 0; j + 1 < ny; ++j) {
      const size_t row00 = size_t(i) * ny + j, row10 = size_t(i + 1) * ny + j;
      const uint8_t s00 = s.rowState[row00], s10 = s.rowState[row10], s01 = s.rowState[row00 + 1],
                    s11 = s.rowState[row10 + 1];
      if (s00 != 2 && s00 == s10 && s00 == s01 && s00 == s11) continue;  // no cell of the row is cut
      const uint8_t* b00 = s.below.data() + row00 * nz;
      const uint8_t* b10 = s.below.data() + row10 * nz;
      const uint8_t* b01 = b00 + nz;
      const uint8_t* b11 = b10 + nz;
      const TGridPoint* r00 = &L.At(i, j, 0);          // (i, j)
      const TGridPoint* r10 = &L.At(i + 1, j, 0);      // (i+1, j)
      const TGridPoint* r01 = &L.At(i, j + 1, 0);      // (i, j+1)
      const TGridPoint* r11 = &L.At(i + 1, j + 1, 0);  // (i+1, j+1)
      for (int k = 0; k + 1 < nz; ++k) {
        // corner 0 (i,j,k) 1 (i+1,j,k) 2 (i+1,j,k+1) 3 (i,j,k+1) 4 (i,j+1,k) 5 (i+1,j+1,k)
        // 6 (i+1,j+1,k+1) 7 (i,j+1,k+1)
        const unsigned index = unsigned(b00[k]) | unsigned(b10[k]) << 1 | unsigned(b10[k + 1]) << 2 |
                               unsigned(b00[k + 1]) << 3 | unsigned(b01[k]) << 4 | unsigned(b11[k]) << 5 |
                               unsigned(b11[k + 1]) << 6 | unsigned(b01[k + 1]) << 7;
        if (index == 0 || index == 255) continue;
        cornerPtr[0] = r00 + k;
        cornerPtr[1] = r10 + k;
        cornerPtr[2] = r10 + k + 1;
        cornerPtr[3] = r00 + k + 1;
        cornerPtr[4] = r01 + k;
        cornerPtr[5] = r11 + k;
        cornerPtr[6] = r11 + k + 1;
        cornerPtr[7] = r01 + k + 1;
        float vert[12][3], norm[12][3];
        const int cut = kEdgeTable[index];
        for (int e = 0; e < 12; ++e)
          if (cut & (1 << e))
            InterpolateEdge(*cornerPtr[kEdgeCorners[e][0]], *cornerPtr[kEdgeCorners[e][1]], level, vert[e], norm[e]);
        const int8_t* tri = kTriTable[index];
        for (int t = 0; tri[t] != -1; t += 3) {
          for (int v = 0; v < 3; ++v) {
            const int e = tri[t + v];
            mesh.Vertices.insert(mesh.Vertices.end(), vert[e], vert[e] + 3);
            mesh.Normals.insert(mesh.Normals.end(), norm[e], norm[e] + 3);
          }
        }
      }
    }
  }
}

}  // namespace

int MarchingCubesEdgeTable(int index) { return (index >= 0 && index < 256) ? kEdgeTable[index] : 0; }

const int8_t* MarchingCubesTriangleRow(int index) { return kTriTable[std::clamp(index, 0, 255)]; }

void MarchingCubesEdgeCorners(int edge, int& a, int& b) {
  a = kEdgeCorners[edge][0];
  b = kEdgeCorners[edge][1];
}

int64_t TIsoLattice::CellCount() const {
  if (!Points || NX < 2 || NY < 2 || NZ < 2) return 0;
  return int64_t(NX - 1) * (NY - 1) * (NZ - 1);
}

void TTriangleMesh::Append(const TTriangleMesh& other) {
  Vertices.insert(Vertices.end(), other.Vertices.begin(), other.Vertices.end());
  Normals.insert(Normals.end(), other.Normals.begin(), other.Normals.end());
}

void InterpolateEdge(const TGridPoint& a, const TGridPoint& b, double level, float* vertex, float* normal) {
  const TGridPoint* snap = nullptr;
  const double va = a.Value, vb = b.Value;
  if (va == level)
    snap = &a;
  else if (vb == level)
    snap = &b;
  else if (va == vb)
    snap = &a;
  float mu = 0;
  if (!snap) {
    mu = float((level - va) / (vb - va));
    if (!std::isfinite(mu)) snap = std::isfinite(va) ? &a : &b;
  }
  if (snap) {
    for (int c = 0; c < 3; ++c) {
      vertex[c] = snap->P[c];
      normal[c] = snap->Normal[c];
    }
  } else {
    for (int c = 0; c < 3; ++c) {
      vertex[c] = a.P[c] + mu * (b.P[c] - a.P[c]);
      normal[c] = a.Normal[c] + mu * (b.Normal[c] - a.Normal[c]);
    }
  }
  if (level < 0)
    for (int c = 0; c < 3; ++c) normal[c] = -normal[c];
}

void AppendIsoSurface(const TIsoLattice& lattice, double level, TTriangleMesh& mesh, int threads) {
  if (lattice.IsEmpty()) return;
  const int cellsI = lattice.NX - 1;
  if (threads <= 0) threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
  threads = std::min(threads, cellsI);
  if (lattice.CellCount() < 64 * 1024) threads = 1;  // not worth a thread

  TSides sides;
  sides.below.resize(size_t(lattice.NX) * lattice.NY * lattice.NZ);
  sides.rowState.resize(size_t(lattice.NX) * lattice.NY);
  if (threads <= 1) {
    ClassifyRows(lattice, level, 0, lattice.NX, sides);
    BuildSlab(lattice, sides, level, 0, cellsI, mesh);
    return;
  }
  std::vector<TTriangleMesh> parts(threads);
  {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      const int i0 = int(int64_t(lattice.NX) * t / threads), i1 = int(int64_t(lattice.NX) * (t + 1) / threads);
      pool.emplace_back([&, i0, i1] { ClassifyRows(lattice, level, i0, i1, sides); });
    }
    for (auto& th : pool) th.join();
  }
  {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      const int i0 = int(int64_t(cellsI) * t / threads), i1 = int(int64_t(cellsI) * (t + 1) / threads);
      pool.emplace_back([&, t, i0, i1] { BuildSlab(lattice, sides, level, i0, i1, parts[t]); });
    }
    for (auto& th : pool) th.join();
  }
  size_t total = 0;
  for (auto& p : parts) total += p.Vertices.size();
  mesh.Vertices.reserve(mesh.Vertices.size() + total);
  mesh.Normals.reserve(mesh.Normals.size() + total);
  for (auto& p : parts) mesh.Append(p);
}

}  // namespace zt
