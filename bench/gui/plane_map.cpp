// Plane maps of the density window: the sampling of a density on a plane, the isolines of a large
// lattice and the paint of a map with its bands and the atom overlay.
//
// Naphthalene, cc-pVDZ pure (180 functions), 34 doubly occupied Loewdin orbitals: the molecule of
// the populations and density benchmarks (bench/naphthalene_unit.h), in the plane z = 0.
//
//   BM_PlaneSampling/n   the map's sampling of the density on an n x n lattice of the molecular
//                        plane: a row at a time through the job's prepared evaluator (its points
//                        shared out among the processors), as Go does; counter points_per_s
//   BM_PlanePointsAtOnce/n  the values-at-points rate of the same evaluator on the same n^2 points
//                        handed over in one call (the grid path of the density pictures)
//   BM_PlanePointByPoint/141  the calculation's one-point function, as the map sampled before
//   BM_Psi4CubepropPlane Psi4's cubeprop "density" on the plane's square at the 141 x 141 step,
//                        2 threads (one layer, or two, of points across the plane); skipped
//                        without psi4 for /usr/bin/python3
//   BM_PlaneIsolines     marching squares of a 1000 x 1000 lattice (two lobes of both signs), 11
//                        levels, joined into polylines
//   BM_PlanePaint        a 600 x 600 chart: bands, isolines, marks and both overlay passes
// Run: QT_QPA_PLATFORM=offscreen bench_plane_map --benchmark_filter=...
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_plane_map --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/chart/chartcanvas.h"
#include "app/chart/contourseries.h"
#include "app/docwindow/densityplane.h"
#include "app/docwindow/planeoverlay.h"
#include "bench/naphthalene_unit.h"
#include "bench/psi4_script.h"
#include "bench/gui/offscreen_main.h"
#include "chem/atoms.h"
#include "density3d/densjob.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "present/chartgeometry.h"
#include "orbitals/pointvalues.h"
#include "present/densityoptions.h"

namespace {

using namespace zt;

struct TSetup {
  TChartGeometry geometry;
  TChartStyle style;
  std::unique_ptr<TDocument> doc;
  TMoUnit* unit = nullptr;
  std::unique_ptr<TDensJob> job;
  TPlaneFrame frame;
  std::unique_ptr<TAtoms> atoms;

  TSetup() {
    SetupMoChart(geometry, style);
    geometry.SetClientSize(600, 400);
    doc = std::make_unique<TDocument>(&geometry);
    unit = doc->AddCalculation(bench::NaphthaleneUnit(34));
    doc->ApplyOptions();
    job = std::make_unique<TDensJob>(doc->WorkMo.get());
    auto term = std::make_unique<TDensObj>(doc->WorkMo.get());
    term->ParentMoUnit = unit;
    job->AddTerm(std::move(term));
    atoms = job->GetAtoms();
    // The molecular plane with the automatic region around the atoms, 0.5 A extra.
    Calc2DPlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true, 0.5, atoms.get(), frame);
  }
};

TSetup& Setup() {
  static TSetup s;
  return s;
}

double StepFor(const TSetup& s, int n) { return std::max(s.frame.Leng1, s.frame.Leng2) / (n - 2); }

