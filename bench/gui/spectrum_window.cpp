// The spectrum window on the offscreen platform with a large spectrum: 1000 excited states of 50
// amplitudes each.
//   * RefillListsAndDetails: both state lists and the details of the active state rebuilt, as
//     every change of binding, tree, unit or title does (goal: 30 ms);
//   * QListWidgetAddItems: the same 1000 lines handed to a bare QListWidget, the floor of what a
//     list refill can cost;
//   * ConnectorMove: one mouse move of the connector tool, with a first end chosen, over the 1000
//     bands and 100 marks (hover search, candidate and provisional end; goal: 2 ms).
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_spectrum_window --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>

#include <memory>
#include <string>

#include "app/spectrumwindow/spectrumwindow.h"
#include "app/spectrumwindow/statelist.h"
#include "document/marks.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "bench/gui/offscreen_main.h"

namespace {

using namespace zt;

constexpr int kStates = 1000;
constexpr int kAmplitudes = 50;
constexpr int kMarks = 100;

struct TBigSpectrum {
  ToolState tools;
  std::unique_ptr<TfrToolSpectr> win;
  std::unique_ptr<TDocument> doc;
  TMoUnit* unit = nullptr;

  TBigSpectrum() {
    win = std::make_unique<TfrToolSpectr>(nullptr, &tools);
    win->SleepHook = [](int) {};
    win->show();
    QCoreApplication::processEvents();
    doc = std::make_unique<TDocument>(nullptr, win->ChartAxes());
    win->AttachDocument(*doc);
    // A closed-shell calculation with a few orbitals (so that its bands can be hit).
    auto u = TMoUnit::CreateEmpty();
    auto mos = std::make_unique<TMOs>();
    for (int k = 0; k < 8; ++k) {
      auto mo = std::make_unique<TMO>();
      mo->Energy = -10 + k;
      mos->AddOrb(std::move(mo));
    }
    u->MoList()->SetAlphaOrbitals(std::move(mos));
    u->MoList()->NumberOfAlphaOccOrbitals = 4;
    u->MoList()->NumberOfBetaOccOrbitals = 4;
    u->SetKindActiveOrb(0);
    auto s = NewObj<TCISCalculatedSpectr>();
    for (int i = 0; i < kStates; ++i) {
      auto st = NewObj<TCISExcitedState>();
      st->SetEnergy(2.0 + 4.0 * i / kStates);
      st->OscillForce = 0.01 + 0.5 * ((i * 37) % 101) / 101.0;
      st->Number = i + 1;
      TExAmplitudesVector* v = st->ExAmplitudesVectors()->Add(1);
      for (int a = 0; a < kAmplitudes; ++a) v->Add({40 - a % 20}, {41 + a}, {0}, {0}, 0.9 / (a + 1));
      s->ExcitedStates()->Add(st.release());
    }
    s->Visible = true;
    u->WorkExS()->CalculatedSpectrs->Add(s.release());
    unit = doc->AddCalculation(std::move(u));
    win->SetDocument(doc.get(), unit, true);
    QCoreApplication::processEvents();
    win->SpectrChart()->grab();
    // Marks spread over the plot.
    for (int m = 0; m < kMarks; ++m) {
      auto mark = std::static_pointer_cast<TSpectrMark>(
          TSpectrMark::CreateForLoad(doc->WorkMo.get(), doc->AllSpectrGraphicTools.get(), win->ChartAxes()));
      mark->SetMetaFile(std::make_unique<TStoredChartPicture>(40, 16));
      mark->FMiddleX = 2.0 + 4.0 * m / kMarks;
      mark->FCenterY = 0.2 + 0.002 * m;
      doc->SpectrMarks->Add(mark);
    }
  }
  ~TBigSpectrum() {
    win->DetachDocument(*doc);
    doc.reset();
  }
};

TBigSpectrum& Big() {
  static TBigSpectrum* big = new TBigSpectrum;  // lives until the process ends
  return *big;
}

void RefillListsAndDetails(benchmark::State& state) {
  TBigSpectrum& b = Big();
  for (auto _ : state) b.win->FillExcitedStateList();
}
BENCHMARK(RefillListsAndDetails)->Unit(benchmark::kMillisecond);

void QListWidgetAddItems(benchmark::State& state) {
  TBigSpectrum& b = Big();
  QStringList lines;
  for (const std::string& l : ExcitedStateLines(*b.win->GetActiveCalculatedSpectr(), 1))
    lines << QString::fromStdString(l);
  QListWidget list;
  for (auto _ : state) {
    list.clear();
    list.addItems(lines);
  }
}
BENCHMARK(QListWidgetAddItems)->Unit(benchmark::kMillisecond);

void ConnectorMove(benchmark::State& state) {
  TBigSpectrum& b = Big();
  b.tools.SetAct(DRAW_CONNECTOR);
  TChartWidget* chart = b.win->SpectrChart();
  const TRect plot = chart->Geometry().PlotRect();
  // A first end: press on the first mark.
  TSpectrMark* first = b.doc->SpectrMarks->Get(0);
  const QPoint p0(first->ScreenMiddleX(), first->ScreenMiddleY());
  QMouseEvent press(QEvent::MouseButtonPress, p0, chart->mapToGlobal(p0), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(chart, &press);
  int x = plot.Left + 1;
  const int y = (plot.Top + plot.Bottom) / 2;
  for (auto _ : state) {
    const QPoint p(x, y);
    QMouseEvent move(QEvent::MouseMove, p, chart->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    if (++x >= plot.Right) x = plot.Left + 1;
  }
}
BENCHMARK(ConnectorMove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunOffscreenBenchmarks(argc, argv); }
