// Lattices of analytic fields for the isosurface tests and benchmarks, laid out as the density
// grids are: point (i, j, k) at (min + i h, min + j h, min + k h) in single precision, k fastest,
// interior normals the negative central differences of the stored values, zero on the faces.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "core/records.h"
#include "density3d/marchingcubes.h"

namespace zt::test {

struct TAnalyticLattice {
  std::vector<TGridPoint> Points;
  int N = 0;  // points per axis
  TIsoLattice View() const { return TIsoLattice{Points.data(), N, N, N}; }
};

// A cube from `lo` to `hi` on each axis with `perAng` points per Angstrom.
inline TAnalyticLattice MakeLattice(const std::function<double(double, double, double)>& f, double lo, double hi,
                                    int perAng) {
  TAnalyticLattice L;
  const int steps = int(std::ceil((hi - lo) * perAng));
  L.N = steps + 1;
  const float h = 1.0f / float(perAng);
  L.Points.resize(size_t(L.N) * L.N * L.N);
  auto idx = [&](int i, int j, int k) { return (size_t(i) * L.N + j) * L.N + k; };
  for (int i = 0; i < L.N; ++i)
    for (int j = 0; j < L.N; ++j)
      for (int k = 0; k < L.N; ++k) {
        TGridPoint& p = L.Points[idx(i, j, k)];
        p.P = {float(lo + i * h), float(lo + j * h), float(lo + k * h)};
        p.Value = float(f(p.P[0], p.P[1], p.P[2]));
      }
  for (int i = 1; i + 1 < L.N; ++i)
    for (int j = 1; j + 1 < L.N; ++j)
      for (int k = 1; k + 1 < L.N; ++k) {
        TGridPoint& p = L.Points[idx(i, j, k)];
        p.Normal = {L.Points[idx(i - 1, j, k)].Value - L.Points[idx(i + 1, j, k)].Value,
                    L.Points[idx(i, j - 1, k)].Value - L.Points[idx(i, j + 1, k)].Value,
                    L.Points[idx(i, j, k - 1)].Value - L.Points[idx(i, j, k + 1)].Value};
      }
  return L;
}

inline double Gauss(double x, double y, double z) { return std::exp(-(x * x + y * y + z * z)); }
inline double PLobe(double x, double y, double z) { return x * std::exp(-(x * x + y * y + z * z)); }

// Triangles of a mesh with their vertices welded (positions equal within `tol`).
struct TWelded {
  std::vector<std::array<double, 3>> V;
  std::vector<std::array<int, 3>> T;
};

inline TWelded Weld(const TTriangleMesh& mesh, double tol = 1e-5) {
  TWelded w;
  std::map<std::tuple<long long, long long, long long>, int> index;
  const size_t n = mesh.TriangleCount();
  for (size_t t = 0; t < n; ++t) {
    std::array<int, 3> tri{};
    for (int v = 0; v < 3; ++v) {
      const float* p = &mesh.Vertices[t * 9 + v * 3];
      auto key = std::make_tuple(std::llround(p[0] / tol), std::llround(p[1] / tol), std::llround(p[2] / tol));
      auto it = index.find(key);
      if (it == index.end()) {
        it = index.emplace(key, int(w.V.size())).first;
        w.V.push_back({p[0], p[1], p[2]});
      }
      tri[v] = it->second;
    }
    w.T.push_back(tri);
  }
  return w;
}

inline double MeshArea(const TTriangleMesh& mesh) {
  double area = 0;
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    const float* p = &mesh.Vertices[t * 9];
    const double u[3] = {double(p[3]) - p[0], double(p[4]) - p[1], double(p[5]) - p[2]};
    const double v[3] = {double(p[6]) - p[0], double(p[7]) - p[1], double(p[8]) - p[2]};
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    area += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  }
  return area;
}

// Signed volume enclosed by the triangles (divergence theorem about the origin).
inline double MeshSignedVolume(const TTriangleMesh& mesh) {
  double vol = 0;
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    const float* p = &mesh.Vertices[t * 9];
    const double a[3] = {p[0], p[1], p[2]}, b[3] = {p[3], p[4], p[5]}, c[3] = {p[6], p[7], p[8]};
    vol += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
            a[2] * (b[0] * c[1] - b[1] * c[0])) /
           6.0;
  }
  return vol;
}

}  // namespace zt::test
