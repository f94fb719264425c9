// Getting files in and pictures out, offscreen:
//   * "Open" of a large GAMESS output (CdtetraM1B3LYP.log, 3.2 MB) until its diagram is painted,
//     beside the same file through zt-dump (the reader and a JSON print, no window) and through
//     the reader alone, in the same run: the difference is the window's work;
//   * the 49x bitmap of an 800 x 600 diagram written as a file, beside QImage::save of a blank
//     5600 x 4200 BMP (the file writing alone).
//
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_open_export --benchmark_min_time=0
//   (one run of each: Google Benchmark 1.7 takes seconds as a plain number, and a minimum of 0
//   stops after the first iteration)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>

#include "app/bridge/dialogservice.h"
#include "app/docwindow/diagramexport.h"
#include "app/docwindow/filefilters.h"
#include "app/mainwindow/mainwindow.h"
#include "app/mainwindow/startup.h"
#include "import/moUnitRead.h"
#include "orbitals/calculation.h"
#include "tools/zt-dump/dump.h"
#include "bench/gui/offscreen_main.h"

#ifndef ZT_BENCH_FIXTURES_DIR
#define ZT_BENCH_FIXTURES_DIR "/work/shared/fixtures"
#endif

namespace {

using namespace zt;

const std::string kLarge = "gamess/CdtetraM1B3LYP.log";

std::string FixturePath(const std::string& rel) { return std::string(ZT_BENCH_FIXTURES_DIR) + "/" + rel; }

// The program started in-process, without its event loop; ended when this goes.
struct Session {
  ScriptedDialogService dialogs;
  bool ok = false;
  Session() {
    char name[] = "zentoralis";
    char* argv[] = {name, nullptr};
    StartOptions o;
    o.Exec = false;
    o.Splash = false;
    ok = RunZentoralis(1, argv, o) == 0 && frMain();
    QApplication::processEvents();
  }
  ~Session() {
    if (TfrMain* m = frMain())
      for (TfrChild* c : m->Children()) c->Document()->FileSaved = true;
    EndZentoralis();
    QApplication::processEvents();
  }
  void CloseAll() {
    TfrMain& m = *frMain();
    for (TfrChild* c : m.Children()) {
      c->DoDotShowSaveDialog = true;
      if (QMdiSubWindow* s = m.SubWindowOf(c)) s->close();
    }
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

void BM_OpenCalculationUntilShown(benchmark::State& state) {
  const std::string file = FixturePath(kLarge);
  if (!std::filesystem::exists(file)) {
    state.SkipWithError("fixture absent");
    return;
  }
  Session s;
  if (!s.ok) {
    state.SkipWithError("start-up failed");
    return;
  }
  TfrMain& m = *frMain();
  for (auto _ : state) {
    if (!m.OpenCalculation(file, kFileTypeGamess, false)) {
      state.SkipWithError("the file could not be read");
      break;
    }
    m.ActiveChild()->MoChart()->repaint();
    QApplication::processEvents();
    state.PauseTiming();
    s.CloseAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenCalculationUntilShown)->Unit(benchmark::kMillisecond);

void BM_ZtDumpSameFile(benchmark::State& state) {
  const std::string file = FixturePath(kLarge);
  if (!std::filesystem::exists(file)) {
    state.SkipWithError("fixture absent");
    return;
  }
  size_t printed = 0;
  for (auto _ : state) {
    std::string out, err;
    if (RunZtDump({file}, out, err) != 0) {
      state.SkipWithError("zt-dump failed");
      break;
    }
    printed = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["json_kB"] = static_cast<double>(printed) / 1e3;
}
BENCHMARK(BM_ZtDumpSameFile)->Unit(benchmark::kMillisecond);

void BM_ReaderAloneSameFile(benchmark::State& state) {
  const std::string file = FixturePath(kLarge);
  if (!std::filesystem::exists(file)) {
    state.SkipWithError("fixture absent");
    return;
  }
  Session s;  // the program's loaders
  for (auto _ : state) {
    std::unique_ptr<TMoUnit> unit = TMoUnit::CreateEmpty();
    if (!ReadFile(*unit, file, nullptr, kFileTypeGamess)) {
      state.SkipWithError("the file could not be read");
      break;
    }
    if (std::unique_ptr<TMoUnit> beta = unit->ReleaseOwnedTwin()) TMoUnit::ClearAndFree(std::move(beta));
    TMoUnit::ClearAndFree(std::move(unit));
  }
}
BENCHMARK(BM_ReaderAloneSameFile)->Unit(benchmark::kMillisecond);

// Resizes the window until its chart is `wanted` (the frame, headers and scroll bar take the rest).
void FitChart(TfrMain& m, TfrChild& c, QSize wanted) {
  QMdiSubWindow* sub = m.SubWindowOf(&c);
  m.resize(wanted.width() + 600, wanted.height() + 500);
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    const QSize now = DiagramSize(c);
    if (now == wanted) return;
    sub->resize(sub->size() + (wanted - now));
  }
}

// Row 9 of the save-as dialog, "High resolution image 49x (*.bmp)": 7 times the chart's width and
// height, a 5600 x 4200 BMP of 70.6 MB.
void BM_Export49xOf800x600(benchmark::State& state) {
  const std::string file = FixturePath("gaussian/dvb_sp.out");
  if (!std::filesystem::exists(file)) {
    state.SkipWithError("fixture absent");
    return;
  }
  Session s;
  TfrMain& m = *frMain();
  if (!s.ok || !m.OpenCalculation(file, kFileTypeGaussian, false)) {
    state.SkipWithError("start-up or reading failed");
    return;
  }
  TfrChild& c = *m.ActiveChild();
  FitChart(m, c, QSize(800, 600));
  const QSize size = DiagramSize(c);
  QTemporaryDir dir;
  const TSaveAsChoice choice = SaveAsChoiceOf(dir.filePath(QStringLiteral("diagram")), 9);
  for (auto _ : state) ExportDiagram(c, choice);
  state.counters["chart_w"] = size.width();
  state.counters["chart_h"] = size.height();
  state.counters["MB"] = static_cast<double>(QFileInfo(choice.FileName).size()) / 1e6;
}
BENCHMARK(BM_Export49xOf800x600)->Unit(benchmark::kMillisecond);

void BM_BlankBmpSave5600x4200(benchmark::State& state) {
  QTemporaryDir dir;
  QImage image(5600, 4200, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString name = dir.filePath(QStringLiteral("blank.bmp"));
  for (auto _ : state)
    if (!image.save(name, "BMP")) state.SkipWithError("cannot write");
}
BENCHMARK(BM_BlankBmpSave5600x4200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunOffscreenBenchmarks(argc, argv); }
