// A line profile of the density window at its automatic maximum of 50 000 samples, beside the bare
// evaluation of the same points, in the same run.  The goal: the profile costs at most 10 % more
// than the evaluation alone.
//
// Naphthalene, cc-pVDZ pure (180 functions), 34 doubly occupied Loewdin orbitals: the molecule of
// bench_density_grid and bench_basis_values (bench/naphthalene.h).  The line runs 49.999 Angstrom
// along x at y = 0.3, z = 0.2 Angstrom through the molecule with the step 0.001 Angstrom.
//
//   BM_ProfileFileText the text of "OneDdata.txt" alone for the same samples (no evaluation)
//   BM_LineProfile    the window's Go in the "1D [Line]" mode: the evaluation in runs, the chart
//                     points, the text of "OneDdata.txt" and its writing (into a temporary folder;
//                     both on the writer's thread, waited for before Go returns), the progress
//                     bar and the chart's refresh
//   BM_BareEvaluation the prepared evaluator of the same job on the same points, in the same runs
//                     of 64 the profile uses, nothing else
// Counters: samples (per run); overhead_pct on BM_LineProfile (its time per run over the bare
// evaluation's time measured just before it, minus 100).
// Run: QT_QPA_PLATFORM=offscreen bench_line_profile (OpenBLAS is held to one thread unless
// OPENBLAS_NUM_THREADS is set)
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_line_profile --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/analysis/densitypoints_rules.h"
#include "app/docwindow/densitypoints.h"
#include "app/docwindow/densitywindow.h"
#include "bench/gui/quiet_hooks.h"
#include "bench/naphthalene_unit.h"
#include "bench/gui/offscreen_main.h"
#include "density3d/densjob.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"
#include "present/chartgeometry.h"

namespace {

using namespace zt;

constexpr int kOccupied = 34;
constexpr double kStepA = 0.001;
const std::array<double, 3> kFromA{-24.9995, 0.3, 0.2};
const std::array<double, 3> kToA{24.9995, 0.3, 0.2};

// The document with the molecule and the density window open on it in the line mode.
struct TSetup {
  bench::TQuietHooks quiet;  // no progress window and no message boxes while the window lives
  TChartGeometry geometry;
  TChartStyle style;
  std::unique_ptr<TDocument> doc;
  std::unique_ptr<TfrToolDensity> w;
  QTemporaryDir folder;
  std::unique_ptr<TDensJob> job;
  bool ok = false;

