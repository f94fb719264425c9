// Density jobs and grids on NWChem outputs read by the NWChem reader (tools/run_density_refs.sh):
// lattice sums of hydrogen-only densities against electron counts and norms, and the HOMO and
// total density of water against the cube files NWChem's dplot wrote for the same output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/overlap.h"
#include "chem/atoms.h"
#include "cube_file_reader.h"
#include "density3d/cubedata.h"
#include "density3d/densjob.h"
#include "import/moUnitRead.h"
#include "numerics/qmatrix.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/workmo.h"

namespace zt {
namespace {

constexpr double kBohr = 0.529177210818;

std::string Data(const std::string& name) { return std::string(ZT_TEST_DATA_DIR) + "/density3d/" + name; }

// A document with one NWChem output read as the program reads it (an unrestricted result as its
// linked pair).
struct TDoc {
  std::unique_ptr<TWorkMo> workMo = std::make_unique<TWorkMo>();
  TMoUnit* unit = nullptr;
  explicit TDoc(const std::string& file) {
    auto u = TMoUnit::CreateEmpty(workMo.get());
    if (!ReadFile(*u, Data(file), nullptr, 9)) {
      TMoUnit::ClearAndFree(std::move(u));
      return;
    }
    unit = u.get();
    workMo->ListOfMoUnit()->AddWithTwin(std::move(u));
  }
  std::unique_ptr<TDensObj> Term(int kind, double factor = 1.0, bool square = true) const {
    auto t = std::make_unique<TDensObj>(workMo.get());
    t->KindOfDens = kind;
    t->ParentMoUnit = unit;
    t->Factor = factor;
    t->SquareOrbs = square;
    return t;
  }
  std::unique_ptr<TDensJob> Job(std::unique_ptr<TDensObj> term) const {
    auto job = std::make_unique<TDensJob>(workMo.get());
    job->AddTerm(std::move(term));
    return job;
  }
};

// sum of the lattice values times the volume of one step (bohr^3), over the atoms' box widened
// by 3.5 Angstrom at 6 points per Angstrom.
double LatticeIntegral(const TDoc& doc, std::unique_ptr<TDensJob> job) {
  const TAtoms& atoms = *doc.unit->LstOfAtoms();
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int a = 0; a < atoms.Count(); ++a) {
    const double c[3] = {atoms.Get(a)->X * kBohr, atoms.Get(a)->Y * kBohr, atoms.Get(a)->Z * kBohr};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k] - 3.5);
      hi[k] = std::max(hi[k], c[k] + 3.5);
    }
  }
  TCubeData grid(std::move(job), lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], 6);
  EXPECT_TRUE(grid.IsComplete());
  const double h = static_cast<double>(static_cast<float>(1.0 / 6)) / kBohr;
  long double s = 0;
  for (size_t p = 0; p < grid.GetGrid().Count(); ++p) s += grid.GetGrid().Points()[p].Value;
  return static_cast<double>(s) * h * h * h;
}

TEST(DensityFixtures, LatticeSumsOfHydrogenDensities) {
  struct TCase {
    const char* file;
    double electrons;
    double spin;
  };
  for (const TCase& c : {TCase{"h2_sto3g.out", 2, 0}, TCase{"h3plus_sto3g.out", 2, 0}, TCase{"h3_uhf_sto3g.out", 3, 1}}) {
    SCOPED_TRACE(c.file);
    TDoc doc(c.file);
    ASSERT_NE(doc.unit, nullptr);
    EXPECT_NEAR(LatticeIntegral(doc, doc.Job(doc.Term(0))), c.electrons, 1e-3);
    EXPECT_NEAR(LatticeIntegral(doc, doc.Job(doc.Term(1))), c.spin, 1e-3);
    // The lowest orbital, squared: its norm.
    auto lowest = doc.Term(2);
    lowest->ParentMOs->Add(doc.unit->AlphaOrbitals()->Get(0));
    EXPECT_NEAR(LatticeIntegral(doc, doc.Job(std::move(lowest))), 1.0, 1e-3);
    // Two terms: the density minus twice the lowest orbital's square (its doubly or singly
    // occupied share).
    auto job = doc.Job(doc.Term(0));
    auto minus = doc.Term(2, doc.unit->IsUHF ? -1.0 : -2.0);
    minus->ParentMOs->Add(doc.unit->AlphaOrbitals()->Get(0));
    job->AddTerm(std::move(minus));
    EXPECT_NEAR(LatticeIntegral(doc, std::move(job)), c.electrons - (doc.unit->IsUHF ? 1 : 2), 1e-3);
  }
}

