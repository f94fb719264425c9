// A reader of Gaussian cube files, for the tests only (the program reads and writes no cube
// files): two comment lines; the atom count and the origin; per axis the point count and the
// step vector; one line per atom; then the values with z running fastest, then y, then x.  A
// negative atom count (orbital cubes) is followed by one more line of orbital numbers.  Lengths
// in bohr.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "numerics/vector3d.h"

namespace zt_test {

struct TCube {
  zt::TCoords Origin;
  int N[3] = {0, 0, 0};
  zt::TCoords Step[3];
  std::vector<double> Values;  // (i N1 + j) N2 + k

  zt::TCoords Point(int i, int j, int k) const {
    return zt::TCoords{Origin.X + i * Step[0].X + j * Step[1].X + k * Step[2].X,
                       Origin.Y + i * Step[0].Y + j * Step[1].Y + k * Step[2].Y,
                       Origin.Z + i * Step[0].Z + j * Step[1].Z + k * Step[2].Z};
  }
  double At(int i, int j, int k) const { return Values[(static_cast<size_t>(i) * N[1] + j) * N[2] + k]; }
};

inline double CubeNumber(const std::string& token) {
  double v = 0;
  const char* b = token.data();
  if (!token.empty() && token[0] == '+') ++b;
  const auto r = std::from_chars(b, token.data() + token.size(), v);
  if (r.ec != std::errc() || r.ptr != token.data() + token.size()) throw std::runtime_error("bad number " + token);
  return v;
}

inline TCube ReadCube(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string line, tok;
  TCube c;
  std::getline(in, line);
  std::getline(in, line);
  auto tokens = [&](int need) {
    std::getline(in, line);
    std::istringstream s(line);
    std::vector<std::string> t;
    while (s >> tok) t.push_back(tok);
    if (static_cast<int>(t.size()) < need) throw std::runtime_error("short line: " + line);
    return t;
  };
  auto t = tokens(4);
  const int natoms = static_cast<int>(CubeNumber(t[0]));
  c.Origin = {CubeNumber(t[1]), CubeNumber(t[2]), CubeNumber(t[3])};
  for (int a = 0; a < 3; ++a) {
    t = tokens(4);
    c.N[a] = static_cast<int>(CubeNumber(t[0]));
    c.Step[a] = {CubeNumber(t[1]), CubeNumber(t[2]), CubeNumber(t[3])};
  }
  for (int a = 0; a < std::abs(natoms); ++a) tokens(5);
  if (natoms < 0) tokens(1);
  const size_t count = static_cast<size_t>(c.N[0]) * c.N[1] * c.N[2];
  c.Values.reserve(count);
  while (c.Values.size() < count && in >> tok) c.Values.push_back(CubeNumber(tok));
  if (c.Values.size() != count) throw std::runtime_error("cube ends early: " + path);
  return c;
}

}  // namespace zt_test
