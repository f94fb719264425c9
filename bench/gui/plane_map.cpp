// Plane maps of the density window: the sampling of a density on a plane, the isolines of a large
// lattice and the paint of a map with its bands and the atom overlay.
//
// Naphthalene, cc-pVDZ pure (180 functions), 34 doubly occupied Loewdin orbitals: the molecule of
// the populations and density benchmarks (bench/naphthalene_unit.h), in the plane z = 0.
//
//   BM_PlaneSampling/n   SamplePlane of the density on an n x n lattice of the molecular plane
//                        (one thread, as the map evaluates its rows); counter points_per_s
//   BM_PlaneIsolines     marching squares of a 1000 x 1000 lattice (two lobes of both signs), 11
//                        levels, joined into polylines
//   BM_PlanePaint        a 600 x 600 chart: bands, isolines, marks and both overlay passes
// Run: QT_QPA_PLATFORM=offscreen bench_plane_map --benchmark_filter=...
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

#include "app/chart/chartcanvas.h"
#include "app/chart/contourseries.h"
#include "app/docwindow/densityplane.h"
#include "app/docwindow/planeoverlay.h"
#include "bench/naphthalene_unit.h"
#include "chem/atoms.h"
#include "density3d/densjob.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "present/chartgeometry.h"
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

void BM_PlaneSampling(benchmark::State& state) {
  TSetup& s = Setup();
  const int n = static_cast<int>(state.range(0));
  const double h = std::max(s.frame.Leng1, s.frame.Leng2) / (n - 2);
  int64_t points = 0;
  for (auto _ : state) {
    TPlaneSamples p = SamplePlane(s.frame, h, [&s](const TCoords& c) { return s.job->CalcDensInPoint(c); });
    points += static_cast<int64_t>(p.Values.size());
    benchmark::DoNotOptimize(p.Values.data());
  }
  state.counters["points_per_s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlaneSampling)->Arg(141)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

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
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