void BM_PlaneSampling(benchmark::State& state) {
  TSetup& s = Setup();
  const int n = static_cast<int>(state.range(0));
  const double h = StepFor(s, n);
  int64_t points = 0;
  for (auto _ : state) {
    const TDensJobEvaluator evaluator(*s.job);  // prepared on every Go
    TPlaneSamples p = SamplePlaneRows(
        s.frame, h,
        [&](const TCoords* c, size_t count, double* v) {
          std::vector<double> scratch;
          evaluator.Evaluate(c, count, v, scratch);
        },
        {}, TOrbitalPointEvaluator::DefaultThreads());
    points += static_cast<int64_t>(p.Values.size());
    benchmark::DoNotOptimize(p.Values.data());
  }
  state.counters["points_per_s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlaneSampling)->Arg(141)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

// The same points in one call per thread (the grids' way), as many threads as the map uses.
void BM_PlanePointsAtOnce(benchmark::State& state) {
  TSetup& s = Setup();
  const int n = static_cast<int>(state.range(0));
  const double h = StepFor(s, n);
  const int ns = PlaneNodeCount(s.frame.Leng1, h), nt = PlaneNodeCount(s.frame.Leng2, h);
  std::vector<TCoords> all;
  all.reserve(static_cast<size_t>(ns) * nt);
  for (int i = 0; i < ns; ++i)
    for (int j = 0; j < nt; ++j) all.push_back(s.frame.Point(i * h, j * h));
  std::vector<double> values(all.size());
  int64_t points = 0;
  const int threads = TOrbitalPointEvaluator::DefaultThreads();
  for (auto _ : state) {
    const TDensJobEvaluator evaluator(*s.job);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&, t] {
        const size_t a = all.size() * static_cast<size_t>(t) / threads, b = all.size() * static_cast<size_t>(t + 1) / threads;
        std::vector<double> scratch;
        evaluator.Evaluate(all.data() + a, b - a, values.data() + a, scratch);
      });
    for (std::thread& t : pool) t.join();
    points += static_cast<int64_t>(all.size());
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["points_per_s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlanePointsAtOnce)->Arg(141)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

void BM_PlanePointByPoint(benchmark::State& state) {
  TSetup& s = Setup();
  const double h = StepFor(s, static_cast<int>(state.range(0)));
  int64_t points = 0;
  for (auto _ : state) {
    TPlaneSamples p = SamplePlane(s.frame, h, [&s](const TCoords& c) { return s.job->CalcDensInPoint(c); });
    points += static_cast<int64_t>(p.Values.size());
    benchmark::DoNotOptimize(p.Values.data());
  }
  state.counters["points_per_s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlanePointByPoint)->Arg(141)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Psi4 on the plane's square: the x-y extent of the map's region around the molecule, one layer
// across z, at the step of the 141 x 141 map (bohr).
void BM_Psi4CubepropPlane(benchmark::State& state) {
  TSetup& s = Setup();
  const double h = StepFor(s, 141);
  const double side = std::max(s.frame.Leng1, s.frame.Leng2);
  const std::string script = std::string(bench::kPsi4NaphthaleneScf) + R"(
h = )" + std::to_string(h) + R"(
side = )" + std::to_string(side) + R"(
xyz = mol.geometry().np
over = [side / 2 - max(abs(xyz[:, 0])), side / 2 - max(abs(xyz[:, 1])), 0.0]
psi4.set_options({"cubeprop_tasks": ["density"], "cubic_grid_spacing": [h, h, h],
                  "cubic_grid_overage": over})
)" + bench::kPsi4CubepropBestOfThree;
  bench::RunPsi4Script(state, script, "plane");
}
BENCHMARK(BM_Psi4CubepropPlane)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Two Gaussian lobes of opposite signs on [-3, 3]^2.
TContourSeries Lobes(int n) {
  TContourSeries s;
  std::vector<double> v(static_cast<size_t>(n) * n);
  const double step = 6.0 / (n - 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = -3 + i * step, y = -3 + j * step;
      v[static_cast<size_t>(i) * n + j] =
          std::exp(-((x - 1) * (x - 1) + y * y)) - 0.8 * std::exp(-((x + 1) * (x + 1) + (y - 0.5) * (y - 0.5)));
    }
  s.SetData(0, 0, step, n, n, std::move(v));
  s.NumLevels = 11;
  s.CreateAutoLevels();
  return s;
}

void BM_PlaneIsolines(benchmark::State& state) {
  const TContourSeries s = Lobes(1000);
  for (auto _ : state) {
    auto lines = s.AllIsolines();
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_PlaneIsolines)->Unit(benchmark::kMillisecond);

void BM_PlanePaint(benchmark::State& state) {
  TSetup& s = Setup();
  const double side = kPlaneBohr * std::max(s.frame.Leng1, s.frame.Leng2);
  const double h = std::max(s.frame.Leng1, s.frame.Leng2) / 139;
  TPlaneSamples p = SamplePlane(s.frame, h, [&s](const TCoords& c) { return s.job->CalcDensInPoint(c); });
  TContourSeries series;
  series.SetData(0, 0, h * kPlaneBohr, p.NS, p.NT, std::move(p.Values));
  series.NumLevels = 11;
  series.CreateAutoLevels();
  series.MarksVisible = true;
  TDensityAtomsOptions o;
  o.CleanAroundAtoms = true;
  series.BeforeSeries = [&](TChartCanvas& c) { PaintPlaneOverlay(c, BuildPlaneOverlay(*s.atoms, s.frame, o, 1, 100), o); };
  series.AfterSeries = [&](TChartCanvas& c) { PaintPlaneOverlay(c, BuildPlaneOverlay(*s.atoms, s.frame, o, 2, 100), o); };
  TChartGeometry g;
  g.SetClientSize(600, 600);
  g.SetMinMax(TAxisSide::Bottom, 0, side);
  g.SetMinMax(TAxisSide::Left, 0, side);
  QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    TChartCanvas canvas(painter, g, false);
    series.Draw(canvas);
  }
}
BENCHMARK(BM_PlanePaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunOffscreenBenchmarks(argc, argv);
}
