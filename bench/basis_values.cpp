// Values of all basis functions on a density grid, then one orbital as a dot product: the case
// that orbital pictures and isosurfaces use.
//
// Naphthalene, cc-pVDZ pure (180 functions), 80 x 80 x 80 points spaced 0.26 bohr (corners at
// ±10.27 bohr).  tools/psi4_cubeprop_bench.py times Psi4's cubeprop on the same grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/basislibrary.h"
#include "basis/shellbasis.h"
#include "chem/atoms.h"
#include "chem/shells.h"

namespace {

using namespace zt;

const char* kCcPvdz = R"(H     0
S   3   1.00
     13.0100000              0.0196850
      1.9620000              0.1379770
      0.4446000              0.4781480
S   1   1.00
      0.1220000              1.0000000
P   1   1.00
      0.7270000              1.0000000
****
C     0
S   8   1.00
   6665.0000000              0.0006920
   1000.0000000              0.0053290
    228.0000000              0.0270770
     64.7100000              0.1017180
     21.0600000              0.2747400
      7.4950000              0.4485640
      2.7970000              0.2850740
      0.5215000              0.0152040
S   8   1.00
   6665.0000000             -0.0001460
   1000.0000000             -0.0011540
    228.0000000             -0.0057250
     64.7100000             -0.0233120
     21.0600000             -0.0639550
      7.4950000             -0.1499810
      2.7970000             -0.1272620
      0.5215000              0.5445290
S   1   1.00
      0.1596000              1.0000000
P   3   1.00
      9.4390000              0.0381090
      2.0020000              0.2094800
      0.5456000              0.5085570
P   1   1.00
      0.1517000              1.0000000
D   1   1.00
      0.5500000              1.0000000
****
)";

constexpr double kBohr = 0.529177210818;
constexpr int kN = 80;
constexpr double kStep = 0.26;
constexpr double kCorner = -10.27;

struct TCase {
  std::unique_ptr<TAtoms> atoms;
  std::unique_ptr<TBasis> basis;
  std::vector<double> orbital;
};

TCase MakeNaphthalene(bool screening) {
  TCase c;
  c.atoms = std::make_unique<TAtoms>(true);
  const double xyz[18][3] = {{0, 0.714, 0},       {0, -0.714, 0},      {1.243, 1.404, 0},   {-1.243, 1.404, 0},
                             {1.243, -1.404, 0},  {-1.243, -1.404, 0}, {2.432, 0.7075, 0},  {-2.432, 0.7075, 0},
                             {2.432, -0.7075, 0}, {-2.432, -0.7075, 0}, {1.241, 2.490, 0},  {-1.241, 2.490, 0},
                             {1.241, -2.490, 0},  {-1.241, -2.490, 0}, {3.377, 1.245, 0},   {-3.377, 1.245, 0},
                             {3.377, -1.245, 0},  {-3.377, -1.245, 0}};
  for (int i = 0; i < 18; ++i)
    c.atoms->Add(std::make_unique<TAtom>(xyz[i][0] / kBohr, xyz[i][1] / kBohr, xyz[i][2] / kBohr, i < 10 ? "C" : "H"));
  c.atoms->SetSelfAsParentToAtoms();
  TShellBasis shells(c.atoms.get());
  std::vector<std::string> lines;
  std::string text = kCcPvdz, line;
  for (char ch : text) {
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  shells.LoadFromLines(lines, "cc-pVDZ");
  c.basis = shells.GetBasisForAtoms(c.atoms.get(), true, true, kOrderDefault, true);
  c.basis->SetLastFirstBasisFunctionToParentAtoms();
  c.basis->SetScreening(screening);
  c.basis->PrepareToCals(kOrderDefault);
  // a fixed orbital-like coefficient vector
  c.orbital.resize(c.basis->Size());
  for (size_t i = 0; i < c.orbital.size(); ++i) c.orbital[i] = std::sin(0.7 * i + 0.3) * 0.4;
  return c;
}

// One orbital on the whole grid.
void OrbitalOnGrid(TCase& c, std::vector<double>& grid) {
  grid.resize(static_cast<size_t>(kN) * kN * kN);
  TDoubleArray values(c.basis->Size());
  const double* coef = c.orbital.data();
  const int n = c.basis->Size();
  size_t g = 0;
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j)
      for (int k = 0; k < kN; ++k) {
        const TCoords p{kCorner + i * kStep, kCorner + j * kStep, kCorner + k * kStep};
        c.basis->CalcBasisValuesVector(p, nullptr, values);
        grid[g++] = DotProduct(coef, values.data(), n);
      }
}

void BM_OrbitalOnGrid(benchmark::State& state) {
  const bool screening = state.range(0) != 0;
  TCase c = MakeNaphthalene(screening);
  if (c.basis->Size() != 180) state.SkipWithError("naphthalene cc-pVDZ should have 180 functions");
  std::vector<double> grid;
  for (auto _ : state) {
    OrbitalOnGrid(c, grid);
    benchmark::DoNotOptimize(grid.data());
  }
  state.counters["functions"] = c.basis->Size();
  state.counters["exponents"] = c.basis->Evaluator().NumExponents();
}
BENCHMARK(BM_OrbitalOnGrid)->Arg(1)->Arg(0)->ArgNames({"screening"})->Unit(benchmark::kMillisecond)->Iterations(5);

// The screened grid against the full evaluation: the largest difference of the orbital values.
void BM_ScreenedAgainstFull(benchmark::State& state) {
  TCase screened = MakeNaphthalene(true);
  TCase full = MakeNaphthalene(false);
  double worst = 0, largest = 0;
  for (auto _ : state) {
    std::vector<double> a, b;
    OrbitalOnGrid(screened, a);
    OrbitalOnGrid(full, b);
    for (size_t i = 0; i < a.size(); ++i) {
      worst = std::max(worst, std::fabs(a[i] - b[i]));
      largest = std::max(largest, std::fabs(b[i]));
    }
  }
  state.counters["max_abs_diff"] = worst;
  state.counters["max_abs_value"] = largest;
}
BENCHMARK(BM_ScreenedAgainstFull)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
