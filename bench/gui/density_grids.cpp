// The "3D [Surface]" mode of the density window, offscreen with the stand-in panel (no OpenGL),
// on the total density of naphthalene with cc-pVDZ (the set-up of the density-grid benchmarks:
// 180 pure functions, 34 doubly occupied Loewdin orbitals) at "Fine":
//   BM_DensityGoFine/threads:N   Go with an empty cache: the grid sampled and the view built,
//                                 its surface ready to draw (N sampling threads; 0 = all cores)
//   BM_DensityIsoValueChange     a new isovalue on the shown view, its surface ready to draw
//   BM_DensityGoCacheHit         Go again for the same job, box and grid: found in the cache
//   BM_Psi4CubepropFine          the reference: Psi4's cubeprop on the same box and spacing
// The machine should be otherwise idle; pin with taskset -c 0,1 for the 2-core figures.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_density_grids --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTabWidget>

#include <memory>
#include <string>

#include "app/docwindow/densitygrids.h"
#include "app/docwindow/densitywindow.h"
#include "bench/naphthalene_unit.h"
#include "density3d/cubedata.h"
#include "density3d/document3d.h"
#include "density3d/isocache.h"
#include "density3d/sceneobjects.h"
#include "density3d/sceneviews.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"
#include "present/chartgeometry.h"
#include "present/chartstyle.h"
#include "bench/psi4_script.h"
#include "bench/gui/quiet_hooks.h"
#include "bench/gui/offscreen_main.h"

using namespace zt;

namespace {

constexpr int kOccupied = 34;
constexpr int kFineIndex = 3;  // "Fine": 10 points per Angstrom

// The density window on a document holding naphthalene, in the 3D mode at "Fine".
struct TDensityHarness {
  bench::TQuietHooks quiet;  // no progress window and no message boxes during the runs
  TChartGeometry geometry;
  TChartStyle style;
  std::unique_ptr<TDocument> doc;
  std::unique_ptr<TfrToolDensity> w;
  TDensityGrids* g = nullptr;
  int errors = 0;

  explicit TDensityHarness(int threads) {
    SetupMoChart(geometry, style);
    geometry.SetClientSize(600, 400);
    doc = std::make_unique<TDocument>(&geometry);
    doc->AddCalculation(bench::NaphthaleneUnit(kOccupied));
    doc->ApplyOptions();
    w = std::make_unique<TfrToolDensity>();
    w->resize(1100, 720);
    w->Open(doc.get());
    g = w->Grids();
    g->AvailableMemoryMB = [] { return int64_t{500}; };
    g->ShowError = [this](const QString&) { ++errors; };
    g->Sampling.Threads = threads;
    g->Sampling.Progress = [](double) { return true; };
    w->pcOutput->setCurrentIndex(static_cast<int>(TDrawingMode::ThreeD_Mode));
    w->cbGridSize->setCurrentIndex(kFineIndex);
  }
  ~TDensityHarness() {
    w.reset();  // the window goes before the document it listens to
    doc.reset();
  }
  TDensityViews& Cache() { return *doc->Document3D().DocumentView->DensityViews; }
  TDensityView* Shown() {
    for (int i = 0; i < g->F3DObjects().Count(); ++i)
      if (auto* v = dynamic_cast<TDensityView*>(g->F3DObjects().Get(i))) return v;
    return nullptr;
  }
  // Go, then the surface as a redraw reads it; its triangle count (0 when nothing is shown).
  size_t GoAndRead() {
    w->Go();
    TDensityView* v = Shown();
    return v ? v->GlSurface->PlusTriangleCount() : 0;
  }
};

void BM_DensityGoFine(benchmark::State& state) {
  TDensityHarness h(static_cast<int>(state.range(0)));
  size_t triangles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    h.Cache().Clean();
    state.ResumeTiming();
    triangles = h.GoAndRead();
    if (triangles == 0 || h.errors) {
      state.SkipWithError("Go built no surface");
      break;
    }
  }
  if (TDensityView* v = h.Shown()) {
    const TCubeDataCointainer& c = *v->CubeData()->CubeDataCointainer();
    state.counters["points"] = double(c.nX + 1) * double(c.nY + 1) * double(c.nZ + 1);
  }
  state.counters["triangles"] = double(triangles);
  state.counters["samplings"] = h.g->SamplingCount;
}
BENCHMARK(BM_DensityGoFine)->ArgName("threads")->Arg(2)->Arg(0)->Unit(benchmark::kSecond)->Iterations(2);

void BM_DensityIsoValueChange(benchmark::State& state) {
  TDensityHarness h(0);
  if (h.GoAndRead() == 0) {
    state.SkipWithError("Go built no surface");
    return;
  }
  TDensityView* v = h.Shown();
  const double values[2] = {0.05, 0.02};
  int k = 0;
  for (auto _ : state) {
    h.w->seIsovalue3D->setValue(values[k++ & 1]);
    benchmark::DoNotOptimize(v->GlSurface->PlusTriangleCount());
  }
  state.counters["rebuilds"] = v->GlSurface->BuildCount();
}
BENCHMARK(BM_DensityIsoValueChange)->Unit(benchmark::kMillisecond);

void BM_DensityGoCacheHit(benchmark::State& state) {
  TDensityHarness h(0);
  if (h.GoAndRead() == 0) {
    state.SkipWithError("Go built no surface");
    return;
  }
  const int sampled = h.g->SamplingCount;
  for (auto _ : state) benchmark::DoNotOptimize(h.GoAndRead());
  if (h.g->SamplingCount != sampled) state.SkipWithError("a cache hit sampled a grid");
}
BENCHMARK(BM_DensityGoCacheHit)->Unit(benchmark::kMillisecond);

// Psi4's cubeprop "density" on the same molecule, basis, box (atom centres widened by 3.5
// Angstrom) and spacing (0.1 Angstrom) with 2 threads, writing its cube files included; the SCF
// before it is not timed.  Skipped when /usr/bin/python3 cannot import psi4.
const std::string kPsi4Script = std::string(bench::kPsi4NaphthaleneScf) + R"(
bohr = 1.0 / 0.52917721067
h = 0.1 * bohr
psi4.set_options({"cubeprop_tasks": ["density"], "cubic_grid_spacing": [h, h, h],
                  "cubic_grid_overage": [3.5 * bohr] * 3})
t0 = time.perf_counter()
psi4.cubeprop(wfn)
t = time.perf_counter() - t0
with open("Dt.cube") as f:
    lines = [next(f) for _ in range(6)]
print("POINTS", int(lines[3].split()[0]) * int(lines[4].split()[0]) * int(lines[5].split()[0]))
print("BEST", t)
)";

void BM_Psi4CubepropFine(benchmark::State& state) { bench::RunPsi4Script(state, kPsi4Script, "fine"); }
BENCHMARK(BM_Psi4CubepropFine)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunOffscreenBenchmarks(argc, argv);
}
