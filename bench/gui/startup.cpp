// Start-up of the program to the first showing of the main window (offscreen, splash included),
// beside a bare QMainWindow with a QMdiArea made and shown in the same run; and the refresh of
// the tool windows after a change of the active orbital on a large calculation.
//
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_startup --benchmark_min_time=0.5
//   (Debian's Google Benchmark 1.7 takes seconds as a plain number; "0.5s" and "1x" came later)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

#include <filesystem>
#include <memory>
#include <string>

#include "app/bridge/dialogservice.h"
#include "app/mainwindow/mainwindow.h"
#include "app/mainwindow/startup.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/workmo.h"
#include "basis/basis.h"
#include "bench/gui/offscreen_main.h"

#ifndef ZT_BENCH_FIXTURES_DIR
#define ZT_BENCH_FIXTURES_DIR "/work/shared/fixtures"
#endif

namespace {

using namespace zt;

int RunInProcess(bool splash) {
  char name[] = "zentoralis";
  char* argv[] = {name, nullptr};
  StartOptions o;
  o.Exec = false;
  o.Splash = splash;
  return RunZentoralis(1, argv, o);
}

void BM_StartupToFirstShow(benchmark::State& state) {
  const bool splash = state.range(0) != 0;
  for (auto _ : state) {
    if (RunInProcess(splash) != 0) state.SkipWithError("start-up failed");
    QApplication::processEvents();
    state.PauseTiming();
    EndZentoralis();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToFirstShow)->Arg(1)->Arg(0)->ArgName("splash")->Unit(benchmark::kMillisecond);

void BM_BareMainWindowWithMdiArea(benchmark::State& state) {
  for (auto _ : state) {
    auto w = std::make_unique<QMainWindow>();
    w->setCentralWidget(new QMdiArea(w.get()));
    w->show();
    QApplication::processEvents();
    state.PauseTiming();
    w.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BareMainWindowWithMdiArea)->Unit(benchmark::kMillisecond);

void BM_UpdateToolWindsOnOrbitalChange(benchmark::State& state) {
  const std::string file = std::string(ZT_BENCH_FIXTURES_DIR) + "/gamess/CdtetraM1B3LYP.log";
  if (!std::filesystem::exists(file)) {
    state.SkipWithError("fixture gamess/CdtetraM1B3LYP.log absent");
    return;
  }
  ScriptedDialogService dialogs;
  RunInProcess(false);
  TfrMain& m = *frMain();
  if (!m.OpenCalculation(file, kFileTypeGamess, false)) {
    state.SkipWithError("the fixture could not be read");
    EndZentoralis();
    return;
  }
  TfrChild* c = m.ActiveChild();
  TDocument* d = c->Document();
  // Every built tool window on screen, as after the user opened them all.
  for (int id = 0; id < static_cast<int>(ToolWindowId::Count); ++id)
    if (QWidget* w = m.ToolWidget(static_cast<ToolWindowId>(id))) w->show();
  QApplication::processEvents();
  TMoSeries* bars[2] = {d->WorkMo->ListOfMoUnit()->Get(0)->ListOfMoSeries()->Get(0),
                        d->WorkMo->ListOfMoUnit()->Get(0)->ListOfMoSeries()->Get(1)};
  int i = 0;
  for (auto _ : state) {
    TMoSeries* bar = bars[i++ & 1];
    c->SetActiveSer(bar);
    d->ActiveSer = bar;
    m.UpdateStatusBarPanels(d);
    m.UpdateToolWinds(d, false);
  }
  state.counters["basis_functions"] = d->WorkMo->ListOfMoUnit()->Get(0)->Basis()->Size();
  d->FileSaved = true;
  EndZentoralis();
}
BENCHMARK(BM_UpdateToolWindsOnOrbitalChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunOffscreenBenchmarks(argc, argv); }
