// Isolines of the contour series against an independent program: a 60 x 50 lattice with lobes of
// both signs (one cut by the border, one by a corner) whose isolines were computed by contourpy
// and checked against scikit-image (tools/gen_contour_refs.py).  At the committed levels no cell
// is a saddle and no node equals a level, so any correct marching squares with linear
// interpolation on the cell edges gives the same lines; ours must match them line for line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/chart/contourseries.h"
#include "core/textutil.h"

using namespace zt;

namespace {

constexpr double kTol = 1e-9;

std::string DataPath(const std::string& name) { return std::string(ZT_TEST_DATA_DIR) + "/app/" + name; }

// Lines of a text file without comments and blank lines.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty() || line[0] == '#') continue;
    out.push_back(line);
  }
  return out;
}

struct TLattice {
  int nx = 0, ny = 0;
  std::vector<double> values;  // node (i, j) at i*ny + j, as the series keeps them
};

TLattice ReadLattice() {
  TLattice l;
  std::vector<std::string> lines = ReadLines(DataPath("contour_lattice.txt"));
  if (lines.empty() || GetToken(lines[0], 1) != "lattice") return l;
  l.nx = StrToInt(GetToken(lines[0], 2));
  l.ny = StrToInt(GetToken(lines[0], 3));
  for (size_t r = 1; r < lines.size(); ++r) {
    const int n = CountTokens(lines[r]);
    for (int t = 1; t <= n; ++t) l.values.push_back(ParseFloat(GetToken(lines[r], t)));
  }
  return l;
}

using TLineSummary = std::tuple<bool, int, double>;  // closed, points, length
using TCrossing = std::pair<double, double>;

struct TLevelRef {
  double level = 0;
  int lines = 0, closed = 0, open = 0;
  double length = 0;
  std::vector<TLineSummary> perLine;
  std::vector<TCrossing> crossings;
};

std::vector<TLevelRef> ReadRefs() {
  std::vector<TLevelRef> refs;
  std::vector<std::string> lines = ReadLines(DataPath("contour_refs.txt"));
  TLevelRef cur;
  int pending = 0;  // crossings still to read
  for (const std::string& s : lines) {
    if (pending > 0) {
      cur.crossings.emplace_back(ParseFloat(GetToken(s, 1)), ParseFloat(GetToken(s, 2)));
      --pending;
      continue;
    }
    const std::string key = GetToken(s, 1);
    if (key == "level") {
      cur = TLevelRef();
      cur.level = ParseFloat(GetToken(s, 2));
    } else if (key == "lines") {
      cur.lines = StrToInt(GetToken(s, 2));
      cur.closed = StrToInt(GetToken(s, 4));
      cur.open = StrToInt(GetToken(s, 6));
    } else if (key == "length") {
      cur.length = ParseFloat(GetToken(s, 2));
    } else if (key == "line") {
      cur.perLine.emplace_back(GetToken(s, 2) == "closed", StrToInt(GetToken(s, 3)), ParseFloat(GetToken(s, 4)));
    } else if (key == "crossings") {
      pending = StrToInt(GetToken(s, 2));
    } else if (key == "end") {
      refs.push_back(cur);
    }
  }
  return refs;
}

// A coordinate this close to a whole number lies on a lattice line (as the references write it).
double Snap(double v) {
  const double r = std::round(v);
  return std::fabs(v - r) < kTol ? r : v;
}

double Dist(const TRealPoint& a, const TRealPoint& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// Our lines of one level in lattice units, summarised like the references.
struct TOurs {
  int closed = 0, open = 0;
  double length = 0;
  std::vector<TLineSummary> perLine;
  std::vector<TCrossing> crossings;
};

TOurs Summarise(const std::vector<TContourLine>& lines, double x0, double y0, double h) {
  TOurs o;
  for (const TContourLine& line : lines) {
    std::vector<TRealPoint> p;
    for (const TRealPoint& q : line.Points) p.push_back({(q.X - x0) / h, (q.Y - y0) / h});
    double len = 0;
    for (size_t k = 1; k < p.size(); ++k) len += Dist(p[k - 1], p[k]);
    if (line.Closed && p.size() > 1) len += Dist(p.back(), p.front());
    (line.Closed ? o.closed : o.open)++;
    o.length += len;
    o.perLine.emplace_back(line.Closed, static_cast<int>(p.size()), len);
    for (const TRealPoint& q : p) o.crossings.emplace_back(Snap(q.X), Snap(q.Y));
  }
  std::sort(o.perLine.begin(), o.perLine.end());
  std::sort(o.crossings.begin(), o.crossings.end());
  return o;
}

void ExpectSameAsReference(const TOurs& o, const TLevelRef& r) {
  SCOPED_TRACE(testing::Message() << "level " << r.level);
  EXPECT_EQ(o.closed + o.open, r.lines);
  EXPECT_EQ(o.closed, r.closed);
  EXPECT_EQ(o.open, r.open);
  EXPECT_NEAR(o.length, r.length, kTol);
  ASSERT_EQ(o.perLine.size(), r.perLine.size());
  for (size_t k = 0; k < r.perLine.size(); ++k) {
    EXPECT_EQ(std::get<0>(o.perLine[k]), std::get<0>(r.perLine[k])) << "line " << k;
    EXPECT_EQ(std::get<1>(o.perLine[k]), std::get<1>(r.perLine[k])) << "line " << k;
    EXPECT_NEAR(std::get<2>(o.perLine[k]), std::get<2>(r.perLine[k]), kTol) << "line " << k;
  }
  ASSERT_EQ(o.crossings.size(), r.crossings.size());
  int bad = 0;
  for (size_t k = 0; k < r.crossings.size() && bad < 5; ++k) {
    const bool same = std::fabs(o.crossings[k].first - r.crossings[k].first) <= kTol &&
                      std::fabs(o.crossings[k].second - r.crossings[k].second) <= kTol;
    if (!same) ++bad;
    EXPECT_TRUE(same) << "crossing " << k << ": ours (" << o.crossings[k].first << ", " << o.crossings[k].second
                      << "), reference (" << r.crossings[k].first << ", " << r.crossings[k].second << ")";
  }
}

struct TRefData {
  TLattice lattice;
  std::vector<TLevelRef> refs;
};

const TRefData& Data() {
  static const TRefData d{ReadLattice(), ReadRefs()};
  return d;
}

// The series on the lattice with the reference levels in reverse order (the levels a cell spans
// are found by value, not by their place in the list).
TContourSeries Series(double x0, double y0, double h) {
  const TRefData& d = Data();
  TContourSeries s;
  s.SetData(x0, y0, h, d.lattice.nx, d.lattice.ny, d.lattice.values);
  for (auto it = d.refs.rbegin(); it != d.refs.rend(); ++it) s.Levels.push_back({it->level, 0, false});
  return s;
}

}  // namespace

