// The NTO page of the spectrum window on the GAMESS TD-DFT output of divinylbenzene, offscreen
// with bare scenes in place of OpenGL panels:
//  - "Calculate 3D-surface" for the first pair of state 1 at "Medium", beside the bare work it
//    stands for (the hole and particle grids sampled and their two meshes built) in the same run;
//  - an isovalue step with the surfaces of 10 states x 2 pairs cached at "Coarse", until both
//    shown surfaces are ready to draw, beside rebuilding just those two meshes.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_nto_surfaces --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "app/spectrumwindow/ntobatch.h"
#include "app/spectrumwindow/ntopage.h"
#include "app/spectrumwindow/ntorules.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "density3d/cubedata.h"
#include "density3d/document3d.h"
#include "density3d/isocache.h"
#include "density3d/sceneobjects.h"
#include "density3d/sceneviews.h"
#include "document/document.h"
#include "import/filetype.h"
#include "import/gamessload.h"
#include "import/moUnitRead.h"
#include "import/readfile.h"
#include "orbitals/calculation.h"
#include "orbitals/ntos.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "bench/gui/quiet_hooks.h"
#include "bench/gui/offscreen_main.h"

#ifndef ZT_BENCH_FIXTURES_DIR
#define ZT_BENCH_FIXTURES_DIR ""
#endif

using namespace zt;

namespace {

std::string DvbPath() { return std::string(ZT_BENCH_FIXTURES_DIR) + "/gamess/dvb_td.out"; }

TDensityView* DensityViewIn(TBasicViews& views) {
  for (int i = 0; i < views.Count(); ++i)
    if (auto* v = dynamic_cast<TDensityView*>(views.Get(i))) return v;
  return nullptr;
}

// Triangles of the hole and particle surfaces: what a redraw of both panels reads.
size_t PairTriangles(const TDensityView* hole, const TDensityView* particle) {
  return hole->GlSurface->PlusTriangleCount() + particle->GlSurface->PlusTriangleCount();
}

// The spectrum window bound to dvb_td.out with the NTO page shown on the "Advanced" tab.
struct TDvbPage {
  bench::TQuietHooks quiet;  // no progress window and no message boxes while the page lives
  TfrToolSpectr win;
  std::unique_ptr<TDocument> doc;
  TMoUnit* unit = nullptr;

