// What one change of the active orbital costs the fragment windows: the refresh of "Fragments
// contributions" (five groups, Mulliken shares) and of the eigenvector listing, on a synthetic
// calculation of 2000 basis functions (200 atoms of 10 functions) with a dense overlap matrix.
// The goal is 10 ms per change.  Beside it, in the same run: one BLAS dgemv of order 2000 (the
// one matrix-vector product a Mulliken refresh needs, through the program's BLAS lookup), the
// headless slices alone, the listing alone, and the refresh with the pie painted.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_fragments_update --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/analysis/fragments.h"
#include "app/chart/chartwidget.h"
#include "app/chart/pieseries.h"
#include "app/docwindow/eigenvectorwindow.h"
#include "app/docwindow/fragmentswindow.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"
#include "bench/gui/synthetic_unit.h"

namespace {

using namespace zt;

using bench::kN;
using bench::kOrbitals;

std::unique_ptr<TMoUnit> SyntheticUnit() {
  auto u = bench::SyntheticUnit();
  TAtoms* atoms = u->LstOfAtoms();
  // Five groups of 30 atoms; 50 atoms stay in "Other".
  for (int g = 0; g < 5; ++g) {
    TIntegerList l;
    for (int a = 0; a < 30; ++a) l.Add(g * 30 + a);
    auto group = std::make_unique<TGroupOfAtoms>(atoms, l);
    group->Name = std::string("G") + char('1' + g);
    group->Color = 0x202020u * static_cast<unsigned>(g + 1);
    u->AtomsGroups()->Add(std::move(group));
  }
  return u;
}

struct TSetup {
  TChartGeometry geometry;
  TChartStyle style;
  std::unique_ptr<TDocument> doc;
  TMoUnit* unit = nullptr;
  std::unique_ptr<TfrContributions> contributions;
  std::unique_ptr<TfrDecomposition> eigenvectors;
  TSetup() {
    SetupMoChart(geometry, style);
    geometry.SetClientSize(800, 600);
    doc = std::make_unique<TDocument>(&geometry);
    unit = doc->AddCalculation(SyntheticUnit());
    doc->ApplyOptions();
    doc->SetContributionType(1);
    contributions = std::make_unique<TfrContributions>();
    contributions->show();
    eigenvectors = std::make_unique<TfrDecomposition>();
    eigenvectors->show();
  }
  void Activate(int k) { doc->ActiveSer = unit->ListOfMoSeries()->Get(k % kOrbitals); }
};

TSetup& Setup() {
  static TSetup s;
  return s;
}

void BM_OrbitalChange_ContributionsAndEigenvectors(benchmark::State& state) {
  TSetup& s = Setup();
  int k = 0;
  for (auto _ : state) {
    s.Activate(k++);
    s.contributions->UpdateContributions(s.doc.get());
    UpdateDecomposition(*s.eigenvectors, s.doc.get());
  }
  if (s.doc->ContributionType() != 1 || !s.contributions->Pie() || s.contributions->Pie()->Count() != 6)
    state.SkipWithError("the refresh did not show the Mulliken pie");
}

void BM_OrbitalChange_WithPiePainted(benchmark::State& state) {
  TSetup& s = Setup();
  int k = 0;
  for (auto _ : state) {
    s.Activate(k++);
    s.contributions->UpdateContributions(s.doc.get());
    UpdateDecomposition(*s.eigenvectors, s.doc.get());
    benchmark::DoNotOptimize(s.contributions->Chart()->RenderImage(1));
  }
}

void BM_ContributionsWindowOnly(benchmark::State& state) {
  TSetup& s = Setup();
  int k = 0;
  for (auto _ : state) {
    s.Activate(k++);
    s.contributions->UpdateContributions(s.doc.get());
  }
}

void BM_EigenvectorWindowOnly(benchmark::State& state) {
  TSetup& s = Setup();
  int k = 0;
  for (auto _ : state) {
    s.Activate(k++);
    UpdateDecomposition(*s.eigenvectors, s.doc.get());
  }
}

void BM_FragmentSlices_Mulliken(benchmark::State& state) {
  TSetup& s = Setup();
  int k = 0;
  for (auto _ : state) {
    auto slices = fragmentSlices(*s.unit, *s.unit->MoList()->Get(k++ % kOrbitals), 1);
    benchmark::DoNotOptimize(slices.data());
  }
}

void BM_EigenvectorText(benchmark::State& state) {
  TSetup& s = Setup();
  int k = 0;
  for (auto _ : state) {
    auto lines = eigenvectorText(*s.unit, *s.unit->MoList()->Get(k++ % kOrbitals));
    benchmark::DoNotOptimize(lines.data());
  }
}

using bench::BM_BlasDgemv2000;

BENCHMARK(BM_OrbitalChange_ContributionsAndEigenvectors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrbitalChange_WithPiePainted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContributionsWindowOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenvectorWindowOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FragmentSlices_Mulliken)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenvectorText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlasDgemv2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