TEST(ContourReference, DataIsComplete) {
  const TRefData& d = Data();
  ASSERT_EQ(d.lattice.nx, 60);
  ASSERT_EQ(d.lattice.ny, 50);
  ASSERT_EQ(d.lattice.values.size(), 60u * 50u);
  ASSERT_GE(d.refs.size(), 6u);
  bool negative = false, positive = false, closed = false, open = false;
  for (const TLevelRef& r : d.refs) {
    negative |= r.level < 0;
    positive |= r.level > 0;
    closed |= r.closed > 0;
    open |= r.open > 0;
    EXPECT_EQ(r.perLine.size(), static_cast<size_t>(r.lines));
    EXPECT_FALSE(r.crossings.empty());
  }
  EXPECT_TRUE(negative && positive && closed && open);
}

// Lattice units (origin 0, step 1) and a shifted, scaled lattice read back into lattice units:
// the same lines, counts, lengths and crossings as the independent program.
TEST(ContourReference, IsolinesEqualTheIndependentProgram) {
  const TRefData& d = Data();
  ASSERT_FALSE(d.refs.empty());
  const struct {
    double x0, y0, h;
  } frames[] = {{0, 0, 1}, {-2.5, 1.25, 0.05}};
  for (const auto& f : frames) {
    SCOPED_TRACE(testing::Message() << "origin (" << f.x0 << ", " << f.y0 << "), step " << f.h);
    const TContourSeries s = Series(f.x0, f.y0, f.h);
    const auto all = s.AllIsolines();
    ASSERT_EQ(all.size(), d.refs.size());
    for (size_t k = 0; k < d.refs.size(); ++k) {
      const size_t index = d.refs.size() - 1 - k;  // levels were added in reverse
      ExpectSameAsReference(Summarise(all[index], f.x0, f.y0, f.h), d.refs[k]);
    }
  }
}

// One level asked alone gives the lines it gets among all levels; closed lines do not repeat
// their first point and open lines end on the lattice border.
TEST(ContourReference, SingleLevelAndLineEnds) {
  const TRefData& d = Data();
  ASSERT_FALSE(d.refs.empty());
  const TContourSeries s = Series(0, 0, 1);
  const auto all = s.AllIsolines();
  const double xmax = d.lattice.nx - 1, ymax = d.lattice.ny - 1;
  for (int index = 0; index < static_cast<int>(s.Levels.size()); ++index) {
    SCOPED_TRACE(testing::Message() << "level " << s.Levels[index].UpToValue);
    const auto one = s.Isolines(index);
    ASSERT_EQ(one.size(), all[index].size());
    for (size_t l = 0; l < one.size(); ++l) {
      EXPECT_EQ(one[l].Closed, all[index][l].Closed);
      ASSERT_EQ(one[l].Points.size(), all[index][l].Points.size());
      for (size_t p = 0; p < one[l].Points.size(); ++p) {
        EXPECT_EQ(one[l].Points[p].X, all[index][l].Points[p].X);
        EXPECT_EQ(one[l].Points[p].Y, all[index][l].Points[p].Y);
      }
      const auto& pts = one[l].Points;
      ASSERT_GE(pts.size(), 2u);
      if (one[l].Closed) {
        EXPECT_GT(Dist(pts.front(), pts.back()), 0.0);
      } else {
        for (const TRealPoint& e : {pts.front(), pts.back()}) {
          const bool onBorder = e.X == 0 || e.Y == 0 || e.X == xmax || e.Y == ymax;
          EXPECT_TRUE(onBorder) << "open line ends at (" << e.X << ", " << e.Y << ")";
        }
      }
    }
  }
}
