// One refresh of the "MO composition" tool window's text on a synthetic calculation of 2000 basis
// functions (200 atoms of 10 functions) with a dense overlap: Mulliken shares per AO, sorted by
// magnitude, hide-zeros on.  The goal is 20 ms per refresh.  Beside it, in the same run: one BLAS
// dgemv of order 2000 (the S·c product a Mulliken refresh needs, through the program's BLAS
// lookup), and the headless part alone (named items, sort, formatting) without the text widget.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_composition_tool --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRadioButton>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/analysis/compositiontool.h"
#include "app/docwindow/compositiontoolwindow.h"
#include "chem/aostructure.h"
#include "core/numlists.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "orbitals/aofilter.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"
#include "bench/gui/synthetic_unit.h"

namespace {

using namespace zt;

using bench::kN;
using bench::SyntheticUnit;

struct TSetup {
  TChartGeometry geometry;
  TChartStyle style;
  std::unique_ptr<TDocument> doc;
  TMoUnit* unit = nullptr;
  std::unique_ptr<TfrAOContributions> window;
  TSetup() {
    SetupMoChart(geometry, style);
    geometry.SetClientSize(800, 600);
    doc = std::make_unique<TDocument>(&geometry);
    unit = doc->AddCalculation(SyntheticUnit());
    doc->ApplyOptions();
    doc->ActiveSer = unit->ListOfMoSeries()->Get(3);
    TfrAOContributions::SetUseGLPanel(false);
    window = std::make_unique<TfrAOContributions>();
    window->show();
    window->SetDocument(doc.get());
    window->TypeButton(1)->click();  // Mulliken, by AO
  }
  ~TSetup() {
    window->SetDocument(nullptr);
    doc->FileSaved = true;
  }
};

// Made on first use and freed before the application object goes.
std::unique_ptr<TSetup> gSetup;
TSetup& Setup() {
  if (!gSetup) gSetup = std::make_unique<TSetup>();
  return *gSetup;
}

void BM_CompositionTool_TextRefresh_Mulliken2000(benchmark::State& state) {
  TSetup& s = Setup();
  if (s.window->ContributionType != 1) {
    state.SkipWithError("Mulliken not selected");
    return;
  }
  for (auto _ : state) s.window->UpdateComposition();
  state.counters["N"] = kN;
}

void BM_CompositionTool_LinesOnly_Mulliken2000(benchmark::State& state) {
  TSetup& s = Setup();
  TAOFilter filter;
  const TCustomOrbital* mo = s.doc->ActiveSer->ParentMo;
  for (auto _ : state) {
    auto items = s.unit->GetRealPlusNameList(mo, 1, 0, 1, nullptr);
    auto lines = compositionToolLines(*items, 2, true, true, filter, true);
    benchmark::DoNotOptimize(lines);
  }
}

using bench::BM_BlasDgemv2000;

BENCHMARK(BM_CompositionTool_TextRefresh_Mulliken2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositionTool_LinesOnly_Mulliken2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlasDgemv2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gSetup.reset();
  return 0;
}