// Eigenvectors (columns of v) and values of a small symmetric matrix by Jacobi rotations.
void Jacobi(std::vector<std::vector<double>> a, std::vector<std::vector<double>>& v, std::vector<double>& w) {
  const size_t n = a.size();
  v.assign(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) v[i][i] = 1;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (size_t p = 0; p < n; ++p)
      for (size_t q = p + 1; q < n; ++q) off += a[p][q] * a[p][q];
    if (off < 1e-30) break;
    for (size_t p = 0; p < n; ++p)
      for (size_t q = p + 1; q < n; ++q) {
        if (std::fabs(a[p][q]) < 1e-300) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (size_t k = 0; k < n; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (size_t k = 0; k < n; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (size_t k = 0; k < n; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  w.resize(n);
  for (size_t i = 0; i < n; ++i) w[i] = a[i][i];
}

// A kind-3 term on the natural orbital of the H2 density (occupation 2) made into a custom set.
TEST(DensityFixtures, NaturalOrbitalOfH2IsNormalised) {
  TDoc doc("h2_sto3g.out");
  ASSERT_NE(doc.unit, nullptr);
  TMoUnit& u = *doc.unit;
  const int n = u.Basis()->Size();
  ASSERT_EQ(n, 2);
  auto s = CalcOverlap(*u.Basis());
  auto sm12 = GetSm12(s.get());
  ASSERT_NE(sm12, nullptr);
  // S^1/2 D S^1/2 with D = 2 c c^T of the occupied orbital; S^1/2 = S S^-1/2.
  const TRealArray& c = u.AlphaOrbitals()->Get(0)->OccList;
  std::vector<std::vector<double>> sh(n, std::vector<double>(n, 0.0)), m(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) sh[i][j] += s->GetItem(i, k) * sm12->GetItem(k, j);
  std::vector<double> shc(n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) shc[i] += sh[i][j] * c[j];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m[i][j] = 2 * shc[i] * shc[j];
  std::vector<std::vector<double>> v;
  std::vector<double> w;
  Jacobi(m, v, w);
  const size_t top = w[0] > w[1] ? 0 : 1;
  EXPECT_NEAR(w[top], 2.0, 1e-4);

  auto set = std::make_unique<TNaturalOrbitalsSet>();
  set->Name = "Natural orbitals of the density";
  set->Atoms = u.LstOfAtoms();
  set->Basis = u.Basis();
  set->AOsOrdering = u.GetAOsOrdering();
  auto no = set->CreateChildOrb(n);
  no->OccupationNum = w[top];
  for (int i = 0; i < n; ++i) {
    double x = 0;
    for (int k = 0; k < n; ++k) x += sm12->GetItem(i, k) * v[static_cast<size_t>(k)][top];
    no->OccList[static_cast<size_t>(i)] = x;
  }
  TCustomOrbital* orb = set->AddOrb(std::move(no), 0);
  TNaturalOrbitalsSet* p = set.get();
  u.CustomOrbitalsSets()->Add(std::move(set));
  auto job = TDensJob::CreateCustOrbJob(doc.workMo.get(), &u, orb, p);
  job->DensObjs()->Get(0)->SquareOrbs = true;
  EXPECT_NEAR(LatticeIntegral(doc, std::move(job)), 1.0, 1e-3);
}

// Max |ours - cube| over every cube point, relative to max |cube|; an orbital's global sign is
// fitted first.  `box` and `intervals`: the lattice the script asked dplot for (Angstrom), from
// which the points are placed exactly (the header prints them to six decimals only).
//
// NWChem 7's dplot writes the last row of its cubes (last x, last y, every z) as zeros.  That row
// is compared with the cube's mirror image instead: water lies in the plane x = 0 and the box is
// symmetric, so the density is even in x and the HOMO (out-of-plane p) odd.
double CubeMismatch(const TDensJob& job, const zt_test::TCube& cube, double box, int intervals, bool orbital) {
  EXPECT_EQ(cube.N[0], intervals + 1);
  EXPECT_EQ(cube.N[1], intervals + 1);
  EXPECT_EQ(cube.N[2], intervals + 1);
  const double step = 2 * box / intervals;
  EXPECT_NEAR(cube.Origin.X, -box / kBohr, 1e-5);
  EXPECT_NEAR(cube.Step[0].X, step / kBohr, 1e-5);
  const int last = intervals;
  std::vector<TCoords> points;
  std::vector<double> reference;
  for (int i = 0; i <= last; ++i)
    for (int j = 0; j <= last; ++j)
      for (int k = 0; k <= last; ++k) {
        points.push_back(TCoords{(-box + i * step) / kBohr, (-box + j * step) / kBohr, (-box + k * step) / kBohr});
        double ref = cube.At(i, j, k);
        if (i == last && j == last) {
          EXPECT_EQ(ref, 0.0) << "NWChem's zero row is gone: compare it directly";
          ref = (orbital ? -1 : 1) * cube.At(0, j, k);
        }
        reference.push_back(ref);
      }
  std::vector<double> ours(points.size()), scratch;
  TDensJobEvaluator ev(job);
  ev.Evaluate(points.data(), points.size(), ours.data(), scratch);
  double dot = 0, maxCube = 0;
  for (size_t p = 0; p < points.size(); ++p) {
    dot += ours[p] * reference[p];
    maxCube = std::max(maxCube, std::fabs(reference[p]));
  }
  const double sign = orbital && dot < 0 ? -1.0 : 1.0;
  double worst = 0;
  for (size_t p = 0; p < points.size(); ++p) worst = std::max(worst, std::fabs(sign * ours[p] - reference[p]));
  // The point function agrees with the prepared evaluator.
  for (size_t p = 0; p < points.size(); p += 997)
    EXPECT_NEAR(job.CalcDensInPoint(points[p]), ours[p], 1e-10 * (1 + std::fabs(ours[p])));
  return worst / maxCube;
}

TEST(DensityFixtures, WaterAgainstNWChemCubes) {
  TDoc doc("water_ccpvdz.out");
  ASSERT_NE(doc.unit, nullptr);
  ASSERT_EQ(doc.unit->Basis()->Size(), 24);
  ASSERT_EQ(doc.unit->HOMONumber(), 5);
  auto rho = doc.Job(doc.Term(0));
  auto homo = TDensJob::CreateMoJob(doc.workMo.get(), doc.unit, doc.unit->AlphaOrbitals()->Get(4));
  struct TCase {
    const char* file;
    const TDensJob* job;
    double box;
    int intervals;
    bool orbital;
  };
  for (const TCase& c : {TCase{"water_density.cube", rho.get(), 3.2, 32, false},
                         TCase{"water_homo.cube", homo.get(), 3.2, 32, true},
                         TCase{"water_density_ref.cube", rho.get(), 2.0, 20, false},
                         TCase{"water_homo_ref.cube", homo.get(), 2.0, 20, true}}) {
    SCOPED_TRACE(c.file);
    const zt_test::TCube cube = zt_test::ReadCube(Data(c.file));
    const double mismatch = CubeMismatch(*c.job, cube, c.box, c.intervals, c.orbital);
    EXPECT_LE(mismatch, 1e-4);
    RecordProperty(c.file, std::to_string(mismatch));
    printf("%s: max |difference| / max |cube| = %.2e\n", c.file, mismatch);
  }
  // The grid of the program on the cube's own lattice gives the same values.
  const zt_test::TCube cube = zt_test::ReadCube(Data("water_density_ref.cube"));
  TCubeData grid(doc.Job(doc.Term(0)), -2, -2, -2, 2, 2, 2, 5);
  ASSERT_TRUE(grid.IsComplete());
  ASSERT_EQ(grid.CubeDataCointainer()->nX, 20);
  double maxCube = 0, worst = 0;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j)
      for (int k = 0; k <= 20; ++k) {
        const double ref = i == 20 && j == 20 ? cube.At(0, j, k) : cube.At(i, j, k);  // NWChem's zero row
        maxCube = std::max(maxCube, std::fabs(ref));
        worst = std::max(worst, std::fabs(grid.GetGrid().At(i, j, k).Value - ref));
      }
  EXPECT_LE(worst / maxCube, 1e-4);
}

}  // namespace
}  // namespace zt