  TSetup() {
    SetupMoChart(geometry, style);
    geometry.SetClientSize(600, 400);
    doc = std::make_unique<TDocument>(&geometry);
    doc->AddCalculation(bench::NaphthaleneUnit(kOccupied));
    doc->ApplyOptions();
    w = std::make_unique<TfrToolDensity>();
    w->resize(1100, 720);
    if (!w->Open(doc.get())) return;
    w->Points()->ProgramFolder = folder.path();
    w->pcOutput->setCurrentIndex(static_cast<int>(TDrawingMode::OneD_Mode));
    for (int k = 0; k < 3; ++k) {
      w->eElem[0][k]->setText(QString::number(kFromA[k], 'f', 4));
      w->eElem[1][k]->setText(QString::number(kToA[k], 'f', 4));
    }
    w->cbCustomSteps->setChecked(true);
    w->seSteps->setValue(kStepA);
    w->seAdditionalSpace->setValue(0);
    job = w->GetDensJob(false);  // the job Go evaluates: the density chosen on the first page
    ok = job != nullptr;
  }
  ~TSetup() {
    job.reset();
    w.reset();
    doc.reset();
  }
  TDensJob* Job() const { return job.get(); }
  // The points the profile visits (bohr), built by the same rules.
  std::vector<TCoords> Points() const {
    const double au = w->AtomicUnit();
    TProfileLine line;
    BuildProfileLine(TCoords{kFromA[0] / au, kFromA[1] / au, kFromA[2] / au},
                     TCoords{kToA[0] / au, kToA[1] / au, kToA[2] / au}, 0.0, line);
    const double h = w->seSteps->value() / au;
    const int64_t count = ProfileSampleCount(line.Leng, h);
    std::vector<TCoords> p(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) p[static_cast<size_t>(i)] = ProfilePoint(line, i, h);
    return p;
  }
};

TSetup& Setup() {
  static TSetup* s = new TSetup();  // kept until exit: the window outlives the benchmarks
  return *s;
}

double gBareSecondsPerRun = 0;

double BareRun(const TDensJobEvaluator& evaluator, const std::vector<TCoords>& points, std::vector<double>& values,
               std::vector<double>& scratch) {
  constexpr size_t kRun = 64;
  double sum = 0;
  for (size_t i0 = 0; i0 < points.size(); i0 += kRun) {
    const size_t n = std::min(kRun, points.size() - i0);
    evaluator.Evaluate(points.data() + i0, n, values.data() + i0, scratch);
  }
  for (double v : values) sum += v;
  return sum;
}

void BM_BareEvaluation(benchmark::State& state) {
  TSetup& s = Setup();
  if (!s.ok) {
    state.SkipWithError("the density window could not be opened on the molecule");
    return;
  }
  const std::vector<TCoords> points = s.Points();
  std::vector<double> values(points.size()), scratch;
  double seconds = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const TDensJobEvaluator evaluator(*s.Job());  // the profile prepares its evaluator on every Go
    benchmark::DoNotOptimize(BareRun(evaluator, points, values, scratch));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  gBareSecondsPerRun = runs ? seconds / static_cast<double>(runs) : 0;
  state.counters["samples"] = static_cast<double>(points.size());
}
BENCHMARK(BM_BareEvaluation)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text of the profile file alone for the same samples (header and one line per sample): the
// part of the profile's cost that is formatting.
void BM_ProfileFileText(benchmark::State& state) {
  TSetup& s = Setup();
  if (!s.ok) {
    state.SkipWithError("the density window could not be opened on the molecule");
    return;
  }
  const std::vector<TCoords> points = s.Points();
  std::vector<double> values(points.size()), scratch;
  const TDensJobEvaluator evaluator(*s.Job());
  BareRun(evaluator, points, values, scratch);
  const double au = s.w->AtomicUnit();
  TProfileLine line;
  BuildProfileLine(points.front(), points.back(), 0.0, line);
  const double h = s.w->seSteps->value() / au;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = ProfileFileHeader(s.Job()->AsString(), line, h);
    text.reserve(text.size() + points.size() * 90);
    for (size_t i = 0; i < points.size(); ++i) AppendProfileFileLine(text, points[i], static_cast<double>(i) * h, values[i]);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ProfileFileText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LineProfile(benchmark::State& state) {
  TSetup& s = Setup();
  if (!s.ok) {
    state.SkipWithError("the density window could not be opened on the molecule");
    return;
  }
  double seconds = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    s.w->Go();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  if (!s.w->Is1DImageBuilded() || s.w->Points()->LastProfileFile().isEmpty()) {
    state.SkipWithError("the profile was not built or its file not written");
    return;
  }
  state.counters["samples"] = static_cast<double>(s.w->Points()->LastSampleCount());
  state.counters["text_MB"] = static_cast<double>(s.w->Points()->LastProfileText().size()) / 1e6;
  if (gBareSecondsPerRun > 0 && runs > 0)
    state.counters["overhead_pct"] = (seconds / static_cast<double>(runs) / gBareSecondsPerRun - 1.0) * 100.0;
}
BENCHMARK(BM_LineProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The set-up builds the molecule's orbitals through LAPACK; a threaded BLAS would leave its
  // idle pool yielding on every processor through the timed runs, none of which use BLAS.
  setenv("OPENBLAS_NUM_THREADS", "1", 0);
  return bench::RunOffscreenBenchmarks(argc, argv);
}