  TDvbPage() {
    TNtoPage::SetUseGLPanel(false);
    win.SleepHook = [](int) {};
    win.RunDialog = [](QDialog&) { return 0; };
    win.resize(900, 700);
    win.show();
    QApplication::processEvents();
    doc = std::make_unique<TDocument>(nullptr, win.ChartAxes());
    win.AttachDocument(*doc);
    if (!std::filesystem::exists(DvbPath())) return;
    RegisterGamessLoaders();
    auto u = TMoUnit::CreateEmpty();
    if (!ReadFile(Loaders(), *u, DvbPath(), nullptr, kFileTypeGamess)) return;
    unit = doc->AddCalculation(std::move(u));
    win.SetDocument(doc.get(), doc->ActiveMoUnit(), true);
    win.pgSpectr()->setCurrentIndex(1);
    win.LowerTabs()->setCurrentIndex(1);
    Page().AvailableMemoryMB = [] { return int64_t{500}; };
    Page().Sampling.Progress = [](double) { return true; };
    QApplication::processEvents();
  }
  ~TDvbPage() {
    win.DetachDocument(*doc);
    doc.reset();
  }
  TNtoPage& Page() { return *win.NtoPage(); }
  TDensityViews& Cache() { return *doc->Document3D().DocumentView->DensityViews; }
  TCalculatedSpectr* Spectrum() { return win.GetActiveCalculatedSpectr(); }
  TDensityView* Hole() { return DensityViewIn(Page().NTOFrom); }
  TDensityView* Particle() { return DensityViewIn(Page().NTOTo); }
  void ChooseState(int index) {
    Spectrum()->SetActiveExcitedStateIndex(index);
    win.UpdateExcitedStateDetails();
    QApplication::processEvents();
  }
};

// ---- "Calculate 3D-surface" at "Medium" ---------------------------------------------------------

void BM_NtoCalculate3DMedium(benchmark::State& state) {
  TDvbPage h;
  if (!h.unit) {
    state.SkipWithError("dvb_td.out not read");
    return;
  }
  h.ChooseState(0);
  TNtoPage& p = h.Page();
  p.cbGridSize()->setCurrentIndex(2);  // "Medium"
  if (!p.GetActiveNTOPair()) state.SkipWithError("no NTO pair for state 1");
  for (auto _ : state) {
    state.PauseTiming();
    h.Cache().Clean();
    state.ResumeTiming();
    p.Calculate3D();
    QApplication::processEvents();
    TDensityView* hole = h.Hole();
    TDensityView* particle = h.Particle();
    if (!hole || !particle || p.LastGridsStarted != 2) {
      state.SkipWithError("the page did not build both surfaces");
      break;
    }
    benchmark::DoNotOptimize(PairTriangles(hole, particle));
  }
  state.counters["grids"] = p.LastGridsStarted;
}
BENCHMARK(BM_NtoCalculate3DMedium)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same two jobs sampled over the page's box at "Medium" and their meshes built, without the
// page or the cache.
void BM_NtoSampleTwoJobsPlusMeshesMedium(benchmark::State& state) {
  TDvbPage h;
  if (!h.unit) {
    state.SkipWithError("dvb_td.out not read");
    return;
  }
  h.ChooseState(0);
  TNtoPage& p = h.Page();
  p.cbGridSize()->setCurrentIndex(2);
  TNTOPair* pair = p.GetActiveNTOPair();
  double box[6];
  if (!pair ||
      !NtoPictureBox(*h.unit, h.doc->Document3D().DocumentView->OptScene3D->OptScene3DSurface->MapSizeExpansion, box)) {
    state.SkipWithError("no pair or box");
    return;
  }
  TGridSampling sampling;
  sampling.Progress = [](double) { return true; };
  const double iso = p.seIsovalue3D()->value();
  for (auto _ : state) {
    size_t triangles = 0;
    for (bool hole : {true, false}) {
      auto job = NtoPairJob(h.doc->WorkMo.get(), h.unit, *pair, hole);
      auto grid = std::make_unique<TCubeData>(std::move(job), box[0], box[1], box[2], box[3], box[4], box[5],
                                              p.PointsPerAng(), false, sampling);
      auto view = MakeIsoSurfaceView(std::move(grid), iso, 0.5, true);
      triangles += view->GlSurface->PlusTriangleCount();
    }
    benchmark::DoNotOptimize(triangles);
  }
}
BENCHMARK(BM_NtoSampleTwoJobsPlusMeshesMedium)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- isovalue step over a batch of 10 states x 2 pairs at "Coarse" -----------------------------

// The page on state 1 with the batch's 20 pairs (40 surfaces) cached; ready is false when they
// could not be made.
struct TBatchPage {
  TDvbPage h;
  bool ready = false;
  TBatchPage() {
    if (!h.unit) return;
    TCalculatedSpectr* spectrum = h.Spectrum();
    if (!spectrum || spectrum->ExcitedStates()->Count() < 10) return;
    // Two pairs above the batch's threshold in every state.
    for (int s = 0; s < 10; ++s) {
      TNTOs* ntos = NtoEnsureNTOs(*h.unit, *spectrum, *spectrum->ExcitedStates()->Get(s), s + 1);
      if (!ntos || ntos->NTOPairs->Count() < 2) return;
      for (int i = 0; i < ntos->NTOPairs->Count(); ++i)
        ntos->NTOPairs->Get(i)->Amplitude = i == 0 ? 0.9 : i == 1 ? 0.35 : 0.0;
    }
    TfrEstimateNTOs d;
    d.RunDialog = [](QDialog&) { return 0; };
    d.AvailableMemoryMB = [] { return int64_t{500}; };
    d.Sampling.Progress = [](double) { return true; };
    d.ShowFromSpectr(spectrum, h.doc.get(), h.unit);
    d.cbGridSize()->setCurrentIndex(1);  // "Coarse"
    for (int s = 0; s < 10; ++s) d.Tick(s, true);
    d.Calculate();
    if (h.Cache().Count() != 40) return;
    h.Page().cbGridSize()->setCurrentIndex(1);
    h.ChooseState(0);
    h.Page().Update3D();
    QApplication::processEvents();
    ready = h.Hole() && h.Particle();
  }
};

void BM_NtoIsoValueStepBatchCoarse(benchmark::State& state) {
  TBatchPage b;
  if (!b.ready) {
    state.SkipWithError("batch of 10 states x 2 pairs not made");
    return;
  }
  TNtoPage& p = b.h.Page();
  const double values[2] = {0.03, 0.02};
  int k = 0;
  for (auto _ : state) {
    p.seIsovalue3D()->setValue(values[k++ & 1]);
    QApplication::processEvents();
    benchmark::DoNotOptimize(PairTriangles(b.h.Hole(), b.h.Particle()));
  }
  state.counters["cached"] = b.h.Cache().Count();
}
BENCHMARK(BM_NtoIsoValueStepBatchCoarse)->Unit(benchmark::kMillisecond);

// The reference: only the two shown surfaces rebuilt at the new isovalue.
void BM_NtoRebuildTwoShownSurfacesCoarse(benchmark::State& state) {
  TBatchPage b;
  if (!b.ready) {
    state.SkipWithError("batch of 10 states x 2 pairs not made");
    return;
  }
  TDensityView* hole = b.h.Hole();
  TDensityView* particle = b.h.Particle();
  const double values[2] = {0.03, 0.02};
  int k = 0;
  for (auto _ : state) {
    const double v = values[k++ & 1];
    hole->SetIsoValue(v);
    particle->SetIsoValue(v);
    benchmark::DoNotOptimize(PairTriangles(hole, particle));
  }
}
BENCHMARK(BM_NtoRebuildTwoShownSurfacesCoarse)->Unit(benchmark::kMillisecond);

// Where the rest of the step goes: the same step with the surfaces read but no events handled
// (no repaint of the page's widgets).
void BM_NtoIsoValueStepNoEventsCoarse(benchmark::State& state) {
  TBatchPage b;
  if (!b.ready) {
    state.SkipWithError("batch of 10 states x 2 pairs not made");
    return;
  }
  TNtoPage& p = b.h.Page();
  TDensityView* hole = b.h.Hole();
  TDensityView* particle = b.h.Particle();
  const double values[2] = {0.03, 0.02};
  int k = 0;
  for (auto _ : state) {
    p.seIsovalue3D()->setValue(values[k++ & 1]);
    benchmark::DoNotOptimize(PairTriangles(hole, particle));
  }
}
BENCHMARK(BM_NtoIsoValueStepNoEventsCoarse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunOffscreenBenchmarks(argc, argv);
}
